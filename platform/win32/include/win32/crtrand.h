// The C runtime's pseudo-random generator in its Windows form: 15-bit values (RAND_MAX 32767)
// from the linear congruential sequence state * 214013 + 2531011, one sequence per process.
// Code whose output form depends on that range (MIME boundaries, message ids, schedule ids)
// uses it instead of glibc's rand. Without an SRand first, the sequence is seeded once per
// process from the clock. Not for secrets: salts and keys come from FillRandom.
#pragma once

namespace pel::win32 {

constexpr int kRandMax = 32767;
// The next value, 0 to kRandMax.
int Rand();
void SRand(unsigned int seed);

}  // namespace pel::win32
