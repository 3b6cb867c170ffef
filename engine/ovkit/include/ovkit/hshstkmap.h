// The hash stack map: a stack map whose entries are spread over a fixed number of buckets,
// each a memory stack searched like a small LinStkMap; and the numeric hash of 4-byte keys.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "ovkit/api.h"
#include "ovkit/mapping.h"

namespace orvane {

class ORV_API HshStkMap : public StackMap {
 public:
  // Inline, so that the accessor is compared with the caller's own copy of IdentityAccessor
  // (each library has one): look-ups then read the keys in place without the call.
  HshStkMap(int32_t keySize, int32_t valueSize, KeyAccessor keyOf, Comparison compare, int sorted,
            int unique, SlotSearch search, int32_t buckets, int32_t expectedEntries,
            HashFunction hash)
      : HshStkMap(keySize, valueSize, keyOf, compare, sorted, unique, search, buckets, expectedEntries, hash,
                  keyOf == &IdentityAccessor) {}
  HshStkMap(int32_t keySize, int32_t valueSize, KeyAccessor keyOf, Comparison compare, int sorted,
            int unique, SlotSearch search, int32_t buckets, int32_t expectedEntries,
            HashFunction hash, bool identityKeys);
  ~HshStkMap() override;

  using Mapping::Add;
  using Mapping::FindOrAdd;
  void Clear() override;
  char* GetLast(void* keyOut, void* valueOut) override;
  int PopLast(void* keyOut, void* valueOut) override;
  void Reinitialize(KeyAccessor keyOf, Comparison compare, int sorted, int unique) override;
  int MapSlot(const void* key, int32_t mode, char** entryOut) override;
  // Final, so that Lookup may search without the call through the table.
  char* Find(const void* key, int flag = 0) override final;
  int Lookup(const void* key, void* valueOut, void* keyOut) override;
  int RemoveByKey(const void* key, void* valueOut, void* keyOut) override;
  void Unmap(char* entry, void* valueOut) override;
  char* SetAt(int32_t index, const void* key, const void* value) override;
  MapCursor* NewCursor(const void* key, MatchPredicate predicate, const void* argument,
                       int unused = 0) override;
  char* GetNthSlot(int32_t index) override;
  MemoryStack* EntryStack(const void* key, int forWriting) override;

  int32_t BucketCount() const { return bucketCount_; }
  int32_t BucketGrowth() const { return bucketGrowth_; }
  // Null until the bucket is first written.
  MemoryStack* Bucket(int32_t i) const { return made_[i] ? &SlotOf(static_cast<uint32_t>(i)).stack : nullptr; }
  uint32_t BucketIndex(const void* key) const {
    // Hashes mostly answer within the count already: a division only for those that do not.
    uint32_t index = hash_(key, bucketCount_);
    return index < static_cast<uint32_t>(bucketCount_) ? index : index % static_cast<uint32_t>(bucketCount_);
  }
  // Whether look-ups take the bucket from the print's wide hash (one call of the hash), as every
  // entry's key has so far given the same bucket both ways.
  bool BucketsFromWideHash() const { return derived_; }

 protected:
  // Slots taken from the block in the order their buckets are first written instead of at
  // their bucket's place: a table sized for many buckets that holds few entries for long (the
  // process's atoms at start-up) then touches a page for every 32 buckets written, not one for
  // each; look-ups pay a load more. Only before a bucket is made, and for up to 65,535 buckets.
  void PlaceSlotsInOrder();

 private:
  // One byte per entry, in the entry order of its bucket, from the key's hash at a wide bucket
  // count: a look-up compares only the entries whose byte matches, in place of a binary search
  // with a call per step. Entries, their order and cursors are unchanged. Up to kHeadPrints
  // bytes sit on the slot's first line beside the stack's base and top, so that a look-up in a
  // short bucket reads one line before the entry; up to kWidePrints on its second line; a longer
  // bucket's bytes are on the heap, with kPrintSpare readable bytes past their room, so that a
  // scan compares whole blocks.
  static constexpr int32_t kHeadPrints = 12;
  static constexpr int32_t kWidePrints = 64;
  static constexpr int32_t kPrintSpare = 64;
  static constexpr uint32_t kWideBuckets = 0x40000000;
  // A bucket's first entries sit on its slot's second line while they fit there and are no more
  // than the first line's prints (so that the line is never wanted for both): a look-up in a
  // short bucket then reads two neighbouring lines, fetched together. Past that the stack moves
  // to the heap for good.
  class RoomStack : public MemoryStack {
   public:
    RoomStack(char* room, int32_t bytes, int32_t growth, Allocator* allocator) : MemoryStack(0, growth, allocator) {
      if (bytes > 0) {
        base_ = top_ = room;
        end_ = room + bytes;
      }
    }
    // Insert's gap opened without its calls where the room is there.
    char* Open(int32_t offset, int32_t count) {
      if (end_ - top_ < count) return Insert(nullptr, offset, count);
      char* at = base_ + offset;
      std::memmove(at + count, at, static_cast<size_t>(top_ - at));
      top_ += count;
      return at;
    }
  };
  // The heap's, but a block on a slot's line is copied out when it grows and is never freed.
  class SlotAllocator : public Allocator {
   public:
    void* Allocate(size_t size) override { return SystemAllocator::Instance()->Allocate(size); }
    void* Reallocate(void** block, size_t size) override;
    void Free(void** block) override;
    const char* first = nullptr;
    const char* end = nullptr;
    int32_t room = 0;

