/*
 * Opens a Word binary document from its storage and builds in-memory tables that map character
 * positions (CPs) to text and formatting. Open reads the document and table streams whole, then
 * runs a temporary CWordDocParser, which turns FIB offsets into pieces and formatting boundaries,
 * cuts the pieces into runs, and records sections, headers, notes and text boxes in the reader.
 * The lookup methods then answer from those tables and from the kept copy of the document stream.
 * The free functions work on stream handles instead, and fetch single DOP settings without a full
 * parse.
 */
#include "wordreader.h"

#include <algorithm>
#include <map>
#include <vector>

#include "com/errors.h"
#include "docconv/docconv.h"

namespace docconv {

namespace {

constexpr char16_t kWordDocument[] = u"WordDocument";
// A crafted piece table could cut a small file into billions of runs.
constexpr uint32_t kMaxRuns = 1u << 22;

// One stretch of contiguous text: cch characters starting at CP cp, stored from byte fc of the
// document stream. fc is a plain byte offset here; the flag bit it carries in the file has been
// removed and turned into wide.
struct Piece {
  uint32_t cp;
  uint32_t cch;
  uint32_t fc;
  uint8_t wide;
  uint16_t prm;
};

int32_t Inconsistent() { return DOCCONV_E_INCONSISTENT; }

// The n stretches between the n + 1 CPs that open a PLC, in order: f(index, start, length).
// CPs that run past the PLC or go down contradict its count.
template <class F>
int32_t EachCpSpan(const Span& plc, uint32_t n, F f) {
  // Neighbouring spans share a CP, so n spans take n + 1 reads. CPs 0, 5, 5, 9 give lengths 5, 0
  // and 4: equal CPs are accepted as an empty span, and a negative result from f ends the walk.
  uint32_t previous = 0;
  if (!plc.U32(0, &previous)) return Inconsistent();
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t next = 0;
    if (!plc.U32(4 * (uint64_t(i) + 1), &next) || next < previous) return Inconsistent();
    if (int32_t r = f(i, previous, next - previous); r < 0) return r;
    previous = next;
  }
  return 0;
}

}  // namespace

int32_t ReadWholeStream(VesselHandle stream, std::string* out, uint32_t limit) {
  out->clear();
  uint32_t size = 0;
  if (int32_t r = Stg_QueryInfo(stream, &size); r < 0) return r;
  // The limit is tested before the resize, so an oversized stream costs no allocation.
  if (size > limit) return VESSEL_E_TOOLARGE;
  out->resize(size);
  // The handle may have been moved already: Open hands over the document stream after
  // OpenTableStream has read a flag from it.
  if (int32_t r = Stg_Seek(stream, 0, 0); r < 0) return r;
  return size ? Stg_Read(stream, out->data(), size) : 0;
}

int32_t OpenTableStream(VesselHandle source, VesselHandle document, VesselHandle* table) {
  *table = VESSEL_NONE;
  uint8_t flags = 0;
  // Bit 0x02 of the byte at 0x0B tells which of the two table streams belongs to this document.
  // The caller releases the handle it gets back.
  if (int32_t r = Stg_Seek(document, 0, 0x0B); r < 0) return r;
  if (int32_t r = Stg_Read(document, &flags, 1); r < 0) return r;
  return Stg_OpenStreamMode3(source, (flags & 0x02) ? u"1Table" : u"0Table", table);
}

namespace {

// `count` bytes at `offset` of the DOP; 1 when they were read, 0 when lcbDop is 0.
int32_t ReadDop(VesselHandle document, VesselHandle table, uint32_t offset, uint32_t count, uint8_t* out) {
  // The pair read from 0x192 is the DOP's offset in the table stream, then its length.
  uint32_t fib[2] = {};
  if (int32_t r = Stg_Seek(document, 0, 0x192); r < 0) return r;
  if (int32_t r = Stg_Read(document, fib, 8); r < 0) return r;
  if (fib[1] == 0) return 0;
  // The field must end inside the DOP, since an older or shorter DOP may lack the later fields.
  // The second test keeps the sum within the signed 32-bit offset passed to Stg_Seek.
  if (uint64_t(offset) + count > fib[1] || uint64_t(fib[0]) + offset > 0x7FFFFFFF) return STG_E_READFAULT;
  if (int32_t r = Stg_Seek(table, 0, int32_t(fib[0] + offset)); r < 0) return r;
  if (int32_t r = Stg_Read(table, out, count); r < 0) return r;
  return 1;
}

int32_t DopBit(VesselHandle document, VesselHandle table, uint32_t offset, uint8_t mask, uint32_t* flag) {
  uint8_t b = 0;
  int32_t r = ReadDop(document, table, offset, 1, &b);
  // Without a DOP the caller's value in *flag stays as it was, so callers should set their default
  // first. When set, the flag holds the mask bit itself, such as 0x20, and not 1.
  if (r == 1) *flag = b & mask;
  return r < 0 ? r : 0;
}

}  // namespace

