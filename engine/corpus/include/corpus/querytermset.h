// The query term set: the query document that query weighting fills with the terms of a
// query, one entry per distinct (frequency, code) key. Entries are kept in ascending order of
// frequency, then code, which is also the order in which the set's terms are handed out;
// the entries of one known term are chained from the term-text mapping's record, so that a
// weight set through one of them reaches all.
#pragma once

#include <cstdint>

#include "corpus/querydoc.h"
#include "ovkit/api.h"
#include "ovkit/mapping.h"
#include "ovkit/memory.h"
#include "ovkit/pool.h"

namespace orvane {

// One entry. The query term reads the first part; the set keeps the rest.
struct QueryTermSetEntry {
  QueryTermEntry term;  // chain, term number, surface pair, statistics, frequency, record, weights
  int32_t position;     // 0 when made by SetTermInfo
  int32_t count;        // instances of the term in the query

  int32_t* Statistics() { return term.reserved; }
  int32_t& Frequency() { return term.reserved[2]; }
  int32_t Frequency() const { return term.reserved[2]; }
  QueryTermSetEntry* NextInChain() const { return reinterpret_cast<QueryTermSetEntry*>(term.next); }
};

// Told about the terms of a query that the database does not know.
class UnknownTermObserver {
 public:
  virtual ~UnknownTermObserver() = default;
  virtual void UnknownTerm(uint32_t code) = 0;
};

struct QueryTermSetSetup {
  int32_t expectedEntries;
  int32_t words[3];
  uint32_t documentNumber;  // the query document's number
  UnknownTermObserver* observer;
};

// What the set asks of its database to key a term; without it a term keys by its own
// frequency and code.
class QueryTermKeySource {
 public:
  virtual ~QueryTermKeySource() = default;
  virtual bool GetQueryTermKey(Term* term, int32_t* frequency, uint32_t* code) = 0;
};

class ORV_API QueryTermSet : public QueryDocument {
 public:
  // The query document's arguments as in QueryDocument, its number from the setup.
  QueryTermSet(const QueryTermSetSetup& setup, const char* text, TermTextMapping* mapping, int32_t length,
               const char* constraint, const char* secondConstraint, int copyConstraints, int copyText,
               CorpusInterface* corpus, int32_t entrySize = static_cast<int32_t>(sizeof(QueryTermSetEntry)));
  ~QueryTermSet() override;

  // The terms in map order, each made for the caller.
  TermIterator* StartTermIteration(int32_t argument) override;
  // Clears the constraints, releases the terms and drops every entry.
  void Reset() override;
  // The term of the set with the same key as term, made for the caller, or null.
  Term* GetTerm(Term* term) override;
  // Unchains every entry from its term record, then empties the map.
  void ReleaseTerms() override;
  // Stores an image of an entry, or adds its count to the stored entry of the same key.
  virtual QueryTermSetEntry* AddTermInstance(const QueryTermSetEntry* record);

  QueryTermSetEntry* SetTermInfo(int32_t frequency, const int32_t statistics[2], int32_t numberKey,
                                 double termWeight, int32_t count, const TermRecord& termKey, int forceWeight,
                                 const void* chainKey, const int32_t sourcePair[2]);
  // 1 when an entry of the key was removed.
  int32_t RemoveTermEntry(int32_t frequency, uint32_t code, const void* chainKey);
  QueryTermSetEntry* FindTerm(int32_t frequency, uint32_t code);
  void UnlinkTermInstance(QueryTermSetEntry* entry, TermTextRecord* record);

  // A query term over an entry, made for the caller.
  Term* NewQueryTerm(QueryTermSetEntry* entry);

  int32_t EntryCount() const { return entryMap_.Count(); }
  const QueryTermSetSetup& Setup() const { return setup_; }
  LinStkMap& EntryMap() { return entryMap_; }

  ORV_POOLED(Pool())
  static BlockPool& Pool();

  // By frequency, then by the low 29 bits of the code.
  static int CompareEntries(const void* a, const void* b);

 private:
  LinStkMap entryMap_;
  UnknownTermObserver* unknownTermObserver_;
  int32_t entrySize_;
  MemChunk entryPool_;
  QueryTermSetSetup setup_;
};

class QueryTermSet_TermIterator : public TermIterator {
 public:
  explicit QueryTermSet_TermIterator(QueryTermSet* set);
  ~QueryTermSet_TermIterator() override;
  bool Next(Term** term) override;
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  MapCursor* cursor_;
  QueryTermSet* set_;
};

}  // namespace orvane
