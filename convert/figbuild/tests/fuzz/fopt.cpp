// Arbitrary bytes as a property-table record: the walk, the names and the shade arrays stay
// inside the record whatever its entries and lengths say.
#include <cstdint>
#include <vector>

#include "fuzzshape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzshape::Page holder;
  fuzzshape::Page* page = &holder;
  std::vector<uint8_t> record(data, data + size);  // exactly the bytes given
  if (record.size() >= 4) record[2] = 0x0B, record[3] = 0xF0;
  page->reader.ReadShapeProperties(record.data(), static_cast<uint32_t>(record.size()));
  page->reader.SetBuilderFill();
  figbuild::CShapeReader::MatchPresetShade(record.data(), static_cast<uint32_t>(record.size()));
  return 0;
}
