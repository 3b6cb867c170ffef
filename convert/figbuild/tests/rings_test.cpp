// The donut and the no-smoking sign: the ring's outlines in one fill group, the bar's angles
// from its table, and the unwinding of a refused outline.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "figfixture.h"
#include "figmodel/figmodel.h"
#include "shapelog.h"

namespace {

using figbuild::CFigureBuilder;
using namespace shapelog;  // FigPoint, V, the factors and Tr

using Rings = shapelog::Fixture;

TEST_F(Rings, DonutOfHalfTheSizeIsFilledAsTheWholeEllipse) {
  Shape(0, 0, 1000, 600, {10800});
  Fill(0x00FF00);
  ASSERT_EQ(b->DispatchShape(23), 1);
  EXPECT_EQ(log->Ops(), "group fill polygon polygon endfill endgroup");
  auto outlines = log->Of("polygon");
  EXPECT_EQ(outlines[0].points.front(), (FigPoint{1000, 300}));
  for (const auto& p : outlines[1].points) EXPECT_EQ(p, (FigPoint{500, 300}));
  // The default ring: the inner ellipse a quarter of the half sizes in.
  Shape(0, 0, 1000, 600, {5400});
  ASSERT_EQ(b->DispatchShape(23), 1);
  EXPECT_EQ(log->Of("polygon")[1].points.front(), (FigPoint{500 + 500 - Tr(5400 * (1000 * 0.000046296296296296294)), 300}));
}

TEST_F(Rings, RefusedOutlineClosesTheRingsFillGroup) {
  for (uint32_t type : {23u, 57u}) {
    for (int refuse : {0, 1}) {
      Shape(0, 0, 1000, 1000, {type == 23 ? 5400 : 2592});
      Fill(0x00FF00);
      log->refuseAt = refuse;
      int r = type == 23 ? b->BuildDonut() : b->BuildNoSmoking();
      EXPECT_EQ(r, 0) << type << " " << refuse;
      EXPECT_FALSE(log->fill) << type << " " << refuse;
      EXPECT_FALSE(log->group) << type << " " << refuse;
      EXPECT_EQ(b->fillGroupOpen + b->outerGroupOpen, 0);
      EXPECT_EQ(b->failed, 1);
      // The writer takes the next shape.
      log->refuseAt = -1;
      log->entries.clear();
      b->Reset();
      b->bounds = {0, 0, 500, 500};
      b->centreX = b->centreY = 250;
      b->lineOn = 1;
      ASSERT_EQ(b->DispatchShape(56), 1);
      EXPECT_EQ(log->Ops(), "polygon");
    }
  }
}

TEST_F(Rings, BarRowsGrowSmoothlyInsideTheInnerRing) {
  const struct {
    int n;
    float s, t;
  } telling[] = {{0, 0.15f, 0.151f}, {10, 0.165f, 0.2f}, {20, 0.181f, 0.25f}, {25, 0.19f, 0.277f},
                 {36, 0.215f, 0.333f}, {50, 0.246f, 0.413f}, {63, 0.29f, 0.5f}, {71, 0.35f, 0.58f}};
  for (const auto& row : telling) {
    float s = 0, t = 0;
    ASSERT_TRUE(CFigureBuilder::NoSmokingBarRow(row.n, &s, &t));
    EXPECT_FLOAT_EQ(s, row.s) << row.n;
    EXPECT_FLOAT_EQ(t, row.t) << row.n;
  }
  float ps = 0, pt = 0;
  for (int n = 0; n <= 71; ++n) {
    float s = 0, t = 0;
    ASSERT_TRUE(CFigureBuilder::NoSmokingBarRow(n, &s, &t));
    EXPECT_LT(s, t) << n;
    if (n > 0) {
      EXPECT_GT(s, ps) << n;
      EXPECT_GT(t, pt) << n;
    }
    // The bar's end on a circle of radius 1: inside the inner ring of the band's ring width
    // (to the telling rows' own rounding).
    double reach = std::hypot(2.0 * t - 1, 2.0 * s - 1), inner = 1 - n * 100 / 10800.0;
    EXPECT_LE(reach, inner + 0.005) << n;
    ps = s, pt = t;
  }
  float s = 0, t = 0;
  EXPECT_FALSE(CFigureBuilder::NoSmokingBarRow(72, &s, &t));
}

TEST_F(Rings, DefaultSignCutsItsBarAtRow25) {
  Shape(0, 0, 1000, 1000, {2592});
  uint16_t s1 = 0, s2 = 0, e1 = 0, e2 = 0;
  b->GetNoSmokingBarAngles(&s1, &s2, &e1, &e2, 500, 500);
  // P = (L + trunc(0.277 W2), T + trunc(0.19 H2)), Q = (R - trunc(0.19 W2), B - trunc(0.277 H2)).
  const FigPoint P{Tr(1000 * static_cast<double>(0.277f)), Tr(1000 * static_cast<double>(0.19f))};
  const FigPoint Q{1000 - Tr(1000 * static_cast<double>(0.19f)), 1000 - Tr(1000 * static_cast<double>(0.277f))};
  EXPECT_EQ(P, (FigPoint{277, 189}));  // 0.19 in single precision is a little less
  int32_t n = FigModelLength(500 - P.x, 500 - P.y);
  EXPECT_EQ(s1, Tr(CFigureBuilder::ArcSinDegrees(500 - P.y, n) * 64 + 11520));
  n = FigModelLength(Q.x - 500, Q.y - 500);
  EXPECT_EQ(e1, Tr(CFigureBuilder::ArcSinDegrees(Q.y - 500, n)) * 64);
  EXPECT_EQ(s2, (s1 + 11520 - 1) % 23040 + 1);
  EXPECT_EQ(e2, e1 + 11520);
  // Drawn: the ring and the two halves of the hole beside the bar, in one fill group.
  Fill(0x0000FF);
  ASSERT_EQ(b->DispatchShape(57), 1);
  EXPECT_EQ(log->Ops(), "group fill polygon polygon polygon endfill endgroup");
}

TEST_F(Rings, WideRingKeepsTheDefaultDiagonal) {
  for (int32_t g1 : {7200, 9000}) {
    Shape(0, 0, 1000, 1000, {g1});
    uint16_t s1 = 0, s2 = 0, e1 = 0, e2 = 0;
    b->GetNoSmokingBarAngles(&s1, &s2, &e1, &e2, 500, 500);
    EXPECT_LE(s1, 14400) << g1;
    EXPECT_GT(s1, 14300) << g1;
    EXPECT_EQ(e1, s1 - 11520) << g1;
  }
  // 7200: two whole ellipses, each filled on its own.
  Shape(0, 0, 1000, 1000, {7200});
  Fill(0x0000FF);
  ASSERT_EQ(b->DispatchShape(57), 1);
  EXPECT_EQ(log->Ops(), "group fill polygon endfill fill polygon endfill endgroup");
  // 0: the ellipse and its diagonal, never filled.
  Shape(0, 0, 1000, 1000, {0});
  Fill(0x0000FF);
  ASSERT_EQ(b->DispatchShape(57), 1);
  EXPECT_EQ(log->Ops(), "group polygon polygon endgroup");
  auto diagonal = log->Of("polygon")[1].points;
  EXPECT_GT(diagonal.size(), 40u);
}

TEST_F(Rings, TurnedSignLeavesTheBoundsAlone) {
  Shape(0, 0, 1000, 800, {2592});
  b->rotation = 480;
  ASSERT_EQ(b->DispatchShape(57), 1);
  EXPECT_TRUE(BoundsUntouched());
  Shape(0, 0, 1000, 800, {5400});
  b->rotation = 480;
  ASSERT_EQ(b->DispatchShape(23), 1);
  EXPECT_FALSE(BoundsUntouched());
}

}  // namespace
