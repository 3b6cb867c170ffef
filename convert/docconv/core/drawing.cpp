/*
 * Turns the Office Art data of a Word97 document into descriptors of pictures, text boxes, drawn
 * shapes and the page background. Loading comes first: it copies the streams into memory and fills
 * tables that map character positions to anchors, shape ids to positions and store slots to BLIP
 * entries. A lookup by character then goes either through the anchor and its shape record or
 * straight into the "Data" stream, and both ways end in the same BLIP decoder. The spans for the
 * drawings point into the loaded buffers, so they hold only until the tables are freed or loaded
 * again.
 */
#include "drawing.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "com/errors.h"
#include "figbuild/shapereader.h"
#include "units.h"

namespace docconv {

namespace {

struct RecordHeader {
  uint16_t instance;
  uint16_t type;
  uint32_t length;
};

// The header at `offset`, whose body must also lie inside the block.
bool HeaderAt(const Span& block, uint64_t offset, RecordHeader* h) {
  // The low four bits of the first word are the version and are dropped, the upper twelve are the
  // instance. For a shape record the instance is the shape type: 0x0CA2 gives 0xCA, which is 202,
  // a text box.
  uint16_t vi = 0;
  if (!block.U16(offset, &vi) || !block.U16(offset + 2, &h->type) || !block.U32(offset + 4, &h->length)) return false;
  h->instance = uint16_t(vi >> 4);
  return block.Has(offset + 8, h->length);
}

// The store slot of a 1-based BLIP index from the properties; -1 (no slot) for 0 and below.
int32_t BlipSlot(int32_t index) { return index > 0 ? index - 1 : -1; }

// Decides which shape types BuildShapeOrder numbers. Pictures (75) and types 137 to 175, which
// ReadAnchoredShape handles on their own, fall outside, while text boxes (202) are counted.
bool DrawnType(uint16_t t) { return t <= 23 || t == 32 || (t >= 176 && t <= 202); }

// Both sizes are in bytes, not characters, and a longer name is cut at the capacity. No terminator
// is added: the zeros behind a shorter name come from the descriptor having been cleared
// beforehand.
void CopyName(char16_t* out, size_t capacityBytes, const uint8_t* from, uint32_t bytes) {
  size_t n = std::min<size_t>(bytes, capacityBytes);
  std::memcpy(out, from, n);
}

}  // namespace

int32_t MixColor(int32_t operation, int32_t factor, int32_t colour) {
  return int32_t(figbuild::CShapeReader::MixColor(uint8_t(operation), uint8_t(factor), uint32_t(colour)));
}
int32_t MatchPresetGradient(const uint8_t* bytes, uint32_t length) {
  return figbuild::CShapeReader::MatchPresetShade(bytes, length);
}

// Walks siblings only: a record's body is stepped over whole, so a match nested in another
// container is not found. A record at 8 with length 24 is followed by the one at 40. When the
// result is false, `found` is left as it was.
bool FindOfficeArtRecord(uint16_t type, const Span& block, uint32_t offset, uint32_t limit, uint32_t* found) {
  uint64_t at = offset;
  while (at < limit) {
    RecordHeader h{};
    if (!HeaderAt(block, at, &h)) return false;
    if (h.type == type) {
      *found = uint32_t(at);
      return true;
    }
    at += 8 + uint64_t(h.length);
  }
  return false;
}

int32_t InflateMetafile(const uint8_t* data, uint32_t size, uint8_t* out, uint32_t capacity) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return E_FAIL;
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = size;
  z.next_out = out;
  z.avail_out = capacity;
  int rc = inflate(&z, Z_NO_FLUSH);
  // The stream must both end and fill the output exactly; a stored size that is too large or too
  // small counts as failure.
  bool done = rc == Z_STREAM_END && z.total_out == capacity;
  // inflateEnd stands first in the test so that zlib's state is released for an unfinished stream
  // too; behind the && it would be skipped.
  return inflateEnd(&z) == Z_OK && done ? 0 : E_FAIL;
}

void CShapeReader::FreeDrawingTables() {
  for (VesselHandle* h : {&document_, &table_})
    if (*h != VESSEL_NONE) Stg_ReleaseStream(*h), *h = VESSEL_NONE;
  if (objectPool_ != VESSEL_NONE) Stg_ReleaseStorage(objectPool_), objectPool_ = VESSEL_NONE;
  docBytes_.clear(), tableBytes_.clear(), dgg_.clear(), data_.clear();
  // These spans point into dgg_, which has just been cleared, so they must be dropped with it.
  mainDrawing_ = headerDrawing_ = background_ = Span();
  mainAnchors_.Free(), headerAnchors_.Free(), shapePositions_.Free(), textBoxMap_.Free(), shapeOrder_.Free();
  blips_.Free();
}

