// Objects, device contexts, pixels, lines, figures, block transfers and clipping.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>

#include "metarecord.h"
#include "gdi/surface.h"
#include "objects.h"
#include "user/surfaceflush.h"
#include "win32/errors.h"
#include "win32/lasterror.h"

namespace pel::gdi {

namespace {

constexpr uint32_t kFirstHandle = 0x10000002;  // never a multiple of 4: apart from kernel handles

// The shared state behind every handle. `objects` owns things through shared_ptr, while `stock`
// and `sysBrushes` hold only handles into it, made on first request. `surfaces` has one bitmap per
// top-level window, which its child windows draw on too. Read or change it only while holding
// Lock().
struct Table {
  std::map<uint32_t, std::shared_ptr<Object>> objects;
  uint32_t next = kFirstHandle;
  std::map<int, HGDIOBJ> stock;
  std::map<int, HBRUSH> sysBrushes;
  std::map<HWND, std::shared_ptr<Bitmap>> surfaces;
};

// Made on first use and never destroyed, so code that runs during program exit can still reach the
// table.
Table& T() {
  static Table* t = new Table;
  return *t;
}

// Handles are small numbers kept in pointers. They stay below 0x40000000, so cutting the pointer
// to 32 bits loses nothing of a handle made by Insert.
uint32_t HandleValue(const void* h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }

// What is left of a once b is cut out, as at most four pieces that do not overlap: full-width
// strips above and below, then the left and right parts between them. Cutting {2,3,5,6} from
// {0,0,10,10} gives {0,0,10,3}, {0,6,10,10}, {0,3,2,6} and {5,3,10,6}.
std::vector<RECT> Subtract(const RECT& a, const RECT& b) {
  RECT i;
  if (!IntersectRect(&i, &a, &b)) return {a};
  std::vector<RECT> out;
  if (a.top < i.top) out.push_back({a.left, a.top, a.right, i.top});
  if (i.bottom < a.bottom) out.push_back({a.left, i.bottom, a.right, a.bottom});
  if (a.left < i.left) out.push_back({a.left, i.top, i.left, i.bottom});
  if (i.right < a.right) out.push_back({i.right, i.top, a.right, i.bottom});
  return out;
}

// Rectangles that miss r drop out instead of staying as empty entries, so an empty list means that
// nothing is left. Complexity relies on that.
std::vector<RECT> Intersect(const std::vector<RECT>& list, const RECT& r) {
  std::vector<RECT> out;
  for (auto& x : list) {
    RECT i;
    if (IntersectRect(&i, &x, &r)) out.push_back(i);
  }
  return out;
}

// Splits each rectangle on its own, so a list without overlaps stays without overlaps.
std::vector<RECT> Exclude(const std::vector<RECT>& list, const RECT& r) {
  std::vector<RECT> out;
  for (auto& x : list)
    for (auto& piece : Subtract(x, r)) out.push_back(piece);
  return out;
}

// The clip as a list even when none is set. Clip rectangles are in logical coordinates plus the
// viewport, before the DC's origin is added, so the surface bounds are moved back by the origin to
// match. An absent clip means the whole surface, but a clip that is present and empty means
// nothing may be drawn.
std::vector<RECT> ClipOrWhole(const DC& dc) {
  if (dc.s.clip) return *dc.s.clip;
  RECT whole{dc.bounds.left - dc.origin.x, dc.bounds.top - dc.origin.y, dc.bounds.right - dc.origin.x,
             dc.bounds.bottom - dc.origin.y};
  return {whole};
}

// Counts rectangles, not shapes: two that touch and form one box still answer COMPLEXREGION.
int Complexity(const std::vector<RECT>& r) {
  return r.empty() ? NULLREGION : r.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

std::shared_ptr<Bitmap> NewBitmap(int w, int h, int bpp) {
  // The product is taken in 64 bits so that it cannot overflow before the test. The limit is 2^28
  // pixels, so 16384 x 16384 just passes. A width or height of zero is allowed and gives a bitmap
  // without pixels.
  if (w < 0 || h < 0 || int64_t(w) * h > (int64_t{1} << 28)) return nullptr;
  auto b = std::make_shared<Bitmap>();
  b->width = w;
  b->height = h;
  b->bpp = bpp;
  // A monochrome bitmap keeps one element per pixel in `mono` and leaves `pixels` unset, so code
  // that goes through `pixels` must check bpp first. Both kinds start as zero, which is black.
  if (bpp == 1) {
    b->mono.assign(size_t(w) * h, 0);
  } else {
    b->own.assign(size_t(w) * h, 0);
    b->pixels = b->own.data();
  }
  return b;
}

// Origin, bounds and clip describe the bitmap that was selected before, so they are reset together
// with it. The selectedIn counts are left to the caller.
void SelectBitmap(DC& dc, std::shared_ptr<Bitmap> b) {
  dc.bitmap = std::move(b);
  dc.origin = {0, 0};
  dc.bounds = {0, 0, dc.bitmap ? dc.bitmap->width : 0, dc.bitmap ? dc.bitmap->height : 0};
  dc.s.clip.reset();
}

// Each attribute is kept twice: the object for drawing and the handle so that SelectObject can
// return it later. GetStockObject takes Lock(), so this must not run while the lock is held.
void InitState(DC& dc) {
  dc.s.pen = FindAs<Pen>(GetStockObject(BLACK_PEN), Kind::Pen);
  dc.s.penHandle = GetStockObject(BLACK_PEN);
  dc.s.brush = FindAs<Brush>(GetStockObject(WHITE_BRUSH), Kind::Brush);
  dc.s.brushHandle = GetStockObject(WHITE_BRUSH);
  dc.s.font = FindAs<Font>(GetStockObject(SYSTEM_FONT), Kind::Font);
  dc.s.fontHandle = GetStockObject(SYSTEM_FONT);
}

// A ternary raster operation on whole pixels, bit by bit.
uint32_t Rop3(DWORD rop, uint32_t p, uint32_t s, uint32_t d) {
  // Bits 16 to 23 of the code are a truth table: bit i gives the result for pattern = bit 2 of i,
  // source = bit 1 and destination = bit 0. SRCCOPY has 0xCC, so bits 2, 3, 6 and 7 are set; these
  // are the four rows where the source is 1, and the result is the source.
  BYTE code = static_cast<BYTE>(rop >> 16);
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(code & (1 << i))) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  // The complements above also set the top byte, which is not part of a pixel.
  return r & 0xFFFFFF;
}

// Compares the truth table's rows with source 1 against those with source 0; if they agree, the
// source has no influence. PATCOPY (0xF0) gives 0x30 on both sides and needs no source, SRCCOPY
// (0xCC) gives 0x33 against 0 and does.
bool UsesSource(DWORD rop) {
  BYTE c = static_cast<BYTE>(rop >> 16);
  return ((c >> 2) & 0x33) != (c & 0x33);
}

// A source pixel as a destination of the given depth sees it.
uint32_t SourcePixel(const DC& src, const Bitmap& sb, int x, int y, const DC& dest, int destBpp) {
  // From monochrome to colour, 1 becomes the destination's background colour and 0 its text
  // colour. From colour to monochrome, pixels equal to the source DC's background become 1 and all
  // others 0, which is how masks are made.
  uint32_t v = sb.Get(x, y);
  if (sb.bpp == 1 && destBpp != 1) return v ? ToPixel(dest.s.bk) : ToPixel(dest.s.text);
  if (sb.bpp != 1 && destBpp == 1) return (v & 0xFFFFFF) == ToPixel(src.s.bk) ? 1 : 0;
  return v;
}

}  // namespace

// Guards the table. It is not recursive: Insert, Find, GetStockObject and GetSysColorBrush take it
// themselves, so calling one of them with the lock held would deadlock.
std::mutex& Lock() {
  static auto* m = new std::mutex;
  return *m;
}

// Gives the table a share in the object and returns its new handle. Null passes through as a null
// handle, so callers can hand over the result of a NewBitmap that failed without testing it.
HGDIOBJ Insert(std::shared_ptr<Object> object) {
  if (!object) return nullptr;
  std::lock_guard<std::mutex> guard(Lock());
  auto& t = T();
  uint32_t h = t.next;
  // Steps of four from a start that ends in binary 10 keep the low two bits of every handle at 10.
  t.next += 4;
  if (t.next >= 0x3FFFFFF0) t.next = kFirstHandle;
  t.objects[h] = std::move(object);
  return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(h));
}

// The caller receives its own share, so the object stays alive while it is in use even if another
// thread deletes the handle meanwhile. A null or unknown handle gives null.
std::shared_ptr<Object> Find(HGDIOBJ handle) {
  std::lock_guard<std::mutex> guard(Lock());
  auto it = T().objects.find(HandleValue(handle));
  return it == T().objects.end() ? nullptr : it->second;
}

// Counts every live entry, so DCs and the stock objects and system brushes made so far are
// included.
size_t ObjectCount() {
  std::lock_guard<std::mutex> guard(Lock());
  return T().objects.size();
}

namespace {
// The top-level windows whose surfaces a DC was used on since the display was last told. Every
// drawing call finds its DC first, so a DC held past one paint is seen as well as a released one.
std::mutex g_touchedLock;
// A set, so a window drawn on by many calls is reported once per flush.
std::set<HWND> g_touched;
// Lets a flush with nothing to do return without taking the lock.
std::atomic<bool> g_anyTouched{false};

// `top` is null for DCs that do not belong to a window, and without a display there is nobody to
// tell.
void Touched(HWND top) {
  if (!top || !pel::user::DisplayConnected()) return;
  std::lock_guard<std::mutex> guard(g_touchedLock);
  g_touched.insert(top);
  g_anyTouched = true;
}

void FlushTouched() {
  // The flag is cleared before the set is taken. A window added in between is either picked up by
  // this flush or leaves the flag set for the next one; the other order could lose it.
  if (!g_anyTouched.exchange(false)) return;
  std::set<HWND> touched;
  {
    // The set is swapped out under the lock and reported after it is released, so Touched is not
    // held up, or deadlocked, by what the display does.
    std::lock_guard<std::mutex> guard(g_touchedLock);
    touched.swap(g_touched);
  }
  for (HWND top : touched) pel::user::SurfacePainted(top);
}

// Its constructor runs when the library is loaded and registers the flush, so no start-up call is
// needed.
struct FlushAtLoad {
  FlushAtLoad() { pel::user::SetSurfaceFlushHandler(&FlushTouched); }
} g_flushAtLoad;
}  // namespace

std::shared_ptr<DC> FindDC(HDC dc) {
  // Besides the lookup this sets the last error for a bad handle and marks the window as touched.
  // It cannot tell reading from drawing, so GetPixel or GetTextColor on a window DC marks the
  // window as well.
  auto d = FindAs<DC>(dc, Kind::DC);
  if (!d) SetLastError(ERROR_INVALID_HANDLE);
  else if (d->top) Touched(d->top);
  return d;
}

