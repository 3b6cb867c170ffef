#include "grpprl.h"

namespace docconv {

bool SprmOperandLength(uint16_t code, const uint8_t* operand, uint32_t avail, uint32_t* length) {
  switch (code >> 13) {
    case 0:
    case 1: *length = 1; return true;
    case 2:
    case 4:
    case 5: *length = 2; return true;
    case 3: *length = 4; return true;
    case 7: *length = 3; return true;
    default: break;
  }
  if (code == 0xD608) {  // table definition: a 16-bit count, the count less one bytes after it
    if (avail < 2) return false;
    *length = uint32_t(operand[0] | operand[1] << 8) + 1;
    return true;
  }
  if (avail < 1) return false;
  if (code == 0xC615 && operand[0] == 255) {
    // The tab change's length byte cannot hold its size: the deletion and addition lists
    // say it (4 bytes per deleted stop, 3 per added one).
    if (avail < 2) return false;
    uint32_t del = operand[1];
    uint64_t addAt = 2ull + 4ull * del;
    if (addAt >= avail) return false;
    uint32_t add = operand[addAt];
    *length = uint32_t(addAt + 1 + 3ull * add);
    return true;
  }
  *length = 1u + operand[0];
  return true;
}

bool CGrpprlWalk::Next(Sprm* sprm) {
  if (n_ < 2 || at_ > n_ - 2) return false;
  const uint16_t code = uint16_t(p_[at_] | p_[at_ + 1] << 8);
  const uint32_t start = at_ + 2;
  uint32_t length = 0;
  if (!SprmOperandLength(code, p_ + start, n_ - start, &length) || length > n_ - start) {
    at_ = n_;
    return false;
  }
  *sprm = Sprm{code, p_ + start, length};
  at_ = start + length;
  return true;
}

}  // namespace docconv
