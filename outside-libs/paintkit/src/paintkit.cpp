// paintkit over the software GDI: figures are turned into pixel coverage by cairo (without
// smoothing, so edges fall on whole pixels as the system's calls draw them) and put onto the
// device context's pixels with the fill style, gradient or pattern and the raster operation.
#include "paintkit/paintkit.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "gdi/owned.h"
#include "win32/codepage.h"

// Setters store drawing state in a context, and the figure calls turn coordinates into cairo paths
// that Draw renders with that state. Draw copies the target's clip area into a 32-bit bitmap,
// recolours the covered pixels through FillAt and Apply, and copies the area back. Polygons given
// between PK_BeginFigure and PK_EndFigure are held back and drawn as one path; images and text go
// straight to the device context instead. Contexts, images and pens or brushes are heap objects
// registered in three sets under one mutex, and handles are looked up there before use. A context
// needs an attached device context, or the one it owns as an image context, before anything shows.
struct PKImageData {
  int width = 0, height = 0, bpp = 24;
  pel::gdi::UniqueBitmap bitmap;
  uint32_t* bits = nullptr;  // 0x00RRGGBB, top row first
};

// A pen uses only the pen record; a pattern brush uses the size, the unpacked pixels and the two
// colours. The kind also decides which slot of a context the object goes into.
struct PKObjectData {
  enum Kind { Pen, Pattern } kind;
  PKPenRecord pen{};
  int width = 0, height = 0;
  std::vector<uint8_t> pattern;  // 1 or 0 per pixel
  COLORREF one = 0, zero = 0;
};

