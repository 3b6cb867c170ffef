// The header and footer stories of every section into the header store, and the document's
// watermark from the first header text effect.
#include <cstring>

#include <cstddef>

#include "byteorder.h"
#include "docconv/docconv.h"
#include "peripheral.h"
#include "win32/eventlog.h"
#include "win32/windows.h"
#include "wordconverter.h"

namespace docconv {

namespace {

// Kinds by file order (even header, odd header, even footer, odd footer), with and without
// facing pages.
constexpr uint16_t kFacingKind[4] = {2, 1, 6, 5}, kSingleKind[4] = {1, 1, 5, 5};
// File order's place in the reader's lengths (odd header, even header, odd footer, even footer,
// first header, first footer).
constexpr int kLengthOf[6] = {1, 0, 3, 2, 4, 5};

// The face WriteWatermark asks for when the text effect's own face gives no font.
const char16_t kFallbackFace[] = u"ＭＳ 明朝";

// Copies at most 31 units into a field of 32 cleared ones, so the result ends in a zero even when
// the source fills its field.
void CopyName(char16_t* to, const char16_t* from) {
  std::memset(to, 0, 32 * sizeof(char16_t));
  for (int i = 0; i < 31 && from[i]; ++i) to[i] = from[i];
}

// Writes one warning to the event log. When no log handle can be had the message is dropped, and
// the conversion goes on either way.
void LogNoWatermark() {
  LPCSTR strings[1] = {"watermark skipped: no font for its text"};
  if (HANDLE log = RegisterEventSourceA(nullptr, "docconv")) {
    ReportEventA(log, EVENTLOG_WARNING_TYPE, 0, 2, nullptr, 1, 0, strings, nullptr);
    DeregisterEventSource(log);
  }
}

}  // namespace

// Clears the record first and copies the names unit by unit, so bytes behind a name's terminator
// in the font table do not get into the output. The fields before the face name go over as one
// block.
void CopyFontRecord(const FontEntry& entry, FontBody* record) {
  const FontBody& b = entry.body;
  std::memset(record, 0, sizeof *record);
  std::memcpy(record, &b, offsetof(FontBody, lfFaceName));
  CopyName(record->lfFaceName, b.lfFaceName);
  std::memcpy(record->values, b.values, sizeof b.values);
  CopyName(record->styleName, b.styleName);
}

// Takes a position and a length from offset 402 of the main stream and returns the lowest bit of
// the table stream byte they lead to. A zero length leaves the flag 0 and is no error.
int32_t CWordConverter::ReadFacingPages(VesselHandle source, uint8_t* flag) {
  *flag = 0;
  VesselHandle document = VESSEL_NONE, table = VESSEL_NONE;
  if (int32_t r = Stg_OpenStreamMode3(source, u"WordDocument", &document); r < 0) return r;
  uint8_t fib[8] = {};
  int32_t r = OpenTableStream(source, document, &table);
  if (r >= 0) r = Stg_Seek(document, 0, 402);
  if (r >= 0) r = Stg_Read(document, fib, 8);
  // The top byte is widened before its shift, since a value of 0x80 or more shifted by 24 does not
  // fit a signed int. Bytes 00 02 00 00 give 512.
  const uint32_t fc = uint32_t(fib[0] | fib[1] << 8 | fib[2] << 16) | uint32_t(fib[3]) << 24;
  const uint32_t lcb = uint32_t(fib[4] | fib[5] << 8 | fib[6] << 16) | uint32_t(fib[7]) << 24;
  uint8_t first = 0;
  if (r >= 0 && lcb != 0) {
    // The seek takes a signed offset, which a larger position would turn negative.
    if (fc > 0x7FFFFFFF) r = DOCCONV_E_INCONSISTENT;
    if (r >= 0) r = Stg_Seek(table, 0, int32_t(fc));
    if (r >= 0) r = Stg_Read(table, &first, 1);
    if (r >= 0) *flag = first & 0x01;
  }
  // The table stream may not have been opened, while the document stream is open on every path
  // that gets here.
  if (table != VESSEL_NONE) Stg_ReleaseStream(table);
  Stg_ReleaseStream(document);
  return r;
}

// Cuts the header text into stories by the reader's lengths, converts each one through the text
// store and collects it in the header store, which is written once all sections are in. The
// watermark follows as a second pass over the same text.
int32_t CWordConverter::ConvertHeaderStories(VesselHandle source, VesselHandle destination) {
  const uint32_t ccpHdd = m_reader.GetCcpHdd();
  if (ccpHdd == 0) return 0;
  m_storyKind = 1;
  uint8_t facing = 0;
  if (int32_t r = ReadFacingPages(source, &facing); r < 0) return r;
  // Positions are kept in 64 bits so that sums of counts from the file cannot wrap before the
  // range check below.
  const uint64_t story = uint64_t(m_reader.GetCcpFtn()) + m_reader.GetCcpText();
  const uint64_t end = story + ccpHdd;
  // The note separators stand before section 0's stories: the pass starts behind them.
  uint64_t p = story + m_reader.GetHeaderStart();
  // Both limits are needed: the first keeps the stories inside the document's text, the second
  // makes the later casts to 32 bits exact.
  if (end > m_reader.TotalCp() || end > 0x7FFFFFFF) return DOCCONV_E_INCONSISTENT;
  m_storyCpBase = uint32_t(story);
  uint32_t lengths[6] = {};
  // Missing lengths for section 0 are an error, but for a later section they just end the loop.
  if (!m_reader.GetHeaderStoryLengths(0, lengths)) return DOCCONV_E_INCONSISTENT;
  // Without facing pages the even and odd stories share a kind, so AddText joins them in file
  // order.
  const uint16_t* kinds = facing ? kFacingKind : kSingleKind;
  for (uint32_t s = 0; p < end; ++s) {
    if (s && !m_reader.GetHeaderStoryLengths(s, lengths)) break;
    const bool later = s != 0;
    for (int i = 0; i < 6 && p < end; ++i) {
      // The text lies in file order, the lengths do not: the even header is the first story (i =
      // 0), but its length is lengths[1].
      const uint32_t length = lengths[kLengthOf[i]];
      if (length == 0) continue;
      // First-page stories are passed over.
      if (i < 4) {
        // A story reaching past the header text is cut at its end; adding the full length to p
        // then stops both loops.
        const uint64_t storyEnd = p + length < end ? p + length : end;
        int32_t line = 0;
        uint16_t cell = 0;
        // Counts from the start of the header text, whereas p counts from the start of the
        // document.
        m_cp = uint32_t(p - story);
        int32_t r = OutputParagraphs(&line, &cell, uint32_t(p), uint32_t(storyEnd));
        if (r >= 0) r = FlushRuledLines();
        if (r >= 0) r = m_textStore.BuildText();
        const uint16_t* text = nullptr;
        const uint8_t* attributes = nullptr;
        uint32_t count = 0, attributeLength = 0;
        if (r >= 0) {
          m_textStore.GetBuffers(&text, &count, &attributes, &attributeLength);
          r = m_headerStore.AddText(later, int32_t(s), kinds[i], 0, text, count, attributes, attributeLength);
        }
        // Moves the story's points over as marks under the same section and kind as its text. A
        // failure above sets the cursor to -1, which skips the walk.
        for (int32_t cursor = r >= 0 ? m_textStore.BeginPointWalk() : -1; r >= 0 && cursor != -1;) {
          uint16_t key = 0;
          int32_t position = 0;
          m_textStore.NextPoint(&cursor, &key, &position);
          // A cursor of -1 with a key or position is still a point to be added; with both zero
          // there was none.
          if (cursor == -1 && key == 0 && position == 0) break;
          r = m_headerStore.AddMark(later, int32_t(s), kinds[i], 0, key, uint32_t(position));
        }
        if (r < 0) return r;
        // Comes after text and points are both taken, so that the next story starts with an empty
        // store.
        m_textStore.Reset();
      }
      // Also done for the first-page stories, whose characters take up room in the text although
      // they are not converted.
      p += length;
    }
  }
  if (int32_t r = m_headerStore.WriteStreams(destination); r < 0) return r;
  return ConvertWatermark(destination);
}

// Looks for the exact face among the fonts numbered from 0 up to the first gap, then has the
// family added. A return of 0 with found still 0 means there is no such font, so callers must test
// both.
int32_t CWordConverter::FindOrAddFont(const char16_t* face, uint8_t* found, FontBody* record, uint16_t* number) {
  *found = 0;
  FontEntry entry{};
  // The counter is wider than a font number; a 16-bit one would wrap after 0xFFFF and never end
  // the loop.
  for (uint32_t k = 0; k <= 0xFFFF && m_fonts.Find(uint16_t(k), &entry); ++k) {
    uint32_t i = 0;
    while (i < 32 && face[i] && entry.body.lfFaceName[i] == face[i]) ++i;
    // Both names must end at the same unit, or agree in all 32. "Arial" against "Arial Black"
    // stops at i = 5, where only the first one ends, and does not match.
    if ((i == 32 || (face[i] == 0 && entry.body.lfFaceName[i] == 0))) {
      *found = 1;
      *number = uint16_t(k);
      CopyFontRecord(entry, record);
      return 0;
    }
  }
  uint8_t known = 0;
  uint16_t first = 0;
  if (int32_t r = AddFontFamily(face, &known, &first); r < 0) return r;
  if (known && m_fonts.Find(first, &entry)) {
    *found = 1;
    *number = first;
    CopyFontRecord(entry, record);
  }
  return 0;
}

// Searches the header text for the characters 1 and 8, looks up the picture at each, and stops at
// the first of kind 8. The descriptor's text belongs to this method and is freed after the
// watermark is written.
int32_t CWordConverter::ConvertWatermark(VesselHandle destination) {
  const uint64_t start = uint64_t(m_reader.GetCcpFtn()) + m_reader.GetCcpText();
  const uint64_t end = start + m_reader.GetCcpHdd();
  PictureDescriptor d{};
  m_drawing.SetHeaderMode(true);
  bool found = false;
  int32_t r = 0;
  for (uint64_t c = start; c < end && !found && r >= 0;) {
    void* text = nullptr;
    TextRun run{};
    if (c > 0x7FFFFFFF) r = DOCCONV_E_INCONSISTENT;
    if (r < 0 || (r = m_reader.ReadRunText(int32_t(c), &text, &run)) < 0) break;
    for (uint32_t i = 0; i < run.cch && !found && r >= 0; ++i) {
      const uint16_t ch = run.is16bit ? static_cast<const char16_t*>(text)[i] : static_cast<const uint8_t*>(text)[i];
      if (ch != 1 && ch != 8) continue;
      int32_t anchor = 0;
      // The text from the previous picture has to go before the descriptor is cleared, or its
      // pointer would be lost.
      if (d.effectText) Val_Free(d.effectText);
      std::memset(&d, 0, sizeof d);
      r = m_drawing.FindPictureAtCp(int16_t(ch), int32_t(c - start + i), 0, &d, &anchor, nullptr);
      // The watermark is made from the effect's text and settings, so the picture data is released
      // at once.
      if (d.data) Val_Free(d.data);
      d.data = nullptr;
      found = r >= 0 && d.kind == 8;
    }
    Val_Free(text);
    // An empty run still moves on by one character, otherwise the loop would read it again without
    // end.
    c += run.cch ? run.cch : 1;
  }
  if (r >= 0 && found) r = WriteWatermark(d, destination);
  if (d.effectText) Val_Free(d.effectText);
  return r;
}

int32_t CWordConverter::WriteWatermark(const PictureDescriptor& d, VesselHandle destination) {
  CDocumentPeripheral peripheral;
  peripheral.SetKind(2);
  if (int32_t r = peripheral.SetText(d.effectText ? static_cast<const char16_t*>(d.effectText) : u""); r < 0)
    return r;
  char16_t face[33] = {};
  std::memcpy(face, d.effectFont, sizeof d.effectFont);
  uint8_t known = 0;
  FontBody record{};
  uint16_t number = 0;
  if (int32_t r = FindOrAddFont(face, &known, &record, &number); r < 0) return r;
  if (!known)
    if (int32_t r = FindOrAddFont(kFallbackFace, &known, &record, &number); r < 0) return r;
  // With neither the effect's font nor the fallback the watermark is left out and the conversion
  // still succeeds.
  if (!known) {
    LogNoWatermark();
    return 0;
  }
  peripheral.SetFirstFont(number, record);
  peripheral.SetSecondFont(number, record);
  const uint32_t size = uint32_t(d.effectSize);
  // Exactly 105 is class 2; 104 gives 1 and 106 gives 3.
  peripheral.SetSizeClass(size == 105 ? 2 : size < 105 ? 1 : 3);
  peripheral.SetColour(uint32_t(d.fillColourCopy));
  peripheral.SetSemitransparent(d.translucent != 0);
  peripheral.SetLayout(d.rotation == 0 ? 2 : 1);
  return peripheral.Write(destination);
}

}  // namespace docconv
