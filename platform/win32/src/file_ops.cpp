// Operations on files and folders by name: delete, move, copy, folders, attributes, temporary
// names and free space.
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fileobject.h"
#include "fileutil.h"
#include "win32/codepage.h"
#include "win32/errors.h"
#include "win32/faulthook.h"
#include "win32/file.h"
#include "win32/lasterror.h"
#include "win32/path.h"

using namespace pel::win32;
using namespace pel::win32::detail;

namespace pel::win32::detail {

// A folder never gets the read-only bit, whatever its mode says, and the archive bit is set on
// everything else. A leading dot marks a name hidden, except "." (ruled out by the size test) and
// "..": ".profile" with a writable mode gives ARCHIVE | HIDDEN.
DWORD AttributesOf(const std::string& name, const struct stat& st) {
  DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (!S_ISDIR(st.st_mode) && IsReadOnlyMode(st.st_mode)) attributes |= FILE_ATTRIBUTE_READONLY;
  if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
  return attributes;
}

}  // namespace pel::win32::detail

namespace {

// Sets the last error and returns FALSE, so a failure path is a single return statement. FALSE is
// 0, which also serves GetTempFileNameA, where 0 means failure.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// ENOENT needs the path as well as the errno, because MissingPathError chooses the code from the
// path. ENOTDIR means that a parent in the path is not a folder, hence path not found.
DWORD LookupError(int err, const std::string& lx) {
  if (err == ENOENT) return MissingPathError(lx);
  if (err == ENOTDIR) return ERROR_PATH_NOT_FOUND;
  return ErrnoToWin32(err);
}

}  // namespace

// Returns a Win32 code and leaves the last error to the caller, so that DeleteFileA and the
// cross-device branch of MoveFileExA can both use it. The guard lives until return and so spans
// both the checks and the unlink.
DWORD pel::win32::detail::DeleteLinuxFile(const std::string& lx) {
  DeleteGuard guard;
  std::vector<DeleteGuard::Entry> entries;
  if (DWORD e = guard.Acquire({lx}, &entries)) return e;
  const auto& file = entries[0];
  if (!file.exists) return LookupError(file.error, lx);
  if (S_ISDIR(file.st.st_mode)) return ERROR_ACCESS_DENIED;
  // unlink asks for write permission on the folder, not on the file, so it would remove a
  // read-only file; the refusal has to be made here.
  if (S_ISREG(file.st.st_mode) && IsReadOnlyMode(file.st.st_mode)) return ERROR_ACCESS_DENIED;
  if (int e = fault::Before(fault::kUnlink, -1, lx.c_str())) return ErrnoToWin32(e);
  if (unlink(lx.c_str()) != 0) return LookupError(errno, lx);
  return ERROR_SUCCESS;
}

namespace {

DWORD DeleteLinux(const std::string& lx) { return DeleteLinuxFile(lx); }

// Copies contents, modification time and permission bits, and returns a Win32 code. Both ends go
// through OpenFileObject, so a source or target that cannot be opened ends the copy before any
// byte moves. With failIfExists the target is opened as CREATE_NEW, otherwise CREATE_ALWAYS
// truncates it.
DWORD CopyLinux(const std::string& from, const std::string& to, bool failIfExists) {
  OpenRequest src;
  src.linuxPath = from;
  src.read = true;
  // FILE_SHARE_WRITE is left out, so the source is not shared with writers while it is being read.
  src.share = FILE_SHARE_READ | FILE_SHARE_DELETE;
  src.disposition = OPEN_EXISTING;
  std::shared_ptr<FileObject> in;
  bool existed;
  if (DWORD e = OpenFileObject(src, &in, &existed)) return e;
  struct stat st;
  if (fstat(in->fd, &st) != 0) return ErrnoToWin32(errno);

  OpenRequest dst;
  dst.linuxPath = to;
  dst.write = true;
  dst.disposition = failIfExists ? CREATE_NEW : CREATE_ALWAYS;
  std::shared_ptr<FileObject> out;
  if (DWORD e = OpenFileObject(dst, &out, &existed)) return e;

  char buffer[65536];
  DWORD error = ERROR_SUCCESS;
  for (;;) {
    ssize_t n = read(in->fd, buffer, sizeof buffer);
    // A read interrupted by a signal moved no data and is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = ErrnoToWin32(errno);
      break;
    }
    if (n == 0) break;
    size_t written;
    if (!WriteAll(*out, buffer, static_cast<size_t>(n), &written)) {
      error = ErrnoToWin32(errno);
      break;
    }
  }
  if (error) {
    // A half-written copy is worse than none.
    out->deleteOnClose = to;
    return error;
  }
  // The access time becomes now and the modification time is taken from the source. This has to
  // follow the last write, since each write would set the modification time again.
  struct timespec times[2] = {{0, UTIME_NOW}, st.st_mtim};
  futimens(out->fd, times);
  // Only the rwx bits are carried over; set-user-ID, set-group-ID and sticky bits are dropped.
  // Doing it last lets a read-only source yield a read-only copy, as the descriptor is already
  // open for writing.
  fchmod(out->fd, st.st_mode & 0777);
  return ERROR_SUCCESS;
}

