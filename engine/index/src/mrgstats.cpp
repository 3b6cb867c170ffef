/*
 * Merges the element frequencies and postings of one index into another. Mapping first ties each
 * source record to its destination element; then, while the source statistics are wired to the
 * destination, each posting they receive is renumbered and packed into runs in a fixed buffer.
 * When the buffer fills, a heap drains the runs in order of destination element into the
 * destination's postings store and updates its records. Mapping must be complete before postings
 * flow, and the buffer must be flushed before the wiring is undone.
 */
#include "index/mrgstats.h"

#include <cerrno>
#include <cstring>

#include "ovkit/backingstore.h"
#include "ovkit/exception.h"
#include "ovkit/msgreg.h"
#include "ovkit/version.h"

namespace orvane {

namespace {

TraceModule& Module() {
  static TraceModule module("MRGSTATS");
  return module;
}

const int kModuleReady = (Module(), 1);

// Bits 27 and 31 of a run's count word. Bit 27 marks a word as a header, which lets DrainRun tell
// where the next run begins; bit 31 is needed when the frequency itself uses bit 27.
constexpr uint32_t kMarkerLow = 0x08000000u;
constexpr uint32_t kMarkerHigh = 0x80000000u;

// Records are written through a pin: the release marks the page changed.
void Unpin(LRUPin& pin) {
  pin.Release(1);
  pin = LRUPin{};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// PostingRunBuffer

PostingRunBuffer::PostingRunBuffer(char* buffer, int32_t size) : buffer_(buffer), size_(size) {
  // One header, one document and their heap slot at least.
  if (!buffer || size < kHeaderBytes + 8) ORV_RAISE(FatalException, "Merge buffer too small", "PostingRunBuffer");
}

// Bit 27 is set in the result either way. Frequency 5 becomes 0x08000005; frequency 0x08000005
// already has the bit, so bit 31 is added and it becomes 0x88000005.
uint32_t PostingRunBuffer::CountWord(uint32_t frequency) {
  frequency &= ~kAwaitingPostings;
  return (frequency & kMarkerLow) ? (frequency | kMarkerHigh) : (frequency | kMarkerLow);
}

// Undoes CountWord: with bit 31 set just that bit goes, otherwise bit 27 does, so 0x88000005 gives
// 0x08000005 and 0x08000005 gives 5.
uint32_t PostingRunBuffer::FrequencyOf(uint32_t countWord) {
  return (countWord & kMarkerHigh) ? (countWord & ~kMarkerHigh) : (countWord & ~kMarkerLow);
}

uint32_t PostingRunBuffer::Word(int32_t offset) const {
  uint32_t w;
  std::memcpy(&w, buffer_ + offset, 4);
  return w;
}

void PostingRunBuffer::SetWord(int32_t offset, uint32_t value) { std::memcpy(buffer_ + offset, &value, 4); }

// Runs grow from the front and four-byte heap slots from the back, and the two must not meet. With
// size 64, used_ 40 and two slots taken, 12 more bytes and one slot just fit: 40 + 12 + 12 = 64.
bool PostingRunBuffer::Room(int32_t bytes, int heapSlots) const {
  return used_ + bytes + (heapCount_ + heapSlots) * 4 <= size_;
}

void PostingRunBuffer::StartRun(uint32_t countWord, uint32_t destination, uint32_t document) {
  if ((document & kDocumentMask) >= kDocumentLimit)
    ORV_RAISE(FatalException, "Document number too large for a merge run", "PostingRunBuffer");
  // The previous run enters the heap before room is measured, so its slot is counted and a flush
  // drains it too. After a flush the buffer is empty, and the constructor's minimum size ensures
  // that the header fits.
  PushCurrent();
  if (!Room(kHeaderBytes, 1)) FlushRun();
  current_ = used_;
  SetWord(used_, countWord);
  SetWord(used_ + 4, destination);
  SetWord(used_ + 8, document);
  used_ += kHeaderBytes;
}

// On false the document was not stored: the buffer has been flushed and no run is open, so the
// caller must pass the same document to StartRun with kContinuation.
bool PostingRunBuffer::Append(uint32_t document) {
  if ((document & kDocumentMask) >= kDocumentLimit)
    ORV_RAISE(FatalException, "Document number too large for a merge run", "PostingRunBuffer");
  // The open run's heap slot is counted as taken.
  if (current_ < 0 || !Room(4, 1)) {
    FlushRun();
    return false;
  }
  SetWord(used_, document);
  used_ += 4;
  return true;
}

void PostingRunBuffer::PushCurrent() {
  if (current_ < 0) return;
  HeapPush(current_);
  current_ = -1;
}

void PostingRunBuffer::Finish() {
  PushCurrent();
  FlushRun();
}

// Orders by destination element, then puts the run with a frequency ahead of continuations, since
// that run raises the count and prepares the list that continuations add to.
bool PostingRunBuffer::Before(int32_t a, int32_t b) const {
  uint32_t ea = Word(a + 4) & kElementMask, eb = Word(b + 4) & kElementMask;
  if (ea != eb) return ea < eb;
  bool ca = Word(a) != kContinuation, cb = Word(b) != kContinuation;
  if (ca != cb) return ca;
  // Runs of one element leave in the order they were filled.
  return a < b;
}

// The heap's slots lie at the buffer's end: slot i at size - 4 (i + 1).
void PostingRunBuffer::HeapPush(int32_t offset) {
  // Slot 0, the top of the min-heap, is the last word of the buffer: with size 64 it lies at 60,
  // slot 1 at 56. Parents that belong later move down until the new offset's place is found.
  auto slot = [this](int32_t i) { return size_ - 4 * (i + 1); };
  int32_t i = heapCount_++;
  while (i > 0) {
    int32_t parent = (i - 1) / 2;
    int32_t p = static_cast<int32_t>(Word(slot(parent)));
    if (!Before(offset, p)) break;
    SetWord(slot(i), static_cast<uint32_t>(p));
    i = parent;
  }
  SetWord(slot(i), static_cast<uint32_t>(offset));
}

// Needs a non-empty heap, which FlushRun checks. The last slot's offset fills the gap at the top:
// smaller children move up until it may stand, and nothing is written when the heap has become
// empty.
int32_t PostingRunBuffer::HeapPop() {
  auto slot = [this](int32_t i) { return size_ - 4 * (i + 1); };
  int32_t top = static_cast<int32_t>(Word(slot(0)));
  int32_t last = static_cast<int32_t>(Word(slot(--heapCount_)));
  int32_t i = 0;
  for (;;) {
    int32_t child = 2 * i + 1;
    if (child >= heapCount_) break;
    int32_t c = static_cast<int32_t>(Word(slot(child)));
    if (child + 1 < heapCount_) {
      int32_t d = static_cast<int32_t>(Word(slot(child + 1)));
      if (Before(d, c)) {
        ++child;
        c = d;
      }
    }
    if (!Before(c, last)) break;
    SetWord(slot(i), static_cast<uint32_t>(c));
    i = child;
  }
  if (heapCount_ > 0) SetWord(slot(i), static_cast<uint32_t>(last));
  return top;
}

int PostingRunBuffer::FlushRun() {
  PushCurrent();
  double weight = 0.0;
  while (heapCount_ > 0) DrainRun(HeapPop(), &weight);
  // Reset after the last run is drained, because DrainRun uses used_ as the end of the data.
  used_ = 0;
  ++flushes_;
  return 1;
}

// Works on a copy of the destination record so that no page stays pinned while postings are
// written, then stores the copy back. Word 0 is the frequency; word 1 is the list position or, for
// a store of kind 4 with a single posting, the posting itself.
void PostingRunBuffer::DrainRun(int32_t offset, double* weight) {
  IDFStatistics* destination = source_ ? source_->Destination() : nullptr;
  if (!destination) ORV_RAISE(FatalException, "Merge statistics not tied to a destination", "PostingRunBuffer");
  PostingsStore* store = destination->Postings();
  int32_t element = static_cast<int32_t>(Word(offset + 4));
  uint32_t countWord = Word(offset);

  uint32_t rec[2];
  {
    LRUPin pin;
    uint32_t* r = destination->RecordForCounting(element, &pin);
    if (!r) return;
    rec[0] = r[0];
    rec[1] = r[1];
    Unpin(pin);
  }
  // A destination record still awaiting its own postings pass holds no list yet.
  if (rec[0] & kAwaitingPostings) rec[0] = 0;
  // Without earlier postings word 1 holds no position, and -1 stands for no list.
  if (rec[0] == 0) rec[1] = static_cast<uint32_t>(-1);

  uint32_t previous = rec[0];
  // The first run of an element carries its whole source frequency, even if its documents are
  // split over several flushes, so continuations must add nothing. A previous 3 and a header of 5
  // give 8, and it stays 8 for the continuations.
  if (countWord != kContinuation) rec[0] = previous + FrequencyOf(countWord);
  uint32_t count = rec[0];

  // Every run weighs by the destination's frequency, also a continuation that opens a flush.
  if (source_->WeightFlag()) {
    double n = destination->Documents() ? destination->Documents()->DocumentTotal() : destination->DocumentCount();
    uint32_t df = count;
    // For statistics that are not local the weight rests on the frequency in their source, and an
    // element missing there counts as 0.
    if (!destination->IsLocal() && destination->Source()) {
      LRUPin pin;
      const uint32_t* r = destination->Source()->Find(element, &pin);
      df = r ? r[0] & ~kAwaitingPostings : 0;
      Unpin(pin);
    }
    *weight = IdfWeight(n, df);
  }

  bool inlineOnly = false;
  int32_t kind = store ? store->Kind() : 0;
  if (store && countWord != kContinuation) {
    // With a previous count of 1 and 3 arriving, the old posting is first added to a new list made
    // for 4; the loop below then appends the others. Otherwise a sole posting stays inline, and an
    // existing list grows by the difference. With no list and several postings, AddPosting starts
    // from position -1.
    if (previous == 1 && kind == 4) {
      // The inline posting moves into a list made for the new count.
      uint32_t old = rec[1];
      int32_t position = -1;
      store->AddPosting(&old, gDefaultPostingWeight, *weight, &position, static_cast<int32_t>(count));
      rec[1] = static_cast<uint32_t>(position);
    } else if (count == 1 && kind == 4) {
      inlineOnly = true;
    } else if (previous > 0) {
      int32_t position = static_cast<int32_t>(rec[1]), grown = 0;
      store->Grow(&position, static_cast<int32_t>(previous), static_cast<int32_t>(count - previous), &grown);
      rec[1] = static_cast<uint32_t>(position);
    }
  }

  if (store) {
    int32_t position = static_cast<int32_t>(rec[1]);
    for (int32_t at = offset + 8; at < used_; at += 4) {
      uint32_t document = Word(at);
      // The run's length is not stored: it ends at the next header, known by its marker bit, or at
      // used_. The document limit keeps document numbers from being taken for headers.
      if (at > offset + 8 && (document & kMarkerLow)) break;
      if (inlineOnly) {
        store->StorePosting(reinterpret_cast<char*>(&rec[1]), &document, gDefaultPostingWeight, *weight);
        inlineOnly = false;
        continue;
      }
      store->AddPosting(&document, gDefaultPostingWeight, *weight, &position, static_cast<int32_t>(rec[0]));
      rec[1] = static_cast<uint32_t>(position);
    }
  }

  // Writing postings may have pushed the record's page out of the cache: it is found again.
  LRUPin pin;
  uint32_t* r = destination->RecordForCounting(element, &pin);
  if (r) {
    r[0] = rec[0];
    r[1] = rec[1];
  }
  Unpin(pin);
}

// ---------------------------------------------------------------------------------------------
// MergeStatistics

MergeStatistics::MergeStatistics(LRUCache* lru, int32_t pageSize, OSFile* file, void* owner,
                                 DocumentSource* documents)
    : EltStatistics(lru, pageSize, file, owner, documents, nullptr, nullptr) {}

MergeStatistics::MergeStatistics(LRUCache* lru, OSFile* file, void* owner, DocumentSource* documents)
    : EltStatistics(lru, file, owner, documents, nullptr, nullptr) {
  BackingStore& store = *Cache().Store();
  // The base constructor has already read its part, so the version key comes next; SaveIn writes
  // in the same order.
  uint32_t key = static_cast<uint32_t>(store.RetrieveInt());
  if (Version::CheckVersion(key, kTag) != kVersion)
    ORV_RAISE(UnhandledVersionNumber, " in MergeStatistics", store.FileName());
}

void MergeStatistics::SaveIn(int restart) {
  EltStatistics::SaveIn(restart);
  Cache().Store()->StoreInt(static_cast<int32_t>(VersionKey()));
}

uint32_t MergeStatistics::VersionKey() const { return Version::MakeKey(kTag, kVersion); }

// Ties the statistics to a destination, or unties them when given nulls, and resets the state of
// the posting scan. The pointers are only borrowed, so the buffer and the subdocument table must
// outlive the wiring.
void MergeStatistics::Wire(IDFStatistics* destination, uint32_t firstNewDocument, TermFrequencies* mergePostings,
                           PostingRunBuffer* runs, const std::vector<uint32_t>* subdocuments) {
  destination_ = destination;
  postings_ = destination ? destination->Postings() : nullptr;
  firstNewDocument_ = firstNewDocument & kDocumentMask;
  subdocuments_ = subdocuments;
  mergePostings_ = mergePostings;
  runs_ = runs;
  haveCurrent_ = false;
  remaining_ = 0;
  currentElement_ = -1;
  if (runs) runs->SetSource(destination ? this : nullptr);
}

void MergeStatistics::Damaged() const {
  // Clears any earlier system error, as this failure comes from the data and not from a system
  // call.
  errno = 0;
  ORV_RAISE(FileException, Cache().Store()->FileName(), "Damaged merge postings in file");
}

void MergeStatistics::FinishPostings() {
  // A shortfall in the last element shows up only here, as no further element follows to reveal
  // it.
  if (remaining_ > 0) Damaged();
  haveCurrent_ = false;
  remaining_ = 0;
}

// The table grows on demand and new entries are false, so IsMapped answers false for gaps and for
// elements beyond its end.
void MergeStatistics::MarkMapped(int32_t element) {
  size_t index = static_cast<uint32_t>(element) & kElementMask;
  if (index >= mapped_.size()) mapped_.resize(index + 1);
  mapped_[index] = true;
}

bool MergeStatistics::IsMapped(int32_t element) const {
  size_t index = static_cast<uint32_t>(element) & kElementMask;
  return index < mapped_.size() && mapped_[index];
}

void MergeStatistics::PostingCallback(int32_t element, const uint32_t* documentWord, int32_t weightArgument) {
  if (!runs_) {
    EltStatistics::PostingCallback(element, documentWord, weightArgument);
    return;
  }
  AddPosting(&element, documentWord, weightArgument);
}

// Expects an element's postings in one unbroken sequence. The first one opens a run, later ones
// extend it, and each is counted against the element's frequency.
void MergeStatistics::AddPosting(const int32_t* element, const uint32_t* document, int32_t) {
  if (!runs_) return;
  const uint32_t given = *document & kDocumentMask;
  // Without a table, numbers shift by a fixed amount: 7 with a first new document of 100 becomes
  // 107. With a table, entry 7 gives the new number.
  uint32_t number = given + firstNewDocument_;
  if (subdocuments_) {
    // A number the source never handed out has no place in the destination.
    if (given >= subdocuments_->size()) Damaged();
    number = (*subdocuments_)[given];
  }
  if (number >= PostingRunBuffer::kDocumentLimit)
    ORV_RAISE(FatalException, "Document number too large for a merge run", "MergeStatistics::AddPosting");
  // The frequency code stays with the document.
  uint32_t word = (*document & ~kDocumentMask) | number;
  if (!haveCurrent_ || !SameElement(static_cast<uint32_t>(*element), static_cast<uint32_t>(currentElement_))) {
    currentElement_ = *element;
    haveCurrent_ = false;
    // haveCurrent_ stays false for an unmapped element, so its later postings come through here as
    // well and skipped_ counts postings, not elements.
    if (!IsMapped(*element)) {
      ++skipped_;
      return;
    }
    LRUPin pin;
    uint32_t* r = Lookup(*element, 1, &pin);
    if (!r) return;
    // Each element's postings come once, as many as its frequency: anything else is a damaged
    // store, and a list in the destination must never get fewer or more than it was made for.
    uint32_t frequency = r[0] & ~kAwaitingPostings;
    // MapTerm sets this bit and the first posting clears it, so an element that turns up a second
    // time is recognized.
    bool first = (r[0] & kAwaitingPostings) != 0;
    int32_t documents = DocumentCount();
    uint32_t destination = r[1];
    if (first) r[0] = frequency;
    Unpin(pin);
    if (!first || remaining_ > 0 || frequency == 0 || frequency > static_cast<uint32_t>(documents > 0 ? documents : 0))
      Damaged();
    remaining_ = frequency;
    currentDestination_ = destination;
    haveCurrent_ = true;
    // The posting in hand is the first of them: frequency 3 leaves 2 to come, and a fourth posting
    // would take the count to -1 and raise.
    --remaining_;
    runs_->StartRun(PostingRunBuffer::CountWord(frequency), currentDestination_, word);
    return;
  }
  if (--remaining_ < 0) Damaged();
  if (!runs_->Append(word)) runs_->StartRun(PostingRunBuffer::kContinuation, currentDestination_, word);
}

// ---------------------------------------------------------------------------------------------
// IDFMerge, PostingsMerge

IDFMerge::IDFMerge(IDFStatistics* source, IDFStatistics* destination) : source_(source), destination_(destination) {}

void IDFMerge::MapPairs(const std::vector<int32_t>& pairs) {
  // The list is flat, source then destination: 4, 90, 7, 12 maps 4 to 90 and 7 to 12. An odd
  // element at the end is ignored.
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) MapTerm(&pairs[i], &pairs[i + 1]);
}

void IDFMerge::Merge(const std::vector<int32_t>& pairs) {
  // The count is raised before mapping and draining, so weights computed from it during the drain
  // see the merged total.
  destination_->SetDocumentCount(source_->DocumentCount() + destination_->DocumentCount());
  MapPairs(pairs);
}

void IDFMerge::MapTerm(const int32_t* sourceElement, const int32_t* destinationElement) {
  uint32_t frequency;
  {
    LRUPin pin;
    uint32_t* s = source_->Lookup(*sourceElement, 1, &pin);
    if (!s) return;
    // Overwrites word 1 of the source record with the destination element, which is what
    // TranslateTerm reads later. The source pin is released before the destination record is
    // sought.
    s[1] = static_cast<uint32_t>(*destinationElement);
    frequency = s[0] & ~kAwaitingPostings;
    Unpin(pin);
  }
  LRUPin pin;
  uint32_t* d = destination_->RecordForCounting(*destinationElement, &pin);
  if (!d) return;
  if (d[0] == 0) d[1] = static_cast<uint32_t>(-1);
  // Frequencies add up, so two source elements mapped to one destination element both count.
  d[0] += frequency;
  Unpin(pin);
}

void IDFMerge::TranslateTerm(int32_t* destinationElement, const int32_t* sourceElement) {
  LRUPin pin;
  const uint32_t* s = source_->Find(*sourceElement, &pin);
  *destinationElement = s ? static_cast<int32_t>(s[1]) : kNullElement;
  Unpin(pin);
}

PostingsMerge::PostingsMerge(MergeStatistics* source, IDFStatistics* destination, TermFrequencies* mergePostings,
                             char* buffer, int32_t bufferSize, uint32_t firstNewDocument,
                             const std::vector<uint32_t>* subdocuments)
    : IDFMerge(source, destination),
      mergeSource_(source),
      mergePostings_(mergePostings),
      runs_(buffer, bufferSize),
      firstNewDocument_(firstNewDocument),
      subdocuments_(subdocuments) {}

void PostingsMerge::MapTerm(const int32_t* sourceElement, const int32_t* destinationElement) {
  // The frequency moves later, with the element's first run.
  LRUPin pin;
  uint32_t* s = source_->Lookup(*sourceElement, 1, &pin);
  if (!s) return;
  // AddPosting takes this bit as leave to accept the element's postings once, and reads the
  // destination element from word 1.
  s[0] |= kAwaitingPostings;
  s[1] = static_cast<uint32_t>(*destinationElement);
  Unpin(pin);
  mergeSource_->MarkMapped(*sourceElement);
}

void PostingsMerge::Merge(const std::vector<int32_t>& pairs) {
  IDFMerge::Merge(pairs);
  if (!mergePostings_) return;
  // Unties the statistics on every way out, also when the drain raises, so they keep no pointers
  // to this object's buffer.
  struct Untie {
    MergeStatistics* statistics;
    ~Untie() { statistics->Wire(nullptr, 0, nullptr, nullptr); }
  } untie{mergeSource_};
  mergeSource_->Wire(destination_, firstNewDocument_, mergePostings_, &runs_, subdocuments_);
  completed_ = mergePostings_->DrainPostings();
  // The check for missing postings applies only to a drain that ran to its end.
  if (completed_) mergeSource_->FinishPostings();
  // Writes out what is still buffered. This must come before the untying at the end of the scope,
  // since DrainRun reaches the destination through the wired statistics.
  runs_.Finish();
}

}  // namespace orvane
