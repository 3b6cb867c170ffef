// Dial-up monitor stand-in ("Rasmon"): one window that other programs find by class and title;
// it records that it started and runs until the window is closed or its state root is gone (a
// monitor of a removed root has nothing left to watch). It holds none of its starter's output.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "ras/ras.h"
#include "user/user.h"
#include "win32/stateroot.h"

namespace {

std::string g_root;  // looked at as it is: asking the layer for it would make it again

LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER) {
    struct stat st;
    if (stat(g_root.c_str(), &st) != 0) DestroyWindow(w);
    return 0;
  }
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

int main() {
  pel::RequireStateRoot("Rasmon");
  g_root = pel::StateRoot();
  int null = open("/dev/null", O_RDWR);
  for (int fd = 0; fd <= 2 && null >= 0; ++fd) dup2(null, fd);
  if (null > 2) close(null);
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "RasmonWndClass";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, wc.lpszClassName, "ﾀﾞｲﾔﾙｱｯﾌﾟ ﾈｯﾄﾜｰｸ ﾓﾆﾀ", WS_OVERLAPPEDWINDOW, 0, 0, 200, 120, nullptr,
                           nullptr, nullptr, nullptr);
  if (!w) return 1;
  pel::ras::RecordCall("Rasmon started");
  SetTimer(w, 1, 1000, nullptr);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}
