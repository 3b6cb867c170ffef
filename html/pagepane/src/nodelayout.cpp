// Node placement: the walk over sibling nodes and the cells each kind of node gives.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "pagepane/htmattr.h"
#include "pagepane/htmhelpers.h"
#include "pagepane/htmlayout.h"
#include "pagepane/htmmulticol.h"
#include "pagepane/htmtable.h"
#include "pagepane/htmobject.h"
#include "pagepane/htmparser.h"
#include "sundries32/sundries32.h"

namespace {

bool IsRule(CHtmNode* n) { return n && n->m_nKind == HTM_KIND_RULE; }

}  // namespace

void HtmRunAttrFromStyle(DWORD style, HtmCharAttr* a) {
  HtmRunAttrInit(a);
  int size = int(style & HTM_CHAR_SIZE);
  if (style & (HTM_CHAR_SUB | HTM_CHAR_SUP)) size = -size;
  a->sizeNumber = int8_t(size);
  if (style & 0x10) a->flags = (a->flags & ~0x8000000u) | 0x7000000u;
  if (style & 0x20) a->flags |= 0x40;
  if (style & 0x40) a->flags |= 0x04;
  if (style & 0x100) a->flags |= 0x02;
  if (style & 0x80) a->flags |= 0x1000;
  if (style & 0x200) a->flags |= 0x10;
  if (style & 0x400) a->flags |= 0x80;
}

// The property bits are the text library's (its ordinal 18); without it every code is plain.
int HtmCharProperty(uint16_t c) {
  const HtmMeasureCalls* calls = HtmDefaultMeasureCalls();
  return calls->property ? calls->property(nullptr, c) : 0;
}

namespace {

int CharClassOf(uint16_t c) {
  if (c < 32) return 1;
  if (c < 256) {
    switch (c) {
      case '(': case ')': case '[': case ']': case '{': case '}': case '\\': case 0xd7:
        return 1;
      default:
        return 2;
    }
  }
  const int p = HtmCharProperty(c);
  if (p & 0x02) return 4;
  if (p & 0x08) return 3;
  if (p & 0x01) return 1;
  if (p & 0x44) return 2;
  return 1;
}

// Each code's class (1 to 4; 0 not asked yet), asked of the text library once a process:
// every cell of a page asks. Layouts on other threads may fill an entry at once, with the same
// value.
std::atomic<uint8_t> classes[0x10000];

}  // namespace

int HtmCharClass(uint16_t c) {
  uint8_t v = classes[c].load(std::memory_order_relaxed);
  if (v == 0) {
    v = uint8_t(CharClassOf(c));
    classes[c].store(v, std::memory_order_relaxed);
  }
  return v;
}

void HtmBlockAlignCodes(int align, int* first, int* second) {
  int f = 2, v = 1;
  switch (align) {
    case 2: v = 5; break;                 // top
    case 3: case 7: v = 0; break;         // middle, center
    case 5: f = 1; v = 1; break;          // left: a float on the left
    case 6: f = 1; v = 2; break;          // right
    case 10: v = 2; break;                // texttop
    case 11: v = 3; break;                // absmiddle
    case 12: v = 4; break;                // absbottom
    default: break;                       // bottom, baseline and the rest
  }
  *first = f;
  *second = v;
}

int32_t HtmLengthToUnits(const HtmLength& length, int32_t free, int32_t onePixel) {
  if (!length.unit || length.value <= 0) return 0;
  const int64_t v = (length.unit & 1) ? int64_t(std::max(0, free)) * std::min<LONG>(length.value, 100) / 100
                                       : int64_t(length.value) * std::max(1, onePixel);
  return int32_t(std::clamp<int64_t>(v, 0, 1 << 24));
}

