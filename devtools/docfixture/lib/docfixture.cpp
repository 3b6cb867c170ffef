// The synthetic document writers.
#include "docfixture/docfixture.h"

#include <algorithm>

#include "com/com.h"
#include "win32/codepage.h"

namespace docfixture {

GUID Mark(int kind, int major, int minor) {
  return GUID{0x7E1D0000u + uint32_t(kind), uint16_t(major << 8 | minor), 0x11D1,
              {0x9A, 0x3C, 0x00, 0xC0, 0x4F, 0xA5, 0xE0, 0xD7}};
}

namespace {

bool WriteChildren(IStorage* parent, const std::vector<Node>& children) {
  for (const Node& n : children) {
    const WCHAR* name = reinterpret_cast<const WCHAR*>(n.name.c_str());
    if (n.storage) {
      IStorage* sub = nullptr;
      if (FAILED(parent->CreateStorage(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &sub)))
        return false;
      bool ok = (!n.stateBits || SUCCEEDED(sub->SetStateBits(n.stateBits, 0xFFFFFFFF))) &&
                WriteChildren(sub, n.children) && SUCCEEDED(sub->Commit(0));
      sub->Release();
      if (!ok) return false;
    } else {
      IStream* s = nullptr;
      if (FAILED(parent->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s)))
        return false;
      ULONG written = 0;
      bool ok = n.data.empty() || (SUCCEEDED(s->Write(n.data.data(), ULONG(n.data.size()), &written)) &&
                                   written == n.data.size());
      s->Release();
      if (!ok) return false;
    }
  }
  return true;
}

}  // namespace

bool WriteCompound(const std::string& path, const GUID& rootClass, uint32_t rootStateBits,
                   const std::vector<Node>& children) {
  std::optional<std::u16string> wide = pel::cp932::ToUtf16(path);
  if (!wide) return false;
  IStorage* root = nullptr;
  if (FAILED(StgCreateDocfile(reinterpret_cast<const WCHAR*>(wide->c_str()),
                              STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root)))
    return false;
  bool ok = SUCCEEDED(root->SetClass(rootClass)) && SUCCEEDED(root->SetStateBits(rootStateBits, 0xFFFFFFFF)) &&
            WriteChildren(root, children) && SUCCEEDED(root->Commit(0));
  root->Release();
  return ok;
}

bool TakeChunk(const uint8_t*& p, size_t& n, std::string* out) {
  if (n < 4) return false;
  uint32_t len = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  p += 4, n -= 4;
  if (len > n) len = uint32_t(n);
  out->assign(reinterpret_cast<const char*>(p), len);
  p += len, n -= len;
  return true;
}

std::string Le16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(uint16_t(v)) + Le16(uint16_t(v >> 16)); }
std::string LeWide(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) out += Le16(c);
  return out;
}
std::string Be32(uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string BeWide(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) out += std::string{char(c >> 8), char(c & 0xFF)};
  return out;
}

// ---- Spreadsheets

std::string Record(uint16_t type, const std::string& body) { return Le16(type) + Le16(uint16_t(body.size() + 4)) + body; }

std::string BookStream(uint16_t sheets, int16_t endMark) {
  return Record(9, Le16(sheets)) + Record(0xFFFF, Le16(uint16_t(endMark)));
}

std::string TextCell(int column, int row, std::u16string_view text) {
  std::string sub = Le16(0) + LeWide(text) + Le16(0);
  sub = Le16(1) + Le16(uint16_t(sub.size() + 4)) + sub;
  return Record(0x1000, Le16(0x15) + Le16(0) + Le16(uint16_t(column)) + Le16(uint16_t(row)) + sub);
}

std::string ObjectRecord(uint32_t object, int16_t cls) {
  return Record(0x40, Le32(object) + std::string(66, '\0') + Le16(uint16_t(cls)) + Le16(0));
}

std::string Contents(std::u16string_view text) {
  std::string out = Le16(0) + Le16(2) + Le16(1);
  out += Le16(7) + Le16(4) + Le32(0);  // a record of another kind
  for (size_t at = 0; at < text.size(); at += 100) {  // the text in runs
    std::u16string_view run = text.substr(at, 100);
    out += Le16(1) + Le16(uint16_t(run.size() * 2)) + LeWide(run);
  }
  return out + Le16(0xFFFF);
}

