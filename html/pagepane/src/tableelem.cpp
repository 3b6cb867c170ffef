// The table element's grid as a parse builds it: rows, cells at the next free slot and the
// spans of the current cell, bounded whatever the page asks for.
#include <algorithm>
#include <new>

#include "pagepane/htmlayout.h"
#include "pagepane/htmtable.h"
#include "layoutwork.h"

bool CHtmTable::Grow(int rows, int columns, int maxColumns) {
  if (rows <= rows_ && columns <= columns_) return true;
  rows = std::max(rows, rows_);
  columns = std::max(columns, columns_);
  if (rows > kMaxRows || columns > maxColumns || int64_t(rows) * columns > kMaxSlots) return false;
  try {
    if (columns <= stride_) {
      grid_.resize(size_t(rows) * size_t(stride_), nullptr);
    } else {
      // Rows keep room to widen, so a row of many cells does not copy the grid at each one.
      int stride = std::min(std::max(columns, 2 * stride_), maxColumns);
      if (int64_t(rows) * stride > 2 * int64_t(kMaxSlots)) stride = columns;
      std::vector<CHtmTableCell*> grid(size_t(rows) * size_t(stride), nullptr);
      for (int r = 0; r < rows_; ++r)
        std::copy_n(grid_.begin() + ptrdiff_t(r) * stride_, columns_, grid.begin() + ptrdiff_t(r) * stride);
      grid_.swap(grid);
      stride_ = stride;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  rows_ = rows;
  columns_ = columns;
  return true;
}

HtmTableRowDefaults* CHtmTable::NewRow() {
  m_pOpenInner = nullptr;
  if (row_ + 1 >= rows_ && !Grow(row_ + 2, std::max(columns_, 1))) return nullptr;
  ++row_;
  column_ = 0;
  rowDefaults_ = HtmTableRowDefaults{};
  std::copy(std::begin(colors), std::end(colors), rowDefaults_.colors);
  return &rowDefaults_;
}

CHtmTableCell* CHtmTable::NewCell(int row, int column) {
  try {
    auto cell = std::make_unique<CHtmTableCell>();
    cell->row = int16_t(row);
    cell->column = int16_t(column);
    cell->content = std::make_unique<CHtmCellContent>();
    cell->content->SetParentContainer(this);
    cell->content->m_pParent = this;
    cells_.push_back(std::move(cell));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return cells_.back().get();
}

CHtmTableCell* CHtmTable::AddCell(bool header) {
  if (flags_ & 8) return nullptr;  // no cell while a caption is open
  if (column_ < 0 || row_ < 0) {
    if (!NewRow()) return nullptr;
  } else if (m_pOpenInner) {
    ++column_;
  }
  m_pOpenInner = nullptr;
  while (column_ < columns_ && GetCell(row_, column_)) ++column_;
  if (!Grow(row_ + 1, column_ + 1)) return nullptr;
  CHtmTableCell* cell = NewCell(row_, column_);
  if (!cell) return nullptr;
  cell->header = header;
  if (rowDefaults_.noWrap & 1) cell->flags |= 8;
  cell->align = rowDefaults_.align ? rowDefaults_.align : header ? 7 : 5;
  cell->valign = rowDefaults_.valign;
  std::copy(std::begin(rowDefaults_.colors), std::end(rowDefaults_.colors), cell->colors);
  Slot(row_, column_) = cell;
  m_pOpenInner = cell->content.get();
  return cell;
}

void CHtmTable::SetColumnSpan(int n) {
  CHtmTableCell* cell = CurrentCell();
  if (!cell) return;
  n = std::min(n, kMaxSpan);
  if (cell->colspan >= n) return;
  // Cut to the columns the grid may have.
  n = std::min(n, kMaxColumns - cell->column);
  while (n > cell->colspan && !Grow(rows_, cell->column + n)) n = std::max<int>(cell->colspan, n / 2);
  for (int c = cell->column + cell->colspan; c < cell->column + n; ++c)
    for (int r = cell->row; r < cell->row + cell->rowspan; ++r) Slot(r, c) = cell;
  cell->colspan = int16_t(std::max<int>(cell->colspan, n));
}

void CHtmTable::SetRowSpan(int n) {
  CHtmTableCell* cell = CurrentCell();
  if (!cell) return;
  n = std::min(n, kMaxSpan);
  if (cell->rowspan >= n) return;
  n = std::min(n, kMaxRows - cell->row);
  while (n > cell->rowspan && !Grow(cell->row + n, columns_)) n = std::max<int>(cell->rowspan, n / 2);
  for (int r = cell->row + cell->rowspan; r < cell->row + n; ++r)
    for (int c = cell->column; c < cell->column + cell->colspan; ++c) Slot(r, c) = cell;
  cell->rowspan = int16_t(std::max<int>(cell->rowspan, n));
}

bool HtmPrepareParsedTable(CHtmLayout& layout, CHtmBlockStore& store, CHtmTable* table, int32_t container) {
  if (!table) return false;
  if (table->Block() != kHtmNone) return true;  // laid out once; relayout is the table's own
  if (!store.SelectBlock(container) || !store.FlushAppendBuffer()) return false;
  HtmBlockState st;
  if (!store.ReadBlockState(container, &st)) return false;
  if (!table->PrepareCaption(layout, container, st.textLength) || !table->PrepareBlocks(container, st.textLength)) return false;
  for (const auto& cell : table->Cells()) {
    if (!cell->content || cell->block == kHtmNone) continue;
    layout.LayoutChildren(cell->content.get(), cell->block, 0);
    if (store.SelectBlock(cell->block)) store.FlushAppendBuffer();
  }
  if (!store.SelectBlock(container) || !store.ReadBlockState(container, &st)) return false;
  const HtmRect& in = st.innerBlock;
  int32_t w = 0;
  if (in.right != kHtmNone && in.left != kHtmNone) w = HtmClamp32(int64_t(in.right) - in.left);
  int32_t out = 0;
  // In vertical writing the rows run from right to left: the grid is turned before it is laid out.
  if (store.IsBlockVertical(container)) table->vertical = true;
  table->Layout({w, 0}, w, &out);
  // Its width follows the page's: the view's resize measures it again.
  if (container == store.Root()) layout.AddSecondPass(table);
  return store.SelectBlock(container);
}

int CHtmCellContent::IsReady() {
  CHtmNode* n = m_pReadyFrom ? m_pReadyFrom : m_pFirstChild;
  for (; n; n = n->m_pNext) {
    if (!n->IsReady()) {
      m_pReadyFrom = n;
      return 0;
    }
    // Nodes appended later follow the last one asked.
    m_pReadyFrom = n;
    if (n == m_pLastChild) break;
  }
  return 1;
}

int CHtmTable::IsReady() {
  // Each cell is kept once, at its origin; the spanned slots point back to it.
  for (const auto& cell : cells_)
    if (cell->content && !cell->content->IsReady()) return 0;
  return 1;
}
