// Menus as the manager's frame uses them: a bar loaded from the resource tables, edited in
// place, given to a window, and accelerator keys turned into commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "user/dialogs.h"
#include "user/menus.h"

namespace {

std::string Text(HMENU m, UINT item, UINT flags) {
  char buf[64] = {};
  GetMenuStringA(m, item, buf, sizeof buf, flags);
  return buf;
}

TEST(Menu, LoadsTheBarWithItsPopupsTextsAndStates) {
  HMENU bar = LoadMenuA(nullptr, MAKEINTRESOURCEA(300));
  ASSERT_TRUE(bar);
  ASSERT_EQ(GetMenuItemCount(bar), 2);
  EXPECT_EQ(Text(bar, 0, MF_BYPOSITION), "ファイル(&F)");
  HMENU file = GetSubMenu(bar, 0);
  ASSERT_TRUE(file);
  EXPECT_EQ(GetMenuItemID(bar, 0), static_cast<UINT>(-1));
  EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), static_cast<UINT>(MF_POPUP | (3 << 8)));
  ASSERT_EQ(GetMenuItemCount(file), 3);
  EXPECT_EQ(GetMenuItemID(file, 0), 100u);
  EXPECT_EQ(GetMenuItemID(file, 1), 0u);
  EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
  // By command the search reaches into the pop-ups.
  EXPECT_EQ(Text(bar, 101, MF_BYCOMMAND), "終了(&X)");
  EXPECT_EQ(GetMenuState(bar, 101, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(bar, 110, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(GetMenuState(bar, 999, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_EQ(pel::ctl::MenuMnemonic("終了(&X)"), 'x');
  EXPECT_EQ(pel::ctl::MenuMnemonic("A&&B"), 0);
  // A short buffer never ends inside a double-byte character.
  char cut[4] = {};
  EXPECT_EQ(GetMenuStringA(bar, 100, cut, 4, MF_BYCOMMAND), 2);
  EXPECT_EQ(std::string(cut), "開");
  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(IsMenu(file));
  EXPECT_FALSE(LoadMenuA(nullptr, MAKEINTRESOURCEA(399)));
}

TEST(Menu, EditsItemsAndKeepsPopupLifetimes) {
  HMENU bar = CreateMenu();
  HMENU pop = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuA(pop, MF_STRING, 10, "一"));
  ASSERT_TRUE(AppendMenuA(pop, MF_STRING, 30, "三"));
  ASSERT_TRUE(InsertMenuA(pop, 30, MF_BYCOMMAND | MF_STRING, 20, "二"));
  ASSERT_TRUE(InsertMenuA(pop, 0, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(pop), "編集(&E)"));
  EXPECT_FALSE(AppendMenuA(bar, MF_POPUP, 12345, "bad"));
  std::vector<UINT> ids;
  for (int i = 0; i < GetMenuItemCount(pop); ++i) ids.push_back(GetMenuItemID(pop, i));
  EXPECT_EQ(ids, (std::vector<UINT>{0, 10, 20, 30}));
  ASSERT_TRUE(ModifyMenuA(bar, 20, MF_BYCOMMAND | MF_STRING | MF_GRAYED, 21, "弐"));
  EXPECT_EQ(Text(pop, 21, MF_BYCOMMAND), "弐");
  EXPECT_EQ(EnableMenuItem(bar, 21, MF_BYCOMMAND | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
  EXPECT_EQ(CheckMenuItem(bar, 10, MF_BYCOMMAND | MF_CHECKED), 0u);
  EXPECT_EQ(CheckMenuItem(bar, 10, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
  ASSERT_TRUE(CheckMenuRadioItem(pop, 1, 3, 2, MF_BYPOSITION));
  EXPECT_TRUE(GetMenuState(pop, 2, MF_BYPOSITION) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(pop, 1, MF_BYPOSITION) & MF_CHECKED);
  EXPECT_FALSE(CheckMenuRadioItem(pop, 1, 3, 0, MF_BYPOSITION));  // outside the range
  ASSERT_TRUE(RemoveMenu(pop, 0, MF_BYPOSITION));
  EXPECT_EQ(GetMenuItemCount(pop), 3);
  EXPECT_FALSE(DeleteMenu(pop, 99, MF_BYCOMMAND));
  // RemoveMenu detaches the pop-up alive; DeleteMenu destroys it.
  ASSERT_TRUE(RemoveMenu(bar, 0, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(pop));
  ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(pop), "編集(&E)"));
  ASSERT_TRUE(DeleteMenu(bar, 0, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(pop));
  EXPECT_EQ(GetMenuItemCount(pop), -1);
  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(DestroyMenu(bar));
}

std::vector<std::string> g_log;

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) g_log.push_back("cmd " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
  if (msg == WM_INITMENU) g_log.push_back("init");
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND MakeFrame() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = FrameProc;
  wc.lpszClassName = "MenuTestFrame";
  RegisterClassA(&wc);
  return CreateWindowExA(0, "MenuTestFrame", "枠", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                         nullptr);
}

TEST(Menu, AWindowsMenuBarTakesItsClientTop) {
  HWND frame = MakeFrame();
  ASSERT_TRUE(frame);
  RECT before{}, after{}, again{};
  GetClientRect(frame, &before);
  HMENU bar = LoadMenuA(nullptr, MAKEINTRESOURCEA(300));
  ASSERT_TRUE(SetMenu(frame, bar));
  EXPECT_EQ(GetMenu(frame), bar);
  GetClientRect(frame, &after);
  EXPECT_EQ((before.bottom - before.top) - (after.bottom - after.top), GetSystemMetrics(SM_CYMENU));
  EXPECT_TRUE(DrawMenuBar(frame));
  ASSERT_TRUE(SetMenu(frame, nullptr));
  GetClientRect(frame, &again);
  EXPECT_EQ(again.bottom - again.top, before.bottom - before.top);
  EXPECT_FALSE(SetMenu(frame, reinterpret_cast<HMENU>(777)));
  DestroyMenu(bar);
  DestroyWindow(frame);
}

// How many pixels of a window-coordinate rectangle have the colour.
int Count(HWND hwnd, RECT r, COLORREF c) {
  HDC dc = GetWindowDC(hwnd);
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += GetPixel(dc, x, y) == c;
  ReleaseDC(hwnd, dc);
  return n;
}

TEST(Menu, TheBarIsPaintedWithItsJapaneseItems) {
  HWND frame = MakeFrame();
  ShowWindow(frame, SW_SHOW);
  HMENU bar = LoadMenuA(nullptr, MAKEINTRESOURCEA(300));
  ASSERT_TRUE(SetMenu(frame, bar));
  std::vector<RECT> items = pel::ctl::MenuBarItemRects(frame);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].right, items[1].left);
  EXPECT_EQ(items[0].bottom - items[0].top, GetSystemMetrics(SM_CYMENU));
  COLORREF text = GetSysColor(COLOR_MENUTEXT), back = GetSysColor(COLOR_MENU);
  EXPECT_GT(Count(frame, items[0], text), 20);  // "ファイル(F)" is drawn
  EXPECT_GT(Count(frame, items[1], text), 20);
  RECT rest{items[1].right + 1, items[1].top, items[1].right + 40, items[1].bottom};
  EXPECT_EQ(Count(frame, rest, back), 39 * (rest.bottom - rest.top));
  // A grayed item is drawn in the gray text colour only.
  ASSERT_TRUE(EnableMenuItem(bar, 1, MF_BYPOSITION | MF_GRAYED) == 0);
  ASSERT_TRUE(DrawMenuBar(frame));
  EXPECT_EQ(Count(frame, items[1], text), 0);
  EXPECT_GT(Count(frame, items[1], GetSysColor(COLOR_GRAYTEXT)), 20);
  DestroyWindow(frame);
  DestroyMenu(bar);
}

struct KeyCase {
  UINT message;
  WPARAM key;
  std::vector<int> down;  // virtual keys held
  int taken;
  std::vector<std::string> log;
};

TEST(Menu, AcceleratorsSendCommandsForTheirKeysOnly) {
  HWND frame = MakeFrame();
  HMENU bar = LoadMenuA(nullptr, MAKEINTRESOURCEA(300));
  SetMenu(frame, bar);
  HACCEL keys = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(310));
  ASSERT_TRUE(keys);
  const KeyCase cases[] = {
      {WM_CHAR, 0x0F, {}, 1, {"init", "cmd 100 1"}},                       // "^O" is the character Ctrl+O types
      {WM_KEYDOWN, 0x74, {VK_CONTROL}, 1, {"init", "cmd 111 1"}},         // Ctrl+F5
      {WM_KEYDOWN, 0x74, {}, 0, {}},                                      // F5 alone
      {WM_KEYDOWN, 0x74, {VK_CONTROL, VK_SHIFT}, 0, {}},                  // an extra Shift
      {WM_SYSKEYDOWN, 0x58, {}, 1, {}},                                   // Alt+X: taken, but 101 is grayed
      {WM_KEYUP, 0x74, {VK_CONTROL}, 0, {}},
  };
  for (const KeyCase& c : cases) {
    g_log.clear();
    for (int vk : c.down) pel::user::SetKeyDown(vk, true);
    MSG m{frame, c.message, c.key, 0, 0, {}};
    EXPECT_EQ(TranslateAcceleratorA(frame, keys, &m), c.taken) << c.message << " " << c.key;
    EXPECT_EQ(g_log, c.log) << c.message << " " << c.key;
    for (int vk : c.down) pel::user::SetKeyDown(vk, false);
  }
  ACCEL made[] = {{FVIRTKEY | FSHIFT, 0x41, 555}};
  HACCEL own = CreateAcceleratorTableA(made, 1);
  ASSERT_TRUE(own);
  g_log.clear();
  pel::user::SetKeyDown(VK_SHIFT, true);
  MSG m{frame, WM_KEYDOWN, 0x41, 0, 0, {}};
  EXPECT_EQ(TranslateAcceleratorA(frame, own, &m), 1);
  pel::user::SetKeyDown(VK_SHIFT, false);
  EXPECT_EQ(g_log, (std::vector<std::string>{"init", "cmd 555 1"}));
  EXPECT_TRUE(DestroyAcceleratorTable(own));
  EXPECT_EQ(CopyAcceleratorTableA(own, nullptr, 0), 0);
  EXPECT_EQ(CopyAcceleratorTableA(keys, nullptr, 0), 3);
  DestroyWindow(frame);
  DestroyMenu(bar);
}

}  // namespace

namespace {

struct Input {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Input> g_inputs;

// Plays the inputs to the pop-up once its loop runs, as a user's keys and clicks would come.
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_APP) {
    HWND popup = FindWindowA(POPUPMENU_CLASS, nullptr);
    g_log.push_back(popup ? "shown" : "no popup");
    for (const Input& i : g_inputs) PostMessageA(popup, i.message, i.wParam, i.lParam);
    return 0;
  }
  if (msg == WM_INITMENUPOPUP) g_log.push_back("initpopup");
  if (msg == WM_MENUSELECT) g_log.push_back("select " + std::to_string(LOWORD(wParam)));
  if (msg == WM_COMMAND) g_log.push_back("cmd " + std::to_string(LOWORD(wParam)));
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND MakeOwner() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = OwnerProc;
  wc.lpszClassName = "MenuTestOwner";
  RegisterClassA(&wc);
  HWND owner = CreateWindowExA(0, "MenuTestOwner", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
  return owner;
}

struct PopupCase {
  const char* name;
  std::vector<Input> inputs;
  int chosen;
};

TEST(Menu, APopupIsDrivenByKeysAndTheMouse) {
  HWND owner = MakeOwner();
  HMENU bar = LoadMenuA(nullptr, MAKEINTRESOURCEA(300));
  HMENU file = GetSubMenu(bar, 0);  // 開く 100, a separator, 終了 101 grayed
  const PopupCase cases[] = {
      {"down enter", {{WM_KEYDOWN, VK_DOWN, 0}, {WM_KEYDOWN, VK_RETURN, 0}}, 100},
      {"down wraps past the gray", {{WM_KEYDOWN, VK_DOWN, 0}, {WM_KEYDOWN, VK_DOWN, 0}, {WM_KEYDOWN, VK_RETURN, 0}}, 100},
      {"esc", {{WM_KEYDOWN, VK_ESCAPE, 0}}, 0},
      {"mnemonic", {{WM_CHAR, 'O', 0}}, 100},
      {"grayed mnemonic", {{WM_CHAR, 'x', 0}, {WM_KEYDOWN, VK_ESCAPE, 0}}, 0},
      {"click", {{WM_MOUSEMOVE, 0, MAKELPARAM(10, 6)}, {WM_LBUTTONUP, 0, MAKELPARAM(10, 6)}}, 100},
      {"click on the gray", {{WM_LBUTTONUP, 0, MAKELPARAM(10, 30)}, {WM_KEYDOWN, VK_ESCAPE, 0}}, 0},
      {"click outside", {{WM_LBUTTONUP, 0, MAKELPARAM(-5, -5)}}, 0},
  };
  for (const PopupCase& c : cases) {
    g_log.clear();
    g_inputs = c.inputs;
    PostMessageA(owner, WM_APP, 0, 0);
    EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD | TPM_NONOTIFY, 20, 20, 0, owner, nullptr), c.chosen) << c.name;
    EXPECT_EQ(g_log, (std::vector<std::string>{"shown"})) << c.name;
    EXPECT_FALSE(FindWindowA(POPUPMENU_CLASS, nullptr)) << c.name;
  }
  // Notified: the owner hears the pop-up open, the selection move and close, then the command.
  g_log.clear();
  g_inputs = {{WM_KEYDOWN, VK_DOWN, 0}, {WM_KEYDOWN, VK_RETURN, 0}};
  PostMessageA(owner, WM_APP, 0, 0);
  EXPECT_TRUE(TrackPopupMenuEx(file, 0, 20, 20, owner, nullptr));
  MSG m;
  while (PeekMessageA(&m, owner, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_EQ(g_log, (std::vector<std::string>{"initpopup", "shown", "select 100", "select 0", "cmd 100"}));
  EXPECT_FALSE(TrackPopupMenu(reinterpret_cast<HMENU>(5), 0, 0, 0, 0, owner, nullptr));
  DestroyMenu(bar);
  DestroyWindow(owner);
}

TEST(Menu, AltAndAMnemonicDropTheBarsPopup) {
  HWND owner = MakeOwner();
  HMENU bar = LoadMenuA(nullptr, MAKEINTRESOURCEA(300));
  SetMenu(owner, bar);
  g_log.clear();
  g_inputs = {{WM_KEYDOWN, VK_DOWN, 0}, {WM_KEYDOWN, VK_RETURN, 0}};
  PostMessageA(owner, WM_APP, 0, 0);
  // Alt+V drops "表示(&V)"; its first item is 110.
  SendMessageA(owner, WM_SYSCHAR, 'v', 1 << 29);
  MSG m;
  while (PeekMessageA(&m, owner, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_EQ(g_log, (std::vector<std::string>{"initpopup", "shown", "select 110", "select 0", "cmd 110"}));
  g_log.clear();
  EXPECT_EQ(DefWindowProcA(owner, WM_SYSCHAR, 'q', 1 << 29), 0);  // no such mnemonic: nothing opens
  EXPECT_TRUE(g_log.empty());
  DestroyWindow(owner);
  DestroyMenu(bar);
}

}  // namespace
