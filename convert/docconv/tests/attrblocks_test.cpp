// Tagged attribute blocks: the record sizes, presence and switch bytes cut to their defined
// bits, fields big-endian in bit order, the border item list, and lengths that do not match.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "attrblocks.h"
#include "values.h"

namespace {

using namespace docconv;

std::vector<uint8_t> Packed(BlockType t, const std::vector<uint8_t>& record, uint16_t length, uint16_t tag = 0x100B) {
  void* block = nullptr;
  uint32_t size = 0;
  EXPECT_EQ(PackBlock(t, record.data(), length, tag, &block, &size), 0);
  std::vector<uint8_t> out(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
  Val_Free(block);
  return out;
}

constexpr BlockType kAll[] = {BlockType::k1001, BlockType::k4001,   BlockType::k1002, BlockType::k4002,
                              BlockType::k100D, BlockType::k4009,   BlockType::kAttrs15, BlockType::k1006,
                              BlockType::kAttrs24, BlockType::k1007, BlockType::kAttrs10, BlockType::k3106};

TEST(WpAttributeBlocks, RecordSizes) {
  const uint32_t sizes[] = {278, 269, 82, 63, 15, 7, 41, 77, 77, 40, 21, 11};
  std::vector<uint8_t> full(278, 0xFF);
  for (size_t i = 0; i < std::size(kAll); ++i) {
    EXPECT_EQ(BlockRecordSize(kAll[i]), sizes[i]) << i;
    void* block = &full;
    uint32_t size = 9;
    EXPECT_EQ(PackBlock(kAll[i], full.data(), 0, 0x2000, &block, &size), 0) << "L = 0: no block";
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(size, 0u);
  }
  void* block = &full;
  uint32_t size = 9;
  EXPECT_EQ(PackBorderItems(full.data(), 0, 0x500B, &block, &size), 0);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(PackTaggedUInt32Array(nullptr, 0, 0x100C, &block, &size), 0);
  EXPECT_EQ(block, nullptr);
}

TEST(WpAttributeBlocks, PresenceSwitchesAndFieldOrder) {
  // No flags: the three presence bytes alone.
  std::vector<uint8_t> r15(41, 0xAB);
  r15[38] = r15[39] = r15[40] = 0;
  EXPECT_EQ(Packed(BlockType::kAttrs15, r15, 3), (std::vector<uint8_t>{0x10, 0x0B, 0, 3, 0, 0, 0}));

  // 0x1001: the second presence byte with bits 3 to 7 set is written with them clear; field 0
  // (2 bytes) and the switch field 6 cut to six bits.
  std::vector<uint8_t> r1001(278, 0);
  r1001[0] = 0x34, r1001[1] = 0x12;  // field 0
  r1001[13] = 0xFF;                  // the switch byte S(6)
  r1001[276] = 0x41;                 // fields 0 and 6 of group 1
  r1001[277] = 0xF8;                 // group 2: only undefined bits
  EXPECT_EQ(BlockPayloadFromFlags(BlockType::k1001, r1001.data()), 5u);
  EXPECT_EQ(Packed(BlockType::k1001, r1001, 5, 0x1001),
            (std::vector<uint8_t>{0x10, 0x01, 0, 5, 0x41, 0x12, 0x34, 0x3F, 0x00}));

  // 0x4009: the byte behind P(1) copies its bit 0; the record's own boolean is not written.
  std::vector<uint8_t> r4009 = {0x00, 1, 2, 3, 4, 5, 0x0B};  // boolean present, fields 1 and 3
  EXPECT_EQ(Packed(BlockType::k4009, r4009, 5, 0x4009), (std::vector<uint8_t>{0x40, 0x09, 0, 5, 1, 1, 0x05, 1, 3}));

  // One record for 0x1006 and the 24 attributes: only where the switch pair is packed differs.
  std::vector<uint8_t> r77(77, 0);
  r77[0] = 0x04, r77[1] = 0x03, r77[2] = 0x02, r77[3] = 0x01;  // group 1, field 0 (4 bytes)
  r77[16] = 0xFF;                                             // the switch byte
  r77[72] = 0x01, r77[73] = 0x03;
  EXPECT_EQ(Packed(BlockType::k1006, r77, 10, 0x1006),
            (std::vector<uint8_t>{0x10, 0x06, 0, 10, 1, 1, 2, 3, 4, 3, 3, 0, 0, 0}));
  EXPECT_EQ(Packed(BlockType::kAttrs24, r77, 10, 0x2004),
            (std::vector<uint8_t>{0x20, 0x04, 0, 10, 3, 3, 1, 1, 2, 3, 4, 0, 0, 0}));

  // A 32-bit field and a switch pair: 0x3106 writes its switch byte always.
  std::vector<uint8_t> r3106 = {0xFF, 1, 2, 3, 0x34, 0x12, 0, 0, 6, 0x00, 0x08};
  EXPECT_EQ(Packed(BlockType::k3106, r3106, 5, 0x3106),
            (std::vector<uint8_t>{0x31, 0x06, 0, 5, 0x00, 0x03, 0x08, 0x12, 0x34}));
}

TEST(WpAttributeBlocks, EveryFlagCombinationFillsExactlyItsLength) {
  // The presence bytes close each record: so many per type.
  const uint32_t presence[] = {2, 1, 4, 3, 1, 1, 3, 5, 5, 4, 5, 2};
  std::mt19937 random(7);
  for (size_t ti = 0; ti < std::size(kAll); ++ti) {
    const BlockType t = kAll[ti];
    const uint32_t size = BlockRecordSize(t);
    std::vector<uint8_t> record(size);
    for (auto& b : record) b = uint8_t(random());
    // Each presence byte through all its values, the others as they were left.
    for (uint32_t p = size - presence[ti]; p < size; ++p)
      for (uint32_t v = 0; v < 256; ++v) {
        record[p] = uint8_t(v);
        const uint32_t length = BlockPayloadFromFlags(t, record.data());
        ASSERT_LT(length, 0x10000u);
        void* block = nullptr;
        uint32_t written = 0;
        ASSERT_EQ(PackBlock(t, record.data(), uint16_t(length), 0x2000, &block, &written), 0);
        ASSERT_NE(block, nullptr) << "every block has its presence bytes";
        uint32_t made = 0;
        EXPECT_EQ(VesselValueType(block, &made), VESSEL_BIN);
        EXPECT_EQ(made, length + 4);
        EXPECT_EQ(written, length + 4);
        Val_Free(block);
        if (length > 1) {
          EXPECT_EQ(PackBlock(t, record.data(), uint16_t(length - 1), 0x2000, &block, &written), VESSEL_E_ARGUMENT);
          EXPECT_EQ(block, nullptr);
        }
        EXPECT_EQ(PackBlock(t, record.data(), uint16_t(length + 1), 0x2000, &block, &written), VESSEL_E_ARGUMENT);
      }
  }
}

TEST(WpAttributeBlocks, ArraysBytesAndBorderItems) {
  void* block = nullptr;
  uint32_t size = 0;
  const uint32_t values[] = {1, 0x01020304};
  ASSERT_EQ(PackTaggedUInt32Array(values, 8, 0x100C, &block, &size), 0);
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size),
            (std::vector<uint8_t>{0x10, 0x0C, 0, 8, 0, 0, 0, 1, 1, 2, 3, 4}));
  Val_Free(block);
  EXPECT_EQ(PackTaggedUInt32Array(values, 6, 0x100C, &block, &size), VESSEL_E_ARGUMENT) << "not whole values";
  ASSERT_EQ(PackTaggedBytes(reinterpret_cast<const uint8_t*>("\x01\x02"), 0, 0x1005, &block, &size), 0);
  EXPECT_EQ(block, nullptr) << "L = 0: no block";

