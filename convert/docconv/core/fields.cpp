// Fields: by the keyword of the collected field's code, a hyperlink, page number or file name
// mark around the result, a symbol character, a phonetic guide, an over-under or enclosed
// character layout from an equation, or the result text alone. The field text is outside
// input: every read past a keyword or a switch is bounded by the field's length.
#include <algorithm>
#include <cstring>

#include "docconv/docconv.h"
#include "text.h"
#include "units.h"
#include "wordconverter.h"

namespace docconv {

namespace {

// The full-width space U+3000 separates parts of a field code just as the ASCII space does; tabs
// do not count.
bool IsBlank(char16_t c) { return c == 0x20 || c == 0x3000; }

}  // namespace

// Takes a zero-terminated decimal number, or hexadecimal after 0x, and keeps the low 16 bits.
// "0x1F" gives 15 * 1 + 1 * 16 = 31; an empty text gives 0.
uint16_t ParseFieldNumber(const char16_t* text) {
  uint32_t n = 0;
  while (text[n]) ++n;
  const bool hex = n >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X');
  const uint32_t first = hex ? 2 : 0, base = hex ? 16 : 10;
  uint32_t value = 0, scale = 1;
  // Digits are read from the last character backwards, so the first character that is no digit
  // ends the number from the left: "a12" gives 12, while "12a" gives 0.
  for (uint32_t i = n; i > first; --i) {
    const char16_t c = text[i - 1];
    uint32_t digit = 0;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (hex && (c | 0x20) >= u'a' && (c | 0x20) <= u'f')
      digit = uint32_t((c | 0x20) - u'a' + 10);
    else
      break;
    value += digit * scale;
    scale *= base;
  }
  return uint16_t(value);
}

// The test also holds for every character above 255, so callers first make sure that the character
// is below 256; a wide character would be blanked too.
void BlankHighByteChar(char16_t* c) {
  if (*c >= 128) *c = 0x20;
}

// Reads behind the end give 0, so callers can look ahead at fixed distances without a bound of
// their own.
char16_t CWordConverter::FieldChar(uint32_t i) const { return i < m_fieldText.count ? m_fieldText[i] : 0; }

// A missing character gives the text's length, not an error value; callers compare the result with
// their own end before using it as an index.
uint32_t CWordConverter::FindFieldChar(uint32_t from, char16_t c) const {
  for (uint32_t i = from; i < m_fieldText.count; ++i)
    if (m_fieldText[i] == c) return i;
  return m_fieldText.count;
}

// An exact, case-sensitive comparison that stops at the end of `text`, whatever follows it in the
// field.
bool CWordConverter::FieldTextAt(uint32_t at, const char16_t* text) const {
  for (uint32_t k = 0; text[k]; ++k)
    if (FieldChar(at + k) != text[k] || at + k >= m_fieldText.count) return false;
  return true;
}

// The end of the field code: its first separator or end.
uint32_t CWordConverter::FieldCodeEnd() const {
  // Starts behind the character that opens the field. Nesting is not tracked here: the first 20 or
  // 21 counts, whichever field it belongs to.
  for (uint32_t i = 1; i < m_fieldText.count; ++i)
    if (m_fieldText[i] == 20 || m_fieldText[i] == 21) return i;
  return m_fieldText.count;
}

int32_t CWordConverter::PutFieldChar(int32_t outLine, uint16_t cell, uint16_t c, const RunAttrs& record) {
  // Callers pass the line without the offset of the current paragraph inside its table cell; it is
  // added here, so adding it beforehand would count it twice.
  const int32_t line = outLine + int32_t(m_cellLine);
  return m_textStore.AppendText(line, cell, &c, record, 1);
}

// A character of a result or an equation: the override and private-use rules, blanks for high
// single-byte characters.
int32_t CWordConverter::PutResultChar(int32_t outLine, uint16_t cell, char16_t c, const RunAttrs& narrow,
                                      const RunAttrs& wide) {
  // The override comes first, so the replacement goes through the two rules below as well. 0xF041
  // becomes 0x41 and is written with the narrow record; 0xF0B7 becomes 0xB7 and ends as a blank.
  if (m_overrideChar) c = m_overrideChar;
  if ((c & 0xFF00) == 0xF000) c &= 0xFF;
  if (c < 256) {
    BlankHighByteChar(&c);
    return PutFieldChar(outLine, cell, c, narrow);
  }
  return PutFieldChar(outLine, cell, c, wide);
}

// Opens or closes a marked part at the current line. Kind 0 has no case of its own and reaches the
// default, which is how callers ask for an end mark. `a` is used by kinds 5, 71 and 79, `b` by
// kind 5 alone.
int32_t CWordConverter::FieldMark(int32_t outLine, uint16_t cell, int kind, uint32_t a, uint16_t b) {
  const int32_t line = outLine + int32_t(m_cellLine);
  return Mark(line, cell, [&] {
    switch (kind) {
      case 72: return m_textStore.AddMarkKind12Code72(line, cell);
      case 53: return m_textStore.AddMarkKind15Code53(line, cell);
      case 54: return m_textStore.AddMarkKind22Code54(line, cell);
      case 5: return m_textStore.AddMarkKind12Code5(line, cell, a, b);
      case 71: return m_textStore.AddMarkKind12Code71(line, cell, uint16_t(a));
      case 79: return m_textStore.AddMarkKind13Code79(line, cell, uint16_t(a));
      case 21: return m_textStore.AddMarkKind18Code21(line, cell, 101, 3, 0x2840, 0, 0);
      default: return m_textStore.AddEndMark(line, cell);
    }
  });
}

// Brings the two records up to date for field character i. When no run is found for its position
// they stay as they are, so formatting carries over from the preceding character; callers
// therefore go through the characters in order. `applied` tells whether character properties were
// converted.
int32_t CWordConverter::ApplyFieldRun(uint32_t i, int32_t outLine, uint16_t cell, RunAttrs* narrow, RunAttrs* wide,
                                      bool* applied) {
  if (applied) *applied = false;
  // Summed in 64 bits so that a large position is caught by the range check below instead of
  // wrapping to a small one.
  const uint64_t cp = uint64_t(m_cp) + m_storyCpBase + i;
  TextRun run{};
  if (cp > 0x7FFFFFFF || !m_reader.FindRun(int32_t(cp), &run)) return 0;
  if (run.papxPos) {
    uint8_t tableMark = 0;
    CCellValueList alignments, styles;
    if (int32_t r = ConvertParagraphProperties(run.papxPos, outLine, cell, &tableMark, run.prm, &alignments, &styles);
        r < 0)
      return r;
    if (tableMark != 2) ++m_paragraphCount;
  }
  if (run.chpxPos) {
    if (int32_t r = ConvertCharacterProperties(run.chpxPos, narrow, wide, run.is16bit, run.prm); r < 0) return r;
    if (applied) *applied = true;
  }
  // Placed after the conversion so that it overrides the style and colours the run has just set;
  // the result of a hyperlink takes neither from the document.
  if (m_fieldIsHyperlink) {
    for (RunAttrs* a : {narrow, wide}) {
      a->style = 0xFFFF;
      a->colour = a->decorationColour = 0xFFFFFFFFu;
    }
    // With style and colours reset, a narrow record equal to the default has no other formatting
    // left, and the flags of both records are cleared with it.
    if (*narrow == m_defaultRunAttrs) narrow->flags = wide->flags = 0;
  }
  return 0;
}

// The one place that frees the field text. ConvertFieldCode and its handlers return early from
// many points, on errors too, and can do so without cleaning up.
int32_t CWordConverter::ConvertField(int32_t* outLine, uint16_t* cell) {
  int32_t r = ConvertFieldCode(outLine, cell);
  m_fieldText.Free();
  return r;
}

// Chooses the handler by the keyword. The handlers get copies of the two run records, so their
// changes end with the field, while line and cell go by pointer because a result may hold
// paragraph and cell ends.
int32_t CWordConverter::ConvertFieldCode(int32_t* outLine, uint16_t* cell) {
  RunAttrs narrow, wide;
  InitRunAttributes(&narrow);
  InitRunAttributes(&wide);
  // Both flags are members and would otherwise carry over from the field before.
  m_fieldIsHyperlink = 0;
  m_fieldIsTocOrIndex = 0;
  const uint32_t n = m_fieldText.count;

  // Every bookmark that starts inside the field lands at its position.
  const int32_t line = *outLine + int32_t(m_cellLine);
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t key = uint64_t(m_cp) + m_storyCpBase + i;
    if (key > 0x7FFFFFFF) break;
    uint32_t at = 0;
    // Several bookmarks may start at one position; they are told apart by a sequence number from
    // 0, and the first missing one ends the search. The bound keeps the 16-bit cast from starting
    // again at 0.
    for (uint32_t sequence = 0; sequence <= 0xFFFF && m_bookmarkStarts.Find(int32_t(key), uint16_t(sequence), &at);
         ++sequence)
      if (int32_t r = m_textStore.AddTextPoint(line, *cell, m_bookmarkStarts.items[at].bkf, 0); r < 0) return r;
  }

