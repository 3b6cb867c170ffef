#include <gtest/gtest.h>

#include <string>

#include "accessdesk/accessdesk.h"
#include "pel/testing.h"
#include "win32/path.h"
#include "win32/stateroot.h"

namespace {

const char kKey20[] = "Software\\Pellucrane\\ZadezaVoriviz\\2.0";
const char kKey30[] = "Software\\Pellucrane\\ZadezaVoriviz\\3.0";
const char kNavProxy[] = "Software\\Netscape\\Netscape Navigator\\Proxy Information";

// A Navigator 4 profile whose prefs.js is `prefs` (the fixture when null).
void NavigatorProfile(const pel::testing::ScratchDir& dir, const char* prefs) {
  pel::testing::WriteFile(dir / "prefs.js",
                          prefs ? prefs : pel::testing::ReadFile(pel::testing::DataPath("navigator/prefs.js")));
  RegSaveSZ(HKEY_LOCAL_MACHINE, "Software\\Netscape\\Netscape Navigator", "CurrentVersion", "4.7 (ja)");
  RegSaveSZ(HKEY_LOCAL_MACHINE, "Software\\Netscape\\Netscape Navigator\\Users", "CurrentUser", "taro");
  RegSaveSZ(HKEY_LOCAL_MACHINE, "Software\\Netscape\\Netscape Navigator\\Users\\taro", "DirRoot",
            pel::win32::FromLinuxPath(dir.path()).c_str());
}

std::string Proxy(const char* protocol, BOOL fromNavigator = FALSE) {
  CAccString host("untouched");
  DWORD port = 1;
  RegLoadProtocolData(protocol, host, &port, fromNavigator);
  return std::string(host) + ":" + std::to_string(port);
}

// The test programs keep automatic dial-up off in the registry; these tests want it empty.
void ForgetDialupOff() { RegDeleteAllKeys(HKEY_LOCAL_MACHINE, "Software\\Pellucrane\\Common\\ZadezaVoriviz"); }

}  // namespace

TEST(Settings, EmptyRegistryGivesTheDefaults) {
  ForgetDialupOff();
  EXPECT_EQ(0u, RegLoadUseProxyEx(FALSE));
  EXPECT_EQ(":80", Proxy("http"));
  CAccString s;
  EXPECT_FALSE(RegLoadNewsServer(s));
  EXPECT_TRUE(RegLoadTelnetApp(s));
  EXPECT_EQ("TELNET.EXE", std::string(s));
  struct Number {
    DWORD (*load)();
    DWORD want;
  } numbers[] = {{RegLoadCacheMode, 2},      {RegLoadCacheDays, 3},   {RegLoadMaxCacheSize, 8},
                 {RegLoadMinCacheFreeSpace, 3}, {RegLoadVisitDays, 30}, {RegLoadKanjiConvMode, 0},
                 {RegLoadWinsockTimeout, 600}, {RegLoadAuthSave, 0},    {RegLoadDialupConnect, 0},
                 {RegLoadNewsPort, 119},     {RegLoadSmtpPort, 25},   {RegLoadSendMailWarning, 1},
                 {RegLoadPostWarning, 1},    {RegLoadUseMyAdrsInFTP, 0}, {RegLoadCookieAccept, 0},
                 {RegLoadVisitDataMaxSize, 0}};
  for (const Number& n : numbers) EXPECT_EQ(n.want, n.load());
  // A value of the wrong type reads as the default.
  RegSaveSZ(HKEY_CURRENT_USER, kKey20, "CacheDays", "9");
  EXPECT_EQ(3u, RegLoadCacheDays());
  RegSaveSZ(HKEY_CURRENT_USER, kKey20, "CacheDays", "abc");  // four bytes with the zero
  EXPECT_EQ(3u, RegLoadCacheDays());
}

TEST(Settings, CacheDirDefaultIsWrittenBack) {
  CAccString dir;
  RegLoadCacheDir(dir);
  EXPECT_EQ(pel::win32::FromLinuxPath(pel::StateRoot() + "/accessdesk/Cache"), std::string(dir));
  CAccString stored;
  ASSERT_EQ(ERROR_SUCCESS, RegLoadSZ(HKEY_CURRENT_USER, kKey20, "CacheDir", stored));
  EXPECT_EQ(std::string(dir), std::string(stored));
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  RegSaveCacheDir("web\\cache");  // made a full path
  RegLoadCacheDir(dir);
  EXPECT_EQ("C:\\web\\cache", std::string(dir));
  char buf[13];
  EXPECT_EQ(12u, RegLoadCacheDirPtr(buf, 12));  // size + 1 bytes take the text and its zero
  EXPECT_STREQ("C:\\web\\cache", buf);
  EXPECT_EQ(12u, RegLoadCacheDirPtr(buf, 11));
  EXPECT_STREQ("", buf);
  EXPECT_EQ(12u, RegLoadCacheDirPtr(nullptr, 0));
}

