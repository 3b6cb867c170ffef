// The "ComboBox" class: simple, drop-down and drop-down-list boxes. A drop-down box keeps the
// height of its field; its list is a pop-up window of class "ComboLBox" below the field, as
// tall as the rest of the height the box was made with. The box holds the capture while the
// list is down, so the list's rows answer at the box's own coordinates below the field.
#include <algorithm>
#include <cstring>

#include "common.h"
#include "items.h"

namespace {

// The id only names the edit child at creation; EditCommand recognises the edit by its window
// handle, not by this number.
constexpr int kEditId = 1001;

// One box's state, made in WM_NCCREATE and read by both window procedures, so the pop-up keeps no
// copy of the items. `cur` is the selection and -1 means none. `hot` is the highlighted row while
// the list is down; it starts as `cur` and follows the mouse or the arrow keys. `top` is the first
// row shown.
struct Combo {
  pel::ctl::Items list;
  int cur = -1, top = 0, hot = -1;
  int itemHeight = 13;
  bool dropped = false, focused = false, extendedUi = false;
  int droppedWidth = 0, hextent = 0;
  int dropHeight = 0;  // the list's height below the field (simple boxes: the client's rest)
  int fieldHeight = 0;  // the selection field's item height (CB_SETITEMHEIGHT -1); 0: the list's
  // Both flags guard WM_WINDOWPOSCHANGING: it reads a new height as a request for list room only
  // once `created` is set and while `sizing` is clear.
  bool created = false, sizing = false;
  HWND edit = nullptr, popup = nullptr;
  HFONT font = nullptr;
};

DWORD Style(HWND hwnd) { return GetWindowLongA(hwnd, GWL_STYLE); }
// The low two style bits hold a number, not separate flags: CBS_SIMPLE is 1, CBS_DROPDOWN 2 and
// CBS_DROPDOWNLIST 3. Compare the result for equality, since testing the bits of 3 would also
// match the other two kinds.
DWORD Kind(HWND hwnd) { return Style(hwnd) & 3; }
bool OwnerDraw(HWND hwnd) { return Style(hwnd) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE); }

// The 6 is three pixels above and three below the item, where the edit and the drawn selection
// start. With the default item height of 13 the field is 19 tall.
int FieldHeight(Combo* c) { return (c->fieldHeight ? c->fieldHeight : c->itemHeight) + 6; }

