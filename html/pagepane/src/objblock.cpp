// Object blocks, paragraph records and named anchors.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "blockcalls.h"
#include "layoutwork.h"
#include "pagepane/htmformctrl.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmlayer.h"
#include "pagepane/htmlayout.h"
#include "pagepane/htmmarquee.h"
#include "pagepane/htmobject.h"
#include "pagepane/htmtable.h"
#include "sundries32/sundries32.h"

namespace {

// Codes 10 to 15 all end a paragraph. That includes the 11 written by InsertClearItem, so a key
// inserted after a clear item goes to a new paragraph.
bool IsBreak(HtmTextUnit c) { return c >= 10 && c <= 15; }

// The result stops one short of either 32-bit limit: 3000000000 becomes 2147483646. Sums and
// products are formed in 64 bits first and narrowed here.
int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN + 1, INT32_MAX - 1)); }

// Saturates instead of wrapping, so 40000 is stored as 32767. A negative value keeps its bit
// pattern and is read back through int16_t, as SetParagraphIndents does with its last value.
HtmTextUnit Unit16(int32_t v) { return HtmTextUnit(int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX))); }

// The length of a key's framing-less form (key, key length, values) by key.
DWORD KeyLength(HtmTextUnit key) {
  // The length counts the key unit and the length unit as well as the values: one value gives 3,
  // six values give 8. Zero marks an unknown key and makes InsertParagraphKey reject the whole
  // record.
  switch (key) {
    case 1: return 3;
    case 2: return 8;
    case 4: return 4;
    case 8: return 3;
    default: return 0;
  }
}

// A side without the derived rule: its value, the default for none, or a share of the room.
int32_t PlainSide(const HtmImageSide& s, int32_t reference, int32_t none) {
  // The test for -1 precedes the unit, so an absent side takes the default whatever its unit says.
  if (s.value == -1) return none;
  // Only the low half of the unit selects the rule; HtmObjectSizeFromSpec tests the high half by
  // itself.
  const uint32_t kind = s.unit & 0xFFFF;
  if (kind == 0 || kind == 3) return s.value;
  // The value is a percentage of the reference: 50 against 640 gives 320. The product is formed in
  // 64 bits so that a huge percentage is clamped rather than overflowing.
  return Clamp32(int64_t(reference) * s.value / 100);
}

bool Derived(const HtmImageSide& s) { return s.Source() == kHtmSizeOtherPercent; }

}  // namespace

// ---- sizes

void HtmEmbedAlignKinds(int align, int* kind, int* value) {
  // An alignment not listed below keeps 2 and 1, which places the object in the line rather than
  // as a float.
  int k = 2, v = 1;
  switch (align) {
    case 2: v = 2; break;          // top
    case 3: case 7: v = 0; break;  // middle, center
    case 5: k = 1; v = 1; break;   // left: a float
    case 6: k = 1; v = 2; break;   // right
    default: break;
  }
  *kind = k;
  *value = v;
}

int HtmObjectSizeFromSpec(const HtmImageSide& width, const HtmImageSide& height, int32_t naturalWidth,
                          int32_t naturalHeight, SIZE reference, SIZE* out) {
  // A derived side follows the other side's rule; the other side is taken plainly, so two derived
  // sides cannot chase each other. Without the natural counterpart a derived side keeps its own
  // value (the default for none).
  int32_t w = PlainSide(width, reference.cx, kHtmPlaceholderWidth);
  int32_t h = PlainSide(height, reference.cy, kHtmPlaceholderHeight);
  if (Derived(width) && !Derived(height)) {
    // The natural proportions are kept: a 200 by 100 original with a height of 50 gets width 200 *
    // 50 / 100 = 100. The zero test guards the division.
    if (naturalHeight != 0) w = Clamp32(int64_t(naturalWidth) * h / naturalHeight);
  } else if (Derived(height) && !Derived(width)) {
    if (naturalWidth != 0) h = Clamp32(int64_t(naturalHeight) * w / naturalWidth);
  }
  out->cx = w;
  out->cy = h;
  // The result is 1 only when both units have something in their high half. The size is written in
  // either case.
  return (width.unit >> 16) != 0 && (height.unit >> 16) != 0 ? 1 : 0;
}

