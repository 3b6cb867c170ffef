// Layout helpers (columns, free intervals, break back-off, offsets, page ends, character tests),
// block chains, run records with their read window, and the order of object lists; the shared
// helpers of the control (outer record chains, the first address, the objects' extent, the
// base address, the context menu's bitmap limit).
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "com/runtime.h"
#include "objectsink.h"
#include "pagepane/htmanimate.h"
#include "pagepane/htmctrlauto.h"
#include "pagepane/htmhelpers.h"
#include "pagepane/htmlayout.h"
#include "pagepane/htmshared.h"
#include "support.h"
#include "textkit/fontlist.h"

namespace {

TEST(LayoutHelpers, ColumnOfPosition) {
  // Width 1000, 3 columns, gap 50: columns of 300, a step of 350.
  EXPECT_EQ(HtmColumnWidth(1000, 3, 50), 300);
  // A position in the gap belongs to the column before it: 349 lies in the gap 300..349 and still
  // gives 1. The end is three whole steps, 3 * 350 = 1050, not the width of 1000, so 1049 is
  // column 3 and 1050 is none.
  struct Case { int32_t x, column; } cases[] = {{0, 1}, {349, 1}, {350, 2}, {699, 2}, {700, 3}, {1049, 3},
                                                {1050, kHtmNone}, {-1, kHtmNone}};
  for (const auto& c : cases) EXPECT_EQ(HtmColumnOfPosition(c.x, 1000, 3, 50), c.column) << c.x;
  // A column count of 0 is an accepted input and gives kHtmNone for a position.
  EXPECT_EQ(HtmColumnOfPosition(5000, 1000, 0, 50), kHtmNone);

  // Bit 1 of flags marks the lines that are counted, here 0, 2 and 5. When the search runs out it
  // gives the line count, 6, and not kHtmNone, so a result has to be compared with the count
  // before it is used as an index.
  std::vector<HtmLineRecord> lines(6);
  lines[0].flags = lines[2].flags = lines[5].flags = 1;
  EXPECT_EQ(HtmColumnStartLine(lines.data(), 6, 0, 2, 3), 2);
  EXPECT_EQ(HtmColumnStartLine(lines.data(), 6, 1, 2, 3), 5);
  EXPECT_EQ(HtmColumnStartLine(lines.data(), 6, 1, 3, 3), 6);  // none follows
  EXPECT_EQ(HtmColumnStartLine(lines.data(), 6, 0, 4, 3), 6);  // past the column count
}

TEST(LayoutHelpers, IntervalRules) {
  // Side 0 is an obstacle that may stand anywhere, 1 one at the left, 2 one at the right. Result 1
  // cuts b back to the obstacle's start, 2 and 3 move a to its end, 0 means they do not meet, and
  // -1 means no room is left and a and b stay as they were. In the first row 10 is free on the
  // left and 80 on the right, so a becomes 20.
  struct Case {
    int side;
    int32_t a, b, start, end;
    int result;
    int32_t a2, b2;
  } cases[] = {
      {0, 0, 100, 10, 20, 3, 20, 100},   // inside, the right part is larger
      {0, 0, 100, 70, 90, 1, 0, 70},     // inside, the left part is larger
      {0, 0, 100, -10, 30, 2, 30, 100},  // ends inside
      {0, 0, 100, 60, 200, 1, 0, 60},    // starts inside
      {0, 0, 100, 200, 300, 0, 0, 100},  // apart
      {0, 0, 100, -10, 200, -1, 0, 100}, // covers it all
      {1, 0, 100, -50, 40, 2, 40, 100},
      {1, 0, 100, -50, 100, -1, 0, 100},
      {1, 0, 100, 150, 160, -1, 0, 100},  // a left obstacle ending past b leaves no room
      {1, 50, 100, 0, 20, 0, 50, 100},
      {2, 0, 100, 60, 200, 1, 0, 60},
      {2, 10, 100, 10, 200, -1, 10, 100},
      {2, 0, 100, 150, 200, 0, 0, 100},
  };
  for (const auto& c : cases) {
    // The -7 shows whether next was written. The obstacle's third value, 555, is handed out for
    // every result other than 0, the refusing -1 included.
    int32_t a = c.a, b = c.b, next = -7;
    int r = HtmFitInterval(c.side, &a, &b, {c.start, c.end, 555}, &next);
    EXPECT_EQ(r, c.result) << c.side << " " << c.start << ".." << c.end;
    EXPECT_EQ(a, c.a2) << c.side << " " << c.start;
    EXPECT_EQ(b, c.b2) << c.side << " " << c.start;
    EXPECT_EQ(next, r != 0 ? 555 : -7);
  }
}

TEST(LayoutHelpers, FloatInSpan) {
  int32_t l = 100, r = 1000;
  EXPECT_EQ(HtmPlaceFloatInSpan(1, &l, &r, 300, 100, 200), 300);
  EXPECT_EQ(l, 300);
  l = 0, r = 1000;
  // For a right float the end moves in first, 1000 - 100 = 900, and the float's 200 are then taken
  // from there, which gives 700.
  EXPECT_EQ(HtmPlaceFloatInSpan(2, &l, &r, 100, 0, 200), 700);
  EXPECT_EQ(r, 900);
  l = 0, r = 1000;
  // Side 0 centres the float between the ends: (1000 - 200) / 2 = 400.
  EXPECT_EQ(HtmPlaceFloatInSpan(0, &l, &r, 0, 0, 200), 400);
  // An inverted span: 50 - 100 would be negative, so r stops at 0, and l is pulled down from 500
  // to r so that the span does not stay inverted.
  l = 500, r = 50;
  EXPECT_EQ(HtmPlaceFloatInSpan(2, &l, &r, 100, 0, 200), 0);  // never below 0
  EXPECT_EQ(r, 0);
  EXPECT_EQ(l, 0);
}

// A float relates to a line span [1000, 5000) between 100 and 500 from its side: clear when it
// misses the line or the span, narrowing when its inner edge lies inside, covering when it
// reaches the far end; the open right end is covered only by a right float past the left end.
TEST(LayoutHelpers, SpanRelations) {
  // Edges that merely touch count as clear. A covering float collapses the span onto the far end
  // from its side, 5000..5000 for a left float and 1000..1000 for a right one. With an open right
  // end, a right float starting at 800 covers because 800 is before the left end 1000, while one
  // starting at 3000 only narrows to 1000..3000.
  const struct {
    HtmRect r;
    int side;
    int32_t right;
    int relation;
    int32_t newLeft, newRight;
  } cases[] = {
      {{0, 500, 2000, 900}, 1, 5000, kHtmSpanClear, 1000, 5000},     // below the line
      {{0, 0, 2000, 100}, 1, 5000, kHtmSpanClear, 1000, 5000},       // ends at its top
      {{0, 0, 1000, 900}, 1, 5000, kHtmSpanClear, 1000, 5000},       // ends at the left end
      {{5000, 0, 6000, 900}, 2, 5000, kHtmSpanClear, 1000, 5000},    // starts at the right end
      {{0, 0, 2000, 900}, 1, 5000, kHtmSpanNarrowed, 2000, 5000},
      {{1500, 0, 2500, 200}, 1, 5000, kHtmSpanNarrowed, 2500, 5000},  // inside the span
      {{4000, 400, 6000, 900}, 2, 5000, kHtmSpanNarrowed, 1000, 4000},
      {{0, 0, 5000, 900}, 1, 5000, kHtmSpanCovered, 5000, 5000},
      {{500, 0, 6000, 900}, 2, 5000, kHtmSpanCovered, 1000, 1000},
      {{0, 0, 9000, 900}, 1, kHtmNone, kHtmSpanNarrowed, 9000, kHtmNone},
      {{800, 0, 9000, 900}, 2, kHtmNone, kHtmSpanCovered, 1000, 1000},
      {{3000, 0, 9000, 900}, 2, kHtmNone, kHtmSpanNarrowed, 1000, 3000},
      {HtmUnsetRect(), 1, 5000, kHtmSpanClear, 1000, 5000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HtmRelateToSpan(c.r, c.side, 100, 500, 1000, c.right), c.relation) << c.r.left << " " << c.side;
    // HtmNarrowSpan works on copies here because it changes both ends in place. Its true covers
    // narrowed and covered alike; what tells them apart afterwards is whether the two ends have
    // met.
    int32_t l = 1000, r = c.right;
    EXPECT_EQ(HtmNarrowSpan(c.r, c.side, 100, 500, &l, &r), c.relation != kHtmSpanClear);
    EXPECT_EQ(l, c.newLeft) << c.r.left << " " << c.side;
    EXPECT_EQ(r, c.newRight) << c.r.left << " " << c.side;
  }
}

TEST(LayoutHelpers, BreakBackOff) {
  // Cells with code 1 are passed over on the way back. From 7 the search stops at the 4 in index
  // 5, from 4 at the 2 in index 2, and from 1 it finds nothing although index 0 holds a 3. A start
  // of 100 is past the 8 codes and gives the same 5 as a start of 7.
  const uint8_t codes[] = {3, 1, 2, 1, 1, 4, 1, 1};
  EXPECT_EQ(HtmBackOffBreak(codes, 8, 7), 5);
  EXPECT_EQ(HtmBackOffBreak(codes, 8, 4), 2);
  EXPECT_EQ(HtmBackOffBreak(codes, 8, 1), kHtmNone);  // index 0 is never a back-off point
  EXPECT_EQ(HtmBackOffBreak(codes, 8, 100), 5);
  EXPECT_EQ(HtmBackOffBreak(nullptr, 0, 3), kHtmNone);
}

TEST(LayoutHelpers, ItemOffsets) {
  std::vector<HtmCharAttr> a(5);
  for (auto& x : a) HtmRunAttrInit(&x);
  // Items 1 and 2 form one group, and the sizes differ so that the result shows which one counts:
  // item 2 is moved by half of 1024, not half of its own 10.
  a[1].flags |= kHtmAttrRubyGroup;
  a[1].size = 1024;
  a[2].flags |= kHtmAttrRubyGroup;
  a[2].size = 10;
  a[4].flags |= kHtmAttrRotatedGroup;
  a[4].size = 2048;
  EXPECT_EQ(HtmItemVerticalOffset(a.data(), 5, 0, 77, 0, false), 77);
  EXPECT_EQ(HtmItemVerticalOffset(a.data(), 5, 2, 100, 0, true), 100 + 512);  // the group's first item
  // With the last argument false a share of the group's size is added on top: 124 for 1024, and in
  // the rotated group below 248 for 2048. Item 0, in no group, keeps its 77 with the same
  // argument.
  EXPECT_EQ(HtmItemVerticalOffset(a.data(), 5, 2, 100, 0, false), 100 + 512 + 124);
  EXPECT_EQ(HtmItemVerticalOffset(a.data(), 5, 4, 100, 30, false), 1024 + 100 - 30 + 248);
  // An index past the 5 items gives the base offset back unchanged.
  EXPECT_EQ(HtmItemVerticalOffset(a.data(), 5, 9, 5, 0, false), 5);
}

// The whole height goes into ascent and the other fields stay zero, so a line's bottom is simply
// top + height.
HtmLineRecord Line(int32_t top, int32_t height, int32_t flags = 0) {
  HtmLineRecord l{};
  l.top = top;
  l.ascent = height;
  l.flags = flags;
  return l;
}

TEST(LayoutHelpers, PageEnd) {
  // Page 0..1000; lines of 300: the line 900..1200 is cut.
  std::vector<HtmLineRecord> lines = {Line(0, 300), Line(300, 300), Line(600, 300), Line(900, 300)};
  // Starts as true so that the EXPECT_FALSE below proves that the function wrote it.
  bool last = true;
  // The previous line ends 100 above the bottom, under a quarter page: after it.
  EXPECT_EQ(HtmFindPageEnd(lines.data(), 4, 0, 1000, nullptr, 0, &last), 900);
  EXPECT_FALSE(last);
  // Lines of 400: the previous ends 200 above (under 250), after it too.
  lines = {Line(0, 400), Line(400, 400), Line(800, 400)};
  EXPECT_EQ(HtmFindPageEnd(lines.data(), 3, 0, 1000, nullptr, 0, &last), 800);
  // The previous line ends 400 above the bottom: a block top at least a quarter above wins.
  lines = {Line(0, 600), Line(600, 600)};
  const int32_t tops[] = {kHtmNone, 500, 700};
  EXPECT_EQ(HtmFindPageEnd(lines.data(), 2, 0, 1000, tops, 3, &last), 500);
  // A top at 900 is just 100 above the bottom, less than the quarter of 250, so the end falls back
  // to 600, where the previous line ends.
  const int32_t lowTops[] = {900};
  EXPECT_EQ(HtmFindPageEnd(lines.data(), 2, 0, 1000, lowTops, 1, &last), 600);
  // A break-before line inside the page moves the end to it.
  lines = {Line(0, 100), Line(100, 100, 8), Line(200, 100)};
  EXPECT_EQ(HtmFindPageEnd(lines.data(), 3, 0, 1000, nullptr, 0, &last), 100);
  EXPECT_FALSE(last);
  lines = {Line(0, 100), Line(100, 100)};
  // When no line is cut, the end is the full page bottom, 1000, and not the bottom of the last
  // line at 200.
  EXPECT_EQ(HtmFindPageEnd(lines.data(), 2, 0, 1000, nullptr, 0, &last), 1000);
  EXPECT_TRUE(last);
}

TEST(LayoutHelpers, CharacterTests) {
  // The values sit on both sides of each border. 0xff65 is an exception inside the half-width
  // range 0xff61..0xff9f, and the ASCII parenthesis 0x28 counts as half-width but not as a
  // bracket.
  struct Case { uint16_t c; bool half, bracket; } cases[] = {
      {0x41, true, false},    {0xff, true, false},    {0x100, false, false}, {0xff61, true, false},
      {0xff65, false, false}, {0xff9f, true, false},  {0xffa0, false, false}, {0x3042, false, false},
      {0x2018, false, true},  {0x201d, false, true},  {0x3008, false, true}, {0x3011, false, true},
      {0x3012, false, false}, {0x3014, false, true},  {0xff08, false, true}, {0xff3d, false, true},
      {0xff5b, false, true},  {0xff5c, false, false}, {0x28, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HtmIsHalfWidthChar(c.c), c.half) << std::hex << c.c;
    EXPECT_EQ(HtmIsBracketChar(c.c), c.bracket) << std::hex << c.c;
  }
  // Both ends of the steep ranges 450..1350 and 2250..3150 are inside them.
  struct Angle { uint16_t a; bool steep; } angles[] = {{0, false}, {449, false}, {450, true}, {1350, true}, {1351, false},
                                                        {2249, false}, {2250, true}, {3150, true}, {3151, false}};
  for (const auto& a : angles) EXPECT_EQ(HtmIsSteepAngle(a.a), a.steep) << a.a;
}

// A new store with a root block for each test. The fatal assertions in SetUp keep a test body from
// running on a store that did not open.
class Chains : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.Open());
    ASSERT_NE(s.CreateRootBlock(), kHtmNone);
  }
  // The position in outer is relative to the parent, which is what lets PlaceThroughChain add the
  // offsets up. The size is a fixed 100 by 100.
  int32_t Child(int32_t parent, int32_t dx, int32_t dy) {
    HtmBlockEntry e;
    HtmBlockEntryInit(&e);
    e.parent = parent;
    e.outer = {dx, dy, dx + 100, dy + 100};
    return s.NewBlock(e, nullptr);
  }
  CHtmBlockStore s;
};

