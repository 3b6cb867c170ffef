// The shared machinery of the controls bound to system list and combo boxes, and the list base.
#include "qvkit/qvstdlist.h"

#include <string>

#include "gdi/owned.h"
#include "ivralib/ivralib.h"
#include "win32/system.h"

int QvFontTextHeight(HFONT font) {
  pel::gdi::MemoryDC dcOwner(::CreateCompatibleDC(nullptr));
  HDC dc = dcOwner.get();
  HGDIOBJ old = ::SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICA tm{};
  ::GetTextMetricsA(dc, &tm);
  ::SelectObject(dc, old);
  return tm.tmHeight > 0 ? int(tm.tmHeight) : 13;
}

bool QvOldComboField() {
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  if (!::GetVersionExA(&v)) return false;
  // The Windows 95 family and NT 4 or later draw the flat field.
  return v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion < 4;
}

QvItemColours QvListItemColours(bool enabled, bool selected) {
  if (!enabled)
    return {::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW), ::GetSysColor(COLOR_GRAYTEXT)};
  if (selected) return {::GetSysColor(COLOR_HIGHLIGHT), ::GetSysColor(COLOR_HIGHLIGHTTEXT)};
  return {::GetSysColor(COLOR_WINDOW), ::GetSysColor(COLOR_WINDOWTEXT)};
}

QvItemColours QvComboItemColours(bool enabled, bool selected, bool oldField) {
  if (!enabled) return {::GetSysColor(oldField ? COLOR_WINDOW : COLOR_BTNFACE), ::GetSysColor(COLOR_GRAYTEXT)};
  return QvListItemColours(true, selected);
}

void QvFillItem(HDC dc, const RECT& rc, COLORREF colour) {
  pel::gdi::UniqueBrush brush(::CreateSolidBrush(colour));
  RECT r{rc.left, rc.top, rc.right + 1, rc.bottom + 1};
  ::FillRect(dc, &r, brush.get());
}

void QvItemFocus(HDC dc, RECT rc, int grow) {
  ::InflateRect(&rc, grow, grow);
  int rop = ::SetROP2(dc, R2_XORPEN);
  COLORREF text = ::SetTextColor(dc, RGB(255, 255, 255));
  ::DrawFocusRect(dc, &rc);
  ::SetTextColor(dc, text);
  ::SetROP2(dc, rop);
}

PKCTX CQvSharedPaintContext::Acquire() {
  if (users_++ == 0) ctx_ = PK_CreateContext(nullptr);
  return ctx_;
}

void CQvSharedPaintContext::Release() {
  if (users_ <= 0) return;
  if (--users_ == 0 && ctx_) {
    PK_DestroyContext(ctx_);
    ctx_ = nullptr;
  }
}

namespace {
CString BoxItemText(HWND box, UINT lengthMsg, UINT textMsg, int index) {
  LRESULT n = ::SendMessageA(box, lengthMsg, WPARAM(index), 0);
  if (n < 0) return CString();
  std::string s(size_t(n) + 1, '\0');
  ::SendMessageA(box, textMsg, WPARAM(index), reinterpret_cast<LPARAM>(s.data()));
  return CString(s.c_str());
}
}  // namespace

CString QvListItemText(HWND list, int index) { return BoxItemText(list, LB_GETTEXTLEN, LB_GETTEXT, index); }
CString QvComboItemText(HWND combo, int index) { return BoxItemText(combo, CB_GETLBTEXTLEN, CB_GETLBTEXT, index); }

// ---- the shared base

CQvStdCtrlBase::CQvStdCtrlBase(uint32_t version, DWORD eventMask) : version_(version) {
  Core().eventMask = eventMask;
  Core().SetPersistsVersion(true);
}

int CQvStdCtrlBase::TextHeight() const {
  HFONT font = m_hWnd ? reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)) : nullptr;
  return QvFontTextHeight(font);
}

bool CQvStdCtrlBase::DrawnEnabled(const DRAWITEMSTRUCT* di) const {
  return m_hWnd && ::IsWindowEnabled(m_hWnd) && !(di->itemState & ODS_DISABLED);
}

void CQvStdCtrlBase::SwitchImeOff() {
  if (m_hWnd) IvrAssociateContext(m_hWnd, nullptr);
}

void CQvStdCtrlBase::PreSubclassWindow() {
  SwitchImeOff();
  CreateSetup();
  CQvCtrlWnd::PreSubclassWindow();
}

LRESULT CQvStdCtrlBase::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      LRESULT r = CQvCtrlWnd::WindowProc(msg, wParam, lParam);
      if (r == -1) return -1;
      SwitchImeOff();
      CreateSetup();
      return r;
    }
    case WM_SETFONT:
      // The system control measures and its edit field draws with the font too.
      SystemProc(msg, wParam, lParam);
      break;
  }
  return CQvCtrlWnd::WindowProc(msg, wParam, lParam);
}

BOOL CQvStdCtrlBase::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  switch (message) {
    case WM_COMMAND:
      OnNotifyCode(HIWORD(wParam));
      // The dialog still hears the notification.
      return FALSE;
    case WM_DRAWITEM:
      DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
      *result = TRUE;
      return TRUE;
    case WM_MEASUREITEM:
      if (!MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam))) return FALSE;
      *result = TRUE;
      return TRUE;
    default:
      if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
        return CtlColor(reinterpret_cast<HDC>(wParam), result);
      return FALSE;
  }
}

HRESULT CQvStdCtrlBase::CtrlDoPropExchange(CQvPropReader& in) {
  CQvPropReader peek = in;
  uint32_t stored = 0;
  if (!peek.U32(&stored)) return E_INVALIDARG;
  HRESULT hr = CQvCtrlWnd::CtrlDoPropExchange(in);
  if (FAILED(hr)) return hr;
  storedVersion_ = stored;
  if (stored == version_) {
    hr = LoadOwnProps(in);
    if (FAILED(hr)) return hr;
  }
  AfterLoad();
  return S_OK;
}

HRESULT CQvStdCtrlBase::CtrlStorePropExchange(CQvPropWriter& out) {
  // The record is always written in the type's own version.
  QvStockProps p;
  Core().CollectStockProps(&p);
  p.version = version_;
  HRESULT hr = QvWriteStockProps(out, true, p);
  if (SUCCEEDED(hr)) StoreOwnProps(out);
  return hr;
}

void CQvStdCtrlBase::FireInts(DISPID id, std::initializer_list<int> values) {
  BYTE types[8] = {};
  QvEventArg args[7];
  size_t n = 0;
  for (int v : values) {
    if (n == 7) break;
    types[n] = VT_I4;
    args[n++] = QvEventArg::Number(v);
  }
  FireEvent(id, types, std::span<const QvEventArg>(args, n));
}

void CQvStdCtrlBase::FireIndexText(DISPID id, int index, const char* text, int flag) {
  const BYTE withFlag[] = {VT_I4, VT_BSTR, VT_BOOL, 0};
  const BYTE plain[] = {VT_I4, VT_BSTR, 0};
  QvEventArg args[] = {QvEventArg::Number(index), QvEventArg::Text(text ? text : ""), QvEventArg::Number(flag ? -1 : 0)};
  FireEvent(id, flag < 0 ? plain : withFlag, args);
}

// ---- the list base

void CQvStdListCtrl::SetItemHeightFromFont() {
  if (m_hWnd) ::SendMessageA(m_hWnd, LB_SETITEMHEIGHT, 0, MAKELPARAM(TextHeight(), 0));
}
