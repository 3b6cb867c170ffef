// The glyph interface over the layer's GDI: layout coordinates are mapped onto the bound
// device context, and the objects are the GDI's own pens, brushes and fonts.
#include "paintkit/glyph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "gdi/owned.h"
#include "win32/codepage.h"

namespace {

// Starts at 1 because KindOf answers 0 for an unknown handle; the values also index
// Glyph::selected, whose slot 0 stays unused.
enum Kind { kPen = 1, kBrush = 2, kFont = 3 };

// State kept beside each PKCTX. The default mapping makes 100 layout units one millimetre, so 2540
// units are 96 pixels at 96 dpi.
struct Glyph {
  HDC dc = nullptr;
  int saved = 0;
  bool enabled = true;
  PKMapping mapping{100, 1, 100, 1, 4, {0, 0, 0}};
  int scaleNum = 1, scaleDen = 1;  // the page factor over the mapping
  POINT origin{0, 0};
  RECT output{0, 0, 0, 0};
  bool hasOutput = false;
  int textMode = PKG_TEXT_BASELINE;
  PKFontDesc font{};
  PKDrawRecord draw{};
  PKGOBJ selected[4] = {};  // by kind
  POINT brushOrigin{0, 0};
};

std::mutex g_lock;
std::map<PKCTX, Glyph> g_glyphs;
std::map<PKGOBJ, Kind> g_objects;  // the objects made here, by kind

// The context's state, or null for a context not made by ordinal 1. Callers run on the
// thread of their document: the lock only guards the tables.
Glyph* Find(PKCTX ctx) {
  // The returned pointer outlives the lock: map entries do not move when others are added or
  // erased, so it holds until PKG_DestroyContext erases this one.
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = g_glyphs.find(ctx);
  return it == g_glyphs.end() ? nullptr : &it->second;
}

int KindOf(PKGOBJ o) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = g_objects.find(o);
  return it == g_objects.end() ? 0 : it->second;
}

// Registers a new GDI object. Only registered handles pass PKG_SelectObject and PKG_DeleteObject;
// a null from a failed creation passes through unregistered, and the caller turns it into 0.
PKGOBJ Keep(PKGOBJ o, Kind k) {
  if (!o) return nullptr;
  std::lock_guard<std::mutex> guard(g_lock);
  g_objects[o] = k;
  return o;
}

void DefaultFont(PKFontDesc* f) {
  std::memset(f, 0, sizeof *f);
  // 10 / 72 inch times 2540 is 352.8. The negative sign asks GDI for the character height instead
  // of the cell height.
  f->font.lfHeight = -353;  // 10 pt in HIMETRIC
  f->font.lfWeight = FW_NORMAL;
  f->font.lfCharSet = SHIFTJIS_CHARSET;
  f->font.lfPitchAndFamily = 2;  // variable pitch
  const char16_t face[] = u"ＭＳ Ｐゴシック";
  std::memcpy(f->font.lfFaceName, face, sizeof face);
  f->pointSize = 100;
}

// Device pixels per layout unit on each axis.
double Scale(const Glyph& g, bool y) {
  int layout = y ? g.mapping.layoutY : g.mapping.layoutX, device = y ? g.mapping.deviceY : g.mapping.deviceX;
  if (layout <= 0 || device <= 0) return 1.0;
  // Without a bound device the scale assumes 96 dpi, so sizes worked out before PKG_BindDC can
  // differ from those on a printer.
  double dpi = g.dc ? GetDeviceCaps(g.dc, y ? LOGPIXELSY : LOGPIXELSX) : 96;
  if (dpi <= 0) dpi = 96;
  double perUnit = 1.0;  // device pixels per unit of the mode
  switch (g.mapping.mode) {
    case 2: perUnit = dpi; break;
    case 3: perUnit = dpi / 2.54; break;
    case 4: perUnit = dpi / 25.4; break;
    default: break;
  }
  // The product starts from a double, so no step is an integer division. At 600 dpi the default
  // mapping gives 600 / 25.4 / 100, about 0.236 pixels a unit; a page factor of 1/2 halves that.
  return perUnit * device / layout * g.scaleNum / g.scaleDen;
}