// ---- shared items and faces

void LoadBitmapItem(CHtmBitmapItem* item) {
  if (!item) return;
  // A bitmap already present is kept, so a repeated call only reads its size again.
  if (item->resourceId && !item->bitmap)
    item->bitmap = LoadBitmapA(CRURUrizareCtrl::ResourceModule(), MAKEINTRESOURCEA(item->resourceId));
  if (!item->bitmap) return;
  BITMAP bm{};
  // When the handle cannot be described, width and height keep their earlier values.
  if (GetObjectA(item->bitmap, sizeof bm, &bm)) {
    item->width = bm.bmWidth;
    item->height = bm.bmHeight;
  }
}

// One item per resource id is shared by the whole process. The lock covers lookup, creation and
// loading, and the returned reference stays valid after it is released because a std::map does not
// move its elements.
CHtmBitmapItem& HtmResourceBitmapItem(int id) {
  static std::mutex lock;
  static std::map<int, CHtmBitmapItem> items;
  std::lock_guard<std::mutex> hold(lock);
  CHtmBitmapItem& item = items[id];
  item.resourceId = id;
  // A failed load leaves the bitmap null, so the next request for the same id tries again.
  if (!item.bitmap) LoadBitmapItem(&item);
  return item;
}

// The broken-picture icon: the text beside it starts past it.
CHtmBitmapItem& HtmAltTextIcon() { return HtmResourceBitmapItem(242); }

// Takes the names of a comma-separated list in order, so the earliest installed one wins. The
// output is cleared first and stays empty whenever the result is false.
bool FirstInstalledFace(const char* list, std::string* face) {
  face->clear();
  if (!list || !*list) return false;
  const HtmOutsideCalls& c = HtmOutside();
  if (!c.textEnumFonts) return false;
  const int count = c.textEnumFonts(TK_ENUM_ALL, 0, 0, nullptr);
  if (count <= 0) return false;
  std::unique_ptr<TKFONTDESC[]> fonts(new (std::nothrow) TKFONTDESC[size_t(count)]);
  if (!fonts) return false;
  // The list is asked for twice, first for the count and then for the entries. Taking the smaller
  // number keeps the search inside the array if the second call reports more.
  const int got = std::min(count, c.textEnumFonts(TK_ENUM_ALL, 0, DWORD(count), fonts.get()));
  for (const char* p = list; *p;) {
    const char* comma = std::strchr(p, ',');
    const size_t n = comma ? size_t(comma - p) : std::strlen(p);
    // This limit is in bytes, before conversion. A double-byte character takes two bytes but one
    // wide unit, hence twice LF_FACESIZE; empty names between commas are skipped.
    if (n > 0 && n < LF_FACESIZE * 2) {
      WCHAR wide[LF_FACESIZE * 2];
      const int units = SunSjisToWide(p, int(n), wide, LF_FACESIZE * 2, 0);
      for (int i = 0; units > 0 && units < LF_FACESIZE && i < got; ++i) {
        const WCHAR* name = fonts[size_t(i)].font.lfFaceName;
        // The zero after the matched units makes this a whole-name match, so a longer face with
        // the same beginning is refused. Keeping units below LF_FACESIZE holds that index inside
        // lfFaceName.
        if (std::equal(wide, wide + units, name) && name[units] == 0) {
          // The caller gets the name in the list's own bytes, not the converted form.
          face->assign(p, n);
          return true;
        }
      }
    }
    if (!comma) break;
    p = comma + 1;
  }
  return false;
}

bool ResizeObjectBlock(CHtmBlockStore& store, int32_t block, SIZE size) {
  return store.ResizeBlock(block, {0, 0, size.cx, size.cy}, {0, 0, 0, 0}, true);
}

// ---- placement

SIZE CHtmObjectBlocks::Room(int32_t container) {
  // Gives the container's inner size in pixels, the reference for percentage sizes. An unreadable
  // container counts as having no room.
  HtmBlockState st;
  if (!store_.ReadBlockState(container, &st)) return {0, 0};
  const int32_t px = std::max(1, store_.OnePixelX());
  auto extent = [](int32_t a, int32_t b) -> int64_t {
    // An edge still unset, or a pair in the wrong order, yields 0, and a percentage of that side
    // then comes out as 0 too.
    return a == kHtmNone || b == kHtmNone ? 0 : std::max<int64_t>(0, int64_t(b) - a);
  };
  return {LONG(extent(st.innerBlock.left, st.innerBlock.right) / px), LONG(extent(st.innerBlock.top, st.innerBlock.bottom) / px)};
}

