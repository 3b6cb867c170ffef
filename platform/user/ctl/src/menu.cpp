// Menus: a handle table of item lists. A pop-up item owns its sub-menu, so destroying a bar
// destroys its pop-ups; RemoveMenu detaches one first. A window's menu is its top-level id, which
// the frame calculation already reserves the bar's height for. The menu loop and its pop-ups are
// in menuloop.cpp, the bar and the frame's non-client parts in menubar.cpp, accelerators in
// accel.cpp.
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

using pel::ctl::menus::Item;

namespace {


// One table entry. A sub-menu is held in an item by handle, not by pointer, so each step down a
// menu tree is another table lookup and a destroyed sub-menu shows up as a failed one.
struct Menu {
  // CreateMenu and CreatePopupMenu differ only in this flag.
  bool bar = false;
  std::vector<Item> items;
};

// Guards the handle table and the items in it. Find, Locate, Fill, ApplyInfo and DestroyTree do
// not take it themselves: their caller must hold it, and keep it for as long as it uses a Menu
// pointer they gave out. The mutex is made on first use and never freed, so static constructors
// and destructors can still call in here.
std::recursive_mutex& Lock() {
  static auto* m = new std::recursive_mutex;
  return *m;
}
// A std::map keeps its nodes in place, so a Menu pointer survives other menus being added or
// erased, but not the erasing of its own entry.
std::map<uintptr_t, Menu>& Menus() {
  static auto* t = new std::map<uintptr_t, Menu>;
  return *t;
}

// State and type share one flags word in an item. These bits and kTypeBits do not overlap, so
// either group can be replaced while the other stays.
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;

// Sets the last error on a miss, so callers can simply return their own failure value.
Menu* Find(HMENU h) {
  auto it = Menus().find(reinterpret_cast<uintptr_t>(h));
  if (it == Menus().end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return &it->second;
}

// Handles come from a counter and are not addresses: a stale one misses in the table instead of
// being dereferenced. They start above 0xFFFF, which keeps them apart from the 16-bit command ids
// when Locate compares both with the same number.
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
  // The depth limit ends the walk when a menu has been placed inside itself, directly or through
  // others.
  if (!m || depth > 16) return false;
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return false;
    *owner = m;
    *index = item;
    return true;
  }
  // Depth first in item order, so the first match wins: with id 100 both in the first pop-up and
  // later on the bar, the one in the pop-up is found. A pop-up's contents are tried before its own
  // handle.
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

// Builds an item from the AppendMenuA style of arguments, where `item` is a command id or a
// sub-menu handle and `text` a string, a bitmap or the owner's value, as the flags say. It fails
// only for a pop-up handle that is not in the table; callers pass a fresh Item, so a failure
// leaves the menu as it was.
bool Fill(Item* it, UINT flags, UINT_PTR item, LPCSTR text) {
  // The mask drops bits that direct the call and do not describe the item, such as MF_BYPOSITION,
  // which InsertMenuA and ModifyMenuA receive in the same word.
  it->flags = flags & (kStateBits | MF_SEPARATOR | MF_POPUP | MF_MENUBARBREAK | MF_MENUBREAK |
                       MF_RIGHTJUSTIFY | MFT_RADIOCHECK | MF_OWNERDRAW | MF_BITMAP);
  it->popup = nullptr;
  it->id = 0;
  if (flags & MF_POPUP) {
    HMENU sub = reinterpret_cast<HMENU>(item);
    if (!Find(sub)) return false;
    it->popup = sub;
  } else if (!(flags & MF_SEPARATOR)) {
    // Command ids are 16 bits, as WM_COMMAND carries them in one word: 0x12345 is stored as
    // 0x2345.
    it->id = static_cast<UINT>(item & 0xFFFF);
  }
  // For a bitmap or owner-drawn item the pointer is not a string and must not be read as one.
  it->text = (text && !(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW))) ? text : "";
  it->data = (flags & MF_OWNERDRAW) ? reinterpret_cast<ULONG_PTR>(text) : 0;
  it->bitmap = (flags & MF_BITMAP) ? reinterpret_cast<HBITMAP>(const_cast<char*>(text)) : nullptr;
  return true;
}

// Destroys a menu and the pop-ups below it. A handle already gone is skipped quietly, without
// touching the last error.
void DestroyTree(uintptr_t h, int depth) {
  auto it = Menus().find(h);
  if (it == Menus().end() || depth > 16) return;
  // The items are moved out and the entry erased before going down, so a menu reached again
  // through its own pop-ups is no longer found and the recursion ends.
  std::vector<Item> items = std::move(it->second.items);
  Menus().erase(it);
  for (const Item& i : items)
    if (i.popup) DestroyTree(reinterpret_cast<uintptr_t>(i.popup), depth + 1);
}

