// The built-in BMP decoder, fed in blocks. The headers and colour table are gathered first and
// checked before anything is allocated: sizes a web picture cannot have are refused, and the
// picture block never exceeds what the header promises. The pixels are taken from bfOffBits on
// (a table shorter than the bit count allows is common) and rows of a top-down picture are
// stored flipped, so that every frame is bottom-up like the other decoders' pictures.
// Run-length pictures (8 and 4 bits, as ImageMagick writes palette BMPs) are gathered whole and
// expanded at the end.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pagepane/htmdither.h"
#include "pagepane/htmimage.h"
#include "win32/globalmem.h"
#include "win32/owned.h"

namespace {

enum : int32_t {
  kFileHeader = 0,
  kInfoHeader = 1,
  kCoreHeader = 2,
  kPixels = 4,
  kDone = 5,
  kFailed = 6,
};

constexpr uint32_t kRle8 = 1, kRle4 = 2;
constexpr int32_t kMaxSide = 32767;
constexpr uint64_t kMaxPixels = uint64_t(1) << 26;
constexpr uint64_t kMaxPictureBytes = uint64_t(64) << 20;

// A growing byte buffer (count, data, capacity) on the run-time heap.
struct Bytes {
  uint8_t* data = nullptr;
  size_t count = 0, capacity = 0;
  bool Append(const uint8_t* add, size_t n) {
    if (count + n > capacity) {
      size_t want = std::max(count + n, capacity * 2 + 64);
      auto* grown = static_cast<uint8_t*>(std::realloc(data, want));
      if (!grown) return false;
      data = grown;
      capacity = want;
    }
    if (n) std::memcpy(data + count, add, n);
    count += n;
    return true;
  }
  void Drop() {
    std::free(data);
    data = nullptr;
    count = capacity = 0;
  }
};

struct BmpState {
  int32_t state = kFileHeader;
  bool haveHeader = false;
  BITMAPINFOHEADER header{};  // as the picture block carries it: bottom-up, full table
  uint32_t offBits = 0, fileSize = 0;
  Bytes buffer;  // the file's first bytes until the table is complete
  // The picture block and where the file's pixel bytes go in it.
  pel::win32::UniqueGlobal picture;
  size_t pixelsAt = 0, pixelBytes = 0, stride = 0;
  uint64_t filePos = 0;  // file offset of the next byte received
  bool topDown = false;
  uint64_t tableEnd = 0;  // file offset where the colour table ends
  uint32_t compression = BI_RGB;
  Bytes packed;  // run-length data, from bfOffBits on
};

struct BmpRecord {
  HtmDecoderRecord head;
  BmpState* state;
};

bool paletteDisplay = false;

uint32_t U32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
uint16_t U16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

uint32_t ColourCount(int bits) { return bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0; }



// The checks made before the picture block is allocated.
bool Plausible(const BmpState& s, int32_t width, int32_t height, int bits, uint32_t compression) {
  if (s.fileSize == 0 || s.offBits == 0 || s.fileSize <= s.offBits) return false;
  if (width <= 0 || width > kMaxSide || height == 0 || height < -kMaxSide || height > kMaxSide) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  // Run-length pictures are bottom-up by definition; bit fields are not decoded.
  if (compression != BI_RGB && !((compression == kRle8 && bits == 8) || (compression == kRle4 && bits == 4)))
    return false;
  if (compression != BI_RGB && height < 0) return false;
  const uint64_t rows = uint64_t(std::abs(height));
  if (uint64_t(width) * rows > kMaxPixels) return false;
  const uint64_t stride = ((uint64_t(width) * uint64_t(bits) + 31) / 32) * 4;
  if (stride * rows > kMaxPictureBytes) return false;
  return s.offBits >= s.tableEnd;  // pixels inside the headers: not a picture
}

// Pixel bytes at file offset s->filePos on, placed into the block (rows flipped when the
// picture is stored top-down), never past its end.
bool GatherPacked(BmpState* s, const uint8_t* data, size_t n) {
  if (s->filePos < s->offBits) {
    const uint64_t skip = std::min<uint64_t>(n, s->offBits - s->filePos);
    data += skip, n -= size_t(skip), s->filePos += skip;
  }
  // No more than the file says it holds.
  const uint64_t room = uint64_t(s->fileSize) - s->offBits - s->packed.count;
  n = size_t(std::min<uint64_t>(n, room));
  s->filePos += n;
  return s->packed.Append(data, n);
}

// Expands the run-length data into the block's rows (bottom row first); runs that leave the
// picture are cut at its edge.
void Expand(BmpState* s, uint8_t* pixels) {
  const int32_t width = s->header.biWidth, rows = s->header.biHeight;
  const bool four = s->compression == kRle4;
  int32_t x = 0, y = 0;
  auto put = [&](uint8_t v) {
    if (x < width && y < rows) {
      uint8_t* row = pixels + size_t(y) * s->stride;
      if (!four) row[x] = v;
      else row[x / 2] = uint8_t(x % 2 ? (row[x / 2] & 0xF0) | (v & 15) : (row[x / 2] & 0x0F) | (v << 4));
    }
    ++x;
  };
  const uint8_t* p = s->packed.data;
  size_t i = 0, n = s->packed.count;
  while (i + 1 < n && y < rows) {
    const uint8_t count = p[i], value = p[i + 1];
    i += 2;
    if (count) {
      for (int k = 0; k < count; ++k) put(four ? uint8_t(k % 2 ? value & 15 : value >> 4) : value);
      continue;
    }
    if (value == 0) {
      x = 0, ++y;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (i + 1 >= n) break;
      x += p[i], y += p[i + 1];
      i += 2;
    } else {
      const size_t bytes = four ? (size_t(value) + 1) / 2 : value;
      for (int k = 0; k < value && i + size_t(four ? k / 2 : k) < n; ++k)
        put(four ? uint8_t(k % 2 ? p[i + k / 2] & 15 : p[i + k / 2] >> 4) : p[i + k]);
      i += (bytes + 1) & ~size_t(1);
    }
  }
}

void PlacePixels(BmpState* s, const uint8_t* data, size_t n) {
  if (!s->picture || !n) return;
  if (s->compression != BI_RGB) {
    if (!GatherPacked(s, data, n)) s->state = kFailed;
    return;
  }
  auto* block = static_cast<uint8_t*>(GlobalLock(s->picture.get()));
  if (!block) return;
  uint8_t* pixels = block + s->pixelsAt;
  const size_t rows = s->stride ? s->pixelBytes / s->stride : 0;
  while (n) {
    if (s->filePos < s->offBits) {
      const uint64_t skip = std::min<uint64_t>(n, s->offBits - s->filePos);
      data += skip, n -= size_t(skip), s->filePos += skip;
      continue;
    }
    const uint64_t at = s->filePos - s->offBits;
    if (at >= s->pixelBytes) break;
    const size_t row = size_t(at / s->stride), col = size_t(at % s->stride);
    const size_t take = std::min<size_t>(n, s->stride - col);
    const size_t to = s->topDown ? rows - 1 - row : row;
    std::memcpy(pixels + to * s->stride + col, data, take);
    data += take, n -= take, s->filePos += take;
  }
  s->filePos += n;
  GlobalUnlock(s->picture.get());
}

// Headers complete: check, allocate the block, write the header and the widened table, and
// place the buffered pixel bytes.
bool StartPicture(BmpState* s, int32_t width, int32_t height, int bits, uint32_t compression, size_t headerEnd,
                  uint32_t fileEntries, int entrySize) {
  if (!Plausible(*s, width, height, bits, compression)) return false;
  const uint32_t colours = ColourCount(bits);
  s->topDown = height < 0;
  s->compression = compression;
  const uint32_t rows = uint32_t(std::abs(height));
  s->stride = ((size_t(width) * size_t(bits) + 31) / 32) * 4;
  s->pixelBytes = s->stride * rows;
  s->pixelsAt = 40 + size_t(colours) * 4;
  s->picture.reset(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, s->pixelsAt + s->pixelBytes));
  if (!s->picture) return false;
  auto* block = static_cast<uint8_t*>(GlobalLock(s->picture.get()));
  if (!block) return false;
  BITMAPINFOHEADER& h = s->header;
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = int32_t(rows);
  h.biPlanes = 1;
  h.biBitCount = WORD(bits);
  h.biCompression = BI_RGB;
  h.biSizeImage = uint32_t(s->pixelBytes);
  h.biClrUsed = colours;
  h.biClrImportant = 0;
  s->haveHeader = true;
  std::memcpy(block, &h, 40);
  for (uint32_t i = 0; i < std::min(colours, fileEntries); ++i) {
    const uint8_t* e = s->buffer.data + headerEnd + size_t(i) * size_t(entrySize);
    block[40 + 4 * i] = e[0], block[41 + 4 * i] = e[1], block[42 + 4 * i] = e[2], block[43 + 4 * i] = 0;
  }
  GlobalUnlock(s->picture.get());
  s->filePos = s->tableEnd;
  s->state = kPixels;
  PlacePixels(s, s->buffer.data + s->tableEnd, s->buffer.count - size_t(s->tableEnd));
  s->buffer.Drop();
  return s->state != kFailed;
}

