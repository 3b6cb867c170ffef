// filestore created through COM as its clients create it, with the settings it reads.
#pragma once

#include <set>
#include <string>

#include "filestore/filestore.h"
#include "providertest.h"

namespace fst {

using namespace providertest;

inline void SetSetting(const char* name, DWORD value) {
  SetValue(kFileStorageSettingsKey, name, REG_DWORD, &value, sizeof value);
}
inline void SetSetting(const char* name, const std::string& value) {
  SetValue(kFileStorageSettingsKey, name, REG_SZ, value.c_str(), DWORD(value.size() + 1));
}

// Registers filestore with regsvr and initialises COM for the test.
struct Registered : providertest::Registered {
  Registered() : providertest::Registered({"filestore.so"}) {}
};

inline pel::com::ComPtr<IStorageSystem> Create() { return providertest::Create(CLSID_FileStorage); }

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
