// The window record another process writes: any text parses without harm.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../../src/state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<pel::user::RemoteWindow> windows;
  pel::user::ParseRecordForTest(std::string(reinterpret_cast<const char*>(data), size), &windows);
  for (auto& w : windows)
    if (w.cls.size() > 4096 || w.title.size() > 4096) __builtin_trap();
  return 0;
}
