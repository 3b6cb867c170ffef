// passkit's first export: a text derived from a password. size: the buffer's capacity on entry,
// the produced length (without the closing zero) on success. Nonzero means success.
#pragma once

#include "win32/types.h"

extern "C" int PasskitDerive(const char* password, char* out, DWORD* size);
