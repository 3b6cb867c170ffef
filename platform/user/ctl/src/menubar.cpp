// The menu bar in a window's frame and the frame's non-client dispatch: the bar's items, their
// drawing, the bar's pop-ups opened by the pointer, F10, Alt and mnemonics, and presses on the
// frame's scroll bars.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common.h"
#include "gdi/gdi.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/menus.h"
#include "win32/codepage.h"
#include "win32/errors.h"
#include "win32/lasterror.h"

#include "menuimpl.h"

using namespace pel::ctl::menus;

namespace {

// The bar's strip in window coordinates.
RECT BarRect(HWND hwnd) {
  pel::user::NonClientRects nc{};
  pel::user::GetNonClientRects(hwnd, &nc);
  return nc.menu;
}


}  // namespace

std::vector<RECT> pel::ctl::MenuBarItemRects(HWND hwnd) {
  std::vector<RECT> out;
  HMENU menu = GetMenu(hwnd);
  if (!menu) return out;
  RECT bar = BarRect(hwnd);
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return out;
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  int x = bar.left;
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    std::string shown = Shown(ItemCopy(menu, i).text);
    SIZE sz{};
    GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &sz);
    out.push_back(RECT{x, bar.top, x + sz.cx + 12, bar.bottom});
    x += sz.cx + 12;
  }
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return out;
}

int pel::ctl::MenuBarItemAt(HWND hwnd, POINT screen) {
  RECT win{};
  if (!GetWindowRect(hwnd, &win)) return -1;
  POINT p{screen.x - win.left, screen.y - win.top};
  std::vector<RECT> items = MenuBarItemRects(hwnd);
  for (size_t i = 0; i < items.size(); ++i)
    if (PtInRect(&items[i], p)) return static_cast<int>(i);
  return -1;
}

BOOL DrawMenuBar(HWND hwnd) {
  HMENU menu = GetMenu(hwnd);
  if (!menu) return FALSE;
  std::vector<RECT> items = pel::ctl::MenuBarItemRects(hwnd);
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return FALSE;
  RECT bar = BarRect(hwnd);
  FillRect(dc, &bar, GetSysColorBrush(COLOR_MENU));
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < items.size(); ++i) {
    Item it = ItemCopy(menu, static_cast<int>(i));
    RECT r = items[i];
    const bool hot = it.flags & MF_HILITE;
    if (hot) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor((it.flags & (MF_GRAYED | MF_DISABLED)) ? COLOR_GRAYTEXT
                                 : hot                                   ? COLOR_HIGHLIGHTTEXT
                                                                         : COLOR_MENUTEXT));
    DrawTextA(dc, it.text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return TRUE;
}

// ---- the menu bar's pop-ups

