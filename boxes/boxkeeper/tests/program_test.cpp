// The program as started: one instance at a time, and the calendar check under faketime.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <functional>

#include "app.h"
#include "pel/started.h"
#include "support.h"

namespace boxkeeper {
namespace {

using pel::testing::WaitFor;

// boxkeeper, or `app` (a program that starts it), with the command line `line`.
struct Started : pel::testing::StartedProgram {
  explicit Started(std::string line, const char* app = nullptr)
      : StartedProgram(app ? app : pel::testing::BinPath("boxkeeper"), std::move(line)) {}
};

// The first show asks whether to start the scheduler (3211); the tests say No.
bool DeclineSchedulerOffer() {
  HWND box = nullptr;
  if (!WaitFor([&] { return (box = FindWindowA("#32770", kProgramTitle)) != nullptr; })) return false;
  PostMessageA(box, WM_COMMAND, IDNO, 0);
  return WaitFor([&] { return FindWindowA("#32770", kProgramTitle) == nullptr; });
}

TEST(Program, SecondStartHandsOverAndEnds) {
  Started first(pel::testing::BinPath("boxkeeper") + " ignored.hfr /switch");
  ASSERT_TRUE(first.ok);
  HWND frame = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (frame = FindWindowA(kWindowClass, nullptr)) != nullptr; }));
  ASSERT_TRUE(DeclineSchedulerOffer());
  Started second(pel::testing::BinPath("boxkeeper"));
  ASSERT_TRUE(second.ok);
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_EQ(FindWindowA(kWindowClass, nullptr), frame);
  EXPECT_EQ(first.Wait(500), -1);  // still running
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.Wait(), 0);
}

// The frame hands the menu commands to the document: the scheduler started and stopped as a
// user does it, answering the program's message boxes.
TEST(Program, SchedulerCommandsThroughTheFrame) {
  Started keeper(pel::testing::BinPath("boxkeeper"));
  ASSERT_TRUE(keeper.ok);
  HWND frame = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (frame = FindWindowA(kWindowClass, nullptr)) != nullptr; }));
  ASSERT_TRUE(DeclineSchedulerOffer());
  const std::string entry = std::string(getenv("XDG_CONFIG_HOME")) + "/autostart/verariduvazuvodu.desktop";
  auto answer = [&](int button) {
    HWND box = nullptr;
    if (!WaitFor([&] { return (box = FindWindowA("#32770", kProgramTitle)) != nullptr; })) return false;
    PostMessageA(box, WM_COMMAND, button, 0);
    return WaitFor([&] { return FindWindowA("#32770", kProgramTitle) == nullptr; });
  };
  PostMessageA(frame, WM_COMMAND, 32792, 0);  // start the scheduler
  ASSERT_TRUE(answer(IDOK));                  // 3209
  HWND scheduler = FindWindowA("BoxclockDaemon", "PELLUCRANE Boxclock Daemon");
  EXPECT_NE(scheduler, nullptr);
  EXPECT_TRUE(testing::Exists(entry));
  PostMessageA(frame, WM_COMMAND, 32790, 0);  // stop it
  ASSERT_TRUE(answer(IDYES));                 // 3212
  ASSERT_TRUE(answer(IDOK));                  // 3207
  EXPECT_EQ(FindWindowA("BoxclockDaemon", "PELLUCRANE Boxclock Daemon"), nullptr);
  EXPECT_FALSE(testing::Exists(entry));
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(keeper.Wait(), 0);
  pel::testing::RemoveTree(pel::testing::TempFolder() + "/boxclock-" + std::to_string(getuid()));
}

// boxkeeper under a calendar that faketime starts at `moment` (UTC).
std::string FakeTimeLine(const char* moment) {
  setenv("TZ", "UTC", 1);
  setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);
  setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
  return std::string("/usr/bin/faketime -f \"@") + moment + "\" \"" + pel::testing::BinPath("boxkeeper") + "\"";
}

TEST(Program, From2038OnItRefusesToStart) {
  if (access("/usr/bin/faketime", X_OK) != 0) GTEST_SKIP() << "faketime is not installed (scripts/setup)";
  {
    Started late(FakeTimeLine("2038-01-01 00:00:00"), "/usr/bin/faketime");
    ASSERT_TRUE(late.ok);
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = FindWindowA("#32770", kProgramTitle)) != nullptr; }));
    EXPECT_EQ(FindWindowA(kWindowClass, nullptr), nullptr);
    EXPECT_EQ(SendMessageA(box, WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(std::strlen(kProgramTitle)));
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(late.Wait(), 0);
    EXPECT_EQ(FindWindowA(kWindowClass, nullptr), nullptr);
  }
  {
    Started inTime(FakeTimeLine("2037-12-31 12:00:00"), "/usr/bin/faketime");
    ASSERT_TRUE(inTime.ok);
    HWND frame = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (frame = FindWindowA(kWindowClass, nullptr)) != nullptr; }));
    // It starts: the box that comes is the offer to start the scheduler, not the refusal.
    ASSERT_TRUE(DeclineSchedulerOffer());
    EXPECT_TRUE(IsWindow(frame));
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(inTime.Wait(), 0);
  }
}

TEST(Program, ClockRange) {
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_TRUE(ClockInRange(2145916799));   // 2037-12-31 23:59:59
  EXPECT_FALSE(ClockInRange(2145916800));  // 2038-01-01
  EXPECT_TRUE(ClockInRange(0));
}

}  // namespace
}  // namespace boxkeeper
