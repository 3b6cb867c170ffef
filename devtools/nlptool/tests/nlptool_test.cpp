// nlptool lex over resources compiled by rescomp from readable sources: words the lexicon
// knows, words the rules reduce to a form the lexicon confirms, and words neither knows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pel/testing.h"

namespace {

using pel::testing::ProgramRun;
using pel::testing::ScratchDir;

const char* kLanguage =
    "category noun 1\ncategory verb 2\ncategory place 3\ndefault noun\nclass N\nclass V\n"
    "rule suffix ing\n  pattern 2 -1 differ drop-same\n  pattern 0 1 put:e\n  pattern 0 0\n  look verb as verb\n"
    "rule suffix s\n  pattern 0 0\n  look noun as noun\n";
const char* kWords = "run\tverb\nmake\tverb\ncat\tnoun\nnew york\tplace\tnew york\nsing\tnoun\n";

ProgramRun Nlptool(const ScratchDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), pel::testing::BinPath("nlptool"));
  return pel::testing::RunCaptured(args, dir.path());
}

class NlptoolLex : public testing::Test {
 protected:
  void SetUp() override {
    pel::testing::WriteFile(dir_ / "t.lngsrc", kLanguage);
    pel::testing::WriteFile(dir_ / "t.clxsrc", kWords);
    const std::string rescomp = pel::testing::BinPath("rescomp");
    ASSERT_EQ(pel::testing::RunProgram({rescomp, "lng", "--source", dir_ / "t.lngsrc", "--out", dir_ / "t.lng"}), 0);
    ASSERT_EQ(pel::testing::RunProgram({rescomp, "clx", "--lng", dir_ / "t.lng", "--source", dir_ / "t.clxsrc",
                                        "--out", dir_ / "t.clx"}),
              0);
  }
  ProgramRun Lex(std::vector<std::string> words, bool fast = false) {
    std::vector<std::string> args = {"lex", "--lng", dir_ / "t.lng", "--clx", dir_ / "t.clx"};
    if (fast) args.push_back("--fast");
    args.insert(args.end(), words.begin(), words.end());
    return Nlptool(dir_, args);
  }
  ScratchDir dir_;
};

}  // namespace

TEST_F(NlptoolLex, RunningNormalisesToRunThroughARuleTheLexiconConfirms) {
  const ProgramRun r = Lex({"running"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "running\trun\tverb\trule\n");
}

TEST_F(NlptoolLex, EntriesRulesAndUnknownWordsInBothLexiconForms) {
  // "singing" gives "sing", which the lexicon knows only as a noun: the rule asks for a verb
  // and is not applied. "dogs" gives "dog", which no layer knows.
  const std::string expected =
      "the\t?\nnew york\tnew york\tplace\tlexicon\ncats\tcat\tnoun\trule\nmaking\tmake\tverb\trule\n"
      "singing\t?\ndogs\t?\nrun\trun\tverb\tlexicon\n";
  for (bool fast : {false, true}) {
    const ProgramRun r = Lex({"the", "new", "york", "cats", "making", "singing", "dogs", "run"}, fast);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, expected) << (fast ? "fast" : "cached");
  }
}

TEST(Nlptool, RefusesUnknownSubcommandsAndMissingFiles) {
  ScratchDir dir;
  EXPECT_EQ(Nlptool(dir, {"nosuch"}).code, 2);
  EXPECT_EQ(Nlptool(dir, {"lex", "running"}).code, 2);
  EXPECT_EQ(Nlptool(dir, {"lex", "--lng", dir / "none.lng", "--clx", dir / "none.clx", "x"}).code, 1);
}
