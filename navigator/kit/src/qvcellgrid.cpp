// The cell grid popup (see qvcellgrid.h).
#include "qvkit/qvcellgrid.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "gdi/owned.h"
#include "user/controls.h"

// Shows a pop-up grid of cells, tracks the current one and reports the end of the choice, while
// the owner supplies the cell count, the margin and all cell drawing through notifications. The
// count is asked for afresh by nearly every calculation, so the grid keeps no copy that could go
// stale. Everything on screen is placed relative to the first visible cell, which is kept at the
// start of a row, and an optional lead cell has a row to itself. Mouse moves and drags change the
// current cell, which is redrawn directly and scrolled into view. Showing creates the window on
// first use and places it by the owner's anchor; closing hides it first and then tells the owner
// whether a cell was chosen.
CQvCellGrid::~CQvCellGrid() {
  if (m_hWnd) DestroyWindow();
}

// Without an owner the data stays untouched, so the count and margin keep their starting 0 and the
// grid is empty.
LRESULT CQvCellGrid::Tell(int code, void* data) { return owner_ ? owner_->OnCellGrid(this, code, data, 0) : 0; }

int CQvCellGrid::Count() {
  int n = 0;
  Tell(QV_CELLGRID_COUNT, &n);
  return std::max(n, 0);
}

int CQvCellGrid::Margin() {
  int m = 0;
  Tell(QV_CELLGRID_MARGIN, &m);
  return std::max(m, 0);
}

// ---- settings

namespace {
// Larger layouts are damage (a stored or scripted value), and their products would overflow.
constexpr int kMaxCells = 1024, kMaxCellSide = 4096;
}  // namespace

// Returns 1 when refused because the grid is showing. A value out of range is ignored but still
// returns 0, so 0 does not prove that the value was taken.
int CQvCellGrid::SetRows(int rows) {
  if (IsVisible()) return 1;
  if (rows > 0 && rows <= kMaxCells && rows != rows_) {
    rows_ = rows;
    RecomputeTop();
  }
  return 0;
}

int CQvCellGrid::SetColumns(int columns) {
  if (IsVisible()) return 1;
  if (columns > 0 && columns <= kMaxCells && columns != columns_) {
    columns_ = columns;
    RecomputeTop();
  }
  return 0;
}

int CQvCellGrid::SetCellWidth(int width) {
  if (IsVisible()) return 1;
  // Cell sizes do not affect which cell lies in which row, so unlike the row and column setters
  // this needs no new top cell.
  if (width > 0 && width <= kMaxCellSide) cellWidth_ = width;
  return 0;
}

int CQvCellGrid::SetCellHeight(int height) {
  if (IsVisible()) return 1;
  if (height > 0 && height <= kMaxCellSide) cellHeight_ = height;
  return 0;
}

int CQvCellGrid::SetLeadCell(bool on) {
  if (IsVisible()) return 1;
  flags_ = on ? flags_ | kLeadCell : flags_ & ~kLeadCell;
  // The lead cell shifts the row starts: with 4 columns row 1 begins at cell 4 without it and at
  // cell 1 with it, so the top cell must be realigned.
  RecomputeTop();
  return 0;
}

// ---- index arithmetic

int CQvCellGrid::RowOf(int i) { return HasLeadCell() ? (i + columns_ - 1) / columns_ : i / columns_; }

// With a lead cell, row 0 holds cell 0 alone. For 4 columns row 1 starts at 4 - 4 + 1 = 1 and row
// 2 at 8 - 4 + 1 = 5.
int CQvCellGrid::RowStart(int row) {
  int first = row * columns_;
  if (!HasLeadCell()) return first;
  return first > 0 ? first - columns_ + 1 : 0;
}

// The first cell of i's row, for both grids from the row itself.
int CQvCellGrid::RowStartOf(int i) { return RowStart(RowOf(i)); }

