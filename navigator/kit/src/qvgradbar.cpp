// The gradation bar.
#include "qvkit/qvgradbar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "gdi/owned.h"
#include "qvcolorpaint.h"
#include "qvkit/qvgradedit.h"
#include "qvkit/qvregistry.h"

using qvcolor::Lines;

namespace {
const BYTE kOneShort[] = {VT_I2, 0};
const COLORREF kWhite = RGB(255, 255, 255), kGrey = RGB(0x80, 0x80, 0x80);
}  // namespace

PLGradationBar10::PLGradationBar10() {
  Core().eventMask = 0x80000000;
  Core().SetPersistsVersion(true);
}

PLGradationBar10::~PLGradationBar10() { FreeBandImage(); }

RECT PLGradationBar10::Band() const {
  RECT r = qvcolor::Client(m_hWnd);
  return RECT{r.left, r.top, r.right, r.top + kBandHeight};
}

RECT PLGradationBar10::GradientArea() const {
  RECT r = qvcolor::Client(m_hWnd);
  return RECT{r.left, r.top + kBandHeight, r.right, r.bottom};
}

int PLGradationBar10::MarkerX(int position) const {
  RECT b = Band();
  int left = b.left + 8, width = (b.right - 8) - left;
  return left + static_cast<int>(width * position * 0.01);
}

int PLGradationBar10::PositionAt(POINT p) const {
  RECT r = qvcolor::Client(m_hWnd);
  if (!::PtInRect(&r, p)) return -1;
  int left = r.left + 8, width = (r.right - 8) - left;
  if (width <= 0) return 0;
  double v = ((double(p.x - left) / width) * 100 * 2 + 1) * 0.5;
  return static_cast<int>(std::clamp(v, 0.0, 100.0));
}

int PLGradationBar10::StopAt(int position) const {
  int i = 1;
  for (POSITION p = table_.GetHeadPosition(); p; ++i)
    if (table_.GetNext(p)->GetPosition() == position) return i;
  i = 1;
  for (POSITION p = table_.GetHeadPosition(); p; ++i) {
    int at = table_.GetNext(p)->GetPosition();
    if (at >= position - 1 && at <= position + 1) return i;
  }
  return 0;
}

COLORREF PLGradationBar10::CurrentColor() const {
  int n = table_.GetCount();
  if (current_ <= 0) return table_.GetStartColor();
  if (current_ > n) return table_.GetEndColor();
  return table_.GetAt(current_)->GetColor();
}

int PLGradationBar10::CurrentPosition() const {
  int n = table_.GetCount();
  if (current_ <= 0) return 0;
  if (current_ > n) return 100;
  return table_.GetAt(current_)->GetPosition();
}

int PLGradationBar10::SetCurrentColor(COLORREF color) {
  int n = table_.GetCount();
  if (current_ <= 0)
    table_.SetStartColor(color);
  else if (current_ > n)
    table_.SetEndColor(color);
  else
    table_.GetAt(current_)->SetColor(color);
  return 1;
}

void PLGradationBar10::FireCurrent() {
  const QvEventArg args[] = {QvEventArg::Number(current_)};
  FireEvent(QV_GRADBAREVENT_CURRENT, kOneShort, args);
}

void PLGradationBar10::FireChange() { FireEvent(QV_GRADBAREVENT_CHANGE); }

void PLGradationBar10::SetCurrent(int index, bool fire) {
  if (index == current_) return;
  current_ = index;
  if (fire) FireCurrent();
}

void PLGradationBar10::RepaintBand() {
  if (!m_hWnd) return;
  RECT b = Band();
  ::InvalidateRect(m_hWnd, &b, TRUE);
}

// ------------------------------------------------------------------------------------ drawing

