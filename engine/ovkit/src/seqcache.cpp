/*
 * Keeps variable-length sequences of fixed-size elements in the pages of an element cache and
 * manages the free space between them. A sequence shorter than maxSeqElts_ is one bare run, filled
 * from its end down; a longer one is a chain of blocks with headers, whose address is its last
 * block and whose links lead back to the first. Freed runs are merged in two in-memory maps, and
 * pages that become wholly free go to a linked list. Saving writes the 32 largest runs to the
 * record and chains the rest through their own bytes. Removals pack or swap elements in place, so
 * callers must go on with the address and length they get back. Repeated removals from a long list
 * can reuse a sorted index kept under the list's address, which other changes to that list must
 * drop.
 */
#include "ovkit/seqcache.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <climits>
#include <iterator>
#include <cstring>
#include <vector>
#include <memory>
#include <ostream>

#include "cacheutil.h"
#include "ovkit/backingstore.h"
#include "ovkit/msgreg.h"
#include "ovkit/pool.h"
#include "ovkit/version.h"
#include "ovkit/words.h"

namespace orvane {

namespace {

TraceModule& SeqModule() {
  static TraceModule module("SEQCACHE");
  return module;
}
// Calling SeqModule during static initialization builds the trace module then, rather than at the
// first save.
const bool kSeqModuleReady = (SeqModule(), true);

BlockPool& IteratorPool() {
  static BlockPool& pool = NewPool("SequenceCache_Iterator");
  return pool;
}

using words::SetWord;
using words::Word;

// The number of bits needed to hold v: 510 gives 9, 512 gives 10. Zero and negative values are
// answered apart because __builtin_clz is undefined for 0.
int32_t BitLength(int32_t v) { return v <= 0 ? 0 : 32 - __builtin_clz(static_cast<unsigned>(v)); }

// The first of `n` 4-byte words from `i` on whose masked value lies in [lo, hi) (lo < hi), or a
// place at most 15 words before it: a removal's scan steps over the long stretches of a list
// that hold none of the words it removes 16 words at a time.
int32_t SkipWordsOutside(const char* p, int32_t i, int32_t n, uint32_t mask, uint32_t lo, uint32_t hi) {
#ifdef __SSE2__
  // In range: (k - lo) < (hi - lo) unsigned, compared signed with the top bits flipped.
  const __m128i flip = _mm_set1_epi32(INT32_MIN);
  const __m128i wordMask = _mm_set1_epi32(static_cast<int32_t>(mask));
  const __m128i low = _mm_set1_epi32(static_cast<int32_t>(lo));
  // The subtraction makes one comparison enough. With lo 100 and hi 110 the span is 10: word 105
  // becomes 5 and is inside, while word 99 wraps to 0xFFFFFFFF and is outside. This needs lo < hi.
  const __m128i span = _mm_set1_epi32(static_cast<int32_t>((hi - lo) ^ 0x80000000u));
  // The bound keeps the loads within the n words; a tail of fewer than 16 is left unread.
  for (; i + 16 <= n; i += 16) {
    const char* at = p + static_cast<int64_t>(i) * 4;
    __m128i any = _mm_setzero_si128();
    for (int k = 0; k < 4; ++k) {
      const __m128i w = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k)), wordMask);
      any = _mm_or_si128(any, _mm_cmplt_epi32(_mm_xor_si128(_mm_sub_epi32(w, low), flip), span));
    }
    if (_mm_movemask_epi8(any) != 0) break;
  }
#else
  (void)p;
  (void)n;
  (void)mask;
  (void)lo;
  (void)hi;
#endif
  // The caller must still test the word at this place and those after it: the last few words were
  // not looked at, and without SSE2 none were.
  return i;
}

// Which of `ranges` sorted disjoint word ranges [lows[i], highs[i]) holds the masked word w, or -1.
int32_t RangeHolding(const uint32_t* lows, const uint32_t* highs, int32_t ranges, uint32_t mask, uint32_t w) {
  // Needs at least one range, since lows[a] is read even when the loop doesn't run. The loop ends
  // on the last range whose low is not above w, or on range 0, and the return then tests both
  // ends. For ranges [10,20) and [30,40), word 25 ends on range 0 and gives -1.
  int32_t a = 0, b = ranges;
  while (b - a > 1) {
    const int32_t m = a + (b - a) / 2;
    if ((lows[m] & mask) <= w)
      a = m;
    else
      b = m;
  }
  return (lows[a] & mask) <= w && w < (highs[a] & mask) ? a : -1;
}

}  // namespace

// An align below 1 means an eighth of the page. Derive checks the result and computes the block
// geometry from it. A new cache has no saved runs to read, so the empty maps already count as
// loaded.
SequenceCache::SequenceCache(LRUCache* lru, int32_t pageSize, OSFile* file, int32_t eltSize, int32_t align,
                             ChangeNotifier* notifier)
    : ElementCache(lru, pageSize, file, eltSize, notifier), align_(align < 1 ? pageSize / 8 : align) {
  Derive();
  runsLoaded_ = true;
}

// The zero align_ is a placeholder until ReadSequences takes the real one from the store, right
// after the base class has read its own part of the record.
SequenceCache::SequenceCache(LRUCache* lru, OSFile* file, ChangeNotifier* notifier)
    : ElementCache(lru, file, notifier), align_(0) {
  ReadSequences();
}

SequenceCache::~SequenceCache() = default;

// Turning indexing off also drops the indexes already kept; later long removals then walk the
// blocks.
void SequenceCache::SetRemovalIndexing(bool on) {
  indexRemovals_ = on;
  if (!on) removalIndexes_.clear();
}

// Computes the geometry the other methods rely on. With 2048-byte pages, 4-byte elements and align
// 256, the mask clears the low 8 bits, a header takes 2 elements (8 bytes), maxSeqElts_ is 510 and
// lenBits_ is 9. The power-of-two test has to come before __builtin_ctz, which is undefined for 0.
void SequenceCache::Derive() {
  int32_t P = PageSize(), E = eltSize_;
  if (!IsPowerOfTwo(align_) || align_ > P) InvalidArgumentError("(align is a power of two up to the page size)", "SequenceCache::SequenceCache");
  alignMask_ = static_cast<int32_t>(~0u << __builtin_ctz(static_cast<unsigned>(align_)));
  // Whole elements covering at least 8 bytes, so the data after the header stays on an element
  // boundary: 2 for 4-byte elements, 1 for 12-byte ones.
  hdrElts_ = (E + 7) / E;
  hdrBytes_ = hdrElts_ * E;
  maxSeqElts_ = (P - hdrBytes_) / E;
  if (maxSeqElts_ < 2) InvalidArgumentError("(two elements fit in a page after a header)", "SequenceCache::SequenceCache");
  lenBits_ = BitLength(maxSeqElts_);
}

// How many elements a block made for n really has room for, once header and data are rounded up to
// align_. With 4-byte elements, 2048-byte pages and align 256, n = 90 needs 368 bytes, gets 512
// and holds 126; n = 450 rounds to the full page and gives 510. Block sizes are not stored, so
// allocating, growing and freeing must all arrive at the same class through this method.
int32_t SequenceCache::CapacityClass(int32_t n) const {
  int64_t bytes = static_cast<int64_t>(n) * eltSize_ + hdrBytes_;
  int64_t rounded = (bytes + align_ - 1) & static_cast<int64_t>(alignMask_);
  if (rounded >= PageSize()) return maxSeqElts_;
  return static_cast<int32_t>((rounded - hdrBytes_) / eltSize_);
}

// Record

