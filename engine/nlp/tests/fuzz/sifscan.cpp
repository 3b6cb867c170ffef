// SIF transmissions from outside through the scanner and the preprocessor. The first byte
// chooses skipped numbers (bit 0), the walk (bit 1: whole sentences) and a field map (bit 2);
// the rest is the transmission.
#include <memory>

#include "linefuzz.h"
#include "nlp/siffscan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  return scanfuzz::RunStoryFormat(data, size, [](uint8_t mode, std::istream* in, FieldMap* map) {
    return std::make_unique<SIFFieldScan>(in, "fuzz", mode & 1, 1, (mode & 4) ? map : nullptr);
  });
}
