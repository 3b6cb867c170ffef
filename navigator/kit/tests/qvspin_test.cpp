// The spin pair inside a plain host window: geometry, the codes of a press, its repeat on the
// test clock, and what the pair looks like.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "qvkit/qvspin.h"
#include "user/dialogs.h"
#include "user/user.h"
#include "win32/testclock.h"

namespace {

struct Host {
  CQvSpinPair* pair = nullptr;
  CQvSpinPair* also = nullptr;  // drawn too, never handed messages
  std::vector<UINT> codes;     // HIWORD of each WM_COMMAND
  std::vector<UINT> notified;  // WM_PARENTNOTIFY wParam
  bool destroyOnStep = false;
};
Host* g_host = nullptr;

LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (g_host && g_host->pair) {
    LRESULT result = -1;
    if (g_host->pair->HandleMessage(msg, wParam, lParam, &result)) return result;
  }
  if (msg == WM_COMMAND && g_host) {
    EXPECT_EQ(LOWORD(wParam), 7u);
    EXPECT_EQ(lParam, 0);
    g_host->codes.push_back(HIWORD(wParam));
    if (g_host->destroyOnStep && g_host->pair) g_host->pair->Detach();
    return 0;
  }
  if (msg == WM_PARENTNOTIFY && g_host) {
    g_host->notified.push_back(static_cast<UINT>(wParam));
    return 0;
  }
  if (msg == WM_PAINT && g_host && g_host->pair) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &ps.rcPaint, white);
    DeleteObject(white);
    g_host->pair->Draw(dc, 3);
    if (g_host->also) g_host->also->Draw(dc, 3);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

struct Spin : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(pel::win32::StartTestClock(5000));
    WNDCLASSA wc{};
    wc.lpfnWndProc = HostProc;
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = "QvSpinTestHost";
    RegisterClassA(&wc);
    g_host = &host;
    hwnd = CreateWindowExA(0, "QvSpinTestHost", "spin", WS_POPUP | WS_VISIBLE, 50, 50, 120, 60, nullptr, nullptr,
                           nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
  }
  void TearDown() override {
    pel::user::SetKeyDown(VK_LBUTTON, false);
    host.pair = nullptr;
    if (hwnd) DestroyWindow(hwnd);
    g_host = nullptr;
  }
  // A vertical pair 15 wide and 20 high at (10, 10), repeating every 50 ms.
  void AttachVertical(WORD orientation = 0) {
    RECT r{10, 10, 25, 30};
    ASSERT_TRUE(pair.Attach(hwnd, 7, orientation, &r, 50));
    host.pair = &pair;
  }
  void Down(int x, int y) {
    pel::user::SetKeyDown(VK_LBUTTON, true);
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
  }
  void Move(int x, int y) { SendMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, At(x, y)); }
  void Up(int x, int y) {
    pel::user::SetKeyDown(VK_LBUTTON, false);
    SendMessageA(hwnd, WM_LBUTTONUP, 0, At(x, y));
  }
  // Moves the test clock and serves the timers that fall due.
  void Tick(int ms) {
    pel::win32::AdvanceTestClock(ms);
    MSG m;
    while (PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) DispatchMessageA(&m);
  }
  Host host;
  CQvSpinPair pair;
  HWND hwnd = nullptr;
};

TEST(SpinGeometry, ButtonsArrowSizeAndHitTestFollowTheOrientation) {
  CQvSpinPair p;
  HWND desk = GetDesktopWindow();
  RECT r{10, 10, 25, 30};
  ASSERT_TRUE(p.Attach(desk, 1, 0, &r, 0));
  EXPECT_EQ(p.ArrowSize(), 3);  // f = 6, e = 10: min(3, 4)
  RECT a, b;
  p.GetFirstButtonRect(&a);
  p.GetSecondButtonRect(&b);
  EXPECT_EQ(a.top, 10);
  EXPECT_EQ(a.bottom, 20);
  EXPECT_EQ(b.top, 20);
  EXPECT_EQ(b.bottom, 30);
  EXPECT_EQ(p.HitTest({10, 10}), 1);
  EXPECT_EQ(p.HitTest({24, 19}), 1);
  EXPECT_EQ(p.HitTest({24, 20}), 2);
  EXPECT_EQ(p.HitTest({25, 20}), 0);  // right and bottom edges are outside
  EXPECT_EQ(p.HitTest({20, 30}), 0);

  p.SetOrientation(1);
  // f = 15, e = (15 - 3) / 2 - 2 = 4: min(6, 2)
  EXPECT_EQ(p.ArrowSize(), 2);
  p.GetFirstButtonRect(&a);
  p.GetSecondButtonRect(&b);
  EXPECT_EQ(a.left, 10);
  EXPECT_EQ(a.right, 18);  // 25 + (10 - 25) / 2, towards zero
  EXPECT_EQ(b.left, 18);
  EXPECT_EQ(b.right, 25);
  p.SetOrientation(2);  // ignored
  EXPECT_EQ(p.Orientation(), 1);

  p.SetRect(RECT{30, 30, 20, 20});  // inverted: ignored
  EXPECT_EQ(p.Rect().left, 10);
  p.SetRect(RECT{0, 0, 0, 9});
  EXPECT_EQ(p.ArrowSize(), 0);
  p.GetFirstButtonRect(&a);
  EXPECT_TRUE(IsRectEmpty(&a));
  EXPECT_EQ(p.HitTest({0, 0}), 0);
  p.Detach();
}

