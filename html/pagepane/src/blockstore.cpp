// The block store over the unit stores.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "blockcalls.h"
#include "layoutwork.h"
#include "pagepane/htmblock.h"
#include "pagepane/htmbreak.h"
#include "pagepane/htmhelpers.h"
#include "pagepane/htmlayout.h"
#include "sundries32/sundries32.h"
#include "win32/windows.h"

namespace {

// Only left and top decide. A right or bottom of kHtmNone means an open side, as with the root's
// bottom, and such a rectangle still counts as set.
bool Unset(const HtmRect& r) { return r.left == kHtmNone || r.top == kHtmNone; }

// Page rectangles are 32-bit; their sums and differences saturate instead of wrapping.
int32_t Sat(int64_t v) { return int32_t(std::clamp<int64_t>(v, -int64_t(kHtmNone) + 1, int64_t(kHtmNone) - 1)); }

}  // namespace

// ---- block store

CHtmBlockStore::CHtmBlockStore() = default;

CHtmBlockStore::~CHtmBlockStore() { Close(); }

// Closes first, so that a second Open starts empty, and closes again on every failure, so that the
// store ends up either wholly open or wholly closed.
bool CHtmBlockStore::Open(const HtmStoreCalls* calls) {
  Close();
  calls_ = calls ? calls : HtmDefaultStoreCalls();
  if (!calls_) return false;
  // These sizes are indexed by the Paged enumerators, so their order must follow that enum. The
  // attribute store holds 32-bit indices into attrTable_, not the attribute records themselves.
  static const DWORD pagedSizes[kPagedCount] = {sizeof(int32_t),     sizeof(HtmFloatRecord), sizeof(HtmObjectEntry),
                                                sizeof(HtmTextUnit), sizeof(uint32_t),       sizeof(HtmCharExtent),
                                                sizeof(HtmLineRecord)};
  static const DWORD flatSizes[kFlatCount] = {sizeof(int32_t), sizeof(int32_t), sizeof(HtmNamedAnchorRecord),
                                              sizeof(HtmTextUnit), sizeof(HtmStyleRecord)};
  for (int i = 0; i < kPagedCount; ++i) {
    if (!paged_[i].Open(calls_, pagedSizes[i])) {
      Close();
      return false;
    }
  }
  for (int i = 0; i < kFlatCount; ++i) {
    if (!flat_[i].Open(calls_, flatSizes[i])) {
      Close();
      return false;
    }
  }
  if (!FillStyles()) {
    Close();
    return false;
  }
  // Must be set before Reset, since both Reset and the NewBlock call inside it refuse to work on a
  // store that is not open.
  open_ = true;
  if (!Reset(true)) {
    Close();
    return false;
  }
  // The text context that line breaking measures with, on the library's defaults.
  const HtmOutsideCalls& out = HtmOutside();
  TKSETUP setup{};
  if (!out.textSetup || !out.textCreate || !out.textSetup(&setup) || !(textContext_ = out.textCreate(&setup))) {
    Close();
    return false;
  }
  return true;
}

// Also clears up after an Open that got only part of the way. The current block is dropped without
// SaveCurrent, so pending lines and buffered cells are discarded, not written.
void CHtmBlockStore::Close() {
  if (textContext_ && HtmOutside().textRelease) HtmOutside().textRelease(static_cast<HTKCONTEXT>(textContext_));
  textContext_ = nullptr;
  for (auto& p : paged_) p.Close();
  for (auto& f : flat_) f.Close();
  table_.Clear();
  attrTable_.Clear();
  EmptyWindows(true);
  root_ = cur_ = kHtmNone;
  appendUnits_.clear();
  appendAttrs_.clear();
  styleWindow_.clear();
  anchorWindow_.clear();
  open_ = false;
}

void CHtmBlockStore::DefaultState(HtmBlockState* s) const {
  std::memset(static_cast<void*>(s), 0, sizeof(*s));
  // NewBlock puts two marks into each block but only the first is counted. Text appended at
  // textLength therefore goes in at position 1, ahead of the second mark, which stays last.
  s->textLength = 1;
  s->lineFeed = baseHeight_;
  s->charSpacing = 20;
  s->lineSpacing = baseHeight_ / 4;
  s->textRef = 1;
  s->columns = 1;
  s->columnGap = baseHeight_;
  s->gridSize = 3;
  s->charsPerLine = s->linesPerColumn = kHtmNone;
  for (int i = 0; i < 3; ++i) s->faces[i] = defaultFaces_[i];
}

// The root has text, attribute, extent and line windows of its own, which outlive a change to
// another block; floats share a single window and are always emptied. Lines pending in wb_ are
// forgotten here, so Deselect saves them first.
void CHtmBlockStore::EmptyWindows(bool rootToo) {
  text_.Empty();
  attrs_.Empty();
  extents_.Empty();
  lines_.Empty();
  floats_.Empty();
  if (rootToo) {
    rootText_.Empty();
    rootAttrs_.Empty();
    rootExtents_.Empty();
    rootLines_.Empty();
  }
  wbFirst_ = wbEnd_ = 0;
}

