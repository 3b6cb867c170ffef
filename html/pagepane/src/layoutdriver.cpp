// The layout driver: when the document is laid out and how much of it. Loading steps lay out
// the new nodes and repaint what changed; an image whose size became known lays out the
// elements it sizes; a resize lays the root out again; the page's end starts its refresh
// timer and load events.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "gdi/owned.h"
#include "pagekit/genfunc.h"
#include "pagepane/htmanimate.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmmulticol.h"
#include "pagepane/htmview.h"
#include "pagepane/htmtable.h"
#include "user/user.h"
#include "win32/time.h"

namespace {

constexpr DWORD kImageStatusIntervalMs = 800;
constexpr int32_t kResizeSlack = 5;     // units of width a resize may change without a layout
constexpr int kManyElements = 10;       // from this many failed elements on, one final layout
constexpr int kTopNodeChain = 100000;   // a container chain longer than this is broken
// The image messages never start the changed area anew: an area laid out but not shown yet
// (a pass with the complete flag 0) would be lost. What was shown is cleared by the view.
constexpr BOOL kFirstFlag = FALSE;

std::atomic<DWORD> g_lastImageStatus{0};
std::atomic<bool> g_imageStatusShown{false};

bool Set(const HtmRect& r) { return r.left != kHtmNone && r.top != kHtmNone && r.right != kHtmNone && r.bottom != kHtmNone; }

bool AllZero(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

void ShowStatus(CHtmFrameWnd* frame, const char* text) {
  if (frame && frame->m_pControl && frame->m_pControl->Host()) frame->m_pControl->Host()->StatusText(text);
}

}  // namespace

// ---- CHtmLayout: the driver's side

unsigned CHtmLayout::NextSerial() {
  static std::atomic<unsigned> serial{0};
  return ++serial;
}

int32_t CHtmLayout::ToPixels(int32_t units) const {
  if (painter_) return painter_->ToDevice(units);
  return static_cast<int32_t>((int64_t(units) * 100 + 1323) / 2646);
}

int32_t CHtmLayout::ToUnits(int32_t pixels) const {
  const int64_t s = painter_ && painter_->m_nHimetric100 > 0 ? painter_->m_nHimetric100 : 2646;
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t(pixels) * s / 100, -(1 << 28), 1 << 28));
}

HtmRect CHtmLayout::PixelsToUnits(const RECT& r) {
  return {ToUnits(r.left), ToUnits(r.top), ToUnits(r.right), ToUnits(r.bottom)};
}

void CHtmLayout::AddChanged(const HtmRect& r) {
  if (!Set(r)) return;
  if (!Set(changed_)) {
    changed_ = r;
    return;
  }
  changed_.left = std::min(changed_.left, r.left);
  changed_.top = std::min(changed_.top, r.top);
  changed_.right = std::max(changed_.right, r.right);
  changed_.bottom = std::max(changed_.bottom, r.bottom);
}

// The root's lines from `line` on down to the content's end, across the page's width.
void CHtmLayout::AddChangedFromLine(DWORD line) {
  const int32_t root = store_.Root();
  if (root == kHtmNone || !store_.SelectBlock(root)) return;
  const DWORD count = DWORD(std::max<int32_t>(0, store_.CurrentState().terminatingLine));
  if (count == 0) return;
  const int32_t top = store_.GetLine(std::min(line, count - 1)).top;
  const SIZE content = store_.GetContentSize();
  const int32_t right = std::max<int32_t>(content.cx, Set(layoutRect_) ? layoutRect_.right : 0);
  const int32_t bottom = std::max<int32_t>(content.cy, top + 1);
  AddChanged({0, std::max(0, top), std::max<int32_t>(right, 1), bottom});
  store_.SelectBlock(root);
}

RECT CHtmLayout::ChangedInPixels() const {
  if (!Set(changed_)) return {0, 0, 0, 0};
  RECT r{ToPixels(changed_.left), ToPixels(changed_.top), ToPixels(changed_.right), ToPixels(changed_.bottom)};
  if (r.right <= r.left || r.bottom <= r.top) return {0, 0, 0, 0};
  return r;
}

