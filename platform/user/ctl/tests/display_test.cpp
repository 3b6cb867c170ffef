// The windows on an X display, against the X tools a person's desktop would use: xdotool
// clicking, typing and reading the pointer, ImageMagick's import taking screenshots, a client
// of our own acting as the window manager's close. Runs under xvfb-run (the test
// "ctl_tests.display"); without a display it skips.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gdi/gdi.h"
#include "pel/pngread.h"
#include "pel/shell.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/menus.h"
#include "win32/windows.h"
#include "pump.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

std::vector<std::string> g_log;
std::function<void()> g_onApp;
bool g_placeLog = false;  // WM_MOVE and WM_SIZE logged too

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_APP:
      if (g_onApp) g_onApp();
      return 0;
    case WM_COMMAND:
      g_log.push_back("command " + std::to_string(LOWORD(wParam)));
      return 0;
    case WM_SYSCOMMAND:
      g_log.push_back("syscommand " + std::to_string(wParam & 0xFFF0));
      break;
    case WM_CLOSE:
      g_log.push_back("close");
      return 0;  // a page that ignores the close
    case WM_MOVE:
      if (g_placeLog) g_log.push_back("move " + std::to_string(static_cast<short>(LOWORD(lParam))) + "," + std::to_string(static_cast<short>(HIWORD(lParam))));
      break;
    case WM_SIZE:
      if (g_placeLog) g_log.push_back("size " + std::to_string(LOWORD(lParam)) + "x" + std::to_string(HIWORD(lParam)));
      break;
    case WM_MOUSEWHEEL:
      g_log.push_back("wheel " + std::to_string(static_cast<short>(HIWORD(wParam))));
      return 0;
    case WM_LBUTTONDOWN:
      g_log.push_back("down " + std::to_string(LOWORD(lParam)) + "," + std::to_string(HIWORD(lParam)));
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      HBRUSH blue = CreateSolidBrush(RGB(30, 60, 200));
      RECT band{10, 10, 120, 40};
      FillRect(dc, &band, blue);
      DeleteObject(blue);
      SetBkMode(dc, TRANSPARENT);
      TextOutA(dc, 10, r.bottom - 30, "\x93\xfa\x96\x7b\x8c\xea Text", 11);
      EndPaint(hwnd, &ps);
      return 0;
    }
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND MakeWindow(const char* title, DWORD style, int x, int y, int w, int h) {
  static ATOM atom = [] {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = Proc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "DisplayTestWindow";
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    return RegisterClassA(&wc);
  }();
  (void)atom;
  return CreateWindowExA(0, "DisplayTestWindow", title, style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
}

void Shell(const std::string& command) { ASSERT_EQ(system((command + " >/dev/null 2>&1").c_str()), 0) << command; }

using pel::testing::Picture;

std::string Hex(unsigned long id) { return std::to_string(id); }

// Where an X window lies on the root, as the server has it.
RECT RootPlace(unsigned long xw) {
  ::Display* d = XOpenDisplay(nullptr);
  ::Window root, child;
  int gx, gy, x = 0, y = 0;
  unsigned w = 0, h = 0, border, depth;
  XGetGeometry(d, xw, &root, &gx, &gy, &w, &h, &border, &depth);
  XTranslateCoordinates(d, xw, root, 0, 0, &x, &y, &child);
  XCloseDisplay(d);
  return RECT{x, y, x + static_cast<int>(w), y + static_cast<int>(h)};
}

// The child of the root that holds an X window: the manager's frame, or the window itself.
::Window FrameOf(::Display* d, ::Window xw) {
  for (int depth = 0; depth < 16; ++depth) {
    ::Window root, parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, xw, &root, &parent, &kids, &n)) return xw;
    if (kids) XFree(kids);
    if (parent == root) return xw;
    xw = parent;
  }
  return xw;
}

