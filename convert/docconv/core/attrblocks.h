// Tagged attribute blocks of the style streams: a big-endian tag and payload length, then per
// group a presence byte and the present fields (switch bytes as their defined bits), from the
// in-memory group records (fields end to end, then one presence byte per group).
#pragma once

#include <cstdint>

#include "arrays.h"

namespace docconv {

enum class BlockType {
  k1001,
  k4001,
  k1002,
  k4002,
  k100D,
  k4009,
  kAttrs15,
  k1006,
  kAttrs24,
  k1007,
  kAttrs10,
  k3106,
};

// The record size of a block type in bytes (278 for 0x1001 and so on).
uint32_t BlockRecordSize(BlockType type);
// The payload length the record's presence flags call for.
uint32_t BlockPayloadFromFlags(BlockType type, const uint8_t* record);

// Where field `bit` of group `group` (in the record's memory order, switch pairs counted as
// groups) lies: its offset, its width in memory (20 for ten u16 values) and the offset of its
// group's presence byte. False for a field that does not exist.
bool BlockField(BlockType type, uint32_t group, uint32_t bit, uint32_t* offset, uint32_t* width,
                uint32_t* presence);

// The payload lengths the writers pass to the packers: 0 (no block) when nothing that counts
// as content is set, else what the flags fill. Switch flags count everywhere but in the view
// styles' 24-attribute blocks (`CalcSizeAttrs24`; the other writers' use `CalcAttrSizeD`).
// A header or footer slot named by its index 0 to 8 or by its block tag 0x3n0K (n 1 to 9, K the
// kind): the index, or -1 for another value.
int32_t SlotIndex(uint16_t selector, uint16_t kind);

uint16_t CalcSizeBlock1001(const uint8_t* record);
uint16_t CalcSizeBlock4001(const uint8_t* record);
uint16_t CalcSizeBlock1002(const uint8_t* record);
uint16_t CalcSizeBlock4002(const uint8_t* record);
uint16_t CalcAttrSizeA(const uint8_t* record);  // 0x100D
uint16_t CalcAttrSizeB(const uint8_t* record);  // 0x4009
uint16_t CalcAttrSizeC(const uint8_t* record);  // 15 attributes
uint16_t CalcAttrSizeD(const uint8_t* record);  // 0x1006, and 24 attributes outside the view styles
uint16_t CalcSizeAttrs24(const uint8_t* record);
uint16_t CalcSizeBlock1007(const uint8_t* record);
uint16_t CalcAttrSizeE(const uint8_t* record);  // 10 attributes
uint16_t CalcSizeBlock3106(const uint8_t* record);
uint16_t CalcSizeBorderItems(const uint8_t* record174);
// The text-layout blocks that the text conversion packs itself, from one flag word.
uint16_t CalcSizeTextBlockA(uint32_t flags);
uint16_t CalcSizeTextBlockB(uint32_t flags);
uint16_t CalcSizeTextBlockC(uint32_t flags);

// L = 0: no block, status 0. Otherwise a new byte value of L + 4 bytes that the caller frees.
// A length that differs from what the flags fill is refused with no block: a packer never
// writes past the value it made.
int32_t PackBlock(BlockType type, const uint8_t* record, uint16_t length, uint16_t tag, void** block,
                  uint32_t* size);
int32_t PackTaggedUInt32Array(const uint32_t* values, uint16_t length, uint16_t tag, void** block, uint32_t* size);
int32_t PackTaggedBytes(const uint8_t* bytes, uint16_t length, uint16_t tag, void** block, uint32_t* size);
// The border record's items; their words in the converter's own (little-endian) order.
uint32_t BorderItemsPayload(const uint8_t* record174);
int32_t PackBorderItems(const uint8_t* record174, uint16_t length, uint16_t tag, void** block, uint32_t* size);

}  // namespace docconv
