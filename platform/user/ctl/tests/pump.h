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
