#include "ovkit/notifier.h"

#include <cstring>

#include "ovkit/backingstore.h"
#include "ovkit/slotsearch.h"
#include "ovkit/storecache.h"

namespace orvane {

namespace {

constexpr int32_t kSlot = static_cast<int32_t>(sizeof(CacheEntry*));

void WriteEntry(StoreCache* cache, CacheEntry* e) {
  cache->Store()->StorePage(e->pageAddr, e->Data(), cache->PageMode(), true);
  e->dirty = 0;
}

void DropEntry(StoreCache* cache, CacheEntry* e) {
  cache->Lru()->ReleaseEntry(&e->lru);
  e->dirty = 0;
}

int ComparePages(const void* a, const void* b) {
  int32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return ThreeWay(x, y);
}

}  // namespace

// StackChangeNotifier

StackChangeNotifier::StackChangeNotifier(BackingStore& store)
    : slots_(128, 128, SystemAllocator::Instance()) {
  int32_t pages = store.pageSize > 0 ? store.endOffset / store.pageSize : 0;
  if (pages > 0) {
    slots_.Push(nullptr, pages * kSlot);
    std::memset(slots_.Base(), 0, static_cast<size_t>(pages) * kSlot);
  }
}

void StackChangeNotifier::Forget(CacheEntry* entry) {
  if (!entry->owner || entry->pageAddr < 0) return;
  int64_t at = static_cast<int64_t>(entry->pageAddr >> entry->owner->PageShift()) * kSlot;
  if (at + kSlot > slots_.Size()) return;
  auto** slot = reinterpret_cast<CacheEntry**>(slots_.Base() + at);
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

CacheEntry** StackChangeNotifier::Lookup(StoreCache* cache, int32_t pageAddress, int grow) {
  if (pageAddress < 0) InvalidArgumentError("(pageAddress >= 0)", "StackChangeNotifier::Lookup");
  int64_t at = static_cast<int64_t>(pageAddress >> cache->PageShift()) * kSlot;
  if (at + kSlot > slots_.Size()) {
    if (!grow) return nullptr;
    int32_t old = slots_.Size();
    slots_.Push(nullptr, static_cast<int32_t>(at + kSlot - old));
    std::memset(slots_.Base() + old, 0, static_cast<size_t>(at + kSlot - old));
  }
  return reinterpret_cast<CacheEntry**>(slots_.Base() + at);
}

int StackChangeNotifier::IsCached(StoreCache* cache, int32_t pageAddress) {
  if (pageAddress < 0) return 0;
  int64_t at = static_cast<int64_t>(pageAddress >> cache->PageShift()) * kSlot;
  if (at + kSlot > slots_.Size()) return 0;
  return *reinterpret_cast<CacheEntry**>(slots_.Base() + at) ? 1 : 0;
}

// MapChangeNotifier

CacheEntry** MapChangeNotifier::probeSlot = nullptr;
int32_t MapChangeNotifier::probeKey = -1;

MapChangeNotifier::MapChangeNotifier()
    : entries_(8, kSlot, IdentityAccessor, ComparePages, 1, 1, FindSlotBinary, 1024, 1024) {}

int32_t MapChangeNotifier::Size() const {
  return const_cast<LinStkMap&>(entries_).Entries().Size() / static_cast<int32_t>(sizeof(Element));
}

MapChangeNotifier::Element* MapChangeNotifier::Search(int32_t pageAddress, bool* found) {
  auto* base = reinterpret_cast<Element*>(entries_.Entries().Base());
  int32_t lo = 0, hi = Size();
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (base[mid].page < pageAddress)
      lo = mid + 1;
    else
      hi = mid;
  }
  *found = lo < Size() && base[lo].page == pageAddress;
  return base + lo;
}

void MapChangeNotifier::Sweep() {
  auto* base = reinterpret_cast<Element*>(entries_.Entries().Base());
  int32_t n = Size(), kept = 0;
  for (int32_t i = 0; i < n; ++i)
    if (base[i].entry) base[kept++] = base[i];
  entries_.Entries().Grow((kept - n) * static_cast<int32_t>(sizeof(Element)));
  forgotten_ = 0;
}

CacheEntry** MapChangeNotifier::Lookup(StoreCache* cache, int32_t pageAddress, int grow) {
  (void)cache;
  (void)grow;
  bool found;
  Element* e = Search(pageAddress, &found);
  if (!found) {
    if (forgotten_ > 64 && forgotten_ * 2 > Size()) {
      Sweep();
      e = Search(pageAddress, &found);
    }
    MemoryStack& stack = entries_.Entries();
    int32_t offset = static_cast<int32_t>(reinterpret_cast<char*>(e) - stack.Base());
    Element fresh{pageAddress, 0, nullptr};
    e = reinterpret_cast<Element*>(stack.Insert(&fresh, offset, static_cast<int32_t>(sizeof fresh)));
  } else if (!e->entry) {
    --forgotten_;
  }
  memoSlot = &e->entry;
  memoKey = pageAddress;
  return &e->entry;
}

void MapChangeNotifier::Forget(CacheEntry* entry) {
  probeSlot = memoSlot;
  probeKey = memoKey;
  bool found;
  Element* e = Search(entry->pageAddr, &found);
  if (found && e->entry == entry) {
    e->entry = nullptr;
    ++forgotten_;
  }
  probeSlot = nullptr;
  probeKey = -1;
}

void MapChangeNotifier::WriteAll(StoreCache* cache) {
  auto* base = reinterpret_cast<Element*>(entries_.Entries().Base());
  int32_t n = Size();
  for (int32_t i = 0; i < n; ++i) {
    CacheEntry* e = base[i].entry;
    if (e && e->dirty && e->owner == cache) WriteEntry(cache, e);
  }
}

void MapChangeNotifier::DropAll(StoreCache* cache) {
  auto* base = reinterpret_cast<Element*>(entries_.Entries().Base());
  int32_t n = Size();
  for (int32_t i = 0; i < n; ++i) {
    CacheEntry*& e = base[i].entry;
    if (e && e->owner == cache) {
      DropEntry(cache, e);
      e = nullptr;
      ++forgotten_;
    }
  }
  if (forgotten_ == Size()) {
    entries_.Entries().Grow(-entries_.Entries().Size());
    forgotten_ = 0;
  }
}

int MapChangeNotifier::IsCached(StoreCache* cache, int32_t pageAddress) {
  (void)cache;
  bool found;
  Element* e = Search(pageAddress, &found);
  return found && e->entry ? 1 : 0;
}

}  // namespace orvane
