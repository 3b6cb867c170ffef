// The Internet Explorer reader over a profile written by the test: the registry keys, a
// favourites folder of shortcut files, index.dat containers laid out as the cache-file format
// documentation describes (checked against msiecfexport where it is installed) and the
// version-3 record files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "browsenotes/brw.h"
#include "formats.h"
#include "pel/regfixture.h"
#include "pel/testing.h"
#include "win32/windows.h"

namespace {

using pel::testing::U8;
constexpr auto SetString = pel::testing::SetRegString;

constexpr char kCurrent[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

void Put16(std::string& b, size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); }
void Put32(std::string& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }

struct Record {
  std::string location, file;  // file empty: none (history)
  uint32_t folder = 0;
  std::string data;
};

// An index.dat container of format "4.7" or "5.2": header, cache folder table, allocation
// bitmap, one hash table page and the URL records from offset 20480.
std::string Container(const std::string& format, const std::vector<std::string>& folders,
                      const std::vector<Record>& records) {
  const size_t words = format == "4.7" ? 56 : 52;
  std::string body;
  std::vector<uint32_t> offsets;
  for (const auto& r : records) {
    std::string rec(512, '\0');
    std::memcpy(&rec[0], "URL ", 4);
    Put32(rec, 8, 0xD53E8000u);
    Put32(rec, 12, 0x01C00000u);
    Put32(rec, 16, 0xD53E8000u);  // primary time
    Put32(rec, 20, 0x01C00000u);
    size_t loc = 0x68, name = loc + r.location.size() + 1, data = name + (r.file.empty() ? 0 : r.file.size() + 1);
    std::memcpy(&rec[loc], r.location.data(), r.location.size());
    if (!r.file.empty()) std::memcpy(&rec[name], r.file.data(), r.file.size());
    std::memcpy(&rec[data], r.data.data(), r.data.size());
    Put32(rec, words, static_cast<uint32_t>(loc));
    Put32(rec, words + 4, r.folder);
    Put32(rec, words + 8, r.file.empty() ? 0 : static_cast<uint32_t>(name));
    Put32(rec, words + 16, static_cast<uint32_t>(data));
    Put32(rec, words + 20, static_cast<uint32_t>(r.data.size()));
    size_t blocks = (data + r.data.size() + 127) / 128;
    rec.resize(blocks * 128);
    Put32(rec, 4, static_cast<uint32_t>(blocks));
    offsets.push_back(static_cast<uint32_t>(20480 + body.size()));
    body += rec;
  }
  size_t size = (20480 + body.size() + 16383) / 16384 * 16384;
  std::string h(size, '\0');
  std::string signature = "Client UrlCache MMF Ver " + format;
  std::memcpy(&h[0], signature.data(), signature.size());
  size_t used = (4096 + body.size()) / 128;
  Put32(h, 28, static_cast<uint32_t>(size));
  Put32(h, 32, 16384);
  Put32(h, 36, static_cast<uint32_t>((size - 16384) / 128));
  Put32(h, 40, static_cast<uint32_t>(used));
  Put32(h, 72, static_cast<uint32_t>(folders.size()));
  for (size_t i = 0; i < folders.size(); ++i) {
    Put32(h, 76 + 12 * i, 1);
    std::memcpy(&h[80 + 12 * i], folders[i].data(), std::min<size_t>(8, folders[i].size()));
  }
  for (size_t b = 0; b < used; ++b) h[0x250 + b / 8] = static_cast<char>(h[0x250 + b / 8] | (1 << (b % 8)));
  std::memcpy(&h[16384], "HASH", 4);
  Put32(h, 16388, 32);
  for (size_t i = 0; i < offsets.size(); ++i) {
    Put32(h, 16400 + 8 * i, static_cast<uint32_t>(0x1000 + 0x40 * i));
    Put32(h, 16404 + 8 * i, offsets[i]);
  }
  h.replace(20480, body.size(), body);
  return h;
}

// A history record's data: the skip word, then the title block (length, tag 0x1E10, text).
std::string TitleData(const std::string& title) {
  std::string d(8, '\0');
  Put16(d, 0, 8);
  std::string block(4, '\0');
  Put16(block, 0, static_cast<uint16_t>(title.size() + 4 + 1));
  Put16(block, 2, 0x1E10);
  return d + block + title + std::string(1, '\0');
}

// The locations msiecfexport lists for a container, in its order; empty when it is missing.
std::vector<std::string> ExportedLocations(const std::string& file, const std::string& scratch) {
  std::vector<std::string> out;
  if (access("/usr/bin/msiecfexport", X_OK) != 0) return out;
  auto run = pel::testing::RunCaptured({"/usr/bin/msiecfexport", file}, scratch);
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("Location", 0) == 0) out.push_back(line.substr(line.find(": ") + 2));
  return out;
}

