#include "ovkit/rle.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <typeinfo>
#include <utility>
#include <vector>

#include "ovkit/exthsort.h"
#include "ovkit/osfile.h"
#include "ovkit/pool.h"
#include "ovkit/version.h"
#include "traced.h"

namespace orvane {

namespace {

constexpr uint32_t kLastBit = 0x80000000u;
constexpr int32_t kWords = kRLEBufferBytes / 4;
constexpr int32_t kMaxTailBytes = kRLEBufferBytes - 4;

BlockPool& BufferPool() {
  static BlockPool& pool = NewPool("RLEBuffer");
  return pool;
}

}  // namespace

uint32_t* TakeRLEBuffer() { return static_cast<uint32_t*>(BufferPool().Take(kRLEBufferBytes)); }

void GiveRLEBuffer(uint32_t* buffer) { BufferPool().Give(buffer, kRLEBufferBytes); }

uint32_t RLEStorage::VersionKey() const { return Version::MakeKey("RLE", 0); }

// RLEHeapStorage

void RLEHeapStorage::Damaged(const char* what) const {
  errno = 0;
  ORV_RAISE(FileException, store_->FileName(), what);
}

void RLEHeapStorage::CheckPageSize() const {
  if (store_->pageSize != kRLEBufferBytes) Damaged("Page size of a run-length coded set store is not 8192");
}

void RLEHeapStorage::CheckPage(int32_t offset) const {
  CheckPageSize();
  if (offset < kRLEBufferBytes || offset % kRLEBufferBytes != 0 || offset > store_->endOffset - kRLEBufferBytes)
    Damaged("Damaged run-length coded set page address in file");
}

// The tail's data byte count, when it fits its buffer and the store.
int32_t RLEHeapStorage::CheckTail(int32_t position, int32_t dataBytes) const {
  if (position < store_->pageSize || dataBytes < 0 || dataBytes % 4 != 0 || dataBytes > kMaxTailBytes ||
      static_cast<int64_t>(position) + 4 + dataBytes > store_->endOffset)
    Damaged("Damaged run-length coded set tail in file");
  return dataBytes;
}

int32_t RLEHeapStorage::AllocateBuffer() {
  ORV_TRACE("RLEHeapStorage", "AllocateBuffer");
  CheckPageSize();
  return store_->AllocatePage();
}

void RLEHeapStorage::DeallocateBuffer(int32_t pageOffset) {
  ORV_TRACE("RLEHeapStorage", "DeallocateBuffer");
  CheckPage(pageOffset);
  store_->FreePage(pageOffset);
}

int32_t RLEHeapStorage::DeallocateAndLink(int32_t pageOffset) {
  ORV_TRACE("RLEHeapStorage", "DeallocateAndLink");
  int32_t link = ReadLink(pageOffset);
  store_->FreePage(pageOffset);
  return link;
}

int32_t RLEHeapStorage::ReadLink(int32_t pageOffset) {
  CheckPage(pageOffset);
  store_->position = pageOffset;
  return store_->RetrieveInt();
}

void RLEHeapStorage::LoadBuffer(void* buffer, int32_t pageOffset) {
  CheckPage(pageOffset);
  store_->RetrievePage(pageOffset, buffer, BackingStore::kWordPage);
}

void RLEHeapStorage::StoreBuffer(void* buffer, int32_t pageOffset) {
  CheckPage(pageOffset);
  store_->StorePage(pageOffset, buffer, BackingStore::kWordPage, false);
}

int32_t RLEHeapStorage::AllocateTail(int32_t dataBytes) {
  ORV_TRACE("RLEHeapStorage", "AllocateTail");
  if (dataBytes < 0 || dataBytes > kMaxTailBytes || dataBytes % 4 != 0)
    InvalidArgumentError("(0 <= dataBytes <= 8188)", "RLEHeapStorage::AllocateTail");
  return store_->Allocate(dataBytes + 4);
}

void RLEHeapStorage::DeallocateTail(int32_t position, int32_t dataBytes) {
  ORV_TRACE("RLEHeapStorage", "DeallocateTail");
  CheckTail(position, dataBytes);
  // The whole block that Allocate gave, which it rounded up to the heap's block size.
  int32_t block = store_->BlockSize();
  int64_t length = (static_cast<int64_t>(dataBytes) + 4 + block - 1) / block * block;
  if (position + length > store_->endOffset) length = dataBytes + 4;
  store_->Free(position, static_cast<int32_t>(length));
}

void RLEHeapStorage::DeallocateTail(int32_t position) {
  ORV_TRACE("RLEHeapStorage", "DeallocateTail");
  CheckTail(position, 0);
  store_->position = position;
  DeallocateTail(position, store_->RetrieveInt());
}

void RLEHeapStorage::LoadTail(void* buffer, int32_t position) {
  ORV_TRACE("RLEHeapStorage", "LoadTail");
  CheckTail(position, 0);
  store_->position = position;
  int32_t n = CheckTail(position, store_->RetrieveInt());
  auto* words = static_cast<uint32_t*>(buffer);
  words[0] = static_cast<uint32_t>(n);
  if (n > 0 && store_->RetrieveIntSeq(words + 1, n) != n) Damaged("Damaged run-length coded set tail in file");
}

void RLEHeapStorage::StoreTail(void* buffer, int32_t position) {
  ORV_TRACE("RLEHeapStorage", "StoreTail");
  auto* words = static_cast<uint32_t*>(buffer);
  int32_t n = static_cast<int32_t>(words[0]);
  if (n < 0 || n > kMaxTailBytes || n % 4 != 0) InvalidArgumentError("(0 <= word 0 <= 8188)", "RLEHeapStorage::StoreTail");
  store_->position = position;
  store_->StoreIntSeq(buffer, n + 4, false);
}

// RLESet

RLESet::RLESet(ExternalMemoryHeap* store, const SetDescriptor* descriptor, int32_t lastElement, int polarity,
               int mayFree)
    : ElementRangeSet(lastElement, descriptor ? descriptor->count : 0),
      ownStorage_(store),
      storage_(&ownStorage_),
      handle_(descriptor ? descriptor->handle : 0),
      mayFree_(mayFree ? 1 : 0),
      storedPolarity_(polarity ? 1 : 0) {
  buffer_[0] = 0;
  exhausted_ = 1;
}

RLESet::RLESet(ExternalMemoryHeap* store, int builder, int32_t lastElement, int polarity, int mayFree)
    : ElementRangeSet(lastElement, builder ? 0 : kEveryElement),
      ownStorage_(store),
      storage_(&ownStorage_),
      mayFree_(mayFree ? 1 : 0),
      storedPolarity_(polarity ? 1 : 0),
      heldData_(1) {
  buffer_[0] = 0;
  exhausted_ = 1;
}

void RLESet::Reset(int invert, int freeAsRead) {
  // A set read again is read from its run array (not when its storage goes back as it is read).
  if ((readBefore_ || runArray_) && !(mayFree_ && freeAsRead) && !released_) {
    inverted_ = storedPolarity_ ^ (invert ? 1 : 0);
    freeAsRead_ = 0;
    if (UseRunArray()) return;
  }
  readBefore_ = 1;
  ResetCode(invert, freeAsRead);
}

namespace {
// The most runs a set's run array holds (16 MB).
constexpr int64_t kMostArrayRuns = int64_t{1} << 22;
}  // namespace

int RLESet::UseRunArray() {
  // The polarity asked for; the decoding below reads with the stored one.
  const int32_t wanted = inverted_;
  if (!runArray_) {
    if (count_ == 0 || count_ == 1 || count_ == kEveryElement || runArrayCount_ < 0) return 0;
    // Runs alternate: at most two for each member or for each element left out, and one more.
    int64_t fewer = std::min<int64_t>(count_, static_cast<int64_t>(lastElement_) + 1 - count_);
    if (fewer < 0 || 2 * fewer + 2 > kMostArrayRuns) return 0;
    // Not zeroed: NextRuns writes every entry counted.
    const size_t size = static_cast<size_t>(2 * fewer + 3);
    std::unique_ptr<int32_t[]> runs(new int32_t[size]);
    runs[0] = -1;
    size_t n = 1;
    int32_t first = 0, value = 0;
    try {
      ResetCode(0, 0);
      for (;;) {
        int32_t room = static_cast<int32_t>(std::min<size_t>(size - n, kDecodedRuns));
        if (room <= 0) {
          // More runs than the members allow.
          n = 1;
          break;
        }
        int32_t blockStart, blockValue;
        int32_t got = NextRuns(runs.get() + n, room, &blockStart, &blockValue);
        if (!got) break;
        if (n == 1) {
          first = blockStart;
          value = blockValue;
        }
        n += static_cast<size_t>(got);
      }
    } catch (...) {
      // A damaged set raises where the caller reads it, as it did without the array.
      n = 1;
    }
    if (n == 1 || first != 0) {
      // Read from the code (which raises where it is wrong), now and later.
      runArrayCount_ = -1;
      ResetCode(wanted ^ storedPolarity_, 0);
      return 0;
    }
    runArray_ = std::move(runs);
    runArrayCount_ = static_cast<int32_t>(n);
    // NextRuns read with the stored polarity.
    runArrayValue_ = value ^ storedPolarity_;
  }
  inverted_ = wanted;
  decoded_ = runArray_.get();
  decodedCount_ = runArrayCount_;
  nextDecoded_ = 1;
  // The value of the run at index 1, with the index's low bit set.
  decodedValue_ = runArrayValue_ ^ inverted_ ^ 1;
  exhausted_ = 0;
  return 1;
}

int RLESet::ReadCodeAgain() {
  if (!runArray_ || decoded_ != runArray_.get() || nextDecoded_ != 1 || released_ || handle_ == 0) return 0;
  // inverted_ is the polarity asked for; ResetCode takes it against the stored one.
  ResetCode(inverted_ ^ storedPolarity_, 0);
  return 1;
}

int64_t RLESet::MostRuns() const {
  if (count_ == kEveryElement) return 1;
  const int64_t members = count_;
  return 2 * std::min(members, static_cast<int64_t>(lastElement_) + 1 - members) + 1;
}

void RLESet::ResetCode(int invert, int freeAsRead) {
  indexFrom_ = nullptr;
  decoded_ = decodedBlock_;
  nextDecoded_ = decodedCount_ = 0;
  readPosition_ = buffer_ + 1;
  half_ = 1;
  pendingLength_ = 0;
  position_ = -1;
  bufferEnd_ = buffer_ + kWords;
  exhausted_ = 0;
  lastBuffer_ = 1;
  freeAsRead_ = mayFree_ && freeAsRead ? 1 : 0;
  inverted_ = storedPolarity_ ^ (invert ? 1 : 0);
  switch (count_) {
    case 0:
      expectedValue_ = 0;
      currentWord_ = 0;
      return;
    case kEveryElement:
      expectedValue_ = 1;
      currentWord_ = 0;
      return;
    case 1:
      if (handle_ < 0) ownStorage_.Damaged("Damaged run-length coded set descriptor");
      if (handle_ == 0) {
        expectedValue_ = 1;
        pendingLength_ = 1;
        currentWord_ = 0;
      } else {
        // The run before the element, the element, then the end unit.
        expectedValue_ = 0;
        pendingLength_ = handle_;
        currentWord_ = 0x80010000u;
      }
      return;
    default:
      break;
  }
  if (handle_ == 0) {
    // The code was never stored: it lies in the writer's own buffer, whose word 0 its end gave.
    if (!heldData_) ownStorage_.Damaged("Damaged run-length coded set descriptor");
    uint32_t bytes = buffer_[0] == kLastBit ? kMaxTailBytes : buffer_[0];
    if (bytes < 4 || bytes > kMaxTailBytes || bytes % 4 != 0) bytes = kMaxTailBytes;
    bufferEnd_ = buffer_ + 1 + bytes / 4;
    currentWord_ = *readPosition_++;
  } else {
    if (freeAsRead_) released_ = 1;
    buffer_[0] = static_cast<uint32_t>(handle_);
    lastBuffer_ = 0;
    LoadNext();
  }
  uint32_t unit = currentWord_ >> 16;
  half_ = 0;
  if (unit != 0x8000) {
    pendingLength_ = static_cast<int32_t>(unit & 0x7FFF);
    expectedValue_ = static_cast<int32_t>(unit >> 15);
    if (pendingLength_ == 0) ownStorage_.Damaged("Damaged run-length coded set in file");
  } else {
    ReadEscaped(&pendingLength_, &expectedValue_);
  }
}

void RLESet::LoadNext() {
  if (lastBuffer_) ownStorage_.Damaged("Run-length coded set without its end in file");
  indexFrom_ = nullptr;
  uint32_t h = buffer_[0];
  if (h & kLastBit) {
    if (h == kLastBit) ownStorage_.Damaged("Run-length coded set without its end in file");
    int32_t at = static_cast<int32_t>(h & ~kLastBit);
    storage_->LoadTail(buffer_, at);
    int32_t n = static_cast<int32_t>(buffer_[0]);
    if (freeAsRead_) storage_->DeallocateTail(at, n);
    bufferEnd_ = buffer_ + 1 + n / 4;
    lastBuffer_ = 1;
  } else {
    if (h == 0) ownStorage_.Damaged("Damaged run-length coded set page address in file");
    storage_->LoadBuffer(buffer_, static_cast<int32_t>(h));
    if (freeAsRead_) storage_->DeallocateBuffer(static_cast<int32_t>(h));
    bufferEnd_ = buffer_ + kWords;
    lastBuffer_ = buffer_[0] == kLastBit;
  }
  if (bufferEnd_ <= buffer_ + 1) ownStorage_.Damaged("Damaged run-length coded set tail in file");
  readPosition_ = buffer_ + 1;
  currentWord_ = *readPosition_++;
  half_ = 1;
}

[[gnu::always_inline]] inline void RLESet::Fetch() {
  if (readPosition_ >= bufferEnd_) {
    LoadNext();
    return;
  }
  currentWord_ = *readPosition_++;
  half_ = 1;
}

[[gnu::always_inline]] inline uint32_t RLESet::ReadUnit() {
  if (half_) {
    half_ = 0;
    return currentWord_ >> 16;
  }
  uint32_t unit = currentWord_ & 0xFFFF;
  half_ = 1;
  if (unit != 0) Fetch();
  return unit;
}

// After the escape unit: the 31-bit length and the value in the next two units.
void RLESet::ReadEscaped(int32_t* length, int32_t* value) {
  uint32_t old = currentWord_;
  bool escapeWasHigh = half_ == 0;
  Fetch();
  uint32_t bits = old;
  if (escapeWasHigh) {
    bits = (old << 16) | (currentWord_ >> 16);
    half_ = 0;
  }
  *value = static_cast<int32_t>(bits >> 31);
  *length = static_cast<int32_t>(bits & 0x7FFFFFFFu);
  if (*length == 0) ownStorage_.Damaged("Damaged run-length coded set in file");
}

[[gnu::always_inline]] inline void RLESet::Advance(int32_t length) {
  if (length <= 0 || static_cast<int64_t>(position_) + length > lastElement_)
    ownStorage_.Damaged("Run-length coded set past its last element");
  position_ += length;
}

int RLESet::Next(int32_t* start, int32_t* end, int32_t* value) { return NextRun(start, end, value); }

// The runs come from a block decoded ahead while the code is plain units; the rest one by one.
[[gnu::always_inline]] inline int RLESet::NextRun(int32_t* start, int32_t* end, int32_t* value) {
  int32_t i = nextDecoded_;
  if (i < decodedCount_) {
    *start = decoded_[i - 1] + 1;
    *end = decoded_[i];
    *value = decodedValue_ ^ (i & 1);
    nextDecoded_ = i + 1;
    return 1;
  }
  return DecodeAndRun(start, end, value);
}

// Out of line, so that handing out a decoded run saves no registers.
int RLESet::DecodeAndRun(int32_t* start, int32_t* end, int32_t* value) {
  if (decoded_ != decodedBlock_) {
    // The run array is handed out.
    exhausted_ = 1;
    return 0;
  }
  if (half_ && !pendingLength_ && !exhausted_) {
    int32_t first = position_ + 1;
    int32_t firstValue = inverted_ ^ expectedValue_;
    int32_t n = DecodeWords(decoded_ + 1, 0, kDecodedRuns);
    if (n) {
      decoded_[0] = first - 1;
      decodedCount_ = n + 1;
      nextDecoded_ = 2;
      *start = first;
      *end = decoded_[1];
      *value = firstValue;
      decodedValue_ = firstValue ^ 1;
      return 1;
    }
  }
  return UnitRun(start, end, value);
}

int RLESet::UnitRun(int32_t* start, int32_t* end, int32_t* value) {
  if (exhausted_) return 0;
  int32_t first = position_ + 1;
  *start = first;
  *value = inverted_ ^ expectedValue_;
  expectedValue_ ^= 1;
  if (pendingLength_) {
    int32_t length = pendingLength_;
    pendingLength_ = 0;
    Advance(length);
    *end = position_;
    return 1;
  }
  uint32_t unit = ReadUnit();
  if (unit == 0) {
    exhausted_ = 1;
    if (lastElement_ < first) return 0;
    position_ = lastElement_;
    *end = position_;
    return 1;
  }
  int32_t length, runValue;
  if (unit == 0x8000) {
    ReadEscaped(&length, &runValue);
  } else {
    runValue = static_cast<int32_t>(unit >> 15);
    length = static_cast<int32_t>(unit & 0x7FFF);
  }
  if (runValue == expectedValue_) {
    // The unit is the next run's: the run handed out now is the single element left out.
    Advance(1);
    pendingLength_ = length;
  } else {
    Advance(length);
  }
  *end = position_;
  return 1;
}

int32_t RLESet::NextRuns(int32_t* ends, int32_t room, int32_t* firstStart, int32_t* firstValue) {
  if (nextDecoded_ < decodedCount_) {
    // What Next decoded and has not handed out yet.
    *firstStart = decoded_[nextDecoded_ - 1] + 1;
    *firstValue = decodedValue_ ^ (nextDecoded_ & 1);
    int32_t n = std::min(room, decodedCount_ - nextDecoded_);
    std::memcpy(ends, decoded_ + nextDecoded_, static_cast<size_t>(n) * sizeof(int32_t));
    nextDecoded_ += n;
    return n;
  }
  if (decoded_ != decodedBlock_) exhausted_ = 1;
  if (exhausted_) return 0;
  *firstStart = position_ + 1;
  *firstValue = inverted_ ^ expectedValue_;
  int32_t n = 0;
  while (n < room) {
    if (half_ && !pendingLength_ && n + 4 <= room) {
      n = DecodeWords(ends, n, room);
      if (n + 4 > room) break;
    }
    // What the word loop leaves: a pending run, a low unit, an escape, the end, a buffer's end.
    int32_t start, end, value;
    if (!UnitRun(&start, &end, &value)) break;
    ends[n++] = end;
  }
  return n;
}

int32_t RLESet::WordRuns(int32_t* ends, int32_t* firstStart, int32_t* firstValue) {
  const uint32_t w = currentWord_;
  // DecodeWords' loop for one word of two plain units, which the buffer holds a word after.
  if (decoded_ != decodedBlock_ || nextDecoded_ < decodedCount_ || exhausted_ || !half_ || pendingLength_ ||
      readPosition_ >= bufferEnd_ || (((w & 0x7FFF7FFFu) - 0x00010001u) & 0x80008000u))
    return NextRuns(ends, 4, firstStart, firstValue);
  const uint32_t expected = static_cast<uint32_t>(expectedValue_);
  const uint32_t value = w >> 31, lowValue = (w >> 15) & 1;
  uint32_t skip = value ^ expected;
  uint32_t at = static_cast<uint32_t>(position_) + skip;
  int32_t* o = ends;
  *o = static_cast<int32_t>(at);
  o += skip;
  at += (w >> 16) & 0x7FFF;
  *o++ = static_cast<int32_t>(at);
  skip = lowValue ^ value ^ 1;
  at += skip;
  *o = static_cast<int32_t>(at);
  o += skip;
  at += w & 0x7FFF;
  *o++ = static_cast<int32_t>(at);
  // Past the universe: NextRuns raises at the run that passes it.
  if (at > static_cast<uint32_t>(lastElement_ < 0 ? 0 : lastElement_)) return NextRuns(ends, 4, firstStart, firstValue);
  *firstStart = position_ + 1;
  *firstValue = inverted_ ^ expectedValue_;
  position_ = static_cast<int32_t>(at);
  expectedValue_ = static_cast<int32_t>(lowValue ^ 1);
  currentWord_ = *readPosition_++;
  return static_cast<int32_t>(o - ends);
}

// Each unit is one run, or two when its value is that of the run it follows (the single
// element between was left out). The loop stops before a word it cannot take whole, so the
// reader's state is always that of a run boundary and UnitRun carries on from it.
int32_t RLESet::DecodeWords(int32_t* ends, int32_t n, int32_t room) {
  const uint32_t* p = readPosition_;
  const uint32_t* const stop = bufferEnd_;
  // (No universe: the first word passes it.)
  const uint32_t last = lastElement_ < 0 ? 0 : static_cast<uint32_t>(lastElement_);
  uint32_t word = currentWord_;
  uint32_t expected = static_cast<uint32_t>(expectedValue_);
  // Positions as unsigned words: the first may be -1, and nothing in a word's two units can
  // carry one past 2^32 (the universe ends below 2^31).
  uint32_t position = static_cast<uint32_t>(position_);
  int32_t* out = ends + n;
  // Up to four runs a word, and the word after it must be in the buffer.
  int64_t words = std::min<int64_t>((room - n) / 4, stop - p);
  // A length of 0 (the end unit, an escape) in either half: a borrow into bit 15 or 31.
  auto plain = [](uint32_t w) { return !(((w & 0x7FFF7FFFu) - 0x00010001u) & 0x80008000u); };
  // Units that alternate in value (two runs a word, no element left out, the value expected
  // next kept) go through a shorter loop while they last. The other loop looks for them again
  // only every kRecheck words: looked for at each word, it cost sets whose runs are mostly
  // single elements more than it saved.
  constexpr int64_t kRecheck = 16;
  for (;;) {
    const uint32_t alternate = expected << 31 | (expected ^ 1) << 15;
#ifdef __SSE2__
    // Four words at a time: their eight lengths summed along two vectors onto the position.
    // (The current word and the three after it; the word after those is in the buffer.)
    const __m128i shape = _mm_set1_epi32(static_cast<int32_t>(alternate));
    const __m128i signs = _mm_set1_epi32(static_cast<int32_t>(0x80008000u));
    const __m128i lengths = _mm_set1_epi32(0x7FFF7FFF), borrow = _mm_set1_epi32(0x00010001),
                  low15 = _mm_set1_epi32(0x7FFF);
    while (words >= 4 && (word & 0x80008000u) == alternate) {
      const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
      const __m128i wrong = _mm_or_si128(_mm_xor_si128(_mm_and_si128(g, signs), shape),
                                         _mm_and_si128(_mm_sub_epi32(_mm_and_si128(g, lengths), borrow), signs));
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(wrong, _mm_setzero_si128())) != 0xFFFF) break;
      const __m128i high = _mm_and_si128(_mm_srli_epi32(g, 16), low15), low = _mm_and_si128(g, low15);
      __m128i a = _mm_unpacklo_epi32(high, low), b = _mm_unpackhi_epi32(high, low);
      a = _mm_add_epi32(a, _mm_slli_si128(a, 4));
      a = _mm_add_epi32(a, _mm_slli_si128(a, 8));
      a = _mm_add_epi32(a, _mm_set1_epi32(static_cast<int32_t>(position)));
      b = _mm_add_epi32(b, _mm_slli_si128(b, 4));
      b = _mm_add_epi32(b, _mm_slli_si128(b, 8));
      b = _mm_add_epi32(b, _mm_shuffle_epi32(a, 0xFF));
      const uint32_t at = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(b, 0xFF)));
      // Past the universe: the word loop below finds the word that passes it.
      if (at > last) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), a);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), b);
      out += 8;
      position = at;
      word = p[3];
      p += 4;
      words -= 4;
    }