int32_t HtmScaleBy1024(int32_t value, int32_t factor) {
  const int64_t prod = int64_t(value) * factor;
  const int64_t add = (prod + (prod < 0 ? -512 : 512)) / 1024;
  return int32_t(std::clamp<int64_t>(int64_t(value) + add, INT32_MIN, INT32_MAX));
}

// ---- the walk

bool CHtmLayout::Store(int32_t block, DWORD n, const HtmTextUnit* units, const HtmCharAttr* attrs) {
  if (n == 0) return true;
  if (store_.Current() != block && !store_.SelectBlock(block)) return false;
  return store_.SetRunText(n, units, attrs);
}

bool CHtmLayout::Code(int32_t block, HtmTextUnit code, const HtmCharAttr* attr) {
  HtmCharAttr a;
  if (attr) {
    a = *attr;
  } else {
    HtmRunAttrInit(&a);
  }
  return Store(block, 1, &code, &a);
}

bool CHtmLayout::AppendNewline(int32_t block) { return Code(block, 10); }

bool CHtmLayout::AddSpacerBlock(CHtmSpacerElement* spacer, int32_t block) {
  if (store_.Current() != block && !store_.SelectBlock(block)) return false;
  const HtmBlockState& st = store_.CurrentState();
  const bool open = st.innerBlock.right == kHtmNone || st.innerBlock.left == kHtmNone;
  const int32_t free = open ? 0 : int32_t(std::clamp<int64_t>(int64_t(st.innerBlock.right) - st.innerBlock.left, 0, 1 << 24));
  const int32_t px = store_.OnePixelX();
  int32_t w = 0, h = 0, first = 2, second = 1;
  switch (spacer->m_nSpacerKind) {
    case 0:  // horizontal: a gap of its size on the line
      w = HtmLengthToUnits(spacer->m_size, free, px);
      break;
    case 1:  // vertical: a line of its height of its own
      if (!AppendNewline(block)) return false;
      h = HtmLengthToUnits(spacer->m_size, free, px);
      break;
    default:
      w = HtmLengthToUnits(spacer->m_width, free, px);
      h = HtmLengthToUnits(spacer->m_height, free, px);
      HtmBlockAlignCodes(spacer->m_nAlign, &first, &second);
      // A box of the page's width and height: upright in vertical lines (the gaps above run
      // along and across the lines whichever way they go).
      if (st.vertical == 1) std::swap(w, h);
      break;
  }
  return AddInlineObject(block, w, h, first, second) != kHtmNone;
}

int32_t CHtmLayout::AddInlineObject(int32_t block, int32_t w, int32_t h, int first, int second) {
  // The text waiting in the root's buffer comes first: the block anchors at the text's end.
  if (!store_.FlushAppendBuffer()) return kHtmNone;
  const int32_t id = store_.NewInlineBlock(block, w, h, second);
  if (id == kHtmNone || !store_.SelectBlock(block)) return kHtmNone;
  HtmCharAttr a;
  HtmRunAttrInit(&a);
  a.size = id;
  return Code(block, first == 1 ? 6 : 7, &a) ? id : kHtmNone;
}

bool CHtmLayout::PlaceSiblings(CHtmNode* first, CHtmNode* last, int32_t block, bool stopAtPause) {
  bool ok = true;
  for (CHtmNode* n = first; n; n = n->m_pNext) {
    if (stopAtPause && !n->IsReady()) {
      pause_ = n;
      rangeEnd_ = last;
      return ok;
    }
    ok = LayoutNode(n, block, 0) && ok;
    // A rule stands on a line of its own.
    if (n != last && IsRule(n->m_pNext) && n->m_nKind != HTM_KIND_BREAK) ok = AppendNewline(block) && ok;
    if (n == last) break;
  }
  return ok;
}

