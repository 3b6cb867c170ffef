// Questions about another thread's queue: PeekMessage sees only the caller's own queue, but a
// worker that batches work for a window must know whether that window is behind.
#pragma once

#include "user/types.h"

namespace pel::user {

// Whether a message in [first, last] posted to hwnd waits in the queue of the window's thread
// (any thread may ask). False for a window that is not this process's or is gone.
bool HasPostedMessage(HWND hwnd, UINT first, UINT last);

}  // namespace pel::user
