// The stream converters' fuzz targets share how bytes arrive: in blocks of one size, each
// appended to what the last call left unused, into a destination of exactly the block's size
// plus one (so that an overrun shows), until nothing is taken any more.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace adfuzz {

// convert(source, length, used, destination, size, written) is one call of the converter.
template <typename Convert>
void FeedInBlocks(const uint8_t* data, size_t size, size_t block, Convert convert) {
  std::vector<unsigned char> pending;
  size_t at = 0;
  for (int rounds = 0; rounds < 100000; ++rounds) {
    const size_t take = at < size ? (size - at < block ? size - at : block) : 0;
    pending.insert(pending.end(), data + at, data + at + take);
    at += take;
    const uint32_t room = static_cast<uint32_t>(block + 1);
    unsigned char* out = static_cast<unsigned char*>(std::malloc(room));
    uint32_t used = 0, written = 0;
    convert(pending.data(), static_cast<uint32_t>(pending.size()), &used, out, room, &written);
    std::free(out);
    if (used > pending.size() || written > room) std::abort();
    pending.erase(pending.begin(), pending.begin() + used);
    if (take == 0 && used == 0) break;
  }
}

}  // namespace adfuzz
