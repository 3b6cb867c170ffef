// The glyph interface on a memory surface: the mapping of layout units onto device pixels,
// fills, lines and frames with the GDI objects made through it, runs of characters at their
// advances, and images through a mask.
#include "paintkit/glyph.h"

#include <gtest/gtest.h>

#include <utility>

#include "pel/canvas.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);

struct Glyph : ::testing::Test {
  pel::testing::Canvas canvas{120, 80};
  PKCTX ctx = PKG_CreateContext(0);
  void SetUp() override {
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(PKG_IsUsable(ctx), 0);  // nothing bound yet
    ASSERT_EQ(PKG_BindDC(ctx, canvas.dc), 1);
    PKMapping m{100, 1, 100, 1, 4, {0, 0, 0}};  // HIMETRIC: 100 units a millimetre
    ASSERT_EQ(PKG_SetMapping(ctx, &m), 1);
    ASSERT_EQ(PKG_EnableDrawing(ctx, 1), 1);
  }
  void TearDown() override { EXPECT_EQ(PKG_DestroyContext(ctx), 1); }
  COLORREF At(int x, int y) const { return GetPixel(canvas.dc, x, y); }
};

TEST_F(Glyph, LayoutAndDevicePointsConvertBothWays) {
  EXPECT_EQ(PKG_IsUsable(ctx), 1);
  ASSERT_EQ(PKG_SetOutput(ctx, 10, 20, 100, 50, 0), 1);
  ASSERT_EQ(PKG_SetOrigin(ctx, 1000, 0, 1, 1, 0), 1);
  POINT in{3540, 2540}, out{}, back{};
  ASSERT_EQ(PKG_LayoutToDevice(ctx, &in, &out), 1);
  EXPECT_EQ(out.x, 10 + 96);  // an inch right of the origin at 96 dpi
  EXPECT_EQ(out.y, 20 + 96);
  ASSERT_EQ(PKG_DeviceToLayout(ctx, &out, &back), 1);
  EXPECT_EQ(back.x, in.x);
  EXPECT_EQ(back.y, in.y);
  int frame[4] = {};
  ASSERT_EQ(PKG_GetOutput(ctx, frame), 1);
  EXPECT_EQ(frame[0], 10);
  EXPECT_EQ(frame[3], 50);
  ASSERT_EQ(PKG_ResetOrigin(ctx, 0, 0, 0), 1);
  POINT zero{0, 0};
  PKG_LayoutToDevice(ctx, &zero, &out);
  EXPECT_EQ(out.x, 10);
  PKMapping bad{0, 1, 100, 1, 4, {}};
  EXPECT_EQ(PKG_SetMapping(ctx, &bad), 0);
  EXPECT_EQ(PKG_LayoutToDevice(nullptr, &in, &out), 0);
}

// A page scaled by the paper's width over the content's: the content's width lands on the
// paper's, both axes alike, and the factor can be undone.
TEST_F(Glyph, APageScaledByAFactorMapsItsContentOntoThePaper) {
  const POINT wide{3 * 2540, 2540};  // three inches across, one down
  POINT out{};
  ASSERT_EQ(PKG_ScalePage(ctx, 2, 3), 1);
  ASSERT_EQ(PKG_LayoutToDevice(ctx, &wide, &out), 1);
  EXPECT_EQ(out.x, 2 * 96);
  EXPECT_EQ(out.y, 64);
  POINT hundred{100, 0}, back{};
  ASSERT_EQ(PKG_DeviceToLayout(ctx, &hundred, &back), 1);
  EXPECT_EQ(back.x, 3969);  // 100 pixels hold half as much again
  for (auto [num, den] : {std::pair{0, 3}, std::pair{2, 0}, std::pair{-1, 2}}) EXPECT_EQ(PKG_ScalePage(ctx, num, den), 0);
  EXPECT_EQ(PKG_ScalePage(nullptr, 1, 1), 0);
  ASSERT_EQ(PKG_ScalePage(ctx, 1, 1), 1);
  ASSERT_EQ(PKG_LayoutToDevice(ctx, &wide, &out), 1);
  EXPECT_EQ(out.x, 3 * 96);
}

