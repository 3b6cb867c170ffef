// The builder mutex "dbwatch", which serialises every command that writes a database folder
// (shared with the outside access monitor), and the check that the search server is stopped.
#pragma once

#include "win32/types.h"

namespace lwdbbld {

inline constexpr const char* kBuilderMutexName = "dbwatch";

// 1 and the handle when the mutex is owned; 0 otherwise (an abandoned mutex counts as not owned).
int AcquireBuilderMutex(HANDLE* handle);
void ReleaseBuilderMutex(HANDLE handle);

// 1 when the search-server service "VADUDI" is installed and stopped. The platform has no
// service manager, so the service can never be opened: 0.
int SearchServiceIsStopped();

}  // namespace lwdbbld
