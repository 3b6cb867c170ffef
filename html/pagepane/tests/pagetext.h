// Pages for the text search and export tests: HTML through the parser laid out into blocks,
// tables of the table classes anchored in their container's text, and hand-made nested blocks.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pagekit/genbuffer.h"
#include "pagepane/htmblock.h"
#include "pagepane/htmlayout.h"
#include "pagepane/htmparser.h"
#include "pagepane/htmtable.h"
#include "parsepage.h"

class PageText : public ::testing::Test {
 protected:
  void SetUp() override { OpenStore(nullptr); }
  void OpenStore(const HtmStoreCalls* calls) {
    ASSERT_TRUE(s.Open(calls));
    ASSERT_NE(s.CreateRootBlock(), kHtmNone);
    HtmBlockEntry root;
    ASSERT_TRUE(s.ReadBlockEntry(s.Root(), &root));
    ASSERT_TRUE(s.UpdateBlockRect(s.Root(), {0, 0, 16000, kHtmNone}, root.margins));
  }
  // A page (CP932 HTML) parsed and laid out at the end of a block's text.
  void Lay(const std::string& page, int32_t block = kHtmNone) {
    if (block == kHtmNone) block = s.Root();
    ASSERT_TRUE(s.SelectBlock(block));
    sinks.push_back(std::make_unique<CHtmChainSink>());
    CHtmChainSink& sink = *sinks.back();
    ParsePage(sink, page);
    ASSERT_NE(sink.First(), nullptr) << page;
    layouts.push_back(std::make_unique<CHtmLayout>(s));
    ASSERT_TRUE(s.SelectBlock(block));
    layouts.back()->LayoutRange(sink.First(), sink.Last(), true);
  }
  // Cells appended as they are (codes below 32 too).
  void Cells(int32_t block, const std::u16string& units, int32_t size = 300) {
    ASSERT_TRUE(s.SelectBlock(block));
    ASSERT_TRUE(s.FlushAppendBuffer());
    HtmCharAttr a;
    HtmRunAttrInit(&a);
    a.size = size;
    std::vector<HtmCharAttr> attrs(units.size(), a);
    ASSERT_TRUE(s.StoreRunText(DWORD(s.CurrentState().textLength), DWORD(units.size()),
                               reinterpret_cast<const HtmTextUnit*>(units.data()), attrs.data(), true));
  }
  // A nested-block cell (code 7, or 5 and 6) naming `block` at the end of `in`'s text.
  void Anchor(int32_t in, int32_t block, HtmTextUnit code = 7) {
    ASSERT_TRUE(s.SelectBlock(in));
    ASSERT_TRUE(s.FlushAppendBuffer());
    HtmCharAttr a;
    HtmRunAttrInit(&a);
    a.size = block;
    ASSERT_TRUE(s.StoreRunText(DWORD(s.CurrentState().textLength), 1, &code, &a, true));
  }
  // A one-row table of the table classes, each cell a laid-out page, anchored at the end of
  // `in`'s text; its block.
  int32_t Table(int32_t in, const std::vector<std::string>& cells) {
    tables.push_back(std::make_unique<CHtmTable>(s));
    CHtmTable& t = *tables.back();
    HtmBlockState st;
    EXPECT_TRUE(s.ReadBlockState(in, &st));
    EXPECT_NE(t.CreateBlock(in, st.textLength), kHtmNone);
    for (size_t i = 0; i < cells.size(); ++i) {
      CHtmTableCell* cell = t.AddCell(0, int(i), 1, 1);
      EXPECT_NE(cell, nullptr);
      if (cell) Lay(cells[i], cell->block);
    }
    int32_t width = 0;
    t.Layout({6000, 0}, 6000, &width);
    Anchor(in, t.Block());
    return t.Block();
  }
  // A hand-made nested block (an inline block of `in`) with one child block holding `text`,
  // anchored at the end of `in`'s text; the child's id.
  int32_t Nest(int32_t in, const std::u16string& text) {
    HtmBlockEntry e;
    HtmBlockEntryInit(&e);
    e.kind = 2;
    e.parent = in;
    e.flags = kHtmBlockInline;
    e.outer = {0, 0, 1000, 1000};
    e.visibility = 1;
    const int32_t box = s.NewBlock(e, nullptr);
    EXPECT_NE(box, kHtmNone);
    HtmBlockEntry c;
    HtmBlockEntryInit(&c);
    c.kind = 0;
    c.parent = box;
    c.outer = {0, 0, 1000, 1000};
    c.visibility = 1;
    const int32_t child = s.NewBlock(c, nullptr);
    EXPECT_NE(child, kHtmNone);
    Cells(child, text);
    Anchor(in, box);
    return child;
  }
  // Nest() with the nested block itself hidden; the child's id.
  int32_t NestHidden(int32_t in, const std::u16string& text) {
    const int32_t child = Nest(in, text);
    HtmBlockEntry e;
    EXPECT_TRUE(s.ReadBlockEntry(child, &e));
    SetEntryFlags(e.parent, kHtmBlockHidden);
    return child;
  }
  void SetEntryFlags(int32_t id, int32_t add) {
    HtmBlockEntry e;
    ASSERT_TRUE(s.ReadBlockEntry(id, &e));
    e.flags |= add;
    ASSERT_TRUE(s.WriteBlockEntry(id, e));
  }
  void SetOptions(int32_t id, int32_t add) {
    HtmBlockState st;
    ASSERT_TRUE(s.ReadBlockState(id, &st));
    st.options |= add;
    ASSERT_TRUE(s.WriteBlockState(id, st));
  }
  // The text between two positions of a block, as the cells hold it.
  std::u16string Text(int32_t block, int32_t from, int32_t to) {
    std::u16string out;
    if (!s.SelectBlock(block)) return out;
    for (int32_t p = from; p <= to; ++p) out += char16_t(s.HtmTextCharAt(DWORD(p)));
    return out;
  }

  CHtmBlockStore s;
  std::vector<std::unique_ptr<CHtmChainSink>> sinks;
  std::vector<std::unique_ptr<CHtmLayout>> layouts;
  std::vector<std::unique_ptr<CHtmTable>> tables;
};
