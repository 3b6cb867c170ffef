// The conversions that read a document's metafile: EmfToDib, WmfToDib, EmfToWmf and WmfToEmf
// over any bytes. Input: one byte choosing the conversion (its low two bits), then the
// metafile. Enhanced metafiles made on a device of more than 1M pixels are passed over so that
// a run stays quick; the size cap itself is a test case.
#include <cstdint>
#include <cstring>

#include "pictures.h"
#include "values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t* bits = data + 1;
  const uint32_t n = uint32_t(size - 1);
  // Aligned, as the converter's byte values are.
  auto* copy = new uint8_t[n + 1];
  std::memcpy(copy, bits, n);
  if (n >= 80) {
    int32_t cx = 0, cy = 0;
    std::memcpy(&cx, copy + 72, 4);
    std::memcpy(&cy, copy + 76, 4);
    if (cx > 0 && cy > 0 && int64_t(cx) * cy > (1 << 20)) {
      delete[] copy;
      return 0;
    }
  }
  void* out = nullptr;
  uint32_t outSize = 0;
  METAFILEPICT pict{};
  int32_t r = 0;
  switch (data[0] & 3) {
    case 0: r = docconv::EmfToDib(copy, n, &out, &outSize); break;
    case 1: r = docconv::WmfToDib(copy, n, &out, &outSize); break;
    case 2: r = docconv::EmfToWmf(copy, n, 100, 50, &out, &outSize, &pict); break;
    default: r = docconv::WmfToEmf(copy, n, 100, 50, &out, &outSize, &pict); break;
  }
  if (r >= 0) {
    volatile uint8_t sum = 0;
    for (uint32_t i = 0; i < outSize; ++i) sum = uint8_t(sum + static_cast<uint8_t*>(out)[i]);
    docconv::Val_Free(out);
  }
  delete[] copy;
  return 0;
}
