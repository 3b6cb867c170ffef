// vixquery against the registered server, created by ProgID: the bundled Japanese samples
// answer a table of queries with the expected document first, an English folder answers
// through the English server, a database built by the engine and an English box built by
// LWDBBLDE are searched through the engine without being changed, and failures of the server
// reach the terminal.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "pel/testing.h"

extern char** environ;

namespace {

// Text as the terminal gives and shows it (the sources' narrow literals are CP932).
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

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
  ToolRun Run(std::vector<std::string> args) {
    args.insert(args.begin(), pel::testing::BinPath("vixquery"));
    return Spawn(args, "");
  }
  // A program of the suite, run in the folder (empty: here).
  ToolRun Spawn(std::vector<std::string> args, const std::string& folder) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = dir_ / "out.txt", err = dir_ / "err.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, pel::testing::ReadFile(out), pel::testing::ReadFile(err)};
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
  // The builder's set-up for a box: the file store under the builder's storage key and .txt
  // read as text.
  static void RegisterBoxPlugins() {
    ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath("filestore.so")}),
              0);
    const std::string regtool = pel::testing::BinPath("regtool");
    ASSERT_EQ(pel::testing::RunProgram({regtool, "set", "HKLM\\SOFTWARE\\Pellucrane\\Common\\DSX\\Storage\\file\\CLSID",
                                        "", "sz", "{E8617E53-D3EE-11D0-88FF-00C04FC33D8E}"}),
              0);
    ASSERT_EQ(pel::testing::RunProgram(
                  {regtool, "set", "HKLM\\SOFTWARE\\Pellucrane\\Common\\FILTERDESK\\AsText", "1", "sz", "txt"}),
              0);
  }
  // The format of the sources the builder writes into a box.
  static void WriteBoxFormat(const std::string& box) {
    pel::testing::WriteFile(box + "/stdfscan.def",
                            "DEFINE \"<!DOCTYPE PLDATA>\" {\n  StartDocument \"<doc>\" EndDocument \"</doc>\"\n"
                            "  Title \"<title>\" Body \"<body>\" au \"<au>\"\n  _url \"<_url>\" /ATOMIZEDSTRING\n"
                            "  _size \"<_size>\" /INTEGER\n  _lastsavedtm \"<_lastsavedtm>\" /INTEGER\n"
                            "  protocol \"<protocol>\" host \"<host>\" file \"<file>\" createddate \"<createddate>\" "
                            "dt \"<dt>\"\n}\n");
  }
  pel::testing::ScratchDir dir_;
};

}  // namespace

