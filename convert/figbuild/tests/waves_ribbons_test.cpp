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
#include "pel/testing.h"

namespace {

using figbuild::CFigureBuilder;
using figbuild::FigPoint;
using Points = std::vector<FigPoint>;
constexpr int32_t kAbsent = INT_MAX;

// ---- A writer that logs what reaches it; the emit numbered `refuse` (from 0) fails.
struct Entry {
  std::string what;
  Points points;
  uint32_t colour;
  bool invisibleLine;
};

class Log : public figbuild::CFigureWriter {
 public:
  std::vector<Entry> entries;
  int refuse = -1;
  int emitted = 0;
  bool inGroup = false, inFill = false;

  int Init() override { return 1; }
  int OpenPage(int, uint32_t, uint32_t*) override { return 1; }
  int SetPageInfo(uint32_t, uint32_t*, int32_t) override { return 1; }
  void ClosePage(uint32_t, uint32_t*) override {}
  int Save() override { return 1; }
  void FreeAll() override {}
  int BeginGroup() override { return Toggle(inGroup, true, "group"); }
  int EndGroup() override { return Toggle(inGroup, false, "end group"); }
  int BeginFillGroup() override { return Toggle(inFill, true, "fill"); }
  int EndFillGroup() override { return Toggle(inFill, false, "end fill"); }
  bool GroupIsOpen() const override { return inGroup; }
  bool FillGroupIsOpen() const override { return inFill; }
  int EmitLine() override { return 0; }
  int EmitEllipse() override { return 0; }
  int EmitPolyline() override { return 0; }
  int EmitPolygon() override { return 0; }
  int EmitBezier() override {
    if (emitted++ == refuse) return 0;
    Note("bezier");
    return 1;
  }

  std::vector<Entry> Of(const std::string& what) const {
    std::vector<Entry> out;
    for (const auto& e : entries)
      if (e.what == what) out.push_back(e);
    return out;
  }
  std::string Sequence() const {
    std::string s;
    for (const auto& e : entries) s += (s.empty() ? "" : ", ") + e.what;
    return s;
  }

 private:
  void Note(const char* what) {
    entries.push_back({what, Points(points, points + (points ? pointCount : 0)), color, lineExtension != nullptr});
  }
  int Toggle(bool& flag, bool open, const char* what) {
    if (flag == open) return 0;
    flag = open;
    Note(what);
    return 1;
  }
};

// ---- The box quantities, as the generators derive them from a box in figure space.
struct Box {
  int32_t l, t, r, b;
  int32_t W() const { return std::abs(r - l); }
  int32_t H() const { return std::abs(b - t); }
  int32_t HW() const { return W() / 2; }
  int32_t HH() const { return H() / 2; }
  int32_t CX() const { return (l + r) / 2; }
  int32_t CY() const { return (t + b) / 2; }
};
int32_t Tr(double v) { return static_cast<int32_t>(std::trunc(v)); }

struct Shapes : ::testing::Test {
  Log* log = nullptr;
  std::unique_ptr<CFigureBuilder> builder;
  Box box{-7001, -3000, 5000, 4003};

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
    b.drawingBounds = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  }
  void Fill(uint32_t colour) {
    builder->filled = 1;
    builder->fillColour = colour;
  }
  // The outlines as drawn: control points back to absolute.
  std::vector<Points> Drawn() const {
    std::vector<Points> out;
    for (Entry e : log->Of("bezier")) {
      Points& p = e.points;
      for (size_t k = 0; 3 * k + 3 < p.size(); ++k) {
        p[3 * k + 1] = {p[3 * k + 1].x + p[3 * k].x, p[3 * k + 1].y + p[3 * k].y};
        p[3 * k + 2] = {p[3 * k + 2].x + p[3 * k + 3].x, p[3 * k + 2].y + p[3 * k + 3].y};
      }
      out.push_back(p);
    }
    return out;
  }
};

std::string Show(const Points& p) {
  std::ostringstream s;
  for (size_t i = 0; i < p.size(); ++i) s << (i ? " " : "") << i << ":(" << p[i].x << "," << p[i].y << ")";
  return s.str();
}
#define EXPECT_POINTS(expected, drawn) EXPECT_EQ(Show(expected), Show(drawn))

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

struct WaveModel {
  int anchors = 0;  // with the repeated first one
  int32_t maxHeight = 0;
  std::map<int, std::vector<std::string>> rows;  // anchor -> its cells
  std::map<int, std::vector<std::string>> segs;  // segment -> k1x k1y k2x k2y

