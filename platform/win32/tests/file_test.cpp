/*
 * Exercises a Win32 file API that works on Linux files: calls go in with drive paths such as
 * D:\f.txt, and the outcome is checked through the same API and from the Linux side, through Disk
 * paths, stat, statvfs or a pseudo terminal. Failures are judged by the return value and then by
 * GetLastError, which has to be read before another API call can replace it. Many tests are tables
 * of cases run by one loop, with a label that names the failing row. Within a test the steps share
 * files, handles and file positions, so their order matters and a later expectation often rests on
 * an earlier call.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/statvfs.h>
#include <termios.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "filetest.h"

using pel::testing::ReadFile;

// Adds two shortcuts to the drive fixture. Both are static, so the capture-less lambdas in the
// case tables can call Open without a test object.
class FileTest : public DriveD {
 protected:
  // Failure comes back as INVALID_HANDLE_VALUE, not null, and the caller closes the handle. The
  // default sharing lets several handles read and write one file at once, which the access and
  // lock tests need; it leaves out FILE_SHARE_DELETE, so the delete-on-close tests pass their own.
  static HANDLE Open(const char* path, DWORD access, DWORD disposition = OPEN_EXISTING,
                     DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE, DWORD flags = 0) {
    return CreateFileA(path, access, share, nullptr, disposition, flags, nullptr);
  }
  // Reads from the handle's current position, not from the start. The five-argument ReadFile is
  // the Win32 call; the one-argument form named in the using line takes a host path and returns
  // the contents.
  static std::string ReadAll(HANDLE h) {
    std::string out;
    // Smaller than some files may be, so the loop appends piece by piece. It stops at a successful
    // read of 0 bytes, and also at a failed read, returning what came before.
    char buf[100];
    DWORD got;
    while (::ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
    return out;
  }
};

// Runs the five dispositions with the file present and absent. For example, OPEN_ALWAYS on a
// present file must open it, keep "old" and still report ERROR_ALREADY_EXISTS.
TEST_F(FileTest, CreationDispositionsFollowWindows) {
  struct Case {
    DWORD disposition;
    // Whether the file is put there, holding "old", before the open.
    bool exists;
    bool opens;
    // Compared after successful opens too, because CREATE_ALWAYS and OPEN_ALWAYS tell through it
    // whether the file was already there.
    DWORD error;
    // Null means that no file may exist afterwards; an empty string means a file of zero length.
    const char* contentAfter;
  } cases[] = {
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << " exists " << c.exists);
    // Clears what the row before left behind. There may be nothing to delete, so the result is
    // ignored.
    DeleteFileA("D:\\f.txt");
    if (c.exists) pel::testing::WriteFile(Disk("f.txt"), "old");
    // No row expects this value, so a row with ERROR_SUCCESS proves that the open itself resets
    // the last error.
    SetLastError(12345);
    HANDLE h = Open("D:\\f.txt", GENERIC_WRITE, c.disposition);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (c.contentAfter)
      EXPECT_EQ(ReadFile(Disk("f.txt")), c.contentAfter);
    else
      EXPECT_FALSE(Exists(Disk("f.txt")));
  }
  // A missing folder on the way gives a different error from a missing file, whether the open
  // wants an existing file or a new one.
  EXPECT_EQ(Open("D:\\no\\f.txt", GENERIC_READ), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(Open("D:\\no\\f.txt", GENERIC_WRITE, CREATE_NEW), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  // Folders open only with backup semantics.
  ASSERT_TRUE(CreateDirectoryA("D:\\dir", nullptr));
  EXPECT_EQ(Open("D:\\dir", GENERIC_READ), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The same folder opens even for writing once the backup flag is given, and its handle counts as
  // a disk file.
  HANDLE dir = Open("D:\\dir", GENERIC_WRITE, OPEN_EXISTING, FILE_SHARE_READ, FILE_FLAG_BACKUP_SEMANTICS);
  ASSERT_NE(dir, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileType(dir), static_cast<DWORD>(FILE_TYPE_DISK));
  CloseHandle(dir);
}

// An open of a file that must exist finds it in any case of its names, the one written as named
// where two differ only in case, and answers a missing file or folder as a missing one.
TEST_F(FileTest, OpensOfExistingFilesFindTheirNamesInAnyCase) {
  ASSERT_TRUE(CreateDirectoryA("D:\\Dir", nullptr));
  // This and the next file differ only in case and must exist side by side, so the host file
  // system has to be case sensitive. Other.txt has no such twin, so its paths can be matched only
  // by ignoring case.
  pel::testing::WriteFile(Disk("Dir/Name.txt"), "mixed");
  pel::testing::WriteFile(Disk("Dir/NAME.TXT"), "upper");
  pel::testing::WriteFile(Disk("Dir/Other.txt"), "other");
  struct Case {
    const char* path;
    const char* content;  // null: not found
    // Compared only when the open fails; the 0 in the found rows is not checked.
    DWORD error;
  } cases[] = {
      {"D:\\Dir\\Name.txt", "mixed", 0},
      {"D:\\Dir\\NAME.TXT", "upper", 0},
      {"D:\\dir\\other.TXT", "other", 0},
      {"D:\\DIR\\Other.txt", "other", 0},
      {"D:\\Dir\\missing.txt", nullptr, ERROR_FILE_NOT_FOUND},
      {"D:\\nodir\\Other.txt", nullptr, ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    SetLastError(0);
    HANDLE h = Open(c.path, GENERIC_READ);
    // Has to stop the test on a mismatch: the code below passes c.content to strlen, which must
    // not get a null.
    ASSERT_EQ(h != INVALID_HANDLE_VALUE, c.content != nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), c.error);
    } else {
      EXPECT_EQ(ReadAll(h), c.content);
      CloseHandle(h);
    }
    // The C runtime open must find the same files. It reports a missing file and a missing folder
    // alike as ENOENT, where CreateFileA tells them apart.
    int fd = _sopen(c.path, _O_RDONLY | _O_BINARY, _SH_DENYNO, 0);
    EXPECT_EQ(fd >= 0, c.content != nullptr);
    if (fd >= 0) {
      // Zero-filled and read one byte short of its size, so the text stays terminated for the
      // string comparison.
      char buf[16] = {};
      EXPECT_EQ(_read(fd, buf, sizeof buf - 1), static_cast<int>(std::strlen(c.content)));
      EXPECT_STREQ(buf, c.content);
      _close(fd);
    } else {
      EXPECT_EQ(errno, ENOENT);
    }
  }
  // Truncation and delete on close reach the file found, not a name made beside it.
  HANDLE t = Open("D:\\dir\\OTHER.txt", GENERIC_WRITE, TRUNCATE_EXISTING);
  ASSERT_NE(t, INVALID_HANDLE_VALUE);
  CloseHandle(t);
  EXPECT_EQ(ReadFile(Disk("Dir/Other.txt")), "");
  // Asks for DELETE access and shares deletion, and names the file in a case that differs from the
  // one on disk.
  HANDLE d = Open("D:\\DIR\\other.TXT", GENERIC_READ | DELETE, OPEN_EXISTING,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_NE(d, INVALID_HANDLE_VALUE);
  CloseHandle(d);
  EXPECT_FALSE(Exists(Disk("Dir/Other.txt")));
  // The spelling used for the open must not have turned into a second file.
  EXPECT_FALSE(Exists(Disk("Dir/other.TXT")));
  EXPECT_EQ(ReadFile(Disk("Dir/Name.txt")), "mixed");
}

// Takes one handle through a chain of reads, writes and seeks. Every step starts from the position
// and size the step before left, so none can be moved or dropped alone.
TEST_F(FileTest, ReadsWritesPositionsAndSizes) {
  HANDLE h = Open("D:\\data.bin", GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  // The write left the pointer at 11, so it has to go back before the text can be read.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), 0u);
  char buf[32];
  ASSERT_TRUE(::ReadFile(h, buf, 5, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "hello");
  ASSERT_TRUE(::ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), " world");
  ASSERT_TRUE(::ReadFile(h, buf, sizeof buf, &n, nullptr));  // the end: success with 0 bytes
  EXPECT_EQ(n, 0u);

  // The file has 11 bytes, so 3 before the end is 8; the cut that follows leaves "hello wo".
  EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_END), 8u);
  ASSERT_TRUE(SetEndOfFile(h));
  // Starts non-zero to show that the call really stores the high half.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(h, &high), 8u);
  EXPECT_EQ(high, 0u);
  // 8 + 4 = 12 lies past the end. The move alone does not grow the file; SetEndOfFile does.
  EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_CURRENT), 12u);
  ASSERT_TRUE(SetEndOfFile(h));  // extends with zero bytes
  // The length is given because the text holds zero bytes; without it the string would end at
  // "hello wo".
  EXPECT_EQ(ReadFile(Disk("data.bin")), std::string("hello wo\0\0\0\0", 12));

  // One byte more than the 12 the file has, so the target would be -1.
  EXPECT_EQ(SetFilePointer(h, -13, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  // 7 is none of the three move methods.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // 5 GiB through the high part, then read back as 64 bits.
  LONG hi = 1;
  // The high part counts units of 4 GiB: 1 * 4 GiB + 0x40000000 (1 GiB) = 5 GiB. The call returns
  // the low half and puts the high half back in hi.
  EXPECT_EQ(SetFilePointer(h, 0x40000000, &hi, FILE_BEGIN), 0x40000000u);
  // With a high part, the value that marks failure can also be a valid low half, so the last error
  // decides. It still held ERROR_INVALID_PARAMETER from the call above, so the seek must have
  // reset it.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(hi, 1);
  LARGE_INTEGER zero{}, now{};
  ASSERT_TRUE(SetFilePointerEx(h, zero, &now, FILE_CURRENT));
  EXPECT_EQ(now.QuadPart, 5LL << 30);
  LARGE_INTEGER size{};
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  // Seeking to 5 GiB has not changed the size.
  EXPECT_EQ(size.QuadPart, 12);

  // Positional transfers through OVERLAPPED offsets move the file pointer after them.
  OVERLAPPED at{};
  at.Offset = 2;
  // Replaces bytes 2 and 3, turning "hello wo" into "heLLo wo", although the pointer stood at 5
  // GiB.
  ASSERT_TRUE(WriteFile(h, "LL", 2, &n, &at));
  at.Offset = 0;
  ASSERT_TRUE(::ReadFile(h, buf, 5, &n, &at));
  EXPECT_EQ(std::string(buf, n), "heLLo");
  // The read of 5 bytes at offset 0 ended at 5, and the pointer followed it.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 5u);
  at.Offset = 100;
  // Beyond the end, a read with an OVERLAPPED offset fails with ERROR_HANDLE_EOF, while the plain
  // read at the end above succeeded with 0 bytes.
  EXPECT_FALSE(::ReadFile(h, buf, 5, &n, &at));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HANDLE_EOF));
  CloseHandle(h);

  // Append-only access writes at the end whatever the pointer says.
  h = Open("D:\\data.bin", FILE_APPEND_DATA);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Tries to make the next write land on the first byte; the "!" must still come out as byte 13,
  // after the 12 already there.
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  ASSERT_TRUE(WriteFile(h, "!", 1, &n, nullptr));
  CloseHandle(h);
  EXPECT_EQ(ReadFile(Disk("data.bin")), std::string("heLLo wo\0\0\0\0!", 13));
}

// ReadAt and WriteAt leave the position alone, so two threads may share a handle.
TEST_F(FileTest, ReadAtAndWriteAtKeepThePosition) {
  Make("D:\\at.bin", "0123456789");
  HANDLE h = Open("D:\\at.bin", GENERIC_READ | GENERIC_WRITE);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // A position that none of the calls below would leave behind by chance; it is compared again
  // after them.
  ASSERT_EQ(SetFilePointer(h, 3, nullptr, FILE_BEGIN), 3u);
  char buf[8] = {};
  // The file has 10 bytes, so only 4 remain from offset 6 although 8 are asked for.
  EXPECT_EQ(pel::win32::ReadAt(h, 6, buf, sizeof buf), 4);  // fewer at the end
  EXPECT_EQ(std::string(buf, 4), "6789");
  // Starting past the end is not an error and gives 0; failure is a negative result, as the table
  // below uses it.
  EXPECT_EQ(pel::win32::ReadAt(h, 50, buf, sizeof buf), 0);
  // Bytes 10 and 11 become zeros and "xy" lands at 12 and 13, so the file ends up 14 bytes long.
  EXPECT_TRUE(pel::win32::WriteAt(h, 12, "xy", 2));  // past the end: the gap is zeros
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 3u);
  CloseHandle(h);
  EXPECT_EQ(ReadFile(Disk("at.bin")), std::string("0123456789\0\0xy", 14));

  HANDLE r = Open("D:\\at.bin", GENERIC_READ), w = Open("D:\\at.bin", GENERIC_WRITE);
  struct {
    const char* what;
    // Returns true if the call went through, so every row must give false. The ReadAt rows turn
    // its count into that with >= 0.
    std::function<bool()> call;
    DWORD error;
  } refused[] = {
      {"write on a read handle", [&] { return pel::win32::WriteAt(r, 0, "z", 1); }, ERROR_ACCESS_DENIED},
      {"read on a write handle", [&] { return pel::win32::ReadAt(w, 0, buf, 1) >= 0; }, ERROR_ACCESS_DENIED},
      {"negative offset", [&] { return pel::win32::ReadAt(r, -1, buf, 1) >= 0; }, ERROR_INVALID_PARAMETER},
      {"no buffer", [&] { return pel::win32::WriteAt(w, 0, nullptr, 1); }, ERROR_INVALID_PARAMETER},
      {"not a file", [&] { return pel::win32::ReadAt(nullptr, 0, buf, 1) >= 0; }, ERROR_INVALID_HANDLE},
  };
  for (auto& c : refused) {
    // Cleared so that a code left by the row before cannot pass for this one's.
    SetLastError(0);
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  CloseHandle(r);
  CloseHandle(w);
  // The Linux device /dev/full refuses writes for lack of space. Where it cannot be opened, this
  // part is left out.
  HANDLE full = Open("/dev/full", GENERIC_WRITE);
  if (full != INVALID_HANDLE_VALUE) {
    EXPECT_FALSE(pel::win32::WriteAt(full, 4096, "x", 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    CloseHandle(full);
  }
}

// Access is checked per handle: both handles are open on the same file at once, yet each is held
// to the rights it was opened with.
TEST_F(FileTest, HandlesOnlyDoWhatTheirAccessAllows) {
  Make("D:\\f.txt", "abc");
  HANDLE r = Open("D:\\f.txt", GENERIC_READ);
  HANDLE w = Open("D:\\f.txt", GENERIC_WRITE);
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  ASSERT_NE(w, INVALID_HANDLE_VALUE);
  char buf[4];
  DWORD n;
  // Not zero, because an all-zero time asks for no change and would not test the refusal.
  FILETIME ft{1, 1};
  struct {
    const char* what;
    std::function<BOOL()> call;
  } denied[] = {
      {"read on a write handle", [&] { return ::ReadFile(w, buf, 3, &n, nullptr); }},
      {"write on a read handle", [&] { return WriteFile(r, "x", 1, &n, nullptr); }},
      {"truncate on a read handle", [&] { return SetEndOfFile(r); }},
      {"flush on a read handle", [&] { return FlushFileBuffers(r); }},
      {"times on a read handle", [&] { return SetFileTime(r, nullptr, nullptr, &ft); }},
  };
  for (auto& d : denied) {
    EXPECT_FALSE(d.call()) << d.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << d.what;
  }
  // Truncating needs write access. Asking for it with read access alone is a bad argument, not a
  // denied one.
  EXPECT_EQ(Open("D:\\f.txt", GENERIC_READ, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  CloseHandle(r);
  CloseHandle(w);
  // None of the refused calls may have changed the file.
  EXPECT_EQ(ReadFile(Disk("f.txt")), "abc");
}

TEST_F(FileTest, AFullDiskFailsTheWriteInsteadOfShorteningIt) {
  HANDLE h = Open("/dev/full", GENERIC_WRITE);
  if (h == INVALID_HANDLE_VALUE) GTEST_SKIP() << "/dev/full is not available";
  // Large enough that a write done in pieces would show if it reported only part of the data.
  std::string block(100000, 'x');
  // Starts at a value that cannot be the right answer, so the 0 expected below must have been
  // stored by the failing call.
  DWORD n = 123;
  EXPECT_FALSE(WriteFile(h, block.data(), static_cast<DWORD>(block.size()), &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(n, 0u);
  OVERLAPPED at{};  // the same at an offset
  at.Offset = 4096;
  EXPECT_FALSE(WriteFile(h, block.data(), static_cast<DWORD>(block.size()), &n, &at));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(n, 0u);
  CloseHandle(h);
}

// Follows the read-only attribute through its effects: calls that would change the file are
// refused, reading still works, and clearing the attribute makes deletion possible again.
TEST_F(FileTest, ReadOnlyAndHiddenAttributes) {
  Make("D:\\ro.txt", "keep");
  ASSERT_TRUE(SetFileAttributesA("D:\\ro.txt", FILE_ATTRIBUTE_READONLY));
  // The archive bit is reported for ordinary files without being set, so the exact value has both
  // bits.
  EXPECT_EQ(GetFileAttributesA("D:\\ro.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  struct stat st;
  ASSERT_EQ(stat(Disk("ro.txt").c_str(), &st), 0);
  // Read-only is kept in the Linux mode: the write bits of owner, group and others are all off.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  Make("D:\\other.txt", "other");
  struct {
    const char* what;
    // True means the call went through, which no row may do. Both the replacing move and the
    // overwriting copy must respect the attribute of their target.
    std::function<bool()> call;
  } refused[] = {
      {"open for writing", [] { return Open("D:\\ro.txt", GENERIC_WRITE) != INVALID_HANDLE_VALUE; }},
      {"create always", [] { return Open("D:\\ro.txt", GENERIC_READ, CREATE_ALWAYS) != INVALID_HANDLE_VALUE; }},
      {"delete", [] { return DeleteFileA("D:\\ro.txt") != FALSE; }},
      {"replace", [] { return MoveFileExA("D:\\other.txt", "D:\\ro.txt", MOVEFILE_REPLACE_EXISTING) != FALSE; }},
      {"copy over", [] { return CopyFileA("D:\\other.txt", "D:\\ro.txt", FALSE) != FALSE; }},
  };
  for (auto& r : refused) {
    EXPECT_FALSE(r.call()) << r.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << r.what;
  }
  EXPECT_EQ(ReadFile(Disk("ro.txt")), "keep");
  HANDLE h = Open("D:\\ro.txt", GENERIC_READ);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // FILE_ATTRIBUTE_NORMAL stands for no attributes, so setting it takes read-only away; the
  // archive bit is still reported.
  ASSERT_TRUE(SetFileAttributesA("D:\\ro.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesA("D:\\ro.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_TRUE(DeleteFileA("D:\\ro.txt"));

  // A new file created read-only can still be written through the handle that made it.
  h = Open("D:\\new-ro.txt", GENERIC_WRITE, CREATE_NEW, 0, FILE_ATTRIBUTE_READONLY);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n;
  EXPECT_TRUE(WriteFile(h, "x", 1, &n, nullptr));
  CloseHandle(h);
  EXPECT_TRUE(GetFileAttributesA("D:\\new-ro.txt") & FILE_ATTRIBUTE_READONLY);

  // A name that starts with a dot counts as hidden without any attribute being set.
  Make("D:\\.profile");
  EXPECT_TRUE(GetFileAttributesA("D:\\.profile") & FILE_ATTRIBUTE_HIDDEN);
  ASSERT_TRUE(CreateDirectoryA("D:\\dir", nullptr));
  EXPECT_EQ(GetFileAttributesA("D:\\dir"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  // A missing last name is a missing file; a missing folder before it is a missing path.
  EXPECT_EQ(GetFileAttributesA("D:\\missing"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesA("D:\\missing\\x"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(FileTest, FileTimesAreTheLinuxTimes) {
  Make("D:\\t.txt", "x");
  HANDLE h = Open("D:\\t.txt", GENERIC_WRITE);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // 1970-01-02 00:00:00 UTC: the Unix epoch as a FILETIME plus one day.
  ULONGLONG oneDayAfterEpoch = 0x019DB1DED53E8000ULL + 864000000000ULL;
  // A FILETIME counts 100 ns steps, so one day is 86400 * 10,000,000 = 864000000000. The 64-bit
  // sum is split into its low and high halves.
  FILETIME write{static_cast<DWORD>(oneDayAfterEpoch), static_cast<DWORD>(oneDayAfterEpoch >> 32)};
  // All zeros means that this time is to be left as it is, just like a null pointer.
  FILETIME keep{0, 0};
  ASSERT_TRUE(SetFileTime(h, nullptr, &keep, &write));
  FILETIME created{}, accessed{}, written{};
  ASSERT_TRUE(GetFileTime(h, &created, &accessed, &written));
  EXPECT_EQ(written.dwLowDateTime, write.dwLowDateTime);
  EXPECT_EQ(written.dwHighDateTime, write.dwHighDateTime);
  CloseHandle(h);
  struct stat st;
  ASSERT_EQ(stat(Disk("t.txt").c_str(), &st), 0);
  // One day after the Unix epoch, in seconds.
  EXPECT_EQ(st.st_mtime, 86400);
  EXPECT_NE(st.st_atime, 86400);  // the all-zero access time left it alone
}

// Starts with two files and renames, replaces and copies them step by step; from the rename to
// B.TXT on, that file is the source for most of what follows.
TEST_F(FileTest, MoveAndCopyFollowWindows) {
  Make("D:\\a.txt", "A");
  Make("D:\\b.txt", "B");
  // Without the replace flag an existing target stops the move, and both files stay for the next
  // attempts.
  EXPECT_FALSE(MoveFileExA("D:\\a.txt", "D:\\b.txt", 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(MoveFileExA("D:\\a.txt", "D:\\B.TXT", 0));  // the target resolves without case
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  ASSERT_TRUE(MoveFileExA("D:\\a.txt", "D:\\b.txt", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  EXPECT_FALSE(Exists(Disk("a.txt")));
  EXPECT_EQ(ReadFile(Disk("b.txt")), "A");
  // The target finds the source itself when case is ignored, so it must not count as an existing
  // file here, although no replace flag is given.
  ASSERT_TRUE(MoveFileA("D:\\b.txt", "D:\\B.TXT"));  // a change of case only
  EXPECT_TRUE(Exists(Disk("B.TXT")));
  EXPECT_FALSE(Exists(Disk("b.txt")));

  EXPECT_FALSE(MoveFileA("D:\\missing", "D:\\x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(MoveFileA("D:\\B.TXT", "D:\\no\\x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // Refused outright, so B.TXT is still there for the steps below.
  EXPECT_FALSE(MoveFileExA("D:\\B.TXT", "D:\\x", MOVEFILE_DELAY_UNTIL_REBOOT));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));

  ASSERT_TRUE(CreateDirectoryA("D:\\dir", nullptr));
  Make("D:\\dir\\in.txt", "in");
  ASSERT_TRUE(MoveFileA("D:\\dir", "D:\\moved"));
  EXPECT_EQ(ReadFile(Disk("moved/in.txt")), "in");
  ASSERT_TRUE(CreateDirectoryA("D:\\dir2", nullptr));
  // The replace flag covers files only; a folder as target is refused.
  EXPECT_FALSE(MoveFileExA("D:\\B.TXT", "D:\\dir2", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  // Copies keep the contents, the last write time and the read-only attribute.
  HANDLE h = Open("D:\\B.TXT", GENERIC_WRITE);
  // The low half comes first. Together they are 0x019DB1DED53E8000, the Unix epoch, so the copy
  // must show st_mtime 0.
  FILETIME old{0xD53E8000, 0x019DB1DE};
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &old));
  CloseHandle(h);
  // Set after the time, because a read-only file could no longer be opened for writing.
  ASSERT_TRUE(SetFileAttributesA("D:\\B.TXT", FILE_ATTRIBUTE_READONLY));
  // The last argument TRUE means fail if the target exists; c.txt does not exist yet.
  ASSERT_TRUE(CopyFileA("D:\\B.TXT", "D:\\c.txt", TRUE));
  EXPECT_EQ(ReadFile(Disk("c.txt")), "A");
  struct stat st;
  ASSERT_EQ(stat(Disk("c.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 0);
  EXPECT_TRUE(GetFileAttributesA("D:\\c.txt") & FILE_ATTRIBUTE_READONLY);
  // The copy took over read-only, which has to go before new contents can be written.
  ASSERT_TRUE(SetFileAttributesA("D:\\c.txt", FILE_ATTRIBUTE_NORMAL));
  Make("D:\\c.txt", "other");
  EXPECT_FALSE(CopyFileA("D:\\B.TXT", "D:\\c.txt", TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(ReadFile(Disk("c.txt")), "other");
  // Cleared so that the copy onto itself is refused for being the same file and not for a
  // read-only target.
  ASSERT_TRUE(SetFileAttributesA("D:\\B.TXT", FILE_ATTRIBUTE_NORMAL));
  EXPECT_FALSE(CopyFileA("D:\\B.TXT", "D:\\b.txt", FALSE));  // onto itself
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(ReadFile(Disk("B.TXT")), "A");
  // Folders are not copied.
  EXPECT_FALSE(CopyFileA("D:\\moved", "D:\\copy", FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(FileTest, MovesAcrossFileSystemsCopyOnlyWhenAllowed) {
  struct stat a, b;
  // Equal device numbers mean one file system, where a plain rename would work and nothing here
  // would be tested.
  if (stat("/dev/shm", &a) != 0 || stat(Root().c_str(), &b) != 0 || a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  // Has to be a writable array, since mkdtemp puts the chosen name over the X characters.
  char templ[] = "/dev/shm/pel-files-XXXXXX";
  ASSERT_TRUE(mkdtemp(templ));
  ASSERT_TRUE(pel::win32::SetDriveFolder('S', templ));
  Make("D:\\x.txt", "x");
  // With no flags a move may only rename, and that is impossible between file systems. The file
  // stays for the next call.
  EXPECT_FALSE(MoveFileExA("D:\\x.txt", "S:\\x.txt", 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SAME_DEVICE));
  // MoveFileA has no flags and may copy, then remove the source.
  EXPECT_TRUE(MoveFileA("D:\\x.txt", "S:\\x.txt"));
  EXPECT_FALSE(Exists(Disk("x.txt")));
  EXPECT_EQ(ReadFile(std::string(templ) + "/x.txt"), "x");
  // The file goes first, because rmdir removes only empty folders.
  unlink((std::string(templ) + "/x.txt").c_str());
  rmdir(templ);
}

// The rows depend on the folder and its one file made here: it is what makes the folder non-empty,
// and it also serves as the file that RemoveDirectoryA must refuse.
TEST_F(FileTest, FolderErrors) {
  ASSERT_TRUE(CreateDirectoryA("D:\\dir", nullptr));
  Make("D:\\dir\\f.txt");
  struct {
    const char* what;
    std::function<BOOL()> call;
    DWORD error;
  } cases[] = {
      {"create existing", [] { return CreateDirectoryA("D:\\DIR", nullptr); }, ERROR_ALREADY_EXISTS},
      {"create below missing", [] { return CreateDirectoryA("D:\\no\\dir", nullptr); }, ERROR_PATH_NOT_FOUND},
      {"create too long", [] { return CreateDirectoryA(("D:\\" + std::string(246, 'x')).c_str(), nullptr); },
       ERROR_FILENAME_EXCED_RANGE},
      {"remove non-empty", [] { return RemoveDirectoryA("D:\\dir"); }, ERROR_DIR_NOT_EMPTY},
      {"remove a file", [] { return RemoveDirectoryA("D:\\dir\\f.txt"); }, ERROR_DIRECTORY},
      {"remove missing", [] { return RemoveDirectoryA("D:\\gone"); }, ERROR_FILE_NOT_FOUND},
      {"delete a folder", [] { return DeleteFileA("D:\\dir"); }, ERROR_ACCESS_DENIED},
      {"delete missing", [] { return DeleteFileA("D:\\dir\\gone"); }, ERROR_FILE_NOT_FOUND},
  };
  for (auto& c : cases) {
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  // Shows the limit from the other side: with "D:\" this path has 3 + 245 = 248 characters and
  // passes, while the row above with 249 fails.
  EXPECT_TRUE(CreateDirectoryA(("D:\\" + std::string(245, 'x')).c_str(), nullptr));
  // The folder can be removed only once its file is gone.
  EXPECT_TRUE(DeleteFileA("D:\\dir\\f.txt"));
  EXPECT_TRUE(RemoveDirectoryA("D:\\dir"));
  EXPECT_FALSE(Exists(Disk("dir")));
}

TEST_F(FileTest, TemporaryFileNamesAreCreatedExclusivelyAndPrivately) {
  char first[MAX_PATH], second[MAX_PATH];
  // The number 0 asks the call to choose one, create the file and return the number.
  UINT n1 = GetTempFileNameA("D:\\", "pel", 0, first);
  // The folder comes without its backslash, which the result must have. The prefix has five
  // characters and is cut to three, counted as characters and not as bytes.
  UINT n2 = GetTempFileNameA("D:", "日本語です", 0, second);
  ASSERT_NE(n1, 0u);
  ASSERT_NE(n2, 0u);
  char expected[MAX_PATH];
  // The number in the name is the one returned, as at least four hexadecimal digits.
  snprintf(expected, sizeof expected, "D:\\pel%04X.TMP", n1);
  EXPECT_STREQ(first, expected);
  snprintf(expected, sizeof expected, "D:\\日本語%04X.TMP", n2);
  EXPECT_STREQ(second, expected);
  for (const char* name : {first, second}) {
    auto lx = pel::win32::ToLinuxPath(name);
    ASSERT_TRUE(lx);
    struct stat st;
    ASSERT_EQ(stat(lx->c_str(), &st), 0) << name;
    // Only the owner may read or write the file, and nobody may execute it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
  }
  // With a number given, the call only builds the name: 0x1234 is returned as it is and no file
  // appears.
  EXPECT_EQ(GetTempFileNameA("D:\\", "pel", 0x1234, first), 0x1234u);
  EXPECT_STREQ(first, "D:\\pel1234.TMP");
  EXPECT_FALSE(Exists(Disk("pel1234.TMP")));
  // The folder must exist; otherwise the result is 0.
  EXPECT_EQ(GetTempFileNameA("D:\\missing", "pel", 0, first), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST_F(FileTest, FreeSpaceIsTheFileSystemsOwn) {
  ULARGE_INTEGER avail{}, total{}, free{};
  ASSERT_TRUE(GetDiskFreeSpaceExA("D:\\", &avail, &total, &free));
  struct statvfs vfs;
  ASSERT_EQ(statvfs(Root().c_str(), &vfs), 0);
  // f_blocks counts units of f_frsize, so the product is the size in bytes. The total is compared
  // exactly because it does not shift with other disk use, as free space does.
  EXPECT_EQ(total.QuadPart, static_cast<ULONGLONG>(vfs.f_blocks) * vfs.f_frsize);
  // Space open to the caller may be less than what is free, because file systems can hold some
  // back.
  EXPECT_LE(avail.QuadPart, free.QuadPart);
  EXPECT_GT(free.QuadPart, 0u);
  DWORD sectors, bytes, freeClusters, clusters;
  ASSERT_TRUE(GetDiskFreeSpaceA("D:\\", &sectors, &bytes, &freeClusters, &clusters));
  EXPECT_EQ(bytes, 512u);
  EXPECT_GT(clusters, 0u);
  // The folder asked about must exist, and the last two results may be null.
  EXPECT_FALSE(GetDiskFreeSpaceExA("D:\\missing", &avail, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  Make("D:\\f.txt");
  // A path that exists but is a file gets a different error from a missing one.
  EXPECT_FALSE(GetDiskFreeSpaceExA("D:\\f.txt", &avail, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

// First feeds unusable handles to the handle calls, then bad pointers, values and paths to the
// rest. Each row must both fail and set the expected code.
TEST_F(FileTest, BadArgumentsGiveWin32ErrorsNotCrashes) {
  Make("D:\\f.txt", "abc");
  HANDLE file = Open("D:\\f.txt", GENERIC_READ);
  WIN32_FIND_DATAA fd;
  // A live handle of another kind: it is valid for the find calls but must be refused by the file
  // calls below.
  HANDLE find = FindFirstFileA("D:\\*", &fd);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  char buf[MAX_PATH];
  DWORD n;
  // With the drive prefix this has 3 + MAX_PATH characters, which is over the limit in any case.
  // It must outlive longName, which points into it.
  std::string tooLong = "D:\\" + std::string(MAX_PATH, 'x');
  const char* longName = tooLong.c_str();
  // Null, the failure value, a number that was not handed out here, and the find handle.
  for (HANDLE bad : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, ULongToHandle(0x1234), find}) {
    struct {
      const char* what;
      // Hides how each call signals failure, be it FALSE, INVALID_SET_FILE_POINTER,
      // INVALID_FILE_SIZE or FILE_TYPE_UNKNOWN; true means it failed.
      std::function<bool()> failed;
    } calls[] = {
        {"ReadFile", [&] { return !::ReadFile(bad, buf, 1, &n, nullptr); }},
        {"WriteFile", [&] { return !WriteFile(bad, buf, 1, &n, nullptr); }},
        {"SetFilePointer", [&] { return SetFilePointer(bad, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER; }},
        {"GetFileSize", [&] { return GetFileSize(bad, nullptr) == INVALID_FILE_SIZE; }},
        {"GetFileType", [&] { return GetFileType(bad) == FILE_TYPE_UNKNOWN; }},
        {"SetEndOfFile", [&] { return !SetEndOfFile(bad); }},
        {"FlushFileBuffers", [&] { return !FlushFileBuffers(bad); }},
        {"GetFileTime", [&] { return !GetFileTime(bad, nullptr, nullptr, nullptr); }},
        {"LockFile", [&] { return !LockFile(bad, 0, 0, 1, 0); }},
    };
    for (auto& c : calls) {
      // Each code must come from its own call, since neighbouring rows expect the same one.
      SetLastError(0);
      EXPECT_TRUE(c.failed()) << c.what;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << c.what;
    }
  }
  // The reverse mix-up, a file handle given to the find calls. FindClose must refuse it and leave
  // it open, because the rows below still use it.
  EXPECT_FALSE(FindNextFileA(file, &fd));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(FindClose(file));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  struct {
    const char* what;
    std::function<bool()> failed;
    DWORD error;
  } calls[] = {
      {"CreateFileA null", [] { return Open(nullptr, GENERIC_READ) == INVALID_HANDLE_VALUE; }, ERROR_INVALID_PARAMETER},
      {"CreateFileA disposition 0", [] { return Open("D:\\f.txt", GENERIC_READ, 0) == INVALID_HANDLE_VALUE; },
       ERROR_INVALID_PARAMETER},
      {"CreateFileA share bit 8", [] { return Open("D:\\f.txt", GENERIC_READ, OPEN_EXISTING, 8) == INVALID_HANDLE_VALUE; },
       ERROR_INVALID_PARAMETER},
      {"ReadFile null buffer", [&] { return !::ReadFile(file, nullptr, 10, &n, nullptr); }, ERROR_INVALID_PARAMETER},
      {"ReadFile null count", [&] { return !::ReadFile(file, buf, 10, nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
      {"DeleteFileA null", [] { return !DeleteFileA(nullptr); }, ERROR_INVALID_PARAMETER},
      {"MoveFileExA null", [] { return !MoveFileExA(nullptr, "D:\\x", 0); }, ERROR_INVALID_PARAMETER},
      {"CopyFileA null", [] { return !CopyFileA("D:\\f.txt", nullptr, FALSE); }, ERROR_INVALID_PARAMETER},
      {"CreateDirectoryA null", [] { return !CreateDirectoryA(nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
      {"RemoveDirectoryA null", [] { return !RemoveDirectoryA(nullptr); }, ERROR_INVALID_PARAMETER},
      {"GetFileAttributesA null", [] { return GetFileAttributesA(nullptr) == INVALID_FILE_ATTRIBUTES; },
       ERROR_INVALID_PARAMETER},
      {"SetFileAttributesA null", [] { return !SetFileAttributesA(nullptr, 0); }, ERROR_INVALID_PARAMETER},
      {"FindFirstFileA null", [&] { return FindFirstFileA(nullptr, &fd) == INVALID_HANDLE_VALUE; },
       ERROR_INVALID_PARAMETER},
      {"FindFirstFileA no data", [] { return FindFirstFileA("D:\\*", nullptr) == INVALID_HANDLE_VALUE; },
       ERROR_INVALID_PARAMETER},
      {"GetTempFileNameA null", [] { return GetTempFileNameA(nullptr, "x", 0, nullptr) == 0; }, ERROR_INVALID_PARAMETER},
      {"GetFileSizeEx null", [&] { return !GetFileSizeEx(file, nullptr); }, ERROR_INVALID_PARAMETER},
      {"LockFileEx null", [&] { return !LockFileEx(file, 0, 0, 1, 0, nullptr); }, ERROR_INVALID_PARAMETER},
      {"GetStdHandle 5", [] { return GetStdHandle(5) == INVALID_HANDLE_VALUE; }, ERROR_INVALID_HANDLE},
      {"CreateFileA long", [&] { return Open(longName, GENERIC_READ) == INVALID_HANDLE_VALUE; },
       ERROR_FILENAME_EXCED_RANGE},
      {"DeleteFileA long", [&] { return !DeleteFileA(longName); }, ERROR_FILENAME_EXCED_RANGE},
      {"MoveFileA long", [&] { return !MoveFileA("D:\\f.txt", longName); }, ERROR_FILENAME_EXCED_RANGE},
      {"GetFileAttributesA long", [&] { return GetFileAttributesA(longName) == INVALID_FILE_ATTRIBUTES; },
       ERROR_FILENAME_EXCED_RANGE},
      {"FindFirstFileA long", [&] { return FindFirstFileA(longName, &fd) == INVALID_HANDLE_VALUE; },
       ERROR_FILENAME_EXCED_RANGE},
      {"SetCurrentDirectoryA long", [&] { return !SetCurrentDirectoryA(longName); }, ERROR_FILENAME_EXCED_RANGE},
  };
  for (auto& c : calls) {
    SetLastError(0);
    EXPECT_TRUE(c.failed()) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  FindClose(find);
  CloseHandle(file);
}

TEST_F(FileTest, StandardHandlesAreStableConsoleObjects) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  ASSERT_NE(out, INVALID_HANDLE_VALUE);
  ASSERT_NE(err, INVALID_HANDLE_VALUE);
  EXPECT_NE(out, err);
  // Asking again while the handle is open gives the same one.
  EXPECT_EQ(GetStdHandle(STD_OUTPUT_HANDLE), out);
  struct stat st;
  ASSERT_EQ(fstat(1, &st), 0);
  // Derived from descriptor 1 itself, because the test output may go to a terminal, a file or a
  // pipe.
  DWORD type = S_ISCHR(st.st_mode) ? FILE_TYPE_CHAR : S_ISREG(st.st_mode) ? FILE_TYPE_DISK : FILE_TYPE_PIPE;
  EXPECT_EQ(GetFileType(out), type);
  DWORD n;
  // Writing nothing succeeds and prints nothing into the test output.
  EXPECT_TRUE(WriteFile(err, "", 0, &n, nullptr));
  // Closing a standard handle leaves the descriptor open; the next call gives a fresh handle.
  ASSERT_TRUE(CloseHandle(out));
  // fcntl gives -1 for a closed descriptor. Were it closed, the test program would lose its own
  // output.
  EXPECT_NE(fcntl(1, F_GETFD), -1);
  HANDLE again = GetStdHandle(STD_OUTPUT_HANDLE);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileType(again), type);
}

TEST_F(FileTest, TerminalsShowCp932TextAsUtf8) {
  // O_NOCTTY keeps the terminal from becoming the controlling one of the test process.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pseudo terminals";
  // Copied at once, since ptsname returns a buffer that its next call may overwrite.
  std::string slave = ptsname(master);
  HANDLE h = Open(slave.c_str(), GENERIC_WRITE);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileType(h), static_cast<DWORD>(FILE_TYPE_CHAR));
  // The terminal settings need the Linux descriptor under the handle.
  int fd = pel::win32::FileHandleDescriptor(h);
  struct termios raw;
  ASSERT_EQ(tcgetattr(fd, &raw), 0);
  // Raw mode turns off output processing, so the master side receives exactly the bytes written.
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &raw), 0);
  std::string text = "日本 ok";
  DWORD n;
  // The lead byte of 日 ends the first write; it waits for its trail byte.
  ASSERT_TRUE(WriteFile(h, text.data(), 1, &n, nullptr));
  // The byte counts as written although it cannot be shown yet; the caller must not send it again.
  EXPECT_EQ(n, 1u);
  ASSERT_TRUE(WriteFile(h, text.data() + 1, static_cast<DWORD>(text.size() - 1), &n, nullptr));
  // Counts the bytes passed in, not the UTF-8 bytes sent out: the text has 7 bytes in CP932, so 6
  // here, but 9 in UTF-8.
  EXPECT_EQ(n, text.size() - 1);
  std::string want = U8(u8"日本 ok");
  std::string got;
  // One read may return only part of the text, so pieces are gathered until the expected length is
  // reached.
  while (got.size() < want.size()) {
    pollfd p{master, POLLIN, 0};
    // Waits at most 5 seconds, so missing output fails the test and does not hang it.
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    char buf[64];
    ssize_t r = read(master, buf, sizeof buf);
    ASSERT_GT(r, 0);
    got.append(buf, static_cast<size_t>(r));
  }
  EXPECT_EQ(got, want);
  CloseHandle(h);
  close(master);
}

TEST_F(FileTest, ByteRangeLocksConflictBetweenHandles) {
  Make("D:\\locked.dat", std::string(100, 'x'));
  // Both handles belong to this one process and must still conflict, so locks are held per handle
  // and not per process.
  HANDLE a = Open("D:\\locked.dat", GENERIC_READ | GENERIC_WRITE);
  HANDLE b = Open("D:\\locked.dat", GENERIC_READ | GENERIC_WRITE);
  ASSERT_TRUE(LockFile(a, 0, 0, 10, 0));
  // Bytes 5 to 14 overlap the locked 0 to 9.
  EXPECT_FALSE(LockFile(b, 5, 0, 10, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
  EXPECT_FALSE(LockFile(a, 9, 0, 1, 0));  // overlapping its own lock
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
  // Bytes 10 to 14 only touch the first range, which is no conflict.
  EXPECT_TRUE(LockFile(b, 10, 0, 5, 0));
  EXPECT_FALSE(UnlockFile(a, 0, 0, 5, 0));  // only whole ranges unlock
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
  ASSERT_TRUE(UnlockFile(a, 0, 0, 10, 0));
  // The same range that was refused in part before is free after the unlock.
  EXPECT_TRUE(LockFile(b, 0, 0, 10, 0));

  OVERLAPPED at{};
  // LockFileEx takes the start of its range from the OVERLAPPED, so the locks below begin at byte
  // 50.
  at.Offset = 50;
  HANDLE c = Open("D:\\locked.dat", GENERIC_READ);
  // Without the exclusive flag the lock is shared. Failing at once matters, since waiting for a
  // lock held by the same thread would not end.
  EXPECT_TRUE(LockFileEx(a, LOCKFILE_FAIL_IMMEDIATELY, 0, 10, 0, &at));
  EXPECT_TRUE(LockFileEx(c, LOCKFILE_FAIL_IMMEDIATELY, 0, 10, 0, &at));  // shared with shared
  EXPECT_FALSE(LockFileEx(b, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
  CloseHandle(a);
  CloseHandle(c);  // closing drops a handle's locks
  // The request refused above now succeeds, which needs the locks of both closed handles to be
  // gone.
  EXPECT_TRUE(LockFileEx(b, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));
  CloseHandle(b);
}

// Here the flag is given to a new file opened for writing; the file must be visible on disk until
// its handle closes.
TEST_F(FileTest, DeleteOnCloseRemovesTheFileWithTheHandle) {
  HANDLE h = Open("D:\\scratch.tmp", GENERIC_WRITE, CREATE_NEW, FILE_SHARE_DELETE, FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(Exists(Disk("scratch.tmp")));
  CloseHandle(h);
  EXPECT_FALSE(Exists(Disk("scratch.tmp")));
}