struct Api {
  HMODULE lib;
  explicit Api() : lib(LoadLibraryA(pel::testing::BinPath("browsenotes-ie.dll").c_str())) {}
  ~Api() {
    if (lib) FreeLibrary(lib);
  }
  template <typename F>
  F Get(const char* name) {
    return reinterpret_cast<F>(GetProcAddress(lib, name));
  }
  std::vector<std::string> Entries(const char* count, const char* text) {
    std::vector<std::string> out;
    BRWHANDLE none = nullptr;
    int n = Get<BRW_GetCount_t>(count)(none);
    for (int i = 0; i < n; ++i) {
      char buf[4096] = {};
      Get<BRW_GetEntryText_t>(text)(none, i, buf);
      out.push_back(buf);
    }
    return out;
  }
};

class IeProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = dir_.path();
    exe_ = base_ + "/iexplore.exe";
    pel::testing::WriteFile(exe_, "MZ");
    SetVersion("4.72.3110.0");
    SetString(HKEY_LOCAL_MACHINE, std::string(kCurrent) + "\\App Paths\\IEXPLORE.EXE", "", exe_);
    favourites_ = base_ + "/Favorites";
    cache_ = base_ + "/Cache/";
    history_ = base_ + "/History/MSHist01";
    for (const std::string& d : {favourites_, favourites_ + "/B", favourites_ + "/a", favourites_ + "/a/deep",
                                 base_ + "/Cache", cache_ + "ABCDEFGH", base_ + "/History", history_})
      mkdir(d.c_str(), 0700);
    SetString(HKEY_CURRENT_USER, std::string(kCurrent) + "\\Explorer\\Shell Folders", "Favorites", favourites_);
    const std::string cacheKey = std::string(kCurrent) + "\\Internet Settings\\Cache";
    SetString(HKEY_LOCAL_MACHINE, cacheKey + "\\Paths", "Directory", cache_);
    SetString(HKEY_LOCAL_MACHINE, cacheKey + "\\Special Paths\\History", "", cacheKey + "\\History");
    SetString(HKEY_LOCAL_MACHINE, cacheKey + "\\History", "Directory", base_ + "/History");
    SetString(HKEY_CURRENT_USER, cacheKey + "\\Extensible Cache\\MSHist01", "CachePath", history_);
    SetString(HKEY_CURRENT_USER, std::string(kCurrent) + "\\Internet Settings\\5.0\\Cache\\Extensible Cache\\MSHist01",
              "CachePath", history_);
  }
  void SetVersion(const std::string& v) { pel::testing::WriteFile(exe_ + ".version", "FileVersion=" + v + "\n"); }

  pel::testing::ScratchDir dir_;
  std::string base_, exe_, favourites_, cache_, history_;
};

}  // namespace

