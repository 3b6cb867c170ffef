// Shared pieces of the box registry tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boxregistry/boxregistry.h"
#include "pel/testing.h"

namespace boxtest {

inline const char kRoot[] = "SOFTWARE\\Pellucrane\\boxclock";

// A started peer process (bin/boxregistry_peer), waited for and closed at the end.
class Peer {
 public:
  explicit Peer(const std::vector<std::string>& args) {
    std::string line = "\"" + pel::testing::BinPath("boxregistry_peer") + "\"";
    for (const std::string& a : args) line += " \"" + a + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    started_ = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_);
  }
  ~Peer() {
    if (!started_) return;
    WaitForSingleObject(pi_.hProcess, 30000);
    CloseHandle(pi_.hProcess);
    CloseHandle(pi_.hThread);
  }
  bool started() const { return started_; }
  // The exit code once it has ended (-1 when it did not end in time).
  int Finish() {
    if (WaitForSingleObject(pi_.hProcess, 30000) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return static_cast<int>(code);
  }

 private:
  PROCESS_INFORMATION pi_ = {};
  BOOL started_ = FALSE;
};

inline HANDLE Event(const char* name) { return CreateEventA(nullptr, TRUE, FALSE, name); }

inline bool Await(HANDLE h) { return WaitForSingleObject(h, 30000) == WAIT_OBJECT_0; }

}  // namespace boxtest
