// The English string scanner: words, numbers and punctuation, sentence ends with the
// abbreviation and ellipsis tests, and the abbreviation table itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "nlp/engfscan.h"
#include "tokentext.h"
#include "walk.h"

using namespace orvane;

namespace {

// The text's tokens after the document and field starts.
std::string Tokens(const char* text, int skipNumbers = 0) {
  EnglishStringFieldScan scan(text, 0, 4, skipNumbers, 0);
  std::string all = tokentext::Tokens(scan);
  return all.rfind("D F4 ", 0) == 0 ? all.substr(5) : "<no start> " + all;
}

}  // namespace

TEST(EnglishStringFieldScan, WordsNumbersAndSentenceEnds) {
  struct Case {
    const char* text;
    int skipNumbers;
    const char* tokens;
  } cases[] = {
      {"", 0, "."},
      {"The text etc. is", 0, "The text etc . is ."},
      {"Etc. is", 0, "Etc S. is ."},
      {"Mr. Lee and mr. Kim met dr.Ito.", 0, "Mr S. Lee and mr . Kim met dr . Ito S. ."},
      {"1,000.50 paid, 3. Then", 0, "1,000.50 paid , 3 S. Then ."},
      {"1,000 and 3rd 12 4.5x", 1, "and 3rd 4.5x ."},
      {"2,a 7, 8.", 1, ", S. ."},
      {"Wait... ok.. yes....", 0, "Wait ... ok .. yes ... S. ."},
      {"Why? Yes! Sure!x", 0, "Why S? Yes S! Sure ! x ."},
      {"He said \"Go.\" Then (end.)) ok.' x.'", 0, "He said \" Go S.\" Then ( end S.)) ok S.' x . ' ."},
      {"well-known -x a\tb", 0, "well known x a b ."},
      {"one\n\ntwo\r\n\r\nthree", 0, "one P two three ."},
      {"stop.\x1A", 0, "stop . \x1A ."},
      {"\x82\xa0\x81\x40", 0, "\x82 \xa0 \x81 @ ."},
      {"a_b#c", 0, "a _ b # c ."},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.text, c.skipNumbers), c.tokens) << walk::Utf8(c.text);
}

TEST(EnglishStringFieldScan, OffsetsAndReset) {
  EnglishStringFieldScan scan("ab 1,5.", 0, 4, 0, 100);
  EXPECT_EQ(tokentext::Tokens(scan, nullptr, 3), "D F4 ab <no end>");
  EXPECT_EQ(scan.TokenOffset(), 100);
  EXPECT_EQ(scan.ScanWord(nullptr), ScanToken::Word);
  EXPECT_EQ(scan.TokenOffset(), 103);
  EXPECT_EQ(scan.TokenEnd(), 106);
  EXPECT_EQ(scan.ScanWord(nullptr), ScanToken::EndSentence);
  EXPECT_EQ(scan.TokenOffset(), 106);
  EXPECT_EQ(scan.ScanWord(nullptr), ScanToken::EndOfInput);
  EXPECT_EQ(scan.ScanWord(nullptr), ScanToken::EndOfInput);
  // A further field of the same document keeps the English rules.
  scan.Reset("etc. x", 0, 9, 0, 0, 0);
  EXPECT_EQ(tokentext::Tokens(scan), "F9 etc . x .");
}

TEST(IsWellKnownAbbreviation, MatchesWholeLowerCaseWords) {
  const char* const words[] = {
      "a",   "apr",  "aug",  "b",   "brig", "bros", "c",     "capt", "co",   "corp", "cos", "d",    "dec",  "dr",
      "e",   "ed",   "eds",  "est", "etc",  "f",    "feb",   "fri",  "frid", "g",    "gen", "gov",  "h",    "i",
      "inc", "j",    "jan",  "jr",  "jul",  "jun",  "k",     "l",    "lt",   "ltd",  "m",   "maj",  "mar",  "mon",
      "mr",  "mrs",  "ms",   "mt",  "n",    "no",   "nov",   "o",    "oct",  "p",    "prof", "q",   "r",    "rd",
      "rep", "repr", "rev",  "s",   "sen",  "sep",  "sept",  "sgt",  "sr",   "st",   "t",    "thu", "thur", "thurs",
      "tue", "tues", "u",    "v",   "vs",   "w",    "wed",   "x",    "y",    "z"};
  for (const char* w : words) {
    int32_t n = static_cast<int32_t>(std::strlen(w));
    EXPECT_EQ(IsWellKnownAbbreviation(w, n), 1) << w;
    std::string upper(w);
    upper[0] = static_cast<char>(upper[0] - 32);
    EXPECT_EQ(IsWellKnownAbbreviation(upper.data(), n), 0) << upper;
  }
  struct Case {
    const char* text;
    int32_t length;
    int expected;
  } cases[] = {
      {"etcetera", 3, 1}, {"etcetera", 8, 0}, {"thursday", 5, 1}, {"mrs", 2, 1}, {"", 0, 0}, {"zz", 2, 0},
      {"aa", 2, 0},       {"\xff", 1, 0},     {"etc", -1, 0},     {"abcdefghijklmnop", 16, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(IsWellKnownAbbreviation(c.text, c.length), c.expected) << c.text << c.length;
}