struct OnTheDisplay : ::testing::Test {
  std::string dir;
  void SetUp() override {
    if (!pel::user::DisplayConnected())
      FAIL() << "no X display (or PELLUCRANE_HEADLESS=1): the display tests run under xvfb-run";
    if (system("command -v xdotool >/dev/null") != 0) FAIL() << "xdotool is not installed";
    char tmpl[] = "/tmp/peldisplayXXXXXX";
    dir = mkdtemp(tmpl);
    g_log.clear();
    g_onApp = nullptr;
    g_placeLog = false;
  }
  void TearDown() override {
    if (!dir.empty()) system(("rm -rf " + dir).c_str());
  }
};

TEST_F(OnTheDisplay, TheScreenIsTheXScreenAndOnlyVisibleWindowsAreMapped) {
  // xvfb-run's screen is 640 x 480 unless told otherwise; never the headless 1024 x 768.
  std::string size = pel::testing::CommandOutput("xdotool getdisplaygeometry");
  EXPECT_EQ(size, std::to_string(GetSystemMetrics(SM_CXSCREEN)) + " " + std::to_string(GetSystemMetrics(SM_CYSCREEN)) + "\n");
  RECT desk;
  GetWindowRect(GetDesktopWindow(), &desk);
  EXPECT_EQ(desk.right, GetSystemMetrics(SM_CXSCREEN));

  // A sheet that is never shown and only moved, as the wizard's, with a page shown over it.
  HWND sheet = MakeWindow("Sheet never shown", WS_POPUP | WS_CAPTION, 10, 10, 300, 200);
  HWND page = MakeWindow("Page shown", WS_OVERLAPPEDWINDOW, 20, 20, 300, 200);
  SetWindowPos(sheet, nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(page, SW_SHOW);
  InvalidateRect(sheet, nullptr, TRUE);
  Pump();
  EXPECT_EQ(pel::user::DisplayWindowOf(sheet), 0u);
  ASSERT_NE(pel::user::DisplayWindowOf(page), 0u);
  EXPECT_EQ(pel::testing::CommandOutput("xdotool search --onlyvisible --name 'Sheet never shown'"), "");
  EXPECT_EQ(pel::testing::CommandOutput("xdotool search --onlyvisible --name 'Page shown'"), Hex(pel::user::DisplayWindowOf(page)) + "\n");
  // The X window holds the client area where the layer put it, inside the manager's frame
  // (xdotool's own position adds the frame's offset: the server is asked instead).
  RECT client;
  GetClientRect(page, &client);
  POINT o{0, 0};
  ClientToScreen(page, &o);
  const RECT placed = RootPlace(pel::user::DisplayWindowOf(page));
  const RECT want{o.x, o.y, o.x + client.right, o.y + client.bottom};
  EXPECT_TRUE(EqualRect(&placed, &want)) << placed.left << "," << placed.top << " " << placed.right - placed.left << "x"
                                         << placed.bottom - placed.top;

  // Shown but moved wholly off the screen, as the wizard puts its sheet out of sight: a window
  // manager would pull it into view, so it is not mapped either.
  HWND away = MakeWindow("Out of sight", WS_POPUP | WS_VISIBLE, GetSystemMetrics(SM_CXSCREEN) + 1, 0, 100, 100);
  Pump();
  EXPECT_TRUE(IsWindowVisible(away));
  EXPECT_EQ(pel::user::DisplayWindowOf(away), 0u);
  SetWindowPos(away, nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  EXPECT_NE(pel::user::DisplayWindowOf(away), 0u);
  DestroyWindow(away);

  ShowWindow(page, SW_HIDE);
  Pump();
  EXPECT_EQ(pel::user::DisplayWindowOf(page), 0u);
  EXPECT_EQ(pel::testing::CommandOutput("xdotool search --onlyvisible --name 'Page shown'"), "");
  DestroyWindow(sheet);
  DestroyWindow(page);
}

TEST_F(OnTheDisplay, ClicksTheWheelAndKeysArriveAsTheLayersMessages) {
  HWND frame = MakeWindow("Clicks", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 30, 360, 240);
  CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 200, 20, 80, 24, frame,
                                reinterpret_cast<HMENU>(77), nullptr, nullptr);
  HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 150, 200, 24, frame,
                              reinterpret_cast<HMENU>(78), nullptr, nullptr);
  Pump();
  std::string xw = Hex(pel::user::DisplayWindowOf(frame));
  ASSERT_NE(xw, "0");
  Shell("xdotool mousemove --window " + xw + " 240 32 click 1");
  Shell("xdotool mousemove --window " + xw + " 50 60 click 1");
  Shell("xdotool click 4 click 5");
  PumpUntil([&] { return g_log.size() >= 4; });
  Pump(100);  // anything further would show
  EXPECT_EQ(g_log, (std::vector<std::string>{"command 77", "down 50,60", "wheel 120", "wheel -120"}));
  POINT at;
  GetCursorPos(&at);
  POINT client{50, 60};
  ClientToScreen(frame, &client);
  EXPECT_EQ(at.x, client.x);
  EXPECT_EQ(at.y, client.y);

  // Typing into the edit: the characters of the 106-key layout, those it gives only with the
  // other Shift state too, and a double-byte character.
  SetFocus(edit);
  Shell("xdotool type --delay 20 'Ab1:@+*_'");
  char text[64] = {};
  PumpUntil([&] {
    GetWindowTextA(edit, text, sizeof text);
    return std::string(text).size() >= 8;
  });
  EXPECT_STREQ(text, "Ab1:@+*_");
  DestroyWindow(frame);
}

