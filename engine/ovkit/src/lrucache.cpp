#include "ovkit/lrucache.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ovkit/pool.h"

namespace orvane {

namespace {

// Blocks are allocated at most this large.
constexpr int64_t kBlockLimit = 67108864;
// The first block allocated from a grown reserve; each later one holds as many entries as all
// before it.
constexpr int64_t kFirstBlockEntries = 16;

class RingIterator : public EntryIterator {
 public:
  explicit RingIterator(LRUEntry* head) : head_(head), cursor_(head) {}
  bool Next(LRUEntry** entry) override {
    if (!cursor_) return false;
    *entry = cursor_;
    cursor_ = cursor_->next;
    if (cursor_ == head_) cursor_ = nullptr;
    return true;
  }
  static BlockPool& Pool() {
    static BlockPool& pool = NewPool("LRUCache_Iterator");
    return pool;
  }
  ORV_POOLED(Pool())

 private:
  LRUEntry* head_;
  LRUEntry* cursor_;
};

inline LRUEntry* EntryAt(char* base, int64_t index, int32_t entrySize) {
  return reinterpret_cast<LRUEntry*>(base + index * entrySize);
}

}  // namespace

void LRUPin::Release(int toFront) {
  if (!entry) return;
  if (entry->pinCount == 1) {
    cache->Unpin(entry, toFront);
    cache = nullptr;
    entry = nullptr;
  } else if (entry->pinCount > 1) {
    --entry->pinCount;
  }
}

LRUCache::LRUCache(int32_t count, int32_t entrySize) : LRUCache(count, entrySize, 0) {}

LRUCache::LRUCache(int32_t count, int32_t entrySize, int32_t headBytes)
    : entrySize_(entrySize), blocks_(2, 2, static_cast<int32_t>(sizeof(Block))) {
  if (entrySize < static_cast<int32_t>(sizeof(LRUEntry)))
    InvalidArgumentError("(entrySize >= sizeof(LRUEntry))", "LRUCache::LRUCache");
  if (headBytes != 0 && (headBytes < static_cast<int32_t>(sizeof(LRUEntry)) || headBytes >= entrySize || headBytes % 8))
    InvalidArgumentError("(headBytes == 0 || sizeof(LRUEntry) <= headBytes < entrySize, a multiple of 8)",
                         "LRUCache::LRUCache");
  headBytes_ = headBytes;
  Grow(count);
}

LRUCache::~LRUCache() {
  Block b;
  while (blocks_.PopElement(&b)) {
    std::free(b.base);
    std::free(b.bodies);
  }
}

// Ring primitives. The ring is circular; head_ is the most recent entry, head_->prev the least.

void LRUCache::Unlink(LRUEntry* e) {
  if (e->next == e) {
    head_ = nullptr;
  } else {
    e->prev->next = e->next;
    e->next->prev = e->prev;
    if (head_ == e) head_ = e->next;
  }
  e->next = e->prev = nullptr;
}

void LRUCache::LinkBeforeHead(LRUEntry* e) {
  if (!head_) {
    e->next = e->prev = e;
    head_ = e;
    return;
  }
  LRUEntry* last = head_->prev;
  e->next = head_;
  e->prev = last;
  last->next = e;
  head_->prev = e;
}

void LRUCache::PushFree(LRUEntry* e) {
  e->prev = nullptr;
  e->next = freeList_;
  freeList_ = e;
}

LRUEntry* LRUCache::TakeFree() {
  if (LRUEntry* e = freeList_) {
    freeList_ = e->next;
    return e;
  }
  if (freshNext_ == freshEnd_ && !AllocateFromReserve()) return nullptr;
  return TakeFresh();
}

LRUEntry* LRUCache::TakeFresh() {
  auto* e = reinterpret_cast<LRUEntry*>(freshNext_);
  // Zeroed as it is taken, so that the user words of an entry never used before read as null
  // and a block's untaken entries are never touched.
  std::memset(e, 0, static_cast<size_t>(freshStride_));
  freshNext_ += freshStride_;
  e->body = freshBody_;
  if (freshBody_) freshBody_ += entrySize_ - headBytes_;
  return e;
}

bool LRUCache::GetEntry(LRUEntry** entry, LRUPin* pin) {
  bool recycled;
  LRUEntry* e;
  if (!pin) {
    if ((e = TakeFree()) != nullptr) {
      e->pinCount = 0;
      LinkBeforeHead(e);
      head_ = e;
      ++unpinnedCount_;
      recycled = false;
    } else if (head_) {
      head_ = head_->prev;  // a rotation: the least recent entry becomes the most recent
      e = head_;
      recycled = true;
    } else {
      // Every entry is pinned: nothing can be handed out.
      ORV_RAISE(LRUCache_CannotPin, "LRUCache::GetEntry");
    }
  } else {
    if (pinnedCount_ >= total_ - 2) ORV_RAISE(LRUCache_CannotPin, "LRUCache::GetEntry");
    if ((e = TakeFree()) != nullptr) {
      recycled = false;
    } else {
      e = head_->prev;
      Unlink(e);
      --unpinnedCount_;
      recycled = true;
    }
    ++pinnedCount_;
    e->pinCount = 1;
    e->next = e->prev = nullptr;
    pin->cache = this;
    pin->entry = e;
  }
  *entry = e;
  return recycled;
}

void LRUCache::TouchEntry(LRUEntry* e, LRUPin* pin) {
  if (!pin) {
    if (e->pinCount != 0 || e == head_ || !head_) return;
    if (e == head_->prev) {
      head_ = e;
      return;
    }
    Unlink(e);
    LinkBeforeHead(e);
    head_ = e;
    return;
  }
  if (e->pinCount == 0) {
    if (pinnedCount_ >= total_ - 2) ORV_RAISE(LRUCache_CannotPin, "LRUCache::TouchEntry");
    Unlink(e);
    --unpinnedCount_;
    ++pinnedCount_;
  }
  pin->cache = this;
  pin->entry = e;
  ++e->pinCount;
}

void LRUCache::ReleaseEntry(LRUEntry* e) {
  if (e->pinCount == 0) {
    Unlink(e);
    --unpinnedCount_;
  } else {
    e->pinCount = 0;
    --pinnedCount_;
  }
  PushFree(e);
}

void LRUCache::Unpin(LRUEntry* e, int toFront) {
  if (e->pinCount == 0) return;
  e->pinCount = 0;
  --pinnedCount_;
  LinkBeforeHead(e);
  if (toFront) head_ = e;
  ++unpinnedCount_;
}

EntryIterator* LRUCache::CreateIterator() { return new RingIterator(head_); }

void LRUCache::AddEntries(void* block, int32_t count, int owned) {
  if (count <= 0) return;
  char* base = static_cast<char*>(block);
  if (owned) {
    Block b{base, static_cast<int64_t>(count) * entrySize_, nullptr, entrySize_};
    blocks_.PushElement(&b);
  }
  for (int32_t i = 0; i < count; ++i) {
    LRUEntry* e = EntryAt(base, i, entrySize_);
    e->pinCount = 0;
    e->body = nullptr;
    e->prev = nullptr;
    e->next = i + 1 < count ? EntryAt(base, i + 1, entrySize_) : freeList_;
  }
  freeList_ = EntryAt(base, 0, entrySize_);
  total_ += count;
}

void LRUCache::Grow(int32_t count) {
  if (count <= 0) return;
  reserve_ += count;
  total_ += count;
}

bool LRUCache::AllocateFromReserve() {
  if (reserve_ <= 0) return false;
  const int32_t stride = headBytes_ ? headBytes_ : entrySize_;
  int64_t limit = kBlockLimit / entrySize_;
  if (limit < 1) limit = 1;
  const int64_t n = std::min({reserve_, limit, std::max(kFirstBlockEntries, allocated_)});
  void* block = std::malloc(static_cast<size_t>(n) * static_cast<size_t>(stride));
  void* bodies = headBytes_ ? std::calloc(static_cast<size_t>(n), static_cast<size_t>(entrySize_ - headBytes_)) : nullptr;
  if (!block || (headBytes_ && !bodies)) {
    std::free(block);
    std::free(bodies);
    Sysmem::ThrowMemoryExhausted();
  }
  // Its entries are linked only when taken; the bodies apart are zeroed by the allocation, so
  // that a body never used is never touched.
  Block b{static_cast<char*>(block), n * stride, static_cast<char*>(bodies), stride};
  blocks_.PushElement(&b);
  while (freshNext_ != freshEnd_) PushFree(TakeFresh());
  freshNext_ = b.base;
  freshEnd_ = b.base + b.bytes;
  freshBody_ = b.bodies;
  freshStride_ = stride;
  reserve_ -= n;
  allocated_ += n;
  return true;
}

int32_t LRUCache::EntriesWithin(int32_t least, int64_t bytes, int32_t entrySize) {
  const long pages = sysconf(_SC_PHYS_PAGES), pageBytes = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageBytes > 0) bytes = std::min<int64_t>(bytes, static_cast<int64_t>(pages) * pageBytes / 16);
  const int64_t entries = entrySize > 0 && bytes > 0 ? bytes / entrySize : 0;
  return static_cast<int32_t>(std::clamp<int64_t>(entries, least, INT32_MAX));
}