// The origin is taken off in layout units before scaling, and the output corner is added in pixels
// after it. At 96 dpi with the default mapping, x 2540 and an output left of 10 give 106. Shapes
// sharing a layout coordinate round to the same pixel, so they meet without a gap.
POINT ToDevice(const Glyph& g, int x, int y) {
  double kx = Scale(g, false), ky = Scale(g, true);
  return {LONG(std::lround((double(x) - g.origin.x) * kx)) + (g.hasOutput ? g.output.left : 0),
          LONG(std::lround((double(y) - g.origin.y) * ky)) + (g.hasOutput ? g.output.top : 0)};
}

// Reverses ToDevice only to the nearest pixel: at 96 dpi a pixel is about 26 default units, so
// layout 10 goes to pixel 0 and comes back as 0.
POINT ToLayout(const Glyph& g, int x, int y) {
  double kx = Scale(g, false), ky = Scale(g, true);
  return {LONG(std::lround((double(x) - (g.hasOutput ? g.output.left : 0)) / kx)) + g.origin.x,
          LONG(std::lround((double(y) - (g.hasOutput ? g.output.top : 0)) / ky)) + g.origin.y};
}

RECT DeviceRect(const Glyph& g, int l, int t, int r, int b) {
  // Each corner is mapped by itself and then sorted, so callers may pass the edges in either
  // order.
  POINT a = ToDevice(g, l, t), c = ToDevice(g, r, b);
  return {std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
}

// Runs `draw` (Glyph&, HDC) -> bool on the bound device: 0 when nothing is bound, 1 without
// drawing while drawing is off.
template <typename F>
int Draw(PKCTX ctx, F&& draw) {
  Glyph* g = Find(ctx);
  // Tested before the drawing switch, so an unbound context fails even while drawing is off.
  if (!g || !g->dc) return 0;
  if (!g->enabled) return 1;
  return draw(*g, g->dc) ? 1 : 0;
}

int FillPoints(PKCTX ctx, const POINT* pts, int count) {
  if (!pts || count < 3 || count > 100000) return 0;
  return Draw(ctx, [&](Glyph& g, HDC dc) {
    std::vector<POINT> dev(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) dev[size_t(i)] = ToDevice(g, pts[i].x, pts[i].y);
    // The null pen suppresses the outline; the fill comes from the brush PKG_SelectObject put into
    // the device context. The earlier pen is put back for later lines.
    HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
    BOOL done = Polygon(dc, dev.data(), count);
    SelectObject(dc, pen);
    return done != 0;
  });
}

}  // namespace

PKCTX PKG_CreateContext(int) {
  // The paintkit context is created first because its handle is the key of the glyph table.
  PKCTX ctx = PK_CreateContext(nullptr);
  if (!ctx) return nullptr;
  Glyph g;
  DefaultFont(&g.font);
  g.draw.color = RGB(0, 0, 0);
  g.draw.back = RGB(255, 255, 255);
  g.draw.size = 353;
  std::lock_guard<std::mutex> guard(g_lock);
  g_glyphs[ctx] = g;
  return ctx;
}

int PKG_DestroyContext(PKCTX ctx) {
  if (!Find(ctx)) return 0;
  // Must come before the erase, since it finds the bound device through the table, and outside the
  // lock, since Find takes the same non-recursive mutex. Its 0 for an unbound context does not
  // matter here.
  PKG_ReleaseDC(ctx);
  {
    std::lock_guard<std::mutex> guard(g_lock);
    g_glyphs.erase(ctx);
  }
  PK_DestroyContext(ctx);
  return 1;
}

int PKG_IsUsable(PKCTX ctx) {
  Glyph* g = Find(ctx);
  return g && g->dc ? 1 : 0;
}

