#include "app.h"

#include "boxregistry/boxregistry.h"
#include "messages.h"
#include "user/user.h"

namespace boxkeeper {
namespace {

struct PopupSearch {
  HWND owner;
  HWND found;
};

BOOL CALLBACK FindPopup(HWND hwnd, LPARAM param) {
  auto* s = reinterpret_cast<PopupSearch*>(param);
  if (hwnd != s->owner && GetWindow(hwnd, GW_OWNER) == s->owner && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
    s->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

UINT ForwardMessage() {
  static const UINT message = RegisterWindowMessageA("PellucraneBoxkeeperComeForward");
  return message;
}

bool ClockInRange(time_t now) {
  struct tm local = {};
  if (!localtime_r(&now, &local)) return false;
  return local.tm_year + 1900 < 2038;
}

HWND RunningInstance() { return FindWindowA(kWindowClass, nullptr); }

void ComeForward(HWND frame) {
  PopupSearch search{frame, nullptr};
  EnumWindows(FindPopup, reinterpret_cast<LPARAM>(&search));
  SetForegroundWindow(frame);
  if (IsIconic(frame)) ShowWindow(frame, SW_RESTORE);
  if (search.found) SetForegroundWindow(search.found);
}

void SetRegistryRoots() {
  PlLWSL_SetRegSubkey_VADUDI("SOFTWARE\\Pellucrane\\boxclock");
  PlLWSL_SetRegSubkey_LWSMGR("\\boxkeeper");
}

int StartupRefusal() {
  if (HWND other = RunningInstance()) {
    PostMessageA(other, ForwardMessage(), 0, 0);
    return 1;
  }
  if (!ClockInRange(time(nullptr))) {
    ShowResourceMessage(3259);
    return 1;
  }
  return 0;
}

}  // namespace boxkeeper
