// The standard controls driven by messages on a plain parent window: state read back through
// their messages, notifications through the parent, pixels through the GDI.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pel/pixels.h"
#include "user/dialogs.h"

namespace {

// Drives buttons, edits, lists and combo boxes by message and checks their state, what they tell
// the parent and what they paint. ParentProc writes each WM_COMMAND into g_notes as "id:code" and
// counts owner-draw requests, while the fixture clears these globals and makes a new parent for
// each test. The order of the notes matters, since tests compare the whole list. Where a test
// clears g_notes midway, the list covers just the actions after that point.
std::vector<std::string> g_notes;
int g_drawn = 0, g_measured = 0, g_deleted = 0;

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      // The low word is the control's id and the high word its notification code, so "20:1" is a
      // selection change in list 20.
      g_notes.push_back(std::to_string(LOWORD(wParam)) + ":" + std::to_string(HIWORD(wParam)));
      return 0;
    case WM_MEASUREITEM:
      ++g_measured;
      // The height that the owner-drawn list must report later through LB_GETITEMHEIGHT.
      reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 20;
      return TRUE;
    case WM_DRAWITEM: {
      auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      ++g_drawn;
      FillRect(di->hDC, &di->rcItem, GetSysColorBrush(di->itemState & ODS_SELECTED ? COLOR_HIGHLIGHT : COLOR_WINDOW));
      return TRUE;
    }
    case WM_DELETEITEM:
      ++g_deleted;
      return TRUE;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

struct Controls : ::testing::Test {
  HWND parent = nullptr;
  void SetUp() override {
    // The globals live as long as the process, so notes from an earlier test would spoil the
    // comparisons of the next.
    g_notes.clear();
    g_drawn = g_measured = g_deleted = 0;
    WNDCLASSA wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "CtlParent";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    // From the second test on the class already exists and this call fails, which does no harm;
    // the assertion is on the window instead.
    RegisterClassA(&wc);
    parent = CreateWindowExA(0, "CtlParent", "p", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(parent);
  }
  // Destroying the parent takes the children made by Make with it, so tests need not destroy their
  // controls.
  void TearDown() override { DestroyWindow(parent); }
  // For a child window the menu argument carries the control's id, which comes back in WM_COMMAND.
  HWND Make(const char* cls, DWORD style, int id, const char* text = "", RECT r = {10, 10, 160, 110}) {
    return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr,
                           nullptr);
  }
  static void Type(HWND h, const std::string& bytes) {
    // Taken as unsigned so that a byte such as 0x82 is sent as 0x82 and not sign-extended to a
    // huge value.
    for (unsigned char c : bytes) SendMessageA(h, WM_CHAR, c, 0);
  }
  static std::string Text(HWND h) {
    char buf[256];
    GetWindowTextA(h, buf, sizeof buf);
    return buf;
  }
  static COLORREF Pixel(HWND h, int x, int y) { return pel::testing::RepaintedPixel(h, x, y); }
};

TEST_F(Controls, EditKeepsItsLimitWholeCharactersAndFilters) {
  HWND e = Make(WC_EDITA, ES_AUTOHSCROLL, 7);
  // The limit counts bytes: "ab" and one double-byte character use up all 4.
  SendMessageA(e, EM_LIMITTEXT, 4, 0);
  EXPECT_EQ(SendMessageA(e, EM_GETLIMITTEXT, 0, 0), 4);
  Type(e, "ab\x82\xa0\x82\xa2");  // the second double-byte character does not fit
  EXPECT_EQ(Text(e), "ab\x82\xa0");
  // Each accepted character gives EN_UPDATE (1024) and EN_CHANGE (768). The double-byte one counts
  // as a single change although it came as two messages, and the one that does not fit gives
  // EN_MAXTEXT (1281).
  EXPECT_EQ(g_notes, (std::vector<std::string>{"7:1024", "7:768", "7:1024", "7:768", "7:1024", "7:768", "7:1281"}));
  Type(e, "\b");  // Backspace takes the whole double-byte character
  EXPECT_EQ(Text(e), "ab");
  EXPECT_TRUE(SendMessageA(e, EM_GETMODIFY, 0, 0));
  SendMessageA(e, EM_SETSEL, 0, -1);
  // Starts at 9 so that a result the control never wrote would show up as a failure.
  DWORD a = 9, b = 9;
  SendMessageA(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 2u);
  // The whole text is selected, so it is replaced; the insertion stops at the line break because
  // the edit is not multi-line.
  SendMessageA(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("xyz\r\nrest"));  // one line only
  EXPECT_EQ(Text(e), "xyz");

  HWND digits = Make(WC_EDITA, ES_NUMBER, 8);
  Type(digits, "1a2-3");
  EXPECT_EQ(Text(digits), "123");

  HWND secret = Make(WC_EDITA, ES_PASSWORD, 9);
  EXPECT_EQ(SendMessageA(secret, EM_GETPASSWORDCHAR, 0, 0), '*');
  Type(secret, "pw\x82\xa0");
  EXPECT_EQ(Text(secret), "pw\x82\xa0");  // the text stays; only its display is masked

  HWND ro = Make(WC_EDITA, ES_READONLY, 10, "fixed");
  // Neither typing nor Backspace may change a read-only edit.
  Type(ro, "x\b");
  EXPECT_EQ(Text(ro), "fixed");
  EXPECT_EQ(SendMessageA(ro, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
}

TEST_F(Controls, KeysBecomeCharactersAndDoubleByteOnesComeAsTwo) {
  HWND e = Make(WC_EDITA, ES_AUTOHSCROLL, 11);
  SetFocus(e);
  // Posts a key and runs the queue dry. TranslateMessage posts the resulting WM_CHAR to the same
  // queue, so the loop also delivers the character before the lambda returns.
  auto key = [&](WPARAM vk) {
    PostMessageA(e, WM_KEYDOWN, vk, 1);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  };
  key('A');
  // The simulated Shift state holds until it is taken back, so it must be released before the
  // later keys.
  pel::user::SetKeyDown(VK_SHIFT, true);
  key('B');
  // Shift with 2 is expected to give a double quote, as on a Japanese keyboard.
  key('2');
  pel::user::SetKeyDown(VK_SHIFT, false);
  key(VK_SPACE);
  key(VK_F5);  // no character
  // The high word holds the UTF-16 unit; the edit receives it as the two bytes 82 A0.
  key(MAKEWPARAM(VK_PACKET, 0x3042));  // text input: "あ"
  EXPECT_EQ(Text(e), "aB\" \x82\xa0");
  // Here both bytes come in one message, the lead byte in the upper half.
  SendMessageA(e, WM_IME_CHAR, 0x82A2, 1);  // "い" from the input method
  EXPECT_EQ(Text(e), "aB\" \x82\xa0\x82\xa2");
  MSG up{e, WM_KEYUP, 'A', 0, 0, {}};
  EXPECT_FALSE(TranslateMessage(&up));
}

TEST_F(Controls, ListBoxSortsFindsAndSelects) {
  HWND l = Make(WC_LISTBOXA, LBS_NOTIFY | LBS_SORT, 20);
  for (const char* s : {"pear", "Apple", "fig", "apricot"}) SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  std::vector<std::string> order;
  char buf[32];
  for (int i = 0; i < SendMessageA(l, LB_GETCOUNT, 0, 0); ++i) {
    EXPECT_EQ(SendMessageA(l, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf)), SendMessageA(l, LB_GETTEXTLEN, i, 0));
    order.push_back(buf);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Apple", "apricot", "fig", "pear"}));
  // A search begins after the start index and wraps round: from 0, "AP" finds row 1, and from 1 it
  // passes the end and finds row 0. Starting at -1 includes row 0. Case is ignored, and the exact
  // form does not accept a mere prefix.
  struct Find {
    UINT msg;
    int start;
    const char* text;
    LRESULT want;
  } finds[] = {{LB_FINDSTRING, -1, "ap", 0}, {LB_FINDSTRING, 0, "AP", 1}, {LB_FINDSTRING, 1, "ap", 0},
               {LB_FINDSTRING, -1, "z", LB_ERR}, {LB_FINDSTRINGEXACT, -1, "FIG", 2}, {LB_FINDSTRINGEXACT, -1, "fi", LB_ERR}};
  for (auto& f : finds) EXPECT_EQ(SendMessageA(l, f.msg, f.start, reinterpret_cast<LPARAM>(f.text)), f.want) << f.text;
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(l, LB_SETCURSEL, 2, 0), 2);
  EXPECT_TRUE(g_notes.empty());  // a selection made by the program is not announced
  // The same kind of change made by a key is announced, unlike the one by message above.
  SendMessageA(l, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(g_notes, std::vector<std::string>{"20:1"});
  // The return value is the number of rows left. The selected "pear" moves from index 3 to 2, and
  // the selection has to move with it.
  EXPECT_EQ(SendMessageA(l, LB_DELETESTRING, 0, 0), 3);
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageA(l, LB_DELETESTRING, 9, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(l, LB_SELECTSTRING, -1, reinterpret_cast<LPARAM>("fi")), 1);

  int h = static_cast<int>(SendMessageA(l, LB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(h, 0);
  RECT r;
  EXPECT_EQ(SendMessageA(l, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)), 1);
  EXPECT_EQ(r.top, h);
  // The high word is 0 when the point is on a row and 1 when it is past the last one, as with y 99
  // below.
  EXPECT_EQ(SendMessageA(l, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, h + 1)), MAKELRESULT(1, 0));
  EXPECT_EQ(HIWORD(SendMessageA(l, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 99))), 1);
  g_notes.clear();
  SendMessageA(l, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 1));
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 0);
  SendMessageA(l, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 1));
  EXPECT_EQ(g_notes, (std::vector<std::string>{"20:4", "20:1", "20:2"}));  // focus, selection, double click
  // The selected row is painted in the highlight colour, the rest in the window colour.
  EXPECT_EQ(Pixel(l, 140, h / 2), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(Pixel(l, 140, h + h / 2), GetSysColor(COLOR_WINDOW));

  HWND multi = Make(WC_LISTBOXA, LBS_EXTENDEDSEL, 21);
  for (const char* s : {"a", "b", "c"}) SendMessageA(multi, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessageA(multi, LB_SETSEL, TRUE, 0);
  SendMessageA(multi, LB_SETSEL, TRUE, 2);
  int sel[4] = {};
  // The 4 is the room in the array; the result is the number of indices stored.
  EXPECT_EQ(SendMessageA(multi, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(sel)), 2);
  EXPECT_EQ(sel[1], 2);
  // LB_SETCURSEL is meant for single-selection lists and fails on this one.
  EXPECT_EQ(SendMessageA(multi, LB_SETCURSEL, 0, 0), LB_ERR);
}

TEST_F(Controls, LongListsScrollByTheirBarAndByKeys) {
  HWND l = Make(WC_LISTBOXA, LBS_NOTIFY | WS_VSCROLL, 22, "", {10, 10, 160, 110});
  // The bar in the box's frame shows only while the rows do not fit.
  auto barShown = [&] { return (GetWindowLongA(l, GWL_STYLE) & WS_VSCROLL) != 0; };
  EXPECT_FALSE(barShown());
  for (int i = 0; i < 50; ++i) SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(i).c_str()));
  EXPECT_TRUE(barShown());
  pel::user::NonClientRects nc{};
  ASSERT_TRUE(pel::user::GetNonClientRects(l, &nc));
  RECT win;
  GetWindowRect(l, &win);
  // Non-client mouse messages carry screen coordinates, so the window's origin is added to the
  // bar's rectangle. Four pixels above its bottom is inside the down arrow.
  const LPARAM arrow = MAKELPARAM(win.left + (nc.vscroll.left + nc.vscroll.right) / 2, win.top + nc.vscroll.bottom - 4);
  PostMessageA(l, WM_NCLBUTTONUP, HTVSCROLL, arrow);  // the release, waiting for the press's loop
  SendMessageA(l, WM_NCLBUTTONDOWN, HTVSCROLL, arrow);
  EXPECT_EQ(SendMessageA(l, LB_GETTOPINDEX, 0, 0), 1);
  EXPECT_EQ(GetScrollPos(l, SB_VERT), 1);
  SendMessageA(l, WM_VSCROLL, SB_BOTTOM, 0);
  // Whole rows that fit in the 100-pixel height. With rows of 13 that is 7, so scrolling to the
  // bottom puts row 43 on top.
  int page = static_cast<int>(100 / SendMessageA(l, LB_GETITEMHEIGHT, 0, 0));
  EXPECT_EQ(SendMessageA(l, LB_GETTOPINDEX, 0, 0), 50 - page);

  HWND c = Make(WC_COMBOBOXA, CBS_DROPDOWNLIST, 42, "", {200, 10, 350, 120});
  for (int i = 0; i < 30; ++i) SendMessageA(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(i).c_str()));
  SendMessageA(c, CB_SHOWDROPDOWN, TRUE, 0);
  SendMessageA(c, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 29);
  EXPECT_GT(SendMessageA(c, CB_GETTOPINDEX, 0, 0), 20);  // the last row is in sight
  SendMessageA(c, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(Controls, OwnerDrawnListBoxMeasuresDrawsAndDeletes) {
  HWND l = Make(WC_LISTBOXA, LBS_OWNERDRAWFIXED, 30);
  // A fixed-height list asks for its height once, while it is being created and before it has a
  // row.
  EXPECT_EQ(g_measured, 1);
  EXPECT_EQ(SendMessageA(l, LB_GETITEMHEIGHT, 0, 0), 20);
  for (int v : {5, 6, 7}) SendMessageA(l, LB_ADDSTRING, 0, v);  // no strings: the value is the item's data
  EXPECT_EQ(SendMessageA(l, LB_GETITEMDATA, 1, 0), 6);
  // Without strings the search compares the item data, so the value 7 is found at index 2.
  EXPECT_EQ(SendMessageA(l, LB_FINDSTRING, -1, 7), 2);
  SendMessageA(l, LB_SETCURSEL, 1, 0);
  g_drawn = 0;
  // At 20 pixels a row, y 25 is in row 1, the selected one. This single repaint must ask the
  // parent for each of the three rows once.
  EXPECT_EQ(Pixel(l, 5, 25), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(g_drawn, 3);
  SendMessageA(l, LB_RESETCONTENT, 0, 0);
  // Emptying the list sends one WM_DELETEITEM per row, which is where an owner would free its
  // data.
  EXPECT_EQ(g_deleted, 3);
}

TEST_F(Controls, ComboBoxSelectsAndDropsDown) {
  HWND c = Make(WC_COMBOBOXA, CBS_DROPDOWNLIST | CBS_SORT, 40, "", {10, 10, 160, 120});
  for (const char* s : {"gamma", "alpha", "beta"}) SendMessageA(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  EXPECT_EQ(SendMessageA(c, CB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>("BETA")), 1);
  // Sorted, the rows are alpha, beta, gamma, so the prefix "g" selects index 2.
  EXPECT_EQ(SendMessageA(c, CB_SELECTSTRING, -1, reinterpret_cast<LPARAM>("g")), 2);
  EXPECT_EQ(Text(c), "gamma");
  char buf[16];
  EXPECT_EQ(SendMessageA(c, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buf)), 5);
  EXPECT_STREQ(buf, "alpha");
  EXPECT_TRUE(g_notes.empty());
  SendMessageA(c, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 1);
  SendMessageA(c, CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_TRUE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
  SendMessageA(c, CB_SHOWDROPDOWN, FALSE, 0);
  // The key gives CBN_SELCHANGE (1). Opening gives CBN_DROPDOWN (7), and closing without a choice
  // gives CBN_SELENDCANCEL (10), then CBN_CLOSEUP (8).
  EXPECT_EQ(g_notes, (std::vector<std::string>{"40:1", "40:7", "40:10", "40:8"}));

  // The list drops as a pop-up below the field; a click on its last row picks that row.
  RECT box;
  GetWindowRect(c, &box);
  EXPECT_LT(box.bottom - box.top, 40);  // only the field's height
  RECT listRect;
  SendMessageA(c, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&listRect));
  EXPECT_EQ(listRect.bottom - listRect.top, 110);  // the height the box was made with
  g_notes.clear();
  SendMessageA(c, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  HWND popup = FindWindowA("ComboLBox", nullptr);
  ASSERT_TRUE(popup);
  EXPECT_TRUE(IsWindowVisible(popup));
  RECT pr;
  GetWindowRect(popup, &pr);
  EXPECT_EQ(pr.top, box.bottom);
  // One pixel of border, one row of 13, then 6 into the next row.
  EXPECT_EQ(Pixel(popup, 20, 1 + 13 + 6), GetSysColor(COLOR_HIGHLIGHT));  // the current row, "beta"
  // Six pixels above the pop-up's bottom edge falls inside the last row, "gamma".
  POINT at{20, pr.bottom - pr.top - 6};
  SendMessageA(popup, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  EXPECT_FALSE(IsWindowVisible(popup));
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 2);
  // Focus (3), opening (7), the change (1), then CBN_SELENDOK (9) because a row was picked, and
  // closing (8).
  EXPECT_EQ(g_notes, (std::vector<std::string>{"40:3", "40:7", "40:1", "40:9", "40:8"}));

  HWND editable = Make(WC_COMBOBOXA, CBS_DROPDOWN, 41, "", {10, 150, 160, 250});
  SendMessageA(editable, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
  SendMessageA(editable, CB_SETCURSEL, 0, 0);
  EXPECT_EQ(Text(editable), "one");
  g_notes.clear();
  SetWindowTextA(editable, "typed");
  EXPECT_EQ(Text(editable), "typed");
  // New text in the field gives CBN_EDITUPDATE (6) before CBN_EDITCHANGE (5).
  EXPECT_EQ(g_notes, (std::vector<std::string>{"41:6", "41:5"}));
}

TEST_F(Controls, ButtonsStaticsPaintThroughTheGdi) {
  HWND push = Make(WC_BUTTONA, BS_DEFPUSHBUTTON, 50, "OK", {10, 10, 90, 40});
  EXPECT_EQ(Pixel(push, 0, 0), RGB(0, 0, 0));  // the default button's frame
  EXPECT_EQ(Pixel(push, 40, 4), GetSysColor(COLOR_BTNFACE));
  HWND check = Make(WC_BUTTONA, BS_AUTOCHECKBOX, 51, "check", {10, 50, 120, 70});
  COLORREF before = Pixel(check, 6, 10);
  SendMessageA(check, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_NE(Pixel(check, 6, 10), before);  // the tick shows
  HWND text = Make(WC_STATICA, SS_LEFT, 52, "文字", {10, 80, 120, 100});
  // Counts text-coloured pixels in the top left 40 x 20. A low threshold is enough to show that
  // glyphs were drawn without depending on their exact shape.
  int dark = 0;
  InvalidateRect(text, nullptr, TRUE);
  UpdateWindow(text);
  HDC dc = GetDC(text);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) dark += GetPixel(dc, x, y) == GetSysColor(COLOR_WINDOWTEXT);
  ReleaseDC(text, dc);
  EXPECT_GT(dark, 10);
  EXPECT_EQ(SendMessageA(text, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
  // A disabled button does not click.
  EnableWindow(check, FALSE);
  // The box is already checked, so a click that got through would clear it and the next check
  // would fail.
  SendMessageA(check, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  std::string png = testing::TempDir() + "controls.png";
  EXPECT_TRUE(pel::gdi::SaveWindowPng(parent, png));
  // Removing the file cleans up and also proves that it was written.
  EXPECT_EQ(remove(png.c_str()), 0);
}

}  // namespace
