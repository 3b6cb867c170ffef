// The query term: the term that stands for one entry of a query's term set. It reads its
// data from the entry and the query document and finds the database's term of its text when
// a question needs one.
#pragma once

#include <cstdint>

#include "corpus/term.h"
#include "ovkit/api.h"

namespace orvane {

// An entry of the query term set; entries of one term are chained through next.
struct QueryTermEntry {
  QueryTermEntry* next;
  int32_t textId;         // the term's text in the document's term-text mapping
  int32_t surfaceOffset;  // or, with a surface length 0, the surface text's identifier
  int32_t surfaceLength;
  int32_t reserved[3];
  TermRecord record;
  double weight;
  double frequency;
};

// What the query term asks of its query document.
class QueryTermDocument {
 public:
  virtual ~QueryTermDocument() = default;
  virtual CorpusInterface* GetCorpus() = 0;
  // False when the document keeps no term-text mapping.
  virtual bool HasTermTexts() = 0;
  // The mapping's text of an identifier (null when unknown).
  virtual const char* TermText(int32_t id) = 0;
  // The query text the surface spans refer to.
  virtual const char* QueryText(int32_t* length) = 0;
  virtual void* GetAuxiliaryData() = 0;
};

class ORV_API QueryTerm : public Term {
 public:
  // Neither the document nor the entries are owned.
  QueryTerm(QueryTermDocument* document, QueryTermEntry* entry);

  void StringRepresentation(TxBuffer* buffer) override;
  void SurfaceRepresentation(TxBuffer* buffer) override;
  bool GetTextSpan(const int32_t** span, int32_t* size) override;
  void SetWeight(double weight) override;
  void GetTermCode(uint32_t* code) override;
  uint32_t* GetEntryCode(uint32_t* code) override;
  CorpusInterface* GetCorpus() override;
  TermStore* GetTermStore() override;
  double GetFrequency() override;
  Term* NewInstance(int32_t position, int32_t length, uint32_t code, double weight, int32_t attribute) override;
  ComponentIterator* StartMorphemeIteration(int32_t* count) override;
  void GetTermLocation(uint32_t location[2]) override;
  void GetTermRecord(TermRecord* record) override;
  TermIterator* StartSubtermObjectIteration(int32_t mode, int32_t weightMode, TermRecord* record) override;
  TermCodeIterator* StartSubtermIteration(int32_t mode, TermRecord* record) override;
  void* GetAuxiliaryData() override;

  // The database's term of the text; tried again after a failure.
  bool Resolve();
  Term* Resolved() const { return resolved_; }

 private:
  QueryTermDocument* document_;
  QueryTermEntry* entry_;
  Term* resolved_ = nullptr;  // the database side's
  uint32_t code_;
};

}  // namespace orvane
