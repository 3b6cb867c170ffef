// Layout and printing helpers and the run records of blocks.
#include <algorithm>
#include <new>
#include <vector>

#include "pagepane/htmbreak.h"
#include "pagepane/htmhelpers.h"

namespace {
// Sums are formed in 64 bits and saturated here, so coordinates near the 32-bit limits stop at the
// limit instead of wrapping round.
int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
int32_t LineBottom(const HtmLineRecord& l) { return Clamp32(int64_t(l.top) + l.ascent + l.descent); }
}  // namespace

// Takes the gaps between columns off the width and shares out the rest: width 1000, 3 columns and
// gap 20 give (1000 - 40) / 3 = 320. A column count below 1 counts as 1, which also keeps the
// divisor positive. The result is negative when the gaps exceed the width.
int32_t HtmColumnWidth(int32_t width, int32_t columns, int32_t gap) {
  if (columns < 1) columns = 1;
  return Clamp32((int64_t(width) - int64_t(columns - 1) * gap) / columns);
}

// Returns a 1-based column. A gap belongs to the column on its left: with columns of 320 and gap
// 20 the step is 340, so x = 330 is still column 1 and x = 700 is column 3, while x = 1020 gives
// kHtmNone.
int32_t HtmColumnOfPosition(int32_t x, int32_t width, int32_t columns, int32_t gap) {
  if (columns < 1) columns = 1;
  const int64_t step = int64_t(HtmColumnWidth(width, columns, gap)) + gap;
  // Gaps wider than the page can make the step zero or negative; the division below needs it
  // positive.
  if (x < 0 || step <= 0) return kHtmNone;
  const int64_t k = x / step + 1;
  return k <= columns ? int32_t(k) : kHtmNone;
}

// Finds the k-th line at or after from that has flag 1, the column start mark; from itself counts.
// The result count means there is no such line, so callers can use it as an end index.
int32_t HtmColumnStartLine(const HtmLineRecord* lines, int32_t count, int32_t from, int32_t k, int32_t columns) {
  if (k > columns || k < 1 || from < 0) return count;
  // k drops only at marked lines, because the flag is tested before the decrement.
  for (int32_t i = from; i < count; ++i)
    if ((lines[i].flags & 1) && --k == 0) return i;
  return count;
}

// Cuts the free interval *a..*b back around one obstacle. Returns 0 when nothing changed, 1 when
// the end moved, 2 when the start moved, 3 when the start jumped over an obstacle lying in the
// middle, and -1 when no room is left. The inside tests are strict, so an obstacle edge equal to
// an interval edge is not inside.
int HtmFitInterval(int side, int32_t* a, int32_t* b, const HtmObstacle& o, int32_t* next) {
  int result = 0;
  const bool startInside = o.start > *a && o.start < *b;
  const bool endInside = o.end > *a && o.end < *b;
  switch (side) {
    case kHtmObstacleBoth:
      if (startInside && endInside) {
        // An obstacle in the middle leaves two pieces and the wider one is kept. In 0..100, an
        // obstacle at 20..40 leaves 40..100 with result 3. One at 20..80 leaves equal pieces, and
        // the tie keeps 0..20 with result 1.
        if (int64_t(o.start) - *a < int64_t(*b) - o.end) {
          *a = o.end;
          result = 3;
        } else {
          *b = o.start;
          result = 1;
        }
      } else if (endInside) {
        *a = o.end;
        result = 2;
      } else if (startInside) {
        *b = o.start;
        result = 1;
      } else if (o.start <= *a && o.end >= *b) {
        // Covered from end to end: nothing of the interval is free.
        result = -1;
      }
      break;
    case kHtmObstacleLeft:
      // The obstacle's start is ignored here: everything left of its end counts as taken. An
      // obstacle at 30..60 in 0..100 leaves 60..100, although 0..30 is not covered. The right side
      // mirrors this with the obstacle's start.
      if (endInside) {
        *a = o.end;
        result = 2;
      } else if (o.end >= *b) {
        result = -1;
      }
      break;
    case kHtmObstacleRight:
      if (startInside) {
        *b = o.start;
        result = 1;
      } else if (o.start <= *a) {
        result = -1;
      }
      break;
    default:
      return 0;
  }
  // Also written for a fully covered interval (-1), so the caller learns where to go on; an
  // untouched interval leaves *next as it was.
  if (result != 0 && next) *next = o.next;
  if (result != 0 && *a >= *b) return -1;
  return result;
}

