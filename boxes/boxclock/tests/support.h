// What the scheduler's tests share: registry values, a box and its schedule, waiting.
#pragma once

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>

#include "boxregistry/boxregistry.h"
#include "win32/windows.h"

namespace boxclock_test {

constexpr DWORD kBox = 5;
constexpr DWORD kScd = 9;

inline void SetValue(HKEY root, const char* path, const char* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) return;
  RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
}

inline void SetText(const char* path, const char* name, const std::string& value, HKEY root = HKEY_LOCAL_MACHINE) {
  SetValue(root, path, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

inline void SetDword(const char* path, const char* name, DWORD value, HKEY root = HKEY_LOCAL_MACHINE) {
  SetValue(root, path, name, REG_DWORD, &value, 4);
}

inline bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
  for (int waited = 0; waited < ms; waited += 50) {
    if (done()) return true;
    Sleep(50);
  }
  return done();
}

inline bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// A never-built Japanese box.
inline void StoreBox(const char* name, const std::string& folder) {
  PlLWSL_SetRegSubkey_VADUDI("SOFTWARE\\Pellucrane\\boxclock");
  DBRecord box = {};
  std::strcpy(box.Name, name);
  std::strcpy(box.Path, folder.c_str());
  box.Lang = 1;
  box.Status = 1;
  box.Create = box.LastUpdate = box.LastRefresh = -1;
  PlLWSL_DBStoreToRegistry(kBox, &box);
}

// A registered schedule of the box, due in an hour.
inline void StoreSchedule(int type, int kind) {
  ScdRecord s = {};
  s.Status = 1;
  s.Database = kBox;
  s.ExecKind = kind;
  s.Type = type;
  s.DateTime = static_cast<PlTime32>(time(nullptr) + 3600);
  s.StartDT = -1;
  s.Interval = 60;
  HKEY key = PlLWSL_OpenRegistryKey_Scd(kScd, KEY_WRITE, 1);
  if (key) RegCloseKey(key);
  PlLWSL_ScdStoreToRegistry(kScd, &s);
}

}  // namespace boxclock_test
