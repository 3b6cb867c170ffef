// Builder and search-service settings and the data-path lists.
#include <cstring>
#include <string>

#include "support.h"

using namespace boxtest;

namespace {

const char kJP[] = "SOFTWARE\\Pellucrane\\boxclock\\OVPREFS\\JP";

void SetString(const char* path, const char* name, const char* value) {
  HKEY k = nullptr;
  ASSERT_EQ(PlLWSL_OpenRegistrySubkey(path, KEY_ALL_ACCESS, &k, 1), 0);
  PlLWSL_StoreRegistryValue_STRING(name, k, value);
  RegCloseKey(k);
}

std::string List(int language) {
  char buf[4096] = {};
  DWORD n = PlLWSL_ReadDataPathList(buf, language, sizeof buf);
  return n ? std::string(buf) : "<none>";
}

}  // namespace

TEST(Settings, PrioritiesBuilderPathsAndLogName) {
  PlLWSL_SetRegSubkey_VADUDI(kRoot);
  DWORD cls = 0;
  EXPECT_EQ(PlLWSL_ReadPldbbldPriority(1, &cls), 0);
  EXPECT_EQ(cls, static_cast<DWORD>(NORMAL_PRIORITY_CLASS));  // absent
  HKEY k = nullptr;
  ASSERT_EQ(PlLWSL_OpenRegistrySubkey("SOFTWARE\\Pellucrane\\boxclock\\SvcPrefs", KEY_ALL_ACCESS, &k, 1), 0);
  const std::pair<DWORD, DWORD> table[] = {{1, IDLE_PRIORITY_CLASS}, {2, NORMAL_PRIORITY_CLASS},
                                           {3, HIGH_PRIORITY_CLASS}, {4, REALTIME_PRIORITY_CLASS},
                                           {7, NORMAL_PRIORITY_CLASS}, {0, NORMAL_PRIORITY_CLASS}};
  for (auto [stored, expected] : table) {
    PlLWSL_StoreRegistryValue_DWORD("ServerPriorityEG", k, &stored);
    PlLWSL_ReadClserverPriority(2, &cls);
    EXPECT_EQ(cls, expected) << stored;
  }
  PlLWSL_StoreRegistryValue_STRING("BuildExecFileJP", k, "C:\\Pellucrane\\bin\\LWDBBLDJ.EXE");
  RegCloseKey(k);
  char buf[260];
  PlLWSL_ReadPldbbldName(1, buf);
  EXPECT_STREQ(buf, "C:\\Pellucrane\\bin\\LWDBBLDJ.EXE");
  PlLWSL_ReadPldbbldName(2, buf);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(PlLWSL_BLDPrefOriginalFileName(buf, 1), 0);
  EXPECT_STREQ(buf, "C:\\Pellucrane\\bin\\lwsprefj.tpl");
  EXPECT_EQ(PlLWSL_BLDPrefOriginalFileName(nullptr, 1), -1);

  EXPECT_EQ(PlLWSL_PlLWSvcLogFileName(buf), -1);
  EXPECT_STREQ(buf, "");
  SetString("SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder", "Pllib32", "C:\\Pellucrane\\lib");
  EXPECT_EQ(PlLWSL_PlLWSvcLogFileName(buf), 0);
  EXPECT_STREQ(buf, "C:\\Pellucrane\\lib\\boxclock.LOG");

  SetString(kJP, "JMorphDic", "korimo");
  EXPECT_EQ(PlLWSL_ReadPrefJMorphDic(buf, 1), 0);
  EXPECT_STREQ(buf, "korimo");
  SetString("SOFTWARE\\Pellucrane\\boxclock\\OVPREFS\\EG", "JMorphDic", "never");
  EXPECT_EQ(PlLWSL_ReadPrefJMorphDic(buf, 2), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_NE(PlLWSL_ReadPrefTempDir(buf, 1), 0);
  EXPECT_STREQ(buf, "");
}

TEST(DataPathList, ElevenFoldersInWriteOrder) {
  PlLWSL_SetRegSubkey_VADUDI(kRoot);
  EXPECT_EQ(List(1), "<none>");
  SetString(kJP, "DataPath", "C:\\A;");
  EXPECT_EQ(List(1), "C:\\A;");  // DPJP absent
  std::string expected = "C:\\A;";
  for (int i = 1; i <= 10; ++i) {
    std::string n = std::to_string(i), folder = "C:\\F" + n;
    SetString("SOFTWARE\\Pellucrane\\boxclock\\OVPREFS\\DPJP", n.c_str(), folder.c_str());
    expected += (i > 1 ? ";" : "") + folder;
  }
  EXPECT_EQ(List(1), expected);
  char small[8];
  EXPECT_EQ(PlLWSL_ReadDataPathList(small, 1, sizeof small), expected.size() + 1);
  EXPECT_STREQ(small, "C:\\A;C:");  // cut, still terminated
  EXPECT_EQ(PlLWSL_ReadDataPathList(nullptr, 1, 0), expected.size() + 1);
}

TEST(DataPathList, StoreWritesDataPathAndNumberedElements) {
  PlLWSL_SetRegSubkey_VADUDI(kRoot);
  EXPECT_NE(PlLWSL_StoreDataPathList("C:\\A", 1), 0);  // the language key is not created
  SetString(kJP, "Language", "japanese");
  EXPECT_EQ(PlLWSL_StoreDataPathList("C:\\A;C:\\B;;C:\\D", 1), 0);
  EXPECT_EQ(List(1), "C:\\A;C:\\B;C:\\D");
  HKEY k = nullptr;
  ASSERT_EQ(PlLWSL_OpenRegistrySubkey("SOFTWARE\\Pellucrane\\boxclock\\OVPREFS\\DPJP", KEY_READ, &k, 0), 0);
  DWORD values = 0;
  RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                   nullptr);
  EXPECT_EQ(values, 3u);  // "1", "2" (empty) and "3"
  char buf[16] = {};
  PlLWSL_ReadRegistryValue_STRING("2", k, buf, sizeof buf);
  EXPECT_STREQ(buf, "");
  RegCloseKey(k);
  EXPECT_EQ(PlLWSL_StoreDataPathList("C:\\Only", 1), 0);
  EXPECT_NE(PlLWSL_OpenRegistrySubkey("SOFTWARE\\Pellucrane\\boxclock\\OVPREFS\\DPJP", KEY_READ, &k, 0), 0);
  EXPECT_EQ(List(1), "C:\\Only");
}

TEST(DataPathList, PreferenceFileFormRoundTrips) {
  PlLWSL_SetRegSubkey_VADUDI(kRoot);
  SetString(kJP, "Language", "japanese");
  // 0x95 0x5C ("表") ends in a backslash byte, which the form doubles.
  ASSERT_EQ(PlLWSL_StoreDataPathList("C:\\A;C:\\\x95\x5C", 1), 0);
  char buf[256] = {};
  PlLWSL_ReadPrefDataPath(buf, 1, sizeof buf);
  EXPECT_STREQ(buf, "\"C:/A;C:/\x95\x5C\x5C\"");
  EXPECT_EQ(PlLWSL_StorePrefDataPath(buf, 1), 1);
  EXPECT_EQ(List(1), "C:\\A;C:\\\x95\x5C");
  char text[16] = "\x95\x5C\\a";
  EXPECT_STREQ(PlLWSL_Insert5Ccode(text), "\x95\x5C\x5C\\a");
}
