// PLGradationBar10: edits the colour stops of a gradient. A 23-pixel band of markers (start at
// 0, the stops, end at 100) above the gradient itself; a click adds a stop, a drag moves one, a
// drop on an end gives that end its colour, the right button removes one. The colours live in
// the embedded transition colour table, whose owner is the bar's window.
#pragma once

#include <cstdint>

#include "paintkit/paintkit.h"
#include "qvkit/qvcolorctrl.h"
#include "qvkit/qvcolortable.h"
#include "qvkit/qvctrl.h"

#define QV_GRADBAREVENT_CHANGE 1
#define QV_GRADBAREVENT_CURRENT 2

class PLGradationBar10 : public CQvGradationCtrlBase {
 public:
  static constexpr int kMaxStops = 99;
  static constexpr int kBandHeight = 23;

  PLGradationBar10();
  ~PLGradationBar10() override;

  // Index 0 the start colour, n + 1 the end colour, otherwise stop number index; 1.
  int SetCurrentColor(COLORREF color);
  COLORREF CurrentColor() const;
  // 0 start, 1..n the stops, n + 1 the end.
  int CurrentIndex() const { return current_; }
  bool Dragging() const { return dragging_; }
  // The position (0..100) under a client point, -1 outside the client area.
  int PositionAt(POINT p) const;
  // The marker's x for a position.
  int MarkerX(int position) const;
  // The stop (1-based) at a position or within one of it, 0 when none.
  int StopAt(int position) const;

  HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;
  HRESULT CtrlInvoke(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret, const BYTE* argTypes,
                     const QvPropValue* args) override;
  LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Paint(HDC dc, const RECT& invalid) override;

 private:
  void DrawGradient(PKCTX ctx);
  void DrawMarker(PKCTX ctx, int position, bool highlighted);
  void DrawMarkers(PKCTX ctx, bool withCurrent);
  bool MakeBandImage();
  void FreeBandImage();
  void DrawDragFrame(int position);
  int CurrentPosition() const;
  // Sets the current index; event 2 when it changed and `fire`.
  void SetCurrent(int index, bool fire = true);
  void FireCurrent();
  void FireChange();
  void RepaintBand();
  RECT Band() const;
  RECT GradientArea() const;

  bool moved_ = false;
  bool dragging_ = false;
  int32_t highlight_ = 1;
  int current_ = 0;
  PKIMAGE band_ = nullptr;
};