// Moves the span's edge on the float's side by the margins, then returns the float's x. For align
// 2 with right = 500, margin 10 and width 100, *right becomes 490 and x is 390. An align other
// than 0, 1 or 2 gives x = 0.
int32_t HtmPlaceFloatInSpan(int align, int32_t* left, int32_t* right, int32_t objectMargin, int32_t lineMargin,
                            int32_t objectWidth) {
  if (align == 1) *left = Clamp32(int64_t(*left) + objectMargin - lineMargin);
  if (align == 2) *right = std::max<int32_t>(0, Clamp32(int64_t(*right) - objectMargin));
  // Margins wider than the span would cross the edges; the span becomes empty instead.
  if (*left > *right) *left = *right;
  int64_t x = 0;
  switch (align) {
    // Centring measures from 0 to *right and does not look at *left.
    case 0: x = int64_t(*right) / 2 - objectWidth / 2; break;
    case 1: x = *left; break;
    case 2: x = int64_t(*right) - objectWidth; break;
    default: break;
  }
  // A float wider than its room starts at 0 and runs over on the right, never at a negative x.
  return Clamp32(std::max<int64_t>(0, x));
}

// Tells whether a float leaves the span alone, takes a part of it or blocks it. A rectangle with
// an unknown edge is clear, and so is one that merely touches the span. A right edge of kHtmNone
// means the span is open to the right, so a left float can narrow it but not cover it.
int HtmRelateToSpan(const HtmRect& o, int side, int32_t top, int32_t bottom, int32_t left, int32_t right) {
  if (o.left == kHtmNone || o.top == kHtmNone || o.right == kHtmNone || o.bottom == kHtmNone) return kHtmSpanClear;
  if (o.bottom <= top || o.top >= bottom || o.right <= o.left) return kHtmSpanClear;
  const bool open = right == kHtmNone;
  if (o.right <= left || (!open && o.left >= right)) return kHtmSpanClear;
  if (side == 2) return o.left > left ? kHtmSpanNarrowed : kHtmSpanCovered;
  return open || o.right < right ? kHtmSpanNarrowed : kHtmSpanCovered;
}

// Applies the relation to the span: in 0..500 a left float at 0..120 moves *left to 120, and a
// right float at 400..500 moves *right to 400. A covering float makes the span empty by setting
// both edges equal. The result is true only if an edge really moved, so a span that is already
// empty gives false.
bool HtmNarrowSpan(const HtmRect& o, int side, int32_t top, int32_t bottom, int32_t* left, int32_t* right) {
  if (!left || !right) return false;
  const int32_t l = *left, r = *right;
  switch (HtmRelateToSpan(o, side, top, bottom, l, r)) {
    case kHtmSpanNarrowed:
      if (side == 2) {
        *right = o.left;
      } else {
        *left = o.right;
      }
      break;
    case kHtmSpanCovered:
      if (side == 2) {
        *right = l;
      } else {
        *left = r;
      }
      break;
    default:
      break;
  }
  return *left != l || *right != r;
}

// Walks back from from to the nearest position whose code is 2 to 4. A from past the end starts at
// the last code. Position 0 is not tested, so a found break leaves at least one position before
// it.
int32_t HtmBackOffBreak(const uint8_t* codes, int32_t count, int32_t from) {
  if (!codes || count <= 0) return kHtmNone;
  for (int32_t i = std::min(from, count - 1); i >= 1; --i)
    if (codes[i] >= 2 && codes[i] <= 4) return i;
  return kHtmNone;
}