// A full reset also restores the fonts, the base size and the default attributes; otherwise those
// are kept while all blocks go. Either way a new root block is created and selected.
bool CHtmBlockStore::Reset(bool full) {
  if (!open_) return false;
  // Comes before the table and stores are emptied, because saving the current block writes into
  // both.
  Deselect();
  EmptyWindows(true);
  objectUnion_ = HtmUnsetRect();
  appendUnits_.clear();
  appendAttrs_.clear();
  styleWindow_.clear();
  anchorWindow_.clear();
  changed_ = HtmUnsetRect();
  if (full) {
    layoutFlags_ = 0;
    baseSize_ = 100;
    std::strcpy(faces_[0], "ＭＳ Ｐゴシック");
    std::strcpy(faces_[1], "ＭＳ Ｐゴシック");
    std::strcpy(faces_[2], "ＭＳ ゴシック");
    RebuildDefaults();
    // The default attribute has to be ready before CreateRootBlock, as NewBlock gives it to the
    // marks of each block.
    HtmRunAttrInit(&defaultAttr_);
    defaultAttr_.size = baseHeight_;
    defaultExtent_ = {};
  }
  table_.Clear();
  cut_ = false;
  for (auto& p : paged_) {
    if (!p.Reset()) return false;
  }
  attrTable_.Clear();
  for (int i = 0; i < kFlatCount; ++i) {
    // The style records outlive a reset; Open fills them once, before its own call of Reset.
    if (i != kStyles && !flat_[i].Reset()) return false;
  }
  root_ = kHtmNone;
  if (CreateRootBlock() == kHtmNone) return false;
  RestartSearch(full);
  return true;
}

int32_t CHtmBlockStore::CreateRootBlock() {
  HtmBlockEntry e;
  HtmBlockEntryInit(&e);
  e.parent = kHtmNone;
  // With these margins LoadBlock gives the root an inner rectangle from 200, 200 to a right side
  // of 6600, with the bottom open.
  e.outer = {0, 0, 7000, kHtmNone};
  e.margins = {200, 200, 400, 200};
  e.visibility = 1;
  root_ = kHtmNone;
  int32_t id = NewBlock(e, nullptr);
  if (id == kHtmNone) return kHtmNone;
  // Set before the selection, because LoadBlock and the choice of read windows both compare the
  // block's id with root_.
  root_ = id;
  if (!SelectBlock(id)) return kHtmNone;
  return id;
}

// A null state means DefaultState. The table and all the paged stores are addressed by the same
// id, so each must hand out the same slot number, and one that differs makes the call fail.
int32_t CHtmBlockStore::NewBlock(const HtmBlockEntry& entry, const HtmBlockState* state) {
  if (!open_) return kHtmNone;
  if (table_.LastChunk() + 1 >= CHtmBlockTable::kChunks && table_.UsedInLast() == CHtmBlockTable::kSlots) {
    // The message and the callback come once per page: cut_ stays set until Reset clears it, while
    // every further block is still refused.
    if (!cut_) {
      cut_ = true;
      std::fprintf(stderr, "pagepane: the page holds more than %d blocks; the rest is not shown\n",
                   CHtmBlockTable::kChunks * CHtmBlockTable::kSlots);
      if (onCut_) onCut_();
    }
    return kHtmNone;
  }
  int32_t id = table_.Add();
  if (id == kHtmNone) return kHtmNone;
  for (auto& p : paged_) {
    if (p.NewSlot() != id) return kHtmNone;
  }
  HtmTextUnit marks[2] = {10, 10};
  uint32_t attrs[2];
  if (!attrTable_.Intern(defaultAttr_, &attrs[0])) return kHtmNone;
  attrs[1] = attrs[0];
  HtmCharExtent exts[2] = {defaultExtent_, defaultExtent_};
  if (!paged_[kText].Insert(id, 0, 2, marks) || !paged_[kAttrs].Insert(id, 0, 2, attrs) ||
      !paged_[kExtents].Insert(id, 0, 2, exts)) {
    return kHtmNone;
  }
  CHtmBlockTable::Slot* slot = table_.At(id);
  slot->entry = entry;
  // From here to the placed rectangle, fields that the store itself keeps are set afresh, whatever
  // the caller's entry held; a new block always starts unplaced.
  slot->entry.flags &= ~kHtmBlockFresh;
  slot->entry.reserved14 = 0;
  slot->entry.reserved12a = 0;
  slot->entry.continues = slot->entry.reserved12b = kHtmNone;
  slot->entry.placed = HtmUnsetRect();
  // With a base height of 200 and a hanging of 3 this gives 300, half a base height for each step.
  if (entry.kind == 1) slot->entry.derivedWidth = Sat(int64_t(baseHeight_) * entry.hanging / 2);
  if (state) {
    slot->state = *state;
  } else {
    DefaultState(&slot->state);
  }
  int32_t parent = entry.parent;
  if (parent != kHtmNone && table_.At(parent)) {
    // Inline blocks join the parent's objects, ordered by anchor position, while others go to the
    // end of its child list. A parent id without a table slot leaves the block unlinked, but its
    // id is still returned.
    if (entry.flags & kHtmBlockInline) {
      if (!InsertObject(parent, {id, entry.anchorPos, entry.placeBefore, entry.placeAfter})) return kHtmNone;
    } else if (!paged_[kChildren].Insert(parent, paged_[kChildren].Count(parent), 1, &id)) {
      return kHtmNone;
    }
  }
  return id;
}

// For the current block the working copy answers, because LoadBlock may have been handed an entry
// that differs from the one in the table.
bool CHtmBlockStore::ReadBlockEntry(int32_t id, HtmBlockEntry* out) {
  if (id == cur_ && cur_ != kHtmNone) {
    *out = curEntry_;
    return true;
  }
  auto* s = table_.At(id);
  if (!s) return false;
  *out = s->entry;
  return true;
}

bool CHtmBlockStore::WriteBlockEntry(int32_t id, const HtmBlockEntry& in) {
  auto* s = table_.At(id);
  if (!s) return false;
  s->entry = in;
  // Both copies change together, or later reads of the current block would still return the old
  // entry. The inner rectangle in curState_ is not recomputed here.
  if (id == cur_) curEntry_ = in;
  return true;
}

// The table's state of the current block can be behind curState_, which is only copied back when
// SaveCurrent or WriteBlockState runs, so the working copy is preferred.
bool CHtmBlockStore::ReadBlockState(int32_t id, HtmBlockState* out) {
  if (id == cur_ && cur_ != kHtmNone) {
    *out = curState_;
    return true;
  }
  auto* s = table_.At(id);
  if (!s) return false;
  *out = s->state;
  return true;
}

