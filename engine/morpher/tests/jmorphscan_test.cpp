/*
 * Runs JMorphStringFieldScan over short CP932 texts and compares the words it gives with expected
 * ones. The fixture compiles and opens a tiny dictionary, Scan builds a scanner over a text, and
 * Words reads that scanner to its end into Token values for the tests to compare. The joining
 * options in nlpenv and the open dictionary behind NuvaUtil are global, so the fixture restores
 * the options and closes the dictionary after each test. Offsets count bytes, two for a full-width
 * character.
 */
#include "morpher/jmorphscan.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dics.h"
#include "lexicon/langspec.h"
#include "morpher/nuvautil.h"
#include "nlp/nlpenv.h"
#include "nlp/nlpmsgs.h"
#include "ovkit/osfile.h"
#include "pel/testing.h"

using namespace orvane;
using namespace morphertest;
using pel::testing::ScratchDir;

namespace {

// span holds the bytes as they stand in the text, term the form the scanner hands on: half-width
// ｶﾞｽ is a span of 3 bytes whose term ガス takes 4. Both are copies, so a token stays valid while
// the scanner moves on.
struct Token {
  std::string span, term;
  int32_t offset;
  bool operator==(const Token& o) const { return span == o.span && term == o.term && offset == o.offset; }
};

// GoogleTest prints tokens through this when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Token& t) {
  return out << "{" << t.span << " / " << t.term << " @" << t.offset << "}";
}

// The words of a scan; the tokens before them must be StartDoc and StartField.
std::vector<Token> Words(JMorphStringFieldScan& scan) {
  EXPECT_EQ(scan.ScanWord(nullptr), ScanToken::StartDoc);
  EXPECT_EQ(scan.ScanWord(nullptr), ScanToken::StartField);
  std::vector<Token> out;
  // The bound keeps a scanner that never reaches its end from hanging the test; the check after
  // the loop then fails instead.
  for (int steps = 0; steps < 10000; ++steps) {
    const ScanToken t = scan.ScanWord(nullptr);
    if (t == ScanToken::EndOfInput) break;
    EXPECT_EQ(t, ScanToken::Word);
    const char* text;
    int32_t length;
    scan.GetText(&text, &length);
    out.push_back({std::string(scan.TextStart(), static_cast<size_t>(scan.TextLength())),
                   std::string(text, static_cast<size_t>(length)), scan.TokenOffset()});
  }
  // The end has to repeat: one more call after EndOfInput must not start over or give another
  // word.
  EXPECT_EQ(scan.ScanWord(nullptr), ScanToken::EndOfInput);
  return out;
}

std::vector<std::string> Spans(const std::vector<Token>& tokens) {
  std::vector<std::string> out;
  for (const Token& t : tokens) out.push_back(t.span);
  return out;
}

class Scanner : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = CompileTiny(dir_, kWords);
    OSFile file(path.c_str(), 0, 0);
    // The file object is gone when SetUp returns, so the dictionary is used without it from here
    // on.
    dic_ = std::make_unique<JMorphDic>(&file);
  }
  // The scanner over text, at offset 1000 of its document.
  std::unique_ptr<JMorphStringFieldScan> Scan(const char* text) {
    return std::make_unique<JMorphStringFieldScan>(text, dic_.get(), 0, 4, 0, 1000);
  }
  ScratchDir dir_;
  // Takes its snapshot when the fixture is built, so a test may change the nlpenv options without
  // putting them back itself.
  Options options_;
  CloseAtEnd closer_;
  std::unique_ptr<JMorphDic> dic_;
};

}  // namespace

