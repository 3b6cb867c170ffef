// The block store's small utilities on pages parsed and laid out for real: embedded
// sub-records, marked runs, re-applied attributes, object lists, readiness, object rectangles
// in pixels and multi-column resizing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objectsink.h"
#include "pagepane/htmblock.h"
#include "pagepane/htmshared.h"

namespace {

// The tests run a block store over short pages that were parsed and laid out, then compare return
// codes, text cells and rectangles with worked-out values. The helpers build the parallel text and
// attribute arrays that a run needs, and the fixture adds a nested block for tests that append to
// or resize a block other than the root. Cell reads take only a position and go to the currently
// selected block, so tests select a block before reading its text length or cells.
std::vector<HtmTextUnit> Units(const std::u16string& s) { return std::vector<HtmTextUnit>(s.begin(), s.end()); }

// Each cell is initialised first and the flags are then OR-ed in, so whatever the initialiser sets
// survives. The result needs as many entries as the text run it accompanies.
std::vector<HtmCharAttr> Attrs(size_t n, uint32_t flags = 0, uint16_t style = 0) {
  std::vector<HtmCharAttr> a(n);
  for (auto& r : a) {
    HtmRunAttrInit(&r);
    r.flags |= flags;
    r.style = style;
  }
  return a;
}

// A flow block of its own under the page's root, as a nested box gets.
int32_t FirstNestedBlock(CHtmBlockStore& s) {
  // Any failing step yields kHtmNone, which the fixture checks. The block is selected before its
  // text is set because SetRunText takes no block id.
  HtmBlockEntry e;
  HtmBlockEntryInit(&e);
  e.parent = s.Root();
  e.outer = {1000, 500, 6000, 4000};
  e.margins = {100, 100, 100, 100};
  const int32_t id = s.NewBlock(e, nullptr);
  if (id == kHtmNone || !s.SelectBlock(id)) return kHtmNone;
  // The -1 drops the literal's terminating zero, which would otherwise be stored as a fifteenth
  // cell after the 14 characters.
  std::vector<HtmTextUnit> u(std::begin(u"words in a box"), std::end(u"words in a box") - 1);
  std::vector<HtmCharAttr> a = Attrs(u.size());
  return s.SetRunText(DWORD(u.size()), u.data(), a.data()) && s.SelectAndLayout(id, true) >= 0 ? id : kHtmNone;
}

// Collects the positions of records in the current block, so the caller selects the block first. A
// record opens with 31, holds its whole length in the next cell and closes with 31. A 31 without a
// matching close at that distance is not counted.
std::vector<DWORD> RecordStarts(CHtmBlockStore& s) {
  std::vector<DWORD> at;
  const int32_t length = s.CurrentState().textLength;
  for (DWORD p = 0; p < DWORD(length); ++p)
    if (s.HtmTextCharAt(p) == 31 && s.HtmTextCharAt(p + s.HtmTextCharAt(p + 1) - 1) == 31) {
      at.push_back(p);
      // Jumps to the closing 31, which must not be taken for another opening. For a record at 4
      // with length 8, p becomes 11 and the loop's increment moves on to 12.
      p += s.HtmTextCharAt(p + 1) - 1;
    }
  return at;
}

// A laid-out page with a flow block of its own under the root.
class BoxPage : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the box
    // without checking it again.
    ASSERT_TRUE(page.Open("before <b>the box</b> after"));
    box = FirstNestedBlock(s);
    ASSERT_NE(box, kHtmNone);
  }
  LaidOutPage page;
  // A reference into page, so page has to be declared before it: members are initialised in
  // declaration order.
  CHtmBlockStore& s = page.store;
  int32_t box = kHtmNone;
};

