// Random files through the built-in BMP decoder in random blocks: every call answers 0, 1 or
// -2, the last call says whether a picture came, and a picture's block holds what its header
// describes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pagepane/htmimage.h"
#include "win32/globalmem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte: the block size (1 to 256) and whether the palette display is on.
  const size_t block = size_t(data[0] & 0x7F) * 2 + 1;
  HtmSetPaletteDisplay(data[0] & 0x80);
  data += 1, size -= 1;
  CHtmImageData image("fuzz.bmp");
  image.m_format = kHtmImageBmp;
  image.m_decoder = HtmBindImageDecoder(&image, 8);
  if (!image.m_decoder) return 0;
  int32_t result = 0;
  for (size_t at = 0; at < size; at += block) {
    const size_t n = std::min(block, size - at);
    HtmDecodeCall call{data + at, uint32_t(n), 9};
    result = HtmDecodeBmp(&image, image.m_decoder, &call, at + n >= size);
    if (result != 0 && result != 1 && result != -2) std::abort();
    if (result == -2) break;
  }
  if (result == 1) {
    HtmImageFrame* f = image.GetFrame(0);
    if (!f || !f->dib) std::abort();
    BITMAPINFOHEADER h;
    std::memcpy(&h, GlobalLock(f->dib.get()), 40);
    GlobalUnlock(f->dib.get());
    const uint32_t colours = h.biBitCount <= 8 ? h.biClrUsed : 0;
    const size_t need = 40 + 4 * size_t(colours) + size_t(((h.biWidth * h.biBitCount + 31) / 32) * 4) * size_t(h.biHeight);
    if (h.biHeight <= 0 || GlobalSize(f->dib.get()) < need) std::abort();
  }
  HtmSetPaletteDisplay(false);
  return 0;
}
