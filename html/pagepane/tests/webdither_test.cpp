// Web-cube dithering: the levels, the error shares, the result's header and the refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pagepane/htmdither.h"
#include "win32/globalmem.h"

namespace {

// A packed source DIB: header, table, rows.
std::vector<uint8_t> Source(int w, int h, int bpp, const std::vector<RGBQUAD>& table, const std::vector<uint8_t>& rows) {
  BITMAPINFOHEADER hd{};
  hd.biSize = 40;
  hd.biWidth = w;
  hd.biHeight = h;
  hd.biPlanes = 1;
  hd.biBitCount = WORD(bpp);
  hd.biClrUsed = DWORD(table.size());
  std::vector<uint8_t> out(40 + 4 * table.size());
  std::memcpy(out.data(), &hd, 40);
  if (!table.empty()) std::memcpy(out.data() + 40, table.data(), 4 * table.size());
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

// 24-bit rows of one colour.
std::vector<uint8_t> Flat(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  const int stride = (w * 3 + 3) & ~3;
  std::vector<uint8_t> rows(size_t(stride) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) rows[y * stride + 3 * x] = b, rows[y * stride + 3 * x + 1] = g, rows[y * stride + 3 * x + 2] = r;
  return rows;
}

struct Result {
  BITMAPINFOHEADER header{};
  std::vector<RGBQUAD> table;
  std::vector<uint8_t> pixels;
  bool ok = false;
};

Result Dither(const std::vector<uint8_t>& src) {
  Result r;
  HGLOBAL h = HtmDitherToWebPalette(reinterpret_cast<const BITMAPINFOHEADER*>(src.data()), nullptr, src.size());
  if (!h) return r;
  auto* p = static_cast<const uint8_t*>(GlobalLock(h));
  std::memcpy(&r.header, p, 40);
  r.table.resize(216);
  std::memcpy(r.table.data(), p + 40, 216 * 4);
  r.pixels.assign(p + 40 + 864, p + GlobalSize(h));
  GlobalUnlock(h);
  GlobalFree(h);
  r.ok = true;
  return r;
}

TEST(WebDither, SinglePixelsFallOnTheCube) {
  struct Case {
    uint8_t r, g, b;
    int index;
  } cases[] = {{255, 255, 255, 215}, {0, 0, 0, 0}, {255, 0, 0, 180}, {128, 128, 128, 129}, {0x33, 0x33, 0x33, 43}};
  for (const Case& c : cases) {
    Result res = Dither(Source(1, 1, 24, {}, Flat(1, 1, c.r, c.g, c.b)));
    ASSERT_TRUE(res.ok);
    EXPECT_EQ(res.pixels[0], c.index) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }
  EXPECT_EQ(HtmWebLevel(25), 1);
  EXPECT_EQ(HtmWebLevel(24), 0);
  EXPECT_EQ(HtmWebLevel(228), 4);
  EXPECT_EQ(HtmWebLevel(229), 5);
}

// Grey 128 is level 3 (0x99) with -25 per channel: -10 to the right, -4 below left, -7 below
// and -1 below right, each (e * k + 8) / 16 truncated toward zero.
TEST(WebDither, TheErrorIsSpreadInItsFourShares) {
  std::vector<int16_t> a(3 * 5, 0), b(3 * 5, 0);
  HtmErrorRows rows{a.data(), b.data(), 3};
  EXPECT_EQ(HtmDitherPixel(128, 128, 128, &rows, 1), 129);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(a[3 * 3 + c], -10);
    EXPECT_EQ(b[3 * 1 + c], -4);
    EXPECT_EQ(b[3 * 2 + c], -7);
    EXPECT_EQ(b[3 * 3 + c], -1);
  }
  // The next pixel carries the share: 128 - 10 = 118 is level 2.
  EXPECT_EQ(HtmDitherPixel(128, 128, 128, &rows, 2), 2 * 36 + 2 * 6 + 2);
  HtmNextErrorRow(&rows);
  EXPECT_EQ(rows.current, b.data());
  for (int16_t v : a) EXPECT_EQ(v, 0);
  // A flat field on a cube level has no error anywhere.
  Result flat = Dither(Source(7, 5, 24, {}, Flat(7, 5, 0x33, 0x33, 0x33)));
  ASSERT_TRUE(flat.ok);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(flat.pixels[y * 8 + x], 43);
}

TEST(WebDither, HeaderTableAndSources) {
  Result r = Dither(Source(5, 3, 24, {}, Flat(5, 3, 10, 20, 30)));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.header.biSizeImage, 24u);
  EXPECT_EQ(r.header.biBitCount, 8);
  EXPECT_EQ(r.header.biClrUsed, 216u);
  EXPECT_EQ(r.header.biClrImportant, 216u);
  EXPECT_EQ(r.header.biWidth, 5);
  EXPECT_EQ(r.pixels.size(), 24u);
  EXPECT_EQ(r.table[180].rgbRed, 0xFF);
  EXPECT_EQ(r.table[180].rgbGreen, 0);
  EXPECT_EQ(r.table[1].rgbBlue, 0x33);
  EXPECT_EQ(r.table[6].rgbGreen, 0x33);

