// The Netscape reader over a profile written by the test: the browser's registry keys, its
// registry file nsreg.dat (or the Users key before 4.5), prefs.js, a bookmark file exported by
// buku, the cache index FAT.DB and the history netscape.hst, in the layouts the reader reads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>

#include "browsenotes/brw.h"
#include "formats.h"
#include "nsfixture.h"
#include "pel/regfixture.h"
#include "pel/testing.h"
#include "win32/windows.h"

namespace {

using pel::testing::U8;
constexpr auto SetString = pel::testing::SetRegString;

using nsfixture::Put16;
using nsfixture::Put32;
using nsfixture::PutPairs;
using nsfixture::RegistryFile;

// FAT.DB: page 1 holds an "INT_" key and two cache entries.
std::string CacheIndex() {
  std::string file(8192, '\0'), page(4096, '\0');
  auto key = [&](uint16_t at, const char* tag, const std::string& url) {
    std::memcpy(&page[at], tag, 4);
    Put32(page, at + 4, static_cast<uint32_t>(url.size() + 1));
    std::memcpy(&page[at + 8], url.c_str(), url.size());
  };
  auto data = [&](uint16_t at, uint32_t time, const std::string& name) {
    Put32(page, at + 12, time);
    Put32(page, at + 29, static_cast<uint32_t>(name.size() + 1));
    std::memcpy(&page[at + 33], name.c_str(), name.size());
  };
  key(100, "INT_", "internal");
  data(300, 1, "none");
  key(500, "\x01\0\0\0", "http://www.example.org/a.html");
  data(700, 900000000, "M0A1B2C3.htm");
  key(1000, "\x01\0\0\0", "http://www.example.org/b.gif");
  data(1200, 900000100, "M0FFFF.gif");
  PutPairs(page, {{100, 300}, {500, 700}, {1000, 1200}});
  file.replace(4096, 4096, page);
  return file;
}

std::string HistoryFile() {
  return nsfixture::HistoryFile({{"http://www.example.org/visited.html", 910000000, "Visited page"},
                                 {"http://www.example.net/", 910000500, ""}});
}

// A bookmark file as buku exports it, run in a data folder of its own; "" when buku is missing.
std::string BukuExport(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& links) {
  if (access("/usr/bin/buku", X_OK) != 0) return "";
  mkdir(folder.c_str(), 0700);
  std::vector<std::string> env = {"XDG_DATA_HOME=" + folder, "HOME=" + folder, "PATH=/usr/bin:/bin"};
  pel::testing::RunOptions options;
  options.environment = &env;
  options.feedInput = true;
  for (const auto& [url, title] : links) {
    auto run = pel::testing::RunCaptured({"/usr/bin/buku", "--nostdin", "--nc", "-a", url, "--title", title, "--tag", "t"},
                                         folder, options);
    if (run.code != 0) return "";
  }
  auto run = pel::testing::RunCaptured({"/usr/bin/buku", "--nostdin", "--nc", "-e", folder + "/export.html"}, folder, options);
  return run.code == 0 ? pel::testing::ReadFile(folder + "/export.html") : "";
}

class NetscapeProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = dir_.path();
    install_ = base_ + "/Netscape";
    mkdir(install_.c_str(), 0700);
    mkdir((install_ + "/Program").c_str(), 0700);
    pel::testing::WriteFile(install_ + "/Program/netscape.exe", "MZ");
    SetVersion("4.70.0.1");
    const std::string settings = "SOFTWARE\\Netscape\\Netscape Navigator";
    SetString(HKEY_LOCAL_MACHINE, settings, "CurrentVersion", "4.7 (ja)");
    SetString(HKEY_LOCAL_MACHINE, settings + "\\4.7 (ja)\\Main", "Install Directory", install_);
    SetString(HKEY_CURRENT_USER, settings, "Ignored", "1");
    char windows[MAX_PATH] = {};
    ASSERT_GT(GetWindowsDirectoryA(windows, sizeof windows), 0u);
    windows_ = windows;
    mkdir(windows_.c_str(), 0700);
  }
  void SetVersion(const std::string& v) {
    pel::testing::WriteFile(install_ + "/Program/netscape.exe.version", "FileVersion=" + v + "\n");
  }
  // Profile alice: prefs.js names the bookmark file (with doubled backslashes) and the cache.
  void WriteAlice(const std::string& bookmarks) {
    alice_ = base_ + "/alice";
    mkdir(alice_.c_str(), 0700);
    mkdir((alice_ + "/cache4").c_str(), 0700);
    pel::testing::WriteFile(alice_ + "/bm.htm", bookmarks);
    pel::testing::WriteFile(alice_ + "/prefs.js",
                            "// Mozilla User Preferences\r\n"
                            "user_pref(\"browser.bookmark_location\", \"" + alice_ + "\\\\bm.htm\");\r\n"
                            "user_pref(\"browser.cache.directory\", \"" + alice_ + "\\\\cache4\");\r\n");
    pel::testing::WriteFile(alice_ + "/cache4/FAT.DB", CacheIndex());
    pel::testing::WriteFile(alice_ + "/cache4/M0A1B2C3.htm", std::string(1234, 'x'));
    pel::testing::WriteFile(alice_ + "/netscape.hst", HistoryFile());
  }

  pel::testing::ScratchDir dir_;
  std::string base_, install_, windows_, alice_;
};