  uint32_t k = 1;
  while (k < n && IsBlank(m_fieldText[k])) ++k;
  // Setting bit 0x20 folds the case, so "EQ", "eq" and "Eq" are all taken. The other keywords
  // below must be in capitals.
  const bool eq = (FieldChar(k) | 0x20) == u'e' && (FieldChar(k + 1) | 0x20) == u'q' && k + 1 < n;
  // A field without separator and end gives nothing; an equation is built from its code alone.
  if (!eq && FieldCodeEnd() >= n) return 0;
  if (FieldTextAt(k, u"HYPERLINK")) return ConvertHyperlinkField(outLine, cell, narrow, wide);
  if (FieldTextAt(k, u"PAGE")) return ConvertPageField(outLine, cell, narrow, wide);
  if (FieldTextAt(k, u"SYMBOL")) return ConvertSymbolField(outLine, cell, narrow, wide);
  if (eq) {
    // The first \o decides, and its backslash's index is handed on. An equation without one is
    // left to its result text.
    for (uint32_t i = 0; i + 1 < n; ++i)
      if (m_fieldText[i] == u'\\' && m_fieldText[i + 1] == u'o') return ConvertEqField(outLine, cell, narrow, wide, i);
    return OutputFieldResult(outLine, cell, narrow, wide, 0);
  }
  if (FieldTextAt(k, u"FILENAME")) return ConvertFilenameField(outLine, cell, narrow, wide);
  if (FieldTextAt(k, u"TOC")) {
    // The flag makes OutputFieldResult put a mark before each tab. The last argument 1 keeps the
    // results of nested fields, such as the page numbers of the entries; for INDEX below, nested
    // fields are dropped whole.
    m_fieldIsTocOrIndex = 1;
    return OutputFieldResult(outLine, cell, narrow, wide, 1);
  }
  if (FieldTextAt(k, u"INDEX")) m_fieldIsTocOrIndex = 1;
  return OutputFieldResult(outLine, cell, narrow, wide, 0);
}

