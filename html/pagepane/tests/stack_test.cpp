#include <gtest/gtest.h>

#include "pagekit/genfunc.h"
#include "support.h"

namespace {

constexpr DWORD kFont = 0x3A;

HtmSharedString* Record(COLORREF color) {
  auto* r = new HtmSharedString;
  r->color = color;
  r->face = GENAllocStrcpy("face");
  return r;
}

}  // namespace

TEST(HtmInlineStack, BoldItalicMisnestingRestoresTheBitsAbove) {
  HtmInlineStack s;
  s.Push(HTM_TAG_B)->chars |= HTM_CHAR_BOLD;
  s.Push(HTM_TAG_I)->chars |= HTM_CHAR_ITALIC;
  EXPECT_EQ(s.Top()->chars, HTM_CHAR_BOLD | HTM_CHAR_ITALIC);
  s.CloseAndRestoreChar(HTM_TAG_B, HTM_CHAR_BOLD);
  ASSERT_EQ(s.Depth(), 3);
  EXPECT_EQ(s.Top()->chars, HTM_CHAR_ITALIC);
  EXPECT_TRUE(s.At(1)->tag & HTM_ENDED);
  s.CloseAndRestoreChar(HTM_TAG_I, HTM_CHAR_ITALIC);
  EXPECT_EQ(s.Depth(), 1);  // I popped, then the ended B under it
  s.CloseTag(HTM_TAG_B);    // nothing open: nothing changes, the base stays
  s.CloseTag(0);
  EXPECT_EQ(s.Depth(), 1);
}

TEST(HtmInlineStack, FontEndGivesTheEntriesAboveTheSizeAndRecordBelow) {
  HtmInlineStack s;
  HtmInlineEntry* font = s.Push(kFont);
  font->chars = (font->chars & ~HTM_CHAR_SIZE) | 5;
  HtmSharedString* red = Record(0xFF);
  HtmInlineEntry::SetString(*font, red);
  s.Push(HTM_TAG_B)->chars |= HTM_CHAR_BOLD;
  EXPECT_EQ(s.Top()->font, font->font);
  EXPECT_EQ(red->refs.load(), 3);  // ours and one for each entry
  s.CloseAndRestore(kFont, HTM_CHAR_SIZE, 0, 1);
  EXPECT_EQ(s.Top()->chars & HTM_CHAR_SIZE, 0u);
  EXPECT_EQ(s.Top()->font, nullptr);
  EXPECT_EQ(s.Top()->chars & HTM_CHAR_FONT, 0u);
  EXPECT_TRUE(s.Top()->chars & HTM_CHAR_BOLD);
  EXPECT_EQ(red->refs.load(), 1);  // the ended FONT entry gave its record back too
  s.CloseTag(HTM_TAG_B);
  EXPECT_EQ(s.Depth(), 1);
  HtmSharedString::Release(red);
}

TEST(HtmInlineStack, DivisionEndClosesTheParagraphInsideOnly) {
  HtmInlineStack s;
  s.Push(HTM_TAG_P);
  s.Push(HTM_TAG_DIV)->block |= 0x7000;
  s.Push(HTM_TAG_P);
  s.CloseDivision(HTM_TAG_DIV);
  ASSERT_EQ(s.Depth(), 2);
  EXPECT_EQ(s.Top()->tag, HTM_TAG_P);
  s.Push(HTM_TAG_DIV);
  s.CloseParagraph();  // stops at the DIV
  EXPECT_EQ(s.Depth(), 3);
  s.CloseDivision(HTM_TAG_DIV);
  s.CloseParagraph();
  EXPECT_EQ(s.Depth(), 1);
}

