// The terms of an opened database: a term of its term store with the term's record, and the
// walk over every term of the store, each of which hands out its postings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "corpus/document.h"
#include "corpus/term.h"
#include "corpus/termstats.h"
#include "ovkit/api.h"
#include "ovkit/pool.h"

namespace orvane {

class DatabaseCorpus;
class TermRecordIterator;

class ORV_API DatabaseTerm : public IndexTerm {
 public:
  // text may be null: the store writes the term from its record.
  DatabaseTerm(DatabaseCorpus* corpus, const TermRecord& record, const char* text, double weight, int32_t count);

  void StringRepresentation(TxBuffer* buffer) override;
  bool GetTextSpan(const int32_t** span, int32_t* size) override;
  void GetTermCode(uint32_t* code) override { *code = record_.code; }
  CorpusInterface* GetCorpus() override;
  TermStore* GetTermStore() override;
  double GetFrequency() override;
  void GetTermLocation(uint32_t location[2]) override {
    location[0] = record_.first;
    location[1] = record_.second;
  }
  void GetTermRecord(TermRecord* record) override { *record = record_; }

  // IndexTerm: the subdocuments that hold the term, none when the statistics have no record.
  PostingIterator* StartPostingIteration(int32_t selector) override;
  void GetKey(uint32_t key[3]) override;

  int32_t Count() const { return count_; }
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  DatabaseCorpus* corpus_;
  TermRecord record_;
  std::string text_;
  bool hasText_;
  int32_t count_;
  int32_t span_[2] = {-1, 0};
};

// Every term of the corpus's term store.
class DatabaseTermIterator : public TermIterator {
 public:
  explicit DatabaseTermIterator(DatabaseCorpus* corpus);
  ~DatabaseTermIterator() override;
  bool Next(Term** term) override;

 private:
  DatabaseCorpus* corpus_;
  TermRecordIterator* records_;
};

}  // namespace orvane
