// Table layout over the block store.
#include <algorithm>
#include <cmath>
#include <new>

#include "gdi/owned.h"
#include "layoutwork.h"
#include "pagepane/htmattr.h"
#include "pagepane/htmlayout.h"
#include "pagepane/htmtable.h"
#include "win32/windows.h"

namespace {

// Tables nested deeper than this in one another are measured and laid out as plain objects:
// every level lays the next out again, and the call stack is the only bound otherwise.
constexpr int kMaxNesting = 32;
// Counts the cell measurements and layouts that are under way inside one another on this thread;
// SeparateChildren reads it.
thread_local int g_nesting = 0;
// Holds one level for as long as it lives, so early returns give the level back too.
struct Nesting {
  Nesting() { ++g_nesting; }
  ~Nesting() { --g_nesting; }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;
};


// A cell's block belongs to the table's block and starts with an empty rectangle; PositionCells
// gives it its place.
HtmBlockEntry CellEntry(int32_t table) {
  HtmBlockEntry e;
  HtmBlockEntryInit(&e);
  e.kind = 0;
  e.parent = table;
  e.outer = {0, 0, 0, 0};
  e.margins = {0, 0, 0, 0};
  e.visibility = 1;
  return e;
}

// scale is layout units per pixel times 256. At 96 dpi it is 6773, so 10 pixels give 67730 / 256 =
// 264 units, rounded down.
int32_t Pixels(int32_t px, int32_t scale) { return HtmClamp32(int64_t(px) * scale / 256); }

// A pixel length becomes layout units (unit 3); other units stay.
void ToUnits(HtmTableLength& l, int32_t scale) {
  if (l.value != -1 && (l.kind & 0xffff) == kHtmLengthPixels) {
    l.value = Pixels(l.value, scale);
    // The kind changes along with the value, so a second call finds nothing left to convert. The
    // high half of kind is kept.
    l.kind = (l.kind & 0xffff0000u) | kHtmLengthUnits;
  }
}

}  // namespace

// Describes a block that stands in its parent's text like a character, at anchorPos. The entry
// holds a plain pointer to the node, so a node that dies first has to take itself out, as the
// table's destructor does.
HtmBlockEntry HtmInlineBlockEntry(int32_t parent, int32_t anchorPos, CHtmNode* node) {
  HtmBlockEntry e;
  HtmBlockEntryInit(&e);
  e.kind = 2;
  e.parent = parent;
  e.flags = kHtmBlockInline;
  e.outer = {0, 0, 0, 0};
  e.margins = {0, 0, 0, 0};
  e.visibility = 1;
  e.anchorPos = anchorPos;
  e.value[0] = 1;
  e.node = node;
  return e;
}

// An unset length gives 0 and reports it through none, which tells it from a real zero. Pixel
// lengths also give 0, so Convert has to run before lengths are resolved. Percentages round to the
// nearest unit: 33 percent of 250 is (8250 + 50) / 100 = 83.
int32_t HtmResolveLength(const HtmTableLength& l, int32_t base, bool* none) {
  if (none) *none = l.value == -1;
  if (l.value == -1) return 0;
  switch (l.kind & 0xffff) {
    case kHtmLengthPixels: return 0;
    case kHtmLengthPercent: return HtmClamp32((int64_t(l.value) * base + 50) / 100);
    default: return l.value;
  }
}

int32_t HtmCeil(double x) {
  // Only NaN differs from itself; it would have no defined integer value in the cast below.
  if (!(x == x)) return 0;
  // Both ends stop one short of kHtmNone, so a computed width cannot be taken for the unset mark.
  if (x >= double(kHtmNone) - 1) return kHtmNone - 1;
  if (x <= -double(kHtmNone) + 1) return -kHtmNone + 1;
  // The cast cuts towards zero, so only a positive fraction needs one more: 2.1 becomes 2 and then
  // 3, while -2.5 becomes -2, which is already the ceiling.
  const int64_t t = int64_t(x);
  return HtmClamp32(double(t) < x ? t + 1 : t);
}

bool CHtmTableCell::HasContent(CHtmBlockStore& store) const {
  // A text length of 1 still counts as empty.
  HtmBlockState st;
  return block != kHtmNone && store.ReadBlockState(block, &st) && st.textLength > 1;
}

// ---- column widths

