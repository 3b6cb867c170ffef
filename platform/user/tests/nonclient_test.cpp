// The parts of a window outside its client area: where the default procedure finds them, the
// pointer reaching them as WM_NC* messages, and WM_NCPAINT coming with the window's painting.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "user/user.h"

namespace {

std::vector<std::string> g_log;

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto xy = [&] { return std::to_string(GET_X_LPARAM(lParam)) + "," + std::to_string(GET_Y_LPARAM(lParam)); };
  switch (msg) {
    case WM_NCPAINT: g_log.push_back("ncpaint"); break;
    case WM_PAINT: g_log.push_back("paint"); break;
    case WM_LBUTTONDOWN: g_log.push_back("down " + xy()); break;
    case WM_LBUTTONUP: g_log.push_back("up " + xy()); break;
    case WM_NCLBUTTONDOWN: g_log.push_back("ncdown " + std::to_string(wParam) + " " + xy()); break;
    case WM_NCMOUSEMOVE: g_log.push_back("ncmove " + std::to_string(wParam)); break;
    case WM_CONTEXTMENU: g_log.push_back("context " + xy()); break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND Make(DWORD style, HWND parent = nullptr, HMENU menu = nullptr, int x = 100, int y = 100) {
  static ATOM atom = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "NonClientPartsTest";
    return RegisterClassA(&wc);
  }();
  (void)atom;
  return CreateWindowExA(0, "NonClientPartsTest", "", style, x, y, 200, 150, parent, menu, nullptr, nullptr);
}

void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

TEST(NonClient, HitTestsFindTheFramesParts) {
  // A top-level window whose id is its menu: caption, menu bar, both scroll bars, a thick frame.
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, nullptr, reinterpret_cast<HMENU>(uintptr_t{0x1234}));
  ASSERT_TRUE(w);
  RECT win, client;
  GetWindowRect(w, &win);
  GetClientRect(w, &client);
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  const int frame = GetSystemMetrics(SM_CXFRAME), bar = GetSystemMetrics(SM_CXVSCROLL);
  ASSERT_EQ(origin.y - win.top, frame + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU));
  pel::user::NonClientRects nc{};
  ASSERT_TRUE(pel::user::GetNonClientRects(w, &nc));
  EXPECT_EQ(nc.menu.bottom, origin.y - win.top);
  EXPECT_EQ(nc.menu.right - nc.menu.left, client.right + bar);
  const struct {
    const char* name;
    POINT at;  // screen
    LRESULT hit;
  } cases[] = {
      {"client", {origin.x + 5, origin.y + 5}, HTCLIENT},
      {"menu bar", {origin.x + 5, origin.y - 3}, HTMENU},
      {"caption", {origin.x + 40, win.top + frame + 3}, HTCAPTION},
      {"vertical bar", {origin.x + client.right + 3, origin.y + 20}, HTVSCROLL},
      {"horizontal bar", {origin.x + 20, origin.y + client.bottom + 3}, HTHSCROLL},
      {"between the bars", {origin.x + client.right + 3, origin.y + client.bottom + 3}, HTGROWBOX},
      {"frame edge", {win.left + 1, origin.y + 20}, HTBORDER},
      {"outside", {win.right + 5, win.top}, HTNOWHERE},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(c.at.x, c.at.y)), c.hit) << c.name;
  // A child has no menu bar whatever its id.
  HWND child = Make(WS_CHILD | WS_VISIBLE, w, reinterpret_cast<HMENU>(uintptr_t{7}), 0, 0);
  ASSERT_TRUE(pel::user::GetNonClientRects(child, &nc));
  EXPECT_TRUE(IsRectEmpty(&nc.menu));
  EXPECT_FALSE(pel::user::GetNonClientRects(reinterpret_cast<HWND>(uintptr_t{0x12}), &nc));
  DestroyWindow(w);
}

TEST(NonClient, ThePointerReachesTheWindowUnderItOrTheCapture) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_VSCROLL, nullptr, nullptr, 400, 300);
  Pump();
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  RECT client;
  GetClientRect(w, &client);
  const POINT inClient{origin.x + 10, origin.y + 12}, onBar{origin.x + client.right + 5, origin.y + 30};
  g_log.clear();
  EXPECT_EQ(pel::user::MouseInput(WM_LBUTTONDOWN, inClient, MK_LBUTTON), HTCLIENT);
  EXPECT_EQ(pel::user::MouseInput(WM_LBUTTONDOWN, onBar, MK_LBUTTON), HTVSCROLL);
  EXPECT_EQ(pel::user::MouseInput(WM_MOUSEMOVE, onBar, 0), HTVSCROLL);
  EXPECT_EQ(pel::user::MouseInput(WM_LBUTTONDOWN, POINT{3000, 3000}, MK_LBUTTON), HTNOWHERE);
  EXPECT_EQ(pel::user::MouseInput(WM_KEYDOWN, inClient, 0), HTNOWHERE);  // not a pointer message
  Pump();
  const std::string bar = std::to_string(onBar.x) + "," + std::to_string(onBar.y);
  EXPECT_EQ(g_log, (std::vector<std::string>{"down 10,12", "ncdown 7 " + bar, "ncmove 7"}));
  // Under capture every event is the capturing window's, in its client coordinates.
  g_log.clear();
  SetCapture(w);
  EXPECT_EQ(pel::user::MouseInput(WM_LBUTTONUP, onBar, 0), HTCLIENT);
  EXPECT_EQ(pel::user::MouseInput(WM_LBUTTONUP, POINT{origin.x - 50, origin.y - 60}, 0), HTCLIENT);
  ReleaseCapture();
  Pump();
  EXPECT_EQ(g_log, (std::vector<std::string>{"up " + std::to_string(client.right + 5) + ",30", "up -50,-60"}));
  // A right click, in the client area or on the frame, and the context-menu key ask for the
  // context menu: at the screen point, or at -1,-1 for the keyboard.
  g_log.clear();
  pel::user::MouseInput(WM_RBUTTONUP, inClient, 0);
  pel::user::MouseInput(WM_RBUTTONUP, onBar, 0);
  PostMessageA(w, WM_KEYUP, 0x5D, 0);
  Pump();
  const std::string at = std::to_string(inClient.x) + "," + std::to_string(inClient.y);
  EXPECT_EQ(g_log, (std::vector<std::string>{"context " + at, "context " + bar, "context -1,-1"}));
  DestroyWindow(w);
}

