// Server-side helpers: class factories over a class table and self-registration.
#include <dlfcn.h>

#include "com/com.h"
#include "registry_access.h"
#include "win32/path.h"

namespace pel::com {
namespace {

class ClassFactory final : public ServerObject<IClassFactory> {
 public:
  ClassFactory(ServerModule& module, const ServerClass& cls) : ServerObject<IClassFactory>(module), cls_(cls) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    return cls_.create(outer, riid, ppv);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    module().Lock(lock != FALSE);
    return S_OK;
  }

 private:
  const ServerClass& cls_;
};

}  // namespace

HRESULT GetClassObject(ServerModule& module, const ServerClass* classes, size_t count, REFCLSID clsid, REFIID riid,
                       void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  for (size_t i = 0; i < count; ++i) {
    if (classes[i].clsid != clsid) continue;
    auto* factory = new (std::nothrow) ClassFactory(module, classes[i]);
    if (!factory) return E_OUTOFMEMORY;
    HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT RegisterServerClasses(const ServerClass* classes, size_t count, const std::string& modulePath) {
  using internal::WriteClassesRootValue;
  for (size_t i = 0; i < count; ++i) {
    const ServerClass& c = classes[i];
    std::string clsidKey = "CLSID\\" + GuidToString(c.clsid);
    std::string description = c.description ? c.description : "";
    bool ok = WriteClassesRootValue(clsidKey, "", description) &&
              WriteClassesRootValue(clsidKey + "\\InprocServer32", "", modulePath);
    if (ok && c.threadingModel)
      ok = WriteClassesRootValue(clsidKey + "\\InprocServer32", "ThreadingModel", c.threadingModel);
    for (const char* progId : {c.progId, c.versionIndependentProgId}) {
      if (!ok || !progId) continue;
      ok = WriteClassesRootValue(progId, "", description) &&
           WriteClassesRootValue(std::string(progId) + "\\CLSID", "", GuidToString(c.clsid));
    }
    if (ok && c.progId) ok = WriteClassesRootValue(clsidKey + "\\ProgID", "", c.progId);
    if (ok && c.versionIndependentProgId) {
      ok = WriteClassesRootValue(clsidKey + "\\VersionIndependentProgID", "", c.versionIndependentProgId) &&
           WriteClassesRootValue(std::string(c.versionIndependentProgId) + "\\CurVer", "", c.progId ? c.progId : "");
    }
    if (!ok) return SELFREG_E_CLASS;
  }
  return S_OK;
}

HRESULT UnregisterServerClasses(const ServerClass* classes, size_t count) {
  bool ok = true;
  for (size_t i = 0; i < count; ++i) {
    const ServerClass& c = classes[i];
    if (c.progId) ok &= internal::DeleteClassesRootTree(c.progId);
    if (c.versionIndependentProgId) ok &= internal::DeleteClassesRootTree(c.versionIndependentProgId);
    ok &= internal::DeleteClassesRootTree("CLSID\\" + GuidToString(c.clsid));
  }
  return ok ? S_OK : SELFREG_E_CLASS;
}

std::string ModulePath(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return std::string();
  return pel::win32::ResolvedLinuxPath(info.dli_fname).value_or(info.dli_fname);
}

}  // namespace pel::com
