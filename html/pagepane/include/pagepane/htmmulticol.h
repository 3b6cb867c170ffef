// The multi-column block: a container whose own content is flowed into columns of a size it
// works out from its attributes and the space it is given.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "pagepane/api.h"
#include "pagepane/htmnode.h"
#include "pagepane/htmtable.h"

class PAGEPANE_API CHtmMultiColumn : public CHtmContainer {
 public:
  static constexpr DWORD kKind = 0x8028;
  // A length's unit word: low half 0 or 3 absolute (3 layout units), others a percentage; 0x10
  // in the high half when given in pixels.
  struct Length {
    int32_t value = -1;
    uint32_t unit = 0;
  };
  CHtmMultiColumn();
  BOOL IsKindOf(DWORD kind) override { return kind == kKind || kind == HTM_GROUP_NESTED; }
  void LayoutContent() override {}
  void ResetLayout() override { placed_ = false; }
  void ToHimetric() override {}
  void AppendInner(CHtmNode* node) override { AppendToContent(node); }
  // A nested parse fills the content, not the block's own child list.
  void AddChild(CHtmNode* node) override { AppendToContent(node); }

  // The column size for an available size.
  SIZE ColumnSize(int32_t availableWidth, int32_t availableHeight);
  // The pixel sizes to layout units at `scale` (layout units per 256 pixels, across and down);
  // gives the gutter in layout units, -1 when none was given.
  int32_t ToLayoutUnits(int32_t scaleX, int32_t scaleY);
  void SetGutter(int32_t value, int unit);
  int32_t GetGutter() const { return gutterPixels == -1 ? -1 : gutter; }
  // The gap between the columns: the gutter when one was given, else the default gap.
  int32_t Gap() const { return gutter >= 0 ? gutter : m_nDefaultGap; }
  void AppendToContent(CHtmNode* node);
  // 0 when the block already stands at the point; else lays the content out at the column size
  // for the available size and gives 1 with the element as the changed node.
  int Place(POINT at, SIZE available, CHtmNode** changed);
  // The next Place lays out again; nested blocks of the content too when recursive.
  void Relayout(bool recursive);

  CHtmCellContent* Content() const { return content_.get(); }
  // The block of the block store the content flows in, in columns; kHtmNone before layout.
  int32_t Block() const { return block_; }
  void SetBlock(int32_t block) { block_ = block; }
  // Lays the content out at the column size; the layout driver's part.
  std::function<void(CHtmMultiColumn&, SIZE)> m_layout;
  int m_nLayouts = 0;
  // The gap of columns without GUTTER in layout units (the layout gives the store's).
  int32_t m_nDefaultGap = 0;

  bool vertical = false, automatic = false;
  int32_t chars = 0, lines = 0;
  Length width, height, colWidth, colHeight;
  int32_t widthPixels = 0, heightPixels = 0, colWidthPixels = 0, colHeightPixels = 0;
  int32_t columns = 1;
  int32_t gutter = -1, gutterPixels = -1;

 private:
  std::unique_ptr<CHtmCellContent> content_;
  POINT at_{0, 0};
  bool placed_ = false;
  int32_t block_ = kHtmNone;
};

class CHtmLayout;
class CHtmBlockStore;
// A multi-column block met by the node layout in a container block: its own block is made in
// the container at the text's end, the content is laid into it once, and the block is flowed
// into its columns (balanced, or filled in turn when a height is given). False when the block
// cannot be made.
PAGEPANE_API bool HtmLayoutMultiColumn(CHtmLayout& layout, CHtmBlockStore& store, CHtmMultiColumn* block,
                                       int32_t container);
// The block flowed again at the room its container gives now (its content changed, the page
// was resized); when its extent changed, the container's lines make room for it. True then,
// with the block's placed rectangle before and after.
PAGEPANE_API bool HtmRelayoutMultiColumn(CHtmLayout& layout, CHtmBlockStore& store, CHtmMultiColumn* block,
                                         HtmRect* before, HtmRect* after);