// ガスストーブ is 6 characters of 2 bytes, so the は after it starts at 1000 + 12 = 1012. With the
// katakana option on, ガス and ストーブ join, but ストーブ and テーブル stay two tokens.
TEST_F(Scanner, JoinsKatakanaLettersAndNumbers) {
  struct Case {
    const char* text;
    int katakana, numbers;
    std::vector<Token> tokens;
  } cases[] = {
      {"ガスストーブは", 1, 1, {{"ガスストーブ", "ガスストーブ", 1000}, {"は", "は", 1012}}},
      {"ガスストーブ", 0, 1, {{"ガス", "ガス", 1000}, {"ストーブ", "ストーブ", 1004}}},
      {"ストーブテーブル", 1, 1, {{"ストーブ", "ストーブ", 1000}, {"テーブル", "テーブル", 1008}}},
      // Half-width katakana is folded to full width.
      {"ｶﾞｽ", 1, 1, {{"ｶﾞｽ", "ガス", 1000}}},
      {"3.14は", 1, 1, {{"3.14", "３．１４", 1000}, {"は", "は", 1004}}},
      {"3.14", 1, 0, {{"3", "３", 1000}, {".", "．", 1001}, {"14", "１４", 1002}}},
      {"3,14.3", 1, 1, {{"3,14.3", "３，１４．３", 1000}}},
      // Blanks of spaces are no tokens, however many; other blanks are.
      {"ABC  DEF", 1, 1, {{"ABC", "ａｂｃ", 1000}, {"DEF", "ｄｅｆ", 1005}}},
      {"ABC\tDEF", 1, 1, {{"ABC", "ａｂｃ", 1000}, {"\t", "\t", 1003}, {"DEF", "ｄｅｆ", 1004}}},
      {"ABC　DEF", 1, 1, {{"ABC", "ａｂｃ", 1000}, {"　", "　", 1003}, {"DEF", "ｄｅｆ", 1005}}},
      // Only the first line is analysed.
      {"大学は\n今日", 1, 1, {{"大学", "大学", 1000}, {"は", "は", 1004}}},
  };
  for (const Case& c : cases) {
    nlpenv::AvoidKatakanaSubterm = c.katakana;
    nlpenv::AvoidNumberSubterm = c.numbers;
    auto scan = Scan(c.text);
    EXPECT_EQ(Words(*scan), c.tokens) << c.text;
  }
}

TEST_F(Scanner, LetterWordsSplitByTheAnalyserAreOneToken) {
  const std::string system = SystemDictionary();
  if (system.empty()) GTEST_SKIP() << "no system dictionary (mecab-ipadic is not installed)";
  OSFile file(system.c_str(), 0, 0);
  JMorphDic dic(&file);
  for (int katakana : {0, 1}) {
    nlpenv::AvoidKatakanaSubterm = katakana;
    JMorphStringFieldScan scan("DEF 3.14はカタカナ語です", &dic, 0, 4, 0, 0);
    const std::vector<Token> tokens = Words(scan);
    // Guards the indexing below. Later tokens are not compared, so the cutting of カタカナ語です may
    // differ between the two settings.
    ASSERT_GE(tokens.size(), 3u);
    EXPECT_EQ(tokens[0], (Token{"DEF", "ｄｅｆ", 0}));
    EXPECT_EQ(tokens[1], (Token{"3.14", "３．１４", 4}));
    EXPECT_EQ(tokens[2].span, "は");
  }
}

// An empty and a null text still give StartDoc and StartField, which Words checks, and then end at
// once.
TEST_F(Scanner, EmptyTextEndsWithoutAnalysis) {
  for (const char* text : {"", static_cast<const char*>(nullptr)}) {
    auto scan = Scan(text);
    // Closed: an analysis would raise.
    NuvaUtil::ExitMorph();
    EXPECT_TRUE(Words(*scan).empty());
    NuvaUtil::InitMorphDictionary(dic_.get());
  }
}

