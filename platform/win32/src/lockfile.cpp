// Lock and gate files, whole placements and their drafts, and paths made from one mapping.
#include "win32/lockfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fsentry.h"
#include "win32/errors.h"
#include "win32/faulthook.h"
#include "win32/lasterror.h"
#include "win32/path.h"

namespace pel::win32::fs {

namespace {

int Flock(int fd, LockMode mode, bool wait) {
  const int how = (mode == LockMode::Shared ? LOCK_SH : LOCK_EX) | (wait ? 0 : LOCK_NB);
  for (;;) {
    if (::flock(fd, how) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

// "<name>." beside `kernel`: the drafts' common start, and their folder.
void DraftParts(const std::string& kernel, std::string* folder, std::string* prefix) {
  const size_t slash = kernel.rfind('/');
  *folder = slash == std::string::npos ? "." : kernel.substr(0, slash ? slash : 1);
  *prefix = (slash == std::string::npos ? kernel : kernel.substr(slash + 1)) + ".";
}

}  // namespace

MappedPath MappedPath::Child(std::string_view name) const {
  MappedPath child;
  auto linux = NameToLinux(name);
  if (kernel_.empty() || !linux) return child;
  child.kernel_ = kernel_;
  if (child.kernel_.back() != '/') child.kernel_ += '/';
  child.kernel_ += *linux;
  return child;
}

MappedPath MappedPath::WithSuffix(std::string_view suffix) const {
  MappedPath named;
  auto linux = NameToLinux(suffix);
  if (kernel_.empty() || !linux) return named;
  named.kernel_ = kernel_ + *linux;
  return named;
}

std::optional<Entry> MappedPath::Peek(bool throughLinks) const {
  struct stat st;
  if (kernel_.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return std::nullopt;
  }
  if ((throughLinks ? ::stat(kernel_.c_str(), &st) : ::lstat(kernel_.c_str(), &st)) != 0) {
    SetLastError(detail::ReadError(errno, kernel_));
    return std::nullopt;
  }
  return detail::EntryOf(std::string(), st);
}

bool MappedPath::Exists() const {
  struct stat st;
  if (kernel_.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  if (::lstat(kernel_.c_str(), &st) == 0) return true;
  SetLastError(ErrnoToWin32(errno));
  return false;
}

bool MappedPath::Remove() const {
  if (kernel_.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  int error = fault::Before(fault::kUnlink, -1, kernel_.c_str());
  if (!error && ::unlink(kernel_.c_str()) != 0) error = errno;
  if (error) SetLastError(detail::ReadError(error, kernel_));
  errno = error;
  return error == 0;
}

std::optional<LockFile> LockFile::Open(const MappedPath& path, bool create) {
  if (path.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    errno = ENOENT;
    return std::nullopt;
  }
  const std::string& kernel = path.KernelText();
  LockFile file;
  file.fd_ = ::open(kernel.c_str(), (create ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW, 0644);
  struct stat st;
  if (file.fd_ < 0 || ::fstat(file.fd_, &st) != 0) {
    const int error = errno;
    SetLastError(detail::ReadError(error, kernel));
    errno = error;
    return std::nullopt;
  }
  file.id_ = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  file.path_ = path;
  return file;
}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
  if (this == &other) return *this;
  Close();
  fd_ = other.fd_;
  id_ = other.id_;
  map_ = other.map_;
  mapped_ = other.mapped_;
  path_ = std::move(other.path_);
  other.fd_ = -1;
  other.map_ = nullptr;
  other.mapped_ = 0;
  return *this;
}

int LockFile::Lock(LockMode mode, bool wait) { return fd_ < 0 ? EBADF : Flock(fd_, mode, wait); }

void LockFile::Unlock() {
  if (fd_ >= 0) ::flock(fd_, LOCK_UN);
}

long LockFile::ReadAt(void* buffer, size_t count, uint64_t offset) const {
  return ReadOnceAt(fd_, buffer, count, offset);
}

int LockFile::WriteAt(const void* data, size_t count, uint64_t offset) {
  if (fd_ < 0) return EBADF;
  if (int error = fault::Before(fault::kWrite, fd_, path_.KernelText().c_str())) return error;
  ssize_t n;
  while ((n = ::pwrite(fd_, data, count, static_cast<off_t>(offset))) < 0 && errno == EINTR) {
  }
  if (n < 0) return errno ? errno : EIO;
  return static_cast<size_t>(n) == count ? 0 : ENOSPC;
}

int LockFile::SyncData() {
  if (fd_ < 0) return EBADF;
  if (int error = fault::Before(fault::kSync, fd_, path_.KernelText().c_str())) return error;
  return SyncDescriptorData(fd_, false);
}

const char* LockFile::MapHead(size_t bytes) {
  if (map_) return static_cast<const char*>(map_);
  if (fd_ < 0 || bytes == 0) return nullptr;
  void* map = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd_, 0);
  if (map == MAP_FAILED) return nullptr;
  map_ = map;
  mapped_ = bytes;
  return static_cast<const char*>(map_);
}

void LockFile::Close() {
  if (map_) ::munmap(map_, mapped_);
  map_ = nullptr;
  mapped_ = 0;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  id_ = {};
}

int LockDescriptor(int descriptor, LockMode mode, bool wait) {
  return descriptor < 0 ? EBADF : Flock(descriptor, mode, wait);
}

void StartWriteBack(int descriptor) {
  if (descriptor >= 0) ::sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
}

long ReadOnce(int descriptor, void* buffer, size_t count) {
  ssize_t n;
  while ((n = ::read(descriptor, buffer, count)) < 0 && errno == EINTR) {
  }
  return static_cast<long>(n);
}

long ReadOnceAt(int descriptor, void* buffer, size_t count, uint64_t offset) {
  ssize_t n;
  while ((n = ::pread(descriptor, buffer, count, static_cast<off_t>(offset))) < 0 && errno == EINTR) {
  }
  return static_cast<long>(n);
}

int SyncDescriptorData(int descriptor, bool askFaultHook) {
  if (descriptor < 0) return EBADF;
  if (askFaultHook)
    if (int error = fault::Before(fault::kSync, descriptor)) return error;
  return ::fdatasync(descriptor) == 0 || errno == EINVAL ? 0 : errno;
}

bool CloseStream(std::FILE* stream) { return stream && std::fclose(stream) == 0; }

int PlaceNewFile(const MappedPath& at, std::string_view content) {
  if (at.empty()) return ENOENT;
  const std::string& target = at.KernelText();
  const std::string draft = target + "." + std::to_string(static_cast<long>(::getpid()));
  int fd = ::open(draft.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  int error = fault::Before(fault::kWrite, fd, draft.c_str());
  if (!error && ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
    error = errno ? errno : EIO;
  if (::close(fd) != 0 && !error) error = errno;
  // A link never replaces what is at its name.
  if (!error) error = fault::Before(fault::kRename, -1, target.c_str());
  if (!error && ::link(draft.c_str(), target.c_str()) != 0) error = errno;
  if (fault::Before(fault::kUnlink, -1, draft.c_str()) == 0) ::unlink(draft.c_str());
  return error;
}

void RemoveDeadDrafts(const MappedPath& at) {
  if (at.empty()) return;
  std::string folder, prefix;
  DraftParts(at.KernelText(), &folder, &prefix);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> dead;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
    const std::string digits(name.substr(prefix.size()));
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const long pid = std::strtol(digits.c_str(), nullptr, 10);
    if (pid <= 0 || pid == static_cast<long>(::getpid())) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    dead.push_back(folder + "/" + std::string(name));
  }
  ::closedir(dir);
  for (const std::string& draft : dead)
    if (fault::Before(fault::kUnlink, -1, draft.c_str()) == 0) ::unlink(draft.c_str());
}

std::optional<std::string> MakeTemporaryFile(std::string_view stem, MappedPath* mapped) {
  const char* tmp = std::getenv("TMPDIR");
  std::string kernel = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + std::string(stem) + "XXXXXX";
  const int fd = ::mkostemp(kernel.data(), O_CLOEXEC);
  if (fd < 0) {
    SetLastError(ErrnoToWin32(errno));
    return std::nullopt;
  }
  ::close(fd);
  if (mapped) *mapped = MappedPath::OfKernel(kernel);
  // A plain ASCII Linux path is its own system form (and is mapped back without a look).
  bool ascii = true;
  for (unsigned char c : kernel) ascii = ascii && c < 0x80;
  return ascii ? kernel : FromLinuxPath(kernel);
}

}  // namespace pel::win32::fs
