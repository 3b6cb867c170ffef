// figdump's shape modes: OfficeArt shape records (a hand-made blob, or the drawing of a Word97
// document) read by the shape reader and drawn by the builder, one report line per shape.
#include "shapes.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "com/storage.h"
#include "figbuild/figwriter.h"
#include "figbuild/shapereader.h"
#include "figmodel/figmodel.h"
#include "figmodel/records.h"
#include "units.h"

namespace figdump {

namespace {

using figbuild::CFigureBuilder;
using figbuild::CShapeReader;
using figrec::U16;
using figrec::U32;

// The word processor's writer, telling each call it gets.
class CallLog : public figbuild::CFigureDocWriter {
 public:
  // Holds the calls since the last Clear in order, with groups as braces, such as "group { line,
  // polyline 5 pts }".
  std::string text;
  void Clear() {
    text.clear();
    first_ = true;
  }
  // The base class call is an argument, so it has already run when the wrapper writes its text.
  // The wrappers hand its return value back unchanged and mark a zero as refused, so logging does
  // not alter what the builder sees.
  int BeginGroup() override { return Open("group", CFigureDocWriter::BeginGroup()); }
  int EndGroup() override { return Close(CFigureDocWriter::EndGroup()); }
  int BeginFillGroup() override { return Open("fill group", CFigureDocWriter::BeginFillGroup()); }
  int EndFillGroup() override { return Close(CFigureDocWriter::EndFillGroup()); }
  int EmitLine() override { return Call("line", CFigureDocWriter::EmitLine()); }
  int EmitEllipse() override { return Call("ellipse", CFigureDocWriter::EmitEllipse()); }
  int EmitPolyline() override { return Call("polyline", CFigureDocWriter::EmitPolyline(), true); }
  int EmitPolygon() override { return Call("polygon", CFigureDocWriter::EmitPolygon(), true); }
  int EmitBezier() override { return Call("bezier", CFigureDocWriter::EmitBezier(), true); }

