// The daemon's window procedure in this process: the run queue's order and the busy notice.
#include <gtest/gtest.h>

#include <cstring>

#include "boxregistry/boxregistry.h"
#include "daemon.h"
#include "pel/testing.h"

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

namespace {

void StoreOnce(DWORD id, PlTime32 at, int type = kScdOnce) {
  ScdRecord s = {};
  s.Status = 1;
  s.Database = 1;
  s.ExecKind = kExecBuild;
  s.Type = type;
  s.DateTime = at;
  s.StartDT = -1;
  HKEY key = PlLWSL_OpenRegistryKey_Scd(id, KEY_WRITE, 1);
  ASSERT_NE(key, nullptr);
  RegCloseKey(key);
  ASSERT_EQ(PlLWSL_ScdStoreToRegistry(id, &s), 0);
  PlLWSL_SetScdBaseDT(id, -1);
}

TEST_F(Queue, ArmingByTheScheduledMoment) {
  const PlTime32 now = static_cast<PlTime32>(time(nullptr));
  StoreOnce(21, now + 600);
  StoreOnce(22, now - 30);
  StoreOnce(23, now - 120);
  StoreOnce(24, now + 30 * 86400);
  StoreOnce(25, now + 900);

  // A schedule timer never takes the id of the long, poll or collector timers.
  int first = boxclock::ArmSchedule(21);
  EXPECT_GT(first, static_cast<int>(boxclock::kPollTimer));
  EXPECT_NE(first, static_cast<int>(boxclock::kCollectorTimer));
  EXPECT_EQ(PlLWSL_GetSCHEDULESTATUS(21), 2);
  boxclock::State().nextTimer = boxclock::kCollectorTimer - 1;
  int a = boxclock::ArmSchedule(25);
  boxclock::Dequeue(25);
  EXPECT_EQ(a, static_cast<int>(boxclock::kCollectorTimer) - 1);
  EXPECT_EQ(boxclock::State().nextTimer, boxclock::kCollectorTimer + 1);

  // Due 30 seconds ago: queued at once.
  EXPECT_EQ(boxclock::ArmSchedule(22), static_cast<int>(boxclock::kLongTimer));
  ASSERT_EQ(boxclock::State().queue.size(), 1u);
  EXPECT_EQ(boxclock::State().queue.front(), 22u);
  // Missed by two minutes: a once-only schedule is deleted.
  EXPECT_EQ(boxclock::ArmSchedule(23), 0);
  EXPECT_FALSE(PlLWSL_CheckScdRegisted(23));
  // Thirty days away: no timer of its own, the long timer stands in.
  EXPECT_EQ(boxclock::ArmSchedule(24), static_cast<int>(boxclock::kLongTimer));
  auto& node = boxclock::State().timers.back();
  EXPECT_EQ(node.scd, 24u);
  EXPECT_EQ(node.timer, 0u);
  EXPECT_EQ(node.base, now + 30 * 86400);
}

TEST_F(Queue, BoxStateResetSparesABoxWhoseBuildStillRuns) {
  const std::string base = pel::testing::TempFolder() + "/reset";
  ASSERT_TRUE(CreateDirectoryA(base.c_str(), nullptr));
  const char* folder = base.c_str();
  DBRecord box = {};
  std::strcpy(box.Name, "R");
  std::strcpy(box.Path, folder);
  box.Lang = 1;
  box.Status = 4;
  ASSERT_EQ(PlLWSL_DBStoreToRegistry(2, &box), 0);
  PlLWSL_SetDBStatus(1, 15);
  PlLWSL_SetDBStatusPrev(1, 5);
  const std::string oft = std::string(folder) + "/source.oft", lock = std::string(folder) + "/HFBuild.lck";
  HANDLE f = CreateFileA(oft.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  CloseHandle(f);
  HANDLE held = CreateFileA(lock.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  boxclock::ResetBoxStates();
  int state = 0;
  PlLWSL_GetDBstatus(2, &state);
  EXPECT_EQ(state, 4);  // its builder still holds the lock
  EXPECT_NE(GetFileAttributesA(oft.c_str()), INVALID_FILE_ATTRIBUTES);
  PlLWSL_GetDBstatus(1, &state);
  EXPECT_EQ(state, 5);

  CloseHandle(held);
  boxclock::ResetBoxStates();
  PlLWSL_GetDBstatus(2, &state);
  EXPECT_EQ(state, 9);
  EXPECT_EQ(GetFileAttributesA(oft.c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileA(lock.c_str());
  RemoveDirectoryA(folder);
}

}  // namespace
