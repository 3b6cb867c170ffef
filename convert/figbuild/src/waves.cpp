// The wave and the double wave: one closed cubic band whose top and bottom edges are waves of
// one or two periods. Adjust value 1 (the height of the waves) decides every y, adjust value 2
// (their shift) every x; between the exact template values the anchors are blended without
// clamping, and the control points always follow from the anchors by fixed coefficients.
#include <climits>
#include <cmath>

#include "figbuild/figbuilder.h"
#include "outlinetable.h"

namespace figbuild {

namespace {

using outline::Co;
using outline::Diff;
using outline::T;
// The tables' notation: x(f) and y(f) of the box, R, D or L, U of the centre, the edges.
constexpr Co b(double f) { return outline::Bx(f); }
constexpr Co P(double f) { return outline::Ce(f); }
constexpr Co M(double f) { return outline::Ce(-f); }
constexpr Co kPlusEdge = outline::Ce(1), kMinusEdge = outline::Ce(-1);

// The control-point coefficients of one segment (first control from its start toward its end,
// second from its end toward its start); the sides are straight.
struct Seg {
  double k1x, k1y, k2x, k2y, k2yHeight;
};
constexpr Seg Cv(double k1x, double k1y, double k2x, double k2y) { return {k1x, k1y, k2x, k2y, k2y}; }
constexpr Seg kSide{-1, 0, 0, 0, 0};

// Shift blend factors that stand for "take the shift-8640 value" or "take the shift-12960 value".
constexpr double kTakeLow = -8640, kTakeHigh = -12960;

struct WaveShape {
  int32_t anchors;  // distinct anchors; the last one repeats the first
  const Co* xDefault;
  const Co* xLow;
  const Co* xHigh;
  const Co* yDefault;
  const Co* yHigh;
  const double* fBelow;
  const double* fAbove;
  const Seg* segs;
  int32_t heightMax;
  double heightReciprocal;
};

constexpr Co kWaveXDefault[] = {b(0), b(.214), b(.5), b(.786), b(1), b(1), b(.786), b(.5), b(.214), b(0)};
constexpr Co kWaveXLow[] = {M(.603), M(.254), P(.207), P(.654), kPlusEdge,
                           P(.603), P(.254), M(.207), M(.654), kMinusEdge};
constexpr Co kWaveXHigh[] = {kMinusEdge, M(.654), M(.2), P(.254), P(.6), kPlusEdge, P(.654), P(.196), M(.254), M(.6)};
constexpr Co kWaveYDefault[] = {b(.132), b(0), b(.132), b(.265), b(.132), b(.865), b(1), b(.865), b(.732), b(.865)};
constexpr Co kWaveYHigh[] = {M(.585), kMinusEdge, M(.585), M(.162), M(.581),
                            P(.585), kPlusEdge,  P(.585), P(.162), P(.581)};
constexpr double kWaveBelow[] = {.85, .9, 1.0, 1.1, kTakeLow, .85, .9, 1.0, 1.1, kTakeLow};
constexpr double kWaveAbove[] = {kTakeHigh, .4, 1.0, 1.6, 2.0, kTakeHigh, .4, 1.0, 1.6, 2.0};
constexpr Seg kWaveSegs[] = {Cv(.22, .46, .46, 0),  Cv(.4, 0, .309, .4), Cv(.309, .4, .309, 0),
                             Cv(.44, 0, .22, .44),  kSide,               Cv(.22, .46, .46, 0),
                             Cv(.4, 0, .22, .4),    Cv(.22, .32, .32, 0), Cv(.46, 0, .22, .46),
                             kSide};

constexpr Co kDoubleXDefault[] = {b(0),    b(.103), b(.252), b(.389), b(.5),   b(.604), b(.751), b(.888), b(.999),
                                 b(.999), b(.894), b(.747), b(.606), b(.5),   b(.395), b(.248), b(.105), b(0)};
constexpr Co kDoubleXLow[] = {M(.6),  M(.435), M(.2),  P(.035), P(.2),   P(.364), P(.6),   P(.835), kPlusEdge,
                             P(.6),  P(.435), P(.2),  M(.035), M(.2),   M(.364), M(.6),   M(.835), kMinusEdge};
constexpr Co kDoubleXHigh[] = {kMinusEdge, M(.835), M(.6),  M(.364), M(.2),   M(.035), P(.2),   P(.435), P(.6),
                              kPlusEdge,  P(.835), P(.6),  P(.364), P(.2),   P(.035), M(.2),   M(.435), M(.6)};
constexpr Co kDoubleYDefault[] = {b(.066), b(0), b(.066), b(.132), b(.066), b(0), b(.066), b(.132), b(.069),
                                 b(.933), b(1), b(.933), b(.867), b(.933), b(1), b(.931), b(.867), b(.933)};
constexpr Co kDoubleYHigh[] = {M(.789), kMinusEdge, M(.789), M(.579), M(.789), kMinusEdge, M(.789), M(.579), M(.789),
                              P(.789), kPlusEdge,  P(.789), P(.579), P(.789), kPlusEdge,  P(.789), P(.579), P(.785)};
constexpr double kDoubleBelow[] = {.62, .7, .8, .9, 1.0, 1.1, 1.2, 1.2, kTakeLow,
                                   .62, .7, .8, .9, 1.0, 1.1, 1.25, 1.3, kTakeLow};
constexpr double kDoubleAbove[] = {kTakeHigh, .3, .6, .8, 1.0, 1.2, 1.5, 1.4, 2.0,
                                   kTakeHigh, .4, .7, .8, 1.0, 1.0, 1.6, 1.4, 2.0};
// The last top segment of each period closes on a flatter curve once the height is set.
constexpr Seg kDoublePeriodEnd{.44, 0, .22, .44, .4};
constexpr Seg kDoubleSegs[] = {Cv(.22, .46, .46, 0), Cv(.4, 0, .309, .4), Cv(.309, .4, .309, 0), kDoublePeriodEnd,
                               Cv(.22, .46, .46, 0), Cv(.4, 0, .309, .4), Cv(.309, .4, .309, 0), kDoublePeriodEnd,
                               kSide,
                               Cv(.22, .46, .46, 0), Cv(.4, 0, .22, .4),  Cv(.22, .32, .32, 0),  Cv(.46, 0, .22, .46),
                               Cv(.22, .46, .46, 0), Cv(.4, 0, .22, .4),  Cv(.22, .32, .32, 0),  Cv(.46, 0, .22, .46),
                               kSide};

constexpr WaveShape kWave{10, kWaveXDefault, kWaveXLow, kWaveXHigh, kWaveYDefault, kWaveYHigh,
                         kWaveBelow, kWaveAbove, kWaveSegs, 4459, 1.0 / 4459};
constexpr WaveShape kDoubleWave{18, kDoubleXDefault, kDoubleXLow, kDoubleXHigh, kDoubleYDefault, kDoubleYHigh,
                               kDoubleBelow, kDoubleAbove, kDoubleSegs, 2229, 1.0 / 2229};

constexpr int32_t kDoubleWavePoints = 55;

// The template arithmetic of one wave on one builder.
class Wave {
 public:
  Wave(const CFigureBuilder& builder, const WaveShape& shape) : b_(builder), s_(shape) {}

