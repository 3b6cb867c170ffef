// Binary PPM (P6) and PGM (P5) files with 8-bit samples, as ImageMagick writes its reference
// decodings for the picture tests.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gdi/gdi.h"

namespace pel::testing {

struct Pixmap {
  int width = 0, height = 0, channels = 0;  // 3 for P6, 1 for P5
  std::vector<unsigned char> samples;
  COLORREF At(int x, int y) const {
    const size_t at = (size_t(y) * width + x) * channels;
    return channels == 3 ? RGB(samples[at], samples[at + 1], samples[at + 2])
                         : RGB(samples[at], samples[at], samples[at]);
  }
};

inline bool ReadPnm(const std::string& path, Pixmap* out) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  if (!(in >> magic >> out->width >> out->height >> maxval) || maxval != 255) return false;
  if (magic == "P6") out->channels = 3;
  else if (magic == "P5") out->channels = 1;
  else return false;
  in.get();  // the one white-space byte before the samples
  out->samples.assign(std::istreambuf_iterator<char>(in), {});
  return out->samples.size() >= size_t(out->width) * out->height * out->channels;
}

}  // namespace pel::testing
