// Menus as the manager's frame uses them: a bar loaded from the resource tables, edited in
// place, given to a window, and accelerator keys turned into commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "pel/pixels.h"
#include "user/controls.h"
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
UINT g_grayOnInit = 0;  // a command the frame greys when its menu is about to be used

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) g_log.push_back("cmd " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
  if (msg == WM_INITMENU) g_log.push_back("init");
  if (msg == WM_INITMENU && g_grayOnInit) EnableMenuItem(reinterpret_cast<HMENU>(wParam), g_grayOnInit, MF_GRAYED);
  if (msg == WM_INITMENUPOPUP) g_log.push_back("popup " + std::to_string(LOWORD(lParam)));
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

using pel::testing::CountWindowPixels;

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
  EXPECT_GT(CountWindowPixels(frame, items[0], text), 20);  // "ファイル(F)" is drawn
  EXPECT_GT(CountWindowPixels(frame, items[1], text), 20);
  RECT rest{items[1].right + 1, items[1].top, items[1].right + 40, items[1].bottom};
  EXPECT_EQ(CountWindowPixels(frame, rest, back), 39 * (rest.bottom - rest.top));
  // A grayed item is drawn in the gray text colour only.
  ASSERT_TRUE(EnableMenuItem(bar, 1, MF_BYPOSITION | MF_GRAYED) == 0);
  ASSERT_TRUE(DrawMenuBar(frame));
  EXPECT_EQ(CountWindowPixels(frame, items[1], text), 0);
  EXPECT_GT(CountWindowPixels(frame, items[1], GetSysColor(COLOR_GRAYTEXT)), 20);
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
      // The pop-up holding the command is prepared as if it were about to open.
      {WM_CHAR, 0x0F, {}, 1, {"init", "popup 0", "cmd 100 1"}},            // "^O" is the character Ctrl+O types
      {WM_KEYDOWN, 0x74, {VK_CONTROL}, 1, {"init", "popup 1", "cmd 111 1"}},  // Ctrl+F5
      {WM_KEYDOWN, 0x74, {}, 0, {}},                                      // F5 alone
      {WM_KEYDOWN, 0x74, {VK_CONTROL, VK_SHIFT}, 0, {}},                  // an extra Shift
      {WM_SYSKEYDOWN, 0x58, {}, 1, {"init", "popup 0"}},                  // Alt+X: taken, but 101 is grayed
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
  // The frame greys the item while it prepares the menu: the key is taken and nothing is sent.
  g_log.clear();
  g_grayOnInit = 100;
  MSG ctrlO{frame, WM_CHAR, 0x0F, 0, 0, {}};
  EXPECT_EQ(TranslateAcceleratorA(frame, keys, &ctrlO), 1);
  g_grayOnInit = 0;
  EXPECT_EQ(g_log, (std::vector<std::string>{"init", "popup 0"}));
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
bool g_inputsToOwner = false;               // keys posted to the owner reach the menu open then
std::function<void(HWND popup)> g_onShown;  // runs once the first pop-up is shown
std::function<void()> g_onLater;            // runs for WM_APP + 1, after the inputs
std::function<void(HMENU)> g_onInitPopup;   // runs as a pop-up is prepared
bool g_enterWhenDrawnSelected = false;

// Plays the inputs to the pop-up once its loop runs, as a user's keys and clicks would come.
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_APP) {
    HWND popup = FindWindowA(POPUPMENU_CLASS, nullptr);
    g_log.push_back(popup ? "shown" : "no popup");
    for (const Input& i : g_inputs) PostMessageA(g_inputsToOwner ? hwnd : popup, i.message, i.wParam, i.lParam);
    if (g_onShown && popup) g_onShown(popup);
    return 0;
  }
  if (msg == WM_APP + 1 && g_onLater) {
    g_onLater();
    return 0;
  }
  if (msg == WM_MEASUREITEM) {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    g_log.push_back("measure " + std::to_string(mis->itemID) + " " + std::to_string(mis->itemData));
    mis->itemWidth = 80;
    mis->itemHeight = 30;
    return TRUE;
  }
  if (msg == WM_DRAWITEM) {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    g_log.push_back("draw " + std::to_string(dis->itemID) + " " + std::to_string(dis->itemState) + " " +
                    std::to_string(dis->itemData) + " " + std::to_string(dis->rcItem.bottom - dis->rcItem.top));
    if (g_enterWhenDrawnSelected && (dis->itemState & ODS_SELECTED))
      PostMessageA(FindWindowA(POPUPMENU_CLASS, nullptr), WM_KEYDOWN, VK_RETURN, 0);
    return TRUE;
  }
  if (msg == WM_INITMENUPOPUP) g_log.push_back("initpopup");
  if (msg == WM_INITMENUPOPUP && g_onInitPopup) g_onInitPopup(reinterpret_cast<HMENU>(wParam));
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

