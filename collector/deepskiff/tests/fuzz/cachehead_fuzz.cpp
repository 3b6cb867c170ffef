// The cache-head scan on any file: the data start never lies past the end.
#include <cstdint>
#include <cstring>
#include <string>

#include "pagesaver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t at = 0;
  int64_t start = deepskiff::FindCacheDataStart([&](char* buffer, int room) {
    size_t n = std::min(static_cast<size_t>(room), size - at);
    std::memcpy(buffer, data + at, n);
    at += n;
    return static_cast<int>(n);
  });
  if (start < 0 || static_cast<size_t>(start) > size) __builtin_trap();
  return 0;
}
