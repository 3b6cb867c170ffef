// The dial-up dialogs driven headless as a user clicks through them: the login dialog, the
// dialing dialogs under scripted RAS notifications, the settings dialog in both layouts, the
// entry editor with its pages and the phonebook writer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "binding.h"
#include "dialogs.h"
#include "editor.h"
#include "gdi/gdi.h"
#include "pbkfile.h"
#include "pel/dialogscript.h"
#include "pel/faultrun.h"
#include "pel/regfixture.h"
#include "pel/testing.h"
#include "phoneline/phoneline.h"
#include "ras/ras.h"
#include "user/controls.h"
#include "user/resources.h"
#include "win32/stateroot.h"

namespace {

namespace pl = pel::phoneline;
using pel::testing::DialogScript;
using pel::testing::SetRegString;

std::vector<std::string> g_texts;
int g_answer = IDYES;
int Keep(HWND, const char* text, const char*, UINT style) {
  g_texts.emplace_back(text);
  return (style & 0xF) == MB_YESNO ? g_answer : IDOK;
}

std::string BookPath() { return pel::StatePath("windows/system32/ras/rasphone.pbk"); }

void WritePhonebook(const std::string& text) {
  SetRegString(HKEY_LOCAL_MACHINE, "Software\\microsoft\\RAS\\currentversion", "PathName", "%SystemRoot%\\system32\\ras");
  pel::testing::WriteFile(BookPath(), text);
}

[[maybe_unused]] void ReportVersion(const char* name) { pel::testing::WriteFile(pel::StateRoot() + "/osversion", std::string(name) + "\n"); }

std::string Login(const char* entry, const char* name) {
  char value[257] = {};
  pl::ReadLoginValue(entry, name, value);
  return value;
}

bool HasLogin(const char* entry, const char* name) {
  char value[257] = {};
  return pl::ReadLoginValue(entry, name, value) == ERROR_SUCCESS;
}

int Mode(int flags, char* entry, char* user, char* password) { return DLoginMng3(user, password, entry, flags, nullptr); }

// Client rectangle of a child in its dialog.
RECT ChildRect(HWND dlg, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(dlg, id), &r);
  MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Every dialog drawn is drawn into a picture; PEL_KEEP_SHOTS names a folder that keeps them.
void Dump(HWND dlg, const std::string& name) {
  std::string path = pel::testing::TempFolder() + "/" + name + ".png";
  EXPECT_TRUE(pel::gdi::SaveWindowPng(dlg, path)) << name;
  if (const char* keep = getenv("PEL_KEEP_SHOTS")) {
    EXPECT_EQ(system(("cp " + path + " " + keep).c_str()), 0);
  }
  unlink(path.c_str());
}

struct Dialogs : ::testing::Test {
  void SetUp() override {
    g_texts.clear();
    g_answer = IDYES;
    pl::SetMessageHook(&Keep);
    pl::SetDialogsDriven(true);
  }
  void TearDown() override {
    // A dial that connected on NT 4.0 started the monitor; it goes with the test.
    if (HWND monitor = FindWindowA("RasmonWndClass", nullptr)) PostMessageA(monitor, WM_CLOSE, 0, 0);
    pl::SetMessageHook(nullptr);
    pl::SetDialogsDriven(false);
  }
  // Ready for a dial outside the exports, as DLoginMng3 makes it.
  void Ready() {
    ASSERT_TRUE(pl::Bound());
    ASSERT_TRUE(pl::LocatePhonebook());
    ASSERT_EQ(pl::RebuildModuleEntries(), 0);
  }
};

// ---- login dialog

TEST_F(Dialogs, LoginDialogFocusesTheEmptyUserAndRecordsTheConnection) {
  WritePhonebook("[.]\n\n[ISP]\nPhoneNumber=03-1234\n");
  char entry[256] = {}, user[256] = {}, password[256] = {};
  bool focused = false;
  EXPECT_TRUE(DialogScript::Run({{"ﾀﾞｲﾔﾙｱｯﾌﾟ接続",
                                  [&](HWND dlg) {
                                    if (GetFocus() != GetDlgItem(dlg, 1060)) return false;  // the first tick sets it
                                    focused = true;
                                    Dump(dlg, "login");
                                    EXPECT_EQ(DialogScript::Text(dlg, 201), "ISP");
                                    EXPECT_EQ(DialogScript::Text(dlg, 1061), "接続(&C)");
                                    DialogScript::Type(dlg, 1060, "u");
                                    DialogScript::Type(dlg, 1059, "pw");
                                    DialogScript::Click(dlg, 1061);
                                    return true;
                                  }}},
                                [&] { EXPECT_EQ(Mode(1, entry, user, password), 0); }));
  EXPECT_TRUE(focused);
  EXPECT_STREQ(entry, "ISP");
  EXPECT_STREQ(user, "u");
  EXPECT_STREQ(password, "pw");
  EXPECT_EQ(Login("ISP", "STATUS"), "0");
  EXPECT_EQ(Login(nullptr, "FORCONNECT"), "ISP");
  EXPECT_EQ(Login("ISP", "KEEP"), "0") << "the check was clear: the password is not kept";
  EXPECT_FALSE(HasLogin("ISP", "PASSWORD"));
  EXPECT_EQ(DGetConnectStatus("ISP"), 0);
  EXPECT_TRUE(g_texts.empty()) << g_texts.front();
}

TEST_F(Dialogs, LoginDialogWithAnEmptyPhonebook) {
  WritePhonebook("[.]\n\n");
  char entry[256] = {}, user[256] = {}, password[256] = {};
  EXPECT_TRUE(DialogScript::Run({{"ﾀﾞｲﾔﾙｱｯﾌﾟ接続",
                                  [&](HWND dlg) {
                                    if (GetFocus() != GetDlgItem(dlg, 5)) return false;
                                    EXPECT_EQ(DialogScript::Text(dlg, 1061), "接続(&C)");
                                    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 1061)));
                                    DialogScript::Click(dlg, IDCANCEL);
                                    return true;
                                  }}},
                                [&] { EXPECT_EQ(Mode(1, entry, user, password), 2); }));
  EXPECT_EQ(Login(nullptr, "FORCONNECT"), "");
}