bool CHtmColumnWidths::Reset(int rows, int columns, int32_t init) {
  try {
    // init is the floor from which each column and row grows. ComputeColumnWidths also compares
    // with it to tell whether a column's minimum has been raised yet.
    initial = init;
    max.assign(size_t(columns), init);
    min.assign(size_t(columns), init);
    scratch.assign(size_t(columns), 0);
    rowHeight.assign(size_t(rows), init);
    listA.clear();
    listB.clear();
    listA.reserve(16);
    listB.reserve(16);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Brings the minimums of the spanned columns up to target in all. smin and smax are the caller's
// sums over the same columns. Columns with minimum 0 have no content and get no share.
void CHtmColumnWidths::RaiseMin(int first, int count, int32_t target, int64_t smin, int64_t smax) {
  const int end = std::min<int>(first + count, int(min.size()));
  if (smax >= target) {
    // Enough room below the maximums: the missing amount is shared out by each column's slack.
    // With minimums 10 and 20, maximums 30 and 60 and target 60, K is 60 and the missing 30 splits
    // into 10 and 20, giving 20 and 40.
    int64_t K = 0;
    for (int c = first; c < end; ++c)
      if (min[c] != 0 && min[c] < max[c]) K += int64_t(max[c]) - min[c];
    if (K == 0) return;
    for (int c = first; c < end; ++c) {
      if (min[c] == 0 || min[c] >= max[c]) continue;
      min[c] = HtmClamp32(min[c] + int64_t(HtmCeil(double(int64_t(max[c]) - min[c]) * double(target - smin) / double(K))));
    }
  } else if (smax > 0) {
    // With maximums 30 and 60 and target 180 the factor is 2, and the minimums become 60 and 120.
    for (int c = first; c < end; ++c)
      if (min[c] != 0) min[c] = HtmCeil(double(max[c]) * double(target) / double(smax));
  }
}

// Scales the columns in proportion, so wide ones gain most: 100 and 50 with target 300 become 200
// and 100. Rounding up may push the total slightly over target.
void CHtmColumnWidths::ScaleMax(int first, int count, int32_t target, int64_t sum) {
  if (sum <= 0) return;
  const int end = std::min<int>(first + count, int(max.size()));
  for (int c = first; c < end; ++c)
    if (min[c] != 0) max[c] = HtmCeil(double(max[c]) * double(target) / double(sum));
}

// Unlike the columns, rows are scaled without leaving any out.
void CHtmColumnWidths::ScaleRows(int first, int count, int32_t target, int64_t sum) {
  if (sum <= 0) return;
  const int end = std::min<int>(first + count, int(rowHeight.size()));
  for (int r = first; r < end; ++r) rowHeight[r] = HtmCeil(double(rowHeight[r]) * double(target) / double(sum));
}

// ---- the table

CHtmTable::CHtmTable(CHtmBlockStore& store) : store_(store) { m_nKind = HTM_KIND_TABLE; }
CHtmTable::~CHtmTable() {
  // The block store outlives the table's blocks; they must not name a freed node.
  HtmBlockEntry e;
  // The node is compared first, so an entry that now names something else is left alone.
  if (block_ != kHtmNone && store_.ReadBlockEntry(block_, &e) && e.node == this) {
    e.node = nullptr;
    store_.WriteBlockEntry(block_, e);
  }
  if (caption_ && caption_->block != kHtmNone && store_.ReadBlockEntry(caption_->block, &e) && e.node == caption_.get()) {
    e.node = nullptr;
    store_.WriteBlockEntry(caption_->block, e);
  }
}

CHtmTable* CHtmTable::OfBlock(CHtmBlockStore& store, int32_t block) {
  HtmBlockEntry e;
  // The kind has to be checked before the cast, since a block's node may also be a caption or a
  // text box.
  if (!store.ReadBlockEntry(block, &e) || !e.node || !e.node->IsKindOf(HTM_KIND_TABLE)) return nullptr;
  CHtmTable* t = static_cast<CHtmTable*>(e.node);
  // The table must name this block in this store as its own; otherwise the entry is not treated as
  // a table.
  return t->block_ == block && &t->store_ == &store ? t : nullptr;
}

void CHtmTable::LayoutContent() {
  HtmBlockState st;
  if (parent_ == kHtmNone || !store_.ReadBlockState(parent_, &st)) return;
  const HtmRect& in = st.innerBlock;
  // Without a known width in the container there is nothing to lay out against. An unknown height
  // is passed on as 0.
  if (in.right == kHtmNone || in.left == kHtmNone) return;
  const int32_t w = HtmClamp32(int64_t(in.right) - in.left);
  int32_t out = 0;
  Layout({w, in.bottom == kHtmNone ? 0 : HtmClamp32(int64_t(in.bottom) - in.top)}, w, &out);
}

bool CHtmTable::PrepareCaption(CHtmLayout& layout, int32_t container, int32_t anchorPos) {
  // The blocks are made once; a table that already has its block is left as it is.
  if (!caption_ || block_ != kHtmNone) return true;
  CHtmCaption& c = *caption_;
  // The caption's block stands in the container; it holds the caption's lines and, on a line
  // of its own above them (ALIGN or VALIGN bottom) or below them, the table's block.
  c.block = store_.NewBlock(HtmInlineBlockEntry(container, anchorPos, &c), nullptr);
  if (c.block == kHtmNone) return false;
  const bool below = c.align == HTM_ALIGN_BOTTOM || c.valign == HTM_ALIGN_BOTTOM;
  bool ok = true;
  // Puts the table into the caption's text as a single character whose attribute carries the
  // table's block number.
  auto anchorTable = [&] {
    HtmBlockState st;
    // Pending text is flushed before the length is read, because that length becomes the table's
    // anchor position.
    if (!store_.SelectBlock(c.block) || !store_.FlushAppendBuffer() || !store_.ReadBlockState(c.block, &st)) return false;
    if (CreateBlock(c.block, st.textLength) == kHtmNone || !store_.SelectBlock(c.block)) return false;
    HtmCharAttr a;
    HtmRunAttrInit(&a);
    a.size = block_;
    const HtmTextUnit cell = 7;
    return store_.AddNodeToBlock(this, c.block, 1, &cell, &a);
  };
  if (below) ok = anchorTable() && layout.AppendNewline(c.block);
  // ok is tested last, so the caption's own text is laid out even if anchoring the table failed.
  ok = layout.LayoutChildren(&c, c.block, 0) && ok;
  if (!below) ok = layout.AppendNewline(c.block) && anchorTable() && ok;
  if (store_.SelectBlock(c.block)) store_.FlushAppendBuffer();
  // CreateBlock set parent_ to the caption's block. It is put back to the container, from which
  // LayoutContent takes its width and against which PrepareBlocks checks.
  parent_ = container;
  return ok && block_ != kHtmNone;
}

// The block that stands in the container's text: the caption's if there is one, since the table
// then stands inside it.
int32_t CHtmTable::AnchoredBlock() const { return caption_ && caption_->block != kHtmNone ? caption_->block : block_; }

bool CHtmTable::RelayoutForContent(HtmRect* before, HtmRect* after) {
  *before = *after = HtmUnsetRect();
  const int32_t anchored = AnchoredBlock();
  HtmBlockEntry old, now, parent;
  if (block_ == kHtmNone || parent_ == kHtmNone || !store_.ReadBlockEntry(anchored, &old)) return false;
  HtmBlockEntry oldTable, newTable;
  if (!store_.ReadBlockEntry(block_, &oldTable)) return false;
  // Without this Layout would see the same inputs as last time and return at once, though the
  // content has changed.
  ResetLayout();
  LayoutContent();
  if (!store_.ReadBlockEntry(block_, &newTable)) return false;
  // Only the extents are compared; a table that merely moved does not make the container's lines
  // run again.
  const bool resized = int64_t(oldTable.outer.right) - oldTable.outer.left != int64_t(newTable.outer.right) - newTable.outer.left ||
                       int64_t(oldTable.outer.bottom) - oldTable.outer.top != int64_t(newTable.outer.bottom) - newTable.outer.top;
  // The container's lines give the block its place again; the cells follow their table.
  if (resized && store_.SelectBlock(parent_)) store_.RelayoutForObject(anchored, 0);
  if (store_.ReadBlockEntry(parent_, &parent)) store_.RepositionSubtree(anchored, parent_, parent);
  if (!store_.ReadBlockEntry(anchored, &now)) return false;
  *before = old.placed;
  *after = now.placed;
  return true;
}

CHtmCaption* CHtmTable::OpenCaption() {
  if (!caption_) {
    auto c = std::make_unique<CHtmCaption>();
    // The table already stands in a container, so the caption gets its block now, at the table's
    // anchor position.
    if (parent_ != kHtmNone) {
      HtmBlockEntry t;
      c->block = store_.NewBlock(HtmInlineBlockEntry(parent_, store_.ReadBlockEntry(block_, &t) ? t.anchorPos : 0, c.get()), nullptr);
      if (c->block == kHtmNone) return nullptr;
    }
    c->SetParentContainer(this);
    c->m_pParent = this;
    c->m_pLinked = this;
    // The block entry holds the bare pointer taken above; moving the ownership does not change
    // that address.
    caption_ = std::move(c);
  }
  // Bit 8 marks the caption as open. Until EndCaption clears it, AppendInner sends new nodes to
  // the caption instead of the current cell.
  flags_ |= 8;
  m_pOpenInner = caption_.get();
  return caption_.get();
}

void CHtmTable::EndCaption() {
  flags_ &= ~8;
  m_pOpenInner = nullptr;
}

void CHtmTable::AppendInner(CHtmNode* node) {
  if (flags_ & 8) {
    if (caption_) caption_->Append(node);
    return;
  }
  CHtmTableCell* cell = GetCell(row_, column_);
  if (cell && cell->content) {
    cell->content->Append(node);
    return;
  }
  // Kept (and freed) with the table, never shown.
  m_pLastChild = m_pFirstChild ? m_pLastChild->Append(node) : (m_pFirstChild = node);
}

int32_t CHtmTable::CreateBlock(int32_t parent, int32_t anchorPos) {
  parent_ = parent;
  block_ = store_.NewBlock(HtmInlineBlockEntry(parent, anchorPos, this), nullptr);
  return block_;
}

// May be called again: it makes only the blocks still lacking, for instance for cells that came
// later. A table stays with its first container and fails for another one.
bool CHtmTable::PrepareBlocks(int32_t container, int32_t anchorPos) {
  if (block_ == kHtmNone && CreateBlock(container, anchorPos) == kHtmNone) return false;
  if (parent_ != container) return false;
  for (auto& cell : cells_)
    if (cell->block == kHtmNone && (cell->block = store_.NewBlock(CellEntry(block_), nullptr)) == kHtmNone) return false;
  return true;
}

// The table keeps the cell; the caller gets a plain pointer. Null means a bad position, a taken
// slot, too large a grid or no memory.
CHtmTableCell* CHtmTable::AddCell(int row, int column, int rowspan, int colspan) {
  if (row < 0 || column < 0 || row > 32766 || column > 32766) return nullptr;
  // Keeps row + rowspan within 32767, since positions and spans are stored in 16 bits: at row
  // 32766 the span can only be 1.
  rowspan = std::clamp(rowspan, 1, 32767 - row);
  colspan = std::clamp(colspan, 1, 32767 - column);
  const int rows = std::max(rows_, row + rowspan), columns = std::max(columns_, column + colspan);
  if (int64_t(rows) * columns > kMaxSlots) return nullptr;
  // The slots are tested before the grid grows, so an overlapping cell is turned away with the
  // table unchanged.
  for (int r = row; r < row + rowspan; ++r)
    for (int c = column; c < column + colspan; ++c)
      if (GetCell(r, c)) return nullptr;
  if (!Grow(rows, columns, 32767)) return nullptr;
  try {
    auto cell = std::make_unique<CHtmTableCell>();
    cell->row = int16_t(row);
    cell->column = int16_t(column);
    cell->rowspan = int16_t(rowspan);
    cell->colspan = int16_t(colspan);
    if (block_ != kHtmNone) cell->block = store_.NewBlock(CellEntry(block_), nullptr);
    // Each slot a cell covers points to the same cell. Loops over the grid meet it several times
    // and pick out its first slot by comparing row and column.
    for (int r = row; r < row + rowspan; ++r)
      for (int c = column; c < column + colspan; ++c) Slot(r, c) = cell.get();
    cells_.push_back(std::move(cell));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return cells_.back().get();
}

CHtmTableCell* CHtmTable::GetCell(int row, int column) const {
  if (row < 0 || column < 0 || row >= rows_ || column >= columns_) return nullptr;
  // Rows lie stride_ slots apart, which need not equal the number of columns in use. An empty slot
  // gives null.
  return grid_[size_t(row) * stride_ + column];
}

void CHtmTable::Convert() {
  // Cells that arrive after the table's own conversion (a table laid out while it loads) are
  // converted when they are first met, each once.
  if (converted_) {
    ConvertCells();
    return;
  }
  // These values stand if no device context can be had.
  int dpiX = 96, dpiY = 96;
  if (pel::gdi::MemoryDC dc(CreateCompatibleDC(nullptr)); dc) {
    dpiX = std::max(1, GetDeviceCaps(dc.get(), LOGPIXELSX));
    dpiY = std::max(1, GetDeviceCaps(dc.get(), LOGPIXELSY));
  }
  // Layout units are 2540 to the inch. The factor is kept times 256 and rounded: at 96 dpi, 650288
  // / 96 = 6773.
  scaleX_ = std::max(1, (256 * 2540 + dpiX / 2) / dpiX);
  scaleY_ = std::max(1, (256 * 2540 + dpiY / 2) / dpiY);
  ToUnits(width, scaleX_);
  ToUnits(height, scaleY_);
  border_ = Pixels(std::max(0, borderPixels), scaleX_);
  spacing_ = Pixels(std::max(0, spacingPixels), scaleX_);
  padding_ = Pixels(std::max(0, paddingPixels), scaleY_);
  hspace_ = Pixels(std::max(0, hspacePixels), scaleX_);
  vspace_ = Pixels(std::max(0, vspacePixels), scaleY_);
  if (borderPixels > 0) flags_ |= 2;
  // Bit 32 asks for one quarter turn, which Rotate carries out later. Lengths are converted before
  // it, because each axis has its own scale.
  if (vertical) flags_ |= 32;
  converted_ = true;
  ConvertCells();
}

void CHtmTable::ConvertCells() {
  for (auto& c : cells_) {
    // The mark is kept per cell, so a cell added later is converted without touching the others.
    if (c->flags & kCellConverted) continue;
    ToUnits(c->width, scaleX_);
    ToUnits(c->height, scaleY_);
    c->flags |= kCellConverted;
  }
}

void CHtmTable::Rotate() {
  if (!(flags_ & 32)) return;
  // Cleared at once, so later layouts do not turn the table again.
  flags_ &= ~32;
  RotateGrid();
  std::swap(width, height);
}

void CHtmTable::RotateGrid() {
  if (rows_ < 1 || columns_ < 1) return;
  std::vector<CHtmTableCell*> grid;
  try {
    grid.assign(size_t(rows_) * size_t(columns_), nullptr);
  } catch (const std::bad_alloc&) {
    return;
  }
  // A quarter turn clockwise: in a grid of 2 rows and 3 columns, slot (0,0) goes to (0,1) and slot
  // (1,2) goes to (2,0) in the new grid of 3 rows and 2 columns.
  const int rows = columns_, columns = rows_;
  // Row r, column c goes to row c, column rows - 1 - r.
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < columns_; ++c) grid[size_t(c) * columns + (rows_ - 1 - r)] = Slot(r, c);
  for (auto& cell : cells_) {
    std::swap(cell->rowspan, cell->colspan);
    std::swap(cell->width, cell->height);
    std::swap(cell->widthPixels, cell->heightPixels);
    // Marks the cell as not yet found. The scan below runs row by row, so the first slot that
    // shows a cell is its new upper left corner.
    cell->row = -1;
  }
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      CHtmTableCell* cell = grid[size_t(r) * columns + c];
      if (cell && cell->row == -1) {
        cell->row = int16_t(r);
        cell->column = int16_t(c);
      }
    }
  }
  grid_.swap(grid);
  rows_ = rows;
  columns_ = stride_ = columns;
}

