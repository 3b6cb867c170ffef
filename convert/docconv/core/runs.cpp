// The run output: one run's characters into the output text store, with Word97's control
// characters turned into output codes, marks, collected fields and deferred line ends.
#include <algorithm>
#include <cstring>

#include "docconv/docconv.h"
#include "sundries32/sundries32.h"
#include "wordconverter.h"

namespace docconv {

namespace {

// Consecutive characters of one line, cell and record go into the store in one insertion.
class TextBatch {
 public:
  explicit TextBatch(COutputTextStore* store) : store_(store) {}
  int32_t Put(int32_t line, uint16_t cell, uint16_t ch, const RunAttrs& record) {
    if (n_ && (line != line_ || cell != cell_ || !(record == record_) || n_ == kSize))
      if (int32_t r = Flush(); r < 0) return r;
    if (!n_) {
      line_ = line;
      cell_ = cell;
      record_ = record;
    }
    units_[n_++] = ch;
    return 0;
  }
  int32_t Flush() {
    if (!n_) return 0;
    uint32_t n = n_;
    n_ = 0;
    return store_->AppendText(line_, cell_, units_, record_, n);
  }

 private:
  static constexpr uint32_t kSize = 256;
  COutputTextStore* store_;
  int32_t line_ = 0;
  uint16_t cell_ = 0;
  RunAttrs record_{};
  uint16_t units_[kSize];
  uint32_t n_ = 0;
};

uint16_t Capital(uint16_t c) {
  if (SunIsLowerAscii(c)) return SunToUpperAscii(c);
  if (SunIsLowerFullWidth(c)) return SunToUpperFullWidth(c);
  return c;
}

bool IsDropped(uint16_t c) {
  return c == 0 || c == 3 || c == 4 || c == 6 || c == 10 || (c >= 15 && c <= 18) || (c >= 22 && c <= 29) || c == 31;
}

bool IsLineEnd(uint16_t c) { return c == 7 || c == 9 || c == 11 || c == 12 || c == 13 || c == 14; }

}  // namespace

int32_t CWordConverter::InsertText(int32_t line, uint16_t cell, const char16_t* text, uint32_t length,
                                   const RunAttrs& narrow, const RunAttrs& wide) {
  TextBatch batch(&m_textStore);
  for (uint32_t i = 0; i < length; ++i) {
    uint16_t c = text[i];
    if (m_smallCaps || m_allCaps) c = Capital(c);
    if (m_overrideChar) c = m_overrideChar;
    if ((c & 0xFF00) == 0xF000) c &= 0xFF;
    if (int32_t r = batch.Put(line, cell, c, c < 256 ? narrow : wide); r < 0) return r;
  }
  return batch.Flush();
}

int32_t CWordConverter::InsertCode(int32_t line, uint16_t cell, uint16_t code) {
  return m_textStore.AppendText(line, cell, &code, m_defaultRunAttrs, 1);
}

int32_t CWordConverter::NoteNumber(int32_t line, uint16_t cell, uint8_t format, bool mainText,
                                   const RunAttrs& narrow, const RunAttrs& wide) {
  char16_t text[1024] = {};
  uint32_t n = FormatNumberText(format, uint32_t(m_noteNumber) + 1, text, 1024);
  const uint16_t number = m_noteNumber;
  int32_t r = Mark(line, cell, [&] {
    return mainText ? m_textStore.AddMarkKind13Code14(line, cell, number) : m_textStore.AddMarkKind13(line, cell, number);
  });
  if (r >= 0) r = InsertText(line, cell, text, n, narrow, wide);
  if (r >= 0) r = Mark(line, cell, [&] { return m_textStore.AddEndMark(line, cell); });
  if (r >= 0) ++m_noteNumber;
  return r;
}

int32_t CWordConverter::RecordBookmarkPoints(int32_t line, uint16_t cell, int32_t offset) {
  const int64_t key = int64_t(m_cp) + m_storyCpBase;
  if (key > 0x7FFFFFFF) return 0;
  uint32_t i = 0;
  for (uint16_t sequence = 0; m_bookmarkStarts.Find(int32_t(key), sequence, &i); ++sequence) {
    if (int32_t r = m_textStore.AddTextPoint(line, cell, m_bookmarkStarts.items[i].bkf, offset); r < 0) return r;
    if (sequence == 0xFFFF) break;
  }
  return 0;
}

int32_t CWordConverter::CompletePendingLineEnd(int32_t outLine) {
  const bool pair = (m_pendingEndLine == outLine - 1 && m_tableBorderDrawn) || m_paraStartFlag || m_tableMode != 0;
  const uint16_t codes[2] = {10, 14};
  int32_t r = m_textStore.AppendText(m_pendingEndLine, uint16_t(m_pendingEndCell + 1), codes, m_defaultRunAttrs,
                                     pair ? 2 : 1);
  if (r >= 0) m_pendingEndLine = -1;
  return r;
}

// Counts field begins and ends from the start of chars; stops after the character that
// closes the outermost field. The scanned characters are added to the field text.
int32_t CWordConverter::CollectField(const char16_t* chars, uint32_t count, uint32_t* used, uint8_t* depth) {
  uint32_t i = 0;
  while (i < count) {
    const char16_t c = chars[i++];
    if (c == 19) {
      // Deeper nesting than the counter holds is no field a writer makes.
      if (*depth == 0xFF) return DOCCONV_E_UNSUPPORTED;
      ++*depth;
    } else if (c == 21 && *depth) {
      --*depth;
    }
    if (int32_t r = m_fieldText.Append(c); r < 0) return r;
    if (*depth == 0) break;
  }
  *used = i;
  return 0;
}

int32_t CWordConverter::SectionChange(int32_t* outLine, uint16_t cell, uint8_t* paraEnded, bool subdocuments) {
  uint16_t s = 0;
  const uint32_t next = m_cp + m_storyCpBase;
  const bool sectionEnds = next <= 0x7FFFFFFF && m_reader.FindSectionBreak(int32_t(next), &s);
  if (sectionEnds) {
    uint32_t i = 0;
    m_newPageSectionBreak = m_sectionNewPage.Find(s, &i) ? uint8_t(m_sectionNewPage[i].value) : 1;
    if (m_newPageSectionBreak) {
      ++*outLine;
      const int32_t line = *outLine + int32_t(m_cellLine);
      if (int32_t r = m_textStore.Insert2(line, 1); r < 0) return r;
      if (int32_t r = m_textStore.Insert5(line, s); r < 0) return r;
      m_lineChars = m_sectionLineChars.Find(s, &i) ? m_sectionLineChars[i].value : 80;
      if (int32_t r = m_textStore.Insert6(line, m_lineChars); r < 0) return r;
      // The page of the new section, from its page-layout style (a section without one keeps
      // the page it had).
      CPageLayoutStyleTable::PageSetupRecord page{uint32_t(m_lineWidth), uint32_t(m_pageHeight)};
      CPageLayoutStyleTable::MarginRecord margins{};
      const bool styled = m_pageLayoutStyles.Find(s) != nullptr;
      m_pageLayoutStyles.GetPageSetup(s, &page);
      m_pageLayoutStyles.GetMargins(s, &margins);
      if (styled) {
        m_lineWidth = int32_t(margins.twoOnOne == 1 ? page.width / 2 : page.width);
        m_pageHeight = int32_t(page.height);
        m_margins[0] = margins.margins[0];
        m_margins[1] = margins.margins[1];
        m_topMargin = margins.margins[2];
        m_bottomMargin = margins.margins[3];
        m_boxOffsetX = margins.margins[0];
        m_boxOffsetY = margins.margins[1];
        m_verticalText = margins.vertical;
      }
    }
    m_columnCount = 1;
    if (m_columnsInUse) {
      ++*outLine;
      const int32_t line = *outLine + int32_t(m_cellLine);
      if (int32_t r = m_textStore.Insert4(line, 0); r < 0) return r;
      if (int32_t r = m_textStore.Insert6(line, m_lineChars); r < 0) return r;
      m_columnsInUse = 0;
    }
    if (m_sectionColumns.Find(s, &i)) {
      const uint16_t c = m_sectionColumns[i].value;
      m_tenColumns = c >= 9;
      if (c >= 1 && c <= 8) {
        ++*outLine;
        const int32_t line = *outLine + int32_t(m_cellLine);
        if (int32_t r = m_textStore.Insert3(line, c); r < 0) return r;
        m_columnCount = uint16_t(c + 1);
        m_columnsInUse = 1;
        // One column's width as for the first section, from the margin and character records
        // of the section's page-layout style.
        CPageLayoutStyleTable::MarginRecord margins{};
        CPageLayoutStyleTable::CharAttrsRecord chars{};
        m_pageLayoutStyles.GetMargins(s, &margins);
        m_pageLayoutStyles.GetCharAttrs(s, &chars);
        const uint16_t width = ColumnWidth(margins.columnSpacingValid ? margins.columnSpacing : 0,
                                           chars.present ? chars.size : 0);
        if (int32_t r = m_textStore.Insert6(line, width); r < 0) return r;
      }
    }
    m_textFlow = m_sectionTextFlow.Find(s, &i) ? uint8_t(m_sectionTextFlow[i].value) : 0;
    m_rowFirstLine = *outLine + int32_t(m_rowLines);
  }
  bool subdocument = false;
  uint32_t at = 0;
  if (subdocuments && next <= 0x7FFFFFFF && m_subdocumentStarts.Find(int32_t(next), &at)) {
    subdocument = true;
    const int32_t line = *outLine + int32_t(m_cellLine);
    uint32_t n = 0;
    const OwnedName* name = m_subdocumentNames.Lookup(int32_t(m_subdocumentStarts[at].index));
    const char16_t* text = name ? name->name : u"";
    const uint32_t length = name ? name->length : 0;
    const RunAttrs& wide = m_defaultRunAttrs;
    int32_t r = InsertCode(line, cell, 10);
    if (r >= 0) r = Mark(line, cell, [&] { return m_textStore.AddMarkKind12Code72(line, cell); });
    if (r >= 0) r = InsertText(line, cell, text, length, wide, wide);
    if (r >= 0) r = Mark(line, cell, [&] { return m_textStore.AddEndMark(line, cell); });
    if (r >= 0) r = InsertText(line, cell, text, length, wide, wide);
    for (n = 0; r >= 0 && n < 2; ++n) r = Mark(line, cell, [&] { return m_textStore.AddEndMark(line, cell); });
    if (r >= 0) r = InsertCode(line, cell, 10);
    if (r < 0) return r;
    *paraEnded = 1;
  }
  // The break's code stands: the next paragraph keeps the break's paragraph properties.
  if (!sectionEnds && !subdocument) m_savedPapxFlag = 1;
  return 0;
}

int32_t CWordConverter::OutputRun(const char16_t* chars, uint32_t count, uint8_t* fieldDepth, RunAttrs narrow,
                                  RunAttrs wide, int32_t* outLine, uint16_t* cell, uint8_t* paraEnded) {
  uint32_t i = 0;
  int32_t r = 0;
  auto finishField = [&]() -> int32_t {
    const uint32_t collected = m_fieldText.count;
    int32_t f = ConvertField(outLine, cell);
    m_cp += collected;
    return f;
  };
  if (*fieldDepth) {
    uint32_t used = 0;
    if (r = CollectField(chars, count, &used, fieldDepth); r < 0) return r;
    if (*fieldDepth == 0)
      if (r = finishField(); r < 0) return r;
    i = used;
  }
  while (i < count) {
    const uint16_t c = chars[i];
    const int32_t line = *outLine + int32_t(m_cellLine);
    uint32_t at = 0;
    if (m_storyKind == 0 && c != 2 && (m_footnoteRefs.Find(int32_t(m_cp), &at) || m_endnoteRefs.Find(int32_t(m_cp), &at)))
      if (r = NoteNumber(line, *cell, m_footnoteNumberFormat, true, narrow, wide); r < 0) return r;

    if (c >= 32) {
      TextBatch batch(&m_textStore);
      uint32_t j = i;
      for (; j < count && chars[j] >= 32; ++j) {
        uint32_t found = 0;
        if (m_bookmarkStarts.Find(int32_t(m_cp + m_storyCpBase), 0, &found)) {
          if (r = batch.Flush(); r < 0) return r;
          if (r = RecordBookmarkPoints(line, *cell, 0); r < 0) return r;
        }
        ++m_cp;
        uint16_t ch = chars[j];
        if (m_smallCaps || m_allCaps) ch = Capital(ch);
        RunAttrs n = narrow, w = wide;
        if (m_eastAsianLayoutFlags && j + 1 == count) n.spacing = w.spacing = 0;
        if (m_overrideChar) ch = m_overrideChar;
        if ((ch & 0xFF00) == 0xF000) ch &= 0xFF;
        if (r = batch.Put(line, *cell, ch, ch < 256 ? n : w); r < 0) return r;
      }
      if (r = batch.Flush(); r < 0) return r;
      i = j;
      continue;
    }

    if (c == 19) {
      m_fieldText.count = 0;
      uint32_t used = 0;
      if (r = CollectField(chars + i, count - i, &used, fieldDepth); r < 0) return r;
      if (*fieldDepth == 0)
        if (r = finishField(); r < 0) return r;
      i += used;
      continue;
    }
    ++i;
    if (c == 20 || c == 21) continue;

    if (!IsLineEnd(c)) {
      if (r = RecordBookmarkPoints(line, *cell, 0); r < 0) return r;
      const uint32_t cp = m_cp++;
      if (IsDropped(c)) continue;
      switch (c) {
        case 1:
        case 8: {
          if (!m_drawingEnabled) break;
          uint16_t last = 0xFFFF, frames = 0, anchor = 0;
          // The anchors and the shape order are keyed by the document's CP, a note's text included.
          const uint32_t at = cp + m_storyCpBase;
          if (r = ObjectFailure(EmitObjectAtCp(c, at, m_pictureLocation, &last, &frames, &anchor), at); r < 0) return r;
          for (uint32_t k = 0; last != 0xFFFF && k < frames && k <= last; ++k) {
            const uint32_t frame = last - frames + 1 + k;
            r = Mark(*outLine, *cell,
                     [&] { return m_textStore.AddMarkKind14(*outLine, *cell, frame | uint32_t(anchor) << 16, 0); });
            if (r < 0) return r;
          }
          break;
        }
        case 2: {
          uint8_t format = 0;
          bool numbered = false;
          uint32_t found = 0;
          if (m_storyKind == 0) {
            if (m_footnoteRefs.Find(int32_t(cp), &found)) {
              format = m_footnoteNumberFormat;
              numbered = true;
            } else if (m_endnoteRefs.Find(int32_t(cp), &found)) {
              ++m_endnoteCounter;
              format = m_endnoteNumberFormat;
              numbered = true;
            }
          } else if (m_storyKind == 2) {
            uint32_t ref = m_noteStoryIndex < m_footnoteRefSlots.count ? m_footnoteRefSlots[m_noteStoryIndex] : 0;
            ++m_noteStoryIndex;
            if (ref <= 0x7FFFFFFF && m_footnoteRefs.Find(int32_t(ref), &found)) {
              format = m_footnoteNumberFormat;
              numbered = true;
            }
          } else if (m_storyKind == 4) {
            ++m_endnoteCounter;
            format = m_endnoteNumberFormat;
            numbered = true;
          }
          if (numbered)
            if (r = NoteNumber(line, *cell, format, m_storyKind == 0, narrow, wide); r < 0) return r;
          break;
        }
        case 5: {
          uint32_t found = 0;
          if (!m_annotations.Find(cp, &found)) break;
          uint8_t plain = 1;
          if (r = IsPlainParagraphBoundary(m_paraStartCp, &plain); r < 0) return r;
          if (plain) {
            const uint16_t number = m_commentCounter++;
            RunAttrs red = m_defaultRunAttrs;
            red.colour = 0x000000FF;
            red.flags = 0x80000000u;
            r = Mark(line, *cell, [&] { return m_textStore.AddMarkKind13Code25(line, *cell, number); });
            if (r >= 0) r = InsertText(line, *cell, u"\u203B", 1, red, red);
            if (r >= 0) r = Mark(line, *cell, [&] { return m_textStore.AddEndMark(line, *cell); });
          } else {
            r = m_commentRanges.InsertOrReplace(CommentRange{int32_t(cp), 1});
          }
          if (r < 0) return r;
          break;
        }
        case 30:
          if (r = InsertText(line, *cell, u"-", 1, m_defaultRunAttrs, m_defaultRunAttrs); r < 0) return r;
          break;
        default:
          break;
      }
      continue;
    }

    // Characters that end or break a line.
    if (c == 7) {
      m_listNumberPending = 0;
      ++m_cellCounter;
      if (m_cellCounter == m_cellBoundaryCount) {
        *paraEnded = 1;
        m_cellCounter = 0;
        m_cellBoundaryCount = 0xFFFF;
      }
    } else if (c == 13) {
      if (*paraEnded) ++*outLine;
      m_listNumberPending = 0;
    }
    if (c != 7 && c != 9 && c != 11 && c != 13 && m_paraAlignment != -1)
      if (r = m_textStore.Insert1(*outLine + 1, uint16_t(m_paraAlignment)); r < 0) return r;
    m_paraAlignment = -1;
    if (m_pendingEndLine != -1 && c != 9 && !(c == 7 && !*paraEnded))
      if (r = CompletePendingLineEnd(*outLine); r < 0) return r;
    if (c != 7 && c != 9 && !(c == 13 && m_tableMode == 1)) *paraEnded = 1;
    if ((c == 13 && m_suppressParaShading) || (c == 11 && m_tableMode != 0)) *paraEnded = 0;

    const int32_t here = *outLine + int32_t(m_cellLine);
    if (r = RecordBookmarkPoints(here, *cell, c == 13 && m_tableMode == 0 ? 1 : 0); r < 0) return r;
    ++m_cp;
    uint16_t code = 0;
    switch (c) {
      case 9: code = 9; break;
      case 11: code = 16; break;
      case 12: {
        uint16_t s = 0;
        const uint32_t next = m_cp + m_storyCpBase;
        if (next > 0x7FFFFFFF || !m_reader.FindSectionBreak(int32_t(next), &s)) code = 12;
        break;
      }
      case 13: code = m_tableMode == 1 ? 10 : 0; break;
      case 14: code = m_tenColumns ? 10 : 11; break;
      default: break;
    }
    if (code)
      if (r = InsertCode(here, *cell, code); r < 0) return r;
    if (c == 13) {
      if (m_tableMode != 0) {
        m_rowLines = std::max(m_rowLines, m_cellLine);
      } else {
        m_pendingEndLine = *outLine;
        m_pendingEndCell = *cell;
      }
    } else if (c == 7) {
      if (m_storyKind == 1) {
        if (*paraEnded)
          if (r = InsertCode(here, *cell, 10); r < 0) return r;
      } else {
        ++*cell;
        m_cellLine = 0;
        if (*paraEnded)
          for (uint32_t k = 0; k <= m_rowLines; ++k)
            if (r = InsertCode(*outLine + int32_t(k), *cell, 14); r < 0) return r;
      }
    } else if (c == 12) {
      if (!code) {
        m_pendingEndLine = *outLine;
        m_pendingEndCell = *cell;
      }
      if (r = SectionChange(outLine, *cell, paraEnded); r < 0) return r;
    }
  }
  return r;
}

}  // namespace docconv
