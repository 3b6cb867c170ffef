// The caret: one per thread, owned by a window of that thread, as the queue keeps it. It is kept
// as state only (owner, size, place, hide count) and never drawn into a window's surface, so a
// window's pixels are the same whether its caret blinks or not.
#pragma once

#include "user/user.h"

// A bitmap of null or (HBITMAP)1 asks for a solid or grey caret; both are kept as solid. A new
// caret replaces the thread's old one and starts hidden.
BOOL CreateCaret(HWND hwnd, HANDLE bitmap, int width, int height);
BOOL DestroyCaret();
// Hiding nests: the caret shows once as many ShowCaret calls came as HideCaret ones (and
// one for its creation). Null stands for the caret's owner; another window is refused.
BOOL ShowCaret(HWND hwnd);
BOOL HideCaret(HWND hwnd);
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(LPPOINT point);

namespace pel::user {
// The thread's caret: its owner (null without one), whether it shows, and its size.
struct CaretInfo {
  HWND owner;
  bool visible;
  int width, height;
};
CaretInfo GetCaretInfo();
}  // namespace pel::user
