// MULTICOL on a page from nginx: its content parsed into the block by a nested parser up to
// the end tag, its attributes read, and the content laid out where the block stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "multicolpage.h"
#include "pagepane/htmbreak.h"
#include "pagepane/htmmulticol.h"
#include "pagepane/htmtable.h"
#include "pagepane/htmview.h"
#include "pel/pngread.h"

namespace {

TEST_F(MultiColumnPage, ContentIsParsedIntoTheBlockAndLaidOutInPlace) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"m.html",
                             "<html><body><p>before the block</p>\r\n"
                             "<multicol cols=3 gutter=10 width=\"50%\"><p>inside words</p><b>bold here</b>"
                             "<table border><tr><td>cell text</td></tr></table></multicol>\r\n"
                             "<p>after the block</p>\r\n"
                             "<multicol cols=0 width=300 auto>second block</multicol>"
                             "<multicol cols=100000 gutter=-4>never ended"}}));
  ASSERT_TRUE(Load(server.Url("/m.html")));
  ASSERT_TRUE(PumpUntil([&] { return Top().m_bLayoutDone; }));
  const std::vector<CHtmMultiColumn*> blocks = Blocks();
  ASSERT_EQ(blocks.size(), 3u);
  CHtmMultiColumn& first = *blocks[0];
  EXPECT_EQ(first.columns, 3);
  EXPECT_EQ(first.gutterPixels, 10);
  EXPECT_EQ(first.width.value, 50);
  EXPECT_EQ(first.width.unit & 0xffff, 1u) << "a percentage";
  EXPECT_GE(first.m_nLayouts, 1);
  std::string inside;
  TextOf(first.Content()->m_pFirstChild, inside);
  EXPECT_NE(inside.find("inside words"), std::string::npos) << inside;
  EXPECT_NE(inside.find("bold here"), std::string::npos) << inside;
  EXPECT_NE(inside.find("cell text"), std::string::npos) << "the table inside the block: " << inside;
  EXPECT_EQ(inside.find("after"), std::string::npos) << "the end tag ends the block's content";
  // COLS=0 is one column; a pixel width keeps its pixels; AUTO marks the block automatic.
  EXPECT_EQ(blocks[1]->columns, 1);
  EXPECT_EQ(blocks[1]->widthPixels, 300);
  EXPECT_TRUE(blocks[1]->automatic);
  // A block without end tag takes the rest of the page; huge COLS is bounded, a negative
  // gutter is not taken.
  EXPECT_EQ(blocks[2]->columns, 100);
  EXPECT_EQ(blocks[2]->gutterPixels, -1);

  // The page as laid out: the block's content stands between the texts around it.
  const std::string text = StoreText();
  const size_t before = text.find("before the block"), in = text.find("inside words"),
               cell = text.find("cell text"), after = text.find("after the block"),
               second = text.find("second block"), last = text.find("never ended");
  ASSERT_NE(before, std::string::npos) << text;
  ASSERT_NE(in, std::string::npos) << text;
  ASSERT_NE(cell, std::string::npos) << text;
  ASSERT_NE(after, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << text;
  ASSERT_NE(last, std::string::npos) << text;
  EXPECT_LT(before, in);
  EXPECT_LT(in, after);
  EXPECT_LT(after, second);
  EXPECT_LT(second, last);

  // The view as a person sees it: the block's text is drawn.
  pel::testing::ScratchDir dir{"multicolpng"};
  const std::string png = dir / "view.png";
  ASSERT_TRUE(pel::gdi::SaveWindowPng(Top().View().GetSafeHwnd(), png));
  pel::testing::Picture picture;
  ASSERT_TRUE(pel::testing::ReadPng(png, &picture));
  int dark = 0;
  for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3)
    if (picture.rgb[i] < 128 && picture.rgb[i + 1] < 128) ++dark;
  EXPECT_GT(dark, 200) << "the page's text is not drawn";
  if (const char* keep = std::getenv("PAGEPANE_VIEW_DUMP")) std::system(("cp " + png + " " + keep).c_str());
}

