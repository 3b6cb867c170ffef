// The daemon's window procedure in this process: the run queue's order and the busy notice.
#include <gtest/gtest.h>

#include <cstring>

#include "boxregistry/boxregistry.h"
#include "daemon.h"

namespace {

class RecordingSink : public boxclock::NoticeSink {
 public:
  bool Show(HWND owner) override {
    owner_ = owner;
    ++shown_;
    return true;
  }
  void Close() override { ++closed_; }
  HWND owner_ = nullptr;
  int shown_ = 0, closed_ = 0;
};

class Queue : public ::testing::Test {
 protected:
  void SetUp() override {
    PlLWSL_SetRegSubkey_VADUDI("SOFTWARE\\Pellucrane\\boxclock");
    DBRecord box = {};
    std::strcpy(box.Name, "Q");
    std::strcpy(box.Path, "/nonexistent/q");
    box.Lang = 1;
    box.Status = 3;
    ASSERT_EQ(PlLWSL_DBStoreToRegistry(1, &box), 0);
    for (DWORD id : {11u, 12u, 13u}) {
      ScdRecord s = {};
      s.Status = 1;
      s.Database = 1;
      s.ExecKind = kExecUpdate;
      s.Type = kScdNoRule;
      s.StartDT = -1;
      HKEY key = PlLWSL_OpenRegistryKey_Scd(id, KEY_WRITE, 1);
      ASSERT_NE(key, nullptr);
      RegCloseKey(key);
      ASSERT_EQ(PlLWSL_ScdStoreToRegistry(id, &s), 0);
    }
    WNDCLASSA wc = {};
    wc.lpfnWndProc = boxclock::WindowProc;
    wc.lpszClassName = "BoxclockQueueTest";
    RegisterClassA(&wc);
    hwnd_ = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd_, nullptr);
    boxclock::State().hwnd = hwnd_;
    boxclock::State().sink = &sink_;
  }
  void TearDown() override {
    boxclock::State().queue.clear();
    boxclock::State().timers.clear();
    DestroyWindow(hwnd_);
  }
  LRESULT Command(int code, LPARAM id) { return SendMessageA(hwnd_, boxclock::kSchedulerCommand, code, id); }

  HWND hwnd_ = nullptr;
  RecordingSink sink_;
};

TEST_F(Queue, RunNowMoveUpAndMoveDown) {
  EXPECT_EQ(Command(6, 0), 0);
  for (DWORD id : {11u, 12u, 13u}) EXPECT_EQ(Command(6, id), 1);
  EXPECT_EQ(Command(6, 11), 1);  // already queued: one entry
  EXPECT_EQ(boxclock::State().queue.size(), 3u);
  EXPECT_EQ(PlLWSL_GetSCHEDULESTATUS(12), 3);
  int state = 0, prev = 0;
  PlLWSL_GetDBstatus(1, &state);
  PlLWSL_GetDBstatusPrev(1, &prev);
  EXPECT_EQ(state, 15);
  EXPECT_EQ(prev, 3);

  EXPECT_EQ(Command(7, 12), 0);  // right behind the head
  EXPECT_EQ(Command(7, 11), 0);  // the head
  EXPECT_EQ(Command(8, 13), 0);  // the tail
  EXPECT_EQ(Command(8, 11), 1);  // the head may move down
  EXPECT_EQ(PlLWSL_GetScdWaitOrder(12), 0);
  EXPECT_EQ(PlLWSL_GetScdWaitOrder(11), 1);
  EXPECT_EQ(Command(7, 13), 1);
  EXPECT_EQ(PlLWSL_GetScdWaitOrder(13), 1);
  EXPECT_EQ(PlLWSL_GetScdWaitOrder(11), 2);

  // With the head waiting for its box the numbering starts at 1.
  boxclock::State().busy = 2;
  boxclock::Renumber();
  EXPECT_EQ(PlLWSL_GetScdWaitOrder(12), 1);
  EXPECT_EQ(Command(12, 0), 2);
  boxclock::State().busy = 0;

  // Cancelling the pending run puts the box back.
  EXPECT_EQ(Command(9, 12), 0);
  boxclock::Dequeue(11);
  boxclock::Dequeue(13);
  PlLWSL_GetDBstatus(1, &state);
  EXPECT_EQ(state, 3);
  EXPECT_EQ(Command(99, 0), 0);
}

TEST_F(Queue, BusyNoticeOnlyWhileTheManagerWindowExists) {
  boxclock::State().notifyOn = true;
  boxclock::State().shown = false;
  boxclock::State().notify = nullptr;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "LWSDMGR";
  RegisterClassA(&wc);
  HWND manager = CreateWindowExA(0, "LWSDMGR", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(manager, nullptr);
  boxclock::ShowBusyNotice();
  EXPECT_EQ(sink_.shown_, 1);
  EXPECT_EQ(sink_.owner_, manager);
  boxclock::ShowBusyNotice();  // shown already
  EXPECT_EQ(sink_.shown_, 1);
  EXPECT_EQ(Command(12, 1), 0);  // clears the shown flag
  DestroyWindow(manager);
  boxclock::ShowBusyNotice();
  EXPECT_EQ(sink_.shown_, 1);
  EXPECT_FALSE(boxclock::State().notifyOn);
  EXPECT_GE(sink_.closed_, 1);
  EXPECT_EQ(Command(11, 0), 0);
  EXPECT_EQ(Command(11, static_cast<LPARAM>(reinterpret_cast<uintptr_t>(hwnd_))), 1);
  EXPECT_TRUE(boxclock::State().notifyOn);
  EXPECT_EQ(Command(13, 0), 1);
  EXPECT_FALSE(boxclock::State().notifyOn);
}

}  // namespace