#endif
    for (; words > 0 && (word & 0x80008000u) == alternate && plain(word); --words) {
      uint32_t at = position + ((word >> 16) & 0x7FFF);
      out[0] = static_cast<int32_t>(at);
      at += word & 0x7FFF;
      out[1] = static_cast<int32_t>(at);
      if (at > last) goto end;
      position = at;
      out += 2;
      word = *p++;
    }
    int64_t until = words > kRecheck ? words - kRecheck : 0;
#ifdef __SSE2__
    // Any shape, four words at a time: each unit's run and the element left out before it where
    // its value is that of the unit before, their ends summed along a vector onto the position.
    // (The word after the four is in the buffer.)
    // The position stays in a vector from four words to the next.
    __m128i base = _mm_set1_epi32(static_cast<int32_t>(position));
    const __m128i sign = _mm_set1_epi32(static_cast<int32_t>(0x80000000u));
    const __m128i bound = _mm_xor_si128(_mm_set1_epi32(static_cast<int32_t>(last)), sign);
    for (; words >= 4; words -= 4) {
      const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
      const __m128i low15 = _mm_set1_epi32(0x7FFF), one = _mm_set1_epi32(1);
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(g, _mm_set1_epi32(0x7FFF7FFF)), _mm_setzero_si128())))
        break;
      const __m128i high = _mm_and_si128(_mm_srli_epi32(g, 16), low15), low = _mm_and_si128(g, low15);
      const __m128i highValue = _mm_srli_epi32(g, 31), lowValue = _mm_and_si128(_mm_srli_epi32(g, 15), one);
      // The value of the unit before each word's high unit.
      const __m128i before =
          _mm_or_si128(_mm_slli_si128(lowValue, 4), _mm_cvtsi32_si128(static_cast<int32_t>(expected ^ 1)));
      // 1 where an element is left out before the high unit, and before the low one.
      const __m128i leftHigh = _mm_xor_si128(_mm_xor_si128(highValue, before), one);
      const __m128i leftLow = _mm_xor_si128(_mm_xor_si128(lowValue, highValue), one);
      const __m128i highEnd = _mm_add_epi32(leftHigh, high);
      const __m128i advance = _mm_add_epi32(_mm_add_epi32(highEnd, leftLow), low);
      __m128i after = _mm_add_epi32(advance, _mm_slli_si128(advance, 4));
      after = _mm_add_epi32(after, _mm_slli_si128(after, 8));
      after = _mm_add_epi32(after, base);
      // Past the universe (positions compared unsigned): the word loop below finds the word
      // that passes it.
      if (_mm_movemask_epi8(_mm_cmpgt_epi32(_mm_xor_si128(after, sign), bound))) break;
      // Each word's runs in order in four lanes: the element left out before the high unit
      // (where it is), the high unit's run, the element left out before the low unit (where it
      // is), the low unit's run; two to four of them hold runs.
      const __m128i from = _mm_sub_epi32(after, advance);
      const __m128i high1 = _mm_add_epi32(from, highEnd), high2 = _mm_add_epi32(high1, one);
      const __m128i outHigh = _mm_sub_epi32(_mm_setzero_si128(), leftHigh);
      const __m128i outLow = _mm_sub_epi32(_mm_setzero_si128(), leftLow);
      auto select = [](__m128i mask, __m128i yes, __m128i no) {
        return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
      };
      const __m128i r0 = _mm_add_epi32(from, select(outHigh, one, high));
      const __m128i r1 = select(outHigh, high1, select(outLow, high2, after));
      const __m128i r2 = select(_mm_and_si128(outHigh, outLow), high2, after);
      const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, after);
      const __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, after);
      const int highs = _mm_movemask_ps(_mm_castsi128_ps(_mm_slli_epi32(leftHigh, 31)));
      const int lows = _mm_movemask_ps(_mm_castsi128_ps(_mm_slli_epi32(leftLow, 31)));
      // A word's four lanes stored, the next word's from its last run on.
      const int32_t n1 = 2 + (highs & 1) + (lows & 1), n2 = n1 + 2 + (highs >> 1 & 1) + (lows >> 1 & 1);
      const int32_t n3 = n2 + 2 + (highs >> 2 & 1) + (lows >> 2 & 1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi64(t0, t1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n1), _mm_unpackhi_epi64(t0, t1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n2), _mm_unpacklo_epi64(t2, t3));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n3), _mm_unpackhi_epi64(t2, t3));
      out += n3 + 2 + (highs >> 3) + (lows >> 3);
      expected = (p[2] >> 15 & 1) ^ 1;
      base = _mm_shuffle_epi32(after, 0xFF);
      word = p[3];
      p += 4;
    }
    position = static_cast<uint32_t>(_mm_cvtsi128_si32(base));
    if (words < until) until = words > kRecheck ? words - kRecheck : 0;