// The headers as far as they are buffered; false on failure (the state says which).
bool ReadHeaders(CHtmImageData* image, BmpState* s) {
  const uint8_t* b = s->buffer.data;
  if (s->state == kFileHeader) {
    if (s->buffer.count < 14) return true;
    if (b[0] != 'B' || b[1] != 'M') return false;
    s->offBits = U32(b + 10);
    s->fileSize = U32(b + 2);
    s->state = kInfoHeader;
  }
  if (s->buffer.count < 18) return true;
  const uint32_t headerSize = U32(b + 14);
  if (headerSize == 40) {
    if (s->buffer.count < 54) return true;
    const int32_t width = int32_t(U32(b + 18)), height = int32_t(U32(b + 22));
    const int bits = U16(b + 28);
    const uint32_t used = U32(b + 46), colours = ColourCount(bits);
    const uint32_t entries = used && used < colours ? used : colours;
    s->tableEnd = 54 + uint64_t(entries) * 4;
    if (!Plausible(*s, width, height, bits, U32(b + 30))) return false;
    image->m_width = width;
    image->m_height = std::abs(height);
    image->m_sizeKnown = true;
    if (s->buffer.count < s->tableEnd) return true;
    return StartPicture(s, width, height, bits, U32(b + 30), 54, entries, 4);
  }
  if (headerSize != 12) return false;
  if (s->buffer.count < 26) return true;
  const int32_t width = U16(b + 18), height = U16(b + 20);
  const int bits = U16(b + 24);
  const uint32_t colours = ColourCount(bits);
  s->tableEnd = 26 + uint64_t(colours) * 3;
  if (!Plausible(*s, width, height, bits, BI_RGB)) return false;
  image->m_width = width;
  image->m_height = height;
  image->m_sizeKnown = true;
  if (s->buffer.count < s->tableEnd) return true;
  return StartPicture(s, width, height, bits, BI_RGB, 26, colours, 3);
}