TEST(SpinGeometry, AttachRefusesWhatItCannotTake) {
  CQvSpinPair p;
  HWND desk = GetDesktopWindow();
  RECT inverted{20, 20, 10, 10};
  EXPECT_FALSE(p.Attach(nullptr, 1, 0, nullptr, 0));
  EXPECT_FALSE(p.Attach(desk, 1, 2, nullptr, 0));
  EXPECT_EQ(p.Host(), nullptr);
  EXPECT_TRUE(p.Attach(desk, 1, 0, nullptr, 0));
  EXPECT_FALSE(p.Attach(desk, 2, 0, nullptr, 0));  // already attached
  EXPECT_EQ(p.Id(), 1u);
  p.Detach();
  EXPECT_FALSE(p.Attach(desk, 3, 0, &inverted, 0));
  p.Detach();
  // Detached, no message is taken.
  LRESULT r = 5;
  EXPECT_FALSE(p.HandleMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(15, 15), &r));
  EXPECT_EQ(r, 5);
}

TEST_F(Spin, HoldingTheUpperButtonStepsAtOnceAndPerTickUntilItSlidesOff) {
  AttachVertical();
  Down(15, 12);
  EXPECT_EQ(host.codes, (std::vector<UINT>{101}));
  EXPECT_EQ(host.notified, (std::vector<UINT>{MAKEWPARAM(WM_LBUTTONDOWN, 7)}));
  EXPECT_EQ(GetCapture(), hwnd);
  EXPECT_TRUE(pair.State() & CQvSpinPair::kTimerRunning);
  Tick(50);
  Tick(50);
  EXPECT_EQ(host.codes, (std::vector<UINT>{101, 101, 101}));
  // Off the held button (onto the other one): the press ends, the ticks stop.
  Move(15, 25);
  EXPECT_EQ(host.codes.back(), 103u);
  EXPECT_FALSE(pair.State() & CQvSpinPair::kTimerRunning);
  Tick(50);
  EXPECT_EQ(host.codes.size(), 4u);
  // Back onto it: a step and the timer again.
  Move(15, 12);
  Tick(50);
  EXPECT_EQ(host.codes, (std::vector<UINT>{101, 101, 101, 103, 101, 101}));
  Up(15, 12);
  EXPECT_EQ(host.codes.back(), 103u);
  EXPECT_NE(GetCapture(), hwnd);
  EXPECT_EQ(pair.State() & 0x1F, 0);
}

TEST_F(Spin, TheCodesFollowTheOrientation) {
  struct Case {
    WORD orientation;
    POINT at;
    UINT code;
  } cases[] = {{0, {15, 12}, 101}, {0, {15, 27}, 102}, {1, {11, 20}, 102}, {1, {23, 20}, 101}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation * 100 + c.at.x);
    pair.Detach();
    host.codes.clear();
    AttachVertical(c.orientation);
    Down(c.at.x, c.at.y);
    Up(c.at.x, c.at.y);
    EXPECT_EQ(host.codes, (std::vector<UINT>{c.code, 103}));
  }
}

TEST_F(Spin, AReleaseAfterSlidingOffSendsNoSecondEnd) {
  AttachVertical();
  Down(15, 12);
  Move(60, 50);
  Up(60, 50);
  EXPECT_EQ(host.codes, (std::vector<UINT>{101, 103}));
  // Clicks and moves outside the pair with nothing held go on to the host.
  LRESULT r = 9;
  EXPECT_FALSE(pair.HandleMessage(WM_LBUTTONDOWN, 0, At(60, 50), &r));
  EXPECT_FALSE(pair.HandleMessage(WM_MOUSEMOVE, 0, At(60, 50), &r));
  EXPECT_FALSE(pair.HandleMessage(WM_LBUTTONUP, 0, At(60, 50), &r));
  EXPECT_EQ(r, 9);
}

