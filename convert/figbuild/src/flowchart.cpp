// The flowchart shapes: one entry dispatching on the record code to an outline of its own or to
// the block-shape driver. The rectangle arrives with the flips applied (L > R, T > B), so every
// width and height below is signed and a flipped box mirrors the outline by itself.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "figbuild/figbuilder.h"

namespace figbuild {

namespace {

// Fuzzed boxes may hold any coordinates: computed in 64 bits, stored wrapped as the writer does.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
// Takes 64-bit values so that callers can add offsets without overflow; 2147483648 wraps to
// -2147483648.
FigPoint P(int64_t x, int64_t y) { return {Wrap(x), Wrap(y)}; }
int64_t Trunc(long double v) { return static_cast<int64_t>(std::clamp(std::trunc(v), -9.0e18L, 9.0e18L)); }

struct Box {
  int64_t L, T, R, B, W, H;
};

// Document, 2270 units.
constexpr int16_t kDocument[] = {
    0,    2118, 72,   2149, 145,  2170, 291,  2218, 354,  2233, 417,  2244, 476,  2254, 529,  2270, 602,  2270, 665,
    2265, 714,  2260, 752,  2254, 786,  2249, 811,  2244, 854,  2239, 898,  2228, 947,  2212, 990,  2202, 1034, 2186,
    1112, 2149, 1151, 2134, 1190, 2108, 1267, 2076, 1350, 2034, 1442, 1997, 1530, 1956, 1578, 1940, 1627, 1924, 1680,
    1903, 1734, 1887, 1850, 1861, 1967, 1830, 2113, 1824, 2268, 1819, 2268, 0,    0,    0,    0,    2118};
// Multidocument, 2270 units.
constexpr int16_t kMultidocument[] = {
    0,    2148, 32,   2160, 64,   2170, 127,  2188, 190,  2205, 221,  2214, 252,  2224, 306,  2234, 360,  2244, 412,
    2254, 438,  2260, 462,  2267, 493,  2267, 521,  2266, 547,  2265, 571,  2264, 592,  2262, 612,  2260, 631,  2258,
    647,  2256, 663,  2254, 676,  2252, 689,  2249, 701,  2247, 722,  2242, 741,  2238, 761,  2235, 780,  2231, 799,
    2225, 817,  2218, 852,  2205, 870,  2200, 887,  2195, 904,  2189, 920,  2182, 953,  2167, 988,  2151, 1007, 2144,
    1027, 2138, 1061, 2121, 1095, 2105, 1129, 2089, 1163, 2072, 1202, 2057, 1240, 2041, 1277, 2025, 1312, 2010, 1335,
    2004, 1357, 1997, 1402, 1982, 1447, 1966, 1471, 1959, 1496, 1953, 1545, 1940, 1596, 1928, 1647, 1918, 1700, 1910,
    1731, 1909, 1762, 1907, 1825, 1901, 1888, 1894, 1920, 1892, 1952, 1891, 1952, 1716, 2014, 1706, 2099, 1706, 2099,
    1518, 2175, 1510, 2267, 1510, 2267, 0,    312,  0,    312,  190,  161,  190,  161,  386,  0,    386,  0,    2148};
// Sequential access storage, 2267 units.
constexpr int16_t kMagneticTape[] = {
    1964, 1907, 2033, 1825, 2093, 1738, 2144, 1647, 2190, 1547, 2222, 1447, 2250, 1347, 2263, 1242, 2268, 1133, 2263,
    1015, 2245, 905,  2217, 796,  2180, 692,  2130, 591,  2074, 500,  2010, 409,  1936, 332,  1858, 259,  1770, 191,
    1673, 136,  1577, 91,   1471, 50,   1365, 23,   1249, 4,    1134, 0,    1019, 4,    904,  23,   798,  50,   692,
    91,   595,  136,  498,  191,  410,  259,  332,  332,  258,  409,  194,  500,  138,  591,  88,   692,  51,   796,
    23,   905,  5,    1015, 0,    1133, 5,    1247, 23,   1360, 51,   1465, 88,   1570, 134,  1670, 189,  1761, 254,
    1847, 327,  1929, 406,  2002, 493,  2066, 585,  2125, 682,  2170, 784,  2211, 894,  2239, 1005, 2257, 1120, 2266,
    2203, 2266, 2203, 1902, 1964, 1907};
// The tables hold x, y pairs, so 37 points are 74 numbers. The same counts are written out in the
// FlowTraced calls and have to change together with the tables.
static_assert(sizeof kDocument / sizeof kDocument[0] == 2 * 37);
static_assert(sizeof kMultidocument / sizeof kMultidocument[0] == 2 * 76);
static_assert(sizeof kMagneticTape / sizeof kMagneticTape[0] == 2 * 60);

}  // namespace

// Swaps the edges back so that the box is upright again before it goes to EmitBasicPolygon. A
// second call would bring the flips back.
void CFigureBuilder::UndoFlowchartFlips() {
  if (flipFlags & 1) std::swap(bounds.left, bounds.right);
  if (flipFlags & 2) std::swap(bounds.top, bounds.bottom);
}

// Returns 1 on success, and also for a code that draws nothing. Several kinds are redirected: they
// overwrite shapeCode, some of them adjust[0] too, and then go to EmitBasicPolygon, so the
// original code is gone afterwards.
int CFigureBuilder::BuildFlowchartShape() {
  switch (shapeCode) {
    // The plain rectangle keeps the flipped box and skips the Flow helpers. The first corner is
    // repeated as the fifth point to close the outline.
    case 1746: {
      FigPoint* p = pointBufferA;
      p[0] = {bounds.left, bounds.top}, p[1] = {bounds.right, bounds.top}, p[2] = {bounds.right, bounds.bottom};
      p[3] = {bounds.left, bounds.bottom}, p[4] = p[0];
      vertices = p;
      vertexCount = 5;
      return EmitPolygonShape();
    }
    case 1762: UndoFlowchartFlips(), shapeCode = 0; return EmitBasicPolygon();
    case 1778: return BuildFlowInputOutput();
    case 1794: return BuildFlowPredefinedProcess();
    case 1810: return BuildFlowInternalStorage();
    case 1826: return BuildFlowDocument();
    case 1842: return BuildFlowMultidocument();
    case 1858: return BuildFlowTerminator();
    case 1874: UndoFlowchartFlips(), adjust[0] = 4076, shapeCode = 5; return EmitBasicPolygon();
    case 1890: return BuildFlowManualInput();
    case 1906: return BuildFlowManualOperation();
    case 1922: return BuildFlowConnector();
    case 1938: return BuildFlowPunchedCard();
    case 1954: return BuildFlowPunchedTape();
    case 1970: return BuildFlowSummingJunction();
    case 1986: return BuildFlowOr();
    case 2002: return BuildFlowCollate();
    case 2018: return BuildFlowSort();
    case 2034: UndoFlowchartFlips(), adjust[0] = 10800, shapeCode = 1; return EmitBasicPolygon();
    case 2050:
      // The triangle points down unless the shape is flipped vertically.
      if (flipFlags & 1) std::swap(bounds.left, bounds.right);
      adjust[0] = 10800, shapeCode = 1;
      if (!(flipFlags & 2)) std::swap(bounds.top, bounds.bottom);
      return EmitBasicPolygon();
    case 2082: return BuildFlowOnlineStorage();
    case 2098: return BuildFlowMagneticTape();
    case 2114: return BuildFlowMagneticDisk();
    case 2130: return BuildFlowMagneticDrum();
    case 2146: return BuildFlowDisplay();
    case 2162: return BuildFlowDelay();
    case 2818: UndoFlowchartFlips(), adjust[0] = 6590, shapeCode = 4094; return EmitBasicPolygon();
    case 2834: return BuildFlowOffpageConnector();
    default: return 1;  // not a flowchart kind that is drawn (the offline-storage triangle)
  }
}

// ---- Steps the flowchart kinds share.

int CFigureBuilder::FlowBegin(bool group) {
  PrepareEmit();
  if (writer->recordMark == 0) SetInvisibleLine();
  // A shape made of a single outline needs no group. Kinds that add lines or curves to their
  // outline pass true, so that the parts end up in one container.
  if (!group) return 1;
  if (!writer->BeginGroup()) return FinishFailed();
  // Set only once BeginGroup has succeeded, as FlowEnd uses it to decide whether there is a group
  // to close.
  outerGroupOpen = 1;
  return 1;
}

int CFigureBuilder::FlowEnd() {
  if (outerGroupOpen) {
    // EndGroup takes its rectangle from the writer's first two points and fails without them, so
    // the rectangle is set just before.
    SetGroupRect();
    if (!writer->EndGroup()) return FinishFailed();
  }
  outerGroupOpen = fillGroupOpen = 0;
  return 1;
}

int CFigureBuilder::FlowPolygon(FigPoint* points, int32_t count) {
  if (!EmitPartPolygon(points, count, 0, fillColour)) return FinishFailed();
  // An upright outline leaves the bounds alone; a rotated one can reach outside the box, so its
  // points are used to widen them.
  if (rotation != 0) ExtendBounds(points, count);
  return 1;
}

// Uses the member array lineEnd_ instead of a local one, because writer->points still refers to it
// after the return.
int CFigureBuilder::FlowLine(FigPoint a, FigPoint b) {
  FigPoint* line = lineEnd_;
  line[0] = a, line[1] = b;
  // The end points are turned about the shape's centre in place, so the writer receives final
  // coordinates.
  if (rotation != 0) RotatePoints(2, static_cast<uint16_t>(rotation), centreX, centreY, line, line);
  writer->points = line;
  writer->pointCount = 2;
  writer->closure = 0;
  writer->color = lineColour;
  return writer->EmitLine() ? 1 : FinishFailed();
}

int CFigureBuilder::FlowEllipse() {
  // A flipped box has a negative width, hence the absolute value. The widest box possible,
  // 4294967295 units, halves to 2147483647, which still fits in 32 bits.
  auto rx = static_cast<int32_t>(std::llabs(int64_t{bounds.right} - bounds.left) / 2);
  auto ry = static_cast<int32_t>(std::llabs(int64_t{bounds.bottom} - bounds.top) / 2);
  if (!EmitFullEllipse({centreX, centreY}, rx, ry, 0, fillColour)) return FinishFailed();
  if (rotation != 0) {
    // A square built on the larger radius covers the ellipse at every angle: radii of 300 and 100
    // give a square 600 wide.
    int64_t m = std::max(rx, ry);
    FigPoint square[2] = {P(centreX - m, centreY - m), P(centreX + m, centreY + m)};
    ExtendBounds(square, 2);
  }
  return 1;
}

// Maps count pairs from the table onto the box, with scale as one over the table's unit size. The
// caller has to pass the right count, and pointBufferA needs room for that many points.
int CFigureBuilder::FlowTraced(const int16_t* table, int32_t count, double scale) {
  int64_t L = bounds.left, T = bounds.top, W = int64_t{bounds.right} - L, H = int64_t{bounds.bottom} - T;
  FigPoint* p = pointBufferA;
  for (int32_t i = 0; i < count; ++i) {
    // With a width of 1000 and a scale of 1/2270, a table value of 1112 becomes 489; with a width
    // of -1000 it becomes -489, which mirrors the outline.
    long double x = static_cast<long double>(W) * table[2 * i] * scale;
    long double y = static_cast<long double>(H) * table[2 * i + 1] * scale;
    p[i] = P(L + Trunc(x), T + Trunc(y));
  }
  return FlowPolygon(p, count);
}

// ---- Straight outlines, lines and ellipses.

#define FLOW_BOX                                                                                                \
  const int64_t L = bounds.left, T = bounds.top, R = bounds.right, B = bounds.bottom;                            \
  const int64_t W = R - L, H = B - T;                                                                            \
  (void)W, (void)H

int CFigureBuilder::BuildFlowInputOutput() {
  if (!FlowBegin(false)) return 0;
  FLOW_BOX;
  // The slant is a fifth of the width: a box from 0 to 1000 starts its top edge at 200 and ends
  // its bottom edge at 800.
  int64_t i = W / 5;
  FigPoint p[5] = {P(L + i, T), P(R, T), P(R - i, B), P(L, B), P(L + i, T)};
  // The chain stops at the first failure, which the helper has already passed through
  // FinishFailed, so FlowEnd runs only after every part went in.
  return FlowPolygon(p, 5) && FlowEnd();
}

int CFigureBuilder::BuildFlowPredefinedProcess() {
  if (!FlowBegin(true)) return 0;
  FLOW_BOX;
  FigPoint p[5] = {P(L, T), P(R, T), P(R, B), P(L, B), P(L, T)};
  // The bars stand 12.1 percent in from the sides. For L = 100 and R = 1110 they fall at 222 and
  // 987, as each result is truncated separately.
  int64_t a = Trunc(L + 0.121 * W), b = Trunc(R - 0.121 * W);
  // The filled outline goes into the group first and the bars follow it as later members.
  return FlowPolygon(p, 5) && FlowLine(P(a, T), P(a, B)) && FlowLine(P(b, T), P(b, B)) && FlowEnd();
}

int CFigureBuilder::BuildFlowInternalStorage() {
  if (!FlowBegin(true)) return 0;
  FLOW_BOX;
  FigPoint p[5] = {P(L, T), P(R, T), P(R, B), P(L, B), P(L, T)};
  // Both lines sit a fifth in from the top and left edges: a box 800 by 500 at the origin gives x
  // = 160 and y = 100.
  int64_t y = Trunc(0.2 * H + T), x = Trunc(0.2 * W + L);
  return FlowPolygon(p, 5) && FlowLine(P(L, y), P(R, y)) && FlowLine(P(x, T), P(x, B)) && FlowEnd();
}

int CFigureBuilder::BuildFlowManualInput() {
  if (!FlowBegin(false)) return 0;
  FLOW_BOX;
  // Only the top left corner is lowered, by a fifth of the height, which makes the top edge slope.
  FigPoint p[5] = {P(L, T + H / 5), P(R, T), P(R, B), P(L, B), P(L, T + H / 5)};
  return FlowPolygon(p, 5) && FlowEnd();
}

int CFigureBuilder::BuildFlowManualOperation() {
  if (!FlowBegin(false)) return 0;
  FLOW_BOX;
  // The bottom edge loses a fifth of the width at each end: 0 to 1000 at the top becomes 200 to
  // 800 below.
  int64_t i = W / 5;
  FigPoint p[5] = {P(L, T), P(R, T), P(R - i, B), P(L + i, B), P(L, T)};
  return FlowPolygon(p, 5) && FlowEnd();
}

int CFigureBuilder::BuildFlowConnector() { return FlowBegin(false) && FlowEllipse() && FlowEnd(); }

int CFigureBuilder::BuildFlowOffpageConnector() {
  if (!FlowBegin(false)) return 0;
  FLOW_BOX;
  // The sides end a fifth of the height above the bottom, at 400 for a box from 0 to 500, and the
  // tip lies at the middle of the bottom edge.
  int64_t b5 = B + (T - B) / 5;
  FigPoint p[6] = {P(L, T), P(R, T), P(R, b5), P(L + W / 2, B), P(L, b5), P(L, T)};
  return FlowPolygon(p, 6) && FlowEnd();
}

int CFigureBuilder::BuildFlowPunchedCard() {
  if (!FlowBegin(false)) return 0;
  FLOW_BOX;
  // The cut corner runs from a fifth of the width to a fifth of the height: from (200, 0) to (0,
  // 100) in a box 1000 by 500.
  FigPoint p[6] = {P(L + W / 5, T), P(R, T), P(R, B), P(L, B), P(L, T + H / 5), P(L + W / 5, T)};
  return FlowPolygon(p, 6) && FlowEnd();
}

int CFigureBuilder::BuildFlowSummingJunction() {
  if (!FlowBegin(true)) return 0;
  FLOW_BOX;
  // Close to (1 - 1/sqrt 2) / 2 and its complement, the fractions at which the box's diagonals
  // cross the ellipse. A width of 1000 gives 146 and 853, so the cross ends on the curve.
  constexpr double kNear = 0.14644905161005733, kFar = 0.8535509483899426;
  int64_t a = Trunc(kNear * W), b = Trunc(kFar * W), c = Trunc(kNear * H), d = Trunc(kFar * H);
  return FlowEllipse() && FlowLine(P(L + a, T + c), P(L + b, T + d)) && FlowLine(P(L + b, T + c), P(L + a, T + d)) &&
         FlowEnd();
}

int CFigureBuilder::BuildFlowOr() {
  if (!FlowBegin(true)) return 0;
  FLOW_BOX;
  // The lines run the full width and height through the middle, where they meet the ellipse at its
  // four extremes.
  return FlowEllipse() && FlowLine(P(L, T + H / 2), P(R, T + H / 2)) && FlowLine(P(L + W / 2, T), P(L + W / 2, B)) &&
         FlowEnd();
}

int CFigureBuilder::BuildFlowCollate() {
  if (!FlowBegin(false)) return 0;
  FLOW_BOX;
  // The order of the corners matters: going from top right to bottom left makes the outline cross
  // itself into two triangles, where the usual order would give a rectangle.
  FigPoint p[5] = {P(L, T), P(R, T), P(L, B), P(R, B), P(L, T)};
  return FlowPolygon(p, 5) && FlowEnd();
}

int CFigureBuilder::BuildFlowSort() {
  if (!FlowBegin(true)) return 0;
  FLOW_BOX;
  // A diamond through the middles of the four sides; the line added after it joins the left and
  // right corners.
  FigPoint p[5] = {P(L + W / 2, T), P(R, T + H / 2), P(L + W / 2, B), P(L, T + H / 2), P(L + W / 2, T)};
  return FlowPolygon(p, 5) && FlowLine(P(L, T + H / 2), P(R, T + H / 2)) && FlowEnd();
}

// ---- Traced outlines.

int CFigureBuilder::BuildFlowDocument() {
  // The factor is 1/2270, matching the units of the table.
  return FlowBegin(false) && FlowTraced(kDocument, 37, 0.0004405286343612335) && FlowEnd();
}

int CFigureBuilder::BuildFlowMultidocument() {
  if (!FlowBegin(true) || !FlowTraced(kMultidocument, 76, 0.0004405286343612335)) return 0;
  FLOW_BOX;
  // The edges of the pages behind.
  static constexpr int16_t kEdges[2][6] = {{161, 386, 1952, 386, 1952, 1716}, {312, 190, 2099, 190, 2099, 1518}};
  // Each edge is an open line of three points in the same 2270 units as the outline, so a width of
  // 1135 puts 161 at 80. lineEnd_ has to hold three points here, one more than FlowLine needs.
  for (const auto& e : kEdges) {
    FigPoint* line = lineEnd_;
    for (int i = 0; i < 3; ++i)
      line[i] = P(L + Trunc(W * (e[2 * i] / 2270.0)), T + Trunc(H * (e[2 * i + 1] / 2270.0)));
    // These edges bypass FlowLine, so they have to be rotated here as well.
    if (rotation != 0) RotatePoints(3, static_cast<uint16_t>(rotation), centreX, centreY, line, line);
    writer->points = line;
    writer->pointCount = 3;
    writer->closure = 0;
    writer->color = lineColour;
    if (!writer->EmitPolyline()) return FinishFailed();
  }
  return FlowEnd();
}

int CFigureBuilder::BuildFlowMagneticTape() {
  // This table is drawn to 2267 units, hence the different factor. Its last pair repeats the
  // first, so the outline closes.
  return FlowBegin(false) && FlowTraced(kMagneticTape, 60, 0.0004411116012351125) && FlowEnd();
}

// ---- Bezier outlines: anchor, control, control, anchor, ...

#define FLOW_BEZIER(...)                                                     \
  do {                                                                       \
    const FigPoint pts[] = {__VA_ARGS__};                                    \
    constexpr auto n = static_cast<uint16_t>(sizeof pts / sizeof pts[0]);    \
    std::copy(pts, pts + n, pointBufferA);                                   \
    writer->closure = 2;                                                     \
    if (!EmitBezierPath(pointBufferA, n, 0, fillColour)) return FinishFailed(); \
  } while (0)

int CFigureBuilder::BuildFlowTerminator() {
  if (!FlowBegin(false)) return 0;
  FLOW_BOX;
  // The side controls lie a twentieth of the width outside the box, yet the curve barely leaves
  // it. For a box from 0 to 700, r7 is 600 and xr is 735, and the bulge peaks at 600 / 4 + 735 * 3
  // / 4, about 701.
  int64_t l7 = L + W / 7, r7 = R + (L - R) / 7, xr = R + W / 20, xl = L + (L - R) / 20;
  int64_t yt = T + H / 7, yb = B + (T - B) / 7;
  // Thirteen points make four curve segments. Controls that coincide with their anchors give the
  // straight top and bottom. On failure the macro returns from the method itself.
  FLOW_BEZIER(P(l7, T), P(l7, T), P(r7, T), P(r7, T), P(xr, yt), P(xr, yb), P(r7, B), P(r7, B), P(l7, B), P(l7, B),
              P(xl, yb), P(xl, yt), P(l7, T));
  return FlowEnd();
}

int CFigureBuilder::BuildFlowOnlineStorage() {
  if (!FlowBegin(false)) return 0;
  FLOW_BOX;
  // The right side curves inwards. For a box from 0 to 700, xi is 565 and the dent reaches about
  // 599, roughly as deep as the left side bulges out from l7.
  int64_t l7 = L + W / 7, xi = R - W / 7 - W / 20, xl = L + (L - R) / 20;
  int64_t yt = T + H / 7, yb = B + (T - B) / 7;
  FLOW_BEZIER(P(l7, T), P(l7, T), P(R, T), P(R, T), P(xi, yt), P(xi, yb), P(R, B), P(R, B), P(l7, B), P(l7, B),
              P(xl, yb), P(xl, yt), P(l7, T));
  return FlowEnd();
}

int CFigureBuilder::BuildFlowDelay() {
  if (!FlowBegin(false)) return 0;
  FLOW_BOX;
  // The right half is one curve from the middle of the top to the middle of the bottom. With a
  // width of 600, m is 300 and xr is 700, so it peaks at 300 / 4 + 700 * 3 / 4 = 600, exactly the
  // right edge.
  int64_t m = L + W / 2, xr = R + W / 6, yt = T + H / 12, yb = B + (T - B) / 12;
  FLOW_BEZIER(P(L, T), P(L, T), P(m, T), P(m, T), P(xr, yt), P(xr, yb), P(m, B), P(m, B), P(L, B), P(L, B), P(L, B),
              P(L, T), P(L, T));
  return FlowEnd();
}

int CFigureBuilder::BuildFlowDisplay() {
  if (!FlowBegin(false)) return 0;
  FLOW_BOX;
  int64_t l7 = L + W / 7, r7 = R + (L - R) / 7, xr = R + W / 20, yt = T + H / 7, yb = B + (T - B) / 7;
  int64_t ym = T + H / 2;
  // Sixteen points make five segments. The last two are straight strokes meeting at (L, ym), which
  // gives the left side its point, while the right side bulges as in the terminator.
  FLOW_BEZIER(P(l7, T), P(l7, T), P(r7, T), P(r7, T), P(xr, yt), P(xr, yb), P(r7, B), P(r7, B), P(l7, B), P(l7, B),
              P(l7, B), P(L, ym), P(L, ym), P(L, ym), P(l7, T), P(l7, T));
  return FlowEnd();
}

int CFigureBuilder::BuildFlowPunchedTape() {
  if (!FlowBegin(false)) return 0;
  FLOW_BOX;
  // For a height of 1000 the edge rests at 90, with controls at 220 and -40. Since (220 - 40) / 2
  // is 90, the joint at x50 lies midway between its neighbouring controls and the wave passes
  // through it without a kink. Changing one of these factors alone would break that.
  int64_t a = Trunc(0.09 * H), g = Trunc(0.22 * H), e = Trunc(0.04 * H), f = Trunc(0.06 * W);
  int64_t x44 = L + Trunc(0.44 * W), x50 = L + Trunc(0.5 * W), x56 = L + Trunc(0.56 * W);
  // Six segments: a wave along the top, the straight right side, a wave back along the bottom and
  // the straight left side. The waves run parallel, so the strip keeps its height.
  FLOW_BEZIER(P(L, T + a), P(L + f, T + g), P(x44, T + g), P(x50, T + a), P(x56, T - e), P(R - f, T - e), P(R, T + a),
              P(R, T + a), P(R, B - a), P(R, B - a), P(R - f, B - g), P(x56, B - g), P(x50, B - a), P(x44, B + e),
              P(L + f, B + e), P(L, B - a), P(L, B - a), P(L, T + a), P(L, T + a));
  return FlowEnd();
}

// Cylinders: the outline, then the rim as an open curve with the fill switched off for the rest
// of the shape.
int CFigureBuilder::BuildFlowMagneticDisk() {
  if (!FlowBegin(true)) return 0;
  FLOW_BOX;
  int64_t yt = T + H / 7, yb = B + (T - B) / 7, xl = L + W / 20, xr = R + (L - R) / 20;
  // For a height of 700 the ends of the lid lie 100 below T. The controls at -35 lift its back
  // edge to about -1, and those at 235 pull the rim down to about 201, so the two halves of the
  // lid are equally deep.
  int64_t over = T + (T - B) / 20, under = B + (B - T) / 20, rim = T + H / 20 + 2 * (H / 7);
  FLOW_BEZIER(P(L, yt), P(xl, over), P(xr, over), P(R, yt), P(R, yt), P(R, yb), P(R, yb), P(xr, under), P(xl, under),
              P(L, yb), P(L, yb), P(L, yt), P(L, yt));
  // Has to stay after the outline, which would otherwise lose its fill as well.
  filled = 0;
  FigPoint* r = pointBufferB;
  r[0] = P(L, yt), r[1] = P(xl, rim), r[2] = P(xr, rim), r[3] = P(R, yt);
  // The macro left closure at 2; the rim has to be open, or a line would join its ends across the
  // lid.
  writer->closure = 0;
  if (!EmitBezierPath(r, 4, 0, fillColour)) return FinishFailed();
  return FlowEnd();
}

int CFigureBuilder::BuildFlowMagneticDrum() {
  if (!FlowBegin(true)) return 0;
  FLOW_BOX;
  int64_t l7 = L + W / 7, r7 = R + (L - R) / 7, xr = R + W / 20, xl = L + (L - R) / 20;
  // The disk's rim turned on its side: for a width of 700 the rim controls are at 465, and the
  // curve dips from 600 to about 499, as far left as the end cap bulges right.
  int64_t yt = T + H / 20, yb = B + (T - B) / 20, rim = R + (L - R) / 20 - 2 * (W / 7);
  FLOW_BEZIER(P(l7, T), P(l7, T), P(r7, T), P(r7, T), P(xr, yt), P(xr, yb), P(r7, B), P(r7, B), P(l7, B), P(l7, B),
              P(xl, yb), P(xl, yt), P(l7, T));
  filled = 0;
  FigPoint* r = pointBufferB;
  // The rim starts and ends on the same anchors as the right end cap, so it meets the outline
  // exactly.
  r[0] = P(r7, T), r[1] = P(rim, yt), r[2] = P(rim, yb), r[3] = P(r7, B);
  writer->closure = 0;
  if (!EmitBezierPath(r, 4, 0, fillColour)) return FinishFailed();
  return FlowEnd();
}

#undef FLOW_BEZIER
#undef FLOW_BOX

}  // namespace figbuild
