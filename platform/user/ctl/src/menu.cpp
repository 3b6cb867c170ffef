// Menus: a handle table of item lists. A pop-up item owns its sub-menu, so destroying a bar
// destroys its pop-ups; RemoveMenu detaches one first. A window's menu is its top-level id, which
// the frame calculation already reserves the bar's height for.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "user/dialogs.h"
#include "user/menus.h"
#include "win32/codepage.h"
#include "win32/errors.h"
#include "win32/lasterror.h"

namespace {

struct Item {
  UINT flags = 0;  // MF_ state and type bits
  UINT id = 0;
  HMENU popup = nullptr;
  std::string text;  // CP932
};

struct Menu {
  bool bar = false;
  std::vector<Item> items;
};

std::recursive_mutex& Lock() {
  static auto* m = new std::recursive_mutex;
  return *m;
}
std::map<uintptr_t, Menu>& Menus() {
  static auto* t = new std::map<uintptr_t, Menu>;
  return *t;
}

constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;

Menu* Find(HMENU h) {
  auto it = Menus().find(reinterpret_cast<uintptr_t>(h));
  if (it == Menus().end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return &it->second;
}

HMENU Make(bool bar) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  static uintptr_t next = 0x20000001;
  uintptr_t h = next++;
  Menus()[h].bar = bar;
  return reinterpret_cast<HMENU>(h);
}

// The menu and index holding the item: by position in `m` itself, or by command id searched
// through the pop-ups (a pop-up may be named by its own handle as its id).
bool Locate(HMENU h, UINT item, UINT flags, Menu** owner, size_t* index, int depth = 0) {
  Menu* m = Find(h);
  if (!m || depth > 16) return false;
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return false;
    *owner = m;
    *index = item;
    return true;
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    const Item& it = m->items[i];
    if (it.popup) {
      if (Locate(it.popup, item, flags, owner, index, depth + 1)) return true;
      if (reinterpret_cast<uintptr_t>(it.popup) == item) {
        *owner = m;
        *index = i;
        return true;
      }
    } else if (it.id == item && !(it.flags & MF_SEPARATOR)) {
      *owner = m;
      *index = i;
      return true;
    }
  }
  return false;
}

bool Fill(Item* it, UINT flags, UINT_PTR item, LPCSTR text) {
  it->flags = flags & (kStateBits | MF_SEPARATOR | MF_POPUP | MF_MENUBARBREAK | MF_MENUBREAK |
                       MF_RIGHTJUSTIFY | MFT_RADIOCHECK | MF_OWNERDRAW | MF_BITMAP);
  it->popup = nullptr;
  it->id = 0;
  if (flags & MF_POPUP) {
    HMENU sub = reinterpret_cast<HMENU>(item);
    if (!Find(sub)) return false;
    it->popup = sub;
  } else if (!(flags & MF_SEPARATOR)) {
    it->id = static_cast<UINT>(item & 0xFFFF);
  }
  it->text = (text && !(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW))) ? text : "";
  return true;
}

void DestroyTree(uintptr_t h, int depth) {
  auto it = Menus().find(h);
  if (it == Menus().end() || depth > 16) return;
  std::vector<Item> items = std::move(it->second.items);
  Menus().erase(it);
  for (const Item& i : items)
    if (i.popup) DestroyTree(reinterpret_cast<uintptr_t>(i.popup), depth + 1);
}

std::string Narrow(const std::u16string& s) { return pel::cp932::FromUtf16(s).value_or(std::string()); }

HMENU Build(const std::vector<pel::user::MenuItem>& items, bool bar) {
  HMENU m = Make(bar);
  for (const auto& item : items) {
    UINT flags = item.flags & ~MF_END;
    UINT_PTR id = item.id;
    if (item.flags & MF_POPUP) id = reinterpret_cast<UINT_PTR>(Build(item.items, false));
    else if (item.id == 0 && item.text.empty()) flags |= MF_SEPARATOR;
    AppendMenuA(m, flags, id, Narrow(item.text).c_str());
  }
  return m;
}

}  // namespace

int pel::ctl::MenuMnemonic(const char* text) {
  if (!text) return 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (pel::cp932::IsLeadByte(*p) && p[1]) {
      ++p;
      continue;
    }
    if (*p == '&') {
      if (p[1] == '&') {
        ++p;
        continue;
      }
      return p[1] ? std::tolower(p[1]) : 0;
    }
  }
  return 0;
}

