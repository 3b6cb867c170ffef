// Showing, enabling, moving and sizing windows, the update rectangle, metrics and rectangles.
#include <algorithm>

#include "display.h"
#include "state.h"
#include "win32/errors.h"
#include "win32/lasterror.h"
#include "win32/thread.h"

using namespace pel::user;

namespace {

// Headless the screen is 1024 x 768; on the display it is the X screen.
struct ScreenSize {
  int width = 1024, height = 768;
  ScreenSize() { DisplayScreenSize(&width, &height); }
};
const ScreenSize& Screen() {
  static const ScreenSize s;
  return s;
}
#define kScreenWidth (Screen().width)
#define kScreenHeight (Screen().height)

// The pointer as last reported, and the rectangle it is held in.
std::mutex g_pointerLock;
POINT g_pointer{};
bool g_clipped = false;
RECT g_clip{};

bool InSubtree(HWND root, HWND h) {
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  return InSubtreeLocked(root, h);
}

// A window that comes into view is drawn whole, frame and every shown descendant too: what they
// drew while it was hidden may have been changed or drawn over since (a parent that clips its
// children passes no invalidation on to them).
void InvalidateShown(const std::shared_ptr<Window>& w, int depth = 0) {
  MarkFrame(w);
  InvalidateRect(w->hwnd, nullptr, TRUE);
  if (depth > 64) return;
  std::vector<HWND> children;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    children = w->children;
  }
  for (HWND c : children) {
    auto child = Lookup(c);
    if (child && !child->dead && (child->style & WS_VISIBLE)) InvalidateShown(child, depth + 1);
  }
}

// Moves a point by the window's client origin, `sign` +1 into the screen, -1 out of it.
BOOL ShiftByOrigin(HWND hwnd, LPPOINT point, int sign) {
  if (!point) return FALSE;
  if (hwnd == GetDesktopWindow()) return TRUE;
  auto w = Lookup(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  POINT o = ClientOriginLocked(*w);
  point->x += sign * o.x;
  point->y += sign * o.y;
  return TRUE;
}

}  // namespace

BOOL ShowWindow(HWND hwnd, int cmd) {
  auto w = Lookup(hwnd);
  if (!w) return FALSE;
  bool wasVisible, topLevel, wasMinimized, wasMaximized;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    wasVisible = (w->style & WS_VISIBLE) != 0;
    topLevel = !w->parent;
    wasMinimized = w->minimized;
    wasMaximized = w->maximized;
    // A window minimized from the maximized state restores to it.
    if (cmd == SW_RESTORE && w->minimized && w->restoreToMaximized) cmd = SW_MAXIMIZE;
  }
  bool show = cmd != SW_HIDE;
  // The state and its rectangle first: a window shown maximized is sized before it shows.
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    // Hiding keeps the state: a maximized window hidden on its way out is still maximized.
    w->minimized = cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE ||
                   (w->minimized && cmd != SW_RESTORE && cmd != SW_SHOWNORMAL && cmd != SW_MAXIMIZE);
    w->maximized = cmd == SW_MAXIMIZE || (w->maximized && cmd != SW_RESTORE && cmd != SW_SHOWNORMAL &&
                                          cmd != SW_MINIMIZE && cmd != SW_SHOWMINIMIZED && cmd != SW_SHOWMINNOACTIVE);
    if (w->minimized) w->style |= WS_MINIMIZE; else w->style &= ~WS_MINIMIZE;
    if (w->maximized) w->style |= WS_MAXIMIZE; else w->style &= ~WS_MAXIMIZE;
  }
  PlaceForShowState(w, wasMinimized, wasMaximized);
  if (show != wasVisible) {
    Deliver(w, WM_SHOWWINDOW, show, 0);
    {
      std::lock_guard<std::recursive_mutex> guard(G().lock);
      if (show)
        w->style |= WS_VISIBLE;
      else
        w->style &= ~WS_VISIBLE;
    }
    if (show) InvalidateShown(w);
  }
  bool activate = show && topLevel && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWNA && cmd != SW_SHOWMINNOACTIVE &&
                  cmd != SW_MINIMIZE && !(w->exStyle & WS_EX_NOACTIVATE);
  if (activate) SetActiveWindow(hwnd);
  if (!show && wasVisible) {
    HWND active = GetActiveWindow();
    if (active == hwnd) SetActiveWindow(NextActiveWindow(*w));
    HWND focus = GetFocus();
    if (focus && InSubtree(hwnd, focus)) SetFocus(topLevel ? nullptr : GetParent(hwnd));
  }
  if (topLevel) DisplayNotice(hwnd);
  return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  for (int depth = 0; hwnd && depth < 1024; ++depth) {
    auto it = G().windows.find(HandleValue(hwnd));
    if (it == G().windows.end() || !(it->second->style & WS_VISIBLE)) return FALSE;
    hwnd = it->second->parent;
  }
  return TRUE;
}

