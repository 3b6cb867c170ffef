// The dial-up dialogs driven headless as a user clicks through them: the login dialog, the
// dialing dialogs under scripted RAS notifications, the settings dialog in both layouts, the
// entry editor with its pages and the phonebook writer.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app.h"
#include "binding.h"
#include "dialogs.h"
#include "driven.h"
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

// Texts of the message boxes shown since the last clear, oldest first. It is process-wide because
// the hook is a plain function that can carry no state of its own, so SetUp empties it and tests
// that look for one exact message clear it again before each step.
std::vector<std::string> g_texts;
int g_answer = IDYES;
// Stands in for the message box: it records the text and answers at once, so no box waits for a
// user. The box type sits in the low four bits of the style and icon or default-button flags lie
// above them, so the mask is needed: MB_YESNO with a question icon is 0x24, and 0x24 & 0xF gives
// 4, MB_YESNO. Box types other than yes/no get IDOK.
int Keep(HWND, const char* text, const char*, UINT style) {
  g_texts.emplace_back(text);
  return (style & 0xF) == MB_YESNO ? g_answer : IDOK;
}

// The host path of the phonebook. It has to name the same folder as the PathName value that
// WritePhonebook puts into the registry, or the library would look in one place and the tests in
// another.
std::string BookPath() { return pel::StatePath("windows/system32/ras/rasphone.pbk"); }

// Puts a phonebook where the library finds it: first the registry value naming its folder, then
// the file. The text is written as given, so line ends are the caller's choice; tests that compare
// the file byte for byte pass CRLF text.
void WritePhonebook(const std::string& text) {
  SetRegString(HKEY_LOCAL_MACHINE, "Software\\microsoft\\RAS\\currentversion", "PathName", "%SystemRoot%\\system32\\ras");
  pel::testing::WriteFile(BookPath(), text);
}

// Chooses the Windows version the library believes it runs on. Call it before Ready or any
// question for the OS kind. "win95" is expected to give kind 1 and "nt351" kind 2; tests that
// don't call it run as NT 4.0.
void ReportVersion(const char* name) { pel::testing::WriteFile(pel::StateRoot() + "/osversion", std::string(name) + "\n"); }

// Reads one stored login value as text. A missing value and an empty one both come back as "",
// because the buffer starts zeroed and the result code is dropped; use HasLogin where the
// difference matters. A null entry reads the values that belong to no single entry, such as
// FORCONNECT or WAVFLAG.
std::string Login(const char* entry, const char* name) {
  char value[257] = {};
  pl::ReadLoginValue(entry, name, value);
  return value;
}

// Tells whether a login value exists at all, by the result code and not by the text, so a value
// that is present but empty still counts.
bool HasLogin(const char* entry, const char* name) {
  char value[257] = {};
  return pl::ReadLoginValue(entry, name, value) == ERROR_SUCCESS;
}

// Calls the DLoginMng3 export with the arguments in a handier order; the export takes user,
// password, entry. In these tests flags 0 opens the compact settings dialog, 1 the login dialog,
// and 2 dials with no dialog. The result is 0 after a connection and 2 when the user closes the
// dialog without one.
int Mode(int flags, char* entry, char* user, char* password) { return DLoginMng3(user, password, entry, flags, nullptr); }

// Client rectangle of a child in its dialog.
RECT ChildRect(HWND dlg, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(dlg, id), &r);
  // A RECT is laid out as two POINTs, so a count of 2 converts both corners in one call. The null
  // source window means screen coordinates, which is what GetWindowRect returned.
  MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Every dialog drawn is drawn into a picture; PEL_KEEP_SHOTS names a folder that keeps them.
void Dump(HWND dlg, const std::string& name) {
  std::string path = pel::testing::TempFolder() + "/" + name + ".png";
  EXPECT_TRUE(pel::gdi::SaveWindowPng(dlg, path)) << name;
  // The copy has to come before the unlink below, since the picture in the temporary folder is
  // removed whether or not it is kept.
  if (const char* keep = getenv("PEL_KEEP_SHOTS")) {
    EXPECT_EQ(system(("cp " + path + " " + keep).c_str()), 0);
  }
  unlink(path.c_str());
}

// Base fixture for the dialog tests. The globals outlive a test, so they are reset first, and then
// Keep is installed as the message hook; from there on the message texts of the dialogs land in
// g_texts.
struct Dialogs : DrivenTest {
  void SetUp() override {
    g_texts.clear();
    g_answer = IDYES;
    Drive(&Keep);
  }
  // Ready for a dial outside the exports, as DLoginMng3 makes it.
  void Ready() {
    // The order matters: Remote Access is bound first, then the phonebook is located, then the
    // entry list is built from it. The phonebook or registry entries must therefore be written
    // before Ready is called. A failing ASSERT leaves this helper and not the calling test, which
    // goes on with its next line.
    ASSERT_TRUE(pl::Bound());
    ASSERT_TRUE(pl::LocatePhonebook());
    ASSERT_EQ(pl::RebuildModuleEntries(), 0);
  }
};

// ---- login dialog

TEST_F(Dialogs, LoginDialogFocusesTheEmptyUserAndRecordsTheConnection) {
  // The "[.]" section is no entry: with an empty entry buffer the dialog offers ISP, the first
  // real section, and hands that name back through the buffer.
  WritePhonebook("[.]\n\n[ISP]\nPhoneNumber=03-1234\n");
  char entry[256] = {}, user[256] = {}, password[256] = {};
  bool focused = false;
  // A script is a list of steps, a window title with a handler. A handler that returns false is
  // called again at a later tick, and one that returns true passes on to the next step.
  // Expectations that must run once therefore belong after the last "return false".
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
  // STATUS reads "0" once an entry is connected and "1" after it has been hung up, as the test
  // with the disconnect button shows. FORCONNECT, stored under no entry, holds the name of the
  // entry that was dialed.
  EXPECT_EQ(Login("ISP", "STATUS"), "0");
  EXPECT_EQ(Login(nullptr, "FORCONNECT"), "ISP");
  EXPECT_EQ(Login("ISP", "KEEP"), "0") << "the check was clear: the password is not kept";
  EXPECT_FALSE(HasLogin("ISP", "PASSWORD"));
  EXPECT_EQ(DGetConnectStatus("ISP"), 0);
  // The streamed front() is evaluated only when the expectation fails, that is when the list holds
  // something, so it is not called on an empty vector. The same form is used further down.
  EXPECT_TRUE(g_texts.empty()) << g_texts.front();
}

// The login dialog made from its class's name, as a caller that knows only the name makes it;
// the application object's end lets Remote Access and the entry list go, and a new start binds
// again.
TEST_F(Dialogs, LoginDialogCreatedByItsClassName) {
  WritePhonebook("[ISP]\nPhoneNumber=03-1234\n");
  // DLoginMng3 does this preparation itself. A dialog object made directly goes round the export,
  // so the binding and the entry list have to be ready beforehand.
  Ready();
  CRuntimeClass* cls = CRuntimeClass::FromName("CMainDlg");
  ASSERT_NE(cls, nullptr);
  // CreateObject hands over a new object that the unique_ptr owns and deletes through CObject's
  // virtual destructor. The downcast below only borrows the pointer and gives null if the class is
  // no CDialog.
  std::unique_ptr<CObject> object(cls->CreateObject());
  auto* dlg = DYNAMIC_DOWNCAST(CDialog, object.get());
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(DialogScript::Run({{"ﾀﾞｲﾔﾙｱｯﾌﾟ接続",
                                  [&](HWND d) {
                                    if (GetFocus() != GetDlgItem(d, 1060)) return false;
                                    DialogScript::Type(d, 1060, "u");
                                    DialogScript::Type(d, 1059, "pw");
                                    DialogScript::Click(d, 1061);
                                    return true;
                                  }}},
                                [&] { EXPECT_EQ(dlg->DoModal(), 0); }));
  EXPECT_EQ(DGetConnectStatus("ISP"), 0);
  EXPECT_GT(pl::ModuleEntries().count, 0);

  // Noted before the application object ends, so that the value found after the new start can be
  // compared with it.
  const int kind = pl::OsKind();
  // Ending the application must leave an empty entry list: the count at 0 and the pointer null, so
  // that nothing still points at freed items. The RAS connection itself is not hung up by this,
  // which the last expectation relies on.
  TheDialupApp().ExitInstance();
  EXPECT_EQ(pl::ModuleEntries().count, 0);
  EXPECT_EQ(pl::ModuleEntries().items, nullptr);
  ASSERT_TRUE(TheDialupApp().InitInstance());
  EXPECT_EQ(pl::OsKind(), kind);
  EXPECT_TRUE(pl::Bound());
  EXPECT_EQ(DGetConnectStatus("ISP"), 0) << "the connection is found through the new binding";
}

