#include "passkit/passkit.h"

#include <cstdint>
#include <cstring>

namespace {

uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

// Four 64-bit words of hex, each folding the whole password in a different order; the text
// starts with letters and digits only, so its first 8 bytes make a plain key string.
extern "C" int PasskitDerive(const char* password, char* out, DWORD* size) {
  constexpr DWORD kLength = 64;
  if (!password || !out || !size || *size < kLength + 1) return 0;
  const size_t n = std::strlen(password);
  static const char kHex[] = "0123456789abcdef";
  for (int word = 0; word < 4; ++word) {
    uint64_t h = 0xCBF29CE484222325ull ^ Mix(static_cast<uint64_t>(word) + 1);
    for (size_t i = 0; i < n; ++i) {
      unsigned char c = static_cast<unsigned char>(password[word & 1 ? n - 1 - i : i]);
      h = Mix(h ^ c);
    }
    h = Mix(h ^ n);
    for (int k = 0; k < 16; ++k) out[word * 16 + k] = kHex[(h >> (60 - 4 * k)) & 15];
  }
  out[kLength] = 0;
  *size = kLength;
  return 1;
}