int32_t ReadDopFacingPages(VesselHandle d, VesselHandle t, uint32_t* flag) { return DopBit(d, t, 0, 0x01, flag); }
int32_t ReadDopMirrorMargins(VesselHandle d, VesselHandle t, uint32_t* flag) { return DopBit(d, t, 6, 0x20, flag); }
int32_t ReadDopTwoOnOne(VesselHandle d, VesselHandle t, uint32_t* flag) { return DopBit(d, t, 90, 0x20, flag); }
int32_t ReadDopGutterAtTop(VesselHandle d, VesselHandle t, uint32_t* flag) { return DopBit(d, t, 83, 0x80, flag); }
int32_t ReadDopDefaultTab(VesselHandle d, VesselHandle t, uint32_t* twips) {
  uint8_t b[2] = {};
  int32_t r = ReadDop(d, t, 10, 2, b);
  // Little-endian: bytes D0 02 give 0x02D0, that is 720 twips. As with the flags, *twips is left
  // alone when there is no DOP.
  if (r == 1) *twips = uint32_t(b[0] | b[1] << 8);
  return r < 0 ? r : 0;
}

// The work of Open, with its temporaries; the reader's own tables are filled as it goes.
class CWordDocParser {
 public:
  CWordDocParser(CWordDocReader& reader, const std::string& doc, const std::string& table)
      : r_(reader), doc_(doc), table_(table) {}

  // Order matters between the steps: BuildRuns needs the pieces and both Bins maps, and Notes
  // needs the story lengths to turn its CPs into document CPs.
  int32_t Pieces();
  bool InTextBounds(const Piece& p) const;
  int32_t TextBoundsPiece(uint32_t pieceTotal);
  int32_t Bins(uint32_t fibOffset, bool papx);
  int32_t Sections();
  int32_t BuildRuns();
  int32_t StoryLengths();
  int32_t Headers();
  int32_t Notes();
  int32_t TextBoxes();

 private:
  // fc and lcb of a FIB table, and its bytes in the table stream (empty when lcb is 0).
  int32_t Table(uint32_t fibOffset, Span* out, uint32_t* lcb) {
    uint32_t fc = 0;
    if (!doc_.U32(fibOffset, &fc) || !doc_.U32(fibOffset + 4, lcb)) return STG_E_READFAULT;
    // A table of length 0 is absent, not an error, so its fc is not checked. Callers tell the two
    // apart by lcb.
    if (*lcb == 0) {
      *out = Span();
      return 0;
    }
    return table_.Sub(fc, *lcb, out) ? 0 : STG_E_READFAULT;
  }
  int32_t AddRun(uint32_t cp, const TextRun& run) {
    // The cap is tested before appending, so the run list stops at kMaxRuns entries and the
    // document is refused.
    if (r_.runs_.count >= kMaxRuns) return VESSEL_E_TOOLARGE;
    return r_.runs_.Append(CWordDocReader::Run{int32_t(cp), run});
  }

  CWordDocReader& r_;
  Span doc_, table_;
  std::vector<Piece> pieces_;
  // From the FC where formatting starts to the position of its CHPX or PAPX in the document
  // stream. Position 0 stands for no stored properties.
  std::map<uint32_t, uint32_t> chpx_, papx_;
};

