// filestore created through COM as its clients create it, with the settings it reads.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "filestore/filestore.h"
#include "pel/testing.h"
#include "win32/codepage.h"
#include "win32/windows.h"

namespace fst {

inline std::u16string Wide(const std::string& s) { return *pel::cp932::ToUtf16(s); }
inline std::string Narrow(const char16_t* s) { return s ? *pel::cp932::FromUtf16(s) : std::string(); }

inline void SetValue(const char* key, const char* name, DWORD type, const void* data, DWORD size) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, key, &h), ERROR_SUCCESS);
  RegSetValueExA(h, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(h);
}
inline void SetSetting(const char* name, DWORD value) {
  SetValue(kFileStorageSettingsKey, name, REG_DWORD, &value, sizeof value);
}
inline void SetSetting(const char* name, const std::string& value) {
  SetValue(kFileStorageSettingsKey, name, REG_SZ, value.c_str(), DWORD(value.size() + 1));
}

// Registers filestore with regsvr and initialises COM for the test.
struct Registered {
  Registered() {
    EXPECT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath("filestore.so")}),
              0);
    CoInitialize(nullptr);
  }
  ~Registered() { CoUninitialize(); }
};

inline pel::com::ComPtr<IStorageSystem> Create() {
  pel::com::ComPtr<IStorageSystem> s;
  EXPECT_EQ(CoCreateInstance(CLSID_FileStorage, nullptr, CLSCTX_INPROC_SERVER, IID_IStorageSystem, s.OutVoid()),
            S_OK);
  return s;
}

// A root object with a file-type filter, opened on a URL.
inline pel::com::ComPtr<IStorageSystem> OpenRoot(const std::string& url, const char* filter = nullptr,
                                                 HRESULT expected = S_OK) {
  pel::com::ComPtr<IStorageSystem> s = Create();
  if (!s) return s;
  if (filter) {
    EXPECT_EQ(s->SetOptions(nullptr, nullptr, ULONG(strlen(filter) + 1), reinterpret_cast<const BYTE*>(filter)), S_OK);
  }
  EXPECT_EQ(s->Open(Wide(url).c_str()), expected) << url;
  return s;
}

inline std::string NameOf(IStorageSystem* s) {
  LPOLESTR name = nullptr;
  EXPECT_EQ(s->GetName(&name), S_OK);
  std::string out = Narrow(name);
  CoTaskMemFree(name);
  return out;
}

// The names NextChild hands out, until S_FALSE.
inline std::set<std::string> ChildNames(IStorageSystem* s) {
  std::set<std::string> names;
  for (;;) {
    IStorageSystem* child = nullptr;
    HRESULT hr = s->NextChild(&child);
    if (hr != S_OK) {
      EXPECT_EQ(hr, S_FALSE);
      EXPECT_EQ(child, nullptr);
      return names;
    }
    EXPECT_NE(child, nullptr);
    if (!child) return names;
    names.insert(NameOf(child));
    child->Release();
  }
}

}  // namespace fst
