// The code-page conversion the HTML control hands its copied text through.
#include "textkit/textkit.h"
#include "win32/windows.h"

int TkWideToMultiByte(UINT codePage, DWORD, const WCHAR* text, int length, char* out, int outSize, const char*, BOOL*,
                      DWORD) {
  if (!text || length <= 0 || !out || outSize <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return WideCharToMultiByte(codePage, 0, text, length, out, outSize, nullptr, nullptr);
}
