// The frame window's own handling: its messages, sizing and the scroll bars (kept in
// thousandths of the content), background and palette, focus, the refresh and script timers and
// the placing of images whose sizes arrived; and the frame node's place in the tree.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gdi/owned.h"
#include "pagekit/genfunc.h"
#include "pagekit/genshared.h"
#include "pagepane/htmviewers.h"
#include "pagepane/htmattr.h"
#include "pagepane/htmanimate.h"
#include "pagepane/htmctrlmodule.h"
#include "pagepane/htmimage.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmview.h"
#include "user/controls.h"
#include "user/user.h"

namespace {

// Scroll ranges run from 0 to this value however long the content is, so positions and page sizes
// are shares of the content and the thumb fits the 16 bits a scroll message has for it.
constexpr int kPermille = 1000;
constexpr int kLinePixels = 16;

// Mode 0 shows a bar while it is needed; mode 1 keeps both bars and disables one that is not
// needed. In other modes RecalcLayout treats both as not needed.
bool IsScrollingMode(DWORD mode) { return mode == 0 || mode == 1; }

}  // namespace

DWORD& HtmRefreshWord() {
  // One word shared by the frames of the process: OnTimer acts on a refresh tick only while it is
  // 0.
  static DWORD word = 0;
  return word;
}

std::function<void(CHtmFrameWnd*, UINT_PTR)>& CHtmFrameWnd::ScriptTimerHook() {
  // While the hook is empty, script ticks go to the control's script host; once set, it gets them
  // instead.
  static std::function<void(CHtmFrameWnd*, UINT_PTR)> hook;
  return hook;
}

// ---- frame node

void CHtmFrameNode::Init(CHtmFrameWnd* frame, CHtmFrameWnd* parentFrame, LONG frameId) {
  m_pWnd = frame;
  // Leaves the old parent first, so that a second Init cannot list the node under two parents.
  Unlink();
  if (parentFrame) {
    m_pParent = &parentFrame->m_node;
    m_pParent->m_children.push_back(this);
  }
  // An id of 0 asks for a new one. ReloadFrames looks up the saved record by this id, and
  // OnRefreshTimer names the frame by it.
  m_nFrameId = frameId ? frameId : HtmMakeFrameId();
}

void CHtmFrameNode::Unlink() {
  if (!m_pParent) return;
  auto& c = m_pParent->m_children;
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
  m_pParent = nullptr;
}

// ---- messages

LRESULT CHtmFrameWnd::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Read as signed 16-bit values: with the mouse captured and left of the window, a low word of
  // 0xFFF6 means -10 and not 65526.
  const POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  switch (msg) {
    case HTM_WM_PRIVATE:
      return OnPrivateMessage(wParam, lParam);
    case HTM_WM_LAYOUT:
      OnLayoutNodes();
      return 0;
    case HTM_WM_EMPTY_PAGE:
      OnEmptyPage();
      return 0;
    case HTM_WM_WINDOW_REQUEST:
      return OnFileRequest(static_cast<DWORD>(wParam), static_cast<DWORD>(lParam));
    case HTM_WM_SCRIPT:
      // A call another thread left for the window thread; its sender waits for the event.
      if (m_pControl) m_pControl->m_scriptHost.RunHandedOver();
      return 0;
    case WM_SIZE:
      DefWindowProcA(m_hWnd, msg, wParam, lParam);
      OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_DESTROY:
      DefWindowProcA(m_hWnd, msg, wParam, lParam);
      // Ends the loads of this frame and of the frames below it with end code 2.
      m_node.NotifyTree(2);
      return 0;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      return OnEraseBkgnd(reinterpret_cast<HDC>(wParam));
    case WM_MOUSEMOVE:
      // The frame set sees the mouse message first; the break then lets DefWindowProcA have it as
      // well.
      m_frameSet.OnMouseMove(static_cast<UINT>(wParam), pt);
      break;
    case WM_LBUTTONDOWN:
      m_frameSet.OnLButtonDown(static_cast<UINT>(wParam), pt);
      break;
    case WM_LBUTTONUP:
      m_frameSet.OnLButtonUp(static_cast<UINT>(wParam), pt);
      break;
    case WM_VSCROLL:
    case WM_HSCROLL:
      OnScroll(msg == WM_VSCROLL, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
      break;
    case WM_TIMER:
      OnTimer(static_cast<UINT_PTR>(wParam));
      break;
    case WM_SETFOCUS:
      DefWindowProcA(m_hWnd, msg, wParam, lParam);
      OnSetFocus();
      return 0;
    case WM_QUERYNEWPALETTE:
      return OnQueryNewPalette();
    case WM_PALETTECHANGED:
      DefWindowProcA(m_hWnd, msg, wParam, lParam);
      OnPaletteChanged(reinterpret_cast<HWND>(wParam));
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == 32777) return 0;
      break;
    case kHtmImageStateMessage:
      return OnImageNotify(wParam, lParam);
    case kHtmImageProgressMessage:
      return OnImageProgress(wParam, lParam);
    case kHtmImageFrameMessage:
      return OnImageFrame(wParam, lParam);
    case kHtmImageReadyMessage:
      OnImagesSized();
      return 0;
    case HTM_WM_IMAGE:
      // A page change finished: the view change is completed once a load.
      if (m_pControl && !m_pControl->m_bViewChanged) m_pControl->FinishViewChange(this);
      return 0;
    case kHtmScrollToMessage:
      ScrollToPoint(static_cast<LONG>(wParam), static_cast<LONG>(lParam));
      return 0;
    case WM_USER + 200:
      return 0;
    case kHtmCloseRequestMessage:
      return OnCloseRequest();
    case kHtmWindowCommandMessage:
      return OnWindowCommand(static_cast<DWORD>(wParam), static_cast<LONG>(lParam));
    case kHtmShowScrollBarMessage:
      return OnShowScrollBar(wParam, lParam);
    default:
      break;
  }
  return DefWindowProcA(m_hWnd, msg, wParam, lParam);
}

