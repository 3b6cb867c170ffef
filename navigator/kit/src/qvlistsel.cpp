// The list box view's user side: the current item, selection and checks, keys, mouse drags that
// scroll on timers, and type-ahead.
#include <algorithm>

#include "qvkit/qvlistbox.h"
#include "sundries32/sundries32.h"
#include "user/dialogs.h"
#include "user/user.h"

namespace {

// An item counts as in view only while the layout has a cell for it; a null item counts as out of
// view, so callers can pass current_ unchecked.
bool Visible(CQvListLayout* layout, CqvListItem* item) { return item && layout->FindCellOfItem(item) >= 0; }

bool Selectable(CqvListItem* item) { return item && (static_cast<CQvListBoxItem*>(item)->state & QVLI_SELECTABLE); }

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// GetKeyState sets the high bit of its SHORT while a key is down, so a negative result means held.
int Mods() {
  return (GetKeyState(VK_SHIFT) < 0 ? QVLB_SHIFT : 0) | (GetKeyState(VK_CONTROL) < 0 ? QVLB_CTRL : 0);
}

}  // namespace

// ------------------------------------------------------------------------- current, selection

void CQvListBoxView::OnCurrentChange(CqvListItem* oldItem, CqvListItem* newItem, BOOL repaint) {
  // A repeated change to the same item stops here, so callers may ask for the current item again
  // without a repaint or a second notice to the owner.
  if (newItem == current_) return;
  CQvListView::OnCurrentChange(oldItem, newItem, repaint);
  // The owner hears of a change only when there was an old item; -1 stands for no new item.
  if (oldItem) owner_->CurrentChanged(oldItem->index, newItem ? newItem->index : -1);
}

// Returns -1 not only for an empty list but also while the selection is hidden, although current_
// may still be set. Mode 2 ignores the QVLB_SHOWSEL flag, so there the current item is always
// reported.
int CQvListBoxView::GetCurIndex() {
  if (!Count() || !current_ || !((flags & QVLB_SHOWSEL) || CheckMode() == 2)) return -1;
  return current_->index;
}

// Returns the previous index, or -2 for an id out of range or without an item. An id of -1 hides
// the selection and leaves current_ alone. The previous index is taken from current_ directly, so
// it can be a real index where GetCurIndex gives -1.
int CQvListBoxView::SetCurIndex(int id) {
  if (id < -1 || id >= Count()) return -2;
  const int old = current_ ? current_->index : -1;
  if (id == -1) {
    ShowSelection(0, nullptr);
    return old;
  }
  ShowSelection(1, nullptr);
  CQvListBoxItem* item = ItemOfId(id);
  if (!item) return -2;
  if (CheckMode() == 2) {
    DeselectAll();
    anchor = item;
    extent = nullptr;
    Select(item, true);
  }
  OnCurrentChange(current_, item, TRUE);
  return old;
}

// Outside mode 2, switches the QVLB_SHOWSEL flag and makes the given item current, or keeps the
// current one when item is null. If the flag already has the wanted value nothing happens, not
// even a change of current item, so callers that need the change call OnCurrentChange themselves.
void CQvListBoxView::ShowSelection(int on, CqvListItem* item) {
  if (CheckMode() == 2) return;
  if (((flags & QVLB_SHOWSEL) != 0) == (on != 0)) return;
  flags = on ? flags | QVLB_SHOWSEL : flags & ~QVLB_SHOWSEL;
  if (!item) item = current_;
  if (!item) return;
  // No repaint is asked for here because the item is invalidated below. An old item that differs
  // from the new one must be repainted by the caller, as OnLButtonDown does.
  OnCurrentChange(current_, item, FALSE);
  owner_->SelectionShown(static_cast<CQvListBoxItem*>(item), on != 0);
  InvalidateItem(item, TRUE);
}

