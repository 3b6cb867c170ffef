// Looks that need no second mapping of a path (at an open descriptor, through a path mapped once
// and kept), and syncs of a file or folder by name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fileutil.h"
#include "fsentry.h"
#include "win32/errors.h"
#include "win32/faulthook.h"
#include "win32/filesystem.h"
#include "win32/lasterror.h"
#include "win32/path.h"

namespace pel::win32::fs {

std::optional<Entry> LookOpen(int descriptor) {
  struct stat st;
  if (descriptor < 0 || fstat(descriptor, &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return std::nullopt;
  }
  return detail::EntryOf(std::string(), st);
}

std::optional<MappedPath> MappedPath::Of(std::string_view path) {
  auto kernel = ToLinuxPath(path);
  if (!kernel) return std::nullopt;
  MappedPath mapped;
  mapped.kernel_ = std::move(*kernel);
  return mapped;
}

std::optional<Entry> MappedPath::Look(bool throughLinks) const {
  auto entry = Peek(throughLinks);
  if (entry) entry->name = NameFromLinux(detail::BaseName(detail::TrimmedLinux(kernel_)));
  return entry;
}

std::ifstream MappedPath::InputStream() const {
  std::ifstream in;
  if (kernel_.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return in;
  }
  in.open(kernel_, std::ios::in | std::ios::binary);
  if (!in) SetLastError(detail::ReadError(errno, kernel_));
  return in;
}

int CreatePrivateDescriptor(std::string_view path, bool existingToo) {
  const int flags = O_RDWR | O_CREAT | (existingToo ? 0 : O_EXCL) | O_NOFOLLOW | O_CLOEXEC;
  // The name as written first, without a look; the case found on disk only when its folder is
  // not there as written.
  auto kernel = detail::ToLinuxPathAsNamed(path);
  int fd = kernel ? open(kernel->c_str(), flags, 0600) : -1;
  if (kernel && fd < 0 && errno == ENOENT) {
    auto found = ToLinuxPath(path);
    if (found && *found != *kernel) {
      kernel = std::move(found);
      fd = open(kernel->c_str(), flags, 0600);
    } else {
      errno = ENOENT;
    }
  }
  if (!kernel) {
    errno = ENOENT;
    return -1;
  }
  if (fd < 0) {
    const int error = errno;
    SetLastError(error == EEXIST ? ERROR_FILE_EXISTS : detail::ReadError(error, *kernel));
    errno = error;
  }
  return fd;
}

std::ofstream OutputStream(std::string_view path) {
  std::ofstream out;
  auto kernel = ToLinuxPath(path);
  if (!kernel) return out;
  out.open(*kernel, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!out) SetLastError(detail::ReadError(errno, *kernel));
  return out;
}

std::ifstream RegularInputStream(std::string_view path, FileIdentity* id) {
  auto mapped = MappedPath::Of(path);
  if (!mapped) return std::ifstream();
  auto entry = mapped->Look(true);
  if (!entry) return std::ifstream();
  if (entry->kind != Kind::File) {
    SetLastError(ERROR_ACCESS_DENIED);
    return std::ifstream();
  }
  std::ifstream in = mapped->InputStream();
  if (in.is_open() && id) *id = entry->id;
  return in;
}

namespace {

// Opens `kernel` read-only (`flags` added) and syncs it all or by data; false with the last
// error set. A sync the file system cannot do (EINVAL) is none to do.
bool SyncKernel(const std::string& kernel, int flags, bool dataOnly, bool askHook) {
  const int fd = open(kernel.c_str(), O_RDONLY | O_CLOEXEC | flags);
  int error = fd < 0 ? errno : askHook ? fault::Before(fault::kSync, fd, kernel.c_str()) : 0;
  if (fd >= 0) {
    if (!error && (dataOnly ? fdatasync(fd) : fsync(fd)) != 0 && errno != EINVAL) error = errno;
    close(fd);
  }
  if (error) SetLastError(fd < 0 ? detail::ReadError(error, kernel) : ErrnoToWin32(error));
  errno = error;
  return error == 0;
}

}  // namespace

bool SyncFolder(std::string_view folder) {
  auto kernel = ToLinuxPath(folder);
  return kernel && SyncKernel(*kernel, O_DIRECTORY, false, true);
}

bool MappedPath::SyncData(bool askFaultHook) const {
  if (kernel_.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  return SyncKernel(kernel_, 0, true, askFaultHook);
}

}  // namespace pel::win32::fs