// A brush argument may also be a system colour index plus one, as window classes use it:
// COLOR_WINDOW + 1 is 6 and leads to the brush of colour 5. Real handles start at 0x10000002, so
// the two cannot be confused.
std::shared_ptr<Brush> BrushOf(HBRUSH brush) {
  uintptr_t v = reinterpret_cast<uintptr_t>(brush);
  if (v >= 1 && v <= COLOR_INFOBK + 1) return FindAs<Brush>(GetSysColorBrush(static_cast<int>(v - 1)), Kind::Brush);
  return FindAs<Brush>(brush, Kind::Brush);
}

// Goes from logical coordinates to a surface pixel in two steps: the viewport is added and the
// clip tested, then the DC's origin is added and the surface bounds tested. Use sx and sy only
// when the answer is true; a pixel that the clip refuses leaves them unset.
bool Visible(const DC& dc, int x, int y, int* sx, int* sy) {
  x += dc.s.viewport.x;
  y += dc.s.viewport.y;
  if (dc.s.clip) {
    POINT p{x, y};
    bool in = false;
    for (auto& r : *dc.s.clip)
      if (PtInRect(&r, p)) {
        in = true;
        break;
      }
    if (!in) return false;
  }
  *sx = x + dc.origin.x;
  *sy = y + dc.origin.y;
  // A clip may reach beyond the bitmap, so this test is what keeps Get and Put inside the pixel
  // storage.
  POINT p{*sx, *sy};
  return dc.bitmap && PtInRect(&dc.bounds, p);
}

// Sets one pixel with the pen, combined with what is there by the DC's ROP2 mode. Pixels outside
// the clip or the surface are skipped silently.
void PlotPen(DC& dc, int x, int y, COLORREF color) {
  int sx, sy;
  if (!Visible(dc, x, y, &sx, &sy)) return;
  Bitmap& b = *dc.bitmap;
  // On a monochrome bitmap only pure white counts as 1; every other pen colour draws 0.
  uint32_t pen = b.bpp == 1 ? (ToPixel(color) == 0xFFFFFF ? 1 : 0) : ToPixel(color);
  uint32_t d = b.Get(sx, sy), out;
  // The bits a pixel really has. The modes that invert are masked with it, so a monochrome pixel
  // stays 0 or 1 and the top byte of a colour pixel stays clear.
  uint32_t all = b.bpp == 1 ? 1 : 0xFFFFFF;
  switch (dc.s.rop2) {
    case R2_BLACK: out = 0; break;
    case R2_WHITE: out = all; break;
    case R2_NOT: out = ~d & all; break;
    case R2_XORPEN: out = (d ^ pen) & all; break;
    case R2_MASKPEN: out = d & pen; break;
    case R2_MERGEPEN: out = (d | pen) & all; break;
    case R2_NOP: out = d; break;
    default: out = pen; break;
  }
  b.Put(sx, sy, out);
}

uint32_t BrushPixel(const DC& dc, const Brush& brush, int x, int y) {
  // Patterns are anchored at the brush origin and not at the filled rectangle, so neighbouring
  // fills join without a seam.
  int px = x - dc.s.brushOrg.x, py = y - dc.s.brushOrg.y;
  // A checkerboard of single pixels: white where the coordinates add up to an odd number, black
  // elsewhere. It is tested first because such a brush has the style BS_PATTERN but no pattern
  // bitmap.
  if (brush.halftone) return ((px + py) & 1) ? 0xFFFFFF : 0;
  if (brush.style == BS_PATTERN && brush.pattern && brush.pattern->width > 0 && brush.pattern->height > 0) {
    const Bitmap& p = *brush.pattern;
    // C++ keeps the sign in a remainder, so the width is added and the remainder taken again. With
    // a width of 8, px = -3 gives -3, then 5, and the pattern runs on unbroken to the left of the
    // origin.
    int ix = ((px % p.width) + p.width) % p.width, iy = ((py % p.height) + p.height) % p.height;
    uint32_t v = p.Get(ix, iy);
    if (p.bpp == 1) return v ? ToPixel(dc.s.bk) : ToPixel(dc.s.text);
    return v;
  }
  if (brush.style == BS_HATCHED) {
    int ix = ((px % 8) + 8) % 8, iy = ((py % 8) + 8) % 8;
    bool on = false;
    switch (brush.hatch) {
      case HS_HORIZONTAL: on = iy == 7; break;
      case HS_VERTICAL: on = ix == 7; break;
      case HS_FDIAGONAL: on = ix == iy; break;
      case HS_BDIAGONAL: on = ix == 7 - iy; break;
      case HS_CROSS: on = ix == 7 || iy == 7; break;
      case HS_DIAGCROSS: on = ix == iy || ix == 7 - iy; break;
    }
    // Pixels between the hatch lines answer the background colour; FillDeviceRect recognises them
    // by it when the background mode is transparent.
    return on ? ToPixel(brush.color) : ToPixel(dc.s.bk);
  }
  return ToPixel(brush.color);
}

// The surface columns [from, to) of row y (logical coordinates) that drawing may touch: the
// clip rectangles' union cut to the surface bounds, each visible pixel exactly once, as Visible
// decides for each pixel alone.
void VisibleSpans(const DC& dc, int y, int left, int right, std::vector<std::pair<int, int>>& spans) {
  spans.clear();
  // The clip is compared in viewport-shifted coordinates and the spans come out as surface
  // columns, so the origin is added only in `add`, after clipping.
  int vy = y + dc.s.viewport.y, vl = left + dc.s.viewport.x, vr = right + dc.s.viewport.x;
  int sy = vy + dc.origin.y;
  if (!dc.bitmap || sy < dc.bounds.top || sy >= dc.bounds.bottom) return;
  auto add = [&](int a, int b) {
    a = std::max(a + dc.origin.x, static_cast<int>(dc.bounds.left));
    b = std::min(b + dc.origin.x, static_cast<int>(dc.bounds.right));
    if (a < b) spans.push_back({a, b});
  };
  if (!dc.s.clip) {
    add(vl, vr);
    return;
  }
  // A clip may hold several rectangles on one row, also touching or overlapping ones. They are
  // sorted by their left edge and merged: {2,6}, {5,9} and {12,14} become 2..9 and 12..14. Without
  // the merge a pixel could come up twice, and SRCINVERT in PlainTransfer would undo itself there.
  std::vector<std::pair<int, int>> parts;
  for (auto& c : *dc.s.clip)
    if (vy >= c.top && vy < c.bottom && c.left < c.right) {
      int a = std::max(vl, static_cast<int>(c.left)), b = std::min(vr, static_cast<int>(c.right));
      if (a < b) parts.push_back({a, b});
    }
  std::sort(parts.begin(), parts.end());
  for (size_t i = 0; i < parts.size();) {
    int a = parts[i].first, b = parts[i].second;
    for (++i; i < parts.size() && parts[i].first <= b; ++i) b = std::max(b, parts[i].second);
    add(a, b);
  }
}

// A brush whose every pixel is its colour (what BrushPixel answers wherever it is asked).
bool SolidBrush(const Brush& brush) {
  // Must agree with BrushPixel: a pattern brush without a usable bitmap falls back to its colour
  // there, so it counts as solid here too.
  bool pattern = brush.style == BS_PATTERN && brush.pattern && brush.pattern->width > 0 && brush.pattern->height > 0;
  return !brush.halftone && !pattern && brush.style != BS_HATCHED && brush.style != BS_NULL;
}

// Takes logical coordinates and applies viewport, clip and origin itself; right and bottom are not
// filled. A rectangle with its sides reversed fills nothing.
void FillDeviceRect(DC& dc, const RECT& r, const Brush& brush) {
  if (brush.style == BS_NULL || !dc.bitmap) return;
  if (SolidBrush(brush) && dc.bitmap->bpp == 32) {
    // One colour: whole spans at a time.
    uint32_t v = ToPixel(brush.color);
    std::vector<std::pair<int, int>> spans;
    for (int y = r.top; y < r.bottom; ++y) {
      // A row off the surface or outside the clip gives no spans, so nothing is written through
      // `row` for it.
      VisibleSpans(dc, y, r.left, r.right, spans);
      uint32_t* row = dc.bitmap->pixels + size_t(y + dc.s.viewport.y + dc.origin.y) * dc.bitmap->width;
      for (auto [a, b] : spans) std::fill(row + a, row + b, v);
    }
    return;
  }
  // With a transparent background only the hatch lines are drawn and the gaps keep what was there.
  bool transparentHatch = brush.style == BS_HATCHED && dc.s.bkMode == TRANSPARENT;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      int sx, sy;
      if (!Visible(dc, x, y, &sx, &sy)) continue;
      uint32_t v = BrushPixel(dc, brush, x, y);
      if (transparentHatch && v == ToPixel(dc.s.bk)) continue;
      // BrushPixel answers in colours, but a monochrome bitmap stores 0 or 1: pure white is 1,
      // everything else 0.
      if (dc.bitmap->bpp == 1) v = v == 0xFFFFFF ? 1 : 0;
      dc.bitmap->Put(sx, sy, v);
    }
}

namespace {
// The display backend reads a top-level window's pixels from here.
bool ReadSurface(HWND top, uint32_t* pixels, int width, int height) {
  // Holds the table lock during the copy, so the surface cannot be replaced or forgotten half way.
  // The caller's buffer is `width` pixels per row, which may differ from the surface during a
  // resize, so only the overlap is copied, row by row, and the rest of the buffer is left as it
  // was.
  std::lock_guard<std::mutex> guard(Lock());
  auto it = T().surfaces.find(top);
  if (it == T().surfaces.end() || !it->second || it->second->bpp != 32) return false;
  const Bitmap& s = *it->second;
  for (int y = 0; y < std::min(height, s.height); ++y)
    memcpy(pixels + static_cast<size_t>(y) * width, s.pixels + static_cast<size_t>(y) * s.width,
           static_cast<size_t>(std::min(width, s.width)) * 4);
  return true;
}

// A destroyed top-level window's surface goes with it (a program that opens windows one after
// another kept every full-size surface it ever drew).
void ForgetSurface(HWND top) {
  // Declared before the guard on purpose: locals are destroyed in reverse order, so the lock is
  // released first and the pixels are freed after it. A DC still holding the bitmap keeps it alive
  // beyond that.
  std::shared_ptr<Bitmap> gone;  // freed outside the lock
  std::lock_guard<std::mutex> guard(Lock());
  auto it = T().surfaces.find(top);
  if (it == T().surfaces.end()) return;
  gone = std::move(it->second);
  T().surfaces.erase(it);
}

}  // namespace

