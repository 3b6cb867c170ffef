// Line metrics: where the next line starts, columns, the vertical extents and placement of
// inline items, and the block passes that table layout measures with.
#include <algorithm>

#include "layoutwork.h"
#include "pagepane/htmblock.h"

namespace {

// Sets the vertical geometry of lines in the selected block and measures whole blocks for their
// containers. TrackItemExtent first gathers a line's ascent and descent in the shared work record,
// noting which item set them; PositionItemVertically then reads those notes and places the items
// in order from item 0, growing one common box. The block passes change the settings in curState_,
// lay the lines out, and put the settings back in both curState_ and table_. kHtmNone stands for
// an open edge or for no result.
bool OpenSide(int32_t v) { return v == kHtmNone; }

}  // namespace

// Flag 16 sends the next line below the floats. Otherwise the heights are summed in 64 bits and
// clamped, so a very tall page cannot wrap: top 100, ascent 12 and descent 4 give 116.
int32_t CHtmBlockStore::NextLineTop(const HtmLineRecord& line) {
  if (line.flags & 16) return ClearLineTop(line);
  return HtmClamp32(int64_t(line.top) + line.ascent + line.descent);
}

// Finds the lowest float bottom on either side, then picks by clearMode: 0 takes the lower of both
// sides, 1 the left, 2 the right, and other values ignore floats.
int32_t CHtmBlockStore::ClearLineTop(const HtmLineRecord& line) {
  int32_t leftBottom = kHtmNone, rightBottom = kHtmNone;
  const DWORD floats = GetFloatCount(cur_);
  for (DWORD i = 0; i < floats; ++i) {
    HtmFloatRecord f;
    if (!GetFloatRecord(i, &f)) break;
    int32_t& b = f.side == 2 ? rightBottom : leftBottom;
    // The first float on a side replaces the open mark whatever its value, since kHtmNone is no
    // coordinate to compare with.
    if (OpenSide(b) || f.rect.bottom > b) b = f.rect.bottom;
  }
  int32_t bottom = kHtmNone;
  switch (line.clearMode) {
    case 0:
      if (OpenSide(leftBottom)) {
        bottom = rightBottom;
      } else {
        bottom = OpenSide(rightBottom) ? leftBottom : std::max(leftBottom, rightBottom);
      }
      break;
    case 1: bottom = leftBottom; break;
    case 2: bottom = rightBottom; break;
    default: break;
  }
  const int64_t own = int64_t(line.top) + line.ascent + line.descent;
  if (OpenSide(bottom)) return HtmClamp32(own);
  // The line's own bottom is the floor, so clearing never moves text up. With own 116 and descent
  // 4, a float ending at 150 gives 154, while one ending at 80 leaves 116.
  return HtmClamp32(std::max(own, int64_t(bottom) + line.descent));
}

// Shares out what the gaps leave: 620 wide with 3 columns and a gap of 10 gives (620 - 20) / 3 =
// 200. The result is at least 1, or kHtmNone while a side is open.
int32_t CHtmBlockStore::ColumnWidth() {
  const HtmBlockState& st = curState_;
  if (OpenSide(st.innerBlock.right) || OpenSide(st.innerBlock.left)) return kHtmNone;
  const int64_t count = std::max(1, st.columns);
  const int64_t width = int64_t(st.innerBlock.right) - st.innerBlock.left;
  return HtmClamp32(std::max<int64_t>(1, (width - (count - 1) * st.columnGap) / count));
}

// Moves the line to the top of the next column. When the columns are used up, flow mode 1 adds one
// by widening the block; otherwise false tells the caller that there is no room.
bool CHtmBlockStore::StartNextColumn(HtmLineRecord* line, const HtmLineRecord& previous) {
  HtmBlockState& st = curState_;
  if (line->column < 1) line->column = 1;
  if (line->column < st.columns) {
    ++line->column;
  } else if (st.flowMode == 1 && !OpenSide(st.innerBlock.right) && st.columns < 10000) {
    // The width is taken before the count rises, so existing columns keep theirs: 620 grows by 200
    // + 10 to 830, and four columns are again 200 each.
    const int32_t w = ColumnWidth();
    st.innerBlock.right = HtmClamp32(int64_t(st.innerBlock.right) + w + st.columnGap);
    ++st.columns;
    ++line->column;
  } else {
    return false;
  }
  line->top = OpenSide(st.innerBlock.top) ? 0 : st.innerBlock.top;
  line->flags |= 1;
  // Bit 2 records whether the previous line carried bit 4. It is cleared as well as set, so a
  // reused record keeps no old answer.
  if (previous.flags & 4) {
    line->flags |= 2;
  } else {
    line->flags &= ~2;
  }
  return true;
}