// The Linux path of `systemPath` with its last name as written, for renames that change only
// the case of a name.
std::optional<std::string> LiteralTarget(LPCSTR systemPath, const std::string& resolved) {
  // Nothing is returned when the path does not parse, has no names (a root) or ends in a name that
  // cannot be converted; MoveFileExA then treats the move as done. The local error is dropped.
  DWORD error = ERROR_SUCCESS;
  auto parsed = ParseSystemPath(systemPath, &error);
  if (!parsed || parsed->names.empty()) return std::nullopt;
  auto last = NameToLinux(parsed->names.back());
  if (!last) return std::nullopt;
  std::string parent = ParentFolder(resolved);
  // A root parent is replaced by an empty string to avoid a double slash. With resolved
  // "/data/readme.txt" and a last name written "README.TXT", the result is "/data/README.TXT".
  return (parent == "/" ? "" : parent) + "/" + *last;
}

// Differs from LookupError in that a missing name is always reported as path not found, without
// looking at which part is missing.
DWORD RenameError(int err) {
  if (err == EEXIST || err == ENOTEMPTY || err == EISDIR) return ERROR_ACCESS_DENIED;
  if (err == ENOENT || err == ENOTDIR) return ERROR_PATH_NOT_FOUND;
  return ErrnoToWin32(err);
}

