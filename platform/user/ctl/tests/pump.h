// Serving the thread's messages for a while, so that what the display reported arrives.
#pragma once

#include "user/controls.h"
#include "win32/windows.h"

inline void Pump(int ms = 200) {
  for (int waited = 0; waited < ms; waited += 10) {
    pel::user::DisplaySync();
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    Sleep(10);
  }
}

// Serving the thread's messages until `done` holds or `ms` have passed (a loaded machine can
// take longer than any fixed wait); whether it held.
template <typename F>
bool PumpUntil(F&& done, int ms = 5000) {
  for (int waited = 0; waited < ms; waited += 10) {
    Pump(10);
    if (done()) return true;
  }
  return done();
}
