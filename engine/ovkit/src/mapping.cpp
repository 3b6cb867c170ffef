/*
 * Keeps records of fixed size, each a key's bytes followed by a value's, either end to end in one
 * growing stack or behind hashed buckets, with one base class in front of both. The base's adds
 * and look-ups come down to MapSlot, Find and RemoveByKey, which the derived maps supply. MapSlot
 * answers 1 with an entry already there, or 0 with a new one that is counted at once but whose
 * bytes the caller must still write. Stack maps find entries through a replaceable search
 * function. Hashed maps hold pointers to the entries in their buckets and may add an index over
 * unique keys. Flags, comparison and key accessor must agree with that search or index, so
 * changing them can switch the search and drops the index.
 */
#include "ovkit/mapping.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "ovkit/backingstore.h"
#include "ovkit/osfile.h"
#include "ovkit/pool.h"
#include "ovkit/slotsearch.h"
#include "ovkit/sorts.h"
#include "ovkit/version.h"

namespace orvane {

// Mapping

Mapping::Mapping(int32_t keySize, int32_t valueSize, KeyAccessor keyOf, Comparison compare,
                 int sorted, int unique)
    : keySize_(keySize),
      entrySize_(keySize + valueSize),
      keyOf_(keyOf),
      compare_(compare),
      sorted_(sorted ? 1 : 0),
      unique_(unique ? 1 : 0) {}

Mapping::~Mapping() = default;

namespace {
// Keys and values are mostly a word or two: copied without a call. The two may overlap (a word
// is read whole before it is written).
inline void CopyBytes(void* to, const void* from, int32_t n) {
  switch (n) {
    case 4:
      std::memcpy(to, from, 4);
      return;
    case 8:
      std::memcpy(to, from, 8);
      return;
    default:
      std::memmove(to, from, static_cast<size_t>(n));
  }
}
}  // namespace

// The value starts right after the key, without padding: with a 4-byte key and an 8-byte value it
// lies at byte 4 of a 12-byte entry. It may therefore be unaligned, which is why it is copied as
// bytes. A null output skips that half.
void Mapping::CopyOut(const char* entry, void* keyOut, void* valueOut) const {
  if (keyOut) CopyBytes(keyOut, entry, keySize_);
  if (valueOut) CopyBytes(valueOut, entry + keySize_, entrySize_ - keySize_);
}

// Resets the count alone; a derived map that owns storage has to empty it as well.
void Mapping::Clear() { count_ = 0; }

int Mapping::Add(const void* key, const void* value) {
  char* entry;
  return Add(key, value, &entry);
}

// The item serves twice: the accessor takes the search key from it, and then the stored entry's
// key bytes are copied back over it. It must therefore be writable and keySize_ bytes long,
// despite the const.
int Mapping::Remove(const void* item, void* valueOut) {
  return RemoveByKey(keyOf_(item), valueOut, const_cast<void*>(item));
}

int Mapping::LookupItem(const void* item, void* valueOut) {
  return Lookup(keyOf_(item), valueOut, const_cast<void*>(item));
}

int Mapping::Lookup(const void* key, void* valueOut, void* keyOut) {
  char* entry = Find(key, 0);
  if (!entry) return 0;
  CopyOut(entry, keyOut, valueOut);
  return 1;
}

// The value is both input and output. If the key is there, the stored value overwrites *value and
// the map stays as it was; if not, *value goes into the new entry. With a null value a new entry's
// value bytes are left as MapSlot supplied them, so the caller has to fill them.
int Mapping::FindOrAdd(void* key, void* value, int copyKeyBack) {
  char* entry;
  if (MapSlot(key, 1, &entry)) {
    CopyOut(entry, copyKeyBack ? key : nullptr, value);
    return 1;
  }
  std::memmove(entry, key, static_cast<size_t>(keySize_));
  if (value) std::memcpy(entry + keySize_, value, static_cast<size_t>(entrySize_ - keySize_));
  return 0;
}

// Unlike the overload above, a hit copies the stored key back over the caller's key whenever it is
// found. The entry's address also goes out, so that the value can be written in place.
int Mapping::FindOrAdd(void* key, void* value, char** entryOut) {
  char* entry;
  int found = MapSlot(key, 1, &entry);
  if (found) {
    CopyOut(entry, key, value);
  } else {
    std::memmove(entry, key, static_cast<size_t>(keySize_));
    if (value) std::memcpy(entry + keySize_, value, static_cast<size_t>(entrySize_ - keySize_));
  }
  if (entryOut) *entryOut = entry;
  return found;
}

char* Mapping::GetAt(int32_t index, void* keyOut, void* valueOut) {
  char* entry = GetNthSlot(index);
  if (entry) CopyOut(entry, keyOut, valueOut);
  return entry;
}

// On an empty map this asks for index -1, so GetNthSlot has to answer null for negative indexes.
char* Mapping::GetLast(void* keyOut, void* valueOut) { return GetAt(count_ - 1, keyOut, valueOut); }

int Mapping::PopLast(void*, void*) { return 0; }

void Mapping::Reinitialize(KeyAccessor keyOf, Comparison compare, int sorted, int unique) {
  keyOf_ = keyOf;
  compare_ = compare;
  sorted_ = sorted ? 1 : 0;
  unique_ = unique ? 1 : 0;
}

// Hands the two flags to the caller and clears them, so that entries can then be added without
// order or uniqueness being enforced; SetFlags puts them back. Neither call sorts entries or looks
// for duplicates.
void Mapping::TakeFlags(int* sortedOut, int* uniqueOut) {
  if (sortedOut) *sortedOut = sorted_;
  if (uniqueOut) *uniqueOut = unique_;
  sorted_ = unique_ = 0;
}

void Mapping::SetFlags(int sorted, int unique) {
  sorted_ = sorted ? 1 : 0;
  unique_ = unique ? 1 : 0;
}

// Mode 0 asks for a new entry, but a unique map searches anyway and may return the existing one.
// Key and value are then written over it, so adding a key twice to a unique map replaces the
// value, leaves the count alone and returns 1.
int Mapping::Add(const void* key, const void* value, char** entryOut) {
  char* entry;
  int found = MapSlot(key, 0, &entry);
  CopyBytes(entry, key, keySize_);
  if (value) CopyBytes(entry + keySize_, value, entrySize_ - keySize_);
  if (entryOut) *entryOut = entry;
  return found;
}

int Mapping::MapSlot(const void*, int32_t, char**) {
  ORV_RAISE(SubclassResponsibility, "Mapping", "MapSlot");
}

// StackMap

StackMap::StackMap(int32_t keySize, int32_t valueSize, KeyAccessor keyOf, Comparison compare,
                   int sorted, int unique, SlotSearch search)
    : Mapping(keySize, valueSize, keyOf, compare, sorted, unique),
      search_(search ? search : (sorted ? &FindSlotBinary : &FindSlotLinear)) {}

// On a miss, *out is still meaningful: Locate inserts there, and the cursor's Start tests the
// entry at that place.
int StackMap::SearchIn(MemoryStack* stack, const void* key, int32_t mode, char** out) const {
  return search_(stack->Base(), stack->Top(), compare_, keyOf_, entrySize_, nullptr, key, mode, out);
}

// Finds the key or opens a gap of one entry where the search ended. The place is passed to Insert
// as an offset, and the address to use is the one Insert returns, not the one from the search. The
// gap's contents are the caller's to write; in a sorted map it must receive the key that was
// searched for, or later binary searches go astray.
int StackMap::Locate(const void* key, int32_t mode, char** entryOut, MemoryStack** stackOut) {
  MemoryStack* stack = EntryStack(key, 1);
  if (stackOut) *stackOut = stack;
  char* at;
  if (SearchIn(stack, key, mode, &at)) {
    *entryOut = at;
    return 1;
  }
  int32_t offset = static_cast<int32_t>(at - stack->Base());
  *entryOut = stack->Insert(nullptr, offset, entrySize_);
  ++count_;
  return 0;
}

// The key given here is a whole item, and keyOf_ takes the search key from it, whereas Locate
// expects the search key itself. A unique map searches with mode 2 whatever the caller asked.
int StackMap::MapSlot(const void* key, int32_t mode, char** entryOut) {
  int32_t searchMode = unique_ ? 2 : (mode ? 1 : 0);
  return Locate(keyOf_(key), searchMode, entryOut, nullptr);
}

// Passing 0 to EntryStack allows it to answer null, which counts as not found; Locate passes 1
// because it needs a stack to insert into.
int StackMap::RemoveByKey(const void* key, void* valueOut, void* keyOut) {
  MemoryStack* stack = EntryStack(key, 0);
  if (!stack) return 0;
  char* at;
  if (!SearchIn(stack, key, FindMode(), &at)) return 0;
  // The key out may be the very item that was looked up; copy it before the entry goes.
  CopyOut(at, keyOut, valueOut);
  stack->RemoveData(nullptr, static_cast<int32_t>(at - stack->Base()), entrySize_);
  --count_;
  return 1;
}

char* StackMap::Find(const void* key, int) {
  MemoryStack* stack = EntryStack(key, 0);
  if (!stack) return nullptr;
  char* at;
  return SearchIn(stack, key, FindMode(), &at) ? at : nullptr;
}

// The entry's own key is read to choose the stack before the bounds are tested, so the pointer
// must be readable even when it belongs elsewhere. An entry outside the used part of the stack is
// ignored.
void StackMap::Unmap(char* entry, void* valueOut) {
  MemoryStack* stack = EntryStack(keyOf_(entry), 0);
  if (!stack || entry < stack->Base() || entry >= stack->Top()) return;
  if (valueOut) std::memcpy(valueOut, entry + keySize_, static_cast<size_t>(entrySize_ - keySize_));
  stack->RemoveData(nullptr, static_cast<int32_t>(entry - stack->Base()), entrySize_);
  --count_;
}

// Overwrites in place, without a search or a move. In a sorted map the new key has to belong at
// this index, and in a unique map it must not repeat another entry's key.
char* StackMap::SetAt(int32_t index, const void* key, const void* value) {
  char* entry = GetNthSlot(index);
  if (!entry) return nullptr;
  std::memmove(entry, key, static_cast<size_t>(keySize_));
  if (value) std::memcpy(entry + keySize_, value, static_cast<size_t>(entrySize_ - keySize_));
  return entry;
}

// The search function changes only when sortedness does, so one supplied to the constructor
// survives a call that merely replaces the comparison or the accessor.
void StackMap::Reinitialize(KeyAccessor keyOf, Comparison compare, int sorted, int unique) {
  int wasSorted = sorted_;
  Mapping::Reinitialize(keyOf, compare, sorted, unique);
  if (wasSorted != sorted_) search_ = sorted_ ? &FindSlotBinary : &FindSlotLinear;
}

void StackMap::TakeFlags(int* sortedOut, int* uniqueOut) {
  int wasSorted = sorted_;
  Mapping::TakeFlags(sortedOut, uniqueOut);
  if (wasSorted) search_ = &FindSlotLinear;
}

void StackMap::SetFlags(int sorted, int unique) {
  Mapping::SetFlags(sorted, unique);
  if (sorted_) search_ = &FindSlotBinary;
}

// MapSlot

bool MapSlot::Matches(StackMap* map, char* entry) const {
  // A predicate takes the place of the key: when both are given, the key is not compared here and
  // serves Start alone, to find where to begin. With neither, every entry matches.
  if (predicate) return predicate(map->KeyOf()(entry), argument) != 0;
  if (key) return map->Compare()(key, map->KeyOf()(entry)) == 0;
  return true;
}

// Chooses how Next will walk. A backward search function means from the end down; an unsorted map
// or a null key means a full scan from the front; otherwise the search finds a starting place and
// the walk goes on while entries match. The key and the argument are kept by address, so they must
// outlive the walk.
void MapSlot::Start(StackMap* map, MemoryStack* stack, const void* k, MatchPredicate p,
                    const void* arg) {
  key = k;
  predicate = p;
  argument = arg;
  offset = 0;
  if (!stack) {
    state = kFinished;
    return;
  }
  if (map->Search() == &FindSlotBackward) {
    state = kBackward;
    offset = stack->Size();
    return;
  }
  if (!map->IsSorted() || !k) {
    state = kForward;
    return;
  }
  char* at;
  if (map->SearchIn(stack, k, map->IsUnique() ? 2 : 1, &at)) {
    state = kPositioned;
    offset = static_cast<int32_t>(at - stack->Base());
    return;
  }
  // The key itself is absent, but the entry at the place where it would go may still satisfy the
  // predicate. With keys 10, 25 and 30, a search for 20 that stops at 25 starts there if the
  // predicate accepts 25, and otherwise yields nothing.
  if (at < stack->Top() && p && p(map->KeyOf()(at), arg)) {
    state = kPositioned;
    offset = static_cast<int32_t>(at - stack->Base());
    return;
  }
  state = kFinished;
}

int MapSlot::Next(StackMap* map, MemoryStack* stack, char** entry) {
  int32_t size = map->EntrySize();
  switch (state) {
    case kPositioned: {
      *entry = stack->Base() + offset;
      // The entry to return was settled by the previous step, so this one looks ahead and decides
      // whether another follows. With 8-byte entries 10, 20, 20, 30 and a start at offset 8, it
      // returns 8, then 16, and finishes on seeing 30 at 24. A unique map searched by key alone
      // has one match at most.
      if (map->IsUnique() && !predicate) {
        state = kFinished;
      } else {
        offset += size;
        if (offset >= stack->Size() || !Matches(map, stack->Base() + offset)) state = kFinished;
      }
      return 1;
    }
    case kForward:
      // The position is an offset added to the current base on each call, so the walk goes on even
      // if the stack's storage has moved in between. It is advanced before the test, so the next
      // call resumes after the entry returned.
      while (offset < stack->Size()) {
        char* e = stack->Base() + offset;
        offset += size;
        if (Matches(map, e)) {
          *entry = e;
          return 1;
        }
      }
      state = kFinished;
      return 0;
    case kBackward:
      // The offset starts at the end of the used bytes and is lowered before each read, so the
      // last entry comes first and offset 0 ends the walk.
      while (offset > 0) {
        offset -= size;
        char* e = stack->Base() + offset;
        if (Matches(map, e)) {
          *entry = e;
          return 1;
        }
      }
      state = kFinished;
      return 0;
    default:
      return 0;
  }
}

// LinStkMap

LinStkMap::LinStkMap(int32_t keySize, int32_t valueSize, KeyAccessor keyOf, Comparison compare,
                     int sorted, int unique, SlotSearch search, int32_t initialBytes,
                     int32_t incrementBytes, Allocator* allocator)
    : StackMap(keySize, valueSize, keyOf, compare, sorted, unique, search),
      entries_(initialBytes, incrementBytes, allocator) {}

void LinStkMap::Clear() {
  entries_.Grow(-entries_.Size());
  count_ = 0;
}

int LinStkMap::PopLast(void* keyOut, void* valueOut) {
  if (count_ <= 0 || entries_.Size() < entrySize_) return 0;
  char* last = entries_.Top() - entrySize_;
  CopyOut(last, keyOut, valueOut);
  entries_.Drop(entrySize_);
  --count_;
  return 1;
}

// Sorts even when the map was sorted before, since a new comparison or accessor may order the same
// entries differently. Turning on uniqueness does not remove duplicates already present.
void LinStkMap::Reinitialize(KeyAccessor keyOf, Comparison compare, int sorted, int unique) {
  StackMap::Reinitialize(keyOf, compare, sorted, unique);
  if (sorted && count_ > 1)
    Sorts::QuickSort(entries_.Base(), entries_.Top(), compare_, keyOf_, entrySize_);
}

MapCursor* LinStkMap::NewCursor(const void* key, MatchPredicate predicate, const void* argument,
                                int) {
  return new LinStkMapCursor(this, key, predicate, argument);
}

// The multiplication is done in 64 bits before it is narrowed for AddressOf. Negative indexes stop
// here, which is what GetLast needs on an empty map.
char* LinStkMap::GetNthSlot(int32_t index) {
  if (index < 0) return nullptr;
  return entries_.AddressOf(static_cast<int32_t>(static_cast<int64_t>(index) * entrySize_));
}

MemoryStack* LinStkMap::EntryStack(const void*, int) { return &entries_; }

namespace {

// The first entry whose key the key does not follow (std::lower_bound), each probe's outcome
// taken by a conditional move: the keys make a branch on it unpredictable.
template <bool kIdentity>
inline char* FirstNotBefore(char* base, int64_t n, int32_t size, Comparison compare, KeyAccessor keyOf,
                            const void* key) {
  auto keyAt = [keyOf](char* entry) -> const void* {
    if constexpr (kIdentity)
      return entry;
    else
      return keyOf(entry);
  };
  // Each round keeps n - half entries, whichever way the probe goes. With keys 1 3 5 7 9 and key
  // 7, the base moves to index 2 (7 > 5), stays there for two probes of index 3, and the final
  // comparison with 5 steps on to index 3. Key 10 ends at index 5, one past the last. The range
  // must hold at least one entry, since the final comparison reads one.
  while (n > 1) {
    const int64_t half = n / 2;
    char* mid = base + half * size;
    base = compare(key, keyAt(mid)) > 0 ? mid : base;
    n -= half;
  }
  return compare(key, keyAt(base)) > 0 ? base + size : base;
}

}  // namespace

char* LinStkMap::Find(const void* key, int flag) {
  // Any other search (or a map that was sorted with it) keeps its own rules.
  if (search_ != &FindSlotBinary) return StackMap::Find(key, flag);
  char* base = entries_.Base();
  // (A division takes longer than the rest of a short search.)
  const int64_t bytes = entries_.Size();
  // An entry size that is a power of two becomes a shift: 96 bytes of 8-byte entries give 96 >> 3
  // = 12. Others, such as 12 bytes, are divided.
  const int64_t n = entrySize_ > 0 && (entrySize_ & (entrySize_ - 1)) == 0
                        ? bytes >> __builtin_ctz(static_cast<uint32_t>(entrySize_))
                        : bytes / entrySize_;
  if (n <= 0) return nullptr;
  // The first of equal keys, which is also any one of them.
  char* at = keyOf_ == &IdentityAccessor ? FirstNotBefore<true>(base, n, entrySize_, compare_, keyOf_, key)
                                         : FirstNotBefore<false>(base, n, entrySize_, compare_, keyOf_, key);
  // The end test has to come first: a key greater than all others leaves the position just past
  // the last entry, where there is nothing to compare.
  if (at >= base + n * entrySize_ || compare_(key, keyOf_ == &IdentityAccessor ? at : keyOf_(at)) != 0)
    return nullptr;
  return at;
}

int LinStkMap::Lookup(const void* key, void* valueOut, void* keyOut) {
  char* entry = Find(key, 0);
  if (!entry) return 0;
  // Keys and values of a word are copied without a call.
  if (keyOut) {
    if (keySize_ == 4)
      std::memcpy(keyOut, entry, 4);
    else
      CopyBytes(keyOut, entry, keySize_);
  }
  if (valueOut) {
    const int32_t n = entrySize_ - keySize_;
    if (n == 4)
      std::memcpy(valueOut, entry + keySize_, 4);
    else
      CopyBytes(valueOut, entry + keySize_, n);
  }
  return 1;
}

uint32_t LinStkMap::VersionKey() const { return Version::MakeKey(kTag, kVersion); }

// Goes through search_ directly, so among equal keys the index is that of whichever entry the
// search function picks. On a miss *indexOut is left untouched.
char* LinStkMap::IndexOf(const void* key, int32_t* indexOut) {
  char* at;
  if (!SearchIn(&entries_, key, FindMode(), &at)) return nullptr;
  if (indexOut) *indexOut = static_cast<int32_t>((at - entries_.Base()) / entrySize_);
  return at;
}

// In a sorted map the index is ignored and the key decides the place; if the map is also unique
// and holds the key, that entry is overwritten instead. In an unsorted map uniqueness is not
// checked.
int32_t LinStkMap::InsertAt(int32_t index, const void* key, const void* value) {
  char* entry;
  if (sorted_) {
    Locate(keyOf_(key), unique_ ? 2 : 0, &entry, nullptr);
  } else {
    // Negative indexes count from the end, with -1 meaning append. With three entries, -1 gives 3,
    // -2 gives 2, and -10 and 9 are clamped to 0 and 3.
    int64_t pos = index < 0 ? static_cast<int64_t>(count_) + 1 + index : index;
    if (pos < 0) pos = 0;
    if (pos > count_) pos = count_;
    entry = entries_.Insert(nullptr, static_cast<int32_t>(pos * entrySize_), entrySize_);
    ++count_;
  }
  std::memmove(entry, key, static_cast<size_t>(keySize_));
  if (value) std::memcpy(entry + keySize_, value, static_cast<size_t>(entrySize_ - keySize_));
  return static_cast<int32_t>((entry - entries_.Base()) / entrySize_);
}

int LinStkMap::RemoveAt(int32_t index, void* keyOut, void* valueOut) {
  if (index < 0 || index >= count_) return 0;
  char* entry = entries_.Base() + static_cast<int64_t>(index) * entrySize_;
  CopyOut(entry, keyOut, valueOut);
  entries_.RemoveData(nullptr, static_cast<int32_t>(index * entrySize_), entrySize_);
  --count_;
  return 1;
}

// Takes a bare search key, not an item, and adds an entry when there is none. The caller must then
// write both key and value.
int LinStkMap::Locate(const void* key, char** entryOut) {
  return StackMap::Locate(key, unique_ ? 2 : 0, entryOut, nullptr);
}

// The record is four integers (version key, key size, entry size, count) followed by the entries'
// bytes written as 4-byte integers, a part left out when the map is empty. ReadFrom reads in
// exactly this order, so a change here needs one there and a new version.
void LinStkMap::SaveIn(BackingStore& store) {
  store.StoreInt(static_cast<int32_t>(VersionKey()));
  store.StoreInt(keySize_);
  store.StoreInt(entrySize_);
  store.StoreInt(count_);
  if (count_ > 0) store.StoreIntSeq(entries_.Base(), count_ * entrySize_, true);
}

void LinStkMap::ReadFrom(BackingStore& store) {
  BackingStore::RecordReading reading(store);
  int version = Version::CheckVersion(static_cast<uint32_t>(store.RetrieveInt()), kTag);
  if (version != kVersion)
    ORV_RAISE(UnhandledVersionNumber, " in LinStkMap::ReadFrom", store.FileName());
  int32_t keySize = store.RetrieveInt();
  int32_t entrySize = store.RetrieveInt();
  int32_t count = store.RetrieveInt();
  // The product is taken in 64 bits, so that a damaged header cannot wrap into a plausible size:
  // 600000000 entries of 8 bytes give 4800000000, which fails the INT32_MAX test. The checks come
  // before any member changes, so a rejected header leaves the map as it was.
  int64_t bytes = static_cast<int64_t>(count) * entrySize;
  // Searches step by the entry size, so an empty entry never reads, even in an empty map.
  if (keySize < 0 || entrySize < keySize || entrySize % 4 != 0 || count < 0 || entrySize == 0 ||
      bytes > INT32_MAX || bytes > store.BytesLeftInFile())
    store.file->RaiseError("Damaged stack map record");
  keySize_ = keySize;
  entrySize_ = entrySize;
  // The count stays 0 until the bytes have all arrived, so a short read, which also empties the
  // stack, leaves an empty map and not one with half its entries.
  count_ = 0;
  entries_.Grow(static_cast<int32_t>(bytes) - entries_.Size());
  if (bytes > 0 && store.RetrieveIntSeq(entries_.Base(), static_cast<int32_t>(bytes)) != bytes) {
    entries_.Grow(-entries_.Size());
    store.file->RaiseError("Damaged stack map record");
  }
  count_ = count;
}

namespace {
BlockPool& LinCursorPool() {
  static BlockPool& pool = NewPool("LinStkMapCursor");
  return pool;
}
}  // namespace

LinStkMapCursor::LinStkMapCursor(LinStkMap* map, const void* key, MatchPredicate predicate,
                                 const void* argument)
    : map_(map) {
  slot_.Start(map, &map->Entries(), key, predicate, argument);
}

int LinStkMapCursor::Next(char** entry) { return slot_.Next(map_, &map_->Entries(), entry); }

void* LinStkMapCursor::operator new(size_t size) { return LinCursorPool().Take(size); }
void LinStkMapCursor::operator delete(void* block, size_t size) { LinCursorPool().Give(block, size); }

// ChunkMap

ChunkMap::ChunkMap(int32_t keySize, int32_t valueSize, KeyAccessor keyOf, Comparison compare,
                   int unique)
    : Mapping(keySize, valueSize, keyOf, compare, 0, unique) {}

// Here a bucket's units are the entries themselves. HshChkMap keeps pointers in its units, so it
// overrides this and the three methods below. The key and value are copied out before Release
// gives the unit back.
int ChunkMap::RemoveByKey(const void* key, void* valueOut, void* keyOut) {
  MemChunk* bucket = ExistingBucketOf(key);
  char* at;
  if (!bucket || !bucket->Find(compare_, keyOf_, key, &at)) return 0;
  CopyOut(at, keyOut, valueOut);
  bucket->Release(at, entrySize_);
  --count_;
  return 1;
}

void ChunkMap::Unmap(char* entry, void* valueOut) {
  MemChunk* bucket = BucketOf(keyOf_(entry));
  if (valueOut) std::memcpy(valueOut, entry + keySize_, static_cast<size_t>(entrySize_ - keySize_));
  bucket->Release(entry, entrySize_);
  --count_;
}

char* ChunkMap::Find(const void* key, int) {
  MemChunk* bucket = ExistingBucketOf(key);
  char* at;
  return bucket && bucket->Find(compare_, keyOf_, key, &at) ? at : nullptr;
}

// With search 0 an entry is added without looking, which is how duplicates get in. The bucket is
// created if need be and reported in both cases.
int ChunkMap::Locate(const void* key, int search, char** entryOut, MemChunk** bucketOut) {
  MemChunk* bucket = BucketOf(key);
  if (bucketOut) *bucketOut = bucket;
  char* at;
  if (search && bucket->Find(compare_, keyOf_, key, &at)) {
    *entryOut = at;
    return 1;
  }
  *entryOut = bucket->Allocate(entrySize_);
  ++count_;
  return 0;
}

// HshChkMap

namespace {

// Walks the buckets, not the index, so building or dropping the index does not change the order of
// the entries. It owns the iterator over the current bucket and replaces it on each move to
// another.
class HshChkMapCursor : public MapCursor {
 public:
  HshChkMapCursor(HshChkMap* map, const void* key, MatchPredicate predicate, const void* argument)
      : map_(map), key_(key), predicate_(predicate), argument_(argument) {
    if (key) {
      bucket_ = static_cast<int32_t>(map->Hash()(key, map->BucketCount()));
    } else {
      bucket_ = 0;
      while (bucket_ < map->BucketCount() && !map->Bucket(bucket_)) ++bucket_;
    }
    Open();
  }
  ~HshChkMapCursor() override { delete units_; }

