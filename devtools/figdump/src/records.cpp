/*
 * Turns figure records, given as byte buffers, into a text listing or a PNG. PrintRecords and
 * DrawPng wrap each buffer in a View and pass it to Valid first, because Print, Draw and the
 * functions under them read offsets and counts straight from the bytes and rely on that check.
 * Containers are walked through MembersOf, which gives views into the same buffer, and Print and
 * Draw recurse over them. The page size behind CanvasPage is shared state that sets the bitmap's
 * size, so it has to be in place before DrawPng runs.
 */
#include "records.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "figmodel/figmodel.h"
#include "figmodel/records.h"

namespace figdump {

namespace {

using namespace figrec;

// Valid counts from 0 at the top record, so containers pass at depths 0 to 3 and one at depth 4 is
// refused, while a plain primitive at depth 4 still passes. This also bounds the recursion of
// Print and Draw.
constexpr int kMostDepth = 4;

// A checked view of one record inside its buffer.
struct View {
  const uint8_t* p;
  uint32_t size;
  // Subtracting after the first test keeps the sum at + n from wrapping. With size 100 and at 96,
  // six bytes are refused because only 4 remain.
  bool Has(uint32_t at, uint32_t n) const { return at <= size && n <= size - at; }
};

const char* TypeName(uint16_t t) {
  switch (t) {
    case kLine: return "line";
    case kEllipse: return "ellipse";
    case kPolyline: return "polyline";
    case kBezier: return "bezier";
    case kFillGroup: return "fillgroup";
    case kGroup: return "group";
    case kText: return "text";
    default: return "unknown";
  }
}

// The arguments are passed as long, so a number in f has to be written %ld or %lx. Text is
// appended by the caller instead, and a result over 159 characters is cut.
std::string Format(const char* f, long a = 0, long b = 0, long c = 0, long d = 0) {
  char buf[160];
  std::snprintf(buf, sizeof buf, f, a, b, c, d);
  return buf;
}

// Checks a record and, for a container, each member down the tree, leaving the first reason found
// in why. The size test comes before Length so that the header is not read from a shorter buffer.
bool Valid(const View& v, int depth, std::string* why) {
  if (v.size < 6 || Length(v.p) != v.size) return *why = "length does not match", false;
  // Zero means a type that is not known. A record longer than it needs is accepted; only a shorter
  // one is refused.
  uint32_t need = NeededLength(v.p, v.size);
  if (need == 0) return *why = "unknown type", false;
  if (need > v.size) return *why = "shorter than its counts need", false;
  uint16_t t = Type(v.p);
  if (t != kGroup && t != kFillGroup) return true;
  if (depth >= kMostDepth) return *why = "containers nested too deep", false;
  uint32_t header = t == kGroup ? kGroupHeader : kFillGroupHeader;
  for (uint32_t i = 0; i < U16(v.p + 6); ++i) {
    uint32_t at = U16(v.p + header + 2 * i);
    // Offsets count from the container's own start. Six bytes must fit before the member's length
    // can be read, and then the whole member must fit. An offset of 0 would name the container
    // itself, and the depth limit ends that recursion.
    if (!v.Has(at, 6) || !v.Has(at, Length(v.p + at))) return *why = "member outside the container", false;
    if (!Valid({v.p + at, Length(v.p + at)}, depth + 1, why)) return false;
  }
  return true;
}

// Needs a record that passed Valid, since the offsets are used unchecked here. The views point
// into the caller's buffer and must not outlive it.
std::vector<View> MembersOf(const View& v, uint32_t* dataAt, uint32_t* dataSize) {
  uint16_t t = Type(v.p);
  uint32_t header = t == kGroup ? kGroupHeader : kFillGroupHeader;
  uint32_t m = U16(v.p + 6);
  std::vector<View> out;
  // The furthest byte used so far, starting at the end of the offset table. The maximum is taken
  // because the table need not list members in storage order.
  uint32_t end = header + 2 * m;
  for (uint32_t i = 0; i < m; ++i) {
    uint32_t at = U16(v.p + header + 2 * i);
    out.push_back({v.p + at, Length(v.p + at)});
    end = std::max(end, at + Length(v.p + at));
  }
  *dataAt = *dataSize = 0;
  // A fill group's data block follows its members, with one more offset in the table.
  if (t == kFillGroup && v.Has(header + 2 * m, 2) && end < v.size) {
    // The block counts only if it starts exactly where the members end. With members ending at 120
    // in a 160-byte record, an entry of 120 gives 40 data bytes; another value leaves the size 0,
    // which callers take as no data.
    uint32_t at = U16(v.p + header + 2 * m);
    if (at == end) *dataAt = at, *dataSize = v.size - at;
  }
  return out;
}

void Print(const View& v, const std::string& indent, std::string* out) {
  // The two bytes at 6 are the member count in a container and the attribute bits in a line,
  // ellipse, polyline or bezier, so attr has meaning only past the container and text branches.
  uint16_t t = Type(v.p), attr = U16(v.p + 6);
  *out += indent + TypeName(t) + Format(" mark=%ld len=%ld", v.p[0], v.size);
  if (t == kGroup || t == kFillGroup) {
    *out += Format(" members=%ld rect=(%ld,%ld)", U16(v.p + 6), I32(v.p + 20), I32(v.p + 24));
    *out += Format("-(%ld,%ld)", I32(v.p + 28), I32(v.p + 32));
    uint32_t dataAt = 0, dataSize = 0;
    auto members = MembersOf(v, &dataAt, &dataSize);
    if (t == kGroup) {
      *out += Format(" style=%ld centre=(%ld,%ld)\n", v.p[8], I32(v.p + 36), I32(v.p + 40));
    } else {
      *out += Format(" kind=%ld blocks=%ld pattern=%ld", v.p[12], v.p[13], I16(v.p + 14));
      *out += Format(" flags=0x%lx code=0x%lx colour=0x%06lx colour2=0x%06lx", U16(v.p + 16), U16(v.p + 18),
                     U32(v.p + 36), U32(v.p + 40));
      *out += Format(" data=%ld\n", dataSize);
    }
    for (const auto& m : members) Print(m, indent + "  ", out);
    // The fixed part takes 34 bytes, so the size is tested before the fields in it are read.
    if (dataSize >= 34 && U16(v.p + dataAt) == 2) {
      const uint8_t* g = v.p + dataAt;
      *out += indent + Format("  gradient axis (%ld,%ld)-(%ld,%ld)", I32(g + 4), I32(g + 8), I32(g + 12), I32(g + 16));
      // The stored count is two more than the stops listed, and counts below 2 give none instead
      // of wrapping. The result is also held to the six-byte entries that fit: a count of 5 with
      // 46 data bytes gives min(3, 2) = 2.
      uint32_t stops = std::min<uint32_t>(U16(g + 32) >= 2 ? U16(g + 32) - 2 : 0, (dataSize - 34) / 6);
      *out += " stops";
      for (uint32_t i = 0; i < stops; ++i) *out += Format(" %ld%%=0x%06lx", U16(g + 34 + 6 * i), U32(g + 36 + 6 * i));
      *out += "\n";
    }
    return;
  }
  if (t == kText) {
    // The frame, the paragraph count (P + 1), the code units, the flags and the fonts.
    *out += Format(" frame=(%ld,%ld)", I32(v.p + 8), I32(v.p + 12)) + Format("-(%ld,%ld)", I32(v.p + 16), I32(v.p + 20));
    *out += Format(" paragraphs=%ld units=%ld flags=0x%lx", U16(v.p + 32) - 1L, U16(v.p + 34), U16(v.p + 36));
    *out += Format(" flags2=%ld fonts=%ld", U16(v.p + 62), U16(v.p + 60));
    // The first run's size (points) and colour, after the leading run entry.
    const uint64_t run = 72 + 24 * (uint64_t{U16(v.p + 32)} + 2) + 22;
    // With 2 stored at offset 32 the run starts at 72 + 24 * 4 + 22 = 190, so the length must
    // reach 212 before the size at 194 and the colour at 200 are read.
    if (run + 22 <= U32(v.p + 4)) *out += Format(" run1 size=%ld colour=0x%06lx", v.p[run + 4], U32(v.p + run + 10) & 0xFFFFFF);
    *out += "\n";
    return;
  }
  *out += Format(" attr=0x%04lx width=%ld colour=0x%06lx", attr, U16(v.p + 8), U32(v.p + 10));
  if (attr & 0x80) *out += " invisible";
  if (t == kLine) {
    *out += Format(" (%ld,%ld)-", I32(v.p + 16), I32(v.p + 20)) + Format("(%ld,%ld)\n", I32(v.p + 24), I32(v.p + 28));
  } else if (t == kEllipse) {
    *out += Format(" centre=(%ld,%ld) radii=%ld,%ld", I32(v.p + 16), I32(v.p + 20), I16(v.p + 24), I16(v.p + 26));
    *out += Format(" angles=%ld..%ld rotation=%ld\n", I16(v.p + 28), I16(v.p + 30), U16(v.p + 32));
  } else {
    uint32_t n = U16(v.p + 16);
    // A bezier holds n anchors and then two controls for each of its n - 1 segments, 3n - 2 points
    // in all: 4 anchors give 10. The controls are printed as stored, as offsets from their
    // anchors.
    uint32_t shown = t == kBezier ? std::min<uint32_t>((v.size - 18) / 8, 3 * n - 2) : n;
    if (t == kPolyline) *out += Format(" closure=%ld", (attr >> 10) & 3);
    *out += Format(t == kBezier ? " anchors=%ld" : " points=%ld", n);
    for (uint32_t i = 0; i < shown && i < 12; ++i) *out += Format(" (%ld,%ld)", I32(v.p + 18 + 8 * i), I32(v.p + 22 + 8 * i));
    if (shown > 12) *out += " ...";
    *out += "\n";
  }
}

// ---- Drawing

struct Canvas {
  cairo_t* cr;
  double scale;
  cairo_font_face_t* face = nullptr;  // IPA Gothic, when its file is there
  // Figure coordinates start at -16384, which lands on pixel 0. At scale 0.05, x = 3616 becomes
  // 20000 * 0.05 = 1000.
  double X(int32_t x) const { return (x + 16384.0) * scale; }
  double Y(int32_t y) const { return (y + 16384.0) * scale; }
};

// Red is the low byte: 0x40A0E0 gives red E0, green A0 and blue 40.
void SetColour(cairo_t* cr, uint32_t c) { cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, (c >> 8 & 0xFF) / 255.0, (c >> 16 & 0xFF) / 255.0); }

// Adds a primitive's outline to the current path; false for containers.
bool AddPath(const Canvas& k, const View& v) {
  cairo_t* cr = k.cr;
  uint16_t t = Type(v.p);
  if (t == kLine) {
    cairo_move_to(cr, k.X(I32(v.p + 16)), k.Y(I32(v.p + 20)));
    cairo_line_to(cr, k.X(I32(v.p + 24)), k.Y(I32(v.p + 28)));
  } else if (t == kEllipse) {
    // One buffer serves all calls, so the points are used up before returning and two threads must
    // not draw at once. The points start 4 bytes in, 8 bytes each.
    static uint8_t buffer[46408];
    int32_t n = FigModelFlattenEllipse(0, v.p, buffer, 40, 46388);
    for (int32_t i = 0; i < n; ++i) {
      double x = k.X(I32(buffer + 4 + 8 * i)), y = k.Y(I32(buffer + 8 + 8 * i));
      i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
    }
  } else if (t == kPolyline) {
    uint32_t n = U16(v.p + 16);
    for (uint32_t i = 0; i < n; ++i) {
      double x = k.X(I32(v.p + 18 + 8 * i)), y = k.Y(I32(v.p + 22 + 8 * i));
      i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
    }
    // Any nonzero closure value closes the outline.
    if ((U16(v.p + 6) >> 10) & 3) cairo_close_path(cr);
  } else if (t == kBezier) {
    uint32_t a = U16(v.p + 16);
    const uint8_t* anchors = v.p + 18;
    // The controls follow the last anchor, 16 bytes a segment. The first is relative to the
    // segment's start and the second to its end: from (100,100) to (400,100), offsets (50,0) and
    // (-50,0) give controls (150,100) and (350,100).
    const uint8_t* controls = anchors + 8 * a;
    cairo_move_to(cr, k.X(I32(anchors)), k.Y(I32(anchors + 4)));
    for (uint32_t s = 0; s + 1 < a; ++s) {
      int32_t x0 = I32(anchors + 8 * s), y0 = I32(anchors + 8 * s + 4);
      int32_t x3 = I32(anchors + 8 * s + 8), y3 = I32(anchors + 8 * s + 12);
      int32_t x1 = x0 + I32(controls + 16 * s), y1 = y0 + I32(controls + 16 * s + 4);
      int32_t x2 = x3 + I32(controls + 16 * s + 8), y2 = y3 + I32(controls + 16 * s + 12);
      cairo_curve_to(cr, k.X(x1), k.Y(y1), k.X(x2), k.Y(y2), k.X(x3), k.Y(y3));
    }
  } else {
    return false;
  }
  return true;
}

void Stroke(const Canvas& k, const View& v) {
  if (U16(v.p + 6) & 0x80) return;  // the invisible line
  cairo_new_path(k.cr);
  if (!AddPath(k, v)) return;
  SetColour(k.cr, U32(v.p + 10));
  // A line thinner than a pixel is drawn one pixel wide, so that it still shows at small scales.
  cairo_set_line_width(k.cr, std::max(1.0, U16(v.p + 8) * k.scale));
  cairo_stroke(k.cr);
}

// A text record's characters (UTF-16 after the paragraph and layout blocks) in the frame, a
// line per paragraph, through fontconfig and FreeType with a face that has Japanese glyphs.
void DrawText(const Canvas& k, const View& v) {
  // The characters stand before the closing six bytes and the font entries (170 bytes each).
  const uint32_t units = U16(v.p + 34), fonts = U16(v.p + 60);
  // The text is found by counting back from the record's end. One font and 10 units take 6 + 170 +
  // 20 = 196 bytes, so in a 500-byte record the characters start at 304.
  const uint64_t tail = 6 + 170ull * fonts + 2ull * units;
  if (tail > v.size) return;
  const uint32_t at = v.size - static_cast<uint32_t>(tail);
  std::u16string wide;
  for (uint32_t i = 0; i < units; ++i) wide += static_cast<char16_t>(U16(v.p + at + 2 * i));
  std::vector<std::string> lines(1);
  for (char16_t c : wide) {
    // Each of these ends a line, so a pair such as \r\n leaves an empty line between. Empty lines
    // are dropped only at the start and end of the text.
    if (c == u'\r' || c == u'\v' || c == u'\n') {
      lines.emplace_back();
      continue;
    }
    if (c < 0x20) continue;
    char32_t code = c;
    std::string& l = lines.back();
    // cairo_show_text takes UTF-8, so each unit is encoded on its own: 0x3042 becomes E3 81 82.
    // Surrogate halves match no branch and are left out.
    if (code < 0x80) l += static_cast<char>(code);
    else if (code < 0x800) l += static_cast<char>(0xC0 | code >> 6), l += static_cast<char>(0x80 | (code & 0x3F));
    else if (code < 0xD800 || code >= 0xE000)
      l += static_cast<char>(0xE0 | code >> 12), l += static_cast<char>(0x80 | (code >> 6 & 0x3F)),
          l += static_cast<char>(0x80 | (code & 0x3F));
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
  if (lines.empty()) return;
  const double x = k.X(I32(v.p + 8)), top = k.Y(I32(v.p + 12)), bottom = k.Y(I32(v.p + 20));
  // The frame's height is shared among the lines, within 4 to 48 pixels. A 90-pixel frame with 3
  // lines gives 30 a line, a font size of 24 and a first baseline 24 below the top. Long lines are
  // not wrapped.
  const double line = std::clamp((bottom - top) / static_cast<double>(lines.size()), 4.0, 48.0);
  // Without the font file text is left out, and the rest of the picture is still drawn.
  if (!k.face) return;
  cairo_set_font_face(k.cr, k.face);
  cairo_set_font_size(k.cr, line * 0.8);
  // In the first run's colour.
  const uint64_t run = 72 + 24 * (uint64_t{U16(v.p + 32)} + 2) + 22;
  if (run + 22 <= v.size) SetColour(k.cr, U32(v.p + run + 10));
  else cairo_set_source_rgb(k.cr, 0, 0, 0);
  for (size_t i = 0; i < lines.size(); ++i) {
    cairo_move_to(k.cr, x, top + line * (static_cast<double>(i) + 0.8));
    cairo_show_text(k.cr, lines[i].c_str());
  }
}

// Draws in stored order, so later members cover earlier ones. Only a fill group paints an area;
// other primitives are just stroked.
void Draw(const Canvas& k, const View& v) {
  uint16_t t = Type(v.p);
  uint32_t dataAt = 0, dataSize = 0;
  if (t == kText) {
    DrawText(k, v);
    return;
  }
  if (t == kGroup) {
    for (const auto& m : MembersOf(v, &dataAt, &dataSize)) Draw(k, m);
    return;
  }
  if (t != kFillGroup) {
    Stroke(k, v);
    return;
  }
  auto members = MembersOf(v, &dataAt, &dataSize);
  cairo_new_path(k.cr);
  // The members' outlines form one path so that they are filled together. Containers and text
  // inside a fill group add nothing here, and Stroke skips them too.
  for (const auto& m : members) AddPath(k, m);
  double x1, y1, x2, y2;
  cairo_path_extents(k.cr, &x1, &y1, &x2, &y2);
  // With even-odd filling, an outline lying inside another cuts a hole in it.
  cairo_set_fill_rule(k.cr, CAIRO_FILL_RULE_EVEN_ODD);
  const uint8_t* g = dataSize >= 34 ? v.p + dataAt : nullptr;
  uint32_t stops = g ? std::min<uint32_t>(U16(g + 32) >= 2 ? U16(g + 32) - 2 : 0, (dataSize - 34) / 6) : 0;
  // A gradient with no stops between its ends falls to the plain fill in the record's first
  // colour.
  if (g && U16(g) == 2 && stops > 0) {
    // The axis is relative to the outline's box; a zero axis runs top to bottom.
    double ax = I32(g + 4) * k.scale, ay = I32(g + 8) * k.scale, bx = I32(g + 12) * k.scale, by = I32(g + 16) * k.scale;
    if (ax == bx && ay == by) ax = 0, ay = 0, bx = 0, by = y2 - y1;
    cairo_pattern_t* p = cairo_pattern_create_linear(x1 + ax, y1 + ay, x1 + bx, y1 + by);
    uint32_t c1 = U32(v.p + 36);
    cairo_pattern_add_color_stop_rgb(p, 0, (c1 & 0xFF) / 255.0, (c1 >> 8 & 0xFF) / 255.0, (c1 >> 16 & 0xFF) / 255.0);
    for (uint32_t i = 0; i < stops; ++i) {
      uint32_t c = U32(g + 36 + 6 * i);
      cairo_pattern_add_color_stop_rgb(p, std::min(100, static_cast<int>(U16(g + 34 + 6 * i))) / 100.0,
                                       (c & 0xFF) / 255.0, (c >> 8 & 0xFF) / 255.0, (c >> 16 & 0xFF) / 255.0);
    }
    // The ends of the gradient are the record's own two colours. This one is added last, so a stop
    // at 100% comes before it, as cairo keeps equal offsets in the order added.
    uint32_t c2 = U32(v.p + 40);
    cairo_pattern_add_color_stop_rgb(p, 1, (c2 & 0xFF) / 255.0, (c2 >> 8 & 0xFF) / 255.0, (c2 >> 16 & 0xFF) / 255.0);
    cairo_set_source(k.cr, p);
    cairo_fill(k.cr);
    cairo_pattern_destroy(p);
  } else {
    SetColour(k.cr, U32(v.p + 36));
    cairo_fill(k.cr);
  }
  // The outlines go on after the fill, which would otherwise cover the inner half of each line.
  for (const auto& m : members) Stroke(k, m);
}

}  // namespace

// A damaged record is reported under its index and the rest are still printed; the result is false
// if there was one.
bool PrintRecords(const std::vector<Record>& records, std::string* out) {
  bool ok = true;
  for (size_t i = 0; i < records.size(); ++i) {
    View v{records[i].data(), static_cast<uint32_t>(records[i].size())};
    std::string why;
    *out += Format("[%ld] ", static_cast<long>(i));
    if (!Valid(v, 0, &why)) {
      *out += "damaged record: " + why + "\n";
      ok = false;
      continue;
    }
    Print(v, "", out);
  }
  return ok;
}

// Returns a reference to the one shared page, so a change made through it affects later drawings.
PageSize& CanvasPage() {
  static PageSize page;
  return page;
}

// Damaged records are skipped without a message. False, with error set, means only that the PNG
// could not be written.
bool DrawPng(const std::vector<Record>& records, double scale, const std::string& path, std::string* error) {
  const PageSize& page = CanvasPage();
  // At least one pixel each way, even when a small scale rounds the size down to 0.
  int w = std::max(1, static_cast<int>(page.width * scale)), h = std::max(1, static_cast<int>(page.height * scale));
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  Canvas k{cr, scale};
  FT_Library library = nullptr;
  FT_Face ft = nullptr;
  if (FT_Init_FreeType(&library) == 0 &&
      FT_New_Face(library, "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 0, &ft) == 0)
    k.face = cairo_ft_font_face_create_for_ft_face(ft, 0);
  for (const auto& r : records) {
    View v{r.data(), static_cast<uint32_t>(r.size())};
    std::string why;
    if (Valid(v, 0, &why)) Draw(k, v);
  }
  // The context holds a reference to the font face, so it goes first. The FreeType face must
  // outlast cairo's use of it, and the library is released last.
  cairo_destroy(cr);
  if (k.face) cairo_font_face_destroy(k.face);
  cairo_status_t st = cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
  cairo_debug_reset_static_data();  // cairo lets the face go before its FreeType face is done
  if (ft) FT_Done_Face(ft);
  if (library) FT_Done_FreeType(library);
  if (st != CAIRO_STATUS_SUCCESS) {
    *error = cairo_status_to_string(st);
    return false;
  }
  return true;
}

}  // namespace figdump
