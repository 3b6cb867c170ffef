// Focus, activation and capture: per thread, as the queue keeps them.
#include "display.h"
#include "state.h"
#include "win32/errors.h"
#include "win32/lasterror.h"
#include "win32/thread.h"
#include "win32/time.h"

using namespace pel::user;

namespace {

HWND RootOf(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  for (int depth = 0; depth < 1024; ++depth) {
    auto it = G().windows.find(HandleValue(hwnd));
    if (it == G().windows.end() || !it->second->parent) break;
    hwnd = it->second->parent;
  }
  return hwnd;
}

std::shared_ptr<Window> OwnWindow(HWND hwnd) {
  auto w = Lookup(hwnd);
  if (w && w->threadId != GetCurrentThreadId()) {
    SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
    return nullptr;
  }
  return w;
}

}  // namespace

HWND SetFocus(HWND hwnd) {
  auto q = CurrentQueue();
  std::shared_ptr<Window> w;
  if (hwnd) {
    w = OwnWindow(hwnd);
    if (!w) return nullptr;
    HWND root = RootOf(hwnd);
    if (GetActiveWindow() != root) SetActiveWindow(root);
  }
  HWND old;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    old = q->focus;
    if (old == hwnd) return old;
  }
  if (old)
    if (auto ow = FindLocal(old)) Deliver(ow, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    q->focus = w && !w->dead ? hwnd : nullptr;
  }
  if (w) Deliver(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  auto q = CurrentQueue();
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  return q->focus;
}

HWND SetActiveWindow(HWND hwnd) {
  auto q = CurrentQueue();
  std::shared_ptr<Window> w;
  if (hwnd) {
    w = OwnWindow(hwnd);
    if (!w) return nullptr;
    if (w->parent) hwnd = RootOf(hwnd), w = FindLocal(hwnd);
  }
  HWND old;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    old = q->active;
    if (old == hwnd) return old;
    q->active = hwnd;
    q->activeSince = GetTickCount();
    if (hwnd) {
      G().foreground = hwnd;
      LinkLocked(*w, HWND_TOP);
    }
  }
  if (auto ow = old ? FindLocal(old) : nullptr) {
    Deliver(ow, WM_NCACTIVATE, FALSE, 0);
    Deliver(ow, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, ow->minimized), reinterpret_cast<LPARAM>(hwnd));
  }
  if (hwnd) DisplayNotice(hwnd);
  if (w) {
    Deliver(w, WM_NCACTIVATE, TRUE, 0);
    Deliver(w, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, w->minimized), reinterpret_cast<LPARAM>(old));
  } else if (GetFocus()) {
    SetFocus(nullptr);
  }
  return old;
}

HWND GetActiveWindow() {
  auto q = CurrentQueue();
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  return q->active;
}

BOOL SetForegroundWindow(HWND hwnd) {
  auto w = FindLocal(hwnd);
  if (!w) return IsWindow(hwnd);
  if (w->threadId != GetCurrentThreadId()) {
    // Activation is the owner thread's: it makes the window its active window, and so the
    // foreground, when it next looks at its queue. Set here as well, the foreground would name
    // a window its thread does not hold active, and the display would raise one while the keys
    // went to the other.
    PostMessageA(RootOf(hwnd), kDisplayActivateMessage, 0, static_cast<LPARAM>(GetTickCount()));
    return TRUE;
  }
  HWND root = RootOf(hwnd);
  if (GetActiveWindow() == root) BringForward(root);
  else SetActiveWindow(root);
  return TRUE;
}

void pel::user::BringForward(HWND root) {
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    auto it = G().windows.find(HandleValue(root));
    if (G().foreground == root || it == G().windows.end()) return;
    G().foreground = root;
    LinkLocked(*it->second, HWND_TOP);
  }
  DisplayNotice(root);
}

HWND GetForegroundWindow() {
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  HWND f = G().foreground;
  return f && G().windows.count(HandleValue(f)) ? f : nullptr;
}

HWND SetCapture(HWND hwnd) {
  auto q = CurrentQueue();
  auto w = OwnWindow(hwnd);
  HWND old;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    old = q->capture;
    q->capture = w ? hwnd : nullptr;
  }
  if (old && old != hwnd)
    if (auto ow = FindLocal(old)) Deliver(ow, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(w ? hwnd : nullptr));
  return old;
}

BOOL ReleaseCapture() {
  auto q = CurrentQueue();
  HWND old;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    old = q->capture;
    q->capture = nullptr;
  }
  if (old)
    if (auto ow = FindLocal(old)) Deliver(ow, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  auto q = CurrentQueue();
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  return q->capture;
}