  int32_t Points() const { return 3 * s_.anchors + 1; }

  int32_t X(Co c) const { return outline::X(b_, c); }
  int32_t Y(Co c) const { return outline::Y(b_, c); }

  void SetX(FigPoint* p, const Co* column) const {
    for (int32_t i = 0; i < s_.anchors; ++i) p[3 * i].x = X(column[i]);
    p[3 * s_.anchors].x = p[0].x;
    Controls(p);
  }
  void SetY(FigPoint* p, const Co* column) const {
    for (int32_t i = 0; i < s_.anchors; ++i) p[3 * i].y = Y(column[i]);
    p[3 * s_.anchors].y = p[0].y;
    Controls(p);
  }

  // The box: the top edge's anchors on the top, the bottom edge's on the bottom.
  void Flatten(FigPoint* p) const {
    int32_t half = s_.anchors / 2;
    for (int32_t i = 0; i < s_.anchors; ++i) p[3 * i].y = i < half ? b_.bounds.top : b_.bounds.bottom;
    p[3 * s_.anchors].y = p[0].y;
    Controls(p);
  }

  // From the height template toward the box by s = 1 - adjust / maximum.
  void BlendHeight(FigPoint* p) const {
    double s = 1.0 - b_.adjust[0] * s_.heightReciprocal;
    for (int32_t i = 0; i < s_.anchors; ++i) {
      Co c = s_.yHigh[i];
      int32_t v = Y(c);
      if (std::fabs(c.f) != 1) {  // the edges stay
        int32_t edge = c.f < 0 ? b_.bounds.top : b_.bounds.bottom;
        v = Sum32(v, T(Diff(edge, v) * s));
      }
      p[3 * i].y = v;
    }
    p[3 * s_.anchors].y = p[0].y;
    Controls(p);
  }

