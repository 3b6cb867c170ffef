// The splitter bar and its drag tracker.
#include "qvkit/qvsplitter.h"

#include <algorithm>

#include "gdi/gdi.h"
#include "gdi/owned.h"

namespace {

// PATINVERT combines the brush with the pixels by XOR, so drawing the same frame a second time
// restores the screen and nothing has to be saved. That works only if each pixel is touched once
// per pass, so the side strips leave out the corners.
void InvertFrame(HDC dc, const RECT& r, SIZE size) {
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  int tx = std::max<LONG>(1, size.cx), ty = std::max<LONG>(1, size.cy);
  // When opposite strips would meet or overlap, the whole area is inverted once; overlapping
  // strips would cancel each other out.
  if (2 * tx >= w || 2 * ty >= h) {
    ::PatBlt(dc, r.left, r.top, w, h, PATINVERT);
    return;
  }
  ::PatBlt(dc, r.left, r.top, w, ty, PATINVERT);
  ::PatBlt(dc, r.left, r.bottom - ty, w, ty, PATINVERT);
  ::PatBlt(dc, r.left, r.top + ty, tx, h - 2 * ty, PATINVERT);
  ::PatBlt(dc, r.right - tx, r.top + ty, tx, h - 2 * ty, PATINVERT);
}

// The smaller side serves as both thicknesses. A bar 4 wide and 200 high gives 4, and as 2 * 4 >=
// 4, InvertFrame fills it solid.
SIZE Thickness(const RECT& r) {
  LONG t = std::min(r.right - r.left, r.bottom - r.top);
  return SIZE{t, t};
}

}  // namespace

// Removes the frame at last and draws the one at rect; a null pointer skips that half. The old
// rectangle and size must be exactly those drawn before, or traces stay behind.
void QvDrawDragRect(HDC dc, const RECT* rect, SIZE size, const RECT* last, SIZE lastSize) {
  if (!dc) return;
  HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(WHITE_BRUSH));
  if (last) InvertFrame(dc, *last, lastSize);
  if (rect) InvertFrame(dc, *rect, size);
  ::SelectObject(dc, old);
}

CQvSplitterBar::~CQvSplitterBar() {
  // The window is destroyed while this object is still a CQvSplitterBar, so its last messages
  // still reach the WindowProc below.
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

BOOL CQvSplitterBar::PreCreateWindow(CREATESTRUCT& cs) {
  if (!cs.hwndParent) return FALSE;
  return CWnd::PreCreateWindow(cs);
}

// The rectangle travels both ways: the parent receives a copy in the notification and its changes
// are copied back after the synchronous send. QVSPN_BEGINDRAG uses this to obtain the drag range.
void CQvSplitterBar::Notify(UINT code, RECT* rect) {
  HWND parent = ::GetParent(m_hWnd);
  if (!parent) return;
  QvSplitterNotify n{};
  n.hdr.hwndFrom = m_hWnd;
  n.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(m_hWnd));
  n.hdr.code = code;
  if (rect) n.rect = *rect;
  ::SendMessageA(parent, WM_NOTIFY, n.hdr.idFrom, reinterpret_cast<LPARAM>(&n));
  if (rect) *rect = n.rect;
}

void CQvSplitterBar::MoveTracker(const RECT& to) {
  pel::gdi::WindowDC screen(nullptr);  // the desktop: the tracker crosses the panes
  // An empty tracker_ means that no frame is on the screen, so the first call of a drag has
  // nothing to erase.
  bool shown = !::IsRectEmpty(&tracker_);
  QvDrawDragRect(screen.get(), &to, Thickness(to), shown ? &tracker_ : nullptr, Thickness(tracker_));
  tracker_ = to;
}

void CQvSplitterBar::EraseTracker() {
  if (::IsRectEmpty(&tracker_)) return;
  pel::gdi::WindowDC screen(nullptr);
  HDC dc = screen.get();
  QvDrawDragRect(dc, nullptr, SIZE{0, 0}, &tracker_, Thickness(tracker_));
  ::SetRectEmpty(&tracker_);
}