// Keeps the QVLI_SELECTED bit and the selected list in step. The early return for an unchanged
// state is what stops an item from entering the list twice.
void CQvListBoxView::Select(CQvListBoxItem* item, bool on) {
  if (!item || ((item->state & QVLI_SELECTED) != 0) == on) return;
  if (on) {
    item->state |= QVLI_SELECTED;
    selected.AddTail(item);
  } else {
    item->state &= ~QVLI_SELECTED;
    if (POSITION p = selected.Find(item)) selected.RemoveAt(p);
  }
  InvalidateItem(item, TRUE);
}

// Drains the list instead of scanning the model, which is enough because Select puts each item it
// marks on that list.
void CQvListBoxView::DeselectAll() {
  while (!selected.IsEmpty()) {
    auto* item = static_cast<CQvListBoxItem*>(selected.RemoveHead());
    item->state &= ~QVLI_SELECTED;
    InvalidateItem(item, TRUE);
  }
}

// Moves the free end of the range while the anchor stays. With the anchor at 5, the extent at 8
// and a target of 3, the old range is 5..8 and the new one 3..5: 6 to 8 are deselected, 3 to 5
// selected, and the extent becomes 3. Items outside both ranges keep their state.
void CQvListBoxView::ExtendTo(CQvListBoxItem* target) {
  if (!target) return;
  if (!anchor) {
    anchor = extent = target;
    Select(target, true);
    return;
  }
  const int a = Position(target), c = Position(anchor);
  const int b = Position(extent ? extent : anchor);
  const int newLo = std::min(a, c), newHi = std::max(a, c);
  const int oldLo = std::min(b, c), oldHi = std::max(b, c);
  // Only items that leave the range are cleared, so the overlap is not repainted.
  for (int i = oldLo; i <= oldHi; ++i)
    if (i < newLo || i > newHi) Select(ItemAt(i), false);
  for (int i = newLo; i <= newHi; ++i) Select(ItemAt(i), true);
  extent = target;
}

// Applies one keyboard or click step to a mode 2 selection. Shift extends from the anchor; Shift
// with Ctrl does so and keeps other selected blocks; without Shift the selection collapses to the
// target, which becomes the new anchor.
void CQvListBoxView::SelectionStep(CQvListBoxItem* target, int mods) {
  if (CheckMode() != 2 || !target) return;
  if (mods & QVLB_SHIFT) {
    if (!(mods & QVLB_CTRL) && anchor) {
      // Plain Shift first drops whatever lies outside the present range. With the anchor at 5, the
      // extent at 8 and item 12 also selected, 12 is deselected here, and ExtendTo then deals with
      // 5..8.
      const int c = Position(anchor), b = Position(extent ? extent : anchor);
      const int lo = std::min(b, c), hi = std::max(b, c);
      for (POSITION p = selected.GetHeadPosition(); p;) {
        // GetNext moves p on before Select may remove this node from the list, so the walk
        // survives the removal.
        auto* item = static_cast<CQvListBoxItem*>(selected.GetNext(p));
        const int k = Position(item);
        if (k < lo || k > hi) Select(item, false);
      }
    }
    ExtendTo(target);
    return;
  }
  DeselectAll();
  anchor = target;
  extent = nullptr;
  Select(target, true);
}

// ------------------------------------------------------------------------------- movement

CQvListBoxItem* CQvListBoxView::SelectableUp(CQvListBoxItem* from) {
  CqvListItem* it = from;
  while ((it = layout_->GetItemUp(it)) && !Selectable(it)) {
  }
  if (it) return static_cast<CQvListBoxItem*>(it);
  CqvListItem* head = model_->GetHeadItem();
  for (it = head; it && !Selectable(it);) {
    it = model_->GetNextItem(it);
    // The model's items form a ring, so meeting the head again means that no item is selectable.
    if (it == head) it = nullptr;
  }
  if (it && from && RowOf(Position(it)) < RowOf(Position(from))) return static_cast<CQvListBoxItem*>(it);
  return nullptr;
}

