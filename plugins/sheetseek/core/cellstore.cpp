// The sparse cell index, its page allocator and node pools, and the attribute store.
#include "cellstore.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace sheetseek {

// ---- Allocator

namespace {

uint16_t Get16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void Put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
uint32_t Get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

constexpr uint16_t kUsed = 0x8000;

}  // namespace

size_t Allocator::SizeOf(const uint8_t* data) { return Get16(data - 2) & 0x7FFF; }

Allocator::Ref Allocator::RefOf(const uint8_t* block) const {
  for (size_t i = 0; i < pages_.size(); ++i) {
    const uint8_t* base = pages_[i].bytes.get();
    if (block >= base && block < base + kPage) return Ref(i << 16 | size_t(block - base));
  }
  return kNone;
}

void Allocator::MakeBlock(Ref r, size_t size, bool used) {
  uint8_t* b = At(r);
  uint16_t word = uint16_t(size | (used ? kUsed : 0));
  Put16(b, word);
  Put16(b + 2 + size, word);
}

// A free block's data holds the references of its neighbours on the list.
void Allocator::Push(Ref r) {
  int list = ListFor(Get16(At(r)) & 0x7FFF);
  uint8_t* d = At(r) + 2;
  Put32(d, kNone);
  Put32(d + 4, lists_[list]);
  if (lists_[list] != kNone) Put32(At(lists_[list]) + 2, r);
  lists_[list] = r;
}

void Allocator::Unlink(Ref r) {
  int list = ListFor(Get16(At(r)) & 0x7FFF);
  uint8_t* d = At(r) + 2;
  Ref prev = Get32(d), next = Get32(d + 4);
  if (prev != kNone)
    Put32(At(prev) + 2 + 4, next);
  else
    lists_[list] = next;
  if (next != kNone) Put32(At(next) + 2, prev);
}

bool Allocator::NewPage() {
  if (pages_.size() >= 0xFFFF) return false;
  Page p;
  p.bytes.reset(new (std::nothrow) uint8_t[kPage]());
  if (!p.bytes) return false;
  pages_.push_back(std::move(p));
  current_ = pages_.size() - 1;
  return true;
}

uint8_t* Allocator::Allocate(size_t n) {
  n = std::max(n, kMinBlock);
  if (n + 4 > kPage) return nullptr;
  int list;
  if (n == kMinBlock && lists_[0] != kNone) {
    list = 0;
  } else {
    list = 1;
    if (lists_[1] == kNone || n > 128) list = 2;
  }
  Ref r = lists_[list];
  if (r != kNone && (n <= 768 || (Get16(At(r)) & 0x7FFF) >= n)) {
    Unlink(r);
    size_t size = Get16(At(r)) & 0x7FFF;
    if (size - n > 13) {
      MakeBlock(r, n, true);
      Ref rest = r + Ref(n + 4);
      MakeBlock(rest, size - n - 4, false);
      Push(rest);
    } else {
      MakeBlock(r, size, true);
    }
    return At(r) + 2;
  }
  if (pages_.empty() || pages_[current_].carved + n + 4 > kPage) {
    if (!pages_.empty()) {
      Page& page = pages_[current_];
      size_t rest = kPage - page.carved;
      if (rest >= kMinBlock + 4) {
        Ref tail = Ref(current_ << 16 | page.carved);
        MakeBlock(tail, rest - 4, false);
        Push(tail);
        page.carved = kPage;
      }
    }
    if (!NewPage()) return nullptr;
  }
  Page& page = pages_[current_];
  Ref block = Ref(current_ << 16 | page.carved);
  MakeBlock(block, n, true);
  page.carved += n + 4;
  return At(block) + 2;
}

