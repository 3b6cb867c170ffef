// The menu loop: the open pop-ups are a stack of "#32768" windows, one per level, run by a
// message loop of their own that owns the pointer and the keys until a choice or a dismissal.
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

constexpr int kItemHeight = 18, kSeparatorHeight = 8, kMargin = 2, kTextLeft = 16, kPopupWidthPad = 40;
constexpr int kArrowWidth = 12;
constexpr UINT_PTR kHoverTimer = 0xFFF6;  // the pointer resting on an item that opens a pop-up
constexpr UINT kHoverMs = 400;



int LevelOf(const Track* t, HWND wnd) {
  for (size_t k = 0; k < t->levels.size(); ++k)
    if (t->levels[k].wnd == wnd) return static_cast<int>(k);
  return -1;
}

// Heights and the width of the items; owner-drawn ones ask the owner.
void MeasureLevel(Track* t, Level* l) {
  l->tops.assign(1, kMargin);
  int width = 60;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  const int n = GetMenuItemCount(l->menu);
  for (int i = 0; i < n; ++i) {
    Item it = ItemCopy(l->menu, i);
    int h = kItemHeight, w = 0;
    if (it.flags & MF_SEPARATOR) {
      h = kSeparatorHeight;
    } else if (it.flags & MF_OWNERDRAW) {
      MEASUREITEMSTRUCT mis{ODT_MENU, 0, it.id, 0, kItemHeight, it.data};
      SendMessageA(t->owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
      h = static_cast<int>(mis.itemHeight);
      w = static_cast<int>(mis.itemWidth) + kTextLeft + kArrowWidth;
    } else if (it.flags & MF_BITMAP) {
      BITMAP bm{};
      if (it.bitmap && GetObjectA(it.bitmap, sizeof bm, &bm)) h = std::max(h, static_cast<int>(bm.bmHeight) + 2), w = bm.bmWidth + kPopupWidthPad;
    } else {
      // "Text\tKey": the key text stands at the right.
      std::string shown = Shown(it.text);
      size_t tab = shown.find('\t');
      SIZE left{}, right{};
      std::string a = shown.substr(0, tab), b = tab == std::string::npos ? "" : shown.substr(tab + 1);
      GetTextExtentPoint32A(dc, a.c_str(), static_cast<int>(a.size()), &left);
      if (!b.empty()) GetTextExtentPoint32A(dc, b.c_str(), static_cast<int>(b.size()), &right), right.cx += 16;
      w = left.cx + right.cx + kPopupWidthPad;
    }
    if (it.popup) w += kArrowWidth;
    width = std::max(width, w);
    l->tops.push_back(l->tops.back() + std::max(1, h));
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  l->width = width;
}

int ItemAt(const Level& l, int y) {
  for (size_t i = 0; i + 1 < l.tops.size(); ++i)
    if (y >= l.tops[i] && y < l.tops[i + 1]) return static_cast<int>(i);
  return -1;
}

void Select(Track* t, int k, int i) {
  Level& l = t->levels[static_cast<size_t>(k)];
  if (l.hot == i) return;
  l.hot = i;
  InvalidateRect(l.wnd, nullptr, TRUE);
  if (i < 0 || !Notifying(t)) return;
  UINT state = GetMenuState(l.menu, static_cast<UINT>(i), MF_BYPOSITION) & 0xFFFF;
  // A pop-up item is named by its position, a command by its id.
  UINT id = (state & MF_POPUP) ? static_cast<UINT>(i) : GetMenuItemID(l.menu, i);
  if (state & MF_POPUP) state = (state & 0xFF) | MF_POPUP;
  SendMessageA(t->owner, WM_MENUSELECT, MAKEWPARAM(id, state), reinterpret_cast<LPARAM>(l.menu));
}

// Closes the levels above k.
void CloseAbove(Track* t, int k) {
  while (static_cast<int>(t->levels.size()) > k + 1) {
    HWND wnd = t->levels.back().wnd;
    t->levels.pop_back();
    if (wnd) {
      SetWindowLongPtrA(wnd, GWLP_USERDATA, 0);
      DestroyWindow(wnd);
    }
  }
}

// Where a pop-up of size w x h goes for a point and the TPM_ flags: kept on the screen, and
// moved out of `exclude` when it had to move. A sub-menu (`beside`) flips to the left of the
// menu it opens from and only slides up.
POINT Place(int x, int y, int w, int h, UINT flags, const RECT* exclude, bool beside = false) {
  if (flags & TPM_CENTERALIGN) x -= w / 2;
  else if (flags & TPM_RIGHTALIGN) x -= w;
  if (flags & TPM_VCENTERALIGN) y -= h / 2;
  else if (flags & TPM_BOTTOMALIGN) y -= h;
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  const bool sideways = exclude && (beside || !(flags & TPM_VERTICAL));
  if (x + w > sw) x = sideways && exclude->left - w >= 0 ? exclude->left - w : sw - w;
  if (y + h > sh) y = exclude && !beside && exclude->top - h >= 0 ? exclude->top - h : sh - h;
  return POINT{std::max(0, x), std::max(0, y)};
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

HWND PopupWindow(HWND owner, const POINT& at, int w, int h) {
  static ATOM atom = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PopupProc;
    wc.lpszClassName = POPUPMENU_CLASS;
    wc.style = CS_SAVEBITS;
    return RegisterClassA(&wc);
  }();
  (void)atom;
  return CreateWindowExA(WS_EX_TOOLWINDOW, POPUPMENU_CLASS, "", WS_POPUP | WS_BORDER, at.x, at.y, w, h, owner,
                         nullptr, nullptr, nullptr);
}

// Opens a level for `menu` at a screen point; `index` is the item's position in the level
// below it, or -1 for the first level.
bool OpenLevel(Track* t, HMENU menu, int index, int x, int y, const RECT* exclude, bool firstHot) {
  if (Notifying(t) && index >= 0)
    SendMessageA(t->owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(index, FALSE));
  Level l;
  l.menu = menu;
  MeasureLevel(t, &l);
  const int h = l.tops.back() + kMargin + 2, w = l.width;
  POINT at = index >= 0 ? Place(x, y, w, h, 0, exclude, true) : Place(x, y, w, h, t->flags, exclude);
  l.wnd = PopupWindow(t->owner, at, w, h);
  if (!l.wnd) return false;
  t->levels.push_back(l);
  SetWindowLongPtrA(l.wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(t));
  ShowWindow(l.wnd, t->levels.size() == 1 ? SW_SHOW : SW_SHOWNA);
  UpdateWindow(l.wnd);
  if (firstHot) {
    const int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i)
      if (Navigable(menu, i)) {
        Select(t, static_cast<int>(t->levels.size()) - 1, i);
        break;
      }
  }
  return true;
}

// Opens the sub-menu of item i of level k beside it (closing whatever stood above level k).
void OpenSub(Track* t, int k, int i, bool firstHot) {
  Level& l = t->levels[static_cast<size_t>(k)];
  HMENU sub = GetSubMenu(l.menu, i);
  if (!sub || !Navigable(l.menu, i)) return;
  if (static_cast<int>(t->levels.size()) > k + 1 && t->levels[static_cast<size_t>(k) + 1].menu == sub) return;
  CloseAbove(t, k);
  Select(t, k, i);
  RECT win{};
  GetWindowRect(t->levels[static_cast<size_t>(k)].wnd, &win);
  const int top = win.top + 1 + t->levels[static_cast<size_t>(k)].tops[static_cast<size_t>(i)] - kMargin;
  RECT beside = win;
  OpenLevel(t, sub, i, win.right - 3, top, &beside, firstHot);
}

// Enter or a release on item i of level k.
void Activate(Track* t, int k, int i, bool byKey) {
  Level& l = t->levels[static_cast<size_t>(k)];
  if (i < 0 || !Navigable(l.menu, i)) return;
  if (GetSubMenu(l.menu, i)) {
    OpenSub(t, k, i, byKey);
    return;
  }
  t->chosen = GetMenuItemID(l.menu, i);
  t->done = true;
}

void MoveToBar(Track* t, int step) {
  if (t->barPos < 0) return;
  t->barStep = step;
  t->done = true;
}

void Key(Track* t, WPARAM key) {
  const int k = static_cast<int>(t->levels.size()) - 1;
  Level& l = t->levels[static_cast<size_t>(k)];
  const int n = GetMenuItemCount(l.menu);
  switch (key) {
    case VK_ESCAPE:
      if (k > 0) CloseAbove(t, k - 1);
      else t->done = true;
      return;
    case VK_MENU:
    case 0x79:  // F10
      t->done = true;
      return;
    case VK_RETURN:
      Activate(t, k, l.hot, true);
      return;
    case VK_RIGHT:
      if (l.hot >= 0 && GetSubMenu(l.menu, l.hot)) OpenSub(t, k, l.hot, true);
      else MoveToBar(t, 1);
      return;
    case VK_LEFT:
      if (k > 0) CloseAbove(t, k - 1);
      else MoveToBar(t, -1);
      return;
    case VK_DOWN:
    case VK_UP: {
      if (n <= 0) return;
      int step = key == VK_DOWN ? 1 : n - 1;
      int i = l.hot < 0 ? (key == VK_DOWN ? n - 1 : 0) : l.hot;
      for (int tries = 0; tries < n; ++tries) {
        i = (i + step) % n;
        if (Navigable(l.menu, i)) {
          CloseAbove(t, k);
          Select(t, k, i);
          break;
        }
      }
      return;
    }
  }
}

void Char(Track* t, WPARAM ch) {
  const int k = static_cast<int>(t->levels.size()) - 1;
  HMENU menu = t->levels[static_cast<size_t>(k)].menu;
  const int n = GetMenuItemCount(menu);
  const int want = std::tolower(static_cast<int>(ch & 0xFF));
  for (int i = 0; i < n; ++i) {
    Item it = ItemCopy(menu, i);
    if (!(it.flags & MF_OWNERDRAW) && pel::ctl::MenuMnemonic(it.text.c_str()) == want) {
      if (Navigable(menu, i)) Activate(t, k, i, true);
      return;
    }
  }
  // No item of its own: the owner may pick one.
  LRESULT r = SendMessageA(t->owner, WM_MENUCHAR, MAKEWPARAM(ch & 0xFF, MF_POPUP), reinterpret_cast<LPARAM>(menu));
  switch (HIWORD(r)) {
    case MNC_CLOSE: t->done = true; break;
    case MNC_EXECUTE: Activate(t, k, LOWORD(r), true); break;
    case MNC_SELECT: if (Navigable(menu, LOWORD(r))) Select(t, k, LOWORD(r)); break;
  }
}

void Mouse(Track* t, int k, UINT msg, POINT p) {
  Level& l = t->levels[static_cast<size_t>(k)];
  const int i = ItemAt(l, p.y);
  switch (msg) {
    case WM_MOUSEMOVE:
      if (i < 0 || !Navigable(l.menu, i)) {
        if (static_cast<int>(t->levels.size()) == k + 1) Select(t, k, -1);
        return;
      }
      if (static_cast<int>(t->levels.size()) > k + 1 && t->levels[static_cast<size_t>(k) + 1].menu == GetSubMenu(l.menu, i)) return;
      CloseAbove(t, k);
      Select(t, k, i);
      if (GetSubMenu(l.menu, i)) SetTimer(l.wnd, kHoverTimer, kHoverMs, nullptr);
      return;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      if (i >= 0 && GetSubMenu(l.menu, i)) OpenSub(t, k, i, false);
      return;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      Activate(t, k, i, false);
      return;
  }
}

// A pointer event anywhere: to the deepest pop-up under it, else to the bar it was opened from;
// a press or release elsewhere dismisses the menu.
void Pointer(Track* t, MSG m) {
  POINT screen{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
  if (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK)
    m.message = m.message - WM_NCMOUSEMOVE + WM_MOUSEMOVE;  // already on the screen
  else
    ClientToScreen(m.hwnd, &screen);
  for (int k = static_cast<int>(t->levels.size()) - 1; k >= 0; --k) {
    RECT r{};
    GetWindowRect(t->levels[static_cast<size_t>(k)].wnd, &r);
    if (!PtInRect(&r, screen)) continue;
    POINT p = screen;
    ScreenToClient(t->levels[static_cast<size_t>(k)].wnd, &p);
    Mouse(t, k, m.message, p);
    return;
  }
  if (t->barPos >= 0) {
    int j = pel::ctl::MenuBarItemAt(t->owner, screen);
    if (j >= 0) {
      bool press = m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN;
      if (j == t->barPos) {
        if (press) t->done = true;  // a second press on the open item closes it
      } else if (press || (m.message == WM_MOUSEMOVE && GetSubMenu(GetMenu(t->owner), j))) {
        t->nextBar = j;
        t->done = true;
      }
      return;
    }
  }
  if (m.message != WM_MOUSEMOVE) t->done = true;
}

void PaintLevel(HWND hwnd, Track* t, const Level& l) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT all;
  GetClientRect(hwnd, &all);
  FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  const int n = static_cast<int>(l.tops.size()) - 1;
  for (int i = 0; i < n; ++i) {
    Item it = ItemCopy(l.menu, i);
    RECT r{kMargin, l.tops[static_cast<size_t>(i)], all.right - kMargin, l.tops[static_cast<size_t>(i) + 1]};
    const bool hot = i == l.hot, gray = it.flags & (MF_GRAYED | MF_DISABLED);
    if (it.flags & MF_SEPARATOR) {
      RECT line{r.left + 2, (r.top + r.bottom) / 2, r.right - 2, (r.top + r.bottom) / 2 + 1};
      FillRect(dc, &line, GetSysColorBrush(COLOR_GRAYTEXT));
      continue;
    }
    if (it.flags & MF_OWNERDRAW) {
      UINT state = (hot ? ODS_SELECTED : 0) | ((it.flags & MF_GRAYED) ? ODS_GRAYED : 0) |
                   ((it.flags & MF_DISABLED) ? ODS_DISABLED : 0) | ((it.flags & MF_CHECKED) ? ODS_CHECKED : 0);
      DRAWITEMSTRUCT dis{ODT_MENU, 0, it.id, ODA_DRAWENTIRE, state, reinterpret_cast<HWND>(l.menu), dc, r, it.data};
      SendMessageA(t->owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
      continue;
    }
    if (hot) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    COLORREF ink = GetSysColor(gray ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    SetTextColor(dc, ink);
    HBITMAP mark = (it.flags & MF_CHECKED) ? it.checkedMark : it.uncheckedMark;
    HDC mem = nullptr;
    auto blit = [&](HBITMAP bitmap, int x, int y) {
      BITMAP bm{};
      if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm)) return;
      if (!mem) mem = CreateCompatibleDC(dc);
      HGDIOBJ was = SelectObject(mem, bitmap);
      BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
      SelectObject(mem, was);
    };
    if (mark) {
      blit(mark, r.left + 2, r.top + 2);
    } else if (it.flags & MF_CHECKED) {
      // The tick (or the dot of a radio item) in the margin left of the text, as tall as the item.
      RECT mark{r.left, r.top, r.left + kTextLeft, r.bottom};
      DrawFrameControl(dc, &mark, DFC_MENU, (it.flags & MFT_RADIOCHECK) ? DFCS_MENUBULLET : DFCS_MENUCHECK);
    }
    if (it.flags & MF_BITMAP) {
      blit(it.bitmap, r.left + kTextLeft, r.top + 1);
    } else {
      size_t tab = it.text.find('\t');
      std::string left = it.text.substr(0, tab), right = tab == std::string::npos ? "" : it.text.substr(tab + 1);
      RECT tr{r.left + kTextLeft, r.top, r.right - kArrowWidth, r.bottom};
      DrawTextA(dc, left.c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
      if (!right.empty()) DrawTextA(dc, right.c_str(), -1, &tr, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
    if (it.popup) {
      // The arrow of an item that opens a pop-up.
      const int cx = r.right - 8, cy = (r.top + r.bottom) / 2;
      POINT tri[3] = {{cx - 2, cy - 4}, {cx + 2, cy}, {cx - 2, cy + 4}};
      HBRUSH b = CreateSolidBrush(ink);
      HGDIOBJ ob = SelectObject(dc, b);
      HGDIOBJ op = SelectObject(dc, GetStockObject(NULL_PEN));
      Polygon(dc, tri, 3);
      SelectObject(dc, op);
      SelectObject(dc, ob);
      DeleteObject(b);
    }
    if (mem) DeleteDC(mem);
  }
  SelectObject(dc, old);
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* t = reinterpret_cast<Track*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  const int k = t ? LevelOf(t, hwnd) : -1;
  if (k < 0) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_PAINT:
      PaintLevel(hwnd, t, t->levels[static_cast<size_t>(k)]);
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      Mouse(t, k, msg, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      Key(t, wParam);
      return 0;
    case WM_CHAR:
    case WM_SYSCHAR:
      Char(t, wParam);
      return 0;
    case WM_CANCELMODE:
      t->done = true;
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
}  // namespace

namespace pel::ctl::menus {


// Runs one first-level pop-up until a choice, a dismissal or a move along the bar. False when it
// could not be shown.
bool RunMenu(Track* t, HMENU menu, int x, int y, const RECT* exclude, bool firstHot, bool* quit, WPARAM* quitCode) {
  if (!OpenLevel(t, menu, -1, x, y, exclude, firstHot)) return false;
  HWND first = t->levels.front().wnd;
  HWND focus = GetFocus();
  SetFocus(first);
  SetCapture(first);
  MSG m;
  while (!t->done && IsWindow(t->owner)) {
    if (!GetMessageA(&m, nullptr, 0, 0)) {
      *quit = true;
      *quitCode = m.wParam;
      break;
    }
    // The pointer, wherever it is, belongs to the menu while it is open.
    if (((m.message >= WM_MOUSEFIRST && m.message <= WM_MBUTTONDBLCLK) ||
         (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK)) && m.hwnd) {
      Pointer(t, m);
      continue;
    }
    if (m.message == WM_TIMER && m.wParam == kHoverTimer) {
      KillTimer(m.hwnd, kHoverTimer);
      const int k = LevelOf(t, m.hwnd);
      const int hot = k >= 0 ? t->levels[static_cast<size_t>(k)].hot : -1;
      if (hot >= 0 && GetSubMenu(t->levels[static_cast<size_t>(k)].menu, hot)) OpenSub(t, k, hot, false);
      continue;
    }
    // Keys go to the deepest menu whichever window has them.
    if (m.message >= WM_KEYDOWN && m.message <= WM_SYSCHAR) m.hwnd = t->levels.back().wnd;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  if (GetCapture() == first) ReleaseCapture();
  CloseAbove(t, -1);
  if (IsWindow(focus)) SetFocus(focus);
  return true;
}

void Finish(Track* t, bool quit, WPARAM quitCode) {
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
  if (Notifying(t) && IsWindow(t->owner))
    SendMessageA(t->owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);  // the menu closed
}

}  // namespace pel::ctl::menus

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params) {
  if (!IsMenu(menu) || !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Track t;
  t.owner = owner;
  t.flags = flags;
  if (Notifying(&t)) {
    SendMessageA(owner, WM_ENTERMENULOOP, TRUE, 0);
    SendMessageA(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  }
  bool quit = false;
  WPARAM quitCode = 0;
  const RECT* exclude = params && params->cbSize >= sizeof(TPMPARAMS) ? &params->rcExclude : nullptr;
  const bool shown = RunMenu(&t, menu, x, y, exclude, false, &quit, &quitCode);
  if (shown) Finish(&t, quit, quitCode);
  if (Notifying(&t) && IsWindow(owner)) SendMessageA(owner, WM_EXITMENULOOP, TRUE, 0);
  if (!shown) return FALSE;
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(t.chosen);
  if (t.chosen && IsWindow(owner)) PostMessageA(owner, WM_COMMAND, MAKEWPARAM(t.chosen, 0), 0);
  return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}
