// The list view: rows of items with sub-item texts, shown as a report with a header, as a
// plain list, or as a grid of large icons. Texts and images may be asked of the parent on
// demand (LVN_GETDISPINFO); report rows may be drawn by the parent (LVS_OWNERDRAWFIXED).
// Every state change is offered (LVN_ITEMCHANGING) and announced (LVN_ITEMCHANGED). The column
// headings are a header child (id 0): a click on one is reported as LVN_COLUMNCLICK, a dragged
// divider changes the column's width, and the header's own notices reach the view's parent
// too; sorting is the parent's, through LVM_SORTITEMS. The vertical scroll bar is a
// "ScrollBar" child that reports to the view.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common.h"
#include "user/commctrl.h"
#include "win32/codepage.h"
#include "win32/strings.h"

namespace {

// The bar's width, the width of an icon-mode cell and the space on each side of a text, in pixels.
// Painting, hit testing and rectangles share them and must agree.
constexpr int kBarWidth = 16, kIconCellW = 75, kLabelPad = 4;

// One row. `text` is not used while `textCallback` is set, and `image` may be I_IMAGECALLBACK;
// Resolve turns both into real values. `state` should be changed through SetState, so that the
// parent is asked and told.
struct Item {
  bool textCallback = false;
  std::string text;
  int image = 0;
  LPARAM lParam = 0;
  UINT state = 0;
  int indent = 0;
  // Sub-item n is at sub[n - 1]. The vector grows when a text is set and may be shorter than the
  // columns; what is absent reads as empty.
  std::vector<std::string> sub;  // sub-item texts from column 1 on
};

// `subItem` names the text the column shows and need not equal the column's position. The width is
// kept at 0 or more by the code that sets it.
struct Column {
  int fmt = LVCFMT_LEFT, cx = 60, subItem = 0;
  std::string text;
};

// The state of one list view, attached in WM_NCCREATE. Focus and selection are not kept here but
// as bits in each item's `state`, so finding the focused item means a search with NextItem. The
// image lists are destroyed with the view unless LVS_SHAREIMAGELISTS is set; the font stays the
// caller's. CLR_DEFAULT stands for the system colour.
struct View {
  std::vector<Item> items;
  std::vector<Column> columns;
  HIMAGELIST normal = nullptr, small = nullptr, stateList = nullptr;
  COLORREF bk = CLR_DEFAULT, text = CLR_DEFAULT, textBk = CLR_DEFAULT;
  DWORD exStyle = 0;
  UINT callbackMask = 0;
  // A row, not an item: with 4 icons to a row, `top` 2 means that item 8 comes first.
  int top = 0;  // first visible row
  // The selection mark, an item index or -1. Insert and Delete shift it with the items.
  int mark = -1;
  bool focused = false;
  HFONT font = nullptr;
  HWND bar = nullptr, header = nullptr;
  bool syncing = false;  // the view itself is changing the header
  // Set while the left button is down on an item and no drag has begun; `downAt` and `downItem`
  // keep where the press was.
  bool dragArmed = false;
  POINT downAt{};
  int downItem = -1;
};

DWORD Style(HWND hwnd) { return GetWindowLongA(hwnd, GWL_STYLE); }
// The view types are values within a mask, not separate bits, and LVS_ICON is 0, so they have to
// be compared and not tested with &.
DWORD Type(HWND hwnd) { return Style(hwnd) & LVS_TYPEMASK; }
bool Report(HWND hwnd) { return Type(hwnd) == LVS_REPORT; }
bool IconMode(HWND hwnd) { return Type(hwnd) == LVS_ICON; }

int FontHeight(View* v) { return pel::ctl::FontHeight(v->font); }

// Measures outside of painting, on a memory DC with the view's font. The old font goes back before
// the DC is deleted, since a font should not be left selected in it.
int TextWidth(View* v, const std::string& s) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, pel::ctl::FontOr(v->font));
  SIZE sz{};
  GetTextExtentPoint32A(dc, s.c_str(), static_cast<int>(s.size()), &sz);
  SelectObject(dc, old);
  DeleteDC(dc);
  return static_cast<int>(sz.cx);
}

bool HeaderShown(HWND hwnd) { return Report(hwnd) && !(Style(hwnd) & LVS_NOCOLUMNHEADER); }

int HeaderHeight(HWND hwnd, View* v) {
  // 0 when there is no header to show, so callers can use the result as the top of the body in any
  // mode.
  if (!HeaderShown(hwnd) || !v->header) return 0;
  RECT r{0, 0, 0, 0};
  GetClientRect(hwnd, &r);
  WINDOWPOS pos{};
  HDLAYOUT layout{&r, &pos};
  // HDM_LAYOUT has the header work out its own height for this client width; the window itself is
  // not moved by it.
  return SendMessageA(v->header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout)) ? pos.cy : 0;
}

// The header over the body, shown in report mode only.
void PlaceHeader(HWND hwnd, View* v) {
  if (!v->header) return;
  bool shown = HeaderShown(hwnd);
  if (shown) {
    RECT r;
    GetClientRect(hwnd, &r);
    // Moved without repainting, as Redraw invalidates the view after the layout is done.
    MoveWindow(v->header, 0, 0, r.right, HeaderHeight(hwnd, v), FALSE);
  }
  // SW_SHOWNA shows the header without activating it, so the focus stays where it was.
  if (shown != (IsWindowVisible(v->header) != FALSE)) ShowWindow(v->header, shown ? SW_SHOWNA : SW_HIDE);
}

// Mirrors a column into the header: `msg` is HDM_INSERTITEMA, HDM_SETITEMA or HDM_DELETEITEM.
void SyncHeader(View* v, UINT msg, int index) {
  if (!v->header) return;
  // The header sends its notices to the view while SendMessageA runs, and HeaderNotify drops them
  // while this flag is set. Without it the parent would hear changes made by program as if they
  // came from the header.
  v->syncing = true;
  HDITEMA h{};
  // For a deletion the column is already gone from `columns`, so it must not be read. For the
  // other two messages the column must be in place before this call.
  if (msg != HDM_DELETEITEM) {
    const Column& c = v->columns[index];
    h.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
    h.cxy = c.cx;
    h.pszText = const_cast<char*>(c.text.c_str());
    // Only the alignment bits are carried over; they have the same values for list view columns
    // and header items.
    h.fmt = HDF_STRING | (c.fmt & LVCFMT_JUSTIFYMASK);
  }
  SendMessageA(v->header, msg, static_cast<WPARAM>(index), msg == HDM_DELETEITEM ? 0 : reinterpret_cast<LPARAM>(&h));
  v->syncing = false;
}

int RowHeight(HWND hwnd, View* v) {
  int h = FontHeight(v) + 3;
  if (IconMode(hwnd)) {
    int cx = 32, cy = 32;
    if (v->normal) ImageList_GetIconSize(v->normal, &cx, &cy);
    // The icon, two lines of label and 8 pixels of space: a 32-pixel icon with a 12-pixel font
    // gives 64.
    return cy + 2 * FontHeight(v) + 8;
  }
  int cx, cy;
  // A row is as high as the larger of text and small icon: a 12-pixel font gives 15, and a
  // 16-pixel icon raises that to 17.
  if (v->small && ImageList_GetIconSize(v->small, &cx, &cy)) h = std::max(h, cy + 1);
  return h;
}

int PerRow(HWND hwnd) {
  if (!IconMode(hwnd)) return 1;
  RECT r;
  GetClientRect(hwnd, &r);
  // The bar's width is taken off whether or not it shows. Otherwise its appearance could change
  // the number of icons per row, and with it the need for a bar. A client width of 316 gives (316
  // - 16) / 75 = 4.
  return std::max<int>(1, (r.right - kBarWidth) / kIconCellW);
}

int Rows(HWND hwnd, View* v) {
  int per = PerRow(hwnd);
  // Rounded up, so a last row that is partly filled counts: 9 items at 4 per row are 3 rows.
  return (static_cast<int>(v->items.size()) + per - 1) / per;
}

