// The drop button: its arrow's size, the commands a press, a drag off and back and a release
// send to its window, and what it draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mfc/afxwin.h"
#include "qvkit/qvdropbutton.h"
#include "user/dialogs.h"
#include "user/messages.h"

namespace {

// The expected sizes all fit the smaller side divided by 4, less 1, with a floor of 1: 12x20 gives
// 3 - 1 = 2, 11x20 rounds down to 2 - 1 = 1, and 16x4 would give 0 but is held at 1.
TEST(DropButton, ArrowSizeAndHitTest) {
  struct Case {
    int w, h, expected;
  } cases[] = {{20, 20, 4}, {11, 20, 1}, {12, 20, 2}, {16, 10, 1}, {16, 4, 1}, {40, 40, 9}};
  for (const Case& c : cases) {
    CQvDropButton b;
    b.SetRect({0, 0, c.w, c.h});
    EXPECT_EQ(b.GetArrowSize(), c.expected) << c.w << "x" << c.h;
  }
  CQvDropButton b;
  b.SetRect({10, 10, 5, 20});  // refused: right below left
  EXPECT_FALSE(b.HitTest({0, 0}));
  b.SetRect({10, 10, 20, 20});
  EXPECT_TRUE(b.HitTest({10, 10}));
  // The right edge lies outside the button, so x = 20 misses while the left and top edges at 10
  // hit.
  EXPECT_FALSE(b.HitTest({20, 15}));
}

struct Host : CWnd {
  CQvDropButton* button = nullptr;
  std::vector<std::string> log;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_COMMAND) log.push_back("command " + std::to_string(HIWORD(w)) + " " + std::to_string(LOWORD(w)));
    if (msg == WM_PARENTNOTIFY) log.push_back("parent " + std::to_string(LOWORD(w)));
    // Starting at 1 tells a message the button claimed without setting a result from one left to
    // CWnd, which answers 0 for the press on the field.
    LRESULT result = 1;
    if (button && button->HandleMessage(msg, w, l, &result)) return result;
    return CWnd::WindowProc(msg, w, l);
  }
};

using Log = std::vector<std::string>;

TEST(DropButton, OnTheDisplayPressDragAndRelease) {
  Host host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "combo", WS_POPUP | WS_VISIBLE, 0, 0, 120, 24, nullptr, nullptr));
  CQvDropButton button;
  button.Attach(host.m_hWnd, 1001, {100, 2, 118, 22});
  host.button = &button;
  auto at = [](int x, int y) { return MAKELPARAM(x, y); };
  EXPECT_EQ(SendMessageA(host.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at(5, 5)), 0);  // the field: not the button's
  EXPECT_TRUE(host.log.empty());
  SendMessageA(host.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at(105, 10));
  EXPECT_TRUE(button.Pressed());
  EXPECT_EQ(GetCapture(), host.m_hWnd);
  {
    HDC dc = GetDC(host.m_hWnd);
    // No message loop runs after the press, so the sunken edge must already be on the display when
    // SendMessageA returns.
    EXPECT_EQ(GetPixel(dc, 100, 2), GetSysColor(COLOR_BTNSHADOW));
    ReleaseDC(host.m_hWnd, dc);
  }
  SendMessageA(host.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, at(50, 10));  // off: released
  SendMessageA(host.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, at(110, 10));  // back: pressed
  SendMessageA(host.m_hWnd, WM_LBUTTONUP, 0, at(110, 10));
  EXPECT_FALSE(button.Pressed());
  EXPECT_NE(GetCapture(), host.m_hWnd);
  SendMessageA(host.m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, at(110, 10));  // no parent notice
  SendMessageA(host.m_hWnd, WM_CANCELMODE, 0, 0);
  // 513 is WM_LBUTTONDOWN. The double click adds a 101 with no parent line after it, and
  // WM_CANCELMODE ends that press with the last 102.
  EXPECT_EQ(host.log, (Log{"command 101 1001", "parent 513", "command 102 1001", "command 101 1001",
                           "command 102 1001", "command 101 1001", "command 102 1001"}));
  HDC dc = GetDC(host.m_hWnd);
  button.Draw(dc);
  EXPECT_EQ(GetPixel(dc, 117, 21), GetSysColor(COLOR_3DDKSHADOW));
  int arrow = 0;
  // The button is 18 wide, so the arrow size is 18 / 4 - 1 = 3, and rows of 1, 3 and 5 pixels make
  // the 9 expected below.
  for (int y = 4; y < 20; ++y)
    for (int x = 104; x < 114; ++x) arrow += GetPixel(dc, x, y) == GetSysColor(COLOR_BTNTEXT);
  EXPECT_GE(arrow, 9);  // a triangle of size 3
  ReleaseDC(host.m_hWnd, dc);
  ASSERT_TRUE(pel::gdi::SaveWindowPng(host.m_hWnd, "qvdropbutton.png"));
  // Cleared first, so the messages sent during destruction go to CWnd and not to the button.
  host.button = nullptr;
  host.DestroyWindow();
}

}  // namespace
