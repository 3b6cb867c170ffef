// Crawl jobs as the scheduler starts them: deepskiff with "/AJAM/" and the job file, headless,
// over python3's HTTP server; a second job meanwhile; a dial-up that the RAS stand-in fails.
#include <gtest/gtest.h>

#include <fstream>

#include "settings.h"
#include "support.h"
#include "user/user.h"
#include "win32/process.h"
#include "win32/stateroot.h"

using namespace deepskiff_test;

namespace {

// Runs the real program as a child process against a small site and judges it from outside, by its
// flag file, its log, the saved pages and the requests the server saw. SetUp must have filled the
// paths before WriteJob or Start is used.
class Job : public ::testing::Test {
 protected:
  void SetUp() override {
    NoDialup();
    // Set before any Start, because CreateProcessA gets no environment block of its own and the
    // child inherits this one.
    setenv("PELLUCRANE_HEADLESS", "1", 1);
    base_ = dir_.path();
    site_ = base_ + "/site";
    save_ = base_ + "/save";
    // mkdir makes one level at a time, so the site folder comes before its "sub". The space in
    // "job tmp" makes the quotes around the job path matter.
    for (const std::string& d : {site_, save_, site_ + "/sub", base_ + "/job tmp"}) mkdir(d.c_str(), 0700);
    // The links fix the levels: index.html is level 1, a.html and sub/b.html are level 2, and
    // sub/c.html, linked only from a.html, is level 3.
    pel::testing::WriteFile(site_ + "/index.html",
                            "<title>Top</title><a href=\"a.html\">a</a><a href=\"sub/b.html\">b</a><img src=\"i.gif\">");
    pel::testing::WriteFile(site_ + "/a.html", "<title>A</title><a href=\"sub/c.html\">c</a>");
    pel::testing::WriteFile(site_ + "/sub/b.html", "<title>B</title>");
    pel::testing::WriteFile(site_ + "/sub/c.html", "<title>C</title>");
    // The length is given because the bytes hold zeros; without it the string would stop after 7
    // of the 12.
    pel::testing::WriteFile(site_ + "/i.gif", std::string("GIF89a\x01\0\x01\0\0\0", 12));
    // Another port for the proxy than a running collector's.
    RegSaveDWord(HKEY_CURRENT_USER, deepskiff::kSettingsKey, "LocalProxyPort", 0);
  }
  void TearDown() override {
    for (auto& pi : started_) {
      // A test that stopped at a failed assertion may leave its child running, so each gets up to
      // 30 seconds and is then ended by force. The handles are closed in either case.
      if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
      CloseHandle(pi.hProcess);
      CloseHandle(pi.hThread);
    }
  }
  // The job file of one entry; its path.
  std::string WriteJob(const std::string& name, const std::string& entry) {
    const std::string dir = base_ + "/job tmp/";
    // The paths stand unquoted although they hold a space, one to a line. For the name FIRST the
    // job is FIRST.TXT, its flag FIRST.FLG and its log FIRST.LOG, all in the same folder.
    std::string text = "FlagFile: " + dir + name + ".FLG\r\nLogFile: " + dir + name + ".LOG\r\nSaveDir: " + save_ + "\r\n" + entry;
    pel::testing::WriteFile(dir + name + ".TXT", text);
    return dir + name + ".TXT";
  }
  // Only the level and the image switch vary between tests; the other switches are fixed at FALSE.
  std::string Entry(const std::string& url, const std::string& level, bool image) {
    return "URL: " + url + "\r\nLevel: " + level + "\r\nSearchAll: FALSE\r\nImage: " + (image ? "TRUE" : "FALSE") +
           "\r\nBackGround: FALSE\r\nFrame: FALSE\r\nMeta: FALSE\r\n";
  }
  // Starts deepskiff as the scheduler does: the program path, " /AJAM/" and the quoted job path.
  void Start(const std::string& job) {
    std::string exe = pel::testing::BinPath("deepskiff");
    // Kept in a string of its own because CreateProcessA wants a command line it may write to. No
    // space stands between the switch and the quoted path.
    std::string line = exe + " /AJAM/\"" + job + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, base_.c_str(), &si, &pi));
    // Stored only after a successful start, so TearDown meets valid handles only. The index
    // follows the order of the Start calls: started_[0] is the first job.
    started_.push_back(pi);
  }
  std::string Flag(const std::string& name) { return base_ + "/job tmp/" + name + ".FLG"; }
  std::string Log(const std::string& name) { return base_ + "/job tmp/" + name + ".LOG"; }
  // Counts line feeds, so a last line without one would not be counted.
  int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

  // Declared first and so destroyed last, after the server that serves from this folder and logs
  // into it.
  pel::testing::ScratchDir dir_;
  std::string base_, site_, save_;
  HttpServer server_;
  std::vector<PROCESS_INFORMATION> started_;
};

}  // namespace

