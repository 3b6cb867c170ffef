// The bitmap list control: resource bitmaps in the bitmap list view, its current item through
// dispatch methods, Enter and double clicks as DblClick.
#include "qvkit/qvbitmaplist10.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "qvkit/qvbutton.h"
#include "qvkit/qvlistbox10.h"
#include "qvkit/qvpersist.h"
#include "qvkit/qvutil.h"
#include "user/controls.h"
#include "user/imm.h"
#include "user/user.h"

#define QV_BLEVENT_DBLCLICK 1
#define QV_BLEVENT_SELCHANGE 2

PLBitmapList10::PLBitmapList10() : view_(nullptr, this) {
  Core().SetPersistsVersion(true);
}

PLBitmapList10::~PLBitmapList10() { view_.ResetContent(); }

COLORREF PLBitmapList10::Color(int index) {
  if (index != 0) return GetSysColor(COLOR_WINDOWTEXT);
  const bool enabled = !m_hWnd || ::IsWindowEnabled(m_hWnd);
  return GetSysColor(enabled && view_.Count() ? COLOR_BTNFACE : COLOR_WINDOW);
}

void PLBitmapList10::FireEvent(int, int number) {
  if (!m_hWnd) return;
  const BYTE types[] = {VT_I4, 0};
  QvEventArg args[] = {QvEventArg::Number(number)};
  CQvCtrlWnd::FireEvent(QV_BLEVENT_DBLCLICK, types, args);
}

void PLBitmapList10::CurrentChanged(int oldPosition, int newPosition) {
  if (!m_hWnd || oldPosition < 0 || newPosition < 0) return;
  const BYTE types[] = {VT_I4, 0};
  QvEventArg args[] = {QvEventArg::Number(newPosition + 1)};
  CQvCtrlWnd::FireEvent(QV_BLEVENT_SELCHANGE, types, args);
}

bool PLBitmapList10::AddBitmap(UINT id) {
  if (!id) return true;
  LPCSTR name = MAKEINTRESOURCEA(id);
  HINSTANCE module = QvFindResourceModule(name, RT_BITMAP);
  HRSRC found = module ? FindResourceA(module, name, RT_BITMAP) : nullptr;
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const auto* data = loaded ? static_cast<const BITMAPINFO*>(LockResource(loaded)) : nullptr;
  if (!data) return false;
  auto* item = new CqvBitmapListItem(data);
  view_.Append(item);
  if (view_.Count() == 1 && !view_.Current()) view_.SetCurIndex(0);
  return true;
}

HRESULT PLBitmapList10::CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  if (id == 2) {
    out->value = view_.wantVScroll;
    return S_OK;
  }
  return CQvCtrlWnd::CtrlGetProperty(id, vt, out);
}

HRESULT PLBitmapList10::CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  if (id == 2) {
    const int want = in.value ? 1 : 0;
    if (want != view_.wantVScroll) {
      view_.SetVScroll(want);
      if (m_hWnd) view_.InvalidateItemArea(TRUE);
    }
    return S_OK;
  }
  return CQvCtrlWnd::CtrlSetProperty(id, vt, in);
}

HRESULT PLBitmapList10::CtrlInvoke(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret, const BYTE* argTypes,
                                   const QvPropValue* args) {
  switch (id) {
    case 7:
      if (ret) {
        const int index = view_.GetCurIndex();
        ret->value = index >= 0 && index < view_.Count() ? index + 1 : 0;
      }
      return S_OK;
    case 8:
      if (args && view_.Count()) {
        const int index = args[0].value - 1;
        if (index >= -1 && index < view_.Count()) view_.SetCurIndex(index);
      }
      return S_OK;
    case 9:
      if (ret) ret->value = view_.Count();
      return S_OK;
    default: return CQvCtrlWnd::CtrlInvoke(id, flags, retType, ret, argTypes, args);
  }
}

