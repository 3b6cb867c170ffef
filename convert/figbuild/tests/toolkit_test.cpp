// The generator toolkit, the line-end decorations, the block outlines and the word processor's
// line, free-form and ellipse drivers.
#include <gtest/gtest.h>

#include <algorithm>

#include "figfixture.h"

namespace {

using figbuild::FigPoint;
using figtest::I32;
using figtest::U16;

// Source units of the word processor that convert to the figure value v.
using figtest::Src;

// Keeps what each fill group closed with.
class SpyWriter : public figbuild::CFigureDocWriter {
 public:
  std::vector<uint32_t> fillData;
  int EndFillGroup() override {
    // The size is read before the base call, so nothing that closing the group does to it can
    // reach the record.
    fillData.push_back(this->fillDataSize);
    return CFigureDocWriter::EndFillGroup();
  }
};

class Toolkit : public figtest::BuilderPage {
 protected:
  // A box in figure units, centred, for the outline computations.
  void Box(int32_t l, int32_t t, int32_t r, int32_t b) {
    Shape(l, t, r, b);
    // Taken from the left edge plus half the signed width, so a box drawn from right to left also
    // gets its middle: 1000 + (0 - 1000) / 2 = 500.
    builder->centreX = l + (r - l) / 2;
    builder->centreY = t + (b - t) / 2;
    builder->adjust[0] = 0x7FFFFFFF;
  }
  // Returns the closed outline, or an empty list when the code is refused. The count starts at -1
  // so that a refusal is seen to write 0. The buffer has the builder's own limit, kBlockPoints.
  std::vector<FigPoint> Outline(int32_t code, int32_t a1 = 0x7FFFFFFF) {
    builder->shapeCode = code;
    builder->adjust[0] = a1;
    int32_t n = -1;
    std::vector<FigPoint> out(figbuild::CFigureBuilder::kBlockPoints);
    if (!builder->ComputeBlockShapePoints(out.data(), &n)) {
      EXPECT_EQ(n, 0);
      return {};
    }
    out.resize(static_cast<size_t>(n));
    return out;
  }
};

TEST_F(Toolkit, FlipsStashAndArcs) {
  Open(8);
  Shape(0, 0, 100, 100);
  // centreY is set to 40, off the box's middle of 50, to show that flips use the centre fields:
  // with both flips (10, 20) goes to (90, 60), not (90, 80).
  builder->centreX = 50, builder->centreY = 40;
  FigPoint p[2] = {{0, 0}, {10, 20}};
  builder->flipFlags = 0;
  builder->FlipPoints(2, p);
  EXPECT_EQ(p[1], (FigPoint{10, 20}));
  builder->flipFlags = 3;
  builder->FlipPoints(2, p);
  EXPECT_EQ(p[0], (FigPoint{100, 80}));
  EXPECT_EQ(p[1], (FigPoint{90, 60}));

  builder->fillFlags = 0xF00F | 0x0A50;
  builder->gradientOn = 1, builder->gradientVariant = 2, builder->gradientKind = 7, builder->gradientStyle = 3;
  builder->fillPattern = 9;
  figbuild::CFigureBuilder::FillEffectsStash stash;
  uint16_t flags = builder->fillFlags;
  // Mode 0 saves the effects and clears them. 0xFA5F becomes 0xF003, because the bits outside
  // 0x0FFC stay. Mode 1 puts them back, and mode 2 leaves the flags as they are.
  builder->StashFillEffects(&stash, 0);
  EXPECT_EQ(builder->fillFlags, flags & ~0x0FFC);
  EXPECT_EQ(builder->gradientOn + builder->gradientVariant + builder->gradientKind + builder->gradientStyle +
                builder->fillPattern,
            0);
  builder->StashFillEffects(&stash, 1);
  EXPECT_EQ(builder->fillFlags, flags);
  EXPECT_EQ(builder->gradientKind, 7);
  EXPECT_EQ(builder->fillPattern, 9);
  builder->StashFillEffects(&stash, 2);
  EXPECT_EQ(builder->fillFlags, flags);

  FigPoint arc[200];
  int32_t n = 0;
  // Arc angles count 64 to a degree, so 23040 is the full circle and 5760 a quarter. The shape's
  // rotation uses 16 to a degree, where 5760 is a full turn; the two must not be mixed.
  ASSERT_EQ(builder->AppendArcPoints(&n, arc, 200, {1000, 2000}, 0, 23040, 300, 100), 1);
  ASSERT_GT(n, 8);
  EXPECT_EQ(arc[0], (FigPoint{1300, 2000}));
  EXPECT_EQ(arc[n - 1], arc[0]);
  // Points are added after those already in the array, so the second arc starts at the old count.
  int32_t quarter = n;
  ASSERT_EQ(builder->AppendArcPoints(&n, arc, 200, {0, 0}, 0, 5760, 100, 100), 1);
  EXPECT_EQ(arc[quarter], (FigPoint{100, 0}));
  EXPECT_EQ(arc[n - 1], (FigPoint{0, 100}));  // down the page
  // No room: nothing appended.
  int32_t full = 195;
  // Five places are left, too few for a full circle. The count must not move, or the caller would
  // take half an arc for points.
  EXPECT_EQ(builder->AppendArcPoints(&full, arc, 200, {0, 0}, 0, 23040, 100, 100), 0);
  EXPECT_EQ(full, 195);
}

TEST_F(Toolkit, FullEllipseFilledAndNot) {
  Open(8);
  Shape(0, 0, 100, 100);
  ASSERT_EQ(builder->EmitFullEllipse({0, 0}, 50, 30, 0, 0xFF), 1);
  builder->filled = 1;
  builder->fillColour = 0x123456;
  ASSERT_EQ(builder->EmitFullEllipse({0, 0}, 50, 30, 0, 0xFF), 1);
  // The colour passed in applies to this ellipse alone: the record carries 0xFF, and the shape's
  // own colour is back afterwards.
  EXPECT_EQ(builder->fillColour, 0x123456u);
  auto r = Records();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(U16(r[0], 2), 0x6004);
  EXPECT_EQ(U16(r[1], 2), 0x600A);
  EXPECT_EQ(figtest::U32(r[1], 36), 0xFFu);
}

TEST_F(Toolkit, LineEndSizes) {
  Open(8);
  struct {
    double points;
    uint8_t code;
    // Codes 1 to 9 form three lengths by three widths: the length steps through 20.42, 40.84 and
    // 61.26 within a row, and the half width through 10.15, 20.3 and 30.45 from row to row. Both
    // are multiplied by a factor from the line width, which moves in steps: 4.4 points uses 4.2
    // and 5.9 uses 5.2.
    double length, half;
  } cases[] = {{0.75, 5, 81.68, 34.51}, {10, 9, 612.6, 304.5}, {1.5, 1, 3.1 * 20.42, 3.1 * 10.15},
               {4.4, 8, 4.2 * 40.84, 4.2 * 30.45}, {5.9, 3, 5.2 * 61.26, 5.2 * 10.15}};
  for (const auto& c : cases) {
    builder->lineWidthPoints = c.points;
    double l = 0, h = 0;
    builder->GetLineEndSize(c.code, &l, &h);
    EXPECT_NEAR(l, c.length, 1e-9) << c.points;
    EXPECT_NEAR(h, c.half, 1e-9) << c.points;
  }
}

TEST_F(Toolkit, TheFiveDecorationsAtTheEndOfAHorizontalLine) {
  Open(8);
  Shape(0, 0, 100, 100);
  const FigPoint line[2] = {{0, 0}, {1000, 0}};
  struct {
    int16_t kind;
    // Half the length, 40.84, is cut to 40, so the closed kinds are centred on the line's end,
    // from 960 to 1040. The open kind 8 has its tip on the end and reaches back by the full
    // length, 81.
    std::vector<FigPoint> want;  // turned half a turn: the frame's +x points back into the line
  } cases[] = {
      {3, {{960, 0}, {1000, -34}, {1040, 0}, {1000, 34}, {960, 0}}},
      {4, {{1040, 0}, {960, -34}, {960, 34}, {1040, 0}}},
      {7, {{1040, 0}, {960, -34}, {984, 0}, {960, 34}, {1040, 0}}},
      {8, {{919, -34}, {1000, 0}, {919, 34}}},
  };
  for (const auto& c : cases) {
    builder->endArrow = c.kind;
    ASSERT_EQ(builder->BuildLineEndShape(1, 0, line, 2, 81.68, 34.51), 1);
    std::vector<FigPoint> got(builder->writer->points, builder->writer->points + builder->writer->pointCount);
    EXPECT_EQ(got, c.want) << c.kind;
    EXPECT_EQ(builder->writer->closure, 2u);
  }
  // The oval is not turned: its long radius lies along x whatever the line does.
  const FigPoint down[2] = {{0, 0}, {0, 1000}};
  builder->startArrow = 2;
  ASSERT_EQ(builder->BuildLineEndShape(0, 0, down, 2, 81.68, 34.51), 1);
  ASSERT_GT(builder->writer->pointCount, 8u);
  EXPECT_EQ(builder->writer->points[0], (FigPoint{40, 0}));
  // Open arrowheads carry the values 1, 1 only with the line on.
  builder->endArrow = 8;
  builder->lineOn = 1;
  builder->BuildLineEndShape(1, 0, line, 2, 81.68, 34.51);
  ASSERT_EQ(builder->writer->endFlagCount, 2u);
  EXPECT_EQ(builder->writer->endFlags[0], 1);
  EXPECT_EQ(builder->writer->endFlags[1], 1);
  builder->lineOn = 0;
  builder->BuildLineEndShape(1, 0, line, 2, 81.68, 34.51);
  EXPECT_EQ(builder->writer->endFlagCount, 0u);
  // Bezier lists take the point three places away.
  const FigPoint bezier[4] = {{0, 0}, {0, 500}, {500, 500}, {1000, 0}};
  builder->startArrow = 4;
  // The direction is taken from point 3, the far anchor, and not from the control point next to
  // the end. Using (0, 500) would turn the frame a quarter.
  builder->BuildLineEndShape(0, 2, bezier, 4, 81.68, 34.51);
  EXPECT_EQ(builder->writer->points[1], (FigPoint{40, 34}));  // towards (1000, 0): the frame is not turned
}

TEST_F(Toolkit, DecorationsInAndOutOfFillGroups) {
  Open(8);
  Shape(0, 0, 100, 100);
  FigPoint line[2] = {{0, 0}, {1000, 0}};
  builder->endArrow = 4;
  builder->endArrowSize = 5;
  builder->lineWidthPoints = 0.75;
  builder->lineOn = 1;
  ASSERT_EQ(builder->EmitLineEnds(line, 2, 1, 0), 1);
  builder->lineOn = 0;
  ASSERT_EQ(builder->EmitLineEnds(line, 2, 1, 0), 1);
  builder->endArrow = 9;  // no such decoration: no points, the emit fails
  EXPECT_EQ(builder->EmitLineEnds(line, 2, 1, 0), 0);
  // The failed decoration must leave no record behind, so the two successful ones are all there
  // is.
  auto r = Records();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(U16(r[0], 2), 0x600A);
  EXPECT_EQ(U16(r[1], 2), 0x6006);
  // Decorations widen the drawing bounds: the line ends at 1000 and the triangle reaches 40 beyond
  // it.
  EXPECT_EQ(builder->drawingBounds.maxX, 1040);
}

TEST_F(Toolkit, PresentationArrowHeadsFromTheirTables) {
  Open(7);
  Shape(0, 0, 1000, 0);
  // BuildArrowHead reads converted bounds when it gets no point list, so the conversion has to
  // come before the calls and before e is taken.
  builder->ConvertShapeCoordinates();
  const FigPoint e{builder->bounds.left, builder->bounds.top};
  struct {
    int16_t kind;
    std::vector<FigPoint> offsets;
  } cases[] = {{5, {{0, 0}, {200, 60}, {200, 0}, {200, -60}, {0, 0}}},
               {1, {{0, 0}, {200, 60}, {180, 0}, {200, -60}, {0, 0}}},
               {3, {{0, 60}, {60, 0}, {0, -60}, {-60, 0}, {0, 60}}}};
  for (const auto& c : cases) {
    builder->startArrow = c.kind;
    ASSERT_EQ(builder->BuildArrowHead(0, 0, nullptr, 0), 1);
    ASSERT_EQ(builder->writer->pointCount, 5u) << c.kind;
    for (size_t i = 0; i < 5; ++i)
      EXPECT_EQ(builder->writer->points[i], (FigPoint{e.x + c.offsets[i].x, e.y + c.offsets[i].y})) << c.kind;
  }
  // The head is filled in the line's colour, and the builder's fill colour is left that way after
  // the call.
  EXPECT_EQ(builder->fillColour, builder->lineColour);
  // At the end the head turns back into the line; the oval is a flattened circle of the row's radius.
  builder->endArrow = 5;
  ASSERT_EQ(builder->BuildArrowHead(1, 0, nullptr, 0), 1);
  EXPECT_EQ(builder->writer->points[1].x, builder->bounds.right - 200);
  builder->endArrow = 2;
  ASSERT_EQ(builder->BuildArrowHead(1, 0, nullptr, 0), 1);
  ASSERT_GT(builder->writer->pointCount, 8u);
  // The oval's radius is 52, smaller than the 60 by which the other heads spread.
  EXPECT_EQ(builder->writer->points[0], (FigPoint{builder->bounds.right + 52, builder->bounds.bottom}));
}

TEST_F(Toolkit, BlockOutlinesByCode) {
  Open(8);
  Box(0, 0, 1000, 500);
  EXPECT_EQ(Outline(0), (std::vector<FigPoint>{{500, 0}, {1000, 250}, {500, 500}, {0, 250}, {500, 0}}));
  struct {
    int32_t code;
    // Counts include the closing copy of the first point.
    size_t count;
  } counts[] = {{0, 5}, {1, 4}, {2, 4}, {3, 5}, {4, 5}, {5, 7}, {6, 9}, {7, 13},
                {8, 11}, {9, 8}, {10, 8}, {11, 6}, {12, 7}, {14, 33}};
  for (const auto& c : counts) {
    Box(0, 0, 1000, 500);
    auto o = Outline(c.code);
    EXPECT_EQ(o.size(), c.count) << c.code;
    if (!o.empty()) {
      EXPECT_EQ(o.front(), o.back()) << c.code;
    }
  }
  for (int32_t code : {13, 4094}) {
    // These two outlines contain arcs, whose number of points depends on their size, so only a
    // lower limit is checked, along with closure and staying within the box.
    Box(0, 0, 1000, 500);
    auto o = Outline(code, code == 13 ? 1800 : 2700);
    ASSERT_GT(o.size(), 9u) << code;
    EXPECT_EQ(o.front(), o.back()) << code;
    for (const FigPoint& p : o) {
      EXPECT_TRUE(p.x >= 0 && p.x <= 1000 && p.y >= 0 && p.y <= 500) << code << " " << p.x << "," << p.y;
    }
    if (code == 13) {
      EXPECT_NE(std::find(o.begin(), o.end(), FigPoint{71, 500}), o.end());  // the pointer's tip
    }
  }
  Box(0, 0, 1000, 500);
  // The adjust value is a share of 21600: 5400 is a quarter of the width, 250, and 10800 is half
  // of it, 500.
  EXPECT_EQ(Outline(1, 5400)[0], (FigPoint{250, 0}));
  EXPECT_EQ(Outline(1, 10800)[0], (FigPoint{500, 0}));
  auto arrow = Outline(9, 5400);
  EXPECT_EQ(arrow[0].x, 250);
  EXPECT_EQ(arrow[3].x, 250);
  EXPECT_EQ(arrow[6].x, 250);
  EXPECT_EQ(Outline(9, 10800)[3].x, 500);
  // With no corner radius the arcs drop out altogether and only the four corners and the closing
  // point remain.
  EXPECT_EQ(Outline(4094, 0), (std::vector<FigPoint>{{0, 0}, {1000, 0}, {1000, 500}, {0, 500}, {0, 0}}));
  EXPECT_TRUE(Outline(99).empty());
  EXPECT_TRUE(Outline(15).empty());
  // A negative width keeps its sign: the outline mirrors.
  Box(1000, 0, 0, 500);
  // The half width is -500, so the point normally on the right, 500 + half, comes out at 0.
  EXPECT_EQ(Outline(0)[1], (FigPoint{0, 250}));
}

TEST_F(Toolkit, TallOctagonIsComputedWideAndTurned) {
  Open(8);
  Box(0, 0, 100, 300);
  auto o = Outline(6);
  ASSERT_EQ(o.size(), 9u);
  int32_t minX = 1 << 30, maxX = -(1 << 30), minY = 1 << 30, maxY = -(1 << 30);
  for (const FigPoint& p : o) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  // One unit of tolerance, since turning the computed points back rounds them to whole units.
  EXPECT_NEAR(minX, 0, 1);
  EXPECT_NEAR(maxX, 100, 1);
  EXPECT_NEAR(minY, 0, 1);
  EXPECT_NEAR(maxY, 300, 1);
  EXPECT_LE(builder->drawingBounds.minY, 1);
}

TEST_F(Toolkit, BlockOrientation) {
  Open(8);
  Box(0, 0, 1000, 500);
  builder->orientation = 2;
  int16_t extra = 0;
  int32_t l = 0, t = 0, r = 1000, b = 500;
  builder->NormalizeBlockOrientation(0, &extra, &l, &t, &r, &b);
  EXPECT_EQ(builder->flipFlags, 3);
  EXPECT_EQ(extra, 0);
  EXPECT_EQ(r, 1000);
  FigModelEnd(model);
  model = FigModelInit();
  Open(4);
  Box(0, 0, 1000, 500);
  builder->orientation = 4;
  builder->rotation = 1000;
  // Orientation 4 under kind 4 sets one flip and reverses the angle: 5760 - 1000 = 4760.
  // Orientation 2 under kind 8, above, sets both flips and needs no extra turn.
  builder->NormalizeBlockOrientation(0, &extra, &l, &t, &r, &b);
  EXPECT_EQ(builder->flipFlags, 1);
  EXPECT_EQ(builder->rotation, 4760);
}

TEST_F(Toolkit, LineDriverBoundsAndDecorationGroup) {
  Open(8);
  Shape(Src(0), Src(0), Src(100), Src(50));
  // 9001 / 900 is cut to 10. The bounds grow by this full width on each side, not by half of it.
  builder->lineWidth = 9001;  // 10 figure units
  ASSERT_EQ(builder->DispatchShape(20), 1);
  EXPECT_EQ(builder->drawingBounds.minX, -10);
  EXPECT_EQ(builder->drawingBounds.minY, -10);
  EXPECT_EQ(builder->drawingBounds.maxX, 110);
  EXPECT_EQ(builder->drawingBounds.maxY, 60);
  Shape(Src(0), Src(0), Src(100), Src(50));
  builder->endArrow = 4;
  builder->endArrowSize = 5;
  ASSERT_EQ(builder->DispatchShape(20), 1);
  auto r = Records();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(U16(r[0], 2), 0x6001);
  // An arrow turns the lone line record into a group, with the line first and the filled head
  // after it.
  ASSERT_EQ(U16(r[1], 2), 0x600B);
  auto m = figtest::Members(r[1]);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(U16(m[0], 2), 0x6001);
  EXPECT_EQ(U16(m[1], 2), 0x600A);
}

TEST_F(Toolkit, OpenFreeformsInPiecesOf680) {
  struct {
    int32_t count;
    // Later pieces repeat the last point of the piece before them so that the line has no gap: 680
    // + 681 + 141 = 1502 covers 1500 points with two shared.
    std::vector<uint16_t> pieces;
  } cases[] = {{1500, {680, 681, 141}}, {1360, {680, 681}}, {680, {680}}, {679, {679}}};
  for (const auto& c : cases) {
    FigModelEnd(model);
    model = FigModelInit();
    Open(8);
    Shape(0, 0, 10000, 10000);
    std::vector<FigPoint> v(static_cast<size_t>(c.count));
    // x equals the point's index, so a coordinate read back from a record tells which point it
    // was.
    for (int32_t i = 0; i < c.count; ++i) v[static_cast<size_t>(i)] = {Src(i), Src(i % 5)};
    builder->vertices = v.data();
    builder->vertexCount = c.count;
    builder->filled = 1;
    ASSERT_EQ(builder->DispatchShape(0), 1) << c.count;
    auto r = Records();
    if (c.count < 680) {
      ASSERT_EQ(r.size(), 1u);
      EXPECT_EQ(U16(r[0], 2), 0x600B);  // fill and outline
      continue;
    }
    // From 680 points up the fill is switched off, even where one piece is enough. At 679 the
    // shape still gets its fill and outline in a group.
    EXPECT_EQ(builder->filled, 0) << c.count;
    ASSERT_EQ(r.size(), c.pieces.size()) << c.count;
    for (size_t k = 0; k < r.size(); ++k) {
      EXPECT_EQ(U16(r[k], 2), 0x6006) << c.count;
      EXPECT_EQ(U16(r[k], 16), c.pieces[k]) << c.count << " piece " << k;
    }
    if (r.size() > 1) {
      EXPECT_EQ(I32(r[1], 18), 679);  // the second piece starts at the first one's last point
    }
  }
}

TEST_F(Toolkit, ClosedFreeformAndEllipseDrivers) {
  auto* spy = new SpyWriter;
  Open(8, spy);
  Shape(Src(0), Src(0), Src(100), Src(100));
  // Four points in an array of five, which leaves a place for the closing copy that the fill needs
  // and the outline record drops.
  FigPoint pts[5] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  builder->vertices = pts;
  builder->vertexCount = 4;
  builder->filled = 1;
  builder->startArrow = 4;
  builder->startArrowSize = 5;
  ASSERT_EQ(builder->EmitFilledFreeform(), 1);
  Shape(Src(0), Src(0), Src(100), Src(60));
  builder->filled = 1;
  builder->gradientOn = 1;
  builder->gradientKind = 100;
  builder->fillColour = 0x0000FF;
  builder->fillBackColour = 0x00FF00;
  builder->vertexCount = 5;  // the ellipse takes its centre alone whatever the list says
  ASSERT_EQ(builder->DispatchShape(3), 1);
  auto r = Records();
  ASSERT_EQ(r.size(), 2u);
  auto m = figtest::Members(r[0]);
  ASSERT_EQ(m.size(), 3u);  // fill, outline, start triangle
  EXPECT_EQ(U16(m[0], 2), 0x600A);
  EXPECT_EQ(U16(m[1], 2), 0x6006);
  EXPECT_EQ(U16(m[1], 16), 4);  // the outline without its closing copy
  EXPECT_EQ(U16(m[2], 2), 0x600A);
  EXPECT_EQ(U16(r[1], 2), 0x600A);
  EXPECT_EQ(figtest::U32(r[1], 36), 0x0000FFu);
  ASSERT_FALSE(spy->fillData.empty());
  // The gradient is on, yet the fill group closes with a block size of 0 and just the plain
  // colour.
  EXPECT_EQ(spy->fillData.back(), 0u);  // no gradient block on an ellipse
}

TEST_F(Toolkit, AFailedDriverClosesWhatItOpened) {
  auto* w = new figtest::RefusingWriter;
  Open(8, w);
  Shape(Src(0), Src(0), Src(100), Src(50));
  builder->endArrow = 4;
  // The refusal comes while the arrow has the driver working inside a group, so the driver must
  // close that group itself before it returns 0.
  w->refuse = true;
  EXPECT_EQ(builder->DispatchShape(20), 0);
  EXPECT_FALSE(w->GroupIsOpen());
  EXPECT_FALSE(w->FillGroupIsOpen());
  EXPECT_EQ(builder->failed, 1);
  w->refuse = false;
  Shape(Src(0), Src(0), Src(100), Src(50));
  EXPECT_EQ(builder->DispatchShape(20), 1);
}

}  // namespace