TEST_F(Chains, NestedPlacementAndCap) {
  const int32_t a = Child(s.Root(), 10, 20), b = Child(a, 100, 200), c = Child(b, 1000, 2000);
  ASSERT_NE(c, kHtmNone);
  HtmBlockEntry root;
  ASSERT_TRUE(s.ReadBlockEntry(s.Root(), &root));
  HtmBlockEntry e;
  ASSERT_TRUE(s.PlaceThroughChain(c, &e));
  // The offsets of a, b and c add up to 10 + 100 + 1000 = 1110 across and 20 + 200 + 2000 = 2220
  // down, on top of the root's own corner. The size is not touched by the sum.
  EXPECT_EQ(e.placed.left, root.outer.left + 1110);
  EXPECT_EQ(e.placed.top, root.outer.top + 2220);
  EXPECT_EQ(e.placed.right - e.placed.left, 100);
  // GetBlockChain is given no length, so the array must hold kMaxChain entries. It is filled from
  // the block outwards, with the root last.
  int32_t ids[CHtmBlockStore::kMaxChain];
  EXPECT_EQ(s.GetBlockChain(s.Root(), ids), 1);
  EXPECT_EQ(s.GetBlockChain(c, ids), 4);
  EXPECT_EQ(ids[0], c);
  EXPECT_EQ(ids[3], s.Root());
  EXPECT_TRUE(CHtmBlockStore::IsPlainChildEntry(e));
  EXPECT_FALSE(CHtmBlockStore::IsPlainChildEntry(root));

  // The chain is now 134 blocks long: the root, a, b, c and 130 more. The result is capped at
  // kMaxChain, and the inner end is the part that is kept, so a capped chain does not reach the
  // root.
  int32_t deep = c;
  for (int i = 0; i < 130; ++i) deep = Child(deep, 1, 1);
  ASSERT_NE(deep, kHtmNone);
  EXPECT_EQ(s.GetBlockChain(deep, ids), CHtmBlockStore::kMaxChain);
  EXPECT_EQ(ids[0], deep);
  EXPECT_EQ(s.GetBlockChain(kHtmNone, ids), 0);
}

