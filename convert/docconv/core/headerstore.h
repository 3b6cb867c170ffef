// The header and footer stories of the output document: per header kind (0 to 8) and variant
// (0 to 2) the joined texts and attribute bytes, for the first section and per later section,
// with their numbered marks; written as the counted tables "Header" and
// "PageLayoutStyleHeader".
#pragma once

#include <cstdint>

#include "arrays.h"
#include "tagged.h"

namespace docconv {

class CHeaderFooterStore {
 public:
  struct Slot {
    uint8_t* text;  // UTF-16BE, as the story was built
    uint32_t count;  // characters
    uint8_t* attributes;
    uint32_t attributeCount;
  };
  struct Section {
    int32_t section;
    Slot slots[27];
  };
  // Section keys are 16-bit, (section + 3) x 9 + kind: higher sections would wrap onto others.
  static constexpr int32_t kHighestSection = 7277;

  CHeaderFooterStore() { Init(); }
  ~CHeaderFooterStore() { FreeAll(); }
  CHeaderFooterStore(const CHeaderFooterStore&) = delete;
  CHeaderFooterStore& operator=(const CHeaderFooterStore&) = delete;

  void Init();
  // A variant other than 0 and 1 is variant 2. A section outside 0 to 7277 or a kind above 8
  // is refused.
  int32_t AddText(bool perSection, int32_t section, uint16_t kind, uint16_t variant, const void* chars,
                  uint32_t count, const void* attributes, uint32_t attributeCount);
  int32_t AddMark(bool perSection, int32_t section, uint16_t kind, uint16_t variant, uint16_t number,
                  uint32_t value);
  int32_t WriteStreams(VesselHandle root);
  void FreeAll();

  const Slot& DocumentSlot(uint16_t kind, uint16_t variant) const { return document_[kind * 3 + variant]; }

 private:
  int32_t WriteSlots(CCountedTaggedTable* table, const Slot* slots, uint16_t firstKey);
  static int32_t WriteTable(VesselHandle root, const char16_t* name, const CCountedTaggedTable& table);

  Slot document_[27] = {};
  CSortedPairArray<Section> sections_;
  CMarkEntryList marks_[6];  // document variants 0 to 2, then the sections'
};

}  // namespace docconv
