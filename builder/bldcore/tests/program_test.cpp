// The builder programs run as processes: usage and refusals, exit codes, the end report, the
// time-stamped trace lines and the stop event seen by a parent and its child.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>

#include "dbfixture.h"
#include "fixture.h"
#include "lwdbbld/providers.h"
#include "pel/testing.h"
#include "win32/codepage.h"
#include "win32/stateroot.h"
#include "win32/windows.h"

extern char** environ;

namespace {

using bldtest::kBuilderKey;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a program with extra environment entries in a folder, capturing its output; as another
// user when one is given (the caller is root).
Outcome RunCaptured(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                    const std::string& folder = {}, int user = -1) {
  pel::testing::ScratchDir capture("bldout");
  std::string outPath = capture / "out", errPath = capture / "err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // The extra entries replace inherited ones of the same name (the first of two would win).
  std::vector<std::string> envStrings = env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& x : env) replaced = replaced || x.compare(0, name.size(), name) == 0;
    if (!replaced) envStrings.push_back(entry);
  }
  std::vector<char*> args, envs;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (std::string& e : envStrings) envs.push_back(e.data());
  envs.push_back(nullptr);
  pid_t pid = 0;
  Outcome o;
  if (user >= 0) {
    pid = fork();
    if (pid == 0) {
      int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
      if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
      if (setgroups(0, nullptr) != 0 || setgid(gid_t(user)) != 0 || setuid(uid_t(user)) != 0) _exit(126);
      execve(argv[0].c_str(), args.data(), envs.data());
      _exit(127);
    }
  }
  if (user >= 0 ? pid > 0 : posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), envs.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  o.out = pel::testing::ReadFile(outPath);
  o.err = pel::testing::ReadFile(errPath);
  return o;
}

std::string Builder() { return pel::testing::BinPath("LWDBBLDJ"); }
std::string TestBuilder() { return pel::testing::BinPath("bldcore_testbuilder"); }

// The exit code as the scheduler reads it through the platform layer.
DWORD LayerExitCode(const std::string& commandLine) {
  std::string line = commandLine;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 12345;
  CloseHandle(pi.hThread);
  DWORD code = 12345;
  if (WaitForSingleObject(pi.hProcess, 20000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  return code;
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

TEST(Program, WithoutArgumentsPrintsTheUsageAndExitsMinus3) {
  Outcome o = RunCaptured({Builder()});
  EXPECT_EQ(o.status, 253);
  EXPECT_EQ(o.err,
            "usage: LWDBBLDJ(E) /s <switch> <command> <parameter file> <switch2> /L4000000000\n"
            "\tswitch:\n"
            "\t\t/b: not backup (ignore backup command)\n"
            "\t\t/c: with /b, do not check that the search service is stopped\n"
            "\t\t/s: silent (no progress dialog)\n"
            "\tswitch2:\n"
            "\t\t/p[PreferencesfilePath]: Preferences file\n"
            "\t\t/l[bytes]: the most text one run takes in (default 314572800); documents past it are left "
            "out (exit 99)\n"
            "\tcommand:\n"
            "\t\tbuild: make a source file and build a database\n"
            "\t\tupdate: update a database\n"
            "\t\tmbuild: make a add source and build a add database\n"
            "\t\tmerge: database merge add database\n");
  EXPECT_EQ(LayerExitCode(Quoted(Builder())), static_cast<DWORD>(-3));
}

TEST(Program, RefusalsExitBeforeAnyCommandRuns) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"bogus", "x"}, 253, "LWDBBLD: illegal command\n"},
      {{"/s", "/c"}, 253, "LWDBBLD: illegal command\n"},
      {{"/l", "build", "x"}, 253, "LWDBBLD: illegal size limit\n"},
      // Said to the terminal in UTF-8, not as the system's Shift-JIS bytes.
      {{"/b", "/s", "build", "x"}, 255, reinterpret_cast<const char*>(u8"ＬＷサーバーのサービスを停止して再実行してください\n")},
  };
  // The search server runs: a run without backup must refuse.
  std::filesystem::create_directories(pel::StateRoot() + "/services");
  pel::testing::WriteFile(pel::StateRoot() + "/services/VADUDI", "running\n");
  for (const Case& c : cases) {
    std::vector<std::string> argv{Builder()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Outcome o = RunCaptured(argv);
    EXPECT_EQ(o.status, c.status) << c.err;
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.out, "");
  }
  EXPECT_EQ(LayerExitCode(Quoted(Builder()) + " bogus x"), static_cast<DWORD>(-3));
  EXPECT_TRUE(bldtest::EventLogLines().empty());
  std::filesystem::remove(pel::StateRoot() + "/services/VADUDI");
}

