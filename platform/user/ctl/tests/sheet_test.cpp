// Property sheets run modally from scripted steps inside their own loop; tab control, status
// bar and toolbar driven by messages.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "user/commctrl.h"

namespace {

// What the pages keep once applied, as a caller's data exchange would.
struct Data {
  std::string name;
  int count = 0;
  bool autoConnect = false;
};

Data g_data;
std::vector<std::string> g_log;
std::vector<std::function<void(HWND)>> g_script;
size_t g_step = 0;

std::string NoteName(UINT code) {
  switch (code) {
    case PSN_SETACTIVE: return "setactive";
    case PSN_KILLACTIVE: return "killactive";
    case PSN_APPLY: return "apply";
    case PSN_RESET: return "reset";
    case PSN_QUERYCANCEL: return "querycancel";
  }
  return std::to_string(static_cast<int>(code));
}

HWND SheetOf(HWND page) { return GetParent(page); }
void Next(HWND page) { PostMessageA(page, WM_APP, 0, 0); }

void ClickTab(HWND sheet, int i) {
  HWND tab = GetDlgItem(sheet, IDC_PSTAB);
  RECT r;
  SendMessageA(tab, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
  SendMessageA(tab, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 3, r.top + 3));
}

INT_PTR PageCommon(HWND page, UINT msg, WPARAM, LPARAM lParam, int number) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* psp = reinterpret_cast<PROPSHEETPAGEA*>(lParam);
      g_log.push_back("init " + std::to_string(number) + " " + std::to_string(psp->lParam));
      if (number == 1) {
        SendDlgItemMessageA(page, 1004, UDM_SETRANGE32, 1, 1000);
        SetDlgItemTextA(page, 1001, g_data.name.c_str());
        Next(page);
      } else {
        CheckDlgButton(page, 1002, g_data.autoConnect);
      }
      return TRUE;
    }
    case WM_APP:
      if (g_step < g_script.size()) {
        g_script[g_step++](page);
        Next(page);
      }
      return TRUE;
    case WM_NOTIFY: {
      auto* n = reinterpret_cast<PSHNOTIFY*>(lParam);
      if (n->hdr.code == UDN_DELTAPOS) return FALSE;  // the page's own up-down
      g_log.push_back(std::to_string(number) + " " + NoteName(n->hdr.code));
      LRESULT answer = 0;
      if (n->hdr.code == PSN_KILLACTIVE && number == 1 && GetWindowTextLengthA(GetDlgItem(page, 1001)) == 0)
        answer = TRUE;  // a name is required before leaving the page
      if (n->hdr.code == PSN_APPLY) {
        if (number == 1) {
          char buf[64];
          GetDlgItemTextA(page, 1001, buf, sizeof buf);
          g_data.name = buf;
          g_data.count = static_cast<int>(GetDlgItemInt(page, 1003, nullptr, FALSE));
        } else {
          g_data.autoConnect = IsDlgButtonChecked(page, 1002) == BST_CHECKED;
        }
        answer = PSNRET_NOERROR;
      }
      SetWindowLongPtrA(page, DWLP_MSGRESULT, answer);
      return TRUE;
    }
  }
  return FALSE;
}

INT_PTR CALLBACK Page1(HWND page, UINT msg, WPARAM w, LPARAM l) { return PageCommon(page, msg, w, l, 1); }
INT_PTR CALLBACK Page2(HWND page, UINT msg, WPARAM w, LPARAM l) { return PageCommon(page, msg, w, l, 2); }

INT_PTR RunSheet(DWORD flags) {
  PROPSHEETPAGEA pages[2]{};
  for (int i = 0; i < 2; ++i) {
    pages[i].dwSize = sizeof(PROPSHEETPAGEA);
    pages[i].pszTemplate = MAKEINTRESOURCEA(110 + i);
    pages[i].pfnDlgProc = i == 0 ? Page1 : Page2;
    pages[i].lParam = 50 + i;
  }
  PROPSHEETHEADERA h{};
  h.dwSize = sizeof h;
  h.dwFlags = PSH_PROPSHEETPAGE | flags;
  h.pszCaption = "ｲﾝﾀｰﾈｯﾄｵﾌﾟｼｮﾝ";
  h.nPages = 2;
  h.ppsp = pages;
  return PropertySheetA(&h);
}

