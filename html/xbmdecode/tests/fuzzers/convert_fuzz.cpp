// Random text fed to the XBM decoder in random blocks: every call ends with a status of 1, 0
// or -2, a delivered bitmap is as large as its header says, and nothing leaks.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "win32/globalmem.h"
#include "gfcdecoder/gfcblock.h"

extern "C" void* GFCConstructXbm(int32_t);
extern "C" void GFCConvertXbm(void*, GFCConvertBlock*, int32_t);
extern "C" void GFCDestructXbm(void*);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte sets the block size (1 to 256); the rest is the file.
  const size_t blockSize = size_t(data[0]) + 1;
  void* ctx = GFCConstructXbm(0);
  if (!ctx) return 0;
  GFCConvertBlock block{};
  for (size_t at = 1; at < size; at += blockSize) {
    block.length = int32_t(std::min(blockSize, size - at));
    block.data = data + at;
    block.status = 7;
    GFCConvertXbm(ctx, &block, 0);
    if (block.status != 1 && block.status != 0 && block.status != -2) std::abort();
    if (block.status == 1) {
      auto* dib = static_cast<const uint8_t*>(GlobalLock(block.bitmap));
      int32_t w, h;
      std::memcpy(&w, dib + 4, 4);
      std::memcpy(&h, dib + 8, 4);
      if (w != block.width || h != block.height || w <= 0 || h <= 0 || int64_t(w) * h > kXbmMaxPixels) std::abort();
      const size_t need = 40 + 500 + size_t((8 * w + 31) / 32) * 4 * size_t(h);
      if (GlobalSize(block.bitmap) < need) std::abort();
      GlobalUnlock(block.bitmap);
      GlobalFree(block.bitmap);
      block.bitmap = nullptr;
    }
  }
  GFCDestructXbm(ctx);
  return 0;
}
