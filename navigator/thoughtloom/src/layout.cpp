// The query dialog's layout: the items follow the right and bottom edges, the result list and
// the viewer share the width by the splitter's ratio, and the viewer keeps at least 260 pixels.
#include "querydialog.h"
#include "user/controls.h"

using namespace thlm;

namespace {

// Places the dialog's items in screen coordinates, measured from the window's right and bottom
// edges in steps of unitX and unitY, then divides the remaining width between the result list and
// the viewer. Layout works from the stored splitRatio and writes back the ratio it really reached.
// SplitterNotify does the same after a drag, so the next Layout starts from the dragged position.
constexpr int kViewerMinimum = 260;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

}  // namespace

void CQueryDialog::Layout() {
  if (!m_hWnd || unitX <= 0 || unitY <= 0) return;
  // The items move one by one: the dialog is drawn once, when all are in place.
  ModifyStyle(0, WS_CLIPCHILDREN);
  const bool locked = ::LockWindowUpdate(m_hWnd) != FALSE;
  RECT w{};
  ::GetWindowRect(m_hWnd, &w);
  const int ux = unitX, uy = unitY;

  const int x = w.right - 19 * ux;
  for (int id : {id::kQuote, id::kClose, id::kHelp, id::kBySelection, id::kDocMenu, id::kHandOff}) {
    RECT r = ItemRect(id);
    MoveItem(id, RECT{x, r.top, x + Width(r), r.bottom});
  }

  const int b = w.bottom - 3 * uy;
  RECT group = ItemRect(id::kGroup);
  group = RECT{group.left, b - Height(group), x - 6 * ux, b};
  MoveItem(id::kGroup, group);
  RECT label = ItemRect(id::kPowered);
  MoveItem(id::kPowered, RECT{x - 5 * ux, b - Height(label), x - 5 * ux + Width(label), b});

  const int edge = x - 2 * ux;
  RECT doc = ItemRect(id::kDocLabel);
  MoveItem(id::kDocLabel, RECT{doc.left, doc.top, edge, doc.bottom});
  // The title is fitted to the label's width, so it is written again after the label has moved.
  UpdateDocumentLabel();

  RECT list = ItemRect(id::kResults);
  RECT view = ItemRect(id::kViewer);
  // With 800 pixels from w.left to edge, ux 5 and a ratio of 4000, the list gets (800 - 10 - 5) *
  // 4000 / 10000 = 314 pixels.
  list.right = list.left + static_cast<int>(static_cast<long long>(edge - w.left - 2 * ux - 5) * splitRatio / 10000);
  if (list.right <= list.left) list.right = list.left + 1;
  list.bottom = group.top - 2 * uy;
  view = RECT{list.right + 6, view.top, edge, list.bottom};
  // The list gives way to the viewer: with edge at 600 and the viewer starting at 400, the viewer
  // moves to 340 and the list ends at 334, which keeps the gap of 6.
  if (edge - view.left < kViewerMinimum) {
    view.left = edge - kViewerMinimum;
    list.right = edge - kViewerMinimum - 6;
  }

  for (int id : {id::kQuery, id::kRelated}) {
    RECT r = ItemRect(id);
    int top = b - (id == id::kQuery ? 10 : 5) * uy;
    MoveItem(id, RECT{x - 22 * ux, top, x - 22 * ux + Width(r), top + Height(r)});
  }
  RECT field = ItemRect(id::kQueryText);
  MoveItem(id::kQueryText, RECT{field.left, b - uy - Height(field), x - 23 * ux, b - uy});

  if (!legacyWindows) {
    int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    if (!sizeGrip)
      sizeGrip = ::CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | SBS_SIZEBOX | SBS_SIZEGRIP, 0, 0, cx, cy, m_hWnd,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id::kSizeGrip)), nullptr, nullptr);
    if (sizeGrip) {
      POINT corner{w.right - GetSystemMetrics(SM_CXFRAME), w.bottom - GetSystemMetrics(SM_CYFRAME)};
      ::ScreenToClient(m_hWnd, &corner);
      ::SetWindowPos(sizeGrip, nullptr, corner.x - cx, corner.y - cy, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
      ::ShowWindow(sizeGrip, ::IsZoomed(m_hWnd) ? SW_HIDE : SW_SHOW);
    }
  }

  MoveItem(id::kResults, list);
  MoveItem(id::kViewer, view);
  // The gap is left out of the ratio: 300 and 500 pixels give 3750. The test keeps a zero sum out
  // of the division.
  if (Width(list) + Width(view) > 0) splitRatio = Width(list) * 10000 / (Width(list) + Width(view));
  MoveItem(id::kSplitter, RECT{list.right + 1, list.top, list.right + 6, list.bottom});
  if (splitter.m_hWnd) ::ShowWindow(splitter.m_hWnd, SW_SHOW);

  // Windows locks one window at a time, so the lock is released only if this call obtained it.
  if (locked) ::LockWindowUpdate(nullptr);
  ModifyStyle(WS_CLIPCHILDREN, 0);
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// At the start of a drag the notice's rectangle is overwritten with the area between the list's
// left edge and the viewer's minimum width. At the end it holds the splitter's new place, and both
// neighbours are fitted to it.
void CQueryDialog::SplitterNotify(UINT code, RECT* rect) {
  auto restoreFocus = [this] {
    if (focusBeforeDrag) {
      focusBeforeDrag->SetFocus();
      focusBeforeDrag = nullptr;
    }
  };
  if (code == QVSPN_BEGINDRAG) {
    RECT list = ItemRect(id::kResults), view = ItemRect(id::kViewer);
    *rect = RECT{list.left + 1, list.top, view.right - kViewerMinimum, list.bottom};
    focusBeforeDrag = QvGetFocusItem();
  } else if (code == QVSPN_ENDDRAG) {
    RECT list = ItemRect(id::kResults), view = ItemRect(id::kViewer);
    view.left = rect->right + 1;
    list.right = rect->left;
    MoveItem(id::kResults, list);
    MoveItem(id::kViewer, view);
    MoveItem(id::kSplitter, *rect);
    try {
      results.RefreshRows();
    } catch (const std::exception&) {
    }
    if (Width(list) + Width(view) > 0) splitRatio = Width(list) * 10000 / (Width(list) + Width(view));
    restoreFocus();
  } else if (code == QVSPN_CANCELDRAG) {
    restoreFocus();
  }
}
