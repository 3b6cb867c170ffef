// Block arrows, read from what their generators hand a logging writer. Expected points are
// worked out here from the outlines' tables and formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "figfixture.h"
#include "shapelog.h"

namespace {

using namespace shapelog;  // FigPoint, V, the factors and Tr
using shapelog::Entry;

// Sets up a box, adjust values and a shape code, sends them through DispatchShape and compares the
// points a logging writer recorded with points computed in the test. Expected values repeat the
// generators' arithmetic, including single-precision sizes, the order of factors and the place of
// truncation, because an outline may differ by one unit otherwise. Arrow must run before a
// dispatch, since several tests draw more than one shape and Polygon expects a single logged
// polygon each time. The last fixture draws on a real page instead and checks return values,
// closed containers and the number of records, not points.
int32_t Code(int type) { return type * 16 + 2; }

struct BlockArrows : shapelog::Fixture {
  void Arrow(int type, int32_t l, int32_t t, int32_t r, int32_t bottom, std::initializer_list<int32_t> adjust) {
    Shape(l, t, r, bottom, adjust);
    // The generator picks its outline from this code, so it has to agree with the type given to
    // DispatchShape. Type 13 becomes 13 * 16 + 2 = 210.
    b->shapeCode = Code(type);
  }
  std::vector<FigPoint> Polygon() {
    auto p = log->Of("polygon");
    // A non-void helper cannot use ASSERT, so a wrong count is reported here and an empty list
    // goes back. Callers that index the result first assert its size.
    EXPECT_EQ(p.size(), 1u);
    return p.empty() ? std::vector<FigPoint>{} : p[0].points;
  }
};

// The simple arrows' table in the box, as the single-precision sizes scale it.
std::vector<FigPoint> SimpleTable(const int (*xy)[2], int32_t L, int32_t T, int32_t R, int32_t B) {
  // The sizes pass through float before they are widened again: above 2^24 odd sizes are no longer
  // exact, and the expected points must carry the same rounding.
  const double w = static_cast<float>(R - L), h = static_cast<float>(B - T);
  std::vector<FigPoint> out;
  // The factors are grouped differently for x and y on purpose. Floating-point products depend on
  // the grouping, and a result just under a whole number is truncated to the one below.
  for (int i = 0; i < 7; ++i) out.push_back({L + Tr(w * (xy[i][0] * kMilli)), T + Tr(xy[i][1] * kMilli * h)});
  out.push_back(out[0]);
  return out;
}

TEST_F(BlockArrows, RightArrowWithTheNeutralValuesKeepsItsTable) {
  const int right[7][2] = {{500, 0}, {1000, 500}, {500, 1000}, {500, 762}, {0, 762}, {0, 238}, {500, 238}};
  Arrow(13, 0, 0, 1000, 1000, {10800, 5400});
  ASSERT_EQ(b->DispatchShape(13), 1);
  auto want = SimpleTable(right, 0, 0, 1000, 1000);
  EXPECT_EQ(want[3], (FigPoint{500, 762}));
  EXPECT_EQ(Polygon(), want);
  // Other values move the head base and the shaft.
  Arrow(13, 0, 0, 2000, 1000, {16000, 2000});
  ASSERT_EQ(b->DispatchShape(13), 1);
  auto p = Polygon();
  ASSERT_EQ(p.size(), 8u);
  // hx is 2000 * 16000 / 21600 = 1481.48, cut to 1481; sy is 1000 * 2000 / 21600 = 92.59, cut to
  // 92.
  const int32_t hx = Tr(2000.0 * 16000 * kGeo), sy = Tr(1000.0 * 2000 * kGeo);
  // These are the four points that stand at x = 500 in the table, so they move together with the
  // head base.
  for (int i : {0, 2, 3, 6}) EXPECT_EQ(p[i].x, hx) << i;
  EXPECT_EQ(p[5].y, sy);
  EXPECT_EQ(p[6].y, sy);
  // The far side is truncated as a whole: 907, not 1000 - 92.
  EXPECT_EQ(p[3].y, Tr(1000 - 1000.0 * 2000 * kGeo));
  EXPECT_EQ(p[4].y, 907);
}

TEST_F(BlockArrows, UpArrowAlwaysRecomputesItsHeadBase) {
  // A height past single precision: the table rounds the size, the head base does not.
  const int32_t H = 16777219;
  const int up[7][2] = {{0, 500}, {500, 0}, {1000, 500}, {762, 500}, {762, 1000}, {238, 1000}, {238, 500}};
  Arrow(68, 0, 0, 1000, H, {10800, 5400});
  ASSERT_EQ(b->DispatchShape(68), 1);
  auto table = SimpleTable(up, 0, 0, 1000, H);
  auto p = Polygon();
  ASSERT_EQ(p.size(), 8u);
  // The exact half of 16777219 is 8388609.5, cut to 8388609. As a float the height is 16777220,
  // whose half is 8388610, which is why the table's value lies one higher.
  const int32_t base = Tr(static_cast<double>(H) * 10800 * kGeo);
  EXPECT_EQ(table[0].y, base + 1);
  for (int i : {0, 2, 3, 6}) EXPECT_EQ(p[i].y, base) << i;
  EXPECT_EQ(p[1], table[1]);
  EXPECT_EQ(p[4], table[4]);
}

TEST_F(BlockArrows, MultiWayOutlines) {
  struct Case {
    int type;
    size_t points;
    int32_t g1, g2, g3;
  } cases[] = {{15, 6, 16200, 0, 0},      {55, 7, 16200, 0, 0},     {69, 11, 4350, 5400, 0}, {70, 11, 5400, 4350, 0},
               {94, 9, 16200, 5400, 0},   {76, 25, 6400, 8620, 4304}, {182, 18, 6480, 8640, 6170}};
  // A 2160 by 1080 box gives 10 guide units to a unit across and 20 down, so 16200 lands on x =
  // 1620. The counts include the closing point.
  for (const auto& c : cases) {
    Arrow(c.type, 0, 0, 2160, 1080, {c.g1, c.g2, c.g3});
    ASSERT_EQ(b->DispatchShape(static_cast<uint32_t>(c.type)), 1) << c.type;
    auto p = Polygon();
    ASSERT_EQ(p.size(), c.points) << c.type;
    EXPECT_EQ(p.front(), p.back()) << c.type;
  }
  // The home plate: its point at the right middle, its shoulders at x(g1).
  Arrow(15, 0, 0, 2160, 1080, {16200});
  ASSERT_EQ(b->DispatchShape(15), 1);
  EXPECT_EQ(Polygon(), (std::vector<FigPoint>{{0, 0}, {1620, 0}, {2160, 540}, {1620, 1080}, {0, 1080}, {0, 0}}));
  // The left-right-up arrow with g1 = 0 takes the factor 1: z is half the height's share.
  Arrow(182, 0, 0, 2160, 2160, {0, 8640, 6170});
  ASSERT_EQ(b->DispatchShape(182), 1);
  auto p = Polygon();
  ASSERT_EQ(p.size(), 18u);
  // k is both a factor and a divisor, so it must not become 0. With k = 1, z is 2160 * 10800 /
  // 21600 = 1080 and c is 2160 * 6170 / 21600 = 617 before truncation.
  const double k = 10800.0 / 10800;
  const int32_t z = Tr(2160 * k * 10800 * kGeo), c = Tr(2160 * (6170 / k) * kGeo);
  EXPECT_EQ(p[6], (FigPoint{2160, 2160 - z}));
  EXPECT_EQ(p[5], (FigPoint{2160 - c, 2160 - 2 * z}));
  EXPECT_EQ(p[11], (FigPoint{0, 2160 - z}));
}

TEST_F(BlockArrows, StripedArrowIsAGroupOfThreePolygons) {
  Arrow(93, 0, 0, 1000, 500, {16200, 5400});
  Fill(0x336699);
  ASSERT_EQ(b->DispatchShape(93), 1);
  // The parts have a fill group each, inside one outer group, so the striped arrow stays a single
  // object in the figure.
  EXPECT_EQ(log->Ops(), "group fill polygon endfill fill polygon endfill fill polygon endfill endgroup");
  auto p = log->Of("polygon");
  // s is 500 * 5400 / 21600 = 125, so the stripes and the shaft run from y = 125 to y = 375.
  const int32_t s = Tr(500.0 * 5400 * kGeo);
  EXPECT_EQ(p[0].points, (std::vector<FigPoint>{{0, s}, {31, s}, {31, 500 - s}, {0, 500 - s}, {0, s}}));
  EXPECT_EQ(p[1].points[0], (FigPoint{63, s}));
  EXPECT_EQ(p[1].points[1], (FigPoint{125, s}));
  EXPECT_EQ(p[2].points.size(), 8u);
  EXPECT_EQ(p[2].points[0], (FigPoint{156, s}));
  EXPECT_EQ(p[2].points[3], (FigPoint{1000, 250}));
  EXPECT_TRUE(BoundsUntouched());
  // Turned, every part widens the bounds.
  Arrow(93, 0, 0, 1000, 500, {16200, 5400});
  b->rotation = 1440;
  ASSERT_EQ(b->DispatchShape(93), 1);
  EXPECT_FALSE(BoundsUntouched());
  // The box is twice as wide as it is high, so turning it about its centre lifts part of the arrow
  // above its own top edge at 0.
  EXPECT_LT(b->drawingBounds.minY, 0);
}

TEST_F(BlockArrows, ArrowCalloutsPointTheirTips) {
  struct Case {
    int type;
    size_t points;
    size_t tipAt;
  } cases[] = {{77, 12, 5}, {78, 12, 5}, {79, 12, 5}, {80, 12, 5}, {81, 19, 5}, {82, 19, 5}, {83, 33, 5}};
  for (const auto& c : cases) {
    Arrow(c.type, 0, 0, 2160, 1080, {7200, 5400, 3600, 8100});
    ASSERT_EQ(b->DispatchShape(static_cast<uint32_t>(c.type)), 1) << c.type;
    auto p = Polygon();
    ASSERT_EQ(p.size(), c.points) << c.type;
    const FigPoint tips[] = {{0, 540}, {2160, 540}, {1080, 0}, {1080, 1080}, {0, 540}, {1080, 0}, {1080, 0}};
    // The tips are indexed by type - 77 and must stay in the order of the cases. For the outlines
    // of 19 and 33 points this checks one tip, not all of them.
    EXPECT_EQ(p[c.tipAt], tips[c.type - 77]) << c.type;
  }
}

TEST_F(BlockArrows, UturnArrowMapsItsTableOn2270Units) {
  Arrow(101, 100, 200, 2370, 1335, {});
  ASSERT_EQ(b->DispatchShape(101), 1);
  auto p = Polygon();
  ASSERT_EQ(p.size(), 57u);
  auto at = [](int px, int py) {
    // The factor is 1 / 2270. The box is 2270 wide and 1135 high, so x is kept and y is halved:
    // (1646, 1496) lies 1646 across and 748 down from the corner (100, 200) before truncation.
    return FigPoint{100 + Tr(2270.0 * px * 0.0004405286343612335), 200 + Tr(1135.0 * py * 0.0004405286343612335)};
  };
  EXPECT_EQ(p[0], at(1646, 1496));
  EXPECT_EQ(p[1], at(2268, 870));
  EXPECT_EQ(p[35], at(0, 2266));
  EXPECT_EQ(p[56], p[0]);
}

TEST_F(BlockArrows, UnlistedCodeDrawsNothingAndSucceeds) {
  Arrow(13, 0, 0, 1000, 1000, {});
  b->shapeCode = Code(100);
  // The generator is called directly, so the shape code alone decides. Returning 1 keeps an
  // unlisted arrow from counting as a failed shape.
  EXPECT_EQ(b->BuildBlockArrow(), 1);
  EXPECT_TRUE(log->entries.empty());
}

TEST_F(BlockArrows, BentArrowIsOneBezierOfTenAnchors) {
  Arrow(91, 0, 0, 1000, 1000, {15000, 2909});
  ASSERT_EQ(b->DispatchShape(91), 1);
  auto z = log->Of("bezier");
  ASSERT_EQ(z.size(), 1u);
  // One start point and three points for each of nine segments make 28; the anchors are at every
  // third index, and the last one closes the path.
  ASSERT_EQ(z[0].points.size(), 28u);
  // The log does not hold Bezier points as absolute positions, so they are converted before they
  // are compared.
  auto p = shapelog::Absolute(z[0].points);
  const int32_t e = Tr(1000 * 0.2814351851851852), c = Tr(15000 * 1000.0 * kGeo);
  EXPECT_EQ(p[0], (FigPoint{1000, e}));
  EXPECT_EQ(p[3], (FigPoint{c, Tr(1000 * 0.5628703703703704)}));
  EXPECT_EQ(p[27], p[0]);
}

TEST_F(BlockArrows, CurvedRightArrowDrawsADarkerBackBandFirst) {
  Arrow(102, 0, 0, 1000, 2000, {13000, 19350, 14400});
  Fill(0x808080);
  // The flags are set so that the test can see them dropped from the darker band and kept on the
  // front one.
  b->fillFlags = 0x000C;
  ASSERT_EQ(b->DispatchShape(102), 1);
  EXPECT_EQ(log->Ops(), "group fill bezier endfill fill bezier endfill endgroup");
  auto z = log->Of("bezier");
  auto ends = log->Of("endfill");
  EXPECT_EQ(z[0].points.size(), 13u);
  EXPECT_EQ(z[1].points.size(), 22u);
  EXPECT_EQ(ends[0].color, 0x5E5E5Eu);  // 34 darker each
  EXPECT_EQ(ends[0].fillFlags & 0x0FFC, 0);
  EXPECT_EQ(ends[1].color, 0x808080u);
  EXPECT_EQ(ends[1].fillFlags, 0x000C);
  // The back band starts at the right top corner and runs a band's height down.
  const double band = (19350.0 - 21600) * 2000 / 10800 + (21600.0 - 13000) * 2000 * kGeo;
  auto back = shapelog::Absolute(z[0].points);
  EXPECT_EQ(back[0], (FigPoint{1000, 0}));
  EXPECT_EQ(back[2], (FigPoint{1000, Tr(band)}));
  // The left arrow draws the front band first.
  Arrow(103, 0, 0, 1000, 2000, {13000, 19350, 7280});
  Fill(0x808080);
  ASSERT_EQ(b->DispatchShape(103), 1);
  EXPECT_EQ(log->Of("bezier")[0].points.size(), 22u);
  EXPECT_EQ(log->Of("endfill")[1].color, 0x5E5E5Eu);
}

TEST_F(BlockArrows, CircularArrowAddsATurnToANegativeStart) {
  auto outline = [&](int32_t start) {
    // The start angle is in degrees times 65536, so -90 and 270 name the same direction once a
    // full turn of 360 is added.
    Arrow(99, 0, 0, 1000, 1000, {start, 0, 5350});
    EXPECT_EQ(b->DispatchShape(99), 1);
    return Polygon();
  };
  auto negative = outline(-90 * 65536), positive = outline(270 * 65536);
  // Without this check two empty outlines would compare equal and the test would pass with nothing
  // drawn.
  ASSERT_GT(positive.size(), 10u);
  EXPECT_EQ(negative, positive);
  // The outer band edge starts at the top of the circle.
  EXPECT_EQ(positive[0], (FigPoint{500, 0}));
  EXPECT_EQ(positive.back(), positive[0]);
}

TEST_F(BlockArrows, CurvedArrowEllipseHeightFollowsTheFlip) {
  Arrow(102, 0, 0, 1000, 2000, {13000, 19350, 14400});
  const double k = 300;
  const double m0 = 2000 - 2000.0 * (21600 - 13000) / 43200, s = (m0 - (k / 2 + 0)) / 2, m = m0 - s;
  const double r = std::fabs(1000 - Tr(14400 * 1000.0 * kGeo));
  const double d = std::sqrt(s * s * (1 - r * r / (1000.0 * 1000)));
  // Centre and offset are truncated separately: m = 875.93 and d = 684.24 give 875 + 684 = 1559,
  // while truncating their sum would give 1560. With flip flag 2 the offset is subtracted, which
  // gives 191.
  EXPECT_EQ(b->CurvedArrowEllipseY(1000, 2000, k, 1), Tr(m) + Tr(d));
  b->flipFlags = 2;
  EXPECT_EQ(b->CurvedArrowEllipseY(1000, 2000, k, 1), Tr(m) - Tr(d));
}

}  // namespace

