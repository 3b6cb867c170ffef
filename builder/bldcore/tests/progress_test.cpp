// The headless progress dialog, the file-counting thread and the stop watcher.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <thread>

#include "fixture.h"
#include "lwdbbld/progress.h"
#include "lwdbbld/resources.h"
#include "pel/testing.h"
#include "win32/windows.h"

using namespace lwdbbld;

namespace {

using bldtest::Eventually;

std::mutex gCountedLock;
std::vector<std::string> gCounted;

int CountSeven(RunState& run, const std::string& list) {
  std::lock_guard<std::mutex> guard(gCountedLock);
  gCounted.push_back(list);
  run.total += 7;
  return 0;
}

size_t CountedLists() {
  std::lock_guard<std::mutex> guard(gCountedLock);
  return gCounted.size();
}

TEST(Progress, TheCountingThreadCountsEveryParameterAndRefreshesTheDialog) {
  RunState run;
  HeadlessProgress sink;
  run.progressSink = &sink;
  run.command = kSource;
  run.arguments = {"LWDBBLDJ", "/s", "source", "listA", "/TC:\\t", "listB"};
  SideThreads threads;
  ASSERT_TRUE(threads.Start(run, true, CountSeven));

  ASSERT_TRUE(Eventually([&] { return sink.Snapshot().counter == "0/14"; }));
  EXPECT_NE(run.dialog.load(), nullptr);
  {
    std::lock_guard<std::mutex> guard(gCountedLock);
    EXPECT_EQ(gCounted, (std::vector<std::string>{"listA", "listB"}));
  }
  HeadlessProgress::View view = sink.Snapshot();
  EXPECT_EQ(view.status, LoadBuilderString(kStrCountingFiles));
  EXPECT_EQ(view.low, 0);
  EXPECT_EQ(view.high, 100);

  run.status.Set("file:///C:/docs/a.txt");
  run.processed = 3;
  ASSERT_TRUE(Eventually([&] { return sink.Snapshot().counter == "3/14"; }));
  ASSERT_TRUE(Eventually([&] { return sink.Snapshot().status == "file:///C:/docs/a.txt"; }));
  EXPECT_EQ(sink.Snapshot().position, 21);

  EXPECT_TRUE(threads.Stop(10000));
  EXPECT_FALSE(sink.DialogExists());
  EXPECT_EQ(run.stop.load(), 0);
}

TEST(Progress, CommandsThatDoNotCountShowTheDialogOnly) {
  RunState run;
  HeadlessProgress sink;
  run.progressSink = &sink;
  run.command = kMSource;
  run.arguments = {"LWDBBLDJ", "msource", "listA"};
  SideThreads threads;
  ASSERT_TRUE(threads.Start(run, true, CountSeven));
  ASSERT_TRUE(Eventually([&] { return run.dialog.load() != nullptr; }));
  EXPECT_TRUE(sink.DialogExists());
  EXPECT_TRUE(threads.Stop(10000));
  EXPECT_EQ(CountedLists(), 0u);
  EXPECT_EQ(sink.Snapshot().counter, "");
  EXPECT_EQ(sink.Snapshot().position, 0);

  EXPECT_FALSE(CommandShowsProgress(kBuild));
  EXPECT_FALSE(CommandShowsProgress(kUpdate));
  EXPECT_FALSE(CommandShowsProgress(kSwap));
  EXPECT_TRUE(CommandShowsProgress(kBuild2));
}

TEST(Progress, CancelStopsTheRunAndDisablesItself) {
  RunState run;
  HeadlessProgress sink;
  run.progressSink = &sink;
  run.command = kMerge;
  SideThreads threads;
  ASSERT_TRUE(threads.Start(run, true, nullptr));
  ASSERT_TRUE(Eventually([&] { return sink.DialogExists(); }));
  EXPECT_TRUE(sink.Snapshot().cancelEnabled);
  sink.PressCancel();
  EXPECT_EQ(run.stop.load(), 1);
  EXPECT_FALSE(sink.Snapshot().cancelEnabled);
  EXPECT_TRUE(threads.Stop(10000));
}

HANDLE StopEvent() {
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, kStopEventName);
  EXPECT_NE(e, nullptr);
  return e;
}

TEST(StopWatcher, TheStopEventStopsTheRunAndEndsTheRunningChild) {
  std::string program = pel::testing::BinPath("bldcore_idle");
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(program.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  CloseHandle(pi.hThread);

  RunState run;
  run.childProcessId = pi.dwProcessId;
  run.childProcess = pi.hProcess;
  HANDLE stop = StopEvent();
  SideThreads threads;
  ASSERT_TRUE(threads.Start(run, false, nullptr));
  ASSERT_TRUE(SetEvent(stop));
  ASSERT_TRUE(Eventually([&] { return run.stop.load() == 1; }));
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  DWORD code = 99;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 0u);  // terminated with exit code 0, not its own 7
  CloseHandle(pi.hProcess);
  EXPECT_TRUE(threads.Stop(10000));
  CloseHandle(stop);
}

TEST(StopWatcher, AnEventSignalledBeforeTheStartStopsAtOnce) {
  HANDLE stop = StopEvent();
  ASSERT_TRUE(SetEvent(stop));
  RunState run;
  SideThreads threads;
  ASSERT_TRUE(threads.Start(run, false, nullptr));
  EXPECT_TRUE(Eventually([&] { return run.stop.load() == 1; }));
  EXPECT_TRUE(threads.Stop(10000));
  CloseHandle(stop);
}

TEST(StopWatcher, EndingTheRunEndsTheWatcherWithoutAStop) {
  RunState run;
  SideThreads threads;
  ASSERT_TRUE(threads.Start(run, false, nullptr));
  EXPECT_TRUE(threads.Stop(10000));
  EXPECT_EQ(run.stop.load(), 0);
  // The watcher closed its handle, so a later builder makes a fresh, unsignalled event.
  HANDLE e = StopEvent();
  EXPECT_EQ(WaitForSingleObject(e, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  CloseHandle(e);
}

}  // namespace
