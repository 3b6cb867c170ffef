// Table layout: width ranges of the columns, the three width modes, spanning cells, row
// heights, whole-pixel positions of the cells and the quarter turn of vertical tables. A table
// is one block of the block store; each cell's content is a child block of it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pagepane/api.h"
#include "pagepane/htmblock.h"
#include "pagepane/htmnode.h"

// A width or height attribute: value -1 none; kind low half 0 pixels, 1 percent, 3 layout
// units, high half 0x0010 when given.
struct HtmTableLength {
  int32_t value = -1;
  uint32_t kind = 0;
  bool Given() const { return value != -1 && (kind & 0x00100000u) != 0; }
};
constexpr uint32_t kHtmLengthGiven = 0x00100000u;
enum : uint32_t { kHtmLengthPixels = 0, kHtmLengthPercent = 1, kHtmLengthUnits = 3 };

// A length attribute resolved against a base: none for -1, 0 for pixels, percent rounded to
// nearest, units as they are.
PAGEPANE_API int32_t HtmResolveLength(const HtmTableLength& l, int32_t base, bool* none = nullptr);
// The entry of a block that stands in its parent's text as an inline object (a table's, a
// caption's, a multi-column block's), anchored at the position, of the node.
PAGEPANE_API HtmBlockEntry HtmInlineBlockEntry(int32_t parent, int32_t anchorPos, CHtmNode* node);
// Rounded up as the table layout rounds its factors: truncated, plus one when below.
PAGEPANE_API int32_t HtmCeil(double x);

// The content a parse puts into one cell: the cell's own node list, laid out into the cell's
// block.
class PAGEPANE_API CHtmCellContent : public CHtmContainer {
 public:
  CHtmCellContent() { m_nKind = 100; }
  BOOL IsKindOf(DWORD kind) override { return kind == 100 || kind == 0x100; }
  void LayoutContent() override {}
  void ResetLayout() override {}
  void ToHimetric() override {}
  void AppendInner(CHtmNode* node) override { CHtmNode::Append(node); }
  // Ready when every node of the content is: asked in order from the node at which the last
  // test stopped, so nodes found ready are not asked again.
  int IsReady() override;
  CHtmNode* m_pReadyFrom = nullptr;
};

// The defaults a row gives its cells; reset from the table at every row.
struct HtmTableRowDefaults {
  int32_t noWrap = 0, align = 0, valign = 3;
  COLORREF colors[5] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
};
enum { kHtmTableBackground = 0, kHtmTableText, kHtmTableLink, kHtmTableVisited, kHtmTableActive };

class PAGEPANE_API CHtmTableCell {
 public:
  int32_t block = kHtmNone;
  bool header = false;
  COLORREF colors[5] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  // What the parse put into the cell; null for cells made by the layout's callers.
  std::unique_ptr<CHtmCellContent> content;
  int16_t row = 0, column = 0, rowspan = 1, colspan = 1;
  HtmTableLength width, height;
  uint16_t widthPixels = 0, heightPixels = 0;
  int32_t align = 5, valign = 3;
  int32_t innerWidth = 0, contentHeight = 0, outerWidth = 0, outerHeight = 0, offset = 0;
  int32_t x = 0, y = 0, xPixels = 0, yPixels = 0, widthInPixels = 0, heightInPixels = 0;
  int32_t maxWidth = 1, minWidth = 1;
  int32_t flags = 0;  // 1 measured, 8 nowrap, 16 sizes converted to layout units
  bool HasContent(CHtmBlockStore& store) const;
};

class PAGEPANE_API CHtmColumnWidths {
 public:
  bool Reset(int rows, int columns, int32_t initial);
  std::vector<int32_t> max, min, scratch, rowHeight;
  std::vector<CHtmTableCell*> listA, listB;
  int32_t initial = 1;
  void RaiseMin(int first, int count, int32_t target, int64_t smin, int64_t smax);
  void ScaleMax(int first, int count, int32_t target, int64_t sum);
  void ScaleRows(int first, int count, int32_t target, int64_t sum);
};

