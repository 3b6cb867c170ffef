// The list model, the cell layout, the painter's base and the view's common parts.
#include "qvkit/qvlist.h"

#include <algorithm>
#include <cstdlib>

#include "gdi/owned.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/user.h"

// ------------------------------------------------------------------------------------ model

CQvListModel::~CQvListModel() {
  // The model owns its items. GetNext moves p on before the item it returned is deleted.
  for (POSITION p = items_.GetHeadPosition(); p;) delete static_cast<CqvListItem*>(items_.GetNext(p));
  items_.RemoveAll();
}

// GetHead may not be called on an empty list, so that case gives null.
CqvListItem* CQvListModel::GetHeadItem() const {
  return items_.IsEmpty() ? nullptr : static_cast<CqvListItem*>(items_.GetHead());
}

CqvListItem* CQvListModel::GetTailItem() const {
  return items_.IsEmpty() ? nullptr : static_cast<CqvListItem*>(items_.GetTail());
}

// Wraps from the tail to the head, and a null or unlinked item also gives the head. A caller that
// walks the list must therefore stop by itself, as EnsureVisible does.
CqvListItem* CQvListModel::GetNextItem(CqvListItem* item) const {
  if (items_.IsEmpty()) return nullptr;
  if (!item || !item->position) return GetHeadItem();
  POSITION p = item->position;
  items_.GetNext(p);
  return p ? static_cast<CqvListItem*>(items_.GetAt(p)) : GetHeadItem();
}

// The mirror of GetNextItem: the head, a null item or an unlinked one leads to the tail.
CqvListItem* CQvListModel::GetPrevItem(CqvListItem* item) const {
  if (items_.IsEmpty()) return nullptr;
  if (!item || !item->position) return GetTailItem();
  POSITION p = item->position;
  items_.GetPrev(p);
  return p ? static_cast<CqvListItem*>(items_.GetAt(p)) : GetTailItem();
}

// Indexes are repaired lazily. renumberAfter_ marks an item up to which they can be relied on, and
// those behind it may be stale; null means nothing is pending. If the mark has index 4, the items
// behind it get 5, 6 and so on. A mark on the head restarts the numbering at 0.
void CQvListModel::Renumber() {
  CqvListItem* mark = renumberAfter_;
  if (!mark || items_.IsEmpty()) {
    renumberAfter_ = nullptr;
    return;
  }
  if (mark != GetTailItem()) {
    if (mark == GetHeadItem()) SetIndex(mark, 0);
    // Asking for the mark's own index does not call Renumber again, so this cannot recurse.
    int n = IndexOf(mark);
    POSITION p = mark->position;
    items_.GetNext(p);
    while (p) SetIndex(static_cast<CqvListItem*>(items_.GetNext(p)), ++n);
  }
  renumberAfter_ = nullptr;
}

// Settles pending indexes before answering, except for the mark itself, whose index is already
// right. In that case the mark stays pending.
int CQvListModel::IndexOf(CqvListItem* item) {
  if (!item) return -1;
  if (item != renumberAfter_) Renumber();
  return item->index;
}

void CQvListModel::SetIndex(CqvListItem* item, int index) {
  if (item) item->index = index;
}

int CQvListModel::GetItemIndex(CqvListItem* item) {
  if (!item) return -1;
  Renumber();
  return IndexOf(item);
}

// From here on the model deletes the item. Pending indexes are settled first, so after an append
// none are stale; the new item gets the last zero-based index.
void CQvListModel::AddItem(CqvListItem* item) {
  if (!item) return;
  if (renumberAfter_) Renumber();
  item->position = items_.AddTail(item);
  SetIndex(item, GetCount() - 1);
}

void CQvListModel::InsertBefore(CqvListItem* existing, CqvListItem* item) {
  if (!item) return;
  if (!existing || !existing->position) {
    AddItem(item);
    return;
  }
  // Reading existing's index renumbers unless existing is the mark itself.
  const int at = IndexOf(existing);
  // Still set only when existing is the mark, since reading any other index has cleared it.
  const bool marked = renumberAfter_ != nullptr;
  item->position = items_.InsertBefore(existing->position, item);
  SetIndex(item, at);
  // Inserting before index 3 gives the new item 3 and marks it, so that the next Renumber moves
  // the old one to 4. If a mark was already pending, numbering restarts at the head instead.
  renumberAfter_ = marked ? GetHeadItem() : item;
}

