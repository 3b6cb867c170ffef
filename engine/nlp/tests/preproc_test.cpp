// The preprocessor's walk through documents, fields, paragraphs and sentences, its errors and
// its look-ahead.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "nlp/preproc.h"
#include "nlp/strfscan.h"
#include "walk.h"

using namespace orvane;

namespace {

// A scanner that plays back a list of tokens: each at an offset with a text.
class ScriptScan : public FieldScan {
 public:
  struct Token {
    ScanToken token;
    int32_t offset;
    std::string text;
  };
  explicit ScriptScan(std::vector<Token> tokens) : FieldScan(kWordRecordSize), tokens_(std::move(tokens)) {}

  ScanToken ScanWord(Preprocessor*) override {
    if (next_ >= tokens_.size()) {
      current_ = {ScanToken::EndOfInput, end_, ""};
    } else {
      current_ = tokens_[next_++];
    }
    return current_.token;
  }
  void GetText(const char** start, int32_t* length) override {
    *start = current_.text.data();
    *length = static_cast<int32_t>(current_.text.size());
  }
  const char* TextStart() override { return current_.text.data(); }
  int32_t TextLength() override { return static_cast<int32_t>(current_.text.size()); }
  int32_t TokenOffset() override { return current_.offset; }
  int TakeSkipNumbers() override { return 0; }
  void SetSkipNumbers(int) override {}
  int ExtractText(int32_t, int32_t, TxBuffer*) override { return 0; }
  void RestoreSegment(ScanSegment* segment, const char** start, int32_t* length) override {
    current_ = {ScanToken::Word, segment->value, std::string(segment->text, static_cast<size_t>(segment->length))};
    GetText(start, length);
  }

  int32_t end_ = 1000;

 private:
  std::vector<Token> tokens_;
  size_t next_ = 0;
  Token current_{ScanToken::EndOfInput, 0, ""};
};

using T = ScanToken;

}  // namespace

TEST(Preprocessor, WalksAStringScannerWithItsOffsets) {
  StringFieldScan scan("a b", 0, 4, 0, 100);
  Preprocessor pp(&scan);
  ASSERT_EQ(pp.NextDocument(), 1);
  EXPECT_EQ(pp.document.start, 100);
  int32_t start = -5;
  ASSERT_EQ(pp.NextField(&start), 1);
  EXPECT_EQ(start, 100);
  ASSERT_EQ(pp.NextParagraph(), 1);
  ASSERT_EQ(pp.NextSentence(), 1);
  EXPECT_EQ(pp.sentence.start, 100);
  const char* text;
  int32_t length;
  ASSERT_EQ(pp.ReadWord(&text, &length), 1);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "a");
  ASSERT_EQ(pp.ReadWord(&text, &length), 1);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "b");
  EXPECT_EQ(scan.TokenOffset(), 102);
  EXPECT_EQ(pp.ReadWord(&text, &length), 0);
  EXPECT_EQ(pp.State(), PreprocessorState::AtEnd);
  EXPECT_EQ(pp.document.length, 3);
  EXPECT_EQ(pp.sentence.length, 3);
  EXPECT_EQ(pp.NextSentence() + pp.NextParagraph() + pp.NextField(&start) + pp.NextDocument(), 0);
}