void CHtmFrameWnd::DestroyWindow() {
  // The flag lets repeated calls clean up the document only once, and the cleanup runs ahead of
  // the window's destruction below.
  if (!m_bCleaned) {
    m_bCleaned = true;
    m_document.Cleanup(nullptr);
  }
  if (m_hWnd && IsWindow(m_hWnd)) {
    ::DestroyWindow(m_hWnd);
  }
}

// ---- sizing

void CHtmFrameWnd::OnSize(UINT, int width, int height) {
  m_frameSet.Resize(width, height);
  if (m_bFrameSet) {
    // The page view has no part in a frameset, so it is shrunk to nothing.
    if (GetViewHwnd()) MoveWindow(GetViewHwnd(), 0, 0, 0, 0, TRUE);
    return;
  }
  if (!GetViewHwnd()) return;
  // RecalcLayout returns 1 when it has already fitted the view; otherwise the view is sized here.
  if (!RecalcLayout(TRUE)) MoveWindow(GetViewHwnd(), 0, 0, width, height, TRUE);
  const auto style = static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE));
  // In the two bar words, bit value 1 means the bar is wanted and 2 that it is shown. The second
  // is taken from the window style here, so that it matches the real state of the window.
  m_wHorzBar = static_cast<WORD>((m_wHorzBar & ~2u) | ((style & WS_HSCROLL) ? 2u : 0u));
  m_wVertBar = static_cast<WORD>((m_wVertBar & ~2u) | ((style & WS_VSCROLL) ? 2u : 0u));
  UpdateScrollBars(Painter() != nullptr);
}

void CHtmFrameWnd::Resize(int width, int height) { OnSize(SIZE_RESTORED, width, height); }

int CHtmFrameWnd::LayoutWidth() {
  RECT c{0, 0, 0, 0};
  if (m_hWnd) GetClientRect(m_hWnd, &c);
  // With a bar 17 pixels wide and a client area of 800, the result is 783 before the bar appears
  // and still 783 once it has taken its room. A width that changed with the bar would wrap the
  // text anew and could change the need for the bar itself.
  int width = c.right;
  // While no vertical bar is shown the client area still holds its room: the page is laid out
  // for the same width with the bar or without it.
  if (!(m_wVertBar & 2)) width -= GetSystemMetrics(SM_CXVSCROLL);
  return std::max(width, 1);
}

bool CHtmFrameWnd::NeedScrollBars(int width, int height, int* horz, int* vert) {
  *horz = *vert = 0;
  CHtmPainter* painter = Painter();
  // Both needs are still 0 here, so a caller that ignores the result shows no bars.
  if (!m_document.m_pLayout || !painter || !m_pView) return false;
  CHtmBlockStore& store = m_document.m_store;
  // The painter's resize step lays the page out for the width; what changed is shown.
  HWND view = GetViewHwnd();
  RECT changed{0, 0, 0, 0};
  // Must come before GetContentSize below, since the content's height depends on the width laid
  // out here.
  painter->ViewResized(pel::gdi::WindowDC(view).get(), RECT{0, 0, width, height}, *m_document.m_pLayout, &changed);
  if (!IsRectEmpty(&changed)) {
    RECT client{0, 0, 0, 0};
    GetClientRect(view, &client);
    // Stretches the changed area at least to the lower right corner of what is on screen: scrolled
    // down by 500 pixels with 300 visible, it reaches 800. Remains of the old page below shortened
    // content are then repainted too.
    const int32_t sx = painter->ToDevice(painter->m_scroll.x), sy = painter->ToDevice(painter->m_scroll.y);
    changed.right = std::max<LONG>(changed.right, sx + client.right);
    changed.bottom = std::max<LONG>(changed.bottom, sy + client.bottom);
    View().InvalidateDocRect(changed);
  }
  const SIZE content = store.Root() == kHtmNone ? SIZE{0, 0} : store.GetContentSize();
  // Strictly greater: content exactly as high as the client area needs no bar.
  *vert = painter->ToDevice(content.cy) > height ? 1 : 0;
  *horz = painter->ToDevice(content.cx) > width ? 1 : 0;
  return true;
}