// A block inside a block ends at its end tag: what follows belongs to the outer block again.
TEST_F(MultiColumnPage, TextAfterANestedBlockStaysInTheOuterOne) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"n.html", "<html><body><multicol cols=2>outer words <multicol cols=2>inner words"
                                       "</multicol> after inner</multicol> after both</body></html>"}}));
  ASSERT_TRUE(Load(server.Url("/n.html")));
  ASSERT_TRUE(PumpUntil([&] { return Top().m_bLayoutDone; }));
  const std::vector<CHtmMultiColumn*> blocks = Blocks();
  ASSERT_EQ(blocks.size(), 1u);
  CHtmMultiColumn* inner = nullptr;
  std::string own;
  for (CHtmNode* n = blocks[0]->Content()->m_pFirstChild; n; n = n->m_pNext) {
    if (auto* m = dynamic_cast<CHtmMultiColumn*>(n)) inner = m;
    else if (n->GetText()) own += n->GetText();
  }
  ASSERT_NE(inner, nullptr);
  std::string inside;
  TextOf(inner->Content()->m_pFirstChild, inside);
  EXPECT_NE(own.find("after inner"), std::string::npos) << own;
  EXPECT_EQ(inside.find("after inner"), std::string::npos) << inside;
  EXPECT_NE(StoreText().find("after inner"), std::string::npos) << "laid out and shown";
}

