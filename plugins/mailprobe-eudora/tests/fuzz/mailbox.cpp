// A summary file and its mailbox: the first half of the input is the .toc, the rest the .mbx;
// each message it names goes through the header, body and attachment readers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string toc = bytes.substr(0, size / 2), mbx = bytes.substr(size / 2);
  auto summaries = eudora::ParseToc(toc);
  if (!summaries) summaries.emplace(1, std::pair<uint32_t, uint32_t>{0, static_cast<uint32_t>(mbx.size())});
  for (const auto& [offset, length] : *summaries) {
    if (offset > mbx.size() || length > mbx.size() - offset) continue;
    std::string message = mbx.substr(offset, length);
    eudora::FindHeader(message, "date");
    eudora::BodyOf(message);
    eudora::AttachmentLines(message);
  }
  return 0;
}
