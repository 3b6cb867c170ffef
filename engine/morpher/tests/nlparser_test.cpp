// The morpheme parser: the correction of symbol morphemes from their neighbours, and the
// grammar program over the analyser's morphemes of one sentence.
#include "morpher/nlparser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morpher/nuvautil.h"
#include "nlp/preproc.h"
#include "nlp/strfscan.h"
#include "ovkit/memory.h"
#include "parsefixture.h"
#include "walk.h"

using namespace orvane;
using parsefixture::CountingMorpher;
using parsefixture::Language;

namespace {

TEST(NLParser, SymbolCorrection) {
  struct Case {
    const char* what;
    const char* text;
    int32_t previous, next;
    const char* nextText;
    int32_t expected;
  } cases[] = {
      {"full-width middle dot between nouns", "・", 2, 501, "", 43},
      {"half-width middle dot between nouns", "\xA5", 17, 40, "", 43},
      {"middle dot after a particle", "・", 442, 2, "", -1},
      {"unit between brackets", "㎏", 494, 495, "", 2},
      {"two units between brackets", "㎜㎡", 494, 495, "", 2},
      {"unit elsewhere", "㎏", 2, 495, "", -1},
      {"sign before a number at the start", "＄", -1, 22, "", 42},
      {"sign before a number after a word", "#", 2, 23, "", 42},
      {"sign with nothing after", "＄", 2, -1, "", -1},
      {"mark after a number, at the end", "°", 22, -1, "", 56},
      {"short mark after a number, before a word", "′", 22, 2, "", 56},
      {"mark between numbers", "\"", 22, 22, "", 56},
      {"operator between numbers", "＋", 22, 22, "", 58},
      {"operator with signs after a counter", "/$", 57, 2, "語", -1},
      {"operator before a sign text", "/$", 57, 2, "＄", 58},
      {"operator before an empty text", "/", 57, 2, "", 58},
      {"operator before a prefix sign", "×", 23, 42, "", 58},
      {"operator after a word", "＋", 2, 22, "", 42},
      {"no operator first", "$+", 22, 22, "", -1},
      {"nothing after a number", "＃", 22, -1, "", -1},
  };
  for (const Case& c : cases) {
    const std::string t = c.text, n = c.nextText;
    EXPECT_EQ(NLParser::CorrectSymbol(t.data(), int32_t(t.size()), c.previous, c.next, n.data(), int32_t(n.size())),
              c.expected)
        << c.what;
  }
}

// Categories: NULL (default, class OTHER), nouns 2 and 501 (class N), suffix 55 (S), particle
// 442 (P); the end class E. Each test adds its grammar.
std::string Source(const std::string& grammar) {
  return "category NULL 0\ndefault NULL\ncategory NOUN2 1\ncategory NOUN501 1\ncategory SUFX55 2\n"
         "category PART442 3\ncategory SUFX43 2\n"
         "class OTHER\nclass N\nclass S\nclass P\nclass E\nend-class E\n" +
         grammar;
}

struct Parsed {
  explicit Parsed(const std::string& grammar) : language(Source(grammar)) {}

  // Parses the text's first sentence into the word buffer.
  void Parse(const std::string& sentence) {
    text = sentence;
    scan = std::make_unique<StringFieldScan>(text.c_str(), 0, 4, 0, 0);
    pp = std::make_unique<Preprocessor>(scan.get());
    parser = std::make_unique<NLParser>(language.get(), pp.get(), &morpher);
    int32_t start;
    ASSERT_TRUE(pp->NextDocument() && pp->NextField(&start) && pp->NextParagraph() && pp->NextSentence());
    parser->Parse(&buffer, &record, kWordRecordSize);
  }
  std::vector<const WordRecord*> Records() const {
    std::vector<const WordRecord*> out;
    for (int32_t i = 0; i < buffer.Size() / kWordRecordSize; ++i)
      out.push_back(WordRecordAt(buffer.Base(), kWordRecordSize, i));
    return out;
  }
  // Each record as text:type/span (type 0 shows no span).
  std::string Marks() const {
    std::string out;
    for (const WordRecord* r : Records()) {
      out += out.empty() ? "" : " ";
      out += walk::Utf8(text.substr(r->offset, r->length)) + ":" + std::to_string(r->termType);
      if (r->termType) out += "/" + std::to_string(r->span);
    }
    return out;
  }

