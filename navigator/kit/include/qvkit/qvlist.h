// The kit's list machinery: a view owns a model (the items in display order), a layout (the
// grid of cells the item area is divided into, and which item shows in each), a painter and a
// pair of scroll bars. The list box and the bitmap list derive their own of each.
//
// Indices are kept lazily: removals and insertions in the middle set one mark after which the
// indices are stale, and the next read renumbers from there. Positional access starts from the
// nearest of the first, the last and the visible page's first and last items.
#pragma once

#include "gdi/gdi.h"
#include "mfc/afx.h"
#include "mfc/coll.h"

class CQvListView;

class CqvListItem : public CObject {
  DECLARE_DYNCREATE(CqvListItem)

 public:
  CqvListItem() = default;
  ~CqvListItem() override = default;
  CqvListItem(const CqvListItem&) = delete;
  CqvListItem& operator=(const CqvListItem&) = delete;

  int index = -1;             // 0-based place in the model (stale after the model's mark)
  POSITION position = nullptr;  // the item's node in the model's list
};

class CQvListModel {
 public:
  explicit CQvListModel(CQvListView* view) : view_(view) {}
  virtual ~CQvListModel();
  CQvListModel(const CQvListModel&) = delete;
  CQvListModel& operator=(const CQvListModel&) = delete;

  virtual int IndexOf(CqvListItem* item);
  virtual void SetIndex(CqvListItem* item, int index);
  virtual void RemoveHead();
  virtual void RemoveTail();
  virtual void RemoveItem(CqvListItem* item);
  virtual void RemoveAll();

  int GetCount() const { return static_cast<int>(items_.GetCount()); }
  CqvListItem* GetHeadItem() const;
  CqvListItem* GetTailItem() const;
  // Circular: after the last (and for null) the first; before the first the last.
  CqvListItem* GetNextItem(CqvListItem* item) const;
  CqvListItem* GetPrevItem(CqvListItem* item) const;
  CqvListItem* GetItemAt(int index);
  int GetItemIndex(CqvListItem* item);
  void AddItem(CqvListItem* item);
  void InsertBefore(CqvListItem* existing, CqvListItem* item);
  // Brings every index up to date.
  void Renumber();
  CqvListItem* RenumberMark() const { return renumberAfter_; }
  // Empties the list without deleting the items (reordering refills it with AppendNode).
  void DetachAll();
  void AppendNode(CqvListItem* item) { item->position = items_.AddTail(item); }

 protected:
  // Unlinks and deletes, leaving the mark as it is.
  void Unlink(CqvListItem* item);
  CPtrList items_{10};
  CqvListItem* renumberAfter_ = nullptr;
  CQvListView* view_;
};

struct QvListCell {
  CqvListItem* item = nullptr;
  RECT rect{};
};

class CQvListLayout {
 public:
  explicit CQvListLayout(CQvListView* view) : view_(view) {}
  virtual ~CQvListLayout() { delete[] cells_; }
  CQvListLayout(const CQvListLayout&) = delete;
  CQvListLayout& operator=(const CQvListLayout&) = delete;

  virtual void Recalc() = 0;
  virtual void SetRows(int n) {
    if (n > 0) rows_ = n;
  }
  virtual void SetColumns(int n) {
    if (n > 0) columns_ = n;
  }
  // Fills the cells from the start of the item's row, or from the last page; the first visible
  // item (null without cells or item).
  virtual CqvListItem* EnsureVisible(CqvListItem* item);
  // Scrolls so that the item's row is the last visible one.
  virtual void ScrollToItemRow(CqvListItem* item);

  QvListCell* GetCell(int n) const;
  int GetCellCount() const { return cells_ ? rows_ * columns_ : 0; }
  bool HasCells() const { return cells_ != nullptr; }
  int FindCellOfItem(CqvListItem* item);
  QvListCell* HitTest(int x, int y) const;
  CqvListItem* GetItemUp(CqvListItem* item);
  CqvListItem* GetItemDown(CqvListItem* item);
  CqvListItem* GetItemLeft(CqvListItem* item);
  CqvListItem* GetItemRight(CqvListItem* item);
  QvListCell* GetCellUp(QvListCell* cell) const;
  QvListCell* GetCellDown(QvListCell* cell) const;
  CqvListItem* GetLastPageItem();
  int ScrollUpRows(int n);
  int ScrollDownRows(int n);

  CqvListItem* FirstVisible() const { return cells_ ? cells_[0].item : nullptr; }
  QvListCell* LastCell() const { return cells_ ? &cells_[rows_ * columns_ - 1] : nullptr; }
  int GetRows() const { return rows_; }
  int GetColumns() const { return columns_; }
  int GetOrientation() const { return orientation_; }
  void SetOrientation(int o) { orientation_ = o; }
  // Items per row (row-major) or per column (column-major).
  int Step() const { return orientation_ == 1 ? rows_ : columns_; }
  // Rebuilds rows x columns empty cells of w x h from the area's top-left, row by row; none
  // when either is not positive.
  void BuildCells(const RECT& area, int w, int h);
  void ClearCells();

