// A builder with two test commands in place of "manipulate2" and "nobody":
//   manipulate2 parent|child  waits for the stop event; the parent first starts itself as a
//                             child and answers -2 only when the child also ended with -2;
//   nobody <n>|r<n>           prints its parameter; <n> is the result, r<n> sets the remark.
// Both signal the semaphore "bldtest_ready" once they run.
#include <cstdlib>
#include <string>

#include "lwdbbld/builder.h"
#include "lwdbbld/text.h"
#include "win32/windows.h"

using namespace lwdbbld;

namespace {

void SignalReady() {
  HANDLE ready = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, "bldtest_ready");
  if (!ready) return;
  ReleaseSemaphore(ready, 1, nullptr);
  CloseHandle(ready);
}

int WaitForStop(RunState& run, int, const std::string& role) {
  PROCESS_INFORMATION child{};
  if (role == "parent") {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string line = std::string("\"") + self + "\" /s manipulate2 child";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &child)) return -52;
    CloseHandle(child.hThread);
  }
  SignalReady();
  for (int i = 0; i < 3000 && !run.Stopped(); ++i) Sleep(10);
  if (!run.Stopped()) return -50;
  if (child.hProcess) {
    DWORD code = 0;
    bool ended = WaitForSingleObject(child.hProcess, 20000) == WAIT_OBJECT_0 && GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);
    if (!ended || code != static_cast<DWORD>(-2)) return -51;
  }
  return -2;
}

int Echo(RunState& run, int, const std::string& parameter) {
  WriteStdOut(parameter + "\n");
  if (!parameter.empty() && parameter[0] == 'r') {
    run.remark = std::atoi(parameter.c_str() + 1);
    return 0;
  }
  return std::atoi(parameter.c_str());
}

}  // namespace

int main() {
  BuilderProgram program;
  program.commands.run[kManipulate2] = WaitForStop;
  program.commands.run[kNobody] = Echo;
  BuilderMain(pel::win32::ProgramArguments(), program);
}
