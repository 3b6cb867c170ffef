// MULTICOL in vertical writing, and multi-column blocks and tables as the page changes: pages
// from nginx laid out, clicked, resized and drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "multicolpage.h"
#include "pagepane/htmbreak.h"
#include "pagepane/htmformctrl.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmmarquee.h"
#include "pagepane/htmsettings.h"
#include "pagepane/htmtable.h"
#include "pel/pngread.h"
#include "user/controls.h"

namespace {

class VerticalColumns : public MultiColumnPage {
 protected:
  CHtmBlockStore& Store() { return Top().m_document.m_store; }
  // The page's only multi-column block once the page is laid out; null otherwise.
  CHtmMultiColumn* OnlyBlock(const std::string& url) {
    if (!Load(url) || !PumpUntil([&] { return Top().m_bLayoutDone; })) return nullptr;
    const std::vector<CHtmMultiColumn*> blocks = Blocks();
    EXPECT_EQ(blocks.size(), 1u);
    return blocks.size() == 1 ? blocks[0] : nullptr;
  }
  CHtmPainter& Painter() { return *Top().Painter(); }
  // A point of the block (block units) in the view's client pixels.
  POINT Client(int32_t block, int32_t x, int32_t y) {
    EXPECT_TRUE(Store().SelectBlock(block));
    const POINT v = Store().PointToView(x, y);
    CHtmPainter& p = Painter();
    return {p.ToDevice(v.x) - p.ToDevice(p.m_scroll.x), p.ToDevice(v.y) - p.ToDevice(p.m_scroll.y)};
  }
  // The selected text, as the clipboard gets it (the system's code page).
  std::string Selected() {
    HGLOBAL clip = Top().View().CopyToClipboard();
    if (!clip) return "";
    const std::string text = static_cast<const char*>(GlobalLock(clip));
    GlobalUnlock(clip);
    GlobalFree(clip);
    return text;
  }
  void Drag(POINT from, POINT to) {
    HWND hwnd = Top().View().GetSafeHwnd();
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
  }
  pel::testing::Picture Shot(const char* name) {
    pel::testing::ScratchDir dir{"multicolvert"};
    const std::string png = dir / name;
    InvalidateRect(Top().View().GetSafeHwnd(), nullptr, TRUE);
    PumpFor(50);
    pel::testing::Picture picture;
    EXPECT_TRUE(pel::gdi::SaveWindowPng(Top().View().GetSafeHwnd(), png));
    EXPECT_TRUE(pel::testing::ReadPng(png, &picture));
    if (const char* keep = std::getenv("PAGEPANE_VIEW_DUMP"))
      std::system(("cp " + png + " " + std::string(keep) + "-" + name).c_str());
    return picture;
  }
  static int Dark(const pel::testing::Picture& p, RECT r) {
    int dark = 0;
    for (LONG y = std::max<LONG>(0, r.top); y < std::min<LONG>(p.height, r.bottom); ++y)
      for (LONG x = std::max<LONG>(0, r.left); x < std::min<LONG>(p.width, r.right); ++x) {
        const size_t i = (size_t(y) * p.width + x) * 3;
        if (p.rgb[i] < 128 && p.rgb[i + 1] < 128 && p.rgb[i + 2] < 128) ++dark;
      }
    return dark;
  }
  // The bounding box of the dark pixels within r (empty when none).
  static RECT InkBox(const pel::testing::Picture& p, RECT r) {
    RECT box{r.right, r.bottom, r.left, r.top};
    for (LONG y = std::max<LONG>(0, r.top); y < std::min<LONG>(p.height, r.bottom); ++y)
      for (LONG x = std::max<LONG>(0, r.left); x < std::min<LONG>(p.width, r.right); ++x) {
        const size_t i = (size_t(y) * p.width + x) * 3;
        if (p.rgb[i] < 128 && p.rgb[i + 1] < 128 && p.rgb[i + 2] < 128)
          box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
      }
    return box;
  }
};

// Twelve lines of Japanese text in two columns written vertically: each line runs down the
// page, the next stands left of it, the second column below the first; a drag over one
// character selects it; the picture shows upright characters in their cells.
TEST_F(VerticalColumns, LinesRunDownAndFollowEachOtherLeftwards) {
  NEED_NGINX();
  std::string lines;
  for (int i = 0; i < 12; ++i) lines += "縦書きの行です。<br>";
  ASSERT_TRUE(server.Serve({{"v.html", "<html><body><p>top</p><multicol baseline=vert cols=2 gutter=20>" + lines +
                                           "</multicol><p>after</p>"},
                            {"h.html", "<html><body><multicol baseline=horz cols=2>" + lines + "</multicol>"}}));
  CHtmMultiColumn* only = OnlyBlock(server.Url("/v.html"));
  ASSERT_NE(only, nullptr);
  CHtmMultiColumn& m = *only;
  EXPECT_TRUE(m.vertical);
  const int32_t block = m.Block();
  ASSERT_NE(block, kHtmNone);
  CHtmBlockStore& s = Store();
  EXPECT_EQ(s.IsBlockVertical(block), 1);
  const std::vector<HtmLineRecord> got = Lines(block);
  ASSERT_GE(got.size(), 12u);
  const HtmBlockEntry e = Entry(block);
  const HtmBlockEntry root = Entry(s.Root());
  EXPECT_LE(e.placed.right, root.outer.right) << "the block stands within the page's width";

  // The first characters of the first two lines: the second line left of the first, both at
  // the column's top; the second character of a line below its first.
  ASSERT_TRUE(s.SelectBlock(block));
  const POINT first = s.PointToView(got[0].contentStart, got[0].top);
  const POINT second = s.PointToView(got[1].contentStart, got[1].top);
  EXPECT_LT(second.x, first.x) << "lines follow each other from right to left";
  EXPECT_EQ(second.y, first.y);
  EXPECT_NEAR(first.x, e.placed.right, 2) << "the first line stands at the block's right";
  int count = 0;
  const HtmLineItem* items = s.MeasureLineItems(0, &count);
  ASSERT_NE(items, nullptr);
  ASSERT_GE(count, 8);
  const HtmLineItem item0 = items[0], item1 = items[1];
  EXPECT_EQ(item0.code, u'縦');
  const POINT below = s.PointToView(got[0].contentStart + item0.width + item0.extra, got[0].top);
  EXPECT_GT(below.y, first.y);
  EXPECT_EQ(below.x, first.x);
  // Columns: the second stands below the first, the gutter between them.
  int64_t firstBottom = 0, secondTop = INT64_MAX;
  int columns[3] = {0, 0, 0};
  for (const HtmLineRecord& l : got) {
    ASSERT_GE(l.column, 1);
    ASSERT_LE(l.column, 2);
    ++columns[l.column];
    const HtmRect v = s.RectToView({l.contentStart, l.top, l.contentStart + l.contentWidth, l.top + l.ascent});
    if (l.column == 1) firstBottom = std::max<int64_t>(firstBottom, v.bottom);
    else secondTop = std::min<int64_t>(secondTop, v.top);
  }
  EXPECT_EQ(columns[1], 6);
  EXPECT_EQ(columns[2], 6);
  EXPECT_GE(secondTop, firstBottom + m.GetGutter() - 2) << "the second column below the first";
  // The text after the block stands below it.
  const HtmLineRecord last = Lines(s.Root()).back();
  EXPECT_GE(last.top, e.placed.bottom - 1);

  // A point in the second character of the second line hits it.
  const int32_t centre = got[1].top + got[1].ascent / 2;
  const int32_t along = got[1].contentStart + item0.width + item0.extra + item1.width / 2;
  ASSERT_TRUE(s.SelectBlock(block));
  const POINT hitAt = s.PointToView(along, centre);
  int32_t hb = kHtmNone, hl = kHtmNone, hp = kHtmNone;
  ASSERT_TRUE(s.HitTest(hitAt.x, hitAt.y, &hb, &hl, &hp));
  EXPECT_EQ(hb, block);
  EXPECT_EQ(hl, 1);
  EXPECT_EQ(hp, got[1].firstPos + 1);
  // A press on that character and a drag down onto the next select the two.
  const int32_t cellTop = got[1].contentStart + item0.width + item0.extra;
  Drag(Client(block, cellTop + 40, centre), Client(block, cellTop + item1.width + item1.extra + 40, centre));
  EXPECT_EQ(Selected(), "書き");

  // The picture: each character of the first line inside its own cell of the line, the cells
  // one below the other; the line's band holds the dark pixels of the line.
  const pel::testing::Picture picture = Shot("vertical.png");
  CHtmPainter& p = Painter();
  auto cellRect = [&](const HtmLineRecord& l, int32_t from, int32_t to) {
    s.SelectBlock(block);
    const HtmRect v = s.RectToView({from, l.top, to, l.top + l.ascent + l.descent});
    return RECT{p.ToDevice(v.left) - p.ToDevice(p.m_scroll.x), p.ToDevice(v.top) - p.ToDevice(p.m_scroll.y),
                p.ToDevice(v.right) - p.ToDevice(p.m_scroll.x), p.ToDevice(v.bottom) - p.ToDevice(p.m_scroll.y)};
  };
  const RECT band = cellRect(got[0], got[0].contentStart, got[0].contentStart + got[0].contentWidth);
  EXPECT_GT(band.bottom - band.top, 3 * (band.right - band.left)) << "a line is a tall narrow band";
  int32_t at = got[0].contentStart;
  for (int i = 0; i < 7; ++i) {
    const int32_t advance = items[i].width + items[i].extra;
    EXPECT_GT(Dark(picture, cellRect(got[0], at, at + advance)), 10) << "character " << i << " is drawn in its cell";
    at += advance;
  }
  // The full stop stands in the upper right of its cell, as vertical lines set it.
  {
    const int32_t advance = items[7].width + items[7].extra;
    const RECT cell = cellRect(got[0], at, at + advance);
    const LONG midX = (cell.left + cell.right) / 2, midY = (cell.top + cell.bottom) / 2;
    EXPECT_EQ(items[7].code, u'。');
    EXPECT_GT(Dark(picture, {midX, cell.top, cell.right, midY}), Dark(picture, {cell.left, midY, midX, cell.bottom}));
  }

  // Without HEIGHT the columns share the view's height: a lower window makes them shorter.
  const int64_t tall = int64_t(e.outer.bottom) - e.outer.top;
  MoveWindow(Top().GetSafeHwnd(), 0, 0, 640, 300, TRUE);
  PumpFor(200);
  const HtmBlockEntry low = Entry(block);
  EXPECT_LT(int64_t(low.outer.bottom) - low.outer.top, tall * 7 / 10);
  EXPECT_LE(p.ToDevice(low.outer.bottom - low.outer.top), 300);
  for (const HtmLineRecord& l : Lines(block)) EXPECT_LE(l.column, 2);

  // BASELINE=horz keeps horizontal lines.
  CHtmMultiColumn* horizontal = OnlyBlock(server.Url("/h.html"));
  ASSERT_NE(horizontal, nullptr);
  EXPECT_FALSE(horizontal->vertical);
  EXPECT_EQ(Store().IsBlockVertical(horizontal->Block()), 0);
}

// A table and a picture in vertical writing stand upright: the table's rows run from right to
// left (its grid turned), the picture keeps its width and height on the page.
TEST_F(VerticalColumns, TablesAndPicturesStandUprightInVerticalLines) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"t.html", "<html><body><multicol baseline=vert cols=1>縦の文<table border=1><tr><td>あ</td>"
                                       "<td>い</td></tr><tr><td>う</td><td>え</td></tr></table>後の文"
                                       "<img src=\"none.bmp\" width=40 height=80>画像の後</multicol>"}}));
  CHtmMultiColumn* only = OnlyBlock(server.Url("/t.html"));
  ASSERT_NE(only, nullptr);
  CHtmMultiColumn& m = *only;
  CHtmTable* table = nullptr;
  CHtmImageElement* image = nullptr;
  for (CHtmNode* n = m.Content()->m_pFirstChild; n; n = n->m_pNext) {
    if (!table) table = dynamic_cast<CHtmTable*>(n);
    if (!image) image = dynamic_cast<CHtmImageElement*>(n);
  }
  ASSERT_TRUE(table && image);
  // (a b / c d) turned: (c a / d b), the first row the right-hand column.
  auto text = [](CHtmTableCell* cell) {
    std::string t;
    if (cell && cell->content) TextOf(cell->content->m_pFirstChild, t);
    return t;
  };
  EXPECT_EQ(text(table->GetCell(0, 0)), "う");
  EXPECT_EQ(text(table->GetCell(0, 1)), "あ");
  EXPECT_EQ(text(table->GetCell(1, 1)), "い");
  EXPECT_GT(table->GetCell(0, 1)->xPixels, table->GetCell(0, 0)->xPixels);
  // On the page the table's block is as wide and high as the table, inside the block's lines.
  CHtmPainter& p = Painter();
  const HtmBlockEntry t = Entry(table->Block());
  EXPECT_NEAR(p.ToDevice(t.placed.right - t.placed.left), table->SizeInPixels().cx, 2);
  EXPECT_NEAR(p.ToDevice(t.placed.bottom - t.placed.top), table->SizeInPixels().cy, 2);
  const HtmBlockEntry e = Entry(m.Block());
  EXPECT_GE(t.placed.left, e.placed.left);
  EXPECT_LE(t.placed.right, e.placed.right);
  const HtmBlockEntry pic = Entry(Top().m_document.m_pLayout->NodeBlock(image));
  EXPECT_NEAR(p.ToDevice(pic.placed.right - pic.placed.left), 40, 2);
  EXPECT_NEAR(p.ToDevice(pic.placed.bottom - pic.placed.top), 80, 2);
  // The cells stand inside the table on the page.
  for (const auto& cell : table->Cells()) {
    const HtmBlockEntry c = Entry(cell->block);
    EXPECT_GE(c.placed.left, t.placed.left - 1);
    EXPECT_LE(c.placed.right, t.placed.right + 1);
    EXPECT_LE(c.placed.bottom, t.placed.bottom + 1);
  }
  Shot("upright.png");
}