// Failing runs as a user starts them, with the reports echoed: each names its cause.
TEST(Program, FailingRunsNameTheirCauseOnStandardError) {
  auto u8 = [](const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); };
  pel::testing::ScratchDir dir("bldfail");
  const std::string docs = dir / "docs", work = dir / "work";
  std::filesystem::create_directories(docs);
  std::filesystem::create_directories(work);
  pel::testing::WriteFile(docs + "/a.txt", "text\n");
  pel::testing::WriteFile(dir / "file", "");
  // The language data but no definition file: the programs' folder holds one of the box format,
  // so the data files are linked into a folder of their own.
  auto linkLanguageData = [](const std::string& lang) {
    std::filesystem::create_directories(lang);
    for (const auto& e : std::filesystem::directory_iterator(pel::testing::BinPath(""))) {
      const std::string ext = e.path().extension().string();
      if (ext == ".dic" || ext == ".clx" || ext == ".lng")
        std::filesystem::create_symlink(e.path(), lang + "/" + e.path().filename().string());
    }
  };
  linkLanguageData(dir / "lang");
  pel::testing::WriteFile(work + "/ovprefs", "DataPath \"" + work + ";" + dir / "lang" + "\"\n");
  // A box whose size file was cut short.
  std::filesystem::create_directories(work + "/cut");
  pel::testing::WriteFile(work + "/cut/source", "<!DOCTYPE PLDATA>\n");
  pel::testing::WriteFile(work + "/cut/source.siz", "LWDBBLDJ");
  // Documents the user 65534 may not read (root reads everything), with a storage plug-in
  // registered in a state root of that user's own.
  // They lie in the test's own temporary folder, which that user is let through (search only).
  constexpr int kNobody = 65534;
  const std::string temp = getenv("TMPDIR") ? getenv("TMPDIR") : "";
  // The test run's own folder (pel-run-…), which holds the temporary folder.
  const std::filesystem::path run = std::filesystem::path(temp).parent_path();
  bool passable = !temp.empty() && run.filename().string().rfind("pel-run-", 0) == 0;
  for (const std::string& p : {run.string(), temp}) {
    struct stat st;
    if (passable && ::stat(p.c_str(), &st) == 0) passable = chmod(p.c_str(), (st.st_mode & 07777) | S_IXOTH) == 0;
  }
  std::string shutTemplate = temp + "/shut-XXXXXX";
  const std::string shut =
      passable && mkdtemp(shutTemplate.data()) ? shutTemplate : dir / "shut";
  struct Removal {
    std::string path;
    ~Removal() { std::filesystem::remove_all(path); }
  } removal{shut};
  const std::string shutDocs = shut + "/docs", shutWork = shut + "/work";
  std::filesystem::create_directories(shutDocs + "/locked");
  std::filesystem::create_directories(shutDocs + "/blind");
  std::filesystem::create_directories(shutWork);
  pel::testing::WriteFile(shutDocs + "/a.txt", "text\n");
  pel::testing::WriteFile(shutDocs + "/secret.txt", "text\n");
  pel::testing::WriteFile(shutDocs + "/locked/inner.txt", "text\n");
  pel::testing::WriteFile(shutDocs + "/blind/hidden.txt", "text\n");
  linkLanguageData(shut + "/lang");
  pel::testing::WriteFile(shutWork + "/ovprefs", "DataPath \"" + shutWork + ";" + shut + "/lang\"\n");
  // Folders that user may not write in: a box under one, and a box whose staging goes in one.
  std::filesystem::create_directories(shutWork + "/sealed");
  std::filesystem::create_directories(shutWork + "/sealedbox");
  bool asNobody = geteuid() == 0 && passable;
  if (asNobody) {
    for (const std::string& p : {shut, shutDocs, shutDocs + "/a.txt"}) chmod(p.c_str(), 0755);
    chmod((shutDocs + "/secret.txt").c_str(), 0600);
    chmod((shutDocs + "/locked").c_str(), 0700);
    chmod((shutDocs + "/blind").c_str(), 0744);  // its names can be read, its entries not reached
    asNobody = chown(shut.c_str(), kNobody, kNobody) == 0 && chown(shutWork.c_str(), kNobody, kNobody) == 0 &&
               chown((shutWork + "/ovprefs").c_str(), kNobody, kNobody) == 0;
    const std::vector<std::string> home{"PELLUCRANE_HOME=" + shut + "/home", "TMPDIR=" + shut, "TMP=" + shut,
                                        "TEMP=" + shut};
    const std::string storage = "HKLM\\SOFTWARE\\Pellucrane\\Common\\";
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath("filestore.so")},
          {pel::testing::BinPath("regtool"), "set", storage + "DSX\\Storage\\file\\CLSID", "", "sz",
           "{E8617E53-D3EE-11D0-88FF-00C04FC33D8E}"},
          {pel::testing::BinPath("regtool"), "set", storage + "FILTERDESK\\AsText", "1", "sz", "txt"}})
      if (asNobody) {
        Outcome r = RunCaptured(argv, home, shutWork, kNobody);
        asNobody = r.status == 0;
        if (!asNobody) std::printf("%s: %d %s\n", argv[0].c_str(), r.status, r.err.c_str());
      }
  }
  if (!asNobody)
    std::printf("skipped: the unreadable documents need a run as user %d, which only root can start\n", kNobody);
  struct Case {
    const char* what;
    std::string list;  // written to work/list; empty: no list at all
    int status;       // a failed step of a relaunched run ends it with -1
    std::string err;  // a line of standard error
    bool shut = false;                  // run as kNobody in shutWork
    std::vector<std::string> leftOut{};  // lines of the left-out log, after the time
    bool storage = false;                // the file storage is registered first
  } cases[] = {
      {"no storage plug-in", "box\nfile:///" + docs + "\tTRUE\n", 255,
       u8(u8"LWDBBLDJ error: 指定されたURLが見つかりません. file:///") + docs +
           u8(u8". file: のストレージプラグインが登録されていません. データベースは変更しません.")},
      {"a parent step", "../box\nfile:///" + docs + "\tTRUE\n", 255,
       u8(u8"LWDBBLDJ error: データベースフォルダに \"..\" は使えません. ../box.")},
      {"a parent step inside", "a/../../box\n", 255, u8(u8"\"..\" は使えません. a/../../box.")},
      {"an empty folder line", "\nfile:///" + docs + "\tTRUE\n", 255,
       u8(u8"LWDBBLDJ error: データベースフォルダの行が空です.")},
      {"a folder under a file", dir / "file/box\n", 255,
       u8(u8"LWDBBLDJ error: ファイルの作成ができませんでした. ") + dir / u8(u8"file/box. パスのフォルダがありません.")},
      {"no list", "", 255, u8(u8"LWDBBLDJ error: 処理内容記述ファイルが開けません. list. ファイルまたはフォルダがありません.")},
      {"no definition file", "box\nfile:///" + docs + "\tTRUE\n", 255,
       u8(u8"CreateFieldScan. stdfscan.defファイルが見つからないか、ソースの文書型と合いません. "), false, {}, true},
      {"a size file cut short", "cut\nfile:///" + docs + "\tTRUE\n", 255,
       u8(u8"LWDBBLDJ error: ファイルの読み込みができませんでした. cut/source.siz. サイズファイルが途中で切れています.")},
      {"unreadable documents and folders", "box\nfile:///" + shutDocs + "\tTRUE\n", 255,
       u8(u8"LWDBBLDJ warning: データに入らないファイルがありました。 "), true,
       {u8(u8"ファイルを読み込めません。            file:///") + shutDocs + u8(u8"/secret.txt: アクセスが拒否されました"),
        u8(u8"フォルダの中を読み込めません。        file:///") + shutDocs + u8(u8"/blind: アクセスが拒否されました"),
        u8(u8"フォルダの中を読み込めません。        file:///") + shutDocs + u8(u8"/locked: アクセスが拒否されました")}},
      // Each failing step says its own error, not one that a later call left behind.
      {"a box under a read-only folder", "sealed/box\nfile:///" + shutDocs + "\tTRUE\n", 255,
       u8(u8"LWDBBLDJ error: ファイルの作成ができませんでした. sealed/box. アクセスが拒否されました."), true},
      {"a box whose folder is read-only", "sealedbox\nfile:///" + shutDocs + "\tTRUE\n", 255,
       u8(u8"LWDBBLDJ error: ファイルの作成ができませんでした. sealedbox/.building. アクセスが拒否されました."), true},
  };
  for (const Case& c : cases) {
    if (c.shut && !asNobody) continue;
    if (c.storage) {
      ASSERT_EQ(0, pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath("filestore.so")}));
      bldtest::SetText(std::string(lwdbbld::kStorageProvidersKey) + "file\\CLSID", "",
                       "{E8617E53-D3EE-11D0-88FF-00C04FC33D8E}");
    }
    const std::string here = c.shut ? shutWork : work;
    std::filesystem::remove(here + "/list");
    if (!c.list.empty()) pel::testing::WriteFile(here + "/list", c.list);
    std::vector<std::string> env{"PELLUCRANE_LOG=stderr"};
    if (c.shut) env.insert(env.end(), {"PELLUCRANE_HOME=" + shut + "/home", "TMPDIR=" + shut, "TMP=" + shut, "TEMP=" + shut});
    const char* command = c.list.rfind("cut\n", 0) == 0 ? "update" : "build";
    Outcome o = RunCaptured({Builder(), "/b", "/c", "/s", command, "list"}, env, here, c.shut ? kNobody : -1);
    EXPECT_EQ(o.status, c.status) << c.what << "\n" << o.err;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << c.what << "\n" << o.err;
    if (c.leftOut.empty()) continue;
    // The left-out log is CP932; sorted, as the walk takes a folder's entries in its own order.
    std::vector<std::string> logged;
    for (const auto& e : std::filesystem::directory_iterator(here))
      if (e.path().filename().string().rfind("LWL", 0) == 0)
        for (const std::string& line : bldtest::FileLines(e.path().string()))
          if (std::optional<std::string> text = bldtest::AfterStamp(line, bldtest::kLogStamp))
            logged.push_back(pel::cp932::ToUtf8(*text).value_or("?"));
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(logged, c.leftOut) << c.what;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "box"));
  // Asked for, the use is the command line as typed, once, under the edition's own name.
  for (const char* edition : {"LWDBBLDJ", "LWDBBLDE"}) {
    Outcome help = RunCaptured({pel::testing::BinPath(edition), "--help"});
    EXPECT_EQ(help.status, 0);
    const std::string form = std::string("usage: ") + edition + " [/b] [/c] [/s] [/p<preferences file>] [/l<bytes>] build|update";
    EXPECT_EQ(help.err.rfind(form, 0), 0u) << help.err;
    EXPECT_EQ(help.err.find("usage", 1), std::string::npos) << help.err;
    EXPECT_EQ(help.err.find("(E)"), std::string::npos) << help.err;
  }
}

