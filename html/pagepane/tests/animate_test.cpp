// Animated images: frames of ImageMagick's GIFs read with giflib, composed on memory surfaces,
// the element caches under the process bitmap limit, and the animation thread on the test clock.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gdi/owned.h"
#include "pagepane/htmanimate.h"
#include "pagepane/htmimage.h"
#include "pel/canvas.h"
#include "pel/testing.h"
#include "user/user.h"
#include "win32/testclock.h"
#include "win32/windows.h"

namespace {

using pel::testing::Canvas;

bool Have(const char* tool) {
  const std::string probe = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(probe.c_str()) == 0;
}

// A packed 24-bit DIB (and 1-bit mask when the frame has a transparent colour) in global memory.
HGLOBAL PackedDib(int w, int h, int bitCount, const std::vector<uint8_t>& rows) {
  const size_t table = bitCount == 1 ? 8 : 0;
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + table + rows.size());
  auto* p = static_cast<uint8_t*>(GlobalLock(g));
  BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), w, h, 1, static_cast<WORD>(bitCount), BI_RGB, 0, 0, 0, 0, 0};
  std::memcpy(p, &header, sizeof header);
  if (table) {
    const uint8_t bw[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    std::memcpy(p + sizeof header, bw, 8);
  }
  std::memcpy(p + sizeof header + table, rows.data(), rows.size());
  GlobalUnlock(g);
  return g;
}

struct GifFrames {
  int screenW = 0, screenH = 0;
  std::vector<HtmAnimFrame> frames;
  ~GifFrames() {
    for (HtmAnimFrame& f : frames) {
      if (f.dib) GlobalFree(f.dib);
      if (f.mask) GlobalFree(f.mask);
    }
  }
};

// Each frame as the file holds it: its rectangle, delay and disposal.
bool ReadGif(const std::string& path, GifFrames* out) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return false;
  if (DGifSlurp(gif) != GIF_OK) {
    DGifCloseFile(gif, &error);
    return false;
  }
  out->screenW = gif->SWidth;
  out->screenH = gif->SHeight;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& s = gif->SavedImages[i];
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, i, &gcb);
    const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : gif->SColorMap;
    const int w = s.ImageDesc.Width, h = s.ImageDesc.Height;
    const int stride = (w * 3 + 3) & ~3, maskStride = ((w + 31) / 32) * 4;
    std::vector<uint8_t> rows(size_t(stride) * h), mask(size_t(maskStride) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int index = s.RasterBits[y * w + x];
        const GifColorType c = map->Colors[index];
        const bool shows = index != gcb.TransparentColor;
        uint8_t* p = &rows[size_t(h - 1 - y) * stride + 3 * x];
        if (shows) p[0] = c.Blue, p[1] = c.Green, p[2] = c.Red;
        if (shows) mask[size_t(h - 1 - y) * maskStride + x / 8] |= uint8_t(0x80 >> (x % 8));
      }
    HtmAnimFrame f;
    f.dib = PackedDib(w, h, 24, rows);
    f.mask = gcb.TransparentColor != NO_TRANSPARENT_COLOR ? PackedDib(w, h, 1, mask) : nullptr;
    f.x = s.ImageDesc.Left;
    f.y = s.ImageDesc.Top;
    f.width = w;
    f.height = h;
    f.delay = gcb.DelayTime * 10;
    f.disposal = gcb.DisposalMode;
    out->frames.push_back(f);
  }
  DGifCloseFile(gif, &error);
  return true;
}

void PaintYellow(HDC work, const RECT* place, void*) {
  RECT r{0, 0, place->right - place->left, place->bottom - place->top};
  HBRUSH b = CreateSolidBrush(RGB(255, 255, 0));
  FillRect(work, &r, b);
  DeleteObject(b);
}

class Animation : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Have("convert")) GTEST_SKIP() << "ImageMagick is missing (scripts/packages/pagepane7.txt)";
    dir_ = std::make_unique<pel::testing::ScratchDir>("anim");
    // Red; then lime over the whole screen, restored to background; then a blue 6 x 4 at (3, 2).
    path_ = *dir_ / "a.gif";
    const std::string command = "convert -delay 5 -size 20x10 -dispose none xc:red -dispose background xc:lime "
                                "-dispose none -page 20x10+3+2 -size 6x4 xc:blue " + path_;
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(ReadGif(path_, &gif_));
    ASSERT_EQ(gif_.frames.size(), 3u);
    ASSERT_EQ(gif_.frames[1].disposal, 2);
  }
  std::unique_ptr<pel::testing::ScratchDir> dir_;
  std::string path_;
  GifFrames gif_;
};

