// The multi-column block's sizes and placement.
#include <algorithm>

#include "layoutwork.h"
#include "pagepane/htmlayout.h"
#include "pagepane/htmmulticol.h"

namespace {

bool Given(const CHtmMultiColumn::Length& l) { return l.value != -1; }

int64_t Resolve(const CHtmMultiColumn::Length& l, int32_t available) {
  if (!Given(l)) return available;
  const uint32_t unit = l.unit & 0xffff;
  if (unit == 0 || unit == 3) return l.value;
  return int64_t(l.value) * available / 100;
}

// The size of one of n columns with gutters g between them, rounding toward zero.
int32_t Share(int64_t whole, int32_t n, int32_t g) { return HtmClamp32((whole - int64_t(n - 1) * g) / n); }

int32_t ToUnits(int32_t px, int32_t scale) { return HtmClamp32(int64_t(px) * scale / 256); }

}  // namespace

CHtmMultiColumn::CHtmMultiColumn() : content_(std::make_unique<CHtmCellContent>()) {
  m_nKind = kKind;
  content_->SetParentContainer(this);
  content_->m_pParent = this;
}

SIZE CHtmMultiColumn::ColumnSize(int32_t aw, int32_t ah) {
  const int32_t n = std::max(1, columns);
  const int32_t g = Gap();
  const bool fixed = automatic || chars > 0 || lines > 0 ||
                     (!vertical && (colHeight.unit >> 16) == 0x10) || (vertical && (colWidth.unit >> 16) == 0x10);
  if (fixed) automatic = true;
  int64_t w, h;
  if (!vertical) {
    w = fixed && Given(colWidth) ? Resolve(colWidth, aw) : Share(Resolve(width, aw), n, g);
    h = fixed && Given(colHeight) ? Resolve(colHeight, ah) : Resolve(height, ah);
  } else {
    w = fixed && Given(colWidth) ? Resolve(colWidth, aw) : Resolve(width, aw);
    h = fixed && Given(colHeight) ? Resolve(colHeight, ah) : Share(Resolve(height, ah), n, g);
  }
  return {HtmClamp32(w), HtmClamp32(h)};
}

int32_t CHtmMultiColumn::ToLayoutUnits(int32_t scaleX, int32_t scaleY) {
  auto convert = [](Length& l, int32_t pixels, int32_t scale) {
    if (pixels <= 0) return;
    l.value = ToUnits(pixels, scale);
    l.unit = (l.unit & 0xffff0000u) | 3;
  };
  convert(width, widthPixels, scaleX);
  convert(height, heightPixels, scaleY);
  convert(colWidth, colWidthPixels, scaleX);
  convert(colHeight, colHeightPixels, scaleY);
  if (gutterPixels == -1) return -1;
  gutter = ToUnits(gutterPixels, vertical ? scaleY : scaleX);
  return gutter;
}

void CHtmMultiColumn::SetGutter(int32_t value, int unit) {
  if (unit == 3) gutter = value;
  else gutterPixels = value;
}

void CHtmMultiColumn::AppendToContent(CHtmNode* node) {
  if (!node) return;
  content_->Append(node);
  // As in a table's cells, the block stands for its content's nodes: a change to one of them
  // reaches the block.
  node->SetParentContainer(this);
  node->m_pParent = this;
}

int CHtmMultiColumn::Place(POINT at, SIZE available, CHtmNode** changed) {
  if (placed_ && at.x == at_.x && at.y == at_.y) return 0;
  at_ = at;
  placed_ = true;
  const SIZE column = ColumnSize(available.cx, available.cy);
  ++m_nLayouts;
  if (m_layout) m_layout(*this, column);
  if (changed) *changed = this;
  return 1;
}

void CHtmMultiColumn::Relayout(bool recursive) {
  placed_ = false;
  at_ = {0, 0};
  if (!recursive) return;
  for (CHtmNode* n = content_->m_pFirstChild; n; n = n->m_pNext)
    if (n->m_nKind == kKind)
      if (auto* inner = dynamic_cast<CHtmMultiColumn*>(n)) inner->Relayout(true);
}

