// The in-process server: both run-session classes, created by ProgID, registered by regsvr.
#include <new>

#include "vixsession/server.h"

namespace {

// Both classes share one creation template, instantiated per language; the class table ties each
// CLSID and ProgID to its instance, and the entry macros at the end work from that table.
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
  // Drops the creation reference: the caller keeps only what QueryInterface added, and nothing if
  // it failed.
  rs->Release();
  return hr;
}

const pel::com::ServerClass kClasses[] = {
    {CLSID_VixRunSession, orvane::vix::kJapaneseProgId, "Vix RunSession", "Apartment",
     &Create<orvane::vix::Language::kJapanese>, "PL.Vix.RunSession"},
    {CLSID_VixARunSession, orvane::vix::kEnglishProgId, "VixA RunSession", "Apartment",
     &Create<orvane::vix::Language::kEnglish>, "PL.VixA.RunSession"},
};

}  // namespace

PEL_COM_CLASS_ENTRIES(g_module, kClasses)
PEL_COM_REGISTRATION_ENTRIES(kClasses)