// A rename changes the folder's entries, so it is the folder that has to be synced for the new
// name to last. This is best effort: failure to open or sync is not reported.
void SyncFolderOf(const std::string& lx) {
  int fd = open(ParentFolder(lx).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

// Uses the low 16 bits as four upper-case hex digits: prefix "ab" and number 0x1A give
// "ab001A.TMP".
std::string TempName(const std::string& prefix, unsigned number) {
  char digits[16];
  snprintf(digits, sizeof digits, "%04X.TMP", number & 0xFFFF);
  return prefix + digits;
}

}  // namespace

BOOL DeleteFileA(LPCSTR lpFileName) {
  auto lx = MapArgument(lpFileName);
  if (!lx) return FALSE;
  if (DWORD e = DeleteLinux(*lx)) return Fail(e);
  return TRUE;
}

// Tries a rename first, under a guard on both paths, and falls back to copy and delete only when
// the kernel reports different file systems and the caller allowed copying. What may happen to an
// existing target is decided before the rename, because a plain rename would replace it silently.
BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  if (dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT) return Fail(ERROR_NOT_SUPPORTED);
  if (!lpExistingFileName || !lpNewFileName) return Fail(ERROR_INVALID_PARAMETER);
  auto from = MapArgument(lpExistingFileName);
  if (!from) return FALSE;
  auto to = MapArgument(lpNewFileName);
  if (!to) return FALSE;
  bool replace = dwFlags & MOVEFILE_REPLACE_EXISTING;
  if (int e = fault::Before(fault::kRename, -1, from->c_str())) return Fail(ErrnoToWin32(e));
  DWORD error = ERROR_SUCCESS;
  bool crossDevice = false;
  {
    DeleteGuard guard;
    std::vector<DeleteGuard::Entry> entries;
    // Both names are taken in one call, and the entries come back in the order given: source
    // first, then target.
    if (DWORD e = guard.Acquire({*from, *to}, &entries)) return Fail(e);
    const auto& src = entries[0];
    const auto& dst = entries[1];
    if (!src.exists) return Fail(LookupError(src.error, *from));
    bool srcIsFolder = S_ISDIR(src.st.st_mode);
    int r;
    if (dst.exists && dst.st.st_dev == src.st.st_dev && dst.st.st_ino == src.st.st_ino) {
      // The target names the source itself: at most the case of its name changes.
      auto literal = LiteralTarget(lpNewFileName, *to);
      if (!literal || *literal == *from) return TRUE;
      r = rename(from->c_str(), literal->c_str());
    } else if (dst.exists) {
      // Replacing needs the flag, and even then neither side may be a folder and a read-only
      // regular target is refused.
      if (!replace) return Fail(ERROR_ALREADY_EXISTS);
      if (srcIsFolder || S_ISDIR(dst.st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
      if (S_ISREG(dst.st.st_mode) && IsReadOnlyMode(dst.st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
      r = rename(from->c_str(), to->c_str());
    } else {
      // RENAME_NOREPLACE makes the kernel itself refuse a target that appeared after the look
      // above. EINVAL can mean that the file system does not know the flag, so the plain rename is
      // tried; when EINVAL has another cause, such as moving a folder into itself, that rename
      // fails as well.
      r = renameat2(AT_FDCWD, from->c_str(), AT_FDCWD, to->c_str(), RENAME_NOREPLACE);
      if (r != 0 && errno == EINVAL) r = rename(from->c_str(), to->c_str());
      if (r != 0 && errno == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
    }
    if (r != 0) {
      // Folders are never copied across devices; for them, or without MOVEFILE_COPY_ALLOWED, EXDEV
      // becomes ERROR_NOT_SAME_DEVICE.
      if (errno == EXDEV && !srcIsFolder && (dwFlags & MOVEFILE_COPY_ALLOWED))
        crossDevice = true;
      else
        error = errno == EXDEV ? ERROR_NOT_SAME_DEVICE : RenameError(errno);
    }
  }
  if (crossDevice) {
    // The guards are released: copying and deleting take their own.
    error = CopyLinux(*from, *to, !replace);
    // The source goes only after a complete copy. If deleting it fails, the move reports that
    // error and the finished copy stays.
    if (!error) error = DeleteLinux(*from);
  }
  if (error) return Fail(error);
  if (dwFlags & MOVEFILE_WRITE_THROUGH) SyncFolderOf(*to);
  return TRUE;
}

// Without MOVEFILE_REPLACE_EXISTING, an existing target other than the source itself makes the
// move fail.
BOOL MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
  return MoveFileExA(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
  if (!lpExistingFileName || !lpNewFileName) return Fail(ERROR_INVALID_PARAMETER);
  auto from = MapArgument(lpExistingFileName);
  if (!from) return FALSE;
  auto to = MapArgument(lpNewFileName);
  if (!to) return FALSE;
  if (DWORD e = CopyLinux(*from, *to, bFailIfExists)) return Fail(e);
  return TRUE;
}

BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
  // Windows keeps room for an 8.3 name below a new folder.
  if (lpPathName && strlen(lpPathName) > MAX_PATH - 12) return Fail(ERROR_FILENAME_EXCED_RANGE);
  auto lx = MapArgument(lpPathName);
  if (!lx) return FALSE;
  if (mkdir(lx->c_str(), 0777) != 0) {
    if (errno == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
    // A missing parent is the only way mkdir gets ENOENT for a well-formed path, so it is path not
    // found rather than file not found.
    if (errno == ENOENT || errno == ENOTDIR) return Fail(ERROR_PATH_NOT_FOUND);
    return Fail(ErrnoToWin32(errno));
  }
  return TRUE;
}

// Keeps the guard over the check and the rmdir, as DeleteLinuxFile does, and returns the code
// without setting the last error.
DWORD pel::win32::detail::RemoveLinuxFolder(const std::string& lx) {
  DeleteGuard guard;
  std::vector<DeleteGuard::Entry> entries;
  if (DWORD e = guard.Acquire({lx}, &entries)) return e;
  if (!entries[0].exists) return LookupError(entries[0].error, lx);
  if (!S_ISDIR(entries[0].st.st_mode)) return ERROR_DIRECTORY;
  if (int e = fault::Before(fault::kUnlink, -1, lx.c_str())) return ErrnoToWin32(e);
  if (rmdir(lx.c_str()) != 0) {
    // POSIX lets rmdir report a folder with contents by either of these errors.
    if (errno == ENOTEMPTY || errno == EEXIST) return ERROR_DIR_NOT_EMPTY;
    return ErrnoToWin32(errno);
  }
  return ERROR_SUCCESS;
}

BOOL RemoveDirectoryA(LPCSTR lpPathName) {
  auto lx = MapArgument(lpPathName);
  if (!lx) return FALSE;
  if (DWORD e = RemoveLinuxFolder(*lx)) return Fail(e);
  return TRUE;
}

DWORD GetFileAttributesA(LPCSTR lpFileName) {
  struct stat st;
  bool looked = false;
  auto lx = MapArgument(lpFileName, &st, &looked);
  if (!lx) return INVALID_FILE_ATTRIBUTES;
  // What the mapping saw is what stat would say, unless it saw a link.
  if (!(looked && !S_ISLNK(st.st_mode)) && stat(lx->c_str(), &st) != 0 && lstat(lx->c_str(), &st) != 0) {
    // Reached only when both stat and lstat failed. A link whose target is gone still passes
    // lstat, so it gets the attributes of the link itself.
    SetLastError(LookupError(errno, *lx));
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(BaseName(*lx), st);
}

BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
  auto lx = MapArgument(lpFileName);
  if (!lx) return FALSE;
  struct stat st;
  if (stat(lx->c_str(), &st) != 0) return Fail(LookupError(errno, *lx));
  // Folders succeed unchanged, which agrees with AttributesOf never reporting them as read-only.
  if (S_ISDIR(st.st_mode)) return TRUE;
  mode_t mode = st.st_mode & 07777;
  // Setting read-only clears all three write bits (0644 becomes 0444); clearing it gives write
  // back to the owner alone (0444 becomes 0644). A mode that is already writable is kept, and the
  // other attribute flags are ignored.
  mode_t wanted = (dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~0222)
                  : IsReadOnlyMode(mode)                        ? (mode | S_IWUSR)
                                                                : mode;
  if (wanted != mode && chmod(lx->c_str(), wanted) != 0) return Fail(ErrnoToWin32(errno));
  return TRUE;
}

UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
  if (!lpPathName || !lpTempFileName) return Fail(ERROR_INVALID_PARAMETER);
  std::string folder = lpPathName;
  if (folder.size() > MAX_PATH - 14) return Fail(ERROR_BUFFER_OVERFLOW);
  std::string prefix;
  if (lpPrefixString) {
    std::string_view p = lpPrefixString;
    // Counts characters, not bytes: a lead byte and the byte after it are taken together as one of
    // the three, so a double-byte character is never cut in half. A lead byte at the very end
    // counts alone.
    for (size_t i = 0, chars = 0; i < p.size() && chars < 3; ++chars) {
      size_t len = (pel::cp932::IsLeadByte(static_cast<unsigned char>(p[i])) && i + 1 < p.size()) ? 2 : 1;
      prefix.append(p.substr(i, len));
      i += len;
    }
  }
  std::string base = folder;
  // The added separator follows the style of the path: "/tmp" gets a slash, "C:\work" a backslash.
  // An empty folder stays empty, leaving a relative name.
  if (!base.empty() && base.back() != '\\' && base.back() != '/') base += base[0] == '/' ? '/' : '\\';
  auto emit = [&](unsigned number) {
    std::string name = base + TempName(prefix, number);
    memcpy(lpTempFileName, name.c_str(), name.size() + 1);
  };
  // A number chosen by the caller only composes the name: no file is created, and neither the
  // folder nor the name is checked. 0x12345 ends the name in "2345.TMP" but is returned whole.
  if (uUnique != 0) {
    emit(uUnique);
    return uUnique;
  }
  auto lxFolder = ToLinuxPath(folder.empty() ? "." : folder);
  struct stat st;
  if (!lxFolder || stat(lxFolder->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  // Starting at a random number keeps callers from all trying the same names in turn; the process
  // id stands in when getrandom fails.
  unsigned short start = 0;
  if (getrandom(&start, sizeof start, 0) != sizeof start) start = static_cast<unsigned short>(getpid());
  for (unsigned i = 0; i < 0x10000; ++i) {
    // Wraps within 16 bits, so each number is tried once: from 0xFFFE the order is FFFE, FFFF,
    // then 1. Zero is skipped because returning it would mean failure.
    unsigned number = (start + i) & 0xFFFF;
    if (number == 0) continue;
    auto lx = ToLinuxPath(base + TempName(prefix, number));
    if (!lx) return 0;
    // O_EXCL makes the check and the creation one step, so two processes cannot both claim a name.
    // The empty file is left in place to hold it.
    int fd = open(lx->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      emit(number);
      return number;
    }
    // Only a taken name moves on to the next number; any other error would most likely repeat for
    // all of them.
    if (errno != EEXIST) return Fail(ErrnoToWin32(errno));
  }
  return Fail(ERROR_FILE_EXISTS);
}

namespace {

// A null folder means the current one. On failure the last error is set here, so both callers just
// return FALSE.
bool FolderStats(LPCSTR folder, struct statvfs* vfs) {
  auto lx = ToLinuxPath(folder ? folder : ".");
  if (!lx) return false;
  struct stat st;
  if (stat(lx->c_str(), &st) != 0) {
    // The argument names a folder, so a missing last name is reported as path not found too.
    SetLastError(LookupError(errno, *lx) == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : LookupError(errno, *lx));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return false;
  }
  if (statvfs(lx->c_str(), vfs) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  return true;
}

// Rounds down to whole clusters and caps at what a DWORD holds: 1001 blocks of 1024 bytes in
// 4096-byte clusters give 250. clusterSize must not be zero.
DWORD CapClusters(uint64_t blocks, uint64_t blockSize, uint64_t clusterSize) {
  uint64_t clusters = blocks * blockSize / clusterSize;
  return clusters > 0xFFFFFFFFULL ? 0xFFFFFFFFUL : static_cast<DWORD>(clusters);
}

}  // namespace

BOOL GetDiskFreeSpaceExA(LPCSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                         PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes) {
  struct statvfs vfs;
  if (!FolderStats(lpDirectoryName, &vfs)) return FALSE;
  // statvfs counts blocks in units of f_frsize; f_bsize is used only where that is zero.
  uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  // f_bavail is what unprivileged users may still use, while f_bfree below also includes blocks
  // reserved for root.
  if (lpFreeBytesAvailableToCaller) lpFreeBytesAvailableToCaller->QuadPart = vfs.f_bavail * unit;
  if (lpTotalNumberOfBytes) lpTotalNumberOfBytes->QuadPart = vfs.f_blocks * unit;
  if (lpTotalNumberOfFreeBytes) lpTotalNumberOfFreeBytes->QuadPart = vfs.f_bfree * unit;
  return TRUE;
}

BOOL GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                       LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters) {
  struct statvfs vfs;
  if (!FolderStats(lpRootPathName, &vfs)) return FALSE;
  uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  // At least 512, so that a cluster is never less than one sector; a 4096-byte block gives 8
  // sectors of 512 bytes.
  uint64_t cluster = vfs.f_bsize >= 512 ? vfs.f_bsize : 512;
  if (lpSectorsPerCluster) *lpSectorsPerCluster = static_cast<DWORD>(cluster / 512);
  if (lpBytesPerSector) *lpBytesPerSector = 512;
  if (lpNumberOfFreeClusters) *lpNumberOfFreeClusters = CapClusters(vfs.f_bavail, unit, cluster);
  if (lpTotalNumberOfClusters) *lpTotalNumberOfClusters = CapClusters(vfs.f_blocks, unit, cluster);
  return TRUE;
}