int32_t CHtmObjectBlocks::ToUnits(int64_t pixels) {
  // Negative lengths become 0 and large ones stop at 16777216 units, which leaves headroom for
  // adding margins. At 15 units to a pixel, 100 pixels give 1500.
  return int32_t(std::clamp<int64_t>(pixels * std::max(1, store_.OnePixelX()), 0, 1 << 24));
}

// Creates the object's block and ties it to the text by a single cell in the container. The caller
// fills in kind, value and extents beforehand; on failure the id may still name a block that was
// created.
HtmPlacement CHtmObjectBlocks::Anchor(HtmBlockEntry& e, CHtmNode* node, int32_t container, int32_t* id) {
  // The text waiting in the open block's buffer comes first: the object anchors at its end.
  if (!store_.SelectBlock(container) || !store_.FlushAppendBuffer()) return kHtmPlaceFailed;
  e.parent = container;
  e.flags |= kHtmBlockInline;
  e.visibility = 1;
  e.node = node;
  // This must be read after the flush above, since the buffered text lengthens the block.
  e.anchorPos = store_.CurrentState().textLength;
  *id = store_.NewBlock(e, nullptr);
  // Recorded before the checks below, so a block whose cell could not be added is still known.
  last_ = *id;
  // The cell belongs in the container's text, so the container is made current again after the new
  // block is created.
  if (*id == kHtmNone || !store_.SelectBlock(container)) return kHtmPlaceFailed;
  HtmCharAttr a;
  HtmRunAttrInit(&a);
  // The cell's size field carries the block id; this is how the one text position leads to its
  // block.
  a.size = *id;
  auto* element = dynamic_cast<CHtmElement*>(node);
  // An image with a client-side map leads somewhere through its map, with or without anchor.
  if (element && (element->GetLink() || node->m_nKind == HTM_KIND_MAP_IMAGE)) a.link = node;
  // A layer outside the line is placed from its cell when the cell's line is laid out.
  const HtmTextUnit cell = e.kind == 1 ? 6 : e.kind == 0 && (e.flags & kHtmBlockLayer) ? 5 : 7;
  // The cell code tells the cases apart: 6 for a float, 5 for a layer with kind 0, 7 for whatever
  // stands in the line.
  return store_.AddNodeToBlock(node, container, 1, &cell, &a) ? kHtmPlaced : kHtmPlaceFailed;
}

void CHtmObjectBlocks::ImageExtent(CHtmImageElement* image, int32_t container, HtmRect* outer, HtmRect* margins) {
  // Space and border are added before the cut at zero, so a space of -5 with a border of 2 gives
  // no margin.
  int64_t mh = std::max<int64_t>(0, int64_t(image->m_nHSpace) + image->m_nBorder);
  int64_t mv = std::max<int64_t>(0, int64_t(image->m_nVSpace) + image->m_nBorder);
  if (mh || mv) {
    mh = ToUnits(mh);
    mv = ToUnits(mv);
  }
  SIZE size{0, 0};
  image->ObjectSizeFromSpec(&size, Room(container));
  // The outer box holds the margin on both sides. At 15 units to a pixel, a width of 100 with
  // space 4 and border 1 gives 1500 + 2 * 75 = 1650.
  const int64_t w = ToUnits(std::max<LONG>(0, size.cx)), h = ToUnits(std::max<LONG>(0, size.cy));
  *outer = {0, 0, Clamp32(w + 2 * mh), Clamp32(h + 2 * mv)};
  *margins = {int32_t(mh), int32_t(mv), int32_t(mh), int32_t(mv)};
  // A vertical container's axes are exchanged: the picture stands upright on the page.
  *outer = store_.ToBlockRect(container, *outer);
  *margins = store_.ToBlockRect(container, *margins);
}

