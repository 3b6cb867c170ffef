#include "filecalls.h"

#include "pel/testing.h"
#include "win32/crtio.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

bool gRecording = false;
std::vector<filecalls::Call>& Calls() {
  static std::vector<filecalls::Call> calls;
  return calls;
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
  Calls().clear();
  gRecording = true;
}

std::vector<Call> StopRecording() {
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
  if (gRecording) Calls().push_back({"write", path, std::string(static_cast<const char*>(buffer), count)});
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
  if (gRecording) Calls().push_back({"commit", pel::testing::PathOfDescriptor(fd), {}});
  return real(fd);
}

// A sync of a file's data alone forces it to disk as a commit does.
extern "C" __attribute__((visibility("default"))) int fdatasync(int fd) {
  static auto real = Next<int (*)(int)>("fdatasync");
  if (gRecording) Calls().push_back({"commit", pel::testing::PathOfDescriptor(fd), {}});
  return real(fd);
}

__attribute__((visibility("default"))) int _unlink(const char* name) {
  static auto real = Next<int (*)(const char*)>("_Z7_unlinkPKc");
  if (gRecording) Calls().push_back({"unlink", name ? name : "", {}});
  return real(name);
}
