// The posting step of the index compiler: postings arrive term by term; a pending document
// frequency is merged into the build's statistics when a term begins, the term's IDF weight
// is computed, and each posting goes to the posting sink with that weight.
#pragma once

#include <cstdint>

#include "ovkit/api.h"

namespace orvane {

// The length handed to the sink when the single posting of a one-posting term moves into a
// list.
extern int32_t gDefaultPostingLength;

// A term's statistics record: its document frequency and its list handle (the posting itself
// while the frequency is 1 and the storage keeps single postings inline).
struct TermStatRecord {
  int32_t frequency;
  int32_t handle;
};

class CompilerStatistics {
 public:
  CompilerStatistics() = default;
  CompilerStatistics(const CompilerStatistics&) = delete;
  CompilerStatistics& operator=(const CompilerStatistics&) = delete;
  virtual ~CompilerStatistics() = default;

  // The term's record or null, without making one.
  virtual TermStatRecord* Find(const uint32_t* term) = 0;
  // The term's record or null; make creates a missing one.
  virtual TermStatRecord* Record(const uint32_t* term, int make) = 0;
  // The number of documents as a counter gives it; false without a counter.
  virtual bool CountedDocuments(double* count) {
    (void)count;
    return false;
  }
  // The storage kind of the attached postings; 4 keeps a single posting in the record.
  virtual int32_t StorageKind() = 0;
  // Another database's statistics that weights come from, or null.
  virtual CompilerStatistics* Second() { return nullptr; }

  int32_t documentCount = 0;
};

class PostingSink {
 public:
  virtual ~PostingSink() = default;
  // Makes room for added postings behind the oldFrequency ones of the list.
  virtual void Grow(int32_t* handle, int32_t oldFrequency, int32_t added, TermStatRecord* record) = 0;
  // Appends a posting to the list of frequency postings (a new list when the handle is -1).
  virtual void Append(const void* data, int32_t length, double weight, int32_t* handle, int32_t frequency) = 0;
  // Keeps the only posting of a term in its handle word.
  virtual void Inline(int32_t* handle, const void* data, int32_t length, double weight) = 0;
};

class ORV_API IndexCompiler {
 public:
  static constexpr uint32_t kPending = 0x80000000u;

  IndexCompiler(CompilerStatistics* statistics, PostingSink* sink, int weighting);
  IndexCompiler(const IndexCompiler&) = delete;
  IndexCompiler& operator=(const IndexCompiler&) = delete;
  virtual ~IndexCompiler() = default;

  // term points at the term's key (its low 29 bits the term identifier).
  virtual void AddPosting(const uint32_t* term, const void* data, int32_t length);

  double CurrentWeight() const { return weight_; }
  int32_t CurrentFrequency() const { return frequency_; }
  void SetCounts(int32_t base, int32_t added) {
    baseCount_ = base;
    addedCount_ = added;
  }

 protected:
  // This compiler's own record of the term: its frequency, bit 31 set while an addition is
  // pending; null when the term has none.
  virtual uint32_t* OwnRecord(const uint32_t* term, int make) = 0;
  // True when the term of the key closes a run of counted documents, so that the document
  // count is brought up to date.
  virtual bool CountsDocuments(const uint32_t* key) {
    (void)key;
    return false;
  }

  double Weight(int32_t documentFrequency) const;

  uint32_t key_ = 0xFFFFFFFFu;
  int32_t handle_ = -1;
  int32_t frequency_ = -1;
  int weighting_;
  double weight_ = 1.0;
  int32_t baseCount_ = 0;
  int32_t addedCount_ = 0;
  CompilerStatistics* statistics_;
  PostingSink* sink_;
};

}  // namespace orvane
