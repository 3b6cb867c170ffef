// Initialisation files: "[section]" lines and "key=value" lines, CP932 text. Section and key
// names compare without case; values are read with the blanks around them trimmed. A write
// replaces the file under a temporary name; the file itself is created when missing.
#pragma once

#include "win32/types.h"

// The value (at most size - 1 bytes) or the default; the length copied.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName);
// The value as a decimal number (leading digits), or the default.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
// Sets a value (a null value removes the key, a null key the section).
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
#define GetPrivateProfileString GetPrivateProfileStringA
#define GetPrivateProfileInt GetPrivateProfileIntA
#define WritePrivateProfileString WritePrivateProfileStringA
