// Placement of document nodes into blocks: text becomes character cells, breaks and rules
// become layout codes, and a range of nodes is laid out up to the first that is not ready.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "gdi/gdi.h"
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

class CHtmPainter;

class PAGEPANE_API CHtmLayout {
 public:
  explicit CHtmLayout(CHtmBlockStore& store) : m_nSerial(NextSerial()), store_(store) {}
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
  // A block of w x h units at the text's end: a float (first 1, second its side) or an inline
  // object (first 2, second its alignment kind); its id, kHtmNone when it could not be made.
  int32_t AddInlineObject(int32_t block, int32_t w, int32_t h, int first, int second);
  // A spacer's block: a float or an inline object of its size, anchored at the text's end.
  bool AddSpacerBlock(CHtmSpacerElement* spacer, int32_t block);

  // ---- the layout driver: what a step lays out and what a changed object lays out again.
  // Changed areas come back in device pixels of the document (the scroll origin not taken off).
  // The nodes a loading step brings; LayoutPending lays them out.
  void SetPending(CHtmNode* first, CHtmNode* last, bool final);
  bool HasPending() const { return pendingFirst_ || pendingFinal_; }
  // The pending nodes laid out for the view's client rectangle; the root block's line count.
  LONG LayoutPending(const RECT& viewRect, RECT* changed, HDC dc);
  // After `node` changed size (null: the root, when a full relayout is pending); *top gets
  // the container the caller re-places next. `first` starts the changed area anew.
  LONG RelayoutNode(CHtmNode* node, RECT* changed, HDC dc, BOOL complete, CHtmNode** top, BOOL first);
  // A view resize (document units): less than 5 units of width changes nothing.
  void ResizeRoot(const HtmRect& rect);
  // The client rectangle (pixels) becomes the root's rectangle, its margins kept.
  void SetLayoutWidth(const RECT& client, HDC dc);
  // An embedded object of `pixels` in the current block, its block remembered for the node.
  bool AddSizedObject(CHtmNode* node, SIZE pixels, HDC dc);
  // Measures a block-owning node again and resizes its block; true when its size changed.
  bool RelayoutNodeBlock(CHtmNode* node);
  void SetNodeBlock(CHtmNode* node, int32_t block) {
    if (nodeBlocks_.insert_or_assign(node, block).second) placed_.push_back(node);
  }
  int32_t NodeBlock(CHtmNode* node) const;
  // The nodes given blocks, in the order they were placed (the window thread's own list: the
  // parser may still be appending to the document).
  const std::vector<CHtmNode*>& PlacedNodes() const { return placed_; }
  // The block of an element changed its extent: the container's changed lines are shown and
  // the view decides its scroll bars again (TakeExtentChanged).
  void ExtentChanged(int32_t block);
  bool TakeExtentChanged();
  // Elements measured again whenever the view's size changes.
  void AddSecondPass(CHtmNode* node) { secondPass_.push_back(node); }
  const std::vector<CHtmNode*>& SecondPass() const { return secondPass_; }
  // Some element takes its size from the view's height too (vertical lines without a height).
  bool FollowsHeight() const;
  // The painter whose scale converts units and pixels (null: 96 pixels an inch).
  void SetPainter(CHtmPainter* painter) { painter_ = painter; }
  int32_t ToPixels(int32_t units) const;
  int32_t ToUnits(int32_t pixels) const;
  LONG RootLines();
  const HtmRect& LayoutRect() const { return layoutRect_; }
  void SetLayoutRect(const HtmRect& r) { layoutRect_ = r; }
  int32_t ContentHeight() const { return contentHeight_; }
  bool FullRelayoutPending() const { return fullPending_; }
  // The view showed the changed area.
  void ClearChanged() { changed_ = HtmUnsetRect(); }
  int m_nRootLayouts = 0;  // whole-root layouts of the driver (tests read them)
  // Tells one page's layout from the next (a document makes a new layout for each page).
  const unsigned m_nSerial;
  static unsigned NextSerial();
  friend class CHtmPainter;

  CHtmNode* PausedAt() const { return pause_; }
  CHtmNode* RangeEnd() const { return rangeEnd_; }
  bool NoBreak() const { return noBreak_; }

  static constexpr int kFixedText = 1024;
  static constexpr int kFixedBreaks = 31;

 private:
  bool Store(int32_t block, DWORD n, const HtmTextUnit* units, const HtmCharAttr* attrs);
  bool Code(int32_t block, HtmTextUnit code, const HtmCharAttr* attr = nullptr);
  bool PlaceSiblings(CHtmNode* first, CHtmNode* last, int32_t block, bool stopAtPause);
  LONG LayOutPendingNodes();
  void AddChanged(const HtmRect& r);
  void AddChangedFromLine(DWORD line);
  RECT ChangedInPixels() const;
  HtmRect PixelsToUnits(const RECT& r);
  CHtmBlockStore& store_;
  CHtmPainter* painter_ = nullptr;
  HtmRect layoutRect_ = HtmUnsetRect();
  int32_t contentHeight_ = 0;
  CHtmNode* pendingFirst_ = nullptr;
  CHtmNode* pendingLast_ = nullptr;
  bool pendingFinal_ = false;
  bool fullPending_ = false;
  HtmRect changed_ = HtmUnsetRect();
  std::unordered_map<CHtmNode*, int32_t> nodeBlocks_;
  std::vector<CHtmNode*> placed_;
  std::vector<CHtmNode*> secondPass_;
  bool extentChanged_ = false;
  bool noBreak_ = false;
  CHtmNode* pause_ = nullptr;
  CHtmNode* rangeEnd_ = nullptr;
  HtmTextUnit units_[kFixedText] = {};
  HtmCharAttr attrs_[kFixedText] = {};
};
