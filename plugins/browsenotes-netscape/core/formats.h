// The Netscape Communicator 4 files the reader reads: the browser's registry file nsreg.dat,
// prefs.js, the bookmark file, and the cache and history indexes FAT.DB and netscape.hst
// (read by page and offset). Every reader works on the file's bytes and checks each offset.
#pragma once

#include <string>
#include <vector>

#include "browsenotes/items.h"

namespace brwns {

// nsreg.dat: the subkey names of a key path ("Users") and a string value of a key path.
std::vector<std::string> RegistryFileSubkeys(const std::string& file, const std::string& keyPath);
std::string RegistryFileValue(const std::string& file, const std::string& keyPath, const std::string& value);

struct Prefs {
  std::string bookmarkFile, cacheFolder;  // empty when the file names none
};
Prefs ParsePrefs(const std::string& text);

// Fills folder (a bookmark root) from the bookmark file's bytes; 0 when the file is malformed
// (the links appended before the fault stay).
int ParseBookmarkFile(const std::string& bytes, brw::CBookmarkFolderItem* folder);

// FAT.DB: the entries, file sizes looked up in cacheFolder (no look-up when it is empty).
std::vector<brw::CacheEntry> ParseCacheIndex(const std::string& bytes, const std::string& cacheFolder);
std::vector<brw::HistoryEntry> ParseHistory(const std::string& bytes);

}  // namespace brwns