class CHtmLayout;
// The container of a table's CAPTION content; its block is laid out at the table's width.
class PAGEPANE_API CHtmCaption : public CHtmContainer {
 public:
  CHtmCaption() { m_nKind = HTM_KIND_CAPTION; }
  BOOL IsKindOf(DWORD kind) override { return kind == HTM_KIND_CAPTION; }
  void LayoutContent() override {}
  void ResetLayout() override {}
  void ToHimetric() override {}
  void AppendInner(CHtmNode* node) override { CHtmNode::Append(node); }
  // The flag word, its level bits and bit 31 are those of the node the caption stands for
  // (its table); none without one.
  DWORD GetPackedWord() override { return m_pLinked ? m_pLinked->GetPackedWord() : 0; }
  DWORD GetBits0to7() override { return m_pLinked ? m_pLinked->GetBits0to7() : 0; }
  DWORD GetBit31() override { return m_pLinked ? m_pLinked->GetBit31() : 0; }
  int32_t block = kHtmNone;
  int32_t align = 0, valign = 0;
  CHtmNode* m_pLinked = nullptr;
};

class CHtmTable;
// A table the parse made, met by the node layout in a container block: its blocks are made,
// each cell's content is laid into its cell's block and the table is laid out at the
// container's width, once. False when the blocks cannot be made.
PAGEPANE_API bool HtmPrepareParsedTable(CHtmLayout& layout, CHtmBlockStore& store, CHtmTable* table, int32_t container);

class PAGEPANE_API CHtmTable : public CHtmContainer {
 public:
  static constexpr int kMaxSlots = 1 << 20;  // rows x columns a page may ask for
  explicit CHtmTable(CHtmBlockStore& store);
  ~CHtmTable() override;

  // The element's side: kind 0x8013, a nested container of the parse.
  BOOL IsKindOf(DWORD kind) override { return kind == HTM_KIND_TABLE || kind == HTM_GROUP_NESTED; }
  // Lays the table out again in its parent block's width.
  void LayoutContent() override;
  void ToHimetric() override { Convert(); }
  // Caption content goes to the caption container while one is open.
  void AppendInner(CHtmNode* node) override;
  // The table whose block this is (a nested table in a cell's content); null for other blocks.
  static CHtmTable* OfBlock(CHtmBlockStore& store, int32_t block);

  // Building the grid (the parser's side): a cell at its origin slot, spanning slots; null
  // when the slots are outside what a table may hold. The content block is made in the table's
  // block.
  int32_t CreateBlock(int32_t parent, int32_t anchorPos);
  CHtmTableCell* AddCell(int row, int column, int rowspan, int colspan);
  CHtmTableCell* GetCell(int row, int column) const;
  // The parse's side: rows, cells at the next free slot, spans of the current cell. A page
  // asks for any span: spans are cut to kMaxSpan, and the grid holds at most kMaxColumns
  // columns, kMaxRows rows and kMaxSlots slots; a cell or row beyond them is not made (null).
  static constexpr int kMaxSpan = 1000, kMaxColumns = 1000, kMaxRows = 32767;
  HtmTableRowDefaults* NewRow();
  CHtmTableCell* AddCell(bool header);
  void SetColumnSpan(int n);
  void SetRowSpan(int n);
  CHtmTableCell* CurrentCell() const { return m_pOpenInner && !(flags_ & 8) ? GetCell(row_, column_) : nullptr; }
  HtmTableRowDefaults& RowDefaults() { return rowDefaults_; }
  int CurrentRow() const { return row_; }
  int CurrentColumn() const { return column_; }
  // Table colours (background, text, link, visited, active) and border colours; -1 none.
  COLORREF colors[5] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  COLORREF borderColor = 0xFFFFFFFF, borderLight = 0xFFFFFFFF, borderDark = 0xFFFFFFFF;
  int32_t align = 0;
  bool bordered = false;
  // Blocks for a table the parse made: the table's block in the container and one per cell.
  bool PrepareBlocks(int32_t container, int32_t anchorPos);
  // A parsed table with a caption: the caption's block in the container with the caption's
  // content laid into it, and the table's block anchored in the caption's block. Nothing when
  // there is no caption or the blocks are made.
  bool PrepareCaption(CHtmLayout& layout, int32_t container, int32_t anchorPos);
  // The quarter turn of the grid for vertical writing, whatever the direction flag says.
  void RotateGrid();
  const std::vector<std::unique_ptr<CHtmTableCell>>& Cells() const { return cells_; }
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  int32_t Block() const { return block_; }

  // Attributes in pixels before the conversion to layout units.
  HtmTableLength width, height;
  int32_t borderPixels = 1, spacingPixels = 2, paddingPixels = 1, hspacePixels = 0, vspacePixels = 0;
  bool vertical = false;  // direction="vert" or "vertical": turned before the first layout
  bool hasResume = false;  // parsing continues in another container after the table
  // The caption container and its block (kind 2, beside the table's block in the same
  // parent), made when the first caption content arrives; content goes there until
  // EndCaption.
  CHtmCaption* OpenCaption();
  void EndCaption();
  const CHtmCaption* Caption() const { return caption_.get(); }
  bool HasCaption() const { return caption_ != nullptr; }

