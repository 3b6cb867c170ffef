// The block store's styles, base font, tree walks, resizes, settings and search cursor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pagepane/htmblock.h"
#include "textkit/fontlist.h"

namespace {

class BlockTree : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(s.Open()); }
  int32_t Block(int32_t parent, const HtmRect& outer, int32_t kind = 0, int32_t flags = 0) {
    HtmBlockEntry e;
    HtmBlockEntryInit(&e);
    e.parent = parent;
    e.outer = outer;
    e.kind = kind;
    e.flags = flags;
    return s.NewBlock(e, nullptr);
  }
  HtmBlockEntry Entry(int32_t id) {
    HtmBlockEntry e{};
    EXPECT_TRUE(s.ReadBlockEntry(id, &e));
    return e;
  }
  HtmBlockState State(int32_t id) {
    HtmBlockState st{};
    EXPECT_TRUE(s.ReadBlockState(id, &st));
    return st;
  }
  bool Styled(int32_t id, const std::vector<uint16_t>& styles) {
    if (!s.SelectBlock(id)) return false;
    std::u16string text(styles.size(), u'x');
    std::vector<HtmCharAttr> attrs(styles.size());
    for (size_t i = 0; i < styles.size(); ++i) {
      HtmRunAttrInit(&attrs[i]);
      attrs[i].style = styles[i];
    }
    return s.StoreRunText(1, DWORD(text.size()), reinterpret_cast<const HtmTextUnit*>(text.data()), attrs.data(),
                          false);
  }
  static std::u16string Face(const HtmStyleRecord* r) {
    return r ? std::u16string(reinterpret_cast<const char16_t*>(r->font.lfFaceName)) : u"(none)";
  }
  CHtmBlockStore s;
};

TEST_F(BlockTree, StylesArePaintkitsDefaultThenTextkitsFonts) {
  EXPECT_NE(s.TextContext(), nullptr);
  const int listed = TkEnumFonts(TK_ENUM_ALL, 0, 0, nullptr);
  ASSERT_GT(listed, 32);  // read 32 at a time: more than one page
  EXPECT_EQ(s.GetStyleCount(), DWORD(listed) + 1);
  const HtmStyleRecord* zero = s.GetStyleRecord(0);
  EXPECT_EQ(Face(zero), u"ＭＳ Ｐゴシック");
  EXPECT_EQ(zero->flags[0] & 1, 1);
  // Every enumerated font in its order, and the last one readable across window refills.
  std::vector<TKFONTDESC> all(static_cast<size_t>(listed));
  ASSERT_EQ(TkEnumFonts(TK_ENUM_ALL, 0, DWORD(listed), all.data()), listed);
  for (int i = 0; i < listed; ++i)
    ASSERT_EQ(Face(s.GetStyleRecord(DWORD(i) + 1)), reinterpret_cast<const char16_t*>(all[size_t(i)].font.lfFaceName));
  EXPECT_EQ(s.GetStyleRecord(DWORD(listed) + 1), nullptr);
  // Lookups by name go through the case-blind comparison; none found gives 0.
  const DWORD times = s.TimesIndex();
  ASSERT_GT(times, 0u);
  EXPECT_EQ(Face(s.GetStyleRecord(times)), u"Times New Roman");
  EXPECT_EQ(s.FindStyleByName(u"times new roman"), times);
  EXPECT_EQ(s.FindStyleByName(u"No Such Face"), 0u);
  EXPECT_EQ(s.FindStyleByName(u"ＭＳ Ｐゴシック"), 0u) << "record 0 comes first";
  // The default faces of a block: the proportional pair, exchanged, and the fixed face twice.
  const DWORD fixed = s.FindStyleByName(u"ＭＳ ゴシック");
  ASSERT_GT(fixed, 0u);
  HtmBlockState st = State(s.Root());
  EXPECT_EQ(st.faces[0], 0);
  EXPECT_EQ(st.faces[2], int32_t(fixed | (fixed << 16)));
}

