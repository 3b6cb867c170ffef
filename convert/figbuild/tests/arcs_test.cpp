// The arc and the block arc: angle conversion, fitting to the ellipse, flips and the band.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "figfixture.h"
#include "win32/eventlog.h"

namespace {

using figbuild::FigPoint;
using figtest::I32;
using figtest::U16;

using figtest::Src;
// Whole degrees as 16.16 fixed point, the form of the arc's angle adjust values.
constexpr int32_t Deg(int32_t d) { return d * 65536; }

class Arcs : public figtest::BuilderPage {
 protected:
  // Sets all four adjust values on every call, because the tests reuse one builder for several
  // arcs. Flips, rotation and fill are left to the caller, after this call.
  void Arc(int32_t l, int32_t t, int32_t r, int32_t b, int32_t start, int32_t end) {
    Shape(Src(l), Src(t), Src(r), Src(b));
    builder->adjust[0] = start, builder->adjust[1] = end, builder->adjust[2] = 0, builder->adjust[3] = 21600;
  }
  // The points of a polygon record.
  static std::vector<FigPoint> Points(const figtest::Record& r) {
    // The 16-bit count is at byte 16 and the points follow from byte 18, eight bytes each, so
    // point 2 has its x at 34 and its y at 38.
    std::vector<FigPoint> out;
    for (uint32_t i = 0; i < U16(r, 16); ++i) out.push_back({I32(r, 18 + 8 * i), I32(r, 22 + 8 * i)});
    return out;
  }
};

// A result may fall short by up to 0.2 degrees but must never reach the exact angle. A zero
// numerator and a zero denominator must both give exactly 0.
TEST(ArcSine, ApproachesFromBelow) {
  struct Case {
    int32_t a, b;
    double low, high;
  } cases[] = {{0, 1, 0, 0}, {1, 2, 29.8, 30.0}, {1, 1, 89.8, 90.0}, {7, 0, 0, 0}};
  for (const auto& c : cases) {
    double v = figbuild::CFigureBuilder::ArcSinDegrees(c.a, c.b);
    EXPECT_GE(v, c.low) << c.a << "/" << c.b;
    EXPECT_LE(v, c.high) << c.a << "/" << c.b;
    if (c.high > 0) {
      EXPECT_LT(v, c.high) << "from below";
    }
  }
}

// The start 0xFFA60000 is -90 degrees in 16.16 and must come out as 270, stored in 64ths of a
// degree. The box holds just a quarter of the ellipse, so its full width and height appear as the
// half axes, around the left bottom corner.
TEST_F(Arcs, DefaultArcRunsFromTheTopToTheRightEnd) {
  Open();
  Arc(0, 0, 1000, 500, static_cast<int32_t>(0xFFA60000), 0);
  ASSERT_EQ(builder->DispatchShape(19), 1);
  EXPECT_EQ(builder->arcStart, 270 * 64);
  EXPECT_EQ(builder->arcEnd, 0);
  auto r = Records();
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(figrec::Type(r[0].data()), figrec::kEllipse);
  EXPECT_EQ(I32(r[0], 16), 0);    // centre (L, B)
  EXPECT_EQ(I32(r[0], 20), 500);
  EXPECT_EQ(U16(r[0], 24), 1000);
  EXPECT_EQ(U16(r[0], 26), 500);
  EXPECT_EQ(U16(r[0], 28), 270 * 64);
  EXPECT_EQ(U16(r[0], 30), 0);
}

// A horizontal flip maps an angle to 180 minus itself and swaps the ends, so 270 to 360 becomes
// 180 to 270. Both flips add 180 degrees. On the flat ellipse 45 degrees becomes atan(500 / 1000)
// = 26.57, cut to 26, and 315 becomes 333.43, cut to 333. The centre moves to the opposite side of
// the box with each flip.
TEST_F(Arcs, AnglesConvertFitAndFlip) {
  Open();
  struct Case {
    const char* what;
    int32_t right, bottom, start, end;
    uint8_t flips;
    int16_t rotation;  // whole degrees, as the reader stores it
    uint16_t wantStart, wantEnd;
    int16_t wantRotation;
    FigPoint wantCentre;
  } cases[] = {
      {"negative start", 1000, 1000, Deg(-45), 0, 0, 0, 315 * 64, 0, 0, {0, 1000}},
      {"horizontal flip", 1000, 1000, Deg(270), Deg(360), 1, 0, 180 * 64, 270 * 64, 0, {1000, 1000}},
      {"vertical flip", 1000, 1000, Deg(0), Deg(90), 2, 0, 270 * 64, 360 * 64, 0, {0, 0}},
      {"both flips", 1000, 1000, Deg(10), Deg(20), 3, 0, 190 * 64, 200 * 64, 0, {1000, 0}},
      {"fitted to a flat ellipse", 1000, 500, Deg(315), Deg(45), 0, 0, 333 * 64, 26 * 64, 0, {0, 500}},
  };
  for (const auto& c : cases) {
    Arc(0, 0, c.right, c.bottom, c.start, c.end);
    builder->flipFlags = c.flips;
    // Set anew for each case, because dispatching replaces the degrees with the converted value.
    builder->rotation = c.rotation;
    ASSERT_EQ(builder->DispatchShape(19), 1) << c.what;
    EXPECT_EQ(builder->arcStart, c.wantStart) << c.what;
    EXPECT_EQ(builder->arcEnd, c.wantEnd) << c.what;
    // The page stays open through the loop, so the arc just drawn is the last record.
    auto r = Records();
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(I32(r.back(), 16), c.wantCentre.x) << c.what;
    EXPECT_EQ(I32(r.back(), 20), c.wantCentre.y) << c.what;
  }
  // A flip turns the rotation the other way.
  Arc(0, 0, 1000, 1000, Deg(270), Deg(360));
  builder->flipFlags = 1;
  builder->rotation = 10;
  ASSERT_EQ(builder->DispatchShape(19), 1);
  // The 10 degrees become 160 sixteenths, taken from the full turn of 5760 because of the single
  // flip.
  EXPECT_EQ(builder->rotation, 5760 - 160);
  EXPECT_EQ(builder->arcStart, 180 * 64);
}

// The fill and the line are separate members, sector first, so that the line is painted over its
// edge. The end arrow adds the third member.
TEST_F(Arcs, FilledArcIsASectorUnderItsLine) {
  Open();
  Arc(0, 0, 1000, 1000, Deg(270), 0);
  builder->filled = 1;
  builder->fillColour = 0x00FF00;
  builder->endArrow = 4;
  builder->endArrowSize = 5;
  ASSERT_EQ(builder->DispatchShape(19), 1);
  auto r = Records();
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(figrec::Type(r[0].data()), figrec::kGroup);
  auto m = figtest::Members(r[0]);
  ASSERT_EQ(m.size(), 3u);  // sector, arc line, end decoration
  EXPECT_EQ(figrec::Type(m[0].data()), figrec::kFillGroup);
  EXPECT_EQ(figrec::Type(m[1].data()), figrec::kEllipse);
  // The green set as fill colour must not reach the line, whose colour field stays 0.
  EXPECT_EQ(figtest::U32(m[1], 10), 0u);  // the line keeps the shape's colour
}

// A width or a height of zero is enough to refuse the arc: dispatch returns 0 and no record is
// written. The log is read once both attempts are over, and the text searched for belongs to the
// first pair.
TEST_F(Arcs, FlatCoordinateSpaceDrawsNothingAndIsLogged) {
  Open();
  for (auto geo : {std::pair{0, 21600}, std::pair{21600, 0}}) {
    Arc(0, 0, 1000, 1000, Deg(270), 0);
    builder->geoWidth = geo.first;
    builder->geoHeight = geo.second;
    EXPECT_EQ(builder->DispatchShape(19), 0);
  }
  EXPECT_TRUE(Records().empty());
  std::ifstream log(pel::win32::EventLogPath());
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("arc with a coordinate space of 0 x 21600 not drawn"), std::string::npos);
}