// Text that cannot be converted to code page 932 becomes an empty string.
std::string Narrow(const std::u16string& s) { return pel::cp932::FromUtf16(s).value_or(std::string()); }

// Turns parsed template items into live menus. A sub-menu is built in full before its item is
// appended, because Fill accepts a pop-up only when its handle is already in the table.
HMENU Build(const std::vector<pel::user::MenuItem>& items, bool bar) {
  HMENU m = Make(bar);
  for (const auto& item : items) {
    // MF_END marks the last item of a template level and has the same value as MF_HILITE; left in,
    // it would make that item appear highlighted.
    UINT flags = item.flags & ~MF_END;
    UINT_PTR id = item.id;
    if (item.flags & MF_POPUP) id = reinterpret_cast<UINT_PTR>(Build(item.items, false));
    else if (item.id == 0 && item.text.empty()) flags |= MF_SEPARATOR;
    AppendMenuA(m, flags, id, Narrow(item.text).c_str());
  }
  return m;
}

}  // namespace

// The lower-cased character after the first single '&', or 0 without one: "E&xit" gives 'x', "A&&B
// &C" gives 'c', since a doubled '&' stands for itself. A trailing '&' gives 0.
int pel::ctl::MenuMnemonic(const char* text) {
  if (!text) return 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    // A double-byte character is stepped over whole; the test of p[1] keeps a lead byte at the
    // very end from carrying the scan past the terminator.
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

// Looks in the table directly instead of through Find, so asking about a dead handle leaves the
// last error alone.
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

// By command, the new item goes in front of the one found, in whichever pop-up holds that one,
// which need not be `menu` itself.
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCSTR text) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Item it;
  // Checking the handle here is what lets the append case below use Find's result without a test.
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

// Replaces the whole item: it starts from a fresh Item, so state and check-mark bitmaps set
// earlier are not carried over. A pop-up the item held is destroyed unless the new item names the
// same one.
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

// The sub-menu of a removed item stays in the table, and the caller becomes responsible for
// destroying it.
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
  // Read before the erase, which destroys the item holding the handle.
  HMENU sub = owner->items[index].popup;
  owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
  if (sub) DestroyTree(reinterpret_cast<uintptr_t>(sub), 0);
  return TRUE;
}

// Null for a plain command as well as for a bad menu or position; the bar code relies on this to
// tell commands from pop-ups.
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

// A pop-up has no command id and answers -1, the same as a bad position.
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
  // One byte is kept for the terminator. With 'A' followed by two double-byte characters and max
  // 4, n is 3 and three bytes are copied; with max 3, n is 2, the pair does not fit and just 'A'
  // is copied.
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

// For a command, the low 16 bits of its flags. For a pop-up, the high byte of that word is the
// number of its items: a grayed pop-up (1) with three items gives 0x300 | 0x10 | 1 = 0x311. -1
// means no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Menu* owner = nullptr;
  size_t index = 0;
  if (!Locate(menu, item, flags & MF_BYPOSITION, &owner, &index)) return static_cast<UINT>(-1);
  const Item& it = owner->items[index];
  UINT state = it.flags & ~MF_POPUP & 0xFFFF;
  if (it.popup) {
    Menu* sub = Find(it.popup);
    // Flags above the low byte, such as MF_DEFAULT, are dropped here because the count takes their
    // place.
    state = (state & 0xFF) | MF_POPUP | (static_cast<UINT>(sub ? sub->items.size() : 0) << 8);
  }
  return state;
}

// Returns the earlier check bit, MF_CHECKED or 0, and -1 when the item is not found.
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

// MF_ENABLED is 0, so passing it clears both bits. The result is the earlier pair of bits, or -1
// for a missing item, so a nonzero answer alone does not mean the item was disabled.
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

// Checks one item of a group and unchecks the rest. All three items must lie in the same menu with
// first <= check <= last; otherwise nothing changes. By command, the range still runs over
// positions, so items between the two ends are unchecked whatever their ids.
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

// A missing resource and an unreadable template both report ERROR_RESOURCE_NAME_NOT_FOUND.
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