TEST_F(BlockTree, BaseFontResetsEveryBlocksSettingsAndItsDefaultFaces) {
  const int32_t child = Block(s.Root(), {0, 0, 1000, 1000});
  ASSERT_TRUE(s.SetBaseFont(100, "Arial", "Century", "Courier New"));
  const int32_t arial = int32_t(s.FindStyleByName(u"Arial")), century = int32_t(s.FindStyleByName(u"Century"));
  const int32_t mincho = int32_t(s.FindStyleByName(u"ＭＳ 明朝"));
  ASSERT_GT(arial, 0);
  ASSERT_GT(century, 0);
  HtmBlockState st = State(child);
  EXPECT_EQ(st.faces[0], arial | (century << 16));
  EXPECT_EQ(st.faces[1], century | (arial << 16));
  EXPECT_EQ(st.faces[2], int32_t(s.FindStyleByName(u"Courier New") * 0x10001));
  // Characters in the block's first pair fall back to the defaults; others keep their face.
  ASSERT_TRUE(Styled(child, {uint16_t(arial), uint16_t(mincho), uint16_t(century)}));
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  ASSERT_TRUE(s.SetBaseFont(2000, "ＭＳ 明朝", "ＭＳ 明朝", "ＭＳ ゴシック"));
  EXPECT_EQ(s.BaseFontSize(), 1000);  // clamped
  EXPECT_EQ(s.BaseFontHeight(), (1000 * 6502 + 921) / 1843);
  EXPECT_EQ(s.FontHeightEntry(7), 3 * s.BaseFontHeight());
  EXPECT_EQ(s.FontHeightEntry(2), 4 * s.BaseFontHeight() / 5);
  for (int32_t id : {s.Root(), child}) {
    st = State(id);
    EXPECT_EQ(st.lineFeed, s.BaseFontHeight());
    EXPECT_EQ(st.lineSpacing, s.BaseFontHeight() / 4);
    EXPECT_EQ(st.columnGap, s.BaseFontHeight());
    EXPECT_EQ(st.faces[0], mincho * 0x10001);
  }
  ASSERT_TRUE(s.SelectBlock(child));
  EXPECT_EQ(s.GetCharAttr(1).style, 0);
  EXPECT_EQ(s.GetCharAttr(2).style, mincho);
  EXPECT_EQ(s.GetCharAttr(3).style, 0);
  // The same font again changes nothing.
  ASSERT_TRUE(Styled(child, {uint16_t(mincho)}));
  ASSERT_TRUE(s.SetBaseFont(1000, "ＭＳ 明朝", "ＭＳ 明朝", "ＭＳ ゴシック"));
  ASSERT_TRUE(s.SelectBlock(child));
  EXPECT_EQ(s.GetCharAttr(1).style, mincho);
  // A full reset brings the first defaults back.
  ASSERT_TRUE(s.Reset(true));
  EXPECT_EQ(s.BaseFontSize(), 100);
  EXPECT_STREQ(s.BaseFace(2), "ＭＳ ゴシック");
}