 protected:
  // The item n places from `item` (negative: back); null when that passes an end.
  CqvListItem* Walk(CqvListItem* item, int n);
  CQvListView* view_;
  QvListCell* cells_ = nullptr;
  int rows_ = 1;
  int columns_ = 1;
  int orientation_ = 0;
};

class CQvListPainter {
 public:
  explicit CQvListPainter(CQvListView* view) : view_(view) {}
  virtual ~CQvListPainter() = default;
  CQvListPainter(const CQvListPainter&) = delete;
  CQvListPainter& operator=(const CQvListPainter&) = delete;

  virtual void DrawItem(HDC dc, CqvListItem* item) = 0;
  virtual void SetClip(HDC dc, const RECT* rect);
  virtual void BeginItem(HDC, CqvListItem*) {}
  virtual void EraseBackground(HDC dc, const RECT* rect);
  virtual void DrawFocus(HDC, CqvListItem*) {}
  virtual void DrawBorder(HDC dc, const RECT& rect);
  virtual void ScrollContentDown(int pixels, BOOL update) { ScrollCells(0, pixels, update); }
  virtual void ScrollContentUp(int pixels, BOOL update) { ScrollCells(0, -pixels, update); }
  virtual void ScrollContentRight(int pixels, BOOL update) { ScrollCells(pixels, 0, update); }
  virtual void ScrollContentLeft(int pixels, BOOL update) { ScrollCells(-pixels, 0, update); }

  // Moves the cell area's pixels, or repaints the whole item area while part of the window is
  // already invalid (a stale strip would otherwise be scrolled into view).
  void ScrollCells(int dx, int dy, BOOL update);
  // How many times ScrollCells moved pixels and how many times it fell back (for tests).
  int scrolls = 0, fullRepaints = 0;

 protected:
  CQvListView* view_;
};

// Frames a rectangle: top and left in one colour, bottom and right in the other.
void QvListDraw3dRect(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight);
void QvListFillSolid(HDC dc, const RECT& r, COLORREF color);

// The steps of a list's scroll bars.
enum class QvScrollStep { kLineDown, kLineUp, kPageDown, kPageUp, kThumb, kLineRight, kLineLeft, kPageRight, kPageLeft, kHThumb };

class CQvScrollBarPair {
 public:
  explicit CQvScrollBarPair(CQvListView* view) : view_(view) {}
  virtual ~CQvScrollBarPair();
  CQvScrollBarPair(const CQvScrollBarPair&) = delete;
  CQvScrollBarPair& operator=(const CQvScrollBarPair&) = delete;

  virtual void Reposition();
  virtual void Show(int which, int show);
  // One step the bars ask for (`position`: where a thumb was put); each list scrolls its own way.
  // The base scrolls vertically by cells and has no horizontal steps.
  virtual void Scroll(QvScrollStep step, int position);
  void LineDown() { Scroll(QvScrollStep::kLineDown, 0); }
  void LineUp() { Scroll(QvScrollStep::kLineUp, 0); }
  void PageDown() { Scroll(QvScrollStep::kPageDown, 0); }
  void PageUp() { Scroll(QvScrollStep::kPageUp, 0); }
  void ThumbPosition(int position) { Scroll(QvScrollStep::kThumb, position); }
  virtual void ThumbTrack(int position) { ThumbPosition(position); }
  void LineRight() { Scroll(QvScrollStep::kLineRight, 0); }
  void LineLeft() { Scroll(QvScrollStep::kLineLeft, 0); }
  void PageRight() { Scroll(QvScrollStep::kPageRight, 0); }
  void PageLeft() { Scroll(QvScrollStep::kPageLeft, 0); }
  void HThumb(int position) { Scroll(QvScrollStep::kHThumb, position); }

  // 1 vertical, 2 horizontal.
  HWND GetScrollBar(int which) const { return which == 1 ? vertical_ : which == 2 ? horizontal_ : nullptr; }
  bool IsShown(int which) const { return (shown_ & which) != 0; }
  int Shown() const { return shown_; }
  // A WM_VSCROLL or WM_HSCROLL the control received from one of the bars.
  void OnScroll(bool vertical, UINT code, int position);
  // How many bar controls were created (for tests).
  int created = 0;

 protected:
  // Scrolls to the item: EnsureVisible, then the item area invalidated with erasing.
  void ScrollTo(CqvListItem* item);
  // Page down for lists that page a single row by one row (a tall item fills the area).
  void PageDownByRow();
  // The thumb at item n: the rows it moves by scroll by pixels when fewer than a page.
  void ThumbToRow(int n, int rowHeight);
  CQvListView* view_;
  HWND vertical_ = nullptr;
  HWND horizontal_ = nullptr;
  int shown_ = 0;
};

