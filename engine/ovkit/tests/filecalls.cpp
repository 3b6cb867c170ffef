#include "filecalls.h"

#include "pel/testing.h"
#include "win32/crtio.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <mutex>

namespace {

std::atomic<bool> gRecording{false};
std::vector<filecalls::Call>& Calls() {
  static std::vector<filecalls::Call> calls;
  return calls;
}
// A commit syncs its files from several threads.
std::mutex& CallsLock() {
  static std::mutex lock;
  return lock;
}
void Record(filecalls::Call call) {
  std::lock_guard<std::mutex> hold(CallsLock());
  Calls().push_back(std::move(call));
}
std::function<bool(const std::string&)>& FailWhen() {
  static std::function<bool(const std::string&)> predicate;
  return predicate;
}

template <class F>
F Next(const char* name) {
  void* f = dlsym(RTLD_NEXT, name);
  if (!f) std::abort();
  return reinterpret_cast<F>(f);
}

}  // namespace

namespace filecalls {

void StartRecording() {
  std::lock_guard<std::mutex> hold(CallsLock());
  Calls().clear();
  gRecording = true;
}

std::vector<Call> StopRecording() {
  std::lock_guard<std::mutex> hold(CallsLock());
  gRecording = false;
  return std::move(Calls());
}

void FailWritesWhen(std::function<bool(const std::string& path)> predicate) { FailWhen() = std::move(predicate); }

}  // namespace filecalls

// The layer's functions have C++ linkage: these take their places by the same mangled names.
namespace {

// Records a write and tells whether it is to fail.
bool WriteFails(int fd, const void* buffer, unsigned int count) {
  if (!gRecording && !FailWhen()) return false;
  std::string path = pel::testing::PathOfDescriptor(fd);
  if (gRecording) Record({"write", path, std::string(static_cast<const char*>(buffer), count)});
  if (FailWhen() && FailWhen()(path)) {
    errno = ENOSPC;
    return true;
  }
  return false;
}

}  // namespace

__attribute__((visibility("default"))) int _write(int fd, const void* buffer, unsigned int count) {
  static auto real = Next<int (*)(int, const void*, unsigned int)>("_Z6_writeiPKvj");
  return WriteFails(fd, buffer, count) ? -1 : real(fd, buffer, count);
}

// Page writes go to their offsets; they count as writes all the same.
__attribute__((visibility("default"))) int _writeat(int fd, const void* buffer, unsigned int count, int64_t offset) {
  static auto real = Next<int (*)(int, const void*, unsigned int, int64_t)>("_Z8_writeatiPKvjl");
  return WriteFails(fd, buffer, count) ? -1 : real(fd, buffer, count, offset);
}

__attribute__((visibility("default"))) int _commit(int fd) {
  static auto real = Next<int (*)(int)>("_Z7_commiti");
  if (gRecording) Record({"commit", pel::testing::PathOfDescriptor(fd), {}});
  return real(fd);
}

// A sync of a file's data alone forces it to disk as a commit does.
extern "C" __attribute__((visibility("default"))) int fdatasync(int fd) {
  static auto real = Next<int (*)(int)>("fdatasync");
  if (gRecording) Record({"commit", pel::testing::PathOfDescriptor(fd), {}});
  return real(fd);
}

__attribute__((visibility("default"))) int _unlink(const char* name) {
  static auto real = Next<int (*)(const char*)>("_Z7_unlinkPKc");
  if (gRecording) Record({"unlink", name ? name : "", {}});
  return real(name);
}
