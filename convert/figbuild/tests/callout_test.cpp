// The line callouts and the elliptical callout.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "figfixture.h"

namespace {

using figbuild::FigPoint;
using namespace figtest;

class Callouts : public figtest::BuilderPage {
 protected:
  void Box(uint32_t type) {
    Shape(Src(0), Src(0), Src(2160), Src(1080));
    builder->centreX = Src(1080), builder->centreY = Src(540);
    builder->shapeCode = static_cast<int32_t>(type * 16 + 2);
    static const int32_t values[8] = {-1800, 24000, -1800, 5290, 5000, 5290, 23400, 5290};
    for (int i = 0; i < 8; ++i) builder->adjust[i] = values[i];
  }
  std::vector<uint16_t> MemberTypes() {
    auto r = Records();
    std::vector<uint16_t> out;
    if (r.empty() || figrec::Type(r.back().data()) != figrec::kGroup) return out;
    for (const auto& m : figtest::Members(r.back())) out.push_back(figrec::Type(m.data()));
    return out;
  }
};

TEST_F(Callouts, LineCalloutParts) {
  Open();
  using V = std::vector<uint16_t>;
  constexpr uint16_t Poly = figrec::kPolyline, Line = figrec::kLine, Fill = figrec::kFillGroup;
  struct Case {
    uint32_t type;
    int16_t endArrow;
    V want;
  } cases[] = {
      {41, 0, V{Poly, Line}},            // borderless box, one segment
      {179, 0, V{Poly, Line}},           // no accent bar for this kind
      {44, 0, V{Poly, Line, Line}},      // the bar, then the line
      {43, 0, V{Poly, Poly}},            // three segments as one polyline
      {47, 4, V{Poly, Line, Fill}},      // a solid end in its fill group
      {47, 8, V{Poly, Line, Poly}},      // an open end is no fill
  };
  for (const auto& c : cases) {
    Box(c.type);
    builder->endArrow = c.endArrow;
    builder->endArrowSize = 5;
    ASSERT_EQ(builder->DispatchShape(c.type), 1) << c.type;
    EXPECT_EQ(MemberTypes(), c.want) << c.type;
  }
  // The bar of type 44 stands at geometry value 3 of the width.
  Box(44);
  builder->adjust[2] = 10800;
  ASSERT_EQ(builder->DispatchShape(44), 1);
  auto m = figtest::Members(Records().back());
  EXPECT_EQ(I32(m[1], 16), 1080);
}

TEST_F(Callouts, EllipticalCalloutTip) {
  Open();
  Box(63);
  builder->adjust[0] = builder->adjust[1] = kAbsent;
  ASSERT_EQ(builder->DispatchShape(63), 1);
  auto r = Records();
  ASSERT_EQ(figrec::Type(r.back().data()), figrec::kPolyline);
  uint16_t n = U16(r.back(), 16);
  ASSERT_GE(n, 3);
  // The default tip below the ellipse, then back to the first point.
  EXPECT_EQ(I32(r.back(), 18 + 8 * (n - 2)), 133);
  EXPECT_EQ(I32(r.back(), 22 + 8 * (n - 2)), 1290);
  EXPECT_EQ(I32(r.back(), 18 + 8 * (n - 1)), I32(r.back(), 18));
  EXPECT_EQ(I32(r.back(), 22 + 8 * (n - 1)), I32(r.back(), 22));
  // A tip inside the ellipse leaves the plain ellipse.
  Box(63);
  builder->adjust[0] = 12000, builder->adjust[1] = 11000;
  ASSERT_EQ(builder->DispatchShape(63), 1);
  r = Records();
  ASSERT_EQ(figrec::Type(r.back().data()), figrec::kEllipse);
  EXPECT_EQ(U16(r.back(), 24), 1080);
  EXPECT_EQ(U16(r.back(), 26), 540);
}

}  // namespace

namespace {

TEST_F(Callouts, CloudBodyArcsAndBubbles) {
  Open();
  Shape(Src(0), Src(0), Src(2270), Src(2270));
  builder->centreX = builder->centreY = Src(1135);
  builder->adjust[0] = 1400, builder->adjust[1] = 25900;
  builder->filled = 1;
  builder->fillColour = 0xFFFFFF;
  ASSERT_EQ(builder->DispatchShape(106), 1);
  auto r = Records();
  ASSERT_EQ(figrec::Type(r.back().data()), figrec::kGroup);
  auto m = figtest::Members(r.back());
  ASSERT_EQ(m.size(), 15u);  // body, eleven arcs, three bubbles
  ASSERT_EQ(figrec::Type(m[0].data()), figrec::kFillGroup);
  auto body = figtest::Members(m[0])[0];
  ASSERT_EQ(U16(body, 16), 297);  // 296 points and the writer's closing one
  EXPECT_EQ(I32(body, 18), 205);
  EXPECT_EQ(I32(body, 22), 754);
  EXPECT_EQ(I32(body, 18 + 8 * 296), 205);
  EXPECT_EQ(I32(body, 22 + 8 * 296), 754);
  for (size_t i = 1; i <= 11; ++i) EXPECT_EQ(figrec::Type(m[i].data()), figrec::kPolyline) << i;
  // The last bubble sits on the tip below the cloud.
  for (size_t i = 12; i < 15; ++i) ASSERT_EQ(figrec::Type(m[i].data()), figrec::kFillGroup) << i;
  auto tip = figtest::Members(m[14])[0];
  ASSERT_EQ(figrec::Type(tip.data()), figrec::kPolyline);  // a filled ellipse is flattened
  int32_t x0 = INT32_MAX, x1 = INT32_MIN, y0 = INT32_MAX, y1 = INT32_MIN;
  for (uint32_t i = 0; i < U16(tip, 16); ++i) {
    x0 = std::min(x0, I32(tip, 18 + 8 * i)), x1 = std::max(x1, I32(tip, 18 + 8 * i));
    y0 = std::min(y0, I32(tip, 22 + 8 * i)), y1 = std::max(y1, I32(tip, 22 + 8 * i));
  }
  EXPECT_NEAR((x0 + x1) / 2, 147, 1);
  EXPECT_NEAR((y0 + y1) / 2, 2721, 1);
  EXPECT_NEAR(x1 - x0, 2 * 63, 2);
  EXPECT_EQ(builder->drawingBounds.minY, 0);
}

}  // namespace