TEST_F(Chains, ObjectOrder) {
  const int32_t host = Child(s.Root(), 0, 0);
  auto order = [&] {
    std::vector<int32_t> out;
    HtmObjectEntry o;
    for (DWORD i = 0; i < s.GetObjectCount(host); ++i)
      if (s.ReadObjects(host, i, 1, &o) == 1) out.push_back(o.block);
    return out;
  };
  // The fields are block, key, the block to stand before and the block to stand after. The numbers
  // from 501 on were not created with NewBlock; the list takes them as they are.
  ASSERT_TRUE(s.InsertObject(host, {501, 10, kHtmNone, kHtmNone}));
  ASSERT_TRUE(s.InsertObject(host, {502, 5, kHtmNone, kHtmNone}));
  ASSERT_TRUE(s.InsertObject(host, {503, 10, kHtmNone, kHtmNone}));
  ASSERT_TRUE(s.InsertObject(host, {504, 10, kHtmNone, kHtmNone}));  // after both equal keys
  EXPECT_EQ(order(), (std::vector<int32_t>{502, 501, 503, 504}));
  ASSERT_TRUE(s.InsertObject(host, {505, 10, 501, kHtmNone}));  // before 501
  ASSERT_TRUE(s.InsertObject(host, {506, 10, kHtmNone, 503}));  // after 503
  ASSERT_TRUE(s.InsertObject(host, {507, 10, 999, kHtmNone}));  // unknown: by key
  // Block 501 has key 10, so placing 508 with key 7 before it by name is refused in favour of the
  // key order, and 508 lands between 502 (key 5) and 505 (key 10).
  ASSERT_TRUE(s.InsertObject(host, {508, 7, 501, kHtmNone}));   // neighbour of another key: by key
  EXPECT_EQ(order(), (std::vector<int32_t>{502, 508, 505, 501, 503, 506, 504, 507}));
}

