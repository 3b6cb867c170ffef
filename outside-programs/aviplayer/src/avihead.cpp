// The main header of an AVI file, as far as the player needs it.
#include "avihead.h"

#include <cstring>

namespace {

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

bool AviFrameSize(const uint8_t* data, size_t size, int32_t* width, int32_t* height) {
  if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "AVI ", 4) != 0) return false;
  size_t at = 12;
  // The header list comes first in a well-formed file; a few chunks before it are skipped.
  for (int chunks = 0; chunks < 16 && size - at >= 8; ++chunks) {
    const uint32_t length = Le32(data + at + 4);
    if (std::memcmp(data + at, "LIST", 4) == 0 && length >= 4 && size - at - 8 >= 4 &&
        std::memcmp(data + at + 8, "hdrl", 4) == 0) {
      const size_t inner = at + 12;
      if (size - inner < 8 || std::memcmp(data + inner, "avih", 4) != 0) return false;
      const uint32_t headerLength = Le32(data + inner + 4);
      if (headerLength < 40 || headerLength > length - 4 || size - inner - 8 < 40) return false;
      const uint32_t w = Le32(data + inner + 8 + 32), h = Le32(data + inner + 8 + 36);
      if (w == 0 || h == 0 || w > 32768 || h > 32768) return false;
      *width = int32_t(w);
      *height = int32_t(h);
      return true;
    }
    const uint64_t next = uint64_t(at) + 8 + length + (length & 1);
    if (next > size) return false;
    at = size_t(next);
  }
  return false;
}

