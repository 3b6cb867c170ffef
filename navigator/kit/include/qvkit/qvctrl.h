// The kit's control model: the in-process control interface IQvCtrl, its shared core
// CQvCtrlCore, the window-forwarding core CQvWndCtrlCore, the window base CQvCtrlWnd and the
// map from window handle to control. Property values and arguments travel typed (QvPropValue),
// never as addresses squeezed into 32-bit arguments.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <type_traits>

#include "com/oleauto.h"
#include "mfc/afxwnd.h"
#include "mfc/archive.h"
#include "gdi/owned.h"
#include "qvkit/qvfont.h"
#include "qvkit/qvmap.h"
#include "qvkit/qvpersist.h"
#include "user/imm.h"

// WM_PAINT for a control: `draw`(dc, client rectangle[, rectangle to paint]) between
// BeginPaint and EndPaint.
template <class F>
void QvPaintClient(HWND window, F draw) {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(window, &ps);
  RECT rc{};
  ::GetClientRect(window, &rc);
  if (dc) {
    if constexpr (std::is_invocable_v<F, HDC, const RECT&, const RECT&>)
      draw(dc, rc, ps.rcPaint);
    else
      draw(dc, rc);
  }
  ::EndPaint(window, &ps);
}

// WM_CREATE and WM_PAINT as the kit's drawn controls answer them: creation runs `base`, then,
// unless it failed, `setUp` and turns the input method off for the window; painting goes through
// `draw` as QvPaintClient does. True, with `result` set, for those two messages only.
template <class Base, class SetUp, class Draw>
bool QvCreateOrPaint(HWND window, UINT msg, Base base, SetUp setUp, Draw draw, LRESULT& result) {
  if (msg == WM_PAINT) {
    QvPaintClient(window, draw);
    result = 0;
    return true;
  }
  if (msg != WM_CREATE) return false;
  result = base();
  if (result != -1) {
    setUp();
    ImmAssociateContext(window, nullptr);
  }
  return true;
}

#define QV_DISPID_BACKCOLOR (-501)
#define QV_DISPID_BORDERSTYLE (-504)
#define QV_DISPID_FORECOLOR (-513)
#define QV_DISPID_ENABLED (-514)
#define QV_DISPID_TEXT (-517)
#define QV_DISPID_CAPTION (-518)
#define QV_DISPID_APPEARANCE (-520)
#define QV_DISPID_REFRESH (-550)
#define QV_DISPID_DOCLICK (-551)

// Stock event bits.
#define QV_EVENT_CLICK 0x01
#define QV_EVENT_DBLCLICK 0x02
#define QV_EVENT_KEYDOWN 0x04
#define QV_EVENT_KEYPRESS 0x08
#define QV_EVENT_KEYUP 0x10
#define QV_EVENT_MOUSEDOWN 0x20
#define QV_EVENT_MOUSEMOVE 0x40
#define QV_EVENT_MOUSEUP 0x80
#define QV_EVENT_NOFOCUS 0x80000000u

// One property value: a number (colours, 16-bit and 32-bit values) or a text (system code
// page). A by-reference argument (type byte 0x40 | VT_I4) carries in `ref` the
// address the method writes its answer to. Properties whose value is an address or a handle
// (a caller's record to fill or take from, a memory block handed out) use `pointer`, a slot of
// the address's own size.
struct QvPropValue {
  int32_t value = 0;
  CString text;
  int32_t* ref = nullptr;
  void* pointer = nullptr;
};

// A plain method call (flags exactly DISPATCH_METHOD) to one of `methods` is `call`(id): its
// number goes back through `ret`, and no number (arguments it needs are missing) is E_INVALIDARG.
// Every other call is `other`().
template <class Call, class Other>
HRESULT QvCallMethod(DISPID id, WORD flags, std::initializer_list<DISPID> methods, QvPropValue* ret, Call call,
                     Other other) {
  if (flags != DISPATCH_METHOD || std::find(methods.begin(), methods.end(), id) == methods.end()) return other();
  const std::optional<int> result = call(id);
  if (!result) return E_INVALIDARG;
  if (ret) ret->value = *result;
  return S_OK;
}

// One event argument, typed: the event's argument-type byte says which member is read.
// Bit 0x40 of a type byte passes `ref` by reference; type 14 and VT_BSTR take `text`
// (system code page); VT_I2/VT_BOOL the low 16 bits of `number`, VT_R8/VT_DATE `real`.
struct QvEventArg {
  int64_t number = 0;
  double real = 0;
  const char* text = nullptr;
  void* ref = nullptr;
  static QvEventArg Number(int64_t n) { QvEventArg a; a.number = n; return a; }
  static QvEventArg Real(double r) { QvEventArg a; a.real = r; return a; }
  static QvEventArg Text(const char* t) { QvEventArg a; a.text = t; return a; }
  static QvEventArg Ref(void* p) { QvEventArg a; a.ref = p; return a; }
};

