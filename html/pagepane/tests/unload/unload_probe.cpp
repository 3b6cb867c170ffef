// A host that loads the control module itself (it does not link it), starts an image whose
// server stalls, closes the last control, frees the module and lives on while the stalled
// load ends. Arguments: the module's path and the image's URL. Prints "cleanup <result>",
// "freed", "mapped" and "survived" as it gets there.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>

#include "accessdesk/accessdesk.h"
#include "com/dispatch.h"
#include "com/guid.h"
#include "com/unknown.h"
#include "pagepane/htmimage.h"
#include "user/user.h"
#include "win32/library.h"

namespace {

DEFINE_GUID(kControlClass, 0x5B1E2A43, 0x6C3D, 0x11D2, 0xA4, 0xF1, 0x00, 0x60, 0x8C, 0x7E, 0x1B, 0x25);
constexpr DISPID kCleanupView = 26;

void Pump(int ms) {
  for (int i = 0; i < ms / 10; ++i) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    usleep(10000);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  SetSilentMode(TRUE);
  RegSaveDialupConnect(1);
  HMODULE module = LoadLibraryA(argv[1]);
  if (!module) return 3;
  using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
  auto getClass = reinterpret_cast<GetClassObject>(GetProcAddress(module, "DllGetClassObject"));
  IClassFactory* factory = nullptr;
  if (!getClass || FAILED(getClass(kControlClass, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) return 4;
  IDispatch* control = nullptr;
  const HRESULT made = factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&control));
  factory->Release();
  if (FAILED(made)) return 5;

  // The module's image calls, by their linker names (members take the object first).
  void* self = dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD);
  if (!self) return 6;
  auto cacheGet = reinterpret_cast<CHtmImageCache* (*)()>(dlsym(self, "_ZN14CHtmImageCache3GetEv"));
  auto getImage = reinterpret_cast<CHtmImageData* (*)(CHtmImageCache*, CHtmImageReference*, const char*, bool, bool,
                                                       bool*)>(
      dlsym(self, "_ZN14CHtmImageCache8GetImageEP18CHtmImageReferencePKcbbPb"));
  auto request = reinterpret_cast<int (*)(CHtmImageData*, const char*, DWORD, const char*, int, CAccessObject*,
                                          const char*)>(dlsym(self, "_ZN13CHtmImageData7RequestEPKcjS1_iP13CAccessObjectS1_"));
  auto removeUser = reinterpret_cast<void (*)(CHtmImageData*, CHtmImageReference*)>(
      dlsym(self, "_ZN13CHtmImageData10RemoveUserEP18CHtmImageReference"));
  dlclose(self);
  if (!cacheGet || !getImage || !request || !removeUser) return 7;

  static CHtmImageReference reference;
  reference.key = 1;
  CHtmImageData* image = getImage(cacheGet(), &reference, argv[2], true, false, nullptr);
  if (!image || request(image, argv[2], 0, nullptr, 0, nullptr, nullptr) != 1) return 8;
  Pump(800);
  removeUser(image, &reference);

  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT result;
  result.vt = VT_EMPTY;
  const DWORD start = GetTickCount();
  if (FAILED(control->Invoke(kCleanupView, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr))) return 9;
  std::printf("cleanup %d after %u ms\n", result.vt == VT_BOOL && result.boolVal ? 1 : 0,
              static_cast<unsigned>(GetTickCount() - start));
  control->Release();
  FreeLibrary(module);
  std::printf("freed\n");
  // A close that gave up leaves the module mapped, whoever frees it.
  if (void* still = dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD)) {
    std::printf("mapped\n");
    dlclose(still);
  }
  std::fflush(stdout);
  // The stalled load goes on and ends inside the module.
  usleep(6000000);
  std::printf("survived\n");
  SetSilentMode(FALSE);
  return 0;
}
