// The source-path parser on any bytes: it must neither crash nor read past its input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sourcepath/sourcepath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<sourcepath::RawEntry> entries;
  if (sourcepath::ParseEntries(bytes, &entries))
    for (const auto& e : entries) sourcepath::Describe(e);
  sourcepath::Decipher(&bytes, static_cast<int>(size % 8));
  return 0;
}