void Reset() {
  g_data = Data{};
  g_log.clear();
  g_script.clear();
  g_step = 0;
}

TEST(Sheet, TwoPagesReturnOkAndKeepTheirData) {
  Reset();
  g_script.push_back([](HWND page) {
    // Leaving with an empty name is refused: the first page stays.
    ClickTab(SheetOf(page), 1);
    g_log.push_back("tab " + std::to_string(SendMessageA(GetDlgItem(SheetOf(page), IDC_PSTAB), TCM_GETCURSEL, 0, 0)));
  });
  g_script.push_back([](HWND page) {
    SetDlgItemTextA(page, 1001, "情報");
    HWND edit = GetDlgItem(page, 1003);
    SetFocus(edit);
    SendMessageA(edit, WM_KEYDOWN, VK_UP, 0);  // the up-down's arrow keys in its buddy
    SendMessageA(edit, WM_KEYDOWN, VK_UP, 0);
    ClickTab(SheetOf(page), 1);
  });
  g_script.push_back([](HWND page) {
    HWND second = reinterpret_cast<HWND>(SendMessageA(SheetOf(page), PSM_GETCURRENTPAGEHWND, 0, 0));
    g_log.push_back(std::string("second ") + (second && second != page && IsWindowVisible(second) ? "shown" : "?") +
                    (IsWindowVisible(page) ? " first visible" : ""));
    // The page's mnemonic works while the tab control has the focus.
    PostMessageA(GetFocus(), WM_CHAR, 'g', 0);
  });
  g_script.push_back([](HWND page) {
    HWND second = reinterpret_cast<HWND>(SendMessageA(SheetOf(page), PSM_GETCURRENTPAGEHWND, 0, 0));
    g_log.push_back("checked " + std::to_string(IsDlgButtonChecked(second, 1002)));
    SendMessageA(SheetOf(page), PSM_CHANGED, reinterpret_cast<WPARAM>(second), 0);
    g_log.push_back("apply enabled " + std::to_string(IsWindowEnabled(GetDlgItem(SheetOf(page), ID_APPLY_NOW))));
    SendDlgItemMessageA(SheetOf(page), IDOK, BM_CLICK, 0, 0);
  });
  EXPECT_EQ(RunSheet(0), 1);
  EXPECT_EQ(g_data.name, "情報");
  EXPECT_EQ(g_data.count, 3);
  EXPECT_TRUE(g_data.autoConnect);
  EXPECT_EQ(g_log, (std::vector<std::string>{"init 1 50", "1 setactive", "1 killactive", "tab 0", "1 killactive",
                                             "init 2 51", "2 setactive", "second shown", "checked 1", "apply enabled 1",
                                             "2 killactive", "1 apply", "2 apply"}));
}