int CHtmLayout::LayoutRange(CHtmNode* first, CHtmNode* last, bool final) {
  if (pause_) {
    rangeEnd_ = last;
    return 0;
  }
  const int32_t block = store_.Current();
  if (block == kHtmNone) return 0;
  PlaceSiblings(first, last, block, true);
  if (pause_) return 0;
  if (!store_.SelectBlock(block)) return 0;
  if (!final) {
    store_.LayoutAll();
    return 0;
  }
  store_.FlushAppendBuffer();
  return store_.LayoutAll();
}

int CHtmLayout::Resume(bool final) {
  if (!pause_ || !pause_->IsReady()) return 0;
  CHtmNode* from = pause_;
  CHtmNode* to = rangeEnd_;
  pause_ = rangeEnd_ = nullptr;
  return LayoutRange(from, to, final);
}

bool CHtmLayout::LayoutChildren(CHtmContainer* container, int32_t block, int arg) {
  if (!container) return false;
  bool ok = true;
  const DWORD level0 = container->GetBits0to7(), level1 = container->GetBits8to11();
  const DWORD align = container->GetBits12to15();
  for (CHtmNode* n = container->m_pFirstChild; n; n = n->m_pNext) {
    n->SetBits0to7(std::min<DWORD>(0xff, n->GetBits0to7() + level0));
    n->SetBits8to11(std::min<DWORD>(0xf, n->GetBits8to11() + level1));
    if (n->GetBits12to15() == 0 && align) n->SetBits12to15(align);
    ok = LayoutNode(n, block, arg) && ok;
    if (IsRule(n->m_pNext) && n->m_nKind != HTM_KIND_BREAK) ok = AppendNewline(block) && ok;
  }
  return ok;
}

bool CHtmLayout::LayoutNode(CHtmNode* node, int32_t block, int arg) {
  if (!node) return false;
  const DWORD word = node->GetPackedWord();
  bool ok = true;
  // Inside a no-break run a clearing break still offers a break point.
  if (noBreak_ && node->m_nKind == HTM_KIND_BREAK && ((word >> 8) & 0xf) == 4) ok = Code(block, 4);
  const bool nb = (word & HTM_BLOCK_NOBREAK) != 0 && node->m_nKind != HTM_KIND_BREAK;
  if (nb != noBreak_ && node->m_nKind != HTM_KIND_BREAK) {
    ok = Code(block, nb ? 2 : 3) && ok;
    noBreak_ = nb;
  }
  // A node that starts a line gives its paragraph the alignment of its block (right, centre);
  // a marker node takes the alignment of the node after it.
  if (word >> 31) {
    DWORD align = (word >> 12) & 0xF;
    if (node->m_nKind == 52 && node->m_pNext) align = (node->m_pNext->GetPackedWord() >> 12) & 0xF;
    if (align == HTM_ALIGN_RIGHT || align == HTM_ALIGN_CENTER)
      ok = store_.SetParagraphAlignment(block, align == HTM_ALIGN_RIGHT ? 2 : 1) && ok;
  }
  if (node->m_nKind == 0x8035) {
    auto* spacer = dynamic_cast<CHtmSpacerElement*>(node);
    return (!spacer || AddSpacerBlock(spacer, block)) && ok;
  }
  return AddNodeCells(node, block, arg) && ok;
}

