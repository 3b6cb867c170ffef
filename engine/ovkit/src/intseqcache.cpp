#include "ovkit/intseqcache.h"

#include <cstring>
#include <string>

#include "cacheutil.h"
#include "keysearch.h"
#include "ovkit/backingstore.h"
#include "ovkit/msgreg.h"
#include "ovkit/pool.h"
#include "ovkit/version.h"

namespace orvane {

namespace {

inline uint32_t Word(const void* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void SetWord(void* p, uint32_t v) { std::memcpy(p, &v, 4); }

TraceModule& FisModule() {
  static TraceModule module("FISCACHE");
  return module;
}
const bool kModuleReady = (FisModule(), true);

// The tail of the sequence being looked up in a FastIntSeqCache (elements 2 to n).
const uint32_t* gLookupTail = nullptr;

int CompareSequences(const void* a, const void* b) {
  auto* x = static_cast<const uint32_t*>(a);
  auto* y = static_cast<const uint32_t*>(b);
  int32_t i = 0;
  while (x[i] == y[i] && !(x[i] & kLastMark)) ++i;
  uint32_t u = x[i] & ~kLastMark, v = y[i] & ~kLastMark;
  if (u != v) return u < v ? -1 : 1;
  if (!(x[i] & kLastMark)) return 1;
  return (y[i] & kLastMark) ? 0 : -1;
}

const void* SequenceKeyOf(const void* item) {
  int32_t reference = static_cast<int32_t>(Word(item));
  if (reference < 0) return KeySearch::lookup;
  return StoredSequence(reference);
}

// The tail of a FastIntSeqCache key: the one being looked up, the key's own inline element, or
// the stored elements 2 to n.
const uint32_t* TailOf(const uint32_t* key) {
  if (key[0] == 0xFFFFFFFFu) return gLookupTail;
  if (key[0] & kLastMark) return key;
  return StoredSequence(static_cast<int32_t>(key[0]));
}

int CompareSequenceKeys(const void* a, const void* b) {
  uint32_t x[2], y[2];
  std::memcpy(x, a, 8);
  std::memcpy(y, b, 8);
  if (x[1] != y[1]) return x[1] < y[1] ? -1 : 1;
  // The keys themselves, when a tail is inline, must be read in place, not from the copies.
  const uint32_t* ta = x[0] & kLastMark && x[0] != 0xFFFFFFFFu ? static_cast<const uint32_t*>(a) : TailOf(x);
  const uint32_t* tb = y[0] & kLastMark && y[0] != 0xFFFFFFFFu ? static_cast<const uint32_t*>(b) : TailOf(y);
  return CompareSequences(ta, tb);
}

int ComparePairs(const void* a, const void* b) {
  uint32_t x[2], y[2];
  std::memcpy(x, a, 8);
  std::memcpy(y, b, 8);
  if (x[1] != y[1]) return x[1] < y[1] ? -1 : 1;
  uint32_t u = x[0] & ~kLastMark, v = y[0] & ~kLastMark;
  return u == v ? 0 : (u < v ? -1 : 1);
}

// Marks the caller's last element for the call and clears it again.
class MarkedSequence {
 public:
  MarkedSequence(int32_t* elements, int32_t n, int32_t least, const char* where) : last_(elements + n - 1) {
    if (!elements || n < least) InvalidArgumentError(least > 1 ? "(n >= 2)" : "(n >= 1)", where);
    for (int32_t i = 0; i < n; ++i)
      if (elements[i] < 0) InvalidArgumentError("(element < 2^31)", where);
    *last_ = static_cast<int32_t>(static_cast<uint32_t>(*last_) | kLastMark);
  }
  ~MarkedSequence() { *last_ = static_cast<int32_t>(static_cast<uint32_t>(*last_) & ~kLastMark); }
  MarkedSequence(const MarkedSequence&) = delete;
  MarkedSequence& operator=(const MarkedSequence&) = delete;

 private:
  int32_t* last_;
};

BlockPool& SeqIteratorPool() {
  static BlockPool& pool = NewPool("IntSeq_Iterator");
  return pool;
}
BlockPool& FastIteratorPool() {
  static BlockPool& pool = NewPool("FastIntSeq_Iterator");
  return pool;
}
BlockPool& CursorPool() {
  static BlockPool& pool = NewPool("FastIntSeqCache_Cursor");
  return pool;
}

// The stored sequence at an address, pinned; words up to the end of its page.
const int32_t* PinnedSequence(MemoryCache* memory, int32_t address, LRUPin* pin, int32_t* left) {
  if ((address & 3) != 0) return nullptr;
  char* p = memory->GetAddress(address, pin, 0);
  if (!p) return nullptr;
  *left = (memory->PageSize() - (address & (memory->PageSize() - 1))) / 4;
  return reinterpret_cast<const int32_t*>(p);
}

}  // namespace

// IntSeqCache

IntSeqCache::IntSeqCache(LRUCache* lru, int32_t pageSize, OSFile* file, int32_t slotSize, NewSlotCallback callback,
                         LRUCache* btreeLru, BackingStore* btreeStore, ChangeNotifier* notifier)
    : AtomCache(lru, pageSize, file, slotSize, callback, btreeLru, btreeStore, notifier) {
  map_.Reinitialize(SequenceKeyOf, CompareSequences, 1, 1);
  pageMode_ = BackingStore::kWordPage;
}

IntSeqCache::IntSeqCache(LRUCache* lru, OSFile* file, NewSlotCallback callback, LRUCache* btreeLru, OSFile* btreeFile,
                         ChangeNotifier* notifier)
    : AtomCache(lru, file, callback, btreeLru, btreeFile, notifier) {
  map_.Reinitialize(SequenceKeyOf, CompareSequences, 1, 1);
  ReadSequences();
}

void IntSeqCache::ReadSequences() {
  uint32_t key = static_cast<uint32_t>(store_->RetrieveInt());
  if (Version::CheckVersion(key, IntSeqCache::kTag) != 0)
    ORV_RAISE(UnhandledVersionNumber, " in IntSeqCache::Read", store_->FileName());
}

void IntSeqCache::SaveIn(int restart) {
  AtomCache::SaveIn(restart);
  store_->StoreInt(static_cast<int32_t>(Version::MakeKey(IntSeqCache::kTag, IntSeqCache::kVersion)));
}

void IntSeqCache::Clear() { AtomCache::Clear(); }

char* IntSeqCache::Map(int32_t* elements, int32_t n) {
  MarkedSequence marked(elements, n, 1, "IntSeqCache::Map");
  KeySearch search(this, elements);
  return Intern(elements, n * 4);
}

char* IntSeqCache::Lookup(int32_t* elements, int32_t n) {
  MarkedSequence marked(elements, n, 1, "IntSeqCache::Lookup");
  KeySearch search(this, elements);
  return map_.Find(elements);
}

IntSeqIterator* IntSeqCache::CreateIterator(const char* slot) {
  return new IntSeq_Iterator(this, static_cast<int32_t>(Word(slot)));
}

IntSeq_Iterator::IntSeq_Iterator(MemoryCache* memory, int32_t address) {
  element_ = PinnedSequence(memory, address, &pin_, &left_);
  more_ = element_ != nullptr;
}

IntSeq_Iterator::~IntSeq_Iterator() { pin_.Release(1); }

bool IntSeq_Iterator::Next(int32_t* element) {
  if (!more_ || left_ <= 0) return false;
  uint32_t w = static_cast<uint32_t>(*element_++);
  --left_;
  *element = static_cast<int32_t>(w & ~kLastMark);
  if (w & kLastMark) more_ = false;
  return true;
}

bool IntSeq_Iterator::HasMore() { return more_ && left_ > 0; }

void* IntSeq_Iterator::operator new(size_t size) { return SeqIteratorPool().Take(size); }
void IntSeq_Iterator::operator delete(void* block, size_t size) { SeqIteratorPool().Give(block, size); }

// FastIntSeqCache

FastIntSeqCache::FastIntSeqCache(LRUCache* lru, int32_t pageSize, OSFile* file, int32_t slotSize,
                                 NewSlotCallback callback, LRUCache* btreeLru, BackingStore* btreeStore,
                                 ChangeNotifier* notifier)
    : BTreeMemory(8, slotSize - 8, IdentityAccessor, CompareSequenceKeys, lru, pageSize, file, btreeLru, btreeStore,
                  notifier),
      writable_(1), newSlot_(callback) {
  if (slotSize < 8) InvalidArgumentError("(slotSize >= 8)", "FastIntSeqCache::FastIntSeqCache");
  pageMode_ = BackingStore::kWordPage;
  pairs_ = new BTreeMap(map_.Lru(), map_.Store(), 8, slotSize - 8, IdentityAccessor, ComparePairs, map_.Notifier());
}

FastIntSeqCache::FastIntSeqCache(LRUCache* lru, OSFile* file, NewSlotCallback callback, LRUCache* btreeLru,
                                 OSFile* btreeFile, ChangeNotifier* notifier)
    : BTreeMemory(IdentityAccessor, CompareSequenceKeys, lru, file, btreeLru, btreeFile, notifier),
      writable_(0), newSlot_(callback) {
  ReadSequences();
}

FastIntSeqCache::~FastIntSeqCache() { delete pairs_; }

void FastIntSeqCache::ReadSequences() {
  pairs_ = nullptr;
  uint32_t key = static_cast<uint32_t>(store_->RetrieveInt());
  int version = Version::CheckVersion(key, FastIntSeqCache::kTag);
  if (version == 1)
    pairs_ = new BTreeMap(map_.Lru(), map_.Store(), IdentityAccessor, ComparePairs, map_.Notifier());
  else if (version != 0)
    ORV_RAISE(UnhandledVersionNumber, " in FastIntSeqCache::Read", store_->FileName());
  try {
    gapSize_ = store_->RetrieveInt();
    gapAddress_ = store_->RetrieveInt();
    int32_t P = PageSize();
    if (map_.KeySize() != 8 || (pairs_ && (pairs_->KeySize() != 8 || pairs_->EntrySize() != map_.EntrySize())) ||
        gapSize_ < 0 || gapSize_ >= P ||
        (gapSize_ > 0 && (gapAddress_ < P || static_cast<int64_t>(gapAddress_) + gapSize_ > top_ ||
                          (gapAddress_ & (P - 1)) + gapSize_ > P)))
      RaiseDamagedCache(store_, "Damaged integer-sequence cache record in file");
  } catch (...) {
    delete pairs_;
    pairs_ = nullptr;
    throw;
  }
}

void FastIntSeqCache::SaveIn(int restart) {
  BTreeMemory::SaveIn(restart);
  store_->StoreInt(static_cast<int32_t>(Version::MakeKey(FastIntSeqCache::kTag, pairs_ ? 1 : 0)));
  if (pairs_) pairs_->SaveIn(0);
  store_->StoreInt(gapSize_);
  store_->StoreInt(gapAddress_);
}

uint32_t FastIntSeqCache::VersionKey() const { return Version::MakeKey(kTag, kVersion); }

void FastIntSeqCache::Clear() {
  if (!writable_) return;
  BTreeMemory::Clear();
  gapSize_ = 0;
  if (pairs_) pairs_->Clear();
}

char* FastIntSeqCache::Find(const void* key, int forWrite) {
  uint32_t words[2];
  std::memcpy(words, key, 8);
  if (pairs_ && (words[1] & kLastMark)) {
    words[1] &= ~kLastMark;
    return pairs_->Find(words, forWrite);
  }
  if (words[0] == 0xFFFFFFFFu) return nullptr;  // a search key's tail is Lookup's and Map's own
  KeySearch search(this, nullptr);
  return map_.Find(key, forWrite);
}

char* FastIntSeqCache::Lookup(int32_t* e, int32_t n) {
  MarkedSequence marked(e, n, 2, "FastIntSeqCache::Lookup");
  if (pairs_ && n == 2) {
    uint32_t key[2] = {static_cast<uint32_t>(e[1]), static_cast<uint32_t>(e[0])};
    return pairs_->Find(key);
  }
  KeySearch search(this, nullptr);
  const uint32_t* savedTail = gLookupTail;
  gLookupTail = reinterpret_cast<const uint32_t*>(e + 1);
  uint32_t key[2] = {0xFFFFFFFFu, static_cast<uint32_t>(e[0])};
  char* slot = nullptr;
  try {
    slot = map_.Find(key);
  } catch (...) {
    gLookupTail = savedTail;
    throw;
  }
  gLookupTail = savedTail;
  return slot;
}

// As in the atom cache, the tail is stored before the slot is made.
char* FastIntSeqCache::Map(int32_t* e, int32_t n) {
  if (!writable_) return Lookup(e, n);
  MarkedSequence marked(e, n, 2, "FastIntSeqCache::Map");
  std::string record(static_cast<size_t>(map_.EntrySize()), '\0');
  char* slot;
  if (pairs_ && n == 2) {
    uint32_t key[2] = {static_cast<uint32_t>(e[1]), static_cast<uint32_t>(e[0])};
    std::memcpy(record.data(), key, 8);
    if (pairs_->MapSlot(record.data(), 1, &slot)) return slot;
    std::memcpy(slot, record.data(), record.size());
    if (newSlot_) newSlot_(slot);
    return slot;
  }
  KeySearch search(this, nullptr);
  const uint32_t* savedTail = gLookupTail;
  gLookupTail = reinterpret_cast<const uint32_t*>(e + 1);
  try {
    uint32_t key[2] = {0xFFFFFFFFu, static_cast<uint32_t>(e[0])};
    slot = map_.Find(key);
    if (!slot) {
      uint32_t tail = n == 2 ? static_cast<uint32_t>(e[1])
                             : static_cast<uint32_t>(StoreKey(e + 1, (n - 1) * 4, &gapSize_, &gapAddress_));
      std::memcpy(record.data(), key, 8);
      if (map_.MapSlot(record.data(), 1, &slot)) FatalError("FastIntSeqCache::Map: a new sequence was found");
      SetWord(slot, tail);
      SetWord(slot + 4, static_cast<uint32_t>(e[0]));
      std::memset(slot + 8, 0, record.size() - 8);
      if (newSlot_) newSlot_(slot);
    }
  } catch (...) {
    gLookupTail = savedTail;
    throw;
  }
  gLookupTail = savedTail;
  return slot;
}

IntSeqIterator* FastIntSeqCache::CreateIterator(const char* slot) { return new FastIntSeq_Iterator(this, slot); }

MapCursor* FastIntSeqCache::CreateCursor() { return new FastIntSeqCache_Cursor(this, pairs_); }

FastIntSeq_Iterator::FastIntSeq_Iterator(MemoryCache* memory, const char* slot) {
  uint32_t w0 = Word(slot);
  first_ = static_cast<int32_t>(Word(slot + 4) & ~kLastMark);
  if (w0 & kLastMark) {
    second_ = static_cast<int32_t>(w0);
    state_ = 0;
  } else {
    element_ = PinnedSequence(memory, static_cast<int32_t>(w0), &pin_, &left_);
    state_ = 2;
  }
}

FastIntSeq_Iterator::~FastIntSeq_Iterator() { pin_.Release(1); }

bool FastIntSeq_Iterator::Next(int32_t* element) {
  switch (state_) {
    case 0:
      *element = first_;
      state_ = 1;
      return true;
    case 1:
      *element = static_cast<int32_t>(static_cast<uint32_t>(second_) & ~kLastMark);
      state_ = 4;
      return true;
    case 2:
      *element = first_;
      state_ = element_ && left_ > 0 ? 3 : 4;
      return true;
    case 3: {
      uint32_t w = static_cast<uint32_t>(*element_++);
      *element = static_cast<int32_t>(w & ~kLastMark);
      if ((w & kLastMark) || --left_ <= 0) state_ = 4;
      return true;
    }
    default:
      return false;
  }
}

bool FastIntSeq_Iterator::HasMore() { return state_ != 4; }

void* FastIntSeq_Iterator::operator new(size_t size) { return FastIteratorPool().Take(size); }
void FastIntSeq_Iterator::operator delete(void* block, size_t size) { FastIteratorPool().Give(block, size); }

FastIntSeqCache_Cursor::FastIntSeqCache_Cursor(FastIntSeqCache* cache, BTreeMap* pairs)
    : cache_(cache), pairsFirst_(pairs ? 1 : 0) {
  BTreeMap& first = pairs ? *pairs : cache->BTreeMemory::Map();
  cursor_ = static_cast<BTreeMap_Iterator*>(first.NewCursor(nullptr, nullptr, nullptr));
}

FastIntSeqCache_Cursor::~FastIntSeqCache_Cursor() { delete cursor_; }

int FastIntSeqCache_Cursor::Next(char** slot) {
  for (;;) {
    if (cursor_->Next(slot)) return 1;
    if (!pairsFirst_) return 0;
    pairsFirst_ = 0;
    delete cursor_;
    cursor_ = nullptr;
    cursor_ = static_cast<BTreeMap_Iterator*>(cache_->BTreeMemory::Map().NewCursor(nullptr, nullptr, nullptr));
  }
}

void* FastIntSeqCache_Cursor::operator new(size_t size) { return CursorPool().Take(size); }
void FastIntSeqCache_Cursor::operator delete(void* block, size_t size) { CursorPool().Give(block, size); }

}  // namespace orvane
