// What the writer tests hand a figure writer (figbuild's and the presentation writer built on
// it): points kept alive beside the writer, and one quarter ellipse.
#pragma once

#include <initializer_list>
#include <vector>

#include "figbuild/figbuilder.h"

namespace writerinput {

inline void HandPoints(figbuild::CFigureWriter& w, std::vector<figbuild::FigPoint>& kept,
                       std::initializer_list<figbuild::FigPoint> p) {
  kept.assign(p);
  w.points = kept.data();
  w.pointCount = static_cast<uint32_t>(kept.size());
}

// Radii 300 and 200 round (1000, 2000), from 0 to 90 degrees.
inline void QuarterEllipse(figbuild::CFigureWriter& w, std::vector<figbuild::FigPoint>& kept) {
  HandPoints(w, kept, {{1000, 2000}});
  w.radiusX = 300;
  w.radiusY = 200;
  w.startAngle = 0;
  w.endAngle = 5760;
}

}  // namespace writerinput
