// An in-process server for the tests: the automation object, registered by regsvr.
#include <new>

#include "automation.h"

namespace {

pel::com::ServerModule g_module;

HRESULT CreateAutomation(IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  auto* obj = new (std::nothrow) TestAutomation(g_module);
  if (!obj) return E_OUTOFMEMORY;
  HRESULT hr = obj->QueryInterface(riid, ppv);
  obj->Release();
  return hr;
}

const pel::com::ServerClass kClasses[] = {
    {CLSID_TestAutomation, kTestAutomationProgId, "Test automation object", "Apartment", &CreateAutomation},
};

}  // namespace

extern "C" PEL_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return pel::com::GetClassObject(g_module, kClasses, 1, clsid, riid, ppv);
}

extern "C" PEL_EXPORT HRESULT DllCanUnloadNow() { return g_module.CanUnloadNow(); }

extern "C" PEL_EXPORT HRESULT DllRegisterServer() {
  return pel::com::RegisterServerClasses(kClasses, 1, pel::com::ModulePath(reinterpret_cast<void*>(&DllGetClassObject)));
}

extern "C" PEL_EXPORT HRESULT DllUnregisterServer() { return pel::com::UnregisterServerClasses(kClasses, 1); }
