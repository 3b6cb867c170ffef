/*
 * Converts a stream of nested records, each with a 16-byte head, into figure pages. LoadDocument
 * gathers sizes, colour tables, slides, masters and fonts; ConvertDocument relies on all of these
 * and must come after it. For each slide a page is opened, the master's objects are emitted from a
 * list kept between slides, and then the slide's own drawing is walked, each shape passing through
 * the shared figure builder. Records are kept as pointers into stream_, so the stream must stay
 * unchanged until the conversion ends.
 */
#include "ppt95conv.h"

#include <cstring>

#include "arcs.h"
#include "figmodel/figmodel.h"
#include "fills.h"
#include "helper.h"
#include "sundries32/sundries32.h"
#include "textframe.h"

namespace slideconv {

namespace {

enum : uint32_t {
  kList = 2000, kFontCollection = 2005, kColourList = 2031, kDocument = 1000, kSlide = 1006, kEnvironment = 1010,
  kColourHolder = 1012, kSlideBody = 1015, kSlideExtra = 1017, kMaster = 1016, kDrawing = 3000, kDrawingGroup = 3001,
  kProperties = 3005, kArrows = 3007, kShape = 3008, kGeometry = 3009, kPlaceholder = 3010, kLine = 3014,
  kLineGeometry = 3015, kPolygon = 3016, kPolygonGeometry = 3017, kArc = 3018, kArcGeometry = 3019,
  kPoints = 3035, kTextHolder = 4001, kFontEntry = 4022, kFontName = 4023, kHeadersFooters = 4057,
  kTextBody = 4064, kText = 2030,
};

int32_t I32(const uint8_t* p) { return static_cast<int32_t>(Get32(p)); }

// Slide coordinates beyond 2^24 master units (some 29,000 inches) are damage: they are held
// there, so that the builder's figure coordinates and their differences stay in range.
constexpr int64_t kMostCoordinate = int64_t{1} << 24;
// The 64-bit parameter lets callers pass sums and scaled products before they are narrowed:
// 20,000,000 comes back as 16,777,216 and does not wrap.
int32_t Coordinate(int64_t v) {
  return static_cast<int32_t>(v < -kMostCoordinate ? -kMostCoordinate : v > kMostCoordinate ? kMostCoordinate : v);
}
int16_t I16(const uint8_t* p) { return static_cast<int16_t>(Get16(p)); }

// CP932 bytes (up to a NUL) as UTF-16 through sundries32's conversion.
std::u16string Widen(const uint8_t* p, size_t n) {
  size_t len = 0;
  while (len < n && p[len]) ++len;
  // CP932 uses at least one byte for each UTF-16 unit, so `len` units are enough for the result. A
  // conversion that fails gives an empty string.
  if (len == 0) return {};
  std::u16string out(len, u'\0');
  int got = SunSjisToWide(reinterpret_cast<const char*>(p), static_cast<int>(len), reinterpret_cast<WCHAR*>(out.data()),
                          static_cast<int>(len), 0);
  out.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return out;
}

// A child of `type` at any depth below `parent`, within the depth limit.
bool FindBelow(const Ppt95Record& parent, uint32_t type, Ppt95Record* out, int depth = 0) {
  if (depth > kMostPpt95Depth) return false;
  Ppt95Record r;
  // The search goes depth first: what lies below an earlier child is looked through before the
  // next sibling. A body under 16 bytes cannot hold a record head and is not entered.
  for (const uint8_t* p = parent.data(); Record95At(p, parent.end(), &r); p = r.end()) {
    if (r.type == type) {
      *out = r;
      return true;
    }
    if (r.length >= 16 && FindBelow(r, type, out, depth + 1)) return true;
  }
  return false;
}

}  // namespace

// The length is held against what is left after the head: with 40 bytes left, at most 24 are
// accepted. An accepted record therefore ends no later than `end`, and a walk from record to
// record moves on by at least 16 bytes. On failure `out` is left as it was, and walks take the
// failure as their end.
bool Record95At(const uint8_t* at, const uint8_t* end, Ppt95Record* out) {
  if (!at || at >= end || end - at < 16) return false;
  uint32_t length = Get32(at + 8);
  if (length > static_cast<uint64_t>(end - at) - 16) return false;
  out->at = at;
  out->type = Get32(at);
  out->length = length;
  out->fourth = Get32(at + 12);
  return true;
}

// Only siblings are compared; nothing is entered. A damaged record ends the search just as the end
// of the range does, so callers cannot tell the two apart.
bool FindRecord95(const uint8_t* from, const uint8_t* end, uint32_t type, Ppt95Record* out) {
  Ppt95Record r;
  for (const uint8_t* p = from; Record95At(p, end, &r); p = r.end())
    if (r.type == type) {
      *out = r;
      return true;
    }
  return false;
}

// A top byte of FE or FF marks a direct colour: 0xFE112233 gives 0x112233. Otherwise the value is
// an index, in the top byte when it is 256 or more, so both 3 and 0x03000000 mean entry 3. Without
// a table, or past its end, the result is 0.
uint32_t CPpt95Reader::ResolveColour(uint32_t raw) const {
  if (raw > 0xFDFFFFFFu) return raw & 0xFFFFFF;
  uint32_t index = raw >= 256 ? raw >> 24 : raw;
  if (!colours_ || index >= colours_->size()) return 0;
  return (*colours_)[index] & 0xFFFFFF;
}

// The page's own colours come first and the document's follow, so with 8 of its own, index 8 is
// the document's first colour. A page without a colour list gets the document's colours alone.
// False means a wrong record type, not missing colours.
bool CPpt95Reader::BuildColourTable(const Ppt95Record& r, std::vector<uint32_t>* out) const {
  if (r.type != kSlide && r.type != kMaster) return false;
  out->clear();
  Ppt95Record holder, list;
  if (FindRecord95(r.data(), r.end(), kColourHolder, &holder) &&
      FindRecord95(holder.data(), holder.end(), kColourList, &list) && list.length >= 4) {
    uint64_t n = Get32(list.data());
    // The stored count is cut to what the record holds: a length of 36 has room for (36 - 4) / 4 =
    // 8 colours.
    if (n > (list.length - 4) / 4) n = (list.length - 4) / 4;
    for (uint64_t i = 0; i < n; ++i) out->push_back(Get32(list.data() + 4 + 4 * i));
  }
  out->insert(out->end(), documentColours_.begin(), documentColours_.end());
  return true;
}

int32_t CPpt95Reader::LoadDocument() {
  // The last fixed field read is the four bytes at offset 100, hence 104.
  if (stream_.size() < 104) return kPpt95Fail;
  base_ = reinterpret_cast<const uint8_t*>(stream_.data());
  end_ = base_ + stream_.size();
  slideWidth_ = Coordinate(I32(base_ + 48)), slideHeight_ = Coordinate(I32(base_ + 52));
  slideSizeType_ = Get16(base_ + 78);
  slideCount = Get32(base_ + 80);
  // The Environment among the top-level records or the document's, and its colours.
  Ppt95Record env, doc, colours;
  bool found = FindRecord95(base_, end_, kEnvironment, &env);
  if (!found && FindRecord95(base_, end_, kDocument, &doc)) found = FindRecord95(doc.data(), doc.end(), kEnvironment, &env);
  if (!found || !FindRecord95(env.data(), env.end(), kColourList, &colours) || colours.length < 4) return kPpt95Fail;
  uint64_t n = Get32(colours.data());
  if (n > (colours.length - 4) / 4) n = (colours.length - 4) / 4;
  documentColours_.clear();
  for (uint64_t i = 0; i < n; ++i) documentColours_.push_back(Get32(colours.data() + 4 + 4 * i));
  // The document's colours must be in place by now, since each page's table takes a copy of them.
  // Missing fonts, unlike missing slide tables, do not fail the load.
  if (int32_t r = ReadSlideTables(); r < 0) return r;
  ReadFonts();
  return 0;
}

int32_t CPpt95Reader::ReadSlideTables() {
  // The sum is made in 64 bits, so a stored offset near 2^32 cannot wrap to a valid position.
  uint64_t listAt = uint64_t{Get32(base_ + 100)} + 108;
  Ppt95Record list, masters;
  if (listAt >= stream_.size() || !Record95At(base_ + listAt, end_, &list)) return kPpt95Fail;
  slides_.clear();
  // Only slides that are there are counted: the count cannot make the walk leave the stream.
  const uint8_t* p = list.at + 36;
  for (uint32_t i = 0; i < slideCount && i < 99u; ++i) {
    Page s;
    if (p > end_ || !Record95At(p, end_, &s.record) || s.record.length < 24 || !BuildColourTable(s.record, &s.colours))
      return kPpt95Fail;
    s.masterId = Get32(s.record.data() + 20);
    slides_.push_back(std::move(s));
    p = slides_.back().record.end();
  }
  // The masters' list has to follow the slides' list directly, and its first record likewise
  // starts 36 bytes in.
  if (!Record95At(list.end(), end_, &masters) || masters.length < 20) return kPpt95Fail;
  masterCount_ = Get32(masters.data() + 16);
  if (!Record95At(masters.at + 36, end_, &main_.record) || main_.record.length < 20 ||
      !BuildColourTable(main_.record, &main_.colours))
    return kPpt95Fail;
  main_.masterId = Get32(main_.record.data() + 16);
  // The first slide draws with the main master's colours; BuildColourTable clears the table it
  // read for itself, so this has to follow the slide loop.
  if (!slides_.empty()) BuildColourTable(main_.record, &slides_[0].colours);
  title_ = Page{};
  // A second master counts only if a slide record of sufficient length follows the main one.
  // Otherwise the count drops to 1, which makes ConvertLayer use the main master for all slides.
  if (masterCount_ == 2) {
    Ppt95Record next;
    if (Record95At(main_.record.end(), end_, &next) && next.type == kSlide && next.length >= 20) {
      title_.record = next;
      title_.masterId = Get32(next.data() + 16);
      BuildColourTable(next, &title_.colours);
    } else {
      masterCount_ = 1;
    }
  }
  return 0;
}

void CPpt95Reader::ReadFonts() {
  fonts_.clear();
  // The collection among the records from offset 92, or in the Environment there.
  Ppt95Record r, collection, entry, name;
  bool found = false;
  for (const uint8_t* p = base_ + 92; !found && Record95At(p, end_, &r); p = r.end()) {
    if (r.type == kFontCollection) collection = r, found = true;
    else if (r.type == kEnvironment) found = FindRecord95(r.data(), r.end(), kFontCollection, &collection);
  }
  // A document without fonts is accepted; ConvertText then passes a null face.
  if (!found) return;
  // A name takes 32 bytes from offset 28, which is why a record under 60 bytes is passed over.
  // Entries without a usable name add nothing, so positions in fonts_ need not match those in the
  // file.
  for (const uint8_t* p = collection.data(); FindRecord95(p, collection.end(), kFontEntry, &entry); p = entry.end())
    if (FindRecord95(entry.data(), entry.end(), kFontName, &name) && name.length >= 60 && fonts_.size() < 256)
      fonts_.push_back(Widen(name.data() + 28, 32));
}

int CPpt95Reader::StartPage() {
  figbuild::CFigureBuilder& b = *builder_;
  b.outputStream = static_cast<int32_t>(destination_);
  b.pageNumber = pageNumber_;
  // The page total is kept between 1 and 99: 0 becomes 1, and 150 becomes 99.
  uint32_t total = slideCount == 0 ? 1 : slideCount;
  b.pageSequence = static_cast<int32_t>(total > 99 ? 99 : total);
  b.pageOption = 0;
  b.pageWidth = slideWidth_, b.pageHeight = slideHeight_;
  b.sourceKind = 7;
  return b.OpenPage();
}

int32_t CPpt95Reader::ConvertSlides() {
  for (uint32_t i = 0; i < slides_.size(); ++i) {
    // ResolveColour reads through this pointer, so it must be set before either layer is
    // converted. The master layer goes first so that the slide's objects are emitted after it.
    colours_ = &slides_[i].colours;
    pageNumber_ = 9 + static_cast<int32_t>(i);
    if (!StartPage() || ConvertLayer(i, true) < 0 || ConvertLayer(i, false) < 0) return kPpt95Fail;
    ++pagesMade;
  }
  return 0;
}

int32_t CPpt95Reader::ConvertLayer(uint32_t i, bool masterLayer) {
  const Page& slide = slides_[i];
  if (masterLayer) {
    const Page* master = nullptr;
    // `which` names the list a slide needs: 1 for the main master, 4 for the title master, 6 for
    // none. Slides using main, main and title build two lists, as the second slide finds its list
    // already there.
    int which = 6;
    if (slide.masterId == main_.masterId || masterCount_ <= 1) master = &main_, which = 1;
    else if (title_.record.at && slide.masterId == title_.masterId) master = &title_, which = 4;
    if (!master || (haveList_ && currentList_ == which)) return 0;
    if (haveList_) writer_->FreeMasterList();
    haveList_ = false;
    if (!writer_->BeginMasterList()) return kPpt95Fail;
    int32_t r = Walk(master->record.data(), master->record.end(), true);
    // The list is closed even when the walk failed, and only then freed.
    writer_->EndMasterList();
    if (r < 0) {
      writer_->FreeMasterList();
      currentList_ = 6;
      return r;
    }
    haveList_ = true;
    currentList_ = which;
    ++masterListsBuilt;
    return 0;
  }
  if (haveList_ && !writer_->EmitMasterList()) return kPpt95Fail;
  Ppt95Record body;
  if (!FindRecord95(slide.record.data(), slide.record.end(), kSlideBody, &body)) return kPpt95Fail;
  // The walk starts at the body record itself, not at its data, because Walk looks for a slide
  // body among the records it is given.
  return Walk(body.at, slide.record.end(), false);
}

int32_t CPpt95Reader::Walk(const uint8_t* from, const uint8_t* end, bool masterLayer) {
  // The drawing lies among the records from `from` or in the slide body among them.
  Ppt95Record r, drawing;
  bool found = false;
  for (const uint8_t* p = from; !found && Record95At(p, end, &r); p = r.end()) {
    if (r.type == kDrawing) drawing = r, found = true;
    else if (r.type == kSlideBody) found = FindRecord95(r.data(), r.end(), kDrawing, &drawing);
  }
  // A page or master without a drawing is an error, while an empty drawing is not.
  if (!found) return kPpt95Fail;
  return Visit(drawing.data(), drawing.end(), masterLayer, 0);
}

// Containers are entered, shapes converted, and records of other types passed over. The depth
// limit bounds the recursion whatever nesting the file has.
int32_t CPpt95Reader::Visit(const uint8_t* from, const uint8_t* end, bool masterLayer, int depth) {
  if (depth > kMostPpt95Depth) return kPpt95Fail;
  Ppt95Record r;
  for (const uint8_t* p = from; Record95At(p, end, &r); p = r.end()) {
    switch (r.type) {
      case kList:
      case kDrawing:
      case kDrawingGroup:
        if (int32_t v = Visit(r.data(), r.end(), masterLayer, depth + 1); v < 0) return v;
        break;
      case kPlaceholder:
        // Placeholders draw on slides only, their text in the placeholder size.
        if (masterLayer) break;
        textStyle_ = true;
        [[fallthrough]];
      case kShape:
      case kLine:
      case kPolygon:
      case kArc: {
        int32_t v = ConvertShape(r, masterLayer);
        // The flag is cleared before the result is looked at, so a failed placeholder cannot pass
        // its text size on to a later shape.
        textStyle_ = false;
        if (v < 0) return v;
        break;
      }
      default:
        break;
    }
  }
  return 0;
}

// False makes ConvertShape leave the shape out without an error. Colours are resolved here, so the
// current slide's table must already be set.
bool CPpt95Reader::ReadProperties(const Ppt95Record& shape) {
  figbuild::CFigureBuilder& b = *builder_;
  Ppt95Record props, arrows;
  if (!FindRecord95(shape.data(), shape.end(), kProperties, &props) || props.length < 44) return false;
  const uint8_t* d = props.data();
  // The stored bytes here and at d[12] are inverted: zero means that the line or the fill is
  // present.
  b.lineOn = d[0] ? 0 : 1;
  b.lineDashing = I16(d + 1);
  b.lineWidth = d[3];
  b.lineColour = ResolveColour(Get32(d + 4));
  // The arrows may be a direct child of the shape or lie at some depth within its properties; the
  // direct child is preferred.
  if (FindRecord95(shape.data(), shape.end(), kArrows, &arrows) || FindBelow(props, kArrows, &arrows)) {
    if (arrows.length >= 2) b.startArrow = arrows.data()[0] ? 5 : 0, b.endArrow = arrows.data()[1] ? 5 : 0;
  }
  if (d[12] == 0) {
    Ppt95Fill in;
    in.fillType = d[13];
    in.shadeStyle = d[16], in.shadeVariant = d[17];
    in.shadeValue = static_cast<int8_t>(d[18]);
    in.gradientMode = d[19];
    in.colour1 = in.fillType == 2 ? 0 : Get32(d + 20);
    in.colour2 = Get32(d + 24);
    // The background colour of the slide's table stands for "the reader's" default colour.
    in.defaultColour = ResolveColour(0);
    // The lambda captures nothing and gets the reader back through `context`, so raw colours in
    // the fill resolve through the same table as the line's.
    in.colours.resolve = [](const void* self, uint32_t raw) {
      return static_cast<const CPpt95Reader*>(self)->ResolveColour(raw);
    };
    in.colours.context = this;
    FillInputs f;
    ConvertFill(in, &f);
    ApplyFill(f, &b);
  }
  return true;
}

// Returns 0 both for a drawn shape and for one left out because its records are missing or too
// short; only a failing emitter or text layout is an error. Reset comes first so that nothing of
// the previous shape remains in the builder.
int32_t CPpt95Reader::ConvertShape(const Ppt95Record& shape, bool) {
  figbuild::CFigureBuilder& b = *builder_;
  b.Reset();
  if (!ReadProperties(shape)) return 0;
  Ppt95Record g;
  int ok = 1;
  auto setBounds = [&b](const uint8_t* at) {
    int32_t l = Coordinate(I32(at)), t = Coordinate(I32(at + 4)), r = Coordinate(I32(at + 8)),
            bo = Coordinate(I32(at + 12));
    b.bounds = {l, t, r, bo};
    b.centreX = static_cast<int32_t>((int64_t{l} + r) / 2), b.centreY = static_cast<int32_t>((int64_t{t} + bo) / 2);
  };
  switch (shape.type) {
    case kLine:
      if (!FindRecord95(shape.data(), shape.end(), kLineGeometry, &g) || g.length < 16) return 0;
      setBounds(g.data());
      // This has to follow ReadProperties, which may have applied a fill.
      b.filled = 0;
      ok = b.EmitLine();
      break;
    case kPolygon: {
      Ppt95Record pts;
      if (!FindRecord95(shape.data(), shape.end(), kPolygonGeometry, &g) || g.length < 40 ||
          !FindRecord95(g.end(), shape.end(), kPoints, &pts) || pts.length < 2)
        return 0;
      setBounds(g.data());
      const uint8_t* d = g.data();
      int32_t sl = Coordinate(I32(d + 16)), st = Coordinate(I32(d + 20)), sr = Coordinate(I32(d + 24)),
              sb = Coordinate(I32(d + 28));
      uint64_t count = Get32(d + 32);
      // Points take 8 bytes each after a 2-byte start, so a record of 26 bytes holds at most 3.
      if (count > (pts.length - 2) / 8) count = (pts.length - 2) / 8;
      if (count < 2) return 0;
      // Factors are in 1/1024. From a source box 200 wide to bounds 100 wide the factor is 512,
      // and a point 50 from the source's left lands 25 from the bounds' left. A source box without
      // extent keeps its points unscaled. With coordinates held to 2^24 the products stay below
      // 2^63.
      auto factor = [](int64_t to, int64_t from) { return from == 0 ? int64_t{1024} : (to << 10) / from; };
      int64_t fx = factor(int64_t{b.bounds.right} - b.bounds.left, int64_t{sr} - sl);
      int64_t fy = factor(int64_t{b.bounds.bottom} - b.bounds.top, int64_t{sb} - st);
      points_.clear();
      for (uint64_t i = 0; i < count; ++i)
        points_.push_back({Coordinate((Coordinate(I32(pts.data() + 2 + 8 * i)) - sl) * fx / 1024 + b.bounds.left),
                           Coordinate((Coordinate(I32(pts.data() + 6 + 8 * i)) - st) * fy / 1024 + b.bounds.top)});
      // A closed polygon repeats its first point at the end; the check for two points above
      // ensures there is one.
      if (Get32(d + 36) == 1) points_.push_back(points_.front());
      // The builder gets a pointer, not a copy, so points_ must not change until the freeform is
      // emitted.
      b.vertices = points_.data(), b.vertexCount = static_cast<int32_t>(points_.size());
      // A filled polygon loses the arrowheads that ReadProperties may have set.
      if (b.filled) b.startArrow = b.endArrow = 0;
      ok = b.EmitFreeform();
      break;
    }
    case kArc: {
      if (!FindRecord95(shape.data(), shape.end(), kArcGeometry, &g) || g.length < 29) return 0;
      setBounds(g.data());
      const uint8_t* d = g.data();
      int32_t rotation = I32(d + 24);
      ArcAngles a = StoreArcAngles(I32(d + 16), I32(d + 20), rotation != 0, rotation);
      b.arcStart = a.start, b.arcEnd = a.end, b.arcRotation = a.rotation;
      b.spareByte = d[28];
      b.fillSpare1 = static_cast<int32_t>(b.lineColour);
      ok = b.EmitArc();
      break;
    }
    default: {
      if (!FindRecord95(shape.data(), shape.end(), kGeometry, &g) || g.length < 32) return 0;
      const uint8_t* d = g.data();
      setBounds(d + 12);
      // The low 12 bits are the type and the high 4 the orientation: 0x2FFD is type 4093 with
      // orientation 2.
      uint16_t word = Get16(d), type = word & 0xFFF;
      b.rotation = I16(d + 28);
      b.startArrow = b.endArrow = 0;
      if (type == 4093) {
        ok = EmitBoundsRectangle();
      } else if (type == 4095) {
        b.arcStart = 0, b.arcEnd = 23040;
        // Negative rotations are raised by 5760, so -640 becomes 5120.
        b.arcRotation = static_cast<int16_t>(b.rotation < 0 ? b.rotation + 5760 : b.rotation);
        ok = b.EmitEllipse();
      } else if (type <= 14 || type == 4094) {
        b.shapeCode = type;
        b.adjust[0] = I16(d + 4);
        b.flipFlags = d[8];
        b.orientation = static_cast<int16_t>(word >> 12);
        b.altOrientation = Get16(d + 9);
        ok = b.EmitBasicPolygon();
      } else {
        // An unknown type is left out together with its text.
        return 0;
      }
      if (ok) ++objectsDrawn;
      if (!ok) return kPpt95Fail;
      // Text is laid out after its shape has been emitted and while the builder still holds the
      // shape's line colour, which the text takes. Lines, polygons and arcs return below without
      // text.
      return ConvertText(shape) ? 0 : kPpt95Fail;
    }
  }
  if (!ok) return kPpt95Fail;
  ++objectsDrawn;
  return 0;
}

// Returns 1 also when there is no text to draw; 0 comes only from a failed layout.
int CPpt95Reader::ConvertText(const Ppt95Record& shape) {
  Ppt95Record holder, body, text, geometry;
  if (!FindRecord95(shape.data(), shape.end(), kTextHolder, &holder)) return 1;
  if (!FindRecord95(holder.data(), holder.end(), kTextBody, &body) ||
      !FindRecord95(body.data(), body.end(), kText, &text) || text.length == 0)
    return 1;
  if (!FindRecord95(shape.data(), shape.end(), kGeometry, &geometry) || geometry.length < 28) return 1;
  // The text buffer of the layout holds 30000 characters; a longer text keeps its start.
  constexpr uint32_t kMostText = 30000;
  uint32_t n = text.length < kMostText ? text.length : kMostText;
  std::u16string wide(n, u'\0');
  int got = SunSjisToWide(reinterpret_cast<const char*>(text.data()), static_cast<int>(n),
                          reinterpret_cast<WCHAR*>(wide.data()), static_cast<int>(n), 0);
  wide.resize(got > 0 ? static_cast<size_t>(got) : 0);
  const figbuild::CFigureBuilder& b = *builder_;
  const uint8_t* d = geometry.data();
  TextFrame f;
  f.topLeft = {b.ToFigureX(Coordinate(I32(d + 12))), b.ToFigureY(Coordinate(I32(d + 16)))};
  f.bottomRight = {b.ToFigureX(Coordinate(I32(d + 20))), b.ToFigureY(Coordinate(I32(d + 24)))};
  f.text = wide;
  // textStyle_ is set by Visit for placeholders alone, which get 32 where other shapes get 24.
  f.size = textStyle_ ? 32 : 24;
  f.colour = b.lineColour;
  f.face = fonts_.empty() || fonts_.front().empty() ? nullptr : fonts_.front().c_str();
  int ok = LayoutTextFrame(*writer_, f);
  if (ok) ++textsLaidOut;
  return ok;
}

int32_t CPpt95Reader::FinishDocument() {
  CFigureDocWriter& w = *writer_;
  int32_t wd = slideWidth_ / 240, ht = slideHeight_ / 240;
  dateText.clear(), footerText.clear(), pageText.clear();
  headersFound = false;
  Ppt95Record body, next, hf;
  if (!FindRecord95(main_.record.data(), main_.record.end(), kSlideBody, &body) ||
      !Record95At(body.end(), main_.record.end(), &next))
    return kPpt95Fail;
  // One extra record may stand between the body and the headers record; it is stepped over, and
  // anything else there is an error.
  if (next.type == kSlideExtra && !Record95At(next.end(), main_.record.end(), &next)) return kPpt95Fail;
  if (next.type != kHeadersFooters || next.length < 24) return kPpt95Fail;
  hf = next;
  const uint8_t* flags = hf.data() + 16;
  Ppt95Record r, date, footer;
  const uint8_t* after = hf.data() + 24;
  bool haveDate = false, haveFooter = false;
  for (const uint8_t* p = after; Record95At(p, hf.end(), &r); p = r.end())
    if (r.fourth == 46) {
      date = r, haveDate = true;
      break;
    }
  // The footer is looked for after the date when there is one, so a footer record standing before
  // the date is not found.
  for (const uint8_t* p = haveDate ? date.end() : after; Record95At(p, hf.end(), &r); p = r.end())
    if (r.fourth == 48) {
      footer = r, haveFooter = true;
      break;
    }
  constexpr size_t kMostBytes = 256;
  if (haveDate) dateText = Widen(date.data(), date.length < kMostBytes ? date.length : kMostBytes);
  if (haveFooter) footerText = Widen(footer.data(), footer.length < kMostBytes ? footer.length : kMostBytes);
  // With both flags set the field code replaces whatever date text was stored, and it is used even
  // when there was no date record.
  if (flags[0] && flags[1]) dateText = u"%D";
  if (flags[5]) pageText = u"%P";
  headersFound = !dateText.empty() || !footerText.empty() || !pageText.empty();
  PrintFontPair fonts{};
  if (!w.GetFontDescriptor(u"ＭＳ Ｐ明朝", fonts.japanese) || !w.GetFontDescriptor(u"Arial", fonts.latin))
    return kPpt95Fail;
  // The writer is given pointers to this member, to strings_ and to the three texts, so they must
  // outlive its use of them; the local `fonts` would be gone on return.
  fontPair_ = fonts;
  SetPaper(slideSizeType_ == 2, slideSizeType_ == 1, wd, ht);
  w.headerFlag = 0;
  w.footerFlag = headersFound ? 1 : 0;
  w.headerDistance = w.footerDistance = 0;
  // The first three slots stay null; the last three are date, footer and page number, in that
  // order.
  strings_[0] = strings_[1] = strings_[2] = nullptr;
  strings_[3] = dateText.c_str(), strings_[4] = footerText.c_str(), strings_[5] = pageText.c_str();
  w.headerFooter = headersFound ? strings_ : nullptr;
  w.fontPair = headersFound ? &fontPair_ : nullptr;
  return 0;
}

int32_t CPpt95Reader::ConvertDocument() {
  currentList_ = 6;
  int32_t r;
  if (!slides_.empty()) {
    r = ConvertSlides();
    // The closing settings are made even when a slide failed, and the slide's error is the one
    // returned.
    int32_t f = FinishDocument();
    if (r >= 0) r = f;
  } else {
    pageNumber_ = 9;
    // A document without slides still gets one empty page and returns 1, not 0, on success.
    slideCount = 1;
    r = StartPage() ? 1 : kPpt95Fail;
    if (int32_t f = FinishDocument(); f < 0) r = f;
    else if (r >= 0) ++pagesMade;
  }
  // The list from the last master layer is still held here, also after a failed slide, and is
  // freed once for the whole document.
  if (haveList_) writer_->FreeMasterList();
  haveList_ = false;
  return r;
}

}  // namespace slideconv