// Gives -1 for an empty grid, so LastRow() + 1 is the number of rows. Six cells in 4 columns end
// in row (6 + 3) / 4 - 1 = 1, or with a lead cell in row (5 + 3) / 4 = 2.
int CQvCellGrid::LastRow() {
  int count = Count(), c = columns_;
  if (count <= 0) return -1;
  return HasLeadCell() ? (count - 1 + c - 1) / c : (count + c - 1) / c - 1;
}

int CQvCellGrid::VisibleCount() {
  int all = rows_ * columns_;
  // While the lead row is on screen it uses a whole row for one cell: 3 rows of 4 columns show 12
  // - 3 = 9 cells.
  if (HasLeadCell() && top_ == 0) all -= columns_ - 1;
  return std::max(0, std::min(Count() - top_, all));
}

int CQvCellGrid::ColumnOf(int i) {
  if (!HasLeadCell()) return i % columns_;
  // Cells after the lead cell are shifted by one: with 4 columns, cell 1 is in column 0, cell 4 in
  // column 3 and cell 5 in column 0 again.
  return i > 0 ? (i + columns_ - 1) % columns_ : 0;
}

// Like the other movement functions, this only computes a target: -1 means no move. With no
// current cell the first visible one is the target.
int CQvCellGrid::CellUp(int a) {
  int count = Count();
  if (a == -1) return count ? top_ : -1;
  if (a <= 0 || a >= count) return -1;
  // The whole first row below the lead cell leads up to it, whatever the column.
  if (HasLeadCell() && a <= columns_) return 0;
  return a - columns_ >= 0 ? a - columns_ : -1;
}

int CQvCellGrid::CellDown(int a) {
  int count = Count();
  if (a == -1) return count ? top_ : -1;
  if (a < 0 || a >= count) return -1;
  if (HasLeadCell()) {
    if (a == 0) return count > 1 ? 1 : -1;
    if (a + columns_ < count) return a + columns_;
    return RowOf(a) < LastRow() ? count - 1 : -1;
  }
  if (a + columns_ < count) return a + columns_;
  bool partial = count % columns_ != 0;
  // If the last row is short and has no cell directly below, the move goes to the last cell. With
  // 10 cells in 4 columns, down from cell 7 gives 9, while down from 9 gives -1.
  return partial && RowOf(a) < LastRow() ? count - 1 : -1;
}

int CQvCellGrid::CellLeft(int a) {
  int count = Count();
  if (a == -1) return count ? top_ : -1;
  return a <= 0 || a >= count ? -1 : a - 1;
}

int CQvCellGrid::CellRight(int a) {
  int count = Count();
  if (a == -1) return count ? top_ : -1;
  return a >= 0 && a + 1 < count ? a + 1 : -1;
}

int CQvCellGrid::PageUp(int a) {
  int count = Count();
  if (a == -1) return count ? top_ : -1;
  if (a <= 0 || a >= count) return -1;
  // Moves one row less than a page, so a row of the old view remains as context, and stops at cell
  // 0.
  return std::max(0, a - (rows_ - 1) * columns_);
}

int CQvCellGrid::PageDown(int a) {
  int count = Count();
  if (a == -1) return count ? top_ : -1;
  if (a < 0 || a >= count - 1) return -1;
  // From the lead cell the usual step would miss the column. With 3 rows of 4 columns and the top
  // at 0, 9 - 4 = 5, the first cell of the last visible row.
  if (HasLeadCell() && a == 0) return std::max(0, std::min(VisibleCount() - columns_, count - 1));
  return std::min(a + (rows_ - 1) * columns_, count - 1);
}

void CQvCellGrid::GridRect(RECT* rect) {
  *rect = RECT{};
  int count = Count();
  if (!count) return;
  int m = Margin();
  // The lead cell does not count towards the width, because it sits alone in its row: 3 cells with
  // a lead cell are 2 across.
  int across = HasLeadCell() && count > 1 ? std::min(count - 1, columns_) : std::min(count, columns_);
  int down = std::min(LastRow() + 1, rows_);
  *rect = RECT{m, m, m + across * cellWidth_, m + down * cellHeight_};
}

