// The image list view behind PLImageList10: pictures in a fixed grid of lines x columns cells,
// one picture file an item (CQvImageListItem, qvpicture.h), a vertical scroll bar, keys and the
// mouse that skip disabled items, a selection frame shown from the first key or click on.
#pragma once

#include "paintkit/paintkit.h"
#include "qvkit/qvctrl.h"
#include "qvkit/qvlistview.h"
#include "qvkit/qvpicture.h"

// What the control supplies: the events (SelChange 1, DblClick 2) with item number + 1 and path.
class CQvImageListOwner {
 public:
  virtual ~CQvImageListOwner() = default;
  virtual void FireEvent(int /*event*/, int /*number*/, const char* /*path*/) {}
};

class CQvImageListView;

class CQvImageListLayout : public CQvListLayout {
 public:
  explicit CQvImageListLayout(CQvImageListView* view);
  void Recalc() override;  // the layout: rows x columns cells filling the items rectangle
  void SetRows(int n) override;
  void SetColumns(int n) override;
  CqvListItem* EnsureVisible(CqvListItem* item) override;
  CqvListItem* GetEnabledItemUp(CqvListItem* p);
  CqvListItem* GetEnabledItemDown(CqvListItem* p);
  CqvListItem* GetEnabledItemLeft(CqvListItem* p);
  CqvListItem* GetEnabledItemRight(CqvListItem* p);
  int cellHeight = 1;

 private:
  int RowOf(CqvListItem* item);
  CQvImageListView* images_;
};

class CQvImageListPainter : public CQvListPainter {
 public:
  explicit CQvImageListPainter(CQvImageListView* view);
  void DrawItem(HDC dc, CqvListItem* item) override;
  void EraseBackground(HDC dc, const RECT* rect) override;
  void DrawFocus(HDC dc, CqvListItem* item) override;
  void DrawItemFrame(HDC dc, CqvListItem* item, bool selected);
  // 0 plain, 1 selected, 2 focus, 3 grey.
  void DrawCellFrame(HDC dc, const RECT& rect, int type);
  void DrawPicture(HDC dc, const RECT& cell, CQvImageListItem* item, bool enabled);
  void DrawCaption(HDC dc, const RECT& rect, CQvImageListItem* item, bool enabled);
  void DrawMissingPicture(HDC dc, const RECT& rect);

 private:
  CQvImageListView* images_;
};

class CQvImageListScrollBars : public CQvScrollBarPair {
 public:
  explicit CQvImageListScrollBars(CQvImageListView* view);
  void Scroll(QvScrollStep step, int position) override;

 private:
  CQvImageListView* images_;
};

class CQvImageListView : public CQvKitListView {
 public:
  CQvImageListView(HWND control, CQvImageListOwner* owner);
  ~CQvImageListView() override;

  void Append(CQvImageListItem* item);
  CQvImageListItem* ItemAt(int position) { return static_cast<CQvImageListItem*>(model_->GetItemAt(position)); }
  int Position(CqvListItem* item) { return item ? model_->IndexOf(item) : -1; }
  int Count() const { return model_->GetCount(); }
  CQvImageListLayout* ImageLayout() const { return static_cast<CQvImageListLayout*>(layout_); }
  CQvImageListPainter* ImagePainter() const { return static_cast<CQvImageListPainter*>(painter_); }

  void SelectItem(CqvListItem* oldItem, CqvListItem* newItem, BOOL repaint);
  void ShowSelection(CqvListItem* item);
  void Paint(HDC dc, const RECT& control, const RECT& area) override;
  void Erase(HDC dc, const RECT* rect) override;
  RECT GetItemArea() const override;
  void OnKeyDown(UINT vk) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnLButtonUp() override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void Move(QvListMove to, int mods) override;
  void OnEnter() override;
  // A double click at (x, y): DblClick when it is on the current item's cell.
  bool OnLButtonDblClk(int x, int y);
  void OnTimer(UINT_PTR id);
  void OnSize();
  void UpdateScrollBar();
  void SetVScrollBar(int on);
  PKCTX Context();
  bool IsVisible(CqvListItem* item) { return CQvKitListView::IsVisible(item); }
  bool TimerRunning(int id) const { return (timers_ >> id) & 1; }
  void SetHwnd(HWND hwnd) { hwnd_ = hwnd; }
  // Capture released, timers 1 and 2 stopped.
  void Cancel();

  int vScrollBar = 1;
  int captions = 0;
  int lightFrame = 0;
  int selectionHidden = 1;
  int captionHeight = 12;
  int cellMargin = 5;

 private:
  void Move(CqvListItem* target, bool up);
  // One move: the first one only shows the selection.
  void Step(CqvListItem* (CQvImageListLayout::*neighbour)(CqvListItem*), bool up);
  void TrackScrollTimers(int x, int y);
  void PressAt(int x, int y);
  void FrameCell(CqvListItem* item, int type);
  void Timer(int id, bool run);
  CQvImageListOwner* owner_;
  PKCTX context_ = nullptr;
  int timers_ = 0;
};

#define QV_IMAGEEVENT_SELCHANGE 1
#define QV_IMAGEEVENT_DBLCLICK 2

// The image list control: the view, its model, layout, scroll bars and painter, dispatch
// properties Lines (1), Columns (2) and VScrollBar (3), the events SelChange and DblClick.
// Hosts fill it with CQvImageListItem objects through the view's Append.
class PLImageList10 : public CQvCtrlWnd, public CQvImageListOwner {
 public:
  PLImageList10();
  CQvImageListView& View() { return view_; }
  // Draws the control into `rect` of a device context: the view with a window; without one (a
  // host drawing before creation) only the background (the face colour while disabled) and the
  // frame.
  void Draw(HDC dc, const RECT& rect, const RECT& clip);

  HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;
  HRESULT CtrlDoPropExchange(CQvPropReader& in) override;
  HRESULT CtrlStorePropExchange(CQvPropWriter& out) override;
  int CtrlGetInputKind() override { return 4; }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void FireEvent(int event, int number, const char* path) override;

  int leftButton = 0;

 private:
  void Relayout();
  void FocusFrame(int type);
  CQvImageListView view_;
};
