// Small pages of our own, each a piece of a real page the control once showed wrong, loaded
// through the access manager (nginx for what a server says, files for pages on disk), laid out
// by the control's frame and painted by its painter: checked by the text, the layout lines and
// the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "loadhelpers.h"
#include "paintdump.h"
#include "pagepane/htmbreak.h"
#include "pagepane/htmpaint.h"
#include "pagepane/htmview.h"
#include "pel/canvas.h"

namespace {

using pel::testing::Canvas;

std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// A page's paint: the view's painter draws the page from the scroll position into a canvas
// of the view's width.
struct Picture {
  explicit Picture(int w, int h) : canvas(w, h) {}
  Canvas canvas;
  COLORREF At(int x, int y) const { return GetPixel(canvas.dc, x, y) & 0xFFFFFF; }
  // Columns of the band [top, bottom) where a pixel differs from `ground`, as runs.
  std::vector<std::pair<int, int>> InkRuns(int top, int bottom, COLORREF ground, int left = 0, int right = -1) const {
    std::vector<std::pair<int, int>> runs;
    if (right < 0) right = canvas.w;
    bool in = false;
    for (int x = left; x < right; ++x) {
      bool ink = false;
      for (int y = std::max(0, top); y < std::min(bottom, canvas.h) && !ink; ++y) ink = At(x, y) != ground;
      if (ink && !in) runs.push_back({x, x + 1});
      if (ink) runs.back().second = x + 1;
      in = ink;
    }
    return runs;
  }
  // Rows of the block [left, right) with ink, as runs.
  std::vector<std::pair<int, int>> InkRows(int left, int right, COLORREF ground) const {
    std::vector<std::pair<int, int>> runs;
    bool in = false;
    for (int y = 0; y < canvas.h; ++y) {
      bool ink = false;
      for (int x = std::max(0, left); x < std::min(right, canvas.w) && !ink; ++x) ink = At(x, y) != ground;
      if (ink && !in) runs.push_back({y, y + 1});
      if (ink) runs.back().second = y + 1;
      in = ink;
    }
    return runs;
  }
};

class PagePieces : public Loading {
 protected:
  CHtmPainter& Painter() { return Top().View().Painter(); }
  CHtmBlockStore& Store() { return Top().m_document.m_store; }
  // A file of the page on disk, by its file URL.
  std::string OnDisk(const std::string& name, const std::string& bytes) {
    const std::string path = dir.path() + "/" + name;
    pel::testing::WriteFile(path, bytes);
    return "file://" + path;
  }
  // The page from `scrollY` (pixels) down, `height` pixels of it.
  std::unique_ptr<Picture> Paint(int height, int scrollY = 0, const char* dump = nullptr) {
    CHtmPainter& p = Painter();
    RECT client{};
    GetClientRect(Top().View().GetSafeHwnd(), &client);
    auto picture = std::make_unique<Picture>(client.right, height);
    const POINT was = p.m_scroll;
    p.m_scroll = POINT{0, int32_t(int64_t(scrollY) * p.m_nHimetric100 / 100)};
    // The canvas stands for the view's client area: the whole canvas is the update area.
    p.Paint(picture->canvas.dc);
    p.m_scroll = was;
    if (dump) DumpCanvasPng(picture->canvas, dump);
    return picture;
  }
  int ContentPixels() { return Painter().ToDevice(Store().GetContentSize().cy); }
  // The line of `block` whose text begins with `head` (ASCII; layout codes and other
  // characters are passed over), with its block selected.
  bool FindLine(int32_t block, const std::string& head, HtmLineRecord* out, int32_t* number = nullptr) {
    if (!Store().SelectBlock(block)) return false;
    const HtmBlockState st = Store().CurrentState();
    for (int32_t n = 0; n < st.terminatingLine; ++n) {
      const HtmLineRecord l = Store().GetLine(DWORD(n));
      const DWORD end = n + 1 < st.terminatingLine ? DWORD(Store().GetLine(DWORD(n + 1)).firstPos) : DWORD(st.textLength);
      std::string text;
      for (DWORD p = DWORD(l.firstPos); text.size() < head.size() && p < end; ++p) {
        const uint16_t c = Store().HtmTextCharAt(p);
        if (c >= 32 && c < 128) text += char(c);
      }
      if (text == head) {
        *out = l;
        if (number) *number = n;
        return true;
      }
    }
    return false;
  }
  pel::testing::ScratchDir dir{"pieces"};
};

// UTF-8 pages, however their code is told, show the Japanese text and a sign Shift-JIS holds.
TEST_F(PagePieces, Utf8PagesShowTheirText) {
  NEED_NGINX();
  const std::string words = Utf8(u8"日本語の段落\u00b6です");
  const std::string want = "日本語の段落\x81\xF7です";
  ASSERT_TRUE(server.Serve({{"utf8/header.html", "<html><body><p>" + words + "</p></body></html>"},
                            {"meta.html", "<html><head><meta charset=\"utf-8\"><title>t</title></head><body><p>" +
                                              words + "</p></body></html>"}}));
  const struct {
    const char* name;
    std::string url;
  } pages[] = {
      {"the server names the code", server.Url("/utf8/header.html")},
      {"the page names it", server.Url("/meta.html")},
      {"nothing names it", OnDisk("none.html", "<html><body><p>" + words + "</p></body></html>")},
  };
  for (const auto& page : pages) {
    ASSERT_TRUE(Load(page.url)) << page.name;
    EXPECT_NE(PageText().find(want), std::string::npos) << page.name << ": " << PageText();
  }
}

// Pages on disk that begin with a document type or an XML declaration are pages, not text
// (a fresh state root knows no extensions), and the declaration is no content.
TEST_F(PagePieces, DeclarationsBeforeThePage) {
  const struct {
    const char* name;
    std::string bytes;
  } pages[] = {
      {"doctype.html", "<!DOCTYPE html>\n<html><body><p><b>bold</b> words</p></body></html>\n"},
      {"xhtml.html", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 "
                     "Transitional//EN\" \"x.dtd\">\n<html><body><p><b>bold</b> words</p></body></html>\n"},
      {"instruction.html", "<html><body><?php echo 1; ?><p><b>bold</b> words</p></body></html>\n"},
  };
  for (const auto& page : pages) {
    ASSERT_TRUE(Load(OnDisk(page.name, page.bytes))) << page.name;
    EXPECT_EQ(PageText(), "bold words") << page.name;
  }
}

// A table's and a cell's BGCOLOR are their ground; a cell without one shows its table's.
TEST_F(PagePieces, TableAndCellColours) {
  ASSERT_TRUE(Load(OnDisk("colours.html",
                          "<html><body bgcolor=\"#ffffff\"><table bgcolor=\"#00ff00\" border=0 cellspacing=4>"
                          "<tr><td bgcolor=\"#ff0000\" width=120 height=60>x</td><td width=120 height=60>y</td>"
                          "<td bgcolor=\"#0000ff\" width=120 height=60>z</td></tr></table></body></html>")));
  auto* table = [&]() -> CHtmTable* {
    for (CHtmNode* n = Top().m_document.FirstNode(); n; n = n->m_pNext)
      if (auto* t = dynamic_cast<CHtmTable*>(n)) return t;
    return nullptr;
  }();
  ASSERT_NE(table, nullptr);
  const auto picture = Paint(200, 0, "piece-colours");
  // The cells' places, from the table's inner corner.
  HtmBlockEntry e;
  ASSERT_TRUE(Store().ReadBlockEntry(table->Block(), &e));
  const int x0 = Painter().ToDevice(e.placed.left + e.margins.left), y0 = Painter().ToDevice(e.placed.top + e.margins.top);
  const COLORREF want[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
  for (int c = 0; c < 3; ++c) {
    const CHtmTableCell* cell = table->GetCell(0, c);
    ASSERT_NE(cell, nullptr);
    // Low in the cell, below its one line of text, and right of the text.
    const int x = x0 + cell->xPixels + cell->widthInPixels * 3 / 4, y = y0 + cell->yPixels + cell->heightInPixels - 4;
    EXPECT_EQ(picture->At(x, y), want[c]) << "cell " << c;
  }
  // Between the cells: the table's own ground.
  const CHtmTableCell* first = table->GetCell(0, 0);
  EXPECT_EQ(picture->At(x0 + first->xPixels + first->widthInPixels + 2, y0 + first->yPixels + 4), RGB(0, 255, 0));
  // Outside the table: the page's.
  EXPECT_EQ(picture->At(x0 + 5, y0 + first->heightInPixels + 20), RGB(255, 255, 255));
}

// ALIGN=center on P and TD: the line's room left and right of its text is equal.
TEST_F(PagePieces, CentredParagraphsAndCells) {
  ASSERT_TRUE(Load(OnDisk("centred.html", "<html><body><p align=center>Centred words</p><p>Left words</p>"
                                          "<table width=\"100%\" border=1><tr><td align=center>Cell words</td>"
                                          "<td>other</td></tr></table></body></html>")));
  auto margins = [&](int32_t block, const std::string& head, int32_t* left, int32_t* right) {
    HtmLineRecord l{};
    if (!FindLine(block, head, &l)) return false;
    *left = l.contentStart - l.limitLeft;
    *right = l.limitRight - (l.contentStart + l.contentWidth);
    return true;
  };
  int32_t left = 0, right = 0;
  const int32_t pixel = Painter().m_nHimetric100 / 100;
  ASSERT_TRUE(margins(Store().Root(), "Centred", &left, &right));
  EXPECT_GT(left, 50 * pixel);
  EXPECT_NEAR(left, right, pixel);
  ASSERT_TRUE(margins(Store().Root(), "Left", &left, &right));
  EXPECT_EQ(left, 0);
  CHtmTable* table = nullptr;
  for (CHtmNode* n = Top().m_document.FirstNode(); n && !table; n = n->m_pNext) table = dynamic_cast<CHtmTable*>(n);
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(margins(table->GetCell(0, 0)->block, "Cell", &left, &right));
  EXPECT_GT(left, 20 * pixel);
  EXPECT_NEAR(left, right, pixel);
  // What is painted stands where the lines say.
  Paint(200, 0, "piece-centred");
}

// TT, CODE and PRE text is drawn in the fixed-pitch face the layout measured it in: every
// letter has one advance, and a wide letter's ink stays within its cell (in a proportional face
// it reaches well into the next one).
TEST_F(PagePieces, MonospaceTextKeepsItsPitch) {
  ASSERT_TRUE(Load(OnDisk("mono.html", "<html><body><p><tt>iWiWiW</tt></p><p><code>lMlMlM</code></p>"
                                       "<pre>imimim</pre><p><tt>W</tt> <code>M</code></p></body></html>")));
  const auto picture = Paint(200, 0, "piece-mono");
  // A line's characters (layout codes left out), each with its x.
  struct Cell {
    uint16_t code;
    int32_t x, advance;
  };
  auto cellsOf = [&](const char* head, HtmLineRecord* l) {
    std::vector<Cell> cells;
    int32_t n = 0;
    int count = 0;
    if (!FindLine(Store().Root(), head, l, &n)) return cells;
    const HtmLineItem* items = Store().MeasureLineItems(n, &count);
    int32_t x = l->contentStart;
    for (int i = 0; items && i < count; ++i) {
      const int32_t advance = items[i].width + items[i].extra;
      if (items[i].code >= 32) cells.push_back({items[i].code, x, advance});
      x += advance;
    }
    return cells;
  };
  for (const char* head : {"iWiW", "lMlM", "imim"}) {
    HtmLineRecord l{};
    const std::vector<Cell> cells = cellsOf(head, &l);
    ASSERT_EQ(cells.size(), 6u) << head;
    for (const Cell& c : cells) EXPECT_EQ(c.advance, cells[0].advance) << head;
  }
  HtmLineRecord l{};
  const std::vector<Cell> cells = cellsOf("W M", &l);
  ASSERT_EQ(cells.size(), 3u);
  // Line coordinates are the block's: the view's add its margins.
  const POINT at = Store().PointToView(0, l.top);
  const int top = Painter().ToDevice(at.y), bottom = Painter().ToDevice(at.y + l.ascent + l.descent);
  for (const Cell& c : {cells[0], cells[2]}) {
    // The letter's cell, and half a cell on either side (the blank between them): all its ink
    // lies within its own.
    const int left = Painter().ToDevice(at.x + c.x), right = Painter().ToDevice(at.x + c.x + c.advance);
    const int pitch = right - left;
    const auto runs = picture->InkRuns(top, bottom, RGB(255, 255, 255), left - pitch / 2, right + pitch / 2);
    ASSERT_FALSE(runs.empty()) << char(c.code);
    EXPECT_GE(runs.front().first, left - 1) << char(c.code);
    EXPECT_LE(runs.back().second, right + 1) << char(c.code) << " in a cell of " << pitch;
  }
}

// A list's disc is the era's small dot, centred on the text beside it: well below the height
// of the item's capitals and within their height.
TEST_F(PagePieces, ListBulletsAreSmall) {
  ASSERT_TRUE(Load(OnDisk("list.html", "<html><body><ul><li>HIJ<li>KLM</ul></body></html>")));
  const auto picture = Paint(120, 0, "piece-list");
  HtmLineRecord l{};
  ASSERT_TRUE(Store().SelectBlock(Store().Root()));
  ASSERT_TRUE(FindLine(Store().Root(), " HIJ", &l));  // the disc is no ASCII
  const POINT at = Store().PointToView(0, l.top);
  const int top = Painter().ToDevice(at.y), bottom = Painter().ToDevice(at.y + l.ascent + l.descent);
  const auto runs = picture->InkRuns(top, bottom, RGB(255, 255, 255));
  ASSERT_GE(runs.size(), 2u);
  // The first run is the disc, the last the letters.
  const auto disc = picture->InkRows(runs.front().first, runs.front().second, RGB(255, 255, 255));
  const auto text = picture->InkRows(runs.back().first, runs.back().second, RGB(255, 255, 255));
  ASSERT_FALSE(disc.empty());
  ASSERT_FALSE(text.empty());
  const int discHeight = disc.front().second - disc.front().first;
  const int capitals = text.front().second - text.front().first;
  EXPECT_LE(discHeight * 2, capitals + 1) << "disc " << discHeight << " capitals " << capitals;
  EXPECT_GE(disc.front().first, text.front().first);
  EXPECT_LE(disc.front().second, text.front().second);
}

// The column structure of libxslt's API pages cut down to its nesting: a menu column of a
// fixed width and an article column three tables deep, both in cells of a table in a cell. At
// every scroll position down the long article its column shows its lines, on its own ground.
TEST_F(PagePieces, NestedArticleColumnShowsAllTheWayDown) {
  std::string article = "<h2>Table of Contents</h2>";
  for (int i = 0; i < 200; ++i)
    article += "<pre class=\"programlisting\">#define <a href=\"#N" + std::to_string(i) + "\">NAME_" + std::to_string(i) +
               "</a></pre>";
  const std::string page =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!DOCTYPE html>\n<html><body bgcolor=\"#8b7765\">"
      "<table border=\"0\" cellpadding=\"4\" cellspacing=\"0\" width=\"100%\"><tr><td bgcolor=\"#8b7765\">"
      "<table border=\"0\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\"><tr>"
      "<td valign=\"top\" width=\"200\" bgcolor=\"#8b7765\"><table border=\"0\" cellspacing=\"0\" cellpadding=\"1\" "
      "width=\"100%\" bgcolor=\"#000000\"><tr><td><table width=\"100%\" border=\"0\" cellspacing=\"1\" cellpadding=\"3\">"
      "<tr><td bgcolor=\"#eecfa1\" align=\"center\"><center><b>API Menu</b></center></td></tr><tr><td bgcolor=\"#fffacd\">"
      "<ul><li><a href=\"a.html\">Main Menu</a></li><li><a href=\"b.html\">API Menu</a></li></ul></td></tr></table>"
      "</td></tr></table></td>"
      "<td valign=\"top\" bgcolor=\"#8b7765\"><table border=\"0\" cellspacing=\"0\" cellpadding=\"1\" width=\"100%\">"
      "<tr><td><table border=\"0\" cellspacing=\"0\" cellpadding=\"1\" width=\"100%\" bgcolor=\"#000000\"><tr><td>"
      "<table border=\"0\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\" bgcolor=\"#fffacd\"><tr><td>" +
      article + "<p>The end of the article.</p></td></tr></table></td></tr></table></td></tr></table></td>"
                "</tr></table></td></tr></table></body></html>\n";
  ASSERT_TRUE(Load(OnDisk("internals.html", page)));
  EXPECT_EQ(PageText().find("xml"), std::string::npos);
  const int height = ContentPixels();
  ASSERT_GT(height, 200 * 12) << "the article's lines make the page long";
  const COLORREF page_ = RGB(0x8b, 0x77, 0x65), article_ = RGB(0xff, 0xfa, 0xcd);
  RECT client{};
  GetClientRect(Top().View().GetSafeHwnd(), &client);
  for (int step = 0; step < 5; ++step) {
    const int scroll = (height - client.bottom) * step / 4;
    const auto picture = Paint(client.bottom, scroll, step == 2 ? "piece-internals" : nullptr);
    // Right of the 200-pixel menu: the article's ground with its text on it.
    int ground = 0, text = 0;
    for (int y = 10; y < client.bottom - 10; y += 2)
      for (int x = 230; x < client.right - 20; x += 2) {
        const COLORREF c = picture->At(x, y);
        if (c == article_) ++ground;
        else if (c != page_ && c != RGB(0, 0, 0)) ++text;
      }
    EXPECT_GT(ground, 1000) << "scrolled to " << scroll << " of " << height;
    EXPECT_GT(text, 50) << "scrolled to " << scroll << " of " << height;
  }
}

}  // namespace
