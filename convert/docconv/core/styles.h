// The style work records (paragraph layout, character attributes, paragraph extras, line
// attributes, mode codes, borders and shading), field access by presence bit, and the style
// attribute tables written as the "TextLayoutStyle" stream.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "arrays.h"
#include "attrblocks.h"
#include "values.h"
#include "vessel/vessel.h"

namespace docconv {

// Fields end to end, then one presence byte per group (the packers' record layout).
struct StyleParaLayout {
  uint8_t b[41];
};
struct StyleCharAttrs {
  uint8_t b[77];
};
struct StyleParaExtra {
  uint8_t b[21];
};
// b0 flag bits, b1 character-style marker, b2 kind + b3-b4 value, b5 kind + b6-b7 value, b8 keep
// lines together, b9 emphasis, b10 flag presence, b11 presence (bit 0 b1 ... bit 4 b9).
struct StyleLineAttrs {
  uint8_t b[12];
};
// b0-b1 a 16-bit value, b2 general mode, b3, b4 position, b5 indent, b6 line spacing, b7
// paragraph spacing, b8 tab mode, b9; b10 presence (bit 0 b0-b1, bits 1-7 b2..b8), b11 bit 0 b9.
struct StyleModeCodes {
  uint8_t b[12];
};
// The 174-byte border and shading record of the position tables.
struct StyleBorderShade {
  uint8_t b[174];
};

// The six work records of one style.
struct StyleRecords {
  StyleParaLayout para;
  StyleCharAttrs chars;
  StyleParaExtra extra;
  StyleLineAttrs line;
  StyleModeCodes modes;
  StyleBorderShade borders;
};
// All clear but the general mode byte, which is always 2.
void ClearStyleRecords(StyleRecords* r);

// A style as its STD gives it, by style index.
struct StyleWork {
  uint16_t istd;
  uint16_t baseWord;  // kind in the low 4 bits, base style in the high 12
  char16_t* name;     // owned
  StyleRecords records;
  uint32_t* tabPositions;  // owned
  uint8_t* tabKinds;       // owned
  uint32_t tabCount;
  // The style's own toggles: 0 as the base style, 1 on, 2 off, 3 the base style's inverted.
  uint8_t bold, italic;
  uint8_t hasSmallCaps, smallCaps, hasCaps, caps;
  uint8_t indentMet;
};
enum : uint8_t { kStyleListMet = 1, kStyleLeftMet = 2, kStyleRightMet = 4, kStyleFirstMet = 8 };

// A style resolved along its base chain: the records, the tab stops of the whole chain (at most
// 255, the count a record holds) and the toggles.
constexpr uint32_t kMaxStyleTabs = 255;
struct ResolvedStyle {
  StyleRecords records;
  uint32_t tabPositions[kMaxStyleTabs];
  uint8_t tabKinds[kMaxStyleTabs];
  uint32_t tabCount;
  uint8_t bold, italic, smallCaps, caps;
};

// A field of a packed record by its group and bit: value (little-endian, 1, 2 or 4 bytes) and
// presence.
bool HasField(BlockType t, const uint8_t* record, uint32_t group, uint32_t bit);
uint32_t GetField(BlockType t, const uint8_t* record, uint32_t group, uint32_t bit);
void SetField(BlockType t, uint8_t* record, uint32_t group, uint32_t bit, uint32_t value);
void ClearField(BlockType t, uint8_t* record, uint32_t group, uint32_t bit);
// Copies every field that `own` marks present into `out` and marks it there.
void OverlayFields(BlockType t, uint8_t* out, const uint8_t* own);

// Character attribute fields by their number (1 to 33); the kerning bit (9) is a switch.
struct CharField {
  uint32_t group, bit;
};
CharField CharFieldOf(uint32_t field);
// A field by its number in the character attributes (1 to 33) or the paragraph layout (1 to 19).
bool HasNumbered(BlockType t, const uint8_t* record, uint32_t field);
uint32_t GetNumbered(BlockType t, const uint8_t* record, uint32_t field);
void SetNumbered(BlockType t, uint8_t* record, uint32_t field, uint32_t value);
void ClearNumbered(BlockType t, uint8_t* record, uint32_t field);
inline bool HasChar(const StyleCharAttrs& r, uint32_t f) { return HasNumbered(BlockType::kAttrs24, r.b, f); }
inline uint32_t GetChar(const StyleCharAttrs& r, uint32_t f) { return GetNumbered(BlockType::kAttrs24, r.b, f); }
inline void SetChar(StyleCharAttrs* r, uint32_t f, uint32_t v) { SetNumbered(BlockType::kAttrs24, r->b, f, v); }
inline void ClearChar(StyleCharAttrs* r, uint32_t f) { ClearNumbered(BlockType::kAttrs24, r->b, f); }
inline bool HasPara(const StyleParaLayout& r, uint32_t f) { return HasNumbered(BlockType::kAttrs15, r.b, f); }
inline uint32_t GetPara(const StyleParaLayout& r, uint32_t f) { return GetNumbered(BlockType::kAttrs15, r.b, f); }
inline void SetPara(StyleParaLayout* r, uint32_t f, uint32_t v) { SetNumbered(BlockType::kAttrs15, r->b, f, v); }
inline void ClearPara(StyleParaLayout* r, uint32_t f) { ClearNumbered(BlockType::kAttrs15, r->b, f); }

// Character attribute field numbers used by name.
enum : uint32_t {
  kCharSize = 1, kCharFarEast = 2, kCharFarEast2 = 3, kCharAscii = 4, kCharAscii2 = 5, kCharPositionSet = 6,
  kCharPosition = 7, kCharVAlign = 8, kCharKerning = 9, kCharHScale = 12, kCharVScale = 13, kCharOutline = 17,
  kCharEffect = 20, kCharColour = 22, kCharUnderline = 25, kCharStrike = 27, kCharBorder = 29,
  kCharBorderPresent = 30, kCharShading = 31, kCharColour2 = 33,
};
enum : uint32_t {
  kParaSpaceBeforeSet = 3, kParaSpaceBefore = 4, kParaSpaceAfterSet = 5, kParaSpaceAfter = 6, kParaGrid = 8,
  kParaIndents = 9, kParaFirst = 10, kParaRight2 = 11, kParaLeft = 12, kParaRight = 13, kParaAlignment = 14,
  kParaTabCount = 16, kParaTabs = 17,
};

// Registers a name (its first 31 characters) in a table keyed by 16-bit ids whose items hold
// `id` and an owned `name`: the id of the item of that name, or a new item under the requested
// id (the smallest free one when it is taken), made by `make`(item, id, copy of the name).
template <class Item, class Make>
int32_t AddNamed(CSortedPairArray<Item, uint16_t>& table, const char16_t* name, uint16_t* id, Make make) {
  uint32_t length = 0;
  while (name[length] && length < 31) ++length;
  for (uint32_t i = 0; i < table.count; ++i) {
    const char16_t* n = table[i].name;
    uint32_t k = 0;
    while (n && k < length && n[k] == name[k]) ++k;
    if (n && k == length && n[k] == 0) {
      *id = table[i].id;
      return 0;
    }
  }
  uint32_t at = 0;
  uint16_t chosen = *id;
  if (table.Find(chosen, &at))
    for (chosen = 0; table.Find(chosen, &at); ++chosen) {
    }
  char16_t* copy = nullptr;
  if (int32_t r = Val_CreateWideString(length + 1, &copy); r < 0) return r;
  std::memcpy(copy, name, length * sizeof(char16_t));
  copy[length] = 0;
  Item item;
  std::memset(&item, 0, sizeof item);
  make(&item, chosen, copy);
  if (int32_t r = table.InsertAt(at, item); r < 0) {
    Val_Free(copy);
    return r;
  }
  *id = chosen;
  return 0;
}

class CStyleAttrTables {
 public:
  struct Record {
    uint16_t id;  // the key
    char16_t* name;  // owned, at most 31 characters
    uint16_t number;
    StyleParaLayout para;
    uint32_t* tabPositions;  // owned
    uint8_t* tabKinds;       // owned
    StyleCharAttrs chars;
    StyleParaExtra extra;
    StyleLineAttrs line;
    StyleModeCodes modes;
    uint8_t flagBlock[2];
    StyleBorderShade borders;
    uint32_t tabPositionBytes, tabKindBytes;
  };
  CStyleAttrTables() = default;
  CStyleAttrTables(const CStyleAttrTables&) = delete;
  CStyleAttrTables& operator=(const CStyleAttrTables&) = delete;
  ~CStyleAttrTables() { Free(); }

