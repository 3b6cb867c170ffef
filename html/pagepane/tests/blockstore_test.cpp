// The block store on sundries32's stores: block table limit, cache windows and their updates,
// line write-back, text records, rollback of a failed run, geometry and content size.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pagepane/htmblock.h"
#include "measure.h"
#include "sundries32/stores.h"

namespace {

class BlockStore : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(s.Open()); }
  int32_t Child(const HtmRect& outer = {0, 0, 1000, 1000}, const HtmBlockState* state = nullptr) {
    HtmBlockEntry e;
    HtmBlockEntryInit(&e);
    e.parent = s.Root();
    e.outer = outer;
    return s.NewBlock(e, state);
  }
  bool Append(DWORD pos, const std::u16string& text) {
    std::vector<HtmCharAttr> attrs(text.size());
    for (auto& a : attrs) HtmRunAttrInit(&a);
    return s.StoreRunText(pos, DWORD(text.size()), reinterpret_cast<const HtmTextUnit*>(text.data()), attrs.data(),
                          true);
  }
  int32_t TextLength(int32_t id) {
    HtmBlockState st;
    EXPECT_TRUE(s.ReadBlockState(id, &st));
    return st.textLength;
  }
  CHtmBlockStore s;
};

TEST_F(BlockStore, TableStopsAt514ChunksAndReportsTheCutOnce) {
  int cuts = 0;
  s.SetCutHandler([&] { ++cuts; });
  int32_t last = 0, id;
  while ((id = Child()) != kHtmNone) {
    ASSERT_EQ(id, last + 1) << "identifiers come in sequence";
    last = id;
  }
  EXPECT_EQ(last, 32895);
  EXPECT_EQ(s.Table().Count(), 32896);
  EXPECT_EQ(Child(), kHtmNone);
  EXPECT_EQ(s.Table().Count(), 32896);
  EXPECT_EQ(s.Table().LastChunk(), 513);
  EXPECT_EQ(cuts, 1);
  EXPECT_TRUE(s.PageCut());
  EXPECT_EQ(s.GetChildCount(s.Root()), 32895u);
  // The last block is whole: selectable, with its marks.
  ASSERT_TRUE(s.SelectBlock(last));
  EXPECT_EQ(s.HtmTextCharAt(0), 10);
  // A full reset makes room again.
  ASSERT_TRUE(s.Reset(true));
  EXPECT_FALSE(s.PageCut());
  EXPECT_EQ(Child(), 1);
}

TEST_F(BlockStore, EmptyBlockHoldsItsLeadingMarkAndStepsOverRecords) {
  int32_t b = Child();
  ASSERT_TRUE(s.SelectBlock(b));
  EXPECT_EQ(TextLength(b), 1);
  EXPECT_EQ(s.HtmTextCharAt(0), 10);
  EXPECT_EQ(s.HtmNextTextPos(0), 1u);
  // "a", a record of 5 units (31, 5, payload, 5, 31), "b".
  ASSERT_TRUE(Append(1, u"a\x1f\x05Z\x05\x1f" u"b"));
  EXPECT_EQ(TextLength(b), 8);
  EXPECT_EQ(s.HtmNextTextPos(1), 7u);
  EXPECT_EQ(s.HtmTextCharAt(7), u'b');
  EXPECT_EQ(s.HtmPrevTextPos(7), 1u);
  EXPECT_EQ(s.HtmTextCharAt(8), 10) << "the end mark stays behind the text";
  EXPECT_EQ(s.HtmTextCharAt(9), 0) << "past the end reads 0";
  // The default style is proportional: its cells take the text library's widths.
  EXPECT_EQ(s.GetCharExtent(1).flags, kHtmExtOwnWidth | kHtmExtAlnum | kHtmExtWord);
  EXPECT_EQ(s.GetCharAttr(1).size, s.BaseFontHeight());
  EXPECT_EQ(s.GetCharAttr(999).size, 0) << "an unreadable record is the zeroed fallback";
}

