// BitBlt's and FillRect's row-wise paths against the pixel-wise transfer they stand in for:
// the same ternary code with another low word, and PatBlt with the same brush, take the general
// path, so every case is drawn both ways on twin surfaces and compared pixel for pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "gdi/gdi.h"

namespace {

constexpr int kW = 37, kH = 29;

struct Surface {
  HDC dc = CreateCompatibleDC(nullptr);
  uint32_t* bits = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  explicit Surface(uint32_t seed) {
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), kW, -kH, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t*>(p);
    old = SelectObject(dc, bitmap);
    // Noise with the top byte set too: results keep only the colour bits.
    for (int i = 0; i < kW * kH; ++i) bits[i] = (seed = seed * 1103515245u + 12345u);
  }
  ~Surface() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  std::vector<uint32_t> Pixels() const { return std::vector<uint32_t>(bits, bits + kW * kH); }
};

// The clip of a case: none, or two overlapping rectangles (logical coordinates).
void Clip(HDC dc, bool clipped) {
  if (!clipped) {
    SelectClipRgn(dc, nullptr);
    return;
  }
  HRGN a = CreateRectRgn(2, 3, 20, 18), b = CreateRectRgn(12, 9, 33, 25);
  CombineRgn(a, a, b, RGN_OR);
  SelectClipRgn(dc, a);
  ExcludeClipRect(dc, 15, 12, 17, 14);
  DeleteObject(a);
  DeleteObject(b);
}

struct Case {
  const char* what;
  int x, y, w, h, sx, sy;
  bool clipped, sameSurface;
  POINT viewport;
};

const Case kCases[] = {
    {"whole", 0, 0, kW, kH, 0, 0, false, false, {0, 0}},
    {"inside", 5, 4, 20, 15, 9, 7, false, false, {0, 0}},
    {"dest off the edges", -6, -5, 30, 40, 2, 1, false, false, {0, 0}},
    {"source off the edges", 3, 2, 25, 20, -7, 15, false, false, {0, 0}},
    {"clipped", 0, 0, kW, kH, 3, 1, true, false, {0, 0}},
    {"viewport and clip", 1, 2, 30, 20, 0, 0, true, false, {-3, 4}},
    {"overlap down right", 3, 2, 30, 25, 0, 0, false, true, {0, 0}},
    {"overlap up left", 0, 0, 30, 25, 3, 2, true, true, {0, 0}},
};

TEST(PlainBlit, EveryTakenCodeMatchesThePixelWiseTransfer) {
  const DWORD codes[] = {SRCCOPY, SRCPAINT, SRCAND, SRCINVERT};
  for (DWORD rop : codes) {
    const DWORD general = rop & 0x00FF0000;  // same ternary code, not the named constant
    for (const Case& c : kCases) {
      Surface fastDest(7), slowDest(7), fastSrc(99), slowSrc(99);
      HDC fastFrom = c.sameSurface ? fastDest.dc : fastSrc.dc, slowFrom = c.sameSurface ? slowDest.dc : slowSrc.dc;
      for (HDC dc : {fastDest.dc, slowDest.dc}) {
        SetViewportOrgEx(dc, c.viewport.x, c.viewport.y, nullptr);
        Clip(dc, c.clipped);
      }
      ASSERT_TRUE(BitBlt(fastDest.dc, c.x, c.y, c.w, c.h, fastFrom, c.sx, c.sy, rop)) << c.what;
      ASSERT_TRUE(BitBlt(slowDest.dc, c.x, c.y, c.w, c.h, slowFrom, c.sx, c.sy, general)) << c.what;
      EXPECT_EQ(fastDest.Pixels(), slowDest.Pixels()) << c.what << " rop " << std::hex << rop;
    }
  }
}

TEST(PlainFill, ASolidBrushMatchesThePixelWisePattern) {
  HBRUSH brush = CreateSolidBrush(RGB(12, 200, 77));
  for (const Case& c : kCases) {
    Surface fast(5), slow(5);
    for (HDC dc : {fast.dc, slow.dc}) {
      SetViewportOrgEx(dc, c.viewport.x, c.viewport.y, nullptr);
      Clip(dc, c.clipped);
    }
    RECT r{c.x, c.y, c.x + c.w, c.y + c.h};
    ASSERT_TRUE(FillRect(fast.dc, &r, brush)) << c.what;
    HGDIOBJ old = SelectObject(slow.dc, brush);
    ASSERT_TRUE(PatBlt(slow.dc, c.x, c.y, c.w, c.h, PATCOPY)) << c.what;
    SelectObject(slow.dc, old);
    EXPECT_EQ(fast.Pixels(), slow.Pixels()) << c.what;
  }
  DeleteObject(brush);
}

}  // namespace
