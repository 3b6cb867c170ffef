// Input contexts over a fake input method: a window gets its thread's default context unless
// another (or none) was associated with it. The context keeps the open status and the
// conversion and sentence modes; the display backend's input method reads them.
#pragma once

#include "user/user.h"

DECLARE_HANDLE(HIMC);

#define IME_CMODE_ALPHANUMERIC 0x0000
#define IME_CMODE_NATIVE 0x0001
#define IME_CMODE_KATAKANA 0x0002
#define IME_CMODE_FULLSHAPE 0x0008
#define IME_CMODE_ROMAN 0x0010
#define IME_CMODE_CHARCODE 0x0020
#define IME_CMODE_HANJACONVERT 0x0040
#define IME_CMODE_SOFTKBD 0x0080
#define IME_CMODE_NOCONVERSION 0x0100
#define IME_SMODE_NONE 0x0000
#define IME_SMODE_PHRASEPREDICT 0x0008

HIMC ImmCreateContext();
BOOL ImmDestroyContext(HIMC context);
HIMC ImmGetContext(HWND hwnd);
BOOL ImmReleaseContext(HWND hwnd, HIMC context);
// Gives the context the window had; a null context detaches the input method from it.
HIMC ImmAssociateContext(HWND hwnd, HIMC context);
BOOL ImmGetOpenStatus(HIMC context);
BOOL ImmSetOpenStatus(HIMC context, BOOL open);
BOOL ImmGetConversionStatus(HIMC context, LPDWORD conversion, LPDWORD sentence);
BOOL ImmSetConversionStatus(HIMC context, DWORD conversion, DWORD sentence);

namespace pel::user {
// Whether typing into the window goes through the input method: it has a context and the
// context is open.
bool ImeActive(HWND hwnd);
}  // namespace pel::user
