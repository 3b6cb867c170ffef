// The line callouts (a box, an accent bar for some kinds, a callout line with its decorations)
// and the elliptical callout (an ellipse running out into a wedge towards its tip).
#include <cmath>
#include <cstdint>

#include "figbuild/figbuilder.h"
#include "figmodel/figmodel.h"

namespace figbuild {

namespace {

constexpr int32_t kAbsent = 0x7FFFFFFF;

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
// Converts a geometry value in 21600ths of a side to units: -2700 on a side of 800 gives -100, a
// point outside the box. The limits keep the cast defined and leave room to add a 32-bit edge
// without overflowing 64 bits.
int64_t Frac(int32_t g, double size) {
  double v = std::trunc(g * size / 21600);
  return static_cast<int64_t>(std::fmax(std::fmin(v, 9e18), -9e18));
}

struct LineCalloutKind {
  int32_t code;
  bool border;
  // Counted from 1, so 3 means adjust[2]. In each accented row this is the x of the callout line's
  // last point, and so the bar stands where the line arrives.
  int accent;    // geometry value of the bar, 0 for none
  int segments;  // of the callout line
};
constexpr LineCalloutKind kLineCallouts[] = {
    {658, false, 0, 1}, {2850, false, 0, 1}, {674, false, 0, 2}, {690, false, 0, 3}, {706, false, 3, 1},
    {722, false, 5, 2}, {738, false, 7, 3},  {2866, false, 0, 1}, {754, true, 0, 1}, {2882, true, 0, 1},
    {770, true, 0, 2},  {786, true, 0, 3},   {802, true, 3, 1},   {818, true, 5, 2},  {834, true, 7, 3},
    {2898, true, 0, 1},
};

}  // namespace

// Emits one group in a fixed order: box, accent bar, callout line, line ends. A shapeCode missing
// from the table returns 0 before anything has been emitted.
int CFigureBuilder::BuildLineCallout() {
  const LineCalloutKind* kind = nullptr;
  for (const auto& k : kLineCallouts)
    if (k.code == shapeCode) kind = &k;
  if (!kind) return 0;
  lineWidthPoints = lineWidth * (1.0 / 127) * 0.01;
  PrepareEmit();
  if (writer->recordMark == 0) SetInvisibleLine();
  int16_t extra = 0;
  int32_t L = bounds.left, T = bounds.top, R = bounds.right, B = bounds.bottom;
  // Code 9 has no special case in the normalization, so just the general orientation rules apply
  // to the box.
  NormalizeBlockOrientation(9, &extra, &L, &T, &R, &B);
  double W = static_cast<double>(R) - L, H = static_cast<double>(B) - T;
  if (!writer->BeginGroup()) return 0;
  outerGroupOpen = 1;
  // A kind without a border makes the line invisible for the box alone. These three values are put
  // back afterwards, so that the bar and the callout line are still drawn.
  uint32_t savedMark = writer->recordMark;
  uint8_t savedBlocks = writer->fillBlockCount;
  const uint8_t* savedExtension = writer->lineExtension;
  if (!kind->border) SetInvisibleLine();
  FigPoint box[5] = {{L, T}, {R, T}, {R, B}, {L, B}, {L, T}};
  if (!EmitPartPolygon(box, 5, 0, fillColour)) return FinishFailed();
  ExtendBounds(box, 5);
  writer->recordMark = savedMark;
  writer->fillBlockCount = savedBlocks;
  writer->lineExtension = savedExtension;
  // Turns the points in place about the centre before extending the bounds, so the group's
  // rectangle covers the turned positions.
  auto turn = [&](FigPoint* p, int32_t n) {
    if (rotation != 0) RotatePoints(static_cast<uint16_t>(n), static_cast<uint16_t>(rotation), centreX, centreY, p, p);
    ExtendBounds(p, n);
  };
  auto line = [&](FigPoint* p) {
    writer->points = p;
    writer->pointCount = 2;
    writer->color = lineColour;
    writer->closure = 0;
    return writer->EmitLine() != 0;
  };
  if (kind->accent) {
    int32_t x = Wrap(L + Frac(adjust[kind->accent - 1], W));
    FigPoint bar[2] = {{x, T}, {x, B}};
    turn(bar, 2);
    if (!line(bar)) return FinishFailed();
  }
  int32_t n = kind->segments + 1;
  FigPoint callout[4];
  // Points are pairs of adjust values. With at most three segments there are at most four points,
  // the size of callout.
  for (int32_t i = 0; i < n; ++i)
    callout[i] = {Wrap(L + Frac(adjust[2 * i], W)), Wrap(T + Frac(adjust[2 * i + 1], H))};
  turn(callout, n);
  if (n == 2) {
    if (!line(callout)) return FinishFailed();
  } else {
    writer->points = callout;
    writer->pointCount = static_cast<uint32_t>(n);
    writer->color = lineColour;
    writer->closure = 0;
    if (!writer->EmitPolyline()) return FinishFailed();
  }
  // Kind 0 is no line end, and kind 8 is drawn but does not call for a fill group.
  auto solid = [](int16_t k) { return k != 0 && k != 8; };
  bool group = solid(startArrow) || solid(endArrow);
  if (group) {
    if (!writer->BeginFillGroup()) return FinishFailed();
    // Line ends are filled in the line's colour. This overwrites the shape's fill colour, so it
    // must come after the box has been emitted.
    fillColour = fillBackColour = lineColour;
    fillGroupOpen = 1;
    writer->lineStyle = 0;
  }
  for (int end = 0; end < 2; ++end) {
    if ((end ? endArrow : startArrow) == 0) continue;
    double length = 0, half = 0;
    GetLineEndSize(end ? endArrowSize : startArrowSize, &length, &half);
    // The callout points are already turned here, so the line ends follow the visible direction of
    // the line.
    if (!BuildLineEndShape(end, 1, callout, n, length, half)) return FinishFailed();
    if (!writer->EmitPolyline()) return FinishFailed();
  }
  if (group) {
    if (!PrepareFillAttributes() || !writer->EndFillGroup()) return FinishFailed();
    fillGroupOpen = 0;
  }
  SetGroupRect();
  if (!writer->EndGroup()) return FinishFailed();
  outerGroupOpen = fillGroupOpen = 0;
  return 1;
}

// Draws the full ellipse from a single point, its centre. The half sizes must already have been
// computed by ComputeShapeSize.
int CFigureBuilder::BuildCalloutEllipse() {
  writer->startAngle = 0;
  writer->endAngle = static_cast<int16_t>(23040);
  // Converts 16ths of a degree to 64ths, dropping fractions of a degree: 725 becomes 45 * 64 =
  // 2880.
  writer->rotation = static_cast<uint16_t>((rotation / 16) * 64);
  writer->radiusX = halfWidth;
  writer->radiusY = halfHeight;
  partPoint_[0] = {centreX, centreY};
  if (flipH == 1) MirrorX(partPoint_, 1);
  if (flipV == 1) MirrorY(partPoint_, 1);
  writer->points = partPoint_;
  writer->pointCount = 1;
  if (writer->recordMark == 0) SetInvisibleLine();
  return EmitFilledShape(&CFigureWriter::EmitEllipse);
}

int CFigureBuilder::BuildWedgeEllipseCallout() {
  ConvertShapeCoordinates();
  writer->recordMark = static_cast<uint32_t>(lineOn);
  writer->pointCount = 1;
  writer->color = lineColour;
  writer->lineExtension = nullptr;
  writer->endFlags = nullptr;
  writer->endFlagCount = 0;
  ComputeShapeSize();
  // A missing tip is placed to the lower left, just below the box: in a box of 1000 by 1000 at the
  // origin it is (62, 1195).
  double fx = adjust[0] == kAbsent ? 0.062 : adjust[0] / 21600.0;
  double fy = adjust[1] == kAbsent ? 1.195 : adjust[1] / 21600.0;
  FigPoint G{Wrap(bounds.left + static_cast<int64_t>(std::trunc(shapeWidth * fx))),
             Wrap(bounds.top + static_cast<int64_t>(std::trunc(shapeHeight * fy)))};
  FigPoint c{centreX, centreY};
  int32_t from[2] = {c.x, c.y}, to[2] = {G.x, G.y};
  uint16_t t = FigModelDirection(from, to);
  FigPoint* p = pointBufferA;
  int32_t n = 0;
  // Start and end are the same direction; the first point returned is where the ellipse meets the
  // ray from the centre to the tip.
  if (!AppendArcPoints(&n, p, kPointBuffer, c, t, t, halfWidth, halfHeight) || n < 1) return FinishFailed();
  FigPoint E = p[0];
  int32_t q = t / 64;
  // With y growing downwards, each quadrant tests whether the tip lies no further out than that
  // edge point on both axes. Such a tip leaves no room for a wedge, and the plain ellipse is
  // drawn.
  bool inside = q <= 90    ? G.x <= E.x && G.y <= E.y
                : q <= 180 ? G.x >= E.x && G.y <= E.y
                : q <= 270 ? G.x >= E.x && G.y >= E.y
                           : G.x <= E.x && G.y >= E.y;
  if (inside) return BuildCalloutEllipse();
  // The ellipse from 11 degrees past the tip's direction round to 11 degrees before it.
  n = 0;
  // Both angles include a full turn of 23040, plus or minus 704, so that subtracting 11 degrees
  // from a small direction cannot go below zero. Two slots are held back for the tip and the
  // closing point.
  if (!AppendArcPoints(&n, p, kPointBuffer - 2, c, static_cast<uint16_t>(t + 23744), static_cast<uint16_t>(t + 22336),
                       halfWidth, halfHeight) ||
      n < 1)
    return FinishFailed();
  p[n] = G;
  p[n + 1] = p[0];
  n += 2;
  writer->points = p;
  writer->pointCount = static_cast<uint32_t>(n);
  if (flipH == 1) MirrorX(p, n);
  if (flipV == 1) MirrorY(p, n);
  if (rotation != 0) {
    // One flip reverses the sense of rotation, two cancel out: 480 turns into 5280 when just one
    // is set. The flips are applied to the points first, so the order here matters.
    auto angle = static_cast<uint16_t>((flipH == 1) != (flipV == 1) ? 5760 - rotation : rotation);
    RotatePoints(static_cast<uint16_t>(n), angle, centreX, centreY, p, p);
  }
  ExtendBounds(p, n);
  if (writer->recordMark == 0) SetInvisibleLine();
  writer->points = p;
  writer->pointCount = static_cast<uint32_t>(n);
  writer->closure = 2;  // the outline returns to its first point: a closed polyline
  return EmitFilledShape(&CFigureWriter::EmitPolyline);
}

}  // namespace figbuild
