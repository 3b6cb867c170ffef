// The module's exports: the class objects of the control and its four property pages, and the
// self-registration that a container relies on to find them (type library, class keys, the
// control's own marks).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "com/runtime.h"
#include "com/server.h"
#include "com/typelib.h"
#include "com/typelibreg.h"
#include "pagepane/htmctrlauto.h"
#include "pagepane/htmframe.h"
#include "user/resources.h"
#include "win32/codepage.h"
#include "win32/exports.h"
#include "win32/owned.h"
#include "win32/registry.h"

namespace {

HRESULT CreateControl(IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  return pel::com::QueryNewObject(static_cast<IDispatch*>(new (std::nothrow) CHtmControlAuto), riid, ppv);
}

template <UINT kCaption>
HRESULT CreatePage(IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  return pel::com::QueryNewObject(static_cast<IDispatch*>(new (std::nothrow) CHtmPropertyPageObject(kCaption)), riid,
                                  ppv);
}

// The control and its four pages; the type names are the string table's (ids beside them).
struct ModuleClass {
  pel::com::ServerClass entry;
  UINT typeNameId;
};
const ModuleClass kClasses[] = {
    {{CLSID_RURUrizare, "PL.HtmlBrowserCtrl.1", "pagepane", "Apartment", &CreateControl}, 1},
    {{CLSID_RURUrizarePropPage, "PL.HtmlBrowserPropPage.1", "RURUrizare Property Page", "Apartment", &CreatePage<100>},
     2},
    {{CLSID_RURUrizarePpgFont, "PL.HtmlBrowserPpgFont.1", "RURUrizare Font Property Page", "Apartment",
      &CreatePage<115>},
     114},
    {{CLSID_RURUrizarePpgColor, "PL.HtmlBrowserPpgColor.1", "RURUrizare Color Property Page", "Apartment",
      &CreatePage<102>},
     3},
    {{CLSID_RURUrizarePpgExt, "RURUrizare.CRURUrizarePpgExt", "HTML Browser Extension Property Page", "Apartment",
      &CreatePage<57641>},
     57640},
};
constexpr size_t kClassCount = std::size(kClasses);

std::vector<pel::com::ServerClass> ClassEntries() {
  std::vector<pel::com::ServerClass> out;
  for (const ModuleClass& c : kClasses) out.push_back(c.entry);
  return out;
}

// Recompose on resize, cannot link inside, inside-out, activate when visible, set client site first.
constexpr DWORD kMiscStatus = 0x20191;

bool SetClassesRootText(const std::string& key, const char* name, const std::string& text) {
  pel::win32::UniqueKey k;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, k.put(), nullptr) !=
      ERROR_SUCCESS)
    return false;
  return RegSetValueExA(k.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

// What marks the class as a control beyond the standard server keys.
bool RegisterControlMarks(const std::string& modulePath) {
  const std::string key = "CLSID\\" + pel::com::GuidToString(CLSID_RURUrizare);
  char misc[16];
  std::snprintf(misc, sizeof misc, "%lu", static_cast<unsigned long>(kMiscStatus));
  return SetClassesRootText(key + "\\Control", "", "") && SetClassesRootText(key + "\\MiscStatus", "", "0") &&
         SetClassesRootText(key + "\\MiscStatus\\1", "", misc) &&
         SetClassesRootText(key + "\\ToolboxBitmap32", "", modulePath + ", 1") &&
         SetClassesRootText(key + "\\TypeLib", "", pel::com::GuidToString(LIBID_RURURIZARELib)) &&
         SetClassesRootText(key + "\\Version", "", "1.0");
}

// The registered versions and locales of the library: (major, minor, lcid).
struct LibraryVersion {
  WORD major, minor;
  LCID lcid;
};
std::vector<LibraryVersion> RegisteredVersions() {
  std::vector<LibraryVersion> out;
  const std::string base = "TypeLib\\" + pel::com::GuidToString(LIBID_RURURIZARELib);
  pel::win32::UniqueKey lib;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, base.c_str(), 0, KEY_READ, lib.put()) != ERROR_SUCCESS) return out;
  char name[64];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    if (RegEnumKeyExA(lib.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    unsigned major = 0, minor = 0;
    if (std::sscanf(name, "%x.%x", &major, &minor) != 2 || major > 0xFFFF || minor > 0xFFFF) continue;
    pel::win32::UniqueKey version;
    if (RegOpenKeyExA(lib.get(), name, 0, KEY_READ, version.put()) != ERROR_SUCCESS) continue;
    char sub[64];
    for (DWORD j = 0;; ++j) {
      DWORD subSize = sizeof sub;
      if (RegEnumKeyExA(version.get(), j, sub, &subSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      char* end = nullptr;
      const unsigned long lcid = std::strtoul(sub, &end, 16);
      if (end == sub || *end) continue;  // FLAGS, HELPDIR
      out.push_back({static_cast<WORD>(major), static_cast<WORD>(minor), static_cast<LCID>(lcid)});
    }
  }
  return out;
}

std::string TypeNameOf(REFCLSID clsid) {
  for (const ModuleClass& c : kClasses) {
    if (!(c.entry.clsid == clsid)) continue;
    char text[256] = {};
    if (LoadStringA(CRURUrizareCtrl::ResourceModule(), c.typeNameId, text, sizeof text) > 0) return text;
    return c.entry.description;
  }
  return std::string();
}

}  // namespace

extern "C" PEL_EXPORT const pel::com::TypeLibDescription* PelTypeLibrary() { return &HtmControlTypeLibrary(); }

extern "C" PEL_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  static const std::vector<pel::com::ServerClass> entries = ClassEntries();
  return pel::com::GetClassObject(pel::com::ProcessModule(), entries.data(), entries.size(), clsid, riid, ppv);
}

