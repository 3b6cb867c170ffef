// Window placement, context help ids, F1 as WM_HELP and the message filter.
#include "user/placement.h"

#include <cstdint>

namespace {
constexpr char kHelpIdProp[] = "PelContextHelpId";
}  // namespace

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* p) {
  if (!p || !IsWindow(hwnd)) return FALSE;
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
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* p) {
  if (!p || p->length != sizeof(WINDOWPLACEMENT) || !IsWindow(hwnd)) return FALSE;
  const RECT& r = p->rcNormalPosition;
  SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(hwnd, static_cast<int>(p->showCmd));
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
