// A format definition file and an input from outside through the standard field scanner:
// the bytes before the first NUL are the definition file, the rest is the input (its first
// byte chooses the walk). Damaged definitions create no scanner; a walk either ends or stops
// with a format error.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "nlp/fieldmap.h"
#include "nlp/fields.h"
#include "nlp/nlpenv.h"
#include "nlp/stdfscan.h"
#include "ovkit/environment.h"
#include "scanfuzz.h"
#include "pel/testing.h"

namespace {

// Kept for the whole run: the exit handler still needs it.
const std::string& Folder() {
  static const std::string& path = *new std::string([] {
    std::string p = pel::testing::RunScratchFolder() + "/nlp-stdformat-" + std::to_string(getpid());
    mkdir(p.c_str(), 0700);
    std::atexit([] {
      unlink((Folder() + "/stdfscan.def").c_str());
      rmdir(Folder().c_str());
    });
    orvane::Environment::SetValue("DataPath", p.c_str());
    orvane::nlpenv::FormatDefFile = "stdfscan.def";
    return p;
  }());
  return path;
}

void WriteDefinitions(const std::string& text) {
  FILE* out = std::fopen((Folder() + "/stdfscan.def").c_str(), "wb");
  if (!out) std::abort();
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  scanfuzz::Quiet();
  std::string all(reinterpret_cast<const char*>(data), size);
  size_t split = all.find('\0');
  if (split == std::string::npos || split + 1 >= all.size()) return 0;
  WriteDefinitions(all.substr(0, split));
  const uint8_t mode = static_cast<uint8_t>(all[split + 1]);
  std::string input = all.substr(split + 2);
  std::istringstream in(input);
  FieldMap map(1, kIndexFields, 1, 0x05, 8);
  try {
    std::unique_ptr<StandardFieldScan> scan(
        StandardFieldScan::Create(&in, "fuzz", (mode & 4) != 0, 1, (mode & 8) ? nullptr : &map));
    if (!scan) return 0;
    Preprocessor pp(scan.get());
    scanfuzz::Walk(pp, input, (mode & 16) != 0);
  } catch (const Preproc_BadFormat&) {
  }
  return 0;
}
