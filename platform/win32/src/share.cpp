#include "share.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "win32/errors.h"
#include "win32/lasterror.h"
#include "win32/stateroot.h"

namespace pel::win32::detail {
namespace {

// Offsets within a file's region of the lock file.
constexpr off_t kHoldBase = 0;
constexpr off_t kDenyBase = 3;
constexpr off_t kGuard = 8;
constexpr off_t kRegion = 16;
// Inode numbers below this get a region in their device's lock file; larger ones (some
// filesystems put other bits high) would pass off_t's range and keep a lock file of their own.
constexpr unsigned long long kRegionLimit = 1ull << 58;
constexpr unsigned kBits[3] = {kShareRead, kShareWrite, kShareDelete};

bool Shared(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode); }

struct LockSpot {
  std::string path;
  off_t base = 0;
  bool own = false;  // a lock file for this file alone, removed by its last user
};

LockSpot SpotFor(const struct stat& st) {
  LockSpot spot;
  char name[64];
  auto dev = static_cast<unsigned long long>(st.st_dev);
  auto ino = static_cast<unsigned long long>(st.st_ino);
  if (ino < kRegionLimit) {
    snprintf(name, sizeof name, "/share/dev-%llx", dev);
    spot.base = static_cast<off_t>(ino) * kRegion;
  } else {
    snprintf(name, sizeof name, "/share/%llx-%llx", dev, ino);
    spot.own = true;
  }
  spot.path = StateRootName() + name;
  return spot;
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

// The share folder is made once per process; when it is removed later, the open that fails
// makes it again.
std::atomic<bool> g_folderMade{false};

// The lock file's path names the state root without looking at it (one look fewer per open):
// a missing root is made here, when the share folder cannot be.
bool MakeShareFolder(const std::string& path) {
  std::string folder = path.substr(0, path.rfind('/'));
  if (mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return true;
  if (errno != ENOENT) return false;
  try {
    StateRoot();
  } catch (const StateRootError&) {
    errno = ENOENT;
    return false;
  }
  return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

int OpenLockFile(const std::string& path) {
  if (!g_folderMade.load(std::memory_order_relaxed)) {
    if (!MakeShareFolder(path)) return -1;
    g_folderMade.store(true, std::memory_order_relaxed);
  }
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0 && errno == ENOENT) {
    if (!MakeShareFolder(path)) return -1;
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  }
  return fd;
}

// Descriptions of device lock files kept open for the claims of this process. The locks of
// one description are one owner's, so two claims on one file need two descriptions (on one they
// would merge, and the release of one would take the other with it); claims on different files
// lock different regions and share one. A description is opened for a claim only when each one
// kept already carries a claim on the same file; a released claim unlocks its region and leaves
// the description for the next. A child made by fork shares its parent's descriptions: it keeps
// none of them, and the claims it inherited let go of nothing (its copies are closed at the fork).
struct SharedLockFile {
  std::string path;
  int fd;
  std::vector<off_t> claimed;  // the regions this process's claims hold on it
};
constexpr size_t kIdleLockFiles = 4;
std::mutex g_keptLock;
std::vector<SharedLockFile>* g_kept = nullptr;  // never destroyed: claims are released at exit
std::atomic<unsigned> g_forks{0};

void LockKept() { g_keptLock.lock(); }
void UnlockKept() { g_keptLock.unlock(); }
void ForgetKeptInChild() {
  g_forks.fetch_add(1, std::memory_order_relaxed);
  if (g_kept) {
    for (const SharedLockFile& k : *g_kept) close(k.fd);
    g_kept->clear();
  }
  g_keptLock.unlock();
}
[[maybe_unused]] const int g_keptForkHook = pthread_atfork(LockKept, UnlockKept, ForgetKeptInChild);

// A description of a device's lock file with no claim of this process on the region at `base`:
// a kept one, else opened (and kept). The description stays the pool's: the claim gives it back.
int TakeLockFile(const std::string& path, off_t base) {
  {
    std::lock_guard<std::mutex> guard(g_keptLock);
    if (!g_kept) g_kept = new std::vector<SharedLockFile>;
    for (SharedLockFile& k : *g_kept) {
      if (k.path != path || std::find(k.claimed.begin(), k.claimed.end(), base) != k.claimed.end()) continue;
      k.claimed.push_back(base);
      return k.fd;
    }
  }
  int fd = OpenLockFile(path);
  if (fd < 0) return fd;
  std::lock_guard<std::mutex> guard(g_keptLock);
  g_kept->push_back({path, fd, {base}});
  return fd;
}

// Lets go of every lock of the region at `base` on a description TakeLockFile gave. One left
// without claims is closed when enough others are idle, or when its region could not be
// unlocked (closing drops the locks), unless other claims still stand on it.
void GiveLockFile(int fd, off_t base) {
  std::lock_guard<std::mutex> guard(g_keptLock);
  struct flock fl {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = base;
  fl.l_len = kRegion;
  const bool unlocked = fcntl(fd, F_OFD_SETLK, &fl) == 0;
  auto it = g_kept ? std::find_if(g_kept->begin(), g_kept->end(), [fd](const SharedLockFile& k) { return k.fd == fd; })
                   : std::vector<SharedLockFile>::iterator{};
  if (!g_kept || it == g_kept->end()) {
    close(fd);
    return;
  }
  auto at = std::find(it->claimed.begin(), it->claimed.end(), base);
  if (at != it->claimed.end()) it->claimed.erase(at);
  if (!it->claimed.empty()) return;
  const size_t idle = static_cast<size_t>(
      std::count_if(g_kept->begin(), g_kept->end(), [](const SharedLockFile& k) { return k.claimed.empty(); }));
  if (unlocked && idle <= kIdleLockFiles) return;
  close(fd);
  g_kept->erase(it);
}

// Opens the lock file and takes the file's guard. A device's lock file is never removed; a lock
// file of one file's own may be removed by its last holder between our open and our guard: then
// the guard sits on a dead file (no links left, as lock files are never renamed) and we take
// the new one instead.
int OpenGuarded(const LockSpot& spot) {
  for (;;) {
    int fd = OpenLockFile(spot.path);
    if (fd < 0) return -1;
    if (SetLock(fd, F_WRLCK, spot.base + kGuard, 1, true) != 0) {
      int e = errno;
      close(fd);
      errno = e;
      return -1;
    }
    if (!spot.own) return fd;
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
    close(fd);
  }
}

// With the guard held: removes a file's own lock file when nobody else uses it, and closes the
// lock file, which drops our claims and the guard at once.
void ReleaseGuarded(int fd, const LockSpot& spot) {
  if (spot.own && !LockedByOthers(fd, spot.base + kHoldBase, kGuard)) unlink(spot.path.c_str());
  close(fd);
}

// Locks the bytes of `mask` (bit i: byte first + i), a run of neighbours in one call.
int LockBytes(int fd, off_t first, unsigned mask) {
  for (int i = 0; i < 8;) {
    if (!(mask & (1u << i))) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && (mask & (1u << j))) ++j;
    if (SetLock(fd, F_RDLCK, first + i, j - i, false) != 0) return -1;
    i = j;
  }
  return 0;
}

}  // namespace

ShareClaim::ShareClaim(ShareClaim&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      base_(other.base_),
      own_(other.own_),
      forks_(other.forks_),
      path_(std::move(other.path_)) {}

ShareClaim& ShareClaim::operator=(ShareClaim&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    base_ = other.base_;
    own_ = other.own_;
    forks_ = other.forks_;
    path_ = std::move(other.path_);
  }
  return *this;
}

void ShareClaim::Release() {
  if (fd_ < 0) return;
  if (forks_ != g_forks.load(std::memory_order_relaxed)) {
    // Inherited through a fork: the description is the parent's too, and so are its locks. A
    // device lock file's copy was closed at the fork (its number may be another file's now).
    if (own_) close(fd_);
  } else if (!own_) {
    GiveLockFile(fd_, base_);
  } else if (SetLock(fd_, F_WRLCK, base_ + kGuard, 1, true) == 0) {
    // Only a lock file that may be removed needs the guard; closing drops every lock at once.
    ReleaseGuarded(fd_, LockSpot{path_, base_, own_});
  } else {
    close(fd_);
  }
  fd_ = -1;
  path_.clear();
}

namespace {

// Another handle's claim conflicts with one of `access` sharing `share`. The description's own
// locks never count, so the caller's claim may already be recorded on it.
bool Conflicts(int fd, off_t base, unsigned access, unsigned share) {
  // Most files have no other holder: one look at all six bytes settles it.
  if (!LockedByOthers(fd, base + kHoldBase, kDenyBase + 3)) return false;
  for (int i = 0; i < 3; ++i) {
    if ((access & kBits[i]) && LockedByOthers(fd, base + kDenyBase + i, 1)) return true;
    if (!(share & kBits[i]) && LockedByOthers(fd, base + kHoldBase + i, 1)) return true;
  }
  return false;
}

}  // namespace

DWORD ClaimShare(const struct stat& file, const std::string& linuxPath, unsigned access, unsigned share,
                 ShareClaim* claim) {
  claim->Release();
  access &= kShareRead | kShareWrite | kShareDelete;
  if (access == 0 || !Shared(file)) return ERROR_SUCCESS;
  LockSpot spot = SpotFor(file);
  unsigned mask = 0;
  for (int i = 0; i < 3; ++i) {
    if (access & kBits[i]) mask |= 1u << (kHoldBase + i);
    if (!(share & kBits[i])) mask |= 1u << (kDenyBase + i);
  }
  auto keep = [&](int fd) {
    claim->fd_ = fd;
    claim->base_ = spot.base;
    claim->own_ = spot.own;
    claim->forks_ = g_forks.load(std::memory_order_relaxed);
    claim->path_ = std::move(spot.path);
    return static_cast<DWORD>(ERROR_SUCCESS);
  };
  // Every claim is recorded before it is checked, guarded or not: of two conflicting claims
  // made at once, the later check sees the earlier claim, so at most one of them stands.
  int fd = -1;
  if (!spot.own) {
    fd = TakeLockFile(spot.path, spot.base);
    if (fd < 0) return ErrnoToWin32(errno);
    // An open that lets others delete needs no look at its name (below), so most opens need no
    // guard: a claim that meets no other stands as it is. One that meets another (which may be
    // one made at this moment and about to be withdrawn) is settled under the guard.
    if (share & kShareDelete) {
      if (LockBytes(fd, spot.base, mask) == 0 && !Conflicts(fd, spot.base, access, share)) return keep(fd);
      SetLock(fd, F_UNLCK, spot.base, kGuard, false);
    }
    if (SetLock(fd, F_WRLCK, spot.base + kGuard, 1, true) != 0) {
      DWORD e = ErrnoToWin32(errno);
      GiveLockFile(fd, spot.base);
      return e;
    }
  } else {
    fd = OpenGuarded(spot);
    if (fd < 0) return ErrnoToWin32(errno);
  }
  auto refuse = [&](DWORD e) {
    if (spot.own)
      ReleaseGuarded(fd, spot);
    else
      GiveLockFile(fd, spot.base);
    return e;
  };
  if (LockBytes(fd, spot.base, mask) != 0) return refuse(ErrnoToWin32(errno));
  // Under the guard no delete or rename can pass, so a name that still names the file now keeps
  // naming it while the claim stands. An open that lets others delete needs no such look: a
  // delete or rename since its open was one it allowed, and the inode its claim sits on stays
  // the file's for as long as the open holds it.
  struct stat now;
  if (!(share & kShareDelete) &&
      (stat(linuxPath.c_str(), &now) != 0 || now.st_dev != file.st_dev || now.st_ino != file.st_ino))
    return refuse(kClaimStale);
  if (Conflicts(fd, spot.base, access, share)) return refuse(ERROR_SHARING_VIOLATION);
  SetLock(fd, F_UNLCK, spot.base + kGuard, 1, false);
  return keep(fd);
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
      LockSpot spot = SpotFor((*entries)[k.second].st);
      int fd = OpenGuarded(spot);
      if (fd < 0) {
        DWORD e = ErrnoToWin32(errno);
        Release();
        return e;
      }
      held_.push_back({fd, spot.base, spot.own, std::move(spot.path)});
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
      if (LockedByOthers(h.fd, h.base + kDenyBase + 2, 1)) {
        Release();
        return ERROR_SHARING_VIOLATION;
      }
    }
    return ERROR_SUCCESS;
  }
}

void DeleteGuard::Release() {
  for (const Held& h : held_) ReleaseGuarded(h.fd, LockSpot{h.path, h.base, h.own});
  held_.clear();
}

}  // namespace pel::win32::detail
