// Text runs as the painters draw them: against a recording surface (what is drawn where, in
// block coordinates) through the screen painter, the decoration and rule rules by value, and
// the decorations on the screen by pixel. With PAGEPANE_PAINT_DUMP set to a folder, the
// decorated page is left there as a PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pagepane/htmbreak.h"
#include "pagepane/htmhelpers.h"
#include "pagepane/htmnode.h"
#include "pagepane/htmpaint.h"
#include "paintdump.h"
#include "pel/canvas.h"

namespace {

using pel::testing::Canvas;

// What a painter drew, call by call.
struct Recorder : CHtmRunSurface {
  struct Call {
    std::string what;
    HtmRect r;
    COLORREF colour;
    int32_t width;
  };
  void FillSolid(const HtmRect& r, COLORREF c) override { calls.push_back({"solid", r, c, 0}); }
  void FillPattern(const HtmRect& r, COLORREF c) override { calls.push_back({"pattern", r, c, 0}); }
  void FillHatched(const HtmRect& r, int pattern, int, COLORREF c) override {
    calls.push_back({"hatch" + std::to_string(pattern), r, c, 0});
  }
  void FillBand(const HtmRect& r, COLORREF c) override { calls.push_back({"band", r, c, 0}); }
  void DrawPenLine(POINT a, POINT b, const HtmCharAttr& at) override {
    calls.push_back({"line", {a.x, a.y, b.x, b.y}, at.decoColor, HtmDecorationWidth(at)});
  }
  void DrawPenBox(const HtmRect& r, const HtmCharAttr& at) override {
    calls.push_back({"box", r, at.decoColor, HtmDecorationWidth(at)});
  }
  void DrawRule(const HtmRect& r, int32_t thickness, bool solid, COLORREF fill, bool, COLORREF, COLORREF) override {
    calls.push_back({solid ? "rule-solid" : "rule-shaded", r, fill, thickness});
  }
  void DrawGlyphs(const HtmGlyphLayout& g, POINT origin, const HtmTextUnit*, const int32_t* advances,
                  int count) override {
    int32_t w = 0;
    for (int i = 0; i < count; ++i) w += advances[i];
    calls.push_back({"glyphs", {origin.x, origin.y, origin.x + w, origin.y}, g.textColour, g.scaleX});
  }
  int32_t DeviceUnit() const override { return 26; }
  std::vector<Call> Of(const std::string& what) const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.what == what) out.push_back(c);
    return out;
  }
  std::vector<Call> calls;
};

struct LinkNode : CHtmNode {
  LinkNode() { m_nKind = 0x8001; }
  BOOL IsKindOf(DWORD kind) override { return kind == 0x8001; }
};

class Runs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(store.Open());
    WideRoot();
  }
  // An empty root of a fixed width, selected.
  void WideRoot() {
    ASSERT_TRUE(store.SelectBlock(store.Root()));
    HtmBlockEntry e;
    store.ReadBlockEntry(store.Root(), &e);
    ASSERT_TRUE(store.UpdateBlockRect(store.Root(), {0, 0, 14000, kHtmNone}, e.margins));
  }
  HtmCharAttr Attr(COLORREF colour = 0xFFFFFFFF, CHtmNode* link = nullptr, uint32_t flags = 0) {
    HtmCharAttr a;
    HtmRunAttrInit(&a);
    a.size = store.BaseFontHeight() * 2;
    a.color = colour;
    a.link = link;
    a.flags |= flags;
    return a;
  }
  void Text(const std::u16string& text, const HtmCharAttr& a) {
    ASSERT_TRUE(store.SelectBlock(store.Root()));
    std::vector<HtmCharAttr> attrs(text.size(), a);
    ASSERT_TRUE(store.StoreRunText(DWORD(store.CurrentState().textLength), DWORD(text.size()),
                                   reinterpret_cast<const HtmTextUnit*>(text.data()), attrs.data(), true));
  }
  void Layout() { ASSERT_TRUE(store.SelectAndLayout(store.Root(), false)); }
  // One paint pass of `painter` into a recorder.
  static void PaintRecorded(CHtmPainter& painter, Recorder* rec) {
    rec->calls.clear();
    painter.m_pSurface = rec;
    Canvas canvas(400, 80);
    painter.Paint(canvas.dc);
  }
  CHtmBlockStore store;
};

