// filterdesk's exports, module state, class factory and registration.
#include <new>

#include "com/typelibreg.h"
#include "filefilter.h"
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
  return pel::com::QueryNewObject(NewEmulator(), riid, ppv);
}

HRESULT CreateFileFilter(IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  return pel::com::QueryNewObject(NewFileFilter(), riid, ppv);
}

const pel::com::ServerClass kEmulatorClass[] = {
    {CLSID_IFEmulator, kIFEmulatorProgId, "Pellucrane IF Emulator", "Apartment", &CreateEmulator},
};
const pel::com::ServerClass kClasses[] = {
    kEmulatorClass[0],
    {CLSID_PLFileFilter, "PL.FileFilter.1", "Pellucrane File Filter object", "Apartment", &CreateFileFilter},
};

// The type library of DPLFileFilter.
using pel::com::TypeLibMember;
using pel::com::TypeLibParam;
const TypeLibParam kOpenParams[] = {{u"FileName", VT_BSTR}, {u"user", VT_BSTR}, {u"password", VT_BSTR}};
const TypeLibParam kInitParams[] = {{u"Props", VT_BSTR}};
const TypeLibParam kChunkParams[] = {{u"Prop", VT_BYREF | VT_BSTR}, {u"Chunk", VT_BYREF | VT_VARIANT}};
const TypeLibParam kAccessParams[] = {{u"FileName", VT_BYREF | VT_BSTR},
                                      {u"user", VT_BYREF | VT_BSTR},
                                      {u"password", VT_BYREF | VT_BSTR},
                                      {u"access", VT_BYREF | VT_BSTR}};
const TypeLibParam kExecuteParams[] = {{u"FileName", VT_BYREF | VT_BSTR}, {u"operation", VT_BYREF | VT_BSTR}};
const TypeLibParam kSizeParams[] = {
    {u"path", VT_BSTR}, {u"highSize", VT_BYREF | VT_I4}, {u"lowSize", VT_BYREF | VT_I4}};
const TypeLibMember kMembers[] = {
    {u"FileName", 0, INVOKE_PROPERTYGET, VT_BSTR, nullptr, 0},
    {u"LastError", 1, INVOKE_PROPERTYGET, VT_I4, nullptr, 0},
    {u"Open", 16, INVOKE_FUNC, VT_BOOL, kOpenParams, 3},
    {u"Close", 17, INVOKE_FUNC, VT_EMPTY, nullptr, 0},
    {u"Init", 18, INVOKE_FUNC, VT_I4, kInitParams, 1},
    {u"GetChunk", 19, INVOKE_FUNC, VT_BOOL, kChunkParams, 2},
    {u"CheckAccessPrivilege", 20, INVOKE_FUNC, VT_BOOL, kAccessParams, 4},
    {u"ExecuteApplication", 21, INVOKE_FUNC, VT_BOOL, kExecuteParams, 2},
    {u"GetSizeOfSourceFile", 22, INVOKE_FUNC, VT_BOOL, kSizeParams, 3},
};
const pel::com::TypeLibInterface kInterfaces[] = {
    {DIID_DPLFileFilter, u"DPLFileFilter", u"Pellucrane File Filter object", kMembers, std::size(kMembers)}};
const pel::com::TypeLibDescription kTypeLibrary = {
    LIBID_FileFilter, 1, 0, 0, u"FILTERDESK", u"Pellucrane File Filter", kInterfaces, std::size(kInterfaces)};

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
    case -5:
      return FILTERDESK_E_ENCRYPTED;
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
  if (clsid != CLSID_IFEmulator && clsid != CLSID_PLFileFilter) return E_FAIL;
  return pel::com::GetClassObject(Module(), kClasses, std::size(kClasses), clsid, riid, ppv);
}

extern "C" PEL_EXPORT const pel::com::TypeLibDescription* PelTypeLibrary() { return &kTypeLibrary; }

// The emulator's keys, the type library from the module's own path, then the automation class.
extern "C" PEL_EXPORT HRESULT DllRegisterServer() {
  const std::string path = pel::com::ModulePath(reinterpret_cast<void*>(&DllRegisterServer));
  if (pel::com::RegisterServerClasses(kEmulatorClass, 1, path) != S_OK) return SELFREG_E_CLASS;
  if (pel::com::RegisterModuleTypeLib(path) != S_OK) return SELFREG_E_TYPELIB;
  return pel::com::RegisterServerClasses(kClasses + 1, 1, path) == S_OK ? S_OK : SELFREG_E_CLASS;
}

extern "C" PEL_EXPORT HRESULT DllUnregisterServer() {
  // The class keys themselves stay.
  for (const pel::com::ServerClass& c : kClasses) {
    std::string clsidKey = "CLSID\\" + pel::com::GuidToString(c.clsid);
    for (std::string key : {std::string(c.progId) + "\\CLSID", std::string(c.progId), clsidKey + "\\ProgID",
                            clsidKey + "\\InprocServer32"})
      RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str());
  }
  UnRegisterTypeLib(LIBID_FileFilter, 1, 0, 0, SYS_WIN32);
  return S_OK;
}

PEL_EXPORT_TABLE({"BindFilterStream", 1, PEL_EXPORT_FN(BindFilterStream)},
                 {"CheckFilter", 2, PEL_EXPORT_FN(CheckFilter)},
                 {"DllCanUnloadNow", 3, PEL_EXPORT_FN(DllCanUnloadNow)},
                 {"DllGetClassObject", 4, PEL_EXPORT_FN(DllGetClassObject)},
                 {"DllRegisterServer", 5, PEL_EXPORT_FN(DllRegisterServer)},
                 {"DllUnregisterServer", 6, PEL_EXPORT_FN(DllUnregisterServer)},
                 {"GetSizeOfSourceFile", 7, PEL_EXPORT_FN(GetSizeOfSourceFile)},
                 {"LoadIFilter", 8, PEL_EXPORT_FN(LoadIFilter)},
                 {PEL_TYPELIB_EXPORT, 0, PEL_EXPORT_FN(PelTypeLibrary)})
