// The test clock: a millisecond count that tests drive by hand, shared by every process they
// start. While it runs, GetTickCount, GetTickCount64, timeGetTime and the window system's timers
// follow it instead of the system clock, so tick counts and timer firings agree under test.
//
// It runs in a process whose environment names its file in PELLUCRANE_TEST_CLOCK (children
// inherit it); StartTestClock sets that up. Without it the system clock is used.
#pragma once

#include <cstdint>

namespace pel::win32 {

// Creates the clock file at `startMs` (in the state root) and names it in the environment of
// this process and of the processes it starts. False when the file cannot be made.
bool StartTestClock(uint64_t startMs);

// Whether this process follows the test clock.
bool TestClockRunning();

// The test clock's milliseconds (0 when it does not run).
uint64_t TestClockNow();

// Moves the test clock (never backwards: a smaller value is ignored).
void SetTestClock(uint64_t ms);
void AdvanceTestClock(uint64_t ms);

// Changes whenever the clock moves, so that waiters can notice.
uint32_t TestClockGeneration();

}  // namespace pel::win32
