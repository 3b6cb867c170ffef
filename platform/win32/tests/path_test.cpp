#include <fcntl.h>

#include <filesystem>
#include <fstream>

#include "filetest.h"
#include "win32/stateroot.h"

using pel::win32::FromLinuxPath;
using pel::win32::NameFromLinux;
using pel::win32::NameToLinux;
using pel::win32::ToLinuxPath;

class PathTest : public DriveD {};

TEST_F(PathTest, MapsDrivesSeparatorsAndDots) {
  struct Case {
    const char* path;
    std::string linuxPath;
  } cases[] = {
      {"D:\\a\\b.txt", Disk("a/b.txt")},
      {"d:/a/./x/..\\b.txt", Disk("a/b.txt")},
      {"D:\\a\\b.txt. .", Disk("a/b.txt")},
      {"D:\\..\\..\\a", Disk("a")},
      {"D:\\", Root()},
      {"\\\\?\\D:\\a", Disk("a")},
      {"/srv/x\\y", "/srv/x/y"},
      {"/srv/name. ", "/srv/name. "},  // Linux paths keep their names
      {"/srv/./x/../y", "/srv/y"},
      {"/srv//x/", "/srv/x"},
      {"/srv\\a\\b.txt", "/srv/a/b.txt"},
      {"/srv\\a\\", "/srv/a"},
      {"/srv/a-b_c.d+e~f,g=h@i%j#k", "/srv/a-b_c.d+e~f,g=h@i%j#k"},
  };
  for (const auto& c : cases) {
    auto lx = ToLinuxPath(c.path);
    ASSERT_TRUE(lx) << c.path << " error " << GetLastError();
    EXPECT_EQ(*lx, c.linuxPath) << c.path;
  }
  EXPECT_EQ(FromLinuxPath(Disk("a/b.txt")), "D:\\a\\b.txt");
  EXPECT_EQ(FromLinuxPath(Root()), "D:\\");
  EXPECT_EQ(FromLinuxPath("/usr/share"), "/usr/share");
}

