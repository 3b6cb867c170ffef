// Registry fixtures of tests that stand in for another program's settings.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "win32/windows.h"

namespace pel::testing {

// A string value below root\path, the keys made on the way.
inline void SetRegString(HKEY root, const std::string& path, const char* name, const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
}

// A DWORD value below root\path, the keys made on the way.
inline void SetRegDword(HKEY root, const std::string& path, const char* name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value), ERROR_SUCCESS);
  RegCloseKey(key);
}

// Text as the programs print it in UTF-8 (the sources' narrow literals are CP932).
inline std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

}  // namespace pel::testing