TEST_F(Dialogs, LoginDialogRefusesEmptyCredentialsAndDisconnects) {
  WritePhonebook("[ISP]\n");
  char u[64] = "u", p[64] = "p";
  ASSERT_EQ(Mode(2, const_cast<char*>("ISP"), u, p), 0);
  ASSERT_EQ(DSetDefaultUser("ISP", "u", "", 0), 0);
  char entry[256] = "ISP", user[256] = {}, password[256] = {};
  EXPECT_TRUE(DialogScript::Run(
      {{"ﾀﾞｲﾔﾙｱｯﾌﾟ接続",
        [&](HWND dlg) {
          if (GetFocus() != GetDlgItem(dlg, 1059)) return false;  // the user is there, the password not
          EXPECT_EQ(DialogScript::Text(dlg, 1061), "切断(&D)");
          DialogScript::ClickNow(dlg, 1061);
          EXPECT_EQ(DialogScript::Text(dlg, 1061), "接続(&C)") << "hung up";
          DialogScript::ClickNow(dlg, 1061);
          EXPECT_EQ(g_texts, std::vector<std::string>{"ユーザー名またはパスワードを入力してください。"});
          EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 1059));
          DialogScript::Click(dlg, IDCANCEL);
          return true;
        }}},
      [&] { EXPECT_EQ(Mode(1, entry, user, password), 2); }));
  EXPECT_EQ(DGetConnectStatus("ISP"), -1);
  EXPECT_EQ(Login("ISP", "STATUS"), "1");
  EXPECT_EQ(Login(nullptr, "FORCONNECT"), "ISP");
}

// ---- dialing dialogs

// The dial stays at its first state, so the test's own notifications lead it.
struct Dialing : Dialogs {
  void SetUp() override {
    Dialogs::SetUp();
    WritePhonebook("[ISP]\nPhoneNumber=03-1234\n");
    ASSERT_TRUE(pel::ras::SetDialScript("ISP", "0"));
    Ready();
  }
  static void Notify(HWND dlg, DWORD state, DWORD error) { SendMessageA(dlg, WM_USER + 1, state, error); }
};

