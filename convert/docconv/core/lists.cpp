// The list definitions and overrides of the table stream, and the number text of a numbered
// paragraph.
#include "lists.h"

#include <cstring>

#include "docconv/docconv.h"
#include "sundries32/sundries32.h"
#include "values.h"
#include "wordconverter.h"

namespace docconv {

// Both pointers are cleared after release, so a second call on the same record does nothing. Plain
// copies of a record share these pointers, so just one copy may be passed here.
void FreeListLevel(ListLevelRecord* record) {
  if (record->grpprl) Val_Free(record->grpprl);
  if (record->text) Val_Free(record->text);
  record->grpprl = nullptr;
  record->text = nullptr;
}

// The values have to go before the array does, because the array elements hold the table's
// pointers to them.
void CListLevels::Release() {
  for (uint32_t i = 0; i < count; ++i) FreeListLevel(&items[i].record);
  Free();
}

namespace {

constexpr uint32_t kLfoSize = 16, kLstfSize = 28, kLvlfSize = 28;

// Maps a list identifier to the first override that names it; the index counts from 1, which
// leaves 0 free to mean no override.
struct FirstOverride {
  int32_t lsid;
  uint16_t ilfo;
};

struct ListDefinition {
  uint32_t lsid;
  uint8_t levels;
};

uint16_t CapitalUnit(uint16_t c) {
  if (SunIsLowerAscii(c)) return SunToUpperAscii(c);
  if (SunIsLowerFullWidth(c)) return SunToUpperFullWidth(c);
  return c;
}

}  // namespace

// One LVL at *at: its record (values created) and the position after it. A level that runs
// past the table stream is inconsistent and leaves nothing to free.
int32_t CWordConverter::ReadListLevel(const Span& table, uint64_t* at, uint8_t level, ListLevelRecord* out) {
  // Zeroing first means that each early return below leaves null pointers in the record rather
  // than stray ones.
  std::memset(out, 0, sizeof *out);
  const uint64_t base = *at;
  uint32_t start = 0;
  uint8_t format = 0, flags = 0, follow = 0, chpxLength = 0, papxLength = 0;
  if (!table.U32(base, &start) || !table.U8(base + 4, &format) || !table.U8(base + 5, &flags) ||
      !table.U8(base + 15, &follow) || !table.U8(base + 24, &chpxLength) || !table.U8(base + 25, &papxLength))
    return DOCCONV_E_INCONSISTENT;
  // The fixed part is followed by the paragraph modifiers, the character modifiers, a 16-bit unit
  // count and the number text. The two lengths are held in the opposite order, character length
  // first. With 10 paragraph bytes, 6 character bytes and 3 units, the count is at base + 44, the
  // text at base + 46 and the next level at base + 52.
  uint64_t p = base + kLvlfSize;
  Span papx, chpx;
  if (!table.Sub(p, papxLength, &papx)) return DOCCONV_E_INCONSISTENT;
  p += papxLength;
  if (!table.Sub(p, chpxLength, &chpx)) return DOCCONV_E_INCONSISTENT;
  p += chpxLength;
  uint16_t units = 0;
  if (!table.U16(p, &units) || !table.Has(p + 2, uint64_t(units) * 2)) return DOCCONV_E_INCONSISTENT;

  out->start = start;
  out->format = format;
  out->flags = flags;
  out->follow = follow;
  if (papxLength) {
    void* bytes = nullptr;
    if (int32_t r = Val_CreateBytes(papxLength, &bytes); r < 0) return r;
    std::memcpy(bytes, papx.p, papxLength);
    out->grpprl = static_cast<uint8_t*>(bytes);
  }
  out->grpprlLength = papxLength;
  // The level's character modifiers go through the run conversion, which leaves its
  // capitals state behind.
  static const uint8_t kNone = 0;
  if (int32_t r = ConvertCharacterProperties(0, &out->narrow, &out->wide, 0, 0, chpxLength,
                                             chpxLength ? chpx.p : &kNone);
      r < 0) {
    FreeListLevel(out);
    return r;
  }
  // This has to be read straight after the conversion above, before another conversion can change
  // the member.
  out->caps = m_allCaps;
  if (int32_t r = Val_CreateWideString(uint32_t(units) + 1, &out->text); r < 0) {
    FreeListLevel(out);
    return r;
  }
  // Units 0 to 8 in the text are placeholders for level counters. A level up to this one that has
  // no placeholder gets 0 in shown: at level 1 the text {1, '.'} gives shown[0] = 0 and 1 for the
  // rest.
  bool seen[9] = {};
  for (uint32_t i = 0; i < units; ++i) {
    char16_t c = char16_t(table.p[p + 2 + 2 * i] | table.p[p + 3 + 2 * i] << 8);
    out->text[i] = c;
    if (c < 9) seen[c] = true;
  }
  out->text[units] = 0;
  out->textLength = units;
  for (uint8_t k = 0; k < 9; ++k) out->shown[k] = (k <= level && !seen[k]) ? 0 : 1;
  *at = p + 2 + uint64_t(units) * 2;
  return 0;
}

// Works in two stages: it first indexes the overrides by list identifier, then reads the list
// definitions and stores each level under its override index. Without override data there is
// nothing to key levels by, so it returns 0 and leaves the table as it is.
int32_t CWordConverter::ReadListTables(const SetUpStreams& s) {
  uint32_t fcLfo = 0, lcbLfo = 0;
  if (!s.fib.U32(0x2EA, &fcLfo) || !s.fib.U32(0x2EE, &lcbLfo) || lcbLfo == 0) return 0;
  uint32_t lfoCount = 0;
  if (!s.table.U32(fcLfo, &lfoCount)) return DOCCONV_E_INCONSISTENT;
  // Override indexes are 16-bit wherever paragraphs name them.
  if (lfoCount > 0xFFFE || !s.table.Has(uint64_t(fcLfo) + 4, uint64_t(lfoCount) * kLfoSize))
    return DOCCONV_E_INCONSISTENT;

  CSortedPairArray<FirstOverride> firstOverride;
  CVesselBuffer<uint16_t> duplicates;
  CVesselBuffer<ListDefinition> lists;
  for (uint32_t i = 1; i <= lfoCount; ++i) {
    uint32_t lsid = 0;
    // The range check above covers the whole array, so the result of this read needs no test.
    // Override 3 lies at fcLfo + 4 + 32.
    s.table.U32(uint64_t(fcLfo) + 4 + uint64_t(i - 1) * kLfoSize, &lsid);
    uint32_t index = 0;
    // The first override of an identifier is indexed and later ones are queued. Identifiers 5, 7,
    // 5 give 5 -> 1, 7 -> 2 and a queue holding 3.
    int32_t r = firstOverride.Find(int32_t(lsid), &index)
                    ? duplicates.Append(uint16_t(i))
                    : firstOverride.InsertAt(index, FirstOverride{int32_t(lsid), uint16_t(i)});
    if (r < 0) return r;
  }

  uint32_t fcLst = 0;
  uint16_t lstCount = 0;
  if (!s.fib.U32(0x2E2, &fcLst) || !s.table.U16(fcLst, &lstCount) ||
      !s.table.Has(uint64_t(fcLst) + 2, uint64_t(lstCount) * kLstfSize))
    return DOCCONV_E_INCONSISTENT;
  for (uint32_t n = 0; n < lstCount; ++n) {
    const uint64_t at = uint64_t(fcLst) + 2 + uint64_t(n) * kLstfSize;
    uint32_t lsid = 0;
    uint16_t simple = 0;
    s.table.U32(at, &lsid);
    s.table.U16(at + 26, &simple);
    // Only the simple-list bit counts: later writers keep other flags in the same word and
    // still store nine levels.
    if (int32_t r = lists.Append(ListDefinition{lsid, uint8_t((simple & 1) ? 1 : 9)}); r < 0) return r;
  }

  // The levels of all lists follow the definition array back to back without offsets of their own,
  // so this position is right only if every level before it has been read.
  uint64_t at = uint64_t(fcLst) + 2 + uint64_t(lstCount) * kLstfSize;
  uint32_t nextDuplicate = 0;
  for (uint32_t n = 0; n < lists.count; ++n) {
    const ListDefinition list = lists[n];
    uint32_t ilfo = 0;
    // A definition that the index does not know takes the next queued index, and once the queue is
    // empty it keeps 0.
    if (FirstOverride* first = firstOverride.Lookup(int32_t(list.lsid)))
      ilfo = first->ilfo;
    else if (nextDuplicate < duplicates.count)
      ilfo = duplicates[nextDuplicate++];
    for (uint8_t level = 0; level < list.levels; ++level) {
      ListLevelRecord record;
      if (int32_t r = ReadListLevel(s.table, &at, level, &record); r < 0) return r;
      // A list that no override names is still read through, so that the levels of the
      // lists after it are found where they are.
      const uint32_t key = CListLevels::KeyFor(uint16_t(ilfo), level);
      uint32_t index = 0;
      // A key that is already stored keeps its first record; the newly read one is released.
      if (ilfo == 0 || m_listLevels.Find(key, &index)) {
        FreeListLevel(&record);
        continue;
      }
      // A successful insert hands the record's two values to the table, so they are freed here
      // only on failure.
      if (int32_t r = m_listLevels.InsertAt(index, ListLevelItem{key, record}); r < 0) {
        FreeListLevel(&record);
        return r;
      }
    }
  }
  return 0;
}

int32_t CWordConverter::EmitListNumber(int32_t outLine, uint16_t cell) {
  ListLevelItem* item = m_listLevels.Lookup(CListLevels::KeyFor(m_listId, m_listLevel));
  if (!item) return 0;
  return EmitListNumber(outLine, cell, item->record);
}

// The record comes by value but its text still belongs to the table, so nothing is freed here.
// Placeholders are replaced by counters, and other units are copied.
int32_t CWordConverter::EmitListNumber(int32_t outLine, uint16_t cell, ListLevelRecord level) {
  const int32_t line = outLine + int32_t(m_cellLine);
  auto put = [&](char16_t c) -> int32_t {
    uint16_t unit = c;
    // Units 0xF000 to 0xF0FF lose their high byte before the attributes are chosen, so 0xF0B7
    // becomes 0xB7 and takes the narrow set.
    if ((unit & 0xFF00) == 0xF000) unit &= 0x00FF;
    if (level.caps) unit = CapitalUnit(unit);
    return m_textStore.AppendText(line, cell, &unit, unit < 256 ? level.narrow : level.wide, 1);
  };
  for (uint32_t i = 0; i < level.textLength; ++i) {
    const char16_t c = level.text[i];
    if (c > 8) {
      if (int32_t r = put(c); r < 0) return r;
      continue;
    }
    if (!level.shown[c]) continue;
    char16_t number[1024] = {};
    // Each counter is formatted by its own level's format, the low byte of the stored word, but
    // drawn with the attributes of the level being emitted.
    const uint32_t n = FormatNumberText(uint8_t(m_listFormats[c]), m_listCounters[c], number, 1024);
    for (uint32_t j = 0; j < n; ++j)
      if (int32_t r = put(number[j]); r < 0) return r;
  }
  if (level.follow == 0 || level.follow == 1) {
    const uint16_t follow = level.follow == 0 ? 9 : 32;
    return m_textStore.AppendText(line, cell, &follow, m_defaultRunAttrs, 1);
  }
  return 0;
}

namespace {

// Format 2 with flags 1 packs to 0x0102; a cast to a byte gives the format back.
uint16_t FormatWord(const ListLevelRecord& r) { return uint16_t(r.format | r.flags << 8); }

}  // namespace

// Moves the counters to the paragraph's level before looking the level up, so they have changed
// even when false comes back for an unknown level. The copied record borrows the table's values.
bool CWordConverter::ApplyListLevel(uint8_t ilvl, ListLevelRecord* level) {
  // Nine counters: a level above 8 names none of them.
  if (m_listNumberPending != 0 || ilvl > 8) return false;
  // Only staying on a level or returning to a shallower one counts up. From a level-0 counter of
  // 1, levels 0, 1, 1, 0 give 1, 1.1, 1.2, 2.
  if (m_listLevel != 255 && m_listLevel >= ilvl) ++m_listCounters[ilvl];
  m_listLevel = ilvl;
  for (uint32_t deeper = uint32_t(ilvl) + 1; deeper <= 8; ++deeper) m_listCounters[deeper] = 1;
  if (ListLevelItem* item = m_listLevels.Lookup(CListLevels::KeyFor(m_listId, m_listLevel))) {
    *level = item->record;
    return true;
  }
  return false;
}

int32_t CWordConverter::ApplyListOverride(uint16_t ilfo, ListLevelRecord* level, uint8_t* listState) {
  if (m_listNumberPending == 0) {
    if (ilfo != m_listId) {
      m_listId = ilfo;
      ListLevelItem* first = m_listLevels.Lookup(CListLevels::KeyFor(ilfo, 0));
      m_listFormats[0] = first ? FormatWord(first->record) : 0;
      m_listCounters[0] = first ? first->record.start : 1;
      // A list met again picks up after its saved level-0 counter: a saved 3 gives 4 here.
      if (SavedCounter* saved = m_listSavedCounters.Lookup(ilfo)) m_listCounters[0] = saved->counter + 1;
    }
    // Counted in a byte: no level yet (255) starts at level 0.
    for (uint32_t deeper = uint8_t(m_listLevel + 1); deeper <= 8; ++deeper) {
      ListLevelItem* item = m_listLevels.Lookup(CListLevels::KeyFor(m_listId, uint16_t(deeper)));
      m_listCounters[deeper] = 1;
      m_listFormats[deeper] = item ? FormatWord(item->record) : 0;
    }
    if (ListLevelItem* item = m_listLevels.Lookup(CListLevels::KeyFor(m_listId, m_listLevel))) {
      *level = item->record;
      *listState = 1;
    }
  }
  // The state may already be set by the caller. The pending count rises only after the counter is
  // saved, and while it is nonzero neither this method nor ApplyListLevel moves the counters.
  if (*listState != 0) {
    if (int32_t r = m_listSavedCounters.InsertOrReplace(SavedCounter{m_listId, m_listCounters[0]}); r < 0) return r;
    ++m_listNumberPending;
  }
  return 0;
}

}  // namespace docconv