// Push buttons, block spacers and marquees stand upright in vertical lines as pictures do: their
// blocks are as wide and high on the page as they are, and a button's window keeps its size.
TEST_F(VerticalColumns, ControlsSpacersAndMarqueesStandUprightInVerticalLines) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"o.html", "<html><body><form><multicol baseline=vert cols=1>縦の文<input type=button "
                                       "value=\"A wide button\">後<spacer type=block width=80 height=20>次"
                                       "<marquee width=120 height=30>moving</marquee>終わり</multicol></form>"}}));
  CHtmMultiColumn* only = OnlyBlock(server.Url("/o.html"));
  ASSERT_NE(only, nullptr);
  CHtmMultiColumn& m = *only;
  CHtmLayout& layout = *Top().m_document.m_pLayout;
  CHtmButtonElement* button = nullptr;
  CHtmMarqueeElement* marquee = nullptr;
  for (CHtmNode* n = m.Content()->m_pFirstChild; n; n = n->m_pNext) {
    if (!button) button = dynamic_cast<CHtmButtonElement*>(n);
    if (!marquee) marquee = dynamic_cast<CHtmMarqueeElement*>(n);
  }
  ASSERT_TRUE(button && marquee);
  CHtmPainter& p = Painter();
  auto pixels = [&](int32_t block) {
    const HtmBlockEntry e = Entry(block);
    return SIZE{p.ToDevice(e.placed.right - e.placed.left), p.ToDevice(e.placed.bottom - e.placed.top)};
  };
  const SIZE b = pixels(layout.NodeBlock(button));
  ASSERT_GT(button->m_nWidth, button->m_nHeight) << "a button wider than high";
  EXPECT_NEAR(b.cx, button->m_nWidth, 2);
  EXPECT_NEAR(b.cy, button->m_nHeight, 2);
  ASSERT_TRUE(button->m_hWnd);
  RECT w{};
  GetWindowRect(button->m_hWnd, &w);
  EXPECT_EQ(w.right - w.left, button->m_nWidth);
  EXPECT_EQ(w.bottom - w.top, button->m_nHeight);
  const SIZE mq = pixels(layout.NodeBlock(marquee));
  EXPECT_NEAR(mq.cx, 120, 2);
  EXPECT_NEAR(mq.cy, 30, 2);
  // The spacer's block: the one inline block of the box that no element owns.
  int spacers = 0;
  for (int32_t id = 0; id < Store().Table().Count(); ++id) {
    HtmBlockEntry e;
    if (!Store().ReadBlockEntry(id, &e) || e.parent != m.Block() || e.node || !(e.flags & kHtmBlockInline)) continue;
    ++spacers;
    const SIZE sp = pixels(id);
    EXPECT_NEAR(sp.cx, 80, 2);
    EXPECT_NEAR(sp.cy, 20, 2);
  }
  EXPECT_EQ(spacers, 1);
  Shot("objects.png");
}

