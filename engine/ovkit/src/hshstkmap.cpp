#include "ovkit/hshstkmap.h"

#include <cstdlib>
#include <cstring>

#include "ovkit/pool.h"
#include "ovkit/sorts.h"
#include "ovkit/stackseq.h"

namespace orvane {

uint32_t Hashing::HashNumber(const void* key, int32_t buckets) {
  uint32_t k;
  std::memcpy(&k, key, sizeof k);
  uint32_t h = ((k & 0x3FFFFFFCu) >> 2) * 17u;
  return h % static_cast<uint32_t>(buckets);
}

HshStkMap::HshStkMap(int32_t keySize, int32_t valueSize, KeyAccessor keyOf, Comparison compare,
                     int sorted, int unique, SlotSearch search, int32_t buckets,
                     int32_t expectedEntries, HashFunction hash)
    : StackMap(keySize, valueSize, keyOf, compare, sorted, unique, search),
      bucketCount_(buckets > 0 ? buckets : 1),
      hash_(hash) {
  bucketGrowth_ = (expectedEntries + bucketCount_ - 1) / bucketCount_ * entrySize_;
  if (bucketGrowth_ < entrySize_) bucketGrowth_ = entrySize_;
  buckets_ =
      static_cast<MemoryStack**>(std::calloc(static_cast<size_t>(bucketCount_), sizeof(MemoryStack*)));
  if (!buckets_) Sysmem::ThrowMemoryExhausted();
}

HshStkMap::~HshStkMap() {
  for (int32_t i = 0; i < bucketCount_; ++i) delete buckets_[i];
  std::free(buckets_);
}

uint32_t HshStkMap::BucketIndex(const void* key) const {
  return hash_(key, bucketCount_) % static_cast<uint32_t>(bucketCount_);
}

MemoryStack* HshStkMap::EntryStack(const void* key, int forWriting) {
  uint32_t i = BucketIndex(key);
  if (!buckets_[i] && forWriting)
    buckets_[i] = new MemoryStack(0, bucketGrowth_, SystemAllocator::Instance());
  return buckets_[i];
}

char* HshStkMap::GetNthSlot(int32_t index) {
  if (index < 0) return nullptr;
  int64_t offset = static_cast<int64_t>(index) * entrySize_;
  for (int32_t i = 0; i < bucketCount_; ++i) {
    MemoryStack* b = buckets_[i];
    if (!b) continue;
    if (offset < b->Size()) return b->Base() + offset;
    offset -= b->Size();
  }
  return nullptr;
}

void HshStkMap::Clear() {
  for (int32_t i = 0; i < bucketCount_; ++i)
    if (buckets_[i]) buckets_[i]->Grow(-buckets_[i]->Size());
  count_ = 0;
}

// A hash map has no last entry: these serve the entry that comes first in table order,
// looking past buckets that are empty.
char* HshStkMap::GetLast(void* keyOut, void* valueOut) {
  for (int32_t i = 0; i < bucketCount_; ++i) {
    MemoryStack* b = buckets_[i];
    if (b && b->Size() >= entrySize_) {
      CopyOut(b->Base(), keyOut, valueOut);
      return b->Base();
    }
  }
  return nullptr;
}

int HshStkMap::PopLast(void* keyOut, void* valueOut) {
  for (int32_t i = 0; i < bucketCount_; ++i) {
    MemoryStack* b = buckets_[i];
    if (b && b->Size() >= entrySize_) {
      int32_t at = b->Size() - entrySize_;
      CopyOut(b->Base() + at, keyOut, valueOut);
      b->RemoveData(nullptr, at, entrySize_);
      --count_;
      return 1;
    }
  }
  return 0;
}

void HshStkMap::Reinitialize(KeyAccessor keyOf, Comparison compare, int sorted, int unique) {
  StackMap::Reinitialize(keyOf, compare, sorted, unique);
  if (!sorted) return;
  for (int32_t i = 0; i < bucketCount_; ++i)
    if (buckets_[i] && buckets_[i]->Size() > entrySize_)
      Sorts::QuickSort(buckets_[i]->Base(), buckets_[i]->Top(), compare_, keyOf_, entrySize_);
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
