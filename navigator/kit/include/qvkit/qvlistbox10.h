// PLListBox10: the kit's list box control over the list box view. It answers the system list
// box messages (positions in display order) and the kit control interface (1-based item
// numbers in order of addition); the view's model keeps both mappings.
#pragma once

#include <string>

#include "qvkit/qvctrl.h"
#include "qvkit/qvlistbox.h"

// A UTF-16 text added like LB_ADDSTRING.
#define QV_LB_ADDSTRINGW 0x0500

#define QV_LBEVENT_DBLCLICK 2
#define QV_LBEVENT_SELCHANGE 3
#define QV_LBEVENT_CHECKCHANGING 4
#define QV_LBEVENT_CHECKCHANGED 5
#define QV_LBEVENT_SEARCHTEXTCHANGE 6

// The wheel's lines (or a page per notch) on the pair's vertical operations.
void QvScrollByWheel(CQvScrollBarPair* bars, WPARAM wParam);
// LBN_DBLCLK to the control's parent.
void QvNotifyListDblClk(HWND control);
// The left button's press, drag and release for a list window that keeps "pressed" as bit 2 of
// `state`: the view sees moves only while the button is down. False for any other message.
bool QvListPressMessage(CQvListView& view, UINT msg, WPARAM wParam, LPARAM lParam, DWORD& state);

class PLListBox10 : public CQvCtrlWnd, public CQvListBoxOwner {
 public:
  PLListBox10();
  CQvListBoxView& View() { return view_; }
  // Draws the control into `rect` of a device context: the view with a window; without one (a
  // host drawing before creation) only the background and the frame.
  void Draw(HDC dc, const RECT& rect, const RECT& clip);

  // Direct operations of the alias wrapper; `position` is 1-based.
  CQvListBoxItem* AddItem(const WCHAR* text);
  CQvListBoxItem* InsertItem(const WCHAR* text, int position);
  // 1-based number of the current item, 0 when none is shown current.
  int ListIndex();

  HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;
  HRESULT CtrlInvoke(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret, const BYTE* argTypes,
                     const QvPropValue* args) override;
  HRESULT CtrlDoPropExchange(CQvPropReader& in) override;
  HRESULT CtrlStorePropExchange(CQvPropWriter& out) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;

  void CurrentChanged(int oldId, int newId) override;
  void SelectionShown(CQvListBoxItem* item, bool on) override;
  void CheckChanging(CQvListBoxItem* item, int state) override;
  void CheckChanged(CQvListBoxItem* item) override;
  void TypeAheadChanged(const WCHAR* text) override;

  DWORD state = 1;

 private:
  // What WM_CREATE sets up beyond the default creation; loading persisted data runs it again.
  void SetUpWindow();
  LRESULT ListMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool* handled);
  int Find(WPARAM start, LPARAM text, bool exact);
  int ItemRect(int position, RECT* rect);
  LRESULT ItemFromPoint(LPARAM point);
  void Clear();
  void SetItemEnabled(CQvListBoxItem* item, bool on);
  // The item into the first cell.
  void ScrollToTop(CQvListBoxItem* item);
  // Position of x among the column positions, -1 when absent.
  int ColumnIndexOf(int x) const;
  int WidestItem();
  // A text of the item changed: its cell, or the whole view when the extent grew.
  void TextChanged(CQvListBoxItem* item);
  void SetScrollBarSwitch(DWORD bit, bool on);
  void SetHorizontalScroll(bool on);
  void Repaint();
  CQvListBoxView view_;
  // The current item was set by the first addition, not by the user or a caller.
  bool implicitCurrent_ = false;
};
