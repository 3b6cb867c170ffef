// The proxy's request reader on any bytes, whole and grown a byte at a time as packets come.
#include <cstdint>
#include <string>

#include "proxy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  deepskiff::ProxyRequest r;
  if (deepskiff::ParseProxyRequest(bytes, &r) == deepskiff::ProxyRead::Complete) {
    if (r.url.compare(0, 7, "http://") != 0 && r.url.compare(0, 7, "HTTP://") != 0 && r.url.size() < 7) __builtin_trap();
    if (r.body.size() > deepskiff::kProxyMaxBody) __builtin_trap();
  }
  for (size_t n = 0; n <= bytes.size() && n < 512; ++n) deepskiff::ParseProxyRequest(std::string_view(bytes).substr(0, n), &r);
  return 0;
}
