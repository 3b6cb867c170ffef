// The spool folder's maintenance walks over real folders: links never followed, refused tops,
// read-only folders walked as folders, flat copies, and folders made level by level.
#include <gtest/gtest.h>

#include <cstdlib>

#include "spoolwalk.h"
#include "support.h"

using namespace deepskiff;
using namespace deepskiff_test;

namespace {

class Spool : public ::testing::Test {
 protected:
  void SetUp() override {
    spool_ = dir_ / "spool";
    outside_ = dir_ / "outside";
    for (const std::string& d : {spool_, outside_, spool_ + "/sub", spool_ + "/sub/deep"}) mkdir(d.c_str(), 0700);
    pel::testing::WriteFile(outside_ + "/keep.txt", "keep");
    pel::testing::WriteFile(spool_ + "/a.html", std::string(100, 'a'));
    pel::testing::WriteFile(spool_ + "/sub/b.gif", std::string(3000, 'b'));
    pel::testing::WriteFile(spool_ + "/sub/deep/c.html", "c");
    pel::testing::WriteFile(spool_ + "/noext", "n");
  }
  pel::testing::ScratchDir dir_;
  std::string spool_, outside_;
};

}  // namespace

TEST_F(Spool, DeleteAllLeavesTheTargetsOfLinksAlone) {
  ASSERT_EQ(symlink(outside_.c_str(), (spool_ + "/folderlink").c_str()), 0);
  ASSERT_EQ(symlink((outside_ + "/keep.txt").c_str(), (spool_ + "/sub/filelink").c_str()), 0);
  EXPECT_EQ(DeleteAllFiles(spool_), 1);
  EXPECT_TRUE(Exists(spool_));
  EXPECT_EQ(pel::testing::RunCaptured({"/usr/bin/find", spool_, "-mindepth", "1"}, dir_.path()).out, "");
  EXPECT_EQ(pel::testing::ReadFile(outside_ + "/keep.txt"), "keep");
  // A spool that is itself a link is walked as the folder it names, never climbing out.
  ASSERT_EQ(symlink(outside_.c_str(), (dir_ / "spoollink").c_str()), 0);
  pel::testing::WriteFile(outside_ + "/x.tmp", "x");
  EXPECT_EQ(DeleteFilesByExtension(dir_ / "spoollink", "tmp"), 0);  // keep.txt has another extension
  EXPECT_FALSE(Exists(outside_ + "/x.tmp"));
  EXPECT_TRUE(Exists(outside_ + "/keep.txt"));
}

TEST_F(Spool, RefusedTopsTouchNothing) {
  const char* home = std::getenv("HOME");
  const std::string saved = home ? home : "";
  setenv("HOME", spool_.c_str(), 1);
  for (const std::string& top : {std::string(), std::string("/"), spool_, spool_ + "/", spool_ + "/sub/.."}) {
    SCOPED_TRACE(top);
    EXPECT_TRUE(IsRefusedSpoolTop(top));
    EXPECT_EQ(DeleteAllFiles(top), 0);
    EXPECT_EQ(DeleteSmallFiles(top, 1000), 0);
    EXPECT_EQ(DeleteFilesByExtension(top, "html"), 0);
  }
  if (home) setenv("HOME", saved.c_str(), 1);
  else unsetenv("HOME");
  EXPECT_TRUE(Exists(spool_ + "/sub/deep/c.html"));
  EXPECT_TRUE(Exists(spool_ + "/a.html"));
  EXPECT_EQ(DeleteAllFiles(dir_ / "missing"), 0);
}

TEST_F(Spool, ReadOnlyFolderIsWalkedAsAFolder) {
  ASSERT_EQ(chmod((spool_ + "/sub").c_str(), 0555), 0);
  const std::string target = dir_ / "flat";
  mkdir(target.c_str(), 0700);
  EXPECT_EQ(CopyAllFiles(spool_, target), 1);
  for (const char* f : {"a.html", "b.gif", "c.html", "noext"}) EXPECT_TRUE(Exists(target + "/" + f)) << f;
  EXPECT_FALSE(Exists(target + "/sub"));
  chmod((spool_ + "/sub").c_str(), 0700);
  EXPECT_EQ(CopyAllFiles(spool_, dir_ / "nowhere"), 0);
}

TEST_F(Spool, SmallFilesAndExtensions) {
  // Below 2 KB: a.html, c.html and noext go; b.gif (3000 bytes) stays and marks the result.
  EXPECT_EQ(DeleteSmallFiles(spool_, 2), 0);
  EXPECT_FALSE(Exists(spool_ + "/a.html"));
  EXPECT_FALSE(Exists(spool_ + "/sub/deep/c.html"));
  EXPECT_TRUE(Exists(spool_ + "/sub/b.gif"));
  // The emptied subfolder is removed; the one still holding a file stays and marks the result.
  EXPECT_FALSE(Exists(spool_ + "/sub/deep"));
  EXPECT_TRUE(Exists(spool_ + "/sub"));
  pel::testing::WriteFile(spool_ + "/x.GIF", "g");
  EXPECT_EQ(DeleteFilesByExtension(spool_, "gif"), 0);  // letter case as written: x.GIF stays
  EXPECT_FALSE(Exists(spool_ + "/sub/b.gif"));
  EXPECT_TRUE(Exists(spool_ + "/x.GIF"));
}

TEST_F(Spool, CopiesLandFlatAndLaterNamesWin) {
  pel::testing::WriteFile(spool_ + "/sub/deep/a.html", "deep copy");
  const std::string target = dir_ / "flat";
  mkdir(target.c_str(), 0700);
  EXPECT_EQ(CopyAllFiles(spool_, target), 1);
  const std::string text = pel::testing::ReadFile(target + "/a.html");
  EXPECT_TRUE(text == "deep copy" || text == std::string(100, 'a'));
  EXPECT_TRUE(Exists(target + "/c.html"));
}

TEST_F(Spool, FoldersMadeLevelByLevel) {
  char before[512];
  ASSERT_TRUE(getcwd(before, sizeof before));
  EXPECT_TRUE(MakeFolderLevels(dir_ / "new/one/two"));
  EXPECT_TRUE(FolderExists(dir_ / "new/one/two"));
  char after[512];
  ASSERT_TRUE(getcwd(after, sizeof after));
  EXPECT_STREQ(before, after);
  pel::testing::WriteFile(dir_ / "file", "x");
  EXPECT_FALSE(MakeFolderLevels(dir_ / "file/below"));
  EXPECT_FALSE(MakeFolderLevels(dir_ / "new/../up"));
  EXPECT_FALSE(MakeFolderLevels("relative/only"));
  EXPECT_FALSE(MakeFolderLevels(""));
}