TEST_F(Job, LevelTwoEndsByItselfAndASecondJobIsRefused) {
  int port = server_.Start(site_, base_ + "/server.log");
  if (!port) GTEST_SKIP() << "python3 is not installed";
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  Start(WriteJob("FIRST", Entry(url, "2", true)));
  // The second job must not start until the first one's window exists, or it could be the one that
  // gets to run.
  ASSERT_TRUE(WaitFor([] { return FindWindowA("Keelby32ClassName", "Deepskiff") != nullptr; }));
  Start(WriteJob("SECOND", Entry(url + "sub/b.html", "1", false)));
  ASSERT_TRUE(WaitFor([&] { return Exists(Flag("SECOND")); }));
  EXPECT_EQ(pel::testing::ReadFile(Flag("SECOND")), "NG\r\n");
  ASSERT_EQ(WaitForSingleObject(started_[0].hProcess, 60000), WAIT_OBJECT_0) << "the job did not end by itself";
  EXPECT_EQ(pel::testing::ReadFile(Flag("FIRST")), "OK\r\n");
  const std::string host = save_ + "/127.0.0.1_" + std::to_string(port);
  std::string log = pel::testing::ReadFile(Log("FIRST"));
  // Index, its image and the two pages of level 2 (the job keeps links under the start folder).
  EXPECT_EQ(Lines(log), 4) << log;
  // The start URL ends in a slash and names no file; such a page is saved as index$.html.
  EXPECT_NE(log.find(host + "/index$.html\tTop\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" " + host + "/a.html\tA\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" " + host + "/sub/b.html\tB\r\n"), std::string::npos) << log;
  // Level 3, one past the job's limit of 2, though a.html, which links to it, was fetched.
  EXPECT_FALSE(Exists(host + "/sub/c.html"));
  // The refused job leaves its flag file but no log.
  EXPECT_FALSE(Exists(Log("SECOND")));
}

TEST_F(Job, UrlLineHoldingLevelKeyGivesLevelZero) {
  int port = server_.Start(site_, base_ + "/server.log");
  if (!port) GTEST_SKIP() << "python3 is not installed";
  // The file name itself holds the level key, so the URL line also reads as a level line, and
  // ".html" after the key has no digits to give a number.
  pel::testing::WriteFile(site_ + "/LEVEL:.html", "<title>L</title><a href=\"a.html\">a</a>");
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/LEVEL:.html";
  // The URL line comes last, so its level (0) replaces the "Level: 3" line's.
  Start(WriteJob("J", "Level: 3\r\nSearchAll: FALSE\r\nImage: FALSE\r\nBackGround: FALSE\r\nFrame: FALSE\r\nMeta: FALSE\r\n"
                      "URL: " + url + "\r\n"));
  ASSERT_EQ(WaitForSingleObject(started_[0].hProcess, 60000), WAIT_OBJECT_0);
  EXPECT_EQ(pel::testing::ReadFile(Flag("J")), "OK\r\n");
  std::string log = pel::testing::ReadFile(Log("J"));
  EXPECT_EQ(Lines(log), 1) << log;
  // The whole list is compared, so a request for a.html, which the page links to and the server
  // could supply, would fail here.
  EXPECT_EQ(server_.Requested(), (std::vector<std::string>{"/robots.txt", "/LEVEL:.html"}));
}

