#include "indicator.h"

#include <cmath>
#include <cstring>

#include "gdi/gdi.h"
#include "pagepane/htmdither.h"
#include "win32/filesystem.h"
#include "win32/globalmem.h"
#include "win32/owned.h"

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
  packed_.clear();
  if ((bits == 8 || bits == 24 || bits == 32) && !topDown) {
    // Header, the table read above, then the rows: four-byte aligned, whatever the file's gaps.
    const size_t table = bits == 8 ? palette.size() : 0, rows = static_cast<size_t>(stride * static_cast<uint64_t>(height));
    packed_.assign((40 + table * 4 + rows + 3) / 4, 0);
    auto* out = reinterpret_cast<unsigned char*>(packed_.data());
    std::memcpy(out, b.data() + 14, 40);
    const uint32_t count = static_cast<uint32_t>(table);
    std::memcpy(out + 32, &count, 4);  // biClrUsed: the entries copied
    for (size_t i = 0; i < table; ++i) std::memcpy(out + 40 + i * 4, b.data() + 54 + i * 4, 4);
    std::memcpy(out + 40 + table * 4, b.data() + offset, rows);
  }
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
  const int w = kSide * kFrames, h = kSide;
  std::vector<uint32_t> px(static_cast<size_t>(w) * h, 0xCCCCCC);
  // A ring of eight dots whose bright dot walks round; frame 0 shows the ring at rest. Colours
  // of the cube, so the reduction leaves them as drawn.
  const double pi = 3.14159265358979;
  for (int f = 0; f < kFrames; ++f) {
    for (int d = 0; d < 8; ++d) {
      double a = d * pi / 4;
      int cx = f * kSide + kSide / 2 + static_cast<int>(std::lround(8 * std::cos(a)));
      int cy = kSide / 2 + static_cast<int>(std::lround(8 * std::sin(a)));
      bool bright = f > 0 && d == f % 8;
      uint32_t colour = bright ? 0x0000FF : f > 0 && d == (f + 7) % 8 ? 0x6666CC : 0x999999;
      for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x)
          if (x * x + y * y <= 5) px[static_cast<size_t>(cy + y) * w + cx + x] = colour;
    }
  }
  // Kept as the 24-bit Windows bitmap a user could have given, so both take one road.
  const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
  std::string file(54 + stride * h, '\0');
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  const uint16_t planes = 1, bits = 24;
  std::memcpy(&file[26], &planes, 2);
  std::memcpy(&file[28], &bits, 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = px[static_cast<size_t>(h - 1 - y) * w + x];
      char* p = &file[54 + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3];
      p[0] = static_cast<char>(c & 255);
      p[1] = static_cast<char>(c >> 8 & 255);
      p[2] = static_cast<char>(c >> 16 & 255);
    }
  std::string error;
  LoadBytes(file, &error);
}

void CIndicatorBitmap::ReduceToColorCube() {
  if (packed_.empty()) return;
  const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(packed_.data());
  pel::win32::UniqueGlobal reduced(HtmDitherToWebPalette(header, nullptr, packed_.size() * 4));
  if (!reduced) return;
  if (pel::win32::GlobalLockGuard lock(reduced.get()); lock) {
    const auto* result = lock.as<const unsigned char>();
    const auto* table = reinterpret_cast<const RGBQUAD*>(result + sizeof(BITMAPINFOHEADER));
    const unsigned char* rows = result + sizeof(BITMAPINFOHEADER) + 216 * sizeof(RGBQUAD);
    const size_t stride = (static_cast<size_t>(width_) + 3) / 4 * 4;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const RGBQUAD& q = table[rows[static_cast<size_t>(height_ - 1 - y) * stride + static_cast<size_t>(x)]];
        pixels_[static_cast<size_t>(y) * width_ + x] =
            static_cast<uint32_t>(q.rgbRed) << 16 | static_cast<uint32_t>(q.rgbGreen) << 8 | q.rgbBlue;
      }
  }
  packed_.clear();  // reduced once
}

}  // namespace deepskiff
