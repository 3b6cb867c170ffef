/*
 * Numbers subdocument summaries and reuses the numbers of freed ones. Freed records form a chain
 * through their link fields, with freeHead_ as its start and freeCount_ as its length, while
 * nextNumber_ is the next number not yet given out. NewSummary takes from the chain before it
 * extends the numbering, and FreeSummary pushes onto it. A subclass supplies the storage through
 * GetRecord and GetRecordSize, whose versions here just raise an error.
 */
#include "corpus/summaries.h"

#include <cstring>

#include "ovkit/exception.h"
#include "ovkit/storecache.h"

namespace orvane {

// ElementSpace: what only a numbering store can answer.

void ElementSpace::NewElement(uint32_t*) { ORV_RAISE(SubclassResponsibility, "ElementSpace", "NewElement"); }

void ElementSpace::GetLiveCount(uint32_t*) { ORV_RAISE(SubclassResponsibility, "ElementSpace", "GetLiveCount"); }

double ElementSpace::GetLiveCountAsReal() {
  ORV_RAISE(SubclassResponsibility, "ElementSpace", "GetLiveCountAsReal");
}

ElementIterator* ElementSpace::StartElementIteration() {
  ORV_RAISE(SubclassResponsibility, "ElementSpace", "StartElementIteration");
}

// SubdocSummaries

namespace {

// Stored in a record's state while it is on the free chain; FindSummary uses it to hide the
// record.
constexpr int32_t kFreedState = -1;

// The subdocument's summary record; a subdocument without one is a fatal error.
SubdocSummary* SummaryOf(SubdocRegion* subdoc, int32_t* size, const char* failure) {
  SubdocSummary* summary = nullptr;
  *size = 0;
  if (subdoc->GetSummary(&summary, size, 0)->Contains(&NoSummaryKind) || !summary) FatalError(failure);
  return summary;
}

// Regions may overlap: a move, not a copy.
void CopyInto(SubdocSummary* record, int32_t recordSize, const SubdocSummary* summary, int32_t size) {
  // The smaller size wins. A summary of 40 bytes going into a record of 64 fills the first 40 and
  // leaves the other 24 as they were.
  int32_t n = size < recordSize ? size : recordSize;
  if (n > 0) std::memmove(record, summary, static_cast<size_t>(n));
}

}  // namespace

// The call is qualified because a virtual call in a constructor would not reach a subclass anyway.
SubdocSummaries::SubdocSummaries() { SubdocSummaries::Clear(); }

void SubdocSummaries::NewElement(uint32_t* number) {
  SubdocSummary* record;
  int32_t size;
  NewSummary(number, &record, &size);
}

// Numbers given out less those on the free chain: with nextNumber_ at 10 and 2 freed, 8 are live.
void SubdocSummaries::GetLiveCount(uint32_t* count) { *count = nextNumber_ - static_cast<uint32_t>(freeCount_); }

double SubdocSummaries::GetLiveCountAsReal() {
  uint32_t count;
  GetLiveCount(&count);
  return static_cast<double>(count);
}

ElementIterator* SubdocSummaries::StartElementIteration() { return new ElementIterator; }

// The number freed last is reused first. After freeing 3 and then 7 the chain is 7, 3, so the next
// two calls give 7 and 3, and the one after that takes nextNumber_.
void SubdocSummaries::NewSummary(uint32_t* number, SubdocSummary** record, int32_t* size) {
  *size = GetRecordSize();
  const bool reused = freeCount_ > 0;
  uint32_t n = reused ? freeHead_ : nextNumber_++;
  SubdocSummary* r = GetRecord(n, 1, 0, 1);
  if (!r) InvalidArgumentError("result != NULL", "SubdocSummaries::NewSummary");
  if (reused) {
    // The link must be read before the record goes to the caller, whose data may overwrite it.
    freeHead_ = static_cast<uint32_t>(r->link);
    r->state = 0;
    --freeCount_;
  }
  *number = n;
  *record = r;
}

void SubdocSummaries::InsertSubdocument(uint32_t* number, SubdocRegion* subdoc, SubdocSummary** record) {
  int32_t size, recordSize;
  // Fetched before a number is taken, so a subdocument without a summary uses none up.
  SubdocSummary* summary = SummaryOf(subdoc, &size, "InsertSubdocument: no subdocument summary");
  NewSummary(number, record, &recordSize);
  CopyInto(*record, recordSize, summary, size);
}

void SubdocSummaries::RecycleDocumentSummary(SubdocRegion* subdoc, SubdocSummary* record) {
  int32_t size;
  SubdocSummary* summary = SummaryOf(subdoc, &size, "RecycleDocumentSummary: no subdocument summary");
  CopyInto(record, GetRecordSize(), summary, size);
}

SubdocSummary* SubdocSummaries::GetSummaryRecord(uint32_t number, int writable) {
  return FindSummary(number, 0, writable);
}

// Gives null both for a record that does not exist and for a freed one, so callers need not look
// at state.
SubdocSummary* SubdocSummaries::FindSummary(uint32_t number, int32_t hint, int writable) {
  SubdocSummary* r = GetRecord(number, writable, hint, 0);
  return (r && r->state != kFreedState) ? r : nullptr;
}

// Unlike FindSummary this asks GetRecord to supply the record. Only state is changed for a freed
// one; taking numbers off the free chain is the work of TakeFreedRange.
SubdocSummary* SubdocSummaries::EnsureSummary(uint32_t number, int32_t hint) {
  SubdocSummary* r = GetRecord(number, 1, hint, 1);
  if (!r) InvalidArgumentError("result != NULL", "SubdocSummaries::EnsureSummary");
  if (r->state == kFreedState) r->state = 0;
  return r;
}

void SubdocSummaries::FreeSummary(uint32_t number) {
  // A number that is already free is not found here, so freeing it twice cannot put it on the
  // chain twice.
  SubdocSummary* r = GetSummaryRecord(number, 1);
  if (!r) return;
  ++freeCount_;
  // The old head has to be saved in the link before freeHead_ is overwritten, or the rest of the
  // chain would be lost. The cast keeps the bits, and reading the link casts them back.
  r->link = static_cast<int32_t>(freeHead_);
  r->state = kFreedState;
  freeHead_ = number;
}

SubdocSummary* SubdocSummaries::AppendSummary(uint32_t* number) {
  const uint32_t n = nextNumber_;
  SubdocSummary* r = GetRecord(n, 1, 0, 1);
  if (!r) InvalidArgumentError("result != NULL", "SubdocSummaries::AppendSummary");
  // Advanced after the record is in hand, so a failure does not use up the number. The free chain
  // is not consulted here.
  ++nextNumber_;
  r->state = 0;
  *number = n;
  return r;
}

// Takes the numbers from first on, count of them, off the free chain and marks them live. Numbers
// in the range that were not free stay as they are, and the result is still 1. An empty range
// succeeds at once.
int SubdocSummaries::TakeFreedRange(uint32_t first, uint32_t count) {
  if (count == 0) return 1;
  // Compared by subtraction, since first + count could wrap around. With nextNumber_ at 10, first
  // 8 and count 3, 3 exceeds 2 and the range is refused.
  if (first >= nextNumber_ || count > nextNumber_ - first) return 0;
  // Checked up front, so that a range with a missing record is refused before the chain is
  // touched.
  for (uint32_t n = first; n < first + count; ++n)
    if (!GetRecord(n, 0, 0, 0)) return 0;
  // One walk over the chain unlinks every number of the range.
  uint32_t previous = kInvalidNumber;
  uint32_t at = freeHead_;
  int32_t taken = 0;
  // The step limit ends the walk even if the links run in a circle. For the chain 9, 5, 4, 2 and
  // the range 4 to 5, record 9 is linked first to 4 and then to 2, and two are taken.
  for (int32_t steps = freeCount_; at != kInvalidNumber && steps > 0; --steps) {
    SubdocSummary* r = GetRecord(at, 1, 0, 0);
    if (!r) break;
    const uint32_t next = static_cast<uint32_t>(r->link);
    if (at >= first && at - first < count) {
      r->state = 0;
      r->link = 0;
      if (previous == kInvalidNumber) {
        freeHead_ = next;
      } else if (SubdocSummary* p = GetRecord(previous, 1, 0, 0)) {
        p->link = static_cast<int32_t>(next);
      }
      ++taken;
    } else {
      // Moves on only past records that stay, so that several removals in a row are all bridged
      // from the same predecessor.
      previous = at;
    }
    at = next;
  }
  freeCount_ -= taken;
  return 1;
}

int32_t SubdocSummaries::GetRecordSize() { ORV_RAISE(SubclassResponsibility, "SubdocSummaries", "GetRecordSize"); }

// Forgets the free chain without visiting its records; nextNumber_ is not changed here.
void SubdocSummaries::Clear() {
  freeCount_ = 0;
  freeHead_ = kInvalidNumber;
}

void SubdocSummaries::AddToNumber(uint32_t* result, uint32_t a, uint32_t b) { *result = a + b; }

void SubdocSummaries::SubtractFromNumber(uint32_t* result, uint32_t a, uint32_t b) { *result = a - b; }

bool SubdocSummaries::GetCreationStamp(CreationStamp::Record*) { return false; }

SubdocSummary* SubdocSummaries::GetRecord(uint32_t, int, int32_t, int) {
  ORV_RAISE(SubclassResponsibility, "SubdocSummaries", "GetRecord");
}

}  // namespace orvane
