// Classes, window records, creation and destruction, the tree and the window's values.
#include <algorithm>
#include <cstring>
#include <functional>

#include "display.h"
#include "state.h"
#include "win32/errors.h"
#include "win32/lasterror.h"
#include "win32/strings.h"
#include "win32/system.h"
#include "win32/thread.h"
#include "win32/time.h"

namespace pel::user {

// Keeps the records of window classes and windows, creates and destroys windows, and answers
// questions about the tree and the values of a window. Records sit in one map by handle, and the
// order of siblings is held in the parent's child list or the top-level list. State is read or
// changed under the global lock, but the lock is let go before Deliver runs a window procedure, so
// code looks a window up again after messages that may have destroyed it. Handles not found here
// are, for several queries, asked of the other processes' published records.
HWND NextActiveWindow(const Window& w) {
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  auto eligible = [&](const Window& o) {
    // The same queue means the same thread, as activation is per thread.
    return o.hwnd != w.hwnd && o.queue == w.queue && (o.style & WS_VISIBLE) && !(o.style & WS_DISABLED) &&
           !o.destroying && !(o.exStyle & WS_EX_NOACTIVATE) && !(o.exStyle & WS_EX_TOOLWINDOW);
  };
  if (w.owner) {
    auto it = G().windows.find(HandleValue(w.owner));
    if (it != G().windows.end() && (it->second->style & WS_VISIBLE) && !it->second->destroying) return w.owner;
  }
  // No owner to go back to: the thread's top-most window that can be active takes over, as the
  // main window does when a dialog made without a parent closes.
  for (HWND h : G().topLevel) {
    // topLevel has the top of the order first, so the first eligible window is the top-most.
    auto it = G().windows.find(HandleValue(h));
    if (it != G().windows.end() && eligible(*it->second)) return h;
  }
  return nullptr;
}


bool PostLocal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);  // queue.cpp

// The lengths are compared first, which settles most unequal names without a call.
bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

// The shared pointer keeps the record alive after the lock is let go, but not the window: it may
// be destroyed meanwhile, and its fields still need the lock.
std::shared_ptr<Window> FindLocal(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  auto it = G().windows.find(HandleValue(hwnd));
  return it == G().windows.end() ? nullptr : it->second;
}

std::shared_ptr<Window> Lookup(HWND hwnd) {
  auto w = FindLocal(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// The procedure is copied under the lock and called without it, so it may send messages or destroy
// windows freely. A dead window gets nothing more and answers 0.
LRESULT Deliver(const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    if (w->dead) return 0;
    proc = w->proc;
  }
  return proc ? proc(w->hwnd, msg, wParam, lParam) : DefWindowProcA(w->hwnd, msg, wParam, lParam);
}

namespace {

// The list that holds the window follows from its parent field, so a window must be unlinked
// before that field changes and linked after. A parent no longer in the map leads to the top-level
// list.
std::vector<HWND>& SiblingsLocked(Window& w) {
  if (w.parent) {
    if (auto p = G().windows.find(HandleValue(w.parent)); p != G().windows.end()) return p->second->children;
  }
  return G().topLevel;
}

// The name may be an atom in pointer form, and is then compared as a number and not read as text.
// The caller holds the lock and passes no null.
std::shared_ptr<WindowClass> FindClassLocked(LPCSTR name) {
  for (auto& c : G().classes) {
    if (IS_INTRESOURCE(name) ? c->atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name))
                             : EqualNoCase(c->name, name))
      return c;
  }
  return nullptr;
}

std::shared_ptr<WindowClass> FindClass(LPCSTR name) {
  if (!name) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  return FindClassLocked(name);
}

