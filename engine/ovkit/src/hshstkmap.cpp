#include "ovkit/hshstkmap.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "ovkit/pool.h"
#include "ovkit/slotsearch.h"
#include "ovkit/sorts.h"
#include "ovkit/stackseq.h"

namespace orvane {

uint32_t Hashing::HashNumber(const void* key, int32_t buckets) {
  uint32_t k;
  std::memcpy(&k, key, sizeof k);
  uint32_t h = ((k & 0x3FFFFFFCu) >> 2) * 17u;
  uint32_t n = static_cast<uint32_t>(buckets);
  // The same remainder without a division for the usual power-of-two counts.
  return (n & (n - 1)) == 0 ? h & (n - 1) : h % n;
}

HshStkMap::HshStkMap(int32_t keySize, int32_t valueSize, KeyAccessor keyOf, Comparison compare,
                     int sorted, int unique, SlotSearch search, int32_t buckets,
                     int32_t expectedEntries, HashFunction hash, bool identityKeys)
    : StackMap(keySize, valueSize, keyOf, compare, sorted, unique, search),
      bucketCount_(buckets > 0 ? buckets : 1),
      hash_(hash),
      identityKeys_(identityKeys || keyOf == &IdentityAccessor) {
  const uint32_t n = static_cast<uint32_t>(bucketCount_);
  bucketMask_ = (n & (n - 1)) == 0 ? n - 1 : 0;
  // A count past the wide one: no key's bucket can be derived.
  derived_ = n <= kWideBuckets;
  // The search only ever changes to one the prints serve (a sort or the flags).
  printsServe_ = search_ == &FindSlotBinary || search_ == &FindSlotLinear;
  bucketGrowth_ = (expectedEntries + bucketCount_ - 1) / bucketCount_ * entrySize_;
  if (bucketGrowth_ < entrySize_) bucketGrowth_ = entrySize_;
  // Entries on the second line: as many as fit and the first line has prints for.
  const int32_t onLine = entrySize_ > 0 ? std::min(kWidePrints / entrySize_, kHeadPrints) : 0;
  allocator_.room = onLine * entrySize_;
  wideBuckets_ = bucketGrowth_ / entrySize_ > kHeadPrints || allocator_.room > 0;
  // Zeroed pages the system gives on first touch: a slot is made in place when its bucket is
  // first written, so a table sized for many buckets costs little until they are used.
  size_t bytes = sizeof(Slot) * static_cast<size_t>(bucketCount_) + alignof(Slot);
  slotBlock_ = std::calloc(bytes, 1);
  made_ = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bucketCount_), 1));
  if (!slotBlock_ || !made_) {
    std::free(slotBlock_);
    std::free(made_);
    Sysmem::ThrowMemoryExhausted();
  }
  void* aligned = slotBlock_;
  std::align(alignof(Slot), sizeof(Slot) * static_cast<size_t>(bucketCount_), aligned, bytes);
  slots_ = static_cast<Slot*>(aligned);
  allocator_.first = reinterpret_cast<const char*>(slots_);
  allocator_.end = reinterpret_cast<const char*>(slots_ + bucketCount_);
}

void* HshStkMap::SlotAllocator::Reallocate(void** block, size_t size) {
  if (!OnSlot(*block)) return SystemAllocator::Instance()->Reallocate(block, size);
  void* moved = SystemAllocator::Instance()->Allocate(size);
  std::memcpy(moved, *block, std::min(size, static_cast<size_t>(room)));
  *block = moved;
  return moved;
}

void HshStkMap::SlotAllocator::Free(void** block) {
  if (OnSlot(*block))
    *block = nullptr;
  else
    SystemAllocator::Instance()->Free(block);
}

HshStkMap::~HshStkMap() {
  ForEachMade([](Slot& slot) {
    slot.Drop();
    slot.~Slot();
  });
  std::free(slotBlock_);
  std::free(made_);
  std::free(place_);
}

void HshStkMap::PlaceSlotsInOrder() {
  if (place_ || slotsMade_ > 0 || bucketCount_ > UINT16_MAX) return;
  place_ = static_cast<uint16_t*>(std::calloc(static_cast<size_t>(bucketCount_), sizeof(uint16_t)));
  if (!place_) Sysmem::ThrowMemoryExhausted();
}

inline HshStkMap::RoomStack* HshStkMap::MakeBucket(uint32_t bucket) {
  if (!made_[bucket]) {
    ++slotsMade_;
    if (place_) place_[bucket] = static_cast<uint16_t>(slotsMade_);
    new (&SlotOf(bucket)) Slot(bucketGrowth_, &allocator_);
    made_[bucket] = 1;
  }
  return &SlotOf(bucket).stack;
}

