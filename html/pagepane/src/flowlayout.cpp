// Flow layout of one block: lines between the block's limits and around its floats, columns,
// indents, alignment, spreading and the vertical metrics of each line.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gdi/owned.h"
#include "layoutwork.h"
#include "pagekit/itor.h"
#include "pagepane/htmblock.h"
#include "pagepane/htmhelpers.h"
#include "pagepane/htmbreak.h"
#include "pagepane/htmnode.h"
#include "sundries32/sundries32.h"

namespace {

// Codes 10 to 15 are the controls that end a line. ReadParagraphRecord looks for one of them just
// before a position to know that a paragraph starts there, so widening or narrowing this range
// also moves paragraph starts.
bool IsBreak(HtmTextUnit c) { return c >= 10 && c <= 15; }
// kHtmNone in a coordinate means that the side has no limit. It is a marker and not a distance, so
// a side has to be tested with this before it enters a sum.
bool OpenSide(int32_t v) { return v == kHtmNone; }
// An open side or a reversed rectangle counts as zero width. The difference is taken in 64 bits
// and then clamped, so sides far apart can't overflow.
int32_t Width(const HtmRect& r) {
  if (OpenSide(r.left) || OpenSide(r.right)) return 0;
  return std::max(0, HtmClamp32(int64_t(r.right) - r.left));
}
int32_t Height(const HtmRect& r) {
  if (OpenSide(r.top) || OpenSide(r.bottom)) return 0;
  return std::max(0, HtmClamp32(int64_t(r.bottom) - r.top));
}
// The result stays in 64 bits; callers clamp it when they store it. The descent includes the line
// spacing, so this is the place where the next line may begin.
int64_t Bottom(const HtmLineRecord& l) { return int64_t(l.top) + l.ascent + l.descent; }

}  // namespace

// Fills one cell of the line while HtmFillLine walks the text. Codes above 31 go to MeasureCell; a
// control gets its width, gap and height here and may set or clear bits in flags, which BuildLine
// later merges into the line. x is where the cell starts, which matters to the tab stops alone.
bool HtmFlowPass::Measure(HtmLineItem* items, int index, DWORD pos, int64_t x, int32_t* flags) {
    HtmTextUnit code = store.HtmTextCharAt(pos);
    if (code > 31) return MeasureCell(store, items, index, pos);
    HtmLineItem& it = items[index];
    // The items array is reused from line to line, so the cell is reset first. Controls without a
    // case below keep this zero size.
    it = HtmLineItem{code, int32_t(pos), 0, 0, 0};
    const HtmCharAttr a = store.GetCharAttr(pos);
    const HtmBlockState& st = store.CurrentState();
    const int32_t h3 = store.GetFontHeight(3);
    const bool afterBreak = pos > 0 && IsBreak(store.HtmTextCharAt(store.HtmPrevTextPos(pos)));
    switch (code) {
      // The break gives the line a height when it is the line's first cell, which keeps an empty
      // line visible. Otherwise the cells before it decide the height.
      case 10:
        if (index == 0) it.height = st.lineFeed;
        break;
      // Right after a code 10 this break adds no cell height. The blank line that a closing code
      // 13 stands for is added to the descent in VerticalMetrics.
      case 13:
        if (index == 0 && store.HtmTextCharAt(store.HtmPrevTextPos(pos)) != 10) it.height = st.lineFeed;
        break;
      case 11:
        *flags |= 16;
        // The value is held in the pass, and BuildLine copies it to the line once the fill has
        // finished.
        clearMode = a.size;
        break;
      case 12: {
        it.height = std::max(0, a.spacing);
        // Bit 0 of sizeNumber makes the size a percentage of the room between the content limits:
        // with 10000 units of room and a size of 50 the cell is 5000 wide.
        if (a.sizeNumber & 1) {
          // A percentage of the line; nothing in a block without a right limit.
          if (OpenSide(line.contentEnd) || OpenSide(line.contentStart)) break;
          int64_t w = (int64_t(line.contentEnd) - line.contentStart) * a.size / 100;
          it.width = HtmClamp32(std::max<int64_t>(0, w));
        } else {
          // The cap of 1 << 24 on single cells leaves ample room for adding up a line's widths in
          // 64 bits before they are clamped to 32.
          it.width = std::clamp<int32_t>(a.size, 0, 1 << 24);
        }
        break;
      }
      case 17:
        // A filler's width is what the finished line gave it.
        it.width = building ? 0 : std::clamp<int32_t>(a.size, 0, 1 << 24);
        *flags |= 0x800;
        break;
      case 18:
        // The size counts halves of the font height: with a height of 400 and a size of 3 the cell
        // is 600 wide.
        it.width = HtmClamp32(std::clamp<int64_t>(int64_t(h3) * a.size / 2, 0, 1 << 24));
        break;
      // Opens a span, unless bit 0 of the layout flags is set or the code comes straight after a
      // break. Bits 0x200 and 0x400 travel from line to line through NextLineFrom until code 3 or
      // a paragraph end stops them.
      case 2:
        if (!(store.LayoutFlags() & 1) && !afterBreak) *flags |= 0x200;
        break;
      case 3:
        *flags &= ~0x200;
        break;
      case 4:
        *flags |= 0x400;
        break;
      case 7: {
        int32_t id = a.size;
        HtmBlockEntry e;
        // A block that names itself as its own object is skipped, as is an id that can't be read.
        // The cell then stays in the line with zero size.
        if (id == store.Current() || !store.ReadBlockEntry(id, &e)) break;
        if (e.kind != 2 && !(e.flags & kHtmBlockInline)) {
          // Not an object: nothing is measured or placed for it.
          it.code = 0;
          break;
        }
        if (e.kind == 2 && (e.flags & kHtmBlockFollowDirection)) {
          // The object takes over the writing direction of the block that holds it. The entry is
          // written back only when the flag really changes.
          const int32_t want = st.vertical == 1 ? (e.flags | kHtmBlockVerticalObject) : (e.flags & ~kHtmBlockVerticalObject);
          if (want != e.flags) {
            e.flags = want;
            store.WriteBlockEntry(id, e);
          }
        }
        it.width = std::min(Width(e.outer), 1 << 24);
        // The gap after an object: none before a control, else a quarter of it at most the
        // next character's width (an eighth of it when the object asks for the narrow gap).
        DWORD nextPos = store.HtmNextTextPos(pos);
        HtmTextUnit next = store.HtmTextCharAt(nextPos);
        if (next > 31) {
          int32_t em = std::max(0, store.GetCharAttr(nextPos).size);
          if (e.flags & kHtmBlockNarrowGap) {
            em /= 8;
          } else if (IsHalfWidthChar(next)) {
            em /= 2;
          }
          // For an object 800 wide the gap is at most 200. A half-width character of size 300
          // after it asks for 150, so the gap is 150; with the narrow-gap flag it would be 300 / 8
          // = 37. A control after the object leaves the gap at zero.
          it.extra = std::max(0, std::min(it.width / 4, em));
        }
        break;
      }
      case 8:
      case 9: {
        // Stops lie at multiples of two font heights for code 8 and four for code 9, counted from
        // the content start. With a height of 400, code 9 has a step of 1600: at offset 500 it
        // advances 1100, and at exactly 1600 it goes on to 3200. A position left of the content
        // start advances to the start.
        const int64_t step = int64_t(h3) * (code == 9 ? 4 : 2);
        if (step <= 0) break;
        const int64_t rel = x - line.contentStart;
        const int64_t stop = (rel >= 0 ? rel / step + 1 : 0) * step;
        int64_t advance = stop - rel;
        if (!OpenSide(line.contentEnd) && stop + h3 / 2 > int64_t(line.contentEnd) - line.contentStart) {
          int64_t rest = int64_t(line.contentEnd) - x - 1;
          if (rest >= h3 / 2) advance = rest;
        }
        it.width = HtmClamp32(std::max<int64_t>(0, advance));
        break;
      }
      default:
        break;
    }
    return true;
}

// The work area is created on first use and then kept by the store. StartLine, BuildLine,
// FinishLine and PlaceLineObjects hand their results on through it, so they have to run in that
// order for one line before the next one begins.
HtmLayoutWork& CHtmBlockStore::Work() {
  if (!work_) work_ = std::make_shared<HtmLayoutWork>();
  return *work_;
}