LONG CHtmLayout::RootLines() {
  const int32_t root = store_.Root();
  if (root == kHtmNone) return 0;
  const LONG n = store_.GetLineCountOfBlock(root);
  store_.SelectBlock(root);
  return n;
}

int32_t CHtmLayout::NodeBlock(CHtmNode* node) const {
  auto it = nodeBlocks_.find(node);
  return it == nodeBlocks_.end() ? kHtmNone : it->second;
}

void CHtmLayout::SetPending(CHtmNode* first, CHtmNode* last, bool final) {
  if (first) {
    if (!pendingFirst_) pendingFirst_ = first;
    pendingLast_ = last ? last : first;
  }
  if (final) pendingFinal_ = true;
}

LONG CHtmLayout::LayOutPendingNodes() {
  CHtmNode* first = pendingFirst_;
  CHtmNode* last = pendingLast_;
  const bool final = pendingFinal_;
  pendingFirst_ = pendingLast_ = nullptr;
  pendingFinal_ = false;
  const int32_t root = store_.Root();
  if (root == kHtmNone || !store_.SelectBlock(root)) return 0;
  const DWORD before = DWORD(std::max<int32_t>(0, store_.CurrentState().terminatingLine));
  if (first)
    LayoutRange(first, last, final);
  else if (final)
    Resume(true);
  // The last line may have broken differently once text was added to it.
  AddChangedFromLine(before ? before - 1 : 0);
  contentHeight_ = ToPixels(store_.GetContentSize().cy);
  return RootLines();
}

LONG CHtmLayout::LayoutPending(const RECT& viewRect, RECT* changed, HDC) {
  if (changed) *changed = {0, 0, 0, 0};
  if (!HasPending()) return RootLines();
  layoutRect_ = PixelsToUnits(viewRect);
  if (store_.Root() == kHtmNone) store_.CreateRootBlock();
  store_.FlushLines();
  // The changed area accumulates until the view shows it: nothing laid out goes unseen.
  const LONG lines = LayOutPendingNodes();
  if (changed) *changed = ChangedInPixels();
  return lines;
}

// The node's size in pixels from what it says of itself: an image element its display size
// (a percentage of the free width), any other node its box.
static bool MeasureNode(CHtmNode* node, int32_t freePixels, SIZE* out) {
  if (auto* image = dynamic_cast<CHtmImageElement*>(node)) {
    auto side = [&](const HtmImageSide& s, int32_t of) -> int32_t {
      if (s.value < 0) return -1;
      return s.Percent() ? int32_t(int64_t(of) * std::min<int32_t>(s.value, 100) / 100) : s.value;
    };
    const int32_t w = side(image->m_width, freePixels), h = side(image->m_height, freePixels);
    if (w < 0 || h < 0) return false;
    const int32_t frame = 2 * std::clamp<LONG>(image->m_nBorder, 0, 1000);
    *out = {std::min(w + frame, 1 << 20), std::min(h + frame, 1 << 20)};
    return true;
  }
  LONG pair[2] = {0, 0};
  if (!node->GetBoxSize(pair)) return false;
  *out = {std::clamp<LONG>(pair[0], 0, 1 << 20), std::clamp<LONG>(pair[1], 0, 1 << 20)};
  return true;
}