ATOM AddClass(const WNDCLASSEXA& wc) {
  if (!wc.lpszClassName || (!IS_INTRESOURCE(wc.lpszClassName) && !*wc.lpszClassName) || wc.cbClsExtra < 0 ||
      wc.cbWndExtra < 0 || wc.cbClsExtra > 40960 || wc.cbWndExtra > 40960 || IS_INTRESOURCE(wc.lpszClassName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  // Names are kept unique without regard to case, so a look-up by name has one answer.
  if (FindClassLocked(wc.lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_shared<WindowClass>();
  c->atom = G().nextAtom++;
  c->name = wc.lpszClassName;
  c->style = wc.style;
  c->proc = wc.lpfnWndProc;
  c->clsExtra = wc.cbClsExtra;
  c->wndExtra = wc.cbWndExtra;
  c->instance = wc.hInstance;
  c->icon = wc.hIcon;
  c->iconSmall = wc.hIconSm;
  c->cursor = wc.hCursor;
  c->background = wc.hbrBackground;
  c->menuNameRaw = wc.lpszMenuName;
  // The raw pointer is kept to be handed back as it was given, which also covers a menu named by
  // number; the text is copied when there is one.
  if (wc.lpszMenuName && !IS_INTRESOURCE(wc.lpszMenuName)) c->menuName = wc.lpszMenuName;
  c->extra.assign(static_cast<size_t>(wc.cbClsExtra), 0);
  G().classes.push_back(c);
  return c->atom;
}

void FillClassInfo(const WindowClass& c, WNDCLASSEXA* wc) {
  wc->style = c.style;
  wc->lpfnWndProc = c.proc;
  wc->cbClsExtra = c.clsExtra;
  wc->cbWndExtra = c.wndExtra;
  wc->hInstance = c.instance;
  wc->hIcon = c.icon;
  wc->hIconSm = c.iconSmall;
  wc->hCursor = c.cursor;
  wc->hbrBackground = c.background;
  wc->lpszMenuName = c.menuNameRaw;
  // Points into the class record, so the text lasts as long as the record does.
  wc->lpszClassName = c.name.c_str();
}

bool IsTopLevel(const Window& w) { return !w.parent; }

// Sends WM_PARENTNOTIFY up the chain of parents, as long as the window on the way is a child
// that does not refuse notification.
void NotifyParents(HWND hwnd, UINT event) {
  HWND cur = hwnd;
  UINT_PTR id = 0;
  {
    auto w = FindLocal(hwnd);
    if (!w) return;
    id = w->id;
  }
  // Looks the window up anew at each level, because a parent's procedure can change the tree or
  // destroy windows. The limit ends the climb in any case.
  for (int depth = 0; depth < 256; ++depth) {
    auto w = FindLocal(cur);
    if (!w || !(w->style & WS_CHILD) || (w->exStyle & WS_EX_NOPARENTNOTIFY) || !w->parent) return;
    auto p = FindLocal(w->parent);
    if (!p) return;
    Deliver(p, WM_PARENTNOTIFY, MAKEWPARAM(event, id), reinterpret_cast<LPARAM>(hwnd));
    cur = p->hwnd;
  }
}

// WM_DESTROY goes to a window before its children, the reverse of FreeWindow, so a parent's
// procedure still finds its children there.
void SendDestroy(const std::shared_ptr<Window>& w) {
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    // Set before the message, so a DestroyWindow call from within the procedure returns at once
    // instead of starting again.
    w->destroying = true;
  }
  Deliver(w, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    // A copy is walked, since procedures may change the child list; each child is looked up again
    // before its turn.
    children = w->children;
  }
  for (HWND c : children)
    if (auto cw = FindLocal(c); cw && !cw->destroying) SendDestroy(cw);
}

// Children go first and the window last, so a parent is still in the map when its children are
// unlinked from it. Used after SendDestroy, and alone when WM_NCCREATE refuses the window.
void FreeWindow(const std::shared_ptr<Window>& w) {
  std::vector<HWND> children;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    children = w->children;
  }
  for (HWND c : children)
    if (auto cw = FindLocal(c); cw && !cw->dead) FreeWindow(cw);
  Deliver(w, WM_NCDESTROY, 0, 0);
  bool topLevel;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    // Set after WM_NCDESTROY, because Deliver drops messages to a dead window.
    w->dead = true;
    topLevel = IsTopLevel(*w);
    UnlinkLocked(*w);
    // The caller's shared pointer keeps the record alive past this point, so w can still be used
    // below.
    G().windows.erase(HandleValue(w->hwnd));
    if (w->cls) --w->cls->windows;
    // The thread's state must not go on naming a handle that no longer exists.
    auto& q = *w->queue;
    if (q.focus == w->hwnd) q.focus = nullptr;
    if (q.active == w->hwnd) q.active = nullptr;
    if (q.capture == w->hwnd) q.capture = nullptr;
    if (G().foreground == w->hwnd) G().foreground = nullptr;
    // Windows it owned lose their owner.
    for (auto& [v, o] : G().windows)
      if (o->owner == w->hwnd) o->owner = nullptr;
  }
  ForgetWindowInQueue(*w->queue, w->hwnd);
  // The published list and the display are told after the record has left the map, outside the
  // lock.
  if (topLevel) {
    PublishWindows();
    DisplayGone(w->hwnd);
  }
}

// Capture, focus and activation leave a window that goes away.
void LeaveFocus(const std::shared_ptr<Window>& w) {
  auto& q = *w->queue;
  HWND capture, focus, active;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    capture = InSubtreeLocked(w->hwnd, q.capture) ? q.capture : nullptr;
    focus = InSubtreeLocked(w->hwnd, q.focus) ? q.focus : nullptr;
    active = q.active == w->hwnd ? w->hwnd : nullptr;
  }
  if (capture) ReleaseCapture();
  if (focus) SetFocus(nullptr);
  if (active) {
    SetActiveWindow(NextActiveWindow(*w));
  }
}

int Metric(int i) { return GetSystemMetrics(i); }

}  // namespace

