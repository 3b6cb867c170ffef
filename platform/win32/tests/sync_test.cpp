#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "peer.h"
#include "pel/testing.h"
#include "win32/windows.h"

namespace {

DWORD Wait0(HANDLE h) { return WaitForSingleObject(h, 0); }

// A mapping of `bytes` zero bytes under `name`, and its view.
struct SharedBlock {
  explicit SharedBlock(const char* name, DWORD bytes = 4096) {
    map = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, bytes, name);
    view = map ? MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0) : nullptr;
  }
  ~SharedBlock() {
    if (view) UnmapViewOfFile(view);
    if (map) CloseHandle(map);
  }
  HANDLE map;
  void* view;
};

}  // namespace

TEST(Events, ManualAndAutoResetInOneProcess) {
  HANDLE manual = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  HANDLE automatic = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ASSERT_TRUE(manual && automatic);
  EXPECT_EQ(Wait0(manual), WAIT_OBJECT_0);
  EXPECT_EQ(Wait0(manual), WAIT_OBJECT_0);  // stays signalled
  EXPECT_TRUE(ResetEvent(manual));
  EXPECT_EQ(Wait0(manual), static_cast<DWORD>(WAIT_TIMEOUT));

  EXPECT_EQ(Wait0(automatic), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(SetEvent(automatic));
  EXPECT_EQ(Wait0(automatic), WAIT_OBJECT_0);
  EXPECT_EQ(Wait0(automatic), static_cast<DWORD>(WAIT_TIMEOUT));  // the wait reset it

  HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
  EXPECT_FALSE(SetEvent(mutex));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x7ffff0), 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  for (HANDLE h : {manual, automatic, mutex}) CloseHandle(h);
}

TEST(Events, AutoResetReleasesOneWaiterPerSet) {
  constexpr int kThreads = 4;
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE woken = CreateSemaphoreA(nullptr, 0, kThreads, nullptr);
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      if (WaitForSingleObject(event, peer::kWaitMs) == WAIT_OBJECT_0) ++ok;
      ReleaseSemaphore(woken, 1, nullptr);
    });
  }
  for (int i = 0; i < kThreads; ++i) {
    SetEvent(event);
    EXPECT_EQ(WaitForSingleObject(woken, peer::kWaitMs), WAIT_OBJECT_0);
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), kThreads);
  // Had one set released two waiters, the last set would still be pending here.
  EXPECT_EQ(Wait0(event), static_cast<DWORD>(WAIT_TIMEOUT));
  CloseHandle(event);
  CloseHandle(woken);
}

