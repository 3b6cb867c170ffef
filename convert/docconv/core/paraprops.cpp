// The paragraph properties of one Word97 paragraph into the position tables of the output
// line: four sources in turn (the PAPX, the piece's prm, the list level, a huge PAPX), each
// walked once for the table state and once for its actions.
#include <cstring>

#include "datastream.h"
#include "docconv/docconv.h"
#include "tablerow.h"
#include "units.h"
#include "wordconverter.h"

namespace docconv {

namespace {

// Reads a little-endian signed word: the bytes FE FF give -2.
int16_t I16(const uint8_t* p) { return int16_t(p[0] | p[1] << 8); }

// Paragraph sprms.
constexpr uint16_t kPJc = 0x2403, kPFKeep = 0x2405, kPFKeepFollow = 0x2406, kPFPageBreakBefore = 0x2407;
constexpr uint16_t kPFInTable = 0x2416, kPFTtp = 0x2417, kPFAutoSpaceDE = 0x2437, kPFAutoSpaceDN = 0x2438;
constexpr uint16_t kPIlvl = 0x260A, kSBkc = 0x3009, kPShd = 0x442D, kPWAlignFont = 0x4439, kPIstd = 0x4600;
constexpr uint16_t kPIlfo = 0x460B, kSCcolumns = 0x500B, kPDyaLine = 0x6412, kPBrcTop = 0x6424;
constexpr uint16_t kPBrcLeft = 0x6425, kPBrcBottom = 0x6426, kPBrcRight = 0x6427, kPHugePapx = 0x6646;
constexpr uint16_t kPDxaRight = 0x840E, kPDxaLeft = 0x840F, kPDxaLeft1 = 0x8411, kPDxaAbs = 0x8418;
constexpr uint16_t kPDyaBefore = 0xA413, kPDyaAfter = 0xA414, kPChgTabsPapx = 0xC60D;
// Table sprms that the boundary scanner looks for.
constexpr uint16_t kTFCantSplit = 0x3403, kTDyaRowHeight = 0x9407, kTDxaGapHalf = 0x9602;
constexpr uint16_t kTTableBorders = 0xD605, kTDefTable = 0xD608, kTSetBrc = 0xD620;

// Indent and spacing flags of one call.
constexpr uint8_t kIndentSides = 1, kIndentFirst = 2, kSpaceBefore = 1, kSpaceAfter = 2;

// Space before or after: hundredths of a millimetre, a negative value halved, bit 31 set.
uint32_t SpaceValue(const Sprm& s) {
  // The operand is in twips, and five times that is what the conversion takes: one inch, 1440
  // twips, goes in as 7200. Bit 31 is set even on a zero value, so a space of 0 can be told from
  // none.
  int32_t v = ConvUnits254Per720(int16_t(OperandU16(s)) * 5);
  if (v < 0) v >>= 1;
  return uint32_t(v) | 0x80000000u;
}

}  // namespace

// Prefers the modifiers stored for the piece and otherwise expands the prm itself into the
// caller's buffer. Either way the caller frees nothing, but the buffer has to outlive the use of
// the returned pointer. A length of 0 means that there is nothing to apply.
void CWordConverter::PieceGrpprl(uint16_t prm, const uint8_t** bytes, uint32_t* length, uint8_t built[3]) {
  m_reader.FindGrpprl(prm, length, bytes);
  if (*bytes && *length) return;
  uint16_t n = 0;
  MakePrmGrpprl(prm, &n, built);
  *bytes = built;
  *length = n;
}

// Only a low byte of 10 is expanded, to a justification sprm with the high byte as its operand:
// 0x010A becomes 03 24 01. For other values the length is 0 and the buffer stays untouched.
void MakePrmGrpprl(uint16_t prm, uint16_t* length, uint8_t out[3]) {
  *length = 0;
  if ((prm & 0xFF) != 10) return;
  out[0] = uint8_t(kPJc);
  out[1] = uint8_t(kPJc >> 8);
  out[2] = uint8_t(prm >> 8);
  *length = 3;
}

// The list is ordered by line key and then by cell. On a miss the index is the place where the
// pair belongs, which Put relies on to keep that order.
bool CCellValueList::Find(int32_t key, uint16_t cell, uint32_t* index) const {
  return Bisect(
      *this,
      [&](const CellValue& v) {
        int c = Compare(v.key, key);
        return c ? c : Compare(v.cell, cell);
      },
      index);
}

// A pair has one value at most; a second Put for the same line and cell replaces the first.
int32_t CCellValueList::Put(int32_t key, uint16_t cell, uint16_t value) {
  uint32_t i = 0;
  if (Find(key, cell, &i)) {
    items[i].value = value;
    return 0;
  }
  return InsertAt(i, CellValue{key, cell, value});
}

// The pointer leads into the list's own storage, so use it before the list is changed or freed.
const uint16_t* CCellValueList::At(int32_t key, uint16_t cell) const {
  uint32_t i = 0;
  return Find(key, cell, &i) ? &items[i].value : nullptr;
}

// Holds what the four sources say about one paragraph until the last has been read. Properties
// kept here can be overridden by a later source, and the indents can be combined before they are
// written.
struct CWordConverter::ParaWork {
  // 0xFFFF means that no source gave an alignment.
  uint16_t alignment = 0xFFFF;
  uint16_t left = 0, right = 0, first = 0;
  uint8_t indentFlags = 0, spacingFlags = 0;
  uint8_t huge = 0;
  uint32_t hugeOffset = 0;
  ListLevelRecord list{};  // not owned: the list table's record
  uint8_t listState = 0;   // 0 none, 1 list level found, 2 the style's list
  uint16_t styleIlfo = 0;
  uint8_t styleIlvl = 0;
  TableRowState row;
};

// On success the caller owns the block and frees it. On failure a partly read block is freed here
// and both results are cleared, so the caller has nothing to release.
int32_t CWordConverter::ReadHugePapx(uint32_t offset, void** grpprl, uint16_t* length) {
  *grpprl = nullptr;
  *length = 0;
  int32_t r = m_data.ReadDataBlock(offset, grpprl, length);
  if (r < 0) {
    if (*grpprl) Val_Free(*grpprl);
    *grpprl = nullptr;
    *length = 0;
  }
  return r;
}

// A break can be asked for by both the style and the paragraph itself; the line list lets just the
// first through. The character goes at the end of the line before, so outLine must not be 0, which
// both callers check.
int32_t CWordConverter::InsertPageBreak(int32_t outLine) {
  uint32_t i = 0;
  if (m_pageBreakLines.Find(outLine, &i)) return 0;
  if (int32_t r = m_pageBreakLines.InsertAt(i, LineFlag{outLine, 1}); r < 0) return r;
  const uint16_t pageBreak = 12;
  return m_textStore.AppendText(outLine - 1, uint16_t(m_markSequence + 1), &pageBreak, m_defaultRunAttrs, 1);
}

// Applies one sprm. Most go straight into the position tables, while alignment, indents and list
// data wait in the work record for ConvertParagraphProperties. Codes not handled here are passed
// on as table sprms.
int32_t CWordConverter::ApplyParagraphSprm(const Sprm& s, uint8_t phase, int32_t outLine, ParaWork* w,
                                           uint8_t* tableMark) {
  // Several properties belong to paragraphs outside table cells (the row-end paragraph is one).
  const bool outsideCells = m_tableState == 0 || m_cellCounter == uint16_t(m_cellBoundaryCount - 1);
  // The four sides share this step. Code 0x00020104 looks up colour index 2 and maps the pair 1
  // and 4 to a style. kNoBorder is written too, as style 1 with colour 0, rather than skipped.
  auto border = [&](int32_t (CTextPositionTables::*side)(int32_t, uint16_t, uint16_t, int32_t)) -> int32_t {
    const uint32_t code = OperandU32(s);
    uint16_t style = 1;
    uint32_t colour = 0;
    if (code != kNoBorder) {
      colour = ColorIndexToRGB((code >> 16) & 0xFF);
      style = MapStyleCodeBySize((code >> 8) & 0xFF, code & 0xFF);
    }
    if (int32_t r = m_textStore.SetBorderMode(outLine, 1); r < 0) return r;
    return (m_textStore.*side)(outLine, style, 100, int32_t(colour));
  };
  const uint8_t b = OperandU8(s);
  switch (s.code) {
    case kPJc: w->alignment = MapKindCodeTo123(b); return 0;
    case kPFKeep: return m_textStore.InsertCode44(outLine, 1);
    case kPFKeepFollow: return m_textStore.InsertCode96(outLine, 1);
    case kPFPageBreakBefore: return outLine != 0 ? InsertPageBreak(outLine) : 0;
    case kPFInTable:
      if (m_tableState == 0) m_tableState = 1;
      *tableMark = 2;
      // Paragraph shading that follows in the same paragraph is ignored from here on.
      // OutputParagraphs clears the flag before it converts the next properties.
      m_suppressParaShading = 1;
      return 0;
    case kPFTtp:
      if (m_tableState == 1) m_tableState = 2;
      return 0;
    case kPFAutoSpaceDE: return m_textStore.InsertCode55(outLine, 0);
    case kPFAutoSpaceDN: return m_textStore.InsertCode56(outLine, 0);
    case kPIlvl: ApplyListLevel(b, &w->list); return 0;
    case kPIlfo: return ApplyListOverride(OperandU16(s), &w->list, &w->listState);
    case kSBkc: m_newPageSectionBreak = b != 0; return 0;
    case kPShd: {
      if (m_suppressParaShading) return 0;
      uint16_t pattern = 0;
      uint32_t foreground = 0, background = 0;
      DecodeColorWord2(OperandU16(s), &pattern, &foreground, &background);
      // The pattern and foreground pair, then the background colour, as the style records
      // have them (their presence words 17 and 13).
      if (int32_t r = m_textStore.SetShadingColours(outLine, pattern, int32_t(foreground)); r < 0) return r;
      return m_textStore.SetShadingPattern(outLine, int32_t(background));
    }
    case kPWAlignFont: {
      const uint16_t v = OperandU16(s);
      const uint16_t code = v == 0 ? 2 : v == 1 ? 1 : (v == 2 || v == 3) ? 0 : 1;
      return m_textStore.InsertCode23(outLine, code);
    }
    case kPIstd:
      m_paraStyle = OperandU16(s);
      return m_textStore.InsertCode0(outLine, m_paraStyle);
    case kSCcolumns: {
      const uint16_t columns = OperandU16(s);
      if (columns >= 9) return 0;
      if (int32_t r = m_textStore.Insert3(m_lastParagraphLine, columns); r < 0) return r;
      return m_textStore.Insert4(outLine + 1, 0);
    }
    case kPDyaLine: {
      if (!outsideCells || s.length < 4) return 0;
      const int16_t dyaLine = I16(s.operand), multiple = I16(s.operand + 2);
      if (dyaLine == 0) return 0;
      uint32_t kind = 9, value = 0;
      // A negative height or a zero multiple makes this an absolute height, kind 8, with the sign
      // dropped. Otherwise it is a multiple of 240 twips in thousandths, kind 9: 360 gives 1500,
      // and anything above 480 is held at 2000.
      if (dyaLine < 0 || multiple == 0) {
        kind = 8;
        value = uint32_t(ConvUnits254Per720((dyaLine < 0 ? -int32_t(dyaLine) : dyaLine) * 5));
      } else {
        value = uint32_t(dyaLine) * 1000 / 240;
        if (value > 2000) value = 2000;
      }
      if (value == 0) return 0;
      // The kind sits in the low half and the value in the high half, so 1500 with kind 9 is
      // 0x05DC0009.
      const int32_t word = int32_t(kind | (value & 0xFFFF) << 16);
      return m_textStore.InsertCode32(outLine, word, word);
    }
    case kPBrcTop: return border(&CTextPositionTables::SetTopBorder);
    case kPBrcLeft: return border(&CTextPositionTables::SetLeftBorder);
    case kPBrcBottom: return border(&CTextPositionTables::SetBottomBorder);
    case kPBrcRight: return border(&CTextPositionTables::SetRightBorder);
    // The offset is just noted here; the block is read in the fourth phase, after the list level,
    // so its properties have the last word.
    case kPHugePapx:
      w->huge = 1;
      w->hugeOffset = OperandU32(s);
      return 0;
    case kPDxaRight:
    case kPDxaLeft:
      // The list level supplies indents only where the paragraph's own sources gave none.
      if (phase == 3 && w->indentFlags) return 0;
      if (!outsideCells) return 0;
      (s.code == kPDxaLeft ? w->left : w->right) = uint16_t(ConvTwipsToHundredthMm(int16_t(OperandU16(s))));
      w->indentFlags |= kIndentSides;
      return 0;
    case kPDxaLeft1:
      // This looks at the first-line bit alone: a list level may still supply the first-line
      // indent when the paragraph gave just its sides.
      if (phase == 3 && (w->indentFlags & kIndentFirst)) return 0;
      w->first = uint16_t(ConvTwipsToHundredthMm(int16_t(OperandU16(s))));
      w->indentFlags |= kIndentFirst;
      return 0;
    case kPDxaAbs:
      m_pendingTableOffset = int16_t(OperandU16(s));
      m_ruleOriginX = m_leftMargin;
      return 0;
    case kPDyaBefore:
      if (!outsideCells) return 0;
      w->spacingFlags |= kSpaceBefore;
      return m_textStore.InsertCode34(outLine, int32_t(SpaceValue(s)));
    case kPDyaAfter:
      if (!outsideCells) return 0;
      w->spacingFlags |= kSpaceAfter;
      return m_textStore.InsertCode35(outLine, int32_t(SpaceValue(s)));
    case kPChgTabsPapx: {
      if (!outsideCells) return 0;
      // Length byte, the deletion list (passed over), the addition list; each bounded by
      // the operand.
      const uint8_t* p = s.operand;
      const uint32_t n = s.length;
      uint32_t at = 1;
      if (at >= n) return 0;
      // Skips the deletion count and its two-byte entries. With one deletion, at goes from 1 to 4,
      // the byte that holds the number of added tabs.
      at += 1 + 2u * p[at];
      if (at >= n) return 0;
      const uint32_t added = p[at++];
      TabStops tabs{};
      tabs.first = 1;
      uint16_t count = 0;
      // Stops at 32 stops or where the operand ends, even if the stated count is higher.
      for (uint32_t i = 0; i < added && count < 32 && at + 2 * i + 2 <= n; ++i)
        tabs.positions[count++] = uint16_t(ConvTwipsToHundredthMm(I16(p + at + 2 * i)));
      if (!count) return 0;
      tabs.count = count;
      return m_textStore.InsertCode42(outLine, tabs);
    }
    default: return ApplyTableSprm(s, phase, &w->row, tableMark);
  }
}

// Runs the four sources in turn through ApplyParagraphSprm and then writes the collected
// alignment, table row, spacing, indents and style. Since later phases run last, their values
// replace earlier ones, except that list indents give way to the paragraph's own. tableMark keeps
// its incoming value unless a sprm or the end of a row changes it, and it may be null.
int32_t CWordConverter::ConvertParagraphProperties(uint32_t papxPos, int32_t outLine, uint16_t cellNumber,
                                                   uint8_t* tableMark, uint16_t prm, CCellValueList* cellAlignments,
                                                   CCellValueList* cellStyles) {
  uint8_t noMark = 0;
  if (!tableMark) tableMark = &noMark;
  m_paraStyle = 0;
  m_newPageSectionBreak = 1;
  m_tableMode = 0;
  m_tableBorderDrawn = 0;
  ParaWork w;
  int32_t r = 0;

  for (uint8_t phase = 1; phase <= 4 && r >= 0; ++phase) {
    void* owned = nullptr;
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    uint8_t built[7];
    if (phase == 1) {
      if (!papxPos) continue;
      if (r = m_reader.ReadPapx(papxPos, &length, &owned); r < 0) break;
      // A PAPX starts with the two-byte style index; a shorter one has neither style nor sprms and
      // is passed over.
      if (length < 2) {
        Val_Free(owned);
        continue;
      }
      bytes = static_cast<const uint8_t*>(owned);
      m_paraStyle = uint16_t(bytes[0] | bytes[1] << 8);
      bytes += 2;
      length -= 2;
      // The style's list is a fallback: a list override among the paragraph's own sprms can still
      // change listState before phase 3 reads it.
      if (const StyleListRef* ref = m_styleListRef.Lookup(m_paraStyle)) {
        w.styleIlfo = ref->ilfo;
        w.styleIlvl = ref->ilvl;
        w.listState = 2;
      }
      if (outLine != 0 && m_stylePageBreakBefore.Lookup(m_paraStyle))
        if (r = InsertPageBreak(outLine); r < 0) {
          Val_Free(owned);
          break;
        }
    } else if (phase == 2) {
      if (!prm) continue;
      PieceGrpprl(prm, &bytes, &length, built);
    } else if (phase == 3) {
      if (w.listState == 1) {
        bytes = w.list.grpprl;
        length = w.list.grpprlLength;
      } else if (w.listState == 2) {
        // Builds a level sprm followed by an override sprm, as if the paragraph had named the list
        // itself. Level 1 of override 5 gives 0A 26 01 0B 46 05 00.
        const uint8_t b[7] = {uint8_t(kPIlvl), uint8_t(kPIlvl >> 8), w.styleIlvl, uint8_t(kPIlfo),
                              uint8_t(kPIlfo >> 8), uint8_t(w.styleIlfo), uint8_t(w.styleIlfo >> 8)};
        std::memcpy(built, b, sizeof b);
        bytes = built;
        length = sizeof b;
      }
    } else {
      if (!w.huge) break;
      uint16_t n = 0;
      if (r = ReadHugePapx(w.hugeOffset, &owned, &n); r < 0) break;
      bytes = static_cast<const uint8_t*>(owned);
      length = n;
    }

    // The table state and cell count have to be known before any action runs, because
    // ApplyParagraphSprm uses both to tell whether it is inside a cell, and the table definition
    // may come after the sprms that depend on it.
    for (CGrpprlWalk scan(bytes, length);;) {
      Sprm s;
      if (!scan.Next(&s)) break;
      uint8_t cells = 0;
      if (s.code == kPFInTable && m_tableState == 0) m_tableState = 1;
      if (s.code == kTDefTable && TableCellCount(s, &cells)) m_cellBoundaryCount = uint16_t(cells + 1);
    }
    for (CGrpprlWalk walk(bytes, length); r >= 0;) {
      Sprm s;
      if (!walk.Next(&s)) break;
      r = ApplyParagraphSprm(s, phase, outLine, &w, tableMark);
    }
    // The sprms' operands point into this block, so it is freed after both walks. Bytes from the
    // piece or the list are not owned and leave the pointer null.
    if (owned) Val_Free(owned);
  }

  // The row's lines and attributes: a cell paragraph's come from the cell lists.
  const uint16_t cell = cellNumber ? cellNumber : 1;
  const int32_t cellKey = outLine + int32_t(m_cellLine);
  if (r >= 0 && w.alignment != 0xFFFF) {
    // Inside a row the alignment is held back in the cell list, which OutputTableRow receives when
    // the row is complete. Elsewhere it goes to the line at once.
    if (m_tableState == 1 || m_tableState == 2) {
      if (cellAlignments) r = cellAlignments->Put(cellKey, cell, w.alignment);
    } else {
      r = m_textStore.Insert1(outLine, w.alignment);
      m_paraAlignment = int16_t(w.alignment);
    }
  }
  if (r >= 0) {
    // The row is complete when the counter reaches its last boundary: three cells give a boundary
    // count of 4, and the counter is then 3. The 0xFFFF test keeps an unknown cell count from
    // matching.
    if (m_cellBoundaryCount != 0xFFFF && m_tableState != 3 && m_cellCounter == uint16_t(m_cellBoundaryCount - 1))
      m_tableState = 3;
    if (m_tableState == 3) r = OutputTableRow(outLine, &w.row, cellAlignments, cellStyles);
  }
  if (r >= 0) {
    // If just one of the two spaces was given, the other is written as an explicit 0 with its
    // presence bit set.
    if (w.spacingFlags == kSpaceBefore)
      r = m_textStore.InsertCode35(outLine, int32_t(0x80000000u));
    else if (w.spacingFlags == kSpaceAfter)
      r = m_textStore.InsertCode34(outLine, int32_t(0x80000000u));
  }
  // The first-line indent is stored relative to the left one and becomes absolute here. Left 1000
  // and first -500, held as 65036, add up to 500 in 16 bits. With sides alone, the first line
  // starts at the left indent.
  if (r >= 0 && w.indentFlags) {
    if (w.indentFlags == (kIndentSides | kIndentFirst))
      w.first = uint16_t(w.left + w.first);
    else if (w.indentFlags == kIndentSides)
      w.first = w.left;
    // The first word has a 1 in its low half and the left indent above it, so 1000 gives
    // 0x03E80001. The second holds the right indent low and the first-line indent high.
    r = m_textStore.InsertCode38(outLine, int32_t(1u | uint32_t(w.left) << 16),
                                 int32_t(uint32_t(w.right) | uint32_t(w.first) << 16), w.right);
  }
  if (r >= 0 && *tableMark) {
    if (*tableMark == 2) m_tableMode = 1;
    if (m_cellCounter == uint16_t(m_cellBoundaryCount - 1)) *tableMark = 3;
  }
  if (m_storyKind != 0 && m_storyKind != 5) m_tableMode = 0;
  if (r >= 0) {
    m_paraStyleSmallCaps = m_paraStyleCaps = 0;
    if (m_paraStyle != 0) {
      // A cell's style waits in the list under its line and cell, like its alignment; the row-end
      // paragraph and text outside tables set the line's style directly.
      const bool inCell = m_tableState != 0 && m_cellCounter != uint16_t(m_cellBoundaryCount - 1);
      if (inCell) {
        if (cellStyles) r = cellStyles->Put(cellKey, cell, m_paraStyle);
      } else {
        r = m_textStore.InsertCode0(outLine, m_paraStyle);
      }
      if (const StyleByte* v = m_styleSmallCaps.Lookup(m_paraStyle)) m_paraStyleSmallCaps = v->value;
      if (const StyleByte* v = m_styleCaps.Lookup(m_paraStyle)) m_paraStyleCaps = v->value;
    }
  }
  // Set after the phases, so a column sprm handled above still sees the line of an earlier
  // paragraph.
  if (prm) m_lastParagraphLine = outLine;
  return r;
}

// Looks at the paragraph at cp and at the next one that has a PAPX before m_paraEndCp. The
// boundary is plain unless either carries table properties or a border that touches it. If no
// second paragraph turns up, the first decides alone.
int32_t CWordConverter::IsPlainParagraphBoundary(uint32_t cp, uint8_t* plain) {
  *plain = 1;
  // The PAPX and the piece's modifiers of one paragraph; `next` tells the second paragraph.
  auto scan = [&](uint32_t papxPos, uint16_t prm, bool next) -> int32_t {
    auto look = [&](const uint8_t* bytes, uint32_t length) {
      for (CGrpprlWalk walk(bytes, length); *plain;) {
        Sprm s;
        if (!walk.Next(&s)) break;
        switch (s.code) {
          // Besides clearing the result, this leaves paragraph shading suppressed for the caller,
          // whichever of the two paragraphs is in the table.
          case kPFInTable: m_suppressParaShading = 1; [[fallthrough]];
          case kPFTtp:
          case kTFCantSplit:
          case kTDyaRowHeight:
          case kTDxaGapHalf:
          case kTTableBorders:
          case kTDefTable:
          case kTSetBrc: *plain = 0; break;
          case kPBrcLeft:
          case kPBrcBottom:
          case kPBrcRight:
            // The first paragraph's left, bottom and right borders count, but of the second just
            // the top one, which lies on the shared edge.
            if (!next) *plain = 0;
            break;
          case kPBrcTop:
            if (next) *plain = 0;
            break;
          default: break;
        }
      }
    };
    if (papxPos) {
      void* papx = nullptr;
      uint32_t length = 0;
      if (int32_t r = m_reader.ReadPapx(papxPos, &length, &papx); r < 0) return r;
      // The first two bytes are the style index, not a sprm, so the walk starts behind them.
      if (length > 2) look(static_cast<const uint8_t*>(papx) + 2, length - 2);
      Val_Free(papx);
    }
    // Once the PAPX has settled the answer, the piece's modifiers cannot change it and are not
    // fetched.
    if (prm && *plain) {
      uint32_t length = 0;
      const uint8_t* bytes = nullptr;
      uint8_t built[3];
      PieceGrpprl(prm, &bytes, &length, built);
      look(bytes, length);
    }
    return 0;
  };
  // The runs' records are enough here: their texts are not looked at. A CP without a run
  // ends the look.
  auto read = [&](TextRun* run) {
    // FindRun takes a signed position, so a larger CP is turned away before the cast. An empty run
    // also ends the look, as it would not move cp on.
    if (cp > 0x7FFFFFFF || !m_reader.FindRun(int32_t(cp), run) || run->cch == 0) return false;
    cp += run->cch;
    return true;
  };
  TextRun run{};
  if (!read(&run)) return 0;
  if (int32_t r = scan(run.papxPos, run.prm, false); r < 0 || !*plain) return r;
  // Runs without a PAPX are taken as part of the first paragraph and passed over; the first run
  // that has one starts the second.
  while (cp < m_paraEndCp && read(&run))
    if (run.papxPos) return scan(run.papxPos, run.prm, true);
  return 0;
}

}  // namespace docconv