// A picture without a size arrives in a multi-column block: the block grows around it, the
// text after it moves down, and the document's new extent reaches the scroll bar.
TEST_F(VerticalColumns, APictureArrivingInABlockGrowsItAndTheScrollRangeFollows) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "convert is missing (imagemagick)";
  NEED_NGINX();
  HtmModule().synchronous = 1;
  struct Restore {
    ~Restore() { HtmModule().synchronous = 0; }
  } restore;
  pel::testing::ScratchDir dir{"multicolpicture"};
  const std::string path = dir / "tall.bmp";
  ASSERT_EQ(std::system(("convert -size 60x900 xc:blue bmp3:" + path + " 2>/dev/null").c_str()), 0);
  const std::string bmp = pel::testing::ReadFile(path);
  ASSERT_FALSE(bmp.empty());
  ASSERT_TRUE(server.Serve({{"tall.bmp", bmp},
                            {"p.html", "<html><body><p>top</p><multicol cols=2 gutter=10><img src=\"tall.bmp\"><br>"
                                       "words in the block</multicol><p>after the block</p></body></html>"}}));
  CHtmMultiColumn* only = OnlyBlock(server.Url("/p.html"));
  ASSERT_NE(only, nullptr);
  CHtmMultiColumn& m = *only;
  CHtmImageElement* image = nullptr;
  for (CHtmNode* n = m.Content()->m_pFirstChild; n && !image; n = n->m_pNext) image = dynamic_cast<CHtmImageElement*>(n);
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return image->GetImage() && image->m_height.value == 900; }, 20000))
      << "the picture's size did not arrive";
  PumpFor(300);

  CHtmBlockStore& s = Store();
  CHtmPainter& p = Painter();
  const HtmBlockEntry e = Entry(m.Block());
  const HtmBlockEntry pic = Entry(Top().m_document.m_pLayout->NodeBlock(image));
  EXPECT_GE(e.outer.bottom - e.outer.top, pic.outer.bottom - pic.outer.top) << "the block holds the picture";
  EXPECT_LE(pic.placed.bottom, e.placed.bottom + 1);
  const HtmLineRecord last = Lines(s.Root()).back();
  EXPECT_GE(last.top, e.placed.bottom - 1) << "the text after the block moved down";
  // The scroll bar shows the page's new extent.
  const int32_t extent = p.ToDevice(s.GetContentSize().cy);
  EXPECT_GT(extent, 900);
  EXPECT_EQ(Top().m_bVertNeeded, 1);
  EXPECT_TRUE(Top().m_wVertBar & 2) << "the vertical bar is shown";
  RECT client{};
  GetClientRect(Top().GetSafeHwnd(), &client);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(Top().GetSafeHwnd(), SB_VERT, &si));
  EXPECT_EQ(si.nMax, 1000);
  EXPECT_NEAR(int(si.nPage), int(int64_t(client.bottom) * 1000 / extent), 1);
}

