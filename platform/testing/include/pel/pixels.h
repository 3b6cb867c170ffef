// Reading back what a window painted, for the tests of windows and controls (they link the
// window system and the GDI; this header needs both).
#pragma once

#include "gdi/gdi.h"

namespace pel::testing {

// The pixel at (x, y) of a window, as the top-level surface holds it after a repaint.
inline COLORREF RepaintedPixel(HWND h, int x, int y) {
  InvalidateRect(h, nullptr, TRUE);
  UpdateWindow(h);
  HDC dc = GetDC(h);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(h, dc);
  return c;
}

}  // namespace pel::testing