void CHtmFrameWnd::ResetScrollOrigin() {
  CHtmPainter* painter = Painter();
  if (!painter || !m_document.m_pLayout) return;
  // Covers the vertical origin only; RecalcLayout resets the horizontal one itself.
  if (painter->m_scroll.y != 0) {
    painter->m_scroll.y = 0;
    InvalidateAll();
  }
}

int CHtmFrameWnd::RecalcLayout(BOOL move) {
  if (!GetViewHwnd()) return 0;
  if (m_bFrameSet) {
    SetScrollBarNeed(1, FALSE, 0);
    SetScrollBarNeed(0, FALSE, 0);
    MoveWindow(GetViewHwnd(), 0, 0, 0, 0, TRUE);
    return 0;
  }
  RECT client{0, 0, 0, 0};
  GetClientRect(m_hWnd, &client);
  const int width = LayoutWidth();
  // Sets the position back while the bar is not shown, so that it does not reappear at an old one.
  if (!(m_wVertBar & 2)) SetScrollPos(m_hWnd, SB_VERT, 0, FALSE);
  int horz = 0, vert = 0;
  const DWORD mode = m_dwState;
  if (IsScrollingMode(mode)) NeedScrollBars(width, client.bottom, &horz, &vert);
  bool acted = false;
  auto decide = [&](int bar, int needed, int32_t& stored) {
    // Acts when the need has changed, and in mode 1 on each run, because there the message also
    // says whether to enable the bar (1) or disable it (2).
    if (needed == stored && mode != 1) return;
    stored = needed;
    acted = true;
    if (mode == 1)
      SetScrollBarNeed(bar, TRUE, needed ? 1 : 2);
    else
      SetScrollBarNeed(bar, needed, 0);
    if (needed) {
      SetScrollRange(m_hWnd, bar == 1 ? SB_VERT : SB_HORZ, 0, kPermille, FALSE);
    } else if (bar == 1) {
      // Without a usable bar the user could not scroll back, so the origin returns to 0.
      ResetScrollOrigin();
    } else if (CHtmPainter* painter = Painter(); painter && painter->m_scroll.x) {
      painter->m_scroll.x = 0;
      InvalidateAll();
    }
  };
  decide(1, vert, m_bVertNeeded);
  decide(0, horz, m_bHorzNeeded);
  if (!acted) return 0;
  if (move) {
    RECT view{0, 0, 0, 0};
    GetClientRect(GetViewHwnd(), &view);
    // Compares with the client area as it is now. Bars asked for above appear only when their
    // posted messages are handled, and OnShowScrollBar then runs the sizing again if the area
    // changed.
    if (view.right != client.right || view.bottom != client.bottom) {
      MoveWindow(GetViewHwnd(), 0, 0, client.right, client.bottom, TRUE);
      return 1;
    }
  }
  return 0;
}

// Records the wish and posts a message; the window itself is altered later, in OnShowScrollBar.
// The bar is 0 for horizontal, 1 for vertical and 3 for both.
void CHtmFrameWnd::SetScrollBarNeed(int bar, BOOL needed, int enableMode) {
  auto one = [&](bool vertical) {
    WORD& state = vertical ? m_wVertBar : m_wHorzBar;
    bool post = false;
    LPARAM mode = 0;
    if (m_bFrameSet) {
      if (state) {
        state = static_cast<WORD>(state & ~1u);
        post = true;
      }
    } else if (needed) {
      // A bar already wanted, with no enable mode given, posts nothing, so repeated layouts do not
      // fill the queue.
      if (!(state & 1) || enableMode) {
        state = static_cast<WORD>(state | 1u);
        post = true;
        mode = enableMode;
      }
    } else if (state & 1) {
      state = static_cast<WORD>(state & ~1u);
      post = true;
    }
    if (post) PostMessageA(m_hWnd, kHtmShowScrollBarMessage, vertical ? 1 : 0, mode);
  };
  if (bar == 0 || bar == 3) one(false);
  if (bar == 1 || bar == 3) one(true);
}

