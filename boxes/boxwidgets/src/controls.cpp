/*
 * Draws and toggles the check boxes of a report list, keeps the drop-down width or scroll extent
 * of two list controls in step with their widest entry, and shows a shortened path while
 * remembering the full one. In the check list, painting records where the box stands and the mouse
 * handler tests clicks against that record, while the check itself lives in the cell's text. The
 * combo and list box share the measuring templates below: an insertion can only raise m_max,
 * whereas a deletion measures all entries again. Changes that bypass these methods leave m_max as
 * it was.
 */
#include "boxwidgets/controls.h"

#include <algorithm>
#include <cstring>

#include "boxwidgets/text.h"
#include "gdi/gdi.h"
#include "module.h"
#include "win32/path.h"

namespace {

// Used for centring, for copying the bitmap and for the click test alike, so the bitmaps must have
// this size.
constexpr int kBox = 13;
const char kChecked[] = "\x01";

// The pixel width of a text in the window's font.
int TextWidth(HWND window, const std::string& text) { return GetPixelSize(text.c_str(), window).cx; }

// The top of the check box in a row: centred in the row's height.
int BoxTop(const RECT& row) { return row.top + (row.bottom - row.top - kBox) / 2; }

}  // namespace

IMPLEMENT_DYNAMIC(CLWExtCheckListCtrl, CListCtrl)
BEGIN_MESSAGE_MAP(CLWExtCheckListCtrl, CListCtrl)
  ON_WM_LBUTTONDOWN()
  ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CLWExtCheckListCtrl::CLWExtCheckListCtrl() : m_library(boxwidgets::LoadSelf()) {
  // Without the library both bitmaps stay null; DrawItem then leaves the check cell blank, but
  // clicks and the space key still work.
  if (m_library) {
    m_unchecked.reset(LoadBitmapA(m_library.get(), MAKEINTRESOURCEA(133)));
    m_checked.reset(LoadBitmapA(m_library.get(), MAKEINTRESOURCEA(134)));
  }
}

CLWExtCheckListCtrl::~CLWExtCheckListCtrl() = default;

int CLWExtCheckListCtrl::InsertColumn(int index, const LVCOLUMNA* column) {
  int at = CListCtrl::InsertColumn(index, column);
  // Counted only on success. DrawItem paints exactly m_columns columns, so each overload has to
  // count.
  if (at >= 0) ++m_columns;
  return at;
}

int CLWExtCheckListCtrl::InsertColumn(int index, LPCSTR heading, int format, int width, int subItem) {
  int at = CListCtrl::InsertColumn(index, heading, format, width, subItem);
  if (at >= 0) ++m_columns;
  return at;
}

BOOL CLWExtCheckListCtrl::DeleteColumn(int index) {
  BOOL done = CListCtrl::DeleteColumn(index);
  // m_checkColumn isn't shifted here; a caller that deletes a column before it must set it again.
  if (done) --m_columns;
  return done;
}

int CLWExtCheckListCtrl::GetCheck(int row) const {
  if (m_checkColumn < 0) return 0;
  // Any text at all in the cell counts as checked, not just the byte SetCheck writes.
  return GetItemText(row, m_checkColumn).IsEmpty() ? 0 : 1;
}

void CLWExtCheckListCtrl::SetCheck(int row, BOOL checked) {
  if (m_checkColumn < 0) return;
  SetItemText(row, m_checkColumn, checked ? kChecked : "");
}

void CLWExtCheckListCtrl::toggleCheck(int row) { SetCheck(row, !GetCheck(row)); }

BOOL CLWExtCheckListCtrl::ReflectDrawItem(LPDRAWITEMSTRUCT draw) {
  // Only the permanent handle map is searched, so a window without an attached object, or one of
  // another class, gives null and FALSE.
  auto* list = draw ? DYNAMIC_DOWNCAST(CLWExtCheckListCtrl, CWnd::FromHandlePermanent(draw->hwndItem)) : nullptr;
  if (!list) return FALSE;
  list->DrawItem(draw);
  return TRUE;
}

