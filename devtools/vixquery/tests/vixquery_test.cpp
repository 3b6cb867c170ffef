// vixquery against the registered server, created by ProgID: the bundled Japanese samples
// answer a table of queries with the expected document first, an English folder answers
// through the English server, a database built by the engine and an English box built by
// LWDBBLDE are searched through the engine without being changed, and failures of the server
// reach the terminal.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pel/testing.h"

extern char** environ;

namespace {

// Text as the terminal gives and shows it (the sources' narrow literals are CP932).
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// A query, the file that ranks first for it and that file's title.
struct TitledQuery {
  const char8_t* query;
  const char* file;
  const char8_t* title;
};

struct ToolRun {
  int code;
  std::string out, err;
};

class Vixquery : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath("vixsession.so")}),
              0);
  }
  // The format of the sources the builder writes into a box, as the suite ships it.
  static void WriteBoxFormat(const std::string& folder) {
    pel::testing::WriteFile(folder + "/stdfscan.def", pel::testing::ReadFile(PEL_BOX_SAMPLE_DIR "/stdfscan.def"));
  }
  // Whether the build made the language file `name` (made from mecab-ipadic where installed).
  static bool Built(const char* name) {
    struct stat st;
    return ::stat(pel::testing::BinPath(name).c_str(), &st) == 0 && st.st_size > 0;
  }
  // A box of the files (name, CP932 text) built by LWDBBLDJ through a source list with a
  // preference file that names no lexicon, so the edition's core lexicon and dictionary are taken.
  void BuildJapaneseBox(const std::vector<std::pair<const char*, const char*>>& files, std::string* db) {
    if (!Built("ja.clx")) GTEST_SKIP() << "no core lexicon (mecab-ipadic is not installed)";
    ASSERT_TRUE(pel::testing::RegisterBoxBuildPlugins());
    const std::string docs = dir_ / "docs", box = dir_ / "box";
    ASSERT_EQ(mkdir(docs.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(box.c_str(), 0700), 0);
    // Dated 3 February 2001: the date fields' text is the same on any day the tests run.
    const struct timespec dated[2] = {{981158400, 0}, {981158400, 0}};
    for (auto& [name, text] : files) {
      pel::testing::WriteFile(docs + "/" + name, text);
      ASSERT_EQ(utimensat(AT_FDCWD, (docs + "/" + name).c_str(), dated, 0), 0) << name;
    }
    WriteBoxFormat(box);
    pel::testing::WriteFile(box + "/ovprefs", "DataPath \"" + box + ";" + pel::testing::BinPath("") + "\"\n");
    *db = box + "/japanese";
    pel::testing::WriteFile(box + "/list", *db + "\nfile:///" + docs + "\tTRUE\n");
    ToolRun built = Spawn({pel::testing::BinPath("LWDBBLDJ"), "/s", "build2", "list"}, box);
    ASSERT_EQ(built.code, 100) << built.err;
  }
  ToolRun Run(std::vector<std::string> args, const std::string& output = {}) {
    args.insert(args.begin(), pel::testing::BinPath("vixquery"));
    return Spawn(args, "", output);
  }
  // A program of the suite, run in the folder (empty: here), its output written to `output`
  // (empty: a file that is read back).
  ToolRun Spawn(std::vector<std::string> args, const std::string& folder, const std::string& output = {}) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = output.empty() ? dir_ / "out.txt" : output, err = dir_ / "err.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output.empty() ? pel::testing::ReadFile(out) : std::string(),
            pel::testing::ReadFile(err)};
  }
  // The words after "related: ", each with its score, as printed.
  struct RelatedWords {
    std::vector<double> scores;
    std::vector<std::string> words;
  };
  static RelatedWords Related(const std::string& out) {
    RelatedWords r;
    size_t at = out.find("related: ");
    if (at == std::string::npos) return r;
    for (size_t p = out.find("\n  ", at); p != std::string::npos; p = out.find("\n  ", p + 1)) {
      r.scores.push_back(std::stod(out.substr(p + 3)));
      size_t tab = out.find('\t', p), eol = out.find('\n', p + 1);
      r.words.push_back(out.substr(tab + 1, eol - tab - 1));
    }
    return r;
  }
  // The result lines: rank, score, title, file.
  static std::vector<std::vector<std::string>> Rows(const std::string& out) {
    std::vector<std::vector<std::string>> rows;
    size_t p = 0;
    while (p < out.size()) {
      size_t e = out.find('\n', p);
      if (e == std::string::npos) e = out.size();
      std::string line = out.substr(p, e - p);
      p = e + 1;
      if (line.empty() || line[0] < '1' || line[0] > '9') continue;
      std::vector<std::string> cells;
      size_t q = 0;
      for (size_t t; (t = line.find('\t', q)) != std::string::npos; q = t + 1) cells.push_back(line.substr(q, t - q));
      cells.push_back(line.substr(q));
      rows.push_back(cells);
    }
    return rows;
  }
  pel::testing::ScratchDir dir_;
};

}  // namespace

TEST_F(Vixquery, EachSampleQueryRanksItsDocumentFirstWithScoreTitleAndFile) {
  // Written in UTF-8: what a terminal hands the program.
  const TitledQuery cases[] = {
      {u8"晴れの日の天気", "tenki.txt", u8"晴れの日の天気と過ごし方"},
      {u8"梅雨に使う傘", "ame.txt", u8"梅雨の雨と傘の選び方"},
      {u8"公園でお花見", "sakura.txt", u8"桜の季節とお花見"},
      {u8"台風への備え", "taifu.txt", u8"台風の接近と備え"},
      {u8"大雪の朝の雪かき", "yuki.txt", u8"北国の冬と雪かき"},
      {u8"カレーの作り方", "ryori.txt", u8"簡単なカレーの作り方"},
      {u8"朝の通勤電車", "densha.txt", u8"通勤電車の混雑について"},
      {u8"パソコンのファイルを整理する", "computer.txt", u8"パソコンのファイル整理"},
  };
  for (const TitledQuery& c : cases) {
    ToolRun r = Run({"--plain-folder", "--db", PEL_SAMPLES_DIR, U8(c.query)});
    ASSERT_EQ(r.code, 0) << U8(c.query) << "\n" << r.err;
    auto rows = Rows(r.out);
    ASSERT_FALSE(rows.empty()) << r.out;
    ASSERT_EQ(rows[0].size(), 4u) << r.out;
    EXPECT_EQ(rows[0][0], "1");
    EXPECT_EQ(rows[0][2], U8(c.title)) << U8(c.query);
    EXPECT_NE(rows[0][3].find(c.file), std::string::npos) << U8(c.query) << "\n" << r.out;
    double last = 1e9;
    for (auto& row : rows) {
      double score = std::stod(row[1]);
      EXPECT_LE(score, last) << r.out;
      last = score;
    }
  }
}

TEST_F(Vixquery, RelatedWordsArePrintedBestFirst) {
  ToolRun r = Run({"--plain-folder", "--related", "--db", PEL_SAMPLES_DIR, U8(u8"台風と天気予報")});
  ASSERT_EQ(r.code, 0) << r.err;
  size_t at = r.out.find("related: ");
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_GT(std::stol(r.out.substr(at + 9)), 0) << r.out;
  const std::vector<double> scores = Related(r.out).scores;
  ASSERT_FALSE(scores.empty());
  for (size_t i = 1; i < scores.size(); ++i) EXPECT_GE(scores[i - 1], scores[i]) << r.out;
}

TEST_F(Vixquery, AnEnglishFolderAnswersThroughTheEnglishServer) {
  ASSERT_EQ(mkdir((dir_ / "docs").c_str(), 0700), 0);
  pel::testing::WriteFile(dir_ / "docs/weather.txt", "Sunny weather\n\nThe weather stays sunny and warm all week.\n");
  pel::testing::WriteFile(dir_ / "docs/trains.txt", "Morning trains\n\nTrains are crowded in the morning.\n");
  ToolRun r = Run({"--english", "--plain-folder", "--db", dir_ / "docs", "crowded trains"});
  ASSERT_EQ(r.code, 0) << r.err;
  auto rows = Rows(r.out);
  ASSERT_EQ(rows.size(), 1u) << r.out;
  EXPECT_EQ(rows[0][2], "Morning trains");
}

TEST_F(Vixquery, ResultsThatCannotBeWrittenFailTheRun) {
  // The run ends as soon as its results are written: one that could not write them says so.
  ToolRun full = Run({"--plain-folder", "--db", PEL_SAMPLES_DIR, U8(u8"台風")}, "/dev/full");
  EXPECT_EQ(full.code, 1);
  EXPECT_NE(full.err.find("the results could not be written"), std::string::npos) << full.err;
  ToolRun written = Run({"--plain-folder", "--db", PEL_SAMPLES_DIR, U8(u8"台風")});
  EXPECT_EQ(written.code, 0) << written.err;
  EXPECT_NE(written.out.find("hits: "), std::string::npos) << written.out;
}

TEST_F(Vixquery, AMissingDatabaseFolderIsNamedByTheServersMessage) {
  const std::string missing = dir_ / U8(u8"ない");
  ToolRun r = Run({"--plain-folder", "--db", missing, U8(u8"天気")});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;
  EXPECT_EQ(Run({"--db"}).code, 2);
  EXPECT_EQ(Run({U8(u8"天気")}).code, 2);
}

namespace {

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The bundled samples built into an engine database by ovbuild: one record a document with its
// file, title (the first line) and body.
class VixqueryOverEngineDatabase : public Vixquery {
 protected:
  void SetUp() override {
    Vixquery::SetUp();
    if (!Built("korimo.dic")) GTEST_SKIP() << "no system dictionary (mecab-ipadic is not installed)";
    const std::string src = dir_ / "src";
    ASSERT_EQ(mkdir(src.c_str(), 0700), 0);
    pel::testing::WriteFile(src + "/stdfscan.def",
                            "DEFINE \"report\" {\n  StartDocument \"\\nREPORT\"\n  EndDocument \"\\nEND REPORT\"\n"
                            "  File \"\\nFILE:\"\n  Title \"\\nTITLE:\"\n  Body \"\\nTEXT:\"\n}\n");
    std::string source;
    for (const std::string& name : Listing(PEL_SAMPLES_DIR)) {
      if (name.size() < 5 || name.compare(name.size() - 4, 4, ".txt") != 0) continue;
      const std::string path = std::string(PEL_SAMPLES_DIR) + "/" + name;
      std::string text = pel::testing::ReadFile(path), body;
      std::erase(text, '\r');
      size_t eol = text.find('\n');
      for (char c : text.substr(eol + 1)) body += c == '\n' ? ' ' : c;
      source += "REPORT\nFILE: " + path + "\nTITLE: " + text.substr(0, eol) + "\nTEXT: " + body + "\nEND REPORT\n";
    }
    pel::testing::WriteFile(src + "/samples.std", source);
    db_ = dir_ / "db";
    ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("ovbuild"), "--quiet", "--data",
                                        src + ";" + pel::testing::BinPath(""), src + "/samples.std", db_}),
              0);
  }
  std::string db_;
};

}  // namespace

