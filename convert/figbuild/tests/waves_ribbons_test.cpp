// Waves and ribbons, read from the calls their generators make on a logging writer. The expected
// outlines are worked out here from the shapes' tables, kept below in their own notation: the
// column tables of the waves, and for the ribbons the outlines "(fx, fy) s (..) qv (..)
// c(a, b; d, e) (..)" and the extremes' "A1, A2 x = CX - 0.749*HW; ..." lists.
#include <gtest/gtest.h>

#include <climits>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "figbuild/figbuilder.h"
#include "figbuild/shapereader.h"
#include "officeart.h"
#include "shapelog.h"
#include "pel/testing.h"

namespace {

using figbuild::CFigureBuilder;
using figbuild::FigPoint;
using Points = std::vector<FigPoint>;
// Stands for an adjust value the shape doesn't carry. Shape writes it into every slot it isn't
// given, and the expected-value code below tests for it before doing arithmetic. It is the largest
// int, so adding anything positive to it as a signed number would overflow.
constexpr int32_t kAbsent = INT_MAX;

using shapelog::Entry;
using shapelog::Log;
using shapelog::Absolute;
using shapelog::Tr;

// ---- The box quantities, as the generators derive them from a box in figure space.
struct Box {
  // The halves are integer divisions, so an odd box has two different edges. The fixture's box,
  // -7001 to 5000, has W 12001, HW 6000 and CX -2001 / 2 = -1000, which puts CX - HW at -7000, one
  // unit inside l. A formula that uses the wrong one of the two shows up as a difference of one.
  int32_t l, t, r, b;
  int32_t W() const { return std::abs(r - l); }
  int32_t H() const { return std::abs(b - t); }
  int32_t HW() const { return W() / 2; }
  int32_t HH() const { return H() / 2; }
  int32_t CX() const { return (l + r) / 2; }
  int32_t CY() const { return (t + b) / 2; }
};

// Fixture behind all the TEST_F suites here; Waves, Ribbons and CurvedUpRibbon are aliases of it.
// A test sets box if it needs another one, calls Shape, then changes fill, flips or rotation on
// the builder, draws, and reads the calls back from log.
struct Shapes : ::testing::Test {
  // Borrowed: the builder owns the writer through its unique_ptr, so the pointer is good only
  // until the next Shape call replaces the builder.
  Log* log = nullptr;
  std::unique_ptr<CFigureBuilder> builder;
  Box box{-7001, -3000, 5000, 4003};

  // Starts from a new writer and a new builder, so nothing drawn or set before survives. Slots
  // past the end of the list stay absent, and kAbsent may also be passed to leave a gap, as in
  // {kAbsent, 16200, 5000}. The list is copied without a bounds check; the tests here pass at most
  // three values.
  void Shape(std::vector<int32_t> adjust = {}) {
    log = new Log;
    builder = std::make_unique<CFigureBuilder>(std::unique_ptr<figbuild::CFigureWriter>(log));
    auto& b = *builder;
    b.sourceKind = 0;  // the box is already in figure space
    b.bounds = {box.l, box.t, box.r, box.b};
    b.centreX = box.CX();
    b.centreY = box.CY();
    b.lineOn = 1;
    b.lineColour = 0x102030;
    for (auto& a : b.adjust) a = kAbsent;
    for (size_t i = 0; i < adjust.size(); ++i) b.adjust[i] = adjust[i];
    // An empty rectangle, with the minimum at the largest int and the maximum at the smallest. The
    // flip tests rely on it: minX still at INT32_MAX means that drawing did not extend the bounds.
    b.drawingBounds = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  }
  // Call it after Shape, which would otherwise throw the fill away together with the old builder.
  void Fill(uint32_t colour) {
    builder->filled = 1;
    builder->fillColour = colour;
  }
  // The outlines as drawn: control points back to absolute.
  std::vector<Points> Drawn() const {
    std::vector<Points> out;
    // Entries come in call order, so for a ribbon element o - 1 is outline o. Group and fill
    // entries are passed over. Polyline points are taken as they are, while bezier points go
    // through Absolute first.
    for (const Entry& e : log->entries)
      if (e.op == "bezier" || e.op == "polyline") out.push_back(e.op == "bezier" ? Absolute(e.points) : e.points);
    return out;
  }
};

// Numbers each point, so that a failed comparison shows which one differs. Index 3k is anchor k
// and the two after it are the control points of the segment that leaves it.
std::string Show(const Points& p) {
  std::ostringstream s;
  for (size_t i = 0; i < p.size(); ++i) s << (i ? " " : "") << i << ":(" << p[i].x << "," << p[i].y << ")";
  return s.str();
}
// Compares the texts and not the vectors. It stays a plain EXPECT_EQ, so a caller can still append
// a message with <<.
#define EXPECT_POINTS(expected, drawn) EXPECT_EQ(Show(expected), Show(drawn))

// Splits one table row at its bars and trims the blanks. Empty cells in the middle are kept as
// empty strings, so the columns after them don't shift, and nothing is added after the closing
// bar. A segment row gives 6 cells and an anchor row 9.
std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> out;
  std::stringstream in(row);
  for (std::string cell; std::getline(in, cell, '|');) {
    size_t a = cell.find_first_not_of(' '), z = cell.find_last_not_of(' ');
    out.push_back(a == std::string::npos ? "" : cell.substr(a, z - a + 1));
  }
  return out;  // out[0] is the empty text before the first bar
}

// ==== Waves =====================================================================================

const char* const kWaveTables = R"(
| segment | k1x | k1y | k2x | k2y |
| 0 (A0 to A1) | 0.22 | 0.46 | 0.46 | 0 |
| 1 (A1 to A2) | 0.4 | 0 | 0.309 | 0.4 |
| 2 (A2 to A3) | 0.309 | 0.4 | 0.309 | 0 |
| 3 (A3 to A4) | 0.44 | 0 | 0.22 | 0.44 |
| 4 (A4 to A5) | straight | | | |
| 5 (A5 to A6) | 0.22 | 0.46 | 0.46 | 0 |
| 6 (A6 to A7) | 0.4 | 0 | 0.22 | 0.4 |
| 7 (A7 to A8) | 0.22 | 0.32 | 0.32 | 0 |
| 8 (A8 to A9) | 0.46 | 0 | 0.22 | 0.46 |
| 9 (A9 to A10) | straight | | | |
| anchor | x default | x shift 8640 | x shift 12960 | y default | y height 4459 | below | above |
| A0, A10 | x(0) | L(.603) | XL | y(.132) | U(.585) | 0.85 | 12960 |
| A1 | x(.214) | L(.254) | L(.654) | y(0) | YU | 0.9 | 0.4 |
| A2 | x(.5) | R(.207) | L(.2) | y(.132) | U(.585) | 1.0 | 1.0 |
| A3 | x(.786) | R(.654) | R(.254) | y(.265) | U(.162) | 1.1 | 1.6 |
| A4 | x(1) | XR | R(.6) | y(.132) | U(.581) | 8640 | 2.0 |
| A5 | x(1) | R(.603) | XR | y(.865) | D(.585) | 0.85 | 12960 |
| A6 | x(.786) | R(.254) | R(.654) | y(1) | YD | 0.9 | 0.4 |
| A7 | x(.5) | L(.207) | R(.196) | y(.865) | D(.585) | 1.0 | 1.0 |
| A8 | x(.214) | L(.654) | L(.254) | y(.732) | D(.162) | 1.1 | 1.6 |
| A9 | x(0) | XL | L(.6) | y(.865) | D(.581) | 8640 | 2.0 |
)";

// Segments 8 and 17, the right and left sides of the shape, have no row here. WaveModel::Expected
// treats a segment without a row as straight, so leaving one out by mistake would not be reported
// as an error.
const char* const kDoubleWaveTables = R"(
| segments | k1x | k1y | k2x | k2y |
| 0 and 4 | 0.22 | 0.46 | 0.46 | 0 |
| 1 and 5 | 0.4 | 0 | 0.309 | 0.4 |
| 2 and 6 | 0.309 | 0.4 | 0.309 | 0 |
| 3 and 7 | 0.44 | 0 | 0.22 | 0.44, but 0.4 when the y coordinates come from the height-2229 template or its blend |
| 9 and 13 | 0.22 | 0.46 | 0.46 | 0 |
| 10 and 14 | 0.4 | 0 | 0.22 | 0.4 |
| 11 and 15 | 0.22 | 0.32 | 0.32 | 0 |
| 12 and 16 | 0.46 | 0 | 0.22 | 0.46 |
| anchor | x default | x shift 8640 | x shift 12960 | y default | y height 2229 | below | above |
| A0, A18 | x(0) | L(.6) | XL | y(.066) | U(.789) | 0.62 | 12960 |
| A1 | x(.103) | L(.435) | L(.835) | y(0) | YU | 0.7 | 0.3 |
| A2 | x(.252) | L(.2) | L(.6) | y(.066) | U(.789) | 0.8 | 0.6 |
| A3 | x(.389) | R(.035) | L(.364) | y(.132) | U(.579) | 0.9 | 0.8 |
| A4 | x(.5) | R(.2) | L(.2) | y(.066) | U(.789) | 1.0 | 1.0 |
| A5 | x(.604) | R(.364) | L(.035) | y(0) | YU | 1.1 | 1.2 |
| A6 | x(.751) | R(.6) | R(.2) | y(.066) | U(.789) | 1.2 | 1.5 |
| A7 | x(.888) | R(.835) | R(.435) | y(.132) | U(.579) | 1.2 | 1.4 |
| A8 | x(.999) | XR | R(.6) | y(.069) | U(.789) | 8640 | 2.0 |
| A9 | x(.999) | R(.6) | XR | y(.933) | D(.789) | 0.62 | 12960 |
| A10 | x(.894) | R(.435) | R(.835) | y(1) | YD | 0.7 | 0.4 |
| A11 | x(.747) | R(.2) | R(.6) | y(.933) | D(.789) | 0.8 | 0.7 |
| A12 | x(.606) | L(.035) | R(.364) | y(.867) | D(.579) | 0.9 | 0.8 |
| A13 | x(.5) | L(.2) | R(.2) | y(.933) | D(.789) | 1.0 | 1.0 |
| A14 | x(.395) | L(.364) | R(.035) | y(1) | YD | 1.1 | 1.0 |
| A15 | x(.248) | L(.6) | L(.2) | y(.931) | D(.789) | 1.25 | 1.6 |
| A16 | x(.105) | L(.835) | L(.435) | y(.867) | D(.579) | 1.3 | 1.4 |
| A17 | x(0) | XL | L(.6) | y(.933) | D(.785) | 8640 | 2.0 |
)";

// One wave's table in parsed form, and the outline worked out from it. The maps hold whole rows,
// so in an anchor row cells 2 to 4 are the x columns, 5 and 6 the y columns, 7 and 8 the shift
// factors below and above 10800; in a segment row cells 2 to 5 are the weights.
struct WaveModel {
  int anchors = 0;  // with the repeated first one
  // Taken from the heading of the y height column, 4459 or 2229. At this value of adjust value 1
  // the column applies unblended.
  int32_t maxHeight = 0;
  std::map<int, std::vector<std::string>> rows;  // anchor -> its cells
  std::map<int, std::vector<std::string>> segs;  // segment -> k1x k1y k2x k2y

  explicit WaveModel(const char* tables) {
    std::stringstream in(tables);
    for (std::string line; std::getline(in, line);) {
      // The raw string opens with a line break, so its first line is empty and has no cell 1 to
      // look at.
      if (line.empty()) continue;
      auto c = Cells(line);
      int first = 0, second = -1;
      // sscanf gives 1 for "A1" and 2 for "A0, A10"; in the first case second keeps its -1. The
      // heading row starts with a small "anchor" and doesn't match.
      if (c[1][0] == 'A' && std::sscanf(c[1].c_str(), "A%d, A%d", &first, &second) >= 1) {
        rows[first] = c;
        // The pair names the first anchor and its repetition at the end, so the second number plus
        // one is the count: "A0, A10" gives 11. Both indices get the same row, which closes the
        // outline.
        if (second >= 0) anchors = second + 1, rows[second] = c;
      } else if (std::isdigit(static_cast<unsigned char>(c[1][0])) &&
                 std::sscanf(c[1].c_str(), "%d and %d", &first, &second) >= 1) {
        // A label such as "0 (A0 to A1)" stops the scan after the first number and fills one
        // segment; "3 and 7" fills two.
        segs[first] = c;
        if (second >= 0) segs[second] = c;
      }
      // The size test keeps out the segment row whose k2y cell mentions height-2229, since that
      // row has only 6 cells. What is left is the anchor heading, where the text from the last
      // blank, " 4459", converts to the number.
      if (c.size() > 6 && c[6].find("height") != std::string::npos) maxHeight = std::stoi(c[6].substr(c[6].rfind(' ')));
    }
  }

