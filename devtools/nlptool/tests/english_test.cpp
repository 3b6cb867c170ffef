// nlptool lex over the English edition's own language and lexicon: inflected and irregular
// forms reach their base, by a rule or by the lexicon; words that only look inflected, and the
// stop words, stay as they are.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pel/testing.h"

using pel::testing::ScratchDir;

namespace {

struct Case {
  const char* word;
  const char* line;  // word, normal form, category, source (lexicon or rule)
};

TEST(EnglishLex, InflectedFormsReachTheirBaseAndOthersStayAsTheyAre) {
  if (access("/usr/share/wordnet/noun.exc", R_OK) != 0 || access("/usr/share/dict/american-english", R_OK) != 0)
    GTEST_SKIP() << "the English lexicon was built without WordNet or the word list (scripts/setup)";
  const Case cases[] = {
      {"potatoes", "potato\tWORD503"},  {"studies", "study\tWORD503"},   {"stopped", "stop\tWORD503"},
      {"running", "run\tWORD503"},      {"children", "child\tWORD503"},  {"better", "good\tWORD503"},
      {"cat's", "cat\tWORD503"},        {"hoped", "hope\tWORD503"},      {"making", "make\tWORD503"},
      {"boxes", "box\tWORD503"},        {"studied", "study\tWORD503"},   {"happier", "happy\tWORD503"},
      {"biggest", "big\tWORD503"},      {"mice", "mouse\tWORD503"},      {"ran", "run\tWORD503"},
      {"news", "news\tWORD503"},        {"always", "always\tWORD503"},   {"number", "number\tWORD503"},
      {"glass", "glass\tWORD503"},      {"this", "this\tSTOP"},          {"the", "the\tSTOP"},
      // A form of a joined form reaches the base; agent nouns and adverbs only where the
      // meaning is the base's.
      {"encodings", "encode\tWORD503"}, {"dependencies", "dependency\tWORD503"},
      {"detector", "detect\tWORD503"},  {"detectors", "detect\tWORD503"},  {"generator", "generate\tWORD503"},
      {"dynamically", "dynamic\tWORD503"}, {"possibly", "possible\tWORD503"}, {"completely", "complete\tWORD503"},
      {"buffers", "buffer\tWORD503"},  {"cursor", "cursor\tWORD503"},  {"error", "error\tWORD503"},
      {"user", "user\tWORD503"},       {"hardly", "hardly\tWORD503"},  {"university", "university\tWORD503"},
      {"universe", "universe\tWORD503"},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    const auto r = pel::testing::RunCaptured({pel::testing::BinPath("nlptool"), "lex", "--lng",
                                              pel::testing::BinPath("en.lng"), "--clx",
                                              pel::testing::BinPath("en.clx"), c.word},
                                             dir.path());
    ASSERT_EQ(r.code, 0) << c.word << "\n" << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.rfind('\t')), std::string(c.word) + "\t" + c.line) << r.out;
  }
}

}  // namespace