// Resizing the window: a table and a block of half the page's width take half of the new
// width; without GUTTER the columns keep the gap their size was worked out with.
TEST_F(VerticalColumns, PercentageWidthsFollowTheWindowAndTheDefaultGapIsOne) {
  NEED_NGINX();
  std::string words;
  for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
  ASSERT_TRUE(server.Serve({{"r.html", "<html><body><table width=\"50%\" border=1><tr><td>cell</td></tr></table>"
                                       "<multicol cols=2 width=\"50%\" gutter=10><table width=\"100%\" border=1><tr><td>in a column</td>"
                                       "</tr></table>" + words + "</multicol>"
                                       "<multicol cols=2 width=400 height=200><table width=\"100%\" border=1><tr><td>in a column</td></tr>"
                                       "</table>" + words + "</multicol>"
                                       "<p>after</p></body></html>"}}));
  ASSERT_TRUE(Load(server.Url("/r.html")));
  ASSERT_TRUE(PumpUntil([&] { return Top().m_bLayoutDone; }));
  CHtmTable* table = nullptr;
  for (CHtmNode* n = Top().m_document.FirstNode(); n && !table; n = n->m_pNext) table = dynamic_cast<CHtmTable*>(n);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(Blocks().size(), 2u);
  CHtmMultiColumn& half = *Blocks()[0];
  CHtmMultiColumn& fixed = *Blocks()[1];
  CHtmBlockStore& s = Store();
  auto width = [&](int32_t block) {
    const HtmBlockEntry e = Entry(block);
    return int64_t(e.outer.right) - e.outer.left;
  };
  auto page = [&] {
    const HtmBlockEntry r = Entry(s.Root());
    return int64_t(r.outer.right) - r.outer.left - r.margins.left - r.margins.right;
  };
  struct Case {
    int windowWidth;
  };
  for (const Case c : {Case{640}, Case{420}, Case{760}}) {
    MoveWindow(Top().GetSafeHwnd(), 0, 0, c.windowWidth, 480, TRUE);
    PumpFor(200);
    const int64_t room = page();
    EXPECT_NEAR(double(width(table->Block())) / double(room), 0.5, 0.03) << c.windowWidth;
    EXPECT_LE(double(width(half.Block())) / double(room), 0.51) << c.windowWidth;
    EXPECT_GE(double(width(half.Block())) / double(room), 0.40) << c.windowWidth;
    for (const HtmLineRecord& l : Lines(half.Block())) EXPECT_LE(l.limitRight, width(half.Block()) + 1) << c.windowWidth;
    // A table of the whole width in the block's column follows the column.
    CHtmTable* inner = nullptr;
    for (CHtmNode* n = half.Content()->m_pFirstChild; n && !inner; n = n->m_pNext) inner = dynamic_cast<CHtmTable*>(n);
    ASSERT_NE(inner, nullptr);
    ASSERT_TRUE(s.SelectBlock(half.Block()));
    const int32_t column = s.ColumnWidth();
    EXPECT_NEAR(double(width(inner->Block())), double(column), column * 0.05) << c.windowWidth;
  }

  // A table of the whole width in a block's column takes the column's width.
  CHtmTable* inner = nullptr;
  for (CHtmNode* n = fixed.Content()->m_pFirstChild; n && !inner; n = n->m_pNext) inner = dynamic_cast<CHtmTable*>(n);
  ASSERT_NE(inner, nullptr);
  ASSERT_TRUE(s.SelectBlock(fixed.Block()));
  const int32_t fixedColumn = s.ColumnWidth();
  EXPECT_NEAR(double(width(inner->Block())), double(fixedColumn), fixedColumn * 0.03);

  // The block without GUTTER: its columns are as wide as its column size says, the store's
  // gap between them.
  const SIZE column = fixed.ColumnSize(0, 0);
  ASSERT_TRUE(s.SelectBlock(fixed.Block()));
  const int32_t gap = s.CurrentState().columnGap;
  EXPECT_GT(gap, 0);
  EXPECT_EQ(gap, fixed.Gap());
  EXPECT_EQ(fixed.GetGutter(), -1);
  int64_t right1 = -1, left2 = -1;
  for (const HtmLineRecord& l : Lines(fixed.Block())) {
    if (l.column == 1) {
      EXPECT_EQ(int64_t(l.limitRight) - l.limitLeft, column.cx);
      right1 = l.limitRight;
    } else if (l.column == 2 && left2 < 0) {
      left2 = l.limitLeft;
    }
  }
  ASSERT_GE(left2, 0) << "the words reach the second column";
  EXPECT_EQ(left2 - right1, gap);
  EXPECT_EQ(width(fixed.Block()), 2 * int64_t(column.cx) + gap);
}