HtmPlacement CHtmObjectBlocks::PositionImage(CHtmImageElement* image, int32_t container) {
  if (!image) return kHtmPlaceFailed;
  int first = 2, value = 1;
  HtmBlockAlignCodes(int(image->m_nAlign), &first, &value);
  HtmBlockEntry e;
  HtmBlockEntryInit(&e);
  e.kind = first == 1 ? 1 : 2;
  e.value[0] = value;
  if (e.kind == 1 && value == 1) e.hanging = Clamp32(int64_t(image->GetBits0to7()) * 4);
  ImageExtent(image, container, &e.outer, &e.margins);
  int32_t id = kHtmNone;
  const HtmPlacement r = Anchor(e, image, container, &id);
  // The image learns its block even if adding the cell failed, because the block exists by then.
  if (id != kHtmNone) image->m_nBlock = id;
  // The alternative text goes into the image's own block, so it has to wait until that block has
  // been created.
  if (r == kHtmPlaced && !image->m_strAlt.empty()) ShowAltText(image, id);
  return r;
}

HtmPlacement CHtmObjectBlocks::PositionEmbed(CHtmEmbedElement* element, int32_t container) {
  if (!element) return kHtmPlaceFailed;
  // The plugin is prepared before the alignment, spaces and size are read from the element.
  element->PreparePlugin();
  HtmBlockEntry e;
  HtmBlockEntryInit(&e);
  HtmEmbedAlignKinds(int(element->m_nAlign), &e.kind, &e.value[0]);
  // Negative spaces stay: the page may pull the object into its neighbours.
  const int32_t px = std::max(1, store_.OnePixelX());
  // ToUnits would cut a negative space to 0, so the conversion is done here with limits on both
  // sides.
  const int32_t mh = int32_t(std::clamp<int64_t>(int64_t(element->m_nHSpace) * px, -(1 << 24), 1 << 24));
  const int32_t mv = int32_t(std::clamp<int64_t>(int64_t(element->m_nVSpace) * px, -(1 << 24), 1 << 24));
  SIZE size{0, 0};
  element->ObjectSizeFromSpec(&size, Room(container));
  // Only an object empty in both directions becomes one pixel square; a single zero side is left
  // alone.
  if (size.cx == 0 && size.cy == 0) size = {1, 1};
  const int64_t w = ToUnits(std::max<LONG>(0, size.cx)), h = ToUnits(std::max<LONG>(0, size.cy));
  // Negative spaces make the outer box smaller than the object: 100 pixels wide with a space of
  // -10 takes up 80.
  e.outer = {0, 0, Clamp32(w + 2 * int64_t(mh)), Clamp32(h + 2 * int64_t(mv))};
  e.margins = {mh, mv, mh, mv};
  // Upright in a vertical container, as pictures are: the container's axes are exchanged.
  e.outer = store_.ToBlockRect(container, e.outer);
  e.margins = store_.ToBlockRect(container, e.margins);
  int32_t id = kHtmNone;
  const HtmPlacement r = Anchor(e, element, container, &id);
  if (id != kHtmNone) element->m_nBlock = id;
  return r;
}

// Unlike the other objects, a table comes with its block already made, so only the cell is added
// here. With a caption, the caption's block is the one placed.
HtmPlacement CHtmObjectBlocks::PositionTable(CHtmTable* table, int32_t container) {
  if (!table) return kHtmPlaceFailed;
  // The table's element gives no display kind or alignment yet: no break before a caption, and
  // the table stands in the line.
  const int32_t id = table->HasCaption() ? table->Caption()->block : table->Block();
  // A container cannot hold itself, and its buffered text must be flushed so that the cell lands
  // after it.
  if (id == kHtmNone || id == container || !store_.SelectBlock(container) || !store_.FlushAppendBuffer())
    return kHtmPlaceFailed;
  HtmBlockEntry e;
  // The block must already be a child of this container; otherwise the cell would point to a block
  // belonging elsewhere.
  if (!store_.ReadBlockEntry(id, &e) || e.parent != container) return kHtmPlaceFailed;
  if (!store_.SelectBlock(container)) return kHtmPlaceFailed;
  HtmCharAttr a;
  HtmRunAttrInit(&a);
  a.size = id;
  const HtmTextUnit cell = 7;
  if (!store_.AddNodeToBlock(table, container, 1, &cell, &a)) return kHtmPlaceFailed;
  last_ = id;
  return kHtmPlaced;
}

