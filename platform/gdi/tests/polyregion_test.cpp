// Polygon regions: hit tests by both fill rules, the pixels they fill, and the bounds of
// outlines too large to scan.
#include <gtest/gtest.h>

#include <vector>

#include "gdi/gdi.h"

namespace {

TEST(PolygonRegion, HoldsThePixelsWhoseCentresItHolds) {
  const POINT triangle[] = {{0, 0}, {10, 0}, {0, 10}};
  HRGN r = CreatePolygonRgn(triangle, 3, ALTERNATE);
  ASSERT_NE(r, nullptr);
  struct Case {
    int x, y;
    bool in;
  } cases[] = {{0, 0, true}, {8, 0, true}, {9, 0, false}, {10, 0, false}, {4, 4, true}, {5, 5, false},
               {0, 8, true}, {0, 9, false}, {-1, 0, false}, {9, 9, false}};  // centres on the slope are out
  for (const Case& c : cases) EXPECT_EQ(PtInRegion(r, c.x, c.y) != 0, c.in) << c.x << "," << c.y;
  // The rectangles fill exactly the pixels the hit test holds.
  RECT box;
  ASSERT_NE(GetRgnBox(r, &box), 0);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 9);
  EXPECT_EQ(box.bottom, 9);
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(CombineRgn(copy, r, nullptr, RGN_COPY), RGN_ERROR);
  HRGN scanned = CreateRectRgn(0, 0, 0, 0);
  HRGN none = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(scanned, r, none, RGN_OR);  // a combined region keeps only the rectangles
  for (int y = -2; y < 12; ++y)
    for (int x = -2; x < 12; ++x) {
      EXPECT_EQ(PtInRegion(scanned, x, y), PtInRegion(r, x, y)) << x << "," << y;
      EXPECT_EQ(PtInRegion(copy, x, y), PtInRegion(r, x, y));
    }
  for (HRGN h : {r, copy, scanned, none}) DeleteObject(h);
}

TEST(PolygonRegion, FillRulesDifferInTheOverlap) {
  // A pentagram: its middle is outside by ALTERNATE and inside by WINDING.
  const POINT star[] = {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
  HRGN alt = CreatePolygonRgn(star, 5, ALTERNATE), wind = CreatePolygonRgn(star, 5, WINDING);
  ASSERT_TRUE(alt && wind);
  EXPECT_FALSE(PtInRegion(alt, 50, 50));
  EXPECT_TRUE(PtInRegion(wind, 50, 50));
  EXPECT_TRUE(PtInRegion(alt, 50, 10));  // a point of the star
  EXPECT_FALSE(PtInRegion(alt, 5, 80));
  DeleteObject(alt);
  DeleteObject(wind);
}

TEST(PolygonRegion, TooFewPointsAndHugeOutlines) {
  const POINT two[] = {{0, 0}, {5, 5}};
  EXPECT_EQ(CreatePolygonRgn(two, 2, ALTERNATE), nullptr);
  EXPECT_EQ(CreatePolygonRgn(nullptr, 3, ALTERNATE), nullptr);
  // Coordinates far outside the scanned range: made at once, tested exactly.
  const POINT huge[] = {{-2000000000, -2000000000}, {2000000000, -2000000000}, {0, 2000000000}};
  HRGN r = CreatePolygonRgn(huge, 3, ALTERNATE);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(PtInRegion(r, 0, 0));
  EXPECT_FALSE(PtInRegion(r, 1999999999, 1999999999));
  DeleteObject(r);
}

}  // namespace
