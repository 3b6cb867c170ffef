// Line breaking: the break classes, Japanese spacing and the breaks of the line fill.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pagepane/htmbreak.h"

namespace {

constexpr int32_t kEm = 400;

class LineBreak : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.Open());
    ASSERT_TRUE(s.SelectBlock(s.Root()));
  }
  // The rules are stated in ems: the cells are of the fixed-pitch face, whose half-width
  // characters are half an em and the others a whole one.
  void Store(const std::u16string& text) { StoreIn(text, s.FindStyleByName(u"ＭＳ ゴシック")); }
  void StoreIn(const std::u16string& text, DWORD fixed) {
    std::vector<HtmCharAttr> attrs(text.size());
    for (auto& a : attrs) {
      HtmRunAttrInit(&a);
      a.size = kEm;
      a.style = uint16_t(fixed);
    }
    ASSERT_TRUE(s.StoreRunText(1, DWORD(text.size()), reinterpret_cast<const HtmTextUnit*>(text.data()), attrs.data(),
                               true));
    end = DWORD(text.size() + 1);
  }
  // The lines of the stored text, "|" between them.
  std::u16string Lines(int32_t width, int32_t lineFlags = 0) {
    std::u16string out;
    DWORD pos = 1;
    while (pos < end) {
      HtmFilledLine l = HtmFillLine(s, pos, 0, width, items.data(), lineFlags);
      EXPECT_FALSE(l.abandoned);
      EXPECT_GT(l.next, pos);
      if (l.abandoned || l.next <= pos) break;
      if (!out.empty()) out += u'|';
      for (int i = 0; i < l.count; ++i)
        if (items[i].code > 31) out += char16_t(items[i].code);
      pos = l.next;
    }
    return out;
  }
  HtmLineItem Measured(DWORD pos) {
    HtmLineItem it{};
    EXPECT_TRUE(MeasureCell(s, &it, 0, pos));
    return it;
  }
  CHtmBlockStore s;
  DWORD end = 1;
  std::vector<HtmLineItem> items = std::vector<HtmLineItem>(kHtmLineItems);
};

TEST(HtmBreakClasses, SetsAreExact) {
  for (char16_t c : std::u16string(u"([{〈《「『【〔（［｛｢")) EXPECT_EQ(CharBreakClass(c), 3) << int(c);
  for (char16_t c : std::u16string(u"!),.?]}、。〉》」』】〕！），．？］｝｡｣､ﾞﾟ")) EXPECT_EQ(CharBreakClass(c), 2) << int(c);
  for (char16_t c : std::u16string(u"aあっーァ“”‘’・ｰ")) EXPECT_EQ(CharBreakClass(c), 1) << int(c);
  for (char16_t c : std::u16string(u"、。，．｡､,. \t\u3000")) EXPECT_TRUE(IsHangingChar(c)) << int(c);
  EXPECT_FALSE(IsHangingChar(u'」'));
  EXPECT_TRUE(IsWordChar(u'ｱ'));
  EXPECT_FALSE(IsWordChar(u'\uff65')) << "the half-width middle dot ends a word";
  EXPECT_FALSE(IsWordChar(u' '));
  EXPECT_FALSE(IsWordChar(u'あ'));
  EXPECT_TRUE(IsBracketChar(u'“'));
  EXPECT_TRUE(IsRotatedEscapement(900));
  EXPECT_FALSE(IsRotatedEscapement(1800));
  struct {
    int32_t v, f, want;
  } scale[] = {{400, 20, 8}, {400, -20, -8}, {100, 5, 0}, {100, 6, 1}, {100, -6, -1}, {0, 1000, 0}};
  for (const auto& c : scale) EXPECT_EQ(ScaleBy1024(c.v, c.f), c.want) << c.v << "x" << c.f;
}

TEST_F(LineBreak, BracketsAndPunctuationSetAtHalfWidth) {
  Store(u"」。「「あAかB");
  EXPECT_EQ(Measured(1).width, kEm / 2) << "」 before 。";
  EXPECT_EQ(Measured(2).width, kEm / 2) << "。 before 「";
  EXPECT_EQ(Measured(3).width, kEm / 2) << "「 before 「";
  EXPECT_EQ(Measured(4).width, kEm) << "「 before kana";
  HtmLineItem kana = Measured(5), latin = Measured(6), kana2 = Measured(7);
  EXPECT_EQ(kana.extra, kEm / 4) << "kana before a Latin letter";
  EXPECT_EQ(latin.width, kEm / 2);
  EXPECT_EQ(latin.extra, kEm / 8) << "a quarter of the Latin letter's width before kana";
  EXPECT_EQ(kana2.extra, kEm / 4);
}

// In the proportional face a closing bracket before punctuation keeps its own width (the
// fixed-pitch face halves it, above).
TEST_F(LineBreak, ProportionalPunctuationKeepsItsWidth) {
  StoreIn(u"な」、a", 0);
  const HtmLineItem close = Measured(2), comma = Measured(3), kana = Measured(1);
  EXPECT_EQ(close.width, s.GetCharExtent(2).advance);
  EXPECT_GT(close.width, 0);
  EXPECT_EQ(comma.width, s.GetCharExtent(3).advance);
  EXPECT_EQ(kana.extra, 0);
}

