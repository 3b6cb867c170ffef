/*
 * Presents the entries of a database corpus's term store as term objects that keep their stored
 * record and go back to the corpus for spelling, frequency and postings on demand. The term
 * iterator wraps each stored record in a new term, and a term's posting iteration wraps each
 * posting word in a new posting object. Terms and iterators hold a bare corpus pointer, so the
 * corpus must outlive them.
 */
#include "index/ixterm.h"

#include "corpus/termstore.h"
#include "index/idfstats.h"
#include "index/ixcorpus.h"
#include "ovkit/lrucache.h"
#include "ovkit/memory.h"

namespace orvane {

namespace {

class SubdocPosting : public Posting {
 public:
  explicit SubdocPosting(uint32_t word) : word_(word) {}
  uint32_t GetCode() override { return word_ & kSubdocNumberMask; }
  // The word's top bits carry the coded in-subdocument frequency.
  uint32_t GetFrequency() override { return word_ >> 28; }
  uint32_t GetFirst() override { return 0; }
  uint32_t GetSecond() override { return 0; }

 private:
  uint32_t word_;
};

class SubdocPostings : public PostingIterator {
 public:
  // Takes ownership of the iterator. The static_cast is unchecked, so only an
  // IndexedCorpus_PostingIterator or null may be passed; null gives an empty iteration.
  explicit SubdocPostings(SubdocIterator* postings) : postings_(static_cast<IndexedCorpus_PostingIterator*>(postings)) {}
  bool Next(Posting** posting) override {
    uint32_t word;
    if (!postings_ || !postings_->NextPosting(&word)) return false;
    *posting = new SubdocPosting(word);
    return true;
  }

 private:
  std::unique_ptr<IndexedCorpus_PostingIterator> postings_;
};

}  // namespace

BlockPool& DatabaseTerm::Pool() {
  static BlockPool& pool = NewPool("DatabaseTerm");
  return pool;
}

// Null and empty text differ: null leaves hasText_ false, so StringRepresentation asks the term
// store for the spelling, while an empty string counts as known text and appends nothing.
DatabaseTerm::DatabaseTerm(DatabaseCorpus* corpus, const TermRecord& record, const char* text, double weight,
                           int32_t count)
    : corpus_(corpus), record_(record), text_(text ? text : ""), hasText_(text != nullptr), count_(count) {
  weight_ = weight;
  word2_ = 1;
}

void DatabaseTerm::StringRepresentation(TxBuffer* buffer) {
  if (hasText_) {
    if (!text_.empty()) buffer->Append(text_.c_str(), static_cast<int32_t>(text_.size()));
    return;
  }
  if (TermStore* store = corpus_->GetTermStore()) store->LexemeRepresentation(record_, nullptr, buffer);
}

bool DatabaseTerm::GetTextSpan(const int32_t** span, int32_t* size) {
  *span = span_;
  *size = 2;
  return false;
}

CorpusInterface* DatabaseTerm::GetCorpus() { return corpus_; }

TermStore* DatabaseTerm::GetTermStore() { return corpus_->GetTermStore(); }

double DatabaseTerm::GetFrequency() {
  uint32_t frequency = 0;
  corpus_->GetTermFrequency(static_cast<int32_t>(record_.code & kElementMask), &frequency);
  return frequency;
}

PostingIterator* DatabaseTerm::StartPostingIteration(int32_t) {
  // Asking the corpus for the postings of an element it has no record of is fatal.
  const int32_t element = static_cast<int32_t>(record_.code & kElementMask);
  bool known = false;
  // An element without a record, or a corpus without statistics, ends up with an iterator that
  // stops at once. The pin serves the lookup alone and is released before the corpus starts
  // reading postings.
  if (IDFStatistics* statistics = corpus_->Statistics()) {
    LRUPin pin;
    known = statistics->Find(element, &pin) != nullptr;
    pin.Release();
  }
  return new SubdocPostings(known ? corpus_->StartPostingIteration(element) : nullptr);
}

void DatabaseTerm::GetKey(uint32_t key[3]) {
  key[0] = record_.code;
  key[1] = record_.first;
  key[2] = record_.second;
}

DatabaseTermIterator::DatabaseTermIterator(DatabaseCorpus* corpus)
    : corpus_(corpus), records_(corpus->GetTermStore() ? corpus->GetTermStore()->NewTermIterator() : nullptr) {}

DatabaseTermIterator::~DatabaseTermIterator() { delete records_; }

bool DatabaseTermIterator::Next(Term** term) {
  TermRecord record;
  // Without a term store records_ is null, and the walk ends at the first call.
  if (!records_ || !records_->Next(&record)) return false;
  *term = new DatabaseTerm(corpus_, record, nullptr, 1.0, 1);
  return true;
}

}  // namespace orvane
