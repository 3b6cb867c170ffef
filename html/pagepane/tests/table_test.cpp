// Table layout: width ranges, modes, spans, rotation and cell placement on a real block store.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "pagepane/htmblock.h"
#include "pagepane/htmtable.h"

namespace {

class Table : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(s.Open()); }
  CHtmTable& Make() {
    tables.push_back(std::make_unique<CHtmTable>(s));
    CHtmTable& t = *tables.back();
    EXPECT_NE(t.CreateBlock(s.Root(), 1), kHtmNone);
    return t;
  }
  void Fill(CHtmTableCell* cell, const std::u16string& text, int32_t size = 300) {
    ASSERT_TRUE(cell);
    Fill(cell->block, text, size);
  }
  void Fill(int32_t block, const std::u16string& text, int32_t size = 300) {
    ASSERT_TRUE(s.SelectBlock(block));
    HtmCharAttr a;
    HtmRunAttrInit(&a);
    a.size = size;
    std::vector<HtmCharAttr> attrs(text.size(), a);
    ASSERT_TRUE(s.StoreRunText(DWORD(s.CurrentState().textLength), DWORD(text.size()),
                               reinterpret_cast<const HtmTextUnit*>(text.data()), attrs.data(), true));
  }
  // Anchors a block at the end of another's text with an object cell.
  void Anchor(int32_t in, int32_t block) {
    ASSERT_TRUE(s.SelectBlock(in));
    HtmCharAttr a;
    HtmRunAttrInit(&a);
    a.size = block;
    const HtmTextUnit seven = 7;
    ASSERT_TRUE(s.StoreRunText(DWORD(s.CurrentState().textLength), 1, &seven, &a, true));
  }
  int32_t Width(int32_t block) {
    HtmBlockEntry e;
    EXPECT_TRUE(s.ReadBlockEntry(block, &e));
    return e.outer.right - e.outer.left;
  }
  static int64_t Sum(const std::vector<int32_t>& v) { return std::accumulate(v.begin(), v.end(), int64_t(0)); }
  CHtmBlockStore s;
  std::vector<std::unique_ptr<CHtmTable>> tables;
};

HtmTableLength Percent(int32_t v) { return {v, kHtmLengthGiven | kHtmLengthPercent}; }

class TextBox : public CHtmNode {
 public:
  TextBox() { m_nKind = HTM_KIND_TEXTBOX; }
  BOOL IsKindOf(DWORD kind) override { return kind == HTM_KIND_TEXTBOX; }
};

TEST(HtmTableHelpers, RoundingAndResolving) {
  EXPECT_EQ(HtmCeil(2.0), 2);
  EXPECT_EQ(HtmCeil(2.0001), 3);
  EXPECT_EQ(HtmCeil(-1.5), -1);
  EXPECT_EQ(HtmCeil(1e300), kHtmNone - 1);
  EXPECT_EQ(HtmResolveLength(Percent(50), 999), 500);
  EXPECT_EQ(HtmResolveLength({-1, 0}, 999), 0);
  EXPECT_EQ(HtmResolveLength({7, kHtmLengthGiven | kHtmLengthPixels}, 999), 0);
  EXPECT_EQ(HtmResolveLength({7, kHtmLengthGiven | kHtmLengthUnits}, 999), 7);
  EXPECT_EQ(HtmResolveLength(Percent(0x7fffffff), 0x7fffffff), kHtmNone - 1);
}

TEST(HtmTableHelpers, ScalingSpansRoundsEachColumnUpAndSkipsEmptyColumns) {
  CHtmColumnWidths w;
  ASSERT_TRUE(w.Reset(2, 3, 1));
  w.max = {100, 300, 50};
  w.min = {10, 10, 0};
  w.ScaleMax(0, 3, 1001, 400);
  EXPECT_EQ(w.max, (std::vector<int32_t>{251, 751, 50}));  // one unit over the target per column at most
  w.ScaleMax(0, 3, 5, 0);                                   // a zero sum changes nothing
  EXPECT_EQ(w.max[0], 251);
  w.max = {100, 300, 50};
  w.min = {50, 100, 0};
  // The target lies within the maximums: the minimums take shares of the gap.
  w.RaiseMin(0, 3, 300, 150, 400);
  EXPECT_EQ(w.min, (std::vector<int32_t>{50 + HtmCeil(50.0 * 150 / 250), 100 + HtmCeil(200.0 * 150 / 250), 0}));
  w.rowHeight = {100, 100};
  w.ScaleRows(0, 2, 301, 200);
  EXPECT_EQ(w.rowHeight, (std::vector<int32_t>{151, 151}));
}

