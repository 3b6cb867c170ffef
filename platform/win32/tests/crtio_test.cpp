/*
 * Runs the Microsoft-style descriptor and path calls on drive D: and checks three things: the
 * return value, errno, and what is really on the Linux disk. Disk() gives the host path behind a
 * D: name, so a test can plant a file or link, or read the bytes back, without going through the
 * calls under test. Tests that need an earlier state build it step by step on one descriptor, so
 * the order of their lines matters.
 */
#include <fcntl.h>

#include <cerrno>
#include <cstdlib>

#include "filetest.h"

using pel::testing::ReadFile;

class CrtTest : public DriveD {};

TEST_F(CrtTest, OpenFlagsUseTheMsvcValues) {
  int fd = _open("D:\\f.dat", _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY, _S_IREAD | _S_IWRITE);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(_write(fd, "abcdef", 6), 6);
  // From offset 2 of 6 bytes, the 16-byte request below comes back short with 4.
  EXPECT_EQ(_lseek(fd, 2, SEEK_SET), 2);
  char buf[16];
  EXPECT_EQ(_read(fd, buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf, 4), "cdef");
  EXPECT_EQ(_close(fd), 0);

  // Each row opens an existing "abcdef"; the last column is what must be on disk afterwards, also
  // when the open is refused. _O_RDWR | 3 gives 3, which is none of the three access modes.
  struct Case {
    int oflag;
    int error;  // 0: opens
    const char* after;
  } cases[] = {
      {_O_CREAT | _O_EXCL | _O_WRONLY, EEXIST, "abcdef"},
      {_O_CREAT | _O_WRONLY, 0, "abcdef"},
      {_O_TRUNC | _O_WRONLY, 0, ""},
      {_O_RDONLY | _O_TRUNC, EINVAL, "abcdef"},
      {_O_RDWR | 3, EINVAL, "abcdef"},
      {_O_TEXT | _O_BINARY, EINVAL, "abcdef"},
      {0x10000, EINVAL, "abcdef"},
  };
  for (const auto& c : cases) {
    // Written anew for every row, because the _O_TRUNC row empties the file.
    pel::testing::WriteFile(Disk("f.dat"), "abcdef");
    errno = 0;
    int f = _open("D:\\f.dat", c.oflag, _S_IREAD | _S_IWRITE);
    if (c.error) {
      EXPECT_EQ(f, -1) << std::hex << c.oflag;
      EXPECT_EQ(errno, c.error) << std::hex << c.oflag;
    } else {
      EXPECT_GE(f, 0) << std::hex << c.oflag;
      _close(f);
    }
    // Checked for refused opens too: _O_RDONLY | _O_TRUNC has to fail before it truncates
    // anything.
    EXPECT_EQ(ReadFile(Disk("f.dat")), c.after) << std::hex << c.oflag;
  }
  // The three failures below expect ENOENT, EINVAL and EACCES in turn, so a value left over from
  // the one before cannot pass.
  errno = 0;
  EXPECT_EQ(_open("D:\\missing\\f.dat", _O_RDONLY), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(_open(nullptr, _O_RDONLY), -1);
  EXPECT_EQ(errno, EINVAL);
  ASSERT_TRUE(CreateDirectoryA("D:\\dir", nullptr));
  EXPECT_EQ(_open("D:\\dir", _O_RDONLY), -1);
  EXPECT_EQ(errno, EACCES);
}

TEST_F(CrtTest, AppendReadOnlyModesAndWrongDirections) {
  int fd = _open("D:\\log.txt", _O_CREAT | _O_WRONLY | _O_APPEND, _S_IREAD | _S_IWRITE);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(_write(fd, "one ", 4), 4);
  // Append mode ignores this seek: the next write lands after "one " and not over it, which the
  // final "one two" shows.
  _lseek(fd, 0, SEEK_SET);
  EXPECT_EQ(_write(fd, "two", 3), 3);
  char c;
  EXPECT_EQ(_read(fd, &c, 1), -1);
  EXPECT_EQ(errno, EBADF);
  _close(fd);
  EXPECT_EQ(ReadFile(Disk("log.txt")), "one two");

  // Without _S_IWRITE the new file is read-only (the creating descriptor may still write).
  fd = _open("D:\\ro.txt", _O_CREAT | _O_WRONLY, _S_IREAD);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(_write(fd, "x", 1), 1);
  _close(fd);
  EXPECT_EQ(_open("D:\\ro.txt", _O_WRONLY), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(_access("D:\\ro.txt", _A_READ), 0);
  EXPECT_EQ(_access("D:\\ro.txt", _A_WRITE), -1);
  EXPECT_EQ(errno, EACCES);
  // Deleting follows the file's read-only state, as on Windows; plain Linux would look at the
  // folder's permissions instead.
  EXPECT_EQ(_unlink("D:\\ro.txt"), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(_access("D:\\missing", _A_EXISTS), -1);
  EXPECT_EQ(errno, ENOENT);
  // The file exists, so the refusal is about the mode value 1 itself.
  EXPECT_EQ(_access("D:\\log.txt", 1), -1);
  EXPECT_EQ(errno, EINVAL);

  fd = _open("D:\\log.txt", _O_RDONLY);
  EXPECT_EQ(_write(fd, "x", 1), -1);
  EXPECT_EQ(errno, EBADF);
  // Resizing through a read-only descriptor reports EACCES, where writing through it reports
  // EBADF.
  EXPECT_EQ(_chsize(fd, 0), -1);
  EXPECT_EQ(errno, EACCES);
  _close(fd);
  // Nothing may be opened between the first close and these checks, or the same number could be
  // handed out again and be valid.
  EXPECT_EQ(_close(fd), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(_read(fd, &c, 1), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST_F(CrtTest, SizePositionAndCommit) {
  int fd = _open("D:\\s.dat", _O_CREAT | _O_RDWR | _O_BINARY, _S_IREAD | _S_IWRITE);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(_write(fd, "12345", 5), 5);
  EXPECT_EQ(_chsize(fd, 8), 0);  // grows with zero bytes, the position stays
  EXPECT_EQ(_tell(fd), 5);
  EXPECT_EQ(_filelength(fd), 8);
  // The position was 5 and now lies beyond the end; the seek to SEEK_END below brings it back to
  // 2, where _eof answers 1.
  EXPECT_EQ(_chsize(fd, 2), 0);
  EXPECT_EQ(_filelength(fd), 2);
  EXPECT_EQ(_chsize(fd, -1), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(_lseek(fd, 0, SEEK_END), 2);
  EXPECT_EQ(_eof(fd), 1);
  EXPECT_EQ(_lseek(fd, -3, SEEK_SET), -1);
  EXPECT_EQ(_lseek(fd, 0, 9), -1);
  EXPECT_EQ(errno, EINVAL);
  // 6 << 30 is 6442450944, too large for 32 bits, so a truncated offset would show in the result.
  // Seeking alone does not lengthen the file, which is still "12" at the end.
  EXPECT_EQ(_lseeki64(fd, 6LL << 30, SEEK_SET), 6LL << 30);
  EXPECT_EQ(_commit(fd), 0);
  EXPECT_EQ(_close(fd), 0);
  EXPECT_EQ(ReadFile(Disk("s.dat")), "12");
  EXPECT_EQ(_commit(fd), -1);
}

TEST_F(CrtTest, TextModeTranslatesLineEndsAndStopsAtCtrlZ) {
  int fd = _open("D:\\t.txt", _O_CREAT | _O_WRONLY | _O_TEXT, _S_IREAD | _S_IWRITE);
  ASSERT_GE(fd, 0);
  // The count is in the caller's bytes: 4 are reported although 6 reach the disk.
  EXPECT_EQ(_write(fd, "a\nb\n", 4), 4);
  _close(fd);
  EXPECT_EQ(ReadFile(Disk("t.txt")), "a\r\nb\r\n");

  // Holds a CR LF pair, a lone CR that must survive, and a Ctrl-Z with data behind it. The \x1A
  // escape ends only because 'r' is no hex digit; a following letter from a to f would be taken
  // into it.
  pel::testing::WriteFile(Disk("t.txt"), "x\r\ny\rz\r\n\x1Arest");
  fd = _open("D:\\t.txt", _O_RDONLY | _O_TEXT);
  std::string text;
  char c;
  int n;
  // One byte at a time: every CR LF pair crosses a read boundary.
  while ((n = _read(fd, &c, 1)) > 0) text += c;
  EXPECT_EQ(n, 0);
  EXPECT_EQ(text, "x\ny\rz\n");
  EXPECT_EQ(_read(fd, &c, 1), 0);  // Ctrl-Z keeps ending the file
  _close(fd);
  fd = _open("D:\\t.txt", _O_RDONLY | _O_BINARY);
  char buf[32];
  // Binary mode hides nothing: 3 + 3 + 2 bytes of text, the Ctrl-Z and "rest" make 13.
  EXPECT_EQ(_read(fd, buf, sizeof buf), 13);
  _close(fd);
}

TEST_F(CrtTest, WritesFailWholeOnAFullDisk) {
  // Linux answers writes to /dev/full with ENOSPC, so no disk has to be filled.
  int fd = _open("/dev/full", _O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "/dev/full is not available";
  EXPECT_EQ(_write(fd, "abc", 3), -1);
  EXPECT_EQ(errno, ENOSPC);
  _close(fd);
}

TEST_F(CrtTest, PositionedTransfersLeaveThePositionAlone) {
  int fd = _open("D:\\p.dat", _O_CREAT | _O_RDWR | _O_BINARY, _S_IREAD | _S_IWRITE);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(_write(fd, "0123456789", 10), 10);
  // Parks the position at 3, away from every offset used below; _tell and the plain read of "34"
  // then prove it did not move.
  ASSERT_EQ(_lseek(fd, 3, SEEK_SET), 3);
  char buf[16] = {};
  EXPECT_EQ(_readat(fd, buf, 4, 5), 4);
  EXPECT_EQ(std::string(buf, 4), "5678");
  EXPECT_EQ(_readat(fd, buf, sizeof buf, 8), 2);  // short at the end
  EXPECT_EQ(_readat(fd, buf, 4, 10), 0);
  EXPECT_EQ(_writeat(fd, "ab", 2, 12), 2);  // past the end: the gap reads as zeros
  EXPECT_EQ(_tell(fd), 3);
  EXPECT_EQ(_read(fd, buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "34");
  // The length is explicit because the text contains NULs: 10 digits, 2 gap bytes at offsets 10
  // and 11, then "ab" make 14.
  EXPECT_EQ(ReadFile(Disk("p.dat")), std::string("0123456789\0\0ab", 14));
  errno = 0;
  EXPECT_EQ(_readat(fd, buf, 1, -1), -1);
  EXPECT_EQ(errno, EINVAL);
  _close(fd);

  // What the handle may not do, it may not do at an offset either.
  struct Case {
    int oflag;
    bool write;  // else a read
    int error;
  } cases[] = {
      {_O_RDONLY | _O_BINARY, true, EBADF},
      {_O_WRONLY | _O_BINARY, false, EBADF},
      {_O_RDWR | _O_TEXT, false, EINVAL},
      {_O_RDWR | _O_TEXT, true, EINVAL},
      {_O_WRONLY | _O_APPEND, true, EINVAL},
  };
  // Text mode is refused in both directions, as translated line ends make offsets differ from what
  // the caller sees. Append is refused since Linux sends even a positioned write on such a
  // descriptor to the end.
  for (const auto& c : cases) {
    fd = _open("D:\\p.dat", c.oflag);
    ASSERT_GE(fd, 0) << std::hex << c.oflag;
    errno = 0;
    int n = c.write ? _writeat(fd, "zz", 2, 0) : _readat(fd, buf, 2, 0);
    EXPECT_EQ(n, -1) << std::hex << c.oflag;
    EXPECT_EQ(errno, c.error) << std::hex << c.oflag;
    _close(fd);
  }
  // Every write row aimed "zz" at offset 0, so "01" shows that none of them got through.
  EXPECT_EQ(ReadFile(Disk("p.dat")).substr(0, 2), "01");
  EXPECT_EQ(_readat(fd, buf, 1, 0), -1);  // closed
  EXPECT_EQ(errno, EBADF);

  fd = _open("/dev/full", _O_WRONLY);
  if (fd >= 0) {
    EXPECT_EQ(_writeat(fd, "abc", 3, 0), -1);
    EXPECT_EQ(errno, ENOSPC);
    _close(fd);
  }
}

TEST_F(CrtTest, ShareFlagsOfSopen) {
  // Denies writing to later openers while it stays open. The reader is closed before the refusals
  // are checked, so they come from this descriptor alone.
  int holder = _sopen("D:\\sh.dat", _O_CREAT | _O_RDWR, _SH_DENYWR, _S_IREAD | _S_IWRITE);
  ASSERT_GE(holder, 0);
  int reader = _sopen("D:\\sh.dat", _O_RDONLY, _SH_DENYNO);
  EXPECT_GE(reader, 0);
  _close(reader);
  EXPECT_EQ(_open("D:\\sh.dat", _O_WRONLY), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(_unlink("D:\\sh.dat"), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(_sopen("D:\\sh.dat", _O_RDONLY, 0x99), -1);
  EXPECT_EQ(errno, EINVAL);
  _close(holder);
  // The same call that failed above works once the holder is gone.
  EXPECT_EQ(_unlink("D:\\sh.dat"), 0);

  int temp = _open("D:\\gone.tmp", _O_CREAT | _O_RDWR | _O_TEMPORARY, _S_IREAD | _S_IWRITE);
  ASSERT_GE(temp, 0);
  EXPECT_TRUE(Exists(Disk("gone.tmp")));
  _close(temp);
  EXPECT_FALSE(Exists(Disk("gone.tmp")));
}

TEST_F(CrtTest, StatReportsMsvcModes) {
  Make("D:\\f.txt", "12345");
  struct _stat st;
  ASSERT_EQ(_stat("D:\\f.txt", &st), 0);
  // 0x180 is _S_IREAD | _S_IWRITE for the owner; shifted right by 3 and 6 bits it gives 0x30 and
  // 0x6 for the other two.
  EXPECT_EQ(st.st_mode, _S_IFREG | 0x180 | 0x30 | 0x6);  // read and write for all three
  EXPECT_EQ(st.st_size, 5);
  // Drives count from A: as 0.
  EXPECT_EQ(st.st_dev, 3u);  // D:
  struct stat real;
  ASSERT_EQ(stat(Disk("f.txt").c_str(), &real), 0);
  EXPECT_EQ(st.st_mtime, real.st_mtime);
  ASSERT_TRUE(SetFileAttributesA("D:\\f.txt", FILE_ATTRIBUTE_READONLY));
  ASSERT_EQ(_stat("D:\\f.txt", &st), 0);
  EXPECT_EQ(st.st_mode & (_S_IWRITE | _S_IREAD), _S_IREAD);
  ASSERT_EQ(_mkdir("D:\\dir"), 0);
  EXPECT_EQ(_mkdir("D:\\dir"), -1);
  EXPECT_EQ(errno, EEXIST);
  ASSERT_EQ(_stat("D:\\dir", &st), 0);
  EXPECT_EQ(st.st_mode & _S_IFMT, _S_IFDIR);
  int fd = _open("D:\\f.txt", _O_RDONLY);
  ASSERT_EQ(_fstat(fd, &st), 0);
  EXPECT_EQ(st.st_size, 5);
  _close(fd);
  EXPECT_EQ(_stat("D:\\missing", &st), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(_stat(nullptr, &st), -1);
  EXPECT_EQ(errno, EINVAL);
  // Puts a file into the folder so that _rmdir has a reason to refuse.
  Make("D:\\dir\\x");
  EXPECT_EQ(_rmdir("D:\\dir"), -1);
  EXPECT_EQ(errno, ENOTEMPTY);
}

// The mapping's own look at a path answers attribute and status calls, except through a link.
TEST_F(CrtTest, AttributesAndStatusFollowLinks) {
  Make("D:\\f.txt", "1234567");
  ASSERT_EQ(_mkdir("D:\\dir"), 0);
  ASSERT_EQ(symlink(Disk("f.txt").c_str(), Disk("filelink").c_str()), 0);
  ASSERT_EQ(symlink(Disk("dir").c_str(), Disk("dirlink").c_str()), 0);
  // The target is never created, so following this link fails while the link itself exists.
  ASSERT_EQ(symlink(Disk("none").c_str(), Disk("dangling").c_str()), 0);
  struct _stat st;
  ASSERT_EQ(_stat("D:\\filelink", &st), 0);
  EXPECT_EQ(st.st_size, 7);
  EXPECT_EQ(st.st_mode & _S_IFMT, _S_IFREG);
  ASSERT_EQ(_stat("D:\\DIRLINK", &st), 0);  // found without case, then followed
  EXPECT_EQ(st.st_mode & _S_IFMT, _S_IFDIR);
  EXPECT_EQ(_stat("D:\\dangling", &st), -1);
  EXPECT_EQ(errno, ENOENT);
  ASSERT_EQ(_stat("D:\\F.TXT", &st), 0);
  EXPECT_EQ(st.st_size, 7);
  // Equality, not a bit test: the link must show its target's attributes with no extra flag.
  EXPECT_EQ(GetFileAttributesA("D:\\dirlink"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesA("D:\\dir"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesA("D:\\filelink"), GetFileAttributesA("D:\\f.txt"));
  EXPECT_NE(GetFileAttributesA("D:\\dangling"), INVALID_FILE_ATTRIBUTES);  // the link itself is there
  EXPECT_EQ(GetFileAttributesA("D:\\none"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(CrtTest, TempnamReservesAPrivateNameInTmp) {
  ASSERT_TRUE(CreateDirectoryA("D:\\tmp", nullptr));
  std::string saved = getenv("TMP") ? getenv("TMP") : "";
  // With TMP set to an existing folder, it wins over the folder argument; D:\elsewhere is never
  // created.
  setenv("TMP", "D:\\tmp", 1);
  char* a = _tempnam("D:\\elsewhere", "TMP");
  char* b = _tempnam(nullptr, "TMP");
  unsetenv("TMP");
  // TMP is unset here, so the folder argument decides.
  char* c = _tempnam("D:\\", "x");
  // Restored before the first check that can leave the test early, so later tests find the old
  // value.
  saved.empty() ? unsetenv("TMP") : setenv("TMP", saved.c_str(), 1);
  ASSERT_TRUE(a && b && c);
  // rfind with position 0 matches at the start only, which makes it a prefix test.
  EXPECT_EQ(std::string(a).rfind("D:\\tmp\\TMP", 0), 0u) << a;
  EXPECT_STRNE(a, b);
  EXPECT_EQ(std::string(c).rfind("D:\\x", 0), 0u) << c;
  for (char* name : {a, b, c}) {
    auto lx = pel::win32::ToLinuxPath(name);
    ASSERT_TRUE(lx);
    struct stat st;
    // The name is reserved by an actual file, private to its owner, which is why two calls cannot
    // return the same one.
    ASSERT_EQ(lstat(lx->c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The names are heap memory owned by the caller.
    free(name);
  }
}
