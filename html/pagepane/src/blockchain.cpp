// Block chains: a block and its ancestors, and placement down a chain.
#include <algorithm>
#include <functional>
#include <new>
#include <vector>

#include "pagepane/htmblock.h"
#include "pagepane/htmnode.h"

// Needs all three conditions: the root fails for want of a parent, and inline blocks fail because
// NewBlock files them among their parent's objects and not its children.
bool CHtmBlockStore::IsPlainChildEntry(const HtmBlockEntry& e) {
  return e.kind == 0 && e.parent != kHtmNone && !(e.flags & kHtmBlockInline);
}

// Fills out with the block itself first and the outermost ancestor reached last, so out needs room
// for kMaxChain ids. Returns 0 when the id is kHtmNone or cannot be read.
int32_t CHtmBlockStore::GetBlockChain(int32_t id, int32_t* out) {
  int32_t n = 0;
  HtmBlockEntry e;
  while (id != kHtmNone && n < kMaxChain && ReadBlockEntry(id, &e)) {
    out[n++] = id;
    // A block that names itself as its parent ends the walk (longer loops stop at the cap).
    if (e.parent == id) break;
    id = e.parent;
  }
  return n;
}

// Works from the outermost ancestor inwards, because each block can only be placed once its parent
// is. For the chain {7, 3, 0}, block 0 is taken as stored, 3 is placed from 0, then 7 from 3. The
// entries are local copies, and the caller decides whether to store the result.
bool CHtmBlockStore::PlaceThroughChain(int32_t id, HtmBlockEntry* out) {
  int32_t chain[kMaxChain];
  const int32_t n = GetBlockChain(id, chain);
  if (n == 0) return false;
  HtmBlockEntry parent;
  if (!ReadBlockEntry(chain[n - 1], &parent)) return false;
  if (n == 1) {
    *out = parent;
    return true;
  }
  for (int32_t i = n - 2; i >= 0; --i) {
    HtmBlockEntry e;
    if (!ReadBlockEntry(chain[i], &e) || !PlaceFromParent(chain[i + 1], parent, &e)) return false;
    parent = e;
  }
  *out = parent;
  return true;
}

namespace {
// Visits a block before its objects and overwrites out at each hit, so the last and innermost hit
// wins. It goes down even where the outer rectangle misses, since objects may lie outside it, and
// leaves out untouched when nothing is hit.
void HitWalk(CHtmBlockStore& s, int32_t id, int32_t x, int32_t y, int32_t* out, int depth) {
  HtmBlockEntry e;
  if (depth > CHtmBlockStore::kMaxChain || !s.ReadBlockEntry(id, &e)) return;
  if (HtmPtInRectInclusive(x, y, e.placed)) *out = id;
  const DWORD n = s.GetObjectCount(id);
  for (DWORD i = 0; i < n; ++i) {
    HtmObjectEntry o;
    if (s.ReadObjects(id, i, 1, &o) == 1 && o.block != id) HitWalk(s, o.block, x, y, out, depth + 1);
  }
}
}  // namespace

void CHtmBlockStore::HitTestBlocks(int32_t id, int32_t x, int32_t y, int32_t* out) { HitWalk(*this, id, x, y, out, 0); }

// Buffered cells are not in textLength until they are flushed. The fallback of 1 equals the length
// DefaultState gives a block without text.
DWORD CHtmBlockStore::GetCellCountOfBlock(int32_t id) {
  if (!SelectBlock(id) || !FlushAppendBuffer()) return 1;
  return DWORD(curState_.textLength);
}

bool CHtmBlockStore::SetRunTextOfBlock(int32_t id, DWORD n, const HtmTextUnit* units, const HtmCharAttr* attrs) {
  return SelectBlock(id) && SetRunText(n, units, attrs);
}

// Bit 5 of a block entry's flag word.
bool CHtmBlockStore::GetBlockFlag5(int32_t id) {
  HtmBlockEntry e;
  return SelectBlock(id) && ReadBlockEntry(id, &e) && (e.flags & 0x20);
}