TEST(RunStore, ReplaceWindowAndRandomAgreement) {
  CHtmRunStore runs;
  ASSERT_TRUE(runs.Open());
  const int32_t b0 = runs.AddBlock(), b1 = runs.AddBlock();
  ASSERT_NE(b1, kHtmNone);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(runs.Put(b0, {i, 1, 1000 + i, 0}));
  // Put replaces a record with an equal key, here 1007, in its place instead of appending, so the
  // count stays 100.
  ASSERT_TRUE(runs.Put(b0, {-1, 2, 1000 + 7, 9}));
  EXPECT_EQ(runs.Count(b0), 100u);
  EXPECT_EQ(runs.Get(b0, 7).style, 9);
  EXPECT_EQ(runs.Get(b0, 5).key, 1005);
  // A read outside the window loads 32 records starting at the index asked for. Get(5) gives
  // 5..36, so 40 is outside; Get(40) then gives 40..71, and 39 just before it is gone.
  EXPECT_TRUE(runs.Holds(b0, 36));
  EXPECT_FALSE(runs.Holds(b0, 40));
  EXPECT_EQ(runs.Get(b0, 40).key, 1040);
  EXPECT_TRUE(runs.Holds(b0, 71));
  EXPECT_FALSE(runs.Holds(b0, 39));
  EXPECT_FALSE(runs.Holds(b1, 45));  // the window knows its block
  EXPECT_EQ(runs.Get(b1, 0).key, 0);  // nothing there: zeros
  EXPECT_EQ(runs.Get(b0, 100).key, 0);
  // 90 + 11 = 101 goes past the 100 records, and the deletion is refused as a whole. Replace,
  // unlike Put, adds nothing when the key is not there.
  EXPECT_FALSE(runs.Delete(b0, 90, 11));
  EXPECT_FALSE(runs.Replace(b1, {0, 0, 1, 0}));

  // Random reads, writes and deletions over two blocks against a plain model.
  std::mt19937 rng(11);
  std::vector<HtmRunRecord> model[2];
  // The model is copied from the store so that both start equal. The keys drawn below are 0..149
  // and cannot meet the 1000..1099 already present.
  for (int i = 0; i < 100; ++i) model[0].push_back(runs.Get(b0, i));
  const int32_t blocks[2] = {b0, b1};
  for (int step = 0; step < 3000; ++step) {
    const int which = rng() % 2;
    auto& m = model[which];
    const int32_t b = blocks[which];
    switch (rng() % 4) {
      case 0: {
        // A braced list is evaluated from left to right, so the order of the rng calls is fixed
        // and a failing step can be repeated with the same seed.
        HtmRunRecord r{int32_t(rng() % 1000), 1, int32_t(rng() % 150), int32_t(step)};
        ASSERT_TRUE(runs.Put(b, r));
        bool replaced = false;
        for (size_t i = m.size(); i-- > 0;)
          if (m[i].key == r.key) {
            m[i] = r;
            replaced = true;
            break;
          }
        if (!replaced) m.push_back(r);
        break;
      }
      case 1:
        if (!m.empty()) {
          // The check for an empty model above also guards the remainder by m.size(). A length of
          // 0 must succeed, and at + n can pass the end by one, which must be refused with nothing
          // deleted.
          const DWORD at = rng() % m.size(), n = rng() % 3;
          const bool fits = at + n <= m.size();
          ASSERT_EQ(runs.Delete(b, at, n), fits);
          if (fits) m.erase(m.begin() + at, m.begin() + at + n);
        }
        break;
      default: {
        // Up to two places past the end are read as well, where the store must answer with a zero
        // record. Adding 2 also keeps the divisor above zero for an empty block.
        const DWORD i = rng() % (m.size() + 2);
        const HtmRunRecord got = runs.Get(b, i);
        const HtmRunRecord want = i < m.size() ? m[i] : HtmRunRecord{};
        ASSERT_EQ(got.key, want.key) << step;
        ASSERT_EQ(got.style, want.style) << step;
        ASSERT_EQ(got.first, want.first) << step;
      }
    }
    ASSERT_EQ(runs.Count(b), m.size());
  }
}

}  // namespace

