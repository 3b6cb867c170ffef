// DES-table and FEAL block functions. Bits are handled as arrays indexed by table position, so
// one set of tables serves both bit orders.
#include "credcipher/blocks.h"

#include <cstring>

namespace credcipher {
namespace {

const uint8_t kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                         62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                         57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                         61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
const uint8_t kFP[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                         38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                         36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                         34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
const uint8_t kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                        12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                        22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
const uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                        2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
const uint8_t kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                          10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                          63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                          14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
const uint8_t kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                          26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                          51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
const uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
const uint8_t kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0, 15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5, 0,  14, 7,  11, 10, 4, 13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3, 15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7, 0,  9,  3,  4,
     6,  10, 2,  8,  5,  14, 12, 11, 15, 1, 13, 6,  4,  9,  8,  15, 3, 0,  11, 1,  2,  12,
     5,  10, 14, 7,  1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2, 8,  5,  11, 12, 4,  15, 13, 8,  11, 5, 6,  15,
     0,  3,  4,  7,  2,  12, 1,  10, 14, 9, 10, 6,  9,  0,  12, 11, 7, 13, 15, 1, 3,  14,
     5,  2,  8,  4,  3,  15, 0,  6,  10, 1,  13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0,  14, 9, 14, 11, 2,  12, 4, 7,
     13, 1,  5,  0,  15, 10, 3,  9,  8,  6,  4,  2,  1,  11, 10, 13, 7, 8,  15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2, 7,  12,
     9,  5,  6,  1,  13, 14, 0, 11, 3,  8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0, 4,  10,
     1,  13, 11, 6,  4,  3,  2, 12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0, 8,  13, 3,  12, 9,  7,  5,  10, 6,  1,  13, 0, 11, 7,  4,  9,
     1,  10, 14, 3,  5,  12, 2, 15, 8,  6,  1,  4,  11, 13, 12, 3,  7, 14, 10, 15, 6,  8,
     0,  5,  9,  2,  6,  11, 13, 8, 1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4, 6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7, 1,  15, 13, 8,  10, 3,
     7,  4,  12, 5, 6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2, 0,  6,  10, 13,
     15, 3,  5,  8, 2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11},
};

// Position p (1-based) of a byte string: the cipher's order takes bit (p-1)%8 counted from the
// least significant bit, the standard order from the most significant.
void ToBits(const uint8_t* bytes, int count, bool standard, uint8_t* bits) {
  for (int p = 0; p < count; ++p) {
    int shift = standard ? 7 - (p % 8) : p % 8;
    bits[p] = (bytes[p / 8] >> shift) & 1;
  }
}

void FromBits(const uint8_t* bits, int count, bool standard, uint8_t* bytes) {
  std::memset(bytes, 0, static_cast<size_t>((count + 7) / 8));
  for (int p = 0; p < count; ++p) {
    int shift = standard ? 7 - (p % 8) : p % 8;
    bytes[p / 8] |= static_cast<uint8_t>(bits[p] << shift);
  }
}

void Permute(const uint8_t* in, const uint8_t* table, int count, uint8_t* out) {
  for (int i = 0; i < count; ++i) out[i] = in[table[i] - 1];
}

// The 28 positions of one key half before a round. Standard: rotated left; the cipher's own:
// read as a number whose first position is the low bit and multiplied by 2^n, so bits leave
// at the top and zeros enter at the first positions.
void ShiftHalf(uint8_t* half, int n, bool standard) {
  uint8_t tmp[28];
  for (int p = 0; p < 28; ++p) {
    if (standard) {
      tmp[p] = half[(p + n) % 28];
    } else {
      tmp[p] = p >= n ? half[p - n] : 0;
    }
  }
  std::memcpy(half, tmp, 28);
}

void Feistel(const uint8_t* r, const uint8_t* subkey, bool standard, uint8_t* out) {
  uint8_t x[48];
  Permute(r, kE, 48, x);
  for (int i = 0; i < 48; ++i) x[i] ^= subkey[i];
  uint8_t s[32];
  for (int i = 0; i < 8; ++i) {
    const uint8_t* g = x + 6 * i;
    int box, row, col;
    if (standard) {
      box = i;
      row = g[0] << 1 | g[5];
      col = g[1] << 3 | g[2] << 2 | g[3] << 1 | g[4];
    } else {
      // g's bit m is position 6i+1+m; row bits 5 (high) and 4, column bits 4 (high) to 1.
      box = 7 - i;
      row = g[5] << 1 | g[4];
      col = g[4] << 3 | g[3] << 2 | g[2] << 1 | g[1];
    }
    int v = kS[box][row * 16 + col];
    for (int b = 0; b < 4; ++b) {
      // standard: the result's high bit first; the cipher's: its low bit at position 4i+1.
      s[4 * i + b] = standard ? (v >> (3 - b)) & 1 : (v >> b) & 1;
    }
  }
  Permute(s, kP, 32, out);
}

uint8_t Rot2(uint8_t v) { return static_cast<uint8_t>(v << 2 | v >> 6); }
uint8_t S0(uint8_t a, uint8_t b) { return Rot2(static_cast<uint8_t>(a + b)); }
uint8_t S1(uint8_t a, uint8_t b) { return Rot2(static_cast<uint8_t>(a + b + 1)); }

void FealF(const uint8_t a[4], uint8_t b0, uint8_t b1, uint8_t out[4]) {
  uint8_t f1 = a[1] ^ b0 ^ a[0];
  uint8_t f2 = a[2] ^ b1 ^ a[3];
  f1 = S1(f1, f2);
  f2 = S0(f2, f1);
  out[0] = S0(a[0], f1);
  out[1] = f1;
  out[2] = f2;
  out[3] = S1(a[3], f2);
}

void FealFK(const uint8_t a[4], const uint8_t b[4], uint8_t out[4]) {
  uint8_t k1 = a[1] ^ a[0];
  uint8_t k2 = a[2] ^ a[3];
  k1 = S1(k1, k2 ^ b[0]);
  k2 = S0(k2, k1 ^ b[1]);
  out[0] = S0(a[0], k1 ^ b[2]);
  out[1] = k1;
  out[2] = k2;
  out[3] = S1(a[3], k2 ^ b[3]);
}

void XorKeys(uint8_t* block, const FealSchedule& s, int first) {
  for (int i = 0; i < 4; ++i) {
    block[2 * i] ^= static_cast<uint8_t>(s.k[first + i] >> 8);
    block[2 * i + 1] ^= static_cast<uint8_t>(s.k[first + i]);
  }
}

}  // namespace

