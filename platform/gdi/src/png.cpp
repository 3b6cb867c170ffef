// The PNG dump of a window: its pixels on the top-level window's surface.
#include <png.h>

#include <cstdio>
#include <functional>

#include "objects.h"

namespace {

// The window whole, frame first, then its children over it (the parent's ground covers them).
void RepaintTree(HWND hwnd) {
  SendMessageA(hwnd, WM_NCPAINT, 1, 0);
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
  for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (IsWindowVisible(c) || !(GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE)) RepaintTree(c);
}

}  // namespace

bool pel::gdi::SaveWindowPng(HWND hwnd, const std::string& path) {
  if (!IsWindow(hwnd)) return false;
  RepaintTree(hwnd);
  HWND top = GetAncestor(hwnd, GA_ROOT);
  auto surface = WindowSurface(top);
  RECT tr, wr;
  if (!surface || !GetWindowRect(top, &tr) || !GetWindowRect(hwnd, &wr)) return false;
  int x0 = wr.left - tr.left, y0 = wr.top - tr.top, w = wr.right - wr.left, h = wr.bottom - wr.top;
  if (w <= 0 || h <= 0) return false;
  struct {
    FILE* f;
  } out{fopen(path.c_str(), "wb")};  // in memory, so the jump back cannot lose it
  if (!out.f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(out.f);
    remove(path.c_str());
    return false;
  }
  png_init_io(png, out.f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int sx = x0 + x, sy = y0 + y;
      uint32_t v = sx >= 0 && sy >= 0 && sx < surface->width && sy < surface->height ? surface->Get(sx, sy) : 0;
      row[size_t(x) * 3] = (v >> 16) & 0xFF;
      row[size_t(x) * 3 + 1] = (v >> 8) & 0xFF;
      row[size_t(x) * 3 + 2] = v & 0xFF;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return fclose(out.f) == 0;
}