TEST_F(Job, FailedDialUpAndUnreadableJobWriteNg) {
  // A phonebook entry whose dials the RAS stand-in fails, with a sealed login for silent dialing.
  RegSaveDialupConnect(0);
  HKEY ras = nullptr;
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\microsoft\\RAS\\currentversion", 0, nullptr, 0, KEY_WRITE, nullptr, &ras,
                  nullptr);
  const char* book = "%SystemRoot%\\system32\\ras";
  // The size of a REG_SZ value counts the closing zero, hence the 1 added.
  RegSetValueExA(ras, "PathName", 0, REG_SZ, reinterpret_cast<const BYTE*>(book), static_cast<DWORD>(strlen(book) + 1));
  RegCloseKey(ras);
  // One level at a time again. The results are ignored, so a folder that already exists does no
  // harm.
  mkdir(pel::StatePath("windows").c_str(), 0700);
  mkdir(pel::StatePath("windows/system32").c_str(), 0700);
  mkdir(pel::StatePath("windows/system32/ras").c_str(), 0700);
  pel::testing::WriteFile(pel::StatePath("windows/system32/ras/rasphone.pbk"), "[ISP]\n");
  ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("dialtool"), "script", "ISP", "0 2 5:691"}), 0);
  RegSaveDWord(HKEY_CURRENT_USER, deepskiff::kSettingsKey, "TimerDialup", 1);
  RegSaveSZ(HKEY_CURRENT_USER, deepskiff::kSettingsKey, "DialEntry", "ISP");
  ASSERT_TRUE(deepskiff::SaveDialCredentials("ISP", "user", "secret", 1234567890));
  // No server is started in this test; the job has to end at the failed dial.
  Start(WriteJob("DIAL", Entry("http://127.0.0.1:9/", "1", false)));
  ASSERT_EQ(WaitForSingleObject(started_[0].hProcess, 60000), WAIT_OBJECT_0);
  EXPECT_EQ(pel::testing::ReadFile(Flag("DIAL")), "NG\r\n");

  // A save folder that is missing: no room for the spool, "NG" at once.
  RegSaveDWord(HKEY_CURRENT_USER, deepskiff::kSettingsKey, "TimerDialup", 0);
  // Written by hand because WriteJob always names the save folder that exists.
  pel::testing::WriteFile(base_ + "/job tmp/NOSAVE.TXT", "FlagFile: " + Flag("NOSAVE") + "\r\nSaveDir: " + base_ + "/none\r\n");
  Start(base_ + "/job tmp/NOSAVE.TXT");
  ASSERT_EQ(WaitForSingleObject(started_[1].hProcess, 60000), WAIT_OBJECT_0);
  EXPECT_EQ(pel::testing::ReadFile(Flag("NOSAVE")), "NG\r\n");
}

