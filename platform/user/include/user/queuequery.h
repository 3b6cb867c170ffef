// Questions about another thread's queue: PeekMessage sees only the caller's own queue, but a
// worker that batches work for a window must know whether that window is behind.
#pragma once

#include "user/types.h"

namespace pel::user {

// Whether a message in [first, last] posted to hwnd waits in the queue of the window's thread
// (any thread may ask). False for a window that is not this process's or is gone.
bool HasPostedMessage(HWND hwnd, UINT first, UINT last);

// How long the thread's message loop has waited for a message with none to hand (its program
// settled: the display driver meets a window only then); 0 while it works or is gone.
DWORD ThreadIdleFor(DWORD threadId);

}  // namespace pel::user