// Accepts the older, shorter structure that ends before hbmpItem as well as the full one.
bool InfoSizeOk(const MENUITEMINFOA* info) {
  if (info && info->cbSize >= offsetof(MENUITEMINFOA, hbmpItem) && info->cbSize <= sizeof(MENUITEMINFOA)) return true;
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

// Must be asked before hbmpItem is touched: in the shorter structure that field lies beyond the
// caller's memory.
bool HasBitmapField(const MENUITEMINFOA* info) { return info->cbSize >= sizeof(MENUITEMINFOA); }

// Writes the fields the mask names into the item. False (the item untouched) for a bad pop-up.
bool ApplyInfo(Item* it, const MENUITEMINFOA* info) {
  // Work is done on a copy because the pop-up check comes last; a failure there must not leave
  // half of the fields applied.
  Item next = *it;
  const UINT mask = info->fMask;
  if (mask & (MIIM_TYPE | MIIM_FTYPE)) {
    next.flags = (next.flags & ~kTypeBits) | (info->fType & kTypeBits);
    // The id is cleared before MIIM_ID is handled below, so a separator still gets an id when the
    // mask asks for one.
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
  // Comes after the MIIM_TYPE step, so dwItemData wins over an owner-drawn item's dwTypeData when
  // both are named.
  if (mask & MIIM_DATA) next.data = info->dwItemData;
  if (mask & MIIM_CHECKMARKS) next.checkedMark = info->hbmpChecked, next.uncheckedMark = info->hbmpUnchecked;
  if (mask & MIIM_SUBMENU) {
    // A null handle is accepted and turns the item back into a plain one.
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
  // A pop-up reports its handle as its id, the same value Locate accepts for it by command.
  if (mask & MIIM_ID) info->wID = it.popup ? static_cast<UINT>(reinterpret_cast<uintptr_t>(it.popup)) : it.id;
  if (mask & MIIM_SUBMENU) info->hSubMenu = it.popup;
  if (mask & MIIM_CHECKMARKS) info->hbmpChecked = it.checkedMark, info->hbmpUnchecked = it.uncheckedMark;
  if (mask & MIIM_DATA) info->dwItemData = it.data;
  if ((mask & MIIM_BITMAP) && HasBitmapField(info)) info->hbmpItem = it.bitmap;
  // With the old MIIM_TYPE, dwTypeData itself receives the bitmap or the owner's value; no text is
  // copied and cch is left as it was.
  if ((mask & MIIM_TYPE) && (it.flags & MF_BITMAP)) {
    info->dwTypeData = reinterpret_cast<LPSTR>(it.bitmap);
  } else if ((mask & MIIM_TYPE) && (it.flags & MF_OWNERDRAW)) {
    info->dwTypeData = reinterpret_cast<LPSTR>(it.data);
  } else if (mask & (MIIM_TYPE | MIIM_STRING)) {
    if (it.flags & MF_SEPARATOR) {
      info->cch = 0;
    } else if (!info->dwTypeData || info->cch == 0) {
      // Without a buffer cch becomes the full length, not counting the terminator, so a caller can
      // ask first and then pass a buffer of cch + 1 bytes.
      info->cch = static_cast<UINT>(it.text.size());
    } else {
      // The cap keeps the cast to int positive; a negative size would make CopyText return the
      // length and copy nothing. On return cch is the number of bytes copied: "Open" with cch 3
      // gives "Op" and 2.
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
  // Saved before ApplyInfo overwrites it. Setting a null hSubMenu also differs from it, so that
  // destroys the old pop-up too.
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
  // Fields the mask does not name keep the defaults of a new Item.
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

namespace pel::ctl::menus {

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

// The text as it appears, without mnemonic marks: "&File" gives "File", "A&&B" gives "A&B", and a
// lone '&' at the end is dropped. Going byte by byte is enough, as '&' is below the range of code
// page 932 trail bytes.
std::string Shown(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    else if (text[i] == '&') continue;
    out += text[i];
  }
  return out;
}

}  // namespace pel::ctl::menus

// ---- the menu bar

HMENU GetMenu(HWND hwnd) {
  // In a child window the same slot holds the control id, which must not be taken for a menu
  // handle.
  if (!IsWindow(hwnd) || (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)) return nullptr;
  return reinterpret_cast<HMENU>(GetWindowLongPtrA(hwnd, GWLP_ID));
}

// A null menu takes the bar away. The previous menu is not destroyed; it stays with the caller.
BOOL SetMenu(HWND hwnd, HMENU menu) {
  if (!IsWindow(hwnd) || (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)) return FALSE;
  if (menu && !IsMenu(menu)) return FALSE;
  SetWindowLongPtrA(hwnd, GWLP_ID, reinterpret_cast<LONG_PTR>(menu));
  // SWP_FRAMECHANGED has the frame worked out again with or without the bar's height, so the new
  // handle must be stored first.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  if (menu) DrawMenuBar(hwnd);
  return TRUE;
}

// Changes the flag under the lock and leaves that scope before drawing, so the lock is not held
// while the bar is painted.
BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT hilite) {
  {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Menu* owner = nullptr;
    size_t index = 0;
    if (!Locate(menu, item, hilite & MF_BYPOSITION, &owner, &index)) return FALSE;
    UINT& f = owner->items[index].flags;
    f = (hilite & MF_HILITE) ? (f | MF_HILITE) : (f & ~MF_HILITE);
  }
  // Redraws when `menu` is the window's own bar; for another menu just the flag changes.
  if (GetMenu(hwnd) == menu) DrawMenuBar(hwnd);
  return TRUE;
}
