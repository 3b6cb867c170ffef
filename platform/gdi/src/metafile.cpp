// Metafile handles, the player of Windows and enhanced metafile records, and the recorder.
#include "gdi/metafile.h"

#include <cmath>
#include <cstring>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gdi/printer.h"
#include "metarecord.h"
#include "objects.h"
#include "win32/codepage.h"
#include "win32/filesystem.h"
#include "win32/errors.h"
#include "win32/lasterror.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The largest picture the player maps onto (a frame or window beyond it is refused as corrupt).
constexpr double kMaxExtent = 1 << 24;

// What an enhanced metafile handle stands for. For EMF content the header is copied from the data;
// for WMF content SetWinMetaFileBits builds it, and PlayEnhMetaFile chooses the player by `wmf`.
struct EnhData {
  Bytes bits;        // EMF records, or WMF records when `wmf`
  bool wmf = false;
  ENHMETAHEADER header{};
  // For WMF content: the window the picture spans (logical units).
  double winX = 0, winY = 0, winW = 0, winH = 0;
};

// Both handle tables share one lock and one counter, so a Windows metafile handle cannot equal an
// enhanced one, and a handle is not reused after deletion.
struct Tables {
  std::mutex lock;
  uintptr_t next = 0x4D460000;
  std::map<uintptr_t, std::shared_ptr<EnhData>> enh;
  std::map<uintptr_t, std::shared_ptr<Bytes>> wmf;
};

// Allocated and never freed, so the tables remain usable by code that runs while the program's
// other globals are being destroyed.
Tables& T() {
  static Tables* t = new Tables;
  return *t;
}

// Written at the end of each playback. Being per thread, it shows a caller the result of its own
// last playback, not that of another thread.
thread_local pel::gdi::MetafilePlayback lastPlayback;