bool CHtmLayout::RelayoutNodeBlock(CHtmNode* node) {
  // A table measures its cells again around what changed in them.
  if (auto* table = node && node->m_nKind == HTM_KIND_TABLE ? dynamic_cast<CHtmTable*>(node) : nullptr) {
    HtmRect before, after;
    if (!table->RelayoutForContent(&before, &after)) return false;
    AddChanged(before);
    AddChanged(after);
    HtmBlockEntry e;
    if (store_.ReadBlockEntry(table->AnchoredBlock(), &e) && e.parent == store_.Root()) {
      const int32_t line = store_.LineOfPosition(DWORD(std::max(0, e.anchorPos)));
      AddChangedFromLine(line > 0 && line != kHtmNone ? DWORD(line - 1) : 0);
    }
    return true;
  }
  // A multi-column block flows its content again; its new extent goes to the document.
  if (auto* m = node && node->m_nKind == CHtmMultiColumn::kKind ? dynamic_cast<CHtmMultiColumn*>(node) : nullptr) {
    HtmRect before, after;
    if (!HtmRelayoutMultiColumn(*this, store_, m, &before, &after)) return false;
    AddChanged(before);
    AddChanged(after);
    ExtentChanged(m->Block());
    return true;
  }
  const int32_t block = NodeBlock(node);
  HtmBlockEntry e;
  if (block == kHtmNone || !store_.ReadBlockEntry(block, &e)) return false;
  const int32_t freeUnits = Set(layoutRect_) ? std::max(0, layoutRect_.right - layoutRect_.left) : 0;
  SIZE px{};
  if (!MeasureNode(node, ToPixels(freeUnits), &px)) return false;
  const int32_t one = std::max<int32_t>(1, store_.OnePixelX());
  int32_t w = int32_t(std::min<int64_t>(int64_t(px.cx) * one, 1 << 28));
  int32_t h = int32_t(std::min<int64_t>(int64_t(px.cy) * one, 1 << 28));
  // In a vertical container the block's axes are exchanged.
  if (store_.IsBlockVertical(e.parent)) std::swap(w, h);
  const int32_t left = e.outer.left == kHtmNone ? 0 : e.outer.left;
  const int32_t top = e.outer.top == kHtmNone ? 0 : e.outer.top;
  const HtmRect outer{left, top, left + w, top + h};
  if (e.outer.right != kHtmNone && e.outer.bottom != kHtmNone && e.outer.right - e.outer.left == w &&
      e.outer.bottom - e.outer.top == h)
    return false;
  AddChanged(e.placed);
  if (!store_.ResizeBlock(block, outer, e.margins, true)) return false;
  if (store_.ReadBlockEntry(block, &e)) AddChanged(e.placed);
  return true;
}

void CHtmLayout::ExtentChanged(int32_t block) {
  HtmBlockEntry e;
  if (!store_.ReadBlockEntry(block, &e)) return;
  extentChanged_ = true;
  if (e.parent == store_.Root() && store_.SelectBlock(e.parent)) {
    const int32_t line = store_.LineOfPosition(DWORD(std::max(0, e.anchorPos)));
    AddChangedFromLine(line > 0 && line != kHtmNone ? DWORD(line - 1) : 0);
  }
  contentHeight_ = ToPixels(store_.GetContentSize().cy);
}

bool CHtmLayout::FollowsHeight() const {
  for (CHtmNode* n : secondPass_)
    if (n->m_nKind == CHtmMultiColumn::kKind && static_cast<CHtmMultiColumn*>(n)->vertical) return true;
  return false;
}

bool CHtmLayout::TakeExtentChanged() {
  const bool was = extentChanged_;
  extentChanged_ = false;
  return was;
}

