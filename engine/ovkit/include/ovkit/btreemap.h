// The B-tree map: sorted, unique keys and values in pages of a backing store, read through
// cursors.
#pragma once

#include <cstdint>

#include "ovkit/api.h"
#include "ovkit/mapping.h"
#include "ovkit/storecache.h"

namespace orvane {

class ORV_API BTreeMap : public StoreCache, public Mapping {
 public:
  static constexpr const char* kTag = "BTR";
  static constexpr int kVersion = 0;

  BTreeMap(LRUCache* lru, BackingStore* store, int32_t keySize, int32_t valueSize, KeyAccessor keyOf,
           Comparison compare, ChangeNotifier* notifier);
  BTreeMap(LRUCache* lru, OSFile* file, KeyAccessor keyOf, Comparison compare, ChangeNotifier* notifier);
  BTreeMap(LRUCache* lru, BackingStore* store, KeyAccessor keyOf, Comparison compare,
           ChangeNotifier* notifier);
  ~BTreeMap() override;

  void SaveIn(int restart) override;
  virtual uint32_t VersionKey() const;
  virtual char* InsertInLeaf(CacheEntry* leaf, int32_t* childCount, const void* record, char* position);
  virtual int FindInLeaf(const char* childReference, char* leafData, const void* key, char** position);
  virtual int FindInNode(char* nodeData, char* rangeEnd, int32_t slotCount, int32_t slotSize,
                         const void* key, char** position);

  // Mapping operations; Remove, RemoveByKey, Unmap and GetNthSlot raise InvalidMethod.
  void Clear() override;
  MapCursor* NewCursor(const void* key, MatchPredicate predicate, const void* context,
                       int forWrite = 0) override;
  char* Find(const void* key, int forWrite = 0) override;
  int MapSlot(const void* record, int32_t mode, char** entryOut) override;
  int Remove(const void* item, void* valueOut) override;
  int RemoveByKey(const void* key, void* valueOut, void* keyOut) override;
  void Unmap(char* entry, void* valueOut) override;
  char* GetNthSlot(int32_t index) override;

  int32_t RootPage() const { return rootPage_; }
  int32_t RootCount() const { return rootCount_; }
  int32_t Height() const { return height_; }
  // Slots of an internal node and elements of a leaf that fit in a page.
  int32_t NodeCapacity() const { return PageSize() / (keySize_ + 8); }
  int32_t LeafCapacity() const { return PageSize() / entrySize_; }
  // The root and the levels below it that the cursors can walk.
  static constexpr int32_t kMaxHeight = 16;

  // compare(key, keyOf(slot)) in one call, for a map whose slots refer to keys stored
  // elsewhere: the searches use it while the map keeps that key accessor and comparison.
  using SlotComparison = int (*)(const void* key, const void* slot);
  void SetSlotComparison(KeyAccessor keyOf, Comparison compare, SlotComparison both) {
    slotKeyOf_ = keyOf;
    slotCompare_ = compare;
    compareSlot_ = both;
  }

 protected:
  friend class BTreeMap_Iterator;
  // A node on the way down: its page (the root's for level 0), its slot count, the slot taken.
  struct Step {
    int32_t page;
    int32_t count;
    int32_t index;
  };

  void Read();
  void CheckSizes();
  void Initialize();
  int32_t NewPageAddress();
  CacheEntry* NewNode(int32_t* page);
  char* Node(int32_t page, int forWrite);
  // The page's bytes [from, to) are about to change.
  char* ChangeNode(int32_t page, int64_t from, int64_t to);
  // Sets the child count in the slot that parent (the node at level) chose.
  void SetSlotCount(const Step& parent, int32_t level, int32_t count);
  // The child a slot refers to, checked against the store and the node capacities.
  void ChildOf(const char* slot, bool leaf, int32_t* page, int32_t* count) const;
  // Walks to the leaf of the key (or the first leaf); path gets height steps. forWrite: the leaf
  // is changed (Change), or with kOwnLeaf kept in its entry (Own).
  static constexpr int kOwnLeaf = 2;
  char* Descend(const void* key, Step* path, int32_t* leafPage, int32_t* leafCount, int forWrite, LRUPin* leafPin);
  // The search of a pinned leaf of n elements; the pin goes when a comparison throws.
  int SearchLeaf(char* leaf, int32_t n, const void* key, char** at, LRUPin* pin);
  // Puts slot before the slot path[level].index of the node at that level, splitting upwards.
  void InsertSlot(Step* path, int32_t level, const char* slot);
  void SetChildCount(Step* path, int32_t level, int32_t count);

  int32_t rootPage_ = 0;
  int32_t rootCount_ = 0;
  int32_t height_ = 0;
  char* root_ = nullptr;  // the root node, one page, for the map's whole life
  // Where the file ended when a map was opened for reading only: every page it names lies below
  // (a file cut short is refused, not read as zeros); no limit for a store that is written.
  int32_t fileEnd_ = INT32_MAX;
  KeyAccessor slotKeyOf_ = nullptr;
  Comparison slotCompare_ = nullptr;
  SlotComparison compareSlot_ = nullptr;
};

class BTreeMap_Iterator : public MapCursor {
 public:
  BTreeMap_Iterator(BTreeMap* map, const void* key, MatchPredicate predicate, const void* context,
                    int forWrite);
  ~BTreeMap_Iterator() override;
  int Next(char** entry) override;
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

  struct Level {
    int32_t page;
    int32_t count;
    int32_t index;
  };

 private:
  BTreeMap* map_;
  const void* key_;
  MatchPredicate predicate_;
  const void* context_;
  int32_t forWrite_;
  char* rootSlot_ = nullptr;
  int32_t rootIndex_ = 0;
  Level path_[16] = {};
  char* current_ = nullptr;
  int32_t index_ = 0;
  int32_t leafCount_ = 0;
  LRUPin pin_;
  // A sound tree has no more leaves than the store has pages.
  int32_t leavesLeft_ = 0;

  void FetchLeaf(int32_t page, int32_t count);
  bool NextLeaf();
};

}  // namespace orvane
