// The text of the kind-22 records the presentation writer makes, for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "figmodel/records.h"

namespace slideconv::test {

// The text of a kind-22 record (empty for others): one run per paragraph.
inline std::u16string TextOf(const std::vector<uint8_t>& r) {
  if (figrec::Type(r.data()) != figrec::kText) return {};
  uint32_t paragraphs = figrec::U16(r.data() + 32) - 1u, units = figrec::U16(r.data() + 34);
  size_t at = 72 + 24 * (paragraphs + 3) + 22 * (paragraphs + 2) + 6 * (paragraphs + 2) + 2;
  std::u16string out;
  for (uint32_t i = 0; i < units && at + 2 * i + 1 < r.size(); ++i) out += char16_t(figrec::U16(r.data() + at + 2 * i));
  return out;
}

}  // namespace slideconv::test
