// Window placement, F1 as WM_HELP climbing to the parent, WM_NEXTDLGCTL, VkKeyScanA and the
// record of WinHelpA's calls.
#include <gtest/gtest.h>

#include <vector>

#include "gdi/gdi.h"
#include "user/dialogs.h"

namespace {

// Puts real windows and dialogs through calls and messages and compares the state, pixels or
// records read back. Posted keys and repainting take effect only when messages are dispatched, so
// such tests call Pump, or run a modal dialog, before they check. ParentProc notes each WM_HELP in
// the shared g_help, which a test clears before pressing the key. RedProc fills its window with
// one colour so that a pixel tells who drew it. MakeParent also registers the class that the
// top-level placement tests create their windows from, so they call it first.
struct HelpSeen {
  HWND at;
  int ctrlId;
  HANDLE item;
  DWORD_PTR context;
};
std::vector<HelpSeen> g_help;

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_HELP) {
    auto* info = reinterpret_cast<const HELPINFO*>(lParam);
    // The fields are copied because the HELPINFO belongs to the sender and is good only while the
    // message is handled.
    g_help.push_back({hwnd, info->iCtrlId, info->hItemHandle, info->dwContextId});
    // Ends the climb here; DefWindowProcA would pass WM_HELP on to this window's own parent.
    return TRUE;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The window is created without WS_VISIBLE. Repeated calls register the same class name again, and
// that result is ignored.
HWND MakeParent() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = ParentProc;
  wc.lpszClassName = "PlacementParent";
  RegisterClassA(&wc);
  return CreateWindowExA(0, "PlacementParent", "p", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
}

// Dispatches until the queue is empty and never waits. WM_PAINT counts as pending while a window
// has an invalid area, so drawing is finished as well when this returns.
void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

LRESULT CALLBACK RedProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    // BeginPaint validates the window's invalid area. Without it WM_PAINT would be reported again
    // and again and Pump would not end.
    HDC dc = BeginPaint(hwnd, &ps);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, red);
    DeleteObject(red);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

// Windows share their top-level window's surface, and nothing carries their pixels along: what
// a person sees after a move, a resize or a show is what the windows draw again, from the
// message loop alone (nothing here repaints by hand).
TEST(Placement, WindowsMovedGrownOrShownAreDrawnAgainWhereTheyNowLie) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = RedProc;
  wc.lpszClassName = "PlacementRed";
  RegisterClassA(&wc);
  // The same structure is reused for a second class, which has default handling and only a
  // background brush.
  wc.lpfnWndProc = DefWindowProcA;
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = "PlacementGround";
  RegisterClassA(&wc);
  // A frame that clips its children, as the programs' frames do, built while hidden.
  HWND frame = CreateWindowExA(0, "PlacementGround", "f", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
  HWND bar = CreateWindowExA(0, "PlacementGround", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 200, 40, frame,
                             nullptr, nullptr, nullptr);
  HWND box = CreateWindowExA(0, "PlacementRed", "", WS_CHILD | WS_VISIBLE, 10, 10, 40, 20, bar, nullptr, nullptr, nullptr);
  // Uses up what creation queued, so that the pixels read later come from the layout and the show
  // that follow.
  Pump();
  // Laid out before it shows: the bar and the box in it grow.
  MoveWindow(bar, 0, 0, 300, 40, TRUE);
  MoveWindow(box, 10, 10, 200, 20, TRUE);
  ShowWindow(frame, SW_SHOW);
  Pump();
  HDC dc = GetDC(frame);
  const COLORREF red = RGB(255, 0, 0), ground = GetSysColor(COLOR_BTNFACE);
  // The box lies at (10, 10) in a bar at (0, 0) and is 200 by 20, so it covers x 10 to 209 and y
  // 10 to 29. The old right edge was at x 50, which puts 190 in the grown part, and 250 is still
  // bare bar.
  EXPECT_EQ(GetPixel(dc, 20, 20), red);
  EXPECT_EQ(GetPixel(dc, 190, 20), red);  // where it grew
  EXPECT_EQ(GetPixel(dc, 250, 20), ground);
  // Grown while shown, then moved: its new place is drawn, its old one shows the ground.
  MoveWindow(box, 10, 10, 260, 20, TRUE);
  Pump();
  // At a width of 260 the box reaches x 269, so the point that was ground before is now red.
  EXPECT_EQ(GetPixel(dc, 250, 20), red);
  MoveWindow(box, 100, 22, 40, 10, TRUE);
  Pump();
  // The box now covers x 100 to 139 and y 22 to 31, so this point belongs only to its old place.
  EXPECT_EQ(GetPixel(dc, 20, 15), ground);
  EXPECT_EQ(GetPixel(dc, 120, 25), red);
  ReleaseDC(frame, dc);
  DestroyWindow(frame);
}

