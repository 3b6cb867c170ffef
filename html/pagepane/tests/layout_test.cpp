// Flow layout, line metrics and hit testing on a real block store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pagepane/htmblock.h"
#include "pagepane/htmbreak.h"
#include "pagepane/htmhelpers.h"
#include "pagepane/htmnode.h"
#include "measure.h"
#include "win32/windows.h"

namespace {

// The face of style record 0, which cells without a font of their own take.
constexpr const char* kFace = "ＭＳ Ｐゴシック";

class Flow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.Open());
    h3 = s.BaseFontHeight();
  }
  // The root's outer width and height (none: open bottom); the margins stay 200/200/400/200.
  void Root(int32_t width, int32_t height = kHtmNone) {
    HtmBlockEntry e;
    ASSERT_TRUE(s.ReadBlockEntry(s.Root(), &e));
    ASSERT_TRUE(s.UpdateBlockRect(s.Root(), {0, 0, width, height}, e.margins));
  }
  HtmCharAttr Attr(int32_t size) {
    HtmCharAttr a;
    HtmRunAttrInit(&a);
    a.size = size;
    return a;
  }
  void Text(int32_t block, const std::u16string& text, const HtmCharAttr& a) {
    ASSERT_TRUE(s.SelectBlock(block));
    std::vector<HtmCharAttr> attrs(text.size(), a);
    ASSERT_TRUE(s.StoreRunText(DWORD(s.CurrentState().textLength), DWORD(text.size()),
                               reinterpret_cast<const HtmTextUnit*>(text.data()), attrs.data(), true));
  }
  void Text(const std::u16string& text, int32_t size = 200) { Text(s.Root(), text, Attr(size)); }
  void Code(char16_t code, HtmCharAttr a) { Text(s.Root(), std::u16string(1, code), a); }
  int32_t Inline(int32_t parent, int32_t w, int32_t h, int32_t value, char16_t code) {
    int32_t id = s.NewInlineBlock(parent, w, h, value);
    EXPECT_NE(id, kHtmNone);
    Text(parent, std::u16string(1, code), Attr(id));
    return id;
  }
  // A block of its own in the root, without margins.
  int32_t Child(const HtmRect& outer, int32_t flags = 0) {
    HtmBlockEntry e;
    HtmBlockEntryInit(&e);
    e.parent = s.Root();
    e.flags = flags;
    e.outer = outer;
    e.margins = {0, 0, 0, 0};
    int32_t id = s.NewBlock(e, nullptr);
    EXPECT_NE(id, kHtmNone);
    return id;
  }
  void LayoutRoot() {
    ASSERT_TRUE(s.SelectBlock(s.Root()));
    ASSERT_EQ(s.RunLayout(0), 1);
  }
  HtmLineRecord Line(int32_t n) { return s.GetLine(DWORD(n)); }
  int32_t Lines() { return s.CurrentState().terminatingLine; }
  // Every line starts after the one before, and the last ends at the end of the text.
  void ExpectCovers() {
    for (int32_t n = 0; n < Lines(); ++n) {
      EXPECT_LT(Line(n).firstPos, Line(n + 1).firstPos) << n;
      EXPECT_GE(Line(n).itemCount, 1) << n;
    }
    if (!s.CurrentState().incomplete) {
      EXPECT_EQ(Line(Lines()).firstPos, s.CurrentState().textLength);
    }
  }
  CHtmBlockStore s;
  int32_t h3 = 0;
};

TEST_F(Flow, FontHeightsFollowTheTableAndTheLineFeedHeight) {
  ASSERT_EQ(h3, 353);
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  struct Case {
    int n;
    int32_t expected;
  };
  for (const Case& c : {Case{3, 353}, Case{0, 211}, Case{1, 211}, Case{2, 282}, Case{4, 470}, Case{5, 588},
                        Case{6, 706}, Case{7, 1059}, Case{-2, 225}, Case{-7, 706}, Case{9, 353}})
    EXPECT_EQ(s.GetFontHeight(c.n), c.expected) << c.n;
  // A block whose line feed differs scales that height instead.
  s.CurrentState().lineFeed = 400;
  EXPECT_EQ(s.GetFontHeight(2), 320);
  EXPECT_EQ(s.GetFontHeight(-5), 444);
  EXPECT_EQ(s.GetFontHeight(-1), 192);
}

TEST_F(Flow, AnUnbreakableParagraphGivesLinesOfAtMost501Items) {
  Root(1000);
  Text(u"x");
  Code(2, Attr(0));
  Text(std::u16string(600, u'a'));
  Code(3, Attr(0));
  Text(std::u16string(300, u'\u3042'));
  LayoutRoot();
  int most = 0;
  for (int32_t n = 0; n < Lines(); ++n) most = std::max(most, Line(n).itemCount);
  EXPECT_EQ(most, kHtmLineItems);
  ExpectCovers();
  EXPECT_EQ(s.CurrentState().incomplete, 0);
}

TEST_F(Flow, TabsRulesAndSpacersMeasureByTheirCodes) {
  Root(4600);  // 4000 units between the margins
  Text(u"x");
  Code(9, Attr(0));
  Text(u"y");
  Code(10, Attr(0));
  HtmCharAttr rule = Attr(50);
  rule.sizeNumber = 1;
  rule.spacing = 40;
  Code(12, rule);
  Code(18, Attr(4));
  Text(u"z");
  LayoutRoot();
  int count = 0;
  const HtmLineItem* items = s.MeasureLineItems(0, &count);
  ASSERT_TRUE(items);
  ASSERT_GE(count, 2);
  // The default face is proportional: "x" is as wide as the layer draws it, and the tab after
  // it still reaches the stop at 1412.
  EXPECT_EQ(items[0].width, PixelTextWidth(kFace, "x", 200));
  EXPECT_EQ(items[0].width + items[1].width, 4 * h3);
  items = s.MeasureLineItems(1, &count);
  ASSERT_TRUE(items && count == 1);
  EXPECT_EQ(items[0].code, 12);
  EXPECT_EQ(items[0].width, 2000);
  EXPECT_EQ(Line(1).ascent, 40);
  items = s.MeasureLineItems(2, &count);
  ASSERT_TRUE(items && count >= 1);
  EXPECT_EQ(items[0].width, h3 * 4 / 2);
}

