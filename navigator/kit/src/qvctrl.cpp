// The control core: stock properties, invocation, the control map and the core's window
// handling.
#include "qvkit/qvctrl.h"

#include <cstring>

#include "framekit/memfile.h"
#include "qvkit/qvregistry.h"
#include "win32/codepage.h"
#include "win32/strings.h"

CQvCtrlMapType& QvCtrlMap() {
  static CQvCtrlMapType map;
  return map;
}

IQvCtrl* QvFindCtrlByHwnd(HWND hwnd) {
  IQvCtrl* ctrl = nullptr;
  if (!hwnd || !QvCtrlMap().Lookup(hwnd, ctrl)) return nullptr;
  return ctrl;
}

CQvCtrlCore::CQvCtrlCore(CWnd* ownerWnd)
    : owner(ownerWnd), backColor(GetSysColor(COLOR_WINDOW)), foreColor(GetSysColor(COLOR_WINDOWTEXT)) {}

CQvCtrlCore::~CQvCtrlCore() {
  DetachWindow();
}

namespace {
HWND Hwnd(CWnd* w) { return w ? w->m_hWnd : nullptr; }

void SetStyleBit(HWND hwnd, int index, DWORD bit, bool on) {
  DWORD style = DWORD(GetWindowLongA(hwnd, index));
  DWORD next = on ? style | bit : style & ~bit;
  if (next == style) return;
  SetWindowLongA(hwnd, index, LONG(next));
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
}
}  // namespace

void CQvCtrlCore::Repaint() {
  if (HWND h = Hwnd(owner); h && IsWindow(h)) InvalidateRect(h, nullptr, TRUE);
}

HRESULT CQvCtrlCore::GetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  return OnGetProperty(id, vt, out);
}

HRESULT CQvCtrlCore::OnGetProperty(DISPID id, VARTYPE, QvPropValue* out) {
  if (!out) return E_POINTER;
  HWND h = Hwnd(owner);
  switch (id) {
    case QV_DISPID_BACKCOLOR:
      out->value = int32_t(backColor);
      return S_OK;
    case QV_DISPID_FORECOLOR:
      out->value = int32_t(foreColor);
      return S_OK;
    case QV_DISPID_BORDERSTYLE:
      out->value = h && (GetWindowLongA(h, GWL_STYLE) & WS_BORDER) ? 1 : 0;
      return S_OK;
    case QV_DISPID_ENABLED:
      out->value = h && (GetWindowLongA(h, GWL_STYLE) & WS_DISABLED) ? 0 : 1;
      return S_OK;
    case QV_DISPID_TEXT:
    case QV_DISPID_CAPTION:
      if (h) owner->GetWindowText(text);
      out->text = text;
      return S_OK;
    case QV_DISPID_APPEARANCE:
      out->value = h && (GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) ? 1 : 0;
      return S_OK;
    default:
      return E_INVALIDARG;
  }
}

HRESULT CQvCtrlCore::SetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  return SetPropertyV(id, vt, in);
}

HRESULT CQvCtrlCore::SetPropertyV(DISPID id, VARTYPE, const QvPropValue& in) {
  HWND h = Hwnd(owner);
  switch (id) {
    case QV_DISPID_BACKCOLOR:
    case QV_DISPID_FORECOLOR: {
      // Stored as given: a system colour stays a system colour until drawn.
      COLORREF& c = id == QV_DISPID_BACKCOLOR ? backColor : foreColor;
      if (c != COLORREF(in.value)) {
        c = COLORREF(in.value);
        Repaint();
      }
      return S_OK;
    }
    case QV_DISPID_BORDERSTYLE:
    case QV_DISPID_APPEARANCE:
      if (h) {
        bool on = (in.value & 0xFFFF) != 0;
        if (id == QV_DISPID_BORDERSTYLE)
          SetStyleBit(h, GWL_STYLE, WS_BORDER, on);
        else
          SetStyleBit(h, GWL_EXSTYLE, WS_EX_CLIENTEDGE, on);
        Repaint();
      }
      return S_OK;
    case QV_DISPID_ENABLED:
      if (h && bool(IsWindowEnabled(h)) != (in.value != 0)) {
        EnableWindow(h, in.value != 0);
        Repaint();
      }
      return S_OK;
    case QV_DISPID_TEXT:
    case QV_DISPID_CAPTION:
      if (std::strcmp(text, in.text) == 0) return S_OK;
      if (h) SetWindowTextA(h, in.text);
      text = in.text;
      Repaint();
      return S_OK;
    default:
      return E_INVALIDARG;
  }
}

