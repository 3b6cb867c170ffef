// Web-cube dithering: one pass, integer arithmetic, two rows of error memory.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "pagepane/htmdither.h"
#include "win32/globalmem.h"
#include "win32/owned.h"

namespace {

// Converts an uncompressed 8-, 24- or 32-bit bitmap into a packed 8-bit DIB on a fixed cube of 216
// colours. HtmDitherToWebPalette checks the header and sizes, allocates the result and the error
// memory, then writes header, palette and pixels. HtmDitherRows passes the pixels one by one to
// HtmDitherPixel, which reads and adds to the shared HtmErrorRows, and HtmNextErrorRow has to run
// between rows. The index formula in HtmDitherPixel and the table order in HtmBuildWebPalette must
// stay in step.
constexpr int kCube = 216;
constexpr uint8_t kLevels[6] = {0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF};
// The largest side and pixel count converted: beyond them the sizes stop being plausible.
constexpr int32_t kMaxSide = 32767;
constexpr int64_t kMaxPixels = int64_t(1) << 26;

uint32_t ResultStride(int32_t width) { return ((uint32_t(width) + 3) / 4) * 4; }

// Returns 0 for a depth whose rows are not read; HtmDitherRows then returns at once and the result
// keeps its zeroed indexes. A 24-bit row of width 5 takes 15 bytes, padded to 16.
uint32_t SourceStride(const BITMAPINFOHEADER& h) {
  switch (h.biBitCount) {
    case 8: return ResultStride(h.biWidth);
    case 24: return (uint32_t(h.biWidth) * 3 + 3) & ~3u;
    case 32: return uint32_t(h.biWidth) * 4;
    default: return 0;
  }
}

uint32_t ColourCount(const BITMAPINFOHEADER& h) {
  if (h.biClrUsed) return h.biClrUsed;
  switch (h.biBitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

int16_t Clamp16(int v) { return int16_t(std::clamp(v, -32768, 32767)); }

// A share of the error, rounded as the diffusion wants it (division truncating toward zero).
int Share(int e, int k) { return (e * k + 8) / 16; }

void HtmDitherRows(uint8_t* result, const BITMAPINFOHEADER& h, const uint8_t* pixels, const RGBQUAD* table,
                   uint32_t colours, HtmErrorRows* rows) {
  const uint32_t in = SourceStride(h), out = ResultStride(h.biWidth);
  if (!in) return;  // other depths: pixels left as they are
  for (int32_t y = 0; y < h.biHeight; ++y) {
    const uint8_t* s = pixels + size_t(y) * in;
    uint8_t* d = result + size_t(y) * out;
    for (int32_t x = 0; x < h.biWidth; ++x) {
      int r = 0, g = 0, b = 0;
      if (h.biBitCount == 8) {
        // An index past the table reads as black rather than past the source.
        if (s[x] < colours) r = table[s[x]].rgbRed, g = table[s[x]].rgbGreen, b = table[s[x]].rgbBlue;
      } else {
        const uint8_t* p = s + size_t(x) * (h.biBitCount / 8);
        b = p[0], g = p[1], r = p[2];
      }
      d[x] = HtmDitherPixel(r, g, b, rows, x);
    }
    HtmNextErrorRow(rows);
  }
}

}  // namespace

// The cut points lie 51 apart, starting at 25: 24 gives level 0, 25 gives level 1. For values of 0
// to 255 the error left over therefore stays between -26 and 24.
int HtmWebLevel(int v) {
  if (v < 25) return 0;
  if (v < 76) return 1;
  if (v < 127) return 2;
  if (v < 178) return 3;
  if (v < 229) return 4;
  return 5;
}

// Red 120 with no carried error takes level 2 (102) and leaves 18, shared as 8 to the next pixel
// and 3, 6 and 1 to the row below. Slots are shifted by one so that shares spilling past either
// edge land in spare slots.
BYTE HtmDitherPixel(int red, int green, int blue, HtmErrorRows* rows, int32_t x) {
  const int in[3] = {red, green, blue};
  int level[3];
  int16_t* cur = rows->current + size_t(x + 1) * 3;
  int16_t* below = rows->next + size_t(x + 1) * 3;
  for (int c = 0; c < 3; ++c) {
    const int value = std::clamp(in[c] + cur[c], 0, 255);
    level[c] = HtmWebLevel(value);
    const int e = value - kLevels[level[c]];
    cur[3 + c] = Clamp16(cur[3 + c] + Share(e, 7));
    below[-3 + c] = Clamp16(below[-3 + c] + Share(e, 3));
    below[c] = Clamp16(below[c] + Share(e, 5));
    below[3 + c] = Clamp16(below[3 + c] + Share(e, 1));
  }
  return BYTE(level[0] * 36 + level[1] * 6 + level[2]);
}

void HtmNextErrorRow(HtmErrorRows* rows) {
  std::swap(rows->current, rows->next);
  // Shares are added to this row, so it must start at zero, both spare slots included.
  std::memset(rows->next, 0, size_t(rows->width + 2) * 3 * sizeof(int16_t));
}

void HtmWebPaletteHeader(BITMAPINFOHEADER* out, const BITMAPINFOHEADER* source) {
  *out = *source;
  out->biSize = sizeof(BITMAPINFOHEADER);
  out->biBitCount = 8;
  out->biSizeImage = ResultStride(source->biWidth) * uint32_t(source->biHeight);
  out->biClrUsed = kCube;
  out->biClrImportant = kCube;
}

void HtmBuildWebPalette(RGBQUAD* table) {
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) {
        // Levels 1, 2, 3 go to entry 36 + 12 + 3 = 51, the index HtmDitherPixel returns for them.
        RGBQUAD& q = table[r * 36 + g * 6 + b];
        q.rgbBlue = kLevels[b];
        q.rgbGreen = kLevels[g];
        q.rgbRed = kLevels[r];
        q.rgbReserved = 0;
      }
}

// With null pixels the bitmap is packed and available counts from the header; otherwise it counts
// the pixel bytes alone. The caller owns the unlocked, movable block returned; refused input or
// failed memory gives null.
HGLOBAL HtmDitherToWebPalette(const BITMAPINFOHEADER* source, const void* pixels, size_t available) {
  if (!source || source->biBitCount < 8) return nullptr;
  const BITMAPINFOHEADER& h = *source;
  if (h.biHeight <= 0 || h.biWidth <= 0 || h.biWidth > kMaxSide || h.biHeight > kMaxSide ||
      int64_t(h.biWidth) * h.biHeight > kMaxPixels || h.biCompression != BI_RGB ||
      h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 124)
    return nullptr;
  const uint32_t colours = ColourCount(h);
  const uint8_t* from = static_cast<const uint8_t*>(pixels);
  const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(source) + h.biSize);
  // What the source must hold: its table (when read) and its rows.
  const uint64_t rowBytes = uint64_t(SourceStride(h)) * uint64_t(h.biHeight);
  if (!from) {
    const uint64_t head = uint64_t(h.biSize) + uint64_t(colours) * 4;
    if (head + rowBytes > available) return nullptr;
    from = reinterpret_cast<const uint8_t*>(source) + head;
  } else if (rowBytes > available) {
    return nullptr;
  }
  const uint32_t usable = std::min<uint32_t>(colours, 256);
  const size_t resultBytes = sizeof(BITMAPINFOHEADER) + kCube * 4 + size_t(ResultStride(h.biWidth)) * size_t(h.biHeight);
  pel::win32::UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, resultBytes));
  if (!block) return nullptr;
  const size_t slots = size_t(h.biWidth + 2) * 3;
  std::unique_ptr<int16_t[]> errors(new (std::nothrow) int16_t[2 * slots]());
  // Declared after block, so an early return unlocks the memory before it is freed.
  pel::win32::GlobalLockGuard lock(block.get());
  if (!errors || !lock) return nullptr;
  auto* out = lock.as<uint8_t>();
  BITMAPINFOHEADER head;
  HtmWebPaletteHeader(&head, source);
  std::memcpy(out, &head, sizeof head);
  RGBQUAD cube[kCube];
  HtmBuildWebPalette(cube);
  std::memcpy(out + sizeof head, cube, sizeof cube);
  HtmErrorRows rows{errors.get(), errors.get() + slots, h.biWidth};
  HtmDitherRows(out + sizeof head + sizeof cube, h, from, table, usable, &rows);
  lock.reset();
  return block.release();
}
