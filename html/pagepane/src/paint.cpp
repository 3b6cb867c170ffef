// The paint pass over the block store.
#include <algorithm>
#include <cstring>
#include <string>

#include "gdi/owned.h"
#include "layoutwork.h"
#include "pagepane/htmbreak.h"
#include "pagepane/htmctrlmodule.h"
#include "pagepane/htmhelpers.h"
#include "pagepane/htmnode.h"
#include "pagepane/htmpaint.h"
#include "pagepane/htmtable.h"
#include "win32/codepage.h"
#include "win32/windows.h"

namespace {

constexpr COLORREF kUnset = 0xFFFFFFFF;
constexpr COLORREF kPaletteBit = 0x02000000;
constexpr int kFontEntries = 3;
// A rule's attribute: its colour (unset: none) and this flag when it is drawn without shading.
bool SameAttr(const HtmCharAttr& a, const HtmCharAttr& b) {
  return a.size == b.size && a.spacing == b.spacing && a.rotation == b.rotation && a.style == b.style &&
         a.sizeNumber == b.sizeNumber && a.reserved == b.reserved && a.scaleX == b.scaleX && a.scaleY == b.scaleY &&
         a.flags == b.flags && a.color == b.color && a.decoColor == b.decoColor && a.link == b.link;
}

// Text nodes of one anchor are one link: they share its address object.
bool SameLink(CHtmNode* a, CHtmNode* b) {
  if (!a || !b) return false;
  if (a == b) return true;
  auto* ea = dynamic_cast<CHtmElement*>(a);
  auto* eb = dynamic_cast<CHtmElement*>(b);
  return ea && eb && ea->GetLink() && ea->GetLink() == eb->GetLink();
}

int ColourSum(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); }

void FillSolid(HDC dc, const RECT& r, COLORREF c) {
  pel::gdi::UniqueBrush b(CreateSolidBrush(c & 0x00FFFFFF));
  if (b) FillRect(dc, &r, b.get());
}



}  // namespace

CHtmPainter::CHtmPainter(CHtmBlockStore& store) : store_(store) {}

CHtmPainter::~CHtmPainter() = default;

int32_t CHtmPainter::ToDevice(int32_t v) const {
  const int64_t s = m_nHimetric100 > 0 ? m_nHimetric100 : 2646;
  const int64_t d = (int64_t(v) * 100 + s / 2 + 1) / s;
  return static_cast<int32_t>(std::clamp<int64_t>(d, INT32_MIN / 2, INT32_MAX / 2));
}

RECT CHtmPainter::BlockRectToClient(const HtmRect& r) const {
  const int32_t sx = ToDevice(m_scroll.x), sy = ToDevice(m_scroll.y);
  return RECT{ToDevice(r.left) - sx, ToDevice(r.top) - sy, ToDevice(r.right) - sx, ToDevice(r.bottom) - sy};
}

COLORREF CHtmPainter::RunColour(const HtmCharAttr& a) const {
  static const HtmColorSettings builtIn;
  const HtmColorSettings& c = m_pSettings ? *m_pSettings : builtIn;
  if (a.link) {
    if (SameLink(a.link, m_pActiveLink)) return HtmLinkColourOf(c, 2);
    if (m_pPressedLink) {
      auto* e = dynamic_cast<CHtmElement*>(a.link);
      if (e && e->GetLink() == m_pPressedLink) return HtmLinkColourOf(c, 2);
    }
    // The page's link colour, the anchor's own over it; unset or ignored, the setting's.
    const bool visited = m_isVisited && m_isVisited(a.link);
    COLORREF colour = visited ? m_docVisitedColour : m_docLinkColour;
    if (a.color != kUnset) colour = a.color;
    if (colour == kUnset || Ignored()) colour = HtmLinkColourOf(c, visited ? 1 : 0);
    return colour;
  }
  if (a.color != kUnset && !Ignored()) return a.color;
  return HtmTextColourOf(c);
}

