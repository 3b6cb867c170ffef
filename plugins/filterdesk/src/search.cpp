// The filter search of LoadIFilter: the emulator first, then the filter the system registers
// for the file's extension.
#include "filterdesk/filterdesk.h"
#include "module.h"
#include "win32/codepage.h"
#include "win32/owned.h"
#include "win32/windows.h"

using pel::win32::UniqueFind;
using pel::win32::UniqueKey;

namespace filterdesk {
namespace {

enum Route {
  kEmulatorFilter = 2,
  kSystemFilter = 1,
  kNone = 0,
  kNoInterface = -1,
  kLoadFailed = -2,
  kTooLarge = -3,
  kLoadOther = -4,
  kEncrypted = -5,
};

// The default value of a key below HKEY_CLASSES_ROOT (at most 259 bytes), or nothing.
std::optional<std::string> ClassesDefault(const std::string& key) {
  UniqueKey h;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, h.put()) != ERROR_SUCCESS) return std::nullopt;
  char value[260];
  DWORD size = sizeof value - 1, type = 0;
  LONG r = RegQueryValueExA(h.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  if (r != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  value[size] = 0;
  return std::string(value);
}

int EmulatorRoute(LPCOLESTR path, const std::string& ansi, IUnknown* outer, IFilter** filter) {
  if (uint64_t limit = ModuleOptions().fileMaxSize) {
    WIN32_FIND_DATAA found{};
    UniqueFind search(FindFirstFileA(ansi.c_str(), &found));
    if (search) {
      search.reset();
      uint64_t size = uint64_t(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
      if (size > limit) return kTooLarge;
    }
  }
  if (outer) return kNone;  // the emulator is never aggregated
  IUnknown* object = NewEmulator();
  if (!object) return kNone;
  IPersistFile* persist = nullptr;
  object->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist));
  object->Release();
  if (!persist) return kNone;
  HRESULT hr = persist->Load(path, 0);
  if (FAILED(hr)) {
    persist->Release();
    if (hr == FILTERDESK_E_ENCRYPTED) return kEncrypted;
    return hr == E_FAIL ? kLoadFailed : kLoadOther;
  }
  persist->QueryInterface(IID_IFilter, reinterpret_cast<void**>(filter));
  persist->Release();
  return *filter ? kEmulatorFilter : kNoInterface;
}

int SystemRoute(LPCOLESTR path, const std::string& ansi, IUnknown* outer, IFilter** filter) {
  if (ansi.size() + 1 > 259) return kNone;
  size_t slash = ansi.find_last_of("\\/");
  size_t dot = ansi.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return kNone;
  std::optional<std::string> progId = ClassesDefault(ansi.substr(dot));
  std::optional<std::string> cls = progId ? ClassesDefault(*progId + "\\CLSID") : std::nullopt;
  std::optional<std::string> handler = cls ? ClassesDefault("CLSID\\" + *cls + "\\PersistentHandler") : std::nullopt;
  std::optional<std::string> addin =
      handler ? ClassesDefault("CLSID\\" + *handler +
                               "\\PersistentAddinsRegistered\\{89BCB740-6119-101A-BCB7-00DD010655AF}")
              : std::nullopt;
  std::optional<GUID> clsid = addin ? pel::com::ParseGuid(*addin) : std::nullopt;
  if (!clsid) return kNone;
  IPersistFile* persist = nullptr;
  if (FAILED(CoCreateInstance(*clsid, outer, CLSCTX_INPROC_SERVER, IID_IPersistFile,
                              reinterpret_cast<void**>(&persist))) ||
      !persist)
    return kNone;
  if (FAILED(persist->Load(path, 0))) {
    persist->Release();
    return kLoadOther;
  }
  persist->QueryInterface(IID_IFilter, reinterpret_cast<void**>(filter));
  persist->Release();
  return *filter ? kSystemFilter : kNoInterface;
}

}  // namespace

int FindFilter(LPCOLESTR path, IUnknown* outer, IFilter** filter) {
  std::optional<std::string> ansi = path ? pel::cp932::FromUtf16(path) : std::nullopt;
  if (!ansi) return kNone;
  int route = EmulatorRoute(path, *ansi, outer, filter);
  if (route == kEmulatorFilter || route == kTooLarge) return route;
  int system = SystemRoute(path, *ansi, outer, filter);
  return system != kNone ? system : route;
}

}  // namespace filterdesk
