// Lookups in sorted tables: 32-bit values, and character strings compared by their first
// (single- or double-byte) character.
#pragma once

#include <cstdint>

#include "ovkit/api.h"

namespace orvane {

// Binary search of a table sorted ascending; an empty table holds nothing.
ORV_API bool SortedTableContains(const uint32_t* table, int32_t count, uint32_t value);
// The same over strings sorted by CompareFirstChar: true when an entry starts with the
// text's first character.
ORV_API bool SortedCharTableContains(const char* const* table, int32_t count, const char* text);
// Compares the first bytes as unsigned values and, when they are equal and a Shift-JIS lead
// byte, the second bytes too; the rest of the texts is never read.
ORV_API int CompareFirstChar(const char* a, const char* b);

}  // namespace orvane