namespace {

TEST_F(Chains, HitTestBlocksDeepestLast) {
  // Root holds a and b (overlapping, b later); b holds c.
  auto object = [&](int32_t parent, const HtmRect& r) {
    HtmBlockEntry e;
    HtmBlockEntryInit(&e);
    e.parent = parent;
    e.outer = r;
    e.placed = r;
    const int32_t id = s.NewBlock(e, nullptr);
    EXPECT_TRUE(s.WriteBlockEntry(id, e));
    EXPECT_TRUE(s.InsertObject(parent, {id, 0, kHtmNone, kHtmNone}));
    return id;
  };
  HtmBlockEntry root;
  ASSERT_TRUE(s.ReadBlockEntry(s.Root(), &root));
  root.placed = {0, 0, 10000, 10000};
  ASSERT_TRUE(s.WriteBlockEntry(s.Root(), root));
  const int32_t a = object(s.Root(), {100, 100, 600, 600});
  const int32_t b = object(s.Root(), {400, 400, 900, 900});
  const int32_t c = object(b, {450, 450, 500, 500});
  // The right and bottom edges belong to a block: (500, 500) is the corner of c and still hits it.
  // (550, 550) lies in both a and b, and b wins as the later one. Outside the root the output is
  // not written, so -99 stays.
  struct Case { int32_t x, y, want; } cases[] = {
      {150, 150, a}, {500, 500, c}, {550, 550, b}, {700, 700, b}, {5000, 5000, s.Root()}, {-5, -5, -99}};
  for (const auto& k : cases) {
    int32_t out = -99;
    s.HitTestBlocks(s.Root(), k.x, k.y, &out);
    EXPECT_EQ(out, k.want) << k.x << "," << k.y;
  }
  EXPECT_EQ(s.GetCellCountOfBlock(kHtmNone), 1u);
}

TEST_F(Chains, DeleteCellsKeepsStoresInStep) {
  const int32_t b = Child(s.Root(), 0, 0);
  // SetRunText and DeleteCells take no block; they work on the selected one, so this has to come
  // first.
  ASSERT_TRUE(s.SelectBlock(b));
  const std::u16string text = u"abcdefgh";
  std::vector<HtmCharAttr> attrs(text.size());
  for (size_t i = 0; i < attrs.size(); ++i) {
    HtmRunAttrInit(&attrs[i]);
    // Each attribute carries its character's index, so a mismatch between the text and the
    // attributes after a deletion shows: f must still have 5 and g 6.
    attrs[i].spacing = int32_t(i);
  }
  // The new block may already hold cells, so positions are counted from its present length, where
  // the text is added.
  const DWORD base = s.GetCellCountOfBlock(b);
  ASSERT_TRUE(s.SetRunText(DWORD(text.size()), reinterpret_cast<const HtmTextUnit*>(text.data()), attrs.data()));
  ASSERT_TRUE(s.DeleteCells(base + 2, 3));  // "cde"
  EXPECT_EQ(s.GetCellCountOfBlock(b), base + 5);
  EXPECT_EQ(s.HtmTextCharAt(base + 2), u'f');
  EXPECT_EQ(s.GetCharAttr(base + 2).spacing, 5);
  // After the first deletion a, b, f, g, h are left, and base + 4 is the h. The length of 100 is
  // reduced to that one cell instead of failing.
  ASSERT_TRUE(s.DeleteCells(base + 4, 100));  // cut to fit
  EXPECT_EQ(s.GetCellCountOfBlock(b), base + 4);
  EXPECT_EQ(s.HtmTextCharAt(base + 3), u'g');
  EXPECT_EQ(s.GetCharAttr(base + 3).spacing, 6);
}

}  // namespace

