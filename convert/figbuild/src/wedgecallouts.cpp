// The speech-bubble callouts of a rectangle or rounded rectangle: the wedge sits on the side and
// half-side nearest to its tip, chosen from the tip's place in the 21600-unit box space.
#include <cmath>
#include <cstdint>

#include "figbuild/figbuilder.h"

namespace figbuild {

namespace {

// Either adjust value holding this marker means that the callout has no tip of its own.
constexpr int32_t kAbsent = 0x7FFFFFFF;
// It cannot clash with a real place, because no fraction in the tables is negative. Only x is
// tested for it, so both members of a tip entry are written as kTip.
constexpr double kTip = -1;  // stands for the tip in a layout table

// The values are row numbers of kRect and kRound, so a change of order here must be made in both
// tables. Each name gives the side first and then the half of that side.
enum Layout { kDefault, kLeftUpper, kTopLeft, kTopRight, kRightUpper, kRightLower, kBottomRight, kBottomLeft,
              kLeftLower, kNoWedge };

// The tip falls into one of nine fields around the box, numbered row by row from the upper left
// (0) to the lower right (8), with 4 as the box itself. Beside an edge the middle of that side
// decides. In the four outer corners the tip is compared with a diagonal, so the side it sticks
// out from further gets the wedge.
Layout ChooseLayout(int32_t gx, int32_t gy) {
  if (gx == kAbsent || gy == kAbsent) return kDefault;
  // The edges 0 and 21600 count as inside, so a tip exactly on the outline gets no wedge.
  int xr = gx < 0 ? 0 : gx <= 21600 ? 1 : 2;  // left, inside, right
  int yr = gy < 0 ? 0 : gy <= 21600 ? 1 : 2;  // above, inside, below
  int64_t x = gx, y = gy;
  switch (yr * 3 + xr) {
    case 0: return y < x ? kTopLeft : kLeftUpper;
    case 1: return x > 10799 ? kTopRight : kTopLeft;
    // A tip at (30000, -5000) is 8400 beyond the right edge but only 5000 above the top. Since
    // -5000 >= 21600 - 30000 = -8400, the wedge goes on the right side.
    case 2: return y >= 21600 - x ? kRightUpper : kTopRight;
    case 5: return y > 10799 ? kRightLower : kRightUpper;
    case 8: return y < x ? kRightLower : kBottomRight;
    case 7: return x < 10800 ? kBottomLeft : kBottomRight;
    case 6: return x >= 21600 - y ? kBottomLeft : kLeftLower;
    case 3: return y < 10800 ? kLeftUpper : kLeftLower;
    // Field 4: the tip lies within the box, and the plain outline is drawn.
    default: return kNoWedge;
  }
}

// A place as fractions of the box's width and height, measured from its left top. Values above 1
// lie outside, like the 1.198 of the default tip.
struct Frac {
  double x, y;
};

// Rectangular outlines, eight points each.
constexpr Frac kRect[10][8] = {
    {{0, 0}, {1, 0}, {1, 1}, {.418, 1}, {.062, 1.198}, {.167, 1}, {0, 1}, {0, 0}},
    {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, .414}, {kTip, kTip}, {0, .166}, {0, 0}},
    {{0, 0}, {.167, 0}, {kTip, kTip}, {.418, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}},
    {{0, 0}, {.583, 0}, {kTip, kTip}, {.835, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}},
    {{0, 0}, {1, 0}, {1, .167}, {kTip, kTip}, {1, .416}, {1, 1}, {0, 1}, {0, 0}},
    {{0, 0}, {1, 0}, {1, .581}, {kTip, kTip}, {1, .824}, {1, 1}, {0, 1}, {0, 0}},
    {{0, 0}, {1, 0}, {1, 1}, {.832, 1}, {kTip, kTip}, {.586, 1}, {0, 1}, {0, 0}},
    {{0, 0}, {1, 0}, {1, 1}, {.418, 1}, {kTip, kTip}, {.167, 1}, {0, 1}, {0, 0}},
    {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, .832}, {kTip, kTip}, {0, .586}, {0, 0}},
    {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
};

// Rounded outlines: ten segment ends from (xa, T), each straight or around a box corner.
struct Segment {
  // When set, the segment is a quarter curve, and its two ends must lie on adjoining edges so that
  // the corner between them can be found.
  bool corner;
  Frac to;
};
// The x values are fractions of the width and the y values of the height, so the corners of an
// oblong box are elliptical rather than circular.
constexpr double xa = .164, xb = .832, ya = .164, yb = .835;
constexpr Segment kRound[10][10] = {
    {{0, {xb, 0}}, {1, {1, ya}}, {0, {1, yb}}, {1, {xb, 1}}, {0, {.416, 1}}, {0, {.06, 1.198}}, {0, {xa, 1}},
     {1, {0, yb}}, {0, {0, ya}}, {1, {xa, 0}}},
    {{0, {xb, 0}}, {1, {1, ya}}, {0, {1, yb}}, {1, {xb, 1}}, {0, {xa, 1}}, {1, {0, .835}}, {0, {0, .405}},
     {0, {kTip, kTip}}, {0, {0, .167}}, {1, {xa, 0}}},
    {{0, {kTip, kTip}}, {0, {.468, 0}}, {0, {xb, 0}}, {1, {1, ya}}, {0, {1, yb}}, {1, {xb, 1}}, {0, {xa, 1}},
     {1, {0, yb}}, {0, {0, ya}}, {1, {xa, 0}}},
    {{0, {.581, 0}}, {0, {kTip, kTip}}, {0, {xb, 0}}, {1, {1, ya}}, {0, {1, yb}}, {1, {xb, 1}}, {0, {xa, 1}},
     {1, {0, yb}}, {0, {0, ya}}, {1, {xa, 0}}},
    {{0, {xb, 0}}, {1, {1, .167}}, {0, {kTip, kTip}}, {0, {1, .416}}, {0, {1, yb}}, {1, {xb, 1}}, {0, {xa, 1}},
     {1, {0, yb}}, {0, {0, ya}}, {1, {xa, 0}}},
    {{0, {xb, 0}}, {1, {1, ya}}, {0, {1, .583}}, {0, {kTip, kTip}}, {0, {1, .832}}, {1, {xb, 1}}, {0, {xa, 1}},
     {1, {0, yb}}, {0, {0, ya}}, {1, {xa, 0}}},
    {{0, {xb, 0}}, {1, {1, ya}}, {0, {1, yb}}, {1, {xb, 1}}, {0, {kTip, kTip}}, {0, {.581, 1}}, {0, {xa, 1}},
     {1, {0, yb}}, {0, {0, ya}}, {1, {xa, 0}}},
    {{0, {xb, 0}}, {1, {1, ya}}, {0, {1, yb}}, {1, {xb, 1}}, {0, {.416, 1}}, {0, {kTip, kTip}}, {0, {xa, 1}},
     {1, {0, yb}}, {0, {0, ya}}, {1, {xa, 0}}},
    {{0, {xb, 0}}, {1, {1, ya}}, {0, {1, yb}}, {1, {xb, 1}}, {0, {xa, 1}}, {1, {0, .832}}, {0, {kTip, kTip}},
     {0, {0, .583}}, {0, {0, ya}}, {1, {xa, 0}}},
    {{0, {xb, 0}}, {1, {1, ya}}, {0, {1, yb}}, {1, {xb, 1}}, {0, {xa, 1}}, {1, {0, .832}}, {0, {0, ya}},
     {1, {xa, 0}}, {0, {xa, 0}}, {0, {xa, 0}}},
};

// Gives c as an offset from a. The difference is taken in 64 bits and wrapped to 32, so far apart
// coordinates do not overflow a signed subtraction.
FigPoint Relative(FigPoint c, FigPoint a) {
  auto d = [](int32_t u, int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(int64_t{u} - v)); };
  return {d(c.x, a.x), d(c.y, a.y)};
}