  // An 8-bit source with a 16-entry table: its pixels follow those 16 entries.
  std::vector<RGBQUAD> table(16, RGBQUAD{0, 0, 0, 0});
  table[15] = RGBQUAD{0, 0, 255, 0};  // red
  table[3] = RGBQUAD{255, 255, 255, 0};
  r = Dither(Source(4, 1, 8, table, {15, 3, 15, 200}));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.pixels[0], 180);
  EXPECT_EQ(r.pixels[1], 215);
  EXPECT_EQ(r.pixels[2], 180);
  EXPECT_EQ(r.pixels[3], 0);  // past the table: black

  // Refusals: 4 bits, top-down, a source shorter than its rows, a null source.
  EXPECT_FALSE(Dither(Source(2, 2, 4, std::vector<RGBQUAD>(16), std::vector<uint8_t>(8))).ok);
  std::vector<uint8_t> topDown = Source(2, 2, 24, {}, Flat(2, 2, 1, 2, 3));
  int32_t minus2 = -2;
  std::memcpy(topDown.data() + 8, &minus2, 4);
  EXPECT_FALSE(Dither(topDown).ok);
  std::vector<uint8_t> shortSource = Source(4, 4, 24, {}, Flat(4, 3, 1, 2, 3));
  EXPECT_FALSE(Dither(shortSource).ok);
  EXPECT_EQ(HtmDitherToWebPalette(nullptr, nullptr), nullptr);
}

// Error diffusion keeps the local average: a grey ramp dithered onto six levels averages, over
// each 16 x 16 block, to within a few units of the ramp. With PAGEPANE_DRAW_DUMP set, the result
// is left there as a PPM picture.
TEST(WebDither, ARampKeepsItsAverage) {
  const int w = 256, h = 16;
  std::vector<uint8_t> rows(size_t(w) * 3 * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) rows[(size_t(y) * w + x) * 3 + c] = uint8_t(x);
  Result r = Dither(Source(w, h, 24, {}, rows));
  ASSERT_TRUE(r.ok);
  for (int bx = 0; bx < w; bx += 16) {
    double sum = 0, want = 0;
    for (int y = 0; y < h; ++y)
      for (int x = bx; x < bx + 16; ++x) {
        sum += r.table[r.pixels[size_t(y) * w + x]].rgbGreen;
        want += x;
      }
    EXPECT_NEAR(sum / 256, want / 256, 6.0) << "block at " << bx;
  }
  if (const char* dir = std::getenv("PAGEPANE_DRAW_DUMP")) {
    std::string path = std::string(dir) + "/dither-ramp.ppm";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fprintf(f, "P6\n%d %d\n255\n", w, h);
      for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
          const RGBQUAD& q = r.table[r.pixels[size_t(y) * w + x]];
          const uint8_t rgb[3] = {q.rgbRed, q.rgbGreen, q.rgbBlue};
          std::fwrite(rgb, 1, 3, f);
        }
      std::fclose(f);
    }
  }
}

}  // namespace