HRESULT PLBitmapList10::CtrlDoPropExchange(CQvPropReader& in) {
  HRESULT hr = CQvCtrlWnd::CtrlDoPropExchange(in);
  if (FAILED(hr)) return hr;
  // Ambient, FocusWidth and LostFocusWidth are read and dropped.
  uint8_t ambient = 1, bar = 1;
  uint32_t focusWidth = 0, lostFocusWidth = 0;
  if (!in.U8(&ambient) || !in.U32(&focusWidth) || !in.U32(&lostFocusWidth) || !in.U8(&bar)) return E_FAIL;
  view_.wantVScroll = bar ? 1 : 0;
  return S_OK;
}

HRESULT PLBitmapList10::CtrlStorePropExchange(CQvPropWriter& out) { return CQvCtrlWnd::CtrlStorePropExchange(out); }

BOOL PLBitmapList10::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && view_.Current()) {
    // As in the list box: a loop nested in the handler took messages, so the key is handled.
    const uint64_t taken = pel::user::RetrievedMessageCount();
    view_.OnEnter();
    if (pel::user::RetrievedMessageCount() != taken) return TRUE;
  }
  return CQvCtrlWnd::PreTranslateMessage(msg);
}

void PLBitmapList10::SetUp() {
  view_.SetHwnd(m_hWnd);
  ImmAssociateContext(m_hWnd, nullptr);
  Core().eventMask = 0xFF;
}

void PLBitmapList10::PreSubclassWindow() {
  SetUp();
  view_.OnSize();
  CQvCtrlWnd::PreSubclassWindow();
}

LRESULT PLBitmapList10::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  auto base = [&] { return CQvCtrlWnd::WindowProc(msg, wParam, lParam); };
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  if (QvListPressMessage(view_, msg, wParam, lParam, state)) return base();
  switch (msg) {
    case QV_BL_ADDBITMAPS: {
      const UINT a = LOWORD(wParam), b = LOWORD(lParam);
      bool all = true;
      for (UINT id = std::min(a, b); id <= std::max(a, b); ++id) all = AddBitmap(id) && all;
      return all ? TRUE : FALSE;
    }
    case WM_CREATE: {
      if (base() == -1) return -1;
      SetUp();
      return 0;
    }
    case WM_SIZE: return QvListSized(view_, base());
    case WM_PAINT:
      QvPaintClient(m_hWnd, [this](HDC dc, const RECT& client, const RECT& area) {
        if (view_.Count() && !view_.Layout()->FirstVisible() && view_.Layout()->HasCells())
          view_.Layout()->EnsureVisible(view_.ItemAt(0));
        view_.Paint(dc, client, area);
      });
      return 0;
    case WM_KEYDOWN:
      view_.OnKeyDown(UINT(wParam));
      return base();
    case WM_GETDLGCODE: return DLGC_WANTARROWS | (base() & DLGC_WANTCHARS);
    case WM_LBUTTONDBLCLK:
      state |= 2;
      if (view_.OnLButtonDblClk(x, y)) {
        if (view_.Current()) FireEvent(QV_BLEVENT_DBLCLICK, view_.Position(view_.Current()) + 1);
        QvNotifyListDblClk(m_hWnd);
      }
      return base();
    case WM_VSCROLL:
      view_.ScrollBars()->OnScroll(true, LOWORD(wParam), short(HIWORD(wParam)));
      return base();
    case WM_MOUSEWHEEL: QvScrollByWheel(view_.ScrollBars(), wParam); return 1;
    case WM_TIMER:
      view_.OnTimer(wParam);
      return base();
    case WM_SETFOCUS: {
      LRESULT r = base();
      ::InvalidateRect(m_hWnd, nullptr, TRUE);
      return r;
    }
    case WM_KILLFOCUS: {
      LRESULT r = base();
      state &= ~2u;
      view_.OnCancel();
      ::InvalidateRect(m_hWnd, nullptr, TRUE);
      return r;
    }
    case WM_ENABLE: {
      LRESULT r = base();
      if (HWND bar = view_.ScrollBars()->GetScrollBar(1); bar && ::IsWindowVisible(bar)) ::EnableWindow(bar, wParam != 0);
      return r;
    }
    case WM_PALETTECHANGED: ::InvalidateRect(m_hWnd, nullptr, TRUE); return base();
    default: return base();
  }
}