// Starts by freeing what an earlier load left, so one reader can serve several documents in turn.
// The order of the steps matters: the anchors fill shapePositions_ and LocateDrawings sets
// mainDrawing_, and BuildShapeOrder needs both.
int32_t CShapeReader::LoadDrawingTables(VesselHandle source) {
  FreeDrawingTables();
  source_ = source;
  if (int32_t r = Stg_OpenStreamMode3(source, u"WordDocument", &document_); r < 0) return r;
  if (int32_t r = OpenTableStream(source, document_, &table_); r < 0) return r;
  if (int32_t r = ReadWholeStream(document_, &docBytes_); r < 0) return r;
  if (int32_t r = ReadWholeStream(table_, &tableBytes_); r < 0) return r;
  VesselHandle data = VESSEL_NONE;
  int32_t r = Stg_OpenStreamMode3(source, u"Data", &data);
  if (r >= 0) {
    r = ReadWholeStream(data, &data_);
    Stg_ReleaseStream(data);
    if (r < 0) return r;
  } else if (r != STG_E_FILENOTFOUND) {
    return r;
  }
  // Floating objects take their pictures from the drawing group, so a document may hold
  // objects without any "Data": their storages are still to be found.
  if (Stg_OpenStorageMode3(source, u"ObjectPool", &objectPool_) < 0) objectPool_ = VESSEL_NONE;
  Span doc(docBytes_), table(tableBytes_);
  uint32_t fc = 0, lcb = 0;
  if (!doc.U32(0x22A, &fc) || !doc.U32(0x22E, &lcb)) return STG_E_READFAULT;
  // A document without drawing data is no failure. The streams loaded so far stay available, and
  // inline pictures are read from data_ alone.
  if (lcb == 0) return 0;
  Span dgg;
  if (!table.Sub(fc, lcb, &dgg)) return STG_E_READFAULT;
  dgg_.assign(reinterpret_cast<const char*>(dgg.p), dgg.n);
  if (int32_t r2 = ReadAnchors(0x1DA, mainAnchors_, true); r2 < 0) return r2;
  if (int32_t r2 = ReadAnchors(0x1E2, headerAnchors_, false); r2 < 0) return r2;
  Span group(dgg_);
  RecordHeader h{};
  if (HeaderAt(group, 0, &h)) {
    uint32_t store = 0;
    // The search starts at 8, behind the group container's own header, and stops at the end of its
    // body.
    if (FindOfficeArtRecord(0xF001, group, 8, 8 + h.length, &store)) {
      RecordHeader s{};
      HeaderAt(group, store, &s);
      int32_t index = 0;
      for (uint64_t at = store + 8; at < store + 8 + uint64_t(s.length);) {
        RecordHeader b{};
        if (!HeaderAt(group, at, &b)) break;
        // Only BSE entries advance the index, so slot 0 is the first of them. That is the
        // numbering BlipSlot produces: a property value of 1 looks up slot 0.
        if (b.type == 0xF007) {
          Blip blip{index++, {}};
          // A BSE shorter than its fixed part keeps zeros for what it lacks.
          std::memcpy(blip.bse, group.p + at + 8, std::min<uint32_t>(b.length, 36));
          if (int32_t r2 = blips_.InsertOrReplace(blip); r2 < 0) return r2;
        }
        at += 8 + uint64_t(b.length);
      }
    }
  }
  LocateDrawings();
  BuildShapeOrder();
  return ReadTextBoxMap();
}

// The table holds n + 1 character positions of 4 bytes, then n records of 26 bytes. Only the main
// text's anchors also enter shapePositions_, which therefore knows no shapes anchored in headers.
int32_t CShapeReader::ReadAnchors(uint32_t fibOffset, CSortedPairArray<Anchor>& anchors, bool main) {
  Span doc(docBytes_), table(tableBytes_), plc;
  uint32_t fc = 0, lcb = 0;
  if (!doc.U32(fibOffset, &fc) || !doc.U32(fibOffset + 4, &lcb)) return STG_E_READFAULT;
  if (lcb == 0) return 0;
  if (!table.Sub(fc, lcb, &plc)) return STG_E_READFAULT;
  // The size is 30n + 4, and the division drops the odd 4: 64 bytes give n = 2, with the records
  // at 12 and 38.
  uint32_t n = lcb / 30;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t cp = 0;
    uint64_t at = 4 * (uint64_t(n) + 1) + 26 * uint64_t(i);
    Anchor a{};
    uint32_t v[6] = {};
    uint16_t flags = 0;
    if (!plc.U32(4 * uint64_t(i), &cp)) return STG_E_READFAULT;
    for (int k = 0; k < 5; ++k)
      if (!plc.U32(at + 4 * k, &v[k])) return STG_E_READFAULT;
    if (!plc.U16(at + 20, &flags) || !plc.U32(at + 22, &v[5])) return STG_E_READFAULT;
    a.cp = int32_t(cp);
    a.spid = int32_t(v[0]);
    a.left = ConvTwipsToHundredthMm(int32_t(v[1]));
    a.top = ConvTwipsToHundredthMm(int32_t(v[2]));
    a.right = ConvTwipsToHundredthMm(int32_t(v[3]));
    a.bottom = ConvTwipsToHundredthMm(int32_t(v[4]));
    a.flags = flags;
    a.textBoxCount = int32_t(v[5]);
    if (int32_t r = anchors.InsertOrReplace(a); r < 0) return r;
    if (main)
      if (int32_t r = shapePositions_.InsertOrReplace({a.spid, a.cp}); r < 0) return r;
  }
  return 0;
}

