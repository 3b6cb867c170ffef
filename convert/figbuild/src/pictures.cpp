// Shapes with fixed outlines: the pentagon and lightning bolt (polygons), the heart (a closed
// Bezier path), the moon (a Bezier inner edge and a half-ellipse outer edge), and the picture
// shapes made of several parts in a group: the sun and the smiley face.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "figbuild/figbuilder.h"
#include "shapekit.h"

namespace figbuild {

using kit::kGeo;
using kit::kMilli;
using kit::P;
using kit::Tr;

namespace {

// Coordinates in thousandths of the box; values may lie outside 0 to 1000, as the heart's -32 and
// 1002 do.
struct XY {
  int16_t x, y;
};

// A 1000-unit table in the box, the sizes as single-precision values where `narrow`.
int32_t MapTable(const CFigureBuilder& b, const XY* table, int32_t count, bool narrow, FigPoint* out) {
  const double L = b.bounds.left, T = b.bounds.top;
  double W = static_cast<double>(b.bounds.right) - L, H = static_cast<double>(b.bounds.bottom) - T;
  // Whole numbers up to 16777216 are exact in single precision, so this alters only larger boxes.
  if (narrow) W = static_cast<float>(W), H = static_cast<float>(H);
  // Offsets are truncated before the origin is added: x 800 in a box 333 wide gives 266.
  for (int32_t i = 0; i < count; ++i) out[i] = P(L + std::trunc(table[i].x * kMilli * W), T + std::trunc(table[i].y * kMilli * H));
  return count;
}

// The buffer needs room for count + 1 points, as the first corner is repeated to close the
// outline. The points are turned before they are flipped, the order Part and the moon's arc use
// too.
int TablePolygon(CFigureBuilder& b, const XY* table, int32_t count, bool extend) {
  b.PrepareEmit();
  FigPoint* p = b.pointBufferA;
  int32_t n = MapTable(b, table, count, true, p);
  p[n++] = p[0];
  kit::Turn(b, p, n, 0, extend);
  b.FlipPoints(n, p);
  b.writer->color = b.lineColour;
  return b.EmitClosedPath(p, &n);
}

}  // namespace

int CFigureBuilder::BuildPentagon() {
  static const XY kTable[] = {{500, 0}, {1000, 380}, {800, 1000}, {200, 1000}, {0, 380}};
  return TablePolygon(*this, kTable, 5, false);
}

int CFigureBuilder::BuildLightningBolt() {
  static const XY kTable[] = {{390, 0},   {600, 280}, {510, 310}, {770, 550}, {690, 590}, {1000, 1000},
                              {460, 690}, {560, 640}, {230, 450}, {350, 390}, {0, 180}};
  return TablePolygon(*this, kTable, 11, true);
}

int CFigureBuilder::BuildHeart() {
  // The 25 points are one start and eight segments of three, the last entry repeating the first.
  // The repeated entries put controls on the end points, which makes the two sides down to (500,
  // 1000) straight.
  static const XY kTable[25] = {{8, 187},    {14, 152},   {60, 87},    {88, 65},    {172, -22},  {376, -32},
                                {500, 96},   {624, -32},  {828, -22},  {912, 65},   {940, 87},   {986, 152},
                                {992, 187},  {1002, 192}, {998, 328},  {970, 348},  {970, 348},  {500, 1000},
                                {500, 1000}, {500, 1000}, {30, 348},   {30, 348},   {2, 328},    {-2, 192},
                                {8, 187}};
  PrepareEmit();
  if (filled) {
    if (!writer->BeginFillGroup()) return 0;
    fillGroupOpen = 1;
  }
  FigPoint* p = pointBufferA;
  MapTable(*this, kTable, 25, false, p);
  kit::ReadyBezier(*this, p, 25, true);
  if (!writer->EmitBezier()) return FinishFailed();
  if (!filled) return 1;
  if (!PrepareFillAttributes() || (gradientOn && !SetGradientFill()) || !writer->EndFillGroup()) return FinishFailed();
  // The flag is cleared only once the group has really ended, so FinishFailed still finds it set
  // when EndFillGroup fails.
  fillGroupOpen = 0;
  return 1;
}

int CFigureBuilder::BuildMoon() {
  PrepareEmit();
  if (filled) {
    if (!writer->BeginFillGroup()) return 0;
    fillGroupOpen = 1;
  }
  const double L = bounds.left, T = bounds.top, R = bounds.right, B = bounds.bottom;
  const double W = std::fabs(R - L), H = std::fabs(B - T), signedH = B - T;
  const int32_t g1 = adjust[0];
  // D is the distance from the right edge to the middle of the inner edge; it shrinks to 0 as g1
  // approaches 21600.
  const double D = std::trunc((21600.0 - g1) * (W * kGeo));
  FigPoint* p = pointBufferA;
  int32_t n = 0;
  if (g1 != 0) {
    static const float kBands[4][4] = {
        {0.063f, 0.488f, 0.512f, 0.937f}, {0.13f, 0.475f, 0.525f, 0.87f},
        {0.184f, 0.47f, 0.53f, 0.816f},   {0.23f, 0.49f, 0.51f, 0.77f}};
    // Picks the control heights by g1: 10800 falls in the third band, and a box 999 high gets 183,
    // 469, 529 and 815 from the top, with the middle point at 499.
    const float* f = kBands[g1 <= 4999 ? 0 : g1 <= 8999 ? 1 : g1 <= 13999 ? 2 : 3];
    const double x = R - D;
    auto at = [&](float share) { return T + std::trunc(static_cast<double>(share) * signedH); };
    p[0] = P(R, T), p[1] = P(x, at(f[0])), p[2] = P(x, at(f[1]));
    // Two Bezier segments meet here; points 2, 3 and 4 share x, so the join is smooth.
    p[3] = P(x, T + static_cast<double>(static_cast<int64_t>(signedH) / 2));
    p[4] = P(x, at(f[2])), p[5] = P(x, at(f[3])), p[6] = P(R, B);
    kit::ReadyBezier(*this, p, 7, true);
    if (!writer->EmitBezier()) return FinishFailed();
    n = 7;
  }
  // The outer edge, from the bottom point round the left end to the top point; without an
  // inner edge it is drawn twice, as the shape always has been.
  const FigPoint centre = P(R, T + static_cast<double>(static_cast<int64_t>(B - T) / 2));
  // The ellipse is centred on the right edge with the full width as its radius, so its left half
  // fills the box. Arc angles count 23040 to a full turn, which makes 5760 to 17280 one half.
  const auto rx = Tr(W), ry = static_cast<int32_t>(static_cast<int64_t>(H) / 2);
  for (int copy = 0; copy < (g1 == 0 ? 2 : 1); ++copy) {
    const int32_t start = n;
    if (!AppendArcPoints(&n, p, kPointBuffer, centre, 5760, 17280, rx, ry)) return FinishFailed();
    // Work starts at p + start so that the points of an earlier part are not turned and flipped
    // again.
    kit::Turn(*this, p + start, n - start, 0, true);
    FlipPoints(n - start, p + start);
    if (writer->recordMark == 0) SetInvisibleLine();
    writer->points = p + start;
    writer->pointCount = static_cast<uint32_t>(n - start);
    writer->color = lineColour;
    writer->closure = 0;
    if (!writer->EmitPolyline()) return FinishFailed();
  }
  if (!filled) return 1;
  if (!PrepareFillAttributes() || (gradientOn && !SetGradientFill())) return FinishFailed();
  // The fill group's corners are the first two points of the whole list.
  writer->points = p;
  // The loop left the writer pointing at the last arc alone, so both fields go back to the whole
  // list: the 7 Bezier points and the arc, or the two arcs.
  writer->pointCount = static_cast<uint32_t>(n);
  if (!writer->EndFillGroup()) return FinishFailed();
  fillGroupOpen = 0;
  return 1;
}

// ---- The sun and the smiley face: closed parts in one group.

namespace {

int Part(CFigureBuilder& b, FigPoint* p, int32_t n) {
  kit::Turn(b, p, n, 0, true);
  b.FlipPoints(n, p);
  b.writer->color = b.lineColour;
  return b.EmitClosedPath(p, &n);
}

// An ellipse with its first point repeated, as one closed part.
int EllipsePart(CFigureBuilder& b, FigPoint centre, int32_t rx, int32_t ry, FigPoint* p) {
  int32_t n = 0;
  // One slot of the 700 is held back for the repeated first point.
  if (!b.AppendArcPoints(&n, p, 700 - 1, centre, 0, 23040, rx, ry) || n == 0) return 0;
  p[n] = p[0];
  return Part(b, p, n + 1);
}

}  // namespace

int CFigureBuilder::BuildSun() {
  PrepareEmit();
  if (!writer->BeginGroup()) return 0;
  outerGroupOpen = 1;
  const double L = bounds.left, T = bounds.top, R = bounds.right, B = bounds.bottom;
  const double Ws = R - L, Hs = B - T, aw = std::fabs(Ws), ah = std::fabs(Hs);
  // e runs from 0 at 2700 to 1 at 10125. Rays then grow from 119 to 349 thousandths of the box
  // while their half width falls from 107.5 to 10. At 5400, e is about 0.364: in a box of 1000, pW
  // is 202 and qW 72.
  const double e = (adjust[0] - 2700.0) * 0.00013468013468013467;
  const double len = 230 * e + 119, half = (195 - 195 * e + 20) * 0.5;
  const double pW = std::trunc(Ws * len * 0.001), pH = std::trunc(Hs * len * 0.001);
  const double qW = std::trunc(Ws * half * 0.001), qH = std::trunc(Hs * half * 0.001);
  const double f095 = static_cast<float>(0.095), f032 = static_cast<float>(0.032);
  const double aW = std::trunc(f095 * Ws), aH = std::trunc(f095 * Hs), bW = std::trunc(f032 * Ws), bH = std::trunc(f032 * Hs);
  const double w2 = static_cast<double>(static_cast<int64_t>(Ws) / 2), h2 = static_cast<double>(static_cast<int64_t>(Hs) / 2);
  auto share = [](int thousandths, double size) { return std::trunc(thousandths * kMilli * size); };
  const double x5 = share(500, Ws), y5 = share(500, Hs), x15 = share(150, Ws), y15 = share(150, Hs);
  const double x85 = share(850, Ws), y85 = share(850, Hs);
  // Each row is a tip and two base corners: left, top, right, bottom, then the diagonals clockwise
  // from the top left. For a square box of 1000 at the origin and an adjustment of 5400, the first
  // ray is (0, 500), (202, 572), (202, 428).
  const double rays[8][6] = {
      {L, T + y5, L + pW, T + qH + h2, L + pW, T + h2 - qH},
      {L + x5, T, L + w2 + qW, T + pH, L + w2 - qW, T + pH},
      {R, T + y5, R - pW, T + qH + h2, R - pW, T + h2 - qH},
      {L + x5, B, L + w2 + qW, B - pH, L + w2 - qW, B - pH},
      {L + x15, T + y15, L + w2 - qW - aW, T + pH + bH, L + pW + bW, T + h2 - qH - aH},
      {L + x85, T + y15, R - pW - bW, T + h2 - qH - aH, L + w2 + qW + aW, T + pH + bH},
      {L + x85, T + y85, L + w2 + qW + aW, B - pH - bH, R - pW - bW, T + qH + aH + h2},
      {L + x15, T + y85, L + pW + bW, T + qH + aH + h2, L + w2 - qW - aW, B - pH - bH},
  };
  FigPoint* p = pointBufferA;
  for (const auto& r : rays) {
    p[0] = P(r[0], r[1]), p[1] = P(r[2], r[3]), p[2] = P(r[4], r[5]), p[3] = p[0];
    if (!Part(*this, p, 4)) return 0;
  }
  // A larger adjustment shrinks the disc as it lengthens the rays.
  const int32_t rx = Tr(static_cast<double>(static_cast<int64_t>(aw) / 2) - std::trunc(adjust[0] * (aw * kGeo)));
  const int32_t ry = Tr(static_cast<double>(static_cast<int64_t>(ah) / 2) - std::trunc(adjust[0] * (ah * kGeo)));
  if (!EllipsePart(*this, {centreX, centreY}, rx, ry, p)) return FinishFailed();
  return kit::EndGroup(*this) ? 1 : FinishFailed();
}

int CFigureBuilder::BuildSmileyFace() {
  PrepareEmit();
  if (!writer->BeginGroup()) return 0;
  outerGroupOpen = 1;
  const double L = bounds.left, T = bounds.top, R = bounds.right, B = bounds.bottom;
  const double Ws = R - L, Hs = B - T, aw = std::fabs(Ws), ah = std::fabs(Hs);
  const auto hw = static_cast<int64_t>(aw) / 2, hh = static_cast<int64_t>(ah) / 2;
  auto share = [](int thousandths, double size) { return std::trunc(thousandths * kMilli * size); };
  FigPoint* p = pointBufferA;
  if (!EllipsePart(*this, P(L + hw, T + hh), Tr(hw), Tr(hh), p)) return FinishFailed();
  const int32_t ex = static_cast<int32_t>(std::min<int64_t>(hw / 10, INT32_MAX));
  const int32_t ey = static_cast<int32_t>(std::min<int64_t>(hh / 10, INT32_MAX));
  FillEffectsStash stash;
  const uint32_t fill = fillColour;
  for (int eye = 0; eye < 2; ++eye) {
    // Adding the radius turns the eye's left and top edges into its centre: in a box 1000 wide ex
    // is 50 and the centres lie near 350 and 650, evenly about the middle.
    const FigPoint c = P(L + std::trunc((eye == 0 ? 300 : 600) * kMilli * Ws + ex), T + std::trunc(300 * kMilli * Hs + ey));
    int32_t n = 0;
    if (!AppendArcPoints(&n, p, 700 - 1, c, 0, 23040, ex, ey) || n == 0) return FinishFailed();
    p[n++] = p[0];
    // The eyes and the mouth are plain: the face alone keeps a pattern or gradient.
    if (eye == 0) StashFillEffects(&stash, 0);
    // Both eyes are shaded from the saved colour, and it is put back before the result is tested,
    // so neither the second eye nor a failed return sees a changed fillColour.
    if (filled) fillColour = ShadeColor(fill, -2);
    int ok = Part(*this, p, n);
    fillColour = fill;
    if (!ok) return 0;
  }
  const double g1 = adjust[0], c = ah * kGeo * 17496, d = ah * kGeo * g1;
  const double y0 = T + std::trunc(c - d) + share(720, Hs);
  // In a box whose bottom is below its top the terms cancel to T + d, so apart from truncation the
  // controls sit level with the middle point ym and the two halves join smoothly. At g1 = 17496, c
  // - d is 0 and the ends lie at 720 thousandths; a larger g1 raises the ends and lowers the
  // middle.
  const double yc = y0 + std::trunc(c - 720 * kMilli * ah - 2 * (c - d));
  const double ym = T + std::trunc(d);
  const double f38 = static_cast<float>(0.38), f476 = static_cast<float>(0.476), f524 = static_cast<float>(0.524);
  const double f62 = static_cast<float>(0.62);
  p[0] = P(L + share(230, Ws), y0), p[1] = P(L + std::trunc(f38 * Ws), yc), p[2] = P(L + std::trunc(f476 * Ws), yc);
  p[3] = P(L + static_cast<double>(static_cast<int64_t>(Ws) / 2), ym);
  p[4] = P(L + std::trunc(f524 * Ws), yc), p[5] = P(L + std::trunc(f62 * Ws), yc), p[6] = P(L + share(770, Ws), y0);
  kit::ReadyBezier(*this, p, 7, false);
  if (!writer->EmitBezier()) return FinishFailed();
  return kit::EndGroup(*this) ? 1 : FinishFailed();
}

}  // namespace figbuild
