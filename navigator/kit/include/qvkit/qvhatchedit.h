// The hatching-pattern controls: PLHatchingPatternView10 tiles a one-bit pattern over its
// client area; PLHatchingPatternEdit10 shows it enlarged as a grid of cells painted with the left
// button, erased with the right one and edited from the keyboard.
#pragma once

#include <string>

#include "paintkit/paintkit.h"
#include "qvkit/qvcolorctrl.h"
#include "qvkit/qvpattern.h"

#define QV_HATCH_VIEW_GENERATE 2
#define QV_HATCH_SIDE 1
#define QV_HATCH_CLEAR 3
#define QV_HATCH_INVERT 4
#define QV_HATCH_ROTATE 5
#define QV_HATCH_GENERATE 6
// The host's read and write of the bits, in the hatching-pattern text form ("" without bits).
#define QV_HATCH_PATTERN 7
#define QV_HATCH_CHANGED 1  // event (column + 1, row + 1)
#define QV_HATCH_OVER 2     // event (column + 1, row + 1)

// The text form of the bits: side / 4 hexadecimal digits a row, rows split by commas; "" when
// the pattern has no bits.
std::string QvPatternText(const CQvPatternBits& bits);
// Takes a text of that form (letters of either case); false, with nothing changed, for any
// other. An empty text clears the bits and keeps the side.
bool QvSetPatternText(CQvPatternBits& bits, const char* text);

// What the view and the editor share: an 8 x 8 pattern at first, the two colours, the host's
// read of the pattern (property 7) and the exchange: a version word before the stock
// properties, whose colours are taken only from the known version (else black on white).
class CQvHatchCtrlBase : public CQvColorCtrlBase {
 public:
  HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT CtrlDoPropExchange(CQvPropReader& in) override;
  HRESULT CtrlStorePropExchange(CQvPropWriter& out) override;
  const CQvPatternBits& Bits() const { return bits_; }

 protected:
  CQvHatchCtrlBase();
  CQvPatternBits bits_;
  COLORREF fore_ = 0, back_ = 0xFFFFFF;
};

class PLHatchingPatternView10 : public CQvHatchCtrlBase {
 public:
  HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;
  HRESULT CtrlInvoke(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret, const BYTE* argTypes,
                     const QvPropValue* args) override;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Paint(HDC dc, const RECT& invalid) override;
};

class PLHatchingPatternEdit10 : public CQvHatchCtrlBase {
 public:
  HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;
  HRESULT CtrlInvoke(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret, const BYTE* argTypes,
                     const QvPropValue* args) override;
  BOOL PreTranslateMessage(MSG* msg) override;

  POINT Caret() const { return caret_; }
  int Mode() const { return mode_; }
  // The grid (empty when the client area is no more than twice the side) and a cell of it.
  RECT Grid() const;
  RECT Cell(int x, int y) const;
  // The cell under a client point; (-1, -1) outside the grid.
  POINT CellAt(POINT p) const;
  COLORREF Fore() const { return fore_; }
  COLORREF Back() const { return back_; }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Paint(HDC dc, const RECT& invalid) override;

 private:
  void DrawGrid(PKCTX ctx, bool frame);
  void FillCell(PKCTX ctx, int x, int y, bool cross);
  void DrawCaretCell(bool cross);
  void MoveCaret(POINT to);
  void RedrawGrid();
  void FireCell(DISPID id, POINT cell);
  void ButtonDown(int mode, POINT p);
  void Key(UINT vk, LPARAM lParam);
  bool Focused() const { return m_hWnd && ::GetFocus() == m_hWnd; }

  POINT caret_{0, 0};
  int mode_ = 0;
};