// Forgets the measured and laid out sizes but keeps the converted lengths and the turned grid,
// which must not be processed twice.
void CHtmTable::ResetLayout() {
  widths_.reset();
  flags_ &= ~16;
  maxSum_ = minSum_ = 1;
  lastInner_ = lastHeight_ = lastAvailable_ = kHtmNone;
  for (auto& c : cells_) {
    c->flags &= ~1;
    c->maxWidth = c->minWidth = 1;
    c->innerWidth = c->contentHeight = c->outerWidth = c->outerHeight = 0;
  }
}

int32_t CHtmTable::AttrWidth(const CHtmTableCell* cell, int32_t base) const {
  // A given width cannot make a cell narrower than its content.
  return std::max(cell->minWidth, HtmResolveLength(cell->width, base));
}

// skipZeroMin leaves out columns without content. The minimums are indexed by column, so sums over
// row heights have to pass false.
int64_t CHtmTable::SumOver(const std::vector<int32_t>& v, int first, int count, bool skipZeroMin) const {
  int64_t s = 0;
  const int end = std::min<int>(first + count, int(v.size()));
  for (int c = first; c < end; ++c)
    if (!skipZeroMin || widths_->min[c] != 0) s += v[c];
  return s;
}

bool CHtmTable::Unplace(int32_t block) {
  // A block laid out again takes its width from its new rectangle, not from where it stood.
  HtmBlockEntry e;
  if (!store_.ReadBlockEntry(block, &e)) return false;
  // A block that was not placed needs no change and counts as success.
  if (e.placed.left == kHtmNone) return true;
  store_.Deselect();
  e.placed = HtmUnsetRect();
  return store_.WriteBlockEntry(block, e);
}

