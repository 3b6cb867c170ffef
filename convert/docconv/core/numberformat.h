// Automatic numbers (notes, list levels) as the text the word processor shows for a Word97
// number format code.
#pragma once

#include <cstdint>

namespace docconv {

// The text of number in the format given by the low byte of format, written at out; the
// length in units, never more than capacity − 1, with a terminating zero. Unknown codes give
// decimal digits.
uint32_t FormatNumberText(uint8_t format, uint32_t number, char16_t* out, uint32_t capacity);

}  // namespace docconv
