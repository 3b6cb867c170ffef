// Message queues: order and filters, WM_QUIT, nested loops, timers on the test clock, and
// messages sent between threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "recorder.h"
#include "user/user.h"
#include "win32/errors.h"
#include "win32/lasterror.h"
#include "win32/testclock.h"
#include "win32/time.h"
#include "win32/windows.h"

using Lines = std::vector<std::string>;

namespace {

struct UserQueue : ::testing::Test {
  void SetUp() override { rec::Register(); rec::Take(); }
};

// Takes every message there is now.
Lines Pump(HWND filter = nullptr, UINT min = 0, UINT max = 0) {
  Lines got;
  MSG m;
  while (PeekMessageA(&m, filter, min, max, PM_REMOVE)) {
    got.push_back(rec::MessageName(m.message) + "/" + std::to_string(m.wParam));
    DispatchMessageA(&m);
  }
  return got;
}

TEST_F(UserQueue, PostedOrderFiltersAndQuit) {
  HWND a = rec::Make("a", WS_POPUP, nullptr), b = rec::Make("b", WS_POPUP, nullptr);
  PostMessageA(a, WM_USER, 1, 0);
  PostMessageA(b, WM_USER + 5, 2, 0);
  PostMessageA(a, WM_USER + 5, 3, 0);
  PostThreadMessageA(GetCurrentThreadId(), WM_USER, 4, 0);
  PostQuitMessage(3);
  // Range and window filters pick their messages out of order.
  EXPECT_EQ(Pump(nullptr, WM_USER + 5, WM_USER + 5), (Lines{"1029/2", "1029/3"}));
  EXPECT_EQ(Pump(a), (Lines{"USER/1"}));
  // The quit message comes once the posted ones are taken.
  MSG m;
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(m.wParam, 4u);
  EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  // A message for a destroyed window is dropped with it.
  PostMessageA(a, WM_USER, 9, 0);
  DestroyWindow(a);
  EXPECT_EQ(Pump(), Lines{});
  SetLastError(0);
  EXPECT_FALSE(PostMessageA(a, WM_USER, 1, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(GetMessageA(&m, a, 0, 0), -1);
  DestroyWindow(b);
}

// A modal loop inside a window procedure runs until its own end message; the outer loop then
// goes on with what is left.
std::vector<std::string> g_order;
LRESULT CALLBACK ModalProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_USER + 1) {
    g_order.push_back("enter " + std::to_string(w));
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0)) {
      if (m.message == WM_USER + 2 && m.wParam == w) break;
      DispatchMessageA(&m);
    }
    g_order.push_back("leave " + std::to_string(w));
    return 0;
  }
  if (msg == WM_USER + 3) g_order.push_back("work " + std::to_string(w));
  return DefWindowProcA(h, msg, w, l);
}

TEST_F(UserQueue, NestedModalLoops) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = ModalProc;
  wc.lpszClassName = "Modal";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND h = CreateWindowExA(0, "Modal", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  PostMessageA(h, WM_USER + 1, 1, 0);
  PostMessageA(h, WM_USER + 3, 1, 0);
  PostMessageA(h, WM_USER + 1, 2, 0);
  PostMessageA(h, WM_USER + 3, 2, 0);
  PostMessageA(h, WM_USER + 2, 2, 0);
  PostMessageA(h, WM_USER + 3, 3, 0);
  PostMessageA(h, WM_USER + 2, 1, 0);
  PostMessageA(h, WM_USER + 3, 4, 0);
  PostQuitMessage(0);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0)) DispatchMessageA(&m);
  EXPECT_EQ(g_order, (Lines{"enter 1", "work 1", "enter 2", "work 2", "leave 2", "work 3", "leave 1", "work 4"}));
  DestroyWindow(h);
}