int32_t HtmItemVerticalOffset(const HtmCharAttr* attrs, int32_t count, int32_t item, int32_t height, int32_t before,
                              bool centre) {
  if (!attrs || item < 0 || item >= count) return height;
  // When both group bits are set, the ruby formula below wins.
  const uint32_t group = attrs[item].flags & (kHtmAttrRubyGroup | kHtmAttrRotatedGroup);
  if (!group) return height;
  // All items of a run must get the same offset, so the size comes from the run's first item, not
  // from the item asked for.
  int32_t first = item;
  while (first > 0 && (attrs[first - 1].flags & group)) --first;
  const int64_t s = attrs[first].size;
  int64_t off = (group & kHtmAttrRubyGroup) ? height + s / 2 : s / 2 + height - before;
  // Adds about an eighth of the size when not centring. A ruby item of size 200 at height 300 gets
  // 300 + 100 = 400, plus 200 * 124 / 1024 = 24, so 424.
  if (!centre) off += s * 124 / 1024;
  return Clamp32(off);
}

// Chooses where a page ends so that a line crossing its bottom is not cut in two. The scan stops
// at the first line starting at or below the bottom, so lines must be ordered by top. Without
// lines, or with an empty page, it returns bottom and reports the last page.
int32_t HtmFindPageEnd(const HtmLineRecord* lines, int32_t count, int32_t top, int32_t bottom,
                       const int32_t* blockTops, int32_t tops, bool* last) {
  if (last) *last = false;
  if (!lines || count <= 0 || bottom <= top) {
    if (last) *last = true;
    return bottom;
  }
  const int64_t quarter = (int64_t(bottom) - top) / 4;
  int32_t end = bottom;
  // The line at the page bottom; a bottom between lines takes the previous one.
  int32_t cut = -1;
  for (int32_t i = 0; i < count; ++i) {
    if (lines[i].top >= bottom) break;
    // A line that starts at or above the page top is not a candidate: ending the page before it
    // would make no progress.
    if (LineBottom(lines[i]) > bottom && lines[i].top > top) {
      cut = i;
      break;
    }
  }
  if (cut >= 0) {
    const int32_t prevBottom = cut > 0 ? LineBottom(lines[cut - 1]) : top;
    // Up to a quarter of the page may stay empty without further search. On a page 0..1000, a
    // previous line ending at 900 ends the page there, since 100 is less than 250.
    if (cut > 0 && int64_t(bottom) - prevBottom < quarter) {
      end = prevBottom;
    } else {
      int32_t nearest = kHtmNone;
      for (int32_t i = 0; i < tops; ++i)
        if (blockTops[i] != kHtmNone && blockTops[i] > top && blockTops[i] < bottom) nearest = std::min(nearest, blockTops[i]);
      // With a larger gap the topmost block top inside the page is used if it lies at least a
      // quarter above the bottom. For 0..1000 a block at 700 is taken, but one at 800 is not, and
      // the page then ends at the crossing line's top.
      end = (nearest != kHtmNone && int64_t(bottom) - nearest >= quarter) ? nearest : lines[cut].top;
      if (end <= top) end = bottom;
    }
  }
  // A line that asks for a page break before it ends the page there.
  for (int32_t i = count - 1; i >= 0; --i)
    if ((lines[i].flags & 8) && lines[i].top > top && lines[i].top < end) {
      end = lines[i].top;
      break;
    }
  // The final line must end within the page. If a break moved end up to that line's top, a line
  // with any height still needs another page.
  if (last && end >= lines[count - 1].top && LineBottom(lines[count - 1]) <= end) *last = true;
  return end;
}

