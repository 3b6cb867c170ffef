// Store caches: fixed-size elements and byte runs that live in cached pages of a backing
// store, through the shared LRU page cache.
#pragma once

#include <cstdint>

#include "ovkit/api.h"
#include "ovkit/lrucache.h"

namespace orvane {

class BackingStore;
class ChangeNotifier;
class OSFile;
class StoreCache;

// An LRU entry of P + sizeof(CacheEntry) bytes: the LRU words, the page header, then the page
// (kept apart in a cache made with sizeof(CacheEntry) as its head size).
struct CacheEntry {
  // dirty: 0 the page is the file's, kDirtyPage changed anywhere, kDirtyRange changed only in
  // [changedFrom, changedTo), so that a page that leaves the cache writes back only those bytes.
  static constexpr int32_t kDirtyPage = 1;
  static constexpr int32_t kDirtyRange = 2;

  LRUEntry lru;
  StoreCache* owner;
  int32_t dirty;
  int32_t pageAddr;
  // A page of a store opened for reading only, where the file's mapping holds it (no copy, no
  // memory of the entry's own touched); null when the page lives in the entry.
  char* mapped = nullptr;
  int32_t changedFrom = 0;
  int32_t changedTo = 0;
  char* Data() { return mapped ? mapped : Inline(); }
  // The entry's own page: after the header, or apart in a cache whose heads lie together.
  char* Inline() { return lru.body ? lru.body : reinterpret_cast<char*>(this + 1); }
  // Before the page is changed: marked dirty, and a page handed out from the mapping is copied
  // into the entry first (the mapping is read-only).
  inline char* Change();
  // The page in the entry itself (copied from the mapping), still the file's.
  char* Own() {
    if (mapped) {
      __builtin_memcpy(Inline(), mapped, static_cast<size_t>(PageBytes()));
      mapped = nullptr;
    }
    return Inline();
  }
  inline int32_t PageBytes() const;
  // Change for bytes [from, to) of the page alone.
  inline char* ChangeRange(int32_t from, int32_t to);
  // Notes that bytes [from, to) of the entry's own page were changed.
  void NoteChanged(int32_t from, int32_t to) {
    if (dirty == 0) {
      dirty = kDirtyRange;
      changedFrom = from;
      changedTo = to;
    } else if (dirty == kDirtyRange) {
      if (from < changedFrom) changedFrom = from;
      if (to > changedTo) changedTo = to;
    }
  }
};

class ORV_API LRUClient {
 public:
  LRUClient(LRUCache* lru, int ownsLru) : lru_(lru), ownsLru_(ownsLru) {}
  LRUClient(const LRUClient&) = delete;
  LRUClient& operator=(const LRUClient&) = delete;
  virtual ~LRUClient();
  virtual CacheEntry* GetEntry(CacheEntry** slot, LRUPin* pin) = 0;
  virtual void ForgetEntry(CacheEntry* entry);
  virtual void ForgetCurrent();

  LRUCache* Lru() const { return lru_; }

 protected:
  LRUCache* lru_;
  int32_t ownsLru_;
  CacheEntry* current_ = nullptr;
};

class ORV_API StoreCache : public LRUClient {
 public:
  StoreCache(LRUCache* lru, BackingStore* store, ChangeNotifier* notifier, int ownsLru,
             int ownsStore, int ownsNotifier, int32_t pageMode);
  ~StoreCache() override;

  CacheEntry* GetEntry(CacheEntry** slot, LRUPin* pin) override;
  // In the slot of ForgetEntry: writes a dirty page back and forgets the entry.
  virtual void WriteBack(CacheEntry* entry);
  // Writes a dirty page (only its changed bytes where it keeps them) and marks it clean;
  // restore: the page stays in use, so a conversion for the file is undone after the write.
  void StoreEntry(CacheEntry* entry, bool restore);
  // In the slot of ForgetCurrent: drops this cache's pages unwritten.
  virtual void DropPages();
  virtual void SaveIn(int restart) = 0;
  virtual void WritePages();
  virtual CacheEntry* FetchPage(int32_t pageAddress, CacheEntry** slot, LRUPin* pin);

  BackingStore* Store() const { return store_; }
  ChangeNotifier* Notifier() const { return notifier_; }
  int32_t PageMode() const { return pageMode_; }
  int32_t PageReads() const { return pageReads_; }
  // Pages asked for through FetchPage, found in the cache or read.
  int64_t PageFetches() const { return pageFetches_; }
  int32_t PageShift() const { return pageShift_; }
  int32_t PageSize() const { return 1 << pageShift_; }

  // The page's entry, fetched when it is not cached (pinned with a pin record).
  CacheEntry* Page(int32_t pageAddress, LRUPin* pin);
  // The cache deletes its store with itself from now on.
  void AdoptStore() { ownsStore_ = 1; }