TEST_F(VixqueryOverEngineDatabase, QueriesRankTheirDocumentFirstAndLeaveTheFolderAsItWas) {
  const std::vector<std::string> before = Listing(db_);
  const TitledQuery cases[] = {
      {u8"晴れの日の天気", "tenki.txt", u8"晴れの日の天気と過ごし方"},
      {u8"梅雨に使う傘", "ame.txt", u8"梅雨の雨と傘の選び方"},
      {u8"台風に備える", "taifu.txt", u8"台風の接近と備え"},
      {u8"大雪の朝の雪かき", "yuki.txt", u8"北国の冬と雪かき"},
      {u8"カレーの作り方", "ryori.txt", u8"簡単なカレーの作り方"},
      {u8"通勤電車の混雑", "densha.txt", u8"通勤電車の混雑について"},
      {u8"公園でお花見", "sakura.txt", u8"桜の季節とお花見"},
      {u8"ファイルの整理", "computer.txt", u8"パソコンのファイル整理"},
  };
  for (const TitledQuery& c : cases) {
    ToolRun r = Run({"--db", db_, U8(c.query)});
    ASSERT_EQ(r.code, 0) << U8(c.query) << "\n" << r.err;
    auto rows = Rows(r.out);
    ASSERT_FALSE(rows.empty()) << U8(c.query) << "\n" << r.out;
    ASSERT_EQ(rows[0].size(), 4u) << r.out;
    EXPECT_EQ(rows[0][2], U8(c.title)) << U8(c.query);
    EXPECT_NE(rows[0][3].find(c.file), std::string::npos) << U8(c.query) << "\n" << r.out;
    double last = 1e9;
    for (auto& row : rows) {
      double score = std::stod(row[1]);
      EXPECT_TRUE(std::isfinite(score)) << r.out;
      EXPECT_GT(score, 0) << r.out;
      EXPECT_LE(score, last) << r.out;
      last = score;
    }
  }
  // Read-only: no lock file taken or left, nothing rewritten away.
  EXPECT_EQ(Listing(db_), before);
}

TEST_F(VixqueryOverEngineDatabase, RelatedWordsComeFromTheHitsBestFirstWithoutTheQuerysOwn) {
  ToolRun r = Run({"--related", "--db", db_, U8(u8"台風の接近")});
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_NE(r.out.find("related: "), std::string::npos) << r.out;
  const auto [scores, words] = Related(r.out);
  ASSERT_FALSE(scores.empty()) << r.out;
  for (size_t i = 1; i < scores.size(); ++i) EXPECT_GE(scores[i - 1], scores[i]) << r.out;
  for (const std::string& w : words) EXPECT_NE(w, U8(u8"台風")) << r.out;
}

TEST_F(Vixquery, ADamagedEngineDatabaseIsRefusedWithTheFolderNamed) {
  const std::string db = dir_ / "broken";
  ASSERT_EQ(mkdir(db.c_str(), 0700), 0);
  pel::testing::WriteFile(db + "/source.oft", std::string(300, '\x7f'));
  ToolRun r = Run({"--db", db, U8(u8"天気")});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.err.find(db), std::string::npos) << r.err;
  EXPECT_EQ(pel::testing::ReadFile(db + "/source.oft"), std::string(300, '\x7f'));
}

namespace {

// An English box: plain English text files built by LWDBBLDE through a source list with the
// English language and lexicon, as the builder's set-up makes it (the file store under the builder's storage key, .txt read as text).
class VixqueryOverEnglishBox : public Vixquery {
 protected:
  void SetUp() override {
    Vixquery::SetUp();
    ASSERT_TRUE(pel::testing::RegisterBoxBuildPlugins());
    const std::string docs = dir_ / "docs", box = dir_ / "box";
    ASSERT_EQ(mkdir(docs.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(box.c_str(), 0700), 0);
    for (const auto& [name, text] : Documents()) pel::testing::WriteFile(docs + "/" + name, text);
    AddDocuments(docs);
    WriteBoxFormat(box);
    // The edition's own language and lexicon.
    pel::testing::WriteFile(box + "/ovprefs", "DataPath \"" + box + ";" + pel::testing::BinPath("") + "\"\n");
    db_ = box + (English() ? "/english" : "/japanese");
    pel::testing::WriteFile(box + "/list", db_ + "\nfile:///" + docs + "\tTRUE\n");
    const std::string builder = English() ? "LWDBBLDE" : "LWDBBLDJ";
    ToolRun built = Spawn({pel::testing::BinPath(builder), "/s", "build2", "list"}, box);
    ASSERT_EQ(built.code, 100) << built.err;
    if (English()) {
      ASSERT_EQ(pel::testing::ReadFile(db_ + "/source.siz").substr(8, 8), builder);
    }
  }
  // False: the same documents in a box of the Japanese edition, searched by its server.
  virtual bool English() const { return true; }
  virtual std::vector<std::pair<std::string, std::string>> Documents() const {
    return {{"fruit.txt",
             "The package apple-tools is an example in the guide for new maintainers. A maintainer builds it with "
             "dpkg-buildpackage and checks it with lintian before the upload.\n"},
            {"apt.txt",
             "APT is the Advanced Package Tool. It downloads packages from the archive, checks their signatures and "
             "installs them in the right order.\n"},
            {"release.txt",
             "Each release is named after a character. The stable release gets security updates; the testing "
             "release becomes the next stable one after the freeze.\n"}};
  }
  // The rows of a query (rank, score, title, file), the run failing the test when it fails.
  std::vector<std::vector<std::string>> Ask(const std::string& query) {
    ToolRun r = English() ? Run({"--english", "--db", db_, query}) : Run({"--db", db_, query});
    EXPECT_EQ(r.code, 0) << query << "\n" << r.err;
    auto rows = Rows(r.out);
    for (const auto& row : rows) EXPECT_EQ(row.size(), 4u) << r.out;
    return rows;
  }
  virtual void AddDocuments(const std::string&) {}
  std::string db_;
};

// Files whose names the system refuses (`" * ? < > |`, a tab, a line feed) and a text holding
// a zero byte, beside the others.
class VixqueryOverEnglishBoxWithOddFiles : public VixqueryOverEnglishBox {
 protected:
  void AddDocuments(const std::string& docs) override {
    const char* names[] = {"quo\"te.txt", "st*ar?.txt", "an<g>le|s.txt", "ta\tb.txt", "line\nfeed.txt"};
    const char* words[] = {"walrus", "narwhal", "pelican", "ocelot", "meerkat"};
    for (size_t i = 0; i < std::size(names); ++i)
      pel::testing::WriteFile(docs + "/" + names[i], std::string("The ") + words[i] + " sleeps in the zoo.\n");
    pel::testing::WriteFile(docs + "/zero.txt", std::string("The wombat\0 digs a burrow.\n", 27));
  }
};

}  // namespace

// An update takes a changed document's old numbers out with its words, in an English box as in
// a Japanese one: the removal reads the old text with numbers, as the build did.
TEST_F(VixqueryOverEnglishBox, AnUpdateTakesTheOldNumbersOut) {
  const std::string release = dir_ / "docs/release.txt", box = dir_ / "box";
  auto version = [&](const char* text, time_t later) {
    pel::testing::WriteFile(release, text);
    const struct timespec when[2] = {{time(nullptr) + later, 0}, {time(nullptr) + later, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, release.c_str(), when, 0), 0);
    ToolRun updated = Spawn({pel::testing::BinPath("LWDBBLDE"), "/s", "update", "list"}, box);
    ASSERT_EQ(updated.code, 100) << updated.err;
  };
  ASSERT_NO_FATAL_FAILURE(version("Each release is named after a character; release 4096 was the last.\n", 3600));
  auto rows = Ask("4096");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][3].substr(rows[0][3].rfind('/') + 1), "release.txt");
  ASSERT_NO_FATAL_FAILURE(version("Each release is named after a character; release 8192 was the last.\n", 7200));
  EXPECT_TRUE(Ask("4096").empty());
  EXPECT_EQ(Ask("8192").size(), 1u);
}

// The saved date's numbers are no terms of an English box either: the box format marks the
// field to skip them, the build and an update's removal alike.
TEST_F(VixqueryOverEnglishBox, TheDateFieldGivesNoNumberTerms) {
  const std::string release = dir_ / "docs/release.txt", box = dir_ / "box";
  const struct timespec when[2] = {{981162000, 0}, {981162000, 0}};  // 3 February 2001
  ASSERT_EQ(utimensat(AT_FDCWD, release.c_str(), when, 0), 0);
  ToolRun updated = Spawn({pel::testing::BinPath("LWDBBLDE"), "/s", "update", "list"}, box);
  ASSERT_EQ(updated.code, 100) << updated.err;
  EXPECT_TRUE(Ask("2001").empty());
  EXPECT_EQ(Ask("freeze").size(), 1u);
}

