// The own-drawn window of a form check box: two bitmaps, the focus shown by a focus rectangle
// and a border, clicks and the space key handed to the element.
#include "gdi/gdi.h"
#include "gdi/owned.h"
#include "pagepane/htmcommands.h"
#include "pagepane/htmformctrl.h"
#include "pagepane/htmframe.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/user.h"

namespace {

constexpr char kChildClass[] = "PlkHTMLControlChild";
constexpr int kCheckedBitmap = 251, kUncheckedBitmap = 249;
constexpr LONG kBorderStyle = 0x00800000;  // WS_BORDER

// Loaded once for the module.
HBITMAP Face(bool checked) {
  // Both bitmaps are loaded on the first call and shared by all check boxes. A failed load is not
  // tried again; Paint then fills the background instead.
  static HBITMAP on = LoadBitmapA(CRURUrizareCtrl::ResourceModule(), MAKEINTRESOURCEA(kCheckedBitmap));
  static HBITMAP off = LoadBitmapA(CRURUrizareCtrl::ResourceModule(), MAKEINTRESOURCEA(kUncheckedBitmap));
  return checked ? on : off;
}

// The initialiser runs once, so a failed registration makes each later Create fail too.
bool RegisterChildClass() {
  static const bool registered = [] {
    WNDCLASSA wc{};
    // Without this style the window would get no WM_LBUTTONDBLCLK, which Handle treats as a press.
    wc.style = CS_DBLCLKS;
    // The class starts with the default procedure; Create puts WndProc in place once the object
    // can be found from the window.
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = kChildClass;
    return RegisterClassA(&wc) != 0;
  }();
  return registered;
}

constexpr char kObjectProp[] = "HtmControlChild";

}  // namespace

CHtmControlChild::CHtmControlChild(CHtmFormControl* element) : m_pElement(element) {}

// The property and WndProc are taken off before the window is destroyed. Otherwise WM_NCDESTROY
// would reach WndProc, which would delete this object a second time.
CHtmControlChild::~CHtmControlChild() {
  if (m_hWnd && IsWindow(m_hWnd)) {
    RemovePropA(m_hWnd, kObjectProp);
    SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcA));
    DestroyWindow(m_hWnd);
  }
}

CHtmControlChild* CHtmControlChild::FromHandle(HWND hwnd) {
  return hwnd ? static_cast<CHtmControlChild*>(GetPropA(hwnd, kObjectProp)) : nullptr;
}

// One object serves one window: a second call while m_hWnd is set fails.
BOOL CHtmControlChild::Create(DWORD style, const RECT& rect, HWND parent, UINT id) {
  if (m_hWnd || !RegisterChildClass()) return FALSE;
  m_hWnd = CreateWindowExA(0, kChildClass, "", style, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr,
                           nullptr);
  if (!m_hWnd) return FALSE;
  // The property must be set before WndProc is installed, since WndProc finds its object through
  // it.
  SetPropA(m_hWnd, kObjectProp, static_cast<HANDLE>(this));
  SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WndProc));
  return TRUE;
}

// Changes the state bit only; the caller has to repaint, as Toggle does.
void CHtmControlChild::SetChecked(BOOL on) {
  if (on) m_dwState |= kChecked;
  else m_dwState &= ~DWORD(kChecked);
}

// For a check box element the repaint takes the state from the element again, so the bit flipped
// here lasts only if the element agrees.
void CHtmControlChild::Toggle() {
  m_dwState ^= kChecked;
  if (!m_hWnd) return;
  InvalidateRect(m_hWnd, nullptr, FALSE);
  UpdateWindow(m_hWnd);
}

LRESULT CALLBACK CHtmControlChild::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CHtmControlChild* self = FromHandle(hwnd);
  if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
  // This is the window's last message, so the object ends with its window and must have been made
  // with new. m_hWnd is cleared first to keep the destructor from destroying the window again.
  if (msg == WM_NCDESTROY) {
    RemovePropA(hwnd, kObjectProp);
    self->m_hWnd = nullptr;
    delete self;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  return self->Handle(msg, wParam, lParam);
}

// DrawFocusRect inverts pixels, so a second call on the same rectangle removes the first. Calls
// must therefore follow real changes of kFocused.
void CHtmControlChild::DrawFocus() {
  pel::gdi::WindowDC dc(m_hWnd);
  if (!dc) return;
  RECT r{};
  GetClientRect(m_hWnd, &r);
  DrawFocusRect(dc.get(), &r);
}

