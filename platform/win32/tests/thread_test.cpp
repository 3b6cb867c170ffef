#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <thread>
#include <vector>

#include "peer.h"
#include "win32/windows.h"

namespace {

constexpr DWORD kWaitMs = 30000;

struct Start {
  HANDLE go;
  std::atomic<DWORD> seenId{0};
  std::atomic<bool> ran{false};
};

DWORD WINAPI Worker(LPVOID p) {
  auto* s = static_cast<Start*>(p);
  s->seenId = GetCurrentThreadId();
  s->ran = true;
  WaitForSingleObject(s->go, kWaitMs);
  return 42;
}

std::atomic<bool> g_unwound{false};

DWORD WINAPI Exiter(LPVOID) {
  struct Guard {
    ~Guard() { g_unwound = true; }
  } guard;
  ExitThread(7);
}

}  // namespace

TEST(Threads, ExitCodesIdsAndWaiting) {
  Start s;
  s.go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD id = 0;
  HANDLE t = CreateThread(nullptr, 0, Worker, &s, 0, &id);
  ASSERT_TRUE(t);
  EXPECT_EQ(GetThreadId(t), id);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_EQ(WaitForSingleObject(t, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(s.go);
  EXPECT_EQ(WaitForSingleObject(t, kWaitMs), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(s.seenId.load(), id);
  EXPECT_NE(id, GetCurrentThreadId());
  CloseHandle(t);

  HANDLE e = CreateThread(nullptr, 0, Exiter, nullptr, 0, nullptr);
  ASSERT_TRUE(e);
  EXPECT_EQ(WaitForSingleObject(e, kWaitMs), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(e, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_TRUE(g_unwound.load());
  CloseHandle(e);
  EXPECT_FALSE(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Threads, SuspendedThreadRunsOnlyAfterResume) {
  Start s;
  s.go = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  HANDLE t = CreateThread(nullptr, 0, Worker, &s, CREATE_SUSPENDED, nullptr);
  ASSERT_TRUE(t);
  EXPECT_EQ(WaitForSingleObject(t, 100), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_FALSE(s.ran.load());
  EXPECT_EQ(ResumeThread(t), 1u);
  EXPECT_EQ(ResumeThread(t), 0u);
  EXPECT_EQ(WaitForSingleObject(t, kWaitMs), WAIT_OBJECT_0);
  EXPECT_TRUE(s.ran.load());
  CloseHandle(t);
  CloseHandle(s.go);
}

TEST(Threads, HandleToAThreadStartedElsewhere) {
  HANDLE handle = nullptr;
  HANDLE taken = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE finish = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread other([&] {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &handle, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST));
    SetEvent(taken);
    WaitForSingleObject(finish, kWaitMs);
  });
  ASSERT_EQ(WaitForSingleObject(taken, kWaitMs), WAIT_OBJECT_0);
  ASSERT_TRUE(handle);
  EXPECT_EQ(GetThreadPriority(handle), THREAD_PRIORITY_LOWEST);
  EXPECT_EQ(WaitForSingleObject(handle, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(finish);
  EXPECT_EQ(WaitForSingleObject(handle, kWaitMs), WAIT_OBJECT_0);
  other.join();
  EXPECT_FALSE(SetThreadPriority(handle, 5));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
  for (HANDLE h : {handle, taken, finish}) CloseHandle(h);
}

// A program that lowers its main thread ends cleanly, its sanitizer exit checks included; the
// priority is relative to the process's, not to what the main thread had before.
TEST(Threads, MainThreadPriorityInAChildProcess) {
  HANDLE child = peer::Start("priority");
  ASSERT_TRUE(child);
  EXPECT_EQ(peer::Finish(child), 0u);
}

// After fork the child's one thread is a thread of its own: its id, its record and the nice
// value that its priority sets are not those of the thread that forked.
TEST(Threads, AForkedChildHasItsOwnMainThread) {
  const DWORD parentId = GetCurrentThreadId();
  HANDLE parentSelf = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &parentSelf, 0, FALSE,
                              DUPLICATE_SAME_ACCESS));
  errno = 0;
  const int parentNice = getpriority(PRIO_PROCESS, 0);
  fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int code = 0;
    if (GetCurrentThreadId() != static_cast<DWORD>(gettid()) || GetCurrentThreadId() == parentId) code = 50;
    else if (!SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST)) code = 51;
    else if (GetThreadId(GetCurrentThread()) != static_cast<DWORD>(gettid())) code = 52;
    else if (getpriority(PRIO_PROCESS, 0) != std::min(parentNice + 4, 19)) code = 53;
    std::exit(code);  // the exit checks run in the child too
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), parentNice);  // the parent's thread is untouched
  EXPECT_EQ(GetThreadPriority(parentSelf), THREAD_PRIORITY_NORMAL);
  EXPECT_EQ(GetThreadId(parentSelf), parentId);
  CloseHandle(parentSelf);
}

TEST(ThreadLocalStorage, SlotsArePerThreadAndStartEmpty) {
  DWORD slot = TlsAlloc();
  ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
  int here = 1, there = 2;
  EXPECT_TRUE(TlsSetValue(slot, &here));
  std::thread([&] {
    EXPECT_EQ(TlsGetValue(slot), nullptr);
    TlsSetValue(slot, &there);
    EXPECT_EQ(TlsGetValue(slot), &there);
  }).join();
  SetLastError(99);
  EXPECT_EQ(TlsGetValue(slot), &here);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(TlsFree(slot));
  EXPECT_FALSE(TlsFree(slot));
  DWORD again = TlsAlloc();
  EXPECT_EQ(again, slot);  // the index comes back, its old values do not
  EXPECT_EQ(TlsGetValue(again), nullptr);
  TlsFree(again);
  EXPECT_EQ(TlsGetValue(5000), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Interlocked, ResultsAndContention) {
  LONG v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 7), 12);  // no match: unchanged
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
  EXPECT_EQ(v, 1);
  int x = 0, y = 0;
  PVOID p = &x;
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &y, &x), &x);
  EXPECT_EQ(p, &y);

  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  LONG atomicCount = 0;
  long plainCount = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      for (int r = 0; r < 20000; ++r) {
        InterlockedIncrement(&atomicCount);
        EnterCriticalSection(&cs);
        EnterCriticalSection(&cs);  // recursive
        ++plainCount;
        LeaveCriticalSection(&cs);
        LeaveCriticalSection(&cs);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(atomicCount, 8 * 20000);
  EXPECT_EQ(plainCount, 8 * 20000);

  EnterCriticalSection(&cs);
  std::thread([&] { EXPECT_FALSE(TryEnterCriticalSection(&cs)); }).join();
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  std::thread([&] {
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    LeaveCriticalSection(&cs);
  }).join();
  DeleteCriticalSection(&cs);
}
