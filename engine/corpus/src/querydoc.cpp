/*
 * Holds a query's text with two optional constraint strings, extracts and highlights region text,
 * and sums the squared term weights. Editing terms or databases, highlighting, releasing terms and
 * scoring raise SubclassResponsibility here, so a concrete kind overrides those it uses.
 */
#include "corpus/querydoc.h"

#include <cmath>
#include <cstdlib>

#include "corpus/term.h"
#include "ovkit/exception.h"
#include "ovkit/memory.h"
#include "ovkit/strutil.h"

namespace orvane {

namespace {

// The copy folds bytes, not characters: see SetConstraints.
char* CopyConstraint(const char* text, int copy) {
  if (!text) return nullptr;
  // Without a copy the caller's pointer is kept, so that string must outlive its use here. The
  // const is cast away only to fit the member; std::free is reached only when ownsConstraints_ is
  // set.
  if (!copy) return const_cast<char*>(text);
  return StrUtil::DuplicateLower(text);
}

[[noreturn]] void Unsupported(const char* operation, const char* line) {
  RaiseAt<SubclassResponsibility>("querydoc", line, "QueryDocument", operation);
}

}  // namespace

QueryDocument::QueryDocument(const char* text, TermTextMapping* mapping, int32_t length,
                             const char* constraint, const char* secondConstraint, int copyConstraints,
                             int copyText, uint32_t number, CorpusInterface* corpus)
    : TextDocument(text, length, copyText, number, corpus), mapping_(mapping) {
  SetConstraints(constraint, secondConstraint, copyConstraints);
}

// Setting null constraints frees the owned copies and leaves borrowed ones alone.
QueryDocument::~QueryDocument() { SetConstraints(nullptr, nullptr, 0); }

void QueryDocument::Reset() {
  SetConstraints(nullptr, nullptr, 0);
  // ReleaseTerms throws in this class, so Reset completes only for a kind that overrides it; the
  // constraints are gone by then either way.
  ReleaseTerms();
}

Term* QueryDocument::AddTermString(const char*, int32_t, double, int32_t, int32_t) {
  Unsupported("AddTermString", "314");
}

Term* QueryDocument::GetTerm(Term*) { Unsupported("GetTerm", "320"); }

int32_t QueryDocument::RemoveTerm(Term*) { Unsupported("RemoveTerm", "326"); }

int32_t QueryDocument::AddDatabase(CorpusInterface*) { Unsupported("AddDatabase", "332"); }

int32_t QueryDocument::RemoveDatabase(CorpusInterface*) { Unsupported("RemoveDatabase", "337"); }

void QueryDocument::SetConstraints(const char* constraint, const char* secondConstraint, int copy) {
  // Old copies are freed before the arguments are read, so the arguments must not be strings this
  // document already owns.
  if (ownsConstraints_) {
    std::free(constraint_);
    std::free(secondConstraint_);
  }
  constraint_ = nullptr;
  secondConstraint_ = nullptr;
  ownsConstraints_ = copy;
  // A failed second copy must not leave the first one unowned or the flag wrong.
  char* first = CopyConstraint(constraint, copy);
  try {
    secondConstraint_ = CopyConstraint(secondConstraint, copy);
  } catch (...) {
    if (copy) std::free(first);
    ownsConstraints_ = 0;
    throw;
  }
  constraint_ = first;
}

void QueryDocument::ReleaseTerms() { Unsupported("ReleaseTerms", "364"); }

void QueryDocument::HighlightText(TxBuffer*, int32_t, int32_t) { Unsupported("HighlightText", "377"); }

bool QueryDocument::HighlightRegionText(DocumentRegion* region, TxBuffer* buffer, int32_t a, int32_t b,
                                        int raw) {
  if (!buffer) InvalidArgumentError("buffer != NULL", "QueryDocument::HighlightRegionText");
  const int32_t before = buffer->Length();
  bool answer;
  // Raw text is kept exactly as the region gives it; otherwise its whitespace is compressed before
  // highlighting.
  if (raw) {
    answer = region->GetRawText(buffer);
  } else {
    answer = region->GetText(buffer);
    // Only what the region appended, which lies just before the cursor.
    if (const int32_t appended = buffer->Length() - before; appended > 0) buffer->CompressWhitespace(-appended, 1);
  }
  // Highlighting is skipped when the region added nothing, and the region's own answer is returned
  // in either case.
  if (buffer->Length() > before) HighlightText(buffer, a, b);
  return answer;
}

void QueryDocument::HighlightRegionFragment(TextFragment* out, DocumentRegion* region, TxBuffer* buffer,
                                            int32_t start, int32_t length, int32_t a, int32_t b, int raw) {
  TextFragment fragment = raw ? region->GetRawTextFragment(buffer, start, length)
                              : region->GetTextFragment(buffer, start, length);
  if (fragment.length > 0) HighlightText(buffer, a, b);
  if (out) *out = fragment;
}

int32_t QueryDocument::ComputeScores(void*) { Unsupported("ComputeScores", "369"); }

double QueryDocument::ComputeQueryLength() {
  // Must come before the loop, which reads documentCount_.
  PrepareScoring();
  TermIterator* terms = StartTermIteration(2);
  double sum = 0.0;
  Term* t = nullptr;
  try {
    while (terms->Next(&t)) {
      const double df = t->GetFrequency();
      // A term found in all of 100 documents gets log(1) + 1 = 1, so a weight of 2 adds 4 to the
      // sum. A frequency of zero gives 0, which avoids the division and adds nothing.
      const double idf = df > 0.0 ? std::log(documentCount_ / df) + 1.0 : 0.0;
      const double w = t->Weight() * idf;
      sum += w * w;
      delete t;
      t = nullptr;
    }
  } catch (...) {
    delete terms;
    throw;
  }
  delete terms;
  // This is the sum of squares; no square root is taken.
  return sum;
}

const char* QueryDocument::QueryText(int32_t* length) {
  // The length is optional, and the text returned is the document's own pointer, not a copy.
  if (length) *length = length_;
  return text_;
}

int32_t QueryDocument::GetTermInfo(Term*, void*) { return 0; }

}  // namespace orvane
