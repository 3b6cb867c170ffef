/*
 * Implements the list part of a drop-down combo: a model that orders the items, a layout that maps
 * them to row cells, a painter, and a view that ties them together. Input changes the current
 * item, scrolls the layout if needed and reports to the events object. An item can carry two
 * numbers, its place in the unsorted list and its place in the sorted one, and the model picks by
 * sort state. Cells point at items, so code that inserts, deletes or reorders must refresh the
 * cells as well.
 */
#include "qvkit/qvdroplist.h"

#include <algorithm>
#include <vector>

#include "gdi/owned.h"
#include "sundries32/sundries32.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/user.h"

// wcscmp's sign cannot be trusted here: the platform's wchar_t is 32 bits wide and its
// differences need not fit the 16 bits the order was defined on.
int QvCompareText16(const char16_t* a, const char16_t* b) {
  // Null texts are replaced first, because the loop below reads through both pointers.
  if (!a) a = u"";
  if (!b) b = u"";
  while (*a && *a == *b) ++a, ++b;
  if (*a == *b) return 0;
  // Order goes by 16-bit unit, not by code point: a surrogate pair starting with 0xD800 sorts
  // before 0xE000.
  return static_cast<unsigned>(*a) < static_cast<unsigned>(*b) ? -1 : 1;
}

// -------------------------------------------------------------------------------------- model

CQvDropListModel::~CQvDropListModel() = default;

// Reading a position can renumber the list first. While sorted, the result is the sorted position
// and item->index keeps the unsorted number; a null item gives -1.
int CQvDropListModel::IndexOf(CqvListItem* item) {
  if (!item) return -1;
  if (item != renumberAfter_) Renumber();
  return Sorted() ? static_cast<CqvDropListTextItem*>(item)->sortedPosition : item->index;
}

void CQvDropListModel::SetIndex(CqvListItem* item, int value) {
  if (!item) return;
  if (Sorted())
    static_cast<CqvDropListTextItem*>(item)->sortedPosition = value;
  else
    item->index = value;
}

void CQvDropListModel::RemoveItem(CqvListItem* item) {
  if (!item || !item->position || items_.IsEmpty()) return;
  IndexOf(item);  // brings the positions up to date before the mark moves
  // In a sorted list the unsorted numbers must close the gap themselves: removing number 2 from
  // 0..4 turns 3 and 4 into 2 and 3. Resort needs them to restore the unsorted order.
  if (sortedState_ != 0) {
    const int number = item->index;
    for (POSITION p = items_.GetHeadPosition(); p;) {
      auto* other = static_cast<CqvListItem*>(items_.GetNext(p));
      if (other->index > number) --other->index;
    }
  }
  CQvListModel::RemoveItem(item);
}

// Walks the list from the head, so the cost grows with n. In a sorted list n means the sorted
// position.
CqvListItem* CQvDropListModel::FindByIndex(int n) {
  if (n < 0 || n >= GetCount()) return nullptr;
  for (POSITION p = items_.GetHeadPosition(); p;) {
    auto* item = static_cast<CqvListItem*>(items_.GetNext(p));
    if (IndexOf(item) == n) return item;
  }
  return nullptr;
}

// ------------------------------------------------------------------------------------- layout

int CQvDropListLayout::GetItemHeight() {
  // The height is measured once and kept. With no window yet the result is 0 and nothing is
  // stored, so a later call tries again.
  if (itemHeight_ > 0) return itemHeight_;
  auto* view = static_cast<CQvDropListView*>(view_);
  HWND hwnd = view->comboWindow ? view->comboWindow : view->Hwnd();
  if (!hwnd) return 0;
  pel::gdi::WindowDC windowDc(hwnd);
  HDC dc = windowDc.get();
  HGDIOBJ old = view->listFont ? SelectObject(dc, view->listFont) : nullptr;
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  if (old) SelectObject(dc, old);
  itemHeight_ = tm.tmHeight;
  return itemHeight_;
}

void CQvDropListLayout::Recalc() {
  const int h = GetItemHeight();
  const RECT area = view_->GetItemArea();
  // An area 100 pixels high with 16-pixel rows gives 6 rows; the last 4 pixels belong to no cell.
  if (h > 0) SetRows((area.bottom - area.top) / h);
  if (rows_ < 1) rows_ = 1;
  if (columns_ < 1) columns_ = 1;
  ClearCells();
  if (h <= 0) return;
  // Rectangles are all that is set here. UpdateScrollBar and PaintAll follow up with EnsureVisible
  // to put items into the cells.
  cells_ = new QvListCell[rows_ * columns_];
  for (int i = 0; i < rows_ * columns_; ++i)
    cells_[i].rect = {area.left, area.top + i * h, area.right, area.top + (i + 1) * h};
}