namespace {

bool Open(int32_t v) { return v == kHtmNone; }

// The block's size (an open height for kHtmNone), its place kept. It is laid out from its own
// rectangle, not from where it stood: its line places it again.
bool SetSize(CHtmBlockStore& store, int32_t id, int64_t w, int64_t h) {
  HtmBlockEntry e;
  if (!store.ReadBlockEntry(id, &e)) return false;
  store.Deselect();
  const int64_t x = Open(e.outer.left) ? 0 : e.outer.left, y = Open(e.outer.top) ? 0 : e.outer.top;
  e.outer = {HtmClamp32(x), HtmClamp32(y), HtmClamp32(x + w), h == kHtmNone ? kHtmNone : HtmClamp32(y + h)};
  e.margins = {0, 0, 0, 0};
  e.placed = HtmUnsetRect();
  return store.WriteBlockEntry(id, e);
}

// The extent across the lines is given: a height for horizontal lines, a width for vertical
// ones (lines then follow each other from right to left).
bool FixedAcross(const CHtmMultiColumn& m) {
  if (m.lines > 0) return true;
  return m.vertical ? m.width.value != -1 || m.colWidth.value != -1 : m.height.value != -1 || m.colHeight.value != -1;
}

// A character grid: AUTO, CHARS or LINES, or the column's extent across the lines given.
bool GridWanted(const CHtmMultiColumn& m) {
  return m.automatic || m.chars > 0 || m.lines > 0 || (!m.vertical && (m.colHeight.unit >> 16) == 0x10) ||
         (m.vertical && (m.colWidth.unit >> 16) == 0x10);
}

// The block's columns at the column size. Horizontal, the columns stand side by side and the
// block's width holds them and the gutters between them; vertical, they stand one below the
// other in its height. A character grid flows one column of its characters and lines after
// another, as many as the content needs, and the block is fitted to them; otherwise, without
// an extent across the lines the columns are balanced, with one they are filled in turn, and
// what does not fit waits for more room.
bool FlowColumns(CHtmBlockStore& store, CHtmMultiColumn& m, SIZE column) {
  const int32_t id = m.Block();
  HtmBlockState st;
  if (!store.ReadBlockState(id, &st)) return false;
  const bool fixed = FixedAcross(m), grid = GridWanted(m);
  const int64_t n = grid ? 1 : std::max(1, m.columns);
  const int64_t along = std::max<int64_t>(1, m.vertical ? column.cy : column.cx);
  const int64_t across = std::max<int64_t>(1, m.vertical ? column.cx : column.cy);
  const int64_t total = n * along + (n - 1) * m.Gap();
  int64_t gap = m.Gap();
  if (n > 1) gap = std::clamp<int64_t>(gap, 0, std::max<int64_t>(0, (total - n) / (n - 1)));
  st.columns = int32_t(n);
  st.columnGap = HtmClamp32(gap);
  st.flowMode = grid ? 1 : fixed || n == 1 ? 0 : 2;
  st.charsPerLine = grid && m.chars > 0 ? m.chars : kHtmNone;
  st.linesPerColumn = grid && m.lines > 0 ? m.lines : kHtmNone;
  st.vertical = m.vertical ? 1 : 0;
  // Vertical writing centres the characters on the line.
  if (m.vertical) st.textRef = 0;
  if (!SetSize(store, id, m.vertical ? across : total, m.vertical ? total : fixed ? across : int64_t(kHtmNone)) ||
      !store.WriteBlockState(id, st))
    return false;
  if (grid) return store.SelectAndLayout(id, false) != 0;
  if (st.flowMode == 0 && !fixed) return store.LayoutBlockPass(id, 0, false) != 0;
  return store.SelectAndLayout(id, false) != 0;
}

// The room the block is given in its container. A container without a bottom (the page, a
// cell) gives vertical lines the view's height less the page's margins.
SIZE Available(CHtmLayout& layout, CHtmBlockStore& store, const CHtmMultiColumn& m, const HtmBlockState& st) {
  const HtmRect& in = st.innerBlock;
  const int32_t aw = Open(in.left) || Open(in.right) ? 0 : HtmClamp32(std::max<int64_t>(0, int64_t(in.right) - in.left));
  int32_t ah = Open(in.top) || Open(in.bottom) ? 0 : HtmClamp32(std::max<int64_t>(0, int64_t(in.bottom) - in.top));
  if (ah == 0 && m.vertical) {
    const HtmRect& view = layout.LayoutRect();
    HtmBlockEntry root;
    int64_t h = Open(view.top) || Open(view.bottom) ? 0 : int64_t(view.bottom) - view.top;
    if (h > 0 && store.ReadBlockEntry(store.Root(), &root)) h -= int64_t(root.margins.top) + root.margins.bottom;
    ah = HtmClamp32(h > 0 ? h : aw);
  }
  return {aw, ah};
}

// The block flowed again at the room its container gives now; true when it was laid out.
bool Reflow(CHtmLayout& layout, CHtmBlockStore& store, CHtmMultiColumn& m, int32_t container) {
  HtmBlockState st;
  if (!store.ReadBlockState(container, &st)) return false;
  const SIZE room = Available(layout, store, m, st);
  bool flowed = true;
  m.m_layout = [&](CHtmMultiColumn& self, SIZE column) { flowed = FlowColumns(store, self, column); };
  const int placed = m.Place({container, st.textLength}, room, nullptr);
  m.m_layout = nullptr;
  return placed && flowed;
}

// The content is placed at one column's size: what lays itself out by the room it is given
// (a table) takes a column's.
bool OneColumn(CHtmLayout& layout, CHtmBlockStore& store, CHtmMultiColumn& m, int32_t container) {
  HtmBlockState st;
  if (!store.ReadBlockState(container, &st)) return false;
  const SIZE room = Available(layout, store, m, st);
  const SIZE column = m.ColumnSize(room.cx, room.cy);
  const int64_t along = std::max<int32_t>(1, m.vertical ? column.cy : column.cx);
  const int64_t across = std::max<int32_t>(1, column.cx);
  // Selected, the block's state takes the size: the content reads it from there.
  return SetSize(store, m.Block(), m.vertical ? across : along, m.vertical ? along : int64_t(kHtmNone)) &&
         store.SelectBlock(m.Block());
}

}  // namespace

