// Inputs from outside through scanner selection: the kind is deduced from the first tokens
// and the chosen scanner (any format, the standard one over the sample definitions) reads the
// input. The first byte chooses the walk. An input either reads, is reported as being of an
// unknown format, or stops with a format error.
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
#include "nlp/fieldscan.h"
#include "nlp/nlpenv.h"
#include "nlp/scansel.h"
#include "ovkit/environment.h"
#include "scanfuzz.h"
#include "pel/testing.h"

namespace {

const char kDefinitions[] =
    "DEFINE \"report\" { StartDocument \"\\nREPORT\" EndDocument \"\\nEND REPORT\" Title \"\\nTITLE:\"\n"
    "  Body \"\\nTEXT:\" Paragraph \"\\n\\n\" Comment \"\\n;\" Department \"\\nDEPT:\" /ATOMIZEDSTRING }\n"
    "DEFINE \"<!DOCTYPE memo>\" { StartDocument \"<NOTE>\" EndDocument \"</NOTE>\" Title \"<SUBJECT>\" }\n";

// The definitions in a folder of the run's own, named by DataPath.
void WriteDefinitions() {
  static const std::string folder = pel::testing::RunScratchFolder() + "/nlp-scansel-" + std::to_string(getpid());
  mkdir(folder.c_str(), 0700);
  FILE* out = std::fopen((folder + "/stdfscan.def").c_str(), "wb");
  if (!out) std::abort();
  std::fputs(kDefinitions, out);
  std::fclose(out);
  std::atexit([] {
    unlink((folder + "/stdfscan.def").c_str());
    rmdir(folder.c_str());
  });
  orvane::Environment::SetValue("DataPath", folder.c_str());
  orvane::nlpenv::FormatDefFile = "stdfscan.def";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane;
  static const bool ready = (WriteDefinitions(), true);
  (void)ready;
  if (size < 1) return 0;
  scanfuzz::Quiet();
  const uint8_t mode = data[0];
  std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  std::istringstream in(input);
  FieldMap map(1, kIndexFields, 1, 0, 8);
  try {
    std::unique_ptr<FieldScan> scan(NLPUtil::CreateFieldScan(&in, "fuzz", (mode & 4) != 0, &map, 1));
    Preprocessor pp(scan.get());
    scanfuzz::Walk(pp, input, (mode & 16) != 0);
  } catch (const Preproc_BadFormat&) {
  } catch (const NLPUtil::BadDataFormatException&) {
  }
  return 0;
}