HRESULT CQvCtrlCore::InvokeHelper(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret,
                                  const BYTE* argTypes, const QvPropValue* args) {
  return InvokeHelperV(id, flags, retType, ret, argTypes, args);
}

HRESULT CQvCtrlCore::InvokeHelperV(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret,
                                   const BYTE* argTypes, const QvPropValue* args) {
  switch (flags) {
    case DISPATCH_METHOD:
      if (id == QV_DISPID_DOCLICK)
        FireClick();
      else if (id == QV_DISPID_REFRESH)
        Repaint();
      else
        return E_INVALIDARG;
      return S_OK;
    case DISPATCH_PROPERTYGET:
      if (argTypes && *argTypes) return E_INVALIDARG;
      return OnGetProperty(id, retType, ret);
    case DISPATCH_PROPERTYPUT:
      if (!argTypes || !argTypes[0] || argTypes[1] || !args) return E_INVALIDARG;
      return SetPropertyV(id, argTypes[0], args[0]);
    default:
      return E_INVALIDARG;
  }
}

HRESULT QvSerializeFromRecord(IQvCtrl* ctrl, std::span<const uint8_t> record) {
  if (!ctrl) return E_POINTER;
  framekit::MemoryFile file(record);
  CArchive archive(&file, CArchive::load, 4096);
  return ctrl->Serialize(archive);
}

HRESULT CQvCtrlCore::Serialize(CArchive& archive) {
  if (archive.IsStoring()) {
    CQvPropWriter out;
    out.U32(0);  // no licence key
    HRESULT hr = StorePropExchange(out);
    // Nothing reaches the archive unless the whole exchange was written.
    if (SUCCEEDED(hr)) archive.Write(out.data().data(), UINT(out.data().size()));
    return hr;
  }
  // What is left of the archive: a memory file's bytes, so it ends.
  std::vector<uint8_t> record;
  uint8_t chunk[4096];
  for (UINT got; (got = archive.Read(chunk, sizeof chunk)) > 0;) record.insert(record.end(), chunk, chunk + got);
  CQvPropReader in(record);
  if (!QvSkipLicence(in)) return E_INVALIDARG;
  HRESULT hr = DoPropExchange(in);
  if (SUCCEEDED(hr)) Repaint();
  return hr;
}

HRESULT CQvCtrlCore::DoPropExchange(CQvPropReader& in) {
  QvStockProps p;
  HRESULT hr = QvReadStockProps(in, persistsVersion, &p);
  if (SUCCEEDED(hr)) ApplyStockProps(p);
  return hr;
}

HRESULT CQvCtrlCore::StorePropExchange(CQvPropWriter& out) {
  QvStockProps p;
  CollectStockProps(&p);
  return QvWriteStockProps(out, persistsVersion, p);
}

void CQvCtrlCore::CollectStockProps(QvStockProps* p) const {
  *p = QvStockProps{};
  p->version = persistedVersion;
  p->extentX = extentX;
  p->extentY = extentY;
  p->mask = stockMask;
  p->text = static_cast<LPCSTR>(text);
  p->foreColor = foreColor;
  p->backColor = backColor;
  p->font = fontHolder.Description();
  p->borderStyle = borderStyle_;
  p->enabled = enabled_;
  p->appearance = appearance_;
  if (HWND h = Hwnd(owner)) {
    p->borderStyle = (GetWindowLongA(h, GWL_STYLE) & WS_BORDER) ? 1 : 0;
    p->enabled = IsWindowEnabled(h) ? 1 : 0;
    p->appearance = (GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) ? 1 : 0;
  }
}

