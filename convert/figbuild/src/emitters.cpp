// The basic emitters (line, free form, polygon, ellipse, basic polygons, composite parts) and
// the dispatch of OfficeArt shape types to their generators.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "figbuild/figbuilder.h"

namespace figbuild {

namespace {

constexpr int32_t kChunk = 680;
constexpr int32_t kBasicPoints = 701;
// Marks an adjustment that was not given, so that a default can take its place.
constexpr int32_t kAbsent = 0x7FFFFFFF;

// Takes a share of a length in 21600ths: 1000 at 5400 gives 250. The product needs the 64-bit
// length, and a negative length gives a negative offset, which keeps mirrored boxes working. The
// division cuts towards zero.
int32_t Scaled(int64_t length, int32_t value) { return static_cast<int32_t>(length * value / 21600); }

}  // namespace

// Maps a shape type to the family that draws it. The ranges after the switch overlap neither its
// cases nor each other, so their order is free; keep it that way when adding a type, because a
// case in the switch wins over a range. A type that matches nothing, such as 129, gives None.
ShapeFamily ShapeFamilyOf(uint32_t t, bool withTextBox) {
  using F = ShapeFamily;
  auto in = [t](uint32_t lo, uint32_t hi) { return t >= lo && t <= hi; };
  switch (t) {
    case 0: return F::Freeform;
    case 1: return F::Rectangle;
    case 2: return F::RoundRectangle;
    case 3: return F::Ellipse;
    case 20: return F::Line;
    case 12: case 58: case 59: case 60: case 71: case 72: case 92: case 187: return F::Star;
    case 53: case 54: case 107: case 108: return F::Ribbon;
    case 64: return F::Wave;
    case 188: return F::DoubleWave;
    case 97: case 98: return F::Scroll;
    case 16: return F::Cube;
    case 19: return F::Arc;
    case 21: return F::Plaque;
    case 22: return F::Can;
    case 23: return F::Donut;
    case 56: return F::Pentagon;
    case 57: return F::NoSmoking;
    case 61: return F::WedgeRectCallout;
    case 62: return F::WedgeRoundRectCallout;
    case 63: return F::WedgeEllipseCallout;
    case 65: return F::FoldedCorner;
    case 73: return F::LightningBolt;
    case 74: return F::Heart;
    case 84: return F::Bevel;
    case 85: return F::LeftBracket;
    case 86: return F::RightBracket;
    case 87: return F::LeftBrace;
    case 88: return F::RightBrace;
    case 95: return F::BlockArc;
    case 96: return F::SmileyFace;
    case 106: return F::CloudCallout;
    case 183: return F::Sun;
    case 184: return F::Moon;
    case 185: return F::BracketPair;
    case 186: return F::BracePair;
    case 202: return withTextBox ? F::TextBox : F::None;
    default: break;
  }
  if (in(4, 11)) return F::BasicPolygon;
  if (in(189, 200)) return F::ActionButton;
  if (t == 13 || t == 15 || t == 55 || in(66, 70) || in(76, 83) || in(89, 91) || t == 93 || t == 94 || t == 99 ||
      in(101, 105) || t == 182)
    return F::BlockArrow;
  if (in(109, 128) || in(130, 135) || t == 176 || t == 177) return F::Flowchart;
  if (in(41, 52) || in(178, 181)) return F::LineCallout;
  if (in(32, 40)) return F::Connector;
  return F::None;
}

// Runs one generator and returns its result. A type without a family counts as success and draws
// nothing, so one unknown shape does not fail the caller. The presentation flag serves only to
// decide whether type 202 is a text box or is skipped.
int CFigureBuilder::DispatchShape(uint32_t shapeType, bool presentation) {
  using F = ShapeFamily;
  int r = 1;
  switch (ShapeFamilyOf(shapeType, presentation)) {
    case F::None: return 1;
    case F::Freeform: r = EmitFreeform(); break;
    case F::Rectangle:
    case F::TextBox: r = EmitPolygonShape(); break;
    // 4094 lies outside the codes 0 to 14 of the other basic polygons and selects the rounded
    // corners in GenerateBasicPolygon.
    case F::RoundRectangle: shapeCode = 4094, r = EmitBasicPolygon(); break;
    case F::Ellipse: r = EmitEllipse(); break;
    // Types 4 to 11 become codes 0 to 7: type 4 is the diamond of case 0, type 11 the plus of case
    // 7.
    case F::BasicPolygon: shapeCode = static_cast<int32_t>(shapeType) - 4, r = EmitBasicPolygon(); break;
    case F::Line: r = EmitLine(); break;
    case F::Star: r = BuildStarOrSeal(shapeType); break;
    case F::Ribbon: r = BuildRibbon(shapeType); break;
    case F::Wave: r = BuildWave(); break;
    case F::DoubleWave: r = BuildDoubleWave(); break;
    case F::Scroll: r = BuildScroll(shapeType); break;
    case F::ActionButton: r = BuildActionButton(shapeType); break;
    case F::BlockArrow: r = BuildBlockArrow(); break;
    case F::Flowchart: r = BuildFlowchartShape(); break;
    case F::LineCallout: r = BuildLineCallout(); break;
    case F::Connector:
      // 33 to 36 are bent and 37 to 40 curved. Both builders choose their route by shapeCode,
      // which is not set here, so it must already hold the connector's code.
      r = shapeType == 32 ? BuildStraightConnector() : shapeType <= 36 ? BuildBentConnector() : BuildCurvedConnector();
      break;
    case F::Cube: r = BuildCube(); break;
    case F::Arc: r = BuildArc(); break;
    case F::Plaque: r = BuildPlaque(); break;
    case F::Can: r = BuildCan(); break;
    case F::Donut: r = BuildDonut(); break;
    case F::Pentagon: r = BuildPentagon(); break;
    case F::NoSmoking: r = BuildNoSmoking(); break;
    case F::WedgeRectCallout: r = BuildWedgeRectCallout(); break;
    case F::WedgeRoundRectCallout: r = BuildWedgeRoundRectCallout(); break;
    case F::WedgeEllipseCallout: r = BuildWedgeEllipseCallout(); break;
    case F::FoldedCorner: r = BuildFoldedCorner(); break;
    case F::LightningBolt: r = BuildLightningBolt(); break;
    case F::Heart: r = BuildHeart(); break;
    case F::Bevel: r = BuildBevel(); break;
    case F::LeftBracket: r = BuildLeftBracket(); break;
    case F::RightBracket: r = BuildRightBracket(); break;
    case F::LeftBrace: r = BuildLeftBrace(); break;
    case F::RightBrace: r = BuildRightBrace(); break;
    case F::BlockArc: r = BuildBlockArc(); break;
    case F::SmileyFace: r = BuildSmileyFace(); break;
    case F::CloudCallout: r = BuildCloudCallout(); break;
    case F::Sun: r = BuildSun(); break;
    case F::Moon: r = BuildMoon(); break;
    case F::BracketPair: r = BuildBracketPair(); break;
    case F::BracePair: r = BuildBracePair(); break;
  }
  // No container outlives its shape: one left open would refuse every later shape.
  if (writer && (writer->FillGroupIsOpen() || writer->GroupIsOpen())) {
    // The marks are taken from the writer's own state, since a generator may return with a
    // container open that it did not mark. The result r stays as the generator gave it.
    if (writer->FillGroupIsOpen()) fillGroupOpen = 1;
    if (writer->GroupIsOpen()) outerGroupOpen = 1;
    CloseMarkedContainers();
  }
  return r;
}

// Hands the writer two opposite corners of the bounds, from a member array that outlives the call.
// Call it directly before EndGroup and after the last ExtendBounds, since it replaces the writer's
// points and copies the bounds as they are now.
void CFigureBuilder::SetGroupRect() {
  groupRect_[0] = {bounds.left, bounds.top};
  groupRect_[1] = {bounds.right, bounds.bottom};
  writer->points = groupRect_;
  writer->pointCount = 2;
}

// Emits nothing itself: it leaves a closed triangle in the writer, and the caller emits it. It
// also overwrites both fill colours with the line colour, so a shape's own fill has to be finished
// before the first arrowhead.
int CFigureBuilder::EmitArrowhead(int end, const FigPoint* points, int32_t count) {
  fillColour = lineColour;
  fillBackColour = lineColour;
  if (count < 2) return 0;
  FigPoint tip = end ? points[count - 1] : points[0];
  FigPoint from = end ? points[count - 2] : points[1];
  uint8_t size = end ? endArrowSize : startArrowSize;
  // The nine sizes are three widths by three lengths: 4 is middle width and shortest, 5 the middle
  // of both, 9 the largest. A size outside the range is drawn as 5.
  if (size < 1 || size > 9) size = 5;
  int widthClass = (size - 1) / 3, lengthClass = (size - 1) % 3;
  // Thin lines still get a visible head. A width of 15 gives the minimum base 40, and size 5 then
  // a length of 120 and a half width of 60. With the tip at (1000,500) and the line coming from
  // the left, the back corners are (880,560) and (880,440).
  double base = std::max<double>(40, (writer->lineWidth & 0xFFFF) * 2.0);
  double len = base * (2 + lengthClass), half = base * (1 + widthClass) * 0.75;
  double dx = tip.x - from.x, dy = tip.y - from.y, d = std::hypot(dx, dy);
  // Two equal points have no direction; the head then points right and the division by zero is
  // avoided.
  if (d == 0) d = 1, dx = 1, dy = 0;
  double ux = dx / d, uy = dy / d;
  arrowhead_[0] = tip;
  arrowhead_[1] = {static_cast<int32_t>(std::lround(tip.x - len * ux - half * uy)),
                   static_cast<int32_t>(std::lround(tip.y - len * uy + half * ux))};
  arrowhead_[2] = {static_cast<int32_t>(std::lround(tip.x - len * ux + half * uy)),
                   static_cast<int32_t>(std::lround(tip.y - len * uy - half * ux))};
  // The repeated tip closes the triangle, which matters because EmitFreeform emits it as a
  // polyline.
  arrowhead_[3] = tip;
  writer->points = arrowhead_;
  writer->pointCount = 4;
  writer->closure = 2;
  return 1;
}

int CFigureBuilder::EmitLine() {
  if (sourceKind == 8) return BuildLineShape();
  PrepareEmit();
  FigPoint* line = pointBufferA;
  line[0] = {bounds.left, bounds.top};
  line[1] = {bounds.right, bounds.bottom};
  writer->points = line;
  writer->pointCount = 2;
  writer->closure = 0;
  if (!lineOn) SetInvisibleLine();
  if (startArrow == 0 && endArrow == 0) {
    if (writer->EmitLine()) return 1;
    // No container has been opened on this way, so there is nothing to close.
    failed = 1;
    return 0;
  }
  if (writer->BeginGroup()) outerGroupOpen = 1;
  bool ok = writer->EmitLine() != 0;
  if (ok && writer->BeginFillGroup()) fillGroupOpen = 1;
  // The arrowheads go into a fill group inside the outer group, so that they are filled while the
  // line is not. Each step runs only if the one before succeeded, and the marks tell the failure
  // exit what is still open.
  ok = ok && EndLineWithArrowheads(line, 2);
  if (ok) return 1;
  failed = 1;
  CloseMarkedContainers();
  return 0;
}

int CFigureBuilder::EmitFreeform() {
  if (sourceKind == 8) return BuildFreeformPath();
  PrepareEmit();
  if (!vertices || vertexCount < 2) return 0;
  // Converts in place, so a second call on the same vertices would convert them twice.
  for (int32_t i = 0; i < vertexCount; ++i) vertices[i] = {ToFigureX(vertices[i].x), ToFigureY(vertices[i].y)};
  if (!lineOn) SetInvisibleLine();

  // One open polyline with the arrowheads its ends carry, grouped when it has any.
  auto openPath = [this](FigPoint* pts, int32_t n, bool start, bool end) {
    // A flag survives only if this piece holds that end of the path and the end has an arrow. A
    // piece with neither is emitted without a group.
    start = start && startArrow != 0;
    end = end && endArrow != 0;
    writer->points = pts;
    writer->pointCount = static_cast<uint32_t>(n);
    writer->closure = 0;
    if (!start && !end) return writer->EmitPolyline();
    if (writer->BeginGroup()) outerGroupOpen = 1;
    // The points are set again after BeginGroup, so the polyline does not depend on what that call
    // leaves in the writer.
    writer->points = pts;
    writer->pointCount = static_cast<uint32_t>(n);
    writer->closure = 0;
    if (!writer->EmitPolyline()) return 0;
    if (writer->BeginFillGroup()) fillGroupOpen = 1;
    // Both heads share one fill group. EmitArrowhead has set the fill colours to the line's by the
    // time PrepareFillAttributes runs.
    for (int which = 0; which < 2; ++which) {
      if (!(which ? end : start)) continue;
      EmitArrowhead(which, pts, n);
      if (!writer->EmitPolyline()) return 0;
    }
    if (!PrepareFillAttributes() || !writer->EndFillGroup()) return 0;
    fillGroupOpen = 0;
    SetGroupRect();
    if (!writer->EndGroup()) return 0;
    outerGroupOpen = 0;
    return 1;
  };

  int ok = 1;
  if (vertexCount >= kChunk) filled = 0;  // long outlines are drawn in pieces, never filled
  // A filled outline is a single closed polygon and gets no arrowheads, whatever the ends ask for.
  if (vertexCount < kChunk && filled) {
    if (writer->BeginFillGroup()) fillGroupOpen = 1;
    writer->points = vertices;
    writer->pointCount = static_cast<uint32_t>(vertexCount);
    writer->closure = 2;
    ok = writer->EmitPolygon() && PrepareFillAttributes() && writer->EndFillGroup();
    if (ok) fillGroupOpen = 0;
  } else if (vertexCount <= kChunk) {
    ok = openPath(vertices, vertexCount, true, true);
  } else {
    int32_t at = 0;
    bool first = true;
    // `at` is the last vertex drawn and the first of the next piece. With 1500 vertices it goes
    // 679, 1359, 1499, for pieces of 680, 681 and 141 points. With 681 the second piece still has
    // two points, 679 and 680, so no piece is a single point.
    while (ok && at < vertexCount - 1) {
      int32_t from = first ? 0 : at;
      int32_t take = first ? kChunk : std::min(kChunk, vertexCount - 1 - at);
      int32_t next = first ? kChunk - 1 : at + take;
      int32_t n = first ? kChunk : take + 1;
      bool last = next >= vertexCount - 1;
      ok = openPath(vertices + from, n, first, last);
      at = next;
      first = false;
    }
  }
  if (ok) return 1;
  failed = 1;
  CloseMarkedContainers();
  return 0;
}

int CFigureBuilder::EmitPolygonShape() {
  PrepareEmit();
  writer->color2 = lineColour;
  if (!vertices || vertexCount < 1) return 0;
  for (int32_t i = 0; i < vertexCount; ++i) vertices[i] = {ToFigureX(vertices[i].x), ToFigureY(vertices[i].y)};
  // RotatePoints takes a 16-bit count, so points beyond 65535 are left out of the drawing.
  int32_t count = std::min<int32_t>(vertexCount, 0xFFFF);
  if (rotation != 0) {
    RotatePoints(static_cast<uint16_t>(count), static_cast<uint16_t>(rotation), centreX, centreY, vertices, vertices);
    ExtendBounds(vertices, count);
  }
  // The flip comes after the turn, as in the word processor's other drivers; other source kinds
  // are not flipped here.
  if (sourceKind == 8 && shapeCode != 1746) FlipPoints(count, vertices);
  RemoveDuplicatePoints(vertices, &count);
  return FinishPolygon(vertices, count, true);
}

// The common end of the closed polygons. The caller's points must be final, turned and flipped, as
// they go to the writer unchanged. On failure the fill group stays marked, so that
// CloseMarkedContainers can deal with it.
int CFigureBuilder::FinishPolygon(FigPoint* points, int32_t count, bool withGradient) {
  writer->points = points;
  writer->pointCount = static_cast<uint32_t>(count);
  writer->closure = 2;
  if (!lineOn) SetInvisibleLine();
  int ok;
  if (filled) {
    if (writer->BeginFillGroup()) fillGroupOpen = 1;
    // A gradient that is not wanted or not switched on counts as done; only a failing
    // SetGradientFill stops the chain.
    ok = writer->EmitPolygon() && PrepareFillAttributes() && (!withGradient || !gradientOn || SetGradientFill()) &&
         writer->EndFillGroup();
    if (ok) fillGroupOpen = 0;
  } else {
    ok = writer->EmitPolygon();
  }
  if (ok) return 1;
  failed = 1;
  CloseMarkedContainers();
  return 0;
}

int CFigureBuilder::EmitEllipse() {
  if (sourceKind == 8) return BuildEllipseShape();
  PrepareBoxEllipse();
  // The turn comes from arcRotation here, while BuildEllipseShape uses rotation. An eighth of a
  // turn, 720, becomes 20160, which is seven eighths.
  writer->rotation = static_cast<uint16_t>((5760 - arcRotation) * 4);
  writer->startAngle = static_cast<int16_t>(arcStart);
  writer->endAngle = static_cast<int16_t>(arcEnd);
  if (!lineOn) SetInvisibleLine();
  int ok;
  if (filled) {
    if (writer->BeginFillGroup()) fillGroupOpen = 1;
    ok = writer->EmitEllipse() && PrepareFillAttributes() && writer->EndFillGroup();
    if (ok) fillGroupOpen = 0;
  } else {
    ok = writer->EmitEllipse();
  }
  if (ok) return 1;
  failed = 1;
  CloseMarkedContainers();
  return 0;
}

// Writes the untouched outline, neither turned nor flipped, and repeats the first point at the
// end; count includes that repeat. Returns 0 for a code it does not know. `out` needs room for
// kBasicPoints points.
int CFigureBuilder::GenerateBasicPolygon(FigPoint* out, int32_t* count) {
  const int32_t L = bounds.left, T = bounds.top, R = bounds.right, B = bounds.bottom;
  // Width and height keep their sign, so a box that runs right to left yields a mirrored outline.
  const int64_t W = int64_t{R} - L, H = int64_t{B} - T;
  const int32_t cx = static_cast<int32_t>(L + W / 2), cy = static_cast<int32_t>(T + H / 2);
  // Zero counts as not given, just like kAbsent, and yields the shape's default.
  auto value = [this](int32_t fallback) { return adjust[0] == kAbsent || adjust[0] == 0 ? fallback : adjust[0]; };
  int64_t side = std::min(std::llabs(W), std::llabs(H));
  int32_t n = 0;
  auto put = [&](int64_t x, int64_t y) { out[n++] = {static_cast<int32_t>(x), static_cast<int32_t>(y)}; };
  switch (shapeCode) {
    case 0: put(cx, T), put(R, cy), put(cx, B), put(L, cy); break;
    case 1: put(L + Scaled(W, value(10800)), T), put(R, B), put(L, B); break;
    case 2: put(L, T), put(R, B), put(L, B); break;
    case 3: {
      int32_t o = Scaled(W, value(5400));
      put(L + o, T), put(R, T), put(R - o, B), put(L, B);
      break;
    }
    case 4: {
      int32_t o = Scaled(W, value(5400));
      put(L, T), put(R, T), put(R - o, B), put(L + o, B);
      break;
    }
    case 5: {
      int32_t o = Scaled(W, value(5400));
      put(L + o, T), put(R - o, T), put(R, cy), put(R - o, B), put(L + o, B), put(L, cy);
      break;
    }
    case 6: {
      // The cut is measured on the shorter side so that it is equally long both ways: a 4000 by
      // 2000 box with 6326 loses 585 at each corner. `side` has no sign, so the sign of the box is
      // put back to keep the cuts inside it.
      int64_t ox = Scaled(side, value(6326)) * (W < 0 ? -1 : 1), oy = Scaled(side, value(6326)) * (H < 0 ? -1 : 1);
      put(L + ox, T), put(R - ox, T), put(R, T + oy), put(R, B - oy), put(R - ox, B), put(L + ox, B), put(L, B - oy),
          put(L, T + oy);
      break;
    }
    case 7: {
      // The arms take their share of width and height separately, so they stretch with the box. W
      // and H bring their own sign.
      int64_t ox = Scaled(W, value(5400)), oy = Scaled(H, value(5400));
      put(L + ox, T), put(R - ox, T), put(R - ox, T + oy), put(R, T + oy), put(R, B - oy), put(R - ox, B - oy),
          put(R - ox, B), put(L + ox, B), put(L + ox, B - oy), put(L, B - oy), put(L, T + oy), put(L + ox, T + oy);
      break;
    }
    case 12: {  // the cut-corner rectangle from its bottom-left corner: P0..P5 the cube's edges reuse
      // BlockOutline reads the adjustment itself, so a zero is replaced for the length of the
      // call. It is restored before the result is checked, so a failure leaves it unchanged too.
      int32_t saved = adjust[0];
      if (adjust[0] == 0) adjust[0] = kAbsent;
      FigPoint six[8];
      int32_t got = 0;
      int ok = BlockOutline(12, L, T, R, B, six, 8, &got);
      adjust[0] = saved;
      if (!ok || got != 7) return 0;
      // Seven points are six corners and the closing one. Reading starts at the fifth, in the
      // order 4, 5, 0, 1, 2, 3; EmitBasicPolygon's cube edges address the corners by these
      // positions.
      for (int i = 0; i < 6; ++i) out[n++] = six[(i + 4) % 6];
      break;
    }
    case 4094: {  // rounded corners of eight segments each
      int64_t rx = Scaled(side, value(3600)) * (W < 0 ? -1 : 1), ry = Scaled(side, value(3600)) * (H < 0 ? -1 : 1);
      const int64_t corner[4][2] = {{R - rx, T + ry}, {L + rx, T + ry}, {L + rx, B - ry}, {R - rx, B - ry}};
      for (int c = 0; c < 4; ++c)
        for (int k = 0; k <= 8; ++k) {
          // The corners run top right, top left, bottom left, bottom right, with the sine
          // subtracted because y grows downwards. The first goes from (R, T + ry) at 0 degrees to
          // (R - rx, T) at 90. Nine points each make 36, and the closing one 37; the straight
          // sides are the steps between the corners.
          double a = (c * 90 + k * 11.25) * 3.14159265358979323846 / 180;
          put(corner[c][0] + std::lround(rx * std::cos(a)), corner[c][1] - std::lround(ry * std::sin(a)));
        }
      break;
    }
    default: {
      if (shapeCode < 8 || shapeCode > 14) return 0;
      // The presentation kinds take the block outlines' tables; the cut-corner rectangle starts
      // at its bottom-left corner, as the cube's edges above expect.
      int32_t saved = adjust[0];
      if (adjust[0] == 0) adjust[0] = kAbsent;
      // BlockOutline fills both the points and the count, so this case returns at once and skips
      // the closing step below.
      int ok = BlockOutline(shapeCode, L, T, R, B, out, kBasicPoints, count);
      adjust[0] = saved;
      return ok;
    }
  }
  out[n] = out[0];
  *count = std::min(n + 1, kBasicPoints);
  return 1;
}

int CFigureBuilder::EmitBasicPolygon() {
  if (sourceKind == 8) {
    // The word processor's block shapes: the outline turns itself; the flips come after.
    PrepareEmit();
    FigPoint* outline = pointBufferA;
    int32_t n = 0;
    // Nothing has been opened yet, so a plain 0 is enough.
    if (!ComputeBlockShapePoints(outline, &n)) return 0;
    lastShapeCode = shapeCode;
    FlipPoints(n, outline);
    return EmitClosedPath(outline, &n);
  }
  PrepareEmit();
  FigPoint* work = pointBufferA;
  int32_t count = 0;
  if (!GenerateBasicPolygon(work, &count)) return 0;
  // Here the flip precedes the turn, the reverse of the order for source kind 8 above.
  FlipPoints(count, work);
  lastShapeCode = shapeCode;
  savedRotation = rotation;
  savedOrientation = orientation;
  FigPoint* inner = pointBufferB;
  if (shapeCode == 12) {
    // q is the corner where the cube's three inner edges meet. The polyline goes 1, q, 3, q, 5,
    // passing q twice to draw all three in one stroke. It must be worked out before the turn,
    // because it joins an x and a y from different corners, and before duplicates are removed,
    // because that can shift the positions.
    FigPoint q{work[1].x + work[5].x - work[0].x, work[1].y + work[3].y - work[2].y};
    inner[0] = work[1], inner[1] = q, inner[2] = work[3], inner[3] = q, inner[4] = work[5];
  }
  // The outline turns with the shape, as the other closed shapes do.
  if (rotation != 0) {
    RotatePoints(static_cast<uint16_t>(count), static_cast<uint16_t>(rotation), centreX, centreY, work, work);
    ExtendBounds(work, count);
    if (shapeCode == 12) RotatePoints(5, static_cast<uint16_t>(rotation), centreX, centreY, inner, inner);
  }
  RemoveDuplicatePoints(work, &count);
  if (!lineOn) SetInvisibleLine();
  if (shapeCode != 12) return FinishPolygon(work, count, true);

  // The cube is two drawings, the body and its inner edges, held together by one group.
  if (writer->BeginGroup()) outerGroupOpen = 1;
  writer->points = work;
  writer->pointCount = static_cast<uint32_t>(count);
  writer->closure = 2;
  int ok;
  if (filled) {
    if (writer->BeginFillGroup()) fillGroupOpen = 1;
    ok = writer->EmitPolygon() && PrepareFillAttributes() && writer->EndFillGroup();
    if (ok) fillGroupOpen = 0;
  } else {
    ok = writer->EmitPolygon();
  }
  if (ok) {
    // The edges follow once the fill group has ended, as an open path in the line colour, so they
    // lie over the filled body.
    writer->color = lineColour;
    writer->points = inner;
    writer->pointCount = 5;
    writer->closure = 0;
    ok = writer->EmitPolyline();
  }
  if (ok) {
    SetGroupRect();
    ok = writer->EndGroup();
    if (ok) outerGroupOpen = 0;
  }
  if (ok) return 1;
  failed = 1;
  CloseMarkedContainers();
  return 0;
}

// Turns the caller's points in place, so a buffer used for a second part must be filled again.
// Both turns are about the shape's centre and therefore add up. The count is cut to 16 bits and
// must stay below 65536.
int CFigureBuilder::EmitPartPolygon(FigPoint* points, int32_t count, int16_t extraRotation, uint32_t partFill) {
  auto n = static_cast<uint16_t>(count);
  if (extraRotation != 0) RotatePoints(n, static_cast<uint16_t>(extraRotation), centreX, centreY, points, points);
  if (rotation != 0) RotatePoints(n, static_cast<uint16_t>(rotation), centreX, centreY, points, points);
  writer->points = points;
  writer->pointCount = n;
  writer->color = lineColour;
  writer->closure = 2;
  return EmitFilledOutline(&CFigureWriter::EmitPolygon, partFill, true);
}

// Only the centre has to turn, since a circle looks the same at any angle; the writer's rotation
// is therefore 0. The centre is kept in a member because the writer holds a pointer to it.
int CFigureBuilder::EmitPartCircle(FigPoint centre, int32_t radius, int16_t extraRotation, uint32_t partFill) {
  partPoint_[0] = centre;
  if (extraRotation != 0)
    RotatePoints(1, static_cast<uint16_t>(extraRotation), centreX, centreY, partPoint_, partPoint_);
  if (rotation != 0) RotatePoints(1, static_cast<uint16_t>(rotation), centreX, centreY, partPoint_, partPoint_);
  writer->points = partPoint_;
  writer->pointCount = 1;
  writer->color = lineColour;
  writer->radiusX = writer->radiusY = radius;
  writer->rotation = 0;
  writer->startAngle = 0;
  writer->endAngle = static_cast<int16_t>(23040);
  return EmitFilledOutline(&CFigureWriter::EmitEllipse, partFill, true);
}

}  // namespace figbuild
