// The writer's records, containers and limits, read back from the figure model.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "figfixture.h"
#include "win32/eventlog.h"
#include "writerinput.h"

namespace {

using figbuild::CFigureDocWriter;
using figbuild::FigPoint;
using figtest::I32;
using figtest::Record;
using figtest::U16;

// Each test starts from a writer on an open page with a known mark, width and colour. The page is
// opened, described, read back and closed through the same block array.
class Writer : public figtest::Page {
 protected:
  void SetUp() override {
    Page::SetUp();
    ASSERT_EQ(w.Init(), 1);
    w.model = model;
    ASSERT_EQ(w.OpenPage(1, model, block), 1);
    w.SetPageInfo(model, block, 1);
    w.recordMark = 1;
    w.lineWidth = 10;
    w.color = 0x00112233;
  }
  void TearDown() override {
    w.ClosePage(model, block);
    Page::TearDown();
  }
  // The writer holds a bare pointer into pts, so the points must outlive the emit, and a later
  // call replaces what the writer sees.
  void Points(std::initializer_list<FigPoint> p) { writerinput::HandPoints(w, pts, p); }
  std::vector<Record> Records() { return Page::Records(block); }

  CFigureDocWriter w;
  uint32_t block[4] = {};
  std::vector<FigPoint> pts;
};

TEST_F(Writer, PrimitivesCarryTheirHeaderAttributesAndGeometry) {
  Points({{1, 2}, {3, 4}});
  ASSERT_EQ(w.EmitLine(), 1);
  auto r = Records();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0][0], 1);
  EXPECT_EQ(U16(r[0], 2), 0x6001);
  EXPECT_EQ(U16(r[0], 4), 32);
  EXPECT_EQ(U16(r[0], 8), 10);
  EXPECT_EQ(figtest::U32(r[0], 10), 0x00112233u);
  EXPECT_EQ(I32(r[0], 16), 1);
  EXPECT_EQ(I32(r[0], 28), 4);
  // The invisible line replaces the style and sits at the record's end.
  static const uint8_t ext[6] = {1, 0, 0, 0, 0, 0};
  // With an extension set, the style byte reads 0x80 instead of the 5 given here, and the length
  // grows by 6: 18 + 3 * 8 + 6 = 48.
  w.lineExtension = ext;
  w.lineStyle = 5;
  Points({{0, 0}, {10, 0}, {10, 10}});
  ASSERT_EQ(w.EmitPolyline(), 1);
  r = Records();
  EXPECT_EQ(U16(r[1], 6) & 0xFF, 0x80);
  EXPECT_EQ(U16(r[1], 4), 18 + 24 + 6);
  EXPECT_EQ(r[1][18 + 24], 1);
}

// Three points with closure 2 are stored as four, 18 + 4 * 8 = 50 bytes, and the x at 18 + 3 * 8
// is the first point's 0 again. Four points that already meet stay four.
TEST_F(Writer, ClosedPolylineGetsItsFirstPointOnlyWhenTheEndsDiffer) {
  w.closure = 2;
  Points({{0, 0}, {10, 0}, {10, 10}, {0, 0}});
  ASSERT_EQ(w.EmitPolyline(), 1);
  Points({{0, 0}, {10, 0}, {10, 10}});
  ASSERT_EQ(w.EmitPolyline(), 1);
  w.closure = 0;
  // This emit reuses the three points of the one before, so a count of 3 also shows that the
  // closing point was not left in the writer's input.
  ASSERT_EQ(w.EmitPolyline(), 1);
  auto r = Records();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(U16(r[0], 16), 4);
  EXPECT_EQ(U16(r[1], 16), 4);
  EXPECT_EQ(I32(r[1], 18 + 24), 0);
  EXPECT_EQ((U16(r[1], 6) >> 10) & 3, 2);
  EXPECT_EQ(U16(r[2], 16), 3);
  EXPECT_EQ(U16(r[1], 4), 18 + 32);
}

// The limit is inclusive: 23030 is kept, while 23031 is not clamped but becomes 0, and the emit
// succeeds either way.
TEST_F(Writer, EllipseRotationAbove23030IsStoredAsZero) {
  Points({{5, 6}});
  w.radiusX = 100;
  w.radiusY = 50;
  for (uint16_t rot : {23030, 23031, 30000}) {
    w.rotation = rot;
    ASSERT_EQ(w.EmitEllipse(), 1);
  }
  auto r = Records();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(U16(r[0], 32), 23030);
  EXPECT_EQ(U16(r[1], 32), 0);
  EXPECT_EQ(U16(r[2], 32), 0);
  EXPECT_EQ(U16(r[0], 24), 100);
  EXPECT_EQ(U16(r[0], 4), 34);
}