void SequenceCache::ReadSequences() {
  // The reads follow the order in which SaveIn stores the fields; changing one side means changing
  // the other and the version. The chain behind overflowHead_ isn't followed here but left to
  // LoadRuns.
  uint32_t key = static_cast<uint32_t>(store_->RetrieveInt());
  if (Version::CheckVersion(key, SequenceCache::kTag) != 0)
    ORV_RAISE(UnhandledVersionNumber, " in SequenceCache::Read", store_->FileName());
  freeCount_ = store_->RetrieveInt();
  for (FreeRun& r : freeRuns_) {
    r.size = store_->RetrieveInt();
    r.address = store_->RetrieveInt();
  }
  overflowHead_.size = store_->RetrieveInt();
  overflowHead_.address = store_->RetrieveInt();
  align_ = store_->RetrieveInt();
  firstFreePage_ = store_->RetrieveInt();
  // These tests come first because freeCount_ bounds the loop over the 32-entry table below, and
  // Derive takes align_ as a divisor of the page.
  int32_t P = PageSize();
  if (!IsPowerOfTwo(align_) || align_ > P || freeCount_ < 0 || freeCount_ > 32)
    RaiseDamagedCache(store_, "Damaged sequence cache record in file");
  Derive();
  // A usable run is not empty, lies past the first page, ends within the cache's used space and
  // does not cross a page boundary. The sums are 64-bit so that a huge size read from the file
  // can't wrap around.
  auto runOk = [&](const FreeRun& r) {
    return r.size > 0 && r.address >= P && static_cast<int64_t>(r.address) + static_cast<int64_t>(r.size) * eltSize_ <= top_ &&
           (r.address & (P - 1)) + static_cast<int64_t>(r.size) * eltSize_ <= P;
  };
  for (int32_t i = 0; i < freeCount_; ++i)
    if (!runOk(freeRuns_[i]) || (i > 0 && freeRuns_[i].size < freeRuns_[i - 1].size))
      RaiseDamagedCache(store_, "Damaged sequence cache record in file");
  // Size 0 with address -1 marks an empty chain; LoadRuns stops on the same pair.
  if (!(overflowHead_.size == 0 && overflowHead_.address == -1) && !runOk(overflowHead_))
    RaiseDamagedCache(store_, "Damaged sequence cache record in file");
  if (firstFreePage_ != -1 && (firstFreePage_ < P || firstFreePage_ >= top_ || (firstFreePage_ & (P - 1)) != 0))
    RaiseDamagedCache(store_, "Damaged sequence cache record in file");
}

// ChainRuns also refreshes freeCount_, freeRuns_ and overflowHead_ from the maps, so it must run
// before these are stored. If the runs were never loaded it does nothing, and the table and head
// are written back as they were read, still matching the chain in the pages.
void SequenceCache::SaveIn(int restart) {
  removalIndexes_.clear();
  ChainRuns();  // before the pages are written
  ElementCache::SaveIn(restart);
  store_->StoreInt(static_cast<int32_t>(Version::MakeKey(SequenceCache::kTag, SequenceCache::kVersion)));
  store_->StoreInt(freeCount_);
  for (const FreeRun& r : freeRuns_) {
    store_->StoreInt(r.size);
    store_->StoreInt(r.address);
  }
  store_->StoreInt(overflowHead_.size);
  store_->StoreInt(overflowHead_.address);
  store_->StoreInt(align_);
  store_->StoreInt(firstFreePage_);
  if (std::ostream* out = SeqModule()->Stream(0x400)) {
    *out << "SEQ>> FreeSeqCount: " << freeCount_ << "  1st excess seq: " << overflowHead_.size
         << "  1st free page: " << firstFreePage_ << "  Align: " << align_ << "\n";
    for (int32_t i = 0; i < freeCount_; ++i) *out << "SEQ>>\tFree seq " << i << ": " << freeRuns_[i].size << "\n";
  }
}

uint32_t SequenceCache::VersionKey() const { return Version::MakeKey(kTag, kVersion); }

void SequenceCache::Clear() {
  ElementCache::Clear();
  removalIndexes_.clear();
  freeCount_ = 0;
  for (FreeRun& r : freeRuns_) r = FreeRun{0, 0};
  overflowHead_ = FreeRun{0, -1};
  firstFreePage_ = -1;
  runsByAddress_.clear();
  runsBySize_.clear();
  // The empty maps are now the whole truth; without this, LoadRuns could look for runs of the old
  // contents.
  runsLoaded_ = true;
}

// Free space

char* SequenceCache::Element(int32_t address, int forWrite) {
  // Turns a failed lookup into a damaged-cache error, so callers need no null test. The page isn't
  // pinned: code that needs the pointer while fetching another page takes GetAddress with an
  // LRUPin instead.
  char* p = GetAddress(address, nullptr, forWrite);
  if (!p) RaiseDamagedCache(store_, "Damaged sequence address in file");
  return p;
}

// Gives a direct pointer to count elements only if they all lie in one page, below top_, and that
// page is mapped; otherwise null, and the caller has to go element by element.
char* SequenceCache::MappedRun(int32_t address, int32_t count) {
  if (count <= 0 || address < start_) return nullptr;
  const int64_t end = static_cast<int64_t>(address) + static_cast<int64_t>(count) * eltSize_;
  const int32_t page = address & pageMask_;
  if (end > top_ || ((end - 1) & pageMask_) != page) return nullptr;
  CacheEntry* e = Page(page, nullptr);
  return e->mapped ? e->mapped + (address - page) : nullptr;
}

// The two maps hold the same runs, one by address for merging and one by size for allocation. A
// change to one must be made in the other, or AllocRun would hand out space that AddFreeRun
// doesn't know of.
void SequenceCache::PutRun(int32_t address, int32_t size) {
  runsByAddress_.emplace(address, size);
  runsBySize_.emplace(size, address);
}

void SequenceCache::TakeRun(std::map<int32_t, int32_t>::iterator at) {
  runsBySize_.erase({at->second, at->first});
  runsByAddress_.erase(at);
}

void SequenceCache::LoadRuns() {
  if (runsLoaded_) return;
  // Set before the work, because AddFreeRun below calls LoadRuns again and would otherwise
  // recurse.
  runsLoaded_ = true;
  const int32_t P = PageSize(), E = eltSize_;
  // All runs are collected before any is added. AddFreeRun may complete a page and put it on the
  // free page list, which overwrites the page's first word, and that word may be part of a chain
  // link not yet read.
  std::vector<FreeRun> runs(freeRuns_, freeRuns_ + freeCount_);
  // The chain keeps each run's successor in its first eight bytes.
  const int64_t most = top_ / 8 + 1;
  // A chained run takes at least 8 bytes, so a chain with more steps than top_ / 8 + 1 must loop
  // back on itself.
  int64_t steps = 0;
  for (FreeRun at = overflowHead_; !(at.size == 0 && at.address == -1);) {
    if (at.size <= 0 || at.address < P || static_cast<int64_t>(at.address) + static_cast<int64_t>(at.size) * E > top_ ||
        ++steps > most)
      RaiseDamagedCache(store_, "Damaged free run chain in file");
    runs.push_back(at);
    const char* p = Element(at.address, 0);
    at = FreeRun{Word(p), Word(p + 4)};
  }
  for (const FreeRun& r : runs) AddFreeRun(r.size, r.address);
}

void SequenceCache::PublishRuns() const {
  if (!runsLoaded_) return;
  // The 32 largest runs go in the table (smallest first), the largest of the rest heads the chain;
  // runs of under eight bytes cannot hold a link and are not kept.
  const int32_t E = eltSize_;
  FreeRun table[32];
  int32_t n = 0;
  overflowHead_ = FreeRun{0, -1};
  // Goes from the largest run down, so the first one too small for a link ends the loop: those
  // after it are no larger.
  for (auto it = runsBySize_.rbegin(); it != runsBySize_.rend(); ++it) {
    if (static_cast<int64_t>(it->first) * E < 8) break;
    if (n < 32) {
      table[n++] = FreeRun{it->first, it->second};
    } else {
      overflowHead_ = FreeRun{it->first, it->second};
      break;
    }
  }
  freeCount_ = n;
  // Turns the order round to smallest first, which ReadSequences checks. Runs of 9, 7 and 5
  // elements are stored as 5, 7, 9, followed by empty entries.
  for (int32_t i = 0; i < 32; ++i) freeRuns_[i] = i < n ? table[n - 1 - i] : FreeRun{0, 0};
}

