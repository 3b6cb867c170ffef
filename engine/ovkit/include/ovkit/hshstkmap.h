// The hash stack map: a stack map whose entries are spread over a fixed number of buckets,
// each a memory stack searched like a small LinStkMap; and the numeric hash of 4-byte keys.
#pragma once

#include "ovkit/mapping.h"

namespace orvane {

class HshStkMap : public StackMap {
 public:
  HshStkMap(int32_t keySize, int32_t valueSize, KeyAccessor keyOf, Comparison compare, int sorted,
            int unique, SlotSearch search, int32_t buckets, int32_t expectedEntries,
            HashFunction hash);
  ~HshStkMap() override;

  void Clear() override;
  char* GetLast(void* keyOut, void* valueOut) override;
  int PopLast(void* keyOut, void* valueOut) override;
  void Reinitialize(KeyAccessor keyOf, Comparison compare, int sorted, int unique) override;
  MapCursor* NewCursor(const void* key, MatchPredicate predicate, const void* argument,
                       int unused = 0) override;
  char* GetNthSlot(int32_t index) override;
  MemoryStack* EntryStack(const void* key, int forWriting) override;

  int32_t BucketCount() const { return bucketCount_; }
  int32_t BucketGrowth() const { return bucketGrowth_; }
  MemoryStack* Bucket(int32_t i) const { return buckets_[i]; }
  uint32_t BucketIndex(const void* key) const;

 private:
  MemoryStack** buckets_;
  int32_t bucketCount_;
  int32_t bucketGrowth_;
  HashFunction hash_;
};

class HshStkMapCursor : public MapCursor {
 public:
  HshStkMapCursor(HshStkMap* map, const void* key, MatchPredicate predicate, const void* argument);
  int Next(char** entry) override;
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

 private:
  HshStkMap* map_;
  int32_t bucket_;
  MapSlot slot_;
  bool keyOnly_;
};

struct Hashing {
  // ((k AND 0x3FFFFFFC) >> 2) * 17 modulo the bucket count, in unsigned 32-bit arithmetic.
  static uint32_t HashNumber(const void* key, int32_t buckets);
};

}  // namespace orvane
