// Small registry and file helpers of the library.
#pragma once

#include <optional>
#include <string>

#include "win32/windows.h"

namespace keeperdata::detail {

std::optional<std::string> ReadString(HKEY root, const char* path, const char* value);
std::optional<DWORD> ReadDword(HKEY root, const char* path, const char* value);
// Strings are stored with their terminating zero. The key is created when missing.
LONG WriteString(HKEY root, const char* path, const char* value, const std::string& text);
LONG WriteDword(HKEY root, const char* path, const char* value, DWORD data);

// String of an open key, read with a limit of `limit` bytes.
std::optional<std::string> KeyString(HKEY key, const char* value, DWORD limit = 261);

// Whole file; false with the system error code.
bool ReadWholeFile(const std::string& path, std::string* out, DWORD* error);
// A new file beside `path` created exclusively (0600), written and closed; its name in *temp.
bool WriteTempBeside(const std::string& path, const std::string& bytes, std::string* temp, DWORD* error);

// Cuts to at most n bytes without splitting a double-byte character.
std::string CutBytes(const std::string& text, size_t n);

}  // namespace keeperdata::detail