TEST(Settings, OwnValuesSaversAndTheirChecks) {
  ForgetDialupOff();
  RegSaveDWord(HKEY_CURRENT_USER, kKey30, "UseProxy", 5);
  EXPECT_EQ(0u, RegLoadUseProxyEx(FALSE));  // above 2 reads as 0
  ASSERT_EQ(ERROR_SUCCESS, RegSaveUseProxyEx(2));
  EXPECT_EQ(2u, RegLoadUseProxyEx(FALSE));
  EXPECT_EQ(1u, RegLoadUseProxy(FALSE));
  ASSERT_EQ(ERROR_SUCCESS, RegSaveProtocolData("HTTP", "cache.example", 3128));
  EXPECT_EQ("cache.example:3128", Proxy("http"));
  EXPECT_EQ("untouched:1", Proxy("news"));
  EXPECT_NE(ERROR_SUCCESS, RegSaveProtocolData("..\\x", "h", 1));
  EXPECT_FALSE(RegSaveDialupConnect(3));
  DWORD v = 7;
  EXPECT_NE(ERROR_SUCCESS, RegLoadDWord(HKEY_LOCAL_MACHINE, "Software\\Pellucrane\\Common\\ZadezaVoriviz",
                                        "DialupConnect", &v));
  EXPECT_TRUE(RegSaveDialupConnect(2));
  EXPECT_EQ(2u, RegLoadDialupConnect());
  EXPECT_TRUE(RegSaveMailAddress("taro@example.jp"));
  char small[4];
  DWORD length = 0;
  EXPECT_FALSE(RegLoadMailAddressPtr(small, 3, &length));
  EXPECT_EQ(15u, length);
  EXPECT_STREQ("", small);
  char buf[16];
  EXPECT_TRUE(RegLoadMailAddressPtr(buf, 15, &length));
  EXPECT_STREQ("taro@example.jp", buf);
  EXPECT_FALSE(RegLoadSmtpServerPtr(buf, 15, &length));
  EXPECT_EQ(0u, length);
  RegSaveSZ(HKEY_CURRENT_USER, "Software\\Netscape\\Netscape Navigator\\Services", "NNTP_Server", "news.example");
  CAccString s;
  EXPECT_TRUE(RegLoadNewsServer(s));
  EXPECT_EQ("news.example", std::string(s));
}

// The chain of the proxy settings through a Navigator 4 profile and Navigator's own key.
TEST(Settings, NavigatorFallbacks) {
  RegSaveDWord(HKEY_CURRENT_USER, kNavProxy, "Proxy Type", 2);
  RegSaveSZ(HKEY_CURRENT_USER, kNavProxy, "https_Proxy", "keyssl.example");
  RegSaveDWord(HKEY_CURRENT_USER, kNavProxy, "https_ProxyPort", 8443);
  RegSaveSZ(HKEY_CURRENT_USER, kNavProxy, "gopher_Proxy", "keygopher.example");
  EXPECT_EQ(2u, RegLoadUseProxyEx(FALSE));  // no profile: the key
  EXPECT_EQ("keyssl.example:8443", Proxy("https"));
  EXPECT_EQ("keygopher.example:80", Proxy("gopher"));  // a missing port gives 80

  pel::testing::ScratchDir profile("navigator");
  NavigatorProfile(profile, nullptr);
  EXPECT_EQ(1u, RegLoadUseProxyEx(FALSE));
  EXPECT_EQ("proxy.example:8080", Proxy("http"));
  EXPECT_EQ("ftpproxy.example:2121", Proxy("FTP"));
  EXPECT_EQ("secure.example:443", Proxy("https"));  // network.proxy.ssl
  EXPECT_EQ("keygopher.example:80", Proxy("gopher"));  // no port in prefs.js: the key
  CAccString s;
  RegLoadNoProxy(s, FALSE);
  EXPECT_EQ("localhost, .example.jp", std::string(s));
  RegLoadAutoProxyURL(s, FALSE);
  EXPECT_EQ("http://config.example/proxy.pac", std::string(s));

  // The own values come first unless Navigator's are asked for.
  RegSaveProtocolData("http", "own.example", 81);
  RegSaveNoProxy("own.local");
  EXPECT_EQ("own.example:81", Proxy("http"));
  EXPECT_EQ("proxy.example:8080", Proxy("http", TRUE));
  RegLoadNoProxy(s, FALSE);
  EXPECT_EQ("own.local", std::string(s));
  RegLoadNoProxy(s, TRUE);
  EXPECT_EQ("localhost, .example.jp", std::string(s));

  // A profile without network.proxy.type gives mode 0, whatever the key says.
  NavigatorProfile(profile, "user_pref(\"network.proxy.http\", \"p\");\n");
  EXPECT_EQ(0u, RegLoadUseProxyEx(FALSE));
  char buf[64];
  DWORD port = 0;
  EXPECT_EQ(11u, RegLoadProtocolDataPtr("http", buf, 63, &port, FALSE));
  EXPECT_STREQ("own.example", buf);
}