bool CopySurface(HWND top, std::vector<uint32_t>* pixels, int* width, int* height) {
  std::lock_guard<std::mutex> guard(Lock());
  auto it = T().surfaces.find(top);
  // Every failure is found before the first write, so on false the outputs are untouched.
  if (it == T().surfaces.end() || !it->second || it->second->bpp != 32 || !pixels || !width || !height) return false;
  const Bitmap& s = *it->second;
  pixels->assign(s.pixels, s.pixels + static_cast<size_t>(s.width) * s.height);
  *width = s.width;
  *height = s.height;
  return true;
}

namespace {
// Registers the reader and the forgetter when the library loads, so the window layer can reach the
// surfaces without knowing the table.
struct ReaderAtLoad {
  ReaderAtLoad() {
    pel::user::SetSurfaceReader(&ReadSurface);
    pel::user::SetSurfaceForgetter(&ForgetSurface);
  }
} g_readerAtLoad;
}  // namespace

size_t WindowSurfaceCount() {
  std::lock_guard<std::mutex> guard(Lock());
  return T().surfaces.size();
}

// The bitmap shared by all DCs on a top-level window and its children, made on first use and
// replaced when the window's size has changed. A DC made before a resize keeps the old bitmap
// through its own share.
std::shared_ptr<Bitmap> WindowSurface(HWND top) {
  RECT r;
  if (!GetWindowRect(top, &r)) return nullptr;
  int w = r.right - r.left, h = r.bottom - r.top;
  std::lock_guard<std::mutex> guard(Lock());
  auto& s = T().surfaces[top];
  if (!s || s->width != w || s->height != h) {
    // Going from 100 x 80 to 120 x 60 keeps the 100 x 60 pixels both have and leaves the new
    // columns black. If the new bitmap cannot be made the entry becomes null, which is why
    // ReadSurface and CopySurface test for an empty entry.
    auto fresh = NewBitmap(w, h, 32);
    if (s && fresh)  // keep what was drawn where the sizes overlap
      for (int y = 0; y < std::min(h, s->height); ++y)
        for (int x = 0; x < std::min(w, s->width); ++x) fresh->Put(x, y, s->Get(x, y));
    s = fresh;
  }
  return s;
}

}  // namespace pel::gdi

using namespace pel::gdi;

// ---- objects

HGDIOBJ GetStockObject(int object) {
  {
    // The lock covers only the lookup and ends with this block, because Insert below takes it
    // again.
    std::lock_guard<std::mutex> guard(Lock());
    auto it = T().stock.find(object);
    if (it != T().stock.end()) return it->second;
  }
  std::shared_ptr<Object> o;
  auto brush = [](UINT style, COLORREF c) {
    auto b = std::make_shared<Brush>();
    b->style = style;
    b->color = c;
    return b;
  };
  auto pen = [](int style, COLORREF c) {
    auto p = std::make_shared<Pen>();
    p->style = style;
    p->color = c;
    return p;
  };
  switch (object) {
    case WHITE_BRUSH: o = brush(BS_SOLID, RGB(255, 255, 255)); break;
    case LTGRAY_BRUSH: o = brush(BS_SOLID, RGB(192, 192, 192)); break;
    case GRAY_BRUSH: o = brush(BS_SOLID, RGB(128, 128, 128)); break;
    case DKGRAY_BRUSH: o = brush(BS_SOLID, RGB(64, 64, 64)); break;
    case BLACK_BRUSH: o = brush(BS_SOLID, 0); break;
    case NULL_BRUSH: o = brush(BS_NULL, 0); break;
    case WHITE_PEN: o = pen(PS_SOLID, RGB(255, 255, 255)); break;
    case BLACK_PEN: o = pen(PS_SOLID, 0); break;
    case NULL_PEN: o = pen(PS_NULL, 0); break;
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT: {
      // The two font numbers get equal settings but separate objects and handles, since the cache
      // goes by the number asked for. A negative height is the character height without internal
      // leading, here 12 pixels.
      auto f = std::make_shared<Font>();
      f->log.lfHeight = -12;
      f->log.lfWeight = FW_NORMAL;
      f->log.lfCharSet = SHIFTJIS_CHARSET;
      strcpy(f->log.lfFaceName, "\x82\x6c\x82\x72 \x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e");  // MS P Gothic, CP932
      o = f;
      break;
    }
    case DEFAULT_PALETTE: o = std::make_shared<Palette>(); break;
    default: return nullptr;
  }
  // Marks the object so that DeleteObject reports success but leaves it in place; programs often
  // delete what SelectObject gave back without knowing that it is a stock object.
  o->stock = true;
  HGDIOBJ h = Insert(o);
  std::lock_guard<std::mutex> guard(Lock());
  // The lock was open while the object was made, so another thread may have got here first.
  // emplace then keeps the earlier entry, and all callers receive the same handle.
  auto [it, added] = T().stock.emplace(object, h);
  return it->second;
}

namespace {
void RecordSelection(HDC hdc, const Object& o) {
  using pel::gdi::meta::Selectable;
  // Metafile fields are 16-bit, so larger values are cut to the nearest limit instead of wrapping
  // to the other sign.
  auto w16 = [](long v) { return uint16_t(int16_t(std::clamp(v, -32768L, 32767L))); };
  if (o.kind == Kind::Pen) {
    auto& p = static_cast<const Pen&>(o);
    // A pen's width is a point in the record, so a zero for its unused y follows the width; the
    // colour is split into low and high word.
    pel::gdi::meta::RecordSelect(hdc, Selectable::Pen,
                                 {uint16_t(p.style), w16(p.width), 0, uint16_t(p.color & 0xFFFF), uint16_t(p.color >> 16)},
                                 nullptr, 0);
  } else if (o.kind == Kind::Brush) {
    auto& b = static_cast<const Brush&>(o);
    pel::gdi::meta::RecordSelect(hdc, Selectable::Brush,
                                 {uint16_t(b.style == BS_NULL ? BS_NULL : BS_SOLID), uint16_t(b.color & 0xFFFF),
                                  uint16_t(b.color >> 16), uint16_t(b.hatch)},
                                 nullptr, 0);
  } else if (o.kind == Kind::Font) {
    const LOGFONTA& f = static_cast<const Font&>(o).log;
    // The byte-sized members are packed two to a word with the earlier one in the low byte, which
    // gives the record the font structure's byte order: italic 1 and underline 1 become 0x0101.
    std::vector<uint16_t> w = {w16(f.lfHeight), w16(f.lfWidth), w16(f.lfEscapement), w16(f.lfOrientation),
                               w16(f.lfWeight), uint16_t(f.lfItalic | (f.lfUnderline << 8)),
                               uint16_t(f.lfStrikeOut | (f.lfCharSet << 8)),
                               uint16_t(f.lfOutPrecision | (f.lfClipPrecision << 8)),
                               uint16_t(f.lfQuality | (f.lfPitchAndFamily << 8))};
    pel::gdi::meta::RecordSelect(hdc, Selectable::Font, w, f.lfFaceName, LF_FACESIZE);
  }
}
}  // namespace

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  auto dc = FindDC(hdc);
  auto o = Find(object);
  if (!dc || !o) return nullptr;
  if (pel::gdi::meta::Recording(hdc)) RecordSelection(hdc, *o);
  HGDIOBJ old = nullptr;
  switch (o->kind) {
    case Kind::Pen:
      old = dc->s.penHandle;
      // The DC takes its own share of the object, so a pen deleted while it is selected still
      // draws. The same holds for brushes, fonts and bitmaps.
      dc->s.pen = std::static_pointer_cast<Pen>(o);
      dc->s.penHandle = object;
      return old;
    case Kind::Brush:
      old = dc->s.brushHandle;
      dc->s.brush = std::static_pointer_cast<Brush>(o);
      dc->s.brushHandle = object;
      return old;
    case Kind::Font:
      old = dc->s.fontHandle;
      dc->s.font = std::static_pointer_cast<Font>(o);
      dc->s.fontHandle = object;
      return old;
    case Kind::Bitmap: {
      // A window DC is tied to the window's surface and cannot be given another bitmap.
      if (dc->window) return nullptr;
      auto b = std::static_pointer_cast<Bitmap>(o);
      old = dc->s.bitmapHandle;
      // The old count goes down before the new one goes up, so selecting the same bitmap again
      // leaves its count unchanged.
      if (dc->bitmap) --dc->bitmap->selectedIn;
      ++b->selectedIn;
      SelectBitmap(*dc, b);
      dc->s.bitmapHandle = object;
      // The 1 x 1 bitmap of a new memory DC has no handle. On the first selection the new handle
      // is returned in its place, so that null still means failure.
      return old ? old : object;
    }
    case Kind::Region:
      // For a region the result is not an old handle but the complexity code from SelectClipRgn,
      // passed through the handle type.
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(hdc, static_cast<HRGN>(object))));
    default:
      return nullptr;
  }
}

BOOL DeleteObject(HGDIOBJ object) {
  auto o = Find(object);
  // Device contexts end through DeleteDC or ReleaseDC and are refused here.
  if (!o || o->kind == Kind::DC) return FALSE;
  if (o->stock) return TRUE;
  std::lock_guard<std::mutex> guard(Lock());
  // Only the table's share goes. A DC that has the object selected keeps using it, and the memory
  // is freed with the last share.
  T().objects.erase(HandleValue(object));
  return TRUE;
}