void CHtmTable::LayoutBox(int32_t b) {
  if (!Unplace(b)) return;
  // A block of balanced columns keeps its own flow; other boxes are fitted to their lines.
  HtmBlockState st;
  if (store_.ReadBlockState(b, &st) && st.flowMode == 2) {
    store_.SelectAndLayout(b, false);
    return;
  }
  store_.LayoutBlockPass(b, 0, false);
}

// Sorts out the objects in a cell that need a layout of their own before the cell's lines can be
// measured. At the nesting limit both lists stay empty, and the content is then taken as plain
// objects.
void CHtmTable::SeparateChildren(int32_t block, std::vector<CHtmTable*>* tables, std::vector<int32_t>* boxes) {
  if (g_nesting >= kMaxNesting) return;
  const DWORD count = store_.GetObjectCount(block);
  for (DWORD i = 0; i < count && i < 4096; ++i) {
    HtmObjectEntry o{};
    // An object that names the block itself is skipped, or the cell would be laid out inside
    // itself.
    if (store_.ReadObjects(block, i, 1, &o) != 1 || o.block == block) continue;
    if (CHtmTable* t = OfBlock(store_, o.block)) {
      if (t != this) tables->push_back(t);
      continue;
    }
    HtmBlockEntry e;
    if (store_.ReadBlockEntry(o.block, &e) && e.node && e.node->IsKindOf(HTM_KIND_TEXTBOX)) boxes->push_back(o.block);
  }
}