// Tables nested in a table's cell follow the window as the outer one does: a whole-width table
// in a whole-width cell stays as wide as the cell's room at every window width.
TEST_F(VerticalColumns, NestedTablesFollowTheWindowThroughTheirCells) {
  NEED_NGINX();
  std::string words;
  for (int i = 0; i < 60; ++i) words += "word" + std::to_string(i) + " ";
  ASSERT_TRUE(server.Serve({{"n.html", "<html><body><table width=\"100%\" border=1 cellpadding=0><tr><td>"
                                       "<table width=\"100%\" border=1><tr><td>" + words + "</td></tr></table>"
                                       "</td></tr></table><p>after</p></body></html>"}}));
  ASSERT_TRUE(Load(server.Url("/n.html")));
  ASSERT_TRUE(PumpUntil([&] { return Top().m_bLayoutDone; }));
  CHtmTable* outer = nullptr;
  for (CHtmNode* n = Top().m_document.FirstNode(); n && !outer; n = n->m_pNext) outer = dynamic_cast<CHtmTable*>(n);
  ASSERT_NE(outer, nullptr);
  ASSERT_FALSE(outer->Cells().empty());
  CHtmTable* inner = nullptr;
  for (CHtmNode* n = outer->Cells()[0]->content->m_pFirstChild; n && !inner; n = n->m_pNext) inner = dynamic_cast<CHtmTable*>(n);
  ASSERT_NE(inner, nullptr);
  auto width = [&](int32_t block) {
    const HtmBlockEntry e = Entry(block);
    return int64_t(e.outer.right) - e.outer.left;
  };
  int64_t before = 0;
  for (int windowWidth : {640, 420, 760}) {
    SCOPED_TRACE(windowWidth);
    MoveWindow(Top().GetSafeHwnd(), 0, 0, windowWidth, 480, TRUE);
    PumpFor(200);
    const int64_t cell = width(outer->Cells()[0]->block), table = width(inner->Block());
    EXPECT_GT(table, cell * 9 / 10);
    EXPECT_LE(table, cell + 1);
    if (before) {
      EXPECT_NE(table, before) << "the nested table kept its width";
    }
    before = table;
  }
}

