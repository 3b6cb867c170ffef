// The content side of the combos' drop list: text items, a model that can keep its items in
// ascending or descending order while remembering their insertion order, the one-column layout
// and the item painter, and the view operations the combos call for their list messages.
//
// In a sorted list an item's `index` stays its insertion number and `sortedPosition` is its
// place in the list; in an unsorted list the two are the same and only `index` is kept.
#pragma once

#include <string>

#include "qvkit/qvlistview.h"
#include "textkit/textkit.h"

class CQvDropListView;

class CqvDropListTextItem : public CqvListItem {
  DECLARE_DYNCREATE(CqvDropListTextItem)

 public:
  CqvDropListTextItem() = default;
  explicit CqvDropListTextItem(const char16_t* text) : text(text ? text : u""), hasText(text != nullptr) {}
  const char16_t* Text() const { return hasText ? text.c_str() : nullptr; }

  std::u16string text;
  bool hasText = false;
  int sortedPosition = -1;
};

// Code-unit order of two UTF-16 texts (null as empty): -1, 0 or 1.
int QvCompareText16(const char16_t* a, const char16_t* b);

class CQvDropListModel : public CQvListModel {
 public:
  using CQvListModel::CQvListModel;
  ~CQvDropListModel() override;

  int IndexOf(CqvListItem* item) override;
  void SetIndex(CqvListItem* item, int value) override;
  void RemoveItem(CqvListItem* item) override;

  // The item whose IndexOf is n (a position in a sorted list); null outside the list.
  CqvListItem* FindByIndex(int n);
  int GetSortMode() const { return sortMode_; }
  void SetSortMode(int mode) {
    if (mode >= 0 && mode <= 2) sortMode_ = mode;
  }
  int GetSortedState() const { return sortedState_; }
  void SetSortedState(int state) {
    if (state >= 0 && state <= 2) sortedState_ = state;
  }
  bool Sorted() const { return sortMode_ == 1 || sortMode_ == 2; }

 private:
  int sortMode_ = 0;
  int sortedState_ = 0;
};

class CQvDropListLayout : public CQvListLayout {
 public:
  using CQvListLayout::CQvListLayout;
  // One full-width cell per row, as many rows as whole item heights fit the items area.
  void Recalc() override;
  CqvListItem* EnsureVisible(CqvListItem* item) override;
  int GetItemHeight();
  void SetItemHeight(int h) { itemHeight_ = h; }

 private:
  int itemHeight_ = 0;
};

class CQvDropListPainter : public CQvListPainter {
 public:
  using CQvListPainter::CQvListPainter;
  void DrawItem(HDC dc, CqvListItem* item) override;
  void DrawFocus(HDC dc, CqvListItem* item) override;
  // A text in the popup's text font, left-aligned and centred vertically in `r`, opaque.
  void DrawTextIn(HDC dc, const RECT& r, const char16_t* text, COLORREF fore, COLORREF back);
  // The popup's one-pixel black border.
  void DrawBorder(HDC dc, const RECT& rect) override;
  int focusMark = 1;
};

// What the open list tells its popup (and so the combo): each move as (old, new, changed).
class CQvDropListEvents {
 public:
  virtual ~CQvDropListEvents() = default;
  virtual void NotifyButtonDown(CqvListItem*, CqvListItem*, int) {}
  virtual void NotifyClick(CqvListItem*, CqvListItem*, int) {}
  virtual void NotifyUp(CqvListItem*, CqvListItem*, int) {}
  virtual void NotifyDown(CqvListItem*, CqvListItem*, int) {}
  virtual void NotifyRight(CqvListItem*, CqvListItem*, int) {}
  virtual void NotifyLeft(CqvListItem*, CqvListItem*, int) {}
  virtual void NotifyEnter(CqvListItem*, CqvListItem*, int) {}
  virtual void NotifyEscape(int) {}
  virtual void NotifyPageDown(CqvListItem*, CqvListItem*, int) {}
  virtual void NotifyPageUp(CqvListItem*, CqvListItem*, int) {}
  virtual void NotifyHome(CqvListItem*, CqvListItem*, int) {}
  virtual void NotifyEnd(CqvListItem*, CqvListItem*, int) {}
  virtual void NotifyTrack(CqvListItem*, CqvListItem*, int) {}
  virtual void NotifyDblClk(CqvListItem*, CqvListItem*, int) {}
};

class CQvDropListView : public CQvKitListView {
 public:
  explicit CQvDropListView(HWND owner, CQvDropListEvents* events = nullptr);