  uint8_t border[174] = {};
  border[4] = 1;
  border[104] = 0x02, border[105] = 0x00, border[106] = 0x01, border[107] = 0x00;  // 0x00010002
  ASSERT_EQ(BorderItemsPayload(border), 8u);
  ASSERT_EQ(PackBorderItems(border, 8, 0x500B, &block, &size), 0);
  // Big-endian tag and length, then the item words little-endian: code 2, 2 words, 0x0002, 0x0001.
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size),
            (std::vector<uint8_t>{0x50, 0x0B, 0, 8, 2, 0, 2, 0, 2, 0, 1, 0}));
  Val_Free(block);
  EXPECT_EQ(PackBorderItems(border, 6, 0x500B, &block, &size), VESSEL_E_ARGUMENT);
}

}  // namespace

namespace {

TEST(WpAttributeSizes, ContentRules) {
  struct {
    const char* what;
    BlockType type;
    std::vector<std::pair<uint32_t, uint8_t>> set;  // record offset, byte
    uint16_t (*size)(const uint8_t*);
    uint16_t length;
  } cases[] = {
      {"15 attributes: first field only", BlockType::kAttrs15, {{38, 1}}, CalcAttrSizeC, 4},
      {"15 attributes: nothing", BlockType::kAttrs15, {}, CalcAttrSizeC, 0},
      {"0x1001: the 256-byte field alone", BlockType::k1001, {{277, 4}}, CalcSizeBlock1001, 258},
      {"0x1006: a switch flag alone", BlockType::k1006, {{73, 1}}, CalcAttrSizeD, 6},
      {"view styles' 24 attributes: switches do not count", BlockType::kAttrs24, {{73, 3}}, CalcSizeAttrs24, 0},
      {"the same record elsewhere", BlockType::kAttrs24, {{73, 3}}, CalcAttrSizeD, 6},
      {"10 attributes: one flag of the second switch group", BlockType::kAttrs10, {{17, 4}}, CalcAttrSizeE, 8},
      {"0x4009: the third flag of the second group", BlockType::k4009, {{6, 8}}, CalcAttrSizeB, 4},
      {"0x4009: the first group alone", BlockType::k4009, {{6, 1}}, CalcAttrSizeB, 3},
      {"0x4009: undefined bits", BlockType::k4009, {{6, 0xC0}}, CalcAttrSizeB, 0},
      {"0x3106: a switch flag", BlockType::k3106, {{9, 2}}, CalcSizeBlock3106, 3},
      {"0x1002: an A10 field", BlockType::k1002, {{80, 0x40}}, CalcSizeBlock1002, 24},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> r(BlockRecordSize(c.type), 0);
    for (auto [at, v] : c.set) r[at] = v;
    EXPECT_EQ(c.size(r.data()), c.length) << c.what;
    if (c.length) {
      void* block = nullptr;
      uint32_t size = 0;
      EXPECT_EQ(PackBlock(c.type, r.data(), c.length, 0x2004, &block, &size), 0) << c.what;
      EXPECT_EQ(size, c.length + 4u) << c.what;
      Val_Free(block);
    }
  }
  uint8_t border[174] = {};
  border[0] = 1, border[26] = 1;
  EXPECT_EQ(CalcSizeBorderItems(border), 16);
  EXPECT_EQ(CalcSizeTextBlockA(1u << 25 | 1u << 28), 3 + 3 + 1);
  EXPECT_EQ(CalcSizeTextBlockA(1u << 23), 0);
  EXPECT_EQ(CalcSizeTextBlockB(1u << 16 | 1u << 24), 2 + 2 + 1);
  EXPECT_EQ(CalcSizeTextBlockC(1u << 8), 2);
  EXPECT_EQ(CalcSizeTextBlockC(0xFFFFFEFFu), 0);
}

}  // namespace