std::string Form(std::u16string_view text, bool shown) {
  // Attribute 1 is of class 0x0000: its value is the top bit of the number.
  std::string attrs = Le16(shown ? 0x8001 : 0x0001);
  std::string data = LeWide(text) + Le16(0);
  attrs += Le16(0x4000) + Le32(uint32_t(data.size())) + data;
  attrs += Le16(0x4FF0) + Le32(3) + "xyz";  // an unknown attribute, skipped
  std::string record = Le32(uint32_t(attrs.size() + 8)) + Le32(0x1000000) + attrs;
  return Le16(0) + Le16(0x101) + record + Le32(0);
}

std::string EmbeddingInfo(const std::vector<Frame>& frames) {
  std::string out = Le32(uint32_t(frames.size()));
  uint32_t number = 1;
  for (const Frame& f : frames) {
    out += Le32(0) + Le32(0) + Le32(number++) + Le16(0);
    for (int i = 0; i < 8; ++i) out += Le32(uint32_t(i));
    out += Le32(0) + Le32(0) + Le32(0) + Le32(5) + "skip!";
    out += Le32(f.object) + Le16(0) + Le16(uint16_t(f.sheet)) + Le32(0) + Le32(0) + Le16(uint16_t(f.cls)) + Le32(0);
  }
  return out;
}

bool WriteWorkbook(const std::string& path, const Workbook& book) {
  std::vector<Node> root;
  root.push_back({u"Book", false, BookStream(uint16_t(book.sheets))});
  for (int s = 0; s < book.sheets; ++s) {
    std::string records;
    for (const Cell& c : book.cells)
      if (c.sheet == s) records += TextCell(c.column, c.row, c.text);
    for (const Frame& f : book.frames)
      if (f.sheet == s) records += ObjectRecord(f.object, f.cls);
    std::string n = std::to_string(s + 1);
    root.push_back({u"WorkSheet" + std::u16string(n.begin(), n.end()), false, records});
  }
  if (!book.frames.empty()) {
    Node items{u"EmbedItems", true};
    items.children.push_back({u"EmbeddingInfo", false, EmbeddingInfo(book.frames)});
    uint32_t number = 1;
    for (const Frame& f : book.frames) {
      std::string n = std::to_string(number++);
      Node item{u"Embedding " + std::u16string(n.begin(), n.end()), true};
      item.children.push_back({f.cls == 298 ? u"Contents" : u"Form", false,
                               f.cls == 298 ? Contents(f.text) : Form(f.text)});
      item.children.push_back({u"\x0003" u"EmbeddedPress", false, "press cache"});
      Node inner{u"ObjectPool", true};
      inner.children.push_back({u"Data", false, "inner"});
      item.children.push_back(inner);
      items.children.push_back(item);
    }
    root.push_back(items);
  }
  return WriteCompound(path, Mark(book.kind, book.major, book.minor), book.streamVersion, root);
}

// ---- Word processor

std::string Ssmg(const std::map<uint32_t, std::string>& entries, uint32_t blockSize) {
  struct Placed {
    uint32_t number;
    uint64_t length;
    std::vector<uint32_t> blocks;
  };
  std::vector<std::string> blocks;
  std::vector<Placed> placed;
  for (const auto& [number, data] : entries) {
    Placed p{number, data.size(), {}};
    size_t count = (data.size() + blockSize - 1) / blockSize;
    // Blocks of one entry are written back to front.
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < count; ++i) ids.push_back(uint32_t(blocks.size() + count - 1 - i));
    std::vector<std::string> chunk(count);
    for (size_t i = 0; i < count; ++i) {
      std::string b = data.substr(i * blockSize, blockSize);
      b.resize(blockSize, '\0');
      chunk[count - 1 - i] = b;
    }
    for (std::string& b : chunk) blocks.push_back(std::move(b));
    p.blocks = ids;
    placed.push_back(p);
  }
  std::string out = Be32(0x53736D67) + Be32(0x562E3031) + Be32(uint32_t(placed.size())) + Be32(blockSize) +
                    Be32(uint32_t(blocks.size()));
  for (const std::string& b : blocks) out += b;
  for (const Placed& p : placed) {
    out += Be32(p.number) + Be32(uint32_t(p.length >> 32)) + Be32(uint32_t(p.length)) +
           Be32(uint32_t(p.blocks.size())) + Be32(uint32_t(p.blocks.size()));
    for (uint32_t b : p.blocks) out += Be32(b);
  }
  return out + Be32(0);
}

