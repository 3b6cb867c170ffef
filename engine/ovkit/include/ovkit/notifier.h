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

// A sorted map of entry pointers keyed by their pages, for stores whose pages are scattered.
class ORV_API MapChangeNotifier : public ChangeNotifier {
 public:
  MapChangeNotifier();
  void Forget(CacheEntry* entry) override;
  void WriteAll(StoreCache* cache) override;
  void DropAll(StoreCache* cache) override;
  CacheEntry** Lookup(StoreCache* cache, int32_t pageAddress, int grow) override;
  int IsCached(StoreCache* cache, int32_t pageAddress) override;

  static CacheEntry** probeSlot;
  static int32_t probeKey;

  // Registered pages (forgotten ones included until they are swept out).
  int32_t Size() const;

  // An element: the page address, then the entry pointer (null once the page is forgotten).
  struct Element {
    int32_t page;
    int32_t unused;
    CacheEntry* entry;
  };

 private:
  // The element of the page, or the place where it belongs.
  Element* Search(int32_t pageAddress, bool* found);
  void Sweep();

  LinStkMap entries_;
  // Forget leaves the element in place with a null entry, so that the slot a Lookup handed out
  // stays where it is; the next inserting Lookup sweeps them out when they are many.
  int32_t forgotten_ = 0;
};

}  // namespace orvane