// Writes the runs beyond the 32 in the table as a linked list inside the free space itself. With
// 34 runs, the 33rd largest is overflowHead_, its first 8 bytes give the size and address of the
// 34th, and the 34th gets the end mark 0, -1.
void SequenceCache::ChainRuns() {
  if (!runsLoaded_) return;
  PublishRuns();
  const int32_t E = eltSize_;
  int32_t skipped = 0;
  char* previous = nullptr;
  for (auto it = runsBySize_.rbegin(); it != runsBySize_.rend(); ++it) {
    if (static_cast<int64_t>(it->first) * E < 8) break;
    if (skipped++ < 32) continue;
    // The link is written before Element fetches the next run's page, so just one unpinned pointer
    // is in use at a time.
    if (previous) {
      SetWord(previous, it->first);
      SetWord(previous + 4, it->second);
    }
    previous = Element(it->second, 1);
  }
  if (previous) {
    SetWord(previous, 0);
    SetWord(previous + 4, -1);
  }
}

std::vector<SequenceCache::FreeRun> SequenceCache::FreeRuns() {
  LoadRuns();
  std::vector<FreeRun> runs;
  for (const auto& [address, size] : runsByAddress_) runs.push_back(FreeRun{size, address});
  return runs;
}

// Gives n elements at address back to the free space, merging them with free neighbours. With
// 4-byte elements, freeing 20 at 2088 between a run of 10 at 2048 and one of 5 at 2168 leaves a
// single run of 35 at 2048. A count of zero or less is ignored.
void SequenceCache::AddFreeRun(int32_t n, int32_t address) {
  if (n <= 0) return;
  LoadRuns();
  const int32_t P = PageSize(), E = eltSize_;
  const int32_t page = address & ~(P - 1);
  const int64_t end = static_cast<int64_t>(address) + static_cast<int64_t>(n) * E;
  if (address < P || end > top_ || end - page > P) RaiseDamagedCache(store_, "Damaged sequence free run in file");
  // Join the free runs that touch this one in the same page; one that overlaps it means the
  // free space no longer matches what is in use.
  auto next = runsByAddress_.lower_bound(address);
  auto joined = runsByAddress_.end();
  if (next != runsByAddress_.end() && next->first < end) RaiseDamagedCache(store_, "Damaged sequence free run in file");
  if (next != runsByAddress_.begin()) {
    auto prev = std::prev(next);
    const int64_t prevEnd = static_cast<int64_t>(prev->first) + static_cast<int64_t>(prev->second) * E;
    if (prevEnd > address) RaiseDamagedCache(store_, "Damaged sequence free run in file");
    // Runs can touch across a page boundary but must not be joined there: a run has to fit in one
    // page, as ReadSequences checks.
    if (prevEnd == address && (prev->first & ~(P - 1)) == page) {
      address = prev->first;
      n += prev->second;
      joined = prev;
    }
  }
  if (next != runsByAddress_.end() && next->first == end && (next->first & ~(P - 1)) == page) {
    n += next->second;
    TakeRun(next);
  }
  // A wholly free page leaves the run maps for the free page list. Kept in both, it could be
  // handed out twice. P / E rounds down, so bytes at the page's end too few for an element don't
  // count.
  if (address == page && n == P / E) {
    if (joined != runsByAddress_.end()) TakeRun(joined);
    FreeWholePage(page);
    return;
  }
  if (joined != runsByAddress_.end()) {
    // The run before grows: its node by address only changes size.
    runsBySize_.erase({joined->second, joined->first});
    joined->second = n;
    runsBySize_.emplace(n, address);
    return;
  }
  PutRun(address, n);
}

// Takes the most recently freed page, or allocates one if the list is empty. The page's first word
// is the link to the next free page, so it is read and checked before the page is cleared; a bad
// link would otherwise become the new list head.
int32_t SequenceCache::NewSequencePage() {
  int32_t P = PageSize();
  if (firstFreePage_ >= 0) {
    int32_t page = firstFreePage_;
    int32_t next = Word(Element(page, 0));
    if (next != -1 && (next < P || next >= top_ || (next & (P - 1)) != 0))
      RaiseDamagedCache(store_, "Damaged free page list in file");
    firstFreePage_ = next;
    std::memset(Element(page, 1), 0, static_cast<size_t>(P));
    return page;
  }
  return Allocate(P);
}

// Overwrites the page's first word with the old list head. Whatever the caller still needs from
// that word, such as a block header's link, must be read beforehand.
void SequenceCache::FreeWholePage(int32_t page) {
  SetWord(Element(page, 1), firstFreePage_);
  firstFreePage_ = page;
}

// Best fit, but avoiding a rest under 8 bytes, which couldn't hold a chain link and would be lost
// at the next save. With 4-byte elements and runs of 11, 12 and 20, a request for 10 passes over
// 11 and takes 12; if 11 is the only run, it is used all the same.
int32_t SequenceCache::AllocRun(int32_t n) {
  const int32_t E = eltSize_, P = PageSize();
  if (n <= 0 || n > P / E) InvalidArgumentError("(0 < n <= elements in a page)", "SequenceCache::AllocRun");
  LoadRuns();
  // The smallest run of exactly n elements or with a rest that can be kept; else any that holds n.
  auto it = runsBySize_.lower_bound({n, INT32_MIN});
  if (it != runsBySize_.end() && it->first != n && static_cast<int64_t>(it->first - n) * E < 8) {
    auto roomy = runsBySize_.lower_bound({n + hdrElts_, INT32_MIN});
    if (roomy != runsBySize_.end()) it = roomy;
  }
  if (it != runsBySize_.end()) {
    const int32_t size = it->first, address = it->second;
    // The run keeps its address and gives its tail: its node by address only changes size.
    auto hint = runsBySize_.erase(it);
    auto at = runsByAddress_.find(address);
    if (size > n) {
      at->second = size - n;
      runsBySize_.emplace_hint(hint, size - n, address);
    } else {
      runsByAddress_.erase(at);
    }
    // From a run of 12 at address A, a request for 10 returns A + 8 with 4-byte elements and
    // leaves 2 free at A.
    return address + (size - n) * E;
  }
  // No run was large enough: the sequence takes the start of a fresh page and the rest becomes a
  // free run.
  int32_t page = NewSequencePage();
  if (P / E > n) PutRun(page + n * E, P / E - n);
  return page;
}

// Blocks of long sequences

void SequenceCache::Header(int32_t dataAddress, int32_t* link, int32_t* index, int32_t* used) {
  char* h = Element(dataAddress - hdrBytes_, 0);
  *link = Word(h);
  // The second header word packs the block's number above lenBits_ and its element count below.
  // With 9 bits, 1636 is block 3 holding 100 elements. The count is checked because callers use it
  // to compute places in the page.
  int32_t info = Word(h + 4);
  *index = static_cast<int32_t>(static_cast<uint32_t>(info) >> lenBits_);
  *used = info & ((1 << lenBits_) - 1);
  if (*used > maxSeqElts_) RaiseDamagedCache(store_, "Damaged sequence block in file");
}

// used must not exceed maxSeqElts_, or its bits would run into the index. The address is that of
// the data; the header lies hdrBytes_ before it.
void SequenceCache::SetHeader(int32_t dataAddress, int32_t link, int32_t index, int32_t used) {
  char* h = Element(dataAddress - hdrBytes_, 1);
  SetWord(h, link);
  SetWord(h + 4, static_cast<int32_t>((static_cast<uint32_t>(index) << lenBits_) | static_cast<uint32_t>(used)));
}

// Makes a block with room for at least n elements and returns the address of its data, not of its
// header. The largest class takes a whole page, so that a full block can later be freed by
// FreeWholePage.
int32_t SequenceCache::NewBlock(int32_t n, int32_t link, int32_t index, int32_t used) {
  int32_t cap = CapacityClass(n);
  int32_t start = cap >= maxSeqElts_ ? NewSequencePage() : AllocRun(hdrElts_ + cap);
  SetHeader(start + hdrBytes_, link, index, used);
  return start + hdrBytes_;
}

void SequenceCache::FreeLastBlock(int32_t dataAddress, int32_t beyond) {
  // The block's size is worked out again from beyond, which must therefore fall in the class the
  // block was made with.
  int32_t cap = CapacityClass(beyond);
  if (cap < maxSeqElts_)
    AddFreeRun(hdrElts_ + cap, dataAddress - hdrBytes_);
  else
    FreeWholePage(dataAddress - hdrBytes_);
}

// Sequences