#endif
    for (; words > until; --words) {
      if (!plain(word)) goto end;
      const uint32_t value = word >> 31;
      uint32_t skip = value ^ expected;
      uint32_t at = position + skip;
      int32_t* o = out;
      *o = static_cast<int32_t>(at);
      o += skip;
      at += (word >> 16) & 0x7FFF;
      *o++ = static_cast<int32_t>(at);
      const uint32_t lowValue = (word >> 15) & 1;
      skip = lowValue ^ value ^ 1;
      at += skip;
      *o = static_cast<int32_t>(at);
      o += skip;
      at += word & 0x7FFF;
      *o++ = static_cast<int32_t>(at);
      // Past the universe: UnitRun raises at the run that passes it.
      if (at > last) goto end;
      expected = lowValue ^ 1;
      position = at;
      out = o;
      word = *p++;
    }
    if (words <= 0) break;
  }
end:
  readPosition_ = const_cast<uint32_t*>(p);
  currentWord_ = word;
  expectedValue_ = static_cast<int32_t>(expected);
  position_ = static_cast<int32_t>(position);
  return static_cast<int32_t>(out - ends);
}

namespace {

constexpr int32_t kGallop = 8;

// The first index from `from` (whose end is known to be before `start`) up to n whose run
// ends at or after `start`: steps that double from `step`, then halves back.
inline int32_t Gallop(const int32_t* ends, int32_t from, int32_t n, int32_t start, int32_t step = kGallop) {
  int32_t low = from;
  while (low + step < n && ends[low + step] < start) {
    low += step;
    step *= 2;
  }
  int32_t high = low + step < n ? low + step : n;
  // ends[low] < start; ends[high] >= start or high == n.
  while (high - low > 1) {
    int32_t mid = low + (high - low) / 2;
    if (ends[mid] < start)
      low = mid;
    else
      high = mid;
  }
  return high;
}

// SkipBefore sums words a chunk at a time (measured on the skewed rows of bench/rlesets: 8 and
// 32 were slower).
constexpr int32_t kSkipChunk = 16;

// The advance over a word of two plain units whose first follows a unit of bit 15 of `before`
// (the element count of both runs, and one for each unit of the value of the unit before it:
// the single element left out between them); kStopAdvance for a word with an end or escape unit
// (above any sum of a chunk's advances, which are at most 65536 a word).
constexpr uint32_t kStopAdvance = 1u << 20;

// Words not to copy: a low unit of one element whose value is not that of the high unit (no
// element left out between) is written so only before the end unit, where the writer gives out
// the element it left out; the writer going on would leave it out.
inline uint32_t EndsBeforeTheEnd(uint32_t w) {
  return static_cast<uint32_t>((w & 0x7FFF) == 1) & ((w >> 15) ^ (w >> 31)) & 1;
}

template <bool copy = false>
inline uint32_t WordAdvance(uint32_t w, uint32_t before) {
  uint32_t bad = ((w & 0x7FFF7FFFu) - 0x00010001u) & 0x80008000u;
  if (copy) bad |= EndsBeforeTheEnd(w);
  uint32_t a = ((w >> 16) & 0x7FFF) + (w & 0x7FFF) + ((((w >> 16) ^ w) >> 15 & 1) ^ 1) +
               (((w ^ (before << 16)) >> 31) ^ 1);
  return bad ? kStopAdvance : a;
}

// The members in a word of code read with polarity `flip` (the runs of its units of value 1, and
// each element left out before a unit of value 0), after a unit of value `previous`.
inline uint32_t WordMembers(uint32_t w, uint32_t previous, uint32_t flip) {
  uint32_t high = w >> 31, low = (w >> 15) & 1;
  return (((w >> 16) & 0x7FFF) & (0u - (high ^ flip))) + ((w & 0x7FFF) & (0u - (low ^ flip))) +
         (static_cast<uint32_t>(high == previous) & (high ^ 1 ^ flip)) +
         (static_cast<uint32_t>(low == high) & (low ^ 1 ^ flip));
}

}  // namespace

// The sum of WordAdvance over words 1..n-1 of q as plain reductions, which the compiler does a
// vector at a time; kStopAdvance when one of them cannot be summed.
template <int32_t n, bool copy = false>
inline uint32_t ChunkAdvance(const uint32_t* q) {
  uint32_t sum = 0, bad = 0;
  for (int32_t i = 1; i < n; ++i) {
    uint32_t w = q[i];
    bad |= ((w & 0x7FFF7FFFu) - 0x00010001u) & 0x80008000u;
    if (copy) bad |= EndsBeforeTheEnd(w);
    sum += ((w >> 16) & 0x7FFF) + (w & 0x7FFF) + ((~((w >> 16) ^ w) >> 15) & 1) + (~(w ^ (q[i - 1] << 16)) >> 31);
  }
  return bad ? kStopAdvance : sum;
}

