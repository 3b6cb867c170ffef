// The paint pass over the block store.
#include <algorithm>
#include <cstring>
#include <string>

#include "pagepane/htmbreak.h"
#include "pagepane/htmnode.h"
#include "pagepane/htmpaint.h"
#include "pagepane/htmtable.h"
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
  HBRUSH b = CreateSolidBrush(c & 0x00FFFFFF);
  if (!b) return;
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void Line(HDC dc, int x1, int y, int x2, COLORREF c) { FillSolid(dc, {x1, y, std::max(x2, x1 + 1), y + 1}, c); }


}  // namespace

CHtmPainter::CHtmPainter(CHtmBlockStore& store) : store_(store) {}

CHtmPainter::~CHtmPainter() {
  for (FontEntry& f : fonts_) DeleteObject(f.font);
}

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
  static const HtmColorSettings builtIn = [] {
    HtmColorSettings c;
    return c;
  }();
  const HtmColorSettings& c = m_pSettings ? *m_pSettings : builtIn;
  if (a.link) {
    if (SameLink(a.link, m_pActiveLink)) return HtmLinkColourOf(c, 2);
    if (a.color != kUnset && !Ignored()) return a.color;
    return HtmLinkColourOf(c, m_isVisited && m_isVisited(a.link) ? 1 : 0);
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
      FontEntry hit = fonts_[i];
      fonts_.erase(fonts_.begin() + static_cast<long>(i));
      fonts_.insert(fonts_.begin(), hit);
      *out = hit.font;
      return i == 0 ? 3 : 2;
    }
  LOGFONTA lf{};
  lf.lfHeight = -std::max(1, ToDevice(a.size));
  lf.lfWeight = (a.flags >> 24 & 15) ? LONG((a.flags >> 24 & 15) * 100) : FW_NORMAL;
  lf.lfItalic = (a.flags & 64) ? TRUE : FALSE;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  const char* face = store_.BaseFace(1);
  const size_t faceLength = std::min(std::strlen(face), size_t(LF_FACESIZE - 1));
  std::memcpy(lf.lfFaceName, face, faceLength);  // cut at the field; lf is zeroed, so it ends there
  HFONT font = CreateFontIndirectA(&lf);
  if (!font) return 0;
  if (static_cast<int>(fonts_.size()) == kFontEntries) {
    DeleteObject(fonts_.back().font);
    fonts_.pop_back();
  }
  fonts_.insert(fonts_.begin(), FontEntry{a, mode, font});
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
      PaintBlockLines(dc, id, paint);
      if (blinkTick == 0 && e.node) PlaceObjectWindows(id, dc);
    }
}

void CHtmPainter::DrawTableBackground(HDC dc, int32_t tableBlock, const HtmBlockEntry& table) {
  CHtmTable* t = CHtmTable::OfBlock(store_, tableBlock);
  static const HtmColorSettings builtIn;
  const HtmColorSettings& c = m_pSettings ? *m_pSettings : builtIn;
  const RECT outer = BlockRectToClient(table.placed);
  // The surface: the page's own background unless a surface colour is chosen.
  if (!c.b2TableTop && c.bTableTop) FillSolid(dc, outer, c.tableTop);
  const COLORREF back = Ignored() ? HtmBackColourOf(c) : m_pageBackground;
  COLORREF light, dark;
  GetEdgeColours(dc, false, back, kUnset, kUnset, &light, &dark);
  const int border = t ? t->borderPixels : 0;
  if (border > 0) DrawBorder3D(dc, outer, border, light, dark);
  const int32_t count = store_.Table().Count();
  for (int32_t id = 0; id < count && border > 0; ++id) {
    HtmBlockEntry cell;
    if (!store_.ReadBlockEntry(id, &cell) || cell.parent != tableBlock || (cell.flags & 4)) continue;
    // Cells are sunken: the dark edge top and left.
    DrawBorder3D(dc, BlockRectToClient(cell.placed), 1, dark, light);
  }
}

void CHtmPainter::PaintBlockLines(HDC dc, int32_t id, const HtmRect& paint) {
  if (!store_.SelectBlock(id)) return;
  const HtmBlockState st = store_.CurrentState();
  for (int32_t n = 0; n < st.terminatingLine && n < 1000000; ++n) {
    const HtmLineRecord l = store_.GetLine(DWORD(n));
    const POINT top = store_.PointToView(l.contentStart, l.top);
    const int32_t height = l.ascent + l.descent;
    if (top.y > paint.bottom) break;
    if (top.y + height < paint.top) continue;
    int got = 0;
    const HtmLineItem* items = store_.MeasureLineItems(n, &got);
    if (!items || got <= 0) continue;
    std::vector<HtmLineItem> copy(items, items + got);  // the measure buffer is the store's
    int32_t x = l.contentStart;
    const int32_t baseline = l.top + l.ascent;
    for (int i = 0; i < got;) {
      const HtmCharAttr a = store_.GetCharAttr(DWORD(copy[size_t(i)].pos));
      int j = i + 1;
      if (copy[size_t(i)].code >= 32)
        while (j < got && copy[size_t(j)].code >= 32 && SameAttr(store_.GetCharAttr(DWORD(copy[size_t(j)].pos)), a)) ++j;
      x += PaintRun(dc, l, copy.data(), i, j - i, x, baseline, a);
      i = j;
    }
  }
}