// Writes what follows the first separator. Characters from 32 up go straight out; control
// characters are turned into a code, a line or cell step or a section change. Line and cell are
// advanced in place, so a caller that writes more afterwards must use the new values. Without a
// separator or end nothing is written.
int32_t CWordConverter::OutputFieldResult(int32_t* outLine, uint16_t* cell, RunAttrs narrow, RunAttrs wide,
                                          uint16_t nested) {
  const uint32_t n = m_fieldText.count;
  uint32_t i = 1;
  while (i < n && m_fieldText[i] != 20 && m_fieldText[i] != 21) ++i;
  if (i >= n) return 0;
  int32_t remembered = m_pictureLocation;
  for (; i < n; ++i) {
    const char16_t c = m_fieldText[i];
    // Runs before the character is looked at, since control characters can carry paragraph and
    // character properties too.
    if (int32_t r = ApplyFieldRun(i, *outLine, *cell, &narrow, &wide, nullptr); r < 0) return r;
    if (c >= 32) {
      if (int32_t r = PutResultChar(*outLine, *cell, c, narrow, wide); r < 0) return r;
      continue;
    }
    // -1 means that no code is inserted; the pending line end and the steps behind the switch
    // still take place. Cases that need none of this use `continue`.
    int32_t code = -1;
    bool rowDone = false, sectionEnds = false;
    uint16_t section = 0;
    switch (c) {
      case 1:
      case 8: {
        if (!m_drawingEnabled) continue;
        // The object id is the separator's; the picture is at the character's own location.
        const uint32_t own = m_pictureLocation;
        m_pictureLocation = remembered;
        // 0xFFFF in `last` stands for no frame, and the loop below is then skipped.
        uint16_t last = 0xFFFF, frames = 0, anchor = 0;
        const uint32_t cp = m_cp + m_storyCpBase + i;
        if (int32_t r = ObjectFailure(EmitObjectAtCp(c, cp, own, &last, &frames, &anchor), cp); r < 0) return r;
        for (uint32_t f = 0; last != 0xFFFF && f < frames && f <= last; ++f) {
          // The object's frames are numbered in one block that ends at `last`: with last = 7 and
          // frames = 3 the marks name 5, 6 and 7. The anchor goes into the upper 16 bits.
          const uint32_t frame = last - frames + 1 + f;
          int32_t r = Mark(*outLine, *cell, [&] {
            return m_textStore.AddMarkKind14(*outLine, *cell, frame | uint32_t(anchor) << 16, 0);
          });
          if (r < 0) return r;
        }
        continue;
      }
      case 7:
        ++m_cellCounter;
        // Cell marks are counted and dropped until the expected count is reached. With a count of
        // 3 the first two do nothing; the third inserts code 10 and moves on to the next cell.
        if (m_cellCounter != m_cellBoundaryCount) continue;
        code = 10;
        m_cellCounter = 0;
        m_cellBoundaryCount = 0xFFFF;
        rowDone = true;
        break;
      case 9:
        code = 9;
        if (m_fieldIsTocOrIndex)
          if (int32_t r = FieldMark(*outLine, *cell, 21); r < 0) return r;
        break;
      case 11: code = 16; break;
      case 12: {
        // Character 12 is either a section break or a page break. It is a section break when one
        // is recorded at the position right behind it; then no code is inserted and the section
        // change follows below.
        const uint64_t next = uint64_t(m_cp) + m_storyCpBase + i + 1;
        sectionEnds = next <= 0x7FFFFFFF && m_reader.FindSectionBreak(int32_t(next), &section);
        if (!sectionEnds) code = 12;
        break;
      }
      case 13:
        // Outside a table the paragraph end inserts no code here; its line is noted as pending and
        // completed later.
        if (m_tableMode != 0) code = 10;
        break;
      case 14: code = m_columnsInUse ? 10 : 11; break;
      case 19: {
        // A nested field: its whole text, or only its code so that its result follows.
        uint32_t depth = 0;
        // For 19 A 20 B 21 with `nested` set, the scan stops at 20 and the outer loop goes on with
        // B; otherwise it stops at the matching 21 and B is dropped. A field left open runs to the
        // end of the text, which also ends the outer loop.
        for (; i < n; ++i) {
          const char16_t d = m_fieldText[i];
          if (nested && depth == 1 && (d == 20 || d == 21)) break;
          if (d == 19) ++depth;
          if (d == 21 && depth && --depth == 0) break;
        }
        continue;
      }
      // The outer loop starts at the separator itself, so this normally comes first and keeps the
      // location as it stands after the separator's run was applied, for the objects that follow.
      case 20: remembered = m_pictureLocation; continue;
      default: continue;
    }
    // The line end of an earlier paragraph must be completed before this character's own code or
    // line step. With two paragraph marks in a row, the second completes the first one's line and
    // then becomes pending itself.
    if (m_pendingEndLine != -1)
      if (int32_t r = CompletePendingLineEnd(*outLine); r < 0) return r;
    const int32_t line = *outLine + int32_t(m_cellLine);
    if (code >= 0)
      if (int32_t r = InsertCode(line, *cell, uint16_t(code)); r < 0) return r;
    if (c == 13) {
      // In a table the paragraph stays in its cell: only the offset inside the cell grows, and
      // m_rowLines keeps the largest offset reached. Elsewhere a new output line begins at cell 0.
      if (m_tableMode != 0) {
        ++m_cellLine;
        if (m_cellLine > m_rowLines) m_rowLines = m_cellLine;
      } else {
        m_pendingEndLine = *outLine;
        m_pendingEndCell = *cell;
        ++*outLine;
        *cell = 0;
      }
    } else if (rowDone) {
      ++*cell;
      m_cellLine = 0;
      // m_rowLines is an offset and not a count, hence the inclusive bound: a value of 2 puts code
      // 14 on three lines of the new cell.
      for (uint32_t l = 0; l <= m_rowLines; ++l)
        if (int32_t r = InsertCode(*outLine + int32_t(l), *cell, 14); r < 0) return r;
    } else if (sectionEnds) {
      // The section change at the CP behind the break, without the subdocument step.
      const uint32_t saved = m_cp;
      uint8_t ended = 0;
      m_cp = uint32_t(m_cp + i + 1);
      int32_t r = SectionChange(outLine, *cell, &ended, false);
      // Restored before the error check, so that a failure leaves it intact too; the rest of the
      // loop computes positions as m_cp plus i.
      m_cp = saved;
      if (r < 0) return r;
    }
  }
  return 0;
}