// The first filler of a line takes what the line leaves free, later ones nothing, a filler
// alone on its line nothing; a second layout gives the same.
TEST_F(Flow, FillersTakeTheFreeWidthOfTheirLine) {
  Root(4600);  // 4000 units between the margins
  Text(u"ab");
  Code(17, Attr(0));
  Text(u"cd");
  Code(17, Attr(0));
  Text(u"e");
  Code(10, Attr(0));
  Code(17, Attr(0));
  Code(10, Attr(0));
  for (int pass = 0; pass < 2; ++pass) {
    LayoutRoot();
    int count = 0;
    const HtmLineItem* items = s.MeasureLineItems(0, &count);
    ASSERT_TRUE(items);
    ASSERT_EQ(count, 8) << pass;
    int64_t text = 0;
    for (int i = 0; i < count; ++i)
      if (items[i].code != 17) text += int64_t(items[i].width) + items[i].extra;
    EXPECT_EQ(items[2].code, 17);
    EXPECT_EQ(items[2].width, 4000 - text) << pass;
    EXPECT_EQ(items[5].width, 0) << pass;
    EXPECT_EQ(Line(0).contentWidth, 4000) << pass;
    EXPECT_EQ(s.GetCharAttr(DWORD(items[2].pos)).size, 4000 - text) << "written back to the cell";
    // The point in the filled gap finds the filler.
    int32_t pos = kHtmNone;
    EXPECT_EQ(s.FindItemAt(0, Line(0).contentStart + 2000, &pos), 2);
    EXPECT_EQ(DWORD(pos), DWORD(items[2].pos));
    items = s.MeasureLineItems(1, &count);
    ASSERT_TRUE(items);
    ASSERT_GE(count, 1);
    EXPECT_EQ(items[0].code, 17);
    EXPECT_EQ(items[0].width, 0);
  }
}

// A page cutting a tall line far above its bottom ends before that line, or before the line
// that holds the top of a plain block on the page; a page ending just below a line ends after
// the line above the cut.
TEST_F(Flow, APageEndsBeforeTheLineOfANestedBlocksTop) {
  Root(4600);
  Text(u"a");
  Code(10, Attr(0));
  Text(u"b");
  Inline(s.Root(), 600, 3000, 1, 7);
  Code(10, Attr(0));
  Text(u"c");
  Inline(s.Root(), 600, 3000, 1, 7);
  LayoutRoot();
  ASSERT_GE(Lines(), 3);
  const HtmLineRecord l0 = Line(0), l1 = Line(1), l2 = Line(2);
  ASSERT_GT(l2.top, l1.top + 3000);
  auto end = [&](int32_t top, int32_t bottom, bool* last) {
    EXPECT_TRUE(s.SelectBlock(s.Root()));
    HtmRect out{};
    EXPECT_TRUE(s.FindPageBreak(s.RectToView({0, top, 4600, bottom}), &out, last));
    return s.RectToBlock(out).bottom;
  };
  bool last = true;
  const int32_t B = l2.top + 2000;
  EXPECT_EQ(end(0, B, &last), l2.top) << "no block on the page";
  EXPECT_FALSE(last);
  const int32_t child = Child({0, l1.top + 500, 4000, l1.top + 900});
  ASSERT_NE(child, kHtmNone);
  EXPECT_EQ(end(0, B, &last), l1.top) << "the line of the block's top";
  const int32_t b0 = l0.top + l0.ascent + l0.descent;
  EXPECT_EQ(end(0, b0 + 10, &last), b0);
  const int32_t all = l2.top + l2.ascent + l2.descent + 100000;
  EXPECT_EQ(end(0, all, &last), all);
  EXPECT_TRUE(last);
}

// A float placed at a line takes its side of the span, starts at the line's top, is written
// back, and keeps the widest extent; under a bounded block's limit it fits only on a column's
// first line.
TEST_F(Flow, AFloatPlacedAtALineTakesItsSideOfTheSpan) {
  Root(4600);
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  const int32_t f = s.NewInlineBlock(s.Root(), 600, 300, 1);
  ASSERT_NE(f, kHtmNone);
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  HtmLineRecord line{};
  line.top = 500;
  const struct {
    int align;
    int32_t x, left, right, widest;
  } cases[] = {{1, 100, 100, 4000, 4000 - 200}, {2, 3400, 0, 4000, 400}, {0, 1700, 0, 4000, 600}};
  for (const auto& c : cases) {
    int32_t left = 0, right = 4000, widest = 0;
    ASSERT_EQ(s.PlaceFloatAtLine(f, c.align, line, c.align == 1 ? -100 : 0, &left, &right, &widest), 1) << c.align;
    HtmBlockEntry e;
    ASSERT_TRUE(s.ReadBlockEntry(f, &e));
    EXPECT_EQ(e.outer.left, c.x) << c.align;
    EXPECT_EQ(e.outer.top, 500);
    EXPECT_EQ(e.outer.right - e.outer.left, 600);
    EXPECT_EQ(e.outer.bottom, 800);
    EXPECT_EQ(left, c.left) << c.align;
    EXPECT_EQ(right, c.right) << c.align;
    EXPECT_EQ(widest, c.widest) << c.align;
  }
  // A bounded block: the float passing its bottom is refused but on a column's first line.
  const int32_t b = Child({0, 0, 4000, 700});
  ASSERT_TRUE(s.SelectBlock(b));
  ASSERT_EQ(s.CurrentState().innerBlock.bottom, 700);
  const int32_t g = s.NewInlineBlock(b, 600, 300, 1);
  ASSERT_TRUE(s.SelectBlock(b));
  int32_t left = 0, right = 4000, widest = 0;
  EXPECT_EQ(s.PlaceFloatAtLine(g, 1, line, 0, &left, &right, &widest), 0);
  line.flags = 1;
  EXPECT_EQ(s.PlaceFloatAtLine(g, 1, line, 0, &left, &right, &widest), 1);
  EXPECT_EQ(s.PlaceFloatAtLine(9999, 1, line, 0, &left, &right, &widest), 0);
}

