// An address-book file (.adr).
#include <cstddef>
#include <cstdint>
#include <string>

#include "becky_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  becky::ParseAdr(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