void FreeState(BmpState* s) {
  s->buffer.Drop();
  s->packed.Drop();
  s->picture.reset();
}

// The finished block becomes frame 0 (converted to the web cube on a palette display).
bool Finish(CHtmImageData* image, BmpState* s) {
  if (!s->picture || !s->haveHeader) return false;
  if (s->compression != BI_RGB) {
    auto* block = static_cast<uint8_t*>(GlobalLock(s->picture.get()));
    if (!block) return false;
    Expand(s, block + s->pixelsAt);
    GlobalUnlock(s->picture.get());
    s->packed.Drop();
  }
  if (paletteDisplay && s->header.biBitCount >= 8) {
    HGLOBAL converted = nullptr;
    if (auto* p = static_cast<const BITMAPINFOHEADER*>(GlobalLock(s->picture.get()))) {
      converted = HtmDitherToWebPalette(p, nullptr, GlobalSize(s->picture.get()));
      GlobalUnlock(s->picture.get());
    }
    s->picture.reset(converted);
    if (!converted) return false;
  }
  HtmImageFrame* frame = image->GetFrame(0);
  if (!frame) return false;
  frame->dib = std::move(s->picture);
  image->m_width = s->header.biWidth;
  image->m_height = s->header.biHeight;
  image->m_sizeKnown = true;
  image->m_frames.resize(1);
  return true;
}

}  // namespace

void HtmSetPaletteDisplay(bool on) { paletteDisplay = on; }
bool HtmIsPaletteDisplay() { return paletteDisplay; }

void HtmFreeBmpState(HtmDecoderRecord* record) {
  auto* r = reinterpret_cast<BmpRecord*>(record);
  if (!r->state) return;
  FreeState(r->state);
  delete r->state;
  r->state = nullptr;
}

int32_t HtmDecodeBmp(CHtmImageData* image, HtmDecoderRecord* record, HtmDecodeCall* call, bool final) {
  if (!image || !record || !call) return -2;
  auto* r = reinterpret_cast<BmpRecord*>(record);
  if (!r->state) {
    r->state = new (std::nothrow) BmpState;
    if (!r->state) return call->result = -2;
  }
  BmpState* s = r->state;
  if (s->state == kFailed) return call->result = -2;
  if (s->state == kDone) return call->result = 0;
  const auto* data = static_cast<const uint8_t*>(call->data);
  if (call->count && !data) s->state = kFailed;
  else if (s->state == kPixels) PlacePixels(s, data, call->count);  // may fail for memory
  else if (!s->buffer.Append(data, call->count) || !ReadHeaders(image, s)) s->state = kFailed;
  if (s->state != kFailed && final) s->state = Finish(image, s) ? kDone : kFailed;
  if (s->state == kFailed) {
    FreeState(s);
    return call->result = -2;
  }
  return call->result = s->state == kDone ? 1 : 0;
}