int32_t CHtmBlockStore::OnePixelX() {
  if (onePixelX_ <= 0) {
    // One pixel of the memory DC in HIMETRIC.
    pel::gdi::MemoryDC dc(CreateCompatibleDC(nullptr));
    const int dpi = dc ? GetDeviceCaps(dc.get(), LOGPIXELSX) : 0;
    // The division is rounded to the nearest unit through dpi / 2, then cut: 96 dpi gives (2540 +
    // 48) / 96 = 26, the same value used when no DC can be had. The result is at least 1, so the
    // cached value doesn't look unset.
    onePixelX_ = dpi > 0 ? std::max(1, (2540 + dpi / 2) / dpi) : 26;
  }
  return onePixelX_;
}

// Gives the height for a font size step, relative to the current block's line feed, or to the base
// height when no block is selected. Step 3 is the plain height. A negative step means the reduced
// form of the same size.
int32_t CHtmBlockStore::GetFontHeight(int n) {
  // Values below -1000 are replaced before the sign is turned, because the smallest int has no
  // positive counterpart.
  const int a = n < 0 ? (n < -1000 ? 1000 : -n) : n;
  const int32_t lineFeed = cur_ == kHtmNone ? baseHeight_ : curState_.lineFeed;
  int32_t v;
  // The prepared table holds for the base height alone; blocks with another line feed are scaled
  // below. A line feed of 500 gives 300 for step 1, 400 for 2, 666 for 4, 833 for 5, 1000 for 6
  // and 1500 for 7, while steps without a case get 500.
  if (lineFeed == baseHeight_ && a < 8) {
    v = fontHeights_[a];
  } else {
    const int64_t h = lineFeed;
    int64_t r = h;
    switch (a) {
      case 1: r = 3 * h / 5; break;
      case 2: r = 4 * h / 5; break;
      case 4: r = 4 * h / 3; break;
      case 5: r = 5 * h / 3; break;
      case 6: r = 2 * h; break;
      case 7: r = 3 * h; break;
      default: break;
    }
    v = HtmClamp32(r);
  }
  // Small sizes are reduced less, so they stay legible: 450 becomes 360, while 600 becomes 400.
  if (n < 0) v = v < 451 ? HtmClamp32(int64_t(v) * 4 / 5) : HtmClamp32(int64_t(v) * 2 / 3);
  return v;
}

bool CHtmBlockStore::DeleteLines(DWORD from) {
  if (cur_ == kHtmNone) return false;
  // Lines still waiting in the cache are written out first, so that the count and the erase below
  // see them too. Having nothing to delete counts as success.
  if (!FlushLines()) return false;
  DWORD count = paged_[kLines].Count(cur_);
  if (from >= count) return true;
  NoteChange(kLines, kHtmChangeDelete, from, count - from);
  return paged_[kLines].Erase(cur_, from, count - from);
}

// Attributes are stored as indices into a table of distinct records, so the new records are
// interned first and their indices written after. A single cell, the usual case during line fill,
// needs no heap memory. If the index array can't be allocated, nothing has been changed yet.
bool CHtmBlockStore::OverwriteAttrs(DWORD pos, DWORD n, const HtmCharAttr* attrs) {
  if (cur_ == kHtmNone) return false;
  uint32_t one = 0;
  if (n == 0) return paged_[kAttrs].Overwrite(cur_, pos, 0, &one);
  std::vector<uint32_t> many;
  uint32_t* indices = &one;
  if (n > 1) {
    try {
      many.resize(n);
    } catch (const std::bad_alloc&) {
      return false;
    }
    indices = many.data();
  }
  if (!attrTable_.InternAll(attrs, n, indices) || !paged_[kAttrs].Overwrite(cur_, pos, n, indices)) return false;
  // The window keeps its records, the overwritten ones anew: the line fill rewrites a cell at a
  // time, and a window cut at each would be read again for the next cell.
  (cur_ == root_ ? rootAttrs_ : attrs_).Patch(cur_, pos, n, indices);
  return true;
}

void CHtmBlockStore::NoteLineCut() {
  if (lineCut_) return;
  // The flag is set before the callback runs, so a callback that leads back here doesn't report a
  // second time.
  lineCut_ = true;
  std::fprintf(stderr, "pagepane: a block holds more than %d lines; the rest of it is not shown\n", kMaxLines);
  if (onCut_) onCut_();
}

bool CHtmBlockStore::DefaultRelayout(int32_t id, HtmRelayout why) {
  if (!SelectBlock(id)) return false;
  // A mere change of place leaves the lines as they are, so selecting the block is enough.
  if (why == kHtmRelayoutPlace) return true;
  return LayoutAll() != 0;
}

// Mode 0 lays out the whole block. Modes 1 and 2 continue after text was added and reuse the
// finished paragraphs before it. Another mode does nothing and reports success.
int CHtmBlockStore::RunLayout(int mode) {
  if (cur_ == kHtmNone) return 0;
  if (mode == 0) return LayoutAll();
  if (mode != 1 && mode != 2) return 1;
  if (!FlushAppendBuffer()) return 0;
  const int32_t term = curState_.terminatingLine;
  if (term <= 0 || DWORD(term) >= GetLineCount()) return LayoutAll();
  // The terminating line already stands at the end of the text and nothing was left waiting for
  // room, so there is nothing new to lay out.
  if (GetLine(DWORD(term)).firstPos >= curState_.textLength && !curState_.incomplete) return 1;
  int32_t from = 0;
  for (int32_t n = term - 1; n >= 0; --n) {
    if (GetLine(DWORD(n)).flags & 4) {
      from = n + 1;
      break;
    }
  }
  // Without a paragraph end to resume after, or when it lies directly before the terminating line,
  // the block is laid out from its beginning.
  if (from == 0 || from >= term) return LayoutLines(0, 0);
  return RelayoutFrom(from, DWORD(GetLine(DWORD(from)).firstPos));
}

int CHtmBlockStore::SelectAndLayout(int32_t id, bool reposition) {
  if (!SelectBlock(id)) return 0;
  int r = RunLayout(0);
  if (r && reposition && id != root_) {
    HtmBlockEntry parent;
    if (!ReadBlockEntry(curEntry_.parent, &parent) || !RepositionSubtree(id, curEntry_.parent, parent)) return 0;
    // The block is selected again after its subtree was moved, so on success the caller finds it
    // current.
    if (!SelectBlock(id)) return 0;
  }
  return r;
}

int CHtmBlockStore::RelayoutFrom(int32_t line, DWORD pos) {
  // LayoutLines drops the old floats itself only when it starts at the first line. For a later
  // start they have to be cut here, or the floats of the replaced lines would still narrow the new
  // ones.
  if (cur_ == kHtmNone || !TruncateFloats(line)) return 0;
  return LayoutLines(line, pos);
}

int CHtmBlockStore::LayoutAll() {
  if (cur_ == kHtmNone) return 0;
  HtmBlockState& st = curState_;
  // Mode 1 fills columns of a fixed height, mode 2 balances a given number of columns, and mode 3
  // sets a fixed count of characters per line and grows downwards without an end. Other modes are
  // a plain flow.
  switch (st.flowMode) {
    case 1:
    case 3: {
      const int32_t h = GetFontHeight(st.gridSize);
      if (st.flowMode == 1) {
        // The width of one column is read before columns is set to 1; from there the flow adds
        // columns as it needs them.
        const int32_t w = ColumnWidth();
        st.columns = 1;
        if (!OpenSide(st.innerBlock.right)) st.innerBlock.right = HtmClamp32(int64_t(st.innerBlock.left) + w);
      }
      if (!OpenSide(st.charsPerLine) && st.charsPerLine > 0) {
        // charsPerLine counts half-width characters, hence the division by 2: a height of 400
        // without extra spacing and 40 characters make a line of 8000.
        const int64_t g = int64_t(h) + ScaleBy1024(h, st.charSpacing);
        st.innerBlock.right = HtmClamp32(st.innerBlock.left + g * st.charsPerLine / 2);
      }
      if (st.flowMode == 1 && !OpenSide(st.linesPerColumn) && st.linesPerColumn > 0) {
        // The last line of a column needs no spacing after it. Ten lines of height 400 with
        // spacing 100 take 10 * 500 - 100 = 4900.
        st.innerBlock.bottom =
            HtmClamp32(st.innerBlock.top + (int64_t(h) + st.lineSpacing) * st.linesPerColumn - st.lineSpacing);
      }
      int r = LayoutLines(0, 0);
      if (r) FitToContent(st.flowMode == 1);
      return r;
    }
    case 2:
      return LayoutBalanced();
    default:
      return LayoutLines(0, 0);
  }
}

