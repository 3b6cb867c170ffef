// The shared behaviour of the kit's list-like views over the list machinery: painting cell by
// cell, key dispatch, moving by one cell, home and end, and paging by pages of rows. The drop
// list of the combos and the image list derive from it and vary what their lists need.
#pragma once

#include "qvkit/qvlist.h"

class CQvKitListView : public CQvListView {
 public:
  using CQvListView::CQvListView;

  // The frame, then every visible cell clipped to its part of the clip rectangle, the focus
  // mark, and the part of the items area no cell covers. Coordinates relative to `rect`.
  void Paint(HDC dc, const RECT& rect, const RECT& clip) override;
  void OnKeyDown(UINT vk) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void Move(QvListMove to, int mods) override;
  virtual void OnSpace() {}

  // Stores the current item without repainting or notifying.
  CqvListItem* SetCurItem(CqvListItem* item) {
    current_ = item;
    return item;
  }
  // The paint area: the view rectangle with right and bottom raised to left and top.
  RECT GetInnerRect() const;

 protected:
  void MoveByOne(CqvListItem* target);
  bool IsVisible(CqvListItem* item) { return item && layout_ && layout_->FindCellOfItem(item) >= 0; }
  // Scrolls so that `first` heads the cells unless it already does.
  void ScrollToFirst(CqvListItem* first);
};