int GetObjectA(HGDIOBJ object, int size, LPVOID out) {
  auto o = Find(object);
  if (!o) return 0;
  if (o->kind == Kind::Bitmap) {
    auto b = std::static_pointer_cast<Bitmap>(o);
    // Without a buffer the answer is the size needed; a buffer that is too small gets nothing and
    // 0 is returned. Fonts and brushes below follow the same rule.
    if (!out) return sizeof(BITMAP);
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    // Monochrome rows are reported as padded to 16 bits, so 17 pixels need 4 bytes. Only a 32-bit
    // bitmap gives out a pointer, and it leads to the live pixels and not to a copy.
    BITMAP bm{0, b->width, b->height, b->bpp == 1 ? ((b->width + 15) / 16) * 2 : b->width * 4, 1,
              static_cast<WORD>(b->bpp), b->bpp == 32 ? b->pixels : nullptr};
    memcpy(out, &bm, sizeof bm);
    return sizeof bm;
  }
  if (o->kind == Kind::Font) {
    if (!out) return sizeof(LOGFONTA);
    if (size < static_cast<int>(sizeof(LOGFONTA))) return 0;
    memcpy(out, &std::static_pointer_cast<Font>(o)->log, sizeof(LOGFONTA));
    return sizeof(LOGFONTA);
  }
  if (o->kind == Kind::Brush) {
    auto b = std::static_pointer_cast<Brush>(o);
    LOGBRUSH lb{b->style, b->color, static_cast<ULONG_PTR>(b->hatch)};
    if (!out) return sizeof lb;
    if (size < static_cast<int>(sizeof lb)) return 0;
    memcpy(out, &lb, sizeof lb);
    return sizeof lb;
  }
  return 0;
}

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) return nullptr;
  auto p = std::make_shared<Pen>();
  p->style = style;
  // Width 0 is the customary way to ask for the thinnest line and becomes one pixel.
  p->width = std::max(1, width);
  p->color = color;
  return static_cast<HPEN>(Insert(p));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  LOGBRUSH lb{BS_SOLID, color, 0};
  return CreateBrushIndirect(&lb);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  LOGBRUSH lb{BS_HATCHED, color, static_cast<ULONG_PTR>(hatch)};
  return CreateBrushIndirect(&lb);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  // The bitmap's handle travels in the hatch member, where CreateBrushIndirect looks it up and
  // copies the pixels.
  LOGBRUSH lb{BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(bitmap)};
  return CreateBrushIndirect(&lb);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return nullptr;
  auto b = std::make_shared<Brush>();
  b->style = lb->lbStyle;
  b->color = lb->lbColor;
  if (lb->lbStyle == BS_HATCHED) {
    // The hatch member is unsigned, so this one comparison also refuses negative values given to
    // CreateHatchBrush.
    if (lb->lbHatch > HS_DIAGCROSS) return nullptr;
    b->hatch = static_cast<int>(lb->lbHatch);
  } else if (lb->lbStyle == BS_PATTERN) {
    auto src = FindAs<Bitmap>(reinterpret_cast<HGDIOBJ>(lb->lbHatch), Kind::Bitmap);
    if (!src) return nullptr;
    auto copy = NewBitmap(src->width, src->height, src->bpp);  // the brush keeps its own pixels
    for (int y = 0; y < src->height; ++y)
      for (int x = 0; x < src->width; ++x) copy->Put(x, y, src->Get(x, y));
    b->pattern = copy;
  } else if (lb->lbStyle != BS_SOLID && lb->lbStyle != BS_NULL) {
    return nullptr;
  }
  return static_cast<HBRUSH>(Insert(b));
}

HBRUSH CreateHalftoneBrush() {
  auto b = std::make_shared<Brush>();
  // The style is BS_PATTERN without a bitmap; the halftone flag makes BrushPixel compute the
  // checkerboard, and SolidBrush keeps it off the one-colour path.
  b->style = BS_PATTERN;
  b->halftone = true;
  return static_cast<HBRUSH>(Insert(b));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = NewBitmap(width, height, static_cast<int>(bitsPerPixel));
  if (!b) return nullptr;
  if (bits) {
    auto* p = static_cast<const BYTE*>(bits);
    if (bitsPerPixel == 1) {
      // The leftmost pixel is the highest bit of a byte. At width 17 a row takes 4 bytes, and
      // pixel 9 is bit 6 of the row's second byte.
      int stride = ((width + 15) / 16) * 2;  // rows padded to 16 bits
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) b->Put(x, y, (p[y * stride + x / 8] >> (7 - x % 8)) & 1);
    } else {
      // 32-bit rows have no padding and use the same top-down layout as the bitmap, so they are
      // copied in one block.
      memcpy(b->pixels, p, size_t(width) * height * 4);
    }
  }
  return static_cast<HBITMAP>(Insert(b));
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  auto dc = FindDC(hdc);
  if (!dc) return nullptr;
  // The depth follows the bitmap selected in the DC. A memory DC fresh from CreateCompatibleDC
  // holds a monochrome one, so asking through it gives a monochrome bitmap; pass a window's DC to
  // get colour.
  int bpp = dc->bitmap && dc->bitmap->bpp == 1 && !dc->window ? 1 : 32;
  return static_cast<HBITMAP>(Insert(NewBitmap(width, height, bpp)));
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE section, DWORD) {
  if (!info || section || info->bmiHeader.biCompression != BI_RGB || info->bmiHeader.biWidth <= 0 ||
      info->bmiHeader.biHeight == 0 || info->bmiHeader.biBitCount != 32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Kept top-down: a bottom-up section is given rows in the order the caller expects by
  // flipping at the edges (StretchDIBits); the pixels themselves are the caller's.
  int w = info->bmiHeader.biWidth, h = std::abs(info->bmiHeader.biHeight);
  auto b = NewBitmap(w, h, 32);
  if (!b) return nullptr;
  // The caller writes straight into the storage that drawing reads. The pointer is good only as
  // long as the bitmap lives.
  if (bits) *bits = b->pixels;
  return static_cast<HBITMAP>(Insert(b));
}

// Pixels hold full colours, so palettes have no effect: selecting one stores nothing and hands the
// same palette back, and realizing one reports no changed entries.
HPALETTE SelectPalette(HDC, HPALETTE palette, BOOL) { return palette; }
UINT RealizePalette(HDC) { return 0; }

// ---- device contexts

HDC CreateCompatibleDC(HDC) {
  auto dc = std::make_shared<DC>();
  InitState(*dc);
  // A new memory DC holds a 1 x 1 monochrome bitmap, as on the system.
  auto mono = NewBitmap(1, 1, 1);
  mono->Put(0, 0, 1);
  SelectBitmap(*dc, mono);
  return static_cast<HDC>(Insert(dc));
}

BOOL DeleteDC(HDC hdc) {
  auto dc = FindDC(hdc);
  // Unlike ReleaseDC this tells the display nothing itself; FindDC has already marked a window
  // DC's surface for the next flush.
  if (!dc) return FALSE;
  if (dc->bitmap) --dc->bitmap->selectedIn;
  std::lock_guard<std::mutex> guard(Lock());
  T().objects.erase(HandleValue(hdc));
  return TRUE;
}

namespace {

// Builds a DC that draws on the top-level window's surface, shifted and clipped so that (0,0) is
// the corner of this window's client area or of the whole window. The clip is worked out once
// here, so a DC held while windows move or open keeps the old one.
HDC WindowDC(HWND hwnd, bool client) {
  if (!IsWindow(hwnd)) return nullptr;
  HWND top = GetAncestor(hwnd, GA_ROOT);
  auto surface = WindowSurface(top);
  if (!surface) return nullptr;
  RECT topRect, winRect, clientRect;
  GetWindowRect(top, &topRect);
  GetWindowRect(hwnd, &winRect);
  GetClientRect(hwnd, &clientRect);
  POINT clientOrigin{0, 0};
  ClientToScreen(hwnd, &clientOrigin);
  auto dc = std::make_shared<DC>();
  InitState(*dc);
  dc->bitmap = surface;
  dc->window = hwnd;
  dc->top = top;
  // `area` is in screen coordinates until the clip is made from it.
  RECT area = client ? RECT{clientOrigin.x, clientOrigin.y, clientOrigin.x + clientRect.right,
                            clientOrigin.y + clientRect.bottom}
                     : winRect;
  // Every ancestor's client area bounds what the window shows.
  for (HWND p = GetParent(hwnd); p && (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD); p = GetParent(p)) {
    // Climbs from parent to parent, cutting the area down to each client area. It stops after the
    // first ancestor that is not itself a child window, so a dialog is not clipped to its owner.
    RECT pc;
    GetClientRect(p, &pc);
    POINT o{0, 0};
    ClientToScreen(p, &o);
    OffsetRect(&pc, o.x, o.y);
    IntersectRect(&area, &area, &pc);
    if (!(GetWindowLongA(p, GWL_STYLE) & WS_CHILD)) break;
  }
  POINT origin = client ? clientOrigin : POINT{winRect.left, winRect.top};
  // With the top-level window at (100,50) and the client corner at (104,73) the origin is (4,23):
  // logical (0,0) is drawn on column 4, row 23 of the shared surface.
  dc->origin = {origin.x - topRect.left, origin.y - topRect.top};
  dc->bounds = {0, 0, surface->width, surface->height};
  // The bounds cover the whole shared surface, so this clip is what keeps a window from drawing
  // over its neighbours.
  std::vector<RECT> clip{{area.left - origin.x, area.top - origin.y, area.right - origin.x, area.bottom - origin.y}};
  // The shown windows from `first` on (GetWindow's `step`) are left out of what the DC touches.
  auto leaveOut = [&](HWND first, UINT step) {
    // Whole window rectangles are cut out, borders included. They come in screen coordinates and
    // are moved to the DC's before the cut; hidden windows take nothing away.
    for (HWND c = first; c; c = GetWindow(c, step)) {
      if (!IsWindowVisible(c)) continue;
      RECT cr;
      GetWindowRect(c, &cr);
      OffsetRect(&cr, -origin.x, -origin.y);
      clip = Exclude(clip, cr);
    }
  };
  const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
  if (style & WS_CLIPCHILDREN) leaveOut(GetWindow(hwnd, GW_CHILD), GW_HWNDNEXT);
  // A child with WS_CLIPSIBLINGS leaves alone what its siblings above it show (a sheet's tab
  // control under its page).
  if ((style & WS_CHILD) && (style & WS_CLIPSIBLINGS)) leaveOut(GetWindow(hwnd, GW_HWNDPREV), GW_HWNDPREV);
  dc->s.clip = clip;
  return static_cast<HDC>(Insert(dc));
}

}  // namespace

HDC GetDC(HWND hwnd) {
  if (!hwnd) {
    auto dc = std::make_shared<DC>();
    InitState(*dc);
    // The desktop DC starts on a black bitmap of its own in screen size, not on what the screen
    // shows. What was drawn on it reaches the display in ReleaseDC.
    SelectBitmap(*dc, NewBitmap(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 32));
    dc->desktop = true;
    return static_cast<HDC>(Insert(dc));
  }
  return WindowDC(hwnd, true);
}

HDC GetWindowDC(HWND hwnd) { return WindowDC(hwnd, false); }

int ReleaseDC(HWND, HDC hdc) {
  auto dc = FindDC(hdc);
  if (!dc) return 0;
  {
    // The lock ends with this block because the display may answer by reading the surface, and
    // ReadSurface takes the same lock. The local `dc` keeps the object usable after its handle is
    // gone.
    std::lock_guard<std::mutex> guard(Lock());
    T().objects.erase(HandleValue(hdc));
  }
  if (dc->window && pel::user::DisplayConnected()) {
    pel::user::SurfacePainted(GetAncestor(dc->window, GA_ROOT));
  } else if (dc->desktop && dc->bitmap && dc->bitmap->pixels && pel::user::DisplayConnected()) {
    pel::user::DesktopDrawn(dc->bitmap->pixels, dc->bitmap->width, dc->bitmap->height);
  }
  return 1;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
  if (!paint) return nullptr;
  *paint = PAINTSTRUCT{};
  // The order matters: the frame is brought up to date first, and the update rectangle and the
  // erase flag are read before ValidateRect clears the pending paint. Validating before anything
  // is drawn means that an invalidation made while painting stays due for the next WM_PAINT.
  pel::user::PaintFrameIfDue(hwnd);
  RECT update{};
  GetUpdateRect(hwnd, &update, FALSE);
  bool erase = pel::user::TakeEraseFlag(hwnd);
  ValidateRect(hwnd, nullptr);
  HDC dc = GetDC(hwnd);
  if (!dc) return nullptr;
  // A paint with nothing invalid, such as a direct call, covers the whole client area.
  if (IsRectEmpty(&update)) GetClientRect(hwnd, &update);
  IntersectClipRect(dc, update.left, update.top, update.right, update.bottom);
  paint->hdc = dc;
  paint->rcPaint = update;
  // The message is sent only when an erase is due, and after the clip is set, so the background is
  // erased only inside the update rectangle. fErase stays true when the window answers 0, which
  // tells the program to erase for itself.
  paint->fErase = erase && !SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  if (!paint) return FALSE;
  ReleaseDC(hwnd, paint->hdc);
  return TRUE;
}

int SaveDC(HDC hdc) {
  auto dc = FindDC(hdc);
  if (!dc) return 0;
  // The whole attribute state is copied, clip included. Levels count from 1, so the number
  // returned is also the depth of the stack.
  dc->saved.push_back(dc->s);
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
  auto dc = FindDC(hdc);
  if (!dc || dc->saved.empty()) return FALSE;
  // Negative numbers count back from the newest state, positive ones name a level. With three
  // states saved, -1 gives index 2 and level 1 gives index 0. Zero becomes a huge index and is
  // refused below.
  size_t index = saved < 0 ? dc->saved.size() - std::min<size_t>(dc->saved.size(), size_t(-saved))
                           : static_cast<size_t>(saved - 1);
  if (index >= dc->saved.size()) return FALSE;
  dc->s = dc->saved[index];
  // Drops the restored state and all that were saved after it, so a level can be restored only
  // once.
  dc->saved.resize(index);
  return TRUE;
}

namespace {
// Metafile DCs record the attribute as well as keeping it.
void RecordSetter(HDC hdc, const char* name, DWORD value) {
  if (!pel::gdi::meta::Recording(hdc)) return;
  // The names are the function names that DC_SETTER turns into text, so renaming a setter means
  // changing its name here as well.
  std::string n = name;
  if (n == "SetTextColor") pel::gdi::meta::RecordColour(hdc, 0x209, value);
  else if (n == "SetBkColor") pel::gdi::meta::RecordColour(hdc, 0x201, value);
  else if (n == "SetBkMode") pel::gdi::meta::Record(hdc, 0x102, {int(value)});
  else if (n == "SetTextAlign") pel::gdi::meta::Record(hdc, 0x12E, {int(value)});
  else if (n == "SetROP2") pel::gdi::meta::Record(hdc, 0x104, {int(value)});
}
}  // namespace

// Makes one function per attribute: record it if the DC is a metafile, store the new value and
// return the one it replaces. The value is stored as given, and 0 is returned when there is no
// such DC.
#define DC_SETTER(Name, Type, field)           \
  Type Name(HDC hdc, Type value) {             \
    RecordSetter(hdc, #Name, DWORD(value));    \
    auto dc = FindDC(hdc);                     \
    if (!dc) return 0;                         \
    Type old = static_cast<Type>(dc->s.field); \
    dc->s.field = value;                       \
    return old;                                \
  }
DC_SETTER(SetTextColor, COLORREF, text)
DC_SETTER(SetBkColor, COLORREF, bk)
DC_SETTER(SetBkMode, int, bkMode)
DC_SETTER(SetROP2, int, rop2)
DC_SETTER(SetStretchBltMode, int, stretch)
DC_SETTER(SetTextAlign, UINT, align)
#undef DC_SETTER

COLORREF GetTextColor(HDC hdc) {
  auto dc = FindDC(hdc);
  return dc ? dc->s.text : CLR_INVALID;
}
COLORREF GetBkColor(HDC hdc) {
  auto dc = FindDC(hdc);
  return dc ? dc->s.bk : CLR_INVALID;
}
int GetBkMode(HDC hdc) {
  auto dc = FindDC(hdc);
  return dc ? dc->s.bkMode : 0;
}

namespace {

// One routine for the brush origin, viewport and pen position, told apart by the member pointer.
// The old point is written before the change; with a bad DC it is left untouched.
BOOL SetPoint(HDC hdc, POINT DCState::*field, int x, int y, LPPOINT old, bool relative) {
  auto dc = FindDC(hdc);
  if (!dc) return FALSE;
  POINT& p = dc->s.*field;
  if (old) *old = p;
  p = relative ? POINT{p.x + x, p.y + y} : POINT{x, y};
  return TRUE;
}

}  // namespace

BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT old) { return SetPoint(dc, &DCState::brushOrg, x, y, old, false); }
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old) { return SetPoint(dc, &DCState::viewport, x, y, old, false); }
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT old) {
  return SetPoint(dc, &DCState::viewport, dx, dy, old, true);
}
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT old) {
  // Metafile records hold their parameters last one first, hence y before x here and bottom,
  // right, top, left for figures.
  pel::gdi::meta::Record(dc, 0x214, {y, x});
  return SetPoint(dc, &DCState::pos, x, y, old, false); }