// Makes the block's rectangles match what was just laid out. In column flow the right side comes
// from the last line with content; otherwise the bottom comes from the top of the terminating
// line, which is where the content ends.
void CHtmBlockStore::FitToContent(bool byRight) {
  HtmBlockState& st = curState_;
  HtmRect ib = st.innerBlock;
  const int32_t term = st.terminatingLine;
  if (byRight) {
    const HtmLineRecord last = GetLine(DWORD(std::max(0, term - 1)));
    if (!OpenSide(last.limitRight)) ib.right = last.limitRight;
  } else {
    ib.bottom = GetLine(DWORD(std::max(0, term))).top;
  }
  if (OpenSide(ib.bottom)) ib.bottom = GetLine(DWORD(std::max(0, term))).top;
  int32_t w = Width(ib), h = Height(ib);
  // The lines are laid out as if horizontal, so a vertical block swaps the two extents before they
  // go into the outer rectangle.
  if (st.vertical == 1) std::swap(w, h);
  HtmBlockEntry e = curEntry_;
  const HtmRect& m = e.margins;
  // A block whose outer corner isn't set yet has no place to measure from, and its inner rectangle
  // stays unchanged as well.
  if (OpenSide(e.outer.left) || OpenSide(e.outer.top)) return;
  e.outer.right = HtmClamp32(int64_t(e.outer.left) + w + m.left + m.right);
  e.outer.bottom = HtmClamp32(int64_t(e.outer.top) + h + m.top + m.bottom);
  st.innerBlock.right = ib.right;
  st.innerBlock.bottom = ib.bottom;
  if (!OpenSide(st.inner.left)) {
    st.inner.right = HtmClamp32(int64_t(st.inner.left) + (st.vertical == 1 ? h : w));
    st.inner.bottom = HtmClamp32(int64_t(st.inner.top) + (st.vertical == 1 ? w : h));
  }
  WriteBlockEntry(cur_, e);
}

// Searches for a column height at which the text fills exactly k columns. The content is first set
// as one long column to estimate the height, then laid out in columns again and again with the
// height, and later the width, corrected. After ten passes the last result stands, even with
// another number of columns.
int CHtmBlockStore::LayoutBalanced() {
  HtmBlockState& st = curState_;
  const HtmBlockState saved = st;
  const int32_t k = std::max(1, std::min(st.columns, 1000));
  int passes = 0;
  int r = 1;
  int32_t colHeight = 0;
  // Sets the text in a single endless column and derives the first guess from it: a total height
  // of 9000 and three columns look for the line at 3000, and the column ends 10 units below that
  // line's bottom. It leaves the flow in column mode for the passes that follow.
  auto prepare = [&]() {
    st.flowMode = 0;
    st.columns = 1;
    st.innerBlock.bottom = kHtmNone;
    if (!LayoutLines(0, 0)) return false;
    const int32_t H = GetLine(DWORD(std::max(0, st.terminatingLine))).top - st.innerBlock.top;
    int32_t line = 0;
    int found = FindLineAt(HtmClamp32(st.innerBlock.top + int64_t(H) / k), &line);
    // A height that ends exactly where a line begins is the end of the line before.
    if (found == 2 || found == 1) line = std::max(0, line - 1);
    if (found < 0) line = 0;
    const HtmLineRecord l = GetLine(DWORD(line));
    colHeight = HtmClamp32(Bottom(l) - st.innerBlock.top + 10);
    st.flowMode = 1;
    return true;
  };
  // The content is measured at the width of one of the k columns; the passes widen the block
  // by a column at a time.
  if (k > 1 && !OpenSide(st.innerBlock.right) && !OpenSide(st.innerBlock.left))
    st.innerBlock.right = HtmClamp32(int64_t(st.innerBlock.left) + ColumnWidth());
  if (!prepare()) r = 0;
  while (r) {
    ++passes;
    st.columns = 1;
    st.innerBlock.bottom = HtmClamp32(int64_t(st.innerBlock.top) + std::max(10, colHeight));
    if (!LayoutLines(0, 0)) {
      r = 0;
      break;
    }
    const int32_t term = st.terminatingLine;
    // Columns are counted from 1, so the column of the last line before the terminating one is the
    // number of columns used.
    const int32_t used = std::max(1, GetLine(DWORD(std::max(0, term - 1))).column);
    if (used == k || passes >= 10) break;
    const int32_t oneColumn = ColumnWidth();
    st.innerBlock.right = HtmClamp32(int64_t(st.innerBlock.left) + oneColumn);
    const int32_t T = GetLine(DWORD(std::max(0, term))).top;
    // The correction follows the height reached in the last pass: a terminating line at 3000 with
    // three columns gives a step of 1010.
    const int32_t step = HtmClamp32(int64_t(T) / k + 10);
    bool widthChange = false;
    // Equality ended the loop above, so here there are too few columns. Shorter columns are tried
    // in the first five passes, provided there are more lines than columns; after that the columns
    // get 200 narrower.
    if (used <= k) {
      if (used < term && passes <= 5) {
        colHeight = std::max(10, colHeight - step);
      } else {
        st.innerBlock.right -= 200;
        widthChange = true;
      }
    } else if (passes < 6) {
      // Too many columns: the first five passes make them taller, the later ones 200 wider.
      colHeight = HtmClamp32(int64_t(colHeight) + step);
    } else {
      st.innerBlock.right = HtmClamp32(int64_t(st.innerBlock.right) + 200);
      widthChange = true;
    }
    if (st.innerBlock.right < st.innerBlock.left + 10) st.innerBlock.right = st.innerBlock.left + 200;
    // The height was estimated for the old width, so a new width needs a new estimate. The chosen
    // right limit is put back after the measuring run.
    if (widthChange) {
      const int32_t right = st.innerBlock.right;
      if (!prepare()) {
        r = 0;
        break;
      }
      st.innerBlock.right = right;
    }
  }
  if (r) FitToContent(true);
  // The settings come back whatever happened; the geometry of the last pass stays.
  st.flowMode = saved.flowMode;
  st.columns = saved.columns;
  st.vertical = saved.vertical;
  // The block's slot in the table receives the restored state too, so that it agrees with
  // curState_.
  if (auto* slot = table_.At(cur_)) slot->state = st;
  return r;
}

int32_t CHtmBlockStore::MeasureCellWidth(int32_t cellBlock, int32_t tableBlock) {
  (void)tableBlock;
  int32_t minimum = 0, maximum = 0;
  if (!MeasureBlockWidths(cellBlock, &minimum, &maximum)) return 0;
  // The cell's width is the maximum, that is, without forced wrapping. A failed measurement counts
  // as zero.
  return maximum;
}

// Tells whether a line lies beyond the bottom of the block. Mode 3 and a block with an open bottom
// don't overflow.
bool CHtmBlockStore::Overflows(const HtmLineRecord& l, bool firstPass) {
  const HtmBlockState& st = curState_;
  if (st.flowMode == 3 || OpenSide(st.innerBlock.bottom)) return false;
  const int64_t B = st.innerBlock.bottom, t = l.top;
  // Before the line is built its ascent isn't known, so its top alone is tested. The exact test
  // follows once the line has been built.
  if (firstPass) return t > B;
  // textRef chooses the point of the line that must still fit: its middle, its top or else its
  // baseline. With the bottom at 5000, a line at 4900 with ascent 300 overflows by its middle
  // (5050) and its baseline (5200) but not by its top. The descent doesn't count.
  switch (st.textRef) {
    case 0: return t + l.ascent / 2 > B;
    case 2: return t > B;
    default: return t + l.ascent > B;
  }
}

