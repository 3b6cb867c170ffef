#include "lwdbbld/guards.h"

#include <limits.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "lwdbbld/logs.h"
#include "win32/codepage.h"
#include "win32/crtio.h"
#include "win32/filesystem.h"
#include "win32/lockfile.h"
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
  UniqueHandle owned(handle);
  if (!owned) return;
  ReleaseMutex(handle);
}

int SearchServiceIsStopped() {
  // No service manager here: the service counts as stopped unless the state root's
  // "services/VADUDI" file names another state.
  std::ifstream in(pel::StateRoot() + "/services/" + kSearchServiceName);
  std::string state;
  if (!in || !(in >> state)) return 1;
  return state == "stopped" ? 1 : 0;
}

int BoxWaitSeconds() {
  const char* text = getenv("PELLUCRANE_BOX_WAIT");
  if (!text || !*text) return 300;
  char* end = nullptr;
  const long seconds = std::strtol(text, &end, 10);
  return *end == '\0' && seconds >= 0 && seconds <= 86400 ? static_cast<int>(seconds) : 300;
}

namespace {

// The box's folder as one name whatever way the list wrote it: a folder not made yet by its
// parent's real path.
std::string CanonicalFolder(const std::string& folder) {
  std::string path = folder;
  size_t slash = pel::cp932::LastSeparator(path);
  if (slash != std::string::npos && slash + 1 == path.size() && slash > 0) {
    path.resize(slash);
    slash = pel::cp932::LastSeparator(path);
  }
  if (path.empty()) return std::string();
  if (auto real = pel::win32::fs::RealPath(path)) return *real;
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
  auto real = pel::win32::fs::RealPath(parent);
  if (!real) return std::string();
  return *real + "\\" + (slash == std::string::npos ? path : path.substr(slash + 1));
}

long ReadHolder(int fd) {
  char text[32] = {};
  const int n = _readat(fd, text, sizeof text - 1, 0);
  return n > 0 ? std::strtol(text, nullptr, 10) : 0;
}

}  // namespace

int BoxRunLock::Acquire(const std::string& folder, int waitSeconds, long* holder) {
  *holder = 0;
  const std::string canonical = CanonicalFolder(folder);
  if (canonical.empty()) return -1;
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : canonical) hash = (hash ^ c) * 1099511628211ull;
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.lck", static_cast<unsigned long long>(hash));
  std::string locks;
  try {
    locks = pel::StateRoot() + "/boxlocks";
  } catch (const std::exception&) {
    return -1;
  }
  namespace fs = pel::win32::fs;
  // The folder is made at its first use only.
  int fd = fs::CreatePrivateDescriptor(locks + "/" + name, true);
  if (fd < 0 && errno == ENOENT) {
    if (!fs::MakeFolder(locks, 0700) && GetLastError() != ERROR_ALREADY_EXISTS) return -1;
    fd = fs::CreatePrivateDescriptor(locks + "/" + name, true);
  }
  if (fd < 0) return -1;
  // The kernel lets go of it when its holder ends, however it ends: no stale lock to judge.
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
  };
  const double deadline = now() + waitSeconds;
  while (int error = fs::LockDescriptor(fd, fs::LockMode::Exclusive, false)) {
    if (error != EWOULDBLOCK) {
      _close(fd);
      return -1;
    }
    if (now() >= deadline) {
      *holder = ReadHolder(fd);
      _close(fd);
      return 0;
    }
    ::usleep(100000);
  }
  // One width for every holder's number, wider than any number written before: the write covers
  // what the last holder left without a truncation, which the file system would follow with a
  // flush of the file at its close on every run.
  char pid[32];
  const int n = std::snprintf(pid, sizeof pid, "%-20ld\n", static_cast<long>(::getpid()));
  if (_writeat(fd, pid, static_cast<unsigned>(n), 0) != n) {
    // Held all the same: only the holder's name for a waiting run is missing.
  }
  fd_ = fd;
  return 1;
}

BoxRunLock::~BoxRunLock() {
  if (fd_ >= 0) _close(fd_);
}

}  // namespace lwdbbld