TEST_F(Animation, FrameAfterAFullScreenRestoreIsComposedOnTheBackground) {
  Canvas c(20, 10);
  HtmBackground yellow{&PaintYellow, nullptr};
  uint32_t drawn = 0;
  HBITMAP b = HtmComposeFrame(c.dc, {0, 0, 20, 10}, nullptr, gif_.frames.data(), 3, 2, 20, 10, &yellow, &drawn);
  ASSERT_NE(b, nullptr);
  DeleteObject(b);
  EXPECT_EQ(drawn, 1u << 2);  // frames 1 and 2 are not drawn
  EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(255, 255, 0));
  EXPECT_EQ(GetPixel(c.dc, 19, 9), RGB(255, 255, 0));
  EXPECT_EQ(GetPixel(c.dc, 3, 2), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(c.dc, 8, 5), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(c.dc, 9, 6), RGB(255, 255, 0));

  // The opaque full second frame starts its own composition.
  b = HtmComposeFrame(c.dc, {0, 0, 20, 10}, nullptr, gif_.frames.data(), 3, 1, 20, 10, &yellow, &drawn);
  DeleteObject(b);
  EXPECT_EQ(drawn, 1u << 1);
  EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(0, 255, 0));

  // Without the restore, frame 3 is drawn over frame 2 (scaled to twice the screen, clipped).
  gif_.frames[1].disposal = 1;
  Canvas big(40, 20);
  const RECT clip{0, 0, 40, 10};
  b = HtmComposeFrame(big.dc, {0, 0, 40, 20}, &clip, gif_.frames.data(), 3, 2, 20, 10, &yellow, &drawn);
  DeleteObject(b);
  EXPECT_EQ(drawn, 1u << 1 | 1u << 2);
  EXPECT_EQ(GetPixel(big.dc, 0, 0), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(big.dc, 7, 5), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(big.dc, 7, 12), RGB(255, 255, 255));  // outside the clip: untouched

  // Bad calls draw nothing.
  EXPECT_EQ(HtmComposeFrame(c.dc, {0, 0, 20, 10}, nullptr, gif_.frames.data(), 3, 3, 20, 10, nullptr, &drawn),
            nullptr);
  EXPECT_EQ(HtmComposeFrame(c.dc, {0, 0, 0, 10}, nullptr, gif_.frames.data(), 3, 0, 20, 10, nullptr, &drawn),
            nullptr);
}

