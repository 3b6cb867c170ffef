// Wall-clock readings as (seconds since the epoch, nanoseconds), with millisecond resolution.
#pragma once

#include <cstdint>

#include "ovkit/api.h"

namespace orvane {

class ORV_API OSClock {
 public:
  OSClock() = default;
  static void Now(uint32_t* seconds, int32_t* nanoseconds);

  uint32_t startSeconds = 0;
  int32_t startNanoseconds = 0;
  uint32_t limitSeconds = 0;
  int32_t limitNanoseconds = 0;
};

}  // namespace orvane
