// Synthetic documents in the maker's compound formats, built from the format tables: the
// spreadsheet book and sheet streams with their embedded frames, and the word processor's
// segmented "Ssmg" streams. All writers return the stream bytes; the Write* functions make
// the compound file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "com/storage.h"

namespace docfixture {

// Document kinds as their root class ids mark them.
enum Kind { kGridlore = 1, kVozuzud, kRededevAdorez, kRavavivEvurudev, kZarevivUreruvadez, kScrivlet, kLedgerwick };
GUID Mark(int kind, int major, int minor);

// A storage tree: streams carry data, storages children.
struct Node {
  Node() = default;
  Node(std::u16string n, bool s, std::string d = {}, std::vector<Node> c = {}, uint32_t bits = 0)
      : name(std::move(n)), storage(s), data(std::move(d)), children(std::move(c)), stateBits(bits) {}
  std::u16string name;
  bool storage = false;
  std::string data;
  std::vector<Node> children;
  uint32_t stateBits = 0;
};
bool WriteCompound(const std::string& path, const GUID& rootClass, uint32_t rootStateBits,
                   const std::vector<Node>& children);

// The next chunk of a fuzz input (a little-endian u32 length, then as many bytes as there are up
// to it) into `out`, `p` and `n` moved past it; false when not even the length is left.
bool TakeChunk(const uint8_t*& p, size_t& n, std::string* out);

// Little-endian and big-endian byte builders.
std::string Le16(uint16_t v);
std::string Le32(uint32_t v);
std::string LeWide(std::u16string_view s);
std::string Be32(uint32_t v);
std::string BeWide(std::u16string_view s);

// ---- Spreadsheets
std::string Record(uint16_t type, const std::string& body);
std::string BookStream(uint16_t sheets, int16_t endMark = 1);
std::string TextCell(int column, int row, std::u16string_view text);
std::string ObjectRecord(uint32_t object, int16_t cls);
// A text frame's "Contents" and a form object's "Form" (version 0x101, element 0x1000000).
std::string Contents(std::u16string_view text);
std::string Form(std::u16string_view text, bool shown = true);

struct Cell {
  int sheet, column, row;
  std::u16string text;
};
struct Frame {
  int sheet;
  uint32_t object;
  int16_t cls;  // 298 text frame, 290 form object
  std::u16string text;
};
struct Workbook {
  int kind = kGridlore, major = 9, minor = 0;
  int sheets = 1;
  uint16_t streamVersion = 9;
  std::vector<Cell> cells;
  std::vector<Frame> frames;  // stored as items 1, 2, ... with a U+0003 "EmbeddedPress" stream each
};
std::string EmbeddingInfo(const std::vector<Frame>& frames);
bool WriteWorkbook(const std::string& path, const Workbook& book);

// ---- Word processor and report
// A segmented container of the entries (number -> data) in blocks of `blockSize` bytes, each
// entry's blocks listed in reverse order of their position in the file so that readers must
// follow the directory.
std::string Ssmg(const std::map<uint32_t, std::string>& entries, uint32_t blockSize = 64);
std::string TextEntry(std::u16string_view text);
// Pieces as (character count, entry number); `last` is the index of the last piece to read.
std::string PieceList(const std::vector<std::pair<uint32_t, uint32_t>>& pieces, int32_t last = -1);
std::string StyleLists(const std::vector<std::u16string>& names);
std::string MarkTag(const std::vector<std::u16string>& marks);

// One sheet: stream name -> bytes.
using Sheet = std::map<std::u16string, std::string>;
// A sheet whose streams hold the texts given (empty: no stream): "DocumentText" entry 0,
// "Footnote" and "LayoutBoxText" entry 1, "Header" entry 0 (page decoration) and entry 1.
Sheet TextSheet(std::u16string_view body, std::u16string_view footnote = u"", std::u16string_view frame = u"",
                std::u16string_view decoration = u"", std::u16string_view header = u"");
struct Document {
  int kind = kScrivlet, major = 8, minor = 1;
  std::vector<Sheet> sheets;  // sheet 0 is the root; the others go to "ObjectSheets"/"DocSheet"
};
bool WriteDocument(const std::string& path, const Document& doc);

// A control in the body text: U+001C, class, 32-bit length (units 2 and 3), number, header
// length (unit 5), flag word (units 6 and 7), the header's further units, then the parts, each
// closed by U+001E and four units.
std::u16string Control(uint16_t cls, uint16_t number, uint32_t flags, std::u16string_view extra,
                       const std::vector<std::u16string>& parts);

}  // namespace docfixture
