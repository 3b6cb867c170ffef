// The block cipher of stored values: XTEA (64-bit blocks, 128-bit key, 32 cycles) in ECB mode.
// The key form keeps the four key words, then a tag that marks the buffer as set up.
#include <cstring>

#include "sundries32/sundries32.h"

namespace {

constexpr BYTE kTag[8] = {'S', 'U', 'N', 'K', 'E', 'Y', '0', '1'};
constexpr uint32_t kDelta = 0x9E3779B9u;
constexpr int kCycles = 32;

uint32_t Load32(const BYTE* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Store32(BYTE* p, uint32_t v) {
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
  p[2] = BYTE(v >> 16);
  p[3] = BYTE(v >> 24);
}

bool IsKeyForm(const BYTE* key) { return std::memcmp(key + 16, kTag, sizeof kTag) == 0; }

uint64_t SplitMix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Every byte of the buffer takes part, so key texts that differ anywhere give other keys.
void MakeKeyForm(BYTE* key) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (int i = 0; i < SUN_KEY_BYTES; ++i) {
    h ^= key[i];
    h *= 0x100000001B3ull;
  }
  uint64_t a = SplitMix(h), b = SplitMix(h);
  std::memset(key, 0, SUN_KEY_BYTES);
  Store32(key, uint32_t(a));
  Store32(key + 4, uint32_t(a >> 32));
  Store32(key + 8, uint32_t(b));
  Store32(key + 12, uint32_t(b >> 32));
  std::memcpy(key + 16, kTag, sizeof kTag);
}

void KeyWords(const BYTE* key, uint32_t k[4]) {
  BYTE form[SUN_KEY_BYTES];
  std::memcpy(form, key, sizeof form);
  if (!IsKeyForm(form)) MakeKeyForm(form);
  for (int i = 0; i < 4; ++i) k[i] = Load32(form + 4 * i);
}

void Encipher(BYTE* block, const uint32_t k[4]) {
  uint32_t v0 = Load32(block), v1 = Load32(block + 4), sum = 0;
  for (int i = 0; i < kCycles; ++i) {
    v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + k[sum & 3]);
    sum += kDelta;
    v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + k[(sum >> 11) & 3]);
  }
  Store32(block, v0);
  Store32(block + 4, v1);
}

void Decipher(BYTE* block, const uint32_t k[4]) {
  uint32_t v0 = Load32(block), v1 = Load32(block + 4), sum = kDelta * uint32_t(kCycles);
  for (int i = 0; i < kCycles; ++i) {
    v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + k[(sum >> 11) & 3]);
    sum -= kDelta;
    v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + k[sum & 3]);
  }
  Store32(block, v0);
  Store32(block + 4, v1);
}

int Run(void* data, DWORD length, const BYTE* key, void (*step)(BYTE*, const uint32_t*)) {
  if (!key || (!data && length)) return 0;
  uint32_t k[4];
  KeyWords(key, k);
  BYTE* p = static_cast<BYTE*>(data);
  for (DWORD done = 0; length - done >= 8; done += 8) step(p + done, k);
  return 1;
}

}  // namespace

int SunCipherKeySetup(BYTE* key) {
  if (!key) return 0;
  if (!IsKeyForm(key)) MakeKeyForm(key);
  return 1;
}

int SunEncipher(void* data, DWORD length, const BYTE* key) { return Run(data, length, key, Encipher); }

int SunDecipher(void* data, DWORD length, const BYTE* key) { return Run(data, length, key, Decipher); }