// ---- drawing

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  auto dc = FindDC(hdc);
  int sx, sy;
  if (!dc || !Visible(*dc, x, y, &sx, &sy)) return CLR_INVALID;
  // A monochrome bitmap stores 1 for pure white and 0 for any other colour.
  dc->bitmap->Put(sx, sy, dc->bitmap->bpp == 1 ? (ToPixel(color) == 0xFFFFFF) : ToPixel(color));
  return color & 0xFFFFFF;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  auto dc = FindDC(hdc);
  if (!dc || !dc->bitmap) return CLR_INVALID;
  int sx = x + dc->s.viewport.x + dc->origin.x, sy = y + dc->s.viewport.y + dc->origin.y;
  POINT p{sx, sy};
  if (!PtInRect(&dc->bounds, p)) return CLR_INVALID;
  uint32_t v = dc->bitmap->Get(sx, sy);
  if (dc->bitmap->bpp == 1) return v ? RGB(255, 255, 255) : 0;
  return ToColor(v);
}

namespace {

// Whether the pen's dash pattern draws the n-th pixel of a line.
bool DashOn(int style, int n) {
  // n counts pixels from the start of the line. PS_DASHDOT repeats every 30: 0 to 17 drawn, 18 to
  // 23 left out, 24 to 26 drawn, 27 to 29 left out. Styles not listed draw every pixel.
  switch (style) {
    case PS_DASH: return n % 24 < 18;
    case PS_DOT: return n % 6 < 3;
    case PS_DASHDOT: return n % 30 < 18 || (n % 30 >= 24 && n % 30 < 27);
    case PS_DASHDOTDOT: return n % 36 < 18 || (n % 36 >= 24 && n % 36 < 27) || (n % 36 >= 30 && n % 36 < 33);
  }
  return true;
}

void PenDot(DC& dc, int x, int y) {
  const Pen& pen = *dc.s.pen;
  // Only solid and inside-frame pens use their width; dashed and dotted ones are one pixel wide.
  int w = pen.style == PS_SOLID || pen.style == PS_INSIDEFRAME ? pen.width : 1;
  // Centres the square dot on the point. Width 3 covers -1 to 1; an even width has its extra pixel
  // right and below, so width 2 covers 0 to 1.
  int lo = -(w - 1) / 2;
  for (int dy = lo; dy < lo + w; ++dy)
    for (int dx = lo; dx < lo + w; ++dx) PlotPen(dc, x + dx, y + dy, pen.color);
}

// Bresenham from (x0, y0) up to, not including, (x1, y1).
void Line(DC& dc, int x0, int y0, int x1, int y1) {
  if (!dc.s.pen || dc.s.pen->style == PS_NULL) return;
  // dy is kept negative so that one error term serves all directions. From (0,0) to (3,1) the
  // error starts at 2 and the pixels are (0,0), (1,0) and (2,1); (3,1) is left for the next line.
  // Equal end points draw nothing.
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  // n starts again with each line, so a dash pattern begins anew at every corner of a polygon.
  int err = dx + dy, n = 0;
  while (!(x0 == x1 && y0 == y1)) {
    if (DashOn(dc.s.pen->style, n++)) PenDot(dc, x0, y0);
    int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}

// Fills a polygon by scan lines through pixel centres (alternate rule).
void FillPolygon(DC& dc, const std::vector<POINT>& pts, const Brush& brush) {
  if (pts.size() < 3 || brush.style == BS_NULL) return;
  int minY = pts[0].y, maxY = pts[0].y;
  for (auto& p : pts) minY = std::min<int>(minY, p.y), maxY = std::max<int>(maxY, p.y);
  for (int y = minY; y < maxY; ++y) {
    // The points are whole numbers and the scan line runs through half a pixel, so it cannot hit a
    // vertex, and each row crosses a closed outline an even number of times.
    double cy = y + 0.5;
    std::vector<double> xs;
    for (size_t i = 0; i < pts.size(); ++i) {
      POINT a = pts[i], b = pts[(i + 1) % pts.size()];
      if ((a.y <= cy && b.y > cy) || (b.y <= cy && a.y > cy))
        xs.push_back(a.x + (cy - a.y) * double(b.x - a.x) / double(b.y - a.y));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      // A pixel is filled when its centre lies between the two crossings, left one included.
      // Crossings at 2.0 and 5.0 give 2 and 5, so pixels 2, 3 and 4 are filled and shapes that
      // share an edge do not overlap.
      int from = static_cast<int>(std::ceil(xs[i] - 0.5)), to = static_cast<int>(std::ceil(xs[i + 1] - 0.5));
      FillDeviceRect(dc, RECT{from, y, to, y + 1}, brush);
    }
  }
}

}  // namespace

BOOL LineTo(HDC hdc, int x, int y) {
  if (pel::gdi::meta::Record(hdc, 0x213, {y, x})) return TRUE;
  auto dc = FindDC(hdc);
  if (!dc) return FALSE;
  Line(*dc, dc->s.pos.x, dc->s.pos.y, x, y);
  // The end point itself was not drawn; the next LineTo starts there and draws it, so joints are
  // not drawn twice.
  dc->s.pos = {x, y};
  return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
  if (points && count >= 2 && count < 16000 && pel::gdi::meta::Recording(hdc)) {
    // The record is the number of points followed by their coordinates, and here x does come
    // before y.
    std::vector<uint16_t> w{uint16_t(count)};
    for (int i = 0; i < count; ++i) w.push_back(uint16_t(int16_t(points[i].x))), w.push_back(uint16_t(int16_t(points[i].y)));
    return pel::gdi::meta::RecordWords(hdc, 0x325, w, nullptr, 0);
  }
  auto dc = FindDC(hdc);
  if (!dc || !points || count < 2) return FALSE;
  for (int i = 0; i + 1 < count; ++i) Line(*dc, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
  return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  if (pel::gdi::meta::Record(hdc, 0x41B, {bottom, right, top, left})) return TRUE;
  auto dc = FindDC(hdc);
  if (!dc) return FALSE;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // Rectangle(0,0,10,10) with a pen has its outline on rows and columns 0 and 9 and fills 1 to 8;
  // with a null pen it fills 0 to 8.
  bool outline = dc->s.pen && dc->s.pen->style != PS_NULL;
  // Without an outline the brush fills one pixel less to the right and bottom.
  RECT inside = outline ? RECT{left + 1, top + 1, right - 1, bottom - 1} : RECT{left, top, right - 1, bottom - 1};
  if (dc->s.brush) FillDeviceRect(*dc, inside, *dc->s.brush);
  if (outline && right - left >= 1 && bottom - top >= 1) {
    // Each side stops short of its end, where the next one begins. With a thin pen and a box of at
    // least two pixels each way no corner is drawn twice, so R2_XORPEN and R2_NOT leave no gaps
    // there.
    Line(*dc, left, top, right - 1, top);
    Line(*dc, right - 1, top, right - 1, bottom - 1);
    Line(*dc, right - 1, bottom - 1, left, bottom - 1);
    Line(*dc, left, bottom - 1, left, top);
  }
  return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
  if (points && count >= 2 && count < 16000 && pel::gdi::meta::Recording(hdc)) {
    std::vector<uint16_t> w{uint16_t(count)};
    for (int i = 0; i < count; ++i) w.push_back(uint16_t(int16_t(points[i].x))), w.push_back(uint16_t(int16_t(points[i].y)));
    return pel::gdi::meta::RecordWords(hdc, 0x324, w, nullptr, 0);
  }
  auto dc = FindDC(hdc);
  if (!dc || !points || count < 2) return FALSE;
  std::vector<POINT> pts(points, points + count);
  // The filling goes first so that the outline is drawn over its edge. The modulo below closes the
  // figure from the last point back to the first.
  if (dc->s.brush) FillPolygon(*dc, pts, *dc->s.brush);
  for (int i = 0; i < count; ++i) Line(*dc, pts[i].x, pts[i].y, pts[(i + 1) % count].x, pts[(i + 1) % count].y);
  return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  if (pel::gdi::meta::Record(hdc, 0x418, {bottom, right, top, left})) return TRUE;
  auto dc = FindDC(hdc);
  if (!dc) return FALSE;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // The ellipse inscribed in the box left..right-1, top..bottom-1, as a polygon of 64 sides.
  double cx = (left + right - 1) / 2.0, cy = (top + bottom - 1) / 2.0, rx = (right - left - 1) / 2.0,
         ry = (bottom - top - 1) / 2.0;
  std::vector<POINT> pts;
  for (int i = 0; i < 64; ++i) {
    // For a box 0 to 10 the centre and the radius are both 4.5, so the points run from 0 to 9 and
    // the right and bottom edges of the box stay free, as with Rectangle.
    double a = i * 2 * M_PI / 64;
    pts.push_back({static_cast<LONG>(std::lround(cx + rx * std::cos(a))), static_cast<LONG>(std::lround(cy + ry * std::sin(a)))});
  }
  if (dc->s.brush) FillPolygon(*dc, pts, *dc->s.brush);
  for (size_t i = 0; i < pts.size(); ++i) {
    POINT a = pts[i], b = pts[(i + 1) % pts.size()];
    Line(*dc, a.x, a.y, b.x, b.y);
  }
  return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  auto dc = FindDC(hdc);
  auto b = BrushOf(brush);
  // The brush may be a system colour index plus one, which BrushOf has resolved. An empty
  // rectangle draws nothing but still counts as success.
  if (!dc || !rect || !b) return 0;
  FillDeviceRect(*dc, *rect, *b);
  return 1;
}

int FrameRect(HDC hdc, const RECT* r, HBRUSH brush) {
  auto dc = FindDC(hdc);
  auto b = BrushOf(brush);
  if (!dc || !r || !b || IsRectEmpty(r)) return 0;
  // Four strips one pixel thick, drawn inside the rectangle. The corners are filled twice, which
  // does no harm because a fill simply overwrites.
  FillDeviceRect(*dc, {r->left, r->top, r->right, r->top + 1}, *b);
  FillDeviceRect(*dc, {r->left, r->bottom - 1, r->right, r->bottom}, *b);
  FillDeviceRect(*dc, {r->left, r->top, r->left + 1, r->bottom}, *b);
  FillDeviceRect(*dc, {r->right - 1, r->top, r->right, r->bottom}, *b);
  return 1;
}

namespace {

// The transfer behind BitBlt, StretchBlt and PatBlt: `src` may be null for pattern-only codes.
BOOL Transfer(DC& dest, int x, int y, int w, int h, const DC* src, const Bitmap* sb, int sx, int sy, int sw, int sh,
              DWORD rop) {
  if (!dest.bitmap) return FALSE;
  if (UsesSource(rop) && !sb) return FALSE;
  // A negative size means that the box extends to the left or upwards. Only a difference between
  // the signs of source and destination mirrors the picture; two negatives cancel out. This must
  // be worked out before the sizes are made positive below.
  bool flipX = (w < 0) != (sw < 0), flipY = (h < 0) != (sh < 0);
  // x = 10 with w = -4 becomes x = 6 with w = 4, the same columns 6 to 9.
  if (w < 0) x += w, w = -w;
  if (h < 0) y += h, h = -h;
  if (sw < 0) sx += sw, sw = -sw;
  if (sh < 0) sy += sh, sh = -sh;
  Bitmap& db = *dest.bitmap;
  const Brush* brush = dest.s.brush.get();
  std::vector<uint32_t> row(size_t(std::max(w, 0)));
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      int dx = x + i, dy = y + j, tx, ty;
      if (!Visible(dest, dx, dy, &tx, &ty)) continue;
      uint32_t s = 0;
      if (sb) {
        int ii = flipX ? w - 1 - i : i, jj = flipY ? h - 1 - j : j;
        // The source pixels this destination pixel covers; shrinking merges them by the mode.
        int x0 = sx + static_cast<int>(int64_t(ii) * sw / w), x1 = sx + static_cast<int>(int64_t(ii + 1) * sw / w);
        int y0 = sy + static_cast<int>(int64_t(jj) * sh / h), y1 = sy + static_cast<int>(int64_t(jj + 1) * sh / h);
        // When enlarging, several destination pixels share one source pixel and the range comes
        // out empty, so it is widened to one. From 2 to 4 columns, pixel 1 gets 0..1; from 8 to 4
        // columns it gets 2..4.
        if (x1 <= x0) x1 = x0 + 1;
        if (y1 <= y0) y1 = y0 + 1;
        int mode = src ? dest.s.stretch : COLORONCOLOR;
        // Only shrinking merges. BLACKONWHITE ANDs the covered pixels, so thin black lines
        // survive, and WHITEONBLACK ORs them to keep white ones; the other modes take the first
        // pixel and drop the rest.
        bool merge = (mode == BLACKONWHITE || mode == WHITEONBLACK) && (sw > w || sh > h);
        if (!merge) x1 = x0 + 1, y1 = y0 + 1;
        bool first = true;
        for (int yy = y0; yy < y1; ++yy)
          for (int xx = x0; xx < x1; ++xx) {
            // Pixels asked for outside the source bitmap read as white.
            uint32_t v = xx >= 0 && yy >= 0 && xx < sb->width && yy < sb->height
                             ? SourcePixel(*src, *sb, xx, yy, dest, db.bpp)
                             : (db.bpp == 1 ? 1 : 0xFFFFFF);
            s = first ? v : mode == BLACKONWHITE ? (s & v) : (s | v);
            first = false;
          }
      }
      uint32_t p = brush && brush->style != BS_NULL ? BrushPixel(dest, *brush, dx, dy) : 0;
      // Single bits are widened to full masks so that Rop3 can treat them like colours, then
      // narrowed to 0 or 1 again.
      if (db.bpp == 1) {
        p = p == 0xFFFFFF ? 1 : 0;
        uint32_t r = Rop3(rop, p ? 0xFFFFFF : 0, s ? 0xFFFFFF : 0, db.Get(tx, ty) ? 0xFFFFFF : 0);
        db.Put(tx, ty, r ? 1 : 0);
      } else {
        db.Put(tx, ty, Rop3(rop, p, s, db.Get(tx, ty)));
      }
    }
  }
  return TRUE;
}

// BitBlt's plain case, row by row: 32-bit to 32-bit, no stretch, a code that reads only the
// source and the destination. Answers false when the case is not plain (the general path runs).
// The source rectangle is read whole first, so a transfer within one surface sees the pixels
// as they were; source pixels off the surface read as white, as in the general path.
bool PlainTransfer(DC& dest, int x, int y, int w, int h, const DC& src, int sx, int sy, DWORD rop) {
  const Bitmap* sb = src.bitmap.get();
  Bitmap* db = dest.bitmap.get();
  if (w <= 0 || h <= 0 || !sb || !db || sb->bpp != 32 || db->bpp != 32 || !sb->pixels || !db->pixels) return false;
  if (rop != SRCCOPY && rop != SRCPAINT && rop != SRCAND && rop != SRCINVERT) return false;
  // The source is read from the bitmap directly, so its origin and viewport are added here; its
  // clip plays no part.
  sx += src.origin.x + src.s.viewport.x;
  sy += src.origin.y + src.s.viewport.y;
  std::vector<uint32_t> from(size_t(w) * h, 0xFFFFFF);
  for (int j = 0; j < h; ++j) {
    int yy = sy + j;
    if (yy < 0 || yy >= sb->height) continue;
    // The columns that lie on the source surface. With sx = -3, w = 10 and a source 5 wide, a is 3
    // and b is 8, so source columns 0 to 4 land in places 3 to 7 and the rest stays white.
    int a = std::max(0, -sx), b = std::min(w, sb->width - sx);
    if (a < b) memcpy(from.data() + size_t(j) * w + a, sb->pixels + size_t(yy) * sb->width + sx + a, size_t(b - a) * 4);
  }
  std::vector<std::pair<int, int>> spans;
  // Spans come as surface columns, while the copied block counts from 0 at x; the shift takes one
  // to the other.
  const int shift = dest.origin.x + dest.s.viewport.x + x;
  for (int j = 0; j < h; ++j) {
    VisibleSpans(dest, y + j, x, x + w, spans);
    uint32_t* row = db->pixels + size_t(y + j + dest.s.viewport.y + dest.origin.y) * db->width;
    const uint32_t* in = from.data() + size_t(j) * w - shift;
    for (auto [a, b] : spans)
      for (int i = a; i < b; ++i) {
        uint32_t v = in[i], d = row[i];
        row[i] = (rop == SRCCOPY ? v : rop == SRCPAINT ? (v | d) : rop == SRCAND ? (v & d) : (v ^ d)) & 0xFFFFFF;
      }
  }
  return true;
}

}  // namespace

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  auto dc = FindDC(hdc);
  // Codes that need a source are refused, since there is none to read.
  if (!dc || UsesSource(rop)) return FALSE;
  return Transfer(*dc, x, y, w, h, nullptr, nullptr, 0, 0, w, h, rop);
}