// A cell never keeps a deleted item: positional access starts from the cells' items.
static void ForgetInCells(CQvListView* view, CqvListItem* item) {
  CQvListLayout* layout = view ? view->Layout() : nullptr;
  if (!layout) return;
  for (int i = 0; i < layout->GetCellCount(); ++i)
    if (!item || layout->GetCell(i)->item == item) layout->GetCell(i)->item = nullptr;
}

// The cells let go of the item before it is deleted. renumberAfter_ is not touched here, so a
// caller must replace a mark that names this item.
void CQvListModel::Unlink(CqvListItem* item) {
  ForgetInCells(view_, item);
  items_.RemoveAt(item->position);
  item->position = nullptr;
  delete item;
}

void CQvListModel::RemoveHead() {
  CqvListItem* head = GetHeadItem();
  if (!head) return;
  Unlink(head);
  CqvListItem* first = GetHeadItem();
  if (first) {
    // The new head is numbered at once and becomes the mark; the items behind it move down by one
    // at the next Renumber.
    SetIndex(first, 0);
    renumberAfter_ = first;
  } else {
    renumberAfter_ = nullptr;
  }
}

void CQvListModel::RemoveTail() {
  CqvListItem* tail = GetTailItem();
  if (!tail) return;
  // Read before Unlink deletes the tail. Removing the tail shifts no other index, so the mark has
  // to move only if it was the tail itself.
  const bool wasMark = tail == renumberAfter_;
  Unlink(tail);
  if (wasMark) renumberAfter_ = GetTailItem();
}

void CQvListModel::RemoveItem(CqvListItem* item) {
  if (!item || !item->position) return;
  const bool first = item == GetHeadItem();
  // A sole item is its own successor because GetNextItem wraps, so it must be handled before the
  // case of the head.
  const bool only = GetCount() == 1;
  if (only) {
    renumberAfter_ = nullptr;
  } else if (first) {
    CqvListItem* next = GetNextItem(item);
    SetIndex(next, 0);
    renumberAfter_ = next;
  } else if (!renumberAfter_) {
    // With nothing pending, the predecessor's index is right and the items behind it shift: after
    // removing 4 from 0 to 9, item 3 is the mark and the former 5 becomes 4.
    renumberAfter_ = GetPrevItem(item);
  } else {
    // An older mark may stand before or behind the removed item, so numbering restarts at the
    // head, which is not the removed item in this branch.
    renumberAfter_ = GetHeadItem();
  }
  Unlink(item);
}

void CQvListModel::RemoveAll() {
  // A null item clears every cell, and it must happen before the items are deleted.
  ForgetInCells(view_, nullptr);
  for (POSITION p = items_.GetHeadPosition(); p;) delete static_cast<CqvListItem*>(items_.GetNext(p));
  items_.RemoveAll();
  renumberAfter_ = nullptr;
}

// Empties the list without deleting the items, which the caller must then hold. They are
// renumbered first so that they leave with correct indexes, and the null position marks them as
// unlinked.
void CQvListModel::DetachAll() {
  Renumber();
  for (POSITION p = items_.GetHeadPosition(); p;) static_cast<CqvListItem*>(items_.GetNext(p))->position = nullptr;
  items_.RemoveAll();
  renumberAfter_ = nullptr;
}

// Walks from the nearest known item: the head, the tail, or the item in the first or last cell.
// With 100 items, index 60 is 39 steps from the tail, but just 9 from a last visible item at 69.
// An index out of range gives null.
CqvListItem* CQvListModel::GetItemAt(int index) {
  Renumber();
  const int count = GetCount();
  if (index < 0 || index >= count) return nullptr;
  CqvListItem* from = GetHeadItem();
  int at = 0;
  CqvListItem* tail = GetTailItem();
  if (!(std::abs(index) < std::abs(count - 1 - index))) from = tail, at = count - 1;
  int distance = std::abs(index - at);
  CQvListLayout* layout = view_ ? view_->Layout() : nullptr;
  auto consider = [&](CqvListItem* candidate) {
    // An empty cell stands for the tail, since cells past the end of the list hold no item.
    int k = candidate ? IndexOf(candidate) : count - 1;
    if (std::abs(index - k) < distance) {
      from = candidate ? candidate : tail;
      at = k;
      distance = std::abs(index - k);
    }
  };
  if (layout) {
    QvListCell* first = layout->GetCell(0);
    QvListCell* last = layout->LastCell();
    consider(first ? first->item : nullptr);
    consider(last ? last->item : nullptr);
  }
  while (at < index) from = GetNextItem(from), ++at;
  while (at > index) from = GetPrevItem(from), --at;
  return from;
}