TEST_F(VixqueryOverEnglishBox, TheEnglishServerRanksTheDocumentOfEachQueryFirst) {
  struct Case {
    const char* query;
    const char* file;
  } cases[] = {
      {"Apple", "fruit.txt"},
      {"How does APT install packages?", "apt.txt"},
      {"When does Testing become the next Stable Release?", "release.txt"},
      {"checking uploads with Lintian", "fruit.txt"},
  };
  for (const Case& c : cases) {
    ToolRun r = Run({"--english", "--db", db_, c.query});
    ASSERT_EQ(r.code, 0) << c.query << "\n" << r.err;
    auto rows = Rows(r.out);
    ASSERT_FALSE(rows.empty()) << c.query << "\n" << r.out;
    ASSERT_EQ(rows[0].size(), 4u) << r.out;
    EXPECT_NE(rows[0][3].find(c.file), std::string::npos) << c.query << "\n" << r.out;
    for (auto& row : rows) EXPECT_TRUE(std::isfinite(std::stod(row[1]))) << r.out;
  }
  // A word of no document finds nothing.
  ToolRun r = Run({"--english", "--db", db_, "zebra"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Rows(r.out).empty()) << r.out;
}

// The box says its language: an English box is searched through the English server without
// --english, as with it.
TEST_F(VixqueryOverEnglishBox, TheBoxsOwnLanguagePicksTheServer) {
  ToolRun told = Run({"--db", db_, "How does APT install packages?"});
  ASSERT_EQ(told.code, 0) << told.err;
  ToolRun asked = Run({"--english", "--db", db_, "How does APT install packages?"});
  EXPECT_EQ(told.out, asked.out);
  ASSERT_FALSE(Rows(told.out).empty()) << told.out;
  EXPECT_NE(Rows(told.out)[0][3].find("apt.txt"), std::string::npos) << told.out;
}

TEST_F(VixqueryOverEnglishBoxWithOddFiles, EveryFileIsIndexedUnderItsOwnName) {
  struct Case {
    const char* query;
    std::string file;
  } cases[] = {{"walrus", "quo\"te.txt"}, {"narwhal", "st*ar?.txt"}, {"pelican", "an<g>le|s.txt"},
               {"ocelot", "ta\\tb.txt"},  {"meerkat", "line\\nfeed.txt"}, {"wombat", "zero.txt"}};
  for (const Case& c : cases) {
    ToolRun r = Run({"--english", "--db", db_, c.query});
    ASSERT_EQ(r.code, 0) << c.query << "\n" << r.err;
    auto rows = Rows(r.out);
    ASSERT_EQ(rows.size(), 1u) << c.query << "\n" << r.out;
    EXPECT_NE(rows[0][3].find(c.file), std::string::npos) << c.query << "\n" << r.out;
  }
}

TEST_F(VixqueryOverEnglishBox, RelatedWordsAreTheHitsWordsBestFirstWithoutTheCommonestOnes) {
  ToolRun r = Run({"--english", "--related", "--db", db_, "Apple"});
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_NE(r.out.find("related: "), std::string::npos) << r.out;
  const auto [scores, words] = Related(r.out);
  ASSERT_FALSE(words.empty()) << r.out;
  for (size_t i = 1; i < scores.size(); ++i) EXPECT_GE(scores[i - 1], scores[i]) << r.out;
  EXPECT_NE(std::find(words.begin(), words.end(), "lintian"), words.end()) << r.out;
  for (const char* common : {"apple", "the", "in", "it", "with", "before", "a", "is"})
    EXPECT_EQ(std::find(words.begin(), words.end(), common), words.end()) << common << "\n" << r.out;
}

namespace {

// A Japanese box: CP932 text files built by LWDBBLDJ through a source list with a preference
// file that names no lexicon, so the edition's core lexicon and dictionary are taken.
class VixqueryOverJapaneseBox : public Vixquery {
 protected:
  void SetUp() override {
    Vixquery::SetUp();
    // Narrow literals are CP932. Each pair of documents sets a compound against its parts.
    const std::vector<std::pair<const char*, const char*>> files = {
        {"shiken.txt", "情報処理の試験\n情報処理の試験に合格した。\n"},
        {"seiri.txt", "情報の整理\n情報の整理と処理の手順を学ぶ。\n"},
        {"jisa.txt", "時差出勤\n時差出勤で通勤電車の混雑を避ける。\n"},
        {"shutcho.txt", "出張\n時差のある国へ出張した。出勤は翌日になった。\n"},
        {"kaisha.txt", "新製品\nペルクレーン社の新製品が届いた。\n"},
        {"kernel.txt", "不具合\nLinuxカーネル担当が不具合を調べた。\n"},
        {"kenkyu.txt", "研究\n僉僞の研究を始めた。\n"},
        {"sakura.txt", "花見\n桜の花が咲いた。春の日に出かけた。\n"},
        {"dousa.txt", "確認\n通常の動作を確かめる。\n"},
        {"game.txt", "遊び\nカードのゲームで遊ぶ。\n"},
        {"kyushu.txt", "旅行\n九州の温泉に行った。\n"},
        {"ascii.txt", "変換\nASCII から変換する。\n"},
    };
    ASSERT_NO_FATAL_FAILURE(BuildJapaneseBox(files, &db_));
  }
  std::string db_;
};

}  // namespace

// Words given as arguments apart are one query, as quoted; a Japanese box asked for with
// --english is told to be Japanese, not answered with nothing.
TEST_F(VixqueryOverJapaneseBox, WordsApartAreOneQueryAndTheWrongLanguageIsTold) {
  ToolRun apart = Run({"--db", db_, U8(u8"時差"), U8(u8"出勤")});
  ToolRun quoted = Run({"--db", db_, U8(u8"時差 出勤")});
  ASSERT_EQ(apart.code, 0) << apart.err;
  EXPECT_EQ(apart.out, quoted.out);
  EXPECT_NE(apart.out.find("jisa.txt"), std::string::npos) << apart.out;
  ToolRun english = Run({"--english", "--db", db_, U8(u8"時差出勤")});
  EXPECT_EQ(english.code, 1);
  EXPECT_NE(english.err.find("Japanese"), std::string::npos) << english.err;
  EXPECT_EQ(english.out.find("hits:"), std::string::npos) << english.out;
}

// A text file overwritten in place (its length kept) holds no Shift-JIS text where the hits'
// fields lie: the search says the box's text is damaged, never a hit titled "?????".
TEST_F(VixqueryOverJapaneseBox, AnOverwrittenTextFileFailsTheSearchInsteadOfAnsweringGarbage) {
  const std::string source = db_ + "/source";
  const std::string bytes = pel::testing::ReadFile(source);
  ASSERT_FALSE(bytes.empty());
  pel::testing::WriteFile(source, std::string(bytes.size(), '\xFF'));
  ToolRun r = Run({"--db", db_, U8(u8"時差出勤")});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.err.find(U8(u8"文書のテキストが壊れています")), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("?????"), std::string::npos) << r.out;
}

TEST_F(VixqueryOverJapaneseBox, EachKindOfWordFindsTheDocumentThatHoldsIt) {
  struct Case {
    const char* what;
    const char8_t* query;
    const char* file;
  } cases[] = {
      {"a compound the lexicon knows", u8"情報処理", "shiken.txt"},
      {"a compound no lexicon knows, above the parts apart", u8"時差出勤", "jisa.txt"},
      {"the same inside a sentence", u8"時差出勤の勧め", "jisa.txt"},
      {"a katakana word inside a compound", u8"ペルクレーン", "kaisha.txt"},
      {"a Latin-letter word inside a compound", u8"Linux", "kernel.txt"},
      {"a Latin-letter word in full width", u8"Ｌｉｎｕｘの不具合", "kernel.txt"},
      {"an unknown kanji word", u8"僉僞", "kenkyu.txt"},
      {"a compound of which only parts occur", u8"通勤混雑", "jisa.txt"},
      // Not eaten by a place name of the same letters with "の" after them.
      {"a noun before の", u8"桜", "sakura.txt"},
      {"another noun before の", u8"春", "sakura.txt"},
      {"an adverbial noun before の", u8"通常", "dousa.txt"},
      {"a katakana compound no dictionary spans, by its words", u8"カードゲームクリベッジ", "game.txt"},
      {"a place name of a numeral and a counter", u8"九州", "kyushu.txt"},
  };
  for (const Case& c : cases) {
    ToolRun r = Run({"--count", "3", "--db", db_, U8(c.query)});
    ASSERT_EQ(r.code, 0) << c.what << "\n" << r.err;
    auto rows = Rows(r.out);
    ASSERT_FALSE(rows.empty()) << c.what << "\n" << r.out;
    ASSERT_EQ(rows[0].size(), 4u) << r.out;
    EXPECT_NE(rows[0][3].find(c.file), std::string::npos) << c.what << "\n" << r.out;
  }
  // から after a blank is the particle, no word of the document.
  ToolRun particle = Run({"--db", db_, U8(u8"から")});
  EXPECT_TRUE(Rows(particle.out).empty()) << particle.out;
  // The document that holds the whole compound scores above the one that holds its parts.
  ToolRun r = Run({"--db", db_, U8(u8"時差出勤")});
  auto rows = Rows(r.out);
  ASSERT_GE(rows.size(), 2u) << r.out;
  EXPECT_NE(rows[1][3].find("shutcho.txt"), std::string::npos) << r.out;
  EXPECT_GT(std::stod(rows[0][1]), std::stod(rows[1][1])) << r.out;
}

namespace {

// Words whose reading decides what a query finds: loan words that hold a shorter word, Latin
// runs inside Japanese text (one word, whatever the width), single letters, and words after a
// line end.
class VixqueryOverJapaneseSplits : public Vixquery {
 protected:
  void SetUp() override {
    Vixquery::SetUp();
    // Narrow literals are CP932.
    const std::vector<std::pair<const char*, const char*>> files = {
        {"party.txt", "集まり\n誕生日のパーティを開いた。\n"},
        {"disk.txt", "ディスク\nディスクのパーティションを作る。\n"},
        {"mount.txt", "手順\nmount コマンドで読む。利用条件は GNU General Public\nLicense に従う。\n"},
        {"xset.txt", "画面\nX の設定を変える。\n"},
        {"xorg.txt", "表示\nXorg を起動する。\n"},
        {"wrap.txt", "地名\nこれは山\n沖縄の話。コマンドの定\n義ファイルを書き換える。\n"},
        {"syslog.txt", "記録\nログを受け取るデーモンを動かす。\n"},
    };
    ASSERT_NO_FATAL_FAILURE(BuildJapaneseBox(files, &db_));
  }
  // The letter runs (lower case) and digit runs of the scratch folder's random name: words of
  // every document's path, so a query of one finds every document.
  std::set<std::string> PathWords() const {
    std::set<std::string> words;
    const std::string path = dir_.path();
    auto kind = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) ? 1 : std::isdigit(static_cast<unsigned char>(c)) ? 2 : 0; };
    for (size_t i = 0; i < path.size();) {
      size_t j = i;
      while (j < path.size() && kind(path[j]) && kind(path[j]) == kind(path[i])) ++j;
      if (j > i) {
        std::string w = path.substr(i, j - i);
        for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        words.insert(w);
      }
      i = j > i ? j : i + 1;
    }
    return words;
  }
  // The files of the hits, best first.
  std::vector<std::string> Files(const std::string& query) {
    ToolRun r = Run({"--count", "20", "--db", db_, query});
    EXPECT_EQ(r.code, 0) << query << "\n" << r.err;
    std::vector<std::string> files;
    for (const auto& row : Rows(r.out)) {
      EXPECT_EQ(row.size(), 4u) << r.out;
      if (row.size() == 4) files.push_back(row[3].substr(row[3].find_last_of('/') + 1));
    }
    return files;
  }
  std::string db_;
};

}  // namespace

TEST_F(VixqueryOverJapaneseSplits, QueriesAndDocumentsReadWordsAlike) {
  struct Case {
    const char* what;
    const char8_t* query;
    std::vector<std::string> files;  // exactly these, the first first
  } cases[] = {
      {"a loan word is not a shorter word and a rest", u8"パーティション", {"disk.txt"}},
      {"nor is the shorter word found in it", u8"パーティ", {"party.txt"}},
      {"a Latin word inside Japanese text", u8"mount", {"mount.txt"}},
      {"the same word in full width, before a katakana word", u8"ｍｏｕｎｔコマンド", {"mount.txt", "wrap.txt"}},
      {"Latin words across a line end", u8"Public License", {"mount.txt"}},
      {"a Latin word after a line end", u8"License", {"mount.txt"}},
      {"a single letter", u8"X", {"xset.txt"}},
      {"a word that begins with that letter", u8"Xorg", {"xorg.txt"}},
      {"a word after a line end, not taken into the word before", u8"沖縄", {"wrap.txt"}},
      {"a word that a line end cuts", u8"定義", {"wrap.txt"}},
      {"a katakana run no document holds whole, by its words", u8"ログデーモン", {"syslog.txt"}},
  };
  const std::set<std::string> pathWords = PathWords();
  for (const Case& c : cases) {
    const std::vector<std::string> files = Files(U8(c.query));
    std::string lower = U8(c.query);
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (pathWords.count(lower)) {
      // Every document's path holds the word too: its documents are among the hits.
      for (const std::string& f : c.files)
        EXPECT_NE(std::find(files.begin(), files.end(), f), files.end()) << c.what << ": " << U8(c.query);
      continue;
    }
    EXPECT_EQ(files, c.files) << c.what << ": " << U8(c.query);
  }
}