MENUITEMINFOA Info(UINT mask) {
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = mask;
  return info;
}

// 一 10, 詳しく(&M) opening 甲 20 and 乙(&B) 21, 三 30.
HMENU MakeCascade() {
  HMENU sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING, 20, "甲");
  AppendMenuA(sub, MF_STRING, 21, "乙(&B)");
  HMENU m = CreatePopupMenu();
  AppendMenuA(m, MF_STRING, 10, "一");
  AppendMenuA(m, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "詳しく(&M)");
  AppendMenuA(m, MF_STRING, 30, "三");
  return m;
}

struct PopupRun {
  std::vector<Input> inputs;
  std::function<void(HWND)> onShown = nullptr;
};

// Runs the pop-up with the inputs and gives what was chosen; no pop-up is left open.
int Chosen(HWND owner, HMENU menu, const PopupRun& run, UINT flags = TPM_RETURNCMD | TPM_NONOTIFY, int x = 20,
           int y = 20, TPMPARAMS* params = nullptr) {
  g_inputs = run.inputs;
  g_onShown = run.onShown;
  PostMessageA(owner, WM_APP, 0, 0);
  int chosen = TrackPopupMenuEx(menu, flags, x, y, owner, params);
  g_onShown = nullptr;
  g_inputs.clear();
  EXPECT_FALSE(FindWindowA(POPUPMENU_CLASS, nullptr));
  return chosen;
}