TEST_F(Table, APercentTableIn600PixelsTakesTheInnerWidthLessBorderAndSpacingAgain) {
  CHtmTable& t = Make();
  t.width = Percent(100);
  t.AddCell(0, 0, 1, 1);
  t.AddCell(0, 1, 1, 1);
  Fill(t.GetCell(0, 0), u"alpha beta");
  Fill(t.GetCell(0, 1), u"gamma");
  const int32_t R = 600 * 2540 / 96;  // 600 pixels of the memory DC
  int32_t W = 0;
  ASSERT_EQ(t.Layout({R, 0}, R, &W), 1);
  const int32_t b = t.Border(), sp = t.Spacing();
  EXPECT_EQ(b, 26);
  EXPECT_EQ(sp, 52);
  const int64_t I = R - 2 * b - sp, T = I - 2 * b - sp;
  const CHtmColumnWidths* w = t.Widths();
  // The measured maximums, scaled by T over one plus their sum, each rounded up.
  const int32_t m0 = t.GetCell(0, 0)->maxWidth, m1 = t.GetCell(0, 1)->maxWidth;
  ASSERT_LT(1 + m0 + m1, T);
  const double f = double(T) / double(1 + m0 + m1);
  EXPECT_EQ(w->max, (std::vector<int32_t>{HtmCeil(m0 * f), HtmCeil(m1 * f)}));
  const int64_t used = Sum(w->max);
  EXPECT_EQ(W, 1 + used + 2 * b + sp);
  EXPECT_EQ(w->min, w->max);
  // The wider content keeps the wider column.
  EXPECT_GT(w->max[0], w->max[1]);
}

// Pixel sizes become layout units through the display's pixel size once: the table's and its
// cells', and a cell that arrives after the first layout is converted when next met, while
// the cells converted before keep their values; percentages stay percentages.
TEST_F(Table, PixelSizesBecomeLayoutUnitsOnceEvenForCellsThatArriveLater) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(dc);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  DeleteDC(dc);
  ASSERT_GT(dpi, 0);
  auto units = [&](int32_t px) { return int32_t(int64_t(px) * ((256 * 2540 + dpi / 2) / dpi) / 256); };
  CHtmTable& t = Make();
  t.width = {300, kHtmLengthGiven | kHtmLengthPixels};
  t.height = Percent(50);
  CHtmTableCell* first = t.AddCell(0, 0, 1, 1);
  ASSERT_TRUE(first);
  first->width = {100, kHtmLengthGiven | kHtmLengthPixels};
  Fill(first, u"a");
  t.Convert();
  EXPECT_EQ(t.width.value, units(300));
  EXPECT_EQ(t.width.kind, kHtmLengthGiven | kHtmLengthUnits);
  EXPECT_EQ(t.height.value, 50);
  EXPECT_EQ(t.height.kind, kHtmLengthGiven | kHtmLengthPercent);
  EXPECT_EQ(first->width.value, units(100));
  EXPECT_EQ(t.Border(), units(1));
  int32_t W = 0;
  t.Layout({20000, 0}, 20000, &W);
  CHtmTableCell* later = t.AddCell(1, 0, 1, 1);
  ASSERT_TRUE(later);
  later->width = {120, kHtmLengthGiven | kHtmLengthPixels};
  Fill(later, u"b");
  t.ResetLayout();
  t.Layout({20000, 0}, 20000, &W);
  EXPECT_EQ(later->width.value, units(120));
  EXPECT_EQ(later->width.kind, kHtmLengthGiven | kHtmLengthUnits);
  EXPECT_EQ(first->width.value, units(100)) << "converted once";
  EXPECT_EQ(t.width.value, units(300));
}

