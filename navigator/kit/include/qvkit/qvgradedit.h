// PLGradationEdit10: previews a gradation (one of five types with a centre point and an angle
// over an embedded transition colour table) and lets the user place the point and turn the
// angle with the mouse. QvGradationRecord describes a gradation to sundries32's gradient
// operation; QvDrawGradation renders one through it and the paint library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "paintkit/paintkit.h"
#include "qvkit/qvcolorctrl.h"
#include "qvkit/qvcolortable.h"
#include "qvkit/qvctrl.h"

#pragma pack(push, 1)
struct QvGradationStop {
  int16_t position;  // 0..100
  uint16_t reserved;
  uint32_t color;
};
struct QvGradationRecord {
  int16_t type;  // type - 1 (0..4)
  int16_t angle;
  int32_t pointX, pointY;
  int16_t count;  // stop entries, the two closing ones included
  uint16_t reserved;
  uint32_t reserved2;
  QvGradationStop stops[101];
};
#pragma pack(pop)
static_assert(offsetof(QvGradationRecord, count) == 12 && offsetof(QvGradationRecord, stops) == 20);

// The table's stops in table order (the first 99), then (0, start colour) and (100, end colour).
void QvBuildGradationRecord(QvGradationRecord* record, const CQvTransitionColorTable& table, int type, int angle,
                            int pointX, int pointY);
// Fills the target with the gradation: sundries32 makes the gradient for the target's size, a
// 24-bit image is filled with it and drawn into the target. FALSE when nothing was drawn.
BOOL QvDrawGradation(PKCTX ctx, const RECT& target, const QvGradationRecord& record);

#define QV_GRADEDITEVENT_POINTX 1
#define QV_GRADEDITEVENT_POINTY 2
#define QV_GRADEDITEVENT_ANGLE 3

class PLGradationEdit10 : public CQvGradationCtrlBase {
 public:
  PLGradationEdit10();

  int PointX() const { return x_; }
  int PointY() const { return y_; }
  int Type() const { return type_; }
  int Angle() const { return angle_; }
  // 0 none, 1 turning the angle, 2 moving the point.
  int DragMode() const { return mode_; }
  bool CursorHidden() const { return cursorHidden_; }
  // The client rectangle shrunk by 3.
  RECT Target() const;

  HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;
  LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Paint(HDC dc, const RECT& invalid) override;

 private:
  void DrawMarker(PKCTX ctx);
  void DrawFeedback(PKCTX ctx, POINT p);
  void EndDrag();
  void Fire(DISPID id, int value);

  POINT last_{0, 0};
  int32_t x_ = 50, y_ = 50, type_ = 1, angle_ = 0;
  int mode_ = 0;
  bool cursorHidden_ = false;
};

// The table of a gradation bar or gradation editor window (null for other windows).
CQvTransitionColorTable* QvGradationTableOf(HWND hwnd);
