// The combos' drop-down list window: a tool window on the desktop, shown above everything,
// that never takes the focus. The combo keeps the focus and the capture and forwards its input
// through the List... entry points; every move in the list comes back through the events the
// combo gave.
#pragma once

#include "mfc/afxwin.h"
#include "qvkit/qvdroplist.h"

class CQvDropListWnd : public CWnd, public CQvDropListEvents {
 public:
  // `combo` hears the list's moves; `comboWindow` lends its parent's font and takes the
  // capture back at the end of a scroll.
  CQvDropListWnd(CQvDropListEvents* combo, HWND comboWindow);
  ~CQvDropListWnd() override;

  CQvDropListView* View() { return &view_; }
  // Creates the window on first use, then places it topmost and shows it without activating.
  bool ShowAt(int x, int y, int width, int height);
  void Hide();
  bool IsOpen() const { return m_hWnd && ::IsWindowVisible(m_hWnd); }

  // Forwarded input, in the popup's client coordinates. Presses, double clicks and moves over
  // the shown scroll bar's strip go to the bar.
  void ListLButtonDown(UINT flags, int x, int y);
  void ListDblClk(UINT flags, int x, int y);
  void ListMouseMove(UINT flags, int x, int y);
  void ListLButtonUp(UINT flags, int x, int y);
  void ListKeyDown(UINT vk) { view_.OnKeyDown(vk); }
  int GetCurNumber() { return view_.GetCurNumber(); }
  void SetCurNumber(int position);
  int GetCount() const { return view_.Model()->GetCount(); }
  // The combo's window once it exists (its parent lends the font).
  void SetComboWindow(HWND hwnd) {
    comboWindow_ = hwnd;
    view_.comboWindow = hwnd;
  }
  // The text context, and the text font from the combo's parent's font (none without one);
  // made on the popup's creation or before the first measurement, whichever comes first.
  void MakeTextFont();

  void NotifyButtonDown(CqvListItem* o, CqvListItem* n, int c) override { combo_->NotifyButtonDown(o, n, c); }
  void NotifyClick(CqvListItem* o, CqvListItem* n, int c) override { combo_->NotifyClick(o, n, c); }
  void NotifyUp(CqvListItem* o, CqvListItem* n, int c) override { combo_->NotifyUp(o, n, c); }
  void NotifyDown(CqvListItem* o, CqvListItem* n, int c) override { combo_->NotifyDown(o, n, c); }
  void NotifyRight(CqvListItem* o, CqvListItem* n, int c) override { combo_->NotifyRight(o, n, c); }
  void NotifyLeft(CqvListItem* o, CqvListItem* n, int c) override { combo_->NotifyLeft(o, n, c); }
  void NotifyEnter(CqvListItem* o, CqvListItem* n, int c) override { combo_->NotifyEnter(o, n, c); }
  void NotifyEscape(int v) override { combo_->NotifyEscape(v); }
  void NotifyPageDown(CqvListItem* o, CqvListItem* n, int c) override { combo_->NotifyPageDown(o, n, c); }
  void NotifyPageUp(CqvListItem* o, CqvListItem* n, int c) override { combo_->NotifyPageUp(o, n, c); }
  void NotifyHome(CqvListItem* o, CqvListItem* n, int c) override { combo_->NotifyHome(o, n, c); }
  void NotifyEnd(CqvListItem* o, CqvListItem* n, int c) override { combo_->NotifyEnd(o, n, c); }
  void NotifyTrack(CqvListItem* o, CqvListItem* n, int c) override { combo_->NotifyTrack(o, n, c); }
  void NotifyDblClk(CqvListItem* o, CqvListItem* n, int c) override { combo_->NotifyDblClk(o, n, c); }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
  bool OverBar(int x, int y, POINT* inBar) const;

  CQvDropListView view_;
  CQvDropListEvents* combo_;
  HWND comboWindow_;
  HTKCONTEXT context_ = nullptr;
  HTKFONT font_ = nullptr;
};