bool CHtmBlockStore::WriteBlockState(int32_t id, const HtmBlockState& in) {
  auto* s = table_.At(id);
  if (!s) return false;
  s->state = in;
  if (id == cur_) curState_ = in;
  return true;
}

// The state is copied last because flushing the append buffer raises textLength. Only the root
// uses that buffer. The entry needs no saving, since WriteBlockEntry writes it through.
void CHtmBlockStore::SaveCurrent() {
  if (cur_ == kHtmNone) return;
  if (cur_ == root_) FlushAppendBuffer();
  FlushLines();
  if (auto* s = table_.At(cur_)) s->state = curState_;
}

void CHtmBlockStore::Deselect() {
  // Has to run while cur_ still names the block, as the flushes write to the stores under that id.
  SaveCurrent();
  cur_ = kHtmNone;
  EmptyWindows(false);
}

bool CHtmBlockStore::SelectBlock(int32_t id) {
  if (id == kHtmNone) return false;
  // Selecting the current block again reloads nothing, so its windows, pending lines and inner
  // rectangle stay as they are.
  if (id == cur_) return true;
  HtmBlockEntry e;
  if (!ReadBlockEntry(id, &e)) return false;
  return LoadBlock(id, e);
}

bool CHtmBlockStore::LoadBlock(int32_t id, const HtmBlockEntry& entry) {
  auto* s = table_.At(id);
  if (!s) return false;
  Deselect();
  curEntry_ = entry;
  cur_ = id;
  // Read after Deselect, which may just have saved this very block's state into the slot.
  curState_ = s->state;
  // The root, and any block not yet placed, is laid out from its outer rectangle; all others from
  // where placement put them.
  HtmRect base = (id == root_ || Unset(entry.placed)) ? entry.outer : entry.placed;
  HtmRect& in = curState_.inner;
  in.left = Sat(int64_t(base.left) + entry.margins.left);
  in.top = Sat(int64_t(base.top) + entry.margins.top);
  in.right = base.right == kHtmNone ? kHtmNone : Sat(int64_t(base.right) - entry.margins.right);
  in.bottom = base.bottom == kHtmNone ? kHtmNone : Sat(int64_t(base.bottom) - entry.margins.bottom);
  // RectToBlock measures from curState_.inner, so all four sides must be set by now. For the root,
  // left to right, the block rectangle runs from 0, 0 to a width of 6400.
  curState_.innerBlock = RectToBlock(in);
  // An open side stays open in block coordinates too.
  if (curState_.vertical != 1) {
    if (in.right == kHtmNone) curState_.innerBlock.right = kHtmNone;
    if (in.bottom == kHtmNone) curState_.innerBlock.bottom = kHtmNone;
  } else {
    // In a vertical block the line direction runs down the page and lines stack leftwards. The
    // block's right side thus comes from the inner bottom, and its bottom from the distance
    // between inner right and left.
    if (in.bottom == kHtmNone) curState_.innerBlock.right = kHtmNone;
    if (in.right == kHtmNone || in.left == kHtmNone) curState_.innerBlock.bottom = kHtmNone;
  }
  return true;
}

// ---- text

void CHtmBlockStore::NoteChange(Paged store, int kind, DWORD p, DWORD n) {
  // The change is applied to the windows of the current block, so the block whose store changes
  // must be the selected one. Children and objects have no window here and fall to the default
  // case.
  bool root = cur_ == root_;
  switch (store) {
    case kText:
      (root ? rootText_ : text_).Update(kind, p, n);
      break;
    case kAttrs:
      (root ? rootAttrs_ : attrs_).Update(kind, p, n);
      break;
    case kExtents:
      (root ? rootExtents_ : extents_).Update(kind, p, n);
      break;
    case kLines:
      (root ? rootLines_ : lines_).Update(kind, p, n);
      break;
    case kFloats:
      floats_.Update(kind, p, n);
      break;
    default:
      break;
  }
}

void CHtmBlockStore::NoteLineChange(int kind, DWORD p, DWORD n) { NoteChange(kLines, kind, p, n); }

// Buffered cells of the root are stored first, so that positions among them can be read. Gives 0
// with no block selected or where there is no cell.
HtmTextUnit CHtmBlockStore::ReadTextCharAt(DWORD pos) {
  if (cur_ == kHtmNone) return 0;
  if (cur_ == root_ && !appendUnits_.empty()) FlushAppendBuffer();
  const HtmTextUnit* u = (cur_ == root_ ? rootText_ : text_).Get(paged_[kText], cur_, pos);
  return u ? *u : 0;
}

DWORD CHtmBlockStore::StepOverObjects(DWORD p) {
  // Step over whole embedded records: 31, length, payload, length, 31.
  for (int guard = 0; guard < 1 << 20 && HtmTextCharAt(p) == 31; ++guard) {
    HtmTextUnit len = HtmTextCharAt(p + 1);
    // A length below 2 cannot be a record's and might not advance at all, so the walk stops there.
    if (len < 2) break;
    p += len;
  }
  return p;
}

// From behind a record, p lands on its closing 31, and p - 1 holds the length. For a record of 26
// cells at 10 to 35, position 36 gives p = 35, then 35 - 26 = 9, the cell before the record.
// Several records in a row are crossed in one call.
DWORD CHtmBlockStore::HtmPrevTextPos(DWORD pos) {
  if (pos == 0) return 0;
  DWORD p = pos - 1;
  for (int guard = 0; guard < 1 << 20 && p > 0 && HtmTextCharAt(p) == 31; ++guard) {
    HtmTextUnit len = HtmTextCharAt(p - 1);
    if (len < 2 || len > p + 1) break;
    p -= len;
  }
  return p;
}