   private:
    bool OnSlot(const void* block) const {
      return static_cast<const char*>(block) >= first && static_cast<const char*>(block) < end;
    }
  };
  // The count, then the first bytes or (past kHeadPrints) the room and the bytes' address; the
  // stack; the second line's bytes or entries. made_ says which buckets have been written (and
  // their slots made); place_, where slots are placed in order, is one more than each made
  // bucket's slot.
  struct alignas(64) Slot {
    Slot(int32_t growth, SlotAllocator* allocator)
        : stack(reinterpret_cast<char*>(wide), allocator->room, growth, allocator) {}
    int32_t count = 0;
    uint8_t head[kHeadPrints] = {};
    RoomStack stack;
    uint8_t wide[kWidePrints] = {};

    bool InHead() const { return count <= kHeadPrints; }
    uint8_t* Bytes() {
      if (InHead()) return head;
      uint8_t* bytes;
      std::memcpy(&bytes, head + 4, sizeof bytes);
      return bytes;
    }
    int32_t Room() const {
      if (InHead()) return kHeadPrints;
      int32_t room;
      std::memcpy(&room, head, sizeof room);
      return room;
    }
    void Place(uint8_t* bytes, int32_t room) {
      std::memcpy(head, &room, sizeof room);
      std::memcpy(head + 4, &bytes, sizeof bytes);
    }
    void Insert(int32_t at, uint8_t print);
    void Erase(int32_t at);
    // No bytes (the heap's given back).
    void Drop();
  };
  static_assert(sizeof(Slot) == 128, "a slot is two lines");
  // The hash at a wide bucket count, the print made from it, and the bucket it gives where the
  // hash is a remainder of one value (as the usual hashes are at power-of-two counts).
  uint32_t Wide(const void* key) const { return hash_(key, static_cast<int32_t>(kWideBuckets)); }
  // Hashes such as the numeric one keep the key's low bits, which the bucket index takes: the
  // byte comes from the wide hash mixed, so that it differs between keys of one bucket.
  static uint8_t PrintOf(uint32_t wide) { return static_cast<uint8_t>((wide * 0x9E3779B1u) >> 24); }
  uint8_t Print(const void* key) const { return PrintOf(Wide(key)); }
  uint32_t Derive(uint32_t wide) const {
    return bucketMask_ ? wide & bucketMask_ : wide % static_cast<uint32_t>(bucketCount_);
  }
  // Keeps look-ups on the wide hash only while the key's bucket is the one it derives.
  void CheckDerived(uint32_t bucket, uint32_t wide) {
    if (Derive(wide) != bucket) derived_ = false;
  }
  // Whether the map's search gives the first match in entry order, as a walk over the prints
  // does (so that the prints may serve in its place).
  inline bool PrintsServe() const;
  // The bucket's prints, made again from its entries when their number is not the bucket's
  // (after a sort, or a stack changed behind the map's back).
  inline Slot& PrintsOf(uint32_t bucket);
  [[gnu::noinline]] void Reprint(uint32_t bucket);
  // A made bucket's slot.
  Slot& SlotOf(uint32_t bucket) const { return place_ ? slots_[place_[bucket] - 1u] : slots_[bucket]; }
  // The entry Find gives for the key, or null; its bucket through the pointer.
  [[gnu::always_inline]] inline char* FindKey(const void* key, uint32_t* bucketOut);
  // The same in a made bucket with the key's print known.
  [[gnu::always_inline]] inline char* FindPrinted(uint32_t bucket, const void* key, uint8_t print);
  inline RoomStack* MakeBucket(uint32_t bucket);
  // Every made slot, in no particular order.
  template <typename F>
  void ForEachMade(F each) {
    if (place_) {
      for (int32_t i = 0; i < slotsMade_; ++i) each(slots_[i]);
      return;
    }
    for (int32_t i = 0; i < bucketCount_; ++i)
      if (made_[i]) each(slots_[i]);
  }

  void* slotBlock_;
  Slot* slots_;
  uint8_t* made_;
  uint16_t* place_ = nullptr;
  int32_t slotsMade_ = 0;
  int32_t bucketCount_;
  int32_t bucketGrowth_;
  HashFunction hash_;
  // The count less one at a power of two, else 0.
  uint32_t bucketMask_;
  bool identityKeys_;
  // Buckets expected past their first line's bytes, or entries on the second line: that line is
  // fetched with the first.
  bool wideBuckets_;
  SlotAllocator allocator_;
  bool printsServe_;
  // Every entry's key gives the same bucket from the wide hash as from the hash at the count:
  // a key's bucket is then found with the one call that gives its print. Not after a bucket's
  // stack was handed out for writing, as the map no longer knows what keys it holds.
  bool derived_;
  bool stackHandedOut_ = false;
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

struct ORV_API Hashing {
  // ((k AND 0x3FFFFFFC) >> 2) * 17 modulo the bucket count, in unsigned 32-bit arithmetic.
  static uint32_t HashNumber(const void* key, int32_t buckets);
};

}  // namespace orvane