// A curve of n segments takes 3n + 1 points and stores n + 1 anchors: 10 points are 3 segments and
// 4 anchors. Each point's x is its input index, so the x values read back spell out the new order.
TEST_F(Writer, BezierStoresAnchorsThenControlPairs) {
  struct {
    uint32_t points;
    uint16_t anchors;
  } cases[] = {{4, 2}, {7, 3}, {10, 4}};
  for (const auto& c : cases) {
    pts.clear();
    for (uint32_t i = 0; i < c.points; ++i) pts.push_back({static_cast<int32_t>(i), static_cast<int32_t>(100 + i)});
    w.points = pts.data();
    w.pointCount = c.points;
    ASSERT_EQ(w.EmitBezier(), 1) << c.points;
  }
  auto r = Records();
  ASSERT_EQ(r.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(U16(r[i], 16), cases[i].anchors);
    EXPECT_EQ(U16(r[i], 4), 18 + 8 * cases[i].points);
    EXPECT_EQ((U16(r[i], 6) >> 12) & 3, 2);
  }
  // 7 points: anchors 0, 3, 6, then controls 1, 2, 4, 5.
  const int order[7] = {0, 3, 6, 1, 2, 4, 5};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(I32(r[1], 18 + 8 * k), order[k]) << k;
  Points({{0, 0}, {1, 1}, {2, 2}});
  EXPECT_EQ(w.EmitBezier(), 0);
}

// A line and a polyline need two points, a polygon three. A one-entry end flag list or a missing
// model refuses a line whose points are good.
TEST_F(Writer, PreconditionsFailBeforeAnythingIsAdded) {
  Points({{0, 0}});
  EXPECT_EQ(w.EmitLine(), 0);
  EXPECT_EQ(w.EmitPolyline(), 0);
  Points({{0, 0}, {1, 1}});
  EXPECT_EQ(w.EmitPolygon(), 0);
  uint16_t flags[1] = {1};
  w.endFlags = flags;
  w.endFlagCount = 1;
  EXPECT_EQ(w.EmitLine(), 0);
  w.endFlags = nullptr;
  w.points = nullptr;
  EXPECT_EQ(w.EmitEllipse(), 0);
  Points({{0, 0}, {1, 1}});
  w.model = 0;
  EXPECT_EQ(w.EmitLine(), 0);
  w.model = model;
  EXPECT_TRUE(Records().empty());
}

// One group and one fill group can be open at a time, the fill group inside the group. A second
// begin or an end without a begin returns 0.
TEST_F(Writer, EmptyContainersCloseAndAddNothing) {
  ASSERT_EQ(w.BeginGroup(), 1);
  EXPECT_EQ(w.BeginGroup(), 0);
  ASSERT_EQ(w.BeginFillGroup(), 1);
  EXPECT_EQ(w.BeginFillGroup(), 0);
  // An empty container has to close without needing its corner points, so they are taken away
  // here.
  w.points = nullptr;
  EXPECT_EQ(w.EndFillGroup(), 1);
  EXPECT_EQ(w.EndGroup(), 1);
  EXPECT_FALSE(w.GroupIsOpen());
  EXPECT_FALSE(w.FillGroupIsOpen());
  EXPECT_EQ(w.EndGroup(), 0);
  EXPECT_EQ(w.EndFillGroup(), 0);
  EXPECT_TRUE(Records().empty());
}