// Writes three parts, each closed by an end mark: the result, the target and the bookmark name. A
// missing target or bookmark leaves its part empty, but the end mark is still written, so the
// count of parts stays the same.
int32_t CWordConverter::ConvertHyperlinkField(int32_t* outLine, uint16_t* cell, RunAttrs narrow, RunAttrs wide) {
  m_fieldIsHyperlink = 1;
  int32_t r = FieldMark(*outLine, *cell, 72);
  if (r >= 0) r = OutputFieldResult(outLine, cell, narrow, wide, 0);
  if (r >= 0) r = FieldMark(*outLine, *cell, 0);
  // Cleared before the error return, or the next use of ApplyFieldRun would still strip style and
  // colours.
  m_fieldIsHyperlink = 0;
  if (r < 0) return r;
  // The target and the bookmark are copied as text, never followed. Neither runs past the
  // field code: an unquoted target would otherwise take in the result.
  const uint32_t end = FieldCodeEnd();
  bool plain = true;
  // Index 9 can still lie inside the keyword, which does no harm because its letters are neither
  // blank, quote nor backslash. In a code without quotes and switches the blanks become quotes, so
  // that HYPERLINK a.htm followed by a blank reads as "a.htm" below. The text is changed in place,
  // after the result has been written.
  for (uint32_t i = 9; i < end; ++i) plain = plain && m_fieldText[i] != u'\\' && m_fieldText[i] != u'"';
  if (plain)
    for (uint32_t i = 9; i < end; ++i)
      if (IsBlank(m_fieldText[i])) m_fieldText[i] = u'"';
  uint32_t p = 9;
  while (p < end && m_fieldText[p] != u'"' && m_fieldText[p] != u'\\') ++p;
  // Copies characters as they are through PutFieldChar; the override, private-use and blanking
  // rules of the result text do not apply here.
  auto copy = [&](uint32_t from, uint32_t to) -> int32_t {
    for (uint32_t i = from; i < to; ++i) {
      const char16_t c = m_fieldText[i];
      if (int32_t e = PutFieldChar(*outLine, *cell, c, c <= 0xFF ? narrow : wide); e < 0) return e;
    }
    return 0;
  };
  if (p < end && m_fieldText[p] == u'"') {
    // Without a closing quote the target reaches to the end of the code. Afterwards p stands
    // behind the closing quote, so a \l within the target is not taken for the switch.
    const uint32_t close = std::min(FindFieldChar(p + 1, u'"'), end);
    if (r = copy(p + 1, close); r < 0) return r;
    p = close < end ? close + 1 : end;
  }
  if (r = FieldMark(*outLine, *cell, 0); r < 0) return r;
  for (; p + 1 < end; ++p) {
    if (m_fieldText[p] != u'\\' || m_fieldText[p + 1] != u'l') continue;
    uint32_t from = p + 2;
    while (from < end && IsBlank(m_fieldText[from])) ++from;
    // A quoted bookmark name is copied without its quotes.
    const bool quoted = from < end && (m_fieldText[from] == u'"' || m_fieldText[from] == 0x201C);
    if (quoted) ++from;
    uint32_t to = from;
    // A blank ends the name even when it is quoted, and so do the closing quotes, straight or
    // curly. An unquoted name also ends at an opening curly quote. \l "sec1" copies sec1.
    while (to < end && !IsBlank(m_fieldText[to]) && m_fieldText[to] != u'"' && m_fieldText[to] != 0x201D &&
           (quoted || m_fieldText[to] != 0x201C))
      ++to;
    if (r = copy(from, to); r < 0) return r;
    break;
  }
  return FieldMark(*outLine, *cell, 0);
}

