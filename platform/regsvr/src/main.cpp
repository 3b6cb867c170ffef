// regsvr [/u] [/s] library...
// Loads each library and calls its DllRegisterServer (or, with /u, DllUnregisterServer).
// Exit status: 0 done, 2 bad usage, 3 a library did not load, 4 it lacks the entry point,
// 5 the entry point reported a failure.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "com/com.h"
#include "win32/library.h"
#include "win32/stateroot.h"

namespace {

struct Loaded {
  HMODULE handle = nullptr;
  ~Loaded() {
    if (handle) FreeLibrary(handle);
  }
};

int Usage() {
  fprintf(stderr, "usage: regsvr [/u] [/s] library...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  pel::RequireStateRoot("regsvr");
  bool unregister = false, silent = false;
  std::vector<std::string> libraries;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a[0] == '/' || a[0] == '-') && a.size() == 2 && (a[1] == 'u' || a[1] == 'U'))
      unregister = true;
    else if ((a[0] == '/' || a[0] == '-') && a.size() == 2 && (a[1] == 's' || a[1] == 'S'))
      silent = true;
    else if (a[0] == '-' || (a[0] == '/' && a.size() == 2))
      return Usage();
    else
      libraries.push_back(a);
  }
  if (libraries.empty()) return Usage();
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  OleInitialize(nullptr);
  int status = 0;
  for (const std::string& lib : libraries) {
    Loaded l;
    l.handle = LoadLibraryA(lib.c_str());
    if (!l.handle) {
      fprintf(stderr, "regsvr: %s could not be loaded\n", lib.c_str());
      status = 3;
      break;
    }
    auto fn = reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(l.handle, entry));
    if (!fn) {
      fprintf(stderr, "regsvr: %s has no %s\n", lib.c_str(), entry);
      status = 4;
      break;
    }
    HRESULT hr = fn();
    if (FAILED(hr)) {
      fprintf(stderr, "regsvr: %s in %s failed (0x%08X)\n", entry, lib.c_str(), static_cast<unsigned>(hr));
      status = 5;
      break;
    }
    if (!silent) printf("regsvr: %s in %s succeeded\n", entry, lib.c_str());
  }
  OleUninitialize();
  return status;
}
