// The gradation editor and the gradation drawing shared with the gradation bar.
#include "qvkit/qvgradedit.h"

#include <algorithm>
#include <cmath>

#include "qvcolorpaint.h"
#include "qvkit/qvgradbar.h"
#include "qvkit/qvregistry.h"
#include "sundries32/gradientfill.h"
#include "sundries32/sundries32.h"
#include "win32/globalmem.h"
#include "win32/owned.h"

using qvcolor::Lines;

// Writes the intermediate stops first and the start and end colours after them, so the array is
// not sorted by position. Two intermediate stops take places 0 and 1, the start colour 2, the end
// colour 3, and count is 4. The type is stored from 0, so type 3 becomes 2.
void QvBuildGradationRecord(QvGradationRecord* record, const CQvTransitionColorTable& table, int type, int angle,
                            int pointX, int pointY) {
  if (!record) return;
  *record = QvGradationRecord{};
  record->type = static_cast<int16_t>(type - 1);
  record->angle = static_cast<int16_t>(angle);
  record->pointX = pointX;
  record->pointY = pointY;
  int n = 0;
  // Stops beyond the 99th are dropped. With the two end colours the record holds at most 101
  // entries.
  for (POSITION p = table.GetHeadPosition(); p && n < 99; ++n) {
    const CQvTransitionColor* stop = table.GetNext(p);
    record->stops[n].position = static_cast<int16_t>(std::clamp(stop->GetPosition(), 0, 100));
    record->stops[n].color = stop->GetColor();
  }
  record->stops[n++] = QvGradationStop{0, 0, table.GetStartColor()};
  record->stops[n++] = QvGradationStop{100, 0, table.GetEndColor()};
  record->count = static_cast<int16_t>(n);
}

// Paints the gradation into an image of the target's size and copies that to ctx. Returns FALSE if
// the gradient or the image cannot be made, otherwise the result of the copy.
BOOL QvDrawGradation(PKCTX ctx, const RECT& target, const QvGradationRecord& record) {
  int w = target.right - target.left, h = target.bottom - target.top;
  SunGradient g{};
  if (!ctx || !SunGradation(w, h, &record, &g)) return FALSE;
  // The stops lie in global memory that this function must free. The owner takes the handle
  // belonging to the pointer and releases it on each return below.
  pel::win32::UniqueGlobal stops(::GlobalHandle(g.stops));
  const PKGradient fill = SunGradientFill(g);
  PKIMAGE image = nullptr;
  PKCTX ic = qvcolor::MakeImage(w, h, 0, &image);
  if (!ic) return FALSE;
  PK_SetOutline(ic, 0);
  PK_SetGradient(ic, &fill);
  PK_Rectangle(ic, 0, 0, w + 1, h + 1);
  // The gradient is a local variable, so it is taken out of the context before the context is
  // destroyed. The image outlives the context and is freed after the copy.
  PK_SetGradient(ic, nullptr);
  PK_DestroyContext(ic);
  BOOL drawn = PK_DrawImage(ctx, image, &target);
  PK_FreeImage(image);
  return drawn;
}

// Gives null for a window that is not a gradation control with a lasting CWnd object.
CQvTransitionColorTable* QvGradationTableOf(HWND hwnd) {
  auto* control = dynamic_cast<CQvGradationCtrlBase*>(CWnd::FromHandlePermanent(hwnd));
  return control ? control->GetTable() : nullptr;
}

namespace {
// Zero is excluded first: a table message whose id is 0 would otherwise match WM_NULL.
bool IsTableMessage(UINT msg) {
  return msg && (msg == QV_WM_TCT_COLORINFOCHANGED || msg == QV_WM_TCT_ADDCOLOR || msg == QV_WM_TCT_REMOVECOLOR ||
                 msg == QV_WM_TCT_COPY || msg == QV_WM_TCT_REMOVEALL);
}
// The list of parameter types for FireEvent: one short, closed by a zero.
const BYTE kOneShort[] = {VT_I2, 0};
}  // namespace

