// The web-collection step as the daemon runs it: web sources of a box (two sites of one URL and
// a Netscape history read through the real reader) become the collector's job file; a stand-in
// collector is started on it; the save folder joins the source list. The road test serves the
// pages from a real HTTP server on 127.0.0.1, builds the box with the real builder and asks it
// through the search-session server.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <string>
#include <vector>

#include "boxregistry/boxregistry.h"
#include "daemon.h"
#include "nsfixture.h"
#include "pel/ports.h"
#include "pel/testing.h"
#include "win32/stateroot.h"
#include "sourcepath/sourcepath.h"
#include "support.h"
#include "win32/eventlog.h"

namespace {

using namespace boxclock_test;

constexpr char kBrowser[] = "SOFTWARE\\Pellucrane\\Common\\HFPlugin\\Browser";
constexpr char kSetup[] = "SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder";
constexpr char kCollector[] = "SOFTWARE\\Pellucrane\\Deepskiff";

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

void WebSource(const char* name, DWORD type, const std::string& url, DWORD level, DWORD searchAll, DWORD image,
               DWORD frame) {
  HKEY key = PlLWSL_DBOpenSubKeyWebSrc(kBox, name, KEY_WRITE);
  ASSERT_NE(key, nullptr);
  PlLWSL_StoreDBWebSrcType(key, type);
  PlLWSL_StoreDBWebSrcURL(key, url.c_str());
  PlLWSL_StoreDBWebSrcLevel(key, level);
  PlLWSL_StoreDBWebSrcSearchAll(key, searchAll);
  PlLWSL_StoreDBWebSrcImage(key, image);
  PlLWSL_StoreDBWebSrcFrame(key, frame);
  RegCloseKey(key);
}

DWORD UnderLink() {
  HKEY key = nullptr;
  DWORD value = 99, size = 4, type = 0;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kCollector, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    RegQueryValueExA(key, "UnderLink", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
  }
  return value;
}

class WebStep : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = dir_.path();
    boxDir_ = base_ + "/box";
    listDir_ = base_ + "/lists";
    jobTemp_ = base_ + "/job tmp";  // a blank: the job path must stay one word
    save_ = base_ + "/save";
    user_ = base_ + "/user";
    collector_ = base_ + "/collector";
    for (const std::string& d : {boxDir_, listDir_, jobTemp_, save_, user_, collector_, base_ + "/log"})
      mkdir(d.c_str(), 0700);
    pel::testing::WriteFile(save_ + "/stale.html", "old");
    ASSERT_EQ(symlink(pel::testing::BinPath("boxclock_fakecollector").c_str(), (collector_ + "/deepskiff").c_str()), 0);
    SetText(kSetup, "Internet", collector_);
    SetText(kSetup, "Pllib32User", user_);
    SetText(kSetup, "Pllib32", base_ + "/log");
    SetDword(kCollector, "UnderLink", 0, HKEY_CURRENT_USER);
    record_ = base_ + "/collector.txt";
    setenv("BOXCLOCK_FAKE_COLLECTOR_RECORD", record_.c_str(), 1);
    setenv("TEMP", jobTemp_.c_str(), 1);
    StoreBox("Web", boxDir_);
    ASSERT_EQ(PlLWSL_DBSetWebSrcPathName(kBox, save_.c_str()), 0);
  }
  void TearDown() override {
    if (hwnd_) PostMessageA(hwnd_, WM_CLOSE, 0, 0);
    if (pi_.hProcess) {
      EXPECT_EQ(WaitForSingleObject(pi_.hProcess, 30000), WAIT_OBJECT_0);
      CloseHandle(pi_.hProcess);
      CloseHandle(pi_.hThread);
    }
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
    pel::testing::RemoveTree(pel::testing::TempFolder() + "/boxclock-" + std::to_string(getuid()));
  }

  // A Netscape 4.7 profile "alice" whose history holds the visits, and the reader registered in
  // both forms the plug-in tree and the scheduler read.
  void NetscapeHistory(const std::vector<nsfixture::Visit>& visits, const std::string& bookmarks = "") {
    const std::string install = base_ + "/Netscape", alice = base_ + "/alice";
    for (const std::string& d : {install, install + "/Program", alice}) mkdir(d.c_str(), 0700);
    pel::testing::WriteFile(install + "/Program/netscape.exe", "MZ");
    pel::testing::WriteFile(install + "/Program/netscape.exe.version", "FileVersion=4.70.0.0\n");
    SetText("SOFTWARE\\Netscape\\Netscape Navigator", "CurrentVersion", "4.7");
    SetText("SOFTWARE\\Netscape\\Netscape Navigator\\4.7\\Main", "Install Directory", install);
    SetText("SOFTWARE\\Netscape\\Netscape Navigator", "Seen", "1", HKEY_CURRENT_USER);
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    mkdir(windows, 0700);
    pel::testing::WriteFile(std::string(windows) + "/nsreg.dat", nsfixture::RegistryFile({{"alice", alice}}));
    pel::testing::WriteFile(alice + "/prefs.js", "// none\n");
    pel::testing::WriteFile(alice + "/netscape.hst", nsfixture::HistoryFile(visits));
    if (!bookmarks.empty()) pel::testing::WriteFile(alice + "/bookmark.htm", bookmarks);
    mkdir((alice + "/Cache").c_str(), 0700);
    SetText(kBrowser, "x-History-NS4", "NS4");
    SetText(kBrowser, "x-Bookmark-NS4", "NS4");
    SetText((std::string(kBrowser) + "\\NS4").c_str(), "", "Netscape Communicator");
    SetText((std::string(kBrowser) + "\\NS4").c_str(), "Path", pel::testing::BinPath("browsenotes-netscape.dll"));
    SetDword((std::string(kBrowser) + "\\NS4").c_str(), "Link", 0);
  }

  void StartAndRun(int type = kScdOnce) {
    StoreSchedule(type, kExecBuild);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    std::string exe = pel::testing::BinPath("boxclock");
    ASSERT_TRUE(CreateProcessA(exe.c_str(), exe.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_));
    ASSERT_TRUE(WaitFor([&] { return (hwnd_ = FindWindowA(boxclock::kClassName, boxclock::kWindowTitle)) != nullptr; }));
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(hwnd_, boxclock::kSchedulerCommand, 2, kScd, SMTO_NORMAL, 20000, &answer);
    SendMessageTimeoutA(hwnd_, boxclock::kSchedulerCommand, 6, kScd, SMTO_NORMAL, 20000, &answer);
    ASSERT_EQ(answer, 1u);
  }

  // python3's HTTP server over folder on an ephemeral port of 127.0.0.1; its port, 0 when absent.
  int Serve(const std::string& folder) {
    return pel::testing::StartPythonHttpServer(folder, base_ + "/server.txt", &server_);
  }

  pel::testing::ScratchDir dir_;
  std::string base_, boxDir_, listDir_, jobTemp_, save_, user_, collector_, record_;
  PROCESS_INFORMATION pi_ = {};
  HWND hwnd_ = nullptr;
  pid_t server_ = 0;
};

}  // namespace

