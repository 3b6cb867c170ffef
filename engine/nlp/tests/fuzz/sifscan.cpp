// SIF transmissions from outside through the scanner and the preprocessor. The first byte
// chooses skipped numbers (bit 0), the walk (bit 1: whole sentences) and a field map (bit 2);
// the rest is the transmission.
#include <cstdint>
#include <sstream>
#include <string>

#include "scanfuzz.h"
#include "nlp/fieldmap.h"
#include "nlp/siffscan.h"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  scanfuzz::Quiet();
  const uint8_t mode = data[0];
  std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  std::istringstream in(input);
  FieldMap map(1, kIndexFields, 1, 2, 8);
  try {
    SIFFieldScan scan(&in, "fuzz", mode & 1, 1, (mode & 4) ? &map : nullptr);
    Preprocessor pp(&scan);
    scanfuzz::Walk(pp, input, (mode & 2) != 0);
  } catch (const Preproc_BadFormat&) {
    // A malformed transmission is reported, nothing more.
  }
  return 0;
}