// Reads the CLX: first the property lists that pieces may refer to, then the piece table itself.
// Fills grpprls_ and pieces_, and falls back to one piece made from the FIB's text bounds when the
// table does not hold together.
int32_t CWordDocParser::Pieces() {
  Span clx;
  uint32_t lcb = 0;
  if (int32_t r = Table(0x1A2, &clx, &lcb); r < 0) return r;
  uint64_t at = 0;
  uint8_t type = 0;
  if (!clx.U8(at++, &type)) return DOCCONV_E_UNSUPPORTED;
  // Keys run 1, 3, 5 and so on, because a piece's prm with its low bit set carries the list's
  // index in the upper bits: index 2 is prm 5. FindGrpprl can then look up the prm unchanged.
  uint16_t key = 1;
  while (type == 1) {
    uint16_t cb = 0;
    if (!clx.U16(at, &cb) || !clx.Has(at + 2, cb)) return DOCCONV_E_UNSUPPORTED;
    void* value = nullptr;
    if (int32_t r = Val_CreateBytes(uint32_t(cb) + 2, &value); r < 0) return r;
    // The two length bytes are copied along with the list; FindGrpprl reads the length back from
    // them.
    std::memcpy(value, clx.p + at, size_t(cb) + 2);
    if (int32_t r = r_.grpprls_.InsertOrReplace({key, value}); r < 0) {
      // The value belongs to grpprls_ once inserted and is freed by the reader's destructor; until
      // then it must be freed here.
      Val_Free(value);
      return r;
    }
    // 0xFFFF is the last odd key. Adding 2 would wrap to 1 and replace the first list.
    if (key > 0xFFFD) return DOCCONV_E_UNSUPPORTED;
    key = uint16_t(key + 2);
    at += 2 + cb;
    if (!clx.U8(at++, &type)) return DOCCONV_E_UNSUPPORTED;
  }
  if (type != 2) return DOCCONV_E_UNSUPPORTED;
  uint32_t plcLength = 0;
  Span plc;
  if (!clx.U32(at, &plcLength) || !clx.Sub(at + 4, plcLength, &plc)) return DOCCONV_E_UNSUPPORTED;
  if (plcLength < 4) return Inconsistent();
  // n pieces take n + 1 CPs of 4 bytes and n descriptors of 8, so 28 bytes hold 2 pieces: 12 for
  // the CPs and 16 for the descriptors.
  uint32_t n = (plcLength - 4) / 12;
  pieces_.resize(n);
  int32_t r = EachCpSpan(plc, n, [this](uint32_t i, uint32_t cp, uint32_t cch) {
    pieces_[i].cp = cp;
    pieces_[i].cch = cch;
    return 0;
  });
  // Two grades of trouble: broken means the table cannot be used, outside means it is merely
  // doubtful. Bad CPs are not returned at once, so that the text bounds can still rescue the
  // document.
  bool broken = r < 0, outside = false;
  uint32_t total = !broken && n ? pieces_[n - 1].cp + pieces_[n - 1].cch - pieces_[0].cp : 0;
  for (uint32_t i = 0; !broken && i < n; ++i) {
    uint64_t pcd = 4 * (uint64_t(n) + 1) + 8 * uint64_t(i);
    uint32_t fc = 0;
    uint16_t prm = 0;
    if (!plc.U32(pcd + 2, &fc) || !plc.U16(pcd + 6, &prm)) return Inconsistent();
    Piece& p = pieces_[i];
    // Bit 0x40000000 marks 8-bit text, whose offset is stored doubled. A stored 0x40000800 is
    // 8-bit text at byte 0x400; a stored 0x800 is UTF-16 text at byte 0x800.
    p.wide = (fc & 0x40000000u) ? 0 : 1;
    if (!p.wide) fc = (fc & ~0x40000000u) / 2;
    p.fc = fc;
    p.prm = prm;
    // The piece's text must lie in the stream (a crafted cch would otherwise make the run walk
    // below go on for billions of characters). UTF-16 text at an odd place is suspect.
    broken = !doc_.Has(fc, uint64_t(p.cch) * (p.wide ? 2 : 1));
    outside = outside || !InTextBounds(p) || (p.wide && (fc & 1));
  }
  // The pieces begin at CP 0 and hold the stories' characters (and the mark that closes the
  // stories after the main text).
  broken = broken || (n && pieces_[0].cp != 0);
  uint64_t stories = 0;
  for (int i = 0; i < 7; ++i) {
    uint32_t ccp = 0;
    if (doc_.U32(0x4C + 4 * uint64_t(i), &ccp)) stories += ccp;
  }
  // The extra 1 allows for the closing mark. With stories of 100 and 20 characters, pieces
  // totalling 120 or 121 agree with the FIB, and another total makes the table suspect.
  outside = outside || (total != stories && total != stories + 1);
  if (!broken && !outside) return 0;
  // A piece table that cannot be right: the text the FIB bounds hold, when they hold exactly
  // the document's characters. Without such a stretch a suspect table is kept (a piece beyond
  // the bounds may be a later save's) and a broken one refuses the document.
  if (int32_t f = TextBoundsPiece(total); f >= 0 || broken) return f;
  return 0;
}

// Whether a piece lies within the FIB's text bounds (fcMin, fcMac), when those are given.
bool CWordDocParser::InTextBounds(const Piece& p) const {
  uint32_t fcMin = 0, fcMac = 0;
  // Missing or unusable bounds say nothing about the piece, so they do not count against it.
  if (!doc_.U32(0x18, &fcMin) || !doc_.U32(0x1C, &fcMac) || fcMac <= fcMin || fcMac > doc_.n) return true;
  return p.fc >= fcMin && uint64_t(p.fc) + uint64_t(p.cch) * (p.wide ? 2 : 1) <= fcMac;
}