// The forms a list and its box folder take when a user or a cron line gets them wrong, and
// the relative box folder run from another folder: each ends with its code and names its
// cause; none ends done, and nothing is written outside the box's own folder (a build that
// fails leaves no folder it made).
// Each edition tells a failed run's causes in its own language: the system's error causes and
// the builder's own words, Japanese in LWDBBLDJ, English in LWDBBLDE; neither mixes in the other.
TEST(Program, EachEditionTellsTheCausesOfAFailedRunInItsOwnLanguage) {
  auto u8 = [](const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); };
  pel::testing::ScratchDir dir("bldlang");
  pel::testing::WriteFile(dir / "file", "x");
  pel::testing::WriteFile(dir / "ovprefs", "DataPath \"" + dir.path() + ";" + pel::testing::BinPath("") + "\"\n");
  pel::testing::WriteFile(dir / "empty.lst", "\nfile:///" + dir.path() + "\tTRUE\n");
  pel::testing::WriteFile(dir / "under.lst", dir / "file/box\nfile:///" + dir.path() + "\tTRUE\n");
  pel::testing::WriteFile(dir / "plain.lst", "box\n" + dir.path() + "\tTRUE\n");
  pel::testing::WriteFile(dir / "notab.lst", "box\nfile:///" + dir.path() + "\n");
  pel::testing::WriteFile(dir / "utf8.lst", u8(u8"ボックス\nfile:///") + dir.path() + "\tTRUE\n");
  struct Case {
    const char* what;
    const char* list;  // null: the command alone
    std::string japanese, english;
    int status = 255;
  } cases[] = {
      {"a missing list", "missing.lst", u8(u8"ファイルまたはフォルダがありません"), "No such file or directory"},
      {"an empty folder line", "empty.lst", u8(u8"データベースフォルダの行が空です"), "the database folder line is empty"},
      {"a box folder under a file", "under.lst", u8(u8"パスのフォルダがありません"), "The folder of the path does not exist"},
      {"a source line that is a plain path", "plain.lst", u8(u8"plain.lst:2. 行が URL ではありません"),
       "plain.lst:2. the line is not a URL"},
      {"a URL without its tab and flag", "notab.lst", u8(u8"notab.lst:2. URL の後にタブと TRUE または FALSE がありません"),
       "notab.lst:2. the URL is not followed by a tab and TRUE or FALSE"},
      {"a list in UTF-8", "utf8.lst", u8(u8"UTF-8 のようです. utf8.lst. iconv -f UTF-8 -t CP932 で変換"),
       "looks like UTF-8. utf8.lst. convert it with iconv"},
      {"no list", nullptr, u8(u8"コマンドにソースリスト (またはフォルダ) が指定されていません"),
       "the command needs its source list (or folder)", 253},
  };
  for (const Case& c : cases)
    for (const char* edition : {"LWDBBLDJ", "LWDBBLDE"}) {
      const bool english = std::string(edition) == "LWDBBLDE";
      std::vector<std::string> argv{pel::testing::BinPath(edition), "/b", "/c", "/s", "build"};
      if (c.list) argv.push_back(c.list);
      Outcome o = RunCaptured(argv, {"PELLUCRANE_LOG=stderr"}, dir.path());
      EXPECT_EQ(o.status, c.status) << edition << " " << c.what << "\n" << o.err;
      EXPECT_NE(o.err.find(english ? c.english : c.japanese), std::string::npos) << edition << " " << c.what << "\n" << o.err;
      EXPECT_EQ(o.err.find(english ? c.japanese : c.english), std::string::npos) << edition << " " << c.what << "\n" << o.err;
    }
  EXPECT_FALSE(std::filesystem::exists(dir / "box"));
}