TEST_F(Glyph, FillsLinesAndFramesUseTheSelectedObjects) {
  PKBrushRecord red{0xFF000000 | kRed, 0, 0, 0, nullptr};  // only the low 24 bits count
  PKGOBJ brush = nullptr, previous = nullptr, pen = nullptr;
  ASSERT_EQ(PKG_SolidBrush(ctx, &red, &brush), 1);
  ASSERT_EQ(PKG_SelectObject(ctx, brush, &previous), 1);
  EXPECT_NE(previous, nullptr);
  // 2540 units = 96 pixels; the rectangle (0, 0)-(26.46 mm, 13.23 mm) = 100 x 50 pixels.
  ASSERT_EQ(PKG_FillRect(ctx, 0, 0, 2646, 1323), 1);
  EXPECT_EQ(At(0, 0), kRed);
  EXPECT_EQ(At(99, 49), kRed);
  EXPECT_EQ(At(101, 51), kWhite);
  PKGPenRecord blue{kBlue, 1, PS_SOLID};
  ASSERT_EQ(PKG_Pen(ctx, &blue, &pen), 1);
  ASSERT_EQ(PKG_SelectObject(ctx, pen, nullptr), 1);
  ASSERT_EQ(PKG_Line(ctx, 0, 1852, 2646, 1852), 1);  // y 70
  EXPECT_EQ(At(50, 70), kBlue);
  ASSERT_EQ(PKG_Frame(ctx, 2778, 0, 3175, 529, 0), 1);  // x 105..120, y 0..20
  EXPECT_EQ(At(105, 10), kBlue);
  EXPECT_EQ(At(110, 10), kWhite);  // an outline only
  PKGOBJ selected = nullptr;
  ASSERT_EQ(PKG_GetSelected(ctx, 2, &selected), 1);
  EXPECT_EQ(selected, brush);
  // Drawing switched off: calls succeed and leave the pixels.
  PKG_EnableDrawing(ctx, 0);
  ASSERT_EQ(PKG_FillTriangle(ctx, 0, 1900, 2600, 1900, 0, 2100, 0, 0, 0, 0, 2), 1);
  EXPECT_EQ(At(2, 73), kWhite);
  PKG_EnableDrawing(ctx, 1);
  ASSERT_EQ(PKG_FillTriangle(ctx, 0, 1900, 2600, 1900, 0, 2100, 0, 0, 0, 0, 2), 1);
  EXPECT_EQ(At(2, 73), kRed);
  EXPECT_EQ(PKG_DeleteObject(ctx, brush), 1);
  EXPECT_EQ(PKG_GetSelected(ctx, 2, &selected), 0);
  EXPECT_EQ(PKG_DeleteObject(ctx, brush), 0);  // gone
  EXPECT_EQ(PKG_DeleteObject(ctx, pen), 1);
  POINT few[2] = {{0, 0}, {10, 10}};
  EXPECT_EQ(PKG_FillPolygon(ctx, few, 2, 1), 0);
}

TEST_F(Glyph, CharactersLandAtTheirAdvances) {
  PKGlyphStyle style;
  ASSERT_EQ(PKG_InitGlyphStyle(ctx, &style), 1);
  PKFontDesc* font = nullptr;
  PKDrawRecord* draw = nullptr;
  ASSERT_EQ(PKG_CurrentFont(ctx, &font), 1);
  ASSERT_EQ(PKG_CurrentDraw(ctx, &draw), 1);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(font->font.lfFaceName)), u"ＭＳ Ｐゴシック");
  style.font.font.lfHeight = -529;  // 20 pixels
  PKGOBJ f = nullptr;
  ASSERT_EQ(PKG_CreateFont(ctx, &style, &f), 1);
  ASSERT_EQ(PKG_SelectObject(ctx, f, nullptr), 1);
  draw->color = kRed;
  ASSERT_EQ(PKG_SetTextMode(ctx, PKG_TEXT_TOP), 1);
  int mode = -1;
  PKG_GetTextMode(ctx, &mode);
  EXPECT_EQ(mode, PKG_TEXT_TOP);
  EXPECT_EQ(PKG_SetTextMode(ctx, 5), 0);
  // Two ideographs 1500 units (56.7 px) apart: ink in both cells, none between them.
  const WCHAR text[] = {u'田', u'田'};
  const int advances[] = {1500, 1500};
  ASSERT_EQ(PKG_DrawChars(ctx, 0, 0, 0, 0, text, 2, advances, 0, 0), 1);
  auto inkIn = [&](int x0, int x1) {
    for (int x = x0; x < x1; ++x)
      for (int y = 0; y < 30; ++y)
        if (At(x, y) == kRed) return true;
    return false;
  };
  EXPECT_TRUE(inkIn(0, 22));
  EXPECT_FALSE(inkIn(24, 56));
  EXPECT_TRUE(inkIn(57, 79));
  EXPECT_EQ(PKG_DeleteObject(ctx, f), 1);
}

TEST_F(Glyph, ImagesWithAndWithoutMask) {
  PKIMAGE image = PK_CreateImage(2, 1, 24), mask = PK_CreateImage(2, 1, 1);
  ASSERT_NE(image, nullptr);
  ASSERT_NE(mask, nullptr);
  // Red image, mask white (1) on the left pixel only.
  uint32_t red[2] = {0xFF0000, 0xFF0000}, bits[2] = {0xFFFFFF, 0};
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  ASSERT_TRUE(PK_LoadImageBits(image, &bi, red));
  ASSERT_TRUE(PK_LoadImageBits(mask, &bi, bits));
  ASSERT_EQ(PKG_DrawImage(ctx, 0, 0, 529, 265, image), 1);  // 20 x 10 pixels
  EXPECT_EQ(At(15, 5), kRed);
  ASSERT_EQ(PKG_DrawImageMasked(ctx, 0, 1058, 529, 1323, image, mask, 0xAA), 1);  // y 40..50
  EXPECT_EQ(At(3, 45), kRed);
  EXPECT_EQ(At(15, 45), kWhite);
  EXPECT_EQ(PKG_DrawImageMasked(ctx, 0, 0, 10, 10, image, mask, 0xCC), 0);
  PK_FreeImage(image);
  PK_FreeImage(mask);
  ASSERT_EQ(PKG_ReleaseDC(ctx), 1);
  EXPECT_EQ(PKG_IsUsable(ctx), 0);
  EXPECT_EQ(PKG_FillRect(ctx, 0, 0, 10, 10), 0);  // nothing bound
}

}  // namespace
