// filterdesk loaded by name, as its clients load it, and the registry options it reads then.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filterdesk/filterdesk.h"
#include "filterdesk/options.h"
#include "pel/testing.h"
#include "win32/codepage.h"
#include "win32/windows.h"

namespace fdt {

inline std::u16string Wide(const std::string& s) { return *pel::cp932::ToUtf16(s); }

inline void SetString(const char* key, const char* name, const std::string& value) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, key, &h), ERROR_SUCCESS);
  RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
  RegCloseKey(h);
}

// Options are read when the library loads: set them first.
inline void SetAsText(const std::string& ext) { SetString(filterdesk::kAsTextKey, "1", ext); }
inline void SetMaxSize(const std::string& text) { SetString(filterdesk::kOptionKey, "FileMaxSize", text); }

struct Filterdesk {
  Filterdesk() {
    CoInitialize(nullptr);
    module = LoadLibraryA("filterdesk.dll");
    EXPECT_NE(module, nullptr);
    load = reinterpret_cast<LoadIFilterProc>(GetProcAddress(module, "LoadIFilter"));
    size = reinterpret_cast<GetSizeOfSourceFileProc>(GetProcAddress(module, "GetSizeOfSourceFile"));
  }
  ~Filterdesk() {
    FreeLibrary(module);
    CoUninitialize();
  }
  HRESULT Load(const std::string& path, IFilter** filter, IUnknown* outer = nullptr) {
    return load(Wide(path).c_str(), outer, filter);
  }
  HMODULE module = nullptr;
  LoadIFilterProc load = nullptr;
  GetSizeOfSourceFileProc size = nullptr;
};

struct Chunk {
  STAT_CHUNK stat;
  std::u16string text;
};

// Every chunk with its whole text.
inline std::vector<Chunk> Chunks(IFilter* f, ULONG flags, std::vector<FULLPROPSPEC> attributes = {}) {
  std::vector<Chunk> out;
  ULONG outFlags = 7;
  EXPECT_EQ(f->Init(flags, ULONG(attributes.size()), attributes.data(), &outFlags), S_OK);
  EXPECT_EQ(outFlags, 0u);
  Chunk c{};
  SCODE r;
  while ((r = f->GetChunk(&c.stat)) == S_OK) {
    c.text.clear();
    if (c.stat.flags & CHUNK_TEXT) {
      WCHAR buffer[700];
      for (;;) {
        ULONG n = 700;
        SCODE t = f->GetText(&n, buffer);
        if (t != S_OK && t != FILTER_S_LAST_TEXT) break;
        c.text.append(buffer, n);
        if (t == FILTER_S_LAST_TEXT) break;
      }
    }
    out.push_back(c);
  }
  EXPECT_EQ(r, FILTER_E_END_OF_CHUNKS);
  return out;
}

inline const FULLPROPSPEC kContents{FMTID_Storage, {PRSPEC_PROPID, {19}}};

}  // namespace fdt
