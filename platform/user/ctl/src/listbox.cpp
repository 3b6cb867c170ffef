// The "ListBox" class: single, multiple and extended selection, sorting, owner-drawn items
// of fixed height, and the LB_ messages.
#include <algorithm>
#include <cstring>

#include "common.h"
#include "items.h"

namespace {

// The state of one list box window, tied to it in WM_NCCREATE and given up in WM_NCDESTROY. In a
// single-selection box `cur` is the selection (-1: none) and the items' `selected` flags are not
// drawn; with multiple or extended selection those flags hold it and `caret` marks the focus item.
// `top` is the index of the first item shown. Code that changes the items, the selection or `top`
// ends in Redraw, which also brings the scroll bar up to date.
struct ListBox {
  pel::ctl::Items list;
  int cur = -1, top = 0, caret = 0, anchor = 0;
  // Stays 0 until Measure runs in WM_CREATE, which is why the divisions by it go through
  // std::max(1, ...).
  int itemHeight = 0;
  int hextent = 0;
  int columnWidth = 0;  // LBS_MULTICOLUMN: the width of a column (0: a sixth of the client width)
  bool focused = false, captured = false;
  HFONT font = nullptr;
  bool scrolls = false;  // made with WS_VSCROLL: its frame's bar shows while the rows do not fit
};

// Read from the window at each call, so that a style changed later takes effect at the next
// message.
DWORD Style(HWND hwnd) { return GetWindowLongA(hwnd, GWL_STYLE); }
// Decides where the selection lives: in the items' `selected` flags when true, in `cur` when
// false.
bool MultiSel(HWND hwnd) { return Style(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }
// Fixed and variable owner drawing are treated alike: each row has the same `itemHeight`.
bool OwnerDraw(HWND hwnd) { return Style(hwnd) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE); }
bool MultiColumn(HWND hwnd) { return Style(hwnd) & LBS_MULTICOLUMN; }

// A multi-column box fills its columns top to bottom: rows per column, and the column width.
int RowsPerColumn(HWND hwnd, ListBox* l) {
  // Whole rows only: a client height of 100 with items 16 high gives 6. The result is at least 1,
  // since callers divide by it.
  RECT r;
  GetClientRect(hwnd, &r);
  return std::max<int>(1, static_cast<int>(r.bottom) / std::max(1, l->itemHeight));
}
// A client width of 300 gives columns of 50 when no width has been set. It is at least 1, so it
// can be a divisor too.
int ColumnWidth(HWND hwnd, ListBox* l) {
  if (l->columnWidth > 0) return l->columnWidth;
  RECT r;
  GetClientRect(hwnd, &r);
  return std::max<int>(1, static_cast<int>(r.right) / 6);
}
// Item i's rectangle in the client area.
RECT ItemRect(HWND hwnd, ListBox* l, int i) {
  RECT r;
  GetClientRect(hwnd, &r);
  // Items above `top` get negative coordinates, and items past the page lie below the client area;
  // nothing is clipped here.
  if (!MultiColumn(hwnd)) return RECT{0, (i - l->top) * l->itemHeight, r.right, (i - l->top + 1) * l->itemHeight};
  int rows = RowsPerColumn(hwnd, l), cw = ColumnWidth(hwnd, l);
  // C++ division rounds toward zero, so the column is corrected by one for items before `top`.
  // With 5 rows and `top` 10, item 17 is 7 on: column 1, row 2. Item 8 is -2 on: -2 / 5 is 0 with
  // a negative remainder, so column -1 and row 3.
  int col = (i - l->top) / rows - ((i - l->top) % rows < 0 ? 1 : 0), row = i - l->top - col * rows;
  return RECT{col * cw, row * l->itemHeight, (col + 1) * cw, (row + 1) * l->itemHeight};
}

// The number of items that fit whole, used as the page size for scrolling and for the page keys.
// It is at least 1 even in a box smaller than one item.
int Visible(HWND hwnd, ListBox* l) {
  RECT r;
  GetClientRect(hwnd, &r);
  int rows = std::max<int>(1, static_cast<int>(r.bottom) / std::max(1, l->itemHeight));
  if (!MultiColumn(hwnd)) return rows;
  return rows * std::max<int>(1, static_cast<int>(r.right) / ColumnWidth(hwnd, l));
}

// Brings `top` into range and then shows the same numbers on the frame's bar. A box made without
// WS_VSCROLL returns at once, so `top` is not clamped here for it.
void UpdateBar(HWND hwnd, ListBox* l) {
  if (!l->scrolls) return;
  int n = l->list.Count(), page = Visible(hwnd, l);
  // With 20 items and a page of 6, `top` stays within 0 to 14, so the last page is full. The outer
  // std::max keeps the upper bound from going below 0 when all items fit.
  l->top = std::clamp(l->top, 0, std::max(0, n - page));
  const bool keep = Style(hwnd) & LBS_DISABLENOSCROLL;
  SCROLLINFO si{sizeof si, SIF_ALL | (keep ? SIF_DISABLENOSCROLL : 0u), 0, std::max(0, n - 1),
                static_cast<UINT>(page), l->top, 0};
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  const bool need = n > page || keep;
  // Called on a change only: showing or hiding the bar changes the client area, and the WM_SIZE
  // that can follow comes back into this function.
  if (need != ((Style(hwnd) & WS_VSCROLL) != 0)) ShowScrollBar(hwnd, SB_VERT, need);
  // With LBS_DISABLENOSCROLL the bar stays in place and is greyed while there is nothing to
  // scroll.
  if (keep) EnableScrollBar(hwnd, SB_VERT, n > page ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
}

// LBS_NOREDRAW holds back the bar update as well as the repaint, so a long run of insertions costs
// neither.
void Redraw(HWND hwnd) {
  if (Style(hwnd) & LBS_NOREDRAW) return;
  if (auto* l = pel::ctl::StateOf<ListBox>(hwnd)) UpdateBar(hwnd, l);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Moves `top` by the least amount and leaves the drawing to the caller, which must call Redraw
// afterwards. In a single-column box with `top` 0 and 6 visible rows, item 8 gives `top` 3, so
// that items 3 to 8 show.
void EnsureVisible(HWND hwnd, ListBox* l, int i) {
  if (i < 0) return;
  int v = Visible(hwnd, l);
  if (i < l->top) l->top = i;
  else if (i >= l->top + v) l->top = i - v + 1;
  // Columns scroll whole.
  if (MultiColumn(hwnd)) l->top -= l->top % RowsPerColumn(hwnd, l);
}

void Paint(HWND hwnd, ListBox* l, HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  // The background is filled before any item, since WM_ERASEBKGND does nothing and the space below
  // the last item has to be covered too.
  HBRUSH brush = pel::ctl::ControlBrush(hwnd, dc, WM_CTLCOLORLISTBOX, COLOR_WINDOW);
  FillRect(dc, &r, brush);
  HGDIOBJ old = SelectObject(dc, pel::ctl::FontOr(l->font));
  SetBkMode(dc, TRANSPARENT);
  bool owner = OwnerDraw(hwnd);
  for (int i = l->top; i < l->list.Count(); ++i) {
    RECT ir = ItemRect(hwnd, l, i);
    // Items are laid out in order, so the first that starts beyond the edge ends the loop. A row
    // that fits in part is still drawn.
    if (ir.top >= r.bottom || ir.left >= r.right) break;
    bool sel = MultiSel(hwnd) ? l->list.items[i].selected : i == l->cur;
    bool focus = l->focused && i == (MultiSel(hwnd) ? l->caret : l->cur);
    if (owner) {
      // The owner gets the item's state and rectangle and draws text, highlight and focus mark
      // itself. SendMessageA returns when it is done, so the structure can live on the stack.
      DRAWITEMSTRUCT di{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), static_cast<UINT>(i), ODA_DRAWENTIRE,
                        (sel ? ODS_SELECTED : 0u) | (focus ? ODS_FOCUS : 0u) | (IsWindowEnabled(hwnd) ? 0u : ODS_DISABLED), hwnd, dc,
                        ir, l->list.items[i].data};
      SendMessageA(GetParent(hwnd), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
      continue;
    }
    if (sel) FillRect(dc, &ir, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT tr = ir;
    tr.left += 2;
    // DT_NOPREFIX keeps an ampersand in the text as a character instead of an underline mark.
    DrawTextA(dc, l->list.items[i].text.c_str(), -1, &tr, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
    if (focus) DrawFocusRect(dc, &ir);
  }
  // The font is not owned by the DC, so the previous one is put back before the DC is given up.
  SelectObject(dc, old);
}

bool WantsKeys(HWND hwnd) { return Style(hwnd) & LBS_WANTKEYBOARDINPUT; }

// WM_VKEYTOITEM or WM_CHARTOITEM to the owner: (key, caret item) and the list's handle.
int AskOwner(HWND hwnd, UINT msg, WORD key, int caret) {
  // Without a parent the answer is -1, which KeyDown takes as "do the usual move" and Char as "no
  // item". A caret of -1 is sent as item 0.
  HWND parent = GetParent(hwnd);
  if (!parent) return -1;
  return static_cast<int>(
      SendMessageA(parent, msg, MAKEWPARAM(key, static_cast<WORD>(caret < 0 ? 0 : caret)), reinterpret_cast<LPARAM>(hwnd)));
}

void Notify(HWND hwnd, WORD code) {
  // The qualified name matters: a plain Notify here would call this function again. Without
  // LBS_NOTIFY the parent hears nothing.
  if (Style(hwnd) & LBS_NOTIFY) pel::ctl::Notify(hwnd, code);
}

// The user moved to item i: selects it (single or extended selection) and tells the parent.
void UserSelect(HWND hwnd, ListBox* l, int i, bool notify) {
  if (!l->list.Valid(i)) return;
  if (MultiSel(hwnd)) {
    // In a multiple-selection box a move carries just the caret; selecting is left to a click or
    // the space bar, which toggle the item.
    if (Style(hwnd) & LBS_MULTIPLESEL) {
      l->caret = i;
    } else {
      // Extended selection collapses to the one item, and both ends of a later range start there.
      for (auto& it : l->list.items) it.selected = false;
      l->list.items[i].selected = true;
      l->caret = l->anchor = i;
    }
  } else {
    l->cur = i;
    l->caret = i;
  }
  // `top` must be settled before Redraw, which hands it to the scroll bar. The notice goes last,
  // as the parent may change the list while handling it; `l` is not used after it.
  EnsureVisible(hwnd, l, i);
  Redraw(hwnd);
  if (notify) Notify(hwnd, LBN_SELCHANGE);
}

int ItemAt(HWND hwnd, ListBox* l, int x, int y) {
  // Tested before dividing, because -5 / 16 is 0 and a point above the box would otherwise hit the
  // first row.
  if (y < 0 || x < 0) return -1;
  int row = y / std::max(1, l->itemHeight);
  int i = l->top + row;
  if (MultiColumn(hwnd)) {
    int rows = RowsPerColumn(hwnd, l);
    // The strip below the last whole row belongs to no item; without this test it would hit the
    // top of the next column. With 5 rows, columns of 50, items of 16 and `top` 0, the point (60,
    // 40) is column 1, row 2: item 7.
    if (row >= rows) return -1;
    i = l->top + (x / ColumnWidth(hwnd, l)) * rows + row;
  }
  return i < l->list.Count() ? i : -1;
}

// The font's height is the starting value, which an owner may replace through WM_MEASUREITEM. An
// answer of 0 keeps the font's height. It is asked once, for item 0, and the answer holds for all
// rows.
void Measure(HWND hwnd, ListBox* l) {
  l->itemHeight = pel::ctl::FontHeight(l->font);
  if (OwnerDraw(hwnd)) {
    MEASUREITEMSTRUCT mi{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, 0, static_cast<UINT>(l->itemHeight), 0};
    HWND parent = GetParent(hwnd);
    if (parent) SendMessageA(parent, WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
    if (mi.itemHeight) l->itemHeight = static_cast<int>(mi.itemHeight);
  }
}

// Has to run while item i is still in the list, since it passes the item's data to the owner,
// which may free what hangs on it.
void Deleted(HWND hwnd, ListBox* l, int i) {
  if (!OwnerDraw(hwnd)) return;
  DELETEITEMSTRUCT di{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), static_cast<UINT>(i), hwnd, l->list.items[i].data};
  HWND parent = GetParent(hwnd);
  if (parent) SendMessageA(parent, WM_DELETEITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
}

LRESULT Text(ListBox* l, WPARAM i, LPARAM buffer) {
  // The message carries no buffer size: the caller must have room for the text and its terminator,
  // as found with LB_GETTEXTLEN, or for one ULONG_PTR in a box without strings. A null buffer just
  // gives the length.
  if (!l->list.Valid(i)) return LB_ERR;
  auto& it = l->list.items[i];
  if (!l->list.hasStrings) {
    if (buffer) *reinterpret_cast<ULONG_PTR*>(buffer) = it.data;
    return sizeof(ULONG_PTR);
  }
  // The terminator is copied along but not counted in the result: "abc" writes 4 bytes and returns
  // 3.
  if (buffer) memcpy(reinterpret_cast<char*>(buffer), it.text.c_str(), it.text.size() + 1);
  return static_cast<LRESULT>(it.text.size());
}

// Where a sorted owner-drawn item without a string goes: the owner compares it (as item 1, index
// -1) with each item in turn and it goes before the first that it precedes.
int ComparedPlace(HWND hwnd, ListBox* l, ULONG_PTR data) {
  HWND parent = GetParent(hwnd);
  int at = 0;
  for (; at < l->list.Count() && parent; ++at) {
    COMPAREITEMSTRUCT ci{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), hwnd, static_cast<UINT>(-1), data,
                         static_cast<UINT>(at), l->list.items[at].data, 0};
    // A result of 0 goes on, so an equal item lands after those already there. For data 20 among
    // 10, 20 and 30 the answers are above, equal, below, and the place is 2.
    if (static_cast<int>(SendMessageA(parent, WM_COMPAREITEM, ci.CtlID, reinterpret_cast<LPARAM>(&ci))) < 0) break;
  }
  return parent ? at : l->list.Count();
}

LRESULT Add(HWND hwnd, ListBox* l, int at, LPARAM lParam, bool sorted) {
  pel::ctl::Item item;
  if (l->list.hasStrings) item.text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
  else item.data = static_cast<ULONG_PTR>(lParam);
  // Without strings the texts are all empty and cannot give an order, so the owner finds the place
  // and Insert is then told not to sort.
  if (sorted && !l->list.hasStrings) at = ComparedPlace(hwnd, l, item.data);
  int i = l->list.Insert(at, item, sorted && l->list.hasStrings);
  // Keeps the selection on the same item: an insertion at 2 moves a selection at 3 to 4. With no
  // selection `cur` is -1, below any index, and stays.
  if (l->cur >= i) ++l->cur;
  Redraw(hwnd);
  return i;
}

void Scroll(HWND hwnd, ListBox* l, UINT msg, WPARAM wParam) {
  // A wheel message counts by its sign alone, one line for each message; a positive delta scrolls
  // up.
  int code = msg == WM_VSCROLL ? LOWORD(wParam) : static_cast<short>(HIWORD(wParam)) > 0 ? SB_LINEUP : SB_LINEDOWN;
  if (code == SB_ENDSCROLL) return;
  int top = pel::ctl::ScrolledTop(code, static_cast<short>(HIWORD(wParam)), l->top, l->list.Count(), Visible(hwnd, l));
  if (top != l->top) l->top = top, Redraw(hwnd);
}

void ButtonDown(HWND hwnd, ListBox* l, LPARAM lParam) {
  // The focus is taken first, so that WM_SETFOCUS has set `focused` before the item is drawn. A
  // click on empty space therefore still moves the focus but leaves the selection.
  SetFocus(hwnd);
  int i = ItemAt(hwnd, l, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  if (i < 0) return;
  if (Style(hwnd) & LBS_MULTIPLESEL) {
    // A click toggles this one item and leaves the others as they are.
    l->list.items[i].selected = !l->list.items[i].selected;
    l->caret = i;
    Redraw(hwnd);
    Notify(hwnd, LBN_SELCHANGE);
  } else {
    UserSelect(hwnd, l, i, true);
  }
}

void KeyDown(HWND hwnd, ListBox* l, WPARAM key) {
  int at = MultiSel(hwnd) ? l->caret : l->cur, n = l->list.Count(), v = Visible(hwnd, l);
  if (WantsKeys(hwnd)) {
    // The owner answers -2 (it took the key), -1 (the usual move) or the item to move from.
    int r = AskOwner(hwnd, WM_VKEYTOITEM, static_cast<WORD>(key), at);
    // -2 ends the key here, with no move and no notice.
    if (r == -2) return;
    if (r >= 0 && r < n) at = r;
  }
  // Tested after asking the owner, which hears keys even while the list is empty.
  if (n == 0) return;
  switch (key) {
    // With no selection `at` is -1, and both up and down lead to item 0.
    case VK_UP: at = std::max(0, at - 1); break;
    case VK_DOWN: at = std::min(n - 1, at + 1); break;
    case VK_LEFT:
    case VK_RIGHT:
      if (!MultiColumn(hwnd)) return;
      // A column to the side.
      at = key == VK_LEFT ? std::max(0, at - RowsPerColumn(hwnd, l))
                          : std::min(n - 1, std::max(at, 0) + RowsPerColumn(hwnd, l));
      break;
    case VK_HOME: at = 0; break;
    case VK_END: at = n - 1; break;
    // A page moves by one row less than fits, so one item stays in view: with 6 visible rows, item
    // 10 goes to 5 going up and 15 going down.
    case VK_PRIOR: at = std::max(0, at - v + 1); break;
    case VK_NEXT: at = std::min(n - 1, std::max(at, 0) + v - 1); break;
    case VK_SPACE:
      if ((Style(hwnd) & LBS_MULTIPLESEL) && l->list.Valid(l->caret)) {
        l->list.items[l->caret].selected = !l->list.items[l->caret].selected;
        Redraw(hwnd);
        Notify(hwnd, LBN_SELCHANGE);
      }
      return;
    default:
      return;
  }
  // A key that leads nowhere, such as up on the first item, sends no LBN_SELCHANGE.
  if (at != (MultiSel(hwnd) ? l->caret : l->cur)) UserSelect(hwnd, l, at, true);
}

void Char(HWND hwnd, ListBox* l, WPARAM ch) {
  if (WantsKeys(hwnd) && !l->list.hasStrings) {
    // Items without strings have no letters to find: the owner says which item a character means.
    int r = AskOwner(hwnd, WM_CHARTOITEM, static_cast<WORD>(ch), MultiSel(hwnd) ? l->caret : l->cur);
    // Both negative answers mean that there is nothing to select.
    if (r >= 0 && r < l->list.Count() && r != l->cur) UserSelect(hwnd, l, r, true);
    return;
  }
  char s[2] = {static_cast<char>(ch), 0};
  // The search starts after the selection and goes round, so typing the same letter again steps
  // through the items that begin with it. If the selected item is the sole match, it comes back as
  // `cur` and nothing happens.
  int i = l->list.hasStrings ? l->list.Find(l->cur, s, false) : -1;
  if (i >= 0 && i != l->cur) UserSelect(hwnd, l, i, true);
}

LRESULT DeleteString(HWND hwnd, ListBox* l, WPARAM index) {
  if (!l->list.Valid(index)) return LB_ERR;
  int i = static_cast<int>(index);
  // The owner is told first, while the index and the data still stand.
  Deleted(hwnd, l, i);
  l->list.items.erase(l->list.items.begin() + i);
  // Deleting the selected item leaves no selection. Deleting one above it moves the index down by
  // one, so the same item stays selected.
  if (l->cur == i) l->cur = -1;
  else if (l->cur > i) --l->cur;
  // Done here because UpdateBar skips boxes without a scroll bar. An empty list would give -1,
  // which the outer std::max turns into 0.
  l->top = std::max(0, std::min(l->top, l->list.Count() - 1));
  Redraw(hwnd);
  return l->list.Count();
}

void ResetContent(HWND hwnd, ListBox* l) {
  // All items stay in place while the owner hears of each, so the indices it is given are the ones
  // it knows; they are cleared together afterwards.
  for (int i = 0; i < l->list.Count(); ++i) Deleted(hwnd, l, i);
  l->list.items.clear();
  l->cur = -1, l->top = 0, l->caret = 0;
  Redraw(hwnd);
}

LRESULT SetCurSel(HWND hwnd, ListBox* l, WPARAM index) {
  if (MultiSel(hwnd)) return LB_ERR;
  // Index -1 clears the selection and gives 0. Another index out of range clears it too but gives
  // LB_ERR. The parent gets no LBN_SELCHANGE for a selection made by message.
  if (!l->list.Valid(index)) {
    l->cur = -1;
    Redraw(hwnd);
    return static_cast<int>(index) == -1 ? 0 : LB_ERR;
  }
  l->cur = static_cast<int>(index);
  EnsureVisible(hwnd, l, l->cur);
  Redraw(hwnd);
  return l->cur;
}

LRESULT SetSel(HWND hwnd, ListBox* l, WPARAM on, LPARAM index) {
  if (!MultiSel(hwnd)) return LB_ERR;
  int i = static_cast<int>(index);
  // Index -1 means every item, and then the caret stays where it is.
  if (i == -1) {
    for (auto& it : l->list.items) it.selected = on != 0;
  } else {
    if (!l->list.Valid(i)) return LB_ERR;
    l->list.items[i].selected = on != 0;
    l->caret = i;
  }
  Redraw(hwnd);
  return 0;
}

LRESULT GetSelItems(HWND hwnd, ListBox* l, WPARAM room, int* out) {
  if (!MultiSel(hwnd)) return LB_ERR;
  int n = 0;
  // `room` is the number of ints the caller's array holds; indices come out in rising order and
  // stop when it is full.
  for (int i = 0; i < l->list.Count() && n < static_cast<int>(room); ++i)
    if (l->list.items[i].selected) out[n++] = i;
  return n;
}

LRESULT SelItemRange(HWND hwnd, ListBox* l, WPARAM on, LPARAM range) {
  if (!MultiSel(hwnd)) return LB_ERR;
  // Both ends are included and may come in either order: 7 and 3 set items 3 to 7. A range past
  // the end stops at the last item.
  int a = LOWORD(range), b = HIWORD(range);
  for (int i = std::min(a, b); i <= std::max(a, b) && i < l->list.Count(); ++i) l->list.items[i].selected = on != 0;
  Redraw(hwnd);
  return 0;
}

LRESULT SelectString(HWND hwnd, ListBox* l, WPARAM after, LPCSTR text) {
  // Matches the beginning of a text, starting after `after` and going round; a null text or an
  // empty list gives -1 and so LB_ERR.
  int i = l->list.Find(static_cast<int>(after), text, false);
  if (i < 0) return LB_ERR;
  if (MultiSel(hwnd)) return LB_ERR;
  l->cur = i;
  EnsureVisible(hwnd, l, i);
  Redraw(hwnd);
  return i;
}

LRESULT GetItemRect(HWND hwnd, ListBox* l, WPARAM index, RECT* out) {
  int i = static_cast<int>(index);
  // Item 0 of an empty list is allowed and gives the place where the first item would go.
  if (!l->list.Valid(i) && !(i == 0 && l->list.Count() == 0)) return LB_ERR;
  if (!out) return LB_ERR;
  *out = ItemRect(hwnd, l, i);
  return 1;
}

LRESULT ItemFromPoint(HWND hwnd, ListBox* l, LPARAM point) {
  int y = GET_Y_LPARAM(point), x = GET_X_LPARAM(point);
  RECT r;
  GetClientRect(hwnd, &r);
  bool outside = x < 0 || x >= r.right || y < 0 || y >= r.bottom;
  int n = l->list.Count();
  if (n == 0) return MAKELRESULT(0, 1);
  // The nearest item is given even for a point off the items, with 1 in the high word. With 5
  // items of 16 and `top` 0, y 100 is row 6, which becomes item 4, marked outside.
  int i = l->top + (y < 0 ? 0 : y) / std::max(1, l->itemHeight);
  if (i >= n) i = n - 1, outside = true;
  return MAKELRESULT(i, outside ? 1 : 0);
}

// The list box's own messages (LB_*).
LRESULT ListMessage(HWND hwnd, ListBox* l, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case LB_ADDSTRING:
      return Add(hwnd, l, -1, lParam, Style(hwnd) & LBS_SORT);
    case LB_INSERTSTRING:
      // -1 means the end, and the count itself is a valid place; sorting is left out even in an
      // LBS_SORT box.
      if (static_cast<int>(wParam) < -1 || static_cast<int>(wParam) > l->list.Count()) return LB_ERR;
      return Add(hwnd, l, static_cast<int>(wParam), lParam, false);
    case LB_DELETESTRING:
      return DeleteString(hwnd, l, wParam);
    case LB_RESETCONTENT:
      ResetContent(hwnd, l);
      return 0;
    case LB_GETCOUNT:
      return l->list.Count();
    case LB_GETTEXT:
      return Text(l, wParam, lParam);
    case LB_GETTEXTLEN:
      if (!l->list.Valid(wParam)) return LB_ERR;
      return l->list.hasStrings ? static_cast<LRESULT>(l->list.items[wParam].text.size()) : sizeof(ULONG_PTR);
    case LB_GETITEMDATA:
      return l->list.Valid(wParam) ? static_cast<LRESULT>(l->list.items[wParam].data) : LB_ERR;
    case LB_SETITEMDATA:
      if (!l->list.Valid(wParam)) return LB_ERR;
      l->list.items[wParam].data = static_cast<ULONG_PTR>(lParam);
      return TRUE;
    case LB_SETCURSEL:
      return SetCurSel(hwnd, l, wParam);
    case LB_GETCURSEL:
      return MultiSel(hwnd) ? l->caret : l->cur;
    case LB_SETSEL:
      return SetSel(hwnd, l, wParam, lParam);
    case LB_GETSEL:
      if (!l->list.Valid(wParam)) return LB_ERR;
      return MultiSel(hwnd) ? l->list.items[wParam].selected : static_cast<int>(wParam) == l->cur;
    case LB_GETSELCOUNT: {
      if (!MultiSel(hwnd)) return LB_ERR;
      return std::count_if(l->list.items.begin(), l->list.items.end(), [](auto& it) { return it.selected; });
    }
    case LB_GETSELITEMS:
      return GetSelItems(hwnd, l, wParam, reinterpret_cast<int*>(lParam));
    case LB_SELITEMRANGE:
      return SelItemRange(hwnd, l, wParam, lParam);
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return l->list.Find(static_cast<int>(wParam), reinterpret_cast<LPCSTR>(lParam), msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING:
      return SelectString(hwnd, l, wParam, reinterpret_cast<LPCSTR>(lParam));
    case LB_GETTOPINDEX:
      return l->top;
    case LB_SETTOPINDEX:
      if (!l->list.Valid(wParam) && !(wParam == 0 && l->list.Count() == 0)) return LB_ERR;
      // Redraw may lower this again, as a box with a scroll bar keeps its last page full.
      l->top = static_cast<int>(wParam);
      Redraw(hwnd);
      return 0;
    case LB_GETITEMHEIGHT:
      return l->itemHeight;
    case LB_SETITEMHEIGHT:
      if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255) return LB_ERR;
      l->itemHeight = LOWORD(lParam);
      Redraw(hwnd);
      return 0;
    case LB_GETITEMRECT:
      return GetItemRect(hwnd, l, wParam, reinterpret_cast<RECT*>(lParam));
    case LB_ITEMFROMPOINT:
      return ItemFromPoint(hwnd, l, lParam);
    case LB_GETCARETINDEX:
      return MultiSel(hwnd) ? l->caret : l->cur;
    case LB_SETCARETINDEX:
      if (!l->list.Valid(wParam)) return LB_ERR;
      l->caret = static_cast<int>(wParam);
      if (!MultiSel(hwnd)) l->cur = l->caret;
      Redraw(hwnd);
      return 0;
    case LB_GETANCHORINDEX:
      return l->anchor;
    case LB_SETANCHORINDEX:
      l->anchor = static_cast<int>(wParam);
      return 0;
    case LB_GETHORIZONTALEXTENT:
      return l->hextent;
    case LB_SETHORIZONTALEXTENT:
      l->hextent = static_cast<int>(wParam);
      return 0;
    case LB_INITSTORAGE:
      // Makes room beyond the items present and adds none; the byte count in lParam is not used.
      l->list.items.reserve(l->list.items.size() + wParam);
      return static_cast<LRESULT>(l->list.items.capacity());
    case LB_SETCOLUMNWIDTH:
      l->columnWidth = static_cast<int>(wParam);
      Redraw(hwnd);
      return TRUE;
    case LB_SETTABSTOPS:
      return TRUE;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListBox* l = pel::ctl::StateOf<ListBox>(hwnd);
  // Messages can arrive before WM_NCCREATE has attached the state and after WM_NCDESTROY has
  // dropped it; they get the default handling.
  if (!l && msg != WM_NCCREATE) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE:
      l = new ListBox;
      pel::ctl::Attach(hwnd, l);
      // Settled once, at creation: it decides whether lParam of the insert and find messages is a
      // text or plain data, so it must not change while items exist.
      l->list.hasStrings = !OwnerDraw(hwnd) || (Style(hwnd) & LBS_HASSTRINGS);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_CREATE:
      Measure(hwnd, l);
      // Remembered now because UpdateBar hides the bar, which clears WS_VSCROLL, and the style
      // could then no longer tell that a bar was wanted. Measure comes before, as the page size
      // needs the item height.
      l->scrolls = Style(hwnd) & WS_VSCROLL;
      UpdateBar(hwnd, l);
      return 0;
    case WM_SIZE:
      UpdateBar(hwnd, l);
      return 0;
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
      Scroll(hwnd, l, msg, wParam);
      return 0;
    case WM_NCDESTROY:
      // The owner gets its WM_DELETEITEM messages while the state still exists; nothing may use
      // `l` after Detach.
      for (int i = 0; i < l->list.Count(); ++i) Deleted(hwnd, l, i);
      pel::ctl::Detach<ListBox>(hwnd);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
      l->font = reinterpret_cast<HFONT>(wParam);
      // An owner-drawn box keeps the height its owner gave in Measure.
      if (!OwnerDraw(hwnd)) l->itemHeight = pel::ctl::FontHeight(l->font);
      if (lParam) Redraw(hwnd);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(l->font);
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself, so erasing first would just add flicker.
      return 1;
    case WM_PAINT:
      return pel::ctl::Paint(hwnd, [&](HDC dc) { Paint(hwnd, l, dc); });
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      l->focused = msg == WM_SETFOCUS;
      Redraw(hwnd);
      Notify(hwnd, l->focused ? LBN_SETFOCUS : LBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
      ButtonDown(hwnd, l, lParam);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (ItemAt(hwnd, l, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)) >= 0) Notify(hwnd, LBN_DBLCLK);
      return 0;
    case WM_KEYDOWN:
      KeyDown(hwnd, l, wParam);
      return 0;
    case WM_CHAR:
      Char(hwnd, l, wParam);
      return 0;
  }
  return ListMessage(hwnd, l, msg, wParam, lParam);
}

}  // namespace

namespace pel::ctl {
// CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive, and with it LBN_DBLCLK.
void RegisterListBox() { RegisterControl(WC_LISTBOXA, ListProc, CS_DBLCLKS | CS_PARENTDC); }
}  // namespace pel::ctl
