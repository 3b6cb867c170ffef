// Plain-text export: pages through the parser and the layout, tables of the table classes,
// ranges either way round, the separators, long texts and the store's failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pagetext.h"

namespace {

class TextExport : public PageText {
 protected:
  std::u16string Out(DWORD n) {
    std::u16string out(n, u'\0');
    EXPECT_EQ(s.CopyExportedText(n, reinterpret_cast<HtmTextUnit*>(out.data())), n);
    return out;
  }
  std::u16string All(int mode = kHtmExportLines) { return Out(s.ExportAllText(mode)); }
  std::u16string Range(int32_t block, DWORD from, DWORD to, int mode = kHtmExportLines) {
    return Out(s.ExportRangeText(block, from, to, mode));
  }
};

TEST_F(TextExport, ATwoCellTableGivesEachLetterWithCrLfAndOneMore) {
  Lay("x");
  Table(s.Root(), {"A", "<b>B</b>"});
  Lay("y");
  EXPECT_EQ(All(), u"xA\r\nB\r\n\r\ny");
  // The other separators stand after each cell; the nested block still ends with CR LF.
  EXPECT_EQ(All(kHtmExportComma), u"xA,B,\r\ny");
  EXPECT_EQ(All(kHtmExportBlank), u"xA B \r\ny");
  EXPECT_EQ(All(kHtmExportTab), u"xA\tB\t\r\ny");
}

TEST_F(TextExport, RangesEitherWayRoundAndTheirSeparators) {
  Cells(s.Root(), u"abcdef");  // positions 1 to 6
  EXPECT_EQ(Range(s.Root(), 2, 5), u"bcde");
  // Backwards: from the one after the second up to, not with, the first.
  EXPECT_EQ(Range(s.Root(), 5, 2), u"cd");
  EXPECT_EQ(Range(s.Root(), 0, 100), u"abcdef") << "clamped to the text";
  EXPECT_EQ(s.ExportRangeText(s.Root(), 3, 2, kHtmExportLines), 0u) << "backwards by one: empty";
  EXPECT_EQ(s.ExportRangeText(99999, 1, 2, kHtmExportLines), 0u);
  EXPECT_EQ(s.ExportRangeText(kHtmNone, 1, 2, kHtmExportLines), 0u);
  // In a table cell: a range stopping inside writes no separator, one reaching the end does.
  const int32_t cell = Nest(s.Root(), u"ghi");
  EXPECT_EQ(Range(cell, 1, 2), u"gh");
  EXPECT_EQ(Range(cell, 1, 3), u"ghi\r\n");
  EXPECT_EQ(Range(cell, 1, 3, kHtmExportComma), u"ghi,");
  // The root is no nested block: no separator at its end.
  EXPECT_EQ(Range(s.Root(), 1, 6), u"abcdef");
}

TEST_F(TextExport, CellsBecomeCharactersBreaksAndNothing) {
  HtmCharAttr a;
  HtmRunAttrInit(&a);
  // Codes 0-4 nothing, 9 TAB, 10/12/13 CR LF, 8, 11, 14-30 nothing; an object's cells nothing.
  Cells(s.Root(), std::u16string(u"a\x01\x02\x03\x04" "b\tc\nd\x0c" "e\x0d" "f\x08\x0b\x0e\x10\x1e" "g"));
  const int32_t record[8] = {};
  const HtmTextUnit inner[2] = {u'z', u'z'};
  const HtmCharAttr attrs[2] = {a, a};
  ASSERT_TRUE(s.AddObjectCellsOfBlock(s.Root(), 1, record, 2, inner, attrs));
  Cells(s.Root(), u"h");
  EXPECT_EQ(All(), u"ab\tc\r\nd\r\ne\r\nfgh");
}

TEST_F(TextExport, APageThroughTheParserAndTheLayout) {
  Lay("<h1>\x8c\xa9\x8f\x6f\x82\xb5</h1><p>one<br>two\tthree</p><hr><p>end</p>");  // 見出し
  const std::u16string text = All();
  EXPECT_NE(text.find(u"見出し\r\n"), std::u16string::npos) << std::string(text.begin(), text.end());
  EXPECT_NE(text.find(u"one\r\ntwo three"), std::u16string::npos);
  EXPECT_EQ(text.substr(text.size() - 3), u"end") << "no CR LF after the root without object blocks";
  // Every break code of the laid-out cells (10, 12, 13) gave one CR LF, and nothing else did.
  size_t breaks = 0, pairs = 0;
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  for (DWORD p = 1; p < DWORD(s.CurrentState().textLength); ++p) {
    const HtmTextUnit c = s.HtmTextCharAt(p);
    breaks += c == 10 || c == 12 || c == 13;
  }
  for (size_t i = 0; i + 1 < text.size(); ++i) pairs += text[i] == 13 && text[i + 1] == 10;
  EXPECT_EQ(pairs, breaks);
  EXPECT_GE(breaks, 4u);
}

TEST_F(TextExport, LongTextsComeOutWholeAcrossTheBatches) {
  for (size_t n : {1u, 64u, 65u, 66u, 130u, 131u, 5000u}) {
    std::u16string text;
    for (size_t i = 0; i < n; ++i) text += char16_t(u'A' + i % 26);
    CHtmBlockStore& store = s;
    ASSERT_TRUE(store.Reset(true));
    ASSERT_NE(store.CreateRootBlock(), kHtmNone);
    Cells(store.Root(), text);
    EXPECT_EQ(All(), text) << n;
    // A copy takes at most what was exported.
    std::u16string part(3, u'\0');
    EXPECT_EQ(store.CopyExportedText(3, reinterpret_cast<HtmTextUnit*>(part.data())), std::min<DWORD>(3, DWORD(n)));
  }
  EXPECT_EQ(s.CopyExportedText(0, nullptr), 0u);
}

TEST_F(TextExport, ObjectBlocksThatTheTextDoesNotNameFollowTheRootOnce) {
  Cells(s.Root(), u"top");
  Table(s.Root(), {"A", "B"});  // named by the text: exported where it stands
  const int32_t loose = s.NewInlineBlock(s.Root(), 500, 500, 0);  // in the object list only
  ASSERT_NE(loose, kHtmNone);
  Cells(loose, u"loose");
  const int32_t image = s.NewInlineBlock(s.Root(), 500, 500, 0);
  Cells(image, u"alt");
  SetOptions(image, 2);
  Anchor(s.Root(), image);
  Cells(s.Root(), u"end");
  EXPECT_EQ(All(), u"topA\r\nB\r\n\r\nend\r\nloose\r\n");
}

TEST_F(TextExport, HiddenChildrenAndTheirBoxesAreLeftOut) {
  Cells(s.Root(), u"a");
  const int32_t hidden = Nest(s.Root(), u"secret");
  SetEntryFlags(hidden, kHtmBlockHidden);
  NestHidden(s.Root(), u"secret too");
  Cells(s.Root(), u"b");
  // The first box is shown but its only child is not: the box gives its CR LF alone.
  EXPECT_EQ(All(), u"a\r\nb");
}

TEST_F(TextExport, ACellNamingABlockItLiesInIsPassedOver) {
  Cells(s.Root(), u"a");
  const int32_t child = Nest(s.Root(), u"in");
  HtmBlockEntry e;
  ASSERT_TRUE(s.ReadBlockEntry(child, &e));
  Anchor(child, e.parent);  // the child names its own box
  Anchor(child, child);
  Anchor(child, s.Root());
  Cells(child, u"!");
  EXPECT_EQ(All(), u"ain!\r\n\r\n");
}

// A store whose inserts can be refused after the page is built.
bool g_refuse = false;
DWORD RefusingInsert(DWORD h, DWORD offset, DWORD n, const void* buf) {
  return g_refuse ? 0 : HtmDefaultStoreCalls()->insert(h, offset, n, buf);
}
DWORD ShortRead(DWORD h, DWORD offset, DWORD n, void* buf) {
  const DWORD got = HtmDefaultStoreCalls()->read(h, offset, n, buf);
  return g_refuse && got > 1 ? got - 1 : got;
}

TEST_F(TextExport, AStoreThatTakesOrGivesBackLessFailsTheExportAndTheCopy) {
  s.Close();
  static HtmStoreCalls calls;
  calls = *HtmDefaultStoreCalls();
  calls.insert = RefusingInsert;
  OpenStore(&calls);
  std::u16string text(100, u'x');
  Cells(s.Root(), text);
  EXPECT_EQ(s.ExportAllText(kHtmExportLines), 100u);
  g_refuse = true;
  EXPECT_EQ(s.ExportAllText(kHtmExportLines), 0u);
  EXPECT_EQ(s.ExportRangeText(s.Root(), 1, 100, kHtmExportLines), 0u);
  g_refuse = false;
  s.Close();
  calls = *HtmDefaultStoreCalls();
  calls.read = ShortRead;
  OpenStore(&calls);
  Cells(s.Root(), text);
  EXPECT_EQ(s.ExportAllText(kHtmExportLines), 100u);
  g_refuse = true;
  std::u16string out(100, u'\0');
  EXPECT_EQ(s.CopyExportedText(100, reinterpret_cast<HtmTextUnit*>(out.data())), 0u);
  g_refuse = false;
}

}  // namespace
