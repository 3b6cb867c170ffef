// Registry values and event-log lines for the builder's tests.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "win32/windows.h"

namespace bldtest {

inline constexpr const char* kBuilderKey = "SOFTWARE\\Pellucrane\\LWDBBLD";

// Stores a value of any type and size under HKEY_LOCAL_MACHINE (creating the key).
void SetValue(const std::string& key, const char* name, DWORD type, const std::string& bytes);
void SetDword(const std::string& key, const char* name, DWORD value);
void SetText(const std::string& key, const char* name, const std::string& text);
void CreateKey(const std::string& key);

// Registers the file store as the provider of file: addresses, with .txt files read as plain
// text; false when the registration program fails.
bool RegisterFileStore();
bool ReadDword(const std::string& key, const char* name, DWORD* value);

// The event log's lines, each split at its tabs (fields: time, source, type, category, id, pid,
// strings...); strings come back in CP932.
std::vector<std::vector<std::string>> EventLogLines();

// Lines of a text file, without their line feeds.
std::vector<std::string> FileLines(const std::string& path);

// The text after a time stamp of the given shape ('#' a digit, '_' a digit or a blank, other
// characters as they stand), or nullopt when the line does not start with one.
std::optional<std::string> AfterStamp(const std::string& line, const std::string& shape);
inline constexpr const char* kDebugStamp = "<####/##/## ##:##:##> ";
inline constexpr const char* kLogStamp = "<####/_#/_# ##:##:##> \t";

// Two lower-case hex digits a byte.
std::string Hex(const std::string& bytes);

// Text enciphered with an eight-letter key as the scheduler writes it in a source list: hex
// digits of the blocks, the last one filled with NULs.
std::string EncipheredHex(const std::string& text, const char* keyText = "TOVRASEL");

// Waits for a condition that another thread makes true; gives up after 20 s.
bool Eventually(const std::function<bool()>& condition);

// Makes the platform report Windows 95.
void ReportWindows95();

}  // namespace bldtest
