// The pointer and keys as the display reports them, headless: the wheel going to what has the
// keys, double clicks only for classes that ask for them, the pointer held by ClipCursor, and
// the key state following the display's key messages as they leave the queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "user/user.h"

namespace {

std::vector<std::string> g_log;

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const std::string who = GetParent(hwnd) ? "child " : "top ";
  switch (msg) {
    case WM_MOUSEWHEEL:
      if (!GetParent(hwnd))
        g_log.push_back(who + "wheel " + std::to_string(static_cast<short>(HIWORD(wParam))) + " at " +
                        std::to_string(GET_X_LPARAM(lParam)) + "," + std::to_string(GET_Y_LPARAM(lParam)));
      break;
    case WM_LBUTTONDOWN: g_log.push_back(who + "down"); return 0;
    case WM_LBUTTONDBLCLK: g_log.push_back(who + "double"); return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND Make(const char* cls, UINT classStyle, DWORD style, HWND parent, int x, int y) {
  WNDCLASSA wc{};
  wc.style = classStyle;
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = cls;
  RegisterClassA(&wc);
  return CreateWindowExA(0, cls, "", style, x, y, 200, 150, parent, nullptr, nullptr, nullptr);
}

void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

TEST(Pointer, TheWheelTurnsWhatHasTheKeysAndClimbsToItsParent) {
  HWND top = Make("PointerTop", 0, WS_POPUP | WS_VISIBLE, nullptr, 100, 100);
  HWND child = Make("PointerChild", 0, WS_CHILD | WS_VISIBLE, top, 10, 10);
  HWND other = Make("PointerTop", 0, WS_POPUP | WS_VISIBLE, nullptr, 500, 100);
  SetActiveWindow(top);
  SetFocus(child);
  g_log.clear();
  // Over the other window, still the focus window's (and, left unhandled, its parent's).
  EXPECT_EQ(pel::user::MouseInput(WM_MOUSEWHEEL, POINT{550, 150}, MAKEWPARAM(0, static_cast<WORD>(-120))), HTCLIENT);
  Pump();
  EXPECT_EQ(g_log, (std::vector<std::string>{"top wheel -120 at 550,150"}));
  DestroyWindow(other);
  DestroyWindow(top);
}

TEST(Pointer, ADoubleClickIsOneOnlyForAClassThatAsksForIt) {
  HWND plain = Make("PointerPlain", 0, WS_POPUP | WS_VISIBLE, nullptr, 100, 100);
  HWND dbl = Make("PointerDouble", CS_DBLCLKS, WS_POPUP | WS_VISIBLE, nullptr, 400, 100);
  g_log.clear();
  pel::user::MouseInput(WM_LBUTTONDBLCLK, POINT{150, 150}, MK_LBUTTON);
  pel::user::MouseInput(WM_LBUTTONDBLCLK, POINT{450, 150}, MK_LBUTTON);
  Pump();
  EXPECT_EQ(g_log, (std::vector<std::string>{"top down", "top double"}));
  DestroyWindow(plain);
  DestroyWindow(dbl);
}

TEST(Pointer, ClipCursorHoldsThePointGetCursorPosReports) {
  HWND top = Make("PointerTop", 0, WS_POPUP | WS_VISIBLE, nullptr, 0, 0);
  POINT p;
  pel::user::MouseInput(WM_MOUSEMOVE, POINT{50, 60}, 0);
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 50);
  EXPECT_EQ(p.y, 60);
  RECT r{100, 100, 150, 120}, got;
  ASSERT_TRUE(ClipCursor(&r));
  GetCursorPos(&p);  // moved into the rectangle at once
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 100);
  pel::user::MouseInput(WM_MOUSEMOVE, POINT{400, 10}, 0);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 149);
  EXPECT_EQ(p.y, 100);
  ASSERT_TRUE(GetClipCursor(&got));
  EXPECT_TRUE(EqualRect(&got, &r));
  // Beyond the screen: held within it.
  RECT wide{-50, -50, 5000, 5000};
  ClipCursor(&wide);
  GetClipCursor(&got);
  EXPECT_EQ(got.left, 0);
  EXPECT_EQ(got.right, GetSystemMetrics(SM_CXSCREEN));
  ASSERT_TRUE(ClipCursor(nullptr));
  GetClipCursor(&got);
  EXPECT_EQ(got.bottom, GetSystemMetrics(SM_CYSCREEN));
  SetCursorPos(700, 500);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 700);
  EXPECT_FALSE(GetCursorPos(nullptr));
  DestroyWindow(top);
}

std::vector<std::string> g_keys;
void KeyState(int vk, bool down) { g_keys.push_back(std::to_string(vk) + (down ? " down" : " up")); }

constexpr LPARAM kShiftHeld = 1 << 26;  // the backend's mark: Shift was held

TEST(Pointer, KeysFromTheDisplaySetTheKeyStateAsTheyAreTaken) {
  pel::user::SetKeyStateHandler(&KeyState);
  HWND top = Make("PointerTop", 0, WS_POPUP | WS_VISIBLE, nullptr, 0, 0);
  g_keys.clear();
  PostMessageA(top, WM_KEYDOWN, 0x10, 1 | pel::user::kDisplayKeyBit);
  PostMessageA(top, WM_KEYDOWN, 'A', 1);  // a program's own post: no key was pressed
  PostMessageA(top, WM_KEYDOWN, MAKEWPARAM(0xE7, 0x3042), 1 | pel::user::kDisplayKeyBit);  // a character
  // (The release comes with Shift held, as X says it was when it went.)
  PostMessageA(top, WM_KEYUP, 0x10, 1 | pel::user::kDisplayKeyBit | kShiftHeld | (1 << 30) | static_cast<LPARAM>(1u << 31));
  EXPECT_TRUE(g_keys.empty());  // posting changes nothing
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_TRUE(g_keys.empty());  // nor looking
  Pump();
  EXPECT_EQ(g_keys, (std::vector<std::string>{"16 down", "16 up"}));

  // Through an input method a capital's presses come back after the releases that came
  // straight: the Shift state follows what each key's event says, so the next key is plain.
  g_keys.clear();
  const LPARAM key = 1 | pel::user::kDisplayKeyBit, up = (1 << 30) | static_cast<LPARAM>(1u << 31);
  PostMessageA(top, WM_KEYUP, 'L', key | kShiftHeld | up);
  PostMessageA(top, WM_KEYUP, 0x10, key | kShiftHeld | up);
  PostMessageA(top, WM_KEYDOWN, 0x10, key);
  PostMessageA(top, WM_KEYDOWN, 'L', key | kShiftHeld);
  PostMessageA(top, WM_KEYDOWN, '7', key);
  Pump();
  ASSERT_GE(g_keys.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(g_keys.end() - 2, g_keys.end()), (std::vector<std::string>{"16 up", "55 down"}));
  pel::user::SetKeyStateHandler(nullptr);
  DestroyWindow(top);
}

}  // namespace
