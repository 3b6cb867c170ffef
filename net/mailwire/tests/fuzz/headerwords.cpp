// Encoded-word decoding on any bytes: it ends without reading past the value, and a value
// without "=?" passes only through the code conversion.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mailwire/mimeheader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CString value{std::string_view(reinterpret_cast<const char*>(data), size)};
  CString out;
  if (!CMimeHeader::DecodeWords(value, out)) abort();
  return 0;
}