  // Between the shift-8640 anchors (p) and the shift-12960 ones (high), weighted per anchor.
  void BlendShift(FigPoint* p, const FigPoint* high, const double* factors) const {
    double u = 1.0 - static_cast<double>(int64_t{b_.adjust[1]} - 8640) * (1.0 / 4320);
    for (int32_t i = 0; i < s_.anchors; ++i) {
      int32_t l = p[3 * i].x, h = high[3 * i].x;
      double f = factors[i];
      if (f == kTakeHigh) p[3 * i].x = h;
      if (f == kTakeLow || f == kTakeHigh) continue;
      p[3 * i].x = Sum32(h, T(Diff(l, h) * (f * u)));
    }
    p[3 * s_.anchors].x = p[0].x;
    Controls(p);
  }

  // Every control point from its segment's anchors.
  void Controls(FigPoint* p) const {
    bool height = b_.adjust[0] != INT_MAX;
    for (int32_t k = 0; k < s_.anchors; ++k) {
      const Seg& g = s_.segs[k];
      FigPoint a = p[3 * k], e = p[3 * k + 3];
      if (g.k1x < 0) {
        p[3 * k + 1] = e;
        p[3 * k + 2] = a;
        continue;
      }
      double k2y = height ? g.k2yHeight : g.k2y;
      p[3 * k + 1] = {T(a.x + g.k1x * Diff(e.x, a.x)), T(a.y + g.k1y * Diff(e.y, a.y))};
      p[3 * k + 2] = {T(e.x + g.k2x * Diff(a.x, e.x)), T(e.y + k2y * Diff(a.y, e.y))};
    }
  }

  const WaveShape& Shape() const { return s_; }

