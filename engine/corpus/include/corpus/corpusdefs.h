// The default bodies the corpus layer gives the later operations of the abstract corpus: a
// corpus kind replaces only what it supports. Also the document-frequency lookup behind IDF
// weighting and the limit passed to statistics and sub-term operations.
#pragma once

#include <cstdint>

#include "corpus/corpusif.h"
#include "corpus/document.h"
#include "ovkit/api.h"

namespace orvane {

class QueryDocument;
class SubdocRegion;
class Term;

// floor(256.5), fixed at program start.
extern ORV_API const int32_t StatisticsLimit;

// What a corpus answers for its settings: the field map's parse settings and the corpus's
// own settings word last.
struct CorpusSettings {
  int32_t parse[8];  // as FieldMap::CopyParseSettings writes them
  uint32_t settings;
};

// A term's code as the corpus's lookups give it: {code, two words of the store's}.
struct CorpusTermRecord {
  uint32_t code;
  uint32_t first;
  uint32_t second;
};

class ORV_API Corpus : public CorpusInterface {
 public:
  // The query parsed and scored against results; the query's scored flag set. Relies on
  // ParseQueryString.
  virtual QueryDocument* ScoreQueryString(const char* text, void* options, void* results, const char* constraint,
                                          int32_t length, int32_t flags, void* extra);
  virtual void Refresh() {}
  virtual Document* NewTextDocument(const char* text, void* second, int32_t length, int copy);
  virtual QueryDocument* ParseQueryString(const char* text, void* options, const char* constraint, int32_t length,
                                          int32_t flags, void* extra, bool scoring);
  virtual void* NewConstrainedSet(const char* constraint);
  virtual void DeleteConstraintResult(void* result) { (void)result; }
  virtual bool LookupTerm(const char* text, CorpusTermRecord* record);
  // LookupTerm, then GetFrequencyByCode of the record's code; true only when both answer true.
  virtual bool GetFrequencyByText(const char* text, CorpusTermRecord* record, uint32_t* frequency);
  virtual bool GetFrequencyByCode(uint32_t code, uint32_t* frequency);
  virtual Term* GetTerm(const char* text);
  // An empty iterator from the class pool.
  virtual SubdocIterator* StartPostingIteration(int32_t selector);
  virtual SubdocRegion* GetSubdocument(uint32_t number);
  virtual const SubdocChain* GetSummary(const void** record, int32_t* size, int32_t a, int32_t b);
  virtual int32_t GetNoDocument() { return -1; }
  virtual int32_t GetDocumentData(int32_t a, int32_t b);
  virtual void* GetAuxiliaryStore() { return nullptr; }
  // Writes SettingsWord() into the record's last word.
  virtual bool GetCorpusSettings(void* a, CorpusSettings* record);
  // The corpus's own settings word; the concrete corpus kinds supply it.
  virtual uint32_t SettingsWord() { return 0; }

  // The document frequency of a term: by its code when it is this corpus's term, else by
  // its text (given, or the term's own); 1.0 when neither is known.
  double DocumentFrequency(Term* term, const char* text);

  Term* GetTermByText(const char* text) override { return GetTerm(text); }
};

}  // namespace orvane