TEST_F(BlockTree, SubtreesArePlacedAndClippedFromTheirParents) {
  const int32_t outer = Block(s.Root(), {100, 100, 5100, 5100}, 0, kHtmBlockClipped);
  HtmBlockEntry e = Entry(outer);
  e.ownClip = {0, 0, 3000, 3000};
  ASSERT_TRUE(s.WriteBlockEntry(outer, e));
  const int32_t plain = Block(outer, {10, 20, 110, 220});
  const int32_t clipped = Block(outer, {0, 0, 4000, 4000}, 0, kHtmBlockClipped);
  e = Entry(clipped);
  e.ownClip = {2000, 2000, 3500, 3500};
  ASSERT_TRUE(s.WriteBlockEntry(clipped, e));
  const int32_t outside = Block(outer, {0, 0, 100, 100}, 0, kHtmBlockClipped);
  e = Entry(outside);
  e.ownClip = {4000, 4000, 4500, 4500};
  ASSERT_TRUE(s.WriteBlockEntry(outside, e));
  const int32_t layer = Block(outer, {0, 0, 1000, 1000}, 0, kHtmBlockLayer);
  e = Entry(layer);
  e.margins = {10, 20, 30, 40};
  ASSERT_TRUE(s.WriteBlockEntry(layer, e));
  // An inline object of kind 2 is converted through its anchoring block.
  const int32_t object = Block(outer, {50, 60, 150, 260}, 2, kHtmBlockInline);
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  ASSERT_TRUE(s.RepositionInRoot(outer));
  EXPECT_EQ(s.Current(), s.Root());
  struct Want {
    int32_t id;
    HtmRect placed, clip;
  } wants[] = {
      {outer, {100, 100, 5100, 5100}, {100, 100, 3100, 3100}},
      {plain, {110, 120, 210, 320}, {100, 100, 3100, 3100}},  // takes the parent's clip
      {clipped, {100, 100, 4100, 4100}, {2100, 2100, 3100, 3100}},  // own clip cut by the parent's
      {outside, {100, 100, 200, 200}, HtmUnsetRect()},  // no overlap: empty
      {layer, {100, 100, 1100, 1100}, {110, 120, 3070, 3060}},  // less its margins
      {object, {150, 160, 250, 360}, {100, 100, 3100, 3100}},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.id);
    HtmBlockEntry got = Entry(w.id);
    EXPECT_EQ(got.placed.left, w.placed.left);
    EXPECT_EQ(got.placed.top, w.placed.top);
    EXPECT_EQ(got.placed.right, w.placed.right);
    EXPECT_EQ(got.placed.bottom, w.placed.bottom);
    EXPECT_EQ(got.clip.left, w.clip.left);
    EXPECT_EQ(got.clip.top, w.clip.top);
    EXPECT_EQ(got.clip.right, w.clip.right);
    EXPECT_EQ(got.clip.bottom, w.clip.bottom);
    EXPECT_TRUE(got.flags & kHtmBlockClipped);
  }
  // The inline object counts in the content size.
  EXPECT_GE(s.GetContentSize().cy, 360 + 50);
  // The parent's entry as given stands for the stored one; the stored one stays.
  HtmBlockEntry moved = Entry(outer);
  moved.placed = {1100, 100, 6100, 5100};
  ASSERT_TRUE(s.RepositionSubtree(plain, outer, moved));
  EXPECT_EQ(Entry(plain).placed.left, 1110);
  EXPECT_EQ(Entry(outer).placed.left, 100);
  EXPECT_FALSE(s.RepositionSubtree(s.Root(), outer, moved));
  // Under a vertical parent, a kind-2 block's axes are exchanged.
  HtmBlockState st = State(outer);
  st.vertical = 1;
  ASSERT_TRUE(s.WriteBlockState(outer, st));
  ASSERT_TRUE(s.RepositionSubtree(object, outer, Entry(outer)));
  HtmBlockEntry got = Entry(object);
  // inner right 5100, top 100: x = 5100 - 260 .. 5100 - 60, y = 100 + 50 .. 100 + 150.
  EXPECT_EQ(got.placed.left, 4840);
  EXPECT_EQ(got.placed.right, 5040);
  EXPECT_EQ(got.placed.top, 150);
  EXPECT_EQ(got.placed.bottom, 250);
}

TEST_F(BlockTree, ResizesLayOutAgainOnlyForRealChanges) {
  std::vector<std::pair<int32_t, HtmRelayout>> asked;
  s.SetLayoutHandler([&](CHtmBlockStore&, int32_t id, HtmRelayout why) {
    asked.emplace_back(id, why);
    return true;
  });
  const int32_t b = Block(s.Root(), {0, 0, 1000, 1000});
  HtmBlockEntry e = Entry(b);
  e.placed = {200, 200, 1200, 1200};  // laid out
  ASSERT_TRUE(s.WriteBlockEntry(b, e));
  const HtmRect m{0, 0, 0, 0};
  // Within 10 units: nothing laid out; with reposition the root's child is placed again.
  ASSERT_TRUE(s.ResizeBlock(b, {9, -9, 1009, 991}, m, true));
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(Entry(b).placed.left, 0);
  // A real change: the old place is repainted, the block laid out again.
  ASSERT_TRUE(s.ResizeBlock(b, {0, 0, 2000, 1000}, m, false));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, b);
  EXPECT_EQ(asked[0].second, kHtmRelayoutLines);
  EXPECT_EQ(Entry(b).outer.right, 2000);
  EXPECT_EQ(Entry(b).placed.left, kHtmNone);
  EXPECT_EQ(s.Current(), b);
  // Grid flow goes by the grid rule.
  HtmBlockState st = State(b);
  st.flowMode = 1;
  ASSERT_TRUE(s.WriteBlockState(b, st));
  ASSERT_TRUE(s.ResizeBlock(b, {0, 0, 3000, 1000}, m, false));
  EXPECT_EQ(asked.back().second, kHtmRelayoutGrid);
  // UpdateBlockRect: unchanged is nothing; a change of a laid-out block marks its old place.
  const int32_t c = Block(s.Root(), {0, 0, 500, 500});
  e = Entry(c);
  e.placed = {5000, 5000, 5500, 5500};
  ASSERT_TRUE(s.WriteBlockEntry(c, e));
  ASSERT_TRUE(s.UpdateBlockRect(c, {0, 0, 500, 500}, e.margins));
  EXPECT_EQ(s.ChangedArea().right, 1000);  // only the first block's old place so far
  ASSERT_TRUE(s.UpdateBlockRect(c, {0, 0, 600, 500}, e.margins));
  EXPECT_EQ(s.ChangedArea().right, 5500);
  EXPECT_EQ(s.Current(), kHtmNone);
  EXPECT_FALSE(s.ResizeBlock(99999, {0, 0, 1, 1}, m, false));
}

