// textkit: measuring and drawing UTF-16 runs, imported by ordinal (the numbers in the comments
// are its contract). One context serves a process; fonts are made from LOGFONTs and kept one per
// distinct LOGFONT, so engines with different fonts each measure with their own.
#pragma once

#include "gdi/gdi.h"
#include "win32/exports.h"

#define TK_API extern "C" PEL_EXPORT

// The set-up block a context is made from (ordinal 1 fills it).
typedef struct tagTKSETUP {
  DWORD size;     // sizeof(TKSETUP)
  DWORD version;  // 1
  DWORD options;  // reserved, 0
  DWORD cacheLimit;  // fonts kept at most; 0 for the default
} TKSETUP;

typedef struct TkContext* HTKCONTEXT;
typedef struct TkFont* HTKFONT;

// Background modes of ordinal 38 (as the GDI's).
#define TK_TRANSPARENT 1
#define TK_OPAQUE 2

// 1: fills the block with the defaults. 2: a context from it (null when the block is not one);
// 3: releases it and what it holds.
TK_API int TkInitSetup(TKSETUP* setup);
TK_API HTKCONTEXT TkCreateContext(const TKSETUP* setup);
TK_API int TkReleaseContext(HTKCONTEXT context);
// 13: the font of a LOGFONT (creation flags are recorded, not interpreted); an equal LOGFONT
// gives the same font with one more reference. 14: drops a reference.
TK_API HTKFONT TkCreateFont(HTKCONTEXT context, const LOGFONTW* font, DWORD flags);
TK_API int TkReleaseFont(HTKFONT font);
// 85, 86: drawing and measuring happen between a begin on a DC and its end.
TK_API int TkBeginDC(HTKCONTEXT context, HDC dc);
TK_API int TkEndDC(HTKCONTEXT context);
// 22: selects the font, answering the one before.
TK_API HTKFONT TkSelectFont(HTKCONTEXT context, HTKFONT font);
// 37, 24, 38: background colour, text colour and background mode, each answering the old value.
TK_API COLORREF TkSetBkColor(HTKCONTEXT context, COLORREF color);
TK_API COLORREF TkSetTextColor(HTKCONTEXT context, COLORREF color);
TK_API int TkSetBkMode(HTKCONTEXT context, int mode);
// 43, 26: the drawing flags, read and set (the old flags answered).
TK_API DWORD TkGetDrawFlags(HTKCONTEXT context);
TK_API DWORD TkSetDrawFlags(HTKCONTEXT context, DWORD flags);
// 105: the run with its cell's top-left corner at (x, y), character i at x plus the advances
// before it (null advances: the font's own); the opaque mode fills the run's cell first.
TK_API int TkDrawRun(HTKCONTEXT context, int x, int y, const WCHAR* text, int length, const int* advances);
// 106: the run's width (the font's advances) and the font's height.
TK_API int TkTextExtent(HTKCONTEXT context, const WCHAR* text, int length, SIZE* size);
// 110: a typed character as the text receives it (mode 0: unchanged).
TK_API WCHAR TkTranslateChar(int mode, WCHAR c);
// 111: the keyboard's language changed. 112: a window of the caller took the focus.
TK_API int TkInputLanguage(DWORD charset, DWORD layout);
TK_API int TkFocus();

// The style record the HTML control measures with: the LOGFONT first, as the control keeps it.
typedef struct tagTKSTYLE {
  LOGFONTW font;
  DWORD pointSize;  // tenths of a point
  DWORD reserved[2];
  BYTE flags[4];
} TKSTYLE;
// The measuring records ordinal 20 takes; the library answers advances in 1/`scale` em.
typedef struct tagTKMEASURE {
  LONG scale;
  LONG reserved[7];
} TKMEASURE;

// Character property bits of ordinal 18, from the Unicode general categories of the blocks a
// Japanese page uses.
#define TK_PROP_PUNCT 0x01     // punctuation and symbols (P*, S*) of the CJK and full-width blocks
#define TK_PROP_IDEOGRAPH 0x02 // ideographs (Lo of the CJK blocks, 々 and 〇 included)
#define TK_PROP_LETTER 0x04    // other letters (L*): Latin, Greek, Cyrillic, full-width Latin
#define TK_PROP_KANA 0x08      // kana (Lo/Lm of the kana blocks, the prolonged sound mark included)
#define TK_PROP_DIGIT 0x40     // full-width decimal digits (Nd)

// 18: the property bits of one UTF-16 code (the context is not needed; it may be null).
TK_API int TkCharProperty(HTKCONTEXT context, WORD code);
// 20: the font of a style record (the measuring records get scale 1024; either may be null);
// 21 deletes it. Null for a null context or record, or a face the machine cannot open.
TK_API HTKFONT TkCreateStyleFont(HTKCONTEXT context, int reserved, const TKSTYLE* style, TKMEASURE* a,
                                 TKMEASURE* b, int r1, int r2, int r3);
TK_API int TkDeleteStyleFont(HTKCONTEXT context, HTKFONT font);
// 31: each code's advance in 1/1024 of the em, from the selected font (else a font made from
// the record for the call); the low half of a surrogate pair carries 0. Answers the count
// written, 0 on failure (out untouched).
TK_API int TkCharAdvances(HTKCONTEXT context, const TKSTYLE* style, int r1, const WCHAR* codes, int count, int r2,
                          int r3, LONG* out, int r4, int r5);

// 51: converts `length` UTF-16 units of `text` into `codePage` (932 for the system's text) in
// `out` of `outSize` bytes, as the layer's WideCharToMultiByte does: characters without a form
// become "?", and the answer is the bytes written (no terminator added), 0 when an argument is
// bad, the code page unknown or `out` too small. `flags` and the last three are reserved (0).
TK_API int TkWideToMultiByte(UINT codePage, DWORD flags, const WCHAR* text, int length, char* out, int outSize,
                             const char* reserved1, BOOL* reserved2, DWORD reserved3);