namespace {

// The next-slot index kept in element 0 of a short sequence being filled.
int32_t FillIndex(const char* p, int32_t E) {
  // Elements under 4 bytes hold just as many bytes of the index as they have, the others staying
  // zero. SetFillIndex refuses values that don't fit: a 1-byte element can hold up to 255.
  int32_t v = 0;
  std::memcpy(&v, p, static_cast<size_t>(E < 4 ? E : 4));
  return v;
}
void SetFillIndex(char* p, int32_t E, int32_t v) {
  if (E < 4 && v >= (1 << (8 * E))) InvalidArgumentError("(the fill index fits in an element)", "SequenceCache::AllocateSequence");
  std::memcpy(p, &v, static_cast<size_t>(E < 4 ? E : 4));
}

}  // namespace

// Reserves room for n elements of which the caller already has `filled`. A short sequence is
// filled downwards: for n = 5 and filled = 0 the stored index is 4, and appends go to slots 4, 3,
// 2, 1, 0. A long one gets its first page block here, filled upwards, and AppendToSequence adds
// further blocks as needed. count_ grows by all of n at once, not per append.
void SequenceCache::AllocateSequence(int32_t n, int32_t* address, char** pointer, int32_t filled) {
  if (n <= 0) {
    *address = -1;
    *pointer = nullptr;
    return;
  }
  count_ += n;
  if (n >= maxSeqElts_) {
    int32_t data = NewSequencePage() + hdrBytes_;
    SetHeader(data, -1, 0, filled < maxSeqElts_ ? filled : maxSeqElts_);
    *address = data;
  } else {
    *address = AllocRun(n);
    SetFillIndex(Element(*address, 1), eltSize_, n - filled - 1);
  }
  // The space may have belonged to an earlier list at the same address, whose index must not be
  // taken for this one's.
  ForgetIndex(*address);
  *pointer = Element(*address, 1);
}

// Makes room for `added` more elements, which AppendToSequence then fills. The sequence may move,
// so *address changes and pointers into the old place are void. If nothing is added it stays where
// it is.
char* SequenceCache::ExtendSequence(int32_t* address, int32_t length, int32_t added, int32_t* newLength) {
  int32_t E = eltSize_;
  ForgetIndex(*address);
  *newLength = length + added;
  if (added <= 0) return *address >= 0 ? Element(*address, 1) : nullptr;
  if (length < maxSeqElts_) {
    int32_t fresh;
    char* p;
    // AllocateSequence counts the full new length, so the old length is taken off first.
    count_ -= length;
    AllocateSequence(*newLength, &fresh, &p, length);
    if (length > 0 && *address >= 0) {
      LRUPin pin;
      char* to = GetAddress(fresh, &pin, 1);
      // A short sequence fills from the end, so its old elements go behind the new slots: 3
      // elements extended by 2 land in slots 2 to 4, and the fill index 1 in slot 0 is left alone.
      // A long one fills upwards and has them at the start.
      int32_t at = *newLength >= maxSeqElts_ ? 0 : added;
      std::memcpy(to + static_cast<int64_t>(at) * E, Element(*address, 0), static_cast<size_t>(length) * E);
      pin.Release(1);
      AddFreeRun(length, *address);
    }
    *address = fresh;
    return Element(fresh, 1);
  }
  count_ += added;
  int32_t link, index, used;
  Header(*address, &link, &index, &used);
  // `had` is what the last block holds by the old length and gives its class; `beyond` is what it
  // must hold by the new one. With 510 elements to a block and align 256, a list of 600 has 90 in
  // block 1, with room for 126. Adding 30 makes 120 and fits; adding 50 makes 140, so the block
  // moves to one of the next class with the same link, index and count.
  int64_t had = static_cast<int64_t>(length) - static_cast<int64_t>(index) * maxSeqElts_;
  int32_t cap = CapacityClass(had > maxSeqElts_ ? maxSeqElts_ : static_cast<int32_t>(had < used ? used : had));
  int64_t beyond = static_cast<int64_t>(*newLength) - static_cast<int64_t>(index) * maxSeqElts_;
  if (cap < maxSeqElts_ && beyond > cap) {
    int32_t data = NewBlock(beyond > maxSeqElts_ ? maxSeqElts_ : static_cast<int32_t>(beyond), link, index, used);
    LRUPin pin;
    char* to = GetAddress(data, &pin, 1);
    std::memcpy(to, Element(*address, 0), static_cast<size_t>(used) * E);
    pin.Release(1);
    AddFreeRun(hdrElts_ + cap, *address - hdrBytes_);
    *address = data;
  }
  return Element(*address, 1);
}

// Returns the slot for the next element, which the caller must fill. newLength is the length the
// sequence was made or extended for, not the number filled so far; block sizes are derived from
// it.
char* SequenceCache::AppendToSequence(int32_t* address, int32_t newLength, char** pointer) {
  int32_t E = eltSize_;
  ForgetIndex(*address);
  if (newLength < maxSeqElts_) {
    char* p = Element(*address, 1);
    int32_t i = FillIndex(p, E);
    if (i < 0 || i >= newLength) InvalidArgumentError("(a free slot in the sequence)", "SequenceCache::AppendToSequence");
    // Once slot 0 is handed out there is no index left to keep: the caller's element overwrites
    // it.
    if (i > 0) SetFillIndex(p, E, i - 1);
    *pointer = p;
    return p + static_cast<int64_t>(i) * E;
  }
  int32_t link, index, used;
  Header(*address, &link, &index, &used);
  if (used < maxSeqElts_) {
    // The block was made for the elements beyond the full pages; an append past them would
    // run into the neighbouring run.
    int64_t beyond = static_cast<int64_t>(newLength) - static_cast<int64_t>(index) * maxSeqElts_;
    int32_t cap = CapacityClass(beyond > maxSeqElts_ ? maxSeqElts_ : static_cast<int32_t>(beyond < 0 ? 0 : beyond));
    if (used >= cap) InvalidArgumentError("(a free slot in the sequence)", "SequenceCache::AppendToSequence");
    SetHeader(*address, link, index, used + 1);
    *pointer = Element(*address, 1);
    return *pointer + static_cast<int64_t>(used) * E;
  }
  // The last block is full, so a new one is linked behind it, sized for what is still to come.
  // With 510 to a block and newLength 600, the second block is made for 90 elements and starts
  // with a count of 1 for the slot returned.
  int64_t rest = static_cast<int64_t>(newLength) - static_cast<int64_t>(index + 1) * maxSeqElts_;
  int32_t data = NewBlock(rest < 1 ? 1 : (rest > maxSeqElts_ ? maxSeqElts_ : static_cast<int32_t>(rest)), *address,
                          index + 1, 1);
  *address = data;
  *pointer = Element(data, 1);
  return *pointer;
}

void SequenceCache::FreeSequence(int32_t length, int32_t address, char* pointer) {
  (void)pointer;
  if (address < 0 || length <= 0) return;
  ForgetIndex(address);
  count_ -= length;
  if (length < maxSeqElts_) {
    AddFreeRun(length, address);
    return;
  }
  int32_t link, index, used;
  Header(address, &link, &index, &used);
  FreeLastBlock(address, used);
  // Blocks before the last fill a whole page. Header must read the next link before FreeWholePage
  // overwrites it, and the block index bounds the loop even if the links form a ring.
  for (int32_t blocks = index; link >= 0 && blocks > 0; --blocks) {
    int32_t data = link, li, lu;
    Header(data, &link, &li, &lu);
    FreeWholePage(data - hdrBytes_);
  }
}

