// The arc (an open elliptical arc, a sector when filled) and the block arc (a band between two
// concentric arcs). Shapes give angles on the circle that is stretched into the ellipse; the
// figure model wants the direction from the centre, so elliptical arcs have their angles fitted.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "figbuild/figbuilder.h"
#include "figmodel/figmodel.h"
#include "win32/eventlog.h"

namespace figbuild {

namespace {

constexpr double kPi = 3.14159265358979323846;

// 16.16 fixed-point degrees to 1/64 degree.
uint16_t FixedToSixtyFourths(int32_t v) {
  int64_t x = v < 0 ? int64_t{v} + 360LL * 65536 : v;
  return static_cast<uint16_t>(static_cast<int64_t>(std::trunc(static_cast<double>(x) / 65536.0 * 64.0)));
}

void LogFlatCoordinateSpace(int32_t w, int32_t h) {
  HANDLE log = RegisterEventSourceA(nullptr, "figbuild");
  if (!log) return;
  std::string text = "arc with a coordinate space of " + std::to_string(w) + " x " + std::to_string(h) + " not drawn";
  LPCSTR strings[] = {text.c_str()};
  ReportEventA(log, EVENTLOG_WARNING_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr);
  DeregisterEventSource(log);
}

// Mirrors far outside the page wrap as the stored 32-bit coordinates do.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

int32_t Clamp32(double v) { return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0)); }

}  // namespace

double CFigureBuilder::ArcSinDegrees(int32_t a, int32_t b) {
  if (b == 0) return 0;
  double x = static_cast<double>(a) / b;
  double h = 0, step = kPi / 2;
  // Approached from below on purpose: the fitted angles of stored drawings depend on it.
  for (int i = 0; i < 10; ++i) {
    double t = h + step;
    if (std::sin(t) < x) h = t;
    step /= 2;
  }
  return h * 180 / kPi;
}

void CFigureBuilder::FitArcAnglesToEllipse(int32_t cx, int32_t cy, uint16_t* start, uint16_t* end, int32_t radiusX,
                                           int32_t radiusY) {
  int32_t b = std::max(radiusX, radiusY);
  if (b <= 0) return;
  FigPoint arc[300];
  int32_t n = 0;
  if (!AppendArcPoints(&n, arc, 300, {cx, cy}, *start, *end, b, b) || n < 1) return;
  auto fit = [&](FigPoint p, uint16_t angle) -> uint16_t {
    int32_t s = angle >> 6;
    double dx = std::abs(static_cast<double>(p.x) - cx), dy = std::abs(static_cast<double>(p.y) - cy);
    int32_t u = std::abs(Clamp32(radiusX * (dx / b)));
    int32_t w = std::abs(Clamp32(dy / b * radiusY));
    int32_t len = FigModelLength(u, w);
    if (w != len && s % 90 != 0 && s < 360) {
      double B = ArcSinDegrees(w, len);
      double v = s < 90 ? B : s < 180 ? 180 - B : s < 270 ? B + 180 : 360 - B;
      s = static_cast<int32_t>(std::trunc(v));
    }
    return static_cast<uint16_t>(s << 6);
  };
  FigPoint first = arc[0], last = arc[n - 1];
  *start = fit(first, *start);
  *end = fit(last, *end);
}

void CFigureBuilder::FlipArcAngles(FigPoint* arcCentre) {
  int32_t s = arcStart >> 6, e = arcEnd >> 6;
  int32_t ns = s, ne = e;
  auto wrap = [](int32_t v) { return v < 0 ? v + 360 : v; };
  switch (flipFlags & 3) {
    case 1:
      arcCentre->x = Wrap(2 * int64_t{centreX} - arcCentre->x);
      ns = wrap(540 - e), ne = wrap(540 - s);
      if (rotation != 0) rotation = static_cast<int16_t>(5760 - rotation);
      break;
    case 2:
      arcCentre->y = Wrap(2 * int64_t{centreY} - arcCentre->y);
      ns = wrap(360 - e), ne = wrap(360 - s);
      if (rotation != 0) rotation = static_cast<int16_t>(5760 - rotation);
      break;
    case 3:
      arcCentre->x = Wrap(2 * int64_t{centreX} - arcCentre->x);
      arcCentre->y = Wrap(2 * int64_t{centreY} - arcCentre->y);
      ns = s + 180, ne = e + 180;
      break;
    default: break;
  }
  arcStart = static_cast<uint16_t>(ns << 6);
  arcEnd = static_cast<uint16_t>(ne << 6);
}

