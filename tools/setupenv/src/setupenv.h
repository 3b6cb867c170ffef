// The field scan of caption entries, shared with the tests.
#pragma once

#include <string>
#include <vector>

#include "win32/types.h"

namespace setupenv {
// Fields separated by commas: commas before a field are skipped, a field ends at a comma, at
// the end, or when 80 bytes are collected (the rest starts the next field).
std::vector<std::string> ScanFields(const char* text);
}  // namespace setupenv
