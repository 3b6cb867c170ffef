// Lookups in sorted tables: 32-bit values, and character strings compared by their first
// (single- or double-byte) character.
#pragma once

#include <cstdint>

namespace orvane {

// Binary search of a table sorted ascending; an empty table holds nothing.
bool SortedTableContains(const uint32_t* table, int32_t count, uint32_t value);
// The same over strings sorted by CompareFirstChar: true when an entry starts with the
// text's first character.
bool SortedCharTableContains(const char* const* table, int32_t count, const char* text);
// Compares the first bytes as unsigned values and, when they are equal and a Shift-JIS lead
// byte, the second bytes too; the rest of the texts is never read.
int CompareFirstChar(const char* a, const char* b);

}  // namespace orvane
