// textkit's font descriptions: what a face name stands for, from the library's own table of
// faces (never the machine's fonts), so that a document written here reads the same anywhere.
#pragma once

#include "gdi/gdi.h"
#include "win32/exports.h"

#define TK_API extern "C" PEL_EXPORT

// The 168-byte description: a LOGFONTW, three values and the face's full name.
typedef struct tagTKFONTDESC {
  LOGFONTW font;
  DWORD pointSize;    // tenths of a point
  DWORD ascent;       // in 1/1000 of the em
  DWORD descent;
  WCHAR fullName[LF_FACESIZE];
} TKFONTDESC;
static_assert(sizeof(TKFONTDESC) == 168, "the description is 168 bytes");

// Lookup flags: bit 16 asks for the face as named (the only lookup this table knows).
#define TK_FONT_BYNAME 0x10000

// 12: fills `out` with the description of the face `face` (NUL-terminated, compared exactly);
// FALSE, `out` untouched, for a face the table does not hold or a null argument.
TK_API BOOL TkLookupFontDescription(DWORD flags, const WCHAR* face, TKFONTDESC* out);
// 8: the library's default text font: its LOGFONTA (CP932 face name), the same as LOGFONTW and
// its size in tenths of a point; any output may be null. Non-zero on success.
TK_API BOOL TkGetDefaultFont(LOGFONTA* ansi, LOGFONTW* wide, DWORD* pointSize);

namespace pel::textkit {
// The faces of the library's own table, in its order (for the font list).
int OwnFaceCount();
const char16_t* OwnFaceName(int i);
}  // namespace pel::textkit
