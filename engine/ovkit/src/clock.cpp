#include "ovkit/clock.h"

#include <ctime>

namespace orvane {

void OSClock::Now(uint32_t* seconds, int32_t* nanoseconds) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  *seconds = static_cast<uint32_t>(ts.tv_sec);
  *nanoseconds = static_cast<int32_t>(ts.tv_nsec / 1000000) * 1000000;
}

}  // namespace orvane