TEST_F(Dialogs, LoginDialogWithAnEmptyPhonebook) {
  // A book with nothing but the "[.]" section has no entry to dial. The dialog still opens, but it
  // puts the focus on control 5 and not on the user field, and it greys the connect button.
  WritePhonebook("[.]\n\n");
  char entry[256] = {}, user[256] = {}, password[256] = {};
  EXPECT_TRUE(DialogScript::Run({{"ﾀﾞｲﾔﾙｱｯﾌﾟ接続",
                                  [&](HWND dlg) {
                                    if (GetFocus() != GetDlgItem(dlg, 5)) return false;
                                    EXPECT_EQ(DialogScript::Text(dlg, 1061), "接続(&C)");
                                    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 1061)));
                                    // Forgets earlier help calls, so that the count of 1 below
                                    // belongs to the single click on button 9.
                                    pel::user::ClearWinHelpCalls();
                                    // ClickNow has carried out the click by the time it returns,
                                    // so its effect can be checked on the next line. Click is used
                                    // for the last act of a handler, where the button closes the
                                    // dialog or opens a modal one and the handler has to return
                                    // first.
                                    DialogScript::ClickNow(dlg, 9);
                                    auto help = pel::user::WinHelpCalls();
                                    EXPECT_EQ(help.size(), 1u);
                                    // EXPECT_EQ does not stop the handler, so this test keeps
                                    // help[0] from being read when no call was recorded.
                                    if (!help.empty()) {
                                      EXPECT_EQ(help[0].file, "Phoneline.hlp>proc1");
                                      EXPECT_EQ(help[0].data, 115u);
                                    }
                                    DialogScript::Click(dlg, IDCANCEL);
                                    return true;
                                  }}},
                                [&] { EXPECT_EQ(Mode(1, entry, user, password), 2); }));
  EXPECT_EQ(Login(nullptr, "FORCONNECT"), "");
}

