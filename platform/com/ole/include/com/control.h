// In-process control hosting: the interfaces a control and its container speak (slot order is
// the system's), a control-side base (ControlObject) over DispatchObject, and a container-side
// site (ControlSite) with the ambient properties, focus notices, in-place activation in a host
// window and events through a connection point.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "com/dispatch.h"
#include "com/persist.h"
#include "com/typelib.h"
#include "gdi/gdi.h"
#include "user/user.h"

DEFINE_OLEGUID(IID_IOleClientSite, 0x00000118, 0, 0);
DEFINE_OLEGUID(IID_IOleObject, 0x00000112, 0, 0);
DEFINE_OLEGUID(IID_IOleWindow, 0x00000114, 0, 0);
DEFINE_OLEGUID(IID_IOleInPlaceObject, 0x00000113, 0, 0);
DEFINE_OLEGUID(IID_IOleInPlaceSite, 0x00000119, 0, 0);
DEFINE_GUID(IID_IOleControlSite, 0xB196B289, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
DEFINE_GUID(IID_IOleControl, 0xB196B288, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
DEFINE_GUID(IID_IConnectionPointContainer, 0xB196B284, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D,
            0x07);
DEFINE_GUID(IID_IConnectionPoint, 0xB196B286, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
DEFINE_GUID(IID_IProvideClassInfo, 0xB196B283, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
DEFINE_GUID(IID_IPersistStreamInit, 0x7FD52380, 0x4E07, 0x101B, 0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13);

#define DISPID_AMBIENT_BACKCOLOR (-701)
#define DISPID_AMBIENT_FONT (-703)
#define DISPID_AMBIENT_FORECOLOR (-704)
#define DISPID_AMBIENT_USERMODE (-709)

#define OLEIVERB_PRIMARY 0
#define OLEIVERB_SHOW (-1)
#define OLEIVERB_UIACTIVATE (-4)
#define OLEIVERB_INPLACEACTIVATE (-5)
#define OLE_E_NOCONNECTION ((HRESULT)0x80040004L)
#define CONNECT_E_NOCONNECTION ((HRESULT)0x80040200L)
#define CONNECT_E_ADVISELIMIT ((HRESULT)0x80040201L)
#define CONNECT_E_CANNOTCONNECT ((HRESULT)0x80040202L)
#define DVASPECT_CONTENT 1

typedef DWORD OLE_COLOR;
struct IOleInPlaceFrame;
struct IOleInPlaceUIWindow;
struct IMoniker;
struct IDataObject;
struct IEnumOLEVERB;
struct IAdviseSink;
struct IEnumSTATDATA;
struct IEnumConnections;
struct IEnumConnectionPoints;
struct OLEINPLACEFRAMEINFO;
typedef SIZE SIZEL;

struct IOleClientSite : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SaveObject() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMoniker(DWORD assign, DWORD which, IMoniker** mk) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetContainer(IUnknown** container) = 0;
  virtual HRESULT STDMETHODCALLTYPE ShowObject() = 0;
  virtual HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL show) = 0;
  virtual HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() = 0;

 protected:
  ~IOleClientSite() = default;
};

struct IOleObject : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR app, LPCOLESTR obj) = 0;
  virtual HRESULT STDMETHODCALLTYPE Close(DWORD saveOption) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMoniker(DWORD which, IMoniker* mk) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMoniker(DWORD assign, DWORD which, IMoniker** mk) = 0;
  virtual HRESULT STDMETHODCALLTYPE InitFromData(IDataObject* data, BOOL creation, DWORD reserved) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD reserved, IDataObject** data) = 0;
  virtual HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, MSG* msg, IOleClientSite* site, LONG index, HWND parent,
                                           const RECT* posRect) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** verbs) = 0;
  virtual HRESULT STDMETHODCALLTYPE Update() = 0;
  virtual HRESULT STDMETHODCALLTYPE IsUpToDate() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetUserType(DWORD form, LPOLESTR* type) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) = 0;
  virtual HRESULT STDMETHODCALLTYPE Advise(IAdviseSink* sink, DWORD* cookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** advise) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE* pal) = 0;

 protected:
  ~IOleObject() = default;
};

