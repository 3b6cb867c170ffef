#include "lwdbbld/guards.h"

#include <fstream>
#include <string>

#include "lwdbbld/logs.h"
#include "win32/owned.h"
#include "win32/stateroot.h"
#include "win32/windows.h"

using pel::win32::UniqueHandle;

namespace lwdbbld {

int AcquireBuilderMutex(HANDLE* handle) {
  *handle = nullptr;
  UniqueHandle mutex(CreateMutexA(nullptr, FALSE, kBuilderMutexName));
  if (!mutex) return 0;
  DWORD wait = WaitForSingleObject(mutex.get(), INFINITE);
  if (wait == WAIT_ABANDONED) {
    // A builder that ended without releasing it must not make every later one fail: the mutex
    // is ours now.
    ReportWarning("ビルダーの排他制御", "前の所有者が解放せずに終了しました", kBuilderMutexName);
  } else if (wait != WAIT_OBJECT_0) {
    return 0;
  }
  *handle = mutex.release();
  return 1;
}

void ReleaseBuilderMutex(HANDLE handle) {
  if (!handle) return;
  ReleaseMutex(handle);
  CloseHandle(handle);
}

int SearchServiceIsStopped() {
  // No service manager here: the service counts as stopped unless the state root's
  // "services/VADUDI" file names another state.
  std::ifstream in(pel::StateRoot() + "/services/" + kSearchServiceName);
  std::string state;
  if (!in || !(in >> state)) return 1;
  return state == "stopped" ? 1 : 0;
}

}  // namespace lwdbbld
