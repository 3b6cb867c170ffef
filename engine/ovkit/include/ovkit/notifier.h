// Change notifiers: the register of the cached pages of a store, by page address.
#pragma once

#include <cstdint>

#include "ovkit/api.h"
#include "ovkit/mapping.h"

namespace orvane {

class BackingStore;
class StoreCache;
struct CacheEntry;

class ChangeNotifier {
 public:
  virtual ~ChangeNotifier() = default;
  virtual void Forget(CacheEntry* entry) = 0;
  virtual void WriteAll(StoreCache* cache) = 0;
  virtual void DropAll(StoreCache* cache) = 0;
  // The slot that holds the page's entry pointer (null slot: not cached).
  virtual CacheEntry** Lookup(StoreCache* cache, int32_t pageAddress, int grow) = 0;
  virtual int IsCached(StoreCache* cache, int32_t pageAddress) = 0;

  CacheEntry** memoSlot = nullptr;
  int32_t memoKey = -1;
};

// One slot per page of the store, slot i for the page at i * P.
class ORV_API StackChangeNotifier : public ChangeNotifier {
 public:
  explicit StackChangeNotifier(BackingStore& store);
  void Forget(CacheEntry* entry) override;
  void WriteAll(StoreCache* cache) override;
  void DropAll(StoreCache* cache) override;
  CacheEntry** Lookup(StoreCache* cache, int32_t pageAddress, int grow) override;
  int IsCached(StoreCache* cache, int32_t pageAddress) override;

 private:
  MemoryStack slots_;
};

// The entry pointers of the pages a cache has touched, by page number in chunks made as pages
// are reached, for stores whose pages are scattered among other owners' pages: a look-up is two
// loads, and the pages are walked in address order.
class ORV_API MapChangeNotifier : public ChangeNotifier {
 public:
  MapChangeNotifier();
  ~MapChangeNotifier() override;
  void Forget(CacheEntry* entry) override;
  void WriteAll(StoreCache* cache) override;
  void DropAll(StoreCache* cache) override;
  CacheEntry** Lookup(StoreCache* cache, int32_t pageAddress, int grow) override;
  int IsCached(StoreCache* cache, int32_t pageAddress) override;

  static CacheEntry** probeSlot;
  static int32_t probeKey;

  // Pages that have an entry.
  int32_t Size() const;

 private:
  static constexpr int32_t kChunkBits = 10;
  static constexpr int32_t kChunkSlots = 1 << kChunkBits;
  // The page's slot, or null where its chunk is not made (and make is false).
  CacheEntry** Slot(int32_t pageAddress, bool make);

  // A slot a Lookup handed out stays where it is until the notifier goes (a Forget only empties
  // it), so that a Forget while the slot is being filled cannot move it.
  CacheEntry*** chunks_ = nullptr;
  int32_t chunkCount_ = 0;
  int32_t shift_ = -1;  // the page size's, from the first cache that looks up
};

}  // namespace orvane