namespace {

TEST_F(Chains, PlacementUpdateAndFlaggedRects) {
  const int32_t a = Child(s.Root(), 10, 20), b = Child(a, 100, 200);
  HtmBlockEntry e;
  ASSERT_TRUE(s.ReadBlockEntry(b, &e));
  // Only outer is changed, so placed is out of date until UpdateBlockPlacement derives it from the
  // parent and stores it. The way through the whole chain must give the same place.
  e.outer = {300, 400, 350, 450};
  ASSERT_TRUE(s.UpdateBlockPlacement(b, &e));
  HtmBlockEntry stored, viaChain;
  ASSERT_TRUE(s.ReadBlockEntry(b, &stored));
  ASSERT_TRUE(s.PlaceThroughChain(b, &viaChain));
  EXPECT_EQ(stored.placed.left, viaChain.placed.left);
  EXPECT_EQ(stored.placed.top, viaChain.placed.top);
  EXPECT_EQ(stored.placed.right - stored.placed.left, 50);
  EXPECT_TRUE(s.UpdateBlockPlacement(b, &stored));  // unchanged: nothing to write
  HtmBlockEntry top;
  ASSERT_TRUE(s.ReadBlockEntry(s.Root(), &top));
  EXPECT_FALSE(s.UpdateBlockPlacement(s.Root(), &top));  // the top block has no parent to follow

  // Inline blocks in the object lists, one nested in another, one without a placement.
  auto inlineAt = [&](int32_t parent, const HtmRect& r) {
    const int32_t id = s.NewInlineBlock(parent, 10, 10, 0);
    HtmBlockEntry x;
    EXPECT_TRUE(s.ReadBlockEntry(id, &x));
    x.placed = r;
    EXPECT_TRUE(s.WriteBlockEntry(id, x));
    return id;
  };
  // The plain blocks a and b exist by now but do not count, so the result is still the unset
  // rectangle.
  EXPECT_EQ(s.CollectFlaggedRects(s.Root()).left, kHtmNone);
  const int32_t o1 = inlineAt(s.Root(), {100, 100, 200, 200});
  inlineAt(o1, {150, 50, 400, 120});
  inlineAt(s.Root(), HtmUnsetRect());
  // The union takes the nested block even where it sticks out of its parent: top 50 and right 400
  // come from it, left 100 and bottom 200 from o1. The block without a placement must not pull any
  // edge.
  const HtmRect u = s.CollectFlaggedRects(s.Root());
  EXPECT_EQ(u.left, 100);
  EXPECT_EQ(u.top, 50);
  EXPECT_EQ(u.right, 400);
  EXPECT_EQ(u.bottom, 200);
}

}  // namespace

