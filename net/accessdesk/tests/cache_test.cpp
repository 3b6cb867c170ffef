// The web cache store: keys, storing and confirming, renewal and eviction, the index file in
// both forms, and tables or index lines that other parties wrote.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "accessdesk/accessdesk.h"
#include "cache.h"
#include "pel/testing.h"
#include "win32/mapping.h"

namespace cache = accessdesk::cache;

namespace {

class Cache : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    RegSaveCacheDir(dir_.path().c_str());
    RegSaveMaxCacheSize(100);
    RegSaveMinCacheFreeSpace(0);
  }
  void TearDown() override {
    while (cache::IsOpen()) TerminateCacheData();
  }
  std::string Path(const std::string& name) const { return dir_ / name; }
  // A cache file of n bytes.
  void Put(const std::string& name, size_t n = 10) { pel::testing::WriteFile(Path(name), std::string(n, 'x')); }
  bool Exists(const std::string& name) const {
    struct stat st;
    return stat(Path(name).c_str(), &st) == 0;
  }
  std::string Order() {
    CAccStringArray urls, files;
    GetCacheList(urls, files);
    std::string out;
    for (int i = 0; i < urls.GetSize(); ++i) out += std::string(urls.GetAt(i)) + "=" + files.GetAt(i) + " ";
    return out;
  }
  pel::testing::ScratchDir dir_{"cache"};
};

constexpr int32_t kT = 1700000000;

}  // namespace

TEST_F(Cache, KeysCutFragmentsAndTellPostDataApart) {
  EXPECT_EQ(cache::MakeKey("http://h/a#top", 0, nullptr), "http://h/a");
  EXPECT_EQ(cache::MakeKey("http://h/a#x/y", 0, nullptr), "http://h/a#x/y");
  EXPECT_EQ(cache::MakeKey("http://h/a", 2, "ab"), "http://h/a??ce3??");  // 97 * 33 + 98
  EXPECT_EQ(cache::MakeKey("http://h/a", 2, nullptr), "http://h/a");
  ASSERT_TRUE(InitCacheData());
  Put("QCH00001.htm");
  ASSERT_TRUE(cache::Store("http://h/a#top", 0, nullptr, "QCH00001.htm", kT, -1, 0, -1));
  CAccString name;
  DWORD loaded = 0, expires = 0, flags = 0, modified = 0;
  EXPECT_TRUE(GetCacheData("http://h/a", name, &loaded, &expires, &flags, &modified));
  EXPECT_STREQ(name, "QCH00001.htm");
  EXPECT_EQ(loaded, static_cast<DWORD>(kT));
  EXPECT_EQ(expires, 0xFFFFFFFFu);
  EXPECT_EQ(flags, cache::kFlagConfirmed);
  EXPECT_FALSE(GetCacheDataEx("http://h/a", 2, "ab", name, &loaded, &expires, &flags, &modified));
  EXPECT_STREQ(name, "");
  EXPECT_EQ(loaded, 0xFFFFFFFFu);
}

TEST_F(Cache, StoringAgainConfirmsOrReplaces) {
  ASSERT_TRUE(InitCacheData());
  Put("QCH00001.htm");
  Put("QCH00002.htm");
  Put("QCH00003.htm");
  cache::Store("u1", 0, nullptr, "QCH00001.htm", kT, -1, 0, -1);
  cache::Store("u2", 0, nullptr, "QCH00002.htm", kT, -1, 0, -1);
  cache::Entry e;
  ASSERT_TRUE(cache::Lookup("u1", 0, nullptr, &e, true));
  // The same file and times: the record stays where it is, confirmed, no longer in use.
  ASSERT_TRUE(cache::Store("u1", 0, nullptr, "qch00001.HTM", kT, -1, cache::kFlagInUse, -1));
  EXPECT_EQ(Order(), "u1=QCH00001.htm u2=QCH00002.htm ");
  ASSERT_TRUE(cache::Lookup("u1", 0, nullptr, &e, false));
  EXPECT_EQ(e.flags, cache::kFlagConfirmed);
  // Another file: the old one goes, the record moves to the end.
  ASSERT_TRUE(cache::Store("u1", 0, nullptr, "QCH00003.htm", kT + 5, -1, 0, -1));
  EXPECT_FALSE(Exists("QCH00001.htm"));
  EXPECT_EQ(Order(), "u2=QCH00002.htm u1=QCH00003.htm ");
  // Renewal moves a record to the end; an empty file is never indexed.
  ASSERT_TRUE(cache::Renew("u2", 0, nullptr));
  EXPECT_EQ(Order(), "u1=QCH00003.htm u2=QCH00002.htm ");
  Put("QCH00004.htm", 0);
  EXPECT_TRUE(cache::Store("u4", 0, nullptr, "QCH00004.htm", kT, -1, 0, -1));
  EXPECT_FALSE(Exists("QCH00004.htm"));
  EXPECT_FALSE(cache::Lookup("u4", 0, nullptr, &e, false));
  // The removal form.
  EXPECT_TRUE(cache::Store("u1", 0, nullptr, nullptr, -1, -1, 0, -1));
  EXPECT_FALSE(Exists("QCH00003.htm"));
  EXPECT_EQ(Order(), "u2=QCH00002.htm ");
  DWORD count, capacity, used, cached;
  ASSERT_TRUE(GetCacheManagementData(&count, &capacity, &used, &cached));
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(capacity, 0x80000u);
  EXPECT_EQ(used, 8u + 2 + 12 + 26);
  EXPECT_EQ(cached, 10u);
}