namespace {

// Numbers in the text, each of one document; every file is dated 3 February 2001, which the
// date field of each document holds as 2/3/2001.
class VixqueryOverJapaneseNumbers : public VixqueryOverJapaneseSplits {
 protected:
  void SetUp() override {
    Vixquery::SetUp();
    // Narrow literals are CP932.
    const std::vector<std::pair<const char*, const char*>> files = {
        {"step.txt", "手順\n手順 7 を行う。円周率は 3.14 で、64 ビットの整数を使う。\n"},
        {"months.txt", "暦\n一年は 12 か月ある。\n"},
        {"three.txt", "選択\n3 の設定を選ぶ。\n"},
        {"five.txt", "変更\n5 の設定を変える。\n"},
        {"history.txt", "歴史\n1999 年に出た版を読む。\n"},
        {"licence.txt", "利用条件\nApache License Version 2.0 に従う。\n"},
        {"port.txt", "通信\nポート番号は８０８０です。\n"},
    };
    ASSERT_NO_FATAL_FAILURE(BuildJapaneseBox(files, &db_));
  }
  // The digit runs of the scratch folder's name: words of every document's path.
  std::set<std::string> PathNumbers() const {
    std::set<std::string> numbers;
    const std::string path = dir_.path();
    for (size_t i = 0; i < path.size();) {
      size_t j = i;
      while (j < path.size() && path[j] >= '0' && path[j] <= '9') ++j;
      if (j > i) numbers.insert(path.substr(i, j - i));
      i = j > i ? j : i + 1;
    }
    return numbers;
  }
};

}  // namespace

// A number is a term of the text, alone and beside words; the numbers of a date field are none.
// A digit run of the scratch folder's name is a word of every document's path: where it is the
// number asked, the document that holds it in its text is among the hits, else the first.
TEST_F(VixqueryOverJapaneseNumbers, ANumberFindsTheDocumentThatHoldsIt) {
  const std::set<std::string> pathNumbers = PathNumbers();
  struct Case {
    const char* what;
    const char8_t* query;
    const char* number;
    const char* first;
  } cases[] = {
      {"a lone digit", u8"7", "7", "step.txt"},
      {"a number of two digits", u8"12", "12", "months.txt"},
      {"a digit beside a word", u8"3 の設定", "3", "three.txt"},
      {"the other digit beside the same word", u8"5 の設定", "5", "five.txt"},
      {"a year", u8"1999", "1999", "history.txt"},
      {"a version", u8"2.0", "2.0", "licence.txt"},
      {"a decimal number", u8"3.14", "3.14", "step.txt"},
      {"a number in full width inside a compound, asked in half width", u8"64", "64", "step.txt"},
      {"a full-width digit run, asked in half width", u8"8080", "8080", "port.txt"},
      {"the same run asked in full width", u8"８０８０", "8080", "port.txt"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> files = Files(U8(c.query));
    ASSERT_FALSE(files.empty()) << c.what << ": " << U8(c.query);
    if (pathNumbers.count(c.number))
      EXPECT_NE(std::find(files.begin(), files.end(), c.first), files.end()) << c.what << ": " << U8(c.query);
    else
      EXPECT_EQ(files[0], c.first) << c.what << ": " << U8(c.query);
  }
  // Both documents hold the word, which outweighs a number alone.
  std::vector<std::string> setting = Files(U8(u8"3 の設定"));
  setting.resize(std::min<size_t>(setting.size(), 2));
  std::sort(setting.begin(), setting.end());
  EXPECT_EQ(setting, (std::vector<std::string>{"five.txt", "three.txt"}));
  // Every document's date field holds 2001 and 3, no text holds 2001.
  EXPECT_EQ(Files("2001"), std::vector<std::string>{});
}

// An update takes the old version's numbers out with its words: the removal reads the old text
// as the build read it, numbers included.
TEST_F(VixqueryOverJapaneseNumbers, AnUpdateTakesTheOldNumbersOut) {
  const std::string step = dir_ / "docs/step.txt";
  pel::testing::WriteFile(step, "手順\n手順 4096 を行う。\n");
  const struct timespec later[2] = {{981162000, 0}, {981162000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, step.c_str(), later, 0), 0);
  ToolRun updated = Spawn({pel::testing::BinPath("LWDBBLDJ"), "/s", "update", "list"}, dir_ / "box");
  ASSERT_EQ(updated.code, 100) << updated.err;
  const std::set<std::string> pathNumbers = PathNumbers();
  for (const char* gone : {"7", "3.14", "64"}) {
    if (pathNumbers.count(gone)) continue;
    const std::vector<std::string> files = Files(gone);
    EXPECT_EQ(std::find(files.begin(), files.end(), "step.txt"), files.end()) << gone;
  }
  const std::vector<std::string> files = Files("4096");
  ASSERT_FALSE(files.empty());
  EXPECT_EQ(files[0], "step.txt");
}

namespace {

// Everyday words, each of one document: nouns, verbs and adjectives in their dictionary and
// conjugated forms, okurigana words, kana words, and words beside particles.
class VixqueryOverEverydayJapanese : public VixqueryOverJapaneseSplits {
 protected:
  void SetUp() override {
    Vixquery::SetUp();
    // Narrow literals are CP932.
    const std::vector<std::pair<const char*, const char*>> files = {
        {"tenki.txt", "天気\n今日は曇りの日だった。明日は晴れるらしい。\n"},
        {"kibun.txt", "気分\n良い朝で、気分が良かった。\n"},
        {"seikatsu.txt", "日常\n普通の生活を送る。\n"},
        {"shokuji.txt", "食事\n毎朝パンを食べます。昨日は魚を食べた。\n"},
        {"dokusho.txt", "読書\n本を読むのが好きだ。\n"},
        {"fuyu.txt", "冬\n冬は寒い。北風が吹く。\n"},
        {"kaimono.txt", "買い物\nりんごを買った。新しいテレビも見た。\n"},
        {"heya.txt", "部屋\n静かな部屋で楽しく過ごした。話の始まりは明るい。\n"},
    };
    ASSERT_NO_FATAL_FAILURE(BuildJapaneseBox(files, &db_));
  }
};

}  // namespace

// Each word alone finds its document, as it does inside a longer query.
TEST_F(VixqueryOverEverydayJapanese, EachWordAloneFindsItsDocument) {
  struct Case {
    const char* what;
    const char8_t* query;
    const char* file;
  } cases[] = {
      {"an okurigana noun", u8"曇り", "tenki.txt"},
      {"the same before の", u8"曇りの日", "tenki.txt"},
      {"a verb in its dictionary form", u8"晴れる", "tenki.txt"},
      {"an adjective in its dictionary form", u8"良い", "kibun.txt"},
      {"the same adjective conjugated", u8"良かった", "kibun.txt"},
      {"a noun before の", u8"普通", "seikatsu.txt"},
      {"a verb in its past form", u8"食べた", "shokuji.txt"},
      {"a verb before の", u8"読む", "dokusho.txt"},
      {"a na-adjective before だ", u8"好き", "dokusho.txt"},
      {"an adjective before the full stop", u8"寒い", "fuyu.txt"},
      {"a verb after a particle", u8"吹く", "fuyu.txt"},
      {"a hiragana noun", u8"りんご", "kaimono.txt"},
      {"a verb in its past form, after を", u8"買った", "kaimono.txt"},
      {"an adjective before a katakana noun", u8"新しい", "kaimono.txt"},
      {"a katakana noun", u8"テレビ", "kaimono.txt"},
      {"a na-adjective in its stem", u8"静か", "heya.txt"},
      {"an okurigana noun before は", u8"始まり", "heya.txt"},
      {"an adjective at a sentence's end", u8"明るい", "heya.txt"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> files = Files(U8(c.query));
    EXPECT_EQ(files.empty() ? "" : files[0], c.file) << c.what << ": " << U8(c.query);
  }
}

// The search settings narrow the hits of a box LWDBBLDJ built: the condition by words the
// documents must (or must not) hold, the filter by file names, input mode 1 by every word.
TEST_F(VixqueryOverJapaneseBox, TheConditionFilterAndInputModeNarrowTheHits) {
  auto files = [&](std::vector<std::string> extra, const char8_t* query) {
    extra.insert(extra.end(), {"--count", "20", "--db", db_, U8(query)});
    ToolRun r = Run(extra);
    EXPECT_EQ(r.code, 0) << r.err;
    std::set<std::string> out;
    for (auto& row : Rows(r.out))
      if (row.size() == 4) out.insert(row[3].substr(row[3].rfind('/') + 1));
    return out;
  };
  using Set = std::set<std::string>;
  ASSERT_EQ(files({}, u8"情報 整理 合格"), (Set{"shiken.txt", "seiri.txt"}));
  struct Case {
    const char* what;
    std::vector<std::string> args;
    Set expected;
  } cases[] = {
      {"a condition word", {"--condition", U8(u8"合格")}, {"shiken.txt"}},
      {"a word the hits must not hold", {"--condition", U8(u8"-合格")}, {"seiri.txt"}},
      {"a word of one field", {"--condition", U8(u8"title:整理")}, {"seiri.txt"}},
      {"two words, one in the title", {"--condition", U8(u8"手順　title:情報")}, {"seiri.txt"}},
      {"a word no hit holds", {"--condition", U8(u8"出張")}, {}},
      {"a file pattern", {"--filter", "SEI*.TXT"}, {"seiri.txt"}},
      {"patterns, one of them matching", {"--filter", "*.html; shi?en.*"}, {"shiken.txt"}},
      {"every word of the query", {"--mode", "1"}, {}},
      {"the query read as a text", {"--mode", "2"}, {"shiken.txt", "seiri.txt"}},
  };
  for (const Case& c : cases) EXPECT_EQ(files(c.args, u8"情報 整理 合格"), c.expected) << c.what;
  EXPECT_EQ(files({"--mode", "1"}, u8"情報 整理"), (Set{"seiri.txt"}));

  // A mode the server does not know is refused with its message, and never answered as no hits.
  ToolRun bad = Run({"--mode", "3", "--db", db_, U8(u8"情報")});
  EXPECT_NE(bad.code, 0);
  EXPECT_NE(bad.err.find("3"), std::string::npos) << bad.err;
  EXPECT_EQ(bad.out.find("hits:"), std::string::npos) << bad.out;
  // Interactive, the server shows its failure itself as well; driven by a program, it leaves that to it.
  ToolRun shown = Run({"--interactive", "--mode", "3", "--db", db_, U8(u8"情報")});
  EXPECT_NE(shown.err.find("vixsession: "), std::string::npos) << shown.err;
  EXPECT_EQ(bad.err.find("vixsession: "), std::string::npos) << bad.err;
}

// Documents that hold a word only in another form: pairs alike but for the form.
class VixqueryOverEnglishForms : public VixqueryOverEnglishBox {
 protected:
  std::vector<std::pair<std::string, std::string>> Documents() const override {
    return {{"potatoes.txt", "Potatoes keep well in the cellar of the farm.\n"},
            {"potato.txt", "A potato keeps well in the cellar of the farm.\n"},
            {"studied.txt", "She studied the migration of cranes along the coast.\n"},
            {"running.txt", "The old pump is running in the mill by the river.\n"},
            {"run.txt", "The old pump was run in the mill by the river.\n"},
            {"carrots.txt", "Carrots and onions need a cool and dry place.\n"},
            {"bowl.txt", "The cat's bowl stands by the door.\n"}};
  }
  // The score of each file the query finds.
  std::map<std::string, double> Scores(const std::string& query) {
    std::map<std::string, double> scores;
    for (const auto& row : Ask(query))
      if (row.size() == 4) scores[row[3].substr(row[3].rfind('/') + 1)] = std::stod(row[1]);
    return scores;
  }
};

TEST_F(VixqueryOverEnglishForms, ABaseFindsItsOtherFormsAndTheExactFormRanksNoLower) {
  struct Case {
    const char* query;
    const char* other;  // holds the word only in another form
    const char* exact;  // holds the query's own form, or nothing
  } cases[] = {
      {"potato", "potatoes.txt", "potato.txt"},
      {"potatoes", "potato.txt", "potatoes.txt"},
      {"study", "studied.txt", nullptr},
      {"studies", "studied.txt", nullptr},
      {"run", "running.txt", "run.txt"},
      {"Running", "run.txt", "running.txt"},
      {"cats", "bowl.txt", nullptr},
  };
  for (const Case& c : cases) {
    const auto scores = Scores(c.query);
    ASSERT_EQ(scores.count(c.other), 1u) << c.query;
    if (!c.exact) continue;
    ASSERT_EQ(scores.count(c.exact), 1u) << c.query;
    EXPECT_GE(scores.at(c.exact), scores.at(c.other)) << c.query;
  }
  // Another word's forms are not found, and a stop word finds nothing.
  EXPECT_EQ(Scores("potato").count("carrots.txt"), 0u);
  EXPECT_TRUE(Scores("the").empty());
  // A stop word in a query weighs nothing on the ranking.
  EXPECT_EQ(Scores("cranes"), Scores("the cranes of the"));
}

// A long page that holds both words of a query far apart, beside a short one that holds
// them together (and weighs them less: another of its words comes twice).
class VixqueryOverEnglishPassages : public VixqueryOverEnglishBox {
 protected:
  std::vector<std::pair<std::string, std::string>> Documents() const override {
    // Its first line, the title, holds neither word, so both words are in as many passages.
    std::string page = "Start of the page.\nThe kernel starts.\n";
    for (int i = 0; i < 40; ++i) {
      // Sentences of words of their own, so that no word of the page comes twice.
      std::string s;
      for (int w = 0; w < 3; ++w)
        s += std::string(s.empty() ? "" : " ") + "zq" + char('a' + i / 26) + char('a' + i % 26) + char('a' + w);
      page += "       " + s + ".\n";
    }
    page += "A module ends it.\n";
    return {{"long.txt", page}, {"short.txt", "Unload a kernel module and free the memory of the memory pool.\n"}};
  }
};

TEST_F(VixqueryOverEnglishPassages, APageIsRankedByItsBestPassage) {
  // As one piece the long page would hold both words at full weight; passage by passage
  // neither of its passages holds both.
  const auto rows = Ask("kernel module");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][3].substr(rows[0][3].rfind('/') + 1), "short.txt");
  EXPECT_EQ(rows[1][3].substr(rows[1][3].rfind('/') + 1), "long.txt");
}