  explicit WaveModel(const char* tables) {
    std::stringstream in(tables);
    for (std::string line; std::getline(in, line);) {
      if (line.empty()) continue;
      auto c = Cells(line);
      int first = 0, second = -1;
      if (c[1][0] == 'A' && std::sscanf(c[1].c_str(), "A%d, A%d", &first, &second) >= 1) {
        rows[first] = c;
        if (second >= 0) anchors = second + 1, rows[second] = c;
      } else if (std::isdigit(static_cast<unsigned char>(c[1][0])) &&
                 std::sscanf(c[1].c_str(), "%d and %d", &first, &second) >= 1) {
        segs[first] = c;
        if (second >= 0) segs[second] = c;
      }
      if (c.size() > 6 && c[6].find("height") != std::string::npos) maxHeight = std::stoi(c[6].substr(c[6].rfind(' ')));
    }
  }

  // x(f), y(f), R, L, U, D, XR, XL, YU, YD of the notation, on one box.
  static int32_t Coordinate(const std::string& cell, const Box& b) {
    if (cell == "XR") return b.CX() + b.HW();
    if (cell == "XL") return b.CX() - b.HW();
    if (cell == "YU") return b.CY() - b.HH();
    if (cell == "YD") return b.CY() + b.HH();
    EXPECT_TRUE(cell.size() > 3 && cell[1] == '(' && std::string("xyRLUD").find(cell[0]) != std::string::npos) << cell;
    double f = std::stod(cell.substr(2));
    switch (cell[0]) {
      case 'x': return b.l + Tr(f * b.W());
      case 'y': return b.t + Tr(f * b.H());
      case 'R': return b.CX() + Tr(f * b.HW());
      case 'L': return b.CX() - Tr(f * b.HW());
      case 'U': return b.CY() - Tr(f * b.HH());
      default: return b.CY() + Tr(f * b.HH());
    }
  }

  Points Expected(const Box& b, int32_t a1, int32_t a2) const {
    Points p(3 * (anchors - 1) + 1);
    double s = 1 - a1 * (1.0 / maxHeight), u = 1 - (a2 - 8640) * (1.0 / 4320);
    for (int i = 0; i < anchors; ++i) {
      const auto& c = rows.at(i);
      // The height: every y.
      int32_t y = Coordinate(c[5], b);
      if (a1 != kAbsent && a1 != 0) {
        y = Coordinate(c[6], b);
        if (a1 != maxHeight && c[6][0] == 'U') y += Tr((b.t - y) * s);
        if (a1 != maxHeight && c[6][0] == 'D') y += Tr((b.b - y) * s);
      }
      // The shift: every x.
      int32_t x = Coordinate(c[2], b);
      if (a2 == 12960) x = Coordinate(c[4], b);
      if (a2 != kAbsent && a2 != 10800 && a2 != 12960) {
        int32_t lo = Coordinate(c[3], b), hi = Coordinate(c[4], b);
        const std::string& f = c[a2 < 10800 ? 7 : 8];
        x = f == "8640" ? lo : f == "12960" ? hi : hi + Tr((lo - hi) * (std::stod(f) * u));
      }
      p[3 * i] = {x, y};
    }
    for (int k = 0; k + 1 < anchors; ++k) {
      FigPoint a = p[3 * k], e = p[3 * k + 3];
      if (!segs.count(k) || segs.at(k)[2] == "straight") {
        p[3 * k + 1] = e, p[3 * k + 2] = a;
        continue;
      }
      const auto& c = segs.at(k);
      double k2y = std::stod(c[5]);
      if (c[5].find("but 0.4") != std::string::npos && a1 != kAbsent) k2y = 0.4;
      p[3 * k + 1] = {Tr(a.x + std::stod(c[2]) * (e.x - a.x)), Tr(a.y + std::stod(c[3]) * (e.y - a.y))};
      p[3 * k + 2] = {Tr(e.x + std::stod(c[4]) * (a.x - e.x)), Tr(e.y + k2y * (a.y - e.y))};
    }
    // Flat, the outline runs along the box: these points on the top, the others on the bottom.
    if (a1 == 0) {
      const std::vector<size_t> top = p.size() == 31 ? std::vector<size_t>{12, 14, 28, 30} : std::vector<size_t>{24, 26, 52, 54};
      for (size_t i = 0; i < p.size(); ++i)
        p[i].y = i <= top[0] || i == top[1] || i == top[2] || i == top[3] ? b.t : b.b;
    }
    return p;
  }
};

