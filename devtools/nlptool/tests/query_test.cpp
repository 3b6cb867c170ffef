// nlptool query: a query's term set against a fake corpus, listed in the set's order.
#include "nlptool.h"

namespace {

using pel::testing::ProgramRun;
using pel::testing::ScratchDir;

ProgramRun Query(const ScratchDir& dir, std::vector<std::string> args) {
  return nlptooltest::Run(dir, "query", std::move(args));
}

using nlptooltest::U;

}  // namespace

TEST(NlptoolQuery, TermsComeByFrequencyThenCode) {
  ScratchDir dir;
  // Built in: the phrase is rarer than its words, which are equally frequent; tower has the
  // smaller code and comes first although tokyo stands first in the query.
  ProgramRun r = Query(dir, {"tokyo tower"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "7\t0x00000102\t1\t1\ttokyo tower\ttokyo tower\n"
            "30\t0x4000000C\t1\t1\ttower\ttower\n"
            "30\t0x40000011\t1\t1\ttokyo\ttokyo\n"
            "length\t76.161726\n");

  // A corpus of its own: repeated words add to their entry's count, the surface keeps the
  // query's letters, and the length follows the corpus's document count.
  pel::testing::WriteFile(dir / "corpus.txt",
                          "# text, code, frequency\n"
                          "documents\t1000\n"
                          "red\t0x40000005\t10\n"
                          "fox\t0x40000004\t10\n"
                          "red fox\t260\t1\n");
  r = Query(dir, {"--corpus", dir / "corpus.txt", "Red  FOX red"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "1\t0x00000104\t1\t1\tred fox\tRed FOX\n"
            "10\t0x40000004\t1\t1\tfox\tFOX\n"
            "10\t0x40000005\t2\t1\tred\tRed\n"
            "length\t125.368459\n");
}

TEST(NlptoolQuery, ConstraintIsKeptFoldedByteWise) {
  ScratchDir dir;
  // The second bytes of ア and カ lie in 0x41-0x5A and are folded with the letters.
  ProgramRun r = Query(dir, {"--constraint", U(u8"TITLE==\"アメリカ\""), "tokyo"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find(U(u8"constraint\ttitle==\"ヂメリニ\"\n")), std::string::npos) << r.out;
}

TEST(NlptoolQuery, BadArgumentsAndCorporaAreRefused) {
  ScratchDir dir;
  pel::testing::WriteFile(dir / "bad.txt", "red\tnot-a-code\t3\n");
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* message;
  } cases[] = {
      {{}, 2, "usage"},
      {{"--corpus"}, 2, "usage"},
      {{"a", "b"}, 2, "usage"},
      {{"--corpus", dir / "missing.txt", "red"}, 1, "cannot read"},
      {{"--corpus", dir / "bad.txt", "red"}, 1, "line 1"},
  };
  for (const Case& c : cases) {
    ProgramRun r = Query(dir, c.args);
    EXPECT_EQ(r.code, c.code) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}
