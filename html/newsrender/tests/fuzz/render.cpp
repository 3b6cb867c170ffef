// The renderer on any article, fed in blocks as the network hands them over: rendered or
// refused, never a read or write out of bounds, and every getter answers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "newsrender/newsrender.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static unsigned serial = 0;
  std::string url = "news:fuzz" + std::to_string(++serial) + "@x";
  int h = NWROpen(url.c_str());
  if (h <= 0) return 0;
  size_t step = size % 7 == 0 ? size + 1 : 97 + size % 13;
  for (size_t at = 0; at < size; at += step) {
    size_t n = size - at < step ? size - at : step;
    NWRSetData(h, data + at, static_cast<int>(n));
  }
  NWRSetData(h, nullptr, 0);
  char buffer[4096];
  int headerLength = 0;
  for (const char* part : {static_cast<const char*>(nullptr), "1", "1.1", "1.2", "1.1.1"}) {
    NWRGetFileName(h, part, buffer, sizeof buffer, &headerLength, 1);
    NWRGetDisplayHeader(h, part, buffer, sizeof buffer);
    NWRGetOriginalFileName(h, part, buffer, sizeof buffer);
    NWRGetContentType(h, part, buffer, sizeof buffer);
    NWRGetBodyPos(h, part);
  }
  NWRClose(h);
  return 0;
}
