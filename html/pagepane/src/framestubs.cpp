// Stand-ins for the view and the layout driver until they are merged in: a bare view window
// and image handlers that only repaint.
#include "pagepane/htmframe.h"
#include "pagepane/htmview.h"

namespace {
// Create registers the class and makes the window under this one name.
const char kStubViewClass[] = "PLHtmView";
}

CHtmView::CHtmView(CHtmFrameWnd* frame) : m_pFrame(frame) {}
CHtmView::~CHtmView() {
  if (m_hWnd) ::DestroyWindow(m_hWnd);
}

bool CHtmView::Create(HWND parent, const RECT& rect) {
  static bool registered = false;
  // A window class is registered once per process, so later views reuse the first registration.
  if (!registered) {
    WNDCLASSA wc{};
    // Messages of this window go straight to DefWindowProcA and not through WndProc below.
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = kStubViewClass;
    RegisterClassA(&wc);
    registered = true;
  }
  m_hWnd = CreateWindowExA(0, kStubViewClass, "viewHTML", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect.left, rect.top,
                           rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, nullptr, nullptr);
  return m_hWnd != nullptr;
}

void CHtmView::LayoutStep() {}
int CHtmView::RelayoutImages(CHtmNode*, BOOL, CHtmNode** top, BOOL) {
  // With no node named and 0 returned, OnImagesSized takes its plain redraw path and its follow-up
  // loop does not start.
  if (top) *top = nullptr;
  return 0;
}
void CHtmView::InvalidateDocRect(const RECT&) {
  // Repaints the whole view whatever rectangle is passed, and without erasing it first.
  if (m_hWnd) InvalidateRect(m_hWnd, nullptr, FALSE);
}
LRESULT CALLBACK CHtmView::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
LRESULT CHtmView::Handle(UINT, WPARAM, LPARAM) { return 0; }

LRESULT CHtmFrameWnd::OnImageNotify(WPARAM, LPARAM) {
  if (GetViewHwnd()) InvalidateRect(GetViewHwnd(), nullptr, FALSE);
  return 0;
}
LRESULT CHtmFrameWnd::OnImageProgress(WPARAM, LPARAM) { return 0; }
LRESULT CHtmFrameWnd::OnImageFrame(WPARAM, LPARAM) { return 0; }
void CHtmFrameWnd::FinishPage() {}
