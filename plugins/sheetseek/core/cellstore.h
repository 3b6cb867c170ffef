// The workbook's in-memory text cells: a sparse index of 32-row groups and 16-column blocks per
// sheet, whose cell data share one page allocator; and the attribute store of form objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framekit/framekit.h"

namespace sheetseek {

constexpr int kColumns = 256;
constexpr int kMaxRow = 31999;
constexpr int kMaxSheets = 256;

// Blocks of at most 32764 bytes in 32 KB pages. Each block has a 16-bit size word before and
// after its data (top bit set while in use); free blocks sit on three lists by size.
class Allocator {
 public:
  static constexpr size_t kPage = 32768;
  static constexpr size_t kMinBlock = 10;
  Allocator() = default;
  Allocator(const Allocator&) = delete;
  Allocator& operator=(const Allocator&) = delete;

  // Null when no page can be had or n is too large.
  uint8_t* Allocate(size_t n);
  void Free(uint8_t* data);

  // For tests: the data size of a block, whether it is free, and the free list it sits on
  // (0 small, 1 middle, 2 large) with its length.
  static size_t SizeOf(const uint8_t* data);
  size_t ListLength(int list) const;
  const uint8_t* ListHead(int list) const;
  size_t pages() const { return pages_.size(); }

 private:
  struct Page {
    std::unique_ptr<uint8_t[]> bytes;
    size_t carved = 0;  // bytes handed out as blocks from the start
  };
  // Free blocks are linked through their data by (page, offset) references.
  using Ref = uint32_t;
  static constexpr Ref kNone = 0xFFFFFFFFu;
  uint8_t* At(Ref r) const { return pages_[r >> 16].bytes.get() + (r & 0xFFFF); }
  Ref RefOf(const uint8_t* block) const;
  static int ListFor(size_t size) { return size < 128 ? 0 : size < 768 ? 1 : 2; }
  void Push(Ref block);
  void Unlink(Ref block);
  void MakeBlock(Ref block, size_t size, bool used);
  bool NewPage();

  std::vector<Page> pages_;
  size_t current_ = 0;
  Ref lists_[3] = {kNone, kNone, kNone};
};

// Nodes handed out from chunks of 100, zeroed, and kept until the pool goes.
template <class Node>
class NodePool {
 public:
  Node* Take() {
    if (chunks_.empty() || used_ == 100) {
      chunks_.push_back(std::unique_ptr<Node[]>(new (std::nothrow) Node[100]()));
      if (!chunks_.back()) {
        chunks_.pop_back();
        return nullptr;
      }
      used_ = 0;
    }
    return &chunks_.back()[used_++];
  }
  size_t chunks() const { return chunks_.size(); }

 private:
  std::vector<std::unique_ptr<Node[]>> chunks_;
  size_t used_ = 100;
};

struct CellSlot {
  uint8_t* data;
  uint32_t lengthFlags;  // low 16 bits the byte length; bits 16 and 17 keep an empty slot alive
};

struct ColumnBlock {
  int16_t firstColumn;
  ColumnBlock* next;
  CellSlot slots[16];
};

struct RowGroup {
  int16_t firstRow;
  RowGroup* prev;
  RowGroup* next;
  ColumnBlock* rows[32];
};

class Workbook;

class Sheet {
 public:
  Sheet(Workbook* book, int16_t index);
  ~Sheet();
  // Stores a text sub-record (copied). Negative or out-of-range positions are ignored; a
  // sub-record under 10 bytes is not stored unless flags (0x10000, 0x20000) keep the slot.
  // False when memory failed.
  bool Store(int column, int row, const uint8_t* data, size_t length, uint32_t flags = 0);
  // The smallest and largest used row of a column (-1 when empty).
  int16_t FirstRow(int column) const { return columnRows_[column][0]; }
  int16_t LastRow(int column) const { return columnRows_[column][1]; }
  // The first and last used column of a row; false when the row is empty.
  bool RowColumns(int row, int* first, int* last) const;
  // The bounding box of the used cells; false when none.
  bool Bounds(int* firstColumn, int* lastColumn, int* firstRow, int* lastRow) const;
  // The cell's data; false (and empty) when it holds no text.
  bool Read(int column, int row, std::string* data) const;
  // Row groups and column blocks in use (for tests).
  size_t GroupCount() const;
  size_t BlockCount(int row) const;
  const std::u16string& name() const { return name_; }
  void SetName(std::u16string name) { name_ = std::move(name); }
  int16_t index() const { return index_; }

 private:
  RowGroup* Group(int row, bool create);
  const CellSlot* Slot(int column, int row) const;
  Workbook* book_;
  int16_t index_, number_;
  std::u16string name_;
  int16_t columnRows_[kColumns][2];
  RowGroup* head_ = nullptr;
  RowGroup* tail_ = nullptr;
  RowGroup* cursor_ = nullptr;
};

class Workbook {
 public:
  // Null when memory fails.
  static std::unique_ptr<Workbook> Create();
  ~Workbook();
  // The next sheet, or null after 256 sheets or when memory fails (*full tells which).
  Sheet* AddSheet(bool* full);
  Sheet* At(int index) const { return index >= 0 && index < count_ ? sheets_[size_t(index)].get() : nullptr; }
  int count() const { return count_; }

  Allocator& allocator() { return allocator_; }
  NodePool<RowGroup>& groups() { return groups_; }
  NodePool<ColumnBlock>& blocks() { return blocks_; }

 private:
  Workbook() = default;
  std::u16string UniqueName(std::u16string name) const;
  uint32_t flags_ = 0;
  int16_t count_ = 0;
  std::vector<std::unique_ptr<Sheet>> sheets_;
  Allocator allocator_;
  NodePool<RowGroup> groups_;
  NodePool<ColumnBlock> blocks_;
};

// Attributes of form-object elements, read from a "Form" stream: per element number a set of
// attributes (number, data). A stored attribute that exists again is replaced.
class AttributeStore {
 public:
  static constexpr int kOk = 0, kMemory = -1, kMalformed = -2, kVersion = -5;
  // Reads the stream from its current position to its end. What was stored before a failure
  // stays readable.
  int Load(framekit::ArchiveReader& in, uint64_t streamBytes);
  bool Has(uint32_t element) const { return elements_.count(element) != 0; }
  // The attribute's byte length, or -1 when absent.
  long Length(uint32_t element, uint16_t attribute) const;
  bool Copy(uint32_t element, uint16_t attribute, std::string* out) const;
  void Clear() { elements_.clear(); }
  void Put(uint32_t element, uint16_t attribute, std::string data) {
    elements_[element][attribute] = std::move(data);
  }

 private:
  std::map<uint32_t, std::map<uint16_t, std::string>> elements_;
};

}  // namespace sheetseek
