// File handles: creation with share modes, reads and writes, positions, sizes, times, locks.
#include <fcntl.h>
#include <sys/stat.h>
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
namespace {

constexpr int64_t kFileTimeEpochSeconds = 11644473600LL;  // 1601-01-01 to 1970-01-01

DWORD OpenErrorFor(int err, const std::string& path) {
  // ENOENT does not tell whether the file or a directory above it is missing, so the path goes
  // along to settle the code.
  if (err == ENOENT) return MissingPathError(path);
  if (err == ENOTDIR) return ERROR_PATH_NOT_FOUND;
  return ErrnoToWin32(err);
}

// CP932 text for a terminal: converted whole characters, a dangling lead byte kept for later.
std::string TerminalText(std::string& pending, const char* data, size_t size) {
  // The byte kept from the last call goes in front: 0x82 at the end of one write and 0xA0 at the
  // start of the next make one character. The scan steps over whole characters, so a second byte
  // is not mistaken for a lead byte.
  std::string text = pending + std::string(data, size);
  pending.clear();
  size_t i = 0;
  while (i < text.size()) {
    if (cp932::IsLeadByte(static_cast<unsigned char>(text[i]))) {
      if (i + 1 == text.size()) {
        pending = text.substr(i);
        text.resize(i);
        break;
      }
      i += 2;
    } else {
      ++i;
    }
  }
  return cp932::ToUtf8Lossy(text);
}

// Carries on after short writes and signals. On failure errno holds the reason and *written the
// number of bytes that did go out.
bool WriteRaw(int fd, const char* data, size_t size, size_t* written) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      *written = done;
      return false;
    }
    // A write that makes no progress would keep the loop running forever, so it is reported as a
    // full disk.
    if (n == 0) {
      errno = ENOSPC;
      *written = done;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  *written = done;
  return true;
}

// True (with errno set and nothing written) when the fault hook fails this write. Only writes
// to regular files are numbered.
bool FaultedWrite(int fd, size_t size, size_t* written) {
  // The flag is tested first, so an unarmed run does not pay for an fstat on every write.
  if (!fault::detail::armed || size == 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  int e = fault::Before(fault::kWrite, fd);
  if (!e) return false;
  errno = e;
  *written = 0;
  return true;
}

// Counts in the caller's CP932 bytes, not in the UTF-8 bytes sent: a two-byte character may go out
// as three bytes and is still reported as 2. A lead byte held back counts as written. On failure
// the count is 0.
bool WriteTerminal(int fd, std::string& pending, const char* data, size_t size, size_t* written) {
  std::string utf8 = TerminalText(pending, data, size);
  size_t ignored;
  bool ok = WriteRaw(fd, utf8.data(), utf8.size(), &ignored);
  *written = ok ? size : 0;
  return ok;
}

}  // namespace

// Counts 100 ns steps from 1601: the Unix epoch becomes 11644473600 * 10000000 =
// 116444736000000000. A time before 1601 has no unsigned value and gives zero.
FILETIME ToFileTime(const struct timespec& ts) {
  FILETIME ft{0, 0};
  if (ts.tv_sec < -kFileTimeEpochSeconds) return ft;
  uint64_t v = static_cast<uint64_t>(ts.tv_sec + kFileTimeEpochSeconds) * 10000000ULL +
               static_cast<uint64_t>(ts.tv_nsec) / 100;
  ft.dwLowDateTime = static_cast<DWORD>(v);
  ft.dwHighDateTime = static_cast<DWORD>(v >> 32);
  return ft;
}

struct timespec FromFileTime(const FILETIME& ft) {
  // The value is divided while unsigned and the epoch is subtracted afterwards, so the remainder
  // is not negative and tv_nsec stays in its valid range even for dates before 1970.
  uint64_t v = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  struct timespec ts;
  ts.tv_sec = static_cast<time_t>(v / 10000000ULL) - kFileTimeEpochSeconds;
  ts.tv_nsec = static_cast<long>(v % 10000000ULL) * 100;
  return ts;
}

