// The log cutter as its clients create it: registered with regsvr, created by ProgID, with the
// definitions and the definition file it reads from the registry.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pel/testing.h"
#include "storageapi/storage.h"
#include "win32/codepage.h"
#include "win32/windows.h"

namespace logtest {

using pel::com::ComPtr;

inline std::u16string Wide(const std::string& s) { return *pel::cp932::ToUtf16(s); }
inline std::string Narrow(const char16_t* s) { return s ? *pel::cp932::FromUtf16(s) : std::string(); }

inline void SetString(const std::string& key, const char* name, const std::string& value) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, key.c_str(), &h), ERROR_SUCCESS);
  RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
  RegCloseKey(h);
}

// One communication-log definition, as the manager stores it.
inline void SetDefinition(const std::string& number, const std::string& folder, const std::string& extension,
                          const std::string& cutter) {
  const std::string key = "SOFTWARE\\Pellucrane\\Common\\logsnip\\" + number;
  SetString(key, "Name", "log " + number);
  SetString(key, "Folder", folder);
  SetString(key, "Extension", extension);
  SetString(key, "Cutter", cutter);
}

inline void SetDefinitionFile(const std::string& path) {
  SetString("SOFTWARE\\Pellucrane\\Common\\pagecutter", "DefinitionFile", path);
}

struct Registered {
  Registered() {
    EXPECT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath("logsnip.so")}), 0);
    CoInitialize(nullptr);
  }
  ~Registered() { CoUninitialize(); }
};

inline ComPtr<IStorageSystem> Create() {
  ComPtr<IStorageSystem> s;
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"PL.PLSObjectHFLogCutter.1", &clsid), S_OK);
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IStorageSystem, s.OutVoid()), S_OK);
  return s;
}

inline ComPtr<IStorageSystem> Open(const std::string& url, HRESULT expected = S_OK) {
  ComPtr<IStorageSystem> s = Create();
  if (s) {
    EXPECT_EQ(s->Open(Wide(url).c_str()), expected) << url;
  }
  return s;
}

inline std::string NameOf(IStorageSystem* s) {
  LPOLESTR name = nullptr;
  EXPECT_EQ(s->GetName(&name), S_OK);
  std::string out = Narrow(name);
  CoTaskMemFree(name);
  return out;
}

inline std::vector<ComPtr<IStorageSystem>> Children(IStorageSystem* s) {
  std::vector<ComPtr<IStorageSystem>> all;
  for (int guard = 0; guard < 1000; ++guard) {
    IStorageSystem* child = nullptr;
    HRESULT hr = s->NextChild(&child);
    if (hr != S_OK || !child) {
      EXPECT_EQ(hr, S_FALSE);
      EXPECT_EQ(child, nullptr);
      break;
    }
    all.emplace_back(child, false);
  }
  return all;
}

// The files left in a folder (names other than "." and "..").
inline std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA e{};
  HANDLE h = FindFirstFileA((folder + "/*").c_str(), &e);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    std::string n = e.cFileName;
    if (n != "." && n != "..") names.push_back(n);
  } while (FindNextFileA(h, &e));
  FindClose(h);
  return names;
}

}  // namespace logtest
