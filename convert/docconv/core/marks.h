// The mark table of the output text: code sequences anchored at (position, slot), each mark
// with its offset in the entry's codes and the character attributes current when it was added,
// the opening adders with their exact sequences, the end mark and the reference list.
#pragma once

#include <cstdint>

#include "arrays.h"

namespace docconv {

// The character attribute record a mark carries (ten 32-bit values of the text model).
struct MarkAttributes {
  uint32_t values[10];
};
static_assert(sizeof(MarkAttributes) == 40);

class CMarkTable {
 public:
  struct Entry {
    int32_t position;
    uint16_t slot;
    uint16_t reserved;
    uint16_t* codes;
    uint32_t total;      // codes in use
    uint32_t markCount;
    uint32_t* offsets;   // one per mark
    MarkAttributes* attributes;  // one per mark
  };
  struct Reference {
    int32_t position;
    uint16_t slot;
    uint16_t reserved;
    int32_t offset;
    int32_t value;
  };

  CMarkTable() = default;
  ~CMarkTable() { Free(); }
  CMarkTable(const CMarkTable&) = delete;
  CMarkTable& operator=(const CMarkTable&) = delete;

  // A failure adds nothing: the entry keeps its earlier marks.
  int32_t AddNamedMark(int32_t position, uint16_t slot, const uint16_t* codes, const MarkAttributes& attrs,
                       uint32_t count);
  int32_t AddMarkFirst(int32_t position, uint16_t slot, const uint16_t* codes, const MarkAttributes& attrs,
                       uint32_t count);
  int32_t AddMarkReference(int32_t position, uint16_t slot, int32_t value, int32_t offset);

  int32_t AddMarkKind12Code5(int32_t position, uint16_t slot, uint32_t v, uint16_t subtype);
  int32_t AddMarkKind13Code14(int32_t position, uint16_t slot, uint16_t v);
  int32_t AddMarkKind13(int32_t position, uint16_t slot, uint16_t v);
  int32_t AddMarkKind18Code21(int32_t position, uint16_t slot, uint16_t a, uint16_t b, uint16_t c, uint32_t d,
                              uint16_t e);
  int32_t AddMarkKind13Code25(int32_t position, uint16_t slot, uint16_t v);
  int32_t AddMarkKind14(int32_t position, uint16_t slot, uint32_t v, int32_t first);
  int32_t AddMarkKind15Code53(int32_t position, uint16_t slot);
  int32_t AddMarkKind22Code54(int32_t position, uint16_t slot);
  int32_t AddMarkKind12Code71(int32_t position, uint16_t slot, uint16_t v);
  int32_t AddMarkKind12Code72(int32_t position, uint16_t slot);
  int32_t AddMarkKind13Code79(int32_t position, uint16_t slot, uint16_t v);
  int32_t AddEndMark(int32_t position, uint16_t slot);

  const Entry* Find(int32_t position, uint16_t slot) const;
  void Free();

  // The text model's current character attributes, copied into each mark.
  MarkAttributes current{};
  // Mark states.
  uint16_t lastCode = 0;
  uint16_t counter = 0;
  uint16_t subtype = 0;
  uint32_t openRecords = 0;

  CVesselItemArray<Entry> entries;
  CVesselItemArray<Reference> references;
  CVesselBuffer<uint8_t> referenceUsed;  // one byte per reference slot

 private:
  bool Locate(int32_t position, uint16_t slot, uint32_t* index) const;
  int32_t Add(int32_t position, uint16_t slot, const uint16_t* codes, const MarkAttributes& attrs, uint32_t count,
              bool first);
  int32_t Open(int32_t position, uint16_t slot, const uint16_t* codes, uint32_t count, uint16_t code,
               uint32_t open, bool first = false);
};

}  // namespace docconv