// Mirror of SelectableUp: the fallback is the last selectable item, taken only if it lies on a
// lower row than from.
CQvListBoxItem* CQvListBoxView::SelectableDown(CQvListBoxItem* from) {
  CqvListItem* it = from;
  while ((it = layout_->GetItemDown(it)) && !Selectable(it)) {
  }
  if (it) return static_cast<CQvListBoxItem*>(it);
  CqvListItem* tail = model_->GetTailItem();
  for (it = tail; it && !Selectable(it);) {
    it = model_->GetPrevItem(it);
    if (it == tail) it = nullptr;
  }
  if (it && from && RowOf(Position(it)) > RowOf(Position(from))) return static_cast<CQvListBoxItem*>(it);
  return nullptr;
}

// Sideways moves have no fallback; null means there is no selectable item further that way.
CQvListBoxItem* CQvListBoxView::SelectableLeft(CQvListBoxItem* from) {
  CqvListItem* it = from;
  while ((it = layout_->GetItemLeft(it)) && !Selectable(it)) {
  }
  return static_cast<CQvListBoxItem*>(it);
}

CQvListBoxItem* CQvListBoxView::SelectableRight(CQvListBoxItem* from) {
  CqvListItem* it = from;
  while ((it = layout_->GetItemRight(it)) && !Selectable(it)) {
  }
  return static_cast<CQvListBoxItem*>(it);
}

// With no current item the walk begins at the first selectable item.
static CQvListBoxItem* FirstSelectable(CQvListModel* model) {
  CqvListItem* head = model->GetHeadItem();
  for (CqvListItem* it = head; it;) {
    if (Selectable(it)) return static_cast<CQvListBoxItem*>(it);
    it = model->GetNextItem(it);
    if (it == head) break;
  }
  return nullptr;
}

// Chooses how to bring T in. If the current item is out of view, T becomes current first and the
// view then jumps to it. If both are in view, only the current item changes. If T alone is out of
// view, the rows are scrolled towards it.
void CQvListBoxView::MoveToward(CQvListBoxItem* T, bool back) {
  if (!T) return;
  if (!Visible(layout_, current_)) {
    OnCurrentChange(current_, T, Visible(layout_, T));
    ScrollCurrentIntoView();
  } else if (Visible(layout_, T)) {
    OnCurrentChange(current_, T, TRUE);
  } else {
    ScrollRowsToCurrent(T, back, BoxLayout()->rowHeight);
  }
}

void CQvListBoxView::MoveOne(Neighbour next, bool back, int mods) {
  auto* cur = static_cast<CQvListBoxItem*>(current_);
  CQvListBoxItem* T = cur ? (this->*next)(cur) : FirstSelectable(model_);
  // At the edge the step stays on the current item but still goes through SelectionStep, so an
  // arrow without Shift there collapses a mode 2 selection to that item.
  if (!T) T = cur;
  SelectionStep(T, mods);
  MoveToward(T, back);
}