TEST_F(UserQueue, TimersFollowTheTestClock) {
  ASSERT_TRUE(pel::win32::StartTestClock(1000));
  HWND h = rec::Make("daemon", WS_POPUP, nullptr);
  EXPECT_EQ(SetTimer(h, 1, 1814400000, nullptr), 1u);
  EXPECT_EQ(SetTimer(h, 2, 1000, nullptr), 2u);
  EXPECT_EQ(SetTimer(h, 32000, 700, nullptr), 32000u);
  Lines fired;
  for (int step = 1; step <= 30; ++step) {
    pel::win32::AdvanceTestClock(100);
    MSG m;
    while (PeekMessageA(&m, h, WM_TIMER, WM_TIMER, PM_REMOVE)) {
      EXPECT_EQ(m.time, GetTickCount());
      fired.push_back(std::to_string(GetTickCount() - 1000) + ":" + std::to_string(m.wParam));
    }
  }
  EXPECT_EQ(GetTickCount(), 4000u);
  EXPECT_EQ(fired, (Lines{"700:32000", "1000:2", "1400:32000", "2000:2", "2100:32000", "2800:32000", "3000:2"}));
  // A timer set again starts over; a killed one is gone; a long jump gives one message.
  EXPECT_TRUE(KillTimer(h, 32000));
  EXPECT_FALSE(KillTimer(h, 32000));
  SetTimer(h, 2, 500, nullptr);
  pel::win32::AdvanceTestClock(1814400000);
  EXPECT_EQ(Pump(h, WM_TIMER, WM_TIMER), (Lines{"TIMER/2", "TIMER/1"}));
  EXPECT_EQ(Pump(h, WM_TIMER, WM_TIMER), Lines{});
  DestroyWindow(h);
  // GetMessage waits for a timer of the test clock.
  UINT_PTR id = SetTimer(nullptr, 0, 50, nullptr);
  std::thread advance([] {
    Sleep(50);
    pel::win32::AdvanceTestClock(60);
  });
  MSG m;
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(m.wParam, id);
  advance.join();
}

int g_timerProcCalls = 0;
void CALLBACK CountTimer(HWND, UINT, UINT_PTR, DWORD) { ++g_timerProcCalls; }

TEST_F(UserQueue, TimerProceduresAreCalledOnlyForTheirTimers) {
  ASSERT_TRUE(pel::win32::StartTestClock(0));
  HWND h = rec::Make("t", WS_POPUP, nullptr);
  SetTimer(h, 7, 10, CountTimer);
  pel::win32::AdvanceTestClock(10);
  Pump();
  EXPECT_EQ(g_timerProcCalls, 1);
  // A posted WM_TIMER naming a procedure calls nothing.
  PostMessageA(h, WM_TIMER, 8, reinterpret_cast<LPARAM>(CountTimer));
  Pump();
  EXPECT_EQ(g_timerProcCalls, 1);
  DestroyWindow(h);
}

// A window owned by another thread that sits in a loop taking only timer messages.
struct OtherThread {
  std::atomic<HWND> hwnd{nullptr};
  std::atomic<bool> stop{false};
  std::thread thread;
  explicit OtherThread(bool pump) {
    thread = std::thread([this, pump] {
      HWND h = rec::Make("other", WS_POPUP, nullptr);
      SetTimer(h, 32000, 700, nullptr);
      hwnd = h;
      MSG m;
      while (!stop) {
        if (!pump) {
          Sleep(5);
          continue;
        }
        if (PeekMessageA(&m, h, WM_TIMER, WM_TIMER, PM_REMOVE)) DispatchMessageA(&m);
        else Sleep(1);
      }
      DestroyWindow(h);
    });
    while (!hwnd) Sleep(1);
  }
  ~OtherThread() {
    stop = true;
    thread.join();
  }
};

LRESULT CALLBACK EchoProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_USER + 1) return static_cast<LRESULT>(w * 100 + l);
  return DefWindowProcA(h, msg, w, l);
}

TEST_F(UserQueue, SendsBetweenThreads) {
  OtherThread other(true);
  EXPECT_EQ(SendMessageA(other.hwnd, WM_USER, 0, 0), 0);
  EXPECT_EQ(rec::log.back(), "other:USER");
  // The receiver calls back into this thread while this one waits for it.
  WNDCLASSA wc{};
  wc.lpfnWndProc = EchoProc;
  wc.lpszClassName = "Echo";
  RegisterClassA(&wc);
  HWND mine = CreateWindowExA(0, "Echo", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  static HWND s_mine;
  s_mine = mine;
  SetWindowLongA(other.hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER + 1) return SendMessageA(s_mine, WM_USER + 1, w, l) + 1;
    return DefWindowProcA(h, m, w, l);
  }));
  EXPECT_EQ(SendMessageA(other.hwnd, WM_USER + 1, 2, 7), 208);
  EXPECT_FALSE(InSendMessage());
  DestroyWindow(mine);
}

