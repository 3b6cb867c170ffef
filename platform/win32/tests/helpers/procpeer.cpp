// A peer process for the process, synchronisation and mapping tests: argv[1] picks its part.
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pel/testing.h"
#include "win32/windows.h"

namespace {

constexpr DWORD kWaitMs = 20000;

// Waits to be killed; ends by itself after a minute, so a failed test leaves nothing behind.
[[noreturn]] void AwaitKill() {
  for (int i = 0; i < 600; ++i) usleep(100000);
  _exit(30);
}

// Stress: the shared block the contenders check ownership in.
struct StressBlock {
  volatile LONG owner;
  volatile LONG violations;
  volatile LONG acquisitions;
};

int Args(const char* outFile) {
  std::string out = GetCommandLineA();
  out += '\0';
  for (const auto& a : pel::win32::ProgramArguments()) {
    out += a;
    out += '\0';
  }
  pel::testing::WriteFile(outFile, out);
  ExitProcess(static_cast<UINT>(-3));
}

int Report(const char* outFile) {
  STARTUPINFOA si;
  GetStartupInfoA(&si);
  std::string out = std::to_string(GetPriorityClass(GetCurrentProcess())) + " " + std::to_string(si.dwFlags) + " " +
                    std::to_string(si.wShowWindow);
  pel::testing::WriteFile(outFile, out);
  return 0;
}

// Waits for an event and counts the wake-up in a shared counter.
int WaitEvent(const char* eventName, const char* readyName, const char* counterName) {
  HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, eventName);
  HANDLE ready = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, readyName);
  HANDLE map = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, counterName);
  if (!event || !ready || !map) return 10;
  auto* counter = static_cast<volatile LONG*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!counter) return 11;
  ReleaseSemaphore(ready, 1, nullptr);
  if (WaitForSingleObject(event, kWaitMs) != WAIT_OBJECT_0) return 1;
  InterlockedIncrement(counter);
  return 0;
}

// Takes the mutex, says so, and waits to be killed.
int HoldMutex(const char* mutexName, const char* readyName) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, mutexName);
  HANDLE ready = OpenEventA(EVENT_ALL_ACCESS, FALSE, readyName);
  if (!mutex || !ready) return 10;
  if (WaitForSingleObject(mutex, kWaitMs) != WAIT_OBJECT_0) return 11;
  SetEvent(ready);
  AwaitKill();
}

// First of two mapping peers: creates the mapping, writes, and checks the other's answer.
int MapFirst(const char* name, const char* readyName, const char* goName) {
  HANDLE map = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, name);
  if (!map) return 10;
  if (GetLastError() == ERROR_ALREADY_EXISTS) return 3;
  HANDLE ready = OpenEventA(EVENT_ALL_ACCESS, FALSE, readyName);
  HANDLE go = OpenEventA(EVENT_ALL_ACCESS, FALSE, goName);
  auto* view = static_cast<char*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!ready || !go || !view) return 11;
  strcpy(view, "from the first");
  SetEvent(ready);
  if (WaitForSingleObject(go, kWaitMs) != WAIT_OBJECT_0) return 12;
  return strcmp(view + 1000, "from the second") == 0 ? 0 : 4;  // ends without closing anything
}

// Second mapping peer: reads the first one's text, answers, and waits to be killed.
int MapSecond(const char* name, const char* readyName) {
  HANDLE map = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name);
  HANDLE ready = OpenEventA(EVENT_ALL_ACCESS, FALSE, readyName);
  if (!map || !ready) return 10;
  auto* view = static_cast<char*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!view) return 11;
  if (strcmp(view, "from the first") != 0) return 4;
  strcpy(view + 1000, "from the second");
  SetEvent(ready);
  AwaitKill();
}

int Stress(const char* mutexName, const char* blockName, int rounds) {
  HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, mutexName);
  HANDLE map = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, blockName);
  if (!mutex || !map) return 10;
  auto* block = static_cast<StressBlock*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!block) return 11;
  LONG self = static_cast<LONG>(GetCurrentThreadId());
  for (int i = 0; i < rounds; ++i) {
    if (WaitForSingleObject(mutex, kWaitMs) != WAIT_OBJECT_0) return 12;
    if (InterlockedCompareExchange(&block->owner, self, 0) != 0) InterlockedIncrement(&block->violations);
    for (int spin = 0; spin < 20; ++spin) __asm__ volatile("" ::: "memory");
    if (InterlockedCompareExchange(&block->owner, 0, self) != self) InterlockedIncrement(&block->violations);
    InterlockedIncrement(&block->acquisitions);
    if (!ReleaseMutex(mutex)) return 13;
  }
  return 0;
}

}  // namespace

// Lowers its main thread twice and a worker's once, then ends by returning from main, so that
// the sanitizers' exit checks run after the layer's bookkeeping of the main thread. The exit
// code names the first check that failed.
int Priority() {
  errno = 0;
  const int base = getpriority(PRIO_PROCESS, 0);
  for (int i = 0; i < 2; ++i)
    if (!SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL)) return 40;
  if (GetThreadPriority(GetCurrentThread()) != THREAD_PRIORITY_BELOW_NORMAL) return 41;
  if (getpriority(PRIO_PROCESS, 0) != std::min(base + 2, 19)) return 42;  // relative to the process, not cumulative
  struct Worker {
    static DWORD WINAPI Run(LPVOID out) {
      SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
      *static_cast<int*>(out) = getpriority(PRIO_PROCESS, 0);
      return 0;
    }
  };
  int workerNice = -100;
  HANDLE worker = CreateThread(nullptr, 0, Worker::Run, &workerNice, 0, nullptr);
  if (!worker || WaitForSingleObject(worker, kWaitMs) != WAIT_OBJECT_0) return 43;
  CloseHandle(worker);
  if (workerNice != base) return 44;
  HANDLE self = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    return 45;
  if (GetThreadId(self) != GetCurrentThreadId() || GetThreadPriority(self) != THREAD_PRIORITY_BELOW_NORMAL) return 46;
  CloseHandle(self);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "priority") return Priority();
  if (argc < 3) return 20;
  std::string mode = argv[1];
  if (mode == "args") return Args(argv[2]);
  if (mode == "report") return Report(argv[2]);
  if (mode == "wait-event" && argc == 5) return WaitEvent(argv[2], argv[3], argv[4]);
  if (mode == "hold-mutex" && argc == 4) return HoldMutex(argv[2], argv[3]);
  if (mode == "map-first" && argc == 5) return MapFirst(argv[2], argv[3], argv[4]);
  if (mode == "map-second" && argc == 4) return MapSecond(argv[2], argv[3]);
  if (mode == "stress" && argc == 5) return Stress(argv[2], argv[3], atoi(argv[4]));
  if (mode == "exit" && argc == 3) return atoi(argv[2]);
  if (mode == "named-sleep" && argc == 4) {  // sleeps under a program name of its own
    prctl(PR_SET_NAME, argv[2], 0, 0, 0);
    usleep(static_cast<useconds_t>(atoi(argv[3])) * 1000);
    return 0;
  }
  if (mode == "sleep" && argc == 3) {
    usleep(static_cast<useconds_t>(atoi(argv[2])) * 1000);
    return 0;
  }
  return 21;
}