TEST_F(Dialogs, LoginDialogRefusesEmptyCredentialsAndDisconnects) {
  WritePhonebook("[ISP]\n");
  char u[64] = "u", p[64] = "p";
  // Mode 2 dials without a dialog, so ISP is already connected when the login dialog opens. The
  // export takes a writable char pointer for the entry, hence the cast on the literal.
  ASSERT_EQ(Mode(2, const_cast<char*>("ISP"), u, p), 0);
  // Stores the user name with an empty password and the keep flag at 0. The login dialog then
  // opens with the user filled in and sets the focus on the password, the first field that is
  // empty.
  ASSERT_EQ(DSetDefaultUser("ISP", "u", "", 0), 0);
  char entry[256] = "ISP", user[256] = {}, password[256] = {};
  EXPECT_TRUE(DialogScript::Run(
      {{"ﾀﾞｲﾔﾙｱｯﾌﾟ接続",
        [&](HWND dlg) {
          if (GetFocus() != GetDlgItem(dlg, 1059)) return false;  // the user is there, the password not
          EXPECT_EQ(DialogScript::Text(dlg, 1061), "切断(&D)");
          // The same button is pressed twice with different meanings. The first click hangs up the
          // standing connection and turns the label back to connect; the second tries to dial,
          // finds the password empty, shows one message and returns the focus to the password. The
          // exact match of g_texts also proves that hanging up showed no message.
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
  // Hanging up sets STATUS to "1" but leaves FORCONNECT alone, so ISP is still the remembered
  // entry although the dialog was cancelled.
  EXPECT_EQ(Login("ISP", "STATUS"), "1");
  EXPECT_EQ(Login(nullptr, "FORCONNECT"), "ISP");
}

// ---- dialing dialogs

// The dial stays at its first state, so the test's own notifications lead it.
struct Dialing : Dialogs {
  void SetUp() override {
    Dialogs::SetUp();
    // The phonebook must exist before Ready, which builds the entry list from it, and the dial
    // script must be set before a test starts dialing. Changing this order would leave the dialog
    // without its entry or let the dial run on by itself.
    WritePhonebook("[ISP]\nPhoneNumber=03-1234\n");
    ASSERT_TRUE(pel::ras::SetDialScript("ISP", "0"));
    Ready();
  }
  // Plays a RAS notification: the connection state goes in wParam and the error in lParam. It is
  // sent and not posted, so the dialog has changed its texts and buttons by the time the call
  // returns.
  static void Notify(HWND dlg, DWORD state, DWORD error) { SendMessageA(dlg, WM_USER + 1, state, error); }
};

TEST_F(Dialing, StateTextsInOrderBusyKeepsRetryOtherErrorsTurnItIntoOk) {
  char user[64] = "u", password[64] = "p";
  std::vector<std::string> seen;
  EXPECT_TRUE(DialogScript::Run({{"ISPへﾀﾞｲﾔﾙ中...",
                                  [&](HWND dlg) {
                                    EXPECT_EQ(DialogScript::Text(dlg, 206), "ISP:03-1234\nへﾀﾞｲﾔﾙ中...");
                                    // The values are those of RASCONNSTATE: open port, connect
                                    // device, device connected, authenticate and authenticated.
                                    // With the error at 0, each one just replaces the status text
                                    // in control 207.
                                    for (DWORD state : {0u, 2u, 3u, 5u, 14u}) {
                                      Notify(dlg, state, 0);
                                      seen.push_back(DialogScript::Text(dlg, 207));
                                    }
                                    Dump(dlg, "dialing");
                                    // 676 is the busy-line error of RAS. It is worth another try,
                                    // so button 4 stays the retry button and Cancel stays visible.
                                    Notify(dlg, 5, 676);
                                    EXPECT_EQ(DialogScript::Text(dlg, 207), pl::RasErrorText(676));
                                    EXPECT_EQ(DialogScript::Text(dlg, 4), "ﾘﾄﾗｲ(&R)");
                                    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dlg, IDCANCEL)));
                                    // An error that a retry won't help turns button 4 into OK,
                                    // hides Cancel and moves OK to Cancel's left edge. 635 is
                                    // shown with the text of 691 followed by its own number, so
                                    // the status ends in "(635)".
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
                                    // The entry already counts as connected while the dial is
                                    // still in its first state. The -1 after the run therefore
                                    // shows that Cancel really ended it.
                                    EXPECT_EQ(DGetConnectStatus("ISP"), 0);
                                    DialogScript::ClickNow(dlg, IDCANCEL);
                                    // The texts are copied out while the window still exists and
                                    // are compared after the run, when the dialog is gone.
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
                                    // Taken before the error arrives, because the button's new
                                    // place is worked out from its old one.
                                    RECT before = ChildRect(dlg, 4);
                                    Notify(dlg, 2, 691);
                                    EXPECT_EQ(DialogScript::Text(dlg, 4), "OK");
                                    // The button moves right by three times its old left edge plus
                                    // 5: a left edge of 20 gives 20 + 60 + 5 = 85. The width stays
                                    // as it was. The other dialing dialog instead moves its button
                                    // to where Cancel stood.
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
  // The unknown entry is reported with -1 although the password is empty too, so the entry is
  // looked up before the credentials are complained about. With a known entry and both user and
  // password empty the result is -3. No dialog is scripted, since neither call gets as far as
  // opening one.
  EXPECT_EQ(pl::DialEntry(user, password, "Nowhere", nullptr, nullptr), -1);
  EXPECT_EQ(pl::DialEntry(none, password, "ISP", nullptr, nullptr), -3);
  EXPECT_EQ(g_texts, (std::vector<std::string>{"Nowhere が接続先に登録されていません。",
                                               "ユーザー名またはパスワードを入力してください。"}));
}

// A program without a display that dials outside mode 2: a failed dial cannot wait for an OK.
TEST_F(Dialogs, FailedDialWithNoOneToAnswerEndsWithItsError) {
  WritePhonebook("[ISP]\n");
  Ready();
  // From here the library must act as if nobody could click. The failed dial then returns its RAS
  // error, 691, where the driven dialogs of the other tests return IDCANCEL after the user presses
  // OK.
  pl::SetDialogsDriven(false);
  // A dial script lists the states RAS goes through, and a colon adds an error to one: "0 2:691"
  // reports state 0 and then state 2 failing with 691.
  ASSERT_TRUE(pel::ras::SetDialScript("ISP", "0 2:691"));
  char user[64] = "u", password[64] = "p";
  EXPECT_EQ(pl::DialEntry(user, password, "ISP", nullptr, nullptr), 691);
  EXPECT_EQ(DGetConnectStatus("ISP"), -1);
}

// Dialling on Windows 95/98 writes the dial's user into the entry's profile; the connected
// dialog puts back the one that was there.
TEST_F(Dialogs, ConnectingOnWindows95PutsTheProfileUserBack) {
  // The version must be set before Ready. No phonebook is written here, because on Windows 95 the
  // entries are values under RemoteAccess\Addresses.
  ReportVersion("win95");
  SetRegString(HKEY_CURRENT_USER, "RemoteAccess\\Addresses", "ISP", "x");
  SetRegString(HKEY_CURRENT_USER, "RemoteAccess\\Profile\\ISP", "User", "keep-me");
  Ready();
  ASSERT_TRUE(pel::ras::SetDialScript("ISP", "0"));
  char user[64] = "u", password[64] = "p";
  EXPECT_TRUE(DialogScript::Run({{"ISPへﾀﾞｲﾔﾙ中...",
                                  [&](HWND dlg) {
                                    // On this system the dialing text has the entry name alone,
                                    // without the phone number that the NT tests see after it.
                                    EXPECT_EQ(DialogScript::Text(dlg, 206), "ISP へﾀﾞｲﾔﾙ中...");
                                    // The test plays the part of the system here and overwrites
                                    // the profile's user as a real dial would. The dialog must
                                    // have remembered "keep-me" before this point, and the
                                    // Connected notification that follows is its cue to write it
                                    // back.
                                    SetRegString(HKEY_CURRENT_USER, "RemoteAccess\\Profile\\ISP", "User", "u");
                                    SendMessageA(dlg, WM_USER + 1, RASCS_Connected, 0);
                                    return true;
                                  }}},
                                [&] { EXPECT_EQ(pl::DialEntry(user, password, "ISP", nullptr, nullptr), 0); }));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "RemoteAccess\\Profile\\ISP", 0, KEY_READ, &key), ERROR_SUCCESS);
  char value[64] = {};
  // A registry string need not carry its terminating zero. Leaving the last byte of the zeroed
  // buffer out of the size keeps the text terminated in that case too.
  DWORD size = sizeof value - 1;
  EXPECT_EQ(RegQueryValueExA(key, "User", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_STREQ(value, "keep-me");
}

// On NT 4.0 a connection starts the dial-up monitor, once.
TEST_F(Dialogs, MonitorStartsOnceOnWindowsNt4) {
  WritePhonebook("[ISP]\n");
  Ready();
  char user[64] = "u", password[64] = "p";
  // No dial script is set and no dialog is scripted: the dial runs through to the connection by
  // itself and returns 0.
  ASSERT_EQ(pl::DialEntry(user, password, "ISP", nullptr, nullptr), 0);
  HWND monitor = FindWindowA("RasmonWndClass", "ﾀﾞｲﾔﾙｱｯﾌﾟ ﾈｯﾄﾜｰｸ ﾓﾆﾀ");
  EXPECT_NE(monitor, nullptr) << "the monitor's window stands when the dial returns";
  ASSERT_EQ(DMustDisConnect("ISP"), 0);
  // The connection was ended through an export, so the preparation for a direct DialEntry is done
  // again. The monitor's window is still standing at this point, and the second dial must find it
  // and not start another.
  Ready();
  ASSERT_EQ(pl::DialEntry(user, password, "ISP", nullptr, nullptr), 0);
  int started = 0;
  // The comparison yields 0 or 1, so the sum is the number of recorded starts over both dials.
  for (const auto& line : pel::ras::RecordedCalls()) started += line == "Rasmon started";
  EXPECT_EQ(started, 1);
  PostMessageA(monitor, WM_CLOSE, 0, 0);
  // The close is only posted and the monitor handles it in its own time, so the loop polls for up
  // to 500 times 10 ms, about five seconds. The window must be gone before the test ends, or a
  // later dial would find it and not start a monitor.
  for (int i = 0; i < 500 && FindWindowA("RasmonWndClass", nullptr); ++i) Sleep(10);
  EXPECT_EQ(FindWindowA("RasmonWndClass", nullptr), nullptr);
}

// ---- settings dialog

TEST_F(Dialogs, CompactLayoutGeometryAndConnect) {
  WritePhonebook("[.]\n\n[ISP]\n[Office]\n");
  // FORCONNECT names the entry to preselect; the last argument is the length of the text without
  // its terminating zero. Office is the second entry of the book, which is why list index 1 is
  // expected below.
  pl::WriteLoginValue(nullptr, "FORCONNECT", "Office", 6);
  char entry[256] = {}, user[256] = "u", password[256] = "p";
  EXPECT_TRUE(DialogScript::Run({{"ﾀﾞｲﾔﾙｱｯﾌﾟ接続",
                                  [&](HWND dlg) {
                                    RECT w;
                                    GetWindowRect(dlg, &w);
                                    const long W = w.right - w.left, H = w.bottom - w.top;
                                    RECT list = ChildRect(dlg, 1042);
                                    // The layout is proportional to the window's outer size in
                                    // whole numbers, multiplying before dividing. With W = 500 the
                                    // margin is 143000 / 10000 = 14 and the list width 31460000 /
                                    // 100000 = 314. Scaling the rounded margin by 22 instead would
                                    // give 308, so the order of the operations must match the
                                    // dialog's.
                                    EXPECT_EQ(list.left, W * 286 / 10000);
                                    EXPECT_EQ(list.top, H * 625 / 10000);
                                    EXPECT_EQ(list.right - list.left, W * 286 * 220 / 100000);
                                    EXPECT_EQ(list.bottom - list.top, H * 625 * 115 / 100000);
                                    // The four buttons share one column. For W = 500 it starts at
                                    // 34320000 / 100000 = 343, to the right of the list, which
                                    // ends at 14 + 314 = 328.
                                    const long column = W * 286 * 240 / 100000;
                                    const struct {
                                      int id;
                                      // Heights follow the same rule with small corrections. For H
                                      // = 400 the buttons stand at 25, 105 - 3 = 102, 180 - 6 =
                                      // 174 and 255.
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
                                    // These controls belong to the full layout. They still exist
                                    // in the compact one, so they are checked for being hidden and
                                    // not for being absent.
                                    for (int hidden : {10, 7, 8, 11, 5, 9, 13, 214, 206, 1048})
                                      EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, hidden))) << hidden;
                                    EXPECT_EQ(DialogScript::Text(dlg, 225), "接続(&C)");
                                    // This is the automatic registration button of the compact
                                    // layout. No Telephon.lst is written in this test, so it stays
                                    // grey.
                                    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 17))) << "no phone list";
                                    EXPECT_STREQ(pl::CurrentEntry(), "Office");
                                    EXPECT_EQ(SendDlgItemMessageA(dlg, 1042, LB_GETCURSEL, 0, 0), 1);
                                    Dump(dlg, "setup-compact");
                                    // In the compact layout button 225 connects the selected
                                    // entry. In the full layout opened by DConfig the same control
                                    // closes the dialog, and DConfig then returns 1.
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
                                    // With no entry to dial the connect button stays enabled but
                                    // only shows the message, and the dialog remains open. Button
                                    // 16 then closes it, which the export reports as 2.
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
  // Three cases are set up for the sweep at closing: ISP has a password with KEEP at 1, Office has
  // a password and no KEEP value, and Home has its KEEP turned to "0" while the password is still
  // stored.
  pl::WriteLoginValue("Office", "PASSWORD", "sealed", 6);  // no KEEP value
  pl::WriteLoginValue("Home", "KEEP", "0", 1);
  EXPECT_TRUE(DialogScript::Run({{"ﾀﾞｲﾔﾙｱｯﾌﾟ設定",
                                  [&](HWND dlg) {
                                    EXPECT_EQ(SendDlgItemMessageA(dlg, 1042, LB_GETCOUNT, 0, 0), 3);
                                    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, 214)));
                                    EXPECT_EQ(IsDlgButtonChecked(dlg, 214), BST_CHECKED) << "ISP keeps its password";
                                    Dump(dlg, "setup-full");
                                    // Closing the dialog does the sweep. Office gets KEEP written
                                    // as "0" and loses its password, Home loses its password, and
                                    // ISP, which may keep it, is left as it was.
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
                                    // The book is rewritten behind the open dialog's back, as
                                    // another program would do it. The step ends here because the
                                    // dialog notices the change at a later tick, which the second
                                    // step waits for.
                                    pel::testing::WriteFile(BookPath(), "[.]\r\n\r\n[ISP]\r\n");
                                    return true;
                                  }},
                                 {"ﾀﾞｲﾔﾙｱｯﾌﾟ設定",
                                  [&](HWND dlg) {
                                    // Returning false until the list has shrunk to one entry gives
                                    // the dialog time to read the changed file. By then the login
                                    // values of Office must be gone as well.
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
  // Registration looks for its files in the folder named by this value, so it is pointed at the
  // system folder, where the phone list is written next. An empty list file is enough to enable
  // button 11.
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

// ---- entry editor (Windows NT 3.x)

const char kSerial[] =
    "[COM1]\r\nUSAGE=ClientAndServer\r\nDEVICENAME=Fast & Co\r\n[COM2]\r\nUSAGE=Client\r\nDEVICENAME=Second Modem\r\n"
    "[COM3]\r\nUSAGE=Server\r\nDEVICENAME=Dial In\r\n";

// Turns each LF into CRLF, so that expected books can be written readably. It does not look for a
// CR that is already there: "a\r\n" would become "a\r\r\n", so pass it text with bare LFs.
std::string Crlf(const std::string& lf) {
  std::string out;
  for (char c : lf) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// Runs the dialog tests as Windows NT 3.51, kind 2, where the library edits the phonebook with its
// own dialogs. SetUp does not call Ready, because there is no phonebook yet; a test calls Open,
// which writes one and then prepares the dial state.
struct Editor : Dialogs {
  void SetUp() override {
    Dialogs::SetUp();
    ReportVersion("nt351");
    ASSERT_EQ(pl::OsKind(), 2);
    // The ports come from this file. COM3 is marked for the server alone and must not be offered
    // for dialing out, so the port list expected later holds COM1 and COM2 followed by the three
    // "any port" choices.
    pel::testing::WriteFile(pel::StatePath("windows/system32/ras/SERIAL.INI"), kSerial);
  }
  void Open(const std::string& book) {
    WritePhonebook(Crlf(book));
    Ready();
  }
};

// The section a new entry on COM2 gets when no page was confirmed.
const char kNewOnCom2[] =
    "[My ISP]\nDescription=at home\nAutoLogon=1\nUser=\nDomain=\nBaseProtocol=1\nAuthentication=0\n"
    "ExcludedProtocols=0\nLcpExtensions=1\nDataEncryption=0\nSkipNwcWarning=0\nPppTextAuthentication=0\n"
    "PppIpPrioritizeRemote=1\nPppIpVjCompression=1\nPppIpAddress=0.0.0.0\nPppIpAssign=1\nPppIpDnsAddress=0.0.0.0\n"
    "PppIpDns2Address=0.0.0.0\nPppIpWinsAddress=0.0.0.0\nPppIpWins2Address=0.0.0.0\nPppIpNameAssign=1\n"
    "SkipDownLevelDialog=0\n\nMEDIA=serial\nPort=COM2\nConnectBPS=115200\n\nDEVICE=modem\nPhoneNumber=0312345678\n"
    "ManualDial=0\nHwFlowControl=1\nProtocol=1\nCompression=0\n\n";

TEST_F(Editor, NewEntryOnTheSecondPortWritesTheDefaultSection) {
  Open("[.]\n\n[ISP]\nPhoneNumber=1\n");
  std::vector<std::string> ports;
  EXPECT_TRUE(DialogScript::Run(
      {{"ﾀﾞｲﾔﾙｱｯﾌﾟ設定",
        [&](HWND dlg) {
          // The new button opens the editor as a modal dialog over this one. The handler has to
          // return so that the next step can drive the editor.
          DialogScript::Click(dlg, 8);
          return true;
        }},
       {"電話帳にｴﾝﾄﾘを追加",
        [&](HWND dlg) {
          for (int i = 0, n = static_cast<int>(SendDlgItemMessageA(dlg, 201, CB_GETCOUNT, 0, 0)); i < n; ++i) {
            char text[64] = {};
            SendDlgItemMessageA(dlg, 201, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            ports.push_back(text);
          }
          // A static control takes a single & as the mark of a shortcut letter. The device name
          // "Fast & Co" is doubled so that it is drawn with its ampersand.
          EXPECT_EQ(DialogScript::Text(dlg, 1010), "Fast && Co") << "the first port's device, & doubled";
          EXPECT_EQ(IsDlgButtonChecked(dlg, 214), BST_CHECKED);
          DialogScript::Type(dlg, 1007, "My ISP");
          DialogScript::Type(dlg, 1009, "0312345678");
          DialogScript::Type(dlg, 1008, "at home");
          EXPECT_TRUE(DialogScript::Choose(dlg, 201, "COM2"));
          EXPECT_EQ(DialogScript::Text(dlg, 1010), "Second Modem");
          Dump(dlg, "editor");
          DialogScript::Click(dlg, IDOK);
          return true;
        }},
       {"ﾀﾞｲﾔﾙｱｯﾌﾟ設定",
        [&](HWND dlg) {
          // The settings dialog has the same title before, during and after the editor's life.
          // Waiting until the editor can no longer be found makes sure that the state after OK is
          // what gets checked.
          if (DialogScript::Find("電話帳にｴﾝﾄﾘを追加")) return false;
          EXPECT_STREQ(pl::CurrentEntry(), "My ISP") << "the new entry is chosen";
          DialogScript::Click(dlg, 225);
          return true;
        }}},
      [&] { EXPECT_EQ(DConfig(nullptr), 1); }));
  EXPECT_EQ(ports, (std::vector<std::string>{"COM1", "COM2", "任意のモデムポート", "任意のX.25ポート", "任意のISDNポート"}));
  // The new section is added at the end and the rest of the file stays byte for byte the same. The
  // .bak file holds the book as it was before the change.
  EXPECT_EQ(pel::testing::ReadFile(BookPath()), Crlf(std::string("[.]\n\n[ISP]\nPhoneNumber=1\n") + kNewOnCom2));
  EXPECT_EQ(pel::testing::ReadFile(BookPath() + ".bak"), Crlf("[.]\n\n[ISP]\nPhoneNumber=1\n"));
  EXPECT_TRUE(g_texts.empty()) << g_texts.front();
}

TEST_F(Editor, NamesThatAreRefusedKeepTheDialogOpen) {
  Open("[.]\n\n[ISP]\n");
  // Each name must give exactly its one message and leave the dialog open with the focus on the
  // name. A name made only of spaces or left empty is refused; a space inside one is accepted, as
  // "My ISP" shows in the test above.
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"a.b", "エントリ名が入力されていないか不適切です。エントリ名には、カンマ、ピリオド、スペースは使用できません。"},
      {"a,b", "エントリ名が入力されていないか不適切です。エントリ名には、カンマ、ピリオド、スペースは使用できません。"},
      {"   ", "エントリ名が入力されていないか不適切です。エントリ名には、カンマ、ピリオド、スペースは使用できません。"},
      {"", "エントリ名が入力されていないか不適切です。エントリ名には、カンマ、ピリオド、スペースは使用できません。"},
      {"ISP", "すでに同じ名前のエントリが登録されています。エントリ名を変更してください。"},
  };
  std::string before = pel::testing::ReadFile(BookPath());
  EXPECT_TRUE(DialogScript::Run({{"電話帳にｴﾝﾄﾘを追加",
                                  [&](HWND dlg) {
                                    for (const auto& c : cases) {
                                      g_texts.clear();
                                      DialogScript::Type(dlg, 1007, c.name);
                                      DialogScript::ClickNow(dlg, IDOK);
                                      EXPECT_EQ(g_texts, std::vector<std::string>{c.message}) << c.name;
                                      EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 1007)) << c.name;
                                    }
                                    // SLIP on an ISDN port is refused before anything is written.
                                    g_texts.clear();
                                    // Sets SLIP directly in the shared settings, as the protocol
                                    // page would on OK, so that this page need not be opened. The
                                    // name "New" is valid, which leaves the port as the one reason
                                    // for refusal.
                                    pl::Editing().s.protocol = 2;
                                    DialogScript::Type(dlg, 1007, "New");
                                    EXPECT_TRUE(DialogScript::Choose(dlg, 201, "任意のISDNポート"));
                                    DialogScript::ClickNow(dlg, IDOK);
                                    EXPECT_EQ(g_texts, std::vector<std::string>{
                                                           "SLIP プロトコルを選択した場合は、モデム ポートを選択してください。"});
                                    DialogScript::Click(dlg, IDCANCEL);
                                    return true;
                                  }}},
                                [&] { EXPECT_EQ(pl::RunEntryEditor(nullptr, false, 0), IDCANCEL); }));
  // None of the refused attempts may have touched the file, and neither may the final Cancel.
  EXPECT_EQ(pel::testing::ReadFile(BookPath()), before);
}

TEST_F(Editor, EditingAnEntryMovesItsNewSectionToTheEndAndCopiesWhatNoPageSet) {
  Open("[.]\n\n[ISP]\nDescription=old\nAutoLogon=0\nUser=me\nUnknownKey=1\nDomain=D\nMEDIA=serial\nPort=COM1\n"
       "ConnectBPS=9600\n\nDEVICE=modem\nPhoneNumber=111\nManualDial=1\n\n[Office]\nPhoneNumber=2\n");
  // The editor takes the entry to change from the current selection, not from an argument, so it
  // has to be chosen before RunEntryEditor is called with the edit flag.
  pl::SetCurrentEntry("ISP");
  EXPECT_TRUE(DialogScript::Run({{"電話帳のｴﾝﾄﾘを変更",
                                  [&](HWND dlg) {
                                    EXPECT_EQ(DialogScript::Text(dlg, 1007), "ISP");
                                    EXPECT_EQ(DialogScript::Text(dlg, 1008), "old");
                                    EXPECT_EQ(DialogScript::Text(dlg, 1009), "111");
                                    EXPECT_EQ(DialogScript::Text(dlg, 201), "COM1");
                                    EXPECT_EQ(IsDlgButtonChecked(dlg, 214), BST_UNCHECKED);
                                    DialogScript::Type(dlg, 1007, "Renamed");
                                    DialogScript::Click(dlg, IDOK);
                                    return true;
                                  }}},
                                [&] { EXPECT_EQ(pl::RunEntryEditor(nullptr, true, 0), IDOK); }));
  std::string book = pel::testing::ReadFile(BookPath());
  EXPECT_EQ(book.find("[ISP]"), std::string::npos);
  EXPECT_EQ(book.find("UnknownKey"), std::string::npos) << "a key the table does not name is lost";
  // Removing ISP closes the gap, so the book now begins with "[.]" followed by Office; the renamed
  // section can come only after that. UnknownKey stood between User and Domain, and the section
  // expected below joins those two lines directly.
  const std::string rest = Crlf("[.]\n\n[Office]\nPhoneNumber=2\n");
  EXPECT_EQ(book.compare(0, rest.size(), rest), 0) << book;
  EXPECT_NE(book.find(Crlf("[Renamed]\nDescription=old\nAutoLogon=0\nUser=me\nDomain=D\n")), std::string::npos) << book;
  EXPECT_NE(book.find(Crlf("Port=COM1\nConnectBPS=9600\n\nDEVICE=modem\nPhoneNumber=111\nManualDial=1\n")),
            std::string::npos)
      << book;
}

TEST_F(Editor, PagesRefuseBadInputAndHandTheirValuesOver) {
  Open("[.]\n\n[ISP]\nBaseProtocol=1\nExcludedProtocols=5\nLcpExtensions=1\n\nDEVICE=switch\nType=Generic login\n");
  pl::SetCurrentEntry("ISP");
  // The pages work on one shared edit context that outlives a test. It is reset so that no earlier
  // value shows through, and the edit flag makes the pages start from the current entry's section.
  pl::Editing() = pl::EditContext{};
  pl::Editing().edit = true;
  // The section names are the pad types. [Responses] is left out of the choices, and the pads list
  // expected at the end starts with the "none" choice instead.
  pel::testing::WriteFile(pel::StatePath("windows/system32/ras/pad.inf"),
                          "[Responses]\r\nOK=1\r\n[X3]\r\nA=1\r\n[PAD2]\r\n");
  std::vector<std::string> pads;
  EXPECT_TRUE(DialogScript::Run(
      {{"ネットワークの設定",
        [&](HWND dlg) {
          // ExcludedProtocols is a set of bits. 5 is 4 + 1 and leaves out two of the three
          // protocols, so only the box of the remaining one, IPX, is checked.
          EXPECT_EQ(IsDlgButtonChecked(dlg, 1018), BST_CHECKED);
          EXPECT_EQ(IsDlgButtonChecked(dlg, 1016), BST_UNCHECKED);
          EXPECT_EQ(IsDlgButtonChecked(dlg, 1017), BST_UNCHECKED);
          EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 201))) << "PPP: the SLIP controls are off";
          Dump(dlg, "page-network");
          DialogScript::Click(dlg, IDOK);
          return true;
        }},
       {"ISDNの設定",
        [&](HWND dlg) {
          // The three refusals are a number below the range, a text with a letter in it and an
          // empty field. The upper limit, 999999999, is accepted right after them.
          for (const char* bad : {"0", "12a", ""}) {
            g_texts.clear();
            DialogScript::Type(dlg, 202, bad);
            DialogScript::ClickNow(dlg, IDOK);
            EXPECT_EQ(g_texts, std::vector<std::string>{"1～999999999 の値を入力してください。"}) << bad;
            EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 202));
          }
          DialogScript::Type(dlg, 202, "999999999");
          Dump(dlg, "page-isdn");
          DialogScript::Click(dlg, IDOK);
          return true;
        }},
       {"X.25 の設定",
        [&](HWND dlg) {
          for (int i = 0, n = static_cast<int>(SendDlgItemMessageA(dlg, 201, CB_GETCOUNT, 0, 0)); i < n; ++i) {
            char text[64] = {};
            SendDlgItemMessageA(dlg, 201, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            pads.push_back(text);
          }
          Dump(dlg, "page-x25");
          // Cancelling must leave the settings alone, which is checked after the run by
          // x25Confirmed being false.
          DialogScript::Click(dlg, IDCANCEL);
          return true;
        }},
       {"セキュリティの設定",
        [&](HWND dlg) {
          EXPECT_EQ(DialogScript::Text(dlg, 201), "（なし）");
          EXPECT_EQ(DialogScript::Text(dlg, 202), "Generic login") << "a pair at the end is after dialing";
          EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 214)));
          // Button 214 is tied to choice 1025: grey while another choice is set and enabled as
          // soon as 1025 is checked. Confirmed this way, the page stores 3 as textAuth.
          DialogScript::Check(dlg, 1025, true);
          EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, 214)));
          Dump(dlg, "page-security");
          DialogScript::Click(dlg, IDOK);
          return true;
        }},
       {"モデムの設定",
        [&](HWND dlg) {
          EXPECT_EQ(DialogScript::Text(dlg, 4), "任意のモデム ポート");
          EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 201)));
          // Flow control is cleared first, so the check found after turning compression on can
          // only have been set by the page itself.
          DialogScript::Check(dlg, 214, false);
          DialogScript::Check(dlg, 216, true);
          EXPECT_EQ(IsDlgButtonChecked(dlg, 214), BST_CHECKED) << "compression needs flow control";
          EXPECT_EQ(IsDlgButtonChecked(dlg, 215), BST_CHECKED) << "and error control";
          Dump(dlg, "page-modem");
          DialogScript::Click(dlg, IDOK);
          return true;
        }}},
      [&] {
        // The pages run one after another in the order of the script, each blocking until its step
        // closes it. They fill the same settings, so everything can be checked together once the
        // last one has closed.
        EXPECT_EQ(pl::RunProtocolPage(nullptr), IDOK);
        EXPECT_EQ(pl::RunIsdnPage(nullptr), IDOK);
        EXPECT_EQ(pl::RunX25Page(nullptr), IDCANCEL);
        EXPECT_EQ(pl::RunSecurityPage(nullptr), IDOK);
        EXPECT_EQ(pl::RunModemPage(nullptr), IDOK);
      }));
  const pl::EntrySettings& s = pl::Editing().s;
  EXPECT_TRUE(s.networkConfirmed);
  EXPECT_EQ(s.excluded, 5) << "IPX alone, handed back as it came";
  EXPECT_EQ(s.channels, "999999999");
  EXPECT_EQ(pads, (std::vector<std::string>{"（なし）", "X3", "PAD2"}));
  EXPECT_FALSE(s.x25Confirmed);
  EXPECT_EQ(s.textAuth, 3);
  EXPECT_EQ(s.postScript, "Generic login");
  EXPECT_EQ(s.preScript, "（なし）");
  EXPECT_EQ(s.compression, 1);
  EXPECT_EQ(s.speed, "") << "no modem, no speed";
}