TEST_F(Table, BetweenMinimumAndMaximumEachColumnTakesItsShareOfTheSlack) {
  CHtmTable& t = Make();
  t.AddCell(0, 0, 1, 1);
  t.AddCell(0, 1, 1, 1);
  Fill(t.GetCell(0, 0), u"aaa bbb ccc ddd eee");
  Fill(t.GetCell(0, 1), u"ff gg");
  int32_t mn = 0, mx = 0;
  const int32_t R = 20000;
  t.Convert();
  ASSERT_EQ(t.GetWidthRange(R - 2 * t.Border() - t.Spacing(), &mn, &mx, 1), 1);
  ASSERT_LT(mn, mx);
  const int32_t A = mn + (mx - mn) / 3;
  const std::vector<int32_t> minimum = t.Widths()->min, maximum = t.Widths()->max;
  int32_t W = 0;
  ASSERT_EQ(t.Layout({R, 0}, A, &W), 1);
  EXPECT_EQ(t.LastMode(), 1);
  const double f = double(A - mn) / double(Sum(maximum) - Sum(minimum));
  int64_t sum = 0;
  for (size_t c = 0; c < 2; ++c) {
    const int32_t expected = minimum[c] + HtmCeil(double(maximum[c] - minimum[c]) * f);
    EXPECT_EQ(t.Widths()->scratch[c], expected) << c;
    sum += expected;
  }
  EXPECT_EQ(W, t.Spacing() + 2 * t.Border() + sum);
  // The same inputs again: nothing is done; after a reset it is laid out again.
  EXPECT_EQ(t.Layout({R, 0}, A, &W), 0);
  t.ResetLayout();
  EXPECT_EQ(t.Layout({R, 0}, A, &W), 1);
}

TEST_F(Table, ASpanningCellWiderThanItsColumnsScalesTheirMaximums) {
  CHtmTable& t = Make();
  t.AddCell(0, 0, 1, 1);
  t.AddCell(0, 1, 1, 1);
  CHtmTableCell* span = t.AddCell(1, 0, 1, 2);
  Fill(t.GetCell(0, 0), u"a");
  Fill(t.GetCell(0, 1), u"bbb");
  Fill(span, std::u16string(40, u'w'));
  int32_t W = 0;
  ASSERT_EQ(t.Layout({100000, 0}, 100000, &W), 1);
  const CHtmColumnWidths* w = t.Widths();
  EXPECT_GE(int64_t(w->max[0]) + w->max[1], span->maxWidth);
  EXPECT_LE(int64_t(w->max[0]) + w->max[1], span->maxWidth + 2);
  EXPECT_LT(w->max[0], w->max[1]);
  // Both rows start at the same x; the spanning cell is as wide as both columns.
  EXPECT_EQ(span->x, t.GetCell(0, 0)->x);
  EXPECT_GT(span->outerWidth, t.GetCell(0, 1)->outerWidth);
}

TEST_F(Table, AVerticalTableIsTurnedAQuarter) {
  CHtmTable& t = Make();
  t.vertical = true;
  const char16_t* names[2][3] = {{u"a", u"b", u"c"}, {u"d", u"e", u"f"}};
  std::vector<int32_t> blocks;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      CHtmTableCell* cell = t.AddCell(r, c, 1, 1);
      Fill(cell, names[r][c]);
      blocks.push_back(cell->block);
    }
  int32_t W = 0;
  ASSERT_EQ(t.Layout({100000, 0}, 100000, &W), 1);
  ASSERT_EQ(t.Rows(), 3);
  ASSERT_EQ(t.Columns(), 2);
  // The first source row is the last column, top to bottom.
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(t.GetCell(c, 1)->block, blocks[size_t(c)]);
    EXPECT_EQ(t.GetCell(c, 0)->block, blocks[size_t(3 + c)]);
    EXPECT_EQ(t.GetCell(c, 1)->row, c);
    EXPECT_EQ(t.GetCell(c, 1)->column, 1);
  }
  EXPECT_GT(t.GetCell(0, 1)->x, t.GetCell(0, 0)->x);
}

