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

// A CListBox that orders and frees its own items: the layer's list asks its parent, which hands
// the question to the list's object. One that overrides nothing leaves the parent to answer.
struct OwnList : CListBox {
  std::vector<ULONG_PTR> deleted;
  int CompareItem(LPCOMPAREITEMSTRUCT c) override {
    return c->itemData1 > c->itemData2 ? -1 : c->itemData1 < c->itemData2 ? 1 : 0;  // descending
  }
  void DeleteItem(LPDELETEITEMSTRUCT d) override { deleted.push_back(d->itemData); }
};

TEST(Reflection, AListBoxObjectComparesAndDeletesItsOwnItems) {
  Parent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
  OwnList list;
  ASSERT_TRUE(list.Create(WS_CHILD | LBS_OWNERDRAWFIXED | LBS_SORT, RECT{0, 0, 100, 60}, &parent, 9));
  for (int v : {2, 5, 1}) list.SendMessage(LB_ADDSTRING, 0, v);
  EXPECT_EQ(list.GetItemData(0), 5u);
  EXPECT_EQ(list.GetItemData(2), 1u);
  list.DeleteString(1);
  EXPECT_EQ(list.deleted, (std::vector<ULONG_PTR>{2}));
  CListBox plain;
  ASSERT_TRUE(plain.Create(WS_CHILD | LBS_OWNERDRAWFIXED | LBS_SORT, RECT{0, 0, 100, 60}, &parent, 10));
  for (int v : {2, 5, 1}) plain.SendMessage(LB_ADDSTRING, 0, v);
  EXPECT_EQ(plain.GetItemData(0), 2u);  // nobody compares: the order of insertion
  EXPECT_EQ(plain.GetItemData(2), 1u);
  DRAWITEMSTRUCT di{ODT_LISTBOX, 10, 0, ODA_DRAWENTIRE, 0, plain.m_hWnd, nullptr, RECT{}, 0};
  EXPECT_EQ(parent.SendMessage(WM_DRAWITEM, 10, reinterpret_cast<LPARAM>(&di)), 0);
  plain.DestroyWindow();
  list.DestroyWindow();
  EXPECT_EQ(list.deleted.size(), 3u);
  parent.DestroyWindow();
}

}  // namespace
