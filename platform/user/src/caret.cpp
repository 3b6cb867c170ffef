// The thread's caret: state only, kept per thread like focus and capture.
#include "user/caret.h"

#include "win32/errors.h"
#include "win32/lasterror.h"

namespace {

struct Caret {
  HWND owner = nullptr;
  int width = 0, height = 0, x = 0, y = 0;
  int hidden = 0;  // the caret shows at 0
};

thread_local Caret caret;

bool Owns(HWND hwnd) {
  if (!caret.owner) return false;
  if (!hwnd || hwnd == caret.owner) return true;
  SetLastError(ERROR_ACCESS_DENIED);
  return false;
}

}  // namespace

BOOL CreateCaret(HWND hwnd, HANDLE bitmap, int width, int height) {
  (void)bitmap;
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  caret = Caret{hwnd, width > 0 ? width : 1, height > 0 ? height : 1, 0, 0, 1};
  return TRUE;
}

BOOL DestroyCaret() {
  if (!caret.owner) return FALSE;
  caret = Caret{};
  return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
  if (!Owns(hwnd) || !IsWindow(caret.owner)) return FALSE;
  if (caret.hidden > 0) --caret.hidden;
  return TRUE;
}

BOOL HideCaret(HWND hwnd) {
  if (!Owns(hwnd) || !IsWindow(caret.owner)) return FALSE;
  ++caret.hidden;
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  if (!caret.owner) return FALSE;
  caret.x = x;
  caret.y = y;
  return TRUE;
}

BOOL GetCaretPos(LPPOINT point) {
  if (!point) return FALSE;
  point->x = caret.owner ? caret.x : 0;
  point->y = caret.owner ? caret.y : 0;
  return caret.owner != nullptr;
}

namespace pel::user {
CaretInfo GetCaretInfo() {
  bool alive = caret.owner && IsWindow(caret.owner);
  return {alive ? caret.owner : nullptr, alive && caret.hidden == 0, caret.width, caret.height};
}
}  // namespace pel::user
