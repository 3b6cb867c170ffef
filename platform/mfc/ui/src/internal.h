// Helpers shared by the window classes' sources.
#pragma once

#include <strings.h>

#include "user/user.h"

class CWnd;

namespace pel::mfc {
// Whether a window is of the named class (names compare without case, as the layer's do).
inline bool ClassIs(HWND hwnd, const char* name) {
  char cls[64];
  return GetClassNameA(hwnd, cls, sizeof cls) > 0 && strcasecmp(cls, name) == 0;
}
// A temporary wrapper of the class that fits the window's class (a CComboBox for a combo box,
// ...), so that a cast of GetDlgItem's answer to the control's class is sound.
CWnd* NewTempWrapper(HWND hwnd);
}  // namespace pel::mfc
