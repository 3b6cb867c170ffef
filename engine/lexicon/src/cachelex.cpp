#include <cstring>
#include <ostream>
#include <vector>

#include "lexicon/compiledlex.h"
#include "lexicon/langspec.h"
#include "ovkit/backingstore.h"
#include "ovkit/lrucache.h"
#include "ovkit/notifier.h"
#include "ovkit/osfile.h"
#include "ovkit/storecache.h"

namespace orvane {

// Raw pages of the lexicon's store; words are put in host order by the lexicon, word by
// word, so the texts between them are never converted.
class CachedLexicon::Pages : public StoreCache {
 public:
  Pages(LRUCache* lru, int ownsLru, BackingStore* store)
      : StoreCache(lru, store, new StackChangeNotifier(*store), ownsLru, 0, 1, BackingStore::kRawPage) {}
  void SaveIn(int) override {}

  void Read(int64_t at, unsigned char* into, int32_t n) {
    while (n > 0) {
      const int32_t page = static_cast<int32_t>(at) & ~(PageSize() - 1);
      const int32_t in = static_cast<int32_t>(at - page);
      const int32_t take = std::min(n, PageSize() - in);
      std::memcpy(into, PageBytes(page) + in, static_cast<size_t>(take));
      into += take;
      at += take;
      n -= take;
    }
  }

  // The bytes of a word that lies in one page (the usual case: words are aligned).
  bool ReadWord(int64_t at, uint32_t* word) {
    const int32_t page = static_cast<int32_t>(at) & ~(PageSize() - 1);
    const int32_t in = static_cast<int32_t>(at - page);
    if (in + 4 > PageSize()) return false;
    std::memcpy(word, PageBytes(page) + in, 4);
    return true;
  }

  int32_t PagesRead() const { return PageReads() + mappedReads_; }

 private:
  // A page the mapping holds stays where it is while the store lives, so its address is kept
  // here (by page number) and a look-up of a node word costs no trip through the shared cache;
  // pages the store must read (no mapping, a file cut short) go through the cache as before.
  const char* PageBytes(int32_t page) {
    const size_t index = static_cast<uint32_t>(page) >> PageShift();
    if (index < inPlace_.size() && inPlace_[index]) return inPlace_[index];
    if (const char* bytes = Store()->PageInPlace(page, BackingStore::kRawPage)) {
      if (index >= inPlace_.size()) inPlace_.resize(index + 1, nullptr);
      inPlace_[index] = bytes;
      ++mappedReads_;
      return bytes;
    }
    return Page(page, nullptr)->Data();
  }

  std::vector<const char*> inPlace_;
  int32_t mappedReads_ = 0;
};

CachedLexicon::CachedLexicon(CategorySet* lang, LRUCache* shared, OSFile* file, int print)
    : CompiledLexicon(lang, file->Name(), print) {
  store_ = new BackingStore(file);
  try {
    ReadHeader(*store_);
    const int32_t entrySize = store_->pageSize + static_cast<int32_t>(sizeof(CacheEntry));
    if (shared && shared->EntrySize() >= entrySize) {
      cache_ = new Pages(shared, 0, store_);
    } else {
      cache_ = new Pages(new LRUCache(16, entrySize), 1, store_);
    }
    CheckLanguage("cachelex", "322");
  } catch (...) {
    delete cache_;
    delete store_;
    throw;
  }
}

CachedLexicon::~CachedLexicon() {
  delete cache_;
  delete store_;
}

int32_t CachedLexicon::CacheMisses() const { return cache_->PagesRead(); }

void CachedLexicon::PrintStatistics(std::ostream& out) {
  out << "CachedLexicon cache misses: " << CacheMisses() << '\n';
}

bool CachedLexicon::Read(int64_t at, void* into, int32_t n) {
  cache_->Read(at, static_cast<unsigned char*>(into), n);
  return true;
}

bool CachedLexicon::GetNode(uint32_t offset, uint32_t* word) {
  const int64_t at = WordInData(offset);
  if (at < 0) return false;
  if (!cache_->ReadWord(dataStart + at, word)) Read(dataStart + at, word, 4);
  if (swapped_) *word = __builtin_bswap32(*word);
  return true;
}

bool CachedLexicon::GetSymbolText(uint32_t id, const char** text, int32_t* length) {
  int64_t limit;
  int64_t at = TextInData(id, &limit);
  if (at < 0) return false;
  text_.clear();
  char chunk[64];
  while (at < limit) {
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(sizeof chunk, limit - at));
    Read(dataStart + at, chunk, n);
    const void* end = std::memchr(chunk, '\0', static_cast<size_t>(n));
    if (end) {
      text_.append(chunk, static_cast<size_t>(static_cast<const char*>(end) - chunk));
      *text = text_.c_str();
      *length = static_cast<int32_t>(text_.size());
      return true;
    }
    text_.append(chunk, static_cast<size_t>(n));
    at += n;
  }
  return false;
}

}  // namespace orvane
