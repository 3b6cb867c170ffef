// The painter over a synthetic document built straight into the block store: link colours by
// state and setting, runs split by attribute, the font cache, and a bordered table's 3D edges.
// With PAGEPANE_PAINT_DUMP set to a folder, each canvas is also left there as a PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "accessdesk/accessdesk.h"
#include "pagepane/htmbreak.h"
#include "pagepane/htmnode.h"
#include "pagepane/htmpaint.h"
#include "pagepane/htmtable.h"
#include "paintdump.h"
#include "pel/canvas.h"

namespace {

using pel::testing::Canvas;

struct LinkNode : CHtmNode {
  LinkNode() { m_nKind = 0x8001; }
  BOOL IsKindOf(DWORD kind) override { return kind == 0x8001; }
};

// Counts pixels of a colour in a region.
int Count(const Canvas& c, COLORREF colour, const RECT& r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += GetPixel(c.dc, x, y) == colour;
  return n;
}

class Painting : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(store.Open());
    ASSERT_TRUE(store.SelectBlock(store.Root()));
    HtmBlockEntry e;
    store.ReadBlockEntry(store.Root(), &e);
    ASSERT_TRUE(store.UpdateBlockRect(store.Root(), {0, 0, 14000, kHtmNone}, e.margins));
  }
  HtmCharAttr Attr(COLORREF colour, CHtmNode* link, int32_t size = 0) {
    HtmCharAttr a;
    HtmRunAttrInit(&a);
    a.size = size ? size : store.BaseFontHeight() * 2;
    a.color = colour;
    a.link = link;
    return a;
  }
  void Text(const std::u16string& text, const HtmCharAttr& a, int32_t block = kHtmNone) {
    const int32_t id = block == kHtmNone ? store.Root() : block;
    ASSERT_TRUE(store.SelectBlock(id));
    std::vector<HtmCharAttr> attrs(text.size(), a);
    ASSERT_TRUE(store.StoreRunText(DWORD(store.CurrentState().textLength), DWORD(text.size()),
                                   reinterpret_cast<const HtmTextUnit*>(text.data()), attrs.data(), true));
  }
  void Code(int code, int32_t value) {
    HtmCharAttr a;
    HtmRunAttrInit(&a);
    a.size = value;
    Text(std::u16string(1, char16_t(code)), a);
  }
  void Layout() {
    ASSERT_TRUE(store.SelectAndLayout(store.Root(), false));
    HtmBlockEntry root;
    store.ReadBlockEntry(store.Root(), &root);
    for (auto& t : tables) store.RepositionSubtree(t->Block(), store.Root(), root);
  }
  // One row of bordered cells after the text.
  void Table(const std::vector<std::u16string>& cells) {
    auto t = std::make_unique<CHtmTable>(store);
    t->borderPixels = 2;
    t->spacingPixels = 4;
    t->paddingPixels = 3;
    store.SelectBlock(store.Root());
    ASSERT_NE(t->CreateBlock(store.Root(), store.CurrentState().textLength), kHtmNone);
    for (size_t i = 0; i < cells.size(); ++i) {
      CHtmTableCell* cell = t->AddCell(0, int(i), 1, 1);
      ASSERT_NE(cell, nullptr);
      Text(cells[i], Attr(0, nullptr), cell->block);
    }
    store.SelectBlock(store.Root());
    int32_t width = 0;
    ASSERT_TRUE(t->Layout({14000, 0}, 14000, &width));
    Code(7, t->Block());
    tables.push_back(std::move(t));
  }

  CHtmBlockStore store;
  std::vector<std::unique_ptr<CHtmTable>> tables;
  LinkNode plain, visited, active, coloured;
};

