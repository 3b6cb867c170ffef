// The sequence cache: variable-length sequences of fixed-size elements in size classes, with
// free runs and free pages.
#pragma once

#include "ovkit/storecache.h"

namespace orvane {

class SequenceCache : public ElementCache {
 public:
  static constexpr const char* kTag = "SEQ";
  static constexpr int kVersion = 0;

  SequenceCache(LRUCache* lru, int32_t pageSize, OSFile* file, int32_t eltSize, int32_t align,
                ChangeNotifier* notifier);
  SequenceCache(LRUCache* lru, OSFile* file, ChangeNotifier* notifier);

  void SaveIn(int restart) override;
  uint32_t VersionKey() const override;
  void Clear() override;

  virtual char* ExtendSequence(int32_t* address, int32_t length, int32_t added, int32_t* newLength);
  virtual char* AppendToSequence(int32_t* address, int32_t newLength, char** pointer);
  virtual void FreeSequence(int32_t length, int32_t address, char* pointer);
  virtual void AllocateSequence(int32_t n, int32_t* address, char** pointer, int32_t filled);
  virtual int32_t RemoveRange(const void* low, const void* high, KeyAccessor keyOf, Comparison compare,
                              int32_t* address, int32_t* length, int32_t* inlineValue);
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
  int32_t FreeRunCount() const { return freeCount_; }
  const FreeRun& FreeRunAt(int32_t i) const { return freeRuns_[i]; }
  const FreeRun& OverflowHead() const { return overflowHead_; }
  int32_t FirstFreePage() const { return firstFreePage_; }

 protected:
  friend class SequenceCache_Iterator;
  void ReadSequences();
  void Derive();
  int32_t AllocRun(int32_t n);
  void AddFreeRun(int32_t n, int32_t address);
  void InsertRun(const FreeRun& run);
  void PushOverflow(const FreeRun& run);
  int32_t NewSequencePage();
  void FreeWholePage(int32_t pageAddress);
  char* Element(int32_t address, int forWrite);
  void Header(int32_t dataAddress, int32_t* link, int32_t* index, int32_t* used);
  void SetHeader(int32_t dataAddress, int32_t link, int32_t index, int32_t used);
  int32_t NewBlock(int32_t n, int32_t link, int32_t index, int32_t used);
  void FreeLastBlock(int32_t dataAddress, int32_t beyond);
  int32_t RemoveInBlock(const void* low, const void* high, KeyAccessor keyOf, Comparison compare,
                        int32_t* address, int32_t* length, int32_t* inlineValue, bool pageBlock);

  int32_t align_;
  int32_t alignMask_;
  int32_t hdrElts_;
  int32_t hdrBytes_;
  int32_t maxSeqElts_;
  int32_t lenBits_;
  int32_t freeCount_ = 0;
  FreeRun freeRuns_[32] = {};
  FreeRun overflowHead_{0, -1};
  int32_t firstFreePage_ = -1;
};

// The elements of one sequence in storage order; objects come from a class-wide pool.
class SequenceCache_Iterator : public ElementIterator {
 public:
  SequenceCache_Iterator(SequenceCache* cache, int32_t address, int32_t length, int forWrite);
  bool Next(char** element) override;
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

 private:
  SequenceCache* cache_;
  int32_t cursor_;  // address of the next element
  int32_t left_;    // elements left in the current block
  int32_t link_;    // the block before the current one, -1 at the first
  int32_t blocks_;  // blocks still to visit after the current one
  int32_t forWrite_;
};

}  // namespace orvane
