// What the window system tells the display backend (xdisplay.cpp). Every call returns at once:
// the backend's own thread does the X work, so no lock of the layer is held while it runs.
#pragma once

#include "user/user.h"

namespace pel::user {

// A top-level window may have been shown, hidden, moved, sized, retitled or raised.
void DisplayNotice(HWND hwnd);
// What of a top-level window with a caption the X window holds, on the screen: all but the
// outer frame and the caption, which the window manager draws; the menu bar, the frame's scroll
// bars and the client edge are the layer's. False for no window of this process.
bool ManagedArea(HWND hwnd, RECT* screen);
// A top-level window is gone.
void DisplayGone(HWND hwnd);
// The X screen's size; false without a display.
bool DisplayScreenSize(int* width, int* height);
// The pointer held in a rectangle (screen coordinates), or freed (null).
void DisplayClipPointer(const RECT* rect);
// Moves the pointer on the display.
void DisplayWarpPointer(POINT screen);

}  // namespace pel::user
