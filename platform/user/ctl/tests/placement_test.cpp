// Window placement, F1 as WM_HELP climbing to the parent, WM_NEXTDLGCTL, VkKeyScanA and the
// record of WinHelpA's calls.
#include <gtest/gtest.h>

#include <vector>

#include "user/dialogs.h"

namespace {

struct HelpSeen {
  HWND at;
  int ctrlId;
  HANDLE item;
  DWORD_PTR context;
};
std::vector<HelpSeen> g_help;

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_HELP) {
    auto* info = reinterpret_cast<const HELPINFO*>(lParam);
    g_help.push_back({hwnd, info->iCtrlId, info->hItemHandle, info->dwContextId});
    return TRUE;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND MakeParent() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = ParentProc;
  wc.lpszClassName = "PlacementParent";
  RegisterClassA(&wc);
  return CreateWindowExA(0, "PlacementParent", "p", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
}

void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

}  // namespace

TEST(Placement, NormalPositionIsInTheParentsClientAndLengthIsChecked) {
  HWND parent = MakeParent();
  HWND child = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 10, 20, 100, 30, parent,
                               reinterpret_cast<HMENU>(7), nullptr, nullptr);
  WINDOWPLACEMENT p{};
  ASSERT_TRUE(GetWindowPlacement(child, &p));
  EXPECT_EQ(p.length, sizeof p);
  EXPECT_EQ(p.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
  EXPECT_EQ(p.rcNormalPosition.left, 10);
  EXPECT_EQ(p.rcNormalPosition.top, 20);
  EXPECT_EQ(p.rcNormalPosition.right, 110);
  EXPECT_EQ(p.rcNormalPosition.bottom, 50);
  p.rcNormalPosition = RECT{5, 6, 55, 36};
  ASSERT_TRUE(SetWindowPlacement(child, &p));
  WINDOWPLACEMENT q{};
  GetWindowPlacement(child, &q);
  EXPECT_EQ(q.rcNormalPosition.left, 5);
  EXPECT_EQ(q.rcNormalPosition.right, 55);
  p.length = 12;
  EXPECT_FALSE(SetWindowPlacement(child, &p));
  DestroyWindow(parent);
}

TEST(Placement, F1IsTranslatedToHelpThatClimbsToTheParentWithTheControlsHelpId) {
  HWND parent = MakeParent();
  HWND child = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 10, 20, 100, 30, parent,
                               reinterpret_cast<HMENU>(7), nullptr, nullptr);
  ASSERT_TRUE(SetWindowContextHelpId(child, 0x4711));
  EXPECT_EQ(GetWindowContextHelpId(child), 0x4711u);
  g_help.clear();
  PostMessageA(child, WM_KEYDOWN, VK_F1, 0);
  Pump();
  ASSERT_EQ(g_help.size(), 1u);
  EXPECT_EQ(g_help[0].at, parent);
  EXPECT_EQ(g_help[0].ctrlId, 7);
  EXPECT_EQ(g_help[0].item, child);
  EXPECT_EQ(g_help[0].context, 0x4711u);
  DestroyWindow(parent);
}

TEST(Placement, NextDialogControlMovesTheFocusAlongTheTabStops) {
  HWND d = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, nullptr, 0);
  ASSERT_TRUE(d);
  HWND go = GetDlgItem(d, 1);
  SendMessageA(d, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(go), TRUE);
  EXPECT_EQ(GetFocus(), go);
  SendMessageA(d, WM_NEXTDLGCTL, 0, 0);
  EXPECT_EQ(GetFocus(), go);  // the only tab stop
  DestroyWindow(d);
}

TEST(Placement, KeysOfCharactersOnThe106Layout) {
  struct Case {
    char ch;
    SHORT key;
  } cases[] = {{'a', 'A'}, {'A', 0x141}, {'1', '1'}, {'!', 0x131}, {'&', 0x136}, {'@', 0xC0},
               {'`', 0x1C0}, {' ', VK_SPACE}, {'\x01', 0x241}, {'\x80', -1}};
  for (auto& c : cases) EXPECT_EQ(VkKeyScanA(c.ch), c.key) << static_cast<int>(c.ch);
}

TEST(Placement, WinHelpRecordsWhatWasAskedFor) {
  pel::user::ClearWinHelpCalls();
  EXPECT_TRUE(WinHelpA(nullptr, "APP.HLP>proc1", HELP_CONTEXT, 42));
  EXPECT_TRUE(WinHelpA(nullptr, "APP.HLP", HELP_CONTEXTPOPUP, 43));
  auto calls = pel::user::WinHelpCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].file, "APP.HLP>proc1");
  EXPECT_EQ(calls[0].command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(calls[1].data, 43u);
  EXPECT_FALSE(CallMsgFilterA(nullptr, MSGF_DIALOGBOX));
}

TEST(Placement, F1InADialogBoxReachesTheDialogAsHelp) {
  static std::vector<int> seen;
  seen.clear();
  struct Proc {
    static INT_PTR CALLBACK Run(HWND dlg, UINT msg, WPARAM, LPARAM lParam) {
      if (msg == WM_INITDIALOG) {
        PostMessageA(GetDlgItem(dlg, 1), WM_KEYDOWN, VK_F1, 0);
        PostMessageA(dlg, WM_APP, 0, 0);
        return TRUE;
      }
      if (msg == WM_HELP) seen.push_back(reinterpret_cast<const HELPINFO*>(lParam)->iCtrlId);
      if (msg == WM_APP) PostMessageA(dlg, WM_APP + 1, 0, 0);
      if (msg == WM_APP + 1) EndDialog(dlg, 3);
      return FALSE;
    }
  };
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, &Proc::Run, 0), 3);
  EXPECT_EQ(seen, std::vector<int>{1});
}
