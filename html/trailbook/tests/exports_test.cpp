// The deliverable's export table: ordinals only, each once, and the ordinals callers bind.
#include <gtest/gtest.h>

#include <set>

#include "trailbook/trailbook.h"
#include "win32/exports.h"
#include "win32/library.h"

namespace {

TEST(Exports, OrdinalsOnlyEachOnce) {
  HMODULE module = LoadLibraryA("trailbook.DLL");
  ASSERT_NE(module, nullptr);
  auto table = reinterpret_cast<PelExportTableProc>(
      reinterpret_cast<void*>(GetProcAddress(module, PEL_EXPORT_TABLE_SYMBOL)));
  ASSERT_NE(table, nullptr);
  size_t count = 0;
  const PelExportEntry* entries = table(&count);
  std::set<WORD> seen;
  for (size_t i = 0; i < count; ++i) {
    EXPECT_EQ(entries[i].name, nullptr) << entries[i].ordinal;
    EXPECT_TRUE(seen.insert(entries[i].ordinal).second) << entries[i].ordinal;
  }
  // The flat functions the HTML control and the web collector bind (the frame record classes,
  // 470, 471 and 480, link by their C++ names).
  for (WORD ordinal : {438, 440, 442, 550, 553}) {
    EXPECT_NE(GetProcAddress(module, MAKEINTRESOURCEA(ordinal)), nullptr) << ordinal;
  }
  auto parse = reinterpret_cast<LONG (*)(LPCSTR)>(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(491))));
  ASSERT_NE(parse, nullptr);
  EXPECT_EQ(parse("0x10"), 16);
  FreeLibrary(module);
}

}  // namespace
