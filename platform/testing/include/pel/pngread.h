// A PNG file's pixels as RGB rows, read back with libpng (the program links PNG::PNG): window
// dumps and screenshots compared by the tests.
#pragma once

#include <png.h>

#include <string>
#include <vector>

#include "gdi/gdi.h"

namespace pel::testing {

struct Picture {
  int width = 0, height = 0;
  std::vector<png_byte> rgb;
  COLORREF At(int x, int y) const {
    const size_t at = (static_cast<size_t>(y) * width + x) * 3;
    return RGB(rgb[at], rgb[at + 1], rgb[at + 2]);
  }
};

inline bool ReadPng(const std::string& path, Picture* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
}

}  // namespace pel::testing
