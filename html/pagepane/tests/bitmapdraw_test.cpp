// Bitmap drawing on memory surfaces, read back pixel by pixel. With PAGEPANE_DRAW_DUMP set to
// a folder, each case also leaves its canvas there as a PPM picture to look at.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pagepane/htmdraw.h"
#include "pel/canvas.h"

namespace {

using pel::testing::Canvas;

void Dump(const Canvas& c, const char* name) {
  const char* dir = std::getenv("PAGEPANE_DRAW_DUMP");
  if (!dir) return;
  std::string path = std::string(dir) + "/" + name + ".ppm";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "P6\n%d %d\n255\n", c.w, c.h);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      COLORREF v = GetPixel(c.dc, x, y);
      unsigned char rgb[3] = {GetRValue(v), GetGValue(v), GetBValue(v)};
      std::fwrite(rgb, 1, 3, f);
    }
  std::fclose(f);
}

// A 24-bit bottom-up DIB and its bits, from a function of (x, y) with y from the top.
struct Dib {
  BITMAPINFO info{};
  std::vector<uint8_t> bits;
  template <typename F>
  Dib(int w, int h, F colour) {
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    const int stride = (w * 3 + 3) & ~3;
    bits.assign(size_t(stride) * h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        COLORREF c = colour(x, y);
        uint8_t* p = &bits[size_t(h - 1 - y) * stride + 3 * x];
        p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
      }
  }
};

// A 1-bit mask DIB (1 opaque) with its black and white table.
struct Mask {
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD table[2];
  } info{};
  std::vector<uint8_t> bits;
  template <typename F>
  Mask(int w, int h, F opaque) {
    info.header = {sizeof(BITMAPINFOHEADER), w, h, 1, 1, BI_RGB, 0, 0, 0, 2, 0};
    info.table[1] = RGBQUAD{255, 255, 255, 0};
    const int stride = ((w + 31) / 32) * 4;
    bits.assign(size_t(stride) * h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (opaque(x, y)) bits[size_t(h - 1 - y) * stride + x / 8] |= uint8_t(0x80 >> (x % 8));
  }
  const BITMAPINFO* get() const { return reinterpret_cast<const BITMAPINFO*>(&info); }
};

// Stripes on the canvas as the page background.
COLORREF Ground(int x, int y) { return (x / 3 + y / 3) % 2 ? RGB(0, 0, 200) : RGB(250, 250, 0); }
void PaintGround(Canvas& c) {
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) SetPixel(c.dc, x, y, Ground(x, y));
}

TEST(BitmapDraw, MasksDecideBetweenBackgroundAndPicture) {
  const COLORREF red = RGB(220, 0, 0);
  // The image is black where the mask is transparent, as decoders deliver it.
  struct Case {
    const char* name;
    bool (*opaque)(int, int);
  } cases[] = {{"transparent", [](int, int) { return false; }},
               {"opaque", [](int, int) { return true; }},
               {"disc", [](int x, int y) { return (x - 8) * (x - 8) + (y - 8) * (y - 8) < 36; }}};
  for (const Case& k : cases) {
    Canvas c(40, 30);
    PaintGround(c);
    Dib image(16, 16, [&](int x, int y) { return k.opaque(x, y) ? red : RGB(0, 0, 0); });
    Mask mask(16, 16, k.opaque);
    RECT r{10, 6, 26, 22};
    HBITMAP work = HtmDrawImage(c.dc, &r, &image.info, image.bits.data(), mask.get(), mask.bits.data(), nullptr, nullptr);
    ASSERT_NE(work, nullptr) << k.name;
    DeleteObject(work);
    Dump(c, (std::string("mask-") + k.name).c_str());
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const bool inside = x >= 10 && x < 26 && y >= 6 && y < 22;
        const COLORREF want = inside && k.opaque(x - 10, y - 6) ? red : Ground(x, y);
        ASSERT_EQ(GetPixel(c.dc, x, y), want) << k.name << " at " << x << "," << y;
      }
  }
  // Through a page-background painter instead of the target's pixels, and clipped.
  Canvas c(40, 30);
  Dib image(16, 16, [&](int x, int) { return x < 4 ? red : RGB(0, 0, 0); });
  Mask none(16, 16, [](int x, int) { return x < 4; });
  HtmBackground green{[](HDC work, const RECT*, void*) {
                        RECT all{0, 0, 16, 16};
                        HBRUSH b = CreateSolidBrush(RGB(0, 160, 0));
                        FillRect(work, &all, b);
                        DeleteObject(b);
                      },
                      nullptr};
  RECT r{0, 0, 16, 16}, clip{0, 0, 8, 16};
  HBITMAP work = HtmDrawImage(c.dc, &r, &image.info, image.bits.data(), none.get(), none.bits.data(), &green, &clip);
  ASSERT_NE(work, nullptr);
  DeleteObject(work);
  EXPECT_EQ(GetPixel(c.dc, 3, 3), red);
  EXPECT_EQ(GetPixel(c.dc, 5, 3), RGB(0, 160, 0));
  EXPECT_EQ(GetPixel(c.dc, 12, 3), RGB(255, 255, 255));  // outside the clip: untouched
  // A mask that does not fit the picture draws nothing.
  Mask small(8, 8, [](int, int) { return true; });
  EXPECT_EQ(HtmDrawImage(c.dc, &r, &image.info, image.bits.data(), small.get(), small.bits.data(), nullptr, nullptr),
            nullptr);
}