TEST(Program, ListAndBoxFolderFormsEndWithTheirCodeAndMessage) {
  REQUIRE_ENGINE_DATA();
  auto u8 = [](const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); };
  ASSERT_TRUE(bldtest::RegisterFolderSearch());
  bldtest::EngineFolder here("bldforms");  // a folder with ovprefs and the definition file
  pel::testing::ScratchDir dir("bldforms");
  const std::string lists = dir / "lists", other = dir / "other", docs = dir / "docs", shut = dir / "shut";
  for (const std::string& d : {lists, other, docs, shut}) std::filesystem::create_directories(d);
  pel::testing::WriteFile(docs + "/a.txt", "晴れの日の天気\n");
  pel::testing::WriteFile(dir / "file", "");
  pel::testing::WriteFile(lists + "/rel.lst", "mybox\nfile:///" + docs + "\tTRUE\n");
  pel::testing::WriteFile(lists + "/nobox.lst", dir / "nobox\nfile:///" + docs + "\tTRUE\n");
  pel::testing::WriteFile(lists + "/filebox.lst", dir / "file/box\nfile:///" + docs + "\tTRUE\n");
  pel::testing::WriteFile(shut + "/list", "box\nfile:///" + docs + "\tTRUE\n");
  // A folder the user 65534 may not enter (root enters every folder), with a state root of its own.
  constexpr int kNobody = 65534;
  const std::string nobodyHome = dir / "nobody";
  std::filesystem::create_directories(nobodyHome);
  bool asNobody = geteuid() == 0 && chown(nobodyHome.c_str(), kNobody, kNobody) == 0 && chmod(shut.c_str(), 0700) == 0;
  // Every folder above the test's own must let that user through.
  for (std::filesystem::path p = dir.path(); asNobody && p != p.root_path(); p = p.parent_path()) {
    struct stat st {};
    asNobody = ::stat(p.c_str(), &st) == 0 && ((st.st_mode & S_IXOTH) || chmod(p.c_str(), st.st_mode | S_IXOTH) == 0);
  }
  const std::string noList = u8(u8"LWDBBLDJ error: 処理内容記述ファイルが開けません. ");
  struct Case {
    const char* what;
    std::vector<std::string> args;  // after /b /c /s
    std::string folder;             // the current folder
    int status;
    std::string err;
    std::string box = {};  // the folder a run that ends done made (empty: none)
    bool nobody = false;
  } cases[] = {
      {"an absolute list that is missing", {"build", lists + "/missing.lst"}, here.dir().path(), 255,
       noList + lists + u8(u8"/missing.lst. ファイルまたはフォルダがありません.")},
      {"an absolute list in a missing folder", {"update", dir / "gone/list"}, here.dir().path(), 255,
       noList + dir / "gone/list."},
      // A mistyped first folder: the word is the list, not a switch of its first letter.
      {"an absolute list whose first folder is missing", {"update", "/nonexistent-pel-folder/list"}, here.dir().path(),
       255, noList + "/nonexistent-pel-folder/list."},
      {"an absolute list whose first folder is mistyped", {"build", "/srvx-pel/list"}, here.dir().path(), 255,
       noList + "/srvx-pel/list."},
      {"a relative list that is missing", {"build", "missing.lst"}, here.dir().path(), 255,
       noList + u8(u8"missing.lst. ファイルまたはフォルダがありません.")},
      {"a list under a file", {"build", dir / "file/list"}, here.dir().path(), 255, noList + dir / "file/list."},
      {"a list in a folder one may not enter", {"build", shut + "/list"}, here.dir().path(), 255,
       noList + shut + u8(u8"/list. アクセスが拒否されました."), {}, true},
      {"no list", {"update"}, here.dir().path(), 253, u8(u8"LWDBBLD: コマンドにソースリスト (またはフォルダ) が指定されていません")},
      // A failed step ends its run with -1, the step's own code on its line.
      {"an update of a box folder that is missing", {"update", lists + "/nobox.lst"}, here.dir().path(), 255,
       ":DIR not found " + dir / "nobox" + u8(u8".\nLWDBBLDJ error: 処理が正常に終了しませんでした。 updatesource ") + lists +
           u8(u8"/nobox.lst. 終了コード -4.")},
      {"a box folder under a file", {"build", lists + "/filebox.lst"}, here.dir().path(), 255,
       u8(u8"LWDBBLDJ error: ファイルの作成ができませんでした. ") + dir / "file/box."},
      // The list's first line is taken in the folder the builder runs in, as its ovprefs is.
      {"a relative box folder from another folder", {"build", lists + "/rel.lst", "/p" + here.preferences()}, other, 100,
       "", other + "/mybox"},
      {"a relative box folder from a folder without ovprefs", {"build", lists + "/rel.lst"}, dir / "lists", 255,
       u8(u8"LWDBBLDJ error: 指定されたPreferenceFileが見つかりません. ") + lists + "/ovprefs."},
  };
  auto listing = [](const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  for (const Case& c : cases) {
    if (c.nobody && !asNobody) {
      std::printf("skipped: %s needs a run as user %d, which only root can start\n", c.what, kNobody);
      continue;
    }
    const std::vector<std::string> before = listing(dir.path()), hereBefore = listing(here.dir().path());
    std::vector<std::string> argv{Builder(), "/b", "/c", "/s"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::vector<std::string> env{"PELLUCRANE_LOG=stderr"};
    if (c.nobody)
      env.insert(env.end(), {"PELLUCRANE_HOME=" + nobodyHome, "TMPDIR=" + nobodyHome, "TMP=" + nobodyHome, "TEMP=" + nobodyHome});
    Outcome o = RunCaptured(argv, env, c.folder, c.nobody ? kNobody : -1);
    EXPECT_EQ(o.status, c.status) << c.what << "\n" << o.err;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << c.what << "\n" << o.err;
    std::vector<std::string> after = listing(dir.path());
    if (!c.box.empty()) {
      EXPECT_TRUE(std::filesystem::exists(c.box + "/source.oft")) << c.what;
      std::erase_if(after, [&](const std::string& p) { return p.rfind(c.box, 0) == 0; });
      std::filesystem::remove_all(c.box);
    }
    std::erase_if(after, [&](const std::string& p) { return p.rfind(nobodyHome + "/", 0) == 0; });
    std::vector<std::string> kept = before;
    std::erase_if(kept, [&](const std::string& p) { return p.rfind(nobodyHome + "/", 0) == 0; });
    EXPECT_EQ(after, kept) << c.what << ": nothing is written outside the box's folder";
    EXPECT_EQ(listing(here.dir().path()), hereBefore) << c.what;
  }
}

// A box its user may not read (the folder shut, or its text file) is told so with the file and
// the cause by a search, never as missing and never with hits.
TEST(Program, ABoxTheUserMayNotReadIsToldSoByTheSearch) {
  REQUIRE_ENGINE_DATA();
  auto u8 = [](const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); };
  if (geteuid() != 0) GTEST_SKIP() << "a search as user 65534 needs root to start it";
  ASSERT_TRUE(bldtest::RegisterFolderSearch());
  bldtest::EngineFolder here("bldshut");
  pel::testing::ScratchDir dir("bldshut");
  const std::string docs = dir / "docs";
  std::filesystem::create_directories(docs);
  pel::testing::WriteFile(docs + "/a.txt", "晴れの日の天気\n");
  pel::testing::WriteFile(here / "list", "box\nfile:///" + docs + "\tTRUE\n");
  ASSERT_EQ(RunCaptured({Builder(), "/b", "/c", "/s", "build", "list"}, {}, here.dir().path()).status, 100);
  constexpr int kNobody = 65534;
  const std::string home = dir / "nobody", box = here / "box";
  std::filesystem::create_directories(home);
  ASSERT_EQ(chown(home.c_str(), kNobody, kNobody), 0);
  // Every folder above the box and the state root lets that user through.
  for (const std::string& folder : {here.dir().path(), dir.path()})
    for (std::filesystem::path p = folder; p != p.root_path(); p = p.parent_path()) {
      struct stat st {};
      ASSERT_TRUE(::stat(p.c_str(), &st) == 0 && ((st.st_mode & S_IXOTH) || chmod(p.c_str(), st.st_mode | S_IXOTH) == 0));
    }
  const std::vector<std::string> env{"PELLUCRANE_HOME=" + home, "TMPDIR=" + home};
  Outcome registered =
      RunCaptured({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath("vixsession.so")}, env, {}, kNobody);
  ASSERT_EQ(registered.status, 0) << registered.err;
  for (const auto& e : std::filesystem::directory_iterator(box)) chmod(e.path().c_str(), 0644);
  struct Case {
    const char* what;
    std::string shut;  // made 0700 (root's own)
    std::string err;
  } cases[] = {
      {"the box's folder", box, "vixquery: " + box + " cannot be read: Permission denied"},
      {"its text file", box + "/source", "\"" + box + u8(u8"/source\": アクセスが拒否されました")},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(chmod(c.shut.c_str(), 0700), 0);
    Outcome o = RunCaptured({pel::testing::BinPath("vixquery"), "--db", box, u8(u8"天気")}, env, {}, kNobody);
    chmod(c.shut.c_str(), std::filesystem::is_directory(c.shut) ? 0755 : 0644);
    EXPECT_EQ(o.status, 1) << c.what << "\n" << o.err;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << c.what << "\n" << o.err;
    EXPECT_EQ(o.err.find("Missing"), std::string::npos) << c.what << "\n" << o.err;
    EXPECT_EQ(o.err.find("does not exist"), std::string::npos) << c.what << "\n" << o.err;
    EXPECT_EQ(o.out.find("hits:"), std::string::npos) << c.what << "\n" << o.out;
  }
  // Readable again, it answers.
  Outcome o = RunCaptured({pel::testing::BinPath("vixquery"), "--db", box, u8(u8"天気")}, env, {}, kNobody);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find(docs + "/a.txt"), std::string::npos) << o.out;
}