void CHtmBlockStore::NextLineFrom(int32_t n, HtmLineRecord* line, const HtmLineRecord& previous) {
  (void)n;
  HtmLineRecord l{};
  l.column = previous.column;
  l.top = NextLineTop(previous);
  HtmLayoutWork& w = Work();
  // StartLine sets freeY when a float covers the full width; the next line then begins below that
  // float. LayoutOneLine clears the value, so this has to run before the next line is laid out.
  if (!OpenSide(w.freeY) && w.freeY > l.top) l.top = w.freeY;
  if (previous.flags & 1) l.flags |= 1;
  if (previous.flags & 4) {
    // Flag 2 marks the first line of a paragraph, set because the line before ended one. An open
    // span doesn't cross that border.
    l.flags |= 2;
  } else {
    l.flags |= previous.flags & 0x600;  // a span still open goes on
  }
  *line = l;
}

// Finds the left and right limits of a line from its column, the floats and the placed objects at
// its height. The first pass has to guess the height from the line's first content; a later call
// passes the measured height, since a taller line can touch more floats.
void CHtmBlockStore::StartLine(HtmLineRecord* line, bool firstPass, int32_t height) {
  const HtmBlockState& st = curState_;
  HtmLayoutWork& w = Work();
  int32_t colLeft = st.innerBlock.left, colRight = st.innerBlock.right;
  if ((line->flags & 1) && st.columns > 1 && !OpenSide(colRight)) {
    const int64_t cw = ColumnWidth();
    const int64_t c = std::max(1, line->column);
    // With columns 3000 wide and a gap of 200, the second column starts 3200 to the right of the
    // block's left side and ends at 6200.
    colLeft = HtmClamp32(st.innerBlock.left + (cw + st.columnGap) * (c - 1));
    colRight = HtmClamp32(colLeft + cw);
  }
  int32_t left = colLeft, right = colRight;
  line->floatValue = 0;
  int32_t h = height;
  if (firstPass) {
    // The line spacing and the height of what the line begins with.
    int32_t first = GetFontHeight(3);
    DWORD p = DWORD(line->firstPos);
    for (int guard = 0; guard < 64 && p < DWORD(st.textLength); ++guard, p = HtmNextTextPos(p)) {
      HtmTextUnit c = HtmTextCharAt(p);
      if (c > 31) {
        first = GetCharAttr(p).size;
        break;
      }
      if (c == 7) {
        HtmBlockEntry e;
        if (ReadBlockEntry(GetCharAttr(p).size, &e)) first = Height(e.outer);
        break;
      }
      if (IsBreak(c)) break;
    }
    h = HtmClamp32(int64_t(st.lineSpacing) + std::clamp(first, 0, 1 << 24));
  }
  const int64_t top = line->top, bottom = top + std::max(0, h);
  const DWORD floats = GetFloatCount(cur_);
  for (DWORD i = 0; i < floats; ++i) {
    HtmFloatRecord f;
    if (!GetFloatRecord(i, &f)) break;
    // Rectangles that merely touch the line's top or bottom don't narrow it.
    if (!(f.rect.top < bottom && f.rect.bottom > top)) continue;
    const bool overlapsX = OpenSide(right) ? f.rect.right > left : (f.rect.left < right && f.rect.right > left);
    if (!overlapsX) continue;
    const bool covers = f.rect.left <= left && !OpenSide(right) && f.rect.right >= right;
    // A float over the full width leaves no room beside it. The span collapses, and freeY keeps
    // the lowest bottom of such floats for NextLineFrom.
    if (covers) {
      left = f.side == 2 ? std::max(colLeft, f.rect.left) : (OpenSide(colRight) ? f.rect.right : std::min(colRight, f.rect.right));
      right = left;
      if (OpenSide(w.freeY) || f.rect.bottom > w.freeY) w.freeY = f.rect.bottom;
      continue;
    }
    if (f.side == 2) {
      if (!OpenSide(right)) right = std::min(right, f.rect.left);
    } else {
      left = std::max(left, f.rect.right);
      // BuildLine takes this hanging value off the paragraph's left indent, so the text beside a
      // left float isn't indented by both.
      line->floatValue = f.hanging;
    }
  }
  // Placed inline objects of earlier lines that reach into this one; a resized object also
  // narrows the line built before its own.
  const DWORD objects = GetObjectCount(cur_);
  for (DWORD i = 0; i < objects && i < 4096; ++i) {
    HtmObjectEntry o{};
    if (ReadObjects(cur_, i, 1, &o) != 1) continue;
    // An object normally narrows lines after its own. The one named by reachingObject is let
    // through for lines that start before reachingBefore too.
    const bool reaching = o.block == w.reachingObject && line->firstPos < w.reachingBefore;
    if (o.pos >= line->firstPos && !reaching) continue;
    HtmBlockEntry e;
    if (o.block == cur_ || !ReadBlockEntry(o.block, &e) || !(e.flags & kHtmBlockInline)) continue;
    const HtmRect& r = e.outer;
    if (OpenSide(r.left) || OpenSide(r.bottom) || !(r.top < bottom && r.bottom > top)) continue;
    if (!(OpenSide(right) || (r.left < right && r.right > left))) continue;
    // The text keeps the wider side of the object. In a span from 0 to 10000, an object from 1000
    // to 3000 leaves 1000 before it and 7000 after it, so the line starts at 3000.
    const int64_t before = int64_t(r.left) - left;
    const int64_t after = OpenSide(right) ? int64_t(kHtmNone) : int64_t(right) - r.right;
    if (after >= before) {
      left = std::max(left, r.right);
    } else {
      right = std::min(right, r.left);
    }
  }
  // Floats inside the objects placed before the line that reach out of them.
  NarrowSpanByFloats(HtmClamp32(top), HtmClamp32(std::max<int64_t>(bottom, top + 1)), &left, &right, kHtmNone,
                     line->firstPos);
  // A span that is used up still gets 10 units, which keeps the right limit beyond the left one.
  if (!OpenSide(right) && right <= left) right = HtmClamp32(int64_t(left) + 10);
  line->limitLeft = left;
  line->limitRight = right;
}

// Loads the paragraph's settings into the work area at its first line and counts its further lines
// in paraLine. It has a side effect on that count with each call, so a line that is built again
// needs paraLine put back first.
void CHtmBlockStore::ReadParagraphRecord(DWORD pos) {
  HtmLayoutWork& w = Work();
  const DWORD before = pos > 0 ? HtmPrevTextPos(pos) : 0;
  const bool paragraphStart = pos == 0 || IsBreak(HtmTextCharAt(before)) || before == 0;
  if (!paragraphStart) {
    ++w.paraLine;
    return;
  }
  w.ClearParagraph();
  w.paraLine = 1;
  // The record follows the break: 31, length, (key, key length, values)..., length, 31.
  DWORD rec = before + 1;
  // A paragraph without a record keeps the defaults from ClearParagraph.
  if (HtmTextCharAt(rec) != 31) return;
  const DWORD len = HtmTextCharAt(rec + 1);
  if (len < 5) return;
  // The length counts the whole record with both markers. A record with an alignment alone reads
  // 31, 7, 1, 3, value, 7, 31: the entries run from offset 2 to the closing length at offset 5.
  DWORD p = rec + 2, end = rec + len - 2;
  for (int guard = 0; guard < 64 && p + 1 < end; ++guard) {
    const HtmTextUnit key = HtmTextCharAt(p), klen = HtmTextCharAt(p + 1);
    // An entry's length includes the key and the length itself. A value below 2 would not move the
    // reading on, and an entry that passes the end of the record is not read.
    if (key == 31 || klen < 2 || p + klen > end) break;
    // Text units are unsigned, so the value goes through 16 signed bits first: 0xFFFF is read as
    // -1.
    auto value = [&](DWORD i) { return int32_t(int16_t(HtmTextCharAt(p + 2 + i))); };
    const DWORD values = klen - 2u;
    if (key == 1 && values >= 1) {
      w.align = std::clamp(value(0), 0, 2);
      w.keys |= 1;
    } else if (key == 2 && values >= 6) {
      // The six values, as BuildLine uses them: left and right indent of the first line, left and
      // right indent of the later lines, then the width of a fit run and the number of its cells.
      for (int i = 0; i < 6; ++i) w.indents[i] = value(DWORD(i));
      w.keys |= 2;
    } else if (key == 4 && values >= 2) {
      w.spaceBefore = value(0);
      w.spaceAfter = value(1);
      w.keys |= 4;
    } else if (key == 8 && values >= 1) {
      w.lineSpacing = value(0);
      w.keys |= 8;
    }
    p += klen;
  }
}

