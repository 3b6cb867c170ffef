// The progress dialog and the threads beside the main one: the dialog thread, the
// file-counting thread that refreshes the dialog twice a second, and the stop watcher that
// waits on the named event "PL_LWDBBLD_STOP". They share only the run state's words.
#pragma once

#include <mutex>
#include <string>

#include "lwdbbld/runstate.h"
#include "win32/owned.h"
#include "win32/types.h"

namespace lwdbbld {

// Controls of the progress dialog (resource 101, "データベース更新・作成").
enum ProgressControl : int {
  kCancelButton = 2,
  kProgressBar = 1000,
  kCounterText = 1003,
  kStatusLine = 1004,
};

// Where the dialog is shown. RunDialog runs on the dialog thread: it makes the dialog, calls
// OnProgressDialogInit with its handle and returns only when `quit` is signalled.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void RunDialog(RunState& run, HANDLE quit) = 0;
  virtual bool DialogExists() = 0;
  virtual void SetStatusText(const std::string& text) = 0;   // control 1004
  virtual void SetCounterText(const std::string& text) = 0;  // control 1003
  virtual void SetBarRange(int low, int high) = 0;            // control 1000
  virtual void SetBarPosition(int position) = 0;
  virtual void DisableCancel() = 0;                           // control 2
};

// The dialog procedure's two messages: the dialog exists; a control was pressed (Cancel sets
// the stop flag and disables itself).
void OnProgressDialogInit(RunState& run, HWND dialog);
void OnProgressDialogCommand(RunState& run, int control);

// A dialog without a window: it publishes a non-zero handle at once and keeps what the
// builder shows in it.
class HeadlessProgress : public ProgressSink {
 public:
  struct View {
    bool exists = false;
    std::string status;
    std::string counter;
    int low = 0;
    int high = 100;
    int position = 0;
    bool cancelEnabled = true;
  };

  void RunDialog(RunState& run, HANDLE quit) override;
  bool DialogExists() override;
  void SetStatusText(const std::string& text) override;
  void SetCounterText(const std::string& text) override;
  void SetBarRange(int low, int high) override;
  void SetBarPosition(int position) override;
  void DisableCancel() override;

  // What a press of "中断" does while the dialog exists.
  void PressCancel();
  View Snapshot() const;

 private:
  mutable std::mutex lock_;
  View view_;
  RunState* run_ = nullptr;
};

// The dialog itself: resource 101 made on the dialog thread, served there until `quit`; the
// other threads reach its controls through messages. Cancel goes to OnProgressDialogCommand.
class DialogProgress : public ProgressSink {
 public:
  void RunDialog(RunState& run, HANDLE quit) override;
  bool DialogExists() override;
  void SetStatusText(const std::string& text) override;
  void SetCounterText(const std::string& text) override;
  void SetBarRange(int low, int high) override;
  void SetBarPosition(int position) override;
  void DisableCancel() override;

  // The dialog's window while it exists (for tests and pictures of it), else null.
  HWND Window() const;

 private:
  mutable std::mutex lock_;
  HWND dialog_ = nullptr;
};

// Runs one counting pass over a parameter of the command line (the build run with command
// 32767); it only adds to the run's total count.
using CountPassFn = int (*)(RunState& run, const std::string& parameter);

// The side threads of one builder process. Start launches the stop watcher and, when asked,
// the dialog thread (which starts the file-counting thread for the commands that count);
// Stop signals them to finish and waits for them.
class SideThreads {
 public:
  SideThreads() = default;
  ~SideThreads();
  SideThreads(const SideThreads&) = delete;
  SideThreads& operator=(const SideThreads&) = delete;

  // False when a thread could not be made (the stop watcher is then missing too).
  bool Start(RunState& run, bool withDialog, CountPassFn countPass);
  // True when every thread ended within the time limit.
  bool Stop(DWORD milliseconds);

 private:
  static DWORD WINAPI DialogThread(LPVOID self);
  static DWORD WINAPI CountThread(LPVOID self);
  static DWORD WINAPI WatcherThread(LPVOID self);
  void CountFiles();
  void StartCountThread();

  RunState* run_ = nullptr;
  CountPassFn countPass_ = nullptr;
  pel::win32::UniqueHandle quit_;
  std::mutex lock_;
  pel::win32::UniqueHandle watcher_;
  pel::win32::UniqueHandle dialog_;
  pel::win32::UniqueHandle counter_;
};

// Whether the dialog thread of a command starts the file-counting thread.
bool CommandCountsFiles(int command);
// Whether a command shows the progress dialog (unless silent).
bool CommandShowsProgress(int command);

// Ends the running child builder when it is still active (the stop watcher's last step).
void TerminateRunningChild(RunState& run);
// 0 or the system error code.
DWORD TerminateChildProcess(DWORD processId);

inline constexpr const char* kStopEventName = "PL_LWDBBLD_STOP";

}  // namespace lwdbbld