namespace {

// The box's heading items (the nodes of its own list, not of its content) stand in the
// container before it: each with the box's levels added to its own and the box's display kind
// when it has none, a line feed after an item that a rule follows (unless it is a line break)
// and one after the last.
bool LayOutHeadings(CHtmLayout& layout, CHtmMultiColumn& m, int32_t container) {
  bool ok = true;
  const DWORD level0 = m.GetBits0to7(), level1 = m.GetBits8to11(), kind = m.GetBits12to15();
  for (CHtmNode* n = m.m_pFirstChild; n; n = n->m_pNext) {
    n->SetBits0to7(std::min<DWORD>(0xff, n->GetBits0to7() + level0));
    n->SetBits8to11(std::min<DWORD>(0xf, n->GetBits8to11() + level1));
    if (n->GetBits12to15() == 0 && kind) n->SetBits12to15(kind);
    ok = layout.LayoutNode(n, container, 0) && ok;
    const bool last = n == m.m_pLastChild || !n->m_pNext;
    const bool ruleNext = !last && n->m_pNext->m_nKind == HTM_KIND_RULE && n->m_nKind != HTM_KIND_BREAK;
    if (last || ruleNext) ok = layout.AppendNewline(container) && ok;
    if (last) break;
  }
  return ok;
}

}  // namespace