struct Api {
  HMODULE lib = nullptr;
  BRW_Initialize_t initialize;
  BRW_OpenRootFolder_t open;
  BRW_CloseRootFolder_t close;
  BRW_GetAccountCount_t accountCount;
  BRW_GetAccountFromName_t accountFromName;
  BRW_GetChildFolder_t child;
  BRW_FindFolder_t fromUrl, fromName;
  BRW_GetItemText_t name, url, path;
  BRW_GetItemNumber_t type, bookmarks;
  BRW_GetFolder_t cacheFolder, historyFolder;
  BRW_GetCount_t cacheCount, historyCount;
  BRW_GetEntryText_t cacheUrl, cacheFile, historyUrl, historyTitle;
  BRW_GetEntryNumber_t cacheSize, historyTime;
  BRW_GetName_t browserName, shortName;

  explicit Api(const std::string& file) {
    lib = LoadLibraryA(file.c_str());
    if (!lib) return;
    auto f = [&](const char* n) { return GetProcAddress(lib, n); };
    initialize = reinterpret_cast<BRW_Initialize_t>(f("BRW_Initialize"));
    open = reinterpret_cast<BRW_OpenRootFolder_t>(f("BRW_OpenRootFolder"));
    close = reinterpret_cast<BRW_CloseRootFolder_t>(f("BRW_CloseRootFolder"));
    accountCount = reinterpret_cast<BRW_GetAccountCount_t>(f("BRW_GetAccountCount"));
    accountFromName = reinterpret_cast<BRW_GetAccountFromName_t>(f("BRW_GetAccountFromName"));
    child = reinterpret_cast<BRW_GetChildFolder_t>(f("BRW_GetChildFolder"));
    fromUrl = reinterpret_cast<BRW_FindFolder_t>(f("BRW_GetChildFolderFromURL"));
    fromName = reinterpret_cast<BRW_FindFolder_t>(f("BRW_GetChildFolderFromName"));
    name = reinterpret_cast<BRW_GetItemText_t>(f("BRW_GetFolderName"));
    url = reinterpret_cast<BRW_GetItemText_t>(f("BRW_GetURL"));
    path = reinterpret_cast<BRW_GetItemText_t>(f("BRW_GetFullPath"));
    type = reinterpret_cast<BRW_GetItemNumber_t>(f("BRW_GetFolderType"));
    bookmarks = reinterpret_cast<BRW_GetItemNumber_t>(f("BRW_GetBookmarkCount"));
    cacheFolder = reinterpret_cast<BRW_GetFolder_t>(f("BRW_GetCacheFolder"));
    historyFolder = reinterpret_cast<BRW_GetFolder_t>(f("BRW_GetHistoryFolder"));
    cacheCount = reinterpret_cast<BRW_GetCount_t>(f("BRW_GetCacheCount"));
    historyCount = reinterpret_cast<BRW_GetCount_t>(f("BRW_GetHistoryCount"));
    cacheUrl = reinterpret_cast<BRW_GetEntryText_t>(f("BRW_GetCacheURL"));
    cacheFile = reinterpret_cast<BRW_GetEntryText_t>(f("BRW_GetCacheFileName"));
    historyUrl = reinterpret_cast<BRW_GetEntryText_t>(f("BRW_GetHistoryURL"));
    historyTitle = reinterpret_cast<BRW_GetEntryText_t>(f("BRW_GetHistoryTitle"));
    cacheSize = reinterpret_cast<BRW_GetEntryNumber_t>(f("BRW_GetCacheFileSize"));
    historyTime = reinterpret_cast<BRW_GetEntryNumber_t>(f("BRW_GetHistoryTime"));
    browserName = reinterpret_cast<BRW_GetName_t>(f("BRW_GetBrowserName"));
    shortName = reinterpret_cast<BRW_GetName_t>(f("BRW_GetShortBrowserName"));
  }
  ~Api() {
    if (lib) FreeLibrary(lib);
  }
  std::string Text(BRW_GetItemText_t f, BRWHANDLE item) {
    char buf[4096] = {};
    f(item, buf);
    return buf;
  }
  std::string Entry(BRW_GetEntryText_t f, BRWHANDLE folder, int index) {
    char buf[4096] = {};
    f(folder, index, buf);
    return buf;
  }
};