 private:
  const CFigureBuilder& b_;
  const WaveShape& s_;
};

}  // namespace

// ---- The generator both waves share: the default template, the height and shift steps, then
// the flips, the rotation and one cubic path (a fill group when filled).
int CFigureBuilder::EmitWaveShape(bool twoPeriods) {
  const WaveShape& shape = twoPeriods ? kDoubleWave : kWave;
  FigPoint points[kDoubleWavePoints] = {}, high[kDoubleWavePoints] = {};
  Wave wave(*this, shape);
  const int32_t n = wave.Points();
  PrepareEmit();
  writer->pointCount = static_cast<uint32_t>(n);
  ComputeShapeSize();
  wave.SetX(points, shape.xDefault);
  wave.SetY(points, shape.yDefault);
  writer->points = points;

  const int32_t a1 = adjust[0], a2 = adjust[1];
  if (a1 == 0)
    twoPeriods ? FlattenDoubleWave(points) : FlattenWave(points);
  else if (a1 == shape.heightMax)
    twoPeriods ? SetDoubleWaveHeightMax(points) : SetWaveHeightMax(points);
  else if (a1 != INT_MAX)
    twoPeriods ? BlendDoubleWaveHeight(points) : BlendWaveHeight(points);
  if (a2 == 12960) {
    twoPeriods ? SetDoubleWaveShiftHigh(points) : SetWaveShiftHigh(points);
  } else if (a2 != INT_MAX && a2 != 10800) {
    twoPeriods ? SetDoubleWaveShiftLow(points) : SetWaveShiftLow(points);
    for (int32_t i = 0; i < n; ++i) high[i] = points[i];
    twoPeriods ? SetDoubleWaveShiftHigh(high) : SetWaveShiftHigh(high);
    if (a2 < 10800)
      twoPeriods ? BlendDoubleWaveShiftLow(points, high) : BlendWaveShiftLow(points, high);
    else
      twoPeriods ? BlendDoubleWaveShiftHigh(points, high) : BlendWaveShiftHigh(points, high);
  }

  FinishGeneratorPoints(*this, points, n, true, false);
  if (writer->recordMark == 0) SetInvisibleLine();
  writer->points = points;
  writer->pointCount = static_cast<uint32_t>(n);
  writer->closure = 0;
  return EmitFilledOutline(&CFigureWriter::EmitBezier, fillColour, false);
}

int CFigureBuilder::EmitWave() { return EmitWaveShape(false); }
int CFigureBuilder::EmitDoubleWave() { return EmitWaveShape(true); }
int CFigureBuilder::BuildWave() { return EmitWave(); }
int CFigureBuilder::BuildDoubleWave() { return EmitDoubleWave(); }

int CFigureBuilder::FlattenWave(FigPoint* points) { return Wave(*this, kWave).Flatten(points), 1; }
int CFigureBuilder::SetWaveHeightMax(FigPoint* points) { return Wave(*this, kWave).SetY(points, kWaveYHigh), 1; }
int CFigureBuilder::BlendWaveHeight(FigPoint* points) { return Wave(*this, kWave).BlendHeight(points), 1; }
int CFigureBuilder::SetWaveShiftLow(FigPoint* points) { return Wave(*this, kWave).SetX(points, kWaveXLow), 1; }
int CFigureBuilder::SetWaveShiftHigh(FigPoint* points) { return Wave(*this, kWave).SetX(points, kWaveXHigh), 1; }
int CFigureBuilder::BlendWaveShiftLow(FigPoint* points, const FigPoint* high) {
  return Wave(*this, kWave).BlendShift(points, high, kWaveBelow), 1;
}
int CFigureBuilder::BlendWaveShiftHigh(FigPoint* points, const FigPoint* high) {
  return Wave(*this, kWave).BlendShift(points, high, kWaveAbove), 1;
}

int CFigureBuilder::FlattenDoubleWave(FigPoint* points) { return Wave(*this, kDoubleWave).Flatten(points), 1; }
int CFigureBuilder::SetDoubleWaveHeightMax(FigPoint* points) {
  return Wave(*this, kDoubleWave).SetY(points, kDoubleYHigh), 1;
}
int CFigureBuilder::BlendDoubleWaveHeight(FigPoint* points) {
  return Wave(*this, kDoubleWave).BlendHeight(points), 1;
}
int CFigureBuilder::SetDoubleWaveShiftLow(FigPoint* points) {
  return Wave(*this, kDoubleWave).SetX(points, kDoubleXLow), 1;
}
int CFigureBuilder::SetDoubleWaveShiftHigh(FigPoint* points) {
  return Wave(*this, kDoubleWave).SetX(points, kDoubleXHigh), 1;
}
int CFigureBuilder::BlendDoubleWaveShiftLow(FigPoint* points, const FigPoint* high) {
  return Wave(*this, kDoubleWave).BlendShift(points, high, kDoubleBelow), 1;
}
int CFigureBuilder::BlendDoubleWaveShiftHigh(FigPoint* points, const FigPoint* high) {
  return Wave(*this, kDoubleWave).BlendShift(points, high, kDoubleAbove), 1;
}

}  // namespace figbuild
