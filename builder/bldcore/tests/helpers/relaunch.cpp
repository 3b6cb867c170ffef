// A builder whose source phase and follow-up commands are scripted, for the relaunch tests:
//   source <script>     appends its arguments to <script>.log, writes the script's lines after
//                       the first to the command list (the t switch) and answers the code on
//                       line 1 ("r<n>" sets the remark instead);
//   buildonly, mergeonly, swap <n>|r<n>  append "<word> <parameter>" to the log named by the
//                       environment's BLDTEST_LOG and answer <n> (or set the remark <n>);
//   nobody wait         waits for the stop event (at most 30 s) and answers -2.
// Everything else is the builder's own.
#include <cstdlib>
#include <fstream>
#include <string>

#include "lwdbbld/builder.h"
#include "lwdbbld/text.h"
#include "win32/windows.h"

using namespace lwdbbld;

namespace {

int Answer(RunState& run, const std::string& value) {
  if (!value.empty() && value[0] == 'r') {
    run.remark = std::atoi(value.c_str() + 1);
    return 0;
  }
  return std::atoi(value.c_str());
}

void Log(const std::string& path, const std::string& line) {
  std::ofstream out(path, std::ios::app | std::ios::binary);
  out << line << "\n";
}

int SourcePhase(RunState& run, int, const std::string& script) {
  std::string args;
  for (size_t i = 1; i < run.arguments.size(); ++i) args += (i > 1 ? "|" : "") + run.arguments[i];
  Log(script + ".log", args);
  TextReader in;
  if (!in.Open(script)) return -70;
  std::string code, line, list;
  in.ReadLine(&code);
  while (in.ReadLine(&line)) list += line + "\n";
  std::ofstream(run.commandListPath, std::ios::binary) << list;
  return Answer(run, code);
}

int FollowUp(RunState& run, int command, const std::string& parameter) {
  const char* log = getenv("BLDTEST_LOG");
  if (log) Log(log, std::string(kCommandWords[command]) + " " + parameter);
  if (parameter == "wait") {
    for (int i = 0; i < 3000 && !run.Stopped(); ++i) Sleep(10);
    return -2;
  }
  return Answer(run, parameter);
}

}  // namespace

int main() {
  BuilderProgram program;
  program.commands.run[kSource] = SourcePhase;
  program.commands.run[kBuildOnly] = FollowUp;
  program.commands.run[kMergeOnly] = FollowUp;
  program.commands.run[kSwap] = FollowUp;
  BuilderMain(pel::win32::ProgramArguments(), program);
}
