// The term-statistics accumulator: per-term statistics recorded, found and stored by the
// statistics kinds of the index side, with empty defaults for the iterations and look-ups a
// kind does not support.
#pragma once

#include <cstdint>

#include "ovkit/api.h"

namespace orvane {

// What a statistics accumulator may keep its entries in.
class TermStatisticsStore {
 public:
  virtual ~TermStatisticsStore() = default;
  virtual void Clear() = 0;
};

class ORV_API StatisticsRecordIterator {
 public:
  virtual ~StatisticsRecordIterator() = default;
  virtual bool Next(uint32_t* key, void** record);
};

class ORV_API StatisticsCodeIterator {
 public:
  virtual ~StatisticsCodeIterator() = default;
  virtual bool Next(uint32_t* code);
};

class ORV_API TermStatistics {
 public:
  explicit TermStatistics(TermStatisticsStore* store = nullptr) : store_(store) {}
  TermStatistics(const TermStatistics&) = delete;
  TermStatistics& operator=(const TermStatistics&) = delete;
  virtual ~TermStatistics() = default;

  // Count 0, and the attached store cleared.
  virtual void Reset();
  // Raises SubclassResponsibility unless a kind supplies it.
  virtual void AddOccurrences(const uint32_t* key, uint32_t count, void* extra);
  virtual void RecordOccurrences(const uint32_t* key, uint32_t count, void* extra) = 0;
  // Clears the flag, then FindStatistics.
  virtual void* LookupStatistics(const uint32_t* key, int32_t* flag, void* extra);
  virtual void* FindStatistics(const uint32_t* key, void* extra) = 0;
  virtual void StoreStatistics(const uint32_t* key, const void* record) = 0;
  // Empty unless a kind supplies them; from the class pools.
  virtual StatisticsRecordIterator* StartRecordIteration();
  virtual StatisticsCodeIterator* StartCodeIteration();
  virtual StatisticsCodeIterator* StartDocumentIteration();
  virtual void* GetRecordFor(const uint32_t* key, int32_t a, void* b);
  virtual void* GetRecordAt(int32_t index, int32_t a, void* b);
  virtual int32_t GetCount() { return count_; }

 protected:
  TermStatisticsStore* store_;
  int32_t count_ = 0;
};

}  // namespace orvane