bool HtmLayoutMultiColumn(CHtmLayout& layout, CHtmBlockStore& store, CHtmMultiColumn* m, int32_t container) {
  if (!m) return true;
  HtmBlockState st;
  // A block of this store that is the element's own is there already, content and all; one of
  // an earlier store (or none) is made anew, after the box's headings.
  HtmBlockEntry e;
  const bool own = m->Block() != kHtmNone && store.ReadBlockEntry(m->Block(), &e) && e.node == m && e.parent == container;
  if (!own && (!store.SelectBlock(container) || !store.FlushAppendBuffer() || !LayOutHeadings(layout, *m, container)))
    return false;
  if (!store.SelectBlock(container) || !store.FlushAppendBuffer() || !store.ReadBlockState(container, &st)) return false;
  const int32_t scale = HtmClamp32(int64_t(std::max<int32_t>(1, store.OnePixelX())) * 256);
  m->ToLayoutUnits(scale, scale);
  if (own) return store.SelectBlock(container);
  m->Relayout(false);
  const int32_t id = store.NewBlock(HtmInlineBlockEntry(container, st.textLength, m), nullptr);
  if (id == kHtmNone) return false;
  m->SetBlock(id);
  HtmBlockState fresh;
  if (!store.ReadBlockState(id, &fresh)) return false;
  // Without GUTTER the columns keep the gap a new block has (a line's height), and the column
  // size is worked out with it.
  m->m_nDefaultGap = std::max(0, fresh.columnGap);
  // Vertical from the start: what the content places in the block takes its axes.
  if (m->vertical) {
    fresh.vertical = 1;
    fresh.textRef = 0;
    if (!store.WriteBlockState(id, fresh)) return false;
  }
  layout.SetNodeBlock(m, id);
  // Its width follows the page's: the view's resize measures it again.
  if (container == store.Root()) layout.AddSecondPass(m);
  if (!OneColumn(layout, store, *m, container)) return false;
  bool ok = layout.LayoutChildren(m->Content(), id, 0);
  ok = store.SelectBlock(id) && store.FlushAppendBuffer() && ok;
  const bool flowed = Reflow(layout, store, *m, container);
  // The block stands in the container's text where the element came.
  if (!store.SelectBlock(container)) return false;
  HtmCharAttr a;
  HtmRunAttrInit(&a);
  a.size = id;
  const HtmTextUnit cell = 7;
  return store.AddNodeToBlock(m, container, 1, &cell, &a) && flowed && ok;
}

bool HtmRelayoutMultiColumn(CHtmLayout& layout, CHtmBlockStore& store, CHtmMultiColumn* m, HtmRect* before,
                            HtmRect* after) {
  *before = *after = HtmUnsetRect();
  HtmBlockEntry old, now;
  if (!m || m->Block() == kHtmNone || !store.ReadBlockEntry(m->Block(), &old) || old.node != m) return false;
  m->Relayout(false);
  // Tables of the content take the new column width first.
  if (OneColumn(layout, store, *m, old.parent)) {
    for (CHtmNode* n = m->Content()->m_pFirstChild; n; n = n->m_pNext) {
      HtmRect b, a;
      if (n->m_nKind == HTM_KIND_TABLE)
        if (auto* table = dynamic_cast<CHtmTable*>(n); table && table->Block() != kHtmNone) table->RelayoutForContent(&b, &a);
    }
  }
  if (!Reflow(layout, store, *m, old.parent) || !store.ReadBlockEntry(m->Block(), &now)) return false;
  const bool resized = int64_t(old.outer.right) - old.outer.left != int64_t(now.outer.right) - now.outer.left ||
                       int64_t(old.outer.bottom) - old.outer.top != int64_t(now.outer.bottom) - now.outer.top;
  // The container's lines make room for the block's new extent; the block follows its line.
  HtmBlockEntry parent;
  if (resized && store.SelectBlock(old.parent)) store.RelayoutForObject(m->Block(), 0);
  if (store.ReadBlockEntry(old.parent, &parent)) store.RepositionSubtree(m->Block(), old.parent, parent);
  if (!resized || !store.ReadBlockEntry(m->Block(), &now)) return false;
  *before = old.placed;
  *after = now.placed;
  return true;
}
