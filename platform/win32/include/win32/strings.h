// Narrow-string functions of the system and of the C run-time library, for CP932 text.
// Characters are found with the lead-byte rule (0x81-0x9F, 0xE0-0xFC start a double-byte
// character); a lead byte followed by NUL is a character of its own, so no scan takes the NUL
// for a trail byte.
// Case functions change the ASCII letters of single-byte characters only: a double-byte
// character is never changed, even where its trail byte is in the letter range.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "win32/types.h"

// ---- system string functions
LPSTR CharNextA(LPCSTR current);
LPSTR CharPrevA(LPCSTR start, LPCSTR current);
LPSTR CharNextExA(WORD codePage, LPCSTR current, DWORD flags);
LPSTR CharPrevExA(WORD codePage, LPCSTR start, LPCSTR current, DWORD flags);

// Byte order of the characters (-1, 0, 1); a null string sorts before every other string.
int lstrcmpA(LPCSTR a, LPCSTR b);
int lstrcmpiA(LPCSTR a, LPCSTR b);

// A pointer whose high bits are zero is one character in its low byte: the result is the
// converted character in the same form. Otherwise the string is converted in place.
LPSTR CharUpperA(LPSTR text);
LPSTR CharLowerA(LPSTR text);
DWORD CharUpperBuffA(LPSTR text, DWORD length);
DWORD CharLowerBuffA(LPSTR text, DWORD length);

int lstrlenA(LPCSTR text);  // 0 for null
int lstrlenW(LPCWSTR text);
// Null arguments give null.
LPSTR lstrcpyA(LPSTR dest, LPCSTR source);
// At most size - 1 bytes and a NUL; a double-byte character that does not fit whole is left out.
LPSTR lstrcpynA(LPSTR dest, LPCSTR source, int size);
LPSTR lstrcatA(LPSTR dest, LPCSTR source);

// The formats of the system's own formatter: %[-][#][0][width][.precision][h|l|I64]type with
// type c C d i u x X s S p and %%; no floating point (an unknown type prints itself). "l" is
// the 32-bit LONG of the Win32 types. %S, %ls and %lc take UTF-16 (char16_t). At most 1024
// bytes with the NUL are written; the result is the count of bytes without the NUL.
int wsprintfA(LPSTR dest, LPCSTR format, ...);
int wvsprintfA(LPSTR dest, LPCSTR format, va_list args);

// ---- run-time library: multibyte (code page 932) functions
// As in the run-time library, a NUL is one character here: _mbsinc steps over it.
unsigned char* _mbsinc(const unsigned char* current);
// Null when current is not after start.
unsigned char* _mbsdec(const unsigned char* start, const unsigned char* current);
// c may be a double-byte character (lead << 8 | trail); c 0 finds the terminator.
unsigned char* _mbschr(const unsigned char* text, unsigned int c);
unsigned char* _mbsrchr(const unsigned char* text, unsigned int c);
unsigned char* _mbsstr(const unsigned char* text, const unsigned char* search);
// Copies count bytes, padding with NULs after the end of source; a double-byte character cut
// by count leaves a NUL in place of its lead byte. No terminator when source fills count.
unsigned char* _mbsnbcpy(unsigned char* dest, const unsigned char* source, size_t count);
int _ismbblead(unsigned int c);
// Lower case of a character: the ASCII letters and the full-width Latin capitals (0x8260-0x8279).
unsigned int _mbctolower(unsigned int c);
// Compares character by character in that lower case; the difference of the first differing
// characters (double-byte ones as lead << 8 | trail): -1, 0 or 1. A null argument gives
// _NLSCMPERROR.
int _mbsicmp(const unsigned char* a, const unsigned char* b);
unsigned char* _mbslwr(unsigned char* text);

// ---- run-time library: case and number conversions
// Case-folded (ASCII) comparisons; the difference of the first differing folded bytes.
// A null argument gives _NLSCMPERROR.
#define _NLSCMPERROR 0x7fffffff
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t count);
char* _strupr(char* text);
char* _strlwr(char* text);

// Radix 2 to 36, lower-case digits; a minus sign only in radix 10. The buffer must hold 33
// bytes (65 for the 64-bit forms). A bad radix writes an empty string.
char* _itoa(int value, char* buffer, int radix);
char* _ltoa(LONG value, char* buffer, int radix);
char* _ultoa(ULONG value, char* buffer, int radix);
char* _i64toa(LONGLONG value, char* buffer, int radix);
char* _ui64toa(ULONGLONG value, char* buffer, int radix);
