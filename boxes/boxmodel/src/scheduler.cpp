#include "boxmodel/scheduler.h"

#include "user/user.h"

namespace boxmodel {

HWND SchedulerWindow() { return FindWindowA(kSchedulerClass, kSchedulerTitle); }

LRESULT SendSchedulerCommand(int command, DWORD scheduleId) {
  HWND hwnd = SchedulerWindow();
  if (!hwnd) return 0;
  return SendMessageA(hwnd, kSchedulerMessage, static_cast<WPARAM>(command), static_cast<LPARAM>(scheduleId));
}

}  // namespace boxmodel