HMENU CreateMenu() { return Make(true); }
HMENU CreatePopupMenu() { return Make(false); }

BOOL DestroyMenu(HMENU menu) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  if (!Find(menu)) return FALSE;
  DestroyTree(reinterpret_cast<uintptr_t>(menu), 0);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  return Menus().count(reinterpret_cast<uintptr_t>(menu)) ? TRUE : FALSE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR item, LPCSTR text) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Menu* m = Find(menu);
  Item it;
  if (!m || !Fill(&it, flags, item, text)) return FALSE;
  m->items.push_back(std::move(it));
  return TRUE;
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCSTR text) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Item it;
  if (!Find(menu) || !Fill(&it, flags, item, text)) return FALSE;
  Menu* owner = nullptr;
  size_t index = 0;
  // A position past the end, or an id not found, appends.
  if (!Locate(menu, position, flags & MF_BYPOSITION, &owner, &index)) {
    owner = Find(menu);
    index = owner->items.size();
  }
  owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(it));
  return TRUE;
}

BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCSTR text) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Menu* owner = nullptr;
  size_t index = 0;
  if (!Locate(menu, position, flags & MF_BYPOSITION, &owner, &index)) return FALSE;
  Item it;
  if (!Fill(&it, flags, item, text)) return FALSE;
  HMENU old = owner->items[index].popup;
  owner->items[index] = std::move(it);
  if (old && old != owner->items[index].popup) DestroyTree(reinterpret_cast<uintptr_t>(old), 0);
  return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Menu* owner = nullptr;
  size_t index = 0;
  if (!Locate(menu, position, flags & MF_BYPOSITION, &owner, &index)) return FALSE;
  owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Menu* owner = nullptr;
  size_t index = 0;
  if (!Locate(menu, position, flags & MF_BYPOSITION, &owner, &index)) return FALSE;
  HMENU sub = owner->items[index].popup;
  owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
  if (sub) DestroyTree(reinterpret_cast<uintptr_t>(sub), 0);
  return TRUE;
}

HMENU GetSubMenu(HMENU menu, int position) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Menu* m = Find(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
  return m->items[static_cast<size_t>(position)].popup;
}

