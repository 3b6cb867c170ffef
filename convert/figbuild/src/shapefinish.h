// The steps every outline generator ends with before its points go to the writer.
#pragma once

#include "figbuild/figbuilder.h"

namespace figbuild {

// Differences of coordinates from documents wrap as the 32-bit values they are stored in.
inline int32_t Less(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

inline int32_t Sum32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t Negated(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }

// Mirrors by the flips, then turns by the rotation: with exactly one flip the turn runs the
// other way and leaves the drawing bounds alone, otherwise the turned points extend them.
// `bezier`: the list is a cubic path whose control points then become relative to their anchors.
// `withFlipFlags` false: only flipH/flipV mirror, as the shape reader leaves the flip flags of the
// shape before in the builder.
inline void FinishGeneratorPoints(CFigureBuilder& b, FigPoint* points, int32_t count, bool bezier,
                                  bool withFlipFlags = true) {
  int fh = (b.flipH != 0 || (withFlipFlags && (b.flipFlags & 1))) ? 1 : 0;
  int fv = (b.flipV != 0 || (withFlipFlags && (b.flipFlags & 2))) ? 1 : 0;
  if (fh) b.MirrorX(points, count);
  if (fv) b.MirrorY(points, count);
  if (b.rotation != 0) {
    auto n = static_cast<uint16_t>(count);
    if (fh + fv == 1) {
      b.RotatePoints(n, static_cast<uint16_t>(5760 - b.rotation), b.centreX, b.centreY, points, points);
    } else {
      b.RotatePoints(n, static_cast<uint16_t>(b.rotation), b.centreX, b.centreY, points, points);
      b.ExtendBounds(points, count);
    }
  }
  if (!bezier) return;
  for (int32_t k = 0; 3 * k + 3 < count; ++k) {
    FigPoint& first = points[3 * k + 1];
    FigPoint& second = points[3 * k + 2];
    first = {Less(first.x, points[3 * k].x), Less(first.y, points[3 * k].y)};
    second = {Less(second.x, points[3 * k + 3].x), Less(second.y, points[3 * k + 3].y)};
  }
}

}  // namespace figbuild
