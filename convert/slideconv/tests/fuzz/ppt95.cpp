// Arbitrary PowerPoint 95 "PowerPoint Document" streams through the text converter.
#include <cstdint>
#include <string>

#include "textconv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  slideconv::StringSink sink;
  slideconv::CPpt95TextConverter converter;
  converter.Convert(std::string(reinterpret_cast<const char*>(data), size), sink);
  return 0;
}
