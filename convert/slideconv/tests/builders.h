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
