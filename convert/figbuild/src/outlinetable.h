// Coordinates of the outline tables of the waves and ribbons, and the truncating arithmetic
// their generators share.
#pragma once

#include <climits>
#include <cmath>

#include "shapefinish.h"

namespace figbuild::outline {

// A coordinate: a fraction of the box from its left or top ('b'), the centre plus (f > 0) or
// minus a fraction of the half size ('c'; plus or minus 1 is the edge of the centred box), or
// the value the point already has ('k').
struct Co {
  char k;
  double f;
};
constexpr Co Bx(double f) { return {'b', f}; }
constexpr Co Ce(double f) { return {'c', f}; }
constexpr Co K{'k', 0};

// A double truncated toward zero to a 32-bit coordinate (values past the range saturate).
inline int32_t T(double v) {
  if (!(v > -2147483648.0 && v < 2147483648.0)) return v > 0 ? INT32_MAX : INT32_MIN;
  return static_cast<int32_t>(std::trunc(v));
}
// The difference of two coordinates, taken exactly.
inline double Diff(int32_t a, int32_t b) { return static_cast<double>(int64_t{a} - b); }

// The value of a coordinate on one axis of the box.
inline int32_t Value(Co c, int32_t now, int32_t origin, int32_t centre, int32_t size, int32_t half) {
  switch (c.k) {
    case 'b': return Sum32(origin, T(c.f * size));
    case 'c': return c.f >= 0 ? Sum32(centre, T(c.f * half)) : Less(centre, T(-c.f * half));
    default: return now;
  }
}
inline int32_t X(const CFigureBuilder& b, Co c, int32_t now = 0) {
  return Value(c, now, b.bounds.left, b.centreX, b.shapeWidth, b.halfWidth);
}
inline int32_t Y(const CFigureBuilder& b, Co c, int32_t now = 0) {
  return Value(c, now, b.bounds.top, b.centreY, b.shapeHeight, b.halfHeight);
}

}  // namespace figbuild::outline