TEST_F(Cache, SizeLimitZeroEvictsAllButWhatIsInUse) {
  ASSERT_TRUE(InitCacheData());
  for (const char* n : {"QCH00001.gif", "QCH00002.gif", "QCH00003.gif"}) Put(n);
  cache::Store("a", 0, nullptr, "QCH00001.gif", kT, -1, 0, -1);
  cache::Store("b", 0, nullptr, "QCH00002.gif", kT, -1, 0, -1);
  cache::Entry e;
  cache::Lookup("a", 0, nullptr, &e, true);
  RegSaveMaxCacheSize(0);
  cache::Store("c", 0, nullptr, "QCH00003.gif", kT, -1, 0, -1);
  EXPECT_EQ(Order(), "a=QCH00001.gif ");
  EXPECT_TRUE(Exists("QCH00001.gif"));
  EXPECT_FALSE(Exists("QCH00002.gif"));
  EXPECT_FALSE(Exists("QCH00003.gif"));
}

TEST_F(Cache, IndexFileKeepsTheTableBetweenSessions) {
  ASSERT_TRUE(InitCacheData());
  Put("QCH0000A.htm");
  Put("QCH0000B.htm");
  cache::Store("http://h/x,y", 0, nullptr, "QCH0000A.htm", kT, kT + 3600, cache::kFlagAuthorization, kT - 60);
  std::string longKey = "http://h/" + std::string(950, 'k');
  cache::Store(longKey.c_str(), 0, nullptr, "QCH0000B.htm", kT, -1, 0, -1);
  ASSERT_TRUE(SaveCacheData());
  std::string file = pel::testing::ReadFile(Path("CchMgr20.dat"));
  EXPECT_EQ(file, "Lookwell3.0 Cache Management Data/1\r\nhttp://h/x,y\tQCH0000A.htm\t10\t23-11-15 07:13:20\t"
                  "23-11-15 08:13:20\t1\t23-11-15 07:12:20\r\n");
  EXPECT_NE(Order().find("QCH0000B.htm"), std::string::npos);  // too long for the file, kept in the table
  TerminateCacheData();
  ASSERT_TRUE(InitCacheData());
  cache::Entry e;
  ASSERT_TRUE(cache::Lookup("http://h/x,y", 0, nullptr, &e, false));
  EXPECT_EQ(e.loadedTime, kT);
  EXPECT_EQ(e.expires, kT + 3600);
  EXPECT_EQ(e.lastModified, kT - 60);
  EXPECT_EQ(e.flags, cache::kFlagAuthorization);
  EXPECT_EQ(Order(), "http://h/x,y=QCH0000A.htm ");
}