// Places a float beside the given line and stores its rectangle. Returns 1 when placed, 0 when it
// cannot go here and -1 when storing failed. *left and *right are already adjusted when the test
// against the inner block's bottom refuses the float.
int CHtmBlockStore::PlaceFloatAtLine(int32_t object, int align, const HtmLineRecord& line, int32_t lineMargin,
                                     int32_t* left, int32_t* right, int32_t* widest) {
  HtmBlockEntry e;
  if (cur_ == kHtmNone || object == cur_ || !left || !right || !ReadBlockEntry(object, &e)) return 0;
  auto extent = [](int32_t a, int32_t b) {
    return a == kHtmNone || b == kHtmNone ? 0 : Clamp32(std::clamp<int64_t>(int64_t(b) - a, 0, 1 << 24));
  };
  const int32_t w = extent(e.outer.left, e.outer.right), h = extent(e.outer.top, e.outer.bottom);
  const int32_t margin = align == 2 ? e.margins.right : e.margins.left;
  const int32_t x = HtmPlaceFloatInSpan(align, left, right, margin == kHtmNone ? 0 : margin, lineMargin, w);
  const int64_t top = line.top, bottom = top + h;
  const int32_t limit = curState_.innerBlock.bottom;
  // A float reaching below the inner block is refused except at a column start, so one taller than
  // the column still gets a place there.
  if (limit != kHtmNone && bottom > limit && !(line.flags & 1)) return 0;
  const HtmRect r{x, Clamp32(top), Clamp32(int64_t(x) + w), Clamp32(bottom)};
  auto near = [](int32_t p, int32_t q) { return p != kHtmNone && q != kHtmNone && int64_t(p) - q < 10 && int64_t(q) - p < 10; };
  // The entry is rewritten only if an edge moved by 10 units or more or was unknown; smaller
  // shifts keep the stored rectangle.
  if (!(near(r.left, e.outer.left) && near(r.top, e.outer.top) && near(r.right, e.outer.right) &&
        near(r.bottom, e.outer.bottom))) {
    e.outer = r;
    for (int32_t* m : {&e.margins.left, &e.margins.top, &e.margins.right, &e.margins.bottom})
      if (*m == kHtmNone) *m = 0;
    if (!WriteBlockEntry(object, e)) return -1;
  }
  if (widest) {
    const int32_t ml = curEntry_.margins.left == kHtmNone ? 0 : curEntry_.margins.left;
    const int32_t mr = curEntry_.margins.right == kHtmNone ? 0 : curEntry_.margins.right;
    const int64_t span = align == 1 ? int64_t(*right) - ml : align == 2 ? int64_t(mr) - *left : w;
    *widest = std::max(*widest, Clamp32(span));
  }
  return 1;
}

namespace {
// The floats of a block's object list and of the lists nested in them; (dx, dy) takes a
// nested rectangle into the coordinates of the block being laid out.
bool NarrowByObjectList(CHtmBlockStore& s, int32_t block, int64_t dx, int64_t dy, int32_t top, int32_t bottom,
                        int32_t* left, int32_t* right, int32_t except, int depth, int32_t nestedBefore) {
  // Bounds the recursion even if object lists refer back to each other.
  if (depth > CHtmBlockStore::kMaxChain) return false;
  bool changed = false;
  const DWORD n = s.GetObjectCount(block);
  for (DWORD i = 0; i < n && i < 4096; ++i) {
    HtmObjectEntry o{};
    HtmBlockEntry e;
    if (s.ReadObjects(block, i, 1, &o) != 1 || o.block == block || o.block == except) continue;
    // With nestedBefore set, the current block's own floats are passed over; only lists nested in
    // objects positioned before it can narrow the span.
    const bool top0 = depth == 0 && nestedBefore != kHtmNone;
    if (top0 && (o.pos >= nestedBefore || s.GetObjectCount(o.block) == 0)) continue;
    if (!s.ReadBlockEntry(o.block, &e)) continue;
    const HtmRect& r = e.outer;
    // Without a complete rectangle there is no origin for the nested list, so that list is skipped
    // too.
    if (r.left == kHtmNone || r.top == kHtmNone || r.right == kHtmNone || r.bottom == kHtmNone) continue;
    if ((e.flags & kHtmBlockFloating) && !top0) {
      const HtmRect at{Clamp32(r.left + dx), Clamp32(r.top + dy), Clamp32(r.right + dx), Clamp32(r.bottom + dy)};
      // The call stands before changed so that it runs even after an earlier float has narrowed
      // the span.
      changed = HtmNarrowSpan(at, e.value[0] == 2 ? 2 : 1, top, bottom, left, right) || changed;
    }
    const int64_t ml = e.margins.left == kHtmNone ? 0 : e.margins.left;
    const int64_t mt = e.margins.top == kHtmNone ? 0 : e.margins.top;
    // The nested origin is the outer corner plus the margins: a block at x = 100 with left margin
    // 10 puts a nested float at 5 on 115.
    changed = NarrowByObjectList(s, o.block, dx + r.left + ml, dy + r.top + mt, top, bottom, left, right, except,
                                 depth + 1, kHtmNone) ||
              changed;
  }
  return changed;
}
}  // namespace

