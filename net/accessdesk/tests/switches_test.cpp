#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accessdesk/accessdesk.h"
#include "mfc/afxwin.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/user.h"

namespace {

std::vector<int> g_panel;
void CALLBACK Panel(BOOL opening, LPARAM value) { g_panel.push_back(opening ? static_cast<int>(value) : -1); }

std::string g_seenCaption;
HWND g_seenOwner = nullptr;
// Answers the next box with `button` once it is up, noting its caption and owner.
void CALLBACK Answer(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  HWND box = FindWindowA("#32770", nullptr);
  if (!box) return;
  KillTimer(hwnd, id);
  char caption[64] = {};
  GetWindowTextA(box, caption, sizeof caption);
  g_seenCaption = caption;
  g_seenOwner = GetWindow(box, GW_OWNER);
  SendMessageA(GetDlgItem(box, IDNO), BM_CLICK, 0, 0);
}

}  // namespace

TEST(Switches, MessageBoxTakesCaptionOwnerAndPanelHook) {
  SetSilentMode(FALSE);
  SetAppNameToVidOze("");  // an empty name keeps the library's title
  HWND main = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND gone = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  SetMainFrameWnd(main);
  SetMainFrameWnd(gone);  // a destroyed window keeps the owner
  SetMainFrameWnd(nullptr);
  EXPECT_EQ(main, GetMainFrameWnd());
  SetAccsPanelNotification(&Panel, 7);
  g_panel.clear();
  HWND timer = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  SetTimer(timer, 1, 20, &Answer);
  EXPECT_EQ(IDNO, AccsMessageBox("続けますか？", MB_YESNO, 0));
  EXPECT_EQ("ｱｸｾｽﾏﾈｰｼﾞｬ", g_seenCaption);
  EXPECT_EQ(main, g_seenOwner);
  EXPECT_EQ((std::vector<int>{7, -1}), g_panel);

  SetAppNameToVidOze("収集くん");
  SetTimer(timer, 1, 20, &Answer);
  EXPECT_EQ(IDNO, AccsMessageBoxEx("もう一度？", MB_YESNO, 0, timer));
  EXPECT_EQ("収集くん", g_seenCaption);
  EXPECT_EQ(timer, g_seenOwner);
  CAccString name;
  GetAppNameToVidOze(name);
  EXPECT_STREQ("収集くん", name);

  // Silence answers IDOK even to a Yes/No box, shows nothing and leaves the hook alone.
  g_panel.clear();
  EXPECT_TRUE(SetSilentMode(TRUE));
  EXPECT_EQ(IDOK, AccsMessageBox("はい？", MB_YESNO | MB_ICONQUESTION, 0));
  EXPECT_TRUE(g_panel.empty());
  SetSilentMode(FALSE);
  SetAccsPanelNotification(nullptr, 0);
  DestroyWindow(timer);
  DestroyWindow(main);
}

// Without an owner given or a main frame window set, a box is owned by the main window of the
// calling thread's class-library thread object; a main frame window that is gone no longer counts.
TEST(Switches, MessageBoxFallsBackToTheThreadsMainWindow) {
  SetSilentMode(FALSE);
  HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SetMainFrameWnd(frame);
  DestroyWindow(frame);
  CWnd main;
  ASSERT_TRUE(main.Attach(CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr)));
  CWinThread thread;
  thread.m_pMainWnd = &main;
  CWinThread* before = AfxGetThread();
  pel::mfc::SetCurrentThreadObject(&thread);
  HWND timer = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  g_seenOwner = nullptr;
  SetTimer(timer, 1, 20, &Answer);
  EXPECT_EQ(IDNO, AccsMessageBox("続けますか？", MB_YESNO, 0));
  EXPECT_EQ(main.GetSafeHwnd(), g_seenOwner);
  // A thread without a main window: no owner.
  thread.m_pMainWnd = nullptr;
  SetTimer(timer, 1, 20, &Answer);
  EXPECT_EQ(IDNO, AccsMessageBox("続けますか？", MB_YESNO, 0));
  EXPECT_EQ(nullptr, g_seenOwner);
  pel::mfc::SetCurrentThreadObject(before);
  DestroyWindow(timer);
  DestroyWindow(main.Detach());
}

TEST(Switches, AutoDialupFollowsTheOptionUntilSet) {
  struct Case {
    int stored;  // -1: nothing in the registry
    bool expected;
  };
  for (Case c : {Case{-1, true}, Case{0, true}, Case{1, false}, Case{2, false}}) {
    RegDeleteAllKeys(HKEY_LOCAL_MACHINE, "Software\\Pellucrane\\Common\\ZadezaVoriviz");
    if (c.stored >= 0) RegSaveDialupConnect(static_cast<DWORD>(c.stored));
    EXPECT_EQ(c.expected, GetAutoDialup() != FALSE) << c.stored;
  }
  RegSaveDialupConnect(0);
  SetAutoDialup(FALSE);
  EXPECT_FALSE(GetAutoDialup());
  SetAutoDialup(TRUE);
  RegSaveDialupConnect(1);
  EXPECT_TRUE(GetAutoDialup());
  RegDeleteAllKeys(HKEY_LOCAL_MACHINE, "Software\\Pellucrane\\Common\\ZadezaVoriviz");
  SetAutoDialup(FALSE);  // the later tests of this process must not dial
}

TEST(Switches, OverridesAndCancelledLogins) {
  EXPECT_EQ(-1, GetCookieAccept());
  EXPECT_EQ(-1, GetPostWarning());
  SetCookieAccept(2);
  SetPostWarning(0);
  EXPECT_EQ(2, GetCookieAccept());
  EXPECT_EQ(0, GetPostWarning());
  SetCookieAccept(-1);
  SetPostWarning(-1);

  SetNotAccessCanceledAuth(TRUE);
  EXPECT_TRUE(GetNotAccessCanceledAuth());
  AddCanceledAuth("www.example.jp", "Members");
  EXPECT_TRUE(IsCanceledAuth("WWW.Example.JP", "members"));
  EXPECT_FALSE(IsCanceledAuth("www.example.jp", "Staff"));
  ClearCanceledAuth();
  EXPECT_FALSE(IsCanceledAuth("www.example.jp", "Members"));
  SetNotAccessCanceledAuth(FALSE);

  SetSmtpServerAndPort("mail.example.jp", 587);
  CAccString server;
  int port = 0;
  GetSmtpServerAndPort(server, &port);
  EXPECT_STREQ("mail.example.jp", server);
  EXPECT_EQ(587, port);
}