LONG CHtmLayout::RelayoutNode(CHtmNode* node, RECT* changed, HDC, BOOL complete, CHtmNode** top, BOOL first) {
  if (changed) *changed = {0, 0, 0, 0};
  if (top) *top = nullptr;
  const int32_t root = store_.Root();
  if (root == kHtmNone) return 0;
  if (first) changed_ = HtmUnsetRect();
  if (node && HasPending()) {
    // The node is still to come in the pending run: laying that out places it.
    if (pendingFirst_ != node && pendingFirst_ != node->GetParentContainer()) return 0;
    LayOutPendingNodes();
  } else if (node) {
    if (RelayoutNodeBlock(node)) {
      if (!complete) {
        fullPending_ = true;
      } else {
        HtmBlockEntry e;
        const int32_t block = NodeBlock(node);
        if (store_.ReadBlockEntry(block, &e) && e.parent == root && store_.SelectBlock(root)) {
          const int32_t line = store_.LineOfPosition(DWORD(std::max(0, e.anchorPos)));
          store_.RelayoutForObject(block, 0);
          AddChangedFromLine(line > 0 && line != kHtmNone ? DWORD(line - 1) : 0);
        }
      }
      // The containers above measure themselves again; the outermost that does comes back.
      CHtmNode* from = node;
      CHtmNode* candidate = nullptr;
      int guard = 0;
      // An element keeps no container of its own: the one that appended it stands for it.
      CHtmContainer* up = node->GetParentContainer();
      if (!up && node->m_pParent && node->m_pParent->IsKindOf(HTM_GROUP_NESTED)) up = dynamic_cast<CHtmContainer*>(node->m_pParent);
      for (CHtmContainer* c = up; c && guard < kTopNodeChain; c = c->GetParentContainer(), ++guard) {
        bool holds = false;
        for (CHtmNode* n = c->m_pFirstChild; n && !holds; n = n->m_pNext) holds = n == from;
        if (!holds) {
          RelayoutNodeBlock(c);
          candidate = c;
        }
        from = c;
      }
      if (top && candidate && candidate != node) *top = candidate;
    }
  } else {
    if (!fullPending_) return 0;
    if (!store_.SelectBlock(root)) return 0;
    store_.RunLayout(0);
    ++m_nRootLayouts;
    fullPending_ = false;
    AddChangedFromLine(0);
  }
  contentHeight_ = ToPixels(store_.GetContentSize().cy);
  if (changed) *changed = ChangedInPixels();
  return RootLines();
}

void CHtmLayout::ResizeRoot(const HtmRect& rect) {
  const int32_t root = store_.Root();
  HtmBlockEntry e;
  if (root == kHtmNone || !store_.ReadBlockEntry(root, &e)) return;
  const int64_t now = e.outer.right == kHtmNone ? 0 : int64_t(e.outer.right) - e.outer.left;
  const int64_t want = int64_t(rect.right) - rect.left;
  if (std::llabs(want - now) < kResizeSlack) return;
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  const bool vertical = store_.IsBlockVertical(root) != 0;
  const HtmRect outer = vertical ? rect : HtmRect{rect.left, 0, rect.right, kHtmNone};
  if (store_.ResizeBlock(root, outer, e.margins, true)) {
    ++m_nRootLayouts;
    AddChangedFromLine(0);
    // Objects of the old width no longer widen the content.
    store_.RecomputeObjectExtent();
  }
  store_.SelectBlock(root);
  contentHeight_ = ToPixels(store_.GetContentSize().cy);
  SetCursor(old);
}

void CHtmLayout::SetLayoutWidth(const RECT& client, HDC) {
  const int32_t root = store_.Root();
  HtmBlockEntry e;
  if (root == kHtmNone || !store_.ReadBlockEntry(root, &e)) return;
  const HtmRect r = PixelsToUnits(client);
  store_.UpdateBlockRect(root, {r.left, 0, r.right, kHtmNone}, e.margins);
  store_.SelectBlock(root);
  contentHeight_ = ToPixels(store_.GetContentSize().cy);
}

bool CHtmLayout::AddSizedObject(CHtmNode* node, SIZE pixels, HDC) {
  const int32_t block = store_.Current();
  if (!node || block == kHtmNone) return false;
  const int32_t one = std::max<int32_t>(1, store_.OnePixelX());
  const int32_t border = dynamic_cast<CHtmImageElement*>(node) && static_cast<CHtmImageElement*>(node)->m_nBorder > 0 ? 1 : 0;
  const int32_t w = int32_t(std::clamp<int64_t>(int64_t(pixels.cx) * one + border, 0, 1 << 28));
  const int32_t h = int32_t(std::clamp<int64_t>(int64_t(pixels.cy) * one + border, 0, 1 << 28));
  int align = 1;
  if (auto* image = dynamic_cast<CHtmImageElement*>(node)) align = int(image->m_nAlign);
  int first = 2, second = 1;
  HtmBlockAlignCodes(align, &first, &second);
  const int32_t id = AddInlineObject(block, w, h, first, second);
  if (id == kHtmNone) return false;
  SetNodeBlock(node, id);
  return true;
}

