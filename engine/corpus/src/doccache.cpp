/*
 * Keeps fixed-size subdocument summaries in a paged element cache that can be saved to a backing
 * store and opened again. Opening checks the element size, then reads the version and free-list
 * words; elements in the oldest layout are converted in place if the cache is modifiable,
 * otherwise on each access. Lookups go through GetSubdocSummary, where a read-only cache keeps one
 * page pinned to serve neighbouring numbers quickly. Treat returned pointers as short-lived, since
 * a later lookup can release the page or overwrite the conversion buffer behind them.
 */
#include "corpus/doccache.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>

#include "ovkit/backingstore.h"
#include "ovkit/exception.h"
#include "ovkit/msgreg.h"
#include "ovkit/osfile.h"
#include "ovkit/pool.h"
#include "ovkit/version.h"

namespace orvane {

namespace {

TraceModule& DocCacheModule() {
  static TraceModule module("DOCCACHE");
  return module;
}
[[maybe_unused]] TraceModule& gDocCacheModule = DocCacheModule();

constexpr int32_t kSummaryWords = 7;
// Link, document number and state: the words the summaries keep for themselves.
constexpr int32_t kSmallestElement = 12;

// The summaries in subdocument order; old-layout elements come out converted.
class DocumentCache_Iterator : public ElementIterator {
 public:
  DocumentCache_Iterator(DocumentCache* cache, int32_t argument)
      : cache_(cache), elements_(cache->Elements().CreateIterator(0)), argument_(argument) {}
  ~DocumentCache_Iterator() override { delete elements_; }
  // A converted element lives in buffer_ and holds only until the next call; one in the current
  // layout is handed out as the element iterator gave it.
  bool Next(char** element) override {
    if (index_ >= cache_->Elements().Count()) return false;
    char* e;
    if (!elements_->Next(&e)) return false;
    ++index_;
    if (cache_->OldLayout()) {
      DocumentCache::ConvertOldLayout(reinterpret_cast<const int32_t*>(e), buffer_, cache_->Elements().EltSize());
      e = reinterpret_cast<char*>(buffer_);
    }
    *element = e;
    return true;
  }
  int32_t Argument() const { return argument_; }
  ORV_POOLED(Pool())
  static BlockPool& Pool() {
    static BlockPool& pool = NewPool("DocumentCache_Iterator");
    return pool;
  }

