/*
 * Keeps texts in a paged memory cache and finds them through a B-tree map whose slots begin with
 * the 4-byte address of their text. The map's accessor and comparisons are plain functions, so a
 * search first publishes itself in the static members of KeySearch, and a negative address then
 * stands for the searched text. Map and Lookup set up such a search, and Intern stores a missing
 * text before it makes the slot. A text has to end inside the page it starts on, or it reads as
 * empty.
 */
#include "ovkit/atomcache.h"

#include <cstring>
#include <string>

#include "cacheutil.h"
#include "keysearch.h"
#include "ovkit/backingstore.h"
#include "ovkit/version.h"

namespace orvane {

const void* KeySearch::lookup = nullptr;
MemoryCache* KeySearch::memory = nullptr;
void* KeySearch::seen = nullptr;

// A stored text does not change while its cache lives (texts are only added, at addresses no
// slot named before): a search compares with the same upper separators every time, each through
// a page of the memory cache, so short ones are kept by reference. A text that does not end
// inside its page is never kept (it compares as empty).
struct AtomSeenTexts {
  static constexpr int32_t kEntries = 1024;
  static constexpr int32_t kRoom = 27;
  struct Entry {
    int32_t reference = 0;  // 0: none (texts lie past the first page)
    char text[kRoom + 1] = {};
  };
  Entry entries[kEntries];