TEST_F(Cache, IndexLinesOfEveryShape) {
  Put("QCH00001.htm");
  Put("QCH00002.htm");
  Put("QCH00003.htm");
  pel::testing::WriteFile(Path("victim"), "keep");
  pel::testing::WriteFile(
      Path("CchMgr20.dat"),
      "Lookwell2.0 Cache Management Data/2\r\n"
      "http://h/a,b,c,QCH00001.htm,10,23-11-15 07:13:20,,0\r\n"    // commas inside the URL
      "http://h/z,QCH00002.htm,0,23-11-15 07:13:20,,0\r\n"         // size 0: its file goes
      "http://h/y,QCH00003.htm,10,23-13-15 00:00:00,,0\r\n"        // a bad time: its file goes
      "http://h/w,../victim,0,23-11-15 07:13:20,,0\r\n"            // no file of the cache: untouched
      "no commas at all\r\n");
  ASSERT_TRUE(InitCacheData());
  EXPECT_EQ(Order(), "http://h/a,b,c=QCH00001.htm ");
  EXPECT_FALSE(Exists("QCH00002.htm"));
  EXPECT_FALSE(Exists("QCH00003.htm"));
  EXPECT_TRUE(Exists("victim"));
  TerminateCacheData();
  // An unknown first line throws the whole cache away, and only the cache.
  pel::testing::WriteFile(Path("CchMgr20.dat"), "something else\r\n");
  ASSERT_TRUE(InitCacheData());
  EXPECT_EQ(Order(), "");
  EXPECT_FALSE(Exists("QCH00001.htm"));
  EXPECT_FALSE(Exists("CchMgr20.dat"));
  EXPECT_TRUE(Exists("victim"));
}

TEST_F(Cache, RestoreMakesTableAndFolderAgree) {
  ASSERT_TRUE(InitCacheData());
  Put("QCH00001.htm");
  Put("QCH00002.htm");
  cache::Store("a", 0, nullptr, "QCH00001.htm", kT, -1, 0, -1);
  cache::Store("b", 0, nullptr, "QCH00002.htm", kT, -1, 0, -1);
  std::remove(Path("QCH00001.htm").c_str());
  Put("QCH00009.htm");
  pel::testing::WriteFile(Path("other.txt"), "x");
  ASSERT_TRUE(RestoreCacheData());
  EXPECT_EQ(Order(), "b=QCH00002.htm ");
  EXPECT_FALSE(Exists("QCH00009.htm"));
  EXPECT_TRUE(Exists("other.txt"));
}

TEST_F(Cache, ATableSpoiledByAnotherProcessIsWalkedSafely) {
  ASSERT_TRUE(InitCacheData());
  Put("QCH00001.htm");
  cache::Store("a", 0, nullptr, "QCH00001.htm", kT, -1, 0, -1);
  HANDLE map = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "PlMmfVidOzeCacheData300");
  ASSERT_NE(map, nullptr);
  auto* view = static_cast<unsigned char*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0x80000));
  ASSERT_NE(view, nullptr);
  struct Spoil {
    uint32_t at, value;
  } spoils[] = {{8, 0x7FFFFFF0}, {8, 3}, {8, 27}, {12, 0x61616161}};
  unsigned char saved[64];
  std::memcpy(saved, view, sizeof saved);
  for (const Spoil& s : spoils) {
    std::memcpy(view, saved, sizeof saved);
    std::memcpy(view + s.at, &s.value, 4);
    if (s.at == 12) std::memset(view + 12, 'a', 30);  // the key's NUL overwritten
    cache::Entry e;
    EXPECT_FALSE(cache::Lookup("a", 0, nullptr, &e, false)) << s.at << " " << s.value;
    Put("QCH00002.htm");
    EXPECT_FALSE(cache::Store("b", 0, nullptr, "QCH00002.htm", kT, -1, 0, -1));
    DWORD count = 9, capacity, used, cached;
    GetCacheManagementData(&count, &capacity, &used, &cached);
    EXPECT_EQ(count, 0u);
  }
  UnmapViewOfFile(view);
  CloseHandle(map);
}

TEST_F(Cache, ChangingTheFolderMovesTheCache) {
  ASSERT_TRUE(InitCacheData());
  Put("QCH00001.htm");
  cache::Store("a", 0, nullptr, "QCH00001.htm", kT, -1, 0, -1);
  SaveCacheData();
  pel::testing::ScratchDir other("cache2");
  std::string target = other / "sub";
  ASSERT_TRUE(ChangeCacheDir(target.c_str()));
  CAccString now;
  RegLoadCacheDir(now);
  EXPECT_EQ(std::string(now), target);
  struct stat st;
  EXPECT_EQ(stat((target + "/QCH00001.htm").c_str(), &st), 0);
  EXPECT_EQ(stat((target + "/CchMgr20.dat").c_str(), &st), 0);
  EXPECT_FALSE(Exists("QCH00001.htm"));
  EXPECT_EQ(Order(), "a=QCH00001.htm ");
  EXPECT_TRUE(ChangeCacheDir(target.c_str()));
  EXPECT_FALSE(ChangeCacheDir(""));
  EXPECT_TRUE(DeleteAllCacheData());
  EXPECT_EQ(stat((target + "/QCH00001.htm").c_str(), &st), -1);
  EXPECT_EQ(Order(), "");
}