TEST_F(Painting, LinksTakeTheirStateColours) {
  const COLORREF unset = 0xFFFFFFFF;
  Text(u"Text ", Attr(unset, nullptr));
  Text(u"link ", Attr(unset, &plain));
  Text(u"seen ", Attr(unset, &visited));
  Text(u"here ", Attr(unset, &active));
  Text(u"own", Attr(0x00008000, &coloured));
  Layout();
  CHtmPainter painter(store);
  painter.m_isVisited = [&](CHtmNode* n) { return n == &visited; };
  painter.m_pActiveLink = &active;
  Canvas c(560, 60);
  painter.Paint(c.dc);
  DumpCanvasPng(c, "links");
  EXPECT_EQ(painter.m_nRunsDrawn, 5);
  const RECT all{0, 0, 560, 60};
  EXPECT_GT(Count(c, RGB(0, 0, 0), all), 20);
  EXPECT_GT(Count(c, RGB(0, 0, 255), all), 20);    // COLORREF 0xFF0000
  EXPECT_GT(Count(c, RGB(128, 0, 128), all), 20);  // visited 0x800080
  EXPECT_GT(Count(c, RGB(255, 0, 0), all), 20);    // active 0x0000FF
  EXPECT_GT(Count(c, RGB(0, 128, 0), all), 20);    // the link's own colour

  // Ignoring the document's colours: the own colour gives way to the link setting.
  HtmColorSettings settings;
  settings.nonDocColor = 1;
  settings.bAncer1 = 1;
  settings.anchor1 = 0x00808000;
  painter.m_pSettings = &settings;
  Canvas ignored(560, 60);
  painter.Paint(ignored.dc);
  DumpCanvasPng(ignored, "links-nondoc");
  EXPECT_EQ(Count(ignored, RGB(0, 128, 0), all), 0);
  EXPECT_GT(Count(ignored, RGB(0, 128, 128), all), 40);  // both unvisited links
  HtmCharAttr own = Attr(0x00008000, &coloured);
  EXPECT_EQ(painter.RunColour(own), 0x00808000u);
  settings.nonDocColor = 0;
  EXPECT_EQ(painter.RunColour(own), 0x00008000u);
  // A switch turned on without a chosen colour gives the registry's red.
  HtmColorSettings fresh;
  fresh.bAncer1 = 1;
  painter.m_pSettings = &fresh;
  EXPECT_EQ(painter.RunColour(Attr(0xFFFFFFFF, &plain)), 0x000000FFu);
}

// A character whose attribute turns it a quarter lies on its side: measured with its width and
// height exchanged, drawn with a turned font in its cell on the line, above the baseline.
TEST_F(Painting, RotatedCharactersAreTurnedInTheirCells) {
  HtmCharAttr left = Attr(0, nullptr), right = Attr(0, nullptr), upright = Attr(0, nullptr);
  left.rotation = 900;
  right.rotation = 2700;
  Text(u"AA", left);
  Text(u"AA", right);
  Text(u"AA", upright);
  Layout();
  ASSERT_TRUE(store.SelectBlock(store.Root()));
  int count = 0;
  const HtmLineItem* measured = store.MeasureLineItems(0, &count);
  ASSERT_NE(measured, nullptr);
  ASSERT_GE(count, 6);
  const std::vector<HtmLineItem> items(measured, measured + count);
  const HtmLineItem plainA = items[4];
  EXPECT_LT(plainA.width, plainA.height);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(items[size_t(i)].width, plainA.height) << i;
    EXPECT_EQ(items[size_t(i)].height, plainA.width) << i;
  }
  CHtmPainter painter(store);
  Canvas c(400, 80);
  painter.Paint(c.dc);
  DumpCanvasPng(c, "rotated");
  const HtmLineRecord line = store.GetLine(0);
  ASSERT_TRUE(store.SelectBlock(store.Root()));
  const int32_t baseline = painter.ToDevice(store.PointToView(0, line.top + line.ascent).y);
  int32_t at = line.contentStart;
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const int32_t advance = items[size_t(i)].width + items[size_t(i)].extra;
    const POINT from = store.PointToView(at, line.top), to = store.PointToView(at + advance, line.top);
    const RECT cell{painter.ToDevice(from.x), 0, painter.ToDevice(to.x), 80};
    at += advance;
    RECT ink{cell.right, 80, cell.left, 0};
    for (int y = 0; y < 80; ++y)
      for (int x = cell.left; x < cell.right; ++x)
        if (GetPixel(c.dc, x, y) == 0)
          ink = {std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y), std::max<LONG>(ink.right, x + 1),
                 std::max<LONG>(ink.bottom, y + 1)};
    ASSERT_LT(ink.left, ink.right) << "drawn in its cell";
    EXPECT_LE(ink.bottom, baseline + 1) << "above the baseline";
    const bool wide = ink.right - ink.left > ink.bottom - ink.top;
    EXPECT_EQ(wide, i < 4) << "on its side when turned, else upright";
  }
}

