// The postings store of a database (".wts"): one list of postings per element in a sequence
// cache. The profile form keeps a weight word beside each document word.
#pragma once

#include <memory>

#include "index/idfstats.h"
#include "ovkit/api.h"
#include "ovkit/seqcache.h"

namespace orvane {

class OSFile;

class ORV_API IDFWeights : public PostingsStore, public SequenceCache {
 public:
  static constexpr const char* kTag = "IWT";
  static constexpr int kVersion = 0;

  // A new store of postings of postingSize bytes (4, or 8 for the profile form).
  IDFWeights(LRUCache* lru, int32_t pageSize, OSFile* file, int32_t postingSize = 4, int32_t align = 0);
  // Reopens a saved store; the caller reads its keys with Read.
  IDFWeights(LRUCache* lru, OSFile* file);
  ~IDFWeights() override;

  // A new store, profile when asked (its postings then take at least 8 bytes).
  static IDFWeights* Create(LRUCache* lru, int32_t pageSize, OSFile* file, int profile, int32_t postingSize = 4,
                            int32_t align = 0);
  // Reopens the store of a file whose stored header carries headerKey: the profile form when
  // its tag is "PWT".
  static IDFWeights* Open(LRUCache* lru, OSFile* file, uint32_t headerKey);

  virtual void Read();

  // The postings-store interface.
  void ClearPostings() override { SequenceCache::Clear(); }
  void Grow(int32_t* position, int32_t oldCount, int32_t added, int32_t* newCount) override;
  char* AddPosting(const uint32_t* documentWord, int32_t weightArgument, double weight, int32_t* position,
                   int32_t count) override;
  void StorePosting(char* at, const uint32_t* documentWord, int32_t weightArgument, double weight) override;
  char* FindPosting(uint32_t document, int32_t position, int32_t count) override;
  int RemoveRange(const uint32_t* first, const uint32_t* last, int32_t* position, int32_t* count,
                  uint32_t* lastRemaining) override;
  int RemoveRanges(const uint32_t* firsts, const uint32_t* lasts, int32_t ranges, int32_t* position, int32_t* count,
                   uint32_t* lastRemaining) override;
  void Release(int32_t count, int32_t position, char* address) override;
  ElementIterator* NewIterator(int32_t position, int32_t count) override;
  int32_t Kind() const override { return EltSize(); }
  int GetStamp(CreationStamp::Record& record) override;

  void SaveIn(int restart) override;
  uint32_t VersionKey() const override;
  // Postings held in all lists.
  int32_t PostingCount() const { return Count(); }
};

class ORV_API IDFProfileWeights : public IDFWeights {
 public:
  static constexpr const char* kTag = "PWT";
  static constexpr int kVersion = 0;

  IDFProfileWeights(LRUCache* lru, int32_t pageSize, OSFile* file, int32_t postingSize = 8, int32_t align = 0);
  IDFProfileWeights(LRUCache* lru, OSFile* file);

  void Read() override;
  void StorePosting(char* at, const uint32_t* documentWord, int32_t weightArgument, double weight) override;
  void SaveIn(int restart) override;
  uint32_t VersionKey() const override;
};

}  // namespace orvane
