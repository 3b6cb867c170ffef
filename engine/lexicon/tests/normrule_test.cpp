// Normalisation rules on their own: the affix test, the rewrite byte code and the look-ups
// that confirm a rewritten word.
#include <gtest/gtest.h>

#include <string>

#include "lexicon/normrule.h"
#include "lngimage.h"
#include "wordlist.h"

using namespace orvane;

namespace {

// Class 0: the vowels; class 1: the letters.
std::vector<uint32_t> Classes() {
  std::vector<uint32_t> words(8, 0);
  for (char c : std::string("aeiou")) words[c / 32] |= 1u << (c % 32);
  for (int c = 'a'; c <= 'z'; ++c) words[4 + c / 32] |= 1u << (c % 32);
  return words;
}

struct Applied {
  int ok;
  std::string out;
};

Applied Rewrite(const std::string& word, const std::string& affix, const std::string& pattern) {
  const auto classes = Classes();
  const ClassTable table{classes.data(), 2};
  const auto* bytes = reinterpret_cast<const uint8_t*>(word.data());
  const int32_t A = static_cast<uint8_t>(affix[0]);
  const bool suffix = affix[1] != 0;
  const char* out = nullptr;
  int32_t length = 0;
  const int ok = RewritePattern(reinterpret_cast<const uint8_t*>(pattern.data()))
                     .Apply(bytes, suffix ? bytes : bytes + A, static_cast<int32_t>(word.size()) - A, suffix, table,
                            &out, &length);
  return {ok, ok ? std::string(out, static_cast<size_t>(length)) : std::string()};
}

}  // namespace

TEST(RewritePattern, CodesRewriteTheStem) {
  const auto s = [](const char* a) { return LngImage::Affix(a, true); };
  const auto P = LngImage::Pattern;
  struct Case {
    const char* word;
    std::string affix, pattern;
    int ok;
    const char* out;
  } cases[] = {
      {"cats", s("s"), P(0, 0, {}), 1, "cat"},
      {"running", s("ing"), P(2, -1, {9, 7}), 1, "run"},
      {"ruNning", s("ing"), P(2, -1, {9, 7}), 1, "ruN"},  // the same letter in the other case
      {"rusting", s("ing"), P(2, -1, {9, 7}), 0, ""},     // s t: not a doubled letter
      {"making", s("ing"), P(0, 1, {4, 'e'}), 1, "make"},
      {"hoping", s("ing"), P(1, 1, {2, 1, 4, 'e'}), 1, "hope"},  // a letter, then e
      {"hoping", s("ing"), P(1, 0, {1, 'x'}), 0, ""},
      {"stopped", s("ed"), P(2, -1, {9, 7}), 1, "stop"},
      {"fleeing", s("ing"), P(2, 0, {2, 0, 8}), 1, "flee"},
      {"fleting", s("ing"), P(2, 0, {2, 0, 8}), 0, ""},
      {"tries", s("es"), P(1, 0, {5, 'i', 4, 'y'}), 1, "try"},
      {"caf\xe9s", s("s"), P(1, 0, {2, 1}), 0, ""},  // a byte above 0x7F is in no class
      {"unkind", LngImage::Affix("un", false), P(0, 0, {}), 1, "kind"},
      {"unkind", LngImage::Affix("un", false), P(2, 0, {1, 'k', 2, 0}), 1, "kind"},  // i is a vowel
      {"ab", s(""), P(2, 0, {7, 1, 'b'}), 0, ""},  // the first byte of the word has none before it
      {"ab", s(""), P(2, 0, {9, 1, 'b'}), 1, "ab"},
      {"cats", s("s"), P(4, 0, {}), 0, ""},          // K beyond the stem
      {"cats", s("s"), P(1, 0, {}), 0, ""},          // writes fewer bytes than K + G
      {"cats", s("s"), P(1, 0, {1, 't', 4, 'x'}), 0, ""},  // writes more
      {"cats", s("s"), P(1, 0, {3, 1, 't'}), 1, "cat"},  // code 3 is ignored, no operand
      {"cats", s("s"), P(1, 0, {1, 't', 1, 's'}), 0, ""},  // reads past the K stem bytes
  };
  for (const auto& c : cases) {
    const Applied a = Rewrite(c.word, c.affix, c.pattern);
    EXPECT_EQ(a.ok, c.ok) << c.word;
    EXPECT_EQ(a.out, c.out) << c.word;
  }
}

TEST(RewritePattern, MeasureFindsTheEndAndRefusesStrayOperands) {
  const auto P = LngImage::Pattern;
  struct Case {
    std::string bytes;
    int32_t length;
  } cases[] = {
      {P(2, -1, {9, 7}), 5},
      {P(1, 0, {1, 0}), 5},        // an operand of 0 is no end
      {P(1, 0, {2, 1}), 5},
      {P(1, 0, {2, 2}), -1},       // class 2 of two classes
      {std::string("\x01\x00\x01", 3), -1},  // operand missing
      {std::string("\x01\x00\x09", 3), -1},  // no end code
  };
  for (const auto& c : cases) {
    const auto* p = reinterpret_cast<const uint8_t*>(c.bytes.data());
    EXPECT_EQ(RewritePattern::Measure(p, p + c.bytes.size(), 2), c.length);
  }
}

TEST(NormalizationRule, TheLexiconMustConfirmTheRewrittenWord) {
  const auto classes = Classes();
  const ClassTable table{classes.data(), 2};
  const std::string affix = LngImage::Affix("ing", true);
  const std::string doubled = LngImage::Pattern(2, -1, {9, 7});
  const std::string plain = LngImage::Pattern(0, 0, {});
  NormalizationRule rule;
  rule.affix = reinterpret_cast<const uint8_t*>(affix.data());
  rule.patterns = {reinterpret_cast<const uint8_t*>(doubled.data()), reinterpret_cast<const uint8_t*>(plain.data())};
  // Asks for category 2, then for tag 7; writes category 5 or 6.
  const uint32_t categories[] = {0x0502, 0x80000607};
  rule.categories = categories;
  rule.categoryCount = 2;

  WordList words;
  WordRecord record = {};
  EXPECT_EQ(rule.Apply("running", 7, table, &words, &record), 0);  // "run" and "runn" unknown
  EXPECT_EQ(words.asked, (std::vector<std::string>{"run/2", "run/7t", "runn/2", "runn/7t"}));

  words.Add("runn", 2);  // only the second pattern's result
  words.asked.clear();
  EXPECT_EQ(rule.Apply("running", 7, table, &words, &record), 1);
  EXPECT_EQ(record.category, 5);
  EXPECT_EQ(record.value, 1002u);
  EXPECT_EQ(words.asked, (std::vector<std::string>{"run/2", "run/7t", "runn/2"}));

  words.asked.clear();
  EXPECT_EQ(rule.Apply("walks", 5, table, &words, &record), 0);  // the affix differs
  EXPECT_EQ(rule.Apply("xing", 4, table, &words, &record), 0);   // the stem would be one byte
  EXPECT_TRUE(words.asked.empty());
}
