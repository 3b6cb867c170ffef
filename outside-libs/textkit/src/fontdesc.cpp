/*
 * Answers font questions from a constant table, without asking the system. A lookup compares the
 * name with each row, builds a complete description locally and copies it out only on a match. The
 * default font goes through the same lookup with the first row's name, so row order matters there
 * as well as in the font list. Nothing here changes after start-up, so calls need no lock or
 * set-up.
 */
#include "textkit/fontdesc.h"

#include <cstddef>
#include <cstring>

namespace {

// The GDI's values of the LOGFONT bytes used here.
constexpr BYTE kAnsi = 0, kSymbol = 2;
// Pitch sits in the low two bits and family in the high four, so they combine with OR: kFixed |
// kRoman is 0x11.
constexpr BYTE kFixed = 1, kVariable = 2;
constexpr BYTE kRoman = 0x10, kSwiss = 0x20, kModern = 0x30, kDecorative = 0x50;

struct Face {
  const char16_t* name;
  BYTE charset;  // SHIFTJIS_CHARSET or the GDI's values above
  BYTE pitchAndFamily;
  DWORD ascent, descent;
};

// Faces the suite's documents name. Descriptions are built from this table alone.
constexpr Face kFaces[] = {
    {u"ＭＳ 明朝", SHIFTJIS_CHARSET, kFixed | kRoman, 859, 141},
    {u"ＭＳ Ｐ明朝", SHIFTJIS_CHARSET, kVariable | kRoman, 859, 141},
    {u"ＭＳ ゴシック", SHIFTJIS_CHARSET, kFixed | kModern, 859, 141},
    {u"ＭＳ Ｐゴシック", SHIFTJIS_CHARSET, kVariable | kSwiss, 859, 141},
    {u"Arial", kAnsi, kVariable | kSwiss, 905, 212},
    {u"Times New Roman", kAnsi, kVariable | kRoman, 891, 216},
    {u"Century", kAnsi, kVariable | kRoman, 924, 233},
    {u"Courier New", kAnsi, kFixed | kModern, 833, 300},
    {u"Symbol", kSymbol, kVariable | kDecorative, 1005, 220},
    {u"Wingdings", kSymbol, kVariable | kDecorative, 899, 211},
};
constexpr DWORD kPointSize = 105;  // 10.5 pt
// Negative asks for the em height, not the cell height: 10.5 * 96 / 72 = 14 pixels. Keep it in
// step with kPointSize.
constexpr LONG kHeight = -14;      // 10.5 pt at 96 dpi

// A shorter `b` fails at its own terminator, so it is not read past that point.
bool Same(const char16_t* a, const WCHAR* b) {
  size_t i = 0;
  for (; a[i] && i < LF_FACESIZE; ++i)
    if (a[i] != b[i]) return false;
  // Rejects a longer name that merely starts with `a`: for "Arial" against "Arial Black", b[5] is
  // a space.
  return b[i] == 0;
}

void Copy(WCHAR* to, const char16_t* from) {
  size_t i = 0;
  for (; from[i] && i + 1 < LF_FACESIZE; ++i) to[i] = from[i];
  to[i] = 0;
}

}  // namespace

BOOL TkLookupFontDescription(DWORD /*flags*/, const WCHAR* face, TKFONTDESC* out) {
  if (!face || !out) return FALSE;
  for (const Face& f : kFaces) {
    if (!Same(f.name, face)) continue;
    TKFONTDESC d;
    // Fields not set below, such as width and italic, must read as zero.
    std::memset(&d, 0, sizeof d);
    d.font.lfHeight = kHeight;
    d.font.lfWeight = FW_NORMAL;
    d.font.lfCharSet = f.charset;
    d.font.lfPitchAndFamily = f.pitchAndFamily;
    Copy(d.font.lfFaceName, f.name);
    d.pointSize = kPointSize;
    d.ascent = f.ascent;
    d.descent = f.descent;
    Copy(d.fullName, f.name);
    *out = d;
    return TRUE;
  }
  return FALSE;
}

BOOL TkGetDefaultFont(LOGFONTA* ansi, LOGFONTW* wide, DWORD* pointSize) {
  TKFONTDESC d;
  // Moving another face to the first row changes the default, and the CP932 name below must then
  // change with it.
  if (!TkLookupFontDescription(TK_FONT_BYNAME, kFaces[0].name, &d)) return FALSE;
  if (wide) *wide = d.font;
  if (ansi) {
    std::memset(ansi, 0, sizeof *ansi);
    // Both LOGFONT forms have the same layout up to the face name, so one copy carries every field
    // before it.
    std::memcpy(ansi, &d.font, offsetof(LOGFONTA, lfFaceName));
    // The copy stops one byte short, and the zeroing above leaves the terminator.
    std::strncpy(ansi->lfFaceName, "ＭＳ 明朝", LF_FACESIZE - 1);  // CP932, as the build stores it
  }
  if (pointSize) *pointSize = d.pointSize;
  return TRUE;
}

namespace pel::textkit {
int OwnFaceCount() { return int(sizeof kFaces / sizeof kFaces[0]); }
const char16_t* OwnFaceName(int i) { return i >= 0 && i < OwnFaceCount() ? kFaces[i].name : nullptr; }
}  // namespace pel::textkit
