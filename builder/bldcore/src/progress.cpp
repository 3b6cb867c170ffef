// The progress dialog thread, the file-counting thread and the stop watcher.
#include "lwdbbld/progress.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "com/com.h"
#include "lwdbbld/resources.h"
#include "win32/owned.h"
#include "win32/windows.h"

using pel::win32::UniqueHandle;

namespace lwdbbld {

namespace {

// How often the file-counting thread looks for the dialog while it is being made.
constexpr DWORD kDialogPollMs = 10;
constexpr DWORD kRefreshMs = 500;

bool CloseWithin(UniqueHandle& thread, DWORD milliseconds) {
  if (!thread) return true;
  bool ended = WaitForSingleObject(thread.get(), milliseconds) == WAIT_OBJECT_0;
  if (ended) thread.reset();
  return ended;
}

}  // namespace

void OnProgressDialogInit(RunState& run, HWND dialog) { run.dialog.store(dialog); }

void OnProgressDialogCommand(RunState& run, int control) {
  if (control != kCancelButton) return;
  run.stop.store(1);
  if (run.progressSink) run.progressSink->DisableCancel();
}

// ---- headless dialog

void HeadlessProgress::RunDialog(RunState& run, HANDLE quit) {
  HANDLE handle = pel::win32::InsertHandle(std::make_shared<pel::win32::KernelObject>(pel::win32::ObjectType::Other));
  {
    std::lock_guard<std::mutex> guard(lock_);
    run_ = &run;
    view_.exists = true;
  }
  OnProgressDialogInit(run, static_cast<HWND>(handle));
  WaitForSingleObject(quit, INFINITE);
  {
    std::lock_guard<std::mutex> guard(lock_);
    view_.exists = false;
    run_ = nullptr;
  }
  if (handle) pel::win32::RemoveHandle(handle);
}

bool HeadlessProgress::DialogExists() {
  std::lock_guard<std::mutex> guard(lock_);
  return view_.exists;
}

void HeadlessProgress::SetStatusText(const std::string& text) {
  std::lock_guard<std::mutex> guard(lock_);
  view_.status = text;
}

void HeadlessProgress::SetCounterText(const std::string& text) {
  std::lock_guard<std::mutex> guard(lock_);
  view_.counter = text;
}

void HeadlessProgress::SetBarRange(int low, int high) {
  std::lock_guard<std::mutex> guard(lock_);
  view_.low = low;
  view_.high = high;
}

void HeadlessProgress::SetBarPosition(int position) {
  std::lock_guard<std::mutex> guard(lock_);
  view_.position = position;
}

void HeadlessProgress::DisableCancel() {
  std::lock_guard<std::mutex> guard(lock_);
  view_.cancelEnabled = false;
}

void HeadlessProgress::PressCancel() {
  RunState* run;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!view_.exists || !view_.cancelEnabled) return;
    run = run_;
  }
  if (run) OnProgressDialogCommand(*run, kCancelButton);
}

HeadlessProgress::View HeadlessProgress::Snapshot() const {
  std::lock_guard<std::mutex> guard(lock_);
  return view_;
}

// ---- side threads

bool CommandCountsFiles(int command) {
  return command == kBuild2 || command == kUpdate2 || command == kSource || command == kUpdateSource ||
         command == kUpdateExSource;
}

bool CommandShowsProgress(int command) { return command != kBuild && command != kUpdate && command != kSwap; }

SideThreads::~SideThreads() {
  Stop(INFINITE);
}

bool SideThreads::Start(RunState& run, bool withDialog, CountPassFn countPass) {
  run_ = &run;
  countPass_ = countPass;
  quit_.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!quit_) return false;
  if (withDialog && run.progressSink) {
    std::lock_guard<std::mutex> guard(lock_);
    dialog_.reset(CreateThread(nullptr, 0, &SideThreads::DialogThread, this, 0, nullptr));
  }
  watcher_.reset(CreateThread(nullptr, 0, &SideThreads::WatcherThread, this, 0, nullptr));
  return static_cast<bool>(watcher_);
}