TEST(Menu, ASubMenuOpensBesideItsItemAndClosesAgain) {
  HWND owner = MakeOwner();
  HMENU menu = MakeCascade();
  const Input down{WM_KEYDOWN, VK_DOWN, 0}, enter{WM_KEYDOWN, VK_RETURN, 0};
  const Input right{WM_KEYDOWN, VK_RIGHT, 0}, left{WM_KEYDOWN, VK_LEFT, 0}, esc{WM_KEYDOWN, VK_ESCAPE, 0};
  // Clicks on the sub-menu: its first item lies level with the opening item, just right of the
  // pop-up, here given in the pop-up's own coordinates.
  auto clickInSub = [](int item) {
    return [item](HWND popup) {
      RECT r;
      GetWindowRect(popup, &r);
      LPARAM at = MAKELPARAM(r.right - r.left + 8, 29 + 18 * item);
      PostMessageA(popup, WM_LBUTTONUP, 0, MAKELPARAM(10, 25));  // on 詳しく: opens it
      PostMessageA(popup, WM_MOUSEMOVE, 0, at);
      PostMessageA(popup, WM_LBUTTONUP, 0, at);
    };
  };
  const struct {
    const char* name;
    PopupRun run;
    int chosen;
  } cases[] = {
      {"right opens with its first item", {{down, down, right, enter}}, 20},
      {"enter opens", {{down, down, enter, down, enter}}, 21},
      {"left closes it", {{down, down, right, left, down, enter}}, 30},
      {"esc closes one level at a time", {{down, down, right, esc, esc}}, 0},
      {"mnemonics", {{{WM_CHAR, 'm', 0}, {WM_CHAR, 'b', 0}}}, 21},
      {"a click opens it, a click in it chooses", {{}, clickInSub(1)}, 21},
      {"the opening item itself chooses nothing", {{{WM_LBUTTONUP, 0, MAKELPARAM(10, 25)}, esc, esc}}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Chosen(owner, menu, c.run), c.chosen) << c.name;
  // The pointer resting on the item opens its pop-up after a moment; a click there chooses.
  HMENU deeper = GetSubMenu(menu, 1);
  g_log.clear();
  g_onInitPopup = [&](HMENU opening) {
    if (opening != deeper) return;
    HWND popup = FindWindowA(POPUPMENU_CLASS, nullptr);
    for (HWND h = popup; h; h = FindWindowExA(nullptr, h, POPUPMENU_CLASS, nullptr)) popup = h;  // the first shown
    RECT r;
    GetWindowRect(popup, &r);
    LPARAM at = MAKELPARAM(r.right - r.left + 8, 29);
    PostMessageA(popup, WM_MOUSEMOVE, 0, at);
    PostMessageA(popup, WM_LBUTTONUP, 0, at);
  };
  EXPECT_EQ(Chosen(owner, menu, {{{WM_MOUSEMOVE, 0, MAKELPARAM(10, 25)}}}, TPM_RETURNCMD), 20);
  g_onInitPopup = nullptr;
  EXPECT_EQ(g_log, (std::vector<std::string>{"initpopup", "shown", "select 1", "initpopup", "select 20", "select 0"}));
  // Notified: the pop-up item is selected by its position, its pop-up prepared with its index.
  g_log.clear();
  EXPECT_EQ(Chosen(owner, menu, {{down, down, right, enter}}, TPM_RETURNCMD), 20);
  EXPECT_EQ(g_log, (std::vector<std::string>{"initpopup", "shown", "select 10", "select 1", "initpopup", "select 20",
                                             "select 0"}));
  DestroyMenu(menu);
  DestroyWindow(owner);
}

TEST(Menu, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner) {
  HWND owner = MakeOwner();
  HMENU menu = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuA(menu, MF_OWNERDRAW, 40, reinterpret_cast<LPCSTR>(uintptr_t{0x1234})));
  ASSERT_TRUE(AppendMenuA(menu, MF_OWNERDRAW | MF_CHECKED, 41, reinterpret_cast<LPCSTR>(uintptr_t{0x5678})));
  RECT shown{};
  g_log.clear();
  g_enterWhenDrawnSelected = true;
  // The mouse on the second item (the owner made each 30 high); its selected drawing is answered
  // with Enter.
  EXPECT_EQ(Chosen(owner, menu,
                   {{{WM_MOUSEMOVE, 0, MAKELPARAM(10, 2 + 30 + 5)}},
                    [&](HWND popup) { GetWindowRect(popup, &shown); }}),
            41);
  g_enterWhenDrawnSelected = false;
  EXPECT_EQ(shown.bottom - shown.top, 2 + 60 + 2 + 2);
  EXPECT_GE(shown.right - shown.left, 80);
  const std::vector<std::string> expected = {
      "measure 40 4660", "measure 41 22136",                   // the item data comes back
      "draw 40 0 4660 30", "draw 41 8 22136 30",               // first drawing: 41 checked
      "shown", "draw 40 0 4660 30", "draw 41 9 22136 30"};     // then selected
  EXPECT_EQ(g_log, expected);
  MENUITEMINFOA info = Info(MIIM_DATA | MIIM_FTYPE);
  ASSERT_TRUE(GetMenuItemInfoA(menu, 41, FALSE, &info));
  EXPECT_EQ(info.dwItemData, 0x5678u);
  EXPECT_EQ(info.fType, static_cast<UINT>(MFT_OWNERDRAW));
  DestroyMenu(menu);
  DestroyWindow(owner);
}