// Links without colours anywhere: blue, visited purple, both underlined in their colour; the
// page's colour and the anchor's own take their place; the setting when the page's colours
// are ignored.
TEST_F(Runs, LinkColoursAndTheirFallbacks) {
  LinkNode plain, visited;
  Text(u"link ", Attr(0xFFFFFFFF, &plain));
  Text(u"seen", Attr(0xFFFFFFFF, &visited));
  Layout();
  CHtmPainter painter(store);
  painter.m_isVisited = [&](CHtmNode* n) { return n == &visited; };
  Recorder rec;
  PaintRecorded(painter, &rec);
  std::vector<Recorder::Call> glyphs = rec.Of("glyphs"), lines = rec.Of("line");
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_EQ(glyphs[0].colour, 0xFF0000u);
  EXPECT_EQ(glyphs[1].colour, 0x800080u);
  ASSERT_EQ(lines.size(), 2u);  // underlines, on the baseline
  EXPECT_EQ(lines[0].colour, 0xFF0000u);
  EXPECT_EQ(lines[1].colour, 0x800080u);
  const HtmLineRecord l = store.GetLine(0);
  EXPECT_EQ(lines[0].r.top, l.top + l.ascent);
  EXPECT_EQ(lines[0].r.left, glyphs[0].r.left);
  EXPECT_EQ(lines[0].r.right, glyphs[0].r.right);
  // The page's colours; then the settings over them when the page's are ignored.
  painter.m_docLinkColour = 0x112233;
  painter.m_docVisitedColour = 0x445566;
  PaintRecorded(painter, &rec);
  glyphs = rec.Of("glyphs");
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_EQ(glyphs[0].colour, 0x112233u);
  EXPECT_EQ(glyphs[1].colour, 0x445566u);
  HtmColorSettings settings;
  settings.bAncer1 = 1;
  settings.anchor1 = 0x00AA00;
  settings.nonDocColor = 1;
  painter.m_pSettings = &settings;
  PaintRecorded(painter, &rec);
  glyphs = rec.Of("glyphs");
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_EQ(glyphs[0].colour, 0x00AA00u);
  EXPECT_EQ(glyphs[1].colour, 0x800080u);  // no visited setting in use
}

// The decorations of one run where the rules put them, widths from the line weight.
TEST_F(Runs, DecorationPositions) {
  HtmRunPlace p;
  p.line.top = 1000;
  p.line.ascent = 800;
  p.line.descent = 200;
  p.x = 300;
  p.width = 500;
  p.lineHeight = 1800;
  HtmCharAttr a;
  HtmRunAttrInit(&a);
  a.size = 1000;
  a.decoColor = 0x0000FF;
  a.flags |= 1 | 2 | 4 | 8 | 16 | (2u << 16);
  Recorder rec;
  HtmPaintDecorations(rec, p, a);
  ASSERT_EQ(rec.calls.size(), 6u);
  struct Want {
    const char* what;
    HtmRect r;
  } want[] = {
      {"line", {300, 1000, 800, 1000}},                  // overline at the top
      {"line", {300, 1800 - 378, 800, 1800 - 378}},      // 1000 * 388 / 1024 = 378.9
      {"line", {300, 1800, 800, 1800}},                  // underline on the baseline
      {"box", {300, 1000, 800, 1800}},                   // top to baseline
      {"band", {280, 1000, 820, 1900}},                  // 20 beyond, to half the descent
      {"hatch2", {280, 1000, 820, 1900}},
  };
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rec.calls[i].what, want[i].what);
    EXPECT_EQ(rec.calls[i].r.left, want[i].r.left);
    EXPECT_EQ(rec.calls[i].r.top, want[i].r.top);
    EXPECT_EQ(rec.calls[i].r.right, want[i].r.right);
    EXPECT_EQ(rec.calls[i].r.bottom, want[i].r.bottom);
    EXPECT_EQ(rec.calls[i].colour, 0x0000FFu);
  }
  EXPECT_EQ(rec.calls[0].width, 62);  // weight index 1: 1000 / 16
  // Vertical blocks: overline below the ascent, underline at the top, strike past the line.
  p.vertical = true;
  a.flags = 1 | 2 | 4;
  rec.calls.clear();
  HtmPaintDecorations(rec, p, a);
  ASSERT_EQ(rec.calls.size(), 3u);
  EXPECT_EQ(rec.calls[0].r.top, 1800);
  EXPECT_EQ(rec.calls[1].r.top, 1800 + 121);  // 1000 * 124 / 1024
  EXPECT_EQ(rec.calls[2].r.top, 1000);
  // Signed division rounds toward zero: a negative size is not rounded down.
  p.vertical = false;
  a.size = -100;
  a.flags = 2 | (16u << 18);
  rec.calls.clear();
  HtmPaintDecorations(rec, p, a);
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].r.top, 1800 + 37);  // -(-37.89)
  EXPECT_EQ(rec.calls[0].width, -62);        // 10 * -100 / 16 = -62.5
  // Underline and strike-through together are two lines; no decoration, no call.
  a.size = 1000;
  a.flags = 2 | 4;
  rec.calls.clear();
  HtmPaintDecorations(rec, p, a);
  EXPECT_EQ(rec.Of("line").size(), 2u);
  a.flags = 0;
  rec.calls.clear();
  HtmPaintDecorations(rec, p, a);
  EXPECT_TRUE(rec.calls.empty());
  // A rotated run's band: from the top to top + size * 4 / 3.
  a.flags = 16 | 0x600;
  p.rotated = true;
  rec.calls.clear();
  HtmPaintDecorations(rec, p, a);
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].r.bottom, 1000 + 1333);
}

