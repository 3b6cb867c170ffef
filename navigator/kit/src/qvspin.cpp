// The spin pair: hit testing, the press / slide / repeat / release cycle and the drawing.
#include "qvkit/qvspin.h"

#include <algorithm>

#include "gdi/owned.h"
#include "user/dialogs.h"

namespace {

// Zero width or height passes; only a right edge left of the left one, or a bottom above the top,
// is refused. Attach and SetRect therefore accept an empty rectangle, and the geometry and drawing
// code has to cope with one.
bool Inverted(const RECT& r) { return r.right < r.left || r.bottom < r.top; }

// Left and top edges belong to the rectangle, right and bottom do not, so a point on the line
// shared by the two buttons belongs to one of them only.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

POINT PointOf(LPARAM lParam) {
  // The casts to short keep the sign. While the host holds the capture the cursor can be left of
  // or above it, and 0xFFFF must then read as -1, not 65535.
  return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

bool LeftButtonDown() { return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; }

}  // namespace

// The arrow and face colours are read from the system once, here; the edge colours are fetched at
// each draw. Until Attach supplies a host, HandleMessage passes everything on and Send and Redraw
// do nothing.
CQvSpinPair::CQvSpinPair()
    : arrowColor_(GetSysColor(COLOR_BTNTEXT)), faceColor_(GetSysColor(COLOR_BTNFACE)), state_(kEnabledLook) {}

CQvSpinPair::~CQvSpinPair() { Detach(); }

BOOL CQvSpinPair::Attach(HWND host, UINT id, WORD orientation, const RECT* rect, UINT interval) {
  // One host at a time: a second Attach fails until Detach has cleared host_. Orientation 0 puts
  // the buttons one above the other, 1 side by side.
  if (host_ || !host || orientation > 1) return FALSE;
  host_ = host;
  id_ = id;
  orientation_ = orientation;
  interval_ = interval;
  if (!rect) return TRUE;
  if (Inverted(*rect)) return FALSE;
  rect_ = *rect;
  RecalcArrowSize();
  return TRUE;
}

// Releasing the capture and killing the timer both need host_, so it is cleared last. A press in
// progress ends silently: no QVSPIN_END is sent. Calling this twice is harmless, and the
// destructor relies on that.
void CQvSpinPair::Detach() {
  if (!host_) return;
  ReleaseCaptureIfHeld();
  state_ &= ~(kFirstPressed | kSecondPressed | kFirstHeld | kSecondHeld);
  StopTimer();
  host_ = nullptr;
}

void CQvSpinPair::SetRect(const RECT& rect) {
  if (Inverted(rect)) return;
  rect_ = rect;
  RecalcArrowSize();
}

void CQvSpinPair::SetOrientation(WORD orientation) {
  if (orientation > 1) return;
  orientation_ = orientation;
  RecalcArrowSize();
}

void CQvSpinPair::SetRepeatInterval(UINT ms) {
  if (ms == interval_) return;
  interval_ = ms;
  // A running timer is restarted so that the new interval applies to the current press; otherwise
  // the value waits for the next StartTimer.
  if (state_ & kTimerRunning) StartTimer();
}

void CQvSpinPair::SetEnabledLook(BOOL on) {
  if (on)
    state_ |= kEnabledLook;
  else
    state_ &= ~kEnabledLook;
}

// ------------------------------------------------------------------------------- geometry

void CQvSpinPair::GetFirstButtonRect(RECT* out) const {
  const RECT& r = rect_;
  if (r.right <= r.left || r.bottom <= r.top) {
    *out = RECT{0, 0, 0, 0};
    return;
  }
  // Division truncates towards zero, so an odd size gives the extra pixel to the first button.
  // With top 0 and bottom 21 the split is 21 + (-21 / 2) = 11: rows 0 to 10 here, 11 to 20 for the
  // second.
  if (orientation_ == 0)
    *out = RECT{r.left, r.top, r.right, r.bottom + (r.top - r.bottom) / 2};
  else
    *out = RECT{r.left, r.top, r.right + (r.left - r.right) / 2, r.bottom};
}

void CQvSpinPair::GetSecondButtonRect(RECT* out) const {
  const RECT& r = rect_;
  if (r.right <= r.left || r.bottom <= r.top) {
    *out = RECT{0, 0, 0, 0};
    return;
  }
  // The split must be the same expression as in GetFirstButtonRect, or the two buttons would
  // overlap or leave a gap.
  if (orientation_ == 0)
    *out = RECT{r.left, r.bottom + (r.top - r.bottom) / 2, r.right, r.bottom};
  else
    *out = RECT{r.right + (r.left - r.right) / 2, r.top, r.right, r.bottom};
}

// Returns 0 for a miss, 1 or 2 for a button. Once the point is known to be inside the pair,
// whatever the first button does not claim belongs to the second.
int CQvSpinPair::HitTest(POINT pt) const {
  if (!Inside(rect_, pt)) return 0;
  RECT first;
  GetFirstButtonRect(&first);
  return Inside(first, pt) ? 1 : 2;
}

void CQvSpinPair::RecalcArrowSize() {
  const int width = rect_.right - rect_.left, height = rect_.bottom - rect_.top;
  if (width <= 0 || height <= 0) {
    arrowSize_ = 0;
    return;
  }
  // f is the room along the arrow's direction, e the room across it; the tighter one decides. For
  // a vertical pair 17 wide and 21 high, f = 18 / 2 - 2 = 7 and e = 12, so g gives 3 and 5 and the
  // arrow size is 3. Very small pairs can come out at 0, which draws no arrow.
  int f, e;
  if (orientation_ == 0) {
    f = (height - 3) / 2 - 2;
    e = width - 5;
  } else {
    f = height - 5;
    e = (width - 3) / 2 - 2;
  }
  auto g = [](int x) { return 2 * x / 3 - x / 3 + 1; };
  arrowSize_ = std::min(g(f), g(e));
}

// ------------------------------------------------------------------------------- messages

BOOL CQvSpinPair::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (!host_) return FALSE;
  BOOL handled = FALSE;
  switch (msg) {
    // The window state messages return FALSE even though they are acted on, so the host still
    // processes them. Only timer and mouse messages can be reported as handled.
    case WM_DESTROY: OnDestroy(); return FALSE;
    case WM_KILLFOCUS: OnKillFocus(); return FALSE;
    case WM_ENABLE: OnEnable(); return FALSE;
    case WM_CANCELMODE: Cancel(); return FALSE;
    case WM_SHOWWINDOW: OnShowWindow(static_cast<BOOL>(wParam)); return FALSE;
    case WM_TIMER: handled = OnTimer(wParam); break;
    case WM_MOUSEMOVE: handled = OnMouseMove(static_cast<UINT>(wParam), PointOf(lParam)); break;
    case WM_LBUTTONDOWN: handled = OnButtonDown(static_cast<UINT>(wParam), PointOf(lParam), FALSE); break;
    case WM_LBUTTONDBLCLK: handled = OnButtonDown(static_cast<UINT>(wParam), PointOf(lParam), TRUE); break;
    case WM_LBUTTONUP: handled = OnButtonUp(static_cast<UINT>(wParam), PointOf(lParam)); break;
    default: return FALSE;
  }
  if (handled && result) *result = 0;
  return handled;
}

