// The channel's reading of frames a peer sends: every frame that parses lies within the bytes
// and within the bounds, and writing it again gives the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dde/ddeml.h"
#include "dde/ddewire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t offset = 0;
  while (offset < size) {
    pel::dde::Frame f;
    size_t used = 0;
    if (pel::dde::ParseFrame(data + offset, size - offset, &f, &used) != pel::dde::ParseResult::Complete) break;
    if (used > size - offset || f.payload.size() > kDdeMaxData) std::abort();
    if (pel::dde::WriteFrame(f.kind, f.format, f.payload) !=
        std::string(reinterpret_cast<const char*>(data + offset), used))
      std::abort();
    offset += used;
  }
  return 0;
}
