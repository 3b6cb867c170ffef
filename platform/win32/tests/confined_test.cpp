// Walks below a confined top: climbing names and links never lead a write out of it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "pel/testing.h"
#include "win32/confined.h"
#include "win32/file.h"
#include "win32/handles.h"
#include "win32/lasterror.h"

namespace fs = pel::win32::fs;

TEST(Confined, FoldersAndFilesStayBelowTheTop) {
  pel::testing::ScratchDir dir;
  const std::string top = dir.path() + "/spool", outside = dir.path() + "/outside";
  mkdir(top.c_str(), 0700);
  mkdir(outside.c_str(), 0700);
  ASSERT_TRUE(fs::MakeFoldersBelow(top, {"host_80", "a", "b"}));
  HANDLE h = fs::CreateFileBelow(top, {"host_80", "a", "b"}, "index$.html", FILE_SHARE_READ);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "abc", 3, &n, nullptr));
  CloseHandle(h);
  EXPECT_EQ(pel::testing::ReadFile(top + "/host_80/a/b/index$.html"), "abc");
  EXPECT_EQ(fs::KindBelow(top, {"host_80", "a"}, "b"), fs::Kind::Folder);

  // Climbing or splitting names are refused, whatever their place.
  for (const std::string& name : std::vector<std::string>{"..", ".", "", "a\\..", "a/b", std::string("a\0b", 3)}) {
    EXPECT_FALSE(fs::MakeFoldersBelow(top, {"host_80", name})) << name;
    EXPECT_EQ(fs::CreateFileBelow(top, {}, name, 0), INVALID_HANDLE_VALUE) << name;
  }
  EXPECT_TRUE(fs::IsPlainName("\x95\x5C.html"));  // a trail byte 0x5C is part of its character

  // A link in the spool, as a folder or as the file itself, is not followed.
  ASSERT_EQ(symlink(outside.c_str(), (top + "/host_80/link").c_str()), 0);
  EXPECT_FALSE(fs::MakeFoldersBelow(top, {"host_80", "link", "x"}));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANT_RESOLVE_FILENAME));
  EXPECT_EQ(fs::CreateFileBelow(top, {"host_80", "link"}, "x.html", 0), INVALID_HANDLE_VALUE);
  ASSERT_EQ(symlink((outside + "/victim").c_str(), (top + "/host_80/page.html").c_str()), 0);
  EXPECT_EQ(fs::CreateFileBelow(top, {"host_80"}, "page.html", 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(fs::KindBelow(top, {"host_80"}, "page.html"), fs::Kind::Link);
  EXPECT_EQ(access((outside + "/victim").c_str(), F_OK), -1);
  EXPECT_EQ(access((outside + "/x").c_str(), F_OK), -1);

  // A file standing where a folder should be is left as it is.
  pel::testing::WriteFile(top + "/host_80/file", "keep");
  EXPECT_FALSE(fs::MakeFoldersBelow(top, {"host_80", "file", "x"}));
  EXPECT_EQ(pel::testing::ReadFile(top + "/host_80/file"), "keep");
}
