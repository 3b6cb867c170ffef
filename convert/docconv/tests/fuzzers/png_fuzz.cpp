// The PNG decoder over any bytes. Pictures that declare more than 4M pixels are passed over so
// that a run stays within the fuzzer's memory; the decoder refuses nothing for that reason.
#include <cstdint>
#include <cstring>

#include "png.h"
#include "values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (size_t at = 0; at + 12 <= size; ++at) {
    if (std::memcmp(data + at, "IHDR", 4) != 0) continue;
    auto be = [&](size_t i) { return uint32_t(data[i]) << 24 | uint32_t(data[i + 1]) << 16 | uint32_t(data[i + 2]) << 8 | data[i + 3]; };
    if (uint64_t(be(at + 4)) * be(at + 8) > (1u << 22)) return 0;
  }
  docconv::CPngDecoder decoder;
  decoder.Init();
  void* dib = nullptr;
  uint32_t dibSize = 0;
  int32_t r = decoder.DecodeToDib(data, uint32_t(size), &dib, &dibSize);
  decoder.FreeBuffers();
  if (r >= 0) {
    // Touch the whole DIB so that a short one shows.
    volatile uint8_t sum = 0;
    for (uint32_t i = 0; i < dibSize; ++i) sum = uint8_t(sum + static_cast<uint8_t*>(dib)[i]);
    docconv::Val_Free(dib);
  }
  return 0;
}