bool SideThreads::Stop(DWORD milliseconds) {
  if (!run_) return true;
  run_->quitting.store(1);
  if (quit_) SetEvent(quit_.get());
  // The dialog thread may still be starting the counting thread, so it is waited for first
  // and without the lock.
  UniqueHandle watcher, dialog;
  {
    std::lock_guard<std::mutex> guard(lock_);
    watcher = std::move(watcher_);
    dialog = std::move(dialog_);
  }
  bool ended = CloseWithin(watcher, milliseconds);
  ended = CloseWithin(dialog, milliseconds) && ended;
  std::lock_guard<std::mutex> guard(lock_);
  watcher_ = std::move(watcher);
  dialog_ = std::move(dialog);
  ended = CloseWithin(counter_, milliseconds) && ended;
  return ended;
}

void SideThreads::StartCountThread() {
  std::lock_guard<std::mutex> guard(lock_);
  if (run_->quitting.load()) return;
  counter_.reset(CreateThread(nullptr, 0, &SideThreads::CountThread, this, 0, nullptr));
}

DWORD WINAPI SideThreads::DialogThread(LPVOID self) {
  auto* t = static_cast<SideThreads*>(self);
  if (CommandCountsFiles(t->run_->command.load())) t->StartCountThread();
  t->run_->progressSink->RunDialog(*t->run_, t->quit_.get());
  return 0;
}

DWORD WINAPI SideThreads::CountThread(LPVOID self) {
  auto* t = static_cast<SideThreads*>(self);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  t->CountFiles();
  CoUninitialize();
  return 0;
}

void SideThreads::CountFiles() {
  RunState& run = *run_;
  ProgressSink& sink = *run.progressSink;
  while (!run.dialog.load()) {
    if (WaitForSingleObject(quit_.get(), kDialogPollMs) == WAIT_OBJECT_0) return;
  }
  sink.SetStatusText(LoadBuilderString(kStrCountingFiles));
  sink.SetBarRange(0, 100);
  run.total.store(0);

  bool commandSeen = false;
  for (size_t i = 1; i < run.arguments.size() && !run.StoppedOrQuitting(); ++i) {
    const std::string& arg = run.arguments[i];
    if (!arg.empty() && arg[0] == '/') continue;
    if (!commandSeen) {
      commandSeen = true;
      continue;
    }
    if (countPass_) countPass_(run, arg);
  }

  int64_t shown = -1;
  while (!run.StoppedOrQuitting()) {
    if (sink.DialogExists()) {
      std::string status;
      if (run.status.Get(&status)) sink.SetStatusText(status);
      uint32_t processed = run.processed.load();
      if (processed != shown) {
        shown = processed;
        uint32_t total = run.total.load();
        char counter[32];
        std::snprintf(counter, sizeof counter, "%u/%u", processed, total);
        sink.SetCounterText(counter);
        if (total != 0) sink.SetBarPosition(static_cast<int>(uint64_t{processed} * 100 / total));
      }
    }
    if (WaitForSingleObject(quit_.get(), kRefreshMs) == WAIT_OBJECT_0) break;
  }
}

DWORD WINAPI SideThreads::WatcherThread(LPVOID self) {
  auto* t = static_cast<SideThreads*>(self);
  UniqueHandle stopEvent(CreateEventA(nullptr, TRUE, FALSE, kStopEventName));
  if (!stopEvent) return 1;
  HANDLE waits[2] = {stopEvent.get(), t->quit_.get()};
  if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0) {
    t->run_->stop.store(1);
    TerminateRunningChild(*t->run_);
  }
  return 0;
}

// ---- child builder

void TerminateRunningChild(RunState& run) {
  std::lock_guard<std::mutex> guard(run.childLock);
  if (!run.childProcess) return;
  // The handle keeps the child's identity until the main thread closes it after its wait.
  DWORD code = 0;
  if (GetExitCodeProcess(run.childProcess, &code) && code == STILL_ACTIVE) TerminateProcess(run.childProcess, 0);
}

DWORD TerminateChildProcess(DWORD processId) {
  UniqueHandle process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId));
  if (!process) return GetLastError();
  DWORD rc = TerminateProcess(process.get(), 0) ? 0 : GetLastError();
  return rc;
}

}  // namespace lwdbbld
