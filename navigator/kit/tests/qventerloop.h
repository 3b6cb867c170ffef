// The Enter rule of the kit's lists, for a control with a current item: Enter fires the list's
// DblClick, and the key counts as handled only when a message loop in the host's handler took
// messages, also when that loop left the thread's record exactly as it was.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "mfc/afxwin.h"
#include "user/user.h"
#include "win32/testclock.h"

// `hook` is what the host runs on each event of the list; `fired` counts the DblClick events.
inline void ExpectEnterHandledOnlyAfterANestedLoop(CWnd* list, HWND hwnd, std::function<void()>& hook,
                                                   const std::function<size_t()>& fired) {
  // One clock tick for both Enters, so the second record equals the first to the byte.
  ASSERT_TRUE(pel::win32::StartTestClock(5000));
  MSG current{};  // the thread's record, as the message pump keeps it
  auto take = [&] {
    PostMessageA(hwnd, WM_KEYDOWN, VK_RETURN, 0x1C0001);
    ASSERT_TRUE(PeekMessageA(&current, hwnd, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  };
  take();
  const size_t start = fired();
  EXPECT_FALSE(list->PreTranslateMessage(&current)) << "without a loop the key goes on";
  EXPECT_EQ(fired(), start + 1);
  // A handler that only looks at the queue takes nothing.
  hook = [&] {
    MSG look;
    PostMessageA(hwnd, WM_USER, 0, 0);
    PeekMessageA(&look, nullptr, 0, 0, PM_NOREMOVE);
  };
  EXPECT_FALSE(list->PreTranslateMessage(&current));
  MSG drop;
  while (PeekMessageA(&drop, hwnd, WM_USER, WM_USER, PM_REMOVE)) {
  }
  // The host's loop takes a second Enter into the thread's record.
  const MSG before = current;
  hook = take;
  EXPECT_TRUE(list->PreTranslateMessage(&current)) << "the nested loop took the key";
  EXPECT_TRUE(current.hwnd == before.hwnd && current.message == before.message && current.wParam == before.wParam &&
              current.lParam == before.lParam && current.time == before.time && current.pt.x == before.pt.x &&
              current.pt.y == before.pt.y)
      << "the record alone could not tell";
  hook = nullptr;
  EXPECT_FALSE(list->PreTranslateMessage(&current)) << "the next Enter without a loop goes on again";
  EXPECT_EQ(fired(), start + 4);
}