LRESULT CHtmFrameWnd::OnShowScrollBar(WPARAM vertical, LPARAM enableMode) {
  ++m_nShowBarMessages;
  WORD& state = vertical ? m_wVertBar : m_wHorzBar;
  const int bar = vertical ? SB_VERT : SB_HORZ;
  RECT before{0, 0, 0, 0};
  GetClientRect(m_hWnd, &before);
  // Acts on the difference between the two bits and not on what the message once asked. If a bar
  // was wanted and then not wanted before the first message arrived, both bits are clear and
  // nothing flickers.
  if (m_bFrameSet || ((state & 2) && !(state & 1))) {
    state = static_cast<WORD>(state & ~2u);
    ShowScrollBar(m_hWnd, bar, FALSE);
  } else if ((state & 1) && !(state & 2)) {
    // Set before UpdateScrollBars, which skips a bar that is not marked as shown.
    state = static_cast<WORD>(state | 2u);
    ShowScrollBar(m_hWnd, bar, TRUE);
    UpdateScrollBars(Painter() != nullptr);
  }
  if (enableMode && (state & 2)) EnableScrollBar(m_hWnd, static_cast<UINT>(bar), enableMode == 1 ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
  // The bar changed the client size: the size handling runs again (the window system reports
  // a frame change without a size event).
  RECT after{0, 0, 0, 0};
  GetClientRect(m_hWnd, &after);
  if (after.right != before.right || after.bottom != before.bottom) OnSize(SIZE_RESTORED, after.right, after.bottom);
  return 0;
}

// Returns the scroll position and, through page, the visible part, both in thousandths of the
// content; -1 means there is no content to measure. With 4000 pixels of content, 1000 visible and
// an origin of 1000, both are 250. The call can also change the painter's origin, as below.
int CHtmFrameWnd::ScrollPermille(bool vertical, int* page) {
  *page = 0;
  CHtmPainter* painter = Painter();
  if (!painter || m_document.m_store.Root() == kHtmNone) return -1;
  const SIZE content = m_document.m_store.GetContentSize();
  const int32_t extent = painter->ToDevice(vertical ? content.cy : content.cx);
  if (extent <= 0) return -1;
  RECT client{0, 0, 0, 0};
  GetClientRect(m_hWnd, &client);
  const int32_t visible = vertical ? client.bottom : client.right;
  LONG& originUnits = vertical ? painter->m_scroll.y : painter->m_scroll.x;
  int32_t origin = painter->ToDevice(originUnits);
  // Happens when the content shrank or the window grew: with 4000 pixels and 1000 visible, an
  // origin of 3500 becomes 3000. Content shorter than the window gives 0.
  if (origin + visible > extent) {
    origin = std::max(0, extent - visible);
    // Turns pixels back into the painter's units, m_nHimetric100 being hundredths of a unit per
    // pixel: at 2646, 100 pixels become 2646 units. The product is formed in 64 bits because a
    // long page could overflow 32.
    originUnits = static_cast<LONG>(int64_t(origin) * painter->m_nHimetric100 / 100);
  }
  *page = static_cast<int>(std::min<int64_t>(kPermille, int64_t(visible) * kPermille / extent));
  return static_cast<int>(int64_t(origin) * kPermille / extent);
}

void CHtmFrameWnd::UpdateScrollBars(BOOL fromPainter) {
  if (!IsScrollingMode(m_dwState) || !m_hWnd) return;
  for (bool vertical : {true, false}) {
    const WORD state = vertical ? m_wVertBar : m_wHorzBar;
    const int32_t needed = vertical ? m_bVertNeeded : m_bHorzNeeded;
    // Leaves out a bar that mode 1 shows disabled, and one whose show message has not been handled
    // yet.
    if (!needed || !(state & 2)) continue;
    const int bar = vertical ? SB_VERT : SB_HORZ;
    int page = 0;
    int pos = ScrollPermille(vertical, &page);
    if (pos < 0) continue;  // no content: nothing is set
    // Keeps the position the bar has and renews only range and page. ScrollPermille was still
    // needed for the page size and for its -1.
    if (!fromPainter) pos = GetScrollPos(m_hWnd, bar);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, kPermille, static_cast<UINT>(page), pos, 0};
    SetScrollInfo(m_hWnd, bar, &si, TRUE);
  }
}

void CHtmFrameWnd::OnScroll(bool vertical, int code, int thumb) {
  CHtmPainter* painter = Painter();
  if (!painter || m_document.m_store.Root() == kHtmNone) return;
  const SIZE content = m_document.m_store.GetContentSize();
  const int32_t extent = painter->ToDevice(vertical ? content.cy : content.cx);
  if (extent <= 0) return;
  RECT client{0, 0, 0, 0};
  GetClientRect(m_hWnd, &client);
  const int32_t visible = vertical ? client.bottom : client.right;
  LONG& originUnits = vertical ? painter->m_scroll.y : painter->m_scroll.x;
  const int32_t old = painter->ToDevice(originUnits);
  int32_t origin = old;
  switch (code) {
    case SB_LINEUP: origin -= kLinePixels; break;
    case SB_LINEDOWN: origin += kLinePixels; break;
    case SB_PAGEUP: origin -= visible; break;
    case SB_PAGEDOWN: origin += visible; break;
    case SB_THUMBTRACK:
    // The thumb arrives in thousandths: 250 on a page of 4000 pixels is an origin of 1000.
    case SB_THUMBPOSITION: origin = static_cast<int32_t>(int64_t(thumb) * extent / kPermille); break;
    case SB_TOP: origin = 0; break;
    case SB_BOTTOM: origin = extent; break;
    default: break;
  }
  // The inner max keeps the upper bound from falling below 0 when the content is shorter than the
  // window, as std::clamp needs ordered bounds. SB_BOTTOM, set to the full extent above, is
  // brought back to the last screenful here.
  origin = std::clamp(origin, 0, std::max(0, extent - visible));
  // The units are rewritten only on a real move, so rounding to pixels and back does not shift a
  // page that stays where it is.
  if (origin != old) {
    originUnits = static_cast<LONG>(int64_t(origin) * painter->m_nHimetric100 / 100);
    if (GetViewHwnd()) InvalidateRect(GetViewHwnd(), nullptr, TRUE);
  }
  const int bar = vertical ? SB_VERT : SB_HORZ;
  SetScrollPos(m_hWnd, bar, static_cast<int>(int64_t(origin) * kPermille / extent), TRUE);
  UpdateScrollBars(TRUE);
  // Scrolling an inactive frame makes its view the active one.
  if (GetViewHwnd() && GetFocus() != GetViewHwnd()) {
    SetFocus(GetViewHwnd());
    if (m_pControl && m_pControl->Host()) m_pControl->Host()->Click();
  }
}