TEST_F(Table, EmptyTablesWithoutBorderAndTablesWithoutCellsMakeNothing) {
  CHtmTable& empty = Make();
  empty.borderPixels = 0;
  empty.AddCell(0, 0, 1, 1);
  empty.AddCell(0, 1, 1, 1);
  int32_t W = 0;
  EXPECT_EQ(empty.Layout({10000, 0}, 10000, &W), 0);
  CHtmTable& bordered = Make();
  bordered.AddCell(0, 0, 1, 1);
  EXPECT_EQ(bordered.Layout({10000, 0}, 10000, &W), 1);
  CHtmTable& none = Make();
  EXPECT_EQ(none.Layout({10000, 0}, 10000, &W), 0);
  // Spans a page may ask for: clamped to the grid, refused beyond what a table holds.
  CHtmTable& big = Make();
  EXPECT_EQ(big.AddCell(0, 0, 70000, 1)->rowspan, 32767);
  EXPECT_EQ(big.AddCell(0, 1, 1000, 1000), nullptr);
  EXPECT_EQ(big.AddCell(-1, 0, 1, 1), nullptr);
}

TEST_F(Table, AMiddleCellWithBorderSitsHalfTheSlackLessAPixelDown) {
  CHtmTable& t = Make();
  t.AddCell(0, 0, 1, 1);
  t.AddCell(0, 1, 1, 1);
  Fill(t.GetCell(0, 0), u"a\nb\nc\nd");
  CHtmTableCell* mid = t.GetCell(0, 1);
  Fill(mid, u"x");
  mid->valign = 3;
  t.vspacePixels = 4;
  int32_t W = 0;
  ASSERT_EQ(t.Layout({100000, 0}, 100000, &W), 1);
  const int32_t px = s.OnePixelX();
  EXPECT_EQ(mid->offset, (mid->outerHeight - mid->contentHeight) / 2 - px);
  HtmBlockEntry e;
  ASSERT_TRUE(s.ReadBlockEntry(mid->block, &e));
  const int32_t vspace = 4 * (256 * 2540 + 48) / 96 / 256;
  EXPECT_EQ(e.outer.top, mid->y + mid->offset + vspace + px);
}

TEST_F(Table, APointInACellDescendsFromTheRootIntoTheCell) {
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  HtmCharAttr a;
  HtmRunAttrInit(&a);
  a.size = 353;
  const std::u16string before = u"ab";
  std::vector<HtmCharAttr> attrs(2, a);
  ASSERT_TRUE(s.StoreRunText(1, 2, reinterpret_cast<const HtmTextUnit*>(before.data()), attrs.data(), true));
  auto t = std::make_unique<CHtmTable>(s);
  ASSERT_NE(t->CreateBlock(s.Root(), 3), kHtmNone);
  t->AddCell(0, 0, 1, 1);
  t->AddCell(0, 1, 1, 1);
  Fill(t->GetCell(0, 0), u"left");
  Fill(t->GetCell(0, 1), u"right");
  int32_t W = 0;
  ASSERT_EQ(t->Layout({6000, 0}, 6000, &W), 1);
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  HtmCharAttr anchor = a;
  anchor.size = t->Block();
  const HtmTextUnit seven = 7;
  ASSERT_TRUE(s.StoreRunText(3, 1, &seven, &anchor, true));
  ASSERT_EQ(s.RunLayout(0), 1);
  HtmBlockEntry cell;
  ASSERT_TRUE(s.ReadBlockEntry(t->GetCell(0, 1)->block, &cell));
  ASSERT_NE(cell.placed.left, kHtmNone);
  int32_t b, line, pos;
  ASSERT_EQ(s.HitTest(cell.placed.left + cell.margins.left + 10, cell.placed.top + cell.margins.top + 10, &b, &line, &pos),
            1);
  EXPECT_EQ(b, t->GetCell(0, 1)->block);
  EXPECT_EQ(s.GetTextCharOfBlock(b, DWORD(pos)), u'r');
}

