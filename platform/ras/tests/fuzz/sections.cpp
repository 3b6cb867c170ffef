#include <cstddef>
#include <cstdint>
#include <string>

#include "ras/ras.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (const auto& name : pel::ras::PhonebookSections(text, 64)) {
    if (name.empty() || name.size() > RAS_MaxEntryName || name[0] == '.') __builtin_trap();
  }
  return 0;
}