namespace {

// The presentation host turns the box by the shape's orientation code first; every shape type
// of these generators still draws whole on a real page and leaves no container open.
using PresentationHost = figtest::BuilderPage;

TEST_F(PresentationHost, EveryArrowSolidBracketAndPictureDrawsInEachOrientation) {
  Open(4);
  const uint32_t types[] = {13, 15, 55, 66, 67, 68, 69, 70, 76, 77, 78, 79, 80, 81, 82, 83, 89, 90, 91, 93, 94, 99, 101,
                            102, 103, 104, 105, 182, 32, 33, 34, 35, 36, 37, 38, 39, 40, 16, 84, 22, 65, 21, 185, 186,
                            85, 86, 87, 88, 56, 73, 74, 184, 23, 57, 183, 96};
  for (uint32_t type : types)
    for (int16_t orientation = 0; orientation < 8; ++orientation) {
      Shape(-3000, -2000, 3000, 1000);
      builder->orientation = orientation;
      builder->rotation = 30;
      builder->shapeCode = static_cast<int32_t>(type * 16 + 2);
      // Type 99 reads its first value as an angle, and 11796480 is 180 * 65536. The 5400 used for
      // the other types would be less than a tenth of a degree there.
      builder->adjust[0] = type == 99 ? 11796480 : 5400;
      builder->adjust[1] = 5400, builder->adjust[2] = 5400, builder->adjust[3] = 8100;
      builder->filled = 1;
      builder->fillColour = 0x336699;
      EXPECT_EQ(builder->DispatchShape(type, true), 1) << type << " orientation " << orientation;
      EXPECT_FALSE(builder->writer->GroupIsOpen() || builder->writer->FillGroupIsOpen()) << type;
    }
  // A later successful shape clears this flag, so here it speaks for the last shape; the return
  // value checked in the loop covers the earlier ones.
  EXPECT_EQ(builder->failed, 0);
  // The list holds 56 types, drawn in 8 orientations, so at least 448 top-level records must be on
  // the page.
  EXPECT_GE(Records().size(), 8u * 56);
}

}  // namespace