// Exact comparison works here because the tables write the edges as literal 0 and 1.
bool OnEdge(double f) { return f == 0 || f == 1; }

}  // namespace

// The point of a fraction of the box (1 is the far edge itself; kTip the tip), 64-bit, wrapped.
static FigPoint BoxPoint(const CFigureBuilder& b, Frac f, FigPoint tip) {
  if (f.x == kTip) return tip;
  auto at = [](int64_t base, int64_t far, double frac, int64_t size) -> int32_t {
    // A fraction of 1 takes the far edge directly, so the outline meets it without depending on
    // the size or on rounding. Others are cut toward zero: .164 of a width of 999 is 163.836,
    // which gives base + 163.
    int64_t v = frac == 1 ? far : base + static_cast<int64_t>(std::trunc(frac * static_cast<double>(size)));
    return static_cast<int32_t>(static_cast<uint32_t>(v));
  };
  return {at(b.bounds.left, b.bounds.right, f.x, b.shapeWidth), at(b.bounds.top, b.bounds.bottom, f.y, b.shapeHeight)};
}

// Builds the outline in absolute coordinates, flips and rotates it, and only then turns it into
// the form the writer is given. Returns 1, or the result of FinishFailed when a writer step
// refuses.
int CFigureBuilder::EmitWedgeCallout(bool rounded) {
  ConvertShapeCoordinates();
  // Ten cubic segments need 1 + 3 * 10 points; the rectangle is a polyline of eight.
  const uint32_t count = rounded ? 31 : 8;
  writer->recordMark = static_cast<uint32_t>(lineOn);
  writer->pointCount = count;
  writer->color = lineColour;
  writer->lineExtension = nullptr;
  writer->endFlags = nullptr;
  writer->endFlagCount = 0;
  ComputeShapeSize();
  int32_t gx = adjust[0], gy = adjust[1];
  FigPoint tip{};
  // Without both values the tip stays zero and is never read, since the default rows contain no
  // kTip. With a width of 1000, an adjust value of -5400 puts the tip 250 to the left of the box.
  if (gx != kAbsent && gy != kAbsent)
    tip = {static_cast<int32_t>(static_cast<uint32_t>(bounds.left + int64_t{gx} * shapeWidth / 21600)),
           static_cast<int32_t>(static_cast<uint32_t>(bounds.top + int64_t{gy} * shapeHeight / 21600))};
  Layout layout = ChooseLayout(gx, gy);
  FigPoint* p = pointBufferA;
  if (!rounded) {
    for (int i = 0; i < 8; ++i) p[i] = BoxPoint(*this, kRect[layout][i], tip);
  } else {
    // Every rounded row ends where this start lies, which closes the outline.
    Frac from{xa, 0};
    p[0] = BoxPoint(*this, from, tip);
    for (int s = 0; s < 10; ++s) {
      const Segment& seg = kRound[layout][s];
      FigPoint P = p[3 * s], Q = BoxPoint(*this, seg.to, tip);
      if (seg.corner) {
        // The corner is where the edge of one end meets the edge of the other.
        Frac k = OnEdge(from.x) && OnEdge(seg.to.y) ? Frac{from.x, seg.to.y} : Frac{seg.to.x, from.y};
        // From (xb, 0) to (1, ya) the start's x is on no edge, so the corner is (1, 0). From (1,
        // yb) to (xb, 1) both tests hold, and it is (1, 1).
        FigPoint K = BoxPoint(*this, k, tip);
        // Moves 0.56 of the way to the corner, near the 0.552 with which a cubic imitates a
        // quarter circle: from 900 toward 1000 gives 956.
        auto toward = [](int32_t a, int32_t c) {
          return static_cast<int32_t>(static_cast<uint32_t>(
              static_cast<int64_t>(std::trunc(a + 0.56 * (static_cast<double>(c) - a)))));
        };
        p[3 * s + 1] = {toward(P.x, K.x), toward(P.y, K.y)};
        p[3 * s + 2] = {toward(Q.x, K.x), toward(Q.y, K.y)};
      } else {
        // The controls sit on the opposite ends, so all four points share one line and the cubic
        // is straight.
        p[3 * s + 1] = Q;
        p[3 * s + 2] = P;
      }
      p[3 * s + 3] = Q;
      // The next segment needs its start as a fraction, because the corner is found from fractions
      // and not from points.
      from = seg.to;
    }
  }
  writer->points = p;
  if (flipH == 1) MirrorX(p, static_cast<int32_t>(count));
  if (flipV == 1) MirrorY(p, static_cast<int32_t>(count));
  if (rotation != 0) {
    // One flip alone reverses the sense of turning, while two cancel out. A full turn is 5760
    // sixteenths of a degree, so 160 becomes 5600.
    auto angle = static_cast<uint16_t>((flipH == 1) != (flipV == 1) ? 5760 - rotation : rotation);
    RotatePoints(static_cast<uint16_t>(count), angle, centreX, centreY, p, p);
  }
  // This has to come before the loop below, while the control points are still absolute
  // coordinates.
  ExtendBounds(p, static_cast<int32_t>(count));
  if (rounded) {
    for (int s = 0; s < 10; ++s) {
      // Each control becomes an offset from the anchor it belongs to, the first from the segment's
      // start and the second from its end. The anchors stay absolute, so no step disturbs a later
      // one.
      p[3 * s + 1] = Relative(p[3 * s + 1], p[3 * s]);
      p[3 * s + 2] = Relative(p[3 * s + 2], p[3 * s + 3]);
    }
  }
  if (writer->recordMark == 0) SetInvisibleLine();
  writer->points = p;
  writer->pointCount = count;
  writer->closure = 2;
  auto emit = [&] { return rounded ? writer->EmitBezier() : writer->EmitPolyline(); };
  if (!filled) return emit() ? 1 : FinishFailed();
  if (!writer->BeginFillGroup()) return FinishFailed();
  // Stays 1 until EndFillGroup has succeeded, so FinishFailed finds it set after a refusal in
  // between.
  fillGroupOpen = 1;
  // A refused emit closes the fill group it opened, as the other generators do.
  if (!emit() || !PrepareFillAttributes() || !writer->EndFillGroup()) return FinishFailed();
  fillGroupOpen = 0;
  return 1;
}

int CFigureBuilder::BuildWedgeRectCallout() { return EmitWedgeCallout(false); }
int CFigureBuilder::BuildWedgeRoundRectCallout() { return EmitWedgeCallout(true); }

}  // namespace figbuild
