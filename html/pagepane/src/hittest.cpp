// Hit testing and line geometry: a point to block, line and text position; the lines that meet
// a rectangle; baselines and the re-measured items of a line.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "layoutwork.h"
#include "pagepane/htmblock.h"
#include "pagepane/htmbreak.h"

namespace {

bool OpenSide(int32_t v) { return v == kHtmNone; }
// A rectangle without a left or top holds no point, while a missing right or bottom leaves it
// unbounded on that side.
bool Contains(const HtmRect& r, int32_t x, int32_t y) {
  if (OpenSide(r.left) || OpenSide(r.top)) return false;
  return x >= r.left && y >= r.top && (OpenSide(r.right) || x <= r.right) && (OpenSide(r.bottom) || y <= r.bottom);
}

}  // namespace

bool HtmPtInRectInclusive(int32_t x, int32_t y, const HtmRect& r) {
  return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
}

int CHtmBlockStore::FindLineAt(int32_t y, int32_t* line) {
  *line = 0;
  if (cur_ == kHtmNone) return -1;
  const int32_t count = curState_.terminatingLine;
  if (count <= 0) return -1;
  int32_t lo = 0, hi = count - 1;
  // HitTestLine sets hitX_ just for its call; while it is kHtmNone the search runs over the lines
  // of all columns.
  if (curState_.columns > 1 && !OpenSide(hitX_)) {
    // Only the lines of the column under the point.
    const int64_t cw = ColumnWidth();
    const int64_t rel = int64_t(hitX_) - curState_.innerBlock.left;
    const int64_t pitch = std::max<int64_t>(1, cw + curState_.columnGap);
    // Columns count from 1 and each takes in the gap to its right: width 200 and gap 20 make a
    // pitch of 220, so an offset of 230 falls in column 2. The clamp puts points left of the block
    // in column 1.
    const int32_t column =
        OpenSide(int32_t(cw)) ? 1 : int32_t(std::clamp<int64_t>(rel / pitch + 1, 1, curState_.columns));
    int32_t a = 0;
    while (a < count && GetLine(DWORD(a)).column < column) ++a;
    int32_t b = a;
    while (b + 1 < count && GetLine(DWORD(b + 1)).column == column) ++b;
    if (a >= count) a = b = count - 1;
    lo = a;
    hi = b;
  }
  // The first line whose top is at or below y.
  int32_t first = hi + 1, l = lo, h = hi;
  // Halving relies on tops that do not decrease from lo to hi, hence the narrowing to one column
  // above.
  while (l <= h) {
    const int32_t mid = l + (h - l) / 2;
    if (GetLine(DWORD(mid)).top >= y) {
      first = mid;
      h = mid - 1;
    } else {
      l = mid + 1;
    }
  }
  if (first > hi) {
    *line = hi;
    return 3;
  }
  *line = first;
  return GetLine(DWORD(first)).top == y ? 1 : 2;
}

int32_t CHtmBlockStore::GetBlockWidth() const {
  return int32_t(std::min<int64_t>(std::abs(int64_t(curEntry_.outer.right) - curEntry_.outer.left), INT32_MAX));
}

int32_t CHtmBlockStore::GetBlockHeight() const {
  return int32_t(std::min<int64_t>(std::abs(int64_t(curEntry_.outer.bottom) - curEntry_.outer.top), INT32_MAX));
}

