// Decorations, glyph layout and rules of text runs: the rules every painter draws them by.
// Positions and widths divide with C++'s rounding toward zero, as the stored layouts expect.
#include <algorithm>
#include <cmath>
#include <utility>

#include "pagepane/htmpaint.h"

namespace {

// Turns a run's place and attributes into lines, boxes and bands on a CHtmRunSurface, and into the
// layout record for its glyphs. HtmPaintDecorations reads the flag bits and calls one drawing
// function for each decoration found; the functions share no state and depend only on their
// arguments. HtmSetupGlyphLayout fills a record without drawing. Horizontal rules are placed by
// HtmPlaceRule, while HtmDrawRuleSegment fills a thin line at strike-through height.
constexpr int kWeightFactors[17] = {0, 1, 2, 3, 1, 2, 3, 4, 1, 2, 1, 2, 4, 4, 6, 4, 10};
constexpr COLORREF kShadowEdge = 0xA9A9A9;

// Out-of-range results stick at the int32 limits instead of wrapping to the other side of the
// page.
int32_t Clamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }

void HLine(CHtmRunSurface& s, const HtmRunPlace& p, int32_t y, const HtmCharAttr& a) {
  s.DrawPenLine(POINT{p.x, y}, POINT{p.x + p.width, y}, a);
}

}  // namespace

int HtmLineWeightFactor(int index) {
  // Indices above 16 do not come from stored records; they draw the widest line.
  if (index < 0) return 0;
  return index <= 16 ? kWeightFactors[index] : 10;
}

// Bits 18 to 23 hold the weight index. Index 14 has factor 6, so a size of 160 gives 6 * 160 / 16
// = 60.
int32_t HtmDecorationWidth(const HtmCharAttr& a) {
  return Clamp32(int64_t(HtmLineWeightFactor(int(a.flags >> 18 & 63))) * a.size / 16);
}

// Rotation is in tenths of a degree. The result is the origin that puts the middle of the turned
// glyph's bounding box on the centre: 10 by 20 turned by 900 about (100, 100) spans x 0 to 20 and
// y -10 to 0, giving (90, 105).
POINT HtmFittedTurnOrigin(int width, int height, int rotation, POINT centre) {
  const double angle = double(rotation % 3600) * 3.14159265358979323846 / 1800.0;
  const double c = std::cos(angle), s = std::sin(angle);
  // The corners of the unturned glyph (x along its baseline, y down), turned on the screen.
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (const auto& [x, y] : {std::pair<double, double>{double(width), 0.0}, {0.0, double(height)}, {double(width), double(height)}}) {
    const double tx = x * c + y * s, ty = -x * s + y * c;
    minX = std::min(minX, tx);
    maxX = std::max(maxX, tx);
    minY = std::min(minY, ty);
    maxY = std::max(maxY, ty);
  }
  return POINT{LONG(std::lround(centre.x - (minX + maxX) / 2)), LONG(std::lround(centre.y - (minY + maxY) / 2))};
}

// Vertical text swaps the two sides: the overline takes the edge the underline has in horizontal
// text, and the other way round.
void HtmDrawOverline(CHtmRunSurface& s, const HtmRunPlace& p, const HtmCharAttr& a) {
  HLine(s, p, p.vertical ? p.line.top + p.line.ascent : p.line.top, a);
}

void HtmDrawStrikeThrough(CHtmRunSurface& s, const HtmRunPlace& p, const HtmCharAttr& a) {
  const int64_t size = a.size;
  // lineHeight serves as a y position here. With size 1024 the line lies 388 above it in
  // horizontal text and 124 below it in vertical text.
  HLine(s, p, Clamp32(p.vertical ? p.lineHeight + size * 124 / 1024 : p.lineHeight - size * 388 / 1024), a);
}

void HtmDrawUnderline(CHtmRunSurface& s, const HtmRunPlace& p, const HtmCharAttr& a) {
  HLine(s, p, p.vertical ? p.line.top : p.line.top + p.line.ascent, a);
}

void HtmDrawBox(CHtmRunSurface& s, const HtmRunPlace& p, const HtmCharAttr& a) {
  const HtmRect r{p.x, p.line.top, p.x + p.width, p.line.top + p.line.ascent};
  if (!p.joinLeft && !p.joinRight) {
    s.DrawPenBox(r, a);
    return;
  }
  // Where the box goes on into a neighbour, the side between them is left out.
  s.DrawPenLine(POINT{r.left, r.top}, POINT{r.right, r.top}, a);
  s.DrawPenLine(POINT{r.left, r.bottom}, POINT{r.right, r.bottom}, a);
  if (!p.joinLeft) s.DrawPenLine(POINT{r.left, r.top}, POINT{r.left, r.bottom}, a);
  if (!p.joinRight) s.DrawPenLine(POINT{r.right, r.top}, POINT{r.right, r.bottom}, a);
}

namespace {

HtmRect BandRect(const HtmRunPlace& p, const HtmCharAttr& a) {
  // A turned run gets a shifted band of 4/3 its size, 320 for size 240; otherwise the band covers
  // the ascent and half the descent.
  const int32_t top = p.rotated ? Clamp32(int64_t(p.line.top) + p.bandShift) : p.line.top;
  const int32_t bottom = p.rotated ? Clamp32(int64_t(top) + int64_t(a.size) * 4 / 3) : top + p.line.ascent + p.line.descent / 2;
  return HtmRect{p.x - 20, top, p.x + p.width + 20, bottom};
}

// 0xFFFFFFFF stands for no colour set and is drawn black.
COLORREF DecorationColour(const HtmCharAttr& a) { return a.decoColor == 0xFFFFFFFF ? 0 : a.decoColor; }

}  // namespace

