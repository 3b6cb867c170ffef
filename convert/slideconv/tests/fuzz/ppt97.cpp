// Arbitrary "PowerPoint Document" streams through the record searches, the persist table and
// the PowerPoint 97 text converter, and through the presentation's figure conversion.
#include <cstdint>
#include <string>

#include "ppt97conv.h"
#include "records.h"
#include "textconv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string stream(reinterpret_cast<const char*>(data), size);
  slideconv::StringSink sink;
  slideconv::CPpt97TextConverter converter;
  converter.Convert(stream, sink);
  slideconv::MemStream s(stream);
  bool end = false;
  slideconv::RecordHeader h;
  slideconv::FindRecordAcrossPadding(s, 6002, 4085, size / 2, &h, &end);
  // No storage takes the document: the save fails, after every page was drawn.
  slideconv::CPpt97Converter figure;
  figure.RunOnStream(stream, static_cast<VesselHandle>(0x7FFF));
  return 0;
}
