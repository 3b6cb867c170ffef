// The statistics of the documents that an incremental build adds: counted apart in a B-tree
// on a temporary file, then merged by the postings pass into the database's own statistics,
// whose postings store receives the new postings behind the old ones. Never saved.
#pragma once

#include <memory>

#include "index/btrstats.h"
#include "ovkit/api.h"

namespace orvane {

class ORV_API BuildBTreeStatistics : public BTreeStatistics {
 public:
  // file: the temporary file of the B-tree (null: one of its own, deleted with the object).
  BuildBTreeStatistics(LRUCache* lru, int32_t pageSize, IDFStatistics* database, OSFile* file = nullptr);
  ~BuildBTreeStatistics() override;

  void PostingCallback(int32_t element, const uint32_t* documentWord, int32_t weightArgument) override;
  // The counts reach the database through the postings pass only.
  void SaveIn(int) override {}

  int32_t StartCount() const { return startCount_; }

 private:
  BuildBTreeStatistics(LRUCache* lru, int32_t pageSize, IDFStatistics* database, std::unique_ptr<OSFile> own,
                       OSFile* file);
  double DatabaseWeight(double df) const;

  std::unique_ptr<OSFile> ownFile_;
  int32_t startCount_;
  IDFStatistics* database_;
};

}  // namespace orvane