TEST(BlockUtil, SubRecordsOfParagraphRecords) {
  LaidOutPage page;
  ASSERT_TRUE(page.Open("<p>one</p><p>two</p>"));
  CHtmBlockStore& s = page.store;
  ASSERT_TRUE(s.SetParagraphAlignment(s.Root(), 2));
  const int32_t values[6] = {10, 20, 30, 40, 0, 0};
  ASSERT_TRUE(s.SetParagraphIndents(s.Root(), values));
  // RecordStarts and the cell reads below work on the current block, so the root is selected
  // explicitly after the paragraph calls.
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  const std::vector<DWORD> records = RecordStarts(s);
  ASSERT_FALSE(records.empty());
  bool sawAlign = false, sawIndents = false;
  for (DWORD r : records) {
    // A found sub-record is a text position: its key is there, its length in the next cell and its
    // values from the third cell on. The length counts the key and itself, so one alignment value
    // gives 3 and six indents give 8.
    const DWORD align = s.FindSubRecord(r, 1), indents = s.FindSubRecord(r, 2);
    if (align != DWORD(kHtmNone)) {
      sawAlign = true;
      EXPECT_EQ(s.HtmTextCharAt(align), 1);
      EXPECT_EQ(s.HtmTextCharAt(align + 1), 3) << "the key, its length and one value";
      EXPECT_GT(align, r);
      // The record's length cell bounds the search result: a sub-record has to lie inside its own
      // record, not in a later one.
      EXPECT_LT(align, r + s.HtmTextCharAt(r + 1));
    }
    if (indents != DWORD(kHtmNone)) {
      sawIndents = true;
      EXPECT_EQ(s.HtmTextCharAt(indents + 1), 8);
      EXPECT_EQ(s.HtmTextCharAt(indents + 2), 10);
    }
    EXPECT_EQ(s.FindSubRecord(r, 9), DWORD(kHtmNone));
    EXPECT_EQ(s.FindSubRecord(r, 31), DWORD(kHtmNone)) << "the list's end is no sub-record";
  }
  EXPECT_TRUE(sawAlign);
  EXPECT_TRUE(sawIndents);
  // A position that holds no record, and positions past the text.
  EXPECT_EQ(s.FindSubRecord(records.front() + 2, 1), DWORD(kHtmNone));
  EXPECT_EQ(s.FindSubRecord(900000, 1), DWORD(kHtmNone));
}

// The last argument picks the mark: false gives 0x200, true gives 0x400. The other mark is removed
// and unrelated bits stay, so 0x400 | 64 marked with false ends as 0x200 | 64.
TEST_F(BoxPage, MarkedRunsCarryExactlyOneMark) {
  const int32_t cell = box;
  const struct {
    int32_t block;  // kHtmNone: the root, through its append buffer
    uint32_t before;
    bool second;
    uint32_t expected;
  } cases[] = {
      {cell, 0, false, 0x200},
      {cell, 0x400 | 64, false, 0x200 | 64},
      {cell, 0x200, true, 0x400},
      {kHtmNone, 0, true, 0x400},
      {kHtmNone, 0x600, false, 0x200},
  };
  for (const auto& c : cases) {
    const int32_t id = c.block == kHtmNone ? s.Root() : c.block;
    ASSERT_TRUE(s.SelectBlock(id));
    // Runs are appended, so the old text length is where the new cells begin. It is read afresh in
    // each pass because earlier cases have lengthened the same blocks.
    const DWORD at = DWORD(s.CurrentState().textLength);
    std::vector<HtmTextUnit> u = Units(u"xyz");
    std::vector<HtmCharAttr> a = Attrs(3, c.before);
    ASSERT_TRUE(s.MarkRun(id, 3, u.data(), a.data(), c.second));
    // Text for the root may still sit in the append buffer; it has to be flushed before the cells
    // can be read by position.
    ASSERT_TRUE(s.FlushAppendBuffer());
    for (DWORD i = 0; i < 3; ++i) {
      EXPECT_EQ(s.HtmTextCharAt(at + i), u[i]);
      EXPECT_EQ(s.GetCharAttr(at + i).flags & (0x600 | 64), c.expected) << id << " " << c.before;
    }
  }
  std::vector<HtmTextUnit> u = Units(u"q");
  std::vector<HtmCharAttr> a = Attrs(1);
  EXPECT_FALSE(s.MarkRun(kHtmNone, 1, u.data(), a.data(), false));
  EXPECT_FALSE(s.MarkRun(cell, 0, u.data(), a.data(), false)) << "nothing stored";
}

