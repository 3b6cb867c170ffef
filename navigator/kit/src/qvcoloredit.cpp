// The HSV colour editor and colour bar.
#include "qvkit/qvcoloredit.h"

#include <algorithm>
#include <cmath>

#include "qvcolorpaint.h"
#include "user/imm.h"

using qvcolor::Fill;
using qvcolor::Lines;

QvHsv QvRgbToHsv(COLORREF rgb) {
  int r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
  int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  QvHsv out;
  out.value = mx;
  int s = mx == mn ? 0 : (mx - mn) * 1000 / mx;
  if (s != 0) {
    int d = mx - mn;
    int rc = (mx - r) * 1000 / d, gc = (mx - g) * 1000 / d, bc = (mx - b) * 1000 / d;
    int h = r == mx ? bc - gc : g == mx ? rc - bc + 2000 : gc - rc + 4000;
    h *= 60;
    if (h < 0) h += 360000;
    out.hue = h / 1000;
  }
  int sat = s * 255;
  if (sat % 1000 >= 500) sat += 1000;
  out.saturation = sat / 1000;
  return out;
}

COLORREF QvHsvToRgb(int hue, int saturation, int value) {
  if (hue >= 360) hue -= 360;
  if (hue == -1) hue = 359;
  if (saturation == 256) saturation = 0;
  if (saturation == -1) saturation = 255;
  if (value == 256) value = 0;
  if (value == -1) value = 255;
  // Beyond the forms above nothing is defined: keep every part in its range.
  hue = ((hue % 360) + 360) % 360;
  saturation = std::clamp(saturation, 0, 255);
  value = std::clamp(value, 0, 255);
  if (saturation == 0) return RGB(value, value, value);
  int sector = hue / 60;
  int f = (hue % 60) * 10000 / 60;
  if (f % 10 >= 5) f += 10;
  f /= 10;
  auto round = [](int x) { return (x % 1000 >= 500 ? x + 1000 : x) / 1000; };
  int p = round(value * (1000 - saturation * 1000 / 255));
  int q = round(value * (1000 - saturation * f / 255));
  int t = round(value * (1000 - (1000 - f) * saturation / 255));
  switch (sector) {
    case 0: return RGB(value, t, p);
    case 1: return RGB(q, value, p);
    case 2: return RGB(p, value, t);
    case 3: return RGB(p, q, value);
    case 4: return RGB(t, p, value);
    default: return RGB(value, p, q);
  }
}

namespace {

const BYTE kEventTypes[] = {VT_I2, VT_I2, VT_I2, VT_I4, 0};

void FireColor(CQvCtrlWnd* wnd, const QvHsv& hsv, COLORREF rgb) {
  const QvEventArg args[] = {QvEventArg::Number(hsv.hue), QvEventArg::Number(hsv.saturation),
                             QvEventArg::Number(hsv.value), QvEventArg::Number(rgb)};
  wnd->FireEvent(QV_COLOREVENT_CHANGE, kEventTypes, args);
}

// Properties 1..3 of both controls: S_FALSE when the id is none of them; *changed when a write
// was taken.
HRESULT ReadHsv(DISPID id, const QvHsv& hsv, QvPropValue* out) {
  switch (id) {
    case 1: out->value = hsv.hue; return S_OK;
    case 2: out->value = hsv.saturation; return S_OK;
    case 3: out->value = hsv.value; return S_OK;
    default: return S_FALSE;
  }
}
HRESULT WriteHsv(DISPID id, int v, QvHsv* hsv, COLORREF* rgb, bool* changed) {
  *changed = false;
  int* slot = id == 1 ? &hsv->hue : id == 2 ? &hsv->saturation : id == 3 ? &hsv->value : nullptr;
  if (!slot) return S_FALSE;
  int top = id == 1 ? 359 : 255;
  if (v < 0 || v > top || v == *slot) return S_OK;
  *slot = v;
  *rgb = QvHsvToRgb(hsv->hue, hsv->saturation, hsv->value);
  *changed = true;
  return S_OK;
}

void Sunken(PKCTX ctx, const RECT& r, COLORREF shadow) {
  Lines(ctx, shadow, {{r.left, r.bottom - 1}, {r.left, r.top}, {r.right, r.top}});
  Lines(ctx, shadow, {{r.left + 2, r.bottom - 3}, {r.left + 2, r.top + 2}, {r.right - 2, r.top + 2}});
  Lines(ctx, RGB(255, 255, 255), {{r.left + 1, r.bottom - 1}, {r.right - 1, r.bottom - 1}, {r.right - 1, r.top}});
}

}  // namespace