// A language data folder without the system dictionary: the build ends with the dictionary's
// name and the path searched, not a reason-less engine failure.
TEST(Program, AMissingSystemDictionaryIsNamedInTheError) {
  pel::testing::ScratchDir dir("bldnodic");
  const std::string work = dir / "work", docs = dir / "docs", lang = dir / "lang";
  for (const std::string& d : {work, docs, lang}) std::filesystem::create_directories(d);
  pel::testing::WriteFile(docs + "/a.txt", "text\n");
  for (const auto& e : std::filesystem::directory_iterator(pel::testing::BinPath(""))) {
    const std::string ext = e.path().extension().string();
    if ((ext == ".dic" || ext == ".clx" || ext == ".lng" || ext == ".def") && e.path().filename() != "korimo.dic")
      std::filesystem::create_symlink(e.path(), lang + "/" + e.path().filename().string());
  }
  pel::testing::WriteFile(work + "/ovprefs", "DataPath \"" + work + ";" + lang + "\"\n");
  pel::testing::WriteFile(work + "/list", "box\nfile:///" + docs + "\tTRUE\n");
  ASSERT_EQ(0, pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath("filestore.so")}));
  bldtest::SetText(std::string(lwdbbld::kStorageProvidersKey) + "file\\CLSID", "", "{E8617E53-D3EE-11D0-88FF-00C04FC33D8E}");
  bldtest::SetText("SOFTWARE\\Pellucrane\\Common\\FILTERDESK\\AsText", "1", "txt");
  Outcome o = RunCaptured({Builder(), "/b", "/c", "/s", "build", "list"}, {"PELLUCRANE_LOG=stderr"}, work);
  EXPECT_EQ(o.status, 255) << o.err;
  const std::string named = std::string(reinterpret_cast<const char*>(u8"形態素解析辞書が見つかりません ファイル名 \"korimo"));
  EXPECT_NE(o.err.find(named), std::string::npos) << o.err;
  EXPECT_NE(o.err.find(lang), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("(No reason given)"), std::string::npos) << o.err;
}