// Removes from a sequence that is a single run or a single page block. Survivors are packed at the
// end and the front is freed, so *address moves up. A page block that loses anything falls below
// maxSeqElts_ and becomes a bare short sequence, its header room being freed along with the front.
int32_t SequenceCache::RemoveInBlock(const void* low, const void* high, KeyAccessor keyOf, Comparison compare,
                                     int32_t* address, int32_t* length, int32_t* inlineValue, bool pageBlock,
                                     const uint32_t* lows, const uint32_t* highs, int32_t ranges) {
  int32_t E = eltSize_, n = *length;
  LRUPin pin;
  char* p = GetAddress(*address, &pin, 1);
  if (!p) RaiseDamagedCache(store_, "Damaged sequence address in file");
  int32_t front = 0;
  // With a word order mask, an element's key is its first word under the mask, compared unsigned;
  // keyOf and compare aren't called on this path.
  if (wordOrderMask_) {
    const uint32_t mask = wordOrderMask_;
    // Several ranges are skipped over as their hull, a word inside it placed by a binary search.
    const uint32_t lo = (ranges > 0 ? lows[0] : static_cast<uint32_t>(Word(static_cast<const char*>(low)))) & mask;
    const uint32_t hi =
        (ranges > 0 ? highs[ranges - 1] : static_cast<uint32_t>(Word(static_cast<const char*>(high)))) & mask;
    auto inside = [&](uint32_t k) {
      if (k < lo || k >= hi) return false;
      return ranges <= 1 || RangeHolding(lows, highs, ranges, mask, k) >= 0;
    };
    // A block in word order either way (as most are: a short list fills from its end) loses its
    // ranges' stretches, found by binary search, its other words moved up behind them in order.
    auto word = [&](int32_t i) { return static_cast<uint32_t>(Word(p + static_cast<int64_t>(i) * 4)) & mask; };
    bool ascending = ranges > 1 && E == 4, descending = ascending;
    for (int32_t i = 1; (ascending || descending) && i < n; ++i) {
      ascending = ascending && word(i - 1) <= word(i);
      descending = descending && word(i - 1) >= word(i);
    }
    const bool ordered = ascending || descending;
    if (ordered) {
      // Searched below `end` only: the words above it have been moved.
      int32_t end = n, dest = n;
      // The first place below `end` whose word is at or above w (ascending), or below w.
      auto firstPast = [&](uint32_t w) {
        int32_t a = 0, b = end;
        while (a < b) {
          const int32_t m = a + (b - a) / 2;
          if (ascending ? word(m) < w : word(m) >= w)
            a = m + 1;
          else
            b = m;
        }
        return a;
      };
      // Works from the block's end, moving up what lies between ranges. For words 1 3 5 7 9 11 and
      // ranges [3,4) and [7,10): 11 stays in slot 5, 5 goes to slot 4 and 1 to slot 3, so front
      // becomes 3.
      for (int32_t i = 0; i < ranges; ++i) {
        // From the block's end: the highest range first when ascending, the lowest when not.
        const int32_t r = ascending ? ranges - 1 - i : i;
        const uint32_t first = (ascending ? lows[r] : highs[r]) & mask, last = (ascending ? highs[r] : lows[r]) & mask;
        const int32_t a = firstPast(first), b = std::max(a, firstPast(last));
        if (b < end) {
          dest -= end - b;
          std::memmove(p + static_cast<int64_t>(dest) * 4, p + static_cast<int64_t>(b) * 4,
                       static_cast<size_t>(end - b) * 4);
        }
        end = a;
      }
      if (end > 0) {
        dest -= end;
        std::memmove(p + static_cast<int64_t>(dest) * 4, p, static_cast<size_t>(end) * 4);
      }
      front = dest;
    }
    // Words ahead of the scan are never moved yet: they can be looked at in bulk.
    const bool skips = E == 4 && lo < hi;
    for (int32_t i = ordered ? n : skips ? SkipWordsOutside(p, 0, n, mask, lo, hi) : 0; i < n; ++i) {
      char* e = p + static_cast<int64_t>(i) * E;
      const uint32_t k = static_cast<uint32_t>(Word(e)) & mask;
      if (inside(k)) {
        // A removed element's place is filled with the first one not yet given up. In a X b X, the
        // first X takes a and the second X takes that same a from slot 1, leaving b a in the last
        // two slots: survivors can change order here.
        if (i != front) std::memcpy(e, p + static_cast<int64_t>(front) * E, static_cast<size_t>(E));
        ++front;
      } else if (skips && (i & 15) == 15) {
        // Skipping starts at multiples of 16 words; the -1 makes up for the loop's own increment.
        i = SkipWordsOutside(p, i + 1, n, mask, lo, hi) - 1;
      }
    }
  } else {
    try {
      for (int32_t i = 0; i < n; ++i) {
        char* e = p + static_cast<int64_t>(i) * E;
        const void* k = keyOf(e);
        if (compare(low, k) <= 0 && compare(k, high) < 0) {
          if (i != front) std::memcpy(e, p + static_cast<int64_t>(front) * E, static_cast<size_t>(E));
          ++front;
        }
      }
    } catch (...) {
      pin.Release(1);
      throw;
    }
  }
  // Read while the page is still pinned. It has a use only if exactly one element survives.
  int32_t value = n - front == 1 ? Word(p + static_cast<int64_t>(front) * E) : 0;
  pin.Release(1);
  if (front == 0) return 0;
  if (pageBlock)
    AddFreeRun(hdrElts_ + front, *address - hdrBytes_);
  else
    AddFreeRun(front, *address);
  *address += front * E;
  *length -= front;
  count_ -= front;
  // A single 4-byte survivor is handed to the caller instead of keeping a run for it. Going from 3
  // elements to 1 returns 2 with *length 1 and *address -1, yet count_ falls by 3. Address -1 with
  // length 1 thus means an inline element, and with length 0 an empty sequence.
  if (*length == 1 && E == 4) {
    if (inlineValue) *inlineValue = value;
    AddFreeRun(1, *address);
    --count_;  // the element now lives with the caller
    *address = -1;
  } else if (*length == 0) {
    *address = -1;
  }
  return front;
}

// Removes the elements with low <= key < high and returns how many went. The index is taken out of
// the map first, so every path that doesn't put it back under the list's new address drops it, as
// it no longer matches the elements.
int32_t SequenceCache::RemoveRange(const void* low, const void* high, KeyAccessor keyOf, Comparison compare,
                                   int32_t* address, int32_t* length, int32_t* inlineValue) {
  if (*address < 0 || *length <= 0) return 0;
  std::unique_ptr<RemovalIndex> index = TakeIndex(*address);
  if (*length < maxSeqElts_) return RemoveInBlock(low, high, keyOf, compare, address, length, inlineValue, false);
  if (*length == maxSeqElts_) return RemoveInBlock(low, high, keyOf, compare, address, length, inlineValue, true);
  if (indexRemovals_) {
    if (!index) index = BuildIndex(*address, *length, keyOf, compare);
    if (index) return RemoveIndexed(std::move(index), low, high, keyOf, compare, address, length, inlineValue);
  }
  // Walks from the last element to the first and fills each gap with the list's current last
  // element. That element has already been examined and kept, so it needs no second look. Blocks
  // before the last thus stay full.
  int32_t E = eltSize_;
  int32_t lastData = *address, lastLink, lastIndex, lastUsed;
  Header(lastData, &lastLink, &lastIndex, &lastUsed);
  int32_t lastCap = CapacityClass(lastUsed);
  int32_t n = *length, removed = 0;
  LRUPin pin;
  // The last block stays pinned through the walk, because `last` is used while Element fetches
  // other pages.
  char* last = GetAddress(lastData, &pin, 1);
  int32_t blockData = lastData, blockLink = lastLink, blockUsed = lastUsed;
  bool toOneBlock = false;
  try {
    for (int32_t blocks = lastIndex; !toOneBlock; --blocks) {
      for (int32_t j = blockUsed - 1; j >= 0 && !toOneBlock; --j) {
        if (j >= lastUsed && blockData == lastData) continue;
        char* e = blockData == lastData ? last + static_cast<int64_t>(j) * E : Element(blockData + j * E, 1);
        const void* k = keyOf(e);
        if (!(compare(low, k) <= 0 && compare(k, high) < 0)) continue;
        char* tail = last + static_cast<int64_t>(lastUsed - 1) * E;
        if (e != tail) std::memcpy(e, tail, static_cast<size_t>(E));
        --lastUsed;
        --n;
        ++removed;
        if (lastUsed == 0) {
          // The last block is empty: the one before it (a full page) becomes the last.
          pin.Release(1);
          if (lastCap < maxSeqElts_)
            AddFreeRun(hdrElts_ + lastCap, lastData - hdrBytes_);
          else
            FreeWholePage(lastData - hdrBytes_);
          int32_t data = lastLink, li, lu;
          Header(data, &lastLink, &li, &lu);
          lastData = data;
          lastIndex = li;
          lastUsed = lu;
          lastCap = maxSeqElts_;
          last = GetAddress(lastData, &pin, 1);
        }
        // Down to one full block: it is finished by RemoveInBlock after the walk, because a list
        // of this size or less shrinks from its front and not by swapping.
        if (n == maxSeqElts_) toOneBlock = true;
      }
      if (toOneBlock || blocks <= 0 || blockLink < 0) break;
      int32_t data = blockLink, bi;
      Header(data, &blockLink, &bi, &blockUsed);
      blockData = data;
    }
  } catch (...) {
    pin.Release(1);
    throw;
  }
  pin.Release(1);
  count_ -= removed;
  // RemoveInBlock corrects count_ for what it removes itself, so just the walk's own removals were
  // taken off above.
  if (toOneBlock) {
    SetHeader(lastData, -1, 0, maxSeqElts_);
    *address = lastData;
    *length = n;
    return removed + RemoveInBlock(low, high, keyOf, compare, address, length, inlineValue, true);
  }
  // Gives back the tail of the last block once its count fits a smaller class. With align 256 and
  // 4-byte elements, going from 130 to 120 drops the room from 190 to 126 and frees 64 elements.
  int32_t cap = CapacityClass(lastUsed);
  if (cap < lastCap) AddFreeRun(lastCap - cap, lastData + cap * E);
  SetHeader(lastData, lastLink, lastIndex, lastUsed);
  *address = lastData;
  *length = n;
  return removed;
}

