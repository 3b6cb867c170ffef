// The builder mutex "dbwatch", which serialises every command that writes a database folder
// (shared with the outside access monitor), and the check that the search server is stopped.
#pragma once

#include "win32/types.h"

namespace lwdbbld {

inline constexpr const char* kBuilderMutexName = "dbwatch";

// 1 and the handle when the mutex is owned, also when a previous owner ended without releasing
// it (logged as a warning); 0 otherwise.
int AcquireBuilderMutex(HANDLE* handle);
void ReleaseBuilderMutex(HANDLE handle);

inline constexpr const char* kSearchServiceName = "VADUDI";
// 1 when the search-server service is stopped. Without a service manager the state comes from
// the first word of the state root's file "services/VADUDI": missing or "stopped" gives 1,
// any other word ("running") 0.
int SearchServiceIsStopped();

}  // namespace lwdbbld