void CHtmPainter::GetEdgeColours(HDC, bool ownBackground, COLORREF background, COLORREF borderLight,
                                 COLORREF borderDark, COLORREF* light, COLORREF* dark) const {
  static const HtmColorSettings builtIn;
  const HtmColorSettings& c = m_pSettings ? *m_pSettings : builtIn;
  if (borderLight != kUnset && !Ignored()) {
    *light = borderLight;
  } else {
    *light = HtmLightEdgeOf(c);
    const COLORREF back = background & 0x00FFFFFF;
    if (!ownBackground && back != 0xFFFFFF &&
        ColourSum(*light & 0x00FFFFFF) <= ColourSum(back))
      *light = 0xFFFFFF | kPaletteBit;
  }
  *dark = borderDark != kUnset && !Ignored() ? borderDark : HtmDarkEdgeOf(c);
}

void CHtmPainter::GetBackgroundColour(CHtmNode*, COLORREF* colour, bool* image) const {
  if (image) *image = false;
  if (!colour) return;
  if (!m_pSettings) {
    *colour = 0xFFFFFF | kPaletteBit;
    return;
  }
  if (image) *image = m_bBackgroundImageReady && !Ignored();
  const COLORREF own = m_pageBackground == kUnset || Ignored() ? HtmBackColourOf(*m_pSettings) : m_pageBackground;
  *colour = (own & 0x00FFFFFF) | kPaletteBit;
}

int CHtmPainter::GetFontObject(const HtmCharAttr& a, int mode, HFONT* out) {
  for (size_t i = 0; i < fonts_.size(); ++i)
    if (fonts_[i].mode == mode && SameAttr(fonts_[i].attr, a)) {
      std::rotate(fonts_.begin(), fonts_.begin() + static_cast<long>(i), fonts_.begin() + static_cast<long>(i) + 1);
      *out = fonts_.front().font.get();
      return i == 0 ? 3 : 2;
    }
  LOGFONTA lf{};
  lf.lfHeight = -std::max(1, ToDevice(a.size));
  lf.lfWeight = (a.flags >> 24 & 15) ? LONG((a.flags >> 24 & 15) * 100) : FW_NORMAL;
  lf.lfItalic = (a.flags & 64) ? TRUE : FALSE;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  if (mode == 3) lf.lfEscapement = lf.lfOrientation = a.rotation;
  // The vertical face is the face's name after an "@".
  const size_t at = mode == kHtmVerticalFormsMode ? 1 : 0;
  if (at) lf.lfFaceName[0] = '@';
  // The face the layout measured the cell with (a fixed-pitch one for TT, CODE and PRE);
  // the base face for a cell without a style record.
  std::string styleFace;
  if (const HtmStyleRecord* r = a.style ? store_.GetStyleRecord(a.style) : nullptr) {
    const char16_t* name = reinterpret_cast<const char16_t*>(r->font.lfFaceName);
    std::u16string wide(name, std::find(name, name + LF_FACESIZE, u'\0'));
    styleFace = pel::cp932::FromUtf16(wide).value_or("");
  }
  const char* face = styleFace.empty() ? store_.BaseFace(1) : styleFace.c_str();
  const size_t faceLength = std::min(std::strlen(face), size_t(LF_FACESIZE - 1 - at));
  std::memcpy(lf.lfFaceName + at, face, faceLength);  // cut at the field; lf is zeroed, so it ends there
  HFONT font = CreateFontIndirectA(&lf);
  if (!font) return 0;
  if (static_cast<int>(fonts_.size()) == kFontEntries) fonts_.pop_back();
  fonts_.insert(fonts_.begin(), FontEntry{a, mode, pel::gdi::UniqueFont(font)});
  *out = font;
  return 1;
}