TEST_F(LineBreak, JapaneseRulesMoveTheBreak) {
  struct {
    std::u16string text;
    int32_t width;
    std::u16string want;
  } cases[] = {
      // 」 overflows; neither it nor 。 may begin a line, so な goes down with them.
      {u"漢字かな。」", 5 * kEm + kEm / 2, u"漢字か|な。」"},
      // 「 may not end a line.
      {u"あいう「え", 4 * kEm + 10, u"あいう|「え"},
      // 、 at the right edge hangs.
      {u"あいう、え", 3 * kEm + 10, u"あいう、|え"},
      // A half-width word moves down whole after the space; in the root one that starts the
      // line runs on past the edge (its letters are stored as going on into each other).
      {u"ab cdefg", 6 * kEm / 2, u"ab |cdefg"},
      {u"abcdefgh", 3 * kEm / 2, u"abcdefgh"},
      {u"abcdefgh ij", 3 * kEm / 2, u"abcdefgh |ij"},
      {u"ｱｲ ｳｴｵ", 5 * kEm / 2, u"ｱｲ |ｳｴｵ"},
      // A character wider than the line stays alone on it.
      {u"漢字", kEm / 2, u"漢|字"},
      // When the search would empty the line, the break stays.
      {u"。。。。", 2 * kEm + 10, u"。。。|。"},
  };
  for (auto& c : cases) {
    SetUp();
    Store(c.text);
    EXPECT_EQ(Lines(c.width), c.want) << "width " << c.width;
  }
}

// Outside the root a word wider than the line splits at the edge.
TEST_F(LineBreak, AWordStartingALineOfANestedBlockSplits) {
  HtmBlockEntry e;
  HtmBlockEntryInit(&e);
  e.parent = s.Root();
  e.outer = {0, 0, 3 * kEm / 2, kHtmNone};
  const int32_t b = s.NewBlock(e, nullptr);
  ASSERT_NE(b, kHtmNone);
  ASSERT_TRUE(s.SelectBlock(b));
  Store(u"abcdefgh");
  EXPECT_EQ(Lines(3 * kEm / 2), u"abc|def|gh");
  // The letters but the last are marked as going on into the next; the blank ends the word.
  SetUp();
  Store(u"ab c");
  const int want[] = {kHtmExtNoBreak, 0, 0, 0};
  for (DWORD p = 1; p <= 4; ++p) EXPECT_EQ(s.GetCharExtent(p).flags & kHtmExtNoBreak, want[p - 1]) << p;
}

// Marks every stored cell as no-break text.
void NoBreak(CHtmBlockStore& s, DWORD from, DWORD end) {
  for (DWORD p = from; p < end; ++p) {
    HtmCharExtent e = s.GetCharExtent(p);
    e.flags |= kHtmExtNoBreak;
    ASSERT_TRUE(s.SetCharExtents(p, 1, &e));
  }
}

