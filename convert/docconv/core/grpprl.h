// The one walk over a list of Word97 property modifiers (sprm code, operand) that every
// property conversion shares, so that all of them agree on where each operand ends.
#pragma once

#include <cstdint>

namespace docconv {

struct Sprm {
  uint16_t code;
  const uint8_t* operand;
  uint32_t length;  // operand bytes, the length byte of a variable operand included
};

class CGrpprlWalk {
 public:
  CGrpprlWalk(const uint8_t* bytes, uint32_t length) : p_(bytes), n_(bytes ? length : 0) {}
  // The next modifier; false at the end, or when its operand would pass the end (the walk
  // stops there).
  bool Next(Sprm* sprm);

 private:
  const uint8_t* p_;
  uint32_t n_;
  uint32_t at_ = 0;
};

// The operand size of a modifier whose operand starts at operand with avail bytes left;
// false when it cannot be known within them.
bool SprmOperandLength(uint16_t code, const uint8_t* operand, uint32_t avail, uint32_t* length);

inline uint8_t OperandU8(const Sprm& s) { return s.length >= 1 ? s.operand[0] : 0; }
inline uint16_t OperandU16(const Sprm& s) { return s.length >= 2 ? uint16_t(s.operand[0] | s.operand[1] << 8) : OperandU8(s); }
inline uint32_t OperandU32(const Sprm& s) {
  return s.length >= 4 ? uint32_t(s.operand[0]) | uint32_t(s.operand[1]) << 8 | uint32_t(s.operand[2]) << 16 |
                             uint32_t(s.operand[3]) << 24
                       : OperandU16(s);
}

}  // namespace docconv