// Fills the cell's rectangle in client coordinates and returns whether it lies wholly inside the
// grid. A cell scrolled out of view still gets a rectangle but returns 0. Passing the grid
// rectangle saves working it out again in loops.
int CQvCellGrid::CellRect(int i, RECT* rect, const RECT* grid) {
  *rect = RECT{};
  if (i < 0 || i >= Count() || !IsVisible()) return 0;
  RECT g;
  if (grid)
    g = *grid;
  else
    GridRect(&g);
  int left = g.left + ColumnOf(i) * cellWidth_, top = g.top + (RowOf(i) - RowOf(top_)) * cellHeight_;
  *rect = RECT{left, top, left + cellWidth_, top + cellHeight_};
  return rect->left >= g.left && rect->top >= g.top && rect->right <= g.right && rect->bottom <= g.bottom;
}

int CQvCellGrid::HitTest(POINT p) {
  if (!Count() || !IsVisible()) return -1;
  RECT g, r;
  GridRect(&g);
  for (int i = top_, end = top_ + VisibleCount(); i < end; ++i)
    if (CellRect(i, &r, &g) && ::PtInRect(&r, p)) return i;
  return -1;
}

// ---- current cell and scrolling

void CQvCellGrid::SetCurCell(int i) {
  // -1 is accepted and means no current cell.
  if (i < -1 || i >= Count() || i == current_) return;
  int old = current_;
  current_ = i;
  if (IsVisible()) {
    // Both cells are drawn at once on the window's own context instead of waiting for a paint
    // message, with current_ already changed so the owner sees the new state. The begin and end
    // notifications enclose the drawing.
    pel::gdi::WindowDC windowDc(m_hWnd);
    HDC dc = windowDc.get();
    QvCellPaint paint{dc, {}, -1};
    Tell(QV_CELLGRID_BEGINPAINT, &paint);
    RECT g;
    GridRect(&g);
    for (int cell : {old, current_}) {
      if (cell < 0 || !CellRect(cell, &paint.rect, &g)) continue;
      paint.index = cell;
      Tell(QV_CELLGRID_DRAWCELL, &paint);
    }
    Tell(QV_CELLGRID_ENDPAINT, &paint);
  }
  // Scrolls after the redraw, so the pixels that get moved already show the right highlight.
  EnsureVisible(current_);
}

// Scrolls as little as needed. A cell below the view ends up in the bottom row: with 3 rows shown,
// a target in row 5 makes row 5 - 3 + 1 = 3 the top. A cell above the view has its own row put on
// top.
void CQvCellGrid::EnsureVisible(int i) {
  if (i < 0 || i >= Count()) return;
  if (i >= top_ && i < top_ + VisibleCount()) return;
  if (i >= top_)
    ScrollTo(RowStart(std::max(0, RowOf(i) - rows_ + 1)));
  else
    ScrollTo(i);
}

// A visible grid goes through the scroll-bar path, which also moves the pixels and the thumb; a
// hidden one just gets a new top cell.
void CQvCellGrid::ScrollTo(int i) {
  if (i < 0 || i >= Count() || RowOf(i) == RowOf(top_)) return;
  if (IsVisible())
    OnVScroll(SB_THUMBPOSITION, RowOf(i));
  else
    top_ = RowStart(RowOf(i));
}