TEST_F(Scanner, AnalyserFailuresSurfaceAtTheFirstWord) {
  struct Case {
    const char* text;
    bool close;
    int32_t kind;
    int16_t code;
    const char* reason;
  } cases[] = {
      {"\n大学", false, 4, 8, "解析不可"},
      {"大学", true, 3, 0, "辞書が初期化されていないのに解析実行を試みました"},
  };
  for (const Case& c : cases) {
    // An earlier case may have closed the dictionary, so each one opens it again.
    NuvaUtil::InitMorphDictionary(dic_.get());
    auto scan = Scan(c.text);
    // Closing comes after the scanner is built, so the failure must come from the third ScanWord,
    // not from construction.
    if (c.close) NuvaUtil::ExitMorph();
    EXPECT_EQ(scan->ScanWord(nullptr), ScanToken::StartDoc);
    EXPECT_EQ(scan->ScanWord(nullptr), ScanToken::StartField);
    try {
      scan->ScanWord(nullptr);
      ADD_FAILURE() << "no exception for " << c.reason;
    } catch (const JMorphException& e) {
      EXPECT_EQ(e.kind, c.kind);
      EXPECT_EQ(e.code, c.code);
      EXPECT_STREQ(e.Reason(), c.reason);
      EXPECT_STREQ(e.Location().file, "jmorphscan.cpp");
    }
  }
  // An invalid character gives no words and no error.
  NuvaUtil::InitMorphDictionary(dic_.get());
  // The text ends in a CP932 lead byte without its second byte; even the valid 大学 before it gives
  // no token.
  auto scan = Scan("大学\x82");
  EXPECT_TRUE(Words(*scan).empty());
}

// Analyser offsets are 16-bit: a first line past their range is refused, a longer text whose
// first line fits is analysed.
TEST_F(Scanner, LinesPastTheOffsetRangeAreRefused) {
  std::string line;
  while (line.size() <= JMorphStringFieldScan::kLongestLine) line += "大学は";
  auto scan = Scan(line.c_str());
  try {
    Words(*scan);
    FAIL() << "no exception";
  } catch (const JMorphException& e) {
    EXPECT_EQ(e.kind, 4);
    EXPECT_EQ(e.code, MORPH_ERROR_CANNOT_ANALYSE);
  }
  // The whole text is longer than the limit, but its first line is only 6 bytes.
  const std::string text = "大学は\n" + line;
  scan = Scan(text.c_str());
  EXPECT_EQ(Spans(Words(*scan)), (std::vector<std::string>{"大学", "は"}));
}

TEST_F(Scanner, JoinedTextsStayInsideTheJoinBuffer) {
  struct Case {
    std::string unit;
    int repeat;
  } cases[] = {{"ガス", 300}, {"ｶﾞｽ", 300}, {"3.", 200}};
  for (const Case& c : cases) {
    std::string text;
    for (int i = 0; i < c.repeat; ++i) text += c.unit;
    text += "3";
    auto scan = Scan(text.c_str());
    const std::vector<Token> tokens = Words(*scan);
    ASSERT_GT(tokens.size(), 1u) << c.unit;
    std::string spans;
    for (const Token& t : tokens) {
      EXPECT_LT(t.term.size(), static_cast<size_t>(JMorphStringFieldScan::kJoinRoom)) << c.unit;
      // Each token must start where the one before it ended, so together with the final comparison
      // no byte is lost or given twice when a long run is cut.
      EXPECT_EQ(t.offset, 1000 + static_cast<int32_t>(spans.size())) << c.unit;
      spans += t.span;
    }
    EXPECT_EQ(spans, text) << c.unit;
  }
}

TEST_F(Scanner, ResetStartsANewAnalysis) {
  auto scan = Scan("大学は");
  EXPECT_EQ(Spans(Words(*scan)), (std::vector<std::string>{"大学", "は"}));
  // The scanner has already reached its end; Reset must bring back StartDoc and StartField and
  // count offsets from 50 instead of 1000.
  scan->Reset("ガスストーブ", 0, 4, 0, 50, 1);
  const std::vector<Token> tokens = Words(*scan);
  EXPECT_EQ(tokens, (std::vector<Token>{{"ガスストーブ", "ガスストーブ", 50}}));
}