// Replaces the piece table with one piece covering fcMin to fcMac, if that stretch has exactly the
// size one of the known character counts asks for. pieceTotal is 0 when the CPs were unreadable,
// and is then passed over.
int32_t CWordDocParser::TextBoundsPiece(uint32_t pieceTotal) {
  uint32_t fcMin = 0, fcMac = 0, ccp[7] = {};
  if (!doc_.U32(0x18, &fcMin) || !doc_.U32(0x1C, &fcMac) || fcMac <= fcMin || !doc_.Has(fcMin, fcMac - fcMin))
    return Inconsistent();
  uint64_t stories = 0;
  for (int i = 0; i < 7; ++i) {
    if (!doc_.U32(0x4C + 4 * uint64_t(i), &ccp[i])) return Inconsistent();
    stories += ccp[i];
  }
  const uint64_t span = fcMac - fcMin;
  // The pieces' own count, or the stories' (with or without the closing mark of the notes).
  for (uint64_t cch : {uint64_t(pieceTotal), stories, stories + 1}) {
    // The byte length also decides the width: 512 bytes for 256 characters is UTF-16 text, 256
    // bytes is 8-bit text. A stretch that fits neither is not guessed at.
    if (cch == 0 || (span != cch && span != 2 * cch)) continue;
    pieces_.assign(1, Piece{0, uint32_t(cch), fcMin, uint8_t(span == 2 * cch), 0});
    return 0;
  }
  return Inconsistent();
}

// Collects the formatting boundaries from the 512-byte pages that the bin table lists. Character
// and paragraph pages share one layout: crun + 1 FCs from the start, one entry per run after them,
// and the run count in the last byte.
int32_t CWordDocParser::Bins(uint32_t fibOffset, bool papx) {
  Span bte;
  uint32_t lcb = 0;
  if (int32_t r = Table(fibOffset, &bte, &lcb); r < 0) return r;
  if (lcb < 4) return 0;
  auto& map = papx ? papx_ : chpx_;
  auto& bounds = papx ? r_.papxBounds_ : r_.chpxBounds_;
  // Size of a run's entry in the page. In both kinds its first byte is the offset of the
  // properties, counted in 2-byte words from the page's start.
  const uint32_t entry = papx ? 13 : 1;
  // n + 1 FCs and n page numbers, 4 bytes apiece: a length of 20 means 2 pages.
  uint32_t n = (lcb - 4) / 8;
  for (uint32_t b = 0; b < n; ++b) {
    uint32_t pn = 0;
    if (!bte.U32(4 * (uint64_t(n) + 1) + 4 * uint64_t(b), &pn)) return STG_E_READFAULT;
    uint64_t base = uint64_t(pn) * 512;
    Span page;
    if (!doc_.Sub(base, 512, &page)) return STG_E_READFAULT;
    uint32_t crun = page.p[511];
    // The FCs and the offsets must end before the count byte at the page's end.
    if (4 * (uint64_t(crun) + 1) + uint64_t(entry) * crun > 511) return Inconsistent();
    for (uint32_t run = 0; run < crun; ++run) {
      uint32_t fc = 0;
      page.U32(4 * uint64_t(run), &fc);
      if (int32_t r = bounds.Append(fc); r < 0) return r;
      uint8_t offset = page.p[4 * (crun + 1) + entry * run];
      // Made absolute, so that later reads need no page: offset 0x80 in page 3 gives 1536 + 256 =
      // 1792.
      uint32_t position = offset ? uint32_t(base + 2 * uint32_t(offset)) : 0;
      // A paragraph run without properties adds no entry to the map, though its FC is already in
      // the bounds. A character run in the same case is entered with 0, which ends the formatting
      // before it.
      if (papx && !offset) continue;
      map[fc] = position;
    }
    uint32_t end = 0;
    page.U32(4 * uint64_t(crun), &end);
    // Formatting ends with the page's last run. When a later page has an entry starting at the
    // same FC, that entry replaces this one.
    map[end] = 0;
  }
  return 0;
}

int32_t CWordDocParser::Sections() {
  Span sed;
  uint32_t lcb = 0;
  if (int32_t r = Table(0xCA, &sed, &lcb); r < 0) return r;
  // Under 36 bytes there are fewer than two sections, so no break is recorded.
  if (lcb < 36) return 0;
  uint32_t n = (lcb - 4) / 16;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t cp = 0;
    // Skips the first CP and takes the end of section i. CPs 0, 50, 120 record position 50 for
    // section 1 and 120 for section 2.
    if (!sed.U32(4 + 4 * uint64_t(i), &cp)) return STG_E_READFAULT;
    if (int32_t r = r_.sections_.InsertOrReplace({int32_t(cp), uint16_t(i + 1)}); r < 0) return r;
  }
  return 0;
}