struct IOleWindow : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetWindow(HWND* hwnd) = 0;
  virtual HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enter) = 0;

 protected:
  ~IOleWindow() = default;
};

struct IOleInPlaceObject : IOleWindow {
  virtual HRESULT STDMETHODCALLTYPE InPlaceDeactivate() = 0;
  virtual HRESULT STDMETHODCALLTYPE UIDeactivate() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetObjectRects(const RECT* pos, const RECT* clip) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReactivateAndUndo() = 0;

 protected:
  ~IOleInPlaceObject() = default;
};

struct IOleInPlaceSite : IOleWindow {
  virtual HRESULT STDMETHODCALLTYPE CanInPlaceActivate() = 0;
  virtual HRESULT STDMETHODCALLTYPE OnInPlaceActivate() = 0;
  virtual HRESULT STDMETHODCALLTYPE OnUIActivate() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                                     RECT* pos, RECT* clip, OLEINPLACEFRAMEINFO* info) = 0;
  virtual HRESULT STDMETHODCALLTYPE Scroll(SIZE extent) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL undoable) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() = 0;
  virtual HRESULT STDMETHODCALLTYPE DiscardUndoState() = 0;
  virtual HRESULT STDMETHODCALLTYPE DeactivateAndUndo() = 0;
  virtual HRESULT STDMETHODCALLTYPE OnPosRectChange(const RECT* pos) = 0;

 protected:
  ~IOleInPlaceSite() = default;
};

struct IOleControlSite : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE OnControlInfoChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE LockInPlaceActive(BOOL lock) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch** control) = 0;
  virtual HRESULT STDMETHODCALLTYPE TransformCoords(POINT* himetric, void* container, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* msg, DWORD modifiers) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnFocus(BOOL gotFocus) = 0;
  virtual HRESULT STDMETHODCALLTYPE ShowPropertyFrame() = 0;

 protected:
  ~IOleControlSite() = default;
};

struct CONTROLINFO;
struct IOleControl : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO* info) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnMnemonic(MSG* msg) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID id) = 0;
  virtual HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL freeze) = 0;

 protected:
  ~IOleControl() = default;
};

struct IConnectionPointContainer;
struct IConnectionPoint : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** cpc) = 0;
  virtual HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** e) = 0;

 protected:
  ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** e) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** cp) = 0;

 protected:
  ~IConnectionPointContainer() = default;
};

struct IProvideClassInfo : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) = 0;

 protected:
  ~IProvideClassInfo() = default;
};

struct IPersistStreamInit : IPersist {
  virtual HRESULT STDMETHODCALLTYPE IsDirty() = 0;
  virtual HRESULT STDMETHODCALLTYPE Load(IStream* stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) = 0;
  virtual HRESULT STDMETHODCALLTYPE InitNew() = 0;

 protected:
  ~IPersistStreamInit() = default;
};

// OLE_COLOR to COLORREF: 0x80 in the high byte names a system colour (GetSysColor of the low
// byte), 0x00 is a colour as it stands, 0x01 a palette index, 0x02 a palette-relative colour.
STDAPI OleTranslateColor(OLE_COLOR color, HPALETTE palette, COLORREF* out);