TEST_F(Writer, GroupRecordLaysOutOffsetsAndCopiesMembers) {
  ASSERT_EQ(w.BeginGroup(), 1);
  Points({{0, 0}, {10, 0}});
  ASSERT_EQ(w.EmitLine(), 1);
  ASSERT_EQ(w.BeginFillGroup(), 1);
  Points({{0, 0}, {10, 0}, {5, 5}});
  ASSERT_EQ(w.EmitPolygon(), 1);
  // This array hides the fixture's block only within the test body; Records() still reads the page
  // through the member.
  static const uint8_t block[40] = {2};
  w.fillData = block;
  w.fillDataSize = 40;
  w.color = 0xFF;
  w.color2 = 0xFF00;
  w.fillFlags = 0x24C;
  Points({{0, 0}, {0, 0}});
  ASSERT_EQ(w.EndFillGroup(), 1);
  EXPECT_TRUE(Records().empty());  // still inside the group
  // Ending the group takes its two corners from the points, so they are set after the last member
  // and before the end.
  Points({{-3, -4}, {7, 9}});
  ASSERT_EQ(w.EndGroup(), 1);
  auto r = Records();
  ASSERT_EQ(r.size(), 1u);
  const Record& g = r[0];
  EXPECT_EQ(U16(g, 2), 0x600B);
  EXPECT_EQ(U16(g, 6), 2);
  EXPECT_EQ(figtest::U32(g, 10), 0xFFFFFFFFu);
  EXPECT_EQ(I32(g, 36), 2);  // (-3 + 7) / 2
  EXPECT_EQ(I32(g, 40), 2);  // (-4 + 9) / 2, toward zero
  auto m = figtest::Members(g);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(U16(g, 52), 56);
  EXPECT_EQ(m[0][0], 0xFF);
  EXPECT_EQ(U16(m[0], 2), 0x6001);
  const Record& f = m[1];
  EXPECT_EQ(U16(f, 2), 0x600A);
  // The three-point polygon is closed to four points, 18 + 4 * 8 = 50 bytes. The data block takes
  // an offset entry of its own, so one member needs a 4-byte table: 44 + 4 + 50 + 40 = 138.
  EXPECT_EQ(U16(f, 4), 44 + 4 + 50 + 40);
  EXPECT_EQ(U16(f, 16), 0xC);
  EXPECT_EQ(U16(f, 18), 0x24);
  EXPECT_EQ(figtest::U32(f, 36), 0xFFu);
  EXPECT_EQ(U16(f, 44 + 2), 48 + 50);  // the data block follows the one member
  EXPECT_EQ(f[48 + 50], 2);
  EXPECT_EQ(U16(g, 4), 52 + 4 + 32 + U16(f, 4));
}

// The refused member leaves the group open and its count at 500, so the caller can still close it
// and keep what was added.
TEST_F(Writer, The501stMemberFailsAndTheGroupKeeps500) {
  ASSERT_EQ(w.BeginGroup(), 1);
  Points({{0, 0}, {1, 1}});
  for (int i = 0; i < 500; ++i) ASSERT_EQ(w.EmitLine(), 1) << i;
  EXPECT_EQ(w.EmitLine(), 0);
  EXPECT_EQ(w.groupCount, 500);
  EXPECT_TRUE(w.GroupIsOpen());
  ASSERT_EQ(w.EndGroup(), 1);  // 52 + 1000 + 500 * 32 bytes still fit
  auto r = Records();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(U16(r[0], 6), 500);
  ASSERT_EQ(w.BeginFillGroup(), 1);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(w.EmitLine(), 1) << i;
  EXPECT_EQ(w.EmitEllipse(), 0);  // the limit comes before flattening
  EXPECT_EQ(w.fillGroupCount, 500);
}

TEST_F(Writer, ContainerPast65535BytesFailsClosedInsteadOfWrapping) {
  // 500 closed polylines of 17 points: 500 * 154 bytes = 77,000 > 65,535.
  pts.clear();
  for (int i = 0; i < 17; ++i) pts.push_back({i, i * i});
  ASSERT_EQ(w.BeginGroup(), 1);
  w.points = pts.data();
  w.pointCount = 17;
  for (int i = 0; i < 500; ++i) ASSERT_EQ(w.EmitPolyline(), 1);
  Points({{0, 0}, {100, 100}});
  // The group would need 52 + 1000 + 77,000 = 78,052 bytes, which a 16-bit length would hold as
  // 78,052 - 65,536 = 12,516. The end returns 0, yet it closes the group and drops the members.
  EXPECT_EQ(w.EndGroup(), 0);
  EXPECT_FALSE(w.GroupIsOpen());
  EXPECT_TRUE(Records().empty());
  ASSERT_EQ(w.BeginFillGroup(), 1);
  w.points = pts.data();
  w.pointCount = 17;
  for (int i = 0; i < 500; ++i) ASSERT_EQ(w.EmitPolyline(), 1);
  Points({{0, 0}, {0, 0}});
  EXPECT_EQ(w.EndFillGroup(), 0);
  EXPECT_FALSE(w.FillGroupIsOpen());
  // The writer goes on: a shape after it is drawn.
  ASSERT_EQ(w.EmitLine(), 1);
  EXPECT_EQ(Records().size(), 1u);
  // One path too long for its record is refused, not wrapped.
  std::vector<FigPoint> many(8200, FigPoint{1, 2});
  w.points = many.data();
  w.pointCount = 8200;
  // 8,200 points need 18 + 65,600 = 65,618 bytes; 8,189 points are the most that fit in 65,535.
  EXPECT_EQ(w.EmitPolyline(), 0);
}

