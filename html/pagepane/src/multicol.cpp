// The multi-column block's sizes and placement.
#include <algorithm>

#include "layoutwork.h"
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
