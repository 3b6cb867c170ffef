// Cutting Shift-JIS text into the pieces the Japanese analysis takes as sentences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../src/sentcut.h"
#include "nlp/strfscan.h"
#include "walk.h"
#include "win32/codepage.h"

using namespace orvane;
using walk::Utf8;

namespace {

// The pieces of a text as the preprocessor walks a string scanner over it.
std::vector<std::string> Pieces(const std::string& text) {
  StringFieldScan scan(text.c_str(), 0, 4, 0, 0);
  Preprocessor pp(&scan);
  return walk::Texts(walk::Sentences(pp));
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

TEST(SentenceFinder, CutsAtMarksItemsLinesAndBrackets) {
  struct Case {
    const char* text;
    std::vector<std::string> pieces;
  } cases[] = {
      // sentence marks, one and two bytes, and runs of them
      {"今日は晴れ。明日は雨。", {"今日は晴れ。", "明日は雨。"}},
      {"本当？はい！えっ！？そう。", {"本当？", "はい！", "えっ！？", "そう。"}},
      {"ｱｲ｡ｳｴ｡", {"ｱｲ｡", "ｳｴ｡"}},
      {"Why? Yes! Ok.", {"Why?", "Yes!", "Ok."}},
      // the period's number, initial and abbreviation tests
      {"価格は3.5円です。", {"価格は3.5円です。"}},
      {"U.S. Army.", {"U.S. Army."}},
      {"Mr. Smith.", {"Mr. Smith."}},
      {"He came. She left.", {"He came.", "She left."}},
      {"Dr. No. 5 came. Then.", {"Dr. No. 5 came.", "Then."}},
      {"May. June.", {"May.", "June."}},  // no entry for May
      {"In 3.-5. fine.", {"In 3.-5.", "fine."}},
      {"Ｍｒ．田中が来た。", {"Ｍｒ．田中が来た。"}},
      {"Ｕ．Ｓ．Ａ．です。", {"Ｕ．Ｓ．Ａ．です。"}},
      {"３．５倍。次。", {"３．５倍。", "次。"}},
      {"ＡＢＣ．次。", {"ＡＢＣ．", "次。"}},
      // item lines end at their line end; an item at a line start ends the piece before it
      {"１．概要\n本文です。", {"１．概要", "本文です。"}},
      {"１．概要\r\n本文です。", {"１．概要", "本文です。"}},
      {"説明\n（１）項目", {"説明", "（１）項目"}},
      {"説明\n第１章 序", {"説明", "第１章 序"}},
      {"説明\n【３】要点\n本文", {"説明", "【３】要点", "本文"}},
      {"説明\n② 次\n本文", {"説明", "② 次", "本文"}},
      {"・項目一\n・項目二", {"・項目一", "・項目二"}},
      {"前文\n※注意", {"前文", "※注意"}},
      {"これは・です。", {"これは・です。"}},         // a bullet inside a line is text
      {"２００１年に。", {"２００１年に。"}},         // numerals without a separator
      {"第三者の話\n続き。", {"第三者の話\n続き。"}},  // opener and numeral without a suffix
      // blank and indented lines
      {"行1\n\n行2", {"行1", "行2"}},
      {"行1\n行2", {"行1\n行2"}},
      {"行1\n 字下げ", {"行1", "字下げ"}},
      {"行1\n　字下げ", {"行1", "字下げ"}},
      // box drawing is a piece of its own
      {"上の文\n────\n下の文", {"上の文", "────", "下の文"}},
      // brackets are never split
      {"「こんにちは。さようなら。」と言った。", {"「こんにちは。さようなら。」と言った。"}},
      {"「外「内。」外。」です。", {"「外「内。」外。」です。"}},
      {"「開いたまま。次。", {"「開いたまま。", "次。"}},
      {"「甲」\n「乙」", {"「甲」", "「乙」"}},
      {"(a. b.) c.", {"(a. b.) c."}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Pieces(c.text), c.pieces) << Utf8(c.text) << " gave " << Utf8(Pieces(c.text));
}

TEST(SentenceFinder, EveryAbbreviationKeepsTheSentenceGoing) {
  const char* abbreviations[] = {
      "Dr.",    "MR.",    "MS.",    "Mr.",    "Mrs.",   "Ms.",    "Mt.",    "NO.",    "No.",    "no.",
      "Jan.",   "Feb.",   "Mar.",   "Apr.",   "Jun.",   "Jul.",   "Aug.",   "Sep.",   "Oct.",   "Nov.",
      "Dec.",   "Mon.",   "Tue.",   "Wed.",   "Thu.",   "Fri.",   "Sat.",   "Sun.",   "Ｄｒ．", "ＭＲ．",
      "ＭＳ．", "Ｍｒ．", "Ｍｒｓ．", "Ｍｓ．", "Ｍｔ．", "ＮＯ．", "Ｎｏ．", "ｎｏ．", "Ｊａｎ．", "Ｆｅｂ．",
      "Ｍａｒ．", "Ａｐｒ．", "Ｊｕｎ．", "Ｊｕｌ．", "Ａｕｇ．", "Ｓｅｐ．", "Ｏｃｔ．", "Ｎｏｖ．", "Ｄｅｃ．",
      "Ｍｏｎ．", "Ｔｕｅ．", "Ｗｅｄ．", "Ｔｈｕ．", "Ｆｒｉ．", "Ｓａｔ．", "Ｓｕｎ．",
  };
  for (const char* a : abbreviations) {
    std::string text = std::string("x ") + a + " y。z。";
    EXPECT_EQ(Pieces(text), (std::vector<std::string>{std::string("x ") + a + " y。", "z。"})) << Utf8(a);
  }
}

TEST(SentenceFinder, CutsLongTextAtTheLimit) {
  // No mark, no line feed, no blank: 2000 bytes, or 2001 when a two-byte character
  // crosses the limit.
  std::vector<std::string> plain = Pieces(std::string(3000, 'a'));
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(plain[0].size(), 2000u);
  EXPECT_EQ(plain[1].size(), 1000u);

  std::vector<std::string> wide = Pieces("a" + Repeat("あ", 1500));
  ASSERT_FALSE(wide.empty());
  EXPECT_EQ(wide[0].size(), 2001u);

  // Otherwise after the first line feed, else after the first blank.
  std::vector<std::string> lines = Pieces(Repeat("あ", 600) + "\n" + Repeat("い", 1000));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], Repeat("あ", 600));
  EXPECT_EQ(lines[1], Repeat("い", 1000));
  std::vector<std::string> blank = Pieces(Repeat("う", 700) + "　" + Repeat("え", 900));
  ASSERT_EQ(blank.size(), 2u);
  EXPECT_EQ(blank[0], Repeat("う", 700) + "　");

  // A bracket or a run of marks never takes the piece past the caller's buffer.
  for (const std::string& text : {Repeat("お", 999) + "「" + Repeat("か", 50) + "」",
                                  Repeat("き", 999) + Repeat("。", 40), "「" + Repeat("く", 1200) + "」"}) {
    for (const std::string& piece : Pieces(text)) EXPECT_LE(piece.size(), 2001u);
  }
}

TEST(SentenceFinder, CarriesLineStateAndSetsSpanAndCursor) {
  std::string text = "前の行の文。  　\n1. 項目\n次";
  StringFieldScan scan(text.c_str(), 0, 4, 0, 500);
  char buffer[kSentenceBufferSize];
  TextSpan span{500, 0};
  scan.atLineStart = 0;
  ASSERT_EQ(scan.FindSentenceEnd(nullptr, &span, buffer), 1);
  EXPECT_STREQ(buffer, "前の行の文。");
  EXPECT_EQ(span.length, 12);
  // The rest of the line is blank, so the next piece starts a line and sees the item.
  EXPECT_EQ(scan.atLineStart, 1);
  int32_t item = 500 + static_cast<int32_t>(text.find("1."));
  span = {item, 0};
  ASSERT_EQ(scan.FindSentenceEnd(nullptr, &span, buffer), 1);
  EXPECT_STREQ(buffer, "1. 項目");
  EXPECT_EQ(scan.itemLine, 0);  // cleared by the line feed that ended it
  // Word scanning goes on right after the piece.
  EXPECT_EQ(scan.ScanWord(nullptr), ScanToken::StartDoc);
  EXPECT_EQ(scan.ScanWord(nullptr), ScanToken::StartField);
  EXPECT_EQ(scan.ScanWord(nullptr), ScanToken::Word);
  EXPECT_EQ(std::string(scan.TextStart(), scan.TextLength()), "次");

  // An empty text gives an empty piece and leaves the flags alone.
  StringFieldScan empty("", 0, 4, 0, 0);
  empty.atLineStart = 0;
  empty.itemLine = 1;
  span = {0, 7};
  ASSERT_EQ(empty.FindSentenceEnd(nullptr, &span, buffer), 1);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(span.length, 0);
  EXPECT_EQ(empty.atLineStart, 0);
  EXPECT_EQ(empty.itemLine, 1);
}

// The cutter's compile-time lead-byte rule is the platform's.
TEST(SentenceCut, LeadBytesAreThePlatformsLeadBytes) {
  for (uint32_t b = 0; b < 0x100; ++b)
    EXPECT_EQ(orvane::sentcut::IsLeadByte(b), pel::cp932::IsLeadByte(static_cast<unsigned char>(b))) << b;
  EXPECT_FALSE(orvane::sentcut::IsLeadByte(0x181));
}

// Every character code, as the cutter asks it: the brackets are exactly the listed pairs (an
// opening's partner is its code plus 0x1000), "<" and ">" only with markup, and the sentence
// marks exactly the listed ones.
TEST(SentenceCut, BracketAndMarkCodesOfEveryCharacter) {
  const std::string pairs = walk::Convert("「」『』（）〔〕［］｛｝〈〉《》【】｢｣()[]{}", "CP932", "UTF-8");
  const std::string marks = walk::Convert("｡.?!。．？！", "CP932", "UTF-8");
  auto codes = [](const std::string& text) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();) {
      const uint32_t b = static_cast<unsigned char>(text[i]);
      const bool wide = orvane::sentcut::IsLeadByte(b);
      out.push_back(wide ? b << 8 | static_cast<unsigned char>(text[i + 1]) : b);
      i += wide ? 2 : 1;
    }
    return out;
  };
  const std::vector<uint32_t> brackets = codes(pairs), sentenceMarks = codes(marks);
  ASSERT_EQ(brackets.size(), 26u);
  ASSERT_EQ(sentenceMarks.size(), 8u);
  for (size_t i = 0; i < brackets.size(); i += 2) {
    const uint32_t open = orvane::sentcut::BracketCode(brackets[i], false);
    EXPECT_EQ(open & 0x3000, 0x1000u) << std::hex << brackets[i];
    EXPECT_EQ(orvane::sentcut::BracketCode(brackets[i + 1], false), open + 0x1000) << std::hex << brackets[i + 1];
  }
  int bracketCodes = 0, angleCodes = 0;
  for (uint32_t c = 0; c <= 0xFFFF; ++c) {
    const uint32_t plain = orvane::sentcut::BracketCode(c, false), angle = orvane::sentcut::BracketCode(c, true);
    bracketCodes += plain != 0;
    angleCodes += angle != 0;
    if (c == '<' || c == '>') EXPECT_EQ(angle, c == '<' ? 0x1205u : 0x2205u);
    else EXPECT_EQ(angle, plain) << std::hex << c;
    const int mark = orvane::sentcut::SentenceMarkCode(c);
    const auto at = std::find(sentenceMarks.begin(), sentenceMarks.end(), c);
    EXPECT_EQ(mark, at == sentenceMarks.end() ? 0 : static_cast<int>(at - sentenceMarks.begin()) + 1) << std::hex << c;
  }
  EXPECT_EQ(bracketCodes, 26);
  EXPECT_EQ(angleCodes, 28);
}

