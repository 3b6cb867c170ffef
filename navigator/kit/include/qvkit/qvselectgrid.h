// The select grids: a window of cells, one per choice, scrolled by whole columns (direction 1,
// cells filled column by column) or whole rows (direction 2, row by row). The base keeps the
// current cell, the keys, the mouse, the scroll bar and the painting; PLColorSelect10 shows the
// colours of a palette, optionally after a first "no change" cell.
#pragma once

#include "paintkit/paintkit.h"
#include "qvkit/qvcolortable.h"
#include "qvkit/qvctrl.h"
#include "qvkit/qvgradtable.h"

#define QV_SELECTGRID_TIMER 100

class CQvSelectGrid : public CQvCtrlWnd {
 public:
  static constexpr DWORD kScrollBar = 0x1;
  static constexpr DWORD kDirection2 = 0x2;
  static constexpr DWORD kUnchangeable = 0x4;
  static constexpr DWORD kTracking = 0x10000;
  static constexpr DWORD kKeyboard = 0x20000;
  static constexpr DWORD kTimer = 0x40000;
  static constexpr DWORD kPainted = 0x80000000u;

  CQvSelectGrid();
  ~CQvSelectGrid() override;

  virtual int GetCellCount() = 0;
  // Draws cell `index` in `rect`, `current` for the current cell.
  virtual void DrawCell(PKCTX ctx, int index, const RECT& rect) = 0;
  virtual void DrawFocusFrame(HDC dc, const RECT& client) = 0;
  // The ground round the cells; the colour grid hatches itself over when disabled.
  virtual int GroundColor() const { return -1; }  // a COLOR_* index, -1 for white
  virtual bool HatchWhenDisabled() const { return true; }
  // What events report for a cell (-1 for none).
  virtual int32_t ValueOf(int index) const = 0;
  // After the current cell changed, with the value the old one had.
  virtual void OnSelChange(int32_t oldValue) = 0;
  virtual void OnDecide(int index) = 0;

  int GetCellRect(int index, RECT* rect, const RECT* client);
  void GetCellArea(RECT* rect, const RECT* from);

  int Lines() const { return lines_; }
  int Columns() const { return columns_; }
  int Current() const { return current_; }
  int Top() const { return top_; }
  DWORD Flags() const { return flags_; }
  int Direction() const { return (flags_ & kDirection2) ? 2 : 1; }
  int Unit() const { return Direction() == 1 ? lines_ : columns_; }
  int VisibleUnits() const { return Direction() == 1 ? columns_ : lines_; }
  int MaxTop();
  // The cell a key leads to from the current cell; -1 for none (Enter gives the current cell).
  int KeyTarget(UINT vk);

  // index + 1, 0 for none; out-of-range values and the current value are ignored.
  void SetCurCell(int value);
  void SetLines(int lines);
  void SetColumns(int columns);
  void SetDirection(int direction);
  void SetScrollBarVisible(bool on);
  void ScrollIntoView(int index);
  // The scroll-bar command in the grid's direction.
  void Scroll(int code, int position);
  // Brings the top into range, updates the scroll bar, invalidates the cells when asked.
  void Layout(bool invalidate);
  // The cell at a client point, -1 for none.
  int CellAt(POINT p);
  // The HitTest method: (x, y, screen) to the cell's value, 0 for none.
  int HitTestValue(const QvPropValue* args);
  BOOL PreTranslateMessage(MSG* msg) override;
  int CtrlGetInputKind() override { return 4; }
  // The persisted form: a version (its own: the grid's fields follow only under it), the
  // core's properties, then the grid's fields.
  HRESULT CtrlDoPropExchange(CQvPropReader& in) override;
  HRESULT CtrlStorePropExchange(CQvPropWriter& out) override;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
  virtual uint32_t PersistVersion() const { return 0x10000; }
  virtual bool ReadFields(CQvPropReader& in) = 0;
  virtual void WriteFields(CQvPropWriter& out) = 0;
  // The paint context the grids share, bound to dc (null when bound to another).
  PKCTX Bind(HDC dc);
  void Unbind(HDC dc);
  void RedrawCells(int a, int b);
  void UpdateScrollBar();
  void StopTracking();
  void OnKey(UINT vk);
  void StepTowards(POINT p);
  void Paint(HDC dc, const RECT& update);

