// A peer process for the window system's tests: it owns a hidden window and answers messages.
//   user_peer daemon    the scheduler-style daemon window, in a GetMessage loop
//   user_peer timerloop the same, but first in a loop that takes only WM_TIMER messages
//   user_peer hung      creates its window and never asks for messages
//   user_peer copy      puts CF_UNICODETEXT and the registered "PelPeerFormat" on the clipboard
//   user_peer hold      opens the clipboard and keeps it open until it is ended
// WM_USER+1: wParam 2 writes lParam into "<state root>/peer-seen" and answers lParam * 10;
// wParam 5 answers GetTickCount(); wParam 9 ends the timer loop; in the timer loop every answer
// has 1,000,000,000 added; wParam 6 removes the window's property "Peer Mark" (5 from the start). The registered "WM_SPIREPROCESS" answers 1 for wParam 3, else 0.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "user/clipboard.h"
#include "user/user.h"
#include "win32/stateroot.h"
#include "win32/time.h"

namespace {

UINT g_probe = 0;
bool g_inTimerLoop = false;
bool g_loopDone = false;

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER + 1) {
    LRESULT extra = g_inTimerLoop ? 1000000000 : 0;
    switch (wParam) {
      case 2: {
        std::string path = pel::StatePath("peer-seen");
        if (FILE* f = fopen(path.c_str(), "w")) {
          fprintf(f, "%ld", static_cast<long>(lParam));
          fclose(f);
        }
        return lParam * 10 + extra;
      }
      case 5:
        return static_cast<LRESULT>(GetTickCount()) + extra;
      case 6:
        RemovePropA(hwnd, "Peer Mark");
        return 1 + extra;
      case 9:
        g_loopDone = true;
        g_inTimerLoop = false;  // later sends may still come in during the same PeekMessage
        return 1 + extra;
    }
    return extra;
  }
  if (g_probe && msg == g_probe) return wParam == 3 ? 1 : 0;
  if (msg == WM_DESTROY) {
    PostQuitMessage(7);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "daemon";
  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "BoxclockDaemon";
  if (!RegisterClassA(&wc)) return 2;
  HWND hwnd = CreateWindowExA(0, "BoxclockDaemon", "PELLUCRANE Boxclock Daemon", WS_POPUP, 0, 0, 0, 0, nullptr,
                              nullptr, nullptr, nullptr);
  if (!hwnd) return 3;
  SetPropA(hwnd, "Peer Mark", reinterpret_cast<HANDLE>(5));
  SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  g_probe = RegisterWindowMessageA("WM_SPIREPROCESS");
  if (mode == "copy" || mode == "hold") {
    if (!OpenClipboard(hwnd)) return 6;
    if (mode == "hold") {
      sleep(120);
      return 4;
    }
    EmptyClipboard();
    static const char16_t text[] = u"\u4ed6\u306e\u30d7\u30ed\u30bb\u30b9 peer";
    HGLOBAL h = GlobalAlloc(GHND, sizeof text);
    memcpy(GlobalLock(h), text, sizeof text);
    GlobalUnlock(h);
    HGLOBAL b = GlobalAlloc(GHND, 3);
    memcpy(GlobalLock(b), "\x01\x00\x02", 3);
    GlobalUnlock(b);
    bool ok = SetClipboardData(CF_UNICODETEXT, h) && SetClipboardData(RegisterClipboardFormatA("PelPeerFormat"), b);
    return CloseClipboard() && ok ? 0 : 7;
  }
  if (mode == "hung") {
    sleep(120);
    return 4;
  }
  if (mode == "timerloop") {
    SetTimer(hwnd, 32000, 700, nullptr);
    g_inTimerLoop = true;
    MSG m;
    while (!g_loopDone)
      if (PeekMessageA(&m, hwnd, WM_TIMER, WM_TIMER, PM_REMOVE)) DispatchMessageA(&m);
      else usleep(1000);
    g_inTimerLoop = false;
    KillTimer(hwnd, 32000);
  }
  MSG m;
  BOOL r;
  while ((r = GetMessageA(&m, nullptr, 0, 0)) > 0) DispatchMessageA(&m);
  return r < 0 ? 5 : static_cast<int>(m.wParam);
}
