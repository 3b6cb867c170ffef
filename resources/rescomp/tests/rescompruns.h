// Test helpers for the compiler's tests: a run of the compiler, and 32-bit words laid out as
// a written file holds them.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "pel/testing.h"

namespace rescompruns {

inline int Rescomp(std::vector<std::string> args) {
  args.insert(args.begin(), pel::testing::BinPath("rescomp"));
  return pel::testing::RunProgram(args);
}

// The words in the machine's order, or byte-swapped.
inline std::string Words(std::initializer_list<uint32_t> words, bool swapped) {
  std::string out;
  for (uint32_t w : words) {
    if (swapped) w = __builtin_bswap32(w);
    char b[4];
    std::memcpy(b, &w, 4);
    out.append(b, 4);
  }
  return out;
}

}  // namespace rescompruns