void Allocator::Free(uint8_t* data) {
  if (!data) return;
  Ref r = RefOf(data - 2);
  if (r == kNone) return;
  size_t pageIndex = r >> 16, offset = r & 0xFFFF;
  const Page& page = pages_[pageIndex];
  size_t size = Get16(At(r)) & 0x7FFF;
  size_t next = offset + size + 4;
  if (next + 4 <= page.carved && !(Get16(page.bytes.get() + next) & kUsed)) {
    Ref n = Ref(pageIndex << 16 | next);
    size_t nsize = Get16(At(n)) & 0x7FFF;
    Unlink(n);
    size += nsize + 4;
  }
  if (offset >= 2 + kMinBlock + 2) {
    uint16_t tail = Get16(page.bytes.get() + offset - 2);
    if (!(tail & kUsed)) {
      size_t psize = tail & 0x7FFF;
      if (psize + 4 <= offset) {
        Ref p = Ref(pageIndex << 16 | (offset - psize - 4));
        Unlink(p);
        size += psize + 4;
        r = p;
      }
    }
  }
  MakeBlock(r, size, false);
  Push(r);
}

size_t Allocator::ListLength(int list) const {
  size_t n = 0;
  for (Ref r = lists_[list]; r != kNone; r = Get32(At(r) + 2 + 4)) ++n;
  return n;
}

const uint8_t* Allocator::ListHead(int list) const { return lists_[list] == kNone ? nullptr : At(lists_[list]) + 2; }

// ---- Sheets

Sheet::Sheet(Workbook* book, int16_t index) : book_(book), index_(index), number_(int16_t(index + 1)) {
  for (auto& c : columnRows_) c[0] = c[1] = -1;
}

Sheet::~Sheet() = default;  // cell data and nodes belong to the workbook

RowGroup* Sheet::Group(int row, bool create) {
  int16_t first = int16_t(row & ~31);
  // Reading walks the rows in order: the last group found, or the one after it, answers
  // without a search.
  if (!create && cursor_ && cursor_->firstRow <= first) {
    if (cursor_->firstRow == first) return cursor_;
    RowGroup* n = cursor_->next;
    if (!n || n->firstRow > first) return nullptr;
    if (n->firstRow == first) return cursor_ = n;
  }
  RowGroup* at = nullptr;  // the group to insert before (null: at the tail)
  if (!head_ || row < head_->firstRow) {
    at = head_;
  } else if (row > tail_->firstRow + 31) {
    at = nullptr;
  } else if (row - head_->firstRow <= tail_->firstRow - row) {
    RowGroup* g = head_;
    while (g && g->firstRow < first) g = g->next;
    if (g && g->firstRow == first) return cursor_ = g;
    at = g;
  } else {
    RowGroup* g = tail_;
    while (g && g->firstRow > first) g = g->prev;
    if (g && g->firstRow == first) return cursor_ = g;
    at = g ? g->next : head_;
  }
  if (!create) return nullptr;
  RowGroup* g = book_->groups().Take();
  if (!g) return nullptr;
  g->firstRow = first;
  g->next = at;
  g->prev = at ? at->prev : tail_;
  if (g->prev)
    g->prev->next = g;
  else
    head_ = g;
  if (at)
    at->prev = g;
  else
    tail_ = g;
  return g;
}

bool Sheet::Store(int column, int row, const uint8_t* data, size_t length, uint32_t flags) {
  if (column < 0 || row < 0 || column >= kColumns || row > kMaxRow) return true;
  flags &= 0x30000;
  if (length < 10 && !flags) return true;
  if (length > 0xFFFF) return false;
  RowGroup* g = Group(row, true);
  if (!g) return false;
  int16_t first = int16_t(column & ~15);
  ColumnBlock** link = &g->rows[row & 31];
  while (*link && (*link)->firstColumn < first) link = &(*link)->next;
  if (!*link || (*link)->firstColumn != first) {
    ColumnBlock* b = book_->blocks().Take();
    if (!b) return false;
    b->firstColumn = first;
    b->next = *link;
    *link = b;
  }
  CellSlot& slot = (*link)->slots[column & 15];
  book_->allocator().Free(slot.data);
  slot = CellSlot{nullptr, 0};
  uint8_t* copy = nullptr;
  if (length) {
    copy = book_->allocator().Allocate(length);
    if (!copy) return false;
    std::memcpy(copy, data, length);
  }
  slot = CellSlot{copy, uint32_t(length) | flags};
  int16_t* range = columnRows_[column];
  if (range[0] < 0 || row < range[0]) range[0] = int16_t(row);
  if (range[1] < 0 || row > range[1]) range[1] = int16_t(row);
  return true;
}

