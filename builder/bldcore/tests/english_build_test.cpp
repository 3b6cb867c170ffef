// The English builder run as a process over a folder of English text files: the database and
// its header, its English language and terms, and the refusals between the two editions' databases.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dbfixture.h"
#include "fixture.h"
#include "lwdbbld/providers.h"
#include "pel/testing.h"

namespace {

using pel::testing::ReadFile;
using pel::testing::WriteFile;

// A box folder with the English text files copied in and the file store registered.
class EnglishBox : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bldtest::RegisterFileStore());
    std::filesystem::create_directory(f_ / "docs");
    for (const auto& e : std::filesystem::directory_iterator(std::string(PEL_TEST_DATA_DIR) + "/english-docs"))
      std::filesystem::copy_file(e.path(), f_ / ("docs/" + e.path().filename().string()));
    WriteFile(f_ / "list", f_ / "DB" + "\nfile:///" + f_ / "docs" + "\tTRUE\n");
    // An English box's preferences name no lexicon: the edition takes its own.
    WriteFile(f_.preferences(), "DataPath \"" + f_.dir().path() + ";" + pel::testing::BinPath("") + "\"\n");
  }
  std::string Header() const { return ReadFile(f_ / "DB/source.siz").substr(0, 16); }
  bool Reported(const std::string& text) const {
    for (const auto& line : bldtest::EventLogLines())
      if (std::find(line.begin(), line.end(), text) != line.end()) return true;
    return false;
  }
  // The terms of the database as the engine's build driver prints them ("term WORD frequency
  // N subdocs..." or "term WORD unknown"), opened as an English process.
  std::string Terms(const std::vector<std::string>& words) const {
    std::vector<std::string> argv = {pel::testing::BinPath("ovbuild"), "--open", "--english", "--data",
                                     f_.dir().path() + ";" + pel::testing::BinPath("")};
    for (const std::string& w : words) argv.insert(argv.end(), {"--term", w});
    argv.push_back(f_ / "DB");
    std::filesystem::create_directories(f_ / "open");
    auto run = pel::testing::RunCaptured(argv, f_ / "open");
    EXPECT_EQ(run.code, 0) << run.err;
    return run.out;
  }
  bldtest::EngineFolder f_{"engbox"};
};

TEST_F(EnglishBox, BuildsAnEnglishDatabaseFromTextFiles) {
  // A dictionary named in the preferences is none of the English edition's: neither opened nor
  // registered.
  WriteFile(f_.preferences(), ReadFile(f_.preferences()) + "IgnoreStopwords\nJMorphDic korimo.dic\n");
  auto run = f_.Run({"/s", "build2", "list"}, "LWDBBLDE");
  ASSERT_EQ(run.status, 100) << run.err;
  EXPECT_EQ(Header().substr(8), "LWDBBLDE");
  auto bodies = bldtest::DatabaseFieldTexts(f_ / "DB", "body");
  ASSERT_EQ(bodies.size(), 3u);
  bool found = false;
  for (const std::string& b : bodies) found = found || b.find("apple-tools") != std::string::npos;
  EXPECT_TRUE(found);
  EXPECT_EQ(ReadFile(f_ / "DB/source.dbi").find("JMorphDic"), std::string::npos);
  // The English language and lexicon, no dictionary, in the file table.
  const std::string table = ReadFile(f_ / "DB/source.oft");
  EXPECT_NE(table.find("en.lng"), std::string::npos);
  EXPECT_EQ(table.find("ja.lng"), std::string::npos);
  EXPECT_EQ(table.find("korimo"), std::string::npos);

  // Words are folded and split at hyphens; a lexicon word and words no lexicon knows are
  // terms alike.
  const std::string terms = Terms({"apple", "lintian", "dpkg", "upgrade", "APT", "apt"});
  for (const char* line : {"term apple frequency", "term lintian frequency 1 ", "term dpkg frequency 1 ",
                           "term upgrade frequency", "term APT unknown", "term apt frequency"})
    EXPECT_NE(terms.find(line), std::string::npos) << line << "\n" << terms;

  // The English edition takes its own database for an update: its header passes the check.
  f_.Run({"/s", "update2", "list"}, "LWDBBLDE");
  EXPECT_FALSE(Reported("指定されたDBが英語DBではありません。"));
}