TEST(Preprocessor, TokenStreamsThroughTheStates) {
  struct Case {
    const char* name;
    std::vector<ScriptScan::Token> tokens;
    const char* trace;
  } cases[] = {
      {"fields, paragraphs and sentences",
       {{T::StartDoc, 0, "<d>"},
        {T::StartField, 3, "<f>"},
        {T::Word, 6, "a"},
        {T::EndSentence, 7, "."},
        {T::Word, 9, "b"},
        {T::EndParagraph, 10, ""},
        {T::Word, 12, "c"},
        {T::EndField, 13, "</f>"},
        {T::StartField, 17, "<g>"},
        {T::Word, 20, "d"},
        {T::EndDoc, 21, "</d>"}},
       "D3 F6 P S6 a/2 S9 b/1 P S12 c/1 |F7 F20 P S20 d/1 |F1 |D18; "},
      {"text before any field opens one; a new document ends the old",
       {{T::StartDoc, 0, "<d>"}, {T::Word, 5, "x"}, {T::StartDoc, 8, "<d>"}, {T::Word, 12, "y"}},
       "D3 F5i P S5 x/3 |F3 |D5; D11 F12i P S12 y/988 |F988 |D989; "},
      {"breaks before the first word are read over",
       {{T::StartDoc, 0, "<d>"},
        {T::StartField, 3, "<f>"},
        {T::EndParagraph, 4, ""},
        {T::EndSentence, 5, "."},
        {T::Word, 6, "a"},
        {T::EndSentence, 7, "."},
        {T::EndSentence, 8, "."},
        {T::EndParagraph, 9, ""},
        {T::Word, 11, "b"}},
       "D3 F6 P S6 a/2 P S11 b/989 |F994 |D997; "},
      {"an empty input has no document", {}, ""},
  };
  for (const Case& c : cases) {
    ScriptScan scan(c.tokens);
    Preprocessor pp(&scan);
    EXPECT_EQ(walk::Trace(pp), c.trace) << c.name;
  }
}

TEST(Preprocessor, RefusesAStreamThatDoesNotStartADocument) {
  ScriptScan scan({{T::Word, 42, "w"}});
  Preprocessor pp(&scan);
  try {
    pp.NextDocument();
    FAIL() << "no exception";
  } catch (const Preproc_BadFormat& e) {
    EXPECT_STREQ(e.Reason(), "Expected StartDoc token");
    EXPECT_STREQ(e.ClassName(), "Preproc_BadFormat");
    EXPECT_EQ(e.Offset(), 42);
    std::ostringstream printed;
    e.Print(printed);
    EXPECT_EQ(printed.str(), "Syntax error in \"[Unknown stream]\" at offset 42:\n    Expected StartDoc token");
  }
  Preproc_BadFormat unnamed(nullptr, 7, "why");
  std::ostringstream printed;
  unnamed.Print(printed);
  EXPECT_EQ(printed.str(), "Syntax error in [Unknown stream] at offset 7:\n    why");
}

TEST(Preprocessor, WarnsOfStrayEndsBetweenFieldsAndStopsOnUnknownTokens) {
  ScriptScan scan({{T::StartDoc, 0, "<d>"}, {T::EndField, 3, "</f>"}, {T::EndSentence, 9, "."}, {T::StartField, 10, "<f>"}});
  Preprocessor pp(&scan);
  std::ostringstream err;
  std::streambuf* saved = std::cerr.rdbuf(err.rdbuf());
  int32_t start;
  pp.NextDocument();
  int opened = pp.NextField(&start);
  std::cerr.rdbuf(saved);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(start, 13);
  EXPECT_EQ(err.str(), "Warning: Unexpected token at offset 3\nWarning: Unexpected token at offset 9\n");

  ScriptScan bad({{T::StartDoc, 0, "<d>"}, {static_cast<ScanToken>(42), 3, "?"}});
  Preprocessor q(&bad);
  q.NextDocument();
  try {
    q.NextField(&start);
    FAIL() << "no exception";
  } catch (const FatalException& e) {
    EXPECT_STREQ(e.Reason(), "Sorry, internal preprocessing error.");
  }
}

namespace {

struct LookFixture {
  explicit LookFixture(const char* text) : scan(text, 0, 4, 0, 10), pp(&scan) {
    int32_t start;
    pp.NextDocument();
    pp.NextField(&start);
    pp.NextParagraph();
    pp.NextSentence();
  }
  std::string Read() {
    const char* t;
    int32_t n;
    return pp.ReadWord(&t, &n) ? std::string(t, static_cast<size_t>(n)) : "-";
  }
  // Several words in reading order.
  std::string Read(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += Read();
    return out;
  }
  StringFieldScan scan;
  Preprocessor pp;
};

}  // namespace

