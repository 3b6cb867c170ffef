#include "pagelayouts.h"

#include <string>

#include "attrblocks.h"
#include "tagged.h"
#include "values.h"

namespace docconv {

namespace {

void Be16(std::string* out, uint16_t v) {
  out->push_back(char(v >> 8));
  out->push_back(char(v));
}

}  // namespace

int32_t CPageLayoutStyleTable::AddStyle(const char16_t* name, uint16_t* id) {
  return AddNamed(styles, name, id, [](Style* s, uint16_t chosen, char16_t* copy) {
    s->id = chosen;
    s->name = copy;
    s->section = uint16_t(chosen + 3);
  });
}

int32_t CPageLayoutStyleTable::SetGroups(uint16_t id, const PageLayoutGroups& groups) {
  Style* s = styles.Lookup(id);
  if (!s) return 1;
  s->groups = groups;
  return 0;
}

const CPageLayoutStyleTable::Style* CPageLayoutStyleTable::Find(uint16_t id) const {
  uint32_t i = 0;
  return styles.Find(id, &i) ? &styles[i] : nullptr;
}

void CPageLayoutStyleTable::FreeAll() {
  for (uint32_t i = 0; i < styles.count; ++i)
    if (styles[i].name) Val_Free(styles[i].name);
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
    uint32_t k = 0;
    for (; s.name[k]; ++k) Be16(&name, s.name[k]);
    Be16(&name, 0);
    ++k;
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
    for (uint16_t slot = 0; r >= 0 && slot < 9; ++slot)
      r = pack({BlockType::k3106, g.placements[slot], CalcSizeBlock3106(g.placements[slot]),
                uint16_t(0x3006 + 0x100 * (slot + 1))});
    if (r < 0) break;
    std::string own;
    Be16(&own, 0x4444);
    Be16(&own, uint16_t(4 + 2 + name.size() + blocks.size()));
    Be16(&own, uint16_t(k));
    own += name;
    own += blocks;
    r = table.Append(1, one.data(), uint32_t(one.size()));
    if (r >= 0) r = table.Append(2, two.data(), uint32_t(two.size()));
    if (r >= 0) r = table.Append(s.section, own.data(), uint32_t(own.size()));
  }
  if (r < 0) {
    table.Clear();
    return r;
  }
  VesselHandle stream = VESSEL_NONE;
  r = Stg_OpenStreamMode1(root, u"PageLayoutStyle", &stream);
  if (r >= 0) r = table.Write(stream);
  if (stream != VESSEL_NONE) Stg_ReleaseStream(stream);
  table.Clear();
  return r < 0 ? r : 0;
}

}  // namespace docconv