void CHtmPainter::DrawBorder3D(HDC dc, const RECT& r, int width, COLORREF light, COLORREF dark) {
  if (width <= 0) return;
  const int w = std::min<int>(width, std::max<int>(1, std::min(r.right - r.left, r.bottom - r.top) / 2));
  FillSolid(dc, {r.left, r.top, r.right, r.top + w}, light);
  FillSolid(dc, {r.left, r.top, r.left + w, r.bottom}, light);
  FillSolid(dc, {r.right - w, r.top + w, r.right, r.bottom}, dark);
  FillSolid(dc, {r.left + w, r.bottom - w, r.right, r.bottom}, dark);
  // The corners where the two meet are split diagonally.
  for (int i = 0; i < w; ++i) {
    FillSolid(dc, {r.right - w, r.top + i, r.right - i, r.top + i + 1}, light);
    FillSolid(dc, {r.left + i, r.bottom - w + (w - 1 - i), r.left + w, r.bottom - w + (w - i)}, dark);
  }
}

void CHtmPainter::Paint(HDC dc, int blinkTick) {
  if (m_bPrinting) return;
  RECT clip{};
  if (GetClipBox(dc, &clip) < NULLREGION || clip.right <= clip.left || clip.bottom <= clip.top) return;
  if (blinkTick == 0) {
    m_bBlinkInvalidate = false;
    if (!m_bPageBlinks) m_nBlinkPhase = 0;
  } else {
    m_nBlinkPhase = m_nBlinkPhase == 1 ? 2 : 1;
    m_bBlinkInvalidate = true;
  }
  m_nRunsDrawn = 0;
  // The update area in document coordinates, widened by 30 units.
  const int64_t s = m_nHimetric100;
  const int32_t sx = ToDevice(m_scroll.x), sy = ToDevice(m_scroll.y);
  auto toDoc = [&](int32_t px) { return static_cast<int32_t>(int64_t(px) * s / 100); };
  const HtmRect paint{toDoc(clip.left + sx) - 30, toDoc(clip.top + sy) - 30, toDoc(clip.right + sx) + 30,
                      toDoc(clip.bottom + sy) + 30};
  if (blinkTick == 0) m_bPageBlinks = false;
  const int32_t count = store_.Table().Count();
  // The root first, then every block in table order (tables before their cells).
  for (int pass = 0; pass < 2; ++pass)
    for (int32_t id = 0; id < count; ++id) {
      if ((pass == 0) != (id == store_.Root())) continue;
      if (pass == 1 && LayerOf(id) != kHtmNone) continue;
      HtmBlockEntry e;
      if (!store_.ReadBlockEntry(id, &e) || (e.flags & 4)) continue;
      // The root is the document: it stands at the origin whether placed or not.
      const HtmRect r = id == store_.Root() && e.placed.left == kHtmNone ? e.outer : e.placed;
      if (r.left == kHtmNone || r.right == kHtmNone || r.top == kHtmNone) continue;
      const int32_t bottom = r.bottom == kHtmNone ? INT32_MAX : r.bottom;
      if (r.left > paint.right || r.right < paint.left || r.top > paint.bottom || bottom < paint.top) continue;
      if (blinkTick == 0 && CHtmTable::OfBlock(store_, id)) {
        DrawTableBackground(dc, id, e);
        continue;
      }
      if (blinkTick == 0 && e.node && id != store_.Root() && DrawObjectBlock(dc, id, e, 0)) {
        PlaceObjectWindows(id, dc);
        continue;
      }
      PaintBlockLines(dc, id, paint);
      if (blinkTick == 0 && e.node) PlaceObjectWindows(id, dc);
    }
  PaintLayers(dc, paint, blinkTick);
}

