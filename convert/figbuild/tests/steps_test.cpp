// The emission steps and the gradient block, as tables of cases.
#include "figfixture.h"

namespace {

using figbuild::CFigureBuilder;
using figbuild::FigPoint;

TEST(FigureSteps, CoordinateConversionByKind) {
  CFigureBuilder b;
  struct {
    uint8_t kind;
    // For kind 8 the result is x * 2 / 5 cut towards zero, less 16384: 10 gives 4 and -1 gives 0.
    // For kinds 4 and 7 the scale is 5 / 3 and half the page is added: 8400 becomes 14000, half of
    // it 7000, and 7000 - 16384 = -9384.
    int32_t pageWidth, x, figure;
  } cases[] = {{8, 0, 0, -16384}, {8, 0, 10, -16380}, {8, 0, -1, -16384}, {8, 0, 1000, -15984},
               {8, 0, -10, -16388}, {4, 8400, 0, -9384}, {7, 8400, 300, -8884}, {4, 8401, 0, -9384}};
  for (const auto& c : cases) {
    b.sourceKind = c.kind;
    b.pageWidth = c.pageWidth;
    // Height and width get the same value, so one expected figure serves both axes.
    b.pageHeight = c.pageWidth;
    EXPECT_EQ(b.ToFigureX(c.x), c.figure) << int(c.kind) << " " << c.x;
    EXPECT_EQ(b.ToFigureY(c.x), c.figure) << int(c.kind) << " " << c.x;
  }
}

TEST(FigureSteps, LineStyleAndWidthMappings) {
  CFigureBuilder b;
  // Rows follow kinds 4, 7 and 8, and columns are the dash codes 0 to 7. The same code means
  // different styles in different kinds, and codes without a style of their own give 0.
  const uint16_t style[3][8] = {{0, 0, 1, 1, 1, 2, 3, 0}, {0, 1, 1, 2, 3, 0, 0, 0}, {1, 2, 0, 3, 4, 0, 0, 0}};
  const uint8_t kinds[3] = {4, 7, 8};
  for (int k = 0; k < 3; ++k)
    for (int16_t dash = 0; dash < 8; ++dash) {
      b.sourceKind = kinds[k];
      b.lineDashing = dash;
      EXPECT_EQ(b.MapLineStyle(), style[k][dash]) << int(kinds[k]) << " " << dash;
    }
  struct {
    uint8_t kind;
    int32_t width;
    // For kind 8 the width is a length divided by 900 and cut: 9525 gives 10. For kinds 4 and 7 it
    // acts as an index, and a value outside the table gives 1: kind 4 still has an entry at 6,
    // kind 7 does not.
    uint16_t figure;
  } widths[] = {{8, 12700, 14}, {8, 9525, 10}, {8, 0, 0},   {7, 0, 1},  {7, 3, 64}, {7, 6, 1},
                {4, 1, 1},      {4, 6, 128},   {4, 0, 1},   {4, 7, 1}};
  for (const auto& w : widths) {
    b.sourceKind = w.kind;
    b.lineWidth = w.width;
    EXPECT_EQ(b.MapLineWidth(), w.figure) << int(w.kind) << " " << w.width;
  }
}

TEST(FigureSteps, ShadeColorDarkensAndLightensEachChannel) {
  struct {
    uint32_t colour;
    int16_t steps;
    // A step is 17 per channel, held within 0 and 255: 0x30 - 34 is 0x0E, and 0xF0 + 17 stops at
    // 0xFF. Shading also clears the top byte, whereas 0 steps returns the value untouched, top
    // byte included.
    uint32_t shaded;
  } cases[] = {{0x00102030, -2, 0x0000000E}, {0x00F0F0F0, 1, 0x00FFFFFF}, {0x12345678, 0, 0x12345678},
               {0xFF808080, -4, 0x003C3C3C}, {0x00000000, 2, 0x00222222}};
  for (const auto& c : cases) EXPECT_EQ(CFigureBuilder::ShadeColor(c.colour, c.steps), c.shaded) << c.steps;
}

TEST(FigureSteps, RemoveDuplicatePointsAndRotation) {
  FigPoint p[5] = {{1, 1}, {1, 1}, {2, 2}, {2, 2}, {1, 1}};
  int32_t n = 5;
  // Only neighbours that are equal collapse, and the count is updated in place. The last (1, 1)
  // equals the first point but not its neighbour, so it stays and a closed outline keeps its
  // closing point.
  CFigureBuilder::RemoveDuplicatePoints(p, &n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(p[0], (FigPoint{1, 1}));
  EXPECT_EQ(p[1], (FigPoint{2, 2}));
  EXPECT_EQ(p[2], (FigPoint{1, 1}));

  CFigureBuilder b;
  FigPoint q[2] = {{110, 50}, {100, 50}};
  FigPoint out[2];
  b.RotatePoints(2, 1440, 100, 50, q, out);  // a quarter turn: +x goes up the page
  EXPECT_EQ(out[0], (FigPoint{100, 40}));
  EXPECT_EQ(out[1], (FigPoint{100, 50}));
  b.RotatePoints(2, 0, 100, 50, q, out);
  EXPECT_EQ(out[0], q[0]);
  // Source and target may be the same array. Both coordinates of a point have to be read before
  // either is written.
  b.RotatePoints(1, 1440, 100, 50, q, q);  // in place
  EXPECT_EQ(q[0], (FigPoint{100, 40}));
}

class Steps : public figtest::BuilderPage {};

TEST_F(Steps, BezierPathMakesControlPointsRelative) {
  Open();
  Shape(0, 0, 1000, 1000);
  FigPoint p[7] = {{0, 0}, {10, 0}, {20, 10}, {30, 30}, {40, 50}, {50, 60}, {60, 60}};
  // The step is called directly and not through DispatchShape, so the test sets up the writer's
  // model and record mark itself.
  builder->writer->model = model;
  builder->writer->recordMark = 1;
  ASSERT_EQ(builder->EmitBezierPath(p, 7, 0, 0), 1);
  // The caller's array is rewritten. Points 0, 3 and 6 are anchors and stay; point 2 becomes (20,
  // 10) - (30, 30) = (-10, -20), and point 4 becomes (40, 50) - (30, 30) = (10, 20). Calling again
  // with the same array would subtract the anchors twice.
  EXPECT_EQ(p[0], (FigPoint{0, 0}));
  EXPECT_EQ(p[1], (FigPoint{10, 0}));
  EXPECT_EQ(p[2], (FigPoint{-10, -20}));
  EXPECT_EQ(p[3], (FigPoint{30, 30}));
  EXPECT_EQ(p[4], (FigPoint{10, 20}));
  EXPECT_EQ(p[5], (FigPoint{-10, 0}));
  EXPECT_EQ(p[6], (FigPoint{60, 60}));
  EXPECT_EQ(Records().size(), 1u);
}

TEST_F(Steps, PrepareFillAttributesRefusesAllZeroBounds) {
  Open();
  Shape(0, 0, 0, 0);
  builder->fillColour = 0x123456;
  // A marker value: if it is still there after the call, the refusal came before the writer was
  // touched.
  builder->writer->color = 7;
  EXPECT_EQ(builder->PrepareFillAttributes(), 0);
  EXPECT_EQ(builder->writer->color, 7u);
  // One side other than zero is enough, even though the box still has no height.
  builder->bounds.right = 1;
  EXPECT_EQ(builder->PrepareFillAttributes(), 1);
  EXPECT_EQ(builder->writer->color, 0x123456u);
  EXPECT_EQ(builder->writer->pointCount, 2u);
}

// ---- Gradients

struct Stop {
  uint16_t position;
  uint32_t colour;
};

class Gradient : public figtest::BuilderPage {
 protected:
  void Fill(uint8_t preset, uint8_t style, uint8_t variant, int32_t w = 200, int32_t h = 100) {
    Shape(0, 0, 0, 0);
    // Set after Shape and away from the origin. The axis values read back, such as the centre
    // (100, 50), show that the block is measured from the box's top left corner.
    builder->bounds = {1000, 2000, 1000 + w, 2000 + h};
    builder->gradientOn = 1;
    builder->gradientKind = preset;
    builder->gradientStyle = style;
    builder->gradientVariant = variant;
    builder->fillColour = 0x0000AA;
    builder->fillBackColour = 0x00BB00;
    builder->writer->fillData = nullptr;
    builder->writer->fillDataSize = 0;
    builder->writer->fillBlockCount = 0;
    // Low bits the gradient code must leave alone; the axis test checks that they survive next to
    // the type it writes above them.
    builder->writer->fillFlags = 0x0C;
    ASSERT_EQ(builder->SetGradientFill(), 1);
  }
  // The count at offset 32 is two more than the number of entries stored. Entries start at offset
  // 34 and take 6 bytes each, a 2-byte position and a 4-byte colour, so one entry makes a block of
  // 40 bytes.
  std::vector<Stop> Stops() {
    const uint8_t* b = builder->gradientValue;
    std::vector<Stop> out;
    for (int i = 0; i < figrec::U16(b + 32) - 2; ++i)
      out.push_back({figrec::U16(b + 34 + 6 * i), figrec::U32(b + 36 + 6 * i)});
    return out;
  }
  FigPoint AxisEnd() { return {figrec::I32(builder->gradientValue + 12), figrec::I32(builder->gradientValue + 16)}; }
};

TEST_F(Gradient, PresetStopsInNormalAndReversedOrder) {
  Open();
  struct {
    uint8_t preset, style, variant;
    uint16_t first;
    uint32_t colour;
    // Reversing turns position p into 100 - p: preset 8 starts at 30 in style 1 and at 70 in style
    // 4, and preset 4 does the opposite.
    size_t count;
  } cases[] = {
      {8, 1, 0, 30, 0xC8C80A, 1}, {8, 4, 0, 70, 0xC8C80A, 1},  // preset 8 against 4 to 6
      {4, 1, 0, 70, 0xCDEBF5, 1}, {4, 4, 0, 30, 0xCDEBF5, 1},
      {3, 1, 0, 99, 0x00BB00, 1}, {3, 1, 1, 1, 0x0000AA, 1},    // the shape's own colours
      {100, 1, 0, 99, 0x00BB00, 1},
      {13, 1, 3, 20, 0x323232, 7}, {13, 4, 0, 71, 0x323232, 7}, // variant 3 never reverses
      {12, 5, 2, 15, 0x28AAE6, 6}, {12, 1, 2, 90, 0x28AAE6, 6},
  };
  for (const auto& c : cases) {
    Fill(c.preset, c.style, c.variant);
    auto s = Stops();
    ASSERT_EQ(s.size(), c.count) << int(c.preset);
    EXPECT_EQ(s[0].position, c.first) << int(c.preset) << " " << int(c.style) << " " << int(c.variant);
    EXPECT_EQ(s[0].colour, c.colour) << int(c.preset);
    EXPECT_EQ(figrec::U16(builder->gradientValue + 2), 34 + 6 * c.count);
    EXPECT_EQ(builder->writer->fillDataSize, 34 + 6 * c.count);
    // The writer holds a pointer into the builder's own buffer, so the next gradient overwrites
    // what it points to.
    EXPECT_EQ(builder->writer->fillData, builder->gradientValue);
    EXPECT_EQ(builder->writer->fillBlockCount, 1);
    EXPECT_EQ(figrec::U16(builder->gradientValue), 2);
  }
  // This preset replaces the start colour: the writer gets white and not the shape's 0x0000AA.
  Fill(14, 1, 0);
  EXPECT_EQ(builder->writer->color, 0xFFFFFFu);
}

TEST_F(Gradient, WordProcessorPreset2AttachesNoBlock) {
  Open(8);
  // The call still reports success, which Fill asserts, although no block is attached. The same
  // preset under kind 7 attaches one with a single entry.
  Fill(2, 1, 0);
  EXPECT_EQ(builder->writer->fillData, nullptr);
  EXPECT_EQ(builder->writer->fillDataSize, 0u);
  EXPECT_EQ(builder->writer->fillBlockCount, 0);
  builder->sourceKind = 7;
  Fill(2, 1, 0);
  EXPECT_EQ(builder->writer->fillDataSize, 40u);
}

TEST_F(Gradient, AxisByVariantAndStyle) {
  Open();
  Fill(100, 3, 2);  // the worked case: centre (100, 50), foot (60, -30)
  EXPECT_EQ(figrec::I32(builder->gradientValue + 4), 100);
  EXPECT_EQ(figrec::I32(builder->gradientValue + 8), 50);
  // The foot of the perpendicular from the centre to the line through the corner (0, 0) that runs
  // along the rising diagonal, direction (2, -1): (200 - 50) / 5 = 30 steps give (60, -30).
  EXPECT_EQ(AxisEnd(), (FigPoint{60, -30}));
  EXPECT_EQ((builder->writer->fillFlags >> 4) & 0xFF, 0x22);
  EXPECT_EQ(builder->writer->fillFlags & 0x0F, 0x0C);
  Fill(100, 5, 1);
  EXPECT_EQ(figrec::I32(builder->gradientValue + 4), 200);
  EXPECT_EQ(AxisEnd(), (FigPoint{0, 100}));
  EXPECT_EQ((builder->writer->fillFlags >> 4) & 0xFF, 0x24);
  Fill(100, 3, 0);  // nothing for variant 0
  // The previous fill left (0, 100) in the same buffer, so this also shows that old axis values do
  // not linger.
  EXPECT_EQ(AxisEnd(), (FigPoint{0, 0}));
  Fill(100, 4, 2, 0, 100);  // an upright line has no slope: no division by zero
  EXPECT_EQ(AxisEnd(), (FigPoint{0, 50}));
  // Variant 0, style 5 of a rotated shape turns the axis; variant 2 does not.
  Fill(100, 5, 0);
  FigPoint straight = AxisEnd();
  builder->rotation = 1440;
  builder->SetGradientFill();
  EXPECT_NE(AxisEnd(), straight);
  // A quarter turn about (100, 50) takes the corner (200, 100) to (150, -50), outside the box; the
  // axis is not clipped to it.
  EXPECT_EQ(AxisEnd(), (FigPoint{150, -50}));
  builder->gradientVariant = 2;
  builder->SetGradientFill();
  EXPECT_EQ(AxisEnd(), (FigPoint{200, 0}));
}

}  // namespace
