#include "lwdbbld/guards.h"

#include "win32/windows.h"

namespace lwdbbld {

int AcquireBuilderMutex(HANDLE* handle) {
  *handle = nullptr;
  HANDLE mutex = CreateMutexA(nullptr, FALSE, kBuilderMutexName);
  if (!mutex) return 0;
  DWORD wait = WaitForSingleObject(mutex, INFINITE);
  if (wait != WAIT_OBJECT_0) {
    // An abandoned mutex is owned now: give it back, or other builders would wait for this
    // whole process.
    if (wait == WAIT_ABANDONED) ReleaseMutex(mutex);
    CloseHandle(mutex);
    return 0;
  }
  *handle = mutex;
  return 1;
}

void ReleaseBuilderMutex(HANDLE handle) {
  if (!handle) return;
  ReleaseMutex(handle);
  CloseHandle(handle);
}

int SearchServiceIsStopped() { return 0; }

}  // namespace lwdbbld
