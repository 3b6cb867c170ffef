/*
 * Holds a document's layout settings as fixed attribute blocks and owned byte arrays, and writes
 * them as one big-endian stream of tagged records. Setters copy data in at any time; writing first
 * recomputes the record sizes, and a size of zero leaves that record out. The records are grouped
 * into up to three sections, main, extra and raw, which are assembled in memory before the stream
 * is opened. Init must come before other use, and FreeAll releases the owned arrays.
 */
#include "viewstyles.h"

#include <cstring>
#include <string>

#include "attrblocks.h"
#include "styles.h"
#include "values.h"

namespace docconv {

namespace {

void FreeBytes(COutputLayout::Bytes* b) {
  // Pointer and count are cleared together, so freeing the same field again does nothing.
  if (b->data) Val_Free(b->data);
  *b = COutputLayout::Bytes{};
}

void Be16(std::string* out, uint16_t v) {
  out->push_back(char(v >> 8));
  out->push_back(char(v));
}

int32_t Replace(COutputLayout::Bytes* b, const void* data, uint32_t bytes) {
  // The old bytes go first, so a failed allocation leaves the field empty, and `data` must not
  // point into the field's own old bytes.
  FreeBytes(b);
  if (bytes == 0) return 0;
  void* v = nullptr;
  if (int32_t r = Val_CreateBytes(bytes, &v); r < 0) return r;
  std::memcpy(v, data, bytes);
  b->data = static_cast<uint8_t*>(v);
  b->count = bytes;
  return 0;
}

}  // namespace

void COutputLayout::Init() {
  // Owned pointers are zeroed without being freed, so on an object already in use FreeAll has to
  // come first.
  std::memset(static_cast<void*>(this), 0, sizeof *this);
}

void COutputLayout::FreeAll() {
  for (Bytes* b : {&tabPositions, &tabKinds, &raw1008, &raw1009, &extraTabPositions, &extraTabKinds}) FreeBytes(b);
  for (int i = 0; i < 9; ++i) FreeBytes(&areaTabPositions[i]), FreeBytes(&areaTabKinds[i]);
  // These are the cached sizes of the tab arrays just freed. The fixed blocks keep their contents.
  mainSizes[5] = mainSizes[6] = 0;
  extraSizes[1] = extraSizes[2] = 0;
}

// These setters and getters copy the whole block, so the caller's buffer must be as long as the
// member.
void COutputLayout::SetBlock1001(const uint8_t* b) { std::memcpy(block1001, b, sizeof block1001); }
void COutputLayout::SetBlock1002(const uint8_t* b) { std::memcpy(block1002, b, sizeof block1002); }
void COutputLayout::SetBlock100D(const uint8_t* b) { std::memcpy(block100D, b, sizeof block100D); }
void COutputLayout::SetBlock4009(const uint8_t* b) { std::memcpy(block4009, b, sizeof block4009); }
void COutputLayout::SetBlock100B(const uint8_t* b) { std::memcpy(block100B, b, sizeof block100B); }
void COutputLayout::SetBlock1006(const uint8_t* b) { std::memcpy(block1006, b, sizeof block1006); }
void COutputLayout::SetBlock1007(const uint8_t* b) { std::memcpy(block1007, b, sizeof block1007); }
void COutputLayout::GetBlock1001(uint8_t* out) const { std::memcpy(out, block1001, sizeof block1001); }
void COutputLayout::GetBlock1002(uint8_t* out) const { std::memcpy(out, block1002, sizeof block1002); }
void COutputLayout::GetBlock1006(uint8_t* out) const { std::memcpy(out, block1006, sizeof block1006); }

void COutputLayout::GetPageSetup(PageSetupRecord* out) const {
  out->width = GetField(BlockType::k1001, block1001, 0, 1);
  out->height = GetField(BlockType::k1001, block1001, 0, 2);
}

void COutputLayout::GetMargins(MarginRecord* out) const {
  // Gives the source field for each output place: margins[0] comes from field 4, margins[1] from
  // 5, margins[2] from 2 and margins[3] from 3.
  static constexpr uint32_t kOrder[4] = {4, 5, 2, 3};
  for (int i = 0; i < 4; ++i) out->margins[i] = uint16_t(GetField(BlockType::k1002, block1002, 1, kOrder[i]));
  out->twoOnOne = uint8_t(GetField(BlockType::k1002, block1002, 2, 1));
  out->vertical = uint8_t(GetField(BlockType::k1002, block1002, 2, 4));
  uint32_t at = 0, width = 0, presence = 0;
  BlockField(BlockType::k1002, 2, 6, &at, &width, &presence);
  // Only the offset from BlockField is used. The two bytes are copied as stored, whether or not
  // the field is present, so a reader must check `columnSpacingValid` first.
  std::memcpy(&out->columnSpacing, block1002 + at, 2);
  out->columnSpacingValid = uint8_t(HasField(BlockType::k1002, block1002, 2, 6));
}

void COutputLayout::GetCharAttrs(CharAttrsRecord* out) const {
  out->size = GetField(BlockType::k1006, block1006, 0, 0);
  // Taken from the same field as the size, so that a reader can tell a stored size from a missing
  // one.
  out->present = uint8_t(HasField(BlockType::k1006, block1006, 0, 0));
}

void COutputLayout::SetAreaBlock07(const uint8_t* b, uint16_t selector) {
  // A selector for which SlotIndex gives a negative result is ignored silently. Otherwise 41 bytes
  // are read from `b`, and 11 in the function below.
  if (int32_t a = SlotIndex(selector, 7); a >= 0) std::memcpy(area07[a], b, 41);
}
void COutputLayout::SetAreaBlock06(const uint8_t* b, uint16_t selector) {
  if (int32_t a = SlotIndex(selector, 6); a >= 0) std::memcpy(area06[a], b, 11);
}

int32_t COutputLayout::SetTabPositions(const uint32_t* positions, uint32_t count) {
  mainSizes[5] = 0;
  // At most 16383 positions pass, which is 65532 bytes. They are stored in host order and turned
  // to big-endian only on writing.
  if (count > 0xFFFFu / 4) return VESSEL_E_ARGUMENT;  // the record's length is 16-bit
  int32_t r = Replace(&tabPositions, positions, count * 4);
  if (r >= 0) mainSizes[5] = tabPositions.count;
  return r;
}

int32_t COutputLayout::SetTabKinds(const uint8_t* kinds, uint32_t count) {
  mainSizes[6] = 0;
  if (count > 0xFFFFu) return VESSEL_E_ARGUMENT;
  int32_t r = Replace(&tabKinds, kinds, count);
  if (r >= 0) mainSizes[6] = tabKinds.count;
  return r;
}

COutputLayout::Sizes COutputLayout::ComputeSizes() {
  // The slot numbers are shared with Write, which picks its records by the same indices; a change
  // here needs the same change there.
  uint32_t* m = mainSizes;
  m[0] = CalcSizeBlock1001(block1001);
  m[1] = CalcSizeBlock1002(block1002);
  m[2] = CalcAttrSizeA(block100D);
  m[3] = CalcAttrSizeB(block4009);
  m[4] = CalcAttrSizeC(block100B);
  m[5] = tabPositions.count;
  m[6] = tabKinds.count;
  m[7] = CalcAttrSizeD(block1006);
  m[8] = CalcSizeBlock1007(block1007);
  m[9] = raw1008.count;
  m[10] = raw1009.count;
  for (int a = 0; a < 9; ++a) {
    // Slots 11 to 64 are six groups of nine, one group per record kind: the tab positions of area
    // index 2 are in slot 22.
    m[11 + a] = CalcAttrSizeC(area07[a]);
    m[20 + a] = areaTabPositions[a].count;
    m[29 + a] = areaTabKinds[a].count;
    m[38 + a] = CalcSizeAttrs24(area04[a]);
    m[47 + a] = CalcSizeBlock1007(area05[a]);
    m[56 + a] = CalcSizeBlock3106(area06[a]);
  }
  extraSizes[0] = CalcAttrSizeC(extra2001);
  extraSizes[1] = extraTabPositions.count;
  extraSizes[2] = extraTabKinds.count;
  extraSizes[3] = CalcSizeAttrs24(extra2004);
  extraSizes[4] = CalcAttrSizeE(extra2005);
  // Upper limits for raw0 to raw4 and raw6, in that order. The stored sizes are cut in place, so a
  // too large one stays reduced after the call.
  const uint32_t caps[6] = {52, 104, 220, 8, 4, 220};
  for (int i = 0; i < 6; ++i)
    if (rawSizes[i] > caps[i]) rawSizes[i] = caps[i];
  Sizes s{};
  // Four bytes are added per record for its tag and length: three bytes of tab kinds count as 7.
  // The section headers and terminators are not included, and Write only tests the sums for zero.
  for (uint32_t v : mainSizes)
    if (v) s.main += v + 4;
  for (uint32_t v : extraSizes)
    if (v) s.extra += v + 4;
  for (uint32_t v : rawSizes)
    if (v) s.raw += v + 4;
  s.total = s.main + s.extra + s.raw;
  return s;
}

namespace {

int32_t Packed(std::string* out, BlockType type, const uint8_t* record, uint32_t length, uint16_t tag) {
  void* block = nullptr;
  uint32_t size = 0;
  // PackBlock hands over an allocated block, which is freed here after its bytes are appended. On
  // failure `out` is unchanged.
  if (int32_t r = PackBlock(type, record, uint16_t(length), tag, &block, &size); r < 0) return r;
  out->append(static_cast<const char*>(block), size);
  Val_Free(block);
  return 0;
}

void Raw(std::string* out, uint16_t tag, const uint8_t* bytes, uint32_t count) {
  // The bytes follow tag and length unchanged: tag 0x1005 with three kinds begins 10 05 00 03.
  Be16(out, tag);
  Be16(out, uint16_t(count));
  out->append(reinterpret_cast<const char*>(bytes), count);
}

void Positions(std::string* out, uint16_t tag, const COutputLayout::Bytes& b) {
  Be16(out, tag);
  Be16(out, uint16_t(b.count));
  for (uint32_t i = 0; i + 4 <= b.count; i += 4) {
    uint32_t v;
    // Copied out because the byte array is not typed as words; the shifts then write the high byte
    // first, so 720 becomes 00 00 02 D0.
    std::memcpy(&v, b.data + i, 4);
    for (int s = 24; s >= 0; s -= 8) out->push_back(char(v >> s));
  }
}

void Section(std::string* out, uint16_t tag, const std::string& records) {
  Be16(out, tag);
  // The length covers the records and the four-byte terminator, but not the tag or itself: 7 bytes
  // of records give length 11 and a section of 17 bytes.
  const uint32_t length = uint32_t(records.size()) + 4;
  for (int s = 24; s >= 0; s -= 8) out->push_back(char(length >> s));
  out->append(records);
  Be16(out, 0xFFFF);
  Be16(out, 0);
}

}  // namespace

int32_t COutputLayout::Write(VesselHandle storage) {
  // Must run before anything else here, since the code below reads the size arrays it refills.
  const Sizes sizes = ComputeSizes();
  // With no records at all, the stream is not even created.
  if (sizes.total == 0) return 0;
  std::string out;
  Be16(&out, 1);
  Be16(&out, 2);
  int32_t r = 0;
  if (sizes.main) {
    std::string s;
    const uint32_t* m = mainSizes;
    struct {
      BlockType type;
      const uint8_t* record;
      uint32_t size;
      uint16_t tag;
    } head[] = {{BlockType::k1001, block1001, m[0], 0x1001}, {BlockType::k1002, block1002, m[1], 0x1002},
                {BlockType::k100D, block100D, m[2], 0x100D}, {BlockType::k4009, block4009, m[3], 0x4009},
                {BlockType::kAttrs15, block100B, m[4], 0x100B}};
    // The table order is the order in the stream. After a failure the remaining entries are
    // skipped and the error is returned before the section is added.
    for (const auto& h : head)
      if (r >= 0 && h.size) r = Packed(&s, h.type, h.record, h.size, h.tag);
    // Needs no test of `r`: what is appended after a failure is dropped with `s`.
    if (m[5]) Positions(&s, 0x100C, tabPositions);
    if (m[6]) Raw(&s, 0x1005, tabKinds.data, tabKinds.count);
    if (r >= 0 && m[7]) r = Packed(&s, BlockType::k1006, block1006, m[7], 0x1006);
    if (r >= 0 && m[8]) r = Packed(&s, BlockType::k1007, block1007, m[8], 0x1007);
    if (m[9]) Raw(&s, 0x1008, raw1008.data, raw1008.count);
    if (m[10]) Raw(&s, 0x1009, raw1009.data, raw1009.count);
    // The area number goes into the second hex digit of the tag: area index 0 gives 0x3107 and
    // index 8 gives 0x3907. Records are grouped by kind, so the nine areas of one kind come before
    // the next kind starts.
    for (int a = 0; r >= 0 && a < 9; ++a)
      if (m[11 + a]) r = Packed(&s, BlockType::kAttrs15, area07[a], m[11 + a], uint16_t(0x3007 | (a + 1) << 8));
    for (int a = 0; a < 9; ++a)
      if (m[20 + a]) Positions(&s, uint16_t(0x3002 | (a + 1) << 8), areaTabPositions[a]);
    for (int a = 0; a < 9; ++a)
      if (m[29 + a]) Raw(&s, uint16_t(0x3003 | (a + 1) << 8), areaTabKinds[a].data, areaTabKinds[a].count);
    for (int a = 0; r >= 0 && a < 9; ++a)
      if (m[38 + a]) r = Packed(&s, BlockType::kAttrs24, area04[a], m[38 + a], uint16_t(0x3004 | (a + 1) << 8));
    for (int a = 0; r >= 0 && a < 9; ++a)
      if (m[47 + a]) r = Packed(&s, BlockType::k1007, area05[a], m[47 + a], uint16_t(0x3005 | (a + 1) << 8));
    for (int a = 0; r >= 0 && a < 9; ++a)
      if (m[56 + a]) r = Packed(&s, BlockType::k3106, area06[a], m[56 + a], uint16_t(0x3006 | (a + 1) << 8));
    if (r < 0) return r;
    // The records are gathered in their own string because the section's length stands in front of
    // them.
    Section(&out, 0x1000, s);
  }
  if (sizes.extra) {
    std::string s;
    const uint32_t* e = extraSizes;
    if (r >= 0 && e[0]) r = Packed(&s, BlockType::kAttrs15, extra2001, e[0], 0x2001);
    if (e[1]) Positions(&s, 0x2002, extraTabPositions);
    if (e[2]) Raw(&s, 0x2003, extraTabKinds.data, extraTabKinds.count);
    if (r >= 0 && e[3]) r = Packed(&s, BlockType::kAttrs24, extra2004, e[3], 0x2004);
    if (r >= 0 && e[4]) r = Packed(&s, BlockType::kAttrs10, extra2005, e[4], 0x2005);
    if (r < 0) return r;
    // As section tags, 0x1001 and 0x1002 are separate from the records with the same numbers
    // inside the main section.
    Section(&out, 0x1001, s);
  }
  if (sizes.raw) {
    std::string s;
    const uint8_t* raws[6] = {raw0, raw1, raw2, raw3, raw4, raw6};
    // The tags skip 5, so the sixth entry, with rawSizes[5], is raw6 under tag 6.
    const uint16_t kinds[6] = {0, 1, 2, 3, 4, 6};
    for (int i = 0; i < 6; ++i)
      if (rawSizes[i]) Raw(&s, kinds[i], raws[i], rawSizes[i]);
    Section(&out, 0x1002, s);
  }
  VesselHandle stream = VESSEL_NONE;
  // Reached only when every block was packed, so a packing error leaves no partial stream behind.
  if (int32_t x = Stg_OpenStreamMode1(storage, u"DocumentViewStyles", &stream); x < 0) return x;
  r = Stg_Write(stream, out.data(), uint32_t(out.size()));
  // Released whether or not the write worked; the write's result is the one returned.
  Stg_ReleaseStream(stream);
  return r < 0 ? r : 0;
}

}  // namespace docconv