// A run laid across the line (a rotated or a ruby group) puts its strike-through and its band by
// the block store's measure of the group: half its em and the descent's share below the places
// a plain run takes on the line.
TEST_F(Runs, RotatedAndRubyRunsPlaceTheirDecorationsByTheirMeasure) {
  for (uint32_t group : {0u, uint32_t(kHtmAttrRotatedGroup), uint32_t(kHtmAttrRubyGroup)}) {
    SCOPED_TRACE(group);
    ASSERT_TRUE(store.Reset(true));
    WideRoot();
    const HtmCharAttr a = Attr(0, nullptr, 2 | 16 | group);
    Text(u"abc", a);
    Layout();
    CHtmPainter painter(store);
    Recorder rec;
    PaintRecorded(painter, &rec);
    const HtmLineRecord l = store.GetLine(0);
    const int64_t s = a.size, shift = group ? s / 2 + s * 124 / 1024 : 0;
    const std::vector<Recorder::Call> lines = rec.Of("line"), bands = rec.Of("band");
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(lines[0].r.top, l.top + l.ascent + shift - s * 388 / 1024);
    if (group) {
      EXPECT_EQ(bands[0].r.top, l.top + shift);
      EXPECT_EQ(bands[0].r.bottom, l.top + shift + s * 4 / 3);
    } else {
      EXPECT_EQ(bands[0].r.top, l.top);
      EXPECT_EQ(bands[0].r.bottom, l.top + l.ascent + l.descent / 2);
    }
  }
}

// A box over two runs of different colours: one box, no side where the runs meet.
TEST_F(Runs, BoxSplitOverTwoRunsHasNoInnerSide) {
  HtmCharAttr red = Attr(0x0000FF, nullptr, 8), green = Attr(0x00FF00, nullptr, 8);
  red.decoColor = green.decoColor = 0;
  Text(u"red", red);
  Text(u"green", green);
  Layout();
  CHtmPainter painter(store);
  Recorder rec;
  PaintRecorded(painter, &rec);
  const std::vector<Recorder::Call> glyphs = rec.Of("glyphs"), lines = rec.Of("line");
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_TRUE(rec.Of("box").empty());
  const int32_t meet = glyphs[0].r.right;
  int verticals = 0;
  for (const Recorder::Call& c : lines) {
    if (c.r.left != c.r.right) continue;  // horizontal sides
    ++verticals;
    EXPECT_NE(c.r.left, meet);
  }
  EXPECT_EQ(verticals, 2);
  EXPECT_EQ(lines.size(), 6u);  // top and bottom of each run, the two outer sides
  // Alone, a boxed run is one box.
  HtmCharAttr lone = Attr(0, nullptr, 8);
  EXPECT_FALSE(HtmBoxesJoin(lone, Attr(0, nullptr, 0)));
  HtmCharAttr heavier = lone;
  heavier.flags = (heavier.flags & ~(63u << 18)) | (3u << 18);
  EXPECT_FALSE(HtmBoxesJoin(lone, heavier));
  EXPECT_TRUE(HtmBoxesJoin(lone, lone));
}