TEST_F(Editor, TcpIpPageSplitsAddressesMovesOnAndChecksBytes) {
  // An assignment mode of 2 means the addresses are given by hand, so the byte fields come up
  // enabled and filled from the stored address.
  Open("[.]\n\n[ISP]\nPppIpAssign=2\nPppIpAddress=10.1.2.3\nPppIpNameAssign=2\n");
  pl::SetCurrentEntry("ISP");
  pl::Editing() = pl::EditContext{};
  pl::Editing().edit = true;
  EXPECT_TRUE(DialogScript::Run({{"PPP TCP/IP の設定",
                                  [&](HWND dlg) {
                                    EXPECT_EQ(DialogScript::Text(dlg, 202) + "." + DialogScript::Text(dlg, 203) + "." +
                                                  DialogScript::Text(dlg, 204) + "." + DialogScript::Text(dlg, 205),
                                              "10.1.2.3");
                                    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, 202)));
                                    // A third digit completes the byte, so the focus moves on to
                                    // the next field without a Tab.
                                    DialogScript::Type(dlg, 202, "192");
                                    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 203));
                                    // Two faults at once: an empty byte and one above 255. On OK
                                    // the empty byte is filled with 0 without a message, while 256
                                    // is refused with one and gets the focus, and the page stays
                                    // open.
                                    DialogScript::Type(dlg, 206, "");
                                    DialogScript::Type(dlg, 216, "256");
                                    DialogScript::ClickNow(dlg, IDOK);
                                    EXPECT_EQ(g_texts, std::vector<std::string>{"0～255 の値を入力してください。"});
                                    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 216));
                                    EXPECT_EQ(DialogScript::Text(dlg, 206), "0") << "an empty byte becomes 0";
                                    Dump(dlg, "page-tcpip");
                                    DialogScript::Type(dlg, 216, "255");
                                    DialogScript::Click(dlg, IDOK);
                                    return true;
                                  }}},
                                [&] { EXPECT_EQ(pl::RunTcpIpPage(nullptr), IDOK); }));
  EXPECT_EQ(pl::Editing().s.ipAddress, "192.1.2.3");
  // Only the first WINS byte was typed. The entry names no WINS address, so the other three bytes
  // are 0.
  EXPECT_EQ(pl::Editing().s.wins, "255.0.0.0");
  EXPECT_EQ(pl::Editing().s.ipAssign, 2);
}

