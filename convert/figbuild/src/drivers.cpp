// The word processor's drivers of the straight line, the open and the closed free form and the
// ellipse, with the decorations at the line ends.
#include <algorithm>
#include <cstdlib>

#include "figbuild/figbuilder.h"

namespace figbuild {

namespace {
// Long paths are cut at this many points; a path of 680 or more also loses its fill.
constexpr int32_t kPiece = 680;
}

// The common way out on failure, returning 0 so that a driver can leave with one statement. It
// depends on the drivers' habit of setting outerGroupOpen and fillGroupOpen right after a Begin
// succeeds and clearing them only after the matching End.
int CFigureBuilder::FinishFailed() {
  failed = 1;
  CloseMarkedContainers();
  return 0;
}

int CFigureBuilder::BuildLineShape() {
  // The factor is 1/12700: a lineWidth of 12700 gives 1, one of 9525 gives 0.75.
  lineWidthPoints = lineWidth * (1.0 / 127) * 0.01;
  PrepareEmit();
  FigPoint* line = pointBufferA;
  line[0] = {bounds.left, bounds.top};
  line[1] = {bounds.right, bounds.bottom};
  // Turn first, then flip. With a single flip the two steps do not commute, so swapping them would
  // lean the line the other way.
  if (rotation != 0) RotatePoints(2, static_cast<uint16_t>(rotation), centreX, centreY, line, line);
  FlipPoints(2, line);
  if (writer->recordMark == 0) SetInvisibleLine();
  writer->points = line;
  writer->pointCount = 2;
  writer->closure = 0;
  // The box grows by the line width on every side, so that a level line still has a height:
  // (100,200)-(500,200) with a width of 20 gives (80,180)-(520,220). The sums are made in 64 bits
  // and wrap to 32 instead of overflowing a signed value.
  int64_t w = writer->lineWidth & 0xFFFF;
  auto wrap = [](int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); };
  FigPoint widened[2] = {{wrap(std::min(line[0].x, line[1].x) - w), wrap(std::min(line[0].y, line[1].y) - w)},
                         {wrap(std::max(line[0].x, line[1].x) + w), wrap(std::max(line[0].y, line[1].y) + w)}};
  ExtendBounds(widened, 2);
  if (startArrow == 0 && endArrow == 0) return writer->EmitLine() ? 1 : FinishFailed();
  if (!writer->BeginGroup()) return FinishFailed();
  outerGroupOpen = 1;
  if (!writer->EmitLine()) return FinishFailed();
  if (startArrow && !EmitLineEnds(line, 2, 0, 0)) return FinishFailed();
  if (endArrow && !EmitLineEnds(line, 2, 1, 0)) return FinishFailed();
  return EndOuterGroup(true);
}

