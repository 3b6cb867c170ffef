// The attribute stream behind a story's text: change sets, repeats and their counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runattrs.h"

namespace {

using docconv::RunAttrs;

std::vector<uint8_t> Bytes(const docconv::CRunAttributeStream& s) {
  return std::vector<uint8_t>(s.Bytes(), s.Bytes() + s.Length());
}

// The characters each entry covers, summed: a change set covers one, a repeat its count.
uint64_t Covered(const std::vector<uint8_t>& b) {
  uint64_t n = 0;
  // An entry is either 0x00 with a four-byte big-endian count, or 0xFE, a list of fields and the
  // closing pair 0xFF 0x00.
  for (size_t i = 0; i < b.size();) {
    if (b[i] == 0x00) {
      n += uint32_t(b[i + 1]) << 24 | uint32_t(b[i + 2]) << 16 | uint32_t(b[i + 3]) << 8 | b[i + 4];
      i += 5;
      continue;
    }
    // An ASSERT cannot be used in a function that returns a value, so this check records a failure
    // and goes on.
    EXPECT_EQ(b[i], 0xFE);
    ++n;
    // Each field is an id, a length and that many bytes: 20, 4 and four data bytes move the index
    // on by 6. The end is tested as a pair of bytes at a field boundary, so 0xFF inside the data
    // does not stop the walk.
    for (++i; !(b[i] == 0xFF && b[i + 1] == 0x00); i += 2 + b[i + 1]) {
    }
    i += 2;
  }
  return n;
}

TEST(RunAttributes, ChangeSetsAndRepeats) {
  RunAttrs defaults, bold, shifted;
  docconv::InitRunAttributes(&defaults);
  bold = defaults;
  bold.flags = 0x04000000;
  // Starting from bold leaves only size and colour different, which is why the last case writes
  // fields 2 and 15 but not 20 again.
  shifted = bold;
  shifted.size = 0x0123;
  shifted.colour = 0x00112233;
  EXPECT_EQ(defaults.style, 0xFFFF);
  EXPECT_EQ(defaults.field6, 128);
  EXPECT_EQ(defaults.shading, 255);
  EXPECT_EQ(defaults.field17, 0xFFFFFFFFu);
  EXPECT_EQ(defaults.flags, 0u);

  struct Piece {
    RunAttrs record;
    uint32_t n;
  };
  struct {
    const char* what;
    std::vector<Piece> pieces;
    std::vector<uint8_t> bytes;  // after the closing repeat
  } cases[] = {
      {"5 then 3 characters of one record: one change set, a repeat of 7",
       {{bold, 5}, {bold, 3}},
       {0xFE, 20, 4, 0x04, 0, 0, 0, 0xFF, 0x00, 0x00, 0, 0, 0, 7}},
      {"a one-character piece leaves nothing pending", {{bold, 1}}, {0xFE, 20, 4, 0x04, 0, 0, 0, 0xFF, 0x00}},
      {"a first piece equal to the defaults writes only its count", {{defaults, 4}}, {0x00, 0, 0, 0, 4}},
      {"fields in order, big-endian, against the previous record",
       {{bold, 2}, {shifted, 1}},
       {0xFE, 20, 4, 0x04, 0, 0, 0, 0xFF, 0x00, 0x00, 0, 0, 0, 1, 0xFE, 2, 2, 0x01, 0x23, 15, 4, 0x00, 0x11, 0x22,
        0x33, 0xFF, 0x00}},
  };
  for (const auto& c : cases) {
    docconv::CRunAttributeStream s;
    uint64_t total = 0;
    for (const Piece& p : c.pieces) {
      ASSERT_EQ(s.EncodeRunAttributes(p.record, p.n), 0);
      total += p.n;
    }
    // A repeat is held back while equal records keep coming, so 5 and 3 characters become one
    // change set and one count of 7. Without this call the last count would be missing from the
    // bytes.
    ASSERT_EQ(s.FlushRepeat(), 0);
    EXPECT_EQ(Bytes(s), c.bytes) << c.what;
    EXPECT_EQ(Covered(Bytes(s)), total) << c.what;
  }
}

TEST(RunAttributes, ManyChangesGrowTheBufferAndResetStartsOver) {
  docconv::CRunAttributeStream s;
  RunAttrs r;
  docconv::InitRunAttributes(&r);
  uint64_t total = 0;
  for (uint32_t i = 0; i < 3000; ++i) {
    // The colour differs from one record to the next, so repeats never merge across records; the
    // counts 1, 2, 3 in turn add up to 6000.
    r.colour = i;
    r.spacing = int16_t(i % 7);
    ASSERT_EQ(s.EncodeRunAttributes(r, 1 + i % 3), 0);
    total += 1 + i % 3;
  }
  ASSERT_EQ(s.FlushRepeat(), 0);
  // A colour change alone takes 9 bytes, so the 3000 records pass this bound easily.
  EXPECT_GT(s.Length(), 1024u * 10);
  EXPECT_EQ(Covered(Bytes(s)), total);
  s.Reset();
  EXPECT_EQ(s.Length(), 0u);
  docconv::InitRunAttributes(&r);
  ASSERT_EQ(s.EncodeRunAttributes(r, 2), 0);
  // Had the reset kept the old previous record, a change set would cover one character and only 1
  // would be pending.
  EXPECT_EQ(s.Pending(), 2u) << "the defaults are the previous record again";
}

}  // namespace