// ---- the painter's resize step

void CHtmPainter::ViewResized(HDC dc, const RECT& client, CHtmLayout& layout, RECT* changed) {
  if (changed) *changed = {0, 0, 0, 0};
  const int w = client.right - client.left, h = client.bottom - client.top;
  const bool differs = w != m_nViewWidth || ((m_bVertical || layout.FollowsHeight()) && h != m_nViewHeight);
  m_nViewWidth = w;
  m_nViewHeight = h;
  layout.SetPainter(this);
  if (differs) {
    layout.layoutRect_ = {0, 0, layout.ToUnits(w), layout.ToUnits(h)};
    // The root takes the new width first: the elements measured again below take their
    // percentages of it.
    if (store_.Root() != kHtmNone) layout.ResizeRoot({0, 0, layout.ToUnits(w), layout.ToUnits(h)});
    bool any = false;
    for (CHtmNode* n : layout.secondPass_) any = layout.RelayoutNodeBlock(n) || any;
    const int32_t root = store_.Root();
    if (any && root != kHtmNone && store_.SelectBlock(root)) {
      store_.RunLayout(0);
      ++layout.m_nRootLayouts;
      layout.AddChangedFromLine(0);
    }
  }
  (void)dc;
  if (store_.Root() != kHtmNone) layout.ResizeRoot({0, 0, layout.ToUnits(w), layout.ToUnits(h)});
  // The frame decides its bars from the new extent right after this step.
  layout.TakeExtentChanged();
  if (changed) *changed = layout.ChangedInPixels();
}

// ---- the view's layout steps

void CHtmView::LayoutStep() {
  if (!m_pDocument || !m_hWnd || !m_pDocument->m_pLayout) return;
  CHtmLayout& layout = *m_pDocument->m_pLayout;
  if (layout.m_nSerial != m_nPage) {
    // A new page: nothing of it is laid out or drawn yet.
    m_nPage = layout.m_nSerial;
    m_nLines = 0;
    m_bBackgroundLoaded = 0;
    m_bSuppressJump = 0;
    m_objectFrames.clear();
  }
  CHtmPainter& painter = Painter();
  layout.SetPainter(&painter);
  RECT client{};
  GetClientRect(m_hWnd, &client);
  const int32_t sx = painter.ToDevice(painter.m_scroll.x), sy = painter.ToDevice(painter.m_scroll.y);
  const RECT viewRect{client.left + sx, client.top + sy, client.right + sx, client.bottom + sy};
  ShowStatus(m_pFrame, "レイアウト中");
  RECT changed{};
  const LONG lines = layout.LayoutPending(viewRect, &changed, pel::gdi::WindowDC(m_hWnd).get());
  ShowStatus(m_pFrame, "レイアウト...完了");
  m_nLines = std::max(m_nLines, lines);
  if (!AllZero(changed)) {
    InvalidateDocRect(changed);
    layout.ClearChanged();
    if (m_pFrame) {
      m_pFrame->RecalcLayout(TRUE);
      m_pFrame->UpdateScrollBars(TRUE);
    }
  }
  if (!m_bSuppressJump) ApplyPendingJump();
}