// ---- painting and palette

BOOL CHtmFrameWnd::OnEraseBkgnd(HDC dc) {
  RECT clip{0, 0, 0, 0};
  // Returning 1 tells Windows that no erasing is left to do, here because there is nothing to
  // paint on.
  if (!dc || GetClipBox(dc, &clip) == NULLREGION || IsRectEmpty(&clip)) return 1;
  if (HPALETTE palette = HtmGetSharedPalette()) {
    SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
  }
  COLORREF colour = RGB(255, 255, 255);
  if (m_bFrameSet) {
    // The high byte 0x02 makes this a palette-relative colour, which GDI matches to the nearest
    // entry of the logical palette.
    colour = 0x02646464;
  } else {
    const HtmColorSettings& c = m_pControl ? m_pControl->Settings().color : HtmColorSettings{};
    const CHtmPainter* painter = Painter();
    // A page background other than white wins unless nonDocColor is set; next comes the user's
    // background, then white. A page that asks for white therefore gets the user's colour when
    // bBack is set.
    if (painter && painter->m_pageBackground != 0xFFFFFF && !c.nonDocColor)
      colour = painter->m_pageBackground;
    else if (c.bBack)
      colour = 0x02000000 | (c.back & 0x00FFFFFF);
  }
  // When this returns true the plain fill is skipped, as it would paint over the tiles.
  if (!m_bFrameSet && TileBackground(dc, m_hWnd, clip)) return 1;
  // The brush is a temporary, freed at the end of this statement and so after the fill.
  FillRect(dc, &clip, pel::gdi::UniqueBrush(CreateSolidBrush(colour)).get());
  return 1;
}

void CHtmFrameWnd::OnPaint() {
  PAINTSTRUCT ps;
  // Begun and ended for plain frames too: otherwise the update region would stay invalid and
  // WM_PAINT would keep coming.
  HDC dc = BeginPaint(m_hWnd, &ps);
  if (m_bFrameSet && dc) m_frameSet.PaintBorders(dc);
  EndPaint(m_hWnd, &ps);
}

// With query set, the tree is walked at once and the views at its ends realize the palette.
// Without it, WM_PALETTECHANGED is posted one level down, and child frames pass it on from
// OnPaletteChanged.
void CHtmFrameWnd::RealizeTree(HWND changer, bool query) {
  if (query) {
    InvalidateRect(m_hWnd, nullptr, TRUE);
    if (CHtmFrameWnd* child = m_frameSet.GetFirstChildFrame()) {
      std::vector<CHtmFrameWnd*> children;
      // The list is completed first because the frame set itself keeps the place of this
      // iteration, which work on the children could move.
      for (; child; child = m_frameSet.GetNextChildFrame()) children.push_back(child);
      for (CHtmFrameWnd* c : children) c->RealizeTree(changer, true);
    } else if (HWND view = GetViewHwnd()) {
      HtmRealizeSharedPalette(pel::gdi::WindowDC(view).get(), FALSE);
      InvalidateRect(view, nullptr, TRUE);
    }
    return;
  }
  std::vector<CHtmFrameWnd*> children;
  for (CHtmFrameWnd* c = m_frameSet.GetFirstChildFrame(); c; c = m_frameSet.GetNextChildFrame()) children.push_back(c);
  if (children.empty()) {
    if (GetViewHwnd()) PostMessageA(GetViewHwnd(), WM_PALETTECHANGED, reinterpret_cast<WPARAM>(changer), 0);
  } else {
    for (CHtmFrameWnd* c : children) PostMessageA(c->GetSafeHwnd(), WM_PALETTECHANGED, reinterpret_cast<WPARAM>(changer), 0);
  }
}

BOOL CHtmFrameWnd::OnQueryNewPalette() {
  const UINT changed = HtmRealizeSharedPalette(pel::gdi::WindowDC(m_hWnd).get(), FALSE);
  if (changed) {
    RealizeTree(nullptr, true);
    // Cleared last, after the views below have realized the palette too.
    HtmResetPaletteFlag();
  }
  return 1;
}

void CHtmFrameWnd::OnPaletteChanged(HWND changer) {
  // This window caused the change itself; realizing again in answer could send the message round
  // in a loop.
  if (changer == m_hWnd) return;
  RealizeTree(changer, false);
  if (HPALETTE palette = HtmGetSharedPalette()) {
    // Selected directly, so the palette-changed flag stays as it is.
    pel::gdi::WindowDC dc(m_hWnd);
    SelectPalette(dc.get(), palette, FALSE);
    RealizePalette(dc.get());
  }
}

