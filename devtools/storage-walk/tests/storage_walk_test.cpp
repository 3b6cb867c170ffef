// storage-walk's exit status for a folder, a missing folder and a share.
#include <gtest/gtest.h>

#include "pel/testing.h"
#include "win32/windows.h"

namespace {

using pel::testing::RunProgram;
using pel::testing::ScratchDir;
using pel::testing::WriteFile;

TEST(StorageWalk, StatusForAFolderAMissingOneAndAShare) {
  ScratchDir dir;
  WriteFile(dir / "a.txt", "alpha\n");
  WriteFile(dir / "b.doc", "beta\n");
  CreateDirectoryA((dir / "sub").c_str(), nullptr);
  WriteFile(dir / "sub/readme", "gamma\n");
  const std::string tool = pel::testing::BinPath("storage-walk");
  EXPECT_EQ(RunProgram({tool, "--astext", "txt", "--filter", "1*.txt,<>", "file:///" + dir.path()}), 0);
  EXPECT_EQ(RunProgram({tool, "file:///" + dir.path() + "/none"}), 1);
  EXPECT_EQ(RunProgram({tool, "file://///server/share"}), 1);
  EXPECT_EQ(RunProgram({tool, "--depth", "99", "file:///" + dir.path()}), 2);
}

}  // namespace