void CQvCellGrid::OnVScroll(int code, int position) {
  if (code == SB_ENDSCROLL) {
    // The scroll bar's own tracking took the mouse capture; taking it back lets the grid again
    // notice clicks outside it.
    if (m_hWnd) ::SetCapture(m_hWnd);
    return;
  }
  int last = LastRow();
  if (rows_ >= last + 1 || code < 0 || code > 7) return;
  // b is the present top row, m the greatest allowed one, and s a page that keeps one row in
  // common. With last row 9 and 4 rows shown, m = 6 and s = 3.
  int b = RowOf(top_), m = last - rows_ + 1, s = std::max(1, rows_ - 1), a = b;
  switch (code) {
    case SB_LINEUP: a = b - 1; break;
    case SB_LINEDOWN: a = b + 1; break;
    case SB_PAGEUP: a = b - s; break;
    case SB_PAGEDOWN: a = b + s; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: a = position; break;
    case SB_TOP: a = 0; break;
    default: a = m; break;
  }
  a = std::clamp(a, 0, m);
  int oldTop = top_;
  top_ = RowStart(a);
  if (!m_hWnd) return;
  RECT g;
  GridRect(&g);
  // The row can be the same while the top cell was not at its start; the grid is then redrawn, as
  // there is nothing to shift.
  if (a == b) {
    if (top_ == oldTop) return;
    ::InvalidateRect(m_hWnd, &g, FALSE);
  } else if (std::abs(a - b) < rows_ - 1) {
    // The rows that stay move by the difference; only the uncovered strip is drawn again.
    int dy = (b - a) * cellHeight_;
    pel::gdi::WindowDC windowDc(m_hWnd);
    HDC dc = windowDc.get();
    ::ScrollDC(dc, 0, dy, &g, &g, nullptr, nullptr);
    // Scrolling down two rows of height 20 gives dy = -40, so the bottom 40 pixels are uncovered;
    // scrolling up uncovers the same strip at the top.
    RECT strip = g;
    if (dy < 0)
      strip.top = g.bottom + dy;
    else
      strip.bottom = g.top + dy;
    ::InvalidateRect(m_hWnd, &strip, FALSE);
  } else {
    ::InvalidateRect(m_hWnd, &g, FALSE);
  }
  ::UpdateWindow(m_hWnd);
  ::SetScrollPos(m_hWnd, SB_VERT, a, TRUE);
}

// Brings the top cell back to a row start and no further down than the last full page. It has to
// follow changes to rows, columns or the lead cell, and the cell count may also have changed since
// the last showing.
void CQvCellGrid::RecomputeTop() {
  int last = LastRow();
  int row = std::min(RowOf(top_), std::max(0, last - rows_ + 1));
  int top = RowStart(std::max(0, row));
  if (top == top_) return;
  top_ = top;
  UpdateScrollBar();
  if (IsVisible()) {
    RECT g;
    GridRect(&g);
    ::InvalidateRect(m_hWnd, &g, FALSE);
  }
}

void CQvCellGrid::UpdateScrollBar() {
  if (!m_hWnd) return;
  int last = LastRow();
  if (last + 1 > rows_) {
    ::ShowScrollBar(m_hWnd, SB_VERT, TRUE);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    info.nMax = last;
    // With the page size set, the greatest thumb position is nMax - nPage + 1, the same limit
    // OnVScroll uses for the top row.
    info.nPage = static_cast<UINT>(rows_);
    info.nPos = RowOf(top_);
    ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
  } else {
    ::ShowScrollBar(m_hWnd, SB_VERT, FALSE);
  }
}

// ---- showing and placing

void CQvCellGrid::Show() {
  // An empty grid is not shown, and no window is created for it.
  if (!Count()) return;
  if (!m_hWnd) {
    LPCSTR cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW | CS_SAVEBITS, ::LoadCursorA(nullptr, IDC_ARROW));
    // An unowned pop-up rather than a child of the desktop: it is what floats above every
    // window, here and on the display.
    if (!CreateEx(WS_EX_TOOLWINDOW, cls, "", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER, 0, 0, 100, 100,
                  nullptr, nullptr))
      return;
    UpdateScrollBar();
  }
  RecomputeTop();
  // RecomputeTop returns early when the top cell stays the same, so the scroll bar is brought up
  // to date here in any case.
  UpdateScrollBar();
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 100, 100, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  Place();
  int cell = current_ >= 0 ? current_ : 0;
  if (cell < top_ || cell >= top_ + VisibleCount()) {
    // Hidden scrolling keeps the window still; the whole grid is drawn anew.
    EnsureVisible(cell);
    UpdateScrollBar();
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
  }
}