// A failed step skips the later ones, and its negative code is what the caller gets.
int32_t CWordConverter::MarkedResult(int32_t* outLine, uint16_t* cell, int kind, RunAttrs narrow, RunAttrs wide) {
  int32_t r = FieldMark(*outLine, *cell, kind);
  if (r >= 0) r = OutputFieldResult(outLine, cell, narrow, wide, 0);
  if (r >= 0) r = FieldMark(*outLine, *cell, 0);
  return r;
}

// Adds a further part behind MarkedResult: its end mark closes the label as the one there closed
// the result, so this must come second.
int32_t CWordConverter::FieldLabel(int32_t outLine, uint16_t cell, const char16_t* text, const RunAttrs& record) {
  for (; *text; ++text)
    if (int32_t r = PutFieldChar(outLine, cell, *text, record); r < 0) return r;
  return FieldMark(outLine, cell, 0);
}

int32_t CWordConverter::ConvertPageField(int32_t* outLine, uint16_t* cell, RunAttrs narrow, RunAttrs wide) {
  int32_t r = MarkedResult(outLine, cell, 53, narrow, wide);
  return r < 0 ? r : FieldLabel(*outLine, *cell, u"PAGE", narrow);
}

int32_t CWordConverter::ConvertFilenameField(int32_t* outLine, uint16_t* cell, RunAttrs narrow, RunAttrs wide) {
  int32_t r = MarkedResult(outLine, cell, 54, narrow, wide);
  if (r >= 0) r = FieldLabel(*outLine, *cell, u"DOCINFO", m_defaultRunAttrs);
  return r < 0 ? r : FieldLabel(*outLine, *cell, u"ﾌｧｲﾙ名", m_defaultRunAttrs);
}

