// The drop-down selects: a value area with a drop button at its right edge that opens a cell
// grid popup, one cell per choice, browsed with the mouse, the wheel or the keys. The base
// keeps the current index and the open/close rules; the selects give the cells and draw them.
// PLDropDownColorSelect10 picks a colour of the kit's current palette, optionally with a
// first "no change" cell.
#pragma once

#include <memory>
#include <string>

#include "paintkit/paintkit.h"
#include "qvkit/qvcellgrid.h"
#include "qvkit/qvcolortable.h"
#include "qvkit/qvctrl.h"
#include "qvkit/qvgradtable.h"

class CQvDropSelectBase : public CQvCtrlWnd, public CQvCellGridOwner {
 public:
  static constexpr DWORD kPressed = 0x80000000u;
  static constexpr DWORD kPushed = 0x40000000u;

  CQvDropSelectBase();
  // Takes a grid made by the subclass.
  explicit CQvDropSelectBase(CQvCellGrid* grid);
  ~CQvDropSelectBase() override;

  virtual int GetCellCount() = 0;
  virtual void OnDropDown() {}
  virtual void OnSelChange(int /*old*/, int /*now*/) {}
  virtual void OnCloseUp(int /*index*/, bool /*changed*/) {}
  virtual int DropDown();
  virtual void CloseUp(int index, bool changed);
  virtual void SetCurSel(int index, bool redraw);
  // Bind the selects' shared paint context to the device context (when it is free) and free it.
  virtual void BeginDraw(HDC dc);
  virtual void EndDraw(HDC dc);
  virtual void DrawValue(HDC dc, const RECT& rect) = 0;
  virtual void DrawCell(HDC dc, int index, const RECT& rect, bool selected) = 0;
  virtual void DrawPopupBackground(HDC dc, const RECT& rect) = 0;
  virtual int GetCellMargin() { return 0; }

  int GetCurSel() const { return current_; }
  int IndexAtOpening() const { return atOpen_; }
  CQvCellGrid* Grid() const { return grid_.get(); }
  bool IsOpen() const { return grid_->IsVisible(); }
  DWORD State() const { return state_; }
  RECT ValueRect() const;
  RECT ButtonRect() const;

  LRESULT OnCellGrid(CQvCellGrid* grid, int code, void* data, int reserved) override;
  HWND CellGridAnchor() override { return m_hWnd; }
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT CtrlOnMnemonic(MSG* msg) override;
  // The persisted form: version 0x10000, the core's properties, then "CellColumns",
  // "CellLines", "CellWidth", "CellHeight" and the select's own extra field.
  HRESULT CtrlDoPropExchange(CQvPropReader& in) override;
  HRESULT CtrlStorePropExchange(CQvPropWriter& out) override;

  // The drop button in state 0 normal, 1 pushed, 2 disabled.
  static void DrawDropButton(HDC dc, const RECT& b, int state);

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
  void RepaintValue();
  // Closes an open popup as a click on the control does.
  void CloseAsCancelled() { CloseUp(current_, current_ != atOpen_); }
  void SetPushed(bool on);
  void DropAndCapture();
  virtual bool ReadExtra(CQvPropReader&) { return true; }
  virtual void WriteExtra(CQvPropWriter&) {}
  // The paint context every drop-down select shares (coordinate mode 1, options 1,1,1,1,1,0,0,0),
  // null when it cannot be had or is bound to another device context.
  static PKCTX Context(HDC dc);
  // The value area without a valid choice: the "?" box.
  void DrawQuestionBox(HDC dc, const RECT& r);
  void DrawFocusFrame(HDC dc, const RECT& r);
  bool Disabled() const;
  int current_ = -1;
  int atOpen_ = -1;
  DWORD state_ = 0;

 private:
  void OnKeyDown(UINT vk);
  LRESULT OnWheel(WPARAM w);
  std::unique_ptr<CQvCellGrid> grid_;
};

#define QV_COLORSELECT_OPENING 1
#define QV_COLORSELECT_CHANGED 2
#define QV_COLORSELECT_NOCHANGE 3
#define QV_COLORSELECT_CLOSED 4

class PLDropDownColorSelect10 : public CQvDropSelectBase {
 public:
  PLDropDownColorSelect10();
  ~PLDropDownColorSelect10() override;

  // Property 1's palette, handed out typed: a write copies name and colours.
  CQvColorPalette* GetPalette() { return &palette_; }
  void SetPalette(const CQvColorPalette* palette);
  int32_t GetColor() const { return color_; }
  // 1 when the colour is the current one or a palette colour (that cell selected), else 0.
  int SetColor(int64_t color);
  bool NoChangeCell() const { return Grid()->HasLeadCell(); }
  void SetNoChangeCell(bool on);
  void Refresh();

