// The select grids (see qvselectgrid.h).
#include "qvkit/qvselectgrid.h"

#include <algorithm>
#include <cstdlib>

#include "gdi/owned.h"
#include "qvcolorpaint.h"
#include "user/imm.h"
#include "qvkit/qvdropselect.h"
#include "qvkit/qvgradedit.h"
#include "qvkit/qvpalstore.h"
#include "qvkit/qvutil.h"
#include "user/controls.h"

namespace {

// One drawing context serves every grid in the process. Each grid acquires it on construction and
// releases it on destruction, and attaches it to a DC only for the length of one draw (Bind,
// DrawCell, Unbind). State left in it by one grid is therefore seen by the next one that draws.
qvcolor::SharedContext g_shared;

constexpr COLORREF kWhite = RGB(255, 255, 255), kSilver = RGB(0xC0, 0xC0, 0xC0), kGrey = RGB(0x80, 0x80, 0x80);

// Larger layouts are damage (a stored or scripted value), and their products would overflow.
constexpr int kMaxCells = 1024;

// The halves are read as signed: with the mouse captured, positions left of or above the client
// area are negative. A low word of 0xFFFB must give -5, not 65531, or dragging past the left edge
// would look like a move far to the right.
POINT PointOf(LPARAM l) { return POINT{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))}; }

}  // namespace

CQvSelectGrid::CQvSelectGrid() {
  g_shared.Acquire();
  Core().eventMask = 0xFF;
}

CQvSelectGrid::~CQvSelectGrid() {
  g_shared.Release();
}

// Returns the shared context only when it can draw on dc: either it was free and attaches now, or
// it is already attached to this same DC. While it is attached to another DC the result is null,
// and callers skip their drawing.
PKCTX CQvSelectGrid::Bind(HDC dc) {
  PKCTX ctx = g_shared.get();
  if (!ctx) return nullptr;
  HDC attached = PK_GetAttached(ctx);
  if (!attached && PK_Attach(ctx, dc)) return ctx;
  return attached == dc ? ctx : nullptr;
}

// Detaches only when dc is the attached one, so a call with another DC leaves a running draw
// alone.
void CQvSelectGrid::Unbind(HDC dc) {
  if (PKCTX ctx = g_shared.get(); ctx && PK_GetAttached(ctx) == dc) PK_Detach(ctx);
}

// ---- geometry and arithmetic

int CQvSelectGrid::MaxTop() {
  // The cell count is rounded up to whole units, so a partly filled last column or row can still
  // be scrolled to. With 18 cells, a unit of 4 and 3 visible units there are 5 units, and the
  // largest top_ is (5 - 3) * 4 = 8.
  int unit = Unit(), units = (GetCellCount() + unit - 1) / unit;
  return std::max(0, (units - VisibleUnits()) * unit);
}

