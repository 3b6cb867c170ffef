// The view window: creation, sizing, painting and the mouse (panning, link drags, hovering).
#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

#include "accessdesk/accessdesk.h"
#include "gdi/owned.h"
#include "com/dragdrop.h"
#include "pagepane/htmcommands.h"
#include "pagepane/htmform.h"
#include "pagepane/htmformctrl.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmlayout.h"
#include "pagepane/htmobject.h"
#include "pagepane/htmplugin.h"
#include "pagepane/htmrawtext.h"
#include "pagepane/htmview.h"
#include "user/dialogs.h"
#include "user/dragfiles.h"
#include "user/user.h"
#include "win32/globalmem.h"

namespace {

// Runs the window that shows a page. Messages enter through WndProc, which finds the view in the
// window's user data, and Handle passes them on to the size, paint and mouse methods or to
// OnInput. The document's painter, made on first use, holds the scroll origin that painting, hit
// tests and jumps share, and it needs a fresh copy of the selection after a change. Methods that
// walk the block store put its current block back through KeepCurrent. Scripts and the drag loop
// can re-enter the view, so nested paints are postponed and held links are reference counted.
const char kViewClass[] = "PLHtmView";
const char kViewName[] = "viewHTML";
constexpr int kPanDeadZone = 6;

// Codes that fill a cell with an object instead of a character. ElementAt reports no text for
// them, which keeps the text cursor away; ApplyPendingJump looks for 16 as an anchor's cell.
bool IsObjectCode(HtmTextUnit code) { return code == 6 || code == 7 || code == 12 || code == 16; }

// Keeps the store's current block across what selects others (the loading layout appends to
// the current block).
struct KeepCurrent {
  explicit KeepCurrent(CHtmBlockStore& s) : store(s), id(s.Current()) {}
  // Selects again just when the current block has changed, and does nothing if there was none at
  // the start.
  ~KeepCurrent() {
    if (id != kHtmNone && store.Current() != id) store.SelectBlock(id);
  }
  CHtmBlockStore& store;
  int32_t id;
};

std::string AddressOf(const std::string& text) {
  if (text.empty()) return std::string();
  // The corrected address can be longer than the text, hence the 2048 bytes on top of its size.
  std::string out(text.size() + 2048, '\0');
  DWORD length = 0;
  if (!GetCorrectURLPtr(text.c_str(), out.data(), DWORD(out.size()), &length) || length == 0) return std::string();
  // Capping the reported length at the buffer size means resize can cut the string but not extend
  // it.
  out.resize(std::min<size_t>(length, out.size()));
  return out;
}

// A shortcut opens what it names: an address as it is, a path as the file's address.
std::string CorrectURL(const std::string& text) {
  std::string out = AddressOf(text);
  if (out.empty()) return out;
  std::string target;
  // Text that is no shortcut keeps the address already worked out for it.
  if (!HtmResolveShortcut(nullptr, text.c_str(), target)) return out;
  const size_t colon = target.find(':');
  const bool address = colon != std::string::npos && colon > 1 && target.compare(colon, 3, "://") == 0;
  if (address || strncasecmp(target.c_str(), "mailto:", 7) == 0) return target;
  const std::string file = AddressOf(target);
  return file.empty() ? target : file;
}

}  // namespace