int CFigureBuilder::BuildFreeformPath() {
  lineWidthPoints = lineWidth * (1.0 / 127) * 0.01;
  PrepareEmit();
  if (!vertices || vertexCount < 2) return FinishFailed();
  const int32_t n = vertexCount;
  if (n >= kPiece) filled = 0;
  // The flags live in a member array because the writer keeps only the pointer, which has to
  // outlast this call.
  auto lineSettings = [this] {
    if (lineOn) {
      pathEndFlags_[0] = 0, pathEndFlags_[1] = 1;
      writer->endFlags = pathEndFlags_;
      writer->endFlagCount = 2;
    } else {
      writer->endFlags = nullptr;
      writer->endFlagCount = 0;
    }
  };
  // The pieces: 680 points each, the last shorter and never empty; each later piece starts at
  // the previous one's last point.
  for (int32_t s = 0; s < n; s += kPiece) {
    int32_t k = std::min(kPiece, n - s);
    FigPoint* p = vertices + s;
    // The conversion overwrites the vertices, so each may pass here only once. These pieces
    // therefore do not overlap, unlike the ones drawn further down, which share their joints.
    for (int32_t i = 0; i < k; ++i) p[i] = {ToFigureX(p[i].x), ToFigureY(p[i].y)};
    if (rotation != 0) RotatePoints(static_cast<uint16_t>(k), static_cast<uint16_t>(rotation), centreX, centreY, p, p);
    FlipPoints(k, p);
  }
  if (writer->recordMark == 0) SetInvisibleLine();
  lineSettings();
  auto decorate = [this](const FigPoint* pts, int32_t count, bool start, bool end) {
    if (start && startArrow && !EmitLineEnds(pts, count, 0, 1)) return false;
    if (end && endArrow && !EmitLineEnds(pts, count, 1, 1)) return false;
    return true;
  };
  auto path = [this](FigPoint* pts, int32_t count) {
    writer->points = pts;
    writer->pointCount = static_cast<uint32_t>(count);
    writer->closure = 0;
    return writer->EmitPolyline() != 0;
  };
  auto openGroup = [this] {
    if (!writer->BeginGroup()) return false;
    outerGroupOpen = 1;
    return true;
  };
  // The mark is cleared only once EndGroup has succeeded; after a failure FinishFailed still finds
  // the group marked.
  auto closeGroup = [this] {
    SetGroupRect();
    if (!writer->EndGroup()) return false;
    outerGroupOpen = 0;
    return true;
  };
  bool decorated = startArrow != 0 || endArrow != 0;
  if (n < kPiece || n == kPiece) {
    if (filled) {
      if (!openGroup()) return FinishFailed();
      // The area is drawn without a line and the outline follows as an open polyline. Stroking the
      // closed polygon itself would also draw an edge from the last point back to the first.
      SetInvisibleLine();
      if (!writer->BeginFillGroup()) return FinishFailed();
      fillGroupOpen = 1;
      writer->points = vertices;
      writer->pointCount = static_cast<uint32_t>(n);
      writer->closure = 2;
      if (!writer->EmitPolygon() || !PrepareFillAttributes() || (gradientOn && !SetGradientFill()) ||
          !writer->EndFillGroup())
        return FinishFailed();
      fillGroupOpen = 0;
      // The polygon used the invisible-line settings, so the outline needs its own mark, colour,
      // style and width again.
      writer->recordMark = static_cast<uint32_t>(lineOn);
      writer->color = lineColour;
      writer->lineExtension = nullptr;
      writer->endFlags = nullptr;
      writer->endFlagCount = 0;
      writer->lineStyle = MapLineStyle();
      writer->lineWidth = MapLineWidth();
      if (!path(vertices, n) || !decorate(vertices, n, true, true) || !closeGroup()) return FinishFailed();
      return 1;
    }
    if (!decorated) return path(vertices, n) ? 1 : FinishFailed();
    if (!openGroup() || !path(vertices, n) || !decorate(vertices, n, true, true) || !closeGroup())
      return FinishFailed();
    return 1;
  }
  for (int32_t s = 0; s < n; s += kPiece) {
    int32_t k = std::min(kPiece, n - s);
    // A later piece reaches back one vertex so that no gap shows at the joint. With 1500 vertices
    // the pieces are 0-679, 679-1359 and 1359-1499, that is 680, 681 and 141 points.
    FigPoint* p = s == 0 ? vertices : vertices + s - 1;
    int32_t count = s == 0 ? k : k + 1;
    bool first = s == 0, last = s + k >= n;
    // Only the piece that holds a decorated end of the whole path gets a group; inner joints carry
    // no decoration.
    bool grouped = (first && startArrow) || (last && endArrow);
    writer->color = lineColour;
    if (grouped) {
      if (!openGroup() || !path(p, count) || !decorate(p, count, first, last) || !closeGroup()) return FinishFailed();
      // The next piece must start from the outline's settings, whatever the decorations left in
      // the writer.
      writer->lineStyle = MapLineStyle();
      writer->lineWidth = MapLineWidth();
      writer->recordMark = static_cast<uint32_t>(lineOn);
      writer->lineExtension = nullptr;
      if (writer->recordMark == 0) SetInvisibleLine();
      lineSettings();
    } else if (!path(p, count)) {
      return FinishFailed();
    }
  }
  return 1;
}

