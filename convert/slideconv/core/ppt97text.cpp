/*
 * Turns the "PowerPoint Document" stream into plain text lines written to a TextSink. Convert
 * wraps the caller's sink in a counter and hands over to ConvertCounted, which builds the persist
 * table, gathers the master identifiers and the slide and notes lists, and then writes masters,
 * minutes and slides in that order. When the slide list does not agree with the slide objects
 * found through the persist table, WriteObjectsInOrder takes over and walks those objects instead.
 * Every step moves the one MemStream position, so each method seeks first or relies on where its
 * caller left it, and outline_ carries the place in the slide list from one slide to the next.
 */
#include <algorithm>
#include <cstring>

#include "com/errors.h"
#include "slideconv/slideconv.h"
#include "sundries32/sundries32.h"
#include "textconv.h"

namespace slideconv {

namespace {

constexpr uint16_t kSlide = 1006, kDocumentAtom = 1001, kEndDocument = 1002, kSlideAtom = 1007, kNotes = 1008,
                   kSlidePersistAtom = 1011, kPPDrawing = 1036, kList = 2000, kColorScheme = 2032,
                   kTextChars = 4000, kTextBytes = 4008, kCString = 4026, kSlideList = 4080, kProgTags = 5000,
                   kProgStringTag = 5001, kPersistBlock = 6002, kDrawing = 0xF002, kShapeGroup = 0xF003,
                   kShape = 0xF004, kClientTextBox = 0xF00D, kClientData = 0xF011;

bool IsText(uint16_t type) { return type == kTextChars || type == kTextBytes; }

// Up to the next NUL, CR or VT.
uint32_t LineLength(const char* p, uint32_t n) {
  // LF is not a stop, so one in the middle of a line stays in the run. The result is 0 when p
  // already stands on a NUL, CR or VT.
  uint32_t k = 0;
  while (k < n && p[k] != 0 && p[k] != '\r' && p[k] != '\v') ++k;
  return k;
}

// A missing optional record is no failure.
int32_t Optional(int32_t r) { return r == SLIDECONV_E_FORMAT ? 1 : r; }

}  // namespace

int32_t CPpt97TextConverter::Run(VesselHandle source, VesselHandle destination) {
  std::string bytes;
  if (int32_t r = LoadStream(source, "PowerPoint Document", &bytes); r < 0) return r;
  StreamSink sink(destination);
  return Convert(bytes, sink);
}

// Expects the stream at the record's data, just past its header. Characters go through
// SunWideToSjis and byte text is taken as it is; then each CR or VT becomes CR LF. "A\rB" is
// written as A, CR LF, B, CR LF.
int32_t CPpt97TextConverter::WriteTextAtom(TextSink& sink, MemStream& s, const RecordHeader& h) {
  uint32_t length = h.length;
  CConvHelper* helper = LibraryHelper();
  char* raw = raw_;
  char* converted = converted_;
  void* rawValue = nullptr;
  void* convertedValue = nullptr;
  uint32_t convertedSize = sizeof converted_;
  if (length <= sizeof raw_) {
    // The member buffers are reused from record to record. Zeroing them keeps the tail of a longer
    // earlier text from following a shorter one, since the length is later found by looking for a
    // NUL.
    helper->ZeroFill(raw_, sizeof raw_);
    helper->ZeroFill(converted_, sizeof converted_);
  } else {
    if (uint64_t(length) > s.size()) return STG_E_READFAULT;  // never more than the stream holds
    convertedSize = length * 2 + 1;
    if (int32_t r = helper->CreateBytes(&rawValue, length); r < 0) return r;
    if (int32_t r = helper->CreateBytes(&convertedValue, convertedSize); r < 0) {
      helper->FreeValue(rawValue);
      return r;
    }
    raw = static_cast<char*>(rawValue);
    converted = static_cast<char*>(convertedValue);
  }
  // From here on errors are kept in r instead of returned, so that both allocated blocks reach
  // FreeValue at the end.
  int32_t r = 0;
  if (h.type == kTextChars) {
    r = s.Read(raw, length);
    if (r >= 0) {
      // Whole UTF-16 units only; the output limit is the record's length in bytes.
      std::vector<WCHAR> wide(length / 2 + 1, 0);
      // A record of 5 bytes gives two units: 4 bytes are copied, the odd byte is dropped and the
      // third element of the vector stays zero.
      std::memcpy(wide.data(), raw, (length / 2) * 2);
      SunWideToSjis(wide.data(), int(length / 2), converted, int(length), 0);
    }
  } else {
    r = s.Read(converted, length);
  }
  if (r >= 0) {
    // The text ends at its first NUL. That also keeps the loop below moving: inside n there is no
    // NUL, so each pass consumes a line end, an LF or a run of at least one character.
    uint32_t n = uint32_t(strnlen(converted, convertedSize));
    uint32_t k = 0;
    while (k < n && r >= 0) {
      if (converted[k] == '\r' || converted[k] == '\v') {
        r = sink.Write("\r\n", 2);
        ++k;
      }
      // Drops an LF at the start of the text or right after a CR or VT, so "\r\n" in the source
      // gives one line end and not two.
      if (k < n && converted[k] == '\n') ++k;
      uint32_t run = LineLength(converted + k, n - k);
      if (run && r >= 0) r = sink.Write(converted + k, run);
      k += run;
    }
    // Ends the last line unless a CR already did. An empty text still gives one line end, and a
    // text whose last character is VT gets a second one.
    if (r >= 0 && (n == 0 || converted[n - 1] != '\r')) r = sink.Write("\r\n", 2);
  }
  helper->FreeValue(rawValue);
  helper->FreeValue(convertedValue);
  return r;
}

// `extra` is added to the object's offset: 0 leaves the stream at the object's own header, 8 steps
// over that header to its first child.
int32_t CPpt97TextConverter::SeekToObject(MemStream& s, uint32_t id, uint64_t extra) {
  uint64_t offset = 0;
  if (!persist_.Offset(id, &offset)) return SLIDECONV_E_FORMAT;  // an identifier the table lacks
  return s.SeekTo(offset + extra);
}

// Object 1 is the document. Its atom gives the notes master at byte 24 and the handout master at
// byte 28, and the first slide list gives the slide masters. An identifier of 0 means that master
// is absent, and ConvertCounted passes over it.
int32_t CPpt97TextConverter::ReadMasterList(MemStream& s) {
  if (int32_t r = SeekToObject(s, 1, 8); r < 0) return r;
  RecordHeader h;
  if (int32_t r = FindRecord(s, kDocumentAtom, kEndDocument, kNoLimit, &h); r < 0) return r;
  uint8_t atom[40];
  if (int32_t r = s.Read(atom, 40); r < 0) return r;
  handoutMaster_ = Get32(atom + 28);
  notesMaster_ = Get32(atom + 24);
  if (h.length > 40) s.Skip(h.length - 40);
  RecordHeader list;
  if (int32_t r = FindRecord(s, kSlideList, kEndDocument, kNoLimit, &list); r < 0) return r;
  uint8_t persist[20];
  if (int32_t r = FindRecord(s, kSlidePersistAtom, kEndDocument, list.length, nullptr); r < 0) return r;
  if (int32_t r = s.Read(persist, 20); r < 0) return r;
  firstMaster_ = Get32(persist);
  // One entry takes 28 bytes, 8 of header and 20 of data, so a list of exactly that length has no
  // second master to look for.
  if (list.length != 28) {
    int32_t r = FindRecord(s, kSlidePersistAtom, kEndDocument, kNoLimit, nullptr);
    if (r >= 0) {
      if ((r = s.Read(persist, 20)) < 0) return r;
      secondMaster_ = Get32(persist);
    } else if (Optional(r) < 0) {
      return r;
    }
  }
  return 0;
}

int32_t CPpt97TextConverter::ReadSlideLists(MemStream& s) {
  // Slides: the second slide list.
  if (int32_t r = SeekToObject(s, 1, 8); r < 0) return r;
  RecordHeader list;
  if (int32_t r = FindRecord(s, kSlideList, kEndDocument, kNoLimit, &list); r < 0) return r;
  s.Skip(list.length);
  if (int32_t r = FindRecord(s, kSlideList, kEndDocument, kNoLimit, &list); r < 0) return r;
  // Marks the first record inside the slides' list, where WriteOutline starts for the first slide.
  outline_ = s.tell();
  uint8_t persist[20];
  for (;;) {
    int32_t r = Optional(FindRecord(s, kSlidePersistAtom, kEndDocument, kNoLimit, nullptr));
    if (r < 0) return r;
    if (r > 0) break;
    if ((r = s.Read(persist, 20)) < 0) return r;
    slides_.push_back(Get32(persist));
  }
  // Notes: the third, when there is one.
  if (int32_t r = SeekToObject(s, 1, 8); r < 0) return r;
  // Steps over the first two lists and stays at the start of the third one's data. Fewer than
  // three lists means no notes, which is a success.
  for (int i = 0; i < 3; ++i) {
    int32_t r = Optional(FindRecord(s, kSlideList, kEndDocument, kNoLimit, &list));
    if (r < 0) return r;
    if (r > 0) return 0;
    if (i < 2) s.Skip(list.length);
  }
  for (;;) {
    int32_t r = Optional(FindRecord(s, kSlidePersistAtom, kEndDocument, kNoLimit, nullptr));
    if (r < 0) return r;
    if (r > 0) break;
    if ((r = s.Read(persist, 20)) < 0) return r;
    // The two vectors run in parallel: entry n of notesIds_ is the identifier a slide refers to,
    // and entry n of notesPersist_ is the object that holds those notes.
    notesPersist_.push_back(Get32(persist));
    notesIds_.push_back(Get32(persist + 12));
  }
  return 0;
}

// Expects the stream at the shape's data. The walk stops early at a client data record, so the
// final seek to `end` is what puts the caller's loop on the next sibling.
int32_t CPpt97TextConverter::WriteShapeText(TextSink& sink, MemStream& s, const RecordHeader& shape) {
  uint64_t p = s.tell();
  uint64_t end = p + shape.length;
  while (s.tell() < end) {
    RecordHeader h;
    if (int32_t r = ReadRecordHeader(s, &h); r < 0) return r;
    if (h.type == kClientData) break;
    if (h.type != kClientTextBox) {
      s.Skip(h.length);
      continue;
    }
    uint64_t boxEnd = s.tell() + h.length;
    while (s.tell() < boxEnd) {
      RecordHeader t;
      if (int32_t r = ReadRecordHeader(s, &t); r < 0) return r;
      uint64_t next = s.tell() + t.length;
      if (IsText(t.type))
        if (int32_t r = WriteTextAtom(sink, s, t); r < 0) return r;
      s.SeekTo(next);
    }
  }
  return s.SeekTo(end);
}

// Goes down from the master through its drawing to the top shape group. Only shapes standing
// directly in that group are read; a nested group is skipped whole.
int32_t CPpt97TextConverter::WriteMasterText(TextSink& sink, MemStream& s, uint32_t id) {
  if (int32_t r = SeekToObject(s, id, 0); r < 0) return r;
  RecordHeader master, drawing, container, group;
  if (int32_t r = ReadRecordHeader(s, &master); r < 0) return r;
  if (int32_t r = FindRecord(s, kPPDrawing, kPersistBlock, master.length, &drawing); r < 0) return r;
  if (int32_t r = FindRecord(s, kDrawing, kPersistBlock, drawing.length, &container); r < 0) return r;
  if (int32_t r = FindRecord(s, kShapeGroup, kPersistBlock, container.length, &group); r < 0) return r;
  uint64_t end = s.tell() + group.length;
  while (s.tell() < end) {
    RecordHeader child;
    if (int32_t r = ReadRecordHeader(s, &child); r < 0) return r;
    if (child.type == kShape) {
      if (int32_t r = WriteShapeText(sink, s, child); r < 0) return r;
    } else {
      s.Skip(child.length);
    }
  }
  return 0;
}

int32_t CPpt97TextConverter::WriteMinutes(TextSink& sink, MemStream& s) {
  if (int32_t r = SeekToObject(s, 1, 0); r < 0) return r;
  RecordHeader document, list, tags;
  if (int32_t r = ReadRecordHeader(s, &document); r < 0) return r;
  // Optional gives 1 for a missing record, and min(1, 0) makes that a plain success with nothing
  // written. A real error is negative and passes through unchanged.
  if (int32_t r = Optional(FindRecord(s, kList, kEndDocument, document.length, &list)); r != 0) return std::min(r, 0);
  if (int32_t r = Optional(FindRecord(s, kProgTags, kEndDocument, list.length, &tags)); r != 0) return std::min(r, 0);
  uint64_t end = s.tell() + tags.length;
  while (s.tell() < end) {
    RecordHeader child;
    if (int32_t r = ReadRecordHeader(s, &child); r < 0) return r;
    uint64_t next = s.tell() + child.length;
    if (child.type == kProgStringTag) {
      RecordHeader name;
      if (int32_t r = Optional(FindRecord(s, kCString, kEndDocument, kNoLimit, &name)); r != 0) return std::min(r, 0);
      bool minutes = false;
      // "MINUTES" is 7 UTF-16 units, hence 14 bytes; a name of another length cannot match and is
      // skipped unread.
      if (name.length == 14) {
        char16_t text[7];
        if (int32_t r = s.Read(text, 14); r < 0) return r;
        minutes = std::memcmp(text, u"MINUTES", 14) == 0;
      } else {
        s.Skip(name.length);
      }
      RecordHeader value;
      if (int32_t r = ReadRecordHeader(s, &value); r < 0) return r;
      if (minutes) {
        if (value.type != kCString) return 0;
        // The value is a string record, but its data is UTF-16 like that of a character record.
        // Changing the type in a copy of the header makes WriteTextAtom convert it and not take it
        // as byte text.
        RecordHeader asChars = value;
        asChars.type = kTextChars;
        return WriteTextAtom(sink, s, asChars);
      }
      s.Skip(value.length);
    }
    s.SeekTo(next);
  }
  return 0;
}

// Must be called once per slide, in list order. It starts at the slide's persist atom, writes the
// texts that follow, and stores the position of the next persist atom in outline_ for the next
// call. With entries P1, a, P2, b, the first call writes a and stops at P2. The last slide has no
// following atom, so its walk runs to the end-of-document record and passes over other records
// whole.
int32_t CPpt97TextConverter::WriteOutline(TextSink& sink, MemStream& s, bool last) {
  s.SeekTo(outline_);
  RecordHeader h;
  if (int32_t r = ReadRecordHeader(s, &h); r < 0) return r;
  s.Skip(h.length);
  uint16_t endType = last ? kEndDocument : kSlidePersistAtom;
  for (;;) {
    uint64_t at = s.tell();
    if (int32_t r = ReadRecordHeader(s, &h); r < 0) return r;
    if (h.type == endType) {
      outline_ = at;
      return 0;
    }
    uint64_t next = s.tell() + h.length;
    if (IsText(h.type))
      if (int32_t r = WriteTextAtom(sink, s, h); r < 0) return r;
    s.SeekTo(next);
  }
}

// Walks the records as one flat sequence up to the colour scheme. A container falls through both
// branches: only its header has been read, so the next pass reads its first child. Without a
// colour scheme the walk ends with the error of a failed header read.
int32_t CPpt97TextConverter::WriteUntilColorScheme(TextSink& sink, MemStream& s) {
  for (;;) {
    RecordHeader h;
    if (int32_t r = ReadRecordHeader(s, &h); r < 0) return r;
    if (h.type == kColorScheme) return 0;
    uint64_t next = s.tell() + h.length;
    if (IsText(h.type)) {
      if (int32_t r = WriteTextAtom(sink, s, h); r < 0) return r;
      s.SeekTo(next);
    } else if (!IsContainerType(h.type)) {
      s.SeekTo(next);
    }
  }
}

// Writes the slide's own text and then that of its notes. The notes identifier sits at byte 16 of
// the slide atom; 0, an identifier not in notesIds_, or an object that is not a notes record all
// leave the slide without notes but still succeed.
int32_t CPpt97TextConverter::WriteSlide(TextSink& sink, MemStream& s, uint32_t id) {
  if (int32_t r = SeekToObject(s, id, 8); r < 0) return r;
  RecordHeader h;
  if (int32_t r = ReadRecordHeader(s, &h); r < 0) return r;
  uint32_t notesId = 0;
  if (h.type == kSlideAtom) {
    uint8_t atom[24];
    if (int32_t r = s.Read(atom, 24); r < 0) return r;
    notesId = Get32(atom + 16);
    if (h.length > 24) s.Skip(h.length - 24);
  } else {
    s.Skip(h.length);
  }
  if (int32_t r = WriteUntilColorScheme(sink, s); r < 0) return r;
  if (notesId == 0) return 0;
  auto found = std::find(notesIds_.begin(), notesIds_.end(), notesId);
  if (found == notesIds_.end()) return 0;
  if (int32_t r = SeekToObject(s, notesPersist_[size_t(found - notesIds_.begin())], 0); r < 0) return r;
  if (int32_t r = ReadRecordHeader(s, &h); r < 0) return r;
  if (h.type != kNotes) return 0;
  if (int32_t r = ReadRecordHeader(s, &h); r < 0) return r;  // the NotesAtom
  s.Skip(h.length);
  return WriteUntilColorScheme(sink, s);
}

// Offsets come back in stream order and without repeats, as several persist entries may give the
// same offset. Entries that cannot be read are left out and do not fail the call.
std::vector<uint64_t> CPpt97TextConverter::ObjectsOfType(MemStream& s, uint16_t type) {
  std::vector<uint64_t> out;
  for (uint32_t offset : persist_.offsets) {
    RecordHeader h;
    if (s.SeekTo(offset) < 0 || ReadRecordHeader(s, &h) < 0 || h.type != type) continue;
    out.push_back(offset);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The list holds when each entry leads to a slide record, no two lead to the same one, and there
// are at least as many as slide objects. Two entries against three slide objects fail. Sorting
// comes first because adjacent_find sees only neighbouring repeats.
bool CPpt97TextConverter::SlideListHolds(MemStream& s, const std::vector<uint64_t>& slideObjects) {
  std::vector<uint64_t> listed;
  for (uint32_t id : slides_) {
    uint64_t offset = 0;
    RecordHeader h;
    if (!persist_.Offset(id, &offset) || s.SeekTo(offset) < 0 || ReadRecordHeader(s, &h) < 0 || h.type != kSlide)
      return false;
    listed.push_back(offset);
  }
  std::sort(listed.begin(), listed.end());
  return std::adjacent_find(listed.begin(), listed.end()) == listed.end() && listed.size() >= slideObjects.size();
}

int32_t CPpt97TextConverter::WriteContainerText(TextSink& sink, MemStream& s, uint64_t offset, bool skipMasterList) {
  RecordHeader top;
  if (int32_t r = s.SeekTo(offset); r < 0) return r;
  if (int32_t r = ReadRecordHeader(s, &top); r < 0) return r;
  // Containers by their version nibble, not their type: a damaged type keeps its children.
  std::vector<uint64_t> ends = {s.tell() + top.length};
  while (!ends.empty()) {
    // `ends` is a stack of the end offsets of the open containers, innermost last. With an end of
    // 100 and the stream at 95, no 8-byte header fits, so the stream moves to 100 and that
    // container is closed.
    if (s.tell() + 8 > ends.back()) {
      s.SeekTo(ends.back());
      ends.pop_back();
      continue;
    }
    RecordHeader h;
    if (int32_t r = ReadRecordHeader(s, &h); r < 0) return r;
    const uint64_t next = s.tell() + h.length;
    // A child that claims to run past its parent has a length that cannot be used, so the rest of
    // the parent is given up and the walk resumes after it.
    if (next > ends.back()) {
      s.SeekTo(ends.back());
      ends.pop_back();
      continue;
    }
    // The low four bits are the version and the upper twelve the instance: 0x001F is a container
    // of instance 1. Containers are entered only while fewer than eight ends are open; deeper ones
    // are skipped, which bounds the stack.
    const bool container = (h.verInstance & 0x0F) == 0x0F;
    // The master slides' list (instance 1) holds the masters' placeholder text.
    const bool masterList = skipMasterList && ends.size() == 1 && (h.verInstance >> 4) == 1;
    if (IsText(h.type)) {
      if (int32_t r = WriteTextAtom(sink, s, h); r < 0) return r;
      s.SeekTo(next);
    } else if (container && !masterList && ends.size() < 8) {
      ends.push_back(next);
    } else {
      s.SeekTo(next);
    }
  }
  return 0;
}

// slideObjects must not be empty, because its first offset is used below; ConvertCounted checks
// this before the call.
int32_t CPpt97TextConverter::WriteObjectsInOrder(TextSink& sink, MemStream& s, const std::vector<uint64_t>& slideObjects) {
  // The outline text of the document's slide lists, then the slides' own text, then the notes'.
  uint64_t document = 0;
  if (persist_.Offset(1, &document))
    if (int32_t r = WriteContainerText(sink, s, document, true); r < 0) return r;
  for (uint64_t offset : slideObjects)
    if (int32_t r = WriteContainerText(sink, s, offset, false); r < 0) return r;
  // The notes of the slides: the notes master, and notes before the first slide, are masters.
  uint64_t master = ~uint64_t(0);
  // When there is no notes master, `master` keeps a value that no offset from ObjectsOfType can
  // equal, as those come from 32-bit entries.
  if (notesMaster_) persist_.Offset(notesMaster_, &master);
  for (uint64_t offset : ObjectsOfType(s, kNotes))
    if (offset != master && offset > slideObjects.front())
      if (int32_t r = WriteContainerText(sink, s, offset, false); r < 0) return r;
  return 0;
}

namespace {

// Counts the bytes other than line ends that pass to the sink.
class CountingSink : public TextSink {
 public:
  explicit CountingSink(TextSink& to) : to_(to) {}
  int32_t Write(const void* data, uint32_t count) override {
    for (uint32_t i = 0; i < count; ++i) {
      const char c = static_cast<const char*>(data)[i];
      // Spaces are not counted either, so output made up of blanks and line ends alone still
      // counts as no text.
      if (c != '\r' && c != '\n' && c != ' ') ++written;
    }
    return to_.Write(data, count);
  }
  uint64_t written = 0;

 private:
  TextSink& to_;
};

// Whether the stream holds a text record of two or more letters outside the main masters,
// found by its header wherever it stands, so that a structure too damaged to walk still
// shows that the deck has text.
bool HoldsSlideText(const std::string& stream) {
  // This pass steps from record to record at the top level and notes each main master as a
  // half-open range. It stops at the first length that overruns the stream, so masters after that
  // point are not excluded.
  std::vector<std::pair<uint64_t, uint64_t>> masters;
  for (uint64_t at = 0; at + 8 <= stream.size();) {
    const auto* p = reinterpret_cast<const uint8_t*>(stream.data() + at);
    const uint32_t length = Get32(p + 4);
    if (uint64_t(length) > stream.size() - at - 8) break;
    if ((p[2] | p[3] << 8) == 1016) masters.emplace_back(at, at + 8 + length);
    at += 8 + uint64_t(length);
  }
  // Tries every byte offset, as record boundaries may be lost. Zero version and instance bytes, a
  // text type and a length that fits are all required, which keeps chance matches down.
  for (uint64_t at = 0; at + 8 <= stream.size(); ++at) {
    const auto* p = reinterpret_cast<const uint8_t*>(stream.data() + at);
    const uint16_t type = uint16_t(p[2] | p[3] << 8);
    if (p[0] != 0 || p[1] != 0 || !IsText(type)) continue;
    const uint32_t length = Get32(p + 4);
    if (length == 0 || uint64_t(length) > stream.size() - at - 8) continue;
    if (std::any_of(masters.begin(), masters.end(), [&](auto m) { return at >= m.first && at < m.second; })) continue;
    int letters = 0;
    const uint32_t step = type == kTextChars ? 2 : 1;
    for (uint32_t i = 0; i + step <= length; i += step) {
      const unsigned c = type == kTextChars ? unsigned(p[8 + i] | p[9 + i] << 8) : p[8 + i];
      // Any character above a space counts except an asterisk, so "*" alone gives 0, "* 1" gives
      // 1, and "ab" reaches the two that are needed.
      if (c > ' ' && c != '*') ++letters;
    }
    if (letters >= 2) return true;
  }
  return false;
}

}  // namespace

// Tells an empty deck from one that could not be walked: both write nothing, but only the second
// makes HoldsSlideText find text, and it then fails with SLIDECONV_E_FORMAT.
int32_t CPpt97TextConverter::Convert(const std::string& stream, TextSink& out) {
  CountingSink sink(out);
  int32_t r = ConvertCounted(stream, sink);
  // No text from a deck that has some: the structure was too damaged to walk.
  if (r >= 0 && sink.written == 0 && HoldsSlideText(stream)) return SLIDECONV_E_FORMAT;
  return r;
}

int32_t CPpt97TextConverter::ConvertCounted(const std::string& stream, TextSink& sink) {
  MemStream s(stream);
  // Clears what an earlier conversion left, since the lists are only appended to and a zero
  // identifier has to mean that the master is absent.
  firstMaster_ = secondMaster_ = handoutMaster_ = notesMaster_ = 0;
  slides_.clear();
  notesPersist_.clear();
  notesIds_.clear();
  outline_ = 0;
  // The table comes first because SeekToObject resolves identifiers through it. A failure here is
  // final, whereas a failure in the two list readers below is held in r and can still be made good
  // from the slide objects.
  int32_t r = BuildPersistTable(s, &persist_);
  if (r < 0) return r;
  r = ReadMasterList(s);
  if (r >= 0) r = ReadSlideLists(s);
  // A slide list that cannot be right (a slide entry lost or doubled, an entry that names no
  // slide) gives way to the slides the persist table holds, in the order they stand.
  const std::vector<uint64_t> slideObjects = ObjectsOfType(s, kSlide);
  if (!slideObjects.empty() && (r < 0 || !SlideListHolds(s, slideObjects)))
    return WriteObjectsInOrder(sink, s, slideObjects);
  for (uint32_t id : {firstMaster_, secondMaster_, handoutMaster_, notesMaster_})
    if (r >= 0 && id != 0) r = WriteMasterText(sink, s, id);
  if (r >= 0) r = WriteMinutes(sink, s);
  // Each slide's outline text comes before the text of its own drawing. WriteSlide moves the
  // stream elsewhere, which is why WriteOutline returns to outline_ and does not continue from the
  // current position.
  for (size_t i = 0; r >= 0 && i < slides_.size(); ++i) {
    r = WriteOutline(sink, s, i + 1 == slides_.size());
    if (r >= 0) r = WriteSlide(sink, s, slides_[i]);
  }
  return r < 0 ? r : 0;
}

}  // namespace slideconv