// Writes the one character the code names and ignores the result text. A number that is missing,
// too long or not readable gives no output and no error.
int32_t CWordConverter::ConvertSymbolField(int32_t* outLine, uint16_t* cell, RunAttrs narrow, RunAttrs wide) {
  const uint32_t end = FieldCodeEnd();
  // The character number: the whole token, decimal or hexadecimal after 0x.
  uint32_t p = 9, to = 9;
  while (to < end && m_fieldText[to] != 0x20 && m_fieldText[to] != u'\\') ++to;
  // Index 9 is the number's place when the code is the opening character, one blank, SYMBOL and
  // one blank: 1 + 1 + 6 + 1.
  if (to == p) return 0;
  char16_t token[16] = {};
  // At most 15 characters fit, which leaves the token's last element as the terminating zero.
  if (to - p >= 16) return 0;
  for (uint32_t i = p; i < to; ++i) token[i - p] = m_fieldText[i];
  int32_t error = 0;
  const uint16_t code = uint16_t(ParseNumberText(token, 1, &error));
  if (error) return 0;
  p = to;
  while (p < end && m_fieldText[p] == 0x20) ++p;
  // Takes up to two characters that are not blanks, then skips the blanks behind them. For "\s 12"
  // the first call gives "\s" and the second "12"; what is left of a longer token is passed over
  // when the loop moves to the next backslash.
  auto token2 = [&](uint32_t* at, char16_t out[3]) {
    uint32_t k = 0;
    while (k < 2 && *at < end && m_fieldText[*at] != 0x20) out[k++] = m_fieldText[(*at)++];
    out[k] = 0;
    while (*at < end && m_fieldText[*at] == 0x20) ++*at;
  };
  while (p + 2 <= end) {
    if (m_fieldText[p] != u'\\') {
      ++p;
      continue;
    }
    char16_t name[3];
    token2(&p, name);
    if (name[1] == u'f') {
      // The font's face between quotes, looked up among the output font list's regular faces.
      const uint32_t open = FindFieldChar(p, u'"');
      const uint32_t close = open < end ? FindFieldChar(open + 1, u'"') : end;
      if (close < end) {
        char16_t face[32] = {};
        for (uint32_t i = open + 1; i < close && i - open - 1 < 31; ++i) face[i - open - 1] = m_fieldText[i];
        FontEntry entry{};
        // Numbers go up in fours because each face has four entries, the regular one first. The
        // first absent number ends the search, and a quoted name of more than 31 characters
        // matches nothing.
        for (uint32_t f = 0; close - open - 1 <= 31 && f <= 0xFFFC && m_fonts.Find(uint16_t(f), &entry); f += 4) {
          uint32_t i = 0;
          while (i < 31 && face[i] && entry.body.lfFaceName[i] == face[i]) ++i;
          if (face[i] == 0 && entry.body.lfFaceName[i] == 0) {
            narrow.font = uint16_t(f);
            break;
          }
        }
        p = close + 1;
      }
    } else if (name[1] == u's') {
      char16_t size[3];
      token2(&p, size);
      narrow.size = ParseFieldNumber(size);
    }
    while (p < end && m_fieldText[p] != u'\\') ++p;
  }
  // Written with PutFieldChar and not PutResultChar, which would turn a symbol such as 183 into a
  // blank.
  return PutFieldChar(*outLine, *cell, code, code <= 0xFF ? narrow : wide);
}

// Stops before the first comma, so just the first argument is written.
int32_t CWordConverter::OutputEqArgument(int32_t* outLine, uint16_t* cell, RunAttrs narrow, RunAttrs wide,
                                         uint32_t start, uint32_t end) {
  for (uint32_t i = start; i < end && i < m_fieldText.count && m_fieldText[i] != u','; ++i)
    if (int32_t r = PutResultChar(*outLine, *cell, m_fieldText[i], narrow, wide); r < 0) return r;
  return 0;
}

