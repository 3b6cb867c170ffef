// Connectors: open lines from the top-left to the bottom-right corner of their box, straight,
// bent at right angles, or curved as a chain of quarter ellipses, with their line ends.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "figbuild/figbuilder.h"
#include "shapekit.h"

namespace figbuild {

using kit::P;
using kit::Tr;

namespace {

constexpr int32_t kConnectorPoints = 700;

// The sides a bend is placed on: a box of no width bends as one of two.
double Side(int32_t from, int32_t to) {
  double v = std::fabs(static_cast<double>(to) - from);
  return v <= 1 ? 2 : v;
}

// The handler passes the third value of the five-segment connectors on as it is; one the
// document leaves out is the middle, not a share 99,000 times the box.
int32_t ThirdValue(int32_t v) { return v == 0x7FFFFFFF ? 10800 : v; }

}  // namespace

// The common end of the three: turn, flip, then the line alone or grouped with its ends.
static int FinishConnector(CFigureBuilder& b, FigPoint* p, int32_t n, int pointsKind, bool straight) {
  kit::Turn(b, p, n, 0, false);
  b.FlipPoints(n, p);
  b.writer->points = p;
  b.writer->pointCount = static_cast<uint32_t>(n);
  if (b.writer->recordMark == 0) b.SetInvisibleLine();
  auto emit = [&] {
    b.writer->points = p;
    b.writer->pointCount = static_cast<uint32_t>(n);
    if (straight) return b.writer->EmitLine();
    b.writer->closure = 0;
    return b.writer->EmitPolyline();
  };
  if (b.startArrow == 0 && b.endArrow == 0) return emit() ? 1 : (b.failed = 1, 0);
  if (!b.writer->BeginGroup()) return 0;
  b.outerGroupOpen = 1;
  if (!emit()) return b.failed = 1, 0;
  if (b.startArrow && !b.EmitLineEnds(p, n, 0, pointsKind)) return 0;
  if (b.endArrow && !b.EmitLineEnds(p, n, 1, pointsKind)) return 0;
  return kit::EndGroup(b);
}

int CFigureBuilder::BuildStraightConnector() {
  lineWidthPoints = lineWidth * (1.0 / 127) * 0.01;
  PrepareEmit();
  FigPoint* p = pointBufferA;
  p[0] = {bounds.left, bounds.top};
  p[1] = {bounds.right, bounds.bottom};
  return FinishConnector(*this, p, 2, 0, true) ? 1 : FinishFailed();
}

int CFigureBuilder::BuildBentConnector() {
  lineWidthPoints = lineWidth * (1.0 / 127) * 0.01;
  PrepareEmit();
  const int32_t L = bounds.left, T = bounds.top, R = bounds.right, B = bounds.bottom;
  const double cw = Side(L, R), ch = Side(T, B);
  const int32_t x1 = Tr(L + std::trunc(cw * adjust[0] / 21600)), y1 = Tr(T + std::trunc(ch * adjust[1] / 21600));
  const int32_t x2 = Tr(L + std::trunc(cw * ThirdValue(adjust[2]) / 21600));
  FigPoint* p = pointBufferA;
  int32_t n = 0;
  auto put = [&](int32_t x, int32_t y) { p[n++] = {x, y}; };
  switch (shapeCode) {
    case 530: put(L, T), put(R, T), put(R, B); break;
    case 546: put(L, T), put(x1, T), put(x1, B), put(R, B); break;
    case 562: put(L, T), put(x1, T), put(x1, y1), put(R, y1), put(R, B); break;
    case 578: put(L, T), put(x1, T), put(x1, y1), put(x2, y1), put(x2, B), put(R, B); break;
    default: break;  // no points: the emit refuses them
  }
  return FinishConnector(*this, p, n, 1, false) ? 1 : FinishFailed();
}

int CFigureBuilder::BuildCurvedConnector() {
  lineWidthPoints = lineWidth * (1.0 / 127) * 0.01;
  PrepareEmit();
  const int32_t L = bounds.left, T = bounds.top, R = bounds.right, B = bounds.bottom;
  const double cw = Side(L, R), ch = Side(T, B);
  const double s = cw / 21600, a = ch / 21600;
  const double g1 = adjust[0], g2 = adjust[1], g3 = ThirdValue(adjust[2]);
  FigPoint* p = pointBufferA;
  FigPoint* spare = pointBufferB;
  int32_t n = 0;
  bool ok = true;
  // A negative radius runs its arc on the other side of the centre, as the chain needs to
  // stay joined (the second arc of code 610 does); the flattening itself takes sizes only.
  auto arc = [&](double cx, double cy, uint16_t from, uint16_t to, double rx, double ry, bool reversed) {
    if (!ok) return;
    const FigPoint c = P(cx, cy);
    const int32_t start = n;
    ok = reversed ? kit::AppendReversedArc(*this, &n, p, kConnectorPoints, spare, c, from, to, Tr(rx), Tr(ry))
                  : AppendArcPoints(&n, p, kConnectorPoints, c, from, to, Tr(rx), Tr(ry));
    for (int32_t i = start; ok && i < n; ++i) {
      if (rx < 0) p[i].x = Tr(2.0 * c.x - p[i].x);
      if (ry < 0) p[i].y = Tr(2.0 * c.y - p[i].y);
    }
  };
  const auto icw = static_cast<int64_t>(cw), ich = static_cast<int64_t>(ch);
  switch (shapeCode) {
    case 594: arc(L, T + ch, 17280, 23040, cw, ch, false); break;
    case 610: {
      const double u = static_cast<double>(ich / 2), v = std::trunc(cw * g1 / 21600);
      arc(L, T + u, 17280, 23040, v, u, false);
      arc(R, T + u, 0, 5760, v - cw, u, false);
      break;
    }
    case 626: {
      const double b = std::trunc(g2 * a * 0.5), e = std::trunc(g1 * s);
      const double dd = static_cast<double>((icw - static_cast<int64_t>(e)) / 2), xm = L + dd + e;
      arc(L, T + b, 17280, 23040, e, b, false);
      arc(xm, T + b, 5760, 11520, dd, b, true);
      const double f = std::fabs(std::trunc(g2 * a) - ch);
      if (ok && n > 0 && B < p[n - 1].y)
        arc(xm, B, 0, 5760, dd, f, true);
      else
        arc(xm, B, 17280, 23040, dd, f, false);
      break;
    }
    case 642: {
      const double v = std::trunc(s * g1), x1 = L + v, y2 = T + std::trunc(a * g2), x3 = L + std::trunc(s * g3);
      const double c = std::trunc(a * g2 * 0.5), y1 = T + c;
      const double xm = x3 + static_cast<double>(static_cast<int64_t>(x1 - x3) / 2);
      const double ym = B + static_cast<double>(static_cast<int64_t>(y2 - B) / 2);
      arc(L, y1, 17280, 23040, v, c, false);
      const double r2x = std::fabs(xm - x1), r2y = std::fabs(y2 - y1);
      if (y2 < y1) {
        if (xm < x1)
          arc(xm, y1, 17280, 23040, r2x, r2y, true);
        else
          arc(xm, y1, 11520, 17280, r2x, r2y, false);
      } else {
        if (xm < x1)
          arc(xm, y1, 0, 5760, r2x, r2y, false);
        else
          arc(xm, y1, 5760, 11520, r2x, r2y, true);
      }
      const double r3x = std::fabs(x3 - xm), r3y = std::fabs(ym - y2);
      if (ym < y2) {
        if (x3 < xm)
          arc(xm, ym, 5760, 11520, r3x, r3y, false);
        else
          arc(xm, ym, 0, 5760, r3x, r3y, true);
      } else {
        if (x3 < xm)
          arc(xm, ym, 11520, 17280, r3x, r3y, true);
        else
          arc(xm, ym, 17280, 23040, r3x, r3y, false);
      }
      arc(R, ym, 5760, 11520, R - x3, B - ym, true);
      break;
    }
    default: break;
  }
  if (!ok) return FinishFailed();
  return FinishConnector(*this, p, n, 2, false) ? 1 : FinishFailed();
}

}  // namespace figbuild
