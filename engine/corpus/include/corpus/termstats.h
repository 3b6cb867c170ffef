// The term-statistics pass: every term of a corpus and every posting of each term, handed to
// an accumulator and summed into a store of per-term statistics entries.
#pragma once

#include <cstdint>

#include "corpus/term.h"
#include "ovkit/api.h"

namespace orvane {

class IndexedCorpus;
class TermIterator;

// A posting of a term: the code of what holds it, its frequency and two further values.
class Posting {
 public:
  virtual ~Posting() = default;
  // All of the low 29 bits set: an invalid posting.
  virtual uint32_t GetCode() = 0;
  virtual uint32_t GetFrequency() = 0;
  virtual uint32_t GetFirst() = 0;
  virtual uint32_t GetSecond() = 0;
};

// Hands out postings made for the caller, who destroys each.
class PostingIterator {
 public:
  virtual ~PostingIterator() = default;
  virtual bool Next(Posting** posting) = 0;
};

// A term of a built database, as the pass reads it.
class IndexTerm : public Term {
 public:
  virtual PostingIterator* StartPostingIteration(int32_t selector) = 0;
  virtual void GetKey(uint32_t key[3]) = 0;
};

class TermStatsAccumulator {
 public:
  virtual ~TermStatsAccumulator() = default;
  virtual void AddPosting(uint32_t code, uint32_t frequency, uint32_t first, uint32_t second) = 0;
  virtual void FinishTerm() = 0;
};

struct TermStatsEntry {
  uint32_t frequencySum;
  uint32_t key[3];
};

class TermStatsStore {
 public:
  virtual ~TermStatsStore() = default;
  // A new entry for the term (valid until the next NewEntry), and its statistics key.
  virtual void NewEntry(uint32_t* key, IndexTerm* term, TermStatsEntry** entry) = 0;
};

// The progress hook of the pass: called every interval-th term with the term and the
// argument; an answer of 0 stops the iteration. No function by default; interval 100.
struct TermStatisticsHook {
  int (*function)(Term* term, void* argument) = nullptr;
  void* argument = nullptr;
  int32_t interval = 100;
};
extern ORV_API TermStatisticsHook gTermStatisticsHook;

constexpr uint32_t kInvalidPostingCode = 0x1FFFFFFFu;

// Walks the terms (each destroyed after use); accumulator and store may each be null. A
// term that is not an IndexTerm raises InvalidArgument.
ORV_API void CollectTermStatistics(TermIterator* terms, void* unused, TermStatsAccumulator* accumulator,
                           TermStatsStore* store, int32_t postingSelector);
// The same over every term of the corpus.
ORV_API void CollectCorpusTermStatistics(IndexedCorpus* corpus, void* unused, TermStatsAccumulator* accumulator,
                                 TermStatsStore* store, int32_t postingSelector);

}  // namespace orvane