// The type library first, then the classes; 0x80040200 and 0x80040201 name which failed.
extern "C" PEL_EXPORT HRESULT DllRegisterServer() {
  const std::string path = pel::com::ModulePath(reinterpret_cast<void*>(&DllRegisterServer));
  if (pel::com::RegisterModuleTypeLib(path) != S_OK) return SELFREG_E_TYPELIB;
  // The type names come from the module's strings, as the pages' captions do.
  std::vector<std::string> names;
  std::vector<pel::com::ServerClass> entries = ClassEntries();
  names.reserve(kClassCount);
  for (size_t i = 0; i < kClassCount; ++i) {
    names.push_back(TypeNameOf(kClasses[i].entry.clsid));
    entries[i].description = names.back().c_str();
  }
  if (FAILED(pel::com::RegisterServerClasses(entries.data(), entries.size(), path))) return SELFREG_E_CLASS;
  return RegisterControlMarks(path) ? S_OK : SELFREG_E_CLASS;
}

// Every registered version of the library goes; without one nothing else is touched.
extern "C" PEL_EXPORT HRESULT DllUnregisterServer() {
  const std::vector<LibraryVersion> versions = RegisteredVersions();
  if (versions.empty()) return SELFREG_E_TYPELIB;
  for (const LibraryVersion& v : versions)
    if (FAILED(UnRegisterTypeLib(LIBID_RURURIZARELib, v.major, v.minor, v.lcid, SYS_WIN32))) return SELFREG_E_TYPELIB;
  const std::vector<pel::com::ServerClass> entries = ClassEntries();
  return SUCCEEDED(pel::com::UnregisterServerClasses(entries.data(), entries.size())) ? S_OK : SELFREG_E_CLASS;
}

PEL_EXPORT_TABLE({"DllGetClassObject", 1, PEL_EXPORT_FN(DllGetClassObject)},
                 {"DllRegisterServer", 2, PEL_EXPORT_FN(DllRegisterServer)},
                 {"DllUnregisterServer", 3, PEL_EXPORT_FN(DllUnregisterServer)},
                 {PEL_TYPELIB_EXPORT, 0, PEL_EXPORT_FN(PelTypeLibrary)})