TEST_F(Vixquery, EachSampleQueryRanksItsDocumentFirstWithScoreTitleAndFile) {
  // Written in UTF-8: what a terminal hands the program.
  struct Case {
    const char8_t* query;
    const char* file;
    const char8_t* title;
  } cases[] = {
      {u8"晴れの日の天気", "tenki.txt", u8"晴れの日の天気と過ごし方"},
      {u8"梅雨に使う傘", "ame.txt", u8"梅雨の雨と傘の選び方"},
      {u8"公園でお花見", "sakura.txt", u8"桜の季節とお花見"},
      {u8"台風への備え", "taifu.txt", u8"台風の接近と備え"},
      {u8"大雪の朝の雪かき", "yuki.txt", u8"北国の冬と雪かき"},
      {u8"カレーの作り方", "ryori.txt", u8"簡単なカレーの作り方"},
      {u8"朝の通勤電車", "densha.txt", u8"通勤電車の混雑について"},
      {u8"パソコンのファイルを整理する", "computer.txt", u8"パソコンのファイル整理"},
  };
  for (const Case& c : cases) {
    ToolRun r = Run({"--db", PEL_SAMPLES_DIR, U8(c.query)});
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
  ToolRun r = Run({"--related", "--db", PEL_SAMPLES_DIR, U8(u8"台風と天気予報")});
  ASSERT_EQ(r.code, 0) << r.err;
  size_t at = r.out.find("related: ");
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_GT(std::stol(r.out.substr(at + 9)), 0) << r.out;
  std::vector<double> scores;
  for (size_t p = r.out.find("\n  ", at); p != std::string::npos; p = r.out.find("\n  ", p + 1))
    scores.push_back(std::stod(r.out.substr(p + 3)));
  ASSERT_FALSE(scores.empty());
  for (size_t i = 1; i < scores.size(); ++i) EXPECT_GE(scores[i - 1], scores[i]) << r.out;
}

TEST_F(Vixquery, AnEnglishFolderAnswersThroughTheEnglishServer) {
  ASSERT_EQ(mkdir((dir_ / "docs").c_str(), 0700), 0);
  pel::testing::WriteFile(dir_ / "docs/weather.txt", "Sunny weather\n\nThe weather stays sunny and warm all week.\n");
  pel::testing::WriteFile(dir_ / "docs/trains.txt", "Morning trains\n\nTrains are crowded in the morning.\n");
  ToolRun r = Run({"--english", "--db", dir_ / "docs", "crowded trains"});
  ASSERT_EQ(r.code, 0) << r.err;
  auto rows = Rows(r.out);
  ASSERT_EQ(rows.size(), 1u) << r.out;
  EXPECT_EQ(rows[0][2], "Morning trains");
}

TEST_F(Vixquery, AMissingDatabaseFolderIsNamedByTheServersMessage) {
  const std::string missing = dir_ / U8(u8"ない");
  ToolRun r = Run({"--db", missing, U8(u8"天気")});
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
    struct stat st;
    if (::stat(pel::testing::BinPath("korimo.dic").c_str(), &st) != 0 || st.st_size == 0)
      GTEST_SKIP() << "no system dictionary (mecab-ipadic is not installed)";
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
  struct Case {
    const char8_t* query;
    const char* file;
    const char8_t* title;
  } cases[] = {
      {u8"晴れの日の天気", "tenki.txt", u8"晴れの日の天気と過ごし方"},
      {u8"梅雨に使う傘", "ame.txt", u8"梅雨の雨と傘の選び方"},
      {u8"台風に備える", "taifu.txt", u8"台風の接近と備え"},
      {u8"大雪の朝の雪かき", "yuki.txt", u8"北国の冬と雪かき"},
      {u8"カレーの作り方", "ryori.txt", u8"簡単なカレーの作り方"},
      {u8"通勤電車の混雑", "densha.txt", u8"通勤電車の混雑について"},
      {u8"公園でお花見", "sakura.txt", u8"桜の季節とお花見"},
      {u8"ファイルの整理", "computer.txt", u8"パソコンのファイル整理"},
  };
  for (const Case& c : cases) {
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
  size_t at = r.out.find("related: ");
  ASSERT_NE(at, std::string::npos) << r.out;
  std::vector<double> scores;
  std::vector<std::string> words;
  for (size_t p = r.out.find("\n  ", at); p != std::string::npos; p = r.out.find("\n  ", p + 1)) {
    scores.push_back(std::stod(r.out.substr(p + 3)));
    size_t tab = r.out.find('\t', p), eol = r.out.find('\n', p + 1);
    words.push_back(r.out.substr(tab + 1, eol - tab - 1));
  }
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
    RegisterBoxPlugins();
    const std::string docs = dir_ / "docs", box = dir_ / "box";
    ASSERT_EQ(mkdir(docs.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(box.c_str(), 0700), 0);
    pel::testing::WriteFile(docs + "/fruit.txt",
                            "The package apple-tools is an example in the guide for new maintainers. A maintainer "
                            "builds it with dpkg-buildpackage and checks it with lintian before the upload.\n");
    pel::testing::WriteFile(docs + "/apt.txt",
                            "APT is the Advanced Package Tool. It downloads packages from the archive, checks their "
                            "signatures and installs them in the right order.\n");
    pel::testing::WriteFile(docs + "/release.txt",
                            "Each release is named after a character. The stable release gets security updates; the "
                            "testing release becomes the next stable one after the freeze.\n");
    WriteBoxFormat(box);
    // The edition's own language and lexicon.
    pel::testing::WriteFile(box + "/ovprefs", "DataPath \"" + box + ";" + pel::testing::BinPath("") + "\"\n");
    db_ = box + "/english";
    pel::testing::WriteFile(box + "/list", db_ + "\nfile:///" + docs + "\tTRUE\n");
    ToolRun built = Spawn({pel::testing::BinPath("LWDBBLDE"), "/s", "build2", "list"}, box);
    ASSERT_EQ(built.code, 100) << built.err;
    ASSERT_EQ(pel::testing::ReadFile(db_ + "/source.siz").substr(8, 8), "LWDBBLDE");
  }
  std::string db_;
};

}  // namespace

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

TEST_F(VixqueryOverEnglishBox, RelatedWordsAreTheHitsWordsBestFirstWithoutTheCommonestOnes) {
  ToolRun r = Run({"--english", "--related", "--db", db_, "Apple"});
  ASSERT_EQ(r.code, 0) << r.err;
  size_t at = r.out.find("related: ");
  ASSERT_NE(at, std::string::npos) << r.out;
  std::vector<double> scores;
  std::vector<std::string> words;
  for (size_t p = r.out.find("\n  ", at); p != std::string::npos; p = r.out.find("\n  ", p + 1)) {
    scores.push_back(std::stod(r.out.substr(p + 3)));
    size_t tab = r.out.find('\t', p), eol = r.out.find('\n', p + 1);
    words.push_back(r.out.substr(tab + 1, eol - tab - 1));
  }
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
    struct stat st;
    if (::stat(pel::testing::BinPath("ja.clx").c_str(), &st) != 0 || st.st_size == 0)
      GTEST_SKIP() << "no core lexicon (mecab-ipadic is not installed)";
    RegisterBoxPlugins();
    const std::string docs = dir_ / "docs", box = dir_ / "box";
    ASSERT_EQ(mkdir(docs.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(box.c_str(), 0700), 0);
    // Narrow literals are CP932. Each pair of documents sets a compound against its parts.
    const std::pair<const char*, const char*> files[] = {
        {"shiken.txt", "情報処理の試験\n情報処理の試験に合格した。\n"},
        {"seiri.txt", "情報の整理\n情報の整理と処理の手順を学ぶ。\n"},
        {"jisa.txt", "時差出勤\n時差出勤で通勤電車の混雑を避ける。\n"},
        {"shutcho.txt", "出張\n時差のある国へ出張した。出勤は翌日になった。\n"},
        {"kaisha.txt", "新製品\nペルクレーン社の新製品が届いた。\n"},
        {"kernel.txt", "不具合\nLinuxカーネル担当が不具合を調べた。\n"},
        {"kenkyu.txt", "研究\n僉僞の研究を始めた。\n"},
    };
    for (auto& [name, text] : files) pel::testing::WriteFile(docs + "/" + name, text);
    WriteBoxFormat(box);
    pel::testing::WriteFile(box + "/ovprefs", "DataPath \"" + box + ";" + pel::testing::BinPath("") + "\"\n");
    db_ = box + "/japanese";
    pel::testing::WriteFile(box + "/list", db_ + "\nfile:///" + docs + "\tTRUE\n");
    ToolRun built = Spawn({pel::testing::BinPath("LWDBBLDJ"), "/s", "build2", "list"}, box);
    ASSERT_EQ(built.code, 100) << built.err;
  }
  std::string db_;
};

}  // namespace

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
  };
  for (const Case& c : cases) {
    ToolRun r = Run({"--count", "3", "--db", db_, U8(c.query)});
    ASSERT_EQ(r.code, 0) << c.what << "\n" << r.err;
    auto rows = Rows(r.out);
    ASSERT_FALSE(rows.empty()) << c.what << "\n" << r.out;
    ASSERT_EQ(rows[0].size(), 4u) << r.out;
    EXPECT_NE(rows[0][3].find(c.file), std::string::npos) << c.what << "\n" << r.out;
  }
  // The document that holds the whole compound scores above the one that holds its parts.
  ToolRun r = Run({"--db", db_, U8(u8"時差出勤")});
  auto rows = Rows(r.out);
  ASSERT_GE(rows.size(), 2u) << r.out;
  EXPECT_NE(rows[1][3].find("shutcho.txt"), std::string::npos) << r.out;
  EXPECT_GT(std::stod(rows[0][1]), std::stod(rows[1][1])) << r.out;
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