TEST(Credentials, SealedIdAndPwReadInEitherSize) {
  ASSERT_TRUE(deepskiff::SaveDialCredentials("Dial 1", "taro", "pw16bytes-123456", 4242424242u));
  // Larger than the 256 bytes expected, so a longer value would show up in the size check.
  BYTE id[300] = {};
  DWORD size = sizeof id, type = 0;
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Pellucrane\\Deepskiff\\Dial 1", 0, KEY_READ, &key), 0);
  ASSERT_EQ(RegQueryValueExA(key, "ID", nullptr, &type, id, &size), 0);
  RegCloseKey(key);
  EXPECT_EQ(size, 256u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  std::string user, password;
  deepskiff::LoadDialCredentials("Dial 1", &user, &password);
  EXPECT_EQ(user, "taro");
  EXPECT_EQ(password, "pw16bytes-123456");
  // The manager's sizes (96 and 88 bytes) read the same.
  BYTE pw[256] = {};
  deepskiff::ReadBinaryValue(HKEY_CURRENT_USER, "Software\\Pellucrane\\Deepskiff\\Dial 1", "PW", pw, sizeof pw);
  // Only the first 96 and 88 bytes of the sealed values are stored, so loading must not depend on
  // the bytes after them.
  deepskiff::WriteBinaryValue(HKEY_CURRENT_USER, "Software\\Pellucrane\\Deepskiff\\Dial 2", "ID", id, 96);
  deepskiff::WriteBinaryValue(HKEY_CURRENT_USER, "Software\\Pellucrane\\Deepskiff\\Dial 2", "PW", pw, 88);
  deepskiff::LoadDialCredentials("Dial 2", &user, &password);
  EXPECT_EQ(user, "taro");
  EXPECT_EQ(password, "pw16bytes-123456");
  // A password that cannot be sealed leaves what is stored; a value of another type reads empty.
  EXPECT_FALSE(deepskiff::SaveDialCredentials("Dial 1", "taro", "seventeen-bytes-x", 1));
  RegSaveSZ(HKEY_CURRENT_USER, "Software\\Pellucrane\\Deepskiff\\Dial 3", "ID", "text");
  EXPECT_EQ(deepskiff::ReadBinaryValue(HKEY_CURRENT_USER, "Software\\Pellucrane\\Deepskiff\\Dial 3", "ID", id, 256),
            ERROR_INVALID_DATA);
  // The user name still holds "taro" from the load before, so the empty result shows that loading
  // clears it when the value cannot be read.
  deepskiff::LoadDialCredentials("Dial 3", &user, &password);
  EXPECT_EQ(user, "");
}

TEST(Settings, DefaultsAndLimits) {
  NoDialup();
  deepskiff::CollectorSettings s;
  deepskiff::LoadSettings(s);
  EXPECT_EQ(s.NoParam, 1u);
  EXPECT_EQ(s.Connect, 5u);
  EXPECT_EQ(s.IconSize, 1u);
  EXPECT_EQ(s.LocalProxyPort, 8000u);
  EXPECT_EQ(s.TagType, 3u);
  const char* key = deepskiff::kSettingsKey;
  // Values above the limits are brought down to them on loading: 50 becomes 10 here, and 7 becomes
  // 3 for DomainCheck.
  RegSaveDWord(HKEY_CURRENT_USER, key, "Connect", 50);
  RegSaveDWord(HKEY_CURRENT_USER, key, "DomainCheck", 7);
  // The list is split at commas and the blanks around each entry are dropped.
  RegSaveSZ(HKEY_CURRENT_USER, key, "UnLoad", " http://a/* , http://b/x,http://c/ ");
  // Hour and minute are padded with blanks, and still read as 9 and 5.
  RegSaveSZ(HKEY_CURRENT_USER, key, "ConnectTime", " 9: 5");
  RegSaveDWord(HKEY_CURRENT_USER, key, "SetConnect", 1);
  deepskiff::LoadSettings(s);
  EXPECT_EQ(s.Connect, 10u);
  EXPECT_EQ(s.DomainCheck, 3u);
  EXPECT_EQ(s.UnLoadList, (std::vector<std::string>{"http://a/*", "http://b/x", "http://c/"}));
  std::tm t{};
  localtime_r(&s.StartTime, &t);
  EXPECT_EQ(t.tm_hour, 9);
  EXPECT_EQ(t.tm_min, 5);
  // Connect is not written again: the stored 50 was capped only in the loaded copy, and with this
  // value present it comes through whole.
  RegSaveDWord(HKEY_CURRENT_USER, key, deepskiff::kUnlockName, deepskiff::kUnlockValue);
  deepskiff::LoadSettings(s);
  EXPECT_EQ(s.Connect, 50u);
  RECT r = {1, 2, 300, 400}, back = {};
  deepskiff::SaveWindowPosition(HKEY_CURRENT_USER, key, "Position", r);
  EXPECT_EQ(deepskiff::LoadWindowPosition(HKEY_CURRENT_USER, key, "Position", &back), 0);
  EXPECT_EQ(back.right, 300);
  // The third number is no number and the fourth is missing, so the load reports an error.
  RegSaveSZ(HKEY_CURRENT_USER, key, "Position", "1,2,x");
  EXPECT_EQ(deepskiff::LoadWindowPosition(HKEY_CURRENT_USER, key, "Position", &back), ERROR_INVALID_DATA);
}