void CQvListBoxView::Move(QvListMove to, int mods) {
  switch (to) {
    case QvListMove::kUp: MoveOne(&CQvListBoxView::SelectableUp, true, mods); return;
    case QvListMove::kDown: MoveOne(&CQvListBoxView::SelectableDown, false, mods); return;
    case QvListMove::kRight: MoveOne(&CQvListBoxView::SelectableRight, false, mods); return;
    case QvListMove::kLeft: MoveOne(&CQvListBoxView::SelectableLeft, true, mods); return;
    case QvListMove::kHome: {
      auto* T = static_cast<CQvListBoxItem*>(model_->GetHeadItem());
      if (!T) return;
      ScrollToPosition(0);
      SelectionStep(T, mods);
      OnCurrentChange(current_, T, TRUE);
      return;
    }
    case QvListMove::kEnd: {
      auto* T = static_cast<CQvListBoxItem*>(model_->GetTailItem());
      if (!T) return;
      CqvListItem* page = layout_->GetLastPageItem();
      if (page) ScrollToPosition(Position(page));
      SelectionStep(T, mods);
      OnCurrentChange(current_, T, TRUE);
      return;
    }
    case QvListMove::kPageUp: {
      const int R = layout_->GetRows(), K = std::max(1, layout_->GetColumns());
      // With fewer than two rows a page step of R - 1 rows would not move at all, so it becomes a
      // single step.
      if (R < 2 || !current_) {
        MoveUp(mods);
        return;
      }
      const int c = Position(current_);
      // A page is R - 1 rows, which keeps one row in common and stays in the same column. With R =
      // 5 and K = 3, position 20 goes to 20 - 12 = 8. Position 7 is less than 12, so it goes to 7
      // % 3 = 1 in the top row.
      const bool top = c < (R - 1) * K;
      auto* T = ItemAt(top ? c % K : c - (R - 1) * K);
      if (T && !Selectable(T)) {
        // From an unselectable landing place the search goes back down first, which keeps the move
        // within a page. If that only leads back to the current item, it goes further up instead.
        CQvListBoxItem* below = SelectableDown(T);
        T = below && below != current_ ? below : SelectableUp(T);
      }
      if (!T) return;
      if (!Visible(layout_, T)) ScrollToPosition(top ? 0 : RowOf(Position(T)) * K);
      SelectionStep(T, mods);
      OnCurrentChange(current_, T, TRUE);
      return;
    }
    case QvListMove::kPageDown: {
      const int R = layout_->GetRows(), K = std::max(1, layout_->GetColumns());
      if (R < 2 || !current_) {
        MoveDown(mods);
        return;
      }
      const int c = Position(current_);
      // Clamped to the last item: with R = 5, K = 3 and 30 items, position 20 would reach 32 and
      // becomes 29.
      auto* T = ItemAt(std::min(c + (R - 1) * K, Count() - 1));
      if (T && !Selectable(T)) {
        CQvListBoxItem* above = SelectableUp(T);
        T = above && above != current_ ? above : SelectableDown(T);
      }
      if (!T) return;
      if (!Visible(layout_, T)) {
        // Puts T on the bottom row. For T at 29 with R = 5 and K = 3, its row is 9, so the first
        // position is (9 - 4) * 3 = 15. The limit below keeps the view from starting beyond the
        // last page's item.
        int first = std::max(0, (RowOf(Position(T)) - (R - 1)) * K);
        CqvListItem* page = layout_->GetLastPageItem();
        if (page) first = std::min(first, Position(page));
        ScrollToPosition(first);
      }
      SelectionStep(T, mods);
      OnCurrentChange(current_, T, TRUE);
      return;
    }
  }
}

// Negative positions count as 0. If the target already comes first in view, nothing is scrolled or
// repainted.
void CQvListBoxView::ScrollToPosition(int position) {
  CqvListItem* target = ItemAt(std::max(0, position));
  if (!target || target == layout_->FirstVisible()) return;
  layout_->EnsureVisible(target);
  InvalidateItemArea(TRUE);
}

// hOffset is zero or negative, and its negation is the distance scrolled and the bar position. A
// step is a fifth of the width, cut so that hOffset never passes zero: at width 200 and hOffset
// -30 the step of 40 becomes 30.
void CQvListBoxView::ScrollPictureLeft() {
  const RECT A = GetItemArea();
  const int step = std::max(0, (A.right - A.left) / 5);
  const int a = std::min(step, -hOffset);
  if (a < 1) return;
  hOffset += a;
  if (HWND bar = scrollBars_->GetScrollBar(2)) SetScrollPos(bar, SB_CTL, -hOffset, TRUE);
  painter_->ScrollContentRight(a, TRUE);
  InvalidateItem(current_, TRUE);
}

