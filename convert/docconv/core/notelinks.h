// The links between the notes and their references in the main text, in note order, written
// as the stream "FootnoteLink".
#pragma once

#include <cstdint>

#include "arrays.h"

namespace docconv {

class CFootnoteLinkTable {
 public:
#pragma pack(push, 1)
  struct Link {
    uint16_t next, previous;
    uint32_t position;
    uint32_t value4;
    uint8_t value5, value6;
    uint16_t values[6];  // values 7 to 12
  };
  struct Item {
    uint16_t index;
    Link link;
  };
#pragma pack(pop)
  static_assert(sizeof(Link) == 26);

  void Init() { items.Free(); }
  void Free() { items.Free(); }
  // The fields as words: next and previous (next in the low half), the text position,
  // value 4, values 5 to 7 (5 in the low byte, 7 in the high half), 8 and 9, 10 and 11, 12.
  int32_t SetLink(uint16_t index, uint32_t nextPrevious, uint32_t position, uint32_t value4, uint32_t values5to7,
                  uint32_t values8and9, uint32_t values10and11, uint32_t value12);
  // Nothing (and 0) for an empty table; the last record's next is 0xFFFF.
  int32_t Write(VesselHandle storage) const;

  CSortedPairArray<Item, uint16_t> items;
};

// The annotation text filter: paragraph, cell, page and column marks as 13 and 10, field codes
// dropped, field results and printable characters kept. `out` has room for every character
// appended.
void FilterAnnotationText(const char16_t* chars, uint32_t count, char16_t* out, uint32_t* written, uint8_t* inCode);

}  // namespace docconv
