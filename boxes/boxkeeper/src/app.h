// Start-up of the manager: one instance at a time, the clock check, the registry roots, and
// the hand-over to an instance that already runs.
#pragma once

#include <ctime>

#include "win32/windows.h"

namespace boxkeeper {

inline constexpr char kWindowClass[] = "boxkeeper";
inline constexpr UINT kWindowClassStyle = 11;  // CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS

// The message a second start posts to the first instance's main window, which then comes to
// the front itself (another process may not move it).
UINT ForwardMessage();

// False from 2038 on (local time), when the program refuses to start.
bool ClockInRange(time_t now);

// The running instance's main window, or null.
HWND RunningInstance();
// The first instance's side: restores and activates the frame, then puts an open dialog of it
// on top.
void ComeForward(HWND frame);

// The box registry roots of this program.
void SetRegistryRoots();

// 0: start; otherwise the process ends with this start-up's result (the other instance was
// told, or message 3259 was shown).
int StartupRefusal();

}  // namespace boxkeeper
