// Shared pieces of the box registry library.
#pragma once

#include <string>

#include "boxregistry/boxregistry.h"
#include "win32/codepage.h"
#include "win32/owned.h"

namespace boxreg {

constexpr DWORD kPathBuffer = 260;

using pel::win32::UniqueKey;

// The box-and-schedule root R and paths below it.
std::string Root();
std::string BelowRoot(const char* tail);
// HKLM\path opened with the access; created (class "VADUDI") when `create`.
HKEY OpenPath(const std::string& path, REGSAM access, bool create);
std::string IdString(DWORD id);
std::string BoxKeyPath(DWORD id);
std::string ScheduleKeyPath(DWORD id);

bool ReadDword(HKEY key, const char* name, DWORD* out);
bool ReadTime(HKEY key, const char* name, PlTime32* out);
LONG StoreTime(HKEY key, const char* name, PlTime32 t);
// A value's bytes as stored, at most `size`; false when absent.
bool ReadBytes(HKEY key, const char* name, void* buf, DWORD size);
DWORD ValueLength(HKEY key, const char* name);
// The whole string value (without the terminator the layer adds), or false.
bool ReadString(HKEY key, const char* name, std::string* out);
// Copies at most size-1 bytes and terminates.
void CopyOut(char* buf, size_t size, const std::string& text);

using pel::cp932::IsLeadByte;

}  // namespace boxreg