TEST_F(Painting, RunsSplitByAttributeAndFontsAreCached) {
  Text(u"AAAA", Attr(0, nullptr));
  Text(u"BBBB", Attr(0x0000FF, nullptr));  // only the colour differs
  Layout();
  CHtmPainter painter(store);
  Canvas c(300, 60);
  painter.Paint(c.dc);
  EXPECT_EQ(painter.m_nRunsDrawn, 2);
  HtmCharAttr a = Attr(0, nullptr), b = Attr(0, nullptr, 300), d = Attr(0, nullptr, 400), e = Attr(0, nullptr, 500);
  HFONT fa = nullptr, f = nullptr;
  // The two runs painted used two fonts (colour is part of the record).
  EXPECT_EQ(painter.GetFontObject(a, 2, &fa), 2);
  EXPECT_EQ(painter.GetFontObject(a, 2, &f), 3);
  EXPECT_EQ(painter.GetFontObject(b, 2, &f), 1);
  EXPECT_EQ(painter.GetFontObject(a, 3, &f), 1);  // another mode is another font
  // A further distinct attribute evicts the oldest (the colour-only run's font).
  EXPECT_EQ(painter.GetFontObject(d, 2, &f), 1);
  EXPECT_EQ(painter.GetFontObject(Attr(0x0000FF, nullptr), 2, &f), 1);
  EXPECT_EQ(painter.GetFontObject(d, 2, &f), 2);
  EXPECT_EQ(painter.GetFontObject(e, 2, &f), 1);
  EXPECT_EQ(painter.GetFontObject(b, 2, &f), 1);
}

// Text nodes of one anchor share its address object: the active link is all of them.
TEST_F(Painting, AnAnchorsTextNodesAreOneActiveLink) {
  CHtmLink* link = new CHtmLink("http://127.0.0.1/a");
  CHtmLink* same = new CHtmLink("http://127.0.0.1/a");
  CHtmElement first, second, other;
  first.SetAnchorLink(link);
  second.SetAnchorLink(link);
  other.SetAnchorLink(same);
  link->Release();  // the nodes hold them
  same->Release();
  CHtmPainter painter(store);
  painter.m_pActiveLink = &first;
  EXPECT_EQ(painter.RunColour(Attr(0xFFFFFFFF, &second)), 0x0000FFu);
  EXPECT_EQ(painter.RunColour(Attr(0xFFFFFFFF, &other)), 0xFF0000u);
}

// The selection inverts its characters only; a rule is a sunken band, inverted whole when
// selected.
TEST_F(Painting, SelectionInvertsAndRulesAreSunken) {
  store.SelectBlock(store.Root());
  const int32_t start = store.CurrentState().textLength;
  Text(u"AAAABBBB", Attr(0, nullptr));
  Code(10, 0);
  HtmCharAttr rule;
  HtmRunAttrInit(&rule);
  rule.size = 5000;
  rule.spacing = store.OnePixelX() * 4;
  std::u16string code(1, char16_t(12));
  store.SelectBlock(store.Root());
  const int32_t rulePos = store.CurrentState().textLength;
  Text(code, rule);
  Code(10, 0);
  Text(u"after", Attr(0, nullptr));
  Layout();
  CHtmPainter painter(store);
  Canvas plain(400, 120);
  painter.Paint(plain.dc);
  DumpCanvasPng(plain, "rule");
  const RECT all{0, 0, 400, 120};
  EXPECT_GT(Count(plain, RGB(0x60, 0x60, 0x60), all), 20);  // the rule's dark edge
  EXPECT_GT(Count(plain, RGB(0xDD, 0xDD, 0xDD), all), 20);  // and its light one
  painter.m_selection = {true, store.Root(), start + 4, start + 7};  // "BBBB"
  Canvas sel(400, 120);
  painter.Paint(sel.dc);
  DumpCanvasPng(sel, "selection");
  // The first four letters are as before; the next four are inverted (black ground).
  int same = 0, inverted = 0, other = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 400; ++x) {
      const COLORREF a = GetPixel(plain.dc, x, y), b = GetPixel(sel.dc, x, y);
      if (a == b) ++same;
      else if (b == (~a & 0xFFFFFF)) ++inverted;
      else ++other;
    }
  EXPECT_GT(inverted, 100);
  EXPECT_EQ(other, 0);
  const int blackAlone = Count(sel, RGB(0, 0, 0), all);
  painter.m_selection = {true, store.Root(), rulePos, rulePos};
  Canvas ruleSel(400, 120);
  painter.Paint(ruleSel.dc);
  EXPECT_GT(Count(ruleSel, RGB(0x9F, 0x9F, 0x9F), all), 20);  // the dark edge inverted
  EXPECT_LT(Count(ruleSel, RGB(0, 0, 0), all), blackAlone);
  // Another block's selection inverts nothing here.
  painter.m_selection = {true, store.Root() + 100, start, start + 7};
  Canvas none(400, 120);
  painter.Paint(none.dc);
  EXPECT_EQ(Count(none, RGB(0, 0, 0), all), Count(plain, RGB(0, 0, 0), all));
}

