// The drop-down select base and the drop-down colour select (see qvdropselect.h).
#include "qvkit/qvdropselect.h"

#include <algorithm>
#include <cstdlib>

#include "gdi/owned.h"
#include "qvcolorpaint.h"
#include "qvkit/qvpalstore.h"
#include "qvkit/qvutil.h"
#include "user/controls.h"

CQvDropSelectBase::CQvDropSelectBase() : CQvDropSelectBase(new CQvCellGrid) {}

namespace {
// One drawing context is shared by the controls here, acquired in the constructor and released in
// the destructor. It serves one DC at a time, so BeginDraw, Context and EndDraw each check what it
// is attached to.
qvcolor::SharedContext g_shared;
}  // namespace

CQvDropSelectBase::CQvDropSelectBase(CQvCellGrid* grid) : grid_(grid ? grid : new CQvCellGrid) {
  grid_->SetOwner(this);
  g_shared.Acquire();
}

CQvDropSelectBase::~CQvDropSelectBase() {
  // The grid is a member and is destroyed after this body, so it is cut off from its owner first
  // and cannot call back into a half-destroyed control.
  grid_->SetOwner(nullptr);
  g_shared.Release();
}

// Gives the shared context only while it is attached to this very DC. Outside a BeginDraw/EndDraw
// pair, or when another DC got it first, the result is null and callers draw nothing through it.
PKCTX CQvDropSelectBase::Context(HDC dc) {
  PKCTX ctx = g_shared.get();
  return ctx && PK_GetAttached(ctx) == dc ? ctx : nullptr;
}

void CQvDropSelectBase::BeginDraw(HDC dc) {
  if (PKCTX ctx = g_shared.get(); ctx && !PK_GetAttached(ctx)) PK_Attach(ctx, dc);
}

void CQvDropSelectBase::EndDraw(HDC dc) {
  if (PKCTX ctx = g_shared.get(); ctx && PK_GetAttached(ctx) == dc) PK_Detach(ctx);
}

bool CQvDropSelectBase::Disabled() const { return m_hWnd && (::GetWindowLongA(m_hWnd, GWL_STYLE) & WS_DISABLED); }

void CQvDropSelectBase::DrawFocusFrame(HDC dc, const RECT& r) {
  if (::GetFocus() == m_hWnd || IsOpen()) ::FrameRect(dc, &r, ::GetSysColorBrush(COLOR_HIGHLIGHT));
}

