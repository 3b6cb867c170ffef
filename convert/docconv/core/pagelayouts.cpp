/*
 * Collects named page layouts in memory and packs them into one tagged stream. A style is added
 * first, which settles its id; the setters then find it by that id and copy whole attribute groups
 * over the stored ones, and the getters decode single fields back out of the same packed records.
 * Writing builds two index records and one record of packed blocks per named style, and opens the
 * stream once the whole table is built. The names and tab-stop arrays belong to the table and are
 * freed before the array that holds their pointers.
 */
#include "pagelayouts.h"

#include <cstring>
#include <string>

#include "attrblocks.h"
#include "tagged.h"
#include "values.h"

namespace docconv {

namespace {

// The high byte goes first whatever the host's byte order, so 0x1234 appends 12 34.
void Be16(std::string* out, uint16_t v) {
  out->push_back(char(v >> 8));
  out->push_back(char(v));
}

}  // namespace

// The callback fills a new entry with the id that AddNamed settled on and with the name copy that
// FreeAll later releases. The section number follows from that id: id 2 gives section 5, the tag
// under which Write files the style's blocks.
int32_t CPageLayoutStyleTable::AddStyle(const char16_t* name, uint16_t* id) {
  return AddNamed(styles, name, id, [](Style* s, uint16_t chosen, char16_t* copy) {
    s->id = chosen;
    s->name = copy;
    s->section = uint16_t(chosen + 3);
  });
}

// The copy takes its size from the destination field, so the caller's buffer must hold the full
// 269 bytes. The other byte-pointer setters work the same way with their own field sizes.
int32_t CPageLayoutStyleTable::SetPageSetup(uint16_t id, const uint8_t* group) {
  return Update(id, [&](PageLayoutGroups& g) { std::memcpy(g.setup, group, sizeof g.setup); });
}

int32_t CPageLayoutStyleTable::SetMargins(uint16_t id, const uint8_t* group) {
  return Update(id, [&](PageLayoutGroups& g) { std::memcpy(g.margins, group, sizeof g.margins); });
}

int32_t CPageLayoutStyleTable::SetLineCount(uint16_t id, const uint8_t* group) {
  return Update(id, [&](PageLayoutGroups& g) { std::memcpy(g.lines, group, sizeof g.lines); });
}

int32_t CPageLayoutStyleTable::SetFacing(uint16_t id, const uint8_t* group) {
  return Update(id, [&](PageLayoutGroups& g) { std::memcpy(g.facing, group, sizeof g.facing); });
}

int32_t CPageLayoutStyleTable::SetParaLayout(uint16_t id, const StyleParaLayout& group) {
  return Update(id, [&](PageLayoutGroups& g) { g.para = group; });
}

int32_t CPageLayoutStyleTable::SetCharAttrs(uint16_t id, const StyleCharAttrs& group) {
  return Update(id, [&](PageLayoutGroups& g) { g.chars = group; });
}

int32_t CPageLayoutStyleTable::SetParaExtra(uint16_t id, const StyleParaExtra& group) {
  return Update(id, [&](PageLayoutGroups& g) { g.extra = group; });
}

// The result tells whether the style exists, not whether the slot does: a slot value that
// SlotIndex turns down leaves the groups alone and still returns 0.
int32_t CPageLayoutStyleTable::SetSlotParaLayout(uint16_t id, uint16_t slot, const StyleParaLayout& record) {
  return Update(id, [&](PageLayoutGroups& g) {
    if (const int32_t n = SlotIndex(slot, 7); n >= 0) g.slots[n].para = record;
  });
}

int32_t CPageLayoutStyleTable::SetSlotPlacement(uint16_t id, uint16_t slot, const uint8_t* placement) {
  return Update(id, [&](PageLayoutGroups& g) {
    if (const int32_t n = SlotIndex(slot, 6); n >= 0)
      std::memcpy(g.slots[n].placement, placement, sizeof g.slots[n].placement);
  });
}

void CPageLayoutStyleTable::GetPageSetup(uint16_t id, PageSetupRecord* out) const {
  const Style* s = Find(id);
  if (!s) return;
  out->width = GetField(BlockType::k4001, s->groups.setup, 0, 1);
  out->height = GetField(BlockType::k4001, s->groups.setup, 0, 2);
}

void CPageLayoutStyleTable::GetMargins(uint16_t id, MarginRecord* out) const {
  const Style* s = Find(id);
  if (!s) return;
  const uint8_t* m = s->groups.margins;
  // Entry i is the field index read into margins[i], so the left margin comes from field 4 and the
  // top margin from field 2.
  static constexpr uint32_t kOrder[4] = {4, 5, 2, 3};  // left, right, top, bottom
  for (int i = 0; i < 4; ++i) out->margins[i] = uint16_t(GetField(BlockType::k4002, m, 0, kOrder[i]));
  out->twoOnOne = uint8_t(GetField(BlockType::k4002, m, 0, 7));
  out->vertical = uint8_t(GetField(BlockType::k4002, m, 1, 2));
  uint32_t at = 0, width = 0, presence = 0;
  // BlockField finds where the spacing lies in the packed record, and its two bytes are copied as
  // they stand there. columnSpacingValid tells whether the field was set at all.
  BlockField(BlockType::k4002, 1, 4, &at, &width, &presence);
  std::memcpy(&out->columnSpacing, m + at, 2);
  out->columnSpacingValid = uint8_t(HasField(BlockType::k4002, m, 1, 4));
}

void CPageLayoutStyleTable::GetCharAttrs(uint16_t id, CharAttrsRecord* out) const {
  const Style* s = Find(id);
  if (!s) return;
  out->size = GetField(BlockType::kAttrs24, s->groups.chars.b, 0, 0);
  out->present = uint8_t(HasField(BlockType::kAttrs24, s->groups.chars.b, 0, 0));
}

const CPageLayoutStyleTable::Style* CPageLayoutStyleTable::Find(uint16_t id) const {
  uint32_t i = 0;
  return styles.Find(id, &i) ? &styles[i] : nullptr;
}

void CPageLayoutStyleTable::FreeAll() {
  // Zeroing the arrays after the frees lets FreeAll run again, as it does in the destructor,
  // without releasing a pointer twice.
  auto release = [](TabStopArrays* t) {
    if (t->positions) Val_Free(t->positions);
    if (t->kinds) Val_Free(t->kinds);
    *t = TabStopArrays{};
  };
  for (uint32_t i = 0; i < styles.count; ++i) {
    Style& s = styles[i];
    if (s.name) Val_Free(s.name);
    s.name = nullptr;
    release(&s.groups.tabs);
    for (PageLayoutSlot& slot : s.groups.slots) release(&slot.tabs);
  }
  styles.Free();
}

int32_t CPageLayoutStyleTable::Write(VesselHandle root) const {
  if (styles.count == 0) return 1;
  CTaggedTableStream table;
  table.Init();
  std::string count;
  Be16(&count, uint16_t(styles.count));
  int32_t r = table.Append(1, count.data(), uint32_t(count.size()));
  if (r >= 0) r = table.Append(2, count.data(), uint32_t(count.size()));
  for (uint32_t i = 0; r >= 0 && i < styles.count; ++i) {
    const Style& s = styles[i];
    if (!s.name || !s.name[0]) continue;
    // The name swapped into a copy: the table keeps its own.
    std::string name;
    // k ends as the length with the terminator counted: a one-letter name A gives k = 2 and the
    // bytes 00 41 00 00.
    uint32_t k = 0;
    for (; s.name[k]; ++k) Be16(&name, s.name[k]);
    Be16(&name, 0);
    ++k;
    // For the name A with id 0 and section 3, the first record gets the words 0002 0041 0000 0000
    // 0003 and the second gets 0002 0041 0000 0000, whose last word is the id.
    std::string one, two, blocks;
    Be16(&one, uint16_t(k));
    one += name;
    Be16(&one, 0);
    Be16(&one, s.section);
    Be16(&two, uint16_t(k));
    two += name;
    Be16(&two, s.id);
    const PageLayoutGroups& g = s.groups;
    struct Block {
      BlockType type;
      const uint8_t* record;
      uint16_t size;
      uint16_t tag;
    } const list[] = {
        {BlockType::k4001, g.setup, CalcSizeBlock4001(g.setup), 0x4001},
        {BlockType::k4002, g.margins, CalcSizeBlock4002(g.margins), 0x4002},
        {BlockType::k100D, g.lines, CalcAttrSizeA(g.lines), 0x4008},
        {BlockType::k4009, g.facing, CalcAttrSizeB(g.facing), 0x4009},
        {BlockType::kAttrs15, g.para.b, CalcAttrSizeC(g.para.b), 0x400A},
        {BlockType::kAttrs24, g.chars.b, CalcAttrSizeD(g.chars.b), 0x4006},
        {BlockType::kAttrs10, g.extra.b, CalcAttrSizeE(g.extra.b), 0x4007},
    };
    // A size of 0 means the group has nothing to store and counts as success. The packed block is
    // freed here whether or not packing succeeded, after its bytes have been copied.
    auto pack = [&](const Block& b) -> int32_t {
      if (!b.size) return 0;
      void* block = nullptr;
      uint32_t size = 0;
      const int32_t made = PackBlock(b.type, b.record, b.size, b.tag, &block, &size);
      if (made >= 0 && block) blocks.append(static_cast<const char*>(block), size);
      if (block) Val_Free(block);
      return made;
    };
    for (const Block& b : list)
      if (r = pack(b); r < 0) break;
    // The slots kind by kind, each kind for slots 1 to 9. Their tab stops (0x3n02, 0x3n03) keep
    // a length of 0 and are never written.
    auto tag = [](uint16_t kind, uint16_t slot) { return uint16_t(0x3000 | (slot + 1) << 8 | kind); };
    for (uint16_t slot = 0; r >= 0 && slot < 9; ++slot)
      r = pack({BlockType::kAttrs15, g.slots[slot].para.b, CalcAttrSizeC(g.slots[slot].para.b), tag(7, slot)});
    for (uint16_t slot = 0; r >= 0 && slot < 9; ++slot)
      r = pack({BlockType::kAttrs24, g.slots[slot].chars.b, CalcAttrSizeD(g.slots[slot].chars.b), tag(4, slot)});
    for (uint16_t slot = 0; r >= 0 && slot < 9; ++slot)
      r = pack({BlockType::kAttrs10, g.slots[slot].fifth.b, CalcAttrSizeE(g.slots[slot].fifth.b), tag(5, slot)});
    // The placement form is the same for the nine slots; the tag alone tells them apart, from
    // 0x3106 for slot index 0 to 0x3906 for index 8.
    for (uint16_t slot = 0; r >= 0 && slot < 9; ++slot)
      r = pack({BlockType::k3106, g.slots[slot].placement, CalcSizeBlock3106(g.slots[slot].placement), tag(6, slot)});
    if (r < 0) break;
    std::string own;
    Be16(&own, 0x4444);
    // The length covers the whole record, including the marker and the length word itself (4
    // bytes) and the name length (2). The name A without blocks gives 4 + 2 + 4 = 10.
    Be16(&own, uint16_t(4 + 2 + name.size() + blocks.size()));
    Be16(&own, uint16_t(k));
    own += name;
    own += blocks;
    r = table.Append(1, one.data(), uint32_t(one.size()));
    if (r >= 0) r = table.Append(2, two.data(), uint32_t(two.size()));
    if (r >= 0) r = table.Append(s.section, own.data(), uint32_t(own.size()));
  }
  // A failure while building returns before the stream is opened, so no partial table reaches the
  // store.
  if (r < 0) {
    table.Clear();
    return r;
  }
  VesselHandle stream = VESSEL_NONE;
  r = Stg_OpenStreamMode1(root, u"PageLayoutStyle", &stream);
  if (r >= 0) r = table.Write(stream);
  if (stream != VESSEL_NONE) Stg_ReleaseStream(stream);
  table.Clear();
  // A positive result is folded to 0, because 1 already means that there was no style.
  return r < 0 ? r : 0;
}

}  // namespace docconv
