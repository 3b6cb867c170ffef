// The wedge callouts: the layout chosen from the tip's region, flips after the choice, and the
// fill group closed after a refused emit.
#include <gtest/gtest.h>

#include "figfixture.h"

namespace {

using figbuild::FigPoint;
using namespace figtest;

class Wedge : public figtest::BuilderPage {
 protected:
  void Callout(int32_t gx, int32_t gy) {
    Shape(Src(0), Src(0), Src(2160), Src(2160));
    builder->centreX = builder->centreY = Src(1080);
    builder->adjust[0] = gx, builder->adjust[1] = gy;
  }
  // Point i of the last record (a Bezier record holds its anchors first) (or of the first member of a fill group).
  FigPoint Point(uint32_t i) {
    auto r = Records();
    EXPECT_FALSE(r.empty());
    if (r.empty()) return {};
    auto rec = r.back();
    if (figrec::Type(rec.data()) == figrec::kFillGroup) rec = figtest::Members(rec)[0];
    return {I32(rec, 18 + 8 * i), I32(rec, 22 + 8 * i)};
  }
};

TEST_F(Wedge, RectangleLayoutsByRegion) {
  Open();
  struct Case {
    const char* layout;
    int32_t gx, gy;
    uint32_t index;
    FigPoint want;
  } cases[] = {
      {"default, no values", kAbsent, kAbsent, 4, {133, 2587}},
      {"default, one value", 5000, kAbsent, 4, {133, 2587}},
      {"TopRight", 10800, -5000, 1, {1259, 0}},
      {"TopRight tip", 10800, -5000, 2, {1080, -500}},
      {"TopLeft", 10799, -5000, 1, {360, 0}},
      {"TopLeft tip", 10799, -5000, 2, {1079, -500}},
      {"TopLeft from the corner", -1000, -2000, 2, {-100, -200}},
      {"LeftUpper", -2000, -1000, 5, {-200, -100}},
      {"LeftUpper edge", -2000, -1000, 4, {0, 894}},
      {"RightUpper", 30000, -8400, 3, {3000, -840}},
      {"RightLower", 30000, 12000, 3, {3000, 1200}},
      {"BottomRight", 12000, 30000, 4, {1200, 3000}},
      {"BottomLeft", 2000, 30000, 4, {200, 3000}},
      {"LeftLower", -2000, 15000, 5, {-200, 1500}},
      {"NoWedge", 5000, 5000, 5, {0, 0}},
      {"NoWedge last", 5000, 5000, 7, {0, 0}},
  };
  for (const auto& c : cases) {
    Callout(c.gx, c.gy);
    ASSERT_EQ(builder->DispatchShape(61), 1) << c.layout;
    EXPECT_EQ(Point(c.index), c.want) << c.layout;
  }
}

TEST_F(Wedge, RoundedLayoutsEndAtTheirStart) {
  Open();
  Callout(kAbsent, 25900);
  ASSERT_EQ(builder->DispatchShape(62), 1);
  auto r = Records();
  ASSERT_EQ(figrec::Type(r.back().data()), figrec::kBezier);
  EXPECT_EQ(Point(0), (FigPoint{354, 0}));
  EXPECT_EQ(Point(6), (FigPoint{129, 2587}));  // the default tip below the box
  EXPECT_EQ(Point(10), (FigPoint{354, 0}));
  Callout(5000, 5000);  // no wedge: two zero-length segments at the start
  ASSERT_EQ(builder->DispatchShape(62), 1);
  EXPECT_EQ(Point(8), (FigPoint{354, 0}));
  EXPECT_EQ(Point(9), (FigPoint{354, 0}));
  EXPECT_EQ(Point(10), (FigPoint{354, 0}));
  Callout(10800, -5000);  // TopRight: the tip is the second segment's end
  ASSERT_EQ(builder->DispatchShape(62), 1);
  EXPECT_EQ(Point(2), (FigPoint{1080, -500}));
}

TEST_F(Wedge, FlipsMirrorAfterTheChoiceAndWidenTheBounds) {
  Open();
  Callout(10800, -5000);
  builder->flipH = 1;
  ASSERT_EQ(builder->DispatchShape(61), 1);
  EXPECT_EQ(Point(1), (FigPoint{2160 - 1259, 0}));  // still TopRight, mirrored
  EXPECT_EQ(Point(2), (FigPoint{1080, -500}));
  EXPECT_EQ(builder->drawingBounds.minY, -500);
  Callout(10800, -5000);
  builder->flipV = 1;
  ASSERT_EQ(builder->DispatchShape(61), 1);
  EXPECT_EQ(Point(2), (FigPoint{1080, 2660}));
  EXPECT_EQ(builder->drawingBounds.maxY, 2660);
}

TEST_F(Wedge, RefusedEmitClosesTheFillGroup) {
  auto* w = new figtest::RefusingWriter;
  Open(8, w);
  for (uint32_t type : {61u, 62u}) {
    Callout(10800, -5000);
    builder->filled = 1;
    w->refuse = true;
    // The generator itself, without the clean-up that follows every shape.
    EXPECT_EQ(type == 61 ? builder->BuildWedgeRectCallout() : builder->BuildWedgeRoundRectCallout(), 0) << type;
    EXPECT_FALSE(w->FillGroupIsOpen()) << type;
    EXPECT_EQ(builder->fillGroupOpen, 0) << type;
    w->refuse = false;
    Callout(10800, -5000);
    builder->filled = 1;
    EXPECT_EQ(builder->DispatchShape(type), 1) << type;
  }
}

}  // namespace
