// The page layouts of the document's sections after the first: named page-layout styles with
// their attribute groups, written as the "PageLayoutStyle" stream.
#pragma once

#include <cstdint>

#include "arrays.h"
#include "styles.h"
#include "vessel/vessel.h"

namespace docconv {

// The groups of one page layout, in the packers' record layouts.
struct PageLayoutGroups {
  uint8_t setup[269];    // page size, portrait flag, the page-setup block
  uint8_t margins[63];   // margins, two-on-one, mirror, vertical text, columns
  uint8_t lines[15];     // lines per page
  uint8_t facing[7];     // mirror byte
  StyleParaLayout para;  // the defaults with line gap, characters per line, default tab
  StyleCharAttrs chars;  // the defaults with the character gap
  StyleParaExtra extra;
  uint8_t placements[9][11];  // the header and footer slots' placements
};

class CPageLayoutStyleTable {
 public:
  struct Style {
    uint16_t id;
    char16_t* name;  // owned, at most 31 characters
    uint16_t section;
    PageLayoutGroups groups;
  };
  CPageLayoutStyleTable() = default;
  CPageLayoutStyleTable(const CPageLayoutStyleTable&) = delete;
  CPageLayoutStyleTable& operator=(const CPageLayoutStyleTable&) = delete;
  ~CPageLayoutStyleTable() { FreeAll(); }

  // The style of this name, or a new one under the requested id (the smallest free one when
  // it is taken).
  int32_t AddStyle(const char16_t* name, uint16_t* id);
  // 1 when no style has the id.
  int32_t SetGroups(uint16_t id, const PageLayoutGroups& groups);
  const Style* Find(uint16_t id) const;
  // 1 (and no stream) when there is no style. The stored names stay as they are.
  int32_t Write(VesselHandle root) const;
  void FreeAll();

  CSortedPairArray<Style, uint16_t> styles;
};

}  // namespace docconv