void CQvCtrlCore::ApplyStockProps(const QvStockProps& p) {
  persistedVersion = p.version;
  extentX = p.extentX;
  extentY = p.extentY;
  stockMask = p.mask;
  HWND h = Hwnd(owner);
  if (p.mask & (QV_STOCK_CAPTION | QV_STOCK_TEXT)) {
    text = p.text.c_str();
    if (h) SetWindowTextA(h, text);
  }
  if (p.mask & QV_STOCK_FORECOLOR) foreColor = p.foreColor;
  if (p.mask & QV_STOCK_BACKCOLOR) backColor = p.backColor;
  if (p.mask & QV_STOCK_FONT) fontHolder.SetDescription(p.font);
  if (p.mask & QV_STOCK_BORDERSTYLE) borderStyle_ = p.borderStyle;
  if (p.mask & QV_STOCK_ENABLED) enabled_ = p.enabled;
  if (p.mask & QV_STOCK_APPEARANCE) appearance_ = p.appearance;
  if ((p.mask & QV_STOCK_BORDERSTYLE) && h) SetStyleBit(h, GWL_STYLE, WS_BORDER, p.borderStyle != 0);
  if ((p.mask & QV_STOCK_ENABLED) && h) EnableWindow(h, p.enabled != 0);
  if ((p.mask & QV_STOCK_APPEARANCE) && h)
    SetStyleBit(h, GWL_EXSTYLE, WS_EX_CLIENTEDGE, p.appearance != 0);
}

HRESULT CQvCtrlCore::AttachWindow(HWND hwnd) {
  if (!hwnd || hwnd != Hwnd(owner)) return E_INVALIDARG;
  QvCtrlMap().SetAt(hwnd, this);
  attached_ = hwnd;
  return S_OK;
}

HRESULT CQvCtrlCore::DetachWindow() {
  HWND h = Hwnd(owner) ? Hwnd(owner) : attached_;
  IQvCtrl* entered = nullptr;
  if (h && QvCtrlMap().Lookup(h, entered) && entered == this) QvCtrlMap().RemoveKey(h);
  attached_ = nullptr;
  return S_OK;
}

LRESULT CQvCtrlCore::OnMnemonic(MSG*) { return 0; }
int CQvCtrlCore::GetInputKind() { return 0; }

void QvBuildCtrlEvent(DISPID id, const BYTE* types, std::span<const QvEventArg> args,
                      QvCtrlEvent* out) {
  *out = QvCtrlEvent{};
  out->dispid = id;
  out->params = &out->block;
  size_t n = types ? std::strlen(reinterpret_cast<const char*>(types)) : 0;
  if (!n) return;
  auto* vars = new VARIANTARG[n]();
  size_t used = 0;
  for (size_t i = 0; i < n; ++i) {
    VARIANTARG& v = vars[n - 1 - i];
    BYTE t = types[i];
    const QvEventArg* a = used < args.size() ? &args[used] : nullptr;
    if (!a) continue;
    if (t & 0x40) {
      VARTYPE base = VARTYPE(t & ~0x40);
      if (base < VT_I2 || base > VT_UNKNOWN) continue;
      v.vt = VARTYPE(VT_BYREF | base);
      v.byref = a->ref;
      ++used;
      continue;
    }
    switch (t) {
      case VT_I2:
        v.vt = VT_I2, v.iVal = SHORT(a->number);
        break;
      case VT_BOOL:
        v.vt = VT_BOOL, v.boolVal = VARIANT_BOOL(a->number);
        break;
      case VT_I4:
      case VT_ERROR:
        v.vt = t, v.lVal = LONG(a->number);
        break;
      case VT_R4:
        v.vt = VT_R4, v.fltVal = FLOAT(a->real);
        break;
      case VT_R8:
      case VT_DATE:
        v.vt = t, v.dblVal = a->real;
        break;
      case VT_CY:
        v.vt = VT_CY, v.cyVal.int64 = a->number;
        break;
      case VT_DISPATCH:
      case VT_UNKNOWN:
        v.vt = t, v.punkVal = static_cast<IUnknown*>(a->ref);
        break;
      case VT_BSTR:
      case 14:
        v.vt = VT_BSTR, v.bstrVal = pel::com::BstrFromCp932(a->text ? a->text : "");
        break;
      default:
        continue;  // an empty VARIANT that takes nothing
    }
    ++used;
  }
  out->block.rgvarg = vars;
  out->block.cArgs = UINT(n);
}