// The floats of the object list, and those nested in an object, narrow a span in the block's
// coordinates; the second attempt places the float on a copy of the line moved below it.
TEST_F(Flow, FloatsNarrowTheSpanThroughNestedObjectListsAndTheSecondAttemptGoesBelow) {
  Root(8000);
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  const int32_t left = s.NewInlineBlock(s.Root(), 1000, 600, 1);
  const int32_t right = s.NewInlineBlock(s.Root(), 1000, 600, 2);
  const int32_t box = s.NewInlineBlock(s.Root(), 2000, 2000, 0);
  ASSERT_TRUE(left != kHtmNone && right != kHtmNone && box != kHtmNone);
  const int32_t inner = s.NewInlineBlock(box, 500, 3000, 2);
  ASSERT_NE(inner, kHtmNone);
  auto place = [&](int32_t id, const HtmRect& r, bool floating) {
    HtmBlockEntry e;
    ASSERT_TRUE(s.ReadBlockEntry(id, &e));
    e.outer = r;
    if (floating) e.flags |= kHtmBlockFloating;
    ASSERT_TRUE(s.WriteBlockEntry(id, e));
  };
  place(left, {0, 0, 1000, 600}, true);
  place(right, {6000, 0, 7000, 600}, true);
  place(box, {3000, 0, 5000, 2000}, false);  // an object, no float: only its list counts
  place(inner, {1800, 1000, 2300, 4000}, true);  // reaches below the box, from x 4800
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  const struct {
    int32_t top, bottom, left, right;
    bool changed;
  } cases[] = {
      {100, 500, 1000, 6000, true},      // beside both floats of the block
      {700, 900, 0, 7000, false},        // below them, above the nested float
      {2500, 2900, 0, 4800, true},       // beside the nested float below its object
      {4000, 4400, 0, 7000, false},
  };
  for (const auto& c : cases) {
    int32_t l = 0, r = 7000;
    EXPECT_EQ(s.NarrowSpanByFloats(c.top, c.bottom, &l, &r), c.changed) << c.top;
    EXPECT_EQ(l, c.left) << c.top;
    EXPECT_EQ(r, c.right) << c.top;
  }
  // Only the nested floats of objects anchored before a position: the block's own are left out.
  int32_t l = 0, r = 7000;
  EXPECT_TRUE(s.NarrowSpanByFloats(2500, 2900, &l, &r, kHtmNone, 10));
  EXPECT_EQ(r, 4800);
  l = 0, r = 7000;
  EXPECT_FALSE(s.NarrowSpanByFloats(100, 500, &l, &r, kHtmNone, 10));
  // A float tried again at the line's next offset: the line below the first, the span narrowed
  // by the left float there no more, the block's margins as they were.
  const int32_t f = s.NewInlineBlock(s.Root(), 900, 300, 1);
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  const HtmRect margins = s.CurrentEntry().margins;
  HtmLineRecord line{};
  line.top = 300;
  line.ascent = 250;
  line.descent = 100;
  int32_t sl = 0, sr = 7000, widest = 0;
  ASSERT_EQ(s.PlaceFloatAtNextLine(f, 1, line, 0, &sl, &sr, &widest), 1);
  HtmBlockEntry e;
  ASSERT_TRUE(s.ReadBlockEntry(f, &e));
  EXPECT_EQ(e.outer.top, 650);
  EXPECT_EQ(e.outer.left, 0);
  EXPECT_EQ(sr, 7000);
  EXPECT_EQ(s.CurrentEntry().margins.left, margins.left);
  EXPECT_EQ(s.CurrentEntry().margins.right, margins.right);
  line.top = 0;
  line.ascent = 200;
  line.descent = 0;
  sl = 0, sr = 7000;
  ASSERT_EQ(s.PlaceFloatAtNextLine(f, 1, line, 0, &sl, &sr, &widest), 1);
  ASSERT_TRUE(s.ReadBlockEntry(f, &e));
  EXPECT_EQ(e.outer.top, 200);
  EXPECT_EQ(e.outer.left, 1000) << "beside the left float still there";
  EXPECT_EQ(s.PlaceFloatAtNextLine(9999, 1, line, 0, &sl, &sr, &widest), 0);
}

TEST_F(Flow, APercentRuleInABlockWithoutARightLimitIsEmpty) {
  const int32_t b = Child({0, 0, kHtmNone, kHtmNone});
  HtmCharAttr rule = Attr(50);
  rule.sizeNumber = 1;
  Text(b, u"\x0c", rule);
  ASSERT_TRUE(s.SelectBlock(b));
  ASSERT_EQ(s.RunLayout(0), 1);
  int count = 0;
  const HtmLineItem* items = s.MeasureLineItems(0, &count);
  ASSERT_TRUE(items && count == 1);
  EXPECT_EQ(items[0].width, 0);
}