TEST_F(OnTheDisplay, AScreenshotOfTheClientAreaEqualsTheDumpsClientArea) {
  HWND frame = MakeWindow("Shot", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 320, 200);
  CreateWindowExA(0, "BUTTON", "\x8e\xc0\x8d\x73(&R)", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 180, 60, 100, 26, frame,
                  reinterpret_cast<HMENU>(1), nullptr, nullptr);
  Pump();
  std::string dump = dir + "/dump.png", shot = dir + "/shot.png";
  ASSERT_TRUE(pel::gdi::SaveWindowPng(frame, dump));
  Pump();
  Shell("import -window " + Hex(pel::user::DisplayWindowOf(frame)) + " " + shot);
  Picture d, s;
  ASSERT_TRUE(pel::testing::ReadPng(dump, &d));
  ASSERT_TRUE(pel::testing::ReadPng(shot, &s));
  RECT client;
  GetClientRect(frame, &client);
  RECT window;
  GetWindowRect(frame, &window);
  POINT o{0, 0};
  ClientToScreen(frame, &o);
  const int ox = o.x - window.left, oy = o.y - window.top;
  ASSERT_EQ(s.width, client.right);
  ASSERT_EQ(s.height, client.bottom);
  int differ = 0;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) differ += s.At(x, y) != d.At(x + ox, y + oy);
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(s.At(20, 20), RGB(30, 60, 200));
  if (getenv("PEL_KEEP_SHOTS")) system(("cp " + dump + " " + shot + " " + getenv("PEL_KEEP_SHOTS")).c_str());
  DestroyWindow(frame);
}

TEST_F(OnTheDisplay, TheWindowManagersCloseArrivesAsTheSystemMenusClose) {
  HWND page = MakeWindow("Welcome", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200);
  Pump();
  Shell(std::string(PEL_BIN_DIR) + "/user_wmclose " + Hex(pel::user::DisplayWindowOf(page)));
  Pump(300);
  EXPECT_EQ(g_log, (std::vector<std::string>{"syscommand " + std::to_string(SC_CLOSE), "close"}));
  EXPECT_TRUE(IsWindow(page));  // the page ignored it: nothing changed
  EXPECT_NE(pel::user::DisplayWindowOf(page), 0u);
  DestroyWindow(page);
}

