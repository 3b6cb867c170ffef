// Scroll bar, trackbar, up-down and tooltip driven by scripted mouse and keys on a plain
// parent, which records what they tell it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "user/commctrl.h"
#include "user/dialogs.h"

namespace {

std::vector<std::string> g_told;
bool g_refuseDelta = false;
const char* g_tipText = "tip";

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_HSCROLL:
    case WM_VSCROLL:
      g_told.push_back(std::string(msg == WM_HSCROLL ? "h" : "v") + std::to_string(LOWORD(wParam)) + ":" +
                       std::to_string(static_cast<short>(HIWORD(wParam))));
      return 0;
    case WM_NOTIFY: {
      auto* h = reinterpret_cast<NMHDR*>(lParam);
      if (h->code == UDN_DELTAPOS) {
        auto* ud = reinterpret_cast<NMUPDOWN*>(lParam);
        g_told.push_back("delta " + std::to_string(ud->iPos) + " " + std::to_string(ud->iDelta));
        return g_refuseDelta;
      }
      if (h->code == TTN_GETDISPINFOA) {
        reinterpret_cast<NMTTDISPINFOA*>(lParam)->lpszText = const_cast<char*>(g_tipText);
        g_told.push_back("need text " + std::to_string(h->idFrom));
        return 0;
      }
      if (h->code == TTN_SHOW) g_told.push_back("show");
      if (h->code == TTN_POP) g_told.push_back("pop");
      return 0;
    }
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

struct Bars : ::testing::Test {
  HWND parent = nullptr;
  void SetUp() override {
    g_told.clear();
    g_refuseDelta = false;
    WNDCLASSA wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "BarsParent";
    RegisterClassA(&wc);
    parent = CreateWindowExA(0, "BarsParent", "p", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(parent);
  }
  void TearDown() override { DestroyWindow(parent); }
  HWND Make(const char* cls, DWORD style, int id, RECT r, const char* text = "") {
    return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr,
                           nullptr);
  }
  static void Click(HWND h, int x, int y) {
    SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  static void Key(HWND h, WPARAM vk) {
    SendMessageA(h, WM_KEYDOWN, vk, 0);
    SendMessageA(h, WM_KEYUP, vk, 0);
  }
  // Where the dark thumb edge of a horizontal control lies on row y (first pixel from the left).
  static int ThumbEdge(HWND h, int y, COLORREF edge) {
    InvalidateRect(h, nullptr, TRUE);
    UpdateWindow(h);
    HDC dc = GetDC(h);
    RECT r;
    GetClientRect(h, &r);
    int found = -1;
    for (int x = 20; x < r.right - 20 && found < 0; ++x)
      if (GetPixel(dc, x, y) == edge) found = x;
    ReleaseDC(h, dc);
    return found;
  }
};

TEST_F(Bars, ScrollBarTellsItsParentAndKeepsItsValuesInRange) {
  HWND sb = Make(WC_SCROLLBARA, SBS_HORZ, 5, {0, 0, 200, 16});
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 99, 10, 200, 0};
  EXPECT_EQ(SetScrollInfo(sb, SB_CTL, &si, TRUE), 90);  // the page leaves room up to 90
  si.nPage = 500;
  SetScrollInfo(sb, SB_CTL, &si, TRUE);
  SCROLLINFO got{sizeof got, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(sb, SB_CTL, &got));
  EXPECT_EQ(got.nPage, 100u);
  EXPECT_EQ(got.nPos, 0);
  si.nPage = 10;
  SetScrollInfo(sb, SB_CTL, &si, TRUE);

  // The parent moves the thumb; the bar only reports.
  EXPECT_EQ(SetScrollPos(sb, SB_CTL, 0, TRUE), 90);
  int left = ThumbEdge(sb, 8, GetSysColor(COLOR_3DDKSHADOW));
  Click(sb, 5, 8);       // left arrow
  Click(sb, 195, 8);     // right arrow
  Click(sb, 150, 8);     // the track right of the thumb
  EXPECT_EQ(g_told, (std::vector<std::string>{"h0:0", "h8:0", "h1:0", "h8:0", "h3:0", "h8:0"}));
  EXPECT_EQ(GetScrollPos(sb, SB_CTL), 0);
  SetScrollPos(sb, SB_CTL, 45, TRUE);
  EXPECT_GT(ThumbEdge(sb, 8, GetSysColor(COLOR_3DDKSHADOW)), left);

