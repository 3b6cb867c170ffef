// Arbitrary bytes as a PDF's end for the trailer scan and the title escapes, as an Info date,
// and as a document-information block read back.
#include <cstdint>
#include <cstring>
#include <string>

#include "leaftext/leaftext.h"
#include "leaftext_core.h"

namespace {

struct Bytes : leaftext::ByteSource {
  Bytes(const uint8_t* d, size_t n) : data(reinterpret_cast<const char*>(d), n) {}
  int64_t Size() override { return int64_t(data.size()); }
  int64_t ReadAt(int64_t offset, char* buffer, size_t count) override {
    if (offset < 0) return -1;
    if (size_t(offset) >= data.size()) return 0;
    size_t n = std::min(count, data.size() - size_t(offset));
    std::memcpy(buffer, data.data() + offset, n);
    return int64_t(n);
  }
  std::string data;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes source(data, size);
  leaftext::TrailerScan scan = leaftext::ScanPdfTrailer(source, LEAFTEXT_E_NOT_PDF);
  if (scan.result == 0) leaftext::UnescapePdfString(scan.title);
  std::string_view text(reinterpret_cast<const char*>(data), size);
  leaftext::ParsePdfDate(text.substr(0, 64), true);
  leaftext::InfoText(text.substr(0, 600));
  leaftext::ParseSummaryBlock(text);
  return 0;
}
