// Connectors: the straight, bent and curved lines between two corners, with their line ends.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "figfixture.h"
#include "shapelog.h"

namespace {

using figbuild::FigPoint;

using Connectors = shapelog::Fixture;

TEST_F(Connectors, StraightConnectorIsOneLineUnlessItHasEnds) {
  Shape(0, 0, 1000, 500);
  ASSERT_EQ(b->DispatchShape(32), 1);
  EXPECT_EQ(log->Ops(), "line");
  EXPECT_EQ(log->entries[0].points, (std::vector<FigPoint>{{0, 0}, {1000, 500}}));
  Shape(0, 0, 1000, 500);
  b->endArrow = 4;
  b->endArrowSize = 5;
  ASSERT_EQ(b->DispatchShape(32), 1);
  EXPECT_EQ(log->Ops(), "group line fill polyline endfill endgroup");
  // The line does not widen the drawing bounds; its end does.
  EXPECT_GT(b->drawingBounds.maxX, 900);
  EXPECT_GT(b->drawingBounds.minX, 0);
}

TEST_F(Connectors, BentConnectorsBendAtTheirShares) {
  Shape(0, 0, 1000, 500, {10800});
  b->shapeCode = 546;
  ASSERT_EQ(b->DispatchShape(34), 1);
  EXPECT_EQ(log->Of("polyline").at(0).points, (std::vector<FigPoint>{{0, 0}, {500, 0}, {500, 500}, {1000, 500}}));
  EXPECT_TRUE(BoundsUntouched());
  struct Case {
    int32_t code;
    std::vector<FigPoint> want;
  } cases[] = {
      {530, {{0, 0}, {1000, 0}, {1000, 500}}},
      {562, {{0, 0}, {250, 0}, {250, 375}, {1000, 375}, {1000, 500}}},
      {578, {{0, 0}, {250, 0}, {250, 375}, {750, 375}, {750, 500}, {1000, 500}}},
  };
  for (const auto& c : cases) {
    Shape(0, 0, 1000, 500, {5400, 16200, 16200});
    b->shapeCode = c.code;
    ASSERT_EQ(b->BuildBentConnector(), 1) << c.code;
    EXPECT_EQ(log->Of("polyline").at(0).points, c.want) << c.code;
  }
  // A box of no width bends as one two wide.
  Shape(100, 0, 100, 500, {10800});
  b->shapeCode = 546;
  ASSERT_EQ(b->BuildBentConnector(), 1);
  EXPECT_EQ(log->Of("polyline").at(0).points[1], (FigPoint{101, 0}));
}

TEST_F(Connectors, CurvedConnectorOfTwoSegmentsIsOneQuarterEllipse) {
  Shape(0, 0, 1000, 500);
  b->shapeCode = 594;
  ASSERT_EQ(b->DispatchShape(37), 1);
  auto p = log->Of("polyline").at(0).points;
  ASSERT_GE(p.size(), 3u);
  EXPECT_EQ(p.front(), (FigPoint{0, 0}));
  EXPECT_EQ(p.back(), (FigPoint{1000, 500}));
  for (const auto& q : p) {
    // On the ellipse about (0, 500) with radii 1000 and 500.
    double u = q.x / 1000.0, v = (q.y - 500) / 500.0;
    EXPECT_NEAR(u * u + v * v, 1.0, 0.01);
  }
  // The longer chains start and end at the corners too.
  for (int32_t code : {610, 626, 642}) {
    Shape(0, 0, 1000, 500, {10800, 10800, 10800});
    b->shapeCode = code;
    ASSERT_EQ(b->BuildCurvedConnector(), 1) << code;
    auto c = log->Of("polyline").at(0).points;
    EXPECT_EQ(c.front(), (FigPoint{0, 0})) << code;
    EXPECT_EQ(c.back(), (FigPoint{1000, 500})) << code;
  }
}

TEST_F(Connectors, ChainsStayJoinedAndInsideTheirBox) {
  // The second arc of code 610 has a negative radius: it runs back from the middle to (R, B).
  // An absent third value of the five-segment kinds is the middle.
  struct Case {
    uint32_t type;
    int32_t code;
    std::vector<int32_t> adjust;
  } cases[] = {{38, 610, {10800}}, {38, 610, {5000}}, {39, 626, {10800, 10800}}, {40, 642, {10800, 10800, 0x7FFFFFFF}},
               {36, 578, {10800, 10800, 0x7FFFFFFF}}, {40, 642, {4000, 15000, 17000}}};
  for (const auto& c : cases) {
    Shape(0, 0, 2000, 1000);
    for (size_t i = 0; i < c.adjust.size(); ++i) b->adjust[i] = c.adjust[i];
    b->shapeCode = c.code;
    ASSERT_EQ(b->DispatchShape(c.type), 1) << c.code;
    auto p = log->Of("polyline").at(0).points;
    ASSERT_GE(p.size(), 4u);
    EXPECT_EQ(p.front(), (FigPoint{0, 0})) << c.code;
    EXPECT_EQ(p.back(), (FigPoint{2000, 1000})) << c.code;
    for (size_t i = 0; i < p.size(); ++i) {
      EXPECT_TRUE(p[i].x >= 0 && p[i].x <= 2000 && p[i].y >= 0 && p[i].y <= 1000) << c.code << " at " << i;
      if (i > 0 && c.type != 36) {
        EXPECT_LT(std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y), 200) << c.code << " at " << i;
      }
    }
  }
}

// With the word processor's writer: an unknown code has no points, which the writer refuses.
using ConnectorsOnAPage = figtest::BuilderPage;

TEST_F(ConnectorsOnAPage, UnknownConnectorCodeFailsItsEmit) {
  Open();
  Shape(50000, 50000, 52000, 51000);
  builder->shapeCode = 600;
  EXPECT_EQ(builder->BuildBentConnector(), 0);
  EXPECT_EQ(builder->failed, 1);
  EXPECT_FALSE(builder->writer->GroupIsOpen());
  // A known code on the same page draws.
  Shape(50000, 50000, 52000, 51000);
  builder->shapeCode = 530;
  EXPECT_EQ(builder->BuildBentConnector(), 1);
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_EQ(figrec::Type(Records()[0].data()), figrec::kPolyline);
}

}  // namespace
