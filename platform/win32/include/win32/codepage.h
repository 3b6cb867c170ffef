// Code pages. The system's text is CP932; UTF-8 appears only at the Linux boundary.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "win32/types.h"

namespace pel::cp932 {

// Lead byte of a double-byte CP932 character (0x81-0x9F, 0xE0-0xFC).
inline constexpr bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
// Trail byte of a double-byte CP932 character (0x40-0x7E, 0x80-0xFC).
inline constexpr bool IsTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// The position of the last '\\' or '/' of a path, npos for none; a trail byte is never taken for one.
inline size_t LastSeparator(std::string_view path) {
  size_t cut = std::string_view::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (IsLeadByte(c) && i + 1 < path.size())
      ++i;
    else if (c == '\\' || c == '/')
      cut = i;
  }
  return cut;
}

// Whole-text conversions through iconv's CP932; nullopt when the input is not valid.
std::optional<std::string> ToUtf8(std::string_view cp932);
std::optional<std::string> FromUtf8(std::string_view utf8);
std::optional<std::u16string> ToUtf16(std::string_view cp932);
std::optional<std::string> FromUtf16(std::u16string_view utf16);

// For messages and terminal output: invalid bytes become U+FFFD instead of failing.
std::string ToUtf8Lossy(std::string_view cp932);
// Terminal input: each byte that is not part of well-formed UTF-8, and each character without
// a CP932 form, becomes `replacement`; the rest converts as it stands.
std::string FromUtf8Lossy(std::string_view utf8, char replacement);

// ASCII letters in lower (upper) case, stepping over double-byte characters so that a trail
// byte in 'A'..'Z' ('a'..'z') is kept as it is.
std::string LowerAscii(std::string_view cp932);
std::string UpperAscii(std::string_view cp932);

}  // namespace pel::cp932

// ---- Win32 code page functions
// CP_ACP, CP_OEMCP and CP_THREAD_ACP are 932. Supported: 932, 65001 (UTF-8), 1252 and 20127
// (US-ASCII). Tables follow iconv's CP932 (glibc), including the NEC and IBM extension rows and
// the user-defined area; bytes iconv refuses (0x80, 0xA0, 0xFD-0xFF) are invalid.
// Without MB_ERR_INVALID_CHARS an unassigned double-byte code (lead and trail byte in range)
// becomes U+30FB, the code page's default character; a lead byte without a valid trail byte
// becomes U+30FB alone and the next byte is read on its own, so a NUL after it stays. Broken
// UTF-8 becomes U+FFFD. With the flag either fails with ERROR_NO_UNICODE_TRANSLATION.
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF7 65000
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400

#define MAX_LEADBYTES 12
#define MAX_DEFAULTCHAR 2

typedef struct _cpinfo {
  UINT MaxCharSize;
  BYTE DefaultChar[MAX_DEFAULTCHAR];
  BYTE LeadByte[MAX_LEADBYTES];
} CPINFO, *LPCPINFO;

UINT GetACP();
UINT GetOEMCP();
BOOL IsValidCodePage(UINT codePage);
BOOL GetCPInfo(UINT codePage, LPCPINFO info);

BOOL IsDBCSLeadByte(BYTE c);
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE c);

// Sizes in units of the output; a length of -1 takes the input up to and with its NUL; an
// output size of 0 asks for the size needed; too small an output gives 0 with
// ERROR_INSUFFICIENT_BUFFER.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceBytes, LPWSTR dest,
                        int destChars);
// Unmappable characters become defaultChar (its first character) or '?', and *usedDefaultChar
// says whether that happened; both must be null for UTF-8. WC_NO_BEST_FIT_CHARS refuses the
// one-way mappings (U+00A5 -> 0x5C and the like).
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceChars, LPSTR dest,
                        int destBytes, LPCSTR defaultChar, LPBOOL usedDefaultChar);

// LCMAP_HALFWIDTH only, for code page 932 text: full-width letters, digits, signs and blank
// become their single-byte forms, full-width katakana half-width ones (a voiced kana becomes
// two characters). Sizes in bytes; a source length of -1 takes the NUL too; destBytes 0 asks
// for the size.
#define LCMAP_HALFWIDTH 0x00400000
int LCMapStringA(LCID locale, DWORD flags, LPCSTR source, int sourceBytes, LPSTR dest, int destBytes);
