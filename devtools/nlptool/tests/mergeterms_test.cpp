// nlptool merge-terms: one small database's term store merged into another's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pel/testing.h"

namespace {

using pel::testing::ProgramRun;
using pel::testing::ScratchDir;

// Puts the program's path before the arguments and runs it in the scratch folder, keeping the exit
// code and both output streams.
ProgramRun Nlptool(const ScratchDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), pel::testing::BinPath("nlptool"));
  return pel::testing::RunCaptured(args, dir.path());
}

// Each test gets a new fixture object and so its own scratch folder: codes in a new database start
// again from 0.
class NlptoolMergeTerms : public testing::Test {
 protected:
  // Enters the text into the database and drops the listing. Every call overwrites the same
  // in.sjis, so afterwards that file holds the latest text, which the tests pass to index-terms
  // again when they need the output. A failed ASSERT here ends only this helper, not the calling
  // test.
  void Index(const std::string& text, const std::string& db) {
    const std::string input = dir_ / "in.sjis";
    pel::testing::WriteFile(input, text);
    ProgramRun r = Nlptool(dir_, {"index-terms", input, db});
    ASSERT_EQ(r.code, 0) << r.err;
  }
  ScratchDir dir_;
};

}  // namespace

TEST_F(NlptoolMergeTerms, SharedWordsKeepTheDestinationCodesAndTheBufferSizeChangesNothing) {
  const std::string a = dir_ / "a", b = dir_ / "b", c = dir_ / "c";
  // b: gnu 0, wind 1, north 2, "north wind" 3.
  Index("gnu\n\nwind\n\nnorth wind\n", b);
  // A merge changes its destination, so the small-buffer run needs an equal copy of b that has not
  // been merged into.
  Index("gnu\n\nwind\n\nnorth wind\n", c);
  // a: north 0, wind 1, "north wind" 2, east 3, "east wind" 4, south 5, sea 6, "south sea" 7.
  Index("north wind\n\neast wind\n\nsouth sea\n", a);
  // The source comes first, the destination second. Lines give the source code, then the
  // destination code: north goes from 0 to 2, which b already had. The five new terms take 4 to 8
  // in the order listed, so the counter goes from 4 to 9.
  ProgramRun large = Nlptool(dir_, {"merge-terms", a, b});
  ASSERT_EQ(large.code, 0) << large.err;
  EXPECT_EQ(large.out,
            "word\t3\t4\teast\n"
            "word\t0\t2\tnorth\n"
            "word\t6\t5\tsea\n"
            "word\t5\t6\tsouth\n"
            "word\t1\t1\twind\n"
            "phrase\t2\t3\tnorth wind\n"
            "phrase\t4\t7\teast wind\n"
            "phrase\t7\t8\tsouth sea\n"
            "words 0 entries 5 phrases 3 refused 0 skipped 0\n"
            "counter 4 -> 9\n");
  ProgramRun tiny = Nlptool(dir_, {"merge-terms", "--buffer", "76", a, c});
  ASSERT_EQ(tiny.code, 0) << tiny.err;
  EXPECT_EQ(tiny.out, large.out);

  // The merged words are saved: b's own run finds them with the merged codes.
  Index("south sea\n\neast\n", b);
  // Index has already entered this text once; the second run is for its output. South 6 and sea 5
  // run against the order of the text, so these codes come from the merge and not from new
  // numbering.
  ProgramRun again = Nlptool(dir_, {"index-terms", dir_ / "in.sjis", b});
  EXPECT_EQ(again.out, "6\tword\tsouth\n5\tword\tsea\n8\tphrase\tsouth sea\n4\tword\teast\n") << again.err;
  // A second merge changes nothing.
  ProgramRun twice = Nlptool(dir_, {"merge-terms", a, b});
  EXPECT_NE(twice.out.find("counter 9 -> 9\n"), std::string::npos) << twice.out;
}

TEST_F(NlptoolMergeTerms, APhraseOfWordsTheSourceDoesNotListIsSkippedAndReported) {
  const std::string a = dir_ / "a", other = dir_ / "other", b = dir_ / "b";
  Index("north wind\n", a);
  // Phrases over words 3 and 4, which a's word list lacks.
  Index("north wind\n\neast sea\n", other);
  // Only the phrase store is replaced. Words 0 and 1 are north and wind in both databases, so
  // phrase 2 can still be translated, while phrase 5 refers to words 3 and 4.
  pel::testing::WriteFile(a + "/terms.tsq", pel::testing::ReadFile(other + "/terms.tsq"));
  Index("gnu\n", b);
  ProgramRun r = Nlptool(dir_, {"merge-terms", a, b});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("phrase\t2\t3\tnorth wind\n"), std::string::npos) << r.out;
  // With no text for its words, the phrase is shown by their source codes, and "-" stands where
  // the destination code would be. The exit code is still 0.
  EXPECT_NE(r.out.find("phrase\t5\t-\t#3 #4\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("phrases 1 refused 0 skipped 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("1 phrase(s) skipped"), std::string::npos) << r.err;
  // b holds only the translated phrase: a later run numbers its own next phrase after it.
  Index("east sea\n", b);
  ProgramRun again = Nlptool(dir_, {"index-terms", dir_ / "in.sjis", b});
  // b held gnu 0, and the merge added north, wind and their phrase as 1 to 3. East getting 4 shows
  // that the skipped phrase used up no code.
  EXPECT_EQ(again.out, "4\tword\teast\n5\tword\tsea\n6\tphrase\teast sea\n") << again.err;
}

TEST_F(NlptoolMergeTerms, MissingStoresAndBadArguments) {
  const std::string b = dir_ / "b";
  Index("gnu\n", b);
  ProgramRun r = Nlptool(dir_, {"merge-terms", dir_ / "none", b});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("words.tlx is missing"), std::string::npos) << r.err;
  const std::string before = pel::testing::ReadFile(b + "/words.tlx");
  // The same folder spelled another way: comparing the two arguments as plain strings would not
  // catch it.
  r = Nlptool(dir_, {"merge-terms", b, dir_.path() + "/./b"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("are the same database"), std::string::npos) << r.err;
  EXPECT_EQ(pel::testing::ReadFile(b + "/words.tlx"), before);
  // Naming b twice would also be refused, but with code 1; the 2 shows that the buffer size is
  // checked first.
  r = Nlptool(dir_, {"merge-terms", "--buffer", "20", b, b});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("--buffer wants"), std::string::npos) << r.err;
  r = Nlptool(dir_, {"merge-terms", b});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("usage: nlptool merge-terms"), std::string::npos) << r.err;
}
