// The export table: clients bind textkit by these ordinals. 11 is the font list that the HTML
// control enumerates by that number; font release, which no caller binds by number, is 14 and
// font creation beside it 13.
#include "textkit/fontdesc.h"
#include "textkit/fontlist.h"
#include "textkit/textkit.h"
#include "win32/exports.h"

// Pairs the name, ordinal and address of each exported function, so that a caller's number leads
// to the matching routine. A number is tied to a signature: if 13 and 14 changed places, a caller
// creating a font would reach the release function with the wrong arguments, and nothing here
// would report it. New entries therefore take a free number, and existing ones keep theirs. Gaps
// such as 4 to 7 are harmless, since each row states its ordinal and does not take it from its
// position. Rows stand in ascending order, which makes a duplicate easy to spot. The functions are
// declared in the three textkit headers and defined across the library's sources.
PEL_EXPORT_TABLE({"TkInitSetup", 1, PEL_EXPORT_FN(TkInitSetup)},
                 {"TkCreateContext", 2, PEL_EXPORT_FN(TkCreateContext)},
                 {"TkReleaseContext", 3, PEL_EXPORT_FN(TkReleaseContext)},
                 {"TkGetDefaultFont", 8, PEL_EXPORT_FN(TkGetDefaultFont)},
                 {"TkDefaultSetup", 10, PEL_EXPORT_FN(TkDefaultSetup)},
                 {"TkEnumFonts", 11, PEL_EXPORT_FN(TkEnumFonts)},
                 {"TkLookupFontDescription", 12, PEL_EXPORT_FN(TkLookupFontDescription)},
                 {"TkCreateFont", 13, PEL_EXPORT_FN(TkCreateFont)},
                 {"TkReleaseFont", 14, PEL_EXPORT_FN(TkReleaseFont)},
                 {"TkSetOutputKind", 17, PEL_EXPORT_FN(TkSetOutputKind)},
                 {"TkCharProperty", 18, PEL_EXPORT_FN(TkCharProperty)},
                 {"TkCreateStyleFont", 20, PEL_EXPORT_FN(TkCreateStyleFont)},
                 {"TkDeleteStyleFont", 21, PEL_EXPORT_FN(TkDeleteStyleFont)},
                 {"TkSelectFont", 22, PEL_EXPORT_FN(TkSelectFont)},
                 {"TkSetTextColor", 24, PEL_EXPORT_FN(TkSetTextColor)},
                 {"TkSetDrawFlags", 26, PEL_EXPORT_FN(TkSetDrawFlags)},
                 {"TkCharAdvances", 31, PEL_EXPORT_FN(TkCharAdvances)},
                 {"TkSetBkColor", 37, PEL_EXPORT_FN(TkSetBkColor)},
                 {"TkSetBkMode", 38, PEL_EXPORT_FN(TkSetBkMode)},
                 {"TkGetDrawFlags", 43, PEL_EXPORT_FN(TkGetDrawFlags)},
                 {"TkWideToMultiByte", 51, PEL_EXPORT_FN(TkWideToMultiByte)},
                 {"TkBeginDC", 85, PEL_EXPORT_FN(TkBeginDC)},
                 {"TkEndDC", 86, PEL_EXPORT_FN(TkEndDC)},
                 {"TkDrawRun", 105, PEL_EXPORT_FN(TkDrawRun)},
                 {"TkTextExtent", 106, PEL_EXPORT_FN(TkTextExtent)},
                 {"TkTranslateChar", 110, PEL_EXPORT_FN(TkTranslateChar)},
                 {"TkInputLanguage", 111, PEL_EXPORT_FN(TkInputLanguage)},
                 {"TkFocus", 112, PEL_EXPORT_FN(TkFocus)})