  Language language;
  CountingMorpher morpher{language.get()};
  std::string text;
  std::unique_ptr<StringFieldScan> scan;
  std::unique_ptr<Preprocessor> pp;
  std::unique_ptr<NLParser> parser;
  MemoryStack buffer{256, 256, SystemAllocator::Instance()};
  WordRecord record{};
};

// Appends every morpheme that has a category, and every end step.
const char* kAppendAll =
    "states 1\ngo 0 N 0 1\ngo 0 S 0 1\ngo 0 P 0 1\ngo 0 OTHER 0 1\ngo 0 E 0 0\nprogram 0 6 0\n";

TEST(NLParser, LooksUpOnlyMorphemesWithACategoryAndKeepsTheirPlaces) {
  Parsed run(kAppendAll);
  run.Parse("ガスはです大学");
  const auto records = run.Records();
  ASSERT_EQ(records.size(), 4u) << run.Marks();
  EXPECT_EQ(run.morpher.lookups, 3);
  const int32_t noun = run.language->CategoryOfCode(2), particle = run.language->CategoryOfCode(442);
  struct Want {
    const char* text;
    int32_t category, code, layer;
  } want[] = {{"ガス", noun, 0, 0}, {"は", particle, 1, 0}, {"です", 0, -1, -1}, {"大学", noun, 2, 0}};
  for (size_t i = 0; i < 4; ++i) {
    const WordRecord* r = records[i];
    EXPECT_EQ(run.text.substr(r->offset, r->length), want[i].text) << i;
    EXPECT_EQ(r->category, want[i].category) << i;
    EXPECT_EQ(r->tag, run.language->TagOf(want[i].category)) << i;
    EXPECT_EQ(int32_t(r->code), want[i].code) << i;
    EXPECT_EQ(r->layer, want[i].layer) << i;
    EXPECT_EQ(r->wordCount, 1) << i;
  }
  // No program closes, but the end of the sentence does.
  EXPECT_EQ(records[2]->termType, 0);
  EXPECT_EQ(records[3]->termType, 1);
  EXPECT_EQ(records[3]->span, 4);
}

TEST(NLParser, AGrammarThatAppendsNothingLeavesTheBufferAsItWas) {
  Parsed run("states 1\nprogram 0\n");
  run.buffer.Push("x", 1);
  run.Parse("ガス大学");
  EXPECT_EQ(run.buffer.Size(), 1);
}

TEST(NLParser, CloseModesLabelsAndTheFinalClose) {
  // N: append, label 3, close mode 2. S: append, then a mode-2 close that restarts the count.
  // P: label 5 with mode 3 and a close that keeps the count (the last record is closed
  // already). The final close ends the open term with the label of the time.
  Parsed run(
      "states 1\ngo 0 N 0 1\ngo 0 S 0 5\ngo 0 P 0 8\n"
      "program 0\n"
      "program 8 3 2 0\n"
      "program 6 4 0\n"
      "program 9 5 3 3 0\n");
  run.Parse("ガス語は大学ガス");
  EXPECT_EQ(run.Marks(), walk::Utf8("ガス:0 語:3/2 大学:0 ガス:3/2"));
}

TEST(NLParser, AppendCloseAndTheConditionalBlocks) {
  // N: if label is 1 { append, close as type 2 } else { append, close as type 4 }.
  // P: if the last record ends a term { label 6 } else { nothing }; then go on.
  // S: skip two words over "append, close as 7".
  Parsed run(
      "states 1\ngo 0 N 0 1\ngo 0 P 0 11\ngo 0 S 0 20\n"
      "program 0\n"
      "program 11 1 2 7 2 15 2 7 4 0\n"
      "program 10 3 9 6 0 15 0 0\n"
      "program 0\n"
      "program 15 2 7 7 0\n");
  run.Parse("ガス大学は大学語");
  EXPECT_EQ(run.Marks(), walk::Utf8("ガス:2/1 大学:4/1 大学:4/1"));
}

TEST(NLParser, AgainStepsTheSameRecordThroughTheNextState) {
  // State 0 saves the base state and moves to 1; state 1 appends, asks for the morpheme
  // again and pops back to 0, which moves it on to 1: every morpheme after the first is
  // appended, and stepped twice with one look-up.
  Parsed run(
      "states 2\ngo 0 N 1 1\ngo 1 N 0 2\n"
      "program 0 13 6 5 14\n");
  run.Parse("ガス大学ガス大学ガス");
  EXPECT_EQ(run.Marks(), walk::Utf8("大学:0 ガス:0 大学:0 ガス:1/4"));
  EXPECT_EQ(run.morpher.lookups, 5);
  EXPECT_EQ(run.Records()[1]->code, 2u);
  EXPECT_EQ(run.parser->BaseState(), 1);
}

TEST(NLParser, PopWithAnEmptyStackReturnsToStateZero) {
  Parsed run(
      "states 3\ngo 0 N 2 1\ngo 2 N 2 3\ngo 2 E 0 0\n"
      "program 0 0 0 14\n");
  run.Parse("ガス大学");
  EXPECT_EQ(run.parser->State(), 0);
  EXPECT_EQ(run.parser->BaseState(), 0);
}

TEST(NLParser, TheEndStepGetsTheEndClassOnTheLastMorphemesRecord) {
  Parsed run("states 1\ngo 0 E 0 1\nprogram 0 7 3 0\n");
  run.Parse("ガスは大学");
  const auto records = run.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]->tag, run.language->endClass);
  EXPECT_EQ(run.text.substr(records[0]->offset, records[0]->length), "大学");
  EXPECT_EQ(records[0]->termType, 3);
}

