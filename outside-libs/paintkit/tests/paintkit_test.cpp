// paintkit's pixels against the system's calls and against pinned pictures.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "paintkit/paintkit.h"
#include "pel/canvas.h"
#include "pel/testing.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = 0, kRed = RGB(255, 0, 0);

struct Canvas : pel::testing::Canvas {
  using pel::testing::Canvas::Canvas;
  // '#' black, '.' white, 'r' red, else the colour in hex.
  std::string Picture() const {
    std::ostringstream o;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        COLORREF c = GetPixel(dc, x, y);
        if (c == kBlack) o << '#';
        else if (c == kWhite) o << '.';
        else if (c == kRed) o << 'r';
        else {
          char buf[16];
          snprintf(buf, sizeof buf, "%06X", static_cast<unsigned>(c));
          o << '(' << buf << ')';
        }
      }
      o << '\n';
    }
    return o.str();
  }
};

std::string Pinned(const std::string& name) { return pel::testing::ReadFile(pel::testing::DataPath(name)); }

struct PaintKit : ::testing::Test {
  PKCTX ctx = PK_CreateContext(nullptr);
  ~PaintKit() override { PK_DestroyContext(ctx); }
};

TEST_F(PaintKit, RectangleHasTheSystemRectanglesPixels) {
  for (int outline : {1, 0}) {
    SCOPED_TRACE(outline);
    Canvas gdi(16, 12), kit(16, 12);
    HBRUSH red = CreateSolidBrush(kRed);
    SelectObject(gdi.dc, red);
    if (!outline) SelectObject(gdi.dc, GetStockObject(NULL_PEN));
    Rectangle(gdi.dc, 2, 3, 12, 9);
    Rectangle(gdi.dc, 13, 0, 15, 2);
    ASSERT_TRUE(PK_Attach(ctx, kit.dc));
    EXPECT_EQ(PK_GetAttached(ctx), kit.dc);
    PK_SetLineColor(ctx, kBlack);
    PK_SetFillColor(ctx, kRed);
    PK_SetFillStyle(ctx, PK_FILL_SOLID);
    PK_SetOutline(ctx, outline);
    PK_Rectangle(ctx, 2, 3, 12, 9);
    PK_Rectangle(ctx, 13, 0, 15, 2);
    EXPECT_EQ(kit.Picture(), gdi.Picture());
    PK_Detach(ctx);
    DeleteObject(red);
  }
}

TEST_F(PaintKit, OnlyTheAttachedDeviceContextIsDrawnOn) {
  Canvas mine(8, 8), other(8, 8);
  std::string blank = mine.Picture();
  PK_Attach(ctx, other.dc);
  PK_SetFillColor(ctx, kRed);
  PK_Rectangle(ctx, 1, 1, 6, 6);
  EXPECT_EQ(mine.Picture(), blank);
  EXPECT_NE(other.Picture(), blank);
  // Detached, nothing is drawn anywhere.
  Canvas again(8, 8);
  PK_Detach(ctx);
  EXPECT_EQ(PK_GetAttached(ctx), nullptr);
  std::string before = other.Picture();
  PK_Rectangle(ctx, 0, 0, 8, 8);
  EXPECT_EQ(other.Picture(), before);
  EXPECT_EQ(again.Picture(), blank);
}

TEST_F(PaintKit, HatchStyleOneAndALinearGradientMatchTheirPinnedPictures) {
  Canvas hatch(16, 10);
  PK_Attach(ctx, hatch.dc);
  PK_SetOutline(ctx, 0);
  PK_SetFillColor(ctx, kWhite);
  PK_SetFillColor2(ctx, kBlack);
  PK_SetFillStyle(ctx, 16);  // built-in hatch style 1
  PK_Rectangle(ctx, 0, 0, 17, 11);
  EXPECT_EQ(hatch.Picture(), Pinned("hatch1.txt"));
  // Style 17 is the solid second colour.
  PK_SetFillStyle(ctx, 17);
  PK_Rectangle(ctx, 0, 0, 3, 2);
  EXPECT_EQ(GetPixel(hatch.dc, 1, 0), kBlack);
  PK_Detach(ctx);

  Canvas grad(16, 2);
  PK_Attach(ctx, grad.dc);
  PK_SetOutline(ctx, 0);
  PKGradient g{};
  g.kind = 1;
  g.value = 32;
  g.start = {0, 0};
  g.end = {16, 0};
  g.rect = {0, 0, 16, 2};
  g.count = 3;
  g.stops[0] = {0, kBlack};
  g.stops[1] = {50, kRed};
  g.stops[2] = {100, kWhite};
  ASSERT_TRUE(PK_SetGradient(ctx, &g));
  PK_Rectangle(ctx, 0, 0, 17, 3);
  EXPECT_EQ(grad.Picture(), Pinned("gradient.txt"));
  PK_SetGradient(ctx, nullptr);
  PKGradient none;
  EXPECT_FALSE(PK_GetGradient(ctx, &none));
}