namespace {

// Words that English text writes apart from its word list: an identifier's words joined by an
// underscore, a word a line end broke with a hyphen, the plural of a word no lexicon knows.
class VixqueryOverEnglishSplits : public VixqueryOverEnglishBox {
 protected:
  std::vector<std::pair<std::string, std::string>> Documents() const override {
    return {{"libexec.txt", "Helper programs go to libexec_dir when the package is installed.\n"},
            {"sysconf.txt", "Settings are kept in the sysconf dir of the machine.\n"},
            {"organi.txt", "Many organi-\n        zations keep their records on paper.\n"},
            {"port.txt", "A well-\nknown port is below one thousand.\n"},
            {"namespaces.txt", "Linux namespaces isolate the processes of a container.\n"},
            {"mutex.txt", "Take the mutex before the list is changed.\n"}};
  }
};

}  // namespace

// Each split on either side: the document holds one form, the query the other.
TEST_F(VixqueryOverEnglishSplits, EachFormFindsTheDocumentOfTheOther) {
  struct Case {
    const char* what;
    const char* query;
    const char* file;  // first, or nullptr: nothing found
  } cases[] = {
      {"an identifier's word", "libexec", "libexec.txt"},
      {"the identifier whole", "libexec_dir", "libexec.txt"},
      {"the query's identifier by its words", "sysconf_dir", "sysconf.txt"},
      {"a word joined over a line end", "organizations", "organi.txt"},
      {"its base", "organization", "organi.txt"},
      {"no piece of the joined word alone", "zations", nullptr},
      {"a hyphen kept where the joined form is no word", "known port", "port.txt"},
      {"and no word made of the pieces", "wellknown", nullptr},
      {"the base of an unknown plural", "namespace", "namespaces.txt"},
      {"the plural of an unknown word", "mutexes", "mutex.txt"},
  };
  for (const Case& c : cases) {
    const auto rows = Ask(c.query);
    if (!c.file) {
      EXPECT_TRUE(rows.empty()) << c.what;
      continue;
    }
    ASSERT_FALSE(rows.empty()) << c.what;
    EXPECT_EQ(rows[0][3].substr(rows[0][3].rfind('/') + 1), c.file) << c.what;
  }
}

namespace {

// A folder of licence texts beside copyright files that quote their names, as a user keeps
// them: each text's title (its first line) and its opening hold its name.
class VixqueryOverLicences : public VixqueryOverEnglishBox {
 protected:
  static constexpr const char* kLicences[] = {"GPL-2", "GPL-3", "LGPL-2.1", "LGPL-3", "Apache-2.0", "MPL-2.0", "GFDL-1.3"};
  void SetUp() override {
    for (const char* name : kLicences)
      if (access((std::string("/usr/share/common-licenses/") + name).c_str(), R_OK) != 0)
        GTEST_SKIP() << "no /usr/share/common-licenses/" << name << " (base-files)";
    VixqueryOverEnglishBox::SetUp();
  }
  std::vector<std::pair<std::string, std::string>> Documents() const override {
    std::vector<std::pair<std::string, std::string>> docs;
    for (const char* name : kLicences)
      docs.emplace_back(std::string(name) + ".txt", pel::testing::ReadFile(std::string("/usr/share/common-licenses/") + name));
    auto copyright = [](const char* program, const char* licence, const char* full, const char* file) {
      return std::string("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
                         "Upstream-Name: ") + program + "\n\nFiles: *\nCopyright: 2019-2024 The " + program +
             " developers\nLicense: " + licence + "\n This program is free software; you can redistribute it "
             "under the terms of the " + full + ".\n .\n On Debian systems, the complete text of the " + full +
             " can be found in \"/usr/share/common-licenses/" + file + "\".\n";
    };
    docs.emplace_back("copyright-gridfeed.txt",
                      copyright("gridfeed", "GPL-3+", "GNU General Public License version 3", "GPL-3"));
    docs.emplace_back("copyright-tarnwell.txt",
                      copyright("tarnwell", "GPL-3", "GNU General Public License, version 3 or later", "GPL-3"));
    docs.emplace_back("copyright-mossbank.txt",
                      copyright("mossbank", "Apache-2.0", "Apache License Version 2.0", "Apache-2.0"));
    docs.emplace_back("copyright-quillon.txt",
                      copyright("quillon", "Apache-2.0", "Apache License, Version 2.0 (the \"License\")", "Apache-2.0"));
    docs.emplace_back("copyright-fernlow.txt",
                      copyright("fernlow", "LGPL-2.1", "GNU Lesser General Public License version 2.1", "LGPL-2.1"));
    return docs;
  }
};

}  // namespace

// The same folder in a Japanese box, by the names: a version beside the words weighs less than
// they do, so the licence of another name with the same version does not come first. (A
// version of one digit does not yet tell GPL-2 from GPL-3 here: both texts are full of digits.)
class VixqueryOverLicencesInAJapaneseBox : public VixqueryOverLicences {
 protected:
  void SetUp() override {
    if (!Built("ja.clx")) GTEST_SKIP() << "no core lexicon (mecab-ipadic is not installed)";
    VixqueryOverLicences::SetUp();
  }
  bool English() const override { return false; }
};

TEST_F(VixqueryOverLicencesInAJapaneseBox, EachLicenceIsFirstForItsOwnName) {
  struct Case {
    const char* query;
    std::set<std::string> files;  // the first is one of them
  } cases[] = {
      {"GNU General Public License", {"GPL-2.txt", "GPL-3.txt"}},
      {"GNU Lesser General Public License", {"LGPL-2.1.txt", "LGPL-3.txt"}},
      {"Apache License Version 2.0", {"Apache-2.0.txt"}},
      {"Mozilla Public License", {"MPL-2.0.txt"}},
      {"GNU Free Documentation License", {"GFDL-1.3.txt"}},
  };
  for (const Case& c : cases) {
    const auto rows = Ask(c.query);
    ASSERT_FALSE(rows.empty()) << c.query;
    std::string order;
    for (const auto& row : rows) order += "\n  " + row[3].substr(row[3].rfind('/') + 1);
    EXPECT_EQ(c.files.count(rows[0][3].substr(rows[0][3].rfind('/') + 1)), 1u) << c.query << order;
  }
}

TEST_F(VixqueryOverLicences, EachLicenceIsFirstForItsOwnName) {
  struct Case {
    const char* query;
    const char* file;
  } cases[] = {
      {"GNU General Public License version 3", "GPL-3.txt"},
      {"GNU General Public License version 2", "GPL-2.txt"},
      {"Apache License Version 2.0", "Apache-2.0.txt"},
      {"GNU Lesser General Public License version 2.1", "LGPL-2.1.txt"},
      {"GNU Lesser General Public License version 3", "LGPL-3.txt"},
      {"Mozilla Public License Version 2.0", "MPL-2.0.txt"},
      {"GNU Free Documentation License", "GFDL-1.3.txt"},
  };
  for (const Case& c : cases) {
    const auto rows = Ask(c.query);
    ASSERT_FALSE(rows.empty()) << c.query;
    std::string order;
    for (const auto& row : rows) order += "\n  " + row[3].substr(row[3].rfind('/') + 1);
    EXPECT_EQ(rows[0][3].substr(rows[0][3].rfind('/') + 1), c.file) << c.query << order;
  }
}

