// The relaunch into a source-phase child and the follow-up children of its command list: the
// child's arguments, the combined remark and exit codes, the refusal of quoted words and a stop.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "fixture.h"
#include "lwdbbld/children.h"
#include "lwdbbld/progress.h"
#include "pel/testing.h"
#include "win32/windows.h"

using namespace lwdbbld;
using pel::testing::ReadFile;
using pel::testing::WriteFile;

namespace {

std::string Relauncher() { return pel::testing::BinPath("bldcore_relaunch"); }

class Relaunch : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("BLDTEST_LOG", log_.c_str(), 1);
    char here[4096];
    saved_ = getcwd(here, sizeof here) ? here : "/";
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  }
  void TearDown() override {
    unsetenv("BLDTEST_LOG");
    EXPECT_EQ(chdir(saved_.c_str()), 0);
  }
  // Runs "build" over a script (source code, then command-list lines); the exit status. A
  // silent run's phases run in the builder itself, one with its dialog as child processes.
  int Build(const std::string& script, bool silent = true) {
    WriteFile(script_, script);
    if (!silent) return pel::testing::RunProgram({Relauncher(), "/b", "/c", "build", "S"});
    return pel::testing::RunProgram({Relauncher(), "/b", "/c", "/s", "build", "S"});
  }
  std::vector<std::string> FollowUps() { return bldtest::FileLines(log_); }

  pel::testing::ScratchDir dir_{"relaunch"};
  // The parameter "S" names the script in the current folder: a path starting with "/" would
  // be a switch.
  std::string script_ = "S";
  std::string log_ = dir_ / "follow.log";
  std::string saved_;
};

TEST_F(Relaunch, SourcePhaseGetsTheParentsWordsAndACommandList) {
  for (bool silent : {true, false}) {
    SCOPED_TRACE(silent ? "in the builder" : "as a child");
    std::remove("S.log");
    ASSERT_EQ(Build("100\n", silent), 100);  // an empty command list: the source phase's code
    std::vector<std::string> seen = bldtest::FileLines("S.log");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].substr(0, seen[0].rfind('|')), silent ? "/b|/c|/s|source|S" : "/b|/c|source|S");
    std::string list = seen[0].substr(seen[0].rfind('|') + 1);
    EXPECT_EQ(list.substr(0, 2), "/T");
    EXPECT_EQ(GetFileAttributesA(list.substr(2).c_str()), INVALID_FILE_ATTRIBUTES);  // removed afterwards
    EXPECT_TRUE(FollowUps().empty());
  }
}

TEST_F(Relaunch, FollowUpCodesCombine) {
  struct Case {
    const char* script;
    int status;
    std::vector<std::string> ran;
  };
  const Case cases[] = {
      {"100\nbuildonly r100\nmergeonly r95\nmergeonly r100\n", 95,
       {"buildonly r100", "mergeonly r95", "mergeonly r100"}},
      {"100\nbuildonly r97\nmergeonly r95\n", 97, {"buildonly r97", "mergeonly r95"}},
      {"r96\nbuildonly r100\n", 96, {"buildonly r100"}},
      {"100\nbuildonly -12\nswap r100\n", 100, {"buildonly -12", "swap r100"}},
      {"100\nbuildonly -5\nswap r100\n", 251, {"buildonly -5"}},
      {"-3\nbuildonly r100\n", 255, {}},
      // Quoted words stay one argument, with their blanks.
      {"100\n/s mergeonly \"r98 x\"\n", 98, {"mergeonly r98 x"}},
  };
  // The phases in the builder itself and as child processes combine alike.
  for (bool silent : {true, false})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(silent ? "in the builder: " : "as children: ") + c.script);
      std::remove(log_.c_str());
      EXPECT_EQ(Build(c.script, silent), c.status);
      EXPECT_EQ(FollowUps(), c.ran);
    }
}

// A stop during a follow-up ends it and the run: the phase in the builder sees the run's stop,
// the child process is ended by its parent; either way no later follow-up runs.
TEST_F(Relaunch, AStopEndsTheRunningFollowUpAndTheRest) {
  for (bool silent : {true, false}) {
    SCOPED_TRACE(silent ? "in the builder" : "as a child");
    std::remove(log_.c_str());
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, kStopEventName);
    ASSERT_NE(stop, nullptr);
    int status = 0;
    std::thread run([&] { status = Build("100\nbuildonly wait\nswap r100\n", silent); });
    ASSERT_TRUE(bldtest::Eventually([&] { return !FollowUps().empty(); }));
    ASSERT_TRUE(SetEvent(stop));
    run.join();
    EXPECT_EQ(status, 254);  // -2
    EXPECT_EQ(FollowUps(), std::vector<std::string>{"buildonly wait"});
    CloseHandle(stop);
  }
}

TEST(ChildBuilder, QuotesInWordsAreRefused) {
  EXPECT_EQ(RunChildBuilder(lwdbbld::Run(), {Relauncher(), "/s", "swap", "a\" /b \"x"}), -1);
  EXPECT_EQ(SplitCommandListLine("/s  buildonly \"C:\\a b\\\" /P\"p\""),
            (std::vector<std::string>{"/s", "buildonly", "C:\\a b\\", "/Pp"}));
  EXPECT_EQ(SourcePhaseArguments({"prog", "/s", "UpdateEx", "", "list"}, 1, "T"),
            (std::vector<std::string>{"prog", "/s", "updatesource", "list", "/TT"}));
  EXPECT_EQ(SourcePhaseArguments({"prog", "updateex", "mbuild", "Manipulate"}, 0, "T"),
            (std::vector<std::string>{"prog", "updateexsource", "msource", "manipulatesource", "/TT"}));
}

TEST(ChildBuilder, MeasureCountsUpToTheLastLineFeed) {
  pel::testing::ScratchDir dir("measure");
  WriteFile(dir / "a", "ab\ncde\nfg");
  WriteFile(dir / "b", "no line feed");
  WriteFile(dir / "c", "ab\n\xff" "cd\n");
  EXPECT_EQ(MeasureCommandList(dir / "a"), 5);
  EXPECT_EQ(MeasureCommandList(dir / "b"), 0);
  EXPECT_EQ(MeasureCommandList(dir / "c"), 2);
  EXPECT_EQ(MeasureCommandList(dir / "missing"), -1);
}

TEST(ChildBuilder, StopEndsTheRunningChildByItsHandle) {
  RunState& run = lwdbbld::Run();
  int code = 0;
  std::thread runner([&] { code = RunChildBuilder(run, {Relauncher(), "/s", "/c", "swap", "wait"}); });
  // The child's own stop watcher is not used: the parent's ends it.
  for (int i = 0; i < 500; ++i) {
    {
      std::lock_guard<std::mutex> guard(run.childLock);
      if (run.childProcess) break;
    }
    Sleep(10);
  }
  TerminateRunningChild(run);
  runner.join();
  EXPECT_EQ(code, 0);  // terminated with the exit code 0
  std::lock_guard<std::mutex> guard(run.childLock);
  EXPECT_EQ(run.childProcess, nullptr);
  EXPECT_EQ(run.childProcessId.load(), 0u);
}

}  // namespace