PLGradationEdit10::PLGradationEdit10() {
  Core().eventMask = 0x800000E3;
  Core().SetPersistsVersion(true);
}

// The area inside the three-pixel frame that Paint draws. A client area of 100 by 80 gives 3, 3,
// 97, 77. Drawing, hit testing and the conversion to percent share it and must agree on it.
RECT PLGradationEdit10::Target() const {
  RECT r = qvcolor::Client(m_hWnd);
  return RECT{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
}

void PLGradationEdit10::Fire(DISPID id, int value) {
  const QvEventArg args[] = {QvEventArg::Number(value)};
  FireEvent(id, kOneShort, args);
}

// Draws by inverting, so a second call with the same point removes the cross again.
void PLGradationEdit10::DrawMarker(PKCTX ctx) {
  RECT t = Target();
  int w = t.right - t.left, h = t.bottom - t.top;
  // Value 100 would land on t.right, just outside the area, so it takes the last pixel column.
  // With w 200 and left 3, 50 gives 103 and 100 gives 202.
  int x = x_ == 100 ? t.right - 1 : static_cast<int>(w * x_ * 0.01 + t.left);
  int y = y_ == 100 ? t.bottom - 1 : static_cast<int>(h * y_ * 0.01 + t.top);
  PK_SetClipRect(ctx, &t);
  int rop = PK_SetRop(ctx, PK_ROP_INVERT);
  COLORREF line = PK_SetLineColor(ctx, 0);
  qvcolor::Cross(ctx, x, y, 8, 2);
  PK_SetLineColor(ctx, line);
  PK_SetRop(ctx, rop);
  PK_SetClipRect(ctx, nullptr);
}

// Inverts too: the same p erases what was drawn, as long as mode_, x_ and y_ have not changed in
// between. Mode 2 shows cross hairs through p, mode 1 a ray from the centre through p to the
// border. With p on the centre, mode 1 draws nothing.
void PLGradationEdit10::DrawFeedback(PKCTX ctx, POINT p) {
  RECT t = Target();
  int w = t.right - t.left, h = t.bottom - t.top;
  PK_SetClipRect(ctx, &t);
  int rop = PK_SetRop(ctx, PK_ROP_INVERT);
  COLORREF line = PK_SetLineColor(ctx, 0);
  if (mode_ == 2) {
    PK_Segment(ctx, p.x, t.top, p.x, t.bottom);
    PK_Segment(ctx, t.left, p.y, t.right, p.y);
  } else if (mode_ == 1) {
    int cx = t.left + (w * x_ + 50) / 100, cy = t.top + (h * y_ + 50) / 100;
    if (p.x == cx && p.y != cy) {
      PK_Segment(ctx, cx, cy, cx, p.y < cy ? t.top : t.bottom);
    } else if (p.y == cy && p.x != cx) {
      PK_Segment(ctx, cx, cy, p.x < cx ? t.left : t.right, cy);
    } else if (p.x != cx) {
      double m = double(p.y - cy) / (p.x - cx);
      // A flat ray is extended to the left or right border, a steep one to the top or bottom,
      // which keeps the divisor away from zero. From centre 103, 83 through 153, 103 the slope is
      // 0.4, so at right border 203 the ray ends at y 123. Clipping cuts off what leaves the area.
      if (m > -1 && m < 1) {
        int bx = p.x < cx ? t.left : t.right;
        PK_Segment(ctx, cx, cy, bx, cy + static_cast<int>(m * (bx - cx)));
      } else {
        int by = p.y < cy ? t.top : t.bottom;
        PK_Segment(ctx, cx, cy, cx + static_cast<int>(double(by - cy) / (p.y - cy) * (p.x - cx)), by);
      }
    }
  }
  PK_SetLineColor(ctx, line);
  PK_SetRop(ctx, rop);
  PK_SetClipRect(ctx, nullptr);
}

void PLGradationEdit10::Paint(HDC dc, const RECT&) {
  if (qvcolor::EnsureClientSize(m_hWnd, 10, 10, SWP_NOMOVE | SWP_NOZORDER)) return;
  PKCTX ctx = Context();
  if (!ctx || !PK_Attach(ctx, dc)) return;
  RECT r = qvcolor::Client(m_hWnd), t = Target();
  QvGradationRecord record;
  QvBuildGradationRecord(&record, table_, type_, angle_, x_, y_);
  PK_SetClipRect(ctx, &t);
  QvDrawGradation(ctx, t, record);
  // The frame lies outside the gradation's area, so the clip is widened to the whole client area.
  // The lines form three nested rings, each one pixel wide.
  PK_SetClipRect(ctx, &r);
  const COLORREF silver = RGB(0xC0, 0xC0, 0xC0), white = RGB(255, 255, 255);
  Lines(ctx, 0, {{r.left + 1, r.top + 1}, {r.left + 1, r.bottom - 2}, {r.right - 2, r.bottom - 2}, {r.right - 2, r.top + 1}, {r.left + 1, r.top + 1}});
  Lines(ctx, silver, {{r.left, r.bottom - 3}, {r.left, r.top}, {r.right, r.top}});
  Lines(ctx, silver, {{r.left + 2, r.bottom - 3}, {r.left + 2, r.top + 2}, {r.right - 2, r.top + 2}});
  Lines(ctx, white, {{r.left + 1, r.bottom - 1}, {r.right - 1, r.bottom - 1}, {r.right - 1, r.top}});
  Lines(ctx, white, {{r.left + 2, r.bottom - 3}, {r.right - 3, r.bottom - 3}, {r.right - 3, r.top + 2}});
  PK_SetClipRect(ctx, nullptr);
  // During a drag the feedback must be painted again at last_, because the next mouse move inverts
  // it there to erase it.
  if (mode_)
    DrawFeedback(ctx, last_);
  else
    DrawMarker(ctx);
  PK_Detach(ctx);
}

HRESULT PLGradationEdit10::CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  switch (id) {
    case 1: out->value = static_cast<int32_t>(table_.GetEndColor()); return S_OK;
    case 2: out->value = static_cast<int32_t>(table_.GetStartColor()); return S_OK;
    case 3: out->value = x_; return S_OK;
    case 4: out->value = y_; return S_OK;
    case 5: out->value = type_; return S_OK;
    case 6: out->value = angle_; return S_OK;
    // The table's address does not fit a 32-bit value: hosts take it typed, from GetTable.
    case 7: return E_NOTIMPL;
    default: return CQvCtrlWnd::CtrlGetProperty(id, vt, out);
  }
}