// ------------------------------------------------------------------------------ colour editor

PLColorEdit10::PLColorEdit10() {
  Core().eventMask = 0xE3;
  Core().SetPersistsVersion(true);
}

PLColorEdit10::~PLColorEdit10() {
  if (field_) PK_FreeImage(field_);
  if (ctx_) PK_DestroyContext(ctx_);
}

DWORD PLColorEdit10::RGBToPackedHSV(BYTE red, BYTE green, BYTE blue) {
  QvHsv h = QvRgbToHsv(RGB(red, green, blue));
  return static_cast<DWORD>(h.value + h.saturation * 256 + h.hue * 65536);
}

int PLColorEdit10::SetRGB(COLORREF rgb) {
  if (rgb > 0xFFFFFF) return 0;
  QvHsv before = hsv_;
  COLORREF beforeRgb = rgb_;
  hsv_ = QvRgbToHsv(rgb);
  rgb_ = rgb;
  if (hsv_ != before || rgb_ != beforeRgb) Fire();
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
  return 1;
}

RECT PLColorEdit10::Field() const {
  RECT r = qvcolor::Client(m_hWnd);
  return RECT{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4};
}

RECT PLColorEdit10::HitArea() const {
  RECT a = Field();
  return RECT{a.left, a.top, a.right + 1, a.bottom + 1};
}

void PLColorEdit10::Fire() { FireColor(this, hsv_, rgb_); }

void PLColorEdit10::Store(const QvHsv& hsv, COLORREF rgb) {
  if (hsv != hsv_ || rgb != rgb_) changed_ = true;
  hsv_ = hsv;
  rgb_ = rgb;
}

void PLColorEdit10::TakePoint(POINT p) {
  RECT a = Field();
  int w = a.right - a.left, h = a.bottom - a.top;
  if (w <= 0 || h <= 0) return;
  QvHsv next = QvRgbToHsv(rgb_);
  next.hue = p.x == a.right ? 359 : p.x == a.left ? 0 : static_cast<int>(double(p.x - a.left) / w * 360);
  next.saturation = p.y == a.top ? 255 : p.y == a.bottom ? 0 : static_cast<int>(double(h - (p.y - a.top) - 1) / h * 256);
  next.hue = std::clamp(next.hue, 0, 359);
  next.saturation = std::clamp(next.saturation, 0, 255);
  Store(next, QvHsvToRgb(next.hue, next.saturation, next.value));
}

void PLColorEdit10::MakeFieldImage(int w, int h) {
  if (field_ || w <= 0 || h <= 0) return;
  PKIMAGE image = nullptr;
  PKCTX ic = qvcolor::MakeImage(w + 1, h + 1, 0, &image);
  if (!ic) return;
  for (int j = 0; j < 45; ++j)
    for (int i = 0; i < 32; ++i) {
      int x0 = j * w / 45, x1 = j == 44 ? w + 1 : (j + 1) * w / 45;
      int y0 = i * h / 32, y1 = i == 31 ? h + 1 : (i + 1) * h / 32;
      int s = 255 - 8 * i;
      Fill(ic, RECT{x0, y0, x1, y1}, QvHsvToRgb(std::min(8 * j, 359), s, s / 2 + 128));
    }
  PK_DestroyContext(ic);
  field_ = image;
}