TEST_F(BlockStore, WindowsRefillWithTheirLookBehind) {
  std::u16string text(6000, u'x');
  struct {
    bool root;
    DWORD pos, first;
  } cases[] = {{false, 200, 72}, {false, 3, 3}, {false, 128, 128}, {false, 129, 1},
               {true, 600, 88},  {true, 512, 512}, {true, 513, 1}, {true, 5, 5}};
  int32_t b = Child();
  for (int32_t id : {b, s.Root()}) {
    ASSERT_TRUE(s.SelectBlock(id));
    ASSERT_TRUE(Append(1, text));
  }
  for (const auto& c : cases) {
    ASSERT_TRUE(s.SelectBlock(c.root ? s.Root() : b));
    s.HtmTextCharAt(5900);  // moves the window away, so the next read refills it
    EXPECT_EQ(s.HtmTextCharAt(c.pos), u'x');
    EXPECT_EQ(s.TextWindow().First(), c.first) << c.root << " " << c.pos;
  }
  // The root's text window holds 5012 units, another block's 1024.
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  s.HtmTextCharAt(600);
  EXPECT_EQ(s.TextWindow().End() - s.TextWindow().First(), 5012u);
  ASSERT_TRUE(s.SelectBlock(b));
  s.HtmTextCharAt(600);
  EXPECT_EQ(s.TextWindow().End() - s.TextWindow().First(), 1024u);
}

TEST(HtmCacheWindow, ChangesCutOrEmptyTheWindow) {
  struct {
    int kind;
    DWORD p, n;
    DWORD first, end;  // 0, 0: emptied
  } cases[] = {
      {kHtmChangeOverwrite, 10, 10, 0, 0},  {kHtmChangeInsert, 30, 1, 15, 30}, {kHtmChangeDelete, 40, 5, 15, 40},
      {kHtmChangeInsert, 15, 1, 0, 0},      {kHtmChangeOverwrite, 2, 10, 15, 40}, {kHtmChangeOverwrite, 20, 3, 15, 20},
      {kHtmChangeOverwrite, 40, 3, 15, 40}, {kHtmChangeAll, 99, 0, 0, 0},      {kHtmChangeNone, 0, 0, 15, 40},
  };
  CHtmPagedStore store;
  ASSERT_TRUE(store.Open(HtmDefaultStoreCalls(), sizeof(int32_t)));
  ASSERT_EQ(store.NewSlot(), 0);
  std::vector<int32_t> items(100);
  ASSERT_TRUE(store.Insert(0, 0, 100, items.data()));
  for (const auto& c : cases) {
    CHtmCacheWindow<int32_t> w(25, 0, 0);
    ASSERT_NE(w.Get(store, 0, 15), nullptr);
    ASSERT_EQ(w.End(), 40u);
    w.Update(c.kind, c.p, c.n);
    EXPECT_EQ(w.Holds() ? w.First() : 0, c.first) << c.kind << " " << c.p;
    EXPECT_EQ(w.Holds() ? w.End() : 0, c.end) << c.kind << " " << c.p;
  }
  store.Close();
}

TEST_F(BlockStore, LineWriteBackOverwritesAndAppends) {
  int32_t b = Child();
  ASSERT_TRUE(s.SelectBlock(b));
  HtmLineRecord three[3] = {};
  for (int i = 0; i < 3; ++i) three[i].top = 100 * i;
  ASSERT_TRUE(s.InsertLines(0, 3, three));
  for (DWORD n = 1; n < 70; ++n) {
    HtmLineRecord* l = s.GetLineCached(n);
    ASSERT_NE(l, nullptr);
    if (n < 3) {
      EXPECT_EQ(l->top, int32_t(100 * n)) << "an existing line is read into the window";
    }
    l->top = int32_t(n) * 7;
  }
  ASSERT_TRUE(s.FlushLines());
  EXPECT_EQ(s.GetLineCount(), 70u);
  EXPECT_EQ(s.GetLine(0).top, 0);
  for (DWORD n : {1u, 2u, 63u, 64u, 65u, 69u}) EXPECT_EQ(s.GetLine(n).top, int32_t(n) * 7) << n;
  // A line before the window restarts it; the state survives a change of block.
  s.GetLineCached(50)->top = 1;
  s.GetLineCached(10)->top = 2;
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  ASSERT_TRUE(s.SelectBlock(b));
  EXPECT_EQ(s.GetLine(50).top, 1);
  EXPECT_EQ(s.GetLine(10).top, 2);
}

// Once armed, inserts fail for the records of one size, to see what is taken back.
DWORD failSize = 0;
DWORD FailingInsert(DWORD h, DWORD offset, DWORD n, const void* buf) {
  if (failSize && SunHandleSize(h) == failSize) return 0;
  return SunStoreInsert(h, offset, n, buf);
}

