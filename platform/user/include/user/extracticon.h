// Icons of a file, as the shell hands them out by number.
#pragma once

#include "user/types.h"

// Icon `index` (0-based) of `file`: the images of an .ico file, or the icons compiled into the
// resources of a project program or library that is loaded in this process (in their table
// order). Null past the last icon, and for a program or library whose icons are not at hand.
// index (UINT)-1 answers the number of icons instead. (HICON)1 when the file is none of these
// (no icon file, program or library, or it cannot be read). The caller destroys the icon.
HICON ExtractIconA(HINSTANCE instance, LPCSTR file, UINT index);
#define ExtractIcon ExtractIconA