// The kind number picks the branch and the cast confirms the class; a mismatch is reported as
// unavailable, not as failed. last_ is cleared first so that an earlier block is not taken for
// this node's.
HtmPlacement CHtmObjectBlocks::Place(CHtmNode* node, int32_t container) {
  last_ = kHtmNone;
  if (!node) return kHtmPlaceFailed;
  switch (node->m_nKind) {
    case HTM_KIND_IMAGE:
    case 0x8004:
    case HTM_KIND_MAP_IMAGE:
      if (auto* image = dynamic_cast<CHtmImageElement*>(node)) return PositionImage(image, container);
      return kHtmPlaceUnavailable;
    case HTM_KIND_TABLE:
      if (auto* table = dynamic_cast<CHtmTable*>(node)) return PositionTable(table, container);
      return kHtmPlaceUnavailable;
    case HTM_KIND_PLUGIN:
    case HTM_KIND_OBJECT:
      if (auto* embed = dynamic_cast<CHtmEmbedElement*>(node)) return PositionEmbed(embed, container);
      return kHtmPlaceUnavailable;
    case HTM_KIND_MARQUEE:
      if (auto* marquee = dynamic_cast<CHtmMarqueeElement*>(node)) return PositionMarquee(marquee, container);
      return kHtmPlaceUnavailable;
    case HTM_KIND_LAYER:
      if (auto* layer = dynamic_cast<CHtmLayerElement*>(node)) return PositionLayer(layer, container);
      return kHtmPlaceUnavailable;
    default:
      break;
  }
  // An image button stands as its picture does.
  if (node->m_nKind == HTM_KIND_IMAGE_INPUT) {
    auto* input = dynamic_cast<CHtmImageInputElement*>(node);
    // The picture's own node is anchored, not the input; an input without a picture comes back as
    // failed.
    return input ? PositionImage(input->m_pImage, container) : kHtmPlaceUnavailable;
  }
  // A form control whose size is known takes its box in the line, standing on the baseline
  // like an image; one still to be measured (its font comes with its window) and text boxes
  // are left out.
  if (!node->IsKindOf(HTM_GROUP_CONTROL)) return kHtmPlaceUnavailable;
  // The window comes where the control is first placed: its font gives its size.
  HtmRealizeFormControl(node);
  // Zeroed first, so a control that reports no size is treated as unavailable by the test below.
  LONG box[2] = {0, 0};
  node->GetBoxSize(box);
  if (box[0] <= 0 || box[1] <= 0) return kHtmPlaceUnavailable;
  int first = 2, value = 1;
  HtmBlockAlignCodes(0, &first, &value);
  HtmBlockEntry e;
  HtmBlockEntryInit(&e);
  e.kind = first == 1 ? 1 : 2;
  e.value[0] = value;
  e.outer = store_.ToBlockRect(container, {0, 0, ToUnits(box[0]), ToUnits(box[1])});
  int32_t id = kHtmNone;
  return Anchor(e, node, container, &id);
}