void CHtmControlChild::Paint(HDC dc) {
  // The element owns the checked state; the window shows it.
  if (auto* box = dynamic_cast<CHtmCheckBoxElement*>(m_pElement)) SetChecked(box->GetChecked());
  RECT r{};
  GetClientRect(m_hWnd, &r);
  HBITMAP face = Face(m_dwState & kChecked);
  BITMAP info{};
  pel::gdi::MemoryDC memory(face ? CreateCompatibleDC(dc) : nullptr);
  if (memory && GetObjectA(face, sizeof info, &info)) {
    HGDIOBJ old = SelectObject(memory.get(), face);
    StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory.get(), 0, 0, info.bmWidth,
               info.bmHeight, SRCCOPY);
    // The bitmap is shared and can be in only one device context at a time, so it must be
    // deselected before the memory context goes.
    SelectObject(memory.get(), old);
  } else {
    pel::gdi::UniqueBrush ground(CreateSolidBrush(m_crBack));
    FillRect(dc, &r, ground.get());
  }
  if (m_dwState & kFocused) DrawFocusRect(dc, &r);
}

void CHtmControlChild::ButtonDown() {
  // Focus comes first because WM_SETFOCUS sets kFocused, without which ButtonUp makes no click.
  SetFocus(m_hWnd);
  m_dwState |= kPressed;
  InvalidateRect(m_hWnd, nullptr, FALSE);
  UpdateWindow(m_hWnd);
}

void CHtmControlChild::ButtonUp(POINT pt) {
  m_dwState &= ~DWORD(kPressed);
  RECT r{};
  GetClientRect(m_hWnd, &r);
  // Kept in a local because the click may delete this object, after which no member may be read.
  HWND keep = m_hWnd;
  if ((m_dwState & kFocused) && PtInRect(&r, pt) && m_pElement) m_pElement->Click();
  // The click's script may have taken the window away.
  if (!IsWindow(keep) || FromHandle(keep) != this) return;
  InvalidateRect(m_hWnd, nullptr, FALSE);
  UpdateWindow(m_hWnd);
}

LRESULT CHtmControlChild::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = m_hWnd;
  switch (msg) {
    case WM_LBUTTONDOWN:
      ButtonDown();
      break;
    case WM_LBUTTONDBLCLK:
      ButtonDown();
      DefWindowProcA(hwnd, WM_LBUTTONDOWN, wParam, lParam);
      break;
    case WM_LBUTTONUP:
      // The casts keep the sign: a release 5 pixels left of the window arrives as 65531 and
      // becomes -5, which is outside.
      ButtonUp(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      break;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) {
        RECT r{};
        GetClientRect(hwnd, &r);
        // The top left corner lies in the client area, so the space key passes the same test as a
        // mouse release.
        ButtonUp(POINT{r.left, r.top});
      } else if (wParam == VK_TAB && m_pElement && m_pElement->m_pForm) {
        // GetKeyState is negative while Shift is down, so Tab alone passes true and Shift+Tab
        // false.
        m_pElement->m_pForm->MoveFocus(m_pElement, GetKeyState(VK_SHIFT) >= 0);
      }
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) Paint(dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETFOCUS: {
      const LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
      // A second focus message must not draw again, as that would erase the rectangle.
      if (!(m_dwState & kFocused)) {
        m_dwState |= kFocused;
        DrawFocus();
      }
      SetWindowLongA(hwnd, GWL_STYLE, GetWindowLongA(hwnd, GWL_STYLE) | kBorderStyle);
      // Fired last, because its handler may remove the window; only the local result is used
      // afterwards.
      if (m_pElement) m_pElement->FireFocus();
      return r;
    }
    case WM_KILLFOCUS: {
      const LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
      if (m_dwState & kFocused) {
        m_dwState &= ~DWORD(kFocused);
        DrawFocus();  // drawn again, which erases it
      }
      SetWindowLongA(hwnd, GWL_STYLE, GetWindowLongA(hwnd, GWL_STYLE) & ~kBorderStyle);
      if (m_pElement) m_pElement->FireBlur();
      return r;
    }
    default:
      break;
  }
  // A handler above may have destroyed the window and this object, so only the local handle is
  // tested.
  if (!IsWindow(hwnd)) return 0;
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