TEST(Placement, NormalPositionIsInTheParentsClientAndLengthIsChecked) {
  HWND parent = MakeParent();
  HWND child = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 10, 20, 100, 30, parent,
                               reinterpret_cast<HMENU>(7), nullptr, nullptr);
  WINDOWPLACEMENT p{};
  ASSERT_TRUE(GetWindowPlacement(child, &p));
  // The length was passed in as 0 and is filled in by the call, which lets the same structure be
  // handed to SetWindowPlacement below.
  EXPECT_EQ(p.length, sizeof p);
  EXPECT_EQ(p.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
  EXPECT_EQ(p.rcNormalPosition.left, 10);
  EXPECT_EQ(p.rcNormalPosition.top, 20);
  // Right and bottom are edges, not sizes: 10 + 100 and 20 + 30.
  EXPECT_EQ(p.rcNormalPosition.right, 110);
  EXPECT_EQ(p.rcNormalPosition.bottom, 50);
  p.rcNormalPosition = RECT{5, 6, 55, 36};
  ASSERT_TRUE(SetWindowPlacement(child, &p));
  WINDOWPLACEMENT q{};
  GetWindowPlacement(child, &q);
  EXPECT_EQ(q.rcNormalPosition.left, 5);
  EXPECT_EQ(q.rcNormalPosition.right, 55);
  // Any length other than the structure's size makes the call fail.
  p.length = 12;
  EXPECT_FALSE(SetWindowPlacement(child, &p));
  DestroyWindow(parent);
}