void CQvListBoxView::ScrollPictureRight() {
  const RECT A = GetItemArea();
  const int step = std::max(0, (A.right - A.left) / 5);
  // Takes a full step while content remains beyond it, otherwise just the rest plus 2 pixels. With
  // an area of 0..200 and a content width of 300, the steps are 40, 40 and 22; at hOffset -102 the
  // result is 0 and scrolling ends.
  const int e = A.right + step - A.left - hOffset < contentWidth ? step : contentWidth + A.left + hOffset - A.right + 2;
  if (e < 1) return;
  hOffset -= e;
  if (HWND bar = scrollBars_->GetScrollBar(2)) SetScrollPos(bar, SB_CTL, -hOffset, TRUE);
  painter_->ScrollContentLeft(e, TRUE);
  InvalidateItem(current_, TRUE);
}

// ------------------------------------------------------------------------------------ keys

void CQvListBoxView::OnKeyDown(UINT vk) {
  if (!Count()) return;
  const int mods = Mods();
  const bool acting = (flags & QVLB_SHOWSEL) || CheckMode() == 2;
  switch (vk) {
    case VK_SPACE: ToggleCheck(); return;
    case VK_PRIOR: MovePageUp(mods); break;
    case VK_NEXT: MovePageDown(mods); break;
    case VK_END: MoveEnd(mods); break;
    case VK_HOME: MoveHome(mods); break;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      // While the selection is hidden, the first arrow key only reveals it and scrolls to it; the
      // next one moves. The paging keys, Home and End move at once and show the selection
      // afterwards.
      if (!acting) {
        ShowSelection(1, nullptr);
        ScrollCurrentIntoView();
        return;
      }
      // With QVLB_AUTOEXTENT, Left and Right scroll the picture and leave the current item where
      // it is.
      if (vk == VK_LEFT) (flags & QVLB_AUTOEXTENT) ? ScrollPictureLeft() : MoveLeft(mods);
      if (vk == VK_RIGHT) (flags & QVLB_AUTOEXTENT) ? ScrollPictureRight() : MoveRight(mods);
      if (vk == VK_UP) MoveUp(mods);
      if (vk == VK_DOWN) MoveDown(mods);
      return;
    default: return;
  }
  ShowSelection(1, nullptr);
}

// ----------------------------------------------------------------------------------- checks

void CQvListBoxView::SetCheck(CQvListBoxItem* item, int state) {
  if (!item || ((item->state & QVLI_CHECKED) != 0) == (state != 0)) return;
  owner_->CheckChanging(item, state ? 1 : 0);
  item->state = state ? item->state | QVLI_CHECKED : item->state & ~QVLI_CHECKED;
  owner_->CheckChanged(item);
  RECT r = BoxLayout()->CheckBoxRectOfItem(item);
  if (hwnd_ && r.right > r.left) InvalidateRect(hwnd_, &r, TRUE);
}

void CQvListBoxView::SetCheckOfSelected(int state) {
  for (POSITION p = selected.GetHeadPosition(); p;) {
    auto* item = static_cast<CQvListBoxItem*>(selected.GetNext(p));
    // ExtendTo selects whole ranges without testing each item, so unselectable ones can be on the
    // list and are skipped here.
    if (Selectable(item)) SetCheck(item, state);
  }
}

// Besides answering, this selects the current item when nothing is selected, so that ToggleCheck
// has something to act on.
bool CQvListBoxView::AnySelectedChecked() {
  if (selected.IsEmpty() && current_) Select(static_cast<CQvListBoxItem*>(current_), true);
  for (POSITION p = selected.GetHeadPosition(); p;)
    if (static_cast<CQvListBoxItem*>(selected.GetNext(p))->state & QVLI_CHECKED) return true;
  return false;
}