// ----------------------------------------------------------------------------------- layout

QvListCell* CQvListLayout::GetCell(int n) const {
  if (!cells_ || n < 0 || n >= rows_ * columns_) return nullptr;
  return &cells_[n];
}

void CQvListLayout::ClearCells() {
  delete[] cells_;
  cells_ = nullptr;
}

void CQvListLayout::BuildCells(const RECT& area, int w, int h) {
  // The old cells go even when the new size is refused, so a layout without room has no cells
  // rather than outdated ones.
  ClearCells();
  if (w <= 0 || h <= 0 || rows_ < 1 || columns_ < 1) return;
  cells_ = new QvListCell[rows_ * columns_];
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < columns_; ++c) {
      // Cells are stored row by row. With 3 columns, row 1 and column 2 is cell 5; at 50 by 20 in
      // an area starting at (0, 0) it covers 100 to 150 across and 20 to 40 down.
      QvListCell& cell = cells_[r * columns_ + c];
      cell.rect = {area.left + c * w, area.top + r * h, area.left + (c + 1) * w, area.top + (r + 1) * h};
    }
}

// Cells hold consecutive items, so the cell number is the item's index minus that of the first
// cell: with 20 in the first cell, item 23 is in cell 3. Gives -1 when the item is not in view.
int CQvListLayout::FindCellOfItem(CqvListItem* item) {
  if (!cells_ || !item || !cells_[0].item) return -1;
  CQvListModel* model = view_->Model();
  const int first = model->IndexOf(cells_[0].item);
  QvListCell* last = LastCell();
  const int end = last->item ? model->IndexOf(last->item) : model->GetCount() - 1;
  const int k = model->IndexOf(item);
  // Items appended after the cells were filled lie past an empty last cell: not in view.
  return k >= first && k <= end && k - first < GetCellCount() ? k - first : -1;
}

QvListCell* CQvListLayout::HitTest(int x, int y) const {
  const int n = GetCellCount();
  for (int i = 0; i < n; ++i) {
    const RECT& r = cells_[i].rect;
    // Right and bottom edges are excluded, so a point on a shared edge belongs to one cell.
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return &cells_[i];
  }
  return nullptr;
}

// Moves n places by index and gives null past either end instead of wrapping round as GetNextItem
// does.
CqvListItem* CQvListLayout::Walk(CqvListItem* item, int n) {
  if (!item) return nullptr;
  CQvListModel* model = view_->Model();
  const int k = model->IndexOf(item) + n;
  if (k < 0 || k >= model->GetCount()) return nullptr;
  return model->GetItemAt(k);
}

// In orientation 0 items follow each other along a row, so up and down move by columns_ and left
// and right by 1. In orientation 1 they follow each other down a column, so up and down move by 1
// and left and right by rows_.
CqvListItem* CQvListLayout::GetItemUp(CqvListItem* item) {
  if (orientation_ != 0 && orientation_ != 1) return nullptr;
  return Walk(item, orientation_ == 0 ? -columns_ : -1);
}

CqvListItem* CQvListLayout::GetItemDown(CqvListItem* item) {
  if (orientation_ != 0 && orientation_ != 1) return nullptr;
  return Walk(item, orientation_ == 0 ? columns_ : 1);
}

CqvListItem* CQvListLayout::GetItemLeft(CqvListItem* item) {
  if (orientation_ != 0 && orientation_ != 1) return nullptr;
  return Walk(item, orientation_ == 0 ? -1 : -rows_);
}

CqvListItem* CQvListLayout::GetItemRight(CqvListItem* item) {
  if (orientation_ != 0 && orientation_ != 1) return nullptr;
  return Walk(item, orientation_ == 0 ? 1 : rows_);
}

// The cell must belong to cells_, because its number comes from the pointer difference. GetCell
// turns a number outside the grid into null.
QvListCell* CQvListLayout::GetCellUp(QvListCell* cell) const {
  if (!cells_ || !cell || (orientation_ != 0 && orientation_ != 1)) return nullptr;
  return GetCell(static_cast<int>(cell - cells_) - (orientation_ == 0 ? columns_ : 1));
}

