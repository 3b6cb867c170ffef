// The pop-up grid of small square cells under the kit's drop-down fill selects. The grid knows
// nothing of what the cells show: its owner gives the number of cells and the margin, draws
// each cell, and hears the choice when the popup closes. A variant with a lead cell (a first
// cell alone in the first row) changes only the index arithmetic.
#pragma once

#include "mfc/afxwin.h"

class CQvCellGrid;

// What the owner hears: (grid, code, data).
#define QV_CELLGRID_CLOSED 100      // int*: 1 chosen (released over a cell), 0 cancelled
#define QV_CELLGRID_COUNT 101       // int*: the owner stores the number of cells
#define QV_CELLGRID_MARGIN 102      // int*: the owner stores the margin (left 0 when it has none)
#define QV_CELLGRID_BEGINPAINT 103  // QvCellPaint*
#define QV_CELLGRID_ENDPAINT 104    // QvCellPaint*
#define QV_CELLGRID_DRAWCELL 105    // QvCellPaint*: the cell of `index` in `rect`
#define QV_CELLGRID_DRAWREST 106    // QvCellPaint*: index -1, the client area, the cells clipped out

#define QV_CELLGRID_TIMER 100

struct QvCellPaint {
  HDC dc;
  RECT rect;
  int index;
};

class CQvCellGridOwner {
 public:
  virtual ~CQvCellGridOwner() = default;
  virtual LRESULT OnCellGrid(CQvCellGrid* grid, int code, void* data, int reserved) = 0;
  // The control the popup drops down from.
  virtual HWND CellGridAnchor() = 0;
};

class CQvCellGrid : public CWnd {
 public:
  static constexpr DWORD kLeadCell = 0x1;
  static constexpr DWORD kDragging = 0x80000000u;

  CQvCellGrid() = default;
  ~CQvCellGrid() override;

  void SetOwner(CQvCellGridOwner* owner) { owner_ = owner; }
  bool IsVisible() const { return m_hWnd && ::IsWindowVisible(m_hWnd); }
  int GetCurCell() const { return current_; }
  void SetCurCell(int index);
  // Each refuses (nonzero, no change) while the popup shows; values of 0 or less are ignored.
  int SetRows(int rows);
  int SetColumns(int columns);
  int SetCellWidth(int width);
  int SetCellHeight(int height);
  int SetLeadCell(bool on);
  bool HasLeadCell() const { return (flags_ & kLeadCell) != 0; }
  bool IsDragging() const { return (flags_ & kDragging) != 0; }
  int GetRows() const { return rows_; }
  int GetColumns() const { return columns_; }
  int GetTop() const { return top_; }
  int GetCellWidth() const { return cellWidth_; }
  int GetCellHeight() const { return cellHeight_; }

  void Show();
  // Closes without telling the owner.
  void Hide();
  void EnsureVisible(int index);
  void ScrollTo(int index);
  // After the owner's number of cells changed.
  void Recount() { RecomputeTop(); }

  // Cell indices; -1 is none.
  virtual int CellUp(int a);
  virtual int CellDown(int a);
  virtual int CellLeft(int a);
  virtual int CellRight(int a);
  virtual int PageUp(int a);
  virtual int PageDown(int a);
  virtual int LastRow();
  virtual int RowOf(int i);
  virtual int RowStart(int row);
  virtual int RowStartOf(int i);
  virtual int VisibleCount();
  // 1 when the cell lies wholly in the grid rectangle; empty and 0 outside the cells or hidden.
  virtual int CellRect(int i, RECT* rect, const RECT* grid);
  virtual int HitTest(POINT p);
  virtual void GridRect(RECT* rect);
  int ColumnOf(int i);

  int Count();
  int Margin();
  // The scroll-bar command (SB_* code, position for the thumb codes).
  void OnVScroll(int code, int position);

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

 private:
  LRESULT Tell(int code, void* data);
  void RecomputeTop();
  void UpdateScrollBar();
  void Place();
  void PaintCells(HDC dc, const RECT* area);
  void Close(int chosen);
  void EndDrag();
  void MoveRow(bool up);

  CQvCellGridOwner* owner_ = nullptr;
  int rows_ = 18;
  int columns_ = 8;
  int cellWidth_ = 14;
  int cellHeight_ = 14;
  int current_ = -1;
  int top_ = 0;
  DWORD flags_ = 0;
  bool placing_ = false;
};
