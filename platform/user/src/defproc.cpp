// The default window procedure.
#include <algorithm>
#include <cstring>

#include "display.h"
#include "state.h"
#include "user/placement.h"
#include "user/cursorhook.h"
#include "win32/strings.h"

using namespace pel::user;

namespace {

// The outer frame's thickness (a sizing frame, a dialog frame, a border).
int OuterFrame(const Window& w) {
  if (w.style & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
  if ((w.style & WS_DLGFRAME) || (w.exStyle & WS_EX_DLGMODALFRAME)) return GetSystemMetrics(SM_CXDLGFRAME);
  if (w.style & WS_BORDER) return GetSystemMetrics(SM_CXBORDER);
  return 0;
}

// The client area inside a window rectangle, by the window's frame styles.
void ClientInside(const Window& w, RECT* r) {
  int frame = OuterFrame(w);
  if (w.exStyle & WS_EX_CLIENTEDGE) frame += GetSystemMetrics(SM_CXEDGE);
  if (w.exStyle & WS_EX_STATICEDGE) frame += GetSystemMetrics(SM_CXBORDER);
  InflateRect(r, -frame, -frame);
  if ((w.style & WS_CAPTION) == WS_CAPTION) r->top += GetSystemMetrics(SM_CYCAPTION);
  if (!(w.style & WS_CHILD) && w.id) r->top += GetSystemMetrics(SM_CYMENU);
  if (w.style & WS_VSCROLL) r->right -= GetSystemMetrics(SM_CXVSCROLL);
  if (w.style & WS_HSCROLL) r->bottom -= GetSystemMetrics(SM_CYHSCROLL);
  if (r->right < r->left) r->right = r->left;
  if (r->bottom < r->top) r->bottom = r->top;
}

constexpr WPARAM kAltKey = 0x12, kF10Key = 0x79, kAppsKey = 0x5D;
thread_local bool t_altAlone = false;  // Alt went down and nothing else came since

int HitTest(const std::shared_ptr<Window>& w, POINT screen) {
  RECT win;
  if (!GetWindowRect(w->hwnd, &win) || !PtInRect(&win, screen)) return HTNOWHERE;
  POINT p{screen.x - win.left, screen.y - win.top};
  NonClientRects nc;
  if (!GetNonClientRects(w->hwnd, &nc)) return HTNOWHERE;
  RECT client;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    client = w->client;
  }
  if (PtInRect(&client, p)) return HTCLIENT;
  if (PtInRect(&nc.menu, p)) return HTMENU;
  if (PtInRect(&nc.vscroll, p)) return HTVSCROLL;
  if (PtInRect(&nc.hscroll, p)) return HTHSCROLL;
  if (PtInRect(&nc.corner, p)) return (w->style & WS_THICKFRAME) ? HTGROWBOX : HTNOWHERE;
  if (PtInRect(&nc.caption, p)) return HTCAPTION;
  return HTBORDER;
}

void StoreText(const std::shared_ptr<Window>& w, LPCSTR text) {
  bool topLevel;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    w->text = text ? text : "";
    topLevel = !w->parent;
  }
  if (topLevel && w->created) {
    PublishWindows();
    DisplayNotice(w->hwnd);
  }
}

}  // namespace

