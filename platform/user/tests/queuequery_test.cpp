// Asking from a worker thread whether a window's queue holds posted messages of a range.
#include <gtest/gtest.h>

#include <thread>

#include "recorder.h"
#include "user/queuequery.h"
#include "user/user.h"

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

}  // namespace