void CLWExtCheckListCtrl::DrawItem(LPDRAWITEMSTRUCT draw) {
  const int row = static_cast<int>(draw->itemID);
  HDC dc = draw->hDC;
  COLORREF text = GetSysColor(COLOR_WINDOWTEXT), ground = GetSysColor(COLOR_WINDOW);
  // Disabled wins over selected: a selected row in a disabled list gets grey text on the plain
  // window colour.
  if (!IsWindowEnabled()) {
    text = GetSysColor(COLOR_GRAYTEXT);
  } else if (draw->itemState & ODS_SELECTED) {
    text = GetSysColor(COLOR_HIGHLIGHTTEXT);
    ground = GetSysColor(COLOR_HIGHLIGHT);
  }
  RECT r = draw->rcItem;
  // The temporary brush lives until the end of this statement, so it is deleted only after the
  // fill.
  FillRect(dc, &r, pel::gdi::UniqueBrush(CreateSolidBrush(ground)).get());
  ::SetTextColor(dc, text);
  ::SetBkColor(dc, ground);
  ::SetBkMode(dc, TRANSPARENT);
  int x = r.left;
  for (int col = 0; col < m_columns; ++col) {
    const int width = GetColumnWidth(col);
    RECT cell{x, r.top, x + width, r.bottom};
    if (col == m_checkColumn) {
      // A column 25 wide starting at 100 puts the box at 100 + (25 - 13) / 2 = 106. The position
      // is kept for OnLButtonDown, which has no usable one until a row has been painted.
      const int left = cell.left + (width - kBox) / 2;
      m_checkLeft = left;
      if (HBITMAP picture = GetCheck(row) ? m_checked.get() : m_unchecked.get()) {
        pel::gdi::MemoryDC memory(CreateCompatibleDC(dc));
        HGDIOBJ old = SelectObject(memory.get(), picture);
        BitBlt(dc, left, BoxTop(r), kBox, kBox, memory.get(), 0, 0, SRCCOPY);
        // The bitmap must be out of the memory DC before that DC goes, as a bitmap can be selected
        // into only one DC at a time.
        SelectObject(memory.get(), old);
      }
    } else {
      CString cellText = GetItemText(row, col);
      // DT_NOPREFIX keeps an ampersand in the text from turning into an underline; DT_VCENTER
      // works only together with DT_SINGLELINE.
      DrawTextA(dc, cellText, -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    }
    x += width;
  }
}

void CLWExtCheckListCtrl::OnLButtonDown(UINT flags, CPoint pt) {
  Default();
  (void)flags;
  const int row = HitTest(pt);
  if (row < 0 || m_checkColumn < 0) return;
  RECT r{};
  if (!GetItemRect(row, &r, LVIR_BOUNDS)) return;
  const int top = BoxTop(r);
  if (pt.x > m_checkLeft && pt.x <= m_checkLeft + kBox && pt.y > top && pt.y <= top + kBox) toggleCheck(row);
}

void CLWExtCheckListCtrl::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  // The row selected when the key came: the list's own space handling selects the focused row,
  // and a space without a selection changes nothing.
  const int row = GetNextItem(-1, LVNI_SELECTED);
  Default();
  (void)repeat;
  // Bit 14 of the key data: the key was already down (an auto-repeat).
  if (key != VK_SPACE || (flags & 0x4000)) return;
  // With several rows selected only the first is toggled, because the search started at -1 and
  // stops at its first hit.
  if (row >= 0) toggleCheck(row);
}

// ---- combo box and list box: the same width rules, applied to the drop-down width or the
// horizontal extent

namespace {

// With a frame of 4 and a scroll bar of 17 this is 25, so an entry 100 wide needs a list 125 wide.
int DropExtra() { return 2 * GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXVSCROLL); }

// A negative length means the text runs to its terminator; otherwise exactly that many bytes are
// measured.
int Measure(HWND window, LPCSTR text, int length) {
  if (!text) return 0;
  return TextWidth(window, std::string(text, length < 0 ? strlen(text) : static_cast<size_t>(length)));
}

// The widest entry of a combo or list box.
template <typename Control>
int Widest(Control& c) {
  // An empty control gives 0.
  int widest = 0;
  for (int i = 0; i < c.GetCount(); ++i) widest = std::max(widest, c.getTextPixelLength(i));
  return widest;
}

// After an entry went in at `at`: true when it raised the widest width.
template <typename Control>
bool Raised(Control& c, int at, LPCSTR text) {
  const int width = c.getTextPixelLength(text);
  // A negative position is the control's error answer, so a refused entry doesn't count. With
  // m_max at 80, a width of 80 changes nothing, while 95 is stored and returns true for the caller
  // to apply.
  if (at < 0 || width <= c.m_max) return false;
  c.m_max = width;
  return true;
}

}  // namespace

IMPLEMENT_DYNAMIC(CHFExtComboBox, CComboBox)

int CHFExtComboBox::getTextPixelLength(LPCSTR text, int length) { return Measure(m_hWnd, text, length); }
int CHFExtComboBox::getTextPixelLength(LPCSTR text) { return Measure(m_hWnd, text, -1); }
int CHFExtComboBox::getTextPixelLength(int index) {
  if (index < 0 || index >= GetCount()) return 0;
  CString text;
  GetLBText(index, text);
  return getTextPixelLength(text);
}
// Without a selection the index is -1, which the range check turns into 0.
int CHFExtComboBox::getTextPixelLength() { return getTextPixelLength(GetCurSel()); }

// Takes the text width alone, but returns the message's own answer, which still includes the
// extra.
int CHFExtComboBox::SetDroppedWidth(int width) {
  return static_cast<int>(SendMessage(CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width + DropExtra())));
}

