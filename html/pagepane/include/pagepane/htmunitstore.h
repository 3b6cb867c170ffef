// The stores under the block store: the sundries32 calls bound by ordinal, the chunked block
// table, the block-indexed paged stores and flat stores of fixed items, the read windows in
// front of a paged store, and the page's table of distinct cell attributes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "pagepane/api.h"
#include "pagepane/htmblockrecords.h"

// The sundries32 calls the stores use, bound by ordinal; tests may put others in.
struct HtmStoreCalls {
  DWORD (*create)(DWORD flags, DWORD unitSize);                         // 513
  DWORD (*read)(DWORD h, DWORD offset, DWORD n, void* buf);             // 501
  DWORD (*insert)(DWORD h, DWORD offset, DWORD n, const void* buf);     // 510
  DWORD (*overwrite)(DWORD h, DWORD offset, DWORD n, const void* buf);  // 514
  DWORD (*erase)(DWORD h, DWORD offset, DWORD n);                       // 497
  int (*empty)(DWORD h);                                                // 500
  int (*close)(DWORD h);                                                // 492
};
// The calls resolved from sundries32.dll by their ordinals; null when one is missing.
PAGEPANE_API const HtmStoreCalls* HtmDefaultStoreCalls();

// The chunked block table: 64 slots a chunk, at most 514 chunks.
class PAGEPANE_API CHtmBlockTable {
 public:
  static constexpr int kSlots = 64;
  static constexpr int kChunks = 514;
  struct Slot {
    HtmBlockEntry entry;
    HtmBlockState state;
  };
  ~CHtmBlockTable() { Clear(); }
  void Clear();
  int32_t Add();  // the new identifier, or kHtmNone when full
  Slot* At(int32_t id);
  int32_t Count() const { return count_; }
  int32_t LastChunk() const { return lastChunk_; }
  int32_t UsedInLast() const { return usedInLast_; }

 private:
  int32_t count_ = 0;
  int32_t lastChunk_ = -1;
  int32_t usedInLast_ = kSlots;
  Slot* chunks_[kChunks] = {};
};

// One block-indexed store: blocks follow each other in identifier order, in groups of 64.
class PAGEPANE_API CHtmPagedStore {
 public:
  bool Open(const HtmStoreCalls* calls, DWORD itemSize);
  void Close();
  int32_t NewSlot();  // index of the new block slot, kHtmNone when refused
  DWORD Count(int32_t b) const;
  DWORD Read(int32_t b, DWORD first, DWORD n, void* buf) const;
  bool Insert(int32_t b, DWORD at, DWORD n, const void* buf);
  bool Overwrite(int32_t b, DWORD at, DWORD n, const void* buf);
  bool Erase(int32_t b, DWORD at, DWORD n);
  bool DeleteAll(int32_t b);
  bool Reset();
  DWORD Total() const { return total_; }
  // Whether the store holds a slot for block b.
  bool Serves(int32_t b) const { return Valid(b); }

 private:
  struct Group {
    DWORD base;
    DWORD counts[64];
  };
  bool Valid(int32_t b) const;
  DWORD Offset(int32_t b) const;
  const HtmStoreCalls* calls_ = nullptr;
  DWORD handle_ = 0;
  DWORD itemSize_ = 0;
  DWORD total_ = 0;
  int32_t slots_ = 0;
  std::vector<Group> groups_;
};

// One flat store of fixed items.
class PAGEPANE_API HtmFlatStore {
 public:
  bool Open(const HtmStoreCalls* calls, DWORD itemSize);
  void Close();
  DWORD Count() const { return count_; }
  DWORD Read(DWORD first, DWORD n, void* buf) const;
  bool Insert(DWORD at, DWORD n, const void* buf);
  bool Overwrite(DWORD at, DWORD n, const void* buf);
  bool Reset();

 private:
  const HtmStoreCalls* calls_ = nullptr;
  DWORD handle_ = 0;
  DWORD itemSize_ = 0;
  DWORD count_ = 0;
};