void PLGradationBar10::DrawGradient(PKCTX ctx) {
  RECT a = GradientArea();
  RECT t{a.left + 11, a.top + 7, a.right - 11, a.bottom - 7};
  if (t.right <= t.left || t.bottom <= t.top) return;
  QvGradationRecord record;
  QvBuildGradationRecord(&record, table_, 1, 0, 50, 50);
  QvDrawGradation(ctx, t, record);
  RECT f{t.left - 3, t.top - 3, t.right + 3, t.bottom + 3};
  Lines(ctx, 0, {{f.left + 1, f.top + 1}, {f.left + 1, f.bottom - 2}, {f.right - 2, f.bottom - 2}, {f.right - 2, f.top + 1}, {f.left + 1, f.top + 1}});
  Lines(ctx, kGrey, {{f.left, f.bottom - 1}, {f.left, f.top}, {f.right, f.top}});
  Lines(ctx, kGrey, {{f.left + 2, f.bottom - 3}, {f.left + 2, f.top + 2}, {f.right - 2, f.top + 2}});
  Lines(ctx, kWhite, {{f.left + 1, f.bottom - 1}, {f.right - 1, f.bottom - 1}, {f.right - 1, f.top}});
  Lines(ctx, kWhite, {{f.left + 3, f.bottom - 3}, {f.right - 3, f.bottom - 3}, {f.right - 3, f.top + 2}});
}

namespace {

// Width of the label as the paint library draws it (its font of that size on the attached DC).
int LabelWidth(PKCTX ctx, const char* text, int size) {
  HDC dc = PK_GetAttached(ctx);
  if (!dc) return 0;
  LOGFONTA lf{};
  lf.lfHeight = -std::max(1, size);
  lf.lfCharSet = SHIFTJIS_CHARSET;
  pel::gdi::UniqueFont font(::CreateFontIndirectA(&lf));
  HGDIOBJ old = ::SelectObject(dc, font.get());
  SIZE extent{};
  ::GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &extent);
  ::SelectObject(dc, old);
  return extent.cx;
}

}  // namespace

void PLGradationBar10::DrawMarker(PKCTX ctx, int position, bool highlighted) {
  if (!highlight_ && !dragging_) highlighted = false;
  int x = MarkerX(position), d = Band().bottom - 1;
  POINT left{x - 4, d - 8}, right{x + 4, d - 8}, tip{x, d};
  qvcolor::Triangle(ctx, left, right, tip, ::GetSysColor(highlighted ? COLOR_BTNSHADOW : COLOR_BTNFACE), static_cast<COLORREF>(-1));
  Lines(ctx, highlighted ? kWhite : 0, {tip, right});
  Lines(ctx, highlighted ? 0 : kWhite, {left, right});
  Lines(ctx, highlighted ? 0 : kWhite, {left, tip});
  char number[8];
  std::snprintf(number, sizeof number, "%d", std::clamp(position, 0, 999));
  std::u16string digits(number, number + std::strlen(number));
  int font[14] = {}, oldFont[14] = {}, format[8] = {}, oldFormat[8] = {};
  PK_GetFont(ctx, oldFont);
  std::copy(oldFont, oldFont + 14, font);
  font[2] = 11;
  PK_SetFont(ctx, font);
  PK_GetTextFormat(ctx, oldFormat);
  std::copy(oldFormat, oldFormat + 8, format);
  format[5] = 6;
  PK_SetTextFormat(ctx, format);
  COLORREF text = PK_SetTextColor(ctx, 0);
  int mode = PK_SetBackgroundMode(ctx, 1);
  RECT band = Band();
  // The end labels would overhang the 8-pixel inset with the layer's wider digits: the label
  // slides inwards just enough to stay whole, the marker stays where it is.
  int half = LabelWidth(ctx, number, font[2]) / 2;
  int labelX = std::max(std::min(x, static_cast<int>(band.right) - 1 - half), static_cast<int>(band.left) + half);
  PK_DrawText(ctx, digits.c_str(), static_cast<int>(digits.size()), labelX, d - 20, &band);
  PK_SetBackgroundMode(ctx, mode);
  PK_SetTextColor(ctx, text);
  PK_SetTextFormat(ctx, oldFormat);
  PK_SetFont(ctx, oldFont);
}

void PLGradationBar10::DrawMarkers(PKCTX ctx, bool withCurrent) {
  int n = table_.GetCount();
  DrawMarker(ctx, 0, false);
  int i = 1;
  for (POSITION p = table_.GetHeadPosition(); p; ++i) {
    const CQvTransitionColor* stop = table_.GetNext(p);
    if (i != current_) DrawMarker(ctx, stop->GetPosition(), false);
  }
  DrawMarker(ctx, 100, false);
  if (withCurrent && (current_ > 0 && current_ <= n)) DrawMarker(ctx, CurrentPosition(), true);
  if (withCurrent && (current_ <= 0 || current_ > n)) DrawMarker(ctx, current_ <= 0 ? 0 : 100, true);
}