TEST_F(Animation, BitmapLimitStillDrawsAndDeletesTheNewBitmap) {
  ASSERT_EQ(HtmBitmapLimit(), 50);
  Canvas c(20, 10);
  std::vector<std::unique_ptr<HtmAnimatedElement>> held;
  for (int i = 0; i < 50; ++i) {
    held.push_back(std::make_unique<HtmAnimatedElement>());
    ASSERT_TRUE(held.back()->Draw(c.dc, {0, 0, 20, 10}, nullptr, gif_.frames, 0, 20, 10, 0, nullptr));
  }
  EXPECT_EQ(HtmCachedBitmaps(), 50);
  const RECT whole{0, 0, 20, 10};
  FillRect(c.dc, &whole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HtmAnimatedElement another;
  EXPECT_TRUE(another.Draw(c.dc, {0, 0, 20, 10}, nullptr, gif_.frames, 0, 20, 10, 0, nullptr));
  EXPECT_EQ(GetPixel(c.dc, 5, 5), RGB(255, 0, 0));
  EXPECT_EQ(another.cache.Size(), 0);
  EXPECT_EQ(HtmCachedBitmaps(), 50);
  // A key change drops an element's bitmaps and frees their places.
  held[0]->Draw(c.dc, {0, 0, 10, 5}, nullptr, gif_.frames, 0, 20, 10, 0, nullptr);
  EXPECT_EQ(HtmCachedBitmaps(), 50);
  held.resize(10);
  EXPECT_EQ(HtmCachedBitmaps(), 10);
  // The last frame completes a loop; a loop count of 1 then stops the element's animation.
  HtmAnimatedElement looping;
  for (int n = 0; n < 3; ++n) looping.Draw(c.dc, {0, 0, 20, 10}, nullptr, gif_.frames, n, 20, 10, 0, nullptr);
  EXPECT_EQ(looping.loops, 1);
  EXPECT_FALSE(looping.Animating(1));
  EXPECT_TRUE(looping.Animating(0));
  // Background tiles are kept only from 100 x 100 on, for a ready image.
  EXPECT_FALSE(HtmKeepsTile(1, 80, 80));
  EXPECT_TRUE(HtmKeepsTile(1, 120, 120));
  EXPECT_FALSE(HtmKeepsTile(0, 120, 120));
}

// The cache owns what it keeps: a replaced frame's bitmap and, at Clear, every bitmap go once;
// a bitmap drawn past the limit goes at once. The layer's object count comes back to the start.
TEST_F(Animation, BitmapCacheDeletesEachBitmapOnce) {
  Canvas c(20, 10);
  const size_t start = pel::gdi::ObjectCount();
  const int cached = HtmCachedBitmaps();
  {
    CHtmElementBitmapCache cache;
    HBITMAP first = CreateBitmap(4, 4, 1, 1, nullptr), second = CreateBitmap(4, 4, 1, 1, nullptr);
    ASSERT_TRUE(cache.Keep(0, first));
    ASSERT_TRUE(cache.Keep(0, second));
    BITMAP bm{};
    EXPECT_EQ(GetObjectA(first, sizeof bm, &bm), 0) << "the replaced bitmap is deleted";
    EXPECT_EQ(GetObjectA(second, sizeof bm, &bm), int(sizeof bm));
    EXPECT_TRUE(cache.Keep(0, second)) << "keeping the held bitmap again keeps it";
    EXPECT_EQ(GetObjectA(second, sizeof bm, &bm), int(sizeof bm));
    ASSERT_TRUE(cache.Keep(3, CreateBitmap(4, 4, 1, 1, nullptr)));
    EXPECT_EQ(cache.Size(), 2);
    EXPECT_EQ(HtmCachedBitmaps(), cached + 2);
    cache.Clear();
    EXPECT_EQ(cache.Size(), 0);
    EXPECT_EQ(HtmCachedBitmaps(), cached);
    EXPECT_EQ(pel::gdi::ObjectCount(), start);
    ASSERT_TRUE(cache.Keep(1, CreateBitmap(4, 4, 1, 1, nullptr)));
  }
  EXPECT_EQ(HtmCachedBitmaps(), cached);
  EXPECT_EQ(pel::gdi::ObjectCount(), start) << "the cache's bitmaps go with it";
  HtmSetBitmapLimit(0);
  HtmAnimatedElement refused;
  EXPECT_TRUE(refused.Draw(c.dc, {0, 0, 20, 10}, nullptr, gif_.frames, 0, 20, 10, 0, nullptr));
  EXPECT_EQ(refused.cache.Size(), 0);
  EXPECT_EQ(pel::gdi::ObjectCount(), start) << "a bitmap the cache refused is deleted after drawing";
  HtmSetBitmapLimit(50);
}

// The frame messages a window got so far, pumped for a little real time.
std::vector<WPARAM> FrameMessages(HWND window, int ms) {
  std::vector<WPARAM> seen;
  for (int i = 0; i < ms; ++i) {
    MSG msg;
    while (PeekMessageA(&msg, window, kHtmImageFrameMessage, kHtmImageFrameMessage, PM_REMOVE)) seen.push_back(msg.wParam);
    Sleep(1);
  }
  return seen;
}

TEST(Animator, ShortDelaysShowFor200MsAndWaitForTheWindow) {
  ASSERT_TRUE(pel::win32::StartTestClock(500000));
  HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  CHtmAnimator animator({50, 50, 50});
  animator.AddWindow(window);
  animator.AddUser();
  EXPECT_EQ(FrameMessages(window, 100), std::vector<WPARAM>{0});
  animator.FrameDrawn();
  pel::win32::AdvanceTestClock(150);
  EXPECT_TRUE(FrameMessages(window, 100).empty());  // 50 ms are shown for 200
  pel::win32::AdvanceTestClock(60);
  EXPECT_EQ(FrameMessages(window, 200), std::vector<WPARAM>{1});
  // Not drawn yet: no further frame however long it waits.
  pel::win32::AdvanceTestClock(1000);
  EXPECT_TRUE(FrameMessages(window, 100).empty());
  EXPECT_EQ(animator.CurrentFrame(), 2);
  EXPECT_EQ(animator.Flags() & 0x300u, 0x100u);
  animator.FrameDrawn();
  pel::win32::AdvanceTestClock(200);
  EXPECT_EQ(FrameMessages(window, 200), std::vector<WPARAM>{2});
  animator.FrameDrawn();
  pel::win32::AdvanceTestClock(200);
  EXPECT_EQ(FrameMessages(window, 200), std::vector<WPARAM>{0});  // wraps after the last
  animator.RemoveUser();
  DestroyWindow(window);
}

// A background image of one size: red with a blue top-left pixel, as frame 0 of an image.
void FillImage(CHtmImageData* image, int side) {
  const int stride = (side * 3 + 3) & ~3;
  std::vector<uint8_t> rows(size_t(stride) * side, 0);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      uint8_t* p = &rows[size_t(side - 1 - y) * stride + 3 * x];
      if (x == 0 && y == 0) p[0] = 255;
      else p[2] = 255;
    }
  image->GetFrame(0)->dib.reset(PackedDib(side, side, 24, rows));
}

