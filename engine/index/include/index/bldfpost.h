// The field postings of a build, update or merge: postings queued per field in external sorts,
// turned into one document set per value, merged in from other databases and taken out again.
#pragma once

#include <cstdint>

#include "index/ixfldpst.h"
#include "ovkit/api.h"
#include "ovkit/exthsort.h"
#include "ovkit/osfile.h"
#include "ovkit/ranges.h"

namespace orvane {

class FieldMap;

// The temporary file of a sort, made before the sort that stands on it.
struct FieldSortFile {
  OSFile sortFile;
};

// (value, document) records on a temporary file, ascending by value and then by document.
class FieldSortPosting : private FieldSortFile, public ExternalHeapSort {
 public:
  FieldSortPosting(int32_t pageSize, int32_t pageCount);
  ~FieldSortPosting() override;

  // Positive when the first record comes first.
  static int ComparePostings(const void* a, const void* b);
};

// Another set's runs with every document number moved up by an offset: the documents of a
// merged database placed after the target's first offset documents.
class ORV_API ResetRangeSet : public BuildRange {
 public:
  // The inner set stays the caller's; the bound is the inner bound plus the offset.
  ResetRangeSet(ElementRangeSet* inner, SetSupport* factory, int32_t offset);

  void Reset(int invert, int freeAsRead) override;
  int Next(int32_t* start, int32_t* end, int32_t* value) override;
  void GenerateRange(int32_t start, int32_t end, int32_t value) override;
  // Stores the shifted set in the factory's store and fills the handle.
  virtual void TerminateSet(SetDescriptor* handle);

 private:
  ElementRangeSet* inner_;
  SetSupport* factory_;
  int32_t offset_;
  int32_t pending_ = 0;
  int32_t pendingStart_ = 0;
  int32_t pendingEnd_ = 0;
};

class ORV_API BuildFieldPostings : public IndexedFieldPostings {
 public:
  static constexpr int32_t kSortPageSize = 8192;

  // A new store on the file.
  BuildFieldPostings(LRUCache* pageCache, int32_t pageSize, OSFile* file, int32_t sortPageCount);
  // The store of the file, opened for writing.
  BuildFieldPostings(LRUCache* pageCache, OSFile* file, int32_t sortPageSize, int32_t sortPageCount);
  ~BuildFieldPostings() override;

  void Clear() override;
  int PostFieldValue(int32_t field, int32_t value, int32_t document) override;
  int RemovePostings(int32_t field, int32_t value, int32_t firstDocument, int32_t lastDocument) override;
  // Takes the members of `removed` (over the wide bound) out of the value's set in one rewrite;
  // 1 when the field had the value.
  int RemoveDocumentSet(int32_t field, int32_t value, ElementRangeSet* removed);
  void RecordValuePostings() override;
  void MergeFieldPostings(FieldPostings* source, int32_t offset, const int32_t* fieldMap, int32_t fieldCount,
                          FieldMap* sourceFields, FieldValueWords* sourceWords, FieldValueWords* targetWords,
                          const std::vector<int32_t>* documents = nullptr) override;
  void MergeValuePostings(int32_t field, int32_t value, ElementRangeSet* source) override;
  void Save() override;

  FieldSortPosting* EnsureSort(int32_t field);
  FieldInversion* EnsureInversion(int32_t index);

  int32_t HighestDocument() const { return highestDocument_; }

 private:
  FieldSortPosting* SorterAt(int32_t index);
  void SetSorterAt(int32_t index, FieldSortPosting* sorter);
  void DropSorters();

  int32_t highestDocument_ = -1;
  int32_t sortPageSize_;
  int32_t sortPageCount_;
  StackSeq sorters_;  // FieldSortPosting* per field index; null where nothing is queued
};

}  // namespace orvane