TEST_F(Flow, TheLineEdgeIsItsFirstCellOrPastItsEndItsLast) {
  Root(100000);
  Text(u"abc");
  LayoutRoot();
  const HtmLineRecord line = Line(0);
  int32_t pos = -1;
  ASSERT_TRUE(s.GetLineEdgePosition(0, line.contentStart, &pos));
  EXPECT_EQ(pos, line.firstPos);
  ASSERT_TRUE(s.GetLineEdgePosition(0, line.contentEnd, &pos));
  EXPECT_EQ(pos, line.firstPos + line.itemCount - 1);
  pos = -1;
  EXPECT_FALSE(s.GetLineEdgePosition(Lines() + 3, 0, &pos));
  EXPECT_EQ(pos, -1);
}

TEST_F(Flow, TheLineBottomSearchTakesTheLineAtOrAboveTheHeight) {
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  EXPECT_EQ(s.GetLineBottomAt(0, 1), kHtmNone);  // no lines yet
  Root(100000);
  Text(u"a\nb\nc");
  LayoutRoot();
  ASSERT_GE(Lines(), 3);
  const auto bottom = [&](int32_t n) { return Line(n).top + Line(n).ascent + Line(n).descent + 10; };
  EXPECT_EQ(s.GetLineBottomAt(Line(1).top, 1), bottom(1));
  EXPECT_EQ(s.GetLineBottomAt(Line(1).top + 1, 1), bottom(1));  // between lines: the one before
  EXPECT_EQ(s.GetLineBottomAt(Line(2).top * 2, 2), bottom(2));  // h / n
  EXPECT_EQ(s.GetLineBottomAt(Line(1).top * 3, 0), bottom(Lines() - 1));  // n raised to 1
  EXPECT_EQ(s.GetLineBottomAt(-50, 1), bottom(0));
  EXPECT_EQ(s.GetBlockWidth(), 100000);
  const int32_t b = Child({300, 900, 100, 200});
  ASSERT_TRUE(s.SelectBlock(b));
  EXPECT_EQ(s.GetBlockWidth(), 200);
  EXPECT_EQ(s.GetBlockHeight(), 700);
}

TEST_F(Flow, ALineCoveredByAFloatGetsTenUnitsAndTheNextStartsBelowIt) {
  Root(4400);
  int32_t f = Inline(s.Root(), 4000, 700, 1, 6);
  Text(u"abc def ghi");
  LayoutRoot();
  ASSERT_GE(Lines(), 2);
  EXPECT_EQ(Line(0).limitRight - Line(0).limitLeft, 10);
  EXPECT_EQ(Line(0).limitLeft, 3800);
  EXPECT_EQ(Line(1).top, 700);
  ExpectCovers();
  HtmBlockEntry e;
  ASSERT_TRUE(s.ReadBlockEntry(f, &e));
  EXPECT_EQ(e.placed.left, 200);  // the root's margin
  // A narrower float leaves the rest of the line beside it.
  HtmRect narrow{0, 0, 1000, 700};
  ASSERT_TRUE(s.UpdateBlockRect(f, narrow, e.margins));
  LayoutRoot();
  EXPECT_EQ(Line(0).limitLeft, 1000);
  EXPECT_EQ(Line(0).top, 0);
}

TEST_F(Flow, AClearItemStartsTheNextLineBelowTheFloat) {
  Root(4400);
  Inline(s.Root(), 1000, 300, 1, 6);
  Text(u"ab");
  HtmCharAttr clear = Attr(1);
  Code(11, clear);
  Text(u"cd");
  LayoutRoot();
  ASSERT_GE(Lines(), 2);
  EXPECT_TRUE(Line(0).flags & 16);
  EXPECT_LT(Line(0).top + Line(0).ascent + Line(0).descent, 300);
  EXPECT_EQ(Line(1).top, 300 + Line(0).descent);
}

TEST_F(Flow, AFullBlockStopsIncompleteAndWideningLaysTheRestOut) {
  const int32_t b = Child({0, 0, 1000, 1000});
  Text(b, std::u16string(100, u'\u3042'), Attr(200));
  ASSERT_TRUE(s.SelectBlock(b));
  ASSERT_EQ(s.RunLayout(0), 1);
  EXPECT_EQ(s.CurrentState().incomplete, 1);
  const int32_t fitted = Lines();
  EXPECT_GT(fitted, 0);
  // Every laid-out line's text top stays within the block (reference mode 1: top + ascent).
  for (int32_t n = 0; n < fitted; ++n) EXPECT_LE(Line(n).top + Line(n).ascent, 1000) << n;
  // The resize lays the block out again by itself.
  ASSERT_TRUE(s.ResizeBlock(b, {0, 0, 1000, 100000}, HtmRect{0, 0, 0, 0}, true));
  ASSERT_TRUE(s.SelectBlock(b));
  EXPECT_EQ(s.CurrentState().incomplete, 0);
  EXPECT_EQ(Lines(), 20);
  ExpectCovers();
  // New settings do too: two columns of the same block.
  HtmBlockState st = s.CurrentState();
  st.columns = 2;
  st.columnGap = 0;
  ASSERT_TRUE(s.ResizeBlock(b, {0, 0, 2000, 1000}, HtmRect{0, 0, 0, 0}, true));
  ASSERT_TRUE(s.SetBlockSettings(b, st));
  ASSERT_TRUE(s.SelectBlock(b));
  EXPECT_EQ(Line(Lines() - 1).column, 2);
  EXPECT_EQ(s.CurrentState().incomplete, 1);
}

TEST_F(Flow, ABlockStopsAtTheLineLimitAndReportsTheCut) {
  Root(4400);
  Text(std::u16string(CHtmBlockStore::kMaxLines + 5, u'\n'));
  int cuts = 0;
  s.SetCutHandler([&] { ++cuts; });
  LayoutRoot();
  EXPECT_EQ(Lines(), CHtmBlockStore::kMaxLines);
  EXPECT_EQ(s.CurrentState().incomplete, 1);
  EXPECT_TRUE(s.LineCut());
  LayoutRoot();
  EXPECT_EQ(cuts, 1);
}

