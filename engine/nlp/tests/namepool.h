// The blocks a category set takes over when it is built by hand: names back to back with their
// offsets, and values, each in a malloc block of its own.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace nlptest {

struct NamePool {
  explicit NamePool(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) {
      offsets.push_back(static_cast<int32_t>(text.size()));
      text += n;
      text += '\0';
    }
    pool = static_cast<char*>(std::malloc(text.size()));
    std::memcpy(pool, text.data(), text.size());
  }
  std::vector<int32_t> offsets;
  char* pool;
};

inline uint32_t* Values(const std::vector<uint32_t>& v) {
  uint32_t* p = static_cast<uint32_t*>(std::malloc(4 * (v.size() ? v.size() : 1)));
  std::memcpy(p, v.data(), 4 * v.size());
  return p;
}

}  // namespace nlptest