TEST_F(IeProfile, TreeFavouritesAndContainersAgreeWithTheCacheFileTool) {
  pel::testing::WriteFile(favourites_ + "/c.url", "[InternetShortcut]\r\nURL=http://c.example/\r\n");
  pel::testing::WriteFile(favourites_ + "/B.url", "[DEFAULT]\r\nBASEURL=http://base.example/\r\n[InternetShortcut]\r\n"
                                                  "URL=http://b.example/page\x80rest\r\n");
  pel::testing::WriteFile(favourites_ + "/first.url", "[InternetShortcut]\r\nURL=http://short.example/\r\n"
                                                      "[DEFAULT]\r\nBASEURL=http://base2.example/\r\n");
  pel::testing::WriteFile(favourites_ + "/DeskTop.ini", "URL=http://never.example/\r\n");
  pel::testing::WriteFile(favourites_ + "/note.txt", "no address here\r\n");
  pel::testing::WriteFile(favourites_ + "/a/deep/d.url", "URL=http://d.example/\r\n");
  std::vector<Record> cached = {{"http://www.example.org/a.html", "a[1].htm", 0, "HTTP/1.0 200 OK\r\n\r\n"},
                                {"http://www.example.org/pics/b.gif", "b[1].gif", 0, ""}};
  pel::testing::WriteFile(cache_ + "index.dat", Container("4.7", {"ABCDEFGH"}, cached));
  pel::testing::WriteFile(cache_ + "ABCDEFGH/a[1].htm", std::string(321, 'a'));
  std::vector<Record> visited = {{"Visited: alice@http://www.example.org/h.html", "", 0, TitleData("Hello page")},
                                 {"Visited: alice@http://www.example.net/", "", 0, TitleData("")}};
  pel::testing::WriteFile(history_ + "/index.dat", Container("4.7", {}, visited));

  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  auto run = pel::testing::RunCaptured({pel::testing::BinPath("brw-dump"), "browsenotes-ie.so"}, base_);
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string& out = run.out;
  EXPECT_NE(out.find("browser\tInternet Explorer 4\n"), std::string::npos) << out;
  // Folders a, B before the links B, c, first; a shortcut's last URL line counts.
  const std::string expect =
      U8(u8"  folder\tお気に入り (4)\tx-Bookmark-IE:///\t\n") +
      "    folder\ta (1)\tx-Bookmark-IE:///\\na\t\n"
      "      folder\tdeep (1)\tx-Bookmark-IE:///\\na\\ndeep\t\n"
      "        bookmark\td\thttp://d.example/\t\n"
      "    folder\tB (0)\tx-Bookmark-IE:///\\nB\t\n"
      "    bookmark\tB\thttp://b.example/page\t\n"
      "    bookmark\tc\thttp://c.example/\t\n"
      "    bookmark\tfirst\thttp://base2.example/\t\n" +
      U8(u8"  cache\tｷｬｯｼｭ\tx-Cache-IE:///\t") + cache_ + "\n"
      "    entry\thttp://www.example.org/a.html\ta[1].htm\t321\t";
  EXPECT_NE(out.find(expect), std::string::npos) << out;
  EXPECT_NE(out.find("    entry\thttp://www.example.org/pics/b.gif\tb.gif\t0\t"), std::string::npos) << out;
  EXPECT_NE(out.find(U8(u8"  history\t履歴\tx-History-IE:///\t") + base_ + "/History\n"), std::string::npos) << out;
  EXPECT_NE(out.find("    entry\thttp://www.example.org/h.html\tHello page\t"), std::string::npos) << out;
  EXPECT_EQ(out.find("never.example"), std::string::npos);

  // The same URLs as the cache-file library's own tool lists.
  Api api;
  ASSERT_NE(api.lib, nullptr);
  ASSERT_EQ(api.Get<BRW_Initialize_t>("BRW_Initialize")(), 1);
  BRWHANDLE root = api.Get<BRW_OpenRootFolder_t>("BRW_OpenRootFolder")(0);
  ASSERT_NE(root, nullptr);
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  EXPECT_STREQ(here, cwd);  // the favourites are listed without moving the process
  EXPECT_EQ(api.Get<BRW_GetAccountCount_t>("BRW_GetAccountCount")(root), -1);
  EXPECT_EQ(api.Get<BRW_FindFolder_t>("BRW_GetChildFolderFromURL")(root, "x-Bookmark-IE:///"),
            api.Get<BRW_GetChildFolder_t>("BRW_GetChildFolder")(root, 0));
  BRWHANDLE deep = api.Get<BRW_FindFolder_t>("BRW_GetChildFolderFromURL")(root, "x-Bookmark-IE:///\na\ndeep");
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(api.Get<BRW_GetItemNumber_t>("BRW_GetBookmarkCount")(deep), 1);
  std::vector<std::string> cacheUrls = api.Entries("BRW_GetCacheCount", "BRW_GetCacheURL");
  std::vector<std::string> historyUrls = api.Entries("BRW_GetHistoryCount", "BRW_GetHistoryURL");
  EXPECT_EQ(api.Get<BRW_GetEntryText_t>("BRW_GetCacheURL")(nullptr, 2, nullptr), -1);
  api.Get<BRW_CloseRootFolder_t>("BRW_CloseRootFolder")(root);
  EXPECT_EQ(api.Get<BRW_GetCount_t>("BRW_GetCacheCount")(nullptr), -1);  // no current folder any more

  EXPECT_EQ(cacheUrls, (std::vector<std::string>{"http://www.example.org/a.html", "http://www.example.org/pics/b.gif"}));
  EXPECT_EQ(historyUrls, (std::vector<std::string>{"http://www.example.org/h.html", "http://www.example.net/"}));
  std::vector<std::string> tool = ExportedLocations(cache_ + "index.dat", base_);
  if (tool.empty()) GTEST_SKIP() << "msiecfexport is not installed (scripts/setup)";
  EXPECT_EQ(tool, cacheUrls);
  std::vector<std::string> toolHistory;
  for (const auto& l : ExportedLocations(history_ + "/index.dat", base_)) toolHistory.push_back(l.substr(l.find('@') + 1));
  EXPECT_EQ(toolHistory, historyUrls);
}