void CQvListBoxView::ToggleCheck() {
  if (!CheckMode() || !current_) return;
  if (CheckMode() == 2) {
    // A mixed selection is cleared first: with three selectable items selected and one checked,
    // the first toggle unchecks that one and the second checks all three.
    SetCheckOfSelected(AnySelectedChecked() ? 0 : 1);
    return;
  }
  auto* item = static_cast<CQvListBoxItem*>(current_);
  SetCheck(item, !(item->state & QVLI_CHECKED));
}

// ------------------------------------------------------------------------------------ mouse

void CQvListBoxView::StartTimer(int id, UINT ms) {
  if (hwnd_) SetTimer(hwnd_, id, ms, nullptr);
  timers_ |= 1 << id;
}

void CQvListBoxView::StopTimer(int id) {
  if (hwnd_ && (timers_ & (1 << id))) KillTimer(hwnd_, id);
  timers_ &= ~(1 << id);
}

void CQvListBoxView::OnLButtonDown(UINT keys, int x, int y) {
  // Capture is taken before the hit test, so moves beyond the window still reach AutoScrollTest
  // during a drag, even one that began on no item.
  if (hwnd_) SetCapture(hwnd_);
  QvListCell* cell = layout_->HitTest(x, y);
  if (!cell || !cell->item || !Selectable(cell->item)) return;
  auto* item = static_cast<CQvListBoxItem*>(cell->item);
  const int mode = CheckMode();
  if (mode) {
    const bool inBox = Inside(BoxLayout()->CheckBoxRectOfCell(cell), x, y);
    const int state = (item->state & QVLI_CHECKED) ? 0 : 1;
    // In modes 2 and 3 a click in the box changes checks only and leaves the current item and
    // selection alone. In mode 2 a box on a selected item sets the whole selection to the opposite
    // of the clicked item's state. Mode 1 toggles wherever the item is hit.
    if ((mode == 2 || mode == 3) && inBox) {
      if (mode == 2 && (item->state & QVLI_SELECTED))
        SetCheckOfSelected(state);
      else
        SetCheck(item, state);
      return;
    }
    if (mode == 1) SetCheck(item, state);
  }
  if (mode == 2) {
    const bool shift = keys & MK_SHIFT, ctrl = keys & MK_CONTROL;
    if (shift) {
      SelectionStep(item, QVLB_SHIFT | (ctrl ? QVLB_CTRL : 0));
    } else {
      // A Ctrl click moves the anchor here even when it turns the item off, so a later Shift click
      // extends from this place.
      anchor = item;
      extent = nullptr;
      if (!ctrl) {
        DeselectAll();
        Select(item, true);
      } else {
        Select(item, !(item->state & QVLI_SELECTED));
      }
    }
    OnCurrentChange(current_, item, TRUE);
    return;
  }
  if ((flags & QVLB_SHOWSEL) && item != current_) OnCurrentChange(current_, item, TRUE);
  // When the selection was hidden, ShowSelection makes the item current without repainting the old
  // one, so that is done here. When it was already shown, the line above has made the change and
  // ShowSelection returns at once.
  if (!(flags & QVLB_SHOWSEL)) InvalidateItem(current_, TRUE);
  ShowSelection(1, item);
}

// Picks the one edge the pointer is straight beyond. Past a corner, or inside the area, wanted
// stays 0 and all four scroll timers stop.
void CQvListBoxView::AutoScrollTest(int x, int y) {
  const RECT A = GetItemArea();
  auto* V = static_cast<CQvListBoxItem*>(current_);
  int wanted = 0;
  CQvListBoxItem* next = nullptr;
  if (y < A.top && x >= A.left && x < A.right) {
    next = V ? SelectableUp(V) : nullptr;
    wanted = QVLB_TIMER_UP;
  } else if (y >= A.bottom && x >= A.left && x < A.right) {
    next = V ? SelectableDown(V) : nullptr;
    wanted = QVLB_TIMER_DOWN;
  } else if (x < A.left && y >= A.top && y < A.bottom) {
    next = V ? SelectableLeft(V) : nullptr;
    wanted = QVLB_TIMER_LEFT;
  } else if (x >= A.right && y >= A.top && y < A.bottom) {
    next = V ? SelectableRight(V) : nullptr;
    wanted = QVLB_TIMER_RIGHT;
  }
  for (int id = QVLB_TIMER_UP; id <= QVLB_TIMER_RIGHT; ++id)
    if (id != wanted) StopTimer(id);
  if (!wanted) return;
  // The timer runs only while the next item is out of view; items in view are reached by the mouse
  // moves themselves.
  if (next && !Visible(layout_, next)) {
    // SetTimer on a running id restarts its interval, so without this test steady mouse movement
    // could keep putting off the tick.
    if (!TimerRunning(wanted)) StartTimer(wanted, 30);
  } else {
    StopTimer(wanted);
  }
}

