#include <fcntl.h>

#include <cstdio>
#include <vector>

#include "filetest.h"

class FindTest : public DriveD {
 protected:
  void SetUp() override {
    DriveD::SetUp();
    ASSERT_TRUE(CreateDirectoryA("D:\\box", nullptr));
    for (const char* name : {"a.txt", "B.TXT", "abc.txt", "ab.c", "readme", "日本.txt", ".hidden"})
      Make(("D:\\box\\" + std::string(name)).c_str(), name);
    ASSERT_TRUE(CreateDirectoryA("D:\\box\\sub", nullptr));
  }

  // Names listed for a pattern, in order; empty with the error stored when nothing is found.
  static std::vector<std::string> List(const std::string& pattern, DWORD* error = nullptr) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) {
      if (error) *error = GetLastError();
      return names;
    }
    do {
      names.push_back(data.cFileName);
    } while (FindNextFileA(h, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_FALSE(FindNextFileA(h, &data));
    EXPECT_TRUE(FindClose(h));
    return names;
  }
  using Names = std::vector<std::string>;
};

TEST_F(FindTest, PatternsMatchLikeWindows) {
  struct Case {
    const char* pattern;
    Names names;
  } cases[] = {
      {"D:\\box\\*", {".", "..", ".hidden", "a.txt", "ab.c", "abc.txt", "B.TXT", "readme", "sub", "日本.txt"}},
      {"D:\\box\\*.*", {".", "..", ".hidden", "a.txt", "ab.c", "abc.txt", "B.TXT", "readme", "sub", "日本.txt"}},
      {"D:\\BOX\\*.TXT", {"a.txt", "abc.txt", "B.TXT", "日本.txt"}},
      {"D:\\box\\?.txt", {"a.txt", "B.TXT"}},
      {"D:\\box\\??.txt", {"日本.txt"}},  // a double-byte character is one character
      {"D:\\box\\a*", {"a.txt", "ab.c", "abc.txt"}},
      {"D:\\box\\*.", {"readme", "sub"}},
      {"D:\\box\\readme.*", {"readme"}},
      {"D:\\box\\a?c.*", {"abc.txt"}},
      {"D:\\box\\b.txt", {"B.TXT"}},  // a plain name finds its one entry without case
      {"D:\\box\\*c", {"ab.c"}},
      {"D:\\box\\日*", {"日本.txt"}},
  };
  for (const auto& c : cases) EXPECT_EQ(List(c.pattern), c.names) << c.pattern;
}

