/*
 * Writes entries into the position tables, packing border and shading data into byte records. The
 * border and shading setters hand Border a function that changes a copy of the record at the
 * position, so several calls build up one record; they don't raise `highest`, while the other
 * inserts that call Track do.
 */
#include "positions.h"

namespace docconv {

namespace {

// memcpy because the packed records have fields at odd offsets, such as 1 and 3.
void Put16(uint8_t* p, size_t at, uint16_t v) { std::memcpy(p + at, &v, 2); }
void Put32(uint8_t* p, size_t at, int32_t v) { std::memcpy(p + at, &v, 4); }

}  // namespace

// The first value at a position wins: a later call leaves it and gives 0, and only a new entry
// raises `highest`.
int32_t CTextPositionTables::InsertCode0(int32_t position, uint16_t v) {
  bool added = false;
  int32_t r = code0.Insert(position, v, false, &added);
  if (added) Track(position);
  return r;
}

int32_t CTextPositionTables::SetBorderMode(int32_t position, uint16_t v) {
  return Border(position, [&](uint8_t* p) {
    Put16(p, 0, 1);
    Put16(p, 98, v);
  });
}

int32_t CTextPositionTables::Side(int32_t position, size_t flag, size_t at, uint16_t a, uint16_t b, int32_t c) {
  return Border(position, [&](uint8_t* p) {
    // Two presence words, then the values. The top border has flag 2 and at 100: words at 2 and 4
    // are set, a goes to 100, b to 102 and c to 104.
    Put16(p, flag, 1);
    Put16(p, flag + 2, 1);
    Put16(p, at, a);
    Put16(p, at + 2, b);
    Put32(p, at + 4, c);
  });
}

int32_t CTextPositionTables::SetShadingPattern(int32_t position, int32_t v) {
  return Border(position, [&](uint8_t* p) {
    Put16(p, 24, 1);
    Put32(p, 148, v);
  });
}

int32_t CTextPositionTables::SetShadingColours(int32_t position, int32_t a, int32_t b) {
  return Border(position, [&](uint8_t* p) {
    Put16(p, 32, 1);
    Put32(p, 160, a);
    Put32(p, 164, b);
  });
}

int32_t CTextPositionTables::InsertBorderPair(int32_t position, uint16_t index, uint8_t k, uint16_t w1, uint8_t s1,
                                              int32_t c1, uint16_t w2, uint8_t s2, int32_t c2) {
  // Position -1 is stored but must not raise `highest` to 0xFFFFFFFF.
  if (uint32_t(position) != 0xFFFFFFFFu) Track(position);
  BorderPair v{};
  v.bytes[0] = k;
  Put16(v.bytes, 1, w1);
  Put16(v.bytes, 3, w2);
  v.bytes[5] = s1;
  v.bytes[6] = s2;
  Put32(v.bytes, 7, c1);
  Put32(v.bytes, 11, c2);
  return borderPairs.Put(position, index, v);
}

int32_t CTextPositionTables::InsertBorderPairRun(int32_t position, uint16_t index, uint16_t span, uint8_t k,
                                                 uint16_t w1, uint8_t s1, int32_t c1, uint16_t w2, uint8_t s2,
                                                 int32_t c2) {
  if (uint32_t(position) != 0xFFFFFFFFu) Track(position);
  BorderPairRun v{};
  v.bytes[0] = k;
  v.SetSpan(span);
  Put16(v.bytes, 3, w1);
  Put16(v.bytes, 5, w2);
  v.bytes[7] = s1;
  v.bytes[8] = s2;
  Put32(v.bytes, 9, c1);
  Put32(v.bytes, 13, c2);
  const uint32_t n = span;
  for (uint32_t i = 0; i < n;) {
    uint32_t place = 0;
    uint32_t at = uint32_t(index) + i;
    if (at > 0xFFFF || !borderRuns.Find(position, uint16_t(at), &place)) {
      ++i;
      continue;
    }
    BorderPairRun old = borderRuns[place].value;
    uint32_t s = old.Span();
    // A new run at index 2 with span 3 over an old one at 2 with span 5 leaves a rest of span 2,
    // stored at index 5.
    if (s > n - i) {
      // It reaches beyond the new run: its rest goes behind it.
      old.SetSpan(uint16_t(s - (n - i)));
      if (uint32_t(index) + n <= 0xFFFF)
        if (int32_t r = borderRuns.Put(position, uint16_t(index + n), old); r < 0) return r;
      break;
    }
    borderRuns.RemoveAt(place);
    // A span of 0 still moves on by one, or the loop would not end.
    i += s ? s : 1;
  }
  return borderRuns.Put(position, index, v);
}

int32_t CTextPositionTables::InsertIndexedRecord(int32_t position, uint16_t index, const MarkAttributes& record,
                                                 uint16_t kind) {
  // Room in both tables first: the two stay in step.
  if (int32_t r = indexedRecords.EnsureRoom(); r < 0) return r;
  if (int32_t r = indexedKinds.EnsureRoom(); r < 0) return r;
  indexedRecords.Put(position, index, record);
  // Kinds above 4 are stored as 0.
  return indexedKinds.Put(position, index, uint16_t(kind > 4 ? 0 : kind));
}

}  // namespace docconv