void CHtmPainter::DrawTableBackground(HDC dc, int32_t tableBlock, const HtmBlockEntry& table) {
  CHtmTable* t = CHtmTable::OfBlock(store_, tableBlock);
  static const HtmColorSettings builtIn;
  const HtmColorSettings& c = m_pSettings ? *m_pSettings : builtIn;
  const RECT outer = BlockRectToClient(table.placed);
  // The table's own colour; without one (or with the page's colours ignored) the page shows
  // through transparent tables, else the surface colour of the settings, or white.
  const COLORREF own = t && !Ignored() ? t->colors[kHtmTableBackground] : kUnset;
  if (own != kUnset) FillSolid(dc, outer, own & 0x00FFFFFF);
  else if (!c.b2TableTop) FillSolid(dc, outer, c.bTableTop ? c.tableTop & 0x00FFFFFF : 0xFFFFFF);
  const COLORREF back = Ignored() ? HtmBackColourOf(c) : m_pageBackground;
  COLORREF light, dark;
  GetEdgeColours(dc, false, back, kUnset, kUnset, &light, &dark);
  const int border = t ? t->borderPixels : 0;
  if (border > 0) DrawBorder3D(dc, outer, border, light, dark);
  if (!t) return;
  RECT clip{};
  GetClipBox(dc, &clip);
  // A cell's place (its offset and size from the table's inner corner), not its content's
  // block, which stands where its vertical alignment put it.
  const int32_t x0 = table.placed.left + table.margins.left, y0 = table.placed.top + table.margins.top;
  for (const auto& cell : t->Cells()) {
    HtmBlockEntry e;
    if (!cell || cell->block == kHtmNone || !store_.ReadBlockEntry(cell->block, &e) || (e.flags & 4)) continue;
    const RECT r = BlockRectToClient({HtmClamp32(int64_t(x0) + cell->x), HtmClamp32(int64_t(y0) + cell->y),
                                      HtmClamp32(int64_t(x0) + cell->x + cell->outerWidth),
                                      HtmClamp32(int64_t(y0) + cell->y + cell->outerHeight)});
    if (r.bottom < clip.top || r.top > clip.bottom || r.right < clip.left || r.left > clip.right) continue;
    const COLORREF ground = Ignored() ? kUnset : cell->colors[kHtmTableBackground];
    if (ground != kUnset) FillSolid(dc, r, ground & 0x00FFFFFF);
    // Cells are sunken: the dark edge top and left.
    if (border > 0) DrawBorder3D(dc, r, 1, dark, light);
  }
}

void CHtmPainter::PaintBlockLines(HDC dc, int32_t id, const HtmRect& paint) {
  if (!store_.SelectBlock(id)) return;
  HtmBlockState st = store_.CurrentState();
  // An object's block given text of its own (an image's alternative text) is laid out when it
  // is first painted.
  if (id != store_.Root() && st.terminatingLine == 0 && st.textLength > 0) {
    store_.SelectAndLayout(id, false);
    if (!store_.SelectBlock(id)) return;
    st = store_.CurrentState();
  }
  // Lines run down the page only in a horizontal block of one column; elsewhere (vertical lines
  // follow each other leftwards, columns start again at the top) each line is tested alone.
  const bool ordered = st.vertical != 1 && st.columns <= 1;
  for (int32_t n = 0; n < st.terminatingLine && n < 1000000; ++n) {
    const HtmLineRecord l = store_.GetLine(DWORD(n));
    const int32_t height = l.ascent + l.descent;
    if (ordered) {
      const POINT top = store_.PointToView(l.contentStart, l.top);
      if (top.y > paint.bottom) break;
      if (top.y + height < paint.top) continue;
    } else {
      const HtmRect v = store_.RectToView(
          {l.contentStart, l.top, HtmClamp32(int64_t(l.contentStart) + l.contentWidth), HtmClamp32(int64_t(l.top) + height)});
      if (v.left > paint.right || v.right < paint.left || v.top > paint.bottom || v.bottom < paint.top) continue;
    }
    int got = 0;
    const HtmLineItem* items = store_.MeasureLineItems(n, &got);
    if (!items || got <= 0) continue;
    std::vector<HtmLineItem> copy(items, items + got);  // the measure buffer is the store's
    int32_t x = l.contentStart;
    // Vertical characters stand on the line's centre.
    const int32_t baseline = st.vertical == 1 ? store_.GetLineBaseline(n) : l.top + l.ascent;
    for (int i = 0; i < got;) {
      const HtmCharAttr a = store_.GetCharAttr(DWORD(copy[size_t(i)].pos));
      int j = i + 1;
      if (copy[size_t(i)].code >= 32)
        while (j < got && copy[size_t(j)].code >= 32 && SameAttr(store_.GetCharAttr(DWORD(copy[size_t(j)].pos)), a)) ++j;
      // A box going on into the neighbouring run leaves out the side between them.
      int joins = 0;
      if (copy[size_t(i)].code >= 32) {
        if (i > 0 && copy[size_t(i - 1)].code >= 32 && HtmBoxesJoin(a, store_.GetCharAttr(DWORD(copy[size_t(i - 1)].pos))))
          joins |= 1;
        if (j < got && copy[size_t(j)].code >= 32 && HtmBoxesJoin(a, store_.GetCharAttr(DWORD(copy[size_t(j)].pos))))
          joins |= 2;
      }
      // A run marked so (a list's disc) is centred on the next visible item of the line when
      // that is at least as tall.
      int32_t runBaseline = baseline;
      if ((a.flags & 0x800) && copy[size_t(i)].code >= 32 && st.vertical != 1)
        for (int k = j; k < got; ++k) {
          const HtmLineItem& next = copy[size_t(k)];
          if (next.code < 32 && next.code != 7) continue;
          const int32_t own = copy[size_t(i)].height;
          if (next.height >= own)
            runBaseline -= next.code >= 32 ? int32_t(int64_t(next.height - own) * 388 / 1024) : (next.height - own) / 2;
          break;
        }
      x += PaintRun(dc, l, copy.data(), i, j - i, x, runBaseline, a, joins);
      i = j;
    }
  }
}