// Yields the client area less a 2 pixel margin, which the two one-pixel frames of DrawFocusFrame
// fill. The result stays empty without a window or when a cell would get less than one pixel
// either way; callers test for right <= left. A non-empty result thus guarantees cell sizes of at
// least 1.
void CQvSelectGrid::GetCellArea(RECT* rect, const RECT* from) {
  *rect = RECT{};
  if (!m_hWnd) return;
  RECT r;
  if (from)
    r = *from;
  else
    ::GetClientRect(m_hWnd, &r);
  r = RECT{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
  if (r.right - r.left < columns_ || r.bottom - r.top < lines_) return;
  *rect = r;
}

// Computes the cell's place relative to top_ and returns nonzero only if it lies wholly in the
// visible grid. For a valid index with a usable area, rect is filled even when the cell is
// scrolled out of view and the result is 0.
int CQvSelectGrid::GetCellRect(int index, RECT* rect, const RECT* client) {
  *rect = RECT{};
  RECT area;
  GetCellArea(&area, client);
  if (index < 0 || index >= GetCellCount() || area.right <= area.left) return 0;
  // Integer division leaves spare pixels at the right and bottom that belong to no cell: a width
  // of 100 over 3 columns gives cells of 33 and one pixel over. Paint fills that rest with the
  // ground colour.
  int w = (area.right - area.left) / columns_, h = (area.bottom - area.top) / lines_;
  int a = index - top_, row, column;
  if (Direction() == 1) {
    // The double modulo keeps the row non-negative for cells before top_. With 4 lines, top_ 8 and
    // index 5, a is -3, the row is 1 and the column (-3 - 1) / 4 = -1, so the cell lands left of
    // the area and counts as not visible.
    row = ((a % lines_) + lines_) % lines_;
    column = (a - row) / lines_;
  } else {
    column = ((a % columns_) + columns_) % columns_;
    row = (a - column) / columns_;
  }
  *rect = RECT{area.left + column * w, area.top + row * h, area.left + (column + 1) * w, area.top + (row + 1) * h};
  return rect->left >= area.left && rect->top >= area.top && rect->right <= area.left + columns_ * w &&
         rect->bottom <= area.top + lines_ * h;
}

// Tests only the cells on screen. A point in the margin or in the spare pixels gives -1, as does
// one beyond the last cell of an incomplete column or row.
int CQvSelectGrid::CellAt(POINT p) {
  RECT r;
  for (int i = top_, end = std::min(GetCellCount(), top_ + lines_ * columns_); i < end; ++i)
    if (GetCellRect(i, &r, nullptr) && ::PtInRect(&r, p)) return i;
  return -1;
}

// args holds x, y and a flag; a nonzero flag means screen coordinates, which are converted first.
// The result is the cell's value as ValueOf numbers it, and 0 stands for no cell.
int CQvSelectGrid::HitTestValue(const QvPropValue* args) {
  if (!args || !m_hWnd) return 0;
  POINT p{args[0].value, args[1].value};
  if (args[2].value) ::ScreenToClient(m_hWnd, &p);
  int cell = CellAt(p);
  return cell < 0 ? 0 : ValueOf(cell);
}

// Maps a key to the index it should lead to, or -1 when it leads nowhere. It changes nothing
// itself; OnKey acts on the result.
int CQvSelectGrid::KeyTarget(UINT vk) {
  const int c = current_, n = GetCellCount();
  const bool one = Direction() == 1;
  const int across = one ? lines_ : 1, down = one ? 1 : columns_;  // steps right and down
  // A page is one column or row less than the visible grid, so one stays as context. With 4 lines
  // and 3 columns in direction 1 it is 8 cells: from cell 1, Page Down goes to 9.
  const int page = one ? (columns_ - 1) * lines_ : (lines_ - 1) * columns_;
  auto step = [&](int to, bool forwardToLast) {
    if (c < 0) return -1;
    if (to >= 0 && to < n) return to;
    // A step past the end from before the last, incomplete column (row) lands on the last cell.
    int unit = Unit();
    // With 10 cells in units of 4, a step of 4 from cell 7 aims at 11; cell 7 is in unit 1 and the
    // last cell in unit 2, so the step lands on 9. From cell 8, already in the last unit, the same
    // step is refused.
    if (forwardToLast && to >= n && n % unit != 0 && c / unit < (n - 1) / unit) return n - 1;
    return -1;
  };
  switch (vk) {
    case VK_RETURN: return c;
    case VK_PRIOR: return c > 0 ? std::max(0, c - page) : -1;
    case VK_NEXT: return c >= 0 && c < n - 1 ? std::min(n - 1, c + page) : -1;
    case VK_END: return n - 1;
    case VK_HOME: return n ? 0 : -1;
    case VK_LEFT: return step(c - across, false);
    case VK_UP: return step(c - down, false);
    case VK_RIGHT: return step(c + across, one);
    case VK_DOWN: return step(c + down, !one);
    default: return -1;
  }
}

// ---- current cell and scrolling

void CQvSelectGrid::SetCurCell(int value) {
  int count = GetCellCount();
  if (value < 0 || value > count || value - 1 == current_) return;
  int old = current_;
  int32_t oldValue = ValueOf(old);
  // current_ must change before the redraw, since DrawCell compares the index with it to choose
  // the highlighted look. Both the old and the new cell are then drawn correctly.
  current_ = value - 1;
  if (!m_hWnd) {
    ScrollIntoView(current_);
    return;
  }
  if (::IsWindowVisible(m_hWnd)) {
    RECT r;
    // A disabled grid may have a different background, which only Paint draws, so it is repainted
    // whole instead of cell by cell.
    if (::IsWindowEnabled(m_hWnd))
      RedrawCells(old, current_);
    else
      ::InvalidateRect(m_hWnd, nullptr, FALSE);
    // The cells are redrawn before scrolling, so the pixels that Scroll moves already show the new
    // selection.
    if (!GetCellRect(current_, &r, nullptr)) ScrollIntoView(current_);
  } else {
    ScrollIntoView(current_);
  }
  OnSelChange(oldValue);
}

// Draws up to two cells straight to the window without waiting for WM_PAINT. A negative index or a
// cell out of view is skipped, which lets RedrawCurrent pass -1 as the second one.
void CQvSelectGrid::RedrawCells(int a, int b) {
  pel::gdi::WindowDC windowDc(m_hWnd);
  HDC dc = windowDc.get();
  if (PKCTX ctx = Bind(dc)) {
    RECT r;
    for (int cell : {a, b})
      if (cell >= 0 && GetCellRect(cell, &r, nullptr)) DrawCell(ctx, cell, r);
    Unbind(dc);
  }
}

void CQvSelectGrid::ScrollIntoView(int a) {
  if (a < 0) return;
  if (a >= top_ && a < top_ + lines_ * columns_) return;
  int unit = Unit();
  // Scrolls no further than needed: a cell before the view becomes part of the first unit, one
  // after it part of the last. With units of 4, 3 visible and top_ 0, cell 13 gives a target of 13
  // - 8 = 5, unit 1 and top_ 4, which shows cells 4 to 15.
  int target = a < top_ ? a : a - (VisibleUnits() - 1) * unit;
  int u = std::clamp(target / unit, 0, MaxTop() / unit);
  // A visible window goes through Scroll, which also moves the pixels and the thumb. Otherwise
  // setting top_ is enough, since the next paint reads it.
  if (m_hWnd && ::IsWindowVisible(m_hWnd))
    Scroll(SB_THUMBPOSITION, u);
  else
    top_ = u * unit;
}

// The single path for scroll bar, wheel and keyboard-driven scrolling. It works in whole units,
// not cells, and position is used only by the two thumb codes. Nothing happens when all cells fit.
void CQvSelectGrid::Scroll(int code, int position) {
  int count = GetCellCount();
  // The upper bound of 7 keeps out SB_ENDSCROLL (8), which Windows sends when the user lets go of
  // the bar. That leaves SB_BOTTOM as the only code for the default case below; without the bound,
  // each release would jump to the end.
  if (lines_ * columns_ >= count || code < 0 || code > 7) return;
  int unit = Unit(), last = MaxTop() / unit, u = top_ / unit, p = std::max(1, VisibleUnits() - 1), to = u;
  switch (code) {
    case SB_LINEUP: to = u - 1; break;
    case SB_LINEDOWN: to = u + 1; break;
    case SB_PAGEUP: to = u - p; break;
    case SB_PAGEDOWN: to = u + p; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: to = position; break;
    case SB_TOP: to = 0; break;
    default: to = last; break;
  }
  to = std::clamp(to, 0, last);
  // A changed layout can leave top_ in the middle of a unit. This is noted before top_ is rounded,
  // because the picture must then be redrawn even if the unit number stays the same.
  bool aligned = top_ % unit == 0;
  top_ = to * unit;
  if (!m_hWnd) return;
  if (to != u) {
    RECT area;
    GetCellArea(&area, nullptr);
    int w = (area.right - area.left) / columns_, h = (area.bottom - area.top) / lines_;
    RECT cells{area.left, area.top, area.left + columns_ * w, area.top + lines_ * h};
    int d = u - to;
    // Small moves shift the existing pixels and repaint only the uncovered strip; larger ones
    // repaint all the cells. With 3 visible units only a move of one unit is shifted.
    if (std::abs(d) < VisibleUnits() - 1) {
      int dx = Direction() == 1 ? d * w : 0, dy = Direction() == 1 ? 0 : d * h;
      pel::gdi::WindowDC windowDc(m_hWnd);
      HDC dc = windowDc.get();
      ::ScrollDC(dc, dx, dy, &cells, &cells, nullptr, nullptr);
      RECT strip = cells;
      // The strip is the part uncovered by the shift. Scrolling forward by one column makes d -1
      // and dx -w: the picture moves left, and the last column, from cells.right - w, has to be
      // drawn anew.
      if (dx < 0) strip.left = cells.right + dx;
      if (dx > 0) strip.right = cells.left + dx;
      if (dy < 0) strip.top = cells.bottom + dy;
      if (dy > 0) strip.bottom = cells.top + dy;
      ::InvalidateRect(m_hWnd, &strip, FALSE);
    } else {
      ::InvalidateRect(m_hWnd, &cells, FALSE);
    }
    ::UpdateWindow(m_hWnd);
    if (flags_ & kScrollBar) ::SetScrollPos(m_hWnd, Direction() == 1 ? SB_HORZ : SB_VERT, to, TRUE);
  } else if (!aligned) {
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    ::UpdateWindow(m_hWnd);
  }
}

// Shows a bar only along the scroll direction and hides the other one, which may remain from
// before a change of direction. The bar is enabled only if there is something to scroll and the
// window itself is enabled.
void CQvSelectGrid::UpdateScrollBar() {
  if (!m_hWnd) return;
  int bar = Direction() == 1 ? SB_HORZ : SB_VERT;
  ::ShowScrollBar(m_hWnd, bar == SB_HORZ ? SB_VERT : SB_HORZ, FALSE);
  if (!(flags_ & kScrollBar)) {
    ::ShowScrollBar(m_hWnd, bar, FALSE);
    return;
  }
  ::ShowScrollBar(m_hWnd, bar, TRUE);
  int unit = Unit(), units = (GetCellCount() + unit - 1) / unit;
  if (units > VisibleUnits() && ::IsWindowEnabled(m_hWnd)) {
    ::EnableScrollBar(m_hWnd, bar, ESB_ENABLE_BOTH);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    // Windows limits the thumb to nMax - nPage + 1. With 5 units and 3 visible that is 4 - 3 + 1 =
    // 2, the same last position as MaxTop() / unit, so bar and grid agree.
    info.nMax = units - 1;
    info.nPage = static_cast<UINT>(VisibleUnits());
    info.nPos = top_ / unit;
    ::SetScrollInfo(m_hWnd, bar, &info, TRUE);
  } else {
    ::EnableScrollBar(m_hWnd, bar, ESB_DISABLE_BOTH);
  }
}

// Must follow each change of lines, columns, direction or cell count: it rounds top_ down to a
// whole unit, limits it to the last valid start and then brings the scroll bar in line.
void CQvSelectGrid::Layout(bool invalidate) {
  int unit = Unit();
  top_ = std::clamp(top_ / unit, 0, MaxTop() / unit) * unit;
  UpdateScrollBar();
  if (invalidate && m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CQvSelectGrid::SetLines(int lines) {
  if (lines <= 0 || lines > kMaxCells || lines == lines_) return;
  lines_ = lines;
  // Without a window the layout is left as it is, as the first Paint calls Layout itself. The same
  // holds for SetColumns and SetDirection.
  if (m_hWnd) Layout(true);
}

void CQvSelectGrid::SetColumns(int columns) {
  if (columns <= 0 || columns > kMaxCells || columns == columns_) return;
  columns_ = columns;
  if (m_hWnd) Layout(true);
}

void CQvSelectGrid::SetDirection(int direction) {
  // Only 1 selects the first direction; any other value, including damaged stored ones, sets
  // kDirection2.
  DWORD bits = direction == 1 ? flags_ & ~kDirection2 : flags_ | kDirection2;
  if (bits == flags_) return;
  flags_ = bits;
  if (m_hWnd) Layout(true);
}

void CQvSelectGrid::SetScrollBarVisible(bool on) {
  if (((flags_ & kScrollBar) != 0) == on) return;
  flags_ = on ? flags_ | kScrollBar : flags_ & ~kScrollBar;
  if (!m_hWnd) return;
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
  UpdateScrollBar();
}

// ---- input

void CQvSelectGrid::StopTracking() {
  if (m_hWnd && ::GetCapture() == m_hWnd) ::ReleaseCapture();
  flags_ &= ~(kKeyboard | kTracking);
  if (flags_ & kTimer) {
    ::KillTimer(m_hWnd, QV_SELECTGRID_TIMER);
    flags_ &= ~kTimer;
  }
}

// Keyboard and mouse exclude each other: keys are ignored during a drag, and kKeyboard, held until
// WM_KEYUP, makes the button handlers ignore clicks.
void CQvSelectGrid::OnKey(UINT vk) {
  if (flags_ & kTracking) return;
  int target = KeyTarget(vk);
  if (target >= 0) {
    flags_ |= kKeyboard;
    if (vk == VK_RETURN)
      OnDecide(current_);
    else
      SetCurCell(target + 1);
  } else if (current_ < 0 && GetCellCount() > 0 && vk != VK_RETURN) {
    flags_ |= kKeyboard;
    SetCurCell(top_ + 1);
  }
}

// Reads the version, then the base class's data, then the grid's own fields, in the order
// CtrlStorePropExchange writes them. With a different version the own fields are not read and the
// grid keeps its present settings, without reporting an error.
HRESULT CQvSelectGrid::CtrlDoPropExchange(CQvPropReader& in) {
  uint32_t version = 0;
  if (!in.U32(&version)) return E_FAIL;
  HRESULT hr = CQvCtrlWnd::CtrlDoPropExchange(in);
  if (FAILED(hr) || version != PersistVersion()) return hr;
  return ReadFields(in) ? S_OK : E_FAIL;
}

HRESULT CQvSelectGrid::CtrlStorePropExchange(CQvPropWriter& out) {
  out.U32(PersistVersion());
  HRESULT hr = CQvCtrlWnd::CtrlStorePropExchange(out);
  if (SUCCEEDED(hr)) WriteFields(out);
  return hr;
}

BOOL CQvSelectGrid::PreTranslateMessage(MSG* msg) {
  // Enter decides here; it never reaches the dialog's default button.
  if (msg->message == WM_KEYDOWN && msg->hwnd == m_hWnd && msg->wParam == VK_RETURN) {
    OnKey(VK_RETURN);
    return TRUE;
  }
  return CQvCtrlWnd::PreTranslateMessage(msg);
}

// Continues a drag beyond the edge by moving the selection one column or row per call; SetCurCell
// scrolls along with it. With 4 lines in direction 1, a pointer left of the client takes cell 9 to
// 5.
void CQvSelectGrid::StepTowards(POINT p) {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  int back = Direction() == 1 ? lines_ : columns_;
  bool before = Direction() == 1 ? p.x < client.left : p.y < client.top;
  int next = current_ < 0 ? -1 : before ? current_ - back : current_ + back;
  if (next >= 0 && next < GetCellCount()) {
    SetCurCell(next + 1);
    // Mouse messages stop when the pointer rests, so a 100 ms timer repeats the step. It is
    // started once, and stopped when the next step would leave the cells: from cell 2 back by 4
    // gives -2.
    if (!(flags_ & kTimer)) {
      ::SetTimer(m_hWnd, QV_SELECTGRID_TIMER, 100, nullptr);
      flags_ |= kTimer;
    }
  } else if (flags_ & kTimer) {
    ::KillTimer(m_hWnd, QV_SELECTGRID_TIMER);
    flags_ &= ~kTimer;
  }
}

// ---- painting

void CQvSelectGrid::Paint(HDC dc, const RECT& update) {
  // The first paint of each window does the layout, which catches all settings made before the
  // window existed. WM_DESTROY clears the flag so that a re-created window does it again.
  if (!(flags_ & kPainted)) {
    flags_ |= kPainted;
    Layout(false);
  }
  RECT client, area;
  ::GetClientRect(m_hWnd, &client);
  GetCellArea(&area, &client);
  HBRUSH ground = GroundColor() < 0 ? static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)) : ::GetSysColorBrush(GroundColor());
  if (area.right <= area.left) {
    ::FillRect(dc, &client, ground);
    return;
  }
  if (PKCTX ctx = Bind(dc)) {
    RECT r, both;
    // Each drawn cell is cut out of the clip region, so the background fill after the loop cannot
    // paint over it. Every pixel is thus drawn once, which avoids flicker.
    for (int i = top_, end = std::min(GetCellCount(), top_ + lines_ * columns_); i < end; ++i) {
      if (!GetCellRect(i, &r, &client) || !::IntersectRect(&both, &r, &update)) continue;
      DrawCell(ctx, i, r);
      ::ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
    }
    if (::IsWindowEnabled(m_hWnd) || !HatchWhenDisabled()) {
      ::FillRect(dc, &area, ground);
      DrawFocusFrame(dc, client);
    } else {
      ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
      PK_SetFillStyle(ctx, 32);
      PK_SetFillColor2(ctx, ::GetSysColor(COLOR_BTNSHADOW));
      PK_SetBackgroundMode(ctx, 1);
      PK_SetOutline(ctx, 0);
      PK_SetPatternOrigin(ctx, client.left, client.top);
      PK_Rectangle(ctx, client.left, client.top, client.right + 1, client.bottom + 1);
      PK_SetBackgroundMode(ctx, 0);
    }
    Unbind(dc);
  }
}

LRESULT CQvSelectGrid::WindowProc(UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_CREATE: {
      LRESULT r = CQvCtrlWnd::WindowProc(msg, w, l);
      if (r == -1) return -1;
      ::ImmAssociateContext(m_hWnd, nullptr);
      return 0;
    }
    case WM_DESTROY: flags_ &= ~kPainted; break;
    // Cell sizes derive from the client size, so a resize moves every cell and the old pixels
    // cannot be reused.
    case WM_SIZE:
      CQvCtrlWnd::WindowProc(msg, w, l);
      ::InvalidateRect(m_hWnd, nullptr, FALSE);
      return 0;
    // Nothing is erased here, since Paint fills the background itself.
    case WM_ERASEBKGND: return 0;
    case WM_PAINT:
      QvPaintClient(m_hWnd, [this](HDC dc, const RECT&, const RECT& area) { Paint(dc, area); });
      return 0;
    case WM_ENABLE:
      CQvCtrlWnd::WindowProc(msg, w, l);
      UpdateScrollBar();
      ::InvalidateRect(m_hWnd, nullptr, FALSE);
      return 0;
    case WM_PALETTECHANGED: ::InvalidateRect(m_hWnd, nullptr, TRUE); break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      // The base class runs first, then the frame is redrawn at once. DrawFocusFrame asks GetFocus
      // for the state, so it needs no argument for gain or loss.
      LRESULT r = CQvCtrlWnd::WindowProc(msg, w, l);
      if (msg == WM_KILLFOCUS) StopTracking();
      RECT client;
      ::GetClientRect(m_hWnd, &client);
      pel::gdi::WindowDC windowDc(m_hWnd);
      HDC dc = windowDc.get();
      DrawFocusFrame(dc, client);
      return r;
    }
    case WM_CANCELMODE: {
      LRESULT r = CQvCtrlWnd::WindowProc(msg, w, l);
      StopTracking();
      return r;
    }
    // Without DLGC_WANTARROWS a dialog would use the arrow keys to move between its controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | CQvCtrlWnd::WindowProc(msg, w, l);
    case WM_KEYDOWN: OnKey(static_cast<UINT>(w)); break;
    case WM_KEYUP: flags_ &= ~kKeyboard; break;
    case WM_LBUTTONDOWN:
      ::SetFocus(m_hWnd);
      if (!(flags_ & kKeyboard) && GetCellCount() > 0) {
        flags_ |= kTracking;
        ::SetCapture(m_hWnd);
        int cell = CellAt(PointOf(l));
        if (cell >= 0) SetCurCell(cell + 1);
      }
      break;
    case WM_MOUSEMOVE:
      if (flags_ & kTracking) {
        POINT p = PointOf(l);
        RECT client, cell;
        ::GetClientRect(m_hWnd, &client);
        // A pointer that strays sideways out of the window is brought back to the current cell's
        // row (direction 1) or column. The drag then goes on as if along that line, and only a
        // pointer beyond the ends of the scroll direction still counts as outside and reaches
        // StepTowards.
        if (!::PtInRect(&client, p) && GetCellRect(current_, &cell, nullptr) >= 0 && current_ >= 0) {
          if (Direction() == 1)
            p.y = cell.top;
          else
            p.x = cell.left;
        }
        if (::PtInRect(&client, p)) {
          if (flags_ & kTimer) {
            ::KillTimer(m_hWnd, QV_SELECTGRID_TIMER);
            flags_ &= ~kTimer;
          }
          int hit = CellAt(p);
          if (hit >= 0) SetCurCell(hit + 1);
        } else {
          StepTowards(p);
        }
      }
      break;
    case WM_LBUTTONUP:
      if (flags_ & kTracking) {
        flags_ &= ~kTracking;
        if (::GetCapture() == m_hWnd) ::ReleaseCapture();
        if (flags_ & kTimer) {
          ::KillTimer(m_hWnd, QV_SELECTGRID_TIMER);
          flags_ &= ~kTimer;
        }
      }
      break;
    case WM_LBUTTONDBLCLK:
      if (!(flags_ & kKeyboard)) {
        int cell = CellAt(PointOf(l));
        if (cell >= 0) {
          SetCurCell(cell + 1);
          // A double-click selects the cell, raises the decide event and then also tells the
          // parent window through WM_COMMAND with the control's id and handle.
          OnDecide(cell);
          if (HWND parent = ::GetParent(m_hWnd)) {
            int id = ::GetDlgCtrlID(m_hWnd);
            ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, 2), reinterpret_cast<LPARAM>(m_hWnd));
          }
        }
      }
      break;
    case WM_TIMER:
      if (w == QV_SELECTGRID_TIMER && (flags_ & kTimer)) {
        POINT p;
        ::GetCursorPos(&p);
        ::ScreenToClient(m_hWnd, &p);
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        // Only the scroll direction counts here, matching the sideways correction in WM_MOUSEMOVE.
        bool outside = Direction() == 1 ? (p.x < client.left || p.x >= client.right)
                                        : (p.y < client.top || p.y >= client.bottom);
        if (outside) StepTowards(p);
        return 0;
      }
      break;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // Messages from the bar across the scroll direction are dropped. The thumb position comes as
      // 16 bits and counts units, not cells.
      if ((msg == WM_HSCROLL) == (Direction() == 1)) Scroll(LOWORD(w), static_cast<short>(HIWORD(w)));
      break;
    case WM_MOUSEWHEEL: {
      const int lines = QvGetWheelScrollLines();
      // A negative wheel delta means the wheel was turned towards the user, which moves on through
      // the cells.
      const bool forward = static_cast<short>(HIWORD(w)) < 0;
      if (lines == -1) {
        Scroll(forward ? SB_PAGEDOWN : SB_PAGEUP, 0);
      } else if (lines != 0 && lines != static_cast<int>(0x80000000u)) {
        for (int i = 0, n = std::abs(lines); i < n; ++i) Scroll(forward ? SB_LINEDOWN : SB_LINEUP, 0);
      }
      return 1;
    }
    default: break;
  }
  return CQvCtrlWnd::WindowProc(msg, w, l);
}