// Cuts the pieces into runs whose formatting positions do not change inside them, numbering CPs
// from 0 in piece order. Each run carries its piece's prm and the CHPX and PAPX positions that
// apply from its start.
int32_t CWordDocParser::BuildRuns() {
  uint32_t cp = 0;
  uint32_t probe = pieces_.empty() ? 0 : pieces_[0].fc;
  uint32_t chpxPos = 0;
  auto find = [](const std::map<uint32_t, uint32_t>& map, uint32_t fc, bool* found) {
    auto it = map.find(fc);
    *found = it != map.end();
    return *found ? it->second : 0u;
  };
  std::vector<uint32_t> chpxBounds(r_.chpxBounds_.items, r_.chpxBounds_.items + r_.chpxBounds_.count);
  // The binary search below needs ascending FCs, and the pages need not come in that order.
  std::sort(chpxBounds.begin(), chpxBounds.end());
  for (const Piece& piece : pieces_) {
    if (piece.cch == 0) continue;  // nothing to cut, and a run of no CPs would share its key
    const uint32_t w = piece.wide ? 2 : 1;
    // Cannot overflow: Pieces has made sure that the text lies within the document stream, whose
    // size fits 32 bits.
    const uint32_t span = w * piece.cch;
    bool found = false;
    uint32_t papxPos = 0;
    // A piece that begins at a paragraph boundary takes that paragraph's properties. Otherwise
    // probe, which moves on by the length of the pieces matched so far, is tried as long as it is
    // not beyond the piece; failing both, the position is 0.
    if (auto it = papx_.find(piece.fc); it != papx_.end()) {
      papxPos = it->second;
      probe = piece.fc + span;
    } else if (probe <= piece.fc) {
      papxPos = find(papx_, probe, &found);
      if (found) probe += span;
    }
    if (piece.fc != 0) {
      uint32_t bound = 1024;
      if (!chpxBounds.empty() && piece.fc >= chpxBounds.front()) {
        auto it = std::upper_bound(chpxBounds.begin(), chpxBounds.end(), piece.fc);
        // The last character run starting at or before the piece: with bounds 1024, 1100 and 1300,
        // a piece at 1200 takes 1100. The test against front() ensures there is an element before
        // it.
        bound = *(it - 1);
      }
      chpxPos = find(chpx_, bound, &found);
    }
    // Only the FCs inside the piece where either table starts a run cut it; walking them
    // instead of every character keeps the cost to the boundaries met.
    std::vector<uint32_t> cuts;
    for (auto* map : {&chpx_, &papx_}) {
      for (auto it = map->upper_bound(piece.fc); it != map->end() && it->first < piece.fc + span; ++it)
        if ((it->first - piece.fc) % w == 0) cuts.push_back(it->first);
    }
    std::sort(cuts.begin(), cuts.end());
    // A boundary found in both tables must cut once; twice would make a run of no characters.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    uint32_t runFc = piece.fc;
    // Example: 10 UTF-16 characters at FC 1024 with cuts at 1030 and 1036 give runs of 3, 3 and,
    // after the loop, 4 characters.
    for (uint32_t fc : cuts) {
      uint32_t chars = (fc - runFc) / w;
      if (int32_t r = AddRun(cp, {runFc, chars, uint8_t(piece.wide), chpxPos, papxPos, piece.prm}); r < 0) return r;
      cp += chars;
      runFc = fc;
      // Character formatting carries on until the next entry, but the paragraph position is looked
      // up afresh at each cut and becomes 0 when no entry starts there.
      if (auto it = chpx_.find(fc); it != chpx_.end()) chpxPos = it->second;
      papxPos = find(papx_, fc, &found);
    }
    uint32_t chars = (piece.fc + span - runFc) / w;
    if (int32_t r = AddRun(cp, {runFc, chars, uint8_t(piece.wide), chpxPos, papxPos, piece.prm}); r < 0) return r;
    cp += chars;
  }
  std::sort(r_.chpxBounds_.items, r_.chpxBounds_.items + r_.chpxBounds_.count);
  std::sort(r_.papxBounds_.items, r_.papxBounds_.items + r_.papxBounds_.count);
  r_.totalCp_ = cp;
  return 0;
}