namespace {

// The screen painter's surface: block coordinates of the current block to client pixels, GDI
// into the paint's device.
class ScreenSurface : public CHtmRunSurface {
 public:
  ScreenSurface(CHtmPainter& painter, HDC dc) : p_(painter), dc_(dc) {}
  POINT Device(int32_t x, int32_t y) const {
    const POINT v = p_.Store().PointToView(x, y);
    return POINT{p_.ToDevice(v.x) - p_.ScrollX(), p_.ToDevice(v.y) - p_.ScrollY()};
  }
  RECT DeviceRect(const HtmRect& r) const {
    const POINT a = Device(r.left, r.top), b = Device(r.right, r.bottom);
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }
  void FillSolid(const HtmRect& r, COLORREF c) override { Fill(DeviceRect(r), c); }
  void FillPattern(const HtmRect& r, COLORREF c) override { Fill(DeviceRect(r), c); }
  void FillBand(const HtmRect& r, COLORREF c) override { Fill(DeviceRect(r), c); }
  void FillHatched(const HtmRect& r, int pattern, int, COLORREF c) override {
    // Patterns 1 to 3: diagonal, cross-diagonal and cross hatching.
    static const int kHatch[4] = {HS_BDIAGONAL, HS_BDIAGONAL, HS_DIAGCROSS, HS_CROSS};
    pel::gdi::UniqueBrush b(CreateHatchBrush(kHatch[pattern & 3], c & 0x00FFFFFF));
    if (!b) return;
    const RECT d = DeviceRect(r);
    const int mode = SetBkMode(dc_, TRANSPARENT);
    FillRect(dc_, &d, b.get());
    SetBkMode(dc_, mode);
  }
  void DrawPenLine(POINT from, POINT to, const HtmCharAttr& a) override {
    const POINT f = Device(from.x, from.y), t = Device(to.x, to.y);
    const int32_t w = std::max<int32_t>(1, p_.ToDevice(HtmDecorationWidth(a)));
    const COLORREF c = a.decoColor == 0xFFFFFFFF ? 0 : a.decoColor;
    if (f.y == t.y) Fill(RECT{std::min(f.x, t.x), f.y, std::max({f.x, t.x, std::min(f.x, t.x) + 1}), f.y + w}, c);
    else Fill(RECT{f.x, std::min(f.y, t.y), f.x + w, std::max({f.y, t.y, std::min(f.y, t.y) + 1})}, c);
  }
  void DrawPenBox(const HtmRect& r, const HtmCharAttr& a) override {
    DrawPenLine(POINT{r.left, r.top}, POINT{r.right, r.top}, a);
    DrawPenLine(POINT{r.left, r.bottom}, POINT{r.right, r.bottom}, a);
    DrawPenLine(POINT{r.left, r.top}, POINT{r.left, r.bottom}, a);
    DrawPenLine(POINT{r.right, r.top}, POINT{r.right, r.bottom}, a);
  }
  void DrawRule(const HtmRect& r, int32_t thickness, bool solid, COLORREF fill, bool filled, COLORREF light,
                COLORREF dark) override {
    RECT d = DeviceRect(r);
    if (HPALETTE palette = HtmGetSharedPalette()) SelectPalette(dc_, palette, FALSE);
    // Centred on its thickness across the line, at least one pixel.
    const int32_t pixels = std::max(1, p_.ToDevice(thickness));
    d.top += (d.bottom - d.top - pixels) / 2;
    d.bottom = d.top + pixels;
    if (d.top + 1 >= d.bottom) {
      d.bottom = d.top + 1;
      solid = true;
    }
    if (solid) {
      Fill(d, fill);
      return;
    }
    if (filled) Fill(d, fill);
    CHtmPainter::DrawBorder3D(dc_, d, 1, dark, light);
  }
  void DrawGlyphs(const HtmGlyphLayout& g, POINT origin, const HtmTextUnit* text, const int32_t* advances,
                  int count) override {
    if (!m_attr) return;
    const int mode = SetBkMode(dc_, TRANSPARENT);
    const UINT align = SetTextAlign(dc_, TA_TOP | TA_LEFT);
    HGDIOBJ old = nullptr;
    // The shadow first, then the glyphs over it; each character at its own advance.
    for (int pass = g.edgeMode == 2 ? 0 : 1; pass < 2; ++pass) {
      SetTextColor(dc_, (pass == 0 ? g.shadowEdgeColour : g.textColour) & 0x00FFFFFF);
      const int32_t dx = pass == 0 ? g.shadowDx : 0, dy = pass == 0 ? g.shadowDy : 0;
      int32_t at = origin.x;
      for (int i = 0; i < count; ++i) {
        const WCHAR unit = static_cast<WCHAR>(text[i]);
        const Glyph how = GlyphFor(g, unit);
        HFONT font = nullptr;
        if (p_.GetFontObject(how.attr, how.mode, &font) == 0) {
          at += advances[i];
          continue;
        }
        HGDIOBJ was = SelectObject(dc_, font);
        if (!old) old = was;
        const POINT d = Device(at + dx, origin.y + dy);
        POINT ref = d;
        UINT textAlign = g.vertical ? TA_TOP | TA_CENTER : TA_BASELINE | TA_LEFT;
        if (how.turn != 0 || (g.vertical && how.fit)) {
          // A turned character's cell: its advance runs along the line and its height across
          // it. A quarter clockwise it hangs left of the reference point and runs down; a
          // quarter counter-clockwise it stands right of the point and runs up.
          TEXTMETRICA tm{};
          SIZE own{};
          GetTextMetricsA(dc_, &tm);
          GetTextExtentPoint32W(dc_, &unit, 1, &own);
          const int cell = tm.tmAscent + tm.tmDescent;
          textAlign = TA_TOP | TA_LEFT;
          if (how.fit) {
            // Any other angle: the turned glyph's box is centred in the cell the layout gave it.
            const bool down = g.vertical;
            const LONG room = down ? Device(at + advances[i], origin.y).y - d.y : Device(at + advances[i], origin.y).x - d.x;
            const POINT centre = down ? POINT{d.x, d.y + room / 2} : POINT{d.x + room / 2, d.y - (tm.tmAscent - tm.tmDescent) / 2};
            ref = HtmFittedTurnOrigin(own.cx, cell, how.attr.rotation, centre);
          } else if (g.vertical) {
            // Centred across the line, and along it in the advance the layout gave it.
            const LONG room = Device(at + advances[i], origin.y).y - d.y;
            ref = POINT{d.x + cell / 2, d.y + (room - own.cx) / 2};
          } else if (how.turn == 2700) {
            ref = POINT{d.x + cell, d.y - own.cx};
          }
        }
        SetTextAlign(dc_, textAlign);
        ExtTextOutW(dc_, ref.x, ref.y, 0, nullptr, &unit, 1, nullptr);
        at += advances[i];
      }
    }
    SetTextAlign(dc_, align);
    SetBkMode(dc_, mode);
    if (old) SelectObject(dc_, old);
  }
  int32_t DeviceUnit() const override {
    return std::max<int32_t>(1, int32_t(int64_t(p_.m_nHimetric100 > 0 ? p_.m_nHimetric100 : 2646) / 100));
  }