void CQvListBoxView::OnMouseMove(UINT keys, int x, int y) {
  if (!(keys & MK_LBUTTON)) return;
  AutoScrollTest(x, y);
  QvListCell* cell = layout_->HitTest(x, y);
  if (!cell || !Selectable(cell->item) || Inside(BoxLayout()->CheckBoxRectOfCell(cell), x, y)) return;
  auto* item = static_cast<CQvListBoxItem*>(cell->item);
  // Calls ExtendTo directly, so blocks outside the dragged range, such as those kept by a Ctrl
  // click, stay selected.
  if (CheckMode() == 2) ExtendTo(item);
  OnCurrentChange(current_, item, TRUE);
}

void CQvListBoxView::OnLButtonUp() {
  if (hwnd_ && GetCapture() == hwnd_) ReleaseCapture();
  for (int id = QVLB_TIMER_UP; id <= QVLB_TIMER_RIGHT; ++id) StopTimer(id);
}

// Returns 1 when the double click should count as one, and 0 when there is no item or it fell in a
// check box. Windows sends this message in place of the second button-down, so a box click is
// passed on to OnLButtonDown to toggle again.
int CQvListBoxView::OnLButtonDblClk(UINT keys, int x, int y) {
  QvListCell* cell = layout_->HitTest(x, y);
  if (!cell || !cell->item) return 0;
  if (!CheckMode()) return 1;
  if (Inside(BoxLayout()->CheckBoxRectOfCell(cell), x, y)) {
    OnLButtonDown(keys, x, y);
    return 0;
  }
  return 1;
}

void CQvListBoxView::OnTimer(UINT_PTR id) {
  auto* V = static_cast<CQvListBoxItem*>(current_);
  switch (id) {
    case QVLB_TIMER_UP:
    case QVLB_TIMER_DOWN:
    case QVLB_TIMER_LEFT:
    case QVLB_TIMER_RIGHT: {
      CQvListBoxItem* next = !V                          ? nullptr
                             : id == QVLB_TIMER_UP       ? SelectableUp(V)
                             : id == QVLB_TIMER_DOWN     ? SelectableDown(V)
                             : id == QVLB_TIMER_LEFT     ? SelectableLeft(V)
                                                         : SelectableRight(V);
      // Nothing left to bring into view: the drag has reached the end.
      if (!next || Visible(layout_, next)) {
        StopTimer(static_cast<int>(id));
        // If the next item is already in view the timer stops but one last step is still made onto
        // it; only with no next item does the drag end without a move.
        if (!next) return;
      }
      // Passing Shift makes SelectionStep extend the range in mode 2; in other modes it returns
      // without effect.
      if (id == QVLB_TIMER_UP) MoveUp(QVLB_SHIFT);
      if (id == QVLB_TIMER_DOWN) MoveDown(QVLB_SHIFT);
      if (id == QVLB_TIMER_LEFT) MoveLeft(QVLB_SHIFT);
      if (id == QVLB_TIMER_RIGHT) MoveRight(QVLB_SHIFT);
      return;
    }
    case QVLB_TIMER_TYPEAHEAD:
      ClearTypeAhead();
      StopTimer(QVLB_TIMER_TYPEAHEAD);
      return;
    default: return;
  }
}

