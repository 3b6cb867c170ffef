// Random pages laid out headless through the parser, the node layout (or the layout driver's
// steps, image re-measuring and resize) and the object blocks (images as objects and floats,
// alternative texts, named anchors, tables with spans and nested tables), then laid out again at
// another width, with paragraph records written into the blocks the page made: every call
// returns, nothing is read or written outside its buffer, and each anchor is a bounded string.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../objectsink.h"
#include "pagepane/htmobject.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

int32_t Width(uint8_t k) {
  static const int32_t widths[] = {16000, 1, 400, 2600, 10600, 100000, 1 << 24, 0};
  return widths[k % 8];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t first = data[0], second = data[1], ops = data[2];
  CHtmBlockStore store;
  if (!store.Open() || store.CreateRootBlock() == kHtmNone) std::abort();
  HtmBlockEntry root;
  Check(store.ReadBlockEntry(store.Root(), &root));
  Check(store.UpdateBlockRect(store.Root(), {0, 0, Width(first), kHtmNone}, root.margins));
  Check(store.SelectBlock(store.Root()));
  CObjectPageSink sink;
  if (ops & 64) sink.SetTableStore(&store);
  sink.Parse(std::string(reinterpret_cast<const char*>(data + 3), size - 3));
  if (!sink.First()) return 0;
  CHtmLayout layout(store);
  if (ops & 16) {
    // Through the layout driver as a view's steps run it: the page in two steps, then the
    // images re-measured after their size changed, one of them completing the page.
    CHtmNode* middle = sink.First();
    for (int i = 0; i < (second & 15) && middle->m_pNext && middle->m_pNext != sink.Last(); ++i) middle = middle->m_pNext;
    RECT changed{};
    const RECT view{0, 0, LONG(Width(first) / 26), 300};
    layout.SetPending(sink.First(), middle, false);
    layout.LayoutPending(view, &changed, nullptr);
    if (middle != sink.Last()) layout.SetPending(middle->m_pNext, sink.Last(), true);
    else layout.SetPending(nullptr, nullptr, true);
    layout.LayoutPending(view, &changed, nullptr);
    bool firstImage = true;
    for (CHtmNode* n = sink.First(); n; n = n->m_pNext) {
      auto* image = dynamic_cast<CHtmImageElement*>(n);
      if (!image) continue;
      HtmApplyNaturalSize(&image->m_width, &image->m_height, ops & 0x7f, second, false);
      CHtmNode* top = nullptr;
      layout.RelayoutNode(image, &changed, nullptr, (ops & 32) ? TRUE : FALSE, &top, firstImage);
      firstImage = false;
    }
    layout.RelayoutNode(nullptr, &changed, nullptr, TRUE, nullptr, FALSE);
    layout.ResizeRoot({0, 0, Width(second), kHtmNone});
  } else {
    layout.LayoutRange(sink.First(), sink.Last(), true);
  }

  // Paragraph records in the root and in the blocks of the first images.
  int images = 0;
  for (CHtmNode* n = sink.First(); n && images < 8; n = n->m_pNext) {
    auto* image = dynamic_cast<CHtmImageElement*>(n);
    if (!image || image->m_nBlock == kHtmNone) continue;
    ++images;
    if (ops & 1) store.SetParagraphAlignment(image->m_nBlock, ops >> 4);
    if (ops & 2) {
      const int32_t values[6] = {ops, -ops, 1, 0, ops & 7, ops >> 5};
      const HtmTextUnit fit[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
      HtmCharAttr attrs[8];
      for (HtmCharAttr& a : attrs) HtmRunAttrInit(&a);
      store.SetParagraphIndents(image->m_nBlock, values, fit, attrs);
    }
  }
  if (ops & 4) store.SetParagraphAlignment(store.Root(), second & 3);
  if (ops & 8) store.InsertClearItem(store.Root(), second >> 6);

  // Another width: the floats and objects are placed again.
  Check(store.ReadBlockEntry(store.Root(), &root));
  store.UpdateBlockRect(store.Root(), {0, 0, Width(second), kHtmNone}, root.margins);
  if (store.SelectBlock(store.Root())) store.LayoutAll();

  const DWORD anchors = store.NamedAnchorCount();
  for (DWORD i = 0; i < anchors && i < 4096; ++i) {
    HtmNamedAnchorRecord r;
    Check(store.ReadNamedAnchor(i, &r));
    Check(r.index == int16_t(i));
    Check(std::memchr(r.name, 0, sizeof r.name) != nullptr);
    if (i == 0) Check(store.FindNamedAnchor(r.name) == 0);
  }
  HtmNamedAnchorRecord none;
  Check(!store.ReadNamedAnchor(anchors, &none));
  return 0;
}
