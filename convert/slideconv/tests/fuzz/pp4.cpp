// Arbitrary "PP40" streams through the PowerPoint 4 text converter and the figure conversion.
#include <cstdint>
#include <string>

#include "pp4conv.h"
#include "textconv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string stream(reinterpret_cast<const char*>(data), size);
  slideconv::StringSink sink;
  slideconv::CPp4TextConverter converter;
  converter.Convert(stream, sink);
  // No storage takes the document: the save fails after every page was drawn.
  slideconv::CPp4FigureReader figure;
  figure.RunOnStream(stream, static_cast<VesselHandle>(0x7FFF));
  return 0;
}