TEST(BitmapDraw, ATwoPartIconDrawsHalfItsWidth) {
  Canvas c(40, 20);
  PaintGround(c);
  // 32 x 16: a green square on the left, its AND mask on the right (black opaque, white clear).
  Canvas icon(32, 16);
  RECT all{0, 0, 32, 16};
  FillRect(icon.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  RECT clearHalf{16, 0, 32, 16};
  FillRect(icon.dc, &clearHalf, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
  for (int y = 4; y < 12; ++y)
    for (int x = 4; x < 12; ++x) SetPixel(icon.dc, x, y, RGB(0, 200, 0)), SetPixel(icon.dc, 16 + x, y, RGB(0, 0, 0));
  DeleteObject(green);
  SelectObject(icon.dc, icon.old);  // the bitmap is drawn from a context of its own
  ASSERT_TRUE(HtmDrawIcon(c.dc, 2, 2, icon.bitmap, nullptr));
  icon.old = SelectObject(icon.dc, icon.bitmap);
  Dump(c, "icon");
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      const bool square = x >= 6 && x < 14 && y >= 6 && y < 14;
      ASSERT_EQ(GetPixel(c.dc, x, y), square ? RGB(0, 200, 0) : Ground(x, y)) << x << "," << y;
    }
}

COLORREF TileColour(int x, int y) { return RGB(x * 40, y * 60, 100 + x * 10 + y); }

TEST(BitmapDraw, TilesFollowTheirPhase) {
  Canvas tile(5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) SetPixel(tile.dc, x, y, TileColour(x, y));
  SelectObject(tile.dc, tile.old);
  auto draw = [&](const char* name, int sx, int sy, BOOL (*fn)(HDC, HBITMAP, const RECT*, const RECT*, int, int),
                  RECT target) {
    Canvas c(64, 40);
    RECT origin{2, 1, 64, 40};
    EXPECT_TRUE(fn(c.dc, tile.bitmap, &target, &origin, sx, sy));
    Dump(c, name);
    std::vector<COLORREF> px;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) px.push_back(GetPixel(c.dc, x, y));
    return px;
  };
  RECT area{7, 4, 60, 37};
  auto plain = draw("tile-area", 0, 0, HtmTileArea, area);
  // Every pixel shows the tile at its place relative to the origin.
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      ASSERT_EQ(plain[y * 64 + x], TileColour((x - 2) % 5, (y - 1) % 3)) << x << "," << y;
  EXPECT_EQ(plain[0], RGB(255, 255, 255));
  // A scroll of one tile width (and height) looks the same as none.
  EXPECT_EQ(draw("tile-area-scrolled", 5, 3, HtmTileArea, area), plain);
  // A scroll of 2 moves the phase by 2.
  auto moved = draw("tile-area-moved", 2, 0, HtmTileArea, area);
  EXPECT_EQ(moved[10 * 64 + 20], TileColour((20 - 2 + 2) % 5, (10 - 1) % 3));
  // A row tiles across from its vertical phase; a column down.
  RECT row{3, 5, 50, 7};
  auto r = draw("tile-row", 0, 0, HtmTileRow, row);
  for (int x = row.left; x < row.right; ++x) ASSERT_EQ(r[6 * 64 + x], TileColour((x - 2) % 5, (6 - 1) % 3)) << x;
  RECT column{8, 2, 10, 39};
  auto col = draw("tile-column", 0, 0, HtmTileColumn, column);
  for (int y = column.top; y < column.bottom; ++y) ASSERT_EQ(col[y * 64 + 9], TileColour((9 - 2) % 5, (y - 1) % 3)) << y;
}