// Behind the drawing group container come the drawings, each with one label byte in front: 0 for
// the main text, anything else for the headers. What cannot be found leaves its span empty, and
// the lookups then report no shape.
void CShapeReader::LocateDrawings() {
  Span g(dgg_);
  RecordHeader top{};
  if (!HeaderAt(g, 0, &top)) return;
  RecordHeader first{};
  // A length of 32 is 16 fixed bytes plus two id clusters of 8 bytes each. Only then is a second
  // drawing looked for.
  bool two = HeaderAt(g, 8, &first) && first.type == 0xF006 && first.length == 32;
  // The contents of the shape-group container that follows a drawing container's first child.
  auto groupAfterFirstChild = [&g](uint64_t container, Span* out, uint64_t* groupEnd) {
    RecordHeader c{}, child{}, grp{};
    if (!HeaderAt(g, container, &c) || c.type != 0xF002) return false;
    if (!HeaderAt(g, container + 8, &child)) return false;
    // The first child sits at container + 8 and has an 8-byte header of its own: with the
    // container at 100 and a child of length 8, the next record is at 124.
    uint64_t at = container + 16 + child.length;
    if (at >= container + 8 + c.length || !HeaderAt(g, at, &grp)) return false;
    if (grp.type != 0xF003) {  // one record (the regroup items) may come first
      at += 8 + uint64_t(grp.length);
      if (at >= container + 8 + c.length || !HeaderAt(g, at, &grp) || grp.type != 0xF003) return false;
    }
    g.Sub(at + 8, grp.length, out);
    *groupEnd = at + 8 + grp.length;
    return true;
  };
  // The first label byte lies right behind the group container, so the drawing's own header is one
  // byte further on.
  uint64_t labelAt = 8 + uint64_t(top.length);
  uint8_t label = 0;
  RecordHeader drawing{};
  if (!g.U8(labelAt, &label) || !HeaderAt(g, labelAt + 1, &drawing)) return;
  uint64_t secondLabel = labelAt + 1 + 8 + drawing.length;
  uint64_t groupEnd = 0;
  if (label != 0) {
    // Here the header drawing comes first and the main one second. groupEnd is written by both
    // calls, and the background below needs the value of the second.
    groupAfterFirstChild(labelAt + 1, &headerDrawing_, &groupEnd);
    if (two && secondLabel < g.n && groupAfterFirstChild(secondLabel + 1, &mainDrawing_, &groupEnd))
      g.Sub(groupEnd, g.n - groupEnd, &background_);
    return;
  }
  if (!groupAfterFirstChild(labelAt + 1, &mainDrawing_, &groupEnd)) return;
  RecordHeader bg{};
  // The background shape is taken only if it still lies inside the first drawing container, whose
  // end is labelAt + 9 + drawing.length. Otherwise the bytes there belong to the next label and
  // drawing.
  if (groupEnd < labelAt + 9 + drawing.length && HeaderAt(g, groupEnd, &bg)) g.Sub(groupEnd, 8 + bg.length, &background_);
  if (two && secondLabel < g.n) groupAfterFirstChild(secondLabel + 1, &headerDrawing_, &groupEnd);
}

// Numbers the main drawing's shapes in file order, keyed by the character position of their
// anchor. Groups are stepped over whole, so their members get no number.
void CShapeReader::BuildShapeOrder() {
  Span m = mainDrawing_;
  uint16_t order = 0;
  for (uint64_t at = 0; at < m.n;) {
    RecordHeader h{}, sp{};
    if (!HeaderAt(m, at, &h)) break;
    uint32_t spid = 0;
    if (h.type == 0xF004 && HeaderAt(m, at + 8, &sp) && sp.type == 0xF00A && DrawnType(sp.instance) &&
        m.U32(at + 16, &spid)) {
      // A shape without an anchor in the main text uses up no number, so the order runs without
      // gaps over the shapes entered.
      if (Pair* p = shapePositions_.Lookup(int32_t(spid))) {
        if (shapeOrder_.InsertOrReplace({p->value, order}) < 0) return;  // the map keeps what it has
        ++order;
      }
    }
    at += 8 + uint64_t(h.length);
  }
}

int32_t CShapeReader::ReadTextBoxMap() {
  Span doc(docBytes_), table(tableBytes_), plc;
  uint32_t fc = 0, lcb = 0;
  if (!doc.U32(0x25A, &fc) || !doc.U32(0x25E, &lcb)) return STG_E_READFAULT;
  if (lcb < 4) return 0;
  if (!table.Sub(fc, lcb, &plc)) return STG_E_READFAULT;
  // n + 1 positions of 4 bytes and n records of 22 bytes make 26n + 4 bytes. The shape id is 14
  // bytes into its record: for n = 2 the size is 56 and the ids lie at 26 and 48.
  uint32_t n = (lcb - 4) / 26;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t spid = 0, cp = 0;
    if (!plc.U32(4 * uint64_t(n) + 18 + 22 * uint64_t(i), &spid) || !plc.U32(4 * uint64_t(i), &cp))
      return STG_E_READFAULT;
    if (int32_t r = textBoxMap_.InsertOrReplace({int32_t(spid), int32_t(cp)}); r < 0) return r;
  }
  return 0;
}

