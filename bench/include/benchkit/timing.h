// What the map benchmarks share: the order of 32-bit keys and a rate over the monotonic clock.
#pragma once

#include <time.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ovkit/base.h"

namespace benchkit {

inline int CompareKeys(const void* a, const void* b) {
  uint32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return orvane::ThreeWay(x, y);
}

// The rate of n operations that one call of f performs, per second.
template <class F>
double PerSecond(size_t n, F&& f) {
  // <chrono> does not build under the CP932 execution character set; the monotonic clock does.
  timespec a{}, b{};
  clock_gettime(CLOCK_MONOTONIC, &a);
  f();
  clock_gettime(CLOCK_MONOTONIC, &b);
  double s = static_cast<double>(b.tv_sec - a.tv_sec) + static_cast<double>(b.tv_nsec - a.tv_nsec) * 1e-9;
  return s > 0 ? static_cast<double>(n) / s : 0;
}

// Where a timed loop leaves its sum, so that the compiler keeps the loop.
inline volatile uint64_t gSink;

}  // namespace benchkit
