// The builder's entry: switches and one command word from the argument vector, the side
// threads, one run of the command per further argument, the end report and the exit code.
#pragma once

#include <climits>
#include <string>
#include <vector>

#include "lwdbbld/progress.h"
#include "lwdbbld/runstate.h"

namespace lwdbbld {

// What a command does for one parameter. kKeepResult leaves the command result as it was.
inline constexpr int kKeepResult = INT_MIN;
using CommandFn = int (*)(RunState& run, int command, const std::string& parameter);

struct CommandTable {
  CommandFn run[kCommandCount] = {};
  CountPassFn countPass = nullptr;
};

// The commands as the builder runs them.
CommandTable DefaultCommands();

struct BuilderProgram {
  const char* edition = "LWDBBLDJ";
  CommandTable commands = DefaultCommands();
  // The progress dialog's outlet; null: a headless dialog.
  ProgressSink* progress = nullptr;
};

// The switches and the command word (first pass). 0 with the command number, or -3 after
// writing the refusal to standard error.
int ParseCommandLine(const std::vector<std::string>& args, RunState& run, int* command);

// The exit code of a command result and the remark code: 0 gives the remark; a failed final
// swap (-10 to -12) is shifted by the remark.
int EndCode(int result, int remark);

// The usage lines on standard error; `asked` (--help) adds the form a user types and its words.
void PrintUsage(bool asked = false);

// Runs the builder on a CP932 argument vector (program first) and answers the exit code. The
// side threads have ended when it returns, unless `threadsEnded` says otherwise.
int RunBuilder(const std::vector<std::string>& args, const BuilderProgram& program, bool* threadsEnded = nullptr);

// RunBuilder, then the end of the process with its exit code.
[[noreturn]] void BuilderMain(const std::vector<std::string>& args, const BuilderProgram& program = {});

}  // namespace lwdbbld
