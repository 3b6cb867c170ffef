// Integer sequences interned persistently. Stored, the last element carries bit 31.
#pragma once

#include "ovkit/api.h"
#include "ovkit/atomcache.h"

namespace orvane {

class IntSeqIterator {
 public:
  virtual ~IntSeqIterator() = default;
  virtual bool Next(int32_t* element) = 0;
  virtual bool HasMore() = 0;
};

class AbstractIntSeqCache {
 public:
  virtual ~AbstractIntSeqCache() = default;
  virtual void Clear() = 0;
  // The caller's array must be writable: bit 31 of its last element is set for the call.
  virtual char* Map(int32_t* elements, int32_t n) = 0;
  virtual char* Lookup(int32_t* elements, int32_t n) = 0;
  virtual IntSeqIterator* CreateIterator(const char* slot) = 0;
};

class ORV_API IntSeqCache : public AtomCache, public AbstractIntSeqCache {
 public:
  static constexpr const char* kTag = "ISC";
  static constexpr int kVersion = 0;

  IntSeqCache(LRUCache* lru, int32_t pageSize, OSFile* file, int32_t slotSize, NewSlotCallback callback,
              LRUCache* btreeLru, BackingStore* btreeStore, ChangeNotifier* notifier);
  IntSeqCache(LRUCache* lru, OSFile* file, NewSlotCallback callback, LRUCache* btreeLru, OSFile* btreeFile,
              ChangeNotifier* notifier);

  void Clear() override;
  char* Map(int32_t* elements, int32_t n) override;
  char* Lookup(int32_t* elements, int32_t n) override;
  IntSeqIterator* CreateIterator(const char* slot) override;
  void SaveIn(int restart) override;

 protected:
  void ReadSequences();
};

class ORV_API FastIntSeqCache : public AbstractIntSeqCache, public BTreeMemory {
 public:
  static constexpr const char* kTag = "FIS";
  static constexpr int kVersion = 1;

  FastIntSeqCache(LRUCache* lru, int32_t pageSize, OSFile* file, int32_t slotSize, NewSlotCallback callback,
                  LRUCache* btreeLru, BackingStore* btreeStore, ChangeNotifier* notifier);
  FastIntSeqCache(LRUCache* lru, OSFile* file, NewSlotCallback callback, LRUCache* btreeLru,
                  OSFile* btreeFile, ChangeNotifier* notifier);
  ~FastIntSeqCache() override;

  void Clear() override;
  char* Map(int32_t* elements, int32_t n) override;
  char* Lookup(int32_t* elements, int32_t n) override;
  IntSeqIterator* CreateIterator(const char* slot) override;
  virtual MapCursor* CreateCursor();
  // The main map's search for a slot's key (tail reference or inline tail, then the first
  // element). A key whose first element carries bit 31 names a pair: with a pairs map it is
  // looked up there, without that bit.
  char* Find(const void* key, int forWrite = 0);
  void SaveIn(int restart) override;
  uint32_t VersionKey() const override;
  BTreeMap* Pairs() const { return pairs_; }

 protected:
  void ReadSequences();
  friend class FastIntSeqCache_Cursor;

  int32_t writable_;
  NewSlotCallback newSlot_;
  int32_t gapSize_ = 0;
  int32_t gapAddress_ = 0;
  BTreeMap* pairs_ = nullptr;  // sequences of exactly two elements
};

// Iterators and cursors hold a pin on the page they read; they come from class-wide pools.
class ORV_API IntSeq_Iterator : public IntSeqIterator {
 public:
  IntSeq_Iterator(MemoryCache* memory, int32_t address);
  ~IntSeq_Iterator() override;
  bool Next(int32_t* element) override;
  bool HasMore() override;
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

 private:
  LRUPin pin_;
  const int32_t* element_ = nullptr;
  bool more_ = false;
  int32_t left_ = 0;  // words up to the end of the page
};

class FastIntSeq_Iterator : public IntSeqIterator {
 public:
  FastIntSeq_Iterator(MemoryCache* memory, const char* slot);
  ~FastIntSeq_Iterator() override;
  bool Next(int32_t* element) override;
  bool HasMore() override;
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

 private:
  LRUPin pin_;
  const int32_t* element_ = nullptr;
  int32_t first_ = 0;
  int32_t second_ = 0;
  int32_t state_ = 0;
  int32_t left_ = 0;
};

class FastIntSeqCache_Cursor : public MapCursor {
 public:
  FastIntSeqCache_Cursor(FastIntSeqCache* cache, BTreeMap* pairs);
  ~FastIntSeqCache_Cursor() override;
  int Next(char** slot) override;
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

 private:
  FastIntSeqCache* cache_ = nullptr;
  BTreeMap_Iterator* cursor_ = nullptr;
  int32_t pairsFirst_ = 0;
};

}  // namespace orvane