// The record a control hands to its container for one event (through the parent's command
// routing with the control's id and the code QV_EVENT_CODE).
#define QV_EVENT_CODE (-2)
struct QvCtrlEvent {
  int kind = 0;
  DISPID dispid = 0;
  DISPPARAMS* params = nullptr;
  DISPPARAMS block{};
};
// Builds the record's arguments (last argument first); the caller frees them with
// QvFreeCtrlEvent. An unknown type byte gives an empty VARIANT and takes no argument; a type
// beyond the arguments given gives an empty VARIANT too.
void QvBuildCtrlEvent(DISPID id, const BYTE* types, std::span<const QvEventArg> args,
                      QvCtrlEvent* out);
void QvFreeCtrlEvent(QvCtrlEvent* event);

class IQvCtrl {
 public:
  virtual HRESULT GetProperty(DISPID id, VARTYPE vt, QvPropValue* out) = 0;
  virtual HRESULT OnGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) = 0;
  virtual HRESULT SetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) = 0;
  virtual HRESULT SetPropertyV(DISPID id, VARTYPE vt, const QvPropValue& in) = 0;
  // flags: DISPATCH_METHOD, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT; argTypes one VARTYPE
  // byte per argument in `args`.
  virtual HRESULT InvokeHelper(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret,
                               const BYTE* argTypes, const QvPropValue* args) = 0;
  virtual HRESULT InvokeHelperV(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret,
                                const BYTE* argTypes, const QvPropValue* args) = 0;
  // Runs the property exchange over the archive: a loading archive gives the persisted
  // properties of a DLGINIT record (the stock exchange); a storing one is given such a record
  // (no licence, then the exchange as StorePropExchange writes it).
  virtual HRESULT Serialize(CArchive& archive) = 0;
  virtual HRESULT AttachWindow(HWND hwnd) = 0;
  virtual HRESULT DetachWindow() = 0;
  virtual LRESULT OnMnemonic(MSG* msg) = 0;
  virtual int GetInputKind() = 0;
  virtual ~IQvCtrl() = default;
  virtual HRESULT DoPropExchange(CQvPropReader& in) = 0;
  // The writing half of DoPropExchange: what it writes, DoPropExchange reads back.
  virtual HRESULT StorePropExchange(CQvPropWriter& out) = 0;
};

using CQvCtrlMapType = CQvHashMap<HWND, IQvCtrl*, CQvHandleTraits<HWND>>;
CQvCtrlMapType& QvCtrlMap();
IQvCtrl* QvFindCtrlByHwnd(HWND hwnd);

// Loads a control from a DLGINIT record's data: the data in a memory file, a loading archive
// with a 4096-byte buffer over it, and the control's Serialize.
HRESULT QvSerializeFromRecord(IQvCtrl* ctrl, std::span<const uint8_t> record);

class CQvCtrlCore : public IQvCtrl {
 public:
  explicit CQvCtrlCore(CWnd* owner);
  ~CQvCtrlCore() override;

  HRESULT GetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT OnGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT SetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;
  HRESULT SetPropertyV(DISPID id, VARTYPE vt, const QvPropValue& in) override;
  HRESULT InvokeHelper(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret,
                       const BYTE* argTypes, const QvPropValue* args) override;
  HRESULT InvokeHelperV(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret,
                        const BYTE* argTypes, const QvPropValue* args) override;
  HRESULT Serialize(CArchive& archive) override;
  HRESULT AttachWindow(HWND hwnd) override;
  HRESULT DetachWindow() override;
  LRESULT OnMnemonic(MSG* msg) override;
  int GetInputKind() override;
  HRESULT DoPropExchange(CQvPropReader& in) override;
  HRESULT StorePropExchange(CQvPropWriter& out) override;

  // The core's window handling: the interface query first, fonts, stock events, the end of
  // the window; default handling through CallDefault.
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  virtual LRESULT CallDefault(UINT msg, WPARAM wParam, LPARAM lParam);

  // Persisted values applied as the stock exchange does (colours already translated).
  void ApplyStockProps(const QvStockProps& p);
  // The control's stock properties as it persists them: those of its mask, the window's state
  // where it has one.
  void CollectStockProps(QvStockProps* p) const;
  // Hands the event to the parent window's object (dropped when it has none).
  void FireEvent(DISPID id, const BYTE* types = nullptr, std::span<const QvEventArg> args = {});
  void FireClick();
  // Whether the control's persisted exchange begins with a version.
  void SetPersistsVersion(bool on) { persistsVersion = on; }

