// The LRU page cache: fixed-size entries in a recency ring, a free list or pinned.
#pragma once

#include <cstdint>

#include "ovkit/api.h"
#include "ovkit/exception.h"
#include "ovkit/stackseq.h"

namespace orvane {

// The first words of every entry; the rest belongs to the user.
struct LRUEntry {
  int32_t pinCount;
  LRUEntry* next;
  LRUEntry* prev;
  // In a cache whose entries are kept in two parts, the entry's body; null when the body
  // follows the head (the user's head of the cache's head size).
  char* body;
};

class LRUCache;

// Filled by a pinning call; the holder releases the pin through it.
struct ORV_API LRUPin {
  LRUCache* cache = nullptr;
  LRUEntry* entry = nullptr;
  // A count of 1 goes back to the cache (toFront: to its most recent end); a larger one is
  // only lowered. Nothing when the record holds no entry.
  void Release(int toFront = 1);
};

class EntryIterator {
 public:
  virtual ~EntryIterator() = default;
  virtual bool Next(LRUEntry** entry) = 0;
};

class EntryCache {
 public:
  virtual ~EntryCache() = default;
  // True when the entry was recycled from the ring (its owner must deal with its contents).
  virtual bool GetEntry(LRUEntry** entry, LRUPin* pin) = 0;
  virtual void TouchEntry(LRUEntry* entry, LRUPin* pin) = 0;
  virtual void ReleaseEntry(LRUEntry* entry) = 0;
  virtual void Unpin(LRUEntry* entry, int toFront) = 0;
  virtual EntryIterator* CreateIterator() = 0;
};

class ORV_API LRUCache : public EntryCache {
 public:
  LRUCache(int32_t count, int32_t entrySize);
  // Entries whose first headBytes (the LRU words and the user's head) lie together and whose
  // bodies lie apart: a body never used is never touched, and the heads of many entries share
  // a page (headBytes 0: one piece, as above).
  LRUCache(int32_t count, int32_t entrySize, int32_t headBytes);
  ~LRUCache() override;

  bool GetEntry(LRUEntry** entry, LRUPin* pin) override;
  void TouchEntry(LRUEntry* entry, LRUPin* pin) override;
  void ReleaseEntry(LRUEntry* entry) override;
  void Unpin(LRUEntry* entry, int toFront) override;
  EntryIterator* CreateIterator() override;
  virtual void AddEntries(void* block, int32_t count, int owned);
  virtual void Grow(int32_t count);
  virtual LRUEntry* RemoveLeastRecent();
  virtual void Resize(int32_t count);

  // Entries of `entrySize` bytes for a cache of at least `least` entries that may hold `bytes`,
  // the bytes held to a sixteenth of the machine's memory. A cache's pages are taken only when
  // used, so the figure bounds its memory rather than spends it.
  static int32_t EntriesWithin(int32_t least, int64_t bytes, int32_t entrySize);

  int32_t EntrySize() const { return entrySize_; }
  int32_t Total() const { return total_; }
  int32_t UnpinnedCount() const { return unpinnedCount_; }
  int32_t PinnedCount() const { return pinnedCount_; }
  LRUEntry* Head() const { return head_; }

 private:
  struct Block {
    char* base;
    int64_t bytes;
    char* bodies;    // the bodies of a block of heads, else null
    int32_t stride;  // from one entry of the block to the next
  };
  void Unlink(LRUEntry* e);
  void LinkBeforeHead(LRUEntry* e);
  void PushFree(LRUEntry* e);
  LRUEntry* TakeFree();
  bool HoldsPinned(const Block& block) const;

  int32_t entrySize_;
  int32_t headBytes_ = 0;  // 0: entries in one piece
  int32_t total_ = 0;
  int32_t unpinnedCount_ = 0;
  int32_t pinnedCount_ = 0;
  LRUEntry* head_ = nullptr;
  LRUEntry* freeList_ = nullptr;
  // Entries of the newest block of Grow never handed out: taken in order once the free list is
  // empty.
  char* freshNext_ = nullptr;
  char* freshEnd_ = nullptr;
  char* freshBody_ = nullptr;  // the body of the fresh entry at freshNext_, for heads apart
  int32_t freshStride_ = 0;
  // The fresh entry at freshNext_, taken.
  LRUEntry* TakeFresh();
  // Entries counted in the total but not yet allocated: they come in blocks that double as the
  // cache fills, so a cache opened for a few pages maps only those.
  int64_t reserve_ = 0;
  int64_t allocated_ = 0;
  bool AllocateFromReserve();
  StackSeq blocks_;
};

// At least two entries always stay unpinned.
class LRUCache_CannotPin : public FatalException {
 public:
  explicit LRUCache_CannotPin(const char* where = "LRUCache::GetEntry")
      : FatalException(where, "LRUCache_CannotPin") {}
  LRUCache_CannotPin(const LRUCache_CannotPin&) = default;
};

}  // namespace orvane
