// The control's own window: the root frame window inside it, sizing and focus, the hot keys and
// the in-place menu, and the module's window class.
#include <dlfcn.h>

#include "gdi/gdi.h"

#include "pagepane/htmctrlmodule.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmsettings.h"
#include "pagepane/htmview.h"
#include "user/menus.h"
#include "user/resources.h"

#ifndef WM_DISPLAYCHANGE
#define WM_DISPLAYCHANGE 0x007E
#endif

const PelResourceTable* PagepaneResources();

namespace {

constexpr char kControlClass[] = "PlkHTMLBrowserCtrl";
// OnCreate adds these bits to the root frame's style after the frame exists.
constexpr DWORD kRootFrameStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;  // 0x52000000
constexpr UINT kMenuId = 208, kAcceleratorId = 210;

// The hot keys' commands the control carries out itself.
enum : UINT { kLargerFont = 32806, kSmallerFont = 32807, kIgnoreDocumentColours = 32812, kNoAction = 32817 };

}  // namespace

// Asks the loader which image contains this very function and uses its base address as the module
// handle. Resources and window classes are thus tied to the library the control is in, whichever
// program loaded it. Null means the lookup failed.
HMODULE CRURUrizareCtrl::ResourceModule() {
  static const PelResourceTable* table = PagepaneResources();  // keeps the table linked in
  (void)table;
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&CRURUrizareCtrl::ResourceModule), &info)) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

bool CRURUrizareCtrl::RegisterWindowClasses() {
  // The static runs the registration once per process, and its outcome is kept: after a failure,
  // later calls return false without trying again.
  static const bool registered = [] {
    // The module's class: no style, no icon or cursor, the stock gray ground.
    WNDCLASSA module{};
    module.lpfnWndProc = DefWindowProcA;
    module.hInstance = ResourceModule();
    module.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    module.lpszClassName = kHtmWindowClassName;
    const bool a = RegisterClassA(&module) != 0;
    WNDCLASSA own{};
    own.lpfnWndProc = &CRURUrizareCtrl::ControlWndProc;
    own.hInstance = ResourceModule();
    own.lpszClassName = kControlClass;
    const bool b = RegisterClassA(&own) != 0;
    return a && b;
  }();
  return registered;
}

CRURUrizareCtrl::InPlaceMenu::InPlaceMenu() : menu(LoadMenuA(ResourceModule(), MAKEINTRESOURCEA(kMenuId))) {}

CRURUrizareCtrl::OwnWindow::~OwnWindow() {
  if (!hwnd) return;
  // Cutting the link first sends the messages raised by DestroyWindow to DefWindowProcA, not to a
  // control that is already being torn down.
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
  DestroyWindow(hwnd);
}