TEST(HtmInlineStack, DefinitionListsCaptionsAndCells) {
  HtmInlineStack s;
  s.Push(HTM_TAG_DL)->block |= 1;
  s.Push(HTM_TAG_DT);
  s.Push(HTM_TAG_P);
  s.CloseDefinitionPart(HTM_TAG_DT);
  EXPECT_TRUE(s.At(2)->tag & HTM_ENDED);
  EXPECT_TRUE(s.At(3)->tag & HTM_ENDED);
  s.Push(HTM_TAG_B);
  s.CloseDefinitionList();
  EXPECT_EQ(s.Depth(), 5);  // B still open above the ended entries
  EXPECT_EQ(s.Top()->block & HTM_BLOCK_LEVEL, 0u);
  s.CloseTag(HTM_TAG_B);
  EXPECT_EQ(s.Depth(), 1);

  s.Push(HTM_TAG_TR);
  s.Push(HTM_TAG_TD);
  s.Push(HTM_TAG_B);
  s.CloseCell(HTM_TAG_TD);
  EXPECT_EQ(s.Depth(), 2);
  s.Push(HTM_TAG_CAPTION);
  s.Push(HTM_TAG_I);
  s.CloseCaption();
  EXPECT_EQ(s.Depth(), 2);
  s.Push(HTM_TAG_TD);
  s.CloseRow(HTM_TAG_TR);
  EXPECT_EQ(s.Depth(), 1);
  const DWORD codes[] = {HTM_TAG_TD, 0};
  EXPECT_EQ(s.FindEnclosing(codes), nullptr);
}

TEST(HtmInlineStack, PushesPastTheCapAreRefusedAndTheirEndsCloseNothing) {
  HtmInlineStack s;
  s.Push(HTM_TAG_B)->chars |= HTM_CHAR_BOLD;
  while (s.Depth() < HtmInlineStack::kMaxDepth) ASSERT_NE(s.Push(HTM_TAG_I), nullptr);
  EXPECT_EQ(s.Push(HTM_TAG_B), nullptr);
  EXPECT_EQ(s.Push(HTM_TAG_B), nullptr);
  s.CloseAndRestoreChar(HTM_TAG_B, HTM_CHAR_BOLD);
  s.CloseAndRestoreChar(HTM_TAG_B, HTM_CHAR_BOLD);
  EXPECT_TRUE(s.Top()->chars & HTM_CHAR_BOLD);  // the first B is still open
  s.CloseAndRestoreChar(HTM_TAG_B, HTM_CHAR_BOLD);
  EXPECT_FALSE(s.Top()->chars & HTM_CHAR_BOLD);
}

TEST(HtmLineState, BreaksMergeAndGapsReplaceLineBreaks) {
  HtmLineState l;
  l.breakRequested = 0;
  l.atLineStart = 0;
  l.Set(0, 1);
  l.Set(0, 1);
  EXPECT_EQ(l.breaks[0], 2u);  // two BRs: one word with count 2
  l.BlockBreak(2);
  EXPECT_EQ(l.breaks[0], 2u);  // a count already 2 stays a line break
  l.Reset();
  l.Set(0, 1);
  l.BlockBreak(2);
  EXPECT_EQ(l.breaks[0], (16u << 16) | 2u);
  l.BlockBreak(2);  // once per gap
  EXPECT_EQ(l.Count(), 1);
  l.Reset();
  l.AddWordBreak();
  EXPECT_EQ(l.breaks[0], (4u << 16) | 1u);
  EXPECT_EQ(l.atLineStart, 1);
  EXPECT_EQ(l.breakRequested, 0);
  l.LineBreaks(2);
  EXPECT_EQ(l.Count(), 1);  // a last word of another key is left alone
  EXPECT_EQ(l.breakRequested, 1);
}

TEST(HtmLineState, CountsSaturateAndTheListIsBounded) {
  HtmLineState l;
  for (int i = 0; i < 70000; ++i) l.Set(0, 1);
  EXPECT_EQ(l.breaks[0], 0xFFFFu);  // never carries into the key
  for (int i = 0; i < 5000; ++i) l.Set(1 + i % 3, 1);
  EXPECT_LT(l.Count(), HtmLineState::kMaxWords);
  EXPECT_LE(l.capacity, HtmLineState::kMaxWords);
}

TEST(HtmParserNodes, PrepareNodeStampsTheTopAndFlushesPendingBreaks) {
  RecordingSink sink;
  // 300 BRs worth of breaks stay one node whose 8-bit count saturates.
  std::string page = "a";
  EXPECT_EQ(ParseNow("x<pre>\n\n\n</pre>y", sink), "^T\"x\" B2/0 B3/0 ^T\"y\"");
  RecordingSink many;
  std::string lines(300, '\n');
  EXPECT_EQ(ParseNow("<pre>a" + lines + "b</pre>", many), "^T\"a\"*f B255/0 ^T\"b\"*f");
  EXPECT_EQ(many.nodes[0].chars & HTM_CHAR_SIZE, 3u);  // the base font size
}
