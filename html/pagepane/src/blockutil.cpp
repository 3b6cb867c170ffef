// Small operations on the block store that the element side, the parser and the layout share:
// embedded sub-records, marked runs, re-applied attributes, object lists and object rectangles.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "pagepane/htmblock.h"
#include "pagepane/htmshared.h"

namespace {

// One open edge is enough to make the whole rectangle count as unset.
bool Unset(const HtmRect& r) { return r.left == kHtmNone || r.top == kHtmNone || r.right == kHtmNone || r.bottom == kHtmNone; }

// The upper limit is kHtmNone - 1, so a computed length can never come out as the kHtmNone marker.
int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, -kHtmNone, kHtmNone - 1)); }

// Device pixels of a layout length, d being the layout length of 100 pixels.
int32_t ToPixels(int32_t v, int64_t d) { return Clamp32((int64_t(v) * 100 + d / 2 + 1) / d); }

}  // namespace

// Walks the code and length pairs inside the record at pos and returns the position of the
// matching code cell, or kHtmNone. With pos 100 and length 9 the payload is cells 102 to 106; a
// sub-record of length 3 at 102 puts the next one at 105.
DWORD CHtmBlockStore::FindSubRecord(DWORD pos, HtmTextUnit code) {
  if (cur_ == kHtmNone || HtmTextCharAt(pos) != 31) return DWORD(kHtmNone);
  const DWORD length = HtmTextCharAt(pos + 1);
  // A length under 4 would make the unsigned payload size below wrap around to a huge value.
  if (length < 4 || pos + length > DWORD(curState_.textLength) + 1) return DWORD(kHtmNone);
  // The payload lies between the two length cells; a sub-record counts its code and length.
  const DWORD end = pos + 2 + (length - 4);
  for (DWORD p = pos + 2; p + 1 < end;) {
    const HtmTextUnit c = HtmTextCharAt(p), n = HtmTextCharAt(p + 1);
    // The code is compared before the length is looked at, so a returned position says nothing
    // about the sub-record's length.
    if (c == code) return p;
    // A length of 0 would keep p in place for ever, and a 31 here ends the search.
    if (c == 31 || n < 2) break;
    p += n;
  }
  return DWORD(kHtmNone);
}

// The marks are written into the caller's attrs array before the run is stored, so the caller sees
// the changed flags too.
bool CHtmBlockStore::MarkRun(int32_t id, DWORD n, const HtmTextUnit* units, HtmCharAttr* attrs, bool second) {
  if (!units || !attrs || n == 0 || !SelectBlock(id)) return false;
  const uint32_t set = second ? kRunMarkSecond : kRunMarkFirst, clear = second ? kRunMarkFirst : kRunMarkSecond;
  // Setting one mark clears the other, so no cell carries both.
  for (DWORD i = 0; i < n; ++i) attrs[i].flags = (attrs[i].flags | set) & ~clear;
  return SetRunText(n, units, attrs);
}

