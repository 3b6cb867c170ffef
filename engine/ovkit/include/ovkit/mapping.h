// In-memory associative containers of fixed-size entries: a key of keySize bytes followed by
// a value. Keys are compared through a comparison applied to what the key accessor makes of
// the key bytes. Operations named "key" take what the accessor gives (a search key); those
// named "item" or Add/MapSlot take key bytes and apply the accessor themselves.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "ovkit/api.h"
#include "ovkit/base.h"
#include "ovkit/memory.h"

namespace orvane {

class BackingStore;
class StackMap;

class MapCursor {
 public:
  virtual ~MapCursor() = default;
  virtual int Next(char** entry) = 0;
};

class ORV_API Mapping {
 public:
  Mapping(int32_t keySize, int32_t valueSize, KeyAccessor keyOf, Comparison compare, int sorted,
          int unique);
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  virtual ~Mapping();

  virtual void Clear();
  // 1 when the key was present.
  virtual int Add(const void* key, const void* value);
  virtual int Remove(const void* item, void* valueOut);
  virtual int RemoveByKey(const void* key, void* valueOut, void* keyOut) = 0;
  virtual int LookupItem(const void* item, void* valueOut);
  virtual int Lookup(const void* key, void* valueOut, void* keyOut);
  // Found: the value (and with copyKeyBack the key) is copied out; else a new entry.
  virtual int FindOrAdd(void* key, void* value, int copyKeyBack);
  virtual char* GetAt(int32_t index, void* keyOut, void* valueOut);
  virtual char* GetLast(void* keyOut, void* valueOut);
  virtual int PopLast(void* keyOut, void* valueOut);
  virtual void Reinitialize(KeyAccessor keyOf, Comparison compare, int sorted, int unique);
  virtual MapCursor* NewCursor(const void* key, MatchPredicate predicate, const void* argument,
                               int unused = 0) = 0;
  virtual void TakeFlags(int* sortedOut, int* uniqueOut);
  virtual void SetFlags(int sorted, int unique);
  virtual int Add(const void* key, const void* value, char** entryOut);
  virtual void Unmap(char* entry, void* valueOut) = 0;
  virtual char* Find(const void* key, int flag = 0) = 0;
  virtual int FindOrAdd(void* key, void* value, char** entryOut);
  virtual char* GetNthSlot(int32_t index) = 0;
  // The one path by which entries are found or made: found -> 1 with the entry; not found ->
  // 0 with a new, uninitialised entry.
  virtual int MapSlot(const void* key, int32_t mode, char** entryOut);

  int32_t KeySize() const { return keySize_; }
  int32_t ValueSize() const { return entrySize_ - keySize_; }
  int32_t EntrySize() const { return entrySize_; }
  int32_t Count() const { return count_; }
  int IsSorted() const { return sorted_; }
  int IsUnique() const { return unique_; }
  KeyAccessor KeyOf() const { return keyOf_; }
  Comparison Compare() const { return compare_; }
  char* ValueOf(char* entry) const { return entry + keySize_; }

 protected:
  void CopyOut(const char* entry, void* keyOut, void* valueOut) const;

  int32_t keySize_;
  int32_t entrySize_;
  int32_t count_ = 0;
  KeyAccessor keyOf_;
  Comparison compare_;
  int32_t sorted_;
  int32_t unique_;
};

// Iteration over the entries of a stack map that match a key or a predicate.
struct ORV_API MapSlot {
  enum State : int32_t { kForward = 0, kBackward = 1, kPositioned = 2, kFinished = 3 };

  void Start(StackMap* map, MemoryStack* stack, const void* key, MatchPredicate predicate,
             const void* argument);
  int Next(StackMap* map, MemoryStack* stack, char** entry);

  int32_t state = kFinished;
  const void* key = nullptr;
  MatchPredicate predicate = nullptr;
  const void* argument = nullptr;
  int32_t offset = 0;

 private:
  bool Matches(StackMap* map, char* entry) const;
};

class ORV_API StackMap : public Mapping {
 public:
  // A null search takes the binary search for a sorted map, the forward linear one otherwise.
  StackMap(int32_t keySize, int32_t valueSize, KeyAccessor keyOf, Comparison compare, int sorted,
           int unique, SlotSearch search = nullptr);