bool CHtmLayout::AddNodeCells(CHtmNode* node, int32_t block, int arg) {
  switch (node->m_nKind) {
    case HTM_KIND_BREAK: {
      const DWORD word = node->GetPackedWord();
      const int clear = int(int32_t(word << 20) >> 28);  // signed bits 8 to 11
      if (clear >= 1 && clear <= 3) {
        HtmCharAttr a;
        HtmRunAttrInit(&a);
        a.size = 3 - clear;
        return Code(block, 11, &a);
      }
      const DWORD count = word & 0xff;
      if (count == 0) return true;
      HtmTextUnit fixedUnits[kFixedBreaks];
      HtmCharAttr fixedAttrs[kFixedBreaks];
      std::unique_ptr<HtmTextUnit[]> heapUnits;
      std::unique_ptr<HtmCharAttr[]> heapAttrs;
      HtmTextUnit* u = fixedUnits;
      HtmCharAttr* a = fixedAttrs;
      if (count > DWORD(kFixedBreaks)) {
        heapUnits.reset(new (std::nothrow) HtmTextUnit[count]);
        heapAttrs.reset(new (std::nothrow) HtmCharAttr[count]);
        if (!heapUnits || !heapAttrs) return false;
        u = heapUnits.get();
        a = heapAttrs.get();
      }
      for (DWORD i = 0; i < count; ++i) {
        u[i] = 10;
        HtmRunAttrInit(&a[i]);
      }
      return Store(block, count, u, a);
    }
    case HTM_KIND_SPACE:
      return Code(block, 32);
    case HTM_KIND_TEXT:
      return AddTextCells(node, block, arg);
    case HTM_KIND_RULE: {
      auto* rule = dynamic_cast<CHtmRuleElement*>(node);
      if (!rule) return true;
      HtmCharAttr a;
      HtmRunAttrInit(&a);
      const int32_t px = std::max<int32_t>(1, store_.OnePixelX());
      if (rule->m_nWidthUnit == 1) {
        a.size = std::clamp<int32_t>(rule->m_nWidth, 0, 100);
        a.sizeNumber = 1;
      } else {
        a.size = int32_t(std::clamp<int64_t>(int64_t(rule->m_nWidth) * px, 0, 1 << 24));
      }
      a.spacing = int32_t(std::clamp<int64_t>(int64_t(rule->m_nSize) * px, 0, 1 << 24));
      a.color = rule->m_color;
      if (rule->m_bNoShade) a.flags |= kHtmRuleNoShadeFlag;
      return Code(block, 12, &a);
    }
    case 0x8036:
      return Code(block, node->GetPackedWord() == 2 ? 8 : 9);
    case HTM_KIND_NAMED_ANCHOR: {
      HtmCharAttr a;
      HtmRunAttrInit(&a);
      a.size = HtmNamedAnchorIndex(store_, node);
      return Code(block, 16, &a);
    }
    case 0xC023: {
      auto* marker = dynamic_cast<CHtmListMarker*>(node);
      if (!marker) return true;
      HtmCharAttr a;
      const int style = marker->GetStyle();
      if (style >= 10 && style <= 12) {
        // Discs, circles and squares: a fresh record of the small size (two fifths of the base
        // font's), centred on the text after them.
        HtmRunAttrInit(&a);
        a.flags |= 0x800 | 0x2000;
        a.sizeNumber = 1;
      } else {
        HtmRunAttrFromStyle(node->GetCharWord(), &a);
      }
      if (store_.Current() != block && !store_.SelectBlock(block)) return false;
      return store_.AddListMarker(*marker, a);
    }
    case CHtmMultiColumn::kKind:
      return HtmLayoutMultiColumn(*this, store_, dynamic_cast<CHtmMultiColumn*>(node), block);
    case HTM_KIND_TABLE:
      if (auto* table = dynamic_cast<CHtmTable*>(node); table && !HtmPrepareParsedTable(*this, store_, table, block))
        return false;
      [[fallthrough]];
    default: {
      // Kinds whose elements are not part of the control yet are left out of the page; the
      // driver re-measures the blocks of those that are placed.
      CHtmObjectBlocks objects(store_);
      objects.m_pLayout = this;
      const HtmPlacement placed = objects.Place(node, block);
      if (placed == kHtmPlaced) SetNodeBlock(node, objects.LastBlock());
      return placed != kHtmPlaceFailed;
    }
  }
}

