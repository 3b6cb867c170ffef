/*
 * Keeps one record per layout box and writes them all to the "LayoutBox" stream. The setters may
 * come in any order: each goes through Update, which starts from the held record or from a default
 * one and replaces the entry. Write then has BoxBytes lay out each record in turn, filling absent
 * fields and computing group sizes on a copy. The sizes have to be right before the groups are
 * packed, because their total is written ahead of them.
 */
#include "layoutbox.h"

#include <cstring>

#include "attrblocks.h"
#include "values.h"

namespace docconv {

namespace {

int32_t WriteAll(VesselHandle stream, const std::string& bytes) {
  return Stg_Write(stream, bytes.data(), uint32_t(bytes.size()));
}

// Leaves a field that was set explicitly alone, even if it was set to zero.
void Default(BlockType t, uint8_t* record, uint32_t group, uint32_t bit, uint32_t value) {
  if (!HasField(t, record, group, bit)) SetField(t, record, group, bit, value);
}

}  // namespace

// Clears the whole record, including the bits that say which fields are present, then sets the
// values whose default is not zero.
void CLayoutBoxTable::DefaultRecord(Record* r) {
  std::memset(static_cast<void*>(r), 0, sizeof *r);
  r->link1 = r->link2 = -1;
  r->pairB = 0x00FF00FF;
}

// Changes a copy of the box's record, or of the defaults for a new box, and then stores it. A
// setter therefore touches its own fields and keeps what the others set.
template <class Change>
int32_t CLayoutBoxTable::Update(int32_t box, Change change) {
  Item item;
  item.box = box;
  if (const Item* held = items.Lookup(box))
    item.record = held->record;
  else
    DefaultRecord(&item.record);
  change(item.record);
  return items.InsertOrReplace(item);
}

// Discards all that was set for the box, or creates it with defaults if it is new.
int32_t CLayoutBoxTable::ResetBox(int32_t box) {
  Item item;
  item.box = box;
  DefaultRecord(&item.record);
  return items.InsertOrReplace(item);
}

int32_t CLayoutBoxTable::SetLink(int32_t box, int32_t link1, int32_t link2) {
  return Update(box, [&](Record& r) { r.link1 = link1, r.link2 = link2; });
}

int32_t CLayoutBoxTable::SetGroup6009(int32_t box, const StyleParaLayout& para) {
  return Update(box, [&](Record& r) { r.para = para; });
}

// Lays the three words over the group's first 11 bytes in host order. On a little-endian host bits
// 16 to 23 of the third become byte 10, the mask of present fields: 0x00050000 marks fields 0 and
// 2.
int32_t CLayoutBoxTable::SetGroup6006(int32_t box, uint32_t first, uint32_t second, uint32_t third) {
  TextBoxGroup g{};
  std::memcpy(g.b, &first, 4);
  std::memcpy(g.b + 4, &second, 4);
  std::memcpy(g.b + 8, &third, 3);
  return SetGroup6006(box, g);
}

int32_t CLayoutBoxTable::SetGroup6006(int32_t box, const TextBoxGroup& group) {
  return Update(box, [&](Record& r) { r.textBox = group; });
}

// The block is made before the update, so the record receives finished stream bytes that BoxBytes
// can copy unchanged.
int32_t CLayoutBoxTable::SetObjectBlock(int32_t box, FrameDescription d) {
  const std::string block = ObjectBlockBytes(d);
  return Update(box, [&](Record& r) { std::memcpy(r.objectBlock, block.data(), sizeof r.objectBlock); });
}

int32_t CLayoutBoxTable::SetFinalPair(int32_t box, uint32_t a, uint32_t b) {
  return Update(box, [&](Record& r) { r.pairA = a, r.pairB = b; });
}

// Gives absent fields their default and marks them present, which makes the groups larger. It has
// to run before CalcGroupSizes.
void CLayoutBoxTable::FillDefaults(Record* r) {
  // Entry f - 1 belongs to field f, and 0xFFFFFFFF means no default: an absent field 2 becomes
  // 222, an absent field 8 stays absent.
  static constexpr uint32_t kPara[19] = {1, 222, 1, 0, 1, 0, 1, 0xFFFFFFFFu, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 4};
  for (uint32_t f = 1; f <= 19; ++f)
    if (kPara[f - 1] != 0xFFFFFFFFu && !HasPara(r->para, f)) SetPara(&r->para, f, kPara[f - 1]);

  // Fields 2 to 5 stay absent unless set; field 9 is handled apart, below.
  static constexpr uint32_t kChars[33] = {370, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 0,
                                          0xFFFFFFFFu, 0, 13, 100, 100, 0, 0, 0, 0, 0, 0, 0, 0x808080, 0, 0, 1000,
                                          0, 1000, 0, 1000, 0, 0, 0, 0, 0};
  for (uint32_t f = 1; f <= 33; ++f)
    if (kChars[f - 1] != 0xFFFFFFFFu && !HasChar(r->chars, f)) SetChar(&r->chars, f, kChars[f - 1]);
  // Field 9 is a pair of switches.
  Default(BlockType::kAttrs24, r->chars.b, 1, 0, 0);
  Default(BlockType::kAttrs24, r->chars.b, 1, 1, 0);

  uint8_t* e = r->extra.b;
  const BlockType t = BlockType::kAttrs10;
  for (uint32_t bit = 0; bit < 3; ++bit) Default(t, e, 0, bit, 1);
  for (uint32_t bit = 0; bit < 5; ++bit) Default(t, e, 1, bit, bit < 4 ? 1 : 0);
  Default(t, e, 2, 0, 1);
  Default(t, e, 2, 1, 0);
  // Indexed by bit, so bit 1 defaults to 1000 and bit 4 to 7.
  static constexpr uint32_t kExtra[8] = {0, 1000, 0, 1, 7, 0, 0, 0};
  for (uint32_t bit = 0; bit < 8; ++bit) Default(t, e, 3, bit, kExtra[bit]);
  Default(t, e, 4, 0, 0);
  Default(t, e, 4, 1, 0);
}

// One byte for the mask plus the widths of the present fields: mask 5 (fields 0 and 2) gives 1 + 1
// + 2 = 4. An empty mask gives 0, which drops the whole group.
uint16_t CLayoutBoxTable::CalcGroupSize6006(const TextBoxGroup& g) {
  const uint8_t p = g.b[10] & 0x3F;
  if (!p) return 0;
  static constexpr uint16_t kWidths[6] = {1, 1, 2, 2, 2, 2};
  uint16_t n = 1;
  for (int i = 0; i < 6; ++i)
    if (p >> i & 1) n = uint16_t(n + kWidths[i]);
  return n;
}

void CLayoutBoxTable::CalcGroupSizes(Record* r) {
  r->paraSize = CalcAttrSizeC(r->para.b);
  r->charsSize = CalcAttrSizeD(r->chars.b);
  r->extraSize = CalcAttrSizeE(r->extra.b);
  r->textBoxSize = CalcGroupSize6006(r->textBox);
}

// Must emit exactly the bytes CalcGroupSize6006 counted; the size leaves out the tag and the size
// field itself. Mask 5 with byte 7 and value 0x0102 gives 60 06 00 04 05 07 01 02.
void CLayoutBoxTable::PackGroup6006(const TextBoxGroup& g, uint16_t size, std::string* out) {
  if (size == 0) return;
  AppendBe16(out, 0x6006);
  AppendBe16(out, size);
  const uint8_t p = g.b[10] & 0x3F;
  out->push_back(char(p));
  for (int i = 0; i < 2; ++i)
    if (p >> i & 1) out->push_back(char(g.b[i]));
  for (int i = 0; i < 4; ++i) {
    if (!(p >> (2 + i) & 1)) continue;
    uint16_t v = 0;
    std::memcpy(&v, g.b + 2 + 2 * i, 2);
    AppendBe16(out, v);
  }
}

int32_t CLayoutBoxTable::BoxBytes(const Record& stored, std::string* out) {
  // Defaults go into a copy, so the stored record still tells set fields from absent ones.
  Record r = stored;
  AppendBe16(out, 0x0201);
  AppendBe16(out, 8);
  AppendBe32(out, uint32_t(r.link2));
  AppendBe32(out, uint32_t(r.link1));
  FillDefaults(&r);
  CalcGroupSizes(&r);
  // Each group present costs its size plus 4 bytes of tag and length. Sizes 10, 20, 6 and 0 make
  // 14 + 24 + 10 = 48.
  uint32_t total = 0;
  for (uint32_t size : {r.paraSize, r.charsSize, r.extraSize, r.textBoxSize})
    if (size) total += size + 4;
  AppendBe16(out, 0x6668);
  // The extra 4 are the closing 0xFFFF and 0 written behind the groups, so the example stores 52.
  // The object block and the final pair lie outside this length.
  AppendBe32(out, total + 4);
  struct Group {
    BlockType type;
    const uint8_t* record;
    uint32_t size;
    uint16_t tag;
  };
  const Group groups[3] = {{BlockType::kAttrs15, r.para.b, r.paraSize, 0x6009},
                           {BlockType::kAttrs24, r.chars.b, r.charsSize, 0x6004},
                           {BlockType::kAttrs10, r.extra.b, r.extraSize, 0x6005}};
  for (const Group& g : groups) {
    if (!g.size) continue;
    void* block = nullptr;
    uint32_t size = 0;
    if (int32_t rc = PackBlock(g.type, g.record, uint16_t(g.size), g.tag, &block, &size); rc < 0) return rc;
    if (block) {
      // The packed block is appended with its own size, which has to agree with the share counted
      // in the total.
      out->append(static_cast<const char*>(block), size);
      Val_Free(block);
    }
  }
  PackGroup6006(r.textBox, uint16_t(r.textBoxSize), out);
  AppendBe16(out, 0xFFFF);
  AppendBe16(out, 0);
  AppendBe16(out, 0x0401);
  AppendBe16(out, 84);
  out->append(reinterpret_cast<const char*>(r.objectBlock), sizeof r.objectBlock);
  AppendBe16(out, 0x0403);
  AppendBe16(out, 8);
  AppendBe32(out, r.pairA);
  AppendBe32(out, r.pairB);
  return 0;
}

int32_t CLayoutBoxTable::Write(VesselHandle output) const {
  // With no boxes the stream is not created at all.
  if (items.count == 0) return 0;
  VesselHandle stream = VESSEL_NONE;
  if (int32_t r = Stg_OpenStreamMode1(output, u"LayoutBox", &stream); r < 0) return r;
  std::string bytes;
  for (uint16_t v : {1, 4, 1, 1}) AppendBe16(&bytes, v);
  int32_t r = WriteAll(stream, bytes);
  for (uint32_t i = 0; i < items.count && r >= 0; ++i) {
    // The buffer is reused, so one box at a time is held as bytes. A failure ends the loop and
    // leaves the boxes already written in the stream.
    bytes.clear();
    r = BoxBytes(items[i].record, &bytes);
    if (r >= 0) r = WriteAll(stream, bytes);
  }
  Stg_ReleaseStream(stream);
  return r < 0 ? r : 0;
}

}  // namespace docconv
