// The run-time library's low-level file calls with the MSVC flag values.
//
// Paths are in the system's form (win32/path.h) and share modes follow the file layer:
// _open shares reading and writing but not deleting (_SH_DENYNO), so a file open through it
// cannot be deleted or renamed by another handle or process until it is closed.
// Descriptors are the Linux descriptors; errno carries the <errno.h> values.
// Files are binary unless _O_TEXT is given: then reads turn CR LF into LF and stop at Ctrl-Z,
// writes turn LF into CR LF, as the MSVC run-time library does.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>

#define _O_RDONLY 0x0000
#define _O_WRONLY 0x0001
#define _O_RDWR 0x0002
#define _O_APPEND 0x0008
#define _O_RANDOM 0x0010
#define _O_SEQUENTIAL 0x0020
#define _O_TEMPORARY 0x0040
#define _O_NOINHERIT 0x0080
#define _O_CREAT 0x0100
#define _O_TRUNC 0x0200
#define _O_EXCL 0x0400
#define _O_SHORT_LIVED 0x1000
#define _O_TEXT 0x4000
#define _O_BINARY 0x8000

#define _S_IFMT 0xF000
#define _S_IFDIR 0x4000
#define _S_IFCHR 0x2000
#define _S_IFIFO 0x1000
#define _S_IFREG 0x8000
#define _S_IREAD 0x0100
#define _S_IWRITE 0x0080
#define _S_IEXEC 0x0040

#define _SH_DENYRW 0x10
#define _SH_DENYWR 0x20
#define _SH_DENYRD 0x30
#define _SH_DENYNO 0x40
// The layer's own: shares reading, writing and deleting, so that the file can be replaced by a
// move or deleted while it is open (the open handle keeps reading what it opened).
#define _SH_SHAREALL 0x50

// Mode values of _access.
#define _A_EXISTS 0
#define _A_WRITE 2
#define _A_READ 4

// MSVC's layout; the times are glibc's st_atim/st_mtim/st_ctim, so the usual st_atime,
// st_mtime and st_ctime names read the seconds. st_ctime is the creation time where the file
// system keeps one. st_dev and st_rdev are the drive number (0 = A:), or 0 outside the drives.
struct _stat {
  unsigned int st_dev;
  unsigned short st_ino;
  unsigned short st_mode;  // _S_IF* and _S_IREAD/_S_IWRITE/_S_IEXEC, copied to group and other
  short st_nlink;
  short st_uid;
  short st_gid;
  unsigned int st_rdev;
  int64_t st_size;
  struct timespec st_atim;
  struct timespec st_mtim;
  struct timespec st_ctim;
};

// _O_CREAT takes a third argument, the _S_IREAD/_S_IWRITE mode (no _S_IWRITE: read-only).
int _open(const char* filename, int oflag, ...);
int _sopen(const char* filename, int oflag, int shflag, ...);
int _creat(const char* filename, int pmode);
int _read(int fd, void* buffer, unsigned int count);
// All bytes or -1 (ENOSPC when the disk is full): never a silent short write.
int _write(int fd, const void* buffer, unsigned int count);
// The layer's own positioned transfers (binary files only): count bytes at offset, leaving the
// file position where it is. _readat gives what is there, short at the end of the file;
// _writeat writes all bytes or gives -1 as _write does. EINVAL for a text-mode descriptor and,
// for _writeat, an append one (whose writes go to the end whatever the offset).
int _readat(int fd, void* buffer, unsigned int count, int64_t offset);
int _writeat(int fd, const void* buffer, unsigned int count, int64_t offset);
long _lseek(int fd, long offset, int origin);
int64_t _lseeki64(int fd, int64_t offset, int origin);
long _tell(int fd);
long _filelength(int fd);
int _eof(int fd);
// Sets the length, filling with zero bytes; the position stays.
int _chsize(int fd, long size);
int _chsize_s(int fd, int64_t size);
int _commit(int fd);
int _close(int fd);
int _unlink(const char* filename);
int _access(const char* path, int mode);
int _stat(const char* path, struct _stat* buffer);
int _fstat(int fd, struct _stat* buffer);
int _mkdir(const char* dirname);
int _rmdir(const char* dirname);
// A new unique name in the folder named by TMP when that exists, else in `dir`, else in the
// temporary folder; the name is reserved by creating the empty file exclusively (mode 0600).
// The caller frees the result with free().
char* _tempnam(const char* dir, const char* prefix);
