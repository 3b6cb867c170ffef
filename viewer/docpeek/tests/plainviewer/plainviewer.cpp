// A registered own viewer without highlighting, for the tests of the text re-show: it takes
// any file and draws nothing.
#include "com/server.h"
#include "docpeek/viewerifaces.h"

// {5D0C1E02-1111-2222-0102-030405060708}
DEFINE_GUID(CLSID_PlainTestViewer, 0x5D0C1E02, 0x1111, 0x2222, 1, 2, 3, 4, 5, 6, 7, 8);

namespace {

pel::com::ServerModule g_module;

// QueryInterface knows just IUnknown and IViewerObject, so the optional viewer interfaces are
// refused and a control has to manage without them. The setters and LoadFile answer S_OK and drop
// their arguments; the getters answer E_NOTIMPL and leave the caller's output untouched.
class PlainViewer final : public pel::com::ServerObject<IViewerObject> {
 public:
  PlainViewer() : ServerObject(g_module) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    // The comma expression clears the out pointer before it yields E_NOINTERFACE, so a refused
    // caller never keeps a stale pointer. ppv must not be null.
    if (riid != IID_IUnknown && riid != IID_IViewerObject) return *ppv = nullptr, E_NOINTERFACE;
    *ppv = static_cast<IViewerObject*>(this);
    AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Initialize(ViewerInitInfo*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetDocument(IUnknown*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetBackColor(COLORREF) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetBackColor(COLORREF*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetFont(const FONTDESC*, HFONT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetFont(FONTDESC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetTextColor(COLORREF) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetTextColor(COLORREF*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetEnabled(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetRates(LONG, LONG) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetRates(LONG*, LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Redraw() override { return S_OK; }
  // S_FALSE is 1 and still a success code, so a FAILED() test on it does not fire.
  HRESULT STDMETHODCALLTYPE KeyMessage(UINT, WPARAM, LPARAM) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE Resize(LONG, LONG) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LoadFile(LPCOLESTR, LPCOLESTR) override { return S_OK; }
};

HRESULT Create(IUnknown* outer, REFIID riid, void** ppv) {
  // Aggregation is refused before an object is allocated; ppv is not written on this path.
  if (outer) return CLASS_E_NOAGGREGATION;
  return pel::com::QueryNewObject(new PlainViewer(), riid, ppv);
}

// The class entries and the registration entries below take the same table, so the class that is
// registered is the class that can be created.
const pel::com::ServerClass kClasses[] = {
    {CLSID_PlainTestViewer, "PL.PlainTestViewer.1", "Plain test viewer", "Apartment", &Create},
};

}  // namespace

PEL_COM_CLASS_ENTRIES(g_module, kClasses)
PEL_COM_REGISTRATION_ENTRIES(kClasses)
