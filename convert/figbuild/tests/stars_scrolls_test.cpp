// Stars, seals, action buttons and scrolls, read from the calls their generators make on a recording writer.
// Expected points are worked out here from the templates and tables, not taken from the code.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "figbuild/figbuilder.h"
#include "shapelog.h"

namespace {

using figbuild::CFigureBuilder;
using figbuild::FigPoint;

// A shape with its one adjust value; the calls one word each, each followed by a space.
struct Fixture : shapelog::Fixture {
  // The base class is named in the call because this overload hides its Shape. An unqualified call
  // would match this method again, since {adjust1} also initialises a plain int32_t, and would
  // recurse without end.
  void Shape(int32_t l, int32_t t, int32_t r, int32_t bt, int32_t adjust1) { shapelog::Fixture::Shape(l, t, r, bt, {adjust1}); }
  // An empty log gives an empty string, not a lone space, so an expected sequence can be built by
  // appending pieces such as "polyline " one after another.
  std::string Ops() const {
    std::string s = log->Ops();
    return s.empty() ? s : s + " ";
  }
};

// Marks an adjust value the shape does not carry. It differs from 0: a scroll given 0 is drawn as
// a plain rectangle, while a scroll given this value gets its five default figures.
constexpr int32_t kAbsent = INT_MAX;

// Cuts towards zero, so 1982.4 gives 1982 and -5378.4 gives -5378. Whether an offset is cut before
// or after it is added to a centre can change the result by one unit, so each expectation has to
// cut at the same step as the generator.
int32_t Tr(long double v) { return static_cast<int32_t>(std::trunc(v)); }
// The seals' inner-radius factor 1 - adjust / 10800, as a multiplication by its reciprocal.
long double Inner(int32_t adjust) { return adjust == 0 ? 1.0L : 1.0 - adjust * 0.00009259259259259259; }

// ---- Stars and seals.

using StarsAndSeals = Fixture;

TEST_F(StarsAndSeals, Seal4WithAnAdjustValueMovesItsInnerPointsOnTheDiagonals) {
  Shape(0, 0, 21600, 21600, 8000);
  ASSERT_EQ(b->DispatchShape(187), 1);
  auto lines = log->Of("polyline");
  ASSERT_EQ(lines.size(), 1u);
  // Thousandths of the box, clockwise from the top. Even entries are the outer points and odd
  // entries the inner ones. The rightmost value is 997, so the seal stops short of the right edge:
  // 997 * 0.001 * 21600 is cut to 21535.
  const int tx[] = {497, 585, 997, 585, 497, 408, 0, 408}, ty[] = {0, 408, 497, 585, 997, 585, 497, 408};
  std::vector<FigPoint> want;
  for (int i = 0; i < 8; ++i) want.push_back({Tr(static_cast<long double>(tx[i]) * 0.001 * 21600), Tr(static_cast<long double>(ty[i]) * 0.001 * 21600)});
  want.push_back(want[0]);
  // The factor is 1 - 8000 / 10800 = 0.2593 and the inner point's full offset is 10800 * 0.708 =
  // 7646.4, which together give 1982.4. The cut is made on this offset, before the centre is
  // added.
  int32_t d = Tr(Inner(8000) * (10800.0L * 0.708));  // 1982
  EXPECT_EQ(d, 1982);
  // Only the odd entries are replaced. The outer points keep their template places when an adjust
  // value is given, so the first point and its closing copy stay equal.
  want[1] = {10800 + d, 10800 - d}, want[3] = {10800 + d, 10800 + d};
  want[5] = {10800 - d, 10800 + d}, want[7] = {10800 - d, 10800 - d};
  EXPECT_EQ(lines[0].points, want);
  EXPECT_EQ(Ops(), "polyline ");
}

TEST_F(StarsAndSeals, Seal8AtHalfTheSizeMeetsAtTheCentre) {
  // 10800 brings the inner factor down to 0, so each inner offset is cut to 0 and the eight inner
  // points fall on the centre of the box, (3000, 3000).
  Shape(1000, 2000, 5000, 4000, 10800);
  ASSERT_EQ(b->DispatchShape(58), 1);
  auto pts = log->Of("polyline").at(0).points;
  ASSERT_EQ(pts.size(), 17u);
  for (size_t i = 1; i < 16; i += 2) EXPECT_EQ(pts[i], (FigPoint{3000, 3000})) << i;
  EXPECT_EQ(pts[16], pts[0]);
  // The outer points do not follow the centre exactly: the template's 499 thousandths of the width
  // 4000 give 1996, so the top point lies at x = 2996 and not 3000.
  EXPECT_EQ(pts[0], (FigPoint{1000 + Tr(499.0L * 0.001 * 4000), 2000}));
}

TEST_F(StarsAndSeals, InnerPointsFollowTheirDirectionsRoundTheSeal) {
  // The listed sines of the first quarter; each inner point takes the one nearest the true
  // sine and cosine of its direction, with their signs.
  const struct {
    uint32_t type;
    // One entry for each inner point of a quarter turn. Type 92 lists 6, so it has 24 inner and 24
    // outer points, and 49 with the closing copy.
    std::vector<double> sines;
  } seals[] = {{187, {0.708}},
               {58, {0.382, 0.924}},
               {59, {0.195, 0.555, 0.831, 0.98}},
               {92, {0.13, 0.382, 0.608, 0.793, 0.923, 0.991}},
               {60, {0.098, 0.29, 0.471, 0.634, 0.773, 0.881, 0.956, 0.995}}};
  // Compares sizes without sign, so the table of one quarter serves all four. The sign is put back
  // where the point is built.
  auto listed = [](const std::vector<double>& sines, double v) {
    double best = sines[0];
    for (double c : sines)
      if (std::fabs(c - std::fabs(v)) < std::fabs(best - std::fabs(v))) best = c;
    return best;
  };
  for (const auto& seal : seals) {
    // With 0 the inner points stand at their full listed radius. With 3000 the factor is 0.7222,
    // which shows that the same table is scaled.
    for (int32_t adjust : {0, 3000}) {
      // The sides differ so that a mix-up of the half width 2000 and the half height 1500 would
      // show in the points.
      Shape(0, 0, 4000, 3000, adjust);
      ASSERT_EQ(b->DispatchShape(seal.type), 1);
      auto pts = log->Of("polyline").at(0).points;
      size_t n = seal.sines.size() * 4;
      ASSERT_EQ(pts.size(), 2 * n + 1);
      for (size_t j = 0; j < n; ++j) {
        // The direction halfway between outer points j and j + 1, measured clockwise from the top
        // of the seal. For type 187, n is 4 and j = 0 gives 45 degrees.
        double a = (j + 0.5) * 2 * M_PI / n;
        double s = listed(seal.sines, std::sin(a)), c = listed(seal.sines, std::cos(a));
        // The size is cut before the sign is applied. For type 187 with adjust 3000, dx is 0.7222
        // * 1416 = 1022 and dy is 0.7222 * 1062 = 767, so inner point 0 is (3022, 733).
        int32_t dx = Tr(Inner(adjust) * (2000.0L * s)), dy = Tr(Inner(adjust) * (1500.0L * c));
        FigPoint want{2000 + (std::sin(a) > 0 ? dx : -dx), 1500 - (std::cos(a) > 0 ? dy : -dy)};
        EXPECT_EQ(pts[2 * j + 1], want) << seal.type << " inner point " << j;
      }
    }
  }
}

TEST_F(StarsAndSeals, AnAdjustBeyondTheCentreCrossesIt) {
  Shape(0, 0, 1000, 1000, 21600);  // E = -1
  ASSERT_EQ(b->DispatchShape(187), 1);
  auto pts = log->Of("polyline").at(0).points;
  // The factor is about -1 here. It is negated to give a positive distance, which the next check
  // then applies in the opposite direction from the usual one.
  int32_t d = Tr(-Inner(21600) * (500.0L * 0.708));
  EXPECT_EQ(pts[1], (FigPoint{500 - d, 500 + d}));  // the upper right point lies lower left
}

TEST_F(StarsAndSeals, StarsAndIrregularSealsIgnoreTheAdjustValue) {
  for (uint32_t type : {12u, 71u, 72u}) {
    // Each type is drawn without an adjust value and then with 4000. The second list can be read
    // at index 0 because Shape starts a new log.
    Shape(0, 0, 3000, 2000, kAbsent);
    ASSERT_EQ(b->DispatchShape(type), 1);
    auto plain = log->Of("polyline").at(0).points;
    Shape(0, 0, 3000, 2000, 4000);
    ASSERT_EQ(b->DispatchShape(type), 1);
    EXPECT_EQ(log->Of("polyline").at(0).points, plain) << type;
  }
  // A box of 1000 units makes one template thousandth equal one unit, so the expected point (614,
  // 380) is the template entry itself.
  Shape(0, 0, 1000, 1000, 4000);
  ASSERT_EQ(b->DispatchShape(12), 1);
  auto star = log->Of("polyline").at(0).points;
  ASSERT_EQ(star.size(), 11u);
  EXPECT_EQ(star[1], (FigPoint{614, 380}));
}

TEST_F(StarsAndSeals, EveryTypeClosesItsTemplateAndAOneUnitBoxTruncatesToItsLeftEdge) {
  const struct {
    uint32_t type;
    size_t points;
    int atRight;  // template points on x = 1000, the box's right edge
  } kinds[] = {{71, 25, 0}, {72, 29, 1}, {12, 11, 0}, {187, 9, 0}, {58, 17, 1}, {59, 33, 0}, {92, 49, 0}, {60, 65, 0}};
  for (const auto& k : kinds) {
    // The box is one unit wide, so an x of 0 to 999 thousandths is cut to 0 and lands on 700. Only
    // a template x of exactly 1000 reaches 701.
    Shape(700, 100, 701, 900, kAbsent);
    ASSERT_EQ(b->DispatchShape(k.type), 1) << k.type;
    auto pts = log->Of("polyline").at(0).points;
    ASSERT_EQ(pts.size(), k.points) << k.type;
    EXPECT_EQ(pts.front(), pts.back()) << k.type;
    // The closing copy is counted too, so a first point on the right edge would count twice.
    int right = 0;
    for (const auto& p : pts) {
      EXPECT_TRUE(p.x == 700 || p.x == 701) << k.type;
      right += p.x == 701;
    }
    EXPECT_EQ(right, k.atRight) << k.type;
  }
}

TEST_F(StarsAndSeals, OneFlipTurnsTheOtherWayAndLeavesTheBoundsBothFlipsExtendThem) {
  Shape(0, 0, 1000, 1000, kAbsent);
  ASSERT_EQ(b->DispatchShape(12), 1);
  auto upright = log->Of("polyline").at(0).points;

  Shape(0, 0, 1000, 1000, kAbsent);
  b->flipFlags = 1;
  // Angles here run to 5760 for a full turn, 16 to a degree, so 1440 is a quarter turn.
  b->rotation = 1440;
  ASSERT_EQ(b->DispatchShape(12), 1);
  std::vector<FigPoint> want = upright;
  // Mirror first, then turn: in the other order the result would differ. A single flip also
  // reverses the sense of the turn, which is why the angle passed next is 5760 - 1440 = 4320.
  b->MirrorX(want.data(), static_cast<int32_t>(want.size()));
  b->RotatePoints(static_cast<uint16_t>(want.size()), 5760 - 1440, 500, 500, want.data(), want.data());
  EXPECT_EQ(log->Of("polyline").at(0).points, want);
  // 0x7FFFFFFF is the starting minimum, which any drawn point would lower. Finding it unchanged
  // shows that the shape added nothing to the drawing bounds. With both flips set, below, the
  // value does change.
  EXPECT_EQ(b->drawingBounds.minX, 0x7FFFFFFF);

  Shape(0, 0, 1000, 1000, kAbsent);
  b->flipFlags = 3;
  b->rotation = 1440;
  ASSERT_EQ(b->DispatchShape(12), 1);
  EXPECT_NE(b->drawingBounds.minX, 0x7FFFFFFF);
}

TEST_F(StarsAndSeals, AFilledSealIsAFillGroupAndARefusalClosesIt) {
  Shape(0, 0, 1000, 1000, kAbsent);
  Fill(0x336699);
  ASSERT_EQ(b->DispatchShape(59), 1);
  EXPECT_EQ(Ops(), "fill polyline endfill ");
  EXPECT_EQ(log->entries.back().color, 0x336699u);

  Shape(0, 0, 1000, 1000, kAbsent);
  Fill(0x336699);
  // The count starts at 0, so the first drawing call, inside the fill group that is already open,
  // is the one refused.
  log->refuseAt = 0;
  EXPECT_EQ(b->DispatchShape(59), 0);
  EXPECT_FALSE(log->fill);
  // A refused seal returns 0 without setting the builder's failed mark, unlike a refused action
  // button. The star that follows is dispatched without a new Shape call, so it runs on the state
  // the refusal left behind.
  EXPECT_EQ(b->failed, 0);
  EXPECT_EQ(b->DispatchShape(12), 1);
}

// ---- Scrolls.

using Scrolls = Fixture;

using shapelog::Absolute;

TEST_F(Scrolls, TheAdjustValueChoosesTheVariant) {
  // An adjust value of 0 selects the plain rectangle: one closed polyline of five points with no
  // group around it.
  Shape(0, 0, 1000, 2000, 0);
  ASSERT_EQ(b->DispatchShape(97), 1);
  EXPECT_EQ(Ops(), "polyline ");
  EXPECT_EQ(log->entries[0].points, (std::vector<FigPoint>{{0, 0}, {1000, 0}, {1000, 2000}, {0, 2000}, {0, 0}}));
  Shape(0, 0, 1000, 2000, 0);
  Fill(0x808080);
  ASSERT_EQ(b->DispatchShape(98), 1);
  EXPECT_EQ(Ops(), "fill polyline endfill ");

  // The sheet's start: box-relative without a value, centre-relative at 5400, halfway at 2700.
  const struct {
    int32_t adjust;
    // The cases work out to (18878, 2700), (16178, 5422) and (18889, 2711). The last starts from
    // the 5400 position and goes half the way to the corner (21600, 0): 16178 + 2711 and 5422 -
    // 2711.
    FigPoint start;
  } cases[] = {{kAbsent, {Tr(.874 * 21600), Tr(.125 * 21600)}},
               {5400, {10800 + Tr(.498 * 10800), 10800 - Tr(.498 * 10800)}},
               {2700, {16178 + Tr((21600 - 16178) * .5), 5422 + Tr((0 - 5422) * .5)}}};
  for (const auto& c : cases) {
    Shape(0, 0, 21600, 21600, c.adjust);
    ASSERT_EQ(b->DispatchShape(97), 1);
    auto beziers = log->Of("bezier");
    ASSERT_EQ(beziers.size(), 5u);
    // Figure 3, at index 2, is the sheet. Its first point is an anchor, which is stored as a page
    // position, so it can be compared without passing the list through Absolute.
    EXPECT_EQ(beziers[2].points.front(), c.start) << c.adjust;
  }
}

TEST_F(Scrolls, FiveFiguresInOneGroupTheSheetClosedOnItsStart) {
  for (uint32_t type : {97u, 98u}) {
    // Each count is three points for a curve plus the starting anchor: 19 is six curves, 13 four,
    // 34 eleven and 16 five. The two types differ in that their second and fourth figures change
    // places.
    const std::vector<size_t> counts = type == 97 ? std::vector<size_t>{19, 13, 34, 16, 19}
                                                  : std::vector<size_t>{19, 16, 34, 13, 19};
    // 9000 and -500 lie outside the range 0 to 5400 and must still give five closed figures. 0 is
    // left out because it draws the rectangle.
    for (int32_t adjust : {kAbsent, 5400, 2700, 1000, 9000, -500}) {
      Shape(-3000, 500, 4000, 9000, adjust);
      ASSERT_EQ(b->DispatchShape(type), 1);
      EXPECT_EQ(Ops(), "group bezier bezier bezier bezier bezier endgroup ");
      auto beziers = log->Of("bezier");
      for (size_t i = 0; i < 5; ++i) {
        ASSERT_EQ(beziers[i].points.size(), counts[i]) << type << " " << i;
        auto abs = Absolute(beziers[i].points);
        EXPECT_EQ(abs.front(), abs.back()) << type << " figure " << i + 1 << " adjust " << adjust;
        // Without a fill the roll ends are not darkened, so the five figures carry one colour.
        EXPECT_EQ(beziers[i].color, 0x111111u);
      }
    }
  }
}

// The box of 1000 units makes template thousandths equal to coordinates. A curve's first control
// point is an offset from the anchor before it and the second from the anchor after it: (0, 35)
// means (249, 97), and (35, 0) means (221, 125). The closing straight side is also a curve, whose
// offsets of 63 and -63 each reach the opposite end.
TEST_F(Scrolls, TheDefaultEndOfTheTopRoll) {
  Shape(0, 0, 1000, 1000, kAbsent);
  ASSERT_EQ(b->DispatchShape(97), 1);
  // start (249,62); arcs to (186,125) via (249,125), to (156,94) via (156,125), to (186,62)
  // via (156,62); a line back; control points relative to their anchors.
  std::vector<FigPoint> want = {{249, 62}, {0, 35},   {35, 0},  {186, 125}, {-17, 0}, {0, 17},  {156, 94},
                                {0, -18},  {-17, 0}, {186, 62}, {63, 0},   {-63, 0}, {249, 62}};
  EXPECT_EQ(log->Of("bezier").at(1).points, want);
}

TEST_F(Scrolls, FilledFiguresAreFillGroupsTheRollEndsDarker) {
  for (uint32_t type : {97u, 98u}) {
    Shape(0, 0, 21600, 21600, 5400);
    Fill(0x802010);
    ASSERT_EQ(b->DispatchShape(type), 1);
    std::string want = "group ";
    for (int i = 0; i < 5; ++i) want += "fill bezier endfill ";
    EXPECT_EQ(Ops(), want + "endgroup ");
    auto ends = log->Of("endfill");
    ASSERT_EQ(ends.size(), 5u);
    // Indices of the two figures drawn darker: figures 2 and 5 for type 97, figures 1 and 4 for
    // type 98.
    std::vector<int> dark = type == 97 ? std::vector<int>{1, 4} : std::vector<int>{0, 3};
    for (int i = 0; i < 5; ++i) {
      bool d = i == dark[0] || i == dark[1];
      // Two steps of 17 down for each channel: 0x80 becomes 0x5E, while 0x20 and 0x10 would fall
      // below zero and stop at 0.
      EXPECT_EQ(ends[i].color, d ? 0x5E0000u : 0x802010u) << type << " figure " << i + 1;
    }
    EXPECT_EQ(b->fillColour, 0x802010u);
  }
}

TEST_F(Scrolls, TheVerticalBlendAt5400DiffersOnlyWhereItReadsTheLowerRow) {
  Shape(0, 0, 21600, 21600, 5400);
  // Both generators are called directly, since DispatchShape would pick just one of them for the
  // value 5400.
  ASSERT_EQ(b->EmitVerticalScrollAt5400(), 1);
  auto at = log->Of("bezier");
  Shape(0, 0, 21600, 21600, 5400);
  ASSERT_EQ(b->EmitVerticalScrollBlend(), 1);
  auto blend = log->Of("bezier");
  ASSERT_EQ(at.size(), 5u);
  ASSERT_EQ(blend.size(), 5u);
  // Point indices, by figure, at which the two generators give a different y. The x values agree
  // throughout.
  const std::vector<std::vector<size_t>> differing = {{}, {}, {11, 12, 14}, {1, 3, 4, 5, 6, 7, 8}, {}};
  for (size_t f = 0; f < 5; ++f) {
    // The lists are made absolute first. A moved anchor changes the relative offsets of its
    // control points, so raw lists would report differences at points that have not moved.
    auto a = Absolute(at[f].points), c = Absolute(blend[f].points);
    for (size_t i = 0; i < a.size(); ++i) {
      bool differs = std::find(differing[f].begin(), differing[f].end(), i) != differing[f].end();
      EXPECT_EQ(a[i].x, c[i].x) << f << " " << i;
      EXPECT_EQ(a[i].y != c[i].y, differs) << "figure " << f + 1 << " point " << i;
    }
  }
  // The two rows differ by .004 of the half height, about 43 units, so a mix-up of the rows cannot
  // be hidden by the cut to whole units.
  EXPECT_EQ(Absolute(blend[2].points)[12].y, 10800 + Tr(.749 * 10800));
  EXPECT_EQ(Absolute(at[2].points)[12].y, 10800 + Tr(.745 * 10800));
}

TEST_F(Scrolls, TheHorizontalBlendMovesTheTopEdgeToo) {
  Shape(0, 100, 21600, 21700, 2700);
  b->centreY = 10800;  // converted apart from the bounds, one row above their middle
  ASSERT_EQ(b->DispatchShape(98), 1);
  auto first = Absolute(log->Of("bezier").at(0).points);
  // The x starts from 10800 + 8110 = 18910 and goes half the way to the right edge, to 20255. The
  // y starts from the centre's own top, 10800 - 10800 = 0, and goes half the way to the bounds'
  // top at 100, which gives 50.
  int32_t r = 10800 + Tr(.751 * 10800);
  EXPECT_EQ(first[0], (FigPoint{r + Tr((21600 - r) * .5), 0 + Tr((100 - 0) * .5)}));
}

TEST_F(Scrolls, FlipsAndRotation) {
  Shape(0, 0, 1000, 1000, 5400);
  ASSERT_EQ(b->DispatchShape(98), 1);
  auto upright = log->Of("bezier").at(2).points;
  Shape(0, 0, 1000, 1000, 5400);
  b->flipFlags = 2;
  b->rotation = 960;
  ASSERT_EQ(b->DispatchShape(98), 1);
  // Mirroring and turning work on page positions, so the offsets are resolved before either is
  // applied to the upright copy.
  auto want = Absolute(upright);
  b->MirrorY(want.data(), static_cast<int32_t>(want.size()));
  // 960 is 60 degrees, and the single flip reverses it to 4800.
  b->RotatePoints(static_cast<uint16_t>(want.size()), 5760 - 960, 500, 500, want.data(), want.data());
  EXPECT_EQ(Absolute(log->Of("bezier").at(2).points), want);
  EXPECT_EQ(b->drawingBounds.maxX, INT32_MIN);

  Shape(0, 0, 1000, 1000, 5400);
  b->flipFlags = 3;
  b->rotation = 960;
  ASSERT_EQ(b->DispatchShape(98), 1);
  EXPECT_NE(b->drawingBounds.maxX, INT32_MIN);
}

TEST_F(Scrolls, ARefusedFigureClosesTheGroupKeepsTheColourAndTheNextShapeIsDrawn) {
  for (int filled : {0, 1}) {
    for (uint32_t type : {97u, 98u}) {
      for (int refused : {1, 2, 4}) {  // figure 2 or 5 is one darkened, figure 3 is not
        Shape(0, 0, 21600, 21600, 2700);
        if (filled) Fill(0x404040);
        // Refusals count from 0, so 1, 2 and 4 stand for figures 2, 3 and 5.
        log->refuseAt = refused;
        EXPECT_EQ(b->DispatchShape(type), 0);
        EXPECT_FALSE(log->group) << type;
        EXPECT_FALSE(log->fill) << type;
        // The colour has to come back even when the refused figure was being drawn in its darker
        // shade.
        EXPECT_EQ(b->fillColour, filled ? 0x404040u : 0u);
        EXPECT_EQ(b->outerGroupOpen, 0);
        EXPECT_EQ(b->fillGroupOpen, 0);
        // The log is cleared by hand and Shape is not called, so the second attempt depends on
        // what the failed one left in the builder.
        log->entries.clear();
        EXPECT_EQ(b->DispatchShape(type), 1);
        EXPECT_EQ(log->Of("bezier").size(), 5u);
      }
    }
  }
}

TEST_F(Scrolls, ARefusedGroupDrawsNothing) {
  Shape(0, 0, 1000, 1000, kAbsent);
  log->group = true;  // a group someone else left open
  // With a group already open the scroll cannot open its own. It must give up before the first
  // figure, or the five figures would land in the foreign group.
  EXPECT_EQ(b->EmitVerticalScroll(), 0);
  EXPECT_TRUE(log->entries.empty());
}

// ---- Action buttons.

using ActionButtons = Fixture;

TEST_F(ActionButtons, ABlankButtonWithoutBevelIsOneRectangle) {
  for (int filled : {0, 1}) {
    Shape(0, 0, 2000, 1000, 0);
    if (filled) Fill(0x808080);
    ASSERT_EQ(b->DispatchShape(189), 1);
    // A single face needs no enclosing group. Any icon or bevel adds more parts and brings the
    // group in.
    EXPECT_EQ(Ops(), filled ? "fill polygon endfill " : "polygon ");
    EXPECT_EQ(log->Of("polygon").at(0).points,
              (std::vector<FigPoint>{{0, 0}, {2000, 0}, {2000, 1000}, {0, 1000}, {0, 0}}));
  }
}

TEST_F(ActionButtons, EveryButtonHasItsFacesAndIconParts) {
  // Point counts of the icon's polygons, "e" for a circle, "l" for a line.
  const std::vector<std::string> icons = {"",    "4 5 5 5", "81 e", "e e 11", "4", "4",
                                          "5 4", "5 4",     "60",   "6 4",    "7 l l l", "20"};
  for (int32_t bevel : {0, 1350}) {
    for (int filled : {0, 1}) {
      for (uint32_t type = 189; type <= 200; ++type) {
        Shape(0, 0, 21600, 21600, bevel);
        if (filled) Fill(0x808080);
        ASSERT_EQ(b->DispatchShape(type), 1) << type;
        // Type 189 has no icon, so without a bevel it is the one combination that goes out without
        // a group.
        bool flat = type == 189 && bevel == 0;
        std::string want = flat ? "" : "group ";
        // A bevel gives four sloping sides and then the front; without one there is the front
        // alone.
        int faces = bevel ? 5 : 1;
        for (int i = 0; i < faces; ++i) want += filled ? "fill polygon endfill " : "polygon ";
        std::string parts = icons[type - 189], got;
        for (size_t at = 0; at < parts.size();) {
          // The last part has no space after it, so find returns npos and the part runs to the end
          // of the string. An empty entry skips the loop. For example, "e e 11" gives two ellipses
          // and a polygon of 11 points.
          size_t end = parts.find(' ', at);
          std::string part = parts.substr(at, end == std::string::npos ? std::string::npos : end - at);
          at = end == std::string::npos ? parts.size() : end + 1;
          std::string op = part == "e" ? "ellipse" : part == "l" ? "line" : "polygon";
          // Lines enclose no area and so get no fill group, even on a filled button.
          want += (filled && op != "line") ? "fill " + op + " endfill " : op + " ";
        }
        EXPECT_EQ(Ops(), want + (flat ? "" : "endgroup ")) << type << " bevel " << bevel;
        // The icon's polygon sizes, after the faces.
        auto polygons = log->Of("polygon");
        std::string sizes;
        // The faces are polygons too and come first in the log, so the icon's own polygons start
        // at index faces.
        for (size_t i = faces; i < polygons.size(); ++i) sizes += std::to_string(polygons[i].points.size()) + " ";
        std::string wantSizes;
        for (size_t at = 0; at < parts.size();) {
          size_t end = parts.find(' ', at);
          std::string part = parts.substr(at, end == std::string::npos ? std::string::npos : end - at);
          at = end == std::string::npos ? parts.size() : end + 1;
          if (part != "e" && part != "l") wantSizes += part + " ";
        }
        EXPECT_EQ(sizes, wantSizes) << type;
      }
    }
  }
}

TEST_F(ActionButtons, BevelFacesAreShadedPlainFillsAndTheFrontKeepsTheEffects) {
  Shape(0, 0, 21600, 21600, 1350);
  Fill(0x808080);
  b->fillFlags = 0x24C;
  ASSERT_EQ(b->DispatchShape(192), 1);  // information
  auto polygons = log->Of("polygon");
  EXPECT_EQ(polygons[0].points, (std::vector<FigPoint>{{0, 0}, {1350, 1350}, {20250, 1350}, {21600, 0}, {0, 0}}));
  EXPECT_EQ(polygons[4].points,
            (std::vector<FigPoint>{{1350, 1350}, {20250, 1350}, {20250, 20250}, {1350, 20250}, {1350, 1350}}));
  auto ends = log->Of("endfill");
  // Steps of 17 from 0x80: the top side goes up one, then four down, two down and two up, and the
  // front keeps the shape's colour.
  const uint32_t shades[] = {0x919191, 0x3C3C3C, 0x5E5E5E, 0xA2A2A2, 0x808080};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ends[i].color, shades[i]) << i;
    // The bits in 0x0FFC hold the fill effects. They are cleared for the sloping sides and come
    // back for the front, the last face.
    EXPECT_EQ(ends[i].fillFlags & 0x0FFC, i == 4 ? 0x24C & 0x0FFC : 0) << i;
  }
  EXPECT_EQ(ends[5].color, 0x3C3C3Cu);  // the icon's circle, darkened 4 steps
  EXPECT_EQ(ends[5].fillFlags & 0x0FFC, 0);
  EXPECT_EQ(ends[6].color, 0xA2A2A2u);  // its dot, lightened 2
  EXPECT_EQ(b->fillFlags, 0x24C);
  EXPECT_EQ(b->fillColour, 0x808080u);

  // Without bevel the front face still carries them.
  Shape(0, 0, 21600, 21600, 0);
  Fill(0x808080);
  b->fillFlags = 0x24C;
  ASSERT_EQ(b->DispatchShape(193), 1);
  EXPECT_EQ(log->Of("endfill").at(0).fillFlags & 0x0FFC, 0x24C & 0x0FFC);
}

