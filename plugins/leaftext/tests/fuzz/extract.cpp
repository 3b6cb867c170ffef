// Arbitrary bytes as a PDF file through the PDF library's text extraction: every page's words laid
// out into text pieces, then the document information, its dates and its property block read
// back. The input's first byte sets the layout's line and gap percentages and whether a password
// is given. Nothing the library hands over may break the layout: no empty piece is handed on,
// and a property block built from what it read must read back.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "leaftext_core.h"
#include "leaftext_extract.h"
#include "pel/testdata.h"
#include "pel/testing.h"

namespace {

const std::string& FuzzFile() {
  static const std::string path = pel::testing::RunScratchFolder() + "/leaftext-" + std::to_string(getpid()) + ".pdf";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || !pel::testing::WriteFuzzFile(FuzzFile(), data, size)) return 0;
  leaftext::Options options;
  options.vertical = 10 + data[0] % 8 * 20;
  options.horizontal = data[0] / 8 % 4 * 30;
  options.extractTitle = data[0] >> 7;
  if (data[0] & 0x40) options.password = "secret";
  leaftext::DocumentInfo info;
  size_t total = 0;
  const int32_t r = leaftext::ExtractPdfText(
      FuzzFile(), options,
      [&](std::string_view piece) {
        if (piece.empty()) std::abort();  // nothing handed on without bytes
        total += piece.size();
        return total < (64u << 20);
      },
      &info);
  if (r == 0) {
    const std::string block = leaftext::BuildSummaryBlock(info, options.extractTitle != 0);
    if (!leaftext::ParseSummaryBlock(block)) std::abort();
  }
  unlink(FuzzFile().c_str());
  return 0;
}
