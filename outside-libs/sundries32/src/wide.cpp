// UTF-16 text services.
#include <cstring>
#include <string>

#include "sundries32/sundries32.h"
#include "win32/codepage.h"

namespace {

WCHAR Fold(WCHAR c) { return c >= u'a' && c <= u'z' ? WCHAR(c - 32) : c; }

template <class F>
int Compare(const WCHAR* a, const WCHAR* b, F fold) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  for (;; ++a, ++b) {
    WCHAR x = fold(*a), y = fold(*b);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

}  // namespace

int SunWideCompare(const WCHAR* a, const WCHAR* b) {
  return Compare(a, b, [](WCHAR c) { return c; });
}

int SunWideCompareNoCase(const WCHAR* a, const WCHAR* b) { return Compare(a, b, Fold); }

WCHAR SunFoldChar(WCHAR c) {
  if (c >= 0xFF01 && c <= 0xFF5E) c = WCHAR(c - 0xFF01 + 0x21);
  if (c == 0x3000) c = u' ';
  return Fold(c);
}

int SunWideLength(const WCHAR* text) {
  if (!text) return 0;
  int n = 0;
  while (text[n]) ++n;
  return n;
}

int SunWideToSjis(const WCHAR* text, int length, char* out, int outSize, int) {
  if (!text || !out || outSize <= 0) return 0;
  if (length < 0) length = SunWideLength(text);
  std::string written;
  // Character by character, so that a full buffer never splits a double-byte character.
  for (int i = 0; i < length; ++i) {
    int units = (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < length) ? 2 : 1;
    char bytes[8];
    int n = WideCharToMultiByte(932, 0, text + i, units, bytes, sizeof bytes, nullptr, nullptr);
    if (n <= 0) {
      bytes[0] = '?';
      n = 1;
    }
    if (int(written.size()) + n > outSize) break;
    written.append(bytes, size_t(n));
    i += units - 1;
  }
  std::memcpy(out, written.data(), written.size());
  return int(written.size());
}

int SunSjisToWide(const char* text, int length, WCHAR* out, int outSize, int) {
  if (!text || !out || length <= 0 || outSize <= 0) return 0;
  // The whole text in one call, so that no double-byte character is cut. A byte that starts
  // no character becomes the code page's default character: one unit, never a failure.
  int n = MultiByteToWideChar(932, 0, text, length, out, outSize);
  return n > 0 ? n : 0;
}

int SunIsLowerAscii(WCHAR c) { return c >= u'a' && c <= u'z'; }
WCHAR SunToUpperAscii(WCHAR c) { return SunIsLowerAscii(c) ? WCHAR(c - 0x20) : c; }
int SunIsLowerFullWidth(WCHAR c) { return c >= 0xFF41 && c <= 0xFF5A; }
WCHAR SunToUpperFullWidth(WCHAR c) { return SunIsLowerFullWidth(c) ? WCHAR(c - 0x20) : c; }
