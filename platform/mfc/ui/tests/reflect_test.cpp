// A parent hands a control's own notifications and owner-draw messages to the control's object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mfc/afxwin.h"

namespace {

struct Parent : CWnd {
  std::vector<std::string> seen;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    seen.push_back("parent command " + std::to_string(HIWORD(wParam)));
    return CWnd::OnCommand(wParam, lParam);
  }
};

struct Child : CWnd {
  std::vector<std::string>* seen = nullptr;
  BOOL takeCommands = TRUE;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    switch (message) {
      case WM_COMMAND:
        seen->push_back("child command " + std::to_string(HIWORD(wParam)));
        return takeCommands;
      case WM_DRAWITEM:
        seen->push_back("child draw " + std::to_string(reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->itemID));
        *result = TRUE;
        return TRUE;
      case WM_MEASUREITEM:
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 31;
        *result = TRUE;
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, result);
  }
};

TEST(Reflection, TheControlsObjectSeesItsNotificationsFirstAndOwnerDrawMessages) {
  Parent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
  HWND list = CreateWindowExA(0, "ListBox", "", WS_CHILD | LBS_NOTIFY | LBS_OWNERDRAWFIXED, 0, 0, 100, 60,
                              parent.m_hWnd, reinterpret_cast<HMENU>(uintptr_t(7)), nullptr, nullptr);
  HWND plain = CreateWindowExA(0, "ListBox", "", WS_CHILD, 0, 0, 100, 60, parent.m_hWnd,
                               reinterpret_cast<HMENU>(uintptr_t(8)), nullptr, nullptr);
  Child child;
  child.seen = &parent.seen;
  ASSERT_TRUE(child.SubclassWindow(list));

  SendMessageA(parent.m_hWnd, WM_COMMAND, MAKEWPARAM(7, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  child.takeCommands = FALSE;
  SendMessageA(parent.m_hWnd, WM_COMMAND, MAKEWPARAM(7, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
  // A control without an object: the parent alone.
  SendMessageA(parent.m_hWnd, WM_COMMAND, MAKEWPARAM(8, LBN_DBLCLK), reinterpret_cast<LPARAM>(plain));
  EXPECT_EQ(parent.seen, (std::vector<std::string>{"child command 1", "child command 2", "parent command 2",
                                                    "parent command 2"}));
  parent.seen.clear();

  DRAWITEMSTRUCT di{ODT_LISTBOX, 7, 3, ODA_DRAWENTIRE, 0, list, nullptr, RECT{}, 0};
  EXPECT_EQ(SendMessageA(parent.m_hWnd, WM_DRAWITEM, 7, reinterpret_cast<LPARAM>(&di)), TRUE);
  MEASUREITEMSTRUCT mi{ODT_LISTBOX, 7, 0, 0, 13, 0};
  SendMessageA(parent.m_hWnd, WM_MEASUREITEM, 7, reinterpret_cast<LPARAM>(&mi));
  EXPECT_EQ(mi.itemHeight, 31u);
  // A menu's owner-draw message is the parent's.
  DRAWITEMSTRUCT menu{ODT_MENU, 0, 5, ODA_DRAWENTIRE, 0, reinterpret_cast<HWND>(list), nullptr, RECT{}, 0};
  SendMessageA(parent.m_hWnd, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&menu));
  EXPECT_EQ(parent.seen, (std::vector<std::string>{"child draw 3"}));

  child.UnsubclassWindow();
  DestroyWindow(list);
  DestroyWindow(plain);
  parent.DestroyWindow();
}

}  // namespace
