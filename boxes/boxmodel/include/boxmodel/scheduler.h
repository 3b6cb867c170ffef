// The manager's side of the scheduler: its window, the commands sent to it, and starting and
// stopping the program.
#pragma once

#include "user/user.h"
#include "win32/windows.h"

namespace boxmodel {

inline constexpr char kSchedulerClass[] = "BoxclockDaemon";
inline constexpr char kSchedulerTitle[] = "PELLUCRANE Boxclock Daemon";
inline constexpr UINT kSchedulerMessage = WM_USER + 1;

enum SchedulerCommand { kCmdRegister = 2, kCmdChanged = 3, kCmdDelete = 4, kCmdRunNow = 6 };

HWND SchedulerWindow();
inline bool SchedulerRuns() { return SchedulerWindow() != nullptr; }
// Sends the command when the window exists; its answer, or 0 when there is no scheduler.
LRESULT SendSchedulerCommand(int command, DWORD scheduleId);

}  // namespace boxmodel