TEST_F(Flow, BalancedColumnsSettle) {
  const int32_t b = Child({0, 0, 4000, kHtmNone});
  for (int i = 0; i < 12; ++i) Text(b, u"\u3042\u3042\u3042\u3042\n", Attr(300));
  ASSERT_TRUE(s.SelectBlock(b));
  HtmBlockState st = s.CurrentState();
  st.flowMode = 2;
  st.columns = 2;
  st.columnGap = 200;
  ASSERT_TRUE(s.SetBlockSettings(b, st));
  ASSERT_TRUE(s.SelectBlock(b));
  EXPECT_EQ(s.CurrentState().flowMode, 2);
  EXPECT_EQ(s.CurrentState().columns, 2);
  int first = 0, second = 0;
  for (int32_t n = 0; n < Lines(); ++n) (Line(n).column == 1 ? first : second) += 1;
  EXPECT_EQ(first + second, 12);
  EXPECT_GE(second, 5);
  EXPECT_GE(first, 5);
  EXPECT_EQ(s.CurrentState().incomplete, 0);
}

TEST_F(Flow, BalancedColumnsThatCannotSettleStillEndWithTheirSettings) {
  struct Case {
    int lines, columns;
  };
  for (const Case& c : {Case{1, 5}, Case{2, 7}, Case{40, 3}, Case{0, 2}}) {
    const int32_t b = Child({0, 0, 3000, kHtmNone});
    for (int i = 0; i < c.lines; ++i) Text(b, u"\u3042\u3042\u3042\u3042\u3042\u3042\n", Attr(300));
    ASSERT_TRUE(s.SelectBlock(b));
    HtmBlockState st = s.CurrentState();
    st.flowMode = 2;
    st.columns = c.columns;
    ASSERT_TRUE(s.SetBlockSettings(b, st)) << c.lines;
    ASSERT_TRUE(s.SelectBlock(b));
    EXPECT_EQ(s.CurrentState().flowMode, 2);
    EXPECT_EQ(s.CurrentState().columns, c.columns);
    EXPECT_EQ(Line(Lines()).firstPos, s.CurrentState().textLength) << c.lines;
  }
}

TEST_F(Flow, ParagraphRecordsAlignIndentAndSpace) {
  Root(4400);  // 3800 wide
  // Centred: the free width is split.
  Text(u"\x1f\x07\x01\x03\x01\x07\x1f");
  Text(u"abcd");
  Code(10, Attr(0));
  // Indented by two half-heights on the first line, one on the following ones.
  const char16_t indent[] = {31, 12, 2, 8, 2, 0, 1, 0, 0, 0, 12, 31};
  Text(std::u16string(indent, 12));
  Text(std::u16string(40, u'\u3042'));
  LayoutRoot();
  EXPECT_EQ(Line(0).contentStart, (3800 - PixelTextWidth(kFace, "abcd", 200)) / 2);
  EXPECT_TRUE(Line(1).flags & 32);
  EXPECT_EQ(Line(1).contentStart, 2 * h3 / 2);
  EXPECT_EQ(Line(2).contentStart, h3 / 2);
}

TEST_F(Flow, AnEmptyParagraphBetweenTwoBlankLineBreaksGetsALineFeedMore) {
  Root(4400);
  Text(u"a");
  Code(13, Attr(0));
  Code(13, Attr(0));
  Text(u"b");
  LayoutRoot();
  ASSERT_GE(Lines(), 3);
  const int32_t spacing = s.CurrentState().lineSpacing, feed = s.CurrentState().lineFeed;
  EXPECT_EQ(Line(1).itemCount, 1);
  EXPECT_EQ(Line(1).descent, spacing + feed);
  EXPECT_EQ(Line(1).ascent, feed);
}

TEST_F(Flow, InlineObjectsSitOnTheirLineByAlignment) {
  Root(4400);
  Text(u"ab");
  const int32_t img = Inline(s.Root(), 600, 1000, 1, 7);
  Text(u"cd");
  const int32_t wide = Inline(s.Root(), 5000, 200, 1, 7);
  LayoutRoot();
  HtmBlockEntry e;
  ASSERT_TRUE(s.ReadBlockEntry(img, &e));
  EXPECT_EQ(e.outer.left, PixelTextWidth(kFace, "ab", 200));
  const HtmLineRecord l0 = Line(0);
  EXPECT_TRUE(l0.flags & 0x80);
  EXPECT_EQ(l0.ascent, 1000);
  EXPECT_EQ(e.outer.top, l0.top + l0.ascent - 1000 + 124 * h3 / 1024);
  // Too wide for the rest of the line: it goes to the next one.
  ASSERT_TRUE(s.ReadBlockEntry(wide, &e));
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  EXPECT_EQ(e.outer.left, 0);
  EXPECT_GE(e.outer.top, Line(1).top);
}

TEST_F(Flow, AnAbsmiddleImageCentresOnTheLineBoxPlusHalfAnEm) {
  Root(8400);
  Text(u"ab", h3);
  const int32_t img = Inline(s.Root(), 600, 1000, 3, 7);
  LayoutRoot();
  const HtmLineRecord l = Line(0);
  HtmBlockEntry e;
  ASSERT_TRUE(s.ReadBlockEntry(img, &e));
  // The text's box: from its top above the baseline down to the baseline.
  const int32_t boxTop = l.top + l.ascent - h3, boxBottom = l.top + l.ascent;
  EXPECT_EQ((e.outer.top + e.outer.bottom) / 2, boxTop + (boxBottom - boxTop) / 2 + h3 / 2);
  EXPECT_GT(l.ascent, h3);  // the image raised the line above the text
}

