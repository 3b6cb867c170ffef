// News-story and CIA files from outside through their scanners and the preprocessor. The
// first byte chooses the scanner (bit 3: CIA, bit 2: with a field map), skipped numbers
// (bit 0) and the walk (bit 1: whole sentences); the rest is the file.
#include <memory>

#include "linefuzz.h"
#include "nlp/newsfscan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  return scanfuzz::RunStoryFormat(data, size, [](uint8_t mode, std::istream* in, FieldMap* map) {
    std::unique_ptr<NewsFieldScan> scan;
    if (mode & 8)
      scan = std::make_unique<CIAFieldScan>(in, "fuzz", mode & 1, 1, (mode & 4) ? map : nullptr);
    else
      scan = std::make_unique<NewsFieldScan>(in, "fuzz", mode & 1, 1);
    return scan;
  });
}