// Cell widths depend on nested tables, so these are laid out twice: at their widest to find the
// cell's maximum, then at their narrowest for its minimum. They are left at the narrow width until
// LayoutCellContent lays them out for good.
void CHtmTable::MeasureCellContent(int32_t block, int32_t inner, int32_t* maximum, int32_t* minimum) {
  const Nesting level;
  std::vector<CHtmTable*> tables;
  std::vector<int32_t> boxes;
  SeparateChildren(block, &tables, &boxes);
  const int64_t pad = 2 * int64_t(padding_);
  int32_t lo = 0, hi = 0;
  // Plain text gives both widths in one measurement.
  if (tables.empty() && boxes.empty()) {
    store_.MeasureBlockWidths(block, &lo, &hi);
    *maximum = HtmClamp32(hi + pad);
    *minimum = HtmClamp32(lo + pad);
    return;
  }
  std::vector<int32_t> narrowest(tables.size(), 0);
  for (size_t i = 0; i < tables.size(); ++i) {
    int32_t mn = 0, mx = 0, out = 0;
    CHtmTable* t = tables[i];
    // A table without a range keeps 0 in narrowest, which also keeps it out of the second round.
    if (!t->GetWidthRange(inner, &mn, &mx, 0)) continue;
    narrowest[i] = mn;
    // The table's own space on both sides is added to its widest size.
    const int32_t w = HtmClamp32(int64_t(mx) + 2 * int64_t(t->hspace_));
    t->Layout({w, 0}, w, &out);
  }
  for (int32_t b : boxes) {
    HtmBlockEntry e;
    if (!store_.ReadBlockEntry(b, &e)) continue;
    const int32_t left = e.outer.left == kHtmNone ? 0 : e.outer.left, top = e.outer.top == kHtmNone ? 0 : e.outer.top;
    // Reference height 100: a box of percent height measures as a short one.
    store_.UpdateBlockRect(b, {left, top, HtmClamp32(int64_t(left) + std::max(1, inner)), HtmClamp32(int64_t(top) + 100)}, e.margins);
    LayoutBox(b);
  }
  // Has to come before the tables are narrowed below; only the maximum is taken from this
  // measurement.
  store_.MeasureBlockWidths(block, &lo, &hi);
  *maximum = HtmClamp32(hi + pad);
  for (size_t i = 0; i < tables.size(); ++i) {
    int32_t out = 0;
    if (narrowest[i] > 0) tables[i]->Layout({narrowest[i], 0}, narrowest[i], &out);
  }
  store_.MeasureBlockWidths(block, &lo, &hi);
  *minimum = HtmClamp32(std::min<int64_t>(lo + pad, *maximum));
}

void CHtmTable::Measure(CHtmTableCell* cell, int32_t inner) {
  // Measured once; ResetLayout clears the bit when the content has changed.
  if (cell->flags & 1) return;
  int32_t mx = 1, mn = 1;
  const bool content = cell->HasContent(store_);
  if (cell->block != kHtmNone) MeasureCellContent(cell->block, inner, &mx, &mn);
  // Column widths include one spacing and, in a bordered table, a one pixel line on either side of
  // the cell.
  const int64_t E = int64_t(spacing_) + ((flags_ & 2) ? 2 * int64_t(store_.OnePixelX()) : 0);
  cell->maxWidth = HtmClamp32(mx + E);
  if (content) {
    cell->minWidth = HtmClamp32(mn + E);
  } else {
    // Minimum 0 marks an empty cell without a width of its own. A column made only of such cells
    // stays at 0 and is passed over when space is shared out.
    cell->minWidth = cell->width.Given() ? HtmClamp32(mn + E) : 0;
  }
  cell->flags |= 1;
}

int CHtmTable::ComputeColumnWidths(int32_t inner) {
  // The widths found for the same inner width are still good. The result is 1 when they are ready
  // and 0 when memory ran out.
  if (inner == lastInner_ && widths_) return 1;
  lastInner_ = inner;
  const int32_t px = store_.OnePixelX();
  // A table of its own width measures its cells against it.
  int32_t limit = inner;
  if (width.Given()) {
    // What is left for the cells once frame and spacing are taken off. If nothing is left, the
    // outer limit stays.
    const int64_t J = int64_t(HtmResolveLength(width, inner)) - 2 * int64_t(border_) - spacing_ + 2 * int64_t(px);
    if (J > 0) limit = HtmClamp32(J);
  }
  if (!widths_) {
    widths_.reset(new (std::nothrow) CHtmColumnWidths);
    if (!widths_) return 0;
  }
  // The floor is at least 1, because 0 is kept for columns without content.
  if (!widths_->Reset(rows_, columns_, spacing_ == 0 ? 1 : spacing_)) return 0;
  CHtmColumnWidths& w = *widths_;
  for (int c = 0; c < columns_; ++c) {
    for (int r = 0; r < rows_; ++r) {
      CHtmTableCell* cell = GetCell(r, c);
      // A spanning cell fills several slots but is counted only at its first one.
      if (!cell || cell->row != r || cell->column != c) continue;
      Measure(cell, limit);
      if (cell->colspan == 1) {
        if (!cell->width.Given()) {
          w.max[c] = std::max(w.max[c], cell->maxWidth);
        } else {
          w.listB.push_back(cell);
          const int32_t sw = std::max(cell->minWidth, HtmClamp32(int64_t(AttrWidth(cell, lastInner_)) + 2 * int64_t(px) + spacing_));
          w.max[c] = std::max(w.max[c], sw);
        }
        w.min[c] = std::max(w.min[c], cell->minWidth);
        // The column drops to 0 only while nothing has raised it above the floor. A later cell
        // with content raises it again, and empty cells after that no longer lower it.
        if (cell->minWidth == 0 && w.min[c] == w.initial) w.min[c] = 0;
      } else {
        w.listA.push_back(cell);
      }
    }
  }
  // Spanning cells come after all single ones, since they add only what their columns still lack.
  for (CHtmTableCell* cell : w.listA) {
    if (cell->width.Given()) w.listB.push_back(cell);
    const int64_t smin = SumOver(w.min, cell->column, cell->colspan, true);
    const int64_t smax = SumOver(w.max, cell->column, cell->colspan, true);
    // When all spanned columns are empty there is none to share the width.
    if (smin != 0) {
      if (smin < cell->minWidth) w.RaiseMin(cell->column, cell->colspan, cell->minWidth, smin, smax);
      const int64_t smax2 = SumOver(w.max, cell->column, cell->colspan, true);
      if (smax2 < cell->maxWidth) w.ScaleMax(cell->column, cell->colspan, cell->maxWidth, smax2);
    }
  }
  // Given cell widths raise the minimum only in a table without a width of its own that has no
  // resume; otherwise they raise just the maximum.
  const bool raise = !hasResume && !width.Given();
  for (CHtmTableCell* cell : w.listB) {
    const int32_t sw = HtmClamp32(int64_t(AttrWidth(cell, lastInner_)) + 2 * int64_t(px) + spacing_);
    const int c = cell->column;
    if (cell->colspan == 1) {
      w.max[c] = std::max(w.max[c], sw);
      if (raise) w.min[c] = std::max(w.min[c], sw);
    } else {
      const int64_t smax = SumOver(w.max, c, cell->colspan, false);
      if (smax < sw) {
        w.ScaleMax(c, cell->colspan, sw, smax);
        if (raise) w.RaiseMin(c, cell->colspan, sw, SumOver(w.min, c, cell->colspan, false), smax);
      }
    }
  }
  // A raised minimum may have passed the maximum; the later steps share out max - min and need it
  // not to be negative.
  for (int c = 0; c < columns_; ++c) w.max[c] = std::max(w.max[c], w.min[c]);
  return 1;
}

