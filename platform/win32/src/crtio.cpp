// The run-time library's low-level file calls on top of the file layer.
#include "win32/crtio.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "fileobject.h"
#include "fileutil.h"
#include "win32/errors.h"
#include "win32/faulthook.h"
#include "win32/file.h"
#include "win32/lasterror.h"
#include "win32/path.h"

using namespace pel::win32;
using namespace pel::win32::detail;

namespace {

struct CrtFile {
  std::shared_ptr<FileObject> file;
  bool text = false;
  bool append = false;
};

struct CrtTable {
  std::mutex lock;
  std::unordered_map<int, std::shared_ptr<CrtFile>> files;
};

CrtTable& Table() {
  static CrtTable* table = new CrtTable;  // outlives static destructors that still close files
  return *table;
}

std::shared_ptr<CrtFile> Lookup(int fd) {
  CrtTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.files.find(fd);
  return it == t.files.end() ? nullptr : it->second;
}

// The run-time library's errno for a Win32 error.
int ErrnoFor(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_GEN_FAILURE:
      return EIO;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    default:
      return EINVAL;
  }
}

int FailErrno(int e) {
  errno = e;
  return -1;
}

int FailLastError() { return FailErrno(ErrnoFor(GetLastError())); }

constexpr int kKnownFlags = _O_RDONLY | _O_WRONLY | _O_RDWR | _O_APPEND | _O_RANDOM | _O_SEQUENTIAL | _O_TEMPORARY |
                            _O_NOINHERIT | _O_CREAT | _O_TRUNC | _O_EXCL | _O_SHORT_LIVED | _O_TEXT | _O_BINARY;

int OpenWith(const char* filename, int oflag, int shflag, int pmode) {
  if (!filename) return FailErrno(EINVAL);
  int access = oflag & 3;
  if (access == 3 || (oflag & ~kKnownFlags) || ((oflag & _O_TEXT) && (oflag & _O_BINARY))) return FailErrno(EINVAL);
  OpenRequest req;
  switch (shflag) {
    case _SH_DENYRW: req.share = 0; break;
    case _SH_DENYWR: req.share = kShareRead; break;
    case _SH_DENYRD: req.share = kShareWrite; break;
    case _SH_DENYNO: req.share = kShareRead | kShareWrite; break;
    case _SH_SHAREALL: req.share = kShareRead | kShareWrite | kShareDelete; break;
    default: return FailErrno(EINVAL);
  }
  req.read = access != _O_WRONLY;
  req.write = access != _O_RDONLY;
  req.append = oflag & _O_APPEND;
  if (oflag & _O_TEMPORARY) {
    req.share |= kShareDelete;
    req.deleteAccess = true;
  }
  bool create = oflag & _O_CREAT;
  if (create && (oflag & _O_EXCL))
    req.disposition = CREATE_NEW;
  else if (create && (oflag & _O_TRUNC))
    req.disposition = CREATE_ALWAYS;
  else if (create)
    req.disposition = OPEN_ALWAYS;
  else if (oflag & _O_TRUNC)
    req.disposition = TRUNCATE_EXISTING;
  else
    req.disposition = OPEN_EXISTING;
  if (req.disposition == TRUNCATE_EXISTING && !req.write) return FailErrno(EINVAL);
  req.readOnlyNew = create && !(pmode & _S_IWRITE);
  auto entry = std::make_shared<CrtFile>();
  bool existed;
  if (DWORD e = OpenFileObjectAt(filename, &req, &entry->file, &existed)) return FailErrno(ErrnoFor(e));
  if (oflag & _O_TEMPORARY) entry->file->deleteOnClose = req.linuxPath;
  entry->text = oflag & _O_TEXT;
  entry->append = oflag & _O_APPEND;
  int fd = entry->file->fd;
  CrtTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  t.files[fd] = std::move(entry);
  return fd;
}

// At the file position, or at offset (a positioned read) when that is not negative.
ssize_t ReadRaw(int fd, char* buf, size_t count, bool regular, int64_t offset = -1) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = offset < 0 ? read(fd, buf + done, count - done)
                           : pread(fd, buf + done, count - done, offset + static_cast<int64_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return done ? static_cast<ssize_t>(done) : -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
    if (!regular) break;
  }
  return static_cast<ssize_t>(done);
}

// Text mode: CR LF becomes LF; Ctrl-Z ends the file (it stays unread, so later reads see the
// end again).
int ReadText(int fd, char* buf, size_t count, bool regular) {
  ssize_t n = ReadRaw(fd, buf, count, regular);
  if (n <= 0) return static_cast<int>(n);
  size_t out = 0;
  for (ssize_t i = 0; i < n; ++i) {
    char c = buf[i];
    if (c == 0x1A) {
      if (regular) lseek(fd, -(n - i), SEEK_CUR);
      break;
    }
    if (c == '\r') {
      if (i + 1 < n) {
        if (buf[i + 1] == '\n') {
          buf[out++] = '\n';
          ++i;
          continue;
        }
      } else if (regular) {
        char next;
        ssize_t m = read(fd, &next, 1);
        if (m == 1 && next == '\n') {
          buf[out++] = '\n';
          continue;
        }
        if (m == 1) lseek(fd, -1, SEEK_CUR);
      }
    }
    buf[out++] = c;
  }
  return static_cast<int>(out);
}

