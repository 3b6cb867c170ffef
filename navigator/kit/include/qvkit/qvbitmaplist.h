// The bitmap list view behind PLBitmapList10: a grid of 32 x 32 tiles, one picture each, drawn
// through paintkit as raised tiles or push buttons, with a current item moved by keys and mouse
// and a vertical scroll bar.
#pragma once

#include <algorithm>

#include "paintkit/paintkit.h"
#include "qvkit/qvlist.h"

class CqvBitmapListItem : public CqvListItem {
  DECLARE_DYNCREATE(CqvBitmapListItem)

 public:
  CqvBitmapListItem() = default;
  // A packed DIB (header, colour table, bits) the item shows but does not own.
  explicit CqvBitmapListItem(const BITMAPINFO* picture) : picture(picture) {}
  ~CqvBitmapListItem() override;
  void ReleaseImages();

  const BITMAPINFO* picture = nullptr;
  PKIMAGE image = nullptr;
  PKIMAGE mask = nullptr;
  bool imageFromContext = false;
};

// What the control supplies: the background colour (index 0) and its events.
class CQvBitmapListOwner {
 public:
  virtual ~CQvBitmapListOwner() = default;
  virtual COLORREF Color(int index) { return GetSysColor(index == 0 ? COLOR_WINDOW : COLOR_WINDOWTEXT); }
  // Event 1 (Enter) with the current item's index + 1.
  virtual void FireEvent(int, int) {}
  virtual void CurrentChanged(int, int) {}
};

#define QVBL_NOPICTURES 0x1
#define QVBL_MASKED 0x2
#define QVBL_STRETCH 0x4

class CQvBitmapListView;

class CQvBitmapListLayout : public CQvListLayout {
 public:
  explicit CQvBitmapListLayout(CQvBitmapListView* view);
  void Recalc() override;
  CqvListItem* EnsureVisible(CqvListItem* item) override;
  int cellHeight = 32;
  int cellWidth = 32;

 private:
  CQvBitmapListView* bitmaps_;
};

class CQvBitmapListPainter : public CQvListPainter {
 public:
  explicit CQvBitmapListPainter(CQvBitmapListView* view);
  void DrawItem(HDC dc, CqvListItem* item) override;
  void DrawPicture(HDC dc, CqvBitmapListItem* item, RECT r);

 private:
  CQvBitmapListView* bitmaps_;
};

class CQvBitmapListScrollBars : public CQvScrollBarPair {
 public:
  explicit CQvBitmapListScrollBars(CQvBitmapListView* view);
  void Scroll(QvScrollStep step, int position) override;

 private:
  CQvBitmapListView* bitmaps_;
};

class CQvBitmapListView : public CQvListView {
 public:
  CQvBitmapListView(HWND control, CQvBitmapListOwner* owner);
  ~CQvBitmapListView() override;

  void Append(CqvBitmapListItem* item);
  void ResetContent();
  int GetCurIndex();
  int SetCurIndex(int index);
  int Count() const { return model_->GetCount(); }
  CqvBitmapListItem* ItemAt(int position) { return static_cast<CqvBitmapListItem*>(model_->GetItemAt(position)); }
  int Position(CqvListItem* item) { return model_->IndexOf(item); }
  void OnSize();
  void UpdateVScroll();
  void SetVScroll(int want);
  void OnCancel();
  void Paint(HDC dc, const RECT& control, const RECT& area) override;
  void OnCurrentChange(CqvListItem* oldItem, CqvListItem* newItem, BOOL repaint) override;
  void OnKeyDown(UINT vk) override;
  void OnLButtonDown(UINT keys, int x, int y) override;
  void OnMouseMove(UINT keys, int x, int y) override;
  void OnLButtonUp() override;
  // The item under a double click (the control reports it), or null.
  CqvBitmapListItem* OnLButtonDblClk(int x, int y);
  void OnTimer(UINT_PTR id);
  void Move(QvListMove to, int mods) override;
  void OnEnter() override;
  CqvListItem* Up(CqvListItem* from);
  CqvListItem* Down(CqvListItem* from);
  PKCTX Context();
  CQvBitmapListOwner* Owner() const { return owner_; }
  // A control made before its window learns the window at creation.
  void SetHwnd(HWND hwnd) { hwnd_ = hwnd; }
  bool TimerRunning(int id) const { return (timers_ >> id) & 1; }

  int wantVScroll = 1;
  int drawFlags = 0;
  int buttonStyle = 0;

 private:
  void MoveTo(CqvListItem* target, bool back);
  void StartTimer(int id);
  void StopTimer(int id);
  CQvBitmapListOwner* owner_;
  PKCTX context_ = nullptr;
  int timers_ = 0;
};