namespace pel::com {

// Extents: pixels of the screen to HIMETRIC (0.01 mm) and back, at GetDeviceCaps LOGPIXELSX/Y.
PEL_COM_API SIZE PixelsToHimetric(SIZE pixels);
PEL_COM_API SIZE HimetricToPixels(SIZE himetric);

// A read-write stream over memory (what a global-memory stream is to a container).
PEL_COM_API HRESULT CreateMemoryStream(const void* data, size_t size, IStream** out);
// The bytes of a memory stream made by CreateMemoryStream (null for any other stream).
PEL_COM_API const std::vector<uint8_t>* MemoryStreamBytes(IStream* stream);

// Versioned property exchange: one routine reads a control's persisted properties or writes
// them. The stream is a 32-bit version, then each property in the routine's order: 32-bit
// integers and colours as 4 bytes, booleans as 2, texts as a byte count and their UTF-16 bytes.
// Reading checks every length against what is left; a property beyond the end (an older, shorter
// record) keeps its default.
class PEL_COM_API PropertyExchange {
 public:
  static PropertyExchange Reader(std::span<const uint8_t> bytes);
  static PropertyExchange Writer();
  bool Loading() const { return loading_; }
  // The version read (loading) or to write.
  DWORD Version(DWORD current);
  void Int(int32_t& value, int32_t fallback);
  void Bool(bool& value, bool fallback);
  void Text(std::u16string& value, const std::u16string& fallback);
  // 8 bytes, the IEEE value's little-endian bytes.
  void Double(double& value, double fallback);
  // A byte count and the bytes (a count of 0: nothing; so an older record's 32-bit 0 in the same
  // place reads as an empty value). A read longer than what is left fails.
  void Blob(std::vector<uint8_t>& value);
  // False once a read found a malformed property (a length past the end).
  bool Ok() const { return ok_; }
  const std::vector<uint8_t>& Bytes() const { return out_; }

 private:
  explicit PropertyExchange(bool loading) : loading_(loading) {}
  bool Take(void* out, size_t n);
  bool loading_;
  bool ok_ = true;
  std::span<const uint8_t> in_;
  size_t pos_ = 0;
  std::vector<uint8_t> out_;
};

// A window the layer makes for an in-place active control: its paints and focus changes go
// to the sink.
class ControlWindowSink {
 public:
  virtual void OnDraw(HDC dc, const RECT& bounds) = 0;
  virtual void OnFocusChange(bool got) = 0;
  virtual LRESULT OnMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

 protected:
  ~ControlWindowSink() = default;
};
PEL_COM_API HWND CreateControlWindow(HWND parent, const RECT& pos, ControlWindowSink* sink);

// One connection point of a control: its sinks (IDispatch of the event interface) and the
// delivery of events. An event fired while one of the same control is being delivered waits
// until that one returns (a handler may call back into the control, and sees it consistent).
class PEL_COM_API EventSource {
 public:
  EventSource(IUnknown* owner, const IID& iid) : owner_(owner), iid_(iid) {}
  ~EventSource();
  const IID& Iid() const { return iid_; }
  HRESULT Advise(IUnknown* sink, DWORD* cookie);
  HRESULT Unadvise(DWORD cookie);
  // args in natural order; by-reference arguments are read back by the caller after it returns
  // S_OK. S_FALSE: queued behind the event being delivered (copies; nothing comes back).
  // S_FALSE also while the container has the events frozen: those are dropped.
  HRESULT Fire(DISPID id, VARIANT* args, UINT count);
  size_t Sinks() const { return sinks_.size(); }
  void Freeze(bool freeze) { frozen_ += freeze ? 1 : (frozen_ > 0 ? -1 : 0); }

