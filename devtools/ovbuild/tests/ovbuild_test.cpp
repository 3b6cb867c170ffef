// ovbuild: a standard-format fixture built into a database whose stores are all written, then
// reopened with its documents and field texts (by a process of another language too); a merge
// build keeps its sorted frequencies instead of postings; an English build.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "pel/testing.h"

extern char** environ;

namespace {

using pel::testing::ScratchDir;

struct BuildRun {
  int code;
  std::string out, err;
};

BuildRun Build(const ScratchDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), pel::testing::BinPath("ovbuild"));
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string out = dir / "out.txt", err = dir / "err.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid;
  int status = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return BuildRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, pel::testing::ReadFile(out), pel::testing::ReadFile(err)};
}

long long SizeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

std::string U(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// A term's line with its subdocuments in either order: records of one element leave the
// postings sort in the sort's own order.
bool HasTyphoonPostings(const std::string& out) {
  return out.find(U(u8"term 台風 frequency 2 subdocs 3 5\n")) != std::string::npos ||
         out.find(U(u8"term 台風 frequency 2 subdocs 5 3\n")) != std::string::npos;
}

bool HaveDictionary() { return SizeOf(pel::testing::BinPath("korimo.dic")) > 0; }
#define REQUIRE_DICTIONARY() \
  if (!HaveDictionary()) GTEST_SKIP() << "no system dictionary (mecab-ipadic is not installed)"

// The source and its format definition side by side, with the language on the data path.
std::vector<std::string> Args(const ScratchDir& dir, std::vector<std::string> extra,
                              const char* fixture = "std.sjis") {
  const std::string source = pel::testing::DataPath(fixture);
  std::string folder = source.substr(0, source.rfind('/'));
  std::vector<std::string> args = {"--data", folder + ";" + pel::testing::BinPath("")};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(source);
  args.push_back(dir / "db");
  return args;
}

TEST(Ovbuild, WritesEveryStoreAndReopensWithTheFixturesDocumentsAndFields) {
  REQUIRE_DICTIONARY();
  ScratchDir dir;
  BuildRun r = Build(dir, Args(dir, {"--term", U(u8"台風"), "--term", "zzz"}));
  ASSERT_EQ(r.code, 0) << r.err;
  // The title and the body of the second document (subdocuments 3 to 5 are its fields).
  EXPECT_TRUE(HasTyphoonPostings(r.out)) << r.out;
  EXPECT_NE(r.out.find("term zzz unknown\n"), std::string::npos) << r.out;
  for (const char* ext : {".oft", ".dbi", ".sbd", ".wts", ".stt", ".tlx", ".tix", ".tsq", ".fvi"})
    EXPECT_GT(SizeOf(dir / (std::string("db/source") + ext)), 0) << ext;
  EXPECT_LT(SizeOf(dir / "db/source.tfq"), 0);
  EXPECT_EQ(r.out.rfind("documents 3\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find(U(u8"台風の接近")), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(U(u8"子供たちは雪だるまを作りました。")), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(U(u8"山田")), std::string::npos) << r.out;
  // The fields stay with their own documents.
  const size_t second = r.out.find("document 1\n"), third = r.out.find("document 2\n");
  ASSERT_NE(third, std::string::npos);
  const size_t typhoon = r.out.find(U(u8"台風の接近"));
  EXPECT_TRUE(typhoon > second && typhoon < third) << r.out;
}

TEST(Ovbuild, MergeBuildKeepsSortedFrequenciesAndNoPostings) {
  REQUIRE_DICTIONARY();
  ScratchDir dir;
  BuildRun r = Build(dir, Args(dir, {"--merge"}));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_GT(SizeOf(dir / "db/merge.tfq"), 0);
  EXPECT_LT(SizeOf(dir / "db/merge.wts"), 0);
  EXPECT_GT(SizeOf(dir / "db/merge.stt"), 0);
  EXPECT_EQ(r.out.rfind("documents 3\n", 0), 0u) << r.out;
}

TEST(Ovbuild, DateFieldsGetTheirValueInTheFieldPlanAndTheFieldPostings) {
  REQUIRE_DICTIONARY();
  ScratchDir dir;
  BuildRun r = Build(dir, Args(dir, {}, "dated.sjis"));
  ASSERT_EQ(r.code, 0) << r.err;
  // pubdate is field 8; each document's date reaches its own record and the postings.
  const size_t second = r.out.find("document 1\n");
  ASSERT_NE(second, std::string::npos) << r.out;
  const size_t first = r.out.find("  value 8 19970305\n"), next = r.out.find("  value 8 19980401\n");
  EXPECT_TRUE(first != std::string::npos && first < second) << r.out;
  EXPECT_TRUE(next != std::string::npos && next > second) << r.out;
  EXPECT_NE(r.out.find("posted 8 19970305 documents 0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("posted 8 19980401 documents 1\n"), std::string::npos) << r.out;
}

TEST(Ovbuild, ReopenedDatabaseTakesItsOwnLanguageAndDictionary) {
  REQUIRE_DICTIONARY();
  ScratchDir dir;
  BuildRun built = Build(dir, Args(dir, {"--quiet"}));
  ASSERT_EQ(built.code, 0) << built.err;
  // Another process whose own language is English and that names no dictionary.
  const std::string source = pel::testing::DataPath("std.sjis");
  BuildRun r = Build(dir, {"--open", "--lng", "en", "--dic", "", "--data",
                           source.substr(0, source.rfind('/')) + ";" + pel::testing::BinPath(""), "--term",
                           U(u8"台風"), dir / "db"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.rfind("documents 3\n", 0), 0u) << r.out;
  EXPECT_TRUE(HasTyphoonPostings(r.out)) << r.out;
}

TEST(Ovbuild, TheEnglishEditionBuildsWithItsOwnLexiconAndNoDictionary) {
  ScratchDir dir;
  BuildRun r = Build(dir, Args(dir, {"--english", "--term", "apple", "--term", "lintian", "--term", "3", "--term",
                                     "Apple", "--term", "-"},
                               "english.txt"));
  ASSERT_EQ(r.code, 0) << r.err;
  // Words are folded and split at hyphens; a word of the lexicon, one it does not know and a
  // number are terms alike, a punctuation mark is none.
  for (const char* line : {"term apple frequency 2 ", "term lintian frequency 1 ", "term 3 frequency 1 ",
                           "term Apple unknown\n", "term - unknown\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  const std::string table = pel::testing::ReadFile(dir / "db/source.oft");
  EXPECT_NE(table.find("en.lng"), std::string::npos);
  EXPECT_EQ(table.find("korimo"), std::string::npos);
}

TEST(Ovbuild, SourceWithoutAFittingFormatIsRefused) {
  ScratchDir dir;
  const std::string odd = dir / "odd.txt";
  pel::testing::WriteFile(odd, "nothing here fits\n");
  const std::string source = pel::testing::DataPath("std.sjis");
  BuildRun r = Build(dir, {"--data", source.substr(0, source.rfind('/')) + ";" + pel::testing::BinPath(""), odd,
                      dir / "db"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("no format definition"), std::string::npos) << r.err;
}

}  // namespace

// A word of the core lexicon gets one code from the build's parse and from a later look-up of
// its text, whichever lexicon the database has.
TEST(Ovbuild, LexiconWordsAreFoundByTheCodeTheBuildGaveThem) {
  REQUIRE_DICTIONARY();
  for (const char* lexicons : {"ovbuild", "ja"}) {
    if (std::string(lexicons) == "ja" && SizeOf(pel::testing::BinPath("ja.clx")) <= 0) continue;
    ScratchDir dir;
    BuildRun r = Build(dir, Args(dir, {"--lexicons", lexicons, "--term", U(u8"台風"), "--term", U(u8"子供")}));
    ASSERT_EQ(r.code, 0) << lexicons << "\n" << r.err;
    EXPECT_TRUE(HasTyphoonPostings(r.out)) << lexicons << "\n" << r.out;
    EXPECT_NE(r.out.find(U(u8"term 子供 frequency 1 subdocs 8\n")), std::string::npos) << lexicons << "\n" << r.out;
  }
}
