// Byte builders for the hand-made presentation streams of the tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace slideconv::test {

inline std::string Le16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
inline std::string Le32(uint32_t v) {
  return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}
inline std::string Wide(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) out += Le16(uint16_t(c));
  return out;
}

// A PowerPoint 97 record: 8-byte header and content.
inline std::string Rec(uint16_t verInstance, uint16_t type, const std::string& content) {
  return Le16(verInstance) + Le16(type) + Le32(uint32_t(content.size())) + content;
}
inline std::string PersistBlock(uint32_t first, std::initializer_list<uint32_t> offsets) {
  std::string out = Le32(first | uint32_t(offsets.size()) << 20);
  for (uint32_t o : offsets) out += Le32(o);
  return out;
}

// A PowerPoint 95 record: 16-byte header (type, second field, length, fourth field).
inline std::string Rec95(uint32_t type, const std::string& content, uint32_t fourth = 0) {
  return Le32(type) + Le32(0) + Le32(uint32_t(content.size())) + Le32(fourth) + content;
}

}  // namespace slideconv::test

#include <vector>

namespace slideconv::test {

// A text record of a PowerPoint 97 stream: TextCharsAtom (UTF-16) or TextBytesAtom.
struct Text97 {
  uint16_t type;  // 4000 or 4008
  std::string bytes;
};
inline Text97 Chars(std::u16string_view s) { return {4000, Wide(s)}; }
inline Text97 Bytes(std::string_view s) { return {4008, std::string(s)}; }

inline std::string TextRecords(const std::vector<Text97>& texts) {
  std::string out;
  for (const Text97& t : texts) out += Rec(0, 3999, Le32(1)) + Rec(0, t.type, t.bytes);
  return out;
}

// A drawing whose shapes each hold one text box; `clientData` puts a client-data record before
// the box, as placeholders have.
inline std::string Drawing97(const std::vector<Text97>& shapes, bool clientData = false) {
  std::string group = Rec(0x0F, 0xF004, Rec(0x01, 0xF009, std::string(16, '\0')) + Rec(0x02, 0xF00A, std::string(8, '\0')));
  for (const Text97& t : shapes) {
    std::string shape = Rec(0x02, 0xF00A, std::string(8, '\0'));
    if (clientData) shape += Rec(0x0F, 0xF011, Rec(0, 3011, std::string(8, '\0')));
    shape += Rec(0x0F, 0xF00D, TextRecords({t}));
    group += Rec(0x0F, 0xF004, shape);
  }
  return Rec(0x0F, 1036, Rec(0x0F, 0xF002, Rec(0, 0xF008, std::string(8, '\0')) + Rec(0x0F, 0xF003, group)));
}

struct Slide97 {
  std::vector<Text97> outline;  // in the slide list
  std::vector<Text97> drawing;  // in the slide's shapes
  std::vector<Text97> notes;    // on its notes page (none: no notes page)
  bool notesListed = true;      // the notes page is in the notes list
};

struct Deck97 {
  std::vector<Text97> master;  // text boxes of the master
  std::vector<Text97> masterPlaceholders;  // placeholders of the master (not written)
  std::vector<Slide97> slides;
  std::u16string minutesName;  // a "MINUTES" tag when not empty
  Text97 minutes{4026, {}};
  bool minutesValueIsString = true;
};

// The "PowerPoint Document" stream: the Document container, the master, the slides and notes
// pages, one persist directory and a user edit.
inline std::string Stream97(const Deck97& deck) {
  // Persist identifiers: 1 the document, 2 the master, then slide i at 3 + 2i and its notes
  // page at 4 + 2i.
  auto slideAtom = [](uint32_t notesId) {
    return Rec(0x02, 1007, std::string(16, '\0') + Le32(notesId) + std::string(4, '\0'));
  };
  std::string master = Rec(0x0F, 1016, slideAtom(0) + Drawing97(deck.master) + Rec(0, 2032, std::string(32, '\0')));
  if (!deck.masterPlaceholders.empty())
    master = Rec(0x0F, 1016, slideAtom(0) + Drawing97(deck.masterPlaceholders, true) +
                                 Rec(0, 2032, std::string(32, '\0')));
  std::vector<std::string> slides, notes;
  for (size_t i = 0; i < deck.slides.size(); ++i) {
    const Slide97& s = deck.slides[i];
    uint32_t notesId = s.notes.empty() ? 0 : uint32_t(0x100 + i);
    slides.push_back(Rec(0x0F, 1006, slideAtom(notesId) + Drawing97(s.drawing) + Rec(0, 2032, std::string(32, '\0'))));
    notes.push_back(s.notes.empty() ? std::string()
                                    : Rec(0x0F, 1008, Rec(0x01, 1009, std::string(8, '\0')) + Drawing97(s.notes) +
                                                          Rec(0, 2032, std::string(32, '\0'))));
  }
  auto persistAtom = [](uint32_t id, uint32_t slideId) {
    return Rec(0, 1011, Le32(id) + Le32(0) + Le32(0) + Le32(slideId) + Le32(0));
  };
  std::string masters = Rec(0x1F, 4080, persistAtom(2, 0x80000000u));
  std::string slideList, notesList;
  for (size_t i = 0; i < deck.slides.size(); ++i) {
    slideList += persistAtom(uint32_t(3 + 2 * i), uint32_t(0x100 + i)) + TextRecords(deck.slides[i].outline);
    if (!deck.slides[i].notes.empty() && deck.slides[i].notesListed)
      notesList += persistAtom(uint32_t(4 + 2 * i), uint32_t(0x100 + i));
  }
  std::string docAtom = std::string(24, '\0') + Le32(0) + Le32(0) + std::string(8, '\0');
  std::string list;
  if (!deck.minutesName.empty()) {
    std::string value = deck.minutesValueIsString ? Rec(0, 4026, deck.minutes.bytes) : Rec(0, 4001, deck.minutes.bytes);
    std::string tags = Rec(0x0F, 5001, Rec(0, 4026, Wide(u"OTHER__")) + Rec(0, 4026, Wide(u"skipped"))) +
                       Rec(0x0F, 5001, Rec(0, 4026, Wide(deck.minutesName)) + value);
    list = Rec(0x0F, 2000, Rec(0, 1023, std::string(4, '\0')) + Rec(0x0F, 5000, tags));
  }
  std::string document = Rec(0x0F, 1000, Rec(0x01, 1001, docAtom) + masters + list + Rec(0x0F, 4080, slideList) +
                                             (notesList.empty() ? std::string() : Rec(0x2F, 4080, notesList)) +
                                             Rec(0, 1002, ""));
  std::string stream = document;
  std::vector<uint32_t> offsets = {0, uint32_t(stream.size())};
  stream += master;
  for (size_t i = 0; i < slides.size(); ++i) {
    offsets.push_back(uint32_t(stream.size()));
    stream += slides[i];
    offsets.push_back(uint32_t(stream.size()));
    stream += notes[i];  // an empty notes page leaves its offset at the next object
  }
  std::string block = Le32(1 | uint32_t(offsets.size()) << 20);
  for (uint32_t o : offsets) block += Le32(o);
  uint32_t directory = uint32_t(stream.size());
  stream += Rec(0, 6002, block);
  stream += Rec(0, 4085, Le32(0x100) + Le32(0) + Le32(0) + Le32(0x03000000) + Le32(directory) + Le32(1) +
                             Le32(uint32_t(offsets.size()) + 1));
  return stream;
}

// A summary-information property-set stream with a title and an author (code page 932).
inline std::string SummaryStream(std::string_view title, std::string_view author) {
  auto lpstr = [](std::string_view s) {
    std::string v = Le32(0x1E) + Le32(uint32_t(s.size() + 1)) + std::string(s) + std::string(1, '\0');
    while (v.size() % 4) v += '\0';
    return v;
  };
  std::string values[3] = {Le32(0x02) + Le16(932) + Le16(0), lpstr(title), lpstr(author)};
  uint32_t ids[3] = {1, 2, 4};
  uint32_t offset = 8 + 8 * 3;
  std::string table, data;
  for (int i = 0; i < 3; ++i) {
    table += Le32(ids[i]) + Le32(offset + uint32_t(data.size()));
    data += values[i];
  }
  std::string section = Le32(uint32_t(8 + table.size() + data.size())) + Le32(3) + table + data;
  static const uint8_t kId[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                  0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
  std::string head = Le16(0xFFFE) + Le16(0) + Le32(0x00020005) + std::string(16, '\0') + Le32(1) +
                     std::string(reinterpret_cast<const char*>(kId), 16) + Le32(48);
  return head + section;
}

}  // namespace slideconv::test

namespace slideconv::test {

// ---- PowerPoint 95: records with 16-byte headers, text in type-2030 records whose fourth
// field is 53.
inline std::string Text95(std::string_view bytes, uint32_t fourth = 53) { return Rec95(2030, std::string(bytes), fourth); }
// A shape record holding text records (and an atom the walk skips).
inline std::string Shape95(const std::string& texts) { return Rec95(3008, Rec95(3009, std::string(8, 'z')) + texts); }
inline std::string Drawing95(const std::string& shapes) { return Rec95(3000, shapes); }
// A list: its count atom, then the records.
inline std::string List95(const std::vector<std::string>& records) {
  std::string content = Rec95(3, Le32(uint32_t(records.size())));
  for (const std::string& r : records) content += r;
  return Rec95(2000, content);
}
// A tags record: two leading children, then the tag whose name and value the walk reads.
inline std::string Tags95(std::string_view name, std::string_view value, bool actionLayout) {
  std::string tag = Rec95(4026, std::string(name));
  if (actionLayout)
    tag += Rec95(5002, Rec95(10, "b") + Rec95(10, "c") + Rec95(4026, std::string(value)));
  else
    tag += Rec95(4026, std::string(value));
  return Rec95(5000, Rec95(10, "") + Rec95(10, "xy") + Rec95(5001, tag));
}

struct Deck95 {
  std::vector<std::string> listEntries;  // records of the second list (with drawings)
  std::string notesPage;                 // 6 records after a 4-byte atom, empty for none
  std::string handout;                   // 4 records, empty for none
  std::vector<std::string> slides;       // slide records
};

inline std::string Stream95(const Deck95& deck) {
  std::vector<std::string> children = {Rec95(1001, Le32(0)), Rec95(1010, ""), List95(deck.slides),
                                       List95(deck.listEntries)};
  if (!deck.notesPage.empty()) children.push_back(Rec95(1008, Rec95(1009, Le32(0)) + deck.notesPage));
  if (!deck.handout.empty()) children.push_back(Rec95(4041, deck.handout));
  while (children.size() < 8) children.push_back(Rec95(1028, ""));
  std::string content;
  for (const std::string& c : children) content += c;
  return Le32(3) + std::string(12, '\0') + Rec95(1000, content) + Rec95(1002, std::string(16, '\0'));
}

// ---- PowerPoint 4: a header, an object directory and objects naming each other by index.
class Pp4Builder {
 public:
  explicit Pp4Builder(uint16_t variant = 0) : variant_(variant) { Add(std::string(4, '\0')); }  // index 0: none
  uint32_t Add(const std::string& object) {
    objects_.push_back(object);
    return uint32_t(objects_.size() - 1);
  }
  void Set(uint32_t index, const std::string& object) { objects_[index] = object; }
  uint16_t variant() const { return variant_; }
  // A text block: record, text, filler up to the end mark, two run tables.
  std::string Block(std::string_view text, uint8_t flag = 0, std::string_view filler = "", bool marked = true) const {
    uint32_t size = variant_ == 102 ? 58 : 62;
    std::string record(size, '\0');
    record[2] = char(flag);
    std::string n = Le32(uint32_t(text.size()));
    record.replace(size - 4, 4, n);
    std::string table = std::string(1, '\x0C') + std::string(5, '\0') + Le16(2) + Le32(3) + std::string(6, 'r');
    std::string table2 = std::string(1, '\x0C') + std::string(5, '\0') + Le16(0) + Le32(7);
    return record + std::string(text) + std::string(filler) + (marked ? table + table2 : std::string());
  }
  // A text list: header with the two separate-block offsets, then the blocks.
  static std::string List(const std::vector<std::string>& blocks, uint32_t first = 0, uint32_t second = 0) {
    std::string body;
    for (const std::string& b : blocks) body += b;
    return Le32(first) + Le32(second) + Le16(0) + Le32(uint32_t(14 + body.size())) + body;
  }
  static std::string Object16(uint32_t at0, uint32_t at8 = 0, uint32_t at12 = 0) {
    return Le32(at0) + Le32(0) + Le32(at8) + Le32(at12);
  }
  // The directory goes behind the objects, or before them.
  std::string Stream(uint32_t document, bool directoryFirst = false) const {
    std::string body;
    std::string directory;
    uint32_t at = 28 + (directoryFirst ? 8 * uint32_t(objects_.size()) : 0);
    for (const std::string& o : objects_) {
      directory += Le32(uint32_t(o.size()) | 0x80000000u) + Le32(at);  // bit 31 is no part of the length
      body += o;
      at += uint32_t(o.size());
    }
    uint32_t directoryAt = directoryFirst ? 28 : at;
    std::string head = Le32(0) + Le32(4) + Le32(directoryAt) + Le16(uint16_t(objects_.size())) +
                       std::string(6, '\0') + Le16(variant_) + Le16(uint16_t(document)) + std::string(4, '\0');
    return directoryFirst ? head + directory + body : head + body + directory;
  }

 private:
  uint16_t variant_;
  std::vector<std::string> objects_;
};

}  // namespace slideconv::test
