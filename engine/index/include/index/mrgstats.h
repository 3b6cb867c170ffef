// Merging one database's statistics and postings into another: the statistics of a database
// built to be merged, the buffer of posting runs that carries its postings into the destination,
// and the term-merge layers that add document frequencies and postings.
#pragma once

#include <cstdint>
#include <vector>

#include "index/eltstats.h"
#include "index/termfreq.h"
#include "ovkit/api.h"

namespace orvane {

class MergeStatistics;

// Runs of destination postings in a caller's buffer: runs grow from the buffer's start, a heap
// of their offsets from its end. Each run is a 12-byte header (word 0 the count word, word 1 the
// destination element, word 2 the first document) and further documents one word each; bit 27
// tells a header from a document, so documents stay below 2^27.
class ORV_API PostingRunBuffer {
 public:
  static constexpr uint32_t kContinuation = 0x08000000u;
  static constexpr uint32_t kDocumentLimit = 0x08000000u;
  static constexpr int32_t kHeaderBytes = 12;

  PostingRunBuffer(char* buffer, int32_t size);
  PostingRunBuffer(const PostingRunBuffer&) = delete;
  PostingRunBuffer& operator=(const PostingRunBuffer&) = delete;

  // The count word of a run carrying a source frequency, and back.
  static uint32_t CountWord(uint32_t frequency);
  static uint32_t FrequencyOf(uint32_t countWord);

  void SetSource(MergeStatistics* source) { source_ = source; }
  // Starts a run, flushing first when the buffer is full.
  void StartRun(uint32_t countWord, uint32_t destination, uint32_t document);
  // Adds a document to the run being filled; false when the buffer was flushed for room, the
  // document then still to be placed.
  bool Append(uint32_t document);
  // The last run joins the heap and everything is drained.
  void Finish();
  // Drains all complete runs into the destination in run order; answers 1.
  int FlushRun();

  int32_t FlushCount() const { return flushes_; }
  bool HasOpenRun() const { return current_ >= 0; }

 private:
  uint32_t Word(int32_t offset) const;
  void SetWord(int32_t offset, uint32_t value);
  bool Room(int32_t bytes, int heapSlots) const;
  void PushCurrent();
  bool Before(int32_t a, int32_t b) const;
  void HeapPush(int32_t offset);
  int32_t HeapPop();
  void DrainRun(int32_t offset, double* weight);

  char* buffer_;
  int32_t size_;
  int32_t used_ = 0;
  int32_t current_ = -1;
  int32_t heapCount_ = 0;
  int32_t flushes_ = 0;
  MergeStatistics* source_ = nullptr;
};

// The statistics of a database built to be merged: element statistics whose postings pass, during
// a merge, turns the postings of the database's merge postings store into runs of destination
// postings. Word 1 of a record then holds the destination element.
class ORV_API MergeStatistics : public EltStatistics {
 public:
  static constexpr const char* kTag = "MST";
  static constexpr int kVersion = 0;

  MergeStatistics(LRUCache* lru, int32_t pageSize, OSFile* file, void* owner, DocumentSource* documents);
  MergeStatistics(LRUCache* lru, OSFile* file, void* owner, DocumentSource* documents);

  void SaveIn(int restart) override;
  uint32_t VersionKey() const override;
  void PostingCallback(int32_t element, const uint32_t* documentWord, int32_t weightArgument) override;
  void AddPosting(const int32_t* element, const uint32_t* document, int32_t weightArgument);

  // Ties the statistics to a destination for one merge; null destination unties them.
  // A subdocument map, when given, names the destination number of every source number and
  // takes the place of the offset.
  void Wire(IDFStatistics* destination, uint32_t firstNewDocument, TermFrequencies* mergePostings,
            PostingRunBuffer* runs, const std::vector<uint32_t>* subdocuments = nullptr);
  IDFStatistics* Destination() const { return destination_; }
  int WeightFlag() const { return weightFlag_; }
  // Only the postings of elements the term merge mapped reach the destination: an unmapped
  // record's word 1 is no destination element.
  void MarkMapped(int32_t element);
  bool IsMapped(int32_t element) const;
  int64_t SkippedPostings() const { return skipped_; }
  // Raises for an element that brought fewer postings than its frequency.
  void FinishPostings();

 private:
  [[noreturn]] void Damaged() const;

  IDFStatistics* destination_ = nullptr;
  uint32_t firstNewDocument_ = 0;
  const std::vector<uint32_t>* subdocuments_ = nullptr;
  TermFrequencies* mergePostings_ = nullptr;
  PostingRunBuffer* runs_ = nullptr;
  uint32_t currentDestination_ = 0;
  bool haveCurrent_ = false;
  std::vector<bool> mapped_;
  int64_t skipped_ = 0;
  // Postings the current element still owes its frequency.
  int64_t remaining_ = 0;
};

// Maps each source term to its destination term; the concrete merges decide what moves with it.
// The pairs come from the term stores' own merge.
class ORV_API TermMerge {
 public:
  virtual ~TermMerge() = default;
  virtual void MapTerm(const int32_t* sourceElement, const int32_t* destinationElement) = 0;
  virtual void TranslateTerm(int32_t* destinationElement, const int32_t* sourceElement) = 0;
};

// Terms with their document frequencies and the document count.
class ORV_API IDFMerge : public TermMerge {
 public:
  IDFMerge(IDFStatistics* source, IDFStatistics* destination);
  // pairs: source element, destination element, one pair after another.
  virtual void Merge(const std::vector<int32_t>& pairs);
  void MapTerm(const int32_t* sourceElement, const int32_t* destinationElement) override;
  void TranslateTerm(int32_t* destinationElement, const int32_t* sourceElement) override;

 protected:
  void MapPairs(const std::vector<int32_t>& pairs);

  IDFStatistics* source_;
  IDFStatistics* destination_;
};

// Terms and postings: the source's merge postings pass through the run buffer into the
// destination's postings store, its frequencies added once per element.
class ORV_API PostingsMerge : public IDFMerge {
 public:
  // firstNewDocument: the destination number of the source's document 0; subdocuments, when
  // not null, the destination number of each source number instead.
  PostingsMerge(MergeStatistics* source, IDFStatistics* destination, TermFrequencies* mergePostings,
                char* buffer, int32_t bufferSize, uint32_t firstNewDocument,
                const std::vector<uint32_t>* subdocuments = nullptr);
  void Merge(const std::vector<int32_t>& pairs) override;
  void MapTerm(const int32_t* sourceElement, const int32_t* destinationElement) override;
  // 0 when the postings hook stopped the pass.
  int Completed() const { return completed_; }
  const PostingRunBuffer& Runs() const { return runs_; }

 private:
  MergeStatistics* mergeSource_;
  TermFrequencies* mergePostings_;
  PostingRunBuffer runs_;
  uint32_t firstNewDocument_;
  const std::vector<uint32_t>* subdocuments_;
  int completed_ = 1;
};

}  // namespace orvane
