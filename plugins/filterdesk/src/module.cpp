// filterdesk's exports, module state, class factory and registration.
#include <new>

#include "filterdesk/filterdesk.h"
#include "module.h"
#include "win32/codepage.h"
#include "win32/exports.h"
#include "win32/windows.h"

namespace filterdesk {
namespace {

// Read once when the library is loaded into a process.
struct State {
  State() : options(ReadOptions()) {}
  Options options;
  pel::com::ServerModule module;
};
State g_state;

HRESULT CreateEmulator(IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  IUnknown* object = NewEmulator();
  if (!object) return E_OUTOFMEMORY;
  HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();  // deletes it when the interface was refused
  return hr;
}

// The automation object "PL.FileFilter.1" is served by a later build of this library; until
// then only the emulator is registered.
const pel::com::ServerClass kClasses[] = {
    {CLSID_IFEmulator, kIFEmulatorProgId, "Pellucrane IF Emulator", "Apartment", &CreateEmulator},
};

HRESULT ResultOf(int route) {
  switch (route) {
    case 2:
    case 1:
      return S_OK;
    case -1:
      return E_NOINTERFACE;
    case -2:
      return FILTERDESK_E_NO_TEXT;
    case -3:
      return FILTERDESK_E_TOO_LARGE;
    case -4:
      return FILTERDESK_E_CANNOT_LOAD;
    default:
      return E_OUTOFMEMORY;
  }
}

}  // namespace

const Options& ModuleOptions() { return g_state.options; }
pel::com::ServerModule& Module() { return g_state.module; }

}  // namespace filterdesk

using namespace filterdesk;

extern "C" PEL_EXPORT HRESULT BindFilterStream() { return E_NOTIMPL; }

extern "C" PEL_EXPORT HRESULT LoadIFilter(LPCOLESTR path, IUnknown* outer, IFilter** filter) {
  if (!filter) return E_POINTER;
  *filter = nullptr;
  return ResultOf(FindFilter(path, outer, filter));
}

extern "C" PEL_EXPORT HRESULT CheckFilter(LPCOLESTR path) {
  IFilter* filter = nullptr;
  HRESULT hr = ResultOf(FindFilter(path, nullptr, &filter));
  if (filter) filter->Release();
  return hr;
}

extern "C" PEL_EXPORT HRESULT GetSizeOfSourceFile(LPCOLESTR folder, LONG* high, LONG* low) {
  std::optional<std::string> ansi = folder ? pel::cp932::FromUtf16(folder) : std::nullopt;
  std::optional<uint64_t> total = ansi ? ReadSourceSize(*ansi) : std::nullopt;
  if (!total) return E_FAIL;
  if (low) *low = LONG(uint32_t(*total));
  if (high) *high = LONG(uint32_t(*total >> 32));
  return S_OK;
}

extern "C" PEL_EXPORT HRESULT DllCanUnloadNow() { return Module().CanUnloadNow(); }

extern "C" PEL_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (clsid != CLSID_IFEmulator) return E_FAIL;
  return pel::com::GetClassObject(Module(), kClasses, std::size(kClasses), clsid, riid, ppv);
}

extern "C" PEL_EXPORT HRESULT DllRegisterServer() {
  return pel::com::RegisterServerClasses(kClasses, std::size(kClasses),
                                         pel::com::ModulePath(reinterpret_cast<void*>(&DllRegisterServer)));
}

extern "C" PEL_EXPORT HRESULT DllUnregisterServer() {
  // The class keys themselves stay.
  for (const pel::com::ServerClass& c : kClasses) {
    std::string clsidKey = "CLSID\\" + pel::com::GuidToString(c.clsid);
    for (std::string key : {std::string(c.progId) + "\\CLSID", std::string(c.progId), clsidKey + "\\ProgID",
                            clsidKey + "\\InprocServer32"})
      RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str());
  }
  return S_OK;
}

PEL_EXPORT_TABLE({"BindFilterStream", 1, PEL_EXPORT_FN(BindFilterStream)},
                 {"CheckFilter", 2, PEL_EXPORT_FN(CheckFilter)},
                 {"DllCanUnloadNow", 3, PEL_EXPORT_FN(DllCanUnloadNow)},
                 {"DllGetClassObject", 4, PEL_EXPORT_FN(DllGetClassObject)},
                 {"DllRegisterServer", 5, PEL_EXPORT_FN(DllRegisterServer)},
                 {"DllUnregisterServer", 6, PEL_EXPORT_FN(DllUnregisterServer)},
                 {"GetSizeOfSourceFile", 7, PEL_EXPORT_FN(GetSizeOfSourceFile)},
                 {"LoadIFilter", 8, PEL_EXPORT_FN(LoadIFilter)})