int32_t CHtmBlockStore::GetLineBottomAt(int32_t h, int32_t n) {
  if (cur_ == kHtmNone || curState_.terminatingLine <= 0) return kHtmNone;
  const int32_t y = h / std::max(1, n);
  // The last line whose top is at or above y; the first line when y is above them all.
  int32_t lo = 0, hi = curState_.terminatingLine - 1, at = 0;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (GetLine(DWORD(mid)).top <= y) {
      at = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  const HtmLineRecord line = GetLine(DWORD(at));
  return int32_t(std::clamp<int64_t>(int64_t(line.top) + line.ascent + line.descent + 10, INT32_MIN, INT32_MAX));
}

bool CHtmBlockStore::GetLineEdgePosition(int32_t n, int32_t x, int32_t* pos) {
  int count = 0;
  const HtmLineItem* items = MeasureLineItems(n, &count);
  if (!pos || !items || count <= 0) return false;
  *pos = x >= GetLine(DWORD(n)).contentEnd ? items[count - 1].pos : items[0].pos;
  return true;
}

const HtmLineItem* CHtmBlockStore::MeasureLineItems(int32_t n, int* count) {
  *count = 0;
  if (cur_ == kHtmNone || n < 0 || n >= curState_.terminatingLine) return nullptr;
  HtmLayoutWork& w = Work();
  // The work area keeps the items of one line. Asking again for the same block and line returns
  // them unmeasured; measuring another line overwrites them, so a returned pointer must not be
  // used beyond that.
  if (w.scratchBlock == cur_ && w.scratchLine == n) {
    *count = w.scratchCount;
    return w.scratch;
  }
  const HtmLineRecord line = GetLine(DWORD(n));
  const int items = std::clamp(line.itemCount, 0, kHtmLineItems);
  HtmFlowPass measure(*this, line);
  DWORD pos = DWORD(line.firstPos);
  int64_t x = line.contentStart;
  int32_t flags = line.flags;
  int got = 0;
  // The text can end or Measure can fail before itemCount is reached, so callers must go by
  // *count, not by the line record.
  for (; got < items && pos < DWORD(curState_.textLength); ++got) {
    if (!measure.Measure(w.scratch, got, pos, x, &flags)) break;
    x += int64_t(w.scratch[got].width) + w.scratch[got].extra;
    pos = HtmNextTextPos(pos);
  }
  w.scratchBlock = cur_;
  w.scratchLine = n;
  w.scratchCount = got;
  *count = got;
  return w.scratch;
}

int32_t CHtmBlockStore::FindItemAt(int32_t n, int32_t x, int32_t* pos) {
  *pos = kHtmNone;
  int count = 0;
  const HtmLineItem* items = MeasureLineItems(n, &count);
  if (!items) return kHtmNone;
  // Each item covers its width plus extra, without the right edge: from a contentStart of 10,
  // widths 8 and 12 with no extra give item 0 for x from 10 to 17, item 1 from 18 to 29, and none
  // at 30.
  int64_t pen = GetLine(DWORD(n)).contentStart;
  if (x < pen) return kHtmNone;
  for (int i = 0; i < count; ++i) {
    pen += int64_t(items[i].width) + items[i].extra;
    if (x < pen) {
      *pos = items[i].pos;
      return i;
    }
  }
  return kHtmNone;
}

int CHtmBlockStore::ItemContainsY(int32_t n, int item, int32_t y) {
  int count = 0;
  const HtmLineItem* items = MeasureLineItems(n, &count);
  if (!items || item < 0 || item >= count) return 0;
  const HtmLineItem& it = items[item];
  // Code 6 is not hit through its line; HitTestLine goes on to the float records instead.
  if (it.code == 6) return 0;
  if (it.code == 7) {
    HtmBlockEntry e;
    // For code 7 the attribute's size field serves as a block id, and that block's outer rectangle
    // decides instead of the line's baseline.
    if (!ReadBlockEntry(GetCharAttr(DWORD(it.pos)).size, &e) || e.kind != 2) return 0;
    HtmRect r = e.outer;
    if (curState_.vertical == 1) r = {r.top, r.left, r.bottom, r.right};
    return y >= r.top && int64_t(y) <= int64_t(r.bottom) + it.height / 4 ? 1 : 0;
  }
  const HtmLineRecord line = GetLine(DWORD(n));
  int64_t baseline = int64_t(line.top) + line.ascent;
  if (line.flags & 64) baseline += int64_t(it.height) * 124 / 1024;
  // An item reaches its full height above the baseline and a quarter of it below: top 100, ascent
  // 16 and height 16 give 100 to 120. Flag 64 first lowers the baseline by 124/1024 of the height,
  // here by 1.
  return y >= baseline - it.height && y <= baseline + it.height / 4 ? 1 : 0;
}

int CHtmBlockStore::HitTestLine(int32_t id, int32_t x, int32_t y, int32_t* line, int32_t* pos, bool clamp) {
  *line = *pos = kHtmNone;
  if (!SelectBlock(id)) return 0;
  POINT p = PointToBlock(x, y);
  const HtmRect& in = curState_.innerBlock;
  if (clamp) {
    // A point above the block is sent to its left edge, and one below it to its right edge if that
    // is known, so that the start or the end of the text is picked.
    if (p.y < in.top) {
      p.y = in.top;
      p.x = in.left - 1;
    } else if (!OpenSide(in.bottom) && p.y > in.bottom) {
      p.y = in.bottom;
      if (!OpenSide(in.right)) p.x = in.right + 1;
    }
    HtmRect box = in;
    if (OpenSide(box.right)) box.right = std::max<LONG>(p.x, in.left);
    if (OpenSide(box.bottom)) box.bottom = std::max<LONG>(p.y, in.top);
    ClampPointToRect(&p, box);
  }
  hitX_ = p.x;
  int32_t n = 0;
  int found = FindLineAt(p.y, &n);
  hitX_ = kHtmNone;
  if (found == -1) return 0;
  // Line n starts below the point, so the one before it is wanted. Above the first line this gives
  // -1, which skips the item search.
  if (found == 2) --n;
  if (n >= 0) {
    int32_t at = kHtmNone;
    const int32_t item = FindItemAt(n, p.x, &at);
    if (item != kHtmNone && ItemContainsY(n, item, p.y)) {
      *line = n;
      *pos = at;
      return 1;
    }
  }
  const DWORD floats = GetFloatCount(cur_);
  for (DWORD i = 0; i < floats; ++i) {
    HtmFloatRecord f;
    if (!GetFloatRecord(i, &f)) break;
    if (HtmPtInRectInclusive(p.x, p.y, f.rect)) {
      *line = f.line;
      *pos = f.pos;
      return 1;
    }
  }
  if (!clamp) return 0;
  // The nearest position of the line: its first or its last item.
  n = std::max(0, n);
  int count = 0;
  const HtmLineItem* items = MeasureLineItems(n, &count);
  *line = n;
  *pos = GetLine(DWORD(n)).firstPos;
  if (items && count > 0 && p.x > GetLine(DWORD(n)).contentStart) *pos = items[count - 1].pos;
  return 1;
}

// 2 an ordinary item, 1 an anchored object only, 0 nothing.
int CHtmBlockStore::HitTestBlock(int32_t id, int32_t x, int32_t y, int32_t* block, int32_t* line, int32_t* pos,
                                 bool topLevel) {
  (void)topLevel;
  *block = id;
  *line = *pos = kHtmNone;
  int32_t fb = kHtmNone, fl = kHtmNone, fp = kHtmNone;
  int32_t b = id;
  // The cap ends the walk even if blocks should refer to one another in a circle.
  for (int depth = 0; depth < 4096 && SelectBlock(b); ++depth) {
    if (b != root_) {
      const DWORD children = GetChildCount(b);
      std::vector<int32_t> kids(std::min<DWORD>(children, 1 << 16));
      const DWORD got = ReadChildren(b, DWORD(kids.size()), kids.data());
      bool any = false, moved = false;
      for (DWORD i = 0; i < got; ++i) {
        HtmBlockEntry e;
        if (!ReadBlockEntry(kids[i], &e) || e.kind != 0) continue;
        any = true;
        if (Contains(e.placed, x, y)) {
          b = kids[i];
          moved = true;
          break;
        }
      }
      if (moved) continue;
      // There are children of kind 0 but none under the point, so the block's own lines are not
      // tried.
      if (any) {
        *block = b;
        break;
      }
    }
    int32_t l = kHtmNone, p = kHtmNone;
    if (!HitTestLine(b, x, y, &l, &p, false)) {
      *block = b;
      break;
    }
    const HtmTextUnit c = HtmTextCharAt(DWORD(p));
    // Codes 6 and 7 stand for objects: the hit is remembered and the search goes on in the
    // object's block, if it has one. When nothing ordinary turns up further down, the last
    // remembered object is reported with 1.
    if (c != 6 && c != 7) {
      *block = b;
      *line = l;
      *pos = p;
      return 2;
    }
    fb = b;
    fl = l;
    fp = p;
    const int32_t inner = ObjectAt(DWORD(p));
    if (inner == kHtmNone) break;
    b = inner;
  }
  if (fb != kHtmNone) {
    *block = fb;
    *line = fl;
    *pos = fp;
    return 1;
  }
  return 0;
}

int CHtmBlockStore::HitTest(int32_t x, int32_t y, int32_t* block, int32_t* line, int32_t* pos) {
  *block = *line = *pos = kHtmNone;
  if (root_ == kHtmNone) return 0;
  int32_t b = kHtmNone, l = kHtmNone, p = kHtmNone;
  // Inline objects of the root first: a point on one is searched in its block.
  const DWORD objects = GetObjectCount(root_);
  for (DWORD i = 0; i < objects && i < (1u << 16); ++i) {
    HtmObjectEntry o{};
    HtmBlockEntry e;
    if (ReadObjects(root_, i, 1, &o) != 1 || !ReadBlockEntry(o.block, &e) || !Contains(e.placed, x, y)) continue;
    // Only an ordinary item settles the search here; an anchored object alone leaves it to the
    // walk from the root below.
    if (HitTestBlock(o.block, x, y, &b, &l, &p, false) == 2) {
      *block = b;
      *line = l;
      *pos = p;
      return 1;
    }
  }
  int32_t fb = kHtmNone, fl = kHtmNone, fp = kHtmNone;
  const int descent = HitTestBlock(root_, x, y, &fb, &fl, &fp, true);
  if (descent == 2) {
    *block = fb;
    *line = fl;
    *pos = fp;
    return 1;
  }
  // Layers only where the page itself gives no ordinary hit.
  const DWORD layers = GetLayerCount();
  for (DWORD i = 0; i < layers; ++i) {
    int32_t id = kHtmNone;
    HtmBlockEntry e;
    if (ReadLayers(i, 1, &id) != 1 || !ReadBlockEntry(id, &e) || !(e.flags & kHtmBlockLayer)) continue;
    const HtmRect& r = OpenSide(e.placed.left) ? e.outer : e.placed;
    if (OpenSide(r.right) || OpenSide(r.bottom)) continue;
    const HtmRect inner{r.left + e.margins.left, r.top + e.margins.top, r.right - e.margins.right,
                        r.bottom - e.margins.bottom};
    if (!HtmPtInRectInclusive(x, y, inner)) continue;
    if (HitTestBlock(id, x, y, &b, &l, &p, false)) {
      *block = b;
      *line = l;
      *pos = p;
      return 1;
    }
    // The first layer whose area inside the margins holds the point ends the search, even when
    // nothing in it was hit.
    break;
  }
  if (descent == 1) {
    *block = fb;
    *line = fl;
    *pos = fp;
    return 1;
  }
  return 0;
}

int CHtmBlockStore::GetVisibleLines(const HtmRect& r, int32_t* first, int32_t* last) {
  const int32_t count = cur_ == kHtmNone ? 0 : curState_.terminatingLine;
  *first = 0;
  *last = std::max(0, count - 1);
  // With 0 the range is not narrowed and spans all lines; for several columns IsLineVisible then
  // tests a line by its rectangle.
  if (cur_ == kHtmNone || curState_.columns >= 2 || count <= 0) return 0;
  HtmRect b = RectToBlock(r);
  if (b.top > b.bottom) std::swap(b.top, b.bottom);
  int32_t a = 0, z = 0;
  if (FindLineAt(b.top, &a) == 2) a = std::max(0, a - 1);
  const int found = FindLineAt(b.bottom, &z);
  // A line that starts exactly at the bottom edge is left out: with tops 0, 20 and 40, a span from
  // 25 to 40 gives first 1 and last 1. A result of 3 keeps the last line.
  if (found == 1 || found == 2) z = std::max(0, z - 1);
  *first = a;
  *last = std::max(a, z);
  return 1;
}

int CHtmBlockStore::IsLineVisible(int32_t n, const HtmRect& r) {
  if (cur_ == kHtmNone) return 0;
  if (curState_.columns < 2) return 1;
  const HtmLineRecord l = GetLine(DWORD(n));
  HtmRect b = RectToBlock(r);
  if (b.top > b.bottom) std::swap(b.top, b.bottom);
  if (b.left > b.right) std::swap(b.left, b.right);
  const int64_t right = int64_t(l.contentStart) + l.contentWidth, bottom = int64_t(l.top) + l.ascent + l.descent;
  return l.contentStart <= b.right && right >= b.left && l.top <= b.bottom && bottom >= b.top ? 1 : 0;
}

int32_t CHtmBlockStore::GetLineBaseline(int32_t n) {
  if (cur_ == kHtmNone || n < 0) return kHtmNone;
  const HtmLineRecord l = GetLine(DWORD(n));
  if (l.flags & 64) return HtmClamp32(int64_t(l.top) + l.ascent);
  // For top 100 and ascent 20, textRef 0 gives 110, 2 gives 100 and other values 117 (20 * 900 /
  // 1024 is 17); a line with flag 64 has already returned 120.
  switch (curState_.textRef) {
    case 0: return HtmClamp32(int64_t(l.top) + l.ascent / 2);
    case 2: return l.top;
    default: return HtmClamp32(int64_t(l.top) + int64_t(l.ascent) * 900 / 1024);
  }
}

int32_t CHtmBlockStore::GetLineStart(int32_t n) { return cur_ == kHtmNone || n < 0 ? kHtmNone : GetLine(DWORD(n)).contentStart; }
int32_t CHtmBlockStore::GetLineItemCount(int32_t n) { return cur_ == kHtmNone || n < 0 ? 0 : GetLine(DWORD(n)).itemCount; }
// The calls that take a block id select that block and leave it current, so a caller working on
// another must select it again.
int32_t CHtmBlockStore::GetLineCountOfBlock(int32_t id) { return SelectBlock(id) ? curState_.terminatingLine : 0; }
int32_t CHtmBlockStore::GetLineBaselineOfBlock(int32_t id, int32_t n) { return SelectBlock(id) ? GetLineBaseline(n) : kHtmNone; }
int32_t CHtmBlockStore::GetLineStartOfBlock(int32_t id, int32_t n) { return SelectBlock(id) ? GetLineStart(n) : kHtmNone; }
int32_t CHtmBlockStore::GetLineItemCountOfBlock(int32_t id, int32_t n) { return SelectBlock(id) ? GetLineItemCount(n) : 0; }

const HtmLineRecord* CHtmBlockStore::GetLineOfBlock(int32_t id, int32_t n) {
  if (!SelectBlock(id) || n < 0) return nullptr;
  // The result points into the store and is overwritten by the next call.
  scratchLine_ = GetLine(DWORD(n));
  return &scratchLine_;
}

bool CHtmBlockStore::GetCharAttrOfBlock(int32_t id, DWORD pos, HtmCharAttr* out) {
  if (!SelectBlock(id)) return false;
  *out = GetCharAttr(pos);
  return true;
}

HtmTextUnit CHtmBlockStore::GetTextCharOfBlock(int32_t id, DWORD pos) {
  if (pos == DWORD(kHtmNone) || !SelectBlock(id)) return 0;
  return HtmTextCharAt(pos);
}

int32_t CHtmBlockStore::FindLineOfBlock(int32_t id, DWORD pos) { return SelectBlock(id) ? LineOfPosition(pos) : kHtmNone; }

int32_t CHtmBlockStore::CenterOnNextItem(int32_t n, int item, const HtmLineItem* items, int count) {
  (void)n;
  if (!items || item < 0 || item >= count) return 0;
  const int32_t S = items[item].height;
  for (int i = item + 1; i < count; ++i) {
    // Spaces and items without height are passed over; the first other item decides. For S = 20
    // and H = 40 the offset is 15 - 10 = 5 for a code above 31, otherwise 20 - 10 = 10. A lower
    // neighbour gives 0.
    if (items[i].code == 32 || items[i].height == 0) continue;
    const int64_t H = items[i].height;
    if (H < S) return 0;
    return HtmClamp32(items[i].code > 31 ? H * 388 / 1024 - S / 2 : H / 2 - S / 2);
  }
  return 0;
}
