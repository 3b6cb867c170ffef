// Table rows: the table modifiers of a paragraph collect the row's cell widths, borders,
// merge marks and shading; the row-end paragraph writes the row as ruled lines over its output
// lines and the per-line attributes of each cell.
#include "tablerow.h"
#include "units.h"
#include "wordconverter.h"

namespace docconv {

namespace {

constexpr uint16_t kTDyaRowHeight = 0x9407, kTDxaGapHalf = 0x9602, kTTableBorders = 0xD605;
constexpr uint16_t kTDefTable = 0xD608, kTDefTableShd = 0xD609, kTSetBrc = 0xD620, kTInsert = 0x7621;
constexpr uint16_t kTDxaCol = 0x7623;
// The bytes of one cell record of a table definition: flags, reserved, four border codes.
constexpr uint32_t kTcSize = 20;

int16_t I16(const uint8_t* p) { return int16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

template <class Table>
int32_t PutBorder(Table& table, uint8_t cell, uint32_t code) {
  return table.InsertOrReplace(TableRowState::Border{cell, code});
}

// A cell's border as given, 0 when absent (0 counts as not given).
uint32_t Given(const CSortedPairArray<TableRowState::Border, uint8_t>& table, uint8_t cell) {
  uint32_t i = 0;
  return table.Find(cell, &i) ? table[i].code : 0;
}

}  // namespace

bool TableCellCount(const Sprm& s, uint8_t* cells) {
  // u16 count, u8 cells, cells + 1 boundaries.
  if (s.length < 3) return false;
  *cells = s.operand[2];
  // Three cells have four boundaries and so need 3 + 2 * 4 = 11 bytes.
  return s.length >= 3u + 2u * (uint32_t(*cells) + 1);
}

// Adds one modifier to the state that OutputTableRow later turns into lines; the result depends on
// the order in which modifiers arrive. Other codes give 0 and change nothing, as does a definition
// whose boundaries do not fit.
int32_t CWordConverter::ApplyTableSprm(const Sprm& s, uint8_t phase, TableRowState* row, uint8_t* tableMark) {
  const uint8_t* p = s.operand;
  switch (s.code) {
    case kTDyaRowHeight:
      if (m_verticalText == 1) row->rowHeight = int16_t(OperandU16(s));
      if (phase != 1)
        for (uint32_t i = 0; i < row->flags.count; ++i)
          if (row->flags[i].flags == kCellContinues || row->flags[i].flags == kCellMergeStarts) row->flags[i].flags = 0;
      return 0;
    case kTDxaGapHalf:
      if (m_tableState == 2) m_tableState = 3;
      m_suppressParaShading = 0;
      return 0;
    case kTTableBorders:
      // Byte 0 is skipped, and a short operand sets only the borders it holds in full: a length of
      // 9 gives top and left.
      for (uint32_t k = 0; k < 6 && 1 + 4 * (k + 1) <= s.length; ++k) row->tableBorders[k] = U32(p + 1 + 4 * k);
      return 0;
    case kTDefTable: {
      uint8_t n = 0;
      if (!TableCellCount(s, &n)) return 0;
      if (m_verticalText == 1) m_ruleOriginX = m_pendingTableOffset = 0;
      *tableMark = 2;
      m_cellBoundaryCount = uint16_t(n + 1);
      // Offsets below count from the first byte after the u16 count.
      const uint8_t* data = p + 2;
      const uint32_t dataLength = s.length - 2;
      auto boundary = [&](uint32_t c) { return I16(data + 1 + 2 * c); };
      // A negative first boundary shifts the row to start at 0: with boundaries -108 and 2000,
      // base is 108 and the first cell runs from 0 to 2108.
      row->base = boundary(0) < 0 ? int16_t(-boundary(0)) : 0;
      for (uint32_t c = 0; c < n; ++c) {
        int32_t left = boundary(c) + row->base, right = boundary(c + 1) + row->base;
        // Clearing the offset confines it to the first cell, yet the whole row moves, since
        // OutputTableRow adds up widths from leftEdge. Offset 300 with boundaries 0 and 2000 gives
        // a left edge of 300 and a width of 2000.
        if (m_pendingTableOffset != 0) {
          left = m_pendingTableOffset;
          right += m_pendingTableOffset;
          m_pendingTableOffset = 0;
        }
        // A row height collected earlier replaces the right edge once, so it has to arrive before
        // the definition to count.
        if (row->rowHeight) {
          right = row->base + row->rowHeight;
          row->rowHeight = 0;
        }
        if (c == 0) row->leftEdge = int16_t(left);
        uint32_t i = 0;
        // A width already set by kTDxaCol stays, while the flags and borders below replace earlier
        // ones.
        if (!row->widths.Find(uint8_t(c), &i))
          if (int32_t r = row->widths.InsertAt(i, {uint8_t(c), int16_t(right - left)}); r < 0) return r;
        const uint32_t tc = 1 + 2 * (uint32_t(n) + 1) + kTcSize * c;
        // Cell records follow the boundaries: with two cells they start at 7 and 27. A cell
        // without a full record keeps its width but gets no flags or borders here.
        if (tc + kTcSize > dataLength) continue;
        const uint8_t* t = data + tc;
        if (int32_t r = row->flags.InsertOrReplace({uint8_t(c), int32_t(U32(t))}); r < 0) return r;
        if (int32_t r = PutBorder(row->top, uint8_t(c), U32(t + 4)); r < 0) return r;
        if (int32_t r = PutBorder(row->left, uint8_t(c), U32(t + 8)); r < 0) return r;
        if (int32_t r = PutBorder(row->bottom, uint8_t(c), U32(t + 12)); r < 0) return r;
        if (int32_t r = PutBorder(row->right, uint8_t(c), U32(t + 16)); r < 0) return r;
      }
      return 0;
    }
    case kTDefTableShd:
      for (uint32_t k = 0; 1 + 2 * (k + 1) <= s.length && k < uint32_t(p[0]) / 2; ++k) {
        uint32_t slot = 0;
        while (slot < row->shadingUsed.count && row->shadingUsed[slot]) ++slot;
        // Both arrays grow together so that one index fits both. A second modifier continues after
        // the first: three words take slots 0 to 2, the next goes to 3.
        if (slot == row->shadingUsed.count) {
          if (int32_t r = row->shading.Append(0); r < 0) return r;
          if (int32_t r = row->shadingUsed.Append(0); r < 0) return r;
        }
        row->shading[slot] = uint16_t(I16(p + 1 + 2 * k));
        row->shadingUsed[slot] = 1;
      }
      return 0;
    case kTSetBrc: {
      if (s.length < 8) return 0;
      const uint8_t first = p[1], lim = p[2], sides = p[3];
      const uint32_t code = U32(p + 4);
      // Combined side bits act side by side.
      for (uint32_t c = first; c < lim; ++c) {
        const uint8_t cell = uint8_t(c);
        // Ends a merge only if it is the given mark: a new top border clears kCellContinues but
        // leaves kCellMergeStarts alone. A cell without an entry gets one with 0.
        auto flagsBecomeZeroIf = [&](int32_t mark) -> int32_t {
          uint32_t i = 0;
          if (!row->flags.Find(cell, &i) || row->flags[i].flags == mark)
            return row->flags.InsertOrReplace({cell, 0});
          return 0;
        };
        int32_t r = 0;
        if (code != kNoBorder) {
          if ((sides & 1) && (r = PutBorder(row->top, cell, code)) >= 0) r = flagsBecomeZeroIf(kCellContinues);
          if (r >= 0 && (sides & 2)) r = PutBorder(row->left, cell, code);
          if (r >= 0 && (sides & 4) && (r = PutBorder(row->bottom, cell, code)) >= 0)
            r = flagsBecomeZeroIf(kCellMergeStarts);
          if (r >= 0 && (sides & 8)) r = PutBorder(row->right, cell, code);
        } else {
          if (sides & 2) r = PutBorder(row->left, cell, code);
          if (r >= 0 && (sides & 8)) r = PutBorder(row->right, cell, code);
          // Taking away the top or bottom line marks the cell as merged. If both bits are set, the
          // second call replaces the first and kCellMergeStarts remains.
          if (r >= 0 && (sides & 1)) r = row->flags.InsertOrReplace({cell, kCellContinues});
          if (r >= 0 && (sides & 4)) r = row->flags.InsertOrReplace({cell, kCellMergeStarts});
        }
        if (r < 0) return r;
      }
      if (m_cellBoundaryCount <= lim) m_cellBoundaryCount = uint16_t(lim + 1);
      return 0;
    }
    case kTInsert:
      return m_insertedCells.InsertOrReplace({uint8_t(m_insertedCells.count), I16(p + 2)});
    case kTDxaCol: {
      const uint8_t first = p[0], lim = p[1];
      const int16_t width = I16(p + 2);
      for (uint32_t c = first; c < lim; ++c)
        if (int32_t r = row->widths.InsertOrReplace({uint8_t(c), width}); r < 0) return r;
      if (m_cellBoundaryCount <= lim) m_cellBoundaryCount = uint16_t(lim + 1);
      return 0;
    }
    default: return 0;
  }
}

// Walks the row's own cells from left to right, then the inserted ones, recording borders, merges
// and the attributes of each cell line. Either list may be null.
int32_t CWordConverter::OutputTableRow(int32_t outLine, TableRowState* row, CCellValueList* cellAlignments,
                                       CCellValueList* cellStyles) {
  m_tableState = 0;
  m_cellBoundaryCount = uint16_t(m_cellCounter + 1);
  // The test for -1 is needed at paragraph count 0, where count - 1 wraps to the same bits as -1
  // and a first row would pass as a continuation.
  const bool continuing = m_prevRowIndex != -1 && uint32_t(m_prevRowIndex) == m_paragraphCount - 1;
  m_prevRowIndex = int32_t(m_paragraphCount);
  const uint32_t* t = row->tableBorders;  // top, left, bottom, right, inside h, inside v
  int32_t x = row->leftEdge;
  const uint32_t own = row->widths.count, total = own + m_insertedCells.count;
  auto verticalAt = [&](int32_t line, int32_t at, uint32_t* index) {
    return Bisect(
        row->verticals,
        [&](const TableRowState::VerticalLine& v) {
          int c = Compare(v.line, line);
          return c ? c : Compare(v.x, at);
        },
        index);
  };
  for (uint32_t k = 0; k < total; ++k) {
    const bool inserted = k >= own;
    const uint8_t cell = inserted ? uint8_t(m_insertedCells[k - own].cell + own) : row->widths[k].cell;
    const int16_t width = inserted ? m_insertedCells[k - own].width : row->widths[k].twips;
    const int32_t right = x + width;
    uint32_t i = 0;
    const int32_t flags = (row->flags.Find(cell, &i) ? row->flags[i].flags : 0) & 0x7F;
    // Within the walk of one table, its last entry takes the table's right border.
    const bool last = inserted ? k + 1 == total : k + 1 == own;
    uint32_t top = Given(row->top, cell), bottom = Given(row->bottom, cell);
    uint32_t leftCode = Given(row->left, cell), rightCode = Given(row->right, cell);
    // A code of 0 falls back to the table's borders. In a row right after another, the top edge
    // lies inside the table and takes t[4].
    if (!top) top = continuing ? t[4] : t[0];
    if (!bottom) bottom = t[2];
    if (!leftCode) leftCode = cell == 0 ? t[1] : t[5];
    if (!rightCode) rightCode = last ? t[3] : t[5];
    const int16_t x0 = int16_t(x), x1 = int16_t(right);
    int32_t r = 0;
    if (flags != kCellContinues) {
      if (top != kNoBorder || outLine == 0) {
        r = AddRuledLine(0, top, outLine, x0, x1);
        m_tableBorderDrawn = 1;
      }
    } else {
      r = AddCellJoin(outLine - 1, x0, x1);
    }
    if (r >= 0 && flags != kCellMergeStarts) r = AddRuledLine(1, bottom, outLine + int32_t(m_rowLines), x0, x1);
    if (r < 0) return r;

    RunAttrs record{};
    InitRunAttributes(&record);
    const uint16_t shading = cell < row->shading.count ? row->shading[cell] : 0;
    if (shading) {
      uint16_t pattern = 0;
      uint32_t colour = 0;
      DecodeColorWord(shading, &pattern, &colour);
      record.shading = uint8_t(pattern);
      record.decorationColour = colour;
    }
    for (int32_t line = outLine; line <= outLine + int32_t(m_rowLines); ++line) {
      uint32_t at = 0;
      // A cell with no left border records none where its left neighbour has already put a right
      // border, so that border is kept.
      if (!(verticalAt(line, x, &at) && leftCode == kNoBorder))
        if (r = AddRuledLine(2, leftCode, line, x0, x1); r < 0) return r;
      if (r = AddRuledLine(3, rightCode, line, x0, x1); r < 0) return r;
      if (rightCode != kNoBorder && !verticalAt(line, right, &at))
        if (r = row->verticals.InsertAt(at, {line, right}); r < 0) return r;
      const uint16_t number = uint16_t(cell + 1);
      const uint16_t* style = cellStyles ? cellStyles->At(line, number) : nullptr;
      const uint16_t* align = cellAlignments ? cellAlignments->At(line, number) : nullptr;
      record.style = style ? *style : 0xFFFF;
      const uint16_t alignment = align ? *align : kNoCellAlignment;
      // The top bit marks stored cell attributes. It is cleared for the comparison with the
      // defaults and set only in the copy; a cell equal to the defaults and without alignment is
      // not stored.
      record.flags &= ~0x80000000u;
      if (!(record == m_defaultRunAttrs) || alignment != kNoCellAlignment) {
        RunAttrs marked = record;
        marked.flags |= 0x80000000u;
        if (r = m_textStore.SetCellAttrs(line, number, marked, alignment); r < 0) return r;
      }
    }
    x = right;
  }
  // Inserted cells belong to this row alone; left in place they would be added to the next one.
  m_insertedCells.Free();
  m_ruleOriginX = 0;
  return 0;
}

// As called above, side is 0 for top, 1 for bottom, 2 for left and 3 for right. The entry is only
// collected here, in the order of the calls.
int32_t CWordConverter::AddRuledLine(uint16_t side, uint32_t code, int32_t line, int16_t xFrom, int16_t xTo) {
  return m_ruledLines.Append(RuledLineCall{m_storyKind, 0, side, code, line, xFrom, xTo});
}

int32_t CWordConverter::AddCellJoin(int32_t line, int16_t xFrom, int16_t xTo) {
  return m_ruledLines.Append(RuledLineCall{m_storyKind, 1, 0, 0, line, xFrom, xTo});
}

}  // namespace docconv