TEST(Settings, PreferenceLines) {
  const std::string text =
      "user_pref(\"a.http_port\", 1);\r\nuser_pref(\"a.http\", \"h\");\nuser_pref(\"short\", );\n"
      "user_pref(\"X.Y\", 12);";
  struct Case {
    const char* name;
    const char* value;  // null: not found
  } cases[] = {{"a.http", "\"h\""}, {"A.HTTP_PORT", "1"}, {"short", nullptr}, {"x.y", "12"}, {"http", nullptr},
               {"missing", nullptr}};
  for (const Case& c : cases) {
    CAccString v;
    const bool found = FindNavigatorPref(text.data(), text.size(), c.name, v);
    EXPECT_EQ(c.value != nullptr, found) << c.name;
    if (c.value) {
      EXPECT_EQ(c.value, std::string(v)) << c.name;
    }
  }
}

TEST(Settings, TypeRecordsAndTreeDeletes) {
  ASSERT_EQ(ERROR_SUCCESS, RegSaveTypeData("text/plain", 15, "txt", 1, "PL.Text.1", "C:\\bin\\edit.exe"));
  ASSERT_EQ(ERROR_SUCCESS, RegSaveTypeData("image/png", 1, "png", 0, nullptr, nullptr));
  HKEY key;
  DWORD index;
  ASSERT_TRUE(RegStartTypeData(&key, &index));
  CAccString name;
  std::string names;
  while (RegNextTypeData(key, &index, name)) names += std::string(name) + ";";
  RegEndTypeData(key);
  EXPECT_EQ("text/plain;image/png;", names);
  CAccString ext, prog, app;
  DWORD action = 9;
  RegLoadTypeData("text/plain", 15, ext, &action, prog, app);
  EXPECT_EQ("txt|1|PL.Text.1|C:\\bin\\edit.exe",
            std::string(ext) + "|" + std::to_string(action) + "|" + std::string(prog) + "|" + std::string(app));
  ASSERT_EQ(ERROR_SUCCESS, RegSaveTypeData("text/plain", ACC_TYPE_PROGID, nullptr, 0, nullptr, nullptr));
  RegLoadTypeData("text/plain", 15, ext, &action, prog, app);
  EXPECT_TRUE(prog.IsEmpty());  // a NULL text deletes the value
  char e[8], p[8], a[8];
  DWORD el, pl, al;
  EXPECT_FALSE(RegLoadTypeDataPtr("text/plain", 15, e, 7, &el, &action, p, 7, &pl, a, 7, &al));  // the path is long
  EXPECT_STREQ("txt", e);
  EXPECT_EQ(15u, al);
  action = 9;
  RegLoadTypeData("none/such", 15, ext, &action, prog, app);
  EXPECT_EQ(9u, action);
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteTypeData("image/png"));

  RegSaveDWord(HKEY_CURRENT_USER, "Software\\T\\a\\b\\c", "v", 1);
  RegSaveDWord(HKEY_CURRENT_USER, "Software\\T\\a\\d", "v", 1);
  RegSaveDWord(HKEY_CURRENT_USER, "Software\\T\\e", "v", 1);
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteAllKeys(HKEY_CURRENT_USER, "Software\\T"));
  HKEY gone;
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\T", 0, KEY_READ, &gone));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteAllKeys(HKEY_CURRENT_USER, "Software\\T"));
  EXPECT_NE(ERROR_SUCCESS, RegDeleteAllKeys(HKEY_CURRENT_USER, ""));
}
