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

// How many pixels of a rectangle of a device context have the colour.
inline int CountPixels(HDC dc, const RECT& r, COLORREF colour) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += GetPixel(dc, x, y) == colour;
  return n;
}

// How many pixels of a rectangle in window coordinates (frame included) have the colour.
inline int CountWindowPixels(HWND h, const RECT& r, COLORREF colour) {
  HDC dc = GetWindowDC(h);
  const int n = CountPixels(dc, r, colour);
  ReleaseDC(h, dc);
  return n;
}

// How many pixels of a rectangle of a window's client area have the colour.
inline int CountClientPixels(HWND h, const RECT& r, COLORREF colour) {
  HDC dc = GetDC(h);
  const int n = CountPixels(dc, r, colour);
  ReleaseDC(h, dc);
  return n;
}

// The same over the whole client area, once the painting due is done.
inline int CountClientPixels(HWND h, COLORREF colour) {
  UpdateWindow(h);
  RECT r{};
  GetClientRect(h, &r);
  return CountClientPixels(h, r, colour);
}

}  // namespace pel::testing
