// Placement of document nodes into blocks: text becomes character cells, breaks and rules
// become layout codes, and a range of nodes is laid out up to the first that is not ready.
#pragma once

#include <cstdint>
#include <vector>

#include "pagepane/htmblock.h"
#include "pagepane/htmnode.h"
#include "pagepane/htmparser.h"

// The character-attribute record of a node's style word.
PAGEPANE_API void HtmRunAttrFromStyle(DWORD style, HtmCharAttr* a);
// The class of a character (1 to 4) for line breaking and font choice.
PAGEPANE_API int HtmCharClass(uint16_t code);
// The property bits behind the classes of characters above 255: 0x01 punctuation and
// symbols, 0x02 ideographs, 0x04 letters, 0x08 kana, 0x40 digits.
PAGEPANE_API int HtmCharProperty(uint16_t code);
// The two alignment codes of a block placed for an ALIGN value: first 1 a float (second its
// side, 1 left, 2 right) or 2 an inline object (second its vertical alignment kind).
PAGEPANE_API void HtmBlockAlignCodes(int align, int* first, int* second);
// A length of the page in layout units: a percentage of `free`, or pixels of `onePixel` units.
PAGEPANE_API int32_t HtmLengthToUnits(const HtmLength& length, int32_t free, int32_t onePixel);
// value enlarged by factor / 1024, the added part rounded half away from zero.
PAGEPANE_API int32_t HtmScaleBy1024(int32_t value, int32_t factor);

// What the content tests need of a table cell and a table, until the table classes carry
// them: the cell's children, whether it sits at its own grid origin, and the cached answers.
enum : DWORD { kHtmCellHasContent = 1, kHtmCellRecompute = 2 };
enum : DWORD { kHtmTableAlwaysContent = 2, kHtmTableHasContent = 4 };
struct HtmContentCell {
  CHtmNode* firstChild = nullptr;
  bool atOrigin = true;
  DWORD flags = kHtmCellRecompute;
};
struct HtmContentTable {
  std::vector<HtmContentCell*> cells;
  DWORD flags = 0;
};
// A cell has content when a child is not a marker node; cached until the recompute flag.
PAGEPANE_API bool HtmCellHasContent(HtmContentCell& cell);
// A table has content when a cell at its origin has (cached once found).
PAGEPANE_API bool HtmTableHasContent(HtmContentTable& table);

// A document context that keeps the parsed nodes as one sibling chain (owned) for a layout
// range; tools and tests lay pages out through it.
class PAGEPANE_API CHtmChainSink : public CHtmDocContext {
 public:
  CHtmChainSink() = default;
  CHtmChainSink(const CHtmChainSink&) = delete;
  CHtmChainSink& operator=(const CHtmChainSink&) = delete;
  ~CHtmChainSink() override;
  void AppendNode(CHtmNode* node) override;
  CHtmNode* First() const { return first_; }
  CHtmNode* Last() const { return last_; }

 private:
  CHtmNode* first_ = nullptr;
  CHtmNode* last_ = nullptr;
};

class PAGEPANE_API CHtmLayout {
 public:
  explicit CHtmLayout(CHtmBlockStore& store) : store_(store) {}
  CHtmLayout(const CHtmLayout&) = delete;
  CHtmLayout& operator=(const CHtmLayout&) = delete;

  // Lays out the sibling nodes from `first` to `last` into the current block. Stops at a node
  // that is not ready (remembered as the pause point); while paused a call only moves the
  // range end. Answers the block's layout result when the range is final, else 0.
  int LayoutRange(CHtmNode* first, CHtmNode* last, bool final);
  // Continues a paused range once its node is ready.
  int Resume(bool final);
  bool LayoutChildren(CHtmContainer* container, int32_t block, int arg);
  bool LayoutNode(CHtmNode* node, int32_t block, int arg);
  bool AddNodeCells(CHtmNode* node, int32_t block, int arg);
  bool AddTextCells(CHtmNode* node, int32_t block, int arg);
  bool AppendNewline(int32_t block);
  // A spacer's block: a float or an inline object of its size, anchored at the text's end.
  bool AddSpacerBlock(CHtmSpacerElement* spacer, int32_t block);

  CHtmNode* PausedAt() const { return pause_; }
  CHtmNode* RangeEnd() const { return rangeEnd_; }
  bool NoBreak() const { return noBreak_; }

  static constexpr int kFixedText = 1024;
  static constexpr int kFixedBreaks = 31;

 private:
  bool Store(int32_t block, DWORD n, const HtmTextUnit* units, const HtmCharAttr* attrs);
  bool Code(int32_t block, HtmTextUnit code, const HtmCharAttr* attr = nullptr);
  bool PlaceSiblings(CHtmNode* first, CHtmNode* last, int32_t block, bool stopAtPause);
  CHtmBlockStore& store_;
  bool noBreak_ = false;
  CHtmNode* pause_ = nullptr;
  CHtmNode* rangeEnd_ = nullptr;
  HtmTextUnit units_[kFixedText] = {};
  HtmCharAttr attrs_[kFixedText] = {};
};
