// The in-process server: both run-session classes, created by ProgID, registered by regsvr.
#include <new>

#include "vixsession/server.h"

namespace {

pel::com::ServerModule g_module;

template <orvane::vix::Language L>
HRESULT Create(IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  IDispatch* rs = nullptr;
  try {
    rs = orvane::vix::NewRunSession(g_module, L, orvane::vix::MakeEngineBackend(L));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  HRESULT hr = rs->QueryInterface(riid, ppv);
  rs->Release();
  return hr;
}

const pel::com::ServerClass kClasses[] = {
    {CLSID_VixRunSession, orvane::vix::kJapaneseProgId, "Vix RunSession", "Apartment",
     &Create<orvane::vix::Language::kJapanese>, "PL.Vix.RunSession"},
    {CLSID_VixARunSession, orvane::vix::kEnglishProgId, "VixA RunSession", "Apartment",
     &Create<orvane::vix::Language::kEnglish>, "PL.VixA.RunSession"},
};
constexpr size_t kClassCount = sizeof kClasses / sizeof kClasses[0];

}  // namespace

extern "C" PEL_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return pel::com::GetClassObject(g_module, kClasses, kClassCount, clsid, riid, ppv);
}

extern "C" PEL_EXPORT HRESULT DllCanUnloadNow() { return g_module.CanUnloadNow(); }

extern "C" PEL_EXPORT HRESULT DllRegisterServer() {
  return pel::com::RegisterServerClasses(kClasses, kClassCount,
                                         pel::com::ModulePath(reinterpret_cast<void*>(&DllGetClassObject)));
}

extern "C" PEL_EXPORT HRESULT DllUnregisterServer() { return pel::com::UnregisterServerClasses(kClasses, kClassCount); }
