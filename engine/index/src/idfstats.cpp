/*
 * Maintains a two-word record per element: how many documents contain it, and where its postings
 * are. Indexing takes two passes. CountOccurrence first counts documents and marks the record as
 * awaiting postings; PostingCallback then clears the mark and fills the lists, whose final length
 * is by then known. Later changes go through AddElementPosting and RemovePostingRanges, which work
 * on a copy of the record and look it up again to store it, because the postings store can
 * displace cached pages. Released element numbers are chained through their own records and
 * reused.
 */
#include "index/idfstats.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "corpus/termstore.h"
#include "morpher/morpher.h"
#include "ovkit/backingstore.h"
#include "ovkit/osfile.h"
#include "ovkit/pool.h"

namespace orvane {

// The floor gives 256, which is a weight of 1.0 in 1/256 units.
int32_t gDefaultPostingWeight = static_cast<int32_t>(std::floor(256.5));

// Uses the natural logarithm: 10 of 1000 documents give ln 100 + 1, about 5.6, and an element
// found in all documents gives 1.0. The test on n avoids a division by zero.
double IdfWeight(double total, double n) { return n > 0 ? std::log(total / n) + 1.0 : 0.0; }

PostingsStore::~PostingsStore() = default;

// Applies the ranges in turn while postings remain and returns nonzero if any were removed. Each
// range includes its first document and excludes its last. A negative position with a positive
// count means that the list is gone and its one remaining posting was handed back in `left`.
int PostingsStore::RemoveRanges(const uint32_t* firsts, const uint32_t* lasts, int32_t ranges, int32_t* position,
                                int32_t* count, uint32_t* lastRemaining) {
  int any = 0;
  uint32_t left = 0;
  for (int32_t i = 0; i < ranges && *count > 0; ++i) {
    if (*position < 0) {
      // The one posting left was given back: a later range may still take it.
      const uint32_t d = left & kDocumentMask;
      for (int32_t j = i; j < ranges; ++j)
        if ((firsts[j] & kDocumentMask) <= d && d < (lasts[j] & kDocumentMask)) {
          *count = 0;
          return 1;
        }
      break;
    }
    any |= RemoveRange(&firsts[i], &lasts[i], position, count, &left);
  }
  // The caller gets the leftover posting only when it no longer lies in a list; with a valid
  // position it has to be read from there.
  if (any && lastRemaining && *count == 1 && *position < 0) *lastRemaining = left;
  return any;
}

namespace {

// A released pin record is emptied, so that it can be filled again or released twice safely.
void Unpin(LRUPin& pin) {
  pin.Release(1);
  pin = LRUPin{};
}

BlockPool& SinglePool() {
  static BlockPool& pool = NewPool("IDFStatistics_SinglePosting");
  return pool;
}

BlockPool& EmptyPool() {
  static BlockPool& pool = NewPool("IDFStatistics_NoPostings");
  return pool;
}

// The one posting kept in a statistics record.
class SinglePostingIterator : public ElementIterator {
 public:
  explicit SinglePostingIterator(uint32_t word) : word_(word) {}
  bool Next(char** element) override {
    if (done_) return false;
    done_ = true;
    *element = reinterpret_cast<char*>(&word_);
    return true;
  }
  ORV_POOLED(SinglePool())