// Gives the narrowest and widest total width, frame included, and fits the columns to the table's
// own width if it has one. A result of 0 means an empty grid or no memory.
int CHtmTable::GetWidthRange(int32_t inner, int32_t* minimum, int32_t* maximum, int fit) {
  // A nested table is measured before its own first layout: its pixel values first.
  Convert();
  if (rows_ == 0 || columns_ == 0) return 0;
  if (!(widths_ && inner == lastInner_)) {
    if (!ComputeColumnWidths(inner)) return 0;
    maxSum_ = HtmClamp32(1 + SumOver(widths_->max, 0, columns_, false));
    minSum_ = HtmClamp32(1 + SumOver(widths_->min, 0, columns_, false));
  }
  CHtmColumnWidths& w = *widths_;
  const bool percent = (width.kind & 0xffff) == kHtmLengthPercent;
  // With fit 0, a percentage width of a table with a resume is left out of the range.
  if (width.Given() && !(fit == 0 && hasResume && percent)) {
    const int64_t T = int64_t(HtmResolveLength(width, lastInner_)) - 2 * int64_t(border_) - spacing_;
    // A given width that the content does not fit into changes nothing: the columns keep their
    // minimums.
    if (T > minSum_) {
      if (T >= maxSum_) {
        // Wider than the content wants: the columns grow in proportion, and minimum and maximum
        // become one value.
        const double f = double(T) / double(maxSum_);
        for (int c = 0; c < columns_; ++c) {
          w.max[c] = HtmCeil(double(w.max[c]) * f);
          w.min[c] = w.max[c];
        }
      } else {
        int64_t D = 0;
        for (int c = 0; c < columns_; ++c) {
          w.scratch[c] = HtmClamp32(int64_t(w.max[c]) - w.min[c]);
          D += w.scratch[c];
        }
        // In between, each column gets the same part of its slack. Minimums 50 and 50 with
        // maximums 100 and 200 give sums of 101 and 301; for T = 201 the factor is 100 / 200 = 0.5
        // and the columns become 75 and 125. Without slack there is nothing to divide by.
        const double f = D == 0 ? 1.0 : double(T - minSum_) / double(D);
        for (int c = 0; c < columns_; ++c) {
          w.max[c] = HtmClamp32(int64_t(w.min[c]) + HtmCeil(double(w.scratch[c]) * f));
          w.min[c] = w.max[c];
        }
      }
      maxSum_ = HtmClamp32(1 + SumOver(w.max, 0, columns_, false));
      minSum_ = maxSum_;
    }
  }
  const int64_t frame = 2 * int64_t(border_) + spacing_;
  *minimum = HtmClamp32(minSum_ + frame);
  *maximum = HtmClamp32(maxSum_ + frame);
  return 1;
}

// Picks the column widths: 2 the minimums, 3 the maximums, 1 something between. For a range of 100
// to 300, an available width of 100 gives 2, 200 gives 1 and 300 gives 3.
int CHtmTable::ChooseWidthMode(int32_t available, int32_t minimum, int32_t maximum) {
  if (!width.Given()) {
    if (available <= minimum) return 2;
    if (available < maximum) return 1;
    return 3;
  }
  // GetWidthRange has already worked a given width into the columns, so the choice is only whether
  // it goes beyond the minimum.
  return HtmResolveLength(width, lastInner_) > minimum ? 3 : 2;
}

int32_t CHtmTable::LayoutCellContent(int32_t block, SIZE reference, int32_t w) {
  int32_t content = HtmClamp32(int64_t(w) - 2 * int64_t(padding_));
  // Padding has used up the width, so the reference width is taken and the outer width is rebuilt
  // from it.
  if (content < 1) content = HtmClamp32(reference.cx);
  const int32_t outerWidth = HtmClamp32(int64_t(content) + 2 * int64_t(padding_));
  const Nesting level;
  std::vector<CHtmTable*> tables;
  std::vector<int32_t> boxes;
  SeparateChildren(block, &tables, &boxes);
  for (CHtmTable* t : tables) {
    int32_t out = 0;
    // Nested tables and boxes are laid out before the cell's own block, whose lines need their
    // sizes.
    t->Layout({content, reference.cy}, content, &out);
  }
  for (int32_t b : boxes) {
    HtmBlockEntry box;
    if (!store_.ReadBlockEntry(b, &box)) continue;
    const int32_t left = box.outer.left == kHtmNone ? 0 : box.outer.left, top = box.outer.top == kHtmNone ? 0 : box.outer.top;
    store_.UpdateBlockRect(b, {left, top, HtmClamp32(int64_t(left) + content), HtmClamp32(int64_t(top) + 100)}, box.margins);
    LayoutBox(b);
  }
  HtmBlockEntry e;
  if (!store_.ReadBlockEntry(block, &e)) return 0;
  const HtmRect margins{padding_, padding_, padding_, padding_};
  // The bottom is left open: the pass below finds the height, which is then read back from the
  // entry. The old place goes first, since it would otherwise decide the width.
  if (!Unplace(block) || !store_.UpdateBlockRect(block, {0, 0, outerWidth, kHtmNone}, margins)) return 0;
  if (!store_.LayoutBlockPass(block, 0, false) || !store_.ReadBlockEntry(block, &e)) return 0;
  return std::max(0, HtmClamp32(int64_t(e.outer.bottom) - e.outer.top));
}