TEST_F(OnTheDisplay, APopupNearTheBottomOpensAboveStaysOnTopAndTakesTheKeys) {
  const int h = GetSystemMetrics(SM_CYSCREEN);
  HWND owner = MakeWindow("Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, h - 200, 400, 200);
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 501, "First");
  AppendMenuA(menu, MF_STRING, 502, "Second");
  AppendMenuA(menu, MF_STRING, 503, "Third");
  Pump();
  RECT exclude{100, h - 30, 200, h - 10};
  TPMPARAMS params{sizeof params, exclude};
  RECT placed{};
  bool above = false;
  unsigned long popupX = 0;
  g_onApp = [&] {
    pel::user::DisplaySync();
    HWND popup = FindWindowA(POPUPMENU_CLASS, nullptr);
    if (!popup) return;
    GetWindowRect(popup, &placed);
    popupX = pel::user::DisplayWindowOf(popup);
    // The stacking order of the root's children, bottom first.
    ::Display* d = XOpenDisplay(nullptr);
    ::Window root, parent, *kids = nullptr;
    unsigned n = 0;
    XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n);
    int ownerAt = -1, popupAt = -1;
    // The owner sits in the manager's frame, a child of the root.
    const ::Window ownerFrame = FrameOf(d, pel::user::DisplayWindowOf(owner));
    for (unsigned i = 0; i < n; ++i) {
      if (kids[i] == ownerFrame) ownerAt = static_cast<int>(i);
      if (kids[i] == popupX) popupAt = static_cast<int>(i);
    }
    if (kids) XFree(kids);
    XCloseDisplay(d);
    above = ownerAt >= 0 && popupAt > ownerAt;
    // Keys typed on the display reach the menu: down twice and Enter choose the second item.
    system("xdotool key Down Down Return");
  };
  PostMessageA(owner, WM_APP, 0, 0);
  int chosen = TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_VERTICAL, 120, h - 30, owner, &params);
  EXPECT_NE(popupX, 0u);
  EXPECT_TRUE(above);
  EXPECT_LE(placed.bottom, exclude.top);  // above the exclusion, as the layer places it headless
  EXPECT_EQ(chosen, 502);
  Pump();
  EXPECT_EQ(pel::user::DisplayWindowOf(owner) != 0, true);
  DestroyMenu(menu);
  DestroyWindow(owner);
}

TEST_F(OnTheDisplay, ClipCursorHoldsThePointerInItsRectangle) {
  RECT r{100, 100, 200, 180};
  ClipCursor(&r);
  Pump(100);
  Shell("xdotool mousemove 500 400");
  std::string at = pel::testing::CommandOutput("xdotool getmouselocation");
  int x = -1, y = -1;
  sscanf(at.c_str(), "x:%d y:%d", &x, &y);
  EXPECT_GE(x, 100);
  EXPECT_LT(x, 200);
  EXPECT_GE(y, 100);
  EXPECT_LT(y, 180);
  ClipCursor(nullptr);
  Pump(100);
  Shell("xdotool mousemove 500 400");
  at = pel::testing::CommandOutput("xdotool getmouselocation");
  sscanf(at.c_str(), "x:%d y:%d", &x, &y);
  EXPECT_EQ(x, 500);
  EXPECT_EQ(y, 400);
}

TEST_F(OnTheDisplay, TheDesktopDcDrawsOverTheScreenAndATrackerDrawnTwiceLeavesNothing) {
  HWND frame = MakeWindow("Under the tracker", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150);
  Pump();
  auto screenAt = [&](int x, int y) {
    pel::user::DisplaySync();
    const std::string path = dir + "/root.png";
    EXPECT_EQ(system(("import -window root " + path + " >/dev/null 2>&1").c_str()), 0);
    Picture p;
    EXPECT_TRUE(pel::testing::ReadPng(path, &p));
    return p.width > x && p.height > y ? p.At(x, y) : CLR_INVALID;
  };
  auto invert = [] {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    PatBlt(dc, 150, 180, 60, 4, PATINVERT);  // a splitter's bar, as its tracker draws it
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
  };
  const COLORREF ground = GetSysColor(COLOR_BTNFACE);
  ASSERT_EQ(screenAt(160, 181), ground);
  invert();
  EXPECT_EQ(screenAt(160, 181), RGB(255 - GetRValue(ground), 255 - GetGValue(ground), 255 - GetBValue(ground)));
  EXPECT_EQ(screenAt(160, 190), ground);  // only the bar
  invert();
  EXPECT_EQ(screenAt(160, 181), ground);
  DestroyWindow(frame);
}

