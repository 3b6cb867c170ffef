/*
 * Gives term statistics kinds their fallback behaviour: iterations that end at once, record
 * requests that find nothing, and an AddOccurrences that throws SubclassResponsibility. The
 * iterator classes add only pooled allocation and rely on the base Next, which returns false.
 */
#include "corpus/idftypes.h"

#include "ovkit/exception.h"
#include "ovkit/pool.h"

namespace orvane {

namespace {

BlockPool& RecordIteratorPool() {
  static BlockPool& pool = NewPool("TermStatistics_RecordIterator");
  return pool;
}
BlockPool& CodeIteratorPool() {
  static BlockPool& pool = NewPool("TermStatistics_CodeIterator");
  return pool;
}

class EmptyRecordIterator : public StatisticsRecordIterator {
 public:
  ORV_POOLED(RecordIteratorPool())
};

class EmptyCodeIterator : public StatisticsCodeIterator {
 public:
  ORV_POOLED(CodeIteratorPool())
};

}  // namespace

bool StatisticsRecordIterator::Next(uint32_t*, void**) { return false; }
bool StatisticsCodeIterator::Next(uint32_t*) { return false; }

void TermStatistics::Reset() {
  // The count goes back to zero even when there is no store to clear.
  count_ = 0;
  if (store_) store_->Clear();
}

void TermStatistics::AddOccurrences(const uint32_t*, uint32_t, void*) {
  // Reported at the site the statistics kinds have always named.
  SubclassResponsibility e("TermStatistics", "AddOccurrences");
  e.SetRaiseSite("idftypes", "121");
  e.Notify();
  throw e;
}

void* TermStatistics::LookupStatistics(const uint32_t* key, int32_t* flag, void* extra) {
  // The flag is zeroed before the search, so it reads 0 whatever FindStatistics returns; a null
  // flag is accepted.
  if (flag) *flag = 0;
  return FindStatistics(key, extra);
}

// Callers get a real iterator rather than null, so they can loop without a check.
StatisticsRecordIterator* TermStatistics::StartRecordIteration() { return new EmptyRecordIterator; }
StatisticsCodeIterator* TermStatistics::StartCodeIteration() { return new EmptyCodeIterator; }
StatisticsCodeIterator* TermStatistics::StartDocumentIteration() { return new EmptyCodeIterator; }
void* TermStatistics::GetRecordFor(const uint32_t*, int32_t, void*) { return nullptr; }
void* TermStatistics::GetRecordAt(int32_t, int32_t, void*) { return nullptr; }

}  // namespace orvane