  static Entry& At(AtomSeenTexts* seen, int32_t reference) {
    // The top 10 bits of the product pick one of 1024 entries, so the shift has to change with
    // kEntries. Reference 1 lands on entry 632; references that share an entry overwrite each
    // other.
    return seen->entries[(static_cast<uint32_t>(reference) * 2654435761u) >> 22];
  }
};

namespace {

inline int32_t Word(const void* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void SetWord(void* p, int32_t v) { std::memcpy(p, &v, 4); }

const void* AtomKeyOf(const void* item) {
  int32_t reference = Word(item);
  if (reference < 0) return KeySearch::lookup;
  return StoredText(reference);
}

// Bytes compare as unsigned, so 0xE9 sorts after 'z', and a text sorts before its own extensions.
// Slots are placed by this order, so changing it would make saved maps unsearchable.
int CompareTexts(const void* a, const void* b) {
  auto* x = static_cast<const unsigned char*>(a);
  auto* y = static_cast<const unsigned char*>(b);
  for (;; ++x, ++y) {
    if (*x != *y) return *x < *y ? -1 : 1;
    if (!*x) return 0;
  }
}

// CompareTexts(key, AtomKeyOf(slot)) without finding the stored text's end first: a stored text
// that does not end inside its page reads as empty, so its end is only looked for past a
// difference.
int CompareWithAtomSlot(const void* key, const void* slot) {
  const int32_t reference = Word(slot);
  if (reference < 0) return CompareTexts(key, KeySearch::lookup);
  auto* seen = static_cast<AtomSeenTexts*>(KeySearch::seen);
  // Reference 0 is kept out, because 0 marks an empty entry and would match one.
  if (seen && reference > 0) {
    AtomSeenTexts::Entry& e = AtomSeenTexts::At(seen, reference);
    if (e.reference == reference) return CompareTexts(key, e.text);
  }
  MemoryCache* m = KeySearch::memory;
  const char* stored = m ? m->Address(reference, 0) : nullptr;
  if (!stored) return CompareTexts(key, "");
  // The mask needs a page size that is a power of two. With pages of 4096 bytes, reference 8200
  // lies at offset 8 and has 4088 bytes of room.
  const int32_t room = m->PageSize() - (reference & (m->PageSize() - 1));
  if (seen && reference > 0) {
    // Looks at 28 bytes at most and never past the page: a text of 27 characters is kept with its
    // NUL, one of 28 is not.
    const size_t look = static_cast<size_t>(room < AtomSeenTexts::kRoom + 1 ? room : AtomSeenTexts::kRoom + 1);
    if (const void* end = std::memchr(stored, 0, look)) {
      AtomSeenTexts::Entry& e = AtomSeenTexts::At(seen, reference);
      e.reference = reference;
      std::memcpy(e.text, stored, static_cast<size_t>(static_cast<const char*>(end) - stored) + 1);
    }
  }
  auto* x = static_cast<const unsigned char*>(key);
  auto* y = reinterpret_cast<const unsigned char*>(stored);
  for (int32_t i = 0; i < room; ++i) {
    if (x[i] != y[i]) {
      if (y[i] != 0) {
        // The first difference decides only if the stored text does end further on. Against an
        // unended text that starts with "b", the key "a" gives 1, as that text counts as empty,
        // and not -1.
        int32_t j = i + 1;
        while (j < room && y[j] != 0) ++j;
        if (j == room) return CompareTexts(key, "");
      }
      return x[i] < y[i] ? -1 : 1;
    }
    if (!x[i]) return 0;
  }
  return CompareTexts(key, "");
}

// The key of a call: the caller's text, or its first length bytes with a NUL after them (a
// copy: the caller's bytes are never written).
class KeyText {
 public:
  KeyText(const char* key, int32_t length) {
    // A length of 3 with "abcdef" gives "abc" and a size of 4, as the size counts the NUL. Zero or
    // a negative length means that the key carries its own NUL.
    if (length > 0) {
      copy_.assign(key, static_cast<size_t>(length));
      text_ = copy_.c_str();
      size_ = length + 1;
    } else {
      text_ = key;
      size_ = static_cast<int32_t>(std::strlen(key)) + 1;
    }
  }
  const char* text() const { return text_; }
  int32_t size() const { return size_; }

 private:
  std::string copy_;
  const char* text_;
  int32_t size_;
};

}  // namespace

const char* StoredText(int32_t reference) {
  MemoryCache* m = KeySearch::memory;
  const char* p = m ? m->Address(reference, 0) : nullptr;
  if (!p) return "";
  int32_t room = m->PageSize() - (reference & (m->PageSize() - 1));
  return std::memchr(p, 0, static_cast<size_t>(room)) ? p : "";
}

// A sequence is a run of words closed by one that carries kLastMark. A reference that is not a
// multiple of 4, or that meets no mark before its page ends, gives the one-word empty sequence, so
// a reader that stops at the mark stays inside the page.
const uint32_t* StoredSequence(int32_t reference) {
  static const uint32_t empty[1] = {kLastMark};
  MemoryCache* m = KeySearch::memory;
  const char* p = m && (reference & 3) == 0 ? m->Address(reference, 0) : nullptr;
  if (!p) return empty;
  int32_t words = (m->PageSize() - (reference & (m->PageSize() - 1))) / 4;
  for (int32_t i = 0; i < words; ++i)
    if (static_cast<uint32_t>(Word(p + 4 * i)) & kLastMark) return reinterpret_cast<const uint32_t*>(p);
  return empty;
}

// BTreeMemory

BTreeMemory::BTreeMemory(int32_t keySize, int32_t valueSize, KeyAccessor keyOf, Comparison compare, LRUCache* lru,
                         int32_t pageSize, OSFile* file, LRUCache* btreeLru, BackingStore* btreeStore,
                         ChangeNotifier* notifier)
    : MemoryCache(lru, pageSize, file, 1, notifier),
      map_(btreeLru ? btreeLru : lru, btreeStore ? btreeStore : Store(), keySize, valueSize, keyOf, compare,
           btreeStore ? nullptr : Notifier()) {}

BTreeMemory::BTreeMemory(KeyAccessor keyOf, Comparison compare, LRUCache* lru, OSFile* file, LRUCache* btreeLru,
                         OSFile* btreeFile, ChangeNotifier* notifier)
    : MemoryCache(lru, file, notifier),
      openedMapStore_(btreeFile ? new BackingStore(btreeFile) : nullptr),
      map_(btreeLru ? btreeLru : lru, btreeFile ? openedMapStore_.get() : Store(), keyOf, compare,
           btreeFile ? nullptr : Notifier()) {
  // The unique_ptr frees the store if building the map throws, and lets go only once the map has
  // adopted it.
  if (openedMapStore_) {
    map_.AdoptStore();
    openedMapStore_.release();
  }
  ReadMemory();
}

BTreeMemory::~BTreeMemory() = default;

void BTreeMemory::ReadMemory() {
  uint32_t key = static_cast<uint32_t>(store_->RetrieveInt());
  if (Version::CheckVersion(key, BTreeMemory::kTag) != 0)
    ORV_RAISE(UnhandledVersionNumber, " in BTreeMemory::Read", store_->FileName());
}

void BTreeMemory::SaveIn(int restart) {
  MemoryCache::SaveIn(restart);
  // A map that shares this store gets 0, and its record comes between the memory's and the tag
  // below, the order in which the opening constructor reads them.
  map_.SaveIn(map_.Store() != store_ ? 1 : 0);
  store_->StoreInt(static_cast<int32_t>(Version::MakeKey(BTreeMemory::kTag, BTreeMemory::kVersion)));
}

uint32_t BTreeMemory::VersionKey() const { return Version::MakeKey(kTag, kVersion); }

void BTreeMemory::Clear() {
  MemoryCache::Clear();
  map_.Clear();
}

// Puts a key into the caller's gap if it fits, else appends it, and returns its address. A 6-byte
// key with a gap of 20 bytes at 5000 goes to 5000 and leaves 14 bytes at 5006.
int32_t BTreeMemory::StoreKey(const void* bytes, int32_t length, int32_t* gapSize, int32_t* gapAddress) {
  if (length > PageSize()) InvalidArgumentError("(keyLength <= pageSize)", "BTreeMemory::StoreKey");
  if (*gapSize >= length) {
    int32_t at = *gapAddress;
    char* p = Address(at, 1);
    if (!p) FatalError("BTreeMemory::StoreKey: the gap lies outside the memory");
    std::memcpy(p, bytes, static_cast<size_t>(length));
    *gapAddress += length;
    *gapSize -= length;
    return at;
  }
  KeepInPageNoted(length, gapSize, gapAddress);
  return Append(bytes, length);
}

// AtomCache

AtomCache::AtomCache(LRUCache* lru, int32_t pageSize, OSFile* file, int32_t slotSize, NewSlotCallback callback,
                     LRUCache* btreeLru, BackingStore* btreeStore, ChangeNotifier* notifier)
    : AtomMapping(0, callback),
      BTreeMemory(4, slotSize - 4, AtomKeyOf, CompareTexts, lru, pageSize, file, btreeLru, btreeStore, notifier) {
  if (slotSize < 4) InvalidArgumentError("(slotSize >= 4)", "AtomCache::AtomCache");
  pageMode_ = BackingStore::kRawPage;
  // The third function has to give the same answers as CompareTexts over AtomKeyOf, or searches
  // would disagree with the order of the slots.
  map_.SetSlotComparison(AtomKeyOf, CompareTexts, CompareWithAtomSlot);
}

// A cache opened from its file starts read-only (the 1 given to AtomMapping): Map finds texts but
// adds none, and Clear does nothing.
AtomCache::AtomCache(LRUCache* lru, OSFile* file, NewSlotCallback callback, LRUCache* btreeLru, OSFile* btreeFile,
                     ChangeNotifier* notifier)
    : AtomMapping(1, callback), BTreeMemory(AtomKeyOf, CompareTexts, lru, file, btreeLru, btreeFile, notifier) {
  map_.SetSlotComparison(AtomKeyOf, CompareTexts, CompareWithAtomSlot);
  ReadAtoms();
}

void AtomCache::ReadAtoms() {
  BackingStore::RecordReading reading(*store_);
  uint32_t key = static_cast<uint32_t>(store_->RetrieveInt());
  if (Version::CheckVersion(key, AtomCache::kTag) != 0)
    ORV_RAISE(UnhandledVersionNumber, " in AtomCache::Read", store_->FileName());
  gapSize_ = store_->RetrieveInt();
  gapAddress_ = store_->RetrieveInt();
  int32_t P = PageSize();
  // The gap has to lie within one page, past the first and not beyond top_. With pages of 1024
  // bytes, a gap at 2040 may hold 8 bytes but not 9. The 64-bit sum keeps a damaged record from
  // overflowing.
  if (gapSize_ < 0 || gapSize_ >= P ||
      (gapSize_ > 0 && (gapAddress_ < P || static_cast<int64_t>(gapAddress_) + gapSize_ > top_ ||
                        (gapAddress_ & (P - 1)) + gapSize_ > P)))
    RaiseDamagedCache(store_, "Damaged atom cache record in file");
  if (map_.KeySize() != 4) RaiseDamagedCache(store_, "Damaged atom cache record in file");
}

void AtomCache::SaveIn(int restart) {
  BTreeMemory::SaveIn(restart);
  store_->StoreInt(static_cast<int32_t>(Version::MakeKey(AtomCache::kTag, AtomCache::kVersion)));
  store_->StoreInt(gapSize_);
  store_->StoreInt(gapAddress_);
}

uint32_t AtomCache::VersionKey() const { return Version::MakeKey(kTag, kVersion); }

void AtomCache::Clear() {
  if (readOnly_) return;
  BTreeMemory::Clear();
  gapSize_ = gapAddress_ = 0;
  // After a clear the same addresses can hold other texts, and a stale copy would misdirect
  // searches.
  seen_.reset();
  searches_ = 0;
}

void AtomCache::FreeSeen(AtomSeenTexts* seen) { delete seen; }

AtomSeenTexts* AtomCache::Seen() {
  // A cache searched a few times (a query's words) does without.
  constexpr int32_t kSearchesFirst = 64;
  // The first 64 searches get null and compare through the pages; the 65th makes the table, and
  // the count then stops.
  if (!seen_ && ++searches_ > kSearchesFirst) seen_.reset(new AtomSeenTexts);
  return seen_.get();
}

// The key is stored before its slot is made, so that nothing fetched after the slot is handed
// out can push the slot's page out of the cache.
char* AtomCache::Intern(const void* key, int32_t bytes) {
  // The accessor turns -1 into the searched text, so the caller's KeySearch has to be in force
  // with the same key.
  int32_t search = -1;
  char* slot = map_.Find(map_.KeyOf()(&search));
  if (slot || readOnly_) return slot;
  int32_t reference = StoreKey(key, bytes, &gapSize_, &gapAddress_);
  std::string record(static_cast<size_t>(map_.EntrySize()), '\0');
  // The probe carries -1, so that MapSlot places the new slot by the searched text. Were the true
  // reference not written below, the slot would seem to equal whatever text is searched next.
  SetWord(record.data(), -1);
  if (map_.MapSlot(record.data(), 1, &slot)) FatalError("AtomCache::Map: a new key was found after storing it");
  std::memset(slot, 0, static_cast<size_t>(map_.EntrySize()));
  SetWord(slot, reference);
  NewSlot(slot);
  return slot;
}

char* AtomCache::Map(const char* key, int32_t length) {
  KeyText k(key, length);
  KeySearch search(this, k.text());
  KeySearch::seen = Seen();
  return Intern(k.text(), k.size());
}

char* AtomCache::Lookup(const char* key, int32_t length) {
  KeyText k(key, length);
  KeySearch search(this, k.text());
  KeySearch::seen = Seen();
  return map_.Find(k.text());
}

const char* AtomCache::KeyOf(const char* slot) { return KeyOfReference(Word(slot)); }

const char* AtomCache::KeyOfReference(int32_t reference) { return Address(reference, 0); }

char* AtomCache::FindByReference(int32_t reference) { return FindByReference(reference, 0); }

char* AtomCache::FindByReference(int32_t reference, int forWrite) {
  std::string text;
  {
    // One look at the page: a stored text that does not end inside it reads as empty, as
    // StoredText reads it.
    const char* p = Address(reference, 0);
    if (!p) return nullptr;
    const int32_t room = PageSize() - (reference & (PageSize() - 1));
    if (std::memchr(p, 0, static_cast<size_t>(room))) text = p;
  }
  // The search works on the copy, since the pages it fetches may push out the one p points into.
  KeySearch search(this, text.c_str());
  KeySearch::seen = Seen();
  char* slot = map_.Find(text.c_str(), forWrite);
  // A reference into the middle of a text finds nothing. If 5000 holds "hello", 5002 reads as
  // "llo", and a slot for an "llo" stored elsewhere is turned down here.
  return slot && Word(slot) == reference ? slot : nullptr;
}

MapCursor* AtomCache::CreateCursor() { return map_.NewCursor(nullptr, nullptr, nullptr); }

}  // namespace orvane