int PKG_BindDC(PKCTX ctx, HDC dc) {
  Glyph* g = Find(ctx);
  // A context holds one device at a time: a second bind is refused until PKG_ReleaseDC.
  if (!g || !dc || g->dc) return 0;
  int saved = SaveDC(dc);
  if (!saved || !PK_Attach(ctx, dc)) return 0;
  g->dc = dc;
  g->saved = saved;
  return 1;
}

int PKG_ReleaseDC(PKCTX ctx) {
  Glyph* g = Find(ctx);
  if (!g || !g->dc) return 0;
  // Restoring to the saved level also puts back the pen, brush and font from before the bind. That
  // is why the selection table is emptied below: its objects are no longer in the device.
  RestoreDC(g->dc, g->saved);
  PK_Detach(ctx);
  g->dc = nullptr;
  g->saved = 0;
  std::fill(std::begin(g->selected), std::end(g->selected), nullptr);
  return 1;
}

int PKG_EnableDrawing(PKCTX ctx, int on) {
  Glyph* g = Find(ctx);
  if (!g) return 0;
  g->enabled = on != 0;
  return 1;
}

int PKG_ResetOrigin(PKCTX ctx, int, int, int) {
  Glyph* g = Find(ctx);
  if (!g) return 0;
  g->origin = {0, 0};
  return 1;
}

int PKG_SetOrigin(PKCTX ctx, int x, int y, int, int, int) {
  Glyph* g = Find(ctx);
  if (!g) return 0;
  g->origin = {x, y};
  return 1;
}

int PKG_SetMapping(PKCTX ctx, const PKMapping* m) {
  Glyph* g = Find(ctx);
  // Positive ratios keep Scale above zero, which ToLayout depends on because it divides by it.
  if (!g || !m || m->layoutX <= 0 || m->deviceX <= 0 || m->layoutY <= 0 || m->deviceY <= 0 || m->mode < 1 ||
      m->mode > 4)
    return 0;
  g->mapping = *m;
  return 1;
}

int PKG_ScalePage(PKCTX ctx, int numerator, int denominator) {
  Glyph* g = Find(ctx);
  if (!g || numerator <= 0 || denominator <= 0) return 0;
  // The factor replaces the earlier one and does not build up: 1/2 set twice still draws at half
  // size.
  g->scaleNum = numerator;
  g->scaleDen = denominator;
  return 1;
}

int PKG_SetOutput(PKCTX ctx, int x, int y, int width, int height, int) {
  Glyph* g = Find(ctx);
  if (!g || width < 0 || height < 0) return 0;
  g->output = {x, y, x + width, y + height};
  g->hasOutput = true;
  // The clip belongs to the device state saved by PKG_BindDC, so PKG_ReleaseDC undoes it.
  if (g->dc) IntersectClipRect(g->dc, g->output.left, g->output.top, g->output.right, g->output.bottom);
  return 1;
}

int PKG_GetOutput(PKCTX ctx, int frame[4]) {
  Glyph* g = Find(ctx);
  // Before the first PKG_SetOutput this succeeds with four zeros.
  if (!g || !frame) return 0;
  frame[0] = g->output.left;
  frame[1] = g->output.top;
  frame[2] = g->output.right - g->output.left;
  frame[3] = g->output.bottom - g->output.top;
  return 1;
}

int PKG_LayoutToDevice(PKCTX ctx, const POINT* in, POINT* out) {
  Glyph* g = Find(ctx);
  if (!g || !in || !out) return 0;
  *out = ToDevice(*g, in->x, in->y);
  return 1;
}

int PKG_DeviceToLayout(PKCTX ctx, const POINT* in, POINT* out) {
  Glyph* g = Find(ctx);
  if (!g || !in || !out) return 0;
  *out = ToLayout(*g, in->x, in->y);
  return 1;
}

int PKG_SelectObject(PKCTX ctx, PKGOBJ object, PKGOBJ* previous) {
  Glyph* g = Find(ctx);
  int kind = KindOf(object);
  if (!g || !g->dc || !kind) return 0;
  HGDIOBJ old = SelectObject(g->dc, object);
  if (!old) return 0;
  // An object selected through this context is reported first; otherwise it is the one GDI found
  // in the device, such as its default pen.
  if (previous) *previous = g->selected[kind] ? g->selected[kind] : old;
  g->selected[kind] = object;
  return 1;
}