  int LeftMargin() const override { return 1; }
  int RightMargin() const override { return 1; }
  int TopMargin() const override { return 1; }
  int BottomMargin() const override { return 1; }
  void OnKeyDown(UINT vk) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  // A release where the pointer is now; the popup forwards the point it was given instead.
  void OnLButtonUp() override;
  void OnLButtonUpAt(int x, int y);
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonDblClk(UINT flags, int x, int y);
  void Move(QvListMove to, int mods) override;
  void OnEnter() override;
  virtual void OnEscape() {
    if (events_) events_->NotifyEscape(1);
  }
  // The current item's position, -1 for none; the item at a position becomes current silently.
  int GetCurNumber() { return current_ ? model_->IndexOf(current_) : -1; }
  void SetCurNumber(int position);
  // Auto-scrolling while the button is held beyond the top or bottom edge (popup timers 1, 2).
  void TrackScrollTimers(int x, int y);
  void StopScrollTimers();
  void OnTimer(UINT_PTR id);
  void ScrollUpOne();
  void ScrollDownOne();
  void SetEvents(CQvDropListEvents* events) { events_ = events; }
  // The popup's window, once it exists.
  void AttachWindow(HWND hwnd) { hwnd_ = hwnd; }
  // The popup's WM_PAINT: the bar shown as the count asks, the cells filled, the list painted.
  void PaintAll();
  void OnSize();
  // More items than the combo shows at once.
  int lineLimit = 7;
  bool NeedsScrollBar() const { return model_->GetCount() > lineLimit; }

  int GetSortMode() const { return sortMode_; }
  // Reorders the list at once; unchanged or unknown modes are ignored.
  void SetSortMode(int mode);
  void InsertItemAt(CqvDropListTextItem* item, int number);
  void AddItem(CqvDropListTextItem* item, int number);
  virtual void DeleteItem(int position);
  void RemoveAll();
  CqvDropListTextItem* FindString(const char16_t* text, CqvListItem* start, bool exact, bool caseSensitive);
  SIZE MeasureText(const char16_t* text);
  // Widens `widest` to the text's width + 2.
  void MeasureItem(const char16_t* text, int& widest);
  // Before deleting the item at `position`: the widest width without it.
  void UpdateWidestExcept(int& widest, int position, int width);
  void SetCurItemSelected(bool on) { selectionShown_ = on; }
  bool IsCurItemSelected() const { return selectionShown_; }
  CqvListItem* SelectionItem() const { return selectionItem_; }
  void SetSelectionItem(CqvListItem* item) { selectionItem_ = item; }
  // The hosted scroll bar follows the first visible item (hosts with one override it).
  virtual void UpdateScrollBar();
  virtual HWND VerticalBar() const { return scrollBars_ ? scrollBars_->GetScrollBar(1) : nullptr; }

  CQvDropListModel* ListModel() const { return static_cast<CQvDropListModel*>(model_); }
  CQvDropListLayout* ListLayout() const { return static_cast<CQvDropListLayout*>(layout_); }
  CqvDropListTextItem* Text(CqvListItem* item) const { return static_cast<CqvDropListTextItem*>(item); }
  int Compare(CqvListItem* x, CqvListItem* y) const;

  // The fonts come from the host: the list font measures the rows, the text font (through the
  // text context) draws and measures the texts.
  HFONT listFont = nullptr;
  HTKCONTEXT textContext = nullptr;
  // The combo's window: rows are measured on it, and texts while the popup has no window.
  HWND comboWindow = nullptr;
  HTKFONT textFont = nullptr;

  // The popup never has the focus: its focus mark follows the combo window's.
  void Paint(HDC dc, const RECT& rect, const RECT& clip) override;

 protected:
  enum Direction { kUp, kDown, kRight, kLeft };
  void MoveOne(Direction d);
  void Notify(Direction d, CqvListItem* o, CqvListItem* n, int changed);
  // Selects without repaint, repaints the old cell, scrolls one row and shifts the pixels.
  void ScrollOneRow(CqvListItem* target, bool up);
  CqvListItem* ItemUnder(int x, int y) const;

  CQvDropListEvents* events_ = nullptr;
  void InsertSorted(CqvDropListTextItem* item, int number);
  void InsertUnsorted(CqvDropListTextItem* item, int number);
  void Resort();
  void QuickSort(CqvListItem** a, int lo, int hi) const;

  int sortMode_ = 0;
  bool selectionShown_ = false;
  CqvListItem* selectionItem_ = nullptr;
};