// What is dragged over the view: a file, a shortcut or a text that names an address, which
// the view opens when it is dropped.
class CHtmDropTarget final : public pel::com::RefCounted<CHtmDropTarget, IDropTarget, IID_IDropTarget> {
 public:
  explicit CHtmDropTarget(CHtmView* view) : m_pView(view) {}
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    // Cleared first, so that a refused drag can't leave the address of an earlier one for Drop to
    // open.
    m_strURL.clear();
    // The address is worked out once per drag, here; DragOver runs repeatedly and, like Drop, just
    // tests the stored string.
    if (m_bEnabled && m_pView->m_bOpenDropped) m_strURL = Candidate(data);
    if (effect) *effect = m_strURL.empty() ? DROPEFFECT_NONE : DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
    if (effect) *effect = m_bEnabled && m_pView->m_bOpenDropped && !m_strURL.empty() ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    m_strURL.clear();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    // Decided before the swap below, which empties m_strURL. From there on the address lives in a
    // local, so OpenURL's argument doesn't depend on this object's state.
    const bool open = m_bEnabled && m_pView->m_bOpenDropped && !m_strURL.empty();
    std::string url;
    url.swap(m_strURL);
    if (effect) *effect = open ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    if (open) m_pView->OpenURL(url.c_str());
    return S_OK;
  }
  // StartLinkDrag sets this to 0 while the view's own link is being dragged; the target then
  // answers DROPEFFECT_NONE.
  int m_bEnabled = 1;
  std::string m_strURL;

 private:
  // A file list is tried before text, and just its first file counts. The text is read when the
  // files gave no address, and an empty result means the drag is refused.
  static std::string Candidate(IDataObject* data) {
    std::string url;
    FORMATETC files{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (data->GetData(&files, &medium) == S_OK) {
      char path[261] = {0};
      if (DragQueryFileA(static_cast<HDROP>(medium.hGlobal), 0, path, sizeof path)) url = CorrectURL(path);
      // Once GetData has succeeded the medium belongs to the caller and must be released, even if
      // no path could be read from it.
      ReleaseStgMedium(&medium);
    }
    std::string text;
    if (url.empty() && pel::ole::GetDataText(data, CF_TEXT, &text, 4096)) url = CorrectURL(text);
    // A dropped text runs no script of the page.
    if (strncasecmp(url.c_str(), "javascript:", 11) == 0) url.clear();
    return url;
  }
  CHtmView* m_pView;
};

// Turns the distance from the pan anchor into a signed speed: 5 gives 0, 6 gives (6 + 3) / 8 = 1,
// 13 gives 2 and -6 gives -1. Division truncates toward zero, so both directions behave alike.
int HtmPanSpeed(int d) {
  if (d >= kPanDeadZone) return (d + 3) / 8;
  if (d <= -kPanDeadZone) return (d - 3) / 8;
  return 0;
}

CHtmView::CHtmView(CHtmFrameWnd* frame) : m_pFrame(frame), m_pDropTarget(new CHtmDropTarget(this)) {
  m_hLinkCursor = LoadCursorA(nullptr, IDC_HAND);
  m_hArrowCursor = LoadCursorA(nullptr, IDC_ARROW);
  m_hTextCursor = LoadCursorA(nullptr, IDC_IBEAM);
}

CHtmView::~CHtmView() {
  // Both link pointers hold a reference of their own, taken when the link was stored.
  if (m_pPressedLink) m_pPressedLink->Release();
  if (m_pHoverLink) m_pHoverLink->Release();
  if (m_hWnd) {
    // The drop target points back at the view without owning it, so it is revoked before the view
    // goes away.
    RevokeDragDrop(m_hWnd);
    // With the user data cleared, messages sent during DestroyWindow go to DefWindowProcA and
    // don't reach a view that is being destroyed.
    SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
    DestroyWindow(m_hWnd);
  }
  m_pDropTarget->Release();
}

// Asks the host to load the address into this view's frame, which it names by frame id. Without a
// frame, control or host, nothing happens.
void CHtmView::OpenURL(const char* url) {
  if (m_pFrame && m_pFrame->m_pControl && m_pFrame->m_pControl->Host())
    m_pFrame->m_pControl->Host()->DrawRequest(url, 0, "", 0, "", m_pFrame->m_node.m_nFrameId);
}

// Needs a document, which callers check beforehand. The painter belongs to the document and is
// made on first use; the window handle is set again on each call, so it is the current one.
CHtmPainter& CHtmView::Painter() {
  CHtmDocument* d = m_pDocument;
  if (!d->m_pPainter) d->m_pPainter = std::make_unique<CHtmPainter>(d->m_store);
  CHtmPainter& p = *d->m_pPainter;
  p.m_hView = m_hWnd;
  // The colour settings are filled in later if the frame had no control when the painter was made.
  if (m_pFrame && m_pFrame->m_pControl && !p.m_pSettings) p.m_pSettings = &m_pFrame->m_pControl->Settings().color;
  return p;
}

