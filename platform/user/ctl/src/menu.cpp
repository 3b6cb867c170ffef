// Menus: a handle table of item lists. A pop-up item owns its sub-menu, so destroying a bar
// destroys its pop-ups; RemoveMenu detaches one first. A window's menu is its top-level id, which
// the frame calculation already reserves the bar's height for. The menu loop runs the open
// pop-ups as a stack of "#32768" windows, one per level; this file also answers the frame's
// non-client messages for the bar and the scroll bars.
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

namespace {

struct Item {
  UINT flags = 0;  // MF_ state and type bits
  UINT id = 0;
  HMENU popup = nullptr;
  std::string text;  // CP932
  ULONG_PTR data = 0;  // the program's value; an owner-drawn item's is given as its "text"
  HBITMAP bitmap = nullptr;
  HBITMAP checkedMark = nullptr, uncheckedMark = nullptr;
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
  it->data = (flags & MF_OWNERDRAW) ? reinterpret_cast<ULONG_PTR>(text) : 0;
  it->bitmap = (flags & MF_BITMAP) ? reinterpret_cast<HBITMAP>(const_cast<char*>(text)) : nullptr;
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

namespace {

// Copies at most max-1 bytes, never ending on a lead byte cut from its trail byte; the length
// copied, or the whole length without a buffer.
int CopyText(const std::string& s, LPSTR text, int max) {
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

}  // namespace

int GetMenuStringA(HMENU menu, UINT item, LPSTR text, int max, UINT flags) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Menu* owner = nullptr;
  size_t index = 0;
  if (!Locate(menu, item, flags & MF_BYPOSITION, &owner, &index)) return 0;
  return CopyText(owner->items[index].text, text, max);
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

// ---- MENUITEMINFO

namespace {

constexpr UINT kTypeBits = MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW | MF_MENUBARBREAK | MF_MENUBREAK |
                           MF_RIGHTJUSTIFY | MFT_RADIOCHECK;

bool InfoSizeOk(const MENUITEMINFOA* info) {
  if (info && info->cbSize >= offsetof(MENUITEMINFOA, hbmpItem) && info->cbSize <= sizeof(MENUITEMINFOA)) return true;
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

bool HasBitmapField(const MENUITEMINFOA* info) { return info->cbSize >= sizeof(MENUITEMINFOA); }

// Writes the fields the mask names into the item. False (the item untouched) for a bad pop-up.
bool ApplyInfo(Item* it, const MENUITEMINFOA* info) {
  Item next = *it;
  const UINT mask = info->fMask;
  if (mask & (MIIM_TYPE | MIIM_FTYPE)) {
    next.flags = (next.flags & ~kTypeBits) | (info->fType & kTypeBits);
    if (next.flags & MF_SEPARATOR) next.id = 0, next.text.clear();
  }
  if (mask & MIIM_TYPE) {
    // The old form: dwTypeData is the text, the bitmap or the owner's value by the type.
    next.text.clear();
    next.bitmap = nullptr;
    if (info->fType & MF_BITMAP) next.bitmap = reinterpret_cast<HBITMAP>(info->dwTypeData);
    else if (info->fType & MF_OWNERDRAW) next.data = reinterpret_cast<ULONG_PTR>(info->dwTypeData);
    else if (!(info->fType & MF_SEPARATOR) && info->dwTypeData) next.text = info->dwTypeData;
  }
  if (mask & MIIM_STRING) next.text = info->dwTypeData ? info->dwTypeData : "";
  if ((mask & MIIM_BITMAP) && HasBitmapField(info)) {
    next.bitmap = info->hbmpItem;
    if (next.bitmap) next.flags |= MF_BITMAP;
    else next.flags &= ~MF_BITMAP;
  }
  if (mask & MIIM_STATE) next.flags = (next.flags & ~kStateBits) | (info->fState & kStateBits);
  if (mask & MIIM_ID) next.id = info->wID & 0xFFFF;
  if (mask & MIIM_DATA) next.data = info->dwItemData;
  if (mask & MIIM_CHECKMARKS) next.checkedMark = info->hbmpChecked, next.uncheckedMark = info->hbmpUnchecked;
  if (mask & MIIM_SUBMENU) {
    if (info->hSubMenu && !Find(info->hSubMenu)) return false;
    next.popup = info->hSubMenu;
    if (next.popup) next.flags |= MF_POPUP;
    else next.flags &= ~MF_POPUP;
  }
  *it = std::move(next);
  return true;
}

}  // namespace

BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info) {
  if (!InfoSizeOk(info)) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Menu* owner = nullptr;
  size_t index = 0;
  if (!Locate(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, &owner, &index)) return FALSE;
  const Item& it = owner->items[index];
  const UINT mask = info->fMask;
  if (mask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = it.flags & kTypeBits;
  if (mask & MIIM_STATE) info->fState = it.flags & kStateBits;
  if (mask & MIIM_ID) info->wID = it.popup ? static_cast<UINT>(reinterpret_cast<uintptr_t>(it.popup)) : it.id;
  if (mask & MIIM_SUBMENU) info->hSubMenu = it.popup;
  if (mask & MIIM_CHECKMARKS) info->hbmpChecked = it.checkedMark, info->hbmpUnchecked = it.uncheckedMark;
  if (mask & MIIM_DATA) info->dwItemData = it.data;
  if ((mask & MIIM_BITMAP) && HasBitmapField(info)) info->hbmpItem = it.bitmap;
  if ((mask & MIIM_TYPE) && (it.flags & MF_BITMAP)) {
    info->dwTypeData = reinterpret_cast<LPSTR>(it.bitmap);
  } else if ((mask & MIIM_TYPE) && (it.flags & MF_OWNERDRAW)) {
    info->dwTypeData = reinterpret_cast<LPSTR>(it.data);
  } else if (mask & (MIIM_TYPE | MIIM_STRING)) {
    if (it.flags & MF_SEPARATOR) {
      info->cch = 0;
    } else if (!info->dwTypeData || info->cch == 0) {
      info->cch = static_cast<UINT>(it.text.size());
    } else {
      info->cch = static_cast<UINT>(CopyText(it.text, info->dwTypeData, static_cast<int>(std::min<UINT>(info->cch, 0x7FFFFFFF))));
    }
  }
  return TRUE;
}

BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info) {
  if (!InfoSizeOk(info)) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Menu* owner = nullptr;
  size_t index = 0;
  if (!Locate(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, &owner, &index)) return FALSE;
  HMENU old = owner->items[index].popup;
  if (!ApplyInfo(&owner->items[index], info)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A pop-up replaced by another goes with the item it belonged to.
  if (old && old != owner->items[index].popup) DestroyTree(reinterpret_cast<uintptr_t>(old), 0);
  return TRUE;
}

BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info) {
  if (!InfoSizeOk(info)) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(Lock());
  if (!Find(menu)) return FALSE;
  Item it;
  if (!ApplyInfo(&it, info)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Menu* owner = nullptr;
  size_t index = 0;
  if (!Locate(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, &owner, &index)) {
    owner = Find(menu);
    index = owner->items.size();
  }
  owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(it));
  return TRUE;
}

namespace {

// What painting and measuring need of one item, read under the lock.
Item ItemCopy(HMENU menu, int position) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Menu* m = Find(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) {
    Item none;
    none.flags = MF_SEPARATOR;
    return none;
  }
  return m->items[static_cast<size_t>(position)];
}

}  // namespace

// ---- the menu bar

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

namespace {

// The bar's strip in window coordinates.
RECT BarRect(HWND hwnd) {
  pel::user::NonClientRects nc{};
  pel::user::GetNonClientRects(hwnd, &nc);
  return nc.menu;
}

std::string Shown(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    else if (text[i] == '&') continue;
    out += text[i];
  }
  return out;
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

BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT hilite) {
  {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Menu* owner = nullptr;
    size_t index = 0;
    if (!Locate(menu, item, hilite & MF_BYPOSITION, &owner, &index)) return FALSE;
    UINT& f = owner->items[index].flags;
    f = (hilite & MF_HILITE) ? (f | MF_HILITE) : (f & ~MF_HILITE);
  }
  if (GetMenu(hwnd) == menu) DrawMenuBar(hwnd);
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
    if (menu && IsWindowEnabled(hwnd) && !GetCapture()) {
      // As if the menu were about to be shown: the window may bring the item's state up to date
      // before it is read.
      SendMessageA(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
      // Each pop-up on the way to the item, outermost first.
      HMENU at = menu;
      for (int depth = 0; at && depth < 16; ++depth) {
        HMENU next = nullptr;
        const int count = GetMenuItemCount(at);
        for (int i = 0; i < count && !next; ++i) {
          HMENU sub = GetSubMenu(at, i);
          if (sub && GetMenuState(sub, a.cmd, MF_BYCOMMAND) != static_cast<UINT>(-1)) {
            SendMessageA(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(i, FALSE));
            next = sub;
          }
        }
        at = next;
      }
    }
    UINT state = menu ? GetMenuState(menu, a.cmd, MF_BYCOMMAND) : static_cast<UINT>(-1);
    if (state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED))) return 1;  // taken, not sent
    SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}

// ---- pop-up menus

namespace {

constexpr int kItemHeight = 18, kSeparatorHeight = 8, kMargin = 2, kTextLeft = 16, kPopupWidthPad = 40;
constexpr int kArrowWidth = 12;
constexpr UINT_PTR kHoverTimer = 0xFFF6;  // the pointer resting on an item that opens a pop-up
constexpr UINT kHoverMs = 400;

// One open pop-up: the first is the menu asked for, each further one a pop-up item's sub-menu.
struct Level {
  HMENU menu = nullptr;
  HWND wnd = nullptr;
  int hot = -1;
  std::vector<int> tops;  // item i spans tops[i] .. tops[i + 1]
  int width = 0;
};

struct Track {
  HWND owner = nullptr;
  UINT flags = 0;
  std::vector<Level> levels;
  UINT chosen = 0;
  bool done = false;
  // Opened from a menu bar: its position there, and where Left, Right or the mouse sends the
  // loop next (-1: nowhere).
  int barPos = -1;
  int nextBar = -1;  // picked by the mouse
  int barStep = 0;   // or -1 / +1 by Left and Right
};

bool Notifying(const Track* t) { return !(t->flags & TPM_NONOTIFY); }

bool Navigable(HMENU m, int i) {
  UINT s = GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION);
  return s != static_cast<UINT>(-1) && !(s & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED));
}

bool Selectable(HMENU m, int i) {
  return Navigable(m, i) && !(GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION) & MF_POPUP);
}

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
      HBRUSH b = CreateSolidBrush(ink);
      if (it.flags & MFT_RADIOCHECK) {
        HGDIOBJ ob = SelectObject(dc, b);
        HGDIOBJ op = SelectObject(dc, GetStockObject(NULL_PEN));
        Ellipse(dc, r.left + 4, r.top + 6, r.left + 11, r.top + 13);
        SelectObject(dc, op);
        SelectObject(dc, ob);
      } else {
        RECT box{r.left + 4, r.top + 6, r.left + 10, r.top + 12};
        FillRect(dc, &box, b);
      }
      DeleteObject(b);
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

}  // namespace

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

// The frame's own parts: the menu bar and the scroll bars, drawn with the frame and pressed.
bool NonClient(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    case WM_NCPAINT:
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
