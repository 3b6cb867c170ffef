// textkit's font list: the faces a user can choose, by kind. The library's own faces (those the
// suite's documents name) come first, then the machine's font families from fontconfig.
#pragma once

#include "textkit/fontdesc.h"
#include "textkit/textkit.h"

// Kinds of TkEnumFonts; several may be combined, TK_ENUM_ALL takes every face.
#define TK_ENUM_JAPANESE 0x1
#define TK_ENUM_WESTERN 0x2
#define TK_ENUM_FIXED 0x4
#define TK_ENUM_ALL 0x20000

// 11: with `records` null, the number of faces of the kinds; otherwise fills up to `count`
// descriptions from the index `first` of that list and answers how many it wrote (0 past the
// end). The list keeps its order for the life of the process.
TK_API int TkEnumFonts(DWORD kinds, DWORD first, DWORD count, TKFONTDESC* records);

// 10: the set-up block of a text context with the library's defaults (as ordinal 1).
TK_API int TkDefaultSetup(TKSETUP* setup);
// 17: the output the measurements are for: 1 the display, 2 a printer; answers the one before.
TK_API int TkSetOutputKind(int kind);
