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

 protected:
  void ReadSequences();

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

}  // namespace orvane
