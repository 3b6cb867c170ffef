// Computing the index of a build: the documents' terms (and their subterms) go to the
// build's term-frequency sorter, and each document's record in the subdocument store gets
// its maximum term frequency, its term total and its summary.
#pragma once

#include <cstdint>

#include "index/termfreq.h"
#include "ovkit/api.h"

namespace orvane {

// A subterm of a term as expanded for the index.
struct IndexSubterm {
  int32_t element;
  int32_t count;
  double weight;
  int32_t kind;
};

class IndexSubterms {
 public:
  virtual ~IndexSubterms() = default;
  virtual bool Next(IndexSubterm* subterm) = 0;
};

class IndexingTerm {
 public:
  virtual ~IndexingTerm() = default;
  // The subterms by the parse kind and coefficient; element gets the term's own element
  // number (null when the term has none).
  virtual IndexSubterms* NewSubterms(int32_t parseKind, int32_t coefficient, int32_t* element) = 0;
  virtual int32_t Occurrences() = 0;
  virtual double Weight() = 0;
};

class IndexTermIterator {
 public:
  virtual ~IndexTermIterator() = default;
  virtual bool Next(IndexingTerm** term) = 0;
};

class IndexSubdoc {
 public:
  virtual ~IndexSubdoc() = default;
  virtual IndexTermIterator* NewTermIterator(int32_t parseFlags) = 0;
  virtual void GetSummary(uint32_t summary[3]) = 0;
};

class IndexSubdocIterator {
 public:
  virtual ~IndexSubdocIterator() = default;
  virtual bool Next(IndexSubdoc** subdoc) = 0;
  // The walk ends after the subdocument handed out last.
  virtual void Stop() = 0;
};

class IndexDocumentSet {
 public:
  virtual ~IndexDocumentSet() = default;
  virtual IndexSubdocIterator* NewSubdocIterator(int32_t argument) = 0;
};

// Per document, seven words: 0 the maximum term frequency, 2 the term total, 3-5 the summary.
class SubdocRecords {
 public:
  static constexpr int32_t kWords = 7;
  virtual ~SubdocRecords() = default;
  // The record of the subdocument's document, whose number goes to document.
  virtual int32_t* SubdocRecord(IndexSubdoc* subdoc, int32_t* document) = 0;
  // The record of document n, made when missing.
  virtual int32_t* DocumentRecord(int32_t document) = 0;
  // Keeps the finished term total of a subdocument in its summary, where the scorer's damping
  // reads it.
  virtual void KeepTermTotal(int32_t subdoc, int32_t total) { (void)subdoc, (void)total; }
};

// An item of the term cache: its element (bit 30 set: not to be expanded), the count of the
// term in its document and its weight in 1/256 units.
struct TermCacheItem {
  static constexpr uint32_t kNoSubterms = 0x40000000u;
  uint32_t element;
  uint32_t words[2];
  int32_t count;
  int32_t weight;
};

class TermCacheIterator {
 public:
  enum : int { kEnd = 0, kItem = 1, kDocumentEnd = 2 };
  virtual ~TermCacheIterator() = default;
  virtual int Next(TermCacheItem* item) = 0;
};

class IndexingTermCache {
 public:
  virtual ~IndexingTermCache() = default;
  virtual TermCacheIterator* NewIterator(int32_t argument) = 0;
};

// The term store behind the statistics, as computing the index uses it.
class IndexTermStore {
 public:
  virtual ~IndexTermStore() = default;
  // 0 when the terms are to be collected into a term cache first.
  virtual int TermCacheTest() = 0;
  // The subterm elements of an item by the parse kind.
  virtual IndexSubterms* NewItemSubterms(const TermCacheItem& item, int32_t parseKind) = 0;
  virtual void CollectCorpusTermStatistics(IndexDocumentSet* set, IndexingTermCache* cache, SubdocRecords* store,
                                           int32_t parseFlags) = 0;
  virtual void CollectTermStatistics(IndexSubdocIterator* subdocs, IndexingTermCache* cache, SubdocRecords* store,
                                     int32_t parseFlags) = 0;
};

// Called every interval subdocuments (with the subdocument) or documents (with the address of
// the document number); an answer of 0 ends the walk.
struct SubdocHook {
  int (*callback)(void* item, void* argument) = nullptr;
  void* argument = nullptr;
  int32_t interval = 100;
};
extern ORV_API SubdocHook gSubdocProgress;

// Index options of a build.
struct IndexOptions {
  int32_t parseKind = 3;
  int32_t subtermCoefficient = 0;
  int32_t uniqueTermCount = 0;
  int32_t parseFlags = 0;
  // The number of the term cache's first document: an incremental build goes on from the
  // documents the database has.
  int32_t firstDocument = 0;
};

class ORV_API IDF {
 public:
  static constexpr int32_t kSubtermKind5 = 5, kSubtermKind6 = 6;
  static constexpr int32_t kAdmitKind5 = 0x20, kAdmitKind6 = 0x40;

  static void ComputeIndex(IndexDocumentSet* set, SubdocRecords* store, IndexTermStore* terms, IndexingTermCache* cache,
                           TermFrequencies* frequencies, const IndexOptions& options);
  static void ComputeIndex(IndexSubdocIterator* subdocs, SubdocRecords* store, IndexTermStore* terms,
                           IndexingTermCache* cache, TermFrequencies* frequencies, const IndexOptions& options);
  // Walks the subdocuments and their terms directly.
  static void ComputeIndex(IndexSubdocIterator* subdocs, SubdocRecords* store, IndexTermStore* terms,
                           TermFrequencies* frequencies, const IndexOptions& options);
  // Walks a filled term cache, numbering documents from the options' first document (0).
  static void ComputeIndex(SubdocRecords* store, IndexTermStore* terms, IndexingTermCache* cache,
                           TermFrequencies* frequencies, const IndexOptions& options);
};

}  // namespace orvane
