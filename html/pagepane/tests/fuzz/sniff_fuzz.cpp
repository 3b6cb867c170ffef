// Random content types and first blocks through the format recognition: it reads no more than
// it is given and answers one of the five codes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pagepane/htmimage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The content type up to the first NUL, the data after it (in a block of exactly its size).
  const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t typeLength = nul ? size_t(nul - data) : size;
  std::string type(reinterpret_cast<const char*>(data), typeLength);
  const size_t rest = nul ? size - typeLength - 1 : 0;
  std::vector<uint8_t> block(nul ? nul + 1 : data + size, data + size);
  const uint16_t code = HtmSniffImageFormat(nul ? type.c_str() : nullptr, block.empty() ? nullptr : block.data(), rest);
  if (code > kHtmImageXbm) std::abort();
  return 0;
}