void CQvSplitterBar::EndDrag(bool cancelled) {
  if (!IsDragging()) return;
  RECT bar;
  ::GetWindowRect(m_hWnd, &bar);
  // Copied because EraseTracker empties tracker_ before the parent is told. A bar dropped where it
  // started counts as cancelled.
  RECT final = tracker_;
  if (!cancelled && ::EqualRect(&final, &bar)) cancelled = true;
  // Cleared before the capture is released and the parent notified, so messages arriving during
  // those calls find no drag to end a second time. The frame is erased before the parent can move
  // its panes under it.
  flags_ &= ~kDragging;
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  EraseTracker();
  if (cancelled) {
    Notify(QVSPN_CANCELDRAG, nullptr);
  } else {
    Notify(QVSPN_ENDDRAG, &final);
  }
}

void CQvSplitterBar::CancelDrag() { EndDrag(true); }

BOOL CQvSplitterBar::PreTranslateMessage(MSG* msg) {
  // Both keys are swallowed during a drag, but only Escape ends it; Enter leaves it running.
  if (IsDragging() && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
    if (msg->wParam == VK_ESCAPE) CancelDrag();
    return TRUE;
  }
  return CWnd::PreTranslateMessage(msg);
}

void CQvSplitterBar::Paint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  if (!dc) return;
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  HWND parent = ::GetParent(m_hWnd);
  // The parent may choose the brush. If it returns none, the DC's background colour is used, which
  // the parent may have set while handling the same message.
  auto brush = reinterpret_cast<HBRUSH>(
      parent ? ::SendMessageA(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(m_hWnd))
             : 0);
  if (brush) {
    ::FillRect(dc, &client, brush);
  } else {
    pel::gdi::UniqueBrush solid(::CreateSolidBrush(::GetBkColor(dc)));
    ::FillRect(dc, &client, solid.get());
  }
  ::EndPaint(m_hWnd, &ps);
}

LRESULT CQvSplitterBar::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_LBUTTONDOWN: {
      RECT range{0, 0, 0, 0};
      Notify(QVSPN_BEGINDRAG, &range);
      RECT bar;
      ::GetWindowRect(m_hWnd, &bar);
      // The parent permits the drag by filling in a range that encloses the bar horizontally, in
      // screen coordinates. A range left empty refuses it.
      if (!IsDragging() && !::IsRectEmpty(&range) && bar.left >= range.left && range.right >= bar.right) {
        limitLeft_ = range.left;
        limitRight_ = range.right;
        anchor_ = static_cast<short>(LOWORD(lParam));
        flags_ |= kDragging;
        ::SetFocus(m_hWnd);
        ::SetCapture(m_hWnd);
        MoveTracker(bar);
      }
      break;
    }
    case WM_MOUSEMOVE:
      if (IsDragging()) {
        RECT bar;
        ::GetWindowRect(m_hWnd, &bar);
        // The bar itself is not moved here during a drag, so the distance from the anchor is the
        // total shift. With anchor 2 and mouse x 32, a bar at 100 to 104 goes to 130 to 134; a
        // right limit of 120 pulls it back to 116 to 120.
        LONG dx = static_cast<short>(LOWORD(lParam)) - anchor_;
        RECT to = bar;
        ::OffsetRect(&to, dx, 0);
        if (to.left < limitLeft_) ::OffsetRect(&to, limitLeft_ - to.left, 0);
        if (to.right > limitRight_) ::OffsetRect(&to, limitRight_ - to.right, 0);
        if (!::EqualRect(&to, &tracker_)) MoveTracker(to);
      }
      break;
    case WM_LBUTTONUP:
      if (IsDragging()) EndDrag(false);
      break;
    case WM_RBUTTONDOWN:
    case WM_CANCELMODE:
    case WM_KILLFOCUS:
      if (IsDragging()) CancelDrag();
      break;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
    case WM_PAINT:
      Paint();
      return 0;
    default:
      break;
  }
  return CWnd::WindowProc(msg, wParam, lParam);
}