// The client area without the header and, while it is visible, the scroll bar. Coordinates stay
// those of the client area, so `top` is the header's height and not 0.
RECT Body(HWND hwnd, View* v) {
  RECT r;
  GetClientRect(hwnd, &r);
  r.top = HeaderHeight(hwnd, v);
  if (v->bar && IsWindowVisible(v->bar)) r.right -= kBarWidth;
  return r;
}

// Whole rows that fit, at least 1 even if the header covers the view; a row cut off at the bottom
// does not count.
int PerPage(HWND hwnd, View* v) {
  RECT b = Body(hwnd, v);
  return std::max(1, static_cast<int>(b.bottom - b.top) / std::max(1, RowHeight(hwnd, v)));
}

// The cast to int makes an index of -1, passed as a WPARAM, fail the first test.
bool Valid(View* v, WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < static_cast<int>(v->items.size()); }

// The whole cell of item i in client coordinates.
RECT Bounds(HWND hwnd, View* v, int i) {
  RECT b = Body(hwnd, v);
  int h = RowHeight(hwnd, v), per = PerRow(hwnd);
  // Rows count from `top`, so scrolled-off items get rectangles outside the body. With 4 icons per
  // row and `top` 1, item 9 is in row 2 - 1 = 1, column 1, which spans x 75 to 150.
  int row = i / per - v->top, col = i % per;
  if (IconMode(hwnd)) return RECT{col * kIconCellW, b.top + row * h, (col + 1) * kIconCellW, b.top + (row + 1) * h};
  int width = 0;
  for (auto& c : v->columns) width += c.cx;
  // A report row is as wide as its columns together; in a list, or in a report without columns, it
  // spans the body.
  if (!Report(hwnd) || v->columns.empty()) width = b.right;
  return RECT{0, b.top + row * h, width, b.top + (row + 1) * h};
}

// The sum of the widths before `column`. Passing the number of columns gives the full width, which
// ViewRect uses.
int ColumnLeft(View* v, int column) {
  int x = 0;
  for (int c = 0; c < column && c < static_cast<int>(v->columns.size()); ++c) x += v->columns[c].cx;
  return x;
}

// Lays out header and scroll bar and brings `top` into range, in any order of earlier changes to
// items, size, font or style. Returns at once until Create has made the bar.
void UpdateBar(HWND hwnd, View* v) {
  if (!v->bar) return;
  int rows = Rows(hwnd, v), page = PerPage(hwnd, v);
  bool need = rows > page && !(Style(hwnd) & LVS_NOSCROLL);
  RECT r;
  GetClientRect(hwnd, &r);
  PlaceHeader(hwnd, v);
  int top = HeaderHeight(hwnd, v);
  if (need != (IsWindowVisible(v->bar) != FALSE)) ShowWindow(v->bar, need ? SW_SHOWNA : SW_HIDE);
  MoveWindow(v->bar, r.right - kBarWidth, top, kBarWidth, std::max<int>(0, r.bottom - top), FALSE);
  // With 30 rows and 10 to a page, `top` is at most 20, so the last page is full. It must be
  // clamped before it goes into the scroll info.
  v->top = std::clamp(v->top, 0, std::max(0, rows - PerPage(hwnd, v)));
  SCROLLINFO si{sizeof si, SIF_ALL, 0, std::max(0, rows - 1), static_cast<UINT>(PerPage(hwnd, v)), v->top, 0};
  SetScrollInfo(v->bar, SB_CTL, &si, TRUE);
  // The view's own vertical scroll data gets the same values as the child bar, so a query on
  // either window gives one answer.
  SetScrollInfo(hwnd, SB_VERT, &si, FALSE);
}

