// The Internet Explorer files the reader reads: internet-shortcut files, the version-3 record
// files MM2048.dat and MM256.dat, and the index.dat containers of versions 4 and 5 (read by
// offset through their hash table). Every reader works on the file's bytes and checks offsets.
#pragma once

#include <string>
#include <vector>

#include "browsenotes/items.h"

namespace brwie {

// The address of an internet-shortcut file: the value of its last "URL=" line; "" when none.
std::string ShortcutUrl(const std::string& bytes);

// Version 3. Cache records: full paths are folder + the stored file name; only records whose
// cached file exists give entries (exists answers its size, -1 when it is missing).
std::vector<brw::CacheEntry> ParseRecordCache(const std::string& bytes, size_t recordSize, const std::string& folder,
                                              int32_t (*exists)(const std::string&));
std::vector<brw::HistoryEntry> ParseRecordHistory(const std::string& bytes, size_t recordSize);

// Versions 4 and 5. version: the reader's version word (4 or 5), which chooses the record
// layout when the container's own header names none.
bool HasHashBlock(const std::string& bytes);
std::vector<brw::CacheEntry> ParseContainerCache(const std::string& bytes, int version, const std::string& folder,
                                                 int32_t (*exists)(const std::string&));
std::vector<brw::HistoryEntry> ParseContainerHistory(const std::string& bytes, int version);

// The last part of a URL after its last "/" or "\" that is not its last character (the whole
// URL when there is none), scanned double-byte aware.
std::string LastPart(const std::string& url);

}  // namespace brwie
