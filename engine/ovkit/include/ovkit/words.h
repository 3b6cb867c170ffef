// Words of 4 bytes at any address of a page, slot or record, in the machine's order.
#pragma once

#include <cstdint>
#include <cstring>

namespace orvane::words {

inline int32_t Word(const char* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void SetWord(char* p, int32_t v) { std::memcpy(p, &v, 4); }

}  // namespace orvane::words
