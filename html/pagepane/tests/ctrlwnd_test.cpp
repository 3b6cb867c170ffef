// The control's own window: the root frame inside it, sizing, focus, the hot keys and the
// in-place menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "pagepane/htmctrlmodule.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmsettings.h"
#include "quiethost.h"
#include "user/dialogs.h"
#include "user/menus.h"
#include "user/user.h"

namespace {

struct ControlWindow : ::testing::Test {
  QuietControlHost events;
  HWND host = nullptr;
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "CtrlWndHost";
    RegisterClassA(&wc);
    host = CreateWindowExA(0, "CtrlWndHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                           nullptr, nullptr);
    ASSERT_TRUE(host);
  }
  void TearDown() override { DestroyWindow(host); }
};

SIZE ClientSize(HWND h) {
  RECT r{};
  GetClientRect(h, &r);
  return {r.right - r.left, r.bottom - r.top};
}

TEST_F(ControlWindow, CreatesTheRootFrameOverItsClientAreaAndFollowsItsSize) {
  CRURUrizareCtrl control(&events);
  ASSERT_TRUE(control.Create(host, {10, 20, 330, 260}));
  HWND wnd = control.GetSafeHwnd();
  ASSERT_TRUE(wnd);
  EXPECT_EQ(GetParent(wnd), host);
  HWND frame = control.GetTopFrame()->GetSafeHwnd();
  ASSERT_TRUE(frame);
  EXPECT_EQ(GetParent(frame), wnd);
  char name[32] = {};
  GetWindowTextA(frame, name, sizeof name);
  EXPECT_STREQ(name, "viewFrame");
  const DWORD style = static_cast<DWORD>(GetWindowLongA(frame, GWL_STYLE));
  EXPECT_EQ(style & 0x52000000u, 0x52000000u);
  EXPECT_EQ(GetDlgCtrlID(frame), 0);
  RECT at{};
  GetWindowRect(frame, &at);
  POINT origin{at.left, at.top};
  ScreenToClient(wnd, &origin);
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);
  EXPECT_EQ(ClientSize(frame).cx, 320);
  EXPECT_EQ(ClientSize(frame).cy, 240);
  // The host resizes the control: the frame follows.
  MoveWindow(wnd, 0, 0, 500, 300, TRUE);
  EXPECT_EQ(ClientSize(frame).cx, 500);
  EXPECT_EQ(ClientSize(frame).cy, 300);
  // The focus goes on to the root frame's view.
  SetFocus(wnd);
  EXPECT_EQ(GetFocus(), control.GetTopFrame()->GetViewHwnd());
  // The module's class is there for the frame and view windows: gray ground, no cursor.
  WNDCLASSA wc{};
  ASSERT_TRUE(GetClassInfoA(CRURUrizareCtrl::ResourceModule(), kHtmWindowClassName, &wc));
  EXPECT_EQ(wc.hbrBackground, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  EXPECT_EQ(wc.hCursor, nullptr);
}

TEST_F(ControlWindow, GoesWithItsHostWindowOrWithTheControl) {
  HWND wnd = nullptr;
  {
    CRURUrizareCtrl control(&events);
    ASSERT_TRUE(control.Create(host, {0, 0, 200, 100}));
    wnd = control.GetSafeHwnd();
  }
  EXPECT_FALSE(IsWindow(wnd));
  // The host's window goes first: the control lets go of the handle and still ends cleanly.
  auto control = std::make_unique<CRURUrizareCtrl>(&events);
  ASSERT_TRUE(control->Create(host, {0, 0, 200, 100}));
  DestroyWindow(host);
  host = nullptr;
  EXPECT_EQ(control->GetSafeHwnd(), nullptr);
  control.reset();
}

TEST_F(ControlWindow, HotKeysReachTheControlsCommands) {
  CRURUrizareCtrl control(&events);
  // Before the window exists no table is loaded: not consumed.
  MSG early{nullptr, WM_KEYDOWN, 'L', 0, 0, {}};
  EXPECT_FALSE(control.PreTranslateMessage(&early));
  ASSERT_TRUE(control.Create(host, {0, 0, 320, 240}));
  ASSERT_TRUE(control.GetAccelerators());
  HWND view = control.GetTopFrame()->GetViewHwnd();

  struct Case {
    WPARAM key;
    std::vector<int> held;
    BOOL taken;
    LONG size;  // the base font size afterwards
    uint32_t nonDoc;
  };
  const Case cases[] = {
      {'L', {VK_CONTROL, VK_MENU}, TRUE, 110, 0},             // larger
      {'L', {VK_CONTROL, VK_MENU}, TRUE, 120, 0},             // larger again
      {'S', {VK_CONTROL, VK_MENU}, TRUE, 110, 0},             // smaller
      {'N', {VK_CONTROL, VK_MENU}, TRUE, 110, 1},             // ignore the page's colours
      {'N', {VK_CONTROL, VK_MENU}, TRUE, 110, 0},             // and back
      {'L', {VK_CONTROL}, FALSE, 110, 0},                     // no Alt: not a hot key
      {'L', {VK_CONTROL, VK_MENU, VK_SHIFT}, FALSE, 110, 0},  // an extra Shift
      {'D', {VK_CONTROL, VK_MENU, VK_SHIFT}, TRUE, 110, 0},   // taken, does nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<char>(c.key));
    for (int vk : c.held) pel::user::SetKeyDown(vk, true);
    MSG m{view, WM_KEYDOWN, c.key, 0, 0, {}};
    EXPECT_EQ(control.PreTranslateMessage(&m), c.taken);
    for (int vk : c.held) pel::user::SetKeyDown(vk, false);
    LONG size = 0;
    control.GetFontSettings(&size, nullptr, nullptr, nullptr);
    EXPECT_EQ(size, c.size);
    HtmColorSettings colours;
    control.GetColorSettings(&colours);
    EXPECT_EQ(colours.nonDocColor, c.nonDoc);
  }
  EXPECT_EQ(HtmReadSettingInt("FONT", "Point", 0), 110u);
  // Other messages are not the control's.
  MSG mouse{view, WM_LBUTTONDOWN, 0, 0, 0, {}};
  EXPECT_FALSE(control.PreTranslateMessage(&mouse));
}

TEST_F(ControlWindow, TheInPlaceMenuHoldsTheEditCommands) {
  CRURUrizareCtrl control(&events);
  HMENU menu = control.GetInPlaceMenu();
  ASSERT_TRUE(menu);
  HMENU edit = GetSubMenu(menu, 0);
  ASSERT_TRUE(edit);
  std::vector<UINT> ids;
  for (int i = 0; i < GetMenuItemCount(edit); ++i) {
    const UINT id = GetMenuItemID(edit, i);
    if (id != 0) ids.push_back(id);
  }
  EXPECT_EQ(ids, (std::vector<UINT>{57635, 57634, 57637, 57636, 32771, 32772}));
}

}  // namespace