// The distinct cell attributes of a page: a cell stores the index of its record (4 bytes in
// place of 40; a page's text shares a few dozen records). Records are never removed, so an
// index stays valid until the table is cleared with the whole page.
class PAGEPANE_API CHtmAttrTable {
 public:
  // The index of `a`, added when new; false when memory runs out.
  bool Intern(const HtmCharAttr& a, uint32_t* index);
  // Indices of n records: a cell like the one before it costs a comparison.
  bool InternAll(const HtmCharAttr* a, DWORD n, uint32_t* out);
  // The record of an index; the empty record for an index the table never gave.
  const HtmCharAttr& At(uint32_t i) const { return i < records_.size() ? records_[i] : empty_; }
  void Clear();
  size_t Size() const { return records_.size(); }
  static bool Same(const HtmCharAttr& a, const HtmCharAttr& b);

 private:
  struct Hash {
    size_t operator()(const HtmCharAttr& a) const;
  };
  struct Equal {
    bool operator()(const HtmCharAttr& a, const HtmCharAttr& b) const { return Same(a, b); }
  };
  std::vector<HtmCharAttr> records_;
  std::unordered_map<HtmCharAttr, uint32_t, Hash, Equal> index_;
  HtmCharAttr empty_{};
};

// Kinds of store change that the windows follow.
enum HtmChange { kHtmChangeAll = 0, kHtmChangeInsert = 1, kHtmChangeDelete = 2, kHtmChangeOverwrite = 3, kHtmChangeNone = 4 };

// A read window of N records in front of one block's part of a paged store; a miss refills it
// from `lookBehind` records before the asked one (never below `lowest`).
template <typename T>
class CHtmCacheWindow {
 public:
  CHtmCacheWindow(DWORD size, DWORD lookBehind, DWORD lowest) : size_(size), behind_(lookBehind), lowest_(lowest) {}
  // The record at i when the window holds it for `block`, without reading (an empty window
  // holds nothing for any block, kHtmNone too).
  const T* Held(int32_t block, DWORD i) const {
    return block == block_ && i - first_ < end_ - first_ ? records_.data() + (i - first_) : nullptr;
  }
  // The record at i, or null when the store has none there.
  const T* Get(const CHtmPagedStore& store, int32_t block, DWORD i) {
    if (block != block_ || i < first_ || i >= end_) {
      if (records_.size() < size_) records_.resize(size_);
      DWORD start = (i >= lowest_ + behind_) ? i - behind_ : i;
      DWORD got = store.Read(block, start, size_, records_.data());
      block_ = block;
      first_ = start;
      end_ = start + got;
      if (i >= end_) {
        Empty();
        return nullptr;
      }
    }
    return &records_[i - first_];
  }
  // Records [p, p + n) of `block` overwritten with `data`: the window takes the part it holds.
  void Patch(int32_t block, DWORD p, DWORD n, const T* data) {
    if (block != block_ || first_ >= end_ || p >= end_ || p + n <= first_) return;
    const DWORD from = std::max(p, first_), to = std::min(p + n, end_);
    std::copy(data + (from - p), data + (to - p), records_.begin() + (from - first_));
  }
  void Update(int kind, DWORD p, DWORD n) {
    if (first_ >= end_) return;
    switch (kind) {
      case kHtmChangeNone:
        return;
      case kHtmChangeInsert:
      case kHtmChangeDelete:
        if (p >= end_) return;
        break;
      case kHtmChangeOverwrite:
        if (p + n < first_ || p >= end_) return;
        break;
      default:
        Empty();
        return;
    }
    if (p > first_) {
      end_ = p;
    } else {
      Empty();
    }
  }
  void Empty() {
    first_ = end_ = 0;
    block_ = kHtmNone;
  }
  DWORD First() const { return first_; }
  DWORD End() const { return end_; }
  bool Holds() const { return first_ < end_; }

 private:
  DWORD size_, behind_, lowest_;
  DWORD first_ = 0, end_ = 0;
  int32_t block_ = kHtmNone;
  std::vector<T> records_;
};
