// The pickers' line types, dash styles and fill patterns, pinned by their pixels.
#include <gtest/gtest.h>

#include <string>

#include "paintkit/paintkit.h"
#include "pel/canvas.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = 0;

// One row of a canvas as '#' (black) and '.' (anything else).
std::string Row(const pel::testing::Canvas& c, int y, int from, int to) {
  std::string s;
  for (int x = from; x < to; ++x) s += GetPixel(c.dc, x, y) == kBlack ? '#' : '.';
  return s;
}
std::string Column(const pel::testing::Canvas& c, int x, int from, int to) {
  std::string s;
  for (int y = from; y < to; ++y) s += GetPixel(c.dc, x, y) == kBlack ? '#' : '.';
  return s;
}

// A horizontal line at y 8 from x 0 to 24 with the pen.
void Line(pel::testing::Canvas& c, const PKPenRecord& rec) {
  PKCTX ctx = PK_CreateContext(nullptr);
  PK_Attach(ctx, c.dc);
  PKOBJ pen = PK_CreatePen(&rec);
  PKOBJ old = PK_SelectObject(ctx, pen);
  PK_Segment(ctx, 0, 8, 24, 8);
  PK_SelectObject(ctx, old);
  PK_DeleteObject(pen);
  PK_Detach(ctx);
  PK_DestroyContext(ctx);
}

TEST(PaintKitStyles, LineTypesKeepTheirStyleGroupsAndRefuseOthers) {
  const int groups[16] = {0, 1, 2, 3, 1, 2, 3, 4, 1, 2, 1, 2, 4, 5, 6, 4};
  for (int t = 0; t <= 16; ++t) EXPECT_EQ(PK_LineTypeGroup(t), t <= 15 ? groups[t] : 0) << t;
  PKPenRecord rec{};
  EXPECT_TRUE(PK_LineTypePen(7, 4, kBlack, &rec));
  EXPECT_FALSE(PK_LineTypePen(7, 1, kBlack, &rec));
  EXPECT_FALSE(PK_LineTypePen(16, 4, kBlack, &rec));
  EXPECT_FALSE(PK_LineTypePen(0, 1, kBlack, &rec));
}

TEST(PaintKitStyles, LineTypesDrawTheirWidthsDashesAndDoubleLines) {
  struct Case {
    int type;
    const char* row;     // y 8, x 0..23
    const char* column;  // x 0, y 4..12
  } cases[] = {
      {1, "########################", "....#...."},
      {2, "########################", "...##...."},
      {3, "########################", "...###..."},
      {4, "######...######...######", "....#...."},
      {7, "#.#.#.#.#.#.#.#.#.#.#.#.", "....#...."},
      {8, "######..#..######..#..##", "....#...."},
      {12, "#..#..#..#..#..#..#..#..", "....#...."},
      {13, "........................", "...#.#..."},
      {14, "........................", "..##.##.."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.type);
    PKPenRecord rec{};
    ASSERT_TRUE(PK_LineTypePen(k.type, PK_LineTypeGroup(k.type), kBlack, &rec));
    pel::testing::Canvas c(24, 16);
    Line(c, rec);
    EXPECT_EQ(Row(c, 8, 0, 24), k.row);
    EXPECT_EQ(Column(c, 0, 4, 13), k.column);
  }
}

TEST(PaintKitStyles, DashStylesRunAsTheBuiltInTableSaysWithTheWidthCode) {
  struct Case {
    int style;
    const char* row;
  } cases[] = {
      {0, "########################"},
      {1, "#.#.#.#.#.#.#.#.#.#.#.#."},
      {2, "##..##..##..##..##..##.."},
      {3, "#################.#.####"},
      {4, "###############.#.#.####"},
      {5, "######..##..######..##.."},
      {6, "########....########...."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.style);
    PKPenRecord rec{};
    ASSERT_TRUE(PK_DashStylePen(k.style, 2, kBlack, &rec));
    pel::testing::Canvas c(24, 16);
    Line(c, rec);
    EXPECT_EQ(Row(c, 8, 0, 24), k.row);
    EXPECT_EQ(Column(c, 0, 4, 13), "...##....");  // width code 2: two pixels
  }
  PKPenRecord rec{};
  EXPECT_FALSE(PK_DashStylePen(7, 1, kBlack, &rec));
  EXPECT_FALSE(PK_DashStylePen(0, 0, kBlack, &rec));
}

TEST(PaintKitStyles, APensZeroRunIsNoPixelAndTheNextRunsFollow) {
  // on 0, off 1, on 2, off 1: the line starts with a gap.
  PKPenRecord rec{};
  rec.color = kBlack;
  rec.width = 1;
  rec.dash = PKDash{-1, 0, 4, {0, 1, 2, 1}};
  pel::testing::Canvas c(24, 16);
    Line(c, rec);
  EXPECT_EQ(Row(c, 8, 0, 12), ".##..##..##.");
}

TEST(PaintKitStyles, FillPatternsTileEightByEightInTheirTwoColours) {
  const char* firstRows[7] = {"########", "#...#...", ".......#", "#.......", "########", "#......#", "#.#.#.#."};
  const char* secondRows[7] = {"........", "#...#...", "......#.", ".#......", "#...#...", ".#....#.", ".#.#.#.#"};
  for (int p = 0; p < 7; ++p) {
    SCOPED_TRACE(p);
    pel::testing::Canvas c(16, 16);
    PKCTX ctx = PK_CreateContext(nullptr);
    PK_Attach(ctx, c.dc);
    PKOBJ brush = PK_CreateFillPatternBrush(p, kBlack, kWhite);
    ASSERT_NE(brush, nullptr);
    PK_SelectObject(ctx, brush);
    PK_SetOutline(ctx, 0);
    PK_Rectangle(ctx, 0, 0, 17, 17);
    PK_DeleteObject(brush);
    PK_Detach(ctx);
    PK_DestroyContext(ctx);
    EXPECT_EQ(Row(c, 0, 0, 8), firstRows[p]);
    EXPECT_EQ(Row(c, 1, 0, 8), secondRows[p]);
    EXPECT_EQ(Row(c, 8, 8, 16), firstRows[p]);  // the tile repeats
  }
  EXPECT_EQ(PK_CreateFillPatternBrush(7, kBlack, kWhite), nullptr);
  EXPECT_EQ(PK_CreateFillPatternBrush(-1, kBlack, kWhite), nullptr);
}

}  // namespace