  // Dragging the thumb reports the tracked position, then where it was let go.
  g_told.clear();
  SetScrollPos(sb, SB_CTL, 0, TRUE);
  SendMessageA(sb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 8));
  SendMessageA(sb, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 8));
  SendMessageA(sb, WM_LBUTTONUP, 0, MAKELPARAM(200, 8));
  EXPECT_EQ(g_told, (std::vector<std::string>{"h5:90", "h4:90", "h8:0"}));
  Key(sb, VK_NEXT);
  EXPECT_EQ(g_told.back(), "h8:0");
  EXPECT_EQ(g_told[g_told.size() - 2], "h3:0");

  // A window's own bars keep their values too.
  EXPECT_TRUE(SetScrollRange(parent, SB_VERT, 0, 50, FALSE));
  SetScrollPos(parent, SB_VERT, 70, FALSE);
  EXPECT_EQ(GetScrollPos(parent, SB_VERT), 50);
  EXPECT_FALSE(GetScrollInfo(parent, 7, &got));
}

TEST_F(Bars, TrackbarMovesItselfAndEndsEachMove) {
  HWND tb = Make(TRACKBAR_CLASSA, TBS_HORZ | TBS_AUTOTICKS, 6, {0, 40, 216, 70});
  SendMessageA(tb, TBM_SETRANGE, TRUE, MAKELONG(0, 2));
  SendMessageA(tb, TBM_SETPOS, TRUE, 9);
  EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 2);  // kept in range
  SendMessageA(tb, TBM_SETPOS, TRUE, 0);
  Key(tb, VK_RIGHT);
  EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 1);
  Key(tb, VK_END);
  EXPECT_EQ(g_told, (std::vector<std::string>{"h1:0", "h8:0", "h7:0", "h8:0"}));
  g_told.clear();
  RECT thumb;
  SendMessageA(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  int cx = (thumb.left + thumb.right) / 2, cy = (thumb.top + thumb.bottom) / 2;
  SendMessageA(tb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cx, cy));
  SendMessageA(tb, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(108, cy));
  SendMessageA(tb, WM_LBUTTONUP, 0, MAKELPARAM(108, cy));
  EXPECT_EQ(g_told, (std::vector<std::string>{"h5:1", "h4:1", "h8:0"}));
  EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 1);
  g_told.clear();
  Click(tb, 5, cy);  // left of the thumb: a page down to the minimum
  EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 0);
  EXPECT_EQ(g_told, (std::vector<std::string>{"h2:0", "h8:0"}));
}

TEST_F(Bars, UpDownStepsItsBuddyAndHonoursTheParentsVeto) {
  HWND edit = Make(WC_EDITA, ES_NUMBER, 10, {10, 100, 110, 120});
  HWND ud = Make(UPDOWN_CLASSA, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 11, {0, 0, 16, 20});
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(ud, UDM_GETBUDDY, 0, 0)), edit);
  RECT er, ur;
  GetWindowRect(edit, &er);
  GetWindowRect(ud, &ur);
  EXPECT_EQ(er.right, ur.left);  // it stands at the buddy's right edge
  SendMessageA(ud, UDM_SETRANGE32, 1, 1000);
  SendMessageA(ud, UDM_SETPOS32, 0, 999);
  char text[32];
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ(text, "999");
  Click(ud, 8, 2);  // the up arrow
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ(text, "1,000");
  Click(ud, 8, 2);  // at the top without UDS_WRAP
  EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, 0), 1000);
  EXPECT_EQ(g_told, (std::vector<std::string>{"delta 999 1", "v4:1000", "v8:1000", "delta 1000 1", "v8:1000"}));
  g_told.clear();
  g_refuseDelta = true;
  Key(edit, VK_DOWN);  // the buddy's arrow keys step too, but the parent refuses this one
  EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, 0), 1000);
  g_refuseDelta = false;
  Key(edit, VK_DOWN);
  EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, 0), 999);
  // What the user typed counts; text that is no number in range is reported as an error.
  SetWindowTextA(edit, "42");
  EXPECT_EQ(SendMessageA(ud, UDM_GETPOS, 0, 0), MAKELONG(42, 0));
  SetWindowTextA(edit, "5000");
  EXPECT_EQ(HIWORD(SendMessageA(ud, UDM_GETPOS, 0, 0)), 1);
  HWND wrap = CreateUpDownControl(WS_CHILD | UDS_WRAP, 0, 0, 16, 20, parent, 12, nullptr, nullptr, 3, 0, 3);
  g_told.clear();
  Click(wrap, 8, 2);
  EXPECT_EQ(SendMessageA(wrap, UDM_GETPOS, 0, 0), MAKELONG(0, 0));
}