TEST_F(WebStep, SitesMergeIntoOneJobAndTheSaveFolderJoinsTheList) {
  const std::string fakeRecord = base_ + "/builder.txt";
  SetText("SOFTWARE\\Pellucrane\\boxclock\\SvcPrefs", "BuildExecFileJP", pel::testing::BinPath("boxclock_fakebuilder"));
  SetText("SOFTWARE\\Pellucrane\\boxclock\\OVPREFS", "TempDir", listDir_);
  setenv("BOXCLOCK_FAKE_RECORD", fakeRecord.c_str(), 1);
  setenv("BOXCLOCK_FAKE_BOX", std::to_string(kBox).c_str(), 1);
  sourcepath::Source folder;
  folder.kind = sourcepath::kKindFolder;
  folder.address = "D:\\Data\\doc";
  folder.subfolders = true;
  ASSERT_TRUE(sourcepath::Store(kBox, {folder}));
  NetscapeHistory({{"http://127.0.0.1:9/rekishi.txt", 910000000, "History"},
                   {"http://127.0.0.1:9/x\r\nSaveDir: /tmp/elsewhere", 910000001, "Crafted"},
                   {"https://secure.example/", 910000002, "TLS"},
                   {"ftp://ftp.example.org/pub/", 910000003, "Files"}});
  WebSource("s1", 1, "http://127.0.0.1:9/tenki.txt", 2, 0, 1, 0);
  WebSource("s2", 1, "http://127.0.0.1:9/tenki.txt", 3, 1, 0, 1);
  WebSource("h1", 3, "x-History-NS4:///alice", 0, 0, 0, 0);
  WebSource("n1", 3, "x-History-XX:///nobody", 0, 0, 0, 0);  // no such reader: left out
  StartAndRun();
  ASSERT_TRUE(WaitFor([&] { return Exists(fakeRecord); }, 60000));

  // The collector got the job path as one word after /AJAM/, in the setup's user folder, with
  // UnderLink set; its job holds one block per URL, the crafted history entry nowhere.
  std::string got = pel::testing::ReadFile(record_);
  const std::string w = jobTemp_;
  EXPECT_NE(got.find("arg /AJAM/" + w + "\\HFWEB.TXT\n"), std::string::npos) << got;
  EXPECT_NE(got.find("cwd " + user_ + "\n"), std::string::npos) << got;
  EXPECT_NE(got.find("underlink 1\n"), std::string::npos) << got;
  const std::string history = "Level: 1\r\nSearchAll: FALSE\r\nImage: TRUE\r\nBackGround: TRUE\r\nFrame: TRUE\r\nMeta: TRUE\r\n";
  const std::string job = "FlagFile: " + w + "\\HFWEB.FLG\r\nLogFile: " + w + "\\HFWEB.LOG\r\nSaveDir: " + save_ + "\r\n" +
                          "URL: ftp://ftp.example.org/pub/\r\n" + history + "URL: http://127.0.0.1:9/rekishi.txt\r\n" +
                          history + "URL: http://127.0.0.1:9/tenki.txt\r\nLevel: 3\r\nSearchAll: TRUE\r\nImage: TRUE\r\n" +
                          "BackGround: FALSE\r\nFrame: TRUE\r\nMeta: FALSE\r\n";
  EXPECT_EQ(got.substr(got.find("job\n") + 4), job);

  // The list: the box folder, the save folder with its sub-folders, then the box's sources.
  std::string built = pel::testing::ReadFile(fakeRecord);
  EXPECT_NE(built.find("list\n" + boxDir_ + "\nfile:///" + save_ + "\tTRUE\nfile:///D:/Data/doc\tTRUE"),
            std::string::npos)
      << built;
  ASSERT_TRUE(WaitFor([&] { return !PlLWSL_CheckScdRegisted(kScd); }));
  for (const char* name : {"/HFWEB.TXT", "/HFWEB.FLG", "/HFWEB.LOG"}) EXPECT_FALSE(Exists(jobTemp_ + name)) << name;
  EXPECT_FALSE(Exists(save_ + "/stale.html"));  // emptied before the collector ran
  EXPECT_TRUE(Exists(save_));
  EXPECT_EQ(UnderLink(), 0u);
  std::string events = pel::testing::ReadFile(pel::win32::EventLogPath());
  EXPECT_NE(events.find("x  SaveDir: /tmp/elsewhere"), std::string::npos) << events;
  EXPECT_NE(events.find("n1: no browser reader"), std::string::npos) << events;
}