  using Mapping::Add;
  using Mapping::FindOrAdd;
  int RemoveByKey(const void* key, void* valueOut, void* keyOut) override;
  void Reinitialize(KeyAccessor keyOf, Comparison compare, int sorted, int unique) override;
  void TakeFlags(int* sortedOut, int* uniqueOut) override;
  void SetFlags(int sorted, int unique) override;
  void Unmap(char* entry, void* valueOut) override;
  char* Find(const void* key, int flag = 0) override;
  int MapSlot(const void* key, int32_t mode, char** entryOut) override;
  virtual char* SetAt(int32_t index, const void* key, const void* value);
  // The stack that holds the key's entry (made when writing); null when there is none.
  virtual MemoryStack* EntryStack(const void* key, int forWriting) = 0;

  SlotSearch Search() const { return search_; }
  // Runs the map's search over a stack's entries.
  int SearchIn(MemoryStack* stack, const void* key, int32_t mode, char** out) const;

 protected:
  int Locate(const void* key, int32_t mode, char** entryOut, MemoryStack** stackOut);
  int32_t FindMode() const { return unique_ ? 2 : 1; }

  SlotSearch search_;
};

// Entries back to back on one memory stack, sorted (binary search) or in insertion order.
class ORV_API LinStkMap : public StackMap {
 public:
  static constexpr const char* kTag = "LSM";
  static constexpr int kVersion = 0;

  LinStkMap(int32_t keySize, int32_t valueSize, KeyAccessor keyOf, Comparison compare, int sorted,
            int unique, SlotSearch search, int32_t initialBytes, int32_t incrementBytes,
            Allocator* allocator = SystemAllocator::Instance());

  using StackMap::Locate;
  void Clear() override;
  int PopLast(void* keyOut, void* valueOut) override;
  void Reinitialize(KeyAccessor keyOf, Comparison compare, int sorted, int unique) override;
  MapCursor* NewCursor(const void* key, MatchPredicate predicate, const void* argument,
                       int unused = 0) override;
  char* GetNthSlot(int32_t index) override;
  MemoryStack* EntryStack(const void* key, int forWriting) override;
  // A sorted map's look-ups search without the calls through the table and without a branch
  // on each comparison.
  char* Find(const void* key, int flag = 0) override;
  int Lookup(const void* key, void* valueOut, void* keyOut) override;
  virtual uint32_t VersionKey() const;
  virtual char* IndexOf(const void* key, int32_t* indexOut);
  virtual int32_t InsertAt(int32_t index, const void* key, const void* value);
  virtual int RemoveAt(int32_t index, void* keyOut, void* valueOut);
  virtual void SaveIn(BackingStore& store);
  virtual void ReadFrom(BackingStore& store);
  virtual int Locate(const void* key, char** entryOut);

  MemoryStack& Entries() { return entries_; }

 private:
  MemoryStack entries_;
};

// Cursor of a LinStkMap; cursors are recycled through a free list of their class.
class LinStkMapCursor : public MapCursor {
 public:
  LinStkMapCursor(LinStkMap* map, const void* key, MatchPredicate predicate, const void* argument);
  int Next(char** entry) override;
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

 private:
  LinStkMap* map_;
  MapSlot slot_;
};

class ChunkMap : public Mapping {
 public:
  ChunkMap(int32_t keySize, int32_t valueSize, KeyAccessor keyOf, Comparison compare, int unique);