int GetMenuItemCount(HMENU menu) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Menu* m = Find(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Menu* m = Find(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return static_cast<UINT>(-1);
  const Item& it = m->items[static_cast<size_t>(position)];
  return it.popup ? static_cast<UINT>(-1) : it.id;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR text, int max, UINT flags) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Menu* owner = nullptr;
  size_t index = 0;
  if (!Locate(menu, item, flags & MF_BYPOSITION, &owner, &index)) return 0;
  const std::string& s = owner->items[index].text;
  if (!text || max <= 0) return static_cast<int>(s.size());
  size_t n = std::min(s.size(), static_cast<size_t>(max - 1));
  // Never end on a lead byte cut from its trail byte.
  size_t k = 0;
  while (k < n) {
    size_t step = pel::cp932::IsLeadByte(static_cast<unsigned char>(s[k])) ? 2 : 1;
    if (k + step > n) break;
    k += step;
  }
  std::memcpy(text, s.data(), k);
  text[k] = 0;
  return static_cast<int>(k);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Menu* owner = nullptr;
  size_t index = 0;
  if (!Locate(menu, item, flags & MF_BYPOSITION, &owner, &index)) return static_cast<UINT>(-1);
  const Item& it = owner->items[index];
  UINT state = it.flags & ~MF_POPUP & 0xFFFF;
  if (it.popup) {
    Menu* sub = Find(it.popup);
    state = (state & 0xFF) | MF_POPUP | (static_cast<UINT>(sub ? sub->items.size() : 0) << 8);
  }
  return state;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Menu* owner = nullptr;
  size_t index = 0;
  if (!Locate(menu, item, check & MF_BYPOSITION, &owner, &index)) return static_cast<DWORD>(-1);
  Item& it = owner->items[index];
  DWORD old = it.flags & MF_CHECKED;
  it.flags = (it.flags & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Menu* owner = nullptr;
  size_t index = 0;
  if (!Locate(menu, item, enable & MF_BYPOSITION, &owner, &index)) return -1;
  Item& it = owner->items[index];
  BOOL old = static_cast<BOOL>(it.flags & (MF_GRAYED | MF_DISABLED));
  it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return old;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Menu* owner = nullptr;
  size_t a = 0, b = 0, c = 0;
  Menu* o2 = nullptr;
  Menu* o3 = nullptr;
  UINT by = flags & MF_BYPOSITION;
  if (!Locate(menu, first, by, &owner, &a) || !Locate(menu, last, by, &o2, &b) ||
      !Locate(menu, check, by, &o3, &c) || owner != o2 || owner != o3 || a > b || c < a || c > b)
    return FALSE;
  for (size_t i = a; i <= b; ++i) {
    Item& it = owner->items[i];
    if (i == c) it.flags |= MF_CHECKED | MFT_RADIOCHECK;
    else it.flags &= ~MF_CHECKED;
  }
  return TRUE;
}

HMENU LoadMenuIndirectA(const void* menuTemplate) {
  // A template carries no length: read with a generous bound; the reader stops at the end flag.
  std::vector<pel::user::MenuItem> items;
  if (!pel::user::ReadMenuTemplate(menuTemplate, 1 << 20, &items)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Build(items, true);
}

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name) {
  HRSRC r = FindResourceA(reinterpret_cast<HMODULE>(instance), name, RT_MENU);
  std::vector<pel::user::MenuItem> items;
  if (!r || !pel::user::ReadMenuTemplate(LockResource(LoadResource(nullptr, r)), SizeofResource(nullptr, r), &items)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return Build(items, true);
}

HMENU GetMenu(HWND hwnd) {
  if (!IsWindow(hwnd) || (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)) return nullptr;
  return reinterpret_cast<HMENU>(GetWindowLongPtrA(hwnd, GWLP_ID));
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  if (!IsWindow(hwnd) || (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)) return FALSE;
  if (menu && !IsMenu(menu)) return FALSE;
  SetWindowLongPtrA(hwnd, GWLP_ID, reinterpret_cast<LONG_PTR>(menu));
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  if (menu) DrawMenuBar(hwnd);
  return TRUE;
}

// The bar's strip in window coordinates: just above the client area, as wide as it.
static RECT BarRect(HWND hwnd) {
  RECT win{}, client{};
  GetWindowRect(hwnd, &win);
  GetClientRect(hwnd, &client);
  POINT o{0, 0};
  ClientToScreen(hwnd, &o);
  int x = o.x - win.left, y = o.y - win.top;
  return RECT{x, y - GetSystemMetrics(SM_CYMENU), x + client.right, y};
}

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
    char text[256] = {};
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    std::string shown;
    for (const char* p = text; *p; ++p)
      if (*p != '&' || p[1] == '&') shown += *p == '&' ? *++p : *p;
    SIZE sz{};
    GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &sz);
    out.push_back(RECT{x, bar.top, x + sz.cx + 12, bar.bottom});
    x += sz.cx + 12;
  }
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return out;
}