void PLGradationBar10::FreeBandImage() {
  if (band_) PK_FreeImage(band_);
  band_ = nullptr;
}

bool PLGradationBar10::MakeBandImage() {
  FreeBandImage();
  RECT b = Band();
  PKIMAGE image = nullptr;
  PKCTX ic = qvcolor::MakeImage(b.right - b.left, b.bottom - b.top, ::GetSysColor(COLOR_BTNFACE), &image);
  if (!ic) return false;
  DrawMarkers(ic, false);
  PK_DestroyContext(ic);
  band_ = image;
  return true;
}

void PLGradationBar10::DrawDragFrame(int position) {
  if (!band_ || !m_hWnd) return;
  RECT b = Band();
  PKIMAGE frame = nullptr;
  PKCTX ic = qvcolor::MakeImage(b.right - b.left, b.bottom - b.top, 0, &frame);
  if (!ic) return;
  RECT whole{0, 0, b.right - b.left, b.bottom - b.top};
  PK_DrawImage(ic, band_, &whole);
  DrawMarker(ic, position, true);
  PK_DestroyContext(ic);
  DrawNow([&](PKCTX ctx) {
    PK_DrawImage(ctx, frame, &b);
    DrawGradient(ctx);
  });
  PK_FreeImage(frame);
}

void PLGradationBar10::Paint(HDC dc, const RECT& invalid) {
  if (qvcolor::EnsureClientSize(m_hWnd, 30, 40, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE)) return;
  PKCTX ctx = Context();
  if (!ctx || !PK_Attach(ctx, dc)) return;
  qvcolor::Fill(ctx, RECT{invalid.left, invalid.top, invalid.right + 1, invalid.bottom + 1}, ::GetSysColor(COLOR_BTNFACE));
  RECT a = GradientArea(), b = Band(), meet;
  if (::IntersectRect(&meet, &a, &invalid)) DrawGradient(ctx);
  if (::IntersectRect(&meet, &b, &invalid)) DrawMarkers(ctx, true);
  PK_Detach(ctx);
}

// ----------------------------------------------------------------------------------- dispatch

HRESULT PLGradationBar10::CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  switch (id) {
    case 1: out->value = static_cast<int32_t>(table_.GetStartColor()); return S_OK;
    case 2: out->value = static_cast<int32_t>(table_.GetEndColor()); return S_OK;
    // The table's address does not fit a 32-bit value: hosts take it typed, from GetTable.
    case 3: return E_NOTIMPL;
    case 9: out->value = highlight_; return S_OK;
    default: return CQvCtrlWnd::CtrlGetProperty(id, vt, out);
  }
}

HRESULT PLGradationBar10::CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  switch (id) {
    case 1: table_.SetStartColor(static_cast<COLORREF>(in.value)); return S_OK;
    case 2: table_.SetEndColor(static_cast<COLORREF>(in.value)); return S_OK;
    case 3: return DISP_E_MEMBERNOTFOUND;  // read only
    case 9:
      if (in.value != highlight_) {
        highlight_ = in.value;
        RepaintBand();
      }
      return S_OK;
    default: return CQvCtrlWnd::CtrlSetProperty(id, vt, in);
  }
}

HRESULT PLGradationBar10::CtrlInvoke(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret, const BYTE* argTypes,
                                     const QvPropValue* args) {
  if (!(flags & DISPATCH_METHOD) || id < 4 || id > 8) return CQvCtrlWnd::CtrlInvoke(id, flags, retType, ret, argTypes, args);
  QvPropValue none;
  QvPropValue& out = ret ? *ret : none;
  switch (id) {
    case 4: out.value = current_; return S_OK;
    case 5:
      if (!args) return E_INVALIDARG;
      out.value = SetCurrentColor(static_cast<COLORREF>(args[0].value));
      return S_OK;
    case 6: {
      if (!args) return E_INVALIDARG;
      int index = args[0].value;
      if (index < 0 || index > table_.GetCount() + 1) {
        out.value = 0;
        return S_OK;
      }
      if (index != current_) {
        SetCurrent(index);
        RepaintBand();
      }
      out.value = 1;
      return S_OK;
    }
    case 7:
      if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
      out.value = 0;
      return S_OK;
    default: out.value = static_cast<int32_t>(CurrentColor()); return S_OK;
  }
}