BOOL InvertRect(HDC hdc, const RECT* r) {
  if (!r) return FALSE;
  if (IsRectEmpty(r)) return TRUE;
  // DSTINVERT needs neither brush nor source, so calling this twice on the same rectangle restores
  // the picture.
  return PatBlt(hdc, r->left, r->top, r->right - r->left, r->bottom - r->top, DSTINVERT);
}

BOOL BitBlt(HDC dest, int x, int y, int w, int h, HDC source, int sx, int sy, DWORD rop) {
  return StretchBlt(dest, x, y, w, h, source, sx, sy, w, h, rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh, DWORD rop) {
  auto d = FindDC(dest);
  if (!d) return FALSE;
  // Pattern-only codes are dealt with before the source is looked up, so the source handle may be
  // null for them.
  if (!UsesSource(rop)) return Transfer(*d, x, y, w, h, nullptr, nullptr, 0, 0, sw, sh, rop);
  auto s = FindDC(source);
  if (!s || !s->bitmap || w == 0 || h == 0 || sw == 0 || sh == 0) return FALSE;
  if (sw == w && sh == h && PlainTransfer(*d, x, y, w, h, *s, sx, sy, rop)) return TRUE;
  // A copy, so that a transfer within one surface reads the pixels as they were.
  Bitmap copy = *s->bitmap;
  // Copying the struct also copies the pointer to the original's pixels. It has to be pointed at
  // the copy's own storage, or the transfer would still read what it is overwriting. Monochrome
  // bitmaps need no such step, as their pixels are copied with the struct.
  if (copy.bpp == 32) copy.own.assign(s->bitmap->pixels, s->bitmap->pixels + size_t(copy.width) * copy.height),
                      copy.pixels = copy.own.data();
  // Transfer reads the source by surface position, so origin and viewport are added here, while
  // the destination gets its own through Visible.
  int ox = s->origin.x + s->s.viewport.x, oy = s->origin.y + s->s.viewport.y;
  return Transfer(*d, x, y, w, h, s.get(), &copy, sx + ox, sy + oy, sw, sh, rop);
}

namespace {

// A DIB's pixels as a top-down surface; null for a form not handled or a short buffer.
std::shared_ptr<Bitmap> FromDIB(const void* bits, const BITMAPINFO* info, size_t maxRows = SIZE_MAX) {
  if (!bits || !info) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biCompression != BI_RGB ||
      h.biWidth > 32768 || h.biHeight < -32768 || h.biHeight > 32768)
    return nullptr;
  int bpp = h.biBitCount, w = h.biWidth, rows = std::abs(h.biHeight);
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return nullptr;
  // DIB rows are padded to four bytes: 5 pixels of 24 bits are 120 bits and take 16 bytes.
  size_t stride = ((size_t(w) * bpp + 31) / 32) * 4;
  // A count of 0 stands for a full table, and a count larger than the depth can address is cut to
  // that. Pixels whose index is past the table become black below.
  int colors = bpp <= 8 ? (h.biClrUsed ? static_cast<int>(std::min<DWORD>(h.biClrUsed, 1u << bpp)) : 1 << bpp) : 0;
  const RGBQUAD* pal = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + h.biSize);
  auto out = NewBitmap(w, rows, 32);
  if (!out) return nullptr;
  auto* p = static_cast<const BYTE*>(bits);
  for (int y = 0; y < rows && size_t(y) < maxRows; ++y) {
    // A positive height means that the bottom row is stored first, so rows are taken from the end;
    // a negative height is already top-down.
    const BYTE* line = p + stride * size_t(h.biHeight > 0 ? rows - 1 - y : y);
    for (int x = 0; x < w; ++x) {
      uint32_t v;
      if (bpp == 32) {
        // The bytes are blue, green, red; together they make 0x00RRGGBB, and the fourth byte is
        // ignored.
        v = line[x * 4] | (line[x * 4 + 1] << 8) | (line[x * 4 + 2] << 16);
      } else if (bpp == 24) {
        v = line[x * 3] | (line[x * 3 + 1] << 8) | (line[x * 3 + 2] << 16);
      } else {
        // The left one of two 4-bit pixels is the high half of the byte, and the leftmost of eight
        // 1-bit pixels is the highest bit.
        int index = bpp == 8 ? line[x] : bpp == 4 ? (line[x / 2] >> (x % 2 ? 0 : 4)) & 15 : (line[x / 8] >> (7 - x % 8)) & 1;
        v = index < colors ? (pal[index].rgbBlue | (pal[index].rgbGreen << 8) | (pal[index].rgbRed << 16)) : 0;
      }
      out->Put(x, y, v);
    }
  }
  return out;
}

}  // namespace