  const HtmCharAttr* m_attr = nullptr;

 private:
  // How one character is drawn: with which font, and turned by how much (0, 900, 2700 or the
  // attribute's own rotation).
  struct Glyph {
    HtmCharAttr attr;
    int mode = 2;
    int turn = 0;
    bool fit = false;  // turned by its own angle, its box centred in its cell
  };
  Glyph GlyphFor(const HtmGlyphLayout& g, WCHAR unit) const {
    Glyph out{*m_attr, g.modeWord, 0};
    if (m_attr->rotation) {
      out.mode = 3;
      // Quarter turns of horizontal lines have their own places; every other angle (a steep
      // one too: the font is turned by the angle itself), and any angle in a vertical line, is
      // fitted into the character's cell.
      out.turn = m_attr->rotation;
      out.fit = g.vertical || (out.turn != 900 && out.turn != 2700);
      return out;
    }
    if (!g.vertical) return out;
    // A vertical line sets half-width characters on their side, a quarter clockwise, and the
    // others upright in their vertical forms.
    if (IsHalfWidthChar(uint16_t(unit))) {
      out.attr.rotation = 2700;
      out.mode = 3;
      out.turn = 2700;
    } else {
      out.mode = kHtmVerticalFormsMode;
    }
    return out;
  }

  void Fill(const RECT& r, COLORREF c) { FillSolid(dc_, r, c); }
  static void FillSolid(HDC dc, const RECT& r, COLORREF c) { ::FillSolid(dc, r, c); }
  CHtmPainter& p_;
  HDC dc_;
};

}  // namespace

