/*
 * Runs a drop-arrow button that occupies a rectangle of a host window, which feeds its messages to
 * HandleMessage. A press inside the rectangle captures the mouse; dragging out and back in then
 * toggles the pressed look. Each such change is redrawn and reported to the host through
 * WM_COMMAND. In state_, bit 0x1 is the pressed look and bit 0x2 the running drag. Attach must
 * come first, because without a window messages are ignored.
 */
#include "qvkit/qvdropbutton.h"

#include <algorithm>

#include "gdi/owned.h"
#include "user/messages.h"
#include "user/user.h"

void CQvDropButton::Attach(HWND window, UINT id, const RECT& rect) {
  window_ = window;
  id_ = id;
  SetRect(rect);
  // Colours are filled in on the first Attach, so a later one keeps whatever the two fields hold
  // by then.
  if (!coloursSet_) {
    arrowColor = GetSysColor(COLOR_BTNTEXT);
    faceColor = GetSysColor(COLOR_BTNFACE);
    coloursSet_ = true;
  }
}

// Capture is given up before window_ is cleared, since the test needs it. No kReleased is sent
// from here.
void CQvDropButton::Detach() {
  if (window_ && GetCapture() == window_ && Capturing()) ReleaseCapture();
  window_ = nullptr;
  state_ = 0;
}

int CQvDropButton::HandleMessage(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
  if (!window_) return 0;
  // The casts to short keep the sign: under capture the mouse can be left of or above the window,
  // and 0xFFFB must read as -5.
  const POINT pt{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
  int handled = 0;
  switch (msg) {
    case WM_DESTROY: OnDestroy(); break;
    case WM_KILLFOCUS: OnKillFocus(); break;
    case WM_ENABLE: OnEnable(static_cast<BOOL>(w)); break;
    case WM_CANCELMODE: Release(); break;
    case WM_MOUSEMOVE: handled = OnMouseMove(static_cast<UINT>(w), pt); break;
    case WM_LBUTTONDOWN: handled = OnLButtonDown(static_cast<UINT>(w), pt, false); break;
    case WM_LBUTTONUP: handled = OnLButtonUp(static_cast<UINT>(w), pt); break;
    // The second press of a fast pair can arrive as a double click, so it has to press the button
    // too.
    case WM_LBUTTONDBLCLK: handled = OnLButtonDown(static_cast<UINT>(w), pt, true); break;
    default: break;
  }
  if (handled && result) *result = 0;
  return handled;
}

// The right and bottom edges are outside: a button spanning 0 to 16 is hit from 0 to 15.
bool CQvDropButton::HitTest(POINT pt) const {
  if (rect_.right <= rect_.left || rect_.bottom <= rect_.top) return false;
  return pt.x >= rect_.left && pt.x < rect_.right && pt.y >= rect_.top && pt.y < rect_.bottom;
}

void CQvDropButton::Notify(UINT code) {
  if (window_) SendMessageA(window_, WM_COMMAND, (static_cast<WPARAM>(code) << 16) | id_, 0);
}

void CQvDropButton::Redraw() {
  if (!window_) return;
  pel::gdi::WindowDC windowDc(window_);
  HDC dc = windowDc.get();
  Draw(dc);
}

int CQvDropButton::OnLButtonDown(UINT, POINT pt, bool doubleClick) {
  if (!HitTest(pt)) return 0;
  state_ = 0x3;
  Redraw();
  SetCapture(window_);
  Notify(kPressed);
  // SendMessageA runs the host's handler before returning, and that handler may detach the button,
  // so window_ is tested again.
  if (!doubleClick && window_)
    SendMessageA(window_, WM_PARENTNOTIFY, (static_cast<WPARAM>(id_) << 16) | WM_LBUTTONDOWN,
                 MAKELPARAM(pt.x, pt.y));
  return 1;
}

int CQvDropButton::OnLButtonUp(UINT, POINT pt) {
  if (!Capturing() && !HitTest(pt)) return 0;
  if (GetCapture() == window_) ReleaseCapture();
  state_ &= ~0x2;
  // If the mouse was let go outside, OnMouseMove has already cleared the bit and sent kReleased,
  // so it is not sent twice.
  if (state_ & 0x1) {
    state_ &= ~0x1;
    Redraw();
    Notify(kReleased);
  }
  return 1;
}

int CQvDropButton::OnMouseMove(UINT flags, POINT pt) {
  const bool hit = HitTest(pt);
  if (!Capturing() && !hit) return 0;
  // Plain hovering is reported as handled but changes nothing.
  if (!Capturing() || !(flags & MK_LBUTTON)) return 1;
  if (hit && !Pressed()) {
    state_ |= 0x1;
    Redraw();
    Notify(kPressed);
  } else if (!hit && Pressed()) {
    state_ &= ~0x1;
    Redraw();
    Notify(kReleased);
  }
  return 1;
}

// Ends a drag from outside the mouse path. It repaints by invalidating, and the host still gets
// the kReleased that matches its kPressed.
void CQvDropButton::Release() {
  if (window_ && GetCapture() == window_ && Capturing()) ReleaseCapture();
  state_ &= ~0x2;
  if (state_ & 0x1) {
    state_ &= ~0x1;
    if (window_) {
      InvalidateRect(window_, &rect_, FALSE);
      UpdateWindow(window_);
    }
    Notify(kReleased);
  }
}

// Four pixels go to the borders. A 17 by 17 button leaves 13, giving 65 / 8 - 39 / 8 = 8 - 4 = 4.
int CQvDropButton::GetArrowSize() const {
  const int w = rect_.right - rect_.left - 4, h = rect_.bottom - rect_.top - 4;
  const int m = std::min(w, h);
  if (w <= 7) return 1;
  return std::max(1, m * 5 / 8 - m * 3 / 8);
}

static void Fill(HDC dc, const RECT& r, COLORREF c) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  pel::gdi::UniqueBrush b(CreateSolidBrush(c));
  FillRect(dc, &r, b.get());
}