bool Sheet::RowColumns(int row, int* first, int* last) const {
  if (row < 0 || row > kMaxRow) return false;
  RowGroup* g = const_cast<Sheet*>(this)->Group(row, false);
  if (!g) return false;
  int lo = -1, hi = -1;
  for (const ColumnBlock* b = g->rows[row & 31]; b; b = b->next)
    for (int i = 0; i < 16; ++i)
      if (b->slots[i].lengthFlags & 0x3FFFF) {
        int c = b->firstColumn + i;
        if (lo < 0) lo = c;
        hi = c;
      }
  if (lo < 0) return false;
  *first = lo;
  *last = hi;
  return true;
}

bool Sheet::Bounds(int* firstColumn, int* lastColumn, int* firstRow, int* lastRow) const {
  int fc = -1, lc = -1, fr = -1, lr = -1;
  for (int c = 0; c < kColumns; ++c) {
    if (columnRows_[c][0] < 0) continue;
    if (fc < 0) fc = c;
    lc = c;
    if (fr < 0 || columnRows_[c][0] < fr) fr = columnRows_[c][0];
    if (columnRows_[c][1] > lr) lr = columnRows_[c][1];
  }
  if (fc < 0) return false;
  *firstColumn = fc, *lastColumn = lc, *firstRow = fr, *lastRow = lr;
  return true;
}

const CellSlot* Sheet::Slot(int column, int row) const {
  if (column < 0 || column >= kColumns || row < 0 || row > kMaxRow) return nullptr;
  RowGroup* g = const_cast<Sheet*>(this)->Group(row, false);
  if (!g) return nullptr;
  for (const ColumnBlock* b = g->rows[row & 31]; b; b = b->next)
    if (b->firstColumn == (column & ~15)) return &b->slots[column & 15];
  return nullptr;
}

bool Sheet::Read(int column, int row, std::string* data) const {
  data->clear();
  const CellSlot* s = Slot(column, row);
  if (!s || !s->data || !(s->lengthFlags & 0xFFFF)) return false;
  data->assign(reinterpret_cast<const char*>(s->data), s->lengthFlags & 0xFFFF);
  return true;
}

size_t Sheet::GroupCount() const {
  size_t n = 0;
  for (RowGroup* g = head_; g; g = g->next) ++n;
  return n;
}

size_t Sheet::BlockCount(int row) const {
  RowGroup* g = const_cast<Sheet*>(this)->Group(row, false);
  size_t n = 0;
  for (const ColumnBlock* b = g ? g->rows[row & 31] : nullptr; b; b = b->next) ++n;
  return n;
}

// ---- Workbook

std::unique_ptr<Workbook> Workbook::Create() {
  std::unique_ptr<Workbook> book(new (std::nothrow) Workbook);
  if (!book) return nullptr;
  book->sheets_.reserve(kMaxSheets);
  return book;
}

Workbook::~Workbook() = default;

std::u16string Workbook::UniqueName(std::u16string name) const {
  auto taken = [&](const std::u16string& n) {
    for (const auto& s : sheets_)
      if (s->name() == n) return true;
    return false;
  };
  if (!taken(name)) return name;
  std::u16string base = name.substr(0, 27);
  for (int i = 2; i <= 99; ++i) {
    std::u16string n = base + u"(" + char16_t(u'0' + i / 10) + char16_t(u'0' + i % 10) + u")";
    if (!taken(n)) return n;
  }
  return base;
}

Sheet* Workbook::AddSheet(bool* full) {
  *full = count_ >= kMaxSheets;
  if (*full) return nullptr;
  std::unique_ptr<Sheet> sheet(new (std::nothrow) Sheet(this, count_));
  if (!sheet) return nullptr;
  std::string number = std::to_string(count_ + 1);
  sheet->SetName(UniqueName(u"Sheet" + std::u16string(number.begin(), number.end())));
  sheets_.push_back(std::move(sheet));
  flags_ |= 1;
  return sheets_[size_t(count_++)].get();
}

}  // namespace sheetseek
