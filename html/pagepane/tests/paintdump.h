// Leaves a canvas as a PNG in the folder PAGEPANE_PAINT_DUMP names (nothing when it is unset).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pel/canvas.h"

// Writes the canvas as a binary PPM, pixel by pixel, then has the `convert` program turn it into a
// PNG beside it. The PPM is removed only when the conversion succeeds. A PPM that cannot be opened
// is skipped silently, while a failed conversion fails the running test.
inline void DumpCanvasPng(const pel::testing::Canvas& c, const char* name) {
  const char* dir = std::getenv("PAGEPANE_PAINT_DUMP");
  if (!dir) return;
  const std::string ppm = std::string(dir) + "/" + name + ".ppm";
  FILE* f = std::fopen(ppm.c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "P6\n%d %d\n255\n", c.w, c.h);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      const COLORREF v = GetPixel(c.dc, x, y);
      const unsigned char rgb[3] = {GetRValue(v), GetGValue(v), GetBValue(v)};
      std::fwrite(rgb, 1, 3, f);
    }
  std::fclose(f);
  std::string command = "convert ";
  command.append(ppm).append(" ").append(dir).append("/").append(name).append(".png && rm ").append(ppm);
  if (std::system(command.c_str()) != 0) ADD_FAILURE() << "convert failed";
}