TEST_F(PathTest, RefusesPathsWindowsRefuses) {
  struct Case {
    std::string path;
    DWORD error;
  } cases[] = {
      {"Q:\\x", ERROR_PATH_NOT_FOUND},
      {"\\\\server\\share\\x", ERROR_BAD_NETPATH},
      {"", ERROR_PATH_NOT_FOUND},
      {"D:\\a|b", ERROR_INVALID_NAME},
      {"D:\\a*", ERROR_INVALID_NAME},
      {"D:\\a:b", ERROR_INVALID_NAME},
      {"D:\\tab\there", ERROR_INVALID_NAME},
      {"D:\\x\x81", ERROR_INVALID_NAME},      // a lead byte without its trail byte
      {"D:\\\x85\x40.txt", ERROR_INVALID_NAME},  // not a CP932 character
      {"D:\\" + std::string(MAX_PATH, 'a'), ERROR_FILENAME_EXCED_RANGE},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(ToLinuxPath(c.path)) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
  // Short enough itself, too long once the current directory is put in front.
  ASSERT_TRUE(CreateDirectoryA(("D:\\" + std::string(200, 'd')).c_str(), nullptr));
  ASSERT_TRUE(SetCurrentDirectoryA(("D:\\" + std::string(200, 'd')).c_str()));
  EXPECT_FALSE(ToLinuxPath(std::string(100, 'f')));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesA(std::string(100, 'f').c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(PathTest, DriveCDefaultsToTheStateRootAndTheTableIsReadForgivingly) {
  auto c = ToLinuxPath("C:\\x.txt");
  ASSERT_TRUE(c);
  EXPECT_EQ(*c, pel::StateRoot() + "/drive_c/x.txt");
  EXPECT_TRUE(Exists(pel::StateRoot() + "/drive_c"));

  pel::testing::ScratchDir other("drive");
  pel::testing::ScratchDir last("last");
  {
    std::ofstream table(pel::win32::DriveTablePath(), std::ios::app);
    // The last line has no line end.
    table << "# comment\n\nnot a line\nZ=relative/path\ne=" << other.path() << "\r\nD=\nF=" << last.path();
  }
  EXPECT_EQ(ToLinuxPath("E:\\f"), other / "f");
  EXPECT_EQ(ToLinuxPath("F:\\f"), last / "f");
  EXPECT_EQ(ToLinuxPath("D:\\f"), Disk("f"));  // the empty line for D: is ignored
  EXPECT_FALSE(ToLinuxPath("Z:\\f"));
  EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5));
  EXPECT_EQ(GetDriveTypeA("E:\\"), static_cast<UINT>(DRIVE_FIXED));
  EXPECT_EQ(GetDriveTypeA("Q:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));

  ASSERT_TRUE(pel::win32::SetDriveFolder('e', ""));
  EXPECT_FALSE(pel::win32::DriveFolder('E'));
  EXPECT_EQ(pel::win32::DriveFolder('D'), Root());
  EXPECT_FALSE(pel::win32::SetDriveFolder('1', "/srv"));
  EXPECT_FALSE(pel::win32::SetDriveFolder('F', "relative"));
}

// Mapping a path no longer looks at the state root; what needs the root still makes it.
TEST_F(PathTest, AMissingStateRootIsMadeWhereItIsUsedAndABlockedOneFailsCleanly) {
  pel::testing::WriteFile(Disk("a.txt"), "abc");
  const std::string root = pel::StateRoot();
  std::filesystem::remove_all(root);
  EXPECT_EQ(ToLinuxPath(Disk("a.txt")), Disk("a.txt"));
  EXPECT_EQ(GetFileAttributesA(Disk("a.txt").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_FALSE(Exists(root));
  // A share claim needs the root's share folder.
  HANDLE h = CreateFileA(Disk("a.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
  struct stat st;
  ASSERT_EQ(stat(root.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(Exists(root + "/share"));
  EXPECT_EQ(CreateFileA(Disk("a.txt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  ASSERT_TRUE(CloseHandle(h));
  // The default C: makes the root and its folder when a path on it is used.
  std::filesystem::remove_all(root);
  EXPECT_EQ(ToLinuxPath("C:\\x.txt"), root + "/drive_c/x.txt");
  EXPECT_TRUE(Exists(root + "/drive_c"));

  // A root below a file can be neither read nor made: no drives, no claims, and no crash.
  pel::testing::ScratchDir blocker("blocker");
  pel::testing::WriteFile(blocker / "file", "");
  setenv("PELLUCRANE_HOME", (blocker / "file/state").c_str(), 1);
  SetLastError(0);
  EXPECT_FALSE(ToLinuxPath("C:\\x.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(ToLinuxPath(Disk("a.txt")), Disk("a.txt"));
  EXPECT_EQ(CreateFileA(Disk("a.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST_F(PathTest, ShownPathsKeepADriveOnlyWhereTheUserMappedIt) {
  ASSERT_EQ(mkdir(Disk("a").c_str(), 0755), 0);
  const struct {
    std::string path, shown;
  } cases[] = {
      {"D:\\a\\b.txt", "D:\\a\\b.txt"},  // D: is a line of the drive table
      {"d:/a/b", "d:\\a\\b"},
      {"C:\\x\\y.txt", pel::StateRoot() + "/drive_c/x/y.txt"},  // the default C: is not the user's
      {"C:\\", pel::StateRoot() + "/drive_c/"},
      {"C:\\十\\表", pel::StateRoot() + "/drive_c/十/表"},  // trail bytes 0x5C are no separators
      {"Q:\\gone", "Q:\\gone"},  // no such drive: as stored
      {Disk("a"), "D:\\a"},        // a Linux path inside the user's drive
      {"/srv/x", "/srv/x"},
      {"relative\\x", "relative\\x"},
  };
  for (const auto& c : cases) EXPECT_EQ(pel::win32::ShownPath(c.path), c.shown) << c.path;
}

TEST_F(PathTest, ResolvesEachNameWithoutCaseWhenTheExactNameIsMissing) {
  ASSERT_EQ(mkdir(Disk("Data").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Disk("Data/Sub").c_str(), 0755), 0);
  pel::testing::WriteFile(Disk("Data/Sub/File.TXT"), "x");
  pel::testing::WriteFile(Disk(U8(u8"Data/ＡＢ.txt")), "x");
  pel::testing::WriteFile(Disk(U8(u8"Data/Дом")), "x");
  EXPECT_EQ(ToLinuxPath("D:\\DATA\\sub\\file.txt"), Disk("Data/Sub/File.TXT"));
  EXPECT_EQ(ToLinuxPath("D:\\data\\new.txt"), Disk("Data/new.txt"));
  // Folders spelled exactly, only the last name differs or is missing.
  EXPECT_EQ(ToLinuxPath("D:\\Data\\Sub\\FILE.txt"), Disk("Data/Sub/File.TXT"));
  EXPECT_EQ(ToLinuxPath("D:\\Data\\Sub\\none.txt"), Disk("Data/Sub/none.txt"));
  EXPECT_EQ(ToLinuxPath("D:\\Data\\SUB"), Disk("Data/Sub"));
  EXPECT_EQ(ToLinuxPath("D:\\data\\\x82\x81\x82\x82.TXT"), Disk(U8(u8"Data/ＡＢ.txt")));  // ａｂ.TXT
  EXPECT_EQ(ToLinuxPath("D:\\data\\\x84\x74\x84\x80\x84\x7d"), Disk(U8(u8"Data/Дом")));  // дом

  // The same in the Linux form, whose plain names are taken as they are when they name an entry.
  EXPECT_EQ(ToLinuxPath(Disk("DATA/sub/file.txt")), Disk("Data/Sub/File.TXT"));
  EXPECT_EQ(ToLinuxPath(Disk("Data/Sub/FILE.txt")), Disk("Data/Sub/File.TXT"));
  EXPECT_EQ(ToLinuxPath(Disk("data/new.txt")), Disk("Data/new.txt"));
  EXPECT_EQ(ToLinuxPath(Disk("Data") + "\\SUB\\file.txt"), Disk("Data/Sub/File.TXT"));
  EXPECT_EQ(ToLinuxPath(Disk("Data/Sub/File.TXT")), Disk("Data/Sub/File.TXT"));

  // With both spellings present the exact one wins.
  pel::testing::WriteFile(Disk("Data/Sub/file.txt"), "y");
  EXPECT_EQ(ToLinuxPath("D:\\Data\\Sub\\file.txt"), Disk("Data/Sub/file.txt"));
  EXPECT_EQ(ToLinuxPath(Disk("Data/Sub/file.txt")), Disk("Data/Sub/file.txt"));

  EXPECT_TRUE(pel::win32::NamesEqualNoCase("Readme.TXT", "README.txt"));
  // 0x61 and 0x41 as trail bytes are not letters: ャ (83 61) is not ア (83 41).
  EXPECT_FALSE(pel::win32::NamesEqualNoCase("\x83\x61", "\x83\x41"));
  EXPECT_FALSE(pel::win32::NamesEqualNoCase("ab", "abc"));
}

TEST_F(PathTest, Cp932NamesAreUtf8OnDisk) {
  Make("D:\\日本語.txt", "x");
  EXPECT_TRUE(Exists(Disk(U8(u8"日本語.txt"))));
  EXPECT_EQ(FromLinuxPath(Disk(U8(u8"日本語.txt"))), "D:\\日本語.txt");
  // 表 ends in 0x5C, the byte of `\`: it must not split the name.
  ASSERT_TRUE(CreateDirectoryA("D:\\表", nullptr));
  Make("D:\\表\\ソース.txt", "y");
  EXPECT_EQ(pel::testing::ReadFile(Disk(U8(u8"表/ソース.txt"))), "y");
  EXPECT_EQ(FromLinuxPath(Disk(U8(u8"表/ソース.txt"))), "D:\\表\\ソース.txt");
}

TEST_F(PathTest, LinuxNamesWithoutCp932FormRoundTripLosslessly) {
  const std::string names[] = {"bad\xff\xfe", U8(u8"café"), "back\\slash", U8(u8"pua\uE0FF"), U8(u8"¥yen"),
                               // characters the system refuses in a name
                               "q\"u*o:t<e>?|", "tab\there", "line\nfeed", U8(u8"pua\uE02A*")};
  for (const std::string& n : names) {
    pel::testing::WriteFile(Disk(n), n);
    std::string shown = NameFromLinux(n);
    for (size_t i = 0; i < shown.size(); ++i) {  // no refused character (trail bytes may take any value)
      if (pel::cp932::IsLeadByte(static_cast<unsigned char>(shown[i])))
        ++i;
      else
        EXPECT_EQ(std::string_view("\\\"*:<>?|\t\n").find(shown[i]), std::string_view::npos) << n;
    }
    EXPECT_TRUE(pel::cp932::ToUtf8(shown)) << n;  // valid CP932 text
    EXPECT_EQ(NameToLinux(shown), n);
    HANDLE h = CreateFileA(("D:\\" + shown).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << n;
    char buf[64] = {};
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &got, nullptr));
    EXPECT_EQ(std::string(buf, got), n);
    CloseHandle(h);
  }
}

TEST_F(PathTest, FullPathNamesFollowTheCurrentDirectory) {
  ASSERT_TRUE(CreateDirectoryA("D:\\work", nullptr));
  ASSERT_TRUE(SetCurrentDirectoryA("d:\\WORK"));
  struct Case {
    const char* in;
    const char* out;
    const char* filePart;
  } cases[] = {
      {"x.txt", "D:\\work\\x.txt", "x.txt"},
      {"..\\y", "D:\\y", "y"},
      {"\\z", "D:\\z", "z"},
      {"C:foo", "C:\\foo", "foo"},
      {"D:foo", "D:\\work\\foo", "foo"},
      {"D:\\a\\..\\..\\b", "D:\\b", "b"},
      {"D:\\dir\\", "D:\\dir\\", nullptr},
      {"/srv//x/./y", "/srv/x/y", "y"},
      {"表\\a", "D:\\work\\表\\a", "a"},
      {"*.txt", "D:\\work\\*.txt", "*.txt"},
  };
  for (const auto& c : cases) {
    char buf[MAX_PATH];
    LPSTR part = buf;
    DWORD n = GetFullPathNameA(c.in, sizeof buf, buf, &part);
    ASSERT_EQ(n, strlen(c.out)) << c.in;
    EXPECT_STREQ(buf, c.out) << c.in;
    if (c.filePart)
      EXPECT_STREQ(part, c.filePart) << c.in;
    else
      EXPECT_EQ(part, nullptr) << c.in;
  }
  char small[4] = "abc";
  EXPECT_EQ(GetFullPathNameA("x.txt", sizeof small, small, nullptr), strlen("D:\\work\\x.txt") + 1);
  EXPECT_STREQ(small, "abc");
  EXPECT_EQ(GetFullPathNameA(nullptr, 0, nullptr, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetFullPathNameA("", sizeof small, small, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));

  // The same current folder is named anew when a drive is mapped onto it or let go, and when
  // the process moves elsewhere.
  auto full = [](const char* in) {
    char buf[MAX_PATH];
    DWORD n = GetFullPathNameA(in, sizeof buf, buf, nullptr);
    return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string("(failed)");
  };
  ASSERT_TRUE(pel::win32::SetDriveFolder('W', Disk("work")));
  EXPECT_EQ(full("x.txt"), "W:\\x.txt");
  ASSERT_TRUE(pel::win32::SetDriveFolder('W', ""));
  EXPECT_EQ(full("x.txt"), "D:\\work\\x.txt");
  ASSERT_EQ(chdir(Root().c_str()), 0);
  EXPECT_EQ(full("x.txt"), "D:\\x.txt");
}

TEST_F(PathTest, CurrentDirectoryIsShownInTheSystemForm) {
  ASSERT_TRUE(CreateDirectoryA("D:\\work", nullptr));
  ASSERT_TRUE(SetCurrentDirectoryA("D:\\work"));
  char buf[MAX_PATH];
  EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), strlen("D:\\work"));
  EXPECT_STREQ(buf, "D:\\work");
  EXPECT_EQ(GetCurrentDirectoryA(3, buf), strlen("D:\\work") + 1);
  char cwd[PATH_MAX];
  EXPECT_EQ(std::string(getcwd(cwd, sizeof cwd)), Disk("work"));

  Make("D:\\file.txt");
  EXPECT_FALSE(SetCurrentDirectoryA("D:\\file.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
  EXPECT_FALSE(SetCurrentDirectoryA("D:\\missing"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(SetCurrentDirectoryA("D:\\missing\\deeper"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(SetCurrentDirectoryA(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(PathTest, TempPathComesFromTheEnvironmentWithATrailingSeparator) {
  struct Case {
    const char* tmp;
    const char* temp;
    const char* tmpdir;
    const char* expected;
  } cases[] = {
      {"D:\\tmp", "/ignored", nullptr, "D:\\tmp\\"},
      {nullptr, "/var/spool/", nullptr, "/var/spool/"},
      {nullptr, nullptr, "/srv/abc", "/srv/abc/"},
  };
  std::string saved[3];
  const char* names[3] = {"TMP", "TEMP", "TMPDIR"};
  for (int i = 0; i < 3; ++i)
    if (const char* v = getenv(names[i])) saved[i] = v;
  for (const auto& c : cases) {
    const char* values[3] = {c.tmp, c.temp, c.tmpdir};
    for (int i = 0; i < 3; ++i) values[i] ? setenv(names[i], values[i], 1) : unsetenv(names[i]);
    char buf[MAX_PATH];
    DWORD n = GetTempPathA(sizeof buf, buf);
    EXPECT_EQ(n, strlen(c.expected));
    EXPECT_STREQ(buf, c.expected);
  }
  for (int i = 0; i < 3; ++i) saved[i].empty() ? unsetenv(names[i]) : setenv(names[i], saved[i].c_str(), 1);
}

// The kernel's name for a path must be realpath's, whatever links lead there.
TEST_F(PathTest, ResolvedPathsAreRealpathsThroughEveryKindOfLink) {
  std::filesystem::create_directories(Disk(U8(u8"実/深い/層")));
  std::ofstream(Disk(U8(u8"実/深い/層/f.txt"))) << "x";
  ASSERT_EQ(0, symlink(Disk(U8(u8"実/深い")).c_str(), Disk("abs").c_str()));
  ASSERT_EQ(0, symlink(U8(u8"実").c_str(), Disk("rel").c_str()));
  ASSERT_EQ(0, symlink("rel", Disk("chain").c_str()));
  ASSERT_EQ(0, symlink(U8(u8"層/f.txt").c_str(), Disk(U8(u8"実/深い/file-link")).c_str()));
  ASSERT_EQ(0, symlink("nowhere", Disk("dangling").c_str()));
  for (const std::string& path :
       {Disk(U8(u8"実/深い/層/f.txt")), Disk(U8(u8"abs/層")), Disk("abs/file-link"), Disk(U8(u8"chain/深い/層/f.txt")),
        Disk(U8(u8"abs/../深い/層")), Disk(U8(u8"rel/./深い//層/")), Root()}) {
    char real[PATH_MAX];
    ASSERT_NE(nullptr, realpath(path.c_str(), real)) << path;
    auto got = pel::win32::ResolvedLinuxPath(path);
    ASSERT_TRUE(got) << path;
    EXPECT_EQ(std::string(real), *got) << path;
  }
  for (const std::string& path : {Disk("dangling"), Disk("missing/f.txt"), Disk(U8(u8"実/深い/層/f.txt/under"))})
    EXPECT_FALSE(pel::win32::ResolvedLinuxPath(path)) << path;
}

// A folder stored as text has one form whatever separators its writer used.
TEST(FolderForm, OneSeparatorKindPerPathAndNoTrailingOne) {
  struct Case {
    const char* in;
    const char* form;
  };
  const Case cases[] = {
      {"/home/u/boxes/JDATA/b", "/home/u/boxes/JDATA/b"},
      {"/home/u/boxes\\JDATA\\b", "/home/u/boxes/JDATA/b"},
      {"/home//u/boxes/JDATA/b/", "/home/u/boxes/JDATA/b"},
      {"D:/Data/JDATA\\Box", "D:\\Data\\JDATA\\Box"},
      {"D:\\Data\\\\Box\\", "D:\\Data\\Box"},
      {"\\\\server\\share/box", "\\\\server\\share\\box"},
      {"\\/home/u", "\\home\\u"},  // a rooted path of the current drive stays one
      {"/", "/"},
      {"C:\\", "C:\\"},
      {"C:/", "C:\\"},
      {"Box", "Box"},
      {"", ""},
      // The trail byte 0x5C of a double-byte character is no separator.
      {"/home/\x95\x5C/b", "/home/\x95\x5C/b"},
      {"C:\\\x95\x5C\\b", "C:\\\x95\x5C\\b"},
  };
  for (const Case& c : cases) EXPECT_EQ(pel::win32::FolderForm(c.in), c.form) << c.in;
  EXPECT_TRUE(pel::win32::SameFolder("/home/u/boxes/JDATA/b", "/home/u/boxes\\JDATA\\b"));
  EXPECT_TRUE(pel::win32::SameFolder("D:\\Data\\JDATA\\Box", "D:/Data/JDATA/Box/"));
  EXPECT_FALSE(pel::win32::SameFolder("/home/u/boxes/JDATA/b", "/home/u/boxes/JDATA/B")) << "letter case counts";
  EXPECT_FALSE(pel::win32::SameFolder("/home/u", "\\home\\u")) << "a Linux path is not a path of the current drive";
}
