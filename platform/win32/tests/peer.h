// Starting the peer program (helpers/procpeer.cpp) from tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "win32/windows.h"

namespace peer {

// Long enough for a loaded machine; a hang fails the test instead of blocking it.
constexpr DWORD kWaitMs = 30000;

// Starts "win32_procpeer <args>" (found beside the test program) and returns its process
// handle, or null.
inline HANDLE Start(const std::string& args, DWORD flags = 0, STARTUPINFOA* startup = nullptr) {
  std::string line = "win32_procpeer " + args;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, startup ? startup : &si,
                      &pi))
    return nullptr;
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

// Waits for the process to end and returns its exit code (STILL_ACTIVE after a time-out).
inline DWORD Finish(HANDLE process) {
  EXPECT_EQ(WaitForSingleObject(process, kWaitMs), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(process, &code));
  CloseHandle(process);
  return code;
}

}  // namespace peer
