// Random files through the control's GIF feed in random blocks: the feed never crashes, a
// success leaves frame 0 with a picture of the image's size, and every frame's bitmap and mask
// hold what their headers describe.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pagepane/htmimage.h"
#include "win32/globalmem.h"
#include "win32/library.h"
#include "win32/system.h"

namespace {

void CheckDib(HGLOBAL handle, int32_t width, int32_t height) {
  if (!handle) return;
  const size_t size = GlobalSize(handle);
  if (size < 40) std::abort();
  BITMAPINFOHEADER h;
  std::memcpy(&h, GlobalLock(handle), 40);
  GlobalUnlock(handle);
  if (h.biWidth != width || std::abs(h.biHeight) != height) std::abort();
  const uint32_t colours = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : 1u << h.biBitCount) : 0;
  const size_t row = (size_t(width) * h.biBitCount + 31) / 32 * 4;
  if (size < 40 + 4 * size_t(colours) + row * size_t(height)) std::abort();
}

// The binding frees gifkit after every image; the fuzzer's coverage counters inside the library
// must outlive that, so the target holds a load of its own.
HMODULE PinGifkit() {
  char path[4096];
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string file(path, n < sizeof path ? n : 0);
  file.erase(file.find_last_of('/') + 1);
  file.append("gifkit.DLL");
  return LoadLibraryA(file.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static HMODULE pinned = PinGifkit();
  if (!pinned) std::abort();
  if (size < 2) return 0;
  // The first byte: the block size, 1 to 2048 bytes.
  const size_t block = size_t(data[0]) * 8 + 1;
  data += 1, size -= 1;
  CHtmImageData image("fuzz.gif");
  image.m_format = kHtmImageGif;
  image.m_decoder = HtmBindImageDecoder(&image, 24);
  if (!image.m_decoder) std::abort();  // gifkit sits beside the target
  bool ok = true;
  for (size_t at = 0; ok && at < size; at += block) {
    const size_t n = std::min(block, size - at);
    ok = image.FeedDecoder(data + at, n, at + n >= size);
  }
  if (ok && !image.IsReady()) std::abort();
  for (const HtmImageFrame& f : image.m_frames) {
    if (ok && !f.dib) std::abort();
    CheckDib(f.dib.get(), image.m_width, image.m_height);
    CheckDib(f.mask.get(), image.m_width, image.m_height);
  }
  if (image.m_frames.size() > 20) std::abort();
  image.DestroyDecoder();
  return 0;
}