TEST_F(Dialing, StateTextsInOrderBusyKeepsRetryOtherErrorsTurnItIntoOk) {
  char user[64] = "u", password[64] = "p";
  std::vector<std::string> seen;
  EXPECT_TRUE(DialogScript::Run({{"ISPへﾀﾞｲﾔﾙ中...",
                                  [&](HWND dlg) {
                                    EXPECT_EQ(DialogScript::Text(dlg, 206), "ISP:03-1234\nへﾀﾞｲﾔﾙ中...");
                                    for (DWORD state : {0u, 2u, 3u, 5u, 14u}) {
                                      Notify(dlg, state, 0);
                                      seen.push_back(DialogScript::Text(dlg, 207));
                                    }
                                    Dump(dlg, "dialing");
                                    Notify(dlg, 5, 676);
                                    EXPECT_EQ(DialogScript::Text(dlg, 207), pl::RasErrorText(676));
                                    EXPECT_EQ(DialogScript::Text(dlg, 4), "ﾘﾄﾗｲ(&R)");
                                    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dlg, IDCANCEL)));
                                    Notify(dlg, 5, 635);
                                    EXPECT_EQ(DialogScript::Text(dlg, 207), pl::RasErrorText(691) + "(635)");
                                    EXPECT_EQ(DialogScript::Text(dlg, 4), "OK");
                                    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, IDCANCEL)));
                                    EXPECT_EQ(ChildRect(dlg, 4).left, ChildRect(dlg, IDCANCEL).left);
                                    Dump(dlg, "dialing-failed");
                                    DialogScript::Click(dlg, 4);
                                    return true;
                                  }}},
                                [&] { EXPECT_EQ(pl::DialEntry(user, password, "ISP", nullptr, nullptr), IDCANCEL); }));
  EXPECT_EQ(seen, (std::vector<std::string>{"ポートオープン開始", "接続開始", "接続終了", "認証中", "認証終了"}));
  EXPECT_EQ(DGetConnectStatus("ISP"), -1) << "OK hangs up";
}

TEST_F(Dialing, CancelHangsUpAndTheTextReadsDisconnecting) {
  char user[64] = "u", password[64] = "p";
  std::string dialling, state;
  EXPECT_TRUE(DialogScript::Run({{"ISPへﾀﾞｲﾔﾙ中...",
                                  [&](HWND dlg) {
                                    EXPECT_EQ(DGetConnectStatus("ISP"), 0);
                                    DialogScript::ClickNow(dlg, IDCANCEL);
                                    dialling = DialogScript::Text(dlg, 206);
                                    state = DialogScript::Text(dlg, 207);
                                    return true;
                                  }}},
                                [&] { EXPECT_EQ(pl::DialEntry(user, password, "ISP", nullptr, nullptr), IDCANCEL); }));
  EXPECT_EQ(dialling, "ISP:03-1234\nの切断...");
  EXPECT_EQ(state, "切断中");
  EXPECT_EQ(DGetConnectStatus("ISP"), -1);
}

TEST_F(Dialing, PlainDialogTurnsRetryIntoOkToTheRight) {
  char user[64] = "u", password[64] = "p";
  EXPECT_TRUE(DialogScript::Run({{"ISPへﾀﾞｲﾔﾙ中...",
                                  [&](HWND dlg) {
                                    RECT before = ChildRect(dlg, 4);
                                    Notify(dlg, 2, 691);
                                    EXPECT_EQ(DialogScript::Text(dlg, 4), "OK");
                                    EXPECT_EQ(ChildRect(dlg, 4).left, before.left + 3 * before.left + 5);
                                    EXPECT_EQ(ChildRect(dlg, 4).right - ChildRect(dlg, 4).left, before.right - before.left);
                                    Dump(dlg, "dialing-plain");
                                    DialogScript::Click(dlg, 4);
                                    return true;
                                  }}},
                                [&] { EXPECT_EQ(pl::DialWithSimpleDialog(user, password, "ISP"), IDCANCEL); }));
}

TEST_F(Dialogs, DialEntryRefusalsOutsideModeTwoSayWhy) {
  WritePhonebook("[ISP]\n");
  Ready();
  char user[64] = "u", password[64] = "", none[64] = "";
  EXPECT_EQ(pl::DialEntry(user, password, "Nowhere", nullptr, nullptr), -1);
  EXPECT_EQ(pl::DialEntry(none, password, "ISP", nullptr, nullptr), -3);
  EXPECT_EQ(g_texts, (std::vector<std::string>{"Nowhere が接続先に登録されていません。",
                                               "ユーザー名またはパスワードを入力してください。"}));
}