 private:
  DocumentCache* cache_;
  ElementIterator* elements_;
  int32_t argument_;
  int32_t index_ = 0;
  int32_t buffer_[kSummaryWords] = {};
};

}  // namespace

DocumentCache::DocumentCache(LRUCache* lru, int32_t pageSize, OSFile* file, int32_t elementSize)
    : cache_(lru, pageSize, file, elementSize), modifiable_(1) {
  if (elementSize < kSmallestElement || elementSize % 4 != 0)
    InvalidArgumentError("(elementSize >= 12) && (elementSize % 4 == 0)", "DocumentCache::DocumentCache");
}

DocumentCache::DocumentCache(LRUCache* lru, OSFile* file, int modifiable)
    : cache_(lru, file, nullptr), modifiable_(modifiable ? 1 : 0) {
  // This check must precede Read, which may already rewrite elements in place.
  CheckElementSize();
  Read();
}

DocumentCache::~DocumentCache() { LetLastPage(); }

// Zeroing both counts is what makes the remembered page unusable: no index can then pass the range
// test in FromLastPage, even though pinnedFirst_ keeps its old value.
void DocumentCache::LetLastPage() {
  lastPin_.Release();
  lastPage_ = -1;
  lastPageData_ = nullptr;
  lastFirst_ = 0;
  lastCount_ = 0;
  pinnedData_ = nullptr;
  pinnedCount_ = 0;
}

SubdocSummary* DocumentCache::FromLastPage(int32_t index) {
  if (index < 0 || index >= cache_.Count()) return nullptr;
  const int32_t E = cache_.EltSize();
  // Most hits lie on the page before: found by their index alone.
  const uint32_t onPage = static_cast<uint32_t>(index - lastFirst_);
  // An index below lastFirst_ wraps to a huge unsigned value, so one compare covers both ends:
  // with lastFirst_ 146, index 145 gives 4294967295 and misses.
  if (onPage < static_cast<uint32_t>(lastCount_))
    return reinterpret_cast<SubdocSummary*>(lastPageData_ + static_cast<size_t>(onPage) * static_cast<size_t>(E));
  const int32_t at = cache_.ElementAddress(index);
  if (at < 0) return nullptr;
  // An element never straddles two pages, and each page's first element starts it.
  const int32_t P = cache_.PageSize();
  // The mask finds the page start only if the page size is a power of two.
  const int32_t page = at & ~(P - 1);
  // The old page is let go before the new pin is taken, so a failure below leaves an empty state
  // and not a stale page.
  LetLastPage();
  LRUPin pin;
  char* e = cache_.GetElementPinned(index, &pin, 0);
  if (!e) return nullptr;
  lastPin_ = pin;
  lastPage_ = page;
  lastPageData_ = e - (at - page);
  // With 4096-byte pages and 28-byte elements, an element 224 bytes into its page has 8 before it,
  // so lastFirst_ is index - 8 and lastCount_ is 146.
  lastFirst_ = index - (at - page) / E;
  lastCount_ = P / E;
  // Only elements inside the cache: the last page's tail holds none.
  pinnedData_ = lastPageData_;
  pinnedFirst_ = static_cast<uint32_t>(lastFirst_);
  // If the cache has 300 elements and lastFirst_ is 292, this gives 8, not 146.
  pinnedCount_ = static_cast<uint32_t>(std::min(lastCount_, cache_.Count() - lastFirst_));
  pinnedStride_ = static_cast<uint32_t>(E);
  return reinterpret_cast<SubdocSummary*>(e);
}

void DocumentCache::Damaged() const {
  errno = 0;
  ORV_RAISE(FileException, cache_.Store()->FileName(), "Damaged document cache in file");
}

void DocumentCache::CheckElementSize() const {
  int32_t size = cache_.EltSize();
  if (size < kSmallestElement || size % 4 != 0) Damaged();
}

void DocumentCache::ResetCache() { ORV_RAISE(SubclassResponsibility, "DocumentCache", "ResetCache"); }

// All input is read before anything is written, so old and current may be the same memory, as they
// are in Read. Words 10 11 12 13 14 15 16 become 10 11 15 12 13 14 16. At most 28 bytes are
// converted; the rest of a larger element is not copied.
void DocumentCache::ConvertOldLayout(const int32_t* old, int32_t* current, int32_t bytes) {
  int32_t n = bytes < kSummaryWords * 4 ? bytes : kSummaryWords * 4;
  int32_t in[kSummaryWords] = {};
  std::memcpy(in, old, static_cast<size_t>(n));
  // Old: link, document, extent (three words), state, tag. Now: link, document, state, extent, tag.
  const int32_t out[kSummaryWords] = {in[0], in[1], in[5], in[2], in[3], in[4], in[6]};
  std::memcpy(current, out, static_cast<size_t>(n));
}

void DocumentCache::Read() {
  BackingStore* store = cache_.Store();
  int version = Version::CheckVersion(static_cast<uint32_t>(store->RetrieveInt()), kTag);
  const int32_t count = cache_.Count();
  if (version == 2) {
    int32_t freeCount = store->RetrieveInt();
    uint32_t head = static_cast<uint32_t>(store->RetrieveInt());
    // Saved in 28 bits: the empty list's -1 comes back as all ones there.
    if (head == kListWordMask) head = kInvalidNumber;
    // The head is checked only when the list has entries; for an empty list the stored head is
    // ignored and replaced below.
    if (freeCount < 0 || freeCount > count || (freeCount > 0 && head >= static_cast<uint32_t>(count))) Damaged();
    freeCount_ = freeCount;
    freeHead_ = freeCount > 0 ? head : kInvalidNumber;
  } else if (version == 1) {
    // No list words: freed numbers of such a cache are not offered again.
  } else if (version == 0) {
    if (modifiable_) {
      int32_t size = cache_.EltSize();
      for (int32_t i = 0; i < count; ++i) {
        auto* e = reinterpret_cast<int32_t*>(cache_.GetElement(i, 1));
        if (!e) Damaged();
        ConvertOldLayout(e, e, size);
      }
    } else {
      oldLayout_ = 1;
    }
  } else {
    ORV_RAISE(UnhandledVersionNumber, " in DocumentCache::Read", store->FileName());
  }
  counter_ = count;
  nextNumber_ = static_cast<uint32_t>(count);
}

// The order of the stored words is the file format: Read takes back the version key, the free
// count and the head in this same sequence.
void DocumentCache::SaveIn(int restart) {
  cache_.SaveIn(restart);
  BackingStore* store = cache_.Store();
  store->StoreInt(static_cast<int32_t>(Version::MakeKey(kTag, kVersion)));
  store->StoreInt(freeCount_);
  store->StoreInt(static_cast<int32_t>(freeHead_ & kListWordMask));
  if (std::ostream* out = DocCacheModule()->Stream(WriteMode))
    *out << "SBD>> Subdocs: " << cache_.Count() << "\tmisses: " << cache_.PageReads() << std::endl;
}

ElementIterator* DocumentCache::NewIterator(int32_t argument) { return new DocumentCache_Iterator(this, argument); }

bool DocumentCache::GetCreationStamp(CreationStamp::Record* stamp) {
  cache_.Store()->GetCreationStamp(*stamp);
  return true;
}

SubdocSummary* DocumentCache::GetSubdocSummary(uint32_t code, int forWrite, int32_t, int grow) {
  int32_t index = static_cast<int32_t>(code & kListWordMask);
  if (grow && index >= cache_.Count()) {
    if (!modifiable_) return nullptr;
    // Reaching index 12 from 10 elements adds 3, so that the index itself exists.
    cache_.AllocateElements(index - cache_.Count() + 1);
  }
  // Pages of a cache opened read-only never change.
  if (!modifiable_ && !oldLayout_ && !forWrite) return FromLastPage(index);
  if (oldLayout_) {
    char* e = cache_.GetElement(index, 0);
    if (!e) return nullptr;
    // conversion_ is a single buffer: the next lookup overwrites it, and changes made through the
    // returned pointer do not reach the cache.
    ConvertOldLayout(reinterpret_cast<const int32_t*>(e), conversion_, cache_.EltSize());
    return reinterpret_cast<SubdocSummary*>(conversion_);
  }
  return reinterpret_cast<SubdocSummary*>(cache_.GetElement(index, forWrite));
}

void DocumentCache::NewSummary(uint32_t* number, SubdocSummary** record, int32_t* size) {
  if (freeCount_ > 0) {
    // The free list comes from the file: its head must name a freed summary whose link stays
    // inside the cache, or the reuse would grow the cache to a number never handed out.
    const uint32_t count = static_cast<uint32_t>(cache_.Count());
    SubdocSummary* head = freeHead_ < count ? GetSubdocSummary(freeHead_, 0, 0, 0) : nullptr;
    // The link counts only when another freed summary follows this one; cast to unsigned, a
    // negative link fails the bound too.
    if (!head || head->state != -1 ||
        (freeCount_ > 1 && static_cast<uint32_t>(head->link) >= count))
      Damaged();
  }
  SubdocSummaries::NewSummary(number, record, size);
}

void DocumentCache::Clear() {
  // The pin goes first, because the page it holds belongs to the elements about to be cleared.
  LetLastPage();
  SubdocSummaries::Clear();
  cache_.Clear();
  counter_ = 0;
  nextNumber_ = 0;
}

}  // namespace orvane