TEST_F(Table, ANestedTableIsMeasuredAtItsWidestAndFitsItsCellUnbroken) {
  CHtmTable& outer = Make();
  outer.AddCell(0, 0, 1, 1);
  outer.AddCell(0, 1, 1, 1);
  Fill(outer.GetCell(0, 0), u"left");
  auto inner = std::make_unique<CHtmTable>(s);
  ASSERT_NE(inner->CreateBlock(outer.GetCell(0, 1)->block, 1), kHtmNone);
  inner->AddCell(0, 0, 1, 1);
  inner->AddCell(0, 1, 1, 1);
  Fill(inner->GetCell(0, 0), u"aaaa bbbb cccc");
  Fill(inner->GetCell(0, 1), u"dd");
  Anchor(outer.GetCell(0, 1)->block, inner->Block());
  EXPECT_EQ(CHtmTable::OfBlock(s, inner->Block()), inner.get());
  EXPECT_EQ(CHtmTable::OfBlock(s, outer.GetCell(0, 1)->block), nullptr);
  int32_t W = 0;
  ASSERT_EQ(outer.Layout({100000, 0}, 100000, &W), 1);
  EXPECT_EQ(outer.LastMode(), 3);
  // The nested table measured with its border and spacing in layout units, laid out at its
  // widest in the cell: each of its cells keeps one line.
  int32_t mn = 0, mx = 0;
  ASSERT_EQ(inner->GetWidthRange(100000, &mn, &mx, 0), 1);
  EXPECT_GT(inner->Border(), 0);
  EXPECT_EQ(Width(inner->Block()), inner->Size().cx);
  ASSERT_TRUE(s.SelectBlock(inner->GetCell(0, 0)->block));
  EXPECT_EQ(s.CurrentState().terminatingLine, 1);
  const CHtmTableCell* host = outer.GetCell(0, 1);
  const int32_t E = outer.Spacing() + 2 * s.OnePixelX();
  // Snapped to whole pixels, a table comes within a pixel of its maximum, either way.
  EXPECT_GT(host->maxWidth, mx - s.OnePixelX() + 2 * outer.Padding() + E);
  EXPECT_LT(host->maxWidth, mx + s.OnePixelX() + 2 * outer.Padding() + E);
  // The narrowest layout of the nested table gave the cell its minimum.
  EXPECT_LT(host->minWidth, host->maxWidth);
  EXPECT_GE(host->minWidth, mn - 8 + 2 * outer.Padding() + E);
}

TEST_F(Table, CellsOfATableWithItsOwnWidthMeasureTextBoxesAgainstThatWidth) {
  CHtmTable& t = Make();
  t.width = Percent(50);
  t.AddCell(0, 0, 1, 1);
  TextBox node;
  const int32_t box = s.NewInlineBlock(t.GetCell(0, 0)->block, 100, 100, 1);
  ASSERT_NE(box, kHtmNone);
  HtmBlockEntry e;
  ASSERT_TRUE(s.ReadBlockEntry(box, &e));
  e.node = &node;
  ASSERT_TRUE(s.WriteBlockEntry(box, e));
  Fill(box, u"some words in the box");
  Anchor(t.GetCell(0, 0)->block, box);
  const int32_t R = 20000;
  int32_t W = 0;
  ASSERT_EQ(t.Layout({R, 0}, R, &W), 1);
  const int32_t px = s.OnePixelX(), I = R - 2 * t.Border() - t.Spacing();
  const int32_t J = (I * 50 + 50) / 100 - 2 * t.Border() - t.Spacing() + 2 * px;
  // Measured at J, not at the container's inner width.
  EXPECT_EQ(t.GetCell(0, 0)->maxWidth, J + 2 * t.Padding() + t.Spacing() + 2 * px);
  // Laid out with the cell at the cell's content width.
  EXPECT_EQ(Width(box), t.GetCell(0, 0)->innerWidth - 2 * t.Padding());
  ASSERT_TRUE(s.SelectBlock(box));
  EXPECT_GE(s.CurrentState().terminatingLine, 1);
}

