// The block functions under the cipher's block layers, open to the developer tool and the
// tests: the DES-table function (in the cipher's own bit order, or in the standard one) and the
// FEAL function with the FEAL-8 key schedule and a chosen number of rounds.
#pragma once

#include <cstdint>

namespace credcipher {

struct DesSchedule {
  uint8_t subkeys[16][48];  // one bit per byte, positions 1..48 of each subkey
};

// standard = false: the cipher's own form (least significant bit first, shifted key halves,
// reversed S-box choice); true: FIPS 46 as published.
void DesKeySchedule(const uint8_t key[8], bool standard, DesSchedule* out);
void DesBlock(const DesSchedule& schedule, bool standard, bool decipher, const uint8_t in[8], uint8_t out[8]);

struct FealSchedule {
  uint16_t k[16];  // K0..K15 as published (first byte high)
};

void FealKeySchedule(const uint8_t key[8], FealSchedule* out);
// rounds (1..16) 8 gives FEAL-8; the cipher uses 16 (round r taking K(r-1)).
void FealBlock(const FealSchedule& schedule, int rounds, bool decipher, const uint8_t in[8], uint8_t out[8]);

}  // namespace credcipher
