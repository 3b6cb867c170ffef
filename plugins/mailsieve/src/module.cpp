// The mail-store filter's exports: the class factory, unloading and self-registration under HKCR.
#include <iterator>

#include "com/server.h"
#include "provider.h"
#include "variant.h"
#include "storageapi/storage.h"
#include "win32/windows.h"

namespace mailsieve {
namespace {

pel::com::ServerModule g_module;

HRESULT CreateObject(IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  IUnknown* object = NewRoot();
  if (!object) return E_OUTOFMEMORY;
  HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

const pel::com::ServerClass kClasses[] = {
    {CLSID_MailStore, kProgId, kDescription, "Apartment", &CreateObject},
};

}  // namespace

pel::com::ServerModule& Module() { return g_module; }

}  // namespace mailsieve

using namespace mailsieve;

extern "C" PEL_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (clsid != CLSID_MailStore) return E_FAIL;
  return pel::com::GetClassObject(g_module, kClasses, std::size(kClasses), clsid, riid, ppv);
}

extern "C" PEL_EXPORT HRESULT DllCanUnloadNow() { return g_module.CanUnloadNow(); }

extern "C" PEL_EXPORT HRESULT DllRegisterServer() {
  return pel::com::RegisterServerClasses(kClasses, std::size(kClasses),
                                         pel::com::ModulePath(reinterpret_cast<void*>(&DllRegisterServer)));
}

extern "C" PEL_EXPORT HRESULT DllUnregisterServer() {
  std::string clsidKey = "CLSID\\" + pel::com::GuidToString(CLSID_MailStore);
  for (std::string key : {std::string(kProgId) + "\\CLSID", std::string(kProgId), clsidKey + "\\ProgID",
                          clsidKey + "\\InprocServer32"})
    RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str());
  return S_OK;
}
