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
  const int32_t g = std::max(0, gutter);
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
  if (node) content_->Append(node);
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

// The block's columns at the column size: its width holds the columns and the gutters between
// them. Without a height the columns are balanced; with one they are filled in turn, and what
// does not fit waits for more room.
bool FlowColumns(CHtmBlockStore& store, CHtmMultiColumn& m, SIZE column, bool fixedHeight) {
  const int32_t id = m.Block();
  HtmBlockState st;
  if (!store.ReadBlockState(id, &st)) return false;
  const int64_t n = std::max(1, m.columns);
  const int64_t cw = std::max<int64_t>(1, column.cx);
  const int64_t total = n * cw + (n - 1) * std::max(0, m.gutter);
  // A block without GUTTER keeps the store's gap (a line's height), narrowed to leave each
  // column some width.
  int64_t gap = m.gutter >= 0 ? m.gutter : st.columnGap;
  if (n > 1) gap = std::clamp<int64_t>(gap, 0, std::max<int64_t>(0, (total - n) / (n - 1)));
  st.columns = int32_t(n);
  st.columnGap = HtmClamp32(gap);
  st.flowMode = fixedHeight || n == 1 ? 0 : 2;
  if (!store.WriteBlockState(id, st)) return false;
  const int32_t bottom = fixedHeight ? HtmClamp32(std::max<int64_t>(1, column.cy)) : kHtmNone;
  if (!store.UpdateBlockRect(id, {0, 0, HtmClamp32(total), bottom}, {0, 0, 0, 0})) return false;
  if (st.flowMode == 0 && !fixedHeight) return store.LayoutBlockPass(id, 0, false) != 0;
  return store.SelectAndLayout(id, false) != 0;
}


}  // namespace

bool HtmLayoutMultiColumn(CHtmLayout& layout, CHtmBlockStore& store, CHtmMultiColumn* m, int32_t container) {
  if (!m) return true;
  HtmBlockState st;
  if (!store.SelectBlock(container) || !store.FlushAppendBuffer() || !store.ReadBlockState(container, &st)) return false;
  const int32_t scale = HtmClamp32(int64_t(std::max<int32_t>(1, store.OnePixelX())) * 256);
  m->ToLayoutUnits(scale, scale);
  const HtmRect& in = st.innerBlock;
  const int32_t aw = Open(in.left) || Open(in.right) ? 0 : HtmClamp32(std::max<int64_t>(0, int64_t(in.right) - in.left));
  const int32_t ah = Open(in.top) || Open(in.bottom) ? 0 : HtmClamp32(std::max<int64_t>(0, int64_t(in.bottom) - in.top));
  // A block of this store that is the element's own is there already, content and all; one of
  // an earlier store (or none) is made anew.
  HtmBlockEntry e;
  const bool own = m->Block() != kHtmNone && store.ReadBlockEntry(m->Block(), &e) && e.node == m && e.parent == container;
  if (own) return store.SelectBlock(container);
  m->Relayout(false);
  const int32_t id = store.NewBlock(HtmInlineBlockEntry(container, st.textLength, m), nullptr);
  if (id == kHtmNone) return false;
  m->SetBlock(id);
  bool ok = layout.LayoutChildren(m->Content(), id, 0);
  ok = store.SelectBlock(id) && store.FlushAppendBuffer() && ok;
  const bool fixedHeight = m->height.value != -1 || m->colHeight.value != -1 || m->lines > 0;
  bool flowed = true;
  m->m_layout = [&](CHtmMultiColumn& self, SIZE column) { flowed = FlowColumns(store, self, column, fixedHeight); };
  m->Place({container, st.textLength}, {aw, ah}, nullptr);
  m->m_layout = nullptr;
  // The block stands in the container's text where the element came.
  if (!store.SelectBlock(container)) return false;
  HtmCharAttr a;
  HtmRunAttrInit(&a);
  a.size = id;
  const HtmTextUnit cell = 7;
  return store.AddNodeToBlock(m, container, 1, &cell, &a) && flowed && ok;
}