bool CHtmLayout::AddTextCells(CHtmNode* node, int32_t block, int) {
  const char* text = node->GetText();
  if (!text || !*text) return true;
  const size_t length = std::strlen(text);
  if (length > size_t(INT32_MAX / 2)) return false;
  HtmCharAttr attr;
  HtmRunAttrFromStyle(node->GetCharWord(), &attr);
  // The painter colours by these: the text node stands for its link, and a font colour is the
  // text's own.
  if (auto* element = dynamic_cast<CHtmElement*>(node)) {
    if (element->GetLink()) attr.link = node;
    const HtmSharedString* font = element->GetFontRecord();
    if (font && font->color != 0xFFFFFFFF)
      attr.color = attr.decoColor = font->color;
  }
  // Plain text is stored in slices, so a long text's attributes (40 bytes a cell, all alike)
  // are never all held at once beside the store's copies; an object's cells go in one piece.
  const bool sliced = !(node->GetFlagWord() & 0x3000000);
  constexpr size_t kSlice = size_t(1) << 16;
  const size_t attrCount = sliced ? std::min(length + 1, kSlice) : length + 1;
  std::unique_ptr<HtmTextUnit[]> heapUnits;
  std::unique_ptr<HtmCharAttr[]> heapAttrs;
  HtmTextUnit* u = units_;
  HtmCharAttr* a = attrs_;
  if (length >= size_t(kFixedText)) {
    heapUnits.reset(new (std::nothrow) HtmTextUnit[length + 1]);
    if (attrCount > size_t(kFixedText)) heapAttrs.reset(new (std::nothrow) HtmCharAttr[attrCount]);
    if (!heapUnits || (attrCount > size_t(kFixedText) && !heapAttrs)) return false;
    u = heapUnits.get();
    if (heapAttrs) a = heapAttrs.get();
  }
  DWORD n = 0;
  if (node->GetCharWord() & HTM_CHAR_ENTITY) {
    // Already one unit a byte.
    for (size_t i = 0; i < length; ++i) u[n++] = static_cast<unsigned char>(text[i]);
  } else {
    const int got = SunSjisToWide(text, int(length), reinterpret_cast<WCHAR*>(u), int(length), 0);
    if (got <= 0) return false;
    n = DWORD(got);
  }
  if (!sliced || n <= attrCount) {
    for (DWORD i = 0; i < n; ++i) a[i] = attr;
    return store_.AddNodeToBlock(node, block, n, u, a);
  }
  std::fill_n(a, attrCount, attr);
  for (DWORD at = 0; at < n;) {
    DWORD take = DWORD(std::min<size_t>(n - at, attrCount));
    // A surrogate pair stays in one slice.
    if (at + take < n && take > 1 && u[at + take - 1] >= 0xD800 && u[at + take - 1] < 0xDC00) --take;
    if (!store_.AddNodeToBlock(node, block, take, u + at, a)) return false;
    at += take;
  }
  return true;
}

bool HtmCellHasContent(HtmContentCell& cell) {
  if (cell.flags & kHtmCellRecompute) {
    cell.flags &= ~(kHtmCellRecompute | kHtmCellHasContent);
    for (CHtmNode* n = cell.firstChild; n; n = n->m_pNext)
      if (n->m_nKind != HTM_KIND_SPACE) {
        cell.flags |= kHtmCellHasContent;
        break;
      }
  }
  return cell.flags & kHtmCellHasContent;
}

bool HtmTableHasContent(HtmContentTable& table) {
  if (table.flags & (kHtmTableAlwaysContent | kHtmTableHasContent)) return true;
  for (HtmContentCell* c : table.cells)
    if (c && c->atOrigin && HtmCellHasContent(*c)) {
      table.flags |= kHtmTableHasContent;
      return true;
    }
  return false;
}

CHtmChainSink::~CHtmChainSink() {
  for (CHtmNode* n = first_; n;) {
    CHtmNode* next = n->m_pNext;
    delete n;
    n = next;
  }
}

void CHtmChainSink::AppendNode(CHtmNode* node) {
  if (!node) return;
  node->m_pNext = nullptr;
  (last_ ? last_->m_pNext : first_) = node;
  last_ = node;
}
