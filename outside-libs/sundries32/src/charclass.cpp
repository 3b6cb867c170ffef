// The character classes of ordinal 41, on UTF-16 code units.
#include "sundries32/sundries32.h"

namespace {

DWORD ClassOf(char16_t c) {
  if (c >= u'A' && c <= u'Z') return 0x1;
  if (c >= u'a' && c <= u'z') return 0x2;
  if (c >= u'0' && c <= u'9') return 0x4;
  if (c == u'_') return 0x8;
  if (c <= 0x20 || c == 0x7F || (c >= 0x80 && c <= 0xA0) || c == 0x3000) return 0x200;
  if (c < 0x80) return 0x100;
  if (c >= 0xC0 && c <= 0x24F) return c == 0xD7 || c == 0xF7 ? 0x100 : 0x10;
  if ((c >= 0x391 && c <= 0x3FF) || (c >= 0x400 && c <= 0x52F)) return 0x40;
  if ((c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A)) return 0x20;
  if (c >= 0xFF66 && c <= 0xFF9F) return 0x80;
  if (c >= 0x3041 && c <= 0x309F) return 0x10000;
  if ((c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC || (c >= 0x31F0 && c <= 0x31FF)) return 0x20000;
  if (c == 0x3005 || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF))
    return 0x40000;
  if (c >= 0xD800 && c <= 0xDFFF) return 0;
  if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF) || c == 0x30FB) return 0x400;
  return 0x100;
}

}  // namespace

SUN_API int SunCharClass(WCHAR c, DWORD mask) { return (ClassOf(c) & mask) != 0; }

SUN_API int SunCharKind(WCHAR c) {
  if (c <= 0x20 || c == 0x7F || (c >= 0x80 && c <= 0xA0) || c == 0x3000) return 0;
  if (c >= 0xD800 && c <= 0xDFFF) return 0;
  if (c < 0x250 || (c >= 0xFF61 && c <= 0xFF9F)) return 4;
  if ((c >= 0x3041 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF)) return 1;
  if (c == 0x3005 || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF))
    return 2;
  return 3;
}