  int Next(char** entry) override {
    while (bucket_ < map_->BucketCount()) {
      char* unit;
      while (units_ && units_->Next(&unit)) {
        char* e = HshChkMap::EntryAt(unit);
        if (Matches(e)) {
          *entry = e;
          return 1;
        }
      }
      // Every entry of a key lies in the key's own bucket.
      if (key_) break;
      ++bucket_;
      if (bucket_ >= map_->BucketCount()) break;
      if (!map_->Bucket(bucket_)) {
        if (predicate_) break;
        while (bucket_ < map_->BucketCount() && !map_->Bucket(bucket_)) ++bucket_;
      }
      Open();
    }
    // Parks the walk past the last bucket, so that further calls return 0 at once.
    bucket_ = map_->BucketCount();
    return 0;
  }

  static void* operator new(size_t size) { return Pool().Take(size); }
  static void operator delete(void* block, size_t size) { Pool().Give(block, size); }

 private:
  static BlockPool& Pool() {
    static BlockPool& pool = NewPool("HshChkMapCursor");
    return pool;
  }
  void Open() {
    delete units_;
    units_ = nullptr;
    if (bucket_ < map_->BucketCount() && map_->Bucket(bucket_))
      units_ = map_->Bucket(bucket_)->NewIterator();
  }
  // Key and predicate must both hold if both are given, unlike in MapSlot::Matches, where the
  // predicate replaces the key.
  bool Matches(char* entry) const {
    const void* k = map_->KeyOf()(entry);
    if (key_ && map_->Compare()(key_, k) != 0) return false;
    if (predicate_ && !predicate_(k, argument_)) return false;
    return true;
  }

