// nlptool parse: a Shift-JIS document through the NLP manager and the Japanese grammar, and
// subdocument limits refused before anything is read.
#include "nlptool.h"

namespace {

using pel::testing::ProgramRun;
using pel::testing::ScratchDir;

ProgramRun Parse(const ScratchDir& dir, std::vector<std::string> args) {
  return nlptooltest::Run(dir, "parse", std::move(args));
}

using nlptooltest::U;

TEST(NlptoolParse, RecordsWithTheirTermMarksThenTheTermsOfEachSentence) {
  ScratchDir dir;
  NLPTOOL_SKIP_WITHOUT_DICTIONARY(dic);
  const std::string doc = dir / "doc.sjis";
  pel::testing::WriteFile(doc, "コピー先ファイルが存在する。\nファイルの属性のみ\n");
  ProgramRun r = Parse(dir, {"--lng", pel::testing::BinPath("ja.lng"), "--dic", dic, doc});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, U(u8"sentence 0 28\n"
                     u8"  コピー\tNOUN17\t0\t0\n"
                     u8"  先\tSUFX55\t0\t0\n"
                     u8"  ファイル\tNOUN17\t1\t3\n"
                     u8"  存在\tNOUN17\t1\t1\n"
                     u8"  する\tVERB107\t1\t1\n"
                     u8"  term 1\tコピー先ファイル\n"
                     u8"  term 1\t存在\n"
                     u8"  term 1\tする\n"
                     u8"sentence 29 18\n"
                     u8"  ファイル\tNOUN17\t1\t1\n"
                     u8"  属性\tNOUN2\t1\t1\n"
                     u8"  term 1\tファイル\n"
                     u8"  term 1\t属性\n"));

  // Only type 2, which the grammar no longer makes: a compound is a term of type 1.
  r = Parse(dir, {"--lng", pel::testing::BinPath("ja.lng"), "--dic", dic, "--options", "4", doc});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.find("term "), std::string::npos) << r.out;
}

TEST(NlptoolParse, SplitsIntoSubdocuments) {
  ScratchDir dir;
  NLPTOOL_SKIP_WITHOUT_DICTIONARY(dic);
  // Thirty sentences without a paragraph end, limits 8, 20 - 8 and 20: cut after twelve.
  std::string text;
  for (int i = 0; i < 30; ++i) text += "ファイル。";
  const std::string doc = dir / "doc.sjis";
  pel::testing::WriteFile(doc, text);
  ProgramRun r = Parse(dir, {"--lng", pel::testing::BinPath("ja.lng"), "--dic", dic, "--split", "--subdoc-min", "8",
                           "--subdoc-max", "20", doc});
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<std::string> units;
  int sentences = 0;
  for (size_t at = 0; at < r.out.size();) {
    const size_t end = r.out.find('\n', at);
    const std::string line = r.out.substr(at, end - at);
    if (line.rfind("sentence ", 0) == 0) ++sentences;
    if (line.rfind("subdocument ", 0) == 0) {
      units.push_back(std::to_string(sentences) + " " + line);
      sentences = 0;
    }
    at = end + 1;
  }
  // Each sentence is ten bytes.
  EXPECT_EQ(units, (std::vector<std::string>{"12 subdocument 0 120", "18 subdocument 120 180"})) << r.out;
}

TEST(NlptoolParse, LimitsOutOfOrderAreRefusedBeforeAnythingIsOpened) {
  ScratchDir dir;
  // Neither the specification nor the document exists: the limits are refused first.
  ProgramRun r = Parse(dir, {"--split", "--subdoc-min", "15", "--subdoc-max", "20", "--lng", dir / "none.lng",
                           dir / "none.sjis"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  for (const char* name : {"SubdocMin 15", "SubdocTarget 5", "SubdocMax 20"})
    EXPECT_NE(r.err.find(name), std::string::npos) << r.err;

  r = Parse(dir, {"--lng", "x.lng"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("usage: nlptool parse"), std::string::npos) << r.err;
}

}  // namespace