// Adds to the base class's work by moving the scroll thumb to the new first item. The thumb is
// left alone when it already stands there.
CqvListItem* CQvDropListLayout::EnsureVisible(CqvListItem* item) {
  CqvListItem* first = CQvListLayout::EnsureVisible(item);
  HWND bar = static_cast<CQvDropListView*>(view_)->VerticalBar();
  if (first && bar) {
    const int at = view_->Model()->IndexOf(first);
    if (GetScrollPos(bar, SB_CTL) != at) SetScrollPos(bar, SB_CTL, at, TRUE);
  }
  return first;
}

// ------------------------------------------------------------------------------------ painter

void CQvDropListPainter::DrawItem(HDC dc, CqvListItem* item) {
  auto* view = static_cast<CQvDropListView*>(view_);
  const int n = view->Layout()->FindCellOfItem(item);
  if (n < 0) return;
  const RECT cell = view->Layout()->GetCell(n)->rect;
  const bool chosen = item == view->Current() && view->IsCurItemSelected();
  const COLORREF back = GetSysColor(chosen ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  const COLORREF fore = GetSysColor(chosen ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  // The cell is filled first because DrawTextIn returns early for an item without text, which
  // would leave old pixels behind.
  QvListFillSolid(dc, cell, back);
  DrawTextIn(dc, cell, view->Text(item)->Text(), fore, back);
}

// Each text setting is saved and put back in reverse order before TkEndDC, so the context and DC
// keep no trace of this draw.
void CQvDropListPainter::DrawTextIn(HDC dc, const RECT& r, const char16_t* text, COLORREF fore, COLORREF back) {
  auto* view = static_cast<CQvDropListView*>(view_);
  HTKCONTEXT tk = view->textContext;
  if (!text || !*text || !tk || !view->textFont) return;
  TkBeginDC(tk, dc);
  HTKFONT font = TkSelectFont(tk, view->textFont);
  const COLORREF oldFore = TkSetTextColor(tk, fore);
  const COLORREF oldBack = TkSetBkColor(tk, back);
  const int mode = TkSetBkMode(tk, TK_OPAQUE);
  const UINT align = SetTextAlign(dc, 0);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  int length = 0;
  while (text[length]) ++length;
  // Text 16 pixels high in a 20-pixel cell starts 2 pixels down; taller text starts above the
  // cell.
  TkDrawRun(tk, r.left, r.top + (r.bottom - r.top - tm.tmHeight) / 2, text, length, nullptr);
  SetTextAlign(dc, align);
  TkSetBkMode(tk, mode);
  TkSetBkColor(tk, oldBack);
  TkSetTextColor(tk, oldFore);
  TkSelectFont(tk, font);
  TkEndDC(tk);
}

void CQvDropListPainter::DrawFocus(HDC dc, CqvListItem* item) {
  auto* view = static_cast<CQvDropListView*>(view_);
  if (!focusMark || !view->IsCurItemSelected()) return;
  const int n = view->Layout()->FindCellOfItem(item);
  // DrawFocusRect works by XOR, so a second call over the same pixels would erase the mark.
  if (n >= 0) DrawFocusRect(dc, &view->Layout()->GetCell(n)->rect);
}

void CQvDropListPainter::DrawBorder(HDC dc, const RECT& rect) {
  FrameRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

// --------------------------------------------------------------------------------------- view

CQvDropListView::CQvDropListView(HWND owner, CQvDropListEvents* events) : CQvKitListView(owner), events_(events) {
  // The layout and painter cast their view back to CQvDropListView, so they must be created with
  // this type of view.
  model_ = new CQvDropListModel(this);
  layout_ = new CQvDropListLayout(this);
  painter_ = new CQvDropListPainter(this);
  scrollBars_ = new CQvScrollBarPair(this);
}

// Mode 1 sorts upwards, and mode 2 swaps the arguments to sort downwards. In mode 0 all items
// compare equal.
int CQvDropListView::Compare(CqvListItem* x, CqvListItem* y) const {
  switch (sortMode_) {
    case 1: return QvCompareText16(Text(x)->Text(), Text(y)->Text());
    case 2: return QvCompareText16(Text(y)->Text(), Text(x)->Text());
    default: return 0;
  }
}

void CQvDropListView::SetSortMode(int mode) {
  if (mode == sortMode_ || mode < 0 || mode > 2) return;
  sortMode_ = mode;
  Resort();
}

void CQvDropListView::InsertItemAt(CqvDropListTextItem* item, int number) {
  if (!item) return;
  if (ListModel()->Sorted())
    InsertSorted(item, number);
  else
    InsertUnsorted(item, number);
}

// Differs from InsertItemAt in an unsorted list, where number is ignored and the item goes to the
// end.
void CQvDropListView::AddItem(CqvDropListTextItem* item, int number) {
  if (!item) return;
  if (ListModel()->Sorted())
    InsertSorted(item, number);
  else
    model_->AddItem(item);
}

// The text decides where the item goes in the list, while number is its place in the unsorted
// order and is kept in index.
void CQvDropListView::InsertSorted(CqvDropListTextItem* item, int number) {
  CQvDropListModel* model = ListModel();
  if (!model->GetCount()) {
    model->AddItem(item);
    item->index = 0;
    return;
  }
  CqvListItem* before = nullptr;
  CqvListItem* it = model->GetHeadItem();
  for (int i = 0; i < model->GetCount(); ++i, it = model->GetNextItem(it))
    if (Compare(item, it) <= 0) {
      before = it;
      break;
    }
  // The visible range is noted before the insertion, since afterwards the positions have moved.
  CqvListItem* first = layout_->FirstVisible();
  const int c = first ? model->IndexOf(first) : -1;
  const int b = layout_->GetCellCount();
  if (before)
    model->InsertBefore(before, item);
  else
    model->AddItem(item);
  if (model->Sorted()) {
    it = model->GetHeadItem();
    // Unsorted numbers from number upwards make room: inserting number 2 into 0..3 turns 2 and 3
    // into 3 and 4.
    for (int i = 0; i < model->GetCount(); ++i, it = model->GetNextItem(it))
      if (it != item && it->index >= number) ++it->index;
    item->index = number;
  }
  const int d = model->IndexOf(item);
  // The cells are refilled just when the item lands among the visible rows. With the first row at
  // 5 and 4 cells, that means positions 5 to 8; at 5 the new item itself becomes the top row.
  if (c >= 0 && b > 0 && c <= d && d < c + b) layout_->EnsureVisible(d == c ? item : first);
}

void CQvDropListView::InsertUnsorted(CqvDropListTextItem* item, int number) {
  CQvDropListModel* model = ListModel();
  if (!model->GetCount()) {
    InsertSorted(item, number);
    return;
  }
  // A negative number or one past the end finds no item, and the new one is appended.
  CqvListItem* q = model->FindByIndex(number);
  if (!q) {
    model->AddItem(item);
    return;
  }
  const int k = layout_->FindCellOfItem(q);
  model->InsertBefore(q, item);
  if (k == 0) {
    layout_->EnsureVisible(item);
  } else if (k > 0) {
    // Copying runs from the last cell backwards so that no entry is overwritten before it has
    // moved. The item in the last cell drops out of view.
    for (int i = layout_->GetCellCount() - 1; i > k; --i) layout_->GetCell(i)->item = layout_->GetCell(i - 1)->item;
    layout_->GetCell(k)->item = item;
  }
}

// Recursion takes the left part and the loop goes on with the right one. The sort is not stable,
// so items with equal text may change their relative order.
void CQvDropListView::QuickSort(CqvListItem** a, int lo, int hi) const {
  while (lo < hi) {
    CqvListItem* pivot = a[(lo + hi) / 2];
    int i = lo, j = hi;
    do {
      while (Compare(a[i], pivot) < 0) ++i;
      while (Compare(pivot, a[j]) < 0) --j;
      if (i <= j) std::swap(a[i++], a[j--]);
    } while (i <= j);
    if (lo < j) QuickSort(a, lo, j);
    lo = i;
  }
}

// Rebuilds the list for the new mode in one of three ways: by stored number for mode 0, by
// reversal between the two sorted modes, or by sorting from the unsorted state.
void CQvDropListView::Resort() {
  CQvDropListModel* model = ListModel();
  // Positions (or numbers) are brought up to date under the order they were kept in.
  model->Renumber();
  const int oldState = model->GetSortedState();
  model->SetSortMode(sortMode_);
  const int n = model->GetCount();
  if (!n) {
    model->SetSortedState(sortMode_);
    return;
  }
  std::vector<CqvListItem*> items;
  items.reserve(n);
  for (CqvListItem* it = model->GetHeadItem(); static_cast<int>(items.size()) < n; it = model->GetNextItem(it))
    items.push_back(it);
  if (sortMode_ == 0 || oldState != 0) {
    std::vector<CqvListItem*> out(n, nullptr);
    if (sortMode_ != 0) {
      // SetSortMode rejects an unchanged mode, so moving from one sorted mode to the other means
      // turning the order round.
      for (int p = 0; p < n; ++p) out[n - 1 - p] = items[p];
    } else {
      for (CqvListItem* it : items) {
        const int k = it->index;
        // Numbers out of range or already taken are passed over. For A, B, C numbered 1, 1, 0 this
        // places C and A at 0 and 1, and the loop below puts B into slot 2.
        if (k >= 0 && k < n && !out[k]) out[k] = it;
      }
      // Numbers that do not make a permutation keep the remaining items in list order.
      size_t next = 0;
      for (CqvListItem* it : items)
        if (std::find(out.begin(), out.end(), it) == out.end()) {
          while (out[next]) ++next;
          out[next] = it;
        }
    }
    items.swap(out);
  } else {
    QuickSort(items.data(), 0, n - 1);
  }
  // The items were copied to the vector first, so the list can be emptied and linked again in the
  // new order.
  model->DetachAll();
  for (CqvListItem* it : items) {
    model->AppendNode(it);
    model->SetIndex(it, model->GetCount() - 1);
  }
  model->SetSortedState(sortMode_);
  if (hwnd_) layout_->EnsureVisible(model->GetHeadItem());
}

void CQvDropListView::DeleteItem(int position) {
  CQvDropListModel* model = ListModel();
  const int count = model->GetCount();
  if (position < 0 || position >= count) return;
  // The last item goes through RemoveAll, as there is no neighbour to take over.
  if (count == 1) {
    RemoveAll();
    return;
  }
  CqvListItem* q = model->Sorted() ? model->FindByIndex(position) : model->GetItemAt(position);
  if (!q) return;
  const bool last = q == model->GetTailItem();
  // The neighbour must be found while q is still linked. It is the next item, or the previous one
  // when q is the tail.
  CqvListItem* neighbour = last ? model->GetPrevItem(q) : model->GetNextItem(q);
  if (q == current_) {
    current_ = neighbour;
    selectionItem_ = neighbour;
  } else if (q == selectionItem_) {
    selectionItem_ = nullptr;
  }
  CqvListItem* first = layout_->FirstVisible();
  if (q == first) first = neighbour;
  // Visibility is also read before the removal. The refill below then replaces the cell that still
  // points at the removed item.
  const bool visible = layout_->FindCellOfItem(q) >= 0;
  model->RemoveItem(q);
  if (visible && first) layout_->EnsureVisible(first);
  if (model->Sorted()) UpdateScrollBar();
}

void CQvDropListView::RemoveAll() {
  model_->RemoveAll();
  // New cells are built after the items are gone, so that the layout does not hold on to old
  // pointers.
  if (layout_ && hwnd_) layout_->Recalc();
  current_ = nullptr;
  selectionItem_ = nullptr;
}

CqvDropListTextItem* CQvDropListView::FindString(const char16_t* text, CqvListItem* start, bool exact,
                                                 bool caseSensitive) {
  if (!model_->GetCount()) return nullptr;
  std::u16string want(text ? text : u"");
  // Without this an empty search text would be a prefix of every item and match the first one
  // tried.
  if (want.empty()) exact = true;
  if (!caseSensitive)
    for (char16_t& c : want) c = SunFoldChar(c);
  // A start item that is not linked in the list cannot lead the walk, so the search begins at the
  // head.
  if (!start || !start->position) start = model_->GetHeadItem();
  CqvListItem* it = start;
  // The start item is tested first and the walk wraps round to it, so each item is looked at once
  // at most.
  do {
    const std::u16string& t = Text(it)->text;
    // The length test comes first and keeps t[i] within the item's text in the loop below.
    if (exact ? t.size() == want.size() : t.size() >= want.size()) {
      size_t i = 0;
      for (; i < want.size(); ++i)
        if ((caseSensitive ? t[i] : SunFoldChar(t[i])) != want[i]) break;
      if (i == want.size()) return Text(it);
    }
    it = model_->GetNextItem(it);
  } while (it != start);
  return nullptr;
}

SIZE CQvDropListView::MeasureText(const char16_t* text) {
  SIZE size{0, 0};
  if (!textContext || !textFont) return size;
  // While the list has no window of its own, the combo's window supplies the DC.
  HWND hwnd = hwnd_ ? hwnd_ : comboWindow;
  if (!hwnd) return size;
  int length = 0;
  if (text)
    while (text[length]) ++length;
  pel::gdi::WindowDC windowDc(hwnd);
  HDC dc = windowDc.get();
  TkBeginDC(textContext, dc);
  HTKFONT old = TkSelectFont(textContext, textFont);
  TkTextExtent(textContext, text ? text : u"", length, &size);
  TkSelectFont(textContext, old);
  TkEndDC(textContext);
  return size;
}

void CQvDropListView::MeasureItem(const char16_t* text, int& widest) {
  const int w = MeasureText(text).cx;
  // Two pixels are added to the text width, so a 55-pixel text needs 57. The value can grow here
  // but not shrink.
  if (widest < w + 2) widest = w + 2;
}

// Must run while the item at position is still in the list, because it is looked up there. A
// nonzero width is taken as the answer without measuring.
void CQvDropListView::UpdateWidestExcept(int& widest, int position, int width) {
  if (width) {
    widest = width;
    return;
  }
  if (!model_->GetCount()) {
    widest = 0;
    return;
  }
  CQvDropListModel* model = ListModel();
  CqvListItem* gone = model->Sorted() ? model->FindByIndex(position) : model->GetItemAt(position);
  // If the departing item is narrower than the widest one, another item sets the width and nothing
  // needs measuring again.
  if (!gone || MeasureText(Text(gone)->Text()).cx + 2 < widest) return;
  int best = 0;
  CqvListItem* it = model->GetHeadItem();
  for (int i = 0; i < model->GetCount(); ++i, it = model->GetNextItem(it))
    if (it != gone) best = std::max(best, static_cast<int>(MeasureText(Text(it)->Text()).cx) + 2);
  widest = best;
}

// ---------------------------------------------------------------------- the open list's input

CqvListItem* CQvDropListView::ItemUnder(int x, int y) const {
  QvListCell* cell = layout_ ? layout_->HitTest(x, y) : nullptr;
  return cell ? cell->item : nullptr;
}

// The focus mark goes on after the items, and just while the combo has the focus. Cell rectangles
// count from the corner of rect, so the viewport origin is moved there for the mark.
void CQvDropListView::Paint(HDC dc, const RECT& rect, const RECT& clip) {
  CQvKitListView::Paint(dc, rect, clip);
  if (!comboWindow || GetFocus() != comboWindow || !current_ || layout_->FindCellOfItem(current_) < 0) return;
  POINT old{};
  SetViewportOrgEx(dc, rect.left, rect.top, &old);
  painter_->DrawFocus(dc, current_);
  SetViewportOrgEx(dc, old.x, old.y, nullptr);
}

void CQvDropListView::OnKeyDown(UINT vk) {
  if (vk == VK_RETURN)
    OnEnter();
  else if (vk == VK_ESCAPE)
    OnEscape();
  else
    CQvKitListView::OnKeyDown(vk);
}

void CQvDropListView::OnLButtonDown(UINT, int x, int y) {
  CqvListItem* item = ItemUnder(x, y);
  if (!item) return;
  // DrawItem highlights the current item just while this is set, so it comes before the change of
  // item.
  SetCurItemSelected(true);
  OnCurrentChange(current_, item, TRUE);
}

// The highlight follows the mouse even with no button down. NotifyTrack goes out for each move
// over an item, including moves within the same one.
void CQvDropListView::OnMouseMove(UINT flags, int x, int y) {
  if (flags & MK_LBUTTON) TrackScrollTimers(x, y);
  CqvListItem* item = ItemUnder(x, y);
  if (!item) return;
  SetCurItemSelected(true);
  CqvListItem* old = current_;
  if (item != current_) OnCurrentChange(current_, item, TRUE);
  if (events_) events_->NotifyTrack(old, item, 0);
}

void CQvDropListView::OnLButtonUp() {
  // No coordinates are passed in, so the cursor position is read from the system; if that fails
  // the point stays at -1, -1.
  POINT pt{-1, -1};
  if (hwnd_ && GetCursorPos(&pt)) ScreenToClient(hwnd_, &pt);
  OnLButtonUpAt(pt.x, pt.y);
}

void CQvDropListView::OnLButtonUpAt(int x, int y) {
  // The timers stop before the hit test, so letting go outside the items ends the scrolling too.
  StopScrollTimers();
  CqvListItem* item = ItemUnder(x, y);
  if (!item) return;
  if (item != selectionItem_) OnCurrentChange(selectionItem_, item, TRUE);
  if (events_) events_->NotifyClick(selectionItem_, item, 1);
}

void CQvDropListView::OnLButtonDblClk(UINT, int x, int y) {
  CqvListItem* item = ItemUnder(x, y);
  if (!item) return;
  CqvListItem* old = current_;
  OnCurrentChange(current_, item, TRUE);
  if (events_) events_->NotifyDblClk(old, item, 1);
}

void CQvDropListView::Notify(Direction d, CqvListItem* o, CqvListItem* n, int changed) {
  if (!events_) return;
  switch (d) {
    case kUp: events_->NotifyUp(o, n, changed); break;
    case kDown: events_->NotifyDown(o, n, changed); break;
    case kRight: events_->NotifyRight(o, n, changed); break;
    case kLeft: events_->NotifyLeft(o, n, changed); break;
  }
}

// Moves the current item onto a row just outside the view and shifts the picture by one row
// instead of painting it all again.
void CQvDropListView::ScrollOneRow(CqvListItem* target, bool up) {
  CqvListItem* old = current_;
  OnCurrentChange(old, target, FALSE);
  if (!hwnd_) {
    if (up)
      layout_->ScrollUpRows(1);
    else
      layout_->ScrollDownRows(1);
    return;
  }
  InvalidateItem(old, FALSE);
  // The old row must be painted without its highlight now, or the highlight would be shifted along
  // with the pixels.
  UpdateWindow(hwnd_);
  const int h = layout_->GetCell(0)->rect.bottom - layout_->GetCell(0)->rect.top;
  if (up) {
    layout_->ScrollUpRows(1);
    painter_->ScrollContentDown(h, TRUE);
  } else {
    layout_->ScrollDownRows(1);
    painter_->ScrollContentUp(h, TRUE);
  }
}

// At either end t falls back to the head or tail. If that is already the current item, the event
// carries a null new item and changed = 0.
void CQvDropListView::MoveOne(Direction d) {
  if (!layout_->HasCells()) return;
  CqvListItem* p = current_;
  const bool up = d == kUp || d == kLeft;
  CqvListItem* t;
  if (up) {
    t = p ? layout_->GetItemUp(p) : nullptr;
    if (!t) t = model_->GetHeadItem();
  } else if (!p) {
    t = model_->GetHeadItem();
  } else {
    t = layout_->GetItemDown(p);
    if (!t) t = model_->GetTailItem();
  }
  // When the current item is scrolled out of view, the step is taken first and the view then
  // follows it.
  if (!IsVisible(p)) {
    if (t && t != p) {
      OnCurrentChange(p, t, IsVisible(t));
      Notify(d, p, t, 1);
    }
    ScrollCurrentIntoView();
    return;
  }
  if (t == p) {
    Notify(d, p, nullptr, 0);
  } else if (!IsVisible(t)) {
    // This event goes out before the current item changes, whereas the branch below sends it
    // afterwards.
    Notify(d == kLeft ? kUp : d, p, t, 1);
    ScrollOneRow(t, up);
  } else {
    OnCurrentChange(p, t, TRUE);
    Notify(d, p, t, 1);
  }
}

void CQvDropListView::Move(QvListMove to, int mods) {
  switch (to) {
    case QvListMove::kUp: MoveOne(kUp); return;
    case QvListMove::kDown: MoveOne(kDown); return;
    case QvListMove::kRight: MoveOne(kRight); return;
    case QvListMove::kLeft: MoveOne(kLeft); return;
    case QvListMove::kHome: {
      // The base class changes current_, so the old item is kept for the event.
      CqvListItem* p = current_;
      CQvKitListView::Move(QvListMove::kHome, mods);
      if (events_) events_->NotifyHome(p, model_->GetHeadItem(), 1);
      return;
    }
    case QvListMove::kEnd: {
      CqvListItem* p = current_;
      CQvKitListView::Move(QvListMove::kEnd, mods);
      if (events_) events_->NotifyEnd(p, model_->GetTailItem(), 1);
      return;
    }
    case QvListMove::kPageUp: {
      if (!model_->GetCount() || !layout_->HasCells()) return;
      const int rows = layout_->GetRows(), n = std::max(1, layout_->GetColumns());
      if (rows < 2) return;
      CqvListItem* p = current_;
      const int q = p ? model_->IndexOf(p) : -1;
      int target, first;
      // A page is one row short of the view. With one column and 8 rows, item 10 goes to 3, which
      // becomes the top row; item 5 is less than a page down and goes to 0.
      if (q < n * (rows - 1)) {
        target = q < 0 ? 0 : q % n;
        first = 0;
      } else {
        target = q - n * (rows - 1);
        first = n * (target / n);
      }
      ScrollToFirst(model_->GetItemAt(first));
      CqvListItem* item = target < model_->GetCount() ? model_->GetItemAt(target) : model_->GetHeadItem();
      if (item != current_) OnCurrentChange(current_, item, TRUE);
      if (events_) events_->NotifyPageUp(p, item, 1);
      return;
    }
    case QvListMove::kPageDown: {
      if (!model_->GetCount() || !layout_->HasCells()) return;
      const int rows = layout_->GetRows(), n = std::max(1, layout_->GetColumns());
      if (rows < 2) {
        MoveDown(mods);
        return;
      }
      CqvListItem* p = current_;
      const int q = p ? model_->IndexOf(p) : -1;
      // With one column and 8 rows, item 10 moves to the top row and 17 becomes current. Without a
      // current item q is -1, so the target is 6; past the end the tail is used.
      const int target = q + n * (rows - 1);
      const int first = q < 0 ? 0 : n * (q / n);
      ScrollToFirst(model_->GetItemAt(first));
      CqvListItem* item = target < model_->GetCount() ? model_->GetItemAt(target) : model_->GetTailItem();
      if (item != current_) OnCurrentChange(current_, item, TRUE);
      if (events_) events_->NotifyPageDown(p, item, 1);
      return;
    }
  }
}

void CQvDropListView::OnEnter() {
  if (!events_) return;
  CqvListItem* s = selectionItem_;
  // The last argument tells whether Enter picks something other than the stored selection.
  if (!current_)
    events_->NotifyEnter(s, nullptr, 1);
  else
    events_->NotifyEnter(s, current_, current_ != s);
}

void CQvDropListView::SetCurNumber(int position) {
  // A negative position, or one past the end, leaves no current item.
  CqvListItem* item = position < 0 ? nullptr : ListModel()->FindByIndex(position);
  OnCurrentChange(current_, item, FALSE);
}

void CQvDropListView::StopScrollTimers() {
  if (!hwnd_) return;
  // TrackScrollTimers starts just 1 and 2; 3 and 4 are stopped with them.
  for (UINT_PTR id = 1; id <= 4; ++id) KillTimer(hwnd_, id);
}

// Scrolling starts once the mouse is above or below the area and the current item has reached the
// row at that edge. Timer 1 scrolls up and timer 2 down, every 30 milliseconds.
void CQvDropListView::TrackScrollTimers(int x, int y) {
  if (!layout_->HasCells() || !current_ || !hwnd_) return;
  const int k = layout_->FindCellOfItem(current_);
  if (k < 0) return;
  const RECT area = GetItemArea();
  const bool inside = x >= area.left && x <= area.right;
  if (y < area.top && inside) {
    if (k < layout_->GetColumns()) {
      SetTimer(hwnd_, 1, 30, nullptr);
      KillTimer(hwnd_, 2);
    }
  } else if ((y >= area.top && y <= area.bottom) || !inside) {
    KillTimer(hwnd_, 1);
    KillTimer(hwnd_, 2);
  } else if (k >= layout_->GetCellCount() - layout_->GetColumns()) {
    SetTimer(hwnd_, 2, 30, nullptr);
    KillTimer(hwnd_, 1);
  } else {
    return;
  }
  KillTimer(hwnd_, 3);
  KillTimer(hwnd_, 4);
}

void CQvDropListView::OnTimer(UINT_PTR id) {
  if (id == 1) ScrollUpOne();
  if (id == 2) ScrollDownOne();
}

// Does one step per timer tick and sends no movement event itself. An item scrolled out of view is
// first brought back, and at the head nothing happens.
void CQvDropListView::ScrollUpOne() {
  if (!current_) return;
  if (!IsVisible(current_)) {
    ScrollCurrentIntoView();
    return;
  }
  CqvListItem* t = layout_->GetItemUp(current_);
  if (!t) return;
  if (IsVisible(t))
    OnCurrentChange(current_, t, TRUE);
  else
    ScrollOneRow(t, true);
}

void CQvDropListView::ScrollDownOne() {
  if (!current_) return;
  if (!IsVisible(current_)) {
    ScrollCurrentIntoView();
    return;
  }
  CqvListItem* t = layout_->GetItemDown(current_);
  if (!t) return;
  if (IsVisible(t))
    OnCurrentChange(current_, t, TRUE);
  else
    ScrollOneRow(t, false);
}

// ----------------------------------------------------------------------------- the scroll bar

static void SetBar(HWND bar, int max, int page, int pos, BOOL redraw) {
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMin = 0;
  info.nMax = max;
  info.nPage = static_cast<UINT>(page);
  info.nPos = pos;
  SetScrollInfo(bar, SB_CTL, &info, redraw);
}

void CQvDropListView::UpdateScrollBar() {
  if (!hwnd_ || !scrollBars_) return;
  const int cells = layout_->GetCellCount(), count = model_->GetCount();
  const bool was = scrollBars_->IsShown(1);
  const bool show = cells > 0 && cells < count;
  if (show != was) {
    scrollBars_->Show(1, show ? 1 : 0);
    // Showing or hiding the bar changes the item area, so the cells are rebuilt and then filled
    // again from the first visible item.
    layout_->Recalc();
    layout_->EnsureVisible(layout_->FirstVisible() ? layout_->FirstVisible() : model_->GetHeadItem());
  }
  if (show && VerticalBar()) {
    const int n = std::max(1, layout_->GetColumns());
    const int first = layout_->FirstVisible() ? model_->IndexOf(layout_->FirstVisible()) : 0;
    // The range is rounded up to whole rows: 5 items in 2 columns take 3 rows, giving a maximum of
    // 5.
    SetBar(VerticalBar(), n * ((count + n - 1) / n) - 1, layout_->GetCellCount(), first, was);
  }
}

void CQvDropListView::OnSize() {
  layout_->Recalc();
  HWND bar = VerticalBar();
  if (!bar || !hwnd_) return;
  const RECT inner = GetInnerRect();
  const int cx = GetSystemMetrics(SM_CXVSCROLL);
  MoveWindow(bar, inner.right - cx, inner.top, cx, inner.bottom - inner.top, TRUE);
}

// Settles the scroll bar and the first visible item before BeginPaint, so that painting works with
// final cells.
void CQvDropListView::PaintAll() {
  if (!hwnd_) return;
  const bool k = NeedsScrollBar();
  if (k != scrollBars_->IsShown(1)) {
    scrollBars_->Show(1, k ? 1 : 0);
    layout_->Recalc();
  }
  const int count = model_->GetCount();
  // With no first item in the cells, the selected item is brought into view, or else the head and
  // then the current item.
  if (count && layout_->HasCells() && !layout_->FirstVisible()) {
    if (selectionItem_) {
      layout_->EnsureVisible(selectionItem_);
    } else {
      layout_->EnsureVisible(model_->GetHeadItem());
      ScrollCurrentIntoView();
    }
  }
  if (k && VerticalBar()) {
    const int first = layout_->FirstVisible() ? model_->IndexOf(layout_->FirstVisible()) : 0;
    SetBar(VerticalBar(), count - 1, layout_->GetCellCount(), first, TRUE);
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  RECT client;
  GetClientRect(hwnd_, &client);
  if (count)
    Paint(dc, client, client);
  else
    QvListFillSolid(dc, client, GetSysColor(COLOR_WINDOW));
  // The border goes last, because the items or the empty fill would otherwise cover it.
  painter_->DrawBorder(dc, client);
  EndPaint(hwnd_, &ps);
}