// A bookmark folder walked with its sub-folders, and a cache folder that goes straight into the
// list; a box whose only web source is a cache folder starts no collector.
TEST_F(WebStep, BookmarkFoldersAndCacheFolders) {
  const std::string fakeRecord = base_ + "/builder.txt";
  SetText("SOFTWARE\\Pellucrane\\boxclock\\SvcPrefs", "BuildExecFileJP", pel::testing::BinPath("boxclock_fakebuilder"));
  SetText("SOFTWARE\\Pellucrane\\boxclock\\OVPREFS", "TempDir", listDir_);
  setenv("BOXCLOCK_FAKE_RECORD", fakeRecord.c_str(), 1);
  ASSERT_TRUE(sourcepath::Store(kBox, {}));
  NetscapeHistory({}, "<TITLE>B</TITLE><DL><H3>News</H3><DL><A HREF=\"http://127.0.0.1:9/news1\">1</A><H3>Sub</H3><DL>"
                      "<A HREF=\"http://127.0.0.1:9/news/sub\">s</A></DL></DL><A HREF=\"http://127.0.0.1:9/top\">t</A></DL>");
  SetText(kBrowser, "x-Cache-NS4", "NS4");
  const std::string cacheLine = "file:///" + base_ + "/alice/Cache\tTRUE\n";
  WebSource("c1", 4, "x-Cache-NS4:///alice", 0, 0, 0, 0);
  StartAndRun(kScdInterval);
  ASSERT_TRUE(WaitFor([&] { return Exists(fakeRecord); }, 60000));
  std::string built = pel::testing::ReadFile(fakeRecord);
  EXPECT_NE(built.find("list\n" + boxDir_ + "\n" + cacheLine), std::string::npos) << built;
  EXPECT_EQ(built.find("/save"), std::string::npos) << built;
  EXPECT_FALSE(Exists(record_));  // no collector ran
  const std::string log = pel::StatePath("eventlog/boxclock.LOG");
  ASSERT_TRUE(WaitFor([&] { return Exists(log) && !pel::testing::ReadFile(log).empty(); }));  // the run has ended

  unlink(fakeRecord.c_str());
  WebSource("b1", 2, "x-Bookmark-NS4:///alice\nNews", 2, 0, 0, 0);
  HKEY key = PlLWSL_DBOpenSubKeyWebSrc(kBox, "b1", KEY_WRITE);
  PlLWSL_StoreDBWebSrcSubFolder(key, 1);
  RegCloseKey(key);
  DWORD_PTR answer = 0;
  SendMessageTimeoutA(hwnd_, boxclock::kSchedulerCommand, 6, kScd, SMTO_NORMAL, 20000, &answer);
  ASSERT_TRUE(WaitFor([&] { return Exists(fakeRecord); }, 60000));
  std::string got = pel::testing::ReadFile(record_);
  EXPECT_NE(got.find("URL: http://127.0.0.1:9/news1\r\nLevel: 2\r\n"), std::string::npos) << got;
  EXPECT_NE(got.find("URL: http://127.0.0.1:9/news/sub\r\nLevel: 2\r\n"), std::string::npos) << got;
  EXPECT_EQ(got.find("/top"), std::string::npos) << got;  // outside the folder
  built = pel::testing::ReadFile(fakeRecord);
  EXPECT_NE(built.find("list\n" + boxDir_ + "\n" + cacheLine + "file:///" + save_ + "\tTRUE\n"), std::string::npos)
      << built;
}

