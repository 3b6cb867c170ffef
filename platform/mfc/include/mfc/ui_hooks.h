// How the non-window classes reach the window layer when it is linked (message boxes).
#pragma once

#include "win32/types.h"

namespace pel::mfc {
typedef int (*MessageBoxHandler)(LPCSTR text, UINT type);
// Set by the window layer when it loads; without it messages go to standard error.
PEL_EXPORT void SetMessageBoxHandler(MessageBoxHandler handler);
PEL_EXPORT int ShowMessageBox(LPCSTR text, UINT type);
}  // namespace pel::mfc
