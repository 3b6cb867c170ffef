/*
 * Reads a PowerPoint 4 document stream through its entry directory and draws the objects and texts
 * of each slide with the figure builder and writer. LoadDocument checks the directory and finds
 * the slide list and colour tables; ConvertDocument then runs a master pass followed by a slide
 * pass. For each page ConvertObjects works out where the polygons, extensions and texts lie, and
 * ConvertRange walks the objects and their groups. The spans point into stream_, which must stay
 * unchanged for the whole conversion. Scheme, text and extension spans are members that each page
 * sets anew.
 */
#include "pp4conv.h"

#include <cstring>

#include "arcs.h"
#include "figmodel/figmodel.h"
#include "fills.h"
#include "helper.h"
#include "sundries32/sundries32.h"
#include "textframe.h"

namespace slideconv {

namespace {
int16_t S16(const uint8_t* p) { return static_cast<int16_t>(Get16(p)); }
}  // namespace

// A directory item is 8 bytes, the size in the low 28 bits of the first word and the offset in the
// second. With the directory at 100, item 3 is read at 124 and 128. On failure `out` is left
// alone, so a caller reusing a span must empty it first.
bool CPp4FigureReader::Entry(uint32_t index, Span* out) const {
  if (index >= entries_) return false;
  const auto* base = reinterpret_cast<const uint8_t*>(stream_.data());
  uint32_t size = Get32(base + directoryAt_ + 8 * index) & 0x0FFFFFFF, at = Get32(base + directoryAt_ + 8 * index + 4);
  // Comparing the size with what remains after the offset avoids a sum that could wrap in 32 bits.
  if (at > stream_.size() || size > stream_.size() - at) return false;
  out->p = base + at, out->size = size;
  return true;
}

int32_t CPp4FigureReader::LoadDocument() {
  if (stream_.size() < 28 || Get32(reinterpret_cast<const uint8_t*>(stream_.data()) + 4) != 4) return kPp4Fail;
  const auto* h = reinterpret_cast<const uint8_t*>(stream_.data());
  directoryAt_ = Get32(h + 8), entries_ = Get16(h + 12);
  textFormat_ = Get16(h + 20);
  // Must pass before the first Entry call, because Entry reads directory items without checking
  // them against the stream.
  if (directoryAt_ > stream_.size() || uint64_t{entries_} * 8 > stream_.size() - directoryAt_) return kPp4Fail;
  Span list;
  // The 118 bytes cover every fixed field read from this record later, up to the paper kind at
  // 116.
  if (!Entry(Get16(h + 22), &document_) || document_.size < 118) return kPp4Fail;
  if (!Entry(Get32(document_.p + 34), &list) || list.size < 10 || !Entry(Get32(list.p + 6), &slideList_) ||
      slideList_.size < 2)
    return kPp4Fail;
  // Both tables are optional, so these results are not tested; a colour that cannot be looked up
  // resolves to 0.
  Entry(Get32(document_.p + 86), &colourTable_);
  Entry(Get32(document_.p + 82), &schemeList_);
  width_ = Get16(document_.p + 110), height_ = Get16(document_.p + 112);
  slideCount_ = Get16(slideList_.p);
  // The entries the list really holds bound the count it gives.
  uint32_t room = slideList_.size >= 16 ? (slideList_.size - 16) / 16 : 0;
  if (slideCount_ > room) slideCount_ = room;
  return 0;
}

int CPp4FigureReader::StartPage(int32_t total) {
  figbuild::CFigureBuilder& b = *builder_;
  b.outputStream = static_cast<int32_t>(destination_);
  b.pageNumber = pageNumber_;
  b.pageSequence = total == 0 ? 1 : (total > 99 ? 99 : total);
  b.pageOption = 0;
  b.pageWidth = width_, b.pageHeight = height_;
  b.sourceKind = 4;
  return b.OpenPage();
}

// Indices 0 to 7 come from the current slide's scheme, the rest from the document's table. The
// table is indexed without subtracting 8, so index 8 is read at offset 72. An entry that does not
// fit gives null.
const uint8_t* CPp4FigureReader::ColourEntry(uint8_t index) const {
  if (index < 8) return scheme_.p && 54 + 8u * index + 8 <= scheme_.size ? scheme_.p + 54 + 8 * index : nullptr;
  return colourTable_.p && 8 + 8u * index + 8 <= colourTable_.size ? colourTable_.p + 8 + 8 * index : nullptr;
}

uint32_t CPp4FigureReader::ResolveColour(uint8_t index) const {
  const uint8_t* e = ColourEntry(index);
  if (!e) return 0;
  // Each component is a 16-bit word of which the high byte counts. Words 0xFF00, 0x8000 and 0x1200
  // give 0x1280FF, the first component lowest.
  return (Get16(e + 2) >> 8) | (Get16(e + 4) & 0xFF00) | uint32_t(Get16(e + 6) >> 8) << 16;
}

// Draws one 32-byte object record. An object with nothing to draw returns 0 without being counted,
// and the caller still goes on to its text; a negative result ends the pass.
int32_t CPp4FigureReader::ConvertObject(const uint8_t* o, const Span& polygons, uint32_t polygonAt,
                                       uint32_t extensionAt) {
  figbuild::CFigureBuilder& b = *builder_;
  // The builder is shared by all objects, so the fill, arrows and angles of the previous one must
  // go first.
  b.Reset();
  uint16_t flags = Get16(o), flags2 = Get16(o + 2);
  int32_t l = S16(o + 4), t = S16(o + 6), r = S16(o + 8), bo = S16(o + 10);
  b.bounds = {l, t, r, bo};
  b.centreX = static_cast<int32_t>((int64_t{l} + r) / 2), b.centreY = static_cast<int32_t>((int64_t{t} + bo) / 2);
  uint16_t lineStyle = (flags >> 6) & 7;
  b.lineOn = lineStyle != 0 ? 1 : 0;
  b.lineDashing = static_cast<int16_t>(lineStyle);
  b.lineWidth = o[15];
  b.lineColour = ResolveColour(o[17]);
  // The extension record, when the object has one.
  const uint8_t* ext = nullptr;
  // A record cut off by the end of the span counts as absent, and the object is drawn without it.
  if ((flags2 & 0x4) && extension_.p && extensionAt <= extension_.size && extension_.size - extensionAt >= 26)
    ext = extension_.p + extensionAt;
  if ((flags >> 3) & 7) {
    Pp4Fill in;
    in.objectFlags = flags;
    in.shade = o[12];
    in.colour1 = o[13], in.colour2 = o[14];
    // The two words of the first colour's entry.
    if (const uint8_t* e = ColourEntry(o[13])) in.schemeWord1 = Get32(e), in.schemeWord2 = Get32(e + 4);
    if (ext) in.extensionFlags = Get16(ext), in.shadeAmount = S16(ext + 10);
    // The callback has no captures so that it converts to a plain function pointer; the reader
    // travels as the context. It is called only inside ConvertFill, while scheme_ is that of the
    // current slide.
    in.colours.resolve = [](const void* self, uint32_t raw) {
      return static_cast<const CPp4FigureReader*>(self)->ResolveColour(static_cast<uint8_t>(raw));
    };
    in.colours.context = this;
    FillInputs f;
    ConvertFill(in, &f);
    ApplyFill(f, &b);
  }
  int ok = 1;
  switch (flags & 3) {
    case 0:
      if (lineStyle == 0) return 0;
      b.startArrow = b.endArrow = (flags2 & 0x18) ? 5 : 0;
      ok = b.EmitLine();
      break;
    case 1: {
      // The low 12 bits are the shape type and bits 12-14 the orientation: 0x2003 is type 3 with
      // orientation 2.
      uint16_t word = Get16(o + 24), type = word & 0xFFF;
      if (type == 4093) {
        ok = EmitBoundsRectangle();
      } else if (type == 4095) {
        b.arcStart = 0, b.arcEnd = 23040;
        ok = b.EmitEllipse();
      } else if (type <= 14 || type == 4094) {
        b.shapeCode = type;
        b.adjust[0] = S16(o + 26);
        b.orientation = static_cast<int16_t>((word >> 12) & 7);
        b.flipFlags = (flags2 & 0x1000) ? 1 : 0;
        ok = b.EmitBasicPolygon();
      } else {
        return 0;
      }
      break;
    }
    case 2: {
      if (polygonAt > polygons.size || polygons.size - polygonAt < 12) return kPp4Fail;
      const uint8_t* p = polygons.p + polygonAt;
      uint32_t count = Get16(p);
      // A polygon is a 12-byte head and 4 bytes per point. An empty one is refused as well, since
      // closing the outline reads the first point.
      if (uint64_t{count} * 4 + 12 > polygons.size - polygonAt || count == 0) return kPp4Fail;
      int32_t sl = S16(p + 4), st = S16(p + 6), sr = S16(p + 8), sb = S16(p + 10);
      // Factors of at least 1024: a polygon smaller than its source keeps the source's size.
      auto factor = [](int32_t to, int32_t from) {
        // Factors are in 1024ths: a source width of 100 drawn 200 wide gives 2048, so a point 10
        // in lands 20 in. A zero source extent counts as 1024, which avoids a division by zero.
        int64_t f = from == 0 ? 1024 : (int64_t{to} << 10) / from;
        return f < 1024 ? int64_t{1024} : f;
      };
      int64_t fx = factor(r - l, sr - sl), fy = factor(bo - t, sb - st);
      points_.clear();
      for (uint32_t i = 0; i < count; ++i)
        points_.push_back({static_cast<int32_t>((S16(p + 12 + 4 * i) - sl) * fx / 1024 + l),
                           static_cast<int32_t>((S16(p + 14 + 4 * i) - st) * fy / 1024 + t)});
      if (Get16(p + 2) & 1) points_.push_back(points_.front());
      // The builder gets a pointer into points_, so the vector must not change before EmitFreeform
      // returns.
      b.vertices = points_.data(), b.vertexCount = static_cast<int32_t>(points_.size());
      ok = b.EmitFreeform();
      break;
    }
    default: {
      bool turned = ext && (Get16(ext) & 0x10);
      ArcAngles a = StoreArcAngles(S16(o + 24), S16(o + 26), turned, turned ? S16(ext + 20) : 0);
      b.arcStart = a.start, b.arcEnd = a.end, b.arcRotation = a.rotation;
      b.spareByte = 0;
      // Relies on the fill having been applied above: only an unfilled arc gets arrows.
      if (!b.filled) {
        // An arc's ends are the other way round from a line's.
        b.endArrow = (flags2 & 0x08) ? 5 : 0;
        b.startArrow = (flags2 & 0x10) ? 5 : 0;
      }
      ok = b.EmitArc();
      break;
    }
  }
  if (!ok) return kPp4Fail;
  ++objectsDrawn;
  return 0;
}

// Converts up to `count` objects from `first`, calling itself for groups. The visited marks are
// shared by all levels, so children drawn through their group are skipped when the outer loop
// reaches them, and a group that points back cannot loop.
int32_t CPp4FigureReader::ConvertRange(const Span& objects, uint32_t first, uint32_t count,
                                       std::vector<uint8_t>& visited, const std::vector<uint32_t>& polygonAt,
                                       int depth) {
  if (depth > kMostPp4GroupDepth) return kPp4Fail;
  uint32_t total = objects.size / 32;
  // Comparing i - first with the count avoids the sum first + count, which could overflow.
  for (uint32_t i = first; i < total && i - first < count; ++i) {
    if (visited[i]) continue;
    visited[i] = 1;
    const uint8_t* o = objects.p + 32 * i;
    if (Get16(o) & 0x4) {
      // A group: its leading objects are stepped over, the children that follow converted.
      uint64_t start = uint64_t{i} + 1 + Get32(o + 24), children = uint64_t{Get32(o + 28)} + 1;
      if (start < total)
        if (int32_t r = ConvertRange(objects, static_cast<uint32_t>(start), static_cast<uint32_t>(children < total ? children : total),
                                     visited, polygonAt, depth + 1);
            r < 0)
          return r;
      continue;
    }
    // Only the pass's objects are drawn, the placeholders of a slide too.
    if (int32_t r = ConvertObject(o, polygonSpan_, polygonAt[i], extensionAt_[i]); r < 0) return r;
    if ((Get16(o + 2) & 0x1) && !ConvertText(o, i, extensionAt_[i])) return kPp4Fail;
  }
  return 0;
}

// Objects do not say where their polygon or extension lies; both are stored in object order. The
// offsets are therefore summed over the whole list before drawing, because groups change the order
// in which objects are visited.
int32_t CPp4FigureReader::ConvertObjects(const Span& objects, const Span& polygons, bool) {
  uint32_t total = objects.size / 32;
  std::vector<uint8_t> visited(total, 0);
  std::vector<uint32_t> polygonAt(total, 0);
  extensionAt_.assign(total, 0);
  uint64_t at = 0, ext = 0;
  for (uint32_t i = 0; i < total; ++i) {
    // An offset past the end is held at the end. ConvertObject then fails on such a polygon and
    // ignores such an extension.
    polygonAt[i] = static_cast<uint32_t>(at < polygons.size ? at : polygons.size);
    extensionAt_[i] = static_cast<uint32_t>(ext < extension_.size ? ext : extension_.size);
    const uint8_t* o = objects.p + 32 * i;
    // A polygon of 5 points takes 4 * 5 + 12 = 32 bytes, so the next one starts 32 further on.
    // Groups are left out by the mask, which includes their bit.
    if ((Get16(o) & 7) == 2 && at + 2 <= polygons.size) at += 4ull * Get16(polygons.p + at) + 12;
    if (Get16(o + 2) & 0x4) ext += 26;
  }
  polygonSpan_ = polygons;
  // Has to precede ConvertRange, whose ConvertText calls use the ordinals and block offsets found
  // here.
  LocateTexts(objects);
  return ConvertRange(objects, 0, total, visited, polygonAt, 0);
}

int32_t CPp4FigureReader::ConvertPass(bool master) {
  int32_t startNumber = pageNumber_;
  uint32_t count = master ? 1 : (slideCount_ < 99 ? slideCount_ : 99);
  if (master && !writer_->BeginMasterList()) return kPp4Fail;
  int32_t result = 0;
  for (uint32_t i = 0; i < count && result >= 0; ++i) {
    if (!StartPage(static_cast<int32_t>(slideCount_))) {
      result = kPp4Fail;
      break;
    }
    // Slides refer to the master's objects only if the master pass succeeded.
    if (!master && masterList_ && !writer_->EmitMasterList()) {
      result = kPp4Fail;
      break;
    }
    // The third slide's reference is read at 16 + 32 + 12 = 60; the limit on slideCount_ keeps
    // this inside the list.
    uint32_t ref = master ? Get32(document_.p + 42) : Get32(slideList_.p + 16 + 16 * i + 12);
    Span reference, slide, objects, polygons;
    // A slide whose entries do not resolve leaves an empty page, which still counts, and does not
    // end the pass.
    if (Entry(ref, &reference) && reference.size >= 12 && Entry(Get32(reference.p + 8), &slide) && slide.size >= 38) {
      Entry(Get32(slide.p + 4), &objects);
      Entry(Get32(slide.p + 34), &polygons);
      // Emptied first because a failed Entry would otherwise leave the previous page's span in
      // use.
      extension_ = Span{};
      Entry(Get32(slide.p + 30), &extension_);
      text_ = Span{};
      Entry(Get32(slide.p), &text_);
      masterPass_ = master;
      scheme_ = Span{};
      uint32_t n = Get16(slide.p + 20);
      if (schemeList_.p && 20 + 6ull * n + 4 <= schemeList_.size) Entry(Get32(schemeList_.p + 20 + 6 * n), &scheme_);
      if (objects.p) result = ConvertObjects(objects, polygons, master);
    }
    ++pageNumber_;
    if (result >= 0) ++pagesMade;
  }
  if (master) {
    // The loop breaks instead of returning so that a list once begun is also ended after a
    // failure.
    writer_->EndMasterList();
    masterList_ = result >= 0;
  }
  // Both passes number their pages from the same start.
  pageNumber_ = startNumber;
  return result;
}

void CPp4FigureReader::LocateTexts(const Span& objects) {
  uint32_t total = objects.size / 32;
  textOrdinal_.assign(total, -1);
  int32_t next = 0;
  for (uint32_t i = 0; i < total; ++i) {
    uint16_t flags2 = Get16(objects.p + 32 * i + 2), kind = flags2 >> 13;
    // Kinds 2, 3, 5, 6 and 7 own no block and take no ordinal. Kind 1 does take one though it is
    // never drawn; without it, later texts would be paired with the wrong blocks.
    if ((flags2 & 1) && kind != 2 && kind != 3 && kind != 5 && kind != 6 && kind != 7) textOrdinal_[i] = next++;
  }
  // The blocks after the 14-byte header, each its record, its text, filler up to the end mark
  // and two run tables; a block that does not fit ends the list.
  blocks_.clear();
  if (!text_.p) return;
  uint64_t head = textFormat_ == 102 ? 58 : 62, size = text_.size;
  for (uint64_t p = 14; p + head <= size && blocks_.size() < 30000;) {
    blocks_.push_back(static_cast<uint32_t>(p));
    // The last 4 bytes of the block's head are the text length. After the text the scan runs to a
    // byte of 12, then over two tables of 12 bytes plus count times entry size. Every round moves
    // on by at least the head, so the loop ends.
    uint64_t q = p + head + Get32(text_.p + p + head - 4);
    while (q < size && text_.p[q] != 12) ++q;
    for (int table = 0; table < 2 && q + 12 <= size; ++table) q += 12 + uint64_t{Get16(text_.p + q + 6)} * Get32(text_.p + q + 8);
    if (q > size) break;
    p = q;
  }
}

// Returns 1 for a text that is absent or not to be drawn, and 0 only when the layout fails, which
// makes ConvertRange fail.
int CPp4FigureReader::ConvertText(const uint8_t* o, uint32_t index, uint32_t extensionAt) {
  uint16_t flags = Get16(o), flags2 = Get16(o + 2), kind = flags2 >> 13;
  // Placeholders' texts are not drawn on the master; kinds 1, 3 and 5 are not drawn at all.
  if (!text_.p || (masterPass_ && (flags & 0x7000)) || kind == 1 || kind == 3 || kind == 5) return 1;
  uint64_t at = 0;
  if (kind == 2 || kind == 6 || kind == 7) {
    if (masterPass_ || text_.size < 14) return 1;
    // These kinds are found through two offsets at the start of the text entry instead of by
    // ordinal; an offset of 0 means there is no such text.
    at = Get32(text_.p + (kind == 2 ? 0 : 4));
    if (at == 0) return 1;
  } else {
    int32_t n = index < textOrdinal_.size() ? textOrdinal_[index] : -1;
    if (n < 0 || static_cast<size_t>(n) >= blocks_.size()) return 1;
    at = blocks_[static_cast<size_t>(n)];
  }
  uint64_t head = textFormat_ == 102 ? 58 : 62;
  if (at + head > text_.size) return 1;
  uint64_t n = Get32(text_.p + at + head - 4);
  // A length running past the entry is cut to what is there, so a damaged block still shows its
  // text.
  if (n > text_.size - at - head) n = text_.size - at - head;
  // The layout's buffer holds 30000 characters; a longer text keeps its start.
  if (n > 30000) n = 30000;
  const uint8_t* bytes = text_.p + at + head;
  size_t len = 0;
  while (len < n && bytes[len]) ++len;
  if (len == 0) return 1;
  // A Shift-JIS character takes at least one byte per wide unit, so len units hold the whole
  // result.
  std::u16string wide(len, u'\0');
  int got = SunSjisToWide(reinterpret_cast<const char*>(bytes), static_cast<int>(len),
                          reinterpret_cast<WCHAR*>(wide.data()), static_cast<int>(len), 0);
  wide.resize(got > 0 ? static_cast<size_t>(got) : 0);
  // Margins in slide units: the extension's, else 58 across and 29 down.
  int32_t mx = 58, my = 29;
  if ((flags2 & 0x4) && extension_.p && extensionAt <= extension_.size && extension_.size - extensionAt >= 26 &&
      (Get16(extension_.p + extensionAt) & 0x4))
    mx = S16(extension_.p + extensionAt + 12), my = S16(extension_.p + extensionAt + 14);
  const figbuild::CFigureBuilder& b = *builder_;
  int32_t l = S16(o + 4), t = S16(o + 6), r = S16(o + 8), bo = S16(o + 10);
  TextFrame f;
  // The margins are taken off in slide units before scaling: a left edge of 100 with the default
  // margin is converted from 158.
  f.topLeft = {b.ToFigureX(l + mx), b.ToFigureY(t + my)};
  f.bottomRight = {b.ToFigureX(r - mx), b.ToFigureY(bo - my)};
  f.text = wide;
  f.colour = ResolveColour(o[17]);
  int ok = LayoutTextFrame(*writer_, f);
  if (ok) ++textsLaidOut;
  return ok;
}

void CPp4FigureReader::PageSetup() {
  CFigureDocWriter& w = *writer_;
  uint16_t kind = Get16(document_.p + 116);
  SetPaper(kind == 5, kind == 0, width_ / 240, height_ / 240);
  w.headerFlag = w.footerFlag = 0;
  w.headerFooter = nullptr;
  w.fontPair = nullptr;
}

// The master pass comes first because the slide pages emit its list. A document without slides
// gets one blank page and the result 1. The page setup is written after a failed pass too.
int32_t CPp4FigureReader::ConvertDocument() {
  pageNumber_ = 9;
  int32_t r;
  if (slideCount_ == 0) {
    r = StartPage(0) ? 1 : kPp4Fail;
  } else {
    r = ConvertPass(true);
    if (r >= 0) r = ConvertPass(false);
  }
  PageSetup();
  return r;
}

}  // namespace slideconv
