#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "credcipher/credcipher.h"
#include "filterdesk/options.h"
#include "keeperdata/builderstore.h"
#include "keeperdata/inetoptions.h"
#include "pel/testing.h"
#include "win32/path.h"
#include "win32/windows.h"

using namespace keeperdata;
namespace pt = pel::testing;

namespace {

std::optional<DWORD> Dword(HKEY root, const char* path, const char* name) {
  HKEY key;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  DWORD type, v = 0, size = sizeof v;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_DWORD) return std::nullopt;
  return v;
}

std::string Binary(HKEY root, const char* path, const char* name) {
  HKEY key;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  BYTE buf[512];
  DWORD type = 0, size = sizeof buf;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, buf, &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_BINARY) return {};
  return std::string(reinterpret_cast<char*>(buf), size);
}

// The stand-ins of the access manager and the dial-up library. The access manager's is loaded by
// its path (and stays loaded), since the real library beside the program comes first for a plain
// name; the dial-up library's is found on the search path.
void UseFakes() {
  setenv("LD_LIBRARY_PATH", PEL_FAKE_LIB_DIR, 1);
  // Loaded by their paths: the real libraries beside the program come first for a plain name.
  ASSERT_NE(nullptr, LoadLibraryA(PEL_FAKE_LIB_DIR "/accessdesk.so"));
  ASSERT_NE(nullptr, LoadLibraryA(PEL_FAKE_LIB_DIR "/phoneline.so"));
}

}  // namespace