using Waves = Shapes;

TEST_F(Waves, BothWavesFollowTheirTablesAtTheExtremesBetweenAndBeyond) {
  const struct {
    uint32_t type;
    const char* tables;
    std::vector<int32_t> heights;
  } waves[] = {{64, kWaveTables, {kAbsent, 0, 4459, 2229, -800, 6000}},
               {188, kDoubleWaveTables, {kAbsent, 0, 2229, 1114, -300, 4000}}};
  const int32_t shifts[] = {kAbsent, 10800, 8640, 12960, 10799, 10801, 9720, 12000, 7000, 15000};
  for (const auto& w : waves) {
    WaveModel model(w.tables);
    ASSERT_EQ(model.anchors, w.type == 64 ? 11 : 19);
    for (int32_t a1 : w.heights)
      for (int32_t a2 : shifts) {
        Shape({a1, a2});
        ASSERT_EQ(builder->DispatchShape(w.type), 1);
        EXPECT_EQ(log->Sequence(), "bezier");
        auto drawn = Drawn();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_POINTS(model.Expected(box, a1, a2), drawn[0]) << "type " << w.type << " adjust " << a1 << ", " << a2;
      }
  }
}

TEST_F(Waves, TheTemplateCornersAndTheBlendWeightsAtTheEdgeCases) {
  box = {0, 0, 21600, 10000};
  Shape();
  ASSERT_EQ(builder->EmitWave(), 1);
  Points p = Drawn()[0];
  // From (x(0), y(.132)) over the crest and the trough to (x(1), y(.132)); the box's edges.
  EXPECT_EQ(p[0], (FigPoint{0, 1320}));
  EXPECT_EQ(p[3], (FigPoint{4622, 0}));
  EXPECT_EQ(p[9], (FigPoint{16977, 2650}));
  EXPECT_EQ(p[12], (FigPoint{21600, 1320}));
  EXPECT_EQ(p[30], p[0]);

  // 8640 is the low blend with u = 1, not the shift-8640 column: A0 at h + t(0.85 (l - h)).
  Shape({kAbsent, 8640});
  ASSERT_EQ(builder->EmitWave(), 1);
  int32_t l = 10800 - Tr(.603 * 10800), h = 0;
  EXPECT_EQ(Drawn()[0][0].x, h + Tr(0.85 * (l - h)));
  Shape({kAbsent, 8640});
  ASSERT_EQ(builder->EmitDoubleWave(), 1);
  EXPECT_EQ(Drawn()[0][0].x, Tr(0.62 * (10800 - Tr(.6 * 10800))));

  // The double wave's right side at x(.999), not at the right bound.
  Shape();
  ASSERT_EQ(builder->EmitDoubleWave(), 1);
  EXPECT_EQ(Drawn()[0][24].x, Tr(.999 * 21600));
  EXPECT_EQ(Drawn()[0][27].x, Tr(.999 * 21600));
}

TEST_F(Waves, FilledIsOneFillGroupWithTheColourAsItIsARefusalClosesItAndTheNextShapeIsDrawn) {
  for (uint32_t type : {64u, 188u}) {
    Shape({2000, 9000});
    Fill(0x203040);
    ASSERT_EQ(builder->DispatchShape(type), 1);
    EXPECT_EQ(log->Sequence(), "fill, bezier, end fill");
    EXPECT_EQ(log->Of("end fill")[0].colour, 0x203040u);

    log->entries.clear();
    log->refuse = log->emitted;
    EXPECT_EQ(builder->DispatchShape(type), 0);
    EXPECT_FALSE(log->inFill);
    EXPECT_EQ(builder->fillColour, 0x203040u);
    EXPECT_EQ(builder->DispatchShape(type), 1);
    EXPECT_EQ(log->Of("bezier").size(), 1u);
  }
}

TEST_F(Waves, FlipsMirrorAboutTheCentreAndOneFlipTurnsTheOtherWayWithoutTheBounds) {
  Shape({3000, 11000});
  ASSERT_EQ(builder->EmitWave(), 1);
  Points plain = Drawn()[0];
  Shape({3000, 11000});
  builder->flipH = 1;
  ASSERT_EQ(builder->EmitWave(), 1);
  Points mirrored = Drawn()[0];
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

}  // namespace
