// The English edition's scanners: the string scanner's sentence ends after abbreviations, the
// lexer-driven scanners' lower-case words and abbreviation keywords (with and without the
// lexor's case folding), the news and BRS tags that differ, and the ideographic space kept.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "nlp/engfscan.h"
#include "nlp/fieldmap.h"
#include "nlp/linefscan.h"
#include "nlp/newsfscan.h"
#include "ovkit/edition.h"
#include "tokentext.h"

using namespace orvane;

namespace {

class English : public ::testing::Test {
 protected:
  void SetUp() override { SetEngineEdition(EngineEdition::kEnglish); }
  void TearDown() override { SetEngineEdition(EngineEdition::kJapanese); }
};

std::string NewsBody(const std::string& body, int foldKeywords = 1) {
  std::istringstream in("<!doctype orvane>\n<DOC><B>" + body + "</B></DOC>");
  NewsFieldScan scan(&in, "news.sgm", 0, 1);
  scan.SetKeywordCaseFolding(foldKeywords);
  return tokentext::Tokens(scan);
}

}  // namespace

TEST_F(English, StringScannerEndsASentenceAfterACapitalisedAbbreviation) {
  EnglishStringFieldScan scan("Call Dr. Smith.", 0, 4, 0, 0);
  // "Dr" with its capital is no entry of the list, so its period ends a sentence.
  EXPECT_EQ(tokentext::Tokens(scan), "D F4 Call Dr S. Smith S. .");
  EXPECT_EQ(WellKnownAbbreviationCount(), 80);
}

TEST_F(English, LexerWordsAreFoldedAndAbbreviationsKeepTheirPeriodAsAToken) {
  struct Case {
    const char* body;
    int fold;
    const char* tokens;
  } cases[] = {
      // With folding "Dr." and "Mr." are the keywords "DR." and "MR."; without it only the
      // upper-case spelling is, and the mixed-case word is folded instead. Either way the
      // word is "dr" and the period that follows a blank ends the sentence.
      {"Call Dr. Smith. ", 1, "call dr S. smith S. "},
      {"Call Dr. Smith. ", 0, "call dr S. smith S. "},
      {"Mr. Lee met MR. Kim", 1, "mr S. lee met mr S. kim "},
      {"Mr. Lee met MR. Kim", 0, "mr S. lee met mr S. kim "},
      // the period pushed back is followed by a letter: an ordinary token
      {"Mr.Lee", 1, "mr . lee "},
      {"Mrs. etc. ", 1, "mrs S. etc S. "},
      {"Apple APPLE", 1, "apple apple "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.body) + (c.fold ? " folded" : " exact"));
    EXPECT_EQ(NewsBody(c.body, c.fold), std::string("D F4 ") + c.tokens + "f d .");
  }
}

TEST_F(English, ThePushedBackPeriodKeepsItsSourceOffset) {
  std::string text = "<!doctype orvane>\n<DOC><B>Mr. X</B></DOC>";
  std::istringstream in(text);
  NewsFieldScan scan(&in, "news.sgm", 0, 1);
  for (int i = 0; i < 10; ++i) {
    ScanToken t = scan.ScanWord(nullptr);
    if (t == ScanToken::EndSentence) {
      EXPECT_EQ(scan.TokenOffset(), static_cast<int32_t>(text.find("Mr.") + 2));
      return;
    }
    ASSERT_NE(t, ScanToken::EndOfInput);
  }
  FAIL() << "no sentence end";
}

TEST_F(English, NewsStoriesHaveNoKeywordsField) {
  auto story = [] {
    std::istringstream in("<!doctype orvane>\n<DOC><KEYWORDS>k</KEYWORDS></DOC>");
    NewsFieldScan scan(&in, "news.sgm", 0, 1);
    return tokentext::Tokens(scan);
  };
  EXPECT_EQ(story(), "D < keywords > k < / keywords > d .");
  SetEngineEdition(EngineEdition::kJapanese);
  EXPECT_EQ(story(), "D F9 k f d .");
}

TEST_F(English, BrsTestFieldsAreRenumbered) {
  FieldMap map(1, kIndexFields, 1, 0, 8);
  std::istringstream brs("..TESTFOO: v\n..TESTTOCID: w\n");
  BRSFieldScan scan(&brs, "brs.txt", 0, 1, &map);
  EXPECT_EQ(tokentext::Tokens(scan), "F52 v F50 w .");
  SetEngineEdition(EngineEdition::kJapanese);
  std::istringstream brs2("..TESTFOO: v\n");
  BRSFieldScan japanese(&brs2, "brs.txt", 0, 1, &map);
  EXPECT_EQ(tokentext::Tokens(japanese), "F55 v .");
}

TEST_F(English, TheIdeographicSpaceIsNoBlank) {
  EXPECT_EQ(NewsBody("a \x81\x40 b"), "D F4 a \x81\x40 b f d .");
  SetEngineEdition(EngineEdition::kJapanese);
  EXPECT_EQ(NewsBody("a \x81\x40 b"), "D F4 a b f d .");
}