// Recognises the layout behind \o and takes its pieces from the code by position. k is the index
// of the backslash of \o. Codes that fit no layout fall back to the result text.
int32_t CWordConverter::ConvertEqField(int32_t* outLine, uint16_t* cell, RunAttrs narrow, RunAttrs wide,
                                       uint32_t k) {
  // The layout lies in the field code: no search runs on into the result.
  const uint32_t n = FieldCodeEnd();
  auto find = [&](uint32_t from, char16_t c) { return std::min(FindFieldChar(from, c), n); };
  uint16_t alignment = 1;
  uint32_t p = k + 2;
  // After this p should stand on the opening parenthesis: at k + 2 for \o( and at k + 5 for
  // \o\ad(. The layout tests below therefore begin at p + 1.
  if (FieldChar(k + 2) == u'\\') {
    if (FieldTextAt(k + 3, u"al")) alignment = 0;
    else if (FieldTextAt(k + 3, u"ad")) alignment = 3;
    else if (FieldTextAt(k + 3, u"ar")) alignment = 2;
    else if (FieldTextAt(k + 3, u"ac")) return ConvertEnclosedCharacter(outLine, cell, narrow, wide);
    p = k + 5;
  }
  if (FieldTextAt(p + 1, u"\\s\\up")) {
    const uint32_t a = find(p + 1, u'(');
    const uint32_t b = a < n ? find(a + 1, u')') : n;
    const uint32_t c = b < n ? find(b + 1, u',') : n;
    if (c < n && !FieldTextAt(c + 1, u"\\s\\do")) {
      // A phonetic guide: the guide over the base, raised by the number before '('.
      uint32_t digits = a;
      while (digits > p + 1 && m_fieldText[digits - 1] >= u'0' && m_fieldText[digits - 1] <= u'9') --digits;
      uint32_t raise = 0;
      // Fewer than ten digits fit the buffer. Values up to 9 give no raise; 11 gives (11 - 9) *
      // 100 = 200 before the unit conversion.
      if (digits < a && a - digits < 10) {
        char16_t number[12] = {};
        for (uint32_t i = digits; i < a; ++i) number[i - digits] = m_fieldText[i];
        int32_t error = 0;
        const int32_t value = ParseNumberText(number, 1, &error);
        if (!error && value > 9) raise = uint32_t(ConvUnits254Per720((value - 9) * 100));
      }
      const uint32_t baseEnd = find(c + 1, u')');
      int32_t r = FieldMark(*outLine, *cell, 5, raise, alignment);
      // The base is written before the guide although it comes later in the code. The guide starts
      // out with the base's last formatting until a run of its own is applied.
      for (uint32_t i = c + 1; r >= 0 && i < baseEnd; ++i) {
        r = ApplyFieldRun(i, *outLine, *cell, &narrow, &wide, nullptr);
        if (r >= 0) r = PutResultChar(*outLine, *cell, m_fieldText[i], narrow, wide);
      }
      if (r >= 0) r = FieldMark(*outLine, *cell, 0);
      for (uint32_t i = a + 1; r >= 0 && i < b; ++i) {
        bool applied = false;
        r = ApplyFieldRun(i, *outLine, *cell, &narrow, &wide, &applied);
        // Doubled only where new character properties have just been read. Doubling at every
        // character would build up, from 10 to 20 to 40.
        if (applied) narrow.size = uint16_t(narrow.size * 2), wide.size = uint16_t(wide.size * 2);
        if (r >= 0) r = PutFieldChar(*outLine, *cell, m_fieldText[i], wide);
      }
      if (r >= 0) r = FieldMark(*outLine, *cell, 0);
      return r;
    }
    if (c < n) {
      // Over-under: the lower text at half size, then the upper.
      const uint32_t open = find(c + 1, u'(');
      const uint32_t close = open < n ? find(open + 1, u')') : n;
      int32_t r = FieldMark(*outLine, *cell, 5, 0, 1);
      // Applies the runs from the start of the field up to the parenthesis, so that formatting set
      // earlier in the code is in force for the lower text.
      for (uint32_t i = 0; r >= 0 && i <= open && i < n; ++i) r = ApplyFieldRun(i, *outLine, *cell, &narrow, &wide, nullptr);
      for (uint32_t i = open + 1; r >= 0 && i < close; ++i) {
        // The half scale is set on copies; the records themselves must stay unscaled for the upper
        // text.
        RunAttrs x = narrow, y = wide;
        for (RunAttrs* s : {&x, &y}) {
          s->widthScale = s->heightScale = 50;
          s->flags |= 0x80000400u;
        }
        const char16_t ch = m_fieldText[i];
        r = PutFieldChar(*outLine, *cell, ch, ch < 256 ? x : y);
        if (r >= 0) r = ApplyFieldRun(i, *outLine, *cell, &narrow, &wide, nullptr);
      }
      if (r >= 0) r = FieldMark(*outLine, *cell, 0);
      // The upper text lies before the lower one in the code, so the runs are applied again from
      // the start through its first character. The whole upper text then keeps that formatting.
      for (uint32_t i = 0; r >= 0 && i <= a + 1 && i < n; ++i) r = ApplyFieldRun(i, *outLine, *cell, &narrow, &wide, nullptr);
      for (uint32_t i = a + 1; r >= 0 && i < b; ++i) {
        const char16_t ch = m_fieldText[i];
        r = PutFieldChar(*outLine, *cell, ch, ch < 256 ? narrow : wide);
      }
      if (r >= 0) r = FieldMark(*outLine, *cell, 0);
      return r;
    }
    return OutputFieldResult(outLine, cell, narrow, wide, 0);
  }
  if (FieldTextAt(p + 1, u"\\s\\do")) {
    // Characters combined vertically: the first after each '('.
    CVesselBuffer<char16_t> picked;
    // The search starts behind the outer parenthesis, which is thus not counted:
    // (\s\do2(A),\s\do2(B)) gives A and B.
    for (uint32_t i = p + 1; i + 1 < n; ++i)
      if (m_fieldText[i] == u'(')
        if (int32_t r = picked.Append(m_fieldText[i + 1]); r < 0) return r;
    if (picked.count == 0) return 0;
    int32_t r = FieldMark(*outLine, *cell, 71, 0);
    const int32_t line = *outLine + int32_t(m_cellLine);
    // With text flow 0 the characters go out last first, B then A, in single calls; otherwise they
    // go in their own order as one text.
    if (r >= 0 && m_textFlow == 0) {
      for (uint32_t i = picked.count; r >= 0 && i > 0; --i) r = PutFieldChar(*outLine, *cell, picked[i - 1], wide);
    } else if (r >= 0) {
      r = m_textStore.AppendText(line, *cell, reinterpret_cast<const uint16_t*>(picked.items), wide, picked.count);
    }
    if (r >= 0) r = FieldMark(*outLine, *cell, 0);
    return r;
  }
  if (FieldChar(p) == u'(' && p < n) return OutputEqArgument(outLine, cell, narrow, wide, p + 1, n);
  return OutputFieldResult(outLine, cell, narrow, wide, 0);
}