  // Lays the table out for the reference size (its width is the container's) and the
  // available width; 0 when nothing was done (no border and no content, same inputs as the
  // last layout, or no width range).
  int Layout(SIZE reference, int32_t available, int32_t* outWidth);
  int GetWidthRange(int32_t inner, int32_t* minimum, int32_t* maximum, int fit);
  int ComputeColumnWidths(int32_t inner);
  int ChooseWidthMode(int32_t available, int32_t minimum, int32_t maximum);
  void PositionCells(int32_t referenceHeight);
  SIZE ToPixels(int32_t w, int32_t h) const;
  bool SetBlockRect(SIZE size);
  void Rotate();
  void ResetLayout() override;
  // Pixel sizes to layout units: the table's once, each cell's once.
  void Convert();
  // What a cell holds changed size: the cells are measured and laid out again at the
  // container's width, and when the table's block changed size the container's lines make
  // room for it. True when the block changed; `before` and `after` get the placed rectangle of
  // the block the container holds (the caption's when there is one).
  bool RelayoutForContent(HtmRect* before, HtmRect* after);
  // The block the container's text anchors: the caption's when there is one, else the table's.
  int32_t AnchoredBlock() const;
  static constexpr int32_t kCellConverted = 16;

  // Results.
  const CHtmColumnWidths* Widths() const { return widths_.get(); }
  int32_t Border() const { return border_; }
  int32_t Spacing() const { return spacing_; }
  int32_t Padding() const { return padding_; }
  SIZE Size() const { return size_; }
  SIZE SizeInPixels() const { return sizePixels_; }
  int32_t Flags() const { return flags_; }
  int32_t MaxSum() const { return maxSum_; }
  int32_t MinSum() const { return minSum_; }
  int32_t LastMode() const { return lastMode_; }

 private:
  void ConvertCells();
  bool Grow(int rows, int columns, int maxColumns = kMaxColumns);
  CHtmTableCell*& Slot(int row, int column) { return grid_[size_t(row) * size_t(stride_) + size_t(column)]; }
  CHtmTableCell* NewCell(int row, int column);
  void Measure(CHtmTableCell* cell, int32_t inner);
  // Widths of a cell's content; nested tables and text boxes of kind 0x8028 are laid out
  // first, at their widest and then at their narrowest.
  void MeasureCellContent(int32_t block, int32_t inner, int32_t* maximum, int32_t* minimum);
  // The blocks of a cell's content laid out on their own: nested tables and text boxes.
  void SeparateChildren(int32_t block, std::vector<CHtmTable*>* tables, std::vector<int32_t>* boxes);
  void LayoutBox(int32_t block);
  bool Unplace(int32_t block);
  void LayoutAtWidth(CHtmTableCell* cell, SIZE reference, int32_t w);
  int32_t LayoutCellContent(int32_t block, SIZE reference, int32_t width);
  int32_t AttrWidth(const CHtmTableCell* cell, int32_t base) const;
  int64_t SumOver(const std::vector<int32_t>& v, int first, int count, bool skipZeroMin) const;

  CHtmBlockStore& store_;
  int32_t block_ = kHtmNone;
  int32_t scaleX_ = 0, scaleY_ = 0;
  bool converted_ = false;
  int32_t border_ = 0, spacing_ = 0, padding_ = 0, hspace_ = 0, vspace_ = 0;
  int rows_ = 0, columns_ = 0, stride_ = 0;  // slots of a row: row r starts at r x stride_
  std::vector<CHtmTableCell*> grid_;
  std::vector<std::unique_ptr<CHtmTableCell>> cells_;
  std::unique_ptr<CHtmColumnWidths> widths_;
  std::unique_ptr<CHtmCaption> caption_;
  int32_t parent_ = kHtmNone;
  int32_t maxSum_ = 1, minSum_ = 1, lastInner_ = kHtmNone, lastHeight_ = kHtmNone, lastAvailable_ = kHtmNone;
  SIZE size_{0, 0}, sizePixels_{0, 0};
  int32_t flags_ = 4;
  int32_t lastMode_ = 0;
  int row_ = -1, column_ = -1;
  HtmTableRowDefaults rowDefaults_;

 public:
  // Ready when the content of every cell at its origin is: the layout waits at a table whose
  // cells still hold a node that is not ready.
  int IsReady() override;
};