// Thirty short lines in three columns: side by side in the page's width, of balanced heights,
// a third as high as the same lines in one column; clicks find the column under the pointer and
// the picture shows three bands of text with clear gutters between them.
TEST_F(MultiColumnPage, ThreeColumnsStandSideBySideBalanced) {
  NEED_NGINX();
  std::string lines;
  for (int i = 10; i < 40; ++i) lines += "line " + std::to_string(i) + "<br>";
  ASSERT_TRUE(server.Serve({{"three.html", "<html><body><p>top</p><multicol cols=3 gutter=40>" + lines +
                                               "</multicol><p>after the columns</p>"},
                            {"one.html", "<html><body><p>top</p><multicol cols=1>" + lines + "</multicol>"},
                            {"half.html", "<html><body><multicol cols=2 width=\"50%\" gutter=10>" + lines + "</multicol>"},
                            {"tall.html", "<html><body><multicol cols=2 height=100 gutter=10>" + lines + "</multicol>"}}));
  CHtmBlockStore& s = Top().m_document.m_store;
  ASSERT_TRUE(Load(server.Url("/one.html")));
  ASSERT_TRUE(PumpUntil([&] { return Top().m_bLayoutDone; }));
  ASSERT_EQ(Blocks().size(), 1u);
  const HtmBlockEntry single = Entry(Blocks()[0]->Block());
  const int64_t singleHeight = int64_t(single.outer.bottom) - single.outer.top;
  ASSERT_GT(singleHeight, 0);

  ASSERT_TRUE(Load(server.Url("/three.html")));
  ASSERT_TRUE(PumpUntil([&] { return Top().m_bLayoutDone; }));
  ASSERT_EQ(Blocks().size(), 1u);
  const int32_t block = Blocks()[0]->Block();
  ASSERT_NE(block, kHtmNone);
  const HtmBlockEntry e = Entry(block);
  const HtmBlockEntry root = Entry(s.Root());
  EXPECT_EQ(e.parent, s.Root());
  const std::vector<HtmLineRecord> got = Lines(block);
  ASSERT_GE(got.size(), 30u);
  int64_t left[4] = {0, INT32_MAX, INT32_MAX, INT32_MAX}, right[4] = {0, 0, 0, 0}, bottom[4] = {0, 0, 0, 0};
  int count[4] = {0, 0, 0, 0};
  int previous = 1;
  for (const HtmLineRecord& l : got) {
    ASSERT_GE(l.column, 1);
    ASSERT_LE(l.column, 3);
    EXPECT_GE(l.column, previous) << "the text runs down one column, then the next";
    previous = l.column;
    ++count[l.column];
    left[l.column] = std::min<int64_t>(left[l.column], l.limitLeft);
    right[l.column] = std::max<int64_t>(right[l.column], l.limitRight);
    bottom[l.column] = std::max<int64_t>(bottom[l.column], int64_t(l.top) + l.ascent + l.descent);
  }
  for (int c = 1; c <= 3; ++c) EXPECT_GE(count[c], 8) << "column " << c << " of 30 lines";
  // Side by side with the gutter between them, all inside the page's width.
  const int32_t gutter = Blocks()[0]->GetGutter();
  EXPECT_GT(gutter, 0);
  EXPECT_GE(left[2], right[1] + gutter - 2);
  EXPECT_GE(left[3], right[2] + gutter - 2);
  EXPECT_LE(int64_t(e.placed.right) - e.placed.left, int64_t(root.outer.right) - root.outer.left);
  // Balanced: thirty lines as ten in each column, a third of the single column's height.
  const int64_t lineHeight = int64_t(got[0].ascent) + got[0].descent;
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(count[c], 10) << c;
  for (int c = 2; c <= 3; ++c) EXPECT_LE(std::llabs(bottom[c] - bottom[1]), lineHeight) << c;
  const int64_t height = int64_t(e.outer.bottom) - e.outer.top;
  EXPECT_LT(height * 100, singleHeight * 45) << height << " against " << singleHeight;
  EXPECT_GT(height * 100, singleHeight * 25);
  // The text after the block stands below it.
  const std::string text = StoreText();
  EXPECT_NE(text.find("after the columns"), std::string::npos);
  const HtmLineRecord last = Lines(s.Root()).back();
  EXPECT_GE(last.top, e.placed.bottom - 1);

  // A point in the second column finds the line of that column.
  const HtmLineRecord* inSecond = nullptr;
  for (const HtmLineRecord& l : got)
    if (l.column == 2 && !inSecond) inSecond = &l;
  ASSERT_NE(inSecond, nullptr);
  int32_t hitBlock = kHtmNone, hitLine = kHtmNone, hitPos = kHtmNone;
  const int32_t x = Clamp32(int64_t(e.placed.left) + inSecond->contentStart + 20);
  const int32_t y = Clamp32(int64_t(e.placed.top) + inSecond->top + inSecond->ascent / 2);
  ASSERT_TRUE(s.HitTest(x, y, &hitBlock, &hitLine, &hitPos));
  EXPECT_EQ(hitBlock, block);
  ASSERT_GE(hitLine, 0);
  ASSERT_LT(size_t(hitLine), got.size());
  EXPECT_EQ(got[size_t(hitLine)].column, 2);
  EXPECT_GE(hitPos, inSecond->firstPos);

  // The picture: three bands of dark pixels over the block, nothing in the gutters.
  pel::testing::ScratchDir dir{"multicolthree"};
  const std::string png = dir / "view.png";
  ASSERT_TRUE(pel::gdi::SaveWindowPng(Top().View().GetSafeHwnd(), png));
  if (const char* keep = std::getenv("PAGEPANE_VIEW_DUMP")) std::system(("cp " + png + " " + keep).c_str());
  pel::testing::Picture picture;
  ASSERT_TRUE(pel::testing::ReadPng(png, &picture));
  CHtmPainter& p = *Top().Painter();
  const int top = p.ToDevice(e.placed.top), bottomPx = std::min<int>(p.ToDevice(e.placed.bottom), picture.height);
  auto darkInColumns = [&](int64_t from, int64_t to) {
    int dark = 0;
    const int x0 = std::max(0, p.ToDevice(Clamp32(e.placed.left + from)));
    const int x1 = std::min(picture.width, p.ToDevice(Clamp32(e.placed.left + to)));
    for (int yy = top; yy < bottomPx; ++yy)
      for (int xx = x0; xx < x1; ++xx) {
        const size_t i = (size_t(yy) * picture.width + xx) * 3;
        if (picture.rgb[i] < 128 && picture.rgb[i + 1] < 128) ++dark;
      }
    return dark;
  };
  for (int c = 1; c <= 3; ++c) EXPECT_GT(darkInColumns(left[c], right[c]), 100) << "column " << c;
  EXPECT_EQ(darkInColumns(right[1] + 1, left[2] - 1), 0) << "the first gutter";
  EXPECT_EQ(darkInColumns(right[2] + 1, left[3] - 1), 0) << "the second gutter";

  // A drag from the third line of the first column into the third line of the second selects
  // the text between, down the first column and on into the second.
  auto client = [&](const HtmLineRecord& l, int64_t dx) {
    return MAKELPARAM(p.ToDevice(Clamp32(e.placed.left + l.contentStart + dx)) - p.ToDevice(p.m_scroll.x),
                      p.ToDevice(Clamp32(e.placed.top + l.top + l.ascent / 2)) - p.ToDevice(p.m_scroll.y));
  };
  HWND hwnd = Top().View().GetSafeHwnd();
  SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, client(got[2], 1));
  SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, client(got[12], got[12].contentWidth / 2));
  SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, client(got[12], got[12].contentWidth - 1));
  SendMessageA(hwnd, WM_LBUTTONUP, 0, client(got[12], got[12].contentWidth - 1));
  HGLOBAL clip = Top().View().CopyToClipboard();
  ASSERT_NE(clip, nullptr) << "nothing selected";
  const std::string selected = static_cast<const char*>(GlobalLock(clip));
  GlobalUnlock(clip);
  GlobalFree(clip);
  EXPECT_EQ(selected.rfind("line 12", 0), 0u) << selected;
  EXPECT_NE(selected.find("line 19"), std::string::npos) << selected;
  EXPECT_NE(selected.find("line 21"), std::string::npos) << selected;
  EXPECT_NE(selected.find("line 2"), std::string::npos) << selected;
  EXPECT_EQ(selected.find("line 23"), std::string::npos) << selected;
  EXPECT_EQ(selected.find("line 11"), std::string::npos) << selected;

  // WIDTH 50%: two columns in half the page.
  ASSERT_TRUE(Load(server.Url("/half.html")));
  ASSERT_TRUE(PumpUntil([&] { return Top().m_bLayoutDone; }));
  ASSERT_EQ(Blocks().size(), 1u);
  const HtmBlockEntry half = Entry(Blocks()[0]->Block());
  const HtmBlockEntry halfRoot = Entry(s.Root());
  const int64_t page = int64_t(halfRoot.outer.right) - halfRoot.outer.left - halfRoot.margins.left - halfRoot.margins.right;
  EXPECT_LE((int64_t(half.outer.right) - half.outer.left) * 100, page * 51);
  EXPECT_GE((int64_t(half.outer.right) - half.outer.left) * 100, page * 40);

  // A height: the first column fills to the bottom before the second begins; what does not
  // fit waits, the block keeps its height.
  ASSERT_TRUE(Load(server.Url("/tall.html")));
  ASSERT_TRUE(PumpUntil([&] { return Top().m_bLayoutDone; }));
  ASSERT_EQ(Blocks().size(), 1u);
  const int32_t tall = Blocks()[0]->Block();
  const HtmBlockEntry te = Entry(tall);
  const int64_t want = int64_t(100) * s.OnePixelX();
  EXPECT_EQ(int64_t(te.outer.bottom) - te.outer.top, want);
  const std::vector<HtmLineRecord> tl = Lines(tall);
  ASSERT_FALSE(tl.empty());
  int64_t firstBottom = 0;
  for (const HtmLineRecord& l : tl) {
    EXPECT_LE(l.column, 2);
    if (l.column == 1) firstBottom = std::max<int64_t>(firstBottom, int64_t(l.top) + l.ascent + l.descent);
  }
  EXPECT_EQ(tl.back().column, 2);
  EXPECT_GE(firstBottom, want - 2 * lineHeight);
}

