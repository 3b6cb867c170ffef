// Generated documents with extreme sizes, spans, counts and settings laid out, hit and walked:
// every line ends, nothing divides by zero and every pass returns.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "pagepane/htmblock.h"
#include "pagepane/htmbreak.h"
#include "pagepane/htmtable.h"

namespace {

struct Reader {
  const uint8_t* p;
  size_t n;
  uint8_t U8() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  // Three first bytes in four pick an edge value: byte 7 gives 0x7fffffff. Bytes from 192 up take
  // four more bytes, high byte first, for any value at all. Used-up input gives byte 0 and so the
  // value 0.
  int32_t I32() {
    static const int32_t edges[] = {0, 1, -1, 10, 100, 353, 4000, 0x7fffffff, -0x7fffffff, 1 << 24, 1 << 30, 65535};
    uint8_t k = U8();
    if (k < 12 * 16) return edges[k % 12];
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | U8();
    return int32_t(v);
  }
};

// size is a text size for plain text, but for the units 6 and 7 the callers put a block's id
// there.
HtmCharAttr Attr(int32_t size) {
  HtmCharAttr a;
  HtmRunAttrInit(&a);
  a.size = size;
  return a;
}

// The block is selected first because CurrentState speaks for the selected block; its textLength
// is where the new units go, so text is added at the end.
bool Append(CHtmBlockStore& s, int32_t block, const std::vector<HtmTextUnit>& units, const HtmCharAttr& a) {
  if (units.empty() || !s.SelectBlock(block)) return false;
  std::vector<HtmCharAttr> attrs(units.size(), a);
  return s.StoreRunText(DWORD(s.CurrentState().textLength), DWORD(units.size()), units.data(), attrs.data(), true);
}

// The element side of a text box laid out on its own in a cell.
class TextBox : public CHtmNode {
 public:
  TextBox() { m_nKind = HTM_KIND_TEXTBOX; }
  BOOL IsKindOf(DWORD kind) override { return kind == HTM_KIND_TEXTBOX; }
};

// True for one byte value in four, and for each call after the input is used up.
bool k2(Reader& r) { return (r.U8() & 3) == 0; }

// Adds in 64 bits and holds the result within 2147483646 either side of zero, so moving an object
// near the edge can't wrap: -0x7fffffff less 65535 gives -2147483646.
int32_t HtmClampAdd(int32_t a, int32_t b) {
  const int64_t v = int64_t(a) + b;
  return v > INT32_MAX - 1 ? INT32_MAX - 1 : v < -INT32_MAX + 1 ? -INT32_MAX + 1 : int32_t(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CHtmBlockStore s;
  if (!s.Open()) std::abort();
  Reader r{data, size};
  std::vector<std::unique_ptr<CHtmTable>> tables;
  std::vector<int32_t> blocks{s.Root()}, objects;
  TextBox box;
  HtmBlockEntry root;
  s.ReadBlockEntry(s.Root(), &root);
  s.UpdateBlockRect(s.Root(), {0, 0, r.I32(), r.U8() & 1 ? kHtmNone : r.I32()}, root.margins);
  size_t units = 0;
  // Only plain text from case 0 counts towards units. The test comes before the operation and a
  // run has at most 64 units, so the count can reach 3063 at most.
  for (int op = 0; op < 64 && r.n > 0 && units < 3000; ++op) {
    const int32_t target = blocks[r.U8() % blocks.size()];
    switch (r.U8() % 8) {
      case 0: {
        std::vector<HtmTextUnit> text(r.U8() % 64 + 1);
        // Units below 32 can be 6, 7, 10 or 31, which other cases use to place blocks and frame
        // records. Here they can arrive with a random size as the id and with no proper record
        // around them.
        for (auto& u : text) u = HtmTextUnit(r.U8() < 40 ? r.U8() % 32 : 0x20 + r.U8() % 0x60 + (r.U8() & 1) * 0x3000);
        HtmCharAttr a = Attr(r.I32());
        a.spacing = r.I32();
        a.sizeNumber = int8_t(r.U8());
        a.scaleX = r.U8();
        a.flags = uint32_t(r.I32());
        units += text.size();
        Append(s, target, text, a);
        break;
      }
      case 1:
      case 2: {
        const bool isFloat = r.U8() & 1;
        int32_t id = s.NewInlineBlock(target, r.I32(), r.I32(), r.I32());
        if (id == kHtmNone) break;
        HtmBlockEntry e;
        if (s.ReadBlockEntry(id, &e)) {
          const uint8_t k = r.U8();
          e.flags |= (k & 1 ? kHtmBlockNarrowGap : 0) | (k & 2 ? kHtmBlockFollowDirection : 0);
          if (k & 4) e.node = &box;
          s.WriteBlockEntry(id, e);
        }
        // The block enters the target's text through one unit, 6 for a float and 7 otherwise,
        // whose size carries the id.
        Append(s, target, {HtmTextUnit(isFloat ? 6 : 7)}, Attr(id));
        if (k2(r) && !isFloat) objects.push_back(id);
        if (k2(r)) blocks.push_back(id);
        break;
      }
      case 3: {
        auto t = std::make_unique<CHtmTable>(s);
        if (t->CreateBlock(target, 1) == kHtmNone) break;
        // The remainder keeps its sign, so these run from -99 to 99: -0x7fffffff % 100 is -47.
        t->borderPixels = r.I32() % 100;
        t->spacingPixels = r.I32() % 100;
        t->paddingPixels = r.I32() % 100;
        t->vertical = r.U8() & 1;
        if (r.U8() & 1) t->width = {r.I32(), kHtmLengthGiven | (r.U8() & 1 ? kHtmLengthPercent : kHtmLengthPixels)};
        const int cells = r.U8() % 12;
        for (int i = 0; i < cells; ++i) {
          CHtmTableCell* c = t->AddCell(r.U8() % 6, r.U8() % 6, r.I32(), r.I32());
          if (!c) continue;
          if (r.U8() & 1) c->width = {r.I32(), kHtmLengthGiven | (r.U8() & 1 ? kHtmLengthPercent : kHtmLengthUnits)};
          c->valign = r.U8() % 8;
          std::vector<HtmTextUnit> text(r.U8() % 16, HtmTextUnit(0x61 + r.U8() % 26));
          if (!text.empty()) Append(s, c->block, text, Attr(r.I32()));
          // Later tables and objects may go into the cell.
          if (k2(r)) blocks.push_back(c->block);
        }
        t->hspacePixels = r.I32() % 100;
        t->vspacePixels = r.I32() % 100;
        if (k2(r)) {
          CHtmCaption* cap = t->OpenCaption();
          std::vector<HtmTextUnit> text(r.U8() % 16, HtmTextUnit(0x61 + r.U8() % 26));
          if (cap && !text.empty()) Append(s, cap->block, text, Attr(r.I32()));
          t->EndCaption();
        }
        int32_t W = 0;
        // The unit for the table goes into the text only if Layout succeeds. The table is kept
        // either way, as its cells may already be in blocks for later operations.
        if (t->Layout({r.I32(), r.I32()}, r.I32(), &W)) Append(s, target, {7}, Attr(t->Block()));
        tables.push_back(std::move(t));
        break;
      }
      case 4: {
        HtmBlockState st;
        if (!s.ReadBlockState(target, &st)) break;
        st.columns = r.I32();
        st.columnGap = r.I32();
        st.flowMode = r.U8() % 5;
        st.lineSpacing = r.I32();
        st.textRef = r.U8() % 4;
        st.charsPerLine = r.I32();
        st.linesPerColumn = r.I32();
        st.gridSize = int8_t(r.U8());
        st.options = r.U8();
        st.lineFeed = r.I32();
        s.SetBlockSettings(target, st);
        break;
      }
      case 5:
      case 6: {
        HtmBlockEntry e;
        HtmBlockEntryInit(&e);
        e.parent = s.Root();
        e.flags = r.U8() & 1 ? kHtmBlockLayer : 0;
        const int32_t x = r.I32(), y = r.I32();
        e.outer = {x, y, r.I32(), r.I32()};
        e.margins = {0, 0, 0, 0};
        int32_t id = s.NewBlock(e, nullptr);
        if (id == kHtmNone) break;
        if (e.flags) s.AddLayer(id);
        s.RepositionSubtree(id, s.Root(), root);
        blocks.push_back(id);
        break;
      }
      default: {
        // A paragraph record with whatever values.
        std::vector<HtmTextUnit> rec{10, 31, 0, 2, 8};
        for (int i = 0; i < 6; ++i) rec.push_back(HtmTextUnit(r.U8() | r.U8() << 8));
        rec.push_back(1);
        rec.push_back(3);
        rec.push_back(r.U8());
        rec.push_back(0);
        rec.push_back(31);
        // The record has 16 units, so units 2 and 14 both get 15, the length from the first 31 to
        // the closing 31. They are set last, when the size is known; the random values all lie
        // between them.
        rec[2] = rec[rec.size() - 2] = HtmTextUnit(rec.size() - 1);
        Append(s, target, rec, Attr(r.I32()));
        break;
      }
    }
  }
  // The root is laid out last, after the other listed blocks have had their own pass.
  for (int32_t b : blocks) {
    if (b != s.Root()) s.SelectAndLayout(b, true);
  }
  s.SelectAndLayout(s.Root(), false);
  for (int i = 0; i < 16; ++i) {
    int32_t b, l, p;
    s.HitTest(r.I32(), r.I32(), &b, &l, &p);
    // GetVisibleLines and FindLineAt take no block, so they depend on the selection made here.
    s.SelectBlock(blocks[size_t(i) % blocks.size()]);
    int32_t first, last, line;
    s.GetVisibleLines({r.I32(), r.I32(), r.I32(), r.I32()}, &first, &last);
    s.HitTestLine(blocks[size_t(i) % blocks.size()], r.I32(), r.I32(), &l, &p, r.U8() & 1);
    s.FindLineAt(r.I32(), &line);
  }
  for (int32_t id : objects) {
    HtmBlockEntry e;
    if (!s.ReadBlockEntry(id, &e)) continue;
    // The object moves up by 0 to 65535 before the relayout around it; an entry that can't be read
    // is passed over.
    e.outer.top = HtmClampAdd(e.outer.top, -(r.I32() & 0xffff));
    s.WriteBlockEntry(id, e);
    s.RelayoutForObject(id, 0);
  }
  int32_t lo, hi;
  s.MeasureBlockWidths(blocks.back(), &lo, &hi);
  // The tables were built on s, so they are released while it still exists.
  tables.clear();
  return 0;
}
