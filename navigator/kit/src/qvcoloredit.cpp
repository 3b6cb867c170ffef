// The HSV colour editor and colour bar.
#include "qvkit/qvcoloredit.h"

#include <algorithm>
#include <cmath>

#include "qvcolorpaint.h"

using qvcolor::Fill;
using qvcolor::Lines;

// Converts between RGB and HSV in whole numbers, and builds two picker controls on that: a hue and
// saturation plane and a value bar. Both share a base that holds the colour as hsv_ and rgb_,
// serves the parts as properties 1 to 3 and fires the change event. A mouse action goes through
// TakePoint, which stores the new colour and marks it in changed_; FireChanged then reports it
// once. tracking_ is set from button down until release or loss of focus, and goes together with a
// confined cursor. Hue runs from 0 to 359, saturation and value from 0 to 255.
QvHsv QvRgbToHsv(COLORREF rgb) {
  int r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
  int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  QvHsv out;
  out.value = mx;
  // Saturation in thousandths. Equal parts give 0, which also keeps black from dividing by zero;
  // any other colour gives at least 3, so d below is never 0.
  int s = mx == mn ? 0 : (mx - mn) * 1000 / mx;
  if (s != 0) {
    int d = mx - mn;
    int rc = (mx - r) * 1000 / d, gc = (mx - g) * 1000 / d, bc = (mx - b) * 1000 / d;
    // Position on the colour circle in thousandths of a 60-degree sector, starting at 0, 2000 or
    // 4000 for red, green or blue as the largest part. For 200, 100, 50 it is 1000 - 666 = 334,
    // and times 60 that is 20040, hue 20.
    int h = r == mx ? bc - gc : g == mx ? rc - bc + 2000 : gc - rc + 4000;
    h *= 60;
    // Red with more blue than green falls below zero: 200, 50, 100 gives -20040, which becomes
    // 339960 and so hue 339.
    if (h < 0) h += 360000;
    out.hue = h / 1000;
  }
  // Scales thousandths to 0..255, rounding halves up: 750 gives 191250 and so 191, while 500 gives
  // 127500 and so 128.
  int sat = s * 255;
  if (sat % 1000 >= 500) sat += 1000;
  out.saturation = sat / 1000;
  return out;
}

// Accepts parts one step outside their range and wraps them round: hue 360 becomes 0 and -1
// becomes 359.
COLORREF QvHsvToRgb(int hue, int saturation, int value) {
  if (hue >= 360) hue -= 360;
  if (hue == -1) hue = 359;
  // Must come before the clamp, which would turn 256 into 255 instead of wrapping it to 0.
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
  // How far the hue lies into its sector, in thousandths and rounded: hue 20 gives 3333 and then
  // 333, hue 40 gives 6666 and then 667.
  int f = (hue % 60) * 10000 / 60;
  if (f % 10 >= 5) f += 10;
  f /= 10;
  auto round = [](int x) { return (x % 1000 >= 500 ? x + 1000 : x) / 1000; };
  // p is the smallest part; q falls and t rises across a sector, so odd sectors use q and even
  // ones t. For hue 20, saturation 191, value 200, p is 200 * 251 = 50200, rounded to 50, and t is
  // 200 * 501 = 100200, rounded to 100.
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

// Must match the order and number of the arguments that Fire builds.
const BYTE kEventTypes[] = {VT_I2, VT_I2, VT_I2, VT_I4, 0};

void Sunken(PKCTX ctx, const RECT& r, COLORREF shadow) {
  Lines(ctx, shadow, {{r.left, r.bottom - 1}, {r.left, r.top}, {r.right, r.top}});
  Lines(ctx, shadow, {{r.left + 2, r.bottom - 3}, {r.left + 2, r.top + 2}, {r.right - 2, r.top + 2}});
  Lines(ctx, RGB(255, 255, 255), {{r.left + 1, r.bottom - 1}, {r.right - 1, r.bottom - 1}, {r.right - 1, r.top}});
}

}  // namespace

// --------------------------------------------------------------------------------- both pickers

