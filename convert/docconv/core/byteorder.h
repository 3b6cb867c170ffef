// Byte order of the output (big-endian) and two small numeric helpers.
#pragma once

#include <cstdint>

namespace docconv {

uint16_t SwapBytes16(uint16_t v);
uint16_t SwapBytes16B(uint16_t v);
int32_t SwapBytes32(int32_t v);
uint32_t SwapBytes32U(uint32_t v);
uint32_t SwapWordHalves(uint32_t v);
// In place, up to the terminating zero (which stays).
void SwapWideStringBytes(char16_t* text);
void SwapShortArrayBytes(uint16_t* values, uint32_t count);
void SwapLongArrayBytes(uint32_t* values, uint32_t count);
// A multiple of `step` stays; otherwise the magnitude goes up to the next multiple, keeping
// the sign (a step of 0 leaves the value).
void RoundAwayToMultiple(int32_t& value, int32_t step);
// The first index where `sought` occurs whole in `text`, or -1 (at once when text is shorter).
int32_t FindWideSubstring(const char16_t* text, int32_t length, const char16_t* sought, int32_t soughtLength);

}  // namespace docconv
