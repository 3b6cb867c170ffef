#include "index/querydb.h"

#include <cstring>

#include "corpus/dbinfo.h"
#include "corpus/textdoc.h"
#include "corpus/fldpost.h"
#include "corpus/summaries.h"
#include "index/ixcorpus.h"
#include "corpus/termstore.h"
#include "lexicon/langspec.h"
#include "morpher/morpher.h"

namespace orvane {

CorpusQueryDatabase::CorpusQueryDatabase(DatabaseCorpus* corpus)
    : corpus_(corpus), stack_(0, 32, SystemAllocator::Instance()) {}

CorpusQueryDatabase::~CorpusQueryDatabase() = default;

QueryTermStoreSettings* CorpusQueryDatabase::TermStoreSettings() {
  // A morpheme carries its category's number, not the analyser's code the weighting judges
  // by: once categories were added past the nouns, their numbers fell on codes it rejects.
  if (!partOfSpeechRead_) {
    partOfSpeechRead_ = true;
    TermStore* store = corpus_ ? corpus_->GetTermStore() : nullptr;
    Morpher* morpher = store ? store->GetLexicons() : nullptr;
    LanguageSpec* language = morpher ? morpher->Language() : nullptr;
    if (language && language->codes) {
      const int32_t count = language->CategoryCount() < 256 ? language->CategoryCount() : 256;
      // A category without a code (num, date) keeps one no rule names.
      for (int32_t i = 0; i < 256; ++i) partOfSpeech_[i] = i < count && language->codes[i] > 0 ? language->codes[i] : 0;
      settings_.partOfSpeech = partOfSpeech_;
    }
  }
  return &settings_;
}

IDFStatistics* CorpusQueryDatabase::Statistics() { return corpus_->Statistics(); }

Document* CorpusQueryDatabase::NewTextDocument(const char* text, int32_t length) {
  return corpus_->NewTextDocument(text, length, 1);
}

// The corpus's GetSummary without its trace: a query asks for every hit's summary.
SubdocSummary* CorpusQueryDatabase::Summary(uint32_t subdoc) {
  SubdocSummaries* summaries = corpus_->Subdocs();
  return summaries ? summaries->FindReadOnlySummary(subdoc & kSubdocNumberMask) : nullptr;
}

bool CorpusQueryDatabase::SubdocumentDocument(uint32_t subdoc, int32_t* document) {
  SubdocSummary* record = Summary(subdoc);
  if (!record) return false;
  *document = static_cast<int32_t>(record->document);
  return true;
}

bool CorpusQueryDatabase::DocumentSubdocuments(int32_t document, uint32_t* first, int32_t* count, bool* deleted) {
  DBInfo* info = corpus_->GetDBInfo();
  if (!info || document < 0 || document > info->Info().highestIndex) return false;
  DocumentRecord record{};
  int live = info->GetDocumentInfo(document, &record);
  *deleted = !live || record.valueBytes == -1;
  *first = static_cast<uint32_t>(record.firstTerm);
  *count = record.termCount;
  return true;
}

int32_t CorpusQueryDatabase::HighestDocument() {
  FieldPostings* f = corpus_->GetFieldPostings();
  if (f && f->documentBound >= 0) return f->documentBound;
  if (DBInfo* info = corpus_->GetDBInfo()) return info->Info().highestIndex;
  return corpus_->DocumentCount() - 1;
}

ConstraintResult* CorpusQueryDatabase::EvaluateConstraint(const CompiledConstraint& constraint, int32_t) {
  return corpus_->ComputeConstraintResult(constraint.text.c_str(), &stack_);
}

bool CorpusQueryDatabase::FilterAccepts(const CompiledConstraint& constraint, int32_t document) {
  auto it = filters_.find(constraint.text);
  if (it == filters_.end())
    it = filters_.emplace(constraint.text, std::unique_ptr<ConstraintResult>(EvaluateConstraint(constraint, 0))).first;
  ConstraintResult* result = it->second.get();
  if (!result) return false;
  result->Rewind(0);
  int32_t first, last;
  int member;
  while (result->NextRun(&first, &last, &member))
    if (first <= document && document <= last) return member != 0;
  return false;
}

bool CorpusQueryDatabase::SubdocumentRecord(uint32_t subdoc, int32_t* document, uint32_t* termCount,
                                            int32_t* tag) {
  SubdocSummary* record = Summary(subdoc);
  if (!record) return false;
  *document = static_cast<int32_t>(record->document);
  *tag = record->tag;
  // A scored subdocument holds at least one term: 0 is a summary made before term totals were
  // kept, which is not damped.
  *termCount = record->state > 0 ? static_cast<uint32_t>(record->state) : UINT32_MAX;
  return true;
}

}  // namespace orvane
