/*
 * Checks the number, date, calibre and letter-digit recognisers by the record they fill and by the
 * words they leave unread. Most tests are tables of cases run through one helper, which builds a
 * fresh look-ahead per case, does one look-up and then drains what remains. A small hand-built
 * category set gives the recognisers their categories and tags. One test takes its cases from an
 * external script over a pipe; the last stacks several recognisers on one look-ahead, where the
 * order of layers decides who answers.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "lexicon/recognisers.h"
#include "lookahead.h"
#include "nlp/catset.h"

using namespace orvane;

namespace {

// Indexes into the names of Language below, where 1 is "ord" and 2 is "num"; the two must be
// changed together.
constexpr uint8_t kOrd = 1, kNum = 2;

// When found is 0, value and category are not compared and only rest counts; the zeros in such
// rows are fillers.
struct NumberCase {
  const char* text;
  int found;
  uint32_t value;
  uint8_t category;
  const char* rest;
};

// A language of four categories whose tags are 0x41 + index.
class Language {
 public:
  // The offsets are the starts of the names within one packed string: "unknown" and its zero byte
  // take 8 bytes, "ord" and "num" 4 each, giving 0, 8, 12 and 16. A changed name shifts all the
  // offsets after it. The low byte of each value is the tag, so category 2 has tag 0x43.
  Language() {
    static const char names[] = "unknown\0ord\0num\0caliber";
    int32_t offsets[] = {0, 8, 12, 16};
    auto* values = static_cast<uint32_t*>(std::malloc(4 * sizeof(uint32_t)));
    for (uint32_t i = 0; i < 4; ++i) values[i] = 0x100 + 0x41 + i;
    set.Init(4, offsets, 0, nullptr, values, "t.lng", nullptr, const_cast<char*>(names), 0, 0, 0, nullptr, nullptr);
  }
  CategorySet set;
};

// Rest reads the sentence to its end, so it has to come after the look-up. It is compared for
// failed look-ups too, which proves that a recogniser that gives up puts back every word it tried.
// A phrase such as "twenty one" still counts as one word in the record.
void Check(Lexicon& lexicon, const NumberCase& c) {
  Lookahead in(c.text);
  int found;
  WordRecord r = in.Lookup(lexicon, &found);
  EXPECT_EQ(found, c.found) << c.text;
  if (found) {
    EXPECT_EQ(r.value, c.value) << c.text;
    EXPECT_EQ(r.category, c.category) << c.text;
    EXPECT_EQ(r.tag, 0x41 + c.category) << c.text;
    EXPECT_EQ(r.wordCount, 1) << c.text;
  }
  EXPECT_EQ(in.Rest(), c.rest) << c.text;
}

}  // namespace

// A multiplier applies to the whole group before it: "one hundred twenty thousand" is (100 + 20) *
// 1000 = 120000. With a fraction the cut comes after multiplying, so "2.5 million" keeps its half
// and gives 2500000, while "0.75" gives 0.
TEST(OrdinalLexicon, NumbersInWordsAndDigits) {
  Language lang;
  OrdinalLexicon numbers(&lang.set, kOrd, kNum);
  const NumberCase cases[] = {
      {"twenty one", 1, 21, kNum, ""},
      {"twenty first", 1, 21, kOrd, ""},
      {"one hundred and five", 1, 105, kNum, ""},
      {"one hundred & five", 1, 105, kNum, ""},
      {"two thousand three hundred", 1, 2300, kNum, ""},
      {"one hundred twenty thousand", 1, 120000, kNum, ""},
      {"hundred", 1, 100, kNum, ""},
      {"5 million", 1, 5000000, kNum, ""},
      {"2.5 million", 1, 2500000, kNum, ""},
      {". 5 million", 1, 500000, kNum, ""},
      {"1,000", 1, 1000, kNum, ""},
      {"3.0", 1, 3, kNum, ""},
      {"0", 1, 0, kNum, ""},
      {"0.75", 1, 0, kNum, ""},  // fractions are cut off
      {"twentieth", 1, 20, kOrd, ""},
      {"one hundred and first", 1, 101, kOrd, ""},
      {"one thousandth", 1, 1000, kOrd, ""},
      // Where the number ends, the rest is for the next reader.
      {"one two", 1, 1, kNum, "two"},
      {"ten one", 1, 10, kNum, "one"},
      {"one twenty", 1, 1, kNum, "twenty"},
      {"one thousand , two hundred", 1, 1000, kNum, ", two hundred"},
      {"one hundred and", 1, 100, kNum, "and"},
      {"seventy and three", 1, 70, kNum, "and three"},
      {"first second", 1, 1, kOrd, "second"},
      {"two thousand hundred", 1, 2000, kNum, "hundred"},
      {"5 5", 1, 5, kNum, "5"},
      {"12345 million", 1, 12345, kNum, "million"},
  };
  for (const NumberCase& c : cases) Check(numbers, c);
}

// The suffix has to agree with the number, teens included: 11 and 112 take "th", so "12nd" is
// refused, and so is "21th". Roman numerals count as ordinals, and "i" stays an ordinary word.
TEST(OrdinalLexicon, OrdinalSuffixesAndRomanNumerals) {
  Language lang;
  OrdinalLexicon numbers(&lang.set, kOrd, kNum);
  const NumberCase cases[] = {
      {"21st", 1, 21, kOrd, ""},   {"11th", 1, 11, kOrd, ""},  {"112th", 1, 112, kOrd, ""},
      {"2nd", 1, 2, kOrd, ""},     {"103rd", 1, 103, kOrd, ""}, {"1,000th", 1, 1000, kOrd, ""},
      {"21th", 0, 0, 0, "21th"},   {"12nd", 0, 0, 0, "12nd"},  {"5s", 0, 0, 0, "5s"},
      {"xiv", 1, 14, kOrd, ""},    {"v", 1, 5, kOrd, ""},      {"xx", 1, 20, kOrd, ""},
      {"i", 0, 0, 0, "i"},         {"xxi", 0, 0, 0, "xxi"},
  };
  for (const NumberCase& c : cases) Check(numbers, c);
}

TEST(OrdinalLexicon, WhatIsNoNumberStaysUnread) {
  Language lang;
  OrdinalLexicon numbers(&lang.set, kOrd, kNum);
  const NumberCase cases[] = {
      {"Twenty one", 0, 0, 0, "Twenty one"},  // number words match only in lower case
      {"XIV", 0, 0, 0, "XIV"},
      {"and five", 0, 0, 0, "and five"},
      {", 5", 0, 0, 0, ", 5"},
      {". five", 0, 0, 0, ". five"},
      {"forty-two", 0, 0, 0, "forty-two"},
      {"b52", 0, 0, 0, "b52"},
      {"", 0, 0, 0, ""},
  };
  for (const NumberCase& c : cases) Check(numbers, c);
}

// The limit is 2^32 - 1 = 4294967295, so that number and the one above it give the same value.
// Four billion lies above the signed 32-bit range but below the limit, and must come through
// unchanged.
TEST(OrdinalLexicon, ValuesAboveThirtyTwoBitsAreClamped) {
  Language lang;
  OrdinalLexicon numbers(&lang.set, kOrd, kNum);
  const NumberCase cases[] = {
      {"five trillion", 1, 4294967295u, kNum, ""},
      {"4294967295", 1, 4294967295u, kNum, ""},
      {"4294967296", 1, 4294967295u, kNum, ""},
      {"99999999999999999999999999", 1, 4294967295u, kNum, ""},
      {"four billion", 1, 4000000000u, kNum, ""},
  };
  for (const NumberCase& c : cases) Check(numbers, c);
}

// The offset includes the base of 50 given to the look-ahead. The length counts the blanks between
// the words but not the one before "men": 3 + 1 + 8 + 1 + 5 + 1 + 7 = 26.
TEST(OrdinalLexicon, RecordCoversTheWholeNumber) {
  Language lang;
  OrdinalLexicon numbers(&lang.set, kOrd, kNum);
  Lookahead in("two thousand three hundred men", 50);
  int found;
  WordRecord r = in.Lookup(numbers, &found);
  ASSERT_EQ(found, 1);
  EXPECT_EQ(r.offset, 50u);
  EXPECT_EQ(r.length, 26u);
  EXPECT_EQ(in.Rest(), "men");
}

// Cases written by peers that know nothing of this recogniser: num2words, roman and the
// standard calendar (tests/data/recogniser_cases.py).
TEST(Recognisers, AgreeWithIndependentlyWrittenNumbersAndDates) {
  Language lang;
  OrdinalLexicon numbers(&lang.set, kOrd, kNum);
  // Category 0 here is what the date cases below expect in their records.
  DateLexicon dates(&lang.set, 0, 0);
  std::string command = "/usr/bin/python3 " PEL_TEST_DATA_DIR "/recogniser_cases.py";
  FILE* peer = popen(command.c_str(), "r");
  ASSERT_NE(peer, nullptr);
  char line[512];
  int checked[2] = {0, 0};
  while (std::fgets(line, sizeof line, peer)) {
    line[std::strcspn(line, "\n")] = '\0';
    char* kind = std::strtok(line, "\t");
    char* text = std::strtok(nullptr, "\t");
    char* value = std::strtok(nullptr, "\t");
    char* ordinal = std::strtok(nullptr, "\t");
    // strtok returns null once the fields run out, and the lines below read through these
    // pointers, so a short line has to stop the test here.
    ASSERT_TRUE(kind && text && value && ordinal);
    bool isDate = std::strcmp(kind, "date") == 0;
    // The cast gives both branches the common type Lexicon&; the two recognisers are different
    // classes.
    Check(isDate ? static_cast<Lexicon&>(dates) : numbers,
          {text, 1, static_cast<uint32_t>(std::strtoul(value, nullptr, 10)),
           isDate ? uint8_t{0} : (*ordinal == '1' ? kOrd : kNum), ""});
    // isDate serves as the index: 0 counts numbers, 1 counts dates.
    ++checked[isDate];
    if (HasFailure()) break;
  }
  EXPECT_EQ(pclose(peer), 0) << "the case writer failed: python3-num2words and python3-roman installed?";
  // A script that ends normally but writes no cases of one kind would otherwise pass unnoticed.
  EXPECT_GT(checked[0], 0);
  EXPECT_GT(checked[1], 0);
}

// Each recogniser takes one whole word or nothing: "12a" is no integer, and "1,000" is left to the
// ordinal lexicon. A calibre needs digits directly before "mm", and not too many: three pass, six
// do not. Letter-digit words carry the value 0.
TEST(IntegerCaliberAlphanumeric, SingleWordRecognisers) {
  Language lang;
  IntegerLexicon integers(&lang.set, kNum);
  CaliberLexicon calibres(&lang.set, 3);
  AlphaNumericLexicon alnum(&lang.set, 0);
  struct Case {
    Lexicon* lexicon;
    NumberCase c;
  } cases[] = {
      {&integers, {"1997 x", 1, 1997, kNum, "x"}},
      {&integers, {"007", 1, 7, kNum, ""}},
      {&integers, {"99999999999", 1, 4294967295u, kNum, ""}},
      {&integers, {"1,000", 0, 0, 0, "1,000"}},
      {&integers, {"12a", 0, 0, 0, "12a"}},
      {&integers, {"twelve", 0, 0, 0, "twelve"}},
      {&calibres, {"9mm", 1, 9, 3, ""}},
      {&calibres, {"120mm gun", 1, 120, 3, "gun"}},
      {&calibres, {"mm", 0, 0, 0, "mm"}},
      {&calibres, {"123456mm", 0, 0, 0, "123456mm"}},
      {&calibres, {"9xmm", 0, 0, 0, "9xmm"}},
      {&calibres, {"9cm", 0, 0, 0, "9cm"}},
      {&alnum, {"b52 bomber", 1, 0, 0, "bomber"}},
      {&alnum, {"3d", 1, 0, 0, ""}},
      {&alnum, {"bomber b52", 0, 0, 0, "bomber b52"}},
  };
  for (const Case& c : cases) Check(*c.lexicon, c.c);

  // A word without digits is given back, and asked again it is still the one offered.
  Lookahead in("xx b52", 10);
  int found;
  WordRecord r = in.Lookup(alnum, &found);
  EXPECT_EQ(found, 0);
  r = in.Lookup(alnum, &found);
  EXPECT_EQ(found, 0);
  const char* text;
  int32_t length;
  // Reads "xx" by hand, so that "b52" is the next word offered; it starts at 10 + 3 = 13.
  ASSERT_TRUE(in->ReadWord(&text, &length));
  r = in.Lookup(alnum, &found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(r.offset, 13u);
  EXPECT_EQ(r.length, 3u);
}

// The printed form shows how each kind reads its value: a date is padded to eight digits, a
// calibre gets its unit back, and a letter-digit word has no value to print.
TEST(Recognisers, NamesIdentifiersAndPrintedForms) {
  Language lang;
  DateLexicon dates(&lang.set, 2, 0);
  OrdinalLexicon ordinals(&lang.set, kOrd, kNum);
  IntegerLexicon integers(&lang.set, kNum);
  CaliberLexicon calibres(&lang.set, 3);
  AlphaNumericLexicon alnum(&lang.set, 0);
  struct Case {
    Lexicon* lexicon;
    const char* name;
    uint32_t id;
    const char* printed;  // of the value 9
  } cases[] = {
      {&dates, "dates", 0xDA7E0000u, "00000009"},  {&ordinals, "ordinal", 0x2D3D0000u, "9"},
      {&integers, "integer", 0x12340000u, "9"},    {&calibres, "caliber", 0x12EE0000u, "9mm"},
      {&alnum, "alphanum", 0xAB3D0000u, "[???]"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.lexicon->Name(), c.name);
    EXPECT_EQ(c.lexicon->identifier[0] | c.lexicon->identifier[1] | c.lexicon->identifier[2], 0u) << c.name;
    EXPECT_EQ(c.lexicon->identifier[3], c.id) << c.name;
    std::ostringstream out;
    c.lexicon->PrintMorpheme(out, 9);
    EXPECT_EQ(out.str(), c.printed) << c.name;
  }
  // The tag comes from the language.
  EXPECT_EQ(dates.tag, 0x43);
  EXPECT_EQ(ordinals.numberTag, 0x43);
  EXPECT_EQ(ordinals.ordinalTag, 0x42);
}

TEST(Recognisers, StackedTheyShareTheLookaheadInLayerOrder) {
  Language lang;
  DateLexicon dates(&lang.set, 0, 0);
  OrdinalLexicon numbers(&lang.set, kOrd, kNum);
  AlphaNumericLexicon alnum(&lang.set, 0);
  LayeredLexicon stack(&lang.set);
  stack.AddLayer(&dates);
  stack.AddLayer(&numbers);
  stack.AddLayer(&alnum);
  // A date that fails on "twenty one" leaves both words to the number layer; a single-word
  // layer and a phrase layer follow each other.
  Lookahead in("twenty one march 5 b52 1997 y", 0);
  // A date packs year * 10000 + month * 100 + day, with 0 for a part not given: "march 5" is 305
  // and "1997" alone is 19970000. The layer is the order of adding, so dates are 0, numbers 1 and
  // letter-digit words 2.
  struct Step {
    int32_t layer;
    uint32_t value, offset, length;
  } steps[] = {{1, 21, 0, 10}, {0, 305, 11, 7}, {2, 0, 19, 3}, {0, 19970000, 23, 4}};
  for (const Step& s : steps) {
    int found;
    WordRecord r = in.Lookup(stack, &found);
    ASSERT_EQ(found, 1) << s.offset;
    EXPECT_EQ(r.layer, s.layer) << s.offset;
    EXPECT_EQ(r.value, s.value) << s.offset;
    EXPECT_EQ(r.offset, s.offset);
    EXPECT_EQ(r.length, s.length) << s.offset;
    in->ClearLookahead();  // as the morpher does after every term
  }
  int found;
  in.Lookup(stack, &found);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(in.Rest(), "y");

  // The other way round the number layer takes the year.
  LayeredLexicon reversed(&lang.set);
  // Both layers know "1997", and the one added first answers, so the value is the plain 1997 and
  // not the packed 19970000.
  reversed.AddLayer(&numbers);
  reversed.AddLayer(&dates);
  Lookahead year("1997");
  WordRecord r = year.Lookup(reversed, &found);
  EXPECT_EQ(r.layer, 0);
  EXPECT_EQ(r.value, 1997u);
  EXPECT_EQ(r.category, kNum);
}