void PLColorEdit10::DrawField(bool cross) {
  RECT a = Field();
  RECT clip{a.left, a.top, a.right + 1, a.bottom + 1};
  PK_SetClipRect(ctx_, &clip);
  if (field_) PK_DrawImage(ctx_, field_, &clip);
  if (cross) {
    int x = a.left + (a.right - a.left) * hsv_.hue / 360;
    int y = a.bottom - (a.bottom - a.top) * hsv_.saturation / 256;
    int width = PK_SetLineWidth(ctx_, 2);
    COLORREF old = PK_SetLineColor(ctx_, RGB(0, 0, 0));
    PK_Segment(ctx_, x - 8, y, x - 4, y);
    PK_Segment(ctx_, x + 8, y, x + 4, y);
    PK_Segment(ctx_, x, y - 8, x, y - 4);
    PK_Segment(ctx_, x, y + 8, x, y + 4);
    PK_SetLineColor(ctx_, old);
    PK_SetLineWidth(ctx_, width);
  }
  PK_SetClipRect(ctx_, nullptr);
}

void PLColorEdit10::Paint(HDC dc) {
  if (!ctx_) ctx_ = qvcolor::MakeContext();
  if (!ctx_ || !PK_Attach(ctx_, dc)) return;
  RECT a = Field();
  MakeFieldImage(a.right - a.left, a.bottom - a.top);
  RECT r = qvcolor::Client(m_hWnd);
  RECT clip{r.left, r.top, r.right + 1, r.bottom + 1};
  PK_SetClipRect(ctx_, &clip);
  COLORREF white = RGB(255, 255, 255), black = 0;
  int outline = PK_SetOutline(ctx_, 1);
  int style = PK_SetFillStyle(ctx_, PK_FILL_NONE);
  COLORREF line = PK_SetLineColor(ctx_, black);
  PK_Rectangle(ctx_, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
  PK_SetLineColor(ctx_, white);
  PK_Rectangle(ctx_, r.left + 3, r.top + 3, r.right - 3, r.bottom - 3);
  PK_SetLineColor(ctx_, line);
  PK_SetFillStyle(ctx_, style);
  PK_SetOutline(ctx_, outline);
  Lines(ctx_, white, {{r.left + 1, r.bottom}, {r.right, r.bottom}, {r.right, r.top + 1}});
  Lines(ctx_, white, {{r.left + 3, r.bottom - 3}, {r.right - 3, r.bottom - 3}, {r.right - 3, r.top + 2}});
  Sunken(ctx_, r, RGB(0x80, 0x80, 0x80));
  PK_SetClipRect(ctx_, nullptr);
  DrawField(!tracking_);
  PK_Detach(ctx_);
}

HRESULT PLColorEdit10::CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  HRESULT hr = ReadHsv(id, hsv_, out);
  return hr == S_FALSE ? CQvCtrlWnd::CtrlGetProperty(id, vt, out) : hr;
}

HRESULT PLColorEdit10::CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  bool changed = false;
  HRESULT hr = WriteHsv(id, in.value, &hsv_, &rgb_, &changed);
  if (hr == S_FALSE) return CQvCtrlWnd::CtrlSetProperty(id, vt, in);
  if (changed) {
    Fire();
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
  }
  return hr;
}

void PLColorEdit10::PreSubclassWindow() {
  ImmAssociateContext(m_hWnd, nullptr);
  CQvCtrlWnd::PreSubclassWindow();
}