// The colours go to the table at once. The other values share the check at the end through slot
// and the two bounds.
HRESULT PLGradationEdit10::CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  const int32_t v = in.value;
  int32_t* slot = nullptr;
  int top = 0, bottom = 0;
  switch (id) {
    case 1:
      if (table_.SetEndColor(static_cast<COLORREF>(v)) && m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
      return S_OK;
    case 2:
      if (table_.SetStartColor(static_cast<COLORREF>(v)) && m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
      return S_OK;
    case 3: slot = &x_, top = 100; break;
    case 4: slot = &y_, top = 100; break;
    case 5: slot = &type_, bottom = 1, top = 5; break;
    case 6: slot = &angle_, top = 359; break;
    case 7: return DISP_E_MEMBERNOTFOUND;  // read only
    default: return CQvCtrlWnd::CtrlSetProperty(id, vt, in);
  }
  // Refused values still return S_OK, so the caller gets no sign of it. Nothing may change during
  // a drag, since the ray is erased by drawing it again from the same x_ and y_.
  if (mode_ || v < bottom || v > top || v == *slot) return S_OK;
  *slot = v;
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
  return S_OK;
}

// Changes to the colour table reach the control as window messages; they lead to a repaint and are
// then passed on.
LRESULT PLGradationEdit10::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (IsTableMessage(msg) && m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
  return CQvCtrlWnd::DefWindowProc(msg, wParam, lParam);
}

// Leaves mode_ alone, because the button release still needs it to erase the feedback. Callers
// reset it themselves.
void PLGradationEdit10::EndDrag() {
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  ::ClipCursor(nullptr);
  cursorHidden_ = false;
}

LRESULT PLGradationEdit10::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  auto base = [&] { return CQvColorCtrlBase::WindowProc(msg, wParam, lParam); };
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  RECT t = Target();
  int w = t.right - t.left, h = t.bottom - t.top;
  switch (msg) {
    case WM_LBUTTONDOWN:
      if (!mode_ && ::PtInRect(&t, p) && w > 0 && h > 0) {
        int cx = static_cast<int>((x_ + 0.5) * w * 0.01 + t.left), cy = static_cast<int>((y_ + 0.5) * h * 0.01 + t.top);
        // A box of 16 by 16 pixels around the centre. With cx 104, x 96 to 111 counts as near.
        bool nearCentre = p.x >= cx - 8 && p.x <= cx + 7 && p.y >= cy - 8 && p.y <= cy + 7;
        // Mode 1 turns the angle, mode 2 moves the point. Types other than 1 and 3 move the point
        // wherever the press falls.
        mode_ = (type_ == 1 || type_ == 3) && !nearCentre ? 1 : 2;
        // The layer has no cursor to hide; the state is kept for the drag's end.
        cursorHidden_ = mode_ == 2;
        // Removes the marker and shows the first feedback. It has to follow the choice of mode_,
        // which DrawFeedback reads.
        DrawNow([&](PKCTX ctx) {
          DrawMarker(ctx);
          DrawFeedback(ctx, p);
        });
        ::SetCapture(m_hWnd);
        last_ = p;
        qvcolor::Confine(m_hWnd, t);
      }
      return base();
    case WM_MOUSEMOVE:
      if (mode_) {
        DrawNow([&](PKCTX ctx) {
          DrawFeedback(ctx, last_);
          DrawFeedback(ctx, p);
        });
        last_ = p;
      }
      return base();
    case WM_LBUTTONUP:
      if (mode_ && w > 0 && h > 0) {
        EndDrag();
        DrawNow([&](PKCTX ctx) { DrawFeedback(ctx, last_); });
        // A release beyond the area (the capture still reports it) counts at its border.
        int e = std::clamp(static_cast<int>((p.x - t.left + 0.5) / w * 100 + 0.5), 0, 100);
        // The middle of the pixel is converted to percent and rounded. With h 200, pixel row 99
        // gives 50 and the last row, 199, gives 100.
        int f = std::clamp(static_cast<int>((p.y - t.top + 0.5) / h * 100 + 0.5), 0, 100);
        int mode = mode_;
        // Cleared before the events are fired, as CtrlSetProperty would ignore a value that a
        // handler sets during a drag.
        mode_ = 0;
        if (mode == 1) {
          int dx = e - x_, dy = f - y_;
          double len = std::hypot(double(dx), double(dy));
          // acos yields 0 to 180 degrees, and y grows downwards, so a point below the centre is
          // mirrored to 360 - angle. A dx of 30 and dy of -40 give 53; dy of 40 gives 307. A
          // release on the centre counts as 0 and avoids the division.
          int angle = len == 0 ? 0 : static_cast<int>(std::acos(dx / len) * 57.29577951308239);
          if (dy > 0) angle = 360 - angle;
          if (angle >= 0 && angle <= 359 && angle != angle_) {
            angle_ = angle;
            Fire(QV_GRADEDITEVENT_ANGLE, angle_);
          }
        } else {
          // Both coordinates are stored before either event is fired, so a handler that reads the
          // point sees the finished pair.
          bool xChanged = e != x_, yChanged = f != y_;
          x_ = e;
          y_ = f;
          if (xChanged) Fire(QV_GRADEDITEVENT_POINTX, x_);
          if (yChanged) Fire(QV_GRADEDITEVENT_POINTY, y_);
        }
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
      }
      return base();
    // Abandons the drag with point and angle unchanged. The repaint removes the feedback and
    // brings the marker back.
    case WM_CANCELMODE:
      if (mode_) {
        EndDrag();
        mode_ = 0;
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
      }
      return base();
    default: return base();
  }
}