bool CHtmView::Create(HWND parent, const RECT& rect) {
  static bool registered = false;
  // A window class is registered once per process, so later views reuse it.
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = WndProc;
    wc.lpszClassName = kViewClass;
    wc.hCursor = nullptr;  // the view sets its cursor on every move
    RegisterClassA(&wc);
    registered = true;
  }
  // The view travels as the creation parameter, and WndProc picks it up in WM_NCCREATE. That is
  // why m_hWnd is already valid when WM_CREATE arrives, before this call returns.
  m_hWnd = CreateWindowExA(0, kViewClass, kViewName, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect.left, rect.top,
                           rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, nullptr, this);
  return m_hWnd != nullptr;
}

LRESULT CALLBACK CHtmView::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
    auto* view = static_cast<CHtmView*>(cs->lpCreateParams);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    if (view) view->m_hWnd = hwnd;
  }
  auto* self = reinterpret_cast<CHtmView*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // Messages that come before WM_NCCREATE, or after the destructor has cleared the user data, have
  // no view to go to.
  if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
  return self->Handle(msg, wParam, lParam);
}

LRESULT CHtmView::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      DragAcceptFiles(m_hWnd, TRUE);
      if (m_pDropTarget) RegisterDragDrop(m_hWnd, m_pDropTarget);
      return 0;
    case WM_SIZE:
      DefWindowProcA(m_hWnd, msg, wParam, lParam);
      OnSize(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_SETFOCUS:
      DefWindowProcA(m_hWnd, msg, wParam, lParam);
      // A plugin that fills the window gets the keyboard: focus moves on to its first child
      // window.
      if (HWND plugin = FullWindowPlugin()) {
        HWND child = GetWindow(plugin, GW_CHILD);
        if (child && IsWindow(child)) SetFocus(child);
      }
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased. OnPaint fills the clip area itself, and a separate erase
      // before it would flicker.
      return 1;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_DROPFILES: {
      // Files the layer hands over without the drag loop: the first one opens.
      auto drop = reinterpret_cast<HDROP>(wParam);
      char path[261] = {0};
      std::string url;
      if (m_bOpenDropped && DragQueryFileA(drop, 0, path, sizeof path)) url = CorrectURL(path);
      // The path has been copied by now; DragFinish frees the memory behind the handle.
      DragFinish(drop);
      if (!url.empty() && strncasecmp(url.c_str(), "javascript:", 11) != 0) OpenURL(url.c_str());
      return 0;
    }
    case WM_MOUSEMOVE:
      // The signed casts matter while the mouse is captured: left of or above the window, a
      // coordinate word of 0xFFFF has to read as -1, not 65535.
      OnMouseMove(static_cast<UINT>(wParam), POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))});
      return 0;
    default: {
      bool handled = false;
      const LRESULT result = OnInput(msg, wParam, lParam, &handled);
      return handled ? result : DefWindowProcA(m_hWnd, msg, wParam, lParam);
    }
  }
}

// Takes a rectangle in device pixels measured from the document's origin and shifts it by the
// scroll position into client coordinates. With the page scrolled down 100 pixels, a top of 130
// becomes 30.
void CHtmView::InvalidateDocRect(const RECT& docRect) {
  if (!m_hWnd) return;
  CHtmPainter& p = Painter();
  const int32_t sx = p.ToDevice(p.m_scroll.x), sy = p.ToDevice(p.m_scroll.y);
  RECT r{docRect.left - sx, docRect.top - sy, docRect.right - sx, docRect.bottom - sy};
  InvalidateRect(m_hWnd, &r, TRUE);
}

// ---- size

CHtmEmbedElement* CHtmView::FindEmbedElement() {
  // The layout's own list: the parser may be adding to the page's chain meanwhile.
  CHtmLayout* layout = m_pDocument ? m_pDocument->m_pLayout.get() : nullptr;
  if (!layout) return nullptr;
  for (CHtmNode* n : layout->PlacedNodes())
    if (n->m_nKind == HTM_KIND_PLUGIN)
      if (auto* e = dynamic_cast<CHtmEmbedElement*>(n)) return e;
  return nullptr;
}

HWND CHtmView::FullWindowPlugin() {
  if (!m_pFrame || !m_pFrame->m_bFullWindowPlugin) return nullptr;
  CHtmEmbedElement* e = FindEmbedElement();
  HWND window = e && e->m_pInstance ? e->m_pInstance->m_hWnd : nullptr;
  // The plugin may have destroyed its window, so the stored handle is tested before use.
  return window && IsWindow(window) ? window : nullptr;
}

