// The hole list: an address-ordered free list kept inside the memory it manages. A hole's
// first word links to the next hole; in a list of variable-size holes its second word is the
// hole's size, so such a hole is at least kMinHole bytes. Fixed units have no size word.
#pragma once

#include <cstdint>

#include "ovkit/api.h"

namespace orvane {

class ORV_API HoleList {
 public:
  static constexpr int32_t kMinHole = static_cast<int32_t>(2 * sizeof(void*));
  static constexpr int32_t kMinUnit = static_cast<int32_t>(sizeof(void*));

  // unit > 0: units of max(unit, kMinUnit) counted from the area's end, chained from the
  // lowest address; unit <= 0: the whole area is one hole.
  void Init(char* area, int32_t size, int32_t unit);
  // size 0: the first unit; otherwise first fit (sizes below kMinHole are raised to it).
  char* Allocate(int32_t size);
  // size 0: the unit goes to the front; size < 0: the unit is linked in address order;
  // size > 0: a hole of that size, merged with its neighbours.
  void Release(void* block, int32_t size);

  char* head = nullptr;

  static char* NextOf(const char* hole);
  static int64_t SizeOf(const char* hole);
};

}  // namespace orvane