// These readers put the little-endian values together byte by byte, so records may lie at
// unaligned addresses.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
int16_t S16(const uint8_t* p) { return int16_t(U16(p)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
int32_t S32(const uint8_t* p) { return int32_t(U32(p)); }
// Infinities and NaN become 0, so a damaged transform record cannot spread them through the
// coordinate arithmetic.
float F32(const uint8_t* p) {
  uint32_t v = U32(p);
  float f;
  std::memcpy(&f, &v, 4);
  return std::isfinite(f) ? f : 0.0f;
}

// Returns a shared pointer, so the data survives when another thread deletes the handle while it
// is being played.
std::shared_ptr<EnhData> FindEnh(HENHMETAFILE h) {
  std::lock_guard<std::mutex> g(T().lock);
  auto it = T().enh.find(reinterpret_cast<uintptr_t>(h));
  return it == T().enh.end() ? nullptr : it->second;
}

std::shared_ptr<Bytes> FindWmf(HMETAFILE h) {
  std::lock_guard<std::mutex> g(T().lock);
  auto it = T().wmf.find(reinterpret_cast<uintptr_t>(h));
  return it == T().wmf.end() ? nullptr : it->second;
}

// Takes the data over and gives back the new handle; the lock covers both the counter and the map.
HENHMETAFILE AddEnh(std::shared_ptr<EnhData> d) {
  std::lock_guard<std::mutex> g(T().lock);
  uintptr_t v = T().next++;
  T().enh[v] = std::move(d);
  return reinterpret_cast<HENHMETAFILE>(v);
}

HMETAFILE AddWmf(Bytes b) {
  std::lock_guard<std::mutex> g(T().lock);
  uintptr_t v = T().next++;
  T().wmf[v] = std::make_shared<Bytes>(std::move(b));
  return reinterpret_cast<HMETAFILE>(v);
}

// A plain Windows metafile header: type 1 or 2, 9 words, and a size that fits the data.
bool ValidWmfHeader(const uint8_t* p, size_t n) {
  // The header is 9 words, 18 bytes. The records behind it are walked by WmfChainEnds, which the
  // functions that accept bytes call right after this.
  if (n < 18) return false;
  uint16_t type = U16(p), words = U16(p + 2), version = U16(p + 4);
  return (type == 1 || type == 2) && words == 9 && (version == 0x300 || version == 0x100);
}

bool ValidEmfHeader(const uint8_t* p, size_t n) {
  // 88 bytes is the shortest header accepted. The size field at +4 is also the offset of the
  // second record, so it must be a multiple of 4 and lie within the data.
  if (n < 88) return false;
  uint32_t size = U32(p + 4);
  return U32(p) == EMR_HEADER && size >= 88 && size <= n && size % 4 == 0 && U32(p + 40) == ENHMETA_SIGNATURE;
}

// Whether the records chain through the data up to an end record, each size inside it.
bool EmfChainEnds(const uint8_t* p, size_t n) {
  size_t off = 0;
  // Each accepted size is at most n - off, so `off` cannot pass `n` and the subtraction cannot
  // wrap.
  while (n - off >= 8) {
    uint32_t type = U32(p + off), size = U32(p + off + 4);
    // The minimum of 8 covers the type and size fields and also makes the walk advance; a size of
    // 0 would loop for ever.
    if (size < 8 || size % 4 != 0 || size > n - off) return false;
    // Bytes after the end record are not looked at.
    if (type == EMR_EOF) return true;
    off += size;
  }
  return false;
}

bool WmfChainEnds(const uint8_t* p, size_t n) {
  // Records start after the 18-byte header. Sizes are in 16-bit words, and 3 is the least: two for
  // the size and one for the function number.
  size_t off = 18;
  while (off <= n && n - off >= 6) {
    uint64_t words = U32(p + off);
    // Compared in words against half of what is left, so a huge count is refused before it is
    // doubled.
    if (words < 3 || words > (n - off) / 2) return false;
    if (U16(p + off + 4) == 0) return true;
    off += size_t(words) * 2;
  }
  return false;
}

// ---- the drawing state shared by both players

struct Xform {
  // An affine map that takes x to x * m11 + y * m21 + dx and y to x * m12 + y * m22 + dy.
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  // The order matters: scaling by 2 and then moving by 10 takes 3 to 16, while moving first takes
  // it to 26.
  Xform Then(const Xform& b) const {  // this, then b
    return {m11 * b.m11 + m12 * b.m21, m11 * b.m12 + m12 * b.m22, m21 * b.m11 + m22 * b.m21,
            m21 * b.m12 + m22 * b.m22, dx * b.m11 + dy * b.m21 + b.dx, dx * b.m12 + dy * b.m22 + b.dy};
  }
};

// The width is in logical units and becomes pixels only in MakePen, so a pen follows the mapping
// in force when it is used, not when it was created.
struct PenDef {
  bool null = false;
  int style = PS_SOLID;
  double width = 0;
  COLORREF color = 0;
};
struct BrushDef {
  bool null = false;
  COLORREF color = 0xFFFFFF;
};
struct FontDef {
  double height = 12;
  int weight = FW_NORMAL;
  bool italic = false;
};

// One slot of the metafile's object table. The kind None marks a free slot, which is what
// WmfFreeSlot looks for.
struct GObject {
  enum Kind { None, Pen, Brush, Font, Other } kind = None;
  PenDef pen;
  BrushDef brush;
  FontDef font;
};

// What Save copies and Restore brings back, the current position included. The object table and
// the path under way live in Player, outside it.
struct State {
  Xform world;
  int mapMode = MM_TEXT;
  double wox = 0, woy = 0, wex = 1, wey = 1, vox = 0, voy = 0, vex = 1, vey = 1;
  PenDef pen;
  BrushDef brush;
  FontDef font;
  COLORREF textColor = 0;
  int bkMode = OPAQUE;
  UINT textAlign = 0;
  double curX = 0, curY = 0;  // logical
};

struct Pt {
  double x, y;
};

// Carries out drawing records on a target DC. The record loops PlayEmf and PlayWmf set `s` and
// call the drawing methods with logical coordinates; ToDevice turns these into target pixels, the
// clipping trims them to the margin box, and Round makes integers for the GDI calls.
class Player {
 public:
  // `device` is applied after the window and viewport mapping. It fits an enhanced metafile into
  // its rectangle and is the identity for Windows metafiles.
  Player(HDC dc, Xform device) : dc_(dc), device_(device) {
    RECT c{0, 0, 0, 0};
    GetClipBox(dc, &c);
    // Figures are cut to a margin around what the DC can show, so that coordinates far outside
    // it cost nothing.
    box_ = {c.left - 300.0, c.top - 300.0, c.right + 300.0, c.bottom + 300.0};
  }

  State s;
  std::vector<State> saved;
  std::vector<GObject> objects;
  pel::gdi::MetafilePlayback stats;
  // Reference-device units per millimetre, for the metric mapping modes.
  double pxPerMmX = 96 / 25.4, pxPerMmY = 96 / 25.4;

  // Three stages in a fixed order: the world transform, then window to viewport by the mapping
  // mode, then the device transform that fits the picture to its target.
  Pt ToDevice(double x, double y) const {
    double wx = x * s.world.m11 + y * s.world.m21 + s.world.dx;
    double wy = x * s.world.m12 + y * s.world.m22 + s.world.dy;
    double px, py;
    switch (s.mapMode) {
      case MM_ISOTROPIC:
      case MM_ANISOTROPIC:
        // A window extent of 0 would divide by zero, so the scale is then taken as 1. Extents of
        // opposite sign mirror the picture.
        px = (wx - s.wox) * (s.wex ? s.vex / s.wex : 1) + s.vox;
        py = (wy - s.woy) * (s.wey ? s.vey / s.wey : 1) + s.voy;
        break;
      case MM_TEXT:
        px = wx - s.wox + s.vox;
        py = wy - s.woy + s.voy;
        break;
      default: {
        // Millimetres per unit. In MM_LOMETRIC 254 units are 25.4 mm, or 96 pixels at the default
        // density; modes not named fall to 1/1440 inch.
        double mm = s.mapMode == MM_LOMETRIC ? 0.1 : s.mapMode == MM_HIMETRIC ? 0.01 : s.mapMode == MM_LOENGLISH ? 0.254
                    : s.mapMode == MM_HIENGLISH ? 0.0254 : 25.4 / 1440;
        px = (wx - s.wox) * mm * pxPerMmX + s.vox;
        // The metric modes have y growing upwards, hence the minus sign.
        py = -(wy - s.woy) * mm * pxPerMmY + s.voy;
      }
    }
    return {px * device_.m11 + py * device_.m21 + device_.dx, px * device_.m12 + py * device_.m22 + device_.dy};
  }

  // How long a logical length becomes on the target (for pen widths and font heights).
  double ScaleLength(double v) const {
    // Measures how long a horizontal and a vertical stretch of `v` become and takes the mean, so
    // rotation and mirroring make no difference. With scales 2 and 4, a length of 10 becomes 30.
    Pt a = ToDevice(0, 0), b = ToDevice(v, 0), c = ToDevice(0, v);
    double lx = std::hypot(b.x - a.x, b.y - a.y), ly = std::hypot(c.x - a.x, c.y - a.y);
    return (lx + ly) / 2;
  }

  // NaN and infinities become 0, and the rest is held within the signed 16-bit range before it is
  // rounded.
  static POINT Round(Pt p) {
    // Far outside any surface; keeps the layer's line walks short.
    auto clamp = [](double v) { return LONG(std::lround(std::fmax(-32768, std::fmin(32767, std::isfinite(v) ? v : 0)))); };
    return {clamp(p.x), clamp(p.y)};
  }

  // ---- paths (device coordinates)
  struct Figure {
    // Points are stored already mapped to the device, so a change of transform later in the path
    // does not move those added before it.
    std::vector<Pt> pts;
    bool closed = false;
  };
  bool inPath = false;
  // Filled between BEGINPATH and ENDPATH and kept after the end, until a fill or stroke record
  // uses it up.
  std::vector<Figure> path;

  // Inside a path this starts a new figure; outside it just moves the current position.
  void PathMoveTo(double x, double y) {
    s.curX = x;
    s.curY = y;
    if (inPath) path.push_back({{ToDevice(x, y)}, false});
  }
  void PathLineTo(double x, double y) {
    if (inPath) {
      // A path that opens with a line and no move starts at the current position.
      if (path.empty()) path.push_back({{ToDevice(s.curX, s.curY)}, false});
      path.back().pts.push_back(ToDevice(x, y));
    } else {
      // Outside a path each line is stroked by itself, so a dash pattern starts anew with each
      // one.
      Stroke({ToDevice(s.curX, s.curY), ToDevice(x, y)}, false);
    }
    s.curX = x;
    s.curY = y;
  }
  void BezierTo(const Pt& c1, const Pt& c2, const Pt& e, std::vector<Pt>* out) {
    // The curve starts at the last point of `out`, already in device coordinates, so several
    // curves join up; an empty `out` starts at the current position.
    Pt p0 = out->empty() ? ToDevice(s.curX, s.curY) : out->back();
    Pt d1 = ToDevice(c1.x, c1.y), d2 = ToDevice(c2.x, c2.y), d3 = ToDevice(e.x, e.y);
    // Sixteen straight pieces per curve. At i = 16, t is 1 and u is 0, so the last point is
    // exactly the mapped end point.
    for (int i = 1; i <= 16; ++i) {
      double t = i / 16.0, u = 1 - t;
      out->push_back({u * u * u * p0.x + 3 * u * u * t * d1.x + 3 * u * t * t * d2.x + t * t * t * d3.x,
                      u * u * u * p0.y + 3 * u * u * t * d1.y + 3 * u * t * t * d2.y + t * t * t * d3.y});
    }
    // The position is kept in logical units, unlike the points in `out`, since later records are
    // mapped from it.
    s.curX = e.x;
    s.curY = e.y;
  }

  // ---- drawing on the target
  HPEN MakePen() const {
    if (s.pen.null || s.pen.style == PS_NULL) return (HPEN)GetStockObject(NULL_PEN);
    // Thin strokes round up, as other renderers draw them.
    int w = int(std::lround(ScaleLength(s.pen.width) + 0.4));
    return CreatePen(s.pen.style & 0x0F, std::clamp(w, 1, 64), s.pen.color);
  }
  HBRUSH MakeBrush() const {
    if (s.brush.null) return (HBRUSH)GetStockObject(NULL_BRUSH);
    return CreateSolidBrush(s.brush.color);
  }

  // Sutherland-Hodgman against the margin box.
  std::vector<Pt> ClipPolygon(std::vector<Pt> in) const {
    // Cuts the polygon against one side of the box after another, the result of each pass being
    // the input of the next. It stops early once nothing is left.
    for (int edge = 0; edge < 4 && !in.empty(); ++edge) {
      auto inside = [&](const Pt& p) {
        return edge == 0 ? p.x >= box_.l : edge == 1 ? p.x <= box_.r : edge == 2 ? p.y >= box_.t : p.y <= box_.b;
      };
      auto cross = [&](const Pt& a, const Pt& b) {
        // Called only for two points on opposite sides of the edge, so their coordinates differ
        // and the division is not by zero.
        double t = edge == 0 ? (box_.l - a.x) / (b.x - a.x) : edge == 1 ? (box_.r - a.x) / (b.x - a.x)
                 : edge == 2 ? (box_.t - a.y) / (b.y - a.y) : (box_.b - a.y) / (b.y - a.y);
        return Pt{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
      };
      std::vector<Pt> out;
      for (size_t i = 0; i < in.size(); ++i) {
        const Pt& a = in[i];
        // The modulo joins the last point to the first, as a polygon is closed.
        const Pt& b = in[(i + 1) % in.size()];
        if (inside(b)) {
          // Entering adds the crossing and then the point; leaving adds just the crossing; staying
          // outside adds nothing.
          if (!inside(a)) out.push_back(cross(a, b));
          out.push_back(b);
        } else if (inside(a)) {
          out.push_back(cross(a, b));
        }
      }
      in.swap(out);
    }
    return in;
  }

  // Liang-Barsky: the part of a segment inside the margin box.
  bool ClipSegment(Pt* a, Pt* b) const {
    double t0 = 0, t1 = 1, dx = b->x - a->x, dy = b->y - a->y;
    const double p[4] = {-dx, dx, -dy, dy}, q[4] = {a->x - box_.l, box_.r - a->x, a->y - box_.t, box_.b - a->y};
    for (int i = 0; i < 4; ++i) {
      // The segment runs parallel to this edge: it is wholly outside it, or the edge does not
      // limit it.
      if (p[i] == 0) {
        if (q[i] < 0) return false;
        continue;
      }
      double t = q[i] / p[i];
      if (p[i] < 0) t0 = std::max(t0, t);
      else t1 = std::min(t1, t);
      if (t0 > t1) return false;
    }
    // Both ends are worked out before either is stored, since the second also needs the old `a`.
    Pt na{a->x + t0 * dx, a->y + t0 * dy}, nb{a->x + t1 * dx, a->y + t1 * dy};
    *a = na;
    *b = nb;
    return true;
  }

  // Fills the figures one by one with the null pen selected, so that no outline appears; Stroke
  // draws outlines separately.
  void Fill(const std::vector<Figure>& figures) {
    if (s.brush.null) return;
    HBRUSH b = MakeBrush();
    HGDIOBJ ob = SelectObject(dc_, b), op = SelectObject(dc_, GetStockObject(NULL_PEN));
    for (auto& f : figures) {
      if (f.pts.size() < 3) continue;
      std::vector<POINT> p;
      for (auto& q : ClipPolygon(f.pts)) p.push_back(Round(q));
      // Clipping may leave fewer than 3 points, which enclose no area.
      if (p.size() < 3) continue;
      Polygon(dc_, p.data(), int(p.size()));
    }
    // The old objects go back into the DC before the brush is deleted, so it is not deleted while
    // selected.
    SelectObject(dc_, op);
    SelectObject(dc_, ob);
    DeleteObject(b);
  }

  // Draws the line through device points, and for a closed figure also the side from the last
  // point to the first. Pieces outside the margin box are dropped, which can split the line into
  // several polylines.
  void Stroke(const std::vector<Pt>& pts, bool closed) {
    if (s.pen.null || s.pen.style == PS_NULL || pts.size() < 2) return;
    HPEN p = MakePen();
    HGDIOBJ op = SelectObject(dc_, p);
    // Runs of segments inside the margin box are drawn as one polyline (so that dashes run on).
    std::vector<POINT> run;
    auto flush = [&] {
      if (run.size() >= 2) Polyline(dc_, run.data(), int(run.size()));
      run.clear();
    };
    // Three points make 3 segments when closed and 2 when open.
    size_t n = closed ? pts.size() : pts.size() - 1;
    for (size_t i = 0; i < n; ++i) {
      Pt a = pts[i], b = pts[(i + 1) % pts.size()];
      // Taken before clipping moves `a`: a segment that comes in from outside starts a new run, as
      // it does not continue from the last drawn pixel.
      bool whole = a.x >= box_.l && a.x <= box_.r && a.y >= box_.t && a.y <= box_.b;
      if (!ClipSegment(&a, &b)) {
        flush();
        continue;
      }
      POINT ra = Round(a), rb = Round(b);
      // A run continues only when this segment starts inside the box and at the very pixel where
      // the previous one ended.
      if (!whole || run.empty() || run.back().x != ra.x || run.back().y != ra.y) {
        flush();
        run.push_back(ra);
      }
      run.push_back(rb);
    }
    // The layer leaves the end point out, as the system does; a stroked figure shows it.
    if (!closed && !run.empty()) {
      POINT e = run.back();
      flush();
      // A step of one pixel to the right whose own end is left out again, so just the pixel `e` is
      // added.
      POINT last[2] = {e, {e.x + 1, e.y}};
      Polyline(dc_, last, 2);
    }
    flush();
    SelectObject(dc_, op);
    DeleteObject(p);
  }

  void FillAndStroke(const std::vector<Figure>& figures, bool fill, bool stroke) {
    if (fill) Fill(figures);
    // A figure that is filled is also outlined as closed, even if it was left open.
    if (stroke)
      for (auto& f : figures) Stroke(f.pts, f.closed || fill);
  }

  // Takes logical points. Inside a path they are stored for later; otherwise the figure is drawn
  // at once, filled only when it is closed.
  void Shape(const std::vector<Pt>& logical, bool closed) {
    Figure f;
    for (auto& p : logical) f.pts.push_back(ToDevice(p.x, p.y));
    f.closed = closed;
    if (inPath) {
      path.push_back(f);
      return;
    }
    FillAndStroke({f}, closed, true);
  }

  // Drawn as four mapped corners rather than by a rectangle call, so rotation and shear come out
  // right.
  void RectShape(double l, double t, double r, double b) {
    Shape({{l, t}, {r, t}, {r, b}, {l, b}}, true);
  }

  void EllipseShape(double l, double t, double r, double b) {
    double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
    std::vector<Pt> pts;
    // A polygon of 64 points set out in logical units and mapped one by one, so the ellipse turns
    // and stretches with the transform.
    for (int i = 0; i < 64; ++i) {
      double a = i * 2 * M_PI / 64;
      pts.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    Shape(pts, true);
  }

  // Draws code page 932 text at a logical position. What it changes on the DC is put back in
  // reverse order before the font is deleted.
  void Text(double x, double y, const std::string& cp932) {
    if (cp932.empty()) return;
    // The sign of the stored height is dropped and -h passed on, which asks for a character height
    // rather than a cell height.
    int h = int(std::lround(ScaleLength(std::fabs(s.font.height))));
    // A height that rounds to 0 or goes beyond 2000 pixels draws nothing.
    if (h < 1 || h > 2000) return;
    HFONT f = CreateFontA(-h, 0, 0, 0, s.font.weight, s.font.italic, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "");
    HGDIOBJ of = SelectObject(dc_, f);
    COLORREF oc = SetTextColor(dc_, s.textColor);
    int om = SetBkMode(dc_, TRANSPARENT);
    // The mask keeps the horizontal and vertical alignment bits and drops TA_UPDATECP, since the
    // position comes from the record and not from the DC.
    UINT oa = SetTextAlign(dc_, s.textAlign & (TA_CENTER | TA_BASELINE | TA_BOTTOM));
    POINT p = Round(ToDevice(x, y));
    TextOutA(dc_, p.x, p.y, cp932.data(), int(cp932.size()));
    SetTextAlign(dc_, oa);
    SetBkMode(dc_, om);
    SetTextColor(dc_, oc);
    SelectObject(dc_, of);
    DeleteObject(f);
  }

  // A DIB given by its header and bits (both checked by the caller) stretched to a logical box.
  void Dib(double x, double y, double w, double h, int sx, int sy, int sw, int sh, const BITMAPINFO* info,
           const void* bits, DWORD rop) {
    Pt a = ToDevice(x, y), b = ToDevice(x + w, y + h);
    POINT pa = Round(a), pb = Round(b);
    // The size is the difference of two mapped corners, so a mirrored mapping gives a negative
    // width or height and the picture is flipped.
    StretchDIBits(dc_, pa.x, pa.y, pb.x - pa.x, pb.y - pa.y, sx, sy, sw, sh, bits, info, DIB_RGB_COLORS,
                  rop ? rop : SRCCOPY);
  }

  void Save() { saved.push_back(s); }
  void Restore(int which) {
    // Negative: relative to the top; positive: an absolute level.
    size_t n = saved.size();
    // With 3 states saved, -1 restores the last one, -3 or 1 the first. A level of 0 or one that
    // does not exist comes out as `n` and is ignored.
    size_t target = which < 0 ? (size_t(-which) <= n ? n - size_t(-which) : n) : size_t(which) - 1 < n ? size_t(which) - 1 : n;
    if (target >= n) return;
    s = saved[target];
    // Drops the restored state together with those saved after it, so a level can be restored
    // once.
    saved.resize(target);
  }

  void SetObject(size_t index, GObject o) {
    // The index comes from the file; the bound keeps a damaged one from growing the table without
    // limit.
    if (index >= 0x10000) return;
    if (objects.size() <= index) objects.resize(index + 1);
    objects[index] = o;
  }
  void Select(const GObject& o) {
    // Free slots and objects of kind Other match none of these and leave the state as it is.
    if (o.kind == GObject::Pen) s.pen = o.pen;
    if (o.kind == GObject::Brush) s.brush = o.brush;
    if (o.kind == GObject::Font) s.font = o.font;
  }

 private:
  HDC dc_;
  Xform device_;
  struct {
    double l, t, r, b;
  } box_;
};

// Checks a packed DIB inside a record: header at `hdr` of `hdrSize`, bits at `bits` of
// `bitsSize`; the colour table must fit the header area and the rows the bits.
bool DibFits(const uint8_t* hdr, size_t hdrSize, size_t bitsSize) {
  // `hdrSize` is tested first, since the fields read below lie within the first 40 bytes.
  if (hdrSize < 40 || U32(hdr) < 40 || U32(hdr) > hdrSize) return false;
  int32_t w = S32(hdr + 4), h = S32(hdr + 8);
  uint16_t bpp = U16(hdr + 14);
  uint32_t comp = U32(hdr + 16), used = U32(hdr + 32);
  // INT32_MIN is ruled out before std::abs, which cannot represent its positive value.
  if (w <= 0 || h == 0 || h == INT32_MIN || w > 32768 || std::abs(h) > 32768 || comp != BI_RGB) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  // An 8-bit image with `used` 0 has 256 colours, so its header area must hold 40 + 1024 bytes.
  uint64_t colours = bpp <= 8 ? (used ? used : (1u << bpp)) : used;
  if (colours > 256 || U32(hdr) + colours * 4 > hdrSize) return false;
  uint64_t row = ((uint64_t(w) * bpp + 31) / 32) * 4;
  // Row and product are 64-bit, so the largest size allowed above cannot overflow them.
  return row * uint64_t(std::abs(h)) <= bitsSize;
}

// ---- enhanced metafile records

constexpr uint32_t kStockBit = 0x80000000u;

// Stock objects are named by number with the top bit set and are not in the metafile's table.
// Those not listed become Other, which Select ignores.
GObject StockObject(uint32_t index) {
  GObject o;
  switch (index & ~kStockBit) {
    case WHITE_BRUSH: o.kind = GObject::Brush; o.brush = {false, 0xFFFFFF}; break;
    case LTGRAY_BRUSH: o.kind = GObject::Brush; o.brush = {false, 0xC0C0C0}; break;
    case GRAY_BRUSH: o.kind = GObject::Brush; o.brush = {false, 0x808080}; break;
    case DKGRAY_BRUSH: o.kind = GObject::Brush; o.brush = {false, 0x404040}; break;
    case BLACK_BRUSH: o.kind = GObject::Brush; o.brush = {false, 0}; break;
    case NULL_BRUSH: o.kind = GObject::Brush; o.brush = {true, 0}; break;
    case WHITE_PEN: o.kind = GObject::Pen; o.pen = {false, PS_SOLID, 0, 0xFFFFFF}; break;
    case BLACK_PEN: o.kind = GObject::Pen; o.pen = {false, PS_SOLID, 0, 0}; break;
    case NULL_PEN: o.kind = GObject::Pen; o.pen = {true, PS_NULL, 0, 0}; break;
    default: o.kind = GObject::Other;
  }
  return o;
}

std::string Utf16ToCp932(const uint8_t* p, size_t chars) {
  std::u16string w;
  for (size_t i = 0; i < chars; ++i) w.push_back(char16_t(U16(p + 2 * i)));
  if (w.empty()) return {};
  // The first call asks for the length and the second converts. A failure gives 0 and so an empty
  // string, which Text skips.
  int n = WideCharToMultiByte(932, 0, reinterpret_cast<LPCWSTR>(w.data()), int(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? size_t(n) : 0, '\0');
  if (n > 0)
    WideCharToMultiByte(932, 0, reinterpret_cast<LPCWSTR>(w.data()), int(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// Walks the records up to EMR_EOF, changing the player's state or drawing for each. A record that
// cannot be used is counted as skipped and the walk goes on, since its size is known; a broken
// size or a count beyond the record ends playback with `truncated` set. What was drawn up to then
// remains.
void PlayEmf(Player& pl, const Bytes& d) {
  size_t off = 0;
  std::vector<Pt> open;  // the figure under way outside a path (POLYBEZIERTO, POLYLINETO)
  while (off < d.size()) {
    if (d.size() - off < 8) {
      pl.stats.truncated = true;
      return;
    }
    const uint8_t* r = d.data() + off;
    uint32_t type = U32(r), size = U32(r + 4);
    if (size < 8 || size % 4 != 0 || size > d.size() - off) {
      pl.stats.truncated = true;
      return;
    }
    // Advanced before the switch, so a case may break out at any point and the loop still goes on
    // to the next record.
    off += size;
    const uint8_t* a = r + 8;  // arguments
    const size_t n = size - 8;
    // Tests that the record holds the arguments a case is about to read. Most short records just
    // have no effect.
    auto need = [&](size_t bytes) { return n >= bytes; };
    bool known = true;
    switch (type) {
      case EMR_HEADER: break;
      case EMR_EOF: pl.stats.played++; return;
      case 9: if (need(8)) { pl.s.wex = S32(a); pl.s.wey = S32(a + 4); } break;   // SETWINDOWEXTEX
      case 10: if (need(8)) { pl.s.wox = S32(a); pl.s.woy = S32(a + 4); } break;  // SETWINDOWORGEX
      case 11: if (need(8)) { pl.s.vex = S32(a); pl.s.vey = S32(a + 4); } break;  // SETVIEWPORTEXTEX
      case 12: if (need(8)) { pl.s.vox = S32(a); pl.s.voy = S32(a + 4); } break;  // SETVIEWPORTORGEX
      case 17: if (need(4)) pl.s.mapMode = S32(a); break;                         // SETMAPMODE
      case 18: if (need(4)) pl.s.bkMode = S32(a); break;                          // SETBKMODE
      case 22: if (need(4)) pl.s.textAlign = U32(a); break;                       // SETTEXTALIGN
      case 24: if (need(4)) pl.s.textColor = U32(a) & 0xFFFFFF; break;            // SETTEXTCOLOR
      case 19: case 20: case 21: case 23: case 25: case 58: case 70: case 98: case 115: break;  // modes, comments
      case 33: pl.Save(); break;                                                   // SAVEDC
      case 34: if (need(4)) pl.Restore(S32(a)); break;                            // RESTOREDC
      case 35:                                                                      // SETWORLDTRANSFORM
        if (need(24)) pl.s.world = {F32(a), F32(a + 4), F32(a + 8), F32(a + 12), F32(a + 16), F32(a + 20)};
        break;
      case 36:                                                                      // MODIFYWORLDTRANSFORM
        if (need(28)) {
          Xform x{F32(a), F32(a + 4), F32(a + 8), F32(a + 12), F32(a + 16), F32(a + 20)};
          uint32_t mode = U32(a + 24);
          // Mode 1 resets, 2 applies `x` before the current transform, 3 applies it after, and 4
          // replaces the current one.
          if (mode == 1) pl.s.world = Xform{};
          else if (mode == 2) pl.s.world = x.Then(pl.s.world);
          else if (mode == 3) pl.s.world = pl.s.world.Then(x);
          else if (mode == 4) pl.s.world = x;
        }
        break;
      case 37:                                                                      // SELECTOBJECT
        if (need(4)) {
          uint32_t i = U32(a);
          if (i & kStockBit) pl.Select(StockObject(i));
          else if (i < pl.objects.size()) pl.Select(pl.objects[i]);
        }
        break;
      case 38:                                                                      // CREATEPEN
        if (need(20)) {
          GObject o;
          o.kind = GObject::Pen;
          // The low four bits of the style are the line pattern. The width is the x of a point
          // whose y is not used.
          o.pen = {(U32(a + 4) & 0x0F) == PS_NULL, int(U32(a + 4) & 0x0F), double(S32(a + 8)), U32(a + 16) & 0xFFFFFF};
          pl.SetObject(U32(a), o);
        }
        break;
      case 95:                                                                      // EXTCREATEPEN
        if (need(36)) {
          GObject o;
          o.kind = GObject::Pen;
          uint32_t style = U32(a + 20), brushStyle = U32(a + 28);
          // A pen whose brush is hollow draws nothing, whatever its line pattern, so it counts as
          // null too.
          o.pen = {(style & 0x0F) == PS_NULL || brushStyle == BS_NULL, int(style & 0x0F), double(U32(a + 24)),
                   U32(a + 32) & 0xFFFFFF};
          pl.SetObject(U32(a), o);
        }
        break;
      case 39:                                                                      // CREATEBRUSHINDIRECT
        if (need(16)) {
          GObject o;
          o.kind = GObject::Brush;
          o.brush = {U32(a + 4) == BS_NULL, U32(a + 8) & 0xFFFFFF};
          pl.SetObject(U32(a), o);
        }
        break;
      case 82:                                                                      // EXTCREATEFONTINDIRECTW
        if (need(4 + 28)) {
          GObject o;
          o.kind = GObject::Font;
          // The font description begins at a + 4: height first, weight 16 bytes further on and the
          // italic byte at 20.
          o.font = {double(S32(a + 4)), S32(a + 20), a[24] != 0};
          pl.SetObject(U32(a), o);
        }
        break;
      case 40:                                                                      // DELETEOBJECT
        // Frees the slot only; a pen, brush or font already selected stays in force, as the state
        // holds a copy.
        if (need(4) && U32(a) < pl.objects.size()) pl.objects[U32(a)] = GObject{};
        break;
      case 27: if (need(8)) { open.clear(); pl.PathMoveTo(S32(a), S32(a + 4)); } break;  // MOVETOEX
      case 54:                                                                      // LINETO
        if (need(8)) pl.PathLineTo(S32(a), S32(a + 4));
        break;
      case 42: if (need(16)) pl.EllipseShape(S32(a), S32(a + 4), S32(a + 8), S32(a + 12)); break;
      case 43: if (need(16)) pl.RectShape(S32(a), S32(a + 4), S32(a + 8), S32(a + 12)); break;
      case 2: case 3: case 4: case 5: case 6:                                       // 32-bit point lists
      case 85: case 86: case 87: case 88: case 89: {                               // 16-bit point lists
        if (!need(20)) { known = false; break; }
        bool small = type >= 85;
        // The point count follows 16 bytes of bounds, and the points start at byte 20.
        uint32_t count = U32(a + 16);
        size_t each = small ? 4 : 8;
        // Dividing what is left avoids the overflow that multiplying the count could cause.
        if (count > (n - 20) / each) { pl.stats.truncated = true; return; }
        std::vector<Pt> pts;
        for (uint32_t i = 0; i < count; ++i) {
          const uint8_t* p = a + 20 + i * each;
          pts.push_back(small ? Pt{double(S16(p)), double(S16(p + 2))} : Pt{double(S32(p)), double(S32(p + 4))});
        }
        // Maps the 16-bit types onto the 32-bit ones: 85 becomes 2 and 89 becomes 6.
        uint32_t kind = small ? type - 83 : type;  // 2 bezier, 3 polygon, 4 polyline, 5 bezierto, 6 polylineto
        if (kind == 3 || kind == 4) {
          // These do not touch the current position, while the "to" kinds start from it and move
          // it.
          pl.Shape(pts, kind == 3);
        } else if (kind == 2 || kind == 5) {
          std::vector<Pt> out;
          size_t i = 0;
          if (kind == 2 && !pts.empty()) {
            pl.s.curX = pts[0].x;
            pl.s.curY = pts[0].y;
            out.push_back(pl.ToDevice(pts[0].x, pts[0].y));
            i = 1;
          }
          // In a path the curve goes on from the figure under way: its points are copied out,
          // extended and stored back below.
          if (pl.inPath && kind == 5 && !pl.path.empty()) out = pl.path.back().pts;
          // Takes three points per curve; one or two left over at the end are ignored.
          for (; i + 2 < pts.size(); i += 3) pl.BezierTo(pts[i], pts[i + 1], pts[i + 2], &out);
          if (pl.inPath) {
            if (kind == 5 && !pl.path.empty()) pl.path.back().pts = out;
            else pl.path.push_back({out, false});
          } else {
            pl.Stroke(out, false);
          }
        } else {  // polylineto
          for (auto& p : pts) pl.PathLineTo(p.x, p.y);
        }
        break;
      }
      case 7: case 8: case 90: case 91: {                                          // POLYPOLYLINE/POLYGON
        if (!need(24)) { known = false; break; }
        bool small = type >= 90;
        bool polygon = type == 8 || type == 91;
        uint32_t polys = U32(a + 16), count = U32(a + 20);
        size_t each = small ? 4 : 8;
        // The table of counts is checked first, so that the second test subtracts a size known to
        // fit.
        if (polys > (n - 24) / 4 || count > (n - 24 - polys * 4) / each) { pl.stats.truncated = true; return; }
        const uint8_t* counts = a + 24;
        const uint8_t* p = counts + polys * 4;
        std::vector<Player::Figure> figs;
        uint64_t used = 0;
        for (uint32_t k = 0; k < polys; ++k) {
          uint32_t c = U32(counts + 4 * k);
          // The figures share one list of `count` points, so each may take only what the earlier
          // ones left.
          if (c > count - used) { pl.stats.truncated = true; return; }
          Player::Figure f;
          for (uint32_t i = 0; i < c; ++i, p += each)
            f.pts.push_back(small ? pl.ToDevice(S16(p), S16(p + 2)) : pl.ToDevice(S32(p), S32(p + 4)));
          used += c;
          f.closed = polygon;
          figs.push_back(std::move(f));
        }
        if (pl.inPath) pl.path.insert(pl.path.end(), figs.begin(), figs.end());
        else pl.FillAndStroke(figs, polygon, true);
        break;
      }
      case 59: pl.inPath = true; pl.path.clear(); break;                           // BEGINPATH
      // Stops collecting but keeps the figures, which the fill and stroke records below draw and
      // then clear.
      case 60: pl.inPath = false; break;                                            // ENDPATH
      case 61:                                                                      // CLOSEFIGURE
        if (!pl.path.empty()) pl.path.back().closed = true;
        break;
      case 62: pl.FillAndStroke(pl.path, true, false); pl.path.clear(); break;     // FILLPATH
      case 63: pl.FillAndStroke(pl.path, true, true); pl.path.clear(); break;      // STROKEANDFILLPATH
      case 64: pl.FillAndStroke(pl.path, false, true); pl.path.clear(); break;     // STROKEPATH
      case 68: pl.path.clear(); pl.inPath = false; break;                          // ABORTPATH
      case 67: case 30: case 75: case 29: break;                                    // clipping: not kept
      case 84: {                                                                    // EXTTEXTOUTW
        if (!need(28 + 40)) { known = false; break; }
        const uint8_t* t = a + 28;  // EMRTEXT
        int32_t x = S32(t), y = S32(t + 4);
        uint32_t chars = U32(t + 8), offString = U32(t + 12);
        // The string's offset counts from the start of the record, not from its arguments; 8 is
        // the least, past type and size. Characters are two bytes, hence the division.
        if (offString < 8 || offString > size || chars > (size - offString) / 2) { pl.stats.truncated = true; return; }
        pl.Text(x, y, Utf16ToCp932(r + offString, chars));
        break;
      }
      case 81: {                                                                    // STRETCHDIBITS
        if (!need(72)) { known = false; break; }
        int32_t xd = S32(a + 16), yd = S32(a + 20), xs = S32(a + 24), ys = S32(a + 28), cxs = S32(a + 32), cys = S32(a + 36);
        uint32_t offBmi = U32(a + 40), cbBmi = U32(a + 44), offBits = U32(a + 48), cbBits = U32(a + 52);
        uint32_t rop = U32(a + 60);
        int32_t cxd = S32(a + 64), cyd = S32(a + 68);
        // Each pair of offset and length is tested by subtraction, so that their sum cannot wrap.
        // A bitmap that fails is skipped and the rest of the picture still plays.
        if (offBmi > size || cbBmi > size - offBmi || offBits > size || cbBits > size - offBits ||
            !DibFits(r + offBmi, cbBmi, cbBits)) {
          known = false;
          break;
        }
        std::vector<uint8_t> info(r + offBmi, r + offBmi + cbBmi);
        // Header and colours alone can be shorter than a BITMAPINFO, for instance 40 bytes for a
        // 24-bit image, so the copy is padded to the size of the structure it is read as.
        info.resize(std::max<size_t>(info.size(), sizeof(BITMAPINFO)));
        pl.Dib(xd, yd, cxd, cyd, xs, ys, cxs, cys, reinterpret_cast<const BITMAPINFO*>(info.data()), r + offBits, rop);
        break;
      }
      default: known = false;
    }
    if (known) pl.stats.played++;
    else pl.stats.skipped++;
  }
  pl.stats.truncated = true;  // no end record
}

// ---- Windows metafile records

size_t WmfFreeSlot(const std::vector<GObject>& objs) {
  for (size_t i = 0; i < objs.size(); ++i)
    if (objs[i].kind == GObject::None) return i;
  return objs.size();
}

// The counterpart of PlayEmf for 16-bit records, with the same rules for skipped and truncated
// data. The caller sets up the window and viewport in `pl.s` beforehand.
void PlayWmf(Player& pl, const Bytes& d) {
  if (!ValidWmfHeader(d.data(), d.size())) {
    pl.stats.truncated = true;
    return;
  }
  size_t off = 18;
  while (off < d.size()) {
    if (d.size() - off < 6) {
      pl.stats.truncated = true;
      return;
    }
    const uint8_t* r = d.data() + off;
    uint64_t words = U32(r);
    uint16_t fn = U16(r + 4);
    if (words < 3 || words > (d.size() - off) / 2) {
      pl.stats.truncated = true;
      return;
    }
    off += size_t(words) * 2;
    const uint8_t* a = r + 6;
    // Three words are the size and the function number, so a record of 5 words has 4 bytes of
    // arguments.
    const size_t n = size_t(words) * 2 - 6;
    auto w = [&](size_t i) { return double(S16(a + 2 * i)); };  // i-th argument word
    auto need = [&](size_t args) { return n >= args * 2; };
    bool known = true;
    switch (fn) {
      case 0: pl.stats.played++; return;
      // The arguments come last parameter first, so y stands before x.
      case 0x20C: if (need(2)) { pl.s.wey = w(0); pl.s.wex = w(1); } break;  // SETWINDOWEXT
      case 0x20B: if (need(2)) { pl.s.woy = w(0); pl.s.wox = w(1); } break;  // SETWINDOWORG
      case 0x20E: case 0x20D: break;  // viewport: the target decides it
      case 0x103: break;              // SETMAPMODE: the window maps onto the target in every mode
      case 0x102: if (need(1)) pl.s.bkMode = int(w(0)); break;
      case 0x12E: if (need(1)) pl.s.textAlign = U16(a); break;
      case 0x209: if (need(2)) pl.s.textColor = U32(a) & 0xFFFFFF; break;
      case 0x201: case 0x106: case 0x104: case 0x107: case 0x231: case 0x626: case 0x0F7: case 0x234: case 0x035: break;
      case 0x01E: pl.Save(); break;
      case 0x127: if (need(1)) pl.Restore(int(w(0))); break;
      case 0x2FA:                                                              // CREATEPENINDIRECT
        if (need(5)) {
          GObject o;
          o.kind = GObject::Pen;
          int style = U16(a) & 0x0F;
          // The pen's width is a point of two words with y unused, which puts the colour at byte
          // 6.
          o.pen = {style == PS_NULL, style, w(1), U32(a + 6) & 0xFFFFFF};
          pl.SetObject(WmfFreeSlot(pl.objects), o);
        }
        break;
      case 0x2FC:                                                              // CREATEBRUSHINDIRECT
        if (need(4)) {
          GObject o;
          o.kind = GObject::Brush;
          // The colour follows the one-word style at byte 2, an unaligned position that U32 can
          // read.
          o.brush = {U16(a) == BS_NULL, U32(a + 2) & 0xFFFFFF};
          pl.SetObject(WmfFreeSlot(pl.objects), o);
        }
        break;
      case 0x2FB:                                                              // CREATEFONTINDIRECT
        if (need(9)) {
          GObject o;
          o.kind = GObject::Font;
          // The structure with 16-bit fields: height in word 0, weight in word 4, italic in byte
          // 10.
          o.font = {w(0), int(w(4)), a[10] != 0};
          pl.SetObject(WmfFreeSlot(pl.objects), o);
        }
        break;
      case 0x142: case 0x1F9: case 0x6FF: {                                     // other objects take a slot
        // They draw nothing here, but without their slot the objects created later would get the
        // wrong numbers.
        GObject o;
        o.kind = GObject::Other;
        pl.SetObject(WmfFreeSlot(pl.objects), o);
        break;
      }
      case 0x12D:                                                              // SELECTOBJECT
        if (need(1) && U16(a) < pl.objects.size()) pl.Select(pl.objects[U16(a)]);
        break;
      case 0x1F0:                                                              // DELETEOBJECT
        if (need(1) && U16(a) < pl.objects.size()) pl.objects[U16(a)] = GObject{};
        break;
      case 0x214: if (need(2)) pl.PathMoveTo(w(1), w(0)); break;               // MOVETO
      case 0x213: if (need(2)) pl.PathLineTo(w(1), w(0)); break;               // LINETO
      case 0x41B: case 0x61C: if (need(4)) pl.RectShape(w(3), w(2), w(1), w(0)); break;  // RECTANGLE, ROUNDRECT
      // Stored as bottom, right, top, left, so the words are passed in reverse.
      case 0x418: if (need(4)) pl.EllipseShape(w(3), w(2), w(1), w(0)); break;  // ELLIPSE
      case 0x324: case 0x325: {                                                 // POLYGON, POLYLINE
        if (!need(1)) { known = false; break; }
        size_t count = U16(a);
        if (count > (n - 2) / 4) { pl.stats.truncated = true; return; }
        std::vector<Pt> pts;
        // Unlike the arguments of calls, points in a list are stored with x first.
        for (size_t i = 0; i < count; ++i) pts.push_back({w(1 + 2 * i), w(2 + 2 * i)});
        pl.Shape(pts, fn == 0x324);
        break;
      }
      case 0x538: {                                                            // POLYPOLYGON
        if (!need(1)) { known = false; break; }
        size_t polys = U16(a);
        if (polys > (n - 2) / 2) { pl.stats.truncated = true; return; }
        // Word index of the first point, behind the number of polygons and one count for each.
        size_t at = 1 + polys;
        std::vector<Player::Figure> figs;
        for (size_t k = 0; k < polys; ++k) {
          size_t c = U16(a + 2 + 2 * k);
          // `at` moves on with each polygon and so far lies within the record, so n / 2 - at is
          // the number of words left, two per point.
          if (c > (n / 2 - at) / 2) { pl.stats.truncated = true; return; }
          Player::Figure f;
          for (size_t i = 0; i < c; ++i, at += 2) f.pts.push_back(pl.ToDevice(w(at), w(at + 1)));
          f.closed = true;
          figs.push_back(std::move(f));
        }
        pl.FillAndStroke(figs, true, true);
        break;
      }
      case 0x521: {                                                            // TEXTOUT
        if (!need(1)) { known = false; break; }
        size_t len = U16(a), padded = (len + 1) & ~size_t(1);
        // The string is padded to an even length, and y and x follow it: 5 characters take 6
        // bytes, so y is at byte 8 and x at byte 10.
        if (padded > n - 2 || n - 2 - padded < 4) { pl.stats.truncated = true; return; }
        std::string text(reinterpret_cast<const char*>(a + 2), len);
        pl.Text(double(S16(a + 2 + padded + 2)), double(S16(a + 2 + padded)), text);
        break;
      }
      case 0xA32: {                                                            // EXTTEXTOUT
        if (!need(4)) { known = false; break; }
        double y = w(0), x = w(1);
        size_t len = U16(a + 4), opts = U16(a + 6);
        // An opaque or clipping rectangle of 8 bytes stands before the string when the options
        // announce one.
        size_t at = 8 + ((opts & (ETO_OPAQUE | ETO_CLIPPED)) ? 8 : 0);
        if (at > n || len > n - at) { pl.stats.truncated = true; return; }
        pl.Text(x, y, std::string(reinterpret_cast<const char*>(a + at), len));
        break;
      }
      case 0xF43: {                                                            // STRETCHDIB
        if (!need(11)) { known = false; break; }
        uint32_t rop = U32(a);
        double dh = w(7), dw = w(8), dy = w(9), dx = w(10);
        int sh = int(w(3)), sw = int(w(4)), sy = int(w(5)), sx = int(w(6));
        // Eleven words, 22 bytes, come before the DIB: the raster operation, the colour usage and
        // the two boxes.
        const uint8_t* dib = a + 22;
        size_t dibSize = n - 22;
        if (dibSize < 40) { known = false; break; }
        uint32_t hs = U32(dib);
        uint16_t bpp = U16(dib + 14);
        uint32_t used = U32(dib + 32);
        uint64_t colours = bpp <= 8 ? (used ? used : (1u << (bpp > 8 ? 0 : bpp))) : used;
        // 64-bit, since both terms come from the file and could wrap in 32 bits.
        uint64_t head = uint64_t(hs) + colours * 4;
        if (hs < 40 || head > dibSize || !DibFits(dib, size_t(head), dibSize - size_t(head))) { known = false; break; }
        std::vector<uint8_t> info(dib, dib + head);
        info.resize(std::max<size_t>(info.size(), sizeof(BITMAPINFO)));
        // The pixels start right behind the colour table, at `head`.
        pl.Dib(dx, dy, dw, dh, sx, sy, sw, sh, reinterpret_cast<const BITMAPINFO*>(info.data()), dib + head, rop);
        break;
      }
      default: known = false;
    }
    if (known) pl.stats.played++;
    else pl.stats.skipped++;
  }
  pl.stats.truncated = true;  // no end record
}

// The window a Windows metafile draws in: its first SETWINDOWORG and SETWINDOWEXT, else the
// extent of every coordinate of its figures (a guess, as the system makes it).
void WmfWindow(const Bytes& d, double* x, double* y, double* w, double* h) {
  *x = *y = 0;
  *w = *h = 0;
  bool org = false, ext = false;
  // Set so that the first coordinate replaces them. With no figure at all maxX stays below minX,
  // which the test at the end takes as no extent.
  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
  size_t off = 18;
  while (off + 6 <= d.size()) {
    const uint8_t* r = d.data() + off;
    uint64_t words = U32(r);
    uint16_t fn = U16(r + 4);
    // Stops at the end record or a size that does not fit, keeping what was found before.
    if (words < 3 || words > (d.size() - off) / 2 || fn == 0) break;
    off += size_t(words) * 2;
    const uint8_t* a = r + 6;
    size_t n = size_t(words) * 2 - 6;
    if (fn == 0x20B && n >= 4 && !org) { *y = S16(a); *x = S16(a + 2); org = true; }
    if (fn == 0x20C && n >= 4 && !ext) { *h = S16(a); *w = S16(a + 2); ext = true; }
    if ((fn == 0x41B || fn == 0x418) && n >= 8)
      for (int i = 0; i < 4; i += 2) {
        maxY = std::max(maxY, double(S16(a + 2 * i))), minY = std::min(minY, double(S16(a + 2 * i)));
        maxX = std::max(maxX, double(S16(a + 2 * i + 2))), minX = std::min(minX, double(S16(a + 2 * i + 2)));
      }
    if ((fn == 0x324 || fn == 0x325) && n >= 2)
      for (size_t i = 0; i < U16(a) && 2 + 4 * i + 4 <= n; ++i) {
        double px = S16(a + 2 + 4 * i), py = S16(a + 4 + 4 * i);
        minX = std::min(minX, px), maxX = std::max(maxX, px), minY = std::min(minY, py), maxY = std::max(maxY, py);
      }
  }
  if (!ext && maxX >= minX) {
    // A window origin that was given is kept, and the extent is then measured from it instead of
    // from the smallest coordinate.
    if (!org) *x = minX, *y = minY;
    *w = maxX - *x;
    *h = maxY - *y;
  }
}

// GDICOMMENT_WINDOWS_METAFILE: the comment record that carries a Windows metafile whole.
constexpr uint32_t kEmrGdiComment = 70, kGdicIdent = 0x43494447, kWindowsMetafile = 0x80000001;
// Comes to 36 bytes: 8 for the record's type and size, then the data length and six more fields.
constexpr size_t kCarrierHead = 8 + 4 + 4 + 4 + 4 + 4 + 4 + 4;  // record, size, ident .. cbWinMetaFile

// The Windows metafile a carrier made by GetEnhMetaFileBits holds: its second record.
std::optional<std::pair<const uint8_t*, size_t>> CarriedWmf(const uint8_t* p, size_t n) {
  size_t at = U32(p + 4);
  // ValidEmfHeader has shown the header size to be at most `n`, so n - at cannot wrap. The 20
  // bytes are the end record that must follow.
  if (n - at < kCarrierHead + 20) return std::nullopt;
  const uint8_t* r = p + at;
  uint32_t size = U32(r + 4), data = U32(r + 8), wmf = U32(r + 32);
  if (U32(r) != kEmrGdiComment || U32(r + 12) != kGdicIdent || U32(r + 16) != kWindowsMetafile) return std::nullopt;
  // The lengths are nested: the record within the data, the comment data within the record less
  // its first 12 bytes, and the metafile within the data less the 24 bytes of fields before it.
  if (size > n - at || size < kCarrierHead || data < 24 || data > size - 12 || wmf > data - 24) return std::nullopt;
  return std::pair{r + kCarrierHead, size_t(wmf)};
}

// Wraps a Windows metafile as an enhanced one of three records: header, comment and end.
// CarriedWmf takes it apart again, so the layouts of the two must stay in step.
Bytes CarrierFor(const EnhData& d) {
  Bytes out(sizeof(ENHMETAHEADER));
  // Records are multiples of 4 bytes: 50 bytes of content give 36 + 50 = 86, rounded up to 88.
  size_t record = (kCarrierHead + d.bits.size() + 3) / 4 * 4;
  ENHMETAHEADER h = d.header;
  h.nSize = sizeof h;
  h.nRecords = 3;
  h.nBytes = uint32_t(sizeof h + record + 20);
  h.nHandles = 1;
  std::memcpy(out.data(), &h, sizeof h);
  auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  put(kEmrGdiComment);
  put(uint32_t(record));
  // The data length leaves out the type, the size and its own field, 12 bytes in all.
  put(uint32_t(record - 12));
  put(kGdicIdent);
  put(kWindowsMetafile);
  put(0x300);  // nVersion
  put(0);      // nChecksum
  put(0);      // fFlags
  put(uint32_t(d.bits.size()));
  out.insert(out.end(), d.bits.begin(), d.bits.end());
  // Fills the padding with zeros, so the end record starts on a 4-byte boundary.
  out.resize(sizeof h + record);
  for (uint32_t v : {uint32_t(EMR_EOF), 20u, 0u, 16u, 20u}) put(v);
  return out;
}

}  // namespace

// ---- enhanced metafile handles

UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, LPBYTE buffer) {
  // With a null buffer the result is the size needed. A buffer that is too small gets nothing and
  // 0 is returned.
  auto d = FindEnh(metafile);
  if (!d) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  Bytes carrier;
  // Both branches are lvalues of the same type, so the reference binds without copying the stored
  // bits; `carrier` must outlive it and is declared outside for that.
  const Bytes& bits = d->wmf ? (carrier = CarrierFor(*d)) : d->bits;
  if (!buffer) return UINT(bits.size());
  if (size < bits.size()) return 0;
  std::memcpy(buffer, bits.data(), bits.size());
  return UINT(bits.size());
}

// Returns the picture as a Windows metafile. One stored as such is given back as it was; an
// enhanced one is drawn into a bitmap, and that bitmap is recorded into a new metafile in bands.
// Only MM_ANISOTROPIC is accepted.
UINT GetWinMetaFileBits(HENHMETAFILE metafile, UINT size, LPBYTE buffer, INT mapMode, HDC reference) {
  auto d = FindEnh(metafile);
  if (!d || mapMode != MM_ANISOTROPIC || !reference) {
    SetLastError(d ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return 0;
  }
  Bytes wmf;
  if (d->wmf) {
    wmf = d->bits;
  } else {
    // The frame in reference pixels; a picture larger than 4096 pixels a side is drawn smaller.
    const ENHMETAHEADER& h = d->header;
    double mmx = h.szlMillimeters.cx > 0 ? h.szlMillimeters.cx : 1, mmy = h.szlMillimeters.cy > 0 ? h.szlMillimeters.cy : 1;
    double pxX = (h.szlDevice.cx > 0 ? h.szlDevice.cx : 1) / mmx, pxY = (h.szlDevice.cy > 0 ? h.szlDevice.cy : 1) / mmy;
    // The frame is in hundredths of a millimetre with both edges included: 0..2539 is 25.4 mm,
    // multiplied by the reference device's pixels per millimetre.
    double fw = (double(h.rclFrame.right) - h.rclFrame.left + 1) / 100.0 * pxX;
    double fh = (double(h.rclFrame.bottom) - h.rclFrame.top + 1) / 100.0 * pxY;
    // Written as a negation so that NaN would fail it as well. The bounds, already in pixels,
    // serve when the frame is unusable.
    if (!(fw >= 1) || !(fh >= 1)) {
      fw = double(h.rclBounds.right) - h.rclBounds.left + 1;
      fh = double(h.rclBounds.bottom) - h.rclBounds.top + 1;
    }
    if (!(fw >= 1) || !(fh >= 1)) {
      SetLastError(ERROR_INVALID_DATA);
      return 0;
    }
    // One factor for both sides keeps the proportions: 8192 x 2048 is halved to 4096 x 1024.
    double scale = std::min(1.0, 4096 / std::max(fw, fh));
    int w = std::max(1, int(std::lround(fw * scale))), ht = std::max(1, int(std::lround(fh * scale)));
    HDC mem = CreateCompatibleDC(reference);
    HBITMAP bmp = mem ? CreateCompatibleBitmap(reference, w, ht) : nullptr;
    HGDIOBJ old = bmp ? SelectObject(mem, bmp) : nullptr;
    std::vector<uint8_t> dib;
    if (old) {
      // The paper is white: places the picture leaves untouched would otherwise keep whatever the
      // new bitmap held.
      PatBlt(mem, 0, 0, w, ht, WHITENESS);
      // PlayEnhMetaFile counts the right and bottom edges in, hence the minus 1.
      RECT r{0, 0, w - 1, ht - 1};
      PlayEnhMetaFile(mem, metafile, &r);
      SelectObject(mem, old);
      size_t stride = (size_t(w) * 3 + 3) / 4 * 4;
      dib.assign(40 + stride * size_t(ht), 0);
      auto* bi = reinterpret_cast<BITMAPINFO*>(dib.data());
      bi->bmiHeader = {40, w, ht, 1, 24, BI_RGB, DWORD(stride * size_t(ht)), 0, 0, 0, 0};
      // Fewer rows than asked for count as a failure, and the emptied vector leads to the return
      // of 0 below, after the bitmap and DC are released.
      if (GetDIBits(mem, bmp, 0, UINT(ht), dib.data() + 40, bi, DIB_RGB_COLORS) != ht) dib.clear();
    }
    if (bmp) DeleteObject(bmp);
    if (mem) DeleteDC(mem);
    if (dib.empty()) return 0;
    HDC rec = CreateMetaFileA(nullptr);
    SetMapMode(rec, MM_ANISOTROPIC);
    SetWindowOrgEx(rec, 0, 0, nullptr);
    // The window is as large as the bitmap, so the bands below are placed in pixels and a player
    // can stretch the window to any size.
    SetWindowExtEx(rec, w, ht, nullptr);
    // In bands of rows whose records stay below 64K words, as the readers of these files expect.
    size_t stride = (size_t(w) * 3 + 3) / 4 * 4;
    // At 4096 pixels a row takes 12288 bytes, which gives bands of 9 rows, 110592 bytes or 55296
    // words.
    int band = int(std::max<size_t>(1, 120000 / stride));
    for (int top = 0; top < ht; top += band) {
      int rows = std::min(band, ht - top);
      BITMAPINFO part{};
      part.bmiHeader = {40, w, rows, 1, 24, BI_RGB, DWORD(stride * size_t(rows)), 0, 0, 0, 0};
      // Bottom-up: the band's rows begin (ht - top - rows) rows into the bits.
      const uint8_t* bits = dib.data() + 40 + size_t(ht - top - rows) * stride;
      StretchDIBits(rec, 0, top, w, rows, 0, 0, w, rows, bits, &part, DIB_RGB_COLORS, SRCCOPY);
    }
    HMETAFILE made = CloseMetaFile(rec);
    UINT n = GetMetaFileBitsEx(made, 0, nullptr);
    wmf.resize(n);
    if (n) GetMetaFileBitsEx(made, n, wmf.data());
    DeleteMetaFile(made);
    if (wmf.empty()) return 0;
  }
  if (!buffer) return UINT(wmf.size());
  if (size < wmf.size()) return 0;
  std::memcpy(buffer, wmf.data(), wmf.size());
  return UINT(wmf.size());
}

// Copies rows of a bitmap out as 24- or 32-bit pixels without a colour table. With null `bits` it
// only fills in the header, so that the caller can allocate; otherwise the header must match the
// bitmap's size. The DC and the usage are not consulted.
int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT) {
  auto b = pel::gdi::FindAs<pel::gdi::Bitmap>(bitmap, pel::gdi::Kind::Bitmap);
  if (!b || !info || info->bmiHeader.biSize < 40) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  int bpp = h.biBitCount == 32 ? 32 : 24;
  size_t stride = (size_t(b->width) * (bpp / 8) + 3) / 4 * 4;
  if (!bits) {
    h = {h.biSize, b->width, b->height, 1, WORD(bpp), BI_RGB, DWORD(stride * size_t(b->height)), 0, 0, 0, 0};
    return 1;
  }
  if ((h.biBitCount != 24 && h.biBitCount != 32) || h.biCompression != BI_RGB || h.biWidth != b->width ||
      std::abs(h.biHeight) != b->height || start >= UINT(b->height))
    return 0;
  bool bottomUp = h.biHeight > 0;
  // Rows are cut at the end of the bitmap, and the result tells how many were written.
  UINT rows = std::min<UINT>(lines, UINT(b->height) - start);
  auto* out = static_cast<uint8_t*>(bits);
  for (UINT i = 0; i < rows; ++i) {
    // `start` counts in the order of the DIB: for a bottom-up one of height 10, row 0 is y = 9.
    int dibRow = int(start + i), y = bottomUp ? b->height - 1 - dibRow : dibRow;
    // The first row asked for goes to the start of the buffer, whatever `start` is.
    uint8_t* o = out + size_t(i) * stride;
    for (int x = 0; x < b->width; ++x) {
      uint32_t v = b->Get(x, y);
      if (b->bpp == 1) v = v ? 0xFFFFFF : 0;
      // Blue, green, red: the value holds blue in its lowest byte.
      o[0] = uint8_t(v), o[1] = uint8_t(v >> 8), o[2] = uint8_t(v >> 16);
      if (bpp == 32) o[3] = 0;
      o += bpp / 8;
    }
  }
  return int(rows);
}

// Accepts the bytes only if the header is valid and the records chain up to an end record. Data
// made by GetEnhMetaFileBits around a Windows metafile is unwrapped, so that metafile is stored
// and later played directly.
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* bits) {
  if (!bits || !ValidEmfHeader(bits, size) || !EmfChainEnds(bits, size)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  if (auto carried = CarriedWmf(bits, size)) {
    ENHMETAHEADER stored;
    std::memcpy(&stored, bits, sizeof stored);
    HENHMETAFILE h = SetWinMetaFileBits(UINT(carried->second), carried->first, nullptr, nullptr);
    if (auto d = FindEnh(h)) {
      // With no picture given, SetWinMetaFileBits derives bounds and frame from the window. The
      // carrier's values replace them, so the size survives a round trip.
      d->header.rclBounds = stored.rclBounds;
      d->header.rclFrame = stored.rclFrame;
      d->header.szlDevice = stored.szlDevice;
      d->header.szlMillimeters = stored.szlMillimeters;
    }
    return h;
  }
  auto d = std::make_shared<EnhData>();
  d->bits.assign(bits, bits + size);
  std::memcpy(&d->header, bits, sizeof(ENHMETAHEADER));
  const RECTL& f = d->header.rclFrame;
  // Differences are taken in double, as two extreme LONG values could overflow.
  if (std::fabs(double(f.right) - f.left) > kMaxExtent || std::fabs(double(f.bottom) - f.top) > kMaxExtent) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return AddEnh(std::move(d));
}

// Reads up to 256 MiB and lets others keep the file open for reading and writing. The content goes
// through the same checks as bits in memory.
HENHMETAFILE GetEnhMetaFileA(LPCSTR path) {
  if (!path) return nullptr;
  auto data = pel::win32::fs::ReadWholeFile(path, uint64_t{1} << 28, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (!data) return nullptr;
  return SetEnhMetaFileBits(UINT(data->size()), reinterpret_cast<const BYTE*>(data->data()));
}

// Stores a Windows metafile under an enhanced handle, with the window it draws in and a header
// made up for it. The size comes from `picture` if it gives one in a scalable mode, else from the
// window at 96 units to the inch.
HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* bits, HDC, const METAFILEPICT* picture) {
  if (!bits || !ValidWmfHeader(bits, size) || !WmfChainEnds(bits, size)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  auto d = std::make_shared<EnhData>();
  d->bits.assign(bits, bits + size);
  d->wmf = true;
  WmfWindow(d->bits, &d->winX, &d->winY, &d->winW, &d->winH);
  // A window without width or height cannot be mapped onto a rectangle. Negative extents are
  // allowed, hence the absolute values.
  if (d->winW == 0 || d->winH == 0 || std::fabs(d->winW) > 65536 || std::fabs(d->winH) > 65536) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  ENHMETAHEADER& h = d->header;
  h.iType = EMR_HEADER;
  h.nSize = sizeof(ENHMETAHEADER);
  h.dSignature = ENHMETA_SIGNATURE;
  h.nVersion = 0x10000;
  h.nBytes = size;
  h.szlDevice = {pel::gdi::kReferenceWidth, pel::gdi::kReferenceHeight};
  h.szlMillimeters = {pel::gdi::kReferenceWidthMm, pel::gdi::kReferenceHeightMm};
  double pw = std::fabs(d->winW), ph = std::fabs(d->winH);
  // 96 units are one inch, 2540 hundredths of a millimetre.
  double fw = pw * 2540 / 96, fh = ph * 2540 / 96;  // 0.01 mm
  if (picture && picture->xExt > 0 && picture->yExt > 0 &&
      (picture->mm == MM_ISOTROPIC || picture->mm == MM_ANISOTROPIC)) {
    fw = picture->xExt;
    fh = picture->yExt;
    // The picture's size is in hundredths of a millimetre, so the bounds are converted back: 2540
    // become 96 pixels.
    pw = fw * 96 / 2540;
    ph = fh * 96 / 2540;
  }
  h.rclBounds = {0, 0, LONG(std::lround(pw)) - 1, LONG(std::lround(ph)) - 1};
  // Right and bottom are inclusive, so they are one less than the size; readers add the 1 again.
  h.rclFrame = {0, 0, LONG(std::lround(fw)) - 1, LONG(std::lround(fh)) - 1};
  return AddEnh(std::move(d));
}

// With a null header the result is the size needed. The structure is copied whole or not at all.
UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* header) {
  auto d = FindEnh(metafile);
  if (!d) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!header) return sizeof(ENHMETAHEADER);
  if (size < sizeof(ENHMETAHEADER)) return 0;
  *header = d->header;
  return sizeof(ENHMETAHEADER);
}

// Removes the table's reference. A playback under way holds its own, so the data goes when that
// ends.
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile) {
  std::lock_guard<std::mutex> g(T().lock);
  return T().enh.erase(reinterpret_cast<uintptr_t>(metafile)) ? TRUE : FALSE;
}

// Fits the picture into `rect`, whose right and bottom edges count as part of it. Windows
// metafiles are fitted by window and viewport, enhanced ones by a device transform made from the
// frame. The result is FALSE if the records broke off, even though the earlier ones have been
// drawn.
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect) {
  auto d = FindEnh(metafile);
  if (!d || !rect || !dc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  double tw = double(rect->right) - rect->left, th = double(rect->bottom) - rect->top;
  Xform device;
  if (d->wmf) {
    // The window maps onto the rectangle; the records' own window changes keep that mapping.
    Player pl(dc, device);
    pl.s.mapMode = MM_ANISOTROPIC;
    pl.s.wox = d->winX, pl.s.woy = d->winY, pl.s.wex = d->winW, pl.s.wey = d->winH;
    // A rectangle 0..99 has tw = 99 and covers 100 pixels. The viewport records are ignored in
    // PlayWmf, so this viewport holds for the whole playback.
    pl.s.vox = rect->left, pl.s.voy = rect->top, pl.s.vex = tw + 1, pl.s.vey = th + 1;
    PlayWmf(pl, d->bits);
    lastPlayback = pl.stats;
    return !pl.stats.truncated;
  }
  const ENHMETAHEADER& h = d->header;
  // Missing device sizes are replaced by 1 to avoid dividing by zero.
  double mmx = h.szlMillimeters.cx > 0 ? h.szlMillimeters.cx : 1, mmy = h.szlMillimeters.cy > 0 ? h.szlMillimeters.cy : 1;
  double pxX = (h.szlDevice.cx > 0 ? h.szlDevice.cx : 1) / mmx, pxY = (h.szlDevice.cy > 0 ? h.szlDevice.cy : 1) / mmy;
  // The frame in reference-device pixels, mapped onto the rectangle.
  double fl = h.rclFrame.left / 100.0 * pxX, ft = h.rclFrame.top / 100.0 * pxY;
  // Frame and rectangle both include their right and bottom edges.
  double fw = (double(h.rclFrame.right) - h.rclFrame.left + 1) / 100.0 * pxX;
  double fh = (double(h.rclFrame.bottom) - h.rclFrame.top + 1) / 100.0 * pxY;
  if (fw <= 0 || fh <= 0) {
    // A frame without area falls back on the bounds, which are in device pixels already and need
    // no conversion.
    fl = h.rclBounds.left, ft = h.rclBounds.top;
    fw = double(h.rclBounds.right) - h.rclBounds.left + 1, fh = double(h.rclBounds.bottom) - h.rclBounds.top + 1;
  }
  if (fw <= 0 || fh <= 0) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  // A frame 200 pixels wide on a rectangle of 100 gives 0.5. If the frame starts at pixel 20, dx
  // is the rectangle's left less 10, so the frame's edge lands on the rectangle's.
  device.m11 = (tw + 1) / fw;
  device.m22 = (th + 1) / fh;
  device.dx = rect->left - fl * device.m11;
  device.dy = rect->top - ft * device.m22;
  Player pl(dc, device);
  // The metric modes must use the density of the metafile's own reference device, as the frame was
  // converted with it.
  pl.pxPerMmX = pxX;
  pl.pxPerMmY = pxY;
  PlayEmf(pl, d->bits);
  lastPlayback = pl.stats;
  return !pl.stats.truncated;
}

// Tells how many records were played and skipped and whether the data broke off, for the last
// playback on the calling thread.
pel::gdi::MetafilePlayback pel::gdi::LastMetafilePlayback() { return lastPlayback; }

// Counts the live handles of both kinds, which shows whether some were left undeleted.
size_t pel::gdi::MetafileCount() {
  std::lock_guard<std::mutex> g(T().lock);
  return T().enh.size() + T().wmf.size();
}

// ---- Windows metafile handles

HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* bits) {
  if (!bits || !ValidWmfHeader(bits, size) || !WmfChainEnds(bits, size)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return AddWmf(Bytes(bits, bits + size));
}

HMETAFILE GetMetaFileA(LPCSTR path) {
  if (!path) return nullptr;
  auto data = pel::win32::fs::ReadWholeFile(path, uint64_t{1} << 28, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (!data) return nullptr;
  return SetMetaFileBitsEx(UINT(data->size()), reinterpret_cast<const BYTE*>(data->data()));
}

// A null buffer asks for the size. A buffer that is too small is left untouched and 0 is returned.
UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, LPVOID buffer) {
  auto d = FindWmf(metafile);
  if (!d) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!buffer) return UINT(d->size());
  if (size < d->size()) return 0;
  std::memcpy(buffer, d->data(), d->size());
  return UINT(d->size());
}

BOOL DeleteMetaFile(HMETAFILE metafile) {
  std::lock_guard<std::mutex> g(T().lock);
  return T().wmf.erase(reinterpret_cast<uintptr_t>(metafile)) ? TRUE : FALSE;
}

// There is no rectangle to fit, so the device transform is the identity and playback starts from
// the default state.
BOOL PlayMetaFile(HDC dc, HMETAFILE metafile) {
  auto d = FindWmf(metafile);
  if (!d || !dc) return FALSE;
  Player pl(dc, Xform{});
  PlayWmf(pl, *d);
  lastPlayback = pl.stats;
  return !pl.stats.truncated;
}

// ---- recording

namespace {

// Gathers the records drawn on one metafile DC. CloseMetaFile puts the header in front; until then
// just the totals it will need are kept up to date.
struct Recorder {
  Bytes records;
  uint16_t maxRecord = 0;
  uint16_t objectsMax = 0;
  // The player assigns the same slots by itself, so this table must take the lowest free one too,
  // or select records would name the wrong object.
  std::vector<bool> slots;        // object table slots in use
  std::map<HGDIOBJ, uint16_t> selected;  // objects recorded, by kind below
  // 0xFFFF means that no object of the kind has been recorded yet.
  uint16_t penSlot = 0xFFFF, brushSlot = 0xFFFF, fontSlot = 0xFFFF;

  void Add(uint16_t fn, const std::vector<uint16_t>& args, const Bytes& tail = {}) {
    // Three words for size and function, one per argument and the tail rounded up: 2 arguments and
    // 5 tail bytes make 3 + 2 + 3 = 8 words.
    size_t words = 3 + args.size() + (tail.size() + 1) / 2;
    uint32_t w = uint32_t(words);
    for (int i = 0; i < 4; ++i) records.push_back(uint8_t(w >> (8 * i)));
    records.push_back(uint8_t(fn));
    records.push_back(uint8_t(fn >> 8));
    for (uint16_t a : args) {
      records.push_back(uint8_t(a));
      records.push_back(uint8_t(a >> 8));
    }
    records.insert(records.end(), tail.begin(), tail.end());
    // The padding byte that the rounding above has counted; without it the next record would start
    // one byte early.
    if (tail.size() % 2) records.push_back(0);
    if (words > maxRecord) maxRecord = uint16_t(std::min<size_t>(words, 0xFFFF));
  }
  uint16_t NewSlot() {
    for (size_t i = 0; i < slots.size(); ++i)
      if (!slots[i]) {
        slots[i] = true;
        return uint16_t(i);
      }
    slots.push_back(true);
    // The list does not shrink, so its length is the most slots used at one time, which the header
    // states as the size of the object table.
    objectsMax = uint16_t(slots.size());
    return uint16_t(slots.size() - 1);
  }
  void Replace(uint16_t* slot, uint16_t fn, const std::vector<uint16_t>& args, const Bytes& tail = {}) {
    // A new object takes the lowest free slot, as the player assigns them; the old one goes
    // after it is deselected by the new selection.
    uint16_t old = *slot;
    // Taken while the old slot is still in use, so the two differ. Successive pens go into slots
    // 0, 1, 0, 1 if no other object comes between them.
    uint16_t s = NewSlot();
    Add(fn, args, tail);
    Add(0x12D, {s});
    if (old != 0xFFFF) {
      Add(0x1F0, {old});
      slots[old] = false;
    }
    *slot = s;
  }
};

std::mutex& RecLock() {
  static std::mutex* m = new std::mutex;
  return *m;
}
std::map<HDC, std::unique_ptr<Recorder>>& Recs() {
  static auto* m = new std::map<HDC, std::unique_ptr<Recorder>>;
  return *m;
}

// The caller must hold RecLock and use the pointer only while holding it, as CloseMetaFile may
// take the recorder away afterwards.
Recorder* Rec(HDC dc) {
  auto it = Recs().find(dc);
  return it == Recs().end() ? nullptr : it->second.get();
}

// Coordinates are 16-bit in these files. Larger ones are held at the limit, 40000 becoming 32767,
// instead of wrapping to a negative number.
uint16_t W(int v) { return uint16_t(int16_t(std::max(-32768, std::min(32767, v)))); }
// Low word first, the order in which U32 reads the colour back.
std::vector<uint16_t> Colour(COLORREF c) { return {uint16_t(c & 0xFFFF), uint16_t(c >> 16)}; }

}  // namespace

// Records in memory only; a file name is refused. The DC returned is a recorder's from the moment
// it is in the map.
HDC CreateMetaFileA(LPCSTR file) {
  if (file) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  // A memory DC gives the recorder a handle of the layer's own; nothing is drawn on it.
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return nullptr;
  std::lock_guard<std::mutex> g(RecLock());
  Recs()[dc] = std::make_unique<Recorder>();
  return dc;
}

// Ends the recording: the DC is destroyed and the records, with an end record and header added,
// become a metafile handle. Returns null for a DC that is not recording and leaves that DC alone.
HMETAFILE CloseMetaFile(HDC dc) {
  std::unique_ptr<Recorder> r;
  {
    std::lock_guard<std::mutex> g(RecLock());
    auto it = Recs().find(dc);
    if (it == Recs().end()) return nullptr;
    r = std::move(it->second);
    // The entry goes before the DC is deleted, so a new DC that happened to get the same handle
    // would not be taken for a recorder. The lock is released by then as well.
    Recs().erase(it);
  }
  DeleteDC(dc);
  r->Add(0, {});
  Bytes out;
  // The total is in words and includes the 9-word header: an empty recording has 18 + 6 bytes, so
  // 12 words.
  uint32_t total = uint32_t((18 + r->records.size()) / 2);
  auto put16 = [&](uint16_t v) { out.push_back(uint8_t(v)), out.push_back(uint8_t(v >> 8)); };
  put16(1);
  put16(9);
  put16(0x300);
  put16(uint16_t(total));
  put16(uint16_t(total >> 16));
  put16(r->objectsMax);
  // The largest record is a 32-bit field, written as this word and a zero; the last zero is the
  // unused parameter count.
  put16(r->maxRecord);
  put16(0);
  put16(0);
  out.insert(out.end(), r->records.begin(), r->records.end());
  return AddWmf(std::move(out));
}

// Printer DCs are passed on before the recorder lock is taken. On a metafile DC the comment escape
// is the one recorded.
int Escape(HDC dc, int escape, int count, LPCSTR in, LPVOID out) {
  if (pel::gdi::IsPrinterDC(dc)) return pel::gdi::PrinterEscape(dc, escape, count, in, out);
  std::lock_guard<std::mutex> g(RecLock());
  Recorder* r = Rec(dc);
  // The cap on `count` keeps it within the 16-bit length word. A null `in` is allowed only for an
  // empty comment.
  if (!r || escape != MFCOMMENT || count < 0 || count > 0xFFF0 || (count && !in)) return 0;
  Bytes tail(in, in + count);
  r->Add(0x626, {uint16_t(MFCOMMENT), uint16_t(count)}, tail);
  return 1;
}

BOOL SetWindowExtEx(HDC dc, int x, int y, LPSIZE old) {
  std::lock_guard<std::mutex> g(RecLock());
  Recorder* r = Rec(dc);
  if (!r) return FALSE;
  if (old) *old = {1, 1};
  // y before x, the order in which PlayWmf and WmfWindow read the two words.
  r->Add(0x20C, {W(y), W(x)});
  return TRUE;
}

BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT old) {
  std::lock_guard<std::mutex> g(RecLock());
  Recorder* r = Rec(dc);
  if (!r) return FALSE;
  if (old) *old = {0, 0};
  r->Add(0x20B, {W(y), W(x)});
  return TRUE;
}

int SetMapMode(HDC dc, int mode) {
  std::lock_guard<std::mutex> g(RecLock());
  Recorder* r = Rec(dc);
  // A DC that is not recording accepts MM_TEXT and reports failure for the rest.
  if (!r) return mode == MM_TEXT ? MM_TEXT : 0;
  r->Add(0x103, {uint16_t(mode)});
  return MM_TEXT;
}

namespace pel::gdi::meta {

// Takes RecLock itself, as do the functions below. The mutex is not recursive, so a caller that
// holds it would deadlock.
bool Recording(HDC dc) {
  std::lock_guard<std::mutex> g(RecLock());
  return Rec(dc) != nullptr;
}

// Adds a record whose arguments are ints, each held to 16 bits, given in the order of the file.
// False means that the DC is not recording and nothing was added.
bool Record(HDC dc, uint16_t function, std::initializer_list<int> args, const void* tail, size_t tailSize) {
  std::lock_guard<std::mutex> g(RecLock());
  Recorder* r = Rec(dc);
  if (!r) return false;
  std::vector<uint16_t> a;
  for (int v : args) a.push_back(W(v));
  const uint8_t* t = static_cast<const uint8_t*>(tail);
  r->Add(function, a, t ? Bytes(t, t + tailSize) : Bytes{});
  return true;
}

// For arguments that are words already, such as colours, whose upper values the clamp in Record
// would change.
bool RecordWords(HDC dc, uint16_t function, const std::vector<uint16_t>& words, const void* tail, size_t tailSize) {
  std::lock_guard<std::mutex> g(RecLock());
  Recorder* r = Rec(dc);
  if (!r) return false;
  const uint8_t* t = static_cast<const uint8_t*>(tail);
  r->Add(function, words, t ? Bytes(t, t + tailSize) : Bytes{});
  return true;
}

bool RecordColour(HDC dc, uint16_t function, COLORREF colour) { return RecordWords(dc, function, Colour(colour), nullptr, 0); }

// Records the creation and selection of a pen, brush or font and the deletion of the one it
// replaces, through Replace. `create` and `tail` must be laid out as the create record of that
// kind expects.
bool RecordSelect(HDC dc, Selectable kind, const std::vector<uint16_t>& create, const void* tail, size_t tailSize) {
  std::lock_guard<std::mutex> g(RecLock());
  Recorder* r = Rec(dc);
  if (!r) return false;
  // Each kind has its own slot variable, so selecting a new brush does not delete the current pen.
  // A kind other than pen or brush is treated as a font.
  uint16_t* slot = kind == Selectable::Pen ? &r->penSlot : kind == Selectable::Brush ? &r->brushSlot : &r->fontSlot;
  uint16_t fn = kind == Selectable::Pen ? 0x2FA : kind == Selectable::Brush ? 0x2FC : 0x2FB;
  const uint8_t* t = static_cast<const uint8_t*>(tail);
  r->Replace(slot, fn, create, t ? Bytes(t, t + tailSize) : Bytes{});
  return true;
}

}  // namespace pel::gdi::meta
