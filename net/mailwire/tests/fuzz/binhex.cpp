// The BinHex decoder on any bytes: it ends, and a text that decodes encodes again to a text
// that decodes to the same data fork.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mailwire/binhex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CString text{std::string_view(reinterpret_cast<const char*>(data), size)};
  CString name, fork, resource;
  if (!BinHexDecode(text, name, fork, resource)) return 0;
  CString again, fork2, resource2;
  if (fork.IsEmpty() && resource.IsEmpty()) return 0;
  if (!BinHexEncode("f", fork, resource, again)) abort();
  if (!BinHexDecode(again, name, fork2, resource2) || fork2.str() != fork.str() || resource2.str() != resource.str())
    abort();
  return 0;
}
