// The library's own module, loaded by its file name so that its pictures can be reached as
// resources; the caller frees it.
#pragma once

#include <dlfcn.h>

#include "win32/windows.h"

namespace boxwidgets {

inline HMODULE LoadSelf() {
  static const int anchor = 0;
  Dl_info info{};
  if (!dladdr(&anchor, &info) || !info.dli_fname) return nullptr;
  return LoadLibraryA(info.dli_fname);
}

}  // namespace boxwidgets