  HshChkMap* map_;
  const void* key_;
  MatchPredicate predicate_;
  const void* argument_;
  int32_t bucket_ = 0;
  MemChunkIterator* units_ = nullptr;
};

constexpr int32_t kUnit = static_cast<int32_t>(sizeof(char*));

}  // namespace

// The buckets' units are pointers, in chunks of as many units as entries would have had, so
// that units are given, taken back and walked in the same order as if they held the entries.
HshChkMap::HshChkMap(int32_t keySize, int32_t valueSize, KeyAccessor keyOf, Comparison compare,
                     int unique, int32_t buckets, HashFunction hash, bool identityKeys)
    : ChunkMap(keySize, valueSize, keyOf, compare, unique),
      bucketCount_(buckets),
      hash_(hash),
      identityKeys_(identityKeys || keyOf == &IdentityAccessor),
      entryStride_((std::max(entrySize_, kUnit) + kUnit - 1) / kUnit * kUnit) {
  // A temporary chunk allocator set up for whole entries, used just to learn how many would fit a
  // chunk. If it reported 96 bytes in 12-byte units, the buckets would get chunks of 8 pointers.
  MemChunk asEntries(entrySize_ * 8, entrySize_, 1, 1);
  bucketChunkSize_ = asEntries.ChunkSize() / asEntries.UnitSize() * kUnit;
  // Where buckets far outnumber what their index is built for, most hold an entry or two: a
  // bucket's chunks start at two units and double (units are taken lowest first across the
  // chunks either way, so that walks give the same order).
  if (int64_t{kIndexAfter} * buckets > kIndexAlways) bucketChunkSize_ = std::min(bucketChunkSize_, 2 * kUnit);
  // Zeroed slots mean that no bucket exists yet; each is made when first added to.
  slots_ = static_cast<Slot*>(std::calloc(static_cast<size_t>(buckets), sizeof(Slot)));
  if (!slots_) Sysmem::ThrowMemoryExhausted();
}

// The buckets were constructed in place inside larger blocks, so each needs its destructor called
// by hand before those blocks are freed. Entries are plain bytes and go with their blocks.
HshChkMap::~HshChkMap() {
  for (int32_t i = 0; i < bucketCount_; ++i)
    if (slots_[i].bucket) slots_[i].bucket->~MemChunk();
  for (char* b : bucketBlocks_) std::free(b);
  std::free(slots_);
  std::free(index_);
  for (char* b : blocks_) std::free(b);
}

void HshChkMap::NewBlock(std::vector<char*>& blocks, size_t bytes) {
  char* block = static_cast<char*>(std::malloc(bytes));
  if (!block) Sysmem::ThrowMemoryExhausted();
  try {
    blocks.push_back(block);
  } catch (...) {
    std::free(block);
    throw;
  }
}

// Hands out the next unused place in the newest block. Earlier blocks stay where they are, so the
// pointers held in slots_ remain valid as blocks are added.
MemChunk* HshChkMap::NewBucket() {
  if (bucketsLeft_ == 0) {
    // Blocks double from a few allocators, so that a map of few buckets keeps little.
    const int32_t size = bucketBlocks_.empty() ? 4 : std::min(bucketBlockSize_ * 2, kBucketBlock);
    NewBlock(bucketBlocks_, sizeof(MemChunk) * static_cast<size_t>(size));
    bucketBlockSize_ = bucketsLeft_ = size;
  }
  char* at = bucketBlocks_.back() + sizeof(MemChunk) * static_cast<size_t>(bucketBlockSize_ - bucketsLeft_);
  --bucketsLeft_;
  return new (at) MemChunk(bucketChunkSize_, kUnit, 1, 1);
}

// Entries are known by number as well as by address, and 0 stands for none. A freed entry holds
// the number of the next free one in its first four bytes, so the list needs no memory of its own.
// Freed entries are used before fresh ones, and the contents returned are whatever was there.
char* HshChkMap::NewEntry(uint32_t* number) {
  if (uint32_t n = freeEntries_) {
    char* e = EntryNumbered(n);
    std::memcpy(&freeEntries_, e, sizeof freeEntries_);
    *number = n;
    return e;
  }
  if (nextNumber_ == blockEnd_) {
    // The blocks of an earlier fill are used again after a Clear.
    int32_t b = block_ + 1;
    if (static_cast<size_t>(b) == blocks_.size())
      NewBlock(blocks_, static_cast<size_t>(BlockUnits(b)) * static_cast<size_t>(entryStride_));
    block_ = b;
    nextNumber_ = BlockStart(b);
    blockEnd_ = nextNumber_ + static_cast<uint32_t>(BlockUnits(b));
  }
  *number = nextNumber_++;
  return EntryNumbered(*number);
}

// Looks for the block whose address range holds the entry, among those in use since the last
// Clear. With a stride of 16, an entry 32 bytes into a block has that block's first number plus 2.
uint32_t HshChkMap::NumberOf(const char* entry) const {
  for (int32_t b = 0; b <= block_; ++b) {
    const char* base = blocks_[static_cast<size_t>(b)];
    if (entry >= base && entry < base + static_cast<size_t>(BlockUnits(b)) * static_cast<size_t>(entryStride_))
      return BlockStart(b) + static_cast<uint32_t>((entry - base) / entryStride_);
  }
  return 0;
}

void HshChkMap::FreeEntry(char* entry) {
  // This overwrites the start of the key, so anything that still needs the entry, such as copying
  // it out or taking it from the index, must be done before.
  std::memcpy(entry, &freeEntries_, sizeof freeEntries_);
  freeEntries_ = NumberOf(entry);
}

// Returns the unit, not the entry, because removal has to give the unit back to the bucket. The
// test receives the entry the unit points to.
template <class Test>
char* HshChkMap::UnitWhere(uint32_t bucket, Test test) {
  Slot& slot = slots_[bucket];
  MemChunk::Chunk* c = slot.first;
  if (!c) {
    if (!slot.bucket || !(c = slot.bucket->FirstChunk())) return nullptr;
    slot.first = c;
  }
  // As a chunk iterator walks them: free units are chained in address order.
  for (; c; c = c->next) {
    // Because free units are chained in address order, one pointer to the next hole is enough to
    // tell free from used during the walk.
    char* hole = c->holes.head;
    for (char *u = c->Data(), *end = u + c->size; u < end; u += kUnit) {
      if (u == hole) {
        hole = HoleList::NextOf(u);
        continue;
      }
      if (test(EntryAt(u))) return u;
    }
  }
  return nullptr;
}

// The entry is taken before the unit, so if the bucket cannot supply a unit the entry goes back on
// the free list and the count is unchanged. The new entry's key is not yet written on return, so
// callers index it by the key they were given.
char* HshChkMap::AddEntry(uint32_t bucket, uint32_t* number) {
  Slot& slot = slots_[bucket];
  if (!slot.bucket) slot.bucket = NewBucket();
  char* entry = NewEntry(number);
  char* unit;
  try {
    unit = slot.bucket->Allocate(kUnit);
  } catch (...) {
    FreeEntry(entry);
    throw;
  }
  std::memcpy(unit, &entry, sizeof entry);
  if (!slot.first) slot.first = slot.bucket->FirstChunk();
  ++count_;
  return entry;
}

void HshChkMap::DropEntry(uint32_t bucket, char* unit, char* entry) {
  slots_[bucket].bucket->Release(unit, kUnit);
  FreeEntry(entry);
  --count_;
}

namespace {
constexpr int32_t kWideBuckets = 0x40000000;
}  // namespace

inline uint32_t HshChkMap::Wide(const void* key) const {
  // Hashes as though there were 2^30 buckets, giving a value that does not depend on the map's
  // bucket count. Both the home slot and the tag come from it; a hash function that exceeds the
  // range is brought back by the remainder.
  uint32_t wide = hash_(key, kWideBuckets);
  return wide >= static_cast<uint32_t>(kWideBuckets) ? wide % static_cast<uint32_t>(kWideBuckets) : wide;
}

// Hashes such as the numeric one keep the key's low bits, which aligned keys share: mixed first.
inline uint32_t HshChkMap::Home(uint32_t wide) const { return ((wide * 0x9E3779B1u) >> 7) & indexMask_; }

inline char* HshChkMap::IndexFind(const void* key, uint32_t wide) const {
  const bool identity = identityKeys_;
  // Identical key bytes compare equal under any order: four-byte keys in place are matched
  // without the call, which then serves only keys equal in another form.
  const bool words = identity && keySize_ == 4;
  uint32_t word = 0;
  if (words) std::memcpy(&word, key, 4);
  const uint32_t tag = Tag(wide);
  // Linear probing that ends at the first empty slot. It relies on at least one being empty, which
  // holds because the index is doubled before it gets more than half full.
  for (uint32_t i = Home(wide);; i = (i + 1) & indexMask_) {
    const IndexSlot s = index_[i];
    if (!s) return nullptr;
    // The tag kept in the slot's upper bits rules out most other keys without touching their
    // entries. Equal tags prove nothing, so the key is still compared.
    if ((s >> kTagShift) != tag) continue;
    char* entry = EntryOf(s);
    if (words) {
      uint32_t there;
      std::memcpy(&there, entry, 4);
      if (there == word) return entry;
    }
    if (compare_(key, identity ? entry : keyOf_(entry)) == 0) return entry;
  }
}

// The slots keep no home: it comes again from each entry's key, which every indexed entry holds
// by the time the map is next changed (as building the index assumes).
void HshChkMap::GrowIndex() {
  uint32_t oldSize = indexMask_ + 1;
  IndexSlot* old = index_;
  index_ = static_cast<IndexSlot*>(std::calloc(static_cast<size_t>(oldSize) * 2, sizeof(IndexSlot)));
  // If memory runs out, the old table goes back in place with its mask unchanged, so the index
  // still works.
  if (!index_) {
    index_ = old;
    Sysmem::ThrowMemoryExhausted();
  }
  // The mask must change before the loop, since Home uses it to place entries in the larger table.
  // Slot values are copied as they are, because tag and number do not depend on the table's size.
  indexMask_ = oldSize * 2 - 1;
  for (uint32_t i = 0; i < oldSize; ++i) {
    if (!old[i]) continue;
    uint32_t at = Home(Wide(KeyIn(EntryOf(old[i]))));
    while (index_[at]) at = (at + 1) & indexMask_;
    index_[at] = old[i];
  }
  std::free(old);
}

bool HshChkMap::IndexAdd(uint32_t wide, uint32_t number) {
  // A slot has room for numbers up to kNumberMask. Beyond that the whole index is given up and the
  // flag keeps MapSlot from building it again; the buckets still hold every entry.
  if (number > kNumberMask) {
    DropIndex();
    unindexable_ = true;
    return false;
  }
  // Grows when the new entry would fill more than half: with 16 slots the eighth fits, and the
  // ninth doubles the table to 32. Growth comes before the home is computed, as that depends on
  // the mask.
  if (static_cast<uint32_t>(indexed_ + 1) * 2 > indexMask_ + 1) GrowIndex();
  uint32_t at = Home(wide);
  while (index_[at]) at = (at + 1) & indexMask_;
  index_[at] = Tag(wide) << kTagShift | number;
  ++indexed_;
  return true;
}

// Removal by shifting back the entries after it that would otherwise be cut off from their home.
void HshChkMap::IndexRemove(uint32_t wide, char* entry) {
  uint32_t hole = Home(wide);
  while (!index_[hole] || EntryOf(index_[hole]) != entry) {
    if (!index_[hole]) return;
    hole = (hole + 1) & indexMask_;
  }
  // Simply emptying the slot would hide later entries, since look-ups stop at an empty one. Say A
  // and B have home 3 and C home 5, in slots 3, 4 and 5. Removing A moves B to 3, as its distance
  // 1 from home reaches the hole; C, at distance 0, stays, and slot 4 is emptied. The keys of the
  // entries after the hole are read for this.
  for (uint32_t next = (hole + 1) & indexMask_; index_[next]; next = (next + 1) & indexMask_) {
    uint32_t home = Home(Wide(KeyIn(EntryOf(index_[next]))));
    // Moves when its home is not in the wrapped range (hole, next].
    if (((next - home) & indexMask_) >= ((next - hole) & indexMask_)) {
      index_[hole] = index_[next];
      hole = next;
    }
  }
  index_[hole] = 0;
  --indexed_;
}

void HshChkMap::BuildIndex() {
  // Takes the smallest power of two that is at least 16 and four times the count, as the mask
  // needs a power of two. For 100 entries that is 512, which leaves room for 256 before it grows.
  uint32_t size = 16;
  while (size < static_cast<uint32_t>(count_) * 4) size *= 2;
  index_ = static_cast<IndexSlot*>(std::calloc(size, sizeof(IndexSlot)));
  if (!index_) Sysmem::ThrowMemoryExhausted();
  indexMask_ = size - 1;
  indexed_ = 0;
  // An empty map's table is not read: its pages may not have been touched yet.
  for (int32_t b = 0; count_ > 0 && b < bucketCount_; ++b) {
    if (!slots_[b].bucket) continue;
    std::unique_ptr<MemChunkIterator> units(slots_[b].bucket->NewIterator());
    for (char* unit; units->Next(&unit);) {
      char* entry = EntryAt(unit);
      // A false result means that IndexAdd has already dropped the index, so the walk must stop.
      if (!IndexAdd(Wide(keyOf_(entry)), NumberOf(entry))) return;
    }
  }
}

void HshChkMap::DropIndex() {
  std::free(index_);
  index_ = nullptr;
  indexMask_ = 0;
  indexed_ = 0;
}

int HshChkMap::RemoveByKey(const void* key, void* valueOut, void* keyOut) {
  uint32_t bucket = BucketIndex(key);
  char* unit;
  char* at;
  if (index_) {
    uint32_t wide = Wide(key);
    at = IndexFind(key, wide);
    if (!at) return 0;
    unit = UnitWhere(bucket, [at](char* e) { return e == at; });
    if (!unit) return 0;
    // Must come before DropEntry, which writes the free-list link over the entry's first bytes.
    // The index gives the entry, but its unit has to be looked for in the bucket, by address.
    IndexRemove(wide, at);
  } else {
    unit = UnitWhere(bucket, [&](char* e) { return compare_(key, keyOf_(e)) == 0; });
    if (!unit) return 0;
    at = EntryAt(unit);
  }
  CopyOut(at, keyOut, valueOut);
  DropEntry(bucket, unit, at);
  return 1;
}

// An entry of another map, or one already gone, is left alone.
void HshChkMap::Unmap(char* entry, void* valueOut) {
  // The bucket is found from the entry's own key, so the key must still hash as it did when the
  // entry was added.
  uint32_t bucket = BucketIndex(keyOf_(entry));
  char* unit = UnitWhere(bucket, [entry](char* e) { return e == entry; });
  if (!unit) return;
  if (index_) IndexRemove(Wide(keyOf_(entry)), entry);
  if (valueOut) std::memcpy(valueOut, entry + keySize_, static_cast<size_t>(entrySize_ - keySize_));
  DropEntry(bucket, unit, entry);
}

// A new comparison or accessor, or duplicates allowed, makes the index unsound: look-ups walk the
// buckets again until it is built anew.
void HshChkMap::Reinitialize(KeyAccessor keyOf, Comparison compare, int sorted, int unique) {
  // The same accessor again keeps what was known of it.
  identityKeys_ = keyOf == &IdentityAccessor || (identityKeys_ && keyOf == keyOf_);
  // The line above has to run before the base call, because it compares the new accessor with
  // keyOf_, which that call replaces.
  DropIndex();
  ChunkMap::Reinitialize(keyOf, compare, sorted, unique);
}

// Clearing the unique flag lets duplicates in, and MapSlot's indexed path does not allow for them.
// The index is built again by a later MapSlot call once the map is unique.
void HshChkMap::TakeFlags(int* sortedOut, int* uniqueOut) {
  DropIndex();
  ChunkMap::TakeFlags(sortedOut, uniqueOut);
}

void HshChkMap::SetFlags(int sorted, int unique) {
  DropIndex();
  ChunkMap::SetFlags(sorted, unique);
}

inline char* HshChkMap::FindEntry(const void* key) {
  if (index_) return IndexFind(key, Wide(key));
  char* unit = UnitWhere(BucketIndex(key), [&](char* e) { return compare_(key, keyOf_(e)) == 0; });
  return unit ? EntryAt(unit) : nullptr;
}

char* HshChkMap::Find(const void* key, int) { return FindEntry(key); }

int HshChkMap::Lookup(const void* key, void* valueOut, void* keyOut) {
  char* entry = FindEntry(key);
  if (!entry) return 0;
  if (keyOut) CopyBytes(keyOut, entry, keySize_);
  if (valueOut) CopyBytes(valueOut, entry + keySize_, entrySize_ - keySize_);
  return 1;
}

// Buckets and entry blocks are kept for the next fill, and numbering starts over at the first
// block. The free list must be emptied with it: its numbers will be handed out afresh, and an
// entry left on the list could be given out twice.
void HshChkMap::Clear() {
  for (int32_t i = 0; i < bucketCount_; ++i)
    if (slots_[i].bucket) slots_[i].bucket->Reset();
  block_ = -1;
  nextNumber_ = blockEnd_ = 0;
  freeEntries_ = 0;
  count_ = 0;
  DropIndex();
}

MapCursor* HshChkMap::NewCursor(const void* key, MatchPredicate predicate, const void* argument,
                                int) {
  return new HshChkMapCursor(this, key, predicate, argument);
}

// Hashed entries have no positions, so GetAt and GetLast find nothing here.
char* HshChkMap::GetNthSlot(int32_t) { return nullptr; }

int HshChkMap::Locate(const void* key, int search, char** entryOut, MemChunk** bucketOut) {
  uint32_t bucket = BucketIndex(key);
  if (search) {
    if (char* found = FindEntry(key)) {
      if (bucketOut) *bucketOut = slots_[bucket].bucket;
      *entryOut = found;
      return 1;
    }
  }
  uint32_t number;
  *entryOut = AddEntry(bucket, &number);
  if (bucketOut) *bucketOut = slots_[bucket].bucket;
  // Indexed under the key passed in, because the entry's own key bytes are written by the caller
  // after this returns.
  if (index_) IndexAdd(Wide(key), number);
  return 0;
}

int HshChkMap::MapSlot(const void* key, int32_t mode, char** entryOut) {
  int search = (mode || unique_) ? 1 : 0;
  const void* k = KeyIn(key);
  // Only a unique map gets an index: at once when it has very many buckets, otherwise when entries
  // reach kIndexAfter per bucket. Building reads the key of each entry, so the entries added
  // before must be filled in by now.
  if (!index_ && !unindexable_ && unique_ &&
      (count_ >= int64_t{kIndexAfter} * bucketCount_ || int64_t{kIndexAfter} * bucketCount_ > kIndexAlways))
    BuildIndex();
  if (index_) {
    // One probe: where the key is not found, the free slot that ends the search takes it.
    uint32_t wide = Wide(k);
    // Growing has to come before the probe, since it moves slots and the position found below is
    // stored into after AddEntry. AddEntry does not touch the index, so the position stays good,
    // and if it throws the slot is still empty.
    if (static_cast<uint32_t>(indexed_ + 1) * 2 > indexMask_ + 1) GrowIndex();
    uint32_t at = Home(wide);
    const uint32_t tag = Tag(wide);
    for (; index_[at]; at = (at + 1) & indexMask_) {
      if ((index_[at] >> kTagShift) == tag && compare_(k, KeyIn(EntryOf(index_[at]))) == 0) {
        *entryOut = EntryOf(index_[at]);
        return 1;
      }
    }
    uint32_t number;
    *entryOut = AddEntry(BucketIndex(k), &number);
    // The number does not fit a slot, so the index goes, but the entry is already in its bucket
    // and counted; 0 is returned as for any new entry.
    if (number > kNumberMask) {
      DropIndex();
      unindexable_ = true;
      return 0;
    }
    index_[at] = tag << kTagShift | number;
    ++indexed_;
    return 0;
  }
  return Locate(k, search, entryOut, nullptr);
}

// Creates the bucket if it is missing; ExistingBucketOf may return null instead and leaves the map
// unchanged.
MemChunk* HshChkMap::BucketOf(const void* key) {
  uint32_t index = BucketIndex(key);
  if (!slots_[index].bucket) slots_[index].bucket = NewBucket();
  return slots_[index].bucket;
}

MemChunk* HshChkMap::ExistingBucketOf(const void* key) { return slots_[BucketIndex(key)].bucket; }

}  // namespace orvane