// The codes swap with the orientation: the top and the right button send QVSPIN_STEP1, the bottom
// and the left one QVSPIN_STEP2.
UINT CQvSpinPair::CodeOf(int button) const {
  if (orientation_ == 0) return button == 1 ? QVSPIN_STEP1 : QVSPIN_STEP2;
  return button == 1 ? QVSPIN_STEP2 : QVSPIN_STEP1;
}

// The call is synchronous, so the host may detach the pair before it returns. Code that runs after
// a Send has to allow for host_ being null.
void CQvSpinPair::Send(UINT code) {
  if (host_) SendMessageA(host_, WM_COMMAND, MAKEWPARAM(id_, code), 0);
}

void CQvSpinPair::StartTimer() {
  if (!host_) return;
  if (state_ & kTimerRunning) KillTimer(host_, id_);
  SetTimer(host_, id_, interval_, nullptr);
  state_ |= kTimerRunning;
}

void CQvSpinPair::StopTimer() {
  if ((state_ & kTimerRunning) && host_) KillTimer(host_, id_);
  state_ &= ~kTimerRunning;
}

// The capture is dropped only if the host owns it, so one taken by another window is left alone.
void CQvSpinPair::ReleaseCaptureIfHeld() {
  if (host_ && GetCapture() == host_) ReleaseCapture();
}

