#include "attrblocks.h"

#include <cstring>
#include <vector>

#include "values.h"

namespace docconv {

namespace {

// Field codes: 1, 2, 4 bytes; 0x1n a switch byte of n bits; 0xA0 ten u16 values; 0xFF 256 bytes
// as they are; 0xE2 two bytes in memory that are never packed.
constexpr uint8_t S(uint8_t n) { return uint8_t(0x10 | n); }
constexpr uint8_t A10 = 0xA0, B256 = 0xFF, Gap2 = 0xE2;

struct Group {
  uint8_t bits;    // n of P(n)
  bool pair;       // P(n) + S(n): the switch byte follows the presence byte, always
  std::vector<uint8_t> fields;
};

const std::vector<Group>& Groups(BlockType t) {
  static const std::vector<Group> g1001 = {{8, false, {2, 4, 4, 1, 1, 1, S(6), 2}}, {3, false, {2, 2, B256}}};
  static const std::vector<Group> g4001 = {{6, false, {2, 4, 4, 1, 1, B256}}};
  static const std::vector<Group> g1002 = {{8, false, {2, 2, 1, 2, 2, 1, 4, 2}},
                                           {8, false, {1, 1, 2, 2, 2, 2, 2, 2}},
                                           {8, false, {4, 1, 1, 1, 1, 1, A10, 1}},
                                           {8, false, {4, 2, 2, 2, 2, 2, 2, 2}}};
  static const std::vector<Group> g4002 = {{8, false, {2, 2, Gap2, 2, 2, 2, 2, 2, 1}},
                                           {8, false, {1, 1, 1, 1, A10, 1, 4, 2}},
                                           {6, false, {2, 2, 2, 2, 2, 2}}};
  static const std::vector<Group> g100D = {{7, false, {1, 2, 1, 4, 1, 1, 4}}};
  static const std::vector<Group> g15 = {{8, false, {1, 2, 1, 2, 1, 2, 1, 2}},
                                         {8, false, {1, 4, 4, 4, 4, 1, 1, 1}},
                                         {3, false, {1, 1, 4}}};
  static const Group a = {8, false, {4, 2, 2, 2, 2, 1, 2, 1}}, b = {8, false, {1, 2, 2, 2, 2, 2, 2, 2}},
                     c = {8, false, {4, 2, 2, 4, 4, 1, 2, 1}}, d = {8, false, {2, 1, 2, 1, 2, 4, 4, 4}},
                     sw2 = {2, true, {S(2)}};
  static const std::vector<Group> g1006 = {a, sw2, b, c, d};
  static const std::vector<Group> g1007 = {{8, false, {2, 2, S(3), 1, 2, 2, 2, 2}},
                                           {8, false, {1, S(5), 1, 2, 2, 1, 1, 1}},
                                           {8, false, {S(2), 1, 1, S(1), 1, 1, 1, 1}},
                                           {4, false, {1, 1, 1, 1}}};
  static const std::vector<Group> g10 = {{3, true, {S(3)}},
                                         {5, true, {S(5)}},
                                         {2, true, {S(2)}},
                                         {8, false, {2, 2, 2, 1, 1, 1, 1, 1}},
                                         {2, false, {1, 1}}};
  static const std::vector<Group> g3106 = {{2, true, {S(2)}}, {6, false, {1, 1, 1, 2, 2, 1}}};
  static const std::vector<Group> g4009 = {{1, false, {1}}, {5, false, {1, 1, 1, 1, 1}}};
  switch (t) {
    case BlockType::k1001: return g1001;
    case BlockType::k4001: return g4001;
    case BlockType::k1002: return g1002;
    case BlockType::k4002: return g4002;
    case BlockType::k100D: return g100D;
    case BlockType::k4009: return g4009;
    case BlockType::kAttrs15: return g15;
    case BlockType::k1006: return g1006;
    case BlockType::kAttrs24: return g1006;  // the same record; only the packed order differs
    case BlockType::k1007: return g1007;
    case BlockType::kAttrs10: return g10;
    case BlockType::k3106: return g3106;
  }
  return g15;
}

uint32_t MemoryWidth(uint8_t f) {
  if (f == B256) return 256;
  if (f == Gap2) return 2;
  if (f == A10) return 20;
  if (f & 0x10) return 1;
  return f;
}
uint32_t PackedWidth(uint8_t f) { return f == Gap2 ? 0 : MemoryWidth(f); }

uint8_t Mask(uint8_t n) { return uint8_t((1u << n) - 1); }

// Walks the record: `put(field code, its bytes in memory)` for each field packed, `head(byte)`
// for each presence or switch byte written. Gives the payload length.
template <class Head, class Put>
uint32_t Walk(BlockType t, const uint8_t* record, Head head, Put put) {
  const std::vector<Group>& groups = Groups(t);
  uint32_t fieldBytes = 0;
  for (const Group& g : groups)
    for (uint8_t f : g.fields) fieldBytes += MemoryWidth(f);
  const uint8_t* presence = record + fieldBytes;
  uint32_t n = 0;
  if (t == BlockType::k4009) {
    // One presence byte for both groups: bit 0 the boolean, bits 1 to 5 the fields; the byte
    // after P(1) copies bit 0, the record's own boolean is not written.
    const uint8_t p = presence[0];
    head(uint8_t(p & 1));
    head(uint8_t(p & 1));
    head(uint8_t((p >> 1) & 0x1F));
    n = 3;
    for (int i = 0; i < 5; ++i)
      if (p & (2 << i)) put(1, record + 1 + i), ++n;
    return n;
  }
  // Each group's fields in memory; the 24-attribute block packs its switch pair first.
  std::vector<const uint8_t*> starts;
  const uint8_t* field = record;
  for (const Group& g : groups) {
    starts.push_back(field);
    for (uint8_t f : g.fields) field += MemoryWidth(f);
  }
  std::vector<size_t> order;
  for (size_t gi = 0; gi < groups.size(); ++gi) order.push_back(gi);
  if (t == BlockType::kAttrs24) std::swap(order[0], order[1]);
  for (size_t gi : order) {
    const Group& g = groups[gi];
    field = starts[gi];
    const uint8_t p = presence[gi] & Mask(g.bits);
    head(p);
    ++n;
    if (g.pair) {
      head(uint8_t(field[0] & Mask(g.bits)));
      ++n;
      continue;
    }
    uint32_t bit = 0;
    for (uint8_t f : g.fields) {
      if (f == Gap2) {
        field += 2;
        continue;
      }
      if (p & (1u << bit)) {
        put(f, field);
        n += PackedWidth(f);
      }
      field += MemoryWidth(f);
      ++bit;
    }
  }
  return n;
}

int32_t Make(uint16_t tag, uint16_t length, void** block, uint8_t** at) {
  *block = nullptr;
  if (int32_t r = Val_CreateBytes(uint32_t(length) + 4, block); r < 0) {
    *block = nullptr;
    return r;
  }
  uint8_t* p = static_cast<uint8_t*>(*block);
  p[0] = uint8_t(tag >> 8), p[1] = uint8_t(tag), p[2] = uint8_t(length >> 8), p[3] = uint8_t(length);
  *at = p + 4;
  return 0;
}

int32_t Refuse(void** block, uint32_t* size) {
  *block = nullptr;
  *size = 0;
  return VESSEL_E_ARGUMENT;
}

}  // namespace

uint32_t BlockRecordSize(BlockType t) {
  uint32_t n = 0;
  for (const Group& g : Groups(t))
    for (uint8_t f : g.fields) n += MemoryWidth(f);
  return n + (t == BlockType::k4009 ? 1 : uint32_t(Groups(t).size()));
}

bool BlockField(BlockType t, uint32_t group, uint32_t bit, uint32_t* offset, uint32_t* width, uint32_t* presence) {
  const std::vector<Group>& groups = Groups(t);
  if (group >= groups.size()) return false;
  const uint32_t size = BlockRecordSize(t);
  uint32_t at = 0;
  for (uint32_t g = 0; g < group; ++g)
    for (uint8_t f : groups[g].fields) at += MemoryWidth(f);
  uint32_t b = 0;
  for (uint8_t f : groups[group].fields) {
    if (f == Gap2) {
      at += 2;
      continue;
    }
    if (b == bit || groups[group].pair) {
      *offset = at;
      *width = MemoryWidth(f);
      *presence = t == BlockType::k4009 ? size - 1 : size - uint32_t(groups.size()) + group;
      return true;
    }
    at += MemoryWidth(f);
    ++b;
  }
  return false;
}

uint32_t BlockPayloadFromFlags(BlockType t, const uint8_t* record) {
  return Walk(t, record, [](uint8_t) {}, [](uint8_t, const uint8_t*) {});
}

namespace {

// Any presence flag of a field group, or of a switch pair when those count.
bool HasContent(BlockType t, const uint8_t* record, bool switches) {
  const uint32_t size = BlockRecordSize(t);
  if (t == BlockType::k4009) return (record[size - 1] & 0x3F) != 0;
  const std::vector<Group>& groups = Groups(t);
  const uint8_t* presence = record + size - groups.size();
  for (size_t i = 0; i < groups.size(); ++i)
    if ((presence[i] & Mask(groups[i].bits)) && (switches || !groups[i].pair)) return true;
  return false;
}

uint16_t Size(BlockType t, const uint8_t* record, bool switches = true) {
  return HasContent(t, record, switches) ? uint16_t(BlockPayloadFromFlags(t, record)) : 0;
}

}  // namespace

int32_t SlotIndex(uint16_t selector, uint16_t kind) {
  if (selector <= 8) return selector;
  for (uint16_t n = 1; n <= 9; ++n)
    if (selector == uint16_t(0x3000 | n << 8 | kind)) return n - 1;
  return -1;
}

uint16_t CalcSizeBlock1001(const uint8_t* r) { return Size(BlockType::k1001, r); }
uint16_t CalcSizeBlock4001(const uint8_t* r) { return Size(BlockType::k4001, r); }
uint16_t CalcSizeBlock1002(const uint8_t* r) { return Size(BlockType::k1002, r); }
uint16_t CalcSizeBlock4002(const uint8_t* r) { return Size(BlockType::k4002, r); }
uint16_t CalcAttrSizeA(const uint8_t* r) { return Size(BlockType::k100D, r); }
uint16_t CalcAttrSizeB(const uint8_t* r) { return Size(BlockType::k4009, r); }
uint16_t CalcAttrSizeC(const uint8_t* r) { return Size(BlockType::kAttrs15, r); }
uint16_t CalcAttrSizeD(const uint8_t* r) { return Size(BlockType::k1006, r); }
uint16_t CalcSizeAttrs24(const uint8_t* r) { return Size(BlockType::kAttrs24, r, false); }
uint16_t CalcSizeBlock1007(const uint8_t* r) { return Size(BlockType::k1007, r); }
uint16_t CalcAttrSizeE(const uint8_t* r) { return Size(BlockType::kAttrs10, r); }
uint16_t CalcSizeBlock3106(const uint8_t* r) { return Size(BlockType::k3106, r); }

uint16_t CalcSizeTextBlockA(uint32_t w) {
  const uint16_t widths[] = {1, 3, 3, 1, 1};
  uint16_t n = 0;
  for (int i = 0; i < 5; ++i)
    if (w & (1u << (24 + i))) n = uint16_t(n + widths[i]);
  return n ? uint16_t(n + 3) : 0;
}
uint16_t CalcSizeTextBlockB(uint32_t w) {
  uint16_t n = (w & (1u << 16)) ? 2 : 0;
  for (int bit = 17; bit <= 24; ++bit)
    if (w & (1u << bit)) ++n;
  return n ? uint16_t(n + 2) : 0;
}
uint16_t CalcSizeTextBlockC(uint32_t w) { return (w & (1u << 8)) ? 2 : 0; }

int32_t PackBlock(BlockType t, const uint8_t* record, uint16_t length, uint16_t tag, void** block, uint32_t* size) {
  *block = nullptr;
  *size = 0;
  if (length == 0) return 0;
  if (BlockPayloadFromFlags(t, record) != length) return Refuse(block, size);
  uint8_t* at = nullptr;
  if (int32_t r = Make(tag, length, block, &at); r < 0) return r;
  Walk(
      t, record, [&](uint8_t b) { *at++ = b; },
      [&](uint8_t f, const uint8_t* v) {
        if (f == B256) {
          std::memcpy(at, v, 256);
          at += 256;
        } else if (f == A10) {
          for (int i = 0; i < 10; ++i) *at++ = v[2 * i + 1], *at++ = v[2 * i];
        } else if (f & 0x10) {
          *at++ = uint8_t(v[0] & Mask(f & 0x0F));
        } else {
          for (int i = f - 1; i >= 0; --i) *at++ = v[i];
        }
      });
  *size = uint32_t(length) + 4;
  return 0;
}

int32_t PackTaggedUInt32Array(const uint32_t* values, uint16_t length, uint16_t tag, void** block, uint32_t* size) {
  *block = nullptr;
  *size = 0;
  if (length == 0) return 0;
  if (length % 4) return Refuse(block, size);
  uint8_t* at = nullptr;
  if (int32_t r = Make(tag, length, block, &at); r < 0) return r;
  for (uint32_t i = 0; i < length / 4u; ++i)
    for (int s = 24; s >= 0; s -= 8) *at++ = uint8_t(values[i] >> s);
  *size = uint32_t(length) + 4;
  return 0;
}

int32_t PackTaggedBytes(const uint8_t* bytes, uint16_t length, uint16_t tag, void** block, uint32_t* size) {
  *block = nullptr;
  *size = 0;
  if (length == 0) return 0;
  uint8_t* at = nullptr;
  if (int32_t r = Make(tag, length, block, &at); r < 0) return r;
  std::memcpy(at, bytes, length);
  *size = uint32_t(length) + 4;
  return 0;
}

namespace {

struct BorderItem {
  uint8_t presence, code, at;
  uint8_t words;
};
constexpr BorderItem kBorderItems[] = {
    {0, 0, 98, 1},    {2, 1, 100, 2},   {4, 2, 104, 2},   {6, 3, 108, 2},   {8, 4, 112, 2},   {10, 5, 116, 2},
    {12, 6, 120, 2},  {14, 7, 124, 2},  {16, 8, 128, 2},  {18, 9, 132, 2},  {20, 10, 136, 2}, {22, 11, 140, 4},
    {24, 12, 148, 2}, {26, 13, 152, 3}, {30, 15, 158, 1}, {32, 16, 160, 4}, {64, 32, 168, 1}, {96, 48, 170, 2},
};

bool Present(const uint8_t* r, uint32_t at) { return r[at] || r[at + 1]; }

}  // namespace

uint32_t BorderItemsPayload(const uint8_t* r) {
  uint32_t n = 0;
  for (const BorderItem& i : kBorderItems)
    if (Present(r, i.presence)) n += 4 + 2u * i.words;
  return n;
}

uint16_t CalcSizeBorderItems(const uint8_t* r) { return uint16_t(BorderItemsPayload(r)); }

int32_t PackBorderItems(const uint8_t* r, uint16_t length, uint16_t tag, void** block, uint32_t* size) {
  *block = nullptr;
  *size = 0;
  if (length == 0) return 0;
  if (BorderItemsPayload(r) != length) return Refuse(block, size);
  uint8_t* at = nullptr;
  if (int32_t x = Make(tag, length, block, &at); x < 0) return x;
  auto word = [&](uint16_t w) { std::memcpy(at, &w, 2), at += 2; };
  for (const BorderItem& i : kBorderItems) {
    if (!Present(r, i.presence)) continue;
    word(i.code);
    word(i.words);
    // The record is little-endian in memory: its words as they stand give a 32-bit value's low half first.
    for (uint32_t w = 0; w < i.words; ++w) {
      uint16_t v;
      std::memcpy(&v, r + i.at + 2 * w, 2);
      word(v);
    }
  }
  *size = uint32_t(length) + 4;
  return 0;
}

}  // namespace docconv
