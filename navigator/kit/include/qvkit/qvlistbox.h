// The list box view behind PLListBox10: items with one UTF-16 text per column, check boxes,
// sorting, the line layout, painting through textkit, the two scroll bars, and the user's side:
// the current item, single and multiple selection with an anchor, keys, mouse drags that
// scroll on 30-ms timers, and a one-second type-ahead search.
//
// The control (or a test host) owns the window, forwards its messages and supplies colours,
// fonts and the notification hooks through a CQvListBoxOwner.
#pragma once

#include <string>

#include "qvkit/qvlist.h"
#include "textkit/textkit.h"

// View flags.
#define QVLB_SORTMASK 0x0003
#define QVLB_CHECKMASK 0x000C
#define QVLB_TYPEAHEAD 0x0010
#define QVLB_VSCROLL 0x0020
#define QVLB_HSCROLL 0x0040
#define QVLB_AUTOEXTENT 0x0080
#define QVLB_SHOWSEL 0x0100
#define QVLB_TYPING 0x0200

// Item state bits.
#define QVLI_SELECTABLE 0x1
#define QVLI_CHECKED 0x2
#define QVLI_SELECTED 0x4

// Timers of the control window.
#define QVLB_TIMER_UP 1
#define QVLB_TIMER_DOWN 2
#define QVLB_TIMER_LEFT 3
#define QVLB_TIMER_RIGHT 4
#define QVLB_TIMER_TYPEAHEAD 5

// Modifier word of the movements.
#define QVLB_SHIFT 1
#define QVLB_CTRL 2

class CQvListBoxItem : public CqvListItem {
  DECLARE_DYNCREATE(CQvListBoxItem)

 public:
  CQvListBoxItem() = default;
  explicit CQvListBoxItem(const WCHAR* text) { SetText(text, 0); }
  ~CQvListBoxItem() override;

  const WCHAR* GetText(int i) const { return i >= 0 && i < capacity ? texts[i] : nullptr; }
  void SetText(const WCHAR* text, int i);
  int GetTextCount() const;
  void ClearSubTexts();
  int SetSelectable(int flag);

  DWORD state = QVLI_SELECTABLE;
  WCHAR** texts = nullptr;
  int capacity = 0;
  int sortPosition = -1;
};

class CQvListBoxItem;

// What the control supplies: colours by index, the text font with its textkit twin, focus and
// the notifications. The defaults serve a host that only shows the list.
class CQvListBoxOwner {
 public:
  CQvListBoxOwner();
  virtual ~CQvListBoxOwner();
  CQvListBoxOwner(const CQvListBoxOwner&) = delete;
  CQvListBoxOwner& operator=(const CQvListBoxOwner&) = delete;

  // 0 window, 1 window text, 2 highlight, 3 highlight text, 4 grey text.
  virtual COLORREF Color(int index);
  HFONT Font() const { return font_; }
  HTKCONTEXT TextContext() const { return context_; }
  HTKFONT TextFont() const { return tkFont_; }
  // The font used to draw and measure (not owned); its textkit font is made here.
  void SetFont(HFONT font);

  virtual void CurrentChanged(int, int) {}
  virtual void SelectionShown(CQvListBoxItem*, bool) {}
  virtual void TypeAheadChanged(const WCHAR*) {}
  virtual void CheckChanging(CQvListBoxItem*, int) {}
  virtual void CheckChanged(CQvListBoxItem*) {}
  virtual void TopItemChanged(CQvListBoxItem*) {}

 private:
  HFONT font_ = nullptr;
  HTKCONTEXT context_ = nullptr;
  HTKFONT tkFont_ = nullptr;
};

class CQvListBoxView;