// On NT 4.0 a connection starts the dial-up monitor, once.
TEST_F(Dialogs, MonitorStartsOnceOnWindowsNt4) {
  WritePhonebook("[ISP]\n");
  Ready();
  char user[64] = "u", password[64] = "p";
  ASSERT_EQ(pl::DialEntry(user, password, "ISP", nullptr, nullptr), 0);
  HWND monitor = FindWindowA("RasmonWndClass", "ﾀﾞｲﾔﾙｱｯﾌﾟ ﾈｯﾄﾜｰｸ ﾓﾆﾀ");
  EXPECT_NE(monitor, nullptr) << "the monitor's window stands when the dial returns";
  ASSERT_EQ(DMustDisConnect("ISP"), 0);
  Ready();
  ASSERT_EQ(pl::DialEntry(user, password, "ISP", nullptr, nullptr), 0);
  int started = 0;
  for (const auto& line : pel::ras::RecordedCalls()) started += line == "Rasmon started";
  EXPECT_EQ(started, 1);
  PostMessageA(monitor, WM_CLOSE, 0, 0);
  for (int i = 0; i < 500 && FindWindowA("RasmonWndClass", nullptr); ++i) Sleep(10);
  EXPECT_EQ(FindWindowA("RasmonWndClass", nullptr), nullptr);
}

// ---- settings dialog

TEST_F(Dialogs, CompactLayoutGeometryAndConnect) {
  WritePhonebook("[.]\n\n[ISP]\n[Office]\n");
  pl::WriteLoginValue(nullptr, "FORCONNECT", "Office", 6);
  char entry[256] = {}, user[256] = "u", password[256] = "p";
  EXPECT_TRUE(DialogScript::Run({{"ﾀﾞｲﾔﾙｱｯﾌﾟ接続",
                                  [&](HWND dlg) {
                                    RECT w;
                                    GetWindowRect(dlg, &w);
                                    const long W = w.right - w.left, H = w.bottom - w.top;
                                    RECT list = ChildRect(dlg, 1042);
                                    EXPECT_EQ(list.left, W * 286 / 10000);
                                    EXPECT_EQ(list.top, H * 625 / 10000);
                                    EXPECT_EQ(list.right - list.left, W * 286 * 220 / 100000);
                                    EXPECT_EQ(list.bottom - list.top, H * 625 * 115 / 100000);
                                    const long column = W * 286 * 240 / 100000;
                                    const struct {
                                      int id;
                                      long y;
                                    } buttons[] = {{225, H * 625 / 10000},
                                                   {16, H * 625 * 42 / 100000 - 3},
                                                   {12, H * 625 * 72 / 100000 - 6},
                                                   {17, H * 625 * 102 / 100000}};
                                    for (const auto& b : buttons) {
                                      EXPECT_EQ(ChildRect(dlg, b.id).left, column) << b.id;
                                      EXPECT_EQ(ChildRect(dlg, b.id).top, b.y) << b.id;
                                      EXPECT_TRUE(IsWindowVisible(GetDlgItem(dlg, b.id))) << b.id;
                                    }
                                    for (int hidden : {10, 7, 8, 11, 5, 9, 13, 214, 206, 1048})
                                      EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, hidden))) << hidden;
                                    EXPECT_EQ(DialogScript::Text(dlg, 225), "接続(&C)");
                                    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 17))) << "no phone list";
                                    EXPECT_STREQ(pl::CurrentEntry(), "Office");
                                    EXPECT_EQ(SendDlgItemMessageA(dlg, 1042, LB_GETCURSEL, 0, 0), 1);
                                    Dump(dlg, "setup-compact");
                                    DialogScript::Click(dlg, 225);
                                    return true;
                                  }}},
                                [&] { EXPECT_EQ(Mode(0, entry, user, password), 0); }));
  EXPECT_STREQ(entry, "Office");
  EXPECT_STREQ(user, "u");
  EXPECT_EQ(DGetConnectStatus("Office"), 0);
}