// A result of 0 does not mean that a picture was found: a character without one leaves `kind` at
// 0, so callers test that. On return the caller owns `data` and `effectText`, and frees them on
// failure as well.
int32_t CShapeReader::FindPictureAtCp(int16_t ch, int32_t cp, int32_t dataOffset, PictureDescriptor* d,
                                      int32_t* anchorCp, const int32_t* origin) {
  if (!d) return E_FAIL;
  // Pointers still held in the descriptor are overwritten, not freed, so a reused one must be
  // emptied by the caller first.
  std::memset(static_cast<void*>(d), 0, sizeof *d);
  d->verticalScale = d->horizontalScale = 1000;
  d->textInset[0] = d->textInset[2] = 254;
  d->textInset[1] = d->textInset[3] = 127;
  d->wrapDistance[0] = d->wrapDistance[2] = 320;
  int32_t r = 0;
  if (ch == 8) {
    xOrigin_ = origin ? origin[0] : 3000;
    yOrigin_ = origin ? origin[1] : 3500;
    int32_t unused = 0;
    // ReadAnchoredShape writes through this pointer without a test, so a caller that passes null
    // gets a local to stand in.
    r = ReadAnchoredShape(cp, dataOffset, d, anchorCp ? anchorCp : &unused);
  } else if (ch == 1 && !headerMode_) {
    r = ReadInlinePicture(dataOffset, d);
  }
  d->objectCount = 1;
  return r;
}