TEST(HtmLineMetrics, TrackedExtentsFollowTheKinds) {
  CHtmBlockStore s;
  ASSERT_TRUE(s.Open());
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  HtmLineRecord line{};
  line.top = 1000;
  line.ascent = 400;
  // Middle in baseline mode: centred on the em's middle.
  EXPECT_EQ(s.PositionItemVertically(line, 400, 0, 200, 0), 1000 + 400 - 388 * 400 / 1024 - 100);
  EXPECT_EQ(s.PositionItemVertically(line, 400, 1, 200, 2), 1000 + 400 - 900 * 400 / 1024);
  line.flags = 64;
  s.CurrentState().textRef = 0;
  EXPECT_EQ(s.PositionItemVertically(line, 400, 1, 200, 1), 1000 + 400 - 200 + 200);
}

TEST_F(Flow, NextColumnOnlyWhenTheBlockMayAddColumns) {
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  HtmBlockState& st = s.CurrentState();
  st.columns = 3;
  HtmLineRecord line{}, prev{};
  line.column = 3;
  prev.flags = 4;
  EXPECT_FALSE(s.StartNextColumn(&line, prev));
  st.flowMode = 1;
  const int32_t right = st.innerBlock.right, w = s.ColumnWidth();
  ASSERT_TRUE(s.StartNextColumn(&line, prev));
  EXPECT_EQ(line.column, 4);
  EXPECT_EQ(st.columns, 4);
  EXPECT_EQ(st.innerBlock.right, right + w + st.columnGap);
  EXPECT_EQ(line.flags & 3, 3);
}

TEST_F(Flow, ZeroWidthsAndHugeSizesStillEndEveryLine) {
  const int32_t b = Child({0, 0, 0, kHtmNone});
  Text(b, u"abc\u3042\u3042 d", Attr(0x7ffffff0));
  Text(b, u"\t\x0c\x12", Attr(-5));
  ASSERT_TRUE(s.SelectBlock(b));
  HtmBlockState st = s.CurrentState();
  st.columns = 0x7fffffff;
  st.columnGap = 0x7fffffff;
  ASSERT_TRUE(s.SetBlockSettings(b, st));
  ASSERT_TRUE(s.SelectBlock(b));
  ExpectCovers();
}

TEST_F(Flow, ContinuingAfterAppendedTextMatchesAWholeLayout) {
  Root(4400);
  for (int i = 0; i < 5; ++i) Text(u"\u3042\u3044\u3046\u3048\u304a abc def ghi jkl\n");
  LayoutRoot();
  Text(u"mno pqr stu vwx yz \u3042\u3042\u3042\u3042\u3042\u3042\u3042\u3042\u3042\u3042\u3042\u3042\u3042\u3042");
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  ASSERT_EQ(s.RunLayout(1), 1);
  std::vector<HtmLineRecord> continued;
  for (int32_t n = 0; n <= Lines(); ++n) continued.push_back(Line(n));
  LayoutRoot();
  ASSERT_EQ(size_t(Lines() + 1), continued.size());
  for (int32_t n = 0; n <= Lines(); ++n) {
    EXPECT_EQ(Line(n).firstPos, continued[size_t(n)].firstPos) << n;
    EXPECT_EQ(Line(n).top, continued[size_t(n)].top) << n;
  }
  // Nothing appended: nothing to do.
  EXPECT_EQ(s.RunLayout(2), 1);
  EXPECT_EQ(Line(Lines()).firstPos, s.CurrentState().textLength);
}

TEST_F(Flow, NewRootMarginsAndAResizedObjectLayTheLinesOutAgain) {
  Root(4400);
  Text(std::u16string(30, u'\u3042'));
  const int32_t img = Inline(s.Root(), 600, 300, 1, 7);
  Text(u"x");
  LayoutRoot();
  EXPECT_EQ(Line(0).limitRight, 3800);
  ASSERT_TRUE(s.SetRootMargins(200, 200, 1400, 200));
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  EXPECT_EQ(Line(0).limitRight, 2800);
  HtmBlockEntry e;
  ASSERT_TRUE(s.ReadBlockEntry(img, &e));
  e.outer.bottom = e.outer.top + 3000;
  ASSERT_TRUE(s.WriteBlockEntry(img, e));
  ASSERT_EQ(s.RelayoutForObject(img, 0), 1);
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  int32_t tallest = 0;
  for (int32_t n = 0; n < Lines(); ++n) tallest = std::max(tallest, Line(n).ascent);
  EXPECT_EQ(tallest, 3000);
}

TEST_F(Flow, AResizedObjectMakesRoomInTheLineBeforeItsOwnOnlyWhileItsBlockIsRelaidOut) {
  Root(4400);
  Text(std::u16string(30, u'\u3042'));
  const int32_t img = Inline(s.Root(), 600, 300, 1, 7);
  LayoutRoot();
  ASSERT_GE(Lines(), 2);
  const HtmLineRecord first = Line(0);
  EXPECT_EQ(first.limitLeft, 0);
  HtmBlockEntry e;
  ASSERT_TRUE(s.ReadBlockEntry(img, &e));
  ASSERT_GE(e.outer.top, Line(1).top);
  // Grown upwards into the line above its own.
  e.outer = {0, first.top, 600, e.outer.bottom};
  ASSERT_TRUE(s.WriteBlockEntry(img, e));
  ASSERT_EQ(s.RelayoutForObject(img, 0), 1);
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  EXPECT_EQ(Line(0).limitLeft, 600);
  ExpectCovers();
  // Its own line is not narrowed by it, and a later whole layout does not see it above.
  ASSERT_TRUE(s.ReadBlockEntry(img, &e));
  EXPECT_GE(e.outer.top, Line(1).top);
  LayoutRoot();
  EXPECT_EQ(Line(0).limitLeft, 0);
}

