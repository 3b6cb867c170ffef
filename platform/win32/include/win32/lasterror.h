#pragma once
#include "win32/types.h"

DWORD GetLastError();
void SetLastError(DWORD code);

namespace pel::win32 {
// The Win32 error a failed Linux call stands for.
DWORD ErrnoToWin32(int err);
// Sets the last error from errno and returns it.
DWORD SetLastErrorFromErrno();
}  // namespace pel::win32