int CHtmView::RelayoutImages(CHtmNode* element, BOOL complete, CHtmNode** top, BOOL first) {
  if (top) *top = nullptr;
  if (!m_pDocument || !m_hWnd || !m_pDocument->m_pLayout) return 0;
  const DWORD now = GetTickCount();
  if (!g_imageStatusShown.load() || now - g_lastImageStatus.load() > kImageStatusIntervalMs) {
    g_imageStatusShown = true;
    g_lastImageStatus = now;
    ShowStatus(m_pFrame, "画像再配置処理中");
    ++m_nImageStatus;
  }
  CHtmLayout& layout = *m_pDocument->m_pLayout;
  CHtmPainter& painter = Painter();
  layout.SetPainter(&painter);
  pel::gdi::WindowDC dc(m_hWnd);
  RECT changed{};
  CHtmNode* next = nullptr;
  const LONG lines = layout.RelayoutNode(element, &changed, dc.get(), complete, &next, first);
  if (top) *top = next;
  if (next || !complete) return 0;
  ShowStatus(m_pFrame, "画像再配置・・・完了");
  m_nLines = std::max(m_nLines, lines);
  if (AllZero(changed)) return 0;
  RECT client{};
  GetClientRect(m_hWnd, &client);
  const int32_t sx = painter.ToDevice(painter.m_scroll.x), sy = painter.ToDevice(painter.m_scroll.y);
  RECT r{changed.left - sx, changed.top - sy, changed.right - sx, client.bottom};
  InvalidateRect(m_hWnd, &r, TRUE);
  layout.ClearChanged();
  // A block whose extent changed asks the frame for new bars.
  if ((layout.TakeExtentChanged() || m_bNewScrollBars) && m_pFrame) {
    m_pFrame->RecalcLayout(TRUE);
    m_pFrame->UpdateScrollBars(FALSE);
  }
  ++m_nShown;
  return 1;
}

// ---- the page's end

CHtmLink* CHtmDocument::GetRefresh(int* seconds, int mode) {
  CHtmLink* link = GetRefreshLink();
  if (seconds) *seconds = link ? GetRefreshDelay() : -1;
  if (!link || mode == 0) return link;
  // Taken: the caller holds the link from now on.
  link->AddRef();
  SetRefresh(nullptr, -1);
  return link;
}

void CHtmFrameWnd::FinishPage() {
  if (HasView()) View().LayoutStep();
  int seconds = -1;
  // Once a page: the timer's handler takes the link (mode 1) when it fires.
  if (m_document.GetRefresh(&seconds, 0) && HasView() && View().m_nRefreshPage != m_document.m_pLayout->m_nSerial) {
    View().m_nRefreshPage = m_document.m_pLayout->m_nSerial;
    SetRefreshTimer(seconds);
  }
  // The saved form state goes to the forms; until forms exist it is only released.
  GENFreeString(&m_pszFormState);
  if (HtmScriptingOn()) {
    std::string load;
    load.swap(m_document.Colors().onLoad);
    if (!load.empty()) m_document.EvalScriptText(load.c_str());
    if (m_node.m_pszFramesetLoad) {
      const std::string frameLoad = m_node.m_pszFramesetLoad;
      GENFreeString(&m_node.m_pszFramesetLoad);
      m_document.EvalScriptText(frameLoad.c_str());
    }
  }
}

void CHtmFrameNode::FinishPages() {
  if (m_pWnd) m_pWnd->FinishPage();
  // Copied: a load event may change the frame tree.
  const std::vector<CHtmFrameNode*> children = m_children;
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (*it) (*it)->FinishPages();
}

// ---- the image messages