// The registry form of the library name, as the plug-in list stores it.
std::string DllName() { return pel::testing::BinPath("browsenotes-netscape.dll"); }

}  // namespace

TEST_F(NetscapeProfile, DumpShowsTheAccountWithThreeFoldersAndMergedHeadings) {
  // Two buku databases exported into one file: two headings of the same text at the top level.
  std::vector<std::pair<std::string, std::string>> a, b;
  for (int i = 1; i <= 7; ++i) a.push_back({"http://127.0.0.1:9/a" + std::to_string(i), "A page " + std::to_string(i)});
  for (int i = 1; i <= 5; ++i) b.push_back({"http://127.0.0.1:9/b" + std::to_string(i), "B page " + std::to_string(i)});
  std::string first = BukuExport(base_ + "/bukuA", a), second = BukuExport(base_ + "/bukuB", b);
  if (first.empty() || second.empty()) GTEST_SKIP() << "buku is not installed (scripts/setup)";
  size_t from = second.find("    <DT><H3"), to = second.rfind("</DL><p>");
  size_t at = first.rfind("</DL><p>");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(at, std::string::npos);
  first.insert(at, second.substr(from, to - from));
  WriteAlice(first);
  pel::testing::WriteFile(windows_ + "/nsreg.dat", RegistryFile({{"alice", alice_}, {"bob", base_ + "/bob"}}));

  auto run = pel::testing::RunCaptured({pel::testing::BinPath("brw-dump"), "browsenotes-netscape.so"}, base_);
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string& out = run.out;
  EXPECT_NE(out.find("browser\tNetscape Communicator 4.7\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n  account\talice\t\t" + alice_ + "\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("bob"), std::string::npos) << out;  // no prefs.js: not a profile
  EXPECT_NE(out.find("\n    folder\tBookmarks (12)\tx-Bookmark-NS4:///alice\t\n"), std::string::npos) << out;
  size_t heading = out.find("\n      folder\tbuku bookmarks (12)\tx-Bookmark-NS4:///alice\\nbuku bookmarks\t\n");
  EXPECT_NE(heading, std::string::npos) << out;
  EXPECT_EQ(out.find("buku bookmarks (", heading + 20), std::string::npos) << out;
  EXPECT_LT(out.find("A page 7"), out.find("B page 1"));
  EXPECT_NE(out.find("\n        bookmark\tB page 5\thttp://127.0.0.1:9/b5\t\n"), std::string::npos) << out;
  EXPECT_NE(out.find(U8(u8"\n    cache\tｷｬｯｼｭ\tx-Cache-NS4:///alice\t") + alice_ + "\\\\cache4\n"), std::string::npos) << out;
  EXPECT_NE(out.find("entry\thttp://www.example.org/a.html\tM0A1B2C3.htm\t1234\t900000000\n"), std::string::npos) << out;
  EXPECT_NE(out.find("entry\thttp://www.example.org/b.gif\tM0FFFF.gif\t0\t900000100\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("internal"), std::string::npos) << out;
  EXPECT_NE(out.find(U8(u8"\n    history\t履歴\tx-History-NS4:///alice\t") + alice_ + "\\netscape.hst\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("entry\thttp://www.example.org/visited.html\tVisited page\t910000000\n"), std::string::npos) << out;

  // The registry's "...dll" name loads the same reader.
  Api api(DllName());
  ASSERT_NE(api.lib, nullptr) << GetLastError();
  EXPECT_EQ(GetProcAddress(api.lib, MAKEINTRESOURCEA(32)), GetProcAddress(api.lib, "BRW_Initialize"));
  ASSERT_EQ(api.initialize(), 1);
  BRWHANDLE root = api.open(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(api.accountCount(root), 1);
  BRWHANDLE alice = api.accountFromName(root, "alice");
  ASSERT_NE(alice, nullptr);
  EXPECT_EQ(api.accountFromName(root, "Alice"), nullptr);
  EXPECT_EQ(api.accountFromName(alice, "alice"), nullptr);  // only a root has accounts
  BRWHANDLE bookmarks = api.child(alice, 0);
  BRWHANDLE folder = api.fromUrl(bookmarks, "x-Bookmark-NS4:///alice\nbuku bookmarks");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(api.bookmarks(folder), 12);
  EXPECT_EQ(api.fromName(bookmarks, "buku bookmarks"), folder);
  EXPECT_EQ(api.url(folder, nullptr), static_cast<int>(std::strlen("x-Bookmark-NS4:///alice\nbuku bookmarks")));
  EXPECT_EQ(api.path(folder, nullptr), 1);  // an empty path counts its terminator
  EXPECT_EQ(api.bookmarks(api.cacheFolder(alice)), -1);
  BRWHANDLE history = api.historyFolder(alice);
  EXPECT_EQ(api.type(history), 5);
  EXPECT_EQ(api.historyCount(history), 2);
  EXPECT_EQ(api.historyUrl(history, 2, nullptr), -1);
  EXPECT_EQ(api.historyUrl(history, -1, nullptr), -1);
  EXPECT_EQ(api.historyUrl(history, 1, nullptr), static_cast<int>(std::strlen("http://www.example.net/")));
  EXPECT_EQ(api.historyCount(api.cacheFolder(alice)), -1);  // not a history folder
  api.close(root);
  EXPECT_EQ(api.type(folder), -1);  // a closed tree's handles answer as null ones
}

TEST_F(NetscapeProfile, VersionsAndProfilesBeforeFourFive) {
  struct {
    const char* version;
    int answer;
  } const cases[] = {{"4.8.0.0", 1}, {"4.79.0.0", 1}, {"4.80.0.0", 0}, {"4.10.0.0", 0}, {"4.50", 1}, {"5.0", 0}};
  Api api(DllName());
  ASSERT_NE(api.lib, nullptr);
  for (const auto& c : cases) {
    SetVersion(c.version);
    EXPECT_EQ(api.initialize(), c.answer) << c.version;
  }
  char buf[64] = {};
  api.shortName(buf);
  EXPECT_STREQ(buf, "Communicator4.7");

  // 4.08: profiles from the Users key; one without DirRoot is left out.
  SetVersion("4.8.0.0");
  ASSERT_EQ(api.initialize(), 1);
  WriteAlice("<TITLE>Mine</TITLE><DL><p><DT><A HREF=\"http://a/\">a</A></DL><p>");
  SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Netscape\\Netscape Navigator\\Users\\alice", "DirRoot", alice_);
  SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Netscape\\Netscape Navigator\\Users\\carol", "Other", "x");
  BRWHANDLE root = api.open(0);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(api.accountCount(root), 1);
  BRWHANDLE alice = api.child(root, 0);
  EXPECT_EQ(api.Text(api.name, alice), "alice");
  EXPECT_EQ(api.Text(api.name, api.child(alice, 0)), "Mine");
  EXPECT_EQ(api.cacheCount(api.cacheFolder(alice)), 2);
  EXPECT_EQ(api.cacheSize(api.cacheFolder(alice), 0), 1234);
  api.close(root);

  // 4.5 on without the browser's user key: no tree.
  SetVersion("4.70.0.0");
  ASSERT_EQ(api.initialize(), 1);
  RegDeleteKeyA(HKEY_CURRENT_USER, "SOFTWARE\\Netscape\\Netscape Navigator");
  EXPECT_EQ(api.open(0), nullptr);
}

TEST(NetscapeBookmarks, ParserCases) {
  struct Case {
    const char* file;
    int answer;
    const char* tree;  // name (count) [children]
  } const cases[] = {
      // Two headings of one text at one level: one folder holding both lists' links in file order.
      {"<TITLE>B</TITLE><DL><p><DT><H3 A=1>News</H3><DL><p><DT><A HREF=\"u1\">one</A></DL><p>"
       "<DT><H3>News</H3><DL><DT><A HREF=\"u2\">two</A></DL></DL>",
       1, "B(2)[News(2)[one two]]"},
      // A list after no heading has an empty name.
      {"<DL><DL><A HREF=\"u\">x</A></DL></DL>", 1, "R(1)[(1)[x]]"},
      // A NAME anchor fails the parse: the folder being parsed is dropped.
      {"<title>T</title><DL><A HREF=\"k\">keep</A><H3>F</H3><DL><A HREF=\"l\">lost</A><A NAME=\"n\">n</A></DL></DL>", 0,
       "T(1)[keep]"},
      // A TT tag before the list fails the load.
      {"<TT>x</TT><DL><A HREF=\"u\">x</A></DL>", 0, "R(0)[]"},
      // A closing window broken by "<" and a heading with a "<" inside.
      {"<DL><H3>a<b</H3><DL><A HREF=\"u\">t<</A></DL></DL>", 1, "R(1)[a<b(1)[t<]]"},
      {"<DL><A HREF=\"u\">unterminated", 0, "R(0)[]"},
  };
  std::function<std::string(brw::CTreeItem*)> show = [&](brw::CTreeItem* item) {
    std::string s = item->name;
    if (item->GetFolderType() == 2) {
      s += "(" + std::to_string(item->GetBookmarkCount()) + ")[";
      for (size_t i = 0; i < item->children.size(); ++i) s += (i ? " " : "") + show(item->children[i].get());
      s += "]";
    }
    return s;
  };
  for (const auto& c : cases) {
    brw::CBookmarkFolderItem root;
    root.name = "R";
    root.url = "x-Bookmark-NS4:///p";
    EXPECT_EQ(brwns::ParseBookmarkFile(c.file, &root), c.answer) << c.file;
    EXPECT_EQ(show(&root), c.tree) << c.file;
  }
  // Subfolder addresses extend their parent's by a line feed and the heading.
  brw::CBookmarkFolderItem root;
  root.url = "x-Bookmark-NS4:///p";
  brwns::ParseBookmarkFile("<DL><H3>A</H3><DL><H3>B</H3><DL><A HREF=\"u\">x</A></DL></DL><H3>AB</H3><DL></DL></DL>",
                           &root);
  EXPECT_EQ(root.FindChild("x-Bookmark-NS4:///p\nA\nB", 0)->name, "B");
  // "…\nAB" starts with "…\nA": the search descends into A and finds nothing there.
  EXPECT_EQ(root.FindChild("x-Bookmark-NS4:///p\nAB", 0), nullptr);
  EXPECT_EQ(root.FindChild("AB", 1)->name, "AB");
}

TEST(NetscapeFiles, PrefsRegistryFileAndIndexes) {
  brwns::Prefs p = brwns::ParsePrefs(
      "user_pref(\"browser.cache.directory\", \"C:\\\\NS\\\\Cache\");\n"
      "user_pref(\"browser.bookmark_location\", \"C:\\\\one.htm\");\n"
      "user_pref(\"browser.bookmark_location\", \"C:\\\\two.htm\");\n");
  EXPECT_EQ(p.cacheFolder, "C:\\\\NS\\\\Cache");  // as written
  EXPECT_EQ(p.bookmarkFile, "C:\\\\two.htm");     // the later line wins
  EXPECT_EQ(brw::CollapseDoubledBackslashes("C:\\\\x\\\\y"), "C:\\x\\y");
  EXPECT_EQ(brw::CollapseDoubledBackslashes("\x95\\\\"), "\x95\\\\");  // a trail byte, then one separator

  std::string reg = RegistryFile({{"alice", "C:\\P\\alice"}, {"\xc3\xa9t\xc3\xa9", "C:\\P\\ete"}});
  EXPECT_EQ(brwns::RegistryFileSubkeys(reg, "Users"), (std::vector<std::string>{"alice", "\xe9t\xe9"}));
  EXPECT_EQ(brwns::RegistryFileValue(reg, "Users\\alice", "ProfileLocation"), "C:\\P\\alice");
  EXPECT_EQ(brwns::RegistryFileValue(reg, "Users\\nobody", "ProfileLocation"), "");
  EXPECT_TRUE(brwns::RegistryFileSubkeys(reg.substr(0, 40), "Users").empty());  // cut short
  std::string cycle = reg;
  Put32(cycle, brw::U32At(reg, brw::U32At(reg, brw::U32At(reg, 12) + 16) + 16) + 12,
        brw::U32At(reg, brw::U32At(reg, brw::U32At(reg, 12) + 16) + 16));  // the first profile names itself next
  EXPECT_EQ(brwns::RegistryFileSubkeys(cycle, "Users").size(), 1u);  // a chain that comes back ends

  auto cache = brwns::ParseCacheIndex(CacheIndex(), "");
  ASSERT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache[1].url, "http://www.example.org/b.gif");
  // A pair pointing past the page ends that page.
  std::string bad = CacheIndex();
  Put16(bad, 4096 + 6, 5000);
  EXPECT_EQ(brwns::ParseCacheIndex(bad, "").size(), 0u);
  EXPECT_EQ(brwns::ParseHistory(HistoryFile()).size(), 2u);
  EXPECT_EQ(brwns::ParseHistory(HistoryFile().substr(0, 8000)).size(), 0u);  // no whole page
}
