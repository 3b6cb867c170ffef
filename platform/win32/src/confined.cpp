// Walks below a confined top through directory descriptors: each step opens one name relative
// to the folder reached before with O_NOFOLLOW, so neither a link nor a climbing name can lead
// the walk out of the top, and the process's current folder is never touched.
#include "win32/confined.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "fileobject.h"
#include "win32/codepage.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/lasterror.h"
#include "win32/path.h"

namespace pel::win32::fs {
namespace {

struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      if (fd >= 0) close(fd);
      fd = o.fd;
      o.fd = -1;
    }
    return *this;
  }
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

DWORD LinkOrErrno(int dir, const std::string& linuxName, int err) {
  struct stat st;
  if ((err == ELOOP || err == ENOTDIR) && fstatat(dir, linuxName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(st.st_mode))
    return ERROR_CANT_RESOLVE_FILENAME;
  if (err == ENOTDIR) return ERROR_DIRECTORY;
  return ErrnoToWin32(err);
}

// The top opened as a folder; its Linux path in *linux.
bool OpenTop(std::string_view top, Fd* out, std::string* linux) {
  auto mapped = ToLinuxPath(top);
  if (!mapped || mapped->empty()) return Fail(ERROR_PATH_NOT_FOUND);
  int fd = open(mapped->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(errno == ENOTDIR ? ERROR_DIRECTORY : ErrnoToWin32(errno));
  *out = Fd(fd);
  *linux = *mapped;
  return true;
}

bool LinuxName(std::string_view name, std::string* out) {
  if (!IsPlainName(name)) return Fail(ERROR_INVALID_NAME);
  auto n = NameToLinux(name);
  if (!n || n->empty() || n->find('/') != std::string::npos || *n == "." || *n == "..") return Fail(ERROR_INVALID_NAME);
  *out = *n;
  return true;
}

// Enters the folders one by one (making the missing ones when `make`).
bool Descend(std::string_view top, const std::vector<std::string>& names, bool make, Fd* out, std::string* linux) {
  Fd dir;
  if (!OpenTop(top, &dir, linux)) return false;
  for (const std::string& name : names) {
    std::string n;
    if (!LinuxName(name, &n)) return false;
    int next = openat(dir.fd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT && make) {
      if (mkdirat(dir.fd, n.c_str(), 0777) != 0 && errno != EEXIST) return Fail(ErrnoToWin32(errno));
      next = openat(dir.fd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (next < 0) return Fail(LinkOrErrno(dir.fd, n, errno));
    dir = Fd(next);
    *linux += '/';
    *linux += n;
  }
  *out = std::move(dir);
  return true;
}

}  // namespace

bool IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (cp932::IsLeadByte(c) && i + 1 < name.size()) {
      ++i;  // a trail byte may be 0x5C and is no separator
      continue;
    }
    if (c == 0 || c == '/' || c == '\\') return false;
  }
  return true;
}

bool MakeFoldersBelow(std::string_view top, const std::vector<std::string>& names) {
  Fd dir;
  std::string linux;
  return Descend(top, names, true, &dir, &linux);
}

Kind KindBelow(std::string_view top, const std::vector<std::string>& folders, std::string_view name) {
  Fd dir;
  std::string linux, n;
  if (!Descend(top, folders, false, &dir, &linux) || !LinuxName(name, &n)) {
    return GetLastError() == ERROR_CANT_RESOLVE_FILENAME ? Kind::Link : Kind::Missing;
  }
  struct stat st;
  if (fstatat(dir.fd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    SetLastError(ErrnoToWin32(errno));
    return Kind::Missing;
  }
  if (S_ISREG(st.st_mode)) return Kind::File;
  if (S_ISDIR(st.st_mode)) return Kind::Folder;
  if (S_ISLNK(st.st_mode)) return Kind::Link;
  return Kind::Other;
}

HANDLE CreateFileBelow(std::string_view top, const std::vector<std::string>& folders, std::string_view name,
                       unsigned share) {
  Fd dir;
  std::string linux, n;
  if (!Descend(top, folders, false, &dir, &linux) || !LinuxName(name, &n)) return INVALID_HANDLE_VALUE;
  linux += '/';
  linux += n;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Opened without truncation first: the share claim decides before any byte is lost.
    int fd = openat(dir.fd, n.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
      SetLastError(LinkOrErrno(dir.fd, n, errno));
      return INVALID_HANDLE_VALUE;
    }
    auto file = std::make_shared<detail::FileObject>();
    file->fd = fd;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    DWORD e = detail::ClaimShare(st, linux, detail::kShareWrite, share, &file->claim);
    if (e == detail::kClaimStale) continue;
    if (e) {
      SetLastError(e);
      return INVALID_HANDLE_VALUE;
    }
    if (ftruncate(fd, 0) != 0) {
      SetLastError(ErrnoToWin32(errno));
      return INVALID_HANDLE_VALUE;
    }
    file->canWrite = true;
    file->canWriteAttributes = true;
    file->isRegular = true;
    HANDLE h = InsertHandle(file);
    if (!h) return INVALID_HANDLE_VALUE;
    SetLastError(ERROR_SUCCESS);
    return h;
  }
  SetLastError(ERROR_SHARING_VIOLATION);
  return INVALID_HANDLE_VALUE;
}

}  // namespace pel::win32::fs
