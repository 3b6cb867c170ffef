// The folder map, as the analyzer reads descmap.pce.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  eudora::ParseDescmap(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