LRESULT PLColorEdit10::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  auto base = [&] { return CQvCtrlWnd::WindowProc(msg, wParam, lParam); };
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  auto drawNow = [&](bool cross) {
    if (!ctx_) return;
    HDC dc = ::GetDC(m_hWnd);
    if (dc && PK_Attach(ctx_, dc)) {
      DrawField(cross);
      PK_Detach(ctx_);
    }
    if (dc) ::ReleaseDC(m_hWnd, dc);
  };
  switch (msg) {
    case WM_CREATE: {
      LRESULT r = base();
      ImmAssociateContext(m_hWnd, nullptr);
      return r;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(m_hWnd, &ps);
      Paint(dc);
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      RECT hit = HitArea();
      if (::PtInRect(&hit, p)) {
        qvcolor::Confine(m_hWnd, hit);
        TakePoint(p);
        drawNow(false);
        tracking_ = true;
        if (changed_) {
          Fire();
          changed_ = false;
        }
      }
      return base();
    }
    case WM_MOUSEMOVE:
      if (tracking_) {
        RECT hit = HitArea();
        if (::PtInRect(&hit, p)) {
          TakePoint(p);
          if (changed_) {
            Fire();
            changed_ = false;
          }
        }
      }
      return base();
    case WM_LBUTTONUP:
      if (tracking_) {
        RECT hit = HitArea();
        if (::PtInRect(&hit, p)) {
          TakePoint(p);
          drawNow(false);
        }
        ::ClipCursor(nullptr);
        tracking_ = false;
        drawNow(true);
      }
      return base();
    case WM_KILLFOCUS:
      if (tracking_) ::ClipCursor(nullptr);
      tracking_ = false;
      return base();
    case WM_PALETTECHANGED:
      if (reinterpret_cast<HWND>(wParam) != m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
      return base();
    default: return base();
  }
}

// --------------------------------------------------------------------------------- colour bar

PLColorBar10::PLColorBar10() {
  Core().eventMask = 0xE3;
  Core().SetPersistsVersion(true);
}

PLColorBar10::~PLColorBar10() {
  if (ctx_) PK_DestroyContext(ctx_);
}

void PLColorBar10::Refresh() {
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

RECT PLColorBar10::Track() const {
  RECT r = qvcolor::Client(m_hWnd);
  return RECT{r.right - 10, r.top + 4, r.right, r.bottom - 4};
}

int PLColorBar10::RangeTop() const { return qvcolor::Client(m_hWnd).top + 12; }
int PLColorBar10::RangeBottom() const { return qvcolor::Client(m_hWnd).bottom - 12; }

void PLColorBar10::Fire() { FireColor(this, hsv_, rgb_); }

void PLColorBar10::TakePoint(int y) {
  int top = RangeTop(), bottom = RangeBottom();
  if (bottom <= top) return;
  int v = y == top ? 255 : ((bottom - y - 1) * 256) / (bottom - top);
  v = std::clamp(v, 0, 255);
  COLORREF rgb = QvHsvToRgb(hsv_.hue, hsv_.saturation, v);
  if (v != hsv_.value || rgb != rgb_) changed_ = true;
  hsv_.value = v;
  rgb_ = rgb;
}

void PLColorBar10::DrawArrow(int y) {
  RECT t = Track();
  Fill(ctx_, t, ::GetSysColor(COLOR_BTNFACE));
  qvcolor::Triangle(ctx_, {t.right - 2, y - 4}, {t.right - 2, y + 4}, {t.left + 2, y}, ::GetSysColor(COLOR_BTNSHADOW), 0);
}

void PLColorBar10::Paint(HDC dc) {
  if (!ctx_) ctx_ = qvcolor::MakeContext();
  if (!ctx_ || !PK_Attach(ctx_, dc)) return;
  RECT r = qvcolor::Client(m_hWnd);
  RECT clip{r.left, r.top, r.right + 1, r.bottom + 1};
  PK_SetClipRect(ctx_, &clip);
  Fill(ctx_, r, ::GetSysColor(COLOR_BTNFACE));
  int top = RangeTop(), bottom = RangeBottom();
  if (bottom > top) DrawArrow(bottom - hsv_.value * (bottom - top) / 256);
  RECT s{r.left, r.top + 4, r.right - 10, r.bottom - 4};
  int outline = PK_SetOutline(ctx_, 1);
  int style = PK_SetFillStyle(ctx_, PK_FILL_SOLID);
  COLORREF fill = PK_SetFillColor(ctx_, RGB(255, 255, 255));
  COLORREF line = PK_SetLineColor(ctx_, 0);
  PK_Rectangle(ctx_, s.left + 1, s.top + 1, s.right - 1, s.bottom - 1);
  PK_Rectangle(ctx_, s.left + 4, s.top + 4, s.right - 4, s.bottom - 4);
  PK_SetLineColor(ctx_, line);
  PK_SetFillColor(ctx_, fill);
  PK_SetFillStyle(ctx_, style);
  PK_SetOutline(ctx_, outline);
  Sunken(ctx_, s, RGB(0x80, 0x80, 0x80));
  double k = (s.bottom - s.top - 8) / 32.0;
  for (int i = 0; i < 32; ++i) {
    RECT band{s.left + 4, s.top + 4 + static_cast<int>(k * i), s.right - 3, s.top + 5 + static_cast<int>(k * (i + 1))};
    // The band's rectangle as a figure without outline draws it: one pixel short at right and bottom.
    Fill(ctx_, RECT{band.left, band.top, band.right - 1, band.bottom - 1}, QvHsvToRgb(hsv_.hue, hsv_.saturation, 255 - 8 * i));
  }
  PK_SetClipRect(ctx_, nullptr);
  PK_Detach(ctx_);
}

HRESULT PLColorBar10::CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  HRESULT hr = ReadHsv(id, hsv_, out);
  return hr == S_FALSE ? CQvCtrlWnd::CtrlGetProperty(id, vt, out) : hr;
}