// Removes several key ranges in one call; the one-pass paths need them sorted and disjoint. A list
// of at most one block is handled at once. A longer one may be scanned once for all ranges, and
// the loop takes up those that RemoveScanned left, starting at i.
int32_t SequenceCache::RemoveWordRanges(const uint32_t* lows, const uint32_t* highs, int32_t ranges,
                                        KeyAccessor keyOf, Comparison compare, int32_t* address, int32_t* length,
                                        int32_t* inlineValue) {
  if (ranges <= 0 || *address < 0 || *length <= 0) return 0;
  if (wordOrderMask_ && *length <= maxSeqElts_) {
    TakeIndex(*address);
    return RemoveInBlock(nullptr, nullptr, keyOf, compare, address, length, inlineValue, *length == maxSeqElts_,
                         lows, highs, ranges);
  }
  int32_t removed = 0, value = 0, i = 0;
  if (wordOrderMask_ && indexRemovals_)
    removed = RemoveScanned(lows, highs, ranges, keyOf, compare, address, length, &value, &i);
  // A longer list keeps its removal index from one range to the next.
  for (; i < ranges; ++i) {
    if (*address < 0) {
      // The one element left lives with the caller now: a later range may still take it.
      if (*length == 1) {
        // The inline element is tested against the remaining ranges here because no stored
        // sequence is left to search. count_ stays as it is: RemoveInBlock already took this
        // element off.
        const void* k = keyOf(&value);
        for (int32_t j = i; j < ranges; ++j)
          if (compare(&lows[j], k) <= 0 && compare(k, &highs[j]) < 0) {
            *length = 0;
            ++removed;
            break;
          }
      }
      break;
    }
    removed += RemoveRange(&lows[i], &highs[i], keyOf, compare, address, length, &value);
  }
  if (inlineValue && *address < 0 && *length == 1) *inlineValue = value;
  return removed;
}

// The blocks of a list of several, first to last, and the last one's count; false for a list
// whose blocks do not hold exactly its length with all but the last full.
bool SequenceCache::ListBlocks(int32_t address, int32_t length, std::vector<int32_t>* blocks, int32_t* used) {
  const int32_t M = maxSeqElts_;
  int32_t link, last;
  Header(address, &link, &last, used);
  // With 510 to a block, a length of 1100 must be last index 2 with 80 used. A list extended but
  // not yet filled fails this test and goes without an index.
  if (static_cast<int64_t>(last) * M + *used != length) return false;
  blocks->assign(static_cast<size_t>(last) + 1, 0);
  (*blocks)[static_cast<size_t>(last)] = address;
  for (int32_t b = last - 1; b >= 0; --b) {
    if (link < 0) return false;
    int32_t data = link, li, lu;
    Header(data, &link, &li, &lu);
    if (li != b || lu != M) return false;
    (*blocks)[static_cast<size_t>(b)] = data;
  }
  return true;
}

// A removal emptied its list's last block: the block's room is freed and the block before it,
// full, is last.
void SequenceCache::DropEmptiedLastBlock(std::vector<int32_t>& blocks, int32_t* lastIndex, int32_t* lastUsed,
                                         int32_t* lastCap) {
  const int32_t M = maxSeqElts_;
  // There must be a block before this one. That holds because callers start with more than
  // maxSeqElts_ elements and stop once just that many remain.
  const int32_t lastData = blocks.back();
  if (*lastCap < M)
    AddFreeRun(hdrElts_ + *lastCap, lastData - hdrBytes_);
  else
    FreeWholePage(lastData - hdrBytes_);
  blocks.pop_back();
  --*lastIndex;
  *lastUsed = M;
  *lastCap = M;
}