// Writes two parts, the enclosing shape and the enclosed character, each closed by an end mark.
// Without blanks the code reads ac(○,A): the shape is at ac + 3 and the character at ac + 5. Reads
// behind the copy give 0.
int32_t CWordConverter::ConvertEnclosedCharacter(int32_t* outLine, uint16_t* cell, RunAttrs narrow, RunAttrs wide) {
  // The code without its blanks (full-width ones too), then the places behind "ac(".
  CVesselBuffer<char16_t> copy;
  for (uint32_t i = 0; i < m_fieldText.count; ++i) {
    const char16_t c = m_fieldText[i];
    if (c == 0x20 || c == 0x2000 || c == 0x3000) continue;
    if (int32_t r = copy.Append(c); r < 0) return r;
  }
  uint32_t ac = 0;
  while (ac + 1 < copy.count && !(copy[ac] == u'a' && copy[ac + 1] == u'c')) ++ac;
  auto at = [&](uint32_t i) -> char16_t { return i < copy.count ? copy[i] : 0; };
  int32_t r = FieldMark(*outLine, *cell, 79, 1);
  char16_t enclosure = at(ac + 3);
  // The large circle becomes the ordinary white circle, while triangle and diamond stay. Anything
  // else, a missing shape included, becomes the white square.
  if (enclosure == 0x25EF) enclosure = 0x25CB;
  else if (enclosure != 0x25B3 && enclosure != 0x25C7) enclosure = 0x25A1;
  if (r >= 0) r = PutFieldChar(*outLine, *cell, enclosure, wide);
  if (r >= 0) r = FieldMark(*outLine, *cell, 0);
  char16_t enclosed = at(ac + 5);
  // A code that ends too early leaves the second part empty, but its end mark still follows.
  if (r >= 0 && ac + 5 < copy.count) {
    if (enclosed < 256) BlankHighByteChar(&enclosed);
    r = PutFieldChar(*outLine, *cell, enclosed, enclosed < 256 ? narrow : wide);
  }
  if (r >= 0) r = FieldMark(*outLine, *cell, 0);
  return r;
}

}  // namespace docconv