TEST(NLParser, AMiddleDotBetweenNounsJoinsThemAndALoneSymbolHasNoCategory) {
  Parsed run(kAppendAll);
  run.Parse("ガス・ストーブ＄");
  const auto records = run.Records();
  ASSERT_EQ(records.size(), 4u) << run.Marks();
  const int32_t dot = run.language->CategoryOfCode(43);
  EXPECT_NE(dot, run.language->defaultCategory);
  EXPECT_EQ(records[1]->category, dot);
  EXPECT_EQ(records[1]->tag, run.language->TagOf(dot));
  EXPECT_EQ(records[3]->category, run.language->defaultCategory);
  EXPECT_EQ(records[3]->tag, run.language->defaultClass);
  EXPECT_EQ(run.morpher.lookups, 3);
}

TEST(NLParser, BrokenProgramsEnd) {
  struct Case {
    const char* what;
    const char* grammar;
    size_t records;
  } cases[] = {
      // Asked for again and again: let go after a bounded number of steps.
      {"always again", "states 1\ngo 0 N 0 1\nprogram 0 6 5 0\n", 2 * (NLParser::kMaxRepeats + 1)},
      {"operand missing at the end", "states 1\ngo 0 N 0 1\nprogram 0 8 1\n", 0},
      {"jump past the end", "states 1\ngo 0 N 0 1\nprogram 0 15 1000 6\n", 0},
      {"negative jump", "states 1\ngo 0 N 0 1\nprogram 0 6 15 -3 6\n", 2},
  };
  for (const Case& c : cases) {
    Parsed run(c.grammar);
    run.Parse("ガス大学");
    EXPECT_EQ(run.Records().size(), c.records) << c.what;
  }
}

}  // namespace