TEST(GlyphLayout, ScalesEdgesAndWeights) {
  HtmCharAttr a;
  HtmRunAttrInit(&a);
  a.size = 1600;
  HtmGlyphLayout g;
  HtmSetupGlyphLayout(a, false, 1, 0xFFFFFFFF, &g);
  EXPECT_EQ(g.scaleX, 1024);  // 0 means unscaled
  EXPECT_EQ(g.scaleY, 1024);
  EXPECT_EQ(g.rendering, 24);
  EXPECT_EQ(g.textColour, 0u);
  EXPECT_EQ(g.edgeMode, 0);
  EXPECT_EQ(g.modeWord, 2);
  a.scaleX = 50;
  a.scaleY = 150;
  a.flags |= 0x20 | 0x40 | (7u << 24);
  HtmSetupGlyphLayout(a, true, 0, 0x123456, &g);
  EXPECT_EQ(g.scaleX, 512);
  EXPECT_EQ(g.scaleY, 1536);
  EXPECT_TRUE(g.vertical);
  EXPECT_EQ(g.rendering, 128);
  EXPECT_EQ(g.edgeMode, 1);
  EXPECT_EQ(g.outline, 10);
  EXPECT_EQ(g.modeWord, 3);
  EXPECT_EQ(g.fillColour, 0xFFFFFFu);
  EXPECT_EQ(g.fillWidth, 16);
  EXPECT_TRUE(g.italic);
  EXPECT_EQ(g.weight, 700);
  a.flags |= 0x100;  // the shadow wins over the outline
  HtmSetupGlyphLayout(a, false, 2, 0x123456, &g);
  EXPECT_EQ(g.rendering, 0);
  EXPECT_EQ(g.edgeMode, 2);
  EXPECT_EQ(g.shadow, 100);
  EXPECT_EQ(g.shadowEdgeColour, 0xA9A9A9u);
  EXPECT_EQ(g.shadowDx, 551);  // cos 20 deg * 480 + 100
  EXPECT_EQ(g.shadowDy, 264);  // sin 20 deg * 480 + 100
}

// Through the screen painter: a run with scale 0 reaches the glyphs unscaled.
TEST_F(Runs, ScaleZeroIsDrawnUnscaled) {
  HtmCharAttr a = Attr(0);
  a.scaleX = 0;
  Text(u"scaled", a);
  Layout();
  CHtmPainter painter(store);
  Recorder rec;
  PaintRecorded(painter, &rec);
  ASSERT_EQ(rec.Of("glyphs").size(), 1u);
  EXPECT_EQ(rec.Of("glyphs")[0].width, 1024);
}

TEST(RulePlacement, PlacedInTheirLine) {
  struct Case {
    int32_t width;
    int flags, align;
    int32_t left, right;
  } cases[] = {
      {50, 1, 0, 100, 300},    // half of 400, centred
      {50, 1, 1, 0, 200},      // left
      {50, 1, 2, 200, 400},    // right
      {250, 0, 0, 75, 325},    // absolute, centred
      {500, 0, 2, 0, 400},     // wider than the line: never left of its left end
      {450, 0, 0, 0, 425},     // (400 - 450) / 2 = -25, toward zero
      {33, 1, 0, 134, 266},    // 400 * 33 / 100 = 132; (400 - 132) / 2 = 134
  };
  for (const Case& c : cases) {
    HtmRuleRecord r;
    r.width = c.width;
    r.flags = c.flags;
    r.align = c.align;
    r.height = 60;
    const HtmRect box = HtmPlaceRule(r, 0, 400, 1000);
    EXPECT_EQ(box.left, c.left) << c.width << " " << c.align;
    EXPECT_EQ(box.right, c.right) << c.width << " " << c.align;
    EXPECT_EQ(box.top, 1000);
    EXPECT_EQ(box.bottom, 1060);
  }
  // A rule in a line that starts further right keeps that start.
  HtmRuleRecord r;
  r.width = 50;
  const HtmRect box = HtmPlaceRule(r, 1000, 1400, 0);
  EXPECT_EQ(box.left, 1100);
  EXPECT_EQ(box.right, 1300);
  // Segments: one unit high, black; nothing for a length of 0.
  Recorder rec;
  HtmDrawRuleSegment(rec, 50, 2000, 0, 1024);
  EXPECT_TRUE(rec.calls.empty());
  HtmDrawRuleSegment(rec, 50, 2000, 300, 1024);
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].what, "solid");
  EXPECT_EQ(rec.calls[0].r.left, 50);
  EXPECT_EQ(rec.calls[0].r.right, 350);
  EXPECT_EQ(rec.calls[0].r.top, 2000 - 388);
  EXPECT_EQ(rec.calls[0].r.bottom, 2000 - 388 + 26);
  EXPECT_EQ(rec.calls[0].colour, 0u);
}