QvListCell* CQvListLayout::GetCellDown(QvListCell* cell) const {
  if (!cells_ || !cell || (orientation_ != 0 && orientation_ != 1)) return nullptr;
  return GetCell(static_cast<int>(cell - cells_) + (orientation_ == 0 ? columns_ : 1));
}

// Finds the item for the first cell when the list is scrolled to its end. With a step of 3, 6
// cells and 10 items, the count rounds up to 12 and 12 - 6 gives item 6, so the page shows 6 to 9
// and two empty cells. A list that fits on one page starts at 0.
CqvListItem* CQvListLayout::GetLastPageItem() {
  CQvListModel* model = view_->Model();
  const int count = model->GetCount();
  if (!count || !cells_) return nullptr;
  const int step = std::max(1, Step());
  int k = step * ((count + step - 1) / step) - rows_ * columns_;
  return model->GetItemAt(k < 0 ? 0 : k);
}

// Refills the cells so that the item's group of Step() items comes first, even if the item was
// already in view. With a step of 3, item 7 of a long list gives a first item of 6. Near the end
// the start stays at the last page. It returns the new first item and redraws nothing, which is
// left to the caller.
CqvListItem* CQvListLayout::EnsureVisible(CqvListItem* item) {
  if (!cells_ || !item || (orientation_ != 0 && orientation_ != 1)) return nullptr;
  CQvListModel* model = view_->Model();
  const int a = model->IndexOf(item);
  const int b = model->IndexOf(GetLastPageItem());
  const int step = std::max(1, Step());
  CqvListItem* first = a < b ? model->GetItemAt(step * (a / step)) : model->GetItemAt(b);
  CqvListItem* head = model->GetHeadItem();
  CqvListItem* walk = first;
  const int n = rows_ * columns_;
  for (int i = 0; i < n; ++i) {
    cells_[i].item = walk;
    if (walk) {
      walk = model->GetNextItem(walk);
      // GetNextItem wraps to the head, so meeting it again means the list has ended and the
      // remaining cells are emptied.
      if (walk == head) walk = nullptr;
    }
  }
  return first;
}

// Puts the item's group at the end of the page: with a step of 3 and 6 cells, item 10 gives 3 * 4
// - 6 = 6 as the first. The index is read directly and without Renumber, so it must be up to date
// before the call.
void CQvListLayout::ScrollToItemRow(CqvListItem* item) {
  if (!cells_ || !item || (orientation_ != 0 && orientation_ != 1)) return;
  const int step = std::max(1, Step());
  const int k = item->index;
  int first = step * (k / step + 1) - rows_ * columns_;
  EnsureVisible(view_->Model()->GetItemAt(first < 0 ? 0 : first));
}

// Moves by n rows or not at all, and returns 1 when the cells were refilled. The caller then
// shifts the pixels to match.
int CQvListLayout::ScrollUpRows(int n) {
  if (orientation_ != 0 || !cells_ || !cells_[0].item) return 0;
  CqvListItem* to = Walk(cells_[0].item, -n * columns_);
  if (!to) return 0;
  EnsureVisible(to);
  return 1;
}

int CQvListLayout::ScrollDownRows(int n) {
  if (orientation_ != 0 || !cells_ || !cells_[0].item) return 0;
  CqvListItem* lastRow = cells_[(rows_ - 1) * columns_].item;
  // The last row must still hold an item after the move. With 3 columns, 2 rows and 10 items, a
  // last row starting at 6 can go to 9, but from 9 it would need item 12 and the call returns 0.
  if (!lastRow || !Walk(lastRow, n * columns_)) return 0;
  CqvListItem* to = Walk(cells_[0].item, n * columns_);
  if (!to) return 0;
  EnsureVisible(to);
  return 1;
}

// ---------------------------------------------------------------------------------- painter

void QvListFillSolid(HDC dc, const RECT& r, COLORREF color) {
  // An empty or inverted rectangle is skipped before a brush is created.
  if (r.right <= r.left || r.bottom <= r.top) return;
  pel::gdi::UniqueBrush brush(CreateSolidBrush(color));
  FillRect(dc, &r, brush.get());
}