bool CHtmBlockStore::SetBlockFlag5(int32_t id, bool on) {
  HtmBlockEntry e;
  if (!SelectBlock(id) || !ReadBlockEntry(id, &e)) return false;
  e.flags = on ? (e.flags | 0x20) : (e.flags & ~0x20);
  return WriteBlockEntry(id, e);
}

bool CHtmBlockStore::AddObjectCellsOfBlock(int32_t id, int form, const int32_t record[8], DWORD n,
                                           const HtmTextUnit* units, const HtmCharAttr* attrs) {
  // The whole record's length is stored in text units of its own, so the cap keeps the payload
  // plus frame within 0xffff.
  if ((form != 1 && form != 2) || !record || (n && (!units || !attrs)) || n > 0xffff - kObjectFrame) return false;
  if (!SelectBlock(id)) return false;
  // 31, length, form, the record's eight words low half first, the cells, length, 31.
  const DWORD total = n + kObjectFrame;
  std::vector<HtmTextUnit> u;
  std::vector<HtmCharAttr> a;
  try {
    u.reserve(total);
    a.resize(total);
  } catch (const std::bad_alloc&) {
    return false;
  }
  HtmCharAttr frame;
  HtmRunAttrInit(&frame);
  // The frame cells borrow the attributes of the first payload cell; an empty payload leaves them
  // at the run defaults.
  if (n) frame = attrs[0];
  u.push_back(31);
  u.push_back(HtmTextUnit(total));
  u.push_back(HtmTextUnit(form));
  for (int i = 0; i < 8; ++i) {
    u.push_back(HtmTextUnit(uint32_t(record[i]) & 0xffff));
    u.push_back(HtmTextUnit(uint32_t(record[i]) >> 16));
  }
  u.insert(u.end(), units, units + n);
  // The length is repeated at the end so that HtmPrevTextPos, coming from behind, can jump back
  // over the record just as StepOverObjects jumps forward.
  u.push_back(HtmTextUnit(total));
  u.push_back(31);
  // The payload starts at cell 19, after 3 head cells and 16 half words. With n = 2, cells 19 and
  // 20 take attrs[0] and attrs[1], and the others take the frame's.
  for (DWORD i = 0; i < total; ++i) a[i] = (i >= 19 && i < 19 + n) ? attrs[i - 19] : frame;
  return SetRunText(total, u.data(), a.data());
}

// The node's flag word picks the form, with 0x1000000 tested first, so form 1 wins when both bits
// are set. A null node has no flags and gives a plain run, for which the record goes unused.
bool CHtmBlockStore::AddNodeToBlock(CHtmNode* node, int32_t id, DWORD n, const HtmTextUnit* units,
                                    const HtmCharAttr* attrs) {
  int32_t record[8] = {};
  if (node && node->GetBit31()) {
    const int32_t first = int32_t(node->GetBits0to7()) * 4, second = int32_t(node->GetBits8to11()) * 4;
    const DWORD high = node->GetBits20to31();
    const int32_t lead = first + ((high & 0x2000000) && (high & 0x400000) ? 4 : 0);
    // With 3 in bits 0 to 7 and 2 in bits 8 to 11, first is 12 and second 8, so the record begins
    // 12, 8, 12, 8, 12, or 16, 8, 12, 8, 12 when both high bits are set; its last three words stay
    // 0.
    const int32_t levels[5] = {lead, second, first, second, first};
    std::copy(levels, levels + 5, record);
  }
  const DWORD flags = node ? node->GetFlagWord() : 0;
  if (flags & 0x1000000) return AddObjectCellsOfBlock(id, 1, record, n, units, attrs);
  if (flags & 0x2000000) return AddObjectCellsOfBlock(id, 2, record, n, units, attrs);
  return SetRunTextOfBlock(id, n, units, attrs);
}

// In the root the code may wait in the append buffer behind other cells, and ClassifyCells then
// gives it the attributes of the cell before. In other blocks it is stored as a run by itself and
// keeps the defaults.
bool CHtmBlockStore::EndNoBreakOfBlock(int32_t id) {
  if (!SelectBlock(id)) return false;
  const HtmTextUnit code = 4;
  HtmCharAttr a;
  HtmRunAttrInit(&a);
  return SetRunText(1, &code, &a);
}