 protected:
  int32_t pageReads_ = 0;
  int64_t pageFetches_ = 0;
  int32_t pageMode_;
  int32_t pageMask_;
  int32_t pageShift_;
  BackingStore* store_;
  int32_t ownsStore_;
  int32_t ownsNotifier_;
  ChangeNotifier* notifier_;
};

static_assert(sizeof(CacheEntry) % 8 == 0, "a cache entry's head keeps its page aligned");

inline int32_t CacheEntry::PageBytes() const { return owner->PageSize(); }

inline char* CacheEntry::Change() {
  Own();
  dirty = kDirtyPage;
  return Inline();
}

inline char* CacheEntry::ChangeRange(int32_t from, int32_t to) {
  Own();
  NoteChanged(from, to);
  return Inline();
}

class PagedMemory {
 public:
  virtual ~PagedMemory() = default;
  virtual int32_t Append(const void* data, int32_t n) = 0;
  virtual char* Address(int32_t address, int forWrite) = 0;
  virtual void KeepInPageNoted(int32_t n, int32_t* largest, int32_t* where) = 0;
  virtual void KeepInPage(int32_t n) = 0;
  virtual int32_t Top() = 0;
};

class ORV_API MemoryCache : public StoreCache, public PagedMemory {
 public:
  static constexpr const char* kTag = "MEM";
  static constexpr int kVersion = 1;

  MemoryCache(LRUCache* lru, int32_t pageSize, OSFile* file, int wholeInPage, ChangeNotifier* notifier);
  MemoryCache(LRUCache* lru, OSFile* file, ChangeNotifier* notifier);
  MemoryCache(LRUCache* lru, BackingStore* store, int wholeInPage, ChangeNotifier* notifier);
  MemoryCache(int32_t count, int32_t pageSize, OSFile* file, int wholeInPage, ChangeNotifier* notifier);
  MemoryCache(int32_t count, OSFile* file, ChangeNotifier* notifier);

  void SaveIn(int restart) override;
  virtual uint32_t VersionKey() const;
  virtual void Clear();
  virtual int32_t Allocate(int32_t n);
  virtual int32_t Pop(void* destination, int32_t n);
  virtual char* GetAddress(int32_t address, LRUPin* pin, int forWrite);

  int32_t Append(const void* data, int32_t n) override;
  char* Address(int32_t address, int forWrite) override;
  void KeepInPageNoted(int32_t n, int32_t* largest, int32_t* where) override;
  void KeepInPage(int32_t n) override;
  int32_t Top() override { return top_; }

  int32_t Left() const { return left_; }
  int WholeInPage() const { return wholeInPage_; }

 protected:
  void Read();
  // Starts a new page for a run of need bytes; continuing: the page right after the last one.
  char* NewPage(int32_t need, bool continuing);
  void ReleasePage(int32_t pageAddress);

  int32_t wholeInPage_;
  int32_t top_;
  int32_t left_ = 0;
  // The lowest address of this cache: P on a store of its own, else where the store ended.
  int32_t start_;
};

class ElementIterator {
 public:
  virtual ~ElementIterator() = default;
  virtual bool Next(char** element) { (void)element; return false; }
  // The next elements that lie one after another, STRIDE bytes apart from FIRST: how many (at
  // least one), 0 at the end. Taken this way, a run costs one call rather than one each.
  virtual int32_t NextRun(char** first, int32_t* stride) {
    *stride = 0;
    return Next(first) ? 1 : 0;
  }
};

class ORV_API ElementCache : public MemoryCache {
 public:
  static constexpr const char* kTag = "ELT";
  static constexpr int kVersion = 0;

  ElementCache(LRUCache* lru, int32_t pageSize, OSFile* file, int32_t eltSize, ChangeNotifier* notifier = nullptr);
  ElementCache(LRUCache* lru, OSFile* file, ChangeNotifier* notifier);

  void SaveIn(int restart) override;
  uint32_t VersionKey() const override;
  void Clear() override;
  virtual void AllocateElements(int32_t n);
  // The element's address.
  virtual int32_t AppendElement(const void* data);
  virtual char* GetElement(int32_t index, int forWrite);
  virtual char* GetElementPinned(int32_t index, LRUPin* pin, int forWrite);
  virtual ElementIterator* CreateIterator(int forWrite);

  int32_t EltSize() const { return eltSize_; }
  int32_t Count() const { return count_; }
  // -1 where the address would pass 2 GB. Every look-up of a summary or a term computes one, so
  // the page is found by a multiply by a reciprocal kept for the cache rather than a division.
  int32_t ElementAddress(int32_t index) const {
    if (index < 0) return ElementAddressBelowZero(index);
    const uint64_t i = static_cast<uint32_t>(index);
    uint64_t at;
    if (eltsPerPage_ == 0) {
      at = PageSize() + i * static_cast<uint32_t>(eltSize_);
    } else {
      const uint64_t page = static_cast<uint64_t>((static_cast<unsigned __int128>(eltsReciprocal_) * i) >> 63);
      const uint64_t within = i - page * static_cast<uint32_t>(eltsPerPage_);
      at = ((page + 1) << pageShift_) + within * static_cast<uint32_t>(eltSize_);
    }
    return at > INT32_MAX ? -1 : static_cast<int32_t>(at);
  }

 protected:
  void ReadElements();
  void SetElementsPerPage();

  int32_t eltSize_;
  int32_t eltsPerPage_;
  int32_t count_ = 0;

 private:
  int32_t ElementAddressBelowZero(int32_t index) const;

  // ceil(2^63 / eltsPerPage_): for an index below 2^31 and a divisor below 2^32, index times
  // this shifted right by 63 is exactly index / eltsPerPage_.
  uint64_t eltsReciprocal_ = 0;
};

class ElementCache_Iterator : public ElementIterator {
 public:
  ElementCache_Iterator(ElementCache* cache, int forWrite);
  bool Next(char** element) override;
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

 private:
  ElementCache* cache_;
  int32_t cursor_;
  int32_t pageEnd_;
  int32_t forWrite_;
};

}  // namespace orvane