// Mid-line, every double-byte character outside lead bytes 0x81 (marks, brackets, the wide
// blank) and 0x84 (box drawing) is plain text to the cutter: pieces of them run to their mark.
TEST(SentenceFinder, DoubleByteTextOutsideTheMarkLeadsNeverCuts) {
  const std::string opener = walk::Convert("あ", "CP932", "UTF-8"), mark = walk::Convert("。", "CP932", "UTF-8");
  std::vector<std::string> expected;
  std::string text, piece = opener;
  for (uint32_t lead = 0x82; lead <= 0xFC; ++lead) {
    if (!pel::cp932::IsLeadByte(static_cast<unsigned char>(lead)) || lead == 0x84) continue;
    for (uint32_t trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      piece += static_cast<char>(lead);
      piece += static_cast<char>(trail);
      if (piece.size() >= 1500) {
        expected.push_back(piece + mark);
        text += expected.back();
        piece = opener;
      }
    }
  }
  expected.push_back(piece + mark);
  text += expected.back();
  EXPECT_EQ(Pieces(text), expected);
}

// The same for one-byte characters other than brackets, marks and blanks.
TEST(SentenceFinder, OneByteTextOutsideBracketsAndMarksNeverCuts) {
  const std::string opener = walk::Convert("あ", "CP932", "UTF-8"), mark = walk::Convert("。", "CP932", "UTF-8");
  const std::string special = "()[]{}<>.?!\xA1\xA2\xA3";
  std::string piece = opener;
  for (uint32_t c = 0x21; c < 0x100; ++c)
    if (!pel::cp932::IsLeadByte(static_cast<unsigned char>(c)) && special.find(static_cast<char>(c)) == std::string::npos)
      piece += static_cast<char>(c);
  EXPECT_EQ(Pieces(piece + mark + piece + mark), (std::vector<std::string>{piece + mark, piece + mark}));
}