bool CHtmBlockStore::NarrowSpanByFloats(int32_t top, int32_t bottom, int32_t* left, int32_t* right, int32_t except,
                                        int32_t nestedBefore) {
  if (cur_ == kHtmNone || !left || !right) return false;
  // The current block stands in when nothing is excluded; it is skipped in any nested list as
  // well.
  return NarrowByObjectList(*this, cur_, 0, 0, top, bottom, left, right, except == kHtmNone ? cur_ : except, 0,
                            nestedBefore);
}

// Tries the float directly below the line: it narrows the span by the other floats at that height,
// then places it as on an ordinary line.
int CHtmBlockStore::PlaceFloatAtNextLine(int32_t object, int align, const HtmLineRecord& line, int32_t lineMargin,
                                         int32_t* left, int32_t* right, int32_t* widest) {
  HtmBlockEntry e;
  if (cur_ == kHtmNone || object == cur_ || !left || !right || !ReadBlockEntry(object, &e)) return 0;
  HtmLineRecord next = line;
  next.top = LineBottom(line);
  // With the mark left on, PlaceFloatAtLine would accept a float that runs past the inner block's
  // bottom.
  next.flags &= ~1;  // the copy is no column start
  const HtmRect margins = curEntry_.margins;
  const int64_t h = e.outer.top == kHtmNone || e.outer.bottom == kHtmNone ? 0 : int64_t(e.outer.bottom) - e.outer.top;
  // A height of at least 1 keeps the tested strip from being empty, so a float starting exactly at
  // its top still counts. The object is excluded because its old rectangle must not take room from
  // itself.
  NarrowSpanByFloats(next.top, Clamp32(next.top + std::max<int64_t>(h, 1)), left, right, object);
  const int placed = PlaceFloatAtLine(object, align, next, lineMargin, left, right, widest);
  curEntry_.margins = margins;
  return placed;
}