TEST_F(BlockTree, SettingsAreWrittenAndTheBlockLaidOutAgain) {
  std::vector<HtmRelayout> asked;
  s.SetLayoutHandler([&](CHtmBlockStore&, int32_t, HtmRelayout why) {
    asked.push_back(why);
    return true;
  });
  const int32_t b = Block(s.Root(), {0, 0, 1000, 1000});
  HtmBlockEntry e = Entry(b);
  e.value[1] = 2;  // measured in columns
  ASSERT_TRUE(s.WriteBlockEntry(b, e));
  HtmBlockState in = State(b);
  in.vertical = 1;
  in.flowMode = 2;
  in.columns = 3;
  in.textLength = 999;  // not a setting: kept
  ASSERT_TRUE(s.SelectBlock(b));
  ASSERT_TRUE(s.SetBlockSettings(b, in));
  HtmBlockState st = State(b);
  EXPECT_EQ(st.vertical, 1);
  EXPECT_EQ(st.columns, 3);
  EXPECT_EQ(st.textLength, 1);
  EXPECT_EQ(s.IsBlockVertical(b), 1);
  EXPECT_EQ(asked, (std::vector<HtmRelayout>{kHtmRelayoutLines, kHtmRelayoutColumns, kHtmRelayoutPlace}));
  // The flow layout's refusal is the caller's failure.
  s.SetLayoutHandler([](CHtmBlockStore&, int32_t, HtmRelayout) { return false; });
  EXPECT_FALSE(s.SetBlockSettings(b, in));
}

TEST_F(BlockTree, SearchCursorRestartsAtTheRoot) {
  HtmSearchCursor& c = s.SearchCursor();
  EXPECT_EQ(c.current.level, 1);
  EXPECT_EQ(c.current.block, s.Root());
  EXPECT_EQ(c.current.searchableEnd, 0) << "mode 0 searches nothing";
  EXPECT_EQ(c.found[0], kHtmNone);
  c.mode = 1;
  c.patternLength = 77;
  c.found[0] = 5;
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  const std::u16string text = u"abc";
  std::vector<HtmCharAttr> attrs(3);
  for (auto& a : attrs) HtmRunAttrInit(&a);
  ASSERT_TRUE(s.StoreRunText(1, 3, reinterpret_cast<const HtmTextUnit*>(text.data()), attrs.data(), false));
  s.RestartSearch(false);
  EXPECT_EQ(c.current.searchableEnd, 4);
  EXPECT_EQ(c.lastMatch.searchableEnd, 4);
  EXPECT_EQ(c.lastMatch.block, s.Root());
  EXPECT_EQ(c.found[0], kHtmNone);
  EXPECT_EQ(c.patternLength, 77) << "a restart without clearing keeps the find operation's fields";
  HtmBlockState st = State(s.Root());
  st.options |= 2;  // left out of text search
  ASSERT_TRUE(s.WriteBlockState(s.Root(), st));
  s.RestartSearch(false);
  EXPECT_EQ(c.current.searchableEnd, 1);
  ASSERT_TRUE(s.Reset(true));
  EXPECT_EQ(s.SearchCursor().mode, 0);
  EXPECT_EQ(s.SearchCursor().patternLength, 0);
}

}  // namespace