// Returns 0 only when the block's state cannot be read or written. Having nothing to show, or text
// that cannot be converted, still counts as done.
int CHtmObjectBlocks::ShowAltText(CHtmImageElement* image, int32_t block) {
  if (!image || image->m_strAlt.empty()) return 1;
  CHtmBitmapItem& icon = HtmAltTextIcon();
  const int32_t iconWidth = ToUnits(int64_t(std::max(0, icon.width)) + 2);
  HtmBlockState st;
  if (!store_.ReadBlockState(block, &st)) return 0;
  st.options |= 2;  // left out of text search
  if (!store_.WriteBlockState(block, st)) return 0;
  // A missing line feed becomes 1 so that the division below is defined.
  const int64_t lh = st.lineFeed > 0 ? st.lineFeed : 1;
  // Rounds the icon width to the nearest number of line feeds. With a line feed of 240 and an icon
  // of 510 units, (120 + 510) / 240 gives 2, and the indent becomes 5.
  const int32_t v = Clamp32((lh / 2 + iconWidth) / lh);
  const int32_t indent = Clamp32(2 * int64_t(v) + 1);
  // The last value is 0, so SetParagraphIndents adds no fitted text.
  const int32_t values[6] = {indent, 0, indent, 0, indent, 0};
  store_.SetParagraphIndents(block, values);
  HtmCharAttr attr;
  HtmRunAttrInit(&attr);
  attr.flags |= 0x2000;
  attr.sizeNumber = 2;
  attr.color = attr.decoColor = m_textColor;
  attr.link = image;
  // The text comes from the page: converted into buffers of its own length only.
  std::string text;
  // The swap empties the image's string, so placing the image again does not write the text twice.
  text.swap(image->m_strAlt);
  const size_t length = text.size();
  // Keeps the later casts to int, and length + 1, within range.
  if (length > size_t(INT32_MAX / 4)) return 1;
  HtmTextUnit fixedUnits[1024];
  HtmCharAttr fixedAttrs[1024];
  std::unique_ptr<HtmTextUnit[]> heapUnits;
  std::unique_ptr<HtmCharAttr[]> heapAttrs;
  HtmTextUnit* u = fixedUnits;
  HtmCharAttr* a = fixedAttrs;
  int capacity = 1024;
  // A Shift-JIS byte yields at most one wide unit, so a buffer with as many units as the text has
  // bytes is enough. Shorter texts stay on the stack.
  if (length >= 1024) {
    heapUnits.reset(new (std::nothrow) HtmTextUnit[length + 1]);
    heapAttrs.reset(new (std::nothrow) HtmCharAttr[length + 1]);
    if (!heapUnits || !heapAttrs) return 1;
    u = heapUnits.get();
    a = heapAttrs.get();
    capacity = int(length + 1);
  }
  const int got = SunSjisToWide(text.data(), int(length), reinterpret_cast<WCHAR*>(u), capacity, 0);
  if (got <= 0) return 1;
  const DWORD n = DWORD(std::min(got, capacity));
  for (DWORD i = 0; i < n; ++i) a[i] = attr;
  store_.SetRunTextOfBlock(block, n, u, a);
  return 1;
}

// ---- paragraph records and cells