BOOL DrawMenuBar(HWND hwnd) {
  HMENU menu = GetMenu(hwnd);
  if (!menu) return FALSE;
  std::vector<RECT> items = pel::ctl::MenuBarItemRects(hwnd);
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return FALSE;
  RECT bar = BarRect(hwnd);
  HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_MENU));
  FillRect(dc, &bar, back);
  DeleteObject(back);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < items.size(); ++i) {
    char text[256] = {};
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    SetTextColor(dc, GetSysColor((state & (MF_GRAYED | MF_DISABLED)) ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    RECT r = items[i];
    DrawTextA(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return TRUE;
}

int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg) {
  if (!msg || !hwnd) return 0;
  bool sys = msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSCHAR;
  bool key = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
  bool chr = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
  if (!key && !chr) return 0;
  int n = CopyAcceleratorTableA(table, nullptr, 0);
  if (n <= 0) return 0;
  std::vector<ACCEL> entries(static_cast<size_t>(n));
  CopyAcceleratorTableA(table, entries.data(), n);
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  bool alt = sys || GetKeyState(VK_MENU) < 0;
  for (const ACCEL& a : entries) {
    bool match = false;
    if (a.fVirt & FVIRTKEY) {
      match = key && a.key == (msg->wParam & 0xFFFF) && shift == !!(a.fVirt & FSHIFT) &&
              ctrl == !!(a.fVirt & FCONTROL) && alt == !!(a.fVirt & FALT);
    } else {
      // A character entry: the typed character, with Alt only where the entry asks for it.
      match = chr && a.key == (msg->wParam & 0xFF) && alt == !!(a.fVirt & FALT);
    }
    if (!match) continue;
    HMENU menu = GetMenu(hwnd);
    if (menu) {
      UINT state = GetMenuState(menu, a.cmd, MF_BYCOMMAND);
      if (state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED))) return 1;  // taken, not sent
      SendMessageA(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    }
    SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}

// ---- pop-up menus

namespace {

constexpr int kItemHeight = 18, kSeparatorHeight = 8, kPopupWidthPad = 40;

struct Track {
  HMENU menu = nullptr;
  HWND owner = nullptr;
  UINT flags = 0;
  int hot = -1;
  UINT chosen = 0;
  bool done = false;
};

int ItemTop(HMENU m, int index) {
  int y = 2;
  for (int i = 0; i < index; ++i)
    y += (GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight;
  return y;
}

bool Selectable(HMENU m, int i) {
  UINT s = GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION);
  return s != static_cast<UINT>(-1) && !(s & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED | MF_POPUP));
}

void SetHot(HWND hwnd, Track* t, int i) {
  if (t->hot == i) return;
  t->hot = i;
  InvalidateRect(hwnd, nullptr, TRUE);
  if (i >= 0 && !(t->flags & TPM_NONOTIFY))
    SendMessageA(t->owner, WM_MENUSELECT,
                 MAKEWPARAM(GetMenuItemID(t->menu, i), GetMenuState(t->menu, static_cast<UINT>(i), MF_BYPOSITION) & 0xFFFF),
                 reinterpret_cast<LPARAM>(t->menu));
}

void Choose(Track* t, int i) {
  if (!Selectable(t->menu, i)) return;
  t->chosen = GetMenuItemID(t->menu, i);
  t->done = true;
}

int ItemAt(HMENU m, int y) {
  int n = GetMenuItemCount(m);
  for (int i = 0; i < n; ++i)
    if (y >= ItemTop(m, i) && y < ItemTop(m, i + 1)) return i;
  return -1;
}

void Paint(HWND hwnd, Track* t) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT all;
  GetClientRect(hwnd, &all);
  HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_MENU)), hot = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
  FillRect(dc, &all, back);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  int n = GetMenuItemCount(t->menu);
  for (int i = 0; i < n; ++i) {
    UINT s = GetMenuState(t->menu, static_cast<UINT>(i), MF_BYPOSITION);
    RECT r{2, ItemTop(t->menu, i), all.right - 2, ItemTop(t->menu, i + 1)};
    if (s & MF_SEPARATOR) {
      RECT line{r.left + 2, (r.top + r.bottom) / 2, r.right - 2, (r.top + r.bottom) / 2 + 1};
      HBRUSH gray = CreateSolidBrush(GetSysColor(COLOR_GRAYTEXT));
      FillRect(dc, &line, gray);
      DeleteObject(gray);
      continue;
    }
    if (i == t->hot) FillRect(dc, &r, hot);
    SetTextColor(dc, GetSysColor((s & (MF_GRAYED | MF_DISABLED)) ? COLOR_GRAYTEXT
                                 : i == t->hot                  ? COLOR_HIGHLIGHTTEXT
                                                                : COLOR_MENUTEXT));
    if (s & MF_CHECKED) {
      RECT mark{r.left + 4, r.top + 6, r.left + 10, r.top + 12};
      HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_MENUTEXT));
      FillRect(dc, &mark, b);
      DeleteObject(b);
    }
    char text[256] = {};
    GetMenuStringA(t->menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    RECT tr{r.left + 16, r.top, r.right, r.bottom};
    DrawTextA(dc, text, -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  }
  SelectObject(dc, old);
  DeleteObject(back);
  DeleteObject(hot);
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* t = reinterpret_cast<Track*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!t) return DefWindowProcA(hwnd, msg, wParam, lParam);
  int n = GetMenuItemCount(t->menu);
  switch (msg) {
    case WM_PAINT:
      Paint(hwnd, t);
      return 0;
    case WM_MOUSEMOVE: {
      int i = ItemAt(t->menu, static_cast<short>(HIWORD(lParam)));
      SetHot(hwnd, t, i >= 0 && Selectable(t->menu, i) ? i : -1);
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
      RECT r;
      GetClientRect(hwnd, &r);
      if (x < 0 || y < 0 || x >= r.right || y >= r.bottom) t->done = true;  // outside dismisses
      else Choose(t, ItemAt(t->menu, y));
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (wParam == VK_ESCAPE || wParam == VK_MENU) t->done = true;
      else if (wParam == VK_RETURN) Choose(t, t->hot);
      else if ((wParam == VK_DOWN || wParam == VK_UP) && n > 0) {
        int step = wParam == VK_DOWN ? 1 : n - 1;
        int i = t->hot < 0 ? (wParam == VK_DOWN ? n - 1 : 0) : t->hot;
        for (int k = 0; k < n; ++k) {
          i = (i + step) % n;
          if (Selectable(t->menu, i)) {
            SetHot(hwnd, t, i);
            break;
          }
        }
      }
      return 0;
    case WM_CHAR:
    case WM_SYSCHAR:
      for (int i = 0; i < n; ++i) {
        char text[256] = {};
        GetMenuStringA(t->menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        if (pel::ctl::MenuMnemonic(text) == std::tolower(static_cast<int>(wParam & 0xFF)) && Selectable(t->menu, i)) {
          Choose(t, i);
          break;
        }
      }
      return 0;
    case WM_CANCELMODE:
      t->done = true;
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS) {
  if (!IsMenu(menu) || !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  static ATOM atom = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PopupProc;
    wc.lpszClassName = POPUPMENU_CLASS;
    return RegisterClassA(&wc);
  }();
  (void)atom;
  Track t;
  t.menu = menu;
  t.owner = owner;
  t.flags = flags;
  if (!(flags & TPM_NONOTIFY)) {
    SendMessageA(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  }
  int n = GetMenuItemCount(menu);
  int width = 60;
  {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    for (int i = 0; i < n; ++i) {
      char text[256] = {};
      int len = GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
      SIZE sz{};
      GetTextExtentPoint32A(dc, text, len, &sz);
      width = std::max(width, static_cast<int>(sz.cx) + kPopupWidthPad);
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
  }
  HWND popup = CreateWindowExA(0, POPUPMENU_CLASS, "", WS_POPUP | WS_BORDER, x, y, width, ItemTop(menu, n) + 4, owner,
                               nullptr, nullptr, nullptr);
  if (!popup) return FALSE;
  SetWindowLongPtrA(popup, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&t));
  ShowWindow(popup, SW_SHOW);
  HWND focus = GetFocus();
  SetFocus(popup);
  SetCapture(popup);
  MSG m;
  bool quit = false;
  WPARAM quitCode = 0;
  while (!t.done && IsWindow(owner)) {
    if (!GetMessageA(&m, nullptr, 0, 0)) {
      quit = true;
      quitCode = m.wParam;
      break;
    }
    // Keys go to the menu whichever window has them.
    if (m.message >= WM_KEYDOWN && m.message <= WM_SYSCHAR) m.hwnd = popup;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  ReleaseCapture();
  SetWindowLongPtrA(popup, GWLP_USERDATA, 0);
  DestroyWindow(popup);
  if (IsWindow(focus)) SetFocus(focus);
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
  if (!(flags & TPM_NONOTIFY) && IsWindow(owner))
    SendMessageA(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);  // the menu closed
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(t.chosen);
  if (t.chosen && IsWindow(owner)) PostMessageA(owner, WM_COMMAND, MAKEWPARAM(t.chosen, 0), 0);
  return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

// ---- the menu bar's keys

bool pel::ctl::OpenMenuBarItem(HWND frame, int position) {
  HMENU bar = GetMenu(frame);
  HMENU sub = bar ? GetSubMenu(bar, position) : nullptr;
  std::vector<RECT> items = MenuBarItemRects(frame);
  if (!sub || position < 0 || static_cast<size_t>(position) >= items.size()) return false;
  SendMessageA(frame, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
  RECT win{};
  GetWindowRect(frame, &win);
  TrackPopupMenuEx(sub, 0, win.left + items[static_cast<size_t>(position)].left,
                   win.top + items[static_cast<size_t>(position)].bottom, frame, nullptr);
  return true;
}

namespace {

bool MenuKey(HWND hwnd, WPARAM key) {
  HWND frame = GetAncestor(hwnd, GA_ROOT);
  HMENU bar = GetMenu(frame);
  if (!bar) return false;
  int n = GetMenuItemCount(bar);
  for (int i = 0; i < n; ++i) {
    char text[256] = {};
    GetMenuStringA(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    if (pel::ctl::MenuMnemonic(text) == std::tolower(static_cast<int>(key & 0xFF)))
      return pel::ctl::OpenMenuBarItem(frame, i);
  }
  return false;
}

struct InstallMenuKeys {
  InstallMenuKeys() { pel::user::SetMenuKeyHandler(MenuKey); }
} g_installMenuKeys;

}  // namespace