int PKG_GetSelected(PKCTX ctx, int kind, PKGOBJ* out) {
  Glyph* g = Find(ctx);
  // Only selections made through PKG_SelectObject since the bind count; the device's own defaults
  // answer 0.
  if (!g || !out || kind < 1 || kind > 3 || !g->selected[kind]) return 0;
  *out = g->selected[kind];
  return 1;
}

int PKG_DeleteObject(PKCTX ctx, PKGOBJ object) {
  int kind = KindOf(object);
  if (!Find(ctx) || !kind) return 0;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    // Objects are not tied to the context that made them, so every context is searched. GDI does
    // not delete an object still selected in a device, hence the stock replacement of the same
    // kind.
    for (auto& [c, g] : g_glyphs) {
      if (g.selected[kind] != object) continue;
      if (g.dc) SelectObject(g.dc, GetStockObject(kind == kPen ? BLACK_PEN : kind == kBrush ? WHITE_BRUSH : SYSTEM_FONT));
      g.selected[kind] = nullptr;
    }
    // The handle leaves the table before GDI frees it, so a later call with it is refused by
    // KindOf.
    g_objects.erase(object);
  }
  return DeleteObject(object) ? 1 : 0;
}

int PKG_SolidBrush(PKCTX ctx, const PKBrushRecord* r, PKGOBJ* out) {
  // The context only has to exist; a brush needs no bound device and no scale.
  if (!Find(ctx) || !r || !out) return 0;
  *out = Keep(CreateSolidBrush(r->color & 0xFFFFFF), kBrush);
  return *out ? 1 : 0;
}

int PKG_PatternBrush(PKCTX ctx, const PKBrushRecord* r, PKGOBJ* out) {
  if (!Find(ctx) || !r || !out) return 0;
  HBRUSH brush = nullptr;
  if (r->hatch >= HS_HORIZONTAL && r->hatch <= HS_DIAGCROSS) {
    brush = CreateHatchBrush(r->hatch, r->color & 0xFFFFFF);
  } else if (r->hatch == -1 && r->bits && r->width > 0 && r->height > 0 && r->width <= 256 && r->height <= 256) {
    // The bitmap is only a source: it is freed at the end of this block, and the brush lives on
    // without it.
    const pel::gdi::UniqueBitmap bits(CreateBitmap(r->width, r->height, 1, 1, r->bits));
    if (bits) brush = CreatePatternBrush(bits.get());
  }
  *out = Keep(brush, kBrush);
  return *out ? 1 : 0;
}

int PKG_Pen(PKCTX ctx, const PKGPenRecord* r, PKGOBJ* out) {
  Glyph* g = Find(ctx);
  if (!g || !r || !out || r->width < 0) return 0;
  // The width is fixed in pixels now, with the present mapping and device; later changes do not
  // resize the pen. At 96 dpi with the default mapping, 100 units become 4 pixels, and 10 units
  // round to 0 and are raised to 1.
  int width = std::max(1, int(std::lround(r->width * Scale(*g, false))));
  *out = Keep(CreatePen(r->style, width, r->color & 0xFFFFFF), kPen);
  return *out ? 1 : 0;
}

int PKG_BeginPatternFill(PKCTX ctx) {
  Glyph* g = Find(ctx);
  if (!g || !g->dc) return 0;
  // Layout (0, 0) moves with the origin and output, so the pattern stays fixed to the content. The
  // earlier brush origin has a single slot, so each begin needs its end before the next begin.
  POINT at = ToDevice(*g, 0, 0);
  SetBrushOrgEx(g->dc, at.x, at.y, &g->brushOrigin);
  return 1;
}

int PKG_EndPatternFill(PKCTX ctx) {
  Glyph* g = Find(ctx);
  if (!g || !g->dc) return 0;
  SetBrushOrgEx(g->dc, g->brushOrigin.x, g->brushOrigin.y, nullptr);
  return 1;
}