bool CHtmBlockStore::InsertParagraphKey(int32_t id, HtmTextUnit key, const HtmTextUnit* values, DWORD count,
                                        DWORD* recordEnd) {
  *recordEnd = kHtmNone;
  // The root's pending text is flushed first, so that the length read next covers it.
  if (!SelectBlock(id) || (cur_ == root_ && !FlushAppendBuffer())) return false;
  const DWORD end = DWORD(curState_.textLength);
  // The start of the current paragraph: one past the last break before the text's end.
  DWORD at = 1;
  // Walks back from the end of the text. The guard and the test for no progress both ensure that
  // the walk ends.
  for (DWORD p = end, guard = 0; p > 0 && guard < (1u << 24); ++guard) {
    const DWORD q = HtmPrevTextPos(p);
    if (q >= p) break;
    p = q;
    if (IsBreak(HtmTextCharAt(p))) {
      // A break at position 7 puts the start at 8. Without any break the start stays at 1.
      at = p + 1;
      break;
    }
  }
  // The record's cells take the attributes of the last character, or those at position 0 in an
  // empty text.
  const HtmCharAttr attr = GetCharAttr(end > 0 ? end - 1 : 0);
  const DWORD klen = count + 2;
  std::vector<HtmTextUnit> units{key, HtmTextUnit(klen)};
  units.insert(units.end(), values, values + count);
  // A record standing there already: its length units framing its keys exactly.
  DWORD len = 0;
  // A record is framed as 31, length, keys, length, 31. One alignment key gives 31, 7, 1, 3,
  // value, 7, 31, seven units with the frame included.
  if (at < end && HtmTextCharAt(at) == 31) {
    len = HtmTextCharAt(at + 1);
    bool whole = len >= 5 && at + len <= end && HtmTextCharAt(at + len - 1) == 31 && HtmTextCharAt(at + len - 2) == len;
    bool has = false;
    DWORD p = at + 2;
    while (whole && p < at + len - 2) {
      const HtmTextUnit k = HtmTextCharAt(p);
      const DWORD kl = KeyLength(k);
      // Each key must state its known length and end before the closing frame.
      if (kl == 0 || HtmTextCharAt(p + 1) != kl || p + kl > at + len - 2) whole = false;
      if (k == key) has = true;
      // An unknown key still advances by one unit, so the position never stands still.
      p += kl ? kl : 1;
    }
    // Anything that fails the checks counts as ordinary text, and a fresh record goes in front of
    // it.
    if (!whole) len = 0;
    if (whole && has) {
      *recordEnd = at + len;
      return true;  // the paragraph keeps its first record of that key
    }
  }
  std::vector<HtmCharAttr> attrs;
  if (len) {
    attrs.assign(units.size(), attr);
    // The new key goes right behind the opening length, ahead of the keys already there, so the
    // closing frame moves along by its size.
    if (!StoreRunText(at + 2, DWORD(units.size()), units.data(), attrs.data(), true)) return false;
    // Both copies of the length must grow together or the record would no longer pass the check
    // above. Adding the indents key to a record of 7 gives 15, stored at offsets 1 and 13.
    const HtmTextUnit grown = HtmTextUnit(len + units.size());
    CHtmPagedStore& t = paged_[kText];
    if (!t.Overwrite(cur_, at + 1, 1, &grown) || !t.Overwrite(cur_, at + grown - 2, 1, &grown)) return false;
    NoteChange(kText, kHtmChangeOverwrite, at + 1, 1);
    NoteChange(kText, kHtmChangeOverwrite, at + grown - 2, 1);
    len = grown;
  } else {
    // The four extra units are the frame: a 31 and a length at each end.
    len = DWORD(units.size()) + 4;
    units.insert(units.begin(), {31, HtmTextUnit(len)});
    units.push_back(HtmTextUnit(len));
    units.push_back(31);
    attrs.assign(units.size(), attr);
    if (!StoreRunText(at, DWORD(units.size()), units.data(), attrs.data(), true)) return false;
  }
  // The paragraph is laid out again from its line.
  const int32_t line = LineOfPosition(at);
  curState_.terminatingLine = std::min(curState_.terminatingLine, line == kHtmNone ? 0 : line);
  *recordEnd = at + len;
  return true;
}

// A paragraph that already has an alignment keeps it, and the call still returns true.
bool CHtmBlockStore::SetParagraphAlignment(int32_t id, int32_t align) {
  const HtmTextUnit v = Unit16(align);
  DWORD end = 0;
  return InsertParagraphKey(id, 1, &v, 1, &end);
}

bool CHtmBlockStore::SetParagraphIndents(int32_t id, const int32_t values[6], const HtmTextUnit* fit,
                                         const HtmCharAttr* fitAttrs) {
  int32_t v[6];
  std::copy(values, values + 6, v);
  // The fifth value is raised to at least the sixth, which is the number of fitted characters
  // stored after the record.
  if (v[4] < v[5]) v[4] = v[5];
  HtmTextUnit u[6];
  for (int i = 0; i < 6; ++i) u[i] = Unit16(v[i]);
  DWORD end = 0;
  if (!InsertParagraphKey(id, 2, u, 6, &end)) return false;
  const int32_t fitCount = int16_t(u[5]);
  if (fitCount < 1 || !fit || !fitAttrs) return true;
  // The fitted text starts where the record ends, which makes it the first text of the paragraph.
  return SelectBlock(id) && StoreRunText(end, DWORD(fitCount), fit, fitAttrs, true);
}

bool CHtmBlockStore::InsertControlCell(int32_t id, HtmTextUnit code) {
  if (!SelectBlock(id) || (cur_ == root_ && !FlushAppendBuffer())) return false;
  const DWORD end = DWORD(curState_.textLength);
  const HtmCharAttr a = GetCharAttr(end > 0 ? end - 1 : 0);
  return SetRunText(1, &code, &a);
}