int32_t CWordDocParser::StoryLengths() {
  // The order is that of the counts in the FIB, from 0x4C on; changing it would assign lengths to
  // the wrong stories.
  uint32_t* out[] = {&r_.ccpText_, &r_.ccpFtn_, &r_.ccpHdd_, &r_.ccpMcr_, &r_.ccpAtn_, &r_.ccpEdn_, &r_.ccpTxbx_};
  for (uint32_t i = 0; i < 7; ++i)
    if (!doc_.U32(0x4C + 4 * i, out[i])) return STG_E_READFAULT;
  return 0;
}

int32_t CWordDocParser::Headers() {
  Span hdd;
  uint32_t lcb = 0;
  if (int32_t r = Table(0xF2, &hdd, &lcb); r < 0) return r;
  if (lcb < 32) return 0;
  // The six note-separator stories come first; section 0's stories start at entry 6.
  if (!hdd.U32(24, &r_.headerStart_)) return STG_E_READFAULT;
  // Each section has six stories of 4 bytes, and 32 bytes go to the six separator CPs and the two
  // that close the list. A length of 56 means one section.
  uint32_t n = (lcb - 32) / 24;
  // File order: even header, odd header, even footer, odd footer, first header, first footer.
  static constexpr int kSlot[6] = {1, 0, 3, 2, 4, 5};
  for (uint32_t i = 0; i < n; ++i) {
    CWordDocReader::Header h{int32_t(i), {}};
    uint64_t at = 24 + 24 * uint64_t(i);
    uint32_t previous = 0;
    if (!hdd.U32(at, &previous)) return STG_E_READFAULT;
    for (int k = 0; k < 6; ++k) {
      uint32_t next = 0;
      if (!hdd.U32(at + 4 * (k + 1), &next)) return STG_E_READFAULT;
      if (next < previous) return Inconsistent();
      // Equal CPs give length 0, an empty story. The slots end up as odd header, even header, odd
      // footer, even footer, first header, first footer.
      h.lengths[kSlot[k]] = next - previous;
      previous = next;
    }
    if (int32_t r = r_.headers_.InsertOrReplace(h); r < 0) return r;
  }
  return 0;
}

// Loads footnotes and endnotes separately, then merges them into one list numbered by where their
// references stand in the text.
int32_t CWordDocParser::Notes() {
  struct Kind {
    uint32_t ref, txt;
    bool strict;
  };
  std::vector<NoteRecord> lists[2];
  const Kind kinds[2] = {{0xAA, 0xB2, false}, {0x20A, 0x212, true}};
  for (uint8_t k = 0; k < 2; ++k) {
    Span ref, txt;
    uint32_t lcb = 0, lcbTxt = 0;
    if (int32_t r = Table(kinds[k].ref, &ref, &lcb); r < 0) return r;
    if (lcb < 4) continue;
    // A reference takes a CP and 2 more bytes, after one extra CP: 16 bytes hold 2 notes.
    uint32_t n = (lcb - 4) / 6;
    auto& list = lists[k];
    list.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t cp = 0;  // the record is packed: no pointer into it
      if (!ref.U32(4 * uint64_t(i), &cp)) return STG_E_READFAULT;
      list[i] = NoteRecord{cp, 0, 0, k};
    }
    if (int32_t r = Table(kinds[k].txt, &txt, &lcbTxt); r < 0) return r;
    // The text list has two CPs more than there are notes, so 2 notes need 16 bytes. If the counts
    // differ, footnotes stay with text position and length 0, while endnotes refuse the document.
    if (lcbTxt >= 8 && (lcbTxt - 8) / 4 == n) {
      int32_t r = EachCpSpan(txt, n, [&list](uint32_t i, uint32_t cp, uint32_t length) {
        list[i].textCp = cp;
        list[i].textLength = length;
        return 0;
      });
      if (r < 0) return r;
    } else if (kinds[k].strict) {
      return Inconsistent();
    }
  }
  // Note text CPs count from the start of their own story; adding the lengths of the stories
  // before it makes them document CPs.
  const uint32_t ftnBase = r_.ccpText_;
  const uint32_t ednBase = r_.ccpText_ + r_.ccpFtn_ + r_.ccpHdd_ + r_.ccpAtn_ + r_.ccpMcr_;
  size_t f = 0, e = 0;
  int32_t ordinal = 0;
  while (f < lists[0].size() || e < lists[1].size()) {
    // Footnote references at 10 and 40 and an endnote at 25 get ordinals 0, 2 and 1. At equal
    // positions the endnote goes first. The size tests come before the indexing, so an exhausted
    // list is not read.
    bool footnote = e == lists[1].size() || (f < lists[0].size() && lists[0][f].refCp < lists[1][e].refCp);
    NoteRecord note = footnote ? lists[0][f++] : lists[1][e++];
    note.textCp += footnote ? ftnBase : ednBase;
    if (int32_t r = r_.notes_.Append({ordinal++, note}); r < 0) return r;
  }
  return 0;
}