TEST(NamedObjects, CreateOpensExistingAndNamesAreSharedAcrossKinds) {
  HANDLE a = CreateEventA(nullptr, TRUE, FALSE, "PL_TEST_STOP");
  ASSERT_TRUE(a);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE b = CreateEventA(nullptr, FALSE, TRUE, "PL_TEST_STOP");  // both arguments ignored
  ASSERT_TRUE(b);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(Wait0(b), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(a);
  EXPECT_EQ(Wait0(b), WAIT_OBJECT_0);
  EXPECT_EQ(Wait0(b), WAIT_OBJECT_0);  // still the manual-reset event
  HANDLE c = OpenEventA(EVENT_ALL_ACCESS, FALSE, "Global\\PL_TEST_STOP");
  ASSERT_TRUE(c);

  SetLastError(0);
  EXPECT_FALSE(CreateMutexA(nullptr, FALSE, "PL_TEST_STOP"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(OpenMutexA(SYNCHRONIZE, FALSE, "PL_TEST_STOP"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, "PL_TEST_STOP"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  struct Bad {
    const char* name;
    DWORD error;
  } bad[] = {{"no such event", ERROR_FILE_NOT_FOUND}, {"a\\b", ERROR_BAD_PATHNAME}, {"Local\\", ERROR_INVALID_NAME}};
  for (const auto& x : bad) {
    EXPECT_FALSE(OpenEventA(SYNCHRONIZE, FALSE, x.name));
    EXPECT_EQ(GetLastError(), x.error) << x.name;
  }
  std::string tooLong(MAX_PATH + 1, 'x');
  EXPECT_FALSE(CreateEventA(nullptr, TRUE, FALSE, tooLong.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));

  for (HANDLE h : {a, b, c}) CloseHandle(h);
  EXPECT_FALSE(OpenEventA(SYNCHRONIZE, FALSE, "PL_TEST_STOP"));  // gone with its last handle
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(NamedObjects, NamesBelongToOneStateRoot) {
  HANDLE here = CreateMutexA(nullptr, FALSE, "dbwatch");
  ASSERT_TRUE(here);
  {
    pel::testing::FreshStateRoot other;
    EXPECT_FALSE(OpenMutexA(SYNCHRONIZE, FALSE, "dbwatch"));
    HANDLE there = CreateMutexA(nullptr, TRUE, "dbwatch");
    ASSERT_TRUE(there);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    ReleaseMutex(there);
    CloseHandle(there);
  }
  HANDLE again = OpenMutexA(SYNCHRONIZE, FALSE, "dbwatch");
  EXPECT_TRUE(again);
  CloseHandle(again);
  CloseHandle(here);
}

TEST(NamedObjects, ManualEventSetHereWakesWaitersInTwoProcesses) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, "PL_LWDBBLD_STOP");
  HANDLE ready = CreateSemaphoreA(nullptr, 0, 2, "ready");
  SharedBlock counter("woken");
  ASSERT_TRUE(event && ready && counter.view);
  HANDLE peers[2];
  for (HANDLE& p : peers) ASSERT_TRUE(p = peer::Start("wait-event PL_LWDBBLD_STOP ready woken"));
  for (int i = 0; i < 2; ++i) ASSERT_EQ(WaitForSingleObject(ready, peer::kWaitMs), WAIT_OBJECT_0);
  SetEvent(event);
  EXPECT_EQ(WaitForMultipleObjects(2, peers, TRUE, peer::kWaitMs), WAIT_OBJECT_0);
  for (HANDLE p : peers) EXPECT_EQ(peer::Finish(p), 0u);
  EXPECT_EQ(*static_cast<volatile LONG*>(counter.view), 2);
  for (HANDLE h : {event, ready}) CloseHandle(h);
}

TEST(NamedObjects, AutoResetEventWakesExactlyOneProcess) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, "change");
  HANDLE ready = CreateSemaphoreA(nullptr, 0, 2, "ready");
  SharedBlock counter("woken");
  ASSERT_TRUE(event && ready && counter.view);
  auto* woken = static_cast<volatile LONG*>(counter.view);
  HANDLE peers[2];
  for (HANDLE& p : peers) ASSERT_TRUE(p = peer::Start("wait-event change ready woken"));
  for (int i = 0; i < 2; ++i) ASSERT_EQ(WaitForSingleObject(ready, peer::kWaitMs), WAIT_OBJECT_0);

  SetEvent(event);
  DWORD first = WaitForMultipleObjects(2, peers, FALSE, peer::kWaitMs);
  ASSERT_LT(first, 2u);
  HANDLE other = peers[1 - first];
  EXPECT_EQ(WaitForSingleObject(other, 300), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(*woken, 1);
  SetEvent(event);
  EXPECT_EQ(peer::Finish(other), 0u);
  EXPECT_EQ(peer::Finish(peers[first]), 0u);
  EXPECT_EQ(*woken, 2);
  EXPECT_EQ(Wait0(event), static_cast<DWORD>(WAIT_TIMEOUT));
  for (HANDLE h : {event, ready}) CloseHandle(h);
}

TEST(Mutexes, RecursiveOwnershipAndRelease) {
  HANDLE m = CreateMutexA(nullptr, TRUE, nullptr);
  ASSERT_TRUE(m);
  EXPECT_EQ(Wait0(m), WAIT_OBJECT_0);  // recursive: owned twice now
  std::thread([&] {
    EXPECT_EQ(Wait0(m), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  }).join();
  EXPECT_TRUE(ReleaseMutex(m));
  std::thread([&] { EXPECT_EQ(Wait0(m), static_cast<DWORD>(WAIT_TIMEOUT)); }).join();
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  std::thread([&] {
    EXPECT_EQ(Wait0(m), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
  }).join();

  // A create that opens an existing mutex does not take it.
  HANDLE named = CreateMutexA(nullptr, TRUE, "guard");
  std::thread([&] {
    HANDLE again = CreateMutexA(nullptr, TRUE, "guard");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(Wait0(again), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(again);
  }).join();
  ReleaseMutex(named);
  CloseHandle(named);
  CloseHandle(m);
}

TEST(Mutexes, OwnerThreadEndingAbandonsTheMutex) {
  for (const char* name : {static_cast<const char*>(nullptr), "abandon"}) {
    HANDLE m = CreateMutexA(nullptr, FALSE, name);
    HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread([&] { EXPECT_EQ(Wait0(m), WAIT_OBJECT_0); }).join();
    HANDLE set[2] = {e, m};
    EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, peer::kWaitMs), static_cast<DWORD>(WAIT_ABANDONED_0 + 1));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(Wait0(m), WAIT_OBJECT_0);  // reported once
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(e);
    CloseHandle(m);
  }
}

TEST(Mutexes, KilledOwnerProcessAbandonsTheNamedMutexToTheNextWaiter) {
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "held");
  HANDLE holder = peer::Start("hold-mutex dbwatch held");
  ASSERT_TRUE(holder && ready);
  ASSERT_EQ(WaitForSingleObject(ready, peer::kWaitMs), WAIT_OBJECT_0);
  HANDLE m = OpenMutexA(SYNCHRONIZE, FALSE, "dbwatch");
  ASSERT_TRUE(m);
  EXPECT_EQ(Wait0(m), static_cast<DWORD>(WAIT_TIMEOUT));
  DWORD result = 0;
  std::thread waiter([&] {
    result = WaitForSingleObject(m, peer::kWaitMs);
    ReleaseMutex(m);
  });
  TerminateProcess(holder, 9);
  waiter.join();
  EXPECT_EQ(result, static_cast<DWORD>(WAIT_ABANDONED));
  EXPECT_EQ(peer::Finish(holder), 9u);
  EXPECT_EQ(Wait0(m), WAIT_OBJECT_0);
  ReleaseMutex(m);
  CloseHandle(m);
  CloseHandle(ready);
}

TEST(Semaphores, CountsLimitsAndArguments) {
  HANDLE s = CreateSemaphoreA(nullptr, 2, 3, nullptr);
  ASSERT_TRUE(s);
  EXPECT_EQ(Wait0(s), WAIT_OBJECT_0);
  EXPECT_EQ(Wait0(s), WAIT_OBJECT_0);
  EXPECT_EQ(Wait0(s), static_cast<DWORD>(WAIT_TIMEOUT));
  LONG previous = -1;
  EXPECT_TRUE(ReleaseSemaphore(s, 3, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_FALSE(ReleaseSemaphore(s, 1, &previous));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
  EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(Wait0(s), WAIT_OBJECT_0);  // the failed release changed nothing: 3 left
  CloseHandle(s);

  struct Bad {
    LONG initial, maximum;
  } bad[] = {{0, 0}, {-1, 2}, {3, 2}};
  for (const auto& b : bad) {
    EXPECT_FALSE(CreateSemaphoreA(nullptr, b.initial, b.maximum, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

TEST(WaitForMultiple, AnyTakesTheLowestSignalledIndex) {
  HANDLE s = CreateSemaphoreA(nullptr, 1, 1, nullptr);
  HANDLE e1 = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  HANDLE e2 = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE set[3] = {e2, e1, s};
  EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, 0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  // A set from another thread wakes a blocked wait.
  std::thread setter([&] {
    usleep(20000);
    SetEvent(e2);
  });
  EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, peer::kWaitMs), WAIT_OBJECT_0);
  setter.join();
  for (HANDLE h : {s, e1, e2}) CloseHandle(h);
}

TEST(WaitForMultiple, AllTakesNothingUntilEverythingIsReady) {
  HANDLE automatic = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  HANDLE s = CreateSemaphoreA(nullptr, 0, 1, nullptr);
  HANDLE named = CreateEventA(nullptr, TRUE, TRUE, "both");
  HANDLE set[3] = {automatic, s, named};
  EXPECT_EQ(WaitForMultipleObjects(3, set, TRUE, 50), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(Wait0(automatic), WAIT_OBJECT_0);  // still signalled: the wait took nothing
  SetEvent(automatic);
  std::thread releaser([&] {
    usleep(20000);
    ReleaseSemaphore(s, 1, nullptr);  // an unnamed object wakes a wait that sleeps on the root's hub
  });
  EXPECT_EQ(WaitForMultipleObjects(3, set, TRUE, peer::kWaitMs), WAIT_OBJECT_0);
  releaser.join();
  EXPECT_EQ(Wait0(automatic), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(Wait0(s), static_cast<DWORD>(WAIT_TIMEOUT));

  HANDLE twice[2] = {s, s};
  EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(WaitForMultipleObjects(0, set, FALSE, 0), WAIT_FAILED);
  std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, s);
  EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(many.size()), many.data(), FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  for (HANDLE h : {automatic, s, named}) CloseHandle(h);
}

TEST(Clocks, TimeOutsDoNotEndEarly) {
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  LARGE_INTEGER frequency, before, after;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency.QuadPart, 10000000);
  DWORD tick = timeGetTime();
  QueryPerformanceCounter(&before);
  EXPECT_EQ(WaitForSingleObject(e, 50), static_cast<DWORD>(WAIT_TIMEOUT));
  HANDLE set[2] = {e, e};
  EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, 50), static_cast<DWORD>(WAIT_TIMEOUT));
  QueryPerformanceCounter(&after);
  EXPECT_GE(after.QuadPart - before.QuadPart, 100 * frequency.QuadPart / 1000);
  EXPECT_GE(timeGetTime() - tick, 100u);
  EXPECT_EQ(timeBeginPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
  EXPECT_EQ(timeEndPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
  CloseHandle(e);
}

TEST(Stress, SixteenThreadsAndFourProcessesNeverShareTheNamedMutex) {
  constexpr int kRounds = 10000;
  struct Block {
    volatile LONG owner, violations, acquisitions;
  };
  HANDLE m = CreateMutexA(nullptr, FALSE, "stress");
  SharedBlock shared("stress-block");
  ASSERT_TRUE(m && shared.view);
  auto* block = static_cast<Block*>(shared.view);
  std::vector<HANDLE> peers;
  for (int i = 0; i < 4; ++i) {
    peers.push_back(peer::Start("stress stress stress-block " + std::to_string(kRounds)));
    ASSERT_TRUE(peers.back());
  }
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i) {
    threads.emplace_back([&] {
      LONG self = static_cast<LONG>(GetCurrentThreadId());
      for (int r = 0; r < kRounds; ++r) {
        ASSERT_EQ(WaitForSingleObject(m, peer::kWaitMs), WAIT_OBJECT_0);
        if (InterlockedCompareExchange(&block->owner, self, 0) != 0) InterlockedIncrement(&block->violations);
        if (InterlockedCompareExchange(&block->owner, 0, self) != self) InterlockedIncrement(&block->violations);
        InterlockedIncrement(&block->acquisitions);
        ASSERT_TRUE(ReleaseMutex(m));
      }
    });
  }
  for (auto& t : threads) t.join();
  for (HANDLE p : peers) EXPECT_EQ(peer::Finish(p), 0u);
  EXPECT_EQ(block->violations, 0);
  EXPECT_EQ(block->acquisitions, 20 * kRounds);
  CloseHandle(m);
}