int32_t CHtmPainter::PaintRun(HDC dc, const HtmLineRecord& line, const HtmLineItem* items, int first, int count,
                              int32_t x, int32_t baseline, const HtmCharAttr& attr, int joins) {
  int32_t width = 0;
  for (int i = first; i < first + count; ++i) width += items[i].width + items[i].extra;
  const RECT box = RunBox(x, width, line);
  ScreenSurface screen(*this, dc);
  screen.m_attr = &attr;
  CHtmRunSurface& surface = m_pSurface ? *m_pSurface : screen;
  if (items[first].code < 32) {
    const int code = items[first].code;
    if (m_bBlinkInvalidate) return width;
    if (code == 12) {
      // The layout gave the rule its width and place in the line already.
      HtmRuleRecord rule;
      rule.width = width;
      rule.height = line.ascent + line.descent;
      rule.align = 1;
      rule.flags = (attr.flags & kHtmRuleNoShadeFlag) ? 2 : 0;
      rule.colour = attr.color;
      PaintRule(surface, HtmPlaceRule(rule, x, x + width, line.top), rule, attr.spacing);
      // Objects show their selected state themselves; a rule is inverted whole.
      if (m_selection.Covers(store_.Current(), items[first].pos)) InvertRect(dc, &box);
    } else if (code == 17) {
      HtmDrawRuleSegment(surface, x, baseline, width, attr.size);
    }
    return width;
  }
  if (attr.flags & 0x80) {
    if (m_bBlinkInvalidate) {
      if (m_hView) InvalidateRect(m_hView, &box, TRUE);
      return width;
    }
    m_bPageBlinks = true;
    if (m_nBlinkPhase == 1) return width;
  } else if (m_bBlinkInvalidate) {
    return width;
  }
  HtmCharAttr a = attr;
  const COLORREF colour = RunColour(a) & 0x00FFFFFF;
  // A link's colour is its text and decoration colour, and links are underlined; other text
  // keeps its decoration colour (unset: black) unless the page's colours are ignored.
  if (a.link) {
    a.decoColor = colour;
    a.flags |= 4;
  } else if (Ignored()) {
    a.decoColor = colour;
  }
  a.color = colour;
  HtmRunPlace place;
  place.line = line;
  place.x = x;
  place.width = width;
  place.lineHeight = baseline;
  place.vertical = store_.CurrentState().vertical != 0;
  // A run laid across the line (either run flag) places its decorations by the block store's
  // measure of its group, not by the line's baseline.
  place.rotated = (a.flags & (kHtmAttrRotatedGroup | kHtmAttrRubyGroup)) != 0;
  if (place.rotated) {
    std::vector<HtmCharAttr> attrs;
    for (int i = 0; i <= first; ++i) attrs.push_back(store_.GetCharAttr(DWORD(items[i].pos)));
    auto measure = [&](int64_t y) {
      return HtmClamp32(int64_t(line.top) +
                        HtmItemVerticalOffset(attrs.data(), first + 1, first, HtmClamp32(y - line.top), 0, false));
    };
    place.lineHeight = measure(baseline);
    place.bandShift = HtmClamp32(int64_t(measure(line.top)) - line.top);
  }
  place.joinLeft = joins & 1;
  place.joinRight = joins & 2;
  HtmPaintDecorations(surface, place, a);
  std::vector<HtmTextUnit> text;
  std::vector<int32_t> advances;
  for (int i = first; i < first + count; ++i) {
    text.push_back(items[i].code);
    advances.push_back(items[i].width + items[i].extra);
  }
  HtmGlyphLayout glyphs;
  HtmSetupGlyphLayout(a, place.vertical, store_.CurrentState().textRef, colour, &glyphs);
  surface.DrawGlyphs(glyphs, POINT{x, baseline}, text.data(), advances.data(), count);
  ++m_nRunsDrawn;
  InvertSelection(dc, items, first, count, x, line);
  return width;
}