TEST_F(ActionButtons, TheIconIsSizedFromTheShorterSideAndMirroredByOneFlip) {
  Shape(0, 0, 21600, 21600, 1350);
  ASSERT_EQ(b->DispatchShape(193), 1);  // forward: s = 21600 - 2700 - 5400
  // s is 13500, so the icon reaches 6750 from the centre at 10800, from 4050 to 17550.
  EXPECT_EQ(log->Of("polygon").back().points,
            (std::vector<FigPoint>{{17550, 10800}, {4050, 4050}, {4050, 17550}, {17550, 10800}}));

  Shape(0, 0, 1000, 4000, 0);  // tall: s = 1000 - 250 from the width
  b->flipFlags = 1;
  ASSERT_EQ(b->DispatchShape(193), 1);
  // s is 750, half of it 375, about (500, 2000). The triangle covers the same area either way up,
  // so the flip shows in the order of the points: the second one is now the lower corner.
  EXPECT_EQ(log->Of("polygon").back().points,
            (std::vector<FigPoint>{{875, 2000}, {125, 2375}, {125, 1625}, {875, 2000}}));
  Shape(0, 0, 4000, 1000, 0);  // wide and flipped: sized from the height, mirrored left to right
  b->flipFlags = 2;
  ASSERT_EQ(b->DispatchShape(193), 1);
  EXPECT_EQ(log->Of("polygon").back().points,
            (std::vector<FigPoint>{{1625, 500}, {2375, 125}, {2375, 875}, {1625, 500}}));
}