namespace pel::user {

bool GetNonClientRects(HWND hwnd, NonClientRects* out) {
  auto w = FindLocal(hwnd);
  if (!w || !out) return false;
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  *out = NonClientRects{};
  // Around the client area as the default frame calculation leaves it: the bars beside and
  // below it, the menu bar above both, the caption above the menu bar.
  const RECT c = w->client;
  const int vs = (w->style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
  const int hs = (w->style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0;
  if (vs) out->vscroll = RECT{c.right, c.top, c.right + vs, c.bottom};
  if (hs) out->hscroll = RECT{c.left, c.bottom, c.right, c.bottom + hs};
  if (vs && hs) out->corner = RECT{c.right, c.bottom, c.right + vs, c.bottom + hs};
  int top = c.top;
  if (!(w->style & WS_CHILD) && w->id) {
    out->menu = RECT{c.left, top - GetSystemMetrics(SM_CYMENU), c.right + vs, top};
    top = out->menu.top;
  }
  if ((w->style & WS_CAPTION) == WS_CAPTION)
    out->caption = RECT{c.left, top - GetSystemMetrics(SM_CYCAPTION), c.right + vs, top};
  return true;
}

bool ManagedArea(HWND hwnd, RECT* screen) {
  auto w = FindLocal(hwnd);
  if (!w || !screen) return false;
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  const int frame = OuterFrame(*w);
  const int caption = (w->style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
  *screen = w->rect;  // a top-level window's rectangle is on the screen
  InflateRect(screen, -frame, -frame);
  screen->top = std::min(screen->top + caption, screen->bottom);
  if (screen->right < screen->left) screen->right = screen->left;
  return true;
}

NonClientHandler g_nonClientHandler = nullptr;
void SetNonClientHandler(NonClientHandler handler) { g_nonClientHandler = handler; }

void PaintFrameIfDue(HWND hwnd) {
  if (auto w = FindLocal(hwnd)) PaintFrameIfDue(w);
}

EraseHandler g_eraseHandler = nullptr;
DefaultPaintHandler g_defaultPaintHandler = nullptr;
void SetDefaultPaintHandler(DefaultPaintHandler handler) { g_defaultPaintHandler = handler; }
void SetEraseHandler(EraseHandler handler) { g_eraseHandler = handler; }
MenuKeyHandler g_menuKeyHandler = nullptr;
void SetMenuKeyHandler(MenuKeyHandler handler) { g_menuKeyHandler = handler; }
ClassCursorHandler g_classCursorHandler = nullptr;
void SetClassCursorHandler(ClassCursorHandler handler) { g_classCursorHandler = handler; }
ImeCompositionHandler g_imeCompositionHandler = nullptr;
void SetImeCompositionHandler(ImeCompositionHandler handler) { g_imeCompositionHandler = handler; }
bool TakeEraseFlag(HWND hwnd) {
  auto w = FindLocal(hwnd);
  if (!w) return false;
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  bool erase = w->eraseBackground;
  w->eraseBackground = false;
  return erase;
}
}  // namespace pel::user

namespace pel::user {
bool DefaultHelp(HWND hwnd, UINT msg, LPARAM lParam, LRESULT* result);  // placement.cpp
}  // namespace pel::user

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = FindLocal(hwnd);
  if (!w) return 0;
  if (LRESULT help; (msg == WM_KEYF1 || msg == WM_HELP) && pel::user::DefaultHelp(hwnd, msg, lParam, &help)) return help;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) StoreText(w, cs->lpszName);
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      if (!lParam) return 0;
      RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
      std::lock_guard<std::recursive_mutex> guard(G().lock);
      ClientInside(*w, r);
      return 0;
    }
    case WM_NCHITTEST:
      return HitTest(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCPAINT:
    case WM_NCMOUSEMOVE:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONUP:
    case WM_NCMBUTTONDBLCLK: {
      LRESULT result = 0;
      if (pel::user::g_nonClientHandler && pel::user::g_nonClientHandler(hwnd, msg, wParam, lParam, &result))
        return result;
      if (msg == WM_NCRBUTTONUP) SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), lParam);
      return 0;
    }
    case WM_RBUTTONUP: {
      // A right click asks for the context menu, at the pointer's screen position.
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(hwnd, &p);
      SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(p.x, p.y));
      return 0;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // The context-menu key: -1, -1 says the keyboard asked, so the menu goes by the selection.
      if (wParam == kAppsKey) SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), static_cast<LPARAM>(-1));
      if (wParam == kAltKey && t_altAlone) {
        t_altAlone = false;
        if (pel::user::g_menuKeyHandler) pel::user::g_menuKeyHandler(hwnd, 0);
      }
      return 0;
    case WM_SETTEXT:
      StoreText(w, reinterpret_cast<LPCSTR>(lParam));
      return TRUE;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<LPSTR>(lParam);
      if (!buffer || wParam == 0) return 0;
      std::string text;
      {
        std::lock_guard<std::recursive_mutex> guard(G().lock);
        text = w->text;
      }
      lstrcpynA(buffer, text.c_str(), static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFF)));
      return lstrlenA(buffer);
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard<std::recursive_mutex> guard(G().lock);
      return static_cast<LRESULT>(w->text.size());
    }
    case WM_IME_COMPOSITION:
      if (pel::user::g_imeCompositionHandler) pel::user::g_imeCompositionHandler(hwnd, wParam, lParam);
      return 0;
    case WM_IME_CHAR:
      // A double-byte character reaches an ANSI window as its lead byte, then its trail byte.
      if (wParam > 0xFF) SendMessageA(hwnd, WM_CHAR, (wParam >> 8) & 0xFF, lParam);
      SendMessageA(hwnd, WM_CHAR, wParam & 0xFF, lParam);
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCHAR:
      t_altAlone = false;
      if (pel::user::g_menuKeyHandler) pel::user::g_menuKeyHandler(hwnd, wParam);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt down, not repeating, may become the bar's key; any other key on the way spoils it.
      if (wParam == kAltKey) {
        if (!(lParam & (1 << 30))) t_altAlone = true;
        return 0;
      }
      t_altAlone = false;
      if (wParam == kF10Key && pel::user::g_menuKeyHandler) pel::user::g_menuKeyHandler(hwnd, 0);
      return 0;
    case WM_KEYDOWN:
    case WM_CHAR:
      t_altAlone = false;
      return 0;
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
      // A list box that wants its keys does the usual thing with one nobody took.
      return -1;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(hwnd, WM_CLOSE, 0, 0);
      if ((wParam & 0xFFF0) == SC_MINIMIZE) ShowWindow(hwnd, SW_MINIMIZE);
      if ((wParam & 0xFFF0) == SC_MAXIMIZE) ShowWindow(hwnd, SW_MAXIMIZE);
      if ((wParam & 0xFFF0) == SC_RESTORE) ShowWindow(hwnd, SW_RESTORE);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) SetFocus(hwnd);
      return 0;
    case WM_NCACTIVATE: {
      LRESULT result = TRUE;
      if (pel::user::g_nonClientHandler) pel::user::g_nonClientHandler(hwnd, msg, wParam, lParam, &result);
      return TRUE;
    }
    case WM_MOUSEACTIVATE:
      return MA_ACTIVATE;
    case WM_WINDOWPOSCHANGED: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      if (!wp) return 0;
      if (!(wp->flags & SWP_NOSIZE)) {
        RECT r;
        GetClientRect(hwnd, &r);
        SendMessageA(hwnd, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : w->minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
                     MAKELPARAM(r.right, r.bottom));
      }
      if (!(wp->flags & SWP_NOMOVE)) {
        POINT o;
        {
          std::lock_guard<std::recursive_mutex> guard(G().lock);
          o = {w->rect.left + w->client.left, w->rect.top + w->client.top};
        }
        SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
      }
      return 0;
    }
    case WM_PAINT:
      if (pel::user::g_defaultPaintHandler) {
        pel::user::g_defaultPaintHandler(hwnd);
        return 0;
      }
      PaintFrameIfDue(w);
      ValidateRect(hwnd, nullptr);
      return 0;
    case WM_ERASEBKGND:
      return pel::user::g_eraseHandler ? pel::user::g_eraseHandler(hwnd, reinterpret_cast<HDC>(wParam)) : 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
      if (w->style & WS_CHILD) {
        HWND parent = GetParent(hwnd);
        if (parent) return SendMessageA(parent, msg, wParam, lParam);
      }
      return 0;
    case WM_SETCURSOR:
      if (w->style & WS_CHILD) {
        HWND parent = GetParent(hwnd);
        if (parent && SendMessageA(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      }
      if (pel::user::g_classCursorHandler && reinterpret_cast<HWND>(wParam) == hwnd) {
        // The class cursor over the client area, the arrow over the frame.
        HCURSOR c = LOWORD(lParam) == HTCLIENT && w->cls ? w->cls->cursor : nullptr;
        pel::user::g_classCursorHandler(c);
        return TRUE;
      }
      return FALSE;
    default:
      return 0;
  }
}