// ---- readers and the writer

TEST(PhonebookReaders, ScriptNamesPadTypesAndNumberRanges) {
  // A switch device counts as the script before dialing only if a modem device follows it. One
  // after the modem, or one in a section without a modem, is the script after dialing. The last
  // row looks for an entry that the text does not hold and gets two empty names.
  const struct {
    const char* section;
    const char* before;
    const char* after;
  } scripts[] = {
      {"[E]\nMEDIA=serial\n\nDEVICE=switch\nType=Terminal\n", "", "Terminal"},
      {"[E]\nDEVICE=switch\nType=One\nDEVICE=modem\nPhoneNumber=1\nX=1\nDEVICE=switch\nType=Two\n", "One", "Two"},
      {"[E]\nDEVICE=switch\nType=One\nDEVICE=modem\nPhoneNumber=1\n", "One", ""},
      {"[F]\nDEVICE=switch\nType=One\n", "", ""},
  };
  for (const auto& c : scripts) {
    std::string before, after;
    pl::ReadScriptNames(c.section, "E", &before, &after);
    EXPECT_EQ(before, c.before) << c.section;
    EXPECT_EQ(after, c.after) << c.section;
  }
  EXPECT_EQ(pl::ReadPadTypes("[Responses]\n[X3]\nA=1\n[PAD2]\n"), (std::vector<std::string>{"X3", "PAD2"}));
  const struct {
    const char* text;
    // Both limits belong to the range: 1 and 999999999 pass, while 0 and 1000000000 lie just
    // outside. Empty text and text with anything but digits are refused as well.
    bool ok;
  } numbers[] = {{"0", false}, {"", false}, {"1", true}, {"999999999", true}, {"1000000000", false}, {"12a", false}};
  for (const auto& n : numbers) EXPECT_EQ(pl::CheckNumberRange(n.text, 1, 999999999), n.ok) << n.text;
  std::string four[4];
  pl::SplitIpAddress("10.1.2.3", four);
  EXPECT_EQ(four[0] + "|" + four[1] + "|" + four[2] + "|" + four[3], "10|1|2|3");
}