TEST(HtmBlockStoreRollback, AFailedRunLeavesTextAttributesAndExtentsAsTheyWere) {
  HtmStoreCalls calls = *HtmDefaultStoreCalls();
  calls.insert = &FailingInsert;
  // The attribute store holds 4-byte indices of the page's distinct records.
  for (DWORD size : {DWORD(sizeof(HtmTextUnit)), DWORD(sizeof(uint32_t)), DWORD(sizeof(HtmCharExtent))}) {
    CHtmBlockStore s;
    ASSERT_TRUE(s.Open(&calls));
    for (int32_t id : {s.Root(), int32_t(kHtmNone)}) {
      if (id == kHtmNone) {
        HtmBlockEntry e;
        HtmBlockEntryInit(&e);
        e.parent = s.Root();
        id = s.NewBlock(e, nullptr);
      }
      ASSERT_TRUE(s.SelectBlock(id));
      HtmTextUnit ok[2] = {'o', 'k'}, bad[3] = {'x', 'y', 'z'};
      HtmCharAttr attrs[3];
      for (auto& a : attrs) HtmRunAttrInit(&a);
      attrs[0].size = 77;
      ASSERT_TRUE(s.StoreRunText(1, 2, ok, attrs, false));
      failSize = size;
      EXPECT_FALSE(s.StoreRunText(2, 3, bad, attrs, false)) << size;
      failSize = 0;
      HtmBlockState st;
      ASSERT_TRUE(s.ReadBlockState(id, &st));
      EXPECT_EQ(st.textLength, 3) << size;
      EXPECT_EQ(s.HtmTextCharAt(2), u'k') << size;
      EXPECT_EQ(s.HtmTextCharAt(3), 10) << size;
      EXPECT_EQ(s.GetCharAttr(1).size, 77) << size;
      EXPECT_EQ(s.GetCharAttr(2).size, 0) << "attributes stay aligned with the text, " << size;
      EXPECT_EQ(s.GetCharAttr(3).size, s.BaseFontHeight()) << size;
    }
  }
}

// Cells of equal attributes share one record: a change to some of them (their faces taken back
// and chosen again) reaches those cells alone, in the root (through its append buffer) and in a
// child block.
TEST_F(BlockStore, CellsSharingAnAttributeRecordChangeApart) {
  CHtmNode* link = reinterpret_cast<CHtmNode*>(&s);
  const uint16_t own = 7;  // a face no class default takes
  for (int32_t id : {s.Root(), Child()}) {
    ASSERT_TRUE(s.SelectBlock(id));
    const std::u16string text = u"abcdefgh";
    std::vector<HtmCharAttr> attrs(text.size());
    for (size_t i = 0; i < attrs.size(); ++i) {
      HtmRunAttrInit(&attrs[i]);
      attrs[i].size = 300;
      attrs[i].style = own;
      attrs[i].color = i < 4 ? 0x0000ff : 0x00ff00;
      if (i >= 6) attrs[i].link = link;
    }
    ASSERT_TRUE(s.SetRunText(DWORD(text.size()), reinterpret_cast<const HtmTextUnit*>(text.data()), attrs.data()));
    ASSERT_EQ(s.ReapplyAttributes(3, 7, true, own, own), 1);
    const uint16_t chosen = s.GetCharAttr(3).style;
    EXPECT_NE(chosen, own);
    for (DWORD pos = 1; pos <= 8; ++pos) {
      const HtmCharAttr a = s.GetCharAttr(pos);
      EXPECT_EQ(a.style, pos >= 3 && pos < 7 ? chosen : own) << id << " cell " << pos;
      EXPECT_EQ(a.size, 300) << id << " cell " << pos;
      EXPECT_EQ(a.color, pos <= 4 ? 0x0000ffu : 0x00ff00u) << id << " cell " << pos;
      EXPECT_EQ(a.link == link, pos >= 7) << id << " cell " << pos;
    }
  }
  // A reset forgets the page's records; the new page's cells read their own.
  ASSERT_TRUE(s.Reset(true));
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  ASSERT_TRUE(Append(1, u"z"));
  EXPECT_EQ(s.GetCharAttr(1).color, 0xffffffffu);
  EXPECT_EQ(s.GetCharAttr(1).link, nullptr);
}

