// Small text helpers of the builder.
#pragma once

#include <string>

#include "win32/types.h"

namespace lwdbbld {

// Wide text in the system code page; unmappable characters become '?'. count -1: up to the NUL.
std::string WideToSystem(const WCHAR* text, int count = -1);

// Writes CP932 text to standard error or output through the platform layer (converted for a
// terminal, bytes as they are for a file or pipe).
void WriteStdErr(const std::string& text);
bool WriteStdOut(const std::string& text);

}  // namespace lwdbbld
