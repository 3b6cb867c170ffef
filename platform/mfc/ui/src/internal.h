// Helpers shared by the window classes' sources.
#pragma once

#include <strings.h>

#include "user/user.h"

namespace pel::mfc {
// Whether a window is of the named class (names compare without case, as the layer's do).
inline bool ClassIs(HWND hwnd, const char* name) {
  char cls[64];
  return GetClassNameA(hwnd, cls, sizeof cls) > 0 && strcasecmp(cls, name) == 0;
}
}  // namespace pel::mfc