// The shaped kinds grow round the start: equal contour points get equal colours, the start
// gets the first stop and the axis end the last.
TEST_F(PaintKit, GradientKindsShapeTheirContours) {
  constexpr int W = 41, H = 21;
  auto render = [&](int kind, POINT start, POINT end) {
    Canvas c(W, H);
    PKCTX ctx = PK_CreateContext(nullptr);
    PK_Attach(ctx, c.dc);
    PK_SetOutline(ctx, 0);
    PKGradient g{};
    g.kind = kind;
    g.value = 32;
    g.start = start;
    g.end = end;
    g.rect = {0, 0, W, H};
    g.count = 2;
    g.stops[0] = {0, kBlack};
    g.stops[1] = {100, kWhite};
    PK_SetGradient(ctx, &g);
    PK_Rectangle(ctx, 0, 0, W + 1, H + 1);
    PK_DestroyContext(ctx);
    std::vector<int> grey(W * H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) grey[y * W + x] = GetRValue(GetPixel(c.dc, x, y));
    return grey;
  };
  struct Case {
    int kind;
    POINT end;
    bool squareEqual;  // (26, 10) on the contour of (20, 16)
    bool aspectEqual;  // (30, 10) on the contour of (20, 15): the rectangle's proportions
  } cases[] = {
      {2, {40, 20}, true, false},
      {3, {40, 10}, true, false},
      {4, {20, 0}, false, true},
      {5, {0, 10}, false, true},
  };
  for (const Case& k : cases) {
    std::vector<int> g = render(k.kind, {20, 10}, k.end);
    auto at = [&](int x, int y) { return g[y * W + x]; };
    EXPECT_LE(at(20, 10), 20) << k.kind;                   // the start colour in the middle
    EXPECT_EQ(at(13, 10), at(26, 10)) << k.kind;           // symmetric left and right
    EXPECT_EQ(at(20, 3), at(20, 16)) << k.kind;            // and up and down
    EXPECT_LT(at(20, 10), at(26, 10)) << k.kind;           // lighter going out
    EXPECT_LT(at(26, 10), at(36, 10)) << k.kind;
    if (k.squareEqual) {
      EXPECT_NEAR(at(26, 10), at(20, 16), 2) << k.kind;
    }
    if (k.aspectEqual) {
      EXPECT_NEAR(at(30, 10), at(20, 15), 4) << k.kind;
    }
    EXPECT_NE(at(20, 16), at(20, 10)) << k.kind;           // not a straight horizontal ramp
  }
  // The rectangle's corners lie on its outermost contour, the ellipse's beyond it.
  std::vector<int> rect = render(5, {20, 10}, {0, 10});
  EXPECT_NEAR(rect[0], rect[10 * W + 0], 8);
  std::vector<int> ellipse = render(4, {20, 10}, {20, 0});
  EXPECT_EQ(ellipse[0], 255);
  // Kinds other than 2..5 stay the straight ramp along the axis.
  for (int kind : {0, 1, 6}) {
    std::vector<int> g = render(kind, {0, 0}, {W, 0});
    for (int y = 1; y < H; ++y) EXPECT_EQ(g[y * W + 7], g[7]) << kind;
    EXPECT_LT(g[5], g[30]) << kind;
  }
}