  // x(f), y(f), R, L, U, D, XR, XL, YU, YD of the notation, on one box.
  static int32_t Coordinate(const std::string& cell, const Box& b) {
    if (cell == "XR") return b.CX() + b.HW();
    if (cell == "XL") return b.CX() - b.HW();
    if (cell == "YU") return b.CY() - b.HH();
    if (cell == "YD") return b.CY() + b.HH();
    // Guards the switch below, whose default branch would otherwise take an unknown letter for D.
    // The failure isn't fatal, so the calculation still goes on.
    EXPECT_TRUE(cell.size() > 3 && cell[1] == '(' && std::string("xyRLUD").find(cell[0]) != std::string::npos) << cell;
    // stod stops at the closing bracket: "x(.214)" gives 0.214.
    double f = std::stod(cell.substr(2));
    switch (cell[0]) {
      // The offset is truncated, not the finished coordinate, so the result doesn't depend on
      // where the box lies. With W 21600, x(.786) is 16977.6 and lands 16977 to the right of l.
      case 'x': return b.l + Tr(f * b.W());
      case 'y': return b.t + Tr(f * b.H());
      case 'R': return b.CX() + Tr(f * b.HW());
      case 'L': return b.CX() - Tr(f * b.HW());
      case 'U': return b.CY() - Tr(f * b.HH());
      default: return b.CY() + Tr(f * b.HH());
    }
  }

  // Works out the anchors first, then the control points from the finished anchors, then the flat
  // case. Neighbouring segments share an anchor, hence 3 points per segment plus one: 31 for 11
  // anchors and 55 for 19.
  Points Expected(const Box& b, int32_t a1, int32_t a2) const {
    Points p(3 * (anchors - 1) + 1);
    // Both weights run downwards. s is 1 at height 0 and 0 at maxHeight; u is 1 at shift 8640, 0.5
    // at 10800 and 0 at 12960. They aren't clamped, so values beyond the range extrapolate: 7000
    // gives u of about 1.38. For absent values the results are meaningless and aren't used.
    double s = 1 - a1 * (1.0 / maxHeight), u = 1 - (a2 - 8640) * (1.0 / 4320);
    for (int i = 0; i < anchors; ++i) {
      const auto& c = rows.at(i);
      // The height: every y.
      int32_t y = Coordinate(c[5], b);
      // Height 0 keeps the template's y here only for the time being; the flat case at the end of
      // the function overwrites every y.
      if (a1 != kAbsent && a1 != 0) {
        y = Coordinate(c[6], b);
        // Pulls the anchor towards the top of the box as the height falls. Cells YU and YD start
        // with Y and are left alone by both of these lines, so those crests stay at CY - HH and CY
        // + HH whatever the height.
        if (a1 != maxHeight && c[6][0] == 'U') y += Tr((b.t - y) * s);
        if (a1 != maxHeight && c[6][0] == 'D') y += Tr((b.b - y) * s);
      }
      // The shift: every x.
      int32_t x = Coordinate(c[2], b);
      // Only 12960 takes its column as it stands. Its opposite, 8640, goes through the blend
      // below, and the default 10800 keeps the x default column just as an absent value does.
      if (a2 == 12960) x = Coordinate(c[4], b);
      if (a2 != kAbsent && a2 != 10800 && a2 != 12960) {
        int32_t lo = Coordinate(c[3], b), hi = Coordinate(c[4], b);
        // The factor column changes at 10800, which is why 10799 and 10801 are both among the
        // shifts tried.
        const std::string& f = c[a2 < 10800 ? 7 : 8];
        // A factor cell that reads 8640 or 12960 names the column the anchor stays on. Otherwise
        // the factor scales u: at shift 9720 u is 0.75, and a factor of 0.85 puts the anchor
        // 0.6375 of the way from the 12960 column to the 8640 one.
        x = f == "8640" ? lo : f == "12960" ? hi : hi + Tr((lo - hi) * (std::stod(f) * u));
      }
      p[3 * i] = {x, y};
    }
    for (int k = 0; k + 1 < anchors; ++k) {
      FigPoint a = p[3 * k], e = p[3 * k + 3];
      // A straight segment is still a cubic. Its controls are crossed, the first on the end anchor
      // and the second on the start, and the curve runs along the line between them.
      if (!segs.count(k) || segs.at(k)[2] == "straight") {
        p[3 * k + 1] = e, p[3 * k + 2] = a;
        continue;
      }
      const auto& c = segs.at(k);
      // stod reads only the leading number, so the cell "0.44, but 0.4 when ..." counts as 0.44
      // until the next line replaces it. Any height that is given, even one of the extremes,
      // brings in the 0.4.
      double k2y = std::stod(c[5]);
      if (c[5].find("but 0.4") != std::string::npos && a1 != kAbsent) k2y = 0.4;
      // In the wave tables each control is measured from its own end: k1 from the start anchor, k2
      // from the end anchor back. The ribbons' weights differ in this, see Controls. The whole
      // coordinate is truncated here, not the offset.
      p[3 * k + 1] = {Tr(a.x + std::stod(c[2]) * (e.x - a.x)), Tr(a.y + std::stod(c[3]) * (e.y - a.y))};
      p[3 * k + 2] = {Tr(e.x + std::stod(c[4]) * (a.x - e.x)), Tr(e.y + k2y * (a.y - e.y))};
    }
    // Flat, the outline runs along the box: these points on the top, the others on the bottom.
    if (a1 == 0) {
      // The odd ones out come from the crossed controls of the two straight sides. In the 31 point
      // wave, A4 is point 12 on top and A5 is point 15 at the bottom, so 13 lies on A5 and 14 on
      // A4; in the same way 28 and 30 lie on top and 29 at the bottom.
      const std::vector<size_t> top = p.size() == 31 ? std::vector<size_t>{12, 14, 28, 30} : std::vector<size_t>{24, 26, 52, 54};
      for (size_t i = 0; i < p.size(); ++i)
        p[i].y = i <= top[0] || i == top[1] || i == top[2] || i == top[3] ? b.t : b.b;
    }
    return p;
  }
};

using Waves = Shapes;

// Runs each of 6 heights with each of 10 shifts for both waves. The lists hold the absent value,
// the extremes, points between them, and values on both sides of the range, where the blends
// extrapolate.
TEST_F(Waves, BothWavesFollowTheirTablesAtTheExtremesBetweenAndBeyond) {
  const struct {
    uint32_t type;
    const char* tables;
    std::vector<int32_t> heights;
  } waves[] = {{64, kWaveTables, {kAbsent, 0, 4459, 2229, -800, 6000}},
               {188, kDoubleWaveTables, {kAbsent, 0, 2229, 1114, -300, 4000}}};
  // 10800 is the default and has to draw the same as an absent value.
  const int32_t shifts[] = {kAbsent, 10800, 8640, 12960, 10799, 10801, 9720, 12000, 7000, 15000};
  for (const auto& w : waves) {
    WaveModel model(w.tables);
    // Checks the parser before its results are trusted: a table row that failed to match would
    // otherwise turn up as a confusing difference in points.
    ASSERT_EQ(model.anchors, w.type == 64 ? 11 : 19);
    for (int32_t a1 : w.heights)
      for (int32_t a2 : shifts) {
        Shape({a1, a2});
        ASSERT_EQ(builder->DispatchShape(w.type), 1);
        EXPECT_EQ(log->Ops(), "bezier");
        auto drawn = Drawn();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_POINTS(model.Expected(box, a1, a2), drawn[0]) << "type " << w.type << " adjust " << a1 << ", " << a2;
      }
  }
}

// Literal coordinates on a round box, independent of WaveModel, so that a mistake made both in the
// model and in the generator can still be noticed.
TEST_F(Waves, TheTemplateCornersAndTheBlendWeightsAtTheEdgeCases) {
  box = {0, 0, 21600, 10000};
  Shape();
  ASSERT_EQ(builder->EmitWave(), 1);
  Points p = Drawn()[0];
  // From (x(0), y(.132)) over the crest and the trough to (x(1), y(.132)); the box's edges.
  EXPECT_EQ(p[0], (FigPoint{0, 1320}));
  // 0.214 * 21600 = 4622.4, truncated.
  EXPECT_EQ(p[3], (FigPoint{4622, 0}));
  EXPECT_EQ(p[9], (FigPoint{16977, 2650}));
  EXPECT_EQ(p[12], (FigPoint{21600, 1320}));
  EXPECT_EQ(p[30], p[0]);

  // 8640 is the low blend with u = 1, not the shift-8640 column: A0 at h + t(0.85 (l - h)).
  Shape({kAbsent, 8640});
  ASSERT_EQ(builder->EmitWave(), 1);
  // Here CX and HW are both 10800, so the 12960 column lies at 0 and the 8640 column at 10800 -
  // 6512 = 4288. The blend then gives 0.85 * 4288 = 3644.8, hence 3644, well away from the 4288 of
  // the column itself.
  int32_t l = 10800 - Tr(.603 * 10800), h = 0;
  EXPECT_EQ(Drawn()[0][0].x, h + Tr(0.85 * (l - h)));
  Shape({kAbsent, 8640});
  ASSERT_EQ(builder->EmitDoubleWave(), 1);
  EXPECT_EQ(Drawn()[0][0].x, Tr(0.62 * (10800 - Tr(.6 * 10800))));

  // The double wave's right side at x(.999), not at the right bound.
  Shape();
  ASSERT_EQ(builder->EmitDoubleWave(), 1);
  // Points 24 and 27 are anchors A8 and A9, the two ends of the right side. 0.999 * 21600 =
  // 21578.4, so both stand at 21578.
  EXPECT_EQ(Drawn()[0][24].x, Tr(.999 * 21600));
  EXPECT_EQ(Drawn()[0][27].x, Tr(.999 * 21600));
}

// Draws three times on one builder: filled, refused, and drawn again. The refused call has to
// leave the builder and the writer in a state from which the next one succeeds, so no Shape call
// comes between them.
TEST_F(Waves, FilledIsOneFillGroupWithTheColourAsItIsARefusalClosesItAndTheNextShapeIsDrawn) {
  for (uint32_t type : {64u, 188u}) {
    Shape({2000, 9000});
    Fill(0x203040);
    ASSERT_EQ(builder->DispatchShape(type), 1);
    EXPECT_EQ(log->Ops(), "fill bezier endfill");
    EXPECT_EQ(log->Of("endfill")[0].color, 0x203040u);

    log->entries.clear();
    // Refuses exactly the next emit. The writer's counter goes on across shapes, and clearing the
    // entries doesn't reset it, so the index has to be read from it.
    log->refuseAt = log->emits;
    EXPECT_EQ(builder->DispatchShape(type), 0);
    EXPECT_FALSE(log->fill);
    EXPECT_EQ(builder->fillColour, 0x203040u);
    EXPECT_EQ(builder->DispatchShape(type), 1);
    // The refused bezier isn't logged, so the one entry is that of the last call.
    EXPECT_EQ(log->Of("bezier").size(), 1u);
  }
}

// Compares against the same shape drawn without flips. The second half adds a rotation and looks
// only at the drawing bounds: one flip leaves them untouched, both flips together extend them.
TEST_F(Waves, FlipsMirrorAboutTheCentreAndOneFlipTurnsTheOtherWayWithoutTheBounds) {
  Shape({3000, 11000});
  ASSERT_EQ(builder->EmitWave(), 1);
  Points plain = Drawn()[0];
  Shape({3000, 11000});
  builder->flipH = 1;
  ASSERT_EQ(builder->EmitWave(), 1);
  Points mirrored = Drawn()[0];
  // The mirror axis is the truncated centre. With CX = -1000 a point at x = -7001 goes to 5001,
  // one unit outside the box's right bound of 5000.
  for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(mirrored[i], (FigPoint{2 * box.CX() - plain[i].x, plain[i].y}));

  Shape({3000, 11000});
  builder->flipH = 1;
  builder->rotation = 480;
  ASSERT_EQ(builder->EmitWave(), 1);
  EXPECT_EQ(builder->drawingBounds.minX, INT32_MAX);
  Shape({3000, 11000});
  builder->flipH = builder->flipV = 1;
  builder->rotation = 480;
  ASSERT_EQ(builder->EmitWave(), 1);
  EXPECT_NE(builder->drawingBounds.minX, INT32_MAX);
}


