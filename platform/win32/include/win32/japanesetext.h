// The causes of system errors in Japanese, for the programs whose messages are Japanese (CP932).
#pragma once
#include <string>

#include "win32/types.h"

namespace pel::win32 {
// ErrorText's cause in Japanese; a code with no Japanese text of its own keeps ErrorText's words.
std::string JapaneseErrorText(DWORD code);
// The Japanese text of a Linux error number; null for one without a text of its own.
const char* JapaneseErrnoText(int err);
}  // namespace pel::win32
