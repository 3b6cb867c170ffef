// What the Japanese scanners read off a dictionary entry's morpheme code.
#pragma once

#include <cstdint>

#include "morphkit/morphkit.h"

namespace orvane::morphcodes {

inline uint16_t CodeOf(const MorphemeEntry* e) { return e->code & MORPH_CODE_MASK; }
inline bool IsEnd(const MorphemeEntry* e) { return CodeOf(e) == MORPH_CODE_END; }
inline bool IsNumeral(uint16_t code) { return code == 22 || code == 23; }
inline bool ShortKana(int32_t k) { return k == 1 || k == 2; }
// Codes a separator between the parts of a number may carry.
inline bool SeparatorCode(uint16_t c) {
  return c == 22 || c == 23 || (c >= 492 && c <= 495) || c == 501 || (c >= 503 && c <= 506) || c == 508 || c == 509;
}

}  // namespace orvane::morphcodes
