// ScrollDC: the pixels of the scroll rectangle move within the clip, and the uncovered band is
// reported as the part to draw.
#include <gtest/gtest.h>

#include "gdi/gdi.h"
#include "pel/canvas.h"

namespace {

// Row y painted in grey level 10 * y, so a row's colour names where it came from.
void Stripes(HDC dc, int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetPixel(dc, x, y, RGB(10 * y, 0, 0));
}

TEST(ScrollDC, MovesPixelsAndReportsTheUncoveredBand) {
  struct Case {
    const char* what;
    int dx, dy;
    RECT scroll, clip;
    RECT update;        // expected bounding rectangle of the part to draw
    int row, fromRow;   // pixel (1, row) must hold the colour of row fromRow afterwards
  };
  const Case cases[] = {
      {"up by 3 inside the band", 0, -3, {0, 2, 8, 10}, {0, 2, 8, 10}, {0, 7, 8, 10}, 2, 5},
      {"down by 2", 0, 2, {0, 2, 8, 10}, {0, 2, 8, 10}, {0, 2, 8, 4}, 9, 7},
      {"pixels from outside the clip come in", 0, 2, {0, 0, 8, 10}, {0, 4, 8, 10}, {0, 0, 0, 0}, 4, 2},
      {"a shift past the band uncovers it all", 0, 20, {0, 2, 8, 10}, {0, 2, 8, 10}, {0, 2, 8, 10}, 5, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pel::testing::Canvas canvas(8, 12);
    Stripes(canvas.dc, 8, 12);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    RECT update{};
    ASSERT_TRUE(ScrollDC(canvas.dc, c.dx, c.dy, &c.scroll, &c.clip, region, &update));
    EXPECT_EQ(update.left, c.update.left);
    EXPECT_EQ(update.top, c.update.top);
    EXPECT_EQ(update.right, c.update.right);
    EXPECT_EQ(update.bottom, c.update.bottom);
    RECT box{};
    GetRgnBox(region, &box);
    EXPECT_TRUE(EqualRect(&box, &update));
    EXPECT_EQ(GetPixel(canvas.dc, 1, c.row), RGB(10 * c.fromRow, 0, 0));
    EXPECT_EQ(GetPixel(canvas.dc, 1, 11), RGB(110, 0, 0));  // outside the scroll rectangle
    EXPECT_EQ(GetPixel(canvas.dc, 1, 1), RGB(10, 0, 0));    // outside the scroll or the clip
    DeleteObject(region);
  }
}

TEST(ScrollDC, HonoursTheViewportAndRefusesABadDC) {
  pel::testing::Canvas canvas(8, 12);
  Stripes(canvas.dc, 8, 12);
  SetViewportOrgEx(canvas.dc, 0, 2, nullptr);
  RECT r{0, 0, 8, 8};  // surface rows 2..9
  RECT update{};
  ASSERT_TRUE(ScrollDC(canvas.dc, 0, -1, &r, &r, nullptr, &update));
  EXPECT_EQ(update.top, 7);
  EXPECT_EQ(GetPixel(canvas.dc, 1, 0), RGB(30, 0, 0));
  EXPECT_FALSE(ScrollDC(nullptr, 0, 1, &r, &r, nullptr, &update));
}

}  // namespace