TEST_F(BlockStore, VerticalBlocksExchangeAxes) {
  HtmBlockState st{};
  st.vertical = 1;
  st.textLength = 1;
  int32_t v = Child({100, 200, 900, 800}, &st);
  ASSERT_TRUE(s.SelectBlock(v));
  POINT p = s.PointToView(10, 20);
  EXPECT_EQ(p.x, 880);
  EXPECT_EQ(p.y, 210);
  POINT back = s.PointToBlock(880, 210);
  EXPECT_EQ(back.x, 10);
  EXPECT_EQ(back.y, 20);
  HtmRect r{10, 20, 50, 70};
  HtmRect view = s.RectToView(r);
  EXPECT_LE(view.left, view.right);
  EXPECT_LE(view.top, view.bottom);
  HtmRect again = s.RectToBlock(view);
  EXPECT_EQ(again.left, 10);
  EXPECT_EQ(again.top, 20);
  EXPECT_EQ(again.right, 50);
  EXPECT_EQ(again.bottom, 70);
  EXPECT_EQ(s.IsBlockVertical(v), 1);
  EXPECT_EQ(s.IsBlockVertical(s.Root()), 0);
  EXPECT_EQ(s.IsBlockVertical(12345), 0);
  HtmRect swapped = s.ToViewRect(v, r);
  EXPECT_EQ(swapped.left, 20);
  EXPECT_EQ(swapped.bottom, 50);
  // A horizontal block only moves by its inner origin.
  int32_t h = Child({100, 200, 900, 800});
  ASSERT_TRUE(s.SelectBlock(h));
  p = s.PointToView(10, 20);
  EXPECT_EQ(p.x, 110);
  EXPECT_EQ(p.y, 220);
}

// The painting conversions select (and lay out) the block first, so they answer for it
// whichever block was current; a block that is not there gives nothing.
TEST_F(BlockStore, PaintingConversionsSelectTheirBlock) {
  HtmBlockState st{};
  st.vertical = 1;
  st.textLength = 1;
  const int32_t v = Child({100, 200, 900, 800}, &st);
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  HtmRect view{};
  ASSERT_TRUE(s.LoadRectToView(v, {10, 20, 50, 70}, &view));
  EXPECT_EQ(s.Current(), v);
  EXPECT_EQ(view.left, s.RectToView({10, 20, 50, 70}).left);
  EXPECT_EQ(view.top, 210);
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  POINT p{};
  ASSERT_TRUE(s.LoadBlockPoint(v, 880, 210, &p));
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 20);
  EXPECT_FALSE(s.LoadRectToView(9999, {0, 0, 1, 1}, &view));
  EXPECT_FALSE(s.LoadBlockPoint(9999, 0, 0, &p));
}

// Float records leave a block by range: the current block's or another's, cut at the end.
TEST_F(BlockStore, FloatRangesAreDeletedFromTheirBlock) {
  const int32_t other = Child();
  auto fill = [&](int32_t block) {
    ASSERT_TRUE(s.SelectBlock(block));
    for (int32_t i = 0; i < 5; ++i) ASSERT_TRUE(s.AppendFloat(HtmFloatRecord{i, 1, 5, {0, i * 100, 50, i * 100 + 90}, 2, 0}));
  };
  auto lines = [&](int32_t block) {
    std::vector<int32_t> out;
    EXPECT_TRUE(s.SelectBlock(block));
    for (DWORD n = 0; n < s.GetFloatCount(block); ++n) {
      HtmFloatRecord f;
      EXPECT_TRUE(s.GetFloatRecord(n, &f));
      out.push_back(f.line);
    }
    return out;
  };
  fill(other);
  fill(s.Root());
  HtmFloatRecord f;
  ASSERT_TRUE(s.GetFloatRecord(4, &f));  // the read window holds the root's records
  ASSERT_TRUE(s.DeleteFloats(kHtmNone, 1, 2));
  EXPECT_EQ(lines(s.Root()), (std::vector<int32_t>{0, 3, 4}));
  // Another block's records while the root is current; a range past the end stops there.
  ASSERT_TRUE(s.DeleteFloats(other, 0, 2));
  EXPECT_EQ(lines(other), (std::vector<int32_t>{2, 3, 4}));
  ASSERT_TRUE(s.DeleteFloats(other, 2, 100));
  EXPECT_EQ(lines(other), (std::vector<int32_t>{2, 3}));
  EXPECT_TRUE(s.DeleteFloats(other, 2, 1)) << "nothing left there";
  EXPECT_FALSE(s.DeleteFloats(other, 3, 1));
  EXPECT_FALSE(s.DeleteFloats(9999, 0, 1));
  EXPECT_EQ(lines(s.Root()), (std::vector<int32_t>{0, 3, 4}));
}

TEST_F(BlockStore, ContentSizeFollowsFloatsMarginsAndObjects) {
  SIZE empty = s.GetContentSize();
  EXPECT_EQ(empty.cx, 600) << "an empty root gives its margins";
  EXPECT_EQ(empty.cy, 400);
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  ASSERT_TRUE(Append(1, u"short"));
  HtmFloatRecord f{0, 1, 5, {5000, 0, 9000, 12000}, 2, 0};
  ASSERT_TRUE(s.AppendFloat(f));
  SIZE withFloat = s.GetContentSize();
  EXPECT_EQ(withFloat.cx, 9000 + 600);
  EXPECT_EQ(withFloat.cy, 12000 + 400);
  s.AddObjectRect({0, 0, 20000, 100});
  EXPECT_EQ(s.GetContentSize().cx, 20050);
}

