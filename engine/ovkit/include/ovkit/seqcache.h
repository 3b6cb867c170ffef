// The sequence cache: variable-length sequences of fixed-size elements in size classes, with
// free runs and free pages.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ovkit/api.h"
#include "ovkit/storecache.h"

namespace orvane {

class ORV_API SequenceCache : public ElementCache {
 public:
  static constexpr const char* kTag = "SEQ";
  static constexpr int kVersion = 0;

  SequenceCache(LRUCache* lru, int32_t pageSize, OSFile* file, int32_t eltSize, int32_t align,
                ChangeNotifier* notifier);
  SequenceCache(LRUCache* lru, OSFile* file, ChangeNotifier* notifier);
  ~SequenceCache() override;

  void SaveIn(int restart) override;
  uint32_t VersionKey() const override;
  void Clear() override;

  virtual char* ExtendSequence(int32_t* address, int32_t length, int32_t added, int32_t* newLength);
  virtual char* AppendToSequence(int32_t* address, int32_t newLength, char** pointer);
  virtual void FreeSequence(int32_t length, int32_t address, char* pointer);
  virtual void AllocateSequence(int32_t n, int32_t* address, char** pointer, int32_t filled);
  virtual int32_t RemoveRange(const void* low, const void* high, KeyAccessor keyOf, Comparison compare,
                              int32_t* address, int32_t* length, int32_t* inlineValue);
  // As RemoveRange for each of `ranges` word ranges [lows[i], highs[i]), sorted and disjoint in
  // the cache's word order (keys are words): a list of one block is walked once for them all.
  int32_t RemoveWordRanges(const uint32_t* lows, const uint32_t* highs, int32_t ranges, KeyAccessor keyOf,
                           Comparison compare, int32_t* address, int32_t* length, int32_t* inlineValue);
  virtual char* FindInSequence(const void* key, KeyAccessor keyOf, Comparison compare, int32_t address,
                               int32_t length, int forWrite);
  virtual ElementIterator* CreateSequenceIterator(int32_t address, int32_t length, int forWrite);

  struct FreeRun {
    int32_t size;
    int32_t address;
  };

  // The elements a block made for n elements holds (a whole page: maxSeqElts).
  int32_t CapacityClass(int32_t n) const;
  int32_t HeaderElements() const { return hdrElts_; }
  int32_t MaxSequenceElements() const { return maxSeqElts_; }
  int32_t LengthBits() const { return lenBits_; }
  int32_t Align() const { return align_; }
  // The free space as it is saved: the 32 largest runs in the table, the rest chained behind
  // the overflow head.
  int32_t FreeRunCount() const {
    PublishRuns();
    return freeCount_;
  }
  const FreeRun& FreeRunAt(int32_t i) const {
    PublishRuns();
    return freeRuns_[i];
  }
  const FreeRun& OverflowHead() const {
    PublishRuns();
    return overflowHead_;
  }
  // Every free run, neighbours joined, by address.
  std::vector<FreeRun> FreeRuns();
  int32_t FirstFreePage() const { return firstFreePage_; }
  // Removals from lists longer than a page find their elements through an index kept per list
  // (off: every removal walks the whole list; the outcome is the same).
  void SetRemovalIndexing(bool on);
  // Tells removals that the comparison they are given orders elements as their first four bytes
  // masked with `mask`, unsigned, and that a key is such a word: they then compare words directly
  // instead of calling it per element (0: through the comparison; the outcome is the same).
  void SetWordOrder(uint32_t mask) { wordOrderMask_ = mask; }

