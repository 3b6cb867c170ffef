// Character steps over CP932 text held with its length.
#pragma once

#include <cstddef>
#include <string_view>

#include "win32/codepage.h"

namespace pel::mfc {

// Bytes of the character at `i`: 2 for a lead byte with a trail byte after it, else 1.
inline size_t CharBytes(std::string_view s, size_t i) {
  return cp932::IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() && s[i + 1] != '\0' ? 2 : 1;
}

// Whether the single-byte character `c` is in the set (the set's double-byte characters
// never match a single byte).
bool SetHasByte(std::string_view set, char c);
// Whether the character at s[i] (of `n` bytes) is one of the set's characters.
bool SetHasChar(std::string_view set, std::string_view ch);

}  // namespace pel::mfc