TEST_F(BlockStore, ObjectsKeepAnchorOrderAndPlacementKeys) {
  auto add = [&](int32_t pos, int32_t before = kHtmNone, int32_t after = kHtmNone) {
    HtmBlockEntry e;
    HtmBlockEntryInit(&e);
    e.parent = s.Root();
    e.kind = 2;
    e.flags = kHtmBlockInline;
    e.anchorPos = pos;
    e.placeBefore = before;
    e.placeAfter = after;
    return s.NewBlock(e, nullptr);
  };
  int32_t a = add(10), b = add(5), c = add(10), d = add(10, a), e = add(10, kHtmNone, a), f = add(10, 999);
  std::vector<HtmObjectEntry> objs(s.GetObjectCount(s.Root()));
  ASSERT_EQ(s.ReadObjects(s.Root(), 0, DWORD(objs.size()), objs.data()), 6u);
  std::vector<int32_t> order;
  for (const auto& o : objs) order.push_back(o.block);
  EXPECT_EQ(order, (std::vector<int32_t>{b, d, a, e, c, f}));
  EXPECT_EQ(s.GetChildCount(s.Root()), 0u) << "inline objects are not children";
}

TEST_F(BlockStore, RootTextGoesThroughTheAppendBuffer) {
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  std::u16string chunk(700, u'q');
  std::vector<HtmCharAttr> attrs(700);
  for (auto& a : attrs) HtmRunAttrInit(&a);
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(s.SetRunText(700, reinterpret_cast<const HtmTextUnit*>(chunk.data()), attrs.data()));
  EXPECT_EQ(s.HtmTextCharAt(2100), u'q') << "a read sees the buffered text";
  EXPECT_EQ(s.HtmTextCharAt(2101), 10);
  EXPECT_EQ(TextLength(s.Root()), 2101);
}

TEST(BlockstoreProbe, EveryEdgeHolds) {
  const std::string cmd = std::string(PEL_BIN_DIR) + "/blockstore-probe edges 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  EXPECT_EQ(pclose(p), 0) << out;
  for (const char* name : {"table-limit", "window-refill", "line-overwrite", "vertical-point", "run-rollback"})
    EXPECT_NE(out.find(std::string("ok ") + name + ":"), std::string::npos) << out;
}

}  // namespace

namespace {

// Cells whose style record asks for the text library's widths get them at their em size; other
// cells and an object's length cell keep the em-based widths.
TEST_F(BlockStore, RunWidthsComeFromTheTextLibraryForMeasuredStyles) {
  HtmStyleRecord rec{};
  const char16_t face[] = u"ＭＳ ゴシック";
  for (size_t i = 0; face[i]; ++i) rec.font.lfFaceName[i] = face[i];
  rec.font.lfHeight = -16;
  const DWORD measured = s.GetStyleCount();
  rec.flags[0] = 0x02;
  ASSERT_TRUE(s.WriteStyleRecord(measured, 1, &rec));
  rec.flags[0] = 0;
  ASSERT_TRUE(s.WriteStyleRecord(measured + 1, 1, &rec));
  const std::u16string text = u"Aあ\x1f" u"Bxy";
  std::vector<HtmCharAttr> attrs(text.size());
  for (auto& a : attrs) {
    HtmRunAttrInit(&a);
    a.size = 400;
    a.style = uint16_t(measured);
  }
  attrs[5].style = uint16_t(measured + 1);
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  const DWORD at = DWORD(s.CurrentState().textLength);
  ASSERT_TRUE(s.StoreRunText(at, DWORD(text.size()), reinterpret_cast<const HtmTextUnit*>(text.data()), attrs.data(),
                             true));
  const struct {
    DWORD pos;
    bool own;
    int32_t width;
  } cases[] = {{0, true, 200}, {1, true, 400}, {2, false, 0}, {3, false, 0}, {4, true, 200}, {5, false, 0}};
  for (const auto& c : cases) {
    const HtmCharExtent e = s.GetCharExtent(at + c.pos);
    EXPECT_EQ((e.flags & kHtmExtOwnWidth) != 0, c.own) << c.pos;
    if (c.own) {
      EXPECT_EQ(e.advance, c.width) << c.pos;
    }
  }
}

}  // namespace