// Both kinds are flattened and marked with closure 2, but kind 0 stops at the arc's end, while
// kind 1 goes on to the centre and the start, hence its two extra points.
TEST_F(Writer, EllipseInAFillGroupBecomesAClosedPolyline) {
  for (int16_t kind : {0, 1}) {
    w.ellipseKind = kind;
    ASSERT_EQ(w.BeginFillGroup(), 1);
    writerinput::QuarterEllipse(w, pts);
    w.rotation = 0;
    ASSERT_EQ(w.EmitEllipse(), 1);
    Points({{0, 0}, {0, 0}});
    ASSERT_EQ(w.EndFillGroup(), 1);
  }
  auto r = Records();
  ASSERT_EQ(r.size(), 2u);
  for (int kind = 0; kind < 2; ++kind) {
    auto m = figtest::Members(r[kind]);
    ASSERT_EQ(m.size(), 1u);
    const Record& p = m[0];
    EXPECT_EQ(U16(p, 2), 0x6006);
    EXPECT_EQ((U16(p, 6) >> 8) & 3, 1);
    EXPECT_EQ((U16(p, 6) >> 10) & 3, 2);
    uint16_t n = U16(p, 16);
    EXPECT_EQ(I32(p, 18), 1300);  // the arc starts at 0 degrees
    EXPECT_EQ(I32(p, 22), 2000);
    if (kind == 1) {  // through the centre and back to the start
      EXPECT_EQ(I32(p, 18 + 8 * (n - 2)), 1000);
      EXPECT_EQ(I32(p, 22 + 8 * (n - 2)), 2000);
      EXPECT_EQ(I32(p, 18 + 8 * (n - 1)), 1300);
      EXPECT_EQ(n, figtest::Members(r[0])[0][16] + 2);
    } else {
      EXPECT_EQ(I32(p, 18 + 8 * (n - 1)), 1000);  // ends at 90 degrees, below the centre
      EXPECT_EQ(I32(p, 22 + 8 * (n - 1)), 2200);
    }
  }
}

TEST_F(Writer, RecordsPast30000AreDroppedWithSuccessAndLogged) {
  Points({{0, 0}, {1, 1}});
  for (int i = 0; i < 30000; ++i) ASSERT_EQ(w.EmitLine(), 1);
  EXPECT_EQ(w.EmitLine(), 1);
  EXPECT_EQ(w.EmitLine(), 1);
  EXPECT_EQ(w.objectCount, 30000);
  EXPECT_EQ(w.droppedCount, 2);
  EXPECT_EQ(Records().size(), 30000u);
  std::ifstream log(pel::win32::EventLogPath());
  std::stringstream all;
  all << log.rdbuf();
  std::string text = all.str();
  EXPECT_NE(text.find("figbuild"), std::string::npos);
  // The count covers the whole log file, so the test relies on a log that was empty at its start;
  // the two dropped records share one line.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);  // once a page
  EXPECT_NE(text.find("30000"), std::string::npos);
}

TEST_F(Writer, RefusedAddFreesTheRecordAndCountsNothing) {
  figtest::RefusingWriter r;
  ASSERT_EQ(r.Init(), 1);
  r.model = model;
  r.recordMark = 1;
  Points({{0, 0}, {1, 1}});
  // Points fills only the fixture's writer, so its pointer and count are handed on to this one.
  r.points = pts.data();
  r.pointCount = 2;
  r.refuse = true;
  EXPECT_EQ(r.EmitLine(), 0);
  EXPECT_EQ(r.objectCount, 0);
  r.FreeAll();
  r.FreeAll();  // harmless twice
  EXPECT_EQ(r.BeginGroup(), 0);  // no lists after FreeAll
}

}  // namespace