TEST_F(PaintKit, HatchStylesAreDistinct) {
  // Every built-in style differs from every other within a 16 x 16 tile.
  std::vector<std::string> seen;
  for (int style = 1; style <= 90; ++style) {
    std::string tile;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 30; ++x) tile += pel::paintkit::HatchPixel(style, x, y) ? '1' : '0';
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_NE(tile, seen[i]) << style << " and " << i + 1;
    seen.push_back(tile);
  }
}

TEST_F(PaintKit, DashedPensPatternBrushesAndRasterCodes) {
  Canvas c(12, 6);
  PK_Attach(ctx, c.dc);
  PKPenRecord pen{};
  pen.color = kBlack;
  pen.width = 1;
  pen.dash = {-1, 0, 2, {3, 2}};
  PKOBJ p = PK_CreatePen(&pen);
  ASSERT_TRUE(p);
  EXPECT_EQ(PK_SelectObject(ctx, p), nullptr);
  PK_Segment(ctx, 0, 0, 12, 0);
  EXPECT_EQ(c.Picture().substr(0, 12), "###..###..##");
  // A pattern brush: 1 bits in the first colour.
  const BYTE bits[4] = {0xA0, 0, 0x50, 0};  // rows 1010 and 0101
  PKPatternRecord rec{4, 2, bits, kRed, kWhite};
  PKOBJ brush = PK_CreatePatternBrush(&rec);
  PK_SelectObject(ctx, brush);
  PK_SetOutline(ctx, 0);
  PK_Rectangle(ctx, 0, 2, 5, 5);
  std::string pic = c.Picture();
  EXPECT_EQ(pic.substr(2 * 13, 4), "r.r.");
  EXPECT_EQ(pic.substr(3 * 13, 4), ".r.r");
  // Exclusive-or twice restores what was there.
  PK_DeleteObject(brush);
  PK_SetFillStyle(ctx, PK_FILL_SOLID);
  PK_SetFillColor(ctx, RGB(0, 255, 255));
  PK_SetRop(ctx, PK_ROP_XOR);
  std::string before = c.Picture();
  PK_Rectangle(ctx, 6, 2, 11, 6);
  EXPECT_NE(c.Picture(), before);
  PK_Rectangle(ctx, 6, 2, 11, 6);
  EXPECT_EQ(c.Picture(), before);
  PK_DeleteObject(p);
}

TEST_F(PaintKit, ImageContextsAndResolution) {
  PKImageRecord rec{};
  rec.width = 6;
  rec.height = 4;
  rec.bitsPerPixel = 24;
  rec.initial = kRed;
  PKCTX ic = PK_CreateImageContext(&rec);
  ASSERT_TRUE(ic);
  ASSERT_TRUE(rec.image);
  EXPECT_EQ(PK_GetImagePixel(rec.image, 5, 3), kRed);
  PK_SetFillColor(ic, kWhite);
  PK_SetLineColor(ic, kBlack);
  PK_Rectangle(ic, 0, 0, 3, 3);
  PK_DestroyContext(ic);  // the image stays
  EXPECT_EQ(PK_GetImagePixel(rec.image, 0, 0), kBlack);
  EXPECT_EQ(PK_GetImagePixel(rec.image, 4, 0), kRed);
  Canvas c(12, 8);
  PK_Attach(ctx, c.dc);
  RECT r{0, 0, 12, 8};
  EXPECT_TRUE(PK_DrawImage(ctx, rec.image, &r));
  EXPECT_EQ(GetPixel(c.dc, 0, 0), kBlack);
  EXPECT_EQ(GetPixel(c.dc, 11, 7), kRed);
  PK_FreeImage(rec.image);
  EXPECT_EQ(PK_GetImagePixel(rec.image, 0, 0), CLR_INVALID);
  int xv, xp, yv, yp;
  ASSERT_TRUE(PK_GetResolution(ctx, PK_UNIT_INCH, &xv, &xp, &yv, &yp));
  EXPECT_EQ(xv, 96);
  EXPECT_EQ(xp, 1);
  EXPECT_FALSE(PK_GetResolution(ctx, 9, &xv, &xp, &yv, &yp));
  PKImageRecord bad{};
  bad.width = 4;
  bad.height = 4;
  bad.bitsPerPixel = 8;
  EXPECT_EQ(PK_CreateImageContext(&bad), nullptr);
}

}  // namespace
