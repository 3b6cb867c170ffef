// Page text search: pages through the parser and the layout, tables in their cells, objects
// between characters, hidden blocks, the folding options and the depth of the position stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pagetext.h"
#include "win32/beep.h"

namespace {

class PageSearch : public PageText {
 protected:
  void SetUp() override {
    PageText::SetUp();
    pel::win32::ClearRecordedBeeps();
  }
  // Finds `text` (CP932) with all three options off.
  HtmFindMatch Find(const char* text, int direction = 0, bool matchAll = false) {
    s.SetFindPattern(matchAll, matchAll, matchAll, text);
    HtmFindMatch m{-1, -1, -1};
    s.FindText(direction, &m);
    return m;
  }
  size_t Beeps() {
    const auto tones = pel::win32::RecordedBeeps();
    for (const auto& t : tones) {
      EXPECT_EQ(t.frequency, 768u);
      EXPECT_EQ(t.duration, 50u);
    }
    return tones.size();
  }
};

bool None(const HtmFindMatch& m) { return m.block == kHtmNone && m.start == kHtmNone && m.end == kHtmNone; }

TEST_F(PageSearch, FindGoesOnAfterEachMatchAndAFailureBeepsAndStartsOverFromTheTop) {
  Lay("<p>abc one <b>abc</b> two</p><p>and abc</p>");
  std::vector<HtmFindMatch> found;
  for (int i = 0; i < 3; ++i) found.push_back(Find("abc"));
  for (const HtmFindMatch& m : found) {
    EXPECT_EQ(m.block, s.Root());
    EXPECT_EQ(m.end - m.start, 2);
    EXPECT_EQ(Text(m.block, m.start, m.end), u"abc");
  }
  EXPECT_LT(found[0].start, found[1].start);
  EXPECT_LT(found[1].start, found[2].start);
  EXPECT_EQ(Beeps(), 0u);
  // The fourth runs off the end: a tone, nothing found, the out record none.
  EXPECT_TRUE(None(Find("abc")));
  EXPECT_EQ(Beeps(), 1u);
  EXPECT_EQ(s.SearchCursor().lastFound, 0);
  // The next in the same direction starts from the top again.
  const HtmFindMatch again = Find("abc");
  EXPECT_EQ(again.start, found[0].start);
  EXPECT_EQ(Beeps(), 1u);
}

TEST_F(PageSearch, BackwardsFromTheBottomAndAfterAFailureFromTheBottomAgain) {
  Lay("<p>abc one abc two abc</p>");
  std::vector<int32_t> forward;
  for (int i = 0; i < 3; ++i) forward.push_back(Find("abc").start);
  EXPECT_TRUE(None(Find("abc")));  // run off; the record keeps the last match's stack
  // Backwards from the top of a fresh record starts at the bottom.
  s.RestartSearch(true);
  std::vector<int32_t> backward;
  for (int i = 0; i < 3; ++i) {
    const HtmFindMatch m = Find("abc", 1);
    EXPECT_EQ(Text(m.block, m.start, m.end), u"abc");
    backward.push_back(m.start);
  }
  EXPECT_EQ(backward, (std::vector<int32_t>{forward[2], forward[1], forward[0]}));
  EXPECT_TRUE(None(Find("abc", 1)));
  EXPECT_EQ(Find("abc", 1).start, forward[2]);
  EXPECT_EQ(Find("abc", 1).start, forward[1]);
  // Turning round after a match goes on from it.
  EXPECT_EQ(Find("abc", 0).start, forward[2]);
}

TEST_F(PageSearch, OneCharacterPatternAndEmptyPatternAndEmptyPage) {
  EXPECT_TRUE(None(Find("a")));  // nothing laid out yet
  Lay("<p>xyz \x82\xa0</p>");    // "あ" in Shift-JIS
  const HtmFindMatch m = Find("\x82\xa0");
  EXPECT_EQ(m.start, m.end);
  EXPECT_EQ(Text(m.block, m.start, m.end), u"あ");
  EXPECT_TRUE(None(Find("")));
  EXPECT_TRUE(None(Find(nullptr)));
}

TEST_F(PageSearch, TableCellsAreSearchedInDocumentOrder) {
  Lay("key before ");
  const int32_t table = Table(s.Root(), {"left key", "<b>right</b> key"});
  Lay(" key after");
  const CHtmTable& t = *tables.back();
  const int32_t left = t.GetCell(0, 0)->block, right = t.GetCell(0, 1)->block;
  std::vector<int32_t> blocks;
  for (int i = 0; i < 4; ++i) {
    const HtmFindMatch m = Find("KEY");  // case folded
    EXPECT_EQ(Text(m.block, m.start, m.end), u"key") << i;
    blocks.push_back(m.block);
  }
  EXPECT_EQ(blocks, (std::vector<int32_t>{s.Root(), left, right, s.Root()}));
  EXPECT_TRUE(None(Find("KEY")));
  // Backwards the cells come in the reverse order.
  s.RestartSearch(true);
  blocks.clear();
  for (int i = 0; i < 4; ++i) blocks.push_back(Find("KEY", 1).block);
  EXPECT_EQ(blocks, (std::vector<int32_t>{s.Root(), right, left, s.Root()}));
  EXPECT_NE(table, kHtmNone);
}

TEST_F(PageSearch, AnObjectBetweenTwoCharactersKeepsTheMatchOtherCodesBreakIt) {
  Cells(s.Root(), u"ab");
  // An embedded object (31, length ... 31) and an image's block (no text for the search, no
  // children) stand between the letters.
  HtmCharAttr a;
  HtmRunAttrInit(&a);
  const int32_t record[8] = {};
  const HtmTextUnit inner[2] = {u'z', u'z'};
  const HtmCharAttr attrs[2] = {a, a};
  ASSERT_TRUE(s.AddObjectCellsOfBlock(s.Root(), 1, record, 2, inner, attrs));
  Cells(s.Root(), u"c");
  const int32_t image = s.NewInlineBlock(s.Root(), 300, 300, 0);
  ASSERT_NE(image, kHtmNone);
  Cells(image, u"alt text");
  SetOptions(image, 2);  // an image's alternative text is left out of the search
  Anchor(s.Root(), image);
  Cells(s.Root(), u"d|");
  // A table between letters, a line break and a no-break code each end an attempt.
  Cells(s.Root(), u"ef");
  Nest(s.Root(), u"x");
  Cells(s.Root(), u"g|h\ni|j\x02k");
  HtmFindMatch m = Find("abcd");
  EXPECT_EQ(m.block, s.Root());
  EXPECT_EQ(m.start, 1);
  EXPECT_EQ(Text(m.block, m.end, m.end), u"d");
  EXPECT_TRUE(None(Find("alt")));
  for (const char* broken : {"efg", "hi", "jk", "zz"}) EXPECT_TRUE(None(Find(broken))) << broken;
  EXPECT_EQ(Find("g|h").block, s.Root());
}

TEST_F(PageSearch, HiddenBlocksAreNeverSearched) {
  Lay("visible ");
  const int32_t hiddenCell = Nest(s.Root(), u"secret one");
  SetEntryFlags(hiddenCell, kHtmBlockHidden);
  NestHidden(s.Root(), u"secret two");
  const int32_t leftOut = Nest(s.Root(), u"secret three");
  SetOptions(leftOut, 2);
  const int32_t shown = Nest(s.Root(), u"secret four");
  const HtmFindMatch m = Find("secret");
  EXPECT_EQ(m.block, shown);
  EXPECT_TRUE(None(Find("secret")));
  EXPECT_TRUE(None(Find("secret", 1)));
  EXPECT_EQ(Find("secret", 1).block, shown);
}

TEST_F(PageSearch, FoldingFollowsTheThreeOptions) {
  Lay("<p>\x82\x60\x82\x61\x82\x62 \x82\xd0\x82\xe7\x82\xaa\x82\xc8</p>");  // ＡＢＣ ひらがな
  s.SetFindPattern(false, false, true, "abc");
  HtmFindMatch m{};
  EXPECT_EQ(s.FindText(0, &m), 1);
  EXPECT_EQ(Text(m.block, m.start, m.end), u"ＡＢＣ");
  s.RestartSearch(true);
  s.SetFindPattern(true, false, true, "abc");  // match case: "abc" is not "ABC"
  EXPECT_EQ(s.FindText(0, &m), 0);
  s.SetFindPattern(false, true, true, "abc");  // match width: "ABC" is not "ＡＢＣ"
  EXPECT_EQ(s.FindText(0, &m), 0);
  s.SetFindPattern(true, true, true, "\x82\x60\x82\x61\x82\x62");
  EXPECT_EQ(s.FindText(0, &m), 1);
  s.RestartSearch(true);
  s.SetFindPattern(true, true, false, "\x83\x71\x83\x89\x83\x4b\x83\x69");  // ヒラガナ, kana kind off
  EXPECT_EQ(s.FindText(0, &m), 1);
  EXPECT_EQ(Text(m.block, m.start, m.end), u"ひらがな");
  s.RestartSearch(true);
  s.SetFindPattern(true, true, true, "\x83\x71\x83\x89\x83\x4b\x83\x69");
  EXPECT_EQ(s.FindText(0, &m), 0);
  EXPECT_EQ(s.SearchCursor().lead, 0);
  s.SetFindPattern(false, false, false, "x");
  EXPECT_EQ(s.SearchCursor().lead, 0x25);
}

TEST_F(PageSearch, ACellNamingABlockItLiesInIsPassedOver) {
  const int32_t child = Nest(s.Root(), u"in ");
  HtmBlockEntry e;
  ASSERT_TRUE(s.ReadBlockEntry(child, &e));
  for (int i = 0; i < 8; ++i) Anchor(child, e.parent);
  Anchor(child, child);
  Cells(child, u"out");
  EXPECT_EQ(Find("out").block, child);
  EXPECT_TRUE(None(Find("out")));
  EXPECT_TRUE(None(Find("zzz")));
}

// Nested boxes twenty deep, each child block holding its depth's word: the stack keeps at most
// 16 pairs (the root, then a box and its child a level), so the words of the levels whose
// child would be pushed beyond that are never reached, and the search still ends.
TEST_F(PageSearch, APushBeyondSixteenPairsIsIgnored) {
  int32_t in = s.Root();
  Cells(in, u"top ");
  std::vector<int32_t> children;
  for (int level = 1; level <= 20; ++level) {
    std::u16string word = u"w" + std::u16string(1, char16_t(u'a' + level)) + u" ";
    in = Nest(in, word);
    children.push_back(in);
  }
  for (int level = 1; level <= 20; ++level) {
    const std::string word = std::string("w") + char('a' + level);
    s.RestartSearch(true);
    const HtmFindMatch m = Find(word.c_str());
    // A child at level k is searched with k + 1 pairs on the stack; level 15 is the deepest
    // whose child fits in 16.
    if (level <= 15) {
      EXPECT_EQ(m.block, children[size_t(level - 1)]) << level;
    } else {
      EXPECT_TRUE(None(m)) << level;
    }
  }
  s.RestartSearch(true);
  s.SetFindPattern(false, false, false, "w");
  int found = 0;
  while (s.FindText(0, nullptr) && found < 100) ++found;
  EXPECT_EQ(found, 15);
  EXPECT_LE(s.SearchCursor().current.level, HtmSearchPos::kUsedPairs);
}

}  // namespace