// The result indexes attrTable_; 0xffffffff stands for no cell or no selected block.
uint32_t CHtmBlockStore::ReadAttrIndex(DWORD pos) {
  if (cur_ != kHtmNone) {
    if (cur_ == root_ && !appendUnits_.empty()) FlushAppendBuffer();
    const uint32_t* a = (cur_ == root_ ? rootAttrs_ : attrs_).Get(paged_[kAttrs], cur_, pos);
    if (a) return *a;
  }
  return 0xffffffffu;
}

HtmCharExtent CHtmBlockStore::ReadCharExtent(DWORD pos) {
  if (cur_ != kHtmNone) {
    if (cur_ == root_ && !appendUnits_.empty()) FlushAppendBuffer();
    const HtmCharExtent* e = (cur_ == root_ ? rootExtents_ : extents_).Get(paged_[kExtents], cur_, pos);
    if (e) return *e;
  }
  return HtmCharExtent{};
}

// The weight a cell's attribute flags ask for (bits 24 to 26 in hundreds, bit 27 clear), 0 for
// the record's own.
static LONG CellWeight(const HtmCharAttr& a) {
  // A value of 7 in these four bits gives 700; 9 has bit 27 set and gives 0, as does 0 itself.
  const uint32_t w = (a.flags >> 24) & 0xf;
  return w && !(w & 8) ? LONG(w) * 100 : 0;
}

// Text cells whose style record asks for the text library's widths (bit 1 of its first flag
// byte) are measured in groups of one font; an object's length cell is no text.
// Cells marked for the text library's widths are measured in groups of one font; where the
// library cannot measure, they keep the em-based widths of line breaking.
void CHtmBlockStore::MeasureRunWidths(const HtmTextUnit* units, DWORD n, HtmCharAttr* a, HtmCharExtent* e) {
  if (!textContext_ || n == 0) return;
  std::vector<uint16_t> fonts;
  std::vector<int32_t> em;
  try {
    fonts.assign(n, 0);
    em.assign(n, 0);
  } catch (const std::bad_alloc&) {
    return;
  }
  for (DWORD i = 0; i < n; ++i) {
    fonts[i] = a[i].style;
    em[i] = std::clamp<int32_t>(a[i].size, 0, 1 << 24);
  }
  auto measured = [&](DWORD i) { return units[i] > 31 && (e[i].flags & kHtmExtOwnWidth); };
  int32_t widths[256];
  // The end of the stretch of measured cells of one weight that the current group lies in,
  // found once a stretch: groups of up to 256 cells follow one another inside it.
  DWORD runEnd = 0;
  for (DWORD i = 0; i < n;) {
    if (!measured(i)) {
      ++i;
      continue;
    }
    // A weight change is a font change: bold cells are measured with the bold face.
    const LONG weight = CellWeight(a[i]);
    // Groups begin anew at i until runEnd is reached, so the scan for the end of a long stretch is
    // not repeated for each group.
    if (i >= runEnd) {
      runEnd = i;
      while (runEnd < n && measured(runEnd) && CellWeight(a[runEnd]) == weight) ++runEnd;
    }
    const DWORD end = HtmWidthGroupEnd(fonts.data(), runEnd, i);
    const HtmStyleRecord* r = GetStyleRecord(fonts[i]);
    HtmStyleRecord style{};
    // Taken as a copy because the height, width and weight are changed below, while r points into
    // the shared style window.
    if (r) style = *r;
    // Measured at an em of 1024 pixels: at the record's own small size the advances would
    // come rounded to its pixels.
    style.font.lfHeight = -1024;
    style.font.lfWidth = 0;
    if (weight) style.font.lfWeight = weight;
    const bool got =
        r && HtmMeasureGroup(HtmDefaultMeasureCalls(), textContext_, &style, units + i, end - i, em.data() + i, widths);
    for (DWORD k = i; k < end; ++k) {
      if (got) {
        e[k].advance = widths[k - i];
      } else {
        // Without the flag the cell no longer claims a measured advance. This also happens when
        // the style number has no record.
        e[k].flags &= ~kHtmExtOwnWidth;
      }
    }
    i = end;
  }
}