TEST_F(OnTheDisplay, AClickOnAWindowThatIsNotActiveActivatesItAndItsKeysFollow) {
  HWND first = MakeWindow("First", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 240, 160);
  HWND second = MakeWindow("Second", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 20, 240, 160);
  HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 150, 24, first,
                              reinterpret_cast<HMENU>(5), nullptr, nullptr);
  Pump();
  ASSERT_EQ(GetActiveWindow(), second);
  Shell("xdotool mousemove --window " + Hex(pel::user::DisplayWindowOf(first)) + " 100 100 click 1");
  PumpUntil([&] { return GetActiveWindow() == first; });
  EXPECT_EQ(GetActiveWindow(), first);
  SetFocus(edit);
  Shell("xdotool type --delay 20 ok");
  char text[16] = {};
  PumpUntil([&] {
    GetWindowTextA(edit, text, sizeof text);
    return std::string(text) == "ok";
  });
  EXPECT_STREQ(text, "ok");
  DestroyWindow(second);
  DestroyWindow(first);
}

TEST_F(OnTheDisplay, ThePointerTakesTheClassCursorAndACaptureFollowsItOutside) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.hCursor = LoadCursorA(nullptr, IDC_HAND);
  wc.lpszClassName = "DisplayTestHand";
  RegisterClassA(&wc);
  HWND frame = MakeWindow("Pointer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 300, 200);
  HWND hand = CreateWindowExA(0, "DisplayTestHand", "", WS_CHILD | WS_VISIBLE, 20, 20, 80, 60, frame, nullptr, nullptr,
                              nullptr);
  Pump();
  const std::string xw = Hex(pel::user::DisplayWindowOf(frame));
  Shell("xdotool mousemove --window " + xw + " 40 40");
  Pump();
  EXPECT_EQ(SetCursor(LoadCursorA(nullptr, IDC_ARROW)), LoadCursorA(nullptr, IDC_HAND));
  Shell("xdotool mousemove --window " + xw + " 200 150");
  Pump();
  EXPECT_EQ(SetCursor(LoadCursorA(nullptr, IDC_ARROW)), LoadCursorA(nullptr, IDC_ARROW));
  // Captured, the child gets the press outside itself, in its own coordinates.
  SetCapture(hand);
  g_log.clear();
  Shell("xdotool mousemove --window " + xw + " 200 150 click 1");
  Pump();
  ReleaseCapture();
  EXPECT_EQ(g_log, (std::vector<std::string>{"down 180,130"}));
  DestroyWindow(frame);
}

// Moved and resized from outside (xdotool, as a manager would): the window hears WM_MOVE and
// WM_SIZE with its client area's new place, and the layer's rectangles follow.
TEST_F(OnTheDisplay, AMoveOrResizeFromOutsideReachesTheWindowAndItsRectangles) {
  HWND frame = MakeWindow("Placed", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 300, 200);
  Pump();
  RECT before;
  GetWindowRect(frame, &before);
  POINT origin{0, 0};
  ClientToScreen(frame, &origin);
  const std::string xw = Hex(pel::user::DisplayWindowOf(frame));
  g_placeLog = true;
  Shell("xdotool windowmove --sync " + xw + " 150 120");
  PumpUntil([&] { return !g_log.empty(); });
  Pump(100);
  RECT after;
  GetWindowRect(frame, &after);
  POINT moved{0, 0};
  ClientToScreen(frame, &moved);
  EXPECT_EQ(moved.x, 150);
  EXPECT_EQ(moved.y, 120);
  EXPECT_EQ(after.left - before.left, 150 - origin.x);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(g_log, (std::vector<std::string>{"move 150,120"}));

  g_log.clear();
  Shell("xdotool windowsize --sync " + xw + " 400 250");
  PumpUntil([&] { return !g_log.empty(); });
  Pump(100);
  RECT client;
  GetClientRect(frame, &client);
  EXPECT_EQ(client.right, 400);
  EXPECT_EQ(client.bottom, 250);
  EXPECT_EQ(g_log, (std::vector<std::string>{"size 400x250"}));
  // The layer's own move afterwards still goes out to the display.
  g_placeLog = false;
  SetWindowPos(frame, nullptr, 20, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Pump(300);
  XWindowAttributes a{};
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  ::Window child;
  int x = 0, y = 0;
  XTranslateCoordinates(d, std::stoul(xw), DefaultRootWindow(d), 0, 0, &x, &y, &child);
  XGetWindowAttributes(d, std::stoul(xw), &a);
  XCloseDisplay(d);
  ClientToScreen(frame, &(origin = POINT{0, 0}));
  EXPECT_EQ(x, origin.x);
  EXPECT_EQ(y, origin.y);
  EXPECT_EQ(a.width, 400);
  DestroyWindow(frame);
}

// The client windows bottom first, as the manager stacks them.
std::vector<unsigned long> ManagersStacking() {
  std::vector<unsigned long> out;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return out;
  Atom type;
  int format;
  unsigned long n = 0, left = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False), 0, 1024, False,
                         XA_WINDOW, &type, &format, &n, &left, &data) == Success && data && format == 32) {
    auto* ids = reinterpret_cast<unsigned long*>(data);
    out.assign(ids, ids + n);
  }
  if (data) XFree(data);
  XCloseDisplay(d);
  return out;
}

