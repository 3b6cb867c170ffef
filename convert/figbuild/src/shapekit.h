// Small steps shared by the arrow, connector, solid, bracket and picture generators.
#pragma once

#include <cmath>
#include <cstdint>

#include "figbuild/figbuilder.h"

namespace figbuild::kit {

// 1/21600 and 1/43200 as the generators multiply by them.
constexpr double kGeo = 0.000046296296296296294;
constexpr double kHalfGeo = 1.0 / 43200;
// The single-precision 0.001 of the point tables, widened.
constexpr double kMilli = static_cast<double>(0.001f);

// A real coordinate truncated toward zero; values from documents far outside 32 bits are held
// at its ends and a NaN gives 0, so no conversion overflows.
inline int32_t Tr(double v) {
  if (v != v) return 0;
  v = std::trunc(v);
  if (v < -2147483648.0) return INT32_MIN;
  if (v > 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(v);
}

inline FigPoint P(double x, double y) { return {Tr(x), Tr(y)}; }

// An integer half toward zero, of a difference that may not fit 32 bits.
inline int64_t Half(int64_t v) { return v / 2; }

// Turns a list about the shape centre by the extra angle, then by the shape's rotation; only
// the latter widens the drawing bounds, and only when `extend`.
inline void Turn(CFigureBuilder& b, FigPoint* p, int32_t n, int16_t extra, bool extend) {
  auto count = static_cast<uint16_t>(n);
  if (extra != 0) b.RotatePoints(count, static_cast<uint16_t>(extra), b.centreX, b.centreY, p, p);
  if (b.rotation != 0) {
    b.RotatePoints(count, static_cast<uint16_t>(b.rotation), b.centreX, b.centreY, p, p);
    if (extend) b.ExtendBounds(p, n);
  }
}

// Each segment's first control relative to its start, its second relative to its end.
inline void RelativeControls(FigPoint* p, int32_t n) {
  auto less = [](int32_t a, int32_t c) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(c)); };
  for (int32_t k = 0; 3 * k + 3 < n; ++k) {
    p[3 * k + 1] = {less(p[3 * k + 1].x, p[3 * k].x), less(p[3 * k + 1].y, p[3 * k].y)};
    p[3 * k + 2] = {less(p[3 * k + 2].x, p[3 * k + 3].x), less(p[3 * k + 2].y, p[3 * k + 3].y)};
  }
}

// The writer's line settings as PrepareEmit leaves them, without converting the box again.
inline void RestoreLineSettings(CFigureBuilder& b) {
  b.writer->recordMark = static_cast<uint32_t>(b.lineOn);
  b.writer->color = b.lineColour;
  b.writer->lineExtension = nullptr;
  b.writer->endFlags = nullptr;
  b.writer->endFlagCount = 0;
  b.writer->lineStyle = b.MapLineStyle();
  b.writer->lineWidth = b.MapLineWidth();
}

// Appends an arc from its last point back to its first, through `spare`.
inline int AppendReversedArc(CFigureBuilder& b, int32_t* count, FigPoint* points, int32_t capacity, FigPoint* spare,
                             FigPoint centre, uint16_t start, uint16_t end, int32_t rx, int32_t ry) {
  int32_t m = 0;
  if (!b.AppendArcPoints(&m, spare, capacity, centre, start, end, rx, ry)) return 0;
  if (*count < 0 || m > capacity - *count) return 0;
  for (int32_t i = m - 1; i >= 0; --i) points[(*count)++] = spare[i];
  return 1;
}

// Ends the shape's group over its box and clears the pending mark; 0 when the writer refuses.
inline int EndGroup(CFigureBuilder& b) {
  static thread_local FigPoint corners[2];
  corners[0] = {b.bounds.left, b.bounds.top};
  corners[1] = {b.bounds.right, b.bounds.bottom};
  b.writer->points = corners;
  b.writer->pointCount = 2;
  if (!b.writer->EndGroup()) return 0;
  b.outerGroupOpen = 0;
  return 1;
}

// A Bezier list made ready for the writer's own emit: turned (widening the bounds when
// `extend`), flipped, its controls made relative, with the shape's line.
inline void ReadyBezier(CFigureBuilder& b, FigPoint* p, int32_t n, bool extend) {
  Turn(b, p, n, 0, extend);
  b.FlipPoints(n, p);
  RelativeControls(p, n);
  b.writer->points = p;
  b.writer->pointCount = static_cast<uint32_t>(n);
  b.writer->color = b.lineColour;
  if (b.writer->recordMark == 0) b.SetInvisibleLine();
}

// The box of a block arrow once its orientation is settled, and the shares of its sizes.
struct BlockBox {
  int32_t L = 0, T = 0, R = 0, B = 0;
  int16_t extra = 0;
  double W = 0, H = 0;  // of the shape rectangle itself, also when the box is turned
  double xm = 0, ym = 0;
  explicit BlockBox(CFigureBuilder& b) {
    L = b.bounds.left, T = b.bounds.top, R = b.bounds.right, B = b.bounds.bottom;
    b.NormalizeBlockOrientation(9, &extra, &L, &T, &R, &B);
    W = static_cast<double>(b.bounds.right) - b.bounds.left;
    H = static_cast<double>(b.bounds.bottom) - b.bounds.top;
    xm = L + std::trunc(W * 0.5);
    ym = T + std::trunc(H * 0.5);
  }
  double x(double g) const { return std::trunc(g * W * kGeo); }
  double y(double g) const { return std::trunc(g * H * kGeo); }
};

}  // namespace figbuild::kit
