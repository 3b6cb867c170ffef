// An AVI file's head comes from any address a page names: the reader takes any bytes.
#include <cstddef>
#include <cstdint>

#include "avihead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int32_t width = 0, height = 0;
  if (AviFrameSize(data, size, &width, &height) && (width <= 0 || height <= 0 || width > 32768 || height > 32768))
    __builtin_trap();
  return 0;
}