int CHFExtComboBox::GetDroppedWidth() const {
  // Takes the extra off again; the clamp also turns an error answer of -1 into 0.
  return std::max(0, static_cast<int>(SendMessage(CB_GETDROPPEDWIDTH)) - DropExtra());
}

void CHFExtComboBox::recompute() {
  m_max = Widest(*this);
  SetDroppedWidth(m_max);
}

int CHFExtComboBox::AddString(LPCSTR text) {
  const int at = CComboBox::AddString(text);
  if (Raised(*this, at, text)) SetDroppedWidth(m_max);
  return at;
}

int CHFExtComboBox::InsertString(int index, LPCSTR text) {
  const int at = CComboBox::InsertString(index, text);
  if (Raised(*this, at, text)) SetDroppedWidth(m_max);
  return at;
}

int CHFExtComboBox::DeleteString(UINT index) {
  const int left = CComboBox::DeleteString(index);
  // The entry removed may have been the widest, and only one maximum is stored, so all that remain
  // are measured.
  recompute();
  return left;
}

void CHFExtComboBox::ResetContent() {
  CComboBox::ResetContent();
  m_max = 0;
  SetDroppedWidth(0);
}

// For entries that never passed through AddString or InsertString, such as those put in before
// this object was attached.
void CHFExtComboBox::Initialize() { recompute(); }

void CHFExtComboBox::MoveWindow(int x, int y, int cx, int cy, BOOL repaint) {
  CComboBox::MoveWindow(x, y, cx, cy, repaint);
  // Sends the stored width again after the move without measuring the entries.
  SetDroppedWidth(m_max);
}
void CHFExtComboBox::MoveWindow(LPCRECT r, BOOL repaint) {
  CComboBox::MoveWindow(r, repaint);
  SetDroppedWidth(m_max);
}
BOOL CHFExtComboBox::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
  const BOOL done = CComboBox::SetWindowPos(after, x, y, cx, cy, flags);
  SetDroppedWidth(m_max);
  return done;
}

// Follows the combo box's rules, but the extent is the bare text width, with no frame or scroll
// bar added.
IMPLEMENT_DYNAMIC(CHFExtListBox, CListBox)

int CHFExtListBox::getTextPixelLength(LPCSTR text, int length) { return Measure(m_hWnd, text, length); }
int CHFExtListBox::getTextPixelLength(LPCSTR text) { return Measure(m_hWnd, text, -1); }
int CHFExtListBox::getTextPixelLength(int index) {
  if (index < 0 || index >= GetCount()) return 0;
  CString text;
  GetText(index, text);
  return getTextPixelLength(text);
}
int CHFExtListBox::getTextPixelLength() { return getTextPixelLength(GetCurSel()); }

void CHFExtListBox::recompute() {
  m_max = Widest(*this);
  apply();
}

int CHFExtListBox::AddString(LPCSTR text) {
  const int at = CListBox::AddString(text);
  if (Raised(*this, at, text)) apply();
  return at;
}

int CHFExtListBox::InsertString(int index, LPCSTR text) {
  const int at = CListBox::InsertString(index, text);
  if (Raised(*this, at, text)) apply();
  return at;
}

int CHFExtListBox::DeleteString(UINT index) {
  const int left = CListBox::DeleteString(index);
  // As in the combo box, this is the only path besides ResetContent on which the extent can
  // shrink.
  recompute();
  return left;
}

void CHFExtListBox::ResetContent() {
  CListBox::ResetContent();
  m_max = 0;
  apply();
}

void CHFExtListBox::MoveWindow(int x, int y, int cx, int cy, BOOL repaint) {
  CListBox::MoveWindow(x, y, cx, cy, repaint);
  apply();
}
void CHFExtListBox::MoveWindow(LPCRECT r, BOOL repaint) {
  CListBox::MoveWindow(r, repaint);
  apply();
}
BOOL CHFExtListBox::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
  const BOOL done = CListBox::SetWindowPos(after, x, y, cx, cy, flags);
  apply();
  return done;
}

// ---- path label

IMPLEMENT_DYNAMIC(CHFFileStatic, CStatic)

void CHFFileStatic::SetWindowTextA(LPCSTR text) {
  // Stored before shortening, so the getters return what was set, not what is shown. Null counts
  // as an empty path.
  m_full = text ? text : "";
  ShortenPath(m_hWnd, pel::win32::ShownPath(m_full).c_str());  // the place as the user knows it
}

int CHFFileStatic::GetWindowTextA(LPSTR buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  // Leaves room for the terminator: a size of 4 takes three bytes of "C:\boxes", giving "C:\" and
  // the result 3.
  const size_t n = std::min(m_full.size(), static_cast<size_t>(size - 1));
  memcpy(buffer, m_full.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}
