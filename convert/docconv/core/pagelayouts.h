// The page layouts of the document's sections after the first: named page-layout styles with
// their attribute groups, written as the "PageLayoutStyle" stream.
#pragma once

#include <cstdint>

#include "arrays.h"
#include "styles.h"
#include "viewstyles.h"
#include "vessel/vessel.h"

namespace docconv {

// An owned tab-stop array of a style or a slot. Nothing fills them here: their blocks are never
// written by this table.
struct TabStopArrays {
  uint32_t* positions;
  uint8_t* kinds;
  uint32_t count;
};

// One of the nine header and footer slots: its paragraph layout (0x3n07), tab stops (0x3n02,
// 0x3n03), character attributes (0x3n04), the fifth kind of record (0x3n05, the paragraph
// extras' form) and its placement (0x3n06).
struct PageLayoutSlot {
  StyleParaLayout para;
  TabStopArrays tabs;
  StyleCharAttrs chars;
  StyleParaExtra fifth;
  uint8_t placement[11];
};

// The groups of one page layout, in the packers' record layouts.
struct PageLayoutGroups {
  uint8_t setup[269];    // page size, portrait flag, the page-setup block
  uint8_t margins[63];   // margins, two-on-one, mirror, vertical text, columns
  uint8_t lines[15];     // lines per page
  uint8_t facing[7];     // mirror byte
  StyleParaLayout para;  // the defaults with line gap, characters per line, default tab
  TabStopArrays tabs;
  StyleCharAttrs chars;  // the defaults with the character gap
  StyleParaExtra extra;
  PageLayoutSlot slots[9];
};

class CPageLayoutStyleTable {
 public:
  struct Style {
    uint16_t id;
    char16_t* name;  // owned, at most 31 characters
    uint16_t section;
    PageLayoutGroups groups;
  };
  // What the run output reads back of a style: the output layout's records of the document's
  // own page.
  using PageSetupRecord = COutputLayout::PageSetupRecord;
  using MarginRecord = COutputLayout::MarginRecord;
  using CharAttrsRecord = COutputLayout::CharAttrsRecord;

  CPageLayoutStyleTable() = default;
  CPageLayoutStyleTable(const CPageLayoutStyleTable&) = delete;
  CPageLayoutStyleTable& operator=(const CPageLayoutStyleTable&) = delete;
  ~CPageLayoutStyleTable() { FreeAll(); }

  // The style of this name, or a new one under the requested id (the smallest free one when
  // it is taken).
  int32_t AddStyle(const char16_t* name, uint16_t* id);
  // Each copies its group over the style's: 0, or 1 when no style has the id.
  int32_t SetPageSetup(uint16_t id, const uint8_t* group);
  int32_t SetMargins(uint16_t id, const uint8_t* group);
  int32_t SetLineCount(uint16_t id, const uint8_t* group);
  int32_t SetFacing(uint16_t id, const uint8_t* group);
  int32_t SetParaLayout(uint16_t id, const StyleParaLayout& group);
  int32_t SetCharAttrs(uint16_t id, const StyleCharAttrs& group);
  int32_t SetParaExtra(uint16_t id, const StyleParaExtra& group);
  // A slot by its tag (0x3n07, 0x3n06 with n from 1 to 9) or its index 0 to 8; another value
  // changes nothing.
  int32_t SetSlotParaLayout(uint16_t id, uint16_t slot, const StyleParaLayout& record);
  int32_t SetSlotPlacement(uint16_t id, uint16_t slot, const uint8_t* placement);
  // The out record stays as it was when no style has the id.
  void GetPageSetup(uint16_t id, PageSetupRecord* out) const;
  void GetMargins(uint16_t id, MarginRecord* out) const;
  void GetCharAttrs(uint16_t id, CharAttrsRecord* out) const;
  const Style* Find(uint16_t id) const;
  // 1 (and no stream) when there is no style. The stored names stay as they are.
  int32_t Write(VesselHandle root) const;
  void FreeAll();

  CSortedPairArray<Style, uint16_t> styles;

 private:
  // Runs `copy` on the groups of the style with the id: 0, or 1 when there is none.
  template <class Copy>
  int32_t Update(uint16_t id, Copy copy) {
    Style* s = styles.Lookup(id);
    if (!s) return 1;
    copy(s->groups);
    return 0;
  }
};

}  // namespace docconv