namespace {

// The bar's pop-up at `position` and the ones Left, Right and the mouse move to; `firstHot`
// selects the first item of the first one, as when a key opened it.
bool RunBar(HWND frame, int position, bool firstHot) {
  HMENU bar = GetMenu(frame);
  const int n = bar ? GetMenuItemCount(bar) : 0;
  if (position < 0 || position >= n) return false;
  if (!GetSubMenu(bar, position)) {
    // A command standing on the bar itself.
    if (Selectable(bar, position)) PostMessageA(frame, WM_COMMAND, MAKEWPARAM(GetMenuItemID(bar, position), 0), 0);
    return true;
  }
  Track t;
  t.owner = frame;
  t.flags = TPM_VERTICAL;  // below the bar, and above it where the screen ends
  bool quit = false;
  WPARAM quitCode = 0;
  for (int guard = 0; guard < 256 && !quit && IsWindow(frame); ++guard) {
    HMENU sub = GetSubMenu(bar, position);
    std::vector<RECT> items = pel::ctl::MenuBarItemRects(frame);
    if (!sub || static_cast<size_t>(position) >= items.size()) break;
    RECT win{};
    GetWindowRect(frame, &win);
    RECT item = items[static_cast<size_t>(position)];
    OffsetRect(&item, win.left, win.top);
    t.barPos = position;
    t.nextBar = -1;
    t.barStep = 0;
    t.done = false;
    HiliteMenuItem(frame, bar, static_cast<UINT>(position), MF_BYPOSITION | MF_HILITE);
    SendMessageA(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(position, FALSE));
    bool shown = RunMenu(&t, sub, item.left, item.bottom, &item, firstHot, &quit, &quitCode);
    if (IsMenu(bar)) HiliteMenuItem(frame, bar, static_cast<UINT>(position), MF_BYPOSITION | MF_UNHILITE);
    if (!shown || (t.nextBar < 0 && !t.barStep) || !IsMenu(bar) || t.chosen) break;
    // Left and Right go round the bar's pop-ups, passing items without one.
    const int count = GetMenuItemCount(bar);
    int next = t.nextBar;
    if (t.barStep) {
      next = position;
      for (int tries = 0; tries < count; ++tries) {
        next = ((next + t.barStep) % count + count) % count;
        if (GetSubMenu(bar, next)) break;
      }
    }
    if (next == position || next < 0 || next >= count) break;
    position = next;
    firstHot = t.barStep != 0;
  }
  Finish(&t, quit, quitCode);
  if (t.chosen && IsWindow(frame)) PostMessageA(frame, WM_COMMAND, MAKEWPARAM(t.chosen, 0), 0);
  return true;
}

// F10 or Alt alone: the bar's first item is selected; Left and Right move along the bar, Enter,
// Down or Up opens the item's pop-up, a mnemonic opens its item, Esc, Alt, F10 or a click
// leaves the bar.
bool SelectBar(HWND frame) {
  HMENU bar = GetMenu(frame);
  const int n = bar ? GetMenuItemCount(bar) : 0;
  if (n <= 0) return false;
  SendMessageA(frame, WM_ENTERMENULOOP, FALSE, 0);
  SendMessageA(frame, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
  int pos = 0, open = -1;
  auto hilite = [&](int i, bool on) {
    HiliteMenuItem(frame, bar, static_cast<UINT>(i), MF_BYPOSITION | (on ? MF_HILITE : MF_UNHILITE));
  };
  hilite(pos, true);
  MSG m;
  bool quit = false;
  WPARAM quitCode = 0;
  for (bool done = false; !done && IsWindow(frame) && IsMenu(bar);) {
    if (!GetMessageA(&m, nullptr, 0, 0)) {
      quit = true;
      quitCode = m.wParam;
      break;
    }
    const bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
    if (down) {
      switch (m.wParam) {
        case VK_LEFT:
        case VK_RIGHT:
          hilite(pos, false);
          pos = ((pos + (m.wParam == VK_RIGHT ? 1 : -1)) % n + n) % n;
          hilite(pos, true);
          break;
        case VK_RETURN:
        case VK_DOWN:
        case VK_UP:
          open = pos;
          done = true;
          break;
        case VK_ESCAPE:
        case VK_MENU:
        case 0x79:  // F10
          done = true;
          break;
      }
      if (!done) TranslateMessage(&m);  // a character for a mnemonic
      continue;
    }
    if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
      for (int i = 0; i < n && open < 0; ++i) {
        Item it = ItemCopy(bar, i);
        if (pel::ctl::MenuMnemonic(it.text.c_str()) == std::tolower(static_cast<int>(m.wParam & 0xFF))) open = i;
      }
      done = open >= 0;
      continue;
    }
    if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) continue;  // the keys belong to the bar
    if (m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_NCLBUTTONDOWN ||
        m.message == WM_NCRBUTTONDOWN)
      done = true;  // the click goes on to where it was made
    DispatchMessageA(&m);
  }
  if (IsMenu(bar)) hilite(pos, false);
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
  if (open >= 0 && IsWindow(frame)) {
    if (!(GetMenuState(bar, static_cast<UINT>(open), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED))) RunBar(frame, open, true);
  } else if (IsWindow(frame)) {
    SendMessageA(frame, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  }
  if (IsWindow(frame)) SendMessageA(frame, WM_EXITMENULOOP, FALSE, 0);
  return true;
}

}  // namespace

bool pel::ctl::OpenMenuBarItem(HWND frame, int position) {
  HMENU bar = GetMenu(frame);
  if (!bar || position < 0 || position >= GetMenuItemCount(bar)) return false;
  SendMessageA(frame, WM_ENTERMENULOOP, FALSE, 0);
  SendMessageA(frame, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
  RunBar(frame, position, false);
  if (IsWindow(frame)) SendMessageA(frame, WM_EXITMENULOOP, FALSE, 0);
  return true;
}

namespace {

bool MenuKey(HWND hwnd, WPARAM key) {
  HWND frame = GetAncestor(hwnd, GA_ROOT);
  HMENU bar = GetMenu(frame);
  if (!bar) return false;
  if (key == 0) return SelectBar(frame);
  int n = GetMenuItemCount(bar);
  for (int i = 0; i < n; ++i) {
    char text[256] = {};
    GetMenuStringA(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    if (pel::ctl::MenuMnemonic(text) == std::tolower(static_cast<int>(key & 0xFF)))
      return pel::ctl::OpenMenuBarItem(frame, i);
  }
  return false;
}

// The frame's own parts: its border and caption, the menu bar and the scroll bars, drawn with
// the frame; the bar and the scroll bars pressed.
bool NonClient(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    case WM_NCPAINT:
      pel::ctl::DrawWindowFrame(hwnd);
      if (GetMenu(hwnd)) DrawMenuBar(hwnd);
      pel::ctl::DrawFrameScrollBars(hwnd);
      return true;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
      if (wParam == HTMENU) {
        int i = pel::ctl::MenuBarItemAt(hwnd, at);
        if (i >= 0 && !(GetMenuState(GetMenu(hwnd), static_cast<UINT>(i), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)))
          pel::ctl::OpenMenuBarItem(hwnd, i);
        return true;
      }
      if (wParam == HTVSCROLL || wParam == HTHSCROLL) {
        pel::ctl::TrackFrameScrollBar(hwnd, wParam == HTVSCROLL ? SB_VERT : SB_HORZ, at);
        return true;
      }
      return false;
    case WM_NCACTIVATE:
      // The caption changes colour; the default procedure's answer stays TRUE.
      *result = TRUE;
      pel::ctl::DrawWindowFrame(hwnd);
      return true;
  }
  return false;
}

struct InstallMenuKeys {
  InstallMenuKeys() {
    pel::user::SetMenuKeyHandler(MenuKey);
    pel::user::SetNonClientHandler(NonClient);
  }
} g_installMenuKeys;

}  // namespace