// Arbitrary bytes as a shape container's records from its FSP record on: the handlers find the
// property table, read the anchor and draw, never outside the bytes given.
#include <cstdint>
#include <vector>

#include "fuzzshape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzshape::Page page;
  std::vector<uint8_t> records(data, data + size);
  if (records.size() >= 4) records[2] = 0x0A, records[3] = 0xF0;
  uint32_t id = records.size() >= 12 ? figrec::U32(records.data() + 8) : 0;
  page.reader.anchors = {{id, 1000, 2000, 9000, 7000}};
  page.reader.ReadShape(records.data(), static_cast<uint32_t>(records.size()));
  return 0;
}