// Held and pressed are separate states. Held marks the button where the press began and lasts
// until release or cancel; pressed means it is down right now. Sliding off clears only pressed,
// which is how sliding back can resume the press.
int CQvSpinPair::HeldButton() const {
  if (state_ & kFirstHeld) return 1;
  if (state_ & kSecondHeld) return 2;
  return 0;
}

bool CQvSpinPair::IsPressed(int button) const {
  return (state_ & (button == 1 ? kFirstPressed : kSecondPressed)) != 0;
}

void CQvSpinPair::SetPressed(int button, bool pressed) {
  const WORD bit = button == 1 ? kFirstPressed : kSecondPressed;
  if (pressed)
    state_ |= bit;
  else
    state_ &= ~bit;
  Redraw(button);
}

// The argument is a bit mask, 1 for the first button and 2 for the second, so a button number can
// be passed as it is. Painting happens at once, without waiting for WM_PAINT.
void CQvSpinPair::Redraw(int parts) {
  if (!host_ || !IsWindowVisible(host_)) return;
  pel::gdi::WindowDC windowDc(host_);
  HDC dc = windowDc.get();
  if (!dc) return;
  Draw(dc, parts);
}

BOOL CQvSpinPair::OnButtonDown(UINT, POINT pt, BOOL doubleClick) {
  const int button = HitTest(pt);
  if (!button) return FALSE;
  state_ &= ~(kFirstHeld | kSecondHeld | kFirstPressed | kSecondPressed);
  state_ |= button == 1 ? kFirstHeld : kSecondHeld;
  SetPressed(button, true);
  // The capture keeps moves and the release coming to the host after the cursor has left it.
  SetCapture(host_);
  // The first step goes out at once; the timer started below only supplies the repeats.
  Send(CodeOf(button));
  // The host may have gone away while it handled the step.
  if (!host_) return TRUE;
  StartTimer();
  if (!doubleClick)
    SendMessageA(host_, WM_PARENTNOTIFY, MAKEWPARAM(WM_LBUTTONDOWN, id_), MAKELPARAM(pt.x, pt.y));
  return TRUE;
}

BOOL CQvSpinPair::OnMouseMove(UINT, POINT pt) {
  const int held = HeldButton();
  if (!held && !HitTest(pt)) return FALSE;
  if (held && GetCapture() == host_ && LeftButtonDown()) {
    RECT r;
    if (held == 1)
      GetFirstButtonRect(&r);
    else
      GetSecondButtonRect(&r);
    const bool on = Inside(r, pt);
    // Sliding off raises the button, stops the repeats and ends the series. Sliding back starts a
    // new one with an immediate step. StartTimer comes after that Send and does nothing if the
    // host detached meanwhile.
    if (!on && IsPressed(held)) {
      SetPressed(held, false);
      StopTimer();
      Send(QVSPIN_END);
    } else if (on && !IsPressed(held)) {
      SetPressed(held, true);
      Send(CodeOf(held));
      StartTimer();
    }
  }
  return TRUE;
}

BOOL CQvSpinPair::OnButtonUp(UINT, POINT pt) {
  const int held = HeldButton();
  if (!held && !HitTest(pt)) return FALSE;
  ReleaseCaptureIfHeld();
  StopTimer();
  if (held) {
    state_ &= ~(kFirstHeld | kSecondHeld);
    // If the cursor had slid off, OnMouseMove already sent QVSPIN_END, so a second one is not sent
    // here.
    if (IsPressed(held)) {
      SetPressed(held, false);
      Send(QVSPIN_END);
    }
  }
  return TRUE;
}

BOOL CQvSpinPair::OnTimer(UINT_PTR timerId) {
  // Timers with another id belong to the host and are passed on.
  if (timerId != id_ || !(state_ & kTimerRunning)) return FALSE;
  if (LeftButtonDown()) {
    const int held = HeldButton();
    if (held && IsPressed(held)) Send(CodeOf(held));
  } else {
    // The button is up but no release arrived here, so the tick itself ends the press; otherwise
    // the repeat would go on.
    Cancel();
  }
  return TRUE;
}

void CQvSpinPair::Cancel() {
  StopTimer();
  ReleaseCaptureIfHeld();
  // Sampled before the flags are cleared, because QVSPIN_END is due only if a button was down. A
  // repeated Cancel therefore sends nothing more, and the notification comes last, when the state
  // is already settled.
  const bool pressed = (state_ & (kFirstPressed | kSecondPressed)) != 0;
  state_ &= ~(kFirstHeld | kSecondHeld);
  if (!pressed) return;
  state_ &= ~(kFirstPressed | kSecondPressed);
  if (host_) {
    InvalidateRect(host_, &rect_, FALSE);
    UpdateWindow(host_);
  }
  Send(QVSPIN_END);
}

