// Pentagon, lightning bolt, heart, moon, sun and smiley face: their tables, bands and parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "shapelog.h"

namespace {

using namespace shapelog;  // FigPoint, V, the factors and Tr

using Pictures = shapelog::Fixture;

TEST_F(Pictures, PentagonPointsAndTheBoundsOfTurnedTables) {
  Shape(0, 0, 1000, 1000);
  ASSERT_EQ(b->DispatchShape(56), 1);
  EXPECT_EQ(log->Of("polygon")[0].points, (V{{500, 0}, {1000, 380}, {800, 1000}, {200, 1000}, {0, 380}, {500, 0}}));
  Shape(0, 0, 1000, 1000);
  // Rotations are in sixteenths of a degree, so 480 is 30 degrees. The same turn leaves the bounds
  // at their start values for type 56 and widens them for type 73.
  b->rotation = 480;
  ASSERT_EQ(b->DispatchShape(56), 1);
  EXPECT_TRUE(BoundsUntouched());
  Shape(0, 0, 1000, 1000);
  b->rotation = 480;
  ASSERT_EQ(b->DispatchShape(73), 1);
  EXPECT_EQ(log->Of("polygon")[0].points.size(), 12u);
  EXPECT_FALSE(BoundsUntouched());
}

TEST_F(Pictures, HeartReachesAboveItsBox) {
  Shape(0, 0, 1000, 1000);
  Fill(0x0000FF);
  ASSERT_EQ(b->DispatchShape(74), 1);
  EXPECT_EQ(log->Ops(), "fill bezier endfill");
  // The log holds controls relative to their anchors; made absolute, the 25 points are a start and
  // eight segments of three.
  auto p = shapelog::Absolute(log->Of("bezier")[0].points);
  ASSERT_EQ(p.size(), 25u);
  EXPECT_EQ(p[4], (FigPoint{172, -22}));
  EXPECT_EQ(p[5], (FigPoint{376, -32}));
  EXPECT_EQ(p[13], (FigPoint{1002, 192}));
  // The lower sides are straight: their controls sit on their anchors.
  EXPECT_EQ(p[16], p[15]);
  EXPECT_EQ(p[17], p[18]);
  // A flipped heart is the mirror image about the centre.
  Shape(0, 0, 1000, 1000);
  // Shape made a new builder and log, so the fill set above is gone and the outline comes without
  // containers.
  b->flipFlags = 1;
  ASSERT_EQ(b->DispatchShape(74), 1);
  auto m = shapelog::Absolute(log->Of("bezier")[0].points);
  EXPECT_EQ(m[4], (FigPoint{1000 - 172, -22}));
  EXPECT_EQ(log->Ops(), "bezier");
}

TEST_F(Pictures, MoonInnerEdgeFollowsTheBandOfItsValue) {
  Shape(0, 0, 1000, 1000, {10800});
  Fill(0xFFFF00);
  ASSERT_EQ(b->DispatchShape(184), 1);
  EXPECT_EQ(log->Ops(), "fill bezier polyline endfill");
  auto inner = shapelog::Absolute(log->Of("bezier")[0].points);
  // The inner edge lies (21600 - value) / 21600 of the width in from the right: for 10800 that is
  // half of 1000, so x = 500.
  const int32_t x = 1000 - Tr((21600 - 10800) * (1000 * kGeo));
  EXPECT_EQ(x, 500);
  // Kept in single precision, since a factor slightly below its decimal value truncates to one
  // unit less.
  const float f[4] = {0.184f, 0.47f, 0.53f, 0.816f};
  EXPECT_EQ(inner, (V{{1000, 0}, {x, Tr(f[0] * 1000.0)}, {x, Tr(f[1] * 1000.0)}, {x, 500}, {x, Tr(f[2] * 1000.0)},
                      {x, Tr(f[3] * 1000.0)}, {1000, 1000}}));
  auto outer = log->Of("polyline")[0].points;
  // The inner edge ran from top to bottom, so the outer one goes back from bottom to top and
  // closes the outline.
  EXPECT_EQ(outer.front(), (FigPoint{1000, 1000}));
  EXPECT_EQ(outer.back(), (FigPoint{1000, 0}));
  EXPECT_NE(std::find(outer.begin(), outer.end(), FigPoint{0, 500}), outer.end());
  EXPECT_EQ(outer[0].x, 1000);
}

TEST_F(Pictures, MoonWithoutAnInnerEdgeDrawsItsOuterEdgeTwice) {
  Shape(0, 0, 1000, 1000, {0});
  ASSERT_EQ(b->DispatchShape(184), 1);
  EXPECT_EQ(log->Ops(), "polyline polyline");
  auto lines = log->Of("polyline");
  EXPECT_EQ(lines[0].points, lines[1].points);
  EXPECT_EQ(lines[0].points.front(), (FigPoint{1000, 1000}));
  // The whole width: the half ellipse reaches the left edge.
  EXPECT_NE(std::find(lines[0].points.begin(), lines[0].points.end(), FigPoint{0, 500}), lines[0].points.end());
}

TEST_F(Pictures, SunRaysFollowTheValue) {
  struct Case {
    int32_t g1, length;
    double half;
  } cases[] = {{2700, 119, 107.5}, {10125, 349, 10}};
  for (const auto& c : cases) {
    Shape(0, 0, 1000, 1000, {c.g1});
    ASSERT_EQ(b->DispatchShape(183), 1) << c.g1;
    auto parts = log->Of("polygon");
    // Eight rays, then the centre as the last polygon.
    ASSERT_EQ(parts.size(), 9u);
    // The factor is 1/7425, so e runs from 0 at 2700 to 1 at 10125: the ray length goes from 119
    // to 119 + 230 = 349 and its half width from (195 + 20) / 2 = 107.5 to 20 / 2 = 10.
    const double e = (c.g1 - 2700) * 0.00013468013468013467;
    EXPECT_NEAR(230 * e + 119, c.length, 1e-9);
    EXPECT_NEAR((195 - 195 * e + 20) * 0.5, c.half, 1e-9);
    const int32_t pw = Tr(1000 * (230 * e + 119) * 0.001), qh = Tr(1000 * ((195 - 195 * e + 20) * 0.5) * 0.001);
    EXPECT_EQ(parts[0].points, (V{{0, Tr(500 * kMilli * 1000)}, {pw, qh + 500}, {pw, 500 - qh}, {0, 500}})) << c.g1;
    EXPECT_EQ(parts[1].points[0], (FigPoint{500, 0}));
    EXPECT_EQ(parts[3].points[0], (FigPoint{500, 1000}));
  }
  EXPECT_EQ(log->Ops().substr(0, 5), "group");
  EXPECT_EQ(log->entries.back().op, "endgroup");
  // At the full value the centre has no radius; turned, every part widens the bounds.
  Shape(0, 0, 1000, 1000, {10800});
  b->rotation = 160;
  ASSERT_EQ(b->DispatchShape(183), 1);
  auto centre = log->Of("polygon").back().points;
  for (const auto& q : centre) EXPECT_EQ(q, centre[0]);
  EXPECT_FALSE(BoundsUntouched());
  // The tip is 500 from the centre, so it lands at 500 - 500 * cos(10 degrees) = 500 - 492.4,
  // about 7.6.
  EXPECT_LT(b->drawingBounds.minX, 10);  // the left ray's tip, turned ten degrees
}

TEST_F(Pictures, SmileyEyesAndMouth) {
  Shape(0, 0, 1000, 1000, {17496});
  Fill(0x00FFFF);
  // A value the face must keep and the eyes must drop, as the endfill entries below show.
  b->fillFlags = 0x0C;
  ASSERT_EQ(b->DispatchShape(96), 1);
  EXPECT_EQ(log->Ops(), "group fill polygon endfill fill polygon endfill fill polygon endfill bezier endgroup");
  auto parts = log->Of("polygon");
  // Polygon 0 is the face. An eye's size and centre are taken from the extent of its points.
  for (int eye : {1, 2}) {
    int32_t x0 = INT32_MAX, x1 = INT32_MIN, y0 = INT32_MAX, y1 = INT32_MIN;
    for (const auto& q : parts[eye].points)
      x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    EXPECT_EQ(x1 - x0, 100) << eye;
    EXPECT_EQ(y1 - y0, 100) << eye;
    EXPECT_EQ((x0 + x1) / 2, eye == 1 ? 350 : 650) << eye;
    EXPECT_EQ((y0 + y1) / 2, 350) << eye;
  }
  auto ends = log->Of("endfill");
  EXPECT_EQ(ends[0].color, 0x00FFFFu);
  EXPECT_EQ(ends[0].fillFlags, 0x0C);
  // Two steps take 0x22 off a channel, 0xFF to 0xDD, and a channel at 0 stays 0.
  EXPECT_EQ(ends[1].color, 0x00DDDDu);  // the eyes two steps darker and plain
  EXPECT_EQ(ends[1].fillFlags, 0);
  // The darker colour is for the eyes alone; the builder's own is back in place afterwards.
  EXPECT_EQ(b->fillColour, 0x00FFFFu);
  auto mouth = shapelog::Absolute(log->Of("bezier")[0].points);
  ASSERT_EQ(mouth.size(), 7u);
  // y grows downwards, so corners at 720 and a middle at 810 make a smile.
  EXPECT_EQ(mouth[0], (FigPoint{230, 720}));
  EXPECT_EQ(mouth[3], (FigPoint{500, 810}));
  EXPECT_EQ(mouth[6], (FigPoint{770, 720}));
  EXPECT_EQ(mouth[1].x, 379);  // 0.38 in single precision
  EXPECT_FALSE(log->Of("bezier")[0].inFill);
  // Unfilled: outlines only.
  Shape(0, 0, 1000, 1000, {15000});
  ASSERT_EQ(b->DispatchShape(96), 1);
  EXPECT_EQ(log->Ops(), "group polygon polygon polygon bezier endgroup");
  auto frown = shapelog::Absolute(log->Of("bezier")[0].points);
  EXPECT_GT(frown[0].y, 720);  // the corners drop below the smile's
}

}  // namespace
