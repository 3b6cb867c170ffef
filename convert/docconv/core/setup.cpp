// The conversion set-up: the document-wide tables read before any text, and the readers of
// note references, revision authors, subdocuments, annotations and bookmarks. The document
// is outside input: every FIB pair is checked against the table stream, and every count
// against the table it comes from, before anything is read or allocated.
#include <cstring>

#include "docconv/docconv.h"
#include "marktag.h"
#include "summary.h"
#include "wordconverter.h"

namespace docconv {

// Loads the main and table streams whole, then passes one SetUpStreams over those bytes to a fixed
// run of readers. A reader gets its table through Block, walks it by computed offsets and fills
// converter members keyed by CP or index; some steps also write to the destination. A negative
// result ends the run at once, with whatever earlier steps stored left in place. The drawing
// tables load near the end, because the first free object number is counted from them.
int32_t MarkDocumentClass(VesselHandle destination);

namespace {

// The FIB is at most this long; the prefix read covers every pair the set-up uses.
constexpr uint32_t kFibPrefix = 1024;
// The highest CP a Word97 document can hold (the tables key CPs as signed 32-bit values).
constexpr uint32_t kMaxCp = 0x7FFFFFFF;

int32_t Inconsistent() { return DOCCONV_E_INCONSISTENT; }

// A FIB (fc, lcb) pair and the table-stream block it names. A pair past the FIB prefix reads
// as absent (lcb 0); a block that runs past the table stream is inconsistent.
int32_t Block(const SetUpStreams& s, uint32_t fibOffset, Span* block, uint32_t* lcb) {
  uint32_t fc = 0;
  *lcb = 0;
  *block = Span();
  // Absent and empty tables both return 0 with an empty span, so a caller has to look at lcb, or
  // at the result of its reads, to tell them from a filled one.
  if (!s.fib.U32(fibOffset, &fc) || !s.fib.U32(fibOffset + 4, lcb)) {
    *lcb = 0;
    return 0;
  }
  if (*lcb == 0) return 0;
  if (!s.table.Sub(fc, *lcb, block)) return Inconsistent();
  return 0;
}

// A counted UTF-16 string of `units` units at `at` as a new zero-terminated string value.
int32_t NewString(const Span& block, uint64_t at, uint32_t units, char16_t** out) {
  *out = nullptr;
  // The range is tested before the allocation, so a count larger than the block cannot ask for
  // memory. The callers pass 16-bit counts, which keeps units + 1 from wrapping.
  if (!block.Has(at, uint64_t(units) * 2)) return Inconsistent();
  char16_t* s = nullptr;
  if (int32_t r = Val_CreateWideString(units + 1, &s); r < 0) return r;
  // Units are stored low byte first: bytes 41 00 give 0x0041. The finished string belongs to the
  // caller, which frees it or hands it to a table.
  for (uint32_t i = 0; i < units; ++i) s[i] = char16_t(block.p[at + 2 * i] | block.p[at + 2 * i + 1] << 8);
  s[units] = 0;
  *out = s;
  return 0;
}

}  // namespace

int32_t CWordConverter::SetUp(VesselHandle source, VesselHandle destination) {
  VesselHandle document = VESSEL_NONE, table = VESSEL_NONE;
  std::string fib, tableBytes;
  int32_t r = Stg_OpenStreamMode3(source, u"WordDocument", &document);
  uint32_t size = 0;
  std::string documentBytes;
  if (r >= 0) r = Stg_QueryInfo(document, &size);
  if (r >= 0) r = ReadWholeStream(document, &documentBytes);
  if (r >= 0) fib = documentBytes.substr(0, size < kFibPrefix ? size : kFibPrefix);
  // Byte 11 is read next to choose the table stream, so at least 12 bytes must be there.
  if (r >= 0 && fib.size() < 12) r = DOCCONV_E_UNSUPPORTED;
  // Bit 0x02 of byte 11 names the table stream in use: 0x12 opens 1Table, 0x10 opens 0Table.
  if (r >= 0)
    r = Stg_OpenStreamMode3(source, (uint8_t(fib[11]) & 0x02) ? u"1Table" : u"0Table", &table);
  if (r >= 0) r = ReadWholeStream(table, &tableBytes);
  // Both handles are released here on success and on failure; the readers below work from the
  // bytes already read.
  if (table != VESSEL_NONE) Stg_ReleaseStream(table);
  if (document != VESSEL_NONE) Stg_ReleaseStream(document);
  if (r < 0) return r;

  const SetUpStreams s{Span(fib), Span(tableBytes), Span(documentBytes)};
  if (r = ConvertFontTable(s); r < 0) return r;
  if (r = ReadListTables(s); r < 0) return r;
  if (r = ConvertSectionLayouts(s, destination); r < 0) return r;
  if (r = ConvertBookmarks(s, destination); r < 0) return r;
  if (r = ReadRevisionAuthors(s); r < 0) return r;
  if (r = ReadNoteReferences(s); r < 0) return r;
  if (r = ReadSubdocuments(s); r < 0) return r;
  if (r = ReadAnnotations(s); r < 0) return r;
  if (r = CopySummaryInformation(source, destination); r < 0) return r;
  if (r = WriteEditStyles(destination); r < 0) return r;
  if (r = MarkDocumentClass(destination); r < 0) return r;
  if (r = m_data.OpenDataStream(source); r < 0) return r;
  if (r = m_drawing.LoadDrawingTables(source); r < 0) return r;
  if (r = ConvertPageBackground(destination); r < 0) return r;
  // Numbering continues after the shapes just loaded: with 3 in the order the next object is 4,
  // with none it is 1.
  m_nextObjectNumber = int32_t(m_drawing.ShapeOrderCount()) + 1;
  return r;
}

int32_t CWordConverter::ReadNoteReferences(const SetUpStreams& s) {
  Span plc;
  uint32_t lcb = 0;
  if (int32_t r = Block(s, 0xAA, &plc, &lcb); r < 0) return r;
  // n references take n + 1 CPs of 4 bytes and n words, 6n + 4 bytes, so the smallest useful table
  // is 10. With lcb 22, n is 3 and the words start at byte 16.
  if (lcb > 9) {
    const uint32_t n = (lcb - 4) / 6;
    for (uint32_t j = 0; j < n; ++j) {
      uint32_t cp = 0;
      uint16_t frd = 0;
      if (!plc.U32(4ull * j, &cp) || !plc.U16(4ull * (n + 1) + 2ull * j, &frd)) return Inconsistent();
      if (cp > kMaxCp) return Inconsistent();
      if (int32_t r = m_footnoteRefs.InsertOrReplace(NoteRef{int32_t(cp), frd}); r < 0) return r;
      // Takes the first slot whose used flag is 0, and grows the arrays only when there is none.
      uint32_t slot = 0;
      while (slot < m_footnoteRefSlotUsed.count && m_footnoteRefSlotUsed[slot]) ++slot;
      if (slot == m_footnoteRefSlotUsed.count) {
        if (int32_t r = m_footnoteRefSlots.Append(0); r < 0) return r;
        if (int32_t r = m_footnoteRefSlotUsed.Append(0); r < 0) {
          // The two slot arrays run in parallel, so a failed second append takes back the first to
          // keep their lengths equal.
          --m_footnoteRefSlots.count;
          return r;
        }
      }
      m_footnoteRefSlots[slot] = cp;
      m_footnoteRefSlotUsed[slot] = 1;
    }
  }
  if (int32_t r = Block(s, 0x20A, &plc, &lcb); r < 0) return r;
  // Same table shape as the footnotes, but the word beside each CP is not read and 0 is stored for
  // it.
  if (lcb > 9) {
    const uint32_t n = (lcb - 4) / 6;
    for (uint32_t j = 0; j < n; ++j) {
      uint32_t cp = 0;
      if (!plc.U32(4ull * j, &cp) || cp > kMaxCp) return Inconsistent();
      if (int32_t r = m_endnoteRefs.InsertOrReplace(NoteRef{int32_t(cp), 0}); r < 0) return r;
    }
  }
  // The number formats: a document properties block too short for them keeps decimal.
  Span dop;
  if (int32_t r = Block(s, 0x192, &dop, &lcb); r < 0) return r;
  dop.U8(492, &m_footnoteNumberFormat);
  dop.U8(494, &m_endnoteNumberFormat);
  return 0;
}

int32_t CWordConverter::ReadRevisionAuthors(const SetUpStreams& s) {
  Span sttb;
  uint32_t lcb = 0;
  if (int32_t r = Block(s, 0x232, &sttb, &lcb); r < 0) return r;
  if (lcb == 0) return 0;
  uint32_t count = 0;
  if (!sttb.U32(2, &count)) return Inconsistent();
  uint64_t at = 6;
  // Stops at the count or the end of the block, whichever comes first. A block ending exactly
  // after a name just gives fewer authors; one ending inside a name is inconsistent.
  for (uint32_t i = 0; at < lcb && i < count; ++i) {
    uint16_t c = 0;
    if (!sttb.U16(at, &c)) return Inconsistent();
    if (i > 0xFFFF) return Inconsistent();
    char16_t* name = nullptr;
    if (int32_t r = NewString(sttb, at + 2, c, &name); r < 0) return r;
    // The table owns its strings. Indexes do not repeat within this loop, so an entry found here
    // predates the call, and its string is freed before the new one takes its place. If the insert
    // fails, the new string is still ours to free.
    if (OwnedName* old = m_revisionAuthors.Lookup(int32_t(i))) {
      Val_Free(old->name);
      old->name = name;
      old->length = c;
    } else if (int32_t r = m_revisionAuthors.InsertOrReplace(OwnedName{int32_t(i), name, c}); r < 0) {
      Val_Free(name);
      return r;
    }
    at += 2 + 2ull * c;
  }
  return 0;
}

int32_t CWordConverter::ReadSubdocuments(const SetUpStreams& s) {
  Span plc;
  uint32_t lcb = 0;
  if (int32_t r = Block(s, 0x24A, &plc, &lcb); r < 0) return r;
  if (lcb < 4) return 0;
  // n + 1 CPs and n records of 12 bytes make 16n + 4: lcb 36 gives 2. Only the CPs are used, and
  // the index i stored with each is also the key of its name.
  const uint32_t n = (lcb - 4) / 16;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t cp = 0;
    if (!plc.U32(4ull * i, &cp) || cp > kMaxCp) return Inconsistent();
    if (int32_t r = m_subdocumentStarts.InsertOrReplace(SubdocumentStart{int32_t(cp), i}); r < 0) return r;
  }
  if (n == 0) return 0;
  Span names;
  if (int32_t r = Block(s, 0x2DA, &names, &lcb); r < 0) return r;
  uint64_t at = 0;
  for (uint32_t i = 0; i < n; ++i) {
    at += 6;
    uint16_t c = 0;
    // Once there are starts, a name is required for each: an absent names table leaves an empty
    // span, and this read fails.
    if (!names.U16(at, &c)) return Inconsistent();
    char16_t* name = nullptr;
    if (int32_t r = NewString(names, at + 2, c, &name); r < 0) return r;
    if (OwnedName* old = m_subdocumentNames.Lookup(int32_t(i))) {
      Val_Free(old->name);
      old->name = name;
      old->length = c;
    } else if (int32_t r = m_subdocumentNames.InsertOrReplace(OwnedName{int32_t(i), name, c}); r < 0) {
      Val_Free(name);
      return r;
    }
    // These last 2 bytes and the 6 added at the top of the loop step over the 8 bytes between
    // names. A 3-unit name with its count at 6 moves to 16, and the next count is at 22.
    at += 2 + 2ull * c + 2;
  }
  return 0;
}