void QvListDraw3dRect(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  // The top and left edges stop one pixel short, so the top-right and bottom-left corners take the
  // other colour.
  QvListFillSolid(dc, {r.left, r.top, r.left + w - 1, r.top + 1}, topLeft);
  QvListFillSolid(dc, {r.left, r.top, r.left + 1, r.top + h - 1}, topLeft);
  QvListFillSolid(dc, {r.right - 1, r.top, r.right, r.bottom}, bottomRight);
  QvListFillSolid(dc, {r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
}

void CQvListPainter::SetClip(HDC dc, const RECT* rect) {
  if (!rect) {
    SelectClipRgn(dc, nullptr);
    return;
  }
  // Cleared first: the layer's window DCs intersect a new clip region with the one selected.
  SelectClipRgn(dc, nullptr);
  // The region is in device units: a view drawn at an offset (its viewport origin moved) clips
  // where its cells are.
  POINT origin{};
  // Moving the origin by 0 changes nothing but returns the current origin.
  OffsetViewportOrgEx(dc, 0, 0, &origin);
  RECT device = *rect;
  OffsetRect(&device, origin.x, origin.y);
  pel::gdi::UniqueRegion region(CreateRectRgnIndirect(&device));
  // The device context keeps its own copy of the region, so this one may be freed on return.
  SelectClipRgn(dc, region.get());
}

void CQvListPainter::EraseBackground(HDC dc, const RECT* rect) {
  RECT r = rect ? *rect : view_->GetItemArea();
  QvListFillSolid(dc, r, GetSysColor(COLOR_WINDOW));
}

void CQvListPainter::DrawBorder(HDC dc, const RECT& rect) {
  const COLORREF back = GetBkColor(dc);
  RECT r = rect;
  QvListDraw3dRect(dc, r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
  // The second frame lies one pixel inside the first, which makes the border two pixels wide.
  InflateRect(&r, -1, -1);
  QvListDraw3dRect(dc, r, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_BTNFACE));
  SetBkColor(dc, back);
}

void CQvListPainter::ScrollCells(int dx, int dy, BOOL update) {
  HWND hwnd = view_->Hwnd();
  RECT pending;
  // Pixels waiting for a repaint are out of date, and shifting them would spread them. The item
  // area is then repainted whole; callers have refilled the cells by now, so it shows the new
  // position.
  if (GetUpdateRect(hwnd, &pending, FALSE)) {
    ++fullRepaints;
    view_->InvalidateItemArea(TRUE);
    UpdateWindow(hwnd);
    return;
  }
  CQvListLayout* layout = view_->Layout();
  if (!layout->HasCells()) return;
  RECT scroll{layout->GetCell(0)->rect.left, layout->GetCell(0)->rect.top, layout->LastCell()->rect.right,
              layout->LastCell()->rect.bottom};
  RECT uncovered{};
  pel::gdi::WindowDC windowDc(hwnd);
  HDC dc = windowDc.get();
  // Moves the visible pixels and reports the strip they leave bare. With update set, that strip
  // alone is invalidated and painted at once.
  ScrollDC(dc, dx, dy, &scroll, &scroll, nullptr, &uncovered);
  ++scrolls;
  if (update) {
    InvalidateRect(hwnd, &uncovered, TRUE);
    UpdateWindow(hwnd);
  }
}

// ------------------------------------------------------------------------------------- view

CQvListView::~CQvListView() {
  delete scrollBars_;
  delete painter_;
  delete layout_;
  // The model goes last because the layout's cells point at its items.
  delete model_;
}

RECT CQvListView::GetViewRect() const {
  RECT r{};
  if (hwnd_) ::GetClientRect(hwnd_, &r);
  r.left += LeftMargin();
  r.top += TopMargin();
  r.right -= RightMargin();
  r.bottom -= BottomMargin();
  return r;
}

RECT CQvListView::GetItemArea() const {
  RECT r = GetViewRect();
  if (scrollBars_ && scrollBars_->IsShown(1)) r.right -= GetSystemMetrics(SM_CXVSCROLL);
  if (scrollBars_ && scrollBars_->IsShown(2)) r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
  // In a window narrower than its scroll bar the right edge would fall left of the left one; the
  // area becomes empty instead of inverted.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// With repaint FALSE just the field changes, and the caller must redraw both items, as
// ScrollRowsToCurrent does around its scrolling.
void CQvListView::OnCurrentChange(CqvListItem* oldItem, CqvListItem* newItem, BOOL repaint) {
  current_ = newItem;
  if (repaint) {
    InvalidateItem(oldItem, FALSE);
    InvalidateItem(newItem, FALSE);
    if (hwnd_) UpdateWindow(hwnd_);
  }
}

// Scrolls no further than needed: an item above the page lands in the first row, one below it in
// the last row, and one in view changes nothing. An empty last cell means the end of the list is
// showing, so nothing can lie below.
void CQvListView::ScrollCurrentIntoView() {
  if (!current_ || !layout_->HasCells()) return;
  const int k = model_->IndexOf(current_);
  CqvListItem* first = layout_->FirstVisible();
  QvListCell* last = layout_->LastCell();
  if (!first) {
    layout_->EnsureVisible(current_);
  } else if (k < model_->IndexOf(first)) {
    layout_->EnsureVisible(current_);
  } else if (last->item ? k > model_->IndexOf(last->item) : false) {
    layout_->ScrollToItemRow(current_);
  } else {
    return;
  }
  InvalidateItemArea(TRUE);
}

// True tells the caller that the key was a movement key and has been used.
bool CQvListView::MoveByKey(UINT vk, int mods) {
  switch (vk) {
    case VK_PRIOR: MovePageUp(mods); return true;
    case VK_NEXT: MovePageDown(mods); return true;
    case VK_END: MoveEnd(mods); return true;
    case VK_HOME: MoveHome(mods); return true;
    case VK_LEFT: MoveLeft(mods); return true;
    case VK_UP: MoveUp(mods); return true;
    case VK_RIGHT: MoveRight(mods); return true;
    case VK_DOWN: MoveDown(mods); return true;
    default: return false;
  }
}

int CQvListView::RowOf(int position) const { return position / std::max(1, layout_->GetColumns()); }

void CQvListView::ScrollRowsToCurrent(CqvListItem* target, bool back, int rowHeight) {
  CqvListItem* old = current_;
  OnCurrentChange(current_, target, FALSE);
  InvalidateItem(old, FALSE);
  // The old item is painted now, because ScrollCells gives up shifting and repaints the whole area
  // when something is still waiting for a repaint.
  UpdateWindow(hwnd_);
  if (back) {
    // The number of rows between the first visible row and the target: with 3 columns, first item
    // 12 and target 7 give 4 - 2 = 2. Zero or less means the target is not above the page, and the
    // general path below decides.
    const int rows = RowOf(model_->IndexOf(layout_->FirstVisible())) - RowOf(model_->IndexOf(target));
    if (rows > 0 && layout_->ScrollUpRows(rows)) {
      // The cells have to be refilled first, because this call paints the uncovered strip from
      // them at once.
      painter_->ScrollContentDown(rows * rowHeight, TRUE);
      return;
    }
  } else {
    QvListCell* last = layout_->LastCell();
    const int rows = last && last->item ? RowOf(model_->IndexOf(target)) - RowOf(model_->IndexOf(last->item)) : 0;
    if (rows > 0 && layout_->ScrollDownRows(rows)) {
      painter_->ScrollContentUp(rows * rowHeight, TRUE);
      return;
    }
  }
  ScrollCurrentIntoView();
}

void CQvListView::InvalidateItemArea(BOOL erase) {
  if (!hwnd_) return;
  RECT r = GetItemArea();
  InvalidateRect(hwnd_, &r, erase);
}

void CQvListView::InvalidateItem(CqvListItem* item, BOOL erase) {
  if (!item || !hwnd_) return;
  int n = layout_->FindCellOfItem(item);
  // An item out of view has no cell and needs no redraw.
  if (n < 0) return;
  InvalidateRect(hwnd_, &layout_->GetCell(n)->rect, erase);
}

bool CQvListView::HasFocus() const { return hwnd_ && GetFocus() == hwnd_; }

bool CQvListView::Enabled() const { return hwnd_ && IsWindowEnabled(hwnd_); }

// ------------------------------------------------------------------------------ scroll bars

CQvScrollBarPair::~CQvScrollBarPair() {
  // The bars are child windows of the view, so they are already gone if its window was destroyed
  // first.
  for (HWND bar : {horizontal_, vertical_})
    if (bar && IsWindow(bar)) DestroyWindow(bar);
}

void CQvScrollBarPair::Show(int which, int show) {
  if (which < 0 || which > 3 || show < 0 || show > 1) return;
  // Bit 1 is the vertical bar and bit 2 the horizontal one, and only bars whose state changes are
  // acted on: with shown_ at 1, showing 3 acts on 2.
  const int acted = show ? which & ~shown_ : which & shown_;
  if (show)
    shown_ |= which;
  else
    shown_ &= ~which;
  const RECT R = view_->GetViewRect();
  const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
  for (int bar : {1, 2}) {
    if (!(acted & bar)) continue;
    // A reference, so that the handle created below is kept in the member. A bar is created when
    // first shown and afterwards just hidden and shown again.
    HWND& control = bar == 1 ? vertical_ : horizontal_;
    if (!show) {
      if (control) ShowScrollBar(control, SB_CTL, FALSE);
      continue;
    }
    if (control) {
      ShowScrollBar(control, SB_CTL, TRUE);
      continue;
    }
    RECT r = R;
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    if (bar == 1) {
      style |= SBS_VERT | SBS_RIGHTALIGN;
      r.left = R.right - cx;
      // With both bars shown they leave the corner free but overlap by one pixel: a bar height of
      // 17 shortens this one by 16.
      if ((shown_ & 2) && cy > 1) r.bottom -= cy - 1;
    } else {
      style |= SBS_HORZ | SBS_BOTTOMALIGN;
      if ((shown_ & 1) && cx > 1) r.right -= cx - 1;
    }
    control = CreateWindowExA(0, WC_SCROLLBARA, "", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                              view_->Hwnd(), nullptr, nullptr, nullptr);
    ++created;
  }
}

void CQvScrollBarPair::Reposition() {
  const RECT R = view_->GetViewRect();
  const int cx = (shown_ & 1) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
  const int cy = (shown_ & 2) ? GetSystemMetrics(SM_CYHSCROLL) : 0;
  if (vertical_) {
    int bottom = R.bottom;
    if ((shown_ & 2) && GetSystemMetrics(SM_CYHSCROLL) > 1) bottom -= cy - 1;
    // A hidden vertical bar has cx 0, so it is placed just past the right edge, yet keeps its
    // normal width.
    MoveWindow(vertical_, R.right - cx, R.top, cx ? cx : GetSystemMetrics(SM_CXVSCROLL), bottom - R.top, TRUE);
  }
  if (horizontal_) {
    int right = R.right;
    if ((shown_ & 1) && GetSystemMetrics(SM_CXVSCROLL) > 1) right -= cx - 1;
    MoveWindow(horizontal_, R.left, R.bottom - cy, right - R.left, cy ? cy : GetSystemMetrics(SM_CYHSCROLL), TRUE);
  }
}

// Refills the cells and repaints the whole item area, where the line steps shift pixels instead.
void CQvScrollBarPair::ScrollTo(CqvListItem* item) {
  view_->Layout()->EnsureVisible(item);
  view_->InvalidateItemArea(TRUE);
}

void CQvScrollBarPair::Scroll(QvScrollStep what, int position) {
  switch (what) {
    case QvScrollStep::kLineDown: {
      CQvListLayout* layout = view_->Layout();
      QvListCell* last = layout->LastCell();
      if (!last || !last->item || !layout->GetItemDown(last->item)) return;
      // One row is shifted by the height of a cell, and only if ScrollDownRows really refilled the
      // cells.
      if (layout->ScrollDownRows(1)) view_->Painter()->ScrollContentUp(last->rect.bottom - last->rect.top, TRUE);
      return;
    }
    case QvScrollStep::kLineUp: {
      CQvListLayout* layout = view_->Layout();
      QvListCell* first = layout->GetCell(0);
      if (!first || !first->item || !layout->GetItemUp(first->item)) return;
      if (layout->ScrollUpRows(1)) view_->Painter()->ScrollContentDown(first->rect.bottom - first->rect.top, TRUE);
      return;
    }
    case QvScrollStep::kPageDown: {
      CQvListLayout* layout = view_->Layout();
      CQvListModel* model = view_->Model();
      CqvListItem* F = layout->FirstVisible();
      if (!F) return;
      CqvListItem* P = layout->GetLastPageItem();
      const int R = std::max(1, layout->GetRows());
      // With a single row there is no row to carry over, so a page moves by one item.
      if (R < 2) {
        if (F != P) ScrollTo(model->GetNextItem(F));
        return;
      }
      // When the last page begins fewer than R - 1 items ahead, it is shown. Otherwise the last
      // visible item moves to the first row. In one column of 5 rows starting at 0, item 4 becomes
      // the first, so one item stays in view; if the last page starts at 3, it is shown instead.
      if (model->IndexOf(P) < model->IndexOf(F) + R - 1)
        ScrollTo(P);
      else
        ScrollTo(layout->LastCell()->item ? layout->LastCell()->item : P);
      return;
    }
    case QvScrollStep::kPageUp: {
      CQvListLayout* layout = view_->Layout();
      CQvListModel* model = view_->Model();
      CqvListItem* F = layout->FirstVisible();
      if (!F) return;
      const int f = model->IndexOf(F);
      const int R = std::max(1, layout->GetRows());
      if (R < 2) {
        if (f > 0) ScrollTo(model->GetPrevItem(F));
        return;
      }
      // The mirror of the page down: in one column of 5 rows, first item 10 gives 6, so 10 stays
      // as the last; first item 3 gives 0.
      ScrollTo(model->GetItemAt(f < R - 1 ? 0 : f - R + 1));
      return;
    }
    case QvScrollStep::kThumb: {
      CqvListItem* item = view_->Model()->GetItemAt(position);
      // A thumb that has not left the first visible item causes no repaint.
      if (item && item != view_->Layout()->FirstVisible()) ScrollTo(item);
      return;
    }
    default: return;
  }
}

void CQvScrollBarPair::PageDownByRow() {
  CQvListLayout* layout = view_->Layout();
  // With a single row this moves a whole row down, where Scroll would move by one item.
  if (layout->GetRows() < 2) {
    CqvListItem* F = layout->FirstVisible();
    CqvListItem* below = F ? layout->GetItemDown(F) : nullptr;
    if (below && F != layout->GetLastPageItem()) ScrollTo(below);
    return;
  }
  // The qualified name runs this class's Scroll even where a derived class has its own.
  CQvScrollBarPair::Scroll(QvScrollStep::kPageDown, 0);
}

void CQvScrollBarPair::ThumbToRow(int n, int rowHeight) {
  CQvListLayout* layout = view_->Layout();
  CQvListModel* model = view_->Model();
  CqvListItem* target = model->GetItemAt(n);
  CqvListItem* F = layout->FirstVisible();
  if (!target || !F) return;
  if (vertical_) SetScrollPos(vertical_, SB_CTL, n, TRUE);
  const int K = std::max(1, layout->GetColumns());
  // The old row has to be taken before EnsureVisible refills the cells.
  const int before = model->IndexOf(F) / K;
  CqvListItem* now = layout->EnsureVisible(target);
  if (now == F) return;
  const int moved = model->IndexOf(now) / K - before;
  // If some old rows stay in view, the pixels are shifted: with 3 columns, going from first item 6
  // to 12 is 2 rows up. A move of a full page or more leaves nothing to reuse, so the area is
  // repainted.
  if (std::abs(moved) < layout->GetRows()) {
    if (moved < 0)
      view_->Painter()->ScrollContentDown(-moved * rowHeight, TRUE);
    else
      view_->Painter()->ScrollContentUp(moved * rowHeight, TRUE);
  } else {
    view_->InvalidateItemArea(TRUE);
  }
}

void CQvScrollBarPair::OnScroll(bool vertical, UINT code, int position) {
  // The direction must be split first, because the vertical and horizontal codes share the same
  // values. Codes not listed, such as the end of scrolling, are ignored.
  if (vertical) {
    switch (code) {
      case SB_LINEDOWN: LineDown(); break;
      case SB_LINEUP: LineUp(); break;
      case SB_PAGEDOWN: PageDown(); break;
      case SB_PAGEUP: PageUp(); break;
      case SB_THUMBPOSITION: ThumbPosition(position); break;
      case SB_THUMBTRACK: ThumbTrack(position); break;
      default: break;
    }
    return;
  }
  switch (code) {
    case SB_LINERIGHT: LineRight(); break;
    case SB_LINELEFT: LineLeft(); break;
    case SB_PAGERIGHT: PageRight(); break;
    case SB_PAGELEFT: PageLeft(); break;
    case SB_THUMBPOSITION:
    // Horizontally, dragging and releasing the thumb are treated alike, while the vertical bar has
    // a method for each.
    case SB_THUMBTRACK: HThumb(position); break;
    default: break;
  }
}
