// The indicator's bitmap reader on any file, then the colour reduction.
#include <cstdint>
#include <string>

#include "indicator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  deepskiff::CIndicatorBitmap b;
  std::string error;
  if (b.LoadBytes(std::string_view(reinterpret_cast<const char*>(data), size), &error)) {
    if (b.Pixels().size() != static_cast<size_t>(b.Width()) * static_cast<size_t>(b.Height())) __builtin_trap();
    b.ReduceToColorCube();
  }
  return 0;
}