TEST_F(Flow, ObjectEntriesTakeTheirGapAndOrientationAndOtherBlocksAreNoObjects) {
  Root(8400);
  Text(u"a");
  const int32_t narrow = Inline(s.Root(), 800, 300, 1, 7);
  Text(u"b");
  const int32_t plain = Inline(s.Root(), 800, 300, 1, 7);
  Text(u"c");
  const int32_t flow = Child({5000, 5000, 6000, 6000});
  Text(s.Root(), std::u16string(1, u'\u0007'), Attr(flow));
  Text(u"d");
  HtmBlockEntry e;
  ASSERT_TRUE(s.ReadBlockEntry(narrow, &e));
  // A stale vertical orientation goes when the object follows a horizontal block.
  e.flags |= kHtmBlockNarrowGap | kHtmBlockFollowDirection | kHtmBlockVerticalObject;
  ASSERT_TRUE(s.WriteBlockEntry(narrow, e));
  ASSERT_TRUE(s.ReadBlockEntry(plain, &e));
  e.flags |= kHtmBlockVerticalObject;
  ASSERT_TRUE(s.WriteBlockEntry(plain, e));
  LayoutRoot();
  int count = 0;
  const HtmLineItem* items = s.MeasureLineItems(0, &count);
  ASSERT_TRUE(items);
  ASSERT_EQ(count, 7);
  EXPECT_EQ(items[1].code, 7);
  EXPECT_EQ(items[1].extra, 200 / 8);  // an eighth of the next character
  EXPECT_EQ(items[3].extra, 100);      // half-width: half of it, below a quarter of 800
  EXPECT_EQ(items[5].code, 0);         // a flow block is no object: no width, not moved
  EXPECT_EQ(items[5].width, 0);
  ASSERT_TRUE(s.ReadBlockEntry(flow, &e));
  EXPECT_EQ(e.outer.left, 5000);
  ASSERT_TRUE(s.ReadBlockEntry(narrow, &e));
  EXPECT_FALSE(e.flags & kHtmBlockVerticalObject);
  ASSERT_TRUE(s.ReadBlockEntry(plain, &e));
  EXPECT_TRUE(e.flags & kHtmBlockVerticalObject);
}

TEST_F(Flow, ListMarkersAreTextBeforeTheItem) {
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  struct Case {
    int style, number;
    std::u16string text;
  };
  for (const Case& c : {Case{10, 1, u"\u25cf "}, Case{11, 1, u"\u25cb "}, Case{12, 1, u"\u25a0 "}, Case{0, 12, u"12. "},
                        Case{1, 4, u"iv. "}, Case{2, 9, u"IX. "}, Case{3, 28, u"ab. "}, Case{4, 2, u"B. "}, Case{100, 3, u""}}) {
    const int32_t before = s.CurrentState().textLength;
    ASSERT_TRUE(s.AddListMarker(CHtmListMarker(c.style, c.number), Attr(300)));
    std::u16string got;
    for (int32_t p = before; p < s.CurrentState().textLength; ++p) got += char16_t(s.HtmTextCharAt(DWORD(p)));
    EXPECT_EQ(got, c.text) << c.style;
    if (!c.text.empty()) {
      EXPECT_EQ(s.GetCharAttr(DWORD(before)).size, 300);
    }
  }
}

TEST_F(Flow, AFaceAttributeTakesTheFirstKnownFaceOfEachKind) {
  // The first double-byte and the first single-byte face of the style store, by name.
  std::string dbcs, sbcs;
  DWORD dbIndex = 0, sbIndex = 0;
  for (DWORD i = 1; i < s.GetStyleCount() && (dbIndex == 0 || sbIndex == 0); ++i) {
    const HtmStyleRecord* rec = s.GetStyleRecord(i);
    ASSERT_TRUE(rec);
    char name[LF_FACESIZE * 2 + 1] = {};
    WideCharToMultiByte(932, 0, reinterpret_cast<const WCHAR*>(rec->font.lfFaceName), -1, name, sizeof name, nullptr,
                        nullptr);
    if (s.FindStyleByName(reinterpret_cast<const char16_t*>(rec->font.lfFaceName)) != i) continue;
    if (rec->font.lfCharSet == SHIFTJIS_CHARSET && !dbIndex) {
      dbcs = name;
      dbIndex = i;
    } else if (rec->font.lfCharSet != SHIFTJIS_CHARSET && !sbIndex) {
      sbcs = name;
      sbIndex = i;
    }
  }
  if (!dbIndex || !sbIndex) GTEST_SKIP() << "the font list has no face of each kind";
  const std::u16string text = u"a\u3042\u4e9c \uff21";
  std::vector<HtmCharAttr> attrs(text.size(), Attr(300));
  const std::string face = "Nowhere Sans," + std::string(200, 'x') + "," + sbcs;
  // A name longer than 128 characters ends the search.
  EXPECT_FALSE(s.ApplyFaceAttribute(face.c_str(), reinterpret_cast<const HtmTextUnit*>(text.data()), attrs.data(),
                                    DWORD(text.size())));
  const std::string both = "Nowhere Sans, " + sbcs + "," + dbcs;
  ASSERT_TRUE(s.ApplyFaceAttribute(both.c_str(), reinterpret_cast<const HtmTextUnit*>(text.data()), attrs.data(),
                                   DWORD(text.size())));
  const std::vector<DWORD> expected{sbIndex, dbIndex, dbIndex, 0, dbIndex};
  for (size_t i = 0; i < text.size(); ++i) EXPECT_EQ(attrs[i].style, expected[i]) << i;
}

// ---- hit testing

class Hit : public Flow {
 protected:
  void SetUp() override {
    Flow::SetUp();
    Root(4400);
    // At the base size the quarter height below the baseline reaches the next line's top.
    Text(u"abcdefgh ijklmnop qrstuvwx abcdefgh ijklmnop qrstuvwx", 353);
    LayoutRoot();
    ASSERT_GE(Lines(), 2);
  }
  struct Result {
    int hit;
    int32_t block, line, pos;
  };
  Result At(int32_t x, int32_t y) {
    Result r{};
    r.hit = s.HitTest(x, y, &r.block, &r.line, &r.pos);
    return r;
  }
};