int FillStat(const struct stat& st, const FILETIME& created, int drive, struct _stat* out) {
  memset(out, 0, sizeof *out);
  unsigned short mode = S_ISDIR(st.st_mode)   ? _S_IFDIR
                        : S_ISCHR(st.st_mode) ? _S_IFCHR
                        : S_ISFIFO(st.st_mode) ? _S_IFIFO
                                               : _S_IFREG;
  mode |= _S_IREAD;
  if (S_ISDIR(st.st_mode) || !IsReadOnlyMode(st.st_mode)) mode |= _S_IWRITE;
  if (S_ISDIR(st.st_mode) || (st.st_mode & S_IXUSR)) mode |= _S_IEXEC;
  mode |= ((mode & 0700) >> 3) | ((mode & 0700) >> 6);
  out->st_mode = mode;
  out->st_dev = out->st_rdev = static_cast<unsigned>(drive);
  out->st_nlink = static_cast<short>(st.st_nlink > 32767 ? 32767 : st.st_nlink);
  out->st_size = st.st_size;
  out->st_atim = st.st_atim;
  out->st_mtim = st.st_mtim;
  out->st_ctim = FromFileTime(created);
  return 0;
}

}  // namespace

int _open(const char* filename, int oflag, ...) {
  int pmode = 0;
  if (oflag & _O_CREAT) {
    va_list ap;
    va_start(ap, oflag);
    pmode = va_arg(ap, int);
    va_end(ap);
  }
  return OpenWith(filename, oflag, _SH_DENYNO, pmode);
}

int _sopen(const char* filename, int oflag, int shflag, ...) {
  int pmode = 0;
  if (oflag & _O_CREAT) {
    va_list ap;
    va_start(ap, shflag);
    pmode = va_arg(ap, int);
    va_end(ap);
  }
  return OpenWith(filename, oflag, shflag, pmode);
}

int _creat(const char* filename, int pmode) {
  return OpenWith(filename, _O_CREAT | _O_TRUNC | _O_RDWR, _SH_DENYNO, pmode);
}

int _read(int fd, void* buffer, unsigned int count) {
  if ((!buffer && count) || count > INT_MAX) return FailErrno(EINVAL);
  auto entry = Lookup(fd);
  if (entry && !entry->file->canRead) return FailErrno(EBADF);
  bool regular = entry ? entry->file->isRegular : false;
  if (!entry) {
    struct stat st;
    if (fstat(fd, &st) != 0) return -1;
    regular = S_ISREG(st.st_mode);
  }
  char* buf = static_cast<char*>(buffer);
  if (entry && entry->text) return ReadText(fd, buf, count, regular);
  return static_cast<int>(ReadRaw(fd, buf, count, regular));
}

int _write(int fd, const void* buffer, unsigned int count) {
  if ((!buffer && count) || count > INT_MAX) return FailErrno(EINVAL);
  auto entry = Lookup(fd);
  if (entry && !entry->file->canWrite) return FailErrno(EBADF);
  const char* data = static_cast<const char*>(buffer);
  std::string translated;
  size_t size = count;
  if (entry && entry->text) {
    translated.reserve(count + count / 8);
    for (size_t i = 0; i < count; ++i) {
      if (data[i] == '\n') translated += '\r';
      translated += data[i];
    }
    data = translated.data();
    size = translated.size();
  }
  size_t written;
  bool ok = entry ? WriteAll(*entry->file, data, size, &written) : WriteAllToDescriptor(fd, data, size, &written);
  if (!ok) return -1;
  return static_cast<int>(count);
}

int _readat(int fd, void* buffer, unsigned int count, int64_t offset) {
  if ((!buffer && count) || count > INT_MAX || offset < 0) return FailErrno(EINVAL);
  auto entry = Lookup(fd);
  if (entry && !entry->file->canRead) return FailErrno(EBADF);
  if (entry && entry->text) return FailErrno(EINVAL);
  bool regular = entry ? entry->file->isRegular : true;
  return static_cast<int>(ReadRaw(fd, static_cast<char*>(buffer), count, regular, offset));
}

int _writeat(int fd, const void* buffer, unsigned int count, int64_t offset) {
  if ((!buffer && count) || count > INT_MAX || offset < 0) return FailErrno(EINVAL);
  if (auto entry = Lookup(fd)) {
    if (!entry->file->canWrite) return FailErrno(EBADF);
    // Text needs translating; an append file writes at its end whatever the offset says.
    if (entry->text || entry->append) return FailErrno(EINVAL);
  }
  size_t written;
  return WriteAllAt(fd, static_cast<const char*>(buffer), count, offset, &written) ? static_cast<int>(count) : -1;
}

