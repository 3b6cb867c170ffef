// Arbitrary PowerPoint 95 "PowerPoint Document" streams through the text converter and the
// figure conversion.
#include <cstdint>
#include <string>

#include "ppt95conv.h"
#include "textconv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string stream(reinterpret_cast<const char*>(data), size);
  slideconv::StringSink sink;
  slideconv::CPpt95TextConverter converter;
  converter.Convert(stream, sink);
  // No storage takes the document: the save fails after every page was drawn.
  slideconv::CPpt95Reader figure;
  figure.RunOnStream(stream, static_cast<VesselHandle>(0x7FFF));
  return 0;
}