namespace {

// A writer whose next fill group end fails (the group is dropped, as the writer drops a group
// too large for a record).
class EndRefusingWriter : public figbuild::CFigureDocWriter {
 public:
  bool refuseEnd = false;
  int EndFillGroup() override {
    // The base call really closes the group first, and only then is failure reported. The flag
    // clears itself, so one refusal is followed by normal ends.
    int r = CFigureDocWriter::EndFillGroup();
    if (!refuseEnd) return r;
    refuseEnd = false;
    return 0;
  }
};

// Every filled outline step: a refused fill group end leaves no container open and the shape's
// fill colour as it was.
TEST_F(Toolkit, ARefusedFillGroupEndRestoresTheFillAndClosesWhatWasOpened) {
  struct Case {
    const char* name;
    // The lambdas capture nothing, which lets them convert to this plain function pointer. The
    // point array is ignored by the two that build their own outline.
    int (*emit)(figbuild::CFigureBuilder&, FigPoint*);
  } cases[] = {
      {"full ellipse", [](figbuild::CFigureBuilder& b, FigPoint*) { return b.EmitFullEllipse({50, 50}, 20, 10, 0, 0x0000FF); }},
      {"part circle", [](figbuild::CFigureBuilder& b, FigPoint*) { return b.EmitPartCircle({50, 50}, 20, 0, 0x0000FF); }},
      {"part polygon", [](figbuild::CFigureBuilder& b, FigPoint* p) { return b.EmitPartPolygon(p, 4, 0, 0x0000FF); }},
      {"Bezier path", [](figbuild::CFigureBuilder& b, FigPoint* p) { return b.EmitBezierPath(p, 4, 0, 0x0000FF); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* w = new EndRefusingWriter;
    Open(8, w);
    // The box must not be all zero, since PrepareFillAttributes would refuse it before the fill
    // group end under test is reached.
    Box(0, 0, 100, 100);
    builder->filled = 1;
    builder->fillColour = 0x00FF00;
    FigPoint p[4] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    w->refuseEnd = true;
    EXPECT_EQ(c.emit(*builder, p), 0);
    EXPECT_EQ(builder->fillColour, 0x00FF00u);
    EXPECT_EQ(builder->fillGroupOpen, 0);
    EXPECT_FALSE(w->FillGroupIsOpen());
    EXPECT_FALSE(w->GroupIsOpen());
    // A fresh array for the second attempt, because EmitBezierPath has already turned the control
    // points in p into offsets.
    FigPoint q[4] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    EXPECT_EQ(c.emit(*builder, q), 1);
    EXPECT_EQ(builder->fillGroupOpen, 0);
  }
}

}  // namespace