// ---------------------------------------------------------------------- the colour grid

namespace {
const BYTE kTwoLongs[] = {VT_I4, VT_I4, 0};
const BYTE kDecideTypes[] = {VT_I4, VT_BOOL, 0};
}  // namespace

PLColorSelect10::PLColorSelect10() {
  CQvColorPalette* current = nullptr;
  // The palette is copied, so the grid owns its colours. If loading fails, palette_ stays as
  // constructed, and with no cells nothing is selected.
  if (QvLoadColorPalettes(&current) != -1 && current) palette_.Copy(*current);
  if (GetCellCount() > 0) current_ = 0;
}

// With the "unchangeable" cell on, it takes index 0 and the colours move up by one: index 3 then
// shows palette entry 2. That special cell and any index out of range give -1.
int32_t PLColorSelect10::ColorOf(int index) const {
  int k = index - (Unchangeable() ? 1 : 0);
  return index >= 0 && k >= 0 && k < palette_.GetCount() ? static_cast<int32_t>(palette_.GetColor(k)) : -1;
}

// Moving onto the special cell raises an event of its own without arguments, as there is no colour
// to report.
void PLColorSelect10::OnSelChange(int32_t oldValue) {
  if (Unchangeable() && current_ == 0) {
    FireEvent(QV_COLORGRID_UNCHANGED);
    return;
  }
  const QvEventArg args[] = {QvEventArg::Number(oldValue), QvEventArg::Number(ColorOf(current_))};
  FireEvent(QV_COLORGRID_SELCHANGE, kTwoLongs, args);
}

