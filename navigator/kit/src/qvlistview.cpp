#include "qvkit/qvlistview.h"

#include <algorithm>

#include "user/dialogs.h"
#include "user/user.h"

RECT CQvKitListView::GetInnerRect() const {
  RECT r = GetViewRect();
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

static bool Intersect(const RECT& a, const RECT& b, RECT* out) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right <= r.left || r.bottom <= r.top) return false;
  *out = r;
  return true;
}

void CQvKitListView::Paint(HDC dc, const RECT& rect, const RECT& clip) {
  painter_->DrawBorder(dc, rect);
  POINT old{};
  SetViewportOrgEx(dc, rect.left, rect.top, &old);
  RECT k = clip;
  OffsetRect(&k, -rect.left, -rect.top);
  RECT area;
  const bool any = Intersect(GetInnerRect(), k, &area);
  if (any && layout_) {
    for (int i = 0; i < layout_->GetCellCount(); ++i) {
      QvListCell* cell = layout_->GetCell(i);
      RECT s;
      if (!Intersect(cell->rect, area, &s)) continue;
      painter_->SetClip(dc, &s);
      if (cell->item)
        painter_->DrawItem(dc, cell->item);
      else
        Erase(dc, &s);
      painter_->SetClip(dc, nullptr);
    }
    if (HasFocus() && current_) {
      const int n = layout_->FindCellOfItem(current_);
      RECT s;
      if (n >= 0 && Intersect(layout_->GetCell(n)->rect, area, &s)) {
        painter_->SetClip(dc, &s);
        painter_->DrawFocus(dc, current_);
        painter_->SetClip(dc, nullptr);
      }
    }
    const RECT items = GetItemArea();
    QvListCell* last = layout_->LastCell();
    const RECT l = last ? last->rect : RECT{items.left, items.top, items.left, items.top};
    painter_->SetClip(dc, &area);
    if (l.right < items.right) {
      RECT r{l.right, items.top, items.right, items.bottom};
      Erase(dc, &r);
    }
    if (l.bottom < items.bottom) {
      RECT r{items.left, l.bottom, items.right, items.bottom};
      Erase(dc, &r);
    }
    painter_->SetClip(dc, nullptr);
  }
  SetViewportOrgEx(dc, 0, 0, nullptr);
}

void CQvKitListView::OnKeyDown(UINT vk) {
  if (!model_ || !model_->GetCount()) return;
  if (vk == VK_SPACE)
    OnSpace();
  else
    MoveByKey(vk, 0);
}

void CQvKitListView::OnLButtonDown(UINT, int x, int y) {
  if (!layout_) return;
  QvListCell* cell = layout_->HitTest(x, y);
  if (cell && cell->item && cell->item != current_) OnCurrentChange(current_, cell->item, TRUE);
}

void CQvKitListView::OnMouseMove(UINT flags, int x, int y) {
  if (flags & MK_LBUTTON) OnLButtonDown(flags, x, y);
}

void CQvKitListView::MoveByOne(CqvListItem* target) {
  if (!IsVisible(current_)) {
    if (target && target != current_) {
      OnCurrentChange(current_, target, IsVisible(target));
      ScrollCurrentIntoView();
    }
    return;
  }
  if (IsVisible(target)) OnCurrentChange(current_, target, TRUE);
}

void CQvKitListView::Move(QvListMove to, int mods) {
  switch (to) {
    case QvListMove::kUp: {
      if (!model_ || !layout_) return;
      CqvListItem* target = current_ ? layout_->GetItemUp(current_) : nullptr;
      if (!target) target = model_->GetHeadItem();
      MoveByOne(target);
      return;
    }
    case QvListMove::kDown: if (current_) MoveByOne(layout_->GetItemDown(current_)); return;
    case QvListMove::kRight: if (current_) MoveByOne(layout_->GetItemRight(current_)); return;
    case QvListMove::kLeft: if (current_) MoveByOne(layout_->GetItemLeft(current_)); return;
    case QvListMove::kHome: {
      if (!model_ || !model_->GetCount() || !layout_ || !layout_->HasCells()) return;
      CqvListItem* first = model_->GetHeadItem();
      ScrollToFirst(first);
      if (current_ != first) OnCurrentChange(current_, first, TRUE);
      return;
    }
    case QvListMove::kEnd: {
      if (!model_ || !model_->GetCount() || !layout_ || !layout_->HasCells()) return;
      ScrollToFirst(layout_->GetLastPageItem());
      CqvListItem* last = model_->GetTailItem();
      if (current_ != last) OnCurrentChange(current_, last, TRUE);
      return;
    }
    case QvListMove::kPageUp: {
      if (!model_ || !model_->GetCount() || !layout_ || !layout_->HasCells() || !current_) return;
      if (layout_->GetRows() < 1) layout_->SetRows(1);
      if (layout_->GetColumns() < 1) layout_->SetColumns(1);
      const int rows = layout_->GetRows(), n = layout_->GetColumns();
      if (rows < 2) {
        MoveUp(mods);
        return;
      }
      const int p = model_->IndexOf(current_);
      int target, first;
      if (p < n * (rows - 1)) {
        target = p % n;
        first = 0;
      } else {
        target = p - n * (rows - 1);
        first = n * (target / n);
      }
      ScrollToFirst(model_->GetItemAt(first));
      CqvListItem* item = target < model_->GetCount() ? model_->GetItemAt(target) : model_->GetHeadItem();
      if (item != current_) OnCurrentChange(current_, item, TRUE);
      return;
    }
    case QvListMove::kPageDown: {
      if (!model_ || !model_->GetCount() || !layout_ || !layout_->HasCells() || !current_) return;
      if (layout_->GetRows() < 1) layout_->SetRows(1);
      if (layout_->GetColumns() < 1) layout_->SetColumns(1);
      const int rows = layout_->GetRows(), n = layout_->GetColumns();
      if (rows < 2) {
        MoveDown(mods);
        return;
      }
      const int p = model_->IndexOf(current_);
      int first = n * (p / n);
      const int lastPage = model_->IndexOf(layout_->GetLastPageItem());
      if (lastPage >= 0 && lastPage < first) first = lastPage;
      const int target = p + n * (rows - 1);
      ScrollToFirst(model_->GetItemAt(first));
      CqvListItem* item = target < model_->GetCount() ? model_->GetItemAt(target) : model_->GetTailItem();
      if (item != current_) OnCurrentChange(current_, item, TRUE);
      return;
    }
  }
}

void CQvKitListView::ScrollToFirst(CqvListItem* first) {
  if (!first || layout_->FirstVisible() == first) return;
  layout_->EnsureVisible(first);
  InvalidateItemArea(TRUE);
}
