// logsnip's exports: the class factory, unloading and self-registration under HKCR.
#include <iterator>

#include "com/server.h"
#include "provider.h"
#include "sourcetext/sourcetext.h"
#include "storageapi/storage.h"
#include "win32/windows.h"

namespace logsnip {
namespace {

pel::com::ServerModule g_module;

HRESULT CreateObject(IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  return sourcetext::QueryNewObject(NewRoot(), riid, ppv);
}

const pel::com::ServerClass kClasses[] = {
    {CLSID_LogCutter, kProgId, kDescription, "Apartment", &CreateObject},
};

}  // namespace

pel::com::ServerModule& Module() { return g_module; }

}  // namespace logsnip

using namespace logsnip;

extern "C" PEL_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (clsid != CLSID_LogCutter) return E_FAIL;
  return pel::com::GetClassObject(g_module, kClasses, std::size(kClasses), clsid, riid, ppv);
}

extern "C" PEL_EXPORT HRESULT DllCanUnloadNow() { return g_module.CanUnloadNow(); }

extern "C" PEL_EXPORT HRESULT DllRegisterServer() {
  return pel::com::RegisterServerClasses(kClasses, std::size(kClasses),
                                         pel::com::ModulePath(reinterpret_cast<void*>(&DllRegisterServer)));
}

extern "C" PEL_EXPORT HRESULT DllUnregisterServer() {
  sourcetext::UnregisterProvider(CLSID_LogCutter, kProgId);
  return S_OK;
}