LRUEntry* LRUCache::RemoveLeastRecent() {
  if (!head_) return nullptr;
  LRUEntry* e = head_->prev;
  Unlink(e);
  PushFree(e);
  --unpinnedCount_;
  return e;
}

bool LRUCache::HoldsPinned(const Block& block) const {
  int64_t n = block.bytes / block.stride;
  for (int64_t i = 0; i < n; ++i)
    if (EntryAt(block.base, i, block.stride)->pinCount > 0) return true;
  return false;
}

// Pinned entries are held by address, so they stay where they are (with the block that holds
// them) and keep counting in the total; the new block supplies the rest.
void LRUCache::Resize(int32_t count) {
  int64_t fresh = static_cast<int64_t>(count) - pinnedCount_;
  if (fresh < 2) InvalidArgumentError("(count >= pinnedCount + 2)", "LRUCache::Resize");
  char* base = static_cast<char*>(std::calloc(static_cast<size_t>(fresh), static_cast<size_t>(entrySize_)));
  if (!base) Sysmem::ThrowMemoryExhausted();

  int64_t copied = 0;
  if (head_) {
    LRUEntry* e = head_;
    do {
      // An entry in two parts comes into one piece: its head, then its body.
      LRUEntry* to = EntryAt(base, copied, entrySize_);
      if (e->body) {
        std::memcpy(to, e, static_cast<size_t>(headBytes_));
        std::memcpy(reinterpret_cast<char*>(to) + headBytes_, e->body, static_cast<size_t>(entrySize_ - headBytes_));
        to->body = nullptr;
      } else {
        std::memcpy(to, e, static_cast<size_t>(entrySize_));
      }
      ++copied;
      e = e->next;
    } while (e != head_ && copied < fresh);
  }
  for (int64_t i = 0; i < copied; ++i) {
    LRUEntry* e = EntryAt(base, i, entrySize_);
    e->pinCount = 0;
    e->next = EntryAt(base, (i + 1) % copied, entrySize_);
    e->prev = EntryAt(base, (i + copied - 1) % copied, entrySize_);
  }
  head_ = copied ? EntryAt(base, 0, entrySize_) : nullptr;
  freeList_ = nullptr;
  // The untaken entries of the newest block are zeroed, so that the pinned ones are told apart.
  if (freshNext_ != freshEnd_) std::memset(freshNext_, 0, static_cast<size_t>(freshEnd_ - freshNext_));
  freshNext_ = freshEnd_ = freshBody_ = nullptr;
  reserve_ = 0;
  allocated_ = fresh;
  for (int64_t i = fresh - 1; i >= copied; --i) PushFree(EntryAt(base, i, entrySize_));

  // Keep the blocks that hold pinned entries; free the others.
  StackSeq kept(2, 2, static_cast<int32_t>(sizeof(Block)));
  Block b;
  while (blocks_.PopElement(&b)) {
    if (pinnedCount_ > 0 && HoldsPinned(b)) {
      kept.PushElement(&b);
    } else {
      std::free(b.base);
      std::free(b.bodies);
    }
  }
  while (kept.PopElement(&b)) blocks_.PushElement(&b);
  b = Block{base, fresh * entrySize_, nullptr, entrySize_};
  blocks_.PushElement(&b);
  total_ = static_cast<int32_t>(fresh) + pinnedCount_;
  unpinnedCount_ = static_cast<int32_t>(copied);
}

}  // namespace orvane