void DesKeySchedule(const uint8_t key[8], bool standard, DesSchedule* out) {
  uint8_t bits[64], cd[56];
  ToBits(key, 64, standard, bits);
  Permute(bits, kPC1, 56, cd);
  for (int round = 0; round < 16; ++round) {
    ShiftHalf(cd, kShifts[round], standard);
    ShiftHalf(cd + 28, kShifts[round], standard);
    Permute(cd, kPC2, 48, out->subkeys[round]);
  }
}

void DesBlock(const DesSchedule& schedule, bool standard, bool decipher, const uint8_t in[8], uint8_t out[8]) {
  uint8_t bits[64], lr[64];
  ToBits(in, 64, standard, bits);
  Permute(bits, kIP, 64, lr);
  uint8_t* l = lr;
  uint8_t* r = lr + 32;
  for (int round = 0; round < 16; ++round) {
    uint8_t f[32];
    Feistel(r, schedule.subkeys[decipher ? 15 - round : round], standard, f);
    for (int i = 0; i < 32; ++i) {
      uint8_t t = r[i];
      r[i] = l[i] ^ f[i];
      l[i] = t;
    }
  }
  uint8_t pre[64];  // R16 L16: no swap after the last round
  std::memcpy(pre, r, 32);
  std::memcpy(pre + 32, l, 32);
  Permute(pre, kFP, 64, bits);
  FromBits(bits, 64, standard, out);
}

void FealKeySchedule(const uint8_t key[8], FealSchedule* out) {
  uint8_t a[4], b[4], d[4] = {0, 0, 0, 0};
  std::memcpy(a, key, 4);
  std::memcpy(b, key + 4, 4);
  for (int r = 0; r < 8; ++r) {
    uint8_t x[4], nb[4];
    for (int i = 0; i < 4; ++i) x[i] = b[i] ^ d[i];
    FealFK(a, x, nb);
    std::memcpy(d, a, 4);
    std::memcpy(a, b, 4);
    std::memcpy(b, nb, 4);
    out->k[2 * r] = static_cast<uint16_t>(nb[0] << 8 | nb[1]);
    out->k[2 * r + 1] = static_cast<uint16_t>(nb[2] << 8 | nb[3]);
  }
}

void FealBlock(const FealSchedule& s, int rounds, bool decipher, const uint8_t in[8], uint8_t out[8]) {
  uint8_t blk[8];
  std::memcpy(blk, in, 8);
  XorKeys(blk, s, decipher ? 12 : 8);
  uint8_t l[4], r[4];
  std::memcpy(l, blk, 4);
  std::memcpy(r, blk + 4, 4);
  for (int i = 0; i < 4; ++i) r[i] ^= l[i];
  for (int round = 0; round < rounds; ++round) {
    uint16_t k = s.k[decipher ? rounds - 1 - round : round];
    uint8_t f[4];
    FealF(r, static_cast<uint8_t>(k >> 8), static_cast<uint8_t>(k), f);
    for (int i = 0; i < 4; ++i) {
      uint8_t t = r[i];
      r[i] = l[i] ^ f[i];
      l[i] = t;
    }
  }
  // (R, L xor R), then the closing whitening keys
  std::memcpy(blk, r, 4);
  for (int i = 0; i < 4; ++i) blk[4 + i] = l[i] ^ r[i];
  XorKeys(blk, s, decipher ? 8 : 12);
  std::memcpy(out, blk, 8);
}

}  // namespace credcipher