TEST_F(Editor, TwoEditorsNeverShareATemporaryFile) {
  Open("[.]\n\n[ISP]\n");
  // Another editor's file under the name this one would take first.
  const std::string theirs = BookPath() + ".rest" + std::to_string(getpid()) + "-0.tmp";
  pel::testing::WriteFile(theirs, "another editor's");
  pl::PhonebookSplit a, b;
  // Both splits stand at the same time, and each owns two temporary files that the caller has to
  // remove. All four names must differ from those of the other split.
  ASSERT_EQ(pl::SplitPhonebook("[ISP]", &a), 0);
  ASSERT_EQ(pl::SplitPhonebook("[ISP]", &b), 0);
  EXPECT_NE(a.rest, b.rest);
  EXPECT_NE(a.old, b.old);
  EXPECT_EQ(pel::testing::ReadFile(theirs), "another editor's");
  for (const std::string& path : {a.rest, a.old, b.rest, b.old}) pl::RemoveFile(path);
  EXPECT_EQ(pel::testing::ReadFile(theirs), "another editor's") << "none of this editor's names was theirs";
  unlink(theirs.c_str());
}

// The writer's steps in a child that the file layer kills at each of its operations in turn.
// It is a case of the child program only (PL_WRITER_CHILD set), so that no list of the tests
// holds it.
struct WriterChild : Editor {
  void TestBody() override {
    // Ready and not Open: the phonebook was written by the parent, which shares its state folder,
    // and the child must work on that one.
    Ready();
    pl::PhonebookSplit split;
    ASSERT_EQ(pl::SplitPhonebook("[ISP]", &split), 0);
    ASSERT_TRUE(pl::AppendText(split.rest, "[ISP]\nPhoneNumber=new\n\n"));
    ASSERT_TRUE(pl::ReplacePhonebook(split.rest));
    pl::RemoveFile(split.old);
  }
};
// Registers the case while the program's globals are initialized, before main runs the tests.
// Without the variable the && stops at getenv and nothing is registered. The factory returns
// Editor* so that gtest sees the same fixture class as for the other cases of the Editor suite,
// which it demands.
[[maybe_unused]] const bool kWriterChildRegistered =
    getenv("PL_WRITER_CHILD") &&
    ::testing::RegisterTest("Editor", "WriterChild", nullptr, nullptr, __FILE__, __LINE__,
                            []() -> Editor* { return new WriterChild; });

