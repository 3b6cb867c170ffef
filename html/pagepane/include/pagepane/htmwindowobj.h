// The window object's helpers: the features of window.open and URL escaping.
#pragma once

#include <string>

#include "pagepane/api.h"
#include "win32/windows.h"

// Window features of window.open: flags 0x1 scrollbars, 0x2 resizable, 0x4 toolbar, 0x8 menubar,
// 0x10 location, 0x20 directories, 0x40 status. A null text gives every feature.
PAGEPANE_API void HtmParseWindowFeatures(const char* text, LONG* width, LONG* height, DWORD* flags);
// URL encoding: bytes of the keep table are copied, a space becomes "+", others "%XX".
PAGEPANE_API std::string HtmUrlEscape(const char* text, const bool* keep);
PAGEPANE_API std::string HtmUrlUnescape(const char* text);
// The keep table of escape(): letters, digits and "*+-./@_".
PAGEPANE_API const bool* HtmScriptEscapeTable();
