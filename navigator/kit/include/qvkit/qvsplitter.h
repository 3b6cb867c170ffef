// The splitter bar: a thin child window dragged sideways to move the border between two
// panes. It moves nothing itself; while dragging it inverts a tracker on the screen and tells
// its parent (WM_NOTIFY, QvSplitterNotify) where the drag may go, where it ended, or that it
// was cancelled.
#pragma once

#include "mfc/afxwin.h"
#include "user/commctrl.h"

#define QVSPN_BEGINDRAG 101  // rect: empty; the parent writes the allowed range (screen)
#define QVSPN_ENDDRAG 102    // rect: the final tracker (screen)
#define QVSPN_CANCELDRAG 103 // rect: not set

struct QvSplitterNotify {
  NMHDR hdr;
  RECT rect;
};

// Inverts the frame of `rect` (thickness `size`) and removes the frame of `last` drawn
// before, in one drawing on the DC; null rectangles draw or remove nothing.
void QvDrawDragRect(HDC dc, const RECT* rect, SIZE size, const RECT* last, SIZE lastSize);

class CQvSplitterBar : public CWnd {
 public:
  CQvSplitterBar() = default;
  ~CQvSplitterBar() override;

  BOOL IsDragging() const { return (flags_ & kDragging) != 0; }
  void CancelDrag();
  const RECT& Tracker() const { return tracker_; }

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  static constexpr DWORD kDragging = 0x2;
  void Notify(UINT code, RECT* rect);
  void EndDrag(bool cancelled);
  void MoveTracker(const RECT& to);
  void EraseTracker();
  void Paint();

  LONG limitLeft_ = 0, limitRight_ = 0;
  RECT tracker_{0, 0, 0, 0};
  LONG anchor_ = 0;
  DWORD flags_ = 0;
};
