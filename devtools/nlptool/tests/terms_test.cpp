// nlptool terms: the adapter's terms with the system dictionary, and a database's codes
// kept in its .tix and .tlx files across build, query and update runs.
#include "nlptool.h"

namespace {

using pel::testing::ProgramRun;
using pel::testing::ScratchDir;

// Words are fed to the terms subcommand in separate processes, and the tab-separated lines that
// come back are compared. One test uses the system dictionary; the fixture tests compile a small
// grammar and lexicon of their own, so they need none. Run order matters in them: a build leaves
// its codes in the scratch folder's db files, and later runs must find them there.
ProgramRun Terms(const ScratchDir& dir, std::vector<std::string> args) {
  return nlptooltest::Run(dir, "terms", std::move(args));
}

using nlptooltest::U;

TEST(NlptoolTerms, NumbersAndKatakanaPairsAreOneTermEach) {
  ScratchDir dir;
  // The macro also declares dic, so it has to stand before the first run that passes it.
  NLPTOOL_SKIP_WITHOUT_DICTIONARY(dic);
  ProgramRun r = Terms(dir, {"--dic", dic, "--avoid-number-subterm", "1", "--avoid-katakana-subterm", "1",
                      U(u8"3.14はガスストーブです")});
  ASSERT_EQ(r.code, 0) << r.err;
  // Searching backwards from position 0 can match only at the start, so the whole number must be
  // the first term.
  EXPECT_EQ(r.out.rfind(U(u8"３．１４\t22\t"), 0), 0u) << r.out;
  EXPECT_NE(r.out.find(U(u8"\nガスストーブ\t501\t")), std::string::npos) << r.out;
  r = Terms(dir, {"--dic", dic, "--avoid-number-subterm", "0", "3.14"});
  // The tab after the digit matters: ３．１４ begins with ３ too, and only the tab shows that the
  // number was split.
  EXPECT_EQ(r.out.rfind(U(u8"３\t22\t"), 0), 0u) << r.out;
  // Without a dictionary named anywhere: the analyser's own message.
  r = Terms(dir, {U(u8"大学")});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(U(u8"形態素解析辞書が設定されていません")), std::string::npos) << r.err;
}

class NlptoolTermsDb : public testing::Test {
 protected:
  void SetUp() override {
    // The default category gives emu and gnu, which no lexicon lists, their noun; the suffix rule
    // reduces cats to cat.
    pel::testing::WriteFile(dir_ / "t.lngsrc",
                            "category noun 1\ncategory verb 2\ncategory num 3\ndefault noun\nclass N\nclass V\n"
                            "rule suffix s\n  pattern 0 0\n  look noun as noun\n");
    pel::testing::WriteFile(dir_ / "t.clxsrc", "cat\tnoun\nrun\tverb\nnew york\tnoun\tnew york\n");
    const std::string rescomp = pel::testing::BinPath("rescomp");
    ASSERT_EQ(pel::testing::RunProgram({rescomp, "lng", "--source", dir_ / "t.lngsrc", "--out", dir_ / "t.lng"}), 0);
    // The lexicon is compiled against t.lng, so the grammar has to be built first.
    ASSERT_EQ(pel::testing::RunProgram({rescomp, "clx", "--lng", dir_ / "t.lng", "--source", dir_ / "t.clxsrc",
                                        "--out", dir_ / "t.clx"}),
              0);
  }
  ProgramRun Db(std::vector<std::string> args, const std::string& lexicons = "t") {
    std::vector<std::string> all = {"--db", dir_ / "db", "--lng", dir_ / "t.lng", "--lexdir", dir_.path(),
                                    "--lexicons", lexicons};
    all.insert(all.end(), args.begin(), args.end());
    return Terms(dir_, all);
  }
  ScratchDir dir_;
};

TEST_F(NlptoolTermsDb, AQueryGivesTheBuildsCodesAndMinusOneForUnseenWords) {
  ProgramRun built = Db({"--build", "cat emu new york cats"});
  ASSERT_EQ(built.code, 0) << built.err;
  // Term-lexicon words are coded as they are met, lexicon entries when the records are
  // visited, from the last; the plural is the lexicon's cat.
  EXPECT_EQ(built.out, "cat\t1\t0\tnoun\nemu\t0\t1\tnoun\nnew york\t2\t0\tnoun\ncats\t1\t0\tnoun\n");
  ProgramRun query = Db({"--query", "emu cat run gnu new york"});
  ASSERT_EQ(query.code, 0) << query.err;
  // The number after the code is 0 for words of lexicon t, 1 for emu, which the build added, and
  // -1 for gnu, known to neither. Thus run has a lexicon entry but no code.
  EXPECT_EQ(query.out, "emu\t0\t1\tnoun\ncat\t1\t0\tnoun\nrun\t-1\t0\tverb\ngnu\t-1\t-1\tnoun\nnew york\t2\t0\tnoun\n");
}

TEST_F(NlptoolTermsDb, TheCountingFormContinuesAfterReopening) {
  ASSERT_EQ(Db({"--build", "--stx", "cat emu"}).code, 0);
  ProgramRun update = Db({"--update", "--stx", "gnu run cat"});
  ASSERT_EQ(update.code, 0) << update.err;
  // The build used codes 0 and 1, so new words get 2 and 3 while cat keeps 1.
  EXPECT_EQ(update.out, "gnu\t2\t1\tnoun\nrun\t3\t0\tverb\ncat\t1\t0\tnoun\n");
  ProgramRun query = Db({"--stx", "run gnu emu"});
  EXPECT_EQ(query.out, "run\t3\t0\tverb\ngnu\t2\t1\tnoun\nemu\t0\t1\tnoun\n");
}

TEST_F(NlptoolTermsDb, AnUpdateWithAnotherLexiconListIsRefused) {
  ASSERT_EQ(Db({"--build", "--stx", "cat emu"}).code, 0);
  const std::string before = pel::testing::ReadFile(dir_ / "db.tix");
  ProgramRun refused = Db({"--update", "--stx", "gnu"}, "t integer");
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("option Lexicons"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("\"t\""), std::string::npos) << refused.err;
  // The refusal must come before the index file is changed, so its bytes are compared with the
  // copy taken earlier.
  EXPECT_EQ(pel::testing::ReadFile(dir_ / "db.tix"), before);
  // Reading with the other list is refused too.
  EXPECT_EQ(Db({"--stx", "cat"}, "integer t").code, 1);
  EXPECT_EQ(Db({"--stx", "cat"}).out, "cat\t1\t0\tnoun\n");
}

}  // namespace