class CQvListBoxModel : public CQvListModel {
 public:
  using CQvListModel::CQvListModel;
  int IndexOf(CqvListItem* item) override;
  void SetIndex(CqvListItem* item, int index) override;
  void RemoveItem(CqvListItem* item) override;
  void SetSortMode(int mode) {
    if (mode >= 0 && mode <= 2) sortMode = mode;
  }
  // The pixels from the cell's left edge to the end of the item's rightmost text.
  int ItemWidth(CQvListBoxItem* item);
  int MeasureText(const WCHAR* text);

  int sortMode = 0;
  int appliedOrder = 0;
};

class CQvListBoxLayout : public CQvListLayout {
 public:
  explicit CQvListBoxLayout(CQvListBoxView* view);
  void Recalc() override;
  void SetRows(int n) override {
    if (fixedRows) CQvListLayout::SetRows(n);
  }
  CqvListItem* EnsureVisible(CqvListItem* item) override;
  virtual RECT CheckBoxRectOfCell(const QvListCell* cell);
  virtual RECT CheckBoxRectOfItem(CqvListItem* item);

  int rowHeight = 1;
  int columnWidth = 1;
  int fixedRows = 0;

 private:
  CQvListBoxView* box_;
  CqvListItem* lastTop_ = nullptr;
  friend class CQvListBoxView;
};

class CQvListBoxPainter : public CQvListPainter {
 public:
  explicit CQvListBoxPainter(CQvListBoxView* view);
  void DrawItem(HDC dc, CqvListItem* item) override;
  void DrawFocus(HDC dc, CqvListItem* item) override;
  // The tick in a box (width right - left + 1): the 7 x 7 form from 10 pixels, else the small one.
  static void DrawTick(HDC dc, const RECT& box, bool selectable);
  void DrawCheckBox(HDC dc, const RECT& area, CQvListBoxItem* item);
  // One column text at (x, y) in the colours, through textkit.
  void DrawText(HDC dc, const WCHAR* text, int x, int y, COLORREF back, COLORREF fore);

 private:
  CQvListBoxView* box_;
};

class CQvListBoxScrollBars : public CQvScrollBarPair {
 public:
  explicit CQvListBoxScrollBars(CQvListBoxView* view);
  void Scroll(QvScrollStep step, int position) override;

 private:
  CQvListBoxView* box_;
};

class CQvListBoxView : public CQvListView {
 public:
  CQvListBoxView(HWND control, CQvListBoxOwner* owner);
  ~CQvListBoxView() override;

  // ---- content
  void Append(CQvListBoxItem* item);
  void AddSorted(CQvListBoxItem* item);
  int InsertAt(CQvListBoxItem* item, int position);
  void InsertSorted(CQvListBoxItem* item, int id);
  void RemoveItem(CQvListBoxItem* item);
  void ResetContent();
  void Sort();
  void SetSortMode(int mode);
  void SetCheckMode(int mode);
  int SortMode() const { return flags & QVLB_SORTMASK; }
  int CheckMode() const { return (flags & QVLB_CHECKMASK) >> 2; }
  int GetItemIdAt(int position);
  int GetPositionOfId(int id);
  CQvListBoxItem* ItemOfId(int id);
  CQvListBoxItem* ItemAt(int position) { return static_cast<CQvListBoxItem*>(model_->GetItemAt(position)); }
  int Count() const { return model_->GetCount(); }
  int Position(CqvListItem* item) { return model_->IndexOf(item); }
  void SetColumnPos(int dialogUnits, int column);
  void ResetColumns();
  int ColumnCount() const;
  // Column i's left edge in pixels from the cell's left (-1: none).
  int ColumnPixels(int i) const;
  int CheckBoxWidth() const;
  int FontHeight() const;
  void ApplyCheckBoxWidth();
  void SetEmptyText(const WCHAR* text);
  const WCHAR* GetEmptyText() const { return emptyText; }
  void OnSize();
  void SetScrollOffset(int pixels);
  void SetContentWidth(int pixels);
  void RefreshLayout();
  void UpdateVScroll();
  void UpdateHScroll();
  int Compare(CQvListBoxItem* a, CQvListBoxItem* b) const;

