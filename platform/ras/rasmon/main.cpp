// Dial-up monitor stand-in ("Rasmon"): one window that other programs find by class and title;
// it records that it started and runs until the window is closed.
#include "ras/ras.h"
#include "user/user.h"
#include "win32/stateroot.h"

namespace {

LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

int main() {
  pel::RequireStateRoot("Rasmon");
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "RasmonWndClass";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, wc.lpszClassName, "ﾀﾞｲﾔﾙｱｯﾌﾟ ﾈｯﾄﾜｰｸ ﾓﾆﾀ", WS_OVERLAPPEDWINDOW, 0, 0, 200, 120, nullptr,
                           nullptr, nullptr, nullptr);
  if (!w) return 1;
  pel::ras::RecordCall("Rasmon started");
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}