 private:
  // Next returns a pointer to this copy, so the result does not depend on the record's page but
  // lasts only as long as the iterator.
  uint32_t word_;
  bool done_ = false;
};

// Stands for a missing list, so that RecordPostings has an object to return instead of null.
class NoPostingsIterator : public ElementIterator {
 public:
  ORV_POOLED(EmptyPool())
};

}  // namespace

// Without a separate source the object is its own source, so calls through source_ need no null
// test.
IDFStatistics::IDFStatistics(void* owner, DocumentSource* documents, PostingsStore* postings, IDFStatistics* source)
    : owner_(owner), documents_(documents), postings_(postings), source_(source ? source : this) {}

IDFStatistics::~IDFStatistics() = default;

void IDFStatistics::Clear() {
  if (owner_) ResetNumbering();
  documentCount_ = 0;
  if (documents_) documents_->ClearDocuments();
  if (postings_) postings_->ClearPostings();
  weight_ = 1.0;
  // With the running element at -1, the next posting has to look up its record instead of
  // continuing a list that was just cleared.
  lastDocument_ = currentElement_ = currentPosition_ = currentCount_ = -1;
}

int32_t IDFStatistics::DocumentCount() { return IsLocal() ? documentCount_ : source_->DocumentCount(); }

// Returns how many other documents were counted for the element before this one, or -1 if there is
// no record. Documents 5, 5, 8 return 0, 0, 1 and leave a count of 2. Only the latest document is
// remembered, so the occurrences in one document must arrive together; coming back to it later
// would count it again.
int32_t IDFStatistics::CountOccurrence(int32_t element, int32_t document) {
  if (IsNullElement(static_cast<uint32_t>(element))) return -1;
  LRUPin pin;
  uint32_t* r = RecordForCounting(element, &pin);
  if (!r) return -1;
  int32_t before;
  if (r[0] == 0) {
    r[1] = static_cast<uint32_t>(document);
    // During counting the second word holds the latest document, not a position. The flag tells
    // readers of the record which of the two it is.
    r[0] = postings_ ? (kAwaitingPostings | 1u) : 1u;
    before = 0;
  } else {
    before = static_cast<int32_t>(r[0] & ~kAwaitingPostings);
    if (SameDocument(r[1], static_cast<uint32_t>(document))) {
      Unpin(pin);
      return before - 1;
    }
    r[1] = static_cast<uint32_t>(document);
    // The count is raised apart from the flag, which keeps its state.
    r[0] = (r[0] & kAwaitingPostings) | ((r[0] + 1) & ~kAwaitingPostings);
  }
  Unpin(pin);
  if (!SameDocument(static_cast<uint32_t>(lastDocument_), static_cast<uint32_t>(document))) {
    ++documentCount_;
    lastDocument_ = document;
  }
  return before;
}

// The word is returned as stored, including kAwaitingPostings if that is set.
uint32_t IDFStatistics::GetFrequency(int32_t element, const uint32_t* record) {
  if (record && IsLocal()) return record[0];
  LRUPin pin;
  const uint32_t* r = source_->Find(element, &pin);
  uint32_t f = r ? r[0] : 0;
  Unpin(pin);
  return f;
}

// For local statistics the caller must pass a record, as it is read without a test. If another
// source has no record of the element, the current weight stays in force.
double IDFStatistics::ComputeWeight(int32_t element, const uint32_t* record) {
  double total = documents_ ? documents_->DocumentTotal() : documentCount_;
  uint32_t df;
  if (IsLocal()) {
    df = record[0];
  } else {
    LRUPin pin;
    const uint32_t* r = source_->Find(element, &pin);
    if (!r) return weight_;
    df = r[0];
    Unpin(pin);
  }
  return IdfWeight(total, static_cast<double>(df & ~kAwaitingPostings));
}

void IDFStatistics::PostingCallback(int32_t element, const uint32_t* documentWord, int32_t weightArgument) {
  if (!postings_) return;
  if (currentElement_ == -1 || !SameElement(static_cast<uint32_t>(element), static_cast<uint32_t>(currentElement_))) {
    currentElement_ = element;
    LRUPin pin;
    uint32_t* r = Lookup(element, 1, &pin);
    if (!r) {
      currentCount_ = currentPosition_ = -1;
      return;
    }
    // The element's first posting ends its counting phase: the document in the second word is
    // replaced by -1, meaning that no list exists yet.
    if (r[0] & kAwaitingPostings) {
      r[0] &= ~kAwaitingPostings;
      r[1] = static_cast<uint32_t>(-1);
    }
    if (weightFlag_) weight_ = ComputeWeight(element, r);
    // With a store of kind 4, a sole posting is written into the second word itself, and no list
    // is made.
    if (r[0] == 1 && postings_->Kind() == 4) {
      postings_->StorePosting(reinterpret_cast<char*>(&r[1]), documentWord, weightArgument, weight_);
      Unpin(pin);
      // Nothing further belongs to this element: a stray second posting must not go into
      // the list of the element before it.
      currentCount_ = currentPosition_ = -1;
      return;
    }
    // Position and count are kept in members, so further postings of the same element need no
    // lookup. This relies on postings arriving grouped by element.
    currentPosition_ = static_cast<int32_t>(r[1]);
    currentCount_ = static_cast<int32_t>(r[0]);
    Unpin(pin);
  }
  if (currentCount_ == -1) return;
  int32_t was = currentPosition_;
  postings_->AddPosting(documentWord, weightArgument, weight_, &currentPosition_, currentCount_);
  if (currentPosition_ != was) {
    // The record is looked up again: adding may have pushed its page out of the shared cache.
    LRUPin pin;
    uint32_t* r = Lookup(element, 0, &pin);
    if (r) r[1] = static_cast<uint32_t>(currentPosition_);
    Unpin(pin);
  }
}

// Reads the second word according to the first: {3, 40} is a list of three postings at position
// 40, while {1, w} with a store of kind 4 is the posting w itself.
ElementIterator* IDFStatistics::RecordPostings(const uint32_t* record) {
  // A record still awaiting its postings pass holds a document, not a position.
  if (!postings_ || !record || (record[0] & kAwaitingPostings) || record[0] == 0) return new NoPostingsIterator;
  if (record[0] == 1 && postings_->Kind() == 4) return new SinglePostingIterator(record[1]);
  if (static_cast<int32_t>(record[1]) == -1) return new NoPostingsIterator;
  return postings_->NewIterator(static_cast<int32_t>(record[1]), static_cast<int32_t>(record[0]));
}

ElementIterator* IDFStatistics::ElementPostings(int32_t element) {
  LRUPin pin;
  const uint32_t* r = Find(element, &pin);
  // The two words are copied before the pin is released, because the page may be displaced
  // afterwards.
  uint32_t copy[2] = {0, 0};
  if (r) {
    copy[0] = r[0];
    copy[1] = r[1];
  }
  Unpin(pin);
  return RecordPostings(r ? copy : nullptr);
}

int IDFStatistics::RemovePostings(int32_t element, const uint32_t* first, const uint32_t* last) {
  uint32_t lo = *first, hi = *last;
  return RemovePostingRanges(element, &lo, &hi, 1);
}

// Returns 1 if something was removed. With more than one range the caller's arrays are changed:
// their bounds are masked to document numbers and sorted.
int IDFStatistics::RemovePostingRanges(int32_t element, uint32_t* firsts, uint32_t* lasts, int32_t ranges) {
  if (!postings_ || ranges <= 0) return 0;
  LRUPin pin;
  uint32_t* r = Lookup(element, 0, &pin);
  if (!r || (r[0] & kAwaitingPostings) || r[0] == 0) {
    Unpin(pin);
    return 0;
  }
  int removed = 0;
  if (r[0] == 1 && postings_->Kind() == 4) {
    uint32_t d = r[1] & kDocumentMask;
    for (int32_t i = 0; i < ranges && !removed; ++i)
      if ((firsts[i] & kDocumentMask) <= d && d < (lasts[i] & kDocumentMask)) {
        // The record stays but counts as empty; -1 marks that there is no list.
        r[0] = 0;
        r[1] = static_cast<uint32_t>(-1);
        removed = 1;
      }
    Unpin(pin);
    return removed;
  }
  // From here on the work is done on copies and the pin is dropped, so no record pointer is held
  // across calls into the store.
  int32_t position = static_cast<int32_t>(r[1]), count = static_cast<int32_t>(r[0]);
  uint32_t copy[2] = {r[0], r[1]};
  Unpin(pin);
  if (ranges > 1) {
    // The stores take them in document order.
    std::vector<std::pair<uint32_t, uint32_t>> sorted(static_cast<size_t>(ranges));
    for (int32_t i = 0; i < ranges; ++i) sorted[i] = {firsts[i] & kDocumentMask, lasts[i] & kDocumentMask};
    std::sort(sorted.begin(), sorted.end());
    for (int32_t i = 0; i < ranges; ++i) std::tie(firsts[i], lasts[i]) = sorted[i];
  }
  uint32_t remaining = 0;
  removed = postings_->RemoveRanges(firsts, lasts, ranges, &position, &count, &remaining) ? 1 : 0;
  if (!removed) return 0;
  // A list reduced to one posting goes back to the inline form. At position -1 the store has
  // already handed the posting over in `remaining`; otherwise it is read from the list, and the
  // list is released.
  if (count == 1 && postings_->Kind() == 4) {
    if (position != -1) {
      // The store kept the posting: move it inline and give its list back.
      ElementIterator* it = postings_->NewIterator(position, 1);
      char* p;
      if (it->Next(&p)) remaining = *reinterpret_cast<uint32_t*>(p);
      delete it;
      postings_->Release(1, position, nullptr);
    }
    copy[0] = 1;
    copy[1] = remaining;
  } else {
    copy[0] = static_cast<uint32_t>(count);
    // An empty element gets -1, so a later AddElementPosting starts a new list and does not follow
    // an old position.
    copy[1] = static_cast<uint32_t>(count == 0 ? -1 : position);
  }
  r = Lookup(element, 0, &pin);
  if (r) {
    r[0] = copy[0];
    r[1] = copy[1];
  }
  Unpin(pin);
  return 1;
}

void IDFStatistics::AddElementPosting(int32_t element, const uint32_t* documentWord, int32_t weightArgument) {
  if (!postings_) return;
  LRUPin pin;
  uint32_t* r = Lookup(element, 1, &pin);
  if (!r) return;
  uint32_t rec[2] = {r[0] & ~kAwaitingPostings, r[1]};
  // A count from an unfinished counting pass has no postings behind it, so the element is treated
  // as empty.
  if (r[0] & kAwaitingPostings) rec[0] = 0;
  Unpin(pin);
  double weight = weight_;
  int32_t position;
  if (rec[0] == 0 && postings_->Kind() == 4) {
    // A single posting stays in the record.
    postings_->StorePosting(reinterpret_cast<char*>(&rec[1]), documentWord, weightArgument, weight);
    rec[0] = 1;
  } else if (rec[0] == 1 && postings_->Kind() == 4) {
    // The second posting forces a real list. The inline word is added first to keep the order, and
    // both calls pass the final count of 2. The old posting goes in with the default weight.
    uint32_t old = rec[1];
    position = -1;
    postings_->AddPosting(&old, gDefaultPostingWeight, weight, &position, 2);
    postings_->AddPosting(documentWord, weightArgument, weight, &position, 2);
    rec[0] = 2;
    rec[1] = static_cast<uint32_t>(position);
  } else {
    int32_t count = static_cast<int32_t>(rec[0]), grown;
    position = count == 0 ? -1 : static_cast<int32_t>(rec[1]);
    if (position == -1) {
      grown = 1;
      postings_->AddPosting(documentWord, weightArgument, weight, &position, grown);
    } else {
      // Grow makes room for one more posting and may change the position, so position and count
      // are both taken from its results.
      postings_->Grow(&position, count, 1, &grown);
      postings_->AddPosting(documentWord, weightArgument, weight, &position, grown);
    }
    rec[0] = static_cast<uint32_t>(grown);
    rec[1] = static_cast<uint32_t>(position);
  }
  r = Lookup(element, 1, &pin);
  if (r) {
    r[0] = rec[0];
    r[1] = rec[1];
  }
  Unpin(pin);
}

// Puts the element at the head of the released chain, with its second word linking to the previous
// head. Releasing 4 and then 9 makes NewElement hand out 9 first and then 4.
void IDFStatistics::ReleaseElement(int32_t element) {
  LRUPin pin;
  uint32_t* r = Lookup(element, 1, &pin);
  if (!r) return;
  r[0] = 0;
  r[1] = static_cast<uint32_t>(releasedHead_);
  Unpin(pin);
  releasedHead_ = element;
  ++releasedCount_;
}

void IDFStatistics::ResetNumbering() {
  nextElement_ = 0;
  releasedHead_ = -1;
  releasedCount_ = 0;
}

int32_t IDFStatistics::NewElement() {
  if (!IsNullElement(static_cast<uint32_t>(releasedHead_)) && releasedCount_ > 0) {
    int32_t e = releasedHead_;
    LRUPin pin;
    uint32_t* r = Lookup(e, 0, &pin);
    uint32_t next = r ? r[1] : static_cast<uint32_t>(-1);
    // The link is wiped so that a reused number starts as an uncounted element.
    if (r) r[0] = r[1] = 0;
    Unpin(pin);
    --releasedCount_;
    // A chain that leaves the numbers handed out is damaged: it ends here.
    bool usable = !IsNullElement(next) && static_cast<int32_t>(next & kElementMask) < nextElement_;
    // The chain and its counter must run out together: if either ends, the head becomes -1 and the
    // counter 0, and numbering goes on from nextElement_.
    releasedHead_ = usable && releasedCount_ > 0 ? static_cast<int32_t>(next & kElementMask) : -1;
    if (releasedHead_ == -1) releasedCount_ = 0;
    return e;
  }
  return nextElement_++;
}

int32_t IDFStatistics::PeekElement() const {
  // As NewElement takes it: the released head while the chain is sound.
  if (!IsNullElement(static_cast<uint32_t>(releasedHead_)) && releasedCount_ > 0) return releasedHead_;
  return nextElement_;
}

void IDFStatistics::SetOwner(TermStore* store) {
  owner_ = store;
  auto* morpher = store ? dynamic_cast<IndexMorpher*>(store->GetLexicons()) : nullptr;
  // A counter the morpher already has is left in place. Otherwise the morpher draws its numbers
  // from this object, so both share one numbering.
  if (morpher && !morpher->Counter()) morpher->SetCounter(&numbering_);
}

void ElementNumbering::Reset() { statistics_->ResetNumbering(); }
void ElementNumbering::AssignNext(uint32_t* value) { *value = static_cast<uint32_t>(statistics_->NewElement()); }
void ElementNumbering::PeekNext(uint32_t* value) const { *value = static_cast<uint32_t>(statistics_->PeekElement()); }
int32_t ElementNumbering::Count() const { return statistics_->NextElementNumber(); }

void IDFStatistics::SaveWords(BackingStore& store) const {
  store.StoreInt(documentCount_);
  // Only the element bits are stored. An empty chain's -1 thus becomes a word with all element
  // bits set, which ReadWords recognizes as null.
  store.StoreInt(static_cast<int32_t>(static_cast<uint32_t>(releasedHead_) & kElementMask));
  store.StoreInt(releasedCount_);
  store.StoreInt(nextElement_);
}

// Reads the words in the order SaveWords wrote them. The members are assigned only after all
// checks, so a damaged file leaves the object's values unchanged.
void IDFStatistics::ReadWords(BackingStore& store, const char* where) {
  int32_t documents = store.RetrieveInt();
  uint32_t head = static_cast<uint32_t>(store.RetrieveInt());
  int32_t released = store.RetrieveInt();
  int32_t next = store.RetrieveInt();
  // Head and counter must agree: with next 10, head 4 and 2 released passes, whereas a null head
  // with 2 released, or head 12, is rejected.
  bool nullHead = IsNullElement(head);
  bool ok = documents >= 0 && released >= 0 && next >= 0 && next <= static_cast<int32_t>(kElementMask) &&
            released <= next && (nullHead ? released == 0 : (released > 0 && static_cast<int32_t>(head) < next));
  if (!ok) {
    (void)where;
    errno = 0;
    ORV_RAISE(FileException, store.FileName(), "Damaged statistics record in file");
  }
  documentCount_ = documents;
  releasedHead_ = nullHead ? -1 : static_cast<int32_t>(head);
  releasedCount_ = released;
  nextElement_ = next;
}

}  // namespace orvane