int32_t CWordDocParser::TextBoxes() {
  Span plc;
  uint32_t lcb = 0;
  if (int32_t r = Table(0x25A, &plc, &lcb); r < 0) return r;
  if (lcb < 4) return 0;
  // 26 bytes per box: a CP and 22 bytes that are not read here. The starting CP becomes the key
  // that GetTextBoxLength looks up.
  return EachCpSpan(plc, (lcb - 4) / 26, [this](uint32_t, uint32_t cp, uint32_t length) {
    return r_.textBoxes_.InsertOrReplace({int32_t(cp), length});
  });
}

CWordDocReader::~CWordDocReader() {
  if (document_ != VESSEL_NONE) Stg_ReleaseStream(document_);
  // The property lists were allocated in Pieces and handed to the table, so they are freed along
  // with it.
  ReleaseOwned(grpprls_, [](Grpprl& g) -> void*& { return g.value; });
}

int32_t CWordDocReader::Open(VesselHandle source) {
  // A reader opens one document in its lifetime. A failure after the stream was opened leaves
  // document_ set, so a new attempt needs a new reader.
  if (document_ != VESSEL_NONE) return E_UNEXPECTED;
  if (int32_t r = Stg_OpenStreamMode3(source, kWordDocument, &document_); r < 0) return r;
  VesselHandle table = VESSEL_NONE;
  int32_t r = OpenTableStream(source, document_, &table);
  if (r >= 0) {
    // The document bytes stay in the reader, as run text and properties are copied from them
    // later. The table stream is needed only during parsing.
    std::string& doc = documentBytes_;
    std::string tbl;
    r = ReadWholeStream(document_, &doc);
    if (r >= 0) r = ReadWholeStream(table, &tbl);
    documentSize_ = uint32_t(doc.size());
    if (r >= 0) {
      CWordDocParser parser(*this, doc, tbl);
      for (auto step : {&CWordDocParser::Pieces}) r = (parser.*step)();
      if (r >= 0) r = parser.Bins(0xFA, false);
      if (r >= 0) r = parser.Bins(0x102, true);
      for (auto step : {&CWordDocParser::Sections, &CWordDocParser::BuildRuns, &CWordDocParser::StoryLengths,
                        &CWordDocParser::Headers, &CWordDocParser::Notes, &CWordDocParser::TextBoxes}) {
        // Tested before the step, so the first error is the one returned. Tables filled until then
        // are not emptied.
        if (r < 0) break;
        r = (parser.*step)();
      }
    }
  }
  // Reached on failure as well, so the table stream does not outlive Open.
  if (table != VESSEL_NONE) Stg_ReleaseStream(table);
  return r < 0 ? r : 0;
}

bool CWordDocReader::FindRun(int32_t cp, TextRun* run) {
  Run* found = runs_.Lookup(cp);
  if (!found) return false;
  *run = found->run;
  return true;
}

// Copies a run's characters as stored, without converting 8-bit text. The new value is the
// caller's to free.
int32_t CWordDocReader::ReadRunText(int32_t cp, void** text, TextRun* run) {
  *text = nullptr;
  if (!FindRun(cp, run)) return STG_E_READFAULT;
  uint64_t bytes = uint64_t(run->cch) * (run->is16bit ? 2 : 1);
  if (uint64_t(run->fc) + bytes > documentSize_) return STG_E_READFAULT;
  void* value = nullptr;
  // One zero character is added as a terminator: 5 UTF-16 characters take 12 bytes, 5 8-bit ones
  // take 6.
  if (int32_t r = Val_CreateBytes(uint32_t(bytes + (run->is16bit ? 2 : 1)), &value); r < 0) return r;
  std::memset(value, 0, size_t(bytes + (run->is16bit ? 2 : 1)));
  if (bytes) std::memcpy(value, documentBytes_.data() + run->fc, size_t(bytes));
  *text = value;
  return 0;
}