// The ground under a node: the page's colour, the setting when unset or ignored.
TEST_F(Painting, BackgroundColourUnderANode) {
  CHtmPainter painter(store);
  COLORREF colour = 0;
  bool image = true;
  painter.m_pageBackground = 0x123456;
  painter.m_bBackgroundImageReady = true;
  painter.GetBackgroundColour(nullptr, &colour, &image);
  EXPECT_EQ(colour, 0x02FFFFFFu);  // no settings: white
  EXPECT_FALSE(image);
  HtmColorSettings settings;
  settings.bBack = 1;
  settings.back = 0x00C0C0C0;
  painter.m_pSettings = &settings;
  const struct {
    COLORREF page;
    int nonDoc;
    COLORREF want;
    bool image;
  } cases[] = {
      {0x123456, 0, 0x02123456, true},
      {0xFFFFFFFF, 0, 0x02C0C0C0, true},
      {0x123456, 1, 0x02C0C0C0, false},
  };
  for (const auto& c : cases) {
    painter.m_pageBackground = c.page;
    settings.nonDocColor = c.nonDoc;
    painter.GetBackgroundColour(nullptr, &colour, &image);
    EXPECT_EQ(colour, c.want) << std::hex << c.page;
    EXPECT_EQ(image, c.image);
  }
}

TEST_F(Painting, BorderedCellsOnADarkPage) {
  Text(u"Table:", Attr(0xFFFFFF, nullptr));
  Code(10, 0);
  Table({u"one", u"two"});
  Layout();
  CHtmPainter painter(store);
  painter.m_pageBackground = 0x404040;
  auto paint = [&](const HtmColorSettings* settings, const char* name, COLORREF* cellLight) {
    painter.m_pSettings = settings;
    Canvas c(560, 120);
    const RECT all{0, 0, 560, 120};
    HBRUSH page = CreateSolidBrush(0x404040);
    FillRect(c.dc, &all, page);
    DeleteObject(page);
    painter.Paint(c.dc);
    DumpCanvasPng(c, name);
    // The first cell's right edge is its light side; the cell's place, from the table's inner
    // corner (its content's block stands a pixel inside its border).
    HtmBlockEntry table;
    ASSERT_TRUE(store.ReadBlockEntry(tables[0]->Block(), &table));
    const CHtmTableCell* cell = tables[0]->GetCell(0, 0);
    ASSERT_NE(cell, nullptr);
    const int32_t x0 = table.placed.left + table.margins.left, y0 = table.placed.top + table.margins.top;
    const RECT r = painter.BlockRectToClient(
        {x0 + cell->x, y0 + cell->y, x0 + cell->x + cell->outerWidth, y0 + cell->y + cell->outerHeight});
    *cellLight = GetPixel(c.dc, r.right - 1, (r.top + r.bottom) / 2);
    EXPECT_EQ(GetPixel(c.dc, r.left, (r.top + r.bottom) / 2), RGB(0x60, 0x60, 0x60));  // dark side
  };
  COLORREF light = 0;
  paint(nullptr, "table-default", &light);
  EXPECT_EQ(light, RGB(0xDD, 0xDD, 0xDD));
  HtmColorSettings dark;
  dark.bTableLight = 1;
  dark.tableLight = 0x202020;
  paint(&dark, "table-light-202020", &light);
  EXPECT_EQ(light, RGB(0xFF, 0xFF, 0xFF));
  // On a white page the configured colour stays.
  painter.m_pageBackground = 0xFFFFFF;
  paint(&dark, "table-white", &light);
  EXPECT_EQ(light, RGB(0x20, 0x20, 0x20));
}