void CHtmTable::LayoutAtWidth(CHtmTableCell* cell, SIZE reference, int32_t w) {
  const int32_t B = (flags_ & 2) ? 2 * store_.OnePixelX() : 0;
  // The column width includes one spacing, which is not part of the cell.
  const int32_t O = HtmClamp32(int64_t(w) - spacing_);
  bool none = false;
  const int32_t wanted = HtmResolveLength(cell->height, reference.cy, &none);
  // The same width means the same content height, so the content is not laid out again.
  if (O == cell->outerWidth && (cell->flags & 1) && cell->outerHeight > 0) {
    const int32_t H = HtmClamp32(int64_t(cell->contentHeight) + B);
    // PositionCells stretched this value to the row. It goes back to the cell's own height, or the
    // old row height would count as content in the new layout.
    if (cell->outerHeight != H) cell->outerHeight = (!none && cell->height.Given() && wanted >= H) ? wanted : H;
    return;
  }
  const int32_t h = cell->block == kHtmNone ? 1 : LayoutCellContent(cell->block, reference, HtmClamp32(int64_t(O) - B));
  const int32_t H = HtmClamp32(int64_t(h) + B);
  // A given height can only raise the cell, not cut its content.
  cell->outerHeight = (!none && cell->height.Given() && wanted >= H) ? wanted : H;
  cell->innerWidth = HtmClamp32(int64_t(O) - B);
  cell->contentHeight = h;
  cell->outerWidth = O;
}

SIZE CHtmTable::ToPixels(int32_t w, int32_t h) const {
  // Turns Pixels around with rounding: at 96 dpi, 264 units give (67584 + 3386 + 1) / 6773 = 10
  // pixels, the value they came from.
  return {HtmClamp32((int64_t(w) * 256 + scaleX_ / 2 + 1) / std::max(1, scaleX_)),
          HtmClamp32((int64_t(h) * 256 + scaleY_ / 2 + 1) / std::max(1, scaleY_))};
}

// Needs all cells laid out at their widths, rowHeight filled from the cells of one row, and listA
// holding those that span several rows.
void CHtmTable::PositionCells(int32_t referenceHeight) {
  CHtmColumnWidths& w = *widths_;
  const int32_t px = store_.OnePixelX();
  for (CHtmTableCell* cell : w.listA) {
    const int64_t sum = SumOver(w.rowHeight, cell->row, cell->rowspan, false);
    // A tall spanning cell stretches its rows in proportion to the heights they already have.
    if (sum != 0 && sum < cell->outerHeight) w.ScaleRows(cell->row, cell->rowspan, cell->outerHeight, sum);
  }
  if (!hasResume && height.Given()) {
    // The height left for rows without the frame and the spacing around each of them. Rows of 100
    // and 300 with R = 800 become 200 and 600; they are not shrunk.
    const int64_t R = int64_t(HtmResolveLength(height, referenceHeight)) - 2 * int64_t(border_) - (int64_t(rows_) + 1) * spacing_;
    const int64_t total = SumOver(w.rowHeight, 0, rows_, false);
    if (total != 0 && total < R)
      for (int r = 0; r < rows_; ++r) w.rowHeight[r] = HtmCeil(double(w.rowHeight[r]) * double(R) / double(total));
  }
  const int32_t borderPx = (flags_ & 2) ? std::max(0, borderPixels) : 0;
  const int32_t spacingPx = std::max(0, spacingPixels);
  // Positions are kept both in whole pixels and in layout units, and the units are worked out anew
  // from the pixels at each step, so that rounding does not add up across the table.
  int64_t yPix = int64_t(spacingPx) + borderPx, y = int64_t(spacing_) + border_;
  int64_t largestX = 0, largestXPix = 0;
  // With a caption the outer space lies around the caption's block, so the cells must not be moved
  // by it as well.
  const int32_t dx = caption_ ? 0 : hspace_, dy = caption_ ? 0 : vspace_;
  for (int r = 0; r < rows_; ++r) {
    int64_t x = int64_t(spacing_) + border_, xPix = int64_t(spacingPx) + borderPx;
    for (int c = 0; c < columns_; ++c) {
      CHtmTableCell* cell = GetCell(r, c);
      if (!cell) continue;
      if (cell->row == r && cell->column == c) {
        // A cell over several rows also covers the spacing between them: heights 100 and 150 with
        // spacing 10 give 260.
        cell->outerHeight = HtmClamp32(SumOver(w.rowHeight, r, cell->rowspan, false) + int64_t(cell->rowspan - 1) * spacing_);
        const SIZE sp = ToPixels(cell->outerWidth, cell->outerHeight);
        cell->widthInPixels = sp.cx;
        cell->heightInPixels = sp.cy;
        cell->x = HtmClamp32(x);
        cell->y = HtmClamp32(y);
        cell->xPixels = HtmClamp32(xPix);
        cell->yPixels = HtmClamp32(yPix);
        const bool border = (flags_ & 2) != 0;
        // outerHeight includes the two border lines and contentHeight does not, so they are taken
        // off the free space. With slack 60 and a 26 unit line, a cell with valign 1 moves down 8
        // and a centred one 4.
        const int64_t slack = int64_t(cell->outerHeight) - cell->contentHeight;
        if (cell->valign == 1) {
          cell->offset = HtmClamp32(slack - (border ? 2 * int64_t(px) : 0));
        } else if (cell->valign == 2 || cell->valign == 4) {
          cell->offset = 0;
        } else {
          cell->offset = HtmClamp32(slack / 2 - (border ? px : 0));
        }
        if (cell->block != kHtmNone) {
          HtmBlockEntry e;
          if (store_.ReadBlockEntry(cell->block, &e)) {
            const int32_t bw = std::max(0, HtmClamp32(int64_t(e.outer.right) - e.outer.left));
            const int32_t bh = std::max(0, HtmClamp32(int64_t(e.outer.bottom) - e.outer.top));
            const int64_t mx = x + dx + (border ? px : 0), my = y + cell->offset + dy + (border ? px : 0);
            store_.UpdateBlockRect(cell->block, {HtmClamp32(mx), HtmClamp32(my), HtmClamp32(mx + bw), HtmClamp32(my + bh)},
                                   e.margins);
          }
        }
      }
      // The pen moves at the first column of each cell, by its width in whole pixels.
      if (cell->column == c) {
        // Only the column is compared, so a cell reaching down from a row above still moves the
        // pen and keeps later cells clear of it.
        xPix += int64_t(cell->widthInPixels) + spacingPx;
        x = int64_t(scaleX_) * xPix / 256;
        largestX = std::max(largestX, x);
      }
    }
    largestXPix = std::max(largestXPix, xPix);
    const int64_t rowPix = (int64_t(w.rowHeight[r]) * 256 + scaleY_ / 2 + 1) / std::max(1, scaleY_);
    yPix += rowPix + spacingPx;
    y = int64_t(scaleY_) * yPix / 256;
  }
  size_ = {HtmClamp32(border_ + largestX), HtmClamp32(y + border_)};
  sizePixels_ = {HtmClamp32(largestXPix + borderPx), HtmClamp32(yPix + borderPx)};
}