// Fills one line between the limits set by StartLine and returns the position where the next one
// starts. kHtmNone means that no line could be made. It can run twice for the same line, provided
// the caller restores the line record and paraLine.
DWORD CHtmBlockStore::BuildLine(int32_t n, HtmLineRecord* line) {
  HtmLayoutWork& w = Work();
  ReadParagraphRecord(DWORD(line->firstPos));
  line->align = w.align;
  line->contentStart = line->limitLeft;
  line->contentEnd = line->limitRight;
  line->shift = 0;
  line->firstIndent = 0;
  if (w.keys & 2) {
    line->flags |= 32;
    const int64_t h3 = GetFontHeight(3);
    const bool first = w.paraLine == 1;
    // Indents count halves of the font height: with 400, an indent of 4 is 800. A left float with
    // a hanging value of 300 reduces it to 500; an indent no larger than that value is kept whole.
    int64_t L = int64_t(first ? w.indents[0] : w.indents[2]) * h3 / 2;
    const int64_t R = int64_t(first ? w.indents[1] : w.indents[3]) * h3 / 2;
    if (L > line->floatValue) L -= line->floatValue;
    line->contentStart = HtmClamp32(line->limitLeft + L);
    if (!OpenSide(line->limitRight))
      line->contentEnd = std::max(line->contentStart, HtmClamp32(int64_t(line->limitRight) - R));
    line->shift = HtmClamp32(L);
  }
  HtmFlowPass measure(*this, *line);
  // With this set, fillers measure as zero, and FinishLine can hand them the width that is really
  // free.
  measure.building = true;
  const int32_t carried = line->flags & 0x600;
  HtmFilledLine f = HtmFillLine(*this, DWORD(line->firstPos), line->contentStart, line->contentEnd, w.items, carried,
                                &measure);
  // A line that takes no text would start again at the same position, and the loop in LayoutLines
  // would not end.
  if (f.abandoned || f.count < 1 || f.next <= DWORD(line->firstPos)) return kHtmNone;
  // The span bits are replaced by their state at the line's end, which the next line inherits. Bit
  // 0x80 is left out because FinishLine sets it when the line holds an object it can read.
  line->flags = (line->flags & ~0x600) | (f.flags & ~0x80);
  line->clearMode = measure.clearMode;
  // A fit run on the first line of an indented paragraph is narrowed until it fits.
  if ((w.keys & 2) && w.paraLine == 1 && w.indents[5] >= 1 && w.indents[4] > 0) {
    const int64_t fit = int64_t(w.indents[4]) * GetFontHeight(3) / 2;
    const int count = std::min<int>(w.indents[5], f.count);
    // Each round takes 30 off the spacing of the run's characters. From a spacing of zero the
    // limit of -924 is passed in round 31, which ends the narrowing even if the run is still too
    // wide. The new spacing is stored before the cell is measured again.
    for (int round = 0; round < 40; ++round) {
      int64_t width = 0;
      for (int i = 0; i < count; ++i) width += int64_t(w.items[i].width) + w.items[i].extra;
      if (width <= fit) break;
      bool floor = false;
      for (int i = 0; i < count; ++i) {
        if (w.items[i].code <= 31) continue;
        HtmCharAttr a = GetCharAttr(DWORD(w.items[i].pos));
        a.spacing = HtmClamp32(int64_t(a.spacing) - 30);
        floor = floor || a.spacing < -924;
        OverwriteAttrs(DWORD(w.items[i].pos), 1, &a);
        MeasureCell(*this, w.items, i, DWORD(w.items[i].pos));
      }
      if (floor) break;
    }
  }
  w.itemCount = f.count;
  FinishLine(n, line, f.count, f.next);
  return f.next;
}

// Turns the filled cells into a finished line: the widths first, then spreading, fillers,
// alignment and the vertical extents. The order matters, because spreading and fillers change the
// sum that the later steps divide up.
void CHtmBlockStore::FinishLine(int32_t n, HtmLineRecord* line, int count, DWORD next) {
  (void)next;
  HtmLayoutWork& w = Work();
  if (w.scratchBlock == cur_) w.scratchBlock = kHtmNone;  // the measured line may change
  HtmLineItem* items = w.items;
  int64_t sum = 0, widest = 0, run = 0, longestRun = 0;
  int64_t spanStart = -1, spanWidth = 0, markAt = -1, markSegment = 0;
  bool markMeasured = false, spanMeasured = false, spanOpened = false;
  int32_t tallest = 0;
  for (int i = 0; i < count; ++i) {
    const HtmLineItem& it = items[i];
    const int64_t adv = int64_t(it.width) + it.extra;
    // Code 2 opens a span, 4 marks a point within it and 3 closes it. The longest stretch between
    // marks is kept apart from the width of the whole span.
    if (it.code == 2) {
      spanOpened = true;
      spanStart = sum;
      markAt = sum;
    } else if (it.code == 4 && markAt >= 0) {
      markSegment = std::max(markSegment, sum - markAt);
      markMeasured = true;
      markAt = sum;
    } else if (it.code == 3 && spanStart >= 0) {
      spanWidth = std::max(spanWidth, sum - spanStart);
      spanMeasured = true;
      spanStart = -1;
      markAt = -1;
    }
    sum += adv;
    widest = std::max(widest, adv);
    if (it.code > 31 && IsWordChar(it.code)) {
      run += adv;
      longestRun = std::max(longestRun, run);
    } else {
      run = 0;
    }
    tallest = std::max(tallest, it.height);
  }
  // The part after the last mark counts as a stretch too, if the span was still open at the line's
  // end.
  if (markAt >= 0 && markMeasured) markSegment = std::max(markSegment, sum - markAt);
  if (spanStart >= 0) {
    spanWidth = std::max(spanWidth, sum - spanStart);
    spanMeasured = true;
  }
  // The minimum width is the widest piece that stays together: a cell, a word or a stretch between
  // marks. A span without marks counts whole. With a mark between parts of 300 and 500 the span
  // asks for 500, without it for 800.
  int64_t stretch = std::max({widest, longestRun, markSegment});
  if (spanWidth > stretch && !markMeasured) stretch = spanWidth;
  line->itemCount = count;
  line->contentWidth = HtmClamp32(sum);
  const int64_t natural = int64_t(line->firstIndent) + sum + line->shift;
  int64_t minimum = int64_t(line->shift) + line->firstIndent + stretch;
  if (spanOpened && !markMeasured && !spanMeasured) minimum = natural;
  line->naturalWidth = HtmClamp32(natural);
  line->minWidth = HtmClamp32(std::min(minimum, natural));
  // The block's widest natural width grows line by line; LayoutLines resets it when it starts from
  // the top.
  curState_.widest = std::max(curState_.widest, line->naturalWidth);
  // Spreading of the free width over the characters.
  const bool onlyRule = count == 1 && items[0].code == 12;
  if ((curState_.options & 1) && !OpenSide(line->contentEnd) && sum > 0) {
    const int64_t free = int64_t(line->contentEnd) - line->contentStart - sum;
    // The correction is a share of 1024: 1600 free units over a sum of 6400 give 256, so a
    // character 400 wide gets 100 more. Controls and objects keep their widths, which can leave
    // some of the room unused.
    const int32_t correction = HtmClamp32(std::clamp<int64_t>(free * 1024 / sum, -1024, 1 << 20));
    if (free > 0) {
      int64_t respread = 0;
      for (int i = 0; i < count; ++i) {
        if (items[i].code > 31) {
          HtmCharAttr a = GetCharAttr(DWORD(items[i].pos));
          a.spacing = correction;
          OverwriteAttrs(DWORD(items[i].pos), 1, &a);
          items[i].extra = ScaleBy1024(items[i].width, correction);
        }
        respread += int64_t(items[i].width) + items[i].extra;
      }
      sum = respread;
      line->contentWidth = HtmClamp32(sum);
    }
  }
  // Fillers: the first takes the width the line leaves free (20 when it leaves none, nothing
  // when it stands alone or the line just reaches its end), the later ones nothing.
  if (line->flags & 0x800) {
    bool first = true;
    int cells = 0;  // the line's cells but the control ending it
    // A filler beside nothing but the closing break counts as standing alone and gets no width.
    for (int i = 0; i < count; ++i) cells += !IsBreak(items[i].code);
    for (int i = 0; i < count; ++i) {
      if (items[i].code != 17) continue;
      int64_t width = 0;
      if (first && cells > 1 && !OpenSide(line->contentEnd)) {
        const int64_t free = int64_t(line->contentEnd) - line->contentStart - sum;
        width = free > 0 ? free : free < 0 ? 20 : 0;
      }
      first = false;
      sum += width - items[i].width;
      items[i].width = HtmClamp32(width);
      HtmCharAttr a = GetCharAttr(DWORD(items[i].pos));
      // The width is kept in the attribute, because Measure reads it from there when it isn't
      // building a line. An unchanged width saves the write.
      if (a.size != items[i].width) {
        a.size = items[i].width;
        OverwriteAttrs(DWORD(items[i].pos), 1, &a);
      }
    }
    line->contentWidth = HtmClamp32(sum);
  }
  // Alignment within the limits (indents are not counted).
  if ((line->align == 1 || line->align == 2) && !onlyRule && !OpenSide(line->limitRight)) {
    const int64_t F = int64_t(line->limitRight) - line->limitLeft - sum;
    // Value 1 centres and 2 sets to the right: with limits 0 and 10000 and a sum of 6000, the
    // content runs from 2000 to 8000 or from 4000 to 10000. A line without free room keeps the
    // start that its indents gave it.
    const int64_t shift = line->align == 1 ? F / 2 : F;
    if (shift >= 1) {
      line->shift = 0;
      line->contentStart = HtmClamp32(line->limitLeft + shift);
      line->contentEnd = HtmClamp32(int64_t(line->contentStart) + sum);
    }
  }
  // Vertical extents: text stands on the baseline, objects by their alignment kind.
  w.ClearExtents();
  for (int i = 0; i < count; ++i) {
    if (items[i].code == 7) {
      HtmBlockEntry e;
      if (!ReadBlockEntry(GetCharAttr(DWORD(items[i].pos)).size, &e)) continue;
      TrackItemExtent(i, std::clamp(e.value[0], 0, 5), Height(e.outer));
      line->flags |= 0x80;
    } else if (items[i].height > 0) {
      TrackItemExtent(i, 1, items[i].height);
      // Cells of a rotated group reach half their em above the baseline at least, those of a
      // ruby group half their em below it.
      const HtmCharAttr& at = CharAttrAt(DWORD(items[i].pos));
      const int32_t half = std::max(0, at.size) / 2;
      if ((at.flags & kHtmAttrRotatedGroup) && half > w.ascent) w.ascent = half;
      if ((at.flags & kHtmAttrRubyGroup) && half > w.descent) w.descent = half;
    }
  }
  // The tallest cell counts even where no extent was tracked, so no cell reaches above the line's
  // top by its own height.
  line->ascent = std::max(tallest, w.ascent);
  VerticalMetrics(n, line, count);
}

