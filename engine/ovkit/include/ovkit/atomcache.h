// Texts interned persistently: the B-tree memory (a memory cache holding keys with a B-tree
// over them) and the atom cache built on it.
#pragma once

#include <memory>

#include "ovkit/api.h"
#include "ovkit/atoms.h"
#include "ovkit/btreemap.h"
#include "ovkit/storecache.h"

namespace orvane {

class ORV_API BTreeMemory : public MemoryCache {
 public:
  static constexpr const char* kTag = "BTM";
  static constexpr int kVersion = 0;

  BTreeMemory(int32_t keySize, int32_t valueSize, KeyAccessor keyOf, Comparison compare, LRUCache* lru,
              int32_t pageSize, OSFile* file, LRUCache* btreeLru, BackingStore* btreeStore,
              ChangeNotifier* notifier);
  BTreeMemory(KeyAccessor keyOf, Comparison compare, LRUCache* lru, OSFile* file, LRUCache* btreeLru,
              OSFile* btreeFile, ChangeNotifier* notifier);
  ~BTreeMemory() override;

  void SaveIn(int restart) override;
  uint32_t VersionKey() const override;
  void Clear() override;

  BTreeMap& Map() { return map_; }

 protected:
  void ReadMemory();
  // Stores a key of the given bytes (at most a page) in the memory part, in the largest
  // abandoned page tail when it fits; its address.
  int32_t StoreKey(const void* bytes, int32_t length, int32_t* gapSize, int32_t* gapAddress);

  // Holds a B-tree store opened here until the map part owns it.
  std::unique_ptr<BackingStore> openedMapStore_;
  BTreeMap map_;
};

// Slot: key reference (the key text's address in the memory part; -1 in a search key), then
// the value.
struct AtomSeenTexts;

class ORV_API AtomCache : public AtomMapping, public BTreeMemory {
 public:
  static constexpr const char* kTag = "ATM";
  static constexpr int kVersion = 0;

  AtomCache(LRUCache* lru, int32_t pageSize, OSFile* file, int32_t slotSize, NewSlotCallback callback,
            LRUCache* btreeLru, BackingStore* btreeStore, ChangeNotifier* notifier);
  AtomCache(LRUCache* lru, OSFile* file, NewSlotCallback callback, LRUCache* btreeLru, OSFile* btreeFile,
            ChangeNotifier* notifier);

  // AtomMapping
  void Clear() override;
  char* Lookup(const char* key, int32_t length) override;
  char* Map(const char* key, int32_t length) override;
  const char* KeyOf(const char* slot) override;
  const char* KeyOfReference(int32_t reference) override;
  char* FindByReference(int32_t reference) override;
  virtual char* FindByReference(int32_t reference, int forWrite);
  MapCursor* CreateCursor() override;

  void SaveIn(int restart) override;
  uint32_t VersionKey() const override;

 protected:
  void ReadAtoms();
  // Finds or makes the slot of the key bytes; the search state must be set by the caller.
  char* Intern(const void* key, int32_t bytes);

  int32_t gapSize_ = 0;
  int32_t gapAddress_ = 0;

 private:
  static void FreeSeen(AtomSeenTexts* seen);
  // The texts of slots the searches compared with, once the cache has been searched often.
  AtomSeenTexts* Seen();
  int32_t searches_ = 0;
  std::unique_ptr<AtomSeenTexts, void (*)(AtomSeenTexts*)> seen_{nullptr, &FreeSeen};
};

}  // namespace orvane