TEST(Sheet, CancelResetsAndAPageNeverShownIsNeverTold) {
  Reset();
  g_data.name = "前";
  g_script.push_back([](HWND page) {
    SetDlgItemTextA(page, 1001, "後");
    HWND sheet = SheetOf(page);
    PostMessageA(GetFocus() ? GetFocus() : sheet, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  EXPECT_EQ(RunSheet(PSH_NOAPPLYNOW), 0);
  EXPECT_EQ(g_data.name, "前");
  EXPECT_EQ(g_log, (std::vector<std::string>{"init 1 50", "1 setactive", "1 querycancel", "1 reset"}));

  // The start page may be any page; a bad start page number starts on the first.
  Reset();
  g_data.name = "x";
  PROPSHEETPAGEA page{};
  page.dwSize = sizeof page;
  page.pszTemplate = MAKEINTRESOURCEA(111);
  page.pfnDlgProc = Page2;
  HPROPSHEETPAGE handles[1] = {CreatePropertySheetPageA(&page)};
  ASSERT_TRUE(handles[0]);
  PROPSHEETHEADERA h{};
  h.dwSize = sizeof h;
  h.dwFlags = PSH_MODELESS;
  h.nPages = 1;
  h.nStartPage = 7;
  h.phpage = handles;
  HWND sheet = reinterpret_cast<HWND>(PropertySheetA(&h));
  ASSERT_TRUE(IsWindow(sheet));
  HWND shown = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  EXPECT_TRUE(GetDlgItem(shown, 1002));
  SendDlgItemMessageA(sheet, IDOK, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0), 0);  // closed
  DestroyWindow(sheet);
  EXPECT_EQ(g_log, (std::vector<std::string>{"init 2 0", "2 setactive", "2 killactive", "2 apply"}));
}

std::vector<std::string> g_parentNotes;

LRESULT CALLBACK BarsParent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) g_parentNotes.push_back("cmd " + std::to_string(LOWORD(wParam)));
  if (msg == WM_NOTIFY) {
    auto* h = reinterpret_cast<NMHDR*>(lParam);
    if (h->code == TCN_SELCHANGING) g_parentNotes.push_back("selchanging");
    if (h->code == TCN_SELCHANGE) g_parentNotes.push_back("selchange");
    if (h->code == TTN_GETDISPINFOA) {
      g_parentNotes.push_back("tip " + std::to_string(h->idFrom));
      reinterpret_cast<NMTTDISPINFOA*>(lParam)->lpszText = const_cast<char*>("新規作成");
    }
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The selected tab as the era drew it: 2 pixels higher and wider than the others, over its
// neighbours, and joined to the display area, whose top edge is broken under it.
TEST(FrameBars, TheSelectedTabStandsRaisedAndJoinsTheDisplayArea) {
  HWND frame = CreateWindowExA(0, WC_STATICA, "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  HWND tab = CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE, 10, 10, 300, 200, frame, nullptr, nullptr, nullptr);
  for (const char* t : {"ﾌﾟﾛｷｼ", "ｷｬｯｼｭ", "接続"}) {
    TCITEMA it{TCIF_TEXT, 0, 0, const_cast<char*>(t), 0, -1, 0};
    SendMessageA(tab, TCM_INSERTITEMA, SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), reinterpret_cast<LPARAM>(&it));
  }
  SendMessageA(tab, TCM_SETCURSEL, 1, 0);
  RECT other{}, chosen{};
  SendMessageA(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&other));
  SendMessageA(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&chosen));
  InvalidateRect(tab, nullptr, TRUE);
  UpdateWindow(tab);
  HDC dc = GetDC(tab);
  auto at = [&](int x, int y) { return GetPixel(dc, x, y); };
  const COLORREF light = GetSysColor(COLOR_3DHILIGHT), face = GetSysColor(COLOR_BTNFACE);
  const int a = (other.left + other.right) / 2, b = (chosen.left + chosen.right) / 2, area = chosen.bottom;
  EXPECT_EQ(at(a, other.top + 1), light);  // the others' top edge
  EXPECT_NE(at(a, other.top - 1), light);
  EXPECT_EQ(at(b, chosen.top - 1), light);  // the selected one's, 2 pixels higher
  EXPECT_EQ(at(a, area + 1), light);        // the display area's top edge under the others
  EXPECT_EQ(at(b, area + 1), face);         // and broken under the selected tab
  EXPECT_EQ(at(b, area), face);
  // Its right edge, 2 pixels beyond its place in the row, is not drawn over by the next tab.
  EXPECT_EQ(at(chosen.right + 1, (chosen.top + area) / 2), GetSysColor(COLOR_3DDKSHADOW));
  ReleaseDC(tab, dc);
  DestroyWindow(frame);
}