TEST(BuilderSettings, TableDefaultsStoredTypesAndUnknownIds) {
  CBuilderSettingsStore store;
  DWORD v = 1;
  EXPECT_EQ(0, store.Get(16, &v));
  EXPECT_EQ(512u, v);
  EXPECT_EQ(0, store.Get(13, &v));
  EXPECT_EQ(0u, v);
  EXPECT_EQ(-1, store.Set(13, 5));
  ASSERT_EQ(ERROR_SUCCESS, store.Set(16, 1000));
  EXPECT_EQ(1000u, Dword(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\LWDBBLD\\CacheOptions", "CacheSize"));
  ASSERT_EQ(ERROR_SUCCESS, store.Set(14, 77));  // a text row holds decimal text
  store.Get(14, &v);
  EXPECT_EQ(77u, v);
  // A table handed over unsorted is found by id all the same.
  std::vector<CBuilderSettingsStore::Row> rows = {{9, "\\B", "b", 4, "2"}, {3, "\\A", "a", 1, "7"}};
  store.SetRoot(HKEY_CURRENT_USER, "SOFTWARE\\T", &rows);
  store.Get(3, &v);
  EXPECT_EQ(7u, v);
  store.Get(9, &v);
  EXPECT_EQ(2u, v);
}

TEST(Options, ReadCheckWriteAndSpin) {
  pt::ScratchDir dir("opt");
  OptionsValues v = ReadOptions();
  EXPECT_EQ(4096u, v.cacheKB);  // CacheSize missing: its default 512 x 8
  EXPECT_EQ("", v.workFolder);

  struct Case {
    std::string folder, cache;
    int message, control;
  };
  const Case cases[] = {
      {"  ", "4096", 3272, 1028},
      {dir / "missing", "4096", 3273, 1028},
      {dir.path() + "\\", "4000", 0, 0},
      {" " + dir.path() + " ", "262136", 0, 0},
      {dir.path(), "3999", 3238, 1004},
      {dir.path(), "262137", 3238, 1004},
      {dir.path(), "", 3238, 1004},
      {dir.path(), "4k00", 3238, 1004},
  };
  for (const Case& c : cases) {
    OptionsValues o;
    o.workFolder = c.folder;
    int control = -1;
    EXPECT_EQ(c.message, CheckOptions(&o, c.cache, &control)) << c.folder << " " << c.cache;
    EXPECT_EQ(c.control, control);
    if (c.message == 0) {
      EXPECT_EQ(dir.path(), o.workFolder);
    }
  }

  OptionsValues o;
  o.workFolder = dir.path();
  o.extensions = "txt, log\tcsv";
  o.cacheKB = 8192;
  ASSERT_TRUE(WriteOptions(o));
  OptionsValues back = ReadOptions();
  EXPECT_EQ(dir.path(), back.workFolder);
  EXPECT_EQ("txt,log,csv", back.extensions);
  // The filter library, which reads them, sees the three extensions.
  EXPECT_EQ((std::vector<std::string>{"txt", "log", "csv"}), filterdesk::ReadOptions().asText);
  EXPECT_EQ(8192u, back.cacheKB);
  EXPECT_EQ(1024u, Dword(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\LWDBBLD\\CacheOptions", "CacheSize"));
  o.extensions = "";
  ASSERT_TRUE(WriteOptions(o));
  EXPECT_EQ("", ReadOptions().extensions);

  EXPECT_EQ(4104u, SpinCacheValue(4096, 1));
  EXPECT_EQ(4088u, SpinCacheValue(4096, -1));
  EXPECT_EQ(4008u, SpinCacheValue(3000, 1));     // below the range: steps from 500
  EXPECT_EQ(4000u, SpinCacheValue(4000, -1));    // kept within 4000..262136
  EXPECT_EQ(262136u, SpinCacheValue(262144, 1));
  EXPECT_EQ(262136u, SpinCacheValue(262136, 1));

  ASSERT_TRUE(pel::win32::SetDriveFolder('D', dir.path()));
  EXPECT_EQ(0, CheckPickedWorkFolder("D:\\work"));
  EXPECT_EQ(3274, CheckPickedWorkFolder("\\\\server\\share\\work"));
  EXPECT_EQ(3274, CheckPickedWorkFolder("Q:\\work"));
}

TEST(Options, SupportCommandsReadTheirSettings) {
  EXPECT_EQ("https://www.pellucrane.example/", HomePageAddress());
  EXPECT_EQ("", TutorialProgram());
  EXPECT_FALSE(TutorialEnabled());
  HKEY key;
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder", 0, nullptr, 0, KEY_WRITE,
                  nullptr, &key, nullptr);
  RegSetValueExA(key, "LwhfTheatre", 0, REG_SZ, reinterpret_cast<const BYTE*>("C:\\T"), 5);
  RegCloseKey(key);
  EXPECT_EQ("C:\\T\\tutorialplayer.exe", TutorialProgram());
}

TEST(InternetOptions, ActivePageAndEditRules) {
  EXPECT_EQ(1, ReadActivePage());
  for (auto [stored, shown] : {std::pair{5, 1}, {0, 1}, {3, 3}, {4, 4}}) {
    ASSERT_TRUE(WriteActivePage(stored));
    EXPECT_EQ(shown, ReadActivePage()) << stored;
  }
  EXPECT_EQ("1000", ClampWhileTyping("5000", kCacheDaysRange));
  EXPECT_EQ("1", ClampWhileTyping("-3", kCacheDaysRange));
  EXPECT_EQ("0", ClampWhileTyping("-3", kMinFreeSpaceRange));
  EXPECT_EQ("12", ClampWhileTyping("12", kCacheDaysRange));
  EXPECT_EQ("", ClampWhileTyping("", kCacheDaysRange));
  EXPECT_EQ("1000", ClampWhileTyping("1234567", kCacheDaysRange));  // read from five characters
  EXPECT_EQ("1", ClampOnLeave("", kCacheDaysRange));                // empty, 0, then the minimum
  EXPECT_EQ("0", ClampOnLeave("", kMinFreeSpaceRange));
  EXPECT_EQ("1000", ClampOnLeave("99999", kMaxCacheSizeRange));
  EXPECT_EQ(std::string(31, 'u'), CutUserName(std::string(40, 'u')));
  EXPECT_EQ(std::string(16, 'p'), CutPassword(std::string(20, 'p')));
  EXPECT_EQ(std::string(30, 'u'), CutUserName(std::string(30, 'u') + "\x83\x65"));  // never half a character
}

TEST(InternetOptions, DialupEntryCredentialsAreSealedForTheCollector) {
  UseFakes();
  std::vector<std::string> entries = DialupEntries();
  ASSERT_EQ(2u, entries.size());
  EXPECT_EQ("Office", entries[0]);

  AccessDesk desk;
  EXPECT_TRUE(desk.InitCacheData());
  ConnectionSettings loaded = LoadConnectionSettings(&desk);
  EXPECT_FALSE(loaded.dial);  // mode 2 shows "しない"
  EXPECT_FALSE(desk.failed());

  ConnectionSave save;
  save.settings.dial = true;
  save.settings.timerDialup = true;
  save.settings.timerDisconnect = true;
  save.settings.entry = entries[1];
  save.timerDialupEnabled = save.entryControlsEnabled = save.hasSelection = true;
  save.user = std::string(40, 'a');  // cut to 31
  save.password = "s3cret";
  ASSERT_TRUE(SaveConnectionSettings(&desk, save, 123456));
  EXPECT_EQ(0u, desk.RegLoadDialupConnect());  // "する" always stores 0

  std::string path = "SOFTWARE\\Pellucrane\\Deepskiff\\" + entries[1];
  std::string id = Binary(HKEY_CURRENT_USER, path.c_str(), "ID");
  std::string pw = Binary(HKEY_CURRENT_USER, path.c_str(), "PW");
  ASSERT_EQ(96u, id.size());
  ASSERT_EQ(88u, pw.size());
  char user[32], pass[17];
  uint32_t number = 0;
  ASSERT_EQ(1, credcipher::OpenCredentialPair(reinterpret_cast<const uint8_t*>(id.data()),
                                              reinterpret_cast<const uint8_t*>(pw.data()), user, pass, &number));
  EXPECT_EQ(std::string(31, 'a'), user);
  EXPECT_STREQ("s3cret", pass);
  EXPECT_EQ(123456u, number);
  EXPECT_EQ(1u, Dword(HKEY_CURRENT_USER, "SOFTWARE\\Pellucrane\\Deepskiff", "TimerDialup"));
  EXPECT_EQ(1u, Dword(HKEY_CURRENT_USER, "SOFTWARE\\Pellucrane\\Deepskiff", "TimerDisconnect"));
  EXPECT_EQ(std::string::npos, id.find("s3cret"));
  EXPECT_EQ(std::string::npos, pw.find("s3cret"));

  loaded = LoadConnectionSettings(&desk);
  EXPECT_TRUE(loaded.dial);
  EXPECT_EQ(entries[1], loaded.entry);
  std::string u, p;
  ASSERT_TRUE(LoadEntryCredentials(loaded.entry, &u, &p));
  EXPECT_EQ(std::string(31, 'a'), u);
  EXPECT_EQ("s3cret", p);

  // Blobs zero-filled to 256 bytes (as the collector writes them) open too; damaged ones leave
  // both edits empty.
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_WRITE, &key));
  std::string wide = id + std::string(256 - 96, '\0');
  RegSetValueExA(key, "ID", 0, REG_BINARY, reinterpret_cast<const BYTE*>(wide.data()), 256);
  EXPECT_TRUE(LoadEntryCredentials(loaded.entry, &u, &p));
  // Damage the blob's 8-bit checksum cannot miss: a user blob bound to another number than the
  // password's, and one cut short. (A flipped bit passes the checksum about once in 256.)
  uint8_t otherId[credcipher::kUserBlobSize], otherPw[credcipher::kPasswordBlobSize];
  ASSERT_EQ(1, credcipher::SealCredentialPair("aaa", "s3cret", 654321, otherId, otherPw));
  for (const std::string& damaged :
       {std::string(reinterpret_cast<const char*>(otherId), sizeof otherId), id.substr(0, 95)}) {
    RegSetValueExA(key, "ID", 0, REG_BINARY, reinterpret_cast<const BYTE*>(damaged.data()),
                   static_cast<DWORD>(damaged.size()));
    EXPECT_FALSE(LoadEntryCredentials(loaded.entry, &u, &p)) << damaged.size();
    EXPECT_EQ("", u);
    EXPECT_EQ("", p);
  }
  RegCloseKey(key);

  // Disabled timer boxes are left alone; an entry name that would address another key is refused.
  ConnectionSave off;
  off.settings.dial = false;
  ASSERT_TRUE(SaveConnectionSettings(&desk, off, 1));
  EXPECT_EQ(2u, desk.RegLoadDialupConnect());
  EXPECT_EQ(1u, Dword(HKEY_CURRENT_USER, "SOFTWARE\\Pellucrane\\Deepskiff", "TimerDialup"));
  save.settings.entry = "..\\boxkeeper";
  EXPECT_FALSE(SaveConnectionSettings(&desk, save, 1));
  EXPECT_EQ(0, desk.TerminateCacheData());
}

TEST(InternetOptions, MissingLibrariesGiveEmptyAnswers) {
  setenv("LD_LIBRARY_PATH", "/nonexistent", 1);
  EXPECT_TRUE(DialupEntries().empty());
  ASSERT_NE(nullptr, LoadLibraryA(PEL_EMPTY_LIB_DIR "/accessdesk.so"));  // no entry points at all
  AccessDesk desk;
  EXPECT_EQ(0, desk.InitCacheData());
  EXPECT_TRUE(desk.failed());
  EXPECT_EQ("", desk.RegLoadMailAddress());
  DWORD port = 0;
  EXPECT_EQ("", desk.RegLoadProtocolData("HTTP", &port));
  EXPECT_EQ(80u, port);
}

// Every settings call of the options reaches the real access manager with its arguments: what one
// saves, the registry holds where the access manager keeps it, and the loaders read it back.
TEST(InternetOptions, SettingsCallsReachTheAccessManager) {
  const char* key20 = "Software\\Pellucrane\\ZadezaVoriviz\\2.0";
  const char* key30 = "Software\\Pellucrane\\ZadezaVoriviz\\3.0";
  AccessDesk desk;
  EXPECT_EQ(0u, desk.RegLoadUseProxyEx());  // an empty registry: the defaults
  DWORD port = 0;
  EXPECT_EQ("", desk.RegLoadProtocolData("HTTP", &port));
  EXPECT_EQ(80u, port);
  EXPECT_EQ(2u, desk.RegLoadCacheMode());
  EXPECT_EQ(3u, desk.RegLoadCacheDays());
  EXPECT_EQ(8u, desk.RegLoadMaxCacheSize());
  EXPECT_EQ(3u, desk.RegLoadMinCacheFreeSpace());
  EXPECT_EQ(0u, desk.RegLoadDialupConnect());
  EXPECT_EQ("", desk.RegLoadMailAddress());
  EXPECT_EQ("", desk.RegLoadNoProxy());
  EXPECT_EQ("", desk.RegLoadAutoProxyURL());
  const std::string cacheDir = desk.RegLoadCacheDir();
  EXPECT_NE(std::string::npos, cacheDir.find("accessdesk")) << cacheDir;
  EXPECT_FALSE(desk.failed());

  EXPECT_EQ(ERROR_SUCCESS, desk.RegSaveUseProxyEx(2));
  EXPECT_EQ(ERROR_SUCCESS, desk.RegSaveAutoProxyURL("http://config.example/proxy.pac"));
  EXPECT_EQ(ERROR_SUCCESS, desk.RegSaveProtocolData("HTTP", "proxy.example", 8080));
  EXPECT_EQ(ERROR_SUCCESS, desk.RegSaveProtocolData("FTP", "ftp.example", 2121));
  EXPECT_EQ(ERROR_SUCCESS, desk.RegSaveNoProxy("localhost;.example.jp"));
  EXPECT_EQ(ERROR_SUCCESS, desk.RegSaveCacheMode(1));
  EXPECT_EQ(ERROR_SUCCESS, desk.RegSaveCacheDays(7));
  EXPECT_EQ(ERROR_SUCCESS, desk.RegSaveMaxCacheSize(100));
  EXPECT_EQ(ERROR_SUCCESS, desk.RegSaveMinCacheFreeSpace(10));
  EXPECT_TRUE(desk.RegSaveMailAddress("taro@example.jp"));
  EXPECT_TRUE(desk.RegSaveDialupConnect(2));
  EXPECT_FALSE(desk.RegSaveDialupConnect(3));

  EXPECT_EQ(2u, Dword(HKEY_CURRENT_USER, key30, "UseProxy"));
  EXPECT_EQ(8080u, Dword(HKEY_CURRENT_USER, (std::string(key20) + "\\Protocols\\HTTP").c_str(), "Port"));
  EXPECT_EQ(7u, Dword(HKEY_CURRENT_USER, key20, "CacheDays"));
  EXPECT_EQ(2u, Dword(HKEY_LOCAL_MACHINE, "Software\\Pellucrane\\Common\\ZadezaVoriviz", "DialupConnect"));

  EXPECT_EQ(2u, desk.RegLoadUseProxyEx());
  EXPECT_EQ("http://config.example/proxy.pac", desk.RegLoadAutoProxyURL());
  EXPECT_EQ("proxy.example", desk.RegLoadProtocolData("HTTP", &port));
  EXPECT_EQ(8080u, port);
  EXPECT_EQ("ftp.example", desk.RegLoadProtocolData("ftp", &port));
  EXPECT_EQ(2121u, port);
  EXPECT_EQ("localhost;.example.jp", desk.RegLoadNoProxy());
  EXPECT_EQ(1u, desk.RegLoadCacheMode());
  EXPECT_EQ(7u, desk.RegLoadCacheDays());
  EXPECT_EQ(100u, desk.RegLoadMaxCacheSize());
  EXPECT_EQ(10u, desk.RegLoadMinCacheFreeSpace());
  EXPECT_EQ("taro@example.jp", desk.RegLoadMailAddress());
  EXPECT_EQ(2u, desk.RegLoadDialupConnect());
  EXPECT_EQ(cacheDir, desk.RegLoadCacheDir());  // the default was stored
  EXPECT_FALSE(desk.failed());
}