// Climbs from h towards the root, so the cost is the depth and not the size of the tree. A null h
// is in no subtree, and the limit of 1024 ends the climb even if the links formed a ring.
bool InSubtreeLocked(HWND root, HWND h) {
  for (int depth = 0; h && depth < 1024; ++depth) {
    if (h == root) return true;
    auto it = G().windows.find(HandleValue(h));
    if (it == G().windows.end()) return false;
    h = it->second->parent;
  }
  return false;
}

void UnlinkLocked(Window& w) {
  auto& list = SiblingsLocked(w);
  list.erase(std::remove(list.begin(), list.end(), w.hwnd), list.end());
}

// Also moves a window already in the list, since it is taken out first and so cannot appear twice.
void LinkLocked(Window& w, HWND insertAfter) {
  auto& list = SiblingsLocked(w);
  list.erase(std::remove(list.begin(), list.end(), w.hwnd), list.end());
  if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
    list.insert(list.begin(), w.hwnd);
  } else if (insertAfter == HWND_BOTTOM) {
    list.push_back(w.hwnd);
  } else {
    auto it = std::find(list.begin(), list.end(), insertAfter);
    // Placed directly below insertAfter, or at the bottom when that is not a sibling.
    list.insert(it == list.end() ? list.end() : it + 1, w.hwnd);
  }
}

// Adds up each level's window corner and client offset. A child at 10 with offset 0, in a
// top-level window at 100 with offset 4, has its client corner at 10 + 0 + 100 + 4 = 114.
POINT ClientOriginLocked(const Window& w) {
  POINT p{w.rect.left + w.client.left, w.rect.top + w.client.top};
  HWND parent = w.parent;
  for (int depth = 0; parent && depth < 1024; ++depth) {
    auto it = G().windows.find(HandleValue(parent));
    if (it == G().windows.end()) break;
    const Window& pw = *it->second;
    p.x += pw.rect.left + pw.client.left;
    p.y += pw.rect.top + pw.client.top;
    parent = pw.parent;
  }
  return p;
}

}  // namespace pel::user

using namespace pel::user;

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Widened to the extended form with no small icon, so both ways of registering share the checks
  // in AddClass.
  WNDCLASSEXA ex{sizeof ex, wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance, wc->hIcon,
                 wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
  return AddClass(ex);
}

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return AddClass(*wc);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  auto c = className ? FindClassLocked(className) : nullptr;
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // The count goes up in CreateWindowExA and down in FreeWindow, so a class with a live window
  // stays registered.
  if (c->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  G().classes.erase(std::remove(G().classes.begin(), G().classes.end(), c), G().classes.end());
  return TRUE;
}

