// The GDI object wrappers: what they own, what they give up, and a selection's end.
#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

#include "framekit/gdiobj.h"

namespace {

// The brush a DC holds (the layer has no query for it: a swap and back tells).
HGDIOBJ CurrentBrush(HDC dc) {
  HGDIOBJ held = SelectObject(dc, GetStockObject(BLACK_BRUSH));
  SelectObject(dc, held);
  return held;
}

TEST(GdiObjects, WrappersDeleteWhatTheyHoldAndSelectionsPutTheOldObjectBack) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made after the screen: one after the memory DC would take its one-bit surface.
  framekit::Bitmap surface;
  ASSERT_TRUE(surface.CreateCompatible(screen, 20, 20));
  ReleaseDC(nullptr, screen);
  std::unique_ptr<std::remove_pointer_t<HDC>, BOOL (*)(HDC)> ownedDc(dc, DeleteDC);
  framekit::Selection onSurface(dc, surface);
  ASSERT_TRUE(onSurface);
  HBRUSH kept = nullptr;
  {
    framekit::Brush green(RGB(0, 128, 0));
    ASSERT_TRUE(green.handle());
    HGDIOBJ before = CurrentBrush(dc);
    {
      framekit::Selection s(dc, green);
      EXPECT_EQ(CurrentBrush(dc), green.handle());
      RECT r{0, 0, 10, 10};
      FillRect(dc, &r, green);
    }
    EXPECT_EQ(CurrentBrush(dc), before);
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 128, 0));
    framekit::Brush red(RGB(255, 0, 0));
    kept = red.Detach();
    EXPECT_FALSE(red.handle());
  }
  LOGBRUSH lb{};
  EXPECT_EQ(GetObjectA(kept, sizeof lb, &lb), int(sizeof lb)) << "a detached brush outlives its wrapper";
  EXPECT_EQ(lb.lbColor, RGB(255, 0, 0));
  framekit::Brush again;
  ASSERT_TRUE(again.Attach(kept));
  EXPECT_TRUE(again.DeleteObject());
  EXPECT_EQ(GetObjectA(kept, sizeof lb, &lb), 0) << "deleted by the wrapper that took it";
  EXPECT_FALSE(again.DeleteObject());
  framekit::Pen pen(PS_SOLID, 1, RGB(0, 0, 255));
  EXPECT_TRUE(pen.handle());
  EXPECT_FALSE(framekit::Selection(nullptr, pen));
}

}  // namespace
