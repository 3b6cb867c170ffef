// Random node sequences (kinds, break counts, style words, texts up to past 1024 bytes, spacers) placed
// through a layout range and laid out: every call returns and no buffer is overrun.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "pagepane/htmlayout.h"

namespace {

// Readiness is under the harness's control: a node built with ready 0 keeps reporting not ready
// until the target sets ready_ to 1 ahead of Resume.
class FuzzNode : public CHtmPlainNode {
 public:
  FuzzNode(DWORD kind, DWORD word, int ready) : CHtmPlainNode(kind, word), ready_(ready) {}
  int IsReady() override { return ready_; }
  int ready_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CHtmBlockStore s;
  if (!s.Open() || s.CreateRootBlock() == kHtmNone || !s.SelectBlock(s.Root())) std::abort();
  size_t at = 0;
  // Past the end of the input this yields zeros, so a node whose bytes run out midway still gets
  // all its fields filled.
  auto u8 = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  auto u32 = [&]() -> DWORD {
    DWORD v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | u8();
    return v;
  };
  std::vector<std::unique_ptr<CHtmNode>> nodes;
  for (int i = 0; i < 48 && at < size; ++i) {
    const uint8_t k = u8();
    switch (k % 7) {
      case 0:
      case 1: {
        auto t = std::make_unique<CHtmElement>(HTM_KIND_TEXT);
        // The top bit of k selects 1000 to 1255 bytes, which straddles 1024; without it the text
        // has 0 to 255.
        size_t n = (k & 0x80) ? 1000 + u8() : u8();
        char* text = static_cast<char*>(std::malloc(n + 1));
        // Forcing the low bit makes each byte odd and so non-zero: 0x00 becomes 0x01, 0x62 becomes
        // 0x63.
        for (size_t j = 0; j < n; ++j) text[j] = char(u8() | 1);  // no NUL inside
        text[n] = 0;
        t->SetText(text);
        t->SetCharWord(u32());
        t->SetPackedWord(u32());
        nodes.push_back(std::move(t));
        break;
      }
      case 2:
        // Only a byte of 7 makes a break that is not ready; exhausted input reads 0 and gives a
        // ready one.
        nodes.push_back(std::make_unique<FuzzNode>(HTM_KIND_BREAK, u32(), u8() != 7));
        break;
      case 3: {
        auto r = std::make_unique<CHtmRuleElement>();
        r->m_nSize = LONG(u32());
        r->m_nWidth = LONG(u32());
        r->m_nWidthUnit = u8() & 1;
        nodes.push_back(std::move(r));
        break;
      }
      case 4:
        nodes.push_back(std::make_unique<CHtmListMarker>(u8(), int(u32())));
        break;
      case 5: {
        auto sp = std::make_unique<CHtmSpacerElement>();
        sp->m_nSpacerKind = u8() % 4;
        for (HtmLength* l : {&sp->m_size, &sp->m_width, &sp->m_height}) {
          l->value = LONG(u32());
          // A byte divisible by 3 leaves the unit 0, as exhausted input does; otherwise it is
          // 0x100000 or 0x100001.
          l->unit = u8() % 3 ? 0x100000u | (u8() & 1) : 0;
        }
        sp->m_nAlign = u8();
        nodes.push_back(std::move(sp));
        break;
      }
      default:
        nodes.push_back(std::make_unique<FuzzNode>(u8() % 2 ? HTM_KIND_SPACE : DWORD(u32()), u32(), 1));
        break;
    }
  }
  // front() and back() below need at least one node.
  if (nodes.empty()) return 0;
  // The links are plain pointers in vector order; the vector stays the owner.
  for (size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i]->m_pNext = nodes[i + 1].get();
  CHtmLayout layout(s);
  layout.LayoutRange(nodes.front().get(), nodes.back().get(), u8() & 1);
  // Nodes that held the layout up now report ready, so Resume can be tried past them.
  for (auto& n : nodes)
    if (auto* f = dynamic_cast<FuzzNode*>(n.get())) f->ready_ = 1;
  layout.Resume(true);
  // Links are cleared before the vector destroys the nodes, so none points at a neighbour already
  // gone.
  for (auto& n : nodes) n->m_pNext = nullptr;
  return 0;
}
