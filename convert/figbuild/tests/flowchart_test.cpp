// The flowchart shapes: the dispatch by record code, flipped rectangles, the block-shape kinds,
// traced and Bezier outlines, and failures half-way through a shape.
#include <gtest/gtest.h>

#include <algorithm>

#include "figfixture.h"

namespace {

using figbuild::FigPoint;
using figtest::I32;
using figtest::Record;
using figtest::U16;

using figtest::Src;

// Refuses straight lines while `refuseLines` is set.
class LineRefusingWriter : public figbuild::CFigureDocWriter {
 public:
  bool refuseLines = false;
  // A return of 0 is a refusal. Polygons, ellipses and Beziers still reach the base class, so a
  // shape can fail after its outline was taken.
  int EmitLine() override { return refuseLines ? 0 : CFigureDocWriter::EmitLine(); }
};

class Flowchart : public figtest::BuilderPage {
 protected:
  // A flowchart shape as the reader hands it over: flips applied to the rectangle.
  void Flow(uint32_t type, int32_t l, int32_t t, int32_t r, int32_t b, uint8_t flips = 0) {
    Shape(Src(l), Src(t), Src(r), Src(b));
    builder->centreX = Src((l + r) / 2);
    builder->centreY = Src((t + b) / 2);
    // Bit 0 swaps left with right and bit 1 top with bottom, so a flipped shape reaches the
    // generators with a negative width or height.
    if (flips & 1) std::swap(builder->bounds.left, builder->bounds.right);
    if (flips & 2) std::swap(builder->bounds.top, builder->bounds.bottom);
    builder->flipFlags = flips;
    // The type sits above the low four bits, which hold 2: type 111 gives 111 * 16 + 2 = 1778.
    // Dispatching some types replaces this code.
    builder->shapeCode = static_cast<int32_t>(type * 16 + 2);
    builder->vertices = nullptr;
    builder->vertexCount = 1;
  }
  static std::vector<FigPoint> Points(const Record& r) {
    std::vector<FigPoint> out;
    // The point count is the 16-bit value at offset 16 and the points follow from 18, eight bytes
    // each, x before y: point 2 is read at 34 and 38.
    for (uint32_t i = 0; i < U16(r, 16); ++i) out.push_back({I32(r, 18 + 8 * i), I32(r, 22 + 8 * i)});
    return out;
  }
  // The outline of the last shape: its polygon, alone or first in a group or fill group.
  std::vector<FigPoint> LastOutline() {
    auto r = Records();
    if (r.empty()) return {};
    Record rec = r.back();
    // Goes down through first members until a plain record is left, which Points then reads with
    // the polygon layout, so shapes outlined by an ellipse cannot use this. An empty container
    // gives an empty list.
    while (figrec::Type(rec.data()) == figrec::kGroup || figrec::Type(rec.data()) == figrec::kFillGroup) {
      auto m = figtest::Members(rec);
      if (m.empty()) return {};
      rec = m[0];
    }
    return Points(rec);
  }
};

TEST_F(Flowchart, FlippedRectanglesMirrorTheOutlineByThemselves) {
  Open();
  // Data: the inset is W/5 with the sign of W.
  Flow(111, 0, 0, 1000, 500, 1);
  ASSERT_EQ(builder->DispatchShape(111), 1);
  auto p = LastOutline();
  ASSERT_GE(p.size(), 4u);
  // The swapped rectangle has left 1000, right 0 and W = -1000, so the inset is -200: the top edge
  // runs from 1000 - 200 = 800 to 0, the bottom edge from 0 + 200 = 200 to 1000.
  EXPECT_EQ(p[0], (FigPoint{800, 0}));
  EXPECT_EQ(p[1], (FigPoint{0, 0}));
  EXPECT_EQ(p[2], (FigPoint{200, 500}));
  EXPECT_EQ(p[3], (FigPoint{1000, 500}));
  // Merge: the apex is at the bottom unless the shape is flipped vertically.
  for (uint8_t flips : {0, 2}) {
    Flow(128, 0, 0, 1000, 500, flips);
    ASSERT_EQ(builder->DispatchShape(128), 1);
    // 10800 is half of 21600, which puts the apex at half the width, x = 500; the search below
    // relies on that.
    EXPECT_EQ(builder->adjust[0], 10800);
    auto t = LastOutline();
    ASSERT_GE(t.size(), 3u);
    auto apex = std::find_if(t.begin(), t.end(), [](FigPoint q) { return q.x == 500; });
    ASSERT_NE(apex, t.end()) << int(flips);
    EXPECT_EQ(apex->y, flips ? 0 : 500) << int(flips);
  }
}

TEST_F(Flowchart, BlockShapeKindsTakeTheirOwnValues) {
  Open();
  struct Case {
    uint32_t type;
    int32_t code, value;
  } cases[] = {{117, 5, 4076}, {127, 1, 10800}, {176, 4094, 6590}, {110, 0, 0}};
  for (const auto& c : cases) {
    Flow(c.type, 0, 0, 1000, 500, 1);
    builder->adjust[0] = 123;  // whatever the record held
    ASSERT_EQ(builder->DispatchShape(c.type), 1) << c.type;
    EXPECT_EQ(builder->shapeCode, c.code) << c.type;
    if (c.type != 110) {
      EXPECT_EQ(builder->adjust[0], c.value) << c.type;
    }
    EXPECT_LT(builder->bounds.left, builder->bounds.right) << "restored before the driver: " << c.type;
  }
  // The preparation hexagon is the block driver's own, whatever the flip.
  Flow(117, 0, 0, 1000, 500);
  builder->adjust[0] = 9999;
  ASSERT_EQ(builder->DispatchShape(117), 1);
  auto drawn = LastOutline();
  // The same rectangle is drawn again straight through the polygon driver, with the code and value
  // of the 117 row; equal points show that the 9999 above had no effect.
  Shape(Src(0), Src(0), Src(1000), Src(500));
  builder->centreX = Src(500), builder->centreY = Src(250);
  builder->shapeCode = 5, builder->adjust[0] = 4076;
  ASSERT_EQ(builder->EmitBasicPolygon(), 1);
  EXPECT_EQ(drawn, LastOutline());
}

TEST_F(Flowchart, UnknownCodeDrawsNothingAndSucceeds) {
  Open();
  Flow(129, 0, 0, 1000, 500);
  // Called directly, past DispatchShape, so the 1 is this function's own answer for a type it
  // draws nothing for.
  EXPECT_EQ(builder->BuildFlowchartShape(), 1);
  EXPECT_TRUE(Records().empty());
}

TEST_F(Flowchart, RotatedConnectorWidensBoundsByItsSquare) {
  Open();
  Flow(120, 0, 0, 1000, 500);
  builder->rotation = 30;
  ASSERT_EQ(builder->DispatchShape(120), 1);
  auto r = Records();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(figrec::Type(r[0].data()), figrec::kEllipse);
  EXPECT_EQ(U16(r[0], 24), 500);
  EXPECT_EQ(U16(r[0], 26), 250);
  auto d = builder->drawingBounds;
  // The larger half size, 500, is taken on both axes round the centre (500, 250): x runs from 0 to
  // 1000, y from 250 - 500 = -250 to 250 + 500 = 750.
  EXPECT_EQ(d.minX, 0);
  EXPECT_EQ(d.minY, -250);
  EXPECT_EQ(d.maxX, 1000);
  EXPECT_EQ(d.maxY, 750);
}

TEST_F(Flowchart, LinesTurnWithTheShapeButDoNotWidenTheBounds) {
  Open();
  for (uint32_t type : {112u, 113u, 123u, 124u, 126u}) {
    Flow(type, 0, 0, 1000, 1000);
    builder->rotation = 45;
    ASSERT_EQ(builder->DispatchShape(type), 1) << type;
    auto r = Records();
    ASSERT_FALSE(r.empty());
    ASSERT_EQ(figrec::Type(r.back().data()), figrec::kGroup) << type;
    auto m = figtest::Members(r.back());
    ASSERT_GE(m.size(), 2u);
    Record line = m.back();
    ASSERT_EQ(figrec::Type(line.data()), figrec::kLine) << type;
    auto d = builder->drawingBounds;
    // A turned 1000 square reaches about 707 beyond its centre; its lines reach no further.
    EXPECT_GE(d.minX, 500 - 710) << type;
    EXPECT_LE(d.maxX, 500 + 710) << type;
  }
}

TEST_F(Flowchart, DocumentOutlineEndsWhereItStarts) {
  Open();
  Flow(114, 0, 0, 2270, 2270);
  ASSERT_EQ(builder->DispatchShape(114), 1);
  auto p = LastOutline();
  ASSERT_EQ(p.size(), 37u);
  EXPECT_EQ(p.front(), (FigPoint{0, 2118}));
  EXPECT_EQ(p.back(), p.front());
  int32_t lowest = 0;
  for (auto q : p) lowest = std::max(lowest, q.y);
  EXPECT_EQ(lowest, 2270);  // the wave touches the bottom
  EXPECT_EQ(p[33], (FigPoint{2268, 1819}));
}

TEST_F(Flowchart, FilledCylindersHaveAnUnfilledRim) {
  Open();
  for (uint32_t type : {132u, 133u}) {
    Flow(type, 0, 0, 1000, 700);
    builder->filled = 1;
    builder->fillColour = 0x0000FF;
    ASSERT_EQ(builder->DispatchShape(type), 1) << type;
    EXPECT_EQ(builder->filled, 0) << type;
    auto r = Records();
    ASSERT_FALSE(r.empty());
    ASSERT_EQ(figrec::Type(r.back().data()), figrec::kGroup);
    auto m = figtest::Members(r.back());
    ASSERT_EQ(m.size(), 2u) << type;
    // The rim is a sibling of the fill group, not a member of it, which is what keeps it unfilled.
    EXPECT_EQ(figrec::Type(m[0].data()), figrec::kFillGroup);
    EXPECT_EQ(figrec::Type(m[1].data()), figrec::kBezier);
  }
}

TEST_F(Flowchart, EveryKindDrawsFlippedAndTurned) {
  Open();
  for (uint32_t type = 109; type <= 177; ++type) {
    // Leaves 109 to 128, 130 to 135, 176 and 177. Type 129 draws nothing and would fail the count
    // of one new record.
    if (type == 129 || (type > 135 && type < 176)) continue;
    for (uint8_t flips = 0; flips < 4; ++flips) {
      Flow(type, 100, 100, 1100, 700, flips);
      builder->rotation = static_cast<int16_t>(flips * 40);
      builder->filled = flips & 1;
      builder->fillColour = 0xFF0000;
      size_t before = Records().size();
      EXPECT_EQ(builder->DispatchShape(type), 1) << type << " flips " << int(flips);
      // A shape of several parts still adds one top-level record, since its parts are gathered in
      // a group.
      EXPECT_EQ(Records().size(), before + 1) << type << " flips " << int(flips);
      EXPECT_EQ(builder->failed, 0);
    }
  }
}

TEST_F(Flowchart, HalfDrawnShapeIsReportedAndTheNextIsDrawn) {
  auto* w = new LineRefusingWriter;
  Open(8, w);
  Flow(112, 0, 0, 1000, 500);
  // Type 112 gets its outline accepted and an inner line refused, so the failure comes while a
  // group is open.
  w->refuseLines = true;
  EXPECT_EQ(builder->DispatchShape(112), 0);
  EXPECT_EQ(builder->failed, 1);
  EXPECT_FALSE(w->GroupIsOpen());
  EXPECT_FALSE(w->FillGroupIsOpen());
  w->refuseLines = false;
  // Counted after the failure, so the check holds whatever the half-drawn shape left on the page.
  size_t before = Records().size();
  Flow(109, 0, 0, 1000, 500);
  EXPECT_EQ(builder->DispatchShape(109), 1);
  EXPECT_EQ(Records().size(), before + 1);
}

}  // namespace
