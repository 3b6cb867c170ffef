// The page-setup block of a paper request.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pagesetup/pagesetup.h"

namespace {

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

TEST(PageSetup, BlockHoldsTheRequestAndLeavesTheRestAlone) {
  std::vector<uint8_t> out(300, 0xAA);
  const uint16_t a4[5] = {20, 0, 1, 11880, 8400};
  ASSERT_EQ(PgsFillBlock(a4, out.data()), 1);
  EXPECT_EQ(std::memcmp(out.data(), "PGST", 4), 0);
  EXPECT_EQ(out[7], 20);
  EXPECT_EQ(out[11], 1);
  EXPECT_EQ(Be32(out.data() + 12), 11880u);
  EXPECT_EQ(Be32(out.data() + 16), 8400u);
  EXPECT_EQ(Be32(out.data() + 20), 11880u - 400);
  EXPECT_STREQ(reinterpret_cast<const char*>(out.data() + 32), "A4");
  EXPECT_EQ(out[255], 0);
  EXPECT_EQ(out[256], 0xAA);
}

TEST(PageSetup, EmptyOrMissingRequestsAreRefused) {
  uint8_t out[256] = {};
  const uint16_t none[5] = {0, 0, 0, 0, 100};
  EXPECT_EQ(PgsFillBlock(none, out), 0);
  EXPECT_EQ(PgsFillBlock(nullptr, out), 0);
  const uint16_t tiny[5] = {0, 0, 0, 100, 100};  // smaller than its edges: no printable area
  ASSERT_EQ(PgsFillBlock(tiny, out), 1);
  EXPECT_EQ(Be32(out + 20), 0u);
}

// The four calls as the word-processor converter makes them: an empty block, filled from the
// request, into the library's form and back: the block comes back as it was.
TEST(PageSetup, EmptyBlockRequestAndTheLibrarysForm) {
  uint8_t block[256], again[256];
  std::memset(block, 0xAA, sizeof block);
  ASSERT_EQ(PgsInitBlock(block), 1);
  EXPECT_EQ(Be32(block + 12), 8400u);
  EXPECT_EQ(Be32(block + 16), 11880u);
  const uint16_t landscape[5] = {0, 0, 1, 11174, 8634};
  ASSERT_EQ(PgsFillBlock(landscape, block), 1);
  uint8_t form[kPageSetupFormBytes];
  ASSERT_EQ(PgsBlockToForm(block, form), 1);
  uint32_t width = 0;
  std::memcpy(&width, form + 12, 4);
  EXPECT_EQ(width, 11174u);
  std::memset(again, 0x55, sizeof again);
  ASSERT_EQ(PgsFormToBlock(form, again), 1);
  EXPECT_EQ(std::memcmp(block, again, sizeof block), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(again + 32), "User");
  uint8_t untagged[256] = {};
  EXPECT_EQ(PgsBlockToForm(untagged, form), 0);
  EXPECT_EQ(PgsInitBlock(nullptr), 0);
  EXPECT_EQ(PgsFormToBlock(nullptr, again), 0);
}

}  // namespace
