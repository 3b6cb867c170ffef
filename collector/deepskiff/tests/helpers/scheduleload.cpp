// Loads the timer schedule from the state root's settings and prints its start and end times
// (seconds since the epoch), for the schedule tests that run it under a faked calendar.
#include <cstdio>

#include "settings.h"

int main() {
  deepskiff::CollectorSettings s;
  if (!deepskiff::LoadSchedule(s)) return 1;
  std::printf("%lld %lld\n", static_cast<long long>(s.StartTime), static_cast<long long>(s.EndTime));
  return 0;
}