  int lines_ = 8;
  int columns_ = 8;
  int current_ = -1;
  int top_ = 0;
  DWORD flags_ = kScrollBar;
};

#define QV_COLORGRID_SELCHANGE 1
#define QV_COLORGRID_UNCHANGED 2
#define QV_COLORGRID_DECIDE 3

class PLColorSelect10 : public CQvSelectGrid {
 public:
  PLColorSelect10();

  // The `Palette` property's object, handed out typed: a write copies name and colours.
  CQvColorPalette* GetPalette() { return &palette_; }
  void SetPalette(const CQvColorPalette* palette);
  bool Unchangeable() const { return (flags_ & kUnchangeable) != 0; }
  void SetUnchangeable(bool on);
  // 1 when the colour is the current one or a palette colour (then current), else 0.
  int SelectColor(COLORREF color);
  // -1 for none or the no-change cell.
  int32_t GetSelColor() const { return ColorOf(current_); }
  void Refresh();

  int GetCellCount() override { return palette_.GetCount() + (Unchangeable() ? 1 : 0); }
  void DrawCell(PKCTX ctx, int index, const RECT& rect) override;
  void DrawFocusFrame(HDC dc, const RECT& client) override;
  int32_t ValueOf(int index) const override { return ColorOf(index); }
  void OnSelChange(int32_t oldValue) override;
  void OnDecide(int index) override;

  HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;
  HRESULT CtrlInvoke(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret, const BYTE* argTypes,
                     const QvPropValue* args) override;

 protected:
  bool ReadFields(CQvPropReader& in) override;
  void WriteFields(CQvPropWriter& out) override;

 private:
  int32_t ColorOf(int index) const;
  CQvColorPalette palette_;
};

// The gradation and hatching grids: no no-change cell; events SelChange (old, new number) and
// Decide (number), numbers being index + 1 (gradations) or pattern ids (hatching).
#define QV_FILLGRID_SELCHANGE 1
#define QV_FILLGRID_DECIDE 2

class CQvFillGrid : public CQvSelectGrid {
 public:
  void OnSelChange(int32_t oldValue) override;
  void OnDecide(int index) override;
  void DrawFocusFrame(HDC dc, const RECT& client) override;
  void Refresh();
  // HitTest (10) and the refresh of both.
  HRESULT CtrlInvoke(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret, const BYTE* argTypes,
                     const QvPropValue* args) override;

 protected:
  CQvFillGrid(int lines, int columns);
  // The current cell highlight of the fill grids.
  static void Highlight(PKCTX ctx, const RECT& r);
  // Scroll bar (8) and direction (9) of both; S_FALSE for other ids.
  HRESULT GetCommon(DISPID id, QvPropValue* out);
  HRESULT SetCommon(DISPID id, int32_t v);
  void RedrawCurrent();
  int GroundColor() const override { return COLOR_BTNFACE; }
  bool HatchWhenDisabled() const override { return false; }
};

class PLGradationSelect10 : public CQvFillGrid {
 public:
  PLGradationSelect10();
  CxplGradationTable* GetList() { return &list_; }
  void SetList(const CxplGradationTable* list);
  CQvTransitionColorTable* GetColors() { return &colors_; }
  void SetColors(const CQvTransitionColorTable* colors);
  int GetCellCount() override { return list_.GetCount(); }
  int32_t ValueOf(int index) const override { return index + 1; }
  void DrawCell(PKCTX ctx, int index, const RECT& rect) override;
  HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;

 protected:
  bool ReadFields(CQvPropReader& in) override;
  void WriteFields(CQvPropWriter& out) override;

 private:
  CxplGradationTable list_;
  CQvTransitionColorTable colors_;
};

class PLHatchingPatternSelect10 : public CQvFillGrid {
 public:
  PLHatchingPatternSelect10();
  CxplHatchingPatternTable* GetPatterns() { return &patterns_; }
  void SetPatterns(const CxplHatchingPatternTable* patterns);
  int GetView() const { return view_; }
  void SetView(int view);
  int GetCellCount() override;
  int32_t ValueOf(int index) const override;
  void DrawCell(PKCTX ctx, int index, const RECT& rect) override;
  HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;

 protected:
  uint32_t PersistVersion() const override { return 0x10001; }
  bool ReadFields(CQvPropReader& in) override;
  void WriteFields(CQvPropWriter& out) override;

 private:
  CxplHatchingPatternTable patterns_;
  int view_ = 0;
};