// The box's own height follows its field; the edit of a drop-down box fills the field.
void FitField(HWND hwnd, Combo* c) {
  if (Kind(hwnd) == CBS_SIMPLE) return;
  RECT wr;
  GetWindowRect(hwnd, &wr);
  // Without `sizing`, WM_WINDOWPOSCHANGING would take this resize for a caller's and work out the
  // list room as field height minus field height, so `dropHeight` would fall to 0.
  c->sizing = true;
  SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left, FieldHeight(c), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  c->sizing = false;
  if (c->edit) {
    RECT r;
    GetClientRect(hwnd, &r);
    SetWindowPos(c->edit, nullptr, 3, 3, r.right - 20 - 3, FieldHeight(c) - 6, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void Redraw(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, TRUE);
  Combo* c = pel::ctl::StateOf<Combo>(hwnd);
  // The pop-up is a window of its own, so invalidating the box doesn't repaint the rows; a change
  // of `hot` or of the items needs both.
  if (c && c->popup && c->dropped) InvalidateRect(c->popup, nullptr, TRUE);
}

// Puts the selected item's text in the edit, or empties it when nothing is selected. It sends no
// selection notification itself; UserSelect adds that for choices made by the user.
void ShowSelection(HWND hwnd, Combo* c) {
  if (c->edit) SetWindowTextA(c->edit, c->list.Valid(c->cur) ? c->list.items[c->cur].text.c_str() : "");
  Redraw(hwnd);
}

void Notify(HWND hwnd, WORD code) { pel::ctl::Notify(hwnd, code); }

// The dropped list's height: the rows it has, within the height the box was made with.
int ListHeight(Combo* c) {
  int rows = std::max(1, c->list.Count());
  return std::max(c->itemHeight + 2, std::min(c->dropHeight, rows * c->itemHeight + 2));
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Creates the pop-up on first use and places it again on each drop, because the box may have moved
// and the number of rows may have changed since the last one.
void PlacePopup(HWND hwnd, Combo* c) {
  RECT wr;
  GetWindowRect(hwnd, &wr);
  int w = std::max<int>(c->droppedWidth, wr.right - wr.left);
  if (!c->popup) {
    // The static's initialiser registers the window class once, when the first pop-up is needed,
    // however many boxes there are.
    static bool registered = [] {
      WNDCLASSA wc{};
      wc.style = CS_SAVEBITS | CS_GLOBALCLASS;
      wc.lpfnWndProc = PopupProc;
      // Room for the handle of the owning box, which PopupProc reads back at offset 0.
      wc.cbWndExtra = sizeof(void*);
      wc.lpszClassName = "ComboLBox";
      return RegisterClassA(&wc) != 0;
    }();
    (void)registered;
    c->popup = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "ComboLBox", "", WS_POPUP, wr.left, wr.bottom, w,
                               ListHeight(c), hwnd, nullptr, nullptr, nullptr);
    // The handle is stored only after creation, so PopupProc finds 0 during the creation messages
    // and leaves them to the default procedure.
    if (c->popup) SetWindowLongPtrA(c->popup, 0, reinterpret_cast<LONG_PTR>(hwnd));
  }
  if (c->popup) SetWindowPos(c->popup, HWND_TOPMOST, wr.left, wr.top + FieldHeight(c), w, ListHeight(c), SWP_NOACTIVATE);
}

// The one place where the list opens or closes. Simple boxes return at once, so `dropped` stays
// false for them, and asking for the present state does nothing. `accept` matters only on closing,
// where it picks the notification.
void Drop(HWND hwnd, Combo* c, bool down, bool accept) {
  if (Kind(hwnd) == CBS_SIMPLE || c->dropped == down) return;
  if (down) {
    // Sent before the list is measured, so items the parent adds in its handler already count in
    // ListHeight.
    Notify(hwnd, CBN_DROPDOWN);
    c->dropped = true;
    c->hot = c->cur;
    PlacePopup(hwnd, c);
    // SW_SHOWNA shows the pop-up without activating it, which leaves the keyboard focus with the
    // box or its edit.
    if (c->popup) ShowWindow(c->popup, SW_SHOWNA), InvalidateRect(c->popup, nullptr, TRUE);
    SetCapture(hwnd);
  } else {
    // The parent hears how the selection ended while the list is still down, as on the system.
    Notify(hwnd, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
    // The handler may have destroyed the box or closed the list itself. IsWindow comes first so
    // that the state isn't read once the window is gone.
    if (!IsWindow(hwnd) || !c->dropped) return;
    c->dropped = false;
    if (c->popup) ShowWindow(c->popup, SW_HIDE);
    // The capture is released only if the box still holds it, so another window's capture is left
    // alone.
    if (GetCapture() == hwnd) ReleaseCapture();
    Notify(hwnd, CBN_CLOSEUP);
  }
  Redraw(hwnd);
}

// The path for choices made by mouse or keyboard. Choosing the current row again is ignored, so
// CBN_SELCHANGE means a real change, and `cur` is set first so that a parent asking for the
// selection in its handler gets the new one. SetCurSel and SelectString bypass this and send no
// CBN_SELCHANGE.
void UserSelect(HWND hwnd, Combo* c, int i) {
  if (!c->list.Valid(i) || i == c->cur) return;
  c->cur = i;
  ShowSelection(hwnd, c);
  Notify(hwnd, CBN_SELCHANGE);
}

void DrawItem(HWND hwnd, Combo* c, HDC dc, int i, RECT r, bool sel, bool field, bool focus = false) {
  // The parent draws everything for an owner-drawn box. An empty field arrives there with `i` at
  // -1, so the item id is all ones and the item data is 0.
  if (OwnerDraw(hwnd)) {
    UINT state = (sel ? ODS_SELECTED : 0u) | (field ? ODS_COMBOBOXEDIT : 0u) | (focus ? ODS_FOCUS : 0u) |
                 (IsWindowEnabled(hwnd) ? 0u : ODS_DISABLED);
    DRAWITEMSTRUCT di{ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), static_cast<UINT>(i), ODA_DRAWENTIRE,
                      state, hwnd, dc, r,
                      c->list.Valid(i) ? c->list.items[i].data : 0};
    SendMessageA(GetParent(hwnd), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    return;
  }
  // The highlight is filled before the index is checked, so a focused drop-down list with no
  // selection still shows its focus.
  if (sel) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
  if (!c->list.Valid(i)) return;
  const bool grey = field && !IsWindowEnabled(hwnd);
  SetTextColor(dc, GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : grey ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
  RECT tr = r;
  tr.left += 2;
  DrawTextA(dc, c->list.items[i].text.c_str(), -1, &tr, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
}

// The rows of the list in `lr`; `shift` moves the rows' top from the field's bottom edge.
void PaintList(HWND hwnd, Combo* c, HDC dc, RECT lr, int shift) {
  HBRUSH brush = pel::ctl::ControlBrush(hwnd, dc, WM_CTLCOLORLISTBOX, COLOR_WINDOW);
  FillRect(dc, &lr, brush);
  FrameRect(dc, &lr, GetSysColorBrush(COLOR_WINDOWFRAME));
  // Painting starts at `top` and runs until the frame's bottom line, so the last row may be cut
  // off. Row `top` begins one pixel below the list's upper edge, an offset ItemAt has to match.
  for (int i = c->top, y = lr.top + 1 + shift; i < c->list.Count() && y < lr.bottom - 1; ++i, y += c->itemHeight) {
    RECT ir{lr.left + 1, y, lr.right - 1, y + c->itemHeight};
    // A dropped list highlights the row under the mouse or keyboard; a simple box's list is never
    // dropped and highlights the selection.
    DrawItem(hwnd, c, dc, i, ir, i == (c->dropped ? c->hot : c->cur), false);
  }
}

void Paint(HWND hwnd, Combo* c, HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  HBRUSH brush = pel::ctl::ControlBrush(hwnd, dc, WM_CTLCOLORLISTBOX, COLOR_WINDOW);
  HGDIOBJ old = SelectObject(dc, pel::ctl::FontOr(c->font));
  SetBkMode(dc, TRANSPARENT);
  int fh = FieldHeight(c);
  RECT field{0, 0, r.right, fh};
  if (Kind(hwnd) != CBS_SIMPLE) {
    const bool enabled = IsWindowEnabled(hwnd);
    FillRect(dc, &field, enabled ? brush : GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &field, EDGE_SUNKEN, BF_RECT);
    // The arrow is 16 wide inside a 2 pixel edge. In a box 100 wide it spans 82 to 98, and the
    // drawn selection ends at 81.
    RECT arrow{r.right - 2 - 16, 2, r.right - 2, fh - 2};
    DrawFrameControl(dc, &arrow, DFC_SCROLL,
                     DFCS_SCROLLDOWN | (c->dropped ? DFCS_PUSHED : 0) | (enabled ? 0 : DFCS_INACTIVE));
    if (Kind(hwnd) == CBS_DROPDOWNLIST) {
      RECT ir{3, 3, arrow.left - 1, fh - 3};
      // While the list is down the highlight belongs to its rows, so the field shows no focus.
      bool focus = c->focused && !c->dropped;
      DrawItem(hwnd, c, dc, c->cur, ir, focus, true, focus);
      // An owner-drawn field draws its own focus (ODS_FOCUS).
      if (focus && !OwnerDraw(hwnd)) DrawFocusRect(dc, &ir);
    }
  }
  if (Kind(hwnd) == CBS_SIMPLE) PaintList(hwnd, c, dc, RECT{0, fh, r.right, r.bottom}, 0);
  SelectObject(dc, old);
}

// Turns a y in the box's client coordinates into an item index, or -1 off the rows; x isn't looked
// at. With a 19 pixel field and rows of 13, y 19 is the list's frame, 20 to 32 is row `top` and 33
// is the row after it. Below a drop-down box the range runs past the client area, as far as the
// pop-up reaches.
int ItemAt(HWND hwnd, Combo* c, int y) {
  int fh = FieldHeight(c);
  if (y < fh + 1) return -1;
  RECT r;
  GetClientRect(hwnd, &r);
  int bottom = Kind(hwnd) == CBS_SIMPLE ? static_cast<int>(r.bottom) : fh + ListHeight(c);
  if (y >= bottom) return -1;
  int i = c->top + (y - fh - 1) / std::max(1, c->itemHeight);
  return i < c->list.Count() ? i : -1;
}

LRESULT Add(HWND hwnd, Combo* c, int at, LPARAM lParam, bool sorted) {
  pel::ctl::Item item;
  // Without strings the caller's value is the item's data, not a pointer to text, and must not be
  // read as one. With strings, a null pointer gives an empty item.
  if (c->list.hasStrings) item.text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
  else item.data = static_cast<ULONG_PTR>(lParam);
  int i = c->list.Insert(at, item, sorted && c->list.hasStrings);
  // Keeps the same item selected when one goes in at or before it: with `cur` 2, inserting at 1 or
  // at 2 makes it 3. A `cur` of -1 stays as it is.
  if (c->cur >= i) ++c->cur;
  Redraw(hwnd);
  return i;
}

// The order matters: the parent may change the item height, the field height follows from that,
// and the list room is what the field leaves of the created height. If the parent answers 20, the
// field is 26, and a box made 126 tall keeps 100 for its list.
void Create(HWND hwnd, Combo* c) {
  if (OwnerDraw(hwnd)) {
    MEASUREITEMSTRUCT mi{ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, 0, static_cast<UINT>(c->itemHeight), 0};
    SendMessageA(GetParent(hwnd), WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
    // The structure goes out holding the default height, so a parent that doesn't answer, or
    // answers 0, leaves 13 in place.
    if (mi.itemHeight) c->itemHeight = static_cast<int>(mi.itemHeight);
  }
  if (Kind(hwnd) != CBS_SIMPLE) {
    // The list drops below; the box itself is as tall as its field.
    RECT wr;
    GetWindowRect(hwnd, &wr);
    c->dropHeight = std::max(0, static_cast<int>(wr.bottom - wr.top) - FieldHeight(c));
    c->sizing = true;
    SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left, FieldHeight(c), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    c->sizing = false;
  }
  if (Kind(hwnd) != CBS_DROPDOWNLIST) {
    RECT r;
    GetClientRect(hwnd, &r);
    // The 20 at the right is kept for the drop button, which a simple box doesn't have.
    int right = Kind(hwnd) == CBS_SIMPLE ? r.right : r.right - 20;
    c->edit = CreateWindowExA(0, WC_EDITA, "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 3, 3, right - 3,
                              FieldHeight(c) - 6, hwnd, reinterpret_cast<HMENU>(static_cast<uintptr_t>(kEditId)),
                              nullptr, nullptr);
  }
  c->created = true;
}

// A drop-down list has no free text, so setting its text selects the item that matches exactly.
// When none does, the selection stays and CB_ERR is returned.
LRESULT SetText(HWND hwnd, Combo* c, WPARAM wParam, LPARAM lParam) {
  if (c->edit) return SendMessageA(c->edit, WM_SETTEXT, wParam, lParam);
  int i = c->list.Find(-1, reinterpret_cast<LPCSTR>(lParam), true);
  if (i < 0) return CB_ERR;
  c->cur = i;
  Redraw(hwnd);
  return TRUE;
}

LRESULT GetText(Combo* c, WPARAM wParam, LPARAM lParam) {
  if (c->edit) return SendMessageA(c->edit, WM_GETTEXT, wParam, lParam);
  if (!lParam || !wParam) return 0;
  // The size counts the terminator: "Blue" into a buffer of 3 gives "Bl" and returns 2. The cap
  // keeps a huge size from turning negative as an int.
  lstrcpynA(reinterpret_cast<LPSTR>(lParam), c->list.Valid(c->cur) ? c->list.items[c->cur].text.c_str() : "",
            static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFF)));
  return lstrlenA(reinterpret_cast<LPSTR>(lParam));
}

// What the box's edit tells it, passed on as the box's own notifications.
void EditCommand(HWND hwnd, Combo* c, WPARAM wParam, LPARAM lParam) {
  if (!c->edit || reinterpret_cast<HWND>(lParam) != c->edit) return;
  if (HIWORD(wParam) == EN_CHANGE) Notify(hwnd, CBN_EDITCHANGE);
  if (HIWORD(wParam) == EN_UPDATE) Notify(hwnd, CBN_EDITUPDATE);
  // `focused` covers the box and its edit as one, so the parent hears CBN_SETFOCUS once when focus
  // enters the pair. Focus passing from the edit to the box itself isn't reported as a loss, since
  // SetFocusTo hands it straight back.
  if (HIWORD(wParam) == EN_SETFOCUS && !c->focused) c->focused = true, Notify(hwnd, CBN_SETFOCUS);
  if (HIWORD(wParam) == EN_KILLFOCUS && GetFocus() != hwnd) c->focused = false, Notify(hwnd, CBN_KILLFOCUS);
}

void SetFocusTo(HWND hwnd, Combo* c) {
  if (c->edit) {
    SetFocus(c->edit);
    return;
  }
  c->focused = true;
  Redraw(hwnd);
  Notify(hwnd, CBN_SETFOCUS);
}

void KillFocus(HWND hwnd, Combo* c, HWND to) {
  // The box passing focus on to its own edit hasn't lost it.
  if (c->edit && to == c->edit) return;
  // Losing the focus closes the list as a cancel, so the closing notifications reach the parent
  // before CBN_KILLFOCUS.
  if (c->dropped) Drop(hwnd, c, false, false);
  c->focused = false;
  Redraw(hwnd);
  Notify(hwnd, CBN_KILLFOCUS);
}

// With the list down, a press on a row selects it and closes with CBN_SELENDOK; a press elsewhere,
// the field included, closes with CBN_SELENDCANCEL. With the list up, a press on the field opens
// it.
void ButtonDown(HWND hwnd, Combo* c, int y) {
  if (c->dropped || Kind(hwnd) == CBS_SIMPLE) {
    int i = ItemAt(hwnd, c, y);
    // Selecting comes before closing, so CBN_SELCHANGE is sent before CBN_SELENDOK and
    // CBN_CLOSEUP.
    if (i >= 0) UserSelect(hwnd, c, i);
    if (c->dropped && y >= FieldHeight(c)) Drop(hwnd, c, false, i >= 0);
    else if (c->dropped) Drop(hwnd, c, false, false);
    return;
  }
  if (!c->edit) SetFocus(hwnd);
  if (y < FieldHeight(c)) Drop(hwnd, c, true, false);
}

void KeyDown(HWND hwnd, Combo* c, WPARAM key) {
  bool alt = GetKeyState(VK_MENU) < 0;
  if (key == VK_F4 || (alt && (key == VK_DOWN || key == VK_UP))) {
    Drop(hwnd, c, !c->dropped, true);
    return;
  }
  if (c->dropped && (key == VK_RETURN || key == VK_ESCAPE)) {
    if (key == VK_RETURN && c->hot >= 0) UserSelect(hwnd, c, c->hot);
    Drop(hwnd, c, false, key == VK_RETURN);
    return;
  }
  int n = c->list.Count();
  if (!n) return;
  // The arrows move from the highlighted row while the list is down and from the selection
  // otherwise. From -1, both Up and Down land on row 0.
  int at = c->dropped ? c->hot : c->cur;
  switch (key) {
    case VK_UP: at = std::max(0, at - 1); break;
    case VK_DOWN: at = std::min(n - 1, at + 1); break;
    case VK_HOME: at = 0; break;
    case VK_END: at = n - 1; break;
    default: return;
  }
  if (c->dropped) {
    c->hot = at;
    // The dropped list scrolls to keep the row under the keyboard in sight.
    int rows = std::max(1, (ListHeight(c) - 2) / std::max(1, c->itemHeight));
    if (at < c->top) c->top = at;
    else if (at >= c->top + rows) c->top = at - rows + 1;
    Redraw(hwnd);
  }
  UserSelect(hwnd, c, at);
}

// With an edit the character is typed there. Otherwise it is looked up as a one-letter prefix,
// with the current selection as the starting point of the search.
LRESULT Char(HWND hwnd, Combo* c, WPARAM wParam, LPARAM lParam) {
  if (c->edit) return SendMessageA(c->edit, WM_CHAR, wParam, lParam);
  char s[2] = {static_cast<char>(wParam), 0};
  int i = c->list.hasStrings ? c->list.Find(c->cur, s, false) : -1;
  if (i >= 0) UserSelect(hwnd, c, i);
  return 0;
}

LRESULT DeleteString(HWND hwnd, Combo* c, WPARAM index) {
  if (!c->list.Valid(index)) return CB_ERR;
  int i = static_cast<int>(index);
  c->list.items.erase(c->list.items.begin() + i);
  // Deleting the selected item leaves no selection, and deleting an earlier one shifts the index:
  // with `cur` 3, deleting row 1 makes it 2. The parent isn't notified.
  if (c->cur == i) c->cur = -1;
  else if (c->cur > i) --c->cur;
  Redraw(hwnd);
  return c->list.Count();
}

LRESULT SetCurSel(HWND hwnd, Combo* c, WPARAM index) {
  // An index of -1 is the usual way to clear the selection, and it returns CB_ERR although the
  // clearing is done.
  if (!c->list.Valid(index)) {
    c->cur = -1;
    ShowSelection(hwnd, c);
    return CB_ERR;
  }
  c->cur = static_cast<int>(index);
  if (c->dropped) c->hot = c->cur;  // the dropped list shows the new selection
  ShowSelection(hwnd, c);
  return c->cur;
}

// The caller's buffer must hold the text and its terminator, while the returned length leaves the
// terminator out. Without strings, the item's data is written instead and its size returned.
LRESULT ItemText(Combo* c, WPARAM index, LPARAM buffer) {
  if (!c->list.Valid(index)) return CB_ERR;
  auto& it = c->list.items[index];
  if (!c->list.hasStrings) {
    if (buffer) *reinterpret_cast<ULONG_PTR*>(buffer) = it.data;
    return sizeof(ULONG_PTR);
  }
  if (buffer) memcpy(reinterpret_cast<char*>(buffer), it.text.c_str(), it.text.size() + 1);
  return static_cast<LRESULT>(it.text.size());
}

LRESULT SelectString(HWND hwnd, Combo* c, WPARAM after, LPCSTR text) {
  int i = c->list.Find(static_cast<int>(after), text, false);
  if (i < 0) return CB_ERR;
  c->cur = i;
  ShowSelection(hwnd, c);
  return i;
}

LRESULT DroppedRect(HWND hwnd, Combo* c, RECT* out) {
  if (!out) return CB_ERR;
  GetWindowRect(hwnd, out);
  // Uses the whole list room, not the height ListHeight trims to the rows: a field of 19 with 101
  // below reports 120.
  if (Kind(hwnd) != CBS_SIMPLE) out->bottom = out->top + FieldHeight(c) + c->dropHeight;
  if (c->droppedWidth > out->right - out->left) out->right = out->left + c->droppedWidth;
  return CB_OKAY;
}

// Only the low word counts and it must be 1 to 255. Index -1 sets the field's height and resizes
// the box; another index sets the one height shared by the rows.
LRESULT SetItemHeight(HWND hwnd, Combo* c, WPARAM which, LPARAM height) {
  if (LOWORD(height) == 0 || LOWORD(height) > 255) return CB_ERR;
  if (static_cast<int>(which) != -1) {
    c->itemHeight = LOWORD(height);
  } else {
    c->fieldHeight = LOWORD(height);
    FitField(hwnd, c);
  }
  Redraw(hwnd);
  return CB_OKAY;
}

// The combo box's own messages (CB_*).
LRESULT ComboMessage(HWND hwnd, Combo* c, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case CB_ADDSTRING:
      return Add(hwnd, c, -1, lParam, Style(hwnd) & CBS_SORT);
    case CB_INSERTSTRING:
      // The cast to int lets -1 through, which appends. A position equal to the count is accepted
      // too, and CBS_SORT is not applied here.
      if (static_cast<int>(wParam) < -1 || static_cast<int>(wParam) > c->list.Count()) return CB_ERR;
      return Add(hwnd, c, static_cast<int>(wParam), lParam, false);
    case CB_DELETESTRING:
      return DeleteString(hwnd, c, wParam);
    case CB_RESETCONTENT:
      c->list.items.clear();
      c->cur = -1, c->top = 0;
      if (c->edit) SetWindowTextA(c->edit, "");
      Redraw(hwnd);
      return CB_OKAY;
    case CB_GETCOUNT:
      return c->list.Count();
    case CB_GETCURSEL:
      return c->cur;
    case CB_SETCURSEL:
      return SetCurSel(hwnd, c, wParam);
    case CB_GETLBTEXT:
      return ItemText(c, wParam, lParam);
    case CB_GETLBTEXTLEN:
      if (!c->list.Valid(wParam)) return CB_ERR;
      return c->list.hasStrings ? static_cast<LRESULT>(c->list.items[wParam].text.size()) : sizeof(ULONG_PTR);
    case CB_GETITEMDATA:
      return c->list.Valid(wParam) ? static_cast<LRESULT>(c->list.items[wParam].data) : CB_ERR;
    case CB_SETITEMDATA:
      if (!c->list.Valid(wParam)) return CB_ERR;
      c->list.items[wParam].data = static_cast<ULONG_PTR>(lParam);
      return TRUE;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
      return c->list.Find(static_cast<int>(wParam), reinterpret_cast<LPCSTR>(lParam), msg == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING:
      return SelectString(hwnd, c, wParam, reinterpret_cast<LPCSTR>(lParam));
    case CB_SHOWDROPDOWN:
      Drop(hwnd, c, wParam != 0, false);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return c->dropped;
    case CB_GETDROPPEDCONTROLRECT:
      return DroppedRect(hwnd, c, reinterpret_cast<RECT*>(lParam));
    case CB_GETITEMHEIGHT:
      // FieldHeight adds 6 for the borders, so taking it off gives back the height that was set,
      // or the list's if none was.
      return static_cast<int>(wParam) == -1 ? FieldHeight(c) - 6 : c->itemHeight;
    case CB_SETITEMHEIGHT:
      return SetItemHeight(hwnd, c, wParam, lParam);
    case CB_GETTOPINDEX:
      return c->top;
    case CB_SETTOPINDEX:
      if (!c->list.Valid(wParam)) return CB_ERR;
      c->top = static_cast<int>(wParam);
      Redraw(hwnd);
      return CB_OKAY;
    case CB_LIMITTEXT:
      if (c->edit) SendMessageA(c->edit, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    case CB_GETEDITSEL:
      return c->edit ? SendMessageA(c->edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL:
      if (!c->edit) return CB_ERR;
      // Going through short keeps the sign: 0xFFFF becomes -1, which the edit takes as "to the
      // end" for the end position and as "no selection" for the start.
      SendMessageA(c->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lParam))),
                   static_cast<short>(HIWORD(lParam)));
      return TRUE;
    case CB_SETEXTENDEDUI:
      c->extendedUi = wParam != 0;
      return CB_OKAY;
    case CB_GETEXTENDEDUI:
      return c->extendedUi;
    case CB_GETHORIZONTALEXTENT:
      return c->hextent;
    case CB_SETHORIZONTALEXTENT:
      c->hextent = static_cast<int>(wParam);
      return 0;
    case CB_GETDROPPEDWIDTH: {
      RECT r;
      GetWindowRect(hwnd, &r);
      return std::max<LRESULT>(c->droppedWidth, r.right - r.left);
    }
    case CB_SETDROPPEDWIDTH:
      c->droppedWidth = static_cast<int>(wParam);
      return c->droppedWidth;
    case CB_INITSTORAGE:
      c->list.items.reserve(c->list.items.size() + wParam);
      return static_cast<LRESULT>(c->list.items.capacity());
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Combo* c = pel::ctl::StateOf<Combo>(hwnd);
  // Messages that come before WM_NCCREATE has attached the state, or after WM_NCDESTROY has
  // detached it, get default handling.
  if (!c && msg != WM_NCCREATE) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE:
      c = new Combo;
      pel::ctl::Attach(hwnd, c);
      c->list.hasStrings = !OwnerDraw(hwnd) || (Style(hwnd) & CBS_HASSTRINGS);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_CREATE:
      Create(hwnd, c);
      return 0;
    case WM_WINDOWPOSCHANGING: {
      // A drop-down box given a new height keeps its field's and drops its list that far.
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      if (c->created && !c->sizing && wp && !(wp->flags & SWP_NOSIZE) && Kind(hwnd) != CBS_SIMPLE) {
        // Setting a box with a 19 pixel field to 200 tall gives its list 181, and the window
        // itself stays at 19.
        c->dropHeight = std::max(0, wp->cy - FieldHeight(c));
        wp->cy = FieldHeight(c);
      }
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case WM_SIZE:
      // The edit spans the field as the box's width changes (the drop button stays at the right).
      if (c->edit) {
        const int right = Kind(hwnd) == CBS_SIMPLE ? LOWORD(lParam) : LOWORD(lParam) - 20;
        SetWindowPos(c->edit, nullptr, 3, 3, std::max(0, right - 3), FieldHeight(c) - 6, SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return 0;
    case WM_DESTROY:
      // The pop-up goes while the box's state is still attached, as PopupProc reaches that state
      // through the box.
      if (c->popup) DestroyWindow(c->popup), c->popup = nullptr;
      return 0;
    case WM_NCDESTROY:
      pel::ctl::Detach<Combo>(hwnd);
      return 0;
    case WM_MOUSEMOVE:
      if (c->dropped) {
        int i = ItemAt(hwnd, c, GET_Y_LPARAM(lParam));
        // Off the rows the highlight stays on the last row it reached.
        if (i >= 0 && i != c->hot) c->hot = i, Redraw(hwnd);
      }
      return 0;
    case WM_GETDLGCODE: {
      auto* m = reinterpret_cast<MSG*>(lParam);
      LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
      // Claims Enter and Escape while the list is down, so that in a dialog they close the list
      // instead of pressing the default or cancel button.
      if (c->dropped && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
        code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_SETFONT:
      c->font = reinterpret_cast<HFONT>(wParam);
      if (c->edit) SendMessageA(c->edit, WM_SETFONT, wParam, lParam);
      if (lParam) Redraw(hwnd);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(c->font);
    case WM_SETTEXT:
      return SetText(hwnd, c, wParam, lParam);
    case WM_GETTEXT:
      return GetText(c, wParam, lParam);
    case WM_GETTEXTLENGTH:
      if (c->edit) return SendMessageA(c->edit, WM_GETTEXTLENGTH, 0, 0);
      return c->list.Valid(c->cur) ? static_cast<LRESULT>(c->list.items[c->cur].text.size()) : 0;
    case WM_COMMAND:
      EditCommand(hwnd, c, wParam, lParam);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
      // WS_VSCROLL and WS_HSCROLL are the list's: the box reserves and draws no frame of its own.
      return 0;
    case WM_ENABLE:
      Redraw(hwnd);
      return 0;
    case WM_PAINT:
      return pel::ctl::Paint(hwnd, [&](HDC dc) { Paint(hwnd, c, dc); });
    case WM_SETFOCUS:
      SetFocusTo(hwnd, c);
      return 0;
    case WM_KILLFOCUS:
      KillFocus(hwnd, c, reinterpret_cast<HWND>(wParam));
      return 0;
    case WM_LBUTTONDOWN:
      ButtonDown(hwnd, c, GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONDBLCLK:
      if (Kind(hwnd) == CBS_SIMPLE && ItemAt(hwnd, c, GET_Y_LPARAM(lParam)) >= 0) Notify(hwnd, CBN_DBLCLK);
      return 0;
    case WM_KEYDOWN:
      KeyDown(hwnd, c, wParam);
      return 0;
    case WM_CHAR:
      return Char(hwnd, c, wParam, lParam);
  }
  return ComboMessage(hwnd, c, msg, wParam, lParam);
}

// The dropped list: painted from its box's items; clicks on it go to the box at the box's
// coordinates.
LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto box = reinterpret_cast<HWND>(GetWindowLongPtrA(hwnd, 0));
  // The state is looked up afresh for each message, so the pop-up never holds a pointer that
  // outlives the box.
  Combo* c = box ? pel::ctl::StateOf<Combo>(box) : nullptr;
  if (!c) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      return pel::ctl::Paint(hwnd, [&](HDC dc) {
        RECT r;
        GetClientRect(hwnd, &r);
        HGDIOBJ old = SelectObject(dc, pel::ctl::FontOr(c->font));
        SetBkMode(dc, TRANSPARENT);
        PaintList(box, c, dc, r, 0);
        SelectObject(dc, old);
      });
    case WM_MOUSEACTIVATE:
      // A click on the list must not activate the pop-up: the box would lose the focus, and
      // KillFocus would close the list before the click chose a row.
      return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // The pop-up's top edge lies at the bottom of the field, so with a 19 pixel field its y 1
      // becomes 20 in the box, which ItemAt reads as the first row shown.
      MapWindowPoints(hwnd, box, &p, 1);
      return SendMessageA(box, msg, wParam, MAKELPARAM(p.x, p.y));
    }
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

namespace pel::ctl {
// CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive, from which a simple box's CBN_DBLCLK comes.
void RegisterComboBox() { RegisterControl(WC_COMBOBOXA, ComboProc, CS_DBLCLKS | CS_PARENTDC); }
}  // namespace pel::ctl