// A list or preference file written in UTF-8 (what Linux editors write) names folders that do
// not exist when read as CP932: the run is refused before it makes anything, and says how to
// convert the file.
TEST(Program, AListOrPreferenceFileInUtf8IsRefusedBeforeAnythingIsMade) {
  auto u8 = [](const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); };
  pel::testing::ScratchDir dir("bldutf8");
  const std::string work = dir / "work", docs = dir / u8(u8"資料");
  std::filesystem::create_directories(work);
  std::filesystem::create_directories(docs);
  pel::testing::WriteFile(docs + "/a.txt", "text\n");
  const std::string utf8Prefs = "DataPath \"" + work + "/" + u8(u8"設定") + ";" + pel::testing::BinPath("") + "\"\n";
  std::filesystem::create_directories(work + "/" + u8(u8"設定"));
  struct Case {
    const char* what;
    std::string list, prefs, named;
  } cases[] = {
      {"a UTF-8 list", u8(u8"ボックス\nfile:///") + docs + "\tTRUE\n", "DataPath \"" + work + "\"\n", "list"},
      {"a UTF-8 list of a plain box name", "box\nfile:///" + docs + "\tTRUE\n", "DataPath \"" + work + "\"\n", "list"},
      {"a UTF-8 preference file", "box\nfile:///" + dir.path() + "\tTRUE\n", utf8Prefs, "ovprefs"},
  };
  for (const Case& c : cases) {
    pel::testing::WriteFile(work + "/list", c.list);
    pel::testing::WriteFile(work + "/ovprefs", c.prefs);
    Outcome o = RunCaptured({Builder(), "/b", "/c", "/s", "build", "list"}, {"PELLUCRANE_LOG=stderr"}, work);
    EXPECT_EQ(o.status, 255) << c.what << "\n" << o.err;
    EXPECT_NE(o.err.find(u8(u8"LWDBBLDJ error: ファイルは CP932 (シフトJIS) として読まれますが、UTF-8 のようです. ") + c.named +
                         u8(u8". iconv -f UTF-8 -t CP932 で変換してください.")),
              std::string::npos)
        << c.what << "\n" << o.err;
    // Nothing made: no box folder under either reading of its name.
    std::vector<std::string> folders;
    for (const auto& e : std::filesystem::directory_iterator(work))
      if (e.is_directory()) folders.push_back(e.path().filename().string());
    EXPECT_EQ(folders, std::vector<std::string>{u8(u8"設定")}) << c.what;
  }
}