namespace {

TEST_F(BlockStore, BlockSelectingWrappersAnswerTheirFailureValues) {
  const int32_t b = Child();
  const int32_t missing = 9999;
  EXPECT_FALSE(s.GetBlockFlag5(b));
  ASSERT_TRUE(s.SetBlockFlag5(b, true));
  EXPECT_TRUE(s.GetBlockFlag5(b));
  HtmBlockEntry e;
  ASSERT_TRUE(s.ReadBlockEntry(b, &e));
  EXPECT_EQ(e.flags & 0x20, 0x20);
  ASSERT_TRUE(s.SetBlockFlag5(b, false));
  EXPECT_FALSE(s.GetBlockFlag5(b));
  EXPECT_FALSE(s.SetBlockFlag5(missing, true));
  EXPECT_FALSE(s.GetBlockFlag5(missing));
  const std::u16string text = u"ab";
  std::vector<HtmCharAttr> attrs(text.size());
  for (auto& a : attrs) HtmRunAttrInit(&a);
  const auto* units = reinterpret_cast<const HtmTextUnit*>(text.data());
  const DWORD before = s.GetCellCountOfBlock(b);
  ASSERT_TRUE(s.SetRunTextOfBlock(b, 2, units, attrs.data()));
  EXPECT_EQ(s.GetCellCountOfBlock(b), before + 2);
  EXPECT_FALSE(s.SetRunTextOfBlock(missing, 2, units, attrs.data()));
  EXPECT_EQ(s.NextTextPosOfBlock(missing, 5), 5u);
  EXPECT_EQ(s.PrevTextPosOfBlock(missing, 5), 5u);
  EXPECT_EQ(s.NextTextPosOfBlock(b, before), before + 1);
  EXPECT_EQ(s.PrevTextPosOfBlock(b, before + 1), before);
  // The break point of a no-break run; the cell under a point of a laid-out line.
  ASSERT_TRUE(s.EndNoBreakOfBlock(b));
  EXPECT_EQ(s.GetTextCharOfBlock(b, before + 2), 4);
  EXPECT_FALSE(s.EndNoBreakOfBlock(missing));
  ASSERT_EQ(s.SelectAndLayout(b, false), 1);
  const int32_t start = s.GetLineStartOfBlock(b, 0);
  ASSERT_NE(start, kHtmNone);
  EXPECT_EQ(s.PointInLineOfBlock(b, 0, start + 1), before);
  EXPECT_EQ(s.PointInLineOfBlock(b, 0, start + s.GetCharExtent(before).advance), before + 1);
  EXPECT_EQ(s.PointInLineOfBlock(b, 0, start - 1), DWORD(kHtmNone));
  EXPECT_EQ(s.PointInLineOfBlock(b, 7, start), DWORD(kHtmNone));
  EXPECT_EQ(s.PointInLineOfBlock(missing, 0, start), DWORD(kHtmNone));
  EXPECT_EQ(s.GetLineStartOfBlock(missing, 0), kHtmNone);
}

// A cell stored without a font takes the default font of its class; a cell with one keeps it.
TEST_F(BlockStore, CellsWithoutAFontTakeTheirClasssDefault) {
  const uint16_t fonts[4] = {11, 12, 13, 14};
  s.SetClassFonts(fonts);
  const struct {
    int cls;
    uint16_t font;
  } table[] = {{0, 0}, {1, 11}, {2, 12}, {3, 13}, {4, 14}, {5, 0}};
  for (const auto& t : table) EXPECT_EQ(s.HtmFontForClass(t.cls), t.font) << t.cls;
  const std::u16string text = u"(aア漢x";
  std::vector<HtmCharAttr> attrs(text.size());
  for (auto& a : attrs) HtmRunAttrInit(&a);
  attrs[4].style = 3;
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  const DWORD at = DWORD(s.CurrentState().textLength);
  ASSERT_TRUE(s.StoreRunText(at, DWORD(text.size()), reinterpret_cast<const HtmTextUnit*>(text.data()), attrs.data(),
                             true));
  const uint16_t want[] = {11, 12, 13, 14, 3};
  for (DWORD i = 0; i < 5; ++i) EXPECT_EQ(s.GetCharAttr(at + i).style, want[i]) << i;
}

}  // namespace

