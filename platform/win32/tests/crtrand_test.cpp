// The Windows C runtime's generator: its known sequence and its range.
#include <gtest/gtest.h>

#include <algorithm>

#include "win32/crtrand.h"

namespace {

TEST(CrtRand, TheRuntimesSequenceAndRange) {
  pel::win32::SRand(1);
  EXPECT_EQ(pel::win32::Rand(), 41);
  EXPECT_EQ(pel::win32::Rand(), 18467);
  EXPECT_EQ(pel::win32::Rand(), 6334);
  pel::win32::SRand(1);
  EXPECT_EQ(pel::win32::Rand(), 41);  // seeding again starts the sequence again
  pel::win32::SRand(12345);
  int low = pel::win32::kRandMax, high = 0;
  for (int i = 0; i < 100000; ++i) {
    int v = pel::win32::Rand();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, pel::win32::kRandMax);
    low = std::min(low, v);
    high = std::max(high, v);
  }
  EXPECT_LT(low, 10);
  EXPECT_GT(high, pel::win32::kRandMax - 10);
}

}  // namespace
