// PLBitmapList10: the kit's bitmap list control over the bitmap list view. Bitmaps come from the
// resources by id (message QV_BL_ADDBITMAPS) and stay with their module; the control owns only
// the items.
#pragma once

#include "qvkit/qvbitmaplist.h"
#include "qvkit/qvctrl.h"

// wParam and lParam: the two ends of a range of bitmap ids, in either order.
#define QV_BL_ADDBITMAPS 0x00F7

class PLBitmapList10 : public CQvCtrlWnd, public CQvBitmapListOwner {
 public:
  PLBitmapList10();
  ~PLBitmapList10() override;
  CQvBitmapListView& View() { return view_; }

  // False when no module holds the bitmap or it cannot be loaded; id 0 adds nothing.
  bool AddBitmap(UINT id);

  COLORREF Color(int index) override;
  void FireEvent(int event, int number) override;
  void CurrentChanged(int oldPosition, int newPosition) override;

  HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;
  HRESULT CtrlInvoke(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret, const BYTE* argTypes,
                     const QvPropValue* args) override;
  HRESULT CtrlDoPropExchange(CQvPropReader& in) override;
  HRESULT CtrlStorePropExchange(CQvPropWriter& out) override;
  int CtrlGetInputKind() override { return 4; }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  // A window bound by subclassing gets the creation's set-up and a layout first.
  void PreSubclassWindow() override;

  DWORD state = 1;

 private:
  void SetUp();
  CQvBitmapListView view_;
};
