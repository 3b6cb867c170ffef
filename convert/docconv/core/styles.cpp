/*
 * Reads, changes and merges single fields of packed style records and writes the finished styles
 * out as a tagged stream. Field access goes through Locate, which turns a group and bit into a
 * byte offset, a width and a presence byte; the numbered calls first map a field number to that
 * group and bit. CStyleAttrTables keeps one record per style id, so AddStyle has to create the
 * record before a setter can fill it and before WriteStyles can pack it. The line attributes and
 * mode codes have separate size functions, which must change together with their packers.
 */
#include "styles.h"

#include <string>

#include "tagged.h"
#include "values.h"

namespace docconv {

namespace {

// The stream holds its words high byte first, so 0x5006 goes out as 50 06. The records hold theirs
// low byte first, hence Le16 when a value is packed.
void Be16(std::string* out, uint16_t v) {
  out->push_back(char(v >> 8));
  out->push_back(char(v));
}
void Be32(std::string* out, uint32_t v) {
  Be16(out, uint16_t(v >> 16));
  Be16(out, uint16_t(v));
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

struct Located {
  uint32_t offset = 0, width = 0, presence = 0;
  bool ok = false, switches = false;  // a field of a switch group is one bit of its byte
};
// Locate refuses a type whose value lies above k3106, so a type added after it needs this bound
// moved.
constexpr uint32_t kTypes = uint32_t(BlockType::k3106) + 1, kGroups = 8;

// Every field of every record type, found once (the walks over the records are hot).
const Located& Locate(BlockType t, uint32_t group, uint32_t bit) {
  // A function-local static is filled on the first call and not changed afterwards, so the
  // references handed out stay valid.
  static const auto table = [] {
    static Located all[kTypes][kGroups][8];
    for (uint32_t type = 0; type < kTypes; ++type)
      for (uint32_t g = 0; g < kGroups; ++g) {
        uint32_t first = 0, second = 0, w = 0, p = 0;
        // Two bits of a group that land on the same offset show that the group is one byte of
        // switches; otherwise every bit has bytes of its own.
        const bool pair = BlockField(BlockType(type), g, 0, &first, &w, &p) &&
                          BlockField(BlockType(type), g, 1, &second, &w, &p) && second == first;
        for (uint32_t b = 0; b < 8; ++b) {
          Located& l = all[type][g][b];
          l.ok = BlockField(BlockType(type), g, b, &l.offset, &l.width, &l.presence);
          l.switches = pair;
        }
      }
    return &all;
  }();
  static const Located none;
  // Out-of-range input gets an entry with ok false. This also catches field number 0, whose f - 1
  // wraps to a huge bit.
  if (uint32_t(t) >= kTypes || group >= kGroups || bit >= 8) return none;
  return (*table)[uint32_t(t)][group][bit];
}

}  // namespace

void OverlayFields(BlockType t, uint8_t* out, const uint8_t* own) {
  for (uint32_t group = 0; group < kGroups; ++group)
    for (uint32_t bit = 0; bit < 8; ++bit) {
      const Located& l = Locate(t, group, bit);
      // The fields of a group are taken to fill its bits from 0 upwards, so the first bit without
      // a field ends the group.
      if (!l.ok) break;
      if (!(own[l.presence] >> bit & 1)) continue;
      // A switch shares its byte with its neighbours, so only its own bit is replaced: out 0x05
      // with own 0x02 at bit 1 gives 0x07.
      if (l.switches)
        out[l.offset] = uint8_t((out[l.offset] & ~(1u << bit)) | (own[l.offset] & (1u << bit)));
      else
        std::memcpy(out + l.offset, own + l.offset, l.width);
      out[l.presence] = uint8_t(out[l.presence] | 1u << bit);
    }
}

namespace {


}  // namespace

bool HasField(BlockType t, const uint8_t* record, uint32_t group, uint32_t bit) {
  const Located& l = Locate(t, group, bit);
  return l.ok && (record[l.presence] >> bit & 1);
}

// A field marked absent still yields whatever its bytes hold, and an unknown one yields 0;
// HasField tells these cases from a real value.
uint32_t GetField(BlockType t, const uint8_t* record, uint32_t group, uint32_t bit) {
  const Located& l = Locate(t, group, bit);
  if (!l.ok) return 0;
  if (l.switches) return record[l.offset] >> bit & 1;
  // Zeroed first because a field of 1 or 2 bytes fills only the low part, which relies on a
  // little-endian host: bytes 34 12 give 0x1234.
  uint32_t v = 0;
  std::memcpy(&v, record + l.offset, l.width <= 4 ? l.width : 4);
  return v;
}

void SetField(BlockType t, uint8_t* record, uint32_t group, uint32_t bit, uint32_t value) {
  const Located& l = Locate(t, group, bit);
  if (!l.ok) return;
  if (l.switches) {
    record[l.offset] = uint8_t((record[l.offset] & ~(1u << bit)) | (value ? 1u << bit : 0));
  } else {
    std::memcpy(record + l.offset, &value, l.width <= 4 ? l.width : 4);
  }
  record[l.presence] = uint8_t(record[l.presence] | 1u << bit);
}

void ClearField(BlockType t, uint8_t* record, uint32_t group, uint32_t bit) {
  const Located& l = Locate(t, group, bit);
  // Only the presence bit goes. The value bytes stay, and GetField would still return them.
  if (l.ok) record[l.presence] = uint8_t(record[l.presence] & ~(1u << bit));
}

// The groups hold 8, 1, 8, 8 and 8 numbers. Field 22 is group 3, bit 22 - 18 = 4; field 33 is
// group 4, bit 7.
CharField CharFieldOf(uint32_t f) {
  if (f <= 8) return {0, f - 1};
  if (f == 9) return {1, 0};
  if (f <= 17) return {2, f - 10};
  if (f <= 25) return {3, f - 18};
  return {4, f - 26};
}
namespace {
// Paragraph numbers run eight to a group: field 12 is group 1, bit 3, and field 17 is group 2, bit
// 0.
CharField ParaFieldOf(uint32_t f) { return f <= 8 ? CharField{0, f - 1} : f <= 16 ? CharField{1, f - 9} : CharField{2, f - 17}; }
CharField FieldOf(BlockType t, uint32_t f) { return t == BlockType::kAttrs24 ? CharFieldOf(f) : ParaFieldOf(f); }
}  // namespace

bool HasNumbered(BlockType t, const uint8_t* r, uint32_t f) { return HasField(t, r, FieldOf(t, f).group, FieldOf(t, f).bit); }
uint32_t GetNumbered(BlockType t, const uint8_t* r, uint32_t f) { return GetField(t, r, FieldOf(t, f).group, FieldOf(t, f).bit); }
void SetNumbered(BlockType t, uint8_t* r, uint32_t f, uint32_t v) { SetField(t, r, FieldOf(t, f).group, FieldOf(t, f).bit, v); }
void ClearNumbered(BlockType t, uint8_t* r, uint32_t f) { ClearField(t, r, FieldOf(t, f).group, FieldOf(t, f).bit); }

// Three fixed bytes plus the width of each present field: presence 0x06 gives 3 + 3 + 3 = 9. A
// result of 0 makes WriteStyles leave the block out.
uint16_t LineAttrsSize(const StyleLineAttrs& r) {
  const uint8_t p = r.b[11] & 0x1F;
  if (!p) return 0;
  const uint16_t widths[5] = {1, 3, 3, 1, 1};
  uint16_t n = 3;
  for (int i = 0; i < 5; ++i)
    if (p >> i & 1) n = uint16_t(n + widths[i]);
  return n;
}

// Two fixed presence bytes plus the present values, of which only bit 0 stands for two bytes: 0x21
// gives 2 + 2 + 1 = 5.
uint16_t ModeCodesSize(const StyleModeCodes& r) {
  const uint8_t p = r.b[10], q = r.b[11] & 1;
  if (!p && !q) return 0;
  uint16_t n = 2;
  if (p & 1) n = uint16_t(n + 2);
  for (int i = 1; i < 8; ++i)
    if (p >> i & 1) ++n;
  if (q) ++n;
  return n;
}

void PackLineAttrs(const StyleLineAttrs& r, std::string* out) {
  Be16(out, 0x5006);
  // The size counts what follows this word, not the tag or the word itself.
  Be16(out, LineAttrsSize(r));
  const uint8_t p = r.b[11];
  out->push_back(char(r.b[10] & 0x1F));
  out->push_back(char(r.b[0] & 0x1F));
  out->push_back(char(p & 0x1F));
  if (p & 1) out->push_back(char(r.b[1]));
  if (p & 2) out->push_back(char(r.b[2])), Be16(out, Le16(r.b + 3));
  if (p & 4) out->push_back(char(r.b[5])), Be16(out, Le16(r.b + 6));
  if (p & 8) out->push_back(char(r.b[8]));
  if (p & 16) out->push_back(char(r.b[9]));
}

void PackModeCodes(const StyleModeCodes& r, std::string* out) {
  Be16(out, 0x5007);
  Be16(out, ModeCodesSize(r));
  const uint8_t p = r.b[10];
  out->push_back(char(p));
  if (p & 1) Be16(out, Le16(r.b));
  // Bit i belongs to byte i + 1, because bytes 0 and 1 share bit 0.
  for (int i = 1; i < 8; ++i)
    if (p >> i & 1) out->push_back(char(r.b[1 + i]));
  out->push_back(char(r.b[11] & 1));
  if (r.b[11] & 1) out->push_back(char(r.b[9]));
}

int32_t CStyleAttrTables::AddStyle(char16_t* name, uint16_t* id) {
  uint32_t length = 0;
  while (name[length] && length < 31) ++length;
  name[length] = 0;  // cut in the caller's buffer
  return AddNamed(records, name, id, [](Record* r, uint16_t chosen, char16_t* copy) {
    r->id = chosen;
    r->name = copy;
    // Keys 1 and 2 of the stream's table are taken by the two style lists in WriteStyles, so id 0
    // gets number 3.
    r->number = uint16_t(chosen + 3);
  });
}

#define DOCCONV_STYLE_SETTER(Name, Type, field)                    \
  int32_t CStyleAttrTables::Name(uint16_t id, const Type& v) {     \
    Record* r = Lookup(id);                                        \
    if (!r) return 1;                                              \
    r->field = v;                                                  \
    return 0;                                                      \
  }
DOCCONV_STYLE_SETTER(SetParaLayout, StyleParaLayout, para)
DOCCONV_STYLE_SETTER(SetCharAttrs, StyleCharAttrs, chars)
DOCCONV_STYLE_SETTER(SetParaExtra, StyleParaExtra, extra)
DOCCONV_STYLE_SETTER(SetLineAttrs, StyleLineAttrs, line)
DOCCONV_STYLE_SETTER(SetModeCodes, StyleModeCodes, modes)
DOCCONV_STYLE_SETTER(SetBorderShade, StyleBorderShade, borders)
#undef DOCCONV_STYLE_SETTER

namespace {

template <class Item>
int32_t CopyValues(const Item* items, uint32_t count, Item** held, uint32_t* bytes) {
  // The old values go first, so items must not point into them, and a failure below leaves the
  // record empty rather than stale. A count of 0 just clears.
  if (*held) Val_Free(*held);
  *held = nullptr;
  *bytes = 0;
  if (!count || !items) return 0;
  // With 4-byte items, 16383 of them make 65532 bytes and fit, while 16384 make 65536 and are
  // refused.
  if (uint64_t(count) * sizeof(Item) > 0xFFFF) return VESSEL_E_MEMORY;  // a block's size is 16-bit
  void* v = nullptr;
  if (int32_t r = Val_CreateBytes(uint32_t(count * sizeof(Item)), &v); r < 0) return r;
  std::memcpy(v, items, count * sizeof(Item));
  *held = static_cast<Item*>(v);
  *bytes = uint32_t(count * sizeof(Item));
  return 0;
}

}  // namespace

int32_t CStyleAttrTables::SetTabPositions(uint16_t id, const uint32_t* positions, uint32_t count) {
  Record* r = Lookup(id);
  return r ? CopyValues(positions, count, &r->tabPositions, &r->tabPositionBytes) : 1;
}

int32_t CStyleAttrTables::SetTabKinds(uint16_t id, const uint8_t* kinds, uint32_t count) {
  Record* r = Lookup(id);
  return r ? CopyValues(kinds, count, &r->tabKinds, &r->tabKindBytes) : 1;
}

void CStyleAttrTables::GetCharAttrs(uint16_t id, StyleCharAttrs* out) const {
  uint32_t i = 0;
  // An unknown id leaves *out untouched, so the caller has to initialise it.
  if (records.Find(id, &i)) *out = records[i].chars;
}

void CStyleAttrTables::GetLineAttrs(uint16_t id, StyleLineAttrs* out) const {
  uint32_t i = 0;
  if (records.Find(id, &i)) *out = records[i].line;
}

void CStyleAttrTables::Free() {
  // The names and tab arrays can only be reached through the records, so they are released before
  // the array itself.
  for (uint32_t i = 0; i < records.count; ++i) {
    Record& r = records[i];
    if (r.name) Val_Free(r.name);
    if (r.tabPositions) Val_Free(r.tabPositions);
    if (r.tabKinds) Val_Free(r.tabKinds);
  }
  records.Free();
}

int32_t CStyleAttrTables::WriteStyles(VesselHandle storage) {
  if (records.count == 0) return 1;
  VesselHandle stream = VESSEL_NONE;
  if (int32_t r = Stg_OpenStreamMode1(storage, u"TextLayoutStyle", &stream); r < 0) return r;
  CTaggedTableStream table;
  table.Init();
  std::string count;
  Be16(&count, uint16_t(records.count));
  // Both lists start with the count; the loop appends one entry per style under the same keys.
  int32_t r = table.Append(1, count.data(), uint32_t(count.size()));
  if (r >= 0) r = table.Append(2, count.data(), uint32_t(count.size()));
  for (uint32_t i = 0; r >= 0 && i < records.count; ++i) {
    const Record& s = records[i];
    if (!s.name || !s.name[0]) continue;
    uint32_t n = 0;
    while (s.name[n]) ++n;
    // The terminator is counted and written too, so a two-letter name gives 3.
    ++n;
    std::string name;
    for (uint32_t k = 0; k < n; ++k) Be16(&name, s.name[k]);
    std::string one, two;
    Be16(&one, uint16_t(n));
    one += name;
    Be32(&one, s.number);
    Be16(&two, uint16_t(n));
    two += name;
    Be16(&two, s.id);
    // The blocks in their order; a size of 0 writes none.
    std::string blocks;
    auto packed = [&](int32_t made, void* block, uint32_t size) {
      if (made >= 0 && block) blocks.append(static_cast<const char*>(block), size);
      if (block) Val_Free(block);
      return made;
    };
    void* block = nullptr;
    uint32_t size = 0;
    r = packed(PackBlock(BlockType::kAttrs15, s.para.b, CalcAttrSizeC(s.para.b), 0x5009, &block, &size), block, size);
    if (r >= 0 && s.tabPositionBytes) {
      block = nullptr;
      r = packed(PackTaggedUInt32Array(s.tabPositions, uint16_t(s.tabPositionBytes), 0x500A, &block, &size), block, size);
    }
    if (r >= 0 && s.tabKindBytes) {
      block = nullptr;
      r = packed(PackTaggedBytes(s.tabKinds, uint16_t(s.tabKindBytes), 0x5003, &block, &size), block, size);
    }
    if (r >= 0) {
      block = nullptr;
      r = packed(PackBlock(BlockType::kAttrs24, s.chars.b, CalcAttrSizeD(s.chars.b), 0x5004, &block, &size), block, size);
    }
    if (r >= 0) {
      block = nullptr;
      r = packed(PackBlock(BlockType::kAttrs10, s.extra.b, CalcAttrSizeE(s.extra.b), 0x5005, &block, &size), block, size);
    }
    if (r < 0) break;
    if (LineAttrsSize(s.line)) PackLineAttrs(s.line, &blocks);
    if (ModeCodesSize(s.modes)) PackModeCodes(s.modes, &blocks);
    // The second byte of the flag block is its presence mark; the two bytes of content are that
    // mark and the value.
    if (s.flagBlock[1] & 1) {
      Be16(&blocks, 0x5008);
      Be16(&blocks, 2);
      blocks.push_back(1);
      blocks.push_back(char(s.flagBlock[0]));
    }
    if (const uint16_t border = CalcSizeBorderItems(s.borders.b)) {
      block = nullptr;
      r = packed(PackBorderItems(s.borders.b, border, 0x500B, &block, &size), block, size);
      if (r < 0) break;
    }
    std::string own;
    Be16(&own, 0x5555);
    // Counts the name length word, the name, the blocks and the 4-byte end mark, but not the tag
    // and size. A two-letter name (n = 3) with 10 bytes of blocks gives 2 + 6 + 10 + 4 = 22.
    Be16(&own, uint16_t(2 + 2 * n + blocks.size() + 4));
    Be16(&own, uint16_t(n));
    own += name;
    own += blocks;
    Be16(&own, 0xFFFF);
    Be16(&own, 0);
    r = table.Append(1, one.data(), uint32_t(one.size()));
    if (r >= 0) r = table.Append(2, two.data(), uint32_t(two.size()));
    if (r >= 0) r = table.Append(s.number, own.data(), uint32_t(own.size()));
  }
  if (r >= 0) r = table.Write(stream);
  // Both clean-up calls run after a failure too. Success is returned as 0, which keeps 1 free to
  // mean that there was no style.
  Stg_ReleaseStream(stream);
  table.Clear();
  return r < 0 ? r : 0;
}

}  // namespace docconv
