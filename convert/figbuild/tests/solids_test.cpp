// Cube, bevel, can, folded corner and plaque: faces, their shades and the unwinding of a refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "shapelog.h"

namespace {

using namespace shapelog;  // FigPoint, V, the factors and Tr

using Solids = shapelog::Fixture;

// Checks the cube's geometry, its shading and the group around its faces from one filled drawing.
// The faces come in the order top, right side, front, and the polygon and endfill lists share that
// order, so index 2 means the front in both.
TEST_F(Solids, CubeFacesAndTheirShades) {
  Shape(0, 0, 1000, 777, {5400});
  Fill(0x808080);
  b->fillFlags = 0x0C;  // a pattern or gradient: only the front face keeps it
  ASSERT_EQ(b->DispatchShape(16), 1);
  // The depth is a share of 21600 taken from the box's height, the shorter side: 777 * 5400 /
  // 21600 = 194.25, truncated to 194. The front then ends at x = 1000 - 194 = 806, and the side's
  // lower right corner is at y = 777 - 194 = 583.
  const int32_t d = Tr(777 * kGeo * 5400);
  EXPECT_EQ(d, 194);
  auto faces = log->Of("polygon");
  ASSERT_EQ(faces.size(), 3u);
  EXPECT_EQ(faces[0].points, (V{{194, 0}, {1000, 0}, {806, 194}, {0, 194}, {194, 0}}));
  EXPECT_EQ(faces[1].points, (V{{806, 194}, {1000, 0}, {1000, 583}, {806, 777}, {806, 194}}));
  EXPECT_EQ(faces[2].points, (V{{0, 194}, {806, 194}, {806, 777}, {0, 777}, {0, 194}}));
  auto ends = log->Of("endfill");
  ASSERT_EQ(ends.size(), 3u);
  EXPECT_EQ(ends[0].color, 0x919191u);  // one step lighter
  EXPECT_EQ(ends[1].color, 0x5E5E5Eu);  // two darker
  EXPECT_EQ(ends[2].color, 0x808080u);
  EXPECT_EQ(ends[0].fillFlags, 0);
  EXPECT_EQ(ends[1].fillFlags, 0);
  EXPECT_EQ(ends[2].fillFlags, 0x0C);
  // The shaded faces use colours of their own, yet the builder must end with the shape's colour.
  EXPECT_EQ(b->fillColour, 0x808080u);
  EXPECT_EQ(log->Ops().substr(0, 5), "group");
  EXPECT_EQ(log->entries.back().op, "endgroup");
}

TEST_F(Solids, UnfilledCubeNeverShadesAndAFullDepthCubeHasNoFront) {
  Shape(0, 0, 1000, 777, {5400});
  ASSERT_EQ(b->DispatchShape(16), 1);
  EXPECT_EQ(log->Ops(), "group polygon polygon polygon endgroup");
  // Depth 777 takes up the whole height, so the front has no area and is left out while the group
  // still closes. The count of 2 also relies on Shape starting a new log, since the first cube
  // left three polygons.
  Shape(0, 0, 1000, 777, {21600});
  Fill(0x808080);
  ASSERT_EQ(b->DispatchShape(16), 1);
  EXPECT_EQ(log->Of("polygon").size(), 2u);
  EXPECT_EQ(log->entries.back().op, "endgroup");
}

// Shading changes the builder's colour and flags for a face, so an early return has to restore
// them as well as close the open fill and group. Pattern 7 and flags 0x0C are set so that a lost
// value shows.
TEST_F(Solids, RefusedFaceLeavesTheFillAsTheShapeHadIt) {
  for (int refuse : {0, 1, 2}) {
    Shape(0, 0, 1000, 777, {5400});
    Fill(0x808080);
    b->fillFlags = 0x0C;
    b->fillPattern = 7;
    log->refuseAt = refuse;
    EXPECT_EQ(b->BuildCube(), 0) << refuse;
    EXPECT_EQ(b->failed, 1);
    EXPECT_EQ(b->fillColour, 0x808080u) << refuse;
    EXPECT_EQ(b->fillFlags, 0x0C) << refuse;
    EXPECT_EQ(b->fillPattern, 7) << refuse;
    EXPECT_FALSE(log->group || log->fill) << refuse;
    EXPECT_EQ(b->outerGroupOpen + b->fillGroupOpen, 0);
  }
  Shape(0, 0, 1000, 1000, {2592});
  Fill(0x808080);
  log->refuseAt = 3;
  EXPECT_EQ(b->BuildBevel(), 0);
  EXPECT_EQ(b->fillColour, 0x808080u);
  EXPECT_FALSE(log->group || log->fill);
}

TEST_F(Solids, BevelFacesMeetAtTheCentreOfASquare) {
  // At 10800 the inset is half the shorter side, 500 for both heights. At height 1001 the front
  // would be 1 high but 0 wide, so it is still dropped and four faces remain.
  for (int32_t h : {1000, 1001}) {
    Shape(0, 0, 1000, h, {10800});
    Fill(0x808080);
    ASSERT_EQ(b->DispatchShape(84), 1);
    auto faces = log->Of("polygon");
    ASSERT_EQ(faces.size(), 4u) << h;
    // The top edge's two inner corners are one point, which the closed path keeps once.
    EXPECT_EQ(faces[0].points, (V{{0, 0}, {1000, 0}, {500, 500}, {0, 0}})) << h;
    std::vector<uint32_t> shades;
    for (const auto& e : log->Of("endfill")) shades.push_back(e.color);
    // For this grey one step is 0x11 per channel, so the edges are one step lighter, four darker,
    // two darker and two lighter.
    EXPECT_EQ(shades, (std::vector<uint32_t>{0x919191, 0x3C3C3C, 0x5E5E5E, 0xA2A2A2})) << h;
  }
  Shape(0, 0, 1000, 800, {2592});
  ASSERT_EQ(b->DispatchShape(84), 1);
  auto faces = log->Of("polygon");
  ASSERT_EQ(faces.size(), 5u);
  const int32_t d = Tr(800 * kGeo * 2592);
  EXPECT_EQ(faces[4].points, (V{{d, d}, {1000 - d, d}, {1000 - d, 800 - d}, {d, 800 - d}, {d, d}}));
}

TEST_F(Solids, CanLidIsAWholeEllipseOfHalfTheShare) {
  Shape(0, 0, 1000, 999, {5400});
  Fill(0x808080);
  ASSERT_EQ(b->DispatchShape(22), 1);
  // The lid takes a quarter of the height as its full height, so its radius is 999 * 0.25 * 0.5 =
  // 124.875, truncated to 124, and it spans y 0 to 248.
  const int32_t ry = Tr(999 * kGeo * 5400 * 0.5);
  EXPECT_EQ(ry, 124);
  auto faces = log->Of("polygon");
  ASSERT_EQ(faces.size(), 2u);
  int32_t top = INT32_MAX, bottom = INT32_MIN;
  for (const auto& p : faces[0].points) top = std::min(top, p.y), bottom = std::max(bottom, p.y);
  EXPECT_EQ(top, 0);
  EXPECT_EQ(bottom, 2 * ry);
  EXPECT_EQ(faces[0].points.front(), (FigPoint{1000, ry}));
  // The body runs from the lid's left end along its lower edge, down and round the bottom.
  EXPECT_EQ(faces[1].points.front(), (FigPoint{0, ry}));
  int32_t lowest = INT32_MIN;
  for (const auto& p : faces[1].points) lowest = std::max(lowest, p.y);
  EXPECT_EQ(lowest, 999);
  EXPECT_EQ(log->Of("endfill")[0].color, 0x919191u);
}

TEST_F(Solids, FoldedCornerTurnsDownADarkerCorner) {
  Shape(0, 0, 1000, 1000, {19008});
  Fill(0x808080);
  ASSERT_EQ(b->DispatchShape(65), 1);
  EXPECT_EQ(log->Ops(), "group fill polygon endfill fill bezier endfill endgroup");
  // The exact product is 880, a whole number, so a rounding error just below it would truncate to
  // 879. Keep the grouping of the factors when editing this line.
  const int32_t G = Tr(19008 * (1000 * kGeo)), A = G;
  EXPECT_EQ(log->Of("polygon")[0].points, (V{{0, 0}, {1000, 0}, {1000, G}, {A, 1000}, {0, 1000}, {0, 0}}));
  auto fold = shapelog::Absolute(log->Of("bezier")[0].points);
  ASSERT_EQ(fold.size(), 10u);
  const double wf = 1000 - 19008 * (1000 * kGeo);
  // With wf at 120 the offsets 86.4 and 112.8 truncate before they are subtracted, giving (914,
  // 888).
  EXPECT_EQ(fold[5], (FigPoint{1000 - Tr(wf * 0.7200046080294914), 1000 - Tr(wf * 0.9399998120000376)}));
  EXPECT_EQ(fold[9], (FigPoint{1000, G}));
  EXPECT_EQ(log->Of("endfill")[1].color, 0x4D4D4Du);  // three steps darker
  // At the full share the corner collapses onto (R, B).
  Shape(0, 0, 1000, 1000, {21600});
  ASSERT_EQ(b->DispatchShape(65), 1);
  for (const auto& p : shapelog::Absolute(log->Of("bezier")[0].points)) EXPECT_EQ(p, (FigPoint{1000, 1000}));
}

TEST_F(Solids, PlaqueCornersCurveInward) {
  // A zero share leaves no curve, so the outline is the plain box.
  Shape(0, 0, 1000, 600, {0});
  ASSERT_EQ(b->DispatchShape(21), 1);
  EXPECT_EQ(log->Of("polygon")[0].points, (V{{0, 0}, {1000, 0}, {1000, 600}, {0, 600}, {0, 0}}));
  Shape(0, 0, 1000, 600, {3672});
  ASSERT_EQ(b->DispatchShape(21), 1);
  const int32_t d = Tr(600 * kGeo * 3672);
  auto p = log->Of("polygon")[0].points;
  EXPECT_EQ(p.front(), (FigPoint{0, d}));
  EXPECT_EQ(p.back(), p.front());
  // The first corner is a quarter circle about the box's own corner (0, 0), ending at (d, 0).
  auto corner = std::find(p.begin(), p.end(), FigPoint{d, 0});
  ASSERT_NE(corner, p.end());
  // The points are whole numbers, so their distance from the corner can only be near d; 1.5 allows
  // for that.
  for (auto q = p.begin(); q != corner; ++q) EXPECT_NEAR(std::hypot(q->x, q->y), d, 1.5);
  EXPECT_NE(std::find(p.begin(), p.end(), FigPoint{d, 0}), p.end());
  EXPECT_NE(std::find(p.begin(), p.end(), FigPoint{1000, 600 - d}), p.end());
}

}  // namespace
