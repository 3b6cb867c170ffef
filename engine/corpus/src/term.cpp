/*
 * Supplies the default behaviour of a term that has no corpus, no store and no parts. Subclasses
 * override what they can answer, and several defaults build on other methods, so one override can
 * serve several calls. Iterations without content return an iterator that ends at once rather than
 * null, which lets callers loop and delete without a check.
 */
#include "corpus/term.h"

#include "corpus/document.h"
#include "corpus/termstore.h"
#include "ovkit/pool.h"

namespace orvane {

namespace {

class EmptyCodeIterator : public TermCodeIterator {
 public:
  ORV_POOLED(Pool())
  static BlockPool& Pool() {
    static BlockPool& pool = NewPool("EmptyTermCodeIterator");
    return pool;
  }
};

class EmptyComponents : public ComponentIterator {
 public:
  ORV_POOLED(Pool())
  static BlockPool& Pool() {
    static BlockPool& pool = NewPool("EmptyComponentIterator");
    return pool;
  }
};

}  // namespace

// The base iterators double as the empty ones; the classes above add nothing but a pool to
// allocate from.
bool TermCodeIterator::Next(uint32_t*) { return false; }
bool ComponentIterator::Next(WordRecord**) { return false; }

int32_t Term::GetTermClass() { return 0; }

void Term::StringRepresentation(TxBuffer* buffer) {
  // Without a store nothing is appended and the buffer stays as it was.
  if (TermStore* store = GetTermStore()) store->TermRepresentation(this, buffer);
}

void Term::SurfaceRepresentation(TxBuffer* buffer) { StringRepresentation(buffer); }

bool Term::GetTextSpan(const int32_t**, int32_t*) { return false; }
bool Term::GetLocation(const int32_t**, int32_t*) { return false; }
void Term::SetWeight(double weight) { weight_ = weight; }
void Term::GetTermCode(uint32_t* code) { *code = kNoTermCode; }

// Fills the caller's variable and returns the same pointer, so the call can be used inside an
// expression.
uint32_t* Term::GetEntryCode(uint32_t* code) {
  GetTermCode(code);
  return code;
}

CorpusInterface* Term::GetCorpus() { return nullptr; }
TermStore* Term::GetTermStore() { return nullptr; }
double Term::GetFrequency() { return 0.0; }
Term* Term::NewInstance(int32_t, int32_t, uint32_t, double, int32_t) { return nullptr; }

// The count is optional. The iterator is new and belongs to the caller.
ComponentIterator* Term::StartMorphemeIteration(int32_t* count) {
  if (count) *count = 0;
  return new EmptyComponents;
}

// Goes through GetTermRecord, so a term without a record reports the two words of kNoTermRecord.
void Term::GetTermLocation(uint32_t location[2]) {
  TermRecord record;
  GetTermRecord(&record);
  location[0] = record.first;
  location[1] = record.second;
}

// The record is filled as the iteration starts.
void Term::GetTermRecord(TermRecord* record) {
  *record = kNoTermRecord;
  // The iterator is not wanted, just the record written on the way. The default iteration writes
  // none, so the preset value above remains.
  delete StartSubtermObjectIteration(0, 0, record);
}

TermIterator* Term::StartSubtermObjectIteration(int32_t, int32_t, TermRecord*) { return new EmptyTermIterator; }
TermCodeIterator* Term::StartSubtermIteration(int32_t, TermRecord*) { return new EmptyCodeIterator; }
void* Term::GetAuxiliaryData() { return nullptr; }

}  // namespace orvane