TEST_F(Dialogs, CompactLayoutWithNoEntryAsksForAutomaticRegistration) {
  WritePhonebook("[.]\n\n");
  char entry[256] = {}, user[256] = "u", password[256] = "p";
  EXPECT_TRUE(DialogScript::Run({{"ﾀﾞｲﾔﾙｱｯﾌﾟ接続",
                                  [&](HWND dlg) {
                                    DialogScript::ClickNow(dlg, 225);
                                    DialogScript::Click(dlg, 16);
                                    return true;
                                  }}},
                                [&] { EXPECT_EQ(Mode(0, entry, user, password), 2); }));
  EXPECT_EQ(g_texts, std::vector<std::string>{"接続先が登録されていません。\n「自動登録」ﾎﾞﾀﾝで登録してください。"});
}

TEST_F(Dialogs, FullLayoutCloseKeepsOnlyKeptPasswords) {
  WritePhonebook("[.]\n\n[ISP]\n[Office]\n[Home]\n");
  ASSERT_EQ(DSetDefaultUser("ISP", "u", "pw", 1), 0);
  ASSERT_EQ(DSetDefaultUser("Home", "h", "pw", 1), 0);
  pl::WriteLoginValue("Office", "PASSWORD", "sealed", 6);  // no KEEP value
  pl::WriteLoginValue("Home", "KEEP", "0", 1);
  EXPECT_TRUE(DialogScript::Run({{"ﾀﾞｲﾔﾙｱｯﾌﾟ設定",
                                  [&](HWND dlg) {
                                    EXPECT_EQ(SendDlgItemMessageA(dlg, 1042, LB_GETCOUNT, 0, 0), 3);
                                    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, 214)));
                                    EXPECT_EQ(IsDlgButtonChecked(dlg, 214), BST_CHECKED) << "ISP keeps its password";
                                    Dump(dlg, "setup-full");
                                    DialogScript::Click(dlg, 225);
                                    return true;
                                  }}},
                                [&] { EXPECT_EQ(DConfig(nullptr), 1); }));
  EXPECT_EQ(Login("Office", "KEEP"), "0");
  EXPECT_FALSE(HasLogin("Office", "PASSWORD"));
  EXPECT_FALSE(HasLogin("Home", "PASSWORD"));
  EXPECT_TRUE(HasLogin("ISP", "PASSWORD"));
  EXPECT_EQ(Login("ISP", "KEEP"), "1");
}

TEST_F(Dialogs, AnEntryDeletedElsewhereLosesItsLoginAtTheNextTick) {
  WritePhonebook("[.]\n\n[ISP]\n[Office]\n");
  ASSERT_EQ(DSetDefaultUser("Office", "o", "pw", 1), 0);
  EXPECT_TRUE(DialogScript::Run({{"ﾀﾞｲﾔﾙｱｯﾌﾟ設定",
                                  [&](HWND) {
                                    pel::testing::WriteFile(BookPath(), "[.]\r\n\r\n[ISP]\r\n");
                                    return true;
                                  }},
                                 {"ﾀﾞｲﾔﾙｱｯﾌﾟ設定",
                                  [&](HWND dlg) {
                                    if (SendDlgItemMessageA(dlg, 1042, LB_GETCOUNT, 0, 0) != 1) return false;
                                    EXPECT_FALSE(HasLogin("Office", "USERNAME"));
                                    DialogScript::Click(dlg, 225);
                                    return true;
                                  }}},
                                [&] { EXPECT_EQ(DConfig(nullptr), 1); }));
}

TEST_F(Dialogs, AutomaticRegistrationSelectsTheNewEntry) {
  WritePhonebook("[.]\n\n[ISP]\n");
  char system[MAX_PATH] = {};
  ASSERT_GT(GetSystemDirectoryA(system, sizeof system), 0u);
  SetRegString(HKEY_LOCAL_MACHINE, "Software\\Pellucrane\\Common\\Setup\\Folder", "Pllib32", system);
  pel::testing::WriteFile(pel::StatePath("windows/system32/Telephon.lst"), "");
  std::string chosen;
  EXPECT_TRUE(DialogScript::Run({{"ﾀﾞｲﾔﾙｱｯﾌﾟ設定",
                                  [&](HWND dlg) {
                                    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, 11)));
                                    DialogScript::ClickNow(dlg, 11);
                                    chosen = pl::CurrentEntry();
                                    DialogScript::Click(dlg, 225);
                                    return true;
                                  }}},
                                [&] { EXPECT_EQ(DConfig(nullptr), 1); }));
  EXPECT_EQ(chosen, "Pellucrane Access");
  EXPECT_TRUE(g_texts.empty()) << g_texts.front();
}

}  // namespace