TEST(NonClient, TheFrameIsPaintedWithTheWindowAndOnItsOwn) {
  HWND w = Make(WS_OVERLAPPEDWINDOW);
  Pump();
  g_log.clear();
  ShowWindow(w, SW_SHOW);
  Pump();
  EXPECT_EQ(g_log, (std::vector<std::string>{"paint", "ncpaint"}));  // DefWindowProc's WM_PAINT draws the frame
  // A new frame alone: WM_NCPAINT without a client paint.
  g_log.clear();
  SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  Pump();
  EXPECT_EQ(g_log, (std::vector<std::string>{"ncpaint"}));
  g_log.clear();
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
  EXPECT_EQ(g_log, (std::vector<std::string>{"paint", "ncpaint"}));
  // Hidden: the frame waits until the window shows again.
  auto frames = [] { return std::count(g_log.begin(), g_log.end(), "ncpaint"); };
  g_log.clear();
  ShowWindow(w, SW_HIDE);
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
  Pump();
  EXPECT_EQ(frames(), 0);
  ShowWindow(w, SW_SHOW);
  Pump();
  EXPECT_EQ(frames(), 1);
  DestroyWindow(w);
}

TEST(NonClient, HiddenWindowsPaintOnlyOnceShown) {
  // A sheet moved but never shown, and a visible child under a hidden parent.
  HWND sheet = Make(WS_POPUP);
  HWND page = Make(WS_CHILD | WS_VISIBLE, sheet);
  Pump();
  g_log.clear();
  for (HWND h : {sheet, page}) InvalidateRect(h, nullptr, TRUE);
  SetWindowPos(sheet, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "paint"), 0);
  RECT pending;
  EXPECT_TRUE(GetUpdateRect(sheet, &pending, FALSE));  // kept for when it shows
  ShowWindow(sheet, SW_SHOWNA);
  Pump();
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "paint"), 2);
  DestroyWindow(sheet);
}

}  // namespace

namespace {

TEST(NonClient, AWindowWhoseUpdatesAreLockedPaintsNothingUntilUnlockedThenAllOfIt) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE), other = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND child = Make(WS_CHILD | WS_VISIBLE, w, nullptr, 10, 10);
  ASSERT_TRUE(w && other && child);
  Pump();
  auto count = [](const char* what) { return std::count(g_log.begin(), g_log.end(), what); };
  g_log.clear();
  ASSERT_TRUE(LockWindowUpdate(w));
  EXPECT_FALSE(LockWindowUpdate(other)) << "one window at a time";
  RECT part{5, 5, 20, 20};
  InvalidateRect(child, &part, TRUE);
  SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  UpdateWindow(w);
  RedrawWindow(child, nullptr, nullptr, RDW_UPDATENOW);
  Pump();
  EXPECT_TRUE(g_log.empty()) << g_log.front();
  RECT due{};
  EXPECT_TRUE(GetUpdateRect(child, &due, FALSE)) << "the area waits";
  // Another window paints as ever.
  InvalidateRect(other, nullptr, TRUE);
  Pump();
  EXPECT_EQ(count("paint"), 1);
  g_log.clear();
  ASSERT_TRUE(LockWindowUpdate(nullptr));
  EXPECT_FALSE(LockWindowUpdate(nullptr)) << "nothing is locked any more";
  RECT client{};
  GetClientRect(child, &client);
  ASSERT_TRUE(GetUpdateRect(child, &due, FALSE));
  EXPECT_TRUE(EqualRect(&due, &client)) << "the whole child is due, not only the part invalidated";
  Pump();
  EXPECT_EQ(count("paint"), 2) << "the window and its child";
  EXPECT_GE(count("ncpaint"), 1);
  // A locked window that goes frees the lock.
  ASSERT_TRUE(LockWindowUpdate(other));
  DestroyWindow(other);
  EXPECT_TRUE(LockWindowUpdate(w));
  EXPECT_TRUE(LockWindowUpdate(nullptr));
  DestroyWindow(w);
}

}  // namespace
