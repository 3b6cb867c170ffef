// The picture holder: what it holds, what it frees, and what it draws.
#include <gtest/gtest.h>

#include "framekit/picture.h"

namespace {

// Puts bitmaps and an icon into one PictureHolder, renders them on a white 40 by 40 canvas and
// checks single pixels. Solid returns a bitmap that the caller must free, already deselected from
// its temporary DC. The holder is reused throughout, so the ownership flag given with each picture
// decides what happens to it when the next one arrives.
HBITMAP Solid(int cx, int cy, COLORREF colour) {
  HDC screen = GetDC(nullptr);
  HBITMAP b = CreateCompatibleBitmap(screen, cx, cy);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, b);
  RECT all{0, 0, cx, cy};
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return b;
}

// A surface to draw into, white at the start.
struct Canvas {
  Canvas() {
    HDC screen = GetDC(nullptr);
    // Made from the screen DC, because a new memory DC holds a one-bit surface and would give a
    // monochrome bitmap.
    bitmap = CreateCompatibleBitmap(screen, 40, 40);
    dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
    RECT all{0, 0, 40, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    // The old bitmap goes back first: GDI does not delete a bitmap that is still selected into a
    // DC.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  HBITMAP bitmap;
  HDC dc;
  HGDIOBJ old;
};

TEST(PictureHolder, HoldsNothingABitmapOrAnIconAndFreesOnlyWhatItOwns) {
  framekit::PictureHolder p;
  Canvas c;
  RECT r{4, 4, 24, 14};
  EXPECT_EQ(p.kind(), framekit::PictureHolder::kNone);
  EXPECT_FALSE(p.Render(c.dc, r));
  EXPECT_EQ(p.Size().cx, 0);

  HBITMAP red = Solid(5, 5, RGB(255, 0, 0));
  // Passing false lends the bitmap, so it survives Empty and can be handed over for good later.
  ASSERT_TRUE(p.SetBitmap(red, false));
  EXPECT_EQ(p.Size().cx, 5);
  ASSERT_TRUE(p.Render(c.dc, r));
  // Stretched to the rectangle and no further.
  EXPECT_EQ(GetPixel(c.dc, 4, 4), RGB(255, 0, 0));
  // Right and bottom are exclusive: the rectangle 4,4 to 24,14 paints columns 4 to 23 and rows 4
  // to 13.
  EXPECT_EQ(GetPixel(c.dc, 23, 13), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 24, 13), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(c.dc, 23, 14), RGB(255, 255, 255));
  p.Empty();
  BITMAP bm{};
  EXPECT_TRUE(GetObjectA(red, sizeof bm, &bm)) << "a borrowed bitmap stays";

  // An owned icon goes with the holder's next picture.
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = Solid(8, 8, RGB(0, 0, 255));
  info.hbmMask = CreateBitmap(8, 8, 1, 1, nullptr);
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect copies both bitmaps, so these stay the caller's to delete.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  ASSERT_TRUE(icon);
  ASSERT_TRUE(p.SetIcon(icon, true));
  EXPECT_EQ(p.kind(), framekit::PictureHolder::kIcon);
  EXPECT_EQ(p.Size().cx, 8);
  EXPECT_EQ(p.Size().cy, 8);
  RECT ir{20, 20, 36, 36};
  ASSERT_TRUE(p.Render(c.dc, ir));
  EXPECT_EQ(GetPixel(c.dc, 28, 28), RGB(0, 0, 255));
  ASSERT_TRUE(p.SetBitmap(red, true));
  ICONINFO gone{};
  // The handle no longer answers a query, which is how the test sees that replacing the icon
  // destroyed it.
  EXPECT_FALSE(GetIconInfo(icon, &gone)) << "the owned icon was freed";
  // A null bitmap is refused, yet the holder still drops what it had, and this time it owned
  // `red`.
  EXPECT_FALSE(p.SetBitmap(nullptr, true));
  EXPECT_EQ(p.kind(), framekit::PictureHolder::kNone);
  EXPECT_FALSE(GetObjectA(red, sizeof bm, &bm)) << "the owned bitmap was freed";
}

}  // namespace
