// Every shape type with a handler on fuzzed boxes, flips, rotations, line ends and adjust
// values: the handlers and generators finish, draw inside their lists and leave no container
// open.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzzshape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzshape::Page holder;
  fuzzshape::Page* page = &holder;
  const uint8_t* p = data;
  size_t n = size;
  uint32_t head = fuzzshape::Take32(p, n);
  // Types 0 to 202; bits 14 and 15 of the same word become the two flip flags, 0x40 and 0x80.
  uint16_t type = static_cast<uint16_t>(head % 203);
  uint32_t flags = (head >> 8) & 0xC0;
  int32_t box[4];
  // Taken as they come, so edges may be reversed and widths may exceed the 32-bit range.
  for (int32_t& v : box) v = static_cast<int32_t>(fuzzshape::Take32(p, n));
  std::vector<uint8_t> props;
  auto prop = [&](uint16_t id, uint32_t v) { fuzzshape::Put16(props, id), fuzzshape::Put32(props, v); };
  prop(0x0004, fuzzshape::Take32(p, n));  // rotation
  uint32_t line = fuzzshape::Take32(p, n);
  prop(0x01D0, line & 7), prop(0x01D1, (line >> 3) & 7), prop(0x01D2, (line >> 6) & 3), prop(0x01D5, (line >> 8) & 3);
  prop(0x01CB, line >> 12);
  prop(0x01BF, (line & 0x8000) ? 0x00100010 : 0x00100000);
  uint32_t fill = fuzzshape::Take32(p, n);
  prop(0x0180, fill & 7), prop(0x018B, fill & 0xFFFF0000), prop(0x018C, (fill >> 8) & 0xFF);
  // Stops when fewer than four bytes are left, so a short input leaves the later adjust values out
  // of the table instead of setting them to zero.
  for (uint16_t a = 0; a < 8 && n >= 4; ++a) prop(static_cast<uint16_t>(0x0147 + a), fuzzshape::Take32(p, n));
  std::vector<uint8_t> c;
  fuzzshape::Put16(c, static_cast<uint32_t>(type << 4 | 2)), fuzzshape::Put16(c, 0xF00A), fuzzshape::Put32(c, 8);
  fuzzshape::Put32(c, 9), fuzzshape::Put32(c, flags);
  fuzzshape::Put16(c, 3), fuzzshape::Put16(c, 0xF00B), fuzzshape::Put32(c, static_cast<uint32_t>(props.size()));
  c.insert(c.end(), props.begin(), props.end());
  // Same id 9 as in the FSP record, which ties the box to the shape.
  page->reader.anchors = {{9, box[0], box[1], box[2], box[3]}};
  page->reader.ReadShape(c.data(), static_cast<uint32_t>(c.size()));
  // The fuzzer notices crashes, not wrong states, so a container left open is made into one.
  if (page->builder.writer->GroupIsOpen() || page->builder.writer->FillGroupIsOpen()) std::abort();
  page->builder.writer->FreeAll();
  return 0;
}