  CWnd* owner;
  DWORD stockMask = 0;
  int32_t extentX = 0, extentY = 0;
  COLORREF backColor, foreColor;
  CQvFontHolder fontHolder;
  HFONT fontHandle = nullptr;
  CString text;
  DWORD eventMask = 0;
  DWORD buttonsDown = 0, clickSuppressed = 0;

 protected:
  void Repaint();
  bool persistsVersion = false;
  uint32_t persistedVersion = 0;
  // Kept for a control without a window, where the window's state is not there to read.
  uint16_t borderStyle_ = 0, appearance_ = 0;
  uint8_t enabled_ = 1;

 private:
  HWND attached_ = nullptr;
  pel::gdi::UniqueFont ownedFont_;  // a font the holder realised for this control
  LRESULT ButtonDown(DWORD button, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT ButtonUp(DWORD button, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT DoubleClick(DWORD button, UINT msg, WPARAM wParam, LPARAM lParam);
  void FireMouse(DISPID id, DWORD buttons, LPARAM lParam);
};

class CQvCtrlWnd;

// The core of a CQvCtrlWnd: property access, invocation, mnemonics, input kind and the
// exchange go to the window's overridable operations.
class CQvWndCtrlCore : public CQvCtrlCore {
 public:
  explicit CQvWndCtrlCore(CQvCtrlWnd* wnd);
  HRESULT OnGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT SetPropertyV(DISPID id, VARTYPE vt, const QvPropValue& in) override;
  HRESULT InvokeHelperV(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret,
                        const BYTE* argTypes, const QvPropValue* args) override;
  LRESULT OnMnemonic(MSG* msg) override;
  int GetInputKind() override;
  HRESULT DoPropExchange(CQvPropReader& in) override;
  HRESULT StorePropExchange(CQvPropWriter& out) override;
  // The core's own operations, for the window's defaults.
  HRESULT BaseGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
    return CQvCtrlCore::OnGetProperty(id, vt, out);
  }
  HRESULT BaseSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
    return CQvCtrlCore::SetPropertyV(id, vt, in);
  }
  HRESULT BaseInvoke(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret,
                     const BYTE* argTypes, const QvPropValue* args) {
    return CQvCtrlCore::InvokeHelperV(id, flags, retType, ret, argTypes, args);
  }
  HRESULT BaseExchange(CQvPropReader& in) { return CQvCtrlCore::DoPropExchange(in); }
  HRESULT BaseStore(CQvPropWriter& out) { return CQvCtrlCore::StorePropExchange(out); }
  LRESULT CallDefault(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  CQvCtrlWnd* wnd_;
};

class CQvCtrlWnd : public CWnd {
 public:
  CQvCtrlWnd();
  ~CQvCtrlWnd() override;

  IQvCtrl* GetCtrl() { return &core_; }
  CQvWndCtrlCore& Core() { return core_; }

  virtual HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
    return core_.BaseGetProperty(id, vt, out);
  }
  virtual HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
    return core_.BaseSetProperty(id, vt, in);
  }
  virtual HRESULT CtrlInvoke(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret,
                             const BYTE* argTypes, const QvPropValue* args) {
    return core_.BaseInvoke(id, flags, retType, ret, argTypes, args);
  }
  virtual LRESULT CtrlOnMnemonic(MSG*) { return 0; }
  virtual int CtrlGetInputKind() { return 0; }
  virtual HRESULT CtrlDoPropExchange(CQvPropReader& in) { return core_.BaseExchange(in); }
  virtual HRESULT CtrlStorePropExchange(CQvPropWriter& out) { return core_.BaseStore(out); }

  LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Binds the object to an existing window by subclassing: the window's current font becomes
  // the control's, and the control enters the control map.
  BOOL SubclassCtrl(HWND hwnd);
  void PreSubclassWindow() override;
  LRESULT SuperDefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    return CWnd::DefWindowProc(msg, wParam, lParam);
  }
  void FireEvent(DISPID id, const BYTE* types = nullptr, std::span<const QvEventArg> args = {}) {
    core_.FireEvent(id, types, args);
  }

 private:
  CQvWndCtrlCore core_;
};

// The factory protocol of the kit's control types: a new object, bound at once to the window
// when one is given (and entered in the control map).
template <class T>
CWnd* QvMakeCtrl(HWND hwnd) {
  T* object = new T;
  if (hwnd && object->Attach(hwnd)) object->GetCtrl()->AttachWindow(hwnd);
  return object;
}