void PLColorSelect10::OnDecide(int index) {
  if (index < 0) return;
  bool none = Unchangeable() && index == 0;
  // The second argument is an automation boolean, where true is -1. It tells the special cell from
  // real black, since both report colour 0.
  const QvEventArg args[] = {QvEventArg::Number(none ? 0 : ColorOf(index)), QvEventArg::Number(none ? -1 : 0)};
  FireEvent(QV_COLORGRID_DECIDE, kDecideTypes, args);
}

void PLColorSelect10::SetPalette(const CQvColorPalette* palette) {
  if (!palette) return;
  // The old colour has to be read before the copy replaces the palette. The event is raised even
  // if the index stays 0, because the same cell may now have another colour.
  int32_t old = ColorOf(current_);
  palette_.Copy(*palette);
  top_ = 0;
  current_ = GetCellCount() > 0 ? 0 : -1;
  if (m_hWnd) {
    Layout(true);
    OnSelChange(old);
  }
}

void PLColorSelect10::SetUnchangeable(bool on) {
  if (on == Unchangeable()) return;
  int32_t old = ColorOf(current_);
  flags_ = on ? flags_ | kUnchangeable : flags_ & ~kUnchangeable;
  // The selection stays with its colour while the indexes shift: turning the cell on takes index 3
  // to 4, turning it off takes 4 back to 3. If the special cell itself was selected, index 0
  // passes to the first colour, or becomes -1 when no cell is left.
  if (on && current_ >= 0) ++current_;
  if (!on && current_ > 0) --current_;
  if (current_ >= GetCellCount()) current_ = GetCellCount() - 1;
  if (m_hWnd) {
    Layout(true);
    OnSelChange(old);
  }
}

