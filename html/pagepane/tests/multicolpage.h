// The multi-column page tests' fixture: a page from nginx and what its blocks hold.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "loadhelpers.h"
#include "pagepane/htmmulticol.h"
#include "pagepane/htmview.h"

namespace {

inline int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

class MultiColumnPage : public Loading {
 protected:
  // The laid-out text of the page, one byte a character (the pages here are ASCII).
  std::string StoreText() {
    CHtmBlockStore& s = Top().m_document.m_store;
    const DWORD n = s.ExportAllText(kHtmExportBlank);
    std::u16string out(n, u'\0');
    EXPECT_EQ(s.CopyExportedText(n, reinterpret_cast<HtmTextUnit*>(out.data())), n);
    std::string text;
    for (char16_t c : out) text += c < 128 ? char(c) : '?';
    return text;
  }
  // The lines of a block, the terminating line left out.
  std::vector<HtmLineRecord> Lines(int32_t block) {
    CHtmBlockStore& s = Top().m_document.m_store;
    std::vector<HtmLineRecord> lines;
    if (!s.SelectBlock(block)) return lines;
    const int32_t n = s.CurrentState().terminatingLine;
    for (int32_t i = 0; i < n; ++i) lines.push_back(s.GetLine(DWORD(i)));
    return lines;
  }
  HtmBlockEntry Entry(int32_t block) {
    HtmBlockEntry e{};
    EXPECT_TRUE(Top().m_document.m_store.ReadBlockEntry(block, &e)) << block;
    return e;
  }
  std::vector<CHtmMultiColumn*> Blocks() {
    std::vector<CHtmMultiColumn*> found;
    for (CHtmNode* n = Top().m_document.FirstNode(); n; n = n->m_pNext)
      if (auto* m = dynamic_cast<CHtmMultiColumn*>(n)) found.push_back(m);
    return found;
  }
};

}  // namespace