  int RemoveByKey(const void* key, void* valueOut, void* keyOut) override;
  void Unmap(char* entry, void* valueOut) override;
  char* Find(const void* key, int flag = 0) override;
  // The bucket that holds the key (made when missing).
  virtual MemChunk* BucketOf(const void* key) = 0;
  // The key's bucket when it exists: look-ups and removals make none.
  virtual MemChunk* ExistingBucketOf(const void* key) { return BucketOf(key); }
  // With search set and the key present: its entry, 1; otherwise a new unit, counted, 0.
  virtual int Locate(const void* key, int search, char** entryOut, MemChunk** bucketOut);
};

// Entries spread over hash buckets; entries never move. Each bucket is a chunk allocator of
// fixed units that point at its entries, in the order its units were given (the order a cursor
// walks); the entries themselves come from one store, in the order they were added, so that
// look-ups in that order read memory in sequence.
class ORV_API HshChkMap final : public ChunkMap {
 public:
  // Inline, so that the accessor is compared with the caller's own copy of IdentityAccessor
  // (each library has one): look-ups then read the keys in place without the call.
  HshChkMap(int32_t keySize, int32_t valueSize, KeyAccessor keyOf, Comparison compare, int unique,
            int32_t buckets, HashFunction hash)
      : HshChkMap(keySize, valueSize, keyOf, compare, unique, buckets, hash, keyOf == &IdentityAccessor) {}
  HshChkMap(int32_t keySize, int32_t valueSize, KeyAccessor keyOf, Comparison compare, int unique,
            int32_t buckets, HashFunction hash, bool identityKeys);
  ~HshChkMap() override;

  using Mapping::Add;
  using Mapping::FindOrAdd;
  void Clear() override;
  MapCursor* NewCursor(const void* key, MatchPredicate predicate, const void* argument,
                       int unused = 0) override;
  char* GetNthSlot(int32_t index) override;
  int MapSlot(const void* key, int32_t mode, char** entryOut) override;
  char* Find(const void* key, int flag = 0) override;
  // The search and the copy in one frame, without the calls through the base class.
  int Lookup(const void* key, void* valueOut, void* keyOut) override;
  // The bucket's units hold pointers to entries (see the class comment).
  MemChunk* BucketOf(const void* key) override;
  MemChunk* ExistingBucketOf(const void* key) override;
  int Locate(const void* key, int search, char** entryOut, MemChunk** bucketOut) override;

  int RemoveByKey(const void* key, void* valueOut, void* keyOut) override;
  void Unmap(char* entry, void* valueOut) override;
  void Reinitialize(KeyAccessor keyOf, Comparison compare, int sorted, int unique) override;
  void TakeFlags(int* sortedOut, int* uniqueOut) override;
  void SetFlags(int sorted, int unique) override;

  int32_t BucketCount() const { return bucketCount_; }
  MemChunk* Bucket(int32_t i) const { return slots_[i].bucket; }
  HashFunction Hash() const { return hash_; }
  // Whether look-ups go through the entry index (see Index).
  bool Indexed() const { return index_ != nullptr; }
  // The entry a bucket unit points at.
  static char* EntryAt(const char* unit) {
    char* entry;
    std::memcpy(&entry, unit, sizeof entry);
    return entry;
  }

 private:
  // Once a unique map holds more than kIndexAfter entries per bucket, an open-addressed index of
  // its entries, found by the map's hash at a wide bucket count, spares the walk over a bucket's
  // units. Entries stay where they are, so cursors and the order they give are unchanged.
  static constexpr int32_t kIndexAfter = 2;
  // A table of more buckets than this many entries would fill (sized for the worst case) is
  // indexed from its first entry: a walk there reads a bucket slot and its chunk far apart for
  // each look-up.
  static constexpr int32_t kIndexAlways = 1024;
  // A slot: the entry's number in the store (see EntryAt) in the low 24 bits, 8 bits of a second
  // hash of its key above (0: free). A probe reads the entry only when those bits match, and a
  // line holds sixteen slots. An entry numbered past 24 bits leaves the map without an index
  // for good.
  using IndexSlot = uint32_t;
  static constexpr int kTagShift = 24;
  static constexpr uint32_t kNumberMask = (1u << kTagShift) - 1;
  IndexSlot* index_ = nullptr;
  uint32_t indexMask_ = 0;
  int32_t indexed_ = 0;
  bool unindexable_ = false;

