// The structure of a Word97 document: the FIB's tables read out of "WordDocument" and the
// table stream, and the run table that cuts the document's CPs into runs of one text width,
// one CHPX and at most one paragraph start. The document is outside input: every count,
// offset and length is checked against the stream, page or table it comes from.
#pragma once

#include <cstdint>
#include <string>

#include "arrays.h"
#include "values.h"

namespace docconv {

#pragma pack(push, 1)
struct TextRun {
  uint32_t fc;
  uint32_t cch;
  uint8_t is16bit;
  uint32_t chpxPos;
  uint32_t papxPos;
  uint16_t prm;
};
struct NoteRecord {
  uint32_t refCp;
  uint32_t textCp;
  uint32_t textLength;
  uint8_t kind;  // 0 footnote, 1 endnote
};
#pragma pack(pop)

// Reads a whole stream (at most `limit` bytes; a longer one is refused with VESSEL_E_TOOLARGE).
int32_t ReadWholeStream(VesselHandle stream, std::string* out, uint32_t limit = 0x10000000u);
// The table stream that the FIB's flag byte names, opened for reading.
int32_t OpenTableStream(VesselHandle source, VesselHandle document, VesselHandle* table);

// Byte access to a block with every read checked; a read past the end gives false.
struct Span {
  const uint8_t* p = nullptr;
  size_t n = 0;
  Span() = default;
  explicit Span(const std::string& s) : p(reinterpret_cast<const uint8_t*>(s.data())), n(s.size()) {}
  Span(const uint8_t* data, size_t size) : p(data), n(size) {}
  bool Has(uint64_t offset, uint64_t count) const { return offset <= n && count <= n - offset; }
  bool U8(uint64_t o, uint8_t* v) const {
    if (!Has(o, 1)) return false;
    *v = p[o];
    return true;
  }
  bool U16(uint64_t o, uint16_t* v) const {
    if (!Has(o, 2)) return false;
    *v = uint16_t(p[o] | p[o + 1] << 8);
    return true;
  }
  bool U32(uint64_t o, uint32_t* v) const {
    if (!Has(o, 4)) return false;
    *v = uint32_t(p[o]) | uint32_t(p[o + 1]) << 8 | uint32_t(p[o + 2]) << 16 | uint32_t(p[o + 3]) << 24;
    return true;
  }
  // The part [offset, offset + count); false when it runs past the end.
  bool Sub(uint64_t offset, uint64_t count, Span* out) const {
    if (!Has(offset, count)) return false;
    *out = Span(p + offset, size_t(count));
    return true;
  }
};

// DOP queries on the "WordDocument" and table streams: when lcbDop is 0 the output is left as
// it is. Each flag is the masked bit (non-zero when set); a DOP too short for the byte asked
// for fails with STG_E_READFAULT.
int32_t ReadDopFacingPages(VesselHandle document, VesselHandle table, uint32_t* flag);
int32_t ReadDopMirrorMargins(VesselHandle document, VesselHandle table, uint32_t* flag);
int32_t ReadDopTwoOnOne(VesselHandle document, VesselHandle table, uint32_t* flag);
int32_t ReadDopGutterAtTop(VesselHandle document, VesselHandle table, uint32_t* flag);
int32_t ReadDopDefaultTab(VesselHandle document, VesselHandle table, uint32_t* twips);

class CWordDocReader {
 public:
  CWordDocReader() = default;
  CWordDocReader(const CWordDocReader&) = delete;
  CWordDocReader& operator=(const CWordDocReader&) = delete;
  ~CWordDocReader();

  int32_t Open(VesselHandle source);

  uint32_t GetCcpText() const { return ccpText_; }
  uint32_t GetCcpFtn() const { return ccpFtn_; }
  uint32_t GetCcpHdd() const { return ccpHdd_; }
  uint32_t GetCcpMcr() const { return ccpMcr_; }
  uint32_t GetCcpAtn() const { return ccpAtn_; }
  uint32_t GetCcpEdn() const { return ccpEdn_; }
  uint32_t GetCcpTxbx() const { return ccpTxbx_; }
  uint32_t TotalCp() const { return totalCp_; }
  uint32_t RunCount() const { return runs_.count; }

  // The text of the run that starts exactly at cp, in a new byte value (cch + 1 bytes, or
  // 2·cch + 2 for UTF-16, zero-terminated) that the caller frees. No run there:
  // STG_E_READFAULT and a null text.
  int32_t ReadRunText(int32_t cp, void** text, TextRun* run);
  bool FindRun(int32_t cp, TextRun* run);
  // A CHPX or PAPX at a file position of "WordDocument", in a new value the caller frees.
  int32_t ReadChpx(uint32_t position, uint32_t* length, void** bytes);
  int32_t ReadPapx(uint32_t position, uint32_t* length, void** bytes);
  // The grpprl of a complex prm, pointing into the reader's own copy; 0 and null when absent.
  void FindGrpprl(uint16_t prm, uint32_t* length, const uint8_t** bytes);
  bool FindSectionBreak(int32_t cp, uint16_t* section);
  bool GetHeaderStoryLengths(uint32_t section, uint32_t lengths[6]);
  // Where section 0's stories begin within the header story (after the note separators).
  uint32_t GetHeaderStart() const { return headerStart_; }
  bool FindNote(uint32_t ordinal, NoteRecord* note);
  uint32_t NoteCount() const { return notes_.count; }
  bool GetTextBoxLength(int32_t start, uint32_t* length);
  // The ordinal-th text box in the order of their starts: its start and length.
  bool GetTextBox(uint32_t ordinal, int32_t* start, uint32_t* length);

  // flag = 1 only for the builds whose 8-bit text is known to be single-byte clean.
  static int32_t CheckBuild(VesselHandle source, uint32_t* flag);

 private:
  struct Run {
    int32_t cp;
    TextRun run;
  };
  struct Section {
    int32_t cp;
    uint16_t index;
  };
  struct Header {
    int32_t section;
    uint32_t lengths[6];
  };
  struct Grpprl {
    uint16_t prm;
    void* value;  // u16 count, then the bytes
  };
  struct Note {
    int32_t ordinal;
    NoteRecord note;
  };
  struct TextBox {
    int32_t cp;
    uint32_t length;
  };

  int32_t ReadCounted(uint32_t position, bool papx, uint32_t* length, void** bytes);

  CSortedPairArray<Run> runs_;
  VesselHandle document_ = VESSEL_NONE;
  uint32_t totalCp_ = 0;
  CSortedPairArray<Section> sections_;
  uint32_t headerStart_ = 0;
  uint32_t ccpText_ = 0, ccpFtn_ = 0, ccpHdd_ = 0, ccpAtn_ = 0, ccpMcr_ = 0, ccpEdn_ = 0, ccpTxbx_ = 0;
  CSortedPairArray<Header> headers_;
  CSortedPairArray<Grpprl, uint16_t> grpprls_;
  CSortedPairArray<Note> notes_;
  CSortedPairArray<TextBox> textBoxes_;
  CVesselBuffer<uint32_t> chpxBounds_;
  CVesselBuffer<uint32_t> papxBounds_;
  std::string documentBytes_;  // the whole document stream
  uint32_t documentSize_ = 0;

  friend class CWordDocParser;
};

}  // namespace docconv
