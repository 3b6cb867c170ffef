// A shortcut file, as the shell-link object loads it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "com/shelllink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto fields = pel::com::ParseShellLink(std::string_view(reinterpret_cast<const char*>(data), size));
  if (fields) pel::com::WriteShellLink(*fields);
  return 0;
}
