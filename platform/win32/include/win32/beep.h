// The system's tone. There is no speaker to drive: each tone is recorded in the process, so
// that tests can see what was sounded, and otherwise nothing is heard and nothing waits.
#pragma once

#include <vector>

#include "win32/types.h"

// A tone of `frequency` hertz (37 to 32767) for `duration` milliseconds. FALSE with
// ERROR_INVALID_PARAMETER for a frequency outside that range (nothing is recorded).
BOOL Beep(DWORD frequency, DWORD duration);

namespace pel::win32 {

struct BeepTone {
  DWORD frequency;
  DWORD duration;
};
// The tones sounded in this process since the last clear, oldest first.
std::vector<BeepTone> RecordedBeeps();
void ClearRecordedBeeps();

}  // namespace pel::win32
