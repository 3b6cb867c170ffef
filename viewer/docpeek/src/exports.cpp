// The module's exports: class object, unload test, type library and (un)registration.
#include <iterator>

#include "com/control.h"
#include "ctrl.h"
#include "docpeek/docpeekids.h"
#include "framekit/olectl.h"
#include "module.h"
#include "typelib.h"
#include "win32/codepage.h"

namespace {

using docpeek::ModuleState;

// Ties the control to COM: one class table feeds object creation, registration and removal alike,
// so a class added there reaches all three. Creation requests end in the factory function below,
// which turns failures into result codes. The entry points that create, count or register first
// enter the module's state scope, and registration reports which half failed, the type library or
// the class.
HRESULT CreateDocpeek(IUnknown* outer, REFIID riid, void** ppv) {
  // Refused before anything is allocated, so there is nothing to clean up.
  if (outer) return CLASS_E_NOAGGREGATION;
  docpeek::CDOCPEEKCtrl* control = nullptr;
  try {
    control = new docpeek::CDOCPEEKCtrl(docpeek::Module());
  } catch (const std::exception&) {
    // Any standard exception from the constructor comes out as this code, not just a failed
    // allocation.
    return E_OUTOFMEMORY;
  }
  return pel::com::QueryNewObject(static_cast<IDispatch*>(control), riid, ppv);
}

const pel::com::ServerClass kClasses[] = {
    {CLSID_DOCPEEK, docpeek::kProgId, "Zazuderuz Control", "Apartment", &CreateDocpeek},
};

std::string ThisModule();

}  // namespace

extern "C" PEL_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  framekit::ModuleStateScope scope(ModuleState());
  return pel::com::GetClassObject(docpeek::Module(), kClasses, std::size(kClasses), clsid, riid, ppv);
}

extern "C" PEL_EXPORT HRESULT DllCanUnloadNow() {
  framekit::ModuleStateScope scope(ModuleState());
  return docpeek::Module().CanUnloadNow();
}

extern "C" PEL_EXPORT const pel::com::TypeLibDescription* PelTypeLibrary() { return &docpeek::Library(); }

// The type library first, then the class.
extern "C" PEL_EXPORT HRESULT DllRegisterServer() {
  framekit::ModuleStateScope scope(ModuleState());
  std::string path = ThisModule();
  std::optional<std::u16string> wide = pel::cp932::ToUtf16(path);
  // A path that has no UTF-16 form ends the registration before anything is written.
  if (!wide) return SELFREG_E_TYPELIB;
  auto widePath = reinterpret_cast<LPCOLESTR>(wide->c_str());
  pel::com::ComPtr<ITypeLib> lib;
  // Loading has to succeed first, since RegisterTypeLib takes the loaded library.
  if (FAILED(LoadTypeLib(widePath, lib.Out())) || FAILED(RegisterTypeLib(lib.Get(), widePath, nullptr)))
    return SELFREG_E_TYPELIB;
  if (FAILED(pel::com::RegisterServerClasses(kClasses, std::size(kClasses), path))) return SELFREG_E_CLASS;
  const framekit::ControlRegistration reg{CLSID_DOCPEEK, docpeek::kProgId, "Zazuderuz Control", 1,
                                          docpeek::kMiscStatus, LIBID_DOCPEEKLib, docpeek::kLibMajor,
                                          docpeek::kLibMinor, false};
  return framekit::RegisterControlClass(reg, path) ? S_OK : SELFREG_E_CLASS;
}

extern "C" PEL_EXPORT HRESULT DllUnregisterServer() {
  framekit::ModuleStateScope scope(ModuleState());
  const pel::com::TypeLibDescription& lib = docpeek::Library();
  HRESULT hr = UnRegisterTypeLib(lib.libid, lib.major, lib.minor, lib.lcid, SYS_WIN32);
  // These two results are let through, so a library that was never registered does not keep the
  // class entries from being removed.
  if (FAILED(hr) && hr != TYPE_E_REGISTRYACCESS && hr != TYPE_E_LIBNOTREGISTERED) return SELFREG_E_TYPELIB;
  return SUCCEEDED(pel::com::UnregisterServerClasses(kClasses, std::size(kClasses))) ? S_OK : SELFREG_E_CLASS;
}

namespace {
// The address of a function in this module is what identifies the module.
std::string ThisModule() { return pel::com::ModulePath(reinterpret_cast<void*>(&DllGetClassObject)); }
}  // namespace
