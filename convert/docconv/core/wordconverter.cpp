/*
 * Drives one conversion from source to destination and holds the output pass of each story it
 * handles itself. Run chains the steps through one result code, so the first negative value skips
 * the rest. The main text, text box and note passes share m_textStore: each fills it through
 * OutputParagraphs, replays the ruled lines, takes the result out and resets the store for the
 * next. The main text has to come first, because its conversion fills the box tables that
 * OutputTextBoxes looks up. Positions in the stories count from the start of the document, so each
 * pass adds up the lengths of the stories before its own.
 */
#include "wordconverter.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "com/com.h"
#include "com/errors.h"
#include "docconv/docconv.h"
#include "marktag.h"
#include "textstream.h"
#include "win32/eventlog.h"
#include "win32/owned.h"
#include "win32/windows.h"

namespace docconv {

namespace {

// The root class id that names a word-processor document of version 8.0.
constexpr GUID kDocumentClass = {0x7E1D0006u, 0x0800, 0x11D1, {0x9A, 0x3C, 0x00, 0xC0, 0x4F, 0xA5, 0xE0, 0xD7}};

// Reads the setting afresh on each call. A missing key or value, another type, data longer than
// four bytes or a number other than 1 all count as not set.
bool StrictObjects() {
  pel::win32::UniqueKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kConverterOptionsKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return false;
  DWORD value = 0, type = 0, size = sizeof value;
  return RegQueryValueExA(key.get(), kStrictObjectsValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
             ERROR_SUCCESS &&
         type == REG_DWORD && value == 1;
}

template <class Item>
void FreeNames(CSortedPairArray<Item>& table) {
  ReleaseOwned(table, [](Item& item) -> char16_t*& { return item.name; });
}

}  // namespace

// Success codes pass through before the registry is touched, so the setting is read only after a
// failure.
int32_t ObjectFailure(int32_t result, uint32_t cp) {
  if (result >= 0) return result;
  if (StrictObjects()) return result;
  char code[16], where[16];
  std::snprintf(code, sizeof code, "0x%08X", unsigned(result));
  std::snprintf(where, sizeof where, "%u", unsigned(cp));
  LPCSTR strings[3] = {"object skipped", where, code};
  // When the log cannot be opened the message is lost, but the object is still skipped and the
  // result is still 0.
  if (HANDLE log = RegisterEventSourceA(nullptr, "docconv")) {
    ReportEventA(log, EVENTLOG_WARNING_TYPE, 0, 1, nullptr, 3, 0, strings, nullptr);
    DeregisterEventSource(log);
  }
  return 0;
}

// Works in place and keeps the length, so character positions stay valid. The bytes 93 41 94 E9
// (hex) become 22 41 22 20, while 0x80 itself is left as it is.
void NormalizeNarrowRun(uint8_t* bytes, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) {
    uint8_t b = bytes[i];
    if (b == 0x91 || b == 0x92)
      bytes[i] = 0x27;
    else if (b == 0x93 || b == 0x94)
      bytes[i] = 0x22;
    else if (b > 0x80)
      bytes[i] = 0x20;
  }
}

// Orders by cp, then by sequence. On a miss, Insert uses *index as the place where the new item
// keeps that order.
bool CBookmarkStarts::Find(int32_t cp, uint16_t sequence, uint32_t* index) const {
  return Bisect(
      items,
      [&](const BookmarkStart& b) {
        int c = Compare(b.cp, cp);
        return c ? c : Compare(b.sequence, sequence);
      },
      index);
}

// A second start with the same cp and sequence overwrites bkf, so the sorted array holds no
// duplicates.
int32_t CBookmarkStarts::Insert(const BookmarkStart& start) {
  uint32_t i = 0;
  if (Find(start.cp, start.sequence, &i)) {
    items[i].bkf = start.bkf;
    return 0;
  }
  return items.InsertAt(i, start);
}

CWordConverter::CWordConverter() {
  InitRunAttributes(&m_defaultRunAttrs);
  m_textStore.base = m_defaultRunAttrs;
}

// The names hang off the table items as plain pointers, so they are released here, while the
// tables still exist; members are destroyed only after this body.
CWordConverter::~CWordConverter() {
  m_fieldText.Free();
  FreeNames(m_revisionAuthors);
  FreeNames(m_subdocumentNames);
  FreeStyleWork();
}

int32_t CWordConverter::OutputMainText(VesselHandle destination) {
  m_storyKind = 0;
  m_storyCpBase = 0;
  m_noteNumber = 0;
  int32_t line = 0;
  uint16_t cell = 0;
  if (m_reader.GetCcpTxbx() != 0)
    if (int32_t r = MapTextBoxObjects(m_source); r < 0) return r;
  // Drawing is on for the paragraphs alone, and is switched off before the result is tested so
  // that a failure leaves it off too.
  m_drawingEnabled = 1;
  m_cp = 0;
  int32_t r = OutputParagraphs(&line, &cell, 0, m_reader.GetCcpText());
  m_drawingEnabled = 0;
  if (r < 0) return r;
  // Table borders are only recorded while paragraphs are converted, so they must be replayed
  // before the stream is written.
  if (r = FlushRuledLines(); r < 0) return r;
  r = m_textStore.WriteTextStream(destination, 0);
  m_textStore.Reset();
  return r;
}

int32_t CWordConverter::FindStoryBox(uint32_t story, uint32_t sequence) const {
  // The limits keep the key unique and non-negative: the sequence must fit the low 16 bits and the
  // story the 15 above. Story 2, sequence 3 gives 0x20003.
  if (story > 0x7FFF || sequence > 0xFFFF) return -1;
  uint32_t i = 0;
  return m_storyBoxes.Find(int32_t(story << 16 | sequence), &i) ? m_storyBoxes[i].value : -1;
}

int32_t CWordConverter::OutputTextBoxes(VesselHandle destination) {
  m_storyKind = 5;
  // The text-box story follows every other story, the macros' too.
  const uint64_t base = uint64_t(m_reader.GetCcpText()) + m_reader.GetCcpFtn() + m_reader.GetCcpHdd() +
                        m_reader.GetCcpMcr() + m_reader.GetCcpAtn() + m_reader.GetCcpEdn();
  CVesselItemList texts;
  for (uint32_t box = 0; box < m_layoutBoxCount && box <= 0x7FFFFFFF; ++box) {
    int32_t line = 0;
    uint16_t cell = 0;
    m_margins[0] = m_margins[1] = 0;
    const KeyValue* start = m_boxTextStarts.Lookup(int32_t(box));
    const KeyValue* id = m_boxIds.Lookup(int32_t(box));
    const KeyValue* width = m_boxWidths.Lookup(int32_t(box));
    // The first box without a start, id or width ends the loop without an error; the boxes
    // gathered so far are still written.
    if (!start || !id || !width) break;
    const uint16_t boxId = uint16_t(id->value);
    const KeyValue* story = m_boxStories.Lookup(boxId);
    const KeyValue* sequence = m_boxSequences.Lookup(boxId);
    if (story && sequence) {
      const uint32_t s = uint32_t(story->value), q = uint32_t(sequence->value);
      // Sequence 0 has no predecessor and is not looked up, since q - 1 would wrap.
      const int32_t next = FindStoryBox(s, q + 1), previous = q ? FindStoryBox(s, q - 1) : -1;
      if (int32_t r = m_layoutBoxes.SetLink(boxId, next, previous); r < 0) return r;
    }
    const KeyValue* x = m_boxOffsetsX.Lookup(boxId);
    const KeyValue* y = m_boxOffsetsY.Lookup(boxId);
    m_margins[0] = x ? x->value : 0;
    m_margins[1] = y ? y->value : 0;
    int32_t r = 0;
    // A box with no text of its own gets a single line end, so it still has an entry in the text
    // stream.
    if (start->value == -1) {
      const uint16_t lineEnd = 10;
      r = m_textStore.AppendText(line, cell, &lineEnd, m_defaultRunAttrs, 1);
    } else {
      uint32_t length = 0;
      if (!m_reader.GetTextBoxLength(start->value, &length)) return DOCCONV_E_INCONSISTENT;
      // The last character of the box text is left out: first 100 and length 5 give end 104, which
      // is exclusive. An empty text keeps end equal to first. The sums are 64-bit so they cannot
      // wrap before the check against TotalCp.
      const uint64_t first = base + uint32_t(start->value), end = first + length - (length ? 1 : 0);
      if (end > m_reader.TotalCp()) return DOCCONV_E_INCONSISTENT;
      m_lineWidth = width->value;
      // The division comes first, so the count is always even: a width of 21000 gives 56 * 2 =
      // 112.
      m_lineChars = uint16_t((width->value / 370) * 2);
      r = m_textStore.Insert6(0, m_lineChars);
      // Here m_cp carries the document position and the base is 0; OutputNotes does the reverse.
      m_storyCpBase = 0;
      m_cp = uint32_t(first);
      if (r >= 0) r = OutputParagraphs(&line, &cell, uint32_t(first), uint32_t(end));
      if (r >= 0) r = FlushRuledLines();
    }
    if (r >= 0) r = m_textStore.BuildText();
    if (r >= 0) {
      const uint16_t* text = nullptr;
      const uint8_t* attributes = nullptr;
      uint32_t units = 0, attributeLength = 0;
      m_textStore.GetBuffers(&text, &units, &attributes, &attributeLength);
      r = texts.Insert(boxId, text, units, attributes, attributeLength);
    }
    if (r >= 0) r = m_textStore.AddLayoutBoxPositionTables(boxId);
    // Must follow the two steps that take this box's text and position tables out of the store,
    // and runs on failure too.
    m_textStore.Reset();
    if (r < 0) return r;
  }
  if (m_layoutBoxCount == 0) return 0;
  if (int32_t r = texts.WriteLayoutBoxText(destination); r < 0) return r;
  if (int32_t r = m_layoutBoxes.Write(destination); r < 0) return r;
  return m_textStore.WriteLayoutBoxPositionTables(destination);
}

int32_t CWordConverter::OutputNotes(VesselHandle destination) {
  m_verticalText = 0;
  m_drawingEnabled = 1;
  m_drawing.SetHeaderMode(false);
  m_noteNumber = 0;
  m_noteStoryIndex = 0;
  int32_t line = 0;
  uint16_t cell = 0;
  uint32_t notes = 0;
  NoteRecord note{};
  int32_t r = 0;
  // The line runs on from note to note and only the cell restarts, so all notes form one text
  // stream.
  for (uint32_t k = 0; m_reader.FindNote(k, &note); ++k) {
    m_storyKind = note.kind == 1 ? 4 : 2;
    m_storyCpBase = note.textCp;
    m_cp = 0;
    uint64_t end = uint64_t(note.textCp) + note.textLength;
    if (end > m_reader.TotalCp()) return DOCCONV_E_INCONSISTENT;
    if (r = OutputParagraphs(&line, &cell, note.textCp, uint32_t(end)); r < 0) return r;
    cell = 0;
    ++notes;
  }
  m_drawingEnabled = 0;
  if (notes == 0) return 0;
  // After the last note comes a closing "Note" text between a kind 13 mark and an end mark.
  const int32_t at = line + int32_t(m_cellLine);
  if (r = Mark(at, cell, [&] { return m_textStore.AddMarkKind13(at, cell, 0xFFFF); }); r < 0) return r;
  if (r = InsertText(at, cell, u"Note", 4, m_defaultRunAttrs, m_defaultRunAttrs); r < 0) return r;
  if (r = Mark(at, cell, [&] { return m_textStore.AddEndMark(at, cell); }); r < 0) return r;
  if (r = FlushRuledLines(); r < 0) return r;
  r = m_textStore.WriteTextStream(destination, 1);
  m_textStore.Reset();
  if (r < 0) return r;
  // Reads the main text back from the destination, so OutputMainText must have written it.
  return ConvertFootnoteLinks(destination, notes);
}

int32_t CWordConverter::OutputAnnotations(VesselHandle destination) {
  if (m_reader.GetCcpAtn() == 0) return 0;
  CVesselItemArray2 records;
  uint64_t p = uint64_t(m_reader.GetCcpMcr()) + m_reader.GetCcpHdd() + m_reader.GetCcpFtn() + m_reader.GetCcpText();
  uint16_t n = 0;
  for (uint32_t i = 0; i < m_annotations.items.count; ++i) {
    const CAnnotationTable::Item& item = m_annotations.items[i];
    const uint32_t t = item.record.textLength;
    char16_t* text = nullptr;
    uint32_t length = 0;
    if (p + t > 0xFFFFFFFFu) return DOCCONV_E_INCONSISTENT;
    if (int32_t r = ExtractAnnotationText(uint32_t(p), uint32_t(p + t), &text, &length); r < 0) return r;
    // Texts lie one after another in table order, so p advances for dropped comments too. From
    // 1000 with lengths 20 and 5, the second text is 1020 to 1025.
    p += t;
    uint32_t at = 0;
    int32_t r = 0;
    if (!m_commentRanges.Find(item.key, &at)) {
      uint8_t descriptor[138] = {};
      // The initials fill the first 128 bytes; the other 10 stay zero.
      std::memcpy(descriptor, item.record.initials, sizeof item.record.initials);
      if (length > 0xFFFF)
        r = DOCCONV_E_INCONSISTENT;
      else
        r = records.Insert(MakeNoteRecord(n, descriptor, uint16_t(length)), text, length);
      // Counts only the comments kept, so their numbers have no gaps.
      ++n;
    }
    // The extracted text belongs to this loop and is freed whether or not the insert succeeded.
    if (text) Val_Free(text);
    if (r < 0) return r;
  }
  return records.WriteNote(destination);
}

int32_t CWordConverter::Run(VesselHandle source, VesselHandle destination) {
  uint32_t unused = 0;
  m_source = source;
  int32_t r = CWordDocReader::CheckBuild(source, &unused);
  if (r >= 0) r = CheckNotEncrypted(source);
  // The two checks before this one get only the source, so a refused document fails before the
  // destination is handed to any step.
  if (r >= 0) r = SetUp(source, destination);
  if (r >= 0) r = m_reader.Open(source);
  if (r >= 0) r = m_drawing.SetDrawingPart(destination, 1, 0);
  if (r >= 0) r = OutputMainText(destination);
  if (r >= 0) r = OutputTextBoxes(destination);
  if (r >= 0) {
    m_storyKind = 1;
    r = ConvertHeaderStories(source, destination);
  }
  if (r >= 0) r = OutputNotes(destination);
  if (r >= 0) {
    m_drawingEnabled = 0;
    r = WriteObjectTables(destination, source);
  }
  if (r >= 0) r = OutputAnnotations(destination);
  // Comes after the story passes, so figures and fonts they add are included.
  if (r >= 0) r = WriteFigureAndFontTables(destination);
  // The drawing part is ended on every path; its own failure only counts when all went well.
  int32_t ended = m_drawing.EndDrawing();
  if (r >= 0 && ended < 0) r = ended;
  m_source = VESSEL_NONE;
  return r;
}

int32_t CWordConverter::CheckNotEncrypted(VesselHandle source) {
  VesselHandle document = VESSEL_NONE;
  if (int32_t r = Stg_OpenStreamMode3(source, u"WordDocument", &document); r < 0) return r;
  uint8_t flags = 0;
  // Byte 11 is the high byte of the FIB's flag word at offset 10; its lowest bit is the encryption
  // flag.
  int32_t r = Stg_Seek(document, 0, 11);
  if (r >= 0) r = Stg_Read(document, &flags, 1);
  Stg_ReleaseStream(document);
  if (r < 0) return r;
  return (flags & 0x01) ? DOCCONV_E_ENCRYPTED : 0;
}

// Writes the same 22 bytes for every document, in pieces of 14, 4 and 4.
int32_t CWordConverter::WriteEditStyles(VesselHandle destination) {
  static constexpr uint8_t kHead[14] = {0x00, 0x01, 0x00, 0x01, 0x20, 0x05, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x04};
  static constexpr uint8_t kMiddle[4] = {0x00, 0x00, 0x04, 0x00};
  static constexpr uint8_t kTail[4] = {0xFF, 0xFF, 0x00, 0x00};
  VesselHandle stream = VESSEL_NONE;
  if (int32_t r = Stg_OpenStreamMode1(destination, u"DocumentEditStyles", &stream); r < 0) return r;
  int32_t r = Stg_Write(stream, kHead, sizeof kHead);
  if (r >= 0) r = Stg_Write(stream, kMiddle, sizeof kMiddle);
  if (r >= 0) r = Stg_Write(stream, kTail, sizeof kTail);
  Stg_ReleaseStream(stream);
  return r;
}

// The destination's root class names what it holds, so that format detection finds the
// word-processor document in it.
int32_t MarkDocumentClass(VesselHandle destination) {
  IStorage* root = nullptr;
  if (int32_t r = Stg_GetStorageInterface(destination, &root); r < 0) return r;
  // A success code with no interface is still a failure, as there is nothing to set the class on.
  if (!root) return E_FAIL;
  HRESULT hr = root->SetClass(kDocumentClass);
  root->Release();
  return hr;
}

}  // namespace docconv