int32_t CWordConverter::ReadAnnotations(const SetUpStreams& s) {
  Span text;
  uint32_t lcb = 0;
  if (int32_t r = Block(s, 194, &text, &lcb); r < 0) return r;
  if (lcb == 0) return 0;
  if (lcb < 8) return Inconsistent();
  // The text table holds n + 2 CPs: lcb 20 is five CPs and three annotations.
  const uint32_t n = (lcb - 8) / 4;
  Span refs;
  uint32_t refLcb = 0;
  if (int32_t r = Block(s, 186, &refs, &refLcb); r < 0) return r;
  if (refLcb == 0) return Inconsistent();
  // The reference CPs and the PLC's last CP come first; the ATRD records follow.
  if (uint64_t(n) + 1 > refLcb / 4) return Inconsistent();
  uint32_t previous = 0;
  if (!text.U32(0, &previous)) return Inconsistent();
  uint64_t at = 4ull * (n + 1);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t next = 0, refCp = 0;
    if (!text.U32(4ull * (i + 1), &next) || !refs.U32(4ull * i, &refCp)) return Inconsistent();
    if (refCp > kMaxCp) return Inconsistent();
    CAnnotationTable::Item item{};
    item.key = int32_t(refCp);
    item.record.number = uint16_t(i);
    // The length is the distance between neighbouring CPs: 0, 12, 30 give 12 and 18.
    item.record.textLength = uint16_t(next - previous);
    previous = next;
    uint16_t length = 0;
    if (!refs.U16(at, &length)) return Inconsistent();
    at += 2;
    // At most 64 units are copied, but the position below still advances by the full length, or
    // the next record would be read from the wrong place.
    const uint32_t read = length < 64 ? length : 64;
    if (!refs.Has(at, 2ull * read)) return Inconsistent();
    for (uint32_t k = 0; k < read; ++k) item.record.initials[k] = char16_t(refs.p[at + 2 * k] | refs.p[at + 2 * k + 1] << 8);
    at += 2ull * read;
    if (length > 64) at += 2ull * (length - 64);
    // Short initials are padded to 14 units, so a record takes at least 30 bytes: length 3 is 2 +
    // 6 + 22.
    if (read < 14) at += 2ull * (14 - read);
    if (int32_t r = m_annotations.items.InsertOrReplace(item); r < 0) return r;
  }
  return 0;
}

