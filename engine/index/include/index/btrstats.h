// Element statistics kept in a B-tree map keyed by element number, for sparse numbers.
#pragma once

#include <memory>

#include "index/idfstats.h"
#include "ovkit/api.h"
#include "ovkit/btreemap.h"

namespace orvane {

class BackingStore;
class OSFile;

class ORV_API BTreeStatistics : public IDFStatistics {
 public:
  static constexpr const char* kTag = "ISB";
  static constexpr int kVersion = 0;

  BTreeStatistics(LRUCache* lru, int32_t pageSize, OSFile* file, void* owner, DocumentSource* documents,
                  PostingsStore* postings, IDFStatistics* source);
  BTreeStatistics(LRUCache* lru, OSFile* file, void* owner, DocumentSource* documents, PostingsStore* postings,
                  IDFStatistics* source);
  ~BTreeStatistics() override;

  void Clear() override;
  uint32_t* RecordForCounting(int32_t element, LRUPin* pin) override;
  uint32_t* Lookup(int32_t element, int create, LRUPin* pin) override;
  const uint32_t* Find(int32_t element, LRUPin* pin) override;
  int32_t RecordCount() override { return map_->Count(); }
  void SaveIn(int restart) override;
  uint32_t VersionKey() const override;
  int IsWritable() const override;
  int GetStamp(CreationStamp::Record& record) override;
  // Per entry in element order: the entry (element number, then its 8-byte record).
  MapCursor* NewElementIterator();

  BTreeMap& Map() const { return *map_; }

 private:
  void Read();

  std::unique_ptr<BackingStore> store_;
  std::unique_ptr<BTreeMap> map_;
};

}  // namespace orvane