BOOL GetClassInfoExA(HINSTANCE, LPCSTR className, LPWNDCLASSEXA wc) {
  auto c = FindClass(className);
  if (!c || !wc) {
    SetLastError(c ? ERROR_INVALID_PARAMETER : ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  FillClassInfo(*c, wc);
  // The atom is not zero, so it serves as the true answer as well.
  return c->atom;
}

BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, LPWNDCLASSA wc) {
  WNDCLASSEXA ex{};
  ex.cbSize = sizeof ex;
  BOOL r = GetClassInfoExA(instance, className, &ex);
  // A null wc still gets the atom, without any values being copied.
  if (r && wc)
    *wc = WNDCLASSA{ex.style, ex.lpfnWndProc, ex.cbClsExtra, ex.cbWndExtra, ex.hInstance, ex.hIcon, ex.hCursor,
                    ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
  return r;
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int size) {
  if (!buffer || size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string name;
  if (auto w = FindLocal(hwnd)) {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    // Copied under the lock, so the buffer can be filled after it is let go.
    name = w->cls ? w->cls->name : "";
  } else {
    RemoteWindow info;
    if (!RemoteInfo(hwnd, &info)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    name = info.cls;
  }
  lstrcpynA(buffer, name.c_str(), size);
  return lstrlenA(buffer);
}

// The named values have negative indexes; an index from 0 up is a byte offset into the class's
// extra bytes.
ULONG_PTR GetClassLongPtrA(HWND hwnd, int index) {
  auto w = Lookup(hwnd);
  if (!w) return 0;
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  auto& c = *w->cls;
  switch (index) {
    case GCL_STYLE: return c.style;
    case GCL_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCL_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCL_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCL_HMODULE: return reinterpret_cast<ULONG_PTR>(c.instance);
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.wndExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c.clsExtra);
    case GCL_MENUNAME: return reinterpret_cast<ULONG_PTR>(c.menuNameRaw);
    case GCW_ATOM: return c.atom;
  }
  // The whole value must fit: with 16 extra bytes and an 8-byte value, 8 is the last good index.
  if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= c.extra.size()) {
    LONG_PTR v;
    memcpy(&v, c.extra.data() + index, sizeof v);
    return static_cast<ULONG_PTR>(v);
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  auto w = Lookup(hwnd);
  if (!w) return 0;
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  // Takes the lock a second time, which works because it is recursive.
  ULONG_PTR old = GetClassLongPtrA(hwnd, index);
  auto& c = *w->cls;
  switch (index) {
    case GCL_STYLE: c.style = static_cast<UINT>(value); return old;
    // Windows copy the procedure when they are created, so this reaches later windows and not
    // those that exist.
    case GCL_WNDPROC: c.proc = reinterpret_cast<WNDPROC>(value); return old;
    case GCL_HBRBACKGROUND: c.background = reinterpret_cast<HBRUSH>(value); return old;
    case GCL_HCURSOR: c.cursor = reinterpret_cast<HCURSOR>(value); return old;
    case GCL_HICON: c.icon = reinterpret_cast<HICON>(value); return old;
  }
  if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= c.extra.size()) {
    memcpy(c.extra.data() + index, &value, sizeof value);
    return old;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

// Makes the record, links it, and then sends the creation messages in a fixed order:
// WM_GETMINMAXINFO for windows that have tracking limits, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE,
// WM_SIZE and WM_MOVE. The procedure can refuse the window or destroy it on the way, and null is
// then returned.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  auto cls = FindClass(className);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  // A message-only window has neither parent nor owner from here on; the flag keeps it from being
  // published or starting the listening.
  bool messageOnly = parent == HWND_MESSAGE;
  if (messageOnly) parent = nullptr;
  if (parent == GetDesktopWindow()) parent = nullptr;
  HWND owner = nullptr;
  std::shared_ptr<Window> parentWindow;
  if (parent) {
    parentWindow = FindLocal(parent);
    // The parent or owner must be a window of this process.
    if (!parentWindow) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
  } else if (style & WS_CHILD) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  if (!(style & WS_CHILD) && parent) {
    // A top-level window's "parent" is its owner: the top-level window above it.
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    HWND h = parent;
    for (int depth = 0; depth < 1024; ++depth) {
      auto it = G().windows.find(HandleValue(h));
      if (it == G().windows.end() || !it->second->parent) break;
      h = it->second->parent;
    }
    owner = h;
    parent = nullptr;
    parentWindow = nullptr;
  }
  bool overlapped = !(style & (WS_CHILD | WS_POPUP));
  // For an overlapped window a default x also replaces the y that was given; other windows keep
  // their y.
  if (x == CW_USEDEFAULT) {
    x = 0;
    y = overlapped ? 0 : y;
  }
  // A default width replaces the height too. On a screen 1920 wide, an overlapped window gets 1920
  // * 3 / 4 = 1440, and other windows get 0.
  if (width == CW_USEDEFAULT) {
    width = overlapped ? Metric(SM_CXSCREEN) * 3 / 4 : 0;
    height = overlapped ? Metric(SM_CYSCREEN) * 3 / 4 : 0;
  }
  if (y == CW_USEDEFAULT) y = 0;
  if (height == CW_USEDEFAULT) height = 0;

  auto w = std::make_shared<Window>();
  w->hwnd = NewWindowHandle();
  if (!w->hwnd) {
    SetLastError(ERROR_NO_SYSTEM_RESOURCES);
    return nullptr;
  }
  w->queue = CurrentQueue();
  w->threadId = w->queue->threadId;
  w->cls = cls;
  // WS_VISIBLE is held back until ShowWindow at the end, so the window does not count as shown
  // while its creation messages run.
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->instance = instance;
  w->id = reinterpret_cast<UINT_PTR>(menu);
  w->parent = parent;
  w->owner = owner;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    w->proc = cls->proc;
    w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
    ++cls->windows;
    G().windows[HandleValue(w->hwnd)] = w;
    // A new child goes below its siblings, a new top-level window above the others. It is linked
    // before its first message, so the procedure can already use the handle.
    LinkLocked(*w, (style & WS_CHILD) ? HWND_BOTTOM : HWND_TOP);
  }
  HWND hwnd = w->hwnd;
  if (!messageOnly) EnsureListening();

  // Carries the style as the caller gave it, with WS_VISIBLE, and names the owner where there is
  // no parent.
  CREATESTRUCTA cs{param, instance, menu, parent ? parent : owner, height, width, y, x, static_cast<LONG>(style),
                   windowName, className, exStyle};
  // The limits apply to windows with a sizing border and to overlapped ones; the procedure may
  // change them before they are used.
  if ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD))) {
    MINMAXINFO mmi{};
    mmi.ptMaxSize = {Metric(SM_CXSCREEN), Metric(SM_CYSCREEN)};
    mmi.ptMinTrackSize = {Metric(SM_CXMINTRACK), Metric(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = {Metric(SM_CXSCREEN) + 8, Metric(SM_CYSCREEN) + 8};
    Deliver(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    // std::clamp needs an upper bound not below the lower one. If the procedure sets a minimum of
    // 120 and a maximum of 100, the bound is raised to 120 and the width becomes 120.
    cs.cx = std::clamp<int>(cs.cx, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
    cs.cy = std::clamp<int>(cs.cy, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
  }
  if (cs.cx < 0) cs.cx = 0;
  if (cs.cy < 0) cs.cy = 0;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    w->rect = RECT{cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy};
  }
  if (!Deliver(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    // WM_CREATE was not sent, so WM_DESTROY is not sent either; the window hears WM_NCDESTROY
    // alone.
    FreeWindow(w);
    return nullptr;
  }
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    // From now on FindWindowExA can return the window.
    w->created = true;
  }
  RECT client = {cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy};
  Deliver(w, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    // The rectangle comes back in the parent's coordinates and is stored relative to the window's
    // corner: with the window at 100 and the client area at 104, left becomes 4. The max keeps the
    // client size from being negative.
    w->client = RECT{client.left - cs.x, client.top - cs.y, std::max(client.left, client.right) - cs.x,
                     std::max(client.top, client.bottom) - cs.y};
  }
  // Past WM_NCCREATE a refusal takes the full way out, with WM_DESTROY sent before the records go.
  if (Deliver(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    SendDestroy(w);
    FreeWindow(w);
    return nullptr;
  }
  if (!FindLocal(hwnd)) return nullptr;  // destroyed while being created
  RECT rc;
  GetClientRect(hwnd, &rc);
  // Sent even for a hidden window, so the procedure knows its size and place before it is first
  // shown.
  Deliver(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
  {
    POINT origin;
    {
      std::lock_guard<std::recursive_mutex> guard(G().lock);
      origin = {w->rect.left + w->client.left, w->rect.top + w->client.top};
    }
    Deliver(w, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  }
  NotifyParents(hwnd, WM_CREATE);
  // Looked up again, since a parent's procedure may have destroyed the window while being
  // notified.
  if (!FindLocal(hwnd)) return nullptr;
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  if (!parent && !messageOnly) PublishWindows();
  // Showing the window runs procedures once more, so the handle is tested a last time.
  return FindLocal(hwnd) ? hwnd : nullptr;
}

// The order matters: parents are notified and owned windows destroyed while this one is still
// whole, then it is hidden, gives up focus, and is taken apart by SendDestroy and FreeWindow.
BOOL DestroyWindow(HWND hwnd) {
  auto w = Lookup(hwnd);
  if (!w) return FALSE;
  // Destruction runs the window's procedure on the calling thread, so that has to be the thread
  // that owns the window.
  if (w->threadId != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    if (w->destroying) return TRUE;
  }
  NotifyParents(hwnd, WM_DESTROY);
  // Owned windows go first.
  std::vector<HWND> owned;
  {
    // Handles are gathered first, as each destruction changes the map being walked.
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    for (auto& [v, o] : G().windows)
      if (o->owner == hwnd && !o->destroying) owned.push_back(o->hwnd);
  }
  for (HWND o : owned) DestroyWindow(o);
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    // Hidden before LeaveFocus, so the choice of the next active window already sees it as gone
    // from view.
    w->style &= ~WS_VISIBLE;
  }
  LeaveFocus(w);
  SendDestroy(w);
  FreeWindow(w);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  if (!hwnd) return FALSE;
  if (hwnd == GetDesktopWindow()) return TRUE;
  if (auto w = FindLocal(hwnd)) return !w->dead;
  RemoteWindow info;
  return RemoteInfo(hwnd, &info) ? TRUE : FALSE;
}

HWND GetDesktopWindow() { return HandleOf(kDesktopHandle); }

// Climbs through windows with WS_CHILD and stops at the first without it, so ownership does not
// count as being a child.
BOOL IsChild(HWND parent, HWND hwnd) {
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  auto it = G().windows.find(HandleValue(hwnd));
  if (it == G().windows.end() || !parent) return FALSE;
  for (int depth = 0; depth < 1024 && it != G().windows.end(); ++depth) {
    if (!(it->second->style & WS_CHILD) || !it->second->parent) return FALSE;
    if (it->second->parent == parent) return TRUE;
    it = G().windows.find(HandleValue(it->second->parent));
  }
  return FALSE;
}

HWND GetParent(HWND hwnd) {
  auto w = Lookup(hwnd);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  return (w->style & WS_CHILD) ? w->parent : w->owner;
}

HWND SetParent(HWND child, HWND newParent) {
  auto w = Lookup(child);
  if (!w) return nullptr;
  if (newParent == GetDesktopWindow()) newParent = nullptr;
  if (newParent && !Lookup(newParent)) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  // A window put below itself would turn the chain of parents into a ring.
  if (newParent && InSubtreeLocked(child, newParent)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HWND old = w->parent;
  // UnlinkLocked finds the list through the old parent, so it has to run before the field changes.
  UnlinkLocked(*w);
  w->parent = newParent;
  LinkLocked(*w, HWND_TOP);
  // Published when the window enters or leaves the top level; a move between two parents leaves
  // that list as it was.
  if (!old != !newParent) PublishWindows();
  return old ? old : GetDesktopWindow();
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  auto w = Lookup(hwnd);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  // GA_PARENT looks at the parent alone and gives the desktop for a top-level window.
  if (flags == GA_PARENT) return w->parent ? w->parent : GetDesktopWindow();
  HWND h = hwnd;
  for (int depth = 0; depth < 1024; ++depth) {
    auto it = G().windows.find(HandleValue(h));
    if (it == G().windows.end()) break;
    HWND up = it->second->parent;
    // With GA_ROOTOWNER the climb goes on from a top-level window to its owner, so a control in an
    // owned dialog leads to the dialog's owner.
    if (!up && flags == GA_ROOTOWNER) up = it->second->owner;
    if (!up) break;
    h = up;
  }
  return h;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  auto w = Lookup(hwnd);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (cmd == GW_OWNER) return w->owner;
  // The remaining commands move along the sibling list, where the top of the order comes first;
  // next therefore means further down.
  auto& list = SiblingsLocked(*w);
  auto it = std::find(list.begin(), list.end(), hwnd);
  switch (cmd) {
    case GW_HWNDFIRST: return list.empty() ? nullptr : list.front();
    case GW_HWNDLAST: return list.empty() ? nullptr : list.back();
    case GW_HWNDNEXT: return it == list.end() || it + 1 == list.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == list.begin() || it == list.end() ? nullptr : *(it - 1);
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

HWND GetTopWindow(HWND hwnd) {
  if (!hwnd || hwnd == GetDesktopWindow()) {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    return G().topLevel.empty() ? nullptr : G().topLevel.front();
  }
  return GetWindow(hwnd, GW_CHILD);
}

// The handles are gathered under the lock and the callback runs without it, so it may create or
// destroy windows. Those destroyed before their turn are skipped.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  if (!parent || parent == GetDesktopWindow()) return EnumWindows(proc, lParam);
  std::vector<HWND> all;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    std::vector<HWND> todo;
    auto it = G().windows.find(HandleValue(parent));
    if (it == G().windows.end()) return FALSE;
    // Depth first, each child before its own children.
    std::function<void(const Window&)> walk = [&](const Window& w) {
      for (HWND c : w.children) {
        all.push_back(c);
        if (auto ci = G().windows.find(HandleValue(c)); ci != G().windows.end()) walk(*ci->second);
      }
    };
    walk(*it->second);
  }
  for (HWND h : all)
    if (FindLocal(h) && !proc(h, lParam)) return FALSE;
  return TRUE;
}

// Covers this process's top-level windows, so a thread of another process yields no calls and
// TRUE.
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> list;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    for (HWND h : G().topLevel)
      if (auto it = G().windows.find(HandleValue(h)); it != G().windows.end() && it->second->threadId == threadId)
        list.push_back(h);
  }
  for (HWND h : list)
    if (!proc(h, lParam)) return FALSE;
  return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> list;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    list = G().topLevel;
  }
  // Other processes' windows follow the local ones and are asked for after the lock is let go.
  for (auto& r : RemoteTopLevel()) list.push_back(r.hwnd);
  for (HWND h : list)
    if (!proc(h, lParam)) return FALSE;
  return TRUE;
}

namespace {

bool Matches(const std::string& cls, const std::string& title, LPCSTR className, LPCSTR windowName, ATOM atom) {
  if (className) {
    if (atom) return false;
    if (!EqualNoCase(cls, className)) return false;
  }
  return !windowName || EqualNoCase(title, windowName);
}

}  // namespace

// Goes through one level, top of the order first. Local windows are tried before those of other
// processes, and a window still short of WM_NCCREATE's end is passed over.
HWND FindWindowExA(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) {
  ATOM atom = className && IS_INTRESOURCE(className) ? static_cast<ATOM>(reinterpret_cast<uintptr_t>(className)) : 0;
  bool topLevel = !parent || parent == GetDesktopWindow();
  std::vector<std::pair<HWND, std::shared_ptr<Window>>> local;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    std::vector<HWND> list;
    if (topLevel) {
      list = G().topLevel;
    } else {
      auto it = G().windows.find(HandleValue(parent));
      if (it == G().windows.end()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
      list = it->second->children;
    }
    bool started = !childAfter;
    for (HWND h : list) {
      // Everything up to and including childAfter is skipped.
      if (!started) {
        started = h == childAfter;
        continue;
      }
      auto it = G().windows.find(HandleValue(h));
      if (it == G().windows.end() || !it->second->created) continue;
      const Window& w = *it->second;
      bool atomMatch = atom && w.cls && w.cls->atom == atom;
      if ((atomMatch && (!windowName || EqualNoCase(w.text, windowName))) ||
          (!atom && Matches(w.cls ? w.cls->name : "", w.text, className, windowName, 0)))
        return h;
    }
    // childAfter was not in the list, so there is no place to go on from.
    if (!started) return nullptr;
  }
  // Other processes are searched at top level and by text; atoms are numbered within a process and
  // mean nothing in another.
  if (!topLevel || atom) return nullptr;
  for (auto& r : RemoteTopLevel())
    if (Matches(r.cls, r.title, className, windowName, 0)) return r.hwnd;
  return nullptr;
}

// Takes the process as ready once it has a top-level window, and looks for one every 10 ms. The
// look comes before the time check, so a timeout of 0 still looks once.
DWORD WaitForInputIdle(HANDLE process, DWORD timeoutMs) {
  DWORD pid = GetProcessId(process);
  if (!pid) return WAIT_FAILED;
  DWORD start = GetTickCount();
  for (;;) {
    struct Seek {
      DWORD pid;
      bool found;
    } seek{pid, false};
    EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
          auto* s = reinterpret_cast<Seek*>(p);
          DWORD owner = 0;
          GetWindowThreadProcessId(h, &owner);
          if (owner == s->pid) s->found = true;
          // Returning FALSE ends the enumeration as soon as a window is found.
          return !s->found;
        },
        reinterpret_cast<LPARAM>(&seek));
    if (seek.found) return 0;
    DWORD code = 0;
    if (!GetExitCodeProcess(process, &code) || code != STILL_ACTIVE) return WAIT_FAILED;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives
    // 32 ms.
    if (timeoutMs != INFINITE && GetTickCount() - start >= timeoutMs) return WAIT_TIMEOUT;
    Sleep(10);
  }
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) { return FindWindowExA(nullptr, nullptr, className, windowName); }

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  if (auto w = FindLocal(hwnd)) {
    if (processId) *processId = GetCurrentProcessId();
    return w->threadId;
  }
  DWORD pid = 0, tid = 0;
  RemoteWindow info;
  if (!RemoteInfo(hwnd, &info)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  pid = info.pid;
  tid = info.tid;
  if (processId) *processId = pid;
  return tid;
}

namespace {

// The width concerns the extra bytes alone: with 8 of them, index 4 is good for a 4-byte value but
// not for an 8-byte one, as 4 + 8 is more than 8. Named values come back whole for either width.
LONG_PTR GetValue(HWND hwnd, int index, size_t width) {
  auto w = Lookup(hwnd);
  if (!w) return 0;
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
    // The cast to LONG extends the sign, so a style with the top bit set comes back negative.
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWL_USERDATA: return w->userData;
    case GWL_ID: return static_cast<LONG_PTR>(w->id);
  }
  if (index >= 0 && static_cast<size_t>(index) + width <= w->extra.size()) {
    if (width == sizeof(LONG)) {
      LONG v;
      memcpy(&v, w->extra.data() + index, sizeof v);
      return v;
    }
    LONG_PTR v;
    memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

void ChangeStyle(const std::shared_ptr<Window>& w, int index, DWORD value, DWORD* old) {
  STYLESTRUCT ss;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    *old = index == GWL_STYLE ? w->style : w->exStyle;
  }
  ss = {*old, value};
  // Sent without the lock and before the change, so the procedure can alter styleNew; what it
  // leaves there is what gets stored.
  Deliver(w, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    (index == GWL_STYLE ? w->style : w->exStyle) = ss.styleNew;
  }
  Deliver(w, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
  // The display is told of windows without a parent.
  if (!w->parent) DisplayNotice(w->hwnd);
}

LONG_PTR SetValue(HWND hwnd, int index, LONG_PTR value, size_t width) {
  auto w = Lookup(hwnd);
  if (!w) return 0;
  // Handled before the lock is taken, because ChangeStyle sends messages.
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    DWORD old;
    ChangeStyle(w, index, static_cast<DWORD>(value), &old);
    return static_cast<LONG>(old);
  }
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  LONG_PTR old = 0;
  switch (index) {
    case GWL_WNDPROC:
      // The old procedure is returned so that a caller which replaces it can pass messages on
      // through CallWindowProcA.
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWL_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWL_HWNDPARENT:
      old = reinterpret_cast<LONG_PTR>(w->owner);
      if (!(w->style & WS_CHILD)) w->owner = reinterpret_cast<HWND>(value);
      return old;
    case GWL_USERDATA:
      old = w->userData;
      w->userData = value;
      return old;
    case GWL_ID:
      old = static_cast<LONG_PTR>(w->id);
      w->id = static_cast<UINT_PTR>(value);
      return old;
  }
  if (index >= 0 && static_cast<size_t>(index) + width <= w->extra.size()) {
    // Read before the copy below overwrites it; GetValue takes the recursive lock again.
    old = GetValue(hwnd, index, width);
    if (width == sizeof(LONG)) {
      LONG v = static_cast<LONG>(value);
      memcpy(w->extra.data() + index, &v, sizeof v);
    } else {
      memcpy(w->extra.data() + index, &value, sizeof value);
    }
    return old;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

}  // namespace

LONG_PTR GetWindowLongA(HWND hwnd, int index) { return GetValue(hwnd, index, sizeof(LONG)); }
LONG_PTR SetWindowLongA(HWND hwnd, int index, LONG_PTR value) { return SetValue(hwnd, index, value, sizeof(LONG)); }
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) { return GetValue(hwnd, index, sizeof(LONG_PTR)); }
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  return SetValue(hwnd, index, value, sizeof(LONG_PTR));
}

namespace {

// A 2-byte extra value; `value` null reads, else writes. The old value, 0 on a bad index.
WORD ExtraWord(HWND hwnd, int index, const WORD* value) {
  auto w = Lookup(hwnd);
  if (!w) return 0;
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  if (index < 0 || static_cast<size_t>(index) + 2 > w->extra.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  WORD old;
  memcpy(&old, w->extra.data() + index, 2);
  if (value) memcpy(w->extra.data() + index, value, 2);
  return old;
}

}  // namespace

WORD GetWindowWord(HWND hwnd, int index) { return ExtraWord(hwnd, index, nullptr); }
WORD SetWindowWord(HWND hwnd, int index, WORD value) { return ExtraWord(hwnd, index, &value); }

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Emptied first, so the caller has an empty text even when the window is not found.
  buffer[0] = 0;
  if (FindLocal(hwnd))
    return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
  RemoteWindow info;
  if (!RemoteInfo(hwnd, &info)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // A window of another process is not sent a message; its title is the one that process
  // published.
  lstrcpynA(buffer, info.title.c_str(), size);
  return lstrlenA(buffer);
}

int GetWindowTextLengthA(HWND hwnd) {
  if (FindLocal(hwnd)) return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
  RemoteWindow info;
  if (!RemoteInfo(hwnd, &info)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(info.title.size());
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!Lookup(hwnd)) return FALSE;
  return static_cast<BOOL>(SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

int GetDlgCtrlID(HWND hwnd) {
  auto w = Lookup(hwnd);
  if (!w) return 0;
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  return (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

// Looks at direct children, top of the order first, so with equal ids the upper one is found.
HWND GetDlgItem(HWND dialog, int id) {
  auto w = Lookup(dialog);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  for (HWND c : w->children) {
    auto it = G().windows.find(HandleValue(c));
    if (it != G().windows.end() && static_cast<int>(it->second->id) == id) return c;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

namespace {

// A name given as a number becomes text: 5 is kept as "#5", and so equals the text name "#5". Null
// would count as number 0, so callers test for it first.
std::string PropKey(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return std::string("#").append(std::to_string(reinterpret_cast<uintptr_t>(name)));
  return name;
}

}  // namespace

BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data) {
  auto w = Lookup(hwnd);
  if (!w || !name) return FALSE;
  std::string key = PropKey(name);
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    bool found = false;
    for (auto& p : w->props)
      if (EqualNoCase(p.first, key)) {
        p.second = data;
        found = true;
        break;
      }
    if (!found) w->props.emplace_back(key, data);
  }
  // Other processes read a top-level window's properties (a running program is found by one).
  if (!(w->style & WS_CHILD)) PublishWindows();
  return TRUE;
}

HANDLE GetPropA(HWND hwnd, LPCSTR name) {
  auto w = FindLocal(hwnd);
  if (!name) return nullptr;
  // For a window not in this process, the value is the one its own process last published.
  if (!w) {
    HANDLE value = nullptr;
    return RemoteProp(hwnd, PropKey(name), &value) ? value : nullptr;
  }
  std::string key = PropKey(name);
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  for (auto& p : w->props)
    if (EqualNoCase(p.first, key)) return p.second;
  return nullptr;
}

// The handle goes back to the caller, and what it refers to is not freed here.
HANDLE RemovePropA(HWND hwnd, LPCSTR name) {
  auto w = FindLocal(hwnd);
  if (!w || !name) return nullptr;
  std::string key = PropKey(name);
  HANDLE h = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    for (auto it = w->props.begin(); it != w->props.end(); ++it)
      if (EqualNoCase(it->first, key)) {
        h = it->second;
        w->props.erase(it);
        break;
      }
  }
  // Published again so that other processes stop finding the property.
  if (!(w->style & WS_CHILD)) PublishWindows();
  return h;
}
