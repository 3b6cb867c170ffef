// filestore's exports, settings and the binding of filterdesk.
#include <mutex>
#include <new>

#include "filterdesk/filterdesk.h"
#include "internal.h"
#include "object.h"
#include "sourcetext/provider.h"
#include "win32/owned.h"
#include "win32/windows.h"

using pel::win32::UniqueKey;

namespace filestore {
namespace {

pel::com::ServerModule g_module;

HRESULT CreateObject(IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  return pel::com::QueryNewObject(NewStorageObject(nullptr), riid, ppv);
}

const pel::com::ServerClass kClass = {CLSID_FileStorage, kFileStorageProgId, "Pellucrane Container Document object",
                                      "Apartment", &CreateObject};

DWORD ReadDword(HKEY key, const char* name, DWORD fallback) {
  DWORD value = 0, size = sizeof value, type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value)
    return fallback;
  return value;
}

bool ReadText(HKEY key, const char* name, std::string* out) {
  char text[261];
  DWORD size = sizeof text - 1, type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  text[size] = 0;
  *out = text;
  return true;
}

Settings ReadSettings() {
  Settings s;
  UniqueKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kFileStorageSettingsKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return s;
  s.executeWaitMs = ReadDword(key.get(), "ExecuteApplicationWaitTime", 500);
  s.netTrialCount = ReadDword(key.get(), "NetTrialCount", 1);
  if (s.netTrialCount == 0) s.netTrialCount = 1;
  std::string errors;
  if (ReadText(key.get(), "NetError", &errors)) {
    size_t at = 0;
    while (at <= errors.size() && s.netErrors.size() < 10) {
      size_t comma = errors.find(',', at);
      std::string item = errors.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      if (!item.empty()) s.netErrors.push_back(DWORD(strtoul(item.c_str(), nullptr, 10)));
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
  }
  DWORD log = 0, size = sizeof log, type = 0;
  bool haveLog =
      RegQueryValueExA(key.get(), "Log", nullptr, &type, reinterpret_cast<BYTE*>(&log), &size) == ERROR_SUCCESS &&
      type == REG_DWORD;
  s.log = haveLog && (log & 1) && ReadText(key.get(), "LogFileName", &s.logFile) && !s.logFile.empty();
  return s;
}

// filterdesk, bound on first use and freed when this library is unloaded.
struct Binding {
  std::once_flag once;
  pel::win32::UniqueLibrary module;
  LoadIFilterProc load = nullptr;
};
Binding g_filterdesk;

}  // namespace

const Settings& ProcessSettings() {
  static const Settings settings = ReadSettings();
  return settings;
}

pel::com::ServerModule& Module() { return g_module; }

HRESULT LoadIFilter(LPCOLESTR path, IFilter** filter) {
  std::call_once(g_filterdesk.once, [] {
    g_filterdesk.module.reset(LoadLibraryA("filterdesk.dll"));
    if (g_filterdesk.module)
      g_filterdesk.load = reinterpret_cast<LoadIFilterProc>(GetProcAddress(g_filterdesk.module.get(), "LoadIFilter"));
  });
  if (!g_filterdesk.load) return E_FAIL;
  return g_filterdesk.load(path, nullptr, filter);
}

}  // namespace filestore

using namespace filestore;

SOURCETEXT_PROVIDER_EXPORTS(g_module, kClass)