void CQvDropSelectBase::DrawQuestionBox(HDC dc, const RECT& r) {
  const int ground = Disabled() ? COLOR_BTNFACE : COLOR_WINDOW, ink = Disabled() ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT;
  ::FillRect(dc, &r, ::GetSysColorBrush(ground));
  // The inset is 3 pixels on each side, so a rectangle 6 pixels or less in width or height gets
  // just the ground colour.
  RECT inner{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
  if (inner.right <= inner.left || inner.bottom <= inner.top) return;
  LOGFONTA lf{};
  ::SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof lf, &lf, 0);
  lf.lfWeight = 700;
  pel::gdi::UniqueFont bold(::CreateFontIndirectA(&lf));
  HGDIOBJ old = bold ? ::SelectObject(dc, bold.get()) : nullptr;
  int mode = ::SetBkMode(dc, TRANSPARENT);
  COLORREF text = ::SetTextColor(dc, ::GetSysColor(ink));
  ::DrawTextA(dc, "?", 1, &inner, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  ::SetTextColor(dc, text);
  ::SetBkMode(dc, mode);
  // The bold font must be out of the DC before its owner deletes it at the end of the function.
  if (old) ::SelectObject(dc, old);
  ::FrameRect(dc, &inner, ::GetSysColorBrush(ink));
}

// The button takes SM_CXVSCROLL pixels on the right: a client 100 wide with a 17-pixel bar gives
// 83 to 100. A client narrower than that is all button, and ValueRect becomes empty.
RECT CQvDropSelectBase::ButtonRect() const {
  RECT c{};
  if (m_hWnd) ::GetClientRect(m_hWnd, &c);
  return RECT{std::max(c.left, c.right - ::GetSystemMetrics(SM_CXVSCROLL)), c.top, c.right, c.bottom};
}

RECT CQvDropSelectBase::ValueRect() const {
  RECT c{};
  if (m_hWnd) ::GetClientRect(m_hWnd, &c);
  return RECT{c.left, c.top, ButtonRect().left, c.bottom};
}

// UpdateWindow paints before this returns, so current_ and whatever else DrawValue reads must be
// up to date before the call.
void CQvDropSelectBase::RepaintValue() {
  if (!m_hWnd) return;
  RECT v = ValueRect();
  ::InvalidateRect(m_hWnd, &v, FALSE);
  ::UpdateWindow(m_hWnd);
}

void CQvDropSelectBase::SetPushed(bool on) {
  // WM_MOUSEMOVE calls this over and over during a drag; without this test each move would repaint
  // the button.
  if (((state_ & kPushed) != 0) == on) return;
  state_ = on ? state_ | kPushed : state_ & ~kPushed;
  if (m_hWnd) {
    RECT b = ButtonRect();
    ::InvalidateRect(m_hWnd, &b, FALSE);
    ::UpdateWindow(m_hWnd);
  }
}

// Returns 1 if the popup was opened, 0 if there are no cells or it is open already. OnDropDown
// runs first, so a selection or cell count that its handler changes is still picked up by atOpen_,
// Recount and SetCurCell.
int CQvDropSelectBase::DropDown() {
  if (GetCellCount() == 0 || IsOpen()) return 0;
  OnDropDown();
  atOpen_ = current_;
  grid_->Recount();
  grid_->SetCurCell(current_);
  grid_->Show();
  return 1;
}

// Used by the keyboard paths, where no button is held, so the grid gets the capture at once. A
// mouse press calls DropDown itself and keeps the capture on this window until the button is
// released.
void CQvDropSelectBase::DropAndCapture() {
  if (DropDown() && grid_->m_hWnd) ::SetCapture(grid_->m_hWnd);
}

// The popup is hidden before the selection changes, and OnCloseUp comes last so that it sees the
// final current_. The index may be -1, which SetCurSel accepts as no selection.
void CQvDropSelectBase::CloseUp(int index, bool changed) {
  grid_->Hide();
  if (m_hWnd && ::GetCapture() == m_hWnd) ::ReleaseCapture();
  if (index != current_) SetCurSel(index, true);
  OnCloseUp(index, changed);
}

// Accepts -1 to GetCellCount() - 1; other values and the current index are ignored without an
// event. current_ and the grid are updated before OnSelChange, because event handlers may read
// them, and the repaint follows because that hook can change the value to draw.
void CQvDropSelectBase::SetCurSel(int index, bool redraw) {
  if (index == current_ || index < -1 || index >= GetCellCount()) return;
  int old = current_;
  current_ = index;
  grid_->SetCurCell(index);
  OnSelChange(old, index);
  if (m_hWnd && redraw) RepaintValue();
}

LRESULT CQvDropSelectBase::OnCellGrid(CQvCellGrid* grid, int code, void* data, int) {
  if (grid != grid_.get()) return 0;
  // data has a different type for each code: the paint codes pass a QvCellPaint, the others an
  // int. The pointer is cast here but read just under the paint codes.
  auto* paint = static_cast<QvCellPaint*>(data);
  switch (code) {
    // The grid reports its own closing here, so OnCloseUp is called directly rather than through
    // CloseUp. The int is nonzero if a cell was chosen; otherwise current_ stays as it is.
    case QV_CELLGRID_CLOSED: {
      bool chosen = *static_cast<int*>(data) != 0;
      if (chosen) SetCurSel(grid_->GetCurCell(), true);
      OnCloseUp(current_, chosen);
      break;
    }
    case QV_CELLGRID_COUNT: *static_cast<int*>(data) = GetCellCount(); break;
    case QV_CELLGRID_MARGIN: *static_cast<int*>(data) = GetCellMargin(); break;
    case QV_CELLGRID_BEGINPAINT: BeginDraw(paint->dc); break;
    case QV_CELLGRID_ENDPAINT: EndDraw(paint->dc); break;
    case QV_CELLGRID_DRAWCELL: DrawCell(paint->dc, paint->index, paint->rect, paint->index == grid_->GetCurCell()); break;
    case QV_CELLGRID_DRAWREST: DrawPopupBackground(paint->dc, paint->rect); break;
    default: break;
  }
  return 0;
}

// State 0 is the raised button, 1 the pushed one and 2 the disabled one.
void CQvDropSelectBase::DrawDropButton(HDC dc, const RECT& b, int state) {
  int w = b.right - b.left, h = b.bottom - b.top;
  if (w <= 0 || h <= 0) return;
  // a is the arrow's height and half its width, tip its lowest point. For a 17 by 20 button a =
  // (17 - 7) / 3 = 3 and e = 0, which puts tip 8 right and 12 down, so the arrow spans x 5 to 11
  // and y 9 to 12.
  int a = w < 12 || h < 12 ? 1 : w < 16 || h < 16 ? 2 : (std::min(w, h) - 7) / 3;
  int e = a % 2 == 0 && h % 2 == 1 ? 1 : 0;
  POINT tip{b.left + (w - 1) / 2, b.top + h / 2 + a - a / 2 + e};
  auto fill = [&](RECT r, int color) { ::FillRect(dc, &r, ::GetSysColorBrush(color)); };
  // LineTo leaves out its end point, so each path below is given an end one pixel past the last
  // pixel it draws. Where two paths meet, the next one's start fills that corner.
  auto line = [&](int color, std::initializer_list<POINT> points) {
    pel::gdi::UniquePen pen(::CreatePen(PS_SOLID, 1, ::GetSysColor(color)));
    HGDIOBJ old = ::SelectObject(dc, pen.get());
    const POINT* p = points.begin();
    ::MoveToEx(dc, p->x, p->y, nullptr);
    for (++p; p != points.end(); ++p) ::LineTo(dc, p->x, p->y);
    ::SelectObject(dc, old);
  };
  if (state == 1) {
    tip.x += 1;
    tip.y += 1;
    fill(RECT{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1}, COLOR_BTNFACE);
    ::FrameRect(dc, &b, ::GetSysColorBrush(COLOR_BTNSHADOW));
  } else {
    fill(RECT{b.left + 2, b.top + 2, b.right - 2, b.bottom - 2}, COLOR_BTNFACE);
    line(COLOR_BTNHIGHLIGHT, {{b.right - 3, b.top + 1}, {b.left + 1, b.top + 1}, {b.left + 1, b.bottom - 2}});
    line(COLOR_BTNSHADOW, {{b.left + 1, b.bottom - 2}, {b.right - 2, b.bottom - 2}, {b.right - 2, b.top}});
    line(COLOR_3DLIGHT, {{b.right - 2, b.top}, {b.left, b.top}, {b.left, b.bottom - 1}});
    line(COLOR_3DDKSHADOW, {{b.left, b.bottom - 1}, {b.right - 1, b.bottom - 1}, {b.right - 1, b.top - 1}});
  }
  auto arrow = [&](POINT t, int color) {
    POINT pts[3] = {{t.x - a, t.y - a}, {t.x + a, t.y - a}, t};
    pel::gdi::UniquePen pen(::CreatePen(PS_SOLID, 1, ::GetSysColor(color)));
    HGDIOBJ oldPen = ::SelectObject(dc, pen.get()), oldBrush = ::SelectObject(dc, ::GetSysColorBrush(color));
    ::Polygon(dc, pts, 3);
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
  };
  // The highlight copy goes down first, one pixel right and down, so the grey arrow covers most of
  // it and a light edge remains.
  if (state == 2) {
    arrow(POINT{tip.x + 1, tip.y + 1}, COLOR_BTNHIGHLIGHT);
    arrow(tip, COLOR_GRAYTEXT);
  } else {
    arrow(tip, COLOR_BTNTEXT);
  }
}

void CQvDropSelectBase::OnKeyDown(UINT vk) {
  int count = GetCellCount();
  if (IsOpen()) {
    int cell = grid_->GetCurCell(), next = -1;
    switch (vk) {
      case VK_RETURN:
      // Arrow keys have already moved current_ along with the cell, so whether the choice changed
      // is judged against atOpen_, the cell at opening.
      case VK_F4: CloseUp(cell, cell != atOpen_); return;
      case VK_ESCAPE: CloseAsCancelled(); return;
      case VK_PRIOR: next = grid_->PageUp(cell); break;
      case VK_NEXT: next = grid_->PageDown(cell); break;
      case VK_LEFT: next = grid_->CellLeft(cell); break;
      case VK_UP: next = grid_->CellUp(cell); break;
      case VK_RIGHT: next = grid_->CellRight(cell); break;
      case VK_DOWN: next = grid_->CellDown(cell); break;
      case VK_HOME: next = count ? 0 : -1; break;
      case VK_END: next = count - 1; break;
      default: return;
    }
    // A negative next means no move, as for Home or End with no cells. The grid is set directly
    // because SetCurSel returns early if next is already current_.
    if (next >= 0) {
      grid_->SetCurCell(next);
      SetCurSel(next, true);
    }
    return;
  }
  switch (vk) {
    // While closed, Left and Right wrap: with 5 cells, Left from 0 goes to 4 and Right from 4 goes
    // to 0. From -1, Left also gives 4 and Right gives 0.
    case VK_LEFT:
      if (count) SetCurSel(current_ <= 0 ? count - 1 : current_ - 1, true);
      break;
    case VK_RIGHT:
      if (count) SetCurSel(current_ + 1 >= count ? 0 : current_ + 1, true);
      break;
    case VK_UP:
    case VK_DOWN:
    case VK_F4: DropAndCapture(); break;
    default: break;
  }
}

LRESULT CQvDropSelectBase::OnWheel(WPARAM w) {
  if (!IsOpen()) return 0;
  // Just the sign of the wheel delta counts, not its size: with a setting of 3 lines, a negative
  // delta posts SB_LINEDOWN three times. A setting of -1 means a page at a time. 0x80000000 is
  // left out because its absolute value does not fit an int.
  const int lines = QvGetWheelScrollLines();
  const bool down = static_cast<short>(HIWORD(w)) < 0;
  if (lines == -1) {
    ::PostMessageA(grid_->m_hWnd, WM_VSCROLL, down ? SB_PAGEDOWN : SB_PAGEUP, 0);
  } else if (lines != 0 && lines != static_cast<int>(0x80000000u)) {
    for (int i = 0, n = std::abs(lines); i < n; ++i)
      ::PostMessageA(grid_->m_hWnd, WM_VSCROLL, down ? SB_LINEDOWN : SB_LINEUP, 0);
  }
  return 1;
}

BOOL CQvDropSelectBase::PreTranslateMessage(MSG* msg) {
  // Enter and Escape belong to the open popup, not to the dialog's default and cancel keys.
  if (IsOpen() && msg->message == WM_KEYDOWN && msg->hwnd == m_hWnd &&
      (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
    // TRUE stops the message from being dispatched, so the key has to be handled here; WindowProc
    // will not see it.
    OnKeyDown(static_cast<UINT>(msg->wParam));
    return TRUE;
  }
  return CQvCtrlWnd::PreTranslateMessage(msg);
}

HRESULT CQvDropSelectBase::CtrlDoPropExchange(CQvPropReader& in) {
  uint32_t version = 0;
  // The order is version, base class data, four grid numbers, then ReadExtra, and must match
  // CtrlStorePropExchange. A version other than 0x10000 ends after the base data. The four numbers
  // are all read before one is applied, so a stream that ends among them leaves the grid
  // unchanged.
  if (!in.U32(&version)) return E_FAIL;
  HRESULT hr = CQvCtrlWnd::CtrlDoPropExchange(in);
  if (FAILED(hr) || version != 0x10000) return hr;
  uint32_t columns = 0, lines = 0, width = 0, height = 0;
  if (!in.U32(&columns) || !in.U32(&lines) || !in.U32(&width) || !in.U32(&height)) return E_FAIL;
  // As the property writes: values above 0 only, and never while open.
  if (!IsOpen()) {
    if (static_cast<int32_t>(columns) > 0) grid_->SetColumns(static_cast<int32_t>(columns));
    if (static_cast<int32_t>(lines) > 0) grid_->SetRows(static_cast<int32_t>(lines));
    if (static_cast<int32_t>(width) > 0) grid_->SetCellWidth(static_cast<int32_t>(width));
    if (static_cast<int32_t>(height) > 0) grid_->SetCellHeight(static_cast<int32_t>(height));
  }
  // ReadExtra runs even while the popup is open, so that the reader moves past those bytes too.
  return ReadExtra(in) ? S_OK : E_FAIL;
}

HRESULT CQvDropSelectBase::CtrlStorePropExchange(CQvPropWriter& out) {
  out.U32(0x10000);
  HRESULT hr = CQvCtrlWnd::CtrlStorePropExchange(out);
  if (FAILED(hr)) return hr;
  out.U32(static_cast<uint32_t>(grid_->GetColumns()));
  out.U32(static_cast<uint32_t>(grid_->GetRows()));
  out.U32(static_cast<uint32_t>(grid_->GetCellWidth()));
  out.U32(static_cast<uint32_t>(grid_->GetCellHeight()));
  WriteExtra(out);
  return hr;
}

LRESULT CQvDropSelectBase::CtrlOnMnemonic(MSG*) {
  DropAndCapture();
  return 1;
}

LRESULT CQvDropSelectBase::WindowProc(UINT msg, WPARAM w, LPARAM l) {
  // Mouse coordinates are signed 16-bit values: with the mouse captured, points left of or above
  // the window are negative.
  const POINT p{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(m_hWnd, &ps);
      BeginDraw(dc);
      RECT v = ValueRect(), b = ButtonRect(), clip, both;
      ::GetClipBox(dc, &clip);
      // Value and button are drawn separately, each only if the clip box touches it, so
      // RepaintValue does not redraw the button and SetPushed does not redraw the value.
      if (::IntersectRect(&both, &v, &clip)) DrawValue(dc, v);
      if (::IntersectRect(&both, &b, &clip)) {
        int state = (::GetWindowLongA(m_hWnd, GWL_STYLE) & WS_DISABLED) ? 2 : (state_ & kPushed) ? 1 : 0;
        DrawDropButton(dc, b, state);
      }
      EndDraw(dc);
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // A double click counts as another press, so clicking twice quickly opens and then closes
      // the popup. A press anywhere on the control opens it, but the button looks pushed only if
      // it was hit. The capture stays here so that a drag from the control into the popup can be
      // followed.
      state_ |= kPressed;
      if (IsOpen()) {
        CloseAsCancelled();
      } else {
        RECT b = ButtonRect();
        if (::PtInRect(&b, p)) SetPushed(true);
        if (DropDown()) ::SetCapture(m_hWnd);
      }
      break;
    }
    case WM_MOUSEMOVE: {
      if (state_ & kPressed) {
        RECT b = ButtonRect();
        SetPushed(::PtInRect(&b, p) != 0);
      }
      if (IsOpen()) {
        POINT s = p;
        ::ClientToScreen(m_hWnd, &s);
        POINT inPopup = s;
        ::ScreenToClient(grid_->m_hWnd, &inPopup);
        RECT client;
        ::GetClientRect(grid_->m_hWnd, &client);
        // Once the pointer enters the popup, the press stops driving the button, and the move is
        // passed on in the grid's client coordinates. SetPushed above has already updated the
        // button for this position.
        if (::PtInRect(&client, inPopup)) {
          state_ &= ~kPressed;
          ::PostMessageA(grid_->m_hWnd, WM_MOUSEMOVE, w, MAKELPARAM(inPopup.x, inPopup.y));
        }
      }
      break;
    }
    case WM_LBUTTONUP:
      state_ &= ~kPressed;
      SetPushed(false);
      // Letting go of the button leaves the popup open and moves the capture to the grid, which
      // then gets the mouse input that follows.
      if (IsOpen())
        ::SetCapture(grid_->m_hWnd);
      else if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
      break;
    case WM_CANCELMODE:
      if (::GetCapture() == m_hWnd) ::ReleaseCapture();
      state_ &= ~kPressed;
      SetPushed(false);
      if (IsOpen()) CloseAsCancelled();
      ::InvalidateRect(m_hWnd, nullptr, FALSE);
      break;
    case WM_MOUSEWHEEL: return OnWheel(w);
    case WM_KEYDOWN: OnKeyDown(static_cast<UINT>(w)); break;
    case WM_SYSKEYDOWN:
      if (w == VK_UP || w == VK_DOWN) {
        if (IsOpen()) {
          // Bit 29 says that Alt is held, so Alt+Up and Alt+Down each open a closed popup and
          // close an open one. Returning 0 keeps the key from default system handling.
          if (l & (1 << 29)) CloseAsCancelled();
        } else {
          DropAndCapture();
        }
        return 0;
      }
      break;
    // Without this a dialog would use the arrow keys to move between its controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KILLFOCUS:
      if (::GetCapture() == m_hWnd) ::ReleaseCapture();
      state_ &= ~kPressed;
      // The popup is closed before the repaint because DrawFocusFrame draws its frame as long as
      // IsOpen() holds.
      if (IsOpen()) CloseAsCancelled();
      SetPushed(false);
      RepaintValue();
      break;
    case WM_SETFOCUS: RepaintValue(); break;
    case WM_ENABLE: ::InvalidateRect(m_hWnd, nullptr, FALSE); break;
    case WM_PALETTECHANGED:
      // w is the window that changed the palette; reacting to its own change could set off an
      // endless round of repaints.
      if (reinterpret_cast<HWND>(w) != m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
      break;
    default: break;
  }
  return CQvCtrlWnd::WindowProc(msg, w, l);
}

// ---------------------------------------------------------------- the drop-down colour select

namespace {

// Event argument types in order, ended by 0. They must match the args arrays in FireChanged and
// OnCloseUp in count and order.
const BYTE kTwoLongs[] = {VT_I4, VT_I4, 0};
const BYTE kClosedTypes[] = {VT_I4, VT_BOOL, VT_BOOL, 0};

constexpr COLORREF kWhite = RGB(255, 255, 255), kSilver = RGB(0xC0, 0xC0, 0xC0), kGrey = RGB(0x80, 0x80, 0x80);

void Figure(PKCTX ctx, const RECT& r, COLORREF line, COLORREF fill) {
  PK_SetOutline(ctx, 1);
  PK_SetLineColor(ctx, line);
  PK_SetFillStyle(ctx, PK_FILL_SOLID);
  PK_SetFillColor(ctx, fill);
  PK_Rectangle(ctx, r.left, r.top, r.right, r.bottom);
}

void Outline(PKCTX ctx, const RECT& r, COLORREF line) {
  PK_SetOutline(ctx, 1);
  PK_SetLineColor(ctx, line);
  PK_SetFillStyle(ctx, PK_FILL_NONE);
  PK_Rectangle(ctx, r.left, r.top, r.right, r.bottom);
}

RECT Shrunk(const RECT& r, int by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

}  // namespace

PLDropDownColorSelect10::PLDropDownColorSelect10() : noChange_("変更しない") {
  Core().eventMask = 0xFD;
  CQvColorPalette* current = nullptr;
  if (QvLoadColorPalettes(&current) != -1 && current) palette_.Copy(*current);
  // The first cell is selected by writing the fields directly, so no selection event fires during
  // construction.
  if (GetCellCount() > 0) {
    current_ = 0;
    color_ = static_cast<int32_t>(palette_.GetColor(0));
  }
}

PLDropDownColorSelect10::~PLDropDownColorSelect10() = default;

int PLDropDownColorSelect10::GetCellCount() { return palette_.GetCount() + (NoChangeCell() ? 1 : 0); }

// With the no-change cell on, colours start at index 1, so index 3 is palette entry 2. The
// no-change cell and an index out of range both give -1; a caller that must tell them apart asks
// IsNoChange.
int32_t PLDropDownColorSelect10::ColorOf(int index) const {
  if (IsNoChange(index)) return -1;
  int k = index - (NoChangeCell() ? 1 : 0);
  return k >= 0 && k < palette_.GetCount() ? static_cast<int32_t>(palette_.GetColor(k)) : -1;
}

void PLDropDownColorSelect10::FireChanged(int32_t old) {
  const QvEventArg args[] = {QvEventArg::Number(old), QvEventArg::Number(color_)};
  FireEvent(QV_COLORSELECT_CHANGED, kTwoLongs, args);
}

void PLDropDownColorSelect10::OnDropDown() {
  // Saved because the colour may lie outside the palette, where no cell index could bring it back.
  // CloseUp restores it.
  colorAtOpen_ = color_;
  FireEvent(QV_COLORSELECT_OPENING);
}

void PLDropDownColorSelect10::OnSelChange(int, int now) {
  if (IsNoChange(now)) {
    color_ = -1;
    FireEvent(QV_COLORSELECT_NOCHANGE);
    return;
  }
  // If now is -1, ColorOf gives -1 and color_ keeps its value, yet the event still fires, with the
  // same colour twice.
  int32_t old = color_;
  int32_t c = ColorOf(now);
  if (c != -1) color_ = c;
  FireChanged(old);
}

void PLDropDownColorSelect10::OnCloseUp(int index, bool changed) {
  // The second argument separates the two meanings of colour -1: true for the no-change cell,
  // false for no selection. True is passed as -1, the VARIANT_BOOL convention.
  bool none = IsNoChange(index);
  const QvEventArg args[] = {QvEventArg::Number(none ? -1 : ColorOf(index)), QvEventArg::Number(none ? -1 : 0),
                             QvEventArg::Number(changed ? -1 : 0)};
  FireEvent(QV_COLORSELECT_CLOSED, kClosedTypes, args);
}

void PLDropDownColorSelect10::CloseUp(int index, bool changed) {
  Grid()->Hide();
  if (m_hWnd && ::GetCapture() == m_hWnd) ::ReleaseCapture();
  if (index != current_) {
    // With no cell selected at opening, the value may have been a colour outside the palette, and
    // SetCurSel(-1) would keep the last browsed colour instead. So it is restored by hand: open
    // with 0x123456, browse to cell 4, close with -1, and 0x123456 is back.
    if (index == -1 && atOpen_ == -1) {
      current_ = -1;
      Grid()->SetCurCell(-1);
      int32_t old = color_;
      color_ = colorAtOpen_;
      FireChanged(old);
      RepaintValue();
    } else {
      SetCurSel(index, true);
    }
  }
  OnCloseUp(index, changed);
}

// Returns 1 if the colour is already set or is found in the palette, otherwise 0. The first
// matching entry wins: entry 3 becomes index 4 when the no-change cell is on.
int PLDropDownColorSelect10::SetColor(int64_t color) {
  if (color <= 0xFFFFFF && color == color_) return 1;
  for (int i = 0; i < palette_.GetCount(); ++i) {
    if (static_cast<int64_t>(palette_.GetColor(i)) == color) {
      SetCurSel(i + (NoChangeCell() ? 1 : 0), true);
      return 1;
    }
  }
  int32_t old = color_;
  int oldIndex = current_;
  // A colour outside the palette is kept with no cell selected. Anything not within 0 to 0xFFFFFF
  // becomes -1, which DrawValue shows as the question box.
  color_ = color > 0xFFFFFF || color < 0 ? -1 : static_cast<int32_t>(color);
  current_ = -1;
  Grid()->SetCurCell(-1);
  if (m_hWnd && (color_ != old || oldIndex != -1)) {
    FireChanged(old);
    RepaintValue();
  }
  return 0;
}

void PLDropDownColorSelect10::SetPalette(const CQvColorPalette* palette) {
  if (!palette || IsOpen()) return;
  palette_.Copy(*palette);
  int32_t old = color_;
  // The old index means nothing in the new palette, so the selection goes back to cell 0, or to -1
  // if there are no cells. Cell 0 is the no-change cell when that is on, hence the colour -1.
  if (GetCellCount() == 0) {
    current_ = -1;
    color_ = -1;
  } else {
    current_ = 0;
    color_ = NoChangeCell() ? -1 : static_cast<int32_t>(palette_.GetColor(0));
  }
  Grid()->Recount();
  Grid()->SetCurCell(current_);
  if (m_hWnd) {
    if (IsNoChange(current_))
      FireEvent(QV_COLORSELECT_NOCHANGE);
    else
      FireChanged(old);
    RepaintValue();
  }
}

void PLDropDownColorSelect10::SetNoChangeCell(bool on) {
  if (on == NoChangeCell() || IsOpen()) return;
  int index = current_;
  // Must come before SetCurSel, whose range check and colour lookup depend on the lead cell. With
  // 8 colours and index 7, SetCurSel(8) is valid only once the count has become 9.
  Grid()->SetLeadCell(on);
  // The index names the same choice as before through SetCurSel, so its events fire.
  current_ = -1;
  if (on) {
    if (index >= 0) SetCurSel(index + 1, true);
  } else if (index > 0) {
    SetCurSel(index - 1, true);
  } else if (index == 0) {
    // The no-change cell was current: index 0 is now the first colour, the colour stays -1.
    current_ = GetCellCount() ? 0 : -1;
    Grid()->SetCurCell(current_);
  }
  Grid()->Recount();
}

void PLDropDownColorSelect10::Refresh() {
  if (IsOpen()) CloseUp(atOpen_, false);
  int count = GetCellCount();
  bool cut = false;
  if (current_ >= count) {
    // If 10 cells remain and cell 15 was current, cell 9 takes over; with none left the index is
    // -1. cut makes the event fire even if the colour comes out the same.
    current_ = count - 1;
    Grid()->SetCurCell(current_);
    cut = true;
  }
  int32_t old = color_;
  color_ = ColorOf(current_);
  if (m_hWnd && (color_ != old || cut)) {
    FireChanged(old);
    RepaintValue();
  }
}

void PLDropDownColorSelect10::DrawColorCell(PKCTX ctx, const RECT& r, COLORREF k, bool selected) {
  // The frame must contrast with the fill: white around colours, silver around white, where a
  // white frame would vanish. Selection adds a black outline at the edge and moves the framed
  // colour in by one pixel.
  if (selected) {
    Figure(ctx, Shrunk(r, 1), k == kWhite ? kSilver : kWhite, k);
    Outline(ctx, r, 0);
  } else if (k == kWhite) {
    Outline(ctx, r, kWhite);
    Figure(ctx, Shrunk(r, 1), kSilver, kWhite);
  } else {
    Figure(ctx, r, kWhite, k);
  }
}

void PLDropDownColorSelect10::DrawNoChangeCell(PKCTX ctx, const RECT& r, bool selected) {
  if (!selected) Outline(ctx, r, kWhite);
  Figure(ctx, Shrunk(r, 1), selected ? kSilver : kGrey, kWhite);
  // Figure may have left silver as the line colour, so grey is set again for the two diagonals of
  // the cross.
  PK_SetLineColor(ctx, kGrey);
  PK_Segment(ctx, r.left + 2, r.top + 2, r.right - 2, r.bottom - 2);
  PK_Segment(ctx, r.left + 2, r.bottom - 3, r.right - 2, r.top + 1);
  if (selected) Outline(ctx, r, 0);
}

void PLDropDownColorSelect10::DrawCell(HDC dc, int index, const RECT& rect, bool selected) {
  PKCTX ctx = Context(dc);
  if (!ctx) return;
  if (IsNoChange(index))
    DrawNoChangeCell(ctx, rect, selected);
  else
    DrawColorCell(ctx, rect, static_cast<COLORREF>(ColorOf(index)), selected);
}

void PLDropDownColorSelect10::DrawPopupBackground(HDC dc, const RECT& rect) {
  ::FillRect(dc, &rect, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
}

void PLDropDownColorSelect10::DrawValue(HDC dc, const RECT& r) {
  // Tested first because color_ is -1 for the no-change cell too; a -1 that gets past this test
  // means that no colour is known.
  if (IsNoChange(current_)) {
    ::FillRect(dc, &r, ::GetSysColorBrush(Disabled() ? COLOR_BTNFACE : COLOR_WINDOW));
    HWND parent = ::GetParent(m_hWnd);
    // The font remains the parent's and is not deleted here. A null answer leaves the DC's own
    // font in use.
    HFONT font = parent ? reinterpret_cast<HFONT>(::SendMessageA(parent, WM_GETFONT, 0, 0)) : nullptr;
    HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
    int mode = ::SetBkMode(dc, TRANSPARENT);
    COLORREF text = ::SetTextColor(dc, ::GetSysColor(Disabled() ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    RECT t{r.left + 1, r.top, r.right, r.bottom};
    ::DrawTextA(dc, noChange_.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    ::SetTextColor(dc, text);
    ::SetBkMode(dc, mode);
    if (old) ::SelectObject(dc, old);
  } else if (color_ == -1) {
    DrawQuestionBox(dc, r);
  } else if (PKCTX ctx = Context(dc)) {
    DrawColorCell(ctx, r, static_cast<COLORREF>(color_), false);
  }
  // Drawn last so that the value does not paint over the frame.
  DrawFocusFrame(dc, r);
}

bool PLDropDownColorSelect10::ReadExtra(CQvPropReader& in) {
  uint8_t on = 0;
  if (!in.U8(&on)) return false;
  SetNoChangeCell(on != 0);
  return true;
}

void PLDropDownColorSelect10::WriteExtra(CQvPropWriter& out) { out.U8(NoChangeCell() ? 1 : 0); }

HRESULT PLDropDownColorSelect10::CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  CQvCellGrid* g = Grid();
  switch (id) {
    // The palette's address does not fit a 32-bit value: hosts take it typed (GetPalette).
    case 1: return E_NOTIMPL;
    case 2: out->value = g->GetRows(); return S_OK;
    case 3: out->value = g->GetColumns(); return S_OK;
    case 4: out->value = g->GetCellWidth(); return S_OK;
    case 5: out->value = g->GetCellHeight(); return S_OK;
    // Hosts see the index counted from 1, with 0 for no selection.
    case 6: out->value = current_ + 1; return S_OK;
    case 7: out->value = NoChangeCell() ? 1 : 0; return S_OK;
    case 8: out->text = CString(noChange_.c_str()); return S_OK;
    default: return CQvDropSelectBase::CtrlGetProperty(id, vt, out);
  }
}

HRESULT PLDropDownColorSelect10::CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  const int32_t v = in.value;
  CQvCellGrid* g = Grid();
  switch (id) {
    case 1: return E_NOTIMPL;  // typed: SetPalette
    case 2:
    case 3:
    case 4:
    case 5:
      // Sizes of zero or less, and changes while the popup is open, are dropped, and the host
      // still gets S_OK.
      if (v <= 0 || IsOpen()) return S_OK;
      if (id == 2) g->SetRows(v);
      if (id == 3) g->SetColumns(v);
      if (id == 4) g->SetCellWidth(v);
      if (id == 5) g->SetCellHeight(v);
      return S_OK;
    case 6:
      // The same numbering in reverse: with 9 cells, 9 selects index 8 and 0 clears the selection.
      // Numbers outside 0 to 9 are ignored.
      if (v >= 0 && v <= GetCellCount() && v - 1 != current_) SetCurSel(v - 1, true);
      return S_OK;
    case 7: SetNoChangeCell(v != 0); return S_OK;
    case 8:
      noChange_ = static_cast<const char*>(in.text);
      if (IsNoChange(current_)) RepaintValue();
      return S_OK;
    default: return CQvDropSelectBase::CtrlSetProperty(id, vt, in);
  }
}

HRESULT PLDropDownColorSelect10::CtrlInvoke(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret,
                                            const BYTE* argTypes, const QvPropValue* args) {
  auto method = [&](DISPID which) -> std::optional<int> {
    switch (which) {
      case 10:
        if (!args) return std::nullopt;
        // Going through uint32_t keeps the value from being negative: -1 from the host arrives as
        // 4294967295, which is above 0xFFFFFF, so without a palette match SetColor stores -1.
        return SetColor(static_cast<uint32_t>(args[0].value));
      case 11: return int(color_);
      // Serves QV_DISPID_REFRESH, the one other id in the list passed to QvCallMethod below.
      default: Refresh(); return 0;
    }
  };
  return QvCallMethod(id, flags, {10, 11, QV_DISPID_REFRESH}, ret, method,
                      [&] { return CQvDropSelectBase::CtrlInvoke(id, flags, retType, ret, argTypes, args); });
}