MemoryStack* HshStkMap::EntryStack(const void* key, int forWriting) {
  uint32_t i = BucketIndex(key);
  if (!forWriting) return Bucket(static_cast<int32_t>(i));
  // Whatever keys the caller writes there, look-ups take buckets from the hash at the count.
  stackHandedOut_ = true;
  derived_ = false;
  return MakeBucket(i);
}

inline bool HshStkMap::PrintsServe() const { return printsServe_; }

void HshStkMap::Slot::Insert(int32_t at, uint8_t print) {
  uint8_t* bytes;
  if (count < kHeadPrints) {
    bytes = head;
  } else if (count == kHeadPrints) {
    std::memcpy(wide, head, kHeadPrints);
    bytes = wide;
    Place(wide, kWidePrints);
  } else {
    bytes = Bytes();
    const int32_t room = Room();
    if (count + 1 > room) {
      // Past the second line to the heap, with the spare after them zeroed.
      const int32_t grown = room * 2;
      const size_t size = static_cast<size_t>(grown) + kPrintSpare;
      const bool inWide = bytes == wide;
      auto* heap = static_cast<uint8_t*>(inWide ? std::malloc(size) : std::realloc(bytes, size));
      if (!heap) Sysmem::ThrowMemoryExhausted();
      if (inWide) std::memcpy(heap, wide, static_cast<size_t>(count));
      std::memset(heap + count, 0, size - static_cast<size_t>(count));
      bytes = heap;
      Place(heap, grown);
    }
  }
  std::memmove(bytes + at + 1, bytes + at, static_cast<size_t>(count - at));
  bytes[at] = print;
  ++count;
}

void HshStkMap::Slot::Erase(int32_t at) {
  uint8_t* bytes = Bytes();
  std::memmove(bytes + at, bytes + at + 1, static_cast<size_t>(count - at - 1));
  if (count == kHeadPrints + 1) {
    // Back on the first line.
    uint8_t kept[kHeadPrints];
    std::memcpy(kept, bytes, kHeadPrints);
    if (bytes != wide) std::free(bytes);
    std::memcpy(head, kept, kHeadPrints);
  }
  --count;
}

void HshStkMap::Slot::Drop() {
  if (!InHead()) {
    uint8_t* bytes = Bytes();
    if (bytes != wide) std::free(bytes);
  }
  count = 0;
}

void HshStkMap::Reprint(uint32_t bucket) {
  Slot& slot = SlotOf(bucket);
  MemoryStack* stack = &slot.stack;
  int32_t n = stack->Size() / entrySize_;
  slot.Drop();
  for (int32_t i = 0; i < n; ++i) slot.Insert(i, Print(keyOf_(stack->Base() + static_cast<int64_t>(i) * entrySize_)));
}

inline HshStkMap::Slot& HshStkMap::PrintsOf(uint32_t bucket) {
  Slot& slot = SlotOf(bucket);
  if (static_cast<int64_t>(slot.count) * entrySize_ != slot.stack.Size()) Reprint(bucket);
  return slot;
}

inline char* HshStkMap::FindKey(const void* key, uint32_t* bucketOut) {
  if (!PrintsServe()) {
    const uint32_t bucket = *bucketOut = BucketIndex(key);
    if (!made_[bucket]) return nullptr;
    char* at;
    return SearchIn(&SlotOf(bucket).stack, key, FindMode(), &at) ? at : nullptr;
  }
  const uint32_t wide = Wide(key);
  const uint32_t bucket = *bucketOut = derived_ ? Derive(wide) : BucketIndex(key);
  if (!made_[bucket]) return nullptr;
  // A bucket expected past its first line's bytes: the second line is fetched beside the first,
  // not after the load of its address.
  if (wideBuckets_) __builtin_prefetch(SlotOf(bucket).wide);
  return FindPrinted(bucket, key, PrintOf(wide));
}