TEST_F(EnglishBox, AnUpdateExtractsAChangedFileAgain) {
  ASSERT_EQ(f_.Run({"/b", "/c", "/s", "build", "list", "/L314572800"}, "LWDBBLDE").status, 100);
  const auto built = bldtest::LiveDocuments(f_ / "DB");
  ASSERT_EQ(built.size(), 3u);
  // fruit.txt rewritten, with a modification time an hour later than its last.
  const std::string fruit = f_ / "docs/fruit.txt";
  struct stat st {};
  ASSERT_EQ(::stat(fruit.c_str(), &st), 0);
  WriteFile(fruit, "Quinces and medlars ripen late in the orchard.\n");
  struct timespec times[2] = {{st.st_mtim.tv_sec + 3600, 0}, {st.st_mtim.tv_sec + 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, fruit.c_str(), times, 0), 0);

  auto run = f_.Run({"/b", "/c", "/s", "update", "list", "/L314572800"}, "LWDBBLDE");
  ASSERT_EQ(run.status, 100) << run.err;
  auto expected = built;
  const std::string url = "file:///" + fruit;
  ASSERT_EQ(expected.count(url), 1u);
  expected[url] = "Quinces and medlars ripen late in the orchard.";
  const auto updated = bldtest::LiveDocuments(f_ / "DB");
  ASSERT_EQ(updated.size(), 3u);
  for (const auto& [key, body] : expected) {
    ASSERT_EQ(updated.count(key), 1u) << key;
    EXPECT_EQ(updated.at(key).substr(0, body.size()), body) << key;
  }
  EXPECT_EQ(Header().substr(8), "LWDBBLDE");
  // The new text's words are terms of the database, folded as the English edition folds them.
  const std::string terms = Terms({"quinces"});
  EXPECT_NE(terms.find("term quinces frequency "), std::string::npos) << terms;
}

TEST_F(EnglishBox, EachEditionRefusesToUpdateTheOthersDatabase) {
  ASSERT_EQ(f_.Run({"/s", "build2", "list"}, "LWDBBLDE").status, 100);
  auto run = f_.Run({"/s", "update2", "list"}, "LWDBBLDJ");
  EXPECT_EQ(run.status, 255) << run.err;
  EXPECT_TRUE(Reported("指定されたDBが日本語DBではありません。"));
  EXPECT_EQ(Header().substr(8), "LWDBBLDE");  // left as it was

  // The same database with the Japanese letter.
  std::string siz = ReadFile(f_ / "DB/source.siz");
  siz.replace(8, 8, "LWDBBLDJ");
  WriteFile(f_ / "DB/source.siz", siz);
  run = f_.Run({"/s", "update2", "list"}, "LWDBBLDE");
  EXPECT_EQ(run.status, 255) << run.err;
  EXPECT_TRUE(Reported("指定されたDBが英語DBではありません。"));
}

TEST_F(EnglishBox, AMergeSkipsAJapaneseDifferenceDatabaseWithWarning96) {
  ASSERT_EQ(f_.Run({"/s", "build2", "list"}, "LWDBBLDE").status, 100);
  // Two difference databases made from the same text files; the first carries the Japanese letter.
  std::string sizeFiles[2];
  for (int i = 0; i < 2; ++i) {
    const std::string folder = f_ / ("D" + std::to_string(i));
    std::filesystem::create_directory(folder);
    WriteFile(f_ / "dlist", folder + "\nfile:///" + f_ / "docs" + "\tTRUE\n");
    auto run = f_.Run({"/s", "/t" + f_ / "dcmds.lst", "msource", "dlist"}, "LWDBBLDE");
    ASSERT_EQ(run.status, 100) << run.err;
    for (const auto& e : std::filesystem::directory_iterator(folder))
      if (e.path().extension() == ".siz") sizeFiles[i] = e.path().string();
    ASSERT_FALSE(sizeFiles[i].empty());
    // The source phase leaves the build to its command list.
    const std::string source = std::filesystem::path(sizeFiles[i]).stem().string();
    run = f_.Run({"/s", "mbuildonly", "D" + std::to_string(i) + "/" + source}, "LWDBBLDE");
    ASSERT_EQ(run.status, 100) << run.err;
  }
  std::string siz = ReadFile(sizeFiles[0]);
  siz.replace(8, 8, "LWDBBLDJ");
  WriteFile(sizeFiles[0], siz);

  WriteFile(f_ / "mlist", f_ / "DB" + "\n" + f_ / "D0" + "\n" + f_ / "D1" + "\n");
  auto run = f_.Run({"/s", "merge", "mlist"}, "LWDBBLDE");
  // The refusal comes before any merging; the second database is added and the status is the warning's.
  EXPECT_EQ(run.status, 96) << run.err;
  const std::string added = std::filesystem::path(sizeFiles[1]).stem().string();
  EXPECT_EQ(ReadFile(f_ / ("DB/" + added)), ReadFile(f_ / ("D1/" + added)));
  EXPECT_FALSE(std::filesystem::exists(f_ / ("DB/" + std::filesystem::path(sizeFiles[0]).stem().string())));
  // The English documents came in once more, with their terms.
  EXPECT_EQ(bldtest::DatabaseFieldTexts(f_ / "DB", "body").size(), 6u);
  const std::string terms = Terms({"lintian"});
  EXPECT_NE(terms.find("term lintian frequency 2 "), std::string::npos) << terms;
  int refused = 0;
  for (const auto& line : bldtest::EventLogLines()) {
    if (std::find(line.begin(), line.end(), "差分DBが英語DBではありません。") == line.end()) continue;
    ++refused;
    EXPECT_NE(std::find(line.begin(), line.end(), f_ / "D0"), line.end());
    EXPECT_NE(std::find(line.begin(), line.end(), "このDBは追加できませんでした。"), line.end());
  }
  EXPECT_EQ(refused, 1);
}

}  // namespace