namespace {

// A box of a Japanese name in a folder of Japanese names, built by LWDBBLDJ from the samples
// through a CP932 source list and preference file, as a user sets one up.
class VixqueryOverJapaneseFolderBox : public Vixquery {
 protected:
  void SetUp() override {
    Vixquery::SetUp();
    if (!Built("korimo.dic")) GTEST_SKIP() << "no system dictionary (mecab-ipadic is not installed)";
    ASSERT_TRUE(pel::testing::RegisterBoxBuildPlugins());
    top_ = dir_ / U8(u8"日本語フォルダ");
    work_ = top_ + U8(u8"/作業");
    ASSERT_EQ(mkdir(top_.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(work_.c_str(), 0700), 0);
    WriteBoxFormat(work_);
    // The files are the system's text: CP932 (the narrow literals are CP932).
    const std::string workCp932 = dir_.path() + "/日本語フォルダ/作業";
    pel::testing::WriteFile(work_ + "/ovprefs",
                            "DataPath \"" + workCp932 + ";" + pel::testing::BinPath("") + "\"\nLexicons ovbuild\n");
    pel::testing::WriteFile(work_ + "/list", std::string("箱\nfile:///") + PEL_SAMPLES_DIR + "\tTRUE\n");
    ToolRun built = Spawn({pel::testing::BinPath("LWDBBLDJ"), "/b", "/c", "/s", "build", "list"}, work_);
    ASSERT_EQ(built.code, 100) << built.err;
    box_ = work_ + U8(u8"/箱");
  }
  std::string top_, work_, box_;
};

}  // namespace

TEST_F(VixqueryOverJapaneseFolderBox, TheBoxIsBuiltUnderItsOwnNamesAndAnswers) {
  EXPECT_EQ(Listing(top_), (std::vector<std::string>{".", "..", U8(u8"作業")}));
  EXPECT_EQ(Listing(work_), (std::vector<std::string>{".", "..", "list", "ovprefs", "stdfscan.def", U8(u8"箱")}));
  // Only the database's own ASCII names inside the box: none converted from a wrong form.
  for (const std::string& name : Listing(box_))
    for (unsigned char c : name) EXPECT_LT(c, 0x80) << name;
  ToolRun r = Run({"--db", box_, U8(u8"晴れの日の天気")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find(U8(u8"database: 箱")), std::string::npos) << r.out;
  auto rows = Rows(r.out);
  ASSERT_FALSE(rows.empty()) << r.out;
  EXPECT_EQ(rows[0][2], U8(u8"晴れの日の天気と過ごし方"));
}

TEST_F(VixqueryOverJapaneseFolderBox, QueriesThatHoldNoSearchableWordSaySo) {
  // Invalid UTF-8 between two words keeps both words.
  ToolRun mixed = Run({"--db", box_, U8(u8"天気") + "\xff\xfe" + U8(u8"晴れ")});
  ASSERT_EQ(mixed.code, 0) << mixed.err;
  ASSERT_FALSE(Rows(mixed.out).empty()) << mixed.out;
  EXPECT_EQ(Rows(mixed.out)[0][2], U8(u8"晴れの日の天気と過ごし方"));
  for (const std::string& query : {std::string(""), std::string("   "), std::string("\xff\xfe")}) {
    ToolRun r = Run({"--db", box_, query});
    EXPECT_NE(r.err.find("the query holds no word that can be searched"), std::string::npos) << r.err;
    EXPECT_TRUE(Rows(r.out).empty()) << r.out;
  }
}

TEST_F(Vixquery, AFolderThatIsNoBoxIsRefusedUnlessPlainFolderSearchIsAsked) {
  ToolRun refused = Run({"--db", PEL_SAMPLES_DIR, U8(u8"晴れの日の天気")});
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("holds no search database"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find(PEL_SAMPLES_DIR), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out.find("hits:"), std::string::npos) << refused.out;
  EXPECT_EQ(Run({"--plain-folder", "--db", PEL_SAMPLES_DIR, U8(u8"晴れの日の天気")}).code, 0);
  // A folder that is not there is said to be missing, with or without a plain-folder search.
  const std::string missing = std::string(PEL_SAMPLES_DIR) + "/no-such-box";
  for (const bool plain : {false, true}) {
    std::vector<std::string> args = {"--db", missing, U8(u8"天気")};
    if (plain) args.insert(args.begin(), "--plain-folder");
    ToolRun r = Run(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(missing + " does not exist"), std::string::npos) << r.err;
  }
}

TEST_F(Vixquery, EveryProgramNamesAStateRootItCannotMakeInOneLine) {
  const std::string saved = getenv("PELLUCRANE_HOME");
  const std::string root = "/proc/pel-no-such-folder/home";
  setenv("PELLUCRANE_HOME", root.c_str(), 1);
  struct Case {
    const char* program;
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {"LWDBBLDJ", {"/s", "build", "list"}, 255}, {"LWDBBLDE", {"/s", "build", "list"}, 255},
      {"ovbuild", {"a.std", "db"}, 1},           {"storage-walk", {"file:///tmp"}, 1},
      {"ifilter-dump", {"/tmp/x.txt"}, 1},       {"morphdump", {"/tmp/x.txt"}, 1},
      {"optdemo", {}, 1},                        {"fscandump", {"/tmp/x"}, 1},
      {"nlptool", {"query", "x"}, 1},            {"vixquery", {"--db", "/tmp", "x"}, 1},
      {"regtool", {"get", "HKLM\\SOFTWARE\\x"}, 1}, {"regsvr", {"/s", "x.so"}, 1},
      {"shelfjoin", {}, 1},                      {"linkshelf", {}, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), pel::testing::BinPath(c.program));
    ToolRun r = Spawn(args, "");
    EXPECT_EQ(r.code, c.code) << c.program << "\n" << r.err;
    EXPECT_EQ(r.err, std::string(c.program) + ": cannot create the state folder /proc/pel-no-such-folder: " +
                         "No such file or directory (PELLUCRANE_HOME)\n")
        << c.program;
  }
  setenv("PELLUCRANE_HOME", saved.c_str(), 1);
}

// Every program a user runs, and the developer tools the README's roads name: --help prints
// its use and ends 0 (before it needs a state root), an option it does not know ends with a
// message naming it and a code other than 0, and neither starts the program's work.
TEST_F(Vixquery, EveryProgramAUserRunsAnswersHelpAndRefusesAnUnknownOption) {
  struct Case {
    const char* program;
    const char* use;  // in the --help text
  } cases[] = {
      {"LWDBBLDJ", "usage: LWDBBLDJ"},      {"LWDBBLDE", "usage: LWDBBLDE [/b]"},  {"vixquery", "--condition TEXT"},
      {"boxkeeper", "usage: boxkeeper"},    {"boxclock", "usage: boxclock"},     {"deepskiff", "usage: deepskiff"},
      {"lookwell", "usage: lookwell"},      {"linkshelf", "usage: linkshelf"},   {"shelfjoin", "usage: shelfjoin"},
      {"metaseek", "usage: metaseek"},      {"storage-walk", "usage: storage-walk"},
      {"leaftext-convert", "usage: leaftext-convert"},                          {"mailwire-probe", "usage: mailwire-probe"},
      {"brw-dump", "usage: brw-dump"},      {"mlprobe-dump", "usage: mlprobe-dump"}, {"gallery", "usage: gallery"},
      {"gallery-notice", "usage: gallery-notice"}, {"gallery-progress", "usage: gallery-progress"},
      {"boxclock-send", "usage: boxclock-send"},   {"docfixture", "usage: docfixture"},
      {"cutter-cli", "usage: cutter-cli"},         {"regtool", "usage: regtool"},
  };
  // No state root can be made there: --help must not need one.
  const std::string saved = getenv("PELLUCRANE_HOME");
  setenv("PELLUCRANE_HOME", "/proc/pel-no-such-folder/home", 1);
  setenv("PELLUCRANE_HEADLESS", "1", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    ToolRun help = Spawn({pel::testing::BinPath(c.program), "--help"}, dir_.path());
    EXPECT_EQ(help.code, 0) << help.err;
    EXPECT_NE((help.out + help.err).find(c.use), std::string::npos) << help.out << help.err;
  }
  setenv("PELLUCRANE_HOME", saved.c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    ToolRun bad = Spawn({pel::testing::BinPath(c.program), "--no-such-option"}, dir_.path());
    EXPECT_NE(bad.code, 0) << bad.out << bad.err;
    EXPECT_FALSE(bad.err.empty()) << "a refusal says why";
  }
  unsetenv("PELLUCRANE_HEADLESS");
  // Nothing was made under the name of the option.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "--no-such-option"));
}

TEST_F(VixqueryOverJapaneseBox, LanguageDataOfAnotherBuildIsNamedWithWhatToDo) {
  // A core lexicon compiled against other language data, found before the suite's own.
  const std::string other = dir_ / "other";
  ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
  pel::testing::WriteFile(other + "/x.lngsrc", "category NOUN2 1\n");
  pel::testing::WriteFile(other + "/words.txt", "word\tNOUN2\n");
  const std::string rescomp = pel::testing::BinPath("rescomp");
  ASSERT_EQ(pel::testing::RunProgram({rescomp, "lng", "--source", other + "/x.lngsrc", "--out", other + "/x.lng"}), 0);
  ASSERT_EQ(pel::testing::RunProgram({rescomp, "clx", "--lng", other + "/x.lng", "--source", other + "/words.txt",
                                      "--out", other + "/ja.clx"}),
            0);
  setenv("PELLUCRANE_DATA_PATH", other.c_str(), 1);
  ToolRun r = Run({"--db", db_, U8(u8"時差出勤")});
  unsetenv("PELLUCRANE_DATA_PATH");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.err.find("ja.clx"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(U8(u8"ボックスを作り直してください")), std::string::npos) << r.err;
  // An update with that data fails, names the lexicon and recommends a rebuild, and leaves the box.
  const std::string box = dir_ / "box";
  pel::testing::WriteFile(box + "/ovprefs",
                          "DataPath \"" + box + ";" + other + ";" + pel::testing::BinPath("") + "\"\n");
  ToolRun updated = Spawn({pel::testing::BinPath("LWDBBLDJ"), "/s", "update2", "list"}, box);
  EXPECT_NE(updated.code, 100);
  const std::string log = pel::testing::ReadFile(std::string(getenv("PELLUCRANE_HOME")) + "/eventlog/application.log");
  const size_t advice = log.find(U8(u8"データベースの再作成をお勧めします"));
  ASSERT_NE(advice, std::string::npos) << log;
  EXPECT_NE(log.find("ja.clx", advice), std::string::npos) << log;
  pel::testing::WriteFile(box + "/ovprefs", "DataPath \"" + box + ";" + pel::testing::BinPath("") + "\"\n");
  // With the suite's own data the box answers again.
  r = Run({"--db", db_, U8(u8"時差出勤")});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(Rows(r.out).empty()) << r.out;
}

TEST_F(VixqueryOverJapaneseBox, AnUpdateByARunWithOtherLexiconsKeepsTheBoxsOwn) {
  const std::string box = dir_ / "box", docs = dir_ / "docs";
  pel::testing::WriteFile(docs + "/shinki.txt", "新規\n時差出勤の新しい制度が始まった。\n");
  // The run names the build driver's lexicon; the box was built with the edition's default.
  pel::testing::WriteFile(box + "/ovprefs",
                          "DataPath \"" + box + ";" + pel::testing::BinPath("") + "\"\nLexicons ovbuild\n");
  ToolRun updated = Spawn({pel::testing::BinPath("LWDBBLDJ"), "/s", "update2", "list"}, box);
  ASSERT_EQ(updated.code, 100) << updated.err;
  const std::string table = pel::testing::ReadFile(db_ + "/source.oft");
  EXPECT_EQ(table.find("ovbuild"), std::string::npos);
  ToolRun r = Run({"--db", db_, U8(u8"新しい制度")});
  ASSERT_EQ(r.code, 0) << r.err;
  auto rows = Rows(r.out);
  ASSERT_FALSE(rows.empty()) << r.out;
  EXPECT_NE(rows[0][3].find("shinki.txt"), std::string::npos) << r.out;
  // Words of the lexicon the box was built with still find their documents.
  r = Run({"--db", db_, U8(u8"情報処理")});
  rows = Rows(r.out);
  ASSERT_FALSE(rows.empty()) << r.out;
  EXPECT_NE(rows[0][3].find("shiken.txt"), std::string::npos) << r.out;
}

namespace {

// A Japanese box over a folder of PDFs: LWDBBLDJ reads them through filestore, filterdesk,
// vessel's converter route and leaftext; PDFs written by cairo (Japanese, IPA Gothic) and by
// ghostscript (Latin text), each with a 1.2 header.
class VixqueryOverPdfBox : public Vixquery {
 protected:
  void SetUp() override {
    Vixquery::SetUp();
    if (!Built("ja.clx")) GTEST_SKIP() << "no core lexicon (mecab-ipadic is not installed)";
    struct stat st;
    const std::string font = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
    if (::stat(font.c_str(), &st) != 0 || ::stat("/usr/bin/ps2pdf", &st) != 0)
      GTEST_SKIP() << "no IPA Gothic font or no ghostscript (scripts/setup installs them)";
    ASSERT_TRUE(pel::testing::RegisterBoxBuildPlugins());
    const std::string docs = dir_ / "pdfs", box = dir_ / "box";
    ASSERT_EQ(mkdir(docs.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(box.c_str(), 0700), 0);
    const std::pair<const char*, std::vector<const char8_t*>> files[] = {
        {"tenki.pdf", {u8"天気予報と台風", u8"週末は台風が近づくので天気予報に注意する。"}},
        {"ryori.pdf", {u8"料理の手順", u8"野菜を切ってカレーを煮込む。"}},
        {"densha.pdf", {u8"通勤電車", u8"朝の通勤電車はいつも混雑している。"}},
    };
    for (const auto& [name, lines] : files) {
      std::vector<std::string> argv = {pel::testing::BinPath("leaftext_cairopdf"), docs + "/" + name, font};
      for (const char8_t* line : lines) argv.push_back(U8(line));
      ASSERT_EQ(pel::testing::RunProgram(argv), 0);
      SetHeaderVersion(docs + "/" + name);
    }
    pel::testing::WriteFile(box + "/latin.ps",
                            "[ /Title (Latin Notes) /DOCINFO pdfmark /Times-Roman findfont 12 scalefont setfont\n"
                            "72 700 moveto (Zeppelin hangar inventory) show showpage\n");
    ASSERT_EQ(pel::testing::RunProgram(
                  {"/usr/bin/ps2pdf", "-dCompatibilityLevel=1.2", box + "/latin.ps", docs + "/latin.pdf"}),
              0);
    WriteBoxFormat(box);
    pel::testing::WriteFile(box + "/ovprefs", "DataPath \"" + box + ";" + pel::testing::BinPath("") + "\"\n");
    db_ = box + "/pdfbox";
    pel::testing::WriteFile(box + "/list", db_ + "\nfile:///" + docs + "\tTRUE\n");
    ToolRun built = Spawn({pel::testing::BinPath("LWDBBLDJ"), "/s", "build2", "list"}, box);
    ASSERT_EQ(built.code, 100) << built.err;
  }
  // cairo writes 1.4 without object streams; the converter takes 1.0 to 1.2.
  static void SetHeaderVersion(const std::string& path) {
    std::string bytes = pel::testing::ReadFile(path);
    ASSERT_EQ(bytes.compare(0, 7, "%PDF-1."), 0);
    bytes[7] = '2';
    pel::testing::WriteFile(path, bytes);
  }
  std::string db_;
};

}  // namespace

TEST_F(VixqueryOverPdfBox, EachPdfIsFoundByTheWordsOfItsTextWithItsTitle) {
  const TitledQuery cases[] = {
      {u8"台風の天気予報", "tenki.pdf", u8"天気予報と台風"},
      {u8"カレーの煮込み", "ryori.pdf", u8"料理の手順"},
      {u8"混雑した電車", "densha.pdf", u8"通勤電車"},
      {u8"Zeppelin", "latin.pdf", u8"Latin Notes"},
  };
  for (const TitledQuery& c : cases) {
    ToolRun r = Run({"--db", db_, U8(c.query)});
    ASSERT_EQ(r.code, 0) << r.err;
    auto rows = Rows(r.out);
    ASSERT_FALSE(rows.empty()) << U8(c.query) << "\n" << r.out;
    EXPECT_NE(rows[0][3].find(c.file), std::string::npos) << U8(c.query) << "\n" << r.out;
    if (std::string(c.file) == "latin.pdf") {
      EXPECT_EQ(rows[0][2], U8(c.title)) << r.out;
    }
  }
}

namespace {

struct NamedBoxCase {
  const char* label;
  const char* parent;  // the work folder's path below the case folder, CP932 ("" for none)
  const char* box;     // the list's first line, CP932; "@" stands for the work folder's path
};

// Every name below `folder`, recursively (UTF-8, as on disk), with the folders' own.
void AllNames(const std::string& folder, std::vector<std::string>* names) {
  for (const std::string& name : Listing(folder)) {
    if (name == "." || name == "..") continue;
    names->push_back(name);
    struct stat st;
    if (::lstat((folder + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) AllNames(folder + "/" + name, names);
  }
}

std::string Cp932ToUtf8(const std::string& cp932) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  std::string buffer(cp932.size() * 3 + 4, '\0');
  char* from = const_cast<char*>(cp932.data());
  char* to = buffer.data();
  size_t left = cp932.size(), room = buffer.size();
  iconv(cd, &from, &left, &to, &room);
  iconv_close(cd);
  buffer.resize(buffer.size() - room);
  return buffer;
}

}  // namespace

// A box of a Japanese name, or in a Japanese folder, through every step a user takes: built
// from two sources, updated with a new document in each (two merges), searched, opened by
// ovbuild; no step leaves a work folder or a name converted twice.
TEST_F(Vixquery, JapaneseBoxNamesAndFoldersHoldThroughBuildUpdateAndOpen) {
  if (!Built("korimo.dic")) GTEST_SKIP() << "no system dictionary (mecab-ipadic is not installed)";
  ASSERT_TRUE(pel::testing::RegisterBoxBuildPlugins());
  const NamedBoxCase cases[] = {
      {"katakana name", "", "ボックス"},
      {"kanji name", "", "日本語箱"},
      {"absolute path", "", "@/ボックス"},
      {"under a Japanese folder", "情報ボックス/作業", "box"},
      {"Japanese name under a Japanese folder", "情報ボックス", "日本語箱"},
  };
  const std::set<std::string> ownNames = {U8(u8"ボックス"), U8(u8"日本語箱"), U8(u8"情報ボックス"), U8(u8"作業")};
  int number = 0;
  for (const NamedBoxCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string top = dir_ / ("case" + std::to_string(number++));
    // The scratch folder's path is ASCII: the same bytes in both forms.
    const std::string workCp932 = top + (*c.parent ? std::string("/") + c.parent : "");
    const std::string work = Cp932ToUtf8(workCp932);
    ASSERT_EQ(pel::testing::RunProgram({"/bin/mkdir", "-p", work}), 0);
    const std::string a = top + "/a", b = top + "/b";
    ASSERT_EQ(mkdir(a.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(b.c_str(), 0700), 0);
    const std::string samples = PEL_SAMPLES_DIR;
    pel::testing::WriteFile(a + "/tenki.txt", pel::testing::ReadFile(samples + "/tenki.txt"));
    pel::testing::WriteFile(b + "/densha.txt", pel::testing::ReadFile(samples + "/densha.txt"));
    WriteBoxFormat(work);
    pel::testing::WriteFile(work + "/ovprefs",
                            "DataPath \"" + workCp932 + ";" + pel::testing::BinPath("") + "\"\nLexicons ovbuild\n");
    std::string box = c.box;
    if (box[0] == '@') box = workCp932 + box.substr(1);
    pel::testing::WriteFile(work + "/list", box + "\nfile:///" + a + "\tTRUE\nfile:///" + b + "\tTRUE\n");
    const std::string boxLinux = box[0] == '/' ? Cp932ToUtf8(box) : work + "/" + Cp932ToUtf8(box);

    ToolRun built = Spawn({pel::testing::BinPath("LWDBBLDJ"), "/b", "/c", "/s", "build", "list"}, work);
    ASSERT_EQ(built.code, 100) << built.err;
    ToolRun first = Run({"--db", boxLinux, U8(u8"晴れの日の天気")});
    ASSERT_EQ(first.code, 0) << first.err;
    ASSERT_FALSE(Rows(first.out).empty()) << first.out;
    EXPECT_EQ(Rows(first.out)[0][2], U8(u8"晴れの日の天気と過ごし方"));

    // A new document in each source, dated after the build.
    pel::testing::WriteFile(a + "/yuki.txt", pel::testing::ReadFile(samples + "/yuki.txt"));
    pel::testing::WriteFile(b + "/ryori.txt", pel::testing::ReadFile(samples + "/ryori.txt"));
    struct timespec later[2] = {{time(nullptr) + 5, 0}, {time(nullptr) + 5, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (a + "/yuki.txt").c_str(), later, 0), 0);
    ASSERT_EQ(utimensat(AT_FDCWD, (b + "/ryori.txt").c_str(), later, 0), 0);
    ToolRun updated = Spawn({pel::testing::BinPath("LWDBBLDJ"), "/b", "/c", "/s", "update", "list"}, work);
    ASSERT_EQ(updated.code, 100) << updated.err;
    for (const auto& [query, title] : {std::pair{U8(u8"雪かき"), U8(u8"北国の冬と雪かき")},
                                       std::pair{U8(u8"カレーの作り方"), U8(u8"簡単なカレーの作り方")},
                                       std::pair{U8(u8"通勤電車の混雑"), U8(u8"通勤電車の混雑について")}}) {
      ToolRun r = Run({"--db", boxLinux, query});
      ASSERT_EQ(r.code, 0) << r.err;
      ASSERT_FALSE(Rows(r.out).empty()) << query << "\n" << r.out;
      EXPECT_EQ(Rows(r.out)[0][2], title) << query;
    }

    ToolRun opened = Spawn({pel::testing::BinPath("ovbuild"), "--open", boxLinux}, work);
    ASSERT_EQ(opened.code, 0) << opened.err;
    EXPECT_NE(opened.out.find("documents 4\n"), std::string::npos) << opened.out.substr(0, 400);

    std::vector<std::string> names;
    AllNames(top, &names);
    for (const std::string& name : names) {
      EXPECT_NE(strcasecmp(name.c_str(), "TmpFld"), 0) << "a work folder is left behind";
      bool ascii = std::all_of(name.begin(), name.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
      EXPECT_TRUE(ascii || ownNames.count(name)) << "a name converted twice: " << name;
    }
  }
}

namespace {

// A box of generated Japanese pages built by LWDBBLDJ as a user builds one of their own (the
// edition's default lexicon, the sample box format), and the answers the server gave for a set
// of queries when they were recorded: every hit's rank, score, title and file, the hit count and
// the related words. Any change in how queries are parsed, scored, ranked, filtered or read back
// shows as a difference. Documents share words in skewed proportions, so scores tie often and
// hit lists run long.
class VixqueryOverGeneratedBox : public Vixquery {
 protected:
  void SetUp() override {
    Vixquery::SetUp();
    if (!Built("ja.clx")) GTEST_SKIP() << "no core lexicon (mecab-ipadic is not installed)";
    ASSERT_TRUE(pel::testing::RegisterBoxBuildPlugins());
    const std::string docs = dir_ / "docs";
    ASSERT_EQ(mkdir(docs.c_str(), 0700), 0);
    // Narrow literals are CP932.
    static const char* const kWords[] = {
        "天気", "電車", "料理", "台風", "図書館", "公園", "学校", "先生", "学生", "会社", "仕事", "音楽",
        "映画", "写真", "旅行", "時間", "季節", "動物", "植物", "自動車", "道路", "病院", "新聞", "雑誌",
        "手紙", "電話", "番組", "放送", "経済", "政治", "歴史", "文化", "科学", "技術", "計算機", "温泉",
        "山脈", "海岸", "空港", "港町", "市場", "野菜", "果物", "建物", "窓口", "切符", "地図", "辞書"};
    constexpr uint32_t kCount = sizeof kWords / sizeof kWords[0];
    uint32_t seed = 20261229;
    auto next = [&seed]() {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) & 0x7FFF;
    };
    // Low-numbered words are common: the square of a uniform draw.
    auto word = [&]() {
      const uint32_t r = next() % 1000;
      return kWords[(r * r / 1000) * kCount / 1000];
    };
    for (int d = 0; d < 240; ++d) {
      std::string text = std::string(word()) + "と" + word() + "\n";
      const int sentences = 1 + int(next() % 6);
      for (int s = 0; s < sentences; ++s) {
        const int words = 2 + int(next() % 7);
        for (int w = 0; w < words; ++w) text += std::string(word()) + (w + 1 < words ? "の" : "を調べた。");
      }
      char name[32];
      std::snprintf(name, sizeof name, "/page%03d.txt", d);
      pel::testing::WriteFile(docs + name, text + "\n");
    }
    pel::testing::WriteFile(dir_ / "stdfscan.def", pel::testing::ReadFile(PEL_BOX_SAMPLE_DIR "/stdfscan.def"));
    pel::testing::WriteFile(dir_ / "ovprefs", "DataPath \"" + dir_.path() + ";" + pel::testing::BinPath("") + "\"\n");
    pel::testing::WriteFile(dir_ / "list", "box\nfile:///" + docs + "\tTRUE\n");
    ToolRun built = Spawn({pel::testing::BinPath("LWDBBLDJ"), "/b", "/c", "/s", "build", "list"}, dir_.path());
    ASSERT_EQ(built.code, 100) << built.err;
  }
};

}  // namespace

TEST_F(VixqueryOverGeneratedBox, QueriesAnswerAsTheyDidWhenTheAnswersWereRecorded) {
  const std::string queries = dir_ / "queries.txt";
  pel::testing::WriteFile(queries, pel::testing::ReadFile(PEL_TEST_DATA_DIR "/queries.txt"));
  ToolRun r = Run({"--count", "1000", "--db", dir_ / "box", "--queries", queries});
  ASSERT_EQ(r.code, 0) << r.err;
  ToolRun related = Run({"--related", "--count", "3", "--db", dir_ / "box", "--queries", queries});
  ASSERT_EQ(related.code, 0) << related.err;
  // The scratch folder's name differs from run to run.
  std::string got = r.out + related.out;
  for (size_t at; (at = got.find(dir_.path())) != std::string::npos;) got.replace(at, dir_.path().size(), "@");
  const std::string want = pel::testing::ReadFile(PEL_TEST_DATA_DIR "/answers.txt");
  if (want == got) return;
  // Beside the test program (the scratch folders go with the run).
  pel::testing::WriteFile("answers.now.txt", got);
  // The first line that differs, rather than two long texts.
  size_t line = 1, at = 0;
  while (at < want.size() && at < got.size() && want[at] == got[at]) line += want[at++] == '\n';
  auto lineAt = [](const std::string& text, size_t p) {
    size_t b = text.rfind('\n', p == 0 ? 0 : p - 1);
    b = (b == std::string::npos || p == 0) ? 0 : b + 1;
    return text.substr(b, text.find('\n', b) - b);
  };
  ADD_FAILURE() << "line " << line << ": recorded \"" << lineAt(want, at) << "\", now \"" << lineAt(got, at)
                << "\" (all of the answers now are in answers.now.txt beside the test program)";
}

namespace {

struct DamageCase {
  const char* label;
  bool english;
  const char* reclaim;  // the builder's "ReclaimTextPercent" for the update
  const char* damaged;  // the box's file cut short; "update" for the text file the update wrote
  const char* named;    // the file the message names; "update" as above
  const char8_t* words;  // what it says, in the server's language
  bool removed = false;      // the file is gone rather than cut short; `named` is then its bare name
  bool overwritten = false;  // filled with 0xFF at its length, not cut short
};

}  // namespace

// A box built, then updated with one new document and one edited, then one of its files cut short: the search
// fails, saying so once in the server's language with the file the user damaged. A reclaimed
// text is linked as "source" and named so; a damaged file table is not followed by the
// engine's read-only retry trace.
TEST_F(Vixquery, ADamagedFileOfAnUpdatedBoxIsNamedAsTheUserSeesIt) {
  if (!Built("ja.clx")) GTEST_SKIP() << "no core lexicon (mecab-ipadic is not installed)";
  ASSERT_TRUE(pel::testing::RegisterBoxBuildPlugins());
  const char8_t* cut = u8"文書のテキストファイルが途中で切れています";
  const DamageCase cases[] = {
      {"reclaimed text linked as source", false, "10", "source", "source", cut},
      {"first text beside an update's", false, "0", "source", "source", cut},
      {"an update's own text file", false, "0", "update", "update", cut},
      {"file table", false, "10", "source.oft", "source.oft", u8"ファイルの読み込みができませんでした"},
      {"file table overwritten", false, "10", "source.oft", "source.oft", u8"ボックスのファイルが壊れています", false, true},
      {"English box, reclaimed text", true, "10", "source", "source", u8"Document text cut short in file"},
      {"document records removed", false, "0", "source.dbi", "source.dbi", u8"にありません", true},
      {"English box, document records removed", true, "0", "source.dbi", "source.dbi", u8"Could not find file", true},
  };
  int n = 0;
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string root = dir_ / ("case" + std::to_string(n++)), docs = root + "/docs", box = root + "/box";
    ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(docs.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(box.c_str(), 0700), 0);
    // Older than the build, so the update takes in the new document only.
    const struct timeval past[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    for (int i = 0; i < 6; ++i) {
      const std::string file = docs + "/d" + std::to_string(i) + ".txt";
      pel::testing::WriteFile(file, c.english ? "Weather\nSunny weather on the hills, day " + std::to_string(i) + ".\n"
                                              : "天気\n晴れの日の天気は良い。" + std::to_string(i) + "日目\n");
      ASSERT_EQ(::utimes(file.c_str(), past), 0);
    }
    WriteBoxFormat(box);
    pel::testing::WriteFile(box + "/ovprefs", "DataPath \"" + box + ";" + pel::testing::BinPath("") + "\"\n");
    const std::string db = box + "/box";
    pel::testing::WriteFile(box + "/list", db + "\nfile:///" + docs + "\tTRUE\n");
    const std::string builder = pel::testing::BinPath(c.english ? "LWDBBLDE" : "LWDBBLDJ");
    ASSERT_EQ(Spawn({builder, "/s", "build2", "list"}, box).code, 100);
    // One document new, one edited: its replaced text passes the reclaim's share of a small box.
    pel::testing::WriteFile(docs + "/new.txt", c.english ? "Weather\nRain on the hills.\n" : "天気\n雨の日の天気。\n");
    pel::testing::WriteFile(docs + "/d0.txt", c.english ? "Weather\nSnow on the hills.\n" : "天気\n雪の日の天気。\n");
    ::setenv("ORVANE_ReclaimTextPercent", c.reclaim, 1);
    ToolRun updated = Spawn({builder, "/s", "update2", "list"}, box);
    ::unsetenv("ORVANE_ReclaimTextPercent");
    ASSERT_EQ(updated.code, 100) << updated.err;
    std::string update;
    for (const std::string& name : Listing(db))
      if (name.size() > 1 && name[0] == 's' && name[1] >= '0' && name[1] <= '9') update = name;
    if (std::string(c.damaged) == "update" || std::string(c.named) == "update") {
      ASSERT_FALSE(update.empty());
    }
    auto file = [&](const char* which) { return db + "/" + (std::string(which) == "update" ? update : which); };
    if (std::string(c.reclaim) != "0" && std::string(c.damaged) == "source") {
      ASSERT_NE(pel::testing::ReadFile(db + "/source").find(c.english ? "Rain" : "雨"), std::string::npos);
    }
    if (c.removed) {
      ASSERT_EQ(::unlink(file(c.damaged).c_str()), 0);
    } else if (c.overwritten) {
      const std::string bytes = pel::testing::ReadFile(file(c.damaged));
      pel::testing::WriteFile(file(c.damaged), std::string(bytes.size(), '\xFF'));
    } else {
      ASSERT_EQ(::truncate(file(c.damaged).c_str(), 200), 0);
    }
    ToolRun r = c.english ? Run({"--english", "--db", db, "weather"}) : Run({"--db", db, U8(u8"天気")});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_EQ(r.out.find("hits:"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(U8(c.words)), std::string::npos) << r.err;
    const std::string named = c.removed ? "\"" + std::string(c.named) + "\"" + (c.english ? " in path " : U8(u8" が ")) + "\"" + db + "\""
                                        : "\"" + file(c.named) + "\"";
    EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("(unknown path)"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Trying with"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // The English server says all of it in English.
    if (c.english) {
      EXPECT_TRUE(std::all_of(r.err.begin(), r.err.end(), [](unsigned char b) { return b < 0x80; })) << r.err;
    }
  }
}