// The pen and brush are borrowed pointers: destroying the context leaves them alive, and
// PK_DeleteObject clears them here. While set, a pen overrides the line colour, width and dash,
// and a brush overrides the fill style.
struct PKContext {
  HDC dc = nullptr;         // attached device context
  pel::gdi::MemoryDC imageDC;  // own DC of an image context
  HGDIOBJ oldBitmap = nullptr;
  int coordMode = 1;
  int options[8] = {1, 1, 1, 1, 1, 0, 0, 0};
  COLORREF line = 0, fill = RGB(255, 255, 255), fill2 = 0, text = 0;
  // A bkMode of 1 is transparent: hatch gaps and the text background are left unpainted. Other
  // values paint them.
  int lineWidth = 1, fillStyle = PK_FILL_SOLID, outline = 1, rop = PK_ROP_COPY, bkMode = 2;
  PKDash dash{-1, 0, 0, {}};
  POINT patternOrigin{0, 0};
  int textFormat[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  int font[14] = {0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  bool hasGradient = false;
  PKGradient gradient{};
  bool hasClip = false;
  RECT clip{};
  PKOBJ pen = nullptr, brush = nullptr;
  POINT pos{0, 0};
  bool inFigure = false;
  std::vector<std::vector<POINT>> figure;  // polygons gathered between begin and end
};

namespace {

// Guards membership of the three sets, not the contents of the objects in them.
std::mutex g_mutex;
std::set<PKContext*> g_contexts;
std::set<PKImageData*> g_images;
std::set<PKObjectData*> g_objects;

// Compares the address with the registered ones without following it, so null or an already
// destroyed handle just yields false. It takes g_mutex itself, which is not recursive, so callers
// must not hold the lock when they call it.
bool Live(PKContext* c) {
  std::lock_guard<std::mutex> guard(g_mutex);
  return c && g_contexts.count(c);
}
bool Live(PKImageData* i) {
  std::lock_guard<std::mutex> guard(g_mutex);
  return i && g_images.count(i);
}
bool Live(PKObjectData* o) {
  std::lock_guard<std::mutex> guard(g_mutex);
  return o && g_objects.count(o);
}

// Swaps red and blue: a COLORREF holds red in its low byte, while the bitmaps hold blue there.
// RGB(255, 128, 0) is 0x000080FF as a COLORREF and becomes 0xFF8000.
uint32_t Px(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// Interpolates the gradient's stops at t in 0..1.
uint32_t GradientAt(const PKGradient& g, double t) {
  int n = std::clamp(g.count, 1, 16);
  // Stop positions are percentages, so t is scaled to 0..100. Places outside the axis are clamped
  // to its ends and take the end colours.
  t = std::clamp(t, 0.0, 1.0) * 100.0;
  if (t <= g.stops[0].position) return Px(g.stops[0].color);
  for (int i = 1; i < n; ++i) {
    const auto &a = g.stops[i - 1], &b = g.stops[i];
    // The first stop at or beyond t ends the segment, so positions must ascend. With black at 0
    // and white at 50, t = 0.25 becomes 25, f is 0.5 and each channel rounds from 127.5 to 128.
    // Two stops at one position make a hard edge: the first colour applies up to it, the second
    // just after.
    if (t <= b.position) {
      double span = b.position - a.position, f = span > 0 ? (t - a.position) / span : 1.0;
      auto mix = [&](int ca, int cb) { return static_cast<uint32_t>(std::lround(ca + (cb - ca) * f)); };
      return (mix(GetRValue(a.color), GetRValue(b.color)) << 16) | (mix(GetGValue(a.color), GetGValue(b.color)) << 8) |
             mix(GetBValue(a.color), GetBValue(b.color));
    }
  }
  return Px(g.stops[n - 1].color);
}

// Where the point (x, y) lies on the gradient, 0 at the start and 1 at the end. The shaped
// kinds grow round the start: their contours are circles (2), squares turned to the axis (3),
// and ellipses (4) or rectangles (5) of the rectangle's proportions whose vertical (4) or
// horizontal (5) half-side is the axis. Any other kind is the straight ramp along the axis.
double GradientPlace(const PKGradient& g, double x, double y) {
  double ax = g.end.x - g.start.x, ay = g.end.y - g.start.y;
  double len2 = ax * ax + ay * ay;
  // An axis of no length would divide by zero below; the whole fill then sits at the gradient's
  // start.
  if (len2 <= 0) return 0;
  double dx = x - g.start.x, dy = y - g.start.y;
  double len = std::sqrt(len2);
  double w = g.rect.right - g.rect.left, h = g.rect.bottom - g.rect.top;
  // With a 200 by 100 rectangle the aspect is 2. An axis 50 long then makes the contour at 1 for
  // kind 4 an ellipse with half-width 100 and half-height 50, and for kind 5 a rectangle with
  // half-width 50 and half-height 25.
  double aspect = w > 0 && h > 0 ? w / h : 1.0;  // width over height
  switch (g.kind) {
    case 2: return std::hypot(dx, dy) / len;
    // The two terms are the distances along the axis and across it, both scaled by the axis
    // length; the larger one gives the square contour.
    case 3: return std::max(std::fabs(dx * ax + dy * ay), std::fabs(dx * ay - dy * ax)) / len2;
    case 4: return std::hypot(dx / (len * aspect), dy / len);
    case 5: return std::max(std::fabs(dx) / len, std::fabs(dy) * aspect / len);
    default: return (dx * ax + dy * ay) / len2;
  }
}

// The fill's colour at device pixel (x, y); false where nothing is put (transparent hatch).
bool FillAt(const PKContext& c, int x, int y, uint32_t* out) {
  // The order sets the precedence: gradient, then pattern brush, then hatch, then plain colour.
  // PK_FILL_NONE has no case here because callers ask Fills first and pass no fill path for it.
  if (c.hasGradient) {
    *out = GradientAt(c.gradient, GradientPlace(c.gradient, x + 0.5, y + 0.5));
    return true;
  }
  int px = x - c.patternOrigin.x, py = y - c.patternOrigin.y;
  if (c.brush && c.brush->kind == PKObjectData::Pattern && c.brush->width > 0 && c.brush->height > 0) {
    // The remainder of a negative number is negative in C++, so the width is added and the
    // remainder taken again. With a width of 8, px = -3 gives -3, then 5, which keeps the tiling
    // unbroken left of and above the pattern origin.
    int ix = ((px % c.brush->width) + c.brush->width) % c.brush->width;
    int iy = ((py % c.brush->height) + c.brush->height) % c.brush->height;
    *out = Px(c.brush->pattern[size_t(iy) * c.brush->width + ix] ? c.brush->one : c.brush->zero);
    return true;
  }
  if (c.fillStyle >= PK_FILL_HATCH_FIRST && c.fillStyle <= PK_FILL_HATCH_LAST) {
    if (pel::paintkit::HatchPixel(c.fillStyle - 15, px, py)) {
      *out = Px(c.fill2);
      return true;
    }
    // Only hatch gaps honour the transparent mode; a pattern brush paints its zero pixels in
    // either mode.
    if (c.bkMode == 1) return false;
    *out = Px(c.fill);
    return true;
  }
  *out = Px(c.fill);
  return true;
}

// Inverting ignores the source colour, and drawing the same figure twice with XOR brings the old
// pixels back. The masks keep the unused top byte zero. Any other operation copies the source.
uint32_t Apply(int rop, uint32_t src, uint32_t dest) {
  switch (rop) {
    case PK_ROP_INVERT: return ~dest & 0xFFFFFF;
    case PK_ROP_XOR: return (dest ^ src) & 0xFFFFFF;
    default: return src;
  }
}

HDC Target(const PKContext& c) { return c.imageDC ? c.imageDC.get() : c.dc; }

// Draws a figure: `path` lays it out on a cairo context in device coordinates; `fill`
// selects filling, `stroke` the outline with the context's pen.
void Draw(PKContext& c, const std::function<void(cairo_t*)>& fillPath, const std::function<void(cairo_t*)>& strokePath) {
  HDC dc = Target(c);
  if (!dc) return;
  RECT box;
  // The clip box limits the work to pixels that can change, and its corner becomes pixel (0, 0) of
  // both the bitmap and the mask.
  if (GetClipBox(dc, &box) == RGN_ERROR || IsRectEmpty(&box)) return;
  if (c.hasClip && !IntersectRect(&box, &box, &c.clip)) return;
  int w = box.right - box.left, h = box.bottom - box.top;
  // Allows at most 67,108,864 pixels, such as 8192 by 8192. The product is taken in 64 bits so
  // that it cannot overflow before the comparison.
  if (w <= 0 || h <= 0 || int64_t(w) * h > (1 << 26)) return;
  // The pixels as they are, drawn on, and put back.
  pel::gdi::MemoryDC mem(CreateCompatibleDC(dc));
  BITMAPINFO bi{};
  // The negative height puts the top row first, matching cairo's row order, so one y serves both
  // the bitmap and the mask.
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bitsPtr = nullptr;
  pel::gdi::UniqueBitmap section(CreateDIBSection(mem.get(), &bi, DIB_RGB_COLORS, &bitsPtr, nullptr, 0));
  // Without its pixels nothing is drawn (the bits below would be written through null).
  if (!mem || !section || !bitsPtr) return;
  HGDIOBJ old = SelectObject(mem.get(), section.get());
  // The existing pixels are needed because XOR and invert read them, and because the whole box is
  // copied back at the end, covered or not.
  BitBlt(mem.get(), 0, 0, w, h, dc, box.left, box.top, SRCCOPY);
  auto* bits = static_cast<uint32_t*>(bitsPtr);
  // Mask rows may be padded by cairo while bitmap rows are exactly w pixels, so the mask is
  // indexed by stride and the bitmap by w.
  int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
  std::vector<unsigned char> mask(size_t(stride) * h);
  // Renders one path into the shared mask, replacing what was there. Each call makes a new cairo
  // context, so the path is laid out afresh, and a caller that needs an earlier result must copy
  // the mask first. A nonzero hollow replaces the stroke width.
  auto coverage = [&](const std::function<void(cairo_t*)>& lay, bool fill, int hollow = 0) {
    std::fill(mask.begin(), mask.end(), 0);
    cairo_surface_t* s = cairo_image_surface_create_for_data(mask.data(), CAIRO_FORMAT_A8, w, h, stride);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_translate(cr, -box.left, -box.top);
    lay(cr);
    if (fill) {
      // With the even-odd rule a polygon inside another of the same figure leaves a hole.
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
      cairo_fill(cr);
    } else {
      int width = hollow ? hollow : c.pen ? std::max(1, c.pen->pen.width) : std::max(1, c.lineWidth);
      cairo_set_line_width(cr, width);
      const PKDash& d = c.pen ? c.pen->pen.dash : c.dash;
      if (d.count > 0) {
        // A pen's zero run is a gap of nothing (an "on" run of length 0); elsewhere a run is
        // at least one pixel.
        bool zeros = c.pen != nullptr;
        std::vector<double> runs;
        double total = 0;
        for (int i = 0; i < std::min(d.count, 16); ++i) {
          runs.push_back(std::max(zeros ? 0 : 1, d.runs[i]));
          total += runs.back();
        }
        // Cairo rejects a dash whose runs are all zero and puts the context into an error state,
        // so such a dash is drawn as a solid line.
        if (total > 0) cairo_set_dash(cr, runs.data(), static_cast<int>(runs.size()), 0);
      }
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
      cairo_stroke(cr);
    }
    cairo_destroy(cr);
    // Cairo must finish writing to the mask before its bytes are read directly.
    cairo_surface_flush(s);
    cairo_surface_destroy(s);
  };
  if (fillPath) {
    coverage(fillPath, true);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (mask[size_t(y) * stride + x] < 128) continue;
        uint32_t v;
        if (!FillAt(c, box.left + x, box.top + y, &v)) continue;
        uint32_t& d = bits[size_t(y) * w + x];
        d = Apply(c.rop, v, d);
      }
  }
  if (strokePath) {
    // A pen with a hollow core (reserved[0]) leaves the middle of its width undrawn: two lines.
    int hollow = c.pen ? std::clamp(c.pen->pen.reserved[0], 0, std::max(0, c.pen->pen.width - 2)) : 0;
    std::vector<unsigned char> core;
    if (hollow > 0) {
      coverage(strokePath, false, hollow);
      core = mask;
    }
    // Strokes the full width, then removes the core stroked before it. A pen of width 5 with a
    // core of 1 leaves two lines of 2 pixels; the clamp to width minus 2 keeps at least one pixel
    // on each side. Without a core the vector is empty and nothing is removed.
    coverage(strokePath, false);
    for (size_t i = 0; i < core.size(); ++i)
      if (core[i] >= 128) mask[i] = 0;
    uint32_t v = Px(c.pen ? c.pen->pen.color : c.line);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (mask[size_t(y) * stride + x] >= 128) {
          uint32_t& d = bits[size_t(y) * w + x];
          d = Apply(c.rop, v, d);
        }
  }
  BitBlt(dc, box.left, box.top, w, h, mem.get(), 0, 0, SRCCOPY);
  // The bitmap must be out of the memory DC before it is deleted, and section is destroyed before
  // mem because it was declared later.
  SelectObject(mem.get(), old);
}

// A gradient or a brush fills even when the fill style is PK_FILL_NONE.
bool Fills(const PKContext& c) { return c.hasGradient || c.fillStyle != PK_FILL_NONE || c.brush; }

void PolygonPath(cairo_t* cr, const std::vector<POINT>& pts, bool closed) {
  for (size_t i = 0; i < pts.size(); ++i) {
    // Half a pixel moves each point to the centre of its pixel, so a stroke one pixel wide covers
    // that pixel and does not straddle two.
    double x = pts[i].x + 0.5, y = pts[i].y + 0.5;
    if (i == 0) cairo_move_to(cr, x, y);
    else cairo_line_to(cr, x, y);
  }
  if (closed) cairo_close_path(cr);
}

}  // namespace

namespace pel::paintkit {

// Tells whether a hatch line covers the pixel. Coordinates may be negative, since they are
// relative to the pattern origin. Style 2 covers every pixel, and styles outside 1..90 cover none.
bool HatchPixel(int style, int x, int y) {
  auto mod = [](int v, int m) { return ((v % m) + m) % m; };
  // The six lines of the system's hatches, 8 pixels apart, for styles 1 and 3..7.
  auto family = [&](int f, int spacing, int thick) {
    int hx = mod(x, spacing), hy = mod(y, spacing), d1 = mod(x - y, spacing), d2 = mod(x + y, spacing);
    switch (f) {
      case 0: return hy < thick;
      case 1: return hx < thick;
      case 2: return d1 < thick;
      case 3: return d2 < thick;
      case 4: return hy < thick || hx < thick;
      case 5: return d1 < thick || d2 < thick;
      default: return hx < thick && hy < thick;  // dots
    }
  };
  if (style == 1) return family(0, 8, 1);
  if (style == 2) return true;
  if (style >= 3 && style <= 7) return family(style - 2, 8, 1);
  if (style >= 8 && style <= 90) {
    // Seven families, each at twelve spacings and weights (never the 8-pixel thin lines above).
    static const int spacing[12] = {3, 4, 5, 6, 7, 9, 10, 12, 14, 16, 6, 10};
    static const int thick[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3};
    // The remainder picks the family and the quotient the spacing and weight. Style 30 gives i =
    // 22, so family 1 with entry 3: vertical lines one pixel thick, every 6 pixels. The highest
    // style, 90, gives i = 82 and entry 11, the last in the tables.
    int i = style - 8;
    return family(i % 7, spacing[i / 7], thick[i / 7]);
  }
  return false;
}

}  // namespace pel::paintkit

// ---- contexts

PKCTX PK_CreateContext(HANDLE) {
  auto* c = new PKContext;
  std::lock_guard<std::mutex> guard(g_mutex);
  g_contexts.insert(c);
  return c;
}

// The liveness check comes before the guard because it locks the same mutex. An image context's
// bitmap is deselected first, since it belongs to the image, which stays alive until PK_FreeImage.
void PK_DestroyContext(PKCTX c) {
  if (!Live(c)) return;
  if (c->imageDC) {
    SelectObject(c->imageDC.get(), c->oldBitmap);
    c->imageDC.reset();
  }
  std::lock_guard<std::mutex> guard(g_mutex);
  g_contexts.erase(c);
  delete c;
}

int PK_SetCoordMode(PKCTX c, int mode) {
  if (!Live(c)) return 0;
  int old = c->coordMode;
  c->coordMode = mode;
  return old;
}
int PK_GetCoordMode(PKCTX c) { return Live(c) ? c->coordMode : 0; }

BOOL PK_SetOptions(PKCTX c, const int options[8]) {
  if (!Live(c) || !options) return FALSE;
  memcpy(c->options, options, sizeof c->options);
  return TRUE;
}
BOOL PK_GetOptions(PKCTX c, int options[8]) {
  if (!Live(c) || !options) return FALSE;
  memcpy(options, c->options, sizeof c->options);
  return TRUE;
}

// An image context keeps its own device context and refuses another. The attached one is only
// borrowed and is not released on detach or destruction.
BOOL PK_Attach(PKCTX c, HDC dc) {
  if (!Live(c) || !dc || c->imageDC) return FALSE;
  c->dc = dc;
  return TRUE;
}

// Also drops a figure that was begun but not ended, so its polygons cannot turn up on the next
// device context.
BOOL PK_Detach(PKCTX c) {
  if (!Live(c)) return FALSE;
  c->dc = nullptr;
  c->inFigure = false;
  c->figure.clear();
  return TRUE;
}

HDC PK_GetAttached(PKCTX c) { return Live(c) ? c->dc : nullptr; }

BOOL PK_GetResolution(PKCTX c, int unit, int* xValue, int* xPer, int* yValue, int* yPer) {
  if (!Live(c) || !xValue || !xPer || !yValue || !yPer) return FALSE;
  // 96 pixels to the inch.
  int value, per;
  switch (unit) {
    case PK_UNIT_INCH: value = 96, per = 1; break;
    case PK_UNIT_CM: value = 480, per = 127; break;
    case PK_UNIT_MM: value = 480, per = 1270; break;
    default: return FALSE;
  }
  *xValue = *yValue = value;
  *xPer = *yPer = per;
  return TRUE;
}

// ---- images

namespace {

// Both depths are stored as 32-bit pixels with the top row first. Depth 1 only limits the values
// to black and white, so any initial colour other than black becomes white. Returns null for a bad
// size or depth, or when the bitmap cannot be made.
PKImageData* NewImage(int width, int height, int depth, COLORREF initial) {
  if (width <= 0 || height <= 0 || int64_t(width) * height > (1 << 26) || (depth != 24 && depth != 1)) return nullptr;
  auto* img = new PKImageData;
  img->width = width;
  img->height = height;
  img->bpp = depth;
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  img->bitmap.reset(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!img->bitmap) {
    delete img;
    return nullptr;
  }
  img->bits = static_cast<uint32_t*>(bits);
  uint32_t v = Px(initial);
  if (depth == 1) v = v == 0 ? 0 : 0xFFFFFF;
  std::fill(img->bits, img->bits + size_t(width) * height, v);
  std::lock_guard<std::mutex> guard(g_mutex);
  g_images.insert(img);
  return img;
}

}  // namespace

PKCTX PK_CreateImageContext(PKImageRecord* r) {
  if (!r) return nullptr;
  PKImageData* img = NewImage(r->width, r->height, r->bitsPerPixel, r->initial);
  if (!img) return nullptr;
  PKCTX c = PK_CreateContext(nullptr);
  memcpy(c->options, r->options, sizeof c->options);
  c->imageDC.reset(CreateCompatibleDC(nullptr));
  c->oldBitmap = SelectObject(c->imageDC.get(), img->bitmap.get());
  // Shifts drawing so that the record's origin lands on the image's first pixel: with origin (100,
  // 50), a point drawn at (100, 50) goes to pixel (0, 0).
  SetViewportOrgEx(c->imageDC.get(), -r->origin.x, -r->origin.y, nullptr);
  // The caller gets two handles to release, the context and the image; destroying the context does
  // not free the image.
  r->image = img;
  return c;
}

void PK_FreeImage(PKIMAGE img) {
  if (!Live(img)) return;
  img->bitmap.reset();
  std::lock_guard<std::mutex> guard(g_mutex);
  g_images.erase(img);
  delete img;
}

PKIMAGE PK_CreateImage(int width, int height, int depth) { return NewImage(width, height, depth, RGB(255, 255, 255)); }

// Scales the whole source to the image's size. The height's sign only tells the row order, so its
// absolute value is the row count.
BOOL PK_LoadImageBits(PKIMAGE img, const BITMAPINFO* info, const void* bits) {
  if (!Live(img) || !info || !bits) return FALSE;
  pel::gdi::MemoryDC mem(CreateCompatibleDC(nullptr));
  HGDIOBJ old = SelectObject(mem.get(), img->bitmap.get());
  int rows = std::abs(info->bmiHeader.biHeight);
  int done = StretchDIBits(mem.get(), 0, 0, img->width, img->height, 0, 0, info->bmiHeader.biWidth, rows, bits,
                           info, DIB_RGB_COLORS, SRCCOPY);
  SelectObject(mem.get(), old);
  // Stretching writes full colours, so a depth 1 image is reduced to black and white again; any
  // nonzero pixel turns white.
  if (img->bpp == 1)
    for (size_t i = 0; i < size_t(img->width) * img->height; ++i) img->bits[i] = img->bits[i] ? 0xFFFFFF : 0;
  return done > 0;
}

void PK_DeleteImage(PKIMAGE img) { PK_FreeImage(img); }

COLORREF PK_GetImagePixel(PKIMAGE img, int x, int y) {
  if (!Live(img) || x < 0 || y < 0 || x >= img->width || y >= img->height) return CLR_INVALID;
  uint32_t v = img->bits[size_t(y) * img->width + x];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

BOOL PK_DrawImage(PKCTX c, PKIMAGE img, const RECT* r) {
  if (!Live(c) || !Live(img) || !r || !Target(*c)) return FALSE;
  pel::gdi::MemoryDC mem(CreateCompatibleDC(nullptr));
  HGDIOBJ old = SelectObject(mem.get(), img->bitmap.get());
  SetStretchBltMode(Target(*c), COLORONCOLOR);
  BOOL ok = StretchBlt(Target(*c), r->left, r->top, r->right - r->left, r->bottom - r->top, mem.get(), 0, 0,
                       img->width, img->height, SRCCOPY);
  SelectObject(mem.get(), old);
  return ok;
}

BOOL PK_DrawImageMasked(PKCTX c, PKIMAGE img, PKIMAGE mask, const RECT* r, int rop) {
  if (!Live(c) || !Live(img) || !Live(mask) || !r || rop != PK_ROP_MASK || !Target(*c)) return FALSE;
  HDC dc = Target(*c);
  int w = r->right - r->left, h = r->bottom - r->top;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Picks the nearest source pixel, for the mask and the image separately, so their sizes may
      // differ. With a mask 8 wide drawn 16 wide, x = 5 reads column 2. Since x stays below w, the
      // column stays inside the mask; nonzero mask pixels let the image through.
      int mx = int(int64_t(x) * mask->width / std::max(1, w)), my = int(int64_t(y) * mask->height / std::max(1, h));
      if (!mask->bits[size_t(my) * mask->width + mx]) continue;
      int ix = int(int64_t(x) * img->width / std::max(1, w)), iy = int(int64_t(y) * img->height / std::max(1, h));
      uint32_t v = img->bits[size_t(iy) * img->width + ix];
      SetPixel(dc, r->left + x, r->top + y, RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF));
    }
  return TRUE;
}

// ---- figures

BOOL PK_BeginFigure(PKCTX c) {
  if (!Live(c)) return FALSE;
  c->inFigure = true;
  c->figure.clear();
  return TRUE;
}

BOOL PK_EndFigure(PKCTX c) {
  if (!Live(c) || !c->inFigure) return FALSE;
  c->inFigure = false;
  // Takes the polygons out before drawing; the clear then gives the moved-from vector a definite
  // empty state.
  auto polys = std::move(c->figure);
  c->figure.clear();
  auto lay = [&](cairo_t* cr) {
    // Laying every polygon into one path lets the even-odd rule work across them, and closes those
    // built with PK_LineTo.
    for (auto& p : polys) PolygonPath(cr, p, true);
  };
  Draw(*c, Fills(*c) ? std::function<void(cairo_t*)>(lay) : nullptr, c->outline ? std::function<void(cairo_t*)>(lay) : nullptr);
  return TRUE;
}

BOOL PK_Rectangle(PKCTX c, int x1, int y1, int x2, int y2) {
  if (!Live(c)) return FALSE;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (c->inFigure) {
    // The right and bottom edges are exclusive, so the corners are the last covered pixels.
    // PolygonPath adds the half pixel later.
    c->figure.push_back({{x1, y1}, {x2 - 1, y1}, {x2 - 1, y2 - 1}, {x1, y2 - 1}});
    return TRUE;
  }
  bool outline = c->outline != 0;
  std::function<void(cairo_t*)> fill, stroke;
  if (Fills(*c)) {
    fill = [=](cairo_t* cr) {
      // The outline takes the border pixels, so the fill stays inside it and XOR does not hit them
      // twice with a one-pixel line. For (0, 0, 10, 10) the outline covers 0 and 9 and the fill 1
      // to 8; without an outline the fill covers 0 to 8, as the system's Rectangle does with a
      // null pen.
      if (outline) cairo_rectangle(cr, x1 + 1, y1 + 1, std::max(0, x2 - x1 - 2), std::max(0, y2 - y1 - 2));
      else cairo_rectangle(cr, x1, y1, std::max(0, x2 - x1 - 1), std::max(0, y2 - y1 - 1));
    };
  }
  if (outline && x2 > x1 && y2 > y1) {
    stroke = [=](cairo_t* cr) {
      if (x2 - x1 == 1 || y2 - y1 == 1) {
        cairo_rectangle(cr, x1 + 0.5, y1 + 0.5, x2 - x1 - 1, y2 - y1 - 1);
        return;
      }
      cairo_rectangle(cr, x1 + 0.5, y1 + 0.5, x2 - x1 - 1, y2 - y1 - 1);
    };
  }
  Draw(*c, fill, stroke);
  return TRUE;
}

BOOL PK_Segment(PKCTX c, int x1, int y1, int x2, int y2) {
  if (!Live(c)) return FALSE;
  // A segment covers its pixels up to, not including, the end point, as LineTo does.
  double dx = x2 - x1, dy = y2 - y1, len = std::sqrt(dx * dx + dy * dy);
  if (len == 0) return TRUE;
  // Both ends move back half a pixel along the line. From (0, 0) to (4, 0) the stroke runs from 0
  // to 4 at height 0.5 and covers pixels 0 to 3, so joined segments do not draw their shared pixel
  // twice, which matters for XOR.
  double ex = x2 + 0.5 - dx / len * 0.5, ey = y2 + 0.5 - dy / len * 0.5;
  double sx = x1 + 0.5 - dx / len * 0.5, sy = y1 + 0.5 - dy / len * 0.5;
  Draw(*c, nullptr, [=](cairo_t* cr) {
    cairo_move_to(cr, sx, sy);
    cairo_line_to(cr, ex, ey);
  });
  return TRUE;
}

BOOL PK_MoveTo(PKCTX c, int x, int y) {
  if (!Live(c)) return FALSE;
  c->pos = {x, y};
  // Inside a figure each move starts a new polygon.
  if (c->inFigure) c->figure.push_back({{x, y}});
  return TRUE;
}

BOOL PK_LineTo(PKCTX c, int x, int y) {
  if (!Live(c)) return FALSE;
  if (c->inFigure) {
    // A figure that opens with a line starts at the current position, which may date from before
    // PK_BeginFigure.
    if (c->figure.empty()) c->figure.push_back({c->pos});
    c->figure.back().push_back({x, y});
  } else {
    PK_Segment(c, c->pos.x, c->pos.y, x, y);
  }
  c->pos = {x, y};
  return TRUE;
}

BOOL PK_Polygon(PKCTX c, int count, const POINT* points, int closed) {
  if (!Live(c) || !points || count < 2 || count > 100000) return FALSE;
  std::vector<POINT> pts(points, points + count);
  if (c->inFigure) {
    c->figure.push_back(pts);
    return TRUE;
  }
  // Only the value 1 closes the polygon. An open one is not filled and is stroked even with the
  // outline switched off. Inside a figure this flag has no effect, because PK_EndFigure closes its
  // polygons.
  bool close = closed == 1;
  Draw(*c, close && Fills(*c) ? std::function<void(cairo_t*)>([&](cairo_t* cr) { PolygonPath(cr, pts, true); }) : nullptr,
       c->outline || !close ? std::function<void(cairo_t*)>([&](cairo_t* cr) { PolygonPath(cr, pts, close); }) : nullptr);
  return TRUE;
}

// ---- attributes

#define PK_ATTRIBUTE(Set, Get, Type, field)  \
  Type Set(PKCTX c, Type value) {            \
    if (!Live(c)) return 0;                  \
    Type old = c->field;                     \
    c->field = value;                        \
    return old;                              \
  }                                          \
  Type Get(PKCTX c) { return Live(c) ? c->field : 0; }
// Each setter returns the previous value, or 0 for a dead context, so 0 alone does not show
// failure. Values are stored unchecked; Draw raises a line width below 1 to 1.
PK_ATTRIBUTE(PK_SetLineColor, PK_GetLineColor, COLORREF, line)
PK_ATTRIBUTE(PK_SetLineWidth, PK_GetLineWidth, int, lineWidth)
PK_ATTRIBUTE(PK_SetFillColor, PK_GetFillColor, COLORREF, fill)
PK_ATTRIBUTE(PK_SetFillColor2, PK_GetFillColor2, COLORREF, fill2)
PK_ATTRIBUTE(PK_SetFillStyle, PK_GetFillStyle, int, fillStyle)
PK_ATTRIBUTE(PK_SetOutline, PK_GetOutline, int, outline)
PK_ATTRIBUTE(PK_SetRop, PK_GetRop, int, rop)
PK_ATTRIBUTE(PK_SetBackgroundMode, PK_GetBackgroundMode, int, bkMode)
PK_ATTRIBUTE(PK_SetTextColor, PK_GetTextColor, COLORREF, text)
#undef PK_ATTRIBUTE

BOOL PK_SetDash(PKCTX c, const PKDash* d) {
  if (!Live(c)) return FALSE;
  c->dash = d ? *d : PKDash{-1, 0, 0, {}};
  // Keeps the count within the 16 runs that Draw reads. A count of 0 means a solid line, which is
  // also what null selects.
  c->dash.count = std::clamp(c->dash.count, 0, 16);
  return TRUE;
}
BOOL PK_GetDash(PKCTX c, PKDash* d) {
  if (!Live(c) || !d) return FALSE;
  *d = c->dash;
  return TRUE;
}
BOOL PK_SetPatternOrigin(PKCTX c, int x, int y) {
  if (!Live(c)) return FALSE;
  c->patternOrigin = {x, y};
  return TRUE;
}
BOOL PK_GetPatternOrigin(PKCTX c, POINT* p) {
  if (!Live(c) || !p) return FALSE;
  *p = c->patternOrigin;
  return TRUE;
}
BOOL PK_SetTextFormat(PKCTX c, const int f[8]) {
  if (!Live(c) || !f) return FALSE;
  memcpy(c->textFormat, f, sizeof c->textFormat);
  return TRUE;
}
BOOL PK_GetTextFormat(PKCTX c, int f[8]) {
  if (!Live(c) || !f) return FALSE;
  memcpy(f, c->textFormat, sizeof c->textFormat);
  return TRUE;
}
BOOL PK_SetFont(PKCTX c, const int f[14]) {
  if (!Live(c) || !f) return FALSE;
  memcpy(c->font, f, sizeof c->font);
  return TRUE;
}
BOOL PK_GetFont(PKCTX c, int f[14]) {
  if (!Live(c) || !f) return FALSE;
  memcpy(f, c->font, sizeof c->font);
  return TRUE;
}
BOOL PK_SetGradient(PKCTX c, const PKGradient* g) {
  if (!Live(c)) return FALSE;
  // GradientAt reads up to 16 stops and needs at least one. A rejected gradient leaves the current
  // one in force; null switches the gradient off.
  if (g && (g->count < 1 || g->count > 16)) return FALSE;
  c->hasGradient = g != nullptr;
  if (g) c->gradient = *g;
  return TRUE;
}
BOOL PK_GetGradient(PKCTX c, PKGradient* g) {
  if (!Live(c) || !g || !c->hasGradient) return FALSE;
  *g = c->gradient;
  return TRUE;
}
BOOL PK_SetClipRect(PKCTX c, const RECT* r) {
  if (!Live(c)) return FALSE;
  c->hasClip = r != nullptr;
  if (r) c->clip = *r;
  return TRUE;
}
BOOL PK_GetClipRect(PKCTX c, RECT* r) {
  if (!Live(c) || !r || !c->hasClip) return FALSE;
  *r = c->clip;
  return TRUE;
}

// ---- objects

PKOBJ PK_CreatePen(const PKPenRecord* r) {
  // Unlike PK_SetDash, a bad run count is refused here and not clamped.
  if (!r || r->dash.count < 0 || r->dash.count > 16) return nullptr;
  auto* o = new PKObjectData{PKObjectData::Pen, {}, 0, 0, {}, 0, 0};
  o->pen = *r;
  std::lock_guard<std::mutex> guard(g_mutex);
  g_objects.insert(o);
  return o;
}

PKOBJ PK_CreatePatternBrush(const PKPatternRecord* r) {
  if (!r || !r->bits || r->width <= 0 || r->height <= 0 || r->width > 1024 || r->height > 1024) return nullptr;
  auto* o = new PKObjectData{PKObjectData::Pattern, {}, 0, 0, {}, 0, 0};
  o->width = r->width;
  o->height = r->height;
  o->one = r->one;
  o->zero = r->zero;
  // Rows are padded to 16 bits: a width of 8 takes 2 bytes and a width of 17 takes 4. The leftmost
  // pixel is the highest bit of its byte.
  int stride = ((r->width + 15) / 16) * 2;
  // The bits are unpacked into the object, so the caller's buffer may go away afterwards;
  // PK_CreateFillPatternBrush relies on this with its local array.
  for (int y = 0; y < r->height; ++y)
    for (int x = 0; x < r->width; ++x) o->pattern.push_back((r->bits[y * stride + x / 8] >> (7 - x % 8)) & 1);
  std::lock_guard<std::mutex> guard(g_mutex);
  g_objects.insert(o);
  return o;
}

// Returns the object previously in the slot, which is null both on failure and when the slot was
// empty. A null object is refused, so a slot is emptied only by deleting what is in it.
PKOBJ PK_SelectObject(PKCTX c, PKOBJ o) {
  if (!Live(c) || !Live(o)) return nullptr;
  PKOBJ& slot = o->kind == PKObjectData::Pen ? c->pen : c->brush;
  PKOBJ old = slot;
  slot = o;
  return old;
}

BOOL PK_DeleteObject(PKOBJ o) {
  if (!Live(o)) return FALSE;
  std::lock_guard<std::mutex> guard(g_mutex);
  // Removes the object from every context that has it selected, so that later drawing does not
  // follow a deleted pointer.
  for (PKContext* c : g_contexts) {
    if (c->pen == o) c->pen = nullptr;
    if (c->brush == o) c->brush = nullptr;
  }
  g_objects.erase(o);
  delete o;
  return TRUE;
}

// ---- text

BOOL PK_DrawText(PKCTX c, const char16_t* text, int length, int x, int y, const RECT* within) {
  if (!Live(c) || !text || length < 0 || !Target(*c)) return FALSE;
  HDC dc = Target(*c);
  // The first call only measures the text in code page 932 (Shift-JIS), where a character may take
  // two bytes; the second converts it into a buffer of that size.
  int bytes = WideCharToMultiByte(932, 0, reinterpret_cast<LPCWSTR>(text), length, nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(std::max(0, bytes)), '\0');
  if (bytes > 0)
    WideCharToMultiByte(932, 0, reinterpret_cast<LPCWSTR>(text), length, s.data(), bytes, nullptr, nullptr);
  LOGFONTA lf{};
  // A negative height asks for the character height without internal leading, and the minimum of 1
  // avoids 0, which would select a default size.
  lf.lfHeight = -std::max(1, c->font[2]);
  lf.lfCharSet = SHIFTJIS_CHARSET;
  pel::gdi::UniqueFont font(CreateFontIndirectA(&lf));
  HGDIOBJ oldFont = SelectObject(dc, font.get());
  COLORREF oldColor = SetTextColor(dc, c->text);
  int oldMode = SetBkMode(dc, c->bkMode == 1 ? TRANSPARENT : OPAQUE);
  UINT oldAlign = SetTextAlign(dc, static_cast<UINT>(c->textFormat[5]));
  BOOL ok = ExtTextOutA(dc, x, y, within ? ETO_CLIPPED : 0, within, s.c_str(), static_cast<UINT>(s.size()), nullptr);
  SetTextAlign(dc, oldAlign);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldColor);
  // The device context belongs to the caller, so its settings are put back, and the font must be
  // deselected before its owner deletes it on return.
  SelectObject(dc, oldFont);
  return ok;
}