void CQvSpinPair::OnKillFocus() { Cancel(); }
// Runs for enabling as well as disabling; either change ends a press.
void CQvSpinPair::OnEnable() { Cancel(); }
void CQvSpinPair::OnShowWindow(BOOL shown) {
  if (!shown) Cancel();
}
void CQvSpinPair::OnDestroy() { Detach(); }

// -------------------------------------------------------------------------------- drawing

void CQvSpinPair::Draw(HDC dc, int parts) {
  if (!dc) return;
  RECT r;
  if (parts & 1) {
    GetFirstButtonRect(&r);
    DrawButton(dc, r, 1);
  }
  if (parts & 2) {
    GetSecondButtonRect(&r);
    DrawButton(dc, r, 2);
  }
}

void CQvSpinPair::DrawButton(HDC dc, const RECT& r, int button) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  const bool pressed = IsPressed(button);
  pel::gdi::UniqueBrush face(CreateSolidBrush(faceColor_));
  FillRect(dc, &r, face.get());

  pel::gdi::UniquePen light(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT)));
  pel::gdi::UniquePen shadow(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW)));
  pel::gdi::UniquePen dark(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW)));
  HGDIOBJ oldPen = SelectObject(dc, shadow.get());
  const int l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
  // LineTo leaves out its end pixel, so each side stops short of a corner that the next side
  // draws. The path runs up, right, down and back left, which closes the outline.
  auto box = [&](int x0, int y0, int x1, int y1, HPEN topLeft, HPEN bottomRight) {
    SelectObject(dc, topLeft);
    MoveToEx(dc, x0, y1, nullptr);
    LineTo(dc, x0, y0);
    LineTo(dc, x1, y0);
    SelectObject(dc, bottomRight);
    LineTo(dc, x1, y1);
    LineTo(dc, x0, y1);
  };
  if (pressed) {
    box(l, t, rr, b, shadow.get(), shadow.get());
  } else {
    box(l, t, rr, b, dark.get(), dark.get());
    // The inner bevel needs at least three pixels each way; below that its corners would cross.
    if (rr - l >= 2 && b - t >= 2) box(l + 1, t + 1, rr - 1, b - 1, light.get(), shadow.get());
  }

  // The triangle points away from the other button; pressed, it moves one pixel that way.
  const int size = arrowSize_;
  if (size > 0) {
    const bool vertical = orientation_ == 0;
    // Direction: -1 towards top / left, +1 towards bottom / right.
    const int dir = (button == 1) ? -1 : 1;
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const int shift = pressed ? dir : 0;
    // Height `size`, base about twice that, centred in the button; filled row by row so
    // that both slopes are exact.
    if (vertical)
      cy += shift;
    else
      cx += shift;
    // Row k lies k pixels behind the tip and is 2k + 1 wide. For the first button with size 3 and
    // centre 5, the tip is 5 - 1 = 4, and rows 4, 5 and 6 are 1, 3 and 5 pixels wide.
    const int tip = (vertical ? cy : cx) + dir * (size / 2);
    const int across = vertical ? cx : cy;
    pel::gdi::UniqueBrush fill(CreateSolidBrush(arrowColor_));
    for (int k = 0; k < size; ++k) {
      const int along = tip - dir * k;
      RECT row = vertical ? RECT{across - k, along, across + k + 1, along + 1}
                          : RECT{along, across - k, along + 1, across + k + 1};
      FillRect(dc, &row, fill.get());
    }
    const bool etched = (host_ && !IsWindowEnabled(host_)) || !(state_ & kEnabledLook);
    if (etched) {
      // The highlight beside the far side of the triangle: the engraved look of a disabled pair.
      const int beyond = std::max(tip, tip - dir * (size - 1)) + 1;
      RECT line = vertical ? RECT{across - size + 2, beyond, across + size + 1, beyond + 1}
                           : RECT{beyond, across - size + 2, beyond + 1, across + size + 1};
      pel::gdi::UniqueBrush lightBrush(CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT)));
      FillRect(dc, &line, lightBrush.get());
    }
  }
  // The old pen must go back before the three pens are destroyed at the end of the scope, since
  // GDI does not delete a pen that is still selected.
  SelectObject(dc, oldPen);
}