inline char* HshStkMap::FindPrinted(uint32_t bucket, const void* key, uint8_t print) {
  Slot& slot = PrintsOf(bucket);
  const int32_t n = slot.count;
  char* const base = slot.stack.Base();
  const int64_t size = entrySize_;
  uint32_t word = 0;
  // Identical key bytes compare equal under any order: four-byte keys in place are matched
  // without the call, which then serves only keys equal in another form.
  const bool words = identityKeys_ && keySize_ == 4;
  if (words) std::memcpy(&word, key, 4);
  auto match = [&](uint64_t hits, int32_t first) -> char* {
    for (; hits; hits &= hits - 1) {
      char* entry = base + static_cast<int64_t>(first + __builtin_ctzll(hits)) * size;
      if (words) {
        uint32_t there;
        std::memcpy(&there, entry, 4);
        if (there == word || compare_(key, entry) == 0) return entry;
      } else if (compare_(key, identityKeys_ ? entry : keyOf_(entry)) == 0) {
        return entry;
      }
    }
    return nullptr;
  };
#ifdef __SSE2__
  const __m128i want = _mm_set1_epi8(static_cast<char>(print));
  // Sixteen bytes from the head stay on the slot's first line (the bytes past the head's are
  // masked off).
  auto mask16 = [&](const uint8_t* at) {
    return static_cast<uint64_t>(static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), want))));
  };
#else
  auto mask16 = [&](const uint8_t* at) {
    uint64_t hits = 0;
    for (int32_t j = 0; j < 16; ++j) hits |= static_cast<uint64_t>(at[j] == print) << j;
    return hits;
  };
#endif
  if (n <= kHeadPrints) return match(mask16(slot.head) & ((uint64_t{1} << n) - 1), 0);
  // Sixty-four bytes a step; the second line's room or the spare past the heap's makes every
  // load whole.
  const uint8_t* bytes = slot.Bytes();
  for (int32_t i = 0; i < n; i += 64) {
    const uint8_t* at = bytes + i;
    uint64_t hits = mask16(at) | mask16(at + 16) << 16 | mask16(at + 32) << 32 | mask16(at + 48) << 48;
    if (n - i < 64) hits &= (uint64_t{1} << (n - i)) - 1;
    if (char* entry = match(hits, i)) return entry;
  }
  return nullptr;
}

char* HshStkMap::Find(const void* key, int) {
  uint32_t bucket;
  return FindKey(key, &bucket);
}

int HshStkMap::Lookup(const void* key, void* valueOut, void* keyOut) {
  uint32_t bucket;
  char* entry = FindKey(key, &bucket);
  if (!entry) return 0;
  // Keys and values of a word are copied without a call.
  if (keyOut) {
    if (keySize_ == 4)
      std::memcpy(keyOut, entry, 4);
    else
      std::memcpy(keyOut, entry, static_cast<size_t>(keySize_));
  }
  if (valueOut) {
    const int32_t n = entrySize_ - keySize_;
    if (n == 4)
      std::memcpy(valueOut, entry + keySize_, 4);
    else
      std::memcpy(valueOut, entry + keySize_, static_cast<size_t>(n));
  }
  return 1;
}

int HshStkMap::MapSlot(const void* item, int32_t mode, char** entryOut) {
  const void* key = identityKeys_ ? item : keyOf_(item);
  uint32_t bucket = BucketIndex(key);
  RoomStack* stack = MakeBucket(bucket);
  const uint32_t wide = Wide(key);
  const uint8_t print = PrintOf(wide);
  CheckDerived(bucket, wide);
  int32_t offset;
  if (unique_ && PrintsServe()) {
    // Found through the prints; else no entry of the bucket compares equal, and the new one
    // goes where the map's search would place it: the end, or by a binary search made here,
    // with the keys in place read without the accessor's call.
    if (char* found = FindPrinted(bucket, key, print)) {
      *entryOut = found;
      return 1;
    }
    char* base = stack->Base();
    int32_t lo = 0, hi = stack->Size() / entrySize_ - 1;
    if (search_ != &FindSlotBinary) lo = hi + 1;
    while (lo <= hi) {
      const int32_t mid = lo + (hi - lo) / 2;
      char* entry = base + static_cast<int64_t>(mid) * entrySize_;
      if (compare_(key, identityKeys_ ? entry : keyOf_(entry)) < 0)
        hi = mid - 1;
      else
        lo = mid + 1;
    }
    offset = lo * entrySize_;
  } else {
    char* at;
    if (SearchIn(stack, key, unique_ ? 2 : (mode ? 1 : 0), &at)) {
      *entryOut = at;
      return 1;
    }
    PrintsOf(bucket);
    offset = static_cast<int32_t>(at - stack->Base());
  }
  *entryOut = stack->Open(offset, entrySize_);
  ++count_;
  SlotOf(bucket).Insert(offset / entrySize_, print);
  return 0;
}

