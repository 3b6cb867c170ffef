// The paint library's gradient fill for a gradient SunGradation made; for code that draws with
// the paint library itself (its header is not part of sundries32's).
#pragma once

#include <algorithm>

#include "paintkit/paintkit.h"
#include "sundries32/sundries32.h"

inline PKGradient SunGradientFill(const SunGradient& g) {
  PKGradient fill{};
  fill.kind = g.kind;
  fill.value = g.value;
  fill.start = POINT{g.startX, g.startY};
  fill.end = POINT{g.endX, g.endY};
  fill.rect = RECT{0, 0, g.width, g.height};
  fill.count = std::clamp(g.count, 0, SUN_GRADIENT_MAX_STOPS);
  for (int i = 0; i < fill.count; ++i) fill.stops[i] = PKGradientStop{g.stops[i].position, g.stops[i].color};
  return fill;
}