void Redraw(HWND hwnd, View* v) {
  // First the layout, since it may change `top`, then the repaint that uses it.
  UpdateBar(hwnd, v);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Sends a notice about an item with no state change in it; the result is the parent's answer. Item
// -1 means none.
LRESULT Note(HWND hwnd, UINT code, int item, int sub = 0, POINT at = {}) {
  NMLISTVIEW n{};
  n.iItem = item;
  n.iSubItem = sub;
  n.ptAction = at;
  return pel::ctl::SendNotify(hwnd, code, &n.hdr);
}

// The text and image of an item, asked of the parent where the item holds a callback.
void Resolve(HWND hwnd, View* v, int i, int sub, std::string* text, int* image) {
  // Either result pointer may be null when the caller does not want that part. The parent is asked
  // for a callback value of the item itself; sub-item texts come from storage, and an index past
  // the stored ones gives an empty text.
  Item& it = v->items[i];
  bool askText = text && sub == 0 ? it.textCallback : false;
  bool askImage = image && sub == 0 && it.image == I_IMAGECALLBACK;
  if (text && sub > 0) *text = sub - 1 < static_cast<int>(it.sub.size()) ? it.sub[sub - 1] : std::string();
  if (text && sub == 0 && !askText) *text = it.text;
  if (image && !askImage) *image = it.image;
  if (!askText && !askImage) return;
  // The buffer has a few bytes more than the 260 the parent is told of.
  char buf[264] = {};
  NMLVDISPINFOA d{};
  d.item.mask = (askText ? LVIF_TEXT : 0) | (askImage ? LVIF_IMAGE : 0);
  d.item.iItem = i;
  d.item.iSubItem = sub;
  d.item.pszText = buf;
  d.item.cchTextMax = 260;
  d.item.lParam = it.lParam;
  d.item.state = it.state;
  pel::ctl::SendNotify(hwnd, LVN_GETDISPINFOA, &d.hdr);
  // The parent may fill the buffer or point pszText at a string of its own, so the pointer is read
  // back and the text copied at once. A null pointer counts as empty.
  if (askText) *text = d.item.pszText ? std::string(d.item.pszText) : std::string();
  if (askImage) *image = d.item.iImage;
  // With LVIF_DI_SETITEM the parent lets the view keep the answer. The text then stops being a
  // callback, and a real image index replaces I_IMAGECALLBACK, so neither is asked for again.
  if (d.item.mask & LVIF_DI_SETITEM) {
    if (askText) it.text = *text, it.textCallback = false;
    if (askImage) it.image = *image;
  }
}

// Changes the states of item i under `mask`, as offered to and announced to the parent.
bool SetState(HWND hwnd, View* v, int i, UINT state, UINT mask) {
  // Bits outside `mask` stay as they were. For an item focused and selected (1 | 2), state 0 with
  // mask 2 gives 1: still focused, no longer selected.
  UINT old = v->items[i].state, now = (old & ~mask) | (state & mask);
  // No change counts as success and sends no notices.
  if (now == old) return true;
  NMLISTVIEW n{};
  n.iItem = i;
  n.uChanged = LVIF_STATE;
  n.uOldState = old;
  n.uNewState = now;
  n.lParam = v->items[i].lParam;
  // A nonzero answer refuses the change; the state is then untouched and the caller gets false.
  if (pel::ctl::SendNotify(hwnd, LVN_ITEMCHANGING, &n.hdr)) return false;
  // The parent may have deleted items while it handled the notice, so the index is tested again
  // before it is used.
  if (!Valid(v, i)) return false;
  v->items[i].state = now;
  RECT r = Bounds(hwnd, v, i);
  InvalidateRect(hwnd, &r, TRUE);
  n.hdr = NMHDR{};
  pel::ctl::SendNotify(hwnd, LVN_ITEMCHANGED, &n.hdr);
  return true;
}

// Item i takes the focus; with single selection (or `only`) it is the one item selected.
void FocusItem(HWND hwnd, View* v, int i, bool select, bool only) {
  if (!Valid(v, i)) return;
  // The others are cleared before item i is set, each through SetState with its own notices. The
  // count is read anew at each step, since a handler can change the list.
  for (int k = 0; k < static_cast<int>(v->items.size()); ++k) {
    if (k == i) continue;
    // Without `only` and with multiple selection allowed, the other items lose just the focus and
    // stay selected.
    UINT clear = LVIS_FOCUSED | (only || (Style(hwnd) & LVS_SINGLESEL) ? LVIS_SELECTED : 0);
    if (v->items[k].state & clear) SetState(hwnd, v, k, 0, clear);
  }
  // When `select` is false the selection bit is left out of the mask too, so the item keeps
  // whatever selection it had.
  SetState(hwnd, v, i, LVIS_FOCUSED | (select ? LVIS_SELECTED : 0), LVIS_FOCUSED | (select ? LVIS_SELECTED : 0));
  v->mark = i;
}

void EnsureVisible(HWND hwnd, View* v, int i) {
  if (!Valid(v, i)) return;
  // Works in rows, since `top` is one: in icon mode all items of a row share the answer. A row
  // below the page becomes the last one shown: row 12 with 10 to a page gives `top` 3.
  int row = i / PerRow(hwnd), page = PerPage(hwnd, v);
  if (row < v->top) v->top = row;
  else if (row >= v->top + page) v->top = row - page + 1;
  Redraw(hwnd, v);
}


void PaintItem(HWND hwnd, View* v, HDC dc, int i) {
  RECT cell = Bounds(hwnd, v, i);
  Item& it = v->items[i];
  // A selection in a view without the focus is drawn when LVS_SHOWSELALWAYS is set; the item's
  // state is the same either way.
  bool sel = (it.state & LVIS_SELECTED) && (v->focused || (Style(hwnd) & LVS_SHOWSELALWAYS));
  bool focus = v->focused && (it.state & LVIS_FOCUSED);
  if (Report(hwnd) && (Style(hwnd) & LVS_OWNERDRAWFIXED)) {
    // The parent draws the whole row, sub-items included. It is given the selected state even
    // where the view itself would not show it, and the item's lParam as its data.
    DRAWITEMSTRUCT di{ODT_LISTVIEW, static_cast<UINT>(GetDlgCtrlID(hwnd)), static_cast<UINT>(i), ODA_DRAWENTIRE,
                      ((it.state & LVIS_SELECTED) ? ODS_SELECTED : 0u) | (focus ? ODS_FOCUS : 0u), hwnd, dc, cell,
                      static_cast<ULONG_PTR>(it.lParam)};
    SendMessageA(GetParent(hwnd), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    return;
  }
  COLORREF fg = v->text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : v->text;
  std::string text;
  int image = -1;
  // May send LVN_GETDISPINFO, so a parent must be ready to answer while the view paints.
  Resolve(hwnd, v, i, 0, &text, &image);
  UINT blend = sel ? ILD_SELECTED : ILD_NORMAL;
  // The highlight is grey with ordinary text while another window has the focus.
  COLORREF selBk = GetSysColor(v->focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
  COLORREF selFg = GetSysColor(v->focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  if (IconMode(hwnd)) {
    int cx = 32, cy = 32;
    if (v->normal) ImageList_GetIconSize(v->normal, &cx, &cy);
    if (v->normal && image >= 0) ImageList_Draw(v->normal, image, dc, cell.left + (kIconCellW - cx) / 2, cell.top + 2, ILD_TRANSPARENT | blend);
    RECT label{cell.left + 2, cell.top + cy + 4, cell.right - 2, cell.bottom - 2};
    RECT calc = label;
    // DT_CALCRECT measures the wrapped label without drawing it, so that highlight and focus mark
    // fit the text and not the cell. In a cell 75 wide, a label 30 wide is backed from x 21 to 53.
    DrawTextA(dc, text.c_str(), -1, &calc, DT_CALCRECT | DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    int w = std::min<int>(calc.right - calc.left, label.right - label.left);
    RECT back{cell.left + (kIconCellW - w) / 2 - 1, label.top, cell.left + (kIconCellW + w) / 2 + 1,
              std::min(label.bottom, calc.bottom)};
    if (sel) FillRect(dc, &back, GetSysColorBrush(v->focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    SetTextColor(dc, sel ? selFg : fg);
    DrawTextA(dc, text.c_str(), -1, &label, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (focus) DrawFocusRect(dc, &back);
    return;
  }
  int x = cell.left + 2;
  // The right edge for the item's own text: the first column's width in a report, otherwise that
  // of the cell.
  int first = Report(hwnd) && !v->columns.empty() ? v->columns[0].cx : cell.right;
  int cx = 0, cy = 0;
  if (v->small && ImageList_GetIconSize(v->small, &cx, &cy)) {
    if (image >= 0) ImageList_Draw(v->small, image, dc, x, cell.top + (cell.bottom - cell.top - cy) / 2, ILD_TRANSPARENT | blend);
    // The space for an icon is kept even when the item has none, so the texts stay lined up.
    x += cx + 2;
  }
  bool fullRow = Report(hwnd) && (v->exStyle & LVS_EX_FULLROWSELECT);
  SIZE ext{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &ext);
  // The highlight covers the full row with LVS_EX_FULLROWSELECT. Otherwise it fits the text with
  // its padding and ends at the first column's edge at the latest.
  RECT label{x, cell.top, fullRow ? cell.right : std::min<LONG>(first, x + ext.cx + 2 * kLabelPad), cell.bottom};
  if (sel) {
    HBRUSH b = CreateSolidBrush(selBk);
    FillRect(dc, &label, b);
      DeleteObject(b);
  }
  SetTextColor(dc, sel ? selFg : fg);
  RECT tr{x + kLabelPad, cell.top, first - kLabelPad, cell.bottom};
  DrawTextA(dc, pel::ctl::FitText(dc, text, tr.right - tr.left).c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (focus) DrawFocusRect(dc, &label);
  if (!Report(hwnd)) return;
  int left = first;
  // Starts at 1, because the first column shows the item's own text, drawn above.
  for (size_t c = 1; c < v->columns.size(); ++c) {
    std::string sub;
    Resolve(hwnd, v, i, v->columns[c].subItem, &sub, nullptr);
    RECT sr{left + kLabelPad, cell.top, left + v->columns[c].cx - kLabelPad, cell.bottom};
    UINT align = v->columns[c].fmt & LVCFMT_RIGHT ? DT_RIGHT : v->columns[c].fmt & LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
    // Without full-row selection the highlight does not reach these columns, so their text keeps
    // the ordinary colour.
    SetTextColor(dc, sel && fullRow ? selFg : fg);
    DrawTextA(dc, pel::ctl::FitText(dc, sub, sr.right - sr.left).c_str(), -1, &sr, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    left += v->columns[c].cx;
  }
}

void Paint(HWND hwnd, View* v, HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  COLORREF bk = v->bk == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : v->bk;
  // Colours can change between paints, so the brush is made for this one fill and deleted right
  // after.
  HBRUSH brush = CreateSolidBrush(bk);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  HGDIOBJ old = SelectObject(dc, pel::ctl::FontOr(v->font));
  SetBkMode(dc, TRANSPARENT);
  // One row more than the page, to draw the one cut off at the bottom. With 4 per row, `top` 2 and
  // 3 rows to a page, items 8 to 23 are drawn.
  int per = PerRow(hwnd), first = v->top * per, last = first + (PerPage(hwnd, v) + 1) * per;
  for (int i = first; i < last && i < static_cast<int>(v->items.size()); ++i) PaintItem(hwnd, v, dc, i);
  SelectObject(dc, old);
}

// Item, sub-item and part under a point; -1 and LVHT_NOWHERE when none.
int HitTest(HWND hwnd, View* v, POINT p, UINT* flags, int* sub) {
  *flags = LVHT_NOWHERE;
  if (sub) *sub = 0;
  RECT body = Body(hwnd, v);
  // Points on the header belong to no item.
  if (p.y < body.top) return -1;
  if (p.y >= body.bottom) {
    *flags = LVHT_BELOW;
    return -1;
  }
  int h = RowHeight(hwnd, v), per = PerRow(hwnd);
  // With the body at 20, rows of 17 and `top` 3, y 60 is (60 - 20) / 17 = 2 rows down: row 5.
  int row = v->top + (p.y - body.top) / std::max(1, h);
  int col = IconMode(hwnd) ? p.x / kIconCellW : 0;
  // Right of the last icon column a point would otherwise count as an item of the next row. The
  // test for negative x is needed because the division rounds toward zero.
  if (col >= per || p.x < 0) return -1;
  int i = row * per + col;
  if (!Valid(v, i)) return -1;
  RECT cell = Bounds(hwnd, v, i);
  // Rejects the space right of the last column in a report, where the row exists but no cell does.
  if (!PtInRect(&cell, p)) return -1;
  *flags = LVHT_ONITEMLABEL;
  int cx = 0, cy = 0;
  // The limits match those ItemRect gives for LVIR_ICON, so that both messages agree on where the
  // icon ends.
  if (!IconMode(hwnd) && v->small && ImageList_GetIconSize(v->small, &cx, &cy) && p.x < cell.left + 2 + cx) *flags = LVHT_ONITEMICON;
  if (IconMode(hwnd) && v->normal && ImageList_GetIconSize(v->normal, &cx, &cy) && p.y < cell.top + cy + 4) *flags = LVHT_ONITEMICON;
  // Gives the position of the column under the point, not its `subItem`. A point outside the
  // columns leaves 0.
  if (sub && Report(hwnd))
    for (size_t c = 0, x = 0; c < v->columns.size(); x += v->columns[c].cx, ++c)
      if (p.x >= static_cast<int>(x) && p.x < static_cast<int>(x) + v->columns[c].cx) *sub = static_cast<int>(c);
  return i;
}

int NextItem(HWND hwnd, View* v, int start, UINT flags) {
  int n = static_cast<int>(v->items.size()), per = PerRow(hwnd);
  // An item must have all the states asked for; with none asked for, each item matches.
  UINT want = flags & (LVNI_SELECTED | LVNI_FOCUSED);
  auto ok = [&](int i) { return (v->items[i].state & want) == want; };
  if (flags & (LVNI_ABOVE | LVNI_BELOW | LVNI_TOLEFT | LVNI_TORIGHT)) {
    // Directions are steps in the index: above and below move by a whole row, left and right by
    // one item, which also passes from one row to the next. If several are given, above wins, then
    // below, then left.
    int step = (flags & LVNI_ABOVE) ? -per : (flags & LVNI_BELOW) ? per : (flags & LVNI_TOLEFT) ? -1 : 1;
    for (int i = start + step; i >= 0 && i < n; i += step)
      if (ok(i)) return i;
    return -1;
  }
  // The start itself is left out, and -1 searches from the first item. The search does not go
  // round.
  for (int i = std::max(start + 1, 0); i < n; ++i)
    if (ok(i)) return i;
  return -1;
}

void CopyText(const std::string& text, LPSTR out, int size) {
  if (!out || size <= 0) return;
  // lstrcpynA counts the terminator in `size` and cuts a longer text: with size 4, "abcdef"
  // becomes "abc".
  lstrcpynA(out, text.c_str(), size);
}

int Insert(HWND hwnd, View* v, const LVITEMA* in) {
  if (!in) return -1;
  Item it;
  if (in->mask & LVIF_TEXT) {
    // LPSTR_TEXTCALLBACKA is a marker value and not a string, so it must be compared before
    // anything reads the pointer.
    it.textCallback = in->pszText == LPSTR_TEXTCALLBACKA;
    if (!it.textCallback && in->pszText) it.text = in->pszText;
  }
  if (in->mask & LVIF_IMAGE) it.image = in->iImage;
  if (in->mask & LVIF_PARAM) it.lParam = in->lParam;
  // Focus and selection are held back here and set further down through SetState, so the parent
  // hears of them like any other change.
  if (in->mask & LVIF_STATE) it.state = in->state & in->stateMask & ~(LVIS_FOCUSED | LVIS_SELECTED);
  if (in->mask & LVIF_INDENT) it.indent = in->iIndent;
  int n = static_cast<int>(v->items.size());
  // An index past the end appends, and a negative one inserts at the front.
  int at = std::clamp(in->iItem, 0, n);
  DWORD sort = Style(hwnd) & (LVS_SORTASCENDING | LVS_SORTDESCENDING);
  // In a sorted view the place asked for is ignored. The new item goes after those with an equal
  // text: in ascending order "b" goes between "a" and "c", at 1. A text held as a callback is not
  // known yet, so such an item keeps the place asked for.
  if (sort && !it.textCallback) {
    at = 0;
    while (at < n) {
      int c = lstrcmpA(v->items[at].text.c_str(), it.text.c_str());
      if ((sort & LVS_SORTASCENDING) ? c > 0 : c < 0) break;
      ++at;
    }
  }
  v->items.insert(v->items.begin() + at, it);
  // Keeps the mark on the same item, which has moved down by one.
  if (v->mark >= at) ++v->mark;
  Note(hwnd, LVN_INSERTITEM, at);
  // Comes after LVN_INSERTITEM, so the parent knows of the item before its state changes.
  if ((in->mask & LVIF_STATE) && (in->stateMask & (LVIS_FOCUSED | LVIS_SELECTED)))
    SetState(hwnd, v, at, in->state, in->stateMask & (LVIS_FOCUSED | LVIS_SELECTED));
  Redraw(hwnd, v);
  return at;
}

BOOL SetItem(HWND hwnd, View* v, const LVITEMA* in) {
  if (!in || !Valid(v, in->iItem)) return FALSE;
  Item& it = v->items[in->iItem];
  if (in->iSubItem > 0) {
    if (!(in->mask & LVIF_TEXT)) return TRUE;
    // Sub-items may be set in any order: setting sub-item 3 first makes three entries, the first
    // two empty.
    if (static_cast<int>(it.sub.size()) < in->iSubItem) it.sub.resize(static_cast<size_t>(in->iSubItem));
    it.sub[in->iSubItem - 1] = in->pszText && in->pszText != LPSTR_TEXTCALLBACKA ? in->pszText : "";
  } else {
    if (in->mask & LVIF_TEXT) {
      it.textCallback = in->pszText == LPSTR_TEXTCALLBACKA;
      it.text = !it.textCallback && in->pszText ? in->pszText : "";
    }
    if (in->mask & LVIF_IMAGE) it.image = in->iImage;
    if (in->mask & LVIF_PARAM) it.lParam = in->lParam;
    if (in->mask & LVIF_INDENT) it.indent = in->iIndent;
    // Goes through SetState, so the parent may refuse the state while the other fields are still
    // stored.
    if (in->mask & LVIF_STATE) SetState(hwnd, v, in->iItem, in->state, in->stateMask);
  }
  RECT r = Bounds(hwnd, v, in->iItem);
  InvalidateRect(hwnd, &r, TRUE);
  return TRUE;
}

BOOL GetItem(HWND hwnd, View* v, LVITEMA* out) {
  if (!out || !Valid(v, out->iItem)) return FALSE;
  Item& it = v->items[out->iItem];
  if (out->mask & LVIF_TEXT) {
    std::string text;
    // Reading the text of a callback item asks the parent, so the caller gets the text that is
    // shown.
    Resolve(hwnd, v, out->iItem, out->iSubItem, &text, nullptr);
    CopyText(text, out->pszText, out->cchTextMax);
  }
  // The stored value, which may be I_IMAGECALLBACK; the parent is not asked here.
  if (out->mask & LVIF_IMAGE) out->iImage = it.image;
  if (out->mask & LVIF_PARAM) out->lParam = it.lParam;
  if (out->mask & LVIF_STATE) out->state = it.state & out->stateMask;
  if (out->mask & LVIF_INDENT) out->iIndent = it.indent;
  return TRUE;
}

bool Delete(HWND hwnd, View* v, int i) {
  if (!Valid(v, i)) return false;
  NMLISTVIEW n{};
  n.iItem = i;
  n.lParam = v->items[i].lParam;
  // Sent while the item still exists and with its lParam, so the parent can free what belongs to
  // it.
  pel::ctl::SendNotify(hwnd, LVN_DELETEITEM, &n.hdr);
  // The handler may itself have removed items, so the index is tested again before erasing.
  if (!Valid(v, i)) return false;
  v->items.erase(v->items.begin() + i);
  // The mark is dropped with its item, or moves up by one when an earlier item goes.
  if (v->mark == i) v->mark = -1;
  else if (v->mark > i) --v->mark;
  Redraw(hwnd, v);
  return true;
}

// Used for LVM_DELETEALLITEMS and again in WM_DESTROY, so the parent hears of items that are left
// when the window closes. The items keep their indices during the notices and are cleared
// afterwards.
void DeleteAll(HWND hwnd, View* v) {
  NMLISTVIEW n{};
  n.iItem = -1;
  // A parent that answers TRUE wants no LVN_DELETEITEM per item.
  bool each = !pel::ctl::SendNotify(hwnd, LVN_DELETEALLITEMS, &n.hdr);
  if (each)
    for (size_t i = 0; i < v->items.size(); ++i) {
      NMLISTVIEW d{};
      d.iItem = static_cast<int>(i);
      d.lParam = v->items[i].lParam;
      pel::ctl::SendNotify(hwnd, LVN_DELETEITEM, &d.hdr);
    }
  v->items.clear();
  v->top = 0;
  v->mark = -1;
  Redraw(hwnd, v);
}

int Find(HWND hwnd, View* v, int start, const LVFINDINFOA* f) {
  if (!f) return -1;
  int n = static_cast<int>(v->items.size());
  // The start is left out at first, and with LVFI_WRAP it is tried last: for 5 items and start 3
  // the order is 4, 0, 1, 2, 3. Start -1 covers the list from the top.
  for (int k = 1; k <= n; ++k) {
    int i = start + k;
    if (i >= n) {
      if (!(f->flags & LVFI_WRAP)) return -1;
      i -= n;
    }
    if (i < 0) continue;
    // A search by lParam does not look at the texts, even when a string is given as well.
    if (f->flags & LVFI_PARAM) {
      if (v->items[i].lParam == f->lParam) return i;
      continue;
    }
    if ((f->flags & (LVFI_STRING | LVFI_PARTIAL)) && f->psz) {
      std::string text;
      Resolve(hwnd, v, i, 0, &text, nullptr);
      size_t len = strlen(f->psz);
      // Both kinds ignore case. A partial match needs the text to begin with the string, so a text
      // shorter than it does not match.
      bool hit = (f->flags & LVFI_PARTIAL)
                     ? pel::cp932::LowerAscii(text).compare(0, len, pel::cp932::LowerAscii(f->psz)) == 0
                     : lstrcmpiA(text.c_str(), f->psz) == 0;
      if (hit) return i;
    }
  }
  return -1;
}

LRESULT Keys(HWND hwnd, View* v, WPARAM key) {
  NMLVKEYDOWN k{};
  k.wVKey = static_cast<WORD>(key);
  // The parent hears each key first, even in an empty view; its answer is not used. The count is
  // taken afterwards, as the handler may change the list.
  pel::ctl::SendNotify(hwnd, LVN_KEYDOWN, &k.hdr);
  int n = static_cast<int>(v->items.size());
  if (!n) return 0;
  // `page` counts items, not rows: 3 rows of 4 icons are 12.
  int at = NextItem(hwnd, v, -1, LVNI_FOCUSED), per = PerRow(hwnd), page = PerPage(hwnd, v) * per;
  if (at < 0) at = 0;
  int to = at;
  switch (key) {
    case VK_UP: to = at - per; break;
    case VK_DOWN: to = at + per; break;
    case VK_LEFT: to = IconMode(hwnd) ? at - 1 : at; break;
    case VK_RIGHT: to = IconMode(hwnd) ? at + 1 : at; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    // A page key moves by one row less than a page, to keep a row in view: 8 items for that page
    // of 12, or 9 in a report of 10 rows. It moves by at least one item.
    case VK_PRIOR: to = at - std::max(1, page - per); break;
    case VK_NEXT: to = at + std::max(1, page - per); break;
    case VK_SPACE:
      // Selects the focused item and leaves the others; pressing it again does not deselect.
      SetState(hwnd, v, at, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      return 0;
    case VK_RETURN:
      Note(hwnd, NM_RETURN, -1);
      return 0;
    default:
      return 0;
  }
  // The moves above may leave the list at either end; they stop at the first or last item.
  to = std::clamp(to, 0, n - 1);
  FocusItem(hwnd, v, to, true, true);
  EnsureVisible(hwnd, v, to);
  return 0;
}

// `track` is the thumb's position, of use for thumb codes; the wheel passes 0. A scroll that
// changes nothing causes no repaint.
void Scroll(HWND hwnd, View* v, int code, int track) {
  if (code == SB_ENDSCROLL) return;
  int top = pel::ctl::ScrolledTop(code, track, v->top, Rows(hwnd, v), PerPage(hwnd, v));
  if (top == v->top) return;
  v->top = top;
  Redraw(hwnd, v);
}

void Create(HWND hwnd, View* v) {
  // Both children start hidden and with sizes that do not matter: UpdateBar places them and shows
  // those that are needed.
  v->bar = CreateWindowExA(0, WC_SCROLLBARA, "", WS_CHILD | SBS_VERT, 0, 0, kBarWidth, 10, hwnd, nullptr, nullptr, nullptr);
  v->header = CreateWindowExA(0, WC_HEADERA, "", WS_CHILD | HDS_HORZ | HDS_FULLDRAG | (Style(hwnd) & LVS_NOSORTHEADER ? 0 : HDS_BUTTONS),
                              0, 0, 10, 10, hwnd, nullptr, nullptr, nullptr);
  UpdateBar(hwnd, v);
}

// What the header tells the view: the parent hears it first and may refuse a change or a drag.
LRESULT HeaderNotify(HWND hwnd, View* v, WPARAM wParam, LPARAM lParam) {
  auto* n = reinterpret_cast<NMHEADERA*>(lParam);
  // WM_NOTIFY may come from another child, so the sender is checked before anything past the
  // common header is read. It also guards the time in which the header is being created and not
  // yet stored.
  if (!n || n->hdr.hwndFrom != v->header || !v->header) return 0;
  if (v->syncing) return 0;
  HWND parent = GetParent(hwnd);
  LRESULT answer = parent ? SendMessageA(parent, WM_NOTIFY, wParam, lParam) : 0;
  bool refusable = n->hdr.code == HDN_ITEMCHANGINGA || n->hdr.code == HDN_BEGINTRACKA || n->hdr.code == HDN_TRACKA;
  // The nonzero answer goes back to the header, which then drops the change or the drag.
  if (refusable && answer) return answer;
  int c = n->iItem;
  if (c < 0 || c >= static_cast<int>(v->columns.size())) return 0;
  if (n->hdr.code == HDN_ITEMCHANGEDA && n->pitem && (n->pitem->mask & HDI_WIDTH)) {
    // The header already has the new width, so it is only stored here; sending it back would be a
    // needless round trip.
    v->columns[c].cx = std::max(0, n->pitem->cxy);
    Redraw(hwnd, v);
  } else if (n->hdr.code == HDN_ITEMCLICKA) {
    Note(hwnd, LVN_COLUMNCLICK, -1, c);
  } else if (n->hdr.code == HDN_DIVIDERDBLCLICKA) {
    // The view sends itself the message for fitting the column to its texts; the low word -1 is
    // read back as a signed value there.
    SendMessageA(hwnd, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(c), MAKELPARAM(LVSCW_AUTOSIZE, 0));
  }
  return 0;
}

// With LVS_SHAREIMAGELISTS the lists belong to the program and are left alone.
void ReleaseImageLists(HWND hwnd, View* v) {
  if (Style(hwnd) & LVS_SHAREIMAGELISTS) return;
  if (v->normal) ImageList_Destroy(v->normal);
  if (v->small) ImageList_Destroy(v->small);
  if (v->stateList) ImageList_Destroy(v->stateList);
}

void ButtonDown(HWND hwnd, View* v, UINT msg, LPARAM lParam) {
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (GetFocus() != hwnd) SetFocus(hwnd);
  // A press on the header's strip changes no selection here.
  if (p.y < HeaderHeight(hwnd, v)) return;  // the header's
  UINT flags;
  int i = HitTest(hwnd, v, p, &flags, nullptr);
  bool right = msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK;
  bool twice = msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK;
  if (i >= 0) {
    bool ctrl = GetKeyState(VK_CONTROL) < 0 && !(Style(hwnd) & LVS_SINGLESEL);
    // Ctrl and the left button flip this item's selection and give it the focus; other items stay
    // selected.
    if (ctrl && !right) SetState(hwnd, v, i, (v->items[i].state ^ LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    else if (!(right && (v->items[i].state & LVIS_SELECTED))) FocusItem(hwnd, v, i, true, true);
  } else if (!(Style(hwnd) & LVS_SINGLESEL) || !right) {
    for (int k = 0; k < static_cast<int>(v->items.size()); ++k)
      if (v->items[k].state & LVIS_SELECTED) SetState(hwnd, v, k, 0, LVIS_SELECTED);
  }
  if (!right && !twice) {
    v->dragArmed = i >= 0;
    v->downAt = p;
    v->downItem = i;
    // With the mouse captured, the button's release is seen even outside the window, so an armed
    // press cannot stay behind.
    SetCapture(hwnd);
  }
  // The click notices go last, when selection, focus and drag state are already settled and the
  // parent can read them.
  if (right) {
    if (twice) Note(hwnd, NM_RDBLCLK, i, 0, p);
    else Note(hwnd, NM_RCLICK, i, 0, p);
  } else if (twice) {
    Note(hwnd, NM_DBLCLK, i, 0, p);
  }
}

void MouseMove(HWND hwnd, View* v, WPARAM wParam, LPARAM lParam) {
  if (!v->dragArmed || !(wParam & MK_LBUTTON)) return;
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // A drag needs more than 4 pixels in either direction, so a slightly shaky click stays a click:
  // from x 100, 104 is not enough and 105 is.
  if (std::abs(p.x - v->downAt.x) > 4 || std::abs(p.y - v->downAt.y) > 4) {
    // Disarmed before the notice, so one press starts one drag. The capture is released first too,
    // leaving the parent able to take it for the drag.
    v->dragArmed = false;
    if (GetCapture() == hwnd) ReleaseCapture();
    // Reports the item and point of the press, not where the mouse is by now.
    Note(hwnd, LVN_BEGINDRAG, v->downItem, 0, v->downAt);
  }
}

void ButtonUp(HWND hwnd, View* v, LPARAM lParam) {
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (GetCapture() == hwnd) ReleaseCapture();
  // After a drag has begun the press is no longer armed but still has its item, so no NM_CLICK
  // follows.
  if (v->dragArmed || v->downItem < 0) {
    v->dragArmed = false;
    Note(hwnd, NM_CLICK, v->downItem, 0, p);
  }
  v->downItem = -1;
}

LRESULT SetImageList(HWND hwnd, View* v, WPARAM which, HIMAGELIST list) {
  HIMAGELIST* slot = which == LVSIL_NORMAL ? &v->normal : which == LVSIL_SMALL ? &v->small : which == LVSIL_STATE ? &v->stateList : nullptr;
  if (!slot) return 0;
  HIMAGELIST old = *slot;
  *slot = list;
  Redraw(hwnd, v);
  // The view no longer holds the old list: the caller gets it back and has to destroy or keep it.
  // A kind that is not known gives 0 and changes nothing.
  return reinterpret_cast<LRESULT>(old);
}

// An item's rectangle, or a part of it (the code in `out->left`), or a sub-item's (its column in
// `out->top`).
LRESULT ItemRect(HWND hwnd, View* v, UINT msg, WPARAM item, RECT* out) {
  if (!out || !Valid(v, item)) return FALSE;
  // The same structure carries the request in and the result out, so both codes are read before it
  // is written.
  int code = out->left, sub = out->top;
  RECT cell = Bounds(hwnd, v, static_cast<int>(item));
  int cx = 0, cy = 0;
  // Sub-item 0 is not taken here and is treated as the item itself below.
  if (msg == LVM_GETSUBITEMRECT && Report(hwnd) && sub > 0 && sub < static_cast<int>(v->columns.size())) {
    cell.left = ColumnLeft(v, sub);
    cell.right = cell.left + v->columns[sub].cx;
  } else if (IconMode(hwnd)) {
    if (v->normal) ImageList_GetIconSize(v->normal, &cx, &cy);
    if (code == LVIR_ICON) cell.bottom = cell.top + cy + 4;
    if (code == LVIR_LABEL) cell.top += cy + 4;
  } else {
    if (v->small) ImageList_GetIconSize(v->small, &cx, &cy);
    int first = Report(hwnd) && !v->columns.empty() ? v->columns[0].cx : cell.right;
    if (code == LVIR_ICON) cell.right = cell.left + 2 + cx;
    // The same offset as in PaintItem: with 16-pixel icons the label starts at 2 + 16 + 2 = 20,
    // without icons at 2.
    if (code == LVIR_LABEL) cell.left += 2 + (cx ? cx + 2 : 0), cell.right = first;
    if (code == LVIR_SELECTBOUNDS) cell.right = first;
  }
  *out = cell;
  return TRUE;
}

LRESULT ItemPosition(HWND hwnd, View* v, WPARAM item, POINT* out) {
  if (!out || !Valid(v, item)) return FALSE;
  RECT cell = Bounds(hwnd, v, static_cast<int>(item));
  *out = POINT{cell.left, cell.top};
  return TRUE;
}

LRESULT HitTestMessage(HWND hwnd, View* v, UINT msg, LVHITTESTINFO* h) {
  if (!h) return -1;
  int sub = 0;
  h->iItem = HitTest(hwnd, v, h->pt, &h->flags, msg == LVM_SUBITEMHITTEST ? &sub : nullptr);
  // The sub-item is written for LVM_SUBITEMHITTEST alone; for LVM_HITTEST the field keeps the
  // caller's value.
  if (msg == LVM_SUBITEMHITTEST) h->iSubItem = sub;
  return h->iItem;
}

LRESULT GetColumn(View* v, WPARAM at, LVCOLUMNA* c) {
  if (!c || static_cast<int>(at) < 0 || at >= v->columns.size()) return FALSE;
  const Column& col = v->columns[at];
  // Fields not named in the mask are left as the caller had them.
  if (c->mask & LVCF_FMT) c->fmt = col.fmt;
  if (c->mask & LVCF_WIDTH) c->cx = col.cx;
  if (c->mask & LVCF_SUBITEM) c->iSubItem = col.subItem;
  if (c->mask & LVCF_TEXT) CopyText(col.text, c->pszText, c->cchTextMax);
  return TRUE;
}

// LVM_SETCOLUMNA and LVM_INSERTCOLUMNA.
LRESULT PutColumn(HWND hwnd, View* v, UINT msg, WPARAM wParam, const LVCOLUMNA* c) {
  if (!c) return msg == LVM_SETCOLUMNA ? FALSE : -1;
  Column col;
  // An insertion past the end appends. For LVM_SETCOLUMNA the index is checked below, so there
  // `at` equals wParam.
  size_t at = std::min<size_t>(wParam, v->columns.size());
  if (msg == LVM_SETCOLUMNA) {
    if (wParam >= v->columns.size()) return FALSE;
    // Starting from the present column keeps the fields that the mask does not name.
    col = v->columns[wParam];
  } else {
    // A new column shows the sub-item of its own position unless the caller names another.
    col.subItem = static_cast<int>(at);
  }
  if (c->mask & LVCF_FMT) col.fmt = c->fmt;
  if (c->mask & LVCF_WIDTH) col.cx = std::max(0, c->cx);
  if (c->mask & LVCF_TEXT) col.text = c->pszText ? c->pszText : "";
  if (c->mask & LVCF_SUBITEM) col.subItem = c->iSubItem;
  // The first column is always left-aligned.
  if (msg == LVM_INSERTCOLUMNA && at == 0) col.fmt &= ~LVCFMT_JUSTIFYMASK;
  if (msg == LVM_SETCOLUMNA) v->columns[wParam] = col;
  else v->columns.insert(v->columns.begin() + static_cast<long>(at), col);
  // Follows the change to `columns`, because SyncHeader reads the column from there.
  SyncHeader(v, msg == LVM_SETCOLUMNA ? HDM_SETITEMA : HDM_INSERTITEMA, static_cast<int>(at));
  Redraw(hwnd, v);
  return msg == LVM_SETCOLUMNA ? TRUE : static_cast<LRESULT>(at);
}

LRESULT DeleteColumn(HWND hwnd, View* v, WPARAM at) {
  if (at >= v->columns.size()) return FALSE;
  // Only the column goes: the items keep their sub-item texts, and the other columns still show
  // the same ones.
  v->columns.erase(v->columns.begin() + static_cast<long>(at));
  SyncHeader(v, HDM_DELETEITEM, static_cast<int>(at));
  Redraw(hwnd, v);
  return TRUE;
}

LRESULT SetColumnWidth(HWND hwnd, View* v, WPARAM at, LPARAM lParam) {
  if (at >= v->columns.size()) return FALSE;
  // The low word is read as signed, because the two automatic widths are negative values.
  int cx = static_cast<short>(LOWORD(lParam));
  Column& col = v->columns[at];
  if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
    int widest = cx == LVSCW_AUTOSIZE_USEHEADER ? TextWidth(v, col.text) + 12 : 0;
    for (size_t i = 0; i < v->items.size(); ++i) {
      std::string t;
      // Goes over every item, shown or not, and may ask the parent for each callback text, which
      // can take time in a long list.
      Resolve(hwnd, v, static_cast<int>(i), col.subItem, &t, nullptr);
      // The padding PaintItem leaves on both sides and 2 pixels more, so the fitted text is not
      // cut: a text of 40 gives 50.
      widest = std::max(widest, TextWidth(v, t) + 2 * kLabelPad + 2);
    }
    // The last column takes what is left of the body: with a body 400 wide and the column starting
    // at 300, at least 100.
    if (cx == LVSCW_AUTOSIZE_USEHEADER && at + 1 == v->columns.size()) {
      RECT b = Body(hwnd, v);
      widest = std::max<int>(widest, b.right - ColumnLeft(v, static_cast<int>(at)));
    }
    cx = widest;
  }
  col.cx = std::max(0, cx);
  SyncHeader(v, HDM_SETITEMA, static_cast<int>(at));
  Redraw(hwnd, v);
  return TRUE;
}

LRESULT ViewRect(HWND hwnd, View* v, RECT* out) {
  if (!out) return FALSE;
  RECT all{0, 0, 0, 0};
  int per = PerRow(hwnd), h = RowHeight(hwnd, v), n = static_cast<int>(v->items.size());
  // The size of the whole content, not of the part in view. 9 items at 4 per row, 64 high, give
  // 300 by 192; with fewer items than fit in one row, the width covers just those.
  if (IconMode(hwnd)) all = RECT{0, 0, std::min(per, n) * kIconCellW, Rows(hwnd, v) * h};
  else all = RECT{0, 0, ColumnLeft(v, static_cast<int>(v->columns.size())), n * h};
  *out = all;
  return TRUE;
}

LRESULT SetItemState(HWND hwnd, View* v, WPARAM item, const LVITEMA* in) {
  if (!in) return FALSE;
  int i = static_cast<int>(item);
  // Index -1 applies the change to all items, each with its own notices, and gives TRUE even if
  // the parent refuses some.
  if (i == -1) {
    for (int k = 0; k < static_cast<int>(v->items.size()); ++k) SetState(hwnd, v, k, in->state, in->stateMask);
    return TRUE;
  }
  if (!Valid(v, i)) return FALSE;
  // Taking the focus from the others first keeps two items from having it at once; a
  // single-selection view does the same for the selection below.
  if ((in->stateMask & LVIS_FOCUSED) && (in->state & LVIS_FOCUSED))
    for (int k = 0; k < static_cast<int>(v->items.size()); ++k)
      if (k != i && (v->items[k].state & LVIS_FOCUSED)) SetState(hwnd, v, k, 0, LVIS_FOCUSED);
  if ((Style(hwnd) & LVS_SINGLESEL) && (in->stateMask & LVIS_SELECTED) && (in->state & LVIS_SELECTED))
    for (int k = 0; k < static_cast<int>(v->items.size()); ++k)
      if (k != i && (v->items[k].state & LVIS_SELECTED)) SetState(hwnd, v, k, 0, LVIS_SELECTED);
  // FALSE here can also mean that the parent refused the change.
  return SetState(hwnd, v, i, in->state, in->stateMask);
}

LRESULT GetItemText(HWND hwnd, View* v, WPARAM item, LVITEMA* out) {
  if (!out || !Valid(v, item)) return 0;
  std::string text;
  Resolve(hwnd, v, static_cast<int>(item), out->iSubItem, &text, nullptr);
  CopyText(text, out->pszText, out->cchTextMax);
  // The length after copying, so a text that was cut to the buffer gives the shorter length.
  return out->pszText ? lstrlenA(out->pszText) : 0;
}

LRESULT SetItemText(HWND hwnd, View* v, WPARAM item, const LVITEMA* in) {
  if (!in) return FALSE;
  // The item comes from wParam and the text alone is set, whatever the caller's mask says; a copy
  // leaves the caller's structure as it was.
  LVITEMA copy = *in;
  copy.iItem = static_cast<int>(item);
  copy.mask = LVIF_TEXT;
  return SetItem(hwnd, v, &copy);
}

LRESULT SortItems(HWND hwnd, View* v, LPARAM data, PFNLVCOMPARE cmp) {
  if (!cmp) return FALSE;
  // The parent's function compares the items' lParam values, not their indices. Items it calls
  // equal keep their order, so sorting by one column and then another keeps the first order within
  // the second.
  std::stable_sort(v->items.begin(), v->items.end(),
                   [&](const Item& a, const Item& b) { return cmp(a.lParam, b.lParam, data) < 0; });
  // Indices have changed, so the mark is set to the item that has the focus, or to -1 if none has.
  v->mark = NextItem(hwnd, v, -1, LVNI_FOCUSED);
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

// The list view's own messages (LVM_*).
LRESULT ViewMessage(HWND hwnd, View* v, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case LVM_GETBKCOLOR:
      return v->bk == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : v->bk;
    case LVM_SETBKCOLOR:
      v->bk = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_GETTEXTCOLOR:
      return v->text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : v->text;
    case LVM_SETTEXTCOLOR:
      v->text = static_cast<COLORREF>(lParam);
      return TRUE;
    case LVM_GETTEXTBKCOLOR:
      return v->textBk;
    case LVM_SETTEXTBKCOLOR:
      v->textBk = static_cast<COLORREF>(lParam);
      return TRUE;
    case LVM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(wParam == LVSIL_NORMAL ? v->normal : wParam == LVSIL_SMALL ? v->small : v->stateList);
    case LVM_SETIMAGELIST:
      return SetImageList(hwnd, v, wParam, reinterpret_cast<HIMAGELIST>(lParam));
    case LVM_GETITEMCOUNT:
      return static_cast<LRESULT>(v->items.size());
    case LVM_SETITEMCOUNT:
      // Makes room in advance; no items are added and the count stays.
      v->items.reserve(wParam);
      return TRUE;
    case LVM_GETITEMA:
      return GetItem(hwnd, v, reinterpret_cast<LVITEMA*>(lParam));
    case LVM_SETITEMA:
      return SetItem(hwnd, v, reinterpret_cast<const LVITEMA*>(lParam));
    case LVM_INSERTITEMA:
      return Insert(hwnd, v, reinterpret_cast<const LVITEMA*>(lParam));
    case LVM_DELETEITEM:
      return Delete(hwnd, v, static_cast<int>(wParam));
    case LVM_DELETEALLITEMS:
      DeleteAll(hwnd, v);
      return TRUE;
    case LVM_GETCALLBACKMASK:
      return v->callbackMask;
    case LVM_SETCALLBACKMASK:
      v->callbackMask = static_cast<UINT>(wParam);
      return TRUE;
    case LVM_GETNEXTITEM:
      return NextItem(hwnd, v, static_cast<int>(wParam), LOWORD(lParam));
    case LVM_FINDITEMA:
      return Find(hwnd, v, static_cast<int>(wParam), reinterpret_cast<const LVFINDINFOA*>(lParam));
    case LVM_GETITEMRECT:
    case LVM_GETSUBITEMRECT:
      return ItemRect(hwnd, v, msg, wParam, reinterpret_cast<RECT*>(lParam));
    case LVM_SETITEMPOSITION:
      return FALSE;
    case LVM_GETITEMPOSITION:
      return ItemPosition(hwnd, v, wParam, reinterpret_cast<POINT*>(lParam));
    case LVM_GETSTRINGWIDTHA:
      return lParam ? TextWidth(v, reinterpret_cast<LPCSTR>(lParam)) : 0;
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST:
      return HitTestMessage(hwnd, v, msg, reinterpret_cast<LVHITTESTINFO*>(lParam));
    case LVM_ENSUREVISIBLE:
      EnsureVisible(hwnd, v, static_cast<int>(wParam));
      return Valid(v, wParam);
    case LVM_SCROLL: {
      // The distance comes in pixels and is cut to whole rows: with rows of 17, 40 scrolls by 2
      // and 10 by none.
      int rows = static_cast<int>(lParam) / std::max(1, RowHeight(hwnd, v));
      v->top = std::clamp(v->top + rows, 0, std::max(0, Rows(hwnd, v) - PerPage(hwnd, v)));
      Redraw(hwnd, v);
      return TRUE;
    }
    case LVM_REDRAWITEMS:
    case LVM_UPDATE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_ARRANGE:
      return TRUE;
    case LVM_GETCOLUMNA:
      return GetColumn(v, wParam, reinterpret_cast<LVCOLUMNA*>(lParam));
    case LVM_SETCOLUMNA:
    case LVM_INSERTCOLUMNA:
      return PutColumn(hwnd, v, msg, wParam, reinterpret_cast<const LVCOLUMNA*>(lParam));
    case LVM_DELETECOLUMN:
      return DeleteColumn(hwnd, v, wParam);
    case LVM_GETCOLUMNWIDTH:
      if (!Report(hwnd)) return IconMode(hwnd) ? kIconCellW : 0;
      return wParam < v->columns.size() ? v->columns[wParam].cx : 0;
    case LVM_SETCOLUMNWIDTH:
      return SetColumnWidth(hwnd, v, wParam, lParam);
    case LVM_GETHEADER:
      return reinterpret_cast<LRESULT>(v->header);
    case LVM_GETVIEWRECT:
      return ViewRect(hwnd, v, reinterpret_cast<RECT*>(lParam));
    case LVM_GETTOPINDEX:
      // Turns the first visible row into the index of its first item.
      return v->top * PerRow(hwnd);
    case LVM_GETCOUNTPERPAGE:
      return PerPage(hwnd, v) * PerRow(hwnd);
    case LVM_GETORIGIN:
      if (auto* out = reinterpret_cast<POINT*>(lParam)) *out = POINT{0, v->top * RowHeight(hwnd, v)};
      return TRUE;
    case LVM_SETITEMSTATE:
      return SetItemState(hwnd, v, wParam, reinterpret_cast<const LVITEMA*>(lParam));
    case LVM_GETITEMSTATE:
      return Valid(v, wParam) ? static_cast<LRESULT>(v->items[wParam].state & lParam) : 0;
    case LVM_GETITEMTEXTA:
      return GetItemText(hwnd, v, wParam, reinterpret_cast<LVITEMA*>(lParam));
    case LVM_SETITEMTEXTA:
      return SetItemText(hwnd, v, wParam, reinterpret_cast<LVITEMA*>(lParam));
    case LVM_SORTITEMS:
      return SortItems(hwnd, v, static_cast<LPARAM>(wParam), reinterpret_cast<PFNLVCOMPARE>(lParam));
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(v->items.begin(), v->items.end(), [](const Item& it) { return it.state & LVIS_SELECTED; });
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = v->exStyle;
      // A mask of 0 means all bits, so the whole style is replaced. Otherwise bits outside the
      // mask stay: 0x20 with mask 1 and value 1 becomes 0x21. The old style is returned.
      DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
      v->exStyle = (v->exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return v->exStyle;
    case LVM_GETSELECTIONMARK:
      return v->mark;
    case LVM_SETSELECTIONMARK: {
      int old = v->mark;
      v->mark = static_cast<int>(lParam);
      return old;
    }
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  View* v = pel::ctl::StateOf<View>(hwnd);
  // The state exists from WM_NCCREATE to WM_NCDESTROY; messages outside of that get the default
  // handling.
  if (!v && msg != WM_NCCREATE) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE:
      pel::ctl::Attach(hwnd, new View);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_CREATE:
      Create(hwnd, v);
      return 0;
    case WM_STYLECHANGED:
      // Changing LVS_NOSORTHEADER has to reach the header's own style, which decides whether its
      // headings act as buttons. The redraw then also covers a new view type, which alters header,
      // rows and bar.
      if (wParam == static_cast<WPARAM>(GWL_STYLE) && v->header) {
        LONG hs = GetWindowLongA(v->header, GWL_STYLE);
        SetWindowLongA(v->header, GWL_STYLE, (Style(hwnd) & LVS_NOSORTHEADER) ? hs & ~HDS_BUTTONS : hs | HDS_BUTTONS);
      }
      Redraw(hwnd, v);
      return 0;
    case WM_NOTIFY:
      return HeaderNotify(hwnd, v, wParam, lParam);
    case WM_NCDESTROY:
      // WM_DESTROY has come before, and its DeleteAll still measures rows with the image lists, so
      // they can be destroyed no earlier than here. `v` must not be used after Detach.
      ReleaseImageLists(hwnd, v);
      pel::ctl::Detach<View>(hwnd);
      return 0;
    case WM_DESTROY:
      DeleteAll(hwnd, v);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
      v->font = reinterpret_cast<HFONT>(wParam);
      // The header's height follows its font, so it gets the font before Redraw lays out the view.
      if (v->header) SendMessageA(v->header, WM_SETFONT, wParam, 0);
      if (lParam) Redraw(hwnd, v);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(v->font);
    case WM_SIZE:
      UpdateBar(hwnd, v);
      return 0;
    case WM_ERASEBKGND:
      // Paint covers the whole client area, so erasing first would just cause flicker.
      return 1;
    case WM_PAINT:
      return pel::ctl::Paint(hwnd, [&](HDC dc) { Paint(hwnd, v, dc); });
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      v->focused = msg == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, TRUE);
      Note(hwnd, v->focused ? NM_SETFOCUS : NM_KILLFOCUS, -1);
      return 0;
    case WM_VSCROLL:
      // Sent by the child bar; the high word is the thumb's position, read as signed.
      Scroll(hwnd, v, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
      return 0;
    case WM_MOUSEWHEEL:
      // One row for each wheel message, whatever the size of the delta.
      Scroll(hwnd, v, static_cast<short>(HIWORD(wParam)) > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
      return 0;
    case WM_KEYDOWN:
      return Keys(hwnd, v, wParam);
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
      ButtonDown(hwnd, v, msg, lParam);
      return 0;
    case WM_MOUSEMOVE:
      MouseMove(hwnd, v, wParam, lParam);
      return 0;
    case WM_LBUTTONUP:
      ButtonUp(hwnd, v, lParam);
      return 0;
  }
  return ViewMessage(hwnd, v, msg, wParam, lParam);
}

}  // namespace

namespace pel::ctl {
// CS_DBLCLKS makes the double-click messages arrive that ButtonDown turns into NM_DBLCLK and
// NM_RDBLCLK.
void RegisterListView() { RegisterControl(WC_LISTVIEWA, ListViewProc, CS_DBLCLKS); }
}  // namespace pel::ctl
