// Runs the demo program as a user would: with a command line, shell variables and a
// preference file, and reads what it prints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pel/testing.h"

// Each test runs optdemo as a child process in a scratch folder and checks its exit code and both
// output streams. RunDemo builds the child's environment, so ORVANE_ and OPTDEMO_ variables come
// from the test alone. Two tests share one expected usage text, kDefaults; small text helpers
// remove the machine's temporary folder and turn default notation into value notation.
extern char** environ;

namespace {

using pel::testing::ProgramRun;
using pel::testing::ReadFile;
using pel::testing::ScratchDir;
using pel::testing::WriteFile;

// Starts optdemo in the folder with the arguments and extra environment entries ("NAME=value"),
// leaving out the test's own settings for it.
ProgramRun RunDemo(const ScratchDir& dir, std::vector<std::string> args, std::vector<std::string> env = {}) {
  args.insert(args.begin(), pel::testing::BinPath("optdemo"));
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    // A developer's own ORVANE_MODE, for example, would change both the values and the sources
    // expected below. Everything else is passed on, since this list is the environment given to
    // the child.
    if (entry.rfind("ORVANE_", 0) != 0 && entry.rfind("OPTDEMO_", 0) != 0) env.push_back(entry);
  }
  pel::testing::RunOptions options;
  options.workDir = dir.path();
  // The options hold a pointer to the local list, which therefore has to live until the run
  // returns.
  options.environment = &env;
  return pel::testing::RunCaptured(args, dir.path(), options);
}

// These are the values in default notation: a string stands in quotes and a null one is none. The
// dots after TempDir match what WithoutTempDir puts there.
const char* const kDefaults =
    "\n"
    "Options for optdemo:\n"
    "  -d, --DataPath         [\"C:/Orvane/data\"]\n"
    "      --QueryWeight      [0.5]\n"
    "  -v, --Verbose          [false (quiet)]\n"
    "  -m, --Mode             [normal]\n"
    "\t    one of: fast, normal, thorough\n"
    "      --IndexLogFileName [none]\n"
    "      --Locale           [ja_JP]\n"
    "      --TempDir          [...]\n"
    "      --Preferences      [<NOT SET>]\n"
    "      --ProgramName      [optdemo]\n"
    "  -h, -H, --Help         This help information, values to be used\n"
    "      --ShowDefaults     This help information, default values\n"
    "  -S, --ShowPrefs        Display run-time values\n"
    "\n"
    "Caching configuration may be changed with these options:\n"
    "  -p, --CachePages       [64]\n"
    "\n";

// The temporary folder depends on the machine: its value is left out of comparisons.
std::string WithoutTempDir(std::string text) {
  const std::string line = "      --TempDir          [";
  size_t at = text.find(line);
  // A text without the line comes back unchanged, so a missing TempDir entry still fails the
  // comparison.
  if (at != std::string::npos) {
    size_t end = text.find("]\n", at);
    text.replace(at + line.size(), end - at - line.size(), "...");
  }
  return text;
}

// Replaces the first occurrence only, and leaves the text alone when there is none.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

}  // namespace