// A block in a table cell: its columns stand side by side inside the cell, balanced.
TEST_F(MultiColumnPage, ColumnsInATableCell) {
  NEED_NGINX();
  std::string lines;
  for (int i = 10; i < 30; ++i) lines += "line " + std::to_string(i) + "<br>";
  ASSERT_TRUE(server.Serve({{"cell.html", "<html><body><table border=1 width=\"80%\"><tr><td><multicol cols=2 gutter=20>" +
                                              lines + "</multicol></td><td>right</td></tr></table><p>after</p>"}}));
  ASSERT_TRUE(Load(server.Url("/cell.html")));
  ASSERT_TRUE(PumpUntil([&] { return Top().m_bLayoutDone; }));
  CHtmMultiColumn* block = nullptr;
  for (CHtmNode* n = Top().m_document.FirstNode(); n && !block; n = n->m_pNext)
    if (auto* t = dynamic_cast<CHtmTable*>(n))
      for (CHtmNode* c = t->GetCell(0, 0)->content->m_pFirstChild; c && !block; c = c->m_pNext)
        block = dynamic_cast<CHtmMultiColumn*>(c);
  ASSERT_NE(block, nullptr);
  ASSERT_NE(block->Block(), kHtmNone);
  const std::vector<HtmLineRecord> got = Lines(block->Block());
  ASSERT_GE(got.size(), 20u);
  int count[3] = {0, 0, 0};
  for (const HtmLineRecord& l : got) {
    ASSERT_GE(l.column, 1);
    ASSERT_LE(l.column, 2);
    ++count[l.column];
  }
  EXPECT_EQ(count[1], 10);
  EXPECT_EQ(count[2], 10);
  const HtmBlockEntry e = Entry(block->Block());
  const HtmBlockEntry cell = Entry(e.parent);
  EXPECT_GE(e.placed.left, cell.placed.left);
  EXPECT_LE(e.placed.right, cell.placed.right);
  EXPECT_LE(e.placed.bottom, cell.placed.bottom);
}