TEST_F(Editor, WriterKilledAtAnyStepLeavesAWholePhonebook) {
  const std::string old = Crlf("[.]\n\n[ISP]\nPhoneNumber=old\n[Office]\n");
  // Changing ISP moves it behind Office, so the finished book can be told from the old one by its
  // order as well as by its number.
  const std::string fresh = Crlf("[.]\n\n[Office]\n[ISP]\nPhoneNumber=new\n\n");
  char exe[4096] = {};
  // readlink adds no terminating zero; the zeroed buffer with one byte held back supplies it.
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  const std::string scratch = pel::testing::TempFolder() + "/writer";
  ASSERT_EQ(mkdir(scratch.c_str(), 0700), 0);
  int killed = 0;
  bool completed = false;
  // Each round kills the child one operation later than the round before. If the child performs
  // seven counted operations, rounds 1 to 7 kill it and round 8 runs to the end and stops the
  // loop. The limit of 400 ends the test should no round ever complete.
  for (int at = 1; at < 400 && !completed; ++at) {
    // Every round starts from the same state: the old phonebook, and no backup, so that a .bak
    // found afterwards is the work of this round's child.
    WritePhonebook(old);
    unlink((BookPath() + ".bak").c_str());
    // The child is this same program, narrowed to the one case. The environment registers that
    // case, makes the child use the parent's state folder without clearing it, and says which
    // operation is the fatal one and which kinds are counted.
    pel::testing::FaultRun run({exe, "--gtest_filter=Editor.WriterChild"}, scratch, ".",
                               {"PL_WRITER_CHILD=1", "PEL_TEST_KEEP_HOME=1", "PELLUCRANE_HOME=" + pel::StateRoot(),
                                "PEL_FAULT_AT=" + std::to_string(at), "PEL_FAULT_OPS=write,rename,unlink,truncate"});
    ASSERT_TRUE(run.Started());
    pel::testing::ProgramRun result = run.Finish();
    std::string book = pel::testing::ReadFile(BookPath());
    // The one rule of the writer: whatever the moment of death, the phonebook is entirely the old
    // text or entirely the new one. A backup may be missing, but if it is there it must be the
    // complete old book.
    EXPECT_TRUE(book == old || book == fresh) << "killed at " << at << ":\n" << book;
    if (access((BookPath() + ".bak").c_str(), F_OK) == 0) {
      EXPECT_EQ(pel::testing::ReadFile(BookPath() + ".bak"), old) << "killed at " << at;
    }
    // Exit code 0 means the fatal number lay beyond the child's last operation, so the writer
    // finished and the new book is the only valid result.
    if (result.code == 0) {
      completed = true;
      EXPECT_EQ(book, fresh);
    } else {
      ++killed;
    }
  }
  EXPECT_TRUE(completed);
  // Guards the test itself: if the faults did not take effect, the first round would complete and
  // all the checks above would pass without a single kill.
  EXPECT_GT(killed, 3);
  pel::testing::RemoveTree(scratch);
}

// ---- sounds, dialling numbers, deleting, the stand-in's entry dialogs

TEST_F(Dialogs, SoundDialogWithoutAFlagStartsSilentAndGreyed) {
  WritePhonebook("[ISP]\n");
  EXPECT_TRUE(DialogScript::Run({{"ｻｳﾝﾄﾞ設定",
                                  [&](HWND dlg) {
                                    // With no WAVFLAG stored the dialog starts with 1050 checked,
                                    // and the file fields and their buttons are grey until 1049 is
                                    // chosen instead.
                                    EXPECT_EQ(IsDlgButtonChecked(dlg, 1050), BST_CHECKED);
                                    for (int id : {202, 203, 206, 204, 205, 207, 1051, 1052, 1053})
                                      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, id))) << id;
                                    DialogScript::Check(dlg, 1049, true);
                                    DialogScript::Check(dlg, 1050, false);
                                    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, 203)));
                                    DialogScript::Type(dlg, 203, "C:\\login.wav");
                                    Dump(dlg, "sounds");
                                    DialogScript::Click(dlg, IDOK);
                                    return true;
                                  }}},
                                [&] { EXPECT_EQ(pl::RunSoundDialog(nullptr), IDOK); }));
  // Choosing 1049 is stored as "0". The untouched welcome sound reads as empty here, which Login
  // gives for a missing value as well.
  EXPECT_EQ(Login(nullptr, "WAVFLAG"), "0");
  EXPECT_EQ(Login(nullptr, "LOGINWAV"), "C:\\login.wav");
  EXPECT_EQ(Login(nullptr, "WELCOMWAV"), "");
}

TEST_F(Editor, PrefixAndSuffixDialogWritesBothSections) {
  // Selection counts from 1: with the items 0 and 9, Selection=2 means "9", which the dialog shows
  // when it opens.
  Open("[.]\n\n[.Prefix]\nSelection=2\nItem=0\nItem=9\n\n[ISP]\nPhoneNumber=1\n");
  EXPECT_TRUE(DialogScript::Run({{"ﾀﾞｲﾔﾙｱｯﾌﾟ設定",
                                  [&](HWND dlg) {
                                    DialogScript::Click(dlg, 13);
                                    return true;
                                  }},
                                 {"外線発信番号",
                                  [&](HWND dlg) {
                                    EXPECT_EQ(DialogScript::Text(dlg, 201), "9");
                                    EXPECT_EQ(SendDlgItemMessageA(dlg, 201, CB_GETCOUNT, 0, 0), 2);
                                    Dump(dlg, "numbers");
                                    // Clearing the prefix field selects none of the items but
                                    // keeps them in the list, so the section is written with
                                    // Selection=0 and both items. The suffix "#" becomes the first
                                    // item of its own section with Selection=1. Both sections end
                                    // up behind the entries, even though the prefix stood in front
                                    // of them before.
                                    SetDlgItemTextA(dlg, 201, "");
                                    SetDlgItemTextA(dlg, 202, "#");
                                    DialogScript::ClickNow(dlg, 5);
                                    DialogScript::Click(dlg, IDOK);
                                    return true;
                                  }},
                                 {"ﾀﾞｲﾔﾙｱｯﾌﾟ設定",
                                  [&](HWND dlg) {
                                    if (DialogScript::Find("外線発信番号")) return false;
                                    DialogScript::Click(dlg, 225);
                                    return true;
                                  }}},
                                [&] { EXPECT_EQ(DConfig(nullptr), 1); }));
  EXPECT_EQ(pel::testing::ReadFile(BookPath()),
            Crlf("[.]\n\n[ISP]\nPhoneNumber=1\n[.Prefix]\nSelection=0\nItem=0\nItem=9\n\n[.Suffix]\nSelection=1\nItem=#\n\n"));
}

const char kPersonalKey[] = "Software\\microsoft\\windows nt\\currentversion\\network\\remoteaccess";

