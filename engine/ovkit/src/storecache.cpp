#include "ovkit/storecache.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include "cacheutil.h"
#include "ovkit/backingstore.h"
#include "ovkit/notifier.h"
#include "ovkit/osfile.h"
#include "ovkit/pool.h"
#include "ovkit/version.h"

namespace orvane {

namespace {

constexpr int32_t kEntryHeader = static_cast<int32_t>(sizeof(CacheEntry));
// Page 0 holds the store header and the owners' records after it.
constexpr int32_t kSmallestCachePage = 1024;
constexpr int32_t kLargestCachePage = 1 << 24;

BackingStore* NewStore(OSFile* file, int32_t pageSize) {
  if (!IsPowerOfTwo(pageSize) || pageSize < kSmallestCachePage || pageSize > kLargestCachePage)
    InvalidArgumentError("(pageSize is a power of two from 1024 to 16777216)", "MemoryCache::MemoryCache");
  return new BackingStore(file, pageSize, true);
}

LRUCache* NewLru(int32_t count, int32_t pageSize) {
  return new LRUCache(count < 8 ? 8 : count, pageSize + kEntryHeader, kEntryHeader);
}

BlockPool& IteratorPool() {
  static BlockPool& pool = NewPool("ElementCache_Iterator");
  return pool;
}

}  // namespace

void RaiseDamagedCache(const BackingStore* store, const char* what) {
  errno = 0;
  ORV_RAISE(FileException, store->FileName(), what);
}

// LRUClient

LRUClient::~LRUClient() {
  if (ownsLru_) delete lru_;
}

void LRUClient::ForgetEntry(CacheEntry* entry) {
  if (current_ == entry) current_ = nullptr;
}

void LRUClient::ForgetCurrent() { current_ = nullptr; }

// StoreCache

StoreCache::StoreCache(LRUCache* lru, BackingStore* store, ChangeNotifier* notifier, int ownsLru,
                       int ownsStore, int ownsNotifier, int32_t pageMode)
    : LRUClient(lru, ownsLru), pageMode_(pageMode), store_(store), ownsStore_(ownsStore),
      ownsNotifier_(ownsNotifier), notifier_(notifier) {
  if (!store) InvalidArgumentError("(store != NULL)", "StoreCache::StoreCache");
  // A refused store is still the cache's to delete.
  try {
    if (!IsPowerOfTwo(store->pageSize)) InvalidArgumentError("(pageSize is a power of two)", "StoreCache::StoreCache");
    if (lru && lru->EntrySize() < store->pageSize + kEntryHeader)
      InvalidArgumentError("(entrySize >= pageSize + header)", "StoreCache::StoreCache");
  } catch (...) {
    if (ownsStore) delete store;
    if (ownsNotifier) delete notifier;
    throw;
  }
  pageShift_ = __builtin_ctz(static_cast<unsigned>(store->pageSize));
  pageMask_ = static_cast<int32_t>(~0u << pageShift_);
}

StoreCache::~StoreCache() {
  try {
    if (notifier_) DropPages();
  } catch (...) {
  }
  if (ownsStore_) delete store_;
  if (ownsNotifier_) delete notifier_;
}

CacheEntry* StoreCache::GetEntry(CacheEntry** slot, LRUPin* pin) {
  LRUEntry* le;
  bool recycled = lru_->GetEntry(&le, pin);
  auto* e = reinterpret_cast<CacheEntry*>(le);
  if (recycled && e->owner) e->owner->WriteBack(e);
  *slot = e;
  e->owner = this;
  e->mapped = nullptr;
  current_ = e;
  return e;
}

void StoreCache::StoreEntry(CacheEntry* entry, bool restore) {
  if (entry->dirty == CacheEntry::kDirtyRange)
    store_->StorePageRange(entry->pageAddr, entry->Data(), entry->changedFrom, entry->changedTo, pageMode_, restore);
  else
    store_->StorePage(entry->pageAddr, entry->Data(), pageMode_, restore);
  entry->dirty = 0;
}

void StoreCache::WriteBack(CacheEntry* entry) {
  if (entry->dirty) StoreEntry(entry, false);
  if (notifier_) notifier_->Forget(entry);
  ForgetEntry(entry);
}

void StoreCache::DropPages() {
  notifier_->DropAll(this);
  if (ownsStore_) {
    store_->freePages.Grow(-store_->freePages.Size());
    store_->endOffset = store_->pageSize;
  }
  current_ = nullptr;
}

void StoreCache::WritePages() { notifier_->WriteAll(this); }

CacheEntry* StoreCache::FetchPage(int32_t pageAddress, CacheEntry** slot, LRUPin* pin) {
  ++pageFetches_;
  if (*slot) {
    lru_->TouchEntry(&(*slot)->lru, pin);
    return *slot;
  }
  CacheEntry* e = GetEntry(slot, pin);
  e->pageAddr = pageAddress;
  e->dirty = 0;
  try {
    if (const char* inPlace = store_->PageInPlace(pageAddress, pageMode_))
      e->mapped = const_cast<char*>(inPlace);
    else
      store_->RetrievePage(pageAddress, e->Data(), pageMode_);
  } catch (...) {
    *slot = nullptr;
    if (pin) *pin = LRUPin{};
    lru_->ReleaseEntry(&e->lru);
    current_ = nullptr;
    throw;
  }
  ++pageReads_;
  notifier_->memoSlot = nullptr;
  notifier_->memoKey = -1;
  return e;
}

CacheEntry* StoreCache::Page(int32_t pageAddress, LRUPin* pin) {
  return FetchPage(pageAddress, notifier_->Lookup(this, pageAddress, 1), pin);
}

// MemoryCache

MemoryCache::MemoryCache(LRUCache* lru, int32_t pageSize, OSFile* file, int wholeInPage, ChangeNotifier* notifier)
    : StoreCache(lru, NewStore(file, pageSize), notifier, 0, 1, 0, BackingStore::kWordPage),
      wholeInPage_(wholeInPage ? 1 : 0), top_(pageSize), start_(pageSize) {
  if (!notifier_) {
    notifier_ = new StackChangeNotifier(*store_);
    ownsNotifier_ = 1;
  }
}

MemoryCache::MemoryCache(LRUCache* lru, OSFile* file, ChangeNotifier* notifier)
    : StoreCache(lru, new BackingStore(file), notifier, 0, 1, 0, BackingStore::kWordPage),
      wholeInPage_(1), top_(0), start_(0) {
  if (!notifier_) {
    notifier_ = new StackChangeNotifier(*store_);
    ownsNotifier_ = 1;
  }
  start_ = store_->pageSize;
  Read();
}

MemoryCache::MemoryCache(LRUCache* lru, BackingStore* store, int wholeInPage, ChangeNotifier* notifier)
    : StoreCache(lru, store, notifier, 0, 0, 0, BackingStore::kWordPage), wholeInPage_(wholeInPage ? 1 : 0),
      top_(store->endOffset), start_(store->endOffset) {
  // A store without a header page starts at 0; the cache's addresses still start past page 0.
  if (top_ < store->pageSize) top_ = start_ = store->endOffset = store->pageSize;
  if (!notifier_) {
    notifier_ = new StackChangeNotifier(*store_);
    ownsNotifier_ = 1;
  }
}

MemoryCache::MemoryCache(int32_t count, int32_t pageSize, OSFile* file, int wholeInPage, ChangeNotifier* notifier)
    : StoreCache(nullptr, NewStore(file, pageSize), notifier, 1, 1, 0, BackingStore::kWordPage),
      wholeInPage_(wholeInPage ? 1 : 0), top_(pageSize), start_(pageSize) {
  lru_ = NewLru(count, pageSize);
  if (!notifier_) {
    notifier_ = new StackChangeNotifier(*store_);
    ownsNotifier_ = 1;
  }
}

MemoryCache::MemoryCache(int32_t count, OSFile* file, ChangeNotifier* notifier)
    : StoreCache(nullptr, new BackingStore(file), notifier, 1, 1, 0, BackingStore::kWordPage),
      wholeInPage_(1), top_(0), start_(0) {
  lru_ = NewLru(count, store_->pageSize);
  if (!notifier_) {
    notifier_ = new StackChangeNotifier(*store_);
    ownsNotifier_ = 1;
  }
  start_ = store_->pageSize;
  Read();
}

void MemoryCache::Read() {
  BackingStore::RecordReading reading(*store_);
  uint32_t key = static_cast<uint32_t>(store_->RetrieveInt());
  int version = Version::CheckVersion(key, kTag);
  if (version > 1) ORV_RAISE(UnhandledVersionNumber, " in MemoryCache::Read", store_->FileName());
  if (version == 1) pageMode_ = store_->RetrieveInt();
  top_ = store_->RetrieveInt();
  left_ = store_->RetrieveInt();
  wholeInPage_ = store_->RetrieveInt();
  int32_t P = store_->pageSize;
  if (pageMode_ < 0 || pageMode_ > 2 || (wholeInPage_ != 0 && wholeInPage_ != 1) || top_ < P ||
      top_ > store_->endOffset || left_ < 0 || left_ > P || (left_ > 0 && (top_ & (P - 1)) + left_ > P))
    RaiseDamagedCache(store_, "Damaged memory cache record in file");
  // The pages below the top hold data: a file that ends before them was cut short.
  if (top_ > P && store_->StoredLength() < ((static_cast<int64_t>(top_) + P - 1) & ~int64_t{P - 1}))
    RaiseDamagedCache(store_, "Memory cache pages past the end of file");
}

void MemoryCache::SaveIn(int restart) {
  int32_t position = store_->position;
  WritePages();
  if (restart)
    store_->Save();
  else
    store_->position = position;
  store_->StoreInt(static_cast<int32_t>(Version::MakeKey(MemoryCache::kTag, MemoryCache::kVersion)));
  store_->StoreInt(pageMode_);
  store_->StoreInt(top_);
  store_->StoreInt(left_);
  store_->StoreInt(wholeInPage_);
}

uint32_t MemoryCache::VersionKey() const { return Version::MakeKey(kTag, kVersion); }

// On a store of its own the whole store starts again; on a shared one only this cache does, and
// the other caches' pages are left alone.
void MemoryCache::Clear() {
  DropPages();
  if (ownsStore_) {
    start_ = store_->pageSize;
  }
  top_ = start_;
  left_ = 0;
}

// A cache with wholeInPage 0 keeps its bytes contiguous, so it never takes a page from the
// store's free-page stack; a cache with wholeInPage 1 takes one only at or above its top, since
// its addresses only grow.
char* MemoryCache::NewPage(int32_t need, bool continuing) {
  int32_t P = store_->pageSize;
  int32_t page = -1;
  if (!wholeInPage_ || continuing) {
    page = static_cast<int32_t>((static_cast<int64_t>(top_) + P - 1) & pageMask_);
    if (page < store_->endOffset && wholeInPage_) FatalError("MemoryCache::NewPage: a run met a page in use");
    if (page >= store_->endOffset) page = -1;  // a page left above the top by Pop is used again
  } else if (need <= P) {
    MemoryStack& free = store_->freePages;
    int32_t candidate = -1;
    if (free.Size() >= 4) std::memcpy(&candidate, free.Top() - 4, 4);
    if (candidate >= top_ && (candidate & (P - 1)) == 0) {
      free.Pop(nullptr, 4);
      page = candidate;
    }
  }
  if (page < 0) {
    page = store_->endOffset;
    if (page > INT32_MAX - P) {
      errno = EFBIG;
      store_->file->RaiseError("Failure writing file");
    }
    store_->endOffset = page + P;
  }
  left_ = P;
  if (top_ < page) top_ = page;
  CacheEntry** slot = notifier_->Lookup(this, page, 1);
  CacheEntry* e = *slot;
  if (!e) {
    e = GetEntry(slot, nullptr);
  } else {
    lru_->TouchEntry(&e->lru, nullptr);
    e->owner = this;
    e->mapped = nullptr;
  }
  e->pageAddr = page;
  e->dirty = 1;
  std::memset(e->Data(), 0, static_cast<size_t>(P));
  notifier_->memoSlot = nullptr;
  notifier_->memoKey = -1;
  return e->Data();
}

int32_t MemoryCache::Append(const void* data, int32_t n) {
  if (n < 0) InvalidArgumentError("(n >= 0)", "MemoryCache::Append");
  if (n == 0) return top_;
  if (static_cast<int64_t>(top_) + n > INT32_MAX) {
    errno = EFBIG;
    store_->file->RaiseError("Failure writing file");
  }
  const char* from = static_cast<const char*>(data);
  char* page;
  int32_t offset;
  if (left_ == 0 || (wholeInPage_ && left_ < n)) {
    page = NewPage(n, false);
    offset = 0;
  } else {
    int32_t start = top_ & pageMask_;
    offset = top_ - start;
    page = Page(start, nullptr)->Change();
  }
  int32_t result = top_;
  while (n > left_) {
    if (from) {
      std::memcpy(page + offset, from, static_cast<size_t>(left_));
      from += left_;
    } else {
      std::memset(page + offset, 0, static_cast<size_t>(left_));
    }
    n -= left_;
    top_ += left_;
    left_ = 0;
    page = NewPage(n, true);
    offset = 0;
  }
  if (from)
    std::memcpy(page + offset, from, static_cast<size_t>(n));
  else
    std::memset(page + offset, 0, static_cast<size_t>(n));
  top_ += n;
  left_ -= n;
  return result;
}

void MemoryCache::ReleasePage(int32_t pageAddress) {
  if (!notifier_->IsCached(this, pageAddress)) return;
  CacheEntry** slot = notifier_->Lookup(this, pageAddress, 0);
  CacheEntry* e = slot ? *slot : nullptr;
  if (!e || e->owner != this) return;
  notifier_->Forget(e);
  if (*slot == e) *slot = nullptr;
  e->dirty = 0;
  lru_->ReleaseEntry(&e->lru);
  ForgetEntry(e);
}

int32_t MemoryCache::Pop(void* destination, int32_t n) {
  if (n > top_ - start_) n = top_ - start_;
  if (n <= 0) return 0;
  int32_t P = store_->pageSize;
  top_ -= n;
  char* to = static_cast<char*>(destination);
  int32_t at = top_, remaining = n;
  while (remaining > 0) {
    int32_t page = at & pageMask_;
    int32_t chunk = P - (at - page);
    if (chunk > remaining) chunk = remaining;
    if (to) {
      std::memcpy(to, Page(page, nullptr)->Data() + (at - page), static_cast<size_t>(chunk));
      to += chunk;
    }
    if (at == page) ReleasePage(page);
    at += chunk;
    remaining -= chunk;
  }
  int32_t inPage = top_ & (P - 1);
  left_ = inPage == 0 ? 0 : P - inPage;
  return n;
}

int32_t MemoryCache::Allocate(int32_t n) {
  if (n > 0) return Append(nullptr, n);
  Pop(nullptr, -static_cast<int64_t>(n) > INT32_MAX ? INT32_MAX : -n);
  return top_;
}

char* MemoryCache::GetAddress(int32_t address, LRUPin* pin, int forWrite) {
  if (address < start_ || address >= top_) return nullptr;
  int32_t page = address & pageMask_;
  CacheEntry* e = Page(page, pin);
  return (forWrite ? e->Change() : e->Data()) + (address - page);
}

char* MemoryCache::Address(int32_t address, int forWrite) { return GetAddress(address, nullptr, forWrite); }

void MemoryCache::KeepInPage(int32_t n) {
  if (left_ < n) left_ = 0;
}

void MemoryCache::KeepInPageNoted(int32_t n, int32_t* largest, int32_t* where) {
  if (left_ >= n) return;
  if (left_ > 0 && left_ > *largest) {
    *largest = left_;
    *where = top_;
  }
  left_ = 0;
}

// ElementCache

ElementCache::ElementCache(LRUCache* lru, int32_t pageSize, OSFile* file, int32_t eltSize, ChangeNotifier* notifier)
    : MemoryCache(lru, pageSize, file, 1, notifier), eltSize_(eltSize), eltsPerPage_(0) {
  if (!(eltSize < pageSize) || eltSize <= 0) InvalidArgumentError("eltStorage < pageSize", "ElementCache::ElementCache");
  SetElementsPerPage();
}

void ElementCache::SetElementsPerPage() {
  const int32_t P = PageSize();
  eltsPerPage_ = P % eltSize_ == 0 ? 0 : P / eltSize_;
  eltsReciprocal_ = eltsPerPage_ == 0 ? 0 : ((uint64_t{1} << 63) - 1) / static_cast<uint64_t>(eltsPerPage_) + 1;
}

ElementCache::ElementCache(LRUCache* lru, OSFile* file, ChangeNotifier* notifier)
    : MemoryCache(lru, file, notifier), eltSize_(0), eltsPerPage_(0) {
  ReadElements();
}

void ElementCache::ReadElements() {
  uint32_t key = static_cast<uint32_t>(store_->RetrieveInt());
  if (Version::CheckVersion(key, kTag) != 0)
    ORV_RAISE(UnhandledVersionNumber, " in ElementCache::Read", store_->FileName());
  eltSize_ = store_->RetrieveInt();
  count_ = store_->RetrieveInt();
  int32_t P = store_->pageSize;
  if (eltSize_ <= 0 || eltSize_ >= P || count_ < 0) RaiseDamagedCache(store_, "Damaged element cache record in file");
  SetElementsPerPage();
  if (count_ > 0) {
    int64_t last = static_cast<int64_t>(ElementAddress(count_ - 1));
    if (last < 0 || last + eltSize_ > top_) RaiseDamagedCache(store_, "Damaged element cache record in file");
  }
}

void ElementCache::SaveIn(int restart) {
  MemoryCache::SaveIn(restart);
  store_->StoreInt(static_cast<int32_t>(Version::MakeKey(ElementCache::kTag, ElementCache::kVersion)));
  store_->StoreInt(eltSize_);
  store_->StoreInt(count_);
}

uint32_t ElementCache::VersionKey() const { return Version::MakeKey(kTag, kVersion); }

void ElementCache::Clear() {
  MemoryCache::Clear();
  count_ = 0;
}

int32_t ElementCache::ElementAddressBelowZero(int32_t index) const {
  int32_t P = store_->pageSize;
  int64_t at = eltsPerPage_ == 0
                   ? static_cast<int64_t>(P) + static_cast<int64_t>(index) * eltSize_
                   : (static_cast<int64_t>(index / eltsPerPage_) + 1) * P +
                         static_cast<int64_t>(index % eltsPerPage_) * eltSize_;
  return at > INT32_MAX || at < 0 ? -1 : static_cast<int32_t>(at);
}

void ElementCache::AllocateElements(int32_t n) {
  if (n <= 0) return;
  int32_t P = store_->pageSize;
  int32_t f = left_ / eltSize_;
  int64_t bytes;
  if (eltsPerPage_ == 0 || n < f) {
    bytes = static_cast<int64_t>(n) * eltSize_;
  } else {
    int64_t k = (n - f) / eltsPerPage_;
    bytes = left_ + k * P + (n - f - k * eltsPerPage_) * static_cast<int64_t>(eltSize_);
  }
  if (bytes > INT32_MAX - top_) {
    errno = EFBIG;
    store_->file->RaiseError("Failure writing file");
  }
  wholeInPage_ = 0;
  try {
    Allocate(static_cast<int32_t>(bytes));
  } catch (...) {
    wholeInPage_ = 1;
    throw;
  }
  wholeInPage_ = 1;
  count_ += n;
}

int32_t ElementCache::AppendElement(const void* data) {
  int32_t at = Append(data, eltSize_);
  ++count_;
  return at;
}

char* ElementCache::GetElement(int32_t index, int forWrite) { return GetElementPinned(index, nullptr, forWrite); }

char* ElementCache::GetElementPinned(int32_t index, LRUPin* pin, int forWrite) {
  if (index < 0 || index >= count_) return nullptr;
  int32_t at = ElementAddress(index);
  if (at < 0) return nullptr;
  return GetAddress(at, pin, forWrite);
}

ElementIterator* ElementCache::CreateIterator(int forWrite) { return new ElementCache_Iterator(this, forWrite); }

ElementCache_Iterator::ElementCache_Iterator(ElementCache* cache, int forWrite)
    : cache_(cache), cursor_(cache->PageSize()), pageEnd_(cache->PageSize()), forWrite_(forWrite) {}

bool ElementCache_Iterator::Next(char** element) {
  int32_t E = cache_->EltSize();
  if (static_cast<int64_t>(pageEnd_) < static_cast<int64_t>(cursor_) + E) {
    cursor_ = pageEnd_;
    if (pageEnd_ > INT32_MAX - cache_->PageSize()) return false;
    pageEnd_ += cache_->PageSize();
  }
  char* p = cache_->Address(cursor_, forWrite_);
  if (!p) return false;
  *element = p;
  cursor_ += E;
  return true;
}

void* ElementCache_Iterator::operator new(size_t size) { return IteratorPool().Take(size); }
void ElementCache_Iterator::operator delete(void* block, size_t size) { IteratorPool().Give(block, size); }

}  // namespace orvane