TEST_F(IeProfile, VersionFiveContainersReadByTheirOwnLayout) {
  SetVersion("5.0.2919.6304");
  std::vector<Record> cached = {{"http://five.example/x.html", "x[1].html", 0, ""}};
  pel::testing::WriteFile(cache_ + "index.dat", Container("5.2", {"ABCDEFGH"}, cached));
  std::vector<Record> visited = {{"Visited: bob@http://five.example/seen", "", 0, TitleData("Seen")}};
  pel::testing::WriteFile(history_ + "/index.dat", Container("5.2", {}, visited));
  Api api;
  ASSERT_EQ(api.Get<BRW_Initialize_t>("BRW_Initialize")(), 1);
  BRWHANDLE root = api.Get<BRW_OpenRootFolder_t>("BRW_OpenRootFolder")(0);
  EXPECT_EQ(api.Entries("BRW_GetCacheCount", "BRW_GetCacheURL"), (std::vector<std::string>{"http://five.example/x.html"}));
  EXPECT_EQ(api.Entries("BRW_GetCacheCount", "BRW_GetCacheFileName"), (std::vector<std::string>{"x.html"}));
  EXPECT_EQ(api.Entries("BRW_GetHistoryCount", "BRW_GetHistoryTitle"), (std::vector<std::string>{"Seen"}));
  api.Get<BRW_CloseRootFolder_t>("BRW_CloseRootFolder")(root);
  std::vector<std::string> tool = ExportedLocations(cache_ + "index.dat", base_);
  if (tool.empty()) GTEST_SKIP() << "msiecfexport is not installed (scripts/setup)";
  EXPECT_EQ(tool, (std::vector<std::string>{"http://five.example/x.html"}));
}

// Version 3: the cache in four record-file folders named by the registry, the history in the
// history folder's own record files.
TEST_F(IeProfile, VersionThreeRecordFiles) {
  SetVersion("4.70.0.1155");
  const std::string paths = std::string(kCurrent) + "\\Internet Settings\\Cache\\Paths";
  for (int i = 1; i <= 4; ++i) {
    std::string folder = base_ + "/c" + std::to_string(i);
    mkdir(folder.c_str(), 0700);
    SetString(HKEY_LOCAL_MACHINE, paths + "\\path" + std::to_string(i), "CachePath", folder);
  }
  std::string mm(1024 + 2048, '\0');
  Put32(mm, 40, 1);
  Put32(mm, 1024, 1);
  const std::string data("http://v3.example/page.html\0P1.htm", 34);
  std::memcpy(&mm[1024 + 112], data.data(), data.size());
  pel::testing::WriteFile(base_ + "/c2/MM2048.dat", mm);
  pel::testing::WriteFile(base_ + "/c2/P1.htm", "12345");
  std::string hist(1024 + 256, '\0');
  Put32(hist, 40, 1);
  Put32(hist, 1024, 1);
  const std::string visit = "Visited: a@http://v3.example/seen.html";
  std::memcpy(&hist[1024 + 112], visit.data(), visit.size());
  pel::testing::WriteFile(base_ + "/History/MM256.dat", hist);
  Api api;
  ASSERT_EQ(api.Get<BRW_Initialize_t>("BRW_Initialize")(), 1);
  char name[64] = {};
  api.Get<BRW_GetName_t>("BRW_GetShortBrowserName")(name);
  EXPECT_STREQ(name, "IE3");
  BRWHANDLE root = api.Get<BRW_OpenRootFolder_t>("BRW_OpenRootFolder")(0);
  EXPECT_EQ(api.Entries("BRW_GetCacheCount", "BRW_GetCacheFileName"),
            (std::vector<std::string>{base_ + "/c2\\P1.htm"}));
  EXPECT_EQ(api.Get<BRW_GetEntryNumber_t>("BRW_GetCacheFileSize")(nullptr, 0), 5);
  EXPECT_EQ(api.Entries("BRW_GetHistoryCount", "BRW_GetHistoryURL"),
            (std::vector<std::string>{"http://v3.example/seen.html"}));
  EXPECT_EQ(api.Entries("BRW_GetHistoryCount", "BRW_GetHistoryTitle"), (std::vector<std::string>{"seen.html"}));
  api.Get<BRW_CloseRootFolder_t>("BRW_CloseRootFolder")(root);
}