  int GetCellCount() override;
  void OnDropDown() override;
  void OnSelChange(int old, int now) override;
  void OnCloseUp(int index, bool changed) override;
  void CloseUp(int index, bool changed) override;
  void DrawValue(HDC dc, const RECT& rect) override;
  void DrawCell(HDC dc, int index, const RECT& rect, bool selected) override;
  void DrawPopupBackground(HDC dc, const RECT& rect) override;
  int GetCellMargin() override { return 1; }
  bool ReadExtra(CQvPropReader& in) override;
  void WriteExtra(CQvPropWriter& out) override;

  HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;
  HRESULT CtrlInvoke(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret, const BYTE* argTypes,
                     const QvPropValue* args) override;

 private:
  bool IsNoChange(int index) const { return NoChangeCell() && index == 0; }
  // The palette colour of a cell, -1 for the no-change cell or outside the palette.
  int32_t ColorOf(int index) const;
  void FireChanged(int32_t old);
  void DrawColorCell(PKCTX ctx, const RECT& r, COLORREF k, bool selected);
  void DrawNoChangeCell(PKCTX ctx, const RECT& r, bool selected);

  CQvColorPalette palette_;
  int32_t color_ = -1;
  int32_t colorAtOpen_ = -1;
  std::string noChange_;
};

// The fill pickers' shared drawing: the current cell's highlight (a frame of line width 2 in
// the highlight colour from (left + 2, top + 2) to (right - 1, bottom - 1) of the cell), and a
// stored pattern in its 8-pixel form (or its first larger form reduced to 8); false when the
// pattern holds no form.
void QvDrawFillHighlight(PKCTX ctx, const RECT& cell);
// An OLE colour: the system colour for 0x80000000 | index.
COLORREF QvResolveColor(COLORREF c);
bool QvDrawStoredPattern(PKCTX ctx, const CxplHatchingPattern& pattern, const RECT& r, COLORREF fore, COLORREF back);

// The gradation and hatching selects: one choice per cell, reported by number (event 1 the
// popup opening, 3 the old and new numbers, 2 the number and whether it changed on closing).
#define QV_FILLSELECT_OPENING 1
#define QV_FILLSELECT_CLOSED 2
#define QV_FILLSELECT_CHANGED 3

class CQvFillSelect : public CQvDropSelectBase {
 public:
  // The number events carry for a cell (0 outside the cells).
  virtual int NumberOf(int index) = 0;
  void OnDropDown() override;
  void OnSelChange(int old, int now) override;
  void OnCloseUp(int index, bool changed) override;
  void DrawValue(HDC dc, const RECT& rect) override;
  void DrawCell(HDC dc, int index, const RECT& rect, bool selected) override;
  void DrawPopupBackground(HDC dc, const RECT& rect) override;
  int GetCellMargin() override { return 1; }
  void Refresh();
  // The refresh of both.
  HRESULT CtrlInvoke(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret, const BYTE* argTypes,
                     const QvPropValue* args) override;

 protected:
  CQvFillSelect(int rows, int columns, int width, int height);
  // Draws choice `index` into r: in the popup in black on white, else in the value colours;
  // false when there is nothing to draw.
  virtual bool DrawEntry(PKCTX ctx, int index, const RECT& r, bool inPopup) = 0;
  // The layout properties from `first` (lines, columns, width, height): S_FALSE for other ids.
  HRESULT GetLayout(DISPID first, DISPID id, QvPropValue* out);
  HRESULT SetLayout(DISPID first, DISPID id, int32_t value);
  void RepaintAll();
};

class PLDropDownGradationSelect10 : public CQvFillSelect {
 public:
  PLDropDownGradationSelect10();
  CxplGradationTable* GetList() { return &list_; }
  void SetList(const CxplGradationTable* list);
  CQvTransitionColorTable* GetColors() { return &colors_; }
  void SetColors(const CQvTransitionColorTable* colors);
  int GetCellCount() override { return list_.GetCount(); }
  int NumberOf(int index) override { return index + 1; }
  HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;

 protected:
  bool DrawEntry(PKCTX ctx, int index, const RECT& r, bool inPopup) override;

 private:
  CxplGradationTable list_;
  CQvTransitionColorTable colors_;
};

class PLDropDownHatchingPatternSelect10 : public CQvFillSelect {
 public:
  PLDropDownHatchingPatternSelect10();
  CxplHatchingPatternTable* GetPatterns() { return &patterns_; }
  void SetPatterns(const CxplHatchingPatternTable* patterns);
  // 0 the built-in styles, 1 the stored patterns, 2 both.
  int GetView() const { return static_cast<int>(state_ & 3); }
  void SetView(int view);
  int GetCellCount() override;
  int NumberOf(int index) override;
  HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;

  bool ReadExtra(CQvPropReader& in) override;
  void WriteExtra(CQvPropWriter& out) override;

 protected:
  bool DrawEntry(PKCTX ctx, int index, const RECT& r, bool inPopup) override;

 private:
  CxplHatchingPatternTable patterns_;
};
