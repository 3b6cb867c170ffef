// The ring shapes: the donut (an elliptical ring) and the no-smoking sign (a ring crossed by a
// diagonal bar). Their outlines share one fill group, so the model fills only the band.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "figbuild/figbuilder.h"
#include "figmodel/figmodel.h"
#include "shapekit.h"

namespace figbuild {

using kit::kGeo;
using kit::P;
using kit::Tr;

namespace {

// Where the bar's edges meet the inner ring, as shares (s, t) of the box, one row per band of
// 100 of the ring width. Rows between the listed ones lie on the straight line between them:
// both shares grow, s stays below t, and a chord between two points of the ring stays inside it.
struct BarRow {
  int n;
  float s, t;
};
constexpr BarRow kBarRows[] = {{0, 0.15f, 0.151f},  {10, 0.165f, 0.2f}, {20, 0.181f, 0.25f}, {25, 0.19f, 0.277f},
                               {36, 0.215f, 0.333f}, {50, 0.246f, 0.413f}, {63, 0.29f, 0.5f},  {71, 0.35f, 0.58f}};

}  // namespace

// The shares of row n (0 to 71); false for a ring width with no row.
bool CFigureBuilder::NoSmokingBarRow(int n, float* s, float* t) {
  if (n < 0 || n > 71) return false;
  for (size_t i = 0; i + 1 < std::size(kBarRows); ++i) {
    const BarRow& a = kBarRows[i];
    const BarRow& b = kBarRows[i + 1];
    if (n < a.n || n > b.n) continue;
    const float f = static_cast<float>(n - a.n) / static_cast<float>(b.n - a.n);
    *s = a.s + (b.s - a.s) * f;
    *t = a.t + (b.t - a.t) * f;
    return true;
  }
  return false;
}

void CFigureBuilder::GetNoSmokingBarAngles(uint16_t* start1, uint16_t* start2, uint16_t* end1, uint16_t* end2,
                                           int32_t a, int32_t b) const {
  int32_t s1 = Tr(ArcSinDegrees(b, FigModelLength(a, b)) * 64 + 11520);
  int32_t e1 = s1 + 11520 > 23040 ? s1 - 11520 : s1 + 11520;
  const int32_t g1 = adjust[0];
  float s = 0, t = 0;
  if (g1 != 0 && NoSmokingBarRow(g1 / 100, &s, &t)) {
    const double L = bounds.left, T = bounds.top, R = bounds.right, B = bounds.bottom;
    const double W2 = 2.0 * a, H2 = 2.0 * b;
    const FigPoint p = P(L + std::trunc(W2 * t), T + std::trunc(H2 * s));
    const FigPoint q = P(R - std::trunc(W2 * s), B - std::trunc(H2 * t));
    auto offsets = [&](FigPoint v, int32_t* dx, int32_t* dy) {
      *dx = Tr(std::fabs(static_cast<double>(v.x) - centreX));
      *dy = Tr(std::fabs(static_cast<double>(v.y) - centreY));
      return FigModelLength(*dx, *dy);
    };
    int32_t dx = 0, dy = 0;
    int32_t len = offsets(p, &dx, &dy);
    double angle = dy == len ? 90 : p.x < centreX ? ArcSinDegrees(dy, len) : ArcSinDegrees(dx, len) + 90;
    s1 = Tr(angle * 64 + 11520);
    len = offsets(q, &dx, &dy);
    angle = dx == len ? 0 : centreY < q.y ? ArcSinDegrees(dy, len) : 360 - ArcSinDegrees(dy, len);
    e1 = Tr(std::trunc(angle) * 64);
  }
  auto wrap = [](int64_t v) { return static_cast<uint16_t>(v > 23040 ? (v - 1) % 23040 + 1 : v); };
  *start1 = static_cast<uint16_t>(s1);
  *end1 = static_cast<uint16_t>(e1);
  *start2 = wrap(int64_t{s1} + 11520);
  *end2 = wrap(int64_t{e1} + 11520);
}

namespace {

// A closed outline of the ring: turned without widening the bounds unless `extend`, flipped,
// and emitted as one polygon member of whatever group is open.
int RingPolygon(CFigureBuilder& b, FigPoint* p, int32_t n, bool extend) {
  kit::Turn(b, p, n, 0, extend);
  b.FlipPoints(n, p);
  b.writer->points = p;
  b.writer->pointCount = static_cast<uint32_t>(n);
  b.writer->color = b.lineColour;
  b.writer->closure = 2;
  if (b.writer->recordMark == 0) b.SetInvisibleLine();
  if (b.writer->EmitPolygon()) return 1;
  b.failed = 1;
  return 0;
}

// An arc (or whole ellipse) closed by its first point, at the start of `p`.
int32_t ClosedArc(CFigureBuilder& b, FigPoint* p, int32_t at, FigPoint c, uint16_t from, uint16_t to, int32_t rx,
                  int32_t ry) {
  int32_t n = at;
  if (!b.AppendArcPoints(&n, p, 700 - 1, c, from, to, rx, ry) || n == at) return -1;
  p[n] = p[at];
  return n + 1 - at;
}

int EndRingFill(CFigureBuilder& b) {
  if (!b.PrepareFillAttributes() || (b.gradientOn && !b.SetGradientFill()) || !b.writer->EndFillGroup()) return 0;
  b.fillGroupOpen = 0;
  return 1;
}

struct Ring {
  FigPoint c;
  int32_t rx, ry, irx, iry;
  explicit Ring(const CFigureBuilder& b) {
    const double W = std::fabs(static_cast<double>(b.bounds.right) - b.bounds.left);
    const double H = std::fabs(static_cast<double>(b.bounds.bottom) - b.bounds.top);
    c = {b.centreX, b.centreY};
    rx = Tr(static_cast<double>(static_cast<int64_t>(W) / 2));
    ry = Tr(static_cast<double>(static_cast<int64_t>(H) / 2));
    irx = Tr(rx - std::trunc(b.adjust[0] * (W * kGeo)));
    iry = Tr(ry - std::trunc(b.adjust[0] * (H * kGeo)));
  }
};

}  // namespace

int CFigureBuilder::BuildDonut() {
  PrepareEmit();
  const Ring ring(*this);
  if (!writer->BeginGroup()) return 0;
  outerGroupOpen = 1;
  // The fill group is marked open, so that a failure inside it closes it too.
  if (filled) {
    if (!writer->BeginFillGroup()) return FinishFailed();
    fillGroupOpen = 1;
  }
  FigPoint* p = pointBufferA;
  for (int inner = 0; inner < 2; ++inner) {
    int32_t n = ClosedArc(*this, p, 0, ring.c, 0, 23040, inner ? ring.irx : ring.rx, inner ? ring.iry : ring.ry);
    if (n < 0 || !RingPolygon(*this, p, n, true)) return FinishFailed();
  }
  if (filled && !EndRingFill(*this)) return FinishFailed();
  return kit::EndGroup(*this) ? 1 : FinishFailed();
}

int CFigureBuilder::BuildNoSmoking() {
  PrepareEmit();
  const Ring ring(*this);
  uint16_t s1 = 0, s2 = 0, e1 = 0, e2 = 0;
  GetNoSmokingBarAngles(&s1, &s2, &e1, &e2, ring.rx, ring.ry);
  if (!writer->BeginGroup()) return 0;
  outerGroupOpen = 1;
  FigPoint* p = pointBufferA;
  const int32_t g1 = adjust[0];
  if (g1 != 0 && g1 != 7200) {
    if (filled) {
      if (!writer->BeginFillGroup()) return FinishFailed();
      fillGroupOpen = 1;
    }
    const struct {
      uint16_t from, to;
      int32_t rx, ry;
    } parts[3] = {{0, 23040, ring.rx, ring.ry}, {s1, e1, ring.irx, ring.iry}, {s2, e2, ring.irx, ring.iry}};
    for (const auto& part : parts) {
      int32_t n = ClosedArc(*this, p, 0, ring.c, part.from, part.to, part.rx, part.ry);
      if (n < 0 || !RingPolygon(*this, p, n, false)) return FinishFailed();
    }
    if (filled && !EndRingFill(*this)) return FinishFailed();
    return kit::EndGroup(*this) ? 1 : FinishFailed();
  }
  // No bar: two closed outlines each with its own fill; without a ring width the inner one is
  // the ellipse's diagonal and nothing is filled.
  if (g1 == 0) filled = 0;
  int32_t n = ClosedArc(*this, p, 0, ring.c, 0, 23040, ring.rx, ring.ry);
  if (n < 0) return FinishFailed();
  kit::Turn(*this, p, n, 0, false);
  FlipPoints(n, p);
  writer->color = lineColour;
  if (!EmitClosedPath(p, &n)) return 0;
  if (g1 == 7200) {
    n = ClosedArc(*this, p, 0, ring.c, 0, 23040, ring.irx, ring.iry);
  } else {
    int32_t first = ClosedArc(*this, p, 0, ring.c, s1, e1, ring.rx, ring.ry);
    int32_t second = first < 0 ? -1 : ClosedArc(*this, p, first, ring.c, s2, e2, ring.rx, ring.ry);
    n = second < 0 ? -1 : first + second;
  }
  if (n < 0) return FinishFailed();
  kit::Turn(*this, p, n, 0, false);
  FlipPoints(n, p);
  writer->color = lineColour;
  if (!EmitClosedPath(p, &n)) return 0;
  return kit::EndGroup(*this) ? 1 : FinishFailed();
}

}  // namespace figbuild