// Extents only grow. Kind 0 splits the height evenly about the reference line, 1 puts it all above
// and 2 all below; 3 to 5 fit the item to the extent gathered so far.
void CHtmBlockStore::TrackItemExtent(int index, int kind, int32_t height) {
  HtmLayoutWork& w = Work();
  const int32_t H = std::max(0, height), h = H / 2;
  // The first item has no extent to fit to, so the relative kinds fall back to their absolute
  // counterparts.
  if (w.present == 0) {
    if (kind == 3) kind = 0;
    if (kind == 4) kind = 1;
    if (kind == 5) kind = 2;
  }
  auto raiseA = [&](int64_t v) {
    if (v > w.ascent) {
      w.ascent = HtmClamp32(v);
      w.ascentKind = kind;
      w.ascentIndex = index;
    }
  };
  auto raiseD = [&](int64_t v) {
    if (v > w.descent) {
      w.descent = HtmClamp32(v);
      w.descentKind = kind;
      w.descentIndex = index;
    }
  };
  switch (kind) {
    case 0: raiseA(h); raiseD(h); break;
    case 2: raiseD(H); break;
    case 3: {
      // Both sides grow by the same amount. With ascent 20, descent 4 and height 40, d is 20 - 12
      // = 8, giving 28 and 12; a smaller item makes d negative and changes nothing.
      const int64_t d = int64_t(h) - (int64_t(w.ascent) + w.descent) / 2;
      raiseA(int64_t(w.ascent) + d);
      raiseD(int64_t(w.descent) + d);
      break;
    }
    // The item stands on the present descent and only the ascent gives way: height 40 over descent
    // 4 needs 36. Kind 5 mirrors this, hanging from the ascent.
    case 4: raiseA(int64_t(H) - w.descent); break;
    case 5: raiseD(int64_t(H) - w.ascent); break;
    default: raiseA(H); break;
  }
  w.present |= 1 << std::clamp(kind, 0, 5);
}

// Returns the item's top and merges its span into the box in the work record. Calls must start at
// item 0, which resets that box; kinds 3 and 5 of later items are placed from it.
int32_t CHtmBlockStore::PositionItemVertically(const HtmLineRecord& line, int32_t em, int item, int32_t height,
                                               int kind) {
  HtmLayoutWork& w = Work();
  const int64_t T = line.top, A = line.ascent, E = em, H = height;
  const bool raised = (line.flags & 64) != 0;
  // At item 0 the box still holds values from earlier work, so kinds 3 to 5 are placed as 0 to 2.
  if (item == 0 && kind >= 3) kind -= 3;
  int64_t y = T;
  switch (kind) {
    case 3:
      y = w.boxTop + (int64_t(w.boxBottom) - w.boxTop) / 2 + E / 2 - H / 2;
      // The correction applies only if a later item than the first set the ascent, and with kind
      // 1. For an em of 16 it is 14 units up.
      if (w.ascentKind == 1 && w.ascentIndex >= 1) y -= 900 * E / 1024;
      break;
    case 4:
      y = T + A + line.descent - curState_.lineSpacing - H;
      if (w.ascentKind == 0 && w.ascentIndex >= 1) y -= 124 * E / 1024;
      break;
    case 5:
      y = w.boxTop;
      if (w.descentKind == 1 && w.descentIndex >= 1) y -= 124 * E / 1024;
      break;
    default:
      switch (curState_.textRef) {
        case 0:
          if (kind == 0) y = T + (raised ? A : A / 2) - H / 2;
          else if (kind == 1) y = T + A - H + (raised ? E / 2 : 0);
          else y = raised ? T + A - E / 2 : T;
          break;
        case 2:
          if (kind == 0) y = T + (raised ? A : 0) + E / 2 - H / 2;
          else if (kind == 1) y = T + E - H + (raised ? A : 0);
          else y = raised ? T + A : T;
          break;
        default:
          // 388 is half of 900 - 124, the middle of an em reaching 900/1024 above the reference
          // line and 124/1024 below. An item as high as an em of 1024 gets the same top under
          // kinds 0 and 2.
          if (kind == 0) y = T + A - 388 * E / 1024 - H / 2;
          else if (kind == 1) y = T + A - H + (H > E ? 124 * E / 1024 : 0);
          else y = T + A - 900 * E / 1024;
          break;
      }
      break;
  }
  const int32_t top = HtmClamp32(y), bottom = HtmClamp32(y + H);
  if (item == 0) {
    w.boxTop = top;
    w.boxBottom = bottom;
  } else {
    w.boxTop = std::min(w.boxTop, top);
    w.boxBottom = std::max(w.boxBottom, bottom);
  }
  return top;
}