void CHtmFrameWnd::OnSetFocus() {
  if (GetViewHwnd()) SetFocus(GetViewHwnd());
}

void CHtmFrameWnd::InvalidateAll() {
  if (m_bFrameSet) {
    for (CHtmFrameWnd* c = m_frameSet.GetFirstChildFrame(); c; c = m_frameSet.GetNextChildFrame()) c->InvalidateAll();
    InvalidateRect(m_hWnd, nullptr, TRUE);
    return;
  }
  if (GetViewHwnd()) InvalidateRect(GetViewHwnd(), nullptr, TRUE);
  InvalidateRect(m_hWnd, nullptr, TRUE);
}

// ---- timers

void CHtmFrameWnd::SetRefreshTimer(int seconds) {
  // Delays below 2 seconds, zero and negative ones included, become one second; 5 gives 5000
  // milliseconds.
  SetTimer(m_hWnd, kHtmRefreshTimer, seconds >= 2 ? static_cast<UINT>(seconds) * 1000u : 1000u, nullptr);
}

void CHtmFrameWnd::OnTimer(UINT_PTR id) {
  if (id == kHtmRefreshTimer) {
    if (HtmRefreshWord() == 0) {
      // Set before the refresh starts, so that further refresh ticks, from other frames too, are
      // ignored while the word is not 0.
      HtmRefreshWord() |= 2;
      OnRefreshTimer();
    }
  } else if (id >= kHtmFirstScriptTimer && id <= kHtmLastScriptTimer) {
    // A tick that comes while the frame or one below it still loads is skipped: the window
    // timer fires again.
    if (!HtmScriptingOn() || m_node.CountLoadsRecursive() != 0) return;
    if (ScriptTimerHook())
      ScriptTimerHook()(this, id);
    else if (m_pControl)
      m_pControl->m_scriptHost.OnTimer(id, &m_document);
  }
}

void CHtmFrameWnd::OnRefreshTimer() {
  CHtmLink* link = m_document.GetRefreshLink();
  if (!link) return;
  // The document may let go of the link in ReleaseContent, so a reference is held until the end of
  // this method.
  link->AddRef();
  m_document.ReleaseContent();
  KillTimer(m_hWnd, kHtmRefreshTimer);
  const char* full = link->GetFullURL();
  const std::string address = full ? full : "";
  LONG flags = static_cast<LONG>(link->m_dwFlags & 0x3FFFFFFFu);
  // Going to the address already shown adds 16, the same 0x10 that ReloadFrames sets.
  if (address == m_document.m_strAddress) flags += 16;
  const std::string target = link->GetTarget();
  if (!IsTop()) {
    // Counted before DrawData can start a load of its own. Command 1000 is sent only if the top
    // frame's tree had no loads at this point and DrawData succeeded.
    const int loads = m_pControl->GetTopFrame() ? m_pControl->GetTopFrame()->m_node.CountLoadsRecursive() : 0;
    m_pControl->FireExecContainerCmd(1003, 0, 0);
    HtmNavigation nav;
    nav.url = address;
    nav.flags = static_cast<DWORD>(flags);
    nav.target = target;
    nav.frameId = m_node.m_nFrameId;
    if (m_pControl->DrawData(nav) && loads == 0) m_pControl->FireExecContainerCmd(1000, 0, 0);
  } else {
    std::string to = target;
    LONG frameId = m_node.m_nFrameId;
    if (!to.empty()) {
      // The name is searched from this node down. An unknown name leaves frameId at this frame,
      // which turns the target into "_top", as do an empty target and the frame's own name.
      CHtmFrameNode* named = m_node.FindByName(to.c_str());
      if (named) frameId = named->m_nFrameId;
      if (frameId == m_node.m_nFrameId) to = "_top";
    } else {
      to = "_top";
    }
    if (m_pControl->Host()) m_pControl->Host()->DrawRequest(address.c_str(), flags, nullptr, 0, to.c_str(), frameId);
  }
  link->Release();
}

// ---- images whose sizes arrived