TEST(ImagePlacing, BackgroundTilesKeptFrom100Pixels) {
  Canvas c(300, 300);
  for (int side : {80, 120}) {
    CHtmImageData image("http://h/back.bmp");
    FillImage(&image, side);
    const RECT origin{0, 0, 300, 300}, rect{10, 10, 290, 290};
    HBITMAP kept = HtmDrawTiled(&image, c.dc, origin, 0, 0, rect, nullptr);
    EXPECT_EQ(kept != nullptr, side == 120) << side;
    // The tile phase follows the origin: every side-th pixel from the origin is the blue one.
    EXPECT_EQ(GetPixel(c.dc, side, side), RGB(0, 0, 255)) << side;
    EXPECT_EQ(GetPixel(c.dc, side + 1, side), RGB(255, 0, 0)) << side;
    EXPECT_EQ(GetPixel(c.dc, 5, 5), RGB(255, 255, 255)) << side;  // outside the rectangle
    if (kept) {
      // A kept tile draws again without converting, here with the scroll offsets.
      EXPECT_EQ(HtmDrawTiled(&image, c.dc, origin, 7, 0, rect, kept), nullptr);
      EXPECT_EQ(GetPixel(c.dc, side - 7, side), RGB(0, 0, 255));
      DeleteObject(kept);
    }
    image.GetFrame(0)->dib.reset();
  }
}

TEST(ImagePlacing, BlitAndIcon) {
  Canvas c(10, 10);
  Canvas src(4, 4);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, 4, 4};
  FillRect(src.dc, &all, red);
  DeleteObject(red);
  SelectObject(src.dc, src.old);
  const RECT clip{0, 0, 4, 10};
  EXPECT_TRUE(HtmBlitBitmap(c.dc, {2, 2, 6, 6}, &clip, src.bitmap));
  SelectObject(src.dc, src.bitmap);
  EXPECT_EQ(GetPixel(c.dc, 3, 3), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 4, 3), RGB(255, 255, 255));
  const RECT off{20, 20, 30, 30};
  EXPECT_FALSE(HtmBlitBitmap(c.dc, {2, 2, 6, 6}, &off, src.bitmap));
  RECT icon{};
  EXPECT_TRUE(HtmPlaceIcon({0, 0, 21, 21}, {16, 16}, &icon));
  EXPECT_EQ(icon.left, 2);
  EXPECT_EQ(icon.right, 18);
  EXPECT_FALSE(HtmPlaceIcon({0, 0, 20, 21}, {16, 16}, &icon));
}

}  // namespace