int32_t CWordConverter::ConvertBookmarks(const SetUpStreams& s, VesselHandle destination) {
  CMarkTagTable tags;
  Span sttb;
  uint32_t lcb = 0;
  if (int32_t r = Block(s, 0x142, &sttb, &lcb); r < 0) return r;
  if (lcb == 0) return 0;
  uint32_t n = 0;
  // This takes in the string table's 16-bit count and the 16-bit extra-data size after it. With no
  // extra data the value is the count; otherwise it exceeds 0xFFFF and is refused below.
  if (!sttb.U32(2, &n)) return Inconsistent();
  if (n == 0) return 0;
  // Each name takes at least its two count bytes.
  if (n > 0xFFFF || n > (lcb - 6) / 2) return Inconsistent();
  uint64_t at = 6;
  for (uint32_t i = 0; i < n; ++i) {
    uint16_t cch = 0;
    if (!sttb.U16(at, &cch)) return Inconsistent();
    char16_t* name = nullptr;
    if (int32_t r = NewString(sttb, at + 2, cch, &name); r < 0) return r;
    int32_t r = tags.Add(uint16_t(i), name);
    // The name stays this function's to free, and freeing it before r is tested covers both
    // outcomes.
    Val_Free(name);
    if (r < 0) return r;
    at += 2 + 2ull * cch;
  }
  Span plc;
  uint32_t plcLcb = 0;
  if (int32_t r = Block(s, 0x14A, &plc, &plcLcb); r < 0) return r;
  // n + 1 CPs and n values of 4 bytes: for 3 bookmarks 28 bytes, the values starting at 16. The
  // size is checked before the tags are written, so a short table fails with no tags in the
  // destination.
  const uint64_t need = 8ull * n + 4;
  if (plcLcb < need) return Inconsistent();
  if (int32_t r = tags.Write(destination); r < 0) return r;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t cp = 0, bkf = 0;
    if (!plc.U32(4ull * i, &cp) || !plc.U32(4ull * (n + 1) + 4ull * i, &bkf)) return Inconsistent();
    if (cp > kMaxCp) return Inconsistent();
    uint16_t sequence = 0;
    uint32_t index = 0;
    // Bookmarks may start at the same CP, so the key also carries a sequence number: three at CP
    // 40 get 0, 1 and 2.
    while (m_bookmarkStarts.Find(int32_t(cp), sequence, &index)) {
      // Without this stop the 16-bit sequence would wrap to 0 and the search would never end.
      if (sequence == 0xFFFF) return Inconsistent();
      ++sequence;
    }
    if (int32_t r = m_bookmarkStarts.Insert(BookmarkStart{int32_t(cp), sequence, bkf}); r < 0) return r;
  }
  return 0;
}

}  // namespace docconv
