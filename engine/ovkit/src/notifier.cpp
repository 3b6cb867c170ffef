/*
 * Records which cache entry holds each page of a store, by turning a page address into a page
 * number that selects a slot. StackChangeNotifier keeps the slots in one contiguous array, while
 * MapChangeNotifier allocates them in chunks as pages are first looked up. Lookup hands out the
 * slot itself, and a null slot means the page is not cached. Writing and dropping touch only
 * entries owned by the given cache, and the entries themselves are not freed here.
 */
#include "ovkit/notifier.h"

#include <cstdlib>
#include <cstring>

#include "ovkit/backingstore.h"
#include "ovkit/storecache.h"

namespace orvane {

namespace {

constexpr int32_t kSlot = static_cast<int32_t>(sizeof(CacheEntry*));

void WriteEntry(StoreCache* cache, CacheEntry* e) { cache->StoreEntry(e, true); }

// Clearing dirty discards the changes: a later WriteAll skips the entry. The caller empties the
// slot.
void DropEntry(StoreCache* cache, CacheEntry* e) {
  cache->Lru()->ReleaseEntry(&e->lru);
  e->dirty = 0;
}

}  // namespace

// StackChangeNotifier

StackChangeNotifier::StackChangeNotifier(BackingStore& store)
    : slots_(128, 128, SystemAllocator::Instance()) {
  // Counts whole pages only: an end offset of 10000 with pages of 4096 gives 2. A page size of
  // zero gives no slots instead of a division by zero.
  int32_t pages = store.pageSize > 0 ? store.endOffset / store.pageSize : 0;
  if (pages > 0) {
    slots_.Push(nullptr, pages * kSlot);
    std::memset(slots_.Base(), 0, static_cast<size_t>(pages) * kSlot);
  }
}

void StackChangeNotifier::Forget(CacheEntry* entry) {
  if (!entry->owner || entry->pageAddr < 0) return;
  // Computed in 64 bits, since a large page number times the slot size can exceed int32_t. With a
  // shift of 12 and 8-byte slots, address 8192 is page 2 at offset 16.
  int64_t at = static_cast<int64_t>(entry->pageAddr >> entry->owner->PageShift()) * kSlot;
  if (at + kSlot > slots_.Size()) return;
  auto** slot = reinterpret_cast<CacheEntry**>(slots_.Base() + at);
  // The slot may meanwhile hold another entry for the same page, which must stay.
  if (*slot == entry) *slot = nullptr;
}

void StackChangeNotifier::WriteAll(StoreCache* cache) {
  int32_t n = slots_.Size() / kSlot;
  for (int32_t i = 1; i < n; ++i) {
    CacheEntry* e = reinterpret_cast<CacheEntry**>(slots_.Base())[i];
    if (e && e->dirty && e->owner == cache) WriteEntry(cache, e);
  }
}

// Only the given cache's pages: a notifier shared by several caches of one store must not
// throw away the changed pages of the others.
void StackChangeNotifier::DropAll(StoreCache* cache) {
  int32_t n = slots_.Size() / kSlot;
  for (int32_t i = 0; i < n; ++i) {
    CacheEntry*& e = reinterpret_cast<CacheEntry**>(slots_.Base())[i];
    if (e && e->owner == cache) {
      DropEntry(cache, e);
      e = nullptr;
    }
  }
}

// Past the end, the result is null unless grow is set. The pointer leads into the array, so do not
// keep it across a call that grows the array.
CacheEntry** StackChangeNotifier::Lookup(StoreCache* cache, int32_t pageAddress, int grow) {
  if (pageAddress < 0) InvalidArgumentError("(pageAddress >= 0)", "StackChangeNotifier::Lookup");
  int64_t at = static_cast<int64_t>(pageAddress >> cache->PageShift()) * kSlot;
  if (at + kSlot > slots_.Size()) {
    if (!grow) return nullptr;
    int32_t old = slots_.Size();
    // Extends just far enough for this page: with 128 slots of 8 bytes, page 130 needs 1040 + 8 -
    // 1024 = 24 more bytes, which are then zeroed to read as not cached.
    slots_.Push(nullptr, static_cast<int32_t>(at + kSlot - old));
    std::memset(slots_.Base() + old, 0, static_cast<size_t>(at + kSlot - old));
  }
  return reinterpret_cast<CacheEntry**>(slots_.Base() + at);
}

// Does not check the owner, so a page held by another cache on this notifier counts as cached. A
// negative address gives 0, not an error.
int StackChangeNotifier::IsCached(StoreCache* cache, int32_t pageAddress) {
  if (pageAddress < 0) return 0;
  int64_t at = static_cast<int64_t>(pageAddress >> cache->PageShift()) * kSlot;
  if (at + kSlot > slots_.Size()) return 0;
  return *reinterpret_cast<CacheEntry**>(slots_.Base() + at) ? 1 : 0;
}

// MapChangeNotifier

CacheEntry** MapChangeNotifier::probeSlot = nullptr;
// Forget fills this pair from the last Lookup's memo and resets it to null and -1 before
// returning.
int32_t MapChangeNotifier::probeKey = -1;

MapChangeNotifier::MapChangeNotifier() = default;

MapChangeNotifier::~MapChangeNotifier() {
  for (int32_t i = 0; i < chunkCount_; ++i) std::free(chunks_[i]);
  std::free(chunks_);
}

// The high bits of the page number choose the chunk and the low bits the slot in it. If chunks had
// 256 slots, page 600 would be slot 88 of chunk 2. A negative shift_ means no Lookup has set the
// page size yet, so nothing can be cached.
CacheEntry** MapChangeNotifier::Slot(int32_t pageAddress, bool make) {
  if (pageAddress < 0 || shift_ < 0) return nullptr;
  const int32_t page = pageAddress >> shift_;
  const int32_t chunk = page >> kChunkBits;
  if (chunk >= chunkCount_) {
    if (!make) return nullptr;
    // Only the table of chunk pointers may move; the chunks stay in place, so slots handed out
    // earlier remain valid. The members change only after the allocation has succeeded.
    auto** grown = static_cast<CacheEntry***>(std::realloc(chunks_, static_cast<size_t>(chunk + 1) * sizeof(CacheEntry**)));
    if (!grown) Sysmem::ThrowMemoryExhausted();
    for (int32_t i = chunkCount_; i <= chunk; ++i) grown[i] = nullptr;
    chunks_ = grown;
    chunkCount_ = chunk + 1;
  }
  CacheEntry** slots = chunks_[chunk];
  if (!slots) {
    if (!make) return nullptr;
    slots = static_cast<CacheEntry**>(std::calloc(kChunkSlots, sizeof(CacheEntry*)));
    if (!slots) Sysmem::ThrowMemoryExhausted();
    chunks_[chunk] = slots;
  }
  return slots + (page & (kChunkSlots - 1));
}

// Counts occupied slots by scanning the chunks, so the cost follows the allocated range and not
// the result.
int32_t MapChangeNotifier::Size() const {
  int32_t n = 0;
  for (int32_t c = 0; c < chunkCount_; ++c)
    if (CacheEntry** slots = chunks_[c])
      for (int32_t i = 0; i < kChunkSlots; ++i) n += slots[i] ? 1 : 0;
  return n;
}

CacheEntry** MapChangeNotifier::Lookup(StoreCache* cache, int32_t pageAddress, int grow) {
  (void)grow;
  if (pageAddress < 0) InvalidArgumentError("(pageAddress >= 0)", "MapChangeNotifier::Lookup");
  // The first cache fixes the shift for good, so caches sharing this notifier must use the same
  // page size.
  if (shift_ < 0) shift_ = cache->PageShift();
  CacheEntry** slot = Slot(pageAddress, true);
  memoSlot = slot;
  memoKey = pageAddress;
  return slot;
}

void MapChangeNotifier::Forget(CacheEntry* entry) {
  probeSlot = memoSlot;
  probeKey = memoKey;
  // Passes false so that forgetting an entry does not allocate a chunk.
  CacheEntry** slot = Slot(entry->pageAddr, false);
  if (slot && *slot == entry) *slot = nullptr;
  probeSlot = nullptr;
  probeKey = -1;
}

void MapChangeNotifier::WriteAll(StoreCache* cache) {
  for (int32_t c = 0; c < chunkCount_; ++c) {
    CacheEntry** slots = chunks_[c];
    if (!slots) continue;
    for (int32_t i = 0; i < kChunkSlots; ++i) {
      CacheEntry* e = slots[i];
      if (e && e->dirty && e->owner == cache) WriteEntry(cache, e);
    }
  }
}

void MapChangeNotifier::DropAll(StoreCache* cache) {
  for (int32_t c = 0; c < chunkCount_; ++c) {
    CacheEntry** slots = chunks_[c];
    if (!slots) continue;
    for (int32_t i = 0; i < kChunkSlots; ++i) {
      CacheEntry*& e = slots[i];
      if (e && e->owner == cache) {
        DropEntry(cache, e);
        e = nullptr;
      }
    }
  }
}

int MapChangeNotifier::IsCached(StoreCache* cache, int32_t pageAddress) {
  (void)cache;
  CacheEntry** slot = Slot(pageAddress, false);
  return slot && *slot ? 1 : 0;
}

}  // namespace orvane