// The classes, sizes, fonts and metrics flags of a run's cells before they are stored, then
// the widths of those that ask for the text library's.
void CHtmBlockStore::ClassifyCells(const HtmTextUnit* units, DWORD n, HtmCharAttr* a, HtmCharExtent* e) {
  DWORD lastText = kHtmNone;  // the previous text cell of the run
  std::vector<DWORD> copies;  // layout codes that follow the cell before them
  // The last style asked and whether it is measured, the last size number's em: neighbours
  // share them.
  int32_t lastStyle = -1;
  bool lastMeasured = false;
  int lastSizeNumber = INT32_MIN;
  int32_t lastHeight = 0;
  for (DWORD i = 0; i < n; ++i) {
    const HtmTextUnit c = units[i];
    if (c == 31) {
      // An embedded object: its length cell and payload are no text.
      const DWORD len = i + 1 < n ? units[i + 1] : 0;
      // Stops on the record's last cell, and the loop's own step then leaves it: a length of 26 at
      // i = 10 gives 35, then 36. If the length is under 2 or runs past the end, only the 31 and
      // the cell after it are skipped.
      i += (len >= 2 && i + len <= n) ? len - 1 : 1;
      continue;
    }
    if (c <= 31) {
      // A layout code takes the style and metrics of the cell before it, except the codes
      // whose record carries their own values.
      const bool own = c == 5 || c == 6 || c == 7 || c == 11 || c == 12 || (c >= 16 && c <= 18);
      if (i > 0 && !own) {
        a[i] = a[i - 1];
        e[i] = e[i - 1];
        try {
          copies.push_back(i);
        } catch (const std::bad_alloc&) {
        }
      }
      // A code that copied the cell before it would otherwise pass for a letter or part of a word.
      e[i].flags &= ~(kHtmExtAlnum | kHtmExtWord | kHtmExtNoBreak);
      continue;
    }
    HtmCharAttr& at = a[i];
    if (at.size == 0) {
      // The em size of a text cell follows its size number (sub- and superscripts negative).
      if (at.flags & 0x2000) {
        // Size number 1 gives two fifths of the height for number 3, so 80 for a height of 200;
        // every other number here gives 300.
        at.size = at.sizeNumber == 1 ? GetFontHeight(3) * 2 / 5 : 300;
      } else {
        // Ruby and rotated groups without a size of their own are a step smaller.
        if (at.sizeNumber == 0) at.sizeNumber = (at.flags & 0x600) ? int8_t(-1) : 3;
        if (at.sizeNumber != lastSizeNumber) {
          lastSizeNumber = at.sizeNumber;
          lastHeight = GetFontHeight(at.sizeNumber);
        }
        at.size = lastHeight;
      }
    }
    const int cls = HtmCharClass(c);
    // Single-byte text and the letters and digits beyond it make the alphanumeric runs that
    // Japanese spacing sets apart; kana (class 3 here) stay with the ideographs.
    if (cls == 2) e[i].flags |= kHtmExtAlnum;
    // In a two-letter word the first cell gets the no-break flag and the second does not, so a
    // break after the word stays possible. A layout code or object between two letters keeps them
    // from being joined, as they are then not neighbours.
    if (IsWordChar(c)) {
      e[i].flags |= kHtmExtWord;
      // A word goes on into this cell: no break after the one before.
      if (lastText != kHtmNone && lastText + 1 == i && (e[lastText].flags & kHtmExtWord))
        e[lastText].flags |= kHtmExtNoBreak;
    }
    lastText = i;
    const bool high = c >= 128 && c <= 255 && highFont_ != 0;
    if (at.flags & 0x1000) {
      // Fixed-pitch text: its own face for codes 128 to 255, measured; else the fixed faces.
      if (high) {
        at.style = highFont_;
        e[i].flags |= kHtmExtOwnWidth;
        // The style and the measuring flag are already settled, so the lookup of the style record
        // below is not needed.
        continue;
      }
      const uint16_t fixed = fixedFonts_[cls == 2 || cls == 3 ? 0 : 1];
      if (fixed) at.style = fixed;
    } else if (at.style == 0) {
      at.style = high ? highFont_ : HtmFontForClass(cls);
      // Else the block's faces of the base font: single-byte text, and the rest.
      const uint32_t faces = uint32_t(curState_.faces[0]);
      // One face value packs two style numbers: 0x00050003 gives 3 for class 2 and 5 for all other
      // classes.
      if (at.style == 0) at.style = uint16_t(cls == 2 ? faces & 0xffff : faces >> 16);
    }
    if (at.style != lastStyle) {
      lastStyle = at.style;
      const HtmStyleRecord* r = GetStyleRecord(at.style);
      lastMeasured = r && (r->flags[0] & 0x02);
    }
    if (lastMeasured) e[i].flags |= kHtmExtOwnWidth;
  }
  MeasureRunWidths(units, n, a, e);
  // Their width too, now that it is measured.
  for (DWORD i : copies) {
    // Goes in rising order, so in a row of several codes each takes the width already passed on to
    // the one before it.
    e[i].advance = e[i - 1].advance;
    e[i].flags = (e[i].flags & ~kHtmExtOwnWidth) | (e[i - 1].flags & kHtmExtOwnWidth);
  }
}