#ifdef __SSE2__
// The words of q[0..span) that PassBefore passes, a vector of four at a time (span a multiple of
// four, kSkipChunk unless copied): those before the first that cannot be summed or whose advance
// brings the position `room` elements ahead or further (the unit before q[0] has the value in bit
// 15 of `before`); their advance in *sum, and when copied, their members read with polarity `flip`
// in *members.
template <bool copy, bool tally = copy>
inline int32_t PassChunk(const uint32_t* q, uint32_t before, int64_t room, uint32_t flip, uint32_t* sum,
                         uint32_t* members, int32_t span = kSkipChunk) {
  static_assert(kSkipChunk % 4 == 0);
  // A room beyond 2^22 is taken as 2^22: the pass stops there at the latest (the caller goes on
  // from it), so that no sum of advances (at most 2^18 a vector) passes 2^31.
  const __m128i within = _mm_set1_epi32(static_cast<int32_t>(std::min<int64_t>(room, int64_t{1} << 22) - 1));
  const __m128i lengths = _mm_set1_epi32(0x7FFF7FFF), units = _mm_set1_epi16(1), zero = _mm_setzero_si128();
  // Each word's advance is its two lengths and two elements left out, less one where the low
  // unit's value differs from the high one's and one where the high one's differs from the unit
  // before (the two left out in every lane are added once, after the sum along the vector).
  const __m128i leftOut = _mm_setr_epi32(2, 4, 6, 8);
  // Members as WordMembers counts them: the lengths of the units of value 1 (with the polarity),
  // and each element left out before a unit of value 0 (the two in every lane added after the sum).
  const __m128i polarity = _mm_set1_epi32(flip ? static_cast<int32_t>(0x80008000u) : 0);
  __m128i base = zero, memberBase = zero;
  for (int32_t v = 0; v < span; v += 4) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + v));
    __m128i previous = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + v - 1));
    if (v == 0) previous = _mm_insert_epi16(previous, static_cast<int>(before & 0x8000), 0);
    const __m128i length = _mm_and_si128(w, lengths);
    // A unit of length 0 (the end, an escape) cannot be summed.
    __m128i bad = _mm_cmpeq_epi16(length, zero);
    // All ones where the low unit's value differs from the high one's.
    const __m128i differ = _mm_srai_epi32(_mm_xor_si128(w, _mm_slli_epi32(w, 16)), 31);
    if (copy) {
      const __m128i single = _mm_cmpeq_epi32(_mm_and_si128(w, _mm_set1_epi32(0x7FFF)), _mm_set1_epi32(1));
      bad = _mm_or_si128(bad, _mm_and_si128(single, differ));
    }
    __m128i a = _mm_add_epi32(_mm_madd_epi16(length, units), differ);
    // All ones where the high unit's value differs from the unit's before.
    const __m128i differBefore = _mm_srai_epi32(_mm_xor_si128(w, _mm_slli_epi32(previous, 16)), 31);
    a = _mm_add_epi32(a, differBefore);
    a = _mm_add_epi32(a, _mm_slli_si128(a, 4));
    a = _mm_add_epi32(a, _mm_slli_si128(a, 8));
    a = _mm_add_epi32(a, _mm_add_epi32(base, leftOut));
    __m128i m = zero;
    if (tally) {
      const __m128i read = _mm_xor_si128(w, polarity);
      m = _mm_madd_epi16(_mm_and_si128(length, _mm_srai_epi16(read, 15)), units);
      m = _mm_add_epi32(m, _mm_or_si128(differBefore, _mm_srai_epi32(read, 31)));
      m = _mm_add_epi32(m, _mm_or_si128(differ, _mm_srai_epi32(_mm_slli_epi32(read, 16), 31)));
      m = _mm_add_epi32(m, _mm_slli_si128(m, 4));
      m = _mm_add_epi32(m, _mm_slli_si128(m, 8));
      m = _mm_add_epi32(m, _mm_add_epi32(memberBase, leftOut));
    }
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpgt_epi32(a, within), bad));
    if (mask) {
      const int lane = __builtin_ctz(static_cast<unsigned>(mask)) / 4;
      alignas(16) uint32_t sums[4], counts[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(sums), a);
      _mm_store_si128(reinterpret_cast<__m128i*>(counts), m);
      *sum = lane ? sums[lane - 1] : static_cast<uint32_t>(_mm_cvtsi128_si32(base));
      *members = lane ? counts[lane - 1] : static_cast<uint32_t>(_mm_cvtsi128_si32(memberBase));
      return v + lane;
    }
    base = _mm_shuffle_epi32(a, 0xFF);
    memberBase = _mm_shuffle_epi32(m, 0xFF);
  }
  *sum = static_cast<uint32_t>(_mm_cvtsi128_si32(base));
  *members = static_cast<uint32_t>(_mm_cvtsi128_si32(memberBase));
  return span;
}
#endif

void RLESet::IndexWords(const uint32_t* q, int64_t at, uint32_t before) {
  if (!wordEnds_) wordEnds_.reset(new uint32_t[kWords + 1]);
  uint32_t* const ends = wordEnds_.get();
  // Positions modulo 2^32: the first may be -1, and none passes 2^31 + 2^28.
  uint32_t position = static_cast<uint32_t>(at);
  ends[0] = position;
  uint32_t* out = ends + 1;
  const int64_t n = bufferEnd_ - q;
  int64_t k = 0;
#ifdef __SSE2__
  // As PassChunk, four words a vector, each word's end kept.
  const __m128i lengths = _mm_set1_epi32(0x7FFF7FFF), units = _mm_set1_epi16(1), zero = _mm_setzero_si128();
  const __m128i leftOut = _mm_setr_epi32(2, 4, 6, 8);
  __m128i base = _mm_set1_epi32(static_cast<int32_t>(position));
  for (; k + 4 <= n; k += 4) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + k));
    // (q - 1 is in the buffer: word 0 is the link.)
    __m128i previous = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + k - 1));
    if (k == 0) previous = _mm_insert_epi16(previous, static_cast<int>(before & 0x8000), 0);
    const __m128i length = _mm_and_si128(w, lengths);
    const __m128i bad = _mm_cmpeq_epi16(length, zero);
    const __m128i differ = _mm_srai_epi32(_mm_xor_si128(w, _mm_slli_epi32(w, 16)), 31);
    const __m128i differBefore = _mm_srai_epi32(_mm_xor_si128(w, _mm_slli_epi32(previous, 16)), 31);
    __m128i a = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(length, units), differ), differBefore);
    a = _mm_add_epi32(a, _mm_slli_si128(a, 4));
    a = _mm_add_epi32(a, _mm_slli_si128(a, 8));
    a = _mm_add_epi32(a, _mm_add_epi32(base, leftOut));
    const int mask = _mm_movemask_epi8(bad);
    if (mask) {
      alignas(16) uint32_t sums[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(sums), a);
      const int lane = __builtin_ctz(static_cast<unsigned>(mask)) / 4;
      for (int t = 0; t < lane; ++t) out[k + t] = sums[t];
      k += lane;
      indexFrom_ = q;
      indexWords_ = static_cast<int32_t>(k);
      return;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), a);
    base = _mm_shuffle_epi32(a, 0xFF);
  }
  if (k) position = out[k - 1];
#endif
  for (; k < n; ++k) {
    const uint32_t a = WordAdvance(q[k], k ? q[k - 1] : before);
    if (a == kStopAdvance) break;
    position += a;
    out[k] = position;
  }
  indexFrom_ = q;
  indexWords_ = static_cast<int32_t>(k);
}

int32_t RLESet::SkipBefore(int32_t target) { return PassBefore<false>(target, nullptr); }

int32_t RLESet::CopyBefore(int32_t target, BuildRLE* to, int32_t lastValue) {
  if (!AtWordBoundary() || !to->TakesWords(lastValue ? 1 : 0, static_cast<int32_t>(currentWord_ >> 31) ^ inverted_))
    return 0;
  return PassBefore<true>(target, to);
}

int32_t RLESet::CopyUncounted(int32_t target, BuildRLE* to, int32_t lastValue) {
  if (!AtWordBoundary() || !to->TakesWords(lastValue ? 1 : 0, static_cast<int32_t>(currentWord_ >> 31) ^ inverted_))
    return 0;
  return PassBefore<true, false>(target, to);
}

int32_t RLESet::CountBefore(int32_t target, int64_t* members) { return PassBefore<false, true>(target, nullptr, members); }

int RLESet::AtWordBoundary() const {
  return decoded_ == decodedBlock_ && nextDecoded_ >= decodedCount_ && !exhausted_ && half_ && !pendingLength_ &&
         readPosition_ - 1 >= buffer_ + 1 && readPosition_ - 1 < bufferEnd_ && readPosition_[-1] == currentWord_;
}

// Chunks of words are passed over whole while they end before the target, then single words
// up to it. The reader stays on a run boundary, where DecodeWords goes on.
template <bool copy, bool tally>
int32_t RLESet::PassBefore(int32_t target, BuildRLE* to, int64_t* members) {
  // A pass that copies or counts reads each word; a plain skip goes by the index.
  constexpr bool wide = copy || tally;
  if (decoded_ != decodedBlock_) {
    // Decoded runs have no code to copy (nor words to count).
    if constexpr (wide) return 0;
    // In the run array: the first run from the next one that ends at or after the target.
    int32_t low = nextDecoded_, n = decodedCount_;
    if (low >= n || decoded_[low] >= target) return 0;
    int32_t high = Gallop(decoded_, low, n, target, 1);
    // Counted as words of code (about two runs each), as below.
    int32_t passed = (high - nextDecoded_) / 2;
    nextDecoded_ = high;
    return passed;
  }
  if (nextDecoded_ < decodedCount_ || exhausted_ || !half_ || pendingLength_) return 0;
  constexpr int32_t kChunk = kSkipChunk;
  const int64_t limit = std::min<int64_t>(target, lastElement_);
  int32_t passed = 0;
  // The words passed follow each other in the buffer: they go to the writer at once, before the
  // next buffer loads and at the end.
  const uint32_t* copyFrom = nullptr;
  int32_t copyCount = 0;
  uint32_t copyBefore = 0;
  int64_t copyMembers = 0;
  const uint32_t flip = static_cast<uint32_t>(inverted_);
  auto putCopied = [&] {
    if constexpr (copy) {
      if (copyCount) to->PutWords(copyFrom, copyCount, copyBefore, flip, tally ? copyMembers : -1);
      copyCount = 0;
    }
    if constexpr (tally) {
      if (members) *members += copyMembers;
      copyMembers = 0;
    }
  };
  for (;;) {
    // The current word is the one before the reading position, when it came from the buffer
    // (the sets of no, one or every element have none).
    const uint32_t* q = readPosition_ - 1;
    if (q < buffer_ + 1 || q >= bufferEnd_ || *q != currentWord_) break;
    const int64_t n = bufferEnd_ - q;
    if constexpr (!wide) {
      // Indexed words: those that end before the target.
      const int64_t i0 = indexFrom_ ? q - indexFrom_ : -1;
      if (i0 >= 0 && i0 < indexWords_ && wordEnds_[i0] == static_cast<uint32_t>(position_)) {
        const uint32_t* ends = wordEnds_.get() + 1;
        const int64_t count = indexWords_;
        // Sixteen entries passed at a time by the last of them (the loads do not wait on each
        // other, unlike a binary search's), then the entries before the limit counted in the
        // sixteen that hold it.
        const uint32_t bound = limit > 0 ? static_cast<uint32_t>(limit) : 0;
        int64_t high = i0;
        while (high + 16 <= count && ends[high + 15] < bound) high += 16;
        if (high + 16 <= count) {
          const uint32_t* block = ends + high;
          int32_t before = 0;
          for (int32_t t = 0; t < 16; ++t) before += block[t] < bound;
          high += before;
        } else {
          while (high < count && ends[high] < bound) ++high;
        }
        const int32_t k = static_cast<int32_t>(high - i0);
        if (k == 0) break;
        position_ = static_cast<int32_t>(ends[high - 1]);
        expectedValue_ = static_cast<int32_t>(((q[k - 1] >> 15) & 1) ^ 1);
        passed += k;
        if (q + k < bufferEnd_) {
          // At the target, or before a word that cannot be summed.
          currentWord_ = q[k];
          readPosition_ = const_cast<uint32_t*>(q + k + 1);
          break;
        }
        LoadNext();
        continue;
      }
    }
    int32_t k = 0;
    int64_t at = position_;
    // A copy passes as many of the buffer's words as it can in one go (the next chunk's set-up
    // cost as much as its words), a skip a chunk, after which it indexes the buffer.
    int32_t span = kChunk;
    // Whether the pass may have stopped at a room taken as 2^22, short of the target.
    bool capped = false;
#ifdef __SSE2__
    if (n >= kChunk) {
      uint32_t sum, inChunk = 0;
      if constexpr (wide) {
        span = static_cast<int32_t>(n & ~int64_t{3});
        capped = limit - at >= int64_t{1} << 22;
      }
      k = PassChunk<copy, tally>(q, (static_cast<uint32_t>(expectedValue_) ^ 1) << 15,
                                 std::max<int64_t>(limit - at, 0), flip, &sum, &inChunk, span);
      if (k == 0) break;
      at += sum;
      copyMembers += inChunk;
    } else
#endif
    {
      const uint32_t first = WordAdvance<copy>(q[0], (static_cast<uint32_t>(expectedValue_) ^ 1) << 15);
      if (first == kStopAdvance) break;
      at += first;
      if (at >= limit) break;
      if (n >= kChunk) {
        // A chunk that cannot be summed is never passed whole, however far off the target is.
        int64_t sum = ChunkAdvance<kChunk, copy>(q);
        if (sum != kStopAdvance && at + sum < limit) {
          k = kChunk;
          at += sum;
        }
      }
      if (k == 0) {
        // The words before the one that reaches the target or cannot be summed.
        k = 1;
        while (k < n && k < kChunk) {
          uint32_t a = WordAdvance<copy>(q[k], q[k - 1]);
          if (a == kStopAdvance || at + a >= limit) break;
          at += a;
          ++k;
        }
      }
      if constexpr (tally)
        for (int32_t t = 0; t < k; ++t)
          copyMembers += WordMembers(q[t], t ? (q[t - 1] >> 15) & 1 : (static_cast<uint32_t>(expectedValue_) ^ 1) & 1, flip);
    }
    if constexpr (copy) {
      if (copyCount == 0) {
        copyFrom = q;
        copyBefore = static_cast<uint32_t>(expectedValue_ ^ 1) & 1;
      }
      copyCount += k;
    }
    position_ = static_cast<int32_t>(at);
    expectedValue_ = static_cast<int32_t>(((q[k - 1] >> 15) & 1) ^ 1);
    passed += k;
    if (q + k < bufferEnd_) {
      currentWord_ = q[k];
      readPosition_ = const_cast<uint32_t*>(q + k + 1);
      // A whole chunk passed: the rest of the buffer is indexed for this skip and the next ones.
      if constexpr (!wide)
        if (k == kChunk) {
          IndexWords(q + k, position_, (static_cast<uint32_t>(expectedValue_) ^ 1) << 15);
          continue;
        }
    } else {
      putCopied();
      LoadNext();
      continue;
    }
    // A copy that may have stopped at the room taken as 2^22 goes on from there.
    if (k < span && !capped) break;
  }
  putCopied();
  return passed;
}