TEST(Program, EveryParameterRunsOnceAndTheLastResultGivesTheExitCode) {
  struct Case {
    std::vector<std::string> params;
    int status;
  };
  const Case cases[] = {
      {{"3", "-4", "-11"}, 256 - 11},
      {{"-4", "5"}, 100},
      {{"r97", "0"}, 97},
      {{"r95", "-10"}, 256 - 16},
      {{"r94", "-12"}, 256 - 21},
      {{"r98", "-11"}, 256 - 14},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{TestBuilder(), "/s", "nobody"};
    std::string expectedOut;
    for (const std::string& p : c.params) {
      argv.push_back(p);
      expectedOut += p + "\n";
    }
    Outcome o = RunCaptured(argv);
    EXPECT_EQ(o.out, expectedOut);
    EXPECT_EQ(o.status, c.status) << expectedOut;
  }
}

TEST(Program, ARunSetsProgressAndEndsWithTheUpdateReport) {
  bldtest::SetDword(kBuilderKey, "progress", 42);
  // build starts its source phase as a child, which fails: the parent reports the child's code.
  Outcome o = RunCaptured({Builder(), "/s", "/c", "build", "C:\\lists\\a.lst"});
  EXPECT_EQ(o.status, 255);
  DWORD progress = 0;
  ASSERT_TRUE(bldtest::ReadDword(kBuilderKey, "progress", &progress));
  EXPECT_EQ(progress, 100u);
  auto events = bldtest::EventLogLines();
  ASSERT_EQ(events.size(), 3u);
  // The child names the list it cannot open and why.
  EXPECT_EQ(events[0][4], "0xC0000FA1");
  ASSERT_GE(events[0].size(), 9u);
  EXPECT_EQ(std::vector<std::string>(events[0].begin() + 6, events[0].begin() + 9),
            (std::vector<std::string>{"処理内容記述ファイルが開けません", "C:\\lists\\a.lst", "パスのフォルダがありません"}));
  EXPECT_EQ(events[1][4], "0xC0000FA1");
  ASSERT_GE(events[1].size(), 9u);
  // The failed step by its command word and list, with its code: no program path, no switch,
  // no temporary command list.
  EXPECT_EQ(std::vector<std::string>(events[1].begin() + 6, events[1].begin() + 9),
            (std::vector<std::string>{"処理が正常に終了しませんでした。", "source C:\\lists\\a.lst", "終了コード -1"}));
  EXPECT_EQ(events[2][1], "LWDBBLDJ");
  EXPECT_EQ(events[2][4], "0x400007D3");
  EXPECT_EQ(std::vector<std::string>(events[2].begin() + 6, events[2].end()),
            (std::vector<std::string>{"データベース更新・作成終了", "終了コード", "-1", "", "", ""}));
}

