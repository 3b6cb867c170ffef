// ivralib: the input-method library that the suite imports by ordinal. Each call forwards to
// the layer's IMM calls (user/imm.h); the ordinals in the comments are its contract.
#pragma once

#include "user/imm.h"

#define IVR_API extern "C" PEL_EXPORT

// The composition record of ordinal 302: 5120 bytes, as callers size their buffer. Strings are
// UTF-16 with a terminator, cut to the room there is; the lengths count characters without it.
#define IVR_RECORD_CHARS 1277
typedef struct tagIVRCOMPOSITION {
  DWORD flags;         // the GCS_ bits of the message that the record answers
  DWORD resultChars;   // GCS_RESULTSTR
  DWORD readingChars;  // GCS_RESULTREADSTR
  WCHAR result[IVR_RECORD_CHARS];
  WCHAR reading[IVR_RECORD_CHARS];
} IVRCOMPOSITION;
static_assert(sizeof(IVRCOMPOSITION) == 5120, "the record fills the callers' buffer");

// 302: the composition parts that `flags` (a WM_IME_COMPOSITION lParam) names; the parts it
// does not name read empty. Nonzero on success.
IVR_API int IvrGetCompositionRecord(HIMC context, LPARAM flags, IVRCOMPOSITION* record);
// 327: the window lost the focus: a composition in progress is committed.
IVR_API int IvrFocusLost(HIMC context);
// 330..333: open status and conversion mode of a context.
IVR_API int IvrGetOpenStatus(HIMC context);
IVR_API int IvrSetOpenStatus(HIMC context, int open);
IVR_API DWORD IvrGetConversionMode(HIMC context);
IVR_API int IvrSetConversionMode(HIMC context, DWORD mode);
// The input forms a conversion mode names: the callers pass the kit's mode numbers unchanged,
// IME_CMODE_NATIVE in the low word and one of ten forms in the high word (1-5 typed in roman
// letters, 6-10 the same forms typed in kana). `conversion` is what the form means in IME_CMODE_
// bits. A mode outside the table answers null.
typedef struct tagIVRCONVERSIONFORM {
  DWORD mode;
  DWORD conversion;
  const char* name;
} IVRCONVERSIONFORM;
IVR_API const IVRCONVERSIONFORM* IvrConversionForm(DWORD mode);
// 352: gives the window `context` and answers the one it had; a null context turns the input
// method off for the window.
IVR_API HIMC IvrAssociateContext(HWND hwnd, HIMC context);
// 353, 354: the window's context, taken and given back.
IVR_API HIMC IvrGetContext(HWND hwnd);
IVR_API int IvrReleaseContext(HWND hwnd, HIMC context);
// 360: the composition window at a point (CFS_POINT) or as the form says.
IVR_API int IvrSetCompositionWindow(HIMC context, const COMPOSITIONFORM* form);
// 372: the composition font, from a wide LOGFONT.
IVR_API int IvrSetCompositionFont(HIMC context, const LOGFONTW* font);
// 380: a dialog that saved `context` ended: a composition left in it is dropped.
IVR_API int IvrEndDialog(HIMC context);