void CQvDropButton::Draw(HDC dc) {
  const RECT r = rect_;
  if (r.right <= r.left || r.bottom <= r.top) return;
  if (!coloursSet_) {
    arrowColor = GetSysColor(COLOR_BTNTEXT);
    faceColor = GetSysColor(COLOR_BTNFACE);
  }
  Fill(dc, r, faceColor);
  auto frame = [&](const RECT& f, COLORREF topLeft, COLORREF bottomRight) {
    Fill(dc, {f.left, f.top, f.right - 1, f.top + 1}, topLeft);
    Fill(dc, {f.left, f.top, f.left + 1, f.bottom - 1}, topLeft);
    Fill(dc, {f.right - 1, f.top, f.right, f.bottom}, bottomRight);
    Fill(dc, {f.left, f.bottom - 1, f.right, f.bottom}, bottomRight);
  };
  const bool pressed = Pressed();
  if (pressed) {
    const COLORREF s = GetSysColor(COLOR_BTNSHADOW);
    frame(r, s, s);
  } else {
    frame(r, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_3DDKSHADOW));
    frame({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
  }
  const int a = GetArrowSize();
  const int width = r.right - r.left, height = r.bottom - r.top;
  // In a 16 by 16 button at 0, 0 the arrow size is 3, cx is 8 and cy is 6, so the points are
  // (5,6), (8,9) and (11,6). Pressing moves them down by one.
  const int cx = r.left + (width + 1) / 2;
  const int cy = r.top + (height - 1) / 2 - a / 2 + (pressed ? 1 : 0);
  const POINT tri[3] = {{cx - a, cy}, {cx, cy + a}, {cx + a, cy}};
  pel::gdi::UniqueBrush brush(CreateSolidBrush(arrowColor));
  pel::gdi::UniquePen pen(CreatePen(PS_SOLID, 1, arrowColor));
  HGDIOBJ oldBrush = SelectObject(dc, brush.get()), oldPen = SelectObject(dc, pen.get());
  Polygon(dc, tri, 3);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  // A disabled host gets a highlight along the arrow's lower right slope, if that fits inside the
  // right border.
  if (window_ && !IsWindowEnabled(window_) && cx + a + 1 < r.right - 1) {
    pel::gdi::UniquePen light(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT)));
    HGDIOBJ old = SelectObject(dc, light.get());
    MoveToEx(dc, cx + 1, cy + a, nullptr);
    LineTo(dc, cx + a + 1, cy);
    MoveToEx(dc, cx + 1, cy + a + 1, nullptr);
    LineTo(dc, cx + a + 2, cy);
    SelectObject(dc, old);
  }
}