int CFigureBuilder::BuildArc() {
  lineWidthPoints = lineWidth * (1.0 / 127) * 0.01;
  PrepareEmit();
  if (geoWidth == 0 || geoHeight == 0) {
    LogFlatCoordinateSpace(geoWidth, geoHeight);
    return 0;
  }
  int32_t L = bounds.left, T = bounds.top;
  int64_t W = std::llabs(int64_t{bounds.right} - L), H = std::llabs(int64_t{bounds.bottom} - T);
  arcStart = FixedToSixtyFourths(adjust[0]);
  arcEnd = FixedToSixtyFourths(adjust[1]);
  int32_t rx = Clamp32(static_cast<double>(W) / geoWidth * 21600);
  int32_t ry = Clamp32(static_cast<double>(H) / geoHeight * 21600);
  FigPoint A{Clamp32(L + std::trunc(static_cast<double>(rx) * adjust[2] / 21600)),
             Clamp32(T + std::trunc(static_cast<double>(ry) * adjust[3] / 21600))};
  if (rotation != 0) RotatePoints(1, static_cast<uint16_t>(rotation), centreX, centreY, &A, &A);
  if (rx != ry) FitArcAnglesToEllipse(A.x, A.y, &arcStart, &arcEnd, rx, ry);
  if (flipFlags != 0) FlipArcAngles(&A);
  if (rotation != 0) {
    FigPoint corners[2] = {{L, T}, {bounds.right, bounds.bottom}};
    auto mx = static_cast<int32_t>(L + W / 2), my = static_cast<int32_t>(T + H / 2);
    RotatePoints(2, static_cast<uint16_t>(rotation), mx, my, corners, corners);
    ExtendBounds(corners, 2);
  }
  bool decorated = startArrow != 0 || endArrow != 0;
  FigPoint* ends = pointBufferA;
  int32_t endCount = 0;
  if (decorated) {
    FigPoint* flat = pointBufferB;
    if (AppendArcPoints(&endCount, flat, kPointBuffer, A, arcStart, arcEnd, rx, ry)) {
      if (rotation != 0)
        RotatePoints(static_cast<uint16_t>(endCount), static_cast<uint16_t>(rotation), A.x, A.y, flat, flat);
      bool reversed = flipFlags == 1 || flipFlags == 2;
      for (int32_t i = 0; i < endCount; ++i) ends[i] = flat[reversed ? endCount - 1 - i : i];
    }
  }
  partPoint_[0] = A;
  writer->points = partPoint_;
  writer->pointCount = 1;
  writer->radiusX = rx;
  writer->radiusY = ry;
  writer->rotation = static_cast<uint16_t>((5760 - rotation) * 4);
  writer->startAngle = static_cast<int16_t>(arcStart);
  writer->endAngle = static_cast<int16_t>(arcEnd);
  auto decorations = [&]() {
    if (startArrow && !EmitLineEnds(ends, endCount, 0, 2)) return false;
    if (endArrow && !EmitLineEnds(ends, endCount, 1, 2)) return false;
    return true;
  };
  if (filled) {
    if (writer->BeginGroup()) outerGroupOpen = 1;
    SetInvisibleLine();
    if (writer->BeginFillGroup()) fillGroupOpen = 1;
    writer->ellipseKind = 1;
    int ok = writer->EmitEllipse();
    writer->ellipseKind = 0;
    if (!ok || !PrepareFillAttributes() || (gradientOn && !SetGradientFill()) || !writer->EndFillGroup())
      return FinishFailed();
    fillGroupOpen = 0;
    // The arc line over the sector, with the shape's own line settings.
    writer->recordMark = static_cast<uint32_t>(lineOn);
    writer->color = lineColour;
    writer->lineExtension = nullptr;
    writer->points = partPoint_;
    writer->pointCount = 1;
    if (writer->recordMark == 0) SetInvisibleLine();
    if (!writer->EmitEllipse() || !decorations()) return FinishFailed();
    SetGroupRect();
    if (!writer->EndGroup()) return FinishFailed();
    outerGroupOpen = 0;
    return 1;
  }
  if (writer->recordMark == 0) SetInvisibleLine();
  if (!decorated) return writer->EmitEllipse() ? 1 : FinishFailed();
  if (!writer->BeginGroup()) return FinishFailed();
  outerGroupOpen = 1;
  if (!writer->EmitEllipse() || !decorations()) return FinishFailed();
  return EndOuterGroup(true);
}

int CFigureBuilder::BuildBlockArc() {
  PrepareEmit();
  int32_t rx = static_cast<int32_t>(std::llabs(int64_t{bounds.right} - bounds.left) / 2);
  int32_t ry = static_cast<int32_t>(std::llabs(int64_t{bounds.bottom} - bounds.top) / 2);
  FigPoint c{centreX, centreY};
  arcStart = FixedToSixtyFourths(adjust[0]);
  // The band is symmetric about the vertical axis: the end mirrors the start.
  if (arcStart == 0)
    arcEnd = 11520;
  else if (arcStart <= 11520)
    arcEnd = static_cast<uint16_t>(11520 - arcStart);
  else if (arcStart <= 23040)
    arcEnd = static_cast<uint16_t>(34560 - arcStart);
  if (rx != ry) FitArcAnglesToEllipse(c.x, c.y, &arcStart, &arcEnd, rx, ry);
  if ((arcStart == 5760 && arcEnd == 5760) || (arcStart == 17280 && arcEnd == 17280))
    arcEnd = static_cast<uint16_t>(arcEnd + 23040);
  FigPoint* outline = pointBufferA;
  int32_t n = 0;
  if (!AppendArcPoints(&n, outline, kPointBuffer - 1, c, arcStart, arcEnd, rx, ry)) return FinishFailed();
  int32_t irx = Clamp32(adjust[1] * (rx * 0.00009259259259259259));
  int32_t iry = Clamp32(adjust[1] * (ry * 0.00009259259259259259));
  FigPoint* inner = pointBufferB;
  int32_t m = 0;
  if (!AppendArcPoints(&m, inner, kPointBuffer, c, arcStart, arcEnd, irx, iry) || n + m + 1 > kPointBuffer)
    return FinishFailed();
  for (int32_t i = m - 1; i >= 0; --i) outline[n++] = inner[i];
  outline[n] = outline[0];
  ++n;
  if (rotation != 0) {
    RotatePoints(static_cast<uint16_t>(n), static_cast<uint16_t>(rotation), centreX, centreY, outline, outline);
    ExtendBounds(outline, n);
  }
  FlipPoints(n, outline);
  return EmitClosedPath(outline, &n);
}

}  // namespace figbuild