namespace {
// The header, colour table and rows of an uncompressed DIB as one record.
int RecordStretchDIB(HDC hdc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                     const BITMAPINFO* info, DWORD rop) {
  if (!info || !bits) return 0;
  const BITMAPINFOHEADER& bh = info->bmiHeader;
  int bpp = bh.biBitCount;
  if (bh.biSize < 40 || bh.biSize > 124 || bh.biWidth <= 0 || bh.biWidth > 32767 || bh.biHeight == 0 ||
      bh.biHeight < -32767 || bh.biHeight > 32767 || bh.biCompression != BI_RGB ||
      (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32))
    return 0;
  size_t colours = bpp <= 8 ? (bh.biClrUsed && bh.biClrUsed <= (1u << bpp) ? bh.biClrUsed : (1u << bpp)) : 0;
  size_t head = bh.biSize + colours * 4;
  size_t rows = ((size_t(bh.biWidth) * bpp + 31) / 32) * 4 * size_t(std::abs(bh.biHeight));
  if (head + rows > 0x7FFFFF00) return 0;
  // Header and colour table come from `info` and the rows from `bits`, which may lie apart in
  // memory; the record needs them as one block.
  std::vector<uint8_t> dib(head + rows);
  std::memcpy(dib.data(), info, head);
  std::memcpy(dib.data() + head, bits, rows);
  auto w16 = [](int v) { return uint16_t(int16_t(std::clamp(v, -32768, 32767))); };
  std::vector<uint16_t> words = {uint16_t(rop & 0xFFFF), uint16_t(rop >> 16), DIB_RGB_COLORS, w16(sh), w16(sw),
                                 w16(sy), w16(sx), w16(h), w16(w), w16(y), w16(x)};
  return pel::gdi::meta::RecordWords(hdc, 0xF43, words, dib.data(), dib.size()) ? sh : 0;
}
}  // namespace

int StretchDIBits(HDC hdc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* info, UINT, DWORD rop) {
  if (pel::gdi::meta::Recording(hdc)) return RecordStretchDIB(hdc, x, y, w, h, sx, sy, sw, sh, bits, info, rop);
  auto d = FindDC(hdc);
  auto src = FromDIB(bits, info);
  if (!d || !src) return 0;
  // Source rows count from the bottom of the DIB.
  int top = src->height - sy - sh;
  // Transfer asks the source DC for its background colour when the destination is monochrome. With
  // white set here, white pixels of the DIB become 1 and all others 0.
  DC plain;
  plain.s.bk = 0xFFFFFF;
  if (!Transfer(*d, x, y, w, h, &plain, src.get(), sx, top, sw, sh, rop)) return 0;
  return sh;
}

int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT, UINT scans, const void* bits,
                      const BITMAPINFO* info, UINT usage) {
  if (!info || scans == 0) return 0;
  return StretchDIBits(hdc, x, y, static_cast<int>(w), static_cast<int>(h), sx, sy, static_cast<int>(w),
                       static_cast<int>(h), bits, info, usage, SRCCOPY)
             ? static_cast<int>(scans)
             : 0;
}

BOOL DrawFocusRect(HDC hdc, const RECT* r) {
  auto dc = FindDC(hdc);
  if (!dc || !r || IsRectEmpty(r) || !dc->bitmap) return FALSE;
  // Every other pixel of the outline, inverted.
  auto dot = [&](int x, int y) {
    int sx, sy;
    // Only pixels whose coordinates add up to an even number are touched. Inverting means that a
    // second call with the same rectangle removes the dots.
    if (((x + y) & 1) || !Visible(*dc, x, y, &sx, &sy)) return;
    dc->bitmap->Put(sx, sy, ~dc->bitmap->Get(sx, sy) & (dc->bitmap->bpp == 1 ? 1 : 0xFFFFFF));
  };
  for (int x = r->left; x < r->right; ++x) dot(x, r->top), dot(x, r->bottom - 1);
  // The corners belong to the horizontal runs; visiting them here again would invert them back.
  for (int y = r->top + 1; y < r->bottom - 1; ++y) dot(r->left, y), dot(r->right - 1, y);
  return TRUE;
}

BOOL DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags) {
  auto dc = FindDC(hdc);
  if (!dc || !rect) return FALSE;
  RECT r = *rect;
  // Draws one ring a pixel thick and shrinks r by the sides it drew, so the second call lands just
  // inside the first. Bottom and right come after top and left and therefore win the corners they
  // share.
  auto side = [&](COLORREF topLeft, COLORREF bottomRight) {
    Brush tl, br;
    tl.color = topLeft;
    br.color = bottomRight;
    if (flags & BF_TOP) FillDeviceRect(*dc, {r.left, r.top, r.right, r.top + 1}, tl);
    if (flags & BF_LEFT) FillDeviceRect(*dc, {r.left, r.top, r.left + 1, r.bottom}, tl);
    if (flags & BF_BOTTOM) FillDeviceRect(*dc, {r.left, r.bottom - 1, r.right, r.bottom}, br);
    if (flags & BF_RIGHT) FillDeviceRect(*dc, {r.right - 1, r.top, r.right, r.bottom}, br);
    if (flags & BF_TOP) ++r.top;
    if (flags & BF_LEFT) ++r.left;
    if (flags & BF_BOTTOM) --r.bottom;
    if (flags & BF_RIGHT) --r.right;
  };
  if (edge & BDR_RAISEDOUTER) side(GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
  else if (edge & BDR_SUNKENOUTER) side(GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHILIGHT));
  if (edge & BDR_RAISEDINNER) side(GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DSHADOW));
  else if (edge & BDR_SUNKENINNER) side(GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
  // Gives the caller what is left inside the edge: {0,0,20,20} with EDGE_SUNKEN and all four sides
  // comes back as {2,2,18,18}.
  if (flags & BF_ADJUST) *rect = r;
  return TRUE;
}