void RLESet::FreeStored() {
  uint32_t h = static_cast<uint32_t>(handle_);
  std::vector<int32_t> pages;
  ExternalMemoryHeap* store = ownStorage_.Store();
  size_t most = static_cast<size_t>(store->endOffset / kRLEBufferBytes) + 1;
  while (!(h & kLastBit)) {
    pages.push_back(static_cast<int32_t>(h));
    if (pages.size() > most) ownStorage_.Damaged("Run-length coded set pages in a cycle in file");
    h = static_cast<uint32_t>(storage_->ReadLink(static_cast<int32_t>(h)));
  }
  // The tail first: it checks its own length before anything is given back.
  if (h != kLastBit) storage_->DeallocateTail(static_cast<int32_t>(h & ~kLastBit));
  for (int32_t page : pages) storage_->DeallocateBuffer(page);
}

int RLESet::ClearSet(int freeFlag, int, int, int polarity, int32_t lastElement) {
  if (freeFlag && mayFree_ && !released_ && handle_ != 0 && count_ != 0 && count_ != 1 && count_ != kEveryElement)
    FreeStored();
  storedPolarity_ = polarity ? 1 : 0;
  handle_ = 0;
  count_ = 0;
  released_ = 0;
  readBefore_ = 0;
  runArray_.reset();
  runArrayCount_ = 0;
  if (lastElement >= 0) lastElement_ = lastElement;
  ResetCode(0, 0);
  return 1;
}

// RangeMinimizer

namespace {

// A reader whose runs are RLESet's own.
RLESet* PlainReader(ElementRangeSet* set) {
  if (typeid(*set) == typeid(RLESet)) return static_cast<RLESet*>(set);
  if (auto* built = dynamic_cast<BuildRLE*>(set)) return built;
  return nullptr;
}

struct Run {
  int32_t start = 0, end = -1, value = 0;
};

// A run stream read without a virtual call per run where it is a stored set or a writer's
// reader part (whose Next is RLESet's).
class RunSource {
 public:
  explicit RunSource(ElementRangeSet* set) : set_(set), plain_(PlainReader(set)) {}
  // The next run of the wanted value (the runs between are of the other value).
  bool NextRunOf(int32_t wanted, Run& run) {
    do {
      if (!(plain_ ? plain_->NextRun(&run.start, &run.end, &run.value) : set_->Next(&run.start, &run.end, &run.value)))
        return false;
    } while ((run.value != 0) != (wanted != 0));
    return true;
  }

 private:
  ElementRangeSet* set_;
  RLESet* plain_;
};

// The runs of the combination, in order, through `emit(start, end, value)`.
template <class Emit>
void CombineRuns(int32_t op, RunSource a, RunSource b, int32_t lastElement, Emit&& emit) {
  int32_t other = op ^ 1;
  int64_t next = 0;
  Run x, y;
  RunSource* xSource = &a;
  RunSource* ySource = &b;
  if (a.NextRunOf(op, x) && b.NextRunOf(op, y)) {
    for (;;) {
      if (x.start > y.end) {
        if (!ySource->NextRunOf(op, y)) break;
      } else if (x.end < y.start) {
        x = y;
        std::swap(xSource, ySource);
        if (!ySource->NextRunOf(op, y)) break;
      } else {
        int32_t s = x.start > y.start ? x.start : y.start;
        int32_t overlapEnd;
        if (x.end < y.end) {
          overlapEnd = x.end;
          x.end = y.end;
          std::swap(xSource, ySource);
        } else {
          overlapEnd = y.end;
        }
        if (s > next) emit(static_cast<int32_t>(next), s - 1, other);
        emit(s, overlapEnd, op);
        next = static_cast<int64_t>(overlapEnd) + 1;
        x.start = overlapEnd;
        if (!ySource->NextRunOf(op, y)) break;
      }
    }
  }
  if (lastElement >= next) emit(static_cast<int32_t>(next), lastElement, other);
}

constexpr int32_t kBlockRuns = 512;
// Measured on the skewed rows of bench/rlesets: 4, 16 and 32 were slower.
constexpr int32_t kSmallBlockRuns = 8;

// The runs of one value of a run-length coded reader, a block at a time.
class RunBlocks {
 public:
  explicit RunBlocks(RLESet* set) : set_(set) {}
  // The next block of runs of value `wanted`: their starts and ends; 0 at the end of the set.
  // Runs that end before `target` (the other stream's next run) may be passed over: after more
  // than a word or so the block is small, so that the stream can pass over more soon after
  // (streams that interleave pass over a word now and then, and keep their long blocks).
  // A block after words copied is small too (the next copy may come soon), and where the caller
  // sees that the other stream is `sparse` there.
  int32_t Fill(int32_t wanted, int32_t target, bool copied = false, bool sparse = false) {
    for (bool small = copied || sparse;;) {
      passed_ = !copied && target > 0 && set_->SkipBefore(target) >= 2;
      int32_t room = small || passed_ ? kSmallBlockRuns : kBlockRuns;
      small = copied = false;
      int32_t first, value;
      int32_t n = set_->NextRuns(ends_, room, &first, &value);
      if (!n) return 0;
      int32_t m = 0;
      int32_t i = (value ^ wanted) & 1;
      if (i == 0) {
        starts[0] = first;
        ends[0] = ends_[0];
        m = 1;
        i = 2;
      }
      for (; i < n; i += 2, ++m) {
        starts[m] = ends_[i - 1] + 1;
        ends[m] = ends_[i];
      }
      if (m) return m;
    }
  }

  // Whether the last Fill passed over words.
  bool Passed() const { return passed_; }

  int32_t starts[kBlockRuns / 2 + 1];
  int32_t ends[kBlockRuns / 2 + 1];

 private:
  RLESet* set_;
  bool passed_ = false;
  int32_t ends_[kBlockRuns];
};

// Where one stream's run of the wanted value covers many runs of the other's, the result there
// is the other's runs: their words of code go to the writer as they are, when the run goes on
// for this many elements (measured on the skewed rows of bench/rlesets: 16 to 64 alike, 256 and
// 1024 slower).
constexpr int32_t kLeastCopy = 64;
// A block is small before a run of the other stream that covers this many of its runs.
constexpr int64_t kManyRuns = 16;

// One step of the merge of two streams' runs of the wanted value: the overlap of runs i and j
// as the end of the run before it and its own end (kept when not empty), and the run that ends
// first passed.
[[gnu::always_inline]] inline void MergeStep(const RunBlocks& x, const RunBlocks& y, int32_t& i, int32_t& j,
                                             int32_t* out, int32_t& k) {
  const int32_t xe = x.ends[i], ye = y.ends[j];
  const int32_t s = x.starts[i] > y.starts[j] ? x.starts[i] : y.starts[j];
  const int32_t e = xe < ye ? xe : ye;
  out[k] = s - 1;
  out[k + 1] = e;
  k += s <= e ? 2 : 0;
  i += xe <= ye;
  j += ye <= xe;
}

// Blocks of runs that interleave, from runs i and j on, are merged as two halves at once (each
// step waits for the loads of the one before, so two independent chains take little more time
// than one): the runs of x from the middle one on, and those of y from the first that ends at
// or after its start, overlap nothing before them, and the merge of the first halves stops
// where the whole merge would stand then. Ends as the merge of the whole blocks would: at the
// end of one of them, the overlaps written to outA (nA) then outB (nB).
constexpr int32_t kPairedRuns = 32;
// The overlaps of a half: at most one for each run of its x (half a block, and one) and of its y.
constexpr int32_t kPairedOut = 2 * (kBlockRuns / 4 + 1 + kBlockRuns / 2 + 1);

inline bool PairedMerge(const RunBlocks& x, int32_t nx, const RunBlocks& y, int32_t ny, int32_t& i, int32_t& j,
                        int32_t* outA, int32_t& nA, int32_t* outB, int32_t& nB) {
  const int32_t ix = i + (nx - i) / 2;
  const int32_t jy = static_cast<int32_t>(std::lower_bound(y.ends + j, y.ends + ny, x.starts[ix]) - y.ends);
  if (jy - j < kPairedRuns / 4 || ny - jy < kPairedRuns / 4) return false;
  int32_t i2 = ix, j2 = jy, a = 0, b = 0;
  // The first half ends at run ix of x; run jy of y, which may reach into both, is never passed
  // before it. Each step moves an index by at most one: the bounds are checked once for as many
  // steps as none of them can pass.
  for (int32_t t; (t = std::min({ix - i, jy + 1 - j, nx - i2, ny - j2})) > 0;)
    for (; t > 0; --t) {
      MergeStep(x, y, i, j, outA, a);
      MergeStep(x, y, i2, j2, outB, b);
    }
  for (int32_t t; (t = std::min(ix - i, jy + 1 - j)) > 0;)
    for (; t > 0; --t) MergeStep(x, y, i, j, outA, a);
  for (int32_t t; (t = std::min(nx - i2, ny - j2)) > 0;)
    for (; t > 0; --t) MergeStep(x, y, i2, j2, outB, b);
  i = i2;
  j = j2;
  nA = a;
  nB = b;
  return true;
}

// The ends of runs that alternate from the other value, gathered and handed to `put` a block at
// a time; `start` is where the next block's first run begins.
template <class Put>
class RunOutput {
 public:
  static constexpr int32_t kOut = 1024;
  explicit RunOutput(Put& put) : put_(put) {}
  void Flush() {
    if (!k) return;
    put_(out, k, start);
    start = static_cast<int64_t>(out[k - 1]) + 1;
    k = 0;
  }
  // The last run, of the other value up to the last element.
  void Finish(int32_t lastElement) {
    Flush();
    if (lastElement >= start) {
      out[0] = lastElement;
      k = 1;
      Flush();
    }
  }