 private:
  void Deliver(DISPID id, VARIANT* args, UINT count);
  IUnknown* owner_;
  IID iid_;
  std::vector<std::pair<DWORD, IDispatch*>> sinks_;
  DWORD next_ = 1;
  bool delivering_ = false;
  int frozen_ = 0;
  std::deque<std::pair<DISPID, std::vector<Variant>>> pending_;
};

// What a control class supplies to ControlObject: its class id, its type library description
// (for IProvideClassInfo) and its event interface.
struct ControlClassInfo {
  CLSID clsid;
  IID events;
  const TypeLibDescription* library;
};

PEL_COM_API HRESULT ControlClassTypeInfo(const ControlClassInfo& info, ITypeInfo** out);
PEL_COM_API IConnectionPoint* NewConnectionPoint(IConnectionPointContainer* owner, EventSource* source);

// A control over its dispatch table. T supplies:
//   static const ControlClassInfo& ClassInfo();
//   void Draw(HDC dc, const RECT& bounds);
//   bool Exchange(PropertyExchange& px);   // its persisted properties, both ways
// and may hide OnAmbientChanged(DISPID) (DISPID_UNKNOWN: any or all of them).
template <class T>
class ControlObject : public DispatchObject<T>,
                      public IOleObject,
                      public IOleInPlaceObject,
                      public IOleControl,
                      public IConnectionPointContainer,
                      public IProvideClassInfo,
                      public IPersistStreamInit,
                      public IPersistStorage,
                      public ControlWindowSink {
 public:
  explicit ControlObject(ServerModule& module)
      : DispatchObject<T>(module), events_(static_cast<IDispatch*>(this), T::ClassInfo().events) {}
  ~ControlObject() {
    if (hwnd_) DestroyWindow(hwnd_);
    if (site_) site_->Release();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IOleObject)
      *ppv = static_cast<IOleObject*>(this);
    else if (riid == IID_IOleInPlaceObject || riid == IID_IOleWindow)
      *ppv = static_cast<IOleInPlaceObject*>(this);
    else if (riid == IID_IOleControl)
      *ppv = static_cast<IOleControl*>(this);
    else if (riid == IID_IConnectionPointContainer)
      *ppv = static_cast<IConnectionPointContainer*>(this);
    else if (riid == IID_IProvideClassInfo)
      *ppv = static_cast<IProvideClassInfo*>(this);
    else if (riid == IID_IPersistStreamInit || riid == IID_IPersist)
      *ppv = static_cast<IPersistStreamInit*>(this);
    else if (riid == IID_IPersistStorage)
      *ppv = static_cast<IPersistStorage*>(this);
    else
      return DispatchObject<T>::QueryInterface(riid, ppv);
    DispatchObject<T>::AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return DispatchObject<T>::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return DispatchObject<T>::Release(); }