TEST(Menu, BitmapItemsShowTheirPicture) {
  HWND owner = MakeOwner();
  HDC screen = GetDC(nullptr);
  HBITMAP red = CreateCompatibleBitmap(screen, 12, 12);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ was = SelectObject(mem, red);
  RECT all{0, 0, 12, 12};
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(mem, &all, brush);
  DeleteObject(brush);
  SelectObject(mem, was);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 1, "文字");
  ASSERT_TRUE(AppendMenuA(menu, MF_BITMAP, 2, reinterpret_cast<LPCSTR>(red)));
  int reds = 0;
  EXPECT_EQ(Chosen(owner, menu,
                   {{{WM_KEYDOWN, VK_DOWN, 0}, {WM_KEYDOWN, VK_DOWN, 0}, {WM_KEYDOWN, VK_RETURN, 0}},
                    [&](HWND popup) {
                      HDC dc = GetWindowDC(popup);
                      RECT r;
                      GetWindowRect(popup, &r);
                      for (int y = 0; y < r.bottom - r.top; ++y)
                        for (int x = 0; x < r.right - r.left; ++x) reds += GetPixel(dc, x, y) == RGB(255, 0, 0);
                      ReleaseDC(popup, dc);
                    }}),
            2);
  EXPECT_EQ(reds, 144);  // the whole picture, once
  MENUITEMINFOA info = Info(MIIM_TYPE);
  ASSERT_TRUE(GetMenuItemInfoA(menu, 2, FALSE, &info));
  EXPECT_EQ(info.fType, static_cast<UINT>(MFT_BITMAP));
  EXPECT_EQ(reinterpret_cast<HBITMAP>(info.dwTypeData), red);
  DestroyMenu(menu);
  DeleteObject(red);
  DestroyWindow(owner);
}

// The ink of each item's mark in the margin left of its text, as rows of '#' and '.' over the
// mark's bounding box ("" for an item without one).
std::vector<std::string> MarksOf(HWND popup, int items) {
  std::vector<std::string> marks;
  HDC dc = GetDC(popup);
  const COLORREF ink = GetSysColor(COLOR_MENUTEXT);
  for (int i = 0; i < items; ++i) {
    const int top = 2 + 18 * i;  // the items' rows, 18 pixels each below a 2-pixel margin
    int x0 = 99, y0 = 99, x1 = -1, y1 = -1;
    for (int y = top; y < top + 18; ++y)
      for (int x = 0; x < 16; ++x)
        if (GetPixel(dc, x, y) == ink) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    std::string rows;
    for (int y = y0; y <= y1; ++y, rows += '|')
      for (int x = x0; x <= x1; ++x) rows += GetPixel(dc, x, y) == ink ? '#' : '.';
    marks.push_back(rows);
  }
  ReleaseDC(popup, dc);
  return marks;
}

TEST(Menu, CheckedItemsShowTheTickAndRadioItemsTheDot) {
  HWND owner = MakeOwner();
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING | MF_CHECKED, 1, "ツリー表示");
  AppendMenuA(menu, MF_STRING, 2, "一覧表示");
  AppendMenuA(menu, MF_STRING, 3, "小さいアイコン");
  CheckMenuRadioItem(menu, 2, 3, 3, MF_BYCOMMAND);
  std::vector<std::string> marks;
  EXPECT_EQ(Chosen(owner, menu, {{{WM_KEYDOWN, VK_ESCAPE, 0}}, [&](HWND popup) { marks = MarksOf(popup, 3); }}), 0);
  ASSERT_EQ(marks.size(), 3u);
  // The era's tick, three pixels thick, and a round dot: never a filled square.
  EXPECT_EQ(marks[0], "......#|.....##|#...###|##.###.|#####..|.###...|..#....|");
  EXPECT_EQ(marks[1], "");
  EXPECT_EQ(marks[2], ".####.|######|######|######|######|.####.|");
  DestroyMenu(menu);
  DestroyWindow(owner);
}