CQvHsvCtrlBase::CQvHsvCtrlBase(QvHsv hsv, COLORREF rgb) : hsv_(hsv), rgb_(rgb) {
  Core().eventMask = 0xE3;
  Core().SetPersistsVersion(true);
}

void CQvHsvCtrlBase::Fire() {
  const QvEventArg args[] = {QvEventArg::Number(hsv_.hue), QvEventArg::Number(hsv_.saturation),
                             QvEventArg::Number(hsv_.value), QvEventArg::Number(rgb_)};
  FireEvent(QV_COLOREVENT_CHANGE, kEventTypes, args);
}

void CQvHsvCtrlBase::FireChanged() {
  if (!changed_) return;
  // Cleared before the event goes out, so a change marked while it is being handled is not wiped
  // afterwards.
  changed_ = false;
  Fire();
}

HRESULT CQvHsvCtrlBase::CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  switch (id) {
    case 1: out->value = hsv_.hue; return S_OK;
    case 2: out->value = hsv_.saturation; return S_OK;
    case 3: out->value = hsv_.value; return S_OK;
    default: return CQvColorCtrlBase::CtrlGetProperty(id, vt, out);
  }
}

HRESULT CQvHsvCtrlBase::CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  int* slot = id == 1 ? &hsv_.hue : id == 2 ? &hsv_.saturation : id == 3 ? &hsv_.value : nullptr;
  if (!slot) return CQvColorCtrlBase::CtrlSetProperty(id, vt, in);
  const int v = in.value;
  // A part out of range is dropped without an error and not wrapped, so hue 360 changes nothing
  // here. Ignoring an equal part is what stops two linked pickers from answering each other for
  // ever.
  if (v < 0 || v > (id == 1 ? 359 : 255) || v == *slot) return S_OK;
  *slot = v;
  // Brought up to date before Fire, which sends both forms of the colour.
  rgb_ = QvHsvToRgb(hsv_.hue, hsv_.saturation, hsv_.value);
  Fire();
  Repaint();
  return S_OK;
}

LRESULT CQvHsvCtrlBase::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_KILLFOCUS) {
    // The cursor limit is shared by the whole system, so it is lifted only if this control is
    // tracking.
    if (tracking_) ::ClipCursor(nullptr);
    tracking_ = false;
  }
  return CQvColorCtrlBase::WindowProc(msg, wParam, lParam);
}

// ------------------------------------------------------------------------------ colour editor

// White, so that the start state agrees with its value of 255.
PLColorEdit10::PLColorEdit10() : CQvHsvCtrlBase(QvHsv{0, 0, 255}, 0xFFFFFF) {}

PLColorEdit10::~PLColorEdit10() {
  if (field_) PK_FreeImage(field_);
}

// Packs value, saturation and hue from the low end up: 200, 100, 50 becomes 0x14BFC8.
DWORD PLColorEdit10::RGBToPackedHSV(BYTE red, BYTE green, BYTE blue) {
  QvHsv h = QvRgbToHsv(RGB(red, green, blue));
  return static_cast<DWORD>(h.value + h.saturation * 256 + h.hue * 65536);
}

// Returns 0 and changes nothing for a number above 24 bits. The given RGB is kept exactly, not
// rebuilt from the rounded HSV; the event goes out only on a change, the repaint in either case.
int PLColorEdit10::SetRGB(COLORREF rgb) {
  if (rgb > 0xFFFFFF) return 0;
  QvHsv hsv = QvRgbToHsv(rgb);
  bool changed = hsv != hsv_ || rgb != rgb_;
  hsv_ = hsv;
  rgb_ = rgb;
  if (changed) Fire();
  Repaint();
  return 1;
}

RECT PLColorEdit10::Field() const {
  RECT r = qvcolor::Client(m_hWnd);
  return RECT{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4};
}

// One pixel larger at right and bottom, because PtInRect leaves those edges out and TakePoint
// needs them to reach hue 359 and saturation 0.
RECT PLColorEdit10::HitArea() const {
  RECT a = Field();
  return RECT{a.left, a.top, a.right + 1, a.bottom + 1};
}