FILETIME CreationTime(int dirfd, const char* path, const struct stat& st) {
  struct statx sx;
  // Without a path, statx is asked about the descriptor `dirfd` itself.
  int flags = (path && *path) ? 0 : AT_EMPTY_PATH;
  if (statx(dirfd, path ? path : "", flags, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
    struct timespec ts;
    ts.tv_sec = sx.stx_btime.tv_sec;
    ts.tv_nsec = sx.stx_btime.tv_nsec;
    return ToFileTime(ts);
  }
  // Not every file system records a birth time; the modification time stands in for it.
  return ToFileTime(st.st_mtim);
}

// The name is removed while the descriptor is still open, because fstat needs it for the
// comparison. The share claim is given up last, after the close.
FileObject::~FileObject() {
  if (!deleteOnClose.empty()) {
    // Device and inode must still match, so a different file that has since taken the name is left
    // alone. lstat keeps a symbolic link there from being followed.
    struct stat mine, now;
    if (fstat(fd, &mine) == 0 && lstat(deleteOnClose.c_str(), &now) == 0 && mine.st_dev == now.st_dev &&
        mine.st_ino == now.st_ino)
      unlink(deleteOnClose.c_str());
  }
  if (ownsFd && fd >= 0) close(fd);
  claim.Release();
}

namespace {

// One attempt at opening. It may return kClaimStale, which OpenFileObject answers with another
// try; *out and *existed are set on success alone.
DWORD OpenOnce(const OpenRequest& req, std::shared_ptr<FileObject>* out, bool* existed) {
  const char* path = req.linuxPath.c_str();
  // O_NOCTTY keeps an opened terminal from becoming the controlling terminal of the process.
  int flags = (req.write ? (req.read ? O_RDWR : O_WRONLY) : O_RDONLY) | O_CLOEXEC | O_NOCTTY;
  if (req.append) flags |= O_APPEND;
  mode_t mode = req.readOnlyNew ? 0444 : 0666;
  int fd = -1;
  // Assumed to exist until an exclusive create proves otherwise.
  bool ex = true;
  switch (req.disposition) {
    case CREATE_NEW:
      fd = open(path, flags | O_CREAT | O_EXCL, mode);
      ex = false;
      if (fd < 0 && errno == EEXIST) return ERROR_FILE_EXISTS;
      break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
      // Open first, create exclusively when missing, so that "existed" is exact under races.
      for (;;) {
        fd = open(path, flags, mode);
        if (fd >= 0 || errno != ENOENT) break;
        fd = open(path, flags | O_CREAT | O_EXCL, mode);
        if (fd >= 0) {
          ex = false;
          break;
        }
        // EEXIST here means the file appeared after the first open missed it, so the loop opens it
        // again.
        if (errno != EEXIST) break;
      }
      break;
    case OPEN_EXISTING:
    case TRUNCATE_EXISTING:
      fd = open(path, flags);
      break;
    default:
      return ERROR_INVALID_PARAMETER;
  }
  bool directory = false;
  if (fd < 0 && errno == EISDIR && req.allowDirectory) {
    // Linux refuses to open a directory for writing; a caller that allows directories gets a
    // read-only descriptor instead.
    fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    directory = true;
  } else if (fd < 0 && errno == EACCES && !req.read && !req.write) {
    // A request for neither reading nor writing needs no permission on the file itself, and O_PATH
    // grants just such a descriptor.
    fd = open(path, O_PATH | O_CLOEXEC);
  }
  if (fd < 0) return errno == EISDIR ? ERROR_ACCESS_DENIED : OpenErrorFor(errno, req.linuxPath);

  auto file = std::make_shared<FileObject>();
  file->fd = fd;  // owned from here on, so every early return closes it
  struct stat st;
  if (fstat(fd, &st) != 0) return ErrnoToWin32(errno);
  directory = S_ISDIR(st.st_mode);
  if (directory && !req.allowDirectory) return ERROR_ACCESS_DENIED;
  // A file just made by CREATE_ALWAYS is empty already and needs no truncation.
  bool truncate = (req.disposition == CREATE_ALWAYS && ex) || req.disposition == TRUNCATE_EXISTING;
  // The mode is tested here as well because open succeeds for the superuser whatever the
  // permission bits say. A new file is exempt: whoever creates a read-only file may still fill it
  // through this handle.
  if (ex && S_ISREG(st.st_mode) && IsReadOnlyMode(st.st_mode) && (req.write || truncate)) return ERROR_ACCESS_DENIED;
  unsigned access = (req.read ? unsigned{kShareRead} : 0u) | (req.write ? unsigned{kShareWrite} : 0u) |
                    (req.deleteAccess ? unsigned{kShareDelete} : 0u);
  // The claim comes before the truncation, so an open refused over sharing leaves the contents
  // untouched.
  if (DWORD e = ClaimShare(st, req.linuxPath, access, req.share, &file->claim)) return e;
  if (truncate && S_ISREG(st.st_mode)) {
    if (int e = fault::Before(fault::kTruncate, fd, path)) return ErrnoToWin32(e);
    // A handle without write access can still ask for truncation, as CREATE_ALWAYS with read
    // access does; a second descriptor is opened for that moment.
    int w = req.write ? fd : open(path, O_WRONLY | O_CLOEXEC);
    bool ok = w >= 0 && ftruncate(w, 0) == 0;
    // Saved because the close below may change errno.
    int e = errno;
    if (w >= 0 && w != fd) close(w);
    if (!ok) return ErrnoToWin32(e);
  }
  file->canRead = req.read;
  file->canWrite = req.write && !directory;
  file->canWriteAttributes = req.write || req.writeAttributes;
  file->isDirectory = directory;
  file->isRegular = S_ISREG(st.st_mode);
  file->terminal = S_ISCHR(st.st_mode) && isatty(fd);
  *existed = ex;
  *out = std::move(file);
  return ERROR_SUCCESS;
}

}  // namespace

DWORD OpenFileObject(const OpenRequest& req, std::shared_ptr<FileObject>* out, bool* existed) {
  // A delete or rename between our open and our claim: open again, as if it came first.
  for (int attempt = 0; attempt < 100; ++attempt) {
    DWORD e = OpenOnce(req, out, existed);
    if (e != kClaimStale) return e;
  }
  // After 100 stale claims in a row the file counts as being in use.
  return ERROR_SHARING_VIOLATION;
}

DWORD OpenFileObjectAt(const char* systemPath, OpenRequest* req, std::shared_ptr<FileObject>* out, bool* existed) {
  // The dispositions that need an existing file try the path from ToLinuxPathAsNamed first and
  // turn to ToLinuxPath only after a not-found error. The others use ToLinuxPath from the start.
  const bool mustExist = req->disposition == OPEN_EXISTING || req->disposition == TRUNCATE_EXISTING;
  auto named = mustExist ? ToLinuxPathAsNamed(systemPath) : ToLinuxPath(systemPath);
  if (!named) return GetLastError();
  req->linuxPath = std::move(*named);
  DWORD e = OpenFileObject(*req, out, existed);
  if (!mustExist || (e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND)) return e;
  auto found = ToLinuxPath(systemPath);
  if (!found) return GetLastError();
  // The same path would only be opened a second time, so the first error stands.
  if (*found == req->linuxPath) return e;
  // The caller's request keeps the path that was opened in the end; CreateFileA needs it for
  // deletion on close.
  req->linuxPath = std::move(*found);
  return OpenFileObject(*req, out, existed);
}

// Writes at a given offset without moving the file position. On failure errno is set and *written
// holds what was stored before it.
bool WriteAllAt(int fd, const char* data, size_t size, int64_t offset, size_t* written) {
  if (FaultedWrite(fd, size, written)) return false;
  size_t done = 0;
  bool ok = true;
  while (done < size) {
    ssize_t n = pwrite(fd, data + done, size - done, offset + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  *written = done;
  return ok;
}

bool WriteAll(FileObject& file, const char* data, size_t size, size_t* written) {
  if (file.terminal) {
    // The lock covers conversion and output together: the pending lead byte belongs to the next
    // bytes written, and two threads must not mix theirs.
    std::lock_guard<std::mutex> guard(file.terminalLock);
    return WriteTerminal(file.fd, file.terminalPending, data, size, written);
  }
  if (file.isRegular && FaultedWrite(file.fd, size, written)) return false;
  // Handles that are not regular files skip the fault hook and are written unconverted unless they
  // are terminals.
  return WriteRaw(file.fd, data, size, written);
}

bool WriteAllToDescriptor(int fd, const char* data, size_t size, size_t* written) {
  if ((fd == 1 || fd == 2) && isatty(fd)) {
    static std::mutex lock;
    // Indexed by descriptor, so slots 1 and 2 are used and each stream keeps its own unfinished
    // character.
    static std::string pending[3];
    std::lock_guard<std::mutex> guard(lock);
    return WriteTerminal(fd, pending[fd], data, size, written);
  }
  if (FaultedWrite(fd, size, written)) return false;
  return WriteRaw(fd, data, size, written);
}

}  // namespace pel::win32::detail

namespace {

std::shared_ptr<FileObject> LookupFile(HANDLE h) { return LookupHandleAs<FileObject>(h, ObjectType::File); }

// Lets a caller set the last error and return FALSE in one statement.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Windows' FILETIME "leave as it is" values.
bool KeepTime(const FILETIME* ft) {
  return !ft || (ft->dwLowDateTime == 0 && ft->dwHighDateTime == 0) ||
         (ft->dwLowDateTime == 0xFFFFFFFF && ft->dwHighDateTime == 0xFFFFFFFF);
}

// Only works out the target and leaves the file where it is; ApplySeek makes the move.
// SetFilePointer relies on this to refuse a position before anything has changed.
bool Seek(FileObject& f, int64_t distance, DWORD method, int64_t* result) {
  int64_t base;
  if (method == FILE_BEGIN) {
    base = 0;
  } else if (method == FILE_CURRENT) {
    base = lseek(f.fd, 0, SEEK_CUR);
  } else if (method == FILE_END) {
    struct stat st;
    base = fstat(f.fd, &st) == 0 ? st.st_size : -1;
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (base < 0) {
    SetLastErrorFromErrno();
    return false;
  }
  // `base` is not negative here, so adding a negative distance cannot overflow, and the positive
  // case is tested by subtraction. Base 10 with distance -11 gives -1 and ERROR_NEGATIVE_SEEK.
  if ((distance < 0 && base + distance < 0) || (distance > 0 && base > INT64_MAX - distance)) {
    SetLastError(distance < 0 ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_PARAMETER);
    return false;
  }
  *result = base + distance;
  return true;
}

bool ApplySeek(FileObject& f, int64_t position) {
  if (lseek(f.fd, position, SEEK_SET) < 0) {
    SetLastErrorFromErrno();
    return false;
  }
  return true;
}

bool RangeArguments(DWORD offLow, DWORD offHigh, DWORD lenLow, DWORD lenHigh, uint64_t* start, uint64_t* length) {
  *start = (static_cast<uint64_t>(offHigh) << 32) | offLow;
  *length = (static_cast<uint64_t>(lenHigh) << 32) | lenLow;
  // The start must fit the kernel's signed offset. The length may use all 64 bits, since LockRange
  // turns an oversized one into "to the end".
  if (*start > static_cast<uint64_t>(INT64_MAX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

BOOL LockRange(HANDLE h, uint64_t start, uint64_t length, bool exclusive, bool wait) {
  auto f = LookupFile(h);
  if (!f) return FALSE;
  // An empty range succeeds at once and leaves no record.
  if (length == 0) return TRUE;
  std::lock_guard<std::mutex> guard(f->rangeLock);
  // The kernel lets one open file lock its own range again, so overlaps within a handle are found
  // here. With start 0 and length 10 held, a request at 5 collides (5 < 10), while one at 10 does
  // not.
  for (const auto& r : f->ranges)
    if (start < r.start + r.length && r.start < start + length) return Fail(ERROR_LOCK_VIOLATION);
  struct flock fl {};
  fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(start);
  // A range past the largest offset reaches "to the end and beyond" (length 0 for the kernel).
  fl.l_len = length > static_cast<uint64_t>(INT64_MAX) - start ? 0 : static_cast<off_t>(length);
  for (;;) {
    // These locks belong to the open file and not to the process, so two handles opened separately
    // in one program exclude each other.
    if (fcntl(f->fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) break;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return Fail(ERROR_LOCK_VIOLATION);
    return Fail(ErrnoToWin32(errno));
  }
  // Recorded only once the kernel has granted the lock; UnlockRange searches this list.
  f->ranges.push_back({start, length});
  return TRUE;
}

BOOL UnlockRange(HANDLE h, uint64_t start, uint64_t length) {
  auto f = LookupFile(h);
  if (!f) return FALSE;
  std::lock_guard<std::mutex> guard(f->rangeLock);
  for (auto it = f->ranges.begin(); it != f->ranges.end(); ++it) {
    // The range must be exactly the one that was locked. With start 0 and length 10 held,
    // unlocking 0 to 5 gives ERROR_NOT_LOCKED.
    if (it->start != start || it->length != length) continue;
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(start);
    // The same conversion as in LockRange, so the kernel releases the same range it granted.
    fl.l_len = length > static_cast<uint64_t>(INT64_MAX) - start ? 0 : static_cast<off_t>(length);
    fcntl(f->fd, F_OFD_SETLK, &fl);
    f->ranges.erase(it);
    return TRUE;
  }
  return Fail(ERROR_NOT_LOCKED);
}

}  // namespace

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
  // The dispositions are consecutive numbers, so two comparisons cover them. Unknown share bits
  // are refused as well.
  if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING ||
      (dwShareMode & ~static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  OpenRequest req;
  DWORD a = dwDesiredAccess;
  bool all = a & GENERIC_ALL;
  bool writeData = all || (a & (GENERIC_WRITE | FILE_WRITE_DATA));
  bool append = a & FILE_APPEND_DATA;
  req.read = all || (a & (GENERIC_READ | GENERIC_EXECUTE | FILE_READ_DATA | FILE_EXECUTE));
  req.write = writeData || append;
  // Append mode applies only if appending is all that was asked for. With O_APPEND set, Linux puts
  // every write at the end, even one with an offset, which would break ordinary writing.
  req.append = append && !writeData;
  // Deletion on close counts as delete access, so the share claim checks it against the other
  // handles.
  req.deleteAccess = all || (a & DELETE) || (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE);
  req.writeAttributes = a & FILE_WRITE_ATTRIBUTES;
  req.share = dwShareMode;
  req.disposition = dwCreationDisposition;
  req.readOnlyNew = dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY;
  req.allowDirectory = dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS;
  if (dwCreationDisposition == TRUNCATE_EXISTING && !req.write) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (!lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::shared_ptr<FileObject> file;
  bool existed = false;
  if (DWORD e = OpenFileObjectAt(lpFileName, &req, &file, &existed)) {
    SetLastError(e);
    return INVALID_HANDLE_VALUE;
  }
  // Taken from the request after the open, because OpenFileObjectAt may have settled on another
  // path than the first one.
  if (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) file->deleteOnClose = req.linuxPath;
  HANDLE h = InsertHandle(file);
  if (!h) return INVALID_HANDLE_VALUE;
  // The call succeeds either way; the last error tells the caller whether the file was there
  // before.
  bool report = existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
  SetLastError(report ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped) {
  // Cleared before any check, so a call that fails early reports 0 bytes.
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  auto f = LookupFile(hFile);
  if (!f) return FALSE;
  if ((!lpBuffer && nNumberOfBytesToRead) || (!lpNumberOfBytesRead && !lpOverlapped))
    return Fail(ERROR_INVALID_PARAMETER);
  if (!f->canRead) return Fail(ERROR_ACCESS_DENIED);
  char* buf = static_cast<char*>(lpBuffer);
  // -1 means there is no OVERLAPPED and the read starts at the current position.
  int64_t offset = -1;
  if (lpOverlapped) offset = static_cast<int64_t>((static_cast<uint64_t>(lpOverlapped->OffsetHigh) << 32) | lpOverlapped->Offset);
  size_t done = 0;
  while (done < nNumberOfBytesToRead) {
    ssize_t n = offset >= 0 ? pread(f->fd, buf + done, nNumberOfBytesToRead - done, offset + static_cast<int64_t>(done))
                            : read(f->fd, buf + done, nNumberOfBytesToRead - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (lpNumberOfBytesRead) *lpNumberOfBytesRead = static_cast<DWORD>(done);
      return Fail(errno == EISDIR ? ERROR_INVALID_FUNCTION : ErrnoToWin32(errno));
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
    if (!f->isRegular) break;  // consoles and pipes give what they have
  }
  // pread does not move the file position, so it is set to the end of the data read, where a later
  // plain read goes on.
  if (offset >= 0) {
    lseek(f->fd, offset + static_cast<int64_t>(done), SEEK_SET);
    lpOverlapped->Internal = 0;
    lpOverlapped->InternalHigh = done;
  }
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = static_cast<DWORD>(done);
  // At the end of the file a read with an offset fails with ERROR_HANDLE_EOF, while a plain read
  // returns TRUE with 0 bytes.
  if (offset >= 0 && done == 0 && nNumberOfBytesToRead > 0) return Fail(ERROR_HANDLE_EOF);
  return TRUE;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  auto f = LookupFile(hFile);
  if (!f) return FALSE;
  if ((!lpBuffer && nNumberOfBytesToWrite) || (!lpNumberOfBytesWritten && !lpOverlapped))
    return Fail(ERROR_INVALID_PARAMETER);
  if (!f->canWrite) return Fail(ERROR_ACCESS_DENIED);
  const char* data = static_cast<const char*>(lpBuffer);
  size_t written = 0;
  bool ok;
  if (lpOverlapped) {
    int64_t offset = static_cast<int64_t>((static_cast<uint64_t>(lpOverlapped->OffsetHigh) << 32) | lpOverlapped->Offset);
    ok = WriteAllAt(f->fd, data, nNumberOfBytesToWrite, offset, &written);
    // Done after success only: a seek after a failed write could replace the errno that is turned
    // into the last error below.
    if (ok) lseek(f->fd, offset + static_cast<int64_t>(written), SEEK_SET);
    lpOverlapped->Internal = 0;
    lpOverlapped->InternalHigh = written;
  } else {
    ok = WriteAll(*f, data, nNumberOfBytesToWrite, &written);
  }
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = static_cast<DWORD>(written);
  if (!ok) return Fail(ErrnoToWin32(errno));
  return TRUE;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  auto f = LookupFile(hFile);
  if (!f) return INVALID_SET_FILE_POINTER;
  // Without a high part the low one is a signed 32-bit distance. With it the two halves are joined
  // as bits: high -1 and low 0xFFFFFFF6 make -10.
  int64_t distance = lpDistanceToMoveHigh
                         ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                                                static_cast<uint32_t>(lDistanceToMove))
                         : static_cast<int64_t>(lDistanceToMove);
  int64_t position;
  if (!Seek(*f, distance, dwMoveMethod, &position)) return INVALID_SET_FILE_POINTER;
  // Without a high part the caller could not tell 0xFFFFFFFF from INVALID_SET_FILE_POINTER, nor
  // see anything larger. The refusal comes before ApplySeek, so the position stays as it was.
  if (!lpDistanceToMoveHigh && position > 0xFFFFFFFELL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (!ApplySeek(*f, position)) return INVALID_SET_FILE_POINTER;
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(position >> 32);
  SetLastError(ERROR_SUCCESS);  // the low part may be 0xFFFFFFFF: callers look here
  return static_cast<DWORD>(position);
}

BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                      DWORD dwMoveMethod) {
  auto f = LookupFile(hFile);
  if (!f) return FALSE;
  int64_t position;
  if (!Seek(*f, liDistanceToMove.QuadPart, dwMoveMethod, &position) || !ApplySeek(*f, position)) return FALSE;
  if (lpNewFilePointer) lpNewFilePointer->QuadPart = position;
  return TRUE;
}

BOOL SetEndOfFile(HANDLE hFile) {
  auto f = LookupFile(hFile);
  if (!f) return FALSE;
  if (!f->canWrite) return Fail(ERROR_ACCESS_DENIED);
  if (f->isRegular)
    if (int e = fault::Before(fault::kTruncate, f->fd)) return Fail(ErrnoToWin32(e));
  // The current position becomes the new size, so the file can shrink or grow.
  off_t position = lseek(f->fd, 0, SEEK_CUR);
  if (position < 0 || ftruncate(f->fd, position) != 0) return Fail(ErrnoToWin32(errno));
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE hFile) {
  auto f = LookupFile(hFile);
  if (!f) return FALSE;
  if (!f->canWrite) return Fail(ERROR_ACCESS_DENIED);
  if (f->isRegular)
    if (int e = fault::Before(fault::kSync, f->fd)) return Fail(ErrnoToWin32(e));
  // fsync fails on pipes and terminals, so for these the call succeeds without doing anything.
  if (f->isRegular && fsync(f->fd) != 0) return Fail(ErrnoToWin32(errno));
  return TRUE;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  auto f = LookupFile(hFile);
  if (!f) return INVALID_FILE_SIZE;
  struct stat st;
  if (fstat(f->fd, &st) != 0) {
    SetLastErrorFromErrno();
    return INVALID_FILE_SIZE;
  }
  uint64_t size = static_cast<uint64_t>(st.st_size);
  if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  // The low half of a valid size can equal INVALID_FILE_SIZE, and only the last error tells them
  // apart. A size of 5368709120 is returned as high 1, low 1073741824.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  auto f = LookupFile(hFile);
  if (!f) return FALSE;
  if (!lpFileSize) return Fail(ERROR_INVALID_PARAMETER);
  struct stat st;
  if (fstat(f->fd, &st) != 0) return Fail(ErrnoToWin32(errno));
  lpFileSize->QuadPart = st.st_size;
  return TRUE;
}

BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime) {
  auto f = LookupFile(hFile);
  if (!f) return FALSE;
  struct stat st;
  if (fstat(f->fd, &st) != 0) return Fail(ErrnoToWin32(errno));
  // The null path makes CreationTime ask about the descriptor.
  if (lpCreationTime) *lpCreationTime = CreationTime(f->fd, nullptr, st);
  if (lpLastAccessTime) *lpLastAccessTime = ToFileTime(st.st_atim);
  if (lpLastWriteTime) *lpLastWriteTime = ToFileTime(st.st_mtim);
  return TRUE;
}

// The creation time is accepted and not applied, as Linux has no call that sets a birth time.
BOOL SetFileTime(HANDLE hFile, const FILETIME*, const FILETIME* lpLastAccessTime, const FILETIME* lpLastWriteTime) {
  auto f = LookupFile(hFile);
  if (!f) return FALSE;
  if (!f->canWriteAttributes) return Fail(ERROR_ACCESS_DENIED);
  struct timespec times[2];
  // UTIME_OMIT leaves that one timestamp unchanged, so either can be set alone.
  times[0] = KeepTime(lpLastAccessTime) ? timespec{0, UTIME_OMIT} : FromFileTime(*lpLastAccessTime);
  times[1] = KeepTime(lpLastWriteTime) ? timespec{0, UTIME_OMIT} : FromFileTime(*lpLastWriteTime);
  if (futimens(f->fd, times) != 0) return Fail(ErrnoToWin32(errno));
  return TRUE;
}

DWORD GetFileType(HANDLE hFile) {
  auto f = LookupFile(hFile);
  if (!f) return FILE_TYPE_UNKNOWN;
  struct stat st;
  if (fstat(f->fd, &st) != 0) {
    SetLastErrorFromErrno();
    return FILE_TYPE_UNKNOWN;
  }
  // FILE_TYPE_UNKNOWN is also a valid answer, so the last error has to show that nothing failed.
  SetLastError(ERROR_SUCCESS);
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return FILE_TYPE_DISK;
  if (S_ISCHR(st.st_mode)) return FILE_TYPE_CHAR;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
  return FILE_TYPE_UNKNOWN;
}

HANDLE GetStdHandle(DWORD nStdHandle) {
  int fd;
  if (nStdHandle == STD_INPUT_HANDLE)
    fd = 0;
  else if (nStdHandle == STD_OUTPUT_HANDLE)
    fd = 1;
  else if (nStdHandle == STD_ERROR_HANDLE)
    fd = 2;
  else {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_HANDLE_VALUE;
  }
  static std::mutex lock;
  static HANDLE handles[3];
  // Weak references let a closed object go away instead of being kept alive by this cache.
  static std::weak_ptr<FileObject> objects[3];
  std::lock_guard<std::mutex> guard(lock);
  DWORD saved = GetLastError();
  // The cached handle is reused only if it still leads to the same object; after a CloseHandle its
  // value may be dead or belong to something else.
  if (auto live = objects[fd].lock(); live && handles[fd] && LookupHandle(handles[fd]) == live) return handles[fd];
  // Checking a dead handle may have changed the last error, which the caller should not notice.
  SetLastError(saved);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_HANDLE_VALUE;
  }
  auto f = std::make_shared<FileObject>();
  f->fd = fd;
  // Closing the handle must leave descriptors 0 to 2 open for the rest of the process.
  f->ownsFd = false;
  f->canRead = fd == 0;
  f->canWrite = fd != 0;
  f->isRegular = S_ISREG(st.st_mode);
  // The flag selects the conversion of written text, so standard input does not need it.
  f->terminal = fd != 0 && isatty(fd);
  HANDLE h = InsertHandle(f);
  if (!h) return INVALID_HANDLE_VALUE;
  handles[fd] = h;
  objects[fd] = f;
  return h;
}

BOOL LockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh, DWORD nNumberOfBytesToLockLow,
              DWORD nNumberOfBytesToLockHigh) {
  uint64_t start, length;
  if (!RangeArguments(dwFileOffsetLow, dwFileOffsetHigh, nNumberOfBytesToLockLow, nNumberOfBytesToLockHigh, &start,
                      &length))
    return FALSE;
  // LockFile has no flags: the lock is exclusive, and a conflict fails at once instead of waiting.
  return LockRange(hFile, start, length, true, false);
}

BOOL UnlockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh, DWORD nNumberOfBytesToUnlockLow,
                DWORD nNumberOfBytesToUnlockHigh) {
  uint64_t start, length;
  if (!RangeArguments(dwFileOffsetLow, dwFileOffsetHigh, nNumberOfBytesToUnlockLow, nNumberOfBytesToUnlockHigh,
                      &start, &length))
    return FALSE;
  return UnlockRange(hFile, start, length);
}

BOOL LockFileEx(HANDLE hFile, DWORD dwFlags, DWORD, DWORD nNumberOfBytesToLockLow, DWORD nNumberOfBytesToLockHigh,
                LPOVERLAPPED lpOverlapped) {
  if (!lpOverlapped) return Fail(ERROR_INVALID_PARAMETER);
  uint64_t start, length;
  if (!RangeArguments(lpOverlapped->Offset, lpOverlapped->OffsetHigh, nNumberOfBytesToLockLow,
                      nNumberOfBytesToLockHigh, &start, &length))
    return FALSE;
  // Without flags this is a shared lock that waits until it is granted.
  return LockRange(hFile, start, length, dwFlags & LOCKFILE_EXCLUSIVE_LOCK, !(dwFlags & LOCKFILE_FAIL_IMMEDIATELY));
}

BOOL UnlockFileEx(HANDLE hFile, DWORD, DWORD nNumberOfBytesToUnlockLow, DWORD nNumberOfBytesToUnlockHigh,
                  LPOVERLAPPED lpOverlapped) {
  if (!lpOverlapped) return Fail(ERROR_INVALID_PARAMETER);
  uint64_t start, length;
  if (!RangeArguments(lpOverlapped->Offset, lpOverlapped->OffsetHigh, nNumberOfBytesToUnlockLow,
                      nNumberOfBytesToUnlockHigh, &start, &length))
    return FALSE;
  return UnlockRange(hFile, start, length);
}

// The descriptor is lent, not handed over: it stays owned by the handle and must not be closed by
// the caller.
int pel::win32::FileHandleDescriptor(HANDLE file) {
  auto f = LookupFile(file);
  return f ? f->fd : -1;
}

// Returns the bytes read, fewer than `count` at the end of the file, or -1 with the last error
// set. Unlike ReadFile with an OVERLAPPED, it leaves the file position alone.
int64_t pel::win32::ReadAt(HANDLE file, int64_t offset, void* buffer, size_t count) {
  auto f = LookupFile(file);
  if (!f) return -1;
  if (offset < 0 || (!buffer && count)) return Fail(ERROR_INVALID_PARAMETER), -1;
  if (!f->canRead) return Fail(ERROR_ACCESS_DENIED), -1;
  char* buf = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t n = pread(f->fd, buf + done, count - done, offset + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(errno == EISDIR ? ERROR_INVALID_FUNCTION : ErrnoToWin32(errno)), -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

// Leaves the file position alone, too. The result says only whether everything was written; after
// a failure, part of the data may already be in the file.
bool pel::win32::WriteAt(HANDLE file, int64_t offset, const void* data, size_t count) {
  auto f = LookupFile(file);
  if (!f) return false;
  if (offset < 0 || (!data && count)) return Fail(ERROR_INVALID_PARAMETER);
  if (!f->canWrite) return Fail(ERROR_ACCESS_DENIED);
  size_t written = 0;
  if (!WriteAllAt(f->fd, static_cast<const char*>(data), count, offset, &written)) return Fail(ErrnoToWin32(errno));
  return true;
}