// A character grid (LINES, CHARS) flows columns of that many lines of that many half-width
// cells, as many columns as the text needs whatever COLS says, and the block is fitted to them;
// a box laid into a page of its own keeps its text in order.
TEST_F(MultiColumnPage, ACharacterGridAddsColumnsOfItsLinesAndCharacters) {
  NEED_NGINX();
  std::string lines;
  for (int i = 10; i < 20; ++i) lines += "line " + std::to_string(i) + "<br>";
  ASSERT_TRUE(server.Serve({{"grid.html", "<html><body><p>top</p><multicol cols=2 lines=4 chars=20 gutter=10>" + lines +
                                              "</multicol><p>after the grid</p>"}}));
  ASSERT_TRUE(Load(server.Url("/grid.html")));
  ASSERT_TRUE(PumpUntil([&] { return Top().m_bLayoutDone; }));
  ASSERT_EQ(Blocks().size(), 1u);
  const int32_t block = Blocks()[0]->Block();
  CHtmBlockStore& s = Top().m_document.m_store;
  ASSERT_TRUE(s.SelectBlock(block));
  const HtmBlockState st = s.CurrentState();
  EXPECT_EQ(st.flowMode, 1);
  const int64_t h = s.GetFontHeight(st.gridSize), g = h + ScaleBy1024(int32_t(h), st.charSpacing);
  const std::vector<HtmLineRecord> got = Lines(block);
  ASSERT_EQ(got.size(), 10u) << "one line a <br>";
  int perColumn[8] = {};
  int columns = 0;
  for (const HtmLineRecord& l : got) {
    ASSERT_GE(l.column, 1);
    ASSERT_LT(l.column, 8);
    ++perColumn[l.column];
    columns = std::max(columns, l.column);
    EXPECT_EQ(int64_t(l.limitRight) - l.limitLeft, g * 20 / 2) << "twenty half-width cells a line";
  }
  EXPECT_EQ(columns, 3) << "ten lines of four a column";
  EXPECT_EQ(perColumn[1], 4);
  EXPECT_EQ(perColumn[2], 4);
  EXPECT_EQ(perColumn[3], 2);
  // Fitted: three columns and two gutters wide, four lines high.
  const HtmBlockEntry e = Entry(block);
  EXPECT_EQ(int64_t(e.outer.right) - e.outer.left, 3 * (g * 20 / 2) + 2 * int64_t(st.columnGap));
  EXPECT_EQ(int64_t(e.outer.bottom) - e.outer.top, (h + st.lineSpacing) * 4 - st.lineSpacing);
  // The text after the grid stands below it.
  const HtmLineRecord last = Lines(s.Root()).back();
  EXPECT_GE(last.top, e.placed.bottom - 1);
  EXPECT_NE(StoreText().find("after the grid"), std::string::npos);
}

}  // namespace
