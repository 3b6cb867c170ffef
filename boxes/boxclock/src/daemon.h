// The scheduler's state and the steps the window procedure and the build runner share. One
// instance, owned by the window thread.
#pragma once

#include <ctime>
#include <list>
#include <string>

#include "boxregistry/boxregistry.h"
#include "user/user.h"
#include "win32/owned.h"
#include "win32/windows.h"

namespace boxclock {

inline constexpr char kClassName[] = "BoxclockDaemon";
inline constexpr char kWindowTitle[] = "PELLUCRANE Boxclock Daemon";
inline constexpr UINT kSchedulerCommand = WM_USER + 1;
inline constexpr UINT_PTR kLongTimer = 1;
inline constexpr UINT kLongTimerMs = 1814400000u;
inline constexpr UINT_PTR kPollTimer = kLongTimer + 1;
inline constexpr UINT_PTR kCollectorTimer = 32000;

// Shows and closes the busy notice; the dialog itself lives with the GUI layer.
class NoticeSink {
 public:
  virtual ~NoticeSink() = default;
  // True when a notice could be shown (or brought forward) owned by `owner`.
  virtual bool Show(HWND owner) = 0;
  virtual void Close() = 0;
};

struct TimerNode {
  DWORD scd = 0;
  UINT_PTR timer = 0;
  time_t base = -1;
  ScdRecord rec = {};
};

struct Daemon {
  HWND hwnd = nullptr;
  bool nt = true;
  int busy = 0;
  HWND notify = nullptr;
  bool notifyOn = true;
  bool shown = false;
  NoticeSink* sink = nullptr;
  std::list<DWORD> queue;
  std::list<TimerNode> timers;
  UINT_PTR nextTimer = kPollTimer + 1;
  UINT spire = 0;
  // current run
  pel::win32::UniqueHandle process;
  DWORD runScd = 0;
  DWORD runBox = 0;
  int runKind = 0;
  bool webStep = false;
  HANDLE collector = nullptr;  // the web collector waited for
  bool collectorDone = false;
  // build lock
  pel::win32::UniqueHandle lock;
  std::string lockPath;
  pel::win32::UniqueHandle stopEvent;
  std::string listPath;
  std::string workFolder;
};

Daemon& State();

// daemon.cpp
bool Enqueue(DWORD scd);
void Dequeue(DWORD scd);
void Renumber();
void MarkBoxQueued(DWORD scd, int state);
void FinishNode(DWORD scd);
int ArmSchedule(DWORD scd);
void ShowBusyNotice();
void CloseBusyNotice();
// Ends the runs that did not end and the waits; `spare` is left alone.
void ResetBoxStates(DWORD spare = 0);
bool RemoveTree(const std::string& path);
LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Start-up through the message loop; the program's exit code.
int Run(NoticeSink* sink);

// runner.cpp
int StartBuild(DWORD scd);
void FinishSchedule(DWORD scd, int result);
int StopBuild(DWORD scd);
void ReleaseLock();
// A source line for a local folder with its sub-folders (a Linux path gets "file:///" too).
std::string FolderSourceLine(const std::string& path);
bool IsPrivateFolder(const std::string& linuxPath);
// TEMP, else TMP, else the setup's user folder, without one trailing separator.
std::string TemporaryFolder();
// A per-user private folder below the temporary folder, made exclusively; empty on failure.
std::string PrivateTemp();

// webstep.cpp
// Appends the box's web-collection lines to the source list text, running the collector.
void RunWebStep(DWORD box, std::string* list);
void CollectorTick();

std::string LogLine(time_t start, time_t end, const std::string& box, int kind, int code, bool nt,
                    const std::string& builderFolder);

}  // namespace boxclock