  int32_t out[kOut];
  int32_t k = 0;
  int64_t start = 0;

 private:
  Put& put_;
};

// CombineRuns for two run-length coded readers: the same runs, handed to `put` a block at a
// time as the ends of runs that alternate from the other value, the first from `start` (the
// first of them may be empty: an overlap at 0 has no run before it), or copied into `built` as
// words of code.
template <class Put>
void CombineBlocks(int32_t op, RLESet* a, RLESet* b, int32_t lastElement, BuildRLE* built, Put&& put) {
  RunOutput<Put> output(put);
  constexpr int32_t kOut = RunOutput<Put>::kOut;
  int32_t* const out = output.out;
  int32_t& k = output.k;
  int64_t& start = output.start;
  // Once the block of `from` is combined, while the other stream's run [otherStart, otherEnd]
  // goes on past it: 1 when words were copied.
  auto copy = [&](RLESet* from, const int32_t* fromEnds, int32_t n, int32_t otherStart, int32_t otherEnd) {
    const int32_t at = from->ReadTo();
    // The result must stand where the block's last wanted run ended, and the rest of the block
    // (a run of the other value, or nothing) must lie in the other stream's run.
    const int64_t written = k ? out[k - 1] : start - 1;
    if (n == 0 || written != fromEnds[n - 1] || otherStart > static_cast<int64_t>(at) + 1 ||
        static_cast<int64_t>(otherEnd) - at < kLeastCopy || !from->AtWordBoundary())
      return false;
    output.Flush();
    if (at > written) {
      // The run of the other value up to the reading position; the next run of `from` is of
      // the wanted value from at + 1, which the other stream's run holds, so the next overlap
      // begins there and the values keep alternating.
      const int32_t end = at;
      put(&end, 1, start);
      start = static_cast<int64_t>(at) + 1;
    }
    const int32_t passed = from->CopyBefore(std::min(otherEnd, lastElement), built, at > written ? op ^ 1 : op);
    start = static_cast<int64_t>(from->ReadTo()) + 1;
    return passed > 0;
  };
  // Whether the run of z after run `at` covers as many elements as many of the runs of the
  // block of w just combined (n and nw runs); or w passed over words to that block and the run
  // of z it combined with is short (a sparse stream, whose next run may be near by chance).
  auto longAfter = [](const RunBlocks& z, int32_t at, int32_t n, const RunBlocks& w, int32_t nw) {
    if (w.Passed() && at < n && static_cast<int64_t>(z.ends[at]) - z.starts[at] < kLeastCopy) return true;
    if (at + 1 >= n || nw == 0) return false;
    const int64_t length = static_cast<int64_t>(z.ends[at + 1]) - z.starts[at + 1] + 1;
    const int64_t spread = static_cast<int64_t>(w.ends[nw - 1]) - w.starts[0] + 1;
    return length >= kLeastCopy && length * nw >= kManyRuns * spread;
  };
  RunBlocks x(a), y(b);
  int32_t nx = x.Fill(op, -1);
  int32_t ny = nx ? y.Fill(op, x.starts[0]) : 0;
  int32_t i = 0, j = 0;
  auto append = [&](const int32_t* runs, int32_t n) {
    if (k + n > kOut) output.Flush();
    std::memcpy(out + k, runs, static_cast<size_t>(n) * sizeof(int32_t));
    k += n;
  };
  static_assert(kPairedOut <= kOut);
  int32_t pairedA[kPairedOut], pairedB[kPairedOut];
  while (nx && ny) {
    // Streams that interleave (neither has many more runs left than the other, so galloping
    // would pass little).
    const int32_t leftX = nx - i, leftY = ny - j;
    int32_t nA, nB;
    if (leftX >= kPairedRuns && leftY >= kPairedRuns && leftX <= 8 * leftY && leftY <= 8 * leftX &&
        PairedMerge(x, nx, y, ny, i, j, pairedA, nA, pairedB, nB)) {
      append(pairedA, nA);
      append(pairedB, nB);
    }
    // The runs are apart within each stream, so their overlaps are apart: each one is a run
    // of the other value up to it and the overlap itself.
    while (i < nx && j < ny && k <= kOut - 2) {
      // A stream whose next kGallop runs all end before the other's run begins overlaps
      // nothing there: skip them by doubling steps. Checked once per kGallop plain steps, so
      // streams that interleave pay little for it.
      if (i + kGallop < nx && x.ends[i + kGallop] < y.starts[j]) {
        i = Gallop(x.ends, i + kGallop, nx, y.starts[j]);
        continue;
      }
      if (j + kGallop < ny && y.ends[j + kGallop] < x.starts[i]) {
        j = Gallop(y.ends, j + kGallop, ny, x.starts[i]);
        continue;
      }
      for (int32_t t = 0; t < kGallop && i < nx && j < ny && k <= kOut - 2; ++t) {
        int32_t xe = x.ends[i], ye = y.ends[j];
        int32_t s = x.starts[i] > y.starts[j] ? x.starts[i] : y.starts[j];
        int32_t e = xe < ye ? xe : ye;
        out[k] = s - 1;
        out[k + 1] = e;
        k += s <= e ? 2 : 0;
        i += xe <= ye;
        j += ye <= xe;
      }
    }
    if (k > kOut - 2) output.Flush();
    // The next block is small after words copied, and where the other stream's run after this
    // one is long enough to copy over (one whose runs are long and now and then short).
    if (i == nx) {
      const bool copied = j < ny && copy(a, x.ends, nx, y.starts[j], y.ends[j]);
      nx = x.Fill(op, j < ny ? y.starts[j] : -1, copied, longAfter(y, j, ny, x, nx));
      i = 0;
    }
    if (j == ny) {
      const bool copied = i < nx && copy(b, y.ends, ny, x.starts[i], x.ends[i]);
      ny = y.Fill(op, i < nx ? x.starts[i] : -1, copied, longAfter(x, i, nx, y, ny));
      j = 0;
    }
  }
  output.Finish(lastElement);
}

// The elements a reader hands out as members (of value 1 as it reads them).
int64_t MembersRead(const RLESet* set) {
  const int64_t stored = set->Count() == kEveryElement ? static_cast<int64_t>(set->LastElement()) + 1 : set->Count();
  return set->Inverted() ? static_cast<int64_t>(set->LastElement()) + 1 - stored : stored;
}

// The intersection where `few` has far fewer members than `many` has runs (a rare term beside a
// common one): each of few's runs is looked for in many, which passes its words before it by its
// index and decodes only the few runs there. The result's members are few's at most, so nothing
// of many's code is worth copying. Runs go to `put` as CombineBlocks hands them out.
template <class Put>
void CombineFew(RLESet* few, RLESet* many, int32_t lastElement, Put&& put) {
  RunOutput<Put> output(put);
  constexpr int32_t kOut = RunOutput<Put>::kOut;
  int32_t* const out = output.out;
  int32_t& k = output.k;
  RunBlocks f(few);
  // many's runs decoded last: run t from (t ? ends[t - 1] + 1 : first) to ends[t], of value
  // value ^ (t & 1); a word's worth at a time (measured on the skewed rows of bench/rlesets: 8
  // and 16 were slower).
  int32_t ends[4];
  int32_t first = 0, value = 0, n = 0, t = 0;
  for (int32_t nf; (nf = f.Fill(1, -1)) > 0;) {
    for (int32_t r = 0; r < nf; ++r) {
      const int32_t s = f.starts[r], e = f.ends[r];
      // Up to the run of many that holds s: words before it passed unread, then runs decoded.
      if (n == 0 || ends[n - 1] < s) {
        many->SkipBefore(s);
        n = many->WordRuns(ends, &first, &value);
        t = 0;
        if (n == 0) goto done;
      }
      for (;;) {
        while (t < n && ends[t] < s) ++t;
        if (t == n) {
          n = many->WordRuns(ends, &first, &value);
          t = 0;
          if (n == 0) goto done;
          continue;
        }
        // Run t ends at or after s; it starts at or before e, or the next run of few goes on.
        const int32_t runStart = t ? ends[t - 1] + 1 : first;
        if (runStart > e) break;
        if (((value ^ t) & 1) != 0) {
          if (k > kOut - 2) output.Flush();
          out[k] = std::max(runStart, s) - 1;
          out[k + 1] = std::min(ends[t], e);
          k += 2;
        }
        if (ends[t] > e) break;
        ++t;
      }
    }
  }
done:
  output.Finish(lastElement);
}

// A combination where `few` has far fewer runs than `many` (a rare term beside a common one, or
// its complement): the result is many's runs except where few's runs of the other value (the
// edits) lie, which are runs of that value in the result. Between two edits many's words of code
// go to the writer as they are, and only the words an edit falls in are decoded and coded again.
// Where a stream ends before the last element, the rest is of the other value, as CombineBlocks
// takes it.
template <class Put>
void CombineEdits(int32_t op, RLESet* few, RLESet* many, int32_t lastElement, BuildRLE* built, Put&& put) {
  RunOutput<Put> output(put);
  constexpr int32_t kOut = RunOutput<Put>::kOut;
  int32_t* const out = output.out;
  int32_t& k = output.k;
  const int32_t other = op ^ 1;
  // The next element of the result, and the value of the last run given out.
  int64_t p = 0;
  int32_t lastValue = other;
  // A run of value v up to `end` from p (out's entries alternate from the other value: an empty
  // run of the other keeps them so). The writer codes each run it is given as one, so a run of
  // the last one's value lengthens it; out is handed on only before a run of the other value.
  auto emit = [&](int32_t end, int32_t v) {
    p = static_cast<int64_t>(end) + 1;
    if (k && v == lastValue) {
      out[k - 1] = end;
      return;
    }
    if (k > kOut - 2) output.Flush();
    if (v != ((k & 1) ? op : other)) {
      out[k] = k ? out[k - 1] : static_cast<int32_t>(output.start - 1);
      ++k;
    }
    out[k++] = end;
    lastValue = v;
  };
  // many's runs decoded last, a word's worth: run t from (t ? ends[t - 1] + 1 : first) to
  // ends[t], of value value ^ (t & 1).
  int32_t ends[4];
  int32_t first = 0, value = 0, n = 0, t = 0;
  // The words copied are not counted as they pass (summing their members cost as much as the
  // copy): their members are many's less those of the rest of its code, each word of which is
  // decoded or counted. Where many's universe is not the result's, the copy counts them.
  const bool derive = many->LastElement() == lastElement;
  const int64_t manyMembers = MembersRead(many);
  int64_t notCopied = 0;
  auto decode = [&] {
    n = many->WordRuns(ends, &first, &value);
    t = 0;
    if (derive)
      for (int32_t r = 0; r < n; ++r)
        if (((value ^ r) & 1) != 0) notCopied += static_cast<int64_t>(ends[r]) - (r ? ends[r - 1] + 1 : first) + 1;
    return n > 0;
  };
  // many's runs over p..limit; false once many has no more.
  auto manyUpTo = [&](int64_t limit) {
    while (p <= limit) {
      if (t == n) {
        // Every run read is given out, the last as many's: the words whose runs end before
        // limit are copied (the run at limit is given out after them, so that an edit after it
        // can lengthen it).
        if (n && lastValue == ((value ^ (n - 1)) & 1) && limit - p >= kLeastCopy && many->AtWordBoundary()) {
          output.Flush();
          const int32_t copied = derive ? many->CopyUncounted(static_cast<int32_t>(limit), built, lastValue)
                                        : many->CopyBefore(static_cast<int32_t>(limit), built, lastValue);
          if (copied > 0) {
            p = output.start = static_cast<int64_t>(many->ReadTo()) + 1;
            if (!decode()) return false;
            lastValue = (value ^ 1) & 1;
            continue;
          }
        }
        if (!decode()) return false;
        continue;
      }
      const int32_t v = (value ^ t) & 1;
      if (ends[t] <= limit) {
        if (ends[t] >= p) emit(ends[t], v);
        ++t;
      } else {
        emit(static_cast<int32_t>(limit), v);
      }
    }
    return true;
  };
  // many's runs up to `end` passed unread (an edit covers them).
  auto skipPast = [&](int32_t end) {
    for (;;) {
      while (t < n && ends[t] <= end) ++t;
      if (t < n) return true;
      if (derive)
        many->CountBefore(end + 1, &notCopied);
      else
        many->SkipBefore(end + 1);
      if (!decode()) return false;
    }
  };
  int32_t fewEnds[kBlockRuns];
  int64_t fewEnd = -1;
  for (int32_t nf, fewFirst, fewValue; (nf = few->NextRuns(fewEnds, kBlockRuns, &fewFirst, &fewValue)) > 0;) {
    fewEnd = fewEnds[nf - 1];
    for (int32_t r = (fewValue ^ other) & 1; r < nf; r += 2) {
      const int32_t s = r ? fewEnds[r - 1] + 1 : fewFirst, e = fewEnds[r];
      if (!manyUpTo(static_cast<int64_t>(s) - 1)) goto done;
      emit(e, other);
      if (e >= lastElement || !skipPast(e)) goto done;
    }
  }
  manyUpTo(std::min<int64_t>(fewEnd, lastElement));
done:
  if (p <= lastElement) emit(lastElement, other);
  if (derive) {
    // The rest of many's code, which the result does not take.
    do many->CountBefore(lastElement, &notCopied);
    while (decode());
    built->AddMembers(manyMembers - notCopied);
  }
  output.Finish(lastElement);
}

}  // namespace