void QvFreeCtrlEvent(QvCtrlEvent* event) {
  DISPPARAMS& b = event->block;
  for (UINT i = 0; i < b.cArgs; ++i)
    if (b.rgvarg[i].vt == VT_BSTR) SysFreeString(b.rgvarg[i].bstrVal);
  delete[] b.rgvarg;
  b.rgvarg = nullptr;
  b.cArgs = 0;
}

void CQvCtrlCore::FireEvent(DISPID id, const BYTE* types, std::span<const QvEventArg> args) {
  HWND h = Hwnd(owner);
  CWnd* parent = h ? CWnd::FromHandlePermanent(GetParent(h)) : nullptr;
  if (!parent) return;
  QvCtrlEvent event;
  QvBuildCtrlEvent(id, types, args, &event);
  parent->OnCmdMsg(UINT(GetDlgCtrlID(h)), QV_EVENT_CODE, &event, nullptr);
  QvFreeCtrlEvent(&event);
}

void CQvCtrlCore::FireClick() { FireEvent(-600); }

namespace {
int ShiftState() {
  return (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
         (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}
constexpr DWORD kMouseEvents = QV_EVENT_CLICK | QV_EVENT_DBLCLICK | QV_EVENT_MOUSEDOWN | QV_EVENT_MOUSEUP;
}  // namespace

LRESULT CQvCtrlCore::CallDefault(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND h = Hwnd(owner);
  return h ? DefWindowProcA(h, msg, wParam, lParam) : 0;
}

void CQvCtrlCore::FireMouse(DISPID id, DWORD buttons, LPARAM lParam) {
  const BYTE types[] = {VT_I2, VT_I2, VT_I4, VT_I4, 0};
  QvEventArg args[] = {QvEventArg::Number(buttons), QvEventArg::Number(ShiftState()),
                       QvEventArg::Number(SHORT(LOWORD(lParam))), QvEventArg::Number(SHORT(HIWORD(lParam)))};
  FireEvent(id, types, args);
}

LRESULT CQvCtrlCore::ButtonDown(DWORD button, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND h = Hwnd(owner);
  bool noFocus = (eventMask & QV_EVENT_NOFOCUS) != 0;
  if (button == 1 && !noFocus) SetFocus(h);
  if (eventMask & kMouseEvents) {
    if (!buttonsDown && !noFocus) SetCapture(h);
    buttonsDown |= button;
    if (eventMask & QV_EVENT_MOUSEDOWN) FireMouse(-605, button, lParam);
    clickSuppressed &= ~button;
  }
  if (Hwnd(owner) != h) return 0;
  return CallDefault(msg, wParam, lParam);
}

LRESULT CQvCtrlCore::ButtonUp(DWORD button, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND h = Hwnd(owner);
  if (!(buttonsDown & button)) return CallDefault(msg, wParam, lParam);
  buttonsDown &= ~button;
  if (eventMask & QV_EVENT_MOUSEUP) FireMouse(-607, button, lParam);
  if (Hwnd(owner) != h) return 0;
  RECT rc{};
  GetClientRect(h, &rc);
  POINT pt{SHORT(LOWORD(lParam)), SHORT(HIWORD(lParam))};
  if ((eventMask & QV_EVENT_CLICK) && !(clickSuppressed & button) && PtInRect(&rc, pt)) FireClick();
  clickSuppressed &= ~button;
  if (Hwnd(owner) != h) return 0;
  CallDefault(msg, wParam, lParam);
  if (!buttonsDown && !(eventMask & QV_EVENT_NOFOCUS)) ReleaseCapture();
  return 0;
}

LRESULT CQvCtrlCore::DoubleClick(DWORD button, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND h = Hwnd(owner);
  if (eventMask & kMouseEvents) {
    if (!(eventMask & QV_EVENT_NOFOCUS)) SetCapture(h);
    buttonsDown |= button;
    if (eventMask & QV_EVENT_DBLCLICK) {
      FireEvent(-601);
      clickSuppressed |= button;
    }
  }
  if (Hwnd(owner) != h) return 0;
  return CallDefault(msg, wParam, lParam);
}

LRESULT CQvCtrlCore::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg && msg == QV_WM_GETIQVCTRL) return reinterpret_cast<LRESULT>(static_cast<IQvCtrl*>(this));
  HWND h = Hwnd(owner);
  switch (msg) {
    case WM_SETFONT: {
      auto font = reinterpret_cast<HFONT>(wParam);
      bool handOver = false;
      if (fontHolder.HasRealizedFont()) {
        // The holder's own font passes to the control, which deletes it when replaced.
        handOver = fontHolder.RealizedFont() == font;
        fontHolder.ReleaseFont(!handOver);
      }
      if (handOver) ownedFont_.reset(font);
      else if (ownedFont_.get() != font) ownedFont_.reset();
      fontHandle = font;
      Repaint();
      return 0;
    }
    case WM_GETFONT:
      if (!fontHandle && h) {
        RECT rc{};
        GetClientRect(h, &rc);
        HFONT f = fontHolder.GetFontHandle(rc.bottom - rc.top, extentY);
        SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(f), 0);
      }
      return reinterpret_cast<LRESULT>(fontHandle);
    case WM_NCDESTROY:
      DetachWindow();
      return CallDefault(msg, wParam, lParam);
    case WM_GETDLGCODE: {
      LRESULT r = CallDefault(msg, wParam, lParam);
      return (eventMask & QV_EVENT_KEYPRESS) ? r | DLGC_WANTCHARS : r;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      bool down = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
      if (eventMask & (down ? QV_EVENT_KEYDOWN : QV_EVENT_KEYUP)) {
        SHORT key = SHORT(wParam);
        const BYTE types[] = {0x42, VT_I2, 0};
        QvEventArg args[] = {QvEventArg::Ref(&key), QvEventArg::Number(ShiftState())};
        FireEvent(down ? -602 : -604, types, args);
        if (key == 0 || Hwnd(owner) != h) return 0;
      }
      return CallDefault(msg, wParam, lParam);
    }
    case WM_CHAR: {
      bool lead = wParam < 0x100 && IsDBCSLeadByte(BYTE(wParam));
      if (eventMask & QV_EVENT_KEYPRESS) {
        SHORT ch = SHORT(wParam);
        MSG next{};
        // The trail byte waits in the queue as the next character of this window.
        if (lead && PeekMessageA(&next, h, WM_CHAR, WM_CHAR, PM_NOREMOVE))
          ch = SHORT((wParam & 0xFF) << 8 | (next.wParam & 0xFF));
        const BYTE types[] = {0x42, 0};
        QvEventArg args[] = {QvEventArg::Ref(&ch)};
        FireEvent(-603, types, args);
        if (ch == 0 || Hwnd(owner) != h) return 0;
      }
      CallDefault(msg, wParam, lParam);
      if (lead && Hwnd(owner) == h) {
        char cls[10] = {};
        GetClassNameA(h, cls, sizeof cls);
        bool keepsTrail = _stricmp(cls, "Edit") == 0 || _stricmp(cls, "ListBox") == 0 ||
                          _stricmp(cls, "ComboBox") == 0;
        MSG next{};
        if (!keepsTrail) PeekMessageA(&next, h, WM_CHAR, WM_CHAR, PM_REMOVE);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (eventMask & QV_EVENT_MOUSEMOVE) {
        FireMouse(-606, buttonsDown, lParam);
        if (Hwnd(owner) != h) return 0;
      }
      return CallDefault(msg, wParam, lParam);
    case WM_LBUTTONDOWN:
      return ButtonDown(1, msg, wParam, lParam);
    case WM_RBUTTONDOWN:
      return ButtonDown(2, msg, wParam, lParam);
    case WM_MBUTTONDOWN:
      return ButtonDown(4, msg, wParam, lParam);
    case WM_LBUTTONUP:
      return ButtonUp(1, msg, wParam, lParam);
    case WM_RBUTTONUP:
      return ButtonUp(2, msg, wParam, lParam);
    case WM_MBUTTONUP:
      return ButtonUp(4, msg, wParam, lParam);
    case WM_LBUTTONDBLCLK:
      return DoubleClick(1, msg, wParam, lParam);
    case WM_RBUTTONDBLCLK:
      return DoubleClick(2, msg, wParam, lParam);
    case WM_MBUTTONDBLCLK:
      if (buttonsDown & 4) return ButtonUp(4, msg, wParam, lParam);
      return DoubleClick(4, msg, wParam, lParam);
    default:
      return CallDefault(msg, wParam, lParam);
  }
}

// ---- the window-forwarding core and the window base

CQvWndCtrlCore::CQvWndCtrlCore(CQvCtrlWnd* wnd) : CQvCtrlCore(wnd), wnd_(wnd) {}

// The control's answer goes back as it is: an unknown id stays refused.
HRESULT CQvWndCtrlCore::OnGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  return wnd_->CtrlGetProperty(id, vt, out);
}
HRESULT CQvWndCtrlCore::SetPropertyV(DISPID id, VARTYPE vt, const QvPropValue& in) {
  return wnd_->CtrlSetProperty(id, vt, in);
}
HRESULT CQvWndCtrlCore::InvokeHelperV(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret,
                                      const BYTE* argTypes, const QvPropValue* args) {
  return wnd_->CtrlInvoke(id, flags, retType, ret, argTypes, args);
}
LRESULT CQvWndCtrlCore::OnMnemonic(MSG* msg) { return wnd_->CtrlOnMnemonic(msg); }
int CQvWndCtrlCore::GetInputKind() { return wnd_->CtrlGetInputKind(); }
HRESULT CQvWndCtrlCore::DoPropExchange(CQvPropReader& in) { return wnd_->CtrlDoPropExchange(in); }
HRESULT CQvWndCtrlCore::StorePropExchange(CQvPropWriter& out) {
  return wnd_->CtrlStorePropExchange(out);
}

CQvCtrlWnd::CQvCtrlWnd() : core_(this) {}

CQvCtrlWnd::~CQvCtrlWnd() { core_.DetachWindow(); }

LRESULT CQvWndCtrlCore::CallDefault(UINT msg, WPARAM wParam, LPARAM lParam) {
  return wnd_->SuperDefWindowProc(msg, wParam, lParam);
}

void CQvCtrlWnd::PreSubclassWindow() {
  core_.fontHandle = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
  core_.AttachWindow(m_hWnd);
}

BOOL CQvCtrlWnd::SubclassCtrl(HWND hwnd) { return hwnd && SubclassWindow(hwnd); }

LRESULT CQvCtrlWnd::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  return core_.WindowProc(msg, wParam, lParam);
}