// A reader with Link finds the bookmark folder from the stored address alone.
TEST_F(WebStep, FavouritesFolderFoundByItsAddressAlone) {
  const std::string fakeRecord = base_ + "/builder.txt";
  SetText("SOFTWARE\\Pellucrane\\boxclock\\SvcPrefs", "BuildExecFileJP", pel::testing::BinPath("boxclock_fakebuilder"));
  SetText("SOFTWARE\\Pellucrane\\boxclock\\OVPREFS", "TempDir", listDir_);
  setenv("BOXCLOCK_FAKE_RECORD", fakeRecord.c_str(), 1);
  ASSERT_TRUE(sourcepath::Store(kBox, {}));
  const std::string exe = base_ + "/iexplore.exe", favourites = base_ + "/Favorites";
  pel::testing::WriteFile(exe, "MZ");
  pel::testing::WriteFile(exe + ".version", "FileVersion=5.0.2919.6304\n");
  SetText("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE", "", exe);
  mkdir(favourites.c_str(), 0700);
  mkdir((favourites + "/News").c_str(), 0700);
  pel::testing::WriteFile(favourites + "/News/a.url", "[InternetShortcut]\r\nURL=http://127.0.0.1:9/fav-a\r\n");
  pel::testing::WriteFile(favourites + "/top.url", "[InternetShortcut]\r\nURL=http://127.0.0.1:9/fav-top\r\n");
  SetText("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Favorites", favourites,
          HKEY_CURRENT_USER);
  SetText(kBrowser, "x-Bookmark-IE", "IE");
  SetText((std::string(kBrowser) + "\\IE").c_str(), "Path", pel::testing::BinPath("browsenotes-ie.dll"));
  SetDword((std::string(kBrowser) + "\\IE").c_str(), "Link", 1);
  WebSource("f1", 2, "x-Bookmark-IE:///\nNews", 2, 0, 0, 0);
  StartAndRun();
  ASSERT_TRUE(WaitFor([&] { return Exists(fakeRecord); }, 60000));
  std::string got = pel::testing::ReadFile(record_);
  EXPECT_NE(got.find("URL: http://127.0.0.1:9/fav-a\r\nLevel: 2\r\n"), std::string::npos) << got;
  EXPECT_EQ(got.find("fav-top"), std::string::npos) << got;
}