int PLColorSelect10::SelectColor(COLORREF color) {
  // Checking the current cell first keeps the selection in place when a palette holds the same
  // colour twice; the search below would jump to the first match.
  if (current_ >= 0 && static_cast<int32_t>(color) == ColorOf(current_)) return 1;
  if (palette_.GetCount() == 0) return 0;
  for (int i = 0; i < palette_.GetCount(); ++i) {
    if (palette_.GetColor(i) == color) {
      // The search index counts colours from 0, while SetCurCell counts cells from 1. With the
      // special cell on, colour 2 is therefore cell number 2 + 1 + 1 = 4.
      SetCurCell(i + (Unchangeable() ? 1 : 0) + 1);
      return 1;
    }
  }
  // A colour that is not in the palette clears the selection. With an empty palette the method has
  // already returned and changed nothing.
  SetCurCell(0);
  return 0;
}

// For use after the cells have changed: restores a valid top_ and selection, repaints, and raises
// the change event even if the selection is the same. The fill grids' Refresh raises it only for a
// new index.
void PLColorSelect10::Refresh() {
  int oldTop = top_;
  int unit = Unit();
  top_ = std::clamp(top_ / unit, 0, MaxTop() / unit) * unit;
  if (current_ >= GetCellCount()) current_ = GetCellCount() - 1;
  if (top_ != oldTop || (flags_ & kScrollBar)) UpdateScrollBar();
  if (m_hWnd) {
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    OnSelChange(0);
  }
}

