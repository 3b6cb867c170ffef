// Programs that a test runs under the file layer's fault hook (win32/faulthook.h).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "pel/testing.h"

namespace pel::testing {

// The test's environment with `extra` ("NAME=value") added, replacing entries of the same name.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra);

// A program started in a process group of its own (so that a fault that kills its group kills
// nothing of the test), its output going to "stdout" and "stderr" in scratchDir. With pause set, PEL_FAULT_KIND=pause and a FIFO in scratchDir
// are added to the environment: WaitForPause then blocks until a process of the run reaches
// the operation, and holds it stopped until Resume or KillAll.
class FaultRun {
 public:
  FaultRun(const std::vector<std::string>& argv, const std::string& scratchDir, const std::string& workDir,
           const std::vector<std::string>& extraEnvironment, bool pause = false);
  ~FaultRun();
  FaultRun(const FaultRun&) = delete;
  FaultRun& operator=(const FaultRun&) = delete;

  bool Started() const { return pid_ > 0; }
  // True when a process stopped at the operation ("<op> <path>" in Where()), false when the
  // run ended first.
  bool WaitForPause();
  const std::string& Where() const { return where_; }
  void Resume();
  // Every process of the run at once (the program and all below it), as a power cut would.
  void KillAll();
  // True when the run's first process has ended within timeoutMs (then Finish does not wait).
  bool EndsWithin(int timeoutMs);
  // Waits for the run's first process and gives its status (exit code, or 128 + signal) and
  // output; a run killed whole ends 137.
  ProgramRun Finish();

 private:
  std::string scratch_, fifo_, where_;
  pid_t pid_ = -1;
  pid_t paused_ = -1;
  int notify_ = -1;
  int pidfd_ = -1;
  bool finished_ = false;
  ProgramRun result_{-1, "", ""};
};

}  // namespace pel::testing