void PLColorEdit10::TakePoint(POINT p) {
  RECT a = Field();
  int w = a.right - a.left, h = a.bottom - a.top;
  if (w <= 0 || h <= 0) return;
  // The plane sets only hue and saturation; the value is taken again from the current RGB.
  QvHsv next = QvRgbToHsv(rgb_);
  // Across a width of 180, a point 45 pixels in gives hue 90. The edges are set directly, so both
  // ends of the range can be reached.
  next.hue = p.x == a.right ? 359 : p.x == a.left ? 0 : static_cast<int>(double(p.x - a.left) / w * 360);
  next.saturation = p.y == a.top ? 255 : p.y == a.bottom ? 0 : static_cast<int>(double(h - (p.y - a.top) - 1) / h * 256);
  next.hue = std::clamp(next.hue, 0, 359);
  next.saturation = std::clamp(next.saturation, 0, 255);
  COLORREF rgb = QvHsvToRgb(next.hue, next.saturation, next.value);
  if (next != hsv_ || rgb != rgb_) changed_ = true;
  hsv_ = next;
  rgb_ = rgb;
}

void PLColorEdit10::MakeFieldImage(int w, int h) {
  // The picture is made once and kept, as it does not depend on the current colour. After a
  // failure field_ stays null and the next paint tries again.
  if (field_ || w <= 0 || h <= 0) return;
  PKIMAGE image = nullptr;
  PKCTX ic = qvcolor::MakeImage(w + 1, h + 1, 0, &image);
  if (!ic) return;
  for (int j = 0; j < 45; ++j)
    for (int i = 0; i < 32; ++i) {
      // Each cell starts where its neighbour ends, so rounding leaves no gaps; the last column and
      // row take the extra pixel. At w = 100 the columns are 0 to 2, 2 to 4, and finally 97 to
      // 101.
      int x0 = j * w / 45, x1 = j == 44 ? w + 1 : (j + 1) * w / 45;
      int y0 = i * h / 32, y1 = i == 31 ? h + 1 : (i + 1) * h / 32;
      // Saturation falls from 255 in the top row to 7 in the last, and the value shown falls with
      // it from 255 to 131. This is for display only: TakePoint does not use it.
      int s = 255 - 8 * i;
      Fill(ic, RECT{x0, y0, x1, y1}, QvHsvToRgb(std::min(8 * j, 359), s, s / 2 + 128));
    }
  PK_DestroyContext(ic);
  field_ = image;
}

void PLColorEdit10::DrawField(PKCTX ctx, bool cross) {
  RECT a = Field();
  RECT clip{a.left, a.top, a.right + 1, a.bottom + 1};
  PK_SetClipRect(ctx, &clip);
  if (field_) PK_DrawImage(ctx, field_, &clip);
  if (cross) {
    // The reverse of TakePoint: at a width of 180, hue 90 puts the cross 45 pixels in.
    int x = a.left + (a.right - a.left) * hsv_.hue / 360;
    int y = a.bottom - (a.bottom - a.top) * hsv_.saturation / 256;
    int width = PK_SetLineWidth(ctx, 2);
    COLORREF old = PK_SetLineColor(ctx, RGB(0, 0, 0));
    qvcolor::Cross(ctx, x, y, 8, 4);
    PK_SetLineColor(ctx, old);
    PK_SetLineWidth(ctx, width);
  }
  PK_SetClipRect(ctx, nullptr);
}