TEST(FrameBars, TabStatusAndToolbar) {
  g_parentNotes.clear();
  WNDCLASSA wc{};
  wc.lpfnWndProc = BarsParent;
  wc.lpszClassName = "FrameBarsParent";
  RegisterClassA(&wc);
  HWND frame = CreateWindowExA(0, "FrameBarsParent", "f", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(frame);

  HWND tab = CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE, 0, 40, 300, 200, frame,
                             reinterpret_cast<HMENU>(998), nullptr, nullptr);
  for (const char* t : {"WWW", "メール", "ファイル", "通信ログ"}) {
    TCITEMA it{TCIF_TEXT, 0, 0, const_cast<char*>(t), 0, -1, 0};
    SendMessageA(tab, TCM_INSERTITEMA, SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), reinterpret_cast<LPARAM>(&it));
  }
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(SendMessageA(tab, TCM_SETCURSEL, 2, 0), 0);  // silent
  EXPECT_TRUE(g_parentNotes.empty());
  SendMessageA(tab, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(g_parentNotes, (std::vector<std::string>{"selchanging", "selchange"}));
  RECT area{0, 0, 300, 200};
  SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  RECT back = area;
  SendMessageA(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&back));
  EXPECT_GT(area.top, 10);
  EXPECT_EQ(back.top, 0);
  EXPECT_EQ(back.right, 300);

  HWND status = CreateWindowExA(0, STATUSCLASSNAMEA, "準備完了", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, frame,
                                reinterpret_cast<HMENU>(0xE801), nullptr, nullptr);
  RECT sr;
  GetWindowRect(status, &sr);
  EXPECT_EQ(sr.bottom, 300);  // along the bottom of its parent
  EXPECT_EQ(sr.right - sr.left, 400);
  int parts[] = {200, -1};
  EXPECT_TRUE(SendMessageA(status, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts)));
  SendMessageA(status, SB_SETTEXTA, 1 | SBT_POPOUT, reinterpret_cast<LPARAM>("NUM"));
  char buf[32] = {};
  EXPECT_EQ(SendMessageA(status, SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(buf)), MAKELONG(3, SBT_POPOUT));
  EXPECT_STREQ(buf, "NUM");
  SendMessageA(status, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(buf));
  EXPECT_STREQ(buf, "準備完了");

  g_parentNotes.clear();
  HWND bar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | TBSTYLE_TOOLTIPS, 0, 0, 0, 0, frame,
                             reinterpret_cast<HMENU>(0xE800), nullptr, nullptr);
  SendMessageA(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  TBBUTTON buttons[] = {{0, 32773, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
                        {1, 32802, 0, TBSTYLE_BUTTON, {}, 0, 0},
                        {0, 0, 0, TBSTYLE_SEP, {}, 0, 0},
                        {2, 32804, TBSTATE_ENABLED, TBSTYLE_CHECK, {}, 0, 0}};
  EXPECT_TRUE(SendMessageA(bar, TB_ADDBUTTONSA, 4, reinterpret_cast<LPARAM>(buttons)));
  SendMessageA(bar, TB_AUTOSIZE, 0, 0);
  RECT br;
  GetWindowRect(bar, &br);
  EXPECT_EQ(br.top, 0);
  EXPECT_EQ(SendMessageA(bar, TB_COMMANDTOINDEX, 32804, 0), 3);
  auto click = [&](int index) {
    RECT r;
    SendMessageA(bar, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 3, r.top + 3));
    SendMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(r.left + 3, r.top + 3));
  };
  click(0);
  click(1);  // disabled: nothing
  click(3);
  EXPECT_TRUE(SendMessageA(bar, TB_ISBUTTONCHECKED, 32804, 0));
  SendMessageA(bar, TB_ENABLEBUTTON, 32802, TRUE);
  click(1);
  EXPECT_EQ(g_parentNotes, (std::vector<std::string>{"cmd 32773", "cmd 32804", "cmd 32802"}));
  // The toolbar's tooltip asks the parent for the text by command id.
  HWND tips = reinterpret_cast<HWND>(SendMessageA(bar, TB_GETTOOLTIPS, 0, 0));
  ASSERT_TRUE(tips);
  SendMessageA(tips, TTM_SETDELAYTIME, TTDT_INITIAL, 0);
  g_parentNotes.clear();
  SendMessageA(bar, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(g_parentNotes, std::vector<std::string>{"tip 32773"});
  EXPECT_TRUE(IsWindowVisible(tips));
  DestroyWindow(frame);
}

}  // namespace