TEST(Program, AChildOfABuilderLeavesTheStartAndEndValuesToItsParent) {
  const struct {
    std::string parent;  // the process id a parent builder names, empty for none
    DWORD progress;
  } cases[] = {
      {std::to_string(::getpid()), 42},  // a child of this process
      {"", 100},
      {"1", 100},                         // an inherited variable of another process
      {std::to_string(::getpid()) + "x", 100},
  };
  for (const auto& c : cases) {
    bldtest::SetDword(kBuilderKey, "progress", 42);
    std::vector<std::string> env;
    if (!c.parent.empty()) env.push_back("LWDBBLD_PARENT=" + c.parent);
    RunCaptured({Builder(), "/s", "backup", "C:\\nowhere"}, env);
    DWORD progress = 0;
    ASSERT_TRUE(bldtest::ReadDword(kBuilderKey, "progress", &progress));
    EXPECT_EQ(progress, c.progress) << c.parent;
  }
}

TEST(Program, Windows9xRunsBuildAsBuild2AndWritesTheLogFile) {
  bldtest::ReportWindows95();
  pel::testing::ScratchDir folder("bld9x");
  pel::testing::WriteFile(folder / "a.lst", "C:\\db\n");
  Outcome o = RunCaptured({Builder(), "/s", "BUILD", "a.lst"}, {}, folder.path());
  EXPECT_EQ(o.status, 255);
  // The build's reports (no documents, no preference file) go to the log file as well.
  auto lines = bldtest::FileLines(folder / "LWDBBLD.LOG");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(bldtest::AfterStamp(lines[0], bldtest::kLogStamp), " LWDBBLDJ :BUILD START C:\\db.");
  // Refused before anything is made, naming the file looked for.
  EXPECT_EQ(bldtest::AfterStamp(lines[1], bldtest::kLogStamp),
            " 指定されたPreferenceFileが見つかりません. " + folder / "ovprefs" +
                ". /p で指定するか、現在のフォルダに ovprefs を置いてください. . . .");
  EXPECT_EQ(bldtest::AfterStamp(lines[2], bldtest::kLogStamp), " データベース更新・作成終了. 終了コード. -1. . . .");
  EXPECT_TRUE(bldtest::EventLogLines().empty());
}

TEST(Program, TraceLinesCarryTheFakedTimeAndTheProcessId) {
  const char* faketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
  if (!std::filesystem::exists(faketime)) GTEST_SKIP() << "libfaketime is not installed (package faketime)";
  pel::testing::ScratchDir folder("bldtrace");
  bldtest::SetText(kBuilderKey, "TraceFile", folder / "trace.txt");
  bldtest::SetText(kBuilderKey, "LogFileName", folder / "debug.log");
  bldtest::SetDword(kBuilderKey, "LogType", 1);
  const char* asan = getenv("ASAN_OPTIONS");
  std::string asanOptions = std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                            "verify_asan_link_order=0";
  Outcome o = RunCaptured({Builder(), "bogus"},
                          {std::string("LD_PRELOAD=") + faketime, "FAKETIME=2001-02-03 04:05:06", "TZ=UTC",
                           "FAKETIME_DONT_FAKE_MONOTONIC=1", asanOptions});
  EXPECT_EQ(o.status, 253) << o.err;
  auto lines = bldtest::FileLines(folder / "debug.log");
  ASSERT_EQ(lines.size(), 2u);
  const std::string stamp = "<2001/02/03 04:05:06> PID=";
  std::string pid;
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_EQ(lines[i].compare(0, stamp.size(), stamp), 0) << lines[i];
    std::string rest = lines[i].substr(stamp.size());
    size_t blank = rest.find(' ');
    ASSERT_NE(blank, std::string::npos);
    if (i == 0) pid = rest.substr(0, blank);
    EXPECT_EQ(rest.substr(0, blank), pid);
    std::string tail = rest.substr(blank);
    const char* code = i == 0 ? " (0) " : " (-3) ";
    EXPECT_EQ(tail.compare(0, 9, " PLDBBLD "), 0) << tail;
    EXPECT_EQ(tail.substr(tail.size() - strlen(code)), code) << tail;
    EXPECT_GT(std::atoi(tail.c_str() + 9), 0) << tail;  // the source line
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "trace.txt"));
}

TEST(Program, TheStopEventWakesTheParentAndItsChild) {
  HANDLE ready = CreateSemaphoreA(nullptr, 0, 2, "bldtest_ready");
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, "PL_LWDBBLD_STOP");
  ASSERT_TRUE(ready && stop);
  std::string line = Quoted(TestBuilder()) + " /c manipulate2 parent";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  CloseHandle(pi.hThread);
  ASSERT_EQ(WaitForSingleObject(ready, 20000), WAIT_OBJECT_0);
  ASSERT_EQ(WaitForSingleObject(ready, 20000), WAIT_OBJECT_0);
  ASSERT_TRUE(SetEvent(stop));
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, static_cast<DWORD>(-2));  // -51: the child did not stop; -50: the parent did not
  CloseHandle(pi.hProcess);
  CloseHandle(stop);
  CloseHandle(ready);
}

TEST(Program, AStopEventSetBeforeTheStartStopsASilentRun) {
  HANDLE stop = CreateEventA(nullptr, TRUE, TRUE, "PL_LWDBBLD_STOP");
  ASSERT_TRUE(stop);
  EXPECT_EQ(LayerExitCode(Quoted(TestBuilder()) + " /s manipulate2 child"), static_cast<DWORD>(-2));
  CloseHandle(stop);
}

}  // namespace
