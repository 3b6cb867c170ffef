// Random block trees (nested-block cells naming any block, ancestors and themselves included,
// object frames of any length, hidden and left-out blocks) searched both ways with random
// patterns and exported whole and by random ranges: every call returns, the search stack stays
// within its pairs, and a copy gives back what the export counted.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pagepane/htmblock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CHtmBlockStore s;
  if (!s.Open() || s.CreateRootBlock() == kHtmNone) std::abort();
  size_t at = 0;
  auto u8 = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  std::vector<int32_t> blocks{s.Root()};
  for (int i = 0; i < 24 && at < size; ++i) {
    const uint8_t k = u8();
    const int32_t in = blocks[u8() % blocks.size()];
    if (k % 4 == 0) {
      // A block: inline (a box) or a plain child, perhaps hidden or left out of the search.
      HtmBlockEntry e;
      HtmBlockEntryInit(&e);
      e.kind = (k & 0x10) ? 2 : 0;
      e.parent = in;
      e.flags = ((k & 0x10) ? kHtmBlockInline : 0) | ((k & 0x20) ? kHtmBlockHidden : 0);
      e.outer = {0, 0, 1000, 1000};
      const int32_t id = s.NewBlock(e, nullptr);
      if (id == kHtmNone) continue;
      if (k & 0x40) {
        HtmBlockState st;
        if (s.ReadBlockState(id, &st)) {
          st.options |= 2;
          s.WriteBlockState(id, st);
        }
      }
      blocks.push_back(id);
    } else {
      // Cells: letters, control codes, nested-block cells naming any block, object frames.
      if (!s.SelectBlock(in) || !s.FlushAppendBuffer()) continue;
      const size_t n = 1 + u8() % 40;
      std::vector<HtmTextUnit> units;
      std::vector<HtmCharAttr> attrs;
      for (size_t j = 0; j < n; ++j) {
        const uint8_t c = u8();
        HtmCharAttr a;
        HtmRunAttrInit(&a);
        HtmTextUnit u = HtmTextUnit(u'a' + c % 4);
        if (c >= 200) {
          u = HtmTextUnit(c % 32);
          if (u >= 5 && u <= 7) a.size = blocks[u8() % blocks.size()];
        }
        units.push_back(u);
        attrs.push_back(a);
      }
      s.StoreRunText(DWORD(s.CurrentState().textLength), DWORD(units.size()), units.data(), attrs.data(), true);
    }
  }
  std::string pattern;
  for (size_t n = 1 + u8() % 4; n > 0; --n) pattern.push_back(char('a' + u8() % 4));
  s.SetFindPattern(u8() & 1, true, true, pattern.c_str());
  for (int i = 0; i < 12; ++i) {
    HtmFindMatch m;
    s.FindText(u8() & 1, &m);
    if (s.SearchCursor().current.level < 1 || s.SearchCursor().current.level > HtmSearchPos::kUsedPairs) std::abort();
  }
  std::vector<HtmTextUnit> out;
  const DWORD all = s.ExportAllText(u8() % 5);
  out.resize(all);
  if (all && s.CopyExportedText(all, out.data()) != all) std::abort();
  for (int i = 0; i < 6; ++i) {
    const int32_t b = blocks[u8() % blocks.size()];
    const DWORD n = s.ExportRangeText(b, u8(), u8(), 3);
    out.resize(n);
    if (n && s.CopyExportedText(n, out.data()) != n) std::abort();
  }
  return 0;
}
