// nlptool index-terms: terms of a file entered into a database's term store, kept between
// runs.
#include "nlptool.h"

namespace {

using pel::testing::ProgramRun;
using pel::testing::ScratchDir;

ProgramRun IndexTerms(const ScratchDir& dir, std::vector<std::string> args) {
  return nlptooltest::Run(dir, "index-terms", std::move(args));
}

}  // namespace

TEST(NlptoolIndexTerms, RepeatedPhraseKeepsItsCodeAcrossRuns) {
  ScratchDir dir;
  const std::string db = dir / "db", first = dir / "a.sjis", second = dir / "b.sjis";
  pel::testing::WriteFile(first, "north  wind\n\nnorth wind\n");
  pel::testing::WriteFile(second, "north wind east\n\nnorth  wind\n");
  ProgramRun r = IndexTerms(dir, {first, db});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "0\tword\tnorth\n1\tword\twind\n2\tphrase\tnorth wind\n"
            "0\tword\tnorth\n1\tword\twind\n2\tphrase\tnorth wind\n");
  r = IndexTerms(dir, {second, db});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "0\tword\tnorth\n1\tword\twind\n3\tword\teast\n4\tphrase\tnorth wind east\n"
            "0\tword\tnorth\n1\tword\twind\n2\tphrase\tnorth wind\n");
}

TEST(NlptoolIndexTerms, MissingInputAndUsage) {
  ScratchDir dir;
  ProgramRun r = IndexTerms(dir, {dir / "absent.sjis", dir / "db"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
  r = IndexTerms(dir, {dir / "only-one"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("usage: nlptool index-terms"), std::string::npos) << r.err;
}

// Through the NLP manager with the Japanese language and the system dictionary.
TEST(NlptoolIndexTerms, JapanesePhraseTwiceIsOneIdentifier) {
  ScratchDir dir;
  NLPTOOL_SKIP_WITHOUT_DICTIONARY(dic);
  const std::string doc = dir / "k.sjis";
  // CP932 bytes, as the narrow literals are compiled.
  pel::testing::WriteFile(doc, "研究所を見学した。\n\n学生が見学した。\n");
  ProgramRun r = IndexTerms(dir, {"--lng", pel::testing::BinPath("ja.lng"), "--dic", dic, doc, dir / "db"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string phrase = "3\tphrase\t" + std::string(reinterpret_cast<const char*>(u8"見学した")) + "\n";
  // Both sentences give the phrase with one identifier; the next new word takes the next.
  ASSERT_NE(r.out.find(phrase), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(phrase), r.out.rfind(phrase)) << r.out;
  EXPECT_NE(r.out.find("\n4\tword\t"), std::string::npos) << r.out;
}