int HshStkMap::RemoveByKey(const void* key, void* valueOut, void* keyOut) {
  uint32_t bucket;
  char* at = FindKey(key, &bucket);
  if (!at) return 0;
  MemoryStack* stack = &SlotOf(bucket).stack;
  Slot& slot = PrintsOf(bucket);
  // The key out may be the very item that was looked up; copy it before the entry goes.
  CopyOut(at, keyOut, valueOut);
  int32_t offset = static_cast<int32_t>(at - stack->Base());
  stack->RemoveData(nullptr, offset, entrySize_);
  slot.Erase(offset / entrySize_);
  --count_;
  return 1;
}

void HshStkMap::Unmap(char* entry, void* valueOut) {
  uint32_t bucket = BucketIndex(keyOf_(entry));
  if (!made_[bucket]) return;
  MemoryStack* stack = &SlotOf(bucket).stack;
  if (entry < stack->Base() || entry >= stack->Top()) return;
  Slot& slot = PrintsOf(bucket);
  if (valueOut) std::memcpy(valueOut, entry + keySize_, static_cast<size_t>(entrySize_ - keySize_));
  int32_t offset = static_cast<int32_t>(entry - stack->Base());
  stack->RemoveData(nullptr, offset, entrySize_);
  slot.Erase(offset / entrySize_);
  --count_;
}

char* HshStkMap::SetAt(int32_t index, const void* key, const void* value) {
  char* entry = StackMap::SetAt(index, key, value);
  if (!entry) return nullptr;
  for (int32_t i = 0; i < bucketCount_; ++i) {
    MemoryStack* b = Bucket(i);
    if (b && entry >= b->Base() && entry < b->Top()) {
      const void* k = keyOf_(entry);
      const uint32_t wide = Wide(k);
      PrintsOf(static_cast<uint32_t>(i)).Bytes()[(entry - b->Base()) / entrySize_] = PrintOf(wide);
      CheckDerived(BucketIndex(k), wide);
      break;
    }
  }
  return entry;
}

char* HshStkMap::GetNthSlot(int32_t index) {
  if (index < 0) return nullptr;
  int64_t offset = static_cast<int64_t>(index) * entrySize_;
  for (int32_t i = 0; i < bucketCount_; ++i) {
    MemoryStack* b = Bucket(i);
    if (!b) continue;
    if (offset < b->Size()) return b->Base() + offset;
    offset -= b->Size();
  }
  return nullptr;
}

void HshStkMap::Clear() {
  ForEachMade([](Slot& slot) {
    slot.stack.Grow(-slot.stack.Size());
    slot.Drop();
  });
  count_ = 0;
  derived_ = !stackHandedOut_ && static_cast<uint32_t>(bucketCount_) <= kWideBuckets;
}

// A hash map has no last entry: these serve the entry that comes first in table order,
// looking past buckets that are empty.
char* HshStkMap::GetLast(void* keyOut, void* valueOut) {
  for (int32_t i = 0; i < bucketCount_; ++i) {
    MemoryStack* b = Bucket(i);
    if (b && b->Size() >= entrySize_) {
      CopyOut(b->Base(), keyOut, valueOut);
      return b->Base();
    }
  }
  return nullptr;
}

int HshStkMap::PopLast(void* keyOut, void* valueOut) {
  for (int32_t i = 0; i < bucketCount_; ++i) {
    MemoryStack* b = Bucket(i);
    if (b && b->Size() >= entrySize_) {
      Slot& slot = PrintsOf(static_cast<uint32_t>(i));
      int32_t at = b->Size() - entrySize_;
      CopyOut(b->Base() + at, keyOut, valueOut);
      b->RemoveData(nullptr, at, entrySize_);
      slot.Erase(slot.count - 1);
      --count_;
      return 1;
    }
  }
  return 0;
}

void HshStkMap::Reinitialize(KeyAccessor keyOf, Comparison compare, int sorted, int unique) {
  // The same accessor again keeps what was known of it.
  identityKeys_ = keyOf == &IdentityAccessor || (identityKeys_ && keyOf == keyOf_);
  StackMap::Reinitialize(keyOf, compare, sorted, unique);
  // A new accessor or a sort: the prints are made again as each bucket is next reached.
  ForEachMade([](Slot& slot) { slot.Drop(); });
  // Keys read through another accessor may hash elsewhere: each is checked again.
  ForEachMade([this](Slot& slot) {
    const MemoryStack& stack = slot.stack;
    for (int64_t at = 0; at + entrySize_ <= stack.Size() && derived_; at += entrySize_) {
      const void* k = keyOf_(stack.Base() + at);
      CheckDerived(BucketIndex(k), Wide(k));
    }
  });
  if (!sorted) return;
  ForEachMade([this](Slot& slot) {
    if (slot.stack.Size() > entrySize_)
      Sorts::QuickSort(slot.stack.Base(), slot.stack.Top(), compare_, keyOf_, entrySize_);
  });
}

