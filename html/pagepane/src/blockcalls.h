// The calls of textkit and paintkit that the block store makes, bound by their ordinals.
#pragma once

#include "paintkit/glyph.h"
#include "textkit/fontlist.h"
#include "textkit/textkit.h"

struct HtmOutsideCalls {
  int (*textSetup)(TKSETUP*);                                // textkit 10
  HTKCONTEXT (*textCreate)(const TKSETUP*);                  // 2
  int (*textRelease)(HTKCONTEXT);                            // 3
  BOOL (*textDefaultFont)(LOGFONTA*, LOGFONTW*, DWORD*);     // 8
  int (*textOutputKind)(int);                                // 17
  int (*textEnumFonts)(DWORD, DWORD, DWORD, TKFONTDESC*);    // 11
  PKCTX (*paintCreate)(int);                                 // paintkit 1
  int (*paintDestroy)(PKCTX);                                // 6
  int (*paintCurrentFont)(PKCTX, PKFontDesc**);              // 103
  int (*paintBind)(PKCTX, HDC);                              // 144
  int (*paintSetMapping)(PKCTX, const PKMapping*);           // 17
  int (*paintDeviceToLayout)(PKCTX, const POINT*, POINT*);   // 24
  int (*paintScalePage)(PKCTX, int, int);                    // 160
};

// Resolved once; a call that cannot be had stays null.
const HtmOutsideCalls& HtmOutside();
