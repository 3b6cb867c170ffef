#pragma once
#include <string>

#include "win32/types.h"

DWORD GetLastError();
void SetLastError(DWORD code);

namespace pel::win32 {
// The Win32 error a failed Linux call stands for.
DWORD ErrnoToWin32(int err);
// Sets the last error from errno and returns it.
DWORD SetLastErrorFromErrno();
// The system's one-line text for an error code (the operating system's words where the code
// stands for a Linux error), for messages that name a failure's cause.
std::string ErrorText(DWORD code);
}  // namespace pel::win32
