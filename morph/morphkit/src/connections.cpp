#include <bit>
#include <cstring>

#include "library.h"

namespace morphkit {

bool MakeConnections(const uint8_t* codeConn, PrivateHeap* heap, Connections* out) {
  constexpr size_t kCodes = morph::dic::kCodeCount;
  constexpr size_t kRowBytes = Connections::kRowWords * 8;
  static_assert(kCodeConnArea == kCodes * kRowBytes);
  // The distinct rows through a hash table: the open of a one-word query pays for this.
  constexpr size_t kSlots = 2 * kCodes;
  int16_t slots[kSlots];
  std::memset(slots, 0xFF, sizeof slots);
  uint16_t first[kCodes];
  size_t count = 0;
  for (size_t code = 0; code < kCodes; ++code) {
    const uint8_t* row = codeConn + code * kRowBytes;
    // Neighbouring codes mostly share a row (388 of the system dictionary's 511).
    if (code > 0 && std::memcmp(row - kRowBytes, row, kRowBytes) == 0) {
      out->rowOf[code] = out->rowOf[code - 1];
      continue;
    }
    uint64_t h = 0;
    for (size_t w = 0; w < Connections::kRowWords; ++w) {
      uint64_t word;
      std::memcpy(&word, row + 8 * w, 8);
      h = (h ^ word) * 0x9E3779B97F4A7C15u;
    }
    for (size_t s = (h >> 40) % kSlots;; s = (s + 1) % kSlots) {
      if (slots[s] < 0) {
        slots[s] = int16_t(count);
        first[count] = uint16_t(code);
        out->rowOf[code] = uint16_t(count++);
        break;
      }
      if (std::memcmp(codeConn + first[slots[s]] * kRowBytes, row, kRowBytes) == 0) {
        out->rowOf[code] = uint16_t(slots[s]);
        break;
      }
    }
  }
  auto* bits = static_cast<uint64_t*>(heap->AllocFilled(count * kRowBytes));
  if (!bits) return false;
  out->bytes = static_cast<uint8_t*>(heap->AllocFilled(count * kCodes));  // each row filled whole at its first use
  if (!out->bytes) {
    heap->Free(bits);
    return false;
  }
  // Bit c of a row (bit c % 8 of its byte c / 8) as bit c % 64 of word c / 64: on a
  // little-endian machine the row's bytes as they are.
  static_assert(std::endian::native == std::endian::little);
  for (size_t r = 0; r < count; ++r)
    std::memcpy(bits + r * Connections::kRowWords, codeConn + first[r] * kRowBytes, kRowBytes);
  out->bits = bits;
  return true;
}

[[gnu::noinline, gnu::cold]] void Connections::MakeByteRow(uint16_t row) {
  uint8_t* out = bytes + size_t(row) * morph::dic::kCodeCount;
  for (size_t code = 0; code < morph::dic::kCodeCount; ++code) out[code] = uint8_t(Follows(row, uint16_t(code)));
  made[row] = true;
}

}  // namespace morphkit
