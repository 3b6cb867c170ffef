// A query's view of an opened database: its statistics, text documents, summaries, document
// records and constraints.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "index/qrytimer.h"
#include "index/querywts.h"
#include "ovkit/api.h"
#include "ovkit/memory.h"

namespace orvane {

class ORV_API CorpusQueryDatabase : public QueryDatabase, public SubdocumentSource {
 public:
  // The corpus is not owned.
  explicit CorpusQueryDatabase(DatabaseCorpus* corpus);
  ~CorpusQueryDatabase() override;

  IDFStatistics* Statistics() override;
  // The part-of-speech table comes from the language of the corpus's term store.
  QueryTermStoreSettings* TermStoreSettings() override;
  Document* NewTextDocument(const char* text, int32_t length) override;
  bool SubdocumentDocument(uint32_t subdoc, int32_t* document) override;
  bool DocumentSubdocuments(int32_t document, uint32_t* first, int32_t* count, bool* deleted) override;
  int32_t HighestDocument() override;
  ConstraintResult* EvaluateConstraint(const CompiledConstraint& constraint, int32_t highest) override;
  // The filter's result over the database is computed once per text and kept.
  bool FilterAccepts(const CompiledConstraint& constraint, int32_t document) override;
  SubdocumentSource* Subdocuments() override { return this; }
  DatabaseCorpus* Corpus() override { return corpus_; }
  // The document of a subdocument, its term total and its field's tag, kept in its summary by
  // the build.
  bool SubdocumentRecord(uint32_t subdoc, int32_t* document, uint32_t* termCount, int32_t* tag) override;

 private:
  SubdocSummary* Summary(uint32_t subdoc);

  DatabaseCorpus* corpus_;
  QueryTermStoreSettings settings_;
  int32_t partOfSpeech_[256] = {};
  bool partOfSpeechRead_ = false;
  MemoryStack stack_;
  std::map<std::string, std::unique_ptr<ConstraintResult>> filters_;
};

}  // namespace orvane