TEST_F(Spin, AButtonReleasedOutsideTheHostEndsThePressAtTheNextTick) {
  AttachVertical();
  Down(15, 12);
  // The release went to another window: only the key state knows.
  pel::user::SetKeyDown(VK_LBUTTON, false);
  Tick(50);
  EXPECT_EQ(host.codes, (std::vector<UINT>{101, 103}));
  EXPECT_NE(GetCapture(), hwnd);
  EXPECT_FALSE(pair.State() & CQvSpinPair::kTimerRunning);
}

TEST_F(Spin, LosingFocusHidingOrADoubleClickBehaveAsAPressShould) {
  AttachVertical();
  // A double click steps without telling the parent of a button press.
  pel::user::SetKeyDown(VK_LBUTTON, true);
  SendMessageA(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, At(15, 27));
  EXPECT_EQ(host.codes, (std::vector<UINT>{102}));
  EXPECT_TRUE(host.notified.empty());
  SendMessageA(hwnd, WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(host.codes, (std::vector<UINT>{102, 103}));
  Down(15, 27);
  SendMessageA(hwnd, WM_SHOWWINDOW, TRUE, 0);  // shown: nothing
  EXPECT_EQ(host.codes.size(), 3u);
  SendMessageA(hwnd, WM_SHOWWINDOW, FALSE, 0);
  EXPECT_EQ(host.codes.back(), 103u);
  // Changing the interval while running restarts the timer with the new one.
  Down(15, 12);
  pair.SetRepeatInterval(200);
  Tick(100);
  EXPECT_EQ(host.codes.back(), 101u);
  const size_t before = host.codes.size();
  Tick(100);
  EXPECT_EQ(host.codes.size(), before + 1);
}

TEST_F(Spin, DestroyingTheHostDetachesThePair) {
  AttachVertical();
  Down(15, 12);
  DestroyWindow(hwnd);
  hwnd = nullptr;
  EXPECT_EQ(pair.Host(), nullptr);
  EXPECT_EQ(pair.State() & 0x1F, 0);
}

TEST_F(Spin, TheHostDetachingDuringAStepLeavesNoTimer) {
  AttachVertical();
  host.destroyOnStep = true;
  Down(15, 12);
  EXPECT_EQ(pair.Host(), nullptr);
  EXPECT_FALSE(pair.State() & CQvSpinPair::kTimerRunning);
  EXPECT_NE(GetCapture(), hwnd);
}

// The pair drawn large enough to see, released and with the upper button pressed.
TEST_F(Spin, DrawsRaisedButtonsWithArrowsAndAPressedOneFlat) {
  RECT r{10, 10, 40, 50};
  ASSERT_TRUE(pair.Attach(hwnd, 7, 0, &r, 50));
  host.pair = &pair;
  pair.SetArrowColor(RGB(0, 0, 0));
  pair.SetFaceColor(RGB(192, 192, 192));
  RECT r2{60, 20, 110, 40};
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
  HDC dc = GetDC(hwnd);
  // Upper arrow: black pixels in the upper half, none in the frame's corners.
  RECT a;
  pair.GetFirstButtonRect(&a);
  int black = 0;
  for (int y = a.top; y < a.bottom; ++y)
    for (int x = a.left; x < a.right; ++x) black += GetPixel(dc, x, y) == RGB(0, 0, 0);
  EXPECT_GT(black, pair.ArrowSize());
  EXPECT_EQ(GetPixel(dc, a.left + 3, a.top + 3), RGB(192, 192, 192));
  EXPECT_EQ(GetPixel(dc, a.left + 1, a.top + 1), GetSysColor(COLOR_BTNHIGHLIGHT));
  ReleaseDC(hwnd, dc);
  const char* dir = std::getenv("PEL_TEST_PNG_DIR");
  if (dir) pel::gdi::SaveWindowPng(hwnd, std::string(dir) + "/spin_released.png");
  Down(20, 15);
  dc = GetDC(hwnd);
  EXPECT_EQ(GetPixel(dc, a.left + 1, a.top + 1), RGB(192, 192, 192));  // flat when pressed
  EXPECT_EQ(GetPixel(dc, a.left, a.top), GetSysColor(COLOR_BTNSHADOW));
  ReleaseDC(hwnd, dc);
  // A second pair, horizontal, beside it.
  CQvSpinPair side;
  ASSERT_TRUE(side.Attach(hwnd, 8, 1, &r2, 0));
  side.SetEnabledLook(FALSE);
  host.also = &side;
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
  if (dir) pel::gdi::SaveWindowPng(hwnd, std::string(dir) + "/spin_pressed.png");
  Up(20, 15);
  host.also = nullptr;
  side.Detach();
}

}  // namespace