TEST_F(Painting, BlinkingAndPrinting) {
  HtmCharAttr blink = Attr(0, nullptr);
  blink.flags |= 0x80;
  Text(u"blink", blink);
  Text(u" still", Attr(0, nullptr));
  Layout();
  CHtmPainter painter(store);
  Canvas c(300, 60);
  painter.Paint(c.dc);
  EXPECT_TRUE(painter.m_bPageBlinks);
  EXPECT_EQ(painter.m_nRunsDrawn, 2);
  painter.Paint(c.dc, 1);  // a tick draws nothing and moves to phase 1
  EXPECT_EQ(painter.m_nRunsDrawn, 0);
  EXPECT_EQ(painter.m_nBlinkPhase, 1);
  painter.Paint(c.dc);
  EXPECT_EQ(painter.m_nRunsDrawn, 1);  // hidden in phase 1
  painter.Paint(c.dc, 1);
  painter.Paint(c.dc);
  EXPECT_EQ(painter.m_nBlinkPhase, 2);
  EXPECT_EQ(painter.m_nRunsDrawn, 2);
  painter.m_bPrinting = true;
  painter.Paint(c.dc);
  EXPECT_EQ(painter.m_nRunsDrawn, 2);  // untouched: nothing painted while printing
}

}  // namespace

// ---- a real page: loaded from a file by the control, laid out by its frame, painted

#include "pagepane/htmframe.h"