void CHtmView::OnSize(int width, int height) {
  // A full-window plugin covers the view, so it is just resized and no page layout takes place.
  if (HWND plugin = FullWindowPlugin()) {
    MoveWindow(plugin, 0, 0, width, height, TRUE);
    return;
  }
  m_nWidth = width;
  m_nHeight = height;
  if (!m_pDocument || !m_pDocument->m_pLayout) return;
  CHtmPainter& p = Painter();
  // The layout pass may select other blocks, while a page still loading appends to the current
  // one.
  KeepCurrent keep(m_pDocument->m_store);
  RECT changed{0, 0, 0, 0};
  // The frame's layout width: the same whether or not its vertical bar is shown.
  const int layoutWidth = m_pFrame ? m_pFrame->LayoutWidth() : width;
  p.ViewResized(pel::gdi::WindowDC(m_hWnd).get(), RECT{0, 0, layoutWidth, height}, *m_pDocument->m_pLayout, &changed);
  // An empty rectangle means that nothing moved, so there is nothing to redraw.
  if (IsRectEmpty(&changed)) return;
  // To the visible area's right and bottom edges.
  const int32_t sx = p.ToDevice(p.m_scroll.x), sy = p.ToDevice(p.m_scroll.y);
  // The rectangle is in document pixels, so the visible edge is scroll plus size: scrolled to 200
  // in a view 600 wide, the right edge must reach at least 800.
  changed.right = std::max<LONG>(changed.right, sx + width);
  changed.bottom = std::max<LONG>(changed.bottom, sy + height);
  InvalidateDocRect(changed);
  m_pDocument->m_pLayout->ClearChanged();
}

// ---- paint