void CHtmFrameWnd::OnImagesSized() {
  if (!m_pView) return;
  CHtmView& view = View();
  std::vector<CHtmImageElement*> queue;
  {
    // The queue is taken by a swap, so the lock is held only briefly, and images that arrive
    // during the layout work below gather for a later message.
    std::lock_guard<std::mutex> hold(m_document.m_pendingLock);
    queue.swap(m_document.m_pendingImages);
  }
  auto redraw = [&](CHtmNode* n) { HtmDrawObjectBlock(view, n, kHtmCurrentFrame); };
  auto sizeChanged = [](CHtmImageElement* e) {
    // UpdateSize overwrites both sides, so the old ones are copied first. A new unit counts as a
    // change even when the number stays the same.
    const HtmImageSide w = e->m_width, h = e->m_height;
    e->UpdateSize();
    return w.value != e->m_width.value || w.unit != e->m_width.unit || h.value != e->m_height.value ||
           h.unit != e->m_height.unit;
  };
  CHtmImageElement* background = nullptr;
  // Every re-placement of this handler starts with the first flag 0: a first flag of 1 empties
  // the changed area first and could drop areas not shown yet.
  const BOOL firstFlag = FALSE;
  if (queue.size() == 1) {
    CHtmImageElement* e = queue[0];
    if (e && e->IsKindOf(kHtmKindBackgroundImage)) {
      background = e;
    } else if (e) {
      if (!sizeChanged(e)) {
        redraw(e);
      } else {
        CHtmNode* top = nullptr;
        int shown = view.RelayoutImages(e, TRUE, &top, firstFlag);
        if (!shown && !top) redraw(e);
        // RelayoutImages can name a further node to place; the chain is followed until none is
        // named, and the guard ends one that would go round for ever.
        for (int guard = 0; top && guard < 10000; ++guard) {
          CHtmNode* next = nullptr;
          shown = view.RelayoutImages(top, TRUE, &next, FALSE);
          if (!shown && !next) redraw(top);
          top = next;
        }
      }
    }
  } else if (!queue.empty()) {
    // Up to 9 images are placed with TRUE. From 10 on the single calls get FALSE, and one closing
    // call without a node follows them below.
    const BOOL complete = queue.size() < 10 ? TRUE : FALSE;
    std::vector<CHtmNode*> tops;
    for (CHtmImageElement* e : queue) {
      if (!e) continue;
      if (e->IsKindOf(kHtmKindBackgroundImage)) {
        background = e;
        continue;
      }
      if (!sizeChanged(e)) {
        redraw(e);
        continue;
      }
      CHtmNode* top = nullptr;
      const int shown = view.RelayoutImages(e, complete, &top, firstFlag);
      if (top) {
        // Images that name the same node list it once, so five of them cost one pass over that
        // node.
        if (std::find(tops.begin(), tops.end(), top) == tops.end()) tops.push_back(top);
      } else if (!shown) {
        redraw(e);
      }
    }
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
      CHtmNode* next = nullptr;
      view.RelayoutImages(*it, complete, &next, firstFlag);
    }
    if (queue.size() >= 10) {
      CHtmNode* none = nullptr;
      view.RelayoutImages(nullptr, TRUE, &none, firstFlag);
    }
  }
  // Only a background image without a parent element sets the view's flag and repaints the frame.
  if (background && !background->m_pParent) {
    view.m_bBackgroundLoaded = 1;
    InvalidateAll();
  }
}

// ---- commands of other browser windows