TEST_F(BoxPage, ReappliedAttributesDropTheOldFacesAndKeepTheRest) {
  const int32_t cell = box;
  // Styles 2 and 3 are used below, so the page's style table must hold at least four entries.
  ASSERT_GT(s.GetStyleCount(), 3u);
  ASSERT_TRUE(s.SelectBlock(cell));
  const DWORD at = DWORD(s.CurrentState().textLength);
  std::vector<HtmTextUnit> u = Units(u"abcdef");
  std::vector<HtmCharAttr> a = Attrs(6, 0, 2);
  // Cells 0 to 2 keep style 2 and cells 3 to 5 get style 3, so one call can show both a face that
  // is reset and one that is left alone.
  a[3].style = a[4].style = a[5].style = 3;
  ASSERT_TRUE(s.MarkRun(cell, 6, u.data(), a.data(), false));
  const DWORD end = at + 6;
  // Without the reset switch nothing changes its face; the cells are measured again.
  ASSERT_EQ(s.ReapplyAttributes(at, end, false, 2, 3), 1);
  for (DWORD i = 0; i < 6; ++i) EXPECT_EQ(s.GetCharAttr(at + i).style, i < 3 ? 2 : 3);
  EXPECT_GT(s.GetCharExtent(at).advance, 0);
  // The reset values go back to the block's faces; others stay.
  ASSERT_EQ(s.ReapplyAttributes(at, end, true, 2, 9999), 1);
  for (DWORD i = 0; i < 6; ++i) {
    const HtmCharAttr r = s.GetCharAttr(at + i);
    if (i < 3)
      EXPECT_NE(r.style, 2) << i;
    else
      EXPECT_EQ(r.style, 3) << i;
    EXPECT_EQ(r.flags & 0x200, 0x200u) << "the other fields stay";
  }
  // A range cut to the text; an empty one does nothing; without a block nothing is had.
  EXPECT_EQ(s.ReapplyAttributes(at, 900000, true, 3, 3), 1);
  EXPECT_NE(s.GetCharAttr(at + 4).style, 3);
  // Start and end are swapped, which makes the range empty. That still counts as success, unlike
  // the call without a selected block, which returns 0.
  EXPECT_EQ(s.ReapplyAttributes(end, at, true, 3, 3), 1);
  s.Deselect();
  EXPECT_EQ(s.ReapplyAttributes(at, end, false, 0, 0), 0);
}

TEST(BlockUtil, RemovingInlineObjectsFromOneToTheEnd) {
  const struct {
    int from;  // index of the object removal starts at
    DWORD left;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}};
  for (const auto& c : cases) {
    // Removal is destructive, so each case opens its own page. Starting at index 1 of three
    // objects removes the second and third and leaves one.
    LaidOutPage page;
    ASSERT_TRUE(page.Open("a<img width=40 height=20>b<img width=30 height=20>c<img width=20 height=20>d"));
    CHtmBlockStore& s = page.store;
    ASSERT_TRUE(s.SelectBlock(s.Root()));
    std::vector<HtmObjectEntry> objs(s.GetObjectCount(s.Root()));
    ASSERT_EQ(objs.size(), 3u);
    ASSERT_EQ(s.ReadObjects(s.Root(), 0, 3, objs.data()), 3u);
    const HtmObjectEntry& o = objs[size_t(c.from)];
    // The expected return value is the position before the object, so an object at position 0
    // would make the next check meaningless. Here the letter before the first image prevents that.
    ASSERT_GT(o.pos, 0);
    EXPECT_EQ(s.RemoveInlineObjectsFrom(o.block), o.pos - 1);
    EXPECT_EQ(s.GetObjectCount(s.Root()), c.left);
    HtmObjectEntry kept{};
    if (c.left) {
      ASSERT_EQ(s.ReadObjects(s.Root(), 0, 1, &kept), 1u);
      EXPECT_EQ(kept.block, objs[0].block);
    }
    EXPECT_EQ(s.RemoveInlineObjectsFrom(o.block), kHtmNone) << "gone already";
    EXPECT_EQ(s.RemoveInlineObjectsFrom(s.Root()), kHtmNone);
  }
}