namespace {

TEST(RunMetrics, WidthGroups) {
  std::vector<uint16_t> fonts(600, 0);
  fonts[0] = 3;
  fonts[1] = 3;
  fonts[2] = 0;  // joins
  fonts[3] = 4;  // font change
  // A font of 0 does not end a group, so the cells 0..2 stay together and the 4 at index 3 ends
  // it. The result is the index after the last cell.
  EXPECT_EQ(HtmWidthGroupEnd(fonts.data(), 600, 0), 3u);
  for (auto& f : fonts) f = 5;
  EXPECT_EQ(HtmWidthGroupEnd(fonts.data(), 600, 0), 256u);  // at most 256 cells
  // 500 + 256 would pass the end, so the group stops at the 600 cells. A start at the end gives an
  // empty group.
  EXPECT_EQ(HtmWidthGroupEnd(fonts.data(), 600, 500), 600u);
  EXPECT_EQ(HtmWidthGroupEnd(fonts.data(), 600, 600), 600u);
}

// Stands in for the text library through plain function pointers, which carry no object, so the
// counters are static. The handles 0x10 (the created font) and 0x20 (the one selected before) are
// compared but not dereferenced.
struct FakeText {
  static int selects, deletes;
  static void* Create(void*, int, const HtmStyleRecord*, HtmMeasureRecord* a, HtmMeasureRecord*, int, int, int) {
    // A font is handed out only for a scale of 1024, so a wrong measure record makes the measuring
    // fail visibly.
    return a->scale == 1024 ? reinterpret_cast<void*>(0x10) : nullptr;
  }
  // Only the font that Create returned is counted, so deleting the previously selected one by
  // mistake would leave the count too low.
  static int Delete(void*, void* f) { return deletes += f == reinterpret_cast<void*>(0x10); }
  static void* Select(void*, void* f) {
    ++selects;
    return f == reinterpret_cast<void*>(0x10) ? reinterpret_cast<void*>(0x20) : nullptr;
  }
  static int Advances(void*, const HtmStyleRecord*, int, const uint16_t* codes, int n, int, int, int32_t* out, int, int) {
    for (int i = 0; i < n; ++i) out[i] = codes[i] < 256 ? 512 : 1024;
    return n;
  }
  // Returning 0 advances for n codes stands for a failed call.
  static int Fail(void*, const HtmStyleRecord*, int, const uint16_t*, int, int, int, int32_t*, int, int) { return 0; }
};
int FakeText::selects = 0, FakeText::deletes = 0;

TEST(RunMetrics, MeasureThroughTheLibraryOrEm) {
  HtmStyleRecord style{};
  const HtmTextUnit codes[] = {'A', 0x3042, 0x6f22};
  const int32_t em[] = {400, 400, 800};
  int32_t w[3];
  HtmMeasureCalls calls{nullptr, FakeText::Create, FakeText::Delete, FakeText::Select, FakeText::Advances};
  // Advances come in units of 1024 to the em and are scaled to each cell's own em: 512 * 400 /
  // 1024 = 200 for the A, 1024 * 800 / 1024 = 800 for the last.
  EXPECT_TRUE(HtmMeasureGroup(&calls, nullptr, &style, codes, 3, em, w));
  EXPECT_EQ(w[0], 200);
  EXPECT_EQ(w[1], 400);
  EXPECT_EQ(w[2], 800);
  EXPECT_EQ(FakeText::selects, 2);  // the group's font, then the previous one again
  EXPECT_EQ(FakeText::deletes, 1);
  calls.advances = FakeText::Fail;
  EXPECT_FALSE(HtmMeasureGroup(&calls, nullptr, &style, codes, 3, em, w));
  // On failure the output is still filled, with the em widths, so the 200 of the first call is
  // replaced by 400.
  EXPECT_EQ(w[0], 400);
  EXPECT_EQ(FakeText::deletes, 2);  // the font is deleted on failure too
  // The library as installed, on the fixed-pitch face: half-width half the em, the rest whole.
  const HtmMeasureCalls* real = HtmDefaultMeasureCalls();
  ASSERT_NE(real->advances, nullptr);
  EXPECT_FALSE(HtmMeasureGroup(real, nullptr, &style, codes, 3, em, w));  // no text context
  EXPECT_EQ(w[1], 400);
  TKSETUP setup{};
  TkDefaultSetup(&setup);
  HTKCONTEXT context = TkCreateContext(&setup);
  ASSERT_NE(context, nullptr);
  const char16_t face[] = u"ＭＳ ゴシック";
  // The copy leaves out the terminating zero; it is there because style was zero-initialised.
  for (size_t i = 0; face[i]; ++i) style.font.lfFaceName[i] = face[i];
  // A negative height asks for the character height instead of the cell height.
  style.font.lfHeight = -16;
  EXPECT_TRUE(HtmMeasureGroup(real, context, &style, codes, 3, em, w));
  EXPECT_EQ(w[0], 200);
  EXPECT_EQ(w[1], 400);
  EXPECT_EQ(w[2], 800);
  TkReleaseContext(context);
}

}  // namespace

