// The text position tables of the output text: per attribute, entries sorted by text position
// (some by position and a 16-bit index), each insert with its own rule for an existing key,
// the 174-byte border and shading records and the border-pair runs.
#pragma once

#include <cstdint>
#include <cstring>

#include "arrays.h"
#include "marks.h"

namespace docconv {

template <class Value>
struct PositionEntry {
  int32_t position;
  Value value;
};

template <class Value>
class CPositionTable : public CSortedPairArray<PositionEntry<Value>> {
 public:
  // Replace overwrites an existing entry's value; keep leaves it (and gives 0).
  int32_t Insert(int32_t position, const Value& value, bool replace, bool* added = nullptr) {
    uint32_t i = 0;
    if (added) *added = false;
    if (this->Find(position, &i)) {
      if (replace) (*this)[i].value = value;
      return 0;
    }
    int32_t r = this->InsertAt(i, PositionEntry<Value>{position, value});
    if (added) *added = r >= 0;
    return r;
  }
  const Value* At(int32_t position) const {
    uint32_t i = 0;
    return this->Find(position, &i) ? &(*this)[i].value : nullptr;
  }
};

template <class Value>
struct IndexedEntry {
  int32_t position;
  uint16_t index;
  Value value;
};

// Keyed by position (signed), then index (unsigned 16-bit).
template <class Value>
class CIndexedTable : public CVesselItemArray<IndexedEntry<Value>> {
 public:
  bool Find(int32_t position, uint16_t index, uint32_t* place) const {
    return Bisect(
        *this,
        [&](const IndexedEntry<Value>& e) {
          int c = Compare(e.position, position);
          return c ? c : Compare(e.index, index);
        },
        place);
  }
  int32_t Put(int32_t position, uint16_t index, const Value& value) {
    uint32_t i = 0;
    if (Find(position, index, &i)) {
      (*this)[i].value = value;
      return 0;
    }
    return this->InsertAt(i, IndexedEntry<Value>{position, index, value});
  }
  const Value* At(int32_t position, uint16_t index) const {
    uint32_t i = 0;
    return Find(position, index, &i) ? &(*this)[i].value : nullptr;
  }
};

struct LineSpacing {
  int32_t a, b;
};
struct ParagraphGroup {
  int32_t a, b;
  uint16_t c;
};
struct TabStops {
  uint16_t first;
  uint16_t count;
  uint16_t positions[32];
  uint16_t kinds[32];
};
static_assert(sizeof(TabStops) == 132);
struct BorderRecord {
  uint8_t bytes[174];
};
// The sub-items of a border and shading record: identifier, offset of its presence word,
// offset and number of its value words.
struct BorderSubItem {
  uint16_t id, presence, at, words;
};
constexpr BorderSubItem kBorderSubItems[] = {
    {0, 0, 98, 1},    {1, 2, 100, 2},   {2, 4, 104, 2},   {3, 6, 108, 2},   {4, 8, 112, 2},   {5, 10, 116, 2},
    {6, 12, 120, 2},  {7, 14, 124, 2},  {8, 16, 128, 2},  {9, 18, 132, 2},  {10, 20, 136, 2}, {11, 22, 140, 4},
    {12, 24, 148, 2}, {13, 26, 152, 3}, {15, 30, 158, 1}, {16, 32, 160, 4}, {32, 64, 168, 1}, {48, 96, 170, 2},
};
// k, w1, w2, s1, s2, c1, c2 in this order (15 bytes); a run has the u16 span after k (17).
struct BorderPair {
  uint8_t bytes[15];
};
struct BorderPairRun {
  uint8_t bytes[17];
  uint16_t Span() const { return uint16_t(bytes[1] | bytes[2] << 8); }
  void SetSpan(uint16_t span) {
    bytes[1] = uint8_t(span);
    bytes[2] = uint8_t(span >> 8);
  }
};

class CTextPositionTables {
 public:
  int32_t InsertCode0(int32_t position, uint16_t v);
  int32_t InsertCode23(int32_t position, uint16_t v) { return Tracked(code23, position, v); }
  int32_t InsertCode32(int32_t position, int32_t a, int32_t b) { return Tracked(code32, position, LineSpacing{a, b}); }
  int32_t InsertCode34(int32_t position, int32_t v) { return Tracked(code34, position, v); }
  int32_t InsertCode35(int32_t position, int32_t v) { return Tracked(code35, position, v); }
  int32_t Insert1(int32_t position, uint16_t v) { return Tracked(code36, position, v); }
  int32_t InsertCode38(int32_t position, int32_t a, int32_t b, uint16_t c) {
    return Tracked(code38, position, ParagraphGroup{a, b, c});
  }
  int32_t InsertCode42(int32_t position, const TabStops& tabs) { return Tracked(code42, position, tabs); }
  int32_t InsertCode44(int32_t position, uint16_t v) { return Tracked(code44, position, v); }
  int32_t InsertCode55(int32_t position, uint16_t v) { return Tracked(code55, position, v); }
  int32_t InsertCode56(int32_t position, uint16_t v) { return Tracked(code56, position, v); }
  int32_t InsertCode96(int32_t position, uint16_t v) { return Tracked(code96, position, v); }
  int32_t Insert2(int32_t position, uint16_t v) { return Tracked(sectionStart, position, v); }
  int32_t Insert3(int32_t position, uint16_t v) { return Tracked(sectionColumns, position, int32_t(v)); }
  int32_t Insert4(int32_t position, uint16_t v) { return Tracked(sectionColumnsEnd, position, int32_t(v)); }
  int32_t Insert5(int32_t position, int32_t v) { return Tracked(sectionNumber, position, v); }
  int32_t Insert6(int32_t position, uint16_t v) { return gridColumns.Insert(position, v, true); }

