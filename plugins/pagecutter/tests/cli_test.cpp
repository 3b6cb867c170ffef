// cutter-cli as a user runs it: item files with a dated header, the section list with a
// prefix, definition errors, and a plain split against csplit's.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "support.h"
#include "win32/codepage.h"

namespace {

using pel::testing::BinPath;
using pel::testing::ReadFile;
using pel::testing::RunCaptured;
using pel::testing::ScratchDir;
using pel::testing::WriteFile;

std::string WithoutCr(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
  return s;
}

std::vector<std::string> FolderNames(const std::string& path, const std::string& prefix) {
  std::vector<std::string> names;
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name).rfind(prefix, 0) == 0) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

const char kDefinition[] =
    "; definitions for the command-line test\n"
    "[SECTION LOG test]\nHEAD = \"LOG\"\nGETDATE = \"DATE %Y4/%MM/%DD\"\nHEADER = \"%Y4/%MM/%DD\\n\"\n"
    "DELIMITAN = \"From \"\n"
    "[SECTION NEWS sports]\nHEAD = \"N\"\n"
    "[SECTION NEWS weather]\nHEAD = \"W\"\n"
    "[SECTION LOG split]\nHEAD = \"\"\nDELIMITA = \"----\"\n"
    "[SECTION LOG splitn]\nHEAD = \"\"\nDELIMITAN = \"----\"\n";

TEST(CutterCli, ItemFilesWithTheDateHeader) {
  ScratchDir dir;
  WriteFile(dir / "cut.ini", kDefinition);
  WriteFile(dir / "in.log", "LOG of the day\nDATE 2026/03/14\nFrom a: 晴れ\nFrom b: 雨\n");
  mkdir((dir / "out").c_str(), 0700);
  pel::testing::ProgramRun run = RunCaptured(
      {BinPath("cutter-cli"), "--def", dir / "cut.ini", "--section", "LOG test", dir / "in.log", dir / "out/"},
      dir.path());
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(FolderNames(dir / "out", ""), (std::vector<std::string>{".", "..", "in0.txt", "in1.txt", "in2.txt"}));
  EXPECT_EQ(ReadFile(dir / "out/in0.txt"), "2026/03/14\r\nLOG of the day\r\nDATE 2026/03/14\r\n");
  EXPECT_EQ(ReadFile(dir / "out/in2.txt"), "2026/03/14\r\nFrom b: 雨\r\n");
  EXPECT_NE(run.out.find("in1.txt"), std::string::npos);
}

TEST(CutterCli, ListWithPrefixAndDefinitionErrors) {
  ScratchDir dir;
  WriteFile(dir / "cut.ini", kDefinition);
  pel::testing::ProgramRun run =
      RunCaptured({BinPath("cutter-cli"), "--def", dir / "cut.ini", "--list", "--prefix", "NEWS"}, dir.path());
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "NEWS sports\nNEWS weather\n");

  WriteFile(dir / "bad.ini", "[SECTION LOG a]\n\nhead = \"x\"\n");
  run = RunCaptured({BinPath("cutter-cli"), "--def", dir / "bad.ini", "--list"}, dir.path());
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("error 2 at line 3"), std::string::npos) << run.err;
  EXPECT_EQ(RunCaptured({BinPath("cutter-cli"), "--def", dir / "cut.ini"}, dir.path()).code, 2);
}

TEST(CutterCli, PlainSplitEqualsCsplit) {
  ScratchDir dir;
  WriteFile(dir / "cut.ini", kDefinition);
  std::string input = "first line\nmore\n----\nsecond\n----\nthird\nand more\n----\nfourth\n";
  WriteFile(dir / "in.log", input);
  mkdir((dir / "cs").c_str(), 0700);
  ASSERT_EQ(pel::testing::RunProgram({"csplit", "-s", "-z", "-f", dir / "cs/xx", dir / "in.log", "/^----$/", "{*}"}), 0);
  std::vector<std::string> pieces;
  for (const std::string& name : FolderNames(dir / "cs", "xx")) pieces.push_back(ReadFile(dir / "cs/" + name));
  ASSERT_EQ(pieces.size(), 4u);

  for (const char* section : {"LOG splitn", "LOG split"}) {
    ScratchDir out;
    pel::testing::ProgramRun run =
        RunCaptured({BinPath("cutter-cli"), "--def", dir / "cut.ini", "--section", section, dir / "in.log", out.path()},
                    dir.path());
    ASSERT_EQ(run.code, 0) << run.err;
    std::vector<std::string> names = FolderNames(out.path(), "in");
    ASSERT_EQ(names.size(), pieces.size()) << section;
    for (size_t i = 0; i < pieces.size(); ++i) {
      std::string expected = pieces[i];
      // DELIMITA drops the boundary line that csplit keeps at the head of each later piece.
      if (std::string(section) == "LOG split" && i > 0) expected = expected.substr(expected.find('\n') + 1);
      EXPECT_EQ(WithoutCr(ReadFile(out / ("in" + std::to_string(i) + ".txt"))), expected) << section << " " << i;
    }
  }
}

}  // namespace