void HtmDrawMarkerBand(CHtmRunSurface& s, const HtmRunPlace& p, const HtmCharAttr& a) {
  s.FillBand(BandRect(p, a), DecorationColour(a));
}

void HtmDrawHatchedBand(CHtmRunSurface& s, const HtmRunPlace& p, const HtmCharAttr& a) {
  s.FillHatched(BandRect(p, a), int(a.flags >> 16 & 3), int(a.style & 0xFF), DecorationColour(a));
}

// The tests are independent, so a run can carry several decorations. The bands come last, after
// the lines.
void HtmPaintDecorations(CHtmRunSurface& s, const HtmRunPlace& p, const HtmCharAttr& a) {
  if (a.flags & 1) HtmDrawOverline(s, p, a);
  if (a.flags & 2) HtmDrawStrikeThrough(s, p, a);
  if (a.flags & 4) HtmDrawUnderline(s, p, a);
  if (a.flags & 8) HtmDrawBox(s, p, a);
  if (a.flags & 16) HtmDrawMarkerBand(s, p, a);
  if (a.flags >> 16 & 3) HtmDrawHatchedBand(s, p, a);
}

// The colours are compared as stored, so an unset colour does not join an explicit black.
bool HtmBoxesJoin(const HtmCharAttr& a, const HtmCharAttr& b) {
  return (a.flags & 8) && (b.flags & 8) && (a.flags >> 18 & 63) == (b.flags >> 18 & 63) && a.decoColor == b.decoColor;
}

void HtmSetupGlyphLayout(const HtmCharAttr& a, bool vertical, int textMode, COLORREF textColour, HtmGlyphLayout* g) {
  *g = HtmGlyphLayout{};
  g->vertical = vertical;
  g->rendering = textMode == 0 ? 128 : textMode == 1 ? 24 : 0;
  const bool shadow = a.flags & 0x100, outlined = a.flags & 0x20;
  // Shadow wins over outline for the edge mode, though both values are still stored below.
  g->edgeMode = shadow ? 2 : outlined ? 1 : 0;
  g->textColour = textColour == 0xFFFFFFFF ? 0 : textColour;
  g->fontIndex = a.style;
  g->italic = a.flags & 0x40;
  const int weight = int(a.flags >> 24 & 15);
  g->weight = weight ? weight * 100 : 0;
  g->size = a.size;
  g->spacing = a.spacing;
  // 1024 stands for full size and 0 counts as 100 percent: 150 gives 1536.
  g->scaleX = 1024 * (a.scaleX ? a.scaleX : 100) / 100;
  g->scaleY = 1024 * (a.scaleY ? a.scaleY : 100) / 100;
  if (outlined) g->outline = 10;
  if (shadow) g->shadow = 100;
  g->rotation = a.rotation;
  // This needs shadow and outline already set above; either of them, or a rotation, selects 3.
  g->modeWord = g->shadow || g->outline || a.rotation ? 3 : 2;
  if (shadow) {
    const double angle = 0.3490658503888889, r = 0.3 * a.size;
    // The angle is 20 degrees. Size 160 gives a radius of 48 plus 10 on both axes, so the offset
    // is 55 across and 26 down.
    g->shadowDx = int32_t(std::cos(angle) * r + a.size / 16);
    g->shadowDy = int32_t(std::sin(angle) * r + a.size / 16);
  }
  if (g->edgeMode != 0) {
    g->edgeColour = g->textColour;
    // A plain outline is filled white inside an edge of the text colour; with a shadow the fill
    // takes the text colour.
    g->fillColour = outlined && !shadow ? 0xFFFFFF : g->textColour;
    g->fillWidth = outlined && !shadow ? 16 : 0;
    if (shadow) g->shadowEdgeColour = kShadowEdge;
  }
}

HtmRect HtmPlaceRule(const HtmRuleRecord& rule, int32_t left, int32_t right, int32_t y) {
  const int32_t lineLeft = left;
  // With flag 1 the width is a percentage: 50 on a line from 100 to 500 gives 200, so the centred
  // rule runs from 200 to 400.
  const int32_t w = (rule.flags & 1) ? Clamp32(int64_t(right - left) * rule.width / 100) : rule.width;
  switch (rule.align) {
    case 1: right = left + w; break;
    case 2: left = right - w; break;
    default:
      left += (right - w - left) / 2;
      right = left + w;
      break;
  }
  // A rule wider than its line does not start left of the line.
  return HtmRect{std::max(left, lineLeft), y, right, y + rule.height};
}

void HtmDrawRuleSegment(CHtmRunSurface& s, int32_t x, int32_t lineHeight, int32_t length, int32_t size) {
  if (length <= 0) return;
  const int32_t y = Clamp32(int64_t(lineHeight) - int64_t(size) * 388 / 1024);
  s.FillSolid(HtmRect{x, y, x + length, y + s.DeviceUnit()}, 0);
}