void PLColorSelect10::DrawCell(PKCTX ctx, int index, const RECT& r) {
  const bool none = Unchangeable() && index == 0;
  const COLORREF k = none ? kWhite : static_cast<COLORREF>(ColorOf(index));
  PK_SetOutline(ctx, 1);
  PK_SetFillStyle(ctx, PK_FILL_SOLID);
  auto cross = [&] {
    PK_SetLineColor(ctx, kGrey);
    PK_Segment(ctx, r.left + 2, r.top + 2, r.right - 2, r.bottom - 2);
    PK_Segment(ctx, r.left + 2, r.bottom - 3, r.right - 2, r.top + 1);
  };
  auto outline = [&](COLORREF line) {
    PK_SetFillStyle(ctx, PK_FILL_NONE);
    PK_SetLineColor(ctx, line);
    PK_Rectangle(ctx, r.left, r.top, r.right, r.bottom);
    PK_SetFillStyle(ctx, PK_FILL_SOLID);
  };
  // The selected cell gets a black outer frame with a light line inside it. A white cell uses
  // silver for that line, as white would vanish against its own fill.
  if (index == current_) {
    PK_SetLineColor(ctx, none || k == kWhite ? kSilver : kWhite);
    PK_SetFillColor(ctx, k);
    PK_Rectangle(ctx, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    if (none) cross();
    outline(0);
  } else if (none || k == kWhite) {
    outline(kWhite);
    PK_SetLineColor(ctx, none ? kGrey : kSilver);
    PK_SetFillColor(ctx, kWhite);
    PK_Rectangle(ctx, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    if (none) cross();
  } else {
    PK_SetLineColor(ctx, kWhite);
    PK_SetFillColor(ctx, k);
    PK_Rectangle(ctx, r.left, r.top, r.right, r.bottom);
  }
}

// Both frames lie in the margin that GetCellArea leaves free, so they can be redrawn on a focus
// change without touching a cell.
void PLColorSelect10::DrawFocusFrame(HDC dc, const RECT& client) {
  ::FrameRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(::GetFocus() == m_hWnd ? BLACK_BRUSH : WHITE_BRUSH)));
  RECT inner{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
  ::FrameRect(dc, &inner, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
}

// Cell numbers are 1-based here, with 0 for no selection, and switches are reported as -1 or 0.
// CtrlSetProperty takes the same numbering and returns S_OK even where the setter ignores a value
// out of range.
HRESULT PLColorSelect10::CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  switch (id) {
    case 1: return E_NOTIMPL;  // typed: GetPalette
    case 2: out->value = lines_; return S_OK;
    case 3: out->value = columns_; return S_OK;
    case 4: out->value = current_ + 1; return S_OK;
    case 5: out->value = (flags_ & kScrollBar) ? -1 : 0; return S_OK;
    case 6: out->value = Direction(); return S_OK;
    case 7: out->value = Unchangeable() ? -1 : 0; return S_OK;
    default: return CQvSelectGrid::CtrlGetProperty(id, vt, out);
  }
}

HRESULT PLColorSelect10::CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  const int32_t v = in.value;
  switch (id) {
    case 1: return E_NOTIMPL;  // typed: SetPalette
    case 2: SetLines(v); return S_OK;
    case 3: SetColumns(v); return S_OK;
    case 4: SetCurCell(v); return S_OK;
    case 5: SetScrollBarVisible(v != 0); return S_OK;
    case 6: SetDirection(v); return S_OK;
    case 7: SetUnchangeable(v != 0); return S_OK;
    default: return CQvSelectGrid::CtrlSetProperty(id, vt, in);
  }
}

HRESULT PLColorSelect10::CtrlInvoke(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret, const BYTE* argTypes,
                                    const QvPropValue* args) {
  auto method = [&](DISPID which) -> std::optional<int> {
    switch (which) {
      case 8:
        if (!args) return std::nullopt;
        return SelectColor(static_cast<COLORREF>(args[0].value));
      case 9: return int(GetSelColor());
      case 10: {
        if (!args || !m_hWnd) return 0;
        POINT p{args[0].value, args[1].value};
        if (args[2].value) ::ScreenToClient(m_hWnd, &p);
        // Gives the 1-based cell number and 0 for a miss, whereas the fill grids return the cell's
        // value for the same method id.
        return CellAt(p) + 1;
      }
      // Reached by QV_DISPID_REFRESH, the remaining id in the list passed below. An id added to
      // that list needs its own case here.
      default: Refresh(); return 0;
    }
  };
  return QvCallMethod(id, flags, {8, 9, 10, QV_DISPID_REFRESH}, ret, method,
                      [&] { return CQvSelectGrid::CtrlInvoke(id, flags, retType, ret, argTypes, args); });
}

// ---------------------------------------------------------------- the gradation and hatching grids

CQvFillGrid::CQvFillGrid(int lines, int columns) {
  lines_ = lines;
  columns_ = columns;
}

void CQvFillGrid::OnSelChange(int32_t oldValue) {
  const QvEventArg args[] = {QvEventArg::Number(oldValue), QvEventArg::Number(ValueOf(current_))};
  FireEvent(QV_FILLGRID_SELCHANGE, kTwoLongs, args);
}

void CQvFillGrid::OnDecide(int index) {
  if (index < 0) return;
  const QvEventArg args[] = {QvEventArg::Number(ValueOf(index))};
  static const BYTE kOneLong[] = {VT_I4, 0};
  FireEvent(QV_FILLGRID_DECIDE, kOneLong, args);
}