void CHtmView::OnPaint() {
  PAINTSTRUCT ps{};
  // Called for a nested paint too: it validates the update region, without which WM_PAINT would
  // keep coming.
  HDC dc = BeginPaint(m_hWnd, &ps);
  if (m_bPainting) {
    // A paint from a loop inside the running one: drawn once that paint is over.
    ++m_nIgnoredPaints;
    UnionRect(&m_pendingPaint, &m_pendingPaint, &ps.rcPaint);
    EndPaint(m_hWnd, &ps);
    return;
  }
  m_bPainting = 1;
  ++m_nPaints;
  RECT clip{};
  GetClipBox(dc, &clip);
  if (HPALETTE palette = HtmGetSharedPalette()) {
    SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
  }
  if (m_pDocument) {
    CHtmPainter& p = Painter();
    KeepCurrent keep(m_pDocument->m_store);
    // Copied on each paint, so a change of the document's colours shows at the next one.
    p.m_pageBackground = m_pDocument->Colors().background;
    p.m_docLinkColour = m_pDocument->Colors().link;
    p.m_docVisitedColour = m_pDocument->Colors().visited;
    // Through this map the painter sees the frame arguments that HtmDrawObjectBlock records.
    p.m_pObjectFrames = &m_objectFrames;
    // A link asks the visit history the first time it is shown, and after a refresh for its
    // address.
    if (!p.m_isVisited)
      p.m_isVisited = [](CHtmNode* n) {
        auto* e = dynamic_cast<CHtmElement*>(n);
        return e && e->GetLink() && e->GetLink()->UpdateVisited() == 1;
      };
    COLORREF colour = 0xFFFFFF;
    bool image = false;
    p.GetBackgroundColour(nullptr, &colour, &image);
    // The solid colour is a fallback for when the frame has no background to tile, or there is no
    // frame.
    if (!m_pFrame || !m_pFrame->TileBackground(dc, m_hWnd, clip)) {
      // The mask clears the high byte, which in a COLORREF can mark a palette reference.
      FillRect(dc, &clip, pel::gdi::UniqueBrush(CreateSolidBrush(colour & 0x00FFFFFF)).get());
    }
    if (m_nLines > 0) {
      // The painter draws from its own copy of the selection.
      p.m_selection = m_selection;
      p.Paint(dc);
      // The form controls' windows stand where their blocks are now.
      HtmPlaceFormWindows(*m_pDocument, p, m_hWnd);
      p.RedrawWindowedObjects(dc);
    }
    // The blink state goes from 0 to 1 when a blinking page has been painted, and to 2 once the
    // timer runs, so repeated paints don't start it again.
    if (p.m_bPageBlinks && m_nBlinkState == 0 && !HtmNoBlinking()) m_nBlinkState = 1;
    if (m_nBlinkState == 1) {
      SetTimer(m_hWnd, kHtmBlinkTimer, kHtmBlinkIntervalMs, nullptr);
      m_nBlinkState = 2;
    }
  } else {
    FillRect(dc, &clip, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  if (m_whilePainting) m_whilePainting();
  m_bPainting = 0;
  EndPaint(m_hWnd, &ps);
  // Areas that nested paints gave up are invalidated after EndPaint and arrive as a new WM_PAINT.
  // The rectangle is emptied first so that it is requested once.
  if (!IsRectEmpty(&m_pendingPaint)) {
    const RECT again = m_pendingPaint;
    m_pendingPaint = {0, 0, 0, 0};
    InvalidateRect(m_hWnd, &again, FALSE);
  }
}

// ---- mouse

bool CHtmView::Pan(POINT pt) {
  if (!HtmModule().intelliMouse || !m_bPanning) return false;
  const int dx = pt.x - m_ptPanAnchor.x, dy = pt.y - m_ptPanAnchor.y;
  // Moving right scrolls the page left: the horizontal speed has the opposite sign.
  m_nPanSpeedX = -HtmPanSpeed(dx);
  m_nPanSpeedY = HtmPanSpeed(dy);
  // Bit 2 stands for horizontal and bit 1 for vertical movement. With dx = 20 and dy = 3 the
  // speeds are -2 and 0, which gives 2.
  m_nPanBits = (m_nPanSpeedX ? 2 : 0) | (m_nPanSpeedY ? 1 : 0);
  // The timer starts when the pointer first leaves the dead zone, and further moves just change
  // the speeds it works with.
  if (m_nPanBits && !m_nPanTimer) m_nPanTimer = SetTimer(m_hWnd, kHtmPanTimer, kHtmPanIntervalMs, nullptr);
  // True inside the dead zone as well, so that hovering and selecting stay off during a pan.
  return true;
}

CHtmNode* CHtmView::ElementAt(POINT client, bool* text) {
  *text = false;
  int32_t block = kHtmNone, pos = kHtmNone;
  // A point that hits no position gives null with text false, which OnMouseMove shows as the plain
  // arrow.
  if (!PositionAt(client, &block, &pos)) return nullptr;
  CHtmBlockStore& store = m_pDocument->m_store;
  KeepCurrent keep(store);
  const HtmTextUnit code = store.GetTextCharOfBlock(block, DWORD(pos));
  *text = !IsObjectCode(code);
  HtmCharAttr a{};
  if (!store.GetCharAttrOfBlock(block, DWORD(pos), &a)) return nullptr;
  return a.link;
}

// Converts a client point to the store's units and asks for the block and position there. Both
// outputs start as kHtmNone, and success needs both to be set.
bool CHtmView::PositionAt(POINT client, int32_t* block, int32_t* pos) {
  if (!m_pDocument) return false;
  CHtmBlockStore& store = m_pDocument->m_store;
  KeepCurrent keep(store);
  CHtmPainter& p = Painter();
  const int64_t s = p.m_nHimetric100 > 0 ? p.m_nHimetric100 : 2646;
  // The scroll offset is added in pixels before scaling: x = 50, unscrolled, at 2646 gives 50 *
  // 2646 / 100 = 1323. The 64-bit product keeps far-scrolled pages from overflowing.
  const int32_t x = int32_t((int64_t(client.x) + p.ToDevice(p.m_scroll.x)) * s / 100);
  const int32_t y = int32_t((int64_t(client.y) + p.ToDevice(p.m_scroll.y)) * s / 100);
  int32_t line = kHtmNone;
  *block = *pos = kHtmNone;
  return store.HitTest(x, y, block, &line, pos) && *block != kHtmNone && *pos != kHtmNone;
}

// A press away from links starts a selection there; dragging with the button down extends it.
void CHtmView::SelectionPress(UINT, POINT pt) {
  if (m_nLines == 0 || !m_pDocument || m_pPressedLink) return;
  bool text = false;
  if (CHtmNode* node = ElementAt(pt, &text)) {
    CHtmLink* link = node->GetLinkAt(PointInObject(node, pt));
    if (auto* element = dynamic_cast<CHtmElement*>(node); !link && element) link = element->GetLink();
    // A press on a link belongs to the link, so no selection starts.
    if (link) return;
  }
  int32_t block = kHtmNone, pos = kHtmNone;
  pel::gdi::WindowDC dc(m_hWnd);
  CHtmPainter& p = Painter();
  KeepCurrent keep(m_pDocument->m_store);
  // The old selection goes even if the press hits no text, so a click on an empty area clears it.
  m_selection.Erase(&p, dc.get());
  if (PositionAt(pt, &block, &pos)) {
    m_selection.OnMouseMove(block, pos, &p, dc.get());
    // Capture keeps the moves coming when the pointer leaves the window during the drag.
    SetCapture(m_hWnd);
  }
  p.m_selection = m_selection;
}

void CHtmView::SelectionRelease() {
  if (!m_selection.dragging) return;
  // Set before ReleaseCapture, which sends WM_CAPTURECHANGED at once, so a handler already sees
  // the drag as over.
  m_selection.dragging = false;
  if (m_pDocument) Painter().m_selection = m_selection;
  if (GetCapture() == m_hWnd) ReleaseCapture();
}

bool CHtmView::ExtendSelection(POINT pt) {
  if (!m_selection.dragging || !m_pDocument) return false;
  int32_t block = kHtmNone, pos = kHtmNone;
  // The selection stays inside the block it began in; other blocks, or the same position again,
  // change nothing.
  if (PositionAt(pt, &block, &pos) && block == m_selection.block && pos != m_selection.last) {
    pel::gdi::WindowDC dc(m_hWnd);
    CHtmPainter& p = Painter();
    KeepCurrent keep(m_pDocument->m_store);
    m_selection.OnMouseMove(block, pos, &p, dc.get());
    p.m_selection = m_selection;
  }
  // True for the whole drag, even if nothing was extended, so OnMouseMove doesn't go on to
  // hovering.
  return true;
}

POINT CHtmView::PointInObject(CHtmNode* node, POINT client) {
  // An image map answers for points in its own block.
  if (node->m_nKind != HTM_KIND_MAP_IMAGE || !m_pDocument) return client;
  return ImagePoint(node, client);
}

void CHtmView::FireMouseOnAnchor(const char* text) {
  if (m_pFrame && m_pFrame->m_pControl && m_pFrame->m_pControl->Host())
    m_pFrame->m_pControl->Host()->MouseOnAnchor(text ? text : "");
}

// The result tells whether the link has a script for this event, not whether it ran: with
// scripting off, or while the frame or its children still load, it is skipped and the answer is
// still true.
bool CHtmView::RunLinkScript(CHtmLink* link, bool over) {
  const std::string& script = over ? link->m_strMouseOver : link->m_strMouseOut;
  if (script.empty()) return false;
  if (HtmScriptingOn() && m_pFrame && m_pFrame->m_node.CountLoadsRecursive() == 0 && m_pDocument)
    m_pDocument->EvalScriptText(script.c_str());
  return true;
}

void CHtmView::LeaveLink() {
  if (!m_pHoverLink) return;
  CHtmLink* link = m_pHoverLink;
  // Cleared before the script runs, so a script that leads back here doesn't leave the same link
  // twice. The reference is dropped last and keeps the link alive meanwhile.
  m_pHoverLink = nullptr;
  RunLinkScript(link, false);
  link->Release();
}

// Runs the whole drag of the pressed link and returns once it has ended. False means that the view
// was destroyed meanwhile, and the caller must then touch no member.
bool CHtmView::StartLinkDrag(POINT) {
  CHtmLink* link = m_pPressedLink;
  m_bDragFinished = 0;
  const char* full = link->GetFullURL();
  // A copy, since the data object and the drag loop need the text independently of the link.
  const std::string text = full ? full : "";
  ++m_nDrags;
  m_strLastDrag = text;
  DWORD effect = DROPEFFECT_NONE;
  IDataObject* data = nullptr;
  IDropSource* source = nullptr;
  // A weak pointer on the stack outlives the view and tells after the loop whether it still
  // exists.
  const std::weak_ptr<int> life = m_pLife;
  if (pel::ole::CreateTextDataObject(text, false, &data) == S_OK && pel::ole::CreateDropSource(&source) == S_OK) {
    // The view takes no drop of its own link.
    m_pDropTarget->m_bEnabled = 0;
    if (DoDragDrop(data, source, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, &effect) != DRAGDROP_S_DROP)
      effect = DROPEFFECT_NONE;
    // The loop dispatches every message: the frame, and the view with it, may be gone (its
    // destructor released the pressed link).
    if (life.expired()) {
      // Just locals are used on this path, because this object no longer exists.
      source->Release();
      data->Release();
      return false;
    }
    m_pDropTarget->m_bEnabled = 1;
  }
  if (source) source->Release();
  if (data) data->Release();
  // Cleared before the release, so the member doesn't point to a link whose reference is gone.
  m_pPressedLink = nullptr;
  ShowPressed(nullptr);
  link->Release();
  m_bDragFinished = 1;
  // Dropped: the link no longer shows pressed.
  if (effect) {
    m_selection = CHtmSelection{};
    InvalidateRect(m_hWnd, nullptr, FALSE);
  }
  return true;
}

void CHtmView::OnMouseMove(UINT flags, POINT pt) {
  // A page without laid-out lines has nothing to hit, so the arrow is shown and no hit test is
  // made.
  if (m_nLines == 0) {
    if (m_hCursor != m_hArrowCursor) SetCursor(m_hArrowCursor);
    m_hCursor = m_hArrowCursor;
    return;
  }
  // Panning comes first, then a running selection; each takes the move for itself.
  if (Pan(pt)) return;
  if ((flags & MK_LBUTTON) && ExtendSelection(pt)) return;
  bool text = false;
  CHtmNode* node = ElementAt(pt, &text);
  auto* element = dynamic_cast<CHtmElement*>(node);
  CHtmLink* link = nullptr;
  if (node) link = node->GetLinkAt(PointInObject(node, pt));
  // An image map's answer for the point goes before the link around the element.
  if (!link && element) link = element->GetLink();
  if (m_pPressedLink) {
    // A drag starts when the pointer leaves the pressed link, not after a set distance. On false
    // the view is gone, hence the immediate return.
    if (link != m_pPressedLink && !StartLinkDrag(pt)) return;
    DefWindowProcA(m_hWnd, WM_MOUSEMOVE, flags, MAKELPARAM(pt.x, pt.y));
    return;
  }
  HCURSOR cursor = text ? m_hTextCursor : m_hArrowCursor;
  const char* status = m_pDocument ? m_pDocument->m_strStatusText.c_str() : "";
  if (!node) {
    if (m_pHoverLink) {
      FireMouseOnAnchor(status);
      LeaveLink();
    }
    cursor = m_hArrowCursor;
  } else if (link) {
    if (link->GetURL() || link->GetScriptText()) cursor = m_hLinkCursor;
    if (link != m_pHoverLink) {
      LeaveLink();
      // The reference lets later moves compare against this link safely even if the page drops it.
      // The old link's mouse-out script has already run in LeaveLink.
      link->AddRef();
      m_pHoverLink = link;
      RunLinkScript(link, true);
    }
    // A link with a mouse-over script leaves the status text to that script; holding Shift shows
    // its address anyway.
    if (link->m_strMouseOver.empty() || (flags & MK_SHIFT) || GetKeyState(VK_SHIFT) < 0) {
      const char* full = link->GetFullURL();
      FireMouseOnAnchor(full ? full : "");
    }
  } else if (m_pHoverLink) {
    LeaveLink();
    FireMouseOnAnchor(status);
  }
  m_hCursor = cursor;
  SetCursor(cursor);
  DefWindowProcA(m_hWnd, WM_MOUSEMOVE, flags, MAKELPARAM(pt.x, pt.y));
}

// ---- the pending jump and object redraws

bool CHtmView::ApplyPendingJump() {
  // Applied again at each step: the content that holds the point may not be there yet, and
  // the bars pull the origin back inside what there is.
  auto scrollTo = [this](POINT point) {
    CHtmPainter& p = Painter();
    const POINT before = p.m_scroll;
    p.m_scroll = point;
    int page = 0;
    // A negative result means that the page can't scroll on this axis, so its origin goes back to
    // 0.
    if (m_pFrame->ScrollPermille(true, &page) < 0) p.m_scroll.y = 0;
    if (m_pFrame->ScrollPermille(false, &page) < 0) p.m_scroll.x = 0;
    // Nothing is redrawn if the origin ends where it was, which makes repeated calls cheap.
    if (p.m_scroll.x != before.x || p.m_scroll.y != before.y) {
      InvalidateRect(m_hWnd, nullptr, TRUE);
      m_pFrame->UpdateScrollBars(TRUE);
    }
    return true;
  };
  // A stored point takes precedence over an anchor name.
  if (m_pFrame && m_pDocument && m_pFrame->m_bPendingPoint) return scrollTo(m_pFrame->m_ptPending);
  if (!m_pFrame || !m_pDocument || m_pFrame->m_strAnchor.empty()) return false;
  CHtmBlockStore& store = m_pDocument->m_store;
  KeepCurrent keep(store);
  const int32_t root = store.Root();
  const int32_t index = store.FindNamedAnchor(m_pFrame->m_strAnchor.c_str());
  if (root != kHtmNone && index < 0) {
    // No anchor of that name: "top", "bottom" and their like name the page's ends.
    POINT at{0, 0};
    if (!HtmFragmentPoint(store, m_pFrame->m_strAnchor.c_str(), true, &at)) return false;
    return scrollTo(POINT{0, at.y});
  }
  // The text calls below work on the store's current block, so the root must be selected first.
  if (root == kHtmNone || index < 0 || !store.SelectBlock(root)) return false;
  // The anchor's cell in the root names its index; the line it stands on is the target.
  const int32_t length = store.CurrentState().textLength;
  for (int32_t pos = 0; pos < length;) {
    if (store.HtmTextCharAt(DWORD(pos)) == 16 && store.GetCharAttr(DWORD(pos)).size == index) {
      const int32_t line = store.LineOfPosition(DWORD(pos));
      // If the anchor's line isn't laid out yet, false tells the caller that the jump hasn't been
      // made.
      if (line == kHtmNone || line < 0 || line >= store.CurrentState().terminatingLine) return false;
      CHtmPainter& p = Painter();
      const int32_t top = store.GetLine(DWORD(line)).top;
      if (p.m_scroll.y == top) return true;
      p.m_scroll.y = top;
      InvalidateRect(m_hWnd, nullptr, TRUE);
      m_pFrame->UpdateScrollBars(TRUE);
      return true;
    }
    const DWORD next = store.HtmNextTextPos(DWORD(pos));
    // A next position that doesn't advance ends the search, which would otherwise loop forever.
    if (next <= DWORD(pos)) break;
    pos = int32_t(next);
  }
  return false;
}

// Records the object's frame argument and invalidates its place; the drawing itself follows with
// the next WM_PAINT.
void HtmDrawObjectBlock(CHtmView& view, CHtmNode* object, int frameArgument) {
  CHtmDocument* d = view.GetDocument();
  if (!d || !d->m_pLayout || !object) return;
  // Stored before the placement tests, so an object without a place yet is drawn with this value
  // once it has one.
  view.m_objectFrames[object] = frameArgument;
  const int32_t block = d->m_pLayout->NodeBlock(object);
  HtmBlockEntry e;
  if (block == kHtmNone || !d->m_store.ReadBlockEntry(block, &e) || e.placed.left == kHtmNone ||
      e.placed.right == kHtmNone || e.placed.bottom == kHtmNone)
    return;
  CHtmPainter& p = view.Painter();
  // The added 1 makes up for a RECT's right and bottom edges being exclusive: a block whose right
  // edge converts to pixel 40 needs 41 for that pixel to be redrawn.
  view.InvalidateDocRect(RECT{p.ToDevice(e.placed.left), p.ToDevice(e.placed.top), p.ToDevice(e.placed.right) + 1,
                              p.ToDevice(e.placed.bottom) + 1});
}
