// Shared pieces of the box registry library.
#pragma once

#include <string>

#include "boxregistry/boxregistry.h"
#include "win32/codepage.h"

namespace boxreg {

constexpr DWORD kPathBuffer = 260;

// Closes its key when it goes.
class Key {
 public:
  Key() = default;
  explicit Key(HKEY key) : key_(key) {}
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY get() const { return key_; }
  HKEY* out() { return &key_; }
  explicit operator bool() const { return key_ != nullptr; }

 private:
  HKEY key_ = nullptr;
};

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