 private:
  // True when the next entry opens the text or a brace, where no comma belongs before it.
  bool first_ = true;
  void Sep() {
    if (!first_) text += ", ";
    first_ = false;
  }
  int Open(const char* what, int ok) {
    Sep();
    text += what;
    text += ok ? " { " : " (refused)";
    first_ = true;
    return ok;
  }
  int Close(int ok) {
    text += ok ? " }" : " } (refused)";
    // What follows a closed group is its sibling, so it gets a comma: "group { line }, ellipse".
    first_ = false;
    return ok;
  }
  int Call(const char* what, int ok, bool counted = false) {
    Sep();
    text += what;
    // Only calls that draw from a point list ask for the count; pointCount is read after the base
    // call has returned.
    if (counted) {
      text += ' ';
      text += std::to_string(pointCount);
      text += " pts";
    }
    if (!ok) text += " (refused)";
    return ok;
  }
};

// The reader, keeping the per-shape block each handler leaves for its generator.
class Reporter : public CShapeReader {
 public:
  using CShapeReader::CShapeReader;
  // ReadShapes presets this to "not drawn", which is what gets printed when ReadShape returns
  // without reaching CallGenerator.
  std::string state;
  // Set by ReadShapes from the shape's own record before ReadShape runs, as CallGenerator uses
  // them for the source line and to look up the anchor.
  uint32_t shapeId = 0, shapeType = 0, flags = 0;
  // The anchors as the file gives them (a Word document's twips), shown in the source line.
  std::map<uint32_t, std::array<int32_t, 4>> fileAnchors;
  // Writes the state down before the base class's generator runs, so the report shows what the
  // handler left and not what drawing made of it. The result is the base class's own.
  int CallGenerator(uint32_t type, bool filledFreeform) override {
    CFigureBuilder& b = *builder;
    // What reached the handler: the anchor, the rotation property, the flips and the adjust
    // values present in the property table.
    int32_t l = 0, t = 0, r = 0, bt = 0;
    GetShapeAnchorRect(shapeId, &l, &t, &r, &bt);
    // Only RunDoc fills the map. For a blob it is empty, and the rectangle the reader returned is
    // the one shown.
    if (auto it = fileAnchors.find(shapeId); it != fileAnchors.end())
      l = it->second[0], t = it->second[1], r = it->second[2], bt = it->second[3];
    // The flips come from the flags of the shape record: 0x40 is horizontal and 0x80 vertical, so
    // 0xC0 prints as "flip=hv".
    std::string source = "  source: id=" + std::to_string(shapeId) + " type=" + std::to_string(shapeType) +
                         " anchor=" + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," +
                         std::to_string(bt) + " rotation=" + std::to_string(rotation) + " flip=" +
                         ((flags & 0x40) ? "h" : "") + ((flags & 0x80) ? "v" : "") + " adjust=";
    // Absent values are left out and the others numbered from 1: with only adjust[1] present at
    // 5400, the line ends in "adjust=2:5400;".
    for (int i = 0; i < 8; ++i)
      if (adjust[i] != figbuild::kAdjustAbsent) {
        source += std::to_string(i + 1);
        source += ':';
        source += std::to_string(adjust[i]);
        source += ';';
      }
    char line[512];
    // The corners pass through ToFigureX and ToFigureY, so the box is in figure coordinates,
    // unlike the anchor in the source line. The fill code is bits 4 to 11 of fillFlags: 0x1230
    // prints as 0x23.
    std::snprintf(line, sizeof line,
                  "box (%d, %d, %d, %d) rotation %d flips %u (h %d v %d) fill %s code 0x%02X style %u variant %u "
                  "adjust %d %d %d %d",
                  b.ToFigureX(b.bounds.left), b.ToFigureY(b.bounds.top), b.ToFigureX(b.bounds.right),
                  b.ToFigureY(b.bounds.bottom), b.rotation * 16, b.flipFlags, b.flipH, b.flipV,
                  b.filled || filledFreeform ? "yes" : "no", (b.fillFlags >> 4) & 0xFF, b.gradientStyle,
                  b.gradientVariant, b.adjust[0], b.adjust[1], b.adjust[2], b.adjust[3]);
    state = line;
    state += "\n" + source;
    if (type == 0) state += " points " + std::to_string(b.vertexCount);
    return CShapeReader::CallGenerator(type, filledFreeform);
  }
};

// Running state of ReadShapes. RunDoc passes the same Walk for each drawing, so shape numbers run
// on from one to the next. The pointers are borrowed from the Session, which must outlive it.
struct Walk {
  CFigureBuilder* builder;
  Reporter* reader;
  CallLog* log;
  int shapes = 0, failed = 0;
  std::string out;
};

// The anchors of a hand-made blob: each shape container's child anchor (0xF00F).
void CollectAnchors(const uint8_t* p, uint64_t size, CShapeReader* reader, uint32_t id, bool inShape) {
  // A record is an 8-byte header (version and instance, type at 2, body length at 4) and its body.
  // Offsets are 64-bit, so adding a 32-bit length cannot wrap.
  for (uint64_t at = 0; at + 8 <= size;) {
    const uint8_t* r = p + at;
    uint64_t len = U32(r + 4);
    // The loop condition keeps the subtraction from going below zero. Nothing is reported here,
    // because ReadShapes walks the same bytes afterwards and prints the damage.
    if (len > size - at - 8) return;
    uint16_t type = U16(r + 2);
    // Tested ahead of the general container case, because the shape's id has to be known before
    // the anchor inside it is met.
    if (type == 0xF004) {
      uint32_t shapeId = 0;
      const uint8_t* fsp = nullptr;
      // The found pointer is at the record's header, so the id at 8 and the flags at 12 need 16
      // bytes before the container ends. Otherwise the id stays 0.
      if (CShapeReader::FindChildRecord(r + 8, &fsp, 0xF00A, static_cast<uint32_t>(len)) &&
          static_cast<uint64_t>(fsp + 16 - (r + 8)) <= len)
        shapeId = U32(fsp + 8);
      CollectAnchors(r + 8, len, reader, shapeId, true);
    } else if ((U16(r) & 0xF) == 0xF) {
      // Clearing inShape keeps an anchor inside some other nested container from being taken for
      // the shape's own.
      CollectAnchors(r + 8, len, reader, id, false);
    } else if (inShape && type == 0xF00F && len >= 16) {
      // The four values fill 16 bytes of body, hence the length test before they are read.
      reader->anchors.push_back({id, figrec::I32(r + 8), figrec::I32(r + 12), figrec::I32(r + 16), figrec::I32(r + 20)});
    }
    // A body of 16 bytes moves on by 24. An empty body still moves on by 8, so the loop ends.
    at += 8 + len;
  }
}

// Every shape container, depth first; the shape's records are read within its container.
void ReadShapes(const uint8_t* p, uint64_t size, Walk* w) {
  for (uint64_t at = 0; at + 8 <= size;) {
    const uint8_t* r = p + at;
    uint64_t len = U32(r + 4);
    // Only this container is given up: the caller's own length was checked, so it goes on with the
    // next record. Fewer than 8 bytes left over end the loop without a message.
    if (len > size - at - 8) {
      w->out += "damaged record at the end: its length runs past its container\n";
      return;
    }
    uint16_t type = U16(r + 2);
    if (type == 0xF004) {
      const uint8_t* fsp = nullptr;
      if (CShapeReader::FindChildRecord(r + 8, &fsp, 0xF00A, static_cast<uint32_t>(len))) {
        // Counted from the shape record's header to the end of the container, so ReadShape is
        // given no bytes of the next shape. The header and the two fields read below take 16.
        auto toEnd = static_cast<uint32_t>(r + 8 + len - fsp);
        if (toEnd >= 16) {
          // The type is the upper 12 bits of the first word: 0x0CA2 gives 0xCA, type 202.
          uint32_t shapeType = U16(fsp) >> 4;
          // The log and the state must be reset before each shape, or one that draws nothing would
          // be printed with the previous shape's calls and box.
          w->log->Clear();
          w->reader->state = "not drawn";
          w->reader->shapeId = U32(fsp + 8);
          w->reader->shapeType = shapeType;
          w->reader->flags = U32(fsp + 12);
          // Drawing happens in here: the reader calls back into CallGenerator, which fills the
          // state, and the builder's writer fills the log.
          int32_t hr = w->reader->ReadShape(fsp, toEnd);
          const char* name = CShapeReader::HandlerName(shapeType);
          char head[160];
          std::snprintf(head, sizeof head, "shape %d id %u type %u handler %s result 0x%08X\n", w->shapes,
                        U32(fsp + 8), shapeType, *name ? name : "(none)", static_cast<uint32_t>(hr));
          w->out += head;
          w->out += "  " + w->reader->state + "\n";
          if (!w->log->text.empty()) w->out += "  calls: " + w->log->text + "\n";
          ++w->shapes;
          // Negative results are failures, as with an HRESULT. The walk goes on, so one bad shape
          // does not hide those after it.
          if (hr < 0) ++w->failed;
        }
      }
      ReadShapes(r + 8, len, w);  // group shapes hold further containers
    } else if ((U16(r) & 0xF) == 0xF) {
      // Other containers are only descended into; a version nibble of 0xF marks them.
      ReadShapes(r + 8, len, w);
    }
    at += 8 + len;
  }
}

// Owns the model, the builder and the reader for one run. The log is a plain pointer to the writer
// the builder owns, so it is valid only while the builder lives.
struct Session {
  uint32_t model = 0;
  CallLog* log = nullptr;
  std::unique_ptr<CFigureBuilder> builder;
  std::unique_ptr<Reporter> reader;
  // The order matters: the builder needs the model for its page, and the reader is made on the
  // builder. After a failure the destructor still releases whatever was made.
  bool Open() {
    model = FigModelInit();
    if (!model) return false;
    log = new CallLog;
    // Ownership of the log passes to the builder here; it must not be deleted through the pointer
    // kept.
    builder = std::make_unique<CFigureBuilder>(std::unique_ptr<figbuild::CFigureWriter>(log));
    if (!builder->Init()) return false;
    builder->UseSinglePage(model);
    if (!builder->OpenPage()) return false;
    reader = std::make_unique<Reporter>(builder.get());
    return true;
  }
  ~Session() {
    // Members would otherwise be destroyed only after this body, that is after FigModelEnd. The
    // resets make the reader go first, then the builder it points to, and the model last.
    reader.reset();
    builder.reset();
    if (model) FigModelEnd(model);
  }
};

// Failed shapes are counted in the output but do not change the exit code, which depends on show
// alone.
int Finish(Session& s, Walk& w, const ShowFn& show) {
  std::fputs(w.out.c_str(), stdout);
  std::printf("shapes: %d, failed: %d\n", w.shapes, w.failed);
  std::vector<FigModelPage> pages;
  FigModelCollect(s.model, s.builder->pageHandles, &pages);
  return show(pages) ? 0 : 1;
}

// An empty file is read successfully and leaves no bytes, which later gives a report of 0 shapes.
bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool ReadStream(IStorage* stg, const char16_t* name, std::vector<uint8_t>* bytes) {
  IStream* s = nullptr;
  // Streams of a compound file have to be opened with exclusive sharing, whatever mode the storage
  // has.
  if (FAILED(stg->OpenStream(reinterpret_cast<const WCHAR*>(name), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s)))
    return false;
  STATSTG st{};
  // The limit of 1 GiB keeps the size within the ULONG that Read takes and bounds the memory a
  // damaged size can ask for.
  bool ok = SUCCEEDED(s->Stat(&st, STATFLAG_NONAME)) && st.cbSize.QuadPart < (1u << 30);
  if (ok) {
    bytes->resize(static_cast<size_t>(st.cbSize.QuadPart));
    ULONG got = 0;
    // An empty stream succeeds without a read. A short read is a failure, so after success the
    // size of the vector is the size of the stream.
    ok = bytes->empty() || (SUCCEEDED(s->Read(bytes->data(), static_cast<ULONG>(bytes->size()), &got)) &&
                            got == bytes->size());
  }
  s->Release();
  return ok;
}

}  // namespace

int RunRecords(const std::string& path, const ShowFn& show) {
  std::vector<uint8_t> bytes;
  if (!ReadFile(path, &bytes)) {
    std::fprintf(stderr, "figdump: cannot read %s\n", path.c_str());
    return 1;
  }
  Session s;
  if (!s.Open()) {
    std::fprintf(stderr, "figdump: no figure builder\n");
    return 1;
  }
  // The anchors must be in the reader before any shape is read, since CallGenerator asks for them
  // during ReadShape.
  CollectAnchors(bytes.data(), bytes.size(), s.reader.get(), 0, false);
  Walk w{s.builder.get(), s.reader.get(), s.log, 0, 0, {}};
  ReadShapes(bytes.data(), bytes.size(), &w);
  return Finish(s, w, show);
}

// The caller owns the storage returned and must Release it.
IStorage* OpenCompoundFile(const std::string& path) {
  std::u16string wide(path.begin(), path.end());
  IStorage* stg = nullptr;
  if (FAILED(StgOpenStorage(reinterpret_cast<const WCHAR*>(wide.c_str()), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE,
                            nullptr, 0, &stg))) {
    std::fprintf(stderr, "figdump: %s is no compound file\n", path.c_str());
    return nullptr;
  }
  return stg;
}

int RunDoc(const std::string& path, const ShowFn& show) {
  IStorage* stg = OpenCompoundFile(path);
  if (!stg) return 1;
  std::vector<uint8_t> doc, table;
  // The last header field read below starts at 0x22E and takes 4 bytes, so 0x232 bytes cover every
  // fixed offset used here.
  bool ok = ReadStream(stg, u"WordDocument", &doc) && doc.size() >= 0x232;
  if (ok) {
    // One flag bit in the header tells which of the two table streams belongs to the document.
    bool one = (U16(doc.data() + 0x0A) & 0x0200) != 0;
    ok = ReadStream(stg, one ? u"1Table" : u"0Table", &table);
  }
  // Both streams are copied into memory by now, so the storage can go before the outcome is looked
  // at.
  stg->Release();
  if (!ok) {
    std::fprintf(stderr, "figdump: %s: no Word97 document and table streams\n", path.c_str());
    return 1;
  }
  Session s;
  if (!s.Open()) {
    std::fprintf(stderr, "figdump: no figure builder\n");
    return 1;
  }
  // The main document's shape anchors (FSPA): n + 1 positions, then n entries of 26 bytes.
  uint32_t fcSpa = U32(doc.data() + 0x1DA), lcbSpa = U32(doc.data() + 0x1DE);
  // Added in 64 bits, so a large offset cannot wrap round and pass. A table that does not fit is
  // skipped, and the shapes are still read.
  if (lcbSpa >= 4 && uint64_t{fcSpa} + lcbSpa <= table.size()) {
    // Each anchor takes 4 + 26 bytes and one more position closes the list: 64 bytes give (64 - 4)
    // / 30 = 2 anchors, and the entries start 12 bytes in.
    uint32_t n = (lcbSpa - 4) / 30;
    const uint8_t* e = table.data() + fcSpa + 4 * (n + 1);
    // The anchors are in twips; the shape reader takes hundredths of a millimetre, as the
    // converter's drawing tables hand them over.
    for (uint32_t i = 0; i < n; ++i, e += 26) {
      s.reader->fileAnchors[U32(e)] = {figrec::I32(e + 4), figrec::I32(e + 8), figrec::I32(e + 12), figrec::I32(e + 16)};
      s.reader->anchors.push_back({U32(e), docconv::ConvTwipsToHundredthMm(figrec::I32(e + 4)),
                                   docconv::ConvTwipsToHundredthMm(figrec::I32(e + 8)),
                                   docconv::ConvTwipsToHundredthMm(figrec::I32(e + 12)),
                                   docconv::ConvTwipsToHundredthMm(figrec::I32(e + 16))});
    }
  }
  // The drawing group, then each drawing after its one-byte label (0 the main document).
  uint32_t fcDgg = U32(doc.data() + 0x22A), lcbDgg = U32(doc.data() + 0x22E);
  Walk w{s.builder.get(), s.reader.get(), s.log, 0, 0, {}};
  if (lcbDgg >= 8 && uint64_t{fcDgg} + lcbDgg <= table.size()) {
    const uint8_t* p = table.data() + fcDgg;
    // Steps over the drawing group's own record, header and body, to the label of the first
    // drawing.
    uint64_t at = 8 + uint64_t{U32(p + 4)};
    // Nine bytes are one label and one record header; with fewer left there is no further drawing.
    while (at + 9 <= lcbDgg) {
      uint8_t label = p[at];
      const uint8_t* dg = p + at + 1;
      uint64_t len = U32(dg + 4);
      if (len > lcbDgg - at - 9) break;
      // The length includes the 8-byte header, because ReadShapes expects to meet the drawing as a
      // record and descend into it. Drawings with another label are stepped over.
      if (label == 0) ReadShapes(dg, 8 + len, &w);
      at += 9 + len;
    }
  }
  std::printf("anchors: %zu\n", s.reader->anchors.size());
  return Finish(s, w, show);
}

}  // namespace figdump
