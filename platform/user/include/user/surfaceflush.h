// Between the window system and the painting layer: what was drawn reaches the display when the
// drawing thread next has nothing to do.
#pragma once

namespace pel::user {

// Called when a thread has no message left to serve (PeekMessage finds none, GetMessage and
// the waits go to sleep): the painting layer hands the display whatever was drawn since, by
// any road (a DC still held, a timer's redraw, another thread's drawing).
typedef void (*SurfaceFlushHandler)();
void SetSurfaceFlushHandler(SurfaceFlushHandler handler);

}  // namespace pel::user