// Creates at most one window per control. Without a parent it becomes a popup. A rect of 10, 20,
// 310, 220 gives a window 300 wide and 200 high.
bool CRURUrizareCtrl::CreateControlWindow(HWND parent, const RECT& rect) {
  if (m_window.hwnd || !RegisterWindowClasses()) return false;
  const DWORD style = (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE | WS_CLIPCHILDREN;
  HWND hwnd = CreateWindowExA(0, kControlClass, "", style, rect.left, rect.top, rect.right - rect.left,
                              rect.bottom - rect.top, parent, nullptr, ResourceModule(), this);
  // m_window.hwnd is filled in by WM_NCCREATE while CreateWindowExA runs; the comparison confirms
  // that the link between window and control was made.
  return hwnd != nullptr && m_window.hwnd == hwnd;
}

// Finds the control through the window's user data, set at WM_NCCREATE from the pointer
// CreateControlWindow passes. Messages that arrive before that, or after the link is cut, get
// default handling.
LRESULT CALLBACK CRURUrizareCtrl::ControlWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
    auto* control = cs ? static_cast<CRURUrizareCtrl*>(cs->lpCreateParams) : nullptr;
    if (control) {
      control->m_window.hwnd = hwnd;
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  auto* self = reinterpret_cast<CRURUrizareCtrl*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE:
      if (self->OnCreate() < 0) {
        // Returning -1 makes the system destroy the window, so the handle is forgotten first and
        // the messages of that destruction no longer reach the control.
        self->m_window.hwnd = nullptr;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        return -1;
      }
      return 0;
    case WM_SIZE:
      self->OnSize(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_SETFOCUS:
      self->OnSetFocus();
      return 0;
    case WM_COMMAND:
      // A command nobody carried out goes on to DefWindowProcA.
      if (self->OnCommand(LOWORD(wParam))) return 0;
      break;
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
      // The active view's, else the root frame's.
      if (CHtmView* view = self->ActiveView(); view && view->GetSafeHwnd())
        return SendMessageA(view->GetSafeHwnd(), msg, wParam, lParam);
      break;
    case WM_DISPLAYCHANGE:
      self->OnDisplayChange();
      return 0;
    case WM_INITMENUPOPUP:
      self->UpdateCommandStates(reinterpret_cast<HMENU>(wParam));
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint validates the update region; without it the system would keep sending WM_PAINT.
      // EndPaint follows even when there is nothing to draw on.
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) self->OnDraw(dc, ps.rcPaint);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_NCDESTROY:
      // Destroyed with its parent: the control lets go of the handle.
      self->m_window.hwnd = nullptr;
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void CRURUrizareCtrl::OnDisplayChange() {
  // The colour depth may have changed: the palette is chosen anew and every frame repainted in it.
  HtmRedecideSharedPalette();
  if (m_window.hwnd) RedrawWindow(m_window.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Runs inside CreateWindowExA, with m_window.hwnd already set. Only a missing root frame makes it
// fail; without an accelerator table the control just has no hot keys.
int CRURUrizareCtrl::OnCreate() {
  if (!m_hAccel) m_hAccel = LoadAcceleratorsA(ResourceModule(), MAKEINTRESOURCEA(kAcceleratorId));
  RECT client{};
  GetClientRect(m_window.hwnd, &client);
  if (!m_pTop || !m_pTop->Create(m_window.hwnd, client)) return -1;
  // The root frame: named "viewFrame", clipping its children, id 0.
  HWND frame = m_pTop->GetSafeHwnd();
  SetWindowTextA(frame, "viewFrame");
  // The bits are added to the style the frame was created with, not put in its place.
  SetWindowLongA(frame, GWL_STYLE, static_cast<LONG>(static_cast<DWORD>(GetWindowLongA(frame, GWL_STYLE)) | kRootFrameStyle));
  return 0;
}

void CRURUrizareCtrl::OnSize(int cx, int cy) {
  // A size message can come before the root frame has a window, and is then ignored; OnCreate
  // sizes the frame from the client area itself.
  if (!m_pTop || !m_pTop->GetSafeHwnd()) return;
  MoveWindow(m_pTop->GetSafeHwnd(), 0, 0, cx, cy, TRUE);
}

void CRURUrizareCtrl::OnSetFocus() {
  // The control passes the focus on to the view's window, and keeps it when there is none.
  if (m_pTop && m_pTop->GetViewHwnd()) SetFocus(m_pTop->GetViewHwnd());
}

// For the message loop to call before dispatching. TRUE means the key was used up as a hot key and
// must not be dispatched as well.
BOOL CRURUrizareCtrl::PreTranslateMessage(MSG* msg) {
  if (!msg || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return FALSE;
  if (!m_hAccel || !m_window.hwnd) return FALSE;
  // TranslateAcceleratorA sends WM_COMMAND to the control's window, so a hot key ends up in
  // OnCommand by way of ControlWndProc.
  return TranslateAcceleratorA(m_window.hwnd, m_hAccel, msg) ? TRUE : FALSE;
}

BOOL CRURUrizareCtrl::OnCommand(UINT id) {
  switch (id) {
    case kLargerFont:
    case kSmallerFont:
      // Both commands share this call: the larger font passes true, the smaller one false.
      StepFontSize(id == kLargerFont);
      return TRUE;
    case kIgnoreDocumentColours: {
      // Works on a copy and hands the whole record to SetColorSettings, so the change goes through
      // the setter. A nonDocColor of 0 becomes 1, and any other value becomes 0.
      HtmColorSettings record = m_settings.color;
      record.nonDocColor = record.nonDocColor ? 0 : 1;
      SetColorSettings(record);
      if (m_window.hwnd) InvalidateRect(m_window.hwnd, nullptr, TRUE);
      return TRUE;
    }
    case kNoAction:
      // Reported as handled so that the id does not reach RunCommand.
      return TRUE;
    default:
      return RunCommand(id);
  }
}