// Inserts the cells into the text, attribute and extent stores of the current block, which must
// always hold the same positions. Without makeExtents the attributes are stored as given and the
// extents start blank.
bool CHtmBlockStore::StoreRunText(DWORD pos, DWORD n, const HtmTextUnit* units, const HtmCharAttr* attrs,
                                  bool makeExtents) {
  if (cur_ == kHtmNone || !units || !attrs || pos > DWORD(curState_.textLength)) return false;
  if (n == 0) return true;
  // The work arrays stay between runs up to a slice of plain text (64K cells): fresh ones
  // were a fifth of a long page's page faults.
  std::vector<HtmCharAttr>& a = runAttrs_;
  std::vector<HtmCharExtent>& e = runExtents_;
  std::vector<uint32_t>& indices = runIndices_;
  // Its destructor runs on every way out, failures included, so one huge run does not leave its
  // memory held by the store.
  struct Trim {
    CHtmBlockStore& s;
    ~Trim() {
      if (s.runAttrs_.capacity() > kKeptRunCells) {
        std::vector<HtmCharAttr>().swap(s.runAttrs_);
        std::vector<HtmCharExtent>().swap(s.runExtents_);
        std::vector<uint32_t>().swap(s.runIndices_);
      }
    }
  } trim{*this};
  try {
    a.assign(attrs, attrs + n);
    e.assign(n, HtmCharExtent{});
    indices.resize(n);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (makeExtents) ClassifyCells(units, n, a.data(), e.data());
  // Equal attribute records share one index, and only the indices go into the paged store. This
  // follows ClassifyCells, which still changes sizes and styles.
  if (!attrTable_.InternAll(a.data(), n, indices.data())) return false;
  CHtmPagedStore& t = paged_[kText];
  CHtmPagedStore& at = paged_[kAttrs];
  CHtmPagedStore& ex = paged_[kExtents];
  // Whatever any store took is taken back on a later failure, so the three stay in step.
  if (!t.Insert(cur_, pos, n, units)) return false;
  if (!at.Insert(cur_, pos, n, indices.data())) {
    t.Erase(cur_, pos, n);
    return false;
  }
  if (!ex.Insert(cur_, pos, n, e.data())) {
    at.Erase(cur_, pos, n);
    t.Erase(cur_, pos, n);
    return false;
  }
  // The read windows are told only once all three inserts have succeeded, so a run that was taken
  // back leaves them as they were.
  NoteChange(kText, kHtmChangeInsert, pos, n);
  NoteChange(kAttrs, kHtmChangeInsert, pos, n);
  NoteChange(kExtents, kHtmChangeInsert, pos, n);
  curState_.textLength += int32_t(n);
  return true;
}

// Appends to the current block. Only the root collects small runs in a buffer; other blocks store
// each run at once.
bool CHtmBlockStore::SetRunText(DWORD n, const HtmTextUnit* units, const HtmCharAttr* attrs) {
  if (cur_ == kHtmNone || !units || !attrs) return false;
  if (cur_ != root_) return StoreRunText(DWORD(curState_.textLength), n, units, attrs, true);
  // With 1000 cells waiting, a run of 100 flushes those first and then waits alone. A run of over
  // 1024 always gets here too, so storing it directly below keeps the cells in order.
  if (appendUnits_.size() + n > 1024 && !FlushAppendBuffer()) return false;
  if (n > 1024) return StoreRunText(DWORD(curState_.textLength), n, units, attrs, true);
  appendUnits_.insert(appendUnits_.end(), units, units + n);
  appendAttrs_.insert(appendAttrs_.end(), attrs, attrs + n);
  return true;
}

bool CHtmBlockStore::SetCharExtents(DWORD pos, DWORD n, const HtmCharExtent* extents) {
  // The positions may lie in cells still waiting in the root's buffer, which have no stored
  // extents to overwrite yet.
  if (cur_ == kHtmNone || !extents || (cur_ == root_ && !FlushAppendBuffer())) return false;
  if (!paged_[kExtents].Overwrite(cur_, pos, n, extents)) return false;
  NoteChange(kExtents, kHtmChangeOverwrite, pos, n);
  return true;
}

bool CHtmBlockStore::FlushAppendBuffer() {
  if (appendUnits_.empty() || cur_ != root_) return true;
  std::vector<HtmTextUnit> u;
  std::vector<HtmCharAttr> a;
  // The buffers are swapped out before storing, so a read that flushes on the way finds nothing
  // left and cannot store the cells twice.
  u.swap(appendUnits_);
  a.swap(appendAttrs_);
  return StoreRunText(DWORD(curState_.textLength), DWORD(u.size()), u.data(), a.data(), true);
}

// ---- lines

DWORD CHtmBlockStore::GetLineCount() { return cur_ == kHtmNone ? 0 : paged_[kLines].Count(cur_); }

HtmLineRecord CHtmBlockStore::GetLine(DWORD n) {
  if (cur_ != kHtmNone) {
    // Lines held in the write window are newer than those in the store, so they are looked up
    // first.
    if (n >= wbFirst_ && n < wbEnd_) return wb_[n - wbFirst_];
    const HtmLineRecord* l = (cur_ == root_ ? rootLines_ : lines_).Get(paged_[kLines], cur_, n);
    if (l) return *l;
  }
  return HtmLineRecord{};
}

// Returns a line to be changed in place; the change reaches the store at FlushLines. The window
// covers up to 64 lines in a row: if it holds 10 to 19, asking for 20 extends it, while 9 or 21
// flushes it and starts anew. A pointer should not be kept across calls, as the slots are reused.
HtmLineRecord* CHtmBlockStore::GetLineCached(DWORD n) {
  if (cur_ == kHtmNone) return nullptr;
  if (n < wbFirst_ || n > wbEnd_ || (wbEnd_ - wbFirst_ == 64 && n == wbEnd_)) {
    if (!FlushLines()) return nullptr;
    wbFirst_ = wbEnd_ = n;
  }
  if (n == wbEnd_) {
    // A line past the stored count starts blank and is inserted by the flush.
    wb_[n - wbFirst_] = n < GetLineCount() ? GetLine(n) : HtmLineRecord{};
    wbEnd_ = n + 1;
  }
  return &wb_[n - wbFirst_];
}

bool CHtmBlockStore::FlushLines() {
  if (cur_ == kHtmNone || wbEnd_ == wbFirst_) {
    wbFirst_ = wbEnd_ = 0;
    return true;
  }
  DWORD first = wbFirst_, end = wbEnd_;
  // Emptied before writing, so that the lines are not taken as pending a second time.
  wbFirst_ = wbEnd_ = 0;
  DWORD count = GetLineCount();
  bool ok = true;
  if (first < count) {
    DWORD n = std::min(end, count) - first;
    ok = OverwriteLines(first, n, wb_);
  }
  if (ok && end > count) {
    DWORD from = std::max(first, count);
    // New lines may only continue directly after the stored ones; a window that starts beyond the
    // count would leave a gap and fails.
    ok = from == count && InsertLines(count, end - from, wb_ + (from - first));
  }
  if (!ok) {
    // After a failure the read windows may no longer match the store, so the next read has to
    // fetch afresh.
    rootLines_.Empty();
    lines_.Empty();
  }
  return ok;
}

bool CHtmBlockStore::OverwriteLines(DWORD first, DWORD n, const HtmLineRecord* lines) {
  if (cur_ == kHtmNone || !paged_[kLines].Overwrite(cur_, first, n, lines)) return false;
  NoteChange(kLines, kHtmChangeOverwrite, first, n);
  return true;
}

bool CHtmBlockStore::InsertLines(DWORD at, DWORD n, const HtmLineRecord* lines) {
  if (cur_ == kHtmNone || !paged_[kLines].Insert(cur_, at, n, lines)) return false;
  NoteChange(kLines, kHtmChangeInsert, at, n);
  return true;
}

// ---- floats, objects, children, layers, styles

DWORD CHtmBlockStore::GetFloatCount(int32_t id) { return paged_[kFloats].Count(id == kHtmNone ? cur_ : id); }

bool CHtmBlockStore::GetFloatRecord(DWORD n, HtmFloatRecord* out) {
  const HtmFloatRecord* f = cur_ == kHtmNone ? nullptr : floats_.Get(paged_[kFloats], cur_, n);
  if (!f) return false;
  *out = *f;
  return true;
}

bool CHtmBlockStore::AppendFloat(const HtmFloatRecord& f) {
  if (cur_ == kHtmNone) return false;
  DWORD at = paged_[kFloats].Count(cur_);
  if (!paged_[kFloats].Insert(cur_, at, 1, &f)) return false;
  NoteChange(kFloats, kHtmChangeInsert, at, 1);
  return true;
}

// Drops the floats from the first one that belongs to the given line or a later one. This counts
// on the records standing in rising line order, as AppendFloat only adds at the end.
bool CHtmBlockStore::TruncateFloats(int32_t line) {
  if (cur_ == kHtmNone) return false;
  DWORD count = paged_[kFloats].Count(cur_);
  DWORD keep = 0;
  for (; keep < count; ++keep) {
    HtmFloatRecord f;
    if (!GetFloatRecord(keep, &f) || f.line >= line) break;
  }
  if (keep == count) return true;
  NoteChange(kFloats, kHtmChangeDelete, keep, count - keep);
  return paged_[kFloats].Erase(cur_, keep, count - keep);
}

// An id of kHtmNone means the current block. The count is cut to what is there, and deleting
// nothing succeeds as long as first is not past the end.
bool CHtmBlockStore::DeleteFloats(int32_t id, DWORD first, DWORD count) {
  const int32_t b = id == kHtmNone ? cur_ : id;
  if (b == kHtmNone || !table_.At(b)) return false;
  const DWORD have = paged_[kFloats].Count(b);
  if (first > have) return false;
  count = std::min(count, have - first);
  if (count == 0) return true;
  // The read window holds the current block's records only (selecting another empties it).
  if (b == cur_) NoteChange(kFloats, kHtmChangeDelete, first, count);
  return paged_[kFloats].Erase(b, first, count);
}

DWORD CHtmBlockStore::GetObjectCount(int32_t id) { return paged_[kObjects].Count(id); }

DWORD CHtmBlockStore::ReadObjects(int32_t id, DWORD first, DWORD n, HtmObjectEntry* buf) {
  return paged_[kObjects].Read(id, first, n, buf);
}

// Keeps a block's objects sorted by anchor position. Among objects at the same position,
// placeBefore is tried first, and placeAfter only if no placeBefore is given; a named block that
// is not found there puts the entry last.
bool CHtmBlockStore::InsertObject(int32_t id, const HtmObjectEntry& entry) {
  CHtmPagedStore& s = paged_[kObjects];
  DWORD count = s.Count(id);
  auto at = [&](DWORD i) {
    HtmObjectEntry o{};
    s.Read(id, i, 1, &o);
    return o;
  };
  // [lo, hi): the objects already anchored at the entry's position.
  DWORD lo = 0, hi = count;
  while (lo < hi) {
    DWORD mid = (lo + hi) / 2;
    if (at(mid).pos < entry.pos) lo = mid + 1; else hi = mid;
  }
  DWORD end = lo;
  while (end < count && at(end).pos == entry.pos) ++end;
  // With anchors 3, 7, 7, 9 and a new 7, lo is 1 and end is 3, so the entry goes to index 3 unless
  // a neighbour is named.
  DWORD place = end;
  if (end > lo && entry.placeBefore != kHtmNone) {
    for (DWORD i = end; i-- > lo;) {
      if (at(i).block == entry.placeBefore) {
        place = i;
        break;
      }
    }
  } else if (end > lo && entry.placeAfter != kHtmNone) {
    for (DWORD i = lo; i < end; ++i) {
      if (at(i).block == entry.placeAfter) {
        place = i + 1;
        break;
      }
    }
  }
  return s.Insert(id, place, 1, &entry);
}

DWORD CHtmBlockStore::GetChildCount(int32_t id) { return paged_[kChildren].Count(id); }

DWORD CHtmBlockStore::ReadChildren(int32_t id, DWORD n, int32_t* buf) { return paged_[kChildren].Read(id, 0, n, buf); }

// Each id is listed once; adding it again succeeds without a change.
bool CHtmBlockStore::AddLayer(int32_t id) {
  HtmFlatStore& l = flat_[kLayerList];
  for (DWORD i = 0; i < l.Count(); ++i) {
    int32_t v = kHtmNone;
    if (l.Read(i, 1, &v) == 1 && v == id) return true;
  }
  return l.Insert(l.Count(), 1, &id);
}

// Reads 16 records at a time: a miss on 40 loads 40 to 55, or fewer at the end of the store. The
// returned pointer leads into that window and holds only until the next miss or WriteStyleRecord.
// Null means there is no such record.
const HtmStyleRecord* CHtmBlockStore::GetStyleRecord(DWORD index) {
  if (index < styleFirst_ || index >= styleFirst_ + styleWindow_.size()) {
    styleWindow_.resize(16);
    DWORD got = flat_[kStyles].Read(index, 16, styleWindow_.data());
    // Cut to what was read, so that the range check above does not accept indices past the last
    // record.
    styleWindow_.resize(got);
    styleFirst_ = index;
    if (got == 0) return nullptr;
  }
  return &styleWindow_[index - styleFirst_];
}

// Overwrites what exists and appends the rest: with 10 records, writing 5 at index 8 replaces 8
// and 9 and adds three. An index past the count is refused, as it would leave a gap.
bool CHtmBlockStore::WriteStyleRecord(DWORD index, DWORD n, const HtmStyleRecord* records) {
  styleWindow_.clear();
  HtmFlatStore& s = flat_[kStyles];
  if (index > s.Count()) return false;
  DWORD over = std::min(n, s.Count() - index);
  if (over && !s.Overwrite(index, over, records)) return false;
  return n == over || s.Insert(s.Count(), n - over, records + over);
}

// ---- geometry

POINT CHtmBlockStore::PointToView(int32_t x, int32_t y) const {
  const HtmRect& in = curState_.inner;
  // In vertical blocks x runs down from the inner top and y leftwards from the inner right. With
  // an inner right of 6600 and top of 200, block point 10, 30 becomes 6570, 210, and PointToBlock
  // turns it back.
  if (curState_.vertical == 1) return {Sat(int64_t(in.right) - y), Sat(int64_t(in.top) + x)};
  return {Sat(int64_t(x) + in.left), Sat(int64_t(y) + in.top)};
}

POINT CHtmBlockStore::PointToBlock(int32_t x, int32_t y) const {
  const HtmRect& in = curState_.inner;
  if (curState_.vertical == 1) return {Sat(int64_t(y) - in.top), Sat(int64_t(in.right) - x)};
  return {Sat(int64_t(x) - in.left), Sat(int64_t(y) - in.top)};
}

HtmRect CHtmBlockStore::RectToView(const HtmRect& r) const {
  POINT a = PointToView(r.left, r.top), b = PointToView(r.right, r.bottom);
  HtmRect out{a.x, a.y, b.x, b.y};
  // With y running leftwards, the block's top edge is the right edge in the view, so the sides are
  // exchanged to keep left below right.
  if (curState_.vertical == 1) std::swap(out.left, out.right);
  return out;
}

HtmRect CHtmBlockStore::RectToBlock(const HtmRect& r) const {
  HtmRect in = r;
  // The block's origin is the top right corner in vertical text, so that corner has to be
  // converted first to come out as left and top.
  if (curState_.vertical == 1) std::swap(in.left, in.right);
  POINT a = PointToBlock(in.left, in.top), b = PointToBlock(in.right, in.bottom);
  return {a.x, a.y, b.x, b.y};
}

int CHtmBlockStore::IsBlockVertical(int32_t id) {
  HtmBlockState s;
  return ReadBlockState(id, &s) && s.vertical == 1 ? 1 : 0;
}

bool CHtmBlockStore::LoadRectToView(int32_t id, const HtmRect& r, HtmRect* out) {
  // Whether a layout was due or not, the block is current afterwards unless it is not there.
  SelectAndLayout(id, false);
  if (cur_ != id || cur_ == kHtmNone) return false;
  *out = RectToView(r);
  return true;
}

bool CHtmBlockStore::LoadBlockPoint(int32_t id, int32_t x, int32_t y, POINT* out) {
  SelectAndLayout(id, false);
  if (cur_ != id || cur_ == kHtmNone) return false;
  *out = PointToBlock(x, y);
  return true;
}

// Without an id the rectangle is fully converted with the current block's inner rectangle. With
// one, only the axes are exchanged and no origin is added, so ToBlockRect undoes it by the same
// exchange.
HtmRect CHtmBlockStore::ToViewRect(int32_t id, const HtmRect& r) {
  if (id == kHtmNone) return RectToView(r);
  return IsBlockVertical(id) ? HtmRect{r.top, r.left, r.bottom, r.right} : r;
}

HtmRect CHtmBlockStore::ToBlockRect(int32_t id, const HtmRect& r) {
  if (id == kHtmNone) return RectToBlock(r);
  return IsBlockVertical(id) ? HtmRect{r.top, r.left, r.bottom, r.right} : r;
}

// An unset union simply takes over the first rectangle. The added rectangle is not checked, so
// callers must pass one whose sides are set.
void CHtmBlockStore::UnionInto(HtmRect* u, const HtmRect& r) {
  if (Unset(*u)) {
    *u = r;
    return;
  }
  u->left = std::min(u->left, r.left);
  u->top = std::min(u->top, r.top);
  u->right = std::max(u->right, r.right);
  u->bottom = std::max(u->bottom, r.bottom);
}

void CHtmBlockStore::AddObjectRect(const HtmRect& r) { UnionInto(&objectUnion_, r); }

SIZE CHtmBlockStore::GetContentSize() {
  if (root_ == kHtmNone || !SelectBlock(root_)) return {1000, 1000};
  FlushAppendBuffer();
  FlushLines();
  SIZE size{0, 0};
  const HtmRect& in = curState_.inner;
  // A length of 1 is a block without text, which then adds nothing beyond its margins.
  if (curState_.textLength > 1) {
    int32_t width = in.right == kHtmNone ? 0 : Sat(std::abs(int64_t(in.right) - in.left));
    size.cx = std::max(width, curState_.widest);
    // The terminating line follows the last line of text, so its top is the height of all the
    // lines above it.
    size.cy = GetLine(DWORD(curState_.terminatingLine)).top;
    DWORD floats = GetFloatCount(root_);
    for (DWORD i = 0; i < floats; ++i) {
      HtmFloatRecord f;
      if (!GetFloatRecord(i, &f)) break;
      size.cx = std::max<LONG>(size.cx, f.rect.right);
      size.cy = std::max<LONG>(size.cy, f.rect.bottom);
    }
    // Until here the sizes are in block directions; they are turned before the margins are added,
    // because those belong to the sides of the page.
    if (curState_.vertical == 1) std::swap(size.cx, size.cy);
  }
  const HtmRect& m = curEntry_.margins;
  // For a root with an inner width of 6400 this gives back 6400 + 200 + 400 = 7000, if no line or
  // float is wider.
  size.cx = HtmClamp32(int64_t(size.cx) + m.left + m.right);
  size.cy = HtmClamp32(int64_t(size.cy) + m.top + m.bottom);
  // Objects can only enlarge the result: a right edge at 9000 raises a width of 7000 to 9050,
  // while one at 5000 changes nothing.
  if (!Unset(objectUnion_)) {
    // Objects reach up to the 32-bit bound (a table of a thousand wide columns).
    size.cx = std::max<LONG>(size.cx, HtmClamp32(int64_t(objectUnion_.right) + 50));
    size.cy = std::max<LONG>(size.cy, HtmClamp32(int64_t(objectUnion_.bottom) + 50));
  }
  return size;
}