// A collector that is already running is waited for before the job is written.
TEST_F(WebStep, RunningCollectorIsWaitedFor) {
  const std::string fakeRecord = base_ + "/builder.txt";
  SetText("SOFTWARE\\Pellucrane\\boxclock\\SvcPrefs", "BuildExecFileJP", pel::testing::BinPath("boxclock_fakebuilder"));
  SetText("SOFTWARE\\Pellucrane\\boxclock\\OVPREFS", "TempDir", listDir_);
  setenv("BOXCLOCK_FAKE_RECORD", fakeRecord.c_str(), 1);
  ASSERT_TRUE(sourcepath::Store(kBox, {}));
  WebSource("s1", 1, "http://127.0.0.1:9/page.txt", 1, 0, 0, 0);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Keelby32ClassName";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND other = CreateWindowExA(0, "Keelby32ClassName", "Deepskiff", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  StartAndRun(kScdInterval);
  Sleep(2500);
  EXPECT_FALSE(Exists(jobTemp_ + "/HFWEB.TXT"));
  EXPECT_FALSE(Exists(record_));
  DestroyWindow(other);
  ASSERT_TRUE(WaitFor([&] { return Exists(fakeRecord); }, 60000));
  EXPECT_NE(pel::testing::ReadFile(record_).find("URL: http://127.0.0.1:9/page.txt\r\n"), std::string::npos);
}

TEST_F(WebStep, RoadCollectedPagesAreFoundThroughTheSearchServer) {
  const std::string bin = PEL_BIN_DIR;
  if (access((bin + "/korimo.dic").c_str(), R_OK) != 0 || access((bin + "/ja.clx").c_str(), R_OK) != 0)
    GTEST_SKIP() << "the system dictionary was not built (mecab-ipadic missing)";
  const std::string pages = base_ + "/pages";
  mkdir(pages.c_str(), 0700);
  pel::testing::WriteFile(pages + "/tenki.txt", "今日は晴れの日です。明日は雨が降るでしょう。\n");
  pel::testing::WriteFile(pages + "/rekishi.txt", "城下町の歴史と古いお寺を訪ねる旅の記録です。\n");
  int port = Serve(pages);
  if (port == 0) GTEST_SKIP() << "python3 is not installed";
  ASSERT_EQ(pel::testing::RunProgram({std::string(PEL_SOURCE_ROOT) + "/scripts/register", bin}), 0);
  SetText(kSetup, "Pllib32", base_ + "/log");  // the scheduler's log folder
  SetText(kSetup, "Pllib32User", user_);
  SetText(kSetup, "Internet", collector_);  // the stand-in, not the collector register names
  SetDword(kCollector, "UnderLink", 7, HKEY_CURRENT_USER);
  pel::testing::WriteFile(boxDir_ + "/stdfscan.def",
                          pel::testing::ReadFile(std::string(PEL_SOURCE_ROOT) + "/samples/box/stdfscan.def"));
  pel::testing::WriteFile(boxDir_ + "/Lwspref", "DataPath\t= \"" + boxDir_ + ";" + bin + "\"\n");
  ASSERT_TRUE(sourcepath::Store(kBox, {}));  // web sources only
  const std::string site = "http://127.0.0.1:" + std::to_string(port);
  NetscapeHistory({{site + "/rekishi.txt", 910000000, "History"}});
  WebSource("s1", 1, site + "/tenki.txt", 1, 0, 0, 0);
  WebSource("h1", 3, "x-History-NS4:///alice", 0, 0, 0, 0);
  StartAndRun(kScdInterval);
  const std::string log = pel::StatePath("eventlog/boxclock.LOG");
  ASSERT_TRUE(WaitFor([&] { return Exists(log) && !pel::testing::ReadFile(log).empty(); }, 240000));
  EXPECT_EQ(PlLWSL_GetScdEndCode(kScd), 100) << pel::testing::ReadFile(log);
  EXPECT_EQ(UnderLink(), 1u);  // a non-zero value before comes back as 1
  EXPECT_TRUE(Exists(save_ + "/tenki.txt"));
  EXPECT_TRUE(Exists(save_ + "/rekishi.txt"));

  for (const auto& [query, file] : {std::pair{u8"晴れの日の天気", "tenki.txt"}, {u8"城下町の歴史", "rekishi.txt"}}) {
    auto run = pel::testing::RunCaptured({pel::testing::BinPath("vixquery"), "--db", boxDir_, U8(query)}, base_);
    ASSERT_EQ(run.code, 0) << run.err;
    size_t first = run.out.find("\n1\t") == std::string::npos ? run.out.find("1\t") : run.out.find("\n1\t") + 1;
    ASSERT_NE(first, std::string::npos) << run.out;
    std::string row = run.out.substr(first, run.out.find('\n', first) - first);
    EXPECT_NE(row.find(file), std::string::npos) << run.out;
  }
}