// Settles the line's top, ascent and descent. The descent starts as the line spacing, so the gap
// to the next line is part of the line itself.
void CHtmBlockStore::VerticalMetrics(int32_t n, HtmLineRecord* line, int count) {
  HtmLayoutWork& w = Work();
  const HtmLineItem* items = w.items;
  int64_t a = line->ascent;
  int64_t d = curState_.lineSpacing;
  if (!OpenSide(w.lineSpacing)) d = w.lineSpacing;
  // The space before a paragraph replaces the descent of the line above, and this line moves by
  // the difference: 300 in place of 100 shifts it down by 200. The record above is changed in the
  // cache, so a second build finds no difference left and doesn't shift again.
  if (w.paraLine == 1 && !OpenSide(w.spaceBefore) && n > 0) {
    if (HtmLineRecord* prev = GetLineCached(DWORD(n - 1))) {
      const int32_t delta = w.spaceBefore - prev->descent;
      prev->descent = w.spaceBefore;
      line->top = HtmClamp32(int64_t(line->top) + delta);
    }
  }
  if ((line->flags & 4) && !OpenSide(w.spaceAfter)) d = w.spaceAfter;
  // A closing code 13 adds an empty line's height below this one.
  if (count > 0 && items[count - 1].code == 13) d += curState_.lineFeed;
  if (count == 1 && items[0].code == 14 && line->firstPos > 0 &&
      IsBreak(HtmTextCharAt(HtmPrevTextPos(DWORD(line->firstPos)))))
    d = 0;
  // Objects reaching below the baseline.
  d += w.descent;
  // What the objects anchored at the line start ask of it.
  const int64_t textHeight = a;
  // With the baseline as reference, a demand of 500 measured from the middle of a 400 high text
  // becomes 500 + 200 = 700, and the ascent grows to that. Flag 64 records that the line was
  // stretched.
  if (curState_.textRef == 1 && !OpenSide(w.aboveValue)) {
    int64_t above = w.aboveValue + (w.aboveKind == 0 ? textHeight / 2 : w.aboveKind == 2 ? textHeight : 0);
    if (above > a) {
      a = above;
      line->flags |= 64;
    }
  } else if (curState_.textRef == 2 && !OpenSide(w.aboveValue) && w.aboveValue > 0) {
    line->top = HtmClamp32(int64_t(line->top) + w.aboveValue);
  } else if (curState_.textRef == 0 && !OpenSide(w.aboveValue) && w.aboveValue > a) {
    d += a / 2;
    a = w.aboveValue;
    line->flags |= 64;
  }
  if (!OpenSide(w.belowValue)) {
    // The demand below is measured from the same kind of reference point: 500 from the middle of a
    // 400 high text leaves 300 to add under the baseline.
    int64_t below = w.belowValue - (w.belowKind == 0 ? textHeight / 2 : w.belowKind == 2 ? textHeight : 0);
    if (below > 0) d += below;
  }
  // The extra margins apply to a line that wasn't already stretched for its anchored objects.
  if (!(line->flags & 64)) {
    if (w.extraTop > 0) line->top = HtmClamp32(int64_t(line->top) + w.extraTop);
    if (w.extraBottom > 0) d += w.extraBottom;
  }
  line->ascent = HtmClamp32(std::max<int64_t>(0, a));
  line->descent = HtmClamp32(std::max<int64_t>(0, d));
}

