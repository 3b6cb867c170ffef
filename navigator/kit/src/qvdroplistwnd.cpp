/*
 * Runs the floating list of a combo box: a topmost tool window shown without activation, while an
 * inner view does the item layout, painting and selection. The window and its text font are made
 * on the first ShowAt; Hide only hides the window, so later calls reuse both. Mouse events come in
 * through the List methods, which send presses and moves over the scroll bar to that bar and the
 * rest to the view. Scrolling comes back through WindowProc, which hands the capture to the
 * combo's window when it ends.
 */
#include "qvkit/qvdroplistwnd.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "user/controls.h"
#include "user/user.h"
#include "win32/codepage.h"

// Without a combo the list's moves go nowhere (never back to the popup, which forwards them).
static CQvDropListEvents g_nobody;

CQvDropListWnd::CQvDropListWnd(CQvDropListEvents* combo, HWND comboWindow)
    : view_(nullptr, this), combo_(combo && combo != this ? combo : &g_nobody), comboWindow_(comboWindow) {
  view_.comboWindow = comboWindow;
}

CQvDropListWnd::~CQvDropListWnd() {
  // The font goes before the context it was made in, and the view's copies are cleared before
  // DestroyWindow, so a message sent during destruction finds null instead of a released handle.
  if (font_) TkReleaseFont(font_);
  if (context_) TkReleaseContext(context_);
  view_.textFont = nullptr;
  view_.textContext = nullptr;
  if (m_hWnd) DestroyWindow();
}

void CQvDropListWnd::MakeTextFont() {
  if (!context_) {
    TKSETUP setup;
    TkInitSetup(&setup);
    context_ = TkCreateContext(&setup);
    view_.textContext = context_;
  }
  if (!context_ || font_) return;
  HWND parent = comboWindow_ ? ::GetParent(comboWindow_) : nullptr;
  HFONT font = parent ? reinterpret_cast<HFONT>(::SendMessageA(parent, WM_GETFONT, 0, 0)) : nullptr;
  LOGFONTA lf{};
  if (!font || GetObjectA(font, sizeof(lf), &lf) <= 0) return;
  lf.lfPitchAndFamily = 0;
  // LOGFONTA and LOGFONTW have the same layout up to lfFaceName, so that part is copied raw and
  // the name is converted from code page 932. At most LF_FACESIZE - 1 = 31 units are stored, and
  // the zeroed w supplies the terminator.
  LOGFONTW w{};
  std::memcpy(&w, &lf, offsetof(LOGFONTA, lfFaceName));
  const std::u16string face = pel::cp932::ToUtf16(lf.lfFaceName).value_or(u"");
  for (size_t i = 0; i < face.size() && i + 1 < LF_FACESIZE; ++i) w.lfFaceName[i] = face[i];
  font_ = TkCreateFont(context_, &w, 0x3C0000);
  view_.textFont = font_;
  if (!view_.listFont) view_.listFont = font;
}

bool CQvDropListWnd::ShowAt(int x, int y, int width, int height) {
  if (!m_hWnd) {
    LPCSTR cls = AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_OWNDC | CS_SAVEBITS);
    // An unowned pop-up: the layer keeps no child windows of the desktop, and a pop-up is what
    // floats above every window on the display.
    if (!CreateEx(WS_EX_TOOLWINDOW, cls, "", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, x, y, width, height,
                  nullptr, nullptr))
      return false;
  }
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, x, y, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  return true;
}

void CQvDropListWnd::Hide() {
  if (m_hWnd) ::ShowWindow(m_hWnd, SW_HIDE);
}

void CQvDropListWnd::SetCurNumber(int position) {
  if (position < -1 || position > GetCount()) return;
  view_.SetCurNumber(position);
}

// Tests the strip SM_CXVSCROLL wide at the right edge: with a client width of 200 and a 17-pixel
// bar, x from 183 to 199 counts. inBar is written only when the result is true.
bool CQvDropListWnd::OverBar(int x, int y, POINT* inBar) const {
  HWND bar = view_.VerticalBar();
  if (!bar || !view_.ScrollBars()->IsShown(1) || !m_hWnd) return false;
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  if (x < client.right - GetSystemMetrics(SM_CXVSCROLL) || x >= client.right || y < client.top || y >= client.bottom)
    return false;
  POINT p{x, y};
  ::ClientToScreen(m_hWnd, &p);
  ::ScreenToClient(bar, &p);
  *inBar = p;
  return true;
}

void CQvDropListWnd::ListLButtonDown(UINT flags, int x, int y) {
  POINT p;
  if (OverBar(x, y, &p))
    ::PostMessageA(view_.VerticalBar(), WM_LBUTTONDOWN, 0, MAKELPARAM(p.x, p.y));
  else
    view_.OnLButtonDown(flags, x, y);
}

// Over the bar a double click is posted as a plain button press, so fast clicks on a scroll arrow
// each count.
void CQvDropListWnd::ListDblClk(UINT flags, int x, int y) {
  POINT p;
  if (OverBar(x, y, &p))
    ::PostMessageA(view_.VerticalBar(), WM_LBUTTONDOWN, 0, MAKELPARAM(p.x, p.y));
  else
    view_.OnLButtonDblClk(flags, x, y);
}

void CQvDropListWnd::ListMouseMove(UINT flags, int x, int y) {
  POINT p;
  if (OverBar(x, y, &p))
    ::PostMessageA(view_.VerticalBar(), WM_MOUSEMOVE, flags, MAKELPARAM(p.x, p.y));
  else
    view_.OnMouseMove(flags, x, y);
}

void CQvDropListWnd::ListLButtonUp(UINT, int x, int y) { view_.OnLButtonUpAt(x, y); }

LRESULT CQvDropListWnd::WindowProc(UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_CREATE: {
      if (CWnd::WindowProc(msg, w, l) == -1) return -1;
      view_.AttachWindow(m_hWnd);
      MakeTextFont();
      return 0;
    }
    case WM_SIZE:
      CWnd::WindowProc(msg, w, l);
      view_.OnSize();
      if (GetCount()) view_.Layout()->EnsureVisible(view_.Layout()->FirstVisible() ? view_.Layout()->FirstVisible()
                                                                                     : view_.Model()->GetHeadItem());
      return 0;
    case WM_PAINT: view_.PaintAll(); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_TIMER:
      view_.OnTimer(w);
      break;
    case WM_VSCROLL: {
      const UINT code = LOWORD(w);
      if (code == SB_ENDSCROLL) {
        // Scroll bar tracking takes the mouse capture away, so the combo's window gets it back
        // once scrolling ends.
        if (comboWindow_) ::SetCapture(comboWindow_);
      } else {
        view_.ScrollBars()->OnScroll(true, code, static_cast<short>(HIWORD(w)));
      }
      return 0;
    }
    default: break;
  }
  return CWnd::WindowProc(msg, w, l);
}