MapCursor* HshStkMap::NewCursor(const void* key, MatchPredicate predicate, const void* argument,
                                int) {
  return new HshStkMapCursor(this, key, predicate, argument);
}

namespace {
BlockPool& HshCursorPool() {
  static BlockPool& pool = NewPool("HshStkMapCursor");
  return pool;
}
}  // namespace

HshStkMapCursor::HshStkMapCursor(HshStkMap* map, const void* key, MatchPredicate predicate,
                                 const void* argument)
    : map_(map), bucket_(key ? static_cast<int32_t>(map->BucketIndex(key)) : 0),
      keyOnly_(key && !predicate) {
  slot_.Start(map, map->Bucket(bucket_), key, predicate, argument);
}

int HshStkMapCursor::Next(char** entry) {
  for (;;) {
    if (bucket_ < map_->BucketCount() && slot_.Next(map_, map_->Bucket(bucket_), entry)) return 1;
    if (keyOnly_ || ++bucket_ >= map_->BucketCount()) {
      bucket_ = map_->BucketCount();
      return 0;
    }
    slot_.Start(map_, map_->Bucket(bucket_), nullptr, slot_.predicate, slot_.argument);
  }
}

void* HshStkMapCursor::operator new(size_t size) { return HshCursorPool().Take(size); }
void HshStkMapCursor::operator delete(void* block, size_t size) { HshCursorPool().Give(block, size); }

// StackSeq

StackSeq::StackSeq(int32_t initialCount, int32_t growthCount, int32_t elementSize,
                   Allocator* allocator)
    : MemoryStack(initialCount * elementSize, growthCount * elementSize, allocator),
      elementSize_(elementSize) {}

char* StackSeq::TakeBlock(int32_t* countOut) {
  char* block = MemoryStack::TakeBlock(countOut);
  if (countOut && elementSize_) *countOut /= elementSize_;
  return block;
}

bool StackSeq::InRange(int32_t index) const {
  int64_t at = static_cast<int64_t>(index) * elementSize_;
  return at >= 0 && at + elementSize_ <= Size();
}

int32_t StackSeq::PushElement(const void* element) {
  return Push(element, elementSize_) / elementSize_;
}

int StackSeq::PopElement(void* destination) {
  if (Size() < elementSize_) return 0;
  return Pop(destination, elementSize_) == elementSize_ ? 1 : 0;
}

char* StackSeq::LastElement(void* destination) { return GetElement(Count() - 1, destination); }

void StackSeq::EnsureElement(int32_t index) {
  if (index < 0) return;
  int64_t needed = (static_cast<int64_t>(index) + 1) * elementSize_;
  if (needed <= Size()) return;
  if (needed > INT32_MAX) Sysmem::ThrowMemoryExhausted();
  int32_t old = Size();
  Grow(static_cast<int32_t>(needed) - old);
  std::memset(base_ + old, 0, static_cast<size_t>(needed - old));
}

char* StackSeq::SetElement(int32_t index, const void* source) {
  if (!InRange(index)) return nullptr;
  char* e = base_ + static_cast<int64_t>(index) * elementSize_;
  if (source) std::memmove(e, source, static_cast<size_t>(elementSize_));
  return e;
}

char* StackSeq::GetElement(int32_t index, void* destination) {
  if (!InRange(index)) return nullptr;
  char* e = base_ + static_cast<int64_t>(index) * elementSize_;
  if (destination) std::memmove(destination, e, static_cast<size_t>(elementSize_));
  return e;
}

void StackSeq::SwapElements(int32_t a, int32_t b) {
  if (!InRange(a) || !InRange(b) || a == b) return;
  Push(nullptr, elementSize_);
  char* copy = top_ - elementSize_;
  std::memcpy(copy, base_ + static_cast<int64_t>(a) * elementSize_, static_cast<size_t>(elementSize_));
  std::memcpy(base_ + static_cast<int64_t>(a) * elementSize_,
              base_ + static_cast<int64_t>(b) * elementSize_, static_cast<size_t>(elementSize_));
  Pop(base_ + static_cast<int64_t>(b) * elementSize_, elementSize_);
}

void StackSeq::InsertElement(const void* element, int32_t index) {
  Insert(element, index * elementSize_, elementSize_);
}

int StackSeq::RemoveElement(int32_t index, void* destination) {
  if (!InRange(index)) return 0;
  RemoveData(destination, index * elementSize_, elementSize_);
  return 1;
}

}  // namespace orvane