int64_t _lseeki64(int fd, int64_t offset, int origin) {
  if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) return FailErrno(EINVAL);
  off_t r = lseek(fd, offset, origin);
  return r < 0 ? -1 : r;
}

long _lseek(int fd, long offset, int origin) { return static_cast<long>(_lseeki64(fd, offset, origin)); }

long _tell(int fd) { return _lseek(fd, 0, SEEK_CUR); }

long _filelength(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  return static_cast<long>(st.st_size);
}

int _eof(int fd) {
  struct stat st;
  off_t pos = lseek(fd, 0, SEEK_CUR);
  if (pos < 0 || fstat(fd, &st) != 0) return -1;
  return pos >= st.st_size ? 1 : 0;
}

int _chsize_s(int fd, int64_t size) {
  if (size < 0) return FailErrno(EINVAL);
  auto entry = Lookup(fd);
  if (entry && !entry->file->canWrite) return FailErrno(EACCES);
  if (int e = fault::Before(fault::kTruncate, fd)) return FailErrno(e);
  if (ftruncate(fd, size) != 0) return errno == EINVAL ? FailErrno(EACCES) : -1;
  return 0;
}

int _chsize(int fd, long size) { return _chsize_s(fd, size); }

int _commit(int fd) {
  if (int e = fault::Before(fault::kSync, fd)) return FailErrno(e);
  return fsync(fd) == 0 || errno == EINVAL ? 0 : -1;
}

int _close(int fd) {
  std::shared_ptr<CrtFile> entry;
  {
    CrtTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.files.find(fd);
    if (it != t.files.end()) {
      entry = std::move(it->second);
      t.files.erase(it);
    }
  }
  if (entry) return 0;  // the object closes the descriptor and drops its share claim
  return close(fd) == 0 ? 0 : -1;
}

int _unlink(const char* filename) { return DeleteFileA(filename) ? 0 : FailLastError(); }

int _access(const char* path, int mode) {
  if (mode & ~(_A_WRITE | _A_READ)) return FailErrno(EINVAL);
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return FailLastError();
  if ((mode & _A_WRITE) && (attributes & FILE_ATTRIBUTE_READONLY)) return FailErrno(EACCES);
  return 0;
}

int _stat(const char* path, struct _stat* buffer) {
  if (!path || !buffer) return FailErrno(EINVAL);
  struct stat st;
  st.st_nlink = 0;
  auto lx = ToLinuxPathSeen(path, &st);
  if (!lx) return FailLastError();
  // What the mapping saw is what stat would say, unless it saw a link.
  if ((st.st_nlink == 0 || S_ISLNK(st.st_mode)) && stat(lx->c_str(), &st) != 0) return -1;
  DWORD error;
  auto parsed = ParseSystemPath(path, &error);
  int drive = parsed && parsed->drive ? parsed->letter - 'A' : 0;
  return FillStat(st, CreationTime(AT_FDCWD, lx->c_str(), st), drive, buffer);
}

int _fstat(int fd, struct _stat* buffer) {
  if (!buffer) return FailErrno(EINVAL);
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  return FillStat(st, CreationTime(fd, nullptr, st), 0, buffer);
}

int _mkdir(const char* dirname) { return CreateDirectoryA(dirname, nullptr) ? 0 : FailLastError(); }

int _rmdir(const char* dirname) { return RemoveDirectoryA(dirname) ? 0 : FailLastError(); }

char* _tempnam(const char* dir, const char* prefix) {
  auto isFolder = [](const char* p) {
    if (!p || !*p) return false;
    auto lx = ToLinuxPath(p);
    struct stat st;
    return lx && stat(lx->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  };
  std::string folder;
  if (const char* tmp = getenv("TMP"); isFolder(tmp))
    folder = tmp;
  else if (isFolder(dir))
    folder = dir;
  else {
    char buf[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof buf, buf);
    if (n == 0 || n > MAX_PATH) {
      errno = ENOENT;
      return nullptr;
    }
    folder = buf;
  }
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += folder[0] == '/' ? '/' : '\\';
  for (int attempt = 0; attempt < 1000; ++attempt) {
    uint32_t r = 0;
    if (getrandom(&r, sizeof r, 0) != sizeof r) r = static_cast<uint32_t>(getpid()) * 2654435761u + attempt;
    char digits[16];
    snprintf(digits, sizeof digits, "%x", r);
    std::string name = folder + (prefix ? prefix : "") + digits;
    auto lx = ToLinuxPath(name);
    if (!lx) {
      errno = ErrnoFor(GetLastError());
      return nullptr;
    }
    int fd = open(lx->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      return strdup(name.c_str());
    }
    if (errno != EEXIST) return nullptr;
  }
  errno = EEXIST;
  return nullptr;
}