  // The id of the style with this name (its first 31 characters), registered under the
  // proposed id, or the smallest free one, when it is new.
  int32_t AddStyle(char16_t* name, uint16_t* id);
  // 1 when no record has the id.
  int32_t SetParaLayout(uint16_t id, const StyleParaLayout& v);
  int32_t SetCharAttrs(uint16_t id, const StyleCharAttrs& v);
  int32_t SetParaExtra(uint16_t id, const StyleParaExtra& v);
  int32_t SetLineAttrs(uint16_t id, const StyleLineAttrs& v);
  int32_t SetModeCodes(uint16_t id, const StyleModeCodes& v);
  int32_t SetBorderShade(uint16_t id, const StyleBorderShade& v);
  int32_t SetTabPositions(uint16_t id, const uint32_t* positions, uint32_t count);
  int32_t SetTabKinds(uint16_t id, const uint8_t* kinds, uint32_t count);
  void GetCharAttrs(uint16_t id, StyleCharAttrs* out) const;
  void GetLineAttrs(uint16_t id, StyleLineAttrs* out) const;
  // The "TextLayoutStyle" stream; 1 (and no stream) when there is no style.
  int32_t WriteStyles(VesselHandle storage);
  void Free();

  CSortedPairArray<Record, uint16_t> records;

 private:
  Record* Lookup(uint16_t id) { return records.Lookup(id); }
};

// The sizes and packed blocks of the line attributes, mode codes and flag block.
uint16_t LineAttrsSize(const StyleLineAttrs& r);
uint16_t ModeCodesSize(const StyleModeCodes& r);
void PackLineAttrs(const StyleLineAttrs& r, std::string* out);
void PackModeCodes(const StyleModeCodes& r, std::string* out);

}  // namespace docconv