TEST_F(ActionButtons, TheHomeIconFromItsFractions) {
  Shape(0, 0, 21600, 21600, 1350);  // icon half size 6750 about (10800, 10800)
  ASSERT_EQ(b->DispatchShape(190), 1);
  auto polygons = log->Of("polygon");
  ASSERT_EQ(polygons.size(), 9u);
  using P = std::vector<FigPoint>;
  // Here the cut comes after the offset is added to the centre: 10800 - .875 * 6750 = 4893.75
  // gives 4893, the top of the second part. Cutting the offset first would give 4894.
  EXPECT_EQ(polygons[5].points, (P{{10800, 4050}, {17550, 10800}, {4050, 10800}, {10800, 4050}}));
  EXPECT_EQ(polygons[6].points, (P{{13331, 4893}, {15018, 4893}, {15018, 8268}, {13331, 6581}, {13331, 4893}}));
  EXPECT_EQ(polygons[7].points, (P{{5737, 10800}, {15862, 10800}, {15862, 17550}, {5737, 17550}, {5737, 10800}}));
  EXPECT_EQ(polygons[8].points, (P{{9956, 14175}, {11643, 14175}, {11643, 17550}, {9956, 17550}, {9956, 14175}}));
}

TEST_F(ActionButtons, TheButtonTurnsWithTheShapeAndLeavesTheDrawingBounds) {
  Shape(0, 0, 2000, 1000, 1350);
  b->rotation = 1440;
  ASSERT_EQ(b->DispatchShape(193), 1);
  auto polygons = log->Of("polygon");
  ASSERT_EQ(polygons.size(), 6u);
  double bevel = 1350 * (1000 / 21600.0);  // the square bevel takes the smaller side
  int32_t d = Tr(bevel);
  // The bevel is 62.5 and d is 62, but the far edges are taken from the uncut value: 2000 - 62.5
  // gives 1937, where 2000 - d would give 1938.
  std::vector<FigPoint> front = {{d, d}, {Tr(2000 - bevel), d}, {Tr(2000 - bevel), Tr(1000 - bevel)},
                                 {d, Tr(1000 - bevel)}, {d, d}};
  b->RotatePoints(5, 1440, 1000, 500, front.data(), front.data());
  EXPECT_EQ(polygons[4].points, front);
  EXPECT_EQ(b->drawingBounds.minX, 0x7FFFFFFF);
}

TEST_F(ActionButtons, ARefusedFaceClosesTheButtonAndKeepsTheFill) {
  // Calls 0 to 4 are the faces and 5 and 6 the two parts of this icon. The cases cover the first
  // side, a middle side, the front and the last icon part.
  for (int refused : {0, 2, 4, 6}) {
    Shape(0, 0, 21600, 21600, 1350);
    Fill(0x808080);
    b->fillFlags = 0x24C;
    log->refuseAt = refused;
    EXPECT_EQ(b->DispatchShape(198), 0) << refused;
    // The failed mark stays set, yet the same button is drawn on the next call without a new
    // Shape.
    EXPECT_EQ(b->failed, 1);
    EXPECT_FALSE(log->group);
    EXPECT_FALSE(log->fill);
    EXPECT_EQ(b->fillColour, 0x808080u);
    EXPECT_EQ(b->fillFlags, 0x24C);
    log->entries.clear();
    EXPECT_EQ(b->DispatchShape(198), 1);
  }
}

}  // namespace