bool CHtmBlockStore::InsertClearItem(int32_t id, int mode) {
  if (!SelectBlock(id) || (cur_ == root_ && !FlushAppendBuffer())) return false;
  const DWORD end = DWORD(curState_.textLength);
  HtmCharAttr a = GetCharAttr(end > 0 ? end - 1 : 0);
  // The mode travels in the cell's size field, limited to 0, 1 or 2.
  a.size = std::clamp(mode, 0, 2);
  const HtmTextUnit code = 11;
  return SetRunText(1, &code, &a);
}

// ---- named anchors

int32_t CHtmBlockStore::AddNamedAnchor(const char* name) {
  HtmFlatStore& s = flat_[kAnchors];
  const DWORD index = s.Count();
  // The last index that can be given out is 32767.
  if (index > DWORD(INT16_MAX)) return -1;  // the record's index is 16 bits
  HtmNamedAnchorRecord r;
  // Clearing the whole record pads a short name with zeros and leaves the name empty when none is
  // given.
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  r.index = int16_t(index);
  if (name) {
    const size_t n = strnlen(name, kHtmAnchorNameMax);
    std::memcpy(r.name, name, n);
  }
  // The anchor has no block until PositionNamedAnchor fills in its place during layout.
  r.block = kHtmNone;
  if (!s.Insert(index, 1, &r)) return -1;
  return int32_t(index);
}

bool CHtmBlockStore::ReadNamedAnchor(DWORD index, HtmNamedAnchorRecord* out) {
  std::memset(static_cast<void*>(out), 0, sizeof *out);
  out->block = kHtmNone;
  // Sixteen records are kept at a time: a full window starting at 32 serves 32 to 47. An anchor
  // added later lies past the window's end, so asking for it reads afresh.
  if (index < anchorFirst_ || index >= anchorFirst_ + anchorWindow_.size()) {
    anchorWindow_.resize(16);
    const DWORD got = flat_[kAnchors].Read(index, 16, anchorWindow_.data());
    // Near the end of the store fewer records come back, and the window shrinks to those actually
    // read.
    anchorWindow_.resize(got);
    anchorFirst_ = index;
    if (got == 0) return false;
  }
  *out = anchorWindow_[index - anchorFirst_];
  return true;
}

int32_t CHtmBlockStore::FindNamedAnchor(const char* name) {
  if (!name) return -1;
  HtmNamedAnchorRecord r;
  // The search runs from the first record, so the earliest of several equal names wins. The
  // comparison covers only kHtmAnchorNameMax bytes; the length test keeps a longer name from
  // matching by its beginning.
  for (DWORD i = 0, n = flat_[kAnchors].Count(); i < n; ++i)
    if (ReadNamedAnchor(i, &r) && std::strncmp(r.name, name, kHtmAnchorNameMax) == 0 &&
        strnlen(name, kHtmAnchorNameMax + 1) <= size_t(kHtmAnchorNameMax))
      return int32_t(i);
  return -1;
}

void CHtmBlockStore::PositionNamedAnchor(const HtmLineRecord& line, DWORD cell, int32_t x) {
  if (cur_ == kHtmNone) return;
  // The cell's size field holds the anchor's index, as it holds the block id for objects.
  const int32_t index = GetCharAttr(cell).size;
  HtmNamedAnchorRecord r;
  if (index < 0 || !ReadNamedAnchor(DWORD(index), &r)) return;
  r.block = cur_;
  r.x = x;
  r.y = line.top;
  // The read above has brought this record into the window, so the subscript is valid. The cached
  // copy changes only when the store accepted the write, which keeps the two equal.
  if (flat_[kAnchors].Overwrite(DWORD(index), 1, &r)) anchorWindow_[DWORD(index) - anchorFirst_] = r;
}

// The index is remembered on the node, so a repeated call returns the same record instead of
// adding another. A node that is not a named anchor, or a full table, gives kHtmNone.
int32_t HtmNamedAnchorIndex(CHtmBlockStore& store, CHtmNode* node) {
  if (!node) return kHtmNone;
  const LONG known = node->GetAnchorId();
  if (known != HTM_NONE) return known;
  auto* anchor = dynamic_cast<CHtmNamedAnchor*>(node);
  if (!anchor) return kHtmNone;
  const int32_t index = store.AddNamedAnchor(anchor->m_strName.c_str());
  if (index < 0) return kHtmNone;
  node->SetAnchorId(index);
  return index;
}