int PKG_FillRect(PKCTX ctx, int l, int t, int r, int b) {
  return Draw(ctx, [&](Glyph& g, HDC dc) {
    RECT d = DeviceRect(g, l, t, r, b);
    HBRUSH brush = static_cast<HBRUSH>(g.selected[kBrush]);
    // FillRect leaves out the right and bottom edges, so neighbouring rectangles do not overlap.
    // White stands in when no brush was selected through the context.
    return FillRect(dc, &d, brush ? brush : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))) != 0;
  });
}

int PKG_FillPolygon(PKCTX ctx, const POINT* points, int count, int) { return FillPoints(ctx, points, count); }

int PKG_FillTriangle(PKCTX ctx, int x1, int y1, int x2, int y2, int x3, int y3, int, int, int, int, int) {
  const POINT pts[3] = {{x1, y1}, {x2, y2}, {x3, y3}};
  return FillPoints(ctx, pts, 3);
}

int PKG_Line(PKCTX ctx, int x1, int y1, int x2, int y2) {
  return Draw(ctx, [&](Glyph& g, HDC dc) {
    POINT a = ToDevice(g, x1, y1), b = ToDevice(g, x2, y2);
    // LineTo stops short of the end point, so the last pixel is not drawn.
    return MoveToEx(dc, a.x, a.y, nullptr) && LineTo(dc, b.x, b.y);
  });
}

int PKG_Frame(PKCTX ctx, int l, int t, int r, int b, int) {
  return Draw(ctx, [&](Glyph& g, HDC dc) {
    RECT d = DeviceRect(g, l, t, r, b);
    // The null brush leaves the inside untouched while the selected pen draws the outline.
    HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    BOOL done = Rectangle(dc, d.left, d.top, d.right, d.bottom);
    SelectObject(dc, brush);
    return done != 0;
  });
}

int PKG_CreateFont(PKCTX ctx, const PKGlyphStyle* style, PKGOBJ* out) {
  Glyph* g = Find(ctx);
  if (!g || !style || !out) return 0;
  const LOGFONTW& w = style->font.font;
  LOGFONTA a{};
  // The wide and narrow records agree up to the face name, so everything before it can be copied
  // as bytes.
  std::memcpy(&a, &w, offsetof(LOGFONTA, lfFaceName));
  a.lfHeight = LONG(std::lround(w.lfHeight * Scale(*g, true)));
  // A height of 0 would make GDI choose its own default, so tiny fonts stay at one pixel with
  // their sign kept. An ordinary -353 becomes -13 at 96 dpi with the default mapping.
  if (a.lfHeight == 0 && w.lfHeight != 0) a.lfHeight = w.lfHeight < 0 ? -1 : 1;
  size_t n = 0;
  while (n < LF_FACESIZE && w.lfFaceName[n]) ++n;
  int bytes = WideCharToMultiByte(932, 0, reinterpret_cast<LPCWSTR>(w.lfFaceName), int(n), a.lfFaceName,
                                  LF_FACESIZE - 1, nullptr, nullptr);
  // One byte is held back for this terminator; a conversion that answers 0 leaves an empty name.
  a.lfFaceName[std::clamp(bytes, 0, LF_FACESIZE - 1)] = 0;
  *out = Keep(CreateFontIndirectA(&a), kFont);
  return *out ? 1 : 0;
}

int PKG_GetTextMode(PKCTX ctx, int* mode) {
  Glyph* g = Find(ctx);
  if (!g || !mode) return 0;
  *mode = g->textMode;
  return 1;
}

int PKG_SetTextMode(PKCTX ctx, int mode) {
  Glyph* g = Find(ctx);
  if (!g || (mode != PKG_TEXT_TOP && mode != PKG_TEXT_BASELINE && mode != PKG_TEXT_CENTRED)) return 0;
  g->textMode = mode;
  return 1;
}