int CFigureBuilder::EmitFilledFreeform() {
  if (sourceKind == 8) return BuildClosedFreeform();
  // The presentation builds draw their filled free forms through the general emitter.
  return EmitFreeform();
}

int CFigureBuilder::BuildClosedFreeform() {
  lineWidthPoints = lineWidth * (1.0 / 127) * 0.01;
  PrepareEmit();
  // One slot of the buffer is kept for the closing point p[n] written below.
  if (!vertices || vertexCount < 2 || vertexCount + 1 > kPointBuffer) return FinishFailed();
  const int32_t n = vertexCount;
  FigPoint* p = pointBufferA;
  // The vertices may already lie in pointBufferA. They are taken without ToFigureX and ToFigureY,
  // so they have to be in figure coordinates on entry.
  if (p != vertices) std::copy(vertices, vertices + n, p);
  if (rotation != 0) {
    RotatePoints(static_cast<uint16_t>(n), static_cast<uint16_t>(rotation), centreX, centreY, p, p);
    ExtendBounds(p, n);
  }
  FlipPoints(n, p);
  if (!writer->BeginGroup()) return FinishFailed();
  outerGroupOpen = 1;
  // The mark is put aside while the fill is drawn without a line, and comes back for the outline.
  uint32_t mark = writer->recordMark;
  writer->recordMark = 0;
  p[n] = p[0];
  writer->points = p;
  writer->pointCount = static_cast<uint32_t>(n + 1);
  SetInvisibleLine();
  if (!writer->BeginFillGroup()) return FinishFailed();
  fillGroupOpen = 1;
  writer->closure = 2;
  if (!writer->EmitPolygon() || !PrepareFillAttributes() || (gradientOn && !SetGradientFill()) ||
      !writer->EndFillGroup())
    return FinishFailed();
  fillGroupOpen = 0;
  writer->lineExtension = nullptr;
  pathEndFlags_[0] = 0, pathEndFlags_[1] = 1;
  writer->endFlags = pathEndFlags_;
  writer->endFlagCount = 2;
  writer->recordMark = mark;
  writer->color = lineColour;
  writer->lineStyle = MapLineStyle();
  writer->lineWidth = MapLineWidth();
  writer->points = p;
  // The outline leaves out the closing point that only the polygon needed.
  writer->pointCount = static_cast<uint32_t>(n);
  if (writer->recordMark == 0) SetInvisibleLine();
  writer->closure = 0;
  if (!writer->EmitPolyline()) return FinishFailed();
  if (startArrow && !EmitLineEnds(p, n, 0, 1)) return FinishFailed();
  if (endArrow && !EmitLineEnds(p, n, 1, 1)) return FinishFailed();
  return EndOuterGroup(true);
}

void CFigureBuilder::PrepareBoxEllipse() {
  PrepareEmit();
  // The absolute value keeps the radii positive when the box runs right to left or upwards; an odd
  // size loses its half, so 101 gives 50.
  writer->radiusX = std::abs(bounds.right - bounds.left) / 2;
  writer->radiusY = std::abs(bounds.bottom - bounds.top) / 2;
  // The centre is one point, whatever count the list had.
  partPoint_[0] = {centreX, centreY};
  writer->points = partPoint_;
  writer->pointCount = 1;
}

int CFigureBuilder::BuildEllipseShape() {
  PrepareBoxEllipse();
  // This reverses the direction and goes from 5760 to 23040 units a turn: a quarter turn of 1440
  // becomes 17280, three quarters. No rotation gives 23040, a whole turn.
  writer->rotation = static_cast<uint16_t>((5760 - rotation) * 4);
  writer->startAngle = 0;
  writer->endAngle = static_cast<int16_t>(23040);
  if (writer->recordMark == 0) SetInvisibleLine();
  return EmitFilledShape(&CFigureWriter::EmitEllipse);
}

}  // namespace figbuild