// ==== Ribbons ===================================================================================

// Templates ("TYPE outline N"), the straight ribbons' extremes ("moves TYPE outline N adjust
// value K = V") and the curved up ribbon's ("a1 2700 outline N", ...).
const char* const kRibbonText = R"(
54 outline 1: (0, 0.125) s (0.25, 0.125) s (0.25, 0.906) qv (0.279, 0.935) s (0.343, 0.935) qh (0.375, 0.966) qv (0.343, 1) s (0, 1) s (0.125, 0.561) s (0, 0.125)
54 outline 2: (0.277, 0) s (0.72, 0) qh (0.748, 0.025) s (0.748, 0.906) qv (0.718, 0.874) s (0.279, 0.874) qh (0.25, 0.906) s (0.25, 0.027) qv (0.277, 0)
54 outline 3: (0.279, 0.874) s (0.375, 0.874) s (0.375, 0.966) qv (0.343, 0.935) s (0.279, 0.935) qh (0.25, 0.906) qv (0.279, 0.874)
54 outline 4: (0.623, 0.874) s (0.718, 0.874) qh (0.748, 0.906) qv (0.718, 0.935) s (0.654, 0.935) qh (0.623, 0.966) s (0.623, 0.874)
54 outline 5: (0.748, 0.125) s (1, 0.125) s (0.874, 0.561) s (1, 1) s (0.654, 1) qh (0.623, 0.966) qv (0.654, 0.935) s (0.718, 0.935) qh (0.748, 0.906) s (0.748, 0.125)
53 outline 1: (0, 0) s (0.344, 0) qh (0.375, 0.031) qv (0.344, 0.062) s (0.281, 0.062) qh (0.25, 0.093) s (0.25, 0.876) s (0, 0.876) s (0.123, 0.436) s (0, 0)
53 outline 2: (0.281, 0.125) s (0.718, 0.125) qh (0.749, 0.093) s (0.749, 0.972) qv (0.72, 1) s (0.277, 1) qh (0.25, 0.97) s (0.25, 0.093) qv (0.281, 0.125)
53 outline 3: (0.281, 0.062) s (0.344, 0.062) qh (0.375, 0.031) s (0.375, 0.125) s (0.281, 0.125) qh (0.25, 0.093) qv (0.281, 0.062)
53 outline 4: (0.655, 0.062) s (0.718, 0.062) qh (0.749, 0.093) qv (0.718, 0.125) s (0.624, 0.125) s (0.624, 0.031) qv (0.655, 0.062)
53 outline 5: (0.655, 0) s (1, 0) s (0.874, 0.436) s (1, 0.876) s (0.749, 0.876) s (0.749, 0.093) qv (0.718, 0.062) s (0.655, 0.062) qh (0.624, 0.031) qv (0.655, 0)
108 outline 1: (0, 0.25) c(0.45, 0.56; 0.44, 0.55) (0.25, 0.154) s (0.25, 0.779) s (0.374, 0.881) c(0.56, 0.3; 0.64, 0.44) (0, 1) s (0.125, 0.566) s (0, 0.25)
108 outline 2: (0.25, 0.029) c(0.32, 0.56; 0.44, 0.86) (0.5, 0) c(0.56, 0.14; 0.68, 0.44) (0.749, 0.029) s (0.749, 0.779) c(0.32, 0.56; 0.44, 0.86) (0.5, 0.749) c(0.56, 0.14; 0.68, 0.44) (0.25, 0.779) s (0.25, 0.029)
108 outline 3: (0.374, 0.756) s (0.374, 0.881) s (0.25, 0.779) c(0.32, 0.4; 0.6, 0.68) (0.374, 0.756)
108 outline 4: (0.749, 0.779) s (0.624, 0.881) s (0.624, 0.756) c(0.4, 0.32; 0.68, 0.6) (0.749, 0.779)
108 outline 5: (0.749, 0.154) c(0.56, 0.45; 0.55, 0.44) (1, 0.25) s (0.874, 0.568) s (1, 1) c(0.36, 0.56; 0.44, 0.7) (0.624, 0.881) s (0.749, 0.779) s (0.749, 0.154)
107 outline 1: (0, 0) c(0.36, 0.56; 0.44, 0.7) (0.375, 0.117) s (0.249, 0.22) s (0.249, 0.845) c(0.56, 0.42; 0.58, 0.44) (0, 0.749) s (0.124, 0.431) s (0, 0)
107 outline 2: (0.249, 0.22) c(0.32, 0.56; 0.44, 0.9) (0.5, 0.249) c(0.56, 0.1; 0.68, 0.44) (0.749, 0.22) s (0.749, 0.97) c(0.32, 0.56; 0.44, 0.86) (0.5, 1) c(0.56, 0.14; 0.68, 0.44) (0.249, 0.97) s (0.249, 0.22)
107 outline 3: (0.249, 0.22) s (0.375, 0.117) s (0.375, 0.242) c(0.4, 0.3; 0.6, 0.44) (0.249, 0.22)
107 outline 4: (0.624, 0.242) s (0.624, 0.117) s (0.749, 0.22) c(0.4, 0.56; 0.6, 0.7) (0.624, 0.242)
107 outline 5: (0.624, 0.117) c(0.56, 0.3; 0.64, 0.44) (1, 0) s (0.874, 0.431) s (1, 0.749) c(0.42, 0.56; 0.44, 0.58) (0.749, 0.845) s (0.749, 0.22) s (0.624, 0.117)
moves 54 outline 1 adjust value 1 = 2700: A1, A2 x = CX - 0.749*HW; A3 x = CX - 0.69*HW; A4, A6 x = CX - 0.56*HW; A5 x = CX - 0.498*HW.
moves 54 outline 1 adjust value 1 = 8100: A1, A2 x = CX - 0.25*HW; A3 x = CX - 0.192*HW; A4, A6 x = CX - 0.062*HW; A5 x = CX.
moves 54 outline 1 adjust value 2 = 14400: A0, A1, A9 y = CY - 0.333*HH; A2 y = CY + 0.498*HH; A3, A4 y = CY + 0.666*HH; A5 y = CY + 0.835*HH; A8 y = CY + 0.333*HH.
moves 54 outline 1 adjust value 2 = 21600: A0, A1, A9 y = CY - HH; A2, A3, A4, A5 y = CY + HH; A8 y = CY.
moves 54 outline 2 adjust value 1 = 2700: A0, A8 x = CX - 0.694*HW; A1 x = CX + 0.694*HW; A2, A3 x = CX + 0.749*HW; A4 x = CX + 0.69*HW; A5 x = CX - 0.69*HW; A6, A7 x = CX - 0.749*HW.
moves 54 outline 2 adjust value 1 = 8100: A0, A8 x = CX - 0.196*HW; A1 x = CX + 0.196*HW; A2, A3 x = CX + 0.25*HW; A4 x = CX + 0.192*HW; A5 x = CX - 0.192*HW; A6, A7 x = CX - 0.25*HW.
moves 54 outline 2 adjust value 2 = 14400: A2, A7 y = CY - 0.862*HH; A3, A6 y = CY + 0.498*HH; A4, A5 y = CY + 0.333*HH.
moves 54 outline 2 adjust value 2 = 21600: A2, A7 y = CY - HH; A3, A4, A5, A6 y = CY + HH.
moves 54 outline 3 adjust value 1 = 2700: A0, A4, A6 x = CX - 0.69*HW; A1, A2 x = CX - 0.498*HW; A3 x = CX - 0.56*HW; A5 x = CX - 0.749*HW.
moves 54 outline 3 adjust value 1 = 8100: A0, A4, A6 x = CX - 0.192*HW; A1, A2 x = CX; A3 x = CX - 0.062*HW; A5 x = CX - 0.25*HW.
moves 54 outline 3 adjust value 2 = 14400: A0, A1, A6 y = CY + 0.333*HH; A2 y = CY + 0.835*HH; A3, A4 y = CY + 0.666*HH; A5 y = CY + 0.498*HH.
moves 54 outline 3 adjust value 2 = 21600: A0, A1, A2, A3, A4, A5, A6 y = CY + HH.
moves 54 outline 4 adjust value 1 = 2700: A0, A5, A6 x = CX + 0.501*HW; A1, A3 x = CX + 0.69*HW; A2 x = CX + 0.749*HW; A4 x = CX + 0.564*HW.
moves 54 outline 4 adjust value 1 = 8100: A0, A5, A6 x = CX; A1, A3 x = CX + 0.192*HW; A2 x = CX + 0.25*HW; A4 x = CX + 0.062*HW.
moves 54 outline 4 adjust value 2 = 14400: A0, A1, A6 y = CY + 0.333*HH; A2 y = CY + 0.498*HH; A3, A4 y = CY + 0.666*HH; A5 y = CY + 0.835*HH.
moves 54 outline 4 adjust value 2 = 21600: A0, A1, A2, A3, A4, A5, A6 y = CY + HH.
moves 54 outline 5 adjust value 1 = 2700: A0, A8, A9 x = CX + 0.749*HW; A4, A6 x = CX + 0.564*HW; A5 x = CX + 0.501*HW; A7 x = CX + 0.69*HW.
moves 54 outline 5 adjust value 1 = 8100: A0, A8, A9 x = CX + 0.25*HW; A4, A6 x = CX + 0.062*HW; A5 x = CX; A7 x = CX + 0.192*HW.
moves 54 outline 5 adjust value 2 = 14400: A0, A1, A9 y = CY - 0.333*HH; A2 y = CY + 0.333*HH; A5 y = CY + 0.835*HH; A6, A7 y = CY + 0.666*HH; A8 y = CY + 0.498*HH.
moves 54 outline 5 adjust value 2 = 21600: A0, A1, A9 y = CY - HH; A2 y = CY; A5, A6, A7, A8 y = CY + HH.
moves 53 outline 1 adjust value 1 = 2700: A1, A3 x = CX - 0.564*HW; A2 x = CX - 0.501*HW; A4 x = CX - 0.69*HW; A5, A6 x = CX - 0.752*HW.
moves 53 outline 1 adjust value 1 = 8100: A1, A3 x = CX - 0.062*HW; A2 x = CX; A4 x = CX - 0.188*HW; A5, A6 x = CX - 0.25*HW.
moves 53 outline 1 adjust value 2 = 0: A0, A1, A2, A3, A4, A5, A9 y = CY - HH; A6, A7 y = CY + HH; A8 y = CY.
moves 53 outline 1 adjust value 2 = 7200: A2 y = CY - 0.835*HH; A3, A4 y = CY - 0.666*HH; A5 y = CY - 0.501*HH; A6, A7 y = CY + 0.333*HH; A8 y = CY - 0.333*HH.
moves 53 outline 2 adjust value 1 = 2700: A0, A8 x = CX - 0.69*HW; A1 x = CX + 0.686*HW; A2, A3 x = CX + 0.749*HW; A4 x = CX + 0.698*HW; A5 x = CX - 0.701*HW; A6, A7 x = CX - 0.752*HW.
moves 53 outline 2 adjust value 1 = 8100: A0, A8 x = CX - 0.188*HW; A1 x = CX + 0.184*HW; A2, A3 x = CX + 0.247*HW; A4 x = CX + 0.2*HW; A5 x = CX - 0.2*HW; A6, A7 x = CX - 0.25*HW.
moves 53 outline 2 adjust value 2 = 0: A0, A1, A2, A7, A8 y = CY - HH; A3, A4, A5, A6 y = CY + HH.
moves 53 outline 2 adjust value 2 = 7200: A0, A1, A8 y = CY - 0.333*HH; A2, A7 y = CY - 0.501*HH; A3, A6 y = CY + 0.862*HH.
moves 53 outline 3 adjust value 1 = 2700: A0, A4, A6 x = CX - 0.69*HW; A1 x = CX - 0.564*HW; A2, A3 x = CX - 0.501*HW; A5 x = CX - 0.752*HW.
moves 53 outline 3 adjust value 1 = 8100: A0, A4, A6 x = CX - 0.188*HW; A1 x = CX - 0.062*HW; A2, A3 x = CX; A5 x = CX - 0.25*HW.
moves 53 outline 3 adjust value 2 = 0: A0, A1, A2, A3, A4, A5, A6 y = CY - HH.
moves 53 outline 3 adjust value 2 = 7200: A0, A1, A6 y = CY - 0.666*HH; A2 y = CY - 0.835*HH; A3, A4 y = CY - 0.333*HH; A5 y = CY - 0.501*HH.
moves 53 outline 4 adjust value 1 = 2700: A0, A6 x = CX + 0.56*HW; A1, A3 x = CX + 0.686*HW; A2 x = CX + 0.749*HW; A4, A5 x = CX + 0.498*HW.
moves 53 outline 4 adjust value 1 = 8100: A0, A6 x = CX + 0.062*HW; A1, A3 x = CX + 0.184*HW; A2 x = CX + 0.247*HW; A4, A5 x = CX.
moves 53 outline 4 adjust value 2 = 0: A0, A1, A2, A3, A4, A5, A6 y = CY - HH.
moves 53 outline 4 adjust value 2 = 7200: A0, A1, A6 y = CY - 0.666*HH; A2 y = CY - 0.501*HH; A3, A4 y = CY - 0.333*HH; A5 y = CY - 0.835*HH.
moves 53 outline 5 adjust value 1 = 2700: A0, A7, A9 x = CX + 0.56*HW; A4, A5 x = CX + 0.749*HW; A6 x = CX + 0.686*HW; A8 x = CX + 0.498*HW.
moves 53 outline 5 adjust value 1 = 8100: A0, A7, A9 x = CX + 0.062*HW; A4, A5 x = CX + 0.247*HW; A6 x = CX + 0.184*HW; A8 x = CX.
moves 53 outline 5 adjust value 2 = 0: A0, A1, A5, A6, A7, A8, A9 y = CY - HH; A2 y = CY; A3, A4 y = CY + HH.
moves 53 outline 5 adjust value 2 = 7200: A2 y = CY - 0.333*HH; A3, A4 y = CY + 0.333*HH; A5 y = CY - 0.501*HH; A6, A7 y = CY - 0.666*HH; A8 y = CY - 0.835*HH.
a1 2700 outline 1: (kept) c(0.45, 0.56; 0.44, 0.55) (CX - 0.75*HW, CY - 0.613*HH) s (CX - 0.75*HW, CY + 0.633*HH) s (CX - 0.499*HW, CY + 0.805*HH) c(0.56, 0.45; 0.55, 0.44) (kept) s (kept) s (kept)
a1 2700 outline 2: (CX - 0.75*HW, CY - 0.863*HH) c(0.32, 0.56; 0.44, 0.86) (kept) c(0.56, 0.14; 0.68, 0.44) (CX + 0.749*HW, CY - 0.863*HH) s (CX + 0.749*HW, CY + 0.632*HH) c(0.32, 0.56; 0.44, 0.86) (kept) c(0.56, 0.14; 0.68, 0.44) (CX - 0.75*HW, CY + 0.632*HH) s (CX - 0.75*HW, CY - 0.863*HH)
a1 2700 outline 3: (CX - 0.499*HW, CY + 0.556*HH) s (CX - 0.499*HW, CY + 0.804*HH) s (CX - 0.749*HW, CY + 0.632*HH) c(0.32, 0.4; 0.6, 0.68) (CX - 0.499*HW, CY + 0.556*HH)
a1 2700 outline 4: (CX + 0.749*HW, CY + 0.632*HH) s (CX + 0.501*HW, CY + 0.804*HH) s (CX + 0.501*HW, CY + 0.556*HH) c(0.4, 0.32; 0.68, 0.6) (CX + 0.749*HW, CY + 0.632*HH)
a1 2700 outline 5: (CX + 0.749*HW, CY - 0.613*HH) c(0.56, 0.45; 0.55, 0.44) (kept) s (kept) s (kept) c(0.45, 0.52; 0.44, 0.55) (CX + 0.501*HW, CY + 0.804*HH) s (CX + 0.749*HW, CY + 0.632*HH) s (CX + 0.749*HW, CY - 0.613*HH)
a1 8096 outline 1: (kept) c(0.26, 0.4; 0.44, 0.78) (CX - 0.25*HW, CY - 0.734*HH) s (CX - 0.25*HW, CY + 0.511*HH) s (CX, CY + 0.748*HH) c(0.56, 0.1; 0.7, 0.44) (kept) s (kept) s (kept)
a1 8096 outline 2: (CX - 0.25*HW, CY - 0.984*HH) c(0.32, 0.56; 0.44, 0.86) (kept) c(0.56, 0.14; 0.68, 0.44) (CX + 0.25*HW, CY - 0.984*HH) s (CX + 0.25*HW, CY + 0.511*HH) c(0.32, 0.56; 0.44, 0.86) (kept) c(0.56, 0.14; 0.68, 0.44) (CX - 0.25*HW, CY + 0.511*HH) s (CX - 0.25*HW, CY - 0.984*HH)
a1 8096 outline 3: (CX, CY + 0.496*HH) s (CX, CY + 0.746*HH) s (CX - 0.25*HW, CY + 0.511*HH) c(0.32, 0.4; 0.6, 0.68) (CX, CY + 0.496*HH)
a1 8096 outline 4: (CX + 0.25*HW, CY + 0.511*HH) s (CX, CY + 0.746*HH) s (CX, CY + 0.496*HH) c(0.4, 0.32; 0.68, 0.6) (CX + 0.25*HW, CY + 0.511*HH)
a1 8096 outline 5: (CX + 0.25*HW, CY - 0.734*HH) c(0.56, 0.22; 0.74, 0.6) (kept) s (kept) s (kept) c(0.3, 0.56; 0.44, 0.9) (CX, CY + 0.748*HH) s (CX + 0.25*HW, CY + 0.511*HH) s (CX + 0.25*HW, CY - 0.734*HH)
a2 0 outline 1: (CX - HW, CY + HH) c(0.3, 0.4; 0.48, 0.66) (CX - 0.498*HW, CY - 0.527*HH) s (CX - 0.498*HW, CY - 0.527*HH) s (CX - 0.25*HW, CY - 0.878*HH) c(0.4, 0.16; 0.66, 0.44) (kept) s (CX - 0.749*HW, CY + 0.085*HH) s (CX - HW, CY + HH)
a2 0 outline 2: (CX - 0.498*HW, CY - 0.527*HH) c(0.28, 0.56; 0.6, 1) (kept) c(0.4, 0; 0.72, 0.44) (CX + 0.501*HW, CY - 0.527*HH) s (CX + 0.501*HW, CY - 0.527*HH) c(0.28, 0.56; 0.6, 1) (CX, CY - HH) c(0.4, 0; 0.72, 0.44) (CX - 0.498*HW, CY - 0.527*HH) s (CX - 0.498*HW, CY - 0.527*HH)
a2 0 outline 3: (CX - 0.254*HW, CY - 0.878*HH) s (CX - 0.254*HW, CY - 0.878*HH) s (CX - 0.498*HW, CY - 0.527*HH) c(0.32, 0.44; 0.56, 0.68) (CX - 0.254*HW, CY - 0.878*HH)
a2 0 outline 4: (CX + 0.501*HW, CY - 0.527*HH) s (CX + 0.254*HW, CY - 0.878*HH) s (CX + 0.254*HW, CY - 0.878*HH) c(0.44, 0.32; 0.68, 0.56) (CX + 0.501*HW, CY - 0.527*HH)
a2 0 outline 5: (CX + 0.501*HW, CY - 0.527*HH) c(0.52, 0.34; 0.7, 0.6) (CX + HW, CY + HH) s (CX + 0.749*HW, CY + 0.085*HH) s (kept) c(0.34, 0.56; 0.6, 0.84) (CX + 0.25*HW, CY - 0.878*HH) s (CX + 0.501*HW, CY - 0.527*HH) s (CX + 0.501*HW, CY - 0.527*HH)
a2 20925 outline 1: (CX - HW, CY - 0.94*HH) c(0.45, 0.56; 0.44, 0.55) (CX - 0.5*HW, CY - 0.986*HH) s (CX - 0.5*HW, CY + 0.951*HH) s (CX - 0.251*HW, CY + 0.94*HH) c(0.56, 0.38; 0.62, 0.44) (kept) s (CX - 0.751*HW, CY + 0.006*HH) s (CX - HW, CY - 0.94*HH)
a2 20925 outline 2: (CX - 0.5*HW, CY - 0.986*HH) c(0.32, 0.56; 0.44, 0.86) (kept) c(0.56, 0.14; 0.68, 0.44) (CX + 0.5*HW, CY - 0.986*HH) s (CX + 0.5*HW, CY + 0.951*HH) c(0.32, 0.56; 0.44, 0.86) (CX, CY + 0.937*HH) c(0.56, 0.14; 0.68, 0.44) (CX - 0.5*HW, CY + 0.951*HH) s (CX - 0.5*HW, CY - 0.986*HH)
a2 20925 outline 3: (CX - 0.251*HW, CY + 0.94*HH) s (CX - 0.251*HW, CY + 0.94*HH) s (CX - 0.5*HW, CY + 0.951*HH) c(0.32, 0.4; 0.6, 0.68) (CX - 0.251*HW, CY + 0.94*HH)
a2 20925 outline 4: (CX + 0.5*HW, CY + 0.951*HH) s (CX + 0.248*HW, CY + 0.94*HH) s (CX + 0.248*HW, CY + 0.94*HH) c(0.4, 0.32; 0.68, 0.6) (CX + 0.5*HW, CY + 0.951*HH)
a2 20925 outline 5: (CX + 0.5*HW, CY - 0.986*HH) c(0.56, 0.45; 0.55, 0.44) (CX + HW, CY - 0.94*HH) s (CX + 0.751*HW, CY + 0.006*HH) s (kept) c(0.38, 0.52; 0.44, 0.62) (CX + 0.248*HW, CY + 0.94*HH) s (CX + 0.5*HW, CY + 0.951*HH) s (CX + 0.5*HW, CY - 0.986*HH)
)";

