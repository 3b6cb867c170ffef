// The paragraph output: a CP range of one story, run by run, into the output text store,
// with the page and column state of a story's start and the deferred last line end.
#include <cstring>

#include "docconv/docconv.h"
#include "sundries32/sundries32.h"
#include "wordconverter.h"

namespace docconv {

namespace {

// The character size a column's width is measured in when the layout gives none.
constexpr uint32_t kDefaultCharSize = 352;

}  // namespace

// The spacing is turned into whole characters, rounded up, and taken off the column's share of the
// line. With 40 characters, 2 columns, spacing 700 and no size given, the share is 20, the shrink
// is (700 + 351) / 352 = 2 and the width 18. A spacing wider than the share gives 0 instead of
// wrapping round. m_columnCount must not be 0.
uint16_t CWordConverter::ColumnWidth(uint32_t spacing, uint32_t charSize) const {
  const uint32_t size = charSize ? charSize : kDefaultCharSize;
  const uint32_t shrink = (spacing + size - 1) / size;
  const uint32_t share = m_lineChars / m_columnCount;
  return uint16_t(share > shrink ? share - shrink : 0);
}

void CWordConverter::ResetStory() {
  m_cellLine = m_rowLines = 0;
  m_cellCounter = 0;
  m_markSequence = 0;
  m_rowFirstLine = 0;
  m_listNumberPending = 0;
  m_savedPapxFlag = 0;
  m_savedPapx = 0;
  m_tableState = 0;
  m_ruleOriginX = 0;
  m_pendingTableOffset = 0;
  m_revisionKind = 0;
  m_eastAsianLayoutOpen = 0;
  m_endnoteCounter = 1;
  // -1 means that no line end is waiting; OutputParagraphs tests for it once its runs are done.
  m_pendingEndLine = -1;
  // 0xFFFF stands for a row whose cell count is not known yet. The paragraph properties replace it
  // with the count plus one when they meet a table definition.
  m_cellBoundaryCount = 0xFFFF;
  m_paraAlignment = -1;
}

// Page state, from the view style the section conversion left. The main text takes section 0's
// line width, columns and text flow; `firstLine` is 1 when the columns' record takes line 0.
int32_t CWordConverter::TakePageState(int32_t* firstLine) {
  COutputLayout::PageSetupRecord page{};
  COutputLayout::MarginRecord margins{};
  m_outputLayout.GetPageSetup(&page);
  m_outputLayout.GetMargins(&margins);
  // A document without sections keeps the defaults.
  if (m_storyKind != 5 && page.width != 0) {
    m_lineWidth = int32_t(page.width);
    m_pageHeight = int32_t(page.height);
    m_margins[0] = margins.margins[0];
    m_margins[1] = margins.margins[1];
    m_topMargin = margins.margins[2];
    m_bottomMargin = margins.margins[3];
    uint8_t block[82];
    m_outputLayout.GetBlock1002(block);
    m_heightMeasure = block[37];
  }
  if (m_storyKind == 0) {
    // The halving must follow the assignment above, which sets the full page width again on each
    // call that finds a page setup.
    if (margins.twoOnOne == 1) m_lineWidth /= 2;
    m_verticalText = margins.vertical;
    // The text area's left edge: the x of the page origin that drawn shapes are placed from.
    m_boxOffsetX = margins.margins[0];
    m_boxOffsetY = margins.margins[1];
    uint32_t i = 0;
    if (m_sectionLineChars.Find(0, &i)) {
      m_lineChars = m_sectionLineChars[i].value;
      if (int32_t r = m_textStore.Insert6(0, m_lineChars); r < 0) return r;
    }
    m_columnCount = 1;
    m_tenColumns = 0;
    if (m_sectionColumns.Find(0, &i)) {
      const uint16_t c = m_sectionColumns[i].value;
      m_tenColumns = c >= 9;
      // The stored value is the number of extra columns: 1 means two columns, 8 means nine. 0
      // leaves the single column set above, and 9 or more sets just m_tenColumns.
      if (c >= 1 && c <= 8) {
        if (int32_t r = m_textStore.Insert3(0, c); r < 0) return r;
        *firstLine = 1;
        m_columnCount = uint16_t(c + 1);
        m_columnsInUse = 1;
        // An absent size or spacing is passed on as 0: ColumnWidth then measures with its default
        // size, or takes nothing off the share. m_columnCount has to be set before that call,
        // which divides by it.
        COutputLayout::CharAttrsRecord chars{};
        m_outputLayout.GetCharAttrs(&chars);
        const uint16_t width =
            ColumnWidth(margins.columnSpacingValid ? margins.columnSpacing : 0, chars.present ? chars.size : 0);
        if (int32_t r = m_textStore.Insert6(0, width); r < 0) return r;
      }
    }
    m_textFlow = m_sectionTextFlow.Find(0, &i) ? uint8_t(m_sectionTextFlow[i].value) : 0;
  }
  return 0;
}

// Each round reads one run, settles which PAPX applies to it, converts its properties and sends
// its text out. outLine and cell carry the output position in and out, so a later call can go on
// where this one stopped. Both text buffers belong to the round and are freed on each way out of
// it.
int32_t CWordConverter::OutputParagraphs(int32_t* outLine, uint16_t* cell, uint32_t firstCp, uint32_t endCp) {
  uint8_t firstRun = 1, fieldDepth = 0, paraEnded = 0, counted = 0, tableMark = 0;
  RunAttrs narrow{}, wide{};
  // The two attribute sets live across runs: a run inside a field, or a lone page break, skips the
  // property step and goes out with the attributes left by an earlier run.
  InitRunAttributes(&narrow);
  InitRunAttributes(&wide);
  m_paraStartCp = firstCp;
  m_paraEndCp = endCp;
  // A call that starts at any other position continues a story and must keep the table, list and
  // pending line-end state.
  if (*outLine == 0 && *cell == 0) ResetStory();

  int32_t firstLine = 0;
  if (int32_t r = TakePageState(&firstLine); r < 0) return r;
  if (*outLine == 0) *outLine = firstLine;

  // The cell alignments and styles of the paragraphs of one table row.
  CCellValueList cellAlignments, cellStyles;
  int32_t r = 0;
  uint32_t cp = firstCp;
  while (cp < endCp) {
    void* text = nullptr;
    TextRun run{};
    if (r = m_reader.ReadRunText(int32_t(cp), &text, &run); r < 0) break;
    // An empty run would leave cp where it is and the loop would not end, so it is reported as an
    // error.
    if (run.cch == 0 || run.is16bit > 1) {
      Val_Free(text);
      r = run.cch == 0 ? DOCCONV_E_INCONSISTENT : DOCCONV_E_UNSUPPORTED;
      break;
    }
    // A run that reaches past the range is cut at its end.
    const uint32_t count = run.cch < endCp - cp ? run.cch : endCp - cp;
    // cp moves on before the run is handled, which is why the run's start is later computed as cp
    // - count.
    cp += count;
    m_paraStartFlag = 0;
    m_eastAsianLayoutFlags = 0;
    counted = 0;
    m_wideText = run.is16bit;

    // A PAPX of the run's own wins over one saved from a skipped page break. The saved one serves
    // a single run, so the flag is cleared in both cases.
    uint32_t papx = run.papxPos;
    if (papx) {
      m_savedPapxFlag = 0;
    } else if (m_savedPapxFlag) {
      papx = m_savedPapx;
      m_savedPapxFlag = 0;
    }
    m_savedPapx = papx;

    char16_t* converted = nullptr;
    const char16_t* chars = static_cast<const char16_t*>(text);
    if (!run.is16bit) {
      if (r = Val_CreateWideString(count + 1, &converted); r < 0) {
        Val_Free(text);
        break;
      }
      auto* bytes = static_cast<uint8_t*>(text);
      NormalizeNarrowRun(bytes, count);
      int n = SunSjisToWide(reinterpret_cast<const char*>(bytes), int(count), reinterpret_cast<WCHAR*>(converted),
                            int(count), 0);
      // Each byte must become exactly one character, because count measures both the CPs and the
      // converted text. A byte pair that merged into one character would return fewer and is
      // refused.
      if (n <= 0 || uint32_t(n) != count) {
        Val_Free(converted);
        Val_Free(text);
        r = DOCCONV_E_INCONSISTENT;
        break;
      }
      converted[count] = 0;
      chars = converted;
    }

    bool properties = true;
    // Character 12 alone is a page break. Outside a table it is output without converting any
    // properties.
    if (count == 1 && chars[0] == 12) {
      uint8_t inTable = 0;
      if (r = IsParagraphInTable(papx, &inTable); r < 0) {
        Val_Free(converted);
        Val_Free(text);
        break;
      }
      if (inTable) {
        // A lone page break inside a table gives no text; the next run takes its paragraph.
        m_savedPapx = papx;
        m_savedPapxFlag = 1;
        Val_Free(converted);
        Val_Free(text);
        continue;
      }
      properties = false;
    }
    if (properties) {
      m_suppressParaShading = 0;
      if (fieldDepth == 0) {
        if (papx || run.prm) {
          m_paraStartCp = cp - count;
          r = ConvertParagraphProperties(papx, *outLine, *cell, &tableMark, run.prm, &cellAlignments, &cellStyles);
          if (r >= 0 && (tableMark == 2 || tableMark == 3)) {
            if (*cell == 0) *cell = 1;
            paraEnded = 0;
            m_paraStartFlag = 1;
          }
          if (tableMark != 2) counted = 1;
          // 1 asks for a number and 2 records that it was handled, so later runs of the same
          // paragraph do not repeat it; the paragraph's end sets it back to 0.
          if (r >= 0 && m_listNumberPending == 1) {
            r = EmitListNumber(*outLine, *cell);
            m_listNumberPending = 2;
          }
        }
        if (r >= 0) {
          if (run.chpxPos) {
            r = ConvertCharacterProperties(run.chpxPos, &narrow, &wide, run.is16bit, run.prm);
          } else {
            InitRunAttributes(&narrow);
            if (!(narrow == m_defaultRunAttrs)) narrow.flags |= 0x80000000u;
            wide = narrow;
          }
        }
      }
    }
    if (r >= 0) {
      // The flags are cleared for each run while the open state lasts, so neighbouring runs that
      // have flags share one mark, and the first run without them closes it.
      if (m_eastAsianLayoutFlags && !m_eastAsianLayoutOpen) {
        const uint16_t form = (m_eastAsianLayoutFlags & 0x02) ? 0x8000 : 0;
        r = Mark(*outLine, *cell, [&] { return m_textStore.AddMarkKind12Code71(*outLine, *cell, form); });
        if (r >= 0) m_eastAsianLayoutOpen = 1;
      } else if (!m_eastAsianLayoutFlags && m_eastAsianLayoutOpen) {
        r = Mark(*outLine, *cell, [&] { return m_textStore.AddEndMark(*outLine, *cell); });
        m_eastAsianLayoutOpen = 0;
      }
    }
    if (r >= 0 && firstRun && (m_storyKind == 2 || m_storyKind == 4) && chars[0] != 2)
      r = NoteNumber(*outLine + int32_t(m_cellLine), *cell, m_footnoteNumberFormat, false, narrow, wide);
    firstRun = 0;
    if (r >= 0) r = OutputRun(chars, count, &fieldDepth, narrow, wide, outLine, cell, &paraEnded);
    Val_Free(converted);
    Val_Free(text);
    if (r < 0) break;
    if (paraEnded) {
      paraEnded = 0;
      tableMark = 0;
      // This must be taken before the cell is reset: InsertPageBreak uses it to place a break
      // behind the last text of the line just ended. The line then moves past the row's extra
      // lines, so m_rowLines = 2 advances it by 3.
      m_markSequence = uint16_t(*cell + 1);
      *cell = 0;
      *outLine += int32_t(m_rowLines) + 1;
      m_cellLine = 0;
      cellAlignments.Free();
      cellStyles.Free();
      m_listNumberPending = 0;
      m_tableMode = 0;
      m_ruleOriginX = 0;
      m_pendingTableOffset = 0;
      m_rowLines = 0;
    }
    if (counted) ++m_paragraphCount;
  }
  if (r < 0) return r;

  // The last line end was held back during the runs and is written after they all succeeded.
  // Clearing the line number keeps a following call from writing it again.
  if (m_pendingEndLine != -1) {
    const uint16_t code = (m_storyKind == 2 || m_storyKind == 4) ? 13 : 10;
    if (r = m_textStore.AppendText(m_pendingEndLine, uint16_t(m_pendingEndCell + 1), &code, m_defaultRunAttrs, 1);
        r < 0)
      return r;
    m_pendingEndLine = -1;
  }
  return 0;
}

}  // namespace docconv