// A picture's header gives its size: past the limit it is refused before any pixel is allocated
// or read (the bits given are far too few for what the header claims), at the limit it draws.
TEST(BitmapDraw, PicturesPastTheSizeLimitAreRefusedUnread) {
  Canvas c(8, 8);
  RECT r{0, 0, 8, 8};
  Dib edge(4096, 1024, [](int x, int) { return x < 2048 ? RGB(255, 0, 0) : RGB(0, 0, 255); });
  static_assert(4096 * 1024 == kHtmMostPicturePixels);
  HBITMAP b = HtmDrawImageStretchedPlain(c.dc, &r, &edge.info, edge.bits.data());
  ASSERT_NE(b, nullptr);
  DeleteObject(b);
  EXPECT_EQ(GetPixel(c.dc, 1, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 6, 6), RGB(0, 0, 255));
  Mask opaque(4, 4, [](int, int) { return true; });
  struct Size {
    LONG w, h;
  } const sizes[] = {{4097, 1024}, {4096, -1025}, {2612, 13332}, {32767, 32767}, {32768, 1}};
  for (const Size& s : sizes) {
    SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
    BITMAPINFO big = edge.info;
    big.bmiHeader.biWidth = s.w;
    big.bmiHeader.biHeight = s.h;
    auto mask = opaque.info;
    mask.header.biWidth = s.w;
    mask.header.biHeight = s.h;
    const auto* bigMask = reinterpret_cast<const BITMAPINFO*>(&mask);
    const uint8_t* few = opaque.bits.data();
    EXPECT_EQ(HtmCreateDIBSection(c.dc, &big, few), nullptr);
    EXPECT_EQ(HtmDrawImagePlain(c.dc, &r, &big, few), nullptr);
    EXPECT_EQ(HtmDrawImageStretchedPlain(c.dc, &r, &big, few), nullptr);
    EXPECT_EQ(HtmDrawImageTiled(c.dc, &r, &big, few), nullptr);
    EXPECT_EQ(HtmDrawStretchedImage(c.dc, &r, &big, few, bigMask, few, nullptr), nullptr);
    EXPECT_EQ(HtmDrawImageMaskedStretchedPlain(c.dc, &r, &big, few, bigMask, few, nullptr), nullptr);
    EXPECT_FALSE(HtmDrawStretchedImageDirect(c.dc, &r, &big, few, bigMask, few));
    EXPECT_FALSE(HtmDrawMaskStretched(c.dc, &r, bigMask, few, nullptr));
  }
  EXPECT_EQ(GetPixel(c.dc, 6, 6), RGB(0, 0, 255)) << "nothing drawn";
}

TEST(BitmapDraw, PlainStretchedAndMaskMembers) {
  Dib image(2, 2, [](int x, int y) { return x == y ? RGB(255, 0, 0) : RGB(0, 0, 255); });
  Canvas c(20, 20);
  RECT r{4, 4, 12, 12};
  HBITMAP b = HtmDrawImageStretchedPlain(c.dc, &r, &image.info, image.bits.data());
  ASSERT_NE(b, nullptr);
  DeleteObject(b);
  Dump(c, "stretched");
  EXPECT_EQ(GetPixel(c.dc, 5, 5), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 10, 5), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(c.dc, 10, 10), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 12, 12), RGB(255, 255, 255));
  RECT at{0, 0, 20, 20};
  b = HtmDrawImagePlain(c.dc, &at, &image.info, image.bits.data());
  ASSERT_NE(b, nullptr);
  DeleteObject(b);
  EXPECT_EQ(GetPixel(c.dc, 1, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(c.dc, 2, 0), RGB(255, 255, 255));
  b = HtmDrawImageTiled(c.dc, &at, &image.info, image.bits.data());
  ASSERT_NE(b, nullptr);
  DeleteObject(b);
  EXPECT_EQ(GetPixel(c.dc, 19, 19), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 18, 19), RGB(0, 0, 255));

  // A mask alone blackens its transparent part and keeps the rest.
  Canvas m(10, 10);
  PaintGround(m);
  Mask left(4, 4, [](int x, int) { return x >= 2; });
  RECT mr{1, 1, 5, 5};
  ASSERT_TRUE(HtmDrawMask(m.dc, &mr, left.get(), left.bits.data(), nullptr));
  EXPECT_EQ(GetPixel(m.dc, 1, 1), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(m.dc, 4, 1), Ground(4, 1));
  // Stretched onto the target directly, edges inclusive: 4 x 4 on a rectangle of 0..7.
  Canvas d(10, 10);
  PaintGround(d);
  Dib red(4, 4, [&](int x, int) { return x >= 2 ? RGB(255, 0, 0) : RGB(0, 0, 0); });
  RECT dr{0, 0, 7, 7};
  ASSERT_TRUE(HtmDrawStretchedImageDirect(d.dc, &dr, &red.info, red.bits.data(), left.get(), left.bits.data()));
  Dump(d, "direct");
  EXPECT_EQ(GetPixel(d.dc, 7, 7), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(d.dc, 0, 0), Ground(0, 0));
  EXPECT_EQ(GetPixel(d.dc, 8, 8), Ground(8, 8));
  // Null pictures draw nothing.
  EXPECT_EQ(HtmDrawImagePlain(c.dc, &at, nullptr, nullptr), nullptr);
  EXPECT_FALSE(HtmDrawIcon(c.dc, 0, 0, nullptr, nullptr));
}

}  // namespace