TEST_F(IeProfile, SupportedVersions) {
  struct {
    const char* version;
    int answer;
  } const cases[] = {{"4.70.0.1155", 1}, {"4.70.0.1156", 0}, {"4.72.3110.0", 1}, {"4.72.3110.8", 0},
                     {"5.0.2919.6304", 1}, {"5.0.2919.6307", 0}, {"4.71.0.0", 0}, {"4.72.3109.9", 1}};
  Api api;
  for (const auto& c : cases) {
    SetVersion(c.version);
    EXPECT_EQ(api.Get<BRW_Initialize_t>("BRW_Initialize")(), c.answer) << c.version;
  }
  SetString(HKEY_LOCAL_MACHINE, std::string(kCurrent) + "\\App Paths\\IEXPLORE.EXE", "", base_ + "/missing.exe");
  EXPECT_EQ(api.Get<BRW_Initialize_t>("BRW_Initialize")(), 0);
}

TEST(IeFiles, RecordFilesAndDamagedContainers) {
  // Version 3 history records of 256 bytes: a stored title, and titles taken from the URL.
  std::string mm(1024 + 3 * 256, '\0');
  Put32(mm, 40, 3);
  auto record = [&](size_t k, const std::string& text, uint32_t titleFlag, const std::string& title) {
    size_t rec = 1024 + k * 256;
    Put32(mm, rec, 1);
    std::memcpy(&mm[rec + 112], text.data(), text.size());
    size_t zero = rec + 112 + text.size();
    Put32(mm, zero + 1, 16);
    Put32(mm, zero + 1 + 8, titleFlag);
    std::memcpy(&mm[zero + 16], title.data(), title.size());
  };
  record(0, "Visited: a@http://x.example/dir/page.html", 1, "Stored title");
  record(1, "Visited: a@http://x.example/dir/page.html", 0, "");
  record(2, "http://x.example/dir/", 0, "");
  auto h = brwie::ParseRecordHistory(mm, 256);
  ASSERT_EQ(h.size(), 3u);
  EXPECT_EQ(h[0].url, "http://x.example/dir/page.html");
  EXPECT_EQ(h[0].title, "Stored title");
  EXPECT_EQ(h[1].title, "page.html");
  EXPECT_EQ(h[2].title, "http://x.example/dir/");

  // Version 3 cache records: only cached files that are there give entries, with full paths.
  std::string mc(1024 + 3 * 2048, '\0');
  Put32(mc, 40, 1);
  for (size_t k = 0; k < 2; ++k) {
    size_t rec = 1024 + k * 2048;
    Put32(mc, rec, 1);
    std::string data = k == 0 ? std::string("http://v3.example/a.html\0A1B2.htm", 33) : std::string("http://v3.example/gone\0gone.htm", 31);
    std::memcpy(&mc[rec + 112], data.data(), data.size());
  }
  auto exists = [](const std::string& path) { return path == "C:\\c\\A1B2.htm" ? int32_t{10} : int32_t{-1}; };
  auto cached = brwie::ParseRecordCache(mc, 2048, "C:\\c", exists);
  ASSERT_EQ(cached.size(), 1u);
  EXPECT_EQ(cached[0].url, "http://v3.example/a.html");
  EXPECT_EQ(cached[0].file, "C:\\c\\A1B2.htm");
  EXPECT_EQ(cached[0].size, 10);
  Put32(mc, 40, 0);
  EXPECT_TRUE(brwie::ParseRecordCache(mc, 2048, "C:\\c", exists).empty());

  // The hash block must read "HASH", a space and a zero.
  std::string c = Container("4.7", {"ABCDEFGH"}, {{"http://a/", "a.htm", 0, ""}});
  auto none = [](const std::string&) { return int32_t{-1}; };
  EXPECT_EQ(brwie::ParseContainerCache(c, 4, "C:\\Cache\\", none).size(), 1u);
  std::string damaged = c;
  Put32(damaged, 16388, 33);
  EXPECT_TRUE(brwie::ParseContainerCache(damaged, 4, "C:\\Cache\\", none).empty());
  // A record whose subfolder index is past the table is passed over.
  std::string far = Container("4.7", {"ABCDEFGH"}, {{"http://a/", "a.htm", 7, ""}});
  EXPECT_TRUE(brwie::ParseContainerCache(far, 4, "C:\\Cache\\", none).empty());
  EXPECT_TRUE(brwie::ParseContainerCache(c.substr(0, 20490), 4, "", none).empty());
  EXPECT_EQ(brwie::LastPart("http://a/b\x95\\"), "b\x95\\");
  EXPECT_EQ(brwie::ShortcutUrl("no match"), "");
}