  // Used only where they are defined (inline, so that a look-up makes no call of its own).
  inline uint32_t Wide(const void* key) const;
  inline uint32_t Home(uint32_t wide) const;
  static uint32_t Tag(uint32_t wide) { return (wide * 0x85EBCA77u) >> kTagShift; }
  char* EntryOf(IndexSlot s) const { return EntryNumbered(s & kNumberMask); }
  // The key of an entry (or an item), without the accessor's call for keys in place.
  const void* KeyIn(const void* entry) const { return identityKeys_ ? entry : keyOf_(entry); }
  inline char* IndexFind(const void* key, uint32_t wide) const;
  inline char* FindEntry(const void* key);
  // False when the entry cannot be indexed (the index is then gone).
  bool IndexAdd(uint32_t wide, uint32_t number);
  void GrowIndex();
  void IndexRemove(uint32_t wide, char* entry);
  void BuildIndex();
  void DropIndex();

  // A bucket's allocator and, once it has one, its first chunk side by side, so that a walk
  // finds both on one line (an allocator keeps its chunks until it goes).
  struct Slot {
    MemChunk* bucket;
    MemChunk::Chunk* first;
  };
  // The unit of the bucket that points at the first entry the test accepts, or null.
  template <class Test>
  char* UnitWhere(uint32_t bucket, Test test);
  // A new entry (and its number) and the bucket's unit pointing at it, counted; and both given
  // back.
  char* AddEntry(uint32_t bucket, uint32_t* number);
  // Buckets' allocators are made in blocks, in place of one allocation each (a sparse table
  // makes one for nearly every entry); they go with the map.
  static constexpr int32_t kBucketBlock = 256;
  MemChunk* NewBucket();
  std::vector<char*> bucketBlocks_;
  int32_t bucketBlockSize_ = 0;
  int32_t bucketsLeft_ = 0;
  void DropEntry(uint32_t bucket, char* unit, char* entry);
  Slot* slots_;
  int32_t bucketCount_;
  int32_t bucketChunkSize_;
  HashFunction hash_;
  bool identityKeys_;

  // The entry store: blocks that double in size (to a limit) and never move, handed out in
  // order; entries given back are taken again first. Entries are numbered from 16 on, block b
  // holding the numbers from BlockStart(b), so that a number finds its block with a count of
  // its bits.
  static constexpr int32_t kFirstBlock = 16;
  static constexpr int32_t kLargestBlock = 1 << 16;
  static constexpr int32_t kDoublings = 12;  // the block that first reaches the largest size
  static uint32_t BlockStart(int32_t b) {
    return b <= kDoublings ? static_cast<uint32_t>(kFirstBlock) << b
                           : static_cast<uint32_t>(b - kDoublings + 1) * static_cast<uint32_t>(kLargestBlock);
  }
  static int32_t BlockUnits(int32_t b) { return b >= kDoublings ? kLargestBlock : kFirstBlock << b; }
  char* EntryNumbered(uint32_t n) const {
    int32_t b;
    uint32_t offset;
    if (n < 2u * kLargestBlock) {
      b = 31 - __builtin_clz(n) - 4;
      offset = n - (static_cast<uint32_t>(kFirstBlock) << b);
    } else {
      b = static_cast<int32_t>(n / kLargestBlock) + kDoublings - 1;
      offset = n % kLargestBlock;
    }
    return blocks_[static_cast<size_t>(b)] + static_cast<size_t>(offset) * static_cast<size_t>(entryStride_);
  }
  uint32_t NumberOf(const char* entry) const;
  // A new block of the bytes at the end of the list (given back if the list cannot take it).
  static void NewBlock(std::vector<char*>& blocks, size_t bytes);
  char* NewEntry(uint32_t* number);
  void FreeEntry(char* entry);
  std::vector<char*> blocks_;
  int32_t entryStride_;
  int32_t block_ = -1;
  uint32_t nextNumber_ = 0;
  uint32_t blockEnd_ = 0;
  uint32_t freeEntries_ = 0;  // the number of the last entry given back (0: none)

  uint32_t BucketIndex(const void* key) const {
    uint32_t index = hash_(key, bucketCount_);
    return index < static_cast<uint32_t>(bucketCount_) ? index : index % static_cast<uint32_t>(bucketCount_);
  }
};

}  // namespace orvane