// From the document stream read at opening: a paragraph's or run's few bytes cost no read.
int32_t CWordDocReader::ReadCounted(uint32_t position, bool papx, uint32_t* length, void** bytes) {
  *length = 0;
  *bytes = nullptr;
  const uint8_t* doc = reinterpret_cast<const uint8_t*>(documentBytes_.data());
  // Position 0 passes this test although runs use it for no properties, so callers must check for
  // 0 before asking.
  if (position >= documentSize_) return STG_E_READFAULT;
  uint32_t at = position;
  uint8_t count = doc[at++];
  // For a CHPX the count is simply the number of bytes that follow.
  uint32_t n = count;
  if (papx) {
    // A PAPX of count words holds the count byte itself: 2·count − 1 bytes follow it. With a
    // zero count a second count byte gives the length in words of what follows it.
    if (count == 0) {
      if (at >= documentSize_) return STG_E_READFAULT;
      count = doc[at++];
      n = 2u * count;
    } else {
      // A count of 5 means 9 more bytes. In the other form, a 0 followed by 4 means 8 bytes.
      n = 2u * count - 1;
    }
  }
  if (uint64_t(at) + n > documentSize_) return STG_E_READFAULT;
  void* value = nullptr;
  // An empty list still yields a value to free, of one byte, with *length 0.
  if (int32_t r = Val_CreateBytes(n ? n : 1, &value); r < 0) return r;
  if (n) std::memcpy(value, doc + at, n);
  *length = n;
  *bytes = value;
  return 0;
}

int32_t CWordDocReader::ReadChpx(uint32_t position, uint32_t* length, void** bytes) {
  return ReadCounted(position, false, length, bytes);
}
int32_t CWordDocReader::ReadPapx(uint32_t position, uint32_t* length, void** bytes) {
  return ReadCounted(position, true, length, bytes);
}

void CWordDocReader::FindGrpprl(uint16_t prm, uint32_t* length, const uint8_t** bytes) {
  *length = 0;
  *bytes = nullptr;
  if (Grpprl* g = grpprls_.Lookup(prm)) {
    const auto* p = static_cast<const uint8_t*>(g->value);
    *length = uint32_t(p[0] | p[1] << 8);
    *bytes = p + 2;
  }
}

bool CWordDocReader::FindSectionBreak(int32_t cp, uint16_t* section) {
  Section* s = sections_.Lookup(cp);
  if (s) *section = s->index;
  return s != nullptr;
}

bool CWordDocReader::GetHeaderStoryLengths(uint32_t section, uint32_t lengths[6]) {
  Header* h = headers_.Lookup(int32_t(section));
  // The lengths are in the slot order set by Headers, and are left untouched when the section has
  // none recorded.
  if (h) std::memcpy(lengths, h->lengths, sizeof h->lengths);
  return h != nullptr;
}

bool CWordDocReader::FindNote(uint32_t ordinal, NoteRecord* note) {
  // The ordinal counts footnotes and endnotes together, in the merged order made by Notes.
  Note* n = notes_.Lookup(int32_t(ordinal));
  if (n) *note = n->note;
  return n != nullptr;
}

bool CWordDocReader::GetTextBoxLength(int32_t start, uint32_t* length) {
  TextBox* t = textBoxes_.Lookup(start);
  if (t) *length = t->length;
  return t != nullptr;
}

bool CWordDocReader::GetTextBox(uint32_t ordinal, int32_t* start, uint32_t* length) {
  if (ordinal >= textBoxes_.count) return false;
  *start = textBoxes_[ordinal].cp;
  *length = textBoxes_[ordinal].length;
  return true;
}

// Tells whether the document's first fields match one of the listed builds. It opens its own
// stream and uses no reader state; a document that does not match is a success with *flag 0.
int32_t CWordDocReader::CheckBuild(VesselHandle source, uint32_t* flag) {
  *flag = 0;
  VesselHandle doc = VESSEL_NONE;
  if (int32_t r = Stg_OpenStreamMode3(source, kWordDocument, &doc); r < 0) return r;
  uint8_t b[8] = {};
  int32_t r = Stg_Seek(doc, 0, 0);
  if (r >= 0) r = Stg_Read(doc, b, 8);
  // Released before the result is tested, so both outcomes close the stream.
  Stg_ReleaseStream(doc);
  if (r < 0) return r;
  // Little-endian: the bytes EC A5 at the start read as 0xA5EC.
  auto u16 = [&b](int o) { return uint16_t(b[o] | b[o + 1] << 8); };
  struct Build {
    uint16_t nFib, nProduct, lid;
  };
  static constexpr Build kBuilds[] = {{0x00C1, 0x0047, 0x0C09}, {0x00C1, 0x0047, 0x0409}, {0x00C0, 0x0045, 0x0409}};
  if (u16(0) == 0xA5EC)
    for (const Build& k : kBuilds)
      if (u16(2) == k.nFib && u16(4) == k.nProduct && u16(6) == k.lid) *flag = 1;
  return 0;
}

}  // namespace docconv
