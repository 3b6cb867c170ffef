// Element statistics kept densely from element 0 in an element cache: the ".stt" store.
#pragma once

#include <memory>

#include "index/idfstats.h"
#include "ovkit/api.h"

namespace orvane {

class OSFile;

class ORV_API EltStatistics : public IDFStatistics {
 public:
  static constexpr const char* kTag = "IST";
  static constexpr int kVersion = 0;
  static constexpr int32_t kRecordSize = 8;

  // A new, empty store on the file.
  EltStatistics(LRUCache* lru, int32_t pageSize, OSFile* file, void* owner, DocumentSource* documents,
                PostingsStore* postings, IDFStatistics* source);
  // Reopens a saved store from the file.
  EltStatistics(LRUCache* lru, OSFile* file, void* owner, DocumentSource* documents, PostingsStore* postings,
                IDFStatistics* source);
  ~EltStatistics() override;

  void Clear() override;
  uint32_t* RecordForCounting(int32_t element, LRUPin* pin) override;
  uint32_t* Lookup(int32_t element, int create, LRUPin* pin) override;
  const uint32_t* Find(int32_t element, LRUPin* pin) override;
  int32_t RecordCount() override { return cache_->Count(); }
  void SaveIn(int restart) override;
  uint32_t VersionKey() const override;
  int IsWritable() const override;
  int GetStamp(CreationStamp::Record& record) override;
  // Walks the records in element order, yielding each record's address.
  ElementIterator* NewElementIterator();

  ElementCache& Cache() const { return *cache_; }

 private:
  void Read();

  std::unique_ptr<ElementCache> cache_;
};

}  // namespace orvane