namespace {

class FinishHost : public IHtmControlEvents {
 public:
  void ExecContainerCmd(LONG, LONG, LONG, LONG* answer) override { *answer = 0; }
  void ViewChanged() override {}
  void DrawFinish(LONG) override { ++finishes; }
  void ProcessStatus(LONG, LONG, LONG, LONG, LONG, LONG) override {}
  void DrawRefuse(INT_PTR) override {}
  std::atomic<int> finishes{0};
};

// A page the control produces itself goes the same road as a loaded one: parser, nodes, the
// frame's layout.
void ShowPage(CRURUrizareCtrl& control, const std::string& html) {
  CHtmPageStream* stream = control.GetTopFrame()->LoadFrameSet("text/html");
  ASSERT_NE(stream, nullptr);
  ASSERT_GT(stream->Write(html.data(), int(html.size())), 0);
  stream->SetEOF();
  const DWORD start = GetTickCount();
  MSG m;
  while (!control.GetTopFrame()->m_bLayoutDone && GetTickCount() - start < 15000) {
    if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    else Sleep(1);
  }
  for (int i = 0; i < 200; ++i) {  // the last layout steps
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    Sleep(1);
  }
}

TEST(PaintingPage, ALoadedPageIsPaintedFromItsFramesStore) {
  FinishHost host;
  CRURUrizareCtrl control(&host);
  ASSERT_TRUE(control.Create(nullptr, {0, 0, 400, 300}));
  const std::string html =
      "<html><body>\r\n<h1>Painter</h1>\r\n<p>Plain text, then <a href=\"http://127.0.0.1:1/a\">a link"
      "</a> and <b>bold words</b> and <u>underlined</u> ones, <a href=\"http://127.0.0.1:1/seen\">a "
      "<b>seen</b> link</a> and <font color=\"#ff0000\">red words</font>.\r\n"
      "<p>A second paragraph long enough to wrap onto a further line of the page when the view is "
      "narrow, which it is here.\r\n</body></html>\r\n";
  ShowPage(control, html);
  CHtmPainter painter(control.GetTopFrame()->m_document.m_store);
  // The visit list's stand-in: the address ending in "seen" was visited.
  painter.m_isVisited = [](CHtmNode* n) {
    auto* e = dynamic_cast<CHtmElement*>(n);
    const char* url = e && e->GetLink() ? e->GetLink()->GetURL() : nullptr;
    return url && std::string(url).ends_with("/seen");
  };
  Canvas c(400, 300);
  painter.Paint(c.dc);
  DumpCanvasPng(c, "page");
  // Runs: the heading, plain, bold, underlined and the wrapped paragraph's lines.
  EXPECT_GE(painter.m_nRunsDrawn, 7);
  const RECT all{0, 0, 400, 300};
  EXPECT_GT(Count(c, RGB(0, 0, 0), all), 500);
  // The <u> run's line: a row of black as wide as the word.
  int longest = 0;
  for (int y = 0; y < 300; ++y) {
    int run = 0;
    for (int x = 0; x < 400; ++x) {
      run = GetPixel(c.dc, x, y) == RGB(0, 0, 0) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  EXPECT_GT(longest, 40);
  // Node placement hands the painter the links and the font colour: both words of the
  // visited anchor purple, the other link blue, FONT COLOR red.
  EXPECT_GT(Count(c, RGB(0, 0, 255), all), 30);
  EXPECT_GT(Count(c, RGB(128, 0, 128), all), 60);
  EXPECT_GT(Count(c, RGB(255, 0, 0), all), 30);
  // The underline lies under its word: the rows above the line hold the word's ink.
  int row = -1, left = 0, widest = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0, run = 0; x < 400; ++x) {
      run = GetPixel(c.dc, x, y) == RGB(0, 0, 0) ? run + 1 : 0;
      if (run > widest) widest = run, row = y, left = x + 1 - run;
    }
  const int inkAbove = Count(c, RGB(0, 0, 0), {left, std::max(0, row - 20), left + widest, row});
  const int inkBelow = Count(c, RGB(0, 0, 0), {left, row + 1, left + widest, std::min(300, row + 20)});
  EXPECT_GT(inkAbove, 4 * std::max(1, inkBelow)) << "underline row " << row;
}

// The view paints links from the visit history: the visited one purple, the other blue.
TEST(PaintingPage, TheViewShowsVisitedLinksFromTheVisitHistory) {
  ASSERT_TRUE(InitVisitData());
  ASSERT_TRUE(SetVisitData("http://127.0.0.1:1/seen", "Seen", static_cast<DWORD>(std::time(nullptr)), 0, ""));
  {
    FinishHost host;
    CRURUrizareCtrl control(&host);
    ASSERT_TRUE(control.Create(nullptr, {0, 0, 400, 200}));
    ShowPage(control, "<html><body><a href=\"http://127.0.0.1:1/seen\">seen seen seen</a><br>"
                      "<a href=\"http://127.0.0.1:1/fresh\">fresh fresh fresh</a></body></html>");
    HWND view = control.GetTopFrame()->GetViewHwnd();
    ASSERT_NE(view, nullptr);
    const std::string png = testing::TempDir() + "visited-view.png";
    ASSERT_TRUE(pel::gdi::SaveWindowPng(view, png));
    HDC dc = GetWindowDC(view);
    RECT all{0, 0, 400, 200};
    int purple = 0, blue = 0;
    for (int y = all.top; y < all.bottom; ++y)
      for (int x = all.left; x < all.right; ++x) {
        const COLORREF v = GetPixel(dc, x, y);
        purple += v == RGB(128, 0, 128);
        blue += v == RGB(0, 0, 255);
      }
    ReleaseDC(view, dc);
    if (!std::getenv("PAGEPANE_PAINT_DUMP")) remove(png.c_str());
    EXPECT_GT(purple, 30) << "the visited link";
    EXPECT_GT(blue, 30) << "the fresh link";
  }
  TerminateVisitData();
}

// A link held down by the left button shows in the active colour, every run of it, until the
// button goes up.
TEST(PaintingPage, AHeldLinkShowsInTheActiveColour) {
  FinishHost host;
  CRURUrizareCtrl control(&host);
  ASSERT_TRUE(control.Create(nullptr, {0, 0, 400, 200}));
  ShowPage(control, "<html><body><a href=\"http://127.0.0.1:1/a\">held <b>link</b> words</a><br>"
                    "<a href=\"http://127.0.0.1:1/b\">other link</a><p>plain</p></body></html>");
  HWND view = control.GetTopFrame()->GetViewHwnd();
  ASSERT_NE(view, nullptr);
  auto count = [&](COLORREF colour, int top, int bottom) {
    UpdateWindow(view);
    HDC dc = GetWindowDC(view);
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < 400; ++x) n += GetPixel(dc, x, y) == colour;
    ReleaseDC(view, dc);
    return n;
  };
  // The first line's first blue pixel is on the held link.
  POINT at{-1, -1};
  {
    HDC dc = GetWindowDC(view);
    for (int y = 0; y < 40 && at.x < 0; ++y)
      for (int x = 0; x < 400 && at.x < 0; ++x)
        if (GetPixel(dc, x, y) == RGB(0, 0, 255)) at = {x, y};
    ReleaseDC(view, dc);
  }
  ASSERT_GE(at.x, 0);
  const int line = 16;
  const int blueBefore = count(RGB(0, 0, 255), 0, at.y + line);
  ASSERT_GT(blueBefore, 30);
  SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  EXPECT_GT(count(RGB(255, 0, 0), 0, at.y + line), blueBefore / 2) << "the held link, bold run too, in red";
  EXPECT_GT(count(RGB(0, 0, 255), at.y + line, 200), 30) << "the other link stays blue";
  // Released away from the link: nothing is followed, the colour comes back.
  SendMessageA(view, WM_LBUTTONUP, 0, MAKELPARAM(300, 190));
  EXPECT_EQ(count(RGB(255, 0, 0), 0, at.y + line), 0);
  EXPECT_EQ(count(RGB(0, 0, 255), 0, at.y + line), blueBefore);
}

// The page's NOSHADE and COLOR reach the painter through node placement: a shaded rule filled
// with its own colour inside the sunken edge, and a flat grey one without the lit lower edge.
TEST(PaintingPage, RulesTakeThePagesColourAndShading) {
  FinishHost host;
  CRURUrizareCtrl control(&host);
  ASSERT_TRUE(control.Create(nullptr, {0, 0, 400, 300}));
  ShowPage(control, "<html><body>a<hr size=6 color=\"#00ff00\">b<hr size=6 noshade>c<hr size=6>d</body></html>");
  CHtmPainter painter(control.GetTopFrame()->m_document.m_store);
  Canvas c(400, 300);
  painter.Paint(c.dc);
  DumpCanvasPng(c, "rules");
  const RECT all{0, 0, 400, 300};
  EXPECT_GT(Count(c, RGB(0, 255, 0), all), 300) << "the coloured rule";
  // Down the middle: the no-shade rule is one grey band; the coloured and the default one
  // (both shaded) have a lit edge.
  std::vector<COLORREF> column;
  for (int y = 0; y < 300; ++y) {
    const COLORREF v = GetPixel(c.dc, 200, y);
    if (column.empty() || column.back() != v) column.push_back(v);
  }
  const long lit = std::count(column.begin(), column.end(), COLORREF(0xDDDDDD));
  EXPECT_EQ(lit, 2) << "only the shaded rules have a lit edge";
}

}  // namespace