// The decorations on the screen: over, through and under the letters, boxes and bands, by
// pixel; and a rule thinner than a pixel is drawn one pixel high and solid.
TEST_F(Runs, DecorationsOnTheScreen) {
  HtmCharAttr over = Attr(0, nullptr, 1), strike = Attr(0, nullptr, 2), under = Attr(0, nullptr, 4);
  HtmCharAttr box = Attr(0, nullptr, 8), band = Attr(0, nullptr, 16);
  over.decoColor = strike.decoColor = under.decoColor = box.decoColor = 0x0000FF;
  band.decoColor = 0x00FFFF;
  Text(u"over ", over);
  Text(u"strike ", strike);
  Text(u"under ", under);
  Text(u"box ", box);
  Text(u"band", band);
  HtmCharAttr rule;
  HtmRunAttrInit(&rule);
  rule.size = 5000;
  rule.spacing = 1;  // far under a pixel
  Text(std::u16string(1, char16_t(10)), Attr(0));
  Text(std::u16string(1, char16_t(12)), rule);
  Layout();
  CHtmPainter painter(store);
  Canvas canvas(500, 120);
  painter.Paint(canvas.dc);
  DumpCanvasPng(canvas, "decorations");
  // Red rows: the overline's at the line's top, the strike's in the middle, the underline's
  // at the baseline; the box gives two red columns.
  std::vector<int> redRows, yellowRows, ruleRows;
  for (int y = 0; y < canvas.h; ++y) {
    int red = 0, yellow = 0, rulePixels = 0;
    for (int x = 0; x < canvas.w; ++x) {
      const COLORREF v = GetPixel(canvas.dc, x, y);
      red += v == 0x0000FF;
      yellow += v == 0x00FFFF;
      rulePixels += v != 0xFFFFFF && v != 0x0000FF && v != 0x00FFFF && v != 0 && y > 30;
    }
    if (red >= 15) redRows.push_back(y);
    if (yellow > 0) yellowRows.push_back(y);
    if (rulePixels > 100) ruleRows.push_back(y);
  }
  ASSERT_GE(redRows.size(), 4u);  // overline, strike, underline, box top and bottom
  EXPECT_FALSE(yellowRows.empty());
  EXPECT_EQ(ruleRows.size(), 1u);
}

// A character turned by an angle other than a quarter turn lies inside the cell the layout gave
// it, its ink centred across the cell, not hanging off its baseline point.
TEST_F(Runs, CharactersTurnedByOtherAnglesAreFittedInTheirCells) {
  for (int rotation : {450, 1800, 3300}) {
    SCOPED_TRACE(rotation);
    ASSERT_TRUE(store.Reset(true));
    WideRoot();
    HtmCharAttr a = Attr(0);
    a.rotation = int16_t(rotation);
    Text(u"W", a);
    Layout();
    CHtmPainter painter(store);
    Canvas canvas(200, 100);
    painter.Paint(canvas.dc);
    DumpCanvasPng(canvas, ("turned-" + std::to_string(rotation)).c_str());
    ASSERT_TRUE(store.SelectBlock(store.Root()));
    const HtmLineRecord l = store.GetLine(0);
    int got = 0;
    const HtmLineItem* items = store.MeasureLineItems(0, &got);
    ASSERT_TRUE(items && got >= 1);
    const HtmRect cell = store.RectToView(
        {l.contentStart, l.top, l.contentStart + items[0].width + items[0].extra, l.top + l.ascent + l.descent});
    const RECT px{painter.ToDevice(cell.left), painter.ToDevice(cell.top), painter.ToDevice(cell.right),
                  painter.ToDevice(cell.bottom)};
    RECT ink{canvas.w, canvas.h, -1, -1};
    for (int y = 0; y < canvas.h; ++y)
      for (int x = 0; x < canvas.w; ++x)
        if (GetPixel(canvas.dc, x, y) != 0xFFFFFF) {
          ink = {std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y), std::max<LONG>(ink.right, x + 1),
                 std::max<LONG>(ink.bottom, y + 1)};
        }
    ASSERT_GT(ink.right, ink.left) << "nothing drawn";
    EXPECT_NEAR((ink.left + ink.right) / 2.0, (px.left + px.right) / 2.0, 3.0);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, (px.top + px.bottom) / 2.0, (px.bottom - px.top) / 4.0);
  }
}

}  // namespace