TEST_F(Editor, DeleteRemovesTheSectionUnlessThePhonebookChangedMeanwhile) {
  Open("[.]\n\n[ISP]\nPhoneNumber=1\n[Office]\nPhoneNumber=2\n");
  pl::SetCurrentEntry("ISP");
  EXPECT_TRUE(DialogScript::Run({{"ﾀﾞｲﾔﾙｱｯﾌﾟ設定",
                                  [&](HWND dlg) {
                                    // Keep answers yes, so the entry is removed at once. The next
                                    // step waits for the shorter list, and the selection has by
                                    // then moved on to the entry that is left.
                                    DialogScript::ClickNow(dlg, 10);
                                    EXPECT_EQ(g_texts, std::vector<std::string>{"接続先から ISP を削除しますか？"});
                                    return true;
                                  }},
                                 {"ﾀﾞｲﾔﾙｱｯﾌﾟ設定",
                                  [&](HWND dlg) {
                                    if (SendDlgItemMessageA(dlg, 1042, LB_GETCOUNT, 0, 0) != 1) return false;
                                    EXPECT_STREQ(pl::CurrentEntry(), "Office");
                                    // The personal phonebook is chosen while the question stands.
                                    g_texts.clear();
                                    g_answer = IDYES;
                                    // The hook is a plain function pointer, so the lambda captures
                                    // nothing and uses the globals. It changes the registry only
                                    // at the yes/no question, which puts the change between asking
                                    // and deleting; the library must look up the phonebook again
                                    // after the answer and notice that it is another one.
                                    pl::SetMessageHook([](HWND, const char* text, const char*, UINT style) {
                                      g_texts.emplace_back(text);
                                      if ((style & 0xF) == MB_YESNO)
                                        SetRegString(HKEY_CURRENT_USER, kPersonalKey, "usepersonalphonebook", "1");
                                      return IDYES;
                                    });
                                    DialogScript::ClickNow(dlg, 10);
                                    // The usual hook is put back before the dialog closes, so that
                                    // anything shown later gets the normal answers again.
                                    pl::SetMessageHook(&Keep);
                                    DialogScript::Click(dlg, 225);
                                    return true;
                                  }}},
                                [&] { EXPECT_EQ(DConfig(nullptr), 1); }));
  EXPECT_EQ(g_texts, (std::vector<std::string>{"接続先から Office を削除しますか？",
                                               "電話帳ファイルが変更されました。削除を中止します。"}));
  EXPECT_EQ(pel::testing::ReadFile(BookPath()), Crlf("[.]\n\n[Office]\nPhoneNumber=2\n"));
  // The backup still dates from the first deletion: the one that was stopped wrote neither the
  // phonebook nor a new .bak.
  EXPECT_EQ(pel::testing::ReadFile(BookPath() + ".bak"), Crlf("[.]\n\n[ISP]\nPhoneNumber=1\n[Office]\nPhoneNumber=2\n"));
}

// On NT 4.0 the new button asks RAS, whose entry dialog is this library's editor.
TEST_F(Dialogs, NewEntryOnWindowsNt4OpensTheEditorThroughRas) {
  WritePhonebook("[.]\r\n\r\n[ISP]\r\n");
  std::string chosen;
  EXPECT_TRUE(DialogScript::Run({{"ﾀﾞｲﾔﾙｱｯﾌﾟ設定",
                                  [&](HWND dlg) {
                                    DialogScript::Click(dlg, 8);
                                    return true;
                                  }},
                                 {"電話帳にｴﾝﾄﾘを追加",
                                  [&](HWND dlg) {
                                    DialogScript::Type(dlg, 1007, "Fresh");
                                    // Unlike in the NT 3.x test, the OK is carried out within the
                                    // handler, so that a refusal would already be in g_texts on
                                    // the next line.
                                    DialogScript::ClickNow(dlg, IDOK);
                                    EXPECT_TRUE(g_texts.empty()) << g_texts.front();
                                    return true;
                                  }},
                                 {"ﾀﾞｲﾔﾙｱｯﾌﾟ設定",
                                  [&](HWND dlg) {
                                    if (DialogScript::Find("電話帳にｴﾝﾄﾘを追加")) return false;
                                    chosen = pl::CurrentEntry();
                                    DialogScript::Click(dlg, 225);
                                    return true;
                                  }}},
                                [&] { EXPECT_EQ(DConfig(nullptr), 1); }));
  EXPECT_EQ(chosen, "Fresh");
  EntryList list{};
  ASSERT_EQ(DGetEntryAll(&list), 0);
  EXPECT_EQ(list.count, 2);
  // DGetEntryAll hands the array over to the caller, who has to release it with free.
  free(list.items);
}

TEST_F(Dialogs, DiallingLocationOnWindowsNt4AsksTelephony) {
  WritePhonebook("[ISP]\r\n");
  EXPECT_TRUE(DialogScript::Run({{"ﾀﾞｲﾔﾙｱｯﾌﾟ設定",
                                  [&](HWND dlg) {
                                    DialogScript::ClickNow(dlg, 13);
                                    DialogScript::Click(dlg, 225);
                                    return true;
                                  }}},
                                [&] { EXPECT_EQ(DConfig(nullptr), 1); }));
  std::vector<std::string> telephony;
  // The record holds the RAS calls too, so only the telephony functions, whose names begin with
  // "line", are picked out.
  for (const auto& line : pel::ras::RecordedCalls())
    if (line.compare(0, 4, "line") == 0) telephony.push_back(line);
  // The order shows that telephony is opened, used and shut down again for a single dialog. 65540
  // is 0x10004, which is TAPI version 1.4 with the major number in the high word.
  EXPECT_EQ(telephony, (std::vector<std::string>{"lineInitialize app=", "lineTranslateDialog device=0 version=65540",
                                                 "lineShutdown"}));
  EXPECT_TRUE(g_texts.empty()) << g_texts.front();
}

// On Windows 95 the entries are address values; deleting one also takes its profile, and the
// next tick its login settings.
TEST_F(Dialogs, DeleteOnWindows95RemovesAddressProfileAndLogin) {
  ReportVersion("win95");
  ASSERT_EQ(pl::OsKind(), 1);
  SetRegString(HKEY_CURRENT_USER, "RemoteAccess\\Addresses", "ISP", "x");
  SetRegString(HKEY_CURRENT_USER, "RemoteAccess\\Addresses", "Office", "x");
  SetRegString(HKEY_CURRENT_USER, "RemoteAccess\\Profile\\ISP", "User", "u");
  // Stores a user and a kept password for ISP, so that there is something for the later tick to
  // clean up.
  ASSERT_EQ(DSetDefaultUser("ISP", "u", "pw", 1), 0);
  EXPECT_TRUE(DialogScript::Run({{"ﾀﾞｲﾔﾙｱｯﾌﾟ設定",
                                  [&](HWND dlg) {
                                    EXPECT_STREQ(pl::CurrentEntry(), "ISP");
                                    DialogScript::ClickNow(dlg, 10);
                                    return true;
                                  }},
                                 {"ﾀﾞｲﾔﾙｱｯﾌﾟ設定",
                                  [&](HWND dlg) {
                                    // The address value goes with the click, but the login values
                                    // go only when the next tick finds the entry missing, so the
                                    // step waits for the list to shrink.
                                    if (SendDlgItemMessageA(dlg, 1042, LB_GETCOUNT, 0, 0) != 1) return false;
                                    DialogScript::Click(dlg, 225);
                                    return true;
                                  }}},
                                [&] { EXPECT_EQ(DConfig(nullptr), 1); }));
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, "RemoteAccess\\Profile\\ISP", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_FALSE(HasLogin("ISP", "USERNAME"));
  EntryList list{};
  ASSERT_EQ(DGetEntryAll(&list), 0);
  // An ASSERT and not an EXPECT, because the next line reads items[0] and needs the list to hold
  // an entry.
  ASSERT_EQ(list.count, 1);
  EXPECT_STREQ(list.items[0].name, "Office");
  free(list.items);
}

}  // namespace
