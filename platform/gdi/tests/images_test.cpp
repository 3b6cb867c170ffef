// Bitmaps and icons from resource tables, the system's cursors, palettes.
#include <gtest/gtest.h>

#include "gdi/gdi.h"
#include "user/resources.h"
#include "win32/library.h"

namespace {

TEST(GdiImages, BitmapAndIconResources) {
  HBITMAP bmp = LoadBitmapA(nullptr, MAKEINTRESOURCEA(104));
  ASSERT_TRUE(bmp);
  BITMAP info;
  ASSERT_EQ(GetObjectA(bmp, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 2);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));  // the file's rows run bottom-up
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(255, 0, 0));
  SelectObject(dc, old);
  DeleteObject(bmp);

  // The program's own icons come with its handle, or with a null one (the class library's
  // instance handle); a null one with a number the program has none of names the system's.
  HINSTANCE self = reinterpret_cast<HINSTANCE>(GetModuleHandleA(nullptr));
  HICON icon = LoadIconA(self, MAKEINTRESOURCEA(103));
  ASSERT_TRUE(icon);
  HICON own = LoadIconA(nullptr, MAKEINTRESOURCEA(103));
  ICONINFO a{}, b{};
  ASSERT_TRUE(GetIconInfo(icon, &a));
  ASSERT_TRUE(GetIconInfo(own, &b));
  BITMAP ba{}, bb{};
  GetObjectA(a.hbmColor, sizeof ba, &ba);
  GetObjectA(b.hbmColor, sizeof bb, &bb);
  EXPECT_EQ(bb.bmWidth, ba.bmWidth);  // the program's tiny icon, not a stock picture
  EXPECT_NE(bb.bmWidth, 32);
  for (HBITMAP h : {a.hbmColor, a.hbmMask, b.hbmColor, b.hbmMask}) DeleteObject(h);
  DestroyIcon(own);
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 6, -4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HBITMAP canvas = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, nullptr, nullptr, 0);
  old = SelectObject(dc, canvas);
  RECT all{0, 0, 6, 4};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_TRUE(DrawIcon(dc, 1, 0, icon));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 2, 3), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 3, 0), RGB(255, 255, 255));  // masked out
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
  EXPECT_TRUE(DestroyIcon(icon));

  // Not pictures, or absent: null.
  EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(105)), nullptr);
  EXPECT_EQ(LoadIconA(self, MAKEINTRESOURCEA(104)), nullptr);
  EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(999)), nullptr);
  // The system's cursor and icon exist and are the same each time.
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  EXPECT_TRUE(arrow);
  EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
  EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), arrow);
}

TEST(GdiImages, PalettesKeepTheirEntries) {
  struct {
    LOGPALETTE head;
    PALETTEENTRY more[1];
  } pal{{0x300, 2, {{1, 2, 3, 0}}}, {{4, 5, 6, 0}}};
  HPALETTE p = CreatePalette(&pal.head);
  ASSERT_TRUE(p);
  PALETTEENTRY e[4];
  EXPECT_EQ(GetPaletteEntries(p, 1, 4, e), 1u);
  EXPECT_EQ(e[0].peBlue, 6);
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectPalette(dc, p, FALSE), p);
  EXPECT_EQ(RealizePalette(dc), 0u);
  DeleteDC(dc);
  DeleteObject(p);
}

}  // namespace
