// The line-style controls: PLLineStyleView10 draws a framed line in a dash pattern of 1 to 32
// cells; PLLineStyleEdit10 shows the cells as a strip of boxes switched with the mouse and keys.
// Cell i of the 32-bit pattern is the bit 0x80000000 >> ((i % 8) + 8 * (3 - i / 8)), so the cells
// follow the value's bytes in memory order, most significant bit first.
#pragma once

#include <cstdint>
#include <vector>

#include "paintkit/paintkit.h"
#include "qvkit/qvcolorctrl.h"

// Reads give 1 or 0, -1 outside 0..31; writes outside it change nothing.
int QvLineCell(uint32_t pattern, int cell);
uint32_t QvLineCellSet(uint32_t pattern, int cell, int on);
// The runs of cells 0..count - 1, alternating on and off from an on run (0 when cell 0 is off).
std::vector<int> QvLineRuns(uint32_t pattern, int count);

#define QV_LINESTYLE_COUNT 1
#define QV_LINESTYLE_PATTERN 2  // the host's read and write of the 32-bit pattern
#define QV_LINESTYLE_CLEAR 3
#define QV_LINESTYLE_INVERT 4
#define QV_LINESTYLE_CHANGED 2  // event

// What the view and the editor share: the cell count and the pattern, read by the host as
// properties 1 and 2, a layout made when the window is attached, and the exchange: a version
// word before the stock properties, whose colours are taken only from the known version.
class CQvLineStyleCtrlBase : public CQvColorCtrlBase {
 public:
  HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT CtrlDoPropExchange(CQvPropReader& in) override;
  HRESULT CtrlStorePropExchange(CQvPropWriter& out) override;

 protected:
  CQvLineStyleCtrlBase(int count, uint32_t pattern) : count_(count), pattern_(pattern) {}
  void OnAttached() override { Layout(); }
  virtual void Layout() = 0;
  // The stock colours of a loaded control of the known version.
  virtual void TakeColors(COLORREF fore, COLORREF back) = 0;
  int count_;
  uint32_t pattern_;
};

class PLLineStyleView10 : public CQvLineStyleCtrlBase {
 public:
  PLLineStyleView10();
  // Writes of properties 1 (cell count, 0..32) and 2 (pattern) are the host's; the view fires nothing.
  HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;
  int LineWidth() const { return lineWidth_; }
  int Middle() const { return middle_; }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Paint(HDC dc, const RECT& invalid) override;

 private:
  void Layout() override;
  void TakeColors(COLORREF fore, COLORREF back) override {
    lineColor_ = fore;
    backColor_ = back;
  }
  RECT rect_{0, 0, 0, 0};
  int middle_ = 0, lineWidth_ = 1;
  COLORREF lineColor_ = 0, backColor_ = 0xFFFFFF;
};

class PLLineStyleEdit10 : public CQvLineStyleCtrlBase {
 public:
  PLLineStyleEdit10();
  HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;
  HRESULT CtrlInvoke(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret, const BYTE* argTypes,
                     const QvPropValue* args) override;

  // 1 when changed (event 2); 0 for a refused or equal count.
  int SetCount(int count);
  int Count() const { return count_; }
  uint32_t Pattern() const { return pattern_; }
  int SetPattern(uint32_t pattern);
  int Caret() const { return caret_; }
  // Left edge of cell i; the cell under x, -1 for none.
  int CellLeft(int i) const;
  int CellAt(int x) const;
  RECT Strip() const { return strip_; }
  COLORREF FaceColor() const { return face_; }
  COLORREF OnColor() const { return on_; }
  COLORREF OffColor() const { return off_; }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Paint(HDC dc, const RECT& invalid) override;

 private:
  enum Mode { kSet, kClear, kToggle };
  void Layout() override;
  void TakeColors(COLORREF fore, COLORREF back) override;
  int Change(int cell, Mode mode);
  void DrawCell(PKCTX ctx, int cell);
  void DrawCaret(PKCTX ctx, bool show);
  void ShowCaret(bool show);
  void MoveCaret(int cell);
  void UpdateStrip(PKCTX ctx);
  void UpdateStripNow();
  void Changed() { FireEvent(QV_LINESTYLE_CHANGED); }

  int drawn_ = 0, caret_ = 0, margin_ = 5;
  RECT strip_{0, 0, 0, 0};
  int caretHalf_ = 0, middle_ = 0;
  bool focus_ = false;
  COLORREF on_, off_, face_;
};