// Lays the block out, fits its outer rectangle to the content and leaves it selected. The result
// is that of the layout, or 0 if the block cannot be selected.
int CHtmBlockStore::LayoutBlockPass(int32_t id, int mode, bool replace) {
  if (!SelectBlock(id)) return 0;
  HtmBlockState& st = curState_;
  const HtmBlockState saved = st;
  if (st.flowMode != 1) st.innerBlock.bottom = kHtmNone;
  int r = mode == 0 ? LayoutLines(0, 0) : RunLayout(mode);
  if (r) {
    // The content extent: down to the terminating line, floats and objects included.
    int64_t bottom = GetLine(DWORD(std::max(0, st.terminatingLine))).top;
    const DWORD floats = GetFloatCount(cur_);
    for (DWORD i = 0; i < floats; ++i) {
      HtmFloatRecord f;
      if (GetFloatRecord(i, &f)) bottom = std::max<int64_t>(bottom, f.rect.bottom);
    }
    // A block with at most one text cell and no floats counts as having no height.
    if (st.textLength <= 1 && floats == 0) bottom = st.innerBlock.top;
    int64_t width = OpenSide(st.innerBlock.right) ? st.widest : int64_t(st.innerBlock.right) - st.innerBlock.left;
    int64_t height = std::max<int64_t>(0, bottom - st.innerBlock.top);
    // Width so far runs along the lines, which in vertical text is the page's height.
    if (st.vertical == 1) std::swap(width, height);
    HtmBlockEntry e = curEntry_;
    if (!OpenSide(e.outer.left) && !OpenSide(e.outer.top)) {
      e.outer.right = HtmClamp32(e.outer.left + width + e.margins.left + e.margins.right);
      e.outer.bottom = HtmClamp32(e.outer.top + height + e.margins.top + e.margins.bottom);
      WriteBlockEntry(id, e);
    }
  }
  // The settings of the block come back; its lines and rectangle stay.
  st.flowMode = saved.flowMode;
  st.columns = saved.columns;
  st.innerBlock = saved.innerBlock;
  HtmBlockEntry e = curEntry_;
  // The table gets the restored settings before the block is let go and selected again, so both
  // copies agree.
  if (auto* slot = table_.At(id)) slot->state = st;
  Deselect();
  if (!SelectBlock(id)) return 0;
  if (r && replace && id != root_) {
    HtmBlockEntry parent;
    if (ReadBlockEntry(e.parent, &parent)) RepositionSubtree(id, e.parent, parent);
  }
  return r;
}

// Lays the block out in one column with no right edge. The widest minWidth gives the minimum and
// the widest naturalWidth the maximum. A block that cannot be selected reports its outer width
// less margins for both, and false.
bool CHtmBlockStore::MeasureBlockWidths(int32_t id, int32_t* minimum, int32_t* maximum) {
  if (!SelectBlock(id)) {
    HtmBlockEntry e;
    int32_t w = 0;
    if (ReadBlockEntry(id, &e) && !OpenSide(e.outer.right) && !OpenSide(e.outer.left))
      w = std::max(0, HtmClamp32(int64_t(e.outer.right) - e.outer.left - e.margins.left - e.margins.right));
    *minimum = *maximum = w;
    return false;
  }
  HtmBlockState& st = curState_;
  const HtmBlockState saved = st;
  st.flowMode = 0;
  st.columns = 1;
  st.innerBlock.right = kHtmNone;
  st.innerBlock.bottom = kHtmNone;
  int64_t lo = 0, hi = 0;
  const bool ok = LayoutLines(0, 0) != 0;
  if (ok) {
    const DWORD count = DWORD(std::max(0, st.terminatingLine));
    for (DWORD n = 0; n < count; ++n) {
      const HtmLineRecord l = GetLine(n);
      lo = std::max<int64_t>(lo, l.minWidth);
      hi = std::max<int64_t>(hi, l.naturalWidth);
    }
  }
  *maximum = HtmClamp32(hi);
  *minimum = HtmClamp32(std::min(lo, hi));
  // The measuring lines are not the block's: it is laid out again at its width.
  const int32_t term = st.terminatingLine;
  // The terminating line survives the restore because the stored lines are still those of the
  // measuring pass.
  st = saved;
  st.terminatingLine = term;
  if (auto* slot = table_.At(id)) slot->state = st;
  return ok;
}