// ---- the probe: a description in, a PNG out

#include "pel/pngread.h"
#include "pel/testing.h"

namespace {

TEST(PaintProbe, PaintsADescriptionToAPng) {
  pel::testing::ScratchDir dir("probe");
  const std::string description = dir / "page.txt", out = dir / "page.png";
  pel::testing::WriteFile(description,
                          "root 14000\ntext Plain\ntext link=a  link\ntext link=b  seen\ntext link=c  active\nvisited b\n"
                          "active c\nbr\ntable border=2\ncell one\ncell two\nend\npage 0x404040\n"
                          "set B_TableLight=1 TableLight=0x202020\npaint " + out + " 400 100\n");
  const std::string command = std::string(PEL_BIN_DIR) + "/paint-probe " + description + " > " + (dir / "out.txt");
  ASSERT_EQ(std::system(command.c_str()), 0);
  pel::testing::Picture p;
  ASSERT_TRUE(pel::testing::ReadPng(out, &p));
  ASSERT_EQ(p.width, 400);
  int blue = 0, purple = 0, red = 0, white = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const COLORREF c = p.At(x, y);
      blue += c == RGB(0, 0, 255), purple += c == RGB(128, 0, 128), red += c == RGB(255, 0, 0);
      white += c == RGB(255, 255, 255);
    }
  EXPECT_GT(blue, 20);
  EXPECT_GT(purple, 20);
  EXPECT_GT(red, 20);
  EXPECT_GT(white, 20);  // the cells' light edges
  EXPECT_EQ(p.At(399, 99), RGB(0x40, 0x40, 0x40));
  // A bad description is refused with the line named.
  pel::testing::WriteFile(description, "root 14000\nbogus\n");
  EXPECT_NE(std::system((std::string(PEL_BIN_DIR) + "/paint-probe " + description + " 2>/dev/null").c_str()), 0);
}

}  // namespace
