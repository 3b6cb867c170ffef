/*
 * Stands in for a document known by corpus and number, and fetches the real one only when its
 * content is asked for. The content calls below go through RealDocument, which keeps what it
 * fetched for later calls. If no real document can be had, the Document base class answers
 * instead.
 */
#include "corpus/scoreddoc.h"

#include "corpus/indexedcorpus.h"

namespace orvane {

ScoredDocument::ScoredDocument(IndexedCorpus* corpus, uint32_t number) : Document(corpus, number) {}

// The fetched document is owned here, so pointers obtained from it must not be used after this
// object is gone. Deleting is harmless when nothing was fetched.
ScoredDocument::~ScoredDocument() { delete realDocument_; }

// The result may be null: there may be no corpus, the corpus may not be an IndexedCorpus, or it
// may return no document. Null is not remembered as an answer, so the next call tries again.
Document* ScoredDocument::RealDocument() {
  if (!realDocument_ && corpus_) {
    if (auto* corpus = dynamic_cast<IndexedCorpus*>(corpus_)) realDocument_ = corpus->GetDocument(number_);
  }
  return realDocument_;
}

bool ScoredDocument::GetText(TxBuffer* buffer) {
  Document* real = RealDocument();
  // The base call is qualified on purpose. An unqualified GetText would come back to this method
  // and recurse without end.
  return real ? real->GetText(buffer) : Document::GetText(buffer);
}

bool ScoredDocument::GetRawText(TxBuffer* buffer) {
  Document* real = RealDocument();
  return real ? real->GetRawText(buffer) : Document::GetRawText(buffer);
}

TextFragment ScoredDocument::GetTextFragment(TxBuffer* buffer, int32_t start, int32_t length) {
  Document* real = RealDocument();
  return real ? real->GetTextFragment(buffer, start, length) : Document::GetTextFragment(buffer, start, length);
}

TextFragment ScoredDocument::GetRawTextFragment(TxBuffer* buffer, int32_t start, int32_t length) {
  Document* real = RealDocument();
  return real ? real->GetRawTextFragment(buffer, start, length)
              : Document::GetRawTextFragment(buffer, start, length);
}

const Extent* ScoredDocument::GetExtent() {
  Document* real = RealDocument();
  return real ? real->GetExtent() : Document::GetExtent();
}

int32_t ScoredDocument::GetStoredCount() {
  Document* real = RealDocument();
  return real ? real->GetStoredCount() : Document::GetStoredCount();
}

int32_t ScoredDocument::GetSubdocCount() {
  Document* real = RealDocument();
  return real ? real->GetSubdocCount() : Document::GetSubdocCount();
}

// Both results are written by whichever document answers, so nothing is preset here.
void ScoredDocument::GetSubdocRange(uint32_t* first, int32_t* count) {
  if (Document* real = RealDocument())
    real->GetSubdocRange(first, count);
  else
    Document::GetSubdocRange(first, count);
}

FieldIterator* ScoredDocument::StartFieldIteration(int32_t tag) {
  Document* real = RealDocument();
  return real ? real->StartFieldIteration(tag) : Document::StartFieldIteration(tag);
}

int32_t ScoredDocument::GetPageCount() {
  Document* real = RealDocument();
  return real ? real->GetPageCount() : Document::GetPageCount();
}

// The receiver and mode are passed on unchanged; the page number is not checked at this level.
int32_t ScoredDocument::GetPageFile(int32_t page, PageReceiver* receiver, int32_t mode) {
  Document* real = RealDocument();
  return real ? real->GetPageFile(page, receiver, mode) : Document::GetPageFile(page, receiver, mode);
}

}  // namespace orvane