void CQvFillGrid::DrawFocusFrame(HDC dc, const RECT& client) {
  ::FrameRect(dc, &client, ::GetSysColorBrush(::GetFocus() == m_hWnd ? COLOR_3DDKSHADOW : COLOR_BTNFACE));
  RECT inner{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
  ::FrameRect(dc, &inner, ::GetSysColorBrush(COLOR_BTNFACE));
}

HRESULT CQvFillGrid::CtrlInvoke(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret, const BYTE* argTypes,
                                const QvPropValue* args) {
  auto method = [&](DISPID which) -> std::optional<int> {
    if (which == 10) return HitTestValue(args);
    Refresh();
    return 0;
  };
  return QvCallMethod(id, flags, {10, QV_DISPID_REFRESH}, ret, method,
                      [&] { return CQvSelectGrid::CtrlInvoke(id, flags, retType, ret, argTypes, args); });
}

// Redraws just the selected cell, for changes to colours that no other cell shows.
void CQvFillGrid::RedrawCurrent() {
  if (!m_hWnd || current_ < 0) return;
  RedrawCells(current_, -1);
  ::UpdateWindow(m_hWnd);
}

void CQvFillGrid::Refresh() {
  int oldTop = top_, old = current_;
  int32_t oldValue = ValueOf(old);
  int unit = Unit();
  top_ = std::clamp(top_ / unit, 0, MaxTop() / unit) * unit;
  if (current_ >= GetCellCount()) current_ = GetCellCount() - 1;
  if (top_ != oldTop || (flags_ & kScrollBar)) UpdateScrollBar();
  if (!m_hWnd) return;
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
  if (current_ != old) OnSelChange(oldValue);
}

// Handles the ids that both fill grids share. S_FALSE means the id is not one of them, and the
// caller goes on with its own switch; SetCommon works the same way.
HRESULT CQvFillGrid::GetCommon(DISPID id, QvPropValue* out) {
  switch (id) {
    case 1: out->value = lines_; return S_OK;
    case 2: out->value = columns_; return S_OK;
    case 8: out->value = (flags_ & kScrollBar) ? -1 : 0; return S_OK;
    case 9: out->value = Direction(); return S_OK;
    default: return S_FALSE;
  }
}

HRESULT CQvFillGrid::SetCommon(DISPID id, int32_t v) {
  switch (id) {
    case 1: SetLines(v); return S_OK;
    case 2: SetColumns(v); return S_OK;
    case 8: SetScrollBarVisible(v != 0); return S_OK;
    case 9: SetDirection(v); return S_OK;
    default: return S_FALSE;
  }
}

PLGradationSelect10::PLGradationSelect10() : CQvFillGrid(4, 3) {
  colors_.SetStartColor(0);
  colors_.SetEndColor(RGB(255, 255, 255));
  QvCheckGradationVersion(&list_);
  if (list_.GetCount() > 0) current_ = 0;
}

void PLGradationSelect10::DrawCell(PKCTX ctx, int index, const RECT& r) {
  PK_SetOutline(ctx, 1);
  PK_SetFillStyle(ctx, PK_FILL_NONE);
  PK_SetLineColor(ctx, ::GetSysColor(COLOR_BTNFACE));
  PK_Rectangle(ctx, r.left, r.top, r.right, r.bottom);
  RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  const CxplGradation* g = list_.GetAt(index);
  if (g) {
    static const CQvTransitionColorTable plain;
    QvGradationRecord record;
    // Only the selected cell shows the grid's own colours; the others use one default table, built
    // on first use and shared by all instances.
    QvBuildGradationRecord(&record, index == current_ ? colors_ : plain, g->GetType(), g->GetAngle(), g->GetPointX(),
                           g->GetPointY());
    QvDrawGradation(ctx, inner, record);
  } else {
    PK_SetOutline(ctx, 0);
    PK_SetFillStyle(ctx, PK_FILL_SOLID);
    PK_SetFillColor(ctx, ::GetSysColor(COLOR_BTNFACE));
    PK_Rectangle(ctx, inner.left, inner.top, inner.right + 1, inner.bottom + 1);
  }
  if (index == current_) QvDrawFillHighlight(ctx, r);
}

void PLGradationSelect10::SetList(const CxplGradationTable* list) {
  // The list is copied and the view starts again at the first entry. The event depends on the
  // index alone: if the first entry was selected before and the new list is not empty, none is
  // raised.
  if (!list) return;
  int old = current_;
  list_.Assign(*list);
  top_ = 0;
  current_ = list_.GetCount() ? 0 : -1;
  if (!m_hWnd) return;
  Layout(true);
  if (current_ != old) OnSelChange(old + 1);
}

void PLGradationSelect10::SetColors(const CQvTransitionColorTable* colors) {
  if (!colors) return;
  colors_.Copy(*colors);
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

HRESULT PLGradationSelect10::CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  if (GetCommon(id, out) == S_OK) return S_OK;
  switch (id) {
    case 3: out->value = current_ + 1; return S_OK;
    case 4: out->value = static_cast<int32_t>(colors_.GetStartColor()); return S_OK;
    case 5: out->value = static_cast<int32_t>(colors_.GetEndColor()); return S_OK;
    case 6:
    case 7: return E_NOTIMPL;  // typed: GetList, GetColors
    default: return CQvFillGrid::CtrlGetProperty(id, vt, out);
  }
}

HRESULT PLGradationSelect10::CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  const int32_t v = in.value;
  if (SetCommon(id, v) == S_OK) return S_OK;
  switch (id) {
    case 3: SetCurCell(v); return S_OK;
    case 4:
      // An unchanged colour causes no redraw. A new one affects only the selected cell, hence
      // RedrawCurrent and no full repaint.
      if (colors_.GetStartColor() != static_cast<COLORREF>(v) && colors_.SetStartColor(static_cast<COLORREF>(v)))
        RedrawCurrent();
      return S_OK;
    case 5:
      if (colors_.GetEndColor() != static_cast<COLORREF>(v) && colors_.SetEndColor(static_cast<COLORREF>(v)))
        RedrawCurrent();
      return S_OK;
    case 6:
    case 7: return E_NOTIMPL;
    default: return CQvFillGrid::CtrlSetProperty(id, vt, in);
  }
}

PLHatchingPatternSelect10::PLHatchingPatternSelect10() : CQvFillGrid(4, 4) { current_ = 0; }

// View 0 holds the 90 built-in patterns, view 1 the stored ones and view 2 both, with the built-in
// ones first. Any other view has no cells.
int PLHatchingPatternSelect10::GetCellCount() {
  switch (view_) {
    case 0: return 90;
    case 1: return patterns_.GetCount();
    case 2: return 90 + patterns_.GetCount();
    default: return 0;
  }
}

// The value identifies a pattern independently of the view: 1 to 90 are built in, 91 and up are
// stored. The first stored pattern is index 0 in view 1 and index 90 in view 2, and both give 91.
// No selection gives 0.
int32_t PLHatchingPatternSelect10::ValueOf(int index) const {
  if (index < 0) return 0;
  return view_ == 1 ? index + 91 : index + 1;
}

void PLHatchingPatternSelect10::DrawCell(PKCTX ctx, int index, const RECT& r) {
  const bool cur = index == current_;
  const COLORREF fore = cur ? QvResolveColor(Core().foreColor) : 0;
  const COLORREF back = cur ? QvResolveColor(Core().backColor) : RGB(255, 255, 255);
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  // The context is shared, so the colours and the outline setting are saved here and put back at
  // the end.
  COLORREF line = PK_SetLineColor(ctx, face), fill = PK_GetFillColor(ctx), fill2 = PK_GetFillColor2(ctx);
  int outline = PK_SetOutline(ctx, 1);
  int id = ValueOf(index);
  if (id >= 1 && id <= 90) {
    // The built-in ids 1 to 90 map to the fill styles 16 to 105.
    int style = PK_SetFillStyle(ctx, id + 15);
    POINT origin;
    PK_GetPatternOrigin(ctx, &origin);
    // The pattern starts at the cell's own corner, so a sample looks the same wherever its cell
    // is. The previous origin is put back afterwards.
    PK_SetPatternOrigin(ctx, r.left + 1, r.top + 1);
    PK_SetFillColor(ctx, fore);
    PK_SetFillColor2(ctx, back);
    PK_Rectangle(ctx, r.left, r.top, r.right, r.bottom);
    PK_SetFillStyle(ctx, style);
    PK_SetPatternOrigin(ctx, origin.x, origin.y);
  } else {
    const CxplHatchingPattern* p = patterns_.GetAt(id - 91);
    RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    // A pattern that is missing or cannot be drawn leaves a plain cell in the button face colour.
    if (!p || !QvDrawStoredPattern(ctx, *p, inner, fore, back)) {
      PK_SetFillStyle(ctx, PK_FILL_SOLID);
      PK_SetFillColor(ctx, face);
      PK_Rectangle(ctx, r.left, r.top, r.right, r.bottom);
    }
    PK_SetFillStyle(ctx, PK_FILL_NONE);
    PK_SetLineColor(ctx, face);
    PK_Rectangle(ctx, r.left, r.top, r.right, r.bottom);
  }
  if (cur) QvDrawFillHighlight(ctx, r);
  PK_SetLineColor(ctx, line);
  PK_SetFillColor(ctx, fill);
  PK_SetFillColor2(ctx, fill2);
  PK_SetOutline(ctx, outline);
}

