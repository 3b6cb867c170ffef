#include "indicator.h"

#include <cmath>
#include <cstring>

#include "win32/filesystem.h"

namespace deepskiff {
namespace {

uint32_t U32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) | static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
uint16_t U16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// Pictures larger than this are no indicator.
constexpr uint64_t kMaxPixels = 16u << 20;

}  // namespace

bool CIndicatorBitmap::LoadBytes(std::string_view b, std::string* error) {
  if (b.size() < 14 || b[0] != 'B' || b[1] != 'M') {
    *error = "ビットマップファイルではありません。";
    return false;
  }
  if (b.size() < 14 + 40) {
    *error = "ビットマップファイルが不適切です。";
    return false;
  }
  if (U32(b, 14) != 40) {
    *error = "このビットマップタイプには対応していません。";
    return false;
  }
  const int32_t w = static_cast<int32_t>(U32(b, 18)), h = static_cast<int32_t>(U32(b, 22));
  const int bits = U16(b, 28);
  const uint32_t compression = U32(b, 30);
  uint32_t used = U32(b, 46);
  const uint32_t offset = U32(b, 10);
  const bool topDown = h < 0;
  const int64_t height = topDown ? -static_cast<int64_t>(h) : h;
  if (w <= 0 || height <= 0 || compression != 0 ||
      !(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32) ||
      static_cast<uint64_t>(w) * static_cast<uint64_t>(height) > kMaxPixels) {
    *error = "このビットマップタイプには対応していません。";
    return false;
  }
  std::vector<uint32_t> palette;
  if (bits <= 8) {
    uint32_t count = used ? used : (1u << bits);
    if (count > 256) count = 256;
    if (14 + 40 + uint64_t{count} * 4 > b.size()) {
      *error = "ビットマップファイルが不適切です。";
      return false;
    }
    for (uint32_t i = 0; i < count; ++i) palette.push_back(U32(b, 54 + i * 4) & 0xFFFFFF);
  }
  const uint64_t stride = ((static_cast<uint64_t>(w) * bits + 31) / 32) * 4;
  if (offset > b.size() || stride * static_cast<uint64_t>(height) > b.size() - offset) {
    *error = "ビットマップファイルが不適切です。";
    return false;
  }
  std::vector<uint32_t> px(static_cast<size_t>(w) * static_cast<size_t>(height));
  for (int64_t y = 0; y < height; ++y) {
    const size_t row = offset + static_cast<size_t>(stride * static_cast<uint64_t>(topDown ? y : height - 1 - y));
    for (int32_t x = 0; x < w; ++x) {
      uint32_t v = 0;
      const unsigned char* p = reinterpret_cast<const unsigned char*>(b.data()) + row;
      switch (bits) {
        case 1: v = (p[x / 8] >> (7 - x % 8)) & 1; break;
        case 4: v = (p[x / 2] >> (x % 2 ? 0 : 4)) & 15; break;
        case 8: v = p[x]; break;
        case 16: {
          uint16_t c = static_cast<uint16_t>(p[x * 2] | p[x * 2 + 1] << 8);
          v = ((c >> 10 & 31) * 255 / 31) << 16 | ((c >> 5 & 31) * 255 / 31) << 8 | (c & 31) * 255 / 31;
          break;
        }
        case 24: v = static_cast<uint32_t>(p[x * 3 + 2]) << 16 | p[x * 3 + 1] << 8 | p[x * 3]; break;
        default: v = static_cast<uint32_t>(p[x * 4 + 2]) << 16 | p[x * 4 + 1] << 8 | p[x * 4]; break;
      }
      if (bits <= 8) v = v < palette.size() ? palette[v] : 0;
      px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = v;
    }
  }
  width_ = w;
  height_ = static_cast<int>(height);
  pixels_ = std::move(px);
  return true;
}

bool CIndicatorBitmap::LoadFile(const std::string& path, std::string* error) {
  auto bytes = pel::win32::fs::ReadWholeFile(path, 64u << 20);
  if (!bytes) {
    *error = "ファイルを開けませんでした。";
    return false;
  }
  return LoadBytes(*bytes, error);
}

void CIndicatorBitmap::LoadBuiltIn() {
  constexpr int kSide = 24, kFrames = 32;
  width_ = kSide * kFrames;
  height_ = kSide;
  pixels_.assign(static_cast<size_t>(width_) * height_, 0xC0C0C0);
  // A ring of eight dots whose bright dot walks round; frame 0 shows the ring at rest.
  const double pi = 3.14159265358979;
  for (int f = 0; f < kFrames; ++f) {
    for (int d = 0; d < 8; ++d) {
      double a = d * pi / 4;
      int cx = f * kSide + kSide / 2 + static_cast<int>(std::lround(8 * std::cos(a)));
      int cy = kSide / 2 + static_cast<int>(std::lround(8 * std::sin(a)));
      bool bright = f > 0 && d == f % 8;
      uint32_t colour = bright ? 0x0000FF : f > 0 && d == (f + 7) % 8 ? 0x6666CC : 0x808080;
      for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x)
          if (x * x + y * y <= 5) pixels_[static_cast<size_t>(cy + y) * width_ + cx + x] = colour;
    }
  }
}

void CIndicatorBitmap::ReduceToColorCube() {
  auto level = [](uint32_t c) { return ((c + 25) / 51) * 51; };
  for (uint32_t& p : pixels_) p = level(p >> 16 & 255) << 16 | level(p >> 8 & 255) << 8 | level(p & 255);
}

}  // namespace deepskiff
