#include "docfixture/word97.h"

#include <cstring>

namespace docfixture {

namespace {

void Put32(std::string& s, size_t at, uint32_t v) {
  if (s.size() < at + 4) s.resize(at + 4, '\0');
  for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
}
void Put16(std::string& s, size_t at, uint16_t v) {
  if (s.size() < at + 2) s.resize(at + 2, '\0');
  s[at] = char(v), s[at + 1] = char(v >> 8);
}

// fc and lcb of a FIB table, with the table's bytes appended to the table stream.
void Table(std::string& fib, std::string& table, uint32_t fibOffset, const std::string& bytes) {
  Put32(fib, fibOffset, bytes.empty() ? 0 : uint32_t(table.size()));
  Put32(fib, fibOffset + 4, uint32_t(bytes.size()));
  table += bytes;
}

std::string Plc(const std::vector<uint32_t>& cps, size_t entries, size_t entrySize) {
  std::string s;
  for (uint32_t cp : cps) s += Le32(cp);
  s.append(entries * entrySize, '\0');
  return s;
}

// One FKP page: runs from each cut to the next (the last to `end`), each with a property.
std::string Fkp(const std::vector<uint32_t>& cuts, uint32_t end, bool papx) {
  std::string page(512, '\0');
  size_t crun = cuts.size();
  for (size_t i = 0; i < crun; ++i) Put32(page, 4 * i, cuts[i]);
  Put32(page, 4 * crun, end);
  const size_t entry = papx ? 13 : 1;
  // Properties from the page's end down: a CHPX is a count and one sprm, a PAPX a count of
  // words and its style.
  size_t at = 510;
  for (size_t i = 0; i < crun; ++i) {
    at -= papx ? 4 : 4;
    if (papx) {
      page[at] = 2, page[at + 1] = 0, page[at + 2] = 0;  // 2 words: count, istd 0, one pad byte
    } else {
      page[at] = 3, page[at + 1] = 0x35, page[at + 2] = 0x08, page[at + 3] = 1;  // bold
    }
    page[4 * (crun + 1) + entry * i] = char(at / 2);
  }
  page[511] = char(crun);
  return page;
}

}  // namespace

void BuildWord97(const Word97& doc, std::string* wordDocument, std::string* table) {
  std::string& w = *wordDocument;
  std::string& t = *table;
  w.assign(kWord97TextFc, '\0');
  t.clear();
  Put16(w, 0, 0xA5EC);
  Put16(w, 2, doc.nFib);
  Put16(w, 4, doc.nProduct);
  Put16(w, 6, doc.lid);
  w[0x0B] = 0x02;  // "1Table"
  uint32_t total = 0;
  std::string clx;
  for (const std::string& g : doc.grpprls) clx += std::string(1, '\x01') + Le16(uint16_t(g.size())) + g;
  std::string cps, pcds;
  cps += Le32(0);
  for (const Word97Piece& p : doc.pieces) {
    uint32_t fc = uint32_t(w.size());
    for (char16_t c : p.text) w += p.eightBit ? std::string(1, char(c)) : Le16(uint16_t(c));
    total += uint32_t(p.text.size());
    cps += Le32(total);
    pcds += Le16(0) + Le32(p.eightBit ? (fc * 2) | 0x40000000u : fc) + Le16(0);
  }
  std::string plcPcd = cps + pcds;
  clx += std::string(1, '\x02') + Le32(uint32_t(plcPcd.size())) + plcPcd;
  const uint32_t end = uint32_t(w.size());
  w.resize((w.size() + 511) / 512 * 512, '\0');
  for (int kind = 0; kind < 2; ++kind) {
    const auto& cuts = kind ? doc.papxCuts : doc.chpxCuts;
    std::vector<uint32_t> fcs;
    for (uint32_t c : cuts) fcs.push_back(kWord97TextFc + c);
    if (fcs.empty()) fcs.push_back(kWord97TextFc);
    uint32_t pn = uint32_t(w.size() / 512);
    w += Fkp(fcs, end, kind == 1);
    std::string bte = Le32(fcs.front()) + Le32(end) + Le32(pn);
    Table(w, t, kind ? 0x102 : 0xFA, bte);
  }
  uint32_t ccp[7];
  std::memcpy(ccp, doc.ccp, sizeof ccp);
  if (ccp[0] == 0) ccp[0] = total;
  for (int i = 0; i < 7; ++i) Put32(w, 0x4C + 4 * i, ccp[i]);
  Table(w, t, 0x1A2, clx);
  auto notes = [&](uint32_t ref, uint32_t txt, const std::vector<uint32_t>& refs, const std::vector<uint32_t>& text) {
    if (refs.empty()) return;
    std::vector<uint32_t> cps2 = refs;
    cps2.push_back(total);
    Table(w, t, ref, Plc(cps2, refs.size(), 2));
    Table(w, t, txt, Plc(text, 0, 0));
  };
  notes(0xAA, 0xB2, doc.footnoteRefs, doc.footnoteText);
  notes(0x20A, 0x212, doc.endnoteRefs, doc.endnoteText);
  if (!doc.dop.empty()) Table(w, t, 0x192, doc.dop);
  if (!doc.textBoxCps.empty()) Table(w, t, 0x25A, Plc(doc.textBoxCps, doc.textBoxCps.size() - 1, 22));
  if (w.size() < 0x300) w.resize(0x300, '\0');
}

bool WriteWord97(const std::string& path, const Word97& doc) {
  std::string w, t;
  BuildWord97(doc, &w, &t);
  std::vector<Node> children = {Node(u"WordDocument", false, w), Node(u"1Table", false, t)};
  if (!doc.data.empty()) children.emplace_back(u"Data", false, doc.data);
  if (!doc.summary.empty()) children.emplace_back(u"\x05SummaryInformation", false, doc.summary);
  return WriteCompound(path, GUID{0x00020906, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}, 0, children);
}

std::string SummaryFormatId() {
  static const unsigned char id[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                       0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
  return std::string(reinterpret_cast<const char*>(id), 16);
}

std::string PropertySet(const std::vector<std::pair<std::string, std::string>>& sections) {
  std::string s = Le16(0xFFFE) + Le16(0) + Le32(0x00020006) + std::string(16, '\0') + Le32(uint32_t(sections.size()));
  uint32_t offset = uint32_t(s.size() + 20 * sections.size());
  for (const auto& [id, bytes] : sections) {
    s += id + Le32(offset);
    offset += uint32_t(bytes.size());
  }
  for (const auto& section : sections) s += section.second;
  return s;
}

std::string SummarySection(const std::string& title, const std::string& author) {
  auto lpstr = [](const std::string& v) {
    std::string b = Le32(30) + Le32(uint32_t(v.size() + 1)) + v + std::string(1, '\0');
    b.resize((b.size() + 3) / 4 * 4, '\0');
    return b;
  };
  std::string codePage = Le32(2) + Le16(1252) + Le16(0);
  std::string values[3] = {codePage, lpstr(title), lpstr(author)};
  uint32_t ids[3] = {1, 2, 4};
  uint32_t at = 8 + 8 * 3;
  std::string table, body;
  for (int i = 0; i < 3; ++i) {
    table += Le32(ids[i]) + Le32(at);
    at += uint32_t(values[i].size());
    body += values[i];
  }
  return Le32(at) + Le32(3) + table + body;
}

}  // namespace docfixture