TEST(Preprocessor, RewindGivesTheWordsAgainInOrder) {
  LookFixture f("one two three four");
  int32_t mark = f.pp.MarkLookahead();
  EXPECT_EQ(f.Read(3), "onetwothree");
  f.pp.RewindLookahead(mark);
  f.pp.EndMarking();
  EXPECT_EQ(f.Read(5), "onetwothreefour-");

  // A mark taken after some words keeps them; only the words beyond it come again.
  LookFixture g("a b c d");
  g.pp.MarkLookahead();
  g.Read();
  int32_t later = g.pp.MarkLookahead();
  EXPECT_EQ(g.Read(2), "bc");
  g.pp.RewindLookahead(later);
  EXPECT_EQ(g.Read(3), "bcd");
  g.pp.ClearLookahead();

  // A word read and unread comes again; the walk then goes on as before.
  LookFixture u("x y");
  EXPECT_EQ(u.Read(), "x");
  u.pp.UnreadWord();
  EXPECT_EQ(u.Read(3), "xy-");
}

TEST(Preprocessor, PhraseExtentCoversTheWordsReadSinceTheMark) {
  LookFixture f("alpha  beta gamma");
  WordRecord record{};
  f.pp.MarkLookahead();
  f.Read();
  f.Read();
  f.pp.SetPhraseExtent(&record);
  EXPECT_EQ(record.offset, 10u);
  EXPECT_EQ(record.length, 11u);  // "alpha  beta"
  EXPECT_EQ(f.pp.recording, 0);

  // Asking whether a word follows and marking again starts the next phrase at that word.
  ASSERT_EQ(f.pp.HasWord(), 1);
  f.pp.MarkLookahead();
  EXPECT_EQ(f.Read(), "gamma");
  f.pp.SetPhraseExtent(&record);
  EXPECT_EQ(record.offset, 22u);
  EXPECT_EQ(record.length, 5u);
  EXPECT_EQ(f.pp.HasWord(), 0);

  // A phrase of one word given back whole by the stack.
  LookFixture g("p q");
  g.pp.MarkLookahead();
  g.Read();
  g.pp.SaveCurrentWord();
  g.pp.SetPhraseExtent(&record);
  EXPECT_EQ(record.offset, 10u);
  EXPECT_EQ(record.length, 1u);
}

TEST(Preprocessor, SentencesThatCannotBeReadDoNotStallTheWalk) {
  // A scanner without a sentence finder: every word is tried as a sentence once.
  ScriptScan scan({{T::StartDoc, 0, "<d>"}, {T::Word, 3, "a"}, {T::Word, 5, "b"}, {T::Word, 7, "c"}});
  Preprocessor pp(&scan);
  char buffer[kSentenceBufferSize];
  int32_t start;
  int tried = 0;
  ASSERT_EQ(pp.NextDocument(), 1);
  while (pp.NextField(&start))
    while (pp.NextParagraph())
      while (pp.NextSentence() && tried < 10) {
        ++tried;
        EXPECT_EQ(pp.ReadSentence(buffer), 0);
      }
  EXPECT_EQ(tried, 3);
  EXPECT_EQ(pp.ReadSentence(buffer), 0);  // not in a sentence

  // Restart over another scanner, with words left on the look-ahead stack; words left there
  // at the end go with the preprocessor.
  LookFixture f("m n o");
  f.pp.MarkLookahead();
  f.Read();
  f.Read();
  StringFieldScan other("z", 0, 4, 0, 0);
  f.pp.Restart(&other);
  EXPECT_EQ(f.pp.State(), PreprocessorState::AtEnd);
  EXPECT_EQ(f.pp.document.start, -1);
  EXPECT_EQ(f.pp.NextDocument(), 1);
  LookFixture left("m n o");
  left.pp.MarkLookahead();
  left.Read();
  left.Read();
}