int32_t CShapeReader::ReadAnchoredShape(int32_t cp, int32_t dataOffset, PictureDescriptor* d, int32_t* anchorCp) {
  auto& anchors = headerMode_ ? headerAnchors_ : mainAnchors_;
  Span drawing = headerMode_ ? headerDrawing_ : mainDrawing_;
  Anchor* a = anchors.Lookup(cp);
  if (drawing.n == 0 || !a) return 0;
  static constexpr int16_t kWrap[16] = {1, 5, 1, 4, 2, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  static constexpr int16_t kSide[16] = {1, 2, 3, 4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  // The anchor's flags pack four fields: bits 1-2 and 3-4 are the references, 5-8 the wrap kind,
  // 9-12 the wrap side. 0x0428 gives horizontalRef 0, verticalRef 1, wrapKind kWrap[1] = 5 and
  // wrapSide kSide[2] = 3.
  d->horizontalRef = int16_t((a->flags >> 1) & 3);
  d->verticalRef = int16_t((a->flags >> 3) & 3);
  d->wrapKind = kWrap[(a->flags >> 5) & 15];
  d->wrapSide = kSide[(a->flags >> 9) & 15];
  for (uint64_t at = 0; at < drawing.n;) {
    RecordHeader h{}, sp{};
    if (!HeaderAt(drawing, at, &h)) return 0;
    // Only the group's header is skipped, so the walk goes on into its members and then to what
    // follows the group. Shapes inside groups are found this way at any depth.
    if (h.type == 0xF003) {
      at += 8;
      continue;
    }
    uint32_t spid = 0;
    if (h.type != 0xF004 || !HeaderAt(drawing, at + 8, &sp) || sp.type != 0xF00A || !drawing.U32(at + 16, &spid) ||
        int32_t(spid) != a->spid) {
      at += 8 + uint64_t(h.length);
      continue;
    }
    Span container, props;
    drawing.Sub(at + 8, h.length, &container);
    const uint8_t* shape = container.p;
    RecordHeader pr{};
    // The property record is passed with its header, since the reader takes the entry count from
    // it. If it is missing, the span stays empty and the reader still sets its defaults.
    if (HeaderAt(container, 8 + uint64_t(sp.length), &pr)) container.Sub(8 + uint64_t(sp.length), 8 + pr.length, &props);
    d->left = a->left, d->top = a->top, d->right = a->right, d->bottom = a->bottom;
    int32_t r = 0, blip = 0;
    const uint16_t type = sp.instance;
    // In header mode only shape type 136 yields a descriptor kind; other shapes return with `kind`
    // still 0.
    if (headerMode_) {
      if (type != 136) return 0;
      r = ReadPictureProperties(props, d, &blip);
      d->kind = 8;
    } else if (type == 75) {
      r = ReadPictureProperties(props, d, &blip);
      if (r >= 0) r = FetchBlip(d, shape, BlipSlot(blip));
    } else if (type >= 137 && type <= 175) {
      d->kind = 5;
    } else if (type == 202) {
      r = ReadPictureProperties(props, d, &blip);
      d->kind = 6;
      // The value is where the box's text starts, or -1 when the text box table has no entry for
      // the shape.
      Pair* t = textBoxMap_.Lookup(a->spid);
      d->textBoxPosition = t ? t->value : -1;
    } else {
      // Offsets with reference 1 are shifted by the origin that FindPictureAtCp stored: a left of
      // 5000 becomes 2000 with the default 3000. This must come before both references are set to
      // 2, or the test would no longer see the old value.
      if (d->horizontalRef == 1) d->left -= xOrigin_, d->right -= xOrigin_;
      if (d->verticalRef == 1) d->top -= yOrigin_, d->bottom -= yOrigin_;
      d->horizontalRef = d->verticalRef = 2;
      r = ConvertDrawnShape(d, shape, int32_t(container.n));
      if (d->kind == 7) {
        Pair* t = textBoxMap_.Lookup(a->spid);
        d->textBoxPosition = t ? t->value : -1;
      }
    }
    // Kind 3 is set by FetchBlip for a shape with the OLE flag. Its scale comes from offsets 32
    // and 34 of the picture header in "Data", the same fields an inline picture uses; without them
    // it stays at 1000.
    if (r >= 0 && d->kind == 3) {
      if (Pair* p = shapePositions_.Lookup(a->spid)) *anchorCp = p->value;
      Span data(data_);
      uint16_t mx = 0, my = 0;
      if (dataOffset != -1 && data.U16(uint32_t(dataOffset) + 34ull, &my) && data.U16(uint32_t(dataOffset) + 32ull, &mx))
        d->verticalScale = my, d->horizontalScale = mx;
    }
    return r;
  }
  return 0;
}

// Sets defaults first and lets the properties that are present overwrite them. An empty record
// therefore gives a visible line of width 2 and white fill colours. The caller owns `effectText`
// afterwards.
int32_t CShapeReader::ReadPictureProperties(Span record, PictureDescriptor* d, int32_t* blipIndex) {
  d->lineWidth = 2, d->lineDash = 2, d->fillColour = d->fillBackColour = 0xFFFFFF, d->lineVisible = 1;
  *blipIndex = 0;
  filledFlag_ = 0, shadeLength_ = 0, presetGradient_ = 100;
  if (record.n < 8) return 0;
  uint32_t textLength = 0, fontLength = 0, nameLength = 0;
  // Complex values follow the property table in the order of their properties, those the
  // reader does not use too (a writer may add shape geometry): each lies at its own offset.
  uint16_t head = 0;
  record.U16(0, &head);
  // The header's instance is the number of properties, and the complex data starts right behind
  // that many 6-byte entries: a head of 0x0023 means 2 entries and data from offset 20.
  const uint64_t entries = head >> 4;
  uint64_t complexAt = 8 + 6 * entries, textAt = 0, fontAt = 0, nameAt = 0, shadeAt = 0;
  for (uint64_t at = 8, k = 0; k < entries && at + 6 <= record.n; at += 6, ++k) {
    uint16_t id = 0;
    uint32_t v = 0;
    record.U16(at, &id);
    record.U32(at + 2, &v);
    const uint64_t place = complexAt;
    // With bit 0x8000 set, the value is the length of the property's complex data. Moving on for
    // unknown ids too keeps later places right: lengths 12 and 30 after two entries put the data
    // at 20 and 32.
    if (id & 0x8000) complexAt += v;
    const int32_t s = int32_t(v);
    switch (id) {
      case 0x0004: d->rotation = s; break;
      case 0x0080: d->textId = s; break;
      case 0x0081: case 0x0082: case 0x0083: case 0x0084: d->textInset[id - 0x0081] = s / 360; break;
      case 0x0088: d->textFlow = s; break;
      case 0x00C3: d->effectSize = s >> 16; break;
      case 0x0180: d->fillType = s; break;
      case 0x0181: d->fillColour = d->fillColourCopy = s; break;
      case 0x0182: d->translucent = (v & 0x8000) ? 1 : 0; break;
      case 0x0183:
        // A top byte of 0x10 marks a colour derived from the fill colour: 0x10800110 calls
        // MixColor with operation 1 and factor 0x80. It uses the fill colour read so far, so that
        // property has to come earlier in the table; otherwise white is mixed.
        if ((v >> 24) != 0x10) d->fillBackColour = int32_t(v & 0xFFFFFF);
        else if (v & 0xFF) d->fillBackColour = MixColor(int32_t((v >> 8) & 0xFF), int32_t((v >> 16) & 0xFF), d->fillColour);
        else d->fillBackColour = 0x888888;
        break;
      case 0x018B: d->fillAngle = s; break;
      case 0x018C: d->fillFocus = s; break;
      case 0x018D: case 0x018E: case 0x018F: case 0x0190:
        // The value is 1.0 in 16.16 fixed point. Each of the four edges that equals it sets its
        // own bit: 0x018F sets bit 2.
        if (v == 0x10000) d->fillToBits |= 1 << (id - 0x018D);
        break;
      case 0x01BF:
        if (v & 0x14) d->filled = 1, filledFlag_ = 1;
        break;
      case 0x01C0: d->lineColour = int32_t(v & 0xFFFFFF); break;
      // Converts EMU to tenths of a millimetre and cuts the fraction: 12700, one point, becomes 3,
      // and 9525 becomes 2, the same as the default.
      case 0x01CB: d->lineWidth = int32_t(double(v) * 0.00007874015748031496 * 0.352777 * 10); break;
      case 0x01CE: {
        static constexpr int32_t kDash[11] = {2, 0, 0, 0, 0, 0, 1, 1, 3, 3, 4};
        d->lineDash = v < 11 ? kDash[v] : 0;
        break;
      }
      case 0x01FF: d->lineVisible = (v >> 3) & 1; break;
      case 0x0384: case 0x0385: case 0x0386: case 0x0387:
        // Rounds to the nearest hundredth of a millimetre, where the text insets above are cut:
        // 114300 gives 318. The sum is taken in 64 bits so that a large value cannot wrap.
        d->wrapDistance[id - 0x0384] = int32_t((uint64_t(v) + 180) / 360);
        break;
      case 0x4104: case 0x4186: *blipIndex = s; break;
      case 0xC0C0: textLength = v, textAt = place; break;
      case 0xC0C5: fontLength = v, fontAt = place; break;
      case 0xC105: case 0xC187: nameLength = v, nameAt = place; break;
      case 0xC197: shadeLength_ = int32_t(v), shadeAt = place; break;
      default: break;
    }
  }
  // Lengths that do not fit copy nothing.
  if (nameLength && record.Has(nameAt, nameLength)) CopyName(d->name, sizeof d->name, record.p + nameAt, nameLength);
  // presetGradient_ stays at 100 when there are no shade bytes or they do not fit in the record.
  if (shadeLength_ && record.Has(shadeAt, uint32_t(shadeLength_)))
    presetGradient_ = MatchPresetGradient(record.p + shadeAt, uint32_t(shadeLength_));
  if (textLength && record.Has(textAt, textLength)) {
    // The text's readers take it up to a zero character: one always ends it.
    if (int32_t r = Val_CreateBytes(textLength + 2, &d->effectText); r < 0) return r;
    std::memcpy(d->effectText, record.p + textAt, textLength);
    std::memset(static_cast<uint8_t*>(d->effectText) + textLength, 0, 2);
    if (fontLength && record.Has(fontAt, fontLength))
      CopyName(d->effectFont, sizeof d->effectFont, record.p + fontAt, fontLength);
  }
  return 0;
}

// `shapeRecord` must point at the shape record's header: the flags are read at 12, behind 8 bytes
// of header and the 4-byte shape id. The index is a 0-based store slot, and a negative one means
// no picture.
int32_t CShapeReader::FetchBlip(PictureDescriptor* d, const uint8_t* shapeRecord, int32_t index) {
  uint32_t persistent = 0;
  Span(shapeRecord, 16).U32(12, &persistent);
  d->kind = (persistent & 0x10) ? 3 : 1;
  Blip* b = index < 0 ? nullptr : blips_.Lookup(index);
  if (!b) {
    d->kind = 0;
    return 0;
  }
  d->format = b->bse[0];
  Span bse(b->bse, 36);
  uint32_t size = 0, delay = 0;
  bse.U32(20, &size);
  bse.U32(28, &delay);
  // This offset says that the file itself holds no bytes for the picture. Kind 2 tells the caller
  // so, and the result is still 0.
  if (delay == 0xFFFFFFFFu) {
    d->kind = 2;
    return 0;
  }
  // Kind and format are already set here, so a caller that wants no picture bytes still learns
  // what stands at the anchor.
  if (!decodePictures_) return 0;
  Span doc(docBytes_), blip;
  if (!doc.Sub(delay, size, &blip)) return STG_E_READFAULT;
  return DecodeBlip(b->bse, blip, d);
}

// The BSE's first byte picks the layout, and the offsets count from the BLIP's own header. An
// unknown type returns 0 with `data` still null, so callers check the pointer as well as the
// result.
int32_t CShapeReader::DecodeBlip(const uint8_t* bse, Span blip, PictureDescriptor* d) {
  RecordHeader h{};
  uint16_t vi = 0;
  if (!blip.U16(0, &vi) || !blip.U16(2, &h.type)) return 0;
  h.instance = uint16_t(vi >> 4);
  auto copyFrom = [&](uint32_t offset) -> int32_t {
    if (blip.n <= offset) return 0;  // no picture bytes behind the header
    uint32_t n = uint32_t(blip.n - offset);
    if (int32_t r = Val_CreateBytes(n, &d->data); r < 0) return r;
    std::memcpy(d->data, blip.p + offset, n);
    d->dataSize = int32_t(n);
    return 0;
  };
  switch (bse[0]) {
    case 2: case 3: case 4: {
      static constexpr uint16_t kBase[] = {0, 0, 0x3D4, 0x216, 0x542};
      // The instance tells whether a second 16-byte id follows the first, which moves the metafile
      // header from 24 to 40. For type 3, 0x216 gives 24 and 0x217 gives 40; the packed bytes then
      // begin at 58 or 74.
      uint32_t at = h.instance == (kBase[bse[0]] ^ 1) ? 40 : 24;
      uint32_t raw = 0, packed = 0;
      if (!blip.U32(at, &raw) || !blip.U32(at + 28, &packed) || !blip.Has(at + 34, packed)) return E_FAIL;
      // A real metafile is not larger than a thousand times what it packs into.
      if (raw > 0x10000000u || raw / 1024 > uint64_t(packed) + 1) return E_FAIL;
      void* out = nullptr;
      // The limits above come before this allocation because `raw` is read from the file. 100
      // packed bytes allow at most 104447 unpacked ones, and above 256 MiB the picture fails
      // whatever its packed size.
      if (int32_t r = Val_CreateBytes(raw + 16, &out); r < 0) return r;
      if (int32_t r = InflateMetafile(blip.p + at + 34, packed, static_cast<uint8_t*>(out), raw); r < 0) {
        Val_Free(out);
        return r;
      }
      d->data = out;
      d->dataSize = int32_t(raw);
      return 0;
    }
    case 5: case 7:
      // 25 is the 8-byte header, one 16-byte id and a tag byte; the picture file's own bytes
      // follow.
      return copyFrom(25);
    case 6: {
      uint32_t at = (vi & 0xFF) ? 41 : 25;
      if (!png_ || blip.n <= at) return 0;
      void* dib = nullptr;
      uint32_t dibSize = 0;
      if (int32_t r = png_->Decode(blip.p + at, uint32_t(blip.n - at), &dib, &dibSize); r < 0) return r;
      // The decoder delivers a DIB, so the format changes from 6 to 7 to match the data.
      // ReadPageBackground relies on that when it looks for a palette.
      d->format = 7;
      d->data = dib;
      d->dataSize = int32_t(dibSize);
      return 0;
    }
    default:
      return 0;
  }
}

// Reads the 68-byte picture header at `dataOffset` and then, depending on its mapping mode, either
// a shape container with a BLIP or a bare metafile. An offset outside "Data", such as -1, gives an
// empty descriptor and 0.
int32_t CShapeReader::ReadInlinePicture(int32_t dataOffset, PictureDescriptor* d) {
  Span data(data_);
  if (data.n == 0 || dataOffset < 0 || uint32_t(dataOffset) >= data.n) return 0;
  Span picf;
  if (!data.Sub(uint32_t(dataOffset), data.n - uint32_t(dataOffset), &picf)) return 0;
  d->isInline = 1;
  uint32_t lcb = 0;
  uint16_t mm = 0, dxa = 0, dya = 0, mx = 0, my = 0;
  uint8_t kind = 0;
  if (!picf.U32(0, &lcb) || !picf.U16(6, &mm) || !picf.U8(14, &kind) || !picf.U16(28, &dxa) || !picf.U16(30, &dya) ||
      !picf.U16(32, &mx) || !picf.U16(34, &my))
    return 0;
  // The scale is in thousandths: a width of 1440 twips at 500 is 720 twips before the conversion.
  d->right = ConvTwipsToHundredthMm(int32_t(double(dxa) * mx * 0.001));
  d->bottom = ConvTwipsToHundredthMm(int32_t(double(dya) * my * 0.001));
  auto decodeAfterContainer = [&]() -> int32_t {
    RecordHeader c{};
    if (!HeaderAt(picf, 68, &c) || c.type != 0xF004) return 0;
    // Offsets count from the container's body end less its header: the BSE body sits 16 bytes
    // on (past the container's header and the BSE's own).
    uint64_t end = 68 + uint64_t(c.length);
    Span bse, blip;
    // For a container of length 100 the BSE body is at 184 and its BLIP at 220, 36 bytes on. The
    // BLIP span runs to the end of the stream, and the min keeps the subtraction from wrapping
    // when the BSE is the last thing there.
    if (!picf.Sub(end + 16, 36, &bse) || !picf.Sub(end + 52, picf.n - std::min<uint64_t>(picf.n, end + 52), &blip))
      return 0;
    d->format = bse.p[0];
    if (!decodePictures_) return 0;
    return DecodeBlip(bse.p, blip, d);
  };
  // An object's picture: so marked in the header, or its shape record is an OLE shape (the
  // flag an anchored object's shape carries too), as LibreOffice marks it.
  RecordHeader container{}, shape{};
  uint32_t persistent = 0;
  const bool oleShape = mm == 100 && HeaderAt(picf, 68, &container) && container.type == 0xF004 &&
                        HeaderAt(picf, 76, &shape) && shape.type == 0xF00A && picf.U32(88, &persistent) &&
                        (persistent & 0x10);
  if (kind == 2 || oleShape) {
    d->verticalScale = my, d->horizontalScale = mx;
    d->kind = 3;
    return decodeAfterContainer();
  }
  d->kind = 1;
  if (mm == 100) {
    RecordHeader c{}, sp{}, pr{};
    if (HeaderAt(picf, 68, &c) && HeaderAt(picf, 76, &sp) && HeaderAt(picf, 84 + uint64_t(sp.length), &pr)) {
      Span props;
      picf.Sub(84 + uint64_t(sp.length), 8 + pr.length, &props);
      CopyPictureName(props, d);
    }
    return decodeAfterContainer();
  }
  if (mm == 8) {
    d->format = 3;
    // `lcb` counts the header too, so 1068 means 1000 metafile bytes. The first test must come
    // before the subtraction, which would wrap for a smaller count.
    if (lcb < 68 || !picf.Has(68, lcb - 68)) return 0;
    if (!decodePictures_) return 0;
    if (int32_t r = Val_CreateBytes(lcb - 68, &d->data); r < 0) return r;
    std::memcpy(d->data, picf.p + 68, lcb - 68);
    d->dataSize = int32_t(lcb - 68);
  }
  return 0;
}

void CShapeReader::CopyPictureName(Span record, PictureDescriptor* d) {
  RecordHeader h{};
  if (!HeaderAt(record, 0, &h) || h.type != 0xF00B) return;
  uint32_t length = 0;
  for (uint64_t at = 8; at + 6 <= record.n; at += 6) {
    uint16_t id = 0;
    record.U16(at, &id);
    if (id == 0xC105) {
      record.U32(at + 2, &length);
      break;
    }
  }
  // A length that is zero or larger than the record's body copies nothing and leaves the name
  // empty.
  if (length && length <= record.n - 8) CopyName(d->name, sizeof d->name, record.p + record.n - length, length);
}

}  // namespace docconv

namespace docconv {

bool CShapeReader::GetPageBackground(PageBackground* out) { return ReadPageBackground(background_, out); }

// Returns true only when there is a background to draw; `data` then passes to the caller, who
// frees it. Kinds are 1 for a picture, 2 for one colour, 3 for a gradient and 4 for a pattern.
bool CShapeReader::ReadPageBackground(Span record, PageBackground* out) {
  if (record.n == 0 || !out) return false;
  std::memset(static_cast<void*>(out), 0, sizeof *out);
  RecordHeader c{}, sp{}, pr{};
  if (!HeaderAt(record, 0, &c) || c.type != 0xF004) return false;
  Span container;
  record.Sub(0, 8 + uint64_t(c.length), &container);
  uint32_t persistent = 0;
  // The shape's flags lie at 20: two 8-byte headers and the 4-byte shape id. Without bit 0x400 the
  // shape is not a background and is refused.
  if (!HeaderAt(container, 8, &sp) || sp.type != 0xF00A || sp.length < 8 || !container.U32(20, &persistent) ||
      !(persistent & 0x400))
    return false;
  Span props;
  const uint64_t propsAt = 16 + uint64_t(sp.length);
  if (HeaderAt(container, propsAt, &pr)) container.Sub(propsAt, 8 + uint64_t(pr.length), &props);
  auto d = std::make_unique<PictureDescriptor>();
  std::memset(static_cast<void*>(d.get()), 0, sizeof *d);
  int32_t blip = 0;
  int32_t r = ReadPictureProperties(props, d.get(), &blip);
  // A background has no use for effect text, and freeing it before the result is tested covers the
  // failure path as well.
  if (d->effectText) Val_Free(d->effectText), d->effectText = nullptr;
  if (r < 0) return false;
  if (blip != 0) {
    // A picture background needs its bytes: with decoding switched off `data` stays null, and the
    // document counts as having no background.
    if (FetchBlip(d.get(), container.p + 8, BlipSlot(blip)) < 0 || !d->data || d->dataSize <= 0) {
      if (d->data) Val_Free(d->data);
      return false;
    }
    out->kind = 1;
    if (d->filled && d->fillType == 1) {
      out->kind = 4;
      // A pattern is drawn in its two fill colours: the DIB's first two palette entries.
      if (d->format == 7 && d->dataSize >= 48) {
        auto* palette = static_cast<uint8_t*>(d->data) + 40;
        // Fill colours carry red in the low byte, palette entries start with blue. 0x0000FF is
        // therefore written as 0, 0, 0xFF, 0. The size test above covers the 40-byte header and
        // these two entries.
        for (uint32_t colour : {uint32_t(d->fillColour), uint32_t(d->fillBackColour)}) {
          *palette++ = uint8_t(colour >> 16);
          *palette++ = uint8_t(colour >> 8);
          *palette++ = uint8_t(colour);
          *palette++ = 0;
        }
      }
    }
    out->format = d->format;
    out->data = d->data;
    out->dataSize = d->dataSize;
    std::memcpy(out->name, d->name, sizeof out->name);
    return true;
  }
  // The filled flag decides only for colours and gradients; a picture background was returned
  // above without it.
  if (!d->filled) return false;
  if (d->fillType != 0) {
    BuildGradientRecord(d.get(), out);
    out->kind = 3;
  } else {
    out->kind = 2;
    out->colour = d->fillColour;
    out->secondColour = d->fillBackColour;
  }
  return true;
}

}  // namespace docconv
