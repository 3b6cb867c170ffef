// The normalisers of the attribute records: defaults, limits, drops and switch defaults, seen
// through the packed blocks, and a second run that changes nothing.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "attrblocks.h"
#include "normalise.h"
#include "values.h"

namespace {

using namespace docconv;

// Gives the block's payload without its four-byte header. The length comes from the presence flags
// in the record, so dropped fields shorten the result. PackBlock allocates the block, and it is
// freed here once copied.
std::vector<uint8_t> Pack(BlockType t, const std::vector<uint8_t>& r) {
  void* block = nullptr;
  uint32_t size = 0;
  const uint32_t length = BlockPayloadFromFlags(t, r.data());
  EXPECT_EQ(PackBlock(t, r.data(), uint16_t(length), 0x2000, &block, &size), 0);
  std::vector<uint8_t> out(static_cast<uint8_t*>(block) + 4, static_cast<uint8_t*>(block) + size);
  Val_Free(block);
  return out;
}

uint16_t U16(const std::vector<uint8_t>& r, size_t at) { return uint16_t(r[at] | r[at + 1] << 8); }

TEST(WpNormalise, EdgeCases) {
  // 0x100D with nothing present: fields 0 (= 1) and 1 (= 0) only.
  std::vector<uint8_t> d(15, 0xEE);
  // Clears the presence byte but leaves 0xEE in the fields, so a default marked present without
  // being written would show as 0xEE.
  d[14] = 0;
  NormaliseBlock100D(d.data());
  EXPECT_EQ(Pack(BlockType::k100D, d), (std::vector<uint8_t>{0x03, 1, 0, 0}));

  // The 24 attributes, group 2 field 2 (record offset 16 + 1 + 1 + 2 = 20; presence byte 74).
  for (auto [in, out] : std::vector<std::pair<uint16_t, uint16_t>>{{49, 100}, {50, 50}, {2000, 2000}, {2001, 100}}) {
    std::vector<uint8_t> r(77, 0);
    r[20] = uint8_t(in), r[21] = uint8_t(in >> 8);
    r[74] = 0x04;
    NormaliseAttrs24(r.data());
    // Values on both sides of the range 50 to 2000 go to the default 100, not to the nearer limit.
    EXPECT_EQ(U16(r, 20), out) << in;
    EXPECT_EQ(r[73] & 1, 1) << "switch 0 marked present";
    EXPECT_EQ(U16(r, 4), 0) << "group 1 field 1 defaults to 0 in the section setup";
    NormaliseAttrs24Text(r.data());
    EXPECT_EQ(U16(r, 4), 0) << "present now: the text styles' default does not apply";
  }

  // 15 attributes: group 1 field 4 holding 2 is dropped, its byte gone from the block.
  std::vector<uint8_t> a(41, 0);
  a[6] = 2;      // group 1 field 4 (offsets 0, 1, 3, 4, 6)
  a[38] = 0x10;
  NormaliseAttrs15Text(a.data());
  EXPECT_EQ(a[38], 0);
  // With nothing present, what is left is the three presence bytes, one per group.
  EXPECT_EQ(Pack(BlockType::kAttrs15, a), (std::vector<uint8_t>{0, 0, 0}));
  // Runs on the record just emptied; 0xC0 is bits 6 and 7.
  NormaliseAttrs15(a.data());
  EXPECT_EQ(a[38], 0xC0) << "section setup: fields 6 and 7 get their defaults";
  EXPECT_EQ(U16(a, 10), 80);

  // 0x1002 group 1 field 4: 0 becomes 200, 1 stays.
  for (auto [in, out] : std::vector<std::pair<uint16_t, uint16_t>>{{0, 200}, {1, 1}}) {
    std::vector<uint8_t> r(82, 0);
    r[7] = uint8_t(in), r[8] = uint8_t(in >> 8);  // offsets 0, 2, 4, 5, 7
    r[78] = 0x10;
    NormaliseBlock1002(r.data());
    EXPECT_EQ(U16(r, 7), out) << in;
    EXPECT_EQ(r[80], 0xFF) << "group 3 defaults";
    EXPECT_EQ(U16(r, 39), 1000) << "the first of the ten values";
  }

  // 10 attributes: the switch defaults, pair 3's switch 1 off.
  std::vector<uint8_t> t(21, 0xFF);
  t[16] = t[17] = t[18] = 0;
  NormaliseAttrs10(t.data());
  EXPECT_EQ(t[16], 0x07);
  EXPECT_EQ(t[17], 0x0B);
  EXPECT_EQ(t[18], 0x03);
  // The byte began as 0xFF, so 1 in the low two bits means switch 1 was really cleared and not
  // just left alone.
  EXPECT_EQ(t[2] & 3, 1);
}

TEST(WpNormalise, ASecondRunChangesNothing) {
  struct {
    // Used here for the record size alone; the normaliser itself gets nothing but the bytes.
    BlockType type;
    void (*run)(uint8_t*);
  } all[] = {{BlockType::k1002, NormaliseBlock1002},   {BlockType::k4002, NormaliseBlock4002},
             {BlockType::k100D, NormaliseBlock100D},   {BlockType::k4009, NormaliseBlock4009},
             {BlockType::kAttrs15, NormaliseAttrs15},  {BlockType::kAttrs15, NormaliseAttrs15Text},
             {BlockType::k1006, NormaliseAttrs24},     {BlockType::kAttrs24, NormaliseAttrs24Text},
             {BlockType::k1007, NormaliseBlock1007},   {BlockType::kAttrs10, NormaliseAttrs10}};
  // The fixed seed gives the same records on each run, so a failure's index and round can be
  // repeated.
  std::mt19937 random(11);
  for (size_t i = 0; i < std::size(all); ++i)
    for (int round = 0; round < 200; ++round) {
      std::vector<uint8_t> r(BlockRecordSize(all[i].type));
      // About a third of the bytes take any value from 0 to 255; the others stay between 0 and 5,
      // which makes small values and partly filled presence bytes more likely.
      for (auto& b : r) b = uint8_t(random() % 3 == 0 ? random() : random() % 6);
      all[i].run(r.data());
      std::vector<uint8_t> once = r;
      all[i].run(r.data());
      ASSERT_EQ(r, once) << i << " round " << round;
    }
}

}  // namespace