TEST(Menu, ItemInfoReadsWritesAndInsertsItems) {
  HMENU menu = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 1, "最初");
  MENUITEMINFOA add = Info(MIIM_ID | MIIM_STRING | MIIM_STATE | MIIM_DATA);
  add.wID = 2;
  add.fState = MFS_CHECKED | MFS_GRAYED;
  add.dwItemData = 77;
  add.dwTypeData = const_cast<LPSTR>("表示の切り替え(&T)");
  ASSERT_TRUE(InsertMenuItemA(menu, 0, TRUE, &add));  // before the first
  MENUITEMINFOA pop = Info(MIIM_SUBMENU | MIIM_TYPE);
  pop.hSubMenu = sub;
  pop.fType = MFT_STRING;
  pop.dwTypeData = const_cast<LPSTR>("その他");
  ASSERT_TRUE(InsertMenuItemA(menu, 99, FALSE, &pop));  // no such id: appended
  ASSERT_EQ(GetMenuItemCount(menu), 3);
  EXPECT_EQ(GetMenuItemID(menu, 0), 2u);
  EXPECT_EQ(GetSubMenu(menu, 2), sub);
  EXPECT_EQ(GetMenuState(menu, 2, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED | MF_GRAYED | MF_DISABLED));

  MENUITEMINFOA get = Info(MIIM_STRING | MIIM_STATE | MIIM_DATA | MIIM_ID);
  ASSERT_TRUE(GetMenuItemInfoA(menu, 0, TRUE, &get));  // no buffer: the length only
  EXPECT_EQ(get.cch, std::string("表示の切り替え(&T)").size());
  EXPECT_EQ(get.dwItemData, 77u);
  EXPECT_EQ(get.fState, static_cast<UINT>(MFS_CHECKED | MFS_GRAYED));
  char buf[6];
  get.dwTypeData = buf;
  get.cch = sizeof buf;  // room for two double-byte characters and the end
  ASSERT_TRUE(GetMenuItemInfoA(menu, 2, FALSE, &get));
  EXPECT_EQ(std::string(buf), "表示");
  EXPECT_EQ(get.cch, 4u);

  MENUITEMINFOA set = Info(MIIM_STATE | MIIM_STRING);
  set.fState = MFS_ENABLED;
  set.dwTypeData = const_cast<LPSTR>("新しい名前");
  ASSERT_TRUE(SetMenuItemInfoA(menu, 2, FALSE, &set));
  EXPECT_EQ(GetMenuState(menu, 2, MF_BYCOMMAND), 0u);
  char text[32] = {};
  GetMenuStringA(menu, 2, text, sizeof text, MF_BYCOMMAND);
  EXPECT_EQ(std::string(text), "新しい名前");
  MENUITEMINFOA sep = Info(MIIM_FTYPE);
  sep.fType = MFT_SEPARATOR;
  ASSERT_TRUE(SetMenuItemInfoA(menu, 1, TRUE, &sep));
  EXPECT_EQ(GetMenuItemID(menu, 1), 0u);

  // Refused: a size no caller fills, a pop-up that is no menu, an item that is not there.
  MENUITEMINFOA small = Info(MIIM_ID);
  small.cbSize = 8;
  EXPECT_FALSE(GetMenuItemInfoA(menu, 0, TRUE, &small));
  MENUITEMINFOA bad = Info(MIIM_SUBMENU);
  bad.hSubMenu = reinterpret_cast<HMENU>(uintptr_t{4242});
  EXPECT_FALSE(SetMenuItemInfoA(menu, 0, TRUE, &bad));
  EXPECT_FALSE(InsertMenuItemA(menu, 0, TRUE, &bad));
  EXPECT_EQ(GetMenuItemCount(menu), 3);
  EXPECT_FALSE(GetMenuItemInfoA(menu, 12345, FALSE, &get));
  // Replacing the pop-up destroys the old one.
  MENUITEMINFOA plain = Info(MIIM_SUBMENU | MIIM_ID);
  plain.wID = 9;
  ASSERT_TRUE(SetMenuItemInfoA(menu, 2, TRUE, &plain));
  EXPECT_FALSE(IsMenu(sub));
  EXPECT_EQ(GetMenuItemID(menu, 2), 9u);
  DestroyMenu(menu);
}