int PKG_DrawChars(PKCTX ctx, int x, int y, int, int, const WCHAR* text, int count, const int* advances, int, int) {
  if (!text || count < 0 || count > 1 << 20) return 0;
  return Draw(ctx, [&](Glyph& g, HDC dc) {
    UINT align = g.textMode == PKG_TEXT_BASELINE ? TA_BASELINE : TA_TOP;
    int shift = 0;
    if (g.textMode == PKG_TEXT_CENTRED) {
      TEXTMETRICA tm{};
      // Text is drawn from its top, so moving up by half the font height centres it on y: a height
      // of 13 moves it 6 pixels.
      if (GetTextMetricsA(dc, &tm)) shift = tm.tmHeight / 2;
    }
    UINT oldAlign = SetTextAlign(dc, align);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColor = SetTextColor(dc, g.draw.color & 0xFFFFFF);
    bool done = true;
    // The running position stays in layout units and each character is mapped from it, so rounding
    // does not add up. Advances of 353 at 96 dpi put characters at 0, 13, 27 and 40, where
    // repeated steps of 13 would reach only 39.
    int64_t at = x;
    for (int i = 0; i < count; ++i) {
      char bytes[8];
      int len = WideCharToMultiByte(932, 0, reinterpret_cast<LPCWSTR>(text + i), 1, bytes, sizeof bytes, nullptr, nullptr);
      POINT d = ToDevice(g, int(at), y);
      // Spaces are not drawn but still advance. A failed character makes the result 0 without
      // stopping the rest.
      if (len > 0 && text[i] != u' ')
        done = ExtTextOutA(dc, d.x, d.y - shift, 0, nullptr, bytes, UINT(len), nullptr) && done;
      if (advances) {
        at += advances[i];
      } else {
        // The font's width is in pixels and is converted back to layout units: 13 pixels at 96 dpi
        // add 344 with the default mapping.
        SIZE s{};
        if (len > 0 && GetTextExtentPoint32A(dc, bytes, len, &s)) at += std::lround(s.cx / Scale(g, false));
      }
    }
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    SetTextAlign(dc, oldAlign);
    return done;
  });
}

int PKG_InitGlyphStyle(PKCTX ctx, PKGlyphStyle* style) {
  Glyph* g = Find(ctx);
  if (!g || !style) return 0;
  // The caller gets copies, so editing the style does not change the context's defaults.
  style->font = g->font;
  style->draw = g->draw;
  return 1;
}

int PKG_GlyphStyleHandle(PKCTX ctx, DWORD* out) {
  if (!Find(ctx) || !out) return 0;
  *out = 1;  // one glyph style a context
  return 1;
}

int PKG_CurrentFont(PKCTX ctx, PKFontDesc** out) {
  Glyph* g = Find(ctx);
  if (!g || !out) return 0;
  *out = &g->font;
  return 1;
}

int PKG_CurrentDraw(PKCTX ctx, PKDrawRecord** out) {
  Glyph* g = Find(ctx);
  if (!g || !out) return 0;
  *out = &g->draw;
  return 1;
}

int PKG_DrawImage(PKCTX ctx, int l, int t, int r, int b, PKIMAGE image) {
  if (!image) return 0;
  return Draw(ctx, [&](Glyph& g, HDC) {
    RECT d = DeviceRect(g, l, t, r, b);
    // Drawing goes through the paintkit context, which PKG_BindDC attached to the same device, so
    // the rectangle is already in its pixels.
    return PK_DrawImage(ctx, image, &d) != 0;
  });
}

int PKG_DrawImageMasked(PKCTX ctx, int l, int t, int r, int b, PKIMAGE image, PKIMAGE mask, int rop) {
  // Checked before Draw, so bad arguments fail even while drawing is off.
  if (!image || !mask || rop != PK_ROP_MASK) return 0;
  return Draw(ctx, [&](Glyph& g, HDC) {
    RECT d = DeviceRect(g, l, t, r, b);
    return PK_DrawImageMasked(ctx, image, mask, &d, rop) != 0;
  });
}