BOOL IsIconic(HWND hwnd) {
  auto w = FindLocal(hwnd);
  return w && w->minimized;
}

BOOL IsZoomed(HWND hwnd) {
  auto w = FindLocal(hwnd);
  return w && w->maximized;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  auto w = Lookup(hwnd);
  if (!w) return FALSE;
  bool wasDisabled;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    wasDisabled = (w->style & WS_DISABLED) != 0;
    if (wasDisabled == !enable) return wasDisabled;
    if (enable)
      w->style &= ~WS_DISABLED;
    else
      w->style |= WS_DISABLED;
  }
  if (!enable) {
    HWND focus = GetFocus();
    if (focus && InSubtree(hwnd, focus)) SetFocus(nullptr);
    if (GetCapture() == hwnd) ReleaseCapture();
  }
  Deliver(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  auto w = FindLocal(hwnd);
  return w && !(w->style & WS_DISABLED);
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  auto w = Lookup(hwnd);
  if (!w) return FALSE;
  WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
  RECT before;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    before = w->rect;
    if (flags & SWP_NOMOVE) wp.x = before.left, wp.y = before.top;
    if (flags & SWP_NOSIZE) wp.cx = before.right - before.left, wp.cy = before.bottom - before.top;
  }
  if (!(flags & SWP_NOSENDCHANGING)) Deliver(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  if (wp.cx < 0) wp.cx = 0;
  if (wp.cy < 0) wp.cy = 0;
  bool moved = wp.x != before.left || wp.y != before.top;
  bool sized = wp.cx != before.right - before.left || wp.cy != before.bottom - before.top;
  bool shown = false, hidden = false;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    w->rect = RECT{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
    if (!(wp.flags & SWP_NOZORDER)) LinkLocked(*w, wp.hwndInsertAfter);
    if ((wp.flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) w->style |= WS_VISIBLE, shown = true;
    if ((wp.flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) w->style &= ~WS_VISIBLE, hidden = true;
  }
  if (sized || shown || (wp.flags & SWP_FRAMECHANGED)) MarkFrame(w);
  if (sized || (wp.flags & SWP_FRAMECHANGED)) {
    RECT client = {wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
    Deliver(w, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    w->client = RECT{client.left - wp.x, client.top - wp.y, std::max(client.left, client.right) - wp.x,
                     std::max(client.top, client.bottom) - wp.y};
  }
  if (!moved) wp.flags |= SWP_NOMOVE;
  if (!sized) wp.flags |= SWP_NOSIZE;
  Deliver(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  if (shown && !(flags & SWP_NOREDRAW)) {
    InvalidateShown(w);
  } else if (sized && (w->cls->style & (CS_HREDRAW | CS_VREDRAW)) && !(flags & SWP_NOREDRAW)) {
    InvalidateRect(hwnd, nullptr, TRUE);
  } else if ((moved || sized) && !(flags & SWP_NOREDRAW) && IsWindowVisible(hwnd)) {
    // Windows share their top-level window's surface and nothing carries their pixels along:
    // a moved child is drawn again whole, a grown window where it grew, and the parent where
    // the child no longer lies.
    const bool child = w->parent && (w->style & WS_CHILD);
    if (moved && child) {
      InvalidateRect(hwnd, nullptr, TRUE);
    } else if (sized) {
      RECT c{};
      GetClientRect(hwnd, &c);
      const LONG oldW = before.right - before.left, oldH = before.bottom - before.top;
      const LONG dw = wp.cx - oldW, dh = wp.cy - oldH;
      if (dw > 0) {
        RECT strip{std::max<LONG>(0, c.right - dw), 0, c.right, c.bottom};
        InvalidateRect(hwnd, &strip, TRUE);
      }
      if (dh > 0) {
        RECT strip{0, std::max<LONG>(0, c.bottom - dh), c.right, c.bottom};
        InvalidateRect(hwnd, &strip, TRUE);
      }
    }
    const bool shrank = wp.cx < before.right - before.left || wp.cy < before.bottom - before.top;
    if (child && (moved || shrank)) {
      RECT old = before;  // in the parent's client coordinates, as the rectangle is kept
      InvalidateRect(w->parent, &old, TRUE);
    }
  }
  if (shown && !(flags & SWP_NOACTIVATE) && !w->parent) SetActiveWindow(hwnd);
  if (hidden && GetActiveWindow() == hwnd) SetActiveWindow(nullptr);
  if (!w->parent) DisplayNotice(hwnd);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  if (!rect) return FALSE;
  if (hwnd == GetDesktopWindow()) return SetRect(rect, 0, 0, kScreenWidth, kScreenHeight);
  auto w = Lookup(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  POINT origin = ClientOriginLocked(*w);
  origin.x -= w->client.left;
  origin.y -= w->client.top;
  *rect = RECT{origin.x, origin.y, origin.x + (w->rect.right - w->rect.left), origin.y + (w->rect.bottom - w->rect.top)};
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  if (!rect) return FALSE;
  if (hwnd == GetDesktopWindow()) return SetRect(rect, 0, 0, kScreenWidth, kScreenHeight);
  auto w = Lookup(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) { return ShiftByOrigin(hwnd, point, 1); }

BOOL ScreenToClient(HWND hwnd, LPPOINT point) { return ShiftByOrigin(hwnd, point, -1); }

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  POINT a{0, 0}, b{0, 0};
  if (from && !ClientToScreen(from, &a)) return 0;
  if (to && !ClientToScreen(to, &b)) return 0;
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) points[i].x += dx, points[i].y += dy;
  return MAKELONG(dx, dy);
}

namespace {

// The children of `parent` under a screen point, topmost first: shown and enabled ones only.
std::vector<HWND> ChildrenAt(HWND parent, POINT screen) {
  std::vector<HWND> under;
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  auto it = G().windows.find(HandleValue(parent));
  if (it == G().windows.end()) return under;
  for (HWND c : it->second->children) {
    auto ci = G().windows.find(HandleValue(c));
    if (ci == G().windows.end()) continue;
    const Window& cw = *ci->second;
    if (!(cw.style & WS_VISIBLE) || (cw.style & WS_DISABLED)) continue;
    POINT o = ClientOriginLocked(cw);
    RECT r{o.x - cw.client.left, o.y - cw.client.top, o.x - cw.client.left + (cw.rect.right - cw.rect.left),
           o.y - cw.client.top + (cw.rect.bottom - cw.rect.top)};
    if (PtInRect(&r, screen)) under.push_back(c);
  }
  return under;
}

bool InClient(HWND hwnd, POINT screen) {
  RECT c;
  if (!GetClientRect(hwnd, &c)) return false;
  POINT p = screen;
  ScreenToClient(hwnd, &p);
  return PtInRect(&c, p);
}

// The deepest window under the point within `hwnd` (itself when no child takes it), as the
// system routes the pointer: siblings are tried topmost first, and one answering
// HTTRANSPARENT (a group box, a plain label) lets the point through to the next one below it.
// `hit` gets the answer of the window found.
HWND DeepestAt(HWND hwnd, POINT screen, LRESULT* hit, int depth = 0) {
  *hit = SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
  if ((*hit == HTTRANSPARENT && depth > 0) || depth > 64 || !InClient(hwnd, screen)) return hwnd;
  for (HWND c : ChildrenAt(hwnd, screen)) {
    LRESULT inner;
    HWND found = DeepestAt(c, screen, &inner, depth + 1);
    if (inner == HTTRANSPARENT) continue;
    *hit = inner;
    return found;
  }
  return hwnd;
}

// The top-level window under the point and the deepest window in it, with its hit-test code;
// null when no window of this process takes the point.
HWND PointTarget(POINT point, LRESULT* hit) {
  std::vector<HWND> top;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    top = G().topLevel;
  }
  // A top-level window is the point's window even when it answers HTTRANSPARENT (a pop-up
  // label): only its children let the point through to one another.
  for (HWND h : top) {
    RECT r;
    if (IsWindowVisible(h) && GetWindowRect(h, &r) && PtInRect(&r, point)) return DeepestAt(h, point, hit);
  }
  *hit = HTNOWHERE;
  return nullptr;
}

}  // namespace

HWND WindowFromPoint(POINT point) {
  LRESULT hit;
  return PointTarget(point, &hit);
}

namespace {
// The window holding the pointer: the caller's capture, else (the display's thread reporting)
// the capture of the foreground window's thread, as the system routes the pointer.
HWND PointerCapture() {
  if (HWND own = GetCapture()) return own;
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  auto it = G().foreground ? G().windows.find(HandleValue(G().foreground)) : G().windows.end();
  return it != G().windows.end() ? it->second->queue->capture : nullptr;
}
}  // namespace

LRESULT pel::user::MouseInput(UINT msg, POINT screen, WPARAM keys) {
  if ((msg < WM_MOUSEMOVE || msg > WM_MBUTTONDBLCLK) && msg != WM_MOUSEWHEEL) return HTNOWHERE;
  {
    std::lock_guard<std::mutex> guard(g_pointerLock);
    if (g_clipped) {
      screen.x = std::clamp<LONG>(screen.x, g_clip.left, g_clip.right - 1);
      screen.y = std::clamp<LONG>(screen.y, g_clip.top, g_clip.bottom - 1);
    }
    g_pointer = screen;
  }
  if (msg == WM_MOUSEWHEEL) {
    // The wheel turns what has the keys; DefWindowProc hands it up to the parents.
    HWND target = nullptr;
    {
      std::lock_guard<std::recursive_mutex> guard(G().lock);
      auto it = G().foreground ? G().windows.find(HandleValue(G().foreground)) : G().windows.end();
      if (it != G().windows.end()) target = it->second->queue->focus ? it->second->queue->focus : G().foreground;
    }
    if (!target) target = WindowFromPoint(screen);
    if (!target) return HTNOWHERE;
    PostMessageA(target, msg, keys, MAKELPARAM(screen.x, screen.y));
    return HTCLIENT;
  }
  HWND target = PointerCapture();
  const bool captured = target != nullptr;
  LRESULT hit = HTCLIENT;
  if (!target) {
    target = PointTarget(screen, &hit);
    if (!target || hit == HTNOWHERE || hit == HTERROR || hit == HTTRANSPARENT) return HTNOWHERE;
  }
  // On the display the window under the pointer picks its shape (headless nothing is shown).
  if (msg == WM_MOUSEMOVE && !captured && DisplayConnected())
    SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, msg));
  if (msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK) {
    auto w = FindLocal(target);
    if (w && !(w->cls->style & CS_DBLCLKS)) msg -= 2;
  }
  if (hit == HTCLIENT) {
    POINT p = screen;
    ScreenToClient(target, &p);
    PostMessageA(target, msg, keys, MAKELPARAM(p.x, p.y));
  } else {
    PostMessageA(target, msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y));
  }
  return hit;
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  std::lock_guard<std::mutex> guard(g_pointerLock);
  *point = g_pointer;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  POINT p{x, y};
  {
    std::lock_guard<std::mutex> guard(g_pointerLock);
    if (g_clipped) {
      p.x = std::clamp<LONG>(p.x, g_clip.left, g_clip.right - 1);
      p.y = std::clamp<LONG>(p.y, g_clip.top, g_clip.bottom - 1);
    }
    g_pointer = p;
  }
  DisplayWarpPointer(p);
  return TRUE;
}

BOOL ClipCursor(const RECT* rect) {
  RECT r{};
  {
    std::lock_guard<std::mutex> guard(g_pointerLock);
    g_clipped = false;
    if (rect) {
      // Held within the screen; an empty rectangle holds the pointer at its corner.
      r = {std::max<LONG>(rect->left, 0), std::max<LONG>(rect->top, 0), std::min<LONG>(rect->right, kScreenWidth),
           std::min<LONG>(rect->bottom, kScreenHeight)};
      if (r.right <= r.left) r.right = r.left + 1;
      if (r.bottom <= r.top) r.bottom = r.top + 1;
      g_clip = r;
      g_clipped = true;
      g_pointer.x = std::clamp<LONG>(g_pointer.x, r.left, r.right - 1);
      g_pointer.y = std::clamp<LONG>(g_pointer.y, r.top, r.bottom - 1);
    }
  }
  DisplayClipPointer(rect ? &r : nullptr);
  return TRUE;
}

BOOL GetClipCursor(LPRECT rect) {
  if (!rect) return FALSE;
  std::lock_guard<std::mutex> guard(g_pointerLock);
  *rect = g_clipped ? g_clip : RECT{0, 0, kScreenWidth, kScreenHeight};
  return TRUE;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) {
  auto w = Lookup(parent);
  if (!w) return nullptr;
  RECT client;
  GetClientRect(parent, &client);
  if (!PtInRect(&client, point)) return nullptr;
  std::vector<HWND> children;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    children = w->children;
  }
  for (HWND c : children) {
    auto cw = FindLocal(c);
    if (!cw) continue;
    RECT r;
    {
      std::lock_guard<std::recursive_mutex> guard(G().lock);
      r = cw->rect;
    }
    if (PtInRect(&r, point)) return c;
  }
  return parent;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (!hwnd) return TRUE;
  auto w = Lookup(hwnd);
  if (!w) return FALSE;
  // Children share their parent's surface: a parent that does not clip them paints over them,
  // so the part of each child under the area is due again (its frame included).
  std::vector<std::pair<HWND, RECT>> covered;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    RECT client{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    RECT add = client;
    if (rect && !IntersectRect(&add, rect, &client)) return TRUE;
    if (IsRectEmpty(&add) && !rect) add = client;
    if (w->needsPaint)
      UnionRect(&w->update, &w->update, &add);
    else
      w->update = add;
    w->needsPaint = true;
    w->eraseBackground |= erase != FALSE;
    if (!(w->style & WS_CLIPCHILDREN)) {
      for (HWND c : w->children) {
        auto child = Lookup(c);
        RECT under;
        if (!child || child->dead || !(child->style & WS_VISIBLE) || !IntersectRect(&under, &add, &child->rect)) continue;
        const RECT& cr = child->rect;
        OffsetRect(&under, -cr.left - child->client.left, -cr.top - child->client.top);
        const RECT inside{0, 0, child->client.right - child->client.left, child->client.bottom - child->client.top};
        if (under.left < 0 || under.top < 0 || under.right > inside.right || under.bottom > inside.bottom) MarkFrame(child);
        covered.push_back({c, under});
      }
    }
  }
  for (const auto& [c, under] : covered) InvalidateRect(c, &under, erase);
  w->queue->Wake();
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  auto w = Lookup(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  RECT both;
  if (!rect || (IntersectRect(&both, rect, &w->update) && EqualRect(&both, &w->update))) {
    w->needsPaint = false;
    w->eraseBackground = false;
    SetRectEmpty(&w->update);
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
  auto w = Lookup(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  if (rect) *rect = w->needsPaint ? w->update : RECT{};
  return w->needsPaint;
}

void pel::user::MarkFrame(const std::shared_ptr<Window>& w) {
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    if (w->dead) return;
    w->needsFramePaint = true;
  }
  w->queue->Wake();
}

void pel::user::PaintFrameIfDue(const std::shared_ptr<Window>& w) {
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    if (!w->needsFramePaint || w->dead || !(w->style & WS_VISIBLE)) return;
    w->needsFramePaint = false;
  }
  Deliver(w, WM_NCPAINT, 1, 0);  // 1: the whole frame
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
  if (!hwnd) hwnd = GetDesktopWindow();
  if (hwnd == GetDesktopWindow()) return TRUE;
  auto w = Lookup(hwnd);
  if (!w) return FALSE;
  const RECT* area = region ? nullptr : rect;
  if (flags & RDW_INVALIDATE) {
    InvalidateRect(hwnd, area, (flags & RDW_ERASE) ? TRUE : FALSE);
    if (flags & RDW_FRAME) MarkFrame(w);
  } else if (flags & RDW_VALIDATE) {
    ValidateRect(hwnd, area);
    if (flags & RDW_NOFRAME) {
      std::lock_guard<std::recursive_mutex> guard(G().lock);
      w->needsFramePaint = false;
    }
  }
  if (flags & RDW_ALLCHILDREN) {
    std::vector<HWND> children;
    {
      std::lock_guard<std::recursive_mutex> guard(G().lock);
      children = w->children;
    }
    for (HWND c : children) RedrawWindow(c, nullptr, nullptr, flags & ~RDW_UPDATENOW);
  }
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow(hwnd);
  return TRUE;
}

bool pel::user::UpdatesLockedLocked(HWND h) {
  Globals& g = G();
  if (!g.updateLocked) return false;
  auto locked = FindLocal(g.updateLocked);
  if (!locked || locked->dead) {
    g.updateLocked = nullptr;
    return false;
  }
  return InSubtreeLocked(g.updateLocked, h);
}

BOOL LockWindowUpdate(HWND hwnd) {
  HWND unlocked = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    UpdatesLockedLocked(nullptr);  // forgets a destroyed window
    if (hwnd) {
      auto w = Lookup(hwnd);
      if (!w || w->dead || G().updateLocked) return FALSE;
      G().updateLocked = hwnd;
      return TRUE;
    }
    unlocked = G().updateLocked;
    G().updateLocked = nullptr;
  }
  if (!unlocked) return FALSE;
  // What was drawn meanwhile is not known: all of it is due again.
  RedrawWindow(unlocked, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  auto w = Lookup(hwnd);
  if (!w) return FALSE;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    if (UpdatesLockedLocked(hwnd)) return TRUE;
  }
  if (!w->needsPaint) PaintFrameIfDue(w);
  if (w->needsPaint) Deliver(w, WM_PAINT, 0, 0);
  std::vector<HWND> children;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    children = w->children;
  }
  for (HWND c : children)
    if (IsWindowVisible(c)) UpdateWindow(c);
  return TRUE;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: case SM_CXFULLSCREEN: case SM_CXMAXIMIZED: return kScreenWidth;
    case SM_CYSCREEN: case SM_CYMAXIMIZED: return kScreenHeight;
    case SM_CYFULLSCREEN: return kScreenHeight - 19;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return 16;
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYMENU: return 19;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_DBCSENABLED: return 1;
    case SM_CMONITORS: return 1;
  }
  return 0;
}

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}
BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }
BOOL CopyRect(LPRECT dest, const RECT* source) {
  if (!dest || !source) return FALSE;
  *dest = *source;
  return TRUE;
}
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx, r->right += dx, r->top += dy, r->bottom += dy;
  return TRUE;
}
BOOL InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx, r->right += dx, r->top -= dy, r->bottom += dy;
  return TRUE;
}
BOOL IntersectRect(LPRECT dest, const RECT* a, const RECT* b) {
  if (!dest || !a || !b) return FALSE;
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(a) || IsRectEmpty(b) || IsRectEmpty(&r)) {
    SetRectEmpty(dest);
    return FALSE;
  }
  *dest = r;
  return TRUE;
}
BOOL UnionRect(LPRECT dest, const RECT* a, const RECT* b) {
  if (!dest || !a || !b) return FALSE;
  if (IsRectEmpty(a)) {
    *dest = *b;
  } else if (IsRectEmpty(b)) {
    *dest = *a;
  } else {
    *dest = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                 std::max(a->bottom, b->bottom)};
  }
  return !IsRectEmpty(dest);
}
BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
