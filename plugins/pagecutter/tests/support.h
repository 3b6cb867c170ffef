// Helpers of the page cutter's tests: definition files and inputs written into a scratch
// folder (CP932, as the literals are compiled).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pagecutter/newscut.h"
#include "pel/testing.h"

namespace cuttest {

inline std::vector<std::string> Strings(const CStringArray& a) {
  std::vector<std::string> out;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) out.push_back(std::string(LPCSTR(a[i])));
  return out;
}

// Every item of an input in memory, as text.
inline std::vector<std::string> CutText(CHFNewsCut& cutter, const std::string& text, const char* section,
                                        int* result = nullptr) {
  int r = cutter.StartCut(nullptr, text.c_str(), section, nullptr);
  if (result) *result = r;
  std::vector<std::string> items;
  for (int guard = 0; guard < 1000; ++guard) {
    CString item;
    EXPECT_EQ(cutter.Cut(nullptr, &item), 1);
    if (item.IsEmpty()) break;
    items.push_back(std::string(LPCSTR(item), size_t(item.GetLength())));
  }
  cutter.EndCut();
  return items;
}

// A cutter over a definition text written to `dir`/cut.ini.
inline bool InitWith(CHFNewsCut& cutter, const pel::testing::ScratchDir& dir, const std::string& definition,
                     const char* prefix = nullptr) {
  pel::testing::WriteFile(dir / "cut.ini", definition);
  return cutter.Init((dir / "cut.ini").c_str(), prefix) == 1;
}

}  // namespace cuttest