TEST(BlockUtil, TheStoreIsReadyForTheBlocksItHolds) {
  LaidOutPage page;
  ASSERT_TRUE(page.Open("a<img width=40 height=20>b"));
  CHtmBlockStore& s = page.store;
  const int32_t count = s.Table().Count();
  ASSERT_GE(count, 2);
  // Ids run from 0 to count - 1, so the last valid id and count itself test both sides of the
  // limit.
  for (int32_t id : {s.Root(), count - 1}) EXPECT_EQ(s.IsReadyFor(id), 1) << id;
  for (int32_t id : {count, kHtmNone, -1}) EXPECT_EQ(s.IsReadyFor(id), 0) << id;
  CHtmBlockStore closed;
  EXPECT_EQ(closed.IsReadyFor(0), 0);
}

TEST(BlockUtil, AnObjectsRectangleInDevicePixels) {
  LaidOutPage page;
  ASSERT_TRUE(page.Open("text <img width=40 height=20> more"));
  CHtmBlockStore& s = page.store;
  HtmObjectEntry o{};
  ASSERT_EQ(s.ReadObjects(s.Root(), 0, 1, &o), 1u);
  HtmBlockEntry e;
  ASSERT_TRUE(s.ReadBlockEntry(o.block, &e));
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(dc);
  // Measuring 100 pixels through the same device context gives the scale, so the expected values
  // don't depend on a particular screen resolution.
  RECT hundred{0, 0, 100, 100};
  HtmRectToHimetric(dc, &hundred);
  ASSERT_GT(hundred.right, 0);
  // Converts by v * 100 / d, rounded to the nearest pixel. If 100 pixels measure 2646 units, 1058
  // units give (105800 + 1323 + 1) / 2646 = 40. The 64-bit product keeps large coordinates from
  // overflowing.
  const auto px = [&](int32_t v, LONG d) { return LONG((int64_t(v) * 100 + d / 2 + 1) / d); };
  for (POINT scroll : {POINT{0, 0}, POINT{7, 30}}) {
    RECT r{};
    ASSERT_TRUE(s.GetObjectDeviceRect(o.block, dc, scroll, &r));
    // Scroll is in pixels, so it is subtracted after the conversion; taking it off the unconverted
    // coordinate would mix units.
    EXPECT_EQ(r.left, px(e.placed.left, hundred.right) - scroll.x);
    EXPECT_EQ(r.top, px(e.placed.top, hundred.bottom) - scroll.y);
    EXPECT_EQ(r.right, px(e.placed.right, hundred.right) - scroll.x);
    EXPECT_EQ(r.bottom, px(e.placed.bottom, hundred.bottom) - scroll.y);
    // Each edge is rounded by itself, so the width may differ by one pixel from the width
    // converted in one go.
    EXPECT_NEAR(r.right - r.left, px(e.placed.right - e.placed.left, hundred.right), 1);
  }
  EXPECT_EQ(s.Current(), s.Root()) << "the current block comes back";
  RECT r{};
  EXPECT_FALSE(s.GetObjectDeviceRect(kHtmNone, dc, {0, 0}, &r));
  EXPECT_FALSE(s.GetObjectDeviceRect(s.Table().Count() + 5, dc, {0, 0}, &r));
  EXPECT_FALSE(s.GetObjectDeviceRect(o.block, nullptr, {0, 0}, &r));
  // A block never placed has no rectangle.
  HtmBlockEntry fresh;
  HtmBlockEntryInit(&fresh);
  fresh.parent = s.Root();
  fresh.outer = {0, 0, 100, 100};
  const int32_t unplaced = s.NewBlock(fresh, nullptr);
  ASSERT_NE(unplaced, kHtmNone);
  EXPECT_FALSE(s.GetObjectDeviceRect(unplaced, dc, {0, 0}, &r));
  DeleteDC(dc);
}

