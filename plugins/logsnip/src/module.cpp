// logsnip's exports: the class factory, unloading and self-registration under HKCR.
#include "com/server.h"
#include "provider.h"
#include "sourcetext/provider.h"
#include "storageapi/storage.h"
#include "win32/windows.h"

namespace logsnip {
namespace {

pel::com::ServerModule g_module;

HRESULT CreateObject(IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  return pel::com::QueryNewObject(NewRoot(), riid, ppv);
}

const pel::com::ServerClass kClass = {CLSID_LogCutter, kProgId, kDescription, "Apartment", &CreateObject};

}  // namespace

pel::com::ServerModule& Module() { return g_module; }

}  // namespace logsnip

using namespace logsnip;

SOURCETEXT_PROVIDER_EXPORTS(g_module, kClass)
