// scriptkit's four functions for proxy auto-configuration scripts: a context, a script given
// to it, a question for a URL, the context's end. Nonzero means success.
#pragma once

#include <cstdint>

#include "win32/types.h"

#define SCRIPTKIT_API extern "C" PEL_EXPORT

SCRIPTKIT_API intptr_t AutoProxyInit();
SCRIPTKIT_API int AutoProxyEntry(intptr_t context, const char* script);
// answer: the zero-terminated result of FindProxyForURL(url, host), cut to size.
SCRIPTKIT_API int AutoProxyQuery(intptr_t context, const char* url, const char* host, char* answer, int size);
SCRIPTKIT_API void AutoProxyTerm(intptr_t context);