  int32_t SetBorderMode(int32_t position, uint16_t v);
  int32_t SetTopBorder(int32_t position, uint16_t a, uint16_t b, int32_t c) { return Side(position, 2, 100, a, b, c); }
  int32_t SetBottomBorder(int32_t position, uint16_t a, uint16_t b, int32_t c) { return Side(position, 6, 108, a, b, c); }
  int32_t SetLeftBorder(int32_t position, uint16_t a, uint16_t b, int32_t c) { return Side(position, 10, 116, a, b, c); }
  int32_t SetRightBorder(int32_t position, uint16_t a, uint16_t b, int32_t c) { return Side(position, 14, 124, a, b, c); }
  int32_t SetShadingPattern(int32_t position, int32_t v);
  int32_t SetShadingColours(int32_t position, int32_t a, int32_t b);

  int32_t InsertBorderPair(int32_t position, uint16_t index, uint8_t k, uint16_t w1, uint8_t s1, int32_t c1,
                           uint16_t w2, uint8_t s2, int32_t c2);
  int32_t InsertBorderPairRun(int32_t position, uint16_t index, uint16_t span, uint8_t k, uint16_t w1, uint8_t s1,
                              int32_t c1, uint16_t w2, uint8_t s2, int32_t c2);
  int32_t InsertIndexedRecord(int32_t position, uint16_t index, const MarkAttributes& record, uint16_t kind);
  bool FindIndexedKind(int32_t position, uint16_t index, uint32_t* place) const {
    return indexedKinds.Find(position, index, place);
  }

  uint32_t highest = 0;
  // The story's text store walks every line up to the highest: its lines are signed, and line
  // -1 (the leading attributes) must not raise it to 0xFFFFFFFF.
  bool signedHighest = false;
  CPositionTable<uint16_t> code0, code23, code36, code44, code55, code56, code96, sectionStart, gridColumns;
  CPositionTable<LineSpacing> code32;
  CPositionTable<int32_t> code34, code35, sectionColumns, sectionColumnsEnd, sectionNumber;
  CPositionTable<ParagraphGroup> code38;
  CPositionTable<TabStops> code42;
  CPositionTable<BorderRecord> borders;
  CIndexedTable<BorderPair> borderPairs;
  CIndexedTable<BorderPairRun> borderRuns;
  CIndexedTable<MarkAttributes> indexedRecords;
  CIndexedTable<uint16_t> indexedKinds;

 protected:
  void Track(int32_t position) {
    if (signedHighest && position < 0) return;
    if (uint32_t(position) > highest) highest = uint32_t(position);
  }
  template <class Value>
  int32_t Tracked(CPositionTable<Value>& table, int32_t position, const Value& v) {
    Track(position);
    return table.Insert(position, v, true);
  }
  // The record at the position (zeroed when absent), changed by `set`, stored back.
  template <class Set>
  int32_t Border(int32_t position, Set set) {
    const BorderRecord* old = borders.At(position);
    BorderRecord record{};
    if (old) record = *old;
    set(record.bytes);
    return borders.Insert(position, record, true);
  }
  int32_t Side(int32_t position, size_t flag, size_t at, uint16_t a, uint16_t b, int32_t c);
};

}  // namespace docconv