TEST(Menu, AlignmentFlagsPlaceThePopupAndTheScreenBoundsIt) {
  HWND owner = MakeOwner();
  HMENU menu = MakeCascade();
  RECT got{};
  PopupRun look{{{WM_KEYDOWN, VK_ESCAPE, 0}}, [&](HWND popup) { GetWindowRect(popup, &got); }};
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  const struct {
    UINT flags;
    int x, y;
    std::function<bool(const RECT&)> ok;
  } cases[] = {
      {TPM_LEFTALIGN | TPM_TOPALIGN, 100, 100, [](const RECT& r) { return r.left == 100 && r.top == 100; }},
      {TPM_RIGHTALIGN, 300, 100, [](const RECT& r) { return r.right == 300 && r.top == 100; }},
      {TPM_CENTERALIGN, 300, 100, [](const RECT& r) { return std::abs((r.left + r.right) / 2 - 300) <= 1; }},
      {TPM_BOTTOMALIGN, 100, 400, [](const RECT& r) { return r.bottom == 400; }},
      {TPM_VCENTERALIGN, 100, 400, [](const RECT& r) { return std::abs((r.top + r.bottom) / 2 - 400) <= 1; }},
      {0, sw - 5, sh - 5, [&](const RECT& r) { return r.right <= sw && r.bottom <= sh && r.left > 0 && r.top > 0; }},
  };
  for (const auto& c : cases) {
    got = {};
    Chosen(owner, menu, look, TPM_RETURNCMD | TPM_NONOTIFY | c.flags, c.x, c.y);
    EXPECT_TRUE(c.ok(got)) << c.flags << " at " << c.x << "," << c.y << ": " << got.left << "," << got.top << " "
                           << got.right << "," << got.bottom;
  }
  // A sub-menu that would leave the screen on the right opens on its menu's left.
  RECT sub{};
  g_inputs = {{WM_KEYDOWN, VK_DOWN, 0}, {WM_KEYDOWN, VK_DOWN, 0}, {WM_KEYDOWN, VK_RIGHT, 0}};
  g_onShown = [&](HWND) { PostMessageA(owner, WM_APP + 1, 0, 0); };
  g_onLater = [&] {
    HWND first = nullptr, second = nullptr;
    for (HWND h = FindWindowA(POPUPMENU_CLASS, nullptr); h; h = FindWindowExA(nullptr, h, POPUPMENU_CLASS, nullptr))
      (first ? second : first) = h;
    RECT a{}, b{};
    GetWindowRect(first, &a);
    GetWindowRect(second, &b);
    // The one further left is the sub-menu.
    sub = a.left < b.left ? a : b;
    got = a.left < b.left ? b : a;
    // To the owner: the keys reach the menu whichever window they are for.
    PostMessageA(owner, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageA(owner, WM_KEYDOWN, VK_ESCAPE, 0);
  };
  PostMessageA(owner, WM_APP, 0, 0);
  TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTALIGN, sw, 100, owner, nullptr);
  g_onShown = nullptr;
  g_onLater = nullptr;
  g_inputs.clear();
  EXPECT_EQ(got.right, sw);
  EXPECT_LE(sub.right, got.left + 3);
  EXPECT_GT(sub.right - sub.left, 0);
  // At the screen's foot it goes above the rectangle it must not cover.
  TPMPARAMS params{sizeof params, {100, sh - 30, 200, sh - 10}};
  Chosen(owner, menu, look, TPM_RETURNCMD | TPM_NONOTIFY, 100, sh - 10, &params);
  EXPECT_EQ(got.bottom, sh - 30);
  DestroyMenu(menu);
  DestroyWindow(owner);
}