namespace {

// The elements of the image this frame shows, in the order the page placed them. Only placed
// ones can change the page; the image keeps a single reference for each window.
std::vector<CHtmElement*> ElementsOfImage(CHtmImageData* image, CHtmFrameWnd* frame) {
  std::vector<CHtmElement*> out;
  CHtmLayout* layout = frame->m_document.m_pLayout.get();
  if (!layout) return out;
  std::vector<CHtmElement*> others;
  EnterCriticalSection(&image->m_lock);
  for (const auto& [key, reference] : image->m_users)
    if (reference && reference->element) others.push_back(static_cast<CHtmElement*>(reference->element));
  LeaveCriticalSection(&image->m_lock);
  for (CHtmNode* n : layout->PlacedNodes()) {
    auto* e = dynamic_cast<CHtmElement*>(n);
    if (!e) continue;
    auto* asImage = dynamic_cast<CHtmImageElement*>(e);
    const bool of = asImage ? asImage->GetImage() == image : std::find(others.begin(), others.end(), e) != others.end();
    if (of) out.push_back(e);
  }
  return out;
}

// The element takes its image's size; true when its display size changed.
bool TakeImageSize(CHtmElement* e) {
  auto* image = dynamic_cast<CHtmImageElement*>(e);
  if (!image) return false;
  const HtmImageSide w = image->m_width, h = image->m_height;
  image->UpdateSize();
  return w.value != image->m_width.value || h.value != image->m_height.value || w.unit != image->m_width.unit ||
         h.unit != image->m_height.unit;
}

// Re-places a node and then every container that comes back, until none does.
void ReplaceChain(CHtmView& view, CHtmNode* node, BOOL complete, BOOL first) {
  CHtmNode* top = nullptr;
  view.RelayoutImages(node, complete, &top, first);
  for (int guard = 0; top && guard < kTopNodeChain; ++guard) {
    CHtmNode* next = nullptr;
    view.RelayoutImages(top, complete, &next, FALSE);
    top = next;
  }
}

CHtmImageData* LiveImage(LPARAM handle) {
  auto* image = reinterpret_cast<CHtmImageData*>(handle);
  return HtmIsLiveImage(image) ? image : nullptr;
}

}  // namespace

void CHtmFrameWnd::PlaceArrivedImages() {
  // While images are not placed as they arrive, the text is laid out first and an image whose
  // data came after its line was made would keep the room it had until then: once every load
  // has ended, each element with a side the page did not give is measured again, one layout
  // per frame.
  std::vector<CHtmFrameNode*> order{&m_node};
  for (size_t i = 0; i < order.size(); ++i)
    for (CHtmFrameNode* c : order[i]->m_children) order.push_back(c);
  for (CHtmFrameNode* f : order) {
    CHtmFrameWnd* wnd = f->m_pWnd;
    CHtmLayout* layout = wnd && wnd->HasView() ? wnd->m_document.m_pLayout.get() : nullptr;
    if (!layout) continue;
    std::vector<CHtmElement*> open;
    for (CHtmNode* n : layout->PlacedNodes()) {
      auto* image = dynamic_cast<CHtmImageElement*>(n);
      if (!image || !image->GetImage()) continue;
      TakeImageSize(image);
      if (!image->m_width.Fixed() || !image->m_height.Fixed()) open.push_back(image);
    }
    if (open.empty()) continue;
    CHtmView& view = wnd->View();
    for (CHtmElement* e : open) {
      CHtmNode* top = nullptr;
      view.RelayoutImages(e, FALSE, &top, kFirstFlag);
    }
    CHtmNode* none = nullptr;
    view.RelayoutImages(nullptr, TRUE, &none, kFirstFlag);
  }
}

