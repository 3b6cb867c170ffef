#include "share.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "win32/errors.h"
#include "win32/lasterror.h"
#include "win32/stateroot.h"

namespace pel::win32::detail {
namespace {

constexpr off_t kHoldBase = 0;
constexpr off_t kDenyBase = 3;
constexpr off_t kGuard = 8;
constexpr unsigned kBits[3] = {kShareRead, kShareWrite, kShareDelete};

bool Shared(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode); }

std::string LockPath(const struct stat& st) {
  std::string folder = StateRoot() + "/share";
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  char name[64];
  snprintf(name, sizeof name, "/%llx-%llx", static_cast<unsigned long long>(st.st_dev),
           static_cast<unsigned long long>(st.st_ino));
  return folder + name;
}

int SetLock(int fd, short type, off_t start, off_t length, bool wait) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

// Another open description holds a lock somewhere in [start, start + length).
bool LockedByOthers(int fd, off_t start, off_t length) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

bool SameFile(int fd, const std::string& path) {
  struct stat a, b;
  return fstat(fd, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens the lock file and takes its guard. A last holder may remove the lock file between our
// open and our guard; then the guard sits on a dead file and we take the new one instead.
int OpenGuarded(const std::string& path) {
  for (;;) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    if (SetLock(fd, F_WRLCK, kGuard, 1, true) != 0) {
      int e = errno;
      close(fd);
      errno = e;
      return -1;
    }
    if (SameFile(fd, path)) return fd;
    close(fd);
  }
}

// With the guard held: drops our claims, removes the lock file when nobody else uses it and
// closes it (which also drops the guard).
void ReleaseGuarded(int fd, const std::string& path) {
  SetLock(fd, F_UNLCK, kHoldBase, kGuard, false);
  if (!LockedByOthers(fd, kHoldBase, kGuard) && SameFile(fd, path)) unlink(path.c_str());
  close(fd);
}

}  // namespace

ShareClaim::ShareClaim(ShareClaim&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

ShareClaim& ShareClaim::operator=(ShareClaim&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

void ShareClaim::Release() {
  if (fd_ < 0) return;
  if (SetLock(fd_, F_WRLCK, kGuard, 1, true) == 0)
    ReleaseGuarded(fd_, path_);
  else
    close(fd_);
  fd_ = -1;
  path_.clear();
}

DWORD ClaimShare(const struct stat& file, const std::string& linuxPath, unsigned access, unsigned share,
                 ShareClaim* claim) {
  claim->Release();
  access &= kShareRead | kShareWrite | kShareDelete;
  if (access == 0 || !Shared(file)) return ERROR_SUCCESS;
  std::string path = LockPath(file);
  if (path.empty()) return ErrnoToWin32(errno);
  int fd = OpenGuarded(path);
  if (fd < 0) return ErrnoToWin32(errno);
  // Under the guard no delete or rename can pass, so a name that still names the file now keeps
  // naming it until the claim is recorded.
  struct stat now;
  if (stat(linuxPath.c_str(), &now) != 0 || now.st_dev != file.st_dev || now.st_ino != file.st_ino) {
    ReleaseGuarded(fd, path);
    return kClaimStale;
  }
  bool conflict = false;
  for (int i = 0; i < 3 && !conflict; ++i) {
    if ((access & kBits[i]) && LockedByOthers(fd, kDenyBase + i, 1)) conflict = true;
    if (!(share & kBits[i]) && LockedByOthers(fd, kHoldBase + i, 1)) conflict = true;
  }
  if (conflict) {
    ReleaseGuarded(fd, path);
    return ERROR_SHARING_VIOLATION;
  }
  for (int i = 0; i < 3; ++i) {
    bool ok = true;
    if (access & kBits[i]) ok = SetLock(fd, F_RDLCK, kHoldBase + i, 1, false) == 0;
    if (ok && !(share & kBits[i])) ok = SetLock(fd, F_RDLCK, kDenyBase + i, 1, false) == 0;
    if (!ok) {
      DWORD e = ErrnoToWin32(errno);
      ReleaseGuarded(fd, path);
      return e;
    }
  }
  SetLock(fd, F_UNLCK, kGuard, 1, false);
  claim->fd_ = fd;
  claim->path_ = std::move(path);
  return ERROR_SUCCESS;
}

DWORD DeleteGuard::Acquire(const std::vector<std::string>& linuxPaths, std::vector<Entry>* entries) {
  for (;;) {
    Release();
    entries->assign(linuxPaths.size(), Entry{});
    std::vector<std::pair<std::pair<dev_t, ino_t>, size_t>> keys;
    for (size_t i = 0; i < linuxPaths.size(); ++i) {
      Entry& e = (*entries)[i];
      e.exists = lstat(linuxPaths[i].c_str(), &e.st) == 0;
      e.error = e.exists ? 0 : errno;
      if (e.exists && Shared(e.st)) keys.push_back({{e.st.st_dev, e.st.st_ino}, i});
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first; }),
               keys.end());
    for (const auto& k : keys) {
      std::string path = LockPath((*entries)[k.second].st);
      int fd = path.empty() ? -1 : OpenGuarded(path);
      if (fd < 0) {
        DWORD e = ErrnoToWin32(errno);
        Release();
        return e;
      }
      held_.push_back({fd, std::move(path)});
    }
    // A path may have been replaced before its guard was taken: start again with the new file.
    bool changed = false;
    for (size_t i = 0; i < linuxPaths.size() && !changed; ++i) {
      struct stat now;
      const Entry& e = (*entries)[i];
      bool exists = lstat(linuxPaths[i].c_str(), &now) == 0;
      changed = exists != e.exists || (exists && (now.st_dev != e.st.st_dev || now.st_ino != e.st.st_ino));
    }
    if (changed) continue;
    for (const Held& h : held_) {
      if (LockedByOthers(h.fd, kDenyBase + 2, 1)) {
        Release();
        return ERROR_SHARING_VIOLATION;
      }
    }
    return ERROR_SUCCESS;
  }
}

void DeleteGuard::Release() {
  for (const Held& h : held_) ReleaseGuarded(h.fd, h.path);
  held_.clear();
}

}  // namespace pel::win32::detail
