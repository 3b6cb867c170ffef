// The command table, the switches of the command line and the end-of-run exit codes.
#include <gtest/gtest.h>

#include "fixture.h"
#include "lwdbbld/builder.h"
#include "pel/testing.h"

using namespace lwdbbld;

namespace {

TEST(Commands, EveryWordFindsItsNumberWithoutCase) {
  for (int i = 0; i < kCommandCount; ++i) EXPECT_EQ(FindCommand(kCommandWords[i]), i) << kCommandWords[i];
  EXPECT_EQ(FindCommand("BUILD"), kBuild);
  EXPECT_EQ(FindCommand("UpdateExSource"), kUpdateExSource);
  EXPECT_EQ(FindCommand("builds"), -1);
  EXPECT_EQ(kCommandWords[kCommandCount], nullptr);
}

struct ParseCase {
  std::vector<std::string> args;
  int result;
  int command;
  int silent, noBackup, noServiceCheck, nobody, preferencesGiven;
  std::string preferences, commandList;
  uint64_t limit;
};

TEST(CommandLine, SwitchesStandAnywhereAndTheFirstWordIsTheCommand) {
  const ParseCase cases[] = {
      {{"x", "/S", "build", "a"}, 0, kBuild, 1, 0, 0, 0, 0, "", "", kDefaultSizeLimit},
      {{"x", "BUILD", "/silent"}, 0, kBuild, 1, 0, 0, 0, 0, "", "", kDefaultSizeLimit},
      {{"x", "/s", "update", "l1", "l2"}, 0, kUpdate, 1, 0, 0, 0, 0, "", "", kDefaultSizeLimit},
      {{"x", "/b", "/C", "/n", "source", "/pC:\\p\\ovprefs", "/TC:\\t\\Source.lst", "/L314572800"},
       0, kSource, 0, 1, 1, 1, 1, "C:\\p\\ovprefs", "C:\\t\\Source.lst", 314572800},
      {{"x", "swap", "build", "/x", "/"}, 0, kSwap, 0, 0, 0, 0, 0, "", "", kDefaultSizeLimit},
      {{"x", "/lab", "merge"}, 0, kMerge, 0, 0, 0, 0, 0, "", "", ('a' - '0') * 10ull + ('b' - '0')},
      {{"x", "/l", "build"}, -3, -1, 0, 0, 0, 0, 0, "", "", kDefaultSizeLimit},
      {{"x", "bogus", "x"}, -3, -1, 0, 0, 0, 0, 0, "", "", kDefaultSizeLimit},
      {{"x", "/s", "/b"}, -3, -1, 1, 1, 0, 0, 0, "", "", kDefaultSizeLimit},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    RunState run;
    int command = -2;
    EXPECT_EQ(ParseCommandLine(c.args, run, &command), c.result);
    if (c.result == 0) {
      EXPECT_EQ(command, c.command);
    }
    EXPECT_EQ(run.silent.load(), c.silent);
    EXPECT_EQ(run.noBackup.load(), c.noBackup);
    EXPECT_EQ(run.noServiceCheck.load(), c.noServiceCheck);
    EXPECT_EQ(run.nobody.load(), c.nobody);
    EXPECT_EQ(run.preferencesGiven.load(), c.preferencesGiven);
    EXPECT_EQ(run.preferencesFile, c.preferences);
    EXPECT_EQ(run.commandListPath, c.commandList);
    EXPECT_EQ(run.totalSizeLimit, c.limit);
  }
}

TEST(CommandLine, AnExistingLinuxPathIsAParameterNotASwitch) {
  pel::testing::ScratchDir dir("abspath");
  RunState run;
  int command = -1;
  // An existing folder is a parameter even where its path begins like a switch: one in the
  // system's temporary folder would otherwise be the t switch with the rest as the list path.
  ASSERT_EQ(ParseCommandLine({"x", "swap", dir.path(), "/s", "/T" + (dir / "missing/list")}, run, &command), 0);
  EXPECT_EQ(command, kSwap);
  EXPECT_EQ(run.commandListPath, dir / "missing/list");
  EXPECT_EQ(run.silent.load(), 1);
  // The root, "/p" or "/t" with an absolute path, and a path whose first folder does not exist
  // stay switches.
  RunState other;
  EXPECT_EQ(ParseCommandLine({"x", "/", "/p" + (dir / "missing"), "/pboxes/ovprefs", "swap"}, other, &command), 0);
  EXPECT_EQ(command, kSwap);
  EXPECT_EQ(other.preferencesFile, "boxes/ovprefs");
  // A missing list in a folder that exists is a parameter: as the switch of its second letter it
  // would leave the command without its list.
  RunState third;
  EXPECT_EQ(ParseCommandLine({"x", "build", dir / "missing/list", "/s"}, third, &command), 0);
  EXPECT_EQ(command, kBuild);
  EXPECT_EQ(third.commandListPath, "");
  EXPECT_EQ(third.nobody.load(), 0);
  EXPECT_EQ(ParseCommandLine({"x", dir / "missing", "swap"}, third, &command), -3) << "a path is no command word";
}

TEST(CommandLine, Windows9xRunsBuildInOneProcessAndRefusesTheNtCommands) {
  bldtest::ReportWindows95();
  const std::pair<const char*, int> cases[] = {
      {"build", kBuild2}, {"update", kUpdate2}, {"source", kSource}, {"manipulate", -3}, {"mbuild", -3},
      {"updateex", -3},
  };
  for (const auto& [word, expected] : cases) {
    RunState run;
    int command = -1;
    int rc = ParseCommandLine({"x", word, "list"}, run, &command);
    if (expected == -3) {
      EXPECT_EQ(rc, -3) << word;
    } else {
      EXPECT_EQ(command, expected) << word;
    }
  }
}

TEST(EndOfRun, ExitCodesFollowTheResultAndTheRemark) {
  struct Case {
    int result, remark, code;
  };
  const Case cases[] = {
      {0, 100, 100},  {0, 97, 97},    {0, 94, 94},    {-1, 99, -1},  {-2, 98, -2},  {-5, 100, -5},
      {-11, 100, -11}, {-10, 95, -16}, {-12, 95, -18}, {-10, 94, -19}, {-12, 94, -21}, {-10, 96, -13},
      {-11, 99, -14}, {-12, 97, -15}, {-10, 93, -97}, {-12, 50, -99}, {-13, 95, -13}, {-9, 95, -9},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EndCode(c.result, c.remark), c.code) << c.result << " with remark " << c.remark;
}

}  // namespace
