// Backslash-marked inputs from outside through their scanner and the preprocessor. A walk either
// ends or stops with a format error.
#include "linefuzz.h"
#include "nlp/linefscan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  return scanfuzz::RunLineFormat(data, size, [](std::istream* in, int skip, FieldMap* map) {
    (void)map;
    return std::make_unique<OVFieldScan>(in, "fuzz", skip, 1);
  });
}