int32_t CHtmPainter::PaintRun(HDC dc, const HtmLineRecord& line, const HtmLineItem* items, int first, int count,
                              int32_t x, int32_t baseline, const HtmCharAttr& a) {
  int32_t width = 0;
  for (int i = first; i < first + count; ++i) width += items[i].width + items[i].extra;
  const POINT start = store_.PointToView(x, baseline);
  const POINT topLeft = store_.PointToView(x, line.top);
  const int32_t sx = ToDevice(m_scroll.x), sy = ToDevice(m_scroll.y);
  const RECT box{ToDevice(topLeft.x) - sx, ToDevice(topLeft.y) - sy, ToDevice(topLeft.x + width) - sx,
                 ToDevice(topLeft.y + line.ascent + line.descent) - sy};
  if (items[first].code < 32) {
    // Control items: a rule is drawn, and a selected rule or object is inverted whole.
    const int code = items[first].code;
    if (code == 12 && !m_bBlinkInvalidate) DrawRule(dc, box, a);
    // Objects show their selected state themselves.
    if (code == 12 && !m_bBlinkInvalidate && m_selection.Covers(store_.Current(), items[first].pos))
      InvertRect(dc, &box);
    return width;
  }
  if (a.flags & 0x80) {
    if (m_bBlinkInvalidate) {
      if (m_hView) InvalidateRect(m_hView, &box, TRUE);
      return width;
    }
    m_bPageBlinks = true;
    if (m_nBlinkPhase == 1) return width;
  } else if (m_bBlinkInvalidate) {
    return width;
  }
  const COLORREF colour = RunColour(a) & 0x00FFFFFF;
  // Decorations, in device rows whatever the block's text reference: flag 1 over the line's
  // top, flag 2 through the middle of the letters, flag 4 (underline) on the baseline row, just
  // under the glyphs. Taken literally, the baseline mode would put the underline on top.
  const int32_t yBase = ToDevice(start.y) - sy;
  const int32_t size = ToDevice(a.size);
  const int32_t t = box.top, ta = ToDevice(topLeft.y + line.ascent) - sy;
  if (a.flags & 1) Line(dc, box.left, t, box.right, colour);
  if (a.flags & 2) Line(dc, box.left, yBase - size * 388 / 1024, box.right, colour);
  if (a.flags & 4) Line(dc, box.left, std::max<int32_t>(t, std::min(ta, box.bottom - 1)), box.right, colour);
  HFONT font = nullptr;
  if (GetFontObject(a, 1, &font) == 0) {
    InvertSelection(dc, items, first, count, x, box);
    return width;
  }
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  const UINT align = SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  // Each character at its own advance (the layer's text calls take CP932).
  int32_t at = x;
  for (int i = first; i < first + count; ++i) {
    const char16_t unit = static_cast<char16_t>(items[i].code);
    char bytes[8];
    const int n = WideCharToMultiByte(932, 0, reinterpret_cast<LPCWSTR>(&unit), 1, bytes, sizeof bytes, nullptr, nullptr);
    const POINT p = store_.PointToView(at, baseline);
    if (n > 0) ExtTextOutA(dc, ToDevice(p.x) - sx, yBase, 0, nullptr, bytes, static_cast<UINT>(n), nullptr);
    at += items[i].width + items[i].extra;
  }
  SetTextAlign(dc, align);
  SelectObject(dc, old);
  ++m_nRunsDrawn;
  InvertSelection(dc, items, first, count, x, box);
  return width;
}

void CHtmPainter::InvertSelection(HDC dc, const HtmLineItem* items, int first, int count, int32_t x, const RECT& box) {
  if (!m_selection.active || m_selection.block != store_.Current()) return;
  const int32_t sx = ToDevice(m_scroll.x);
  int32_t at = x;
  for (int i = first; i < first + count; ++i) {
    const int32_t advance = items[i].width + items[i].extra;
    if (m_selection.Covers(store_.Current(), items[i].pos)) {
      const int32_t left = store_.PointToView(at, 0).x, right = store_.PointToView(at + advance, 0).x;
      const RECT r{ToDevice(left) - sx, box.top, ToDevice(right) - sx, box.bottom};
      InvertRect(dc, &r);
    }
    at += advance;
  }
}

void CHtmPainter::DrawRule(HDC dc, const RECT& box, const HtmCharAttr& a) {
  // A band of the rule's height, centred in its line: sunken by default; solid in its own
  // colour when the page gives one (unless the page's colours are ignored), else solid in the
  // shaded edge colour when the rule is not to be shaded.
  static const HtmColorSettings builtIn;
  const HtmColorSettings& c = m_pSettings ? *m_pSettings : builtIn;
  COLORREF light, dark;
  GetEdgeColours(dc, false, Ignored() ? HtmBackColourOf(c) : m_pageBackground, kUnset, kUnset, &light, &dark);
  const int32_t h = std::max(2, ToDevice(a.spacing));
  const int32_t top = box.top + std::max<int32_t>(0, (box.bottom - box.top - h) / 2);
  const RECT band{box.left, top, box.right, top + h};
  const bool ownColour = a.color != kUnset && !Ignored();
  if (!ownColour && !(a.flags & kHtmRuleNoShadeFlag)) {
    DrawBorder3D(dc, band, 1, dark, light);
    return;
  }
  HBRUSH fill = CreateSolidBrush((ownColour ? a.color : dark) & 0x00FFFFFF);
  if (!fill) return;
  FillRect(dc, &band, fill);
  DeleteObject(fill);
}