// A spin aligned to its field takes the field's side, over the field's border there, and draws
// that border on round its arrows: the field keeps room for its digits ("30" must not read
// "3(" under the arrows).
TEST(UpDown, AlignedToItsFieldItStandsInsideTheFieldsFrameAndLeavesTheDigitsRoom) {
  HWND d = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(131), nullptr, nullptr, 0);
  ASSERT_NE(d, nullptr);
  const struct {
    int edit, spin, value;
    const char* shown;
    bool right;
  } cases[] = {{1008, 1028, 2026, "2026", true}, {1013, 1030, 30, "30", true}, {1024, 1031, 18, "18", false}};
  for (const auto& c : cases) {
    HWND edit = GetDlgItem(d, c.edit), spin = GetDlgItem(d, c.spin);
    SendMessageA(spin, UDM_SETRANGE32, 0, 9999);
    SendMessageA(spin, UDM_SETPOS32, 0, c.value);
    char text[16] = {};
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, c.shown);
    // The template's field, in pixels (its place and its width mapped each, as the dialog
    // manager maps them): the pair now fills it exactly.
    RECT field{c.edit == 1008 ? 10 : c.edit == 1013 ? 60 : 100, 10, c.edit == 1008 ? 30 : 20, 12};
    MapDialogRect(d, &field);
    field.right += field.left;
    RECT er, ur;
    GetWindowRect(edit, &er);
    GetWindowRect(spin, &ur);
    MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&er), 2);
    MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&ur), 2);
    EXPECT_EQ(c.right ? er.left : ur.left, field.left) << c.shown;
    EXPECT_EQ(c.right ? ur.right : er.right, field.right) << c.shown;
    EXPECT_EQ(c.right ? er.right - ur.left : ur.right - er.left, 1) << c.shown;  // over the field's 1-pixel border
    EXPECT_EQ(ur.bottom - ur.top, er.bottom - er.top);
    // The digits fit inside the field's border with a pixel to spare on each side.
    HDC dc = GetDC(edit);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(edit, WM_GETFONT, 0, 0)));
    SIZE digits{};
    GetTextExtentPoint32A(dc, c.shown, static_cast<int>(strlen(c.shown)), &digits);
    SelectObject(dc, old);
    ReleaseDC(edit, dc);
    RECT client;
    GetClientRect(edit, &client);
    EXPECT_LE(digits.cx + 2, client.right) << c.shown;
    // The field's frame goes on along the arrows' top, bottom and outer side.
    InvalidateRect(spin, nullptr, TRUE);
    UpdateWindow(spin);
    HDC sdc = GetDC(spin);
    RECT sc;
    GetClientRect(spin, &sc);
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    EXPECT_EQ(GetPixel(sdc, sc.right / 2, 0), frame) << c.shown;
    EXPECT_EQ(GetPixel(sdc, sc.right / 2, sc.bottom - 1), frame) << c.shown;
    EXPECT_EQ(GetPixel(sdc, c.right ? sc.right - 1 : 0, sc.bottom / 2), frame) << c.shown;
    EXPECT_NE(GetPixel(sdc, c.right ? 1 : sc.right - 2, sc.bottom / 2), frame) << c.shown;  // an arrow's face
    ReleaseDC(spin, sdc);
  }
  DestroyWindow(d);
}

TEST_F(Bars, TooltipShowsTheToolsTextWhereThePointerRests) {
  HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, parent,
                             nullptr, nullptr, nullptr);
  ASSERT_TRUE(tip);
  SendMessageA(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 0);
  HWND button = Make(WC_BUTTONA, BS_PUSHBUTTON, 20, {10, 10, 90, 40}, "B");
  TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = parent;
  ti.uId = reinterpret_cast<UINT_PTR>(button);
  ti.lpszText = LPSTR_TEXTCALLBACKA;
  ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
  TOOLINFOA area{};
  area.cbSize = sizeof area;
  area.hwnd = parent;
  area.uId = 7;
  area.rect = {200, 200, 300, 250};
  area.lpszText = const_cast<char*>("領域");
  SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&area));
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 2);

  SendMessageA(button, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));  // seen through the subclass
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_EQ(g_told, (std::vector<std::string>{"need text " + std::to_string(ti.uId), "show"}));
  RECT tr;
  GetWindowRect(tip, &tr);
  EXPECT_GT(tr.right - tr.left, 8);
  SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_FALSE(IsWindowVisible(tip));
  EXPECT_EQ(g_told.back(), "pop");
  SendMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));

  // The owner relays for the rectangle tool; its text is stored.
  MSG m{parent, WM_MOUSEMOVE, 0, MAKELPARAM(250, 220), 0, {}};
  SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  EXPECT_TRUE(IsWindowVisible(tip));
  char buf[80] = {};
  area.lpszText = buf;
  SendMessageA(tip, TTM_GETTEXTA, 0, reinterpret_cast<LPARAM>(&area));
  EXPECT_STREQ(buf, "領域");
  SendMessageA(tip, TTM_ACTIVATE, FALSE, 0);
  EXPECT_FALSE(IsWindowVisible(tip));
  SendMessageA(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  DestroyWindow(tip);
}

}  // namespace