void CQvCellGrid::Place() {
  // Moving the window sends WM_WINDOWPOSCHANGED, which calls Place again; the flag stops that
  // nested call.
  if (!m_hWnd || placing_) return;
  placing_ = true;
  RECT g, window, client;
  GridRect(&g);
  int m = Margin();
  ::GetWindowRect(m_hWnd, &window);
  ::GetClientRect(m_hWnd, &client);
  // Adds what the window needs outside its client area, such as border and scroll bar. A grid of
  // 200 with margin 2 in a window of 100 whose client is 80 needs 200 + 4 + 20 = 224.
  int width = (g.right - g.left) + 2 * m + (window.right - window.left) - (client.right - client.left);
  int height = (g.bottom - g.top) + 2 * m + (window.bottom - window.top) - (client.bottom - client.top);
  RECT screen{};
  pel::gdi::WindowDC screenDc(nullptr);
  HDC sdc = screenDc.get();
  ::GetClipBox(sdc, &screen);
  // Without an owner window the anchor is an empty rectangle at the window's own corner, so the
  // pop-up keeps its place if it fits below.
  RECT anchor{window.left, window.top, window.left, window.top};
  HWND owner = owner_ ? owner_->CellGridAnchor() : nullptr;
  if (owner) ::GetWindowRect(owner, &anchor);
  int x = anchor.left, y = anchor.bottom;
  // Goes above the anchor only if it does not fit below and there is more room above. On a screen
  // 600 high, with the anchor at 500 to 520 and height 150, 670 is too low and 500 exceeds 80, so
  // y = 350.
  if (y + height > screen.bottom && anchor.top - screen.top > screen.bottom - anchor.bottom) y = anchor.top - height;
  if (x != window.left || y != window.top || width != window.right - window.left || height != window.bottom - window.top)
    ::SetWindowPos(m_hWnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  placing_ = false;
}

void CQvCellGrid::EndDrag() {
  flags_ &= ~kDragging;
  if (m_hWnd) ::KillTimer(m_hWnd, QV_CELLGRID_TIMER);
}

// The window is hidden, not destroyed, so the next showing reuses it. Capture and the drag timer
// must end here, or the hidden grid would go on receiving the mouse.
void CQvCellGrid::Hide() {
  if (!m_hWnd) return;
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  EndDrag();
  ::ShowWindow(m_hWnd, SW_HIDE);
}

// Hides before telling the owner, so the pop-up is already gone while the owner acts on the
// choice. The pointer refers to a parameter and is valid during the call only.
void CQvCellGrid::Close(int chosen) {
  Hide();
  Tell(QV_CELLGRID_CLOSED, &chosen);
}

// Steps one row while the pointer is held above or below the window. The 100 ms timer continues
// the movement when the mouse is still and sends no more moves.
void CQvCellGrid::MoveRow(bool up) {
  int cell = up ? CellUp(current_) : CellDown(current_);
  if (cell < 0) return;
  SetCurCell(cell);
  flags_ |= kDragging;
  ::SetTimer(m_hWnd, QV_CELLGRID_TIMER, 100, nullptr);
}

// ---- painting

void CQvCellGrid::PaintCells(HDC dc, const RECT* area) {
  QvCellPaint paint{dc, {}, -1};
  Tell(QV_CELLGRID_BEGINPAINT, &paint);
  RECT g, r, both;
  GridRect(&g);
  // Collects the cells drawn so that they can be cut out of the clip region; the owner can then
  // fill the rest without painting over them, which avoids flicker.
  std::vector<RECT> drawn;
  for (int i = top_, end = top_ + VisibleCount(); i < end; ++i) {
    if (!CellRect(i, &r, &g) || (area && !::IntersectRect(&both, &r, area))) continue;
    paint.rect = r;
    paint.index = i;
    Tell(QV_CELLGRID_DRAWCELL, &paint);
    drawn.push_back(r);
  }
  for (const RECT& d : drawn) ::ExcludeClipRect(dc, d.left, d.top, d.right, d.bottom);
  // For the rest the index is -1 and the rectangle is the whole client area, limited by the
  // clipping set above.
  paint.index = -1;
  ::GetClientRect(m_hWnd, &paint.rect);
  Tell(QV_CELLGRID_DRAWREST, &paint);
  Tell(QV_CELLGRID_ENDPAINT, &paint);
}

LRESULT CQvCellGrid::WindowProc(UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    // Claims the erase as done, because the painting code covers the background itself.
    case WM_ERASEBKGND: return 1;
    // Keeps activation with the window the user was working in while the pop-up takes clicks.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(m_hWnd, &ps);
      PaintCells(dc, &ps.rcPaint);
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_WINDOWPOSCHANGED:
      CWnd::WindowProc(msg, w, l);
      Place();
      return 0;
    case WM_LBUTTONDOWN: {
      POINT p{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
      RECT client;
      ::GetClientRect(m_hWnd, &client);
      if (::PtInRect(&client, p)) {
        int cell = HitTest(p);
        // The press only selects; the choice is made on release, so the user can still drag to
        // another cell.
        if (cell >= 0) SetCurCell(cell);
        return 0;
      }
      RECT window;
      POINT screen = p;
      ::ClientToScreen(m_hWnd, &screen);
      ::GetWindowRect(m_hWnd, &window);
      if (::PtInRect(&window, screen) && p.x >= client.right) {
        // On the scroll bar: let the bar have the press; the end of the scroll takes the
        // capture back.
        ::ReleaseCapture();
        ::PostMessageA(m_hWnd, WM_NCLBUTTONDOWN, HTVSCROLL, MAKELPARAM(screen.x, screen.y));
        return 0;
      }
      // With the capture held, presses elsewhere on the screen arrive here too, and they dismiss
      // the grid without a choice.
      Close(0);
      return 0;
    }
    case WM_LBUTTONUP: {
      POINT p{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
      RECT client;
      ::GetClientRect(m_hWnd, &client);
      // The choice counts only if the button is released on a cell; a release on the margin or
      // outside closes with 0.
      int over = ::PtInRect(&client, p) && HitTest(p) >= 0;
      Close(over);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (::GetCapture() != m_hWnd) ::SetCapture(m_hWnd);
      ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
      POINT p{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
      RECT client, g, cell;
      ::GetClientRect(m_hWnd, &client);
      GridRect(&g);
      // While dragging outside the grid, the pointer's x is replaced by the current cell's left
      // edge, so the height still picks a row in the same column.
      if (IsDragging() && !::PtInRect(&g, p) && current_ >= 0) {
        CellRect(current_, &cell, &g);
        p.x = cell.left;
      }
      bool down = (w & MK_LBUTTON) != 0;
      if (::PtInRect(&client, p)) {
        if (down)
          flags_ |= kDragging;
        else
          ::KillTimer(m_hWnd, QV_CELLGRID_TIMER);
        int hit = HitTest(p);
        if (hit >= 0) SetCurCell(hit);
      } else if (down && (p.y < client.top || p.y >= client.bottom)) {
        MoveRow(p.y < client.top);
      }
      return 0;
    }
    case WM_TIMER:
      if (w == QV_CELLGRID_TIMER) {
        if (IsDragging()) {
          POINT p;
          ::GetCursorPos(&p);
          ::ScreenToClient(m_hWnd, &p);
          RECT client;
          ::GetClientRect(m_hWnd, &client);
          // The pointer is read afresh, since no move message came with the timer. Once it is back
          // between top and bottom the result is -1 and nothing moves.
          int cell = p.y < client.top ? CellUp(current_) : p.y >= client.bottom ? CellDown(current_) : -1;
          if (cell >= 0) SetCurCell(cell);
        }
        return 0;
      }
      break;
    case WM_CANCELMODE:
      ::ReleaseCapture();
      Close(0);
      return 0;
    case WM_VSCROLL:
      OnVScroll(LOWORD(w), static_cast<short>(HIWORD(w)));
      return 0;
    default: break;
  }
  return CWnd::WindowProc(msg, w, l);
}
