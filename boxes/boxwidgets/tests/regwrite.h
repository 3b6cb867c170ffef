// Registry writers and readers for the boxes' tests (the manager's and the wizard's tests use
// them too: their include path has this folder).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "win32/windows.h"

namespace treetest {

inline void Set(HKEY root, const std::string& path, const char* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
}
inline void SetText(HKEY root, const std::string& path, const char* name, const std::string& v) {
  Set(root, path, name, REG_SZ, v.c_str(), static_cast<DWORD>(v.size() + 1));
}
inline void SetDword(HKEY root, const std::string& path, const char* name, DWORD v) {
  Set(root, path, name, REG_DWORD, &v, sizeof v);
}
inline bool GetDword(const std::string& path, const char* name, DWORD* value) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = sizeof *value;
  bool ok = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
            type == REG_DWORD;
  RegCloseKey(key);
  return ok;
}

}  // namespace treetest