// The same road with the real collector where scripts/register puts it: deepskiff crawls the
// box's web source into the save folder (one folder per server), the builder indexes that
// folder (its HTML pages, marker and all), and the search server finds the crawled page by one
// of its words.
TEST_F(WebStep, RoadWithTheRealCollector) {
  const std::string bin = PEL_BIN_DIR;
  if (access((bin + "/korimo.dic").c_str(), R_OK) != 0 || access((bin + "/ja.clx").c_str(), R_OK) != 0)
    GTEST_SKIP() << "the system dictionary was not built (mecab-ipadic missing)";
  setenv("PELLUCRANE_HEADLESS", "1", 1);
  const std::string pages = base_ + "/pages";
  mkdir(pages.c_str(), 0700);
  pel::testing::WriteFile(pages + "/index.html",
                          "<html><title>Tenki</title><a href=\"tenki.html\">tenki</a></html>\n");
  pel::testing::WriteFile(pages + "/tenki.html",
                          "<html><title>Tenki</title><body>今日は晴れの日です。明日は雨が降るでしょう。</body></html>\n");
  int port = Serve(pages);
  if (port == 0) GTEST_SKIP() << "python3 is not installed";
  ASSERT_EQ(pel::testing::RunProgram({std::string(PEL_SOURCE_ROOT) + "/scripts/register", bin}), 0);
  SetText(kSetup, "Pllib32", base_ + "/log");
  SetText(kSetup, "Pllib32User", user_);
  pel::testing::WriteFile(boxDir_ + "/stdfscan.def",
                          pel::testing::ReadFile(std::string(PEL_SOURCE_ROOT) + "/samples/box/stdfscan.def"));
  pel::testing::WriteFile(boxDir_ + "/Lwspref", "DataPath\t= \"" + boxDir_ + ";" + bin + "\"\n");
  ASSERT_TRUE(sourcepath::Store(kBox, {}));
  const std::string site = "http://127.0.0.1:" + std::to_string(port);
  WebSource("s1", 1, site + "/", 2, 0, 0, 0);
  StartAndRun(kScdInterval);
  const std::string log = pel::StatePath("eventlog/boxclock.LOG");
  ASSERT_TRUE(WaitFor([&] { return Exists(log) && !pel::testing::ReadFile(log).empty(); }, 240000));
  EXPECT_EQ(PlLWSL_GetScdEndCode(kScd), 100) << pel::testing::ReadFile(log);
  EXPECT_FALSE(Exists(record_));  // the stand-in never ran
  const std::string host = save_ + "/127.0.0.1_" + std::to_string(port);
  ASSERT_TRUE(Exists(host + "/index$.html"));
  EXPECT_EQ(pel::testing::ReadFile(host + "/index$.html").rfind("<SKIFFBASE HREF=\"" + site + "/\">", 0), 0u);
  ASSERT_TRUE(Exists(host + "/tenki.html"));  // reached through the start page's link
  auto run = pel::testing::RunCaptured({pel::testing::BinPath("vixquery"), "--db", boxDir_, U8(u8"晴れの日の天気")}, base_);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("tenki.html"), std::string::npos) << run.out;
}