// Keeps the selected index while it is still valid, otherwise returns to the first cell, or to
// none if the view is now empty.
void PLHatchingPatternSelect10::SetPatterns(const CxplHatchingPatternTable* patterns) {
  if (!patterns) return;
  int32_t old = ValueOf(current_);
  patterns_.Assign(*patterns);
  int count = GetCellCount();
  if (count == 0) {
    current_ = -1;
    top_ = 0;
  } else if (current_ >= count) {
    current_ = 0;
    top_ = 0;
  }
  if (!m_hWnd) return;
  Layout(true);
  // Values above 90 are stored patterns, whose content may have changed even though the number has
  // not. A built-in selection is unaffected and raises no event.
  if (old > 90) OnSelChange(old);
}

void PLHatchingPatternSelect10::SetView(int view) {
  if (view < 0 || view > 2 || view == view_) return;
  view_ = view;
  Refresh();
}

HRESULT PLHatchingPatternSelect10::CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  if (GetCommon(id, out) == S_OK) return S_OK;
  switch (id) {
    case 4: return E_NOTIMPL;  // typed: GetPatterns
    case 5: out->value = view_; return S_OK;
    case 6: out->value = GetCellCount(); return S_OK;
    case 7: out->value = ValueOf(current_); return S_OK;
    default: return CQvFillGrid::CtrlGetProperty(id, vt, out);
  }
}

HRESULT PLHatchingPatternSelect10::CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  const int32_t v = in.value;
  if (SetCommon(id, v) == S_OK) return S_OK;
  switch (id) {
    case 4: return E_NOTIMPL;
    case 5: SetView(v); return S_OK;
    case 6: return DISP_E_MEMBERNOTFOUND;  // read only
    case 7: {
      // Turns a pattern value back into an index, the reverse of ValueOf: 91 becomes 0 in view 1
      // and 90 in view 2. An index of -1 clears the selection, as SetCurCell then receives 0.
      int index = view_ == 1 ? v - 91 : v - 1;
      if (index >= -1 && index < GetCellCount()) SetCurCell(index + 1);
      return S_OK;
    }
    case QV_DISPID_FORECOLOR:
    case QV_DISPID_BACKCOLOR: {
      // The base class stores the colour, so comparing before and after shows whether it really
      // changed. Only the selected cell is drawn in these colours, so redrawing that one is
      // enough.
      COLORREF before = id == QV_DISPID_FORECOLOR ? Core().foreColor : Core().backColor;
      HRESULT hr = CQvFillGrid::CtrlSetProperty(id, vt, in);
      if ((id == QV_DISPID_FORECOLOR ? Core().foreColor : Core().backColor) != before) RedrawCurrent();
      return hr;
    }
    default: return CQvFillGrid::CtrlSetProperty(id, vt, in);
  }
}

// ---- persisted fields

bool PLColorSelect10::ReadFields(CQvPropReader& in) {
  uint32_t lines = 0, columns = 0, direction = 0;
  uint8_t bar = 0, unchangeable = 0;
  if (!in.U32(&lines) || !in.U32(&columns) || !in.U8(&bar) || !in.U32(&direction) || !in.U8(&unchangeable))
    return false;
  SetColumns(static_cast<int32_t>(columns));
  SetLines(static_cast<int32_t>(lines));
  SetDirection(static_cast<int32_t>(direction));
  SetScrollBarVisible(bar != 0);
  SetUnchangeable(unchangeable != 0);
  return true;
}

void PLColorSelect10::WriteFields(CQvPropWriter& out) {
  out.U32(static_cast<uint32_t>(lines_));
  out.U32(static_cast<uint32_t>(columns_));
  out.U8((flags_ & kScrollBar) ? 1 : 0);
  out.U32(static_cast<uint32_t>(Direction()));
  out.U8(Unchangeable() ? 1 : 0);
}

bool PLGradationSelect10::ReadFields(CQvPropReader& in) {
  uint32_t lines = 0, columns = 0, direction = 0;
  uint8_t bar = 0;
  if (!in.U32(&lines) || !in.U32(&columns) || !in.U8(&bar) || !in.U32(&direction)) return false;
  SetColumns(static_cast<int32_t>(columns));
  SetLines(static_cast<int32_t>(lines));
  SetScrollBarVisible(bar != 0);
  SetDirection(static_cast<int32_t>(direction));
  return true;
}

void PLGradationSelect10::WriteFields(CQvPropWriter& out) {
  out.U32(static_cast<uint32_t>(lines_));
  out.U32(static_cast<uint32_t>(columns_));
  out.U8((flags_ & kScrollBar) ? 1 : 0);
  out.U32(static_cast<uint32_t>(Direction()));
}

// The view is stored between the columns and the scroll bar flag, unlike in the gradation grid, so
// the two formats are not interchangeable.
bool PLHatchingPatternSelect10::ReadFields(CQvPropReader& in) {
  uint32_t lines = 0, columns = 0, view = 0, direction = 0;
  uint8_t bar = 0;
  if (!in.U32(&lines) || !in.U32(&columns) || !in.U32(&view) || !in.U8(&bar) || !in.U32(&direction)) return false;
  if (static_cast<int32_t>(lines) > 0 && static_cast<int32_t>(lines) <= kMaxCells) lines_ = static_cast<int32_t>(lines);
  if (static_cast<int32_t>(columns) > 0 && static_cast<int32_t>(columns) <= kMaxCells)
    columns_ = static_cast<int32_t>(columns);
  // A view outside 0..2 is kept: the grid then has no cells.
  view_ = static_cast<int32_t>(view);
  // The new view may have fewer cells than the old one, so the selection is corrected before the
  // setters below can cause a layout.
  if (current_ >= GetCellCount()) current_ = GetCellCount() ? 0 : -1;
  SetScrollBarVisible(bar != 0);
  SetDirection(static_cast<int32_t>(direction));
  // lines_, columns_ and view_ were set directly, so the layout is done here once for all of them.
  // It also runs without a window, to keep top_ on a whole unit.
  Layout(m_hWnd != nullptr);
  return true;
}

void PLHatchingPatternSelect10::WriteFields(CQvPropWriter& out) {
  out.U32(static_cast<uint32_t>(lines_));
  out.U32(static_cast<uint32_t>(columns_));
  out.U32(static_cast<uint32_t>(view_));
  out.U8((flags_ & kScrollBar) ? 1 : 0);
  out.U32(static_cast<uint32_t>(Direction()));
}
