// Per-thread initialisation and in-process activation.

#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "com/com.h"
#include "registry_access.h"

namespace {

struct ThreadState {
  int count = 0;
  DWORD model = 0;
};
thread_local ThreadState t_state;

std::mutex g_mutex;
int g_initializedThreads = 0;

struct LoadedServer {
  pel::com::internal::Library library;
  LPFNCANUNLOADNOW canUnloadNow = nullptr;
};
std::map<std::string, LoadedServer>& Servers() {
  static auto* servers = new std::map<std::string, LoadedServer>();
  return *servers;
}

HRESULT InitThread(DWORD model) {
  if (t_state.count > 0) {
    if (t_state.model != model) return RPC_E_CHANGED_MODE;
    ++t_state.count;
    return S_FALSE;
  }
  t_state.count = 1;
  t_state.model = model;
  std::lock_guard<std::mutex> lock(g_mutex);
  ++g_initializedThreads;
  return S_OK;
}

}  // namespace

HRESULT CoInitialize(LPVOID) { return InitThread(COINIT_APARTMENTTHREADED); }

HRESULT CoInitializeEx(LPVOID, DWORD dwCoInit) {
  return InitThread(dwCoInit & COINIT_APARTMENTTHREADED ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED);
}

void CoUninitialize() {
  if (t_state.count == 0) return;
  if (--t_state.count > 0) return;
  bool last;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    last = --g_initializedThreads == 0;
  }
  // The last apartment of the process lets go of the servers that agree to unload.
  if (last) CoFreeUnusedLibraries();
}

HRESULT OleInitialize(LPVOID reserved) {
  HRESULT hr = CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
  return hr == RPC_E_CHANGED_MODE ? hr : hr;
}

void OleUninitialize() { CoUninitialize(); }

namespace pel::com {

bool IsThreadInitialized() { return t_state.count > 0; }

size_t LoadedServerCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return Servers().size();
}

HRESULT ClassFromProgId(const char* progId, CLSID* clsid) {
  if (!progId || !clsid) return E_INVALIDARG;
  *clsid = CLSID_NULL;
  std::string value;
  if (!internal::ReadClassesRootValue(std::string(progId) + "\\CLSID", "", &value)) return CO_E_CLASSSTRING;
  auto g = ParseGuid(value);
  if (!g) return CO_E_CLASSSTRING;
  *clsid = *g;
  return S_OK;
}

HRESULT InprocServerPath(REFCLSID clsid, std::string* path, std::string* threadingModel) {
  std::string key = "CLSID\\" + GuidToString(clsid) + "\\InprocServer32";
  std::string value, model;
  if (!internal::ReadClassesRootValue(key, "", &value, "ThreadingModel", threadingModel ? &model : nullptr) ||
      value.empty())
    return REGDB_E_CLASSNOTREG;
  if (path) *path = value;
  if (threadingModel) *threadingModel = model;
  return S_OK;
}

}  // namespace pel::com

HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid) {
  if (!progId || !clsid) return E_INVALIDARG;
  return pel::com::ClassFromProgId(pel::com::Cp932FromWide(progId).c_str(), clsid);
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  std::string value;
  if (!pel::com::internal::ReadClassesRootValue("CLSID\\" + pel::com::GuidToString(clsid) + "\\ProgID", "", &value))
    return REGDB_E_CLASSNOTREG;
  std::u16string w = pel::com::WideFromCp932(value);
  *out = pel::com::CoTaskStrDup(w.data(), w.size());
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsctx, COSERVERINFO*, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_INVALIDARG;
  *ppv = nullptr;
  if (!(clsctx & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER))) return REGDB_E_CLASSNOTREG;
  std::string path;
  HRESULT hr = pel::com::InprocServerPath(clsid, &path, nullptr);
  if (FAILED(hr)) return hr;

  LPFNGETCLASSOBJECT getClassObject = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto& servers = Servers();
    auto it = servers.find(path);
    if (it == servers.end()) {
      LoadedServer server;
      if (!server.library.Load(path)) return CO_E_DLLNOTFOUND;
      if (!server.library.Proc("DllGetClassObject")) return CO_E_ERRORINDLL;
      server.canUnloadNow = reinterpret_cast<LPFNCANUNLOADNOW>(server.library.Proc("DllCanUnloadNow"));
      it = servers.emplace(path, std::move(server)).first;
    }
    getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(it->second.library.Proc("DllGetClassObject"));
  }
  return getClassObject(clsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD clsctx, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!pel::com::IsThreadInitialized()) return CO_E_NOTINITIALIZED;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, clsctx, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  if (!factory) return E_UNEXPECTED;
  hr = factory->CreateInstance(outer, riid, ppv);
  factory->Release();
  return hr;
}

void CoFreeUnusedLibraries() {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto& servers = Servers();
  for (auto it = servers.begin(); it != servers.end();) {
    if (it->second.canUnloadNow && it->second.canUnloadNow() == S_OK)
      it = servers.erase(it);  // the library is freed with its entry
    else
      ++it;
  }
}

void CoFreeUnusedLibrariesEx(DWORD, DWORD) { CoFreeUnusedLibraries(); }