void CHtmPainter::PaintRule(CHtmRunSurface& surface, const HtmRect& r, const HtmRuleRecord& rule, int32_t thickness) {
  // The frame colours of the rule's page, with no light or dark colour of the rule's own.
  static const HtmColorSettings builtIn;
  const HtmColorSettings& c = m_pSettings ? *m_pSettings : builtIn;
  COLORREF light, dark;
  GetEdgeColours(nullptr, false, Ignored() ? HtmBackColourOf(c) : m_pageBackground, kUnset, kUnset, &light, &dark);
  const bool own = rule.colour != kUnset && !Ignored();
  // On paper every rule is a band of its fill colour; on the screen a shaded one is filled with
  // its own colour (when it has one) inside its sunken edge.
  surface.DrawRule(r, thickness, (rule.flags & 2) != 0 || m_bPaperRules, own ? rule.colour : dark, own, light, dark);
}

RECT CHtmPainter::RunBox(int32_t x, int32_t width, const HtmLineRecord& line) const {
  const HtmRect v = store_.RectToView({x, line.top, HtmClamp32(int64_t(x) + width),
                                       HtmClamp32(int64_t(line.top) + line.ascent + line.descent)});
  const int32_t sx = ToDevice(m_scroll.x), sy = ToDevice(m_scroll.y);
  return RECT{ToDevice(v.left) - sx, ToDevice(v.top) - sy, ToDevice(v.right) - sx, ToDevice(v.bottom) - sy};
}

void CHtmPainter::InvertSelection(HDC dc, const HtmLineItem* items, int first, int count, int32_t x,
                                  const HtmLineRecord& line) {
  if (!m_selection.active || m_selection.block != store_.Current()) return;
  int32_t at = x;
  for (int i = first; i < first + count; ++i) {
    const int32_t advance = items[i].width + items[i].extra;
    if (m_selection.Covers(store_.Current(), items[i].pos)) {
      const RECT r = RunBox(at, advance, line);
      InvertRect(dc, &r);
    }
    at += advance;
  }
}
