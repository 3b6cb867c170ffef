// Makes the platform layer's file writes fail for paths a test names, as a full disk would.
#include "failwrites.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "win32/crtio.h"

namespace {

std::function<bool(const std::string&)>& Predicate() {
  static std::function<bool(const std::string&)> predicate;
  return predicate;
}

std::string PathOf(int fd) {
  char link[64], target[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

}  // namespace

namespace failwrites {
void When(std::function<bool(const std::string& path)> predicate) { Predicate() = std::move(predicate); }
}  // namespace failwrites

// The layer's write has C++ linkage: this one takes its place by the same mangled name.
__attribute__((visibility("default"))) int _write(int fd, const void* buffer, unsigned int count) {
  static auto real = reinterpret_cast<int (*)(int, const void*, unsigned int)>(dlsym(RTLD_NEXT, "_Z6_writeiPKvj"));
  if (!real) std::abort();
  if (Predicate() && Predicate()(PathOf(fd))) {
    errno = ENOSPC;
    return -1;
  }
  return real(fd, buffer, count);
}