// Finds a place for one float beside the earlier ones, records it and moves its block there.
// StartLine reads the record afterwards, so the float has to be placed before the limits of the
// lines beside it are computed.
void CHtmBlockStore::PlaceFloat(int32_t n, HtmLineRecord* line, DWORD pos) {
  const int32_t id = GetCharAttr(pos).size;
  HtmBlockEntry e;
  if (id == cur_ || id == root_ || !ReadBlockEntry(id, &e)) return;
  const int32_t w = Width(e.outer), h = Height(e.outer);
  const int32_t side = e.value[0] == 2 ? 2 : 1;
  const HtmBlockState& st = curState_;
  const bool open = OpenSide(st.innerBlock.right);
  // In a block without a right limit the span is made just as wide as the float, so it fits beside
  // the others.
  const int32_t spanLeft = st.innerBlock.left, spanRight = open ? HtmClamp32(int64_t(spanLeft) + w) : st.innerBlock.right;
  // The span beside the floats already placed; a float that finds no room there tries again
  // below the nearest of them that ends (the next offset where the span widens).
  int64_t top = line->top, bottom = top + h;
  int32_t left = spanLeft, right = spanRight;
  const DWORD floats = GetFloatCount(cur_);
  for (int attempt = 0; attempt < 256; ++attempt) {
    left = spanLeft;
    right = spanRight;
    int64_t next = kHtmNone;
    const int32_t t = HtmClamp32(top), b = HtmClamp32(std::max<int64_t>(bottom, top + 1));
    for (DWORD i = 0; i < floats; ++i) {
      HtmFloatRecord f;
      if (!GetFloatRecord(i, &f)) break;
      if (HtmNarrowSpan(f.rect, f.side == 2 ? 2 : 1, t, b, &left, &right) && f.rect.bottom > top)
        next = std::min<int64_t>(next, f.rect.bottom);
    }
    if (open) right = std::max(right, HtmClamp32(int64_t(left) + w));
    // The search ends when the float fits or when no float narrows the span any more; in the
    // second case a float wider than the block is placed regardless.
    if (int64_t(right) - left >= w || next == kHtmNone) break;
    bottom += next - top;
    top = next;
  }
  const int64_t x = side == 1 ? left : int64_t(right) - w;
  HtmFloatRecord rec{n, int32_t(pos), id, {HtmClamp32(x), HtmClamp32(top), HtmClamp32(x + w), HtmClamp32(bottom)}, side,
                     e.hanging};
  if (!AppendFloat(rec)) return;
  HtmLayoutWork& wk = Work();
  // PlaceLineObjects compares positions with this, so a float placed ahead of the line isn't
  // placed again from within it.
  wk.lastAnchored = int32_t(pos);
  // The block and its subtree are moved only when the corner changed or the block had not been
  // placed as a float before.
  if (e.outer.left != rec.rect.left || e.outer.top != rec.rect.top || e.placed.left == kHtmNone ||
      !(e.flags & kHtmBlockFloating)) {
    e.outer = rec.rect;
    e.flags |= kHtmBlockFloating;
    e.placed = HtmUnsetRect();
    HtmBlockEntry parent = curEntry_;
    if (WriteBlockEntry(id, e)) RepositionSubtree(id, cur_, parent);
  }
}

// Walks the finished line with a running x and gives objects, anchors and late floats their
// places. It needs the final top, ascent and content start, so it runs after the last rebuild of
// the line.
void CHtmBlockStore::PlaceLineObjects(int32_t n, HtmLineRecord* line) {
  HtmLayoutWork& w = Work();
  const HtmLineItem* items = w.items;
  const int count = w.itemCount;
  int64_t x = line->contentStart;
  const int32_t em = GetFontHeight(3);
  for (int i = 0; i < count; ++i) {
    const HtmLineItem& it = items[i];
    // Text stands on the baseline and takes its part of the line box.
    if (it.code != 7 && it.height > 0) PositionItemVertically(*line, em, i, it.height, 1);
    if (it.code == 6 && (w.lastAnchored == kHtmNone || it.pos > w.lastAnchored)) {
      // A float met inside the line waits for the next one.
      HtmLineRecord below = *line;
      below.top = HtmClamp32(Bottom(*line));
      // It is recorded under the next line's number, with this line's bottom as its highest
      // possible top, so this line's limits stay valid.
      PlaceFloat(n + 1, &below, DWORD(it.pos));
    } else if (it.code == 7) {
      const int32_t id = GetCharAttr(DWORD(it.pos)).size;
      HtmBlockEntry e;
      if (id != cur_ && id != root_ && ReadBlockEntry(id, &e)) {
        const int32_t ow = Width(e.outer), oh = Height(e.outer);
        const int kind = std::clamp(e.value[0], 0, 5);
        const int32_t top = PositionItemVertically(*line, em, i, oh, kind);
        HtmRect r{HtmClamp32(x), top, HtmClamp32(x + ow), HtmClamp32(int64_t(top) + oh)};
        if (r.left != e.outer.left || r.top != e.outer.top || r.right != e.outer.right || r.bottom != e.outer.bottom ||
            e.placed.left == kHtmNone) {
          e.outer = r;
          e.placed = HtmUnsetRect();
          HtmBlockEntry parent = curEntry_;
          if (WriteBlockEntry(id, e)) RepositionSubtree(id, cur_, parent);
        }
      }
    } else if (it.code == 16) {
      PositionNamedAnchor(*line, DWORD(it.pos), HtmClamp32(x));
    } else if (it.code == 5) {
      const int32_t id = GetCharAttr(DWORD(it.pos)).size;
      HtmBlockEntry e;
      if (id != cur_ && id != root_ && ReadBlockEntry(id, &e)) {
        HtmRect r = e.outer;
        const int32_t ow = Width(r), oh = Height(r);
        // The two axes follow the anchor independently, each by its own flag. A block with neither
        // flag keeps its place.
        if (e.flags & kHtmBlockFollowAnchorX) {
          r.left = HtmClamp32(x + curEntry_.margins.left);
          r.right = HtmClamp32(int64_t(r.left) + ow);
        }
        if (e.flags & kHtmBlockFollowAnchorY) {
          r.top = HtmClamp32(int64_t(line->top) + curEntry_.margins.top);
          r.bottom = HtmClamp32(int64_t(r.top) + oh);
        }
        if (r.left != e.outer.left || r.top != e.outer.top) {
          e.outer = r;
          e.placed = HtmUnsetRect();
          HtmBlockEntry parent = curEntry_;
          if (WriteBlockEntry(id, e)) RepositionSubtree(id, cur_, parent);
        }
      }
    }
    x += int64_t(it.width) + it.extra;
  }
}

// Lays out one line, moving it to the next column when it doesn't fit, and building it again when
// its real height meets other floats. It returns 0 when there is no more room or no line can be
// made, and LayoutLines then ends the block there.
int CHtmBlockStore::LayoutOneLine(int32_t n, HtmLineRecord* line, DWORD* next) {
  if (n >= kMaxLines) {
    NoteLineCut();
    return 0;
  }
  if (Overflows(*line, true)) {
    HtmLineRecord prev = *line;
    if (!StartNextColumn(line, prev)) return 0;
  }
  HtmLayoutWork& w = Work();
  w.ClearLineStart();
  w.freeY = kHtmNone;
  // Floats anchored before the line's first character are placed now.
  DWORD p = DWORD(line->firstPos);
  // Floats that stand before the first text, break or object are placed ahead of StartLine, so
  // this same line already runs around them.
  for (int guard = 0; guard < 4096 && p < DWORD(curState_.textLength); ++guard, p = HtmNextTextPos(p)) {
    HtmTextUnit c = HtmTextCharAt(p);
    if (c > 31 || IsBreak(c) || c == 5 || c == 7) break;
    if (c == 6) PlaceFloat(n, line, p);
  }
  // The count and the untouched record are kept because BuildLine alters both. A rebuild from the
  // altered ones would count the line twice and build on its own results.
  const int32_t paraLine = w.paraLine;
  StartLine(line, true, 0);
  const HtmLineRecord base = *line;
  DWORD after = BuildLine(n, line);
  if (after == DWORD(kHtmNone)) return 0;
  // The exact height is known now. The line is built again in the next column, whose limits are
  // computed with that height.
  if (Overflows(*line, false)) {
    HtmLineRecord moved = base;
    if (!StartNextColumn(&moved, base)) return 0;
    const int32_t height = HtmClamp32(int64_t(line->ascent) + line->descent);
    StartLine(&moved, false, height);
    w.paraLine = paraLine;
    *line = moved;
    after = BuildLine(n, line);
    if (after == DWORD(kHtmNone)) return 0;
  }
  // The first limits rested on a guessed height, so they are checked against the real one. The
  // line is built again if they differ, and just once, so the height and limits can't chase each
  // other.
  if (GetFloatCount(cur_) > 0) {
    HtmLineRecord again = *line;
    again.flags = base.flags | (line->flags & 1);
    // The top may have moved down in VerticalMetrics, and the line is kept at that new place.
    again.top = base.top == line->top ? base.top : line->top;
    StartLine(&again, false, HtmClamp32(int64_t(line->ascent) + line->descent));
    if (again.limitLeft != line->limitLeft || again.limitRight != line->limitRight) {
      HtmLineRecord rebuilt = base;
      rebuilt.column = line->column;
      rebuilt.flags = again.flags;
      rebuilt.top = again.top;
      rebuilt.limitLeft = again.limitLeft;
      rebuilt.limitRight = again.limitRight;
      rebuilt.floatValue = again.floatValue;
      w.paraLine = paraLine;
      *line = rebuilt;
      after = BuildLine(n, line);
      if (after == DWORD(kHtmNone)) return 0;
    }
  }
  PlaceLineObjects(n, line);
  *next = after;
  return 1;
}