DWORD CHtmBlockStore::PointInLineOfBlock(int32_t id, int32_t line, int32_t x) {
  if (!SelectBlock(id) || line < 0 || line >= curState_.terminatingLine) return DWORD(kHtmNone);
  int32_t pos = kHtmNone;
  FindItemAt(line, x, &pos);
  return DWORD(pos);
}

DWORD CHtmBlockStore::NextTextPosOfBlock(int32_t id, DWORD pos) { return SelectBlock(id) ? HtmNextTextPos(pos) : pos; }
DWORD CHtmBlockStore::PrevTextPosOfBlock(int32_t id, DWORD pos) { return SelectBlock(id) ? HtmPrevTextPos(pos) : pos; }

// Only the codes ahead of the line's first text cell count: cells 5, 12, 65 give true, but 65, 12
// give false.
bool CHtmBlockStore::LineStartsWithBreakCode(DWORD n) {
  const DWORD count = GetLineCount();
  if (n >= count) return false;
  const DWORD from = DWORD(GetLine(n).firstPos);
  const DWORD to = n + 1 < count ? DWORD(GetLine(n + 1).firstPos) : DWORD(curState_.textLength);
  for (DWORD p = from; p < to; ++p) {
    const HtmTextUnit c = HtmTextCharAt(p);
    if (c == 12) return true;
    if (c > 31) return false;
  }
  return false;
}

bool CHtmBlockStore::DeleteCells(DWORD start, DWORD count) {
  if (cur_ == kHtmNone || !FlushAppendBuffer()) return false;
  const DWORD have = DWORD(curState_.textLength);
  // Deleting nothing, or starting right at the end, succeeds without a change; a start beyond the
  // end fails.
  if (start >= have || count == 0) return start <= have;
  count = std::min(count, have - start);
  // Lines and windows follow before the stores change, so nothing reads a stale cell.
  NoteChange(kText, kHtmChangeDelete, start, count);
  NoteChange(kAttrs, kHtmChangeDelete, start, count);
  NoteChange(kExtents, kHtmChangeDelete, start, count);
  bool ok = paged_[kText].Erase(cur_, start, count);
  // The erase stands before "&& ok" so that it runs even when an earlier store failed.
  ok = paged_[kAttrs].Erase(cur_, start, count) && ok;
  ok = paged_[kExtents].Erase(cur_, start, count) && ok;
  if (ok) curState_.textLength -= int32_t(count);
  return ok;
}

// Places the parent afresh through its own ancestors, then updates the caller's entry in place.
// The table is written only if the placed or clip rectangle really changed.
bool CHtmBlockStore::UpdateBlockPlacement(int32_t id, HtmBlockEntry* entry) {
  if (!entry || entry->parent == kHtmNone) return false;
  HtmBlockEntry parent;
  const HtmRect placed = entry->placed, clip = entry->clip;
  if (!PlaceThroughChain(entry->parent, &parent) || !PlaceFromParent(entry->parent, parent, entry)) return false;
  auto same = [](const HtmRect& a, const HtmRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  if (same(placed, entry->placed) && same(clip, entry->clip)) return true;
  return WriteBlockEntry(id, *entry);
}

HtmRect CHtmBlockStore::CollectFlaggedRects(int32_t id) {
  HtmRect u = HtmUnsetRect();
  std::function<void(int32_t, int)> walk = [&](int32_t b, int depth) {
    HtmBlockEntry e;
    if (depth > kMaxChain || !ReadBlockEntry(b, &e)) return;
    // A rectangle with any side still unset would spoil the union, so it is left out, yet the walk
    // still goes on into that block's objects.
    if ((e.flags & kHtmBlockInline) && e.placed.left != kHtmNone && e.placed.top != kHtmNone &&
        e.placed.right != kHtmNone && e.placed.bottom != kHtmNone)
      UnionInto(&u, e.placed);
    const DWORD n = GetObjectCount(b);
    for (DWORD i = 0; i < n; ++i) {
      HtmObjectEntry o;
      if (ReadObjects(b, i, 1, &o) == 1 && o.block != b) walk(o.block, depth + 1);
    }
  };
  walk(id, 0);
  return u;
}
