// A free form whose property table (vertex and segment arrays included) is arbitrary: the
// arrays are found from the record's end and read only where they are.
#include <cstdint>
#include <vector>

#include "fuzzshape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzshape::Page page;
  const uint8_t* p = data;
  size_t n = size;
  auto l = static_cast<int32_t>(fuzzshape::Take32(p, n) % 40000), t = static_cast<int32_t>(fuzzshape::Take32(p, n) % 40000);
  auto w = static_cast<int32_t>(fuzzshape::Take32(p, n) % 30000), h = static_cast<int32_t>(fuzzshape::Take32(p, n) % 30000);
  uint32_t flags = fuzzshape::Take32(p, n);
  std::vector<uint8_t> c;
  fuzzshape::Put16(c, 2), fuzzshape::Put16(c, 0xF00A), fuzzshape::Put32(c, 8);
  fuzzshape::Put32(c, 7), fuzzshape::Put32(c, flags);
  // The rest is the property table's body; its header says how long it is.
  fuzzshape::Put16(c, 3), fuzzshape::Put16(c, 0xF00B), fuzzshape::Put32(c, static_cast<uint32_t>(n));
  c.insert(c.end(), p, p + n);
  page.reader.anchors = {{7, l, t, l + w, t + h}};
  page.reader.ReadShape(c.data(), static_cast<uint32_t>(c.size()));
  return 0;
}
