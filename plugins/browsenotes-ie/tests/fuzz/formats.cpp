// Every Internet Explorer file reader over the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats.h"

namespace {
int32_t Missing(const std::string&) { return -1; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  brwie::ShortcutUrl(bytes);
  brwie::ParseRecordCache(bytes, 2048, "C:\\c", Missing);
  brwie::ParseRecordHistory(bytes, 256);
  brwie::ParseRecordHistory(bytes, 2048);
  brwie::ParseContainerCache(bytes, 4, "C:\\c\\", Missing);
  brwie::ParseContainerHistory(bytes, 5);
  brwie::LastPart(bytes);
  return 0;
}
