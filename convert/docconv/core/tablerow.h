// What the table modifiers of one paragraph collect about its row: cell widths, cell flags,
// the four cell border tables, shading slots and the table's own borders. It lives for one
// paragraph conversion; the row-end paragraph, which holds the row's modifiers, writes it.
#pragma once

#include <cstdint>

#include "arrays.h"
#include "grpprl.h"

namespace docconv {

struct TableRowState {
  struct Width {
    uint8_t cell;
    int16_t twips;
  };
  struct Flags {
    uint8_t cell;
    int32_t flags;
  };
  struct Border {
    uint8_t cell;
    uint32_t code;
  };
  struct VerticalLine {
    int32_t line;
    int32_t x;
  };
  CSortedPairArray<Width, uint8_t> widths;
  CSortedPairArray<Flags, uint8_t> flags;
  CSortedPairArray<Border, uint8_t> top, left, bottom, right;
  CVesselArray<VerticalLine> verticals;  // by (line, x)
  CVesselBuffer<uint16_t> shading;
  CVesselBuffer<uint8_t> shadingUsed;
  // top, left, bottom, right, inside horizontal, inside vertical; 0 = not given.
  uint32_t tableBorders[6] = {};
  int16_t leftEdge = 0, base = 0, rowHeight = 0;
};

// Cell flags: the cell continues the one above, or a vertical merge starts at it.
constexpr int32_t kCellContinues = 0x20, kCellMergeStarts = 0x60;
// A border code that draws no line.
constexpr uint32_t kNoBorder = 0xFFFFFFFFu;

// The cell count of a table definition whose cell boundaries all lie within its operand;
// false for one that announces more boundaries than it holds.
bool TableCellCount(const Sprm& s, uint8_t* cells);

}  // namespace docconv
