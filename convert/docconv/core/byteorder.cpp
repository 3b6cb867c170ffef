/*
 * Reverses the bytes of 16-bit and 32-bit values, singly or in place over strings and arrays, and
 * holds a rounding and a substring helper that share no state with the rest.
 */
#include "byteorder.h"

namespace docconv {

uint16_t SwapBytes16(uint16_t v) { return uint16_t(v << 8 | v >> 8); }
uint16_t SwapBytes16B(uint16_t v) { return SwapBytes16(v); }
uint32_t SwapBytes32U(uint32_t v) { return __builtin_bswap32(v); }
int32_t SwapBytes32(int32_t v) { return int32_t(SwapBytes32U(uint32_t(v))); }
uint32_t SwapWordHalves(uint32_t v) { return v << 16 | v >> 16; }

void SwapWideStringBytes(char16_t* text) {
  for (; text && *text; ++text) *text = char16_t(SwapBytes16(*text));
}

void SwapShortArrayBytes(uint16_t* values, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) values[i] = SwapBytes16(values[i]);
}

void SwapLongArrayBytes(uint32_t* values, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) values[i] = SwapBytes32U(values[i]);
}

void RoundAwayToMultiple(int32_t& value, int32_t step) {
  if (step == 0) return;
  // Widened to 64 bits because negating INT32_MIN, or stepping past the range, would overflow in
  // 32.
  int64_t s = step < 0 ? -int64_t(step) : step;
  int64_t v = value, rest = v % s;
  if (rest == 0) return;
  // The remainder has the value's sign: with step 5, 7 gives 7 - 2 + 5 = 10 and -7 gives -7 + 2 -
  // 5 = -10.
  int64_t rounded = v > 0 ? v - rest + s : v - rest - s;
  if (rounded > INT32_MAX || rounded < INT32_MIN) return;  // no multiple beyond the range: stays
  value = int32_t(rounded);
}

int32_t FindWideSubstring(const char16_t* text, int32_t length, const char16_t* sought, int32_t soughtLength) {
  if (soughtLength <= 0 || length < soughtLength) return -1;
  for (int32_t start = 0; start <= length - soughtLength; ++start) {
    if (text[start] != sought[0]) continue;
    int32_t i = 1;
    while (i < soughtLength && text[start + i] == sought[i]) ++i;
    if (i == soughtLength) return start;
  }
  return -1;
}

}  // namespace docconv
