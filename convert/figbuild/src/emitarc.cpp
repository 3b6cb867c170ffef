// The arc emitter of the presentation build (source kinds 4 and 7): an elliptic arc from
// bounds, arcStart and arcEnd (1/64 degree, increasing angles, 0 to the right and a quarter turn
// down the page, as the figure model draws them) and arcRotation (1/16 degree).
//
// Fields docconv only clears: gradientSpare[1] and [2] keep the radii, spareByte the closing
// style (0 open), fillSpare1 the outline colour of a filled arc's sector.
//
// A rotated arc turns about the centre of the box of its visible part. That box, side by side:
// the right side is the ellipse's point at angle 0 when the arc passes 0, else the larger x of
// the two end points; the bottom side the point at 5760 when the arc passes it, else the larger
// end y; the left side 11520 or the smaller end x; the top 17280 or the smaller end y. A filled
// arc is drawn as a sector, so its centre lies in the box too.
#include <algorithm>
#include <cstdlib>

#include "figbuild/figbuilder.h"
#include "figmodel/figmodel.h"

namespace figbuild {

namespace {

constexpr int32_t kTurn = 23040;

// Whether the arc from `start` through increasing angles to `end` passes `angle`.
bool Passes(int32_t start, int32_t end, int32_t angle) {
  int32_t sweep = ((end - start) % kTurn + kTurn) % kTurn;
  if (sweep == 0) return true;  // a whole ellipse
  return ((angle - start) % kTurn + kTurn) % kTurn <= sweep;
}

FigPoint OnEllipse(FigPoint c, int32_t rx, int32_t ry, int32_t angle) {
  auto a = static_cast<int16_t>(((angle % kTurn) + kTurn) % kTurn);
  return {static_cast<int32_t>(c.x + int64_t{rx} * FigModelCosine(a) / 16384),
          static_cast<int32_t>(c.y + int64_t{ry} * FigModelSine(a) / 16384)};
}

}  // namespace

FigPoint CFigureBuilder::ArcVisibleCentre(FigPoint c, int32_t rx, int32_t ry, uint16_t start, uint16_t end,
                                          bool withCentre) {
  FigPoint a = OnEllipse(c, rx, ry, start), b = OnEllipse(c, rx, ry, end);
  int32_t right = Passes(start, end, 0) ? c.x + rx : std::max(a.x, b.x);
  int32_t bottom = Passes(start, end, 5760) ? c.y + ry : std::max(a.y, b.y);
  int32_t left = Passes(start, end, 11520) ? c.x - rx : std::min(a.x, b.x);
  int32_t top = Passes(start, end, 17280) ? c.y - ry : std::min(a.y, b.y);
  if (withCentre) {
    left = std::min(left, c.x), right = std::max(right, c.x);
    top = std::min(top, c.y), bottom = std::max(bottom, c.y);
  }
  return {static_cast<int32_t>((int64_t{left} + right) / 2), static_cast<int32_t>((int64_t{top} + bottom) / 2)};
}

int CFigureBuilder::EmitArc() {
  ConvertShapeCoordinates();
  writer->recordMark = 1;
  writer->color = lineColour;
  writer->lineExtension = nullptr;
  writer->endFlags = nullptr;
  writer->endFlagCount = 0;
  writer->ellipseKind = 0;
  int32_t rx = static_cast<int32_t>(std::llabs(int64_t{bounds.right} - bounds.left) / 2);
  int32_t ry = static_cast<int32_t>(std::llabs(int64_t{bounds.bottom} - bounds.top) / 2);
  gradientSpare[1] = rx, gradientSpare[2] = ry;
  writer->radiusX = rx, writer->radiusY = ry;
  centreX = bounds.left + rx, centreY = bounds.top + ry;
  FigPoint centre{centreX, centreY};
  uint16_t turn = 0;
  if (arcRotation != 0) {
    FigPoint p = ArcVisibleCentre(centre, rx, ry, arcStart, arcEnd, filled != 0);
    RotatePoints(1, static_cast<uint16_t>(arcRotation), p.x, p.y, &centre, &centre);
    centreX = centre.x, centreY = centre.y;
    turn = static_cast<uint16_t>(kTurn - 4 * int32_t{arcRotation});
  }
  writer->rotation = turn;
  auto atCentre = [this, &centre] {
    partPoint_[0] = centre;
    writer->points = partPoint_;
    writer->pointCount = 1;
    writer->startAngle = static_cast<int16_t>(arcStart);
    writer->endAngle = static_cast<int16_t>(arcEnd);
  };
  atCentre();
  bool ok = true;
  if (filled) {
    bool withOpenArc = spareByte == 0;
    if (withOpenArc && writer->BeginGroup()) outerGroupOpen = 1;
    ok = outerGroupOpen || !withOpenArc;
    if (ok && writer->BeginFillGroup()) fillGroupOpen = 1;
    ok = ok && fillGroupOpen;
    if (ok) {
      writer->color = static_cast<uint32_t>(fillSpare1);
      writer->ellipseKind = 1;
      ok = writer->EmitEllipse() && PrepareFillAttributes() && writer->EndFillGroup();
      writer->ellipseKind = 0;
    }
    if (ok) fillGroupOpen = 0;
    if (ok && withOpenArc) {
      writer->color = lineOn ? lineColour : static_cast<uint32_t>(fillSpare1);
      atCentre();
      ok = writer->EmitEllipse() != 0;
      if (ok) {
        SetGroupRect();
        ok = writer->EndGroup() != 0;
        if (ok) outerGroupOpen = 0;
      }
    }
  } else if (startArrow == 0 && endArrow == 0) {
    if (!lineOn) SetInvisibleLine();
    ok = writer->EmitEllipse() != 0;
  } else {
    // The arc as a polyline along the figure model's points, so that its ends carry arrowheads.
    FigPoint* line = pointBufferA;
    int32_t n = 0;
    ok = AppendArcPoints(&n, line, 512, {centreX, centreY}, arcStart, arcEnd, rx, ry) && n >= 2;
    if (ok && arcRotation != 0)
      RotatePoints(static_cast<uint16_t>(n), static_cast<uint16_t>(arcRotation), centreX, centreY, line, line);
    if (ok && !lineOn) SetInvisibleLine();
    if (ok && writer->BeginGroup()) outerGroupOpen = 1;
    ok = ok && outerGroupOpen;
    if (ok) {
      writer->points = line;
      writer->pointCount = static_cast<uint32_t>(n);
      writer->closure = 0;
      ok = writer->EmitPolyline() != 0;
    }
    if (ok && writer->BeginFillGroup()) fillGroupOpen = 1;
    ok = ok && fillGroupOpen;
    ok = ok && EndLineWithArrowheads(line, n);
  }
  if (ok) return 1;
  failed = 1;
  CloseMarkedContainers();
  return 0;
}

}  // namespace figbuild
