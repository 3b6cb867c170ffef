// The term-frequency sorter (".tfq"): one document's (element, document, frequency) triples
// are gathered in a small sorted map, counted once per document in the statistics, optionally
// scaled, sorted by element on disk, and finally streamed into the statistics' postings pass.
#pragma once

#include <cstdint>
#include <memory>

#include "ovkit/api.h"
#include "ovkit/exthsort.h"
#include "ovkit/mapping.h"
#include "ovkit/osfile.h"

namespace orvane {

class IDFStatistics;

// A process-wide progress hook: called every interval items; an answer of 0 stops the step.
struct ProgressHook {
  int (*callback)(int32_t item, void* argument) = nullptr;
  void* argument = nullptr;
  int32_t interval = 1000;
};
extern ORV_API ProgressHook gPostingsProgress;

// A term of a document: its element, occurrences and weight.
struct TermOccurrence {
  int32_t element;
  int32_t count;
  double weight;
};

// A posting of an element: the document word's top four bits hold the frequency - 1.
struct ElementPosting {
  int32_t element;
  uint32_t documentWord;
  double weight;
};

class ORV_API TermFrequencies {
 public:
  enum Variant : int32_t { kTFQ = 0, kOFQ = 1, kPFQ = 2, kOPQ = 3 };
  static constexpr int kVersion = 0;
  static constexpr int32_t kMaxFrequency = 16;

  static const char* Tag(Variant v);
  static int32_t RecordSize(Variant v) { return v >= kPFQ ? 12 : 8; }
  // The weight word of a weight: weight x 256 rounded, saturated.
  static int32_t FixedWeight(double weight);

  // A new sorter on the file.
  TermFrequencies(int32_t sortPages, int32_t pageSize, OSFile* file, IDFStatistics* consumer, int32_t mapGrowth,
                  int scale, Variant variant, int reserveHeader = 1);
  // Reopens a saved sorter whose variant key has the tag expected.
  TermFrequencies(int32_t sortPages, OSFile* file, IDFStatistics* consumer, const char* expectedTag);
  TermFrequencies(const TermFrequencies&) = delete;
  TermFrequencies& operator=(const TermFrequencies&) = delete;
  virtual ~TermFrequencies();

  virtual void AddOccurrences(const TermOccurrence& term, int32_t* maximum, int32_t document);
  virtual void AddPosting(const ElementPosting& posting, int32_t* maximum, int32_t document);
  // Counts and sorts the current document's records, then empties the map.
  void RecordDocument(const int32_t* maximum, int32_t document);
  // Streams every sorted record into the consumer's postings pass; 0 when the progress hook
  // stopped it.
  virtual int DrainPostings();
  virtual void SaveIn(int restart);

  Variant GetVariant() const { return variant_; }
  int Scale() const { return scale_; }
  int32_t RecordCount() const { return sort_->RecordCount(); }
  int32_t RunCount() const { return sort_->RunCount(); }
  int32_t PendingCount() const { return map_->Count(); }
  // The creation stamp of the sorter's file.
  const CreationStamp& FileStamp() const { return sort_->creationStamp; }

 private:
  void Add(int32_t element, int32_t count, int32_t weightWord, int32_t* maximum, int32_t document);
  // Merges several runs into one on the sorter's own file, so that a reopened sorter can
  // read its records in order.
  void CollapseRuns();

  Variant variant_;
  int32_t recordSize_;
  int32_t scale_;
  IDFStatistics* consumer_;
  std::unique_ptr<ExternalHeapRuns> sort_;
  std::unique_ptr<LinStkMap> map_;
  // The second file of the final merges, made when a drain needs it.
  std::unique_ptr<OSFile> alternate_;
  bool reopened_ = false;
};

}  // namespace orvane