LRESULT CHtmFrameWnd::OnImageNotify(WPARAM wParam, LPARAM lParam) {
  CHtmImageData* image = LiveImage(lParam);
  if (!image || !HasView()) return 0;
  if (image == m_document.ReadyBackground()) {
    // The page's own background arrived: the frames from here down erase with it.
    View().m_bBackgroundLoaded = 1;
    View().Painter().m_bBackgroundImageReady = true;
    InvalidateAll();
    return 0;
  }
  const std::vector<CHtmElement*> elements = ElementsOfImage(image, this);
  if (elements.empty()) return 0;
  CHtmView& view = View();
  if (wParam == 2) {
    EnterCriticalSection(&image->m_lock);
    const int32_t state = image->m_state;
    const uint32_t received = image->m_received;
    LeaveCriticalSection(&image->m_lock);
    for (CHtmElement* e : elements) {
      if (e->m_nKind == kHtmKindBackgroundImage) {
        if (image->IsReady() && !e->m_pParent) {
          view.m_bBackgroundLoaded = 1;
          view.Painter().m_bBackgroundImageReady = true;
        }
        std::vector<CHtmFrameNode*> order{&m_node};
        for (size_t i = 0; i < order.size(); ++i)
          for (CHtmFrameNode* c : order[i]->m_children) order.push_back(c);
        for (CHtmFrameNode* f : order)
          if (f->m_pWnd && f->m_pWnd->GetViewHwnd()) InvalidateRect(f->m_pWnd->GetViewHwnd(), nullptr, TRUE);
        continue;
      }
      auto* asImage = dynamic_cast<CHtmImageElement*>(e);
      if (asImage && (asImage->m_dwFlags & 2)) {
        {
          std::lock_guard<std::mutex> page(m_pControl->m_pageLock);
          m_pControl->m_nPageReceived = static_cast<LONG>(received);
        }
        m_pControl->FireProcessStatus();
        m_pControl->FinishViewChange(this);
        continue;
      }
      if ((state & (4 | 8)) || !HtmModule().synchronous) continue;
      if (TakeImageSize(e)) ReplaceChain(view, e, TRUE, kFirstFlag);
    }
    return 0;
  }
  if (wParam != 4) return 0;
  if (elements.size() == 1 && elements[0]->m_nKind != kHtmKindBackgroundImage) {
    if (TakeImageSize(elements[0])) ReplaceChain(view, elements[0], TRUE, kFirstFlag);
    return 0;
  }
  const BOOL complete = elements.size() < size_t(kManyElements);
  std::vector<CHtmNode*> tops;
  for (CHtmElement* e : elements) {
    if (e->m_nKind == kHtmKindBackgroundImage || !TakeImageSize(e)) continue;
    CHtmNode* top = nullptr;
    view.RelayoutImages(e, complete, &top, kFirstFlag);
    if (top && std::find(tops.rbegin(), tops.rend(), top) == tops.rend()) tops.push_back(top);
  }
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) ReplaceChain(view, *it, complete, FALSE);
  if (!complete) {
    CHtmNode* top = nullptr;
    view.RelayoutImages(nullptr, TRUE, &top, FALSE);
  }
  return 0;
}

LRESULT CHtmFrameWnd::OnImageProgress(WPARAM wParam, LPARAM lParam) {
  CHtmImageData* image = LiveImage(lParam);
  if (!image || !HasView()) return 0;
  for (CHtmElement* e : ElementsOfImage(image, this)) HtmDrawObjectBlock(View(), e, kHtmCurrentFrame);
  if (wParam == 0) return 0;
  EnterCriticalSection(&image->m_lock);
  const DWORD serial = image->m_loaderSerial;
  LeaveCriticalSection(&image->m_lock);
  if (CHtmLoader* loader = serial ? m_node.FindLoader(serial) : nullptr) {
    // The loader counts what came since the last record; the frame's counters sum it.
    const HtmLoadProgress p = image->Progress();
    const LONG current = static_cast<LONG>(std::min<uint32_t>(p.current, 0x7fffffff));
    loader->m_nLastBlock = std::max<LONG>(0, current - loader->m_nReceived);
    loader->m_nReceived = std::max(loader->m_nReceived, current);
    loader->m_nExpected = static_cast<LONG>(std::min<uint32_t>(p.total, 0x7fffffff));
    loader->m_nElapsed = static_cast<LONG>(std::min<uint32_t>(p.elapsedMs, 0x7fffffff));
    if (loader->m_pList && loader->m_nLastBlock) loader->m_pList->CountProgress(loader);
    loader->Release();
    m_pControl->FireProcessStatus();
  }
  return 0;
}

LRESULT CHtmFrameWnd::OnImageFrame(WPARAM wParam, LPARAM lParam) {
  CHtmImageData* image = LiveImage(lParam);
  if (!image || !HasView()) return 0;
  const int frame = HtmFrameArgument(static_cast<int>(wParam & 0xFFFF));
  for (CHtmElement* e : ElementsOfImage(image, this)) HtmDrawObjectBlock(View(), e, frame);
  // Drawn: the animation may post the next frame.
  image->FrameDrawn();
  return 0;
}