HRESULT PLColorBar10::CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  bool changed = false;
  HRESULT hr = WriteHsv(id, in.value, &hsv_, &rgb_, &changed);
  if (hr == S_FALSE) return CQvCtrlWnd::CtrlSetProperty(id, vt, in);
  if (changed) {
    Fire();
    Refresh();
  }
  return hr;
}

void PLColorBar10::PreSubclassWindow() {
  ImmAssociateContext(m_hWnd, nullptr);
  CQvCtrlWnd::PreSubclassWindow();
}

LRESULT PLColorBar10::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  auto base = [&] { return CQvCtrlWnd::WindowProc(msg, wParam, lParam); };
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  int top = RangeTop(), bottom = RangeBottom();
  auto arrowNow = [&](int y) {
    if (!ctx_) return;
    HDC dc = ::GetDC(m_hWnd);
    if (dc && PK_Attach(ctx_, dc)) {
      DrawArrow(y);
      PK_Detach(ctx_);
    }
    if (dc) ::ReleaseDC(m_hWnd, dc);
  };
  RECT client = qvcolor::Client(m_hWnd);
  RECT t = Track();
  switch (msg) {
    case WM_CREATE: {
      LRESULT r = base();
      ImmAssociateContext(m_hWnd, nullptr);
      return r;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(m_hWnd, &ps);
      Paint(dc);
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (p.y >= top && p.y <= bottom && ::PtInRect(&client, p)) {
        qvcolor::Confine(m_hWnd, RECT{t.left, top, t.right, bottom});
        TakePoint(p.y);
        arrowNow(p.y);
        tracking_ = true;
        if (changed_) {
          Fire();
          changed_ = false;
        }
      }
      return base();
    case WM_MOUSEMOVE:
      if (tracking_ && p.x >= t.left && p.x < t.right && p.y >= top && p.y <= bottom) {
        arrowNow(p.y);
        TakePoint(p.y);
        if (changed_) {
          Fire();
          changed_ = false;
        }
      }
      return base();
    case WM_LBUTTONUP:
      if (tracking_) {
        if (p.y >= top && p.y <= bottom && ::PtInRect(&client, p)) arrowNow(p.y);
        ::ClipCursor(nullptr);
        tracking_ = false;
      }
      return base();
    case WM_KILLFOCUS:
      if (tracking_) ::ClipCursor(nullptr);
      tracking_ = false;
      return base();
    case WM_PALETTECHANGED:
      if (reinterpret_cast<HWND>(wParam) != m_hWnd) Refresh();
      return base();
    default: return base();
  }
}