namespace {

// The faces an ordinary page uses: the proportional default face's cells take the text
// library's widths, the same as the layer draws them; the fixed-pitch face keeps the half and
// whole em of line breaking.
TEST_F(BlockStore, OrdinaryTextOfTheProportionalFaceIsMeasuredAsItIsDrawn) {
  const char* text = "Hello, iiWW 日本語ｶﾅ。";
  const std::u16string units = u"Hello, iiWW 日本語ｶﾅ。";
  const DWORD fixed = s.FindStyleByName(u"ＭＳ ゴシック");
  ASSERT_NE(fixed, 0u);
  for (int32_t em : {353, 400, 1059}) {
    const std::vector<int32_t> want = PixelCellWidths("ＭＳ Ｐゴシック", text, em);
    ASSERT_EQ(want.size(), units.size());
    ASSERT_TRUE(s.SelectBlock(s.Root()));
    for (DWORD style : {DWORD(0), fixed}) {
      std::vector<HtmCharAttr> attrs(units.size());
      for (auto& a : attrs) {
        HtmRunAttrInit(&a);
        a.size = em;
        a.style = uint16_t(style);
      }
      const DWORD at = DWORD(s.CurrentState().textLength);
      ASSERT_TRUE(s.StoreRunText(at, DWORD(units.size()), reinterpret_cast<const HtmTextUnit*>(units.data()),
                                 attrs.data(), true));
      for (size_t i = 0; i < units.size(); ++i) {
        const HtmCharExtent e = s.GetCharExtent(at + DWORD(i));
        if (style == 0) {
          ASSERT_TRUE(e.flags & kHtmExtOwnWidth) << i;
          EXPECT_EQ(e.advance, want[i]) << em << " " << i;
        } else {
          EXPECT_FALSE(e.flags & kHtmExtOwnWidth) << i;
        }
      }
    }
  }
  // The proportional widths differ where the fixed ones do not.
  const std::vector<int32_t> w = PixelCellWidths("ＭＳ Ｐゴシック", "iW", 400);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_LT(w[0], 150);
  EXPECT_GT(w[1], 300);
}

}  // namespace

namespace {

struct Cell {
  char16_t code;
  uint32_t flags;
  uint16_t style;
  int32_t size;
};

// Stores the cells in the root; the position of the first.
DWORD StoreCells(CHtmBlockStore& s, const std::vector<Cell>& cells) {
  std::vector<HtmTextUnit> units;
  std::vector<HtmCharAttr> attrs;
  for (const Cell& c : cells) {
    HtmCharAttr a;
    HtmRunAttrInit(&a);
    a.flags = c.flags;
    a.style = c.style;
    a.size = c.size;
    units.push_back(c.code);
    attrs.push_back(a);
  }
  EXPECT_TRUE(s.SelectBlock(s.Root()));
  const DWORD at = DWORD(s.CurrentState().textLength);
  EXPECT_TRUE(s.StoreRunText(at, DWORD(units.size()), units.data(), attrs.data(), true));
  return at;
}

// The face of a cell follows its code range and the fixed-pitch flag; layout codes take the
// record of the cell before them unless their record is their own.
TEST_F(BlockStore, CellFontsFollowTheirRangeAndFixedPitchAndLayoutCodesFollowTheirText) {
  const uint16_t fixed = uint16_t(s.FindStyleByName(u"ＭＳ ゴシック"));
  const uint16_t mincho = uint16_t(s.FindStyleByName(u"ＭＳ Ｐ明朝"));
  const uint16_t arial = uint16_t(s.FindStyleByName(u"Arial"));
  ASSERT_TRUE(fixed && mincho && arial);
  // By default fixed-pitch text takes the fixed face and codes 128 to 255 keep the class's.
  EXPECT_EQ(s.FixedFont(0), fixed);
  EXPECT_EQ(s.FixedFont(1), fixed);
  DWORD at = StoreCells(s, {{u'a', 0x1000, 0, 0}, {u'漢', 0x1000, 0, 0}, {0xe9, 0, 0, 0}});
  EXPECT_EQ(s.GetCharAttr(at).style, fixed);
  EXPECT_FALSE(s.GetCharExtent(at).flags & kHtmExtOwnWidth) << "a fixed face keeps the em rule";
  EXPECT_EQ(s.GetCharAttr(at + 1).style, fixed);
  EXPECT_EQ(s.GetCharAttr(at + 2).style, 0);
  EXPECT_TRUE(s.GetCharExtent(at + 2).flags & kHtmExtOwnWidth);

  s.SetRangeFonts(arial, fixed, mincho);
  const struct {
    Cell cell;
    uint16_t style;
    bool measured;
  } cases[] = {
      {{0xe9, 0, 0, 0}, arial, true},                 // 128 to 255 without a face: the range's
      {{0xe9, 0, mincho, 0}, mincho, true},           // a face of its own stays
      {{0xe9, 0x1000, fixed, 0}, arial, true},        // fixed pitch in the range: the range's, measured
      {{u'a', 0x1000, mincho, 0}, fixed, false},      // fixed letters: the first fixed face
      {{u'か', 0x1000, 0, 0}, fixed, false},           // kana with the letters
      {{u'漢', 0x1000, 0, 0}, mincho, true},           // ideographs: the second
      {{u'「', 0x1000, 0, 0}, mincho, true},           // marks: the second
      {{u'b', 0, 0, 0}, 0, true},                     // below 128 the class's default
  };
  std::vector<Cell> cells;
  for (const auto& c : cases) cells.push_back(c.cell);
  at = StoreCells(s, cells);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(s.GetCharAttr(at + DWORD(i)).style, cases[i].style) << i;
    EXPECT_EQ((s.GetCharExtent(at + DWORD(i)).flags & kHtmExtOwnWidth) != 0, cases[i].measured) << i;
  }

