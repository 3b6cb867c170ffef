// The dictionary's grammar tables, derived from the word lists' connection costs: the class of
// every code, which code may follow which, and the 70 x 70 class cost matrix.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "posmap.h"
#include "source.h"

namespace rescomp {

struct Grammar {
  std::vector<int16_t> codeClass;   // 512 entries, -1 for unused codes
  std::vector<uint8_t> codeConn;    // 512 x 512 bits
  std::vector<uint8_t> fineConn;    // 256 x 256 bits
  std::vector<uint8_t> costMatrix;  // 70 x 70 bytes
};

// Contexts of the codes: how often each right and left id occurs, and the mean word cost.
struct CodeContext {
  std::map<int, int64_t> right;
  std::map<int, int64_t> left;
  int64_t costSum = 0;
  int64_t count = 0;
  void Add(int leftId, int rightId, int cost, int64_t n = 1) {
    right[rightId] += n;
    left[leftId] += n;
    costSum += cost * n;
    count += n;
  }
};

// Connection costs at or above this are taken as a connection that never occurs.
inline constexpr int kForbiddenConnection = 3000;
// Word-list cost units per unit of the dictionary's 8-bit step cost, and the offset added first.
inline constexpr int kCostScale = 48;
inline constexpr int kCostOffset = 1000;

// A stem code and the ending codes that follow it and nothing else.
struct StemFamily {
  int stem = 0;
  int cls = 0;
  std::vector<int> endings;
};

Grammar BuildGrammar(const Source& source, const std::map<int, CodeContext>& codes,
                     const std::map<int, int>& classes, const std::vector<StemFamily>& families = {});

}  // namespace rescomp
