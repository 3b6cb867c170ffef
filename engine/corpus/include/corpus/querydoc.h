// The query as a document: its text is the query string, analysed by the same field,
// subdocument and term machinery that indexes documents. The query document holds the
// query's two constraint strings and computes the query's length; building the term set,
// scoring and highlighting the terms belong to the derived query classes.
#pragma once

#include <cstdint>

#include "corpus/queryterm.h"
#include "corpus/textdoc.h"
#include "ovkit/api.h"

namespace orvane {

// A term record of the term-text mapping: the term's number in the mapping, its code, a
// word of the mapping's own, and the head of the chain of query-term-set entries of the
// term.
struct TermTextRecord {
  int32_t number;
  uint32_t code;
  int32_t spare;
  QueryTermEntry* chain;
};

// The string table in which a query names its terms. The query document does not own it.
class TermTextMapping {
 public:
  TermTextMapping() = default;
  TermTextMapping(const TermTextMapping&) = delete;
  TermTextMapping& operator=(const TermTextMapping&) = delete;
  virtual ~TermTextMapping() = default;

  // The record of a key (what the caller of the query term set hands in), or null.
  virtual TermTextRecord* FindByKey(const void* key) = 0;
  // The same, asked while an entry is taken out of the set.
  virtual TermTextRecord* FindForRemoval(const void* key) { return FindByKey(key); }
  virtual TermTextRecord* FindByNumber(int32_t number) = 0;
  // The text of a term number, or null.
  virtual const char* TextOf(int32_t number) = 0;
};

class ORV_API QueryDocument : public TextDocument, public QueryTermDocument {
 public:
  // The constraint strings are copied (letters A to Z made small) when copyConstraints is
  // set, else kept as given; the text part is the TextDocument's (text, length, copyText).
  QueryDocument(const char* text, TermTextMapping* mapping, int32_t length, const char* constraint,
                const char* secondConstraint, int copyConstraints, int copyText, uint32_t number,
                CorpusInterface* corpus);
  ~QueryDocument() override;

  // Clears the constraints, then releases the terms.
  virtual void Reset();
  // The term-set operations: the derived query classes supply them.
  virtual Term* AddTermString(const char* text, int32_t length, double weight, int32_t count,
                              int32_t flags);
  virtual Term* GetTerm(Term* term);
  virtual int32_t RemoveTerm(Term* term);
  // No query class supports several databases.
  virtual int32_t AddDatabase(CorpusInterface* corpus);
  virtual int32_t RemoveDatabase(CorpusInterface* corpus);
  // Drops owned strings; with copy, keeps copies with the letters A to Z made small.
  // The folding is byte-wise: a second byte of a double-byte character in 0x41-0x5A is
  // folded too (0x83 0x41 becomes 0x83 0x61), so a constraint copied this way names
  // another character there. Callers that need the text as given pass copy 0.
  virtual void SetConstraints(const char* constraint, const char* secondConstraint, int copy);
  virtual void ReleaseTerms();
  // Marks the query's terms in the text newly appended to the buffer; a and b are the
  // caller's, passed on unchanged by the region operations below.
  virtual void HighlightText(TxBuffer* buffer, int32_t a, int32_t b);
  // Appends the region's text (raw, or with white space compressed) and highlights it.
  virtual bool HighlightRegionText(DocumentRegion* region, TxBuffer* buffer, int32_t a, int32_t b,
                                   int raw);
  virtual void HighlightRegionFragment(TextFragment* out, DocumentRegion* region, TxBuffer* buffer,
                                       int32_t start, int32_t length, int32_t a, int32_t b, int raw);
  virtual int32_t ComputeScores(void* results);
  // The squared length of the query vector: the sum over the terms of (weight x idf)^2,
  // idf = ln(N / df) + 1, 0 for a term of no document frequency.
  virtual double ComputeQueryLength();
  virtual void PrepareScoring() {}
  virtual int32_t GetTermInfo(Term* term, void* info);
  virtual int32_t GetUserWord() { return userWord_; }
  virtual void SetUserWord(int32_t word) { userWord_ = word; }

  // What the query terms read of their document.
  CorpusInterface* GetCorpus() override { return TextDocument::GetCorpus(); }
  void* GetAuxiliaryData() override { return TextDocument::GetAuxiliaryData(); }
  bool HasTermTexts() override { return mapping_ != nullptr; }
  const char* TermText(int32_t id) override { return mapping_ ? mapping_->TextOf(id) : nullptr; }
  const char* QueryText(int32_t* length) override;

  TermTextMapping* Mapping() const { return mapping_; }
  const char* Constraint() const { return constraint_; }
  const char* SecondConstraint() const { return secondConstraint_; }
  bool OwnsConstraints() const { return ownsConstraints_ != 0; }
  double DocumentCount() const { return documentCount_; }
  void SetDocumentCount(double n) { documentCount_ = n; }

 protected:
  int32_t userWord_ = 0;
  TermTextMapping* mapping_;
  double documentCount_ = 0.0;
  char* constraint_ = nullptr;
  char* secondConstraint_ = nullptr;
  int32_t ownsConstraints_ = 0;
};

}  // namespace orvane