std::string TextEntry(std::u16string_view text) {
  return Be32(0x54657874) + Be32(0x562E3031) + Be32(uint32_t(text.size())) + BeWide(text);
}

std::string PieceList(const std::vector<std::pair<uint32_t, uint32_t>>& pieces, int32_t last) {
  std::string out = Be32(0x514C5354) + Be32(0x562E3031) + Be32(uint32_t(pieces.size()));
  for (auto [count, entry] : pieces) out += Be32(count) + Be32(entry);
  return out + Be32(uint32_t(last));
}

std::string StyleLists(const std::vector<std::u16string>& names) {
  auto be16 = [](uint16_t v) { return std::string{char(v >> 8), char(v & 0xFF)}; };
  std::string two = be16(uint16_t(names.size())), one = two;
  for (const std::u16string& n : names) {
    two += be16(uint16_t(n.size())) + BeWide(n) + be16(1);
    one += be16(uint16_t(n.size())) + BeWide(n) + Be32(1);
  }
  return Ssmg({{1, one}, {2, two}});
}

std::string MarkTag(const std::vector<std::u16string>& marks) {
  std::string out = Be32(0x4D61726B) + Be32(0x562E3031) + std::string{char(marks.size() >> 8), char(marks.size())};
  for (const std::u16string& m : marks) out += std::string(2, '\0') + Be32(uint32_t(m.size())) + BeWide(m);
  return out;
}

Sheet TextSheet(std::u16string_view body, std::u16string_view footnote, std::u16string_view frame,
                std::u16string_view decoration, std::u16string_view header) {
  Sheet s;
  s[u"DocumentText"] = Ssmg({{0, TextEntry(body)}});
  if (!footnote.empty()) s[u"Footnote"] = Ssmg({{1, TextEntry(footnote)}});
  if (!frame.empty()) s[u"LayoutBoxText"] = Ssmg({{1, TextEntry(frame)}});
  if (!decoration.empty() || !header.empty()) {
    std::map<uint32_t, std::string> e;
    if (!decoration.empty()) e[0] = TextEntry(decoration);
    if (!header.empty()) e[1] = TextEntry(header);
    s[u"Header"] = Ssmg(e);
  }
  return s;
}

bool WriteDocument(const std::string& path, const Document& doc) {
  auto streams = [](const Sheet& sheet) {
    std::vector<Node> nodes;
    for (const auto& [name, data] : sheet) nodes.push_back({name, false, data});
    return nodes;
  };
  std::vector<Node> root = doc.sheets.empty() ? std::vector<Node>{} : streams(doc.sheets[0]);
  if (doc.sheets.size() > 1) {
    Node objects{u"ObjectSheets", true}, docSheet{u"DocSheet", true};
    for (size_t i = 1; i < doc.sheets.size(); ++i) {
      std::string n = std::to_string(i);
      Node sheet{u"Sheet " + std::u16string(n.begin(), n.end()), true};
      sheet.children = streams(doc.sheets[i]);
      docSheet.children.push_back(sheet);
    }
    objects.children.push_back(docSheet);
    root.push_back(objects);
  }
  return WriteCompound(path, Mark(doc.kind, doc.major, doc.minor), 0, root);
}

std::u16string Control(uint16_t cls, uint16_t number, uint32_t flags, std::u16string_view extra,
                       const std::vector<std::u16string>& parts) {
  // 32-bit values go low unit first, as the word processor writes its marks.
  std::u16string header = {u'\x1C', char16_t(cls), 0, 0, char16_t(number), char16_t(8 + extra.size()),
                           char16_t(flags & 0xFFFF), char16_t(flags >> 16)};
  header += extra;
  for (const std::u16string& p : parts) header += p + std::u16string{u'\x1E', 0, 0, 0, 0};
  header[2] = char16_t(header.size() & 0xFFFF);
  header[3] = char16_t(header.size() >> 16);
  return header;
}

}  // namespace docfixture