namespace {

TEST(SharedHelpers, OuterChainsOfKindsSixAndFiftyTwo) {
  HtmOuterRecord a{0, nullptr, 0, 6}, b{0, nullptr, 0, 52}, c{0, nullptr, 0, 7};
  EXPECT_TRUE(HtmAllOuterOfKinds(nullptr)) << "an empty chain";
  a.next = &b;
  EXPECT_TRUE(HtmAllOuterOfKinds(&a));
  // One record of another kind, even at the far end, is enough for a no.
  b.next = &c;
  EXPECT_FALSE(HtmAllOuterOfKinds(&a));
  b.next = &a;  // a chain that comes back on itself ends
  EXPECT_TRUE(HtmAllOuterOfKinds(&a));
}

TEST(SharedHelpers, TheFirstAddressIsKeptOnce) {
  CHtmDocument document(nullptr);
  // A null address is ignored and does not use up the one chance to set it, so the next call still
  // takes effect.
  HtmSetFirstAddress(&document, nullptr);
  EXPECT_TRUE(document.m_strFirstAddress.empty());
  HtmSetFirstAddress(&document, "http://127.0.0.1/a.html");
  HtmSetFirstAddress(&document, "http://127.0.0.1/b.html");
  EXPECT_EQ(document.m_strFirstAddress, "http://127.0.0.1/a.html");
  HtmSetFirstAddress(nullptr, "http://127.0.0.1/c.html");
}

TEST(SharedHelpers, ABaseAddressGivenTwiceKeepsTheSecond) {
  RecordingSink sink;
  // The leading blanks and the line break inside the second address are dropped, and &#119; is
  // decoded to w, which gives two/x.html.
  ParseNow("<base href=\" \r\nhttp://h.test/one/\"><base href=\"  http://h.test/t&#119;o/\r\nx.html\">", sink);
  EXPECT_EQ(sink.GetBaseURL(), "http://h.test/two/x.html");
}

// The objects' extent is rebuilt from where the blocks stand now: a centred picture laid out
// wide widens nothing once the page is narrowed again.
TEST(SharedHelpers, TheObjectExtentFollowsTheBlocksAsTheyAreNow) {
  LaidOutPage page;
  ASSERT_TRUE(page.Open("<center><img width=40 height=20></center>text", 90000));
  CHtmBlockStore& s = page.store;
  const LONG wide = s.GetContentSize().cx;
  ASSERT_GE(wide, 90000);
  // The width goes from 90000 to 12000 and the height stays open. Centred in the wide page the
  // picture stood near 45000, so an extent that kept its old place would fail the limit of 20000
  // below.
  page.layout->ResizeRoot({0, 0, 12000, kHtmNone});
  const LONG narrow = s.GetContentSize().cx;
  EXPECT_LT(narrow, 20000) << "the picture's old place at " << wide;
  // A stale rectangle goes when the extent is rebuilt.
  s.AddObjectRect({0, 0, 500000, 400000});
  ASSERT_GT(s.GetContentSize().cx, 500000);
  s.RecomputeObjectExtent();
  EXPECT_EQ(s.GetContentSize().cx, narrow);
}

TEST(SharedHelpers, WithoutTheContextMenuConvertedBitmapsGoBackToFifty) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  auto* control = new CHtmControlAuto;
  HtmSetBitmapLimit(7);
  control->SetEnableShortCutMenu(true);
  EXPECT_EQ(HtmBitmapLimit(), 7);
  control->SetEnableShortCutMenu(false);
  EXPECT_EQ(HtmBitmapLimit(), 50);
  // Both start at 1 so that the zeros below show that GetLimits wrote them.
  size_t memory = 1, count = 1;
  CHtmImageCache::Get().GetLimits(&memory, &count);
  EXPECT_EQ(memory, 0u);
  EXPECT_EQ(count, 0u);
  // The cache is shared by the whole process, so it is given limits again; left at zero they would
  // carry over into later tests.
  CHtmImageCache::Get().SetLimits(8 * 1024 * 1024, 200);
  control->Release();
  CoUninitialize();
}

}  // namespace