void RangeMinimizer::Minimize(int32_t operation, ElementRangeSet* a, ElementRangeSet* b) {
  const int32_t op = operation ? 1 : 0;
  // BuildRLE's GenerateRange is final: its work is done inline.
  auto* built = dynamic_cast<BuildRLE*>(this);
  RLESet* plainA = PlainReader(a);
  RLESet* plainB = plainA ? PlainReader(b) : nullptr;
  // One reader given twice (or the builder itself) is read run by run as it always was.
  if (built && plainB && plainA != plainB && plainA != built && plainB != built) {
    const int32_t other = op ^ 1;
    // A set read again hands out its run array, which has no code to copy: beside a stream of
    // far fewer runs (a rare term beside a common one), most of the result may be the larger
    // set's code as it is, so that set is read from its code (decoding and coding each of its
    // runs cost several times the copy).
    constexpr int64_t kFarFewer = 16;
    auto generate = [built, other](const int32_t* ends, int32_t n, int64_t start) {
      built->GenerateRuns(ends, n, start, other);
    };
    if (op == 1 && MembersRead(plainB) * kFarFewer <= plainA->MostRuns()) {
      CombineFew(plainB, plainA, lastElement_, generate);
      return;
    }
    if (op == 1 && MembersRead(plainA) * kFarFewer <= plainB->MostRuns()) {
      CombineFew(plainA, plainB, lastElement_, generate);
      return;
    }
    if (plainA->MostRuns() >= kFarFewer * plainB->MostRuns()) {
      plainA->ReadCodeAgain();
      CombineEdits(op, plainB, plainA, lastElement_, built, generate);
      return;
    }
    if (plainB->MostRuns() >= kFarFewer * plainA->MostRuns()) {
      plainB->ReadCodeAgain();
      CombineEdits(op, plainA, plainB, lastElement_, built, generate);
      return;
    }
    CombineBlocks(op, plainA, plainB, lastElement_, built, generate);
  } else if (built)
    CombineRuns(op, RunSource(a), RunSource(b), lastElement_,
                [built](int32_t s, int32_t e, int32_t v) __attribute__((always_inline)) { built->Generate(s, e, v); });
  else
    CombineRuns(op, RunSource(a), RunSource(b), lastElement_,
                [this](int32_t s, int32_t e, int32_t v) { GenerateRange(s, e, v); });
}

// BuildRLE

BuildRLE::BuildRLE(ExternalMemoryHeap* store, int32_t lastElement, int builder, int finalRun, int polarity)
    : RLESet(store, builder, lastElement, polarity, 1),
      RangeMinimizer(lastElement, polarity),
      currentBuffer_(buffer_),
      finalRun_(finalRun) {
  RangeMinimizer::count_ = RLESet::count_;
  ResetCode(0, 0);
}

BuildRLE::~BuildRLE() {
  // Keeps the stored set; only the borrowed buffer goes back.
  ClearSet(0, 1, 1, 0, -1);
}

void BuildRLE::ReturnPoolBuffer() {
  if (previousBuffer_) {
    if (previousBuffer_ == buffer_) {
      GiveRLEBuffer(currentBuffer_);
      currentBuffer_ = buffer_;
    } else {
      GiveRLEBuffer(previousBuffer_);
    }
    previousBuffer_ = nullptr;
  }
}

int BuildRLE::ClearSet(int freeFlag, int emptyFlag, int finalRunFlag, int polarity, int32_t lastElement) {
  ORV_TRACE("BuildRLE", "ClearSet");
  finalRun_ = finalRunFlag;
  ReturnPoolBuffer();
  RangeMinimizer::ClearSet(freeFlag, emptyFlag, finalRunFlag, polarity, lastElement);
  // A set this writer stored whole goes back by the pages it took, in the order they chain (so
  // the store's free list ends as after reading the chain), without reading each link again.
  const uint32_t first = pages_.empty() ? static_cast<uint32_t>(tailAt_) | kLastBit : static_cast<uint32_t>(pages_[0]);
  if (freeFlag && mayFree_ && !released_ && runState_ == 3 && handle_ != 0 && RLESet::count_ != 0 &&
      RLESet::count_ != 1 && RLESet::count_ != kEveryElement && static_cast<uint32_t>(handle_) == first) {
    if (tailAt_) storage_->DeallocateTail(tailAt_, tailBytes_);
    for (int32_t page : pages_) storage_->DeallocateBuffer(page);
    freeFlag = 0;
  }
  pages_.clear();
  tailAt_ = 0;
  RLESet::ClearSet(freeFlag, emptyFlag, finalRunFlag, polarity, lastElement);
  reservedOffset_ = -1;
  runState_ = 0;
  return 1;
}

void BuildRLE::Reset(int invert, int freeAsRead) {
  if (runState_ != 3) TerminateSet(nullptr);
  ReturnPoolBuffer();
  RLESet::Reset(invert, freeAsRead);
}

int BuildRLE::Next(int32_t* start, int32_t* end, int32_t* value) { return NextRun(start, end, value); }

void BuildRLE::GenerateRange(int32_t start, int32_t end, int32_t value) { Generate(start, end, value); }

[[gnu::always_inline]] inline void BuildRLE::Generate(int32_t start, int32_t end, int32_t value) {
  ORV_TRACE("BuildRLE", "GenerateRange");
  // Nothing follows the last run; runs outside the universe are cut to it.
  int32_t last = RLESet::lastElement_;
  if (runState_ == 3) return;
  if (start < 0) start = 0;
  if (end > last) end = last;
  if (end < start) return;
  int32_t length = end - start + 1;
  value = value ? 1 : 0;
  if (value) {
    if (RLESet::count_ == 1) handle_ = 0;
    int64_t count = static_cast<int64_t>(RLESet::count_) + length;
    RLESet::count_ = RangeMinimizer::count_ = count < kEveryElement ? static_cast<int32_t>(count) : kEveryElement;
    if (RLESet::count_ == 1) handle_ = start;
  }
  if (end >= last) {
    if (finalRun_ && value == memberValue_) {
      PutRun(length, value);
      runState_ = 2;
    } else if (runState_ == 1) {
      PutRun(1, value ^ 1);
    }
    TerminateRuns(value);
    runState_ = 3;
  } else if (length == 1 && runState_ == 2) {
    runState_ = 1;
  } else {
    PutRun(length, value);
    runState_ = 2;
  }
}

[[gnu::always_inline]] inline void BuildRLE::PutRun(int32_t length, int32_t value) {
  uint16_t v = static_cast<uint16_t>(value ? 0x8000 : 0);
  if (length < 32768) {
    PutEncoding(static_cast<uint16_t>(v | length));
  } else {
    PutEncoding(0x8000);
    PutEncoding(static_cast<uint16_t>(((length >> 16) & 0xFFFF) | v));
    PutEncoding(static_cast<uint16_t>(length & 0xFFFF));
  }
}

[[gnu::always_inline]] inline void BuildRLE::PutEncoding(uint16_t unit) {
  if (half_) {
    half_ = 0;
    currentWord_ = static_cast<uint32_t>(unit) << 16;
    return;
  }
  if (readPosition_ == bufferEnd_) NextBuffer();
  *readPosition_++ = currentWord_ | unit;
  half_ = 1;
}

void BuildRLE::GenerateRuns(const int32_t* ends, int32_t n, int64_t start, int32_t value) {
  ORV_TRACE("BuildRLE", "GenerateRange");
  value = value ? 1 : 0;
  const int32_t last = RLESet::lastElement_;
  int32_t m = 0;
  while (m < n && runState_ != 3) {
    if (ends[m] < last && RLESet::count_ >= 2) {
      m = CodeRuns(ends, m, n, &start, &value);
      continue;
    }
    if (ends[m] >= start) Generate(static_cast<int32_t>(start), ends[m], value);
    start = static_cast<int64_t>(ends[m]) + 1;
    value ^= 1;
    ++m;
  }
}