// Shape 95 is drawn as a closed polygon, not as an ellipse record. At 90 degrees the end lies a
// full turn (360 * 64 = 23040) past the start instead of at 0. A start of 400 degrees is kept as
// 400 * 64 = 25600 and not reduced to 40.
TEST_F(Arcs, BlockArcBands) {
  Open();
  struct Case {
    const char* what;
    int32_t angle, band;
    uint16_t wantStart, wantEnd;
    bool throughCentre;
  } cases[] = {
      {"default half ring", Deg(180), 5400, 11520, 0, false},
      {"quarter angle is a full ring", Deg(90), 5400, 5760, 5760 + 23040, false},
      {"no band returns to the centre", Deg(180), 0, 11520, 0, true},
      {"start above a full turn", Deg(400), 5400, 25600, 0, false},
  };
  for (const auto& c : cases) {
    Shape(Src(0), Src(0), Src(1000), Src(1000));
    builder->adjust[0] = c.angle, builder->adjust[1] = c.band;
    ASSERT_EQ(builder->DispatchShape(95), 1) << c.what;
    EXPECT_EQ(builder->arcStart, c.wantStart) << c.what;
    EXPECT_EQ(builder->arcEnd, c.wantEnd) << c.what;
    auto r = Records();
    ASSERT_FALSE(r.empty());
    ASSERT_EQ(figrec::Type(r.back().data()), figrec::kPolyline) << c.what;
    auto p = Points(r.back());
    ASSERT_GE(p.size(), 3u);
    EXPECT_EQ(p.front(), p.back()) << c.what;
    // The centre of the 1000 by 1000 box is looked for as an exact vertex. It may occur only when
    // the band value is 0; with 5400 the inner edge must keep clear of it.
    bool centre = std::find(p.begin(), p.end(), FigPoint{500, 500}) != p.end();
    EXPECT_EQ(centre, c.throughCentre) << c.what;
  }
}

}  // namespace
