// A program of the suite started through the layer for a test, as a user starts it: its exit
// code awaited, and the process ended at the test's end when it still runs. With the polling
// wait the program tests use for its windows and files.
#pragma once

#include <functional>
#include <string>

#include "win32/owned.h"
#include "win32/process.h"
#include "win32/sync.h"
#include "win32/system.h"

namespace pel::testing {

// Asks `done` every 50 ms for at most `ms`; whether it came true.
inline bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
  for (int waited = 0; waited < ms; waited += 50) {
    if (done()) return true;
    Sleep(50);
  }
  return done();
}

class StartedProgram {
 public:
  // `exe` run with the command line `line` (which names it first).
  StartedProgram(const std::string& exe, std::string line) {
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ok = CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    if (!ok) return;
    handles_ = pel::win32::ProcessHandles(pi);
    processId = pi.dwProcessId;
  }
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;
  ~StartedProgram() {
    if (ok && Wait(0) == -1) TerminateProcess(handles_.process.get(), 1);
  }
  // The exit code, or -1 when it did not end in time.
  int Wait(DWORD ms = 20000) {
    if (WaitForSingleObject(handles_.process.get(), ms) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(handles_.process.get(), &code);
    return static_cast<int>(code);
  }

  bool ok = false;
  DWORD processId = 0;

 private:
  pel::win32::ProcessHandles handles_;
};

}  // namespace pel::testing
