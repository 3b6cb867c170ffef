// The container's site of one control: client site, in-place site, control site and the
// ambient properties on one object, and the sink its events arrive at.
#include <cstring>
#include <new>

#include "com/com.h"
#include "com/control.h"
#include "com/font.h"
#include "com/refcounted.h"

namespace pel::com {

namespace {
// A dispatch interface answered by DISPID only: no type information, no names.
struct IdOnlyDispatch : IDispatch {
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    if (!n) return E_POINTER;
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** t) override {
    if (t) *t = nullptr;
    return DISP_E_BADINDEX;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override {
    for (UINT i = 0; ids && i < count; ++i) ids[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }

 protected:
  ~IdOnlyDispatch() = default;
};
}  // namespace

class ControlSite::Site final : public pel::com::MultiRefCounted<ControlSite::Site, IOleClientSite, IOleInPlaceSite,
                                                                IOleControlSite, IdOnlyDispatch> {
 public:
  explicit Site(ControlSite* owner) : owner_(owner) {}
  void Detach() { owner_ = nullptr; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IOleClientSite)
      *ppv = static_cast<IOleClientSite*>(this);
    else if (riid == IID_IOleInPlaceSite || riid == IID_IOleWindow)
      *ppv = static_cast<IOleInPlaceSite*>(this);
    else if (riid == IID_IOleControlSite)
      *ppv = static_cast<IOleControlSite*>(this);
    else if (riid == IID_IDispatch)
      *ppv = static_cast<IDispatch*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }

  // IOleClientSite
  HRESULT STDMETHODCALLTYPE SaveObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** mk) override {
    if (mk) *mk = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetContainer(IUnknown** c) override {
    if (c) *c = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  // The control asks for the extent it wants: it gets it, at its place.
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return owner_ ? owner_->Relayout() : E_FAIL; }

  // IOleInPlaceSite
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* hwnd) override {
    if (!hwnd) return E_POINTER;
    *hwnd = owner_ ? owner_->host_ : nullptr;
    return *hwnd ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return owner_ && owner_->host_ ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override {
    if (owner_) owner_->inPlace_ = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override {
    if (owner_) owner_->uiActive_ = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, RECT* pos,
                                             RECT* clip, OLEINPLACEFRAMEINFO*) override {
    if (frame) *frame = nullptr;
    if (doc) *doc = nullptr;
    if (pos && owner_) *pos = owner_->pos_;
    if (clip && owner_) *clip = owner_->pos_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override {
    if (owner_) owner_->uiActive_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override {
    if (owner_) owner_->inPlace_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(const RECT* pos) override {
    if (!pos) return E_INVALIDARG;
    if (owner_) owner_->pos_ = *pos;
    return S_OK;
  }

  // IOleControlSite
  HRESULT STDMETHODCALLTYPE OnControlInfoChanged() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockInPlaceActive(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch** d) override {
    if (d) *d = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE TransformCoords(POINT*, void*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*, DWORD) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE OnFocus(BOOL got) override {
    if (owner_ && owner_->focus_) owner_->focus_(got != 0);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ShowPropertyFrame() override { return E_NOTIMPL; }

  // IDispatch: the ambient properties
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO*, UINT*) override {
    if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    if (params && params->cArgs) return DISP_E_BADPARAMCOUNT;
    if (!owner_) return DISP_E_MEMBERNOTFOUND;
    if (!result) return S_OK;
    return owner_->AmbientProperty(id, result);
  }

 private:
  ControlSite* owner_;
};

class ControlSite::Sink final : public RefCounted<Sink, IdOnlyDispatch, IID_IDispatch> {
 public:
  explicit Sink(ControlSite* owner, const IID& iid) : owner_(owner), iid_(iid) {}
  void Detach() { owner_ = nullptr; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv && riid == iid_ && riid != IID_NULL) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    return RefCounted::QueryInterface(riid, ppv);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    if (!owner_ || !owner_->handler_) return S_OK;
    UINT n = params ? params->cArgs : 0;
    if (n && !params->rgvarg) return E_INVALIDARG;
    // The handler sees natural order; by-reference arguments still point at the control's slots.
    std::vector<VARIANT> args(n);
    for (UINT i = 0; i < n; ++i) args[i] = params->rgvarg[n - 1 - i];
    owner_->handler_(id, std::span<VARIANT>(args));
    return S_OK;
  }

 private:
  ControlSite* owner_;
  IID iid_;
};

ControlSite::ControlSite() : site_(new Site(this)) {}

ControlSite::~ControlSite() {
  Destroy();
  site_->Detach();
  site_->Release();
}

HRESULT ControlSite::AmbientProperty(DISPID id, VARIANT* out) const {
  if (!out) return E_POINTER;
  VariantInit(out);
  switch (id) {
    case DISPID_AMBIENT_BACKCOLOR:
      out->vt = VT_I4;
      out->lVal = LONG(ambients_.backColor);
      return S_OK;
    case DISPID_AMBIENT_FORECOLOR:
      out->vt = VT_I4;
      out->lVal = LONG(ambients_.foreColor);
      return S_OK;
    case DISPID_AMBIENT_USERMODE:
      out->vt = VT_BOOL;
      out->boolVal = ambients_.userMode ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    case DISPID_AMBIENT_FONT: {
      FONTDESC fd{};
      fd.cbSizeofstruct = sizeof fd;
      fd.lpstrName = const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(ambients_.fontName.c_str()));
      fd.cySize.int64 = LONGLONG(ambients_.fontPoints * 10000);
      fd.sWeight = FW_NORMAL;
      fd.sCharset = SHIFTJIS_CHARSET;
      IDispatch* font = nullptr;
      HRESULT hr = OleCreateFontIndirect(&fd, IID_IFontDisp, reinterpret_cast<void**>(&font));
      if (FAILED(hr)) return hr;
      out->vt = VT_DISPATCH;
      out->pdispVal = font;
      return S_OK;
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

HRESULT ControlSite::Create(REFCLSID clsid, HWND host, const RECT& pos, std::span<const uint8_t> persisted,
                            bool fromStorage) {
  ComPtr<IUnknown> control;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, control.OutVoid());
  if (FAILED(hr)) return hr;
  return Attach(control.Get(), host, pos, persisted, fromStorage);
}

HRESULT ControlSite::Attach(IUnknown* control, HWND host, const RECT& pos, std::span<const uint8_t> persisted,
                            bool fromStorage) {
  if (!control) return E_POINTER;
  Destroy();
  ComPtr<IOleObject> ole;
  HRESULT hr = control->QueryInterface(IID_IOleObject, ole.OutVoid());
  if (FAILED(hr)) return hr;
  hr = control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch_));
  if (FAILED(hr)) return hr;
  control_ = control;
  control_->AddRef();
  ole->SetClientSite(site_);
  // Persisted properties: a stream (or a storage) from the dialog's initialisation data.
  if (fromStorage) {
    ComPtr<IStorage> stg;
    ComPtr<IPersistStorage> ps;
    hr = OpenStorageOnMemory(persisted.data(), persisted.size(), stg.Out());
    if (SUCCEEDED(hr)) hr = control_->QueryInterface(IID_IPersistStorage, ps.OutVoid());
    if (SUCCEEDED(hr)) hr = ps->Load(stg.Get());
  } else {
    ComPtr<IPersistStreamInit> ps;
    hr = control_->QueryInterface(IID_IPersistStreamInit, ps.OutVoid());
    if (SUCCEEDED(hr) && persisted.empty()) {
      hr = ps->InitNew();
    } else if (SUCCEEDED(hr)) {
      ComPtr<IStream> stream;
      hr = CreateMemoryStream(persisted.data(), persisted.size(), stream.Out());
      if (SUCCEEDED(hr)) hr = ps->Load(stream.Get());
    } else if (persisted.empty()) {
      hr = S_OK;  // a control without persistence needs no initialisation
    }
  }
  if (FAILED(hr)) {
    Destroy();
    return hr;
  }
  IID events = DefaultEventInterface(control_);
  if (events != IID_NULL) {
    ComPtr<IConnectionPointContainer> cpc;
    if (SUCCEEDED(control_->QueryInterface(IID_IConnectionPointContainer, cpc.OutVoid())) &&
        SUCCEEDED(cpc->FindConnectionPoint(events, &point_))) {
      sink_ = new Sink(this, events);
      if (FAILED(point_->Advise(static_cast<IDispatch*>(sink_), &cookie_))) cookie_ = 0;
    }
  }
  SIZE px{pos.right - pos.left, pos.bottom - pos.top};
  SIZE hm = PixelsToHimetric(px);
  ole->SetExtent(DVASPECT_CONTENT, &hm);
  return Activate(host, pos);
}

HRESULT ControlSite::Activate(HWND host, const RECT& pos) {
  host_ = host;
  pos_ = pos;
  ComPtr<IOleObject> ole;
  HRESULT hr = control_->QueryInterface(IID_IOleObject, ole.OutVoid());
  if (SUCCEEDED(hr)) hr = ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_, 0, host, &pos);
  return hr;
}

HRESULT ControlSite::UIActivate() {
  if (!control_) return E_UNEXPECTED;
  ComPtr<IOleObject> ole;
  HRESULT hr = control_->QueryInterface(IID_IOleObject, ole.OutVoid());
  if (SUCCEEDED(hr)) hr = ole->DoVerb(OLEIVERB_UIACTIVATE, nullptr, site_, 0, host_, &pos_);
  return hr;
}

HRESULT ControlSite::Relayout() {
  ComPtr<IOleObject> ole;
  ComPtr<IOleInPlaceObject> ip;
  SIZEL hm{};
  if (!control_ || FAILED(control_->QueryInterface(IID_IOleObject, ole.OutVoid())) ||
      FAILED(ole->GetExtent(DVASPECT_CONTENT, &hm)))
    return E_FAIL;
  SIZE px = HimetricToPixels(hm);
  pos_.right = pos_.left + px.cx;
  pos_.bottom = pos_.top + px.cy;
  if (SUCCEEDED(control_->QueryInterface(IID_IOleInPlaceObject, ip.OutVoid()))) ip->SetObjectRects(&pos_, &pos_);
  return S_OK;
}

HRESULT ControlSite::AmbientChanged(DISPID id) {
  ComPtr<IOleControl> c;
  if (!control_) return E_UNEXPECTED;
  HRESULT hr = control_->QueryInterface(IID_IOleControl, c.OutVoid());
  return FAILED(hr) ? hr : c->OnAmbientPropertyChange(id);
}

HRESULT ControlSite::FreezeEvents(bool freeze) {
  ComPtr<IOleControl> c;
  if (!control_) return E_UNEXPECTED;
  HRESULT hr = control_->QueryInterface(IID_IOleControl, c.OutVoid());
  return FAILED(hr) ? hr : c->FreezeEvents(freeze);
}

HWND ControlSite::ControlWindow() const {
  ComPtr<IOleInPlaceObject> ip;
  HWND h = nullptr;
  if (control_ && SUCCEEDED(control_->QueryInterface(IID_IOleInPlaceObject, ip.OutVoid()))) ip->GetWindow(&h);
  return h;
}

void ControlSite::Destroy() {
  if (point_) {
    if (cookie_) point_->Unadvise(cookie_);
    point_->Release();
    point_ = nullptr;
    cookie_ = 0;
  }
  if (sink_) {
    sink_->Detach();
    sink_->Release();
    sink_ = nullptr;
  }
  if (control_) {
    ComPtr<IOleObject> ole;
    if (SUCCEEDED(control_->QueryInterface(IID_IOleObject, ole.OutVoid()))) {
      ole->Close(0);
      ole->SetClientSite(nullptr);
    }
    control_->Release();
    control_ = nullptr;
  }
  if (dispatch_) {
    dispatch_->Release();
    dispatch_ = nullptr;
  }
  inPlace_ = uiActive_ = false;
}

HRESULT ControlSite::GetProperty(DISPID id, VARTYPE vt, VARIANT* out) {
  if (!out) return E_POINTER;
  VariantInit(out);
  if (!dispatch_) return E_UNEXPECTED;
  HRESULT hr = InvokeByDispid(dispatch_, id, DISPATCH_PROPERTYGET, nullptr, 0, out);
  if (SUCCEEDED(hr) && vt != VT_VARIANT && out->vt != vt) hr = VariantChangeType(out, out, 0, vt);
  return hr;
}

HRESULT ControlSite::SetProperty(DISPID id, const VARIANT& value) {
  if (!dispatch_) return E_UNEXPECTED;
  VARIANT v = value;
  return InvokeByDispid(dispatch_, id, DISPATCH_PROPERTYPUT, &v, 1, nullptr);
}

HRESULT ControlSite::InvokeHelper(DISPID id, WORD flags, VARTYPE resultType, VARIANT* result, const char* types,
                                  std::span<VARIANT> args) {
  if (!dispatch_) return E_UNEXPECTED;
  size_t n = types ? std::strlen(types) : 0;
  if (n != args.size()) return DISP_E_BADPARAMCOUNT;
  std::vector<Variant> typed(n);
  for (size_t i = 0; i < n; ++i) {
    VARTYPE want = VARTYPE(static_cast<unsigned char>(types[i]));
    if (args[i].vt & VT_BYREF) {
      // A by-reference argument goes as it is: the callee writes through it.
      typed[i].vt = args[i].vt;
      typed[i].byref = args[i].byref;
      continue;
    }
    HRESULT hr = want == VT_VARIANT ? VariantCopy(&typed[i], &args[i]) : VariantChangeType(&typed[i], &args[i], 0, want);
    if (FAILED(hr)) return hr;
  }
  Variant out;
  HRESULT hr = InvokeByDispid(dispatch_, id, flags, typed.data(), UINT(n), result ? &out : nullptr);
  // By-reference slots belong to the caller, not to our copies.
  for (size_t i = 0; i < n; ++i)
    if (typed[i].vt & VT_BYREF) typed[i].vt = VT_EMPTY;
  if (FAILED(hr) || !result) return hr;
  VariantInit(result);
  if (resultType == VT_EMPTY || resultType == VT_VARIANT || out.vt == resultType) {
    *result = out;
    out.vt = VT_EMPTY;
    return hr;
  }
  return VariantChangeType(result, &out, 0, resultType);
}

}  // namespace pel::com