RECT WindowRect(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The work area grown by the sizing frame, from `at` unless that is (-1, -1).
RECT Maximized(POINT at) {
  RECT work{};
  // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
  // value.
  EXPECT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  const int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
  // With a work area of 0, 0, 1000, 700 and a frame of 4 this gives -4, -4, 1004, 704.
  RECT r{work.left - fx, work.top - fy, work.right + fx, work.bottom + fy};
  // Only both coordinates at -1 mean "no position"; (-1, 5) still moves the rectangle. The move
  // keeps its size.
  if (at.x != -1 || at.y != -1) OffsetRect(&r, at.x - r.left, at.y - r.top);
  return r;
}

// What SetWindowPlacement stores and GetWindowPlacement reads back, and where SW_RESTORE
// takes the window after it.
TEST(Placement, SetAndGetKeepTheNormalRectangleTheStateAndThePositions) {
  // Called for the class it registers; the window it returns is not used.
  MakeParent();
  const RECT normal{10, 20, 310, 220};
  const POINT none{-1, -1}, minAt{5, 6}, maxAt{-4, -4};
  const struct Case {
    UINT flags, showCmd;
    POINT minSet, maxSet;
    bool zoomed, iconic;
    RECT shown;  // the window's rectangle after setting; {} for the normal one
    UINT flagsRead;
    POINT minRead;
    bool zoomedAfterRestore;
  } cases[] = {
      {0, SW_SHOWNORMAL, none, none, false, false, {}, 0, none, false},
      {0, SW_SHOWMAXIMIZED, none, none, true, false, Maximized(none), 0, none, false},
      {0, SW_SHOWMAXIMIZED, none, maxAt, true, false, Maximized(maxAt), 0, none, false},
      // The minimized position is taken only with its flag.
      {0, SW_SHOWMINIMIZED, minAt, none, false, true, {}, 0, none, false},
      {WPF_SETMINPOSITION, SW_SHOWMINIMIZED, minAt, none, false, true, {}, 0, minAt, false},
      {WPF_SETMINPOSITION | WPF_RESTORETOMAXIMIZED, SW_SHOWMINIMIZED, minAt, maxAt, false, true, {},
       WPF_RESTORETOMAXIMIZED, minAt, true},
      // Restoring to maximized means nothing for a window not minimized.
      {WPF_RESTORETOMAXIMIZED, SW_SHOWNORMAL, none, none, false, false, {}, 0, none, false},
  };
  // Each case gets a fresh window whose first rectangle differs from `normal`, so a match can only
  // come from the placement that was set.
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case& c = cases[i];
    HWND h = CreateWindowExA(0, "PlacementParent", "top", WS_OVERLAPPEDWINDOW, 50, 60, 200, 100, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    WINDOWPLACEMENT set{};
    set.length = sizeof set;
    set.flags = c.flags;
    set.showCmd = c.showCmd;
    set.ptMinPosition = c.minSet;
    set.ptMaxPosition = c.maxSet;
    set.rcNormalPosition = normal;
    ASSERT_TRUE(SetWindowPlacement(h, &set)) << i;
    EXPECT_EQ(IsZoomed(h) != FALSE, c.zoomed) << i;
    EXPECT_EQ(IsIconic(h) != FALSE, c.iconic) << i;
    // `shown` is read only for the maximized cases. A minimized window is expected to report its
    // normal rectangle too, so {} is never compared.
    const RECT shown = c.zoomed ? c.shown : normal;
    EXPECT_TRUE(SameRect(WindowRect(h), shown)) << i;
    WINDOWPLACEMENT got{};
    ASSERT_TRUE(GetWindowPlacement(h, &got)) << i;
    EXPECT_EQ(got.showCmd, c.showCmd) << i;
    // WPF_SETMINPOSITION only tells the call to take the minimized position and is not read back,
    // while WPF_RESTORETOMAXIMIZED stays as long as the window is minimized.
    EXPECT_EQ(got.flags, c.flagsRead) << i;
    EXPECT_TRUE(SameRect(got.rcNormalPosition, normal)) << i;
    EXPECT_EQ(got.ptMinPosition.x, c.minRead.x) << i;
    EXPECT_EQ(got.ptMinPosition.y, c.minRead.y) << i;
    EXPECT_EQ(got.ptMaxPosition.x, c.maxSet.x) << i;
    EXPECT_EQ(got.ptMaxPosition.y, c.maxSet.y) << i;
    ShowWindow(h, SW_RESTORE);
    EXPECT_EQ(IsZoomed(h) != FALSE, c.zoomedAfterRestore) << i;
    EXPECT_FALSE(IsIconic(h)) << i;
    // Only the minimized case with WPF_RESTORETOMAXIMIZED comes back maximized, and at the
    // position that was set, (-4, -4). The others return to 10, 20, 310, 220.
    EXPECT_TRUE(SameRect(WindowRect(h), c.zoomedAfterRestore ? Maximized(c.maxSet) : normal)) << i;
    DestroyWindow(h);
  }
}

// The same through ShowWindow: maximizing keeps the normal rectangle, minimizing a maximized
// window restores it maximized, hiding keeps the state, and a placement set while maximized
// is the one restored to.
TEST(Placement, ShowWindowKeepsTheNormalRectangleThroughMaximizedAndMinimized) {
  MakeParent();
  HWND h = CreateWindowExA(0, "PlacementParent", "top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 60, 200, 100, nullptr,
                           nullptr, nullptr, nullptr);
  // The edges of the window as created: 50 + 200 and 60 + 100.
  const RECT first{50, 60, 250, 160};
  ShowWindow(h, SW_MAXIMIZE);
  EXPECT_TRUE(SameRect(WindowRect(h), Maximized(POINT{-1, -1})));
  ShowWindow(h, SW_MINIMIZE);
  WINDOWPLACEMENT p{};
  GetWindowPlacement(h, &p);
  EXPECT_EQ(p.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
  // Set by ShowWindow itself, because the window was maximized when it was minimized.
  EXPECT_EQ(p.flags, static_cast<UINT>(WPF_RESTORETOMAXIMIZED));
  EXPECT_TRUE(SameRect(p.rcNormalPosition, first));
  ShowWindow(h, SW_RESTORE);
  EXPECT_TRUE(IsZoomed(h));
  ShowWindow(h, SW_HIDE);
  GetWindowPlacement(h, &p);
  // A hidden window still reports the state it will have when shown, not SW_HIDE.
  EXPECT_EQ(p.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
  EXPECT_TRUE(SameRect(p.rcNormalPosition, first));
  ShowWindow(h, SW_SHOW);
  EXPECT_TRUE(IsZoomed(h));
  // A new normal rectangle while maximized: the window stays as it is until restored.
  p.rcNormalPosition = RECT{1, 2, 101, 52};
  // Keeps the window maximized, so that only the stored rectangle changes.
  p.showCmd = SW_SHOWMAXIMIZED;
  ASSERT_TRUE(SetWindowPlacement(h, &p));
  EXPECT_TRUE(SameRect(WindowRect(h), Maximized(POINT{-1, -1})));
  ShowWindow(h, SW_RESTORE);
  EXPECT_FALSE(IsZoomed(h));
  EXPECT_TRUE(SameRect(WindowRect(h), RECT{1, 2, 101, 52}));
  DestroyWindow(h);
}

TEST(Placement, F1IsTranslatedToHelpThatClimbsToTheParentWithTheControlsHelpId) {
  HWND parent = MakeParent();
  HWND child = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 10, 20, 100, 30, parent,
                               reinterpret_cast<HMENU>(7), nullptr, nullptr);
  ASSERT_TRUE(SetWindowContextHelpId(child, 0x4711));
  EXPECT_EQ(GetWindowContextHelpId(child), 0x4711u);
  g_help.clear();
  PostMessageA(child, WM_KEYDOWN, VK_F1, 0);
  Pump();
  ASSERT_EQ(g_help.size(), 1u);
  // The edit control leaves WM_HELP to default handling, which passes it up. The receiver is then
  // the parent, while the id, handle and help id still describe the child.
  EXPECT_EQ(g_help[0].at, parent);
  EXPECT_EQ(g_help[0].ctrlId, 7);
  EXPECT_EQ(g_help[0].item, child);
  EXPECT_EQ(g_help[0].context, 0x4711u);
  DestroyWindow(parent);
}

TEST(Placement, NextDialogControlMovesTheFocusAlongTheTabStops) {
  HWND d = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, nullptr, 0);
  ASSERT_TRUE(d);
  HWND go = GetDlgItem(d, 1);
  // With lParam TRUE, wParam is the window to focus; with 0, as in the next call, it is a
  // direction and 0 means the next tab stop.
  SendMessageA(d, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(go), TRUE);
  EXPECT_EQ(GetFocus(), go);
  SendMessageA(d, WM_NEXTDLGCTL, 0, 0);
  EXPECT_EQ(GetFocus(), go);  // the only tab stop
  DestroyWindow(d);
}

TEST(Placement, KeysOfCharactersOnThe106Layout) {
  // The low byte of `key` is the virtual key and the high byte the modifiers, 1 for Shift and 2
  // for Ctrl. 'A' is 0x100 + 0x41 = 0x141, '\x01' is Ctrl with the same key, 0x241, and -1 means
  // that no key gives the character.
  struct Case {
    char ch;
    SHORT key;
  } cases[] = {{'a', 'A'}, {'A', 0x141}, {'1', '1'}, {'!', 0x131}, {'&', 0x136}, {'@', 0xC0},
               {'`', 0x1C0}, {' ', VK_SPACE}, {'\x01', 0x241}, {'\x80', -1}};
  for (auto& c : cases) EXPECT_EQ(VkKeyScanA(c.ch), c.key) << static_cast<int>(c.ch);
}

TEST(Placement, WinHelpRecordsWhatWasAskedFor) {
  // The record is shared by the process, so earlier calls would spoil the count and the indexes.
  pel::user::ClearWinHelpCalls();
  EXPECT_TRUE(WinHelpA(nullptr, "APP.HLP>proc1", HELP_CONTEXT, 42));
  EXPECT_TRUE(WinHelpA(nullptr, "APP.HLP", HELP_CONTEXTPOPUP, 43));
  auto calls = pel::user::WinHelpCalls();
  ASSERT_EQ(calls.size(), 2u);
  // The file is kept as it was passed, window name after the '>' included.
  EXPECT_EQ(calls[0].file, "APP.HLP>proc1");
  EXPECT_EQ(calls[0].command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(calls[1].data, 43u);
  EXPECT_FALSE(CallMsgFilterA(nullptr, MSGF_DIALOGBOX));
}

TEST(Placement, F1InADialogBoxReachesTheDialogAsHelp) {
  // Static because a member function of a local struct cannot use the test's automatic variables.
  // It therefore survives a repeated run and is cleared next.
  static std::vector<int> seen;
  seen.clear();
  struct Proc {
    static INT_PTR CALLBACK Run(HWND dlg, UINT msg, WPARAM, LPARAM lParam) {
      if (msg == WM_INITDIALOG) {
        // Both messages are posted, so they wait for the dialog's modal loop, and the key is
        // handled before WM_APP.
        PostMessageA(GetDlgItem(dlg, 1), WM_KEYDOWN, VK_F1, 0);
        PostMessageA(dlg, WM_APP, 0, 0);
        return TRUE;
      }
      if (msg == WM_HELP) seen.push_back(reinterpret_cast<const HELPINFO*>(lParam)->iCtrlId);
      // Goes to the back of the queue once more, so that messages posted while F1 was handled are
      // dispatched before the dialog ends.
      if (msg == WM_APP) PostMessageA(dlg, WM_APP + 1, 0, 0);
      if (msg == WM_APP + 1) EndDialog(dlg, 3);
      return FALSE;
    }
  };
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, &Proc::Run, 0), 3);
  // Exactly one help message, carrying the id of the control that got the key.
  EXPECT_EQ(seen, std::vector<int>{1});
}