TEST_F(Hit, ALinesTopHitsItAndOneUnitAboveThePreviousLine) {
  const int32_t top = Line(1).top;
  Result r = At(200 + 50, 200 + top);
  ASSERT_EQ(r.hit, 1);
  EXPECT_EQ(r.line, 1);
  EXPECT_EQ(r.pos, Line(1).firstPos);
  r = At(200 + 50, 200 + top - 1);
  ASSERT_EQ(r.hit, 1);
  EXPECT_EQ(r.line, 0);
  EXPECT_EQ(r.pos, 1);
  EXPECT_EQ(At(250, 199).hit, 0);
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  int32_t n = 0;
  EXPECT_EQ(s.FindLineAt(top, &n), 1);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(s.FindLineAt(top - 1, &n), 2);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(s.FindLineAt(top + 1, &n), 2);
  EXPECT_EQ(s.FindLineAt(0x7ffffff0, &n), 3);
}

TEST_F(Hit, ClampingGivesTheNearestLineAboveTheBlock) {
  int32_t line = 0, pos = 0;
  EXPECT_EQ(s.HitTestLine(s.Root(), 300, 0, &line, &pos, false), 0);
  ASSERT_EQ(s.HitTestLine(s.Root(), 300, 0, &line, &pos, true), 1);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(pos, 1);
}

TEST_F(Hit, VisibleLinesAndBaselines) {
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  int32_t first = -1, last = -1;
  ASSERT_EQ(s.GetVisibleLines({0, 200 + Line(1).top, 1000, 200 + Line(1).top + 10}, &first, &last), 1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 1);
  const HtmLineRecord l = Line(0);
  EXPECT_EQ(s.GetLineBaseline(0), l.top + l.ascent * 900 / 1024);
  EXPECT_EQ(s.GetLineBaselineOfBlock(kHtmNone, 0), kHtmNone);
  EXPECT_EQ(s.GetLineCountOfBlock(kHtmNone), 0);
  EXPECT_EQ(s.FindLineOfBlock(s.Root(), DWORD(Line(1).firstPos + 1)), 1);
  EXPECT_EQ(s.GetTextCharOfBlock(s.Root(), DWORD(kHtmNone)), 0);
}

// A ruby group's cell takes half its em below the baseline, a rotated group's half its em
// above it; plain cells of the same size neither.
TEST_F(Flow, RubyAndRotatedCellsReachHalfTheirEmBelowAndAbove) {
  Root(8000);
  const uint32_t kinds[] = {0, kHtmAttrRubyGroup, kHtmAttrRotatedGroup};
  for (uint32_t k : kinds) {
    Text(u"a");
    HtmCharAttr a = Attr(1600);
    a.flags |= k;
    Text(s.Root(), u"b", a);
    Text(u"\n");
  }
  LayoutRoot();
  ASSERT_GE(Lines(), 3);
  const HtmLineRecord plain = Line(0), ruby = Line(1), rotated = Line(2);
  EXPECT_EQ(ruby.descent, plain.descent + 800);
  EXPECT_EQ(ruby.ascent, plain.ascent);
  EXPECT_EQ(rotated.descent, plain.descent);
  EXPECT_EQ(rotated.ascent, plain.ascent) << "the text already reaches above half its em";
}

TEST_F(Flow, TheRaisedAscentIsTheBaselineInEveryMode) {
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  Text(u"a");
  LayoutRoot();
  HtmLineRecord* l = s.GetLineCached(0);
  ASSERT_TRUE(l);
  l->flags |= 64;
  const int32_t expected = l->top + l->ascent;
  for (int mode : {0, 1, 2}) {
    s.CurrentState().textRef = mode;
    EXPECT_EQ(s.GetLineBaseline(0), expected) << mode;
  }
}

TEST_F(Flow, AFloatIsHitThroughItsAnchorAndALayerLeavesTheTextHit) {
  Root(4400);
  Inline(s.Root(), 1000, 2000, 1, 6);
  Text(u"abcdef");
  const int32_t l = Child({0, 0, 4400, 4000}, kHtmBlockLayer);
  ASSERT_TRUE(s.AddLayer(l));
  HtmBlockEntry root;
  ASSERT_TRUE(s.ReadBlockEntry(s.Root(), &root));
  ASSERT_TRUE(s.RepositionSubtree(l, s.Root(), root));
  Text(l, u"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", Attr(200));
  ASSERT_TRUE(s.SelectBlock(l));
  ASSERT_EQ(s.RunLayout(0), 1);
  LayoutRoot();
  int32_t b, line, pos;
  // On the page's text: the text, not the layer over it.
  ASSERT_EQ(s.HitTest(200 + 1000 + 50, 200 + 10, &b, &line, &pos), 1);
  EXPECT_EQ(b, s.Root());
  EXPECT_EQ(s.GetTextCharOfBlock(b, DWORD(pos)), u'a');
  // On the float where nothing else is: the float's anchor.
  ASSERT_EQ(s.HitTest(200 + 500, 200 + 1500, &b, &line, &pos), 1);
  EXPECT_EQ(b, s.Root());
  EXPECT_EQ(line, 0);
  EXPECT_EQ(s.GetTextCharOfBlock(b, DWORD(pos)), 6);
  // On the float where the layer has text: the layer comes before the anchor.
  ASSERT_EQ(s.HitTest(200 + 50, 200 + 10, &b, &line, &pos), 1);
  EXPECT_EQ(b, l);
  EXPECT_EQ(s.GetTextCharOfBlock(b, DWORD(pos)), u'z');
}

}  // namespace
