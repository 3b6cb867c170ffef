// Brackets and braces: the curls' sizes, the fill behind invisible edges and the line ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "shapelog.h"

namespace {

using namespace shapelog;  // FigPoint, V, the factors and Tr

using Brackets = shapelog::Fixture;

TEST_F(Brackets, BracketPairCurlsTakeTheShareOfTheShorterSide) {
  Shape(0, 0, 2000, 1234, {3672});
  ASSERT_EQ(b->DispatchShape(185), 1);
  const int32_t q = Tr(1234 * kGeo * 3672);
  EXPECT_EQ(q, 209);
  EXPECT_EQ(log->Ops(), "group polyline polyline endgroup");
  auto lines = log->Of("polyline");
  // The left part from its bottom curl up to its top curl, the right part down again.
  EXPECT_EQ(lines[0].points.front(), (FigPoint{q, 1234}));
  EXPECT_EQ(lines[0].points.back(), (FigPoint{q, 0}));
  EXPECT_EQ(lines[1].points.front(), (FigPoint{2000 - q, 0}));
  EXPECT_EQ(lines[1].points.back(), (FigPoint{2000 - q, 1234}));
  EXPECT_NE(std::find(lines[0].points.begin(), lines[0].points.end(), FigPoint{0, 1234 - q}), lines[0].points.end());
  for (const auto& l : lines) EXPECT_EQ(l.closure, 0u);
}

TEST_F(Brackets, FlatBracketPairIsTwoLinesOverAnInvisibleRectangle) {
  Shape(0, 0, 2000, 1000, {0});
  Fill(0xC0C0C0);
  ASSERT_EQ(b->DispatchShape(185), 1);
  EXPECT_EQ(log->Ops(), "group fill polygon endfill line line endgroup");
  auto region = log->Of("polygon")[0];
  EXPECT_EQ(region.points, (V{{0, 1000}, {0, 0}, {2000, 0}, {2000, 1000}, {0, 1000}}));
  EXPECT_EQ(region.recordMark, 1u);  // the invisible line's mark
  auto lines = log->Of("line");
  EXPECT_EQ(lines[0].points, (V{{0, 1000}, {0, 0}}));
  EXPECT_EQ(lines[1].points, (V{{2000, 0}, {2000, 1000}}));
  // The lines after the region have the shape's own line again.
  EXPECT_EQ(lines[0].color, 0x111111u);
  EXPECT_EQ(b->writer->lineExtension, nullptr);
}

TEST_F(Brackets, BracePairPointsSitAtMidHeightOnBothSides) {
  Shape(0, 0, 3000, 1200, {1728});
  ASSERT_EQ(b->DispatchShape(186), 1);
  auto lines = log->Of("polyline");
  ASSERT_EQ(lines.size(), 2u);
  auto leftmost = *std::min_element(lines[0].points.begin(), lines[0].points.end(),
                                    [](FigPoint a, FigPoint c) { return a.x < c.x; });
  auto rightmost = *std::max_element(lines[1].points.begin(), lines[1].points.end(),
                                     [](FigPoint a, FigPoint c) { return a.x < c.x; });
  EXPECT_EQ(leftmost, (FigPoint{0, 600}));
  EXPECT_EQ(rightmost, (FigPoint{3000, 600}));
  const int32_t q = Tr(1200 * kGeo * 1728);
  EXPECT_EQ(lines[0].points.front(), (FigPoint{2 * q, 1200}));
}

TEST_F(Brackets, LeftBracePointsAtItsSecondValue) {
  Shape(0, 0, 400, 2160, {1728, 5400});
  ASSERT_EQ(b->DispatchShape(87), 1);
  EXPECT_EQ(log->Ops(), "polyline");  // unfilled, no ends: no group
  auto p = log->Of("polyline")[0].points;
  auto tip = *std::min_element(p.begin(), p.end(), [](FigPoint a, FigPoint c) { return a.x < c.x; });
  EXPECT_EQ(tip, (FigPoint{0, 540}));
  EXPECT_EQ(p.front(), (FigPoint{400, 2160}));
  EXPECT_EQ(p.back(), (FigPoint{400, 0}));
}

TEST_F(Brackets, FilledSingleBraceGroupsItsRegionAndLine) {
  Shape(0, 0, 400, 2160, {1728, 10800});
  Fill(0xC0C0C0);
  ASSERT_EQ(b->DispatchShape(88), 1);
  EXPECT_EQ(log->Ops(), "group fill polygon endfill polyline endgroup");
  EXPECT_EQ(b->outerGroupOpen, 0);
}

TEST_F(Brackets, LineEndsRunFromTheTopEndToTheBottomEnd) {
  // Left bracket: the outline runs up, the ends go down it; the right bracket runs down already.
  for (uint32_t type : {85u, 86u}) {
    Shape(0, 0, 400, 2000, {1728});
    b->startArrow = 3;  // diamond, centred on its end
    b->endArrow = 3;
    b->startArrowSize = b->endArrowSize = 5;
    ASSERT_EQ(b->DispatchShape(type), 1) << type;
    EXPECT_EQ(log->Ops(), "group polyline fill polyline endfill fill polyline endfill endgroup") << type;
    auto shapes = log->Of("polyline");
    // A diamond's opposite corners straddle its end (within the turn's rounding).
    auto near = [type](const std::vector<FigPoint>& d, FigPoint end) {
      ASSERT_GE(d.size(), 3u);
      EXPECT_NEAR((d[0].x + d[2].x) / 2.0, end.x, 1.0) << type;
      EXPECT_NEAR((d[0].y + d[2].y) / 2.0, end.y, 1.0) << type;
    };
    const int32_t x = type == 85 ? 400 : 0;
    near(shapes[1].points, {x, 0});
    near(shapes[2].points, {x, 2000});
  }
}

}  // namespace