// Generate's coding with the writer's state in locals, the units gathered and then paired
// into words.
int32_t BuildRLE::CodeRuns(const int32_t* ends, int32_t m, int32_t n, int64_t* startIo, int32_t* valueIo) {
  constexpr int32_t kUnits = 1536;
  uint16_t units[kUnits];
  int32_t u = 0;
  const int32_t last = RLESet::lastElement_;
  int64_t count = RLESet::count_;
  int64_t start = *startIo;
  uint32_t value = static_cast<uint32_t>(*valueIo);
  int32_t state = runState_;
  // At most three units a run.
  const int32_t stop = std::min(n, m + kUnits / 3);
  // 1 when the last run went out as a unit (state 2), so that a single element may be left out
  // next: the only value carried from unit to unit.
  uint32_t canLeave = static_cast<uint32_t>(state >> 1);
  const int32_t firstPair = m;
#ifdef __SSE2__
  const __m128i one = _mm_set1_epi32(1), longest = _mm_set1_epi32(32768);
  const __m128i evens = _mm_set_epi32(0, -1, 0, -1);
  const __m128i members = value ? evens : _mm_xor_si128(evens, _mm_set1_epi32(-1));
  const __m128i bits = value ? _mm_set1_epi32(0x8000) : _mm_set1_epi32(static_cast<int32_t>(0x80000000u));
#endif
  const uint32_t firstValue = value;
  // Runs for the pair loop before the eight-run loop looks again: a few after it went on,
  // twice as many after each time it could not (runs of one element, which sets of scattered
  // elements have at every turn, would take it in and out at a cost). Kept from call to call.
#ifdef __SSE2__
  int32_t budget = pairBudget_;
#else
  const int32_t budget = kUnits;
#endif
  for (bool more = true; more;) {
#ifdef __SSE2__
    const int32_t before = m;
    // Eight runs a turn while none is a single element (which may be left out), long or empty,
    // nor reaches the end: each is one unit, its length with the value's bit.
    while (m + 8 <= stop && ends[m + 7] < last) {
      const __m128i e0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ends + m));
      const __m128i e1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ends + m + 4));
      const __m128i p0 = _mm_or_si128(_mm_slli_si128(e0, 4), _mm_cvtsi32_si128(static_cast<int32_t>(start - 1)));
      const __m128i p1 = _mm_or_si128(_mm_slli_si128(e1, 4), _mm_srli_si128(e0, 12));
      const __m128i l0 = _mm_sub_epi32(e0, p0), l1 = _mm_sub_epi32(e1, p1);
      const __m128i fit = _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(l0, one), _mm_cmplt_epi32(l0, longest)),
                                        _mm_and_si128(_mm_cmpgt_epi32(l1, one), _mm_cmplt_epi32(l1, longest)));
      if (_mm_movemask_epi8(fit) != 0xFFFF) break;
      __m128i sum = _mm_add_epi32(_mm_and_si128(l0, members), _mm_and_si128(l1, members));
      sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
      sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
      count += _mm_cvtsi128_si32(sum);
      // Lengths below 32768 pack to 16 bits unchanged; the value bits go on after.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(units + u), _mm_or_si128(_mm_packs_epi32(l0, l1), bits));
      u += 8;
      canLeave = 1;
      start = static_cast<int64_t>(ends[m + 7]) + 1;
      m += 8;
    }
    budget = m > before ? 8 : std::min(2 * budget, 512);
#endif
    // Two runs a turn, one of each value, while neither is long or empty nor reaches the end.
    more = false;
    for (const int32_t until = std::min(stop, m + budget); m + 2 <= until;) {
      int32_t end0 = ends[m], end1 = ends[m + 1];
      int64_t length0 = end0 - start + 1, length1 = static_cast<int64_t>(end1) - end0;
      if (end1 >= last || length0 <= 0 || length1 <= 0 || length0 >= 32768 || length1 >= 32768) break;
      count += firstValue ? length0 : length1;
      uint32_t leftOut = static_cast<uint32_t>(length0 == 1) & canLeave;
      units[u] = static_cast<uint16_t>(firstValue << 15 | static_cast<uint32_t>(length0));
      u += static_cast<int32_t>(leftOut ^ 1);
      canLeave = leftOut ^ 1;
      leftOut = static_cast<uint32_t>(length1 == 1) & canLeave;
      units[u] = static_cast<uint16_t>((firstValue ^ 1) << 15 | static_cast<uint32_t>(length1));
      u += static_cast<int32_t>(leftOut ^ 1);
      canLeave = leftOut ^ 1;
      start = static_cast<int64_t>(end1) + 1;
      m += 2;
      more = m == until && m + 2 <= stop;
    }
  }
  if (m > firstPair) state = static_cast<int32_t>(1 + canLeave);
#ifdef __SSE2__
  pairBudget_ = budget;
#endif
  while (m < stop) {
    int32_t end = ends[m];
    if (end >= last) break;
    int64_t length = end - start + 1;
    uint32_t runValue = value;
    start = static_cast<int64_t>(end) + 1;
    value ^= 1;
    ++m;
    // An empty run is nothing, as in Generate.
    if (length <= 0) continue;
    if (runValue) count += length;
    if (length < 32768) {
      // Without branches: whether a run is left out follows the data.
      int32_t leftOut = static_cast<int32_t>(length == 1) & (state >> 1);
      units[u] = static_cast<uint16_t>(runValue << 15 | static_cast<uint32_t>(length));
      u += 1 - leftOut;
      state = 2 - leftOut;
    } else {
      units[u] = 0x8000;
      units[u + 1] = static_cast<uint16_t>(((length >> 16) & 0xFFFF) | (runValue << 15));
      units[u + 2] = static_cast<uint16_t>(length & 0xFFFF);
      u += 3;
      state = 2;
    }
  }
  RLESet::count_ = RangeMinimizer::count_ = count < kEveryElement ? static_cast<int32_t>(count) : kEveryElement;
  runState_ = state;
  *startIo = start;
  *valueIo = static_cast<int32_t>(value);
  PutUnits(units, u);
  return m;
}

// PutEncoding for each unit.
void BuildRLE::PutUnits(const uint16_t* units, int32_t n) {
  if (n <= 0) return;
  int32_t i = 0;
  uint32_t* at = readPosition_;
  uint32_t* end = bufferEnd_;
  auto write = [&](uint32_t word) {
    if (at == end) {
      readPosition_ = at;
      NextBuffer();
      at = readPosition_;
      end = bufferEnd_;
    }
    *at++ = word;
  };
  if (!half_) {
    write(currentWord_ | units[0]);
    half_ = 1;
    i = 1;
  }
  while (i + 1 < n) {
    if (at == end) {
      // The next buffer, with the next pair.
      write(static_cast<uint32_t>(units[i]) << 16 | units[i + 1]);
      i += 2;
      continue;
    }
    // As many pairs as the buffer takes, in a loop the compiler does a vector at a time.
    const int64_t m = std::min<int64_t>((n - i) / 2, end - at);
    for (int64_t t = 0; t < m; ++t) at[t] = static_cast<uint32_t>(units[i + 2 * t]) << 16 | units[i + 2 * t + 1];
    at += m;
    i += static_cast<int32_t>(2 * m);
  }
  if (i < n) {
    currentWord_ = static_cast<uint32_t>(units[i]) << 16;
    half_ = 0;
  }
  readPosition_ = at;
}

void BuildRLE::PutWords(const uint32_t* words, int32_t n, [[maybe_unused]] uint32_t before, uint32_t flip,
                        int64_t members) {
  if (n <= 0) return;
#ifndef NDEBUG
  // The count the reader summed as it passed the words.
  int64_t counted = WordMembers(words[0], before, flip);
  for (int32_t i = 1; i < n; ++i) counted += WordMembers(words[i], (words[i - 1] >> 15) & 1, flip);
  if (members >= 0 && counted != members) InvalidArgumentError("(members of the words)", "BuildRLE::PutWords");
#endif
  if (members >= 0) AddMembers(members);
  // A single element left out before the first word is given by its first unit.
  runState_ = 2;
  const uint32_t mask = flip ? 0x80008000u : 0;
  int32_t i = 0;
  while (i < n) {
    if (readPosition_ == bufferEnd_) NextBuffer();
    const int32_t m = static_cast<int32_t>(std::min<int64_t>(n - i, bufferEnd_ - readPosition_));
    uint32_t* at = readPosition_;
    if (half_) {
      for (int32_t t = 0; t < m; ++t) at[t] = words[i + t] ^ mask;
    } else {
      // The units sit half a word later: each word takes the low unit before and the high one.
      uint32_t carry = currentWord_;
      for (int32_t t = 0; t < m; ++t) {
        uint32_t w = words[i + t] ^ mask;
        at[t] = carry | (w >> 16);
        carry = w << 16;
      }
      currentWord_ = carry;
    }
    readPosition_ = at + m;
    i += m;
  }
}

void BuildRLE::AddMembers(int64_t members) {
  const int64_t count = static_cast<int64_t>(RLESet::count_) + members;
  RLESet::count_ = RangeMinimizer::count_ = count < kEveryElement ? static_cast<int32_t>(count) : kEveryElement;
}

// Only this part of writing a unit can fail: its goal is the unit's.
void BuildRLE::NextBuffer() {
  ORV_TRACE("BuildRLE", "PutEncoding");
  {
    // A full buffer stays in memory until the next one fills, because its word 0 names its
    // successor.
    if (!previousBuffer_) {
      reservedOffset_ = storage_->AllocateBuffer();
      pages_.push_back(reservedOffset_);
      handle_ = reservedOffset_;
      previousBuffer_ = currentBuffer_;
      currentBuffer_ = TakeRLEBuffer();
    } else {
      ORV_SUBGOAL0(Msg1090);
      int32_t next = storage_->AllocateBuffer();
      pages_.push_back(next);
      previousBuffer_[0] = static_cast<uint32_t>(next);
      storage_->StoreBuffer(previousBuffer_, reservedOffset_);
      std::swap(previousBuffer_, currentBuffer_);
      reservedOffset_ = next;
    }
    bufferEnd_ = currentBuffer_ + kWords;
    readPosition_ = currentBuffer_ + 1;
  }
}

void BuildRLE::TerminateRuns(int32_t value) {
  ORV_TRACE("BuildRLE", "Terminate");
  if (runState_ == 0) {
    // The whole universe is one run. A run of coded 1s is written out (its count is the
    // universe); a run of coded 0s is the empty code. With inverted polarity the members are
    // the 0s, so the empty set is the run of 1s.
    if (value)
      PutRun(RLESet::count_, value);
    else
      RLESet::count_ = RangeMinimizer::count_ = 0;
    handle_ = 0;
  } else {
    PutEncoding(0);
  }
  if (!half_) PutEncoding(0);
  currentBuffer_[0] = readPosition_ == bufferEnd_
                          ? kLastBit
                          : static_cast<uint32_t>((readPosition_ - currentBuffer_ - 1) * 4);
  if (previousBuffer_) {
    SaveCurrentBuffer(&previousBuffer_[0]);
    storage_->StoreBuffer(previousBuffer_, reservedOffset_);
  }
}

void BuildRLE::SaveCurrentBuffer(uint32_t* handle) {
  ORV_TRACE("BuildRLE", "SaveCurrentBuffer");
  if (currentBuffer_[0] == kLastBit) {
    int32_t page = storage_->AllocateBuffer();
    pages_.push_back(page);
    *handle = static_cast<uint32_t>(page);
    storage_->StoreBuffer(currentBuffer_, page);
  } else {
    int32_t at = storage_->AllocateTail(static_cast<int32_t>(currentBuffer_[0]));
    tailAt_ = at;
    tailBytes_ = static_cast<int32_t>(currentBuffer_[0]);
    *handle = static_cast<uint32_t>(at);
    storage_->StoreTail(currentBuffer_, at);
    *handle |= kLastBit;
  }
}

void BuildRLE::TerminateSet(SetDescriptor* descriptor) {
  ORV_TRACE("BuildRLE", "TerminateSet");
  RangeMinimizer::Terminate(nullptr);
  if (!descriptor) return;
  if (handle_ == 0 && RLESet::count_ > 1 && runState_ == 3) {
    uint32_t h;
    SaveCurrentBuffer(&h);
    handle_ = static_cast<int32_t>(h);
  }
  descriptor->count = RLESet::count_;
  descriptor->handle = handle_;
}

void BuildRLE::Terminate(int32_t* countOut) {
  if (!countOut) {
    TerminateSet(nullptr);
    return;
  }
  SetDescriptor d;
  TerminateSet(&d);
  *countOut = d.count;
}

}  // namespace orvane
