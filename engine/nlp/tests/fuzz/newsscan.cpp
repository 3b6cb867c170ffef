// News-story and CIA files from outside through their scanners and the preprocessor. The
// first byte chooses the scanner (bit 3: CIA, bit 2: with a field map), skipped numbers
// (bit 0) and the walk (bit 1: whole sentences); the rest is the file.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "scanfuzz.h"
#include "nlp/fieldmap.h"
#include "nlp/newsfscan.h"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  scanfuzz::Quiet();
  const uint8_t mode = data[0];
  std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  std::istringstream in(input);
  FieldMap map(1, kIndexFields, 1, 2, 8);
  try {
    std::unique_ptr<NewsFieldScan> scan;
    if (mode & 8)
      scan = std::make_unique<CIAFieldScan>(&in, "fuzz", mode & 1, 1, (mode & 4) ? &map : nullptr);
    else
      scan = std::make_unique<NewsFieldScan>(&in, "fuzz", mode & 1, 1);
    Preprocessor pp(scan.get());
    scanfuzz::Walk(pp, input, (mode & 2) != 0);
  } catch (const Preproc_BadFormat&) {
    // A malformed file is reported, nothing more.
  }
  return 0;
}