// Returns 1 when the range was rewritten or is empty after clipping, 0 on any failure.
int CHtmBlockStore::ReapplyAttributes(DWORD from, DWORD to, bool reset, uint16_t resetA, uint16_t resetB) {
  // Text appended to the root may still be in the buffer, and the reads below go to the paged
  // stores.
  if (cur_ == kHtmNone || (cur_ == root_ && !FlushAppendBuffer())) return 0;
  to = std::min(to, DWORD(curState_.textLength));
  if (from >= to) return 1;
  const DWORD n = to - from;
  std::vector<HtmTextUnit> units;
  std::vector<HtmCharAttr> attrs;
  std::vector<uint32_t> indices;
  std::vector<HtmCharExtent> extents;
  try {
    units.resize(n + 2);
    attrs.resize(n + 2);
    indices.resize(n + 2);
    extents.resize(n + 2);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // All three reads must be complete before anything is written, so a short read leaves the block
  // as it was.
  if (paged_[kText].Read(cur_, from, n, units.data()) != n || paged_[kAttrs].Read(cur_, from, n, indices.data()) != n ||
      paged_[kExtents].Read(cur_, from, n, extents.data()) != n)
    return 0;
  // The store keeps indices into the attribute table; classification needs the attributes
  // themselves.
  for (DWORD i = 0; i < n; ++i) attrs[i] = attrTable_.At(indices[i]);
  if (reset)
    for (DWORD p = from; p < to; p = HtmNextTextPos(p)) {
      uint16_t& style = attrs[p - from].style;
      if (style == resetA || style == resetB) style = 0;
    }
  ClassifyCells(units.data(), n, attrs.data(), extents.data());
  // Extents are written only after the attributes succeeded; if they fail, the new attributes
  // stay.
  return OverwriteAttrs(from, n, attrs.data()) && SetCharExtents(from, n, extents.data()) ? 1 : 0;
}

// Finds the first entry of the open block's object list that names the given block and erases it
// with all entries after it. For blocks 7, 9, 12 and a request for 9, i is 1 and two entries go.
int32_t CHtmBlockStore::RemoveInlineObjectsFrom(int32_t block) {
  if (cur_ == kHtmNone) return kHtmNone;
  const DWORD count = paged_[kObjects].Count(cur_);
  HtmObjectEntry e{};
  for (DWORD i = 0; i < count; ++i) {
    if (paged_[kObjects].Read(cur_, i, 1, &e) != 1) return kHtmNone;
    if (e.block != block) continue;
    if (!paged_[kObjects].Erase(cur_, i, count - i)) return kHtmNone;
    // The result is the cell before the object, 39 for an object at 40, but never steps below zero
    // from a valid position.
    return e.pos <= 0 ? e.pos : e.pos - 1;
  }
  return kHtmNone;
}

int CHtmBlockStore::IsReadyFor(int32_t id) {
  for (const CHtmPagedStore& store : paged_)
    if (!store.Serves(id)) return 0;
  return 1;
}

// Returns 1 when resized, 0 when the block already fits, -1 on failure. Once the block is
// selected, out holds the entry as it was before the change.
int CHtmBlockStore::ResizeMultiColumn(int32_t id, const HtmRect& outer, const HtmRect& inner, HtmBlockEntry* out) {
  if (!out || !SelectBlock(id)) return -1;
  *out = curEntry_;
  const HtmRect old = curEntry_.outer;
  const HtmBlockState& st = curState_;
  // The inner rectangle gives the margins; an open bottom keeps the block's own.
  HtmRect margins = curEntry_.margins;
  margins.left = std::max(0, inner.left - outer.left);
  margins.top = std::max(0, inner.top - outer.top);
  margins.right = std::max(0, outer.right - inner.right);
  if (outer.bottom != kHtmNone && inner.bottom != kHtmNone) margins.bottom = std::max(0, outer.bottom - inner.bottom);
  // Two open values match, an open and a set one do not, and set values match when they differ by
  // at most 9.
  const auto near = [](int32_t a, int32_t b) {
    return (a == kHtmNone) == (b == kHtmNone) && (a == kHtmNone || std::abs(int64_t(a) - b) < 10);
  };
  const bool sameHeight = (outer.bottom == kHtmNone || old.bottom == kHtmNone)
                              ? outer.bottom == old.bottom
                              : near(outer.bottom - outer.top, old.bottom - old.top);
  if (near(outer.right - outer.left, old.right - old.left) && sameHeight && near(outer.left, old.left) &&
      near(outer.top, old.top) && near(margins.left, curEntry_.margins.left) &&
      near(margins.top, curEntry_.margins.top) && near(margins.right, curEntry_.margins.right) &&
      near(margins.bottom, curEntry_.margins.bottom))
    return 0;
  // The content holds the columns side by side with their gaps.
  const int64_t columns = std::max(1, st.columns);
  const int64_t columnWidth = std::max<int64_t>(0, int64_t(inner.right) - inner.left);
  // The inner rectangle is one column wide. Three columns of 200 with gaps of 20 give 2 * 20 + 3 *
  // 200 = 640.
  const int64_t width = (columns - 1) * std::max(0, st.columnGap) + columns * columnWidth;
  HtmRect r = outer;
  r.right = Clamp32(int64_t(outer.left) + margins.left + width + margins.right);
  return ResizeBlock(id, r, margins, true) ? 1 : -1;
}

bool CHtmBlockStore::GetObjectDeviceRect(int32_t block, HDC dc, POINT scroll, RECT* out) {
  if (!out || !dc || block == kHtmNone || block < 0) return false;
  const int32_t keep = cur_;
  HtmBlockEntry e;
  const bool got = SelectBlock(block) && ReadBlockEntry(block, &e);
  // Reading the entry needs its block selected, so the caller's selection is put back before any
  // result is returned.
  if (keep != kHtmNone && keep != cur_) SelectBlock(keep);
  if (!got || Unset(e.placed)) return false;
  RECT hundred{0, 0, 100, 100};
  // Measuring 100 pixels gives the scale of this device. If they measure 2646, a placed edge of
  // 1323 becomes (132300 + 1323 + 1) / 2646 = 50 pixels.
  HtmRectToHimetric(dc, &hundred);
  const int64_t dx = hundred.right, dy = hundred.bottom;
  if (dx <= 0 || dy <= 0) return false;
  out->left = ToPixels(e.placed.left, dx) - scroll.x;
  out->top = ToPixels(e.placed.top, dy) - scroll.y;
  out->right = ToPixels(e.placed.right, dx) - scroll.x;
  out->bottom = ToPixels(e.placed.bottom, dy) - scroll.y;
  return true;
}