// Finds the elements of all ranges in one scan, then removes them range by range with the same
// swaps that separate RemoveRange calls would make. *done says how many ranges were dealt with; 0
// means the list was left untouched for the caller's loop.
int32_t SequenceCache::RemoveScanned(const uint32_t* lows, const uint32_t* highs, int32_t ranges, KeyAccessor keyOf,
                                     Comparison compare, int32_t* address, int32_t* length, int32_t* inlineValue,
                                     int32_t* done) {
  *done = 0;
  const int32_t E = eltSize_, M = maxSeqElts_;
  const uint32_t mask = wordOrderMask_;
  // One range, or a list whose index is kept, goes by the index: a document deleted alone takes
  // one range from each of its lists, and the next document takes the next from the same index.
  if (*address < 0 || *length <= M || ranges < 2 || removalIndexes_.count(*address)) return 0;
  // The ranges must be in order and disjoint after masking too, as RangeHolding searches them by
  // halves.
  for (int32_t r = 0; r < ranges; ++r)
    if ((lows[r] & mask) > (highs[r] & mask) || (r > 0 && (highs[r - 1] & mask) > (lows[r] & mask))) return 0;
  std::vector<int32_t> blocks;
  int32_t lastUsed;
  if (!ListBlocks(*address, *length, &blocks, &lastUsed)) return 0;
  int32_t lastIndex = static_cast<int32_t>(blocks.size()) - 1;

  // Every element of some range, by its place, and the range that takes it.
  std::vector<int32_t> where, rangeOf;
  const uint32_t lo = lows[0] & mask, hi = highs[ranges - 1] & mask;
  if (lo >= hi) {
    *done = ranges;
    return 0;
  }
  // The words of the ranges as bits over their hull, where that costs less than the scan: most
  // words of a long list lie inside the hull of a few scattered documents' ranges.
  std::vector<uint64_t> bits;
  // A quick filter ahead of the binary search. With lo = 1000, word 1070 is bit 6 of bits[1]. The
  // condition keeps the table at no more than one 64-bit entry per list element, plus one.
  if (((hi - lo) >> 6) <= static_cast<uint32_t>(*length)) {
    bits.assign(((hi - lo) >> 6) + 1, 0);
    for (int32_t r = 0; r < ranges; ++r)
      for (uint32_t w = (lows[r] & mask) - lo, end = (highs[r] & mask) - lo; w < end; ++w)
        bits[w >> 6] |= uint64_t{1} << (w & 63);
  }
  for (int32_t b = 0; b <= lastIndex; ++b) {
    LRUPin pin;
    const char* p = GetAddress(blocks[b], &pin, 0);
    if (!p) RaiseDamagedCache(store_, "Damaged sequence address in file");
    const int32_t n = b == lastIndex ? lastUsed : M;
    for (int32_t i = E == 4 ? SkipWordsOutside(p, 0, n, mask, lo, hi) : 0; i < n; ++i) {
      const uint32_t w = static_cast<uint32_t>(Word(p + static_cast<int64_t>(i) * E)) & mask;
      if (w < lo || w >= hi) {
        if (E == 4 && (i & 15) == 15) i = SkipWordsOutside(p, i + 1, n, mask, lo, hi) - 1;
        continue;
      }
      if (!bits.empty() && !((bits[(w - lo) >> 6] >> ((w - lo) & 63)) & 1)) continue;
      if (const int32_t a = RangeHolding(lows, highs, ranges, mask, w); a >= 0) {
        where.push_back(b * M + i);
        rangeOf.push_back(a);
      }
    }
    pin.Release(1);
  }
  if (where.empty()) {
    *done = ranges;
    return 0;
  }
  // The found elements range by range; each one's place as the removals move it.
  std::vector<int32_t> byRange(where.size());
  // where, rangeOf and byRange share one numbering: h names a found element. Its place changes as
  // elements move, so where[h] is kept up to date through foundAt.
  for (size_t h = 0; h < byRange.size(); ++h) byRange[h] = static_cast<int32_t>(h);
  std::stable_sort(byRange.begin(), byRange.end(), [&](int32_t x, int32_t y) { return rangeOf[x] < rangeOf[y]; });
  std::unordered_map<int32_t, int32_t> foundAt;  // place -> found element
  foundAt.reserve(where.size() * 2);
  for (size_t h = 0; h < where.size(); ++h) foundAt.emplace(where[h], static_cast<int32_t>(h));
  auto addressOf = [&](int32_t i) { return blocks[static_cast<size_t>(i / M)] + (i % M) * E; };

  int32_t n = *length, removed = 0;
  std::vector<char> moved(static_cast<size_t>(E));
  std::vector<int32_t> matches;
  for (size_t next = 0; next < byRange.size();) {
    const int32_t r = rangeOf[byRange[next]];
    matches.clear();
    for (; next < byRange.size() && rangeOf[byRange[next]] == r; ++next) matches.push_back(byRange[next]);
    // From the end of the list backwards, each place filled with the list's last element.
    std::sort(matches.begin(), matches.end(), [&](int32_t x, int32_t y) { return where[x] > where[y]; });
    int32_t lastCap = CapacityClass(lastUsed);
    bool toOneBlock = false;
    for (int32_t h : matches) {
      const int32_t p = where[h], t = lastIndex * M + lastUsed - 1;
      foundAt.erase(p);
      if (p != t) {
        // Copied through `moved` because Element doesn't pin: fetching the second page could take
        // away the first.
        std::memcpy(moved.data(), Element(addressOf(t), 0), static_cast<size_t>(E));
        std::memcpy(Element(addressOf(p), 1), moved.data(), static_cast<size_t>(E));
        // The tail element may itself belong to a later range, and must then be found at its new
        // place. It can't be of the current range, whose higher places have already been removed.
        if (auto tail = foundAt.find(t); tail != foundAt.end()) {
          const int32_t f = tail->second;
          foundAt.erase(tail);
          foundAt.emplace(p, f);
          where[f] = p;
        }
      }
      --lastUsed;
      --n;
      ++removed;
      if (lastUsed == 0) DropEmptiedLastBlock(blocks, &lastIndex, &lastUsed, &lastCap);
      if (n == M) {
        toOneBlock = true;
        break;
      }
    }
    const int32_t lastData = blocks.back();
    *address = lastData;
    *length = n;
    // The other ranges are left to the caller's loop: RemoveInBlock moves survivors to new places,
    // so `where` no longer holds.
    if (toOneBlock) {
      count_ -= removed;
      SetHeader(lastData, -1, 0, M);
      *done = r + 1;
      return removed + RemoveInBlock(&lows[r], &highs[r], keyOf, compare, address, length, inlineValue, true);
    }
    const int32_t cap = CapacityClass(lastUsed);
    if (cap < lastCap) AddFreeRun(lastCap - cap, lastData + cap * E);
    // More than maxSeqElts_ elements remain, so there is a block before the last to link to.
    SetHeader(lastData, blocks[static_cast<size_t>(lastIndex) - 1], lastIndex, lastUsed);
  }
  count_ -= removed;
  *done = ranges;
  return removed;
}

// Hands over the index kept for the list at this address, or null. Ownership passes to the caller;
// unless it is stored again, the index is gone.
std::unique_ptr<SequenceCache::RemovalIndex> SequenceCache::TakeIndex(int32_t address) {
  if (removalIndexes_.empty()) return nullptr;
  auto found = removalIndexes_.find(address);
  if (found == removalIndexes_.end()) return nullptr;
  std::unique_ptr<RemovalIndex> index = std::move(found->second);
  removalIndexes_.erase(found);
  return index;
}

// Makes three views of a list: keys has the elements by place, order the places sorted by key, and
// sorted the elements in that key order. Returns null if the blocks don't add up to the length.
std::unique_ptr<SequenceCache::RemovalIndex> SequenceCache::BuildIndex(int32_t address, int32_t length,
                                                                       KeyAccessor keyOf, Comparison compare) {
  const int32_t E = eltSize_, M = maxSeqElts_;
  auto index = std::make_unique<RemovalIndex>();
  // Only a list whose blocks hold exactly its length, all but the last full; any other shape
  // takes the walk.
  if (!ListBlocks(address, length, &index->blocks, &index->used)) return nullptr;
  const int32_t last = static_cast<int32_t>(index->blocks.size()) - 1;
  // Filled as they are made, not cleared first: an update builds an index for each long list it
  // deletes from, most of them already in order, and the clearing cost as much as the rest.
  index->keys.reserve(static_cast<size_t>(length) * E);
  for (int32_t b = 0; b <= last; ++b) {
    LRUPin pin;
    const char* p = GetAddress(index->blocks[b], &pin, 0);
    if (!p) RaiseDamagedCache(store_, "Damaged sequence address in file");
    index->keys.insert(index->keys.end(), p, p + static_cast<int64_t>(b == last ? index->used : M) * E);
    pin.Release(1);
  }
  const char* keys = index->keys.data();
  std::vector<int32_t>& order = index->order;
  order.reserve(static_cast<size_t>(length));
  bool ascending = true;
  if (wordOrderMask_) {
    uint32_t highest = 0, previous = 0;
    for (int32_t i = 0; i < length; ++i) {
      const uint32_t w = static_cast<uint32_t>(Word(keys + static_cast<int64_t>(i) * E)) & wordOrderMask_;
      if (i > 0 && w < previous) ascending = false;
      previous = w;
      highest |= w;
    }
    if (ascending) {
      for (int32_t i = 0; i < length; ++i) order.push_back(i);
    } else {
      // The word above the element number, sorted by the word's digits from the lowest, each pass
      // keeping the order of the one before: the stable sort's order.
      std::unique_ptr<uint64_t[]> rankedRoom(new uint64_t[static_cast<size_t>(length)]);
      std::unique_ptr<uint64_t[]> spareRoom(new uint64_t[static_cast<size_t>(length)]);
      uint64_t* ranked = rankedRoom.get();
      uint64_t* spare = spareRoom.get();
      for (int32_t i = 0; i < length; ++i) {
        const uint32_t w = static_cast<uint32_t>(Word(keys + static_cast<int64_t>(i) * E)) & wordOrderMask_;
        ranked[i] = static_cast<uint64_t>(w) << 32 | static_cast<uint32_t>(i);
      }
      constexpr int kDigitBits = 11;
      constexpr uint32_t kDigits = 1u << kDigitBits;
      // Stops once no word has higher digits: with 5000 as the highest bits seen, two passes are
      // enough.
      for (int shift = 0; shift < 32 && (highest >> shift) != 0; shift += kDigitBits) {
        std::vector<int32_t> start(kDigits + 1, 0);
        // Counts are kept one entry up, so the running sums give each digit's first slot. Digits
        // 2, 0, 2 give starts 0, 1, 1, and the elements land in slots 1, 0, 2.
        for (int32_t i = 0; i < length; ++i) ++start[((ranked[i] >> (32 + shift)) & (kDigits - 1)) + 1];
        for (uint32_t d = 0; d < kDigits; ++d) start[d + 1] += start[d];
        for (int32_t i = 0; i < length; ++i) spare[start[(ranked[i] >> (32 + shift)) & (kDigits - 1)]++] = ranked[i];
        std::swap(ranked, spare);
      }
      for (int32_t i = 0; i < length; ++i) order.push_back(static_cast<int32_t>(ranked[i] & 0xFFFFFFFFu));
    }
  } else {
    for (int32_t i = 0; i < length; ++i) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      return compare(keyOf(keys + static_cast<int64_t>(a) * E), keyOf(keys + static_cast<int64_t>(b) * E)) < 0;
    });
    ascending = false;
  }
  if (ascending) {
    // A separate copy is needed even when the order is the same: RemoveIndexed rewrites keys as
    // elements move, while sorted stays fixed for the binary searches.
    index->sorted = index->keys;
  } else {
    index->sorted.resize(index->keys.size());
    char* to = index->sorted.data();
    if (E == 4) {
      for (int32_t i = 0; i < length; ++i)
        std::memcpy(to + static_cast<int64_t>(i) * 4, keys + static_cast<int64_t>(order[i]) * 4, 4);
    } else {
      for (int32_t i = 0; i < length; ++i)
        std::memcpy(to + static_cast<int64_t>(i) * E, keys + static_cast<int64_t>(order[i]) * E, static_cast<size_t>(E));
    }
  }
  return index;
}

