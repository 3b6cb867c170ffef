// The hue-saturation-value colour pickers: PLColorEdit10, a field of hues (left to right) and
// saturations (top to bottom) with a cross at the current colour, and PLColorBar10, a strip of
// 32 brightness steps with an arrow at the current value. Properties 1 hue (0..359), 2
// saturation and 3 value (0..255); event 1 (hue, saturation, value, RGB) after every change.
#pragma once

#include <cstdint>

#include "paintkit/paintkit.h"
#include "qvkit/qvcolorctrl.h"
#include "qvkit/qvctrl.h"

#define QV_COLOREVENT_CHANGE 1

// The integer colour model both controls share.
struct QvHsv {
  int hue = 0, saturation = 0, value = 0;
  bool operator==(const QvHsv&) const = default;
};
QvHsv QvRgbToHsv(COLORREF rgb);
// Out-of-range parts are brought into range first: a hue is taken modulo 360, saturation and
// value 256 read as 0 and -1 as 255, anything further out is clamped.
COLORREF QvHsvToRgb(int hue, int saturation, int value);

// What both pickers share: the colour in both models, its properties and event, and the
// tracking of a held left button (ended, with the cursor freed, when the focus goes).
class CQvHsvCtrlBase : public CQvColorCtrlBase {
 public:
  QvHsv Hsv() const { return hsv_; }
  COLORREF Rgb() const { return rgb_; }
  HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;

 protected:
  CQvHsvCtrlBase(QvHsv hsv, COLORREF rgb);
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Fire();
  // Fires when a mouse action changed the colour, and forgets it.
  void FireChanged();

  QvHsv hsv_;
  COLORREF rgb_;
  bool tracking_ = false;
  bool changed_ = false;
};

class PLColorEdit10 : public CQvHsvCtrlBase {
 public:
  PLColorEdit10();
  ~PLColorEdit10() override;

  // value + saturation * 256 + hue * 65536 of the colour.
  static DWORD RGBToPackedHSV(BYTE red, BYTE green, BYTE blue);
  static COLORREF HSVToRGB(int hue, int saturation, int value) { return QvHsvToRgb(hue, saturation, value); }
  // 0 for a value above 0xFFFFFF; else takes the colour (event 1 when it changed), repaints, 1.
  int SetRGB(COLORREF rgb);

  // The field and the area that takes clicks (one pixel more at right and bottom).
  RECT Field() const;
  RECT HitArea() const;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Paint(HDC dc, const RECT& invalid) override;

 private:
  void DrawField(PKCTX ctx, bool cross);
  void MakeFieldImage(int w, int h);
  void TakePoint(POINT p);

  PKIMAGE field_ = nullptr;
};

class PLColorBar10 : public CQvHsvCtrlBase {
 public:
  PLColorBar10();

  void Refresh() { Repaint(); }
  // The value range along the track: top (value 255) and bottom (value 0).
  int RangeTop() const;
  int RangeBottom() const;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Paint(HDC dc, const RECT& invalid) override;

 private:
  void DrawArrow(PKCTX ctx, int y);
  void TakePoint(int y);
  RECT Track() const;
};