// Gives the table's block its size plus the outer space, which is entered as its margins. The
// corner stays where it was, or at 0 if it had none.
bool CHtmTable::SetBlockRect(SIZE size) {
  if (block_ == kHtmNone) return false;
  const int32_t w = HtmClamp32(int64_t(size.cx) + 2 * int64_t(hspace_));
  const int32_t h = HtmClamp32(int64_t(size.cy) + 2 * int64_t(vspace_));
  HtmBlockEntry e;
  if (!store_.ReadBlockEntry(block_, &e)) return false;
  const int32_t left = e.outer.left == kHtmNone ? 0 : e.outer.left, top = e.outer.top == kHtmNone ? 0 : e.outer.top;
  if (caption_) {
    // The table's block takes the bare size, because the space around it goes to the caption's
    // block.
    if (!store_.UpdateBlockRect(block_, {left, top, HtmClamp32(int64_t(left) + size.cx), HtmClamp32(int64_t(top) + size.cy)}, {0, 0, 0, 0}))
      return false;
    HtmBlockEntry c;
    if (caption_->block == kHtmNone || !store_.ReadBlockEntry(caption_->block, &c)) return false;
    const int32_t cl = c.outer.left == kHtmNone ? 0 : c.outer.left, ct = c.outer.top == kHtmNone ? 0 : c.outer.top;
    const HtmRect outer{cl, ct, HtmClamp32(int64_t(cl) + w + 1), HtmClamp32(int64_t(ct) + h)};
    // The caption's lines run again last, since one of them holds the table and needs its new
    // size.
    return store_.UpdateBlockRect(caption_->block, outer, {hspace_, vspace_, hspace_, vspace_}) &&
           store_.LayoutBlockPass(caption_->block, 0, false);
  }
  // A vertical container's axes are exchanged: the table stands upright on the page.
  const bool across = store_.IsBlockVertical(parent_) != 0;
  const int32_t bw = across ? h : w, bh = across ? w : h;
  const HtmRect margins = across ? HtmRect{vspace_, hspace_, vspace_, hspace_} : HtmRect{hspace_, vspace_, hspace_, vspace_};
  return store_.UpdateBlockRect(block_, {left, top, HtmClamp32(int64_t(left) + bw), HtmClamp32(int64_t(top) + bh)}, margins);
}

// Returns 1 after a new layout. It returns 0 with outWidth 0 when there is nothing to lay out, the
// inputs are those of the last layout, or the widths could not be found.
int CHtmTable::Layout(SIZE reference, int32_t available, int32_t* outWidth) {
  *outWidth = 0;
  Convert();
  if (!(flags_ & 2)) {
    // A table without a border has nothing to show if no cell has content, so it is not laid out.
    bool any = false;
    for (auto& c : cells_) any = any || c->HasContent(store_);
    if (!any) return 0;
  }
  // Has to follow Convert and come before anything that counts rows or columns, as it exchanges
  // them.
  Rotate();
  if (rows_ == 0 || columns_ == 0) return 0;
  const int32_t I = HtmClamp32(int64_t(reference.cx) - 2 * int64_t(border_) - spacing_);
  // Bit 16 says a layout is complete. ResetLayout clears it together with the remembered inputs.
  if (I == lastInner_ && available == lastAvailable_ && reference.cy == lastHeight_ && (flags_ & 16)) return 0;
  int32_t mn = 0, mx = 0;
  if (!GetWidthRange(I, &mn, &mx, 1)) return 0;
  lastAvailable_ = available;
  lastHeight_ = reference.cy;
  CHtmColumnWidths& w = *widths_;
  // ComputeColumnWidths is done with its lists; from here on listA collects the cells that span
  // rows, for PositionCells.
  w.listA.clear();
  w.listB.clear();
  std::fill(w.rowHeight.begin(), w.rowHeight.end(), w.initial);
  const int mode = ChooseWidthMode(available, mn, mx);
  lastMode_ = mode;
  const int32_t px = store_.OnePixelX();
  if (mode == 1) {
    int64_t S = 0;
    for (int c = 0; c < columns_; ++c) {
      w.scratch[c] = HtmClamp32(int64_t(w.max[c]) - w.min[c]);
      S += w.scratch[c];
    }
    // In this mode the available width lies strictly between both totals, so each column gets a
    // part of its slack that is more than nothing and less than all of it.
    const double f = S == 0 ? 0.0 : double(int64_t(available) - mn) / double(S);
    int64_t sum = 0;
    for (int c = 0; c < columns_; ++c) {
      w.scratch[c] = HtmClamp32(int64_t(w.min[c]) + HtmCeil(double(w.scratch[c]) * f));
      sum += w.scratch[c];
    }
    *outWidth = HtmClamp32(int64_t(spacing_) + 2 * int64_t(border_) + sum);
  } else {
    *outWidth = mode == 2 ? mn : mx;
  }
  const std::vector<int32_t>& use = mode == 1 ? w.scratch : (mode == 2 ? w.min : w.max);
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < columns_; ++c) {
      CHtmTableCell* cell = GetCell(r, c);
      if (!cell || cell->row != r || cell->column != c) continue;
      const int32_t cw = HtmClamp32(SumOver(use, c, cell->colspan, false));
      SIZE ref = reference;
      // With the minimum or maximum widths the cell is measured against its own column width; in
      // the mode between, against the table's reference.
      if (mode != 1) ref.cx = HtmClamp32(int64_t(cw) - spacing_ - px);
      LayoutAtWidth(cell, ref, cw);
      if (cell->rowspan == 1) {
        // Cells of one row set its height now. Spanning ones wait until all rows have theirs.
        w.rowHeight[r] = std::max(w.rowHeight[r], cell->outerHeight);
      } else {
        w.listA.push_back(cell);
      }
    }
  }
  PositionCells(reference.cy);
  flags_ |= 16;
  SetBlockRect(size_);
  return 1;
}