int StackedAt(const std::vector<unsigned long>& order, HWND w) {
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] == pel::user::DisplayWindowOf(w)) return static_cast<int>(i);
  return -1;
}

// With a real window manager: its move reaches the layer, and the layer's raising is what the
// manager stacks.
TEST_F(OnTheDisplay, UnderAWindowManagerMovesComeBackAndRaisingRestacks) {
  if (const char* missing = getenv("PEL_WM_MISSING")) FAIL() << missing;
  if (!getenv("PEL_WM")) FAIL() << "runs under tests/launch/with-wm.sh (every display test does)";
  HWND first = MakeWindow("First", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300, 200);
  HWND second = MakeWindow("Second", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 120, 100, 300, 200);
  Pump(600);
  // The manager focuses new windows as it likes; whichever the layer holds as the foreground is
  // the one it stacks on top, and the layer's raising of the other restacks them.
  for (int round = 0; round < 2; ++round) {
    HWND top = GetForegroundWindow();
    ASSERT_TRUE(top == first || top == second);
    HWND under = top == first ? second : first;
    auto order = ManagersStacking();
    ASSERT_GE(StackedAt(order, under), 0) << "the manager does not list the window";
    EXPECT_GT(StackedAt(order, top), StackedAt(order, under)) << "round " << round;
    if (round == 0) {
      SetForegroundWindow(under);
      Pump(600);
      EXPECT_EQ(GetForegroundWindow(), under) << "the manager's focus took it back";
    }
  }

  // The manager moves the window (the request goes through it): the layer ends where X has it.
  const std::string xw = Hex(pel::user::DisplayWindowOf(second));
  g_placeLog = true;
  Shell("xdotool windowmove --sync " + xw + " 200 160");
  Pump(600);
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  ::Window child;
  int x = 0, y = 0;
  XTranslateCoordinates(d, std::stoul(xw), DefaultRootWindow(d), 0, 0, &x, &y, &child);
  XCloseDisplay(d);
  POINT origin{0, 0};
  ClientToScreen(second, &origin);
  EXPECT_EQ(origin.x, x);
  EXPECT_EQ(origin.y, y);
  ASSERT_FALSE(g_log.empty());
  EXPECT_EQ(g_log.back(), "move " + std::to_string(x) + "," + std::to_string(y));
  DestroyWindow(second);
  DestroyWindow(first);
}

// What the manager holds as its active window (the root's _NET_ACTIVE_WINDOW).
unsigned long ManagersActive() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 0;
  Atom type;
  int format;
  unsigned long n = 0, left = 0, active = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_ACTIVE_WINDOW", False), 0, 1, False, XA_WINDOW,
                         &type, &format, &n, &left, &data) == Success && data && format == 32 && n == 1)
    active = *reinterpret_cast<unsigned long*>(data);
  if (data) XFree(data);
  XCloseDisplay(d);
  return active;
}