  // ---- painting
  void Paint(HDC dc, const RECT& control, const RECT& area) override;
  COLORREF Color(int index) const { return owner_->Color(index); }
  CQvListBoxOwner* Owner() const { return owner_; }
  // A control made before its window learns the window at creation.
  void SetHwnd(HWND hwnd) { hwnd_ = hwnd; }

  // ---- the user's side
  void OnCurrentChange(CqvListItem* oldItem, CqvListItem* newItem, BOOL repaint) override;
  void OnKeyDown(UINT vk) override;
  void OnChar(WCHAR c);
  void OnLButtonDown(UINT keys, int x, int y) override;
  void OnMouseMove(UINT keys, int x, int y) override;
  void OnLButtonUp() override;
  int OnLButtonDblClk(UINT keys, int x, int y);
  void OnTimer(UINT_PTR id);
  void OnCancel();
  int GetCurIndex();
  int SetCurIndex(int id);
  void ShowSelection(int on, CqvListItem* item);
  CQvListBoxItem* FindPrefix(const WCHAR* text, CqvListItem* start, bool exact, bool caseSensitive);
  void SetCheckOfSelected(int state);
  bool AnySelectedChecked();
  void SetCheck(CQvListBoxItem* item, int state);
  void Move(QvListMove to, int mods) override;
  void ToggleCheck() override;
  void ScrollPictureLeft();
  void ScrollPictureRight();
  void Select(CQvListBoxItem* item, bool on);
  void DeselectAll();
  void ExtendTo(CQvListBoxItem* target);
  const std::u16string& TypeAhead() const { return typeAhead; }
  bool Selected(int position) { return ItemAt(position) && (ItemAt(position)->state & QVLI_SELECTED); }

  DWORD flags = QVLB_VSCROLL;
  int* columns = nullptr;
  int columnCapacity = 0;
  std::u16string typeAhead;
  CQvListBoxItem* anchor = nullptr;
  CQvListBoxItem* extent = nullptr;
  WCHAR* emptyText = nullptr;
  int hOffset = 0;
  int contentWidth = 0;
  int hArrows = 3;
  int notifyTopItem = 0;
  CPtrList selected{10};
  // Whether the timers 1 to 5 run (for tests).
  bool TimerRunning(int id) const { return (timers_ >> id) & 1; }

 private:
  CQvListBoxModel* BoxModel() const { return static_cast<CQvListBoxModel*>(model_); }
  CQvListBoxLayout* BoxLayout() const { return static_cast<CQvListBoxLayout*>(layout_); }
  void Refill(CqvListItem* first);
  void AfterInsert(CQvListBoxItem* item);
  void ForgetItem(CQvListBoxItem* item);
  CQvListBoxItem* SelectableUp(CQvListBoxItem* from);
  CQvListBoxItem* SelectableDown(CQvListBoxItem* from);
  CQvListBoxItem* SelectableLeft(CQvListBoxItem* from);
  CQvListBoxItem* SelectableRight(CQvListBoxItem* from);
  void SelectionStep(CQvListBoxItem* target, int mods);
  using Neighbour = CQvListBoxItem* (CQvListBoxView::*)(CQvListBoxItem*);
  // One step to the selectable neighbour (the first selectable item with none current).
  void MoveOne(Neighbour next, bool back, int mods);
  void MoveToward(CQvListBoxItem* target, bool back);
  // Links the item before the first that sorts after it.
  void LinkInOrder(CQvListBoxItem* item);
  void ScrollToPosition(int position);
  void ClearTypeAhead();
  void StartTimer(int id, UINT ms);
  void StopTimer(int id);
  void AutoScrollTest(int x, int y);
  CQvListBoxOwner* owner_;
  int timers_ = 0;
  friend class CQvListBoxPainter;
  friend class CQvListBoxScrollBars;
  friend class CQvListBoxLayout;
};
