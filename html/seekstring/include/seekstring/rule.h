// The rule word of fuzzy matching and the help callback of its dialog, apart from the search
// objects so that the dialog's module needs nothing else of the library.
#pragma once

#include "user/types.h"

#define PLF_DEFAULT_RULE 0x1FE6FFDu

typedef void(CALLBACK* PLFHelpProc)(HWND parent, LPARAM data);