// ---- regions and clipping

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto r = std::make_shared<Region>();
  // The corners may come in any order. An empty rectangle gives a valid region that holds no
  // rectangles.
  RECT rc{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  if (!IsRectEmpty(&rc)) r->rects.push_back(rc);
  return static_cast<HRGN>(Insert(r));
}

HRGN CreateRectRgnIndirect(const RECT* r) { return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr; }

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  auto d = FindAs<Region>(dest, Kind::Region), ra = FindAs<Region>(a, Kind::Region);
  auto rb = FindAs<Region>(b, Kind::Region);
  if (!d || !ra || (mode != RGN_COPY && !rb)) return RGN_ERROR;
  // The result is built apart from the inputs, so the destination may be one of the two source
  // regions.
  std::vector<RECT> out;
  if (mode == RGN_COPY) {
    out = ra->rects;
  } else if (mode == RGN_AND) {
    for (auto& r : rb->rects)
      for (auto& piece : Intersect(ra->rects, r)) out.push_back(piece);
  } else if (mode == RGN_DIFF || mode == RGN_OR) {
    out = ra->rects;
    // For a union, b is first cut out of a and then added whole, so the rectangles do not overlap.
    for (auto& r : rb->rects) out = Exclude(out, r);
    if (mode == RGN_OR) out.insert(out.end(), rb->rects.begin(), rb->rects.end());
  } else {
    return RGN_ERROR;
  }
  d->rects = out;
  // Only a copy keeps the exact polygon; after any other operation it would no longer fit, and the
  // rectangles alone describe the region.
  if (mode == RGN_COPY) {
    d->polygon = ra->polygon;
    d->fillMode = ra->fillMode;
  } else {
    d->polygon.clear();
  }
  return Complexity(out);
}

BOOL PtInRegion(HRGN region, int x, int y) {
  auto r = FindAs<Region>(region, Kind::Region);
  if (!r) return FALSE;
  // A polygon region is tested by its outline, ahead of its rectangles.
  if (!r->polygon.empty()) return PolygonHoldsPixel(r->polygon, r->fillMode, x, y) ? TRUE : FALSE;
  POINT p{x, y};
  for (auto& rc : r->rects)
    if (PtInRect(&rc, p)) return TRUE;
  return FALSE;
}

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush) {
  auto r = FindAs<Region>(region, Kind::Region);
  auto dc = FindDC(hdc);
  auto b = BrushOf(brush);
  if (!r || !dc || !b) return FALSE;
  for (const RECT& rc : r->rects) FillDeviceRect(*dc, rc, *b);
  return TRUE;
}

int GetRgnBox(HRGN region, LPRECT rect) {
  auto r = FindAs<Region>(region, Kind::Region);
  if (!r || !rect) return RGN_ERROR;
  // UnionRect ignores empty rectangles, so starting from an empty one gives the exact box. An
  // empty region leaves it at zeros and answers NULLREGION.
  SetRectEmpty(rect);
  for (auto& rc : r->rects) UnionRect(rect, rect, &rc);
  return Complexity(r->rects);
}

int SelectClipRgn(HDC hdc, HRGN region) {
  auto dc = FindDC(hdc);
  if (!dc) return RGN_ERROR;
  if (!region) {
    dc->s.clip.reset();
    if (dc->window) {  // a window DC keeps its window's bounds
      return SIMPLEREGION;
    }
    return SIMPLEREGION;
  }
  auto r = FindAs<Region>(region, Kind::Region);
  if (!r) return RGN_ERROR;
  // The rectangles are copied, so the region can be changed or deleted afterwards. They are used
  // as they stand, without the viewport shift that IntersectClipRect and ExcludeClipRect apply.
  std::vector<RECT> clip = r->rects;
  if (dc->window) {
    // Region coordinates are the DC's; the window's own bounds still hold.
    std::vector<RECT> bounded;
    // Each piece of the region is cut by the clip in force, so on a window DC a region can narrow
    // the clip but not widen it.
    for (auto& w : ClipOrWhole(*dc))
      for (auto& piece : Intersect(clip, w)) bounded.push_back(piece);
    clip = bounded;
  }
  dc->s.clip = clip;
  return Complexity(clip);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = FindDC(hdc);
  if (!dc) return RGN_ERROR;
  // The arguments are logical; adding the viewport brings them to the coordinates the clip is
  // stored in. Moving the viewport later does not move the clip.
  RECT r{left + dc->s.viewport.x, top + dc->s.viewport.y, right + dc->s.viewport.x, bottom + dc->s.viewport.y};
  dc->s.clip = Exclude(ClipOrWhole(*dc), r);
  return Complexity(*dc->s.clip);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = FindDC(hdc);
  if (!dc) return RGN_ERROR;
  RECT r{left + dc->s.viewport.x, top + dc->s.viewport.y, right + dc->s.viewport.x, bottom + dc->s.viewport.y};
  // The clip can only shrink here. A rectangle that misses it leaves an empty list, and nothing is
  // drawn from then on.
  dc->s.clip = Intersect(ClipOrWhole(*dc), r);
  return Complexity(*dc->s.clip);
}

int GetClipBox(HDC hdc, LPRECT rect) {
  auto dc = FindDC(hdc);
  if (!dc || !rect) return RGN_ERROR;
  auto clip = ClipOrWhole(*dc);
  SetRectEmpty(rect);
  for (auto& r : clip) UnionRect(rect, rect, &r);
  // Takes the viewport off again, so the box is in the logical coordinates that drawing calls use.
  OffsetRect(rect, -dc->s.viewport.x, -dc->s.viewport.y);
  return Complexity(clip);
}

int GetDeviceCaps(HDC hdc, int index) {
  // A null DC is allowed and gets the screen's answers; only a DC with print data is asked as a
  // printer.
  if (auto dc = hdc ? FindDC(hdc) : nullptr; dc && dc->print) return PrinterCaps(*dc, index);
  switch (index) {
    case BITSPIXEL: return 32;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
  }
}

// ---- system colours

namespace {

constexpr int kSysColorCount = COLOR_INFOBK + 1;

// The Windows 95 defaults; SetSysColors changes them for the process.
COLORREF* SysColors() {
  // One array for the whole process; hold SysColorLock while reading or writing through the
  // pointer.
  static COLORREF colors[kSysColorCount] = {
      RGB(192, 192, 192), RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(128, 128, 128), RGB(192, 192, 192),
      RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
      RGB(192, 192, 192), RGB(192, 192, 192), RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255),
      RGB(192, 192, 192), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(192, 192, 192),
      RGB(255, 255, 255), RGB(0, 0, 0),       RGB(223, 223, 223), RGB(0, 0, 0),       RGB(255, 255, 225)};
  return colors;
}

// Its own lock: GetSysColor is called while the object table's lock is held.
std::mutex& SysColorLock() {
  static auto* m = new std::mutex;
  return *m;
}

}  // namespace

DWORD GetSysColor(int index) {
  if (index < 0 || index >= kSysColorCount) return 0;
  std::lock_guard<std::mutex> guard(SysColorLock());
  return SysColors()[index];
}

BOOL SetSysColors(int count, const INT* indices, const COLORREF* colors) {
  if (count < 0 || (count > 0 && (!indices || !colors))) return FALSE;
  // All indices are checked before the first colour is written, so a bad entry leaves the whole
  // table unchanged.
  for (int i = 0; i < count; ++i)
    if (indices[i] < 0 || indices[i] >= kSysColorCount) return FALSE;
  {
    std::lock_guard<std::mutex> guard(SysColorLock());
    for (int i = 0; i < count; ++i) SysColors()[indices[i]] = colors[i] & 0xFFFFFF;
  }
  // The handles are gathered under the table lock and the brushes changed after it, because
  // BrushOf takes that lock itself. Brushes are recoloured in place, so handles already given out,
  // and DCs that have them selected, use the new colour.
  std::vector<std::pair<HBRUSH, COLORREF>> brushes;
  {
    std::lock_guard<std::mutex> guard(Lock());
    for (int i = 0; i < count; ++i) {
      auto it = T().sysBrushes.find(indices[i]);
      if (it != T().sysBrushes.end()) brushes.emplace_back(it->second, colors[i] & 0xFFFFFF);
    }
  }
  for (auto& [h, c] : brushes)
    if (auto b = BrushOf(h)) b->color = c;
  return TRUE;
}

HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index > COLOR_INFOBK) return nullptr;
  {
    std::lock_guard<std::mutex> guard(Lock());
    auto it = T().sysBrushes.find(index);
    if (it != T().sysBrushes.end()) return it->second;
  }
  auto b = std::make_shared<Brush>();
  b->color = GetSysColor(index);
  // The brush is shared by everyone who asks for this colour, so DeleteObject must leave it in
  // place.
  b->stock = true;
  HBRUSH h = static_cast<HBRUSH>(Insert(b));
  std::lock_guard<std::mutex> guard(Lock());
  return T().sysBrushes.emplace(index, h).first->second;
}

namespace {

// The default procedure's WM_ERASEBKGND: the class brush over the client area.
LRESULT EraseWithClassBrush(HWND hwnd, HDC dc) {
  auto brush = reinterpret_cast<HBRUSH>(GetClassLongPtrA(hwnd, GCL_HBRBACKGROUND));
  // 0 says that nothing was erased; when it comes back as the answer to WM_ERASEBKGND, BeginPaint
  // leaves fErase set.
  if (!brush || !dc) return 0;
  RECT r;
  GetClientRect(hwnd, &r);
  // The class brush may be a colour index plus one, which FillRect resolves. The DC's clip limits
  // the fill to the part being painted.
  return FillRect(dc, &r, brush);
}

// The default procedure's WM_PAINT: nothing drawn but the frame and the background.
void PaintDefault(HWND hwnd) {
  // BeginPaint does all the work, as it paints a due frame and sends the erase message; EndPaint
  // then releases the DC, which reports the surface to the display.
  PAINTSTRUCT ps;
  if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
  else ValidateRect(hwnd, nullptr);
}

// Hooks both defaults into the window layer when the library loads, so that layer needs no direct
// call into the drawing code.
struct InstallEraser {
  InstallEraser() {
    pel::user::SetEraseHandler(EraseWithClassBrush);
    pel::user::SetDefaultPaintHandler(PaintDefault);
  }
} g_installEraser;

}  // namespace