namespace {

std::string ColourText(COLORREF c) {
  // Room for "#", six digits and the terminator. A COLORREF has red in its low byte, so the parts
  // are taken out singly: 0x000080FF becomes "#FF8000".
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

}  // namespace

LRESULT CHtmFrameWnd::OnCloseRequest() {
  if (m_pControl) {
    // Loading is stopped before the content it feeds is released.
    m_pControl->StopDrawData();
    if (CHtmFrameWnd* top = m_pControl->GetTopFrame()) top->m_document.ReleaseContent();
  }
  Sleep(100);
  // The browser window this control lives in closes; a control hosted elsewhere stays.
  for (HWND w = GetParent(m_hWnd); w; w = GetParent(w)) {
    char cls[64] = {0};
    if (GetClassNameA(w, cls, sizeof cls) && std::strcmp(cls, "Lookwell32Class") == 0) {
      // Posted and not sent, so this handler returns before the window closes. The nearest match
      // on the way up is the only one asked.
      PostMessageA(w, WM_CLOSE, 0, 0);
      break;
    }
  }
  return 0;
}

LRESULT CHtmFrameWnd::OnWindowCommand(DWORD code, LONG commandId) {
  std::string text;
  if (code & 0x80000000u) {
    // The high bit marks a question, which is answered first so that the reply can be handed over
    // under commandId. A set command needs its text fetched first, and with an empty text nothing
    // is run.
    const std::string reply = RunWindowCommand(code, text);
    HtmReceiveCommand(commandId, &text, &reply);
  } else if (HtmReceiveCommand(commandId, &text, nullptr) && !text.empty()) {
    // The sender went on at once: a set command has no reply.
    RunWindowCommand(code, text);
  }
  return 0;
}

std::string CHtmFrameWnd::RunWindowCommand(DWORD code, const std::string& text) {
  const bool get = (code & 0x80000000u) != 0;
  const DWORD what = code & 0x7FFFFFFFu;
  CHtmDocContext::PageColors& colours = m_document.Colors();
  const HtmColorSettings settings = m_pControl ? m_pControl->Settings().color : HtmColorSettings{};
  auto colour = [&](COLORREF& own, uint32_t user, uint32_t userOn, COLORREF builtIn) -> std::string {
    if (get) {
      // A page colour of 0xFFFFFFFF means none was set. The page's colour comes first, then the
      // user's, then the built-in one; nonDocColor leaves out the page's. The built-in link colour
      // 0xFF0000 is blue in a COLORREF and is reported as "#0000FF".
      if (own != 0xFFFFFFFF && !settings.nonDocColor) return ColourText(own);
      return ColourText(userOn ? user : builtIn);
    }
    // The text is constant, while HtmColorFromValue is given a writable buffer with a terminator.
    std::vector<char> value(text.begin(), text.end());
    value.push_back(0);
    // Cut to 24 bits before the palette-relative mark is added, so a colour set here cannot equal
    // the 0xFFFFFFFF that stands for none.
    own = (HtmColorFromValue(value.data(), 1) & 0x00FFFFFF) | 0x02000000;
    m_document.PostCode(8, 0);
    return {};
  };
  switch (what) {
    case 1: return colour(colours.background, settings.back, settings.bBack, 0xFFFFFF);
    case 2: return colour(colours.text, settings.font, settings.bFont, 0);
    case 6:
      if (get) return m_document.m_strAddress;
      // Setting the address already shown does nothing; command 203 is the one that reloads.
      if (text != m_document.m_strAddress) {
        if (m_pControl && m_pControl->Host())
          m_pControl->Host()->DrawRequest(text.c_str(), 0, nullptr, 0, IsTop() ? "_top" : "", m_node.m_nFrameId);
        if (HWND view = GetViewHwnd()) SetForegroundWindow(GetAncestor(view, GA_ROOT));
      }
      return {};
    case 101: return get ? m_strName : std::string();
    case 104: return get ? std::to_string(GetHistoryLength()) : std::string();
    case 202:
      if (!get) GoHistory(std::atoi(text.c_str()));
      return {};
    case 203:
      if (!get) Reload(std::atoi(text.c_str()));
      return {};
    case 3: return colour(colours.link, settings.anchor1, settings.bAncer1, 0xFF0000);
    case 4: return colour(colours.active, settings.anchor3, settings.bAncer3, 0x0000FF);
    case 5: return colour(colours.visited, settings.anchor2, settings.bAncer2, 0x800080);
    case 7:
    case 200: {
      if (get) {
        // Command 7 is a default text kept per document, 200 a passing one: both are shown at
        // once, but only 7 is stored and can be read back.
        if (what != 7 || !m_pControl) return {};
        auto& statuses = m_pControl->m_scriptHost.m_defaultStatus;
        auto it = statuses.find(&m_document);
        return it == statuses.end() ? std::string() : it->second;
      }
      if (what == 7 && m_pControl) m_pControl->m_scriptHost.m_defaultStatus[&m_document] = text;
      m_document.ShowStatusText(text.c_str());
      return {};
    }
    case 100: return get && m_document.GetTitle() ? std::string(m_document.GetTitle()) : std::string();
    case 102: {
      if (!get) return {};
      // A negative m_nFirstDate gives the current time instead.
      const time_t when = m_document.m_nFirstDate >= 0 ? static_cast<time_t>(m_document.m_nFirstDate) : time(nullptr);
      struct tm local {};
      localtime_r(&when, &local);
      char stamp[64];
      strftime(stamp, sizeof stamp, "%m/%d/%y %H:%M:%S", &local);
      return stamp;
    }
    case 103: return get && m_pControl ? std::to_string(m_pControl->m_windowList.m_windowId) : std::string();
    case 204:
      if (!get) m_document.PostResetContent();
      return {};
    // Written pages: the text is always page text for the frame's writer, never a file's name.
    case 205:
      if (!get) LoadFrameSet(text.c_str());
      return {};
    case 206:
      if (!get) {
        // A write without an open stream starts a new page first. The pointer is tested again
        // afterwards, since the start may leave no stream.
        if (!m_pPageStream || m_pPageStream->HasEnded()) LoadFrameSet("text/html");
        if (m_pPageStream) m_pPageStream->Write(text.data(), static_cast<int>(text.size()));
      }
      return {};
    case 207:
      if (!get && m_pPageStream && !m_pPageStream->HasEnded()) EndPageStream();
      return {};
    default: return {};
  }
}

// ---- scripting across frames

namespace {

void PrepareTree(CHtmFrameNode* node, const CHtmDocument* except, int depth) {
  // The depth limit bounds the recursion: the root counts as 0, and nodes more than 64 levels
  // below it are not prepared.
  if (!node || !node->m_pWnd || depth > 64) return;
  CHtmDocument* d = &node->m_pWnd->m_document;
  // The excepted document is passed over, but the frames below it are still visited.
  if (d != except) d->PrepareScripting();
  // Copied so that a change to m_children during the loop does not upset it.
  const std::vector<CHtmFrameNode*> children = node->m_children;
  for (CHtmFrameNode* c : children) PrepareTree(c, except, depth + 1);
}

}  // namespace

void HtmPrepareFrameScripting(CHtmFrameWnd* frame, const CHtmDocument* except) {
  // Climbs from the given frame to the top, so siblings and parents are prepared as well as the
  // frames below. A null frame ends at PrepareTree's first test.
  CHtmFrameNode* root = frame ? &frame->m_node : nullptr;
  while (root && root->m_pParent) root = root->m_pParent;
  PrepareTree(root, except, 0);
}
