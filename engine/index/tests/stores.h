// Scratch files and a shared page cache for the statistics and postings stores.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ovkit/lrucache.h"
#include "ovkit/osfile.h"
#include "ovkit/storecache.h"
#include "ovkit/version.h"
#include "pel/testing.h"

namespace orvane::testing {

constexpr int32_t kPage = 8192;

struct Stores {
  pel::testing::ScratchDir dir{"index"};
  // Few pages, so that the stores also work through page eviction.
  LRUCache lru{12, kPage + static_cast<int32_t>(sizeof(CacheEntry))};

  std::string Name(const char* file) const { return dir / file; }
  std::unique_ptr<OSFile> Create(const char* file) const {
    return std::make_unique<OSFile>(Name(file).c_str(), 2, kOpenCreate | kOpenTruncate);
  }
  std::unique_ptr<OSFile> Open(const char* file, int32_t mode = 0) const {
    return std::make_unique<OSFile>(Name(file).c_str(), mode, 0);
  }
};

// Replaces the last occurrence of one stored word in a file by another; false when absent.
inline bool PatchWord(const std::string& name, uint32_t from, uint32_t to) {
  std::ifstream in(name, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  for (bool swapped : {false, true}) {
    uint32_t f = swapped ? __builtin_bswap32(from) : from, t = swapped ? __builtin_bswap32(to) : to;
    std::string pattern(reinterpret_cast<const char*>(&f), 4);
    size_t at = bytes.rfind(pattern);
    if (at == std::string::npos) continue;
    std::memcpy(&bytes[at], &t, 4);
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return true;
  }
  return false;
}

// Replaces the word that follows the last occurrence of a marker word.
inline bool PatchWordAfter(const std::string& name, uint32_t marker, uint32_t to) {
  std::ifstream in(name, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  for (bool swapped : {false, true}) {
    uint32_t m = swapped ? __builtin_bswap32(marker) : marker, t = swapped ? __builtin_bswap32(to) : to;
    size_t at = bytes.rfind(std::string(reinterpret_cast<const char*>(&m), 4));
    if (at == std::string::npos || at + 8 > bytes.size()) continue;
    std::memcpy(&bytes[at + 4], &t, 4);
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return true;
  }
  return false;
}

inline std::vector<uint32_t> Words(ElementIterator* it, bool sorted = true) {
  std::unique_ptr<ElementIterator> owned(it);
  std::vector<uint32_t> out;
  char* p;
  while (owned->Next(&p)) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    out.push_back(w);
  }
  if (sorted) std::sort(out.begin(), out.end());
  return out;
}

}  // namespace orvane::testing
