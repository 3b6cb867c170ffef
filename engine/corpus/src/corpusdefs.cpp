/*
 * Gives the base corpus neutral answers, such as null, false, zero or an empty iteration, and
 * builds a few composite operations on them. ScoreQueryString depends on ParseQueryString, and
 * GetFrequencyByText chains LookupTerm to GetFrequencyByCode. DocumentFrequency tries these
 * lookups and falls back to 1.0.
 */
#include "corpus/corpusdefs.h"

#include <cmath>

#include "corpus/querydoc.h"
#include "corpus/term.h"
#include "ovkit/memory.h"

namespace orvane {

// Comes out as 256.
const int32_t StatisticsLimit = static_cast<int32_t>(std::floor(256.5));

namespace {

// Used by DocumentFrequency only, which is not reentrant.
TxBuffer& SharedText() {
  // Made on first use and not deleted, so it also outlasts static destruction.
  static TxBuffer* buffer = new TxBuffer(32, SystemAllocator::Instance());
  return *buffer;
}

}  // namespace

QueryDocument* Corpus::ScoreQueryString(const char* text, void* options, void* results, const char* constraint,
                                        int32_t length, int32_t flags, void* extra) {
  QueryDocument* query = ParseQueryString(text, options, constraint, length, flags, extra, true);
  // The base parser yields null, so nothing is scored unless a parser supplies a query.
  if (!query) return nullptr;
  query->ComputeScores(results);
  query->SetUserWord(1);
  return query;
}

Document* Corpus::NewTextDocument(const char*, void*, int32_t, int) { return nullptr; }

QueryDocument* Corpus::ParseQueryString(const char*, void*, const char*, int32_t, int32_t, void*, bool) {
  return nullptr;
}

void* Corpus::NewConstrainedSet(const char*) { return nullptr; }

bool Corpus::LookupTerm(const char*, CorpusTermRecord*) { return false; }

bool Corpus::GetFrequencyByText(const char* text, CorpusTermRecord* record, uint32_t* frequency) {
  if (!LookupTerm(text, record)) return false;
  return GetFrequencyByCode(record->code, frequency);
}

bool Corpus::GetFrequencyByCode(uint32_t, uint32_t*) { return false; }

Term* Corpus::GetTerm(const char*) { return nullptr; }

SubdocIterator* Corpus::StartPostingIteration(int32_t) { return new EmptySubdocIterator; }

SubdocRegion* Corpus::GetSubdocument(uint32_t) { return nullptr; }

const SubdocChain* Corpus::GetSummary(const void** record, int32_t* size, int32_t, int32_t) {
  if (record) *record = nullptr;
  if (size) *size = 0;
  return &NoSummaryKind;
}

int32_t Corpus::GetDocumentData(int32_t, int32_t) { return 0; }

bool Corpus::GetCorpusSettings(void*, CorpusSettings* record) {
  record->settings = SettingsWord();
  return true;
}

double Corpus::DocumentFrequency(Term* term, const char* text) {
  uint32_t frequency = 0;
  // A term of this corpus is looked up by its code alone; if that fails the answer is 1.0 and the
  // text is not tried.
  if (term && term->GetCorpus() == this) {
    uint32_t code = kNoTermCode;
    term->GetEntryCode(&code);
    if (GetFrequencyByCode(code, &frequency)) return static_cast<double>(frequency);
    return 1.0;
  }
  if (!text) {
    if (!term) return 1.0;
    TxBuffer& buffer = SharedText();
    // The buffer still holds the text of the last call, which must go before the new term is
    // written.
    buffer.MoveCursor(0, 1);
    buffer.Delete(buffer.Length(), nullptr);
    term->StringRepresentation(&buffer);
    // Points into the shared buffer, so it is good only until the buffer changes again.
    text = buffer.CString();
  }
  CorpusTermRecord record{kNoTermCode, kNoTermCode, kNoTermCode};
  if (GetFrequencyByText(text, &record, &frequency)) return static_cast<double>(frequency);
  return 1.0;
}

}  // namespace orvane
