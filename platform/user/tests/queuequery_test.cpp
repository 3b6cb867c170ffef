// Asking from a worker thread whether a window's queue holds posted messages of a range, and
// whether a thread waits idle.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "recorder.h"
#include "user/queuequery.h"
#include "user/user.h"
#include "win32/system.h"
#include "win32/thread.h"

namespace {

bool AskFromAnotherThread(HWND hwnd, UINT first, UINT last) {
  bool answer = false;
  std::thread t([&] { answer = pel::user::HasPostedMessage(hwnd, first, last); });
  t.join();
  return answer;
}

TEST(UserQueueQuery, SeesTheOwnerQueueFromAnotherThread) {
  rec::Register();
  HWND a = rec::Make("a", WS_POPUP, nullptr), b = rec::Make("b", WS_POPUP, nullptr);
  EXPECT_FALSE(AskFromAnotherThread(a, WM_USER + 100, WM_USER + 104));
  PostMessageA(b, WM_USER + 101, 0, 0);
  PostMessageA(a, WM_USER + 105, 0, 0);
  EXPECT_FALSE(AskFromAnotherThread(a, WM_USER + 100, WM_USER + 104)) << "another window's and an outside code";
  PostMessageA(a, WM_USER + 104, 0, 0);
  EXPECT_TRUE(AskFromAnotherThread(a, WM_USER + 100, WM_USER + 104));
  EXPECT_TRUE(AskFromAnotherThread(b, WM_USER + 100, WM_USER + 104));
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_FALSE(AskFromAnotherThread(a, WM_USER + 100, WM_USER + 104)) << "taken messages no longer wait";
  PostMessageA(a, WM_USER + 100, 0, 0);
  DestroyWindow(a);
  EXPECT_FALSE(AskFromAnotherThread(a, WM_USER + 100, WM_USER + 104)) << "a destroyed window has no queue";
  EXPECT_FALSE(pel::user::HasPostedMessage(nullptr, 0, 0xFFFF));
  DestroyWindow(b);
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

// A thread counts as idle only while its loop waits with nothing to hand: not while it works on
// a message, not while one waits for it; the time counts from when it began to wait.
TEST(UserQueueQuery, AThreadIsIdleOnlyWhileItsLoopWaitsWithNothingToDo) {
  std::atomic<DWORD> id{0};
  std::atomic<bool> working{false};
  std::thread loop([&] {
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);  // the queue made
    id = GetCurrentThreadId();
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
      if (m.message != WM_USER) continue;
      working = true;
      Sleep(300);
      working = false;
    }
  });
  while (!id) Sleep(1);
  auto idleFor = [&] { return pel::user::ThreadIdleFor(id); };
  for (int i = 0; i < 2000 && idleFor() < 50; ++i) Sleep(1);
  EXPECT_GE(idleFor(), 50u) << "waiting in GetMessage";
  PostThreadMessageA(id, WM_USER, 0, 0);
  Sleep(100);
  EXPECT_EQ(idleFor(), 0u) << "at work on the message (or with it still to take)";
  for (int i = 0; i < 2000 && working; ++i) Sleep(1);
  for (int i = 0; i < 2000 && idleFor() == 0; ++i) Sleep(1);
  EXPECT_GT(idleFor(), 0u);
  EXPECT_LT(idleFor(), 2000u) << "counted from the new wait";
  PostThreadMessageA(id, WM_QUIT, 0, 0);
  loop.join();
  EXPECT_EQ(pel::user::ThreadIdleFor(id), 0u) << "a thread gone";
}

}  // namespace
