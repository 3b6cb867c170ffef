// The file-system door: each system path mapped once, walks through descriptors that never
// follow a link nor leave the folder they were given.
#include "win32/filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fileobject.h"
#include "fileutil.h"
#include "fsentry.h"
#include "win32/codepage.h"
#include "win32/errors.h"
#include "win32/faulthook.h"
#include "win32/file.h"
#include "win32/lasterror.h"
#include "win32/path.h"
#include "win32/stateroot.h"

namespace pel::win32::fs {
using detail::EntryOf;
using detail::ReadError;
using detail::TrimmedLinux;

namespace {

// The fault hook's word on an operation done here on the file system directly: false, with
// errno set, when the hook fails it.
bool Go(fault::Op op, int fd, const char* linuxPath) {
  // A nonzero answer from the hook is an errno value. Storing it lets callers write `!Go(...) ||
  // call() != 0` and handle an injected failure and a real one by the same error path.
  if (int e = fault::Before(op, fd, linuxPath)) {
    errno = e;
    return false;
  }
  return true;
}

// Judges the mode as given: a link shows up as Kind::Link only when the mode came from an
// lstat-style look, since stat has already gone through it.
Kind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return Kind::File;
  if (S_ISDIR(mode)) return Kind::Folder;
  if (S_ISLNK(mode)) return Kind::Link;
  return Kind::Other;
}


// Needs the path to exist, since realpath resolves each name on disk. On failure errno is still
// realpath's own, which RealPath reads straight after the call.
std::optional<std::string> RealLinux(const std::string& linux) {
  char* real = realpath(linux.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string r = real;
  free(real);
  return r;
}

// Expects an already resolved path. HOME is resolved too, so a link to the home folder still
// compares equal; if it cannot be resolved, its trimmed text is used. With HOME unset or empty, no
// path counts as home.
bool IsHome(const std::string& realLinux) {
  const char* home = getenv("HOME");
  if (!home || !*home) return false;
  auto h = RealLinux(home);
  return TrimmedLinux(h ? *h : std::string(home)) == realLinux;
}

// The system-form length of a path, without trailing separators (a trail byte 0x5C is none).
size_t SystemLength(std::string_view path) {
  // `end` moves past each byte that is not a separator, so it stops after the last real character:
  // "C:\dir\" gives 6 and "C:\" gives 2. Adding 1 for a separator plus the child's name then gives
  // the child's full length. A two-byte character always moves `end`, even when its second byte is
  // 0x5C, and the first byte counts even if it is a separator.
  size_t end = 0;
  for (size_t i = 0; i < path.size();) {
    size_t len = cp932::IsLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size() ? 2 : 1;
    if (len == 2 || (path[i] != '\\' && path[i] != '/') || i == 0) end = i + len;
    i += len;
  }
  return end;
}

// State of one tree operation, shared by all levels of the recursion. It keeps references to the
// caller's rules and failure record, so both must outlive it. `ok` turns false at the first
// failure and stays so, even when the walk carries on.
struct Walk {
  const TreeRules& rules;
  TreeFailure* failure;
  bool ok = true;

  // True when the walk is to stop.
  bool Record(TreeStep step, DWORD error) {
    // Only the first failure is kept in *failure, so later ones that follow from it (a folder not
    // empty because a file in it stayed) do not hide the cause. The walk's functions return true
    // for "go on", hence the `!Record(...)` in their return statements.
    ok = false;
    if (failure && failure->step == TreeStep::None) *failure = {step, error};
    return rules.stopAtFailure;
  }
  bool Leave(const Entry& e, int depth) const { return rules.leave && rules.leave(e, depth); }
  // A limit of 0 means no limit. Otherwise the limit itself is already too long: with 260, a path
  // of 259 bytes passes and one of 260 does not.
  bool TooLong(size_t length) const { return rules.pathLimit && length >= rules.pathLimit; }

  // Keeps both spellings: the Linux name for the system calls, and the length of the converted
  // name for path limits, as the two can differ in byte count.
  struct Named {
    std::string linuxName;
    Entry entry;
    size_t systemLength;
  };

  // The entries of an open folder, not following links; false when it cannot be listed.
  bool List(int dirFd, std::vector<Named>* out) {
    // closedir closes the descriptor it was given, so the stream gets a duplicate and dirFd stays
    // open for the caller's openat and unlinkat calls.
    int copy = dup(dirFd);
    if (copy < 0) return false;
    DIR* dir = fdopendir(copy);
    if (!dir) {
      close(copy);
      return false;
    }
    // A duplicated descriptor shares its read position with the original, so an earlier listing
    // would otherwise leave this one starting at the end.
    rewinddir(dir);
    while (dirent* d = readdir(dir)) {
      if (!strcmp(d->d_name, ".") || !strcmp(d->d_name, "..")) continue;
      struct stat st;
      // An entry that vanished between readdir and this look is left out of the list and does not
      // fail the listing.
      if (fstatat(dirFd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      std::string system = NameFromLinux(d->d_name);
      // Taken before the name is moved into the entry, after which its size would be lost.
      size_t length = system.size();
      out->push_back({d->d_name, EntryOf(std::move(system), st), length});
    }
    closedir(dir);
    return true;
  }

  // Removes the entries of the open folder `fd` (at `linux`, `length` bytes in system form).
  // False when the walk is to stop.
  bool Empty(int fd, const std::string& linux, size_t length, int depth) {
    // The limit is inclusive: with depthLimit 3, a folder at depth 3 is still emptied and one at
    // depth 4 is recorded as a failure. When failures do not stop the walk, this returns true and
    // the caller still tries to remove the folder.
    if (depth > rules.depthLimit) return !Record(TreeStep::Listing, ERROR_PATH_NOT_FOUND);
    // The list is complete before the first removal, so deleting entries cannot disturb a
    // directory stream that is still being read.
    std::vector<Named> entries;
    if (!List(fd, &entries)) return !Record(TreeStep::Listing, ErrnoToWin32(errno));
    for (const Named& n : entries) {
      size_t childLength = length + 1 + n.systemLength;
      // Skipped entries are not failures in themselves. They do stay in the folder, though, so
      // when this is a subfolder, the unlinkat of it in RemoveFolderAt then reports
      // ERROR_DIR_NOT_EMPTY.
      if (TooLong(childLength) || Leave(n.entry, depth)) continue;
      const std::string full = linux + "/" + n.linuxName;
      if (n.entry.kind == Kind::Folder) {
        // Opened relative to the parent's descriptor and without following links: if the name has
        // become a link since the listing, the open fails and the walk does not leave the tree.
        int sub = openat(fd, n.linuxName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) {
          if (Record(TreeStep::Listing, ErrnoToWin32(errno))) return false;
          continue;
        }
        bool go = Empty(sub, full, childLength, depth + 1);
        close(sub);
        if (!go) return false;
        // A folder can be removed only once it is empty, so this follows the recursion. The
        // failure was recorded inside the call; here it only decides whether to stop.
        if (!RemoveFolderAt(fd, n.linuxName, full) && rules.stopAtFailure) return false;
      } else if (!RemoveFileAt(fd, n, full) && rules.stopAtFailure) {
        return false;
      }
    }
    return true;
  }

  // With windowsDeletes the full path goes to the helper that applies Windows' deletion rules;
  // otherwise the name is removed relative to the open parent. Both ENOTEMPTY and EEXIST are
  // accepted as "not empty", because POSIX allows either for this call.
  bool RemoveFolderAt(int fd, const std::string& name, const std::string& full) {
    DWORD e = ERROR_SUCCESS;
    if (rules.windowsDeletes)
      e = detail::RemoveLinuxFolder(full);
    else if (!Go(fault::kUnlink, -1, full.c_str()) || unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0)
      e = errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrnoToWin32(errno);
    if (e == ERROR_SUCCESS) return true;
    Record(TreeStep::FolderDeletion, e);
    return false;
  }

  // A link is removed itself, never what it points to.
  bool RemoveFileAt(int fd, const Named& n, const std::string& full) {
    DWORD e = ERROR_SUCCESS;
    // Only regular files take the route with Windows' rules. Links and special files are unlinked
    // by name even when windowsDeletes is set.
    if (rules.windowsDeletes && n.entry.kind == Kind::File)
      e = detail::DeleteLinuxFile(full);
    else if (!Go(fault::kUnlink, -1, full.c_str()) || unlinkat(fd, n.linuxName.c_str(), 0) != 0)
      e = ErrnoToWin32(errno);
    if (e == ERROR_SUCCESS) return true;
    Record(TreeStep::FileDeletion, e);
    return false;
  }

  // Copies one regular file by name between two open folders, with contents, times and permission
  // bits. An existing target is truncated. After a failure partway, the partly written target
  // stays in place.
  bool CopyFileAt(int fromDir, int toDir, const Named& n) {
    int in = openat(fromDir, n.linuxName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return false;
    // Set-user-ID, set-group-ID and sticky bits are dropped. The owner's write bit is added for
    // creation and taken away again by the fchmod at the end: a 0444 source is created as 0644 and
    // ends as 0444.
    mode_t mode = n.entry.mode & 0777;
    const char* name = n.linuxName.c_str();
    int out = openat(toDir, name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode | 0200);
    if (out < 0 && (errno == ELOOP || errno == EISDIR)) {
      // A link in the target is replaced, not written through.
      struct stat st {};
      // Only a link is unlinked here; a folder of that name (EISDIR) is left alone and the copy
      // fails. O_EXCL makes the second open fail if something took the name in between.
      if (fstatat(toDir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) && unlinkat(toDir, name, 0) == 0)
        out = openat(toDir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode | 0200);
    }
    if (out < 0) {
      close(in);
      return false;
    }
    struct stat source {};
    // Read before the first byte is copied, so the access time carried over is the one from before
    // this copy.
    bool ok = fstat(in, &source) == 0;
    char buffer[65536];
    while (ok) {
      ssize_t got = read(in, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        ok = got == 0;
        break;
      }
      // write may take less than asked: of 65536 bytes it may accept 40000, and the next turn
      // offers the remaining 25536.
      for (ssize_t done = 0; ok && done < got;) {
        ssize_t w = Go(fault::kWrite, out, nullptr) ? write(out, buffer + done, static_cast<size_t>(got - done)) : -1;
        if (w < 0 && errno == EINTR) continue;
        ok = w > 0;
        if (ok) done += w;
      }
    }
    if (ok) {
      // Times are set after the last write, which would otherwise change the modification time
      // again. fchmod is not subject to the umask, so the target gets exactly the source's bits.
      // Failures of these two calls do not fail the copy.
      struct timespec times[2] = {source.st_atim, source.st_mtim};
      futimens(out, times);
      fchmod(out, mode);
    }
    close(in);
    // Some file systems report a failed write only at close, so its result counts towards success.
    if (close(out) != 0) ok = false;
    return ok;
  }

  // Merges the contents of one open folder into another: existing target folders are reused and
  // files of the same name overwritten. Entries that exist only in the target are not touched.
  bool Copy(int fromDir, int toDir, size_t fromLength, size_t toLength, int depth) {
    if (depth > rules.depthLimit) return !Record(TreeStep::Listing, ERROR_PATH_NOT_FOUND);
    std::vector<Named> entries;
    if (!List(fromDir, &entries)) return !Record(TreeStep::Listing, ErrnoToWin32(errno));
    for (const Named& n : entries) {
      size_t fromChild = fromLength + 1 + n.systemLength, toChild = toLength + 1 + n.systemLength;
      // The limit holds for both sides, since the same name can fit under a short source path and
      // be too long under a longer target path.
      if (TooLong(fromChild) || TooLong(toChild) || Leave(n.entry, depth)) continue;
      const char* name = n.linuxName.c_str();
      if (n.entry.kind == Kind::Folder) {
        if (mkdirat(toDir, name, n.entry.mode) != 0) {
          struct stat st {};
          // EEXIST is acceptable only if the name is a real folder. A link to a folder is refused,
          // as copying through it would write outside the target.
          if (errno != EEXIST || fstatat(toDir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) {
            if (Record(TreeStep::FolderCreation, ErrnoToWin32(errno ? errno : EEXIST))) return false;
            continue;
          }
        }
        int from = openat(fromDir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int to = openat(toDir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        bool go = true;
        if (from < 0 || to < 0)
          go = !Record(TreeStep::FolderCreation, ErrnoToWin32(errno));
        else
          go = Copy(from, to, fromChild, toChild, depth + 1);
        // Either open may have succeeded while the other failed, so each descriptor is checked on
        // its own.
        if (from >= 0) close(from);
        if (to >= 0) close(to);
        if (!go) return false;
      } else if (n.entry.kind == Kind::File) {
        if (!CopyFileAt(fromDir, toDir, n) && Record(TreeStep::FileCopy, ErrnoToWin32(errno))) return false;
      }
      // Links and special files are not copied.
    }
    return true;
  }
};

// For operations turned down before the walk starts. It sets the last error as well as the failure
// record, whereas Walk::Record fills only the failure record.
bool Refuse(TreeFailure* failure, DWORD error = ERROR_ACCESS_DENIED) {
  if (failure && failure->step == TreeStep::None) *failure = {TreeStep::Refused, error};
  SetLastError(error);
  return false;
}

// A walk's top folder, resolved; nullopt (refused) for an empty path, "/", the home folder or a
// folder that is not there.
std::optional<std::string> WalkTop(std::string_view folder) {
  // The checks run on the resolved path, so a link that leads to "/" or to the home folder is
  // refused like the folder itself. The returned path is the resolved one, so a walk over a link
  // works on the folder it points to.
  if (folder.empty()) return std::nullopt;
  auto linux = ToLinuxPath(folder);
  if (!linux) return std::nullopt;
  auto real = RealLinux(*linux);
  if (!real || *real == "/" || IsHome(*real)) return std::nullopt;
  return real;
}

}  // namespace

}  // namespace pel::win32::fs

namespace pel::win32 {

// Whether the entry describes a link or its target depends on the stat call that filled `st`.
// Device and inode together form the id, so two hard links to one file get the same id.
fs::Entry detail::EntryOf(std::string name, const struct stat& st) {
  fs::Entry e;
  e.name = std::move(name);
  e.kind = fs::KindOfMode(st.st_mode);
  e.size = static_cast<uint64_t>(st.st_size);
  e.written = st.st_mtim;
  e.mode = st.st_mode & 07777;
  e.id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  e.links = static_cast<uint64_t>(st.st_nlink);
  e.changed = st.st_ctim;
  return e;
}

// ENOENT alone does not say which part of the path is missing, so MissingPathError looks at the
// folder to choose between file-not-found and path-not-found.
DWORD detail::ReadError(int err, const std::string& linux) {
  if (err == ENOENT) return MissingPathError(linux);
  if (err == ENOTDIR) return ERROR_PATH_NOT_FOUND;
  return ErrnoToWin32(err);
}

std::string detail::TrimmedLinux(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

}  // namespace pel::win32

namespace pel::win32::fs {

// With throughLinks false a link is described itself; KindOf and TargetKindOf differ only in this
// flag. A path that cannot be mapped gives nullopt, which those two report as Kind::Missing.
std::optional<Entry> Look(std::string_view path, bool throughLinks) {
  auto mapped = MappedPath::Of(path);
  return mapped ? mapped->Look(throughLinks) : std::nullopt;
}

// Compares identity, not contents: links are followed and two hard links to one file are the same.
// Two paths to one folder give false, because only regular files qualify.
bool SameFile(std::string_view a, std::string_view b) {
  auto la = ToLinuxPath(a), lb = ToLinuxPath(b);
  struct stat sa, sb;
  return la && lb && stat(la->c_str(), &sa) == 0 && stat(lb->c_str(), &sb) == 0 && S_ISREG(sa.st_mode) &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

Kind KindOf(std::string_view path) {
  auto e = Look(path, false);
  return e ? e->kind : Kind::Missing;
}

Kind TargetKindOf(std::string_view path) {
  auto e = Look(path, true);
  return e ? e->kind : Kind::Missing;
}

// An empty folder gives an empty vector; nullopt means failure, with the last error set. The
// folder itself may be reached through a link, but links inside it are listed as links. The order
// is whatever the file system returns.
std::optional<std::vector<Entry>> ListFolder(std::string_view folder) {
  auto linux = ToLinuxPath(folder);
  if (!linux) return std::nullopt;
  int fd = open(linux->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(errno == ENOTDIR ? ERROR_DIRECTORY : ReadError(errno, *linux));
    return std::nullopt;
  }
  TreeRules rules;
  Walk walk{rules, nullptr};
  std::vector<Walk::Named> named;
  bool listed = walk.List(fd, &named);
  // Saved at once, because close may overwrite errno.
  int err = errno;
  close(fd);
  if (!listed) {
    SetLastError(ErrnoToWin32(err));
    return std::nullopt;
  }
  std::vector<Entry> out;
  out.reserve(named.size());
  for (auto& n : named) out.push_back(std::move(n.entry));
  return out;
}

std::optional<std::string> RealPath(std::string_view path) {
  auto linux = ToLinuxPath(path);
  if (!linux) return std::nullopt;
  auto real = RealLinux(*linux);
  if (!real) {
    SetLastError(ReadError(errno, *linux));
    return std::nullopt;
  }
  return FromLinuxPath(*real);
}

std::optional<std::string> FullPath(std::string_view path) {
  auto linux = ToLinuxPath(path);
  if (!linux) return std::nullopt;
  return FromLinuxPath(*linux);
}

std::optional<std::string> OutsidePath(std::string_view path) { return ToLinuxPath(path); }

// Replaces an existing target in one step, so no reader finds the name missing. There is no
// copying fallback, so a move between file systems fails.
bool MoveReplacing(std::string_view from, std::string_view to) {
  auto f = ToLinuxPath(from);
  if (!f) return false;
  auto t = ToLinuxPath(to);
  if (!t) return false;
  if (!Go(fault::kRename, -1, f->c_str()) || rename(f->c_str(), t->c_str()) != 0) {
    SetLastError(ReadError(errno, *f));
    return false;
  }
  return true;
}

// Both names must exist, and they swap in one step. A kernel or file system without this operation
// is reported as ERROR_NOT_SUPPORTED, so a caller can tell that from a problem with the paths. The
// hook's failure is handled apart so that it is never mapped to that error.
bool Exchange(std::string_view a, std::string_view b) {
  auto f = ToLinuxPath(a);
  if (!f) return false;
  auto t = ToLinuxPath(b);
  if (!t) return false;
  if (!Go(fault::kRename, -1, f->c_str())) {
    SetLastError(ReadError(errno, *f));
    return false;
  }
  if (renameat2(AT_FDCWD, f->c_str(), AT_FDCWD, t->c_str(), RENAME_EXCHANGE) != 0) {
    SetLastError(errno == EINVAL || errno == ENOSYS ? ERROR_NOT_SUPPORTED : ReadError(errno, *f));
    return false;
  }
  return true;
}

// Unlike MoveReplacing, it fails if the new name already exists. Cases where a link cannot be made
// at all (another file system, no support, too many links) become ERROR_NOT_SUPPORTED.
bool HardLink(std::string_view from, std::string_view to) {
  auto f = ToLinuxPath(from);
  if (!f) return false;
  auto t = ToLinuxPath(to);
  if (!t) return false;
  // Numbered with the renames: it makes a name as they do.
  if (!Go(fault::kRename, -1, t->c_str()) || link(f->c_str(), t->c_str()) != 0) {
    SetLastError(errno == EPERM || errno == EXDEV || errno == EOPNOTSUPP || errno == EMLINK ? ERROR_NOT_SUPPORTED
                                                                                          : ReadError(errno, *f));
    return false;
  }
  return true;
}

std::optional<std::string> MakeUniqueFolder(std::string_view parent, std::string_view prefix) {
  auto linux = ToLinuxPath(parent);
  if (!linux) return std::nullopt;
  auto name = NameToLinux(prefix);
  if (!name) {
    SetLastError(ERROR_INVALID_NAME);
    return std::nullopt;
  }
  // A parent of "/tmp/" and the prefix "ab" give "/tmp/abXXXXXX"; for the root no second slash is
  // added. mkdtemp replaces the X's in place and creates the folder with mode 0700, so `pattern`
  // holds the real name afterwards.
  std::string pattern = TrimmedLinux(*linux) + (linux->size() > 1 ? "/" : "") + *name + "XXXXXX";
  if (!mkdtemp(pattern.data())) {
    SetLastError(ReadError(errno, pattern));
    return std::nullopt;
  }
  return FromLinuxPath(pattern);
}

namespace {

bool IsPrivateLinuxFolder(const std::string& linux) {
  struct stat st;
  // Private here means that nobody else can write: 0755 passes, 0775 does not. lstat makes a link
  // fail the test even if it points to a folder that would pass.
  return lstat(linux.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 022) == 0;
}

}  // namespace

bool IsPrivateFolder(std::string_view path) {
  auto linux = ToLinuxPath(path);
  return linux && IsPrivateLinuxFolder(*linux);
}

bool MakeFolder(std::string_view path, unsigned mode) {
  auto linux = ToLinuxPath(path);
  if (!linux) return false;
  if (mkdir(linux->c_str(), mode) == 0) return true;
  SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : ReadError(errno, *linux));
  return false;
}

// Creates first and checks afterwards, so a folder made by someone else in the meantime is still
// examined. An existing folder is accepted only if it passes IsPrivateFolder, and its permissions
// are not changed.
bool MakePrivateFolder(std::string_view path) {
  if (MakeFolder(path, 0700)) return true;
  if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  if (IsPrivateFolder(path)) return true;
  SetLastError(ERROR_ACCESS_DENIED);
  return false;
}

bool PrivateTempFolder(std::string* folder) {
  char path[MAX_PATH + 1];
  DWORD length = GetTempPathA(sizeof path, path);
  if (length == 0 || length > MAX_PATH) return false;
  std::string system(path, length);
  // GetTempPathA ends its path with a separator, which is cut off for the check but kept in the
  // result. Both branches therefore hand back a folder to which a name can be appended directly.
  std::string bare = system.size() > 1 ? system.substr(0, system.size() - 1) : system;
  if (IsPrivateFolder(bare)) {
    *folder = system;
    return true;
  }
  // Reached when the temporary folder is open to others, as a shared /tmp with mode 1777 is. A
  // folder under the state root is used then, and the exception for a missing state root becomes
  // an ordinary error return.
  try {
    std::string own = pel::StatePath("tmp");
    if (!MakePrivateFolder(own)) return false;
    *folder = own + "/";
    return true;
  } catch (const pel::StateRootError&) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
}

bool SetPermissions(std::string_view path, unsigned mode) {
  auto linux = ToLinuxPath(path);
  if (!linux) return false;
  if (chmod(linux->c_str(), mode) != 0) {
    SetLastError(ReadError(errno, *linux));
    return false;
  }
  return true;
}

// Goes straight to fopen and not through OpenFileObject, so no share mode is requested. The caller
// closes the stream with fclose.
std::FILE* OpenStream(std::string_view path, const char* mode) {
  auto linux = ToLinuxPath(path);
  if (!linux) return nullptr;
  std::FILE* stream = std::fopen(linux->c_str(), mode);
  if (!stream) SetLastError(ReadError(errno, *linux));
  return stream;
}

// If the path cannot be mapped, the result is a stream that was never opened. Such a stream tests
// as good until the first read, so is_open is the check to use.
std::ifstream InputStream(std::string_view path) {
  auto mapped = MappedPath::Of(path);
  return mapped ? mapped->InputStream() : std::ifstream();
}

bool CanRead(std::string_view path) {
  auto linux = ToLinuxPath(path);
  if (!linux) return false;
  // Tries a real open, so the kernel decides. O_NONBLOCK keeps a FIFO without a writer from
  // blocking here. A readable folder also gives true.
  int fd = open(linux->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(ReadError(errno, *linux));
    return false;
  }
  close(fd);
  return true;
}

namespace {

// A regular file's bytes up to `limit`: beyond it a failure, or the head when `cut`.
std::optional<std::string> ReadRegular(std::string_view path, uint64_t limit, unsigned share, bool cut) {
  auto linux = ToLinuxPath(path);
  if (!linux) return std::nullopt;
  detail::OpenRequest request;
  request.linuxPath = *linux;
  request.read = true;
  request.share = (share & FILE_SHARE_READ ? detail::kShareRead : 0u) | (share & FILE_SHARE_WRITE ? detail::kShareWrite : 0u) |
                  (share & FILE_SHARE_DELETE ? detail::kShareDelete : 0u);
  request.disposition = OPEN_EXISTING;
  std::shared_ptr<detail::FileObject> file;
  bool existed = false;
  if (DWORD e = detail::OpenFileObject(request, &file, &existed)) {
    SetLastError(e);
    return std::nullopt;
  }
  struct stat st;
  if (fstat(file->fd, &st) != 0) {
    SetLastErrorFromErrno();
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return std::nullopt;
  }
  // Refuses an oversized file before reading any of it. With `cut` the size does not matter: for a
  // 25-byte file and limit 10, the loop reads 10 bytes, `want` becomes 0 and it ends.
  if (!cut && static_cast<uint64_t>(st.st_size) > limit) {
    SetLastError(ERROR_FILE_TOO_LARGE);
    return std::nullopt;
  }
  std::string out;
  out.reserve(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), limit)));
  char buffer[65536];
  for (;;) {
    size_t want = sizeof buffer;
    if (cut) want = static_cast<size_t>(std::min<uint64_t>(want, limit - out.size()));
    if (want == 0) break;
    // The offset is the number of bytes collected so far, so the file position is neither used nor
    // moved. The loop runs until a read returns 0 and does not rely on st_size.
    ssize_t got = pread(file->fd, buffer, want, static_cast<off_t>(out.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      SetLastErrorFromErrno();
      return std::nullopt;
    }
    if (got == 0) break;
    // Catches a file that grew after the size check, or whose reported size was too small.
    if (out.size() + static_cast<size_t>(got) > limit) {
      SetLastError(ERROR_FILE_TOO_LARGE);
      return std::nullopt;
    }
    out.append(buffer, static_cast<size_t>(got));
  }
  return out;
}

}  // namespace

std::optional<std::string> ReadWholeFile(std::string_view path, uint64_t limit, unsigned share) {
  return ReadRegular(path, limit, share, false);
}

std::optional<std::string> ReadFileHead(std::string_view path, uint64_t limit, unsigned share) {
  return ReadRegular(path, limit, share, true);
}

bool CreatePrivateFile(std::string_view path) {
  const int fd = CreatePrivateDescriptor(path);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// Keep::Durable writes a temporary file, syncs it and renames it over the target, so a reader sees
// the old contents or the new, never a part. Otherwise the file is rewritten in place, and a
// failed write can leave it incomplete.
bool WriteWholeFile(std::string_view path, std::string_view data, Keep keep) {
  auto linux = ToLinuxPath(path);
  if (!linux) return false;
  std::shared_ptr<detail::FileObject> file;
  bool existed = false;
  detail::OpenRequest request;
  request.write = true;
  std::string temp;
  if (keep == Keep::Durable) {
    // The temporary name lies beside the file, so that the move is one rename.
    for (int attempt = 0;; ++attempt) {
      temp = *linux + ".XXXXXX";
      int fd = mkstemp(temp.data());  // exclusive, 0600
      if (fd >= 0) {
        close(fd);
        break;
      }
      // Only a name clash is worth another attempt; after ten tries, or on another error, it gives
      // up.
      if (errno != EEXIST || attempt > 8) {
        SetLastError(ReadError(errno, *linux));
        return false;
      }
    }
    request.linuxPath = temp;
    // mkstemp has already created the file, so it must be opened as an existing one; CREATE_NEW
    // would fail.
    request.disposition = TRUNCATE_EXISTING;
  } else {
    request.linuxPath = *linux;
    request.disposition = CREATE_ALWAYS;
  }
  if (DWORD e = detail::OpenFileObject(request, &file, &existed)) {
    if (!temp.empty()) unlink(temp.c_str());
    SetLastError(e);
    return false;
  }
  size_t written = 0;
  bool ok = detail::WriteAll(*file, data.data(), data.size(), &written);
  // The sync must come before the rename, or a crash could leave the new name pointing to a file
  // whose data never reached the disk.
  if (ok && keep == Keep::Durable) ok = Go(fault::kSync, file->fd, nullptr) && fsync(file->fd) == 0;
  // Kept before the object is released, since closing the file can change errno.
  int err = errno;
  file.reset();
  if (!ok) {
    if (!temp.empty()) unlink(temp.c_str());
    SetLastError(err == ENOSPC ? ERROR_DISK_FULL : ErrnoToWin32(err));
    return false;
  }
  if (keep == Keep::Durable) {
    if (!Go(fault::kRename, -1, temp.c_str()) || rename(temp.c_str(), linux->c_str()) != 0) {
      err = errno;
      unlink(temp.c_str());
      SetLastError(ErrnoToWin32(err));
      return false;
    }
    // Syncing the folder makes the rename itself last through a crash. The new file is already in
    // place by now, so a failure here does not change the result.
    int dir = open(detail::ParentFolder(*linux).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      fsync(dir);
      close(dir);
    }
  }
  return true;
}

// Answers true when in doubt: an empty or unmappable path counts as refused. A path that does not
// exist yet is judged by its trimmed text.
bool IsRefusedTop(std::string_view path) {
  if (path.empty()) return true;
  auto linux = ToLinuxPath(path);
  if (!linux) return true;
  auto real = RealLinux(*linux);
  const std::string p = real ? *real : TrimmedLinux(*linux);
  return p == "/" || IsHome(p);
}

// Removes `path` itself with all it holds, provided it lies strictly below `root`. The refusals
// come first, before anything is touched. A target that lstat cannot find counts as already
// removed.
bool RemoveTree(std::string_view path, std::string_view root, const TreeRules& rules, TreeFailure* failure) {
  if (path.empty() || root.empty()) return Refuse(failure);
  auto lp = ToLinuxPath(path), lr = ToLinuxPath(root);
  if (!lp || !lr) return Refuse(failure);
  auto base = RealLinux(*lr);
  if (!base) return Refuse(failure);
  // The folder part resolved; the last name itself is not followed.
  std::string p = TrimmedLinux(*lp);
  size_t cut = p.rfind('/');
  if (cut == std::string::npos) return Refuse(failure);
  std::string leaf = p.substr(cut + 1);
  if (leaf.empty() || leaf == "." || leaf == "..") return Refuse(failure);
  auto parent = RealLinux(cut == 0 ? "/" : p.substr(0, cut));
  if (!parent) return Refuse(failure);
  const std::string target = (*parent == "/" ? "" : *parent) + "/" + leaf;
  // The closing slash keeps neighbours with a common beginning apart: with root /srv/app the
  // prefix is "/srv/app/", which /srv/application/x does not match. The size test also refuses the
  // root itself.
  const std::string prefix = *base == "/" ? "/" : *base + "/";
  if (target == "/" || IsHome(target) || target.size() <= prefix.size() || target.compare(0, prefix.size(), prefix) != 0)
    return Refuse(failure);
  struct stat st;
  if (lstat(target.c_str(), &st) != 0) return true;
  Walk walk{rules, failure};
  if (!S_ISDIR(st.st_mode)) {
    DWORD e = rules.windowsDeletes && S_ISREG(st.st_mode) ? detail::DeleteLinuxFile(target)
              : !Go(fault::kUnlink, -1, target.c_str()) || unlink(target.c_str()) != 0 ? ErrnoToWin32(errno)
                                                          : ERROR_SUCCESS;
    if (e) walk.Record(TreeStep::FileDeletion, e);
    return walk.ok;
  }
  // O_NOFOLLOW makes the open fail if the folder was replaced by a link after the lstat above.
  int fd = open(target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    walk.Record(TreeStep::Listing, ErrnoToWin32(errno));
    return false;
  }
  // Starts at depth 1, as the target folder counts as a level here; EmptyFolder and CopyTree keep
  // their top folder and start at 0. rules.leave sees the same numbers.
  bool go = walk.Empty(fd, target, SystemLength(path), 1);
  close(fd);
  // After a stop at a failure the folder still has contents, so its removal is not tried.
  // Otherwise it is, and fails if entries were left behind.
  if (go || !rules.stopAtFailure) {
    DWORD e = rules.windowsDeletes ? detail::RemoveLinuxFolder(target)
              : !Go(fault::kUnlink, -1, target.c_str()) || rmdir(target.c_str()) != 0 ? ErrnoToWin32(errno)
                                           : ERROR_SUCCESS;
    if (e) walk.Record(TreeStep::FolderDeletion, e);
  }
  return walk.ok;
}

// Keeps the folder and removes its contents. Unlike RemoveTree it takes no root to stay under;
// WalkTop's refusals are the only bounds on the folder.
bool EmptyFolder(std::string_view folder, const TreeRules& rules, TreeFailure* failure) {
  auto top = WalkTop(folder);
  if (!top) return Refuse(failure);
  int fd = open(top->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Refuse(failure, ErrnoToWin32(errno));
  Walk walk{rules, failure};
  walk.Empty(fd, *top, SystemLength(folder), 0);
  close(fd);
  return walk.ok;
}

// Copies the contents of `from` into `to`, not the folder `from` itself. Both must already exist,
// because WalkTop refuses a folder it cannot resolve.
bool CopyTree(std::string_view from, std::string_view to, const TreeRules& rules, TreeFailure* failure) {
  auto fromTop = WalkTop(from), toTop = WalkTop(to);
  if (!fromTop || !toTop) return Refuse(failure);
  int fromFd = open(fromTop->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fromFd < 0) return Refuse(failure, ErrnoToWin32(errno));
  int toFd = open(toTop->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (toFd < 0) {
    close(fromFd);
    return Refuse(failure, ErrnoToWin32(errno));
  }
  Walk walk{rules, failure};
  walk.Copy(fromFd, toFd, SystemLength(from), SystemLength(to), 0);
  close(fromFd);
  close(toFd);
  return walk.ok;
}

}  // namespace pel::win32::fs
