// The caption entry's field scan over any text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "setupenv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (const std::string& field : setupenv::ScanFields(text.c_str()))
    if (field.empty() || field.size() > 80) __builtin_trap();
  return 0;
}