// Splits each line at its first ": ". The part before it is the key, for instance "54 outline 1",
// "moves 54 outline 1 adjust value 1 = 2700" or "a2 0 outline 3"; lines without the separator are
// skipped. If two lines had the same key the later one would win without notice.
std::map<std::string, std::string> RibbonTable() {
  std::map<std::string, std::string> out;
  std::stringstream in(kRibbonText);
  for (std::string line; std::getline(in, line);) {
    size_t colon = line.find(": ");
    if (colon != std::string::npos) out[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return out;
}
// Parsed on first use and then shared. Callers look entries up with at, so a misspelt key throws
// and isn't taken for an empty outline.
const std::map<std::string, std::string>& Table() {
  static const auto table = RibbonTable();
  return table;
}
// The common part of the keys. The straight ribbons' move lists put "moves " before it and an
// adjust value after it.
std::string Key(uint32_t type, int outline) { return std::to_string(type) + " outline " + std::to_string(outline); }

// One anchor of an outline text with the segment reaching it ('a' the first anchor, 's'
// straight, 'c' a cubic with weights).
struct TStep {
  // x and y stay text until Eval has a box to work them out on. The weights are in the order x and
  // y of the first control, then x and y of the second, all measured from the segment's start
  // anchor.
  char kind;
  double w[4];
  std::string x, y;
};

// Reads the notation from left to right. A segment word only prepares next; the anchor that
// follows fills in its coordinates and pushes it. An outline of n anchors thus gives n steps, the
// first of kind 'a' with no segment leading to it.
std::vector<TStep> ParseOutline(const std::string& text) {
  std::vector<TStep> out;
  TStep next{'a', {}, "", ""};
  for (size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
    } else if (text[i] == '(') {
      size_t j = text.find(')', i);
      std::string in = text.substr(i + 1, j - i - 1);
      size_t comma = in.find(", ");
      // "kept" has no comma and stands for both coordinates.
      next.x = in == "kept" ? in : in.substr(0, comma);
      next.y = in == "kept" ? in : in.substr(comma + 2);
      out.push_back(next);
      i = j + 1;
    } else if (text.compare(i, 2, "qv") == 0 || text.compare(i, 2, "qh") == 0) {
      // qv leaves the start vertically and arrives horizontally: its first control has the start's
      // x and its second the end's y. qh is the same with the axes exchanged.
      next = text[i + 1] == 'v' ? TStep{'c', {0, .56, .44, 1}, "", ""} : TStep{'c', {.56, 0, 1, .44}, "", ""};
      i += 2;
    } else if (text.compare(i, 2, "c(") == 0) {
      next = {'c', {}, "", ""};
      EXPECT_EQ(std::sscanf(text.c_str() + i, "c(%lf, %lf; %lf, %lf)", &next.w[0], &next.w[1], &next.w[2], &next.w[3]), 4);
      i = text.find(')', i) + 1;
    } else if (text[i] == 's') {
      next = {'s', {}, "", ""};
      ++i;
    } else {
      ADD_FAILURE() << "outline text at " << text.substr(i);
      // Nothing moves i forward for an unknown character, so without leaving here the loop would
      // never end.
      break;
    }
  }
  return out;
}

// A coordinate of the tables: a box fraction, CX or CY plus or minus a fraction of the half
// size (or the whole of it), or the value the point has.
int32_t Eval(const std::string& e, bool x, const Box& b, int32_t now) {
  // now is the coordinate the point already has, and matters only for "kept".
  if (e == "kept") return now;
  if (e[0] == 'C') {
    // The two characters "CX" alone mean the centre. In longer forms character 3 is the sign and
    // the term starts at character 5, so the single blanks around the sign are part of the
    // notation.
    int32_t centre = x ? b.CX() : b.CY(), half = x ? b.HW() : b.HH();
    if (e.size() == 2) return centre;
    int sign = e[3] == '-' ? -1 : 1;
    std::string term = e.substr(5);
    // Truncates the distance before the sign is applied, so plus and minus give points at equal
    // distances from the centre. With CY 501 and HH 3501, 0.498*HH is 1743.5 and becomes 1743: the
    // points are 2244 and -1242.
    int32_t d = term == "HW" || term == "HH" ? half : Tr(std::stod(term) * half);
    return centre + sign * d;
  }
  double f = std::stod(e);
  return x ? b.l + Tr(f * b.W()) : b.t + Tr(f * b.H());
}

// Sets the two controls of each segment from the anchors in p, which have to be final by now. Both
// weight pairs are measured from the start anchor, unlike the wave tables.
void Controls(const std::vector<TStep>& steps, Points& p) {
  for (size_t k = 1; k < steps.size(); ++k) {
    FigPoint a = p[3 * k - 3], e = p[3 * k];
    if (steps[k].kind == 's') {
      p[3 * k - 2] = e, p[3 * k - 1] = a;
      continue;
    }
    const double* w = steps[k].w;
    p[3 * k - 2] = {Tr(a.x + w[0] * (e.x - a.x)), Tr(a.y + w[1] * (e.y - a.y))};
    p[3 * k - 1] = {Tr(a.x + w[2] * (e.x - a.x)), Tr(a.y + w[3] * (e.y - a.y))};
  }
}

// The outline text applied to the points as they are (anchors set, controls by its weights).
void Apply(const std::string& text, const Box& b, Points& p) {
  // For a text with "kept" in it p must already hold the outline that the text changes, because
  // those anchors are read from it. Only for the templates, which have none, may p start empty.
  auto steps = ParseOutline(text);
  // Texts of the same outline number have the same number of anchors, so over an existing outline
  // this changes nothing. 10 anchors give 28 points, 9 give 25 and 7 give 19.
  p.resize(3 * steps.size() - 2);
  for (size_t i = 0; i < steps.size(); ++i)
    p[3 * i] = {Eval(steps[i].x, true, b, p[3 * i].x), Eval(steps[i].y, false, b, p[3 * i].y)};
  Controls(steps, p);
}

// "A1, A2 x = CX - 0.749*HW; A3 x = ..." applied to the anchors.
void Moves(const std::string& text, const Box& b, Points& p) {
  // Moves anchors only. The controls still belong to the old positions afterwards, so
  // StraightExpected works them out again at its end.
  std::stringstream in(text.substr(0, text.size() - 1));  // without the full stop
  for (std::string clause; std::getline(in, clause, ';');) {
    size_t eq = clause.find(" = ");
    bool x = clause[eq - 1] == 'x';
    int32_t v = Eval(clause.substr(eq + 3), x, b, 0);
    // Walks through the anchor names to the left of the equals sign. When no further 'A' is found
    // the position is npos, which is larger than eq and ends the loop as well.
    for (size_t at = clause.find('A'); at < eq; at = clause.find('A', at + 1)) {
      FigPoint& a = p[3 * std::stoul(clause.substr(at + 1))];
      (x ? a.x : a.y) = v;
    }
  }
}

// The straight ribbons: adjust value 1 over 2700..8100 on x, adjust value 2 over the ribbon's
// range on y; a value between two extremes blends them as hi - trunc((hi - lo) t).
Points StraightExpected(uint32_t type, int outline, int32_t a1, int32_t a2, const Box& b) {
  // Starts from the template, applies adjust value 1, then adjust value 2 to that result, and sets
  // the controls last. An absent value leaves its axis as the template has it.
  const std::string key = Key(type, outline);
  Points p;
  Apply(Table().at(key), b, p);
  auto adjust = [&](int which, int32_t v, int32_t lo, int32_t hi) {
    if (v == kAbsent) return;
    auto at = [&](int32_t extreme, const Points& from) {
      // Works on a copy, so the outline passed in can still serve as the other end of the blend.
      Points q = from;
      Moves(Table().at("moves " + key + " adjust value " + std::to_string(which) + " = " + std::to_string(extreme)), b, q);
      return q;
    };
    if (v == lo || v == hi) {
      p = at(v, p);
      return;
    }
    // The high outline is computed on a copy of the low one: what only the low extreme sets
    // stays as it set it.
    Points L = at(lo, p), H = at(hi, L);
    // 1 at the low extreme and 0 at the high one. For adjust value 1, 5400 gives 0.5; 12000 gives
    // about -0.72 and 1000 about 1.31, so values outside the range carry on along the same line.
    double t = (v - lo) * (-1.0 / (hi - lo)) + 1;
    p = L;
    for (size_t i = 0; i < p.size(); i += 3) {
      // The lists for adjust value 1 hold x moves only and those for value 2 y moves only, so
      // blending one axis loses nothing.
      int32_t &out = which == 1 ? p[i].x : p[i].y, l = which == 1 ? L[i].x : L[i].y, h = which == 1 ? H[i].x : H[i].y;
      out = h - Tr((h - l) * t);
    }
  };
  adjust(1, a1, 2700, 8100);
  adjust(2, a2, type == 54 ? 14400 : 0, type == 54 ? 21600 : 7200);
  // Straight ribbons keep the template's weights at every adjust value; only the anchors they are
  // applied to change.
  Controls(ParseOutline(Table().at(key)), p);
  return p;
}

using Ribbons = Shapes;

// With all values absent each outline has to be its template, point for point. The order of the
// five beziers matters as well, since expected and drawn outlines are matched by position.
TEST_F(Ribbons, EveryRibbonDrawsItsFiveTemplatesInOneGroupWithoutAdjustValues) {
  for (uint32_t type : {54u, 53u, 108u, 107u}) {
    Shape();
    ASSERT_EQ(builder->DispatchShape(type), 1) << type;
    EXPECT_EQ(log->Ops(), "group bezier bezier bezier bezier bezier endgroup");
    auto drawn = Drawn();
    ASSERT_EQ(drawn.size(), 5u);
    for (int o = 1; o <= 5; ++o) {
      Points expected;
      Apply(Table().at(Key(type, o)), box, expected);
      EXPECT_POINTS(expected, drawn[o - 1]) << Key(type, o);
    }
  }
  // The curved down ribbon keeps its template whatever its adjust values.
  Shape();
  ASSERT_EQ(builder->DispatchShape(107), 1);
  auto plain = Drawn();
  Shape({3000, 9000, 12000});
  ASSERT_EQ(builder->DispatchShape(107), 1);
  EXPECT_EQ(Drawn(), plain);
}

TEST_F(Ribbons, StraightRibbonsAtTheirExtremesBetweenThemAndBeyond) {
  // 4000 and 5400 lie inside the range 2700 to 8100, the last three outside it. 2700 and 8100
  // themselves take the extreme's list directly, without a blend.
  const int32_t firsts[] = {kAbsent, 2700, 8100, 5400, 4000, 10000, 12000, 1000};
  const struct {
    uint32_t type;
    std::vector<int32_t> seconds;
  } ribbons[] = {{54, {kAbsent, 14400, 21600, 18000, 16000, 10000, 23000}},
                 {53, {kAbsent, 0, 7200, 3600, 1000, -2000, 9000}}};
  for (const auto& r : ribbons)
    for (int32_t a1 : firsts)
      for (int32_t a2 : r.seconds) {
        Shape({a1, a2});
        ASSERT_EQ(builder->DispatchShape(r.type), 1);
        auto drawn = Drawn();
        ASSERT_EQ(drawn.size(), 5u);
        for (int o = 1; o <= 5; ++o)
          EXPECT_POINTS(StraightExpected(r.type, o, a1, a2, box), drawn[o - 1])
              << Key(r.type, o) << " adjust " << a1 << ", " << a2;
      }
}

// Fixed expectations on a square box of 21600, where CX, CY, HW and HH are all 10800, worked out
// without StraightExpected.
TEST_F(Ribbons, TheStraightRibbonsEdgeCases) {
  box = {0, 0, 21600, 21600};
  // The default 5400 stored is a blend at t = 0.5: the up ribbon's left-end A1 near CX - 0.4995 HW.
  Shape({5400});
  ASSERT_EQ(builder->DispatchShape(54), 1);
  // Point 3 is A1. The extremes lie 8089 and 2700 to the left of the centre; half their difference
  // of 5389 truncates to 2694, so x is 10800 - 2700 - 2694 = 5406.
  EXPECT_EQ(Drawn()[0][3].x, 10800 - Tr(.25 * 10800) - Tr((Tr(.749 * 10800) - Tr(.25 * 10800)) * 0.5));
  // Point 15 is A5, which reaches the centre itself at the high extreme: 10800 - 5378 / 2 = 8111.
  EXPECT_EQ(Drawn()[0][15].x, 10800 - Tr(0.5 * Tr(.498 * 10800)));
  // At 21600 the up ribbon's folds lie flat on CY + HH.
  Shape({kAbsent, 21600});
  ASSERT_EQ(builder->DispatchShape(54), 1);
  auto flat = Drawn();
  // Indices 2 and 3 are outlines 3 and 4. The controls are checked too, and they can only lie on
  // the line if all the anchors do.
  for (int fold : {2, 3})
    for (const FigPoint& p : flat[fold]) EXPECT_EQ(p.y, 21600);
  // The down ribbon's band at 3600: A4 and A5 keep the template's bottom.
  Shape({kAbsent, 3600});
  ASSERT_EQ(builder->DispatchShape(53), 1);
  // Points 12 and 15 are A4 and A5 of outline 2. The list for 7200 doesn't name them, so both ends
  // of the blend have the same y there and the blend cannot move them.
  EXPECT_EQ(Drawn()[1][12].y, 21600);
  EXPECT_EQ(Drawn()[1][15].y, 21600);
  const int32_t lo = 0, hi = 10800 - Tr(.333 * 10800);
  // The upper end is 10800 - 3596 = 7204 and the lower end 0, so halfway is 3602.
  EXPECT_EQ(Drawn()[1][0].y, hi - Tr((hi - lo) * 0.5));
}

// ---- The curved up ribbon.

using LD = long double;
// Drops the fraction towards zero, also for negative values. The result has to fit 32 bits,
// otherwise the conversion is undefined.
int32_t TrL(LD v) { return static_cast<int32_t>(std::trunc(v)); }
LD C(double v) { return static_cast<LD>(v); }

// The band's edge functions for a box, top and adjust values 1 to 3 (kAbsent for absent ones).
struct Edges {
  // top and H come straight from the box. The adjust values are used as they are, so it is for the
  // caller to decide whether an absent one stays absent or is replaced by its default.
  int32_t top, H, a1, a2, a3;

  int32_t Rise() const {
    // The distance from 16200 is truncated before it is added to or taken from 711, so the step is
    // the same size on both sides. With H 7003, a2 = 18000 gives 711 - 583 = 128 and a2 = 12000
    // gives 1361 + 711 = 2072.
    LD r = a2 > 16200 ? 711 - TrL(LD(a2 - 16200) * H * C(1.0 / 21600)) : TrL(LD(16200 - a2) * H * C(1.0 / 21600)) + 711;
    if (a3 != kAbsent)
      r = a3 > 2700 ? TrL(r + LD(a3 - 2700) * H * C(-1.0 / 21600)) : TrL(r + LD(2700 - a3) * H * C(1.0 / 21600));
    // The sum is made unsigned because a3 may be INT_MAX when absent, where a signed sum would
    // overflow. The exact total 21600 forces 0, whatever the formula gave.
    return static_cast<int32_t>(static_cast<uint32_t>(a2) + static_cast<uint32_t>(a3)) == 21600 ? 0 : static_cast<int32_t>(r);
  }
  int32_t TopBase() const {
    // The share of the height is 0.068 at a1 = 2700 and 0.007 at 8096, with a line between and
    // beyond. An absent value isn't the same as 5400: on a height of 7003 it gives 203, the line
    // at 5400 gives 262. CurvedExpected fills in 5400 first, so only the direct calls in
    // TheEdgeFunctions reach the absent case.
    if (a1 == kAbsent) return top + TrL(LD(H) * C(0.029));
    if (a1 == 2700) return top + TrL(LD(H) * C(0.068));
    if (a1 == 8096) return top + TrL(LD(H) * C(0.007));
    return top + TrL((LD(a1 - 2700) * C(0.00018532246108228317) * C(-0.061) + C(0.068)) * H);
  }
  // The increment of the general case, before the steps of 10.
  int32_t TopProduct() const {
    // Truncated twice, first to a whole factor and then as the product; a single truncation at the
    // end would give other results. For a1 = 7400, a3 = 16500 and H 7003 the factor is 129 and the
    // product 85.
    int32_t f = TrL(LD(2700 - a1) * H * C(0.0000871) + 2996);
    return TrL(LD(f) * (a3 - 2700) * C(0.00004778972520908005));
  }
  int32_t Top() const {
    if (a3 == kAbsent) return TopBase();
    // At the two extremes of a1 the top is directly proportional to a3 and TopBase isn't used. H
    // times a3 is formed in 64 bits, so a tall box cannot overflow it.
    if (a1 == 2700) return top + TrL(LD(int64_t{H} * a3) * C(0.000025156511350059736));
    if (a1 == 8096) return top + TrL(LD(int64_t{H} * a3) * C(0.000002690561529271207));
    int32_t e = TopProduct(), g = a3 - 2700;
    if (a1 < 3000) {
      if (a3 > 2700) e -= 10;
      // The minus one makes each limit belong to the band below: g = 2701 takes off a second 10,
      // and g = 5400 still only that one.
      if (a3 > 2700 && g > 2700) e -= static_cast<int32_t>((static_cast<uint32_t>(g) - 1) / 2700) * 10;
    } else {
      // From a1 = 3000 on, the fixed correction is -40 up to a3 = 4000 and -30 above. It ends at
      // a1 = 7000 in the first case and at 7400 in the second, where the bands below take its
      // place.
      if (a3 <= 4000 && a1 < 7000) e -= 40;
      if (a3 > 4000 && a1 < 7400) e -= 30;
      if (a3 > 4000 && a1 >= 7400) {
        int steps = 0;
        // Counts the limits that a3 has passed, each worth 10. There is none at 19000.
        for (int32_t above : {12000, 13000, 14000, 15000, 16000, 17000, 18000, 20000}) steps += a3 > above;
        e += 10 * steps;
      }
      // Applies to every a1 from 3000 up, in addition to the corrections above. a3 = 5000 takes
      // off nothing, 5001 to 6000 take off 10 and 6001 takes off 20.
      if (a3 > 4000 && a3 - 4000 > 1000) e -= static_cast<int32_t>(static_cast<uint32_t>(a3 - 4001) / 1000) * 10;
    }
    return TopBase() + e;
  }
  int32_t Lower() const {
    // The lower edge starts at 0.903 of the height for a1 = 2700 and falls to 0.873 at 8096, again
    // on a line for other values.
    LD k = a1 == kAbsent ? C(.881) : a1 == 2700 ? C(.903) : a1 == 8096 ? C(.873)
         : LD(a1 - 2700) * C(0.00018532246108228317) * C(-0.03) + C(0.903);
    int32_t y = top + TrL(LD(H) * k);
    if (a3 == kAbsent) return y;
    // A larger a3 raises the edge, so its part is subtracted; below 2700 the product is negative
    // and lowers it.
    if (a1 == 2700) return y - TrL(LD(a3 - 2700) * H * C(0.00003512544802867384));
    if (a1 == 8096) return y - TrL(LD(a3 - 2700) * H * C(0.00004616487455197133));
    double m = (a1 - 2700) * 0.00004280948851000741 + 0.735;
    LD K = C(0.00004778972520908005);
    // Up to 2700 the edge moves down and no step corrections apply. Above 2700 the amount is
    // truncated first and the whole-number corrections are then added to it, which is why the two
    // directions are written separately.
    if (a3 <= 2700) return y + TrL(LD(2700 - a3) * H * C(m) * K);
    int32_t e = TrL(LD(a3 - 2700) * H * C(m) * K);
    // One 10 for each thousand begun above 4000: 4000 gives 0, 4001 to 5000 give 10 and 5001 gives
    // 20.
    int32_t tens = a3 - 3000 > 1000 ? static_cast<int32_t>(static_cast<uint32_t>(a3 - 3001) / 1000) * 10 : 0;
    if (a1 > 5400 && a3 >= 3000) {
      e += 40;
      // From a1 = 7400 these bands replace the tens; they don't add to each other, as the first
      // limit that matches decides. For a1 = 6000 and a3 = 5000 the correction is 40 + 10 = 50.
      if (a1 >= 7400) e += a3 > 20000 ? 70 : a3 > 19000 ? 60 : a3 > 18000 ? 50 : a3 > 11000 ? 20 : 0;
      if (a1 < 7400) e += tens;
    }
    // The same correction for a1 from 3000 to 5400. Below a1 = 3000 there is none.
    if (a1 <= 5400 && a1 >= 3000 && a3 >= 3000) e += 40 + tens;
    return y - e;
  }
};

// The curved up ribbon's outline o (1 to 5) as its adjusters leave it; absent values take the
// defaults 5400, 16200 and 2700.
Points CurvedExpected(int o, int32_t a1, int32_t a2, int32_t a3, const Box& b) {
  // Builds the outline in the order template, adjust value 1, then values 2 and 3. Each step reads
  // points that the step before has left, so the order matters: the "kept" anchors and all the x
  // of the last step come from the earlier ones.
  const std::string n = std::to_string(o);
  Points p;
  Apply(Table().at(Key(108, o)), b, p);
  // Has to be noted before the defaults are filled in. A given 5400 is blended like any other
  // value, while an absent one leaves the template as it is.
  const bool given1 = a1 != kAbsent, given2 = a2 != kAbsent, given3 = a3 != kAbsent;
  a1 = given1 ? a1 : 5400, a2 = given2 ? a2 : 16200, a3 = given3 ? a3 : 2700;
  // The fold's weight shrinks for a1 above 5400: at 7400 it is 0.32 - 0.236 = 0.084.
  const double fold = a1 <= 5400 ? .32 : .32 + .000118 * (5400 - a1);
  auto straight = [&](int k) { p[3 * k - 2] = p[3 * k], p[3 * k - 1] = p[3 * k - 3]; };
  // The curved side of outline 3, from A2 to A3. The last weight is measured from the end, so with
  // 0.32 it is the 0.68 of the template's c(0.32, 0.4; 0.6, 0.68). rightFold is its mirror image
  // for outline 4.
  auto leftFold = [&] {
    FigPoint A = p[6], B = p[9];
    p[7] = {Tr(A.x + .32 * (B.x - A.x)), Tr(A.y + .4 * (B.y - A.y))};
    p[8] = {Tr(A.x + .6 * (B.x - A.x)), Tr(B.y + fold * (A.y - B.y))};
  };
  auto rightFold = [&] {
    FigPoint A = p[6], B = p[9];
    p[7] = {Tr(A.x + .4 * (B.x - A.x)), Tr(A.y + fold * (B.y - A.y))};
    p[8] = {Tr(A.x + .68 * (B.x - A.x)), Tr(A.y + .6 * (B.y - A.y))};
  };
  if (a1 == 2700 || a1 == 8096) {
    Apply(Table().at("a1 " + std::to_string(a1) + " outline " + n), b, p);
  } else if (given1) {
    Apply(Table().at("a1 2700 outline " + n), b, p);
    // The high outline is laid over a copy of the low one, so the anchors marked "kept" are equal
    // in both and the blend leaves them in place.
    Points hi = p;
    Apply(Table().at("a1 8096 outline " + n), b, hi);
    // Runs from 1 at 2700 to 0 at 8096, and is exactly one half at 5398. 8100, an extreme for the
    // straight ribbons, is here a blend slightly beyond the end.
    const double t = 1 - (a1 - 2700) * (1.0 / 5396);
    auto anchor = [&](int i) {
      // Truncates the distance from the high anchor. control below truncates the finished
      // coordinate, which can differ by one: with 10 at the high end and a distance of 2.5, an
      // anchor comes to 8 and a control to 7. The two therefore cannot share one formula.
      p[3 * i] = {hi[3 * i].x - Tr((hi[3 * i].x - p[3 * i].x) * t), hi[3 * i].y - Tr((hi[3 * i].y - p[3 * i].y) * t)};
    };
    auto control = [&](int k) {
      for (int j : {3 * k - 2, 3 * k - 1}) p[j] = {Tr(hi[j].x + (p[j].x - hi[j].x) * t), Tr(hi[j].y + (p[j].y - hi[j].y) * t)};
    };
    if (o == 1) {
      for (int i : {1, 2, 3}) anchor(i);
      for (int k : {1, 2, 3, 4}) control(k);
      straight(5), straight(6);
    } else if (o == 2) {
      for (int i : {0, 2, 3, 5, 6}) anchor(i);
      // A1 and A4 lie on the centre line and are the same at both extremes, so they aren't
      // blended. The controls are set from the finished anchors with the template's weights.
      Controls(ParseOutline(Table().at(Key(108, 2))), p);
    } else if (o == 5) {
      for (int i : {0, 4, 5, 6}) anchor(i);
      control(1), control(4);
      for (int k : {2, 3, 5, 6}) straight(k);
    } else {
      for (int i : {0, 1, 2, 3}) anchor(i);
      straight(1), straight(2);
      o == 3 ? leftFold() : rightFold();
    }
  }
  if (given2 && (a2 == 0 || a2 == 20925)) {
    // Comes after adjust value 1 and replaces whatever it set, apart from the "kept" anchors.
    // Adjust value 3 isn't looked at in this case, so {2700, 0, 9000} draws the same with any
    // third value.
    Apply(Table().at("a2 " + std::to_string(a2) + " outline " + n), b, p);
  } else if (given2 || given3) {
    Edges edges{b.t, b.H(), a1, a2, a3};
    const int32_t R = edges.Rise(), E = edges.Top(), F = edges.Lower(), H = b.H();
    // The part of the height that belongs to a2: 16200 on a height of 7003 gives 5252.
    const int32_t D = Tr(H * (a2 * (1.0 / 21600)));
    // How far the notch at the ribbon's end moves. Each quotient is truncated by itself before the
    // sum: a2 = 14000 and a3 = 5000 on a height of 7003 give 356 - 372 + 10 = -6. The products are
    // made in 64 bits.
    const int32_t N = (16200 - a2) * int64_t{H} / 43200 + (2700 - a3) * int64_t{H} / 43200 + (a3 > 4000 ? (a3 - 4000) / 100 : 0);
    // At a1 = 2700 these are the weights of the "a1 2700" outlines: 0.45 and 0.56 for the first
    // control and 0.45 back from the end, the notation's 0.55, for the second. They then drift
    // linearly with a1, and aren't clamped.
    const double k1 = .45 + .0000352 * (2700 - a1), k2 = .56 + .0000296 * (2700 - a1), k3 = .45 + .0000426 * (2700 - a1);
    const double k4 = .45 + .0000648 * (2700 - a1), k5 = .45 + .0000277 * (2700 - a1);
    auto Y = [&](int i) -> int32_t& { return p[3 * i].y; };
    FigPoint &A0 = p[0], &A1 = p[3], &A3 = p[9], &A4 = p[12];
    if (o == 1) {
      // Only y changes; the x values stay as adjust value 1 left them. The new anchors must be in
      // place before the control formulas below read them. A3 lies on the lower edge F, the same y
      // as A1 of outline 3, so the end piece and the fold meet.
      Y(0) = Y(6) = b.b - D, Y(1) = E + R, Y(2) = Y(1) + Tr(H * (a2 / 21600.0) - R), Y(3) = F, Y(5) += N;
      p[1] = {Tr(A0.x + k1 * (A1.x - A0.x)), Tr(A0.y - k2 * (A0.y - A1.y))};
      p[2] = {Tr(A1.x - .56 * (A1.x - A0.x)), Tr(A1.y + k3 * (A0.y - A1.y))};
      p[10] = {Tr(A3.x + .56 * (A4.x - A3.x)), Tr(A3.y + k4 * (A4.y - A3.y))};
      p[11] = {Tr(A4.x + k5 * (A3.x - A4.x)), Tr(A4.y - .56 * (A4.y - A3.y))};
      for (int k : {2, 3, 5, 6}) straight(k);
    } else if (o == 2) {
      // The band's two long edges run parallel, D apart. The middle of the upper edge, A1, keeps
      // its y, and the middle of the lower one sits at D below the box's top.
      Y(0) = Y(2) = Y(6) = E, Y(3) = Y(5) = E + D, Y(4) = b.t + D;
      Controls(ParseOutline(Table().at(Key(108, 2))), p);
    } else if (o == 3) {
      Y(0) = Y(3) = F - R, Y(1) = F, Y(2) = E + D;
      straight(1), straight(2), leftFold();
    } else if (o == 4) {
      // Outline 3 with the left and right anchors exchanged, so the order of the y values differs
      // but the three heights are the same.
      Y(0) = Y(3) = E + D, Y(1) = F, Y(2) = F - R;
      straight(1), straight(2), rightFold();
    } else {
      // Mirror image of outline 1: the notch is A2 here and A5 there, and both move by the same N.
      Y(0) = Y(6) = E + R, Y(1) = b.b - D, Y(2) += N, Y(4) = F, Y(5) = E + D;
      p[1] = {Tr(A0.x + .56 * (A1.x - A0.x)), Tr(A0.y + k3 * (A1.y - A0.y))};
      p[2] = {Tr(A1.x - k1 * (A1.x - A0.x)), Tr(A1.y - k2 * (A1.y - A0.y))};
      p[10] = {Tr(A3.x - k5 * (A3.x - A4.x)), Tr(A3.y + .56 * (A4.y - A3.y))};
      p[11] = {Tr(A3.x + .44 * (A4.x - A3.x)), Tr(A4.y + k4 * (A3.y - A4.y))};
      for (int k : {2, 3, 5, 6}) straight(k);
    }
  }
  return p;
}

using CurvedUpRibbon = Shapes;

TEST_F(CurvedUpRibbon, TheAdjustersAtEveryExtremeBlendAndGeneralValue) {
  // Each row is adjust values 1, 2 and 3. Besides the plain extremes there are pairs where an
  // extreme of the second value meets one of the first, single values that bring in the defaults
  // for the rest, and values far outside the ranges, negative ones included.
  const std::vector<std::vector<int32_t>> cases = {
      {2700, kAbsent, kAbsent}, {8096, kAbsent, kAbsent}, {kAbsent, 0, kAbsent},    {kAbsent, 20925, kAbsent},
      {2700, 0, 9000},          {8096, 20925, 3000},      {2700, 20925, kAbsent},   {8096, 0, kAbsent},
      {6000, kAbsent, kAbsent}, {5000, kAbsent, kAbsent}, {5400, kAbsent, kAbsent}, {8100, kAbsent, kAbsent},
      {1000, kAbsent, kAbsent}, {6000, 0, kAbsent},       {kAbsent, 14000, kAbsent}, {kAbsent, kAbsent, 5000},
      {kAbsent, 16200, 5000},   {2700, 18000, 4100},      {8096, 12000, 2000},      {6000, 14000, 5000},
      {7400, 19000, 16500},     {2900, 17000, 9000},      {3500, 15000, 3500},      {5000, 10800, 10800},
      {7000, 25000, 21000},     {4000, -3000, -500},      {5398, kAbsent, kAbsent}, {5398, 13000, 6000}};
  for (const auto& c : cases) {
    Shape(c);
    ASSERT_EQ(builder->DispatchShape(108), 1);
    auto drawn = Drawn();
    ASSERT_EQ(drawn.size(), 5u);
    for (int o = 1; o <= 5; ++o)
      EXPECT_POINTS(CurvedExpected(o, c[0], c[1], c[2], box), drawn[o - 1])
          << "outline " << o << " adjust " << c[0] << ", " << c[1] << ", " << c[2];
  }
}

TEST_F(CurvedUpRibbon, AnExplicit16200WithAdjustValue3MovesTheNotchOnceAsTheAbsentOneDoes) {
  Shape({kAbsent, kAbsent, 5000});
  ASSERT_EQ(builder->DispatchShape(108), 1);
  auto absent = Drawn();
  // Dispatching writes into the builder's own adjust array, so the second drawing needs a fresh
  // Shape and cannot just reuse this builder.
  EXPECT_EQ(builder->adjust[0], 5400);  // the defaults are stored
  EXPECT_EQ(builder->adjust[1], 16200);
  Shape({kAbsent, 16200, 5000});
  ASSERT_EQ(builder->DispatchShape(108), 1);
  auto given = Drawn();
  EXPECT_EQ(given, absent);
  // The notch anchors (outline 1 A5, outline 5 A2) moved by N = trunc(-2300 H / 43200) + 10 once.
  Points plain1, plain5;
  Apply(Table().at(Key(108, 1)), box, plain1);
  Apply(Table().at(Key(108, 5)), box, plain5);
  const int32_t N = static_cast<int32_t>(-2300 * int64_t{box.H()} / 43200) + 10;
  // Point 15 of outline 1 is A5 and point 6 of outline 5 is A2. With H 7003 N is -372 + 10 = -362;
  // applying it twice would show up as -724.
  EXPECT_EQ(given[0][15].y, plain1[15].y + N);
  EXPECT_EQ(given[4][6].y, plain5[6].y + N);
}

TEST_F(CurvedUpRibbon, TheEdgeFunctions) {
  Shape();
  auto& b = *builder;
  // The edge functions are called directly here and not through DispatchShape, so the size has to
  // be worked out from the bounds first.
  b.ComputeShapeSize();
  // Marked values: the top edge may write only the y of the first point and the lower edge only
  // the y of the third. The array isn't reset between runs, so a stray write to another coordinate
  // also stays visible in later ones.
  FigPoint p[3] = {{1, 1}, {2, 2}, {3, 3}};
  auto run = [&](int32_t a1, int32_t a2, int32_t a3) {
    b.adjust[0] = a1, b.adjust[1] = a2, b.adjust[2] = a3;
    Edges e{box.t, box.H(), a1, a2, a3};
    EXPECT_EQ(b.CurvedRibbonRise(), e.Rise()) << a1 << " " << a2 << " " << a3;
    EXPECT_EQ(b.CurvedRibbonTopEdge(p), p);
    EXPECT_EQ(p[0].y, e.Top()) << a1 << " " << a2 << " " << a3;
    b.CurvedRibbonLowerEdge(p);
    EXPECT_EQ(p[2].y, e.Lower()) << a1 << " " << a2 << " " << a3;
    EXPECT_EQ(p[0].x, 1);
    EXPECT_EQ(p[1], (FigPoint{2, 2}));
  };
  // The values stand on both sides of the limits in Edges, such as 2900 and 3000 for a1 or 4000
  // and 4100 for a3. Together they make 616 runs.
  for (int32_t a1 : {kAbsent, 2700, 8096, 2000, 2900, 3000, 5400, 6000, 7000, 7400, 9000})
    for (int32_t a3 : {kAbsent, 0, 2700, 2800, 3000, 4000, 4100, 5500, 11500, 12500, 16500, 18500, 19500, 20500})
      for (int32_t a2 : {0, 10800, 16200, 20925}) run(a1, a2, a3);

  // The Part's cases: the rise 711 without adjust value 3 whatever the height, 0 when adjust
  // values 2 and 3 add up to 21600.
  b.adjust[1] = 16200, b.adjust[2] = kAbsent;
  EXPECT_EQ(b.CurvedRibbonRise(), 711);
  b.adjust[1] = 10800, b.adjust[2] = 10800;
  // The formula alone would give 1750 + 711 = 2461 and then 2461 - 2626, cut to -165, so the 0 can
  // come only from the special case.
  EXPECT_EQ(b.CurvedRibbonRise(), 0);
  // a1 = 7400, a3 = 16500: +50 for the band above 16000, -120 for the 12 thousands above 4000.
  b.adjust[0] = 7400, b.adjust[2] = 16500;
  Edges e{box.t, box.H(), 7400, 10800, 16500};
  // On this box the base is 104 below the top and the product 85, so the edge lies at -3000 + 104
  // + 85 - 70 = -2881.
  EXPECT_EQ(b.CurvedRibbonTopEdge(p)[0].y, e.TopBase() + e.TopProduct() + 50 - 120);
  // a1 = a3 = 2700: the top near top + 0.068 H, the lower edge at its base.
  b.adjust[0] = 2700, b.adjust[2] = 2700;
  // This gives 475, while 0.068 of the height would be 476: the proportional formula is used even
  // where a3 has its default.
  EXPECT_EQ(b.CurvedRibbonTopEdge(p)[0].y, box.t + TrL(LD(int64_t{box.H()} * 2700) * C(0.000025156511350059736)));
  b.CurvedRibbonLowerEdge(p);
  EXPECT_EQ(p[2].y, box.t + TrL(LD(box.H()) * C(0.903)));
}

// ---- What every ribbon shares: fills, lines, the group, refusals, flips.

TEST_F(Ribbons, TheFoldsAreTwoShadesDarkerFlooredAndTheFillColourComesBack) {
  for (uint32_t type : {54u, 53u, 108u, 107u}) {
    Shape({6000, kAbsent});
    // Each channel is 32 and the folds take off 34, so without the floor at 0 the subtraction
    // would borrow from the next channel.
    Fill(0x202020);
    ASSERT_EQ(builder->DispatchShape(type), 1);
    std::string each = "fill bezier endfill";
    EXPECT_EQ(log->Ops(), "group " + each + " " + each + " " + each + " " + each + " " + each + " endgroup");
    auto ends = log->Of("endfill");
    ASSERT_EQ(ends.size(), 5u);
    const uint32_t expected[5] = {0x202020, 0x202020, 0, 0, 0x202020};
    for (int o = 0; o < 5; ++o) EXPECT_EQ(ends[o].color, expected[o]) << type << " outline " << o + 1;
    EXPECT_EQ(builder->fillColour, 0x202020u);
    // Each outline starts again with the line colour.
    for (const Entry& e : log->Of("bezier")) EXPECT_EQ(e.color, 0x102030u);
  }
  // A lighter fill loses 34 in each channel.
  Shape();
  Fill(0x80A0C0);
  ASSERT_EQ(builder->DispatchShape(54), 1);
  // 34 is 0x22: 0x80 becomes 0x5E, 0xA0 becomes 0x7E and 0xC0 becomes 0x9E. Entry 2 is outline 3,
  // the first fold.
  EXPECT_EQ(log->Of("endfill")[2].color, 0x5E7E9Eu);
}

TEST_F(Ribbons, WithoutAnOutlineEveryPartHasTheInvisibleLineAndWithOneNone) {
  for (int16_t line : {0, 1}) {
    Shape();
    builder->lineOn = line;
    ASSERT_EQ(builder->DispatchShape(108), 1);
    for (const Entry& e : log->Of("bezier")) EXPECT_EQ(e.invisibleLine, line == 0);
  }
}

TEST_F(Ribbons, TheGroupCarriesTheConvertedBoundsOfTheShape) {
  for (uint32_t type : {54u, 53u, 108u, 107u})
    for (int filled : {0, 1}) {
      Shape();
      if (filled) Fill(0x406080);
      builder->rotation = 300;  // the turn changes the outlines, not the group's rectangle
      ASSERT_EQ(builder->DispatchShape(type), 1);
      auto end = log->Of("endgroup");
      ASSERT_EQ(end.size(), 1u);
      // The group's rectangle is logged as two points, top left and bottom right, and is the same
      // with and without a fill.
      EXPECT_EQ(end[0].points, (Points{{box.l, box.t}, {box.r, box.b}}));
    }
}

// Refuses the first, third and last outline. The third is a fold, drawn while the darker colour is
// in force, so that case shows whether the fill colour is put back on the failing path too.
TEST_F(Ribbons, ARefusedOutlineClosesTheGroupRestoresTheFillAndTheNextShapeIsDrawn) {
  for (uint32_t type : {54u, 53u, 108u, 107u})
    for (int filled : {0, 1})
      for (int refused : {0, 2, 4}) {
        Shape();
        if (filled) Fill(0x505050);
        log->refuseAt = refused;
        EXPECT_EQ(builder->DispatchShape(type), 0);
        EXPECT_FALSE(log->group);
        EXPECT_FALSE(log->fill);
        EXPECT_EQ(builder->outerGroupOpen, 0);
        EXPECT_EQ(builder->fillGroupOpen, 0);
        EXPECT_EQ(builder->fillColour, filled ? 0x505050u : 0u);
        // The index counts from 0, so it is also the number of outlines accepted before the
        // refusal.
        EXPECT_EQ(log->Of("bezier").size(), static_cast<size_t>(refused));
        log->entries.clear();
        EXPECT_EQ(builder->DispatchShape(type), 1);
        EXPECT_EQ(log->Of("bezier").size(), 5u);
      }
  // A group someone left open: nothing is drawn.
  Shape();
  // Set by hand, without a matching call from the builder, so that opening the ribbon's own group
  // is what fails.
  log->group = true;
  EXPECT_EQ(builder->EmitUpRibbon(), 0);
  EXPECT_TRUE(log->Of("bezier").empty());
}

TEST_F(Ribbons, OneFlipMirrorsAndTurnsTheOtherWayBothFlipsExtendTheDrawingBounds) {
  Shape({3000, 16000});
  ASSERT_EQ(builder->DispatchShape(54), 1);
  auto plain = Drawn();
  Shape({3000, 16000});
  builder->flipV = 1;
  ASSERT_EQ(builder->DispatchShape(54), 1);
  auto mirrored = Drawn();
  for (int o = 0; o < 5; ++o)
    for (size_t i = 0; i < plain[o].size(); ++i)
      EXPECT_EQ(mirrored[o][i], (FigPoint{plain[o][i].x, 2 * box.CY() - plain[o][i].y}));

  Shape();
  // The same rule as for the waves: a turned shape with one flip leaves the bounds empty, one with
  // both flips extends them.
  builder->flipH = 1;
  builder->rotation = 720;
  ASSERT_EQ(builder->DispatchShape(108), 1);
  EXPECT_EQ(builder->drawingBounds.minX, INT32_MAX);
  Shape();
  builder->flipH = builder->flipV = 1;
  builder->rotation = 720;
  ASSERT_EQ(builder->DispatchShape(108), 1);
  EXPECT_NE(builder->drawingBounds.minX, INT32_MAX);
  Shape();
  ASSERT_EQ(builder->DispatchShape(108), 1);
  EXPECT_EQ(builder->drawingBounds.minX, INT32_MAX);  // no turn, no bounds
}

// ---- figdump, as a user draws one shape with it.

TEST(FigdumpWavesAndRibbons, EveryTypePrintsItsTemplateAndTheRibbonsTheirBox) {
  pel::testing::ScratchDir dir;
  // Wholly negative and odd in both sizes, 2999 by 2001, so a truncation in the wrong direction
  // changes the result. It has to agree with the --box argument below.
  const Box box{-12000, -15000, -9001, -12999};
  for (uint32_t type : {64u, 188u, 53u, 54u, 107u, 108u}) {
    auto run = pel::testing::RunCaptured(
        {pel::testing::BinPath("figdump"), "--shape", std::to_string(type), "--box", "-12000,-15000,-9001,-12999"},
        dir.path());
    ASSERT_EQ(run.code, 0) << pel::testing::ReadFile(dir / "stderr");
    std::stringstream out(pel::testing::ReadFile(dir / "stdout"));
    std::vector<Points> drawn;
    std::string groupLine;
    for (std::string line; std::getline(out, line);) {
      if (line.find("group mark=") != std::string::npos) groupLine = line;
      // Takes only lines that begin with the word, so indented or longer lines that merely mention
      // a bezier are passed over. The points follow the first colon as "(x,y)" pairs divided by
      // blanks.
      if (line.rfind("bezier ", 0) != 0) continue;
      Points p;
      std::stringstream in(line.substr(line.find(':') + 1));
      for (std::string pair; in >> pair;) {
        FigPoint q{};
        ASSERT_EQ(std::sscanf(pair.c_str(), "(%d,%d)", &q.x, &q.y), 2) << pair;
        p.push_back(q);
      }
      // The tool prints the points as they were logged, with relative controls, so they need the
      // same conversion as in Drawn.
      drawn.push_back(Absolute(p));
    }
    if (type == 64 || type == 188) {
      ASSERT_EQ(drawn.size(), 1u);
      EXPECT_POINTS(WaveModel(type == 64 ? kWaveTables : kDoubleWaveTables).Expected(box, kAbsent, kAbsent), drawn[0]);
      continue;
    }
    ASSERT_EQ(drawn.size(), 5u) << type;
    for (int o = 1; o <= 5; ++o) {
      Points expected;
      Apply(Table().at(Key(type, o)), box, expected);
      EXPECT_POINTS(expected, drawn[o - 1]) << Key(type, o);
    }
    EXPECT_NE(groupLine.find("members=5 rect=(-12000,-15000)-(-9001,-12999)"), std::string::npos) << groupLine;
  }
}

// A Word97 document that LibreOffice wrote from wavesribbons-source.fodt: every wave and ribbon
// reaches its handler with the adjust values LibreOffice stored, is drawn, and each ribbon's
// group record carries the shape's converted box.
TEST(FigdumpWavesAndRibbons, TheShapesOfAWord97DocumentWrittenByLibreOffice) {
  pel::testing::ScratchDir dir;
  auto run = pel::testing::RunCaptured(
      {pel::testing::BinPath("figdump"), "--doc", pel::testing::DataPath("wavesribbons.doc")}, dir.path());
  ASSERT_EQ(run.code, 0) << pel::testing::ReadFile(dir / "stderr");
  const std::string out = pel::testing::ReadFile(dir / "stdout");
  EXPECT_NE(out.find("shapes: 8, failed: 0\n"), std::string::npos) << out.substr(0, 3000);
  // A format string for calls below; its five numbers are the point counts of the five outlines.
  const std::string five = "group { fill group { bezier %d pts }, fill group { bezier %d pts }, fill group { bezier %d pts }, "
                           "fill group { bezier %d pts }, fill group { bezier %d pts } }";
  auto calls = [&](int a, int b, int c) {
    char text[400];
    // Outlines 1 and 5 are mirror images with equal counts, and so are the folds 3 and 4, so three
    // numbers are enough. 28, 25 and 19 points are 10, 9 and 7 anchors.
    std::snprintf(text, sizeof text, five.c_str(), a, b, c, c, a);
    return std::string(text);
  };
  const struct {
    const char* handler;
    const char* adjust;
    std::string calls;
  } shapes[] = {{"type 64 handler Wave ", "adjust=1:1400;2:10800;", "fill group { bezier 31 pts }"},
                {"type 188 handler DoubleWave ", "adjust=1:1400;2:12000;", "fill group { bezier 55 pts }"},
                {"type 53 handler Ribbon ", "adjust=1:5400;2:2700;", calls(28, 25, 19)},
                {"type 54 handler Ribbon ", "adjust=1:4000;2:17000;", calls(28, 25, 19)},
                {"type 107 handler EllipseRibbon ", "adjust=1:5400;2:5400;3:18900;", calls(19, 19, 10)},
                {"type 108 handler EllipseRibbon ", "adjust=1:6000;2:14000;3:5000;", calls(19, 19, 10)}};
  for (const auto& shape : shapes) {
    size_t at = out.find(shape.handler);
    ASSERT_NE(at, std::string::npos) << shape.handler;
    // The block ends before the next shape's heading. For the last shape end is npos and substr
    // takes the rest of the output.
    size_t end = out.find("\nshape ", at);
    std::string block = out.substr(at, end - at);
    EXPECT_NE(block.find("result 0x00000000"), std::string::npos) << block;
    EXPECT_NE(block.find(shape.adjust), std::string::npos) << block;
    // Cutting the block drops its last line break. Adding one lets the pattern demand the end of
    // the line, so a longer list of calls cannot match, even when the calls line comes last.
    EXPECT_NE((block + "\n").find("  calls: " + shape.calls + "\n"), std::string::npos) << block;
    // Waves start with "fill" and have no group record, so the box check is for the ribbons only.
    if (shape.calls[0] != 'g') continue;
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_EQ(std::sscanf(block.c_str() + block.find("  box ("), "  box (%d, %d, %d, %d)", &l, &t, &r, &b), 4);
    std::string wanted = "members=5 rect=(" + std::to_string(l) + "," + std::to_string(t) + ")-(" + std::to_string(r) +
                         "," + std::to_string(b) + ")";
    // Looks through the whole output and not just this shape's block.
    EXPECT_NE(out.find(wanted), std::string::npos) << wanted;
  }
}

// Read from OfficeArt records: a flipped shape of another family before a wave or ribbon
// leaves its flip behind in the builder, and the wave or ribbon must not take it up.
TEST_F(Shapes, AFlipOfTheShapeBeforeIsNotTakenUpByAWaveOrRibbon) {
  using officeart::Bytes;
  auto read = [&](figbuild::CShapeReader& reader, uint16_t type, uint32_t flags) {
    // The shape id 7 links the record to the entry in reader.anchors, which supplies the box. The
    // options record follows directly and sets adjust values 1 and 2 to 3000 and 12000.
    Bytes shape = officeart::Fsp(type, 7, flags);
    Bytes opt = officeart::Opt({{0x0147, 3000}, {0x0148, 12000}});
    shape.insert(shape.end(), opt.begin(), opt.end());
    reader.anchors = {{7, 1000, 2000, 9000, 7000}};
    return reader.ReadShape(shape.data(), static_cast<uint32_t>(shape.size()));
  };
  for (uint16_t type : {64, 188, 53, 54, 107, 108}) {
    Shape();
    builder->sourceKind = 8;
    figbuild::CShapeReader fresh(builder.get());
    // ReadShape answers 0 for success, where DispatchShape answers 1.
    EXPECT_EQ(read(fresh, type, 0), 0) << type;
    // A copy, so it outlasts the next Shape call. The reader fresh does not: it was made for the
    // builder which that call replaces.
    auto alone = Drawn();

    Shape();
    builder->sourceKind = 8;
    figbuild::CShapeReader reader(builder.get());
    for (uint16_t before : {1, 4, 109}) {  // a rectangle, a diamond, a flowchart box, flipped
      // 0xC0 sets both flip bits, 0x40 for horizontal and 0x80 for vertical. One reader and
      // builder serve all three shapes before, so anything left behind would also add up over the
      // rounds.
      read(reader, before, 0xC0);
      // Removes what the shape before has drawn, so that Drawn holds the wave or ribbon alone.
      log->entries.clear();
      EXPECT_EQ(read(reader, type, 0), 0) << type;
      EXPECT_EQ(Drawn(), alone) << type << " after " << before;
      EXPECT_EQ(Drawn().size(), alone.size());
    }
    // Its own flip still mirrors it.
    log->entries.clear();
    EXPECT_EQ(read(reader, type, 0x40), 0);
    EXPECT_NE(Drawn(), alone);
  }
}

}  // namespace