 protected:
  friend class SequenceCache_Iterator;
  void ReadSequences();
  void Derive();
  int32_t AllocRun(int32_t n);
  void AddFreeRun(int32_t n, int32_t address);
  // The free runs live in memory once the first change needs them (read from the table and the
  // chain), so that a freed run joins the free runs either side of it.
  void LoadRuns();
  void TakeRun(std::map<int32_t, int32_t>::iterator at);
  void PutRun(int32_t address, int32_t size);
  void PublishRuns() const;
  void ChainRuns();
  int32_t NewSequencePage();
  void FreeWholePage(int32_t pageAddress);
  bool ListBlocks(int32_t address, int32_t length, std::vector<int32_t>* blocks, int32_t* used);
  void DropEmptiedLastBlock(std::vector<int32_t>& blocks, int32_t* lastIndex, int32_t* lastUsed, int32_t* lastCap);
  char* Element(int32_t address, int forWrite);
  // COUNT elements from ADDRESS where the store's mapping holds them, or null: a page handed
  // out in place stays where it is while the store lives.
  char* MappedRun(int32_t address, int32_t count);
  void Header(int32_t dataAddress, int32_t* link, int32_t* index, int32_t* used);
  void SetHeader(int32_t dataAddress, int32_t link, int32_t index, int32_t used);
  int32_t NewBlock(int32_t n, int32_t link, int32_t index, int32_t used);
  void FreeLastBlock(int32_t dataAddress, int32_t beyond);
  // With `ranges` > 0 (a cache ordered by words) the words of lows/highs stand for low/high.
  int32_t RemoveInBlock(const void* low, const void* high, KeyAccessor keyOf, Comparison compare,
                        int32_t* address, int32_t* length, int32_t* inlineValue, bool pageBlock,
                        const uint32_t* lows = nullptr, const uint32_t* highs = nullptr, int32_t ranges = 0);
  // A list of several blocks as removals see it: element i lives at blocks[i / M] + (i % M) * E,
  // every block but the last full. `keys` copies the elements by number; `order` holds the element
  // numbers sorted by key, -1 where an element was removed.
  struct RemovalIndex {
    std::vector<int32_t> blocks;
    int32_t used = 0;  // elements in the last block
    std::vector<char> keys;
    std::vector<int32_t> order;
    std::vector<char> sorted;  // the keys in `order`'s order, kept when an element goes
  };
  std::unique_ptr<RemovalIndex> BuildIndex(int32_t address, int32_t length, KeyAccessor keyOf, Comparison compare);
  int32_t RemoveIndexed(std::unique_ptr<RemovalIndex> index, const void* low, const void* high, KeyAccessor keyOf,
                        Comparison compare, int32_t* address, int32_t* length, int32_t* inlineValue);
  std::unique_ptr<RemovalIndex> TakeIndex(int32_t address);
  // RemoveWordRanges of several ranges over a list of several blocks without a kept index: one
  // scan finds every element of any range, and the ranges are then taken one by one as
  // RemoveRange takes them, with the same outcome. Stops where the list comes down to one block;
  // *done is the ranges taken (0: not this way).
  int32_t RemoveScanned(const uint32_t* lows, const uint32_t* highs, int32_t ranges, KeyAccessor keyOf,
                        Comparison compare, int32_t* address, int32_t* length, int32_t* inlineValue, int32_t* done);
  void ForgetIndex(int32_t address) {
    if (!removalIndexes_.empty()) removalIndexes_.erase(address);
  }

  int32_t align_;
  int32_t alignMask_;
  int32_t hdrElts_;
  int32_t hdrBytes_;
  int32_t maxSeqElts_;
  int32_t lenBits_;
  mutable int32_t freeCount_ = 0;
  mutable FreeRun freeRuns_[32] = {};
  mutable FreeRun overflowHead_{0, -1};
  bool runsLoaded_ = false;
  std::map<int32_t, int32_t> runsByAddress_;              // address -> elements
  std::set<std::pair<int32_t, int32_t>> runsBySize_;       // (elements, address)
  int32_t firstFreePage_ = -1;
  bool indexRemovals_ = true;
  uint32_t wordOrderMask_ = 0;
  std::unordered_map<int32_t, std::unique_ptr<RemovalIndex>> removalIndexes_;  // by last block
};

// The elements of one sequence in storage order; objects come from a class-wide pool.
class SequenceCache_Iterator : public ElementIterator {
 public:
  SequenceCache_Iterator(SequenceCache* cache, int32_t address, int32_t length, int forWrite);
  bool Next(char** element) override;
  // The rest of the current block when the store's mapping holds it, else one element.
  int32_t NextRun(char** first, int32_t* stride) override;
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

 private:
  SequenceCache* cache_;
  int32_t cursor_;  // address of the next element
  int32_t left_;    // elements left in the current block
  int32_t link_;    // the block before the current one, -1 at the first
  int32_t blocks_;  // blocks still to visit after the current one
  int32_t forWrite_;
  // The rest of the current block in the store's mapping, read without a look-up each; null
  // when the block's page lives in a cache entry.
  char* run_ = nullptr;
  bool runSought_ = false;
};

}  // namespace orvane