// A manager that lags behind (stopped while one window goes and the next comes, as a loaded
// machine holds it) passes the keys of the window gone on to the one below it only after the
// new window was shown: that is old news, and the new window stays active and on top.
TEST_F(OnTheDisplay, AWindowShownWhileTheManagerLagsStaysActiveAndOnTop) {
  const char* pid = getenv("PEL_WM_PID");
  if (!pid) FAIL() << "runs under tests/launch/with-wm.sh (every display test does)";
  HWND owner = MakeWindow("Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 500, 400);
  // The owner is the one the manager passes the keys on to: it had them last before.
  PumpUntil([&] { return ManagersActive() == pel::user::DisplayWindowOf(owner) && ManagersActive() != 0; });
  const DWORD dialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
  HWND first = MakeWindow("First", dialog, 120, 120, 240, 140);
  PumpUntil([&] { return ManagersActive() == pel::user::DisplayWindowOf(first) && ManagersActive() != 0; });
  ASSERT_EQ(ManagersActive(), pel::user::DisplayWindowOf(first)) << "the manager never activated the first window";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(kill(std::stoi(pid), SIGSTOP), 0);
    DestroyWindow(first);  // the owner is active again, then the next window
    first = MakeWindow("Next", dialog, 140 + 10 * round, 130, 240, 140);
    Pump(100);
    pel::user::DisplaySync();
    Sleep(600);  // the manager held for longer than any time a settling rule would give it
    ASSERT_EQ(kill(std::stoi(pid), SIGCONT), 0);
    const unsigned long shown = pel::user::DisplayWindowOf(first);
    ASSERT_NE(shown, 0u);
    // Once the manager has caught up and the layer has read all it did, the new window holds.
    PumpUntil([&] { return ManagersActive() == shown; });
    pel::user::DisplaySync();
    Pump(200);
    pel::user::DisplaySync();
    EXPECT_EQ(GetForegroundWindow(), first);
    EXPECT_EQ(ManagersActive(), shown);
    auto order = ManagersStacking();
    EXPECT_GT(StackedAt(order, first), StackedAt(order, owner));
  }
  DestroyWindow(first);
  DestroyWindow(owner);
}

// Once the host's window was activated by a click, its dialog brought forward from another
// thread (a driver, a helper) becomes the active window of its own thread: the manager raises
// it over the host and gives it the keys, and the layer holds the same. Back and forth, so that
// neither road only holds by luck.
TEST_F(OnTheDisplay, AWindowBroughtForwardFromAnotherThreadIsActiveAndOnTop) {
  if (!getenv("PEL_WM")) FAIL() << "runs under tests/launch/with-wm.sh (every display test does)";
  HWND host = MakeWindow("Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 500, 400);
  HWND dialog = MakeWindow("Dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 300, 250, 200, 120);
  ASSERT_TRUE(PumpUntil([&] { return ManagersActive() == pel::user::DisplayWindowOf(dialog) && ManagersActive(); }));
  POINT at{60, 60};
  ClientToScreen(host, &at);
  Shell("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == host && ManagersActive() == pel::user::DisplayWindowOf(host); }))
      << "the click did not activate the host";
  for (HWND want : {dialog, host, dialog}) {
    SCOPED_TRACE(want == dialog ? "the dialog" : "the host");
    HWND other = want == dialog ? host : dialog;
    std::thread([want] { SetForegroundWindow(want); }).join();
    const unsigned long shown = pel::user::DisplayWindowOf(want);
    PumpUntil([&] { return GetActiveWindow() == want && ManagersActive() == shown; });
    Pump(200);
    EXPECT_EQ(GetActiveWindow(), want);
    EXPECT_EQ(GetForegroundWindow(), want);
    EXPECT_EQ(ManagersActive(), shown);
    auto order = ManagersStacking();
    EXPECT_GT(StackedAt(order, want), StackedAt(order, other));
  }
  DestroyWindow(dialog);
  DestroyWindow(host);
}

}  // namespace