// ------------------------------------------------------------------------------------ window

LRESULT PLGradationBar10::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!msg) return CQvCtrlWnd::DefWindowProc(msg, wParam, lParam);
  int n = table_.GetCount();
  bool listChanged = true;
  if (msg == QV_WM_TCT_ADDCOLOR || msg == QV_WM_TCT_COPY) {
    current_ = n;
    FireCurrent();
  } else if (msg == QV_WM_TCT_REMOVECOLOR) {
    int k = static_cast<int>(wParam);
    if (current_ == n + 2) --current_;
    if (current_ >= k) FireCurrent();
  } else if (msg == QV_WM_TCT_REMOVEALL) {
    if (current_ != 0) {
      current_ = 0;
      FireCurrent();
    }
  } else if (msg == QV_WM_TCT_COLORINFOCHANGED) {
    listChanged = false;
    FireChange();
    if (!dragging_ && m_hWnd) {
      RECT r = qvcolor::Client(m_hWnd);
      if (wParam != 3) r.top += kBandHeight;
      ::InvalidateRect(m_hWnd, &r, TRUE);
    }
  } else {
    return CQvCtrlWnd::DefWindowProc(msg, wParam, lParam);
  }
  if (listChanged) {
    FireChange();
    if (!dragging_ && m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
  }
  return CQvCtrlWnd::DefWindowProc(msg, wParam, lParam);
}

LRESULT PLGradationBar10::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  auto base = [&] { return CQvColorCtrlBase::WindowProc(msg, wParam, lParam); };
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    case WM_LBUTTONDOWN: {
      int v = PositionAt(p);
      if (v < 0 || !Context() || dragging_) return base();
      dragging_ = true;
      if (int k = StopAt(v)) {
        table_.GetAt(k)->SetPosition(v);
        SetCurrent(k);
      } else {
        if (table_.GetCount() >= kMaxStops || !table_.Add(CurrentColor(), v)) {
          dragging_ = false;
          return base();
        }
      }
      if (!MakeBandImage()) {
        dragging_ = false;
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        return base();
      }
      ::SetCapture(m_hWnd);
      DrawDragFrame(v);
      return base();
    }
    case WM_MOUSEMOVE:
      if (dragging_) {
        int v = PositionAt(p);
        if (v >= 0 && current_ >= 1 && current_ <= table_.GetCount() && v != CurrentPosition()) {
          moved_ = true;
          table_.GetAt(current_)->SetPosition(v);
          DrawDragFrame(v);
        }
      }
      return base();
    case WM_LBUTTONUP:
      if (dragging_) {
        if (::GetCapture() == m_hWnd) ::ReleaseCapture();
        FreeBandImage();
        int n = table_.GetCount();
        if (current_ >= 1 && current_ <= n) {
          int k = current_;
          CQvTransitionColor* stop = table_.GetAt(k);
          if (stop->GetPosition() == 0) {
            if (moved_) table_.SetStartColor(stop->GetColor());
            SetCurrent(0);
            table_.RemoveAt(k);
          } else if (stop->GetPosition() == 100) {
            if (moved_) table_.SetEndColor(stop->GetColor());
            SetCurrent(n);
            table_.RemoveAt(k);
          }
        }
        moved_ = false;
        dragging_ = false;
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
      }
      return base();
    case WM_RBUTTONUP:
      if (!dragging_) {
        int v = PositionAt(p);
        if (int k = v >= 0 ? StopAt(v) : 0) table_.RemoveAt(k);
      }
      return base();
    case WM_CANCELMODE:
      FreeBandImage();
      if (::GetCapture() == m_hWnd) ::ReleaseCapture();
      moved_ = false;
      dragging_ = false;
      return base();
    case WM_CONTEXTMENU: return 0;
    default: return base();
  }
}