TEST(OptDemo, ShowDefaultsPrintsTheUsageTextAndExits) {
  ScratchDir dir("optdemo");
  // The DataPath argument must leave no trace: the listing still shows the compiled-in path.
  ProgramRun r = RunDemo(dir, {"--ShowDefaults", "--DataPath=ignored"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(WithoutTempDir(r.out), kDefaults);
  EXPECT_EQ(r.err, "");
}

TEST(OptDemo, ShellBeatsPreferenceFileBeatsCompiledDefault) {
  ScratchDir dir("optdemo");
  // No argument names this file; it is found as ovprefs in the working folder. The three lines
  // also try three spellings: with an equals sign and quotes, with a space, and with a bare word.
  WriteFile(dir / "ovprefs", "DataPath = \"C:/from/prefs\"\nCachePages 128\nMode thorough\n");
  // CachePages and Mode are set in both places, so 256 must replace 128 and fast must replace
  // thorough, while DataPath keeps the file's value. Either variable prefix works. The word after
  // --Verbose is not taken as its value but stays as a program argument.
  ProgramRun r = RunDemo(dir, {"-S", "--Verbose", "input.txt"}, {"OPTDEMO_CACHEPAGES=256", "ORVANE_MODE=fast"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("DataPath:            C:/from/prefs\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  CachePages:        256\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nSources:\n"
                       "  DataPath: C:/from/prefs (preference file)\n"
                       "  QueryWeight: 0.5 (compiled default)\n"
                       "  Verbose: true (talkative) (command line)\n"
                       "  Mode: fast (shell)\n"
                       "  IndexLogFileName: <NULL> (compiled default)\n"
                       "  CachePages: 256 (shell)\n"
                       "argument: input.txt\n"),
            std::string::npos)
      << r.out;
}

TEST(OptDemo, BadFlagValuePrintsTheMessageAndTheUsage) {
  ScratchDir dir("optdemo");
  ProgramRun r = RunDemo(dir, {"--Debug=maybe"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "Flag 'DEBUG' was not given bad value 'maybe'.\n");
  // The current values: the defaults here, written as values.
  std::string current = Replace(kDefaults, "[\"C:/Orvane/data\"]", "[C:/Orvane/data]");
  // In value notation the path loses its quotes and the null log name reads <NULL> instead of
  // none.
  EXPECT_EQ(WithoutTempDir(r.out), Replace(current, "[none]", "[<NULL>]"));
}

TEST(OptDemo, TraceLinesGoToTheLogFile) {
  ScratchDir dir("optdemo");
  ProgramRun r = RunDemo(dir, {"--LogFile", dir / "trace.log", "-d", "D:/x"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(ReadFile(dir / "trace.log"), "optdemo: DataPath is D:/x\n");
  EXPECT_EQ(r.err, "");

  // The folder does not exist, so opening the log fails; the run still succeeds, and the trace
  // line follows the two notices on the error stream.
  ProgramRun missing = RunDemo(dir, {"--LogFile=" + dir / "no/such/trace.log"});
  EXPECT_EQ(missing.code, 0);
  EXPECT_EQ(missing.err, "Tracer: unable to open log file '" + dir / "no/such/trace.log" +
                             "'\nTracer: using cerr instead\noptdemo: DataPath is C:/Orvane/data\n");
}

TEST(OptDemo, BadPreferenceFileIsReportedAndTheProgramGoesOn) {
  ScratchDir dir("optdemo");
  // The file includes itself to cause a cycle, then has an unclosed string and a reference to an
  // undefined name.
  const std::string content =
      "#include \"" + dir / "prefs" + "\"\nDataPath \"unterminated\nMode := Unknown\n";
  WriteFile(dir / "prefs", content);
  ProgramRun r = RunDemo(dir, {"--Preferences", dir / "prefs"});
  EXPECT_EQ(r.code, 0);
  // The scratch path's length shifts everything after the first line, so these offsets are looked
  // up. The first is fixed at 9, the length of the include word and its space.
  auto at = [&](const char* marker) { return std::to_string(content.find(marker)); };
  const std::string file = " in \"" + dir / "prefs" + "\":\n";
  // Messages come in file order, and reading goes on after each. The last line shows that DataPath
  // kept its compiled-in value after the bad definition.
  EXPECT_EQ(r.err, "Error at offset 9" + file + "Include cycle: \"" + dir / "prefs" + "\" is already being read.\n" +
                       "Error at offset " + at("\"unterminated") + file + "Bad definition of 'DATAPATH'.\n" +
                       "Warning at offset " + at("Unknown") + file +
                       "Definition of 'MODE' refers to unbound variable 'Unknown'.\n" +
                       "optdemo: DataPath is C:/Orvane/data\n");
}
