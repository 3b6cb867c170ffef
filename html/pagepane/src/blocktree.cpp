// The block store's styles and base font, the tree walks (default settings, placement), the
// resizes and the search cursor.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "blockcalls.h"
#include "pagepane/htmblock.h"
#include "sundries32/sundries32.h"
#include "win32/windows.h"

namespace {

// A library that failed to load, or one without the ordinal, leaves *out null, so callers test
// each pointer before the call. F is deduced from the field being filled, which fixes the
// signature in one place.
template <typename F>
void Bind(HMODULE lib, WORD ordinal, F* out) {
  *out = lib ? reinterpret_cast<F>(GetProcAddress(lib, MAKEINTRESOURCEA(ordinal))) : nullptr;
}

// Looks at left and top only: a rectangle with an open right or bottom still counts as set, so
// code that needs all four sides tests those two itself.
bool Unset(const HtmRect& r) { return r.left == kHtmNone || r.top == kHtmNone; }
bool SameRect(const HtmRect& a, const HtmRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Every side within 10 units.
bool HtmRectNear(const HtmRect& a, const HtmRect& b) {
  // The bound is exclusive: 100 and 109 are near, 100 and 110 are not. Subtracting in 64 bits
  // keeps extreme coordinates from overflowing.
  auto near = [](int32_t x, int32_t y) { return int64_t(x) - y < 10 && int64_t(y) - x < 10; };
  return near(a.left, b.left) && near(a.top, b.top) && near(a.right, b.right) && near(a.bottom, b.bottom);
}
// A placed rectangle counts only while its width and height equal those of the outer one; a placed
// width of 120 against an outer width of 100 is refused.
bool Placed(const HtmBlockEntry& e) {
  if (Unset(e.placed) || e.placed.right == kHtmNone || e.placed.bottom == kHtmNone) return false;
  return int64_t(e.placed.right) - e.placed.left == int64_t(e.outer.right) - e.outer.left &&
         int64_t(e.placed.bottom) - e.placed.top == int64_t(e.outer.bottom) - e.outer.top;
}
// Clamps to strictly between -kHtmNone and kHtmNone, so a computed coordinate can't turn into the
// unset mark.
int32_t Sat(int64_t v) { return int32_t(std::clamp<int64_t>(v, -int64_t(kHtmNone) + 1, int64_t(kHtmNone) - 1)); }
HtmRect Offset(const HtmRect& r, int32_t dx, int32_t dy) {
  // An unset side stays unset instead of becoming an ordinary coordinate.
  auto add = [](int32_t v, int32_t d) { return v == kHtmNone ? kHtmNone : Sat(int64_t(v) + d); };
  return {add(r.left, dx), add(r.top, dy), add(r.right, dx), add(r.bottom, dy)};
}

// Takes a non-null string. Empty input and a failed conversion both give an empty string, which
// FindStyleByName answers with 0.
std::u16string Wide(const char* sjis) {
  std::u16string w(std::strlen(sjis) + 1, u'\0');
  int n = sjis[0] ? SunSjisToWide(sjis, int(std::strlen(sjis)), reinterpret_cast<WCHAR*>(w.data()), int(w.size()), 0) : 0;
  w.resize(size_t(std::max(0, n)));
  return w;
}

}  // namespace

const HtmOutsideCalls& HtmOutside() {
  // Filled once, on the first call; a library that fails to load then is not tried again. The
  // libraries are not freed here, so the stored pointers stay usable.
  static const HtmOutsideCalls calls = [] {
    HtmOutsideCalls c{};
    HMODULE text = LoadLibraryA("textkit.dll"), paint = LoadLibraryA("paintkit.dll");
    Bind(text, 10, &c.textSetup);
    Bind(text, 2, &c.textCreate);
    Bind(text, 3, &c.textRelease);
    Bind(text, 8, &c.textDefaultFont);
    Bind(text, 17, &c.textOutputKind);
    Bind(text, 11, &c.textEnumFonts);
    Bind(paint, 1, &c.paintCreate);
    Bind(paint, 6, &c.paintDestroy);
    Bind(paint, 103, &c.paintCurrentFont);
    Bind(paint, 144, &c.paintBind);
    Bind(paint, 17, &c.paintSetMapping);
    Bind(paint, 24, &c.paintDeviceToLayout);
    Bind(paint, 160, &c.paintScalePage);
    return c;
  }();
  return calls;
}

// ---- styles and the base font

static_assert(offsetof(HtmStyleRecord, flags) == sizeof(PKFontDesc), "a style record begins with the description");

// Every record takes part in the face lookup; proportional faces (pitch bits not 1, fixed)
// also ask for the text library's widths; fixed-pitch ones keep the half and full em of their cells.
static BYTE StyleFlagsFor(const LOGFONTW& f) { return BYTE(1 | ((f.lfPitchAndFamily & 3) == 1 ? 0 : 2)); }

bool CHtmBlockStore::DefaultStyleRecord(HtmStyleRecord* out) {
  // Cleared first because the description covers only the start of the record; the flag bytes
  // after it would otherwise be undefined.
  std::memset(static_cast<void*>(out), 0, sizeof *out);
  const HtmOutsideCalls& c = HtmOutside();
  PKCTX ctx = c.paintCreate ? c.paintCreate(0) : nullptr;
  PKFontDesc* desc = nullptr;
  bool got = ctx && c.paintCurrentFont && c.paintCurrentFont(ctx, &desc) && desc;
  // Copied out before the context that supplied the description is destroyed below.
  if (got) std::memcpy(static_cast<void*>(out), desc, sizeof(PKFontDesc));
  if (ctx && c.paintDestroy) c.paintDestroy(ctx);
  if (!got) {
    // The stored copy of paintkit's default.
    out->font.lfHeight = -353;
    out->font.lfWeight = FW_NORMAL;
    out->font.lfCharSet = SHIFTJIS_CHARSET;
    // Variable pitch, so StyleFlagsFor gives 1 | 2 = 3 for this record; a fixed pitch of 1 would
    // give 1.
    out->font.lfPitchAndFamily = 2;
    const char16_t face[] = u"ＭＳ Ｐゴシック";
    std::memcpy(out->font.lfFaceName, face, sizeof face);
    out->pointSize = 100;
  }
  // Comes after both branches, since the flags depend on the pitch of whichever font was chosen.
  out->flags[0] = StyleFlagsFor(out->font);
  return true;
}

// Missing library calls are found before Reset, so in that case the present styles stay as they
// were. Records are known elsewhere by their index, which makes the order of insertion matter.
bool CHtmBlockStore::FillStyles() {
  const HtmOutsideCalls& c = HtmOutside();
  if (!c.textDefaultFont || !c.textOutputKind || !c.textEnumFonts) return false;
  LOGFONTW textDefault{};
  DWORD points = 0;
  if (!c.textDefaultFont(nullptr, &textDefault, &points)) return false;
  c.textOutputKind(1);
  HtmFlatStore& styles = flat_[kStyles];
  if (!styles.Reset()) return false;
  HtmStyleRecord rec;
  DefaultStyleRecord(&rec);
  // Index 0 must be the default record: FindStyleByName returns 0 for no match, and a character
  // style of 0 means no face of its own.
  if (!styles.Insert(0, 1, &rec)) return false;
  TKFONTDESC page[32];
  // Reads pages of 32 until a short one. With 70 fonts the calls start at 0, 32 and 64 and the
  // last returns 6; with exactly 64 a third call returns nothing and ends the loop.
  for (DWORD first = 0;; first += 32) {
    int got = c.textEnumFonts(TK_ENUM_ALL, first, 32, page);
    if (got <= 0) break;
    for (int i = 0; i < got && i < 32; ++i) {
      std::memset(static_cast<void*>(&rec), 0, sizeof rec);
      rec.font = page[i].font;
      rec.pointSize = page[i].pointSize;
      rec.flags[0] = StyleFlagsFor(rec.font);
      // Appending at Count() puts the fonts after the default record in enumeration order, so 70
      // fonts take indexes 1 to 70.
      if (!styles.Insert(styles.Count(), 1, &rec)) return false;
    }
    if (got < 32) break;
  }
  styleWindow_.clear();
  // An index into the list just rebuilt, so it has to be looked up again after every refill; 0
  // when the face is not there.
  timesIndex_ = FindStyleByName(u"Times New Roman");
  return true;
}

// Returns the index of the first record whose face matches, ignoring case. 0 means no match, an
// empty name or a match on the default record, and callers can't tell these apart.
DWORD CHtmBlockStore::FindStyleByName(const char16_t* face, bool markedOnly) {
  if (!face || !face[0]) return 0;
  DWORD count = flat_[kStyles].Count();
  HtmStyleRecord page[16];
  for (DWORD first = 0; first < count; first += 16) {
    DWORD got = flat_[kStyles].Read(first, 16, page);
    if (got == 0) break;
    for (DWORD i = 0; i < got; ++i) {
      if (markedOnly && !(page[i].flags[0] & 1)) continue;
      // One character longer than the face field, so a name that fills the field is still
      // terminated.
      WCHAR name[LF_FACESIZE + 1] = {};
      std::memcpy(name, page[i].font.lfFaceName, sizeof page[i].font.lfFaceName);
      if (SunWideCompareNoCase(name, reinterpret_cast<const WCHAR*>(face)) == 0) return first + i;
    }
  }
  return 0;
}

void CHtmBlockStore::SetBaseFontHeight(int32_t base) {
  const int32_t b = base;
  // Multiplies before dividing, and the division truncates: a base of 100 gives 60, 60, 80, 100,
  // 133, 166, 200 and 300. The fourth entry is the base itself.
  const int32_t table[8] = {3 * b / 5, 3 * b / 5, 4 * b / 5, b, 4 * b / 3, 5 * b / 3, 2 * b, 3 * b};
  std::memcpy(fontHeights_, table, sizeof table);
}

void CHtmBlockStore::RebuildDefaults() {
  // Adding half the divisor rounds to nearest: size 100 gives (650200 + 921) / 1843 = 353, the
  // height used in the stored default record. Sizes up to 1000 stay far inside 32 bits.
  baseHeight_ = (baseSize_ * 6502 + 1843 / 2) / 1843;
  SetBaseFontHeight(baseHeight_);
  int32_t a = int32_t(FindStyleByName(Wide(faces_[0]).c_str()));
  int32_t b = int32_t(FindStyleByName(Wide(faces_[1]).c_str()));
  std::u16string fixedName = Wide(faces_[2]);
  // Searches unmarked records too; the test below then accepts the result only if it is marked and
  // is not the default record, and otherwise looks up the fallback face.
  int32_t fixed = int32_t(FindStyleByName(fixedName.c_str(), false));
  const HtmStyleRecord* rec = GetStyleRecord(DWORD(fixed));
  if (!rec || !(rec->flags[0] & 1) || fixed == 0) fixed = int32_t(FindStyleByName(u"ＭＳ ゴシック"));
  // Two style indexes packed in one value, the first face in the low 16 bits. With a = 3 and b = 5
  // entry 0 is 0x00050003 and entry 1, the swapped pair, is 0x00030005. ResetBlockSettings unpacks
  // them the same way.
  defaultFaces_[0] = (a & 0xffff) | (b << 16);
  defaultFaces_[1] = (b & 0xffff) | (a << 16);
  defaultFaces_[2] = (fixed & 0xffff) | (fixed << 16);
  // Fixed-pitch text is set in the fixed face whatever its class.
  fixedFonts_[0] = fixedFonts_[1] = uint16_t(fixed);
}

bool CHtmBlockStore::SetBaseFont(int32_t size, const char* face1, const char* face2, const char* fixedFace) {
  if (!open_ || !face1 || !face2 || !fixedFace) return false;
  // Clamped before the comparison, so asking for 20 when the size is already 50 counts as no
  // change.
  size = std::clamp(size, 50, 1000);
  const char* given[3] = {face1, face2, fixedFace};
  bool same = size == baseSize_;
  for (int i = 0; i < 3; ++i) same = same && std::strncmp(given[i], faces_[i], kFaceBytes) == 0;
  // Leaves early because the work below walks every block under the root.
  if (same) return true;
  baseSize_ = size;
  for (int i = 0; i < 3; ++i) {
    std::strncpy(faces_[i], given[i], kFaceBytes - 1);
    // strncpy writes no terminator when the name fills the space it is given.
    faces_[i][kFaceBytes - 1] = 0;
  }
  // Has to precede the walk below, which gives each block the default settings and must find the
  // new ones.
  RebuildDefaults();
  defaultAttr_.size = baseHeight_;
  HCURSOR wait = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  bool ok = DeleteBlockTree(root_);
  SetCursor(wait);
  return ok;
}

bool CHtmBlockStore::SetRootMargins(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  HtmBlockEntry e;
  if (!ReadBlockEntry(root_, &e)) return false;
  HtmRect m = e.margins;
  // Zero or a negative value keeps the stored margin, so a margin can't be set to 0 by this call.
  if (left > 0) m.left = left;
  if (top > 0) m.top = top;
  if (right > 0) m.right = right;
  if (bottom > 0) m.bottom = bottom;
  HCURSOR wait = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  bool ok = UpdateBlockRect(root_, e.outer, m) && Relayout(root_, kHtmRelayoutLines);
  SetCursor(wait);
  return ok;
}

void CHtmBlockStore::AddChangedArea(const HtmRect& r) {
  // All four sides must be set, since one unset side taken into the union would stretch the
  // changed area out to the mark.
  if (Unset(r) || r.right == kHtmNone || r.bottom == kHtmNone) return;
  UnionInto(&changed_, r);
}

// ---- tree walks

// Without a handler of its own the store runs its flow layout.
bool CHtmBlockStore::Relayout(int32_t id, HtmRelayout why) {
  // An installed handler replaces the flow layout entirely; DefaultRelayout is not run as well.
  return layout_ ? layout_(*this, id, why) : DefaultRelayout(id, why);
}

bool CHtmBlockStore::ResetBlockSettings(int32_t id) {
  HtmBlockState st;
  if (!ReadBlockState(id, &st)) return false;
  HtmBlockState def;
  DefaultState(&def);
  // Kept before the defaults overwrite it, because the pass over the characters needs the old pair
  // of faces.
  const int32_t old = st.faces[0];
  st.lineFeed = def.lineFeed;
  st.lineSpacing = def.lineSpacing;
  st.columnGap = def.columnGap;
  std::memcpy(st.faces, def.faces, sizeof st.faces);
  if (!WriteBlockState(id, st)) return false;
  // Characters that took the block's old default faces take the new ones again.
  const uint16_t lo = uint16_t(old & 0xffff), hi = uint16_t(uint32_t(old) >> 16);
  // Style 0 already means no face of its own, so with both old faces 0 there is nothing to
  // convert.
  if (lo == 0 && hi == 0) return true;
  // Done before Count is taken, so that the pass covers whatever the flush adds.
  if (id == cur_ && id == root_ && !FlushAppendBuffer()) return false;
  CHtmPagedStore& attrs = paged_[kAttrs];
  uint32_t page[256];
  const DWORD count = attrs.Count(id);
  for (DWORD first = 0; first < count; first += 256) {
    DWORD got = attrs.Read(id, first, 256, page);
    if (got == 0) return false;
    bool changed = false;
    for (DWORD i = 0; i < got; ++i) {
      HtmCharAttr a = attrTable_.At(page[i]);
      // With old faces 3 and 5, a character of style 5 goes back to 0 and follows the block's new
      // faces, while one of style 7 was set on purpose and stays.
      if (a.style != 0 && (a.style == lo || a.style == hi)) {
        a.style = 0;
        // The page holds indexes into a shared table. The altered copy is interned and only this
        // character's index changes, so others using the old entry keep it.
        if (!attrTable_.Intern(a, &page[i])) return false;
        changed = true;
      }
    }
    if (!changed) continue;
    if (!attrs.Overwrite(id, first, got, page)) return false;
    if (id == cur_) NoteChange(kAttrs, kHtmChangeOverwrite, first, got);
  }
  return true;
}

// Puts the block's children and then its objects on the walk's stack, first on top. Both
// lists are read whole before the walk goes on.
bool CHtmBlockStore::PushDescendants(int32_t b, std::vector<int32_t>* pending) {
  const DWORD children = paged_[kChildren].Count(b), objects = paged_[kObjects].Count(b);
  std::vector<int32_t> kids(children);
  std::vector<HtmObjectEntry> objs(objects);
  if (paged_[kChildren].Read(b, 0, children, kids.data()) != children) return false;
  if (paged_[kObjects].Read(b, 0, objects, objs.data()) != objects) return false;
  // Pushed last to first, and objects before children: children 4, 5 and object 9 are pushed as 9,
  // 5, 4 and visited as 4, 5, 9.
  for (DWORD i = objects; i-- > 0;) pending->push_back(objs[i].block);
  for (DWORD i = children; i-- > 0;) pending->push_back(kids[i]);
  return true;
}

bool CHtmBlockStore::WalkSubtree(int32_t id, const std::function<bool(int32_t)>& visit) {
  // Depth first with a stack of its own: a page can nest as deep as it has blocks.
  std::vector<int32_t> pending;
  try {
    pending.push_back(id);
    while (!pending.empty()) {
      int32_t b = pending.back();
      pending.pop_back();
      // The visit comes before the descendants are listed, so whatever it writes to a block is in
      // place when its children are visited; RepositionSubtree depends on this. A false result
      // ends the whole walk, leaving earlier blocks changed.
      if (!visit(b) || !PushDescendants(b, &pending)) return false;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Removes no blocks: it puts the settings of the block and all its descendants back to the
// defaults, and fails for an unknown id.
bool CHtmBlockStore::DeleteBlockTree(int32_t id) {
  return table_.At(id) && WalkSubtree(id, [this](int32_t b) { return ResetBlockSettings(b); });
}

// The placed rectangle and clip of a block from its parent's placed entry and state.
bool CHtmBlockStore::PlaceFromParent(int32_t parentId, const HtmBlockEntry& parent, HtmBlockEntry* e) {
  HtmBlockState pst;
  if (!ReadBlockState(parentId, &pst)) return false;
  // The root, and a parent not placed yet, are measured from their outer rectangle.
  HtmRect base = (parentId == root_ || Unset(parent.placed)) ? parent.outer : parent.placed;
  if (e->kind == 0) {
    e->placed = Offset(e->outer, base.left, base.top);
  } else {
    // Through the anchoring block's coordinate conversion, as selecting it would do.
    HtmRect in{Sat(int64_t(base.left) + parent.margins.left), Sat(int64_t(base.top) + parent.margins.top),
               base.right == kHtmNone ? kHtmNone : Sat(int64_t(base.right) - parent.margins.right),
               base.bottom == kHtmNone ? kHtmNone : Sat(int64_t(base.bottom) - parent.margins.bottom)};
    const HtmRect& r = e->outer;
    if (pst.vertical == 1) {
      // Vertical writing turns the axes: distances down the block run leftwards from the right
      // edge. With in.right 1000, in.top 50 and r {10, 20, 110, 60} the result is {940, 60, 980,
      // 160}, so 100 by 40 becomes 40 by 100.
      e->placed = {Sat(int64_t(in.right) - r.bottom), Sat(int64_t(in.top) + r.left), Sat(int64_t(in.right) - r.top),
                   Sat(int64_t(in.top) + r.right)};
    } else {
      e->placed = Offset(r, in.left, in.top);
    }
  }
  const bool ownClip = (e->flags & kHtmBlockClipped) && !(e->ownClip.left == kHtmNone) &&
                       e->ownClip.right > e->ownClip.left && e->ownClip.bottom > e->ownClip.top;
  // The block's own clip is relative to the block, so placed must already be computed here.
  const HtmRect own = ownClip ? Offset(e->ownClip, e->placed.left, e->placed.top) : HtmUnsetRect();
  if (parent.flags & kHtmBlockClipped) {
    e->flags |= kHtmBlockClipped;
    if (!ownClip) {
      // A clipped parent hands its clip down to a block that has no usable one.
      e->clip = parent.clip;
    } else if (parent.clip.left == kHtmNone) {
      e->clip = HtmUnsetRect();
    } else {
      // Intersects the two: own {0, 0, 100, 100} with parent {50, 20, 200, 80} leaves {50, 20,
      // 100, 80}. An empty result is stored as unset with the clipped flag still on, and
      // descendants then inherit it through the branches above.
      HtmRect c{std::max(own.left, parent.clip.left), std::max(own.top, parent.clip.top),
                std::min(own.right, parent.clip.right), std::min(own.bottom, parent.clip.bottom)};
      e->clip = (c.left < c.right && c.top < c.bottom) ? c : HtmUnsetRect();
    }
  } else if (e->flags & kHtmBlockClipped) {
    e->clip = ownClip ? own : HtmUnsetRect();
  }
  if ((e->flags & kHtmBlockLayer) && (e->flags & kHtmBlockClipped) && e->clip.left != kHtmNone) {
    e->clip.left = Sat(int64_t(e->clip.left) + e->margins.left);
    e->clip.top = Sat(int64_t(e->clip.top) + e->margins.top);
    e->clip.right = Sat(int64_t(e->clip.right) - e->margins.right);
    e->clip.bottom = Sat(int64_t(e->clip.bottom) - e->margins.bottom);
    if (e->clip.left >= e->clip.right || e->clip.top >= e->clip.bottom) e->clip = HtmUnsetRect();
  }
  return true;
}

bool CHtmBlockStore::RepositionSubtree(int32_t id, int32_t parentId, const HtmBlockEntry& parentEntry) {
  if (!table_.At(id) || !table_.At(parentId) || id == root_) return false;
  // The given parent entry stands for the stored one.
  return WalkSubtree(id, [&](int32_t b) {
    HtmBlockEntry e, parent;
    if (!ReadBlockEntry(b, &e) || b == root_) return false;
    const int32_t from = b == id ? parentId : e.parent;
    // Only the top block uses the entry passed in; deeper blocks read their parent's stored entry,
    // which this walk has already updated.
    if (b == id) {
      parent = parentEntry;
    } else if (!ReadBlockEntry(from, &parent)) {
      return false;
    }
    HtmBlockEntry was = e;
    if (!PlaceFromParent(from, parent, &e)) return false;
    // Reported for inline blocks even when nothing moved, while the entry itself is written only
    // if its rectangles or flags changed.
    if (e.flags & kHtmBlockInline) AddObjectRect(e.placed);
    bool same = SameRect(e.placed, was.placed) && SameRect(e.clip, was.clip) && e.flags == was.flags;
    return same || WriteBlockEntry(b, e);
  });
}

bool CHtmBlockStore::RepositionInRoot(int32_t id) {
  // With another block selected this does nothing and still reports success.
  if (cur_ != root_ || root_ == kHtmNone) return true;
  HtmBlockEntry root;
  if (!ReadBlockEntry(root_, &root)) return false;
  bool ok = RepositionSubtree(id, root_, root);
  // SelectBlock stands first so that the root is selected again even when the repositioning
  // failed.
  return SelectBlock(root_) && ok;
}

bool CHtmBlockStore::UpdateBlockRect(int32_t id, const HtmRect& outer, const HtmRect& margins) {
  HtmBlockEntry e;
  if (!ReadBlockEntry(id, &e)) return false;
  if (SameRect(e.outer, outer) && SameRect(e.margins, margins)) return true;
  Deselect();
  // Records the old position before the entry is overwritten. The placed rectangle itself is kept
  // here, whereas ResizeBlock unsets it.
  if (id != root_ && Placed(e)) AddChangedArea(e.placed);
  e.outer = outer;
  e.margins = margins;
  return WriteBlockEntry(id, e);
}

bool CHtmBlockStore::ResizeBlock(int32_t id, const HtmRect& outer, const HtmRect& margins, bool reposition) {
  HtmBlockEntry e;
  if (!ReadBlockEntry(id, &e)) return false;
  // Changes under 10 units on every side are dropped, not stored, and cause no new layout; a child
  // of the root can still be repositioned.
  if (HtmRectNear(e.outer, outer) && HtmRectNear(e.margins, margins)) {
    if (reposition && e.parent == root_ && id != root_) {
      HtmBlockEntry root;
      return ReadBlockEntry(root_, &root) && RepositionSubtree(id, root_, root);
    }
    return true;
  }
  HtmBlockState st;
  if (!ReadBlockState(id, &st)) return false;
  Deselect();
  if (id != root_ && Placed(e)) AddChangedArea(e.placed);
  e.outer = outer;
  e.margins = margins;
  // The old place no longer fits the new size; it stays unset until PlaceFromParent computes it
  // again, below for inline blocks or through RepositionSubtree.
  e.placed = HtmUnsetRect();
  if ((e.flags & kHtmBlockInline) && e.kind == 0 && id != root_) {
    HtmBlockEntry parent;
    if (!ReadBlockEntry(e.parent, &parent) || !PlaceFromParent(e.parent, parent, &e)) return false;
  }
  if (!WriteBlockEntry(id, e) || !SelectBlock(id)) return false;
  if (!Relayout(id, st.flowMode == 1 ? kHtmRelayoutGrid : kHtmRelayoutLines)) return false;
  if (reposition && id != root_) {
    HtmBlockEntry parent;
    // The parent is read only after the layout has run, so the placement uses its entry as it
    // stands then.
    if (!ReadBlockEntry(e.parent, &parent) || !RepositionSubtree(id, e.parent, parent)) return false;
  }
  return true;
}

bool CHtmBlockStore::SetBlockSettings(int32_t id, const HtmBlockState& in) {
  HtmBlockState st;
  HtmBlockEntry e;
  if (!ReadBlockEntry(id, &e) || !ReadBlockState(id, &st)) return false;
  const int32_t oldFaces = st.faces[0];
  // Items 4 to 11: from the vertical flag to the option byte.
  st.vertical = in.vertical;
  st.lineFeed = in.lineFeed;
  st.charSpacing = in.charSpacing;
  st.lineSpacing = in.lineSpacing;
  st.textRef = in.textRef;
  st.columns = in.columns;
  st.columnGap = in.columnGap;
  st.flowMode = in.flowMode;
  st.gridSize = in.gridSize;
  st.charsPerLine = in.charsPerLine;
  st.linesPerColumn = in.linesPerColumn;
  std::memcpy(st.faces, in.faces, sizeof st.faces);
  st.options = in.options;
  if (!WriteBlockState(id, st)) return false;
  // A selected block has its inner rectangles recomputed for a changed writing direction.
  if (id == cur_ && !LoadBlock(id, e)) return false;
  // The cells take the new settings; with new faces, cells of the old ones take the new ones.
  const bool newFaces = oldFaces != st.faces[0];
  // The selection must succeed first, because curState_.textLength is evaluated after it and has
  // to belong to this block.
  if (!SelectBlock(id) || !ReapplyAttributes(1, DWORD(curState_.textLength), newFaces, uint16_t(uint32_t(oldFaces) & 0xffff),
                                             uint16_t(uint32_t(oldFaces) >> 16)))
    return false;
  if (!Relayout(id, kHtmRelayoutLines)) return false;
  // Columns and then placement build on the line layout above, and the first failure stops the
  // sequence.
  if ((e.value[1] == 1 || e.value[1] == 2) && !Relayout(id, kHtmRelayoutColumns)) return false;
  if (st.flowMode != 0 && !Relayout(id, kHtmRelayoutPlace)) return false;
  return true;
}

// ---- search cursor

void CHtmBlockStore::RestartSearch(bool clear) {
  // Clearing also sets the mode to 0, so the test below fails, the root is not selected and the
  // searchable end is 0.
  if (clear) std::memset(static_cast<void*>(&search_), 0, sizeof search_);
  search_.current.level = 1;
  search_.current.block = root_;
  int32_t end = 0;
  HtmBlockState st;
  if (search_.mode != 0 && root_ != kHtmNone && SelectBlock(root_) && ReadBlockState(root_, &st))
    end = (st.options & 2) ? 1 : st.textLength;
  search_.current.searchableEnd = end;
  // Called once level, block and end are all filled in, so that the position kept is the complete
  // new start.
  search_.KeepPosition();
  search_.found[0] = search_.found[1] = search_.found[2] = kHtmNone;
}
