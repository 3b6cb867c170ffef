// The monotonic clock in seconds, for the benchmarks' own timings (<chrono> does not build under
// the CP932 execution character set).
#pragma once

#include <time.h>

namespace benchkit {

inline double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

}  // namespace benchkit