TEST_F(FindTest, FindDataDescribesEachEntry) {
  WIN32_FIND_DATAA data;
  memset(&data, 0x55, sizeof data);
  HANDLE h = FindFirstFileA("D:\\box\\abc.txt", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, "abc.txt");
  EXPECT_STREQ(data.cAlternateFileName, "");
  EXPECT_EQ(data.nFileSizeLow, 7u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  FILETIME written;
  HANDLE f = CreateFileA("D:\\box\\abc.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_TRUE(GetFileTime(f, nullptr, nullptr, &written));
  CloseHandle(f);
  EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, written.dwLowDateTime);
  EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, written.dwHighDateTime);
  FindClose(h);

  h = FindFirstFileA("D:\\box\\su?", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(data.nFileSizeLow, 0u);
  FindClose(h);
  h = FindFirstFileA("D:\\box\\.h*", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
  FindClose(h);
}

TEST_F(FindTest, RootsRelativePatternsAndMisses) {
  Names root = List("D:\\*");
  EXPECT_EQ(root, (Names{"box"}));  // no "." or ".." at a drive's root
  ASSERT_TRUE(SetCurrentDirectoryA("D:\\box"));
  EXPECT_EQ(List("*.c"), (Names{"ab.c"}));
  EXPECT_EQ(List("sub\\*"), (Names{".", ".."}));

  struct Case {
    const char* pattern;
    DWORD error;
  } misses[] = {
      {"D:\\box\\*.xyz", ERROR_FILE_NOT_FOUND},
      {"D:\\box\\", ERROR_FILE_NOT_FOUND},
      {"D:\\nowhere\\*", ERROR_PATH_NOT_FOUND},
      {"D:\\box\\a.txt\\*", ERROR_PATH_NOT_FOUND},
      {"D:\\box\\a|b", ERROR_INVALID_NAME},
      {"D:\\b*x\\*", ERROR_INVALID_NAME},
  };
  for (const auto& m : misses) {
    DWORD error = 0;
    EXPECT_TRUE(List(m.pattern, &error).empty()) << m.pattern;
    EXPECT_EQ(error, m.error) << m.pattern;
  }
}

TEST_F(FindTest, NamesWithoutACp932FormAreListedLosslessly) {
  pel::testing::WriteFile(Disk("box/bad\xff"), "x");
  Names names = List("D:\\box\\bad*");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(pel::win32::NameToLinux(names[0]), "bad\xff");
  HANDLE h = CreateFileA(("D:\\box\\" + names[0]).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // A name whose system form does not fit cFileName is skipped, not cut.
  std::string wide;
  for (int i = 0; i < 130; ++i) wide += "\xff";
  pel::testing::WriteFile(Disk("box/w" + wide), "x");
  for (const std::string& n : List("D:\\box\\*")) EXPECT_NE(n[0], 'w');
}

// The listing looks at each entry once: what it tells (attributes, size, write time, and whether
// a look at the path would find a plain file or a folder) must be what a look of its own finds,
// links followed, for every kind of entry a folder can hold.
TEST_F(FindTest, EachEntryIsToldAsALookAtItsPathWouldTell) {
  ASSERT_EQ(mkfifo(Disk("box/pipe").c_str(), 0600), 0);
  ASSERT_EQ(symlink("abc.txt", Disk("box/to_file").c_str()), 0);
  ASSERT_EQ(symlink("sub", Disk("box/to_folder").c_str()), 0);
  ASSERT_EQ(symlink("nothing", Disk("box/to_nothing").c_str()), 0);
  ASSERT_EQ(symlink("pipe", Disk("box/to_pipe").c_str()), 0);
  struct Case {
    const char* name;
    bool plain;
  } cases[] = {{"abc.txt", true},  {"sub", true},         {"to_file", true}, {"to_folder", true},
               {"pipe", false},    {"to_nothing", false}, {"to_pipe", false}};
  for (const Case& c : cases) {
    WIN32_FIND_DATAA data;
    memset(&data, 0x55, sizeof data);
    HANDLE h = FindFirstFileA(("D:\\box\\" + std::string(c.name)).c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.name;
    FindClose(h);
    EXPECT_EQ(pel::win32::FoundPlainOrFolder(data), c.plain) << c.name;
    const std::string path = Disk("box/" + std::string(c.name));
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
      ASSERT_EQ(lstat(path.c_str(), &st), 0) << c.name;
    }
    const bool folder = S_ISDIR(st.st_mode);
    EXPECT_EQ(bool(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY), folder) << c.name;
    EXPECT_EQ(uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow, folder ? 0u : uint64_t(st.st_size)) << c.name;
    const uint64_t written = uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
    const uint64_t expected =
        (uint64_t(st.st_mtim.tv_sec) + 11644473600ull) * 10000000ull + uint64_t(st.st_mtim.tv_nsec) / 100;
    EXPECT_EQ(written, expected) << c.name;
  }
  // Data not filled in by a listing is never taken for one.
  WIN32_FIND_DATAA blank{};
  EXPECT_FALSE(pel::win32::FoundPlainOrFolder(blank));
}

// A folder large enough that its entries are looked at on several threads: each entry still
// carries its own size, time and kind, in the listing's order.
TEST_F(FindTest, ALargeFolderListsEachEntryWithItsOwnLook) {
  ASSERT_TRUE(CreateDirectoryA("D:\\big", nullptr));
  constexpr int kFiles = 9000;
  Names expected = {".", ".."};
  for (int i = 0; i < kFiles; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%05d", i);
    expected.push_back(name);
    const std::string path = Disk("big/" + std::string(name));
    if (i % 1000 == 999) {
      ASSERT_EQ(symlink("nothing", path.c_str()), 0);  // listed, not plain
      continue;
    }
    if (i % 1000 == 500) {
      ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
      continue;
    }
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, i % 97), 0);
    const struct timespec times[2] = {{1600000000 + i, 0}, {1600000000 + i, 0}};
    ASSERT_EQ(futimens(fd, times), 0);
    close(fd);
  }
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA("D:\\big\\*", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  Names names;
  int wrong = 0;
  do {
    names.push_back(data.cFileName);
    if (data.cFileName[0] != 'f') continue;
    const int i = std::atoi(data.cFileName + 1);
    const bool folder = i % 1000 == 500, dangling = i % 1000 == 999;
    const uint64_t size = uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    const uint64_t written = uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
    const bool right =
        dangling ? !pel::win32::FoundPlainOrFolder(data)
        : folder ? (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && pel::win32::FoundPlainOrFolder(data)
                 : pel::win32::FoundPlainOrFolder(data) && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                       size == uint64_t(i % 97) && written == (uint64_t(1600000000 + i) + 11644473600ull) * 10000000ull;
    if (!right && ++wrong < 5) ADD_FAILURE() << data.cFileName;
  } while (FindNextFileA(h, &data));
  FindClose(h);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(names, expected);
}
