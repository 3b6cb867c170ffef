// ifilter-dump's exit status for a text that a filter takes, one above the size limit and one
// that no route takes.
#include <gtest/gtest.h>

#include "pel/testing.h"

namespace {

using pel::testing::RunProgram;
using pel::testing::ScratchDir;
using pel::testing::WriteFile;

TEST(IfilterDump, StatusForTextTooLargeAndNoRoute) {
  ScratchDir dir;
  WriteFile(dir / "notes.txt", "first line\r\nsecond line\r\n");
  WriteFile(dir / "data.bin", std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09", 10));
  const std::string tool = pel::testing::BinPath("ifilter-dump");
  EXPECT_EQ(RunProgram({tool, "--astext", "txt", "--flags", "1", "--attr", "contents", dir / "notes.txt"}), 0);
  EXPECT_EQ(RunProgram({tool, "--astext", "txt", "--maxsize", "10", dir / "notes.txt"}), 1);
  EXPECT_EQ(RunProgram({tool, "--maxsize", "0", dir / "data.bin"}), 1);
  EXPECT_EQ(RunProgram({tool}), 2);
}

}  // namespace