  // IOleObject
  HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override {
    if (site) site->AddRef();
    if (site_) site_->Release();
    site_ = site;
    static_cast<T*>(this)->OnAmbientChanged(DISPID_UNKNOWN);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override {
    if (!site) return E_POINTER;
    *site = site_;
    if (site_) site_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close(DWORD) override { return InPlaceDeactivate(); }
  HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** mk) override {
    if (mk) *mk = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject** data) override {
    if (data) *data = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, MSG*, IOleClientSite* site, LONG, HWND parent,
                                   const RECT* pos) override {
    if (verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_UIACTIVATE && verb != OLEIVERB_SHOW &&
        verb != OLEIVERB_PRIMARY)
      return E_NOTIMPL;
    if (site && site != site_) SetClientSite(site);
    ComPtr<IOleInPlaceSite> ip;
    if (!site_ || FAILED(site_->QueryInterface(IID_IOleInPlaceSite, ip.OutVoid())))
      return E_NOINTERFACE;
    if (!hwnd_) {
      if (ip->CanInPlaceActivate() != S_OK) return E_FAIL;
      if (!parent && FAILED(ip->GetWindow(&parent))) return E_FAIL;
      RECT r = pos ? *pos : RECT{0, 0, extent_.cx, extent_.cy};
      hwnd_ = CreateControlWindow(parent, r, this);
      if (!hwnd_) return E_OUTOFMEMORY;
      ip->OnInPlaceActivate();
    }
    if (verb == OLEIVERB_UIACTIVATE || verb == OLEIVERB_PRIMARY) {
      if (!uiActive_) {
        uiActive_ = true;
        ip->OnUIActivate();
      }
      SetFocus(hwnd_);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** verbs) override {
    if (verbs) *verbs = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override { return GetClassID(clsid); }
  HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR* type) override {
    if (type) *type = nullptr;
    return E_NOTIMPL;
  }
  // The extent arrives in HIMETRIC; the control keeps pixels.
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override {
    if (aspect != DVASPECT_CONTENT || !size) return E_INVALIDARG;
    extent_ = HimetricToPixels(*size);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) override {
    if (aspect != DVASPECT_CONTENT || !size) return E_INVALIDARG;
    *size = PixelsToHimetric(extent_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD* cookie) override {
    if (cookie) *cookie = 0;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** e) override {
    if (e) *e = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* status) override {
    if (!status) return E_POINTER;
    *status = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // IOleInPlaceObject
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* hwnd) override {
    if (!hwnd) return E_POINTER;
    *hwnd = hwnd_;
    return hwnd_ ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override {
    if (!hwnd_) return S_OK;
    UIDeactivate();
    HWND h = hwnd_;
    hwnd_ = nullptr;
    DestroyWindow(h);
    ComPtr<IOleInPlaceSite> ip;
    if (site_ && SUCCEEDED(site_->QueryInterface(IID_IOleInPlaceSite, ip.OutVoid()))) ip->OnInPlaceDeactivate();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UIDeactivate() override {
    if (!uiActive_) return S_OK;
    uiActive_ = false;
    ComPtr<IOleInPlaceSite> ip;
    if (site_ && SUCCEEDED(site_->QueryInterface(IID_IOleInPlaceSite, ip.OutVoid()))) ip->OnUIDeactivate(FALSE);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetObjectRects(const RECT* pos, const RECT*) override {
    if (!pos) return E_INVALIDARG;
    extent_ = SIZE{pos->right - pos->left, pos->bottom - pos->top};
    if (hwnd_) MoveWindow(hwnd_, pos->left, pos->top, extent_.cx, extent_.cy, TRUE);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }

  // IOleControl
  HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnMnemonic(MSG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID id) override {
    static_cast<T*>(this)->OnAmbientChanged(id);
    if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL freeze) override {
    events_.Freeze(freeze != 0);
    return S_OK;
  }

  // IConnectionPointContainer
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** e) override {
    if (e) *e = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** cp) override {
    if (!cp) return E_POINTER;
    *cp = nullptr;
    if (iid != events_.Iid()) return CONNECT_E_NOCONNECTION;
    *cp = NewConnectionPoint(this, &events_);
    return *cp ? S_OK : E_OUTOFMEMORY;
  }

  // IProvideClassInfo
  HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override {
    return ControlClassTypeInfo(T::ClassInfo(), info);
  }

  // IPersistStreamInit
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = T::ClassInfo().clsid;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE Load(IStream* stream) override {
    if (!stream) return E_POINTER;
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    ULONG got = 0;
    // Persisted properties are small; a stream past this is not one of ours.
    constexpr size_t kLimit = 1 << 20;
    while (SUCCEEDED(stream->Read(chunk, sizeof chunk, &got)) && got) {
      bytes.insert(bytes.end(), chunk, chunk + got);
      if (bytes.size() > kLimit) return E_INVALIDARG;
    }
    PropertyExchange px = PropertyExchange::Reader(bytes);
    if (!static_cast<T*>(this)->Exchange(px) || !px.Ok()) return E_INVALIDARG;
    dirty_ = false;
    if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) override {
    if (!stream) return E_POINTER;
    PropertyExchange px = PropertyExchange::Writer();
    static_cast<T*>(this)->Exchange(px);
    ULONG wrote = 0;
    HRESULT hr = stream->Write(px.Bytes().data(), ULONG(px.Bytes().size()), &wrote);
    if (SUCCEEDED(hr) && clearDirty) dirty_ = false;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override {
    if (!size) return E_POINTER;
    PropertyExchange px = PropertyExchange::Writer();
    static_cast<T*>(this)->Exchange(px);
    size->QuadPart = px.Bytes().size();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InitNew() override {
    std::vector<uint8_t> none;
    PropertyExchange px = PropertyExchange::Reader(none);
    static_cast<T*>(this)->Exchange(px);
    return S_OK;
  }

  // IPersistStorage: the same properties in the storage's stream "Contents"
  HRESULT STDMETHODCALLTYPE InitNew(IStorage*) override { return InitNew(); }
  HRESULT STDMETHODCALLTYPE Load(IStorage* stg) override {
    if (!stg) return E_POINTER;
    ComPtr<IStream> s;
    HRESULT hr = stg->OpenStream(reinterpret_cast<const OLECHAR*>(u"Contents"), nullptr,
                                 STGM_READ | STGM_SHARE_EXCLUSIVE, 0, s.Out());
    return FAILED(hr) ? hr : Load(s.Get());
  }
  HRESULT STDMETHODCALLTYPE Save(IStorage* stg, BOOL) override {
    if (!stg) return E_POINTER;
    ComPtr<IStream> s;
    HRESULT hr = stg->CreateStream(reinterpret_cast<const OLECHAR*>(u"Contents"),
                                   STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, s.Out());
    return FAILED(hr) ? hr : Save(s.Get(), TRUE);
  }
  HRESULT STDMETHODCALLTYPE SaveCompleted(IStorage*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE HandsOffStorage() override { return S_OK; }

  // ControlWindowSink
  void OnDraw(HDC dc, const RECT& bounds) override { static_cast<T*>(this)->Draw(dc, bounds); }
  void OnFocusChange(bool got) override {
    ComPtr<IOleControlSite> cs;
    if (site_ && SUCCEEDED(site_->QueryInterface(IID_IOleControlSite, cs.OutVoid()))) cs->OnFocus(got);
  }

  void OnAmbientChanged(DISPID) {}

 protected:
  // An ambient property of the site into *out (VariantClear it); false when the site has none.
  bool Ambient(DISPID id, VARIANT* out) {
    VariantInit(out);
    ComPtr<IDispatch> d;
    if (!site_ || FAILED(site_->QueryInterface(IID_IDispatch, d.OutVoid()))) return false;
    return SUCCEEDED(InvokeByDispid(d.Get(), id, DISPATCH_PROPERTYGET, nullptr, 0, out));
  }
  COLORREF AmbientColor(DISPID id, COLORREF fallback) {
    Variant v;
    COLORREF c = fallback;
    if (Ambient(id, &v) && SUCCEEDED(VariantChangeType(&v, &v, 0, VT_I4))) OleTranslateColor(OLE_COLOR(v.lVal), nullptr, &c);
    return c;
  }
  HRESULT Fire(DISPID id, VARIANT* args = nullptr, UINT count = 0) { return events_.Fire(id, args, count); }
  void SetDirty() {
    dirty_ = true;
    if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
  }
  HWND Window() const { return hwnd_; }
  SIZE Extent() const { return extent_; }

 private:
  EventSource events_;
  IOleClientSite* site_ = nullptr;
  HWND hwnd_ = nullptr;
  bool uiActive_ = false;
  bool dirty_ = false;
  SIZE extent_{100, 50};
};

// A control server's registration: its classes and its type library (from the module's own
// path), so that a container finds the class, its event interface and its constants.
PEL_COM_API HRESULT RegisterControlServer(const ServerClass* classes, size_t count, const std::string& modulePath);
PEL_COM_API HRESULT UnregisterControlServer(const ServerClass* classes, size_t count, const TypeLibDescription& lib);

// A class table's `create` for control T of module M.
template <class T, ServerModule& M>
HRESULT CreateControl(IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  return QueryNewObject(static_cast<IDispatch*>(new (std::nothrow) T(M)), riid, ppv);
}

// The container's side of one hosted control.
class PEL_COM_API ControlSite {
 public:
  struct Ambients {
    OLE_COLOR backColor = 0x80000005;  // COLOR_WINDOW
    OLE_COLOR foreColor = 0x80000008;  // COLOR_WINDOWTEXT
    std::u16string fontName = u"MS UI Gothic";
    double fontPoints = 9;
    bool userMode = true;
  };
  // One event as the container's handler sees it: arguments in natural order (by-reference
  // ones may be written; the control reads them back after the handler returns).
  using EventHandler = std::function<void(DISPID id, std::span<VARIANT> args)>;

  ControlSite();
  ~ControlSite();
  ControlSite(const ControlSite&) = delete;
  ControlSite& operator=(const ControlSite&) = delete;

  Ambients& ambients() { return ambients_; }
  void SetEventHandler(EventHandler handler) { handler_ = std::move(handler); }
  void SetFocusHandler(std::function<void(bool)> handler) { focus_ = std::move(handler); }

  // Creates the control (CoCreateInstance), gives it this site, loads its persisted
  // properties (a stream, or none: InitNew), connects to its default event interface and
  // activates it in place in `host` at `pos` (pixels).
  HRESULT Create(REFCLSID clsid, HWND host, const RECT& pos, std::span<const uint8_t> persisted = {},
                 bool fromStorage = false);
  // Activates an object already made (the same steps as Create after the creation).
  HRESULT Attach(IUnknown* control, HWND host, const RECT& pos, std::span<const uint8_t> persisted = {},
                 bool fromStorage = false);
  void Destroy();

  IDispatch* Dispatch() const { return dispatch_; }
  HWND ControlWindow() const;
  bool InPlaceActive() const { return inPlace_; }
  bool UIActive() const { return uiActive_; }
  HRESULT UIActivate();
  // Tells the control that an ambient property changed (DISPID_UNKNOWN: several).
  HRESULT AmbientChanged(DISPID id);
  // Frozen events are dropped by the control until they are thawed (calls nest).
  HRESULT FreezeEvents(bool freeze);

  // Property get and put and method calls by DISPID. `types` names each argument's type, one
  // VT_ code a byte ("\x03\x08": I4 then BSTR; VT_BYREF arguments as VT_BYREF|vt in the
  // following byte pairs are not used: a by-reference argument is a VARIANT of VT_BYREF|vt);
  // each argument is coerced to its type before the call.
  HRESULT GetProperty(DISPID id, VARTYPE vt, VARIANT* out);
  HRESULT SetProperty(DISPID id, const VARIANT& value);
  HRESULT InvokeHelper(DISPID id, WORD flags, VARTYPE resultType, VARIANT* result, const char* types,
                       std::span<VARIANT> args);

  // The ambient property's value (what the control's IDispatch query on the site answers).
  HRESULT AmbientProperty(DISPID id, VARIANT* out) const;

 private:
  class Site;
  class Sink;
  friend class Site;
  friend class Sink;
  HRESULT Activate(HWND host, const RECT& pos);
  HRESULT Relayout();
  Ambients ambients_;
  EventHandler handler_;
  std::function<void(bool)> focus_;
  Site* site_ = nullptr;
  Sink* sink_ = nullptr;
  IUnknown* control_ = nullptr;
  IDispatch* dispatch_ = nullptr;
  IConnectionPoint* point_ = nullptr;
  DWORD cookie_ = 0;
  HWND host_ = nullptr;
  RECT pos_{};
  bool inPlace_ = false;
  bool uiActive_ = false;
};

// The events interface a class names as its default source (IProvideClassInfo): IID_NULL when
// it has none.
PEL_COM_API IID DefaultEventInterface(IUnknown* control);

}  // namespace pel::com

// The exports of a control server library: its module, its class table and its type library.
#define PEL_CONTROL_SERVER(module, classes, library)                                                      \
  extern "C" PEL_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {              \
    return pel::com::GetClassObject(module, classes, std::size(classes), clsid, riid, ppv);              \
  }                                                                                                      \
  extern "C" PEL_EXPORT HRESULT DllCanUnloadNow() { return module.CanUnloadNow(); }                      \
  extern "C" PEL_EXPORT const pel::com::TypeLibDescription* PelTypeLibrary() { return &library; }        \
  extern "C" PEL_EXPORT HRESULT DllRegisterServer() {                                                    \
    return pel::com::RegisterControlServer(classes, std::size(classes),                                  \
                                           pel::com::ModulePath(reinterpret_cast<void*>(&DllGetClassObject))); \
  }                                                                                                      \
  extern "C" PEL_EXPORT HRESULT DllUnregisterServer() {                                                  \
    return pel::com::UnregisterControlServer(classes, std::size(classes), library);                      \
  }
