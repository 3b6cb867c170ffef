#include "normalise.h"

#include <cstring>
#include <initializer_list>

#include "attrblocks.h"

namespace docconv {

namespace {

constexpr int64_t kNone = -1;  // no default
constexpr int64_t kMax = INT64_MAX;

enum class Kind { kValue, kDrop, kSwitch };

// One field's rule: an absent field gets `def` (when not kNone); a present one outside
// [lo, hi] becomes `to`, or is dropped. A switch rule sets the pair present and, when it was
// absent, the switch bit on or off (`to` 1 or 0; -1 leaves it).
struct Rule {
  uint32_t group, bit;
  int64_t def, lo, hi, to;
  Kind kind = Kind::kValue;
  bool isSigned = false;
};

int64_t Read(const uint8_t* p, uint32_t width, bool isSigned) {
  if (width == 20) width = 2;  // the ten values: the first decides
  uint32_t v = 0;
  std::memcpy(&v, p, width);
  if (isSigned && width == 4) return int32_t(v);
  return v;
}
void Write(uint8_t* p, uint32_t width, int64_t value) {
  if (width == 20) width = 2;
  uint32_t v = uint32_t(value);
  std::memcpy(p, &v, width);
}

void Apply(BlockType t, uint8_t* r, std::initializer_list<Rule> rules) {
  for (const Rule& rule : rules) {
    uint32_t at = 0, width = 0, presence = 0;
    if (!BlockField(t, rule.group, rule.bit, &at, &width, &presence)) continue;
    // 0x4009 keeps all its flags in one byte: bit 0 the boolean, then the fields.
    const uint8_t mask = uint8_t(1u << (t == BlockType::k4009 ? rule.group + rule.bit : rule.bit));
    uint8_t& flags = r[presence];
    if (rule.kind == Kind::kSwitch) {
      if (!(flags & mask)) {
        flags |= mask;
        if (rule.to == 1) r[at] |= mask;
        if (rule.to == 0) r[at] &= uint8_t(~mask);
      }
      continue;
    }
    if (!(flags & mask)) {
      if (rule.def == kNone) continue;
      flags |= mask;
      Write(r + at, width, rule.def);
      continue;
    }
    const int64_t v = Read(r + at, width, rule.isSigned);
    if (v >= rule.lo && v <= rule.hi) continue;
    if (rule.kind == Kind::kDrop)
      flags &= uint8_t(~mask);
    else
      Write(r + at, width, rule.to);
  }
}

Rule Limit(uint32_t g, uint32_t b, int64_t hi, int64_t to, int64_t def = kNone) { return {g, b, def, 0, hi, to}; }
Rule Default(uint32_t g, uint32_t b, int64_t def) { return {g, b, def, 0, kMax, 0}; }
Rule NotNegative(uint32_t g, uint32_t b, int64_t to, int64_t def = kNone) {
  return {g, b, def, 0, kMax, to, Kind::kValue, true};
}
Rule Drop(uint32_t g, uint32_t b, int64_t hi) { return {g, b, kNone, 0, hi, 0, Kind::kDrop}; }
Rule Switch(uint32_t pair, uint32_t b, int64_t on) { return {pair, b, kNone, 0, 0, on, Kind::kSwitch}; }

}  // namespace

void NormaliseBlock1002(uint8_t* r) {
  Apply(BlockType::k1002, r,
        {Limit(0, 2, 3, 0), {0, 4, kNone, 1, kMax, 200}, Limit(0, 5, 15, 0), NotNegative(0, 6, 0), Limit(1, 0, 1, 0),
         Limit(1, 1, 1, 0), NotNegative(2, 0, 1, 1), Limit(2, 1, 3, 0, 0), Limit(2, 2, 2, 0, 0), Limit(2, 3, 4, 0, 0),
         Limit(2, 4, 1, 0, 0), Limit(2, 5, 1, 0, 0), Limit(2, 6, 5000, 1000, 1000), Limit(2, 7, 15, 0, 0),
         NotNegative(3, 0, 0)});
}

void NormaliseBlock4002(uint8_t* r) {
  Apply(BlockType::k4002, r,
        {Limit(0, 7, 3, 0, 0), Limit(1, 0, 2, 0, 0), Default(1, 1, 0), Default(1, 2, 0), Default(1, 3, 0),
         Default(1, 5, 0), NotNegative(1, 6, 0)});
}

void NormaliseBlock100D(uint8_t* r) {
  Apply(BlockType::k100D, r, {Limit(0, 0, 1, 1, 1), Limit(0, 1, 1000, 0, 0), Limit(0, 2, 1, 0), Limit(0, 4, 1, 0)});
}

void NormaliseBlock4009(uint8_t* r) {
  // Group 2's fields are bits 1 to 5 of the one presence byte.
  Apply(BlockType::k4009, r,
        {Limit(1, 0, 4, 4), Limit(1, 1, 4, 0), Limit(1, 2, 4, 2), Limit(1, 3, 4, 4), Limit(1, 4, 4, 4)});
}

namespace {

void Attrs15(uint8_t* r, bool section) {
  Apply(BlockType::kAttrs15, r,
        {Limit(0, 0, 1, 0), Drop(0, 4, 1), Limit(0, 6, 1, 1, section ? 1 : kNone),
         {0, 7, section ? 80 : kNone, 0, kMax, 0}, Drop(1, 0, 1), Limit(1, 5, 4, 0), Drop(1, 6, 1), Drop(2, 0, 1),
         Drop(2, 1, 1)});
}

// Groups in memory: the first field group, the switch pair, then the others.
void Attrs24(uint8_t* r, bool section) {
  const int64_t wide = section ? 0 : 65535, narrow = section ? 1 : 65535;
  Apply(BlockType::k1006, r,
        {{0, 0, section ? 370 : kNone, 0, kMax, 0}, Default(0, 1, wide), Default(0, 2, wide), Default(0, 3, narrow),
         Default(0, 4, narrow), Limit(0, 7, 2, 0, section ? 0 : kNone), Switch(1, 0, -1), Limit(2, 0, 1, 1),
         Limit(2, 1, 14630, 0), {2, 2, 100, 50, 2000, 100}, {2, 3, 100, 50, 2000, 100}});
}

}  // namespace

void NormaliseAttrs15(uint8_t* r) { Attrs15(r, true); }
void NormaliseAttrs15Text(uint8_t* r) { Attrs15(r, false); }
void NormaliseAttrs24(uint8_t* r) { Attrs24(r, true); }
void NormaliseAttrs24Text(uint8_t* r) { Attrs24(r, false); }

void NormaliseBlock1007(uint8_t* r) {
  Apply(BlockType::k1007, r,
        {Default(0, 2, 7), Limit(0, 7, 5000, 0, 0), Limit(1, 0, 3, 1, 1), Limit(1, 2, 1, 1), Limit(1, 7, 9, 7, 7),
         Default(2, 0, 1), Limit(2, 1, 3, 1, 1), Limit(2, 2, 1, 1, 1), Limit(2, 4, 3, 0), Limit(2, 5, 3, 0),
         Limit(2, 6, 3, 0), Limit(2, 7, 4, 0), Limit(3, 0, 4, 0), Limit(3, 1, 4, 0), Limit(3, 2, 4, 0)});
}

void NormaliseAttrs10(uint8_t* r) {
  Apply(BlockType::kAttrs10, r,
        {Switch(0, 0, 1), Switch(0, 1, 1), Switch(0, 2, 1), Switch(1, 0, 1), Switch(1, 1, 1), Switch(1, 3, 1),
         Switch(2, 0, 1), Switch(2, 1, 0), Limit(3, 2, 5000, 0, 0), Limit(3, 3, 3, 0, 1), Limit(3, 4, 9, 7, 7),
         Limit(3, 5, 3, 0, 0), Limit(3, 6, 1, 1), Limit(3, 7, 3, 0, 0), Limit(4, 0, 3, 0, 0), Limit(4, 1, 3, 0, 0)});
}

}  // namespace docconv