void CQvListBoxView::OnCancel() {
  if (hwnd_ && GetCapture() == hwnd_) ReleaseCapture();
  // Depends on the timer ids being consecutive, with the type-ahead timer last, so this also stops
  // the one OnLButtonUp leaves running.
  for (int id = QVLB_TIMER_UP; id <= QVLB_TIMER_TYPEAHEAD; ++id) StopTimer(id);
}

// ------------------------------------------------------------------------------- type-ahead

void CQvListBoxView::ClearTypeAhead() {
  typeAhead.clear();
  owner_->TypeAheadChanged(u"");
  flags &= ~QVLB_TYPING;
}

// Tests start first, then goes once round the ring and ends on returning to it. A null start means
// the head item, and empty text matches nothing. With exact set, the lengths must agree as well.
CQvListBoxItem* CQvListBoxView::FindPrefix(const WCHAR* text, CqvListItem* start, bool exact, bool caseSensitive) {
  if (!text || !*text || !Count()) return nullptr;
  std::u16string want(text);
  if (!caseSensitive)
    for (char16_t& c : want) c = SunFoldChar(c);
  if (!start) start = model_->GetHeadItem();
  CqvListItem* it = start;
  do {
    const WCHAR* t = static_cast<CQvListBoxItem*>(it)->GetText(0);
    size_t n = 0;
    if (t)
      while (t[n]) ++n;
    // This length test also keeps t[i] within the text below; a null text has length 0 and is
    // passed over.
    if (n >= want.size() && (!exact || n == want.size())) {
      size_t i = 0;
      for (; i < want.size(); ++i)
        if ((caseSensitive ? t[i] : SunFoldChar(t[i])) != want[i]) break;
      if (i == want.size()) return static_cast<CQvListBoxItem*>(it);
    }
    it = model_->GetNextItem(it);
  } while (it != start);
  return nullptr;
}

void CQvListBoxView::OnChar(WCHAR c) {
  if (!(flags & QVLB_TYPEAHEAD)) return;
  const bool graphic = c > 0x20 && c < 0x7F;
  if (graphic) {
    const WCHAR folded = SunFoldChar(TkTranslateChar(0, c));
    // Repeating a single letter steps through its matches instead of searching for the doubled
    // letter. With Sam, Sue and Tom and Sam current, S finds Sue, and a second S starts after Sue
    // and wraps round to Sam.
    if (typeAhead.size() == 1 && typeAhead[0] == folded) {
      StopTimer(QVLB_TIMER_TYPEAHEAD);
      ClearTypeAhead();
    }
    typeAhead += folded;
    owner_->TypeAheadChanged(typeAhead.c_str());
    // While typing goes on, the search includes the current item, so a longer prefix can stay on
    // it: S finds Sue and SU keeps it. A fresh search starts one item further.
    CqvListItem* start = (flags & QVLB_TYPING) ? current_ : model_->GetNextItem(current_);
    if (!current_) start = model_->GetHeadItem();
    CQvListBoxItem* match = FindPrefix(typeAhead.c_str(), start, false, false);
    if (!match) {
      ClearTypeAhead();
    } else {
      ShowSelection(1, match);
      if (CheckMode() == 2) {
        DeselectAll();
        anchor = match;
        extent = nullptr;
        Select(match, true);
      }
      OnCurrentChange(current_, match, TRUE);
      ScrollCurrentIntoView();
    }
  } else {
    ClearTypeAhead();
  }
  StopTimer(QVLB_TIMER_TYPEAHEAD);
  // Each character restarts the one-second wait, after which OnTimer clears the typed text.
  StartTimer(QVLB_TIMER_TYPEAHEAD, 1000);
  // Set last because ClearTypeAhead may have cleared it on the way; it makes the next character
  // continue from the current item.
  flags |= QVLB_TYPING;
}