TEST_F(Table, ACaptionBlockTakesTheMarginsAndTheTableWidth) {
  CHtmTable& t = Make();
  t.hspacePixels = 3;
  t.vspacePixels = 5;
  t.AddCell(0, 0, 1, 1);
  Fill(t.GetCell(0, 0), u"cell");
  CHtmCaption* c = t.OpenCaption();
  ASSERT_TRUE(c);
  ASSERT_NE(c->block, kHtmNone);
  EXPECT_EQ(t.OpenCaption(), c);  // one caption container
  // While the caption is open the table hands content to it.
  TextBox* node = new TextBox;
  EXPECT_EQ(t.Append(node), &t);
  EXPECT_EQ(c->m_pFirstChild, node);
  t.EndCaption();
  Fill(c->block, u"cap");
  int32_t W = 0;
  ASSERT_EQ(t.Layout({20000, 0}, 20000, &W), 1);
  HtmBlockEntry tb, cb;
  ASSERT_TRUE(s.ReadBlockEntry(t.Block(), &tb));
  ASSERT_TRUE(s.ReadBlockEntry(c->block, &cb));
  const int32_t hs = 3 * (256 * 2540 + 48) / 96 / 256, vs = 5 * (256 * 2540 + 48) / 96 / 256;
  EXPECT_EQ(tb.outer.right - tb.outer.left, t.Size().cx);
  EXPECT_EQ(tb.margins.left, 0);
  EXPECT_EQ(cb.outer.right - cb.outer.left, t.Size().cx + 2 * hs + 1);
  EXPECT_EQ(cb.margins.left, hs);
  EXPECT_EQ(cb.margins.top, vs);
  // Its height is its own text's, inside the margins; the cells are not moved by the spaces.
  HtmBlockState cs;
  ASSERT_TRUE(s.ReadBlockState(c->block, &cs));
  EXPECT_EQ(cb.outer.bottom - cb.outer.top, 300 + cs.lineSpacing + 2 * vs);
  HtmBlockEntry cell;
  ASSERT_TRUE(s.ReadBlockEntry(t.GetCell(0, 0)->block, &cell));
  EXPECT_EQ(cell.outer.left, t.GetCell(0, 0)->x + s.OnePixelX());
}

TEST_F(Table, DeeplyNestedTablesAreLaidOutOnceEachLevelAndStopNesting) {
  // Forty levels, each table in the only cell of the one before.
  std::vector<std::unique_ptr<CHtmTable>> chain;
  int32_t parent = s.Root();
  for (int level = 0; level < 40; ++level) {
    chain.push_back(std::make_unique<CHtmTable>(s));
    CHtmTable& t = *chain.back();
    ASSERT_NE(t.CreateBlock(parent, 1), kHtmNone);
    if (level > 0) Anchor(parent, t.Block());
    CHtmTableCell* cell = t.AddCell(0, 0, 1, 1);
    ASSERT_TRUE(cell);
    parent = cell->block;
  }
  Fill(chain.back()->GetCell(0, 0), u"deep");
  int32_t W = 0;
  ASSERT_EQ(chain.front()->Layout({100000, 0}, 100000, &W), 1);
  // The levels within the limit were measured with what they hold.
  EXPECT_TRUE(chain[20]->Flags() & 16);
  EXPECT_GT(W, chain[20]->Size().cx);
}

TEST_F(Table, TheElementsLayoutTakesItsParentsWidth) {
  CHtmTable& t = Make();
  t.AddCell(0, 0, 1, 1);
  std::u16string words;
  for (int i = 0; i < 60; ++i) words += u"ab ";
  Fill(t.GetCell(0, 0), words);
  EXPECT_TRUE(t.IsKindOf(HTM_KIND_TABLE));
  EXPECT_TRUE(t.IsKindOf(HTM_GROUP_NESTED));
  t.LayoutContent();
  ASSERT_TRUE(t.Flags() & 16);
  HtmBlockState root;
  ASSERT_TRUE(s.ReadBlockState(s.Root(), &root));
  // Wider than the root's inner width unbroken, so it shares the slack within that width (each
  // share rounded up, and the sums one above theirs).
  EXPECT_EQ(t.LastMode(), 1);
  EXPECT_GE(t.Size().cx, root.innerBlock.right - root.innerBlock.left - 30);
  EXPECT_LE(t.Size().cx, root.innerBlock.right - root.innerBlock.left + 2);
}

}  // namespace
