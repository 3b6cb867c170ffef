// The hue-saturation-value colour pickers: PLColorEdit10, a field of hues (left to right) and
// saturations (top to bottom) with a cross at the current colour, and PLColorBar10, a strip of
// 32 brightness steps with an arrow at the current value. Properties 1 hue (0..359), 2
// saturation and 3 value (0..255); event 1 (hue, saturation, value, RGB) after every change.
#pragma once

#include <cstdint>

#include "paintkit/paintkit.h"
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

class PLColorEdit10 : public CQvCtrlWnd {
 public:
  PLColorEdit10();
  ~PLColorEdit10() override;

  // value + saturation * 256 + hue * 65536 of the colour.
  static DWORD RGBToPackedHSV(BYTE red, BYTE green, BYTE blue);
  static COLORREF HSVToRGB(int hue, int saturation, int value) { return QvHsvToRgb(hue, saturation, value); }
  // 0 for a value above 0xFFFFFF; else takes the colour (event 1 when it changed), repaints, 1.
  int SetRGB(COLORREF rgb);

  QvHsv Hsv() const { return hsv_; }
  COLORREF Rgb() const { return rgb_; }
  // The field and the area that takes clicks (one pixel more at right and bottom).
  RECT Field() const;
  RECT HitArea() const;

  HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;
  void PreSubclassWindow() override;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void Paint(HDC dc);
  void DrawField(bool cross);
  void MakeFieldImage(int w, int h);
  void TakePoint(POINT p);
  void Store(const QvHsv& hsv, COLORREF rgb);
  void Fire();

  PKCTX ctx_ = nullptr;
  QvHsv hsv_{0, 0, 255};
  // White, so that the start state agrees with its value of 255.
  COLORREF rgb_ = 0xFFFFFF;
  bool tracking_ = false;
  bool changed_ = false;
  PKIMAGE field_ = nullptr;
};

class PLColorBar10 : public CQvCtrlWnd {
 public:
  PLColorBar10();
  ~PLColorBar10() override;

  void Refresh();
  QvHsv Hsv() const { return hsv_; }
  COLORREF Rgb() const { return rgb_; }
  // The value range along the track: top (value 255) and bottom (value 0).
  int RangeTop() const;
  int RangeBottom() const;

  HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;
  void PreSubclassWindow() override;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void Paint(HDC dc);
  void DrawArrow(int y);
  void TakePoint(int y);
  void Fire();
  RECT Track() const;

  PKCTX ctx_ = nullptr;
  QvHsv hsv_{0, 0, 0};
  COLORREF rgb_ = 0;
  bool tracking_ = false;
  bool changed_ = false;
};