TEST_F(UserQueue, SendToAThreadThatNeverAsksTimesOut) {
  OtherThread other(false);
  DWORD_PTR result = 5;
  SetLastError(0);
  EXPECT_EQ(SendMessageTimeoutA(other.hwnd, WM_USER, 0, 0, SMTO_NORMAL, 100, &result), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_EQ(result, 0u);
}

// A bounded wait for the queue: a message posted from another thread ends it at once; with
// none it ends at its time, and a message already there is not waited for.
TEST_F(UserQueue, MessageWaitsEndAtAMessageOrTheirTime) {
  auto now = [] {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
  };
  double start = now();
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 150, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_GE(now() - start, 0.149);  // the wait counts whole milliseconds
  DWORD self = GetCurrentThreadId();
  std::thread poster([self] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PostThreadMessageA(self, WM_USER + 5, 0, 0);
  });
  start = now();
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10000, QS_ALLINPUT), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_LT(now() - start, 5.0);
  poster.join();
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10000, QS_ALLINPUT), static_cast<DWORD>(WAIT_OBJECT_0));
  MSG m;
  EXPECT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 5));
  HANDLE h = nullptr;
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &h, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(UserQueue, RegisteredMessages) {
  UINT a = RegisterWindowMessageA("WM_SPIREPROCESS");
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(RegisterWindowMessageA("wm_spireprocess"), a);
  UINT b = RegisterWindowMessageA("Another");
  EXPECT_NE(b, a);
  EXPECT_GE(b, 0xC000u);
  for (const char* bad : {"", "two\nlines"}) EXPECT_EQ(RegisterWindowMessageA(bad), 0u);
  EXPECT_EQ(RegisterWindowMessageA(nullptr), 0u);
}

// Only messages taken from the queue move the thread's count: not a look, not a sent message
// served on the way, not another thread's takes; a loop nested in a window procedure shows.
LRESULT CALLBACK TakeAgainProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_USER + 7) {
    PostMessageA(h, WM_USER + 7, w, l);
    MSG inner;
    GetMessageA(&inner, h, WM_USER + 7, WM_USER + 7);
    return 0;
  }
  return DefWindowProcA(h, msg, w, l);
}

TEST_F(UserQueue, TakenMessagesAreCountedPerThread) {
  auto count = [] { return pel::user::RetrievedMessageCount(); };
  HWND a = rec::Make("a", WS_POPUP, nullptr);
  const uint64_t start = count();
  MSG m;
  PostMessageA(a, WM_USER, 1, 0);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(count(), start) << "a look takes nothing";
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(count(), start + 1);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(count(), start + 1) << "an empty queue gives nothing";
  PostQuitMessage(0);
  EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(count(), start + 2) << "WM_QUIT is taken too";
  EXPECT_EQ(GetMessageA(&m, reinterpret_cast<HWND>(uintptr_t(0xDEAD)), 0, 0), -1);
  EXPECT_EQ(count(), start + 2) << "a bad window takes nothing";

  // A message sent from another thread is served inside PeekMessage without being counted.
  std::atomic<bool> sent{false};
  rec::log.clear();
  std::thread sender([&] {
    SendMessageA(a, WM_USER, 3, 0);
    sent = true;
  });
  while (!sent) {
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    Sleep(1);
  }
  sender.join();
  EXPECT_EQ(rec::log, Lines{"a:USER"});
  EXPECT_EQ(count(), start + 2);
  uint64_t other = 0;
  std::thread([&] {
    const uint64_t base = pel::user::RetrievedMessageCount();
    PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0);
    MSG own;
    PeekMessageA(&own, nullptr, 0, 0, PM_REMOVE);
    other = pel::user::RetrievedMessageCount() - base;
  }).join();
  EXPECT_EQ(other, 1u);
  EXPECT_EQ(count(), start + 2) << "another thread's takes are its own";

  WNDCLASSA wc{};
  wc.lpfnWndProc = TakeAgainProc;
  wc.lpszClassName = "TakeAgain";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND h = CreateWindowExA(0, "TakeAgain", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  PostMessageA(h, WM_USER + 7, 5, 6);
  ASSERT_TRUE(GetMessageA(&m, h, 0, 0));
  const uint64_t before = count();
  DispatchMessageA(&m);
  EXPECT_EQ(count(), before + 1) << "the nested loop's take shows";
  DestroyWindow(h);
  DestroyWindow(a);
}

}  // namespace