TEST_F(LineBreak, NoBreakTextBreaksAtItsMarksOrRunsOn) {
  constexpr int32_t kHalf = kEm / 2;
  struct {
    const char* what;
    std::u16string text;
    int32_t lineFlags;
    bool child, noBreak, printing;
    std::u16string want;
  } cases[] = {
      // In the root, no-break text with a code-4 span: the line ends after the last mark; a
      // later line without one loses the span and runs on.
      {"root span", u"ab\x02" u"cdefgh", 0x400, false, true, false, u"ab|cdefgh"},
      // No search applies and the line holds only word characters: filling goes on, the
      // Japanese rules wait for the end of the line.
      {"root run-on", u"abcdefgh", 0, false, true, false, u"abcdefgh"},
      // A cell that is no word character makes the line break at the edge (and the word stays).
      {"root non-word", u"。abcdefg", 0, false, true, false, u"。|abcdefg"},
      // A flow block breaking only at marks.
      {"child marks", u"ab\x04" u"cdefgh", 0x200, true, false, false, u"ab|cdefgh"},
      // Printing: where filling would go on, the line ends at once.
      {"printing", u"abcdefgh", 0x200, false, false, true, u"abcd|efgh"},
      {"printing no-break", u"abcdefgh", 0, false, true, true, u"abcd|efgh"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    if (c.child) {
      HtmBlockEntry e;
      HtmBlockEntryInit(&e);
      e.parent = s.Root();
      e.outer = {0, 0, 10000, 10000};
      int32_t id = s.NewBlock(e, nullptr);
      ASSERT_TRUE(s.SelectBlock(id));
    }
    s.SetLayoutFlags(c.printing ? 1 : 0);
    Store(c.text);
    if (c.noBreak) NoBreak(s, 1, end);
    EXPECT_EQ(Lines(3 * kHalf + 10, c.lineFlags), c.want);
  }
}

TEST_F(LineBreak, AFirstCellWiderThanABlockIsRefusedOrWidensTheGrid) {
  HtmBlockEntry e;
  HtmBlockEntryInit(&e);
  e.parent = s.Root();
  e.outer = {0, 0, 100, 1000};
  HtmBlockState st;
  ASSERT_TRUE(s.ReadBlockState(s.Root(), &st));
  st.flowMode = 1;
  st.textLength = 1;
  const int32_t grid = s.NewBlock(e, &st);
  ASSERT_TRUE(s.SelectBlock(grid));
  Store(u"漢");
  HtmFilledLine l = HtmFillLine(s, 1, 0, kEm / 2, items.data());
  EXPECT_FALSE(l.abandoned);
  EXPECT_EQ(l.count, 1);
  EXPECT_EQ(s.CurrentState().innerBlock.right, kEm);
  // With attribute flag 0x2000 the block refuses the character.
  st.flowMode = 0;
  const int32_t plain = s.NewBlock(e, &st);
  ASSERT_TRUE(s.SelectBlock(plain));
  std::u16string text = u"漢";
  HtmCharAttr a;
  HtmRunAttrInit(&a);
  a.size = kEm;
  a.flags |= 0x2000;
  ASSERT_TRUE(s.StoreRunText(1, 1, reinterpret_cast<const HtmTextUnit*>(text.data()), &a, true));
  EXPECT_TRUE(HtmFillLine(s, 1, 0, kEm / 2, items.data()).abandoned);
}

TEST_F(LineBreak, TextStillInTheRootsAppendBufferIsFilled) {
  const std::u16string text = u"abc";
  std::vector<HtmCharAttr> attrs(text.size());
  for (auto& a : attrs) {
    HtmRunAttrInit(&a);
    a.size = kEm;
  }
  ASSERT_TRUE(s.SetRunText(3, reinterpret_cast<const HtmTextUnit*>(text.data()), attrs.data()));
  HtmFilledLine l = HtmFillLine(s, 1, 0, 1 << 30, items.data());
  EXPECT_FALSE(l.abandoned);
  EXPECT_EQ(l.count, 3);
  EXPECT_EQ(items[2].code, u'c');
}

TEST_F(LineBreak, FiveHundredAndOneCellsEndALine) {
  Store(std::u16string(600, u'x'));
  HtmFilledLine l = HtmFillLine(s, 1, 0, 1 << 30, items.data());
  EXPECT_EQ(l.count, 501);
  EXPECT_EQ(l.next, 502u);
  l = HtmFillLine(s, l.next, 0, 1 << 30, items.data());
  EXPECT_EQ(l.count, 99);
}

TEST_F(LineBreak, LineControlsEndTheirLine) {
  Store(u"ab\x0f" u"cd");
  HtmFilledLine l = HtmFillLine(s, 1, 0, 1 << 30, items.data());
  EXPECT_EQ(l.count, 3);
  EXPECT_EQ(l.flags & (4 | 8), 4 | 8);
  EXPECT_EQ(l.next, 4u);
}

TEST(BreakProbe, BreaksBeforeTheKana) {
  // The probe speaks UTF-8; narrow literals here are CP932.
  auto utf8 = [](const char8_t* t) { return std::string(reinterpret_cast<const char*>(t)); };
  const std::string cmd = std::string(PEL_BIN_DIR) + "/break-probe \"" + utf8(u8"漢字かな。」") + "\" --width 1400 --em 353";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) out += buf;
  EXPECT_EQ(pclose(p), 0);
  EXPECT_EQ(out, utf8(u8"漢字か\nな。」\n"));
}

}  // namespace

namespace {

// The rules beside ICU's line breaker on Japanese manual pages: a report for review, not an
// oracle (spaces, Latin words and URLs break differently by design). Only the run is checked.
TEST(BreakCompare, WritesTheReportOnJapaneseManualPages) {
  const std::string tool = std::string(PEL_BIN_DIR) + "/break-compare";
  if (FILE* f = std::fopen(tool.c_str(), "rb")) {
    std::fclose(f);
  } else {
    GTEST_SKIP() << "break-compare is built only with ICU";
  }
  std::string pages;
  for (const char* name : {"ls", "cp", "mv", "grep", "find", "tar", "man"}) {
    std::string path = std::string("/usr/share/man/ja/man1/") + name + ".1.gz";
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      std::fclose(f);
      pages += " " + path;
    }
  }
  if (pages.empty()) GTEST_SKIP() << "manpages-ja is not installed";
  const std::string report = std::string(PEL_BIN_DIR) + "/../break-compare-report.txt";
  ASSERT_EQ(std::system((tool + pages + " > " + report).c_str()), 0);
  FILE* f = std::fopen(report.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  size_t totals = text.rfind("lines ");
  ASSERT_NE(totals, std::string::npos);
  EXPECT_EQ(text.find("lines 0,", totals), std::string::npos) << "the pages gave no Japanese lines";
  std::printf("break-compare: %s", text.substr(totals).c_str());
}

}  // namespace
