// Window placement, context help ids, F1 as WM_HELP and the message filter.
#include "user/placement.h"

#include <cstdint>

#include "state.h"

using pel::user::FindLocal;
using pel::user::G;
using pel::user::Window;

namespace {
constexpr char kHelpIdProp[] = "PelContextHelpId";
}  // namespace

namespace {
// The rectangle a maximized window covers: the work area (the parent's client area for a
// child) grown by the sizing frame, from the maximized position when one was set.
RECT MaximizedRect(HWND hwnd, POINT position) {
  const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  HWND parent = (style & WS_CHILD) ? GetParent(hwnd) : nullptr;
  RECT area{};
  if (parent)
    GetClientRect(parent, &area);
  else if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0))
    area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  const int fx = (style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME) : 0;
  const int fy = (style & WS_THICKFRAME) ? GetSystemMetrics(SM_CYFRAME) : 0;
  RECT r{area.left - fx, area.top - fy, area.right + fx, area.bottom + fy};
  if (position.x != -1 || position.y != -1) OffsetRect(&r, position.x - r.left, position.y - r.top);
  return r;
}

void MoveTo(HWND hwnd, const RECT& r) {
  SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}
}  // namespace

namespace pel::user {
void PlaceForShowState(const std::shared_ptr<Window>& w, bool wasMinimized, bool wasMaximized) {
  HWND hwnd;
  POINT maxPosition;
  bool nowMinimized, nowMaximized;
  RECT normal;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    hwnd = w->hwnd;
    maxPosition = w->maxPosition;
    nowMinimized = w->minimized;
    nowMaximized = w->maximized;
    const bool wasNormal = !wasMinimized && !wasMaximized;
    if (wasNormal && (nowMinimized || nowMaximized)) {
      w->normalRect = w->rect;
      w->haveNormal = true;
    }
    if (nowMinimized && wasMaximized) w->restoreToMaximized = true;
    if (!nowMinimized) w->restoreToMaximized = false;
    normal = w->normalRect;
  }
  if (nowMaximized && !wasMaximized) {
    MoveTo(hwnd, MaximizedRect(hwnd, maxPosition));
  } else if (!nowMinimized && !nowMaximized && (wasMinimized || wasMaximized)) {
    bool have;
    {
      std::lock_guard<std::recursive_mutex> guard(G().lock);
      have = w->haveNormal;
      w->haveNormal = false;
    }
    if (have) MoveTo(hwnd, normal);
  }
}
}  // namespace pel::user

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* p) {
  if (!p || !IsWindow(hwnd)) return FALSE;
  auto w = FindLocal(hwnd);
  RECT r;
  GetWindowRect(hwnd, &r);
  HWND parent = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
  if (parent) {
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(parent, &a);
    ScreenToClient(parent, &b);
    r = RECT{a.x, a.y, b.x, b.y};
  }
  p->length = sizeof(WINDOWPLACEMENT);
  p->flags = 0;
  // By the window's own state: a shown child of a hidden parent is still shown normally.
  p->showCmd = IsIconic(hwnd) ? SW_SHOWMINIMIZED : IsZoomed(hwnd) ? SW_SHOWMAXIMIZED
               : (GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE) ? SW_SHOWNORMAL : SW_HIDE;
  p->ptMinPosition = POINT{-1, -1};
  p->ptMaxPosition = POINT{-1, -1};
  p->rcNormalPosition = r;
  if (w) {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    // Minimized or maximized: the rectangle the window restores to.
    if ((w->minimized || w->maximized) && w->haveNormal) p->rcNormalPosition = w->normalRect;
    if (w->minimized && w->restoreToMaximized) p->flags |= WPF_RESTORETOMAXIMIZED;
    p->ptMinPosition = w->minPosition;
    p->ptMaxPosition = w->maxPosition;
  }
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* p) {
  if (!p || p->length != sizeof(WINDOWPLACEMENT) || !IsWindow(hwnd)) return FALSE;
  auto w = FindLocal(hwnd);
  if (!w) return FALSE;
  const RECT& r = p->rcNormalPosition;
  bool normalNow;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    if (p->flags & WPF_SETMINPOSITION) w->minPosition = p->ptMinPosition;
    w->maxPosition = p->ptMaxPosition;
    normalNow = !w->minimized && !w->maximized;
    if (!normalNow) {
      w->normalRect = r;
      w->haveNormal = true;
    }
  }
  // A window in its normal state takes the rectangle now; otherwise it takes it on restoring.
  if (normalNow) MoveTo(hwnd, r);
  const int cmd = static_cast<int>(p->showCmd);
  const bool toMinimized = cmd == SW_SHOWMINIMIZED || cmd == SW_MINIMIZE || cmd == SW_SHOWMINNOACTIVE;
  const bool wasMaximized = IsZoomed(hwnd) != FALSE;
  ShowWindow(hwnd, cmd);
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    if (toMinimized) w->restoreToMaximized = (p->flags & WPF_RESTORETOMAXIMIZED) != 0;
  }
  // Already maximized: a new maximized position applies at once.
  if (wasMaximized && IsZoomed(hwnd)) MoveTo(hwnd, MaximizedRect(hwnd, p->ptMaxPosition));
  return TRUE;
}

BOOL SetWindowContextHelpId(HWND hwnd, DWORD id) {
  if (!IsWindow(hwnd)) return FALSE;
  if (!id) {
    RemovePropA(hwnd, kHelpIdProp);
    return TRUE;
  }
  return SetPropA(hwnd, kHelpIdProp, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(id)));
}

DWORD GetWindowContextHelpId(HWND hwnd) {
  return static_cast<DWORD>(reinterpret_cast<uintptr_t>(GetPropA(hwnd, kHelpIdProp)));
}

BOOL CallMsgFilterA(LPMSG, int) { return FALSE; }

namespace pel::user {
// DefWindowProc's part: F1 becomes WM_HELP for the window, and WM_HELP climbs to the parent of
// a child window or the owner of a top-level one.
bool DefaultHelp(HWND hwnd, UINT msg, LPARAM lParam, LRESULT* result) {
  if (msg == WM_KEYF1) {
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = GetDlgCtrlID(hwnd);
    info.hItemHandle = hwnd;
    info.dwContextId = GetWindowContextHelpId(hwnd);
    *result = SendMessageA(hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    return true;
  }
  if (msg == WM_HELP) {
    HWND up = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : GetWindow(hwnd, GW_OWNER);
    *result = up ? SendMessageA(up, WM_HELP, 0, lParam) : 0;
    return true;
  }
  return false;
}
}  // namespace pel::user