// Works in block coordinates and converts the result back to the view. On false, *out is
// untouched.
bool CHtmBlockStore::FindPageBreak(const HtmRect& page, HtmRect* out, bool* lastPage) {
  if (lastPage) *lastPage = false;
  if (cur_ == kHtmNone || !out) return false;
  HtmRect r = RectToBlock(page);
  // HtmFindPageEnd takes bottom <= top for an empty page, so edges swapped by the conversion are
  // put in order first.
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  std::vector<HtmLineRecord> lines;
  std::vector<int32_t> tops;
  try {
    const int32_t count = std::clamp(curState_.terminatingLine, 0, kMaxLines);
    lines.reserve(size_t(count));
    for (int32_t n = 0; n < count; ++n) lines.push_back(GetLine(DWORD(n)));
    // The plain blocks touching the page, children and objects: the page may end before the
    // line that holds a block's top.
    std::vector<int32_t> ids(GetChildCount(cur_));
    // A read may deliver fewer entries than were counted; the list is cut to what arrived.
    ids.resize(ReadChildren(cur_, DWORD(ids.size()), ids.data()));
    std::vector<HtmObjectEntry> objects(GetObjectCount(cur_));
    objects.resize(ReadObjects(cur_, 0, DWORD(objects.size()), objects.data()));
    for (const HtmObjectEntry& o : objects) ids.push_back(o.block);
    for (int32_t id : ids) {
      HtmBlockEntry e;
      if (id == cur_ || !ReadBlockEntry(id, &e) || e.kind != 0 || e.outer.top == kHtmNone) continue;
      if (e.outer.top >= r.bottom || (e.outer.bottom != kHtmNone && e.outer.bottom <= r.top)) continue;
      int32_t top = e.outer.top;
      // Moves the block's top up to the last line starting at or above it: with lines at 0, 100
      // and 200, a block at 150 yields 100.
      for (const HtmLineRecord& l : lines) {
        if (l.top > e.outer.top) break;
        top = l.top;
      }
      tops.push_back(top);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  bool last = false;
  const int32_t end = HtmFindPageEnd(lines.data(), int32_t(lines.size()), r.top, r.bottom, tops.data(),
                                     int32_t(tops.size()), &last);
  if (lastPage) *lastPage = last;
  *out = RectToView({r.left, r.top, r.right, end});
  return true;
}

// The helpers' names for the line breaker's set tests: one rule each.
bool HtmIsHalfWidthChar(uint16_t c) { return IsHalfWidthChar(c); }

bool HtmIsSteepAngle(uint16_t t) { return IsRotatedEscapement(t); }

bool HtmIsBracketChar(uint16_t c) { return IsBracketChar(c); }

// ---- run records

bool CHtmRunStore::Open(const HtmStoreCalls* calls) {
  // Records held in the window belong to the store as it was before opening.
  Invalidate();
  if (!calls) calls = HtmDefaultStoreCalls();
  return calls && store_.Open(calls, sizeof(HtmRunRecord));
}

// Serves records from a window of consecutive entries of one block, so reading forward goes to the
// store once per window. A failed read returns an empty record.
HtmRunRecord CHtmRunStore::Get(int32_t block, DWORD index) {
  if (!Holds(block, index)) {
    // The read overwrites the buffer, so the old range must be dropped first; after a failure
    // nothing stale can match.
    Invalidate();
    const DWORD got = store_.Read(block, index, kWindow, window_);
    if (got == 0) return {};
    block_ = block;
    first_ = index;
    end_ = index + got;
  }
  return window_[index - first_];
}

// Searches from the end, so of several records with one key the last is replaced. The window is
// dropped before the write so that Get reads the new content.
bool CHtmRunStore::Replace(int32_t block, const HtmRunRecord& r) {
  for (DWORD i = store_.Count(block); i-- > 0;) {
    HtmRunRecord old{};
    if (store_.Read(block, i, 1, &old) != 1) return false;
    if (old.key != r.key) continue;
    Invalidate();
    return store_.Overwrite(block, i, 1, &r);
  }
  return false;
}

// A key already stored keeps its index; a new one goes to the end of the block's records.
bool CHtmRunStore::Put(int32_t block, const HtmRunRecord& r) {
  if (Replace(block, r)) return true;
  Invalidate();
  return store_.Insert(block, store_.Count(block), 1, &r);
}

bool CHtmRunStore::Delete(int32_t block, DWORD index, DWORD count) {
  const DWORD have = store_.Count(block);
  // The first test keeps the unsigned subtraction from wrapping. With 5 records, index 3 allows a
  // count of 2 but not 3.
  if (index > have || count > have - index) return false;
  Invalidate();
  return store_.Erase(block, index, count);
}