  // A tab after a word takes its record and width but none of its word bits; a rule keeps its
  // own record; a leading line feed only loses the bits.
  at = StoreCells(s, {{10, 0, 0, 0}, {u'x', 0, mincho, 500}, {u'y', 0, mincho, 500}, {9, 0, 0, 0}, {12, 0, 0, 50}});
  const HtmCharExtent y = s.GetCharExtent(at + 2), tab = s.GetCharExtent(at + 3);
  EXPECT_EQ(s.GetCharAttr(at).size, 0);
  EXPECT_EQ(s.GetCharExtent(at).flags, 0);
  EXPECT_EQ(s.GetCharAttr(at + 3).size, 500);
  EXPECT_EQ(s.GetCharAttr(at + 3).style, mincho);
  EXPECT_EQ(tab.advance, y.advance);
  EXPECT_EQ(tab.flags, y.flags & kHtmExtOwnWidth);
  EXPECT_TRUE(s.GetCharExtent(at + 1).flags & kHtmExtNoBreak);
  EXPECT_FALSE(y.flags & kHtmExtNoBreak) << "the tab is no word";
  EXPECT_EQ(s.GetCharAttr(at + 4).size, 50);
  EXPECT_EQ(s.GetCharAttr(at + 4).style, 0);

  // A rotated group without a size is a step smaller than plain text.
  at = StoreCells(s, {{u'r', 0x200, 0, 0}, {u'p', 0, 0, 0}});
  EXPECT_EQ(s.GetCharAttr(at).sizeNumber, -1);
  EXPECT_EQ(s.GetCharAttr(at).size, s.GetFontHeight(-1));
  EXPECT_EQ(s.GetCharAttr(at + 1).sizeNumber, 3);
  EXPECT_LT(s.GetCharAttr(at).size, s.GetCharAttr(at + 1).size);
}

}  // namespace

namespace {

// Single-byte text but the brackets, and the letters and digits beyond it, are alphanumeric;
// kana, ideographs and marks are not.
TEST_F(BlockStore, AlphanumericCellsAreThoseOfClassTwo) {
  const std::u16string text = u"a1@. (ＡかΩ漢、";
  const bool want[] = {true, true, true, true, true, false, true, false, true, false, false};
  ASSERT_EQ(text.size(), std::size(want));
  std::vector<Cell> cells;
  for (char16_t c : text) cells.push_back({c, 0, 0, 0});
  const DWORD at = StoreCells(s, cells);
  for (size_t i = 0; i < text.size(); ++i)
    EXPECT_EQ((s.GetCharExtent(at + DWORD(i)).flags & kHtmExtAlnum) != 0, want[i]) << i;
}

}  // namespace

namespace {

// Cells without a face of their own take the faces of the base font: the single-byte face for
// single-byte text, the double-byte face for the rest.
TEST_F(BlockStore, CellsWithoutAFaceTakeTheBaseFontsFaces) {
  ASSERT_TRUE(s.SetBaseFont(100, "Arial", "ＭＳ Ｐ明朝", "ＭＳ ゴシック"));
  const uint16_t arial = uint16_t(s.FindStyleByName(u"Arial")), mincho = uint16_t(s.FindStyleByName(u"ＭＳ Ｐ明朝"));
  ASSERT_TRUE(arial && mincho);
  const DWORD at = StoreCells(s, {{u'a', 0, 0, 0}, {u'あ', 0, 0, 0}, {u'漢', 0, 0, 0}, {u'b', 0, mincho, 0}});
  EXPECT_EQ(s.GetCharAttr(at).style, arial);
  EXPECT_EQ(s.GetCharAttr(at + 1).style, mincho);
  EXPECT_EQ(s.GetCharAttr(at + 2).style, mincho);
  EXPECT_EQ(s.GetCharAttr(at + 3).style, mincho) << "a face of its own stays";
  // Arial's "a" is measured in Arial, not in the default face.
  EXPECT_EQ(s.GetCharExtent(at).advance, PixelCellWidths("Arial", "a", s.GetCharAttr(at).size)[0]);
}

}  // namespace
