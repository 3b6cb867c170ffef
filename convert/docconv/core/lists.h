// One level of one Word97 list as the paragraph conversion and the number output use it.
#pragma once

#include <cstdint>

#include "arrays.h"
#include "runattrs.h"

namespace docconv {

struct ListLevelRecord {
  uint32_t start;
  uint8_t format;
  uint8_t flags;
  uint8_t follow;       // 0 tab, 1 space, 2 nothing
  uint8_t* grpprl;      // the level's paragraph modifiers (owned)
  uint32_t grpprlLength;
  RunAttrs narrow, wide;
  uint8_t caps;
  char16_t* text;       // the number text with level placeholders 0..8 (owned, zero-terminated)
  uint32_t textLength;
  uint8_t shown[9];     // 1 where the number text shows that level's counter (or above the level)
};

// Keyed by list override index (high half) and level (low half).
struct ListLevelItem {
  uint32_t key;
  ListLevelRecord record;
};

class CListLevels : public CSortedPairArray<ListLevelItem, uint32_t> {
 public:
  static uint32_t KeyFor(uint16_t ilfo, uint16_t level) { return uint32_t(ilfo) << 16 | level; }
  ~CListLevels() { Release(); }
  // Frees every record's values and empties the table.
  void Release();
};

// The values of one record that the table does not own (yet).
void FreeListLevel(ListLevelRecord* record);

}  // namespace docconv