// Binary search for the last line starting at or before the position, the terminating line
// included. A position before the first line gives kHtmNone.
int32_t CHtmBlockStore::LineOfPosition(DWORD pos) {
  if (cur_ == kHtmNone) return kHtmNone;
  const int32_t count = curState_.terminatingLine;
  if (count < 0 || DWORD(count) >= GetLineCount() + (wbEnd_ > GetLineCount() ? wbEnd_ - GetLineCount() : 0)) {
    if (GetLineCount() == 0) return kHtmNone;
  }
  if (GetLine(0).firstPos > int32_t(pos)) return kHtmNone;
  int32_t lo = 0, hi = std::max(0, count);
  while (lo < hi) {
    // Rounding up is needed to finish: with lo 2 and hi 3, rounding down would give 2 again and lo
    // = mid would never advance.
    const int32_t mid = lo + (hi - lo + 1) / 2;
    if (GetLine(DWORD(mid)).firstPos <= int32_t(pos)) lo = mid; else hi = mid - 1;
  }
  return lo;
}

int CHtmBlockStore::ClampPointToRect(POINT* p, const HtmRect& r) {
  const bool inside = p->x >= r.left && p->x <= r.right && p->y >= r.top && p->y <= r.bottom;
  if (inside) return 1;
  // std::clamp needs its bounds in order, so a rectangle with right below left collapses to its
  // left edge.
  p->x = std::clamp<LONG>(p->x, r.left, std::max(r.left, r.right));
  p->y = std::clamp<LONG>(p->y, r.top, std::max(r.top, r.bottom));
  return 0;
}

// Cells with codes 5 to 7 carry a block id in the attribute's size field. An id missing from the
// table, or naming the current block itself, counts as no object.
int32_t CHtmBlockStore::ObjectAt(DWORD pos) {
  const HtmTextUnit c = HtmTextCharAt(pos);
  if (c != 5 && c != 6 && c != 7) return kHtmNone;
  const int32_t id = GetCharAttr(pos).size;
  return table_.At(id) && id != cur_ ? id : kHtmNone;
}

int CHtmBlockStore::RelayoutForObject(int32_t objectBlock, int mode) {
  (void)mode;
  HtmBlockEntry obj, host;
  if (!ReadBlockEntry(objectBlock, &obj) || !ReadBlockEntry(obj.parent, &host) || !SelectBlock(obj.parent)) return 0;
  if (host.value[1] >= 1 && host.value[1] <= 3) return LayoutAll();
  // The line whose code-7 cell names the object; laid out again from the line before it.
  const int32_t count = curState_.terminatingLine;
  int32_t found = kHtmNone;
  for (int32_t n = 0; n < count && found == kHtmNone; ++n) {
    const HtmLineRecord l = GetLine(DWORD(n));
    DWORD p = DWORD(l.firstPos);
    for (int32_t i = 0; i < l.itemCount && p < DWORD(curState_.textLength); ++i, p = HtmNextTextPos(p)) {
      if (HtmTextCharAt(p) == 7 && GetCharAttr(p).size == objectBlock) {
        found = n;
        break;
      }
    }
  }
  if (found == kHtmNone) return LayoutAll();
  const int32_t from = std::max(0, found - 1);
  HtmLayoutWork& w = Work();
  // These marks serve this one layout and are cleared after it, so that later passes do not see
  // them.
  w.reachingObject = objectBlock;
  w.reachingBefore = GetLine(DWORD(found)).firstPos;
  const int r = from == 0 ? LayoutLines(0, 0) : RelayoutFrom(from, DWORD(GetLine(DWORD(from)).firstPos));
  w.reachingObject = w.reachingBefore = kHtmNone;
  return r;
}

// The block is anchored at the end of the parent's present text, so call this before adding the
// cell meant to stand there.
int32_t CHtmBlockStore::NewInlineBlock(int32_t parent, int32_t width, int32_t height, int32_t value) {
  HtmBlockState st;
  if (!ReadBlockState(parent, &st)) return kHtmNone;
  HtmBlockEntry e;
  HtmBlockEntryInit(&e);
  e.kind = 2;
  e.parent = parent;
  e.flags = kHtmBlockInline;
  e.outer = {0, 0, width, height};
  e.margins = {0, 0, 0, 0};
  e.visibility = 1;
  e.value[0] = value;
  e.anchorPos = st.textLength;
  return NewBlock(e, nullptr);
}