// Columns taller than the window: every column is drawn down to the window's bottom, not only
// the first (its lines go on below the window before the next column starts at the top).
TEST_F(VerticalColumns, ColumnsTallerThanTheWindowAreAllDrawn) {
  NEED_NGINX();
  std::string lines;
  for (int i = 100; i < 250; ++i) lines += "line " + std::to_string(i) + "<br>";
  ASSERT_TRUE(server.Serve({{"long.html", "<html><body><multicol cols=3 gutter=30>" + lines + "</multicol>"}}));
  CHtmMultiColumn* only = OnlyBlock(server.Url("/long.html"));
  ASSERT_NE(only, nullptr);
  const int32_t block = only->Block();
  const std::vector<HtmLineRecord> got = Lines(block);
  ASSERT_GE(got.size(), 150u);
  CHtmPainter& p = Painter();
  const HtmBlockEntry e = Entry(block);
  ASSERT_GT(p.ToDevice(e.placed.bottom), 480) << "the block reaches below the window";
  const pel::testing::Picture picture = Shot("long.png");
  for (int c = 1; c <= 3; ++c) {
    const HtmLineRecord* first = nullptr;
    for (const HtmLineRecord& l : got)
      if (l.column == c && !first) first = &l;
    ASSERT_NE(first, nullptr) << c;
    const POINT a = Client(block, first->limitLeft, 0), b = Client(block, first->limitRight, 0);
    EXPECT_GT(Dark(picture, {a.x, 0, b.x, picture.height}), 500) << "column " << c << " is drawn";
  }
}