TEST_F(BoxPage, MultiColumnResizeTakesColumnsAndGaps) {
  const int32_t cell = box;
  HtmBlockState st;
  ASSERT_TRUE(s.ReadBlockState(cell, &st));
  st.columns = 3;
  st.columnGap = 500;
  ASSERT_TRUE(s.WriteBlockState(cell, st));
  HtmBlockEntry now;
  ASSERT_TRUE(s.ReadBlockEntry(cell, &now));
  // Copied before any resize, because a successful call rewrites the block's entry and the
  // expected values are built from the old rectangle.
  const HtmRect outer = now.outer;
  const HtmRect inner = {outer.left + now.margins.left, outer.top + now.margins.top, outer.right - now.margins.right,
                         outer.bottom - now.margins.bottom};
  HtmBlockEntry was;
  // Nearly the present rectangles: nothing is laid out.
  EXPECT_EQ(s.ResizeMultiColumn(cell, outer, inner, &was), 0);
  EXPECT_EQ(was.outer.right, outer.right);
  HtmRect moved = outer;
  // A shift of 5 units still counts as the present rectangle, so the result is 0 and not 1.
  moved.right += 5;
  EXPECT_EQ(s.ResizeMultiColumn(cell, moved, inner, &was), 0);
  // Three columns of 2000 with two gaps of 500, within the margins.
  const HtmRect columnInner = {inner.left, inner.top, inner.left + 2000, inner.bottom};
  ASSERT_EQ(s.ResizeMultiColumn(cell, outer, columnInner, &was), 1);
  EXPECT_EQ(was.outer.right, outer.right) << "the entry as it was";
  HtmBlockEntry after;
  ASSERT_TRUE(s.ReadBlockEntry(cell, &after));
  // The margins are what lies between the outer rectangle and the single column. With an outer
  // span of 1000 to 6000 and a left margin of 100, the column ends at 3100, so the right margin is
  // 2900 and the new width is 100 + 6000 + 1000 + 2900 = 10000.
  const HtmRect m = {inner.left - outer.left, inner.top - outer.top, outer.right - columnInner.right,
                     outer.bottom - inner.bottom};
  EXPECT_EQ(after.outer.right - after.outer.left, m.left + 3 * 2000 + 2 * 500 + m.right);
  EXPECT_EQ(after.margins.right, m.right);
  // An unknown block or a missing place for the old entry gives -1, distinct from 0 for nothing to
  // do.
  EXPECT_EQ(s.ResizeMultiColumn(kHtmNone, outer, inner, &was), -1);
  EXPECT_EQ(s.ResizeMultiColumn(cell, outer, inner, nullptr), -1);
}

// New block settings re-apply the cells' attributes: cells in the block's old faces take the
// new ones, other cells keep theirs.
TEST_F(BoxPage, NewSettingsReapplyTheCellsFaces) {
  ASSERT_GT(s.GetStyleCount(), 5u);
  HtmBlockState st;
  ASSERT_TRUE(s.ReadBlockState(box, &st));
  // One value packs two style numbers, 3 in the upper 16 bits and 2 in the lower, giving
  // 0x00030002.
  st.faces[0] = int32_t((3u << 16) | 2u);
  ASSERT_TRUE(s.SetBlockSettings(box, st));
  ASSERT_TRUE(s.SelectBlock(box));
  const DWORD at = DWORD(s.CurrentState().textLength);
  std::vector<HtmTextUnit> u = Units(u"abc");
  std::vector<HtmCharAttr> a = Attrs(3, 0, 2);
  // Style 5 is in neither half of the old or new faces, so this cell shows that foreign faces are
  // left alone.
  a[2].style = 5;
  ASSERT_TRUE(s.MarkRun(box, 3, u.data(), a.data(), false));
  // The same faces: every cell keeps its face.
  st.lineSpacing += 10;
  ASSERT_TRUE(s.SetBlockSettings(box, st));
  ASSERT_TRUE(s.SelectBlock(box));
  EXPECT_EQ(s.GetCharAttr(at).style, 2);
  EXPECT_EQ(s.GetCharAttr(at + 2).style, 5);
  // Both halves change to 4, so style 2 is no longer one of the block's faces and the first two
  // cells must lose it.
  st.faces[0] = int32_t((4u << 16) | 4u);
  ASSERT_TRUE(s.SetBlockSettings(box, st));
  ASSERT_TRUE(s.SelectBlock(box));
  EXPECT_NE(s.GetCharAttr(at).style, 2);
  EXPECT_NE(s.GetCharAttr(at + 1).style, 2);
  EXPECT_EQ(s.GetCharAttr(at + 2).style, 5);
}

}  // namespace