// The walk's outcome without the walk: it meets the elements in range from the end of the list
// backwards and fills each one's place with the list's last element.
int32_t SequenceCache::RemoveIndexed(std::unique_ptr<RemovalIndex> owned, const void* low, const void* high,
                                     KeyAccessor keyOf, Comparison compare, int32_t* address, int32_t* length,
                                     int32_t* inlineValue) {
  const int32_t E = eltSize_, M = maxSeqElts_;
  RemovalIndex& x = *owned;
  const int32_t entries = static_cast<int32_t>(x.order.size());
  auto sortedKey = [&](int32_t e) { return keyOf(x.sorted.data() + static_cast<int64_t>(e) * E); };
  auto firstAtLeast = [&](const void* key) {
    int32_t lo = 0, hi = entries;
    while (lo < hi) {
      int32_t mid = lo + (hi - lo) / 2;
      if (compare(sortedKey(mid), key) < 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  };
  std::vector<std::pair<int32_t, int32_t>> matches;  // element, entry
  // Entry -1 marks an element removed earlier. Its key stays in sorted, which keeps the search
  // valid.
  for (int32_t e = firstAtLeast(low); e < entries && compare(sortedKey(e), high) < 0; ++e)
    if (x.order[e] >= 0) matches.emplace_back(x.order[e], e);
  std::sort(matches.begin(), matches.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  auto addressOf = [&](int32_t i) { return x.blocks[i / M] + (i % M) * E; };

  int32_t lastIndex = static_cast<int32_t>(x.blocks.size()) - 1, lastUsed = x.used;
  int32_t lastCap = CapacityClass(lastUsed);
  int32_t n = *length, removed = 0;
  bool toOneBlock = false;
  std::vector<char> moved(static_cast<size_t>(E));
  for (const auto& [p, e] : matches) {
    const int32_t t = lastIndex * M + lastUsed - 1;
    if (p != t) {
      std::memcpy(moved.data(), Element(addressOf(t), 0), static_cast<size_t>(E));
      std::memcpy(Element(addressOf(p), 1), moved.data(), static_cast<size_t>(E));
      const char* tailKey = x.keys.data() + static_cast<int64_t>(t) * E;
      // Finds the entry of the moved tail by its key, then steps through equal keys to the one
      // that names place t, and points it at p. keys is updated as well, since p may be the tail
      // of a later step.
      int32_t at = firstAtLeast(keyOf(tailKey));
      while (at < entries && x.order[at] != t) ++at;
      if (at == entries) RaiseDamagedCache(store_, "Damaged sequence in file");
      x.order[at] = p;
      std::memcpy(x.keys.data() + static_cast<int64_t>(p) * E, tailKey, static_cast<size_t>(E));
    }
    x.order[e] = -1;
    --lastUsed;
    --n;
    ++removed;
    if (lastUsed == 0) DropEmptiedLastBlock(x.blocks, &lastIndex, &lastUsed, &lastCap);
    if (n == M) {
      toOneBlock = true;
      break;
    }
  }
  count_ -= removed;
  const int32_t lastData = x.blocks.back();
  *address = lastData;
  *length = n;
  // The index isn't stored again on this path and is destroyed on return, as lists of one block
  // don't use one.
  if (toOneBlock) {
    SetHeader(lastData, -1, 0, M);
    return removed + RemoveInBlock(low, high, keyOf, compare, address, length, inlineValue, true);
  }
  int32_t cap = CapacityClass(lastUsed);
  if (cap < lastCap) AddFreeRun(lastCap - cap, lastData + cap * E);
  SetHeader(lastData, x.blocks[lastIndex - 1], lastIndex, lastUsed);
  x.used = lastUsed;
  // The list's address may have changed, so the index is filed under the new last block, where the
  // next removal will look.
  removalIndexes_[lastData] = std::move(owned);
  return removed;
}

// A linear search in iteration order that returns the first equal element, or null. For a long
// list this means the last block is searched first.
char* SequenceCache::FindInSequence(const void* key, KeyAccessor keyOf, Comparison compare, int32_t address,
                                    int32_t length, int forWrite) {
  std::unique_ptr<ElementIterator> it(CreateSequenceIterator(address, length, forWrite));
  char* e;
  while (it->Next(&e))
    if (compare(key, keyOf(e)) == 0) return e;
  return nullptr;
}

// The caller owns the iterator and must delete it.
ElementIterator* SequenceCache::CreateSequenceIterator(int32_t address, int32_t length, int forWrite) {
  return new SequenceCache_Iterator(this, address, length, forWrite);
}

SequenceCache_Iterator::SequenceCache_Iterator(SequenceCache* cache, int32_t address, int32_t length, int forWrite)
    : cache_(cache), cursor_(address), left_(0), link_(-1), blocks_(0), forWrite_(forWrite) {
  if (address < 0 || length <= 0) return;
  if (length < cache->maxSeqElts_) {
    left_ = length;
    return;
  }
  // A long list starts at its last block and follows the links back; blocks_ counts the earlier
  // blocks still to visit, which also stops the iteration if the links form a ring.
  int32_t index;
  cache->Header(address, &link_, &index, &left_);
  blocks_ = index;
}

bool SequenceCache_Iterator::Next(char** element) {
  if (left_ <= 0) {
    if (link_ < 0 || blocks_ <= 0) return false;
    int32_t data = link_, index;
    cache_->Header(data, &link_, &index, &left_);
    --blocks_;
    cursor_ = data;
    // The mapped pointer belonged to the block just finished; clearing both fields makes the new
    // block look for its own.
    run_ = nullptr;
    runSought_ = false;
    if (left_ <= 0) return false;
  }
  // A block lies in one page: a page the mapping holds is found once for the whole block.
  if (!runSought_) {
    runSought_ = true;
    if (!forWrite_) run_ = cache_->MappedRun(cursor_, left_);
  }
  // Without a mapping, the address is looked up again for each element.
  char* p = run_ ? run_ : cache_->Address(cursor_, forWrite_);
  if (!p) return false;
  *element = p;
  if (run_) run_ += cache_->eltSize_;
  cursor_ += cache_->eltSize_;
  --left_;
  return true;
}

// Hands out the rest of a block in one go when it is mapped: with 90 elements ahead, Next takes
// one, 89 are left and the result is 90, spaced *stride bytes apart from *first. Without a mapping
// the result is 1, and 0 means the end, so callers must loop until 0.
int32_t SequenceCache_Iterator::NextRun(char** first, int32_t* stride) {
  *stride = cache_->eltSize_;
  if (!Next(first)) return 0;
  if (!run_ || left_ <= 0) return 1;
  // The first element is taken; the rest of the block follows it in the mapping.
  const int32_t n = 1 + left_;
  cursor_ += left_ * cache_->eltSize_;
  run_ += left_ * cache_->eltSize_;
  left_ = 0;
  return n;
}

void* SequenceCache_Iterator::operator new(size_t size) { return IteratorPool().Take(size); }
void SequenceCache_Iterator::operator delete(void* block, size_t size) { IteratorPool().Give(block, size); }

}  // namespace orvane