TEST(Menu, LeftAndRightGoRoundTheBarsPopups) {
  HWND owner = MakeOwner();
  HMENU bar = LoadMenuA(nullptr, MAKEINTRESOURCEA(300));  // ファイル: 100 ...; 表示: 110, 111
  SetMenu(owner, bar);
  const Input right{WM_KEYDOWN, VK_RIGHT, 0}, left{WM_KEYDOWN, VK_LEFT, 0}, enter{WM_KEYDOWN, VK_RETURN, 0};
  const struct {
    const char* name;
    std::vector<Input> keys;
    std::vector<std::string> log;
  } cases[] = {
      // A menu reached by a key opens with its first item selected.
      {"right", {right, enter}, {"initpopup", "shown", "initpopup", "select 110", "select 0", "cmd 110"}},
      {"left wraps", {left, enter}, {"initpopup", "shown", "initpopup", "select 110", "select 0", "cmd 110"}},
      {"round and back",
       {right, right, enter},
       {"initpopup", "shown", "initpopup", "select 110", "initpopup", "select 100", "select 0", "cmd 100"}},
      {"esc", {right, {WM_KEYDOWN, VK_ESCAPE, 0}}, {"initpopup", "shown", "initpopup", "select 110", "select 0"}},
  };
  g_inputsToOwner = true;
  for (const auto& c : cases) {
    g_log.clear();
    g_inputs = c.keys;
    PostMessageA(owner, WM_APP, 0, 0);
    SendMessageA(owner, WM_SYSCHAR, 'f', 1 << 29);
    MSG m;
    while (PeekMessageA(&m, owner, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    EXPECT_EQ(g_log, c.log) << c.name;
    EXPECT_FALSE(FindWindowA(POPUPMENU_CLASS, nullptr)) << c.name;
  }
  g_inputsToOwner = false;
  g_inputs.clear();
  DestroyWindow(owner);
  DestroyMenu(bar);
}

TEST(Menu, F10OrAltAloneSelectTheBarForTheKeyboard) {
  HWND owner = MakeOwner();
  HMENU bar = LoadMenuA(nullptr, MAKEINTRESOURCEA(300));  // ファイル(&F): 100 ...; 表示(&V): 110, 111
  SetMenu(owner, bar);
  const Input down{WM_KEYDOWN, VK_DOWN, 0}, enter{WM_KEYDOWN, VK_RETURN, 0}, esc{WM_KEYDOWN, VK_ESCAPE, 0};
  const std::vector<std::string> chose110 = {"initpopup", "select 110", "select 0", "cmd 110"};
  auto altAlone = [&] {
    SendMessageA(owner, WM_SYSKEYDOWN, VK_MENU, 1 << 29);
    SendMessageA(owner, WM_SYSKEYUP, VK_MENU, 1 << 29);
  };
  const struct {
    const char* name;
    std::vector<Input> keys;
    std::function<void()> start;
    std::vector<std::string> log;
  } cases[] = {
      {"F10, Right, Down opens with its first item", {{WM_KEYDOWN, VK_RIGHT, 0}, down, enter},
       [&] { SendMessageA(owner, WM_SYSKEYDOWN, 0x79, 0); }, chose110},
      {"Alt alone, then a mnemonic", {{WM_CHAR, 'v', 0}, enter}, altAlone, chose110},
      {"Alt alone, then Esc", {esc}, altAlone, {"select 0"}},
      // Alt+V opens the menu at once; the Alt key's release after it selects nothing more.
      {"Alt with a letter",
       {down, enter},
       [&] {
         SendMessageA(owner, WM_SYSKEYDOWN, VK_MENU, 1 << 29);
         SendMessageA(owner, WM_SYSCHAR, 'v', 1 << 29);
         PostMessageA(owner, WM_KEYDOWN, VK_ESCAPE, 0);  // would leave a wrongly selected bar
         SendMessageA(owner, WM_SYSKEYUP, VK_MENU, 1 << 29);
       },
       {"initpopup", "select 110", "select 0", "cmd 110"}},
  };
  for (const auto& c : cases) {
    g_log.clear();
    for (const Input& i : c.keys) PostMessageA(owner, i.message, i.wParam, i.lParam);
    c.start();
    MSG m;
    while (PeekMessageA(&m, owner, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    EXPECT_EQ(g_log, c.log) << c.name;
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION) & MF_HILITE, 0u) << c.name;
    EXPECT_EQ(GetMenuState(bar, 1, MF_BYPOSITION) & MF_HILITE, 0u) << c.name;
  }
  DestroyWindow(owner);
  DestroyMenu(bar);
}

}  // namespace