void PLColorEdit10::Paint(HDC dc, const RECT&) {
  PKCTX ctx = Context();
  // Past this point the context is bound to dc, so every way out must reach PK_Detach.
  if (!ctx || !PK_Attach(ctx, dc)) return;
  RECT a = Field();
  MakeFieldImage(a.right - a.left, a.bottom - a.top);
  RECT r = qvcolor::Client(m_hWnd);
  RECT clip{r.left, r.top, r.right + 1, r.bottom + 1};
  PK_SetClipRect(ctx, &clip);
  const COLORREF white = RGB(255, 255, 255), black = 0;
  // The setters return the former setting, which is put back below so that later drawing with this
  // context is not affected.
  int outline = PK_SetOutline(ctx, 1);
  int style = PK_SetFillStyle(ctx, PK_FILL_NONE);
  COLORREF line = PK_SetLineColor(ctx, black);
  PK_Rectangle(ctx, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
  PK_SetLineColor(ctx, white);
  PK_Rectangle(ctx, r.left + 3, r.top + 3, r.right - 3, r.bottom - 3);
  PK_SetLineColor(ctx, line);
  PK_SetFillStyle(ctx, style);
  PK_SetOutline(ctx, outline);
  Lines(ctx, white, {{r.left + 1, r.bottom}, {r.right, r.bottom}, {r.right, r.top + 1}});
  Lines(ctx, white, {{r.left + 3, r.bottom - 3}, {r.right - 3, r.bottom - 3}, {r.right - 3, r.top + 2}});
  Sunken(ctx, r, RGB(0x80, 0x80, 0x80));
  PK_SetClipRect(ctx, nullptr);
  // No cross while dragging, so a repaint in the middle of a drag does not bring it back.
  DrawField(ctx, !tracking_);
  PK_Detach(ctx);
}

LRESULT PLColorEdit10::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  RECT hit = HitArea();
  switch (msg) {
    case WM_LBUTTONDOWN:
      if (::PtInRect(&hit, p)) {
        qvcolor::Confine(m_hWnd, hit);
        TakePoint(p);
        DrawNow([&](PKCTX ctx) { DrawField(ctx, false); });
        // Set before the event, since a handler may change this control and cause a repaint, which
        // must already leave out the cross.
        tracking_ = true;
        FireChanged();
      }
      break;
    case WM_MOUSEMOVE:
      if (tracking_ && ::PtInRect(&hit, p)) {
        TakePoint(p);
        FireChanged();
      }
      break;
    case WM_LBUTTONUP:
      if (tracking_) {
        // The colour is taken without an event: the next action reports it.
        if (::PtInRect(&hit, p)) TakePoint(p);
        ::ClipCursor(nullptr);
        tracking_ = false;
        DrawNow([&](PKCTX ctx) { DrawField(ctx, true); });
      }
      break;
    default: break;
  }
  return CQvHsvCtrlBase::WindowProc(msg, wParam, lParam);
}

// --------------------------------------------------------------------------------- colour bar

PLColorBar10::PLColorBar10() : CQvHsvCtrlBase(QvHsv{0, 0, 0}, 0) {}

RECT PLColorBar10::Track() const {
  RECT r = qvcolor::Client(m_hWnd);
  return RECT{r.right - 10, r.top + 4, r.right, r.bottom - 4};
}

// The range keeps 12 pixels from each end, so the arrow, 4 pixels to either side of its point,
// stays inside the track, which starts at 4.
int PLColorBar10::RangeTop() const { return qvcolor::Client(m_hWnd).top + 12; }
int PLColorBar10::RangeBottom() const { return qvcolor::Client(m_hWnd).bottom - 12; }

void PLColorBar10::TakePoint(int y) {
  int top = RangeTop(), bottom = RangeBottom();
  if (bottom <= top) return;
  // With a range of 12 to 140, y = 76 gives 63 * 256 / 128 = 126. The top needs its own case, as
  // the formula gives only 254 there; the bottom gives -2 and is clamped to 0.
  int v = y == top ? 255 : ((bottom - y - 1) * 256) / (bottom - top);
  v = std::clamp(v, 0, 255);
  COLORREF rgb = QvHsvToRgb(hsv_.hue, hsv_.saturation, v);
  if (v != hsv_.value || rgb != rgb_) changed_ = true;
  hsv_.value = v;
  rgb_ = rgb;
}

void PLColorBar10::DrawArrow(PKCTX ctx, int y) {
  RECT t = Track();
  // Clears the whole track first, which removes the arrow from its former place.
  Fill(ctx, t, ::GetSysColor(COLOR_BTNFACE));
  qvcolor::Triangle(ctx, {t.right - 2, y - 4}, {t.right - 2, y + 4}, {t.left + 2, y}, ::GetSysColor(COLOR_BTNSHADOW), 0);
}

