/*
 * Gathers term counts one document at a time and turns them into postings ordered by element
 * number. Counts collect in map_, keyed by element, until RecordDocument moves them to the
 * external sorter and empties the map, so it has to run between one document's last count and the
 * next one's first. DrainPostings hands the sorted records to the consumer. SaveIn stores the
 * sorter with a tag and scale flag, which the second constructor reads back in the same order.
 */
#include "index/termfreq.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ostream>
#include <vector>

#include "index/idfstats.h"
#include "ovkit/exception.h"
#include "ovkit/msgreg.h"
#include "ovkit/version.h"
#include "win32/crtio.h"

namespace orvane {

ProgressHook gPostingsProgress;

namespace {

TraceModule& Module() {
  static TraceModule module("TERMFREQ");
  return module;
}

// Builds the trace module during static initialization instead of at the first trace.
const int kModuleReady = (Module(), 1);

uint32_t WordAt(const void* p, int i) {
  uint32_t w;
  std::memcpy(&w, static_cast<const char*>(p) + 4 * i, 4);
  return w;
}

// Smaller element numbers come first (the sorter takes the record that compares greater).
int CompareElementsFirst(const void* a, const void* b) {
  return ThreeWay(WordAt(b, 0) & kElementMask, WordAt(a, 0) & kElementMask);
}

// The document map: ascending element numbers.
int CompareElements(const void* a, const void* b) {
  return ThreeWay(WordAt(a, 0) & kElementMask, WordAt(b, 0) & kElementMask);
}

const char* const kTags[] = {"TFQ", "OFQ", "PFQ", "OPQ"};

[[noreturn]] void Damaged(const BackingStore& store) {
  errno = 0;
  ORV_RAISE(FileException, store.FileName(), "Damaged term frequencies record in file");
}

}  // namespace

const char* TermFrequencies::Tag(Variant v) { return kTags[v & 3]; }

// Converts to fixed point with 8 fraction bits, halves rounding up: 1.5 becomes 384. NaN gives 0.
// The limit is INT32_MAX / 256, so larger magnitudes saturate by sign and the cast cannot
// overflow.
int32_t TermFrequencies::FixedWeight(double weight) {
  if (!(weight == weight)) return 0;
  if (std::fabs(weight) > 8388607.99609375) return weight < 0 ? INT32_MIN : INT32_MAX;
  return static_cast<int32_t>(std::floor(weight * 256.0 + 0.5));
}

TermFrequencies::TermFrequencies(int32_t sortPages, int32_t pageSize, OSFile* file, IDFStatistics* consumer,
                                 int32_t mapGrowth, int scale, Variant variant, int reserveHeader)
    : variant_(variant), recordSize_(RecordSize(variant)), scale_(scale ? 1 : 0), consumer_(consumer) {
  sort_ = std::make_unique<ExternalHeapSort>(file, pageSize, sortPages, CompareElementsFirst, IdentityAccessor,
                                             recordSize_, nullptr, reserveHeader);
  sort_->UseMaskedWordKeys(kElementMask);
  // Growth is counted in bytes: an unset mapGrowth means 32 records, or 256 bytes when records
  // take 8.
  int32_t growth = (mapGrowth > 0 ? mapGrowth : 32) * recordSize_;
  map_ = std::make_unique<LinStkMap>(recordSize_, 0, IdentityAccessor, CompareElements, 1, 1, nullptr, growth,
                                     growth);
}

// The variant and record size set here are provisional; the stored tag decides both, and the
// sorter's own record size must then agree.
TermFrequencies::TermFrequencies(int32_t sortPages, OSFile* file, IDFStatistics* consumer, const char* expectedTag)
    : variant_(kTFQ), recordSize_(8), scale_(1), consumer_(consumer), reopened_(true) {
  sort_ = std::make_unique<ExternalHeapRuns>(file, sortPages, CompareElementsFirst, IdentityAccessor, 0, nullptr);
  sort_->UseMaskedWordKeys(kElementMask);
  BackingStore& store = *sort_;
  uint32_t key = static_cast<uint32_t>(store.RetrieveInt());
  if (Version::CheckVersion(key, expectedTag) != kVersion)
    ORV_RAISE(UnhandledVersionNumber, " in TermFrequencies::Read", store.FileName());
  int v = 0;
  while (v < 4 && !Version::MatchesKey(key, kTags[v])) ++v;
  if (v == 4) Version::CheckVersion(key, kTags[0]);
  variant_ = static_cast<Variant>(v);
  recordSize_ = RecordSize(variant_);
  int32_t flag = store.RetrieveInt();
  // Saved sorters hold one run: more cannot be read in order.
  if ((flag != 0 && flag != 1) || sort_->RecordSize() != recordSize_ || sort_->RunCount() > 1) Damaged(store);
  scale_ = flag;
  map_ = std::make_unique<LinStkMap>(recordSize_, 0, IdentityAccessor, CompareElements, 1, 1, nullptr, recordSize_,
                                     recordSize_);
}

TermFrequencies::~TermFrequencies() = default;

// Merges repeats of an element within a document: a first count of 3 is stored as 2, and a further
// 2 reads back 3 and makes 5, subject to the kMaxFrequency cap. Counts below 1 count as 1. The
// weight of the first occurrence stays; later ones are ignored. *maximum rises to the largest
// frequency seen, which RecordDocument scales by.
void TermFrequencies::Add(int32_t element, int32_t count, int32_t weightWord, int32_t* maximum, int32_t document) {
  if (count < 1) count = 1;
  // Word 0 is the element, word 1 the document with frequency minus one in its top four bits, word
  // 2 the weight, used only by records longer than 8 bytes.
  uint32_t rec[3] = {static_cast<uint32_t>(element) & kElementMask, static_cast<uint32_t>(document) & kDocumentMask,
                     static_cast<uint32_t>(weightWord)};
  char* entry = map_->Find(rec);
  int32_t f;
  if (!entry) {
    f = count < kMaxFrequency ? count : kMaxFrequency;
    rec[1] |= static_cast<uint32_t>(f - 1) << 28;
    map_->Add(rec, nullptr);
  } else {
    uint32_t w1 = WordAt(entry, 1);
    int32_t stored = static_cast<int32_t>(w1 >> 28) + 1;
    f = stored + count < kMaxFrequency ? stored + count : kMaxFrequency;
    w1 = (w1 & kDocumentMask) | (static_cast<uint32_t>(f - 1) << 28);
    // Only word 1 is rewritten in place; the key in word 0 stays, so the map's order holds.
    std::memcpy(entry + 4, &w1, 4);
  }
  if (f > *maximum) *maximum = f;
}

void TermFrequencies::AddOccurrences(const TermOccurrence& term, int32_t* maximum, int32_t document) {
  Add(term.element, term.count, recordSize_ > 8 ? FixedWeight(term.weight) : 0, maximum, document);
}

// Takes only the frequency from documentWord (top bits of 2 mean 3); the document stored is the
// one passed in.
void TermFrequencies::AddPosting(const ElementPosting& posting, int32_t* maximum, int32_t document) {
  Add(posting.element, static_cast<int32_t>(posting.documentWord >> 28) + 1,
      recordSize_ > 8 ? FixedWeight(posting.weight) : 0, maximum, document);
}

void TermFrequencies::RecordDocument(const int32_t* maximum, int32_t document) {
  int32_t most = *maximum;
  if (most > kMaxFrequency) most = kMaxFrequency;
  for (int32_t i = 0, n = map_->Count(); i < n; ++i) {
    char* entry = map_->GetNthSlot(i);
    uint32_t rec[3];
    std::memcpy(rec, entry, static_cast<size_t>(recordSize_));
    // Runs once per element in the document, however often the element occurred.
    if (consumer_) consumer_->CountOccurrence(static_cast<int32_t>(rec[0] & kElementMask), document);
    if (scale_ && most > 0) {
      int32_t f = static_cast<int32_t>(rec[1] >> 28) + 1;
      // Scales against the document's most frequent element: with a maximum of 4, a frequency of 2
      // becomes half of kMaxFrequency and 4 becomes all of it.
      int32_t scaled = f * kMaxFrequency / most;
      if (scaled > kMaxFrequency) scaled = kMaxFrequency;
      if (scaled < 1) scaled = 1;
      rec[1] = (rec[1] & kDocumentMask) | (static_cast<uint32_t>(scaled - 1) << 28);
    }
    sort_->Add(rec);
  }
  map_->Clear();
}

// Returns 1 once all postings are delivered, or 0 if the progress callback asks to stop by
// returning 0; the posting just counted has already reached the consumer. The hook is copied
// first, so changing it during a drain has no effect on that drain.
int TermFrequencies::DrainPostings() {
  if (!alternate_) alternate_ = std::make_unique<OSFile>();
  OSFile* second = alternate_.get();
  sort_->Rewind(&second);
  ProgressHook hook = gPostingsProgress;
  int32_t every = hook.interval > 0 ? hook.interval : 1000;
  char* r;
  int32_t delivered = 0;
  while (sort_->NextPointer(&r)) {
    uint32_t word1 = WordAt(r, 1);
    int32_t weight = recordSize_ > 8 ? static_cast<int32_t>(WordAt(r, 2)) : gDefaultPostingWeight;
    // The consumer gets the address of a local copy, so writing through it leaves the sorter's
    // record alone.
    if (consumer_) consumer_->PostingCallback(static_cast<int32_t>(WordAt(r, 0) & kElementMask), &word1, weight);
    ++delivered;
    if (hook.callback && delivered % every == 0 && hook.callback(delivered, hook.argument) == 0) return 0;
  }
  return 1;
}

// Merges several runs into one, since the reopening constructor rejects more. The merged records
// go to a spill file first, because the sorter has to be read to its end and cleared before it can
// be refilled.
void TermFrequencies::CollapseRuns() {
  sort_->Finish();
  if (sort_->RunCount() <= 1) return;
  // The cast holds because SaveIn calls this only when the object was not reopened, and then sort_
  // was built as an ExternalHeapSort.
  auto* sort = static_cast<ExternalHeapSort*>(sort_.get());
  OSFile spill;
  {
    OSFile alternate;
    OSFile* second = &alternate;
    sort->Rewind(&second);
    std::vector<char> chunk;
    chunk.reserve(static_cast<size_t>(recordSize_) * 1024);
    // Every byte or a failure (the fault hook asked first, a full disk named as itself).
    auto flush = [&] {
      const unsigned size = static_cast<unsigned>(chunk.size());
      if (size && _write(spill.Descriptor(), chunk.data(), size) != static_cast<int>(size))
        spill.RaiseError("Failure writing file");
      chunk.clear();
    };
    char* r;
    while (sort->NextPointer(&r)) {
      chunk.insert(chunk.end(), r, r + recordSize_);
      if (chunk.size() >= static_cast<size_t>(recordSize_) * 1024) flush();
    }
    flush();
    // Cleared inside the block, while the alternate file given to Rewind still exists; the spill
    // is declared outside because it is read afterwards.
    sort->Clear();
  }
  // Records in order make a single run.
  std::vector<char> chunk(static_cast<size_t>(recordSize_) * 1024);
  int64_t at = 0;
  for (;;) {
    // A chunk short of its size is the spill's end (its reader reads on to the end itself).
    const int got = _readat(spill.Descriptor(), chunk.data(), static_cast<unsigned>(chunk.size()), at);
    if (got < 0) spill.RaiseError("Failure reading file");
    // Keeps whole records only: with 12-byte records, 100 bytes read give 96.
    const int n = got - got % recordSize_;
    at += n;
    for (int i = 0; i + recordSize_ <= n; i += recordSize_) sort->Add(chunk.data() + i);
    if (n == 0 || got < static_cast<int>(chunk.size())) break;
  }
  sort->Finish();
}

void TermFrequencies::SaveIn(int restart) {
  // A reopened sorter has already been checked to hold at most one run.
  if (!reopened_) CollapseRuns();
  sort_->SaveIn(restart);
  BackingStore& store = *sort_;
  store.StoreInt(static_cast<int32_t>(Version::MakeKey(Tag(variant_), kVersion)));
  store.StoreInt(scale_);
  if (std::ostream* out = Module()->Stream(WriteMode)) {
    *out << "TFQ>> Postings: " << sort_->RecordCount() << "\tRuns: " << sort_->RunCount() << '\n';
    out->flush();
  }
}

}  // namespace orvane