// Builds the lines from the given one to the end of the text or of the room. The list closes with
// a terminating record without content, whose top marks where the content ends and whose position
// tells RunLayout where to go on.
int CHtmBlockStore::LayoutLines(int32_t fromLine, DWORD fromPos) {
  if (cur_ == kHtmNone || !FlushAppendBuffer()) return 0;
  HtmBlockState& st = curState_;
  HtmLayoutWork& w = Work();
  w.scratchLine = kHtmNone;
  HtmLineRecord line{};
  // A start line that doesn't exist turns into a complete layout, which also clears the floats and
  // the widest width. Position 0 holds no text of a line, so the first line begins at the position
  // after it.
  if (fromLine <= 0 || DWORD(fromLine) >= GetLineCount()) {
    fromLine = 0;
    if (!DeleteLines(0) || !TruncateFloats(0)) return 0;
    st.incomplete = 0;
    st.widest = 0;
    st.terminatingLine = 0;
    line.firstPos = int32_t(HtmNextTextPos(0));
    line.column = 1;
    line.flags = 1 | 2;
    line.top = OpenSide(st.innerBlock.top) ? 0 : st.innerBlock.top;
    w.paraLine = 0;
  } else {
    const HtmLineRecord prev = GetLine(DWORD(fromLine - 1));
    if (!DeleteLines(DWORD(fromLine))) return 0;
    NextLineFrom(fromLine, &line, prev);
    line.firstPos = int32_t(fromPos);
    st.incomplete = 0;
    w.paraLine = 1;
  }
  const int32_t length = st.textLength;
  for (int32_t n = fromLine;; ++n) {
    DWORD next = 0;
    if (line.firstPos >= length) next = DWORD(length);
    if (line.firstPos < length && !LayoutOneLine(n, &line, &next)) {
      // The block is full (or the line limit reached): the rest waits for more room.
      HtmLineRecord term{};
      term.firstPos = line.firstPos;
      term.column = line.column;
      term.top = line.top;
      term.flags = line.flags & 2;
      HtmLineRecord* slot = GetLineCached(DWORD(n));
      if (!slot) return 0;
      *slot = term;
      st.terminatingLine = n;
      // The terminating record holds the position of the first text that found no room. The flag
      // makes RunLayout try again from it even if no text was added.
      st.incomplete = 1;
      return FlushLines() ? 1 : 0;
    }
    if (line.firstPos >= length) {
      // Nothing left for this line: it is the terminating one.
      HtmLineRecord* slot = GetLineCached(DWORD(n));
      if (!slot) return 0;
      HtmLineRecord term{};
      term.firstPos = length;
      term.column = line.column;
      term.top = line.top;
      term.flags = line.flags & 2;
      *slot = term;
      st.terminatingLine = n;
      return FlushLines() ? 1 : 0;
    }
    // The line goes into the cache before the next is built, because a following paragraph with
    // its own space before it still changes this descent there.
    HtmLineRecord* slot = GetLineCached(DWORD(n));
    if (!slot) return 0;
    *slot = line;
    if (next >= DWORD(length)) {
      HtmLineRecord term{};
      term.firstPos = length;
      term.column = line.column;
      // The extra record lies below the last line, so FitToContent can read the content's bottom
      // from its top.
      term.top = HtmClamp32(NextLineTop(line));
      if (line.flags & 4) term.flags |= 2;
      HtmLineRecord* t = GetLineCached(DWORD(n + 1));
      if (!t) return 0;
      *t = term;
      st.terminatingLine = n + 1;
      return FlushLines() ? 1 : 0;
    }
    HtmLineRecord nl;
    NextLineFrom(n + 1, &nl, line);
    nl.firstPos = int32_t(next);
    line = nl;
  }
}

// Appends the marker of a list item to the block's text, with the same attribute for all of its
// characters. Styles 10 to 12 are fixed signs; the others are made from the item's number.
bool CHtmBlockStore::AddListMarker(const CHtmListMarker& node, const HtmCharAttr& attr) {
  // The marker follows whatever text still waits in the root's append buffer.
  if (cur_ == kHtmNone || !FlushAppendBuffer()) return false;
  std::u16string marker;
  switch (node.GetStyle()) {
    case 10: marker = u"\u25cf "; break;
    case 11: marker = u"\u25cb "; break;
    case 12: marker = u"\u25a0 "; break;
    case 100: return true;  // a list without markers
    default: {
      CString number;
      CItoR conv;
      const int style = node.GetStyle();
      // Styles 1 and 3 are the small-letter forms of 2 and 4. A style without a case is written in
      // decimal, so item 7 reads "7. ".
      if (style == 1 || style == 3) conv.SetSmall();
      if (style == 1 || style == 2) {
        conv.Conv(node.GetNumber(), number);
      } else if (style == 3 || style == 4) {
        conv.AAConv(node.GetNumber(), number);
      } else {
        number.Format("%d", node.GetNumber());
      }
      number += ". ";
      const char* text = static_cast<LPCSTR>(number);
      const int length = int(std::strlen(text));
      // One Shift-JIS byte gives at most one wide character, so the byte length plus one is room
      // enough.
      std::u16string wide(size_t(length) + 1, u'\0');
      const int n = SunSjisToWide(text, length, reinterpret_cast<WCHAR*>(wide.data()), int(wide.size()), 0);
      if (n <= 0) return false;
      wide.resize(size_t(n));
      marker = wide;
      break;
    }
  }
  std::vector<HtmCharAttr> attrs(marker.size(), attr);
  return StoreRunText(DWORD(curState_.textLength), DWORD(marker.size()), reinterpret_cast<const HtmTextUnit*>(marker.data()),
                      attrs.data(), true);
}

// Picks fonts from a comma-separated list of names: the first known one with the Shift-JIS
// character set serves the double-byte characters, the first known other one the rest. If no name
// is known, it returns false and leaves the attributes untouched.
bool CHtmBlockStore::ApplyFaceAttribute(const char* face, const HtmTextUnit* units, HtmCharAttr* attrs, DWORD n) {
  if (!face || !units || !attrs) return false;
  DWORD doubleFace = 0, singleFace = 0;
  // The search stops once both kinds are found, so later names serve as substitutes for unknown
  // ones alone.
  for (const char* p = face; *p && !(doubleFace && singleFace);) {
    const char* comma = std::strchr(p, ',');
    size_t length = comma ? size_t(comma - p) : std::strlen(p);
    if (length > 128) break;  // a name this long ends the search
    // "Arial, Helvetica": the blanks around a name are not part of it.
    const char* name = p;
    while (length && *name == ' ') {
      ++name;
      --length;
    }
    while (length && name[length - 1] == ' ') --length;
    // At most 128 bytes get here, so the converted name and its closing zero fit.
    WCHAR wide[130] = {};
    const int got = length ? SunSjisToWide(name, int(length), wide, 129, 0) : 0;
    if (got > 0) {
      wide[got] = 0;
      const DWORD index = FindStyleByName(reinterpret_cast<const char16_t*>(wide));
      const HtmStyleRecord* rec = index ? GetStyleRecord(index) : nullptr;
      if (rec) {
        const bool dbcs = rec->font.lfCharSet == SHIFTJIS_CHARSET;
        if (dbcs && !doubleFace) doubleFace = index;
        if (!dbcs && !singleFace) singleFace = index;
      }
    }
    if (!comma) break;
    p = comma + 1;
  }
  if (!doubleFace && !singleFace) return false;
  for (DWORD i = 0; i < n; ++i) {
    const int kind = SunCharKind(WCHAR(units[i]));
    // Kinds 1 to 3 take the double-byte font and kind 4 the other. A character whose kind found no
    // font in the list gets style 0.
    attrs[i].style = uint16_t(kind >= 1 && kind <= 3 ? doubleFace : kind == 4 ? singleFace : 0);
  }
  return true;
}
