// The gradient operation: the gradation record checked, the stops sorted and thinned, the axis
// of each type, and the rendered DIB.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gdi/gdi.h"
#include "sundries32/sundries32.h"
#include "win32/globalmem.h"

namespace {

struct Gradation {
  SunGradationHeader head{};
  SunGradationStop stops[SUN_GRADATION_MAX_STOPS + 2]{};
  Gradation(int type, int angle, int x, int y) {
    head.type = static_cast<int16_t>(type);
    head.angle = static_cast<int16_t>(angle);
    head.pointX = x;
    head.pointY = y;
  }
  Gradation& Stop(int position, uint32_t color) {
    stops[head.count++] = SunGradationStop{static_cast<int16_t>(position), 0, color};
    return *this;
  }
  const void* Bytes() {
    buffer.resize(sizeof head + sizeof(SunGradationStop) * static_cast<size_t>(head.count));
    std::memcpy(buffer.data(), &head, sizeof head);
    std::memcpy(buffer.data() + sizeof head, stops, sizeof(SunGradationStop) * static_cast<size_t>(head.count));
    return buffer.data();
  }
  std::vector<unsigned char> buffer;
};

struct Result {
  SunGradient g{};
  int ok = 0;
  Result(int w, int h, Gradation& r) { ok = SunGradation(w, h, r.Bytes(), &g); }
  ~Result() {
    if (ok) {
      EXPECT_EQ(GlobalFree(GlobalHandle(g.stops)), nullptr);  // the list is the caller's to free
    }
  }
};

TEST(SunGradation, BadRecordsAreRefused) {
  Gradation good(0, 0, 50, 50);
  good.Stop(0, 0).Stop(100, 0xFFFFFF);
  SunGradient g{};
  EXPECT_EQ(SunGradation(10, 10, nullptr, &g), 0);
  EXPECT_EQ(SunGradation(10, 10, good.Bytes(), nullptr), 0);
  EXPECT_EQ(SunGradation(0, 10, good.Bytes(), &g), 0);
  EXPECT_EQ(SunGradation(10, -1, good.Bytes(), &g), 0);
  EXPECT_EQ(SunGradation(9000, 10, good.Bytes(), &g), 0);
  for (int type : {-1, 5}) {
    Gradation r(type, 0, 50, 50);
    r.Stop(0, 0).Stop(100, 1);
    EXPECT_EQ(SunGradation(10, 10, r.Bytes(), &g), 0) << type;
  }
  Gradation none(0, 0, 50, 50);
  EXPECT_EQ(SunGradation(10, 10, none.Bytes(), &g), 0);
  Gradation many(0, 0, 50, 50);
  many.head.count = SUN_GRADATION_MAX_STOPS + 1;
  EXPECT_EQ(SunGradation(10, 10, many.Bytes(), &g), 0);
  EXPECT_EQ(SunGradationDib(10, 10, none.Bytes()), nullptr);
}

TEST(SunGradation, StopsAreSortedClampedAndThinned) {
  Gradation r(0, 0, 50, 50);
  r.Stop(70, 0x0000FF).Stop(30, 0x00FF00).Stop(0, 0x000000).Stop(100, 0xFFFFFF).Stop(130, 0xAB000000);
  Result a(20, 10, r);
  ASSERT_EQ(a.ok, 1);
  EXPECT_EQ(a.g.kind, 1);
  EXPECT_EQ(a.g.value, 32);
  ASSERT_EQ(a.g.count, 5);
  int expect[5] = {0, 30, 70, 100, 100};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a.g.stops[i].position, expect[i]);
  EXPECT_EQ(a.g.stops[4].color, 0u);  // clamped to 100, colour bits above 24 dropped
  // A ramp of 101 stops with one sharp step: 16 stay, the ends and the step among them.
  Gradation ramp(0, 0, 50, 50);
  for (int p = 0; p <= 100; ++p) ramp.Stop(p, p < 60 ? 0x000000 : 0x0000FF);
  Result b(50, 10, ramp);
  ASSERT_EQ(b.ok, 1);
  ASSERT_EQ(b.g.count, SUN_GRADIENT_MAX_STOPS);
  EXPECT_EQ(b.g.stops[0].position, 0);
  EXPECT_EQ(b.g.stops[15].position, 100);
  bool step = false;
  for (int i = 1; i < b.g.count; ++i) {
    EXPECT_LE(b.g.stops[i - 1].position, b.g.stops[i].position);
    if (b.g.stops[i - 1].position == 59 && b.g.stops[i].position == 60) step = true;
  }
  EXPECT_TRUE(step);
  // One stop is a flat gradient.
  Gradation one(1, 0, 50, 50);
  one.Stop(40, 0x123456);
  Result c(10, 10, one);
  ASSERT_EQ(c.ok, 1);
  EXPECT_EQ(c.g.count, 2);
}

TEST(SunGradation, EachTypeHasItsAxis) {
  struct Case {
    int type, angle, x, y;
    int sx, sy, ex, ey;
  } cases[] = {
      {0, 0, 50, 50, 0, 20, 100, 20},     // linear, left to right
      {0, 90, 50, 50, 50, 40, 50, 0},     // 90 degrees points up
      {0, 180, 25, 50, 75, 20, -25, 20},  // the middle at the centre point
      {1, 0, 20, 25, 20, 10, 100, 40},    // radial: to the farthest corner
      {2, 0, 20, 50, 20, 20, 100, 20},    // box: to the border in the angle's direction
      {2, 270, 20, 25, 20, 10, 20, 40},
      {3, 0, 50, 20, 50, 8, 50, 40},      // ellipse: to the farther of top and bottom
      {4, 0, 70, 50, 70, 20, 0, 20},      // rectangle: to the farther of left and right
  };
  for (const Case& c : cases) {
    Gradation r(c.type, c.angle, c.x, c.y);
    r.Stop(0, 0).Stop(100, 0xFFFFFF);
    Result a(100, 40, r);
    ASSERT_EQ(a.ok, 1);
    EXPECT_EQ(a.g.startX, c.sx) << c.type << "/" << c.angle;
    EXPECT_EQ(a.g.startY, c.sy) << c.type << "/" << c.angle;
    EXPECT_EQ(a.g.endX, c.ex) << c.type << "/" << c.angle;
    EXPECT_EQ(a.g.endY, c.ey) << c.type << "/" << c.angle;
    EXPECT_EQ(a.g.width, 100);
    EXPECT_EQ(a.g.height, 40);
    EXPECT_EQ(a.g.kind, c.type + 1);
  }
}

TEST(SunGradation, DibOfTheRectangle) {
  Gradation r(0, 0, 50, 50);
  r.Stop(0, RGB(255, 0, 0)).Stop(100, RGB(0, 0, 255));
  HGLOBAL dib = SunGradationDib(21, 5, r.Bytes());
  ASSERT_NE(dib, nullptr);
  auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->biWidth, 21);
  EXPECT_EQ(h->biHeight, 5);
  EXPECT_EQ(h->biBitCount, 24);
  size_t stride = (21 * 3 + 3) & ~size_t(3);
  EXPECT_GE(GlobalSize(dib), sizeof *h + stride * 5);
  const BYTE* row = reinterpret_cast<const BYTE*>(h + 1);
  EXPECT_GT(row[2], 200);  // red on the left (blue, green, red)
  EXPECT_LT(row[0], 50);
  EXPECT_GT(row[20 * 3], 200);  // blue on the right
  EXPECT_LT(row[20 * 3 + 2], 50);
  GlobalUnlock(dib);
  EXPECT_EQ(GlobalFree(dib), nullptr);
}

}  // namespace