// Latin letters lie on their side in a vertical line, a quarter clockwise, one after the other
// down the line at the advances the layout gave them; brackets and the long vowel mark take
// their vertical forms: the opening bracket in the lower half of its cell, the closing one in
// the upper half, the long vowel mark a column.
TEST_F(VerticalColumns, LatinLettersLieOnTheirSideAndBracketsTakeVerticalForms) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"mix.html", "<html><body><multicol baseline=vert cols=1><font size=7>"
                                         "「テスト」ABCー</font></multicol>"}}));
  CHtmMultiColumn* only = OnlyBlock(server.Url("/mix.html"));
  ASSERT_NE(only, nullptr);
  const int32_t block = only->Block();
  CHtmBlockStore& s = Store();
  const std::vector<HtmLineRecord> got = Lines(block);
  ASSERT_FALSE(got.empty());
  ASSERT_TRUE(s.SelectBlock(block));
  int count = 0;
  const HtmLineItem* measured = s.MeasureLineItems(0, &count);
  ASSERT_NE(measured, nullptr);
  ASSERT_GE(count, 9);
  const std::vector<HtmLineItem> items(measured, measured + count);
  const std::u16string want = u"「テスト」ABCー";
  for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(items[i].code, want[i]) << i;
  // Along the line a letter advances by its width, a full-width character by the em.
  EXPECT_LT(items[5].width * 10, items[1].width * 8);
  const pel::testing::Picture picture = Shot("sideways.png");
  CHtmPainter& p = Painter();
  const HtmLineRecord& l = got[0];
  std::vector<RECT> cells;
  int32_t at = l.contentStart;
  for (size_t i = 0; i < want.size(); ++i) {
    const int32_t advance = items[i].width + items[i].extra;
    s.SelectBlock(block);
    const HtmRect v = s.RectToView({at, l.top, at + advance, l.top + l.ascent + l.descent});
    cells.push_back(RECT{p.ToDevice(v.left) - p.ToDevice(p.m_scroll.x), p.ToDevice(v.top) - p.ToDevice(p.m_scroll.y),
                         p.ToDevice(v.right) - p.ToDevice(p.m_scroll.x), p.ToDevice(v.bottom) - p.ToDevice(p.m_scroll.y)});
    at += advance;
  }
  // Each letter's ink: within its cell, wider than tall (its baseline runs down the line).
  for (size_t i = 5; i < 8; ++i) {
    const RECT cell = cells[i];
    const RECT ink = InkBox(picture, {cell.left, cell.top, cell.right, cell.bottom});
    ASSERT_LT(ink.left, ink.right) << "letter " << i << " is drawn in its cell";
    EXPECT_GT(ink.right - ink.left, ink.bottom - ink.top) << "letter " << i << " lies on its side";
    // Centred in its cell along the line.
    EXPECT_NEAR((ink.top + ink.bottom) / 2, (cell.top + cell.bottom) / 2, 2) << i;
  }
  // The brackets: a lying stroke, the opening one in the lower half of its cell and the closing
  // one in the upper half.
  auto halves = [&](size_t i, int* upper, int* lower) {
    const RECT c = cells[i];
    const LONG mid = (c.top + c.bottom) / 2;
    *upper = Dark(picture, {c.left, c.top, c.right, mid});
    *lower = Dark(picture, {c.left, mid, c.right, c.bottom});
  };
  int upper = 0, lower = 0;
  halves(0, &upper, &lower);
  EXPECT_GT(lower, 3 * std::max(upper, 1)) << "the opening bracket stands low in its cell";
  halves(4, &upper, &lower);
  EXPECT_GT(upper, 3 * std::max(lower, 1)) << "the closing bracket stands high in its cell";
  for (size_t i : {size_t(0), size_t(4)}) {
    // Two pixels off each end along the line: a serif of the letter after the bracket may reach
    // a pixel into its cell.
    const RECT ink = InkBox(picture, {cells[i].left, cells[i].top + 2, cells[i].right, cells[i].bottom - 2});
    EXPECT_GT(ink.right - ink.left, ink.bottom - ink.top) << "bracket " << i << " lies across the line";
  }
  // The long vowel mark runs down the line.
  const RECT bar = InkBox(picture, cells[8]);
  ASSERT_LT(bar.left, bar.right);
  EXPECT_GT(bar.bottom - bar.top, 2 * (bar.right - bar.left)) << "the long vowel mark is a column";
}

}  // namespace