// The moves of a view's current item that keys ask for.
enum class QvListMove { kUp, kDown, kRight, kLeft, kHome, kEnd, kPageUp, kPageDown };

class CQvListView {
 public:
  explicit CQvListView(HWND control) : hwnd_(control) {}
  virtual ~CQvListView();
  CQvListView(const CQvListView&) = delete;
  CQvListView& operator=(const CQvListView&) = delete;

  virtual void OnCurrentChange(CqvListItem* oldItem, CqvListItem* newItem, BOOL repaint);
  virtual void Paint(HDC dc, const RECT& control, const RECT& area) = 0;
  virtual void Erase(HDC dc, const RECT* rect) { painter_->EraseBackground(dc, rect); }
  // The control's client area less the four margins.
  virtual RECT GetViewRect() const;
  // The view rectangle less the shown scroll bars.
  virtual RECT GetItemArea() const;
  virtual void OnKeyDown(UINT) {}
  virtual void OnLButtonDown(UINT, int, int) {}
  virtual void OnLButtonUp() {}
  virtual void OnMouseMove(UINT, int, int) {}
  virtual int LeftMargin() const { return 2; }
  virtual int RightMargin() const { return 2; }
  virtual int TopMargin() const { return 2; }
  virtual int BottomMargin() const { return 2; }
  virtual void ScrollCurrentIntoView();
  // Moves the current item as a key asks (`mods`: the view's shift and control bits); each
  // view moves its own way, and none by default.
  virtual void Move(QvListMove, int) {}
  void MoveUp(int mods) { Move(QvListMove::kUp, mods); }
  void MoveDown(int mods) { Move(QvListMove::kDown, mods); }
  void MoveRight(int mods) { Move(QvListMove::kRight, mods); }
  void MoveLeft(int mods) { Move(QvListMove::kLeft, mods); }
  void MoveHome(int mods) { Move(QvListMove::kHome, mods); }
  void MoveEnd(int mods) { Move(QvListMove::kEnd, mods); }
  void MovePageUp(int mods) { Move(QvListMove::kPageUp, mods); }
  void MovePageDown(int mods) { Move(QvListMove::kPageDown, mods); }
  virtual void ToggleCheck() {}
  virtual void OnEnter() {}

  HWND Hwnd() const { return hwnd_; }
  CQvListModel* Model() const { return model_; }
  CQvListLayout* Layout() const { return layout_; }
  CQvListPainter* Painter() const { return painter_; }
  CQvScrollBarPair* ScrollBars() const { return scrollBars_; }
  CqvListItem* Current() const { return current_; }
  void InvalidateItemArea(BOOL erase);
  void InvalidateItem(CqvListItem* item, BOOL erase);
  bool HasFocus() const;
  bool Enabled() const;

 protected:
  // The paging, Home/End and arrow keys through the Move functions; false for any other key.
  bool MoveByKey(UINT vk, int mods);
  // Draws each cell that meets `clip`, an empty one with `ground`(dc, part), then `ground` over
  // the parts of `items` right of and below the last cell; false when the layout has no cells.
  template <class Ground>
  bool PaintCells(HDC dc, const RECT& items, const RECT& clip, Ground ground);
  int RowOf(int position) const;
  // Makes an item outside the shown cells current while the current one is shown: the rows
  // between are scrolled by pixels where the layout can, else the item is scrolled into view.
  void ScrollRowsToCurrent(CqvListItem* target, bool back, int rowHeight);

  CQvListModel* model_ = nullptr;
  CQvListLayout* layout_ = nullptr;
  CQvListPainter* painter_ = nullptr;
  CQvScrollBarPair* scrollBars_ = nullptr;
  HWND hwnd_;
  CqvListItem* current_ = nullptr;
};

// WM_SIZE of a list window: the default's answer `defaultResult`, after which the view lays out.
template <class View>
LRESULT QvListSized(View& view, LRESULT defaultResult) {
  view.OnSize();
  return defaultResult;
}

template <class Ground>
bool CQvListView::PaintCells(HDC dc, const RECT& items, const RECT& clip, Ground ground) {
  const int n = layout_->GetCellCount();
  for (int i = 0; i < n; ++i) {
    QvListCell* cell = layout_->GetCell(i);
    RECT meet;
    if (!IntersectRect(&meet, &cell->rect, &clip)) continue;
    painter_->SetClip(dc, &meet);
    if (cell->item)
      painter_->DrawItem(dc, cell->item);
    else
      ground(dc, meet);
    painter_->SetClip(dc, nullptr);
  }
  if (!n) return false;
  const RECT last = layout_->LastCell()->rect;
  for (RECT rest : {RECT{last.right, items.top, items.right, last.bottom}, RECT{items.left, last.bottom, items.right, items.bottom}}) {
    RECT meet;
    if (IntersectRect(&meet, &rest, &clip)) ground(dc, meet);
  }
  return true;
}
