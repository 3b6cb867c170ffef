// The builder mutex "dbwatch", which serialises every command that writes a database folder
// (shared with the outside access monitor), and the check that the search server is stopped.
#pragma once

#include <string>

#include "win32/types.h"

namespace lwdbbld {

inline constexpr const char* kBuilderMutexName = "dbwatch";

// 1 and the handle when the mutex is owned, also when a previous owner ended without releasing
// it (logged as a warning); 0 otherwise.
int AcquireBuilderMutex(HANDLE* handle);
void ReleaseBuilderMutex(HANDLE handle);

// The end code of a builder that gave up waiting for another run on the same box.
inline constexpr int kBoxBusy = -7;
// How long a builder waits for another run on its box: PELLUCRANE_BOX_WAIT seconds, else 300.
int BoxWaitSeconds();

// Held by the outermost builder of a run on one box for the whole run, the phases it starts as
// children included: a second builder of the box waits for the first and never touches its
// files meanwhile. The lock is the state root's "boxlocks/<hash of the box's folder>.lck",
// which names the holder's process id.
class BoxRunLock {
 public:
  BoxRunLock() = default;
  BoxRunLock(const BoxRunLock&) = delete;
  BoxRunLock& operator=(const BoxRunLock&) = delete;
  ~BoxRunLock();
  // 1 held; 0 still held by another run after `waitSeconds` (*holder: its process id, 0 when
  // unknown); -1 the lock cannot be made (the run goes on without it).
  int Acquire(const std::string& folder, int waitSeconds, long* holder);

 private:
  int fd_ = -1;
};

inline constexpr const char* kSearchServiceName = "VADUDI";
// 1 when the search-server service is stopped. Without a service manager the state comes from
// the first word of the state root's file "services/VADUDI": missing or "stopped" gives 1,
// any other word ("running") 0.
int SearchServiceIsStopped();

}  // namespace lwdbbld