void PLColorBar10::Paint(HDC dc, const RECT&) {
  PKCTX ctx = Context();
  if (!ctx || !PK_Attach(ctx, dc)) return;
  RECT r = qvcolor::Client(m_hWnd);
  RECT clip{r.left, r.top, r.right + 1, r.bottom + 1};
  PK_SetClipRect(ctx, &clip);
  Fill(ctx, r, ::GetSysColor(COLOR_BTNFACE));
  int top = RangeTop(), bottom = RangeBottom();
  // Turns the value back into a height: in a range of 12 to 140, 128 lands on 76 and 255 on 13.
  if (bottom > top) DrawArrow(ctx, bottom - hsv_.value * (bottom - top) / 256);
  RECT s{r.left, r.top + 4, r.right - 10, r.bottom - 4};
  int outline = PK_SetOutline(ctx, 1);
  int style = PK_SetFillStyle(ctx, PK_FILL_SOLID);
  COLORREF fill = PK_SetFillColor(ctx, RGB(255, 255, 255));
  COLORREF line = PK_SetLineColor(ctx, 0);
  PK_Rectangle(ctx, s.left + 1, s.top + 1, s.right - 1, s.bottom - 1);
  PK_Rectangle(ctx, s.left + 4, s.top + 4, s.right - 4, s.bottom - 4);
  PK_SetLineColor(ctx, line);
  PK_SetFillColor(ctx, fill);
  PK_SetFillStyle(ctx, style);
  PK_SetOutline(ctx, outline);
  Sunken(ctx, s, RGB(0x80, 0x80, 0x80));
  // Kept as a fraction so that the 32 bands spread evenly over any height. With 100 pixels k is
  // 3.125: the first band fills rows 0 to 2 and the second starts at 3.
  double k = (s.bottom - s.top - 8) / 32.0;
  for (int i = 0; i < 32; ++i) {
    RECT band{s.left + 4, s.top + 4 + static_cast<int>(k * i), s.right - 3, s.top + 5 + static_cast<int>(k * (i + 1))};
    // The band's rectangle as a figure without outline draws it: one pixel short at right and bottom.
    Fill(ctx, RECT{band.left, band.top, band.right - 1, band.bottom - 1}, QvHsvToRgb(hsv_.hue, hsv_.saturation, 255 - 8 * i));
  }
  PK_SetClipRect(ctx, nullptr);
  PK_Detach(ctx);
}

LRESULT PLColorBar10::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  int top = RangeTop(), bottom = RangeBottom();
  RECT client = qvcolor::Client(m_hWnd), t = Track();
  // Both ends of the range count, unlike in PtInRect, so the full and the zero value can be
  // picked.
  bool inRange = p.y >= top && p.y <= bottom && ::PtInRect(&client, p);
  switch (msg) {
    case WM_LBUTTONDOWN:
      // A press on the coloured strip counts as well as one on the track; moves count only over
      // the track, to which the cursor is then confined.
      if (inRange) {
        qvcolor::Confine(m_hWnd, RECT{t.left, top, t.right, bottom});
        TakePoint(p.y);
        DrawNow([&](PKCTX ctx) { DrawArrow(ctx, p.y); });
        tracking_ = true;
        FireChanged();
      }
      break;
    case WM_MOUSEMOVE:
      if (tracking_ && inRange && p.x >= t.left) {
        DrawNow([&](PKCTX ctx) { DrawArrow(ctx, p.y); });
        TakePoint(p.y);
        FireChanged();
      }
      break;
    case WM_LBUTTONUP:
      if (tracking_) {
        // Only the arrow is redrawn on release; the colour stays as the last press or move left
        // it.
        if (inRange) DrawNow([&](PKCTX ctx) { DrawArrow(ctx, p.y); });
        // Freed wherever the button comes up, or the cursor would stay confined.
        ::ClipCursor(nullptr);
        tracking_ = false;
      }
      break;
    default: break;
  }
  // Mouse messages also go on to the base, which ends the tracking if the focus is lost before the
  // button comes up.
  return CQvHsvCtrlBase::WindowProc(msg, wParam, lParam);
}
