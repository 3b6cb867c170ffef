// Packed DIBs in moveable global memory, as the decoders hand them out.
#pragma once

#include <cstdint>
#include <cstring>

#include "win32/globalmem.h"

namespace gfc {

// The largest picture a decoder builds (either side, and the pixel count).
constexpr uint32_t kMaxSide = 32767;
constexpr uint64_t kMaxPixels = uint64_t(1) << 26;

inline uint32_t RowBytes(uint32_t width, uint32_t bpp) { return ((width * bpp + 31) / 32) * 4; }

// A zeroed block: the 40-byte header (bottom-up rows), `colours` table entries, the rows.
// Null for a size beyond the limits or when memory is short.
inline HGLOBAL NewDib(uint32_t width, uint32_t height, uint16_t bpp, uint32_t colours) {
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || uint64_t(width) * height > kMaxPixels)
    return nullptr;
  const uint64_t size = 40 + uint64_t(colours) * 4 + uint64_t(RowBytes(width, bpp)) * height;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(size));
  if (!h) return nullptr;
  auto* p = static_cast<uint8_t*>(GlobalLock(h));
  auto put32 = [&](int at, uint32_t v) { std::memcpy(p + at, &v, 4); };
  put32(0, 40);
  put32(4, width);
  put32(8, height);
  p[12] = 1;
  p[14] = uint8_t(bpp);
  put32(20, RowBytes(width, bpp) * height);
  put32(32, colours);
  GlobalUnlock(h);
  return h;
}

}  // namespace gfc
