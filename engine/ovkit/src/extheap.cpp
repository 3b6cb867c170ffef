#include "ovkit/extheap.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "cacheutil.h"
#include "ovkit/exthsort.h"
#include "ovkit/osfile.h"
#include "ovkit/version.h"
#include "traced.h"

namespace orvane {

namespace {

// Record sizes known when compiled let the moves and the address steps be inlined.
template <int32_t N>
using FixedSize = std::integral_constant<int32_t, N>;

template <class Size = int32_t>
struct FrontAt {
  char* base;
  Size size;
  char* operator()(int64_t i) const { return base + i * static_cast<int32_t>(size); }
};

template <class Size = int32_t>
struct BackAt {
  char* base;
  Size size;
  int32_t capacity;
  char* operator()(int64_t j) const { return base + (capacity - j) * static_cast<int32_t>(size); }
};

struct GenericOrder {
  Comparison compare;
  KeyAccessor keyOf;
  int operator()(const void* a, const void* b) const { return compare(keyOf(a), keyOf(b)); }
};

// The order of compare (b's word - a's word) without the overflow of the subtraction.
struct FirstWordOrder {
  int operator()(const void* a, const void* b) const {
    int32_t x, y;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    return ThreeWay(y, x);
  }
};

// The order of compare ((b's word & mask) - (a's word & mask)), unsigned.
struct MaskedWordOrder {
  uint32_t mask;
  int operator()(const void* a, const void* b) const {
    uint32_t x, y;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    return ThreeWay(y & mask, x & mask);
  }
};

// The record in temp moves up from position i while it compares greater than its parent.
template <class At, class Size, class Order>
int32_t SiftUp(At at, Size size, const char* temp, int32_t i, Order order) {
  while (i > 1) {
    char* parent = at(i / 2);
    if (order(temp, parent) <= 0) break;
    std::memcpy(at(i), parent, static_cast<size_t>(size));
    i /= 2;
  }
  std::memcpy(at(i), temp, static_cast<size_t>(size));
  return i;
}

// The record in temp descends from position i towards the greater child.
template <class At, class Size, class Order>
void SiftDownFrom(At at, Size size, const char* temp, int32_t i, int32_t n, Order order) {
  for (;;) {
    int64_t c = 2 * static_cast<int64_t>(i);
    if (c > n) break;
    char* child = at(c);
    if (c + 1 <= n) {
      char* right = at(c + 1);
      if (order(right, child) > 0) {
        ++c;
        child = right;
      }
    }
    if (order(temp, child) >= 0) break;
    std::memcpy(at(i), child, static_cast<size_t>(size));
    i = static_cast<int32_t>(c);
  }
  std::memcpy(at(i), temp, static_cast<size_t>(size));
}

template <class At, class Size, class Order>
void HeapSortIn(At at, Size size, char* temp, int32_t n, Order order) {
  for (int32_t i = n / 2; i >= 1; --i) {
    std::memcpy(temp, at(i), static_cast<size_t>(size));
    SiftDownFrom(at, size, temp, i, n, order);
  }
}

template <class At, class Size, class Order>
void SortIn(At at, Size size, char* temp, int32_t n, Order order) {
  for (int32_t k = n; k >= 2; --k) {
    std::memcpy(temp, at(k), static_cast<size_t>(size));
    std::memcpy(at(k), at(1), static_cast<size_t>(size));
    SiftDownFrom(at, size, temp, 1, k - 1, order);
  }
}

}  // namespace

// Heap

Heap::Heap(char* base, int32_t recordSize, Comparison compare, KeyAccessor keyOf, int32_t capacity)
    : base_(base), recordSize_(recordSize), compare_(compare), keyOf_(keyOf ? keyOf : IdentityAccessor),
      capacity_(capacity) {
  Setup(base, recordSize, capacity);
}

Heap::~Heap() { std::free(scratch_); }

void Heap::Setup(char* base, int32_t recordSize, int32_t capacity) {
  base_ = base;
  capacity_ = capacity;
  SetRecordSize(recordSize);
}

void Heap::SetRecordSize(int32_t recordSize) {
  if (recordSize <= 0) InvalidArgumentError("(recordSize > 0)", "Heap::SetRecordSize");
  recordSize_ = recordSize;
  if (recordSize > scratchSize_) {
    void* p = std::realloc(scratch_, static_cast<size_t>(recordSize));
    if (!p) Sysmem::ThrowMemoryExhausted();
    scratch_ = static_cast<char*>(p);
    scratchSize_ = recordSize;
  }
}

int Heap::CompareRecords(const void* a, const void* b) const {
  if (maskedKeys_) return MaskedWordOrder{keyMask_}(a, b);
  return firstWordKeys_ ? FirstWordOrder{}(a, b) : compare_(keyOf_(a), keyOf_(b));
}

// CALL runs with `order` and `size` (the record size, a constant for the sizes of the masked
// word sorters' records, alone and with a reader's address behind them).
#define ORV_WITH_SIZE(n, call)         \
  case n: {                            \
    FixedSize<n> size;                 \
    call;                              \
    break;                             \
  }
#define ORV_WITH_ORDER(call)                                  \
  do {                                                        \
    if (maskedKeys_) {                                        \
      MaskedWordOrder order{keyMask_};                        \
      switch (recordSize_) {                                  \
        ORV_WITH_SIZE(8, call)                                \
        ORV_WITH_SIZE(12, call)                               \
        ORV_WITH_SIZE(16, call)                               \
        ORV_WITH_SIZE(20, call)                               \
        default: {                                            \
          int32_t size = recordSize_;                         \
          call;                                               \
        }                                                     \
      }                                                       \
    } else if (firstWordKeys_) {                              \
      FirstWordOrder order;                                   \
      int32_t size = recordSize_;                             \
      call;                                                   \
    } else {                                                  \
      GenericOrder order{compare_, keyOf_};                   \
      int32_t size = recordSize_;                             \
      call;                                                   \
    }                                                         \
  } while (0)

int32_t Heap::Insert(const void* record, int32_t n) {
  std::memmove(scratch_, record, static_cast<size_t>(recordSize_));
  int32_t at = 0;
  ORV_WITH_ORDER(at = SiftUp(FrontAt<decltype(size)>{base_, size}, size, scratch_, n, order));
  return at;
}

bool Heap::Pop(int32_t n, void* out) {
  if (n <= 0) return false;
  if (out) std::memcpy(out, At(1), static_cast<size_t>(recordSize_));
  if (n == 2)
    std::memcpy(At(1), At(2), static_cast<size_t>(recordSize_));
  else if (n >= 3)
    SiftDown(At(n), 1, n - 1);
  return true;
}

bool Heap::Replace(const void* record, int32_t n, void* out) {
  if (n <= 0) return false;
  if (out) std::memcpy(out, At(1), static_cast<size_t>(recordSize_));
  if (n == 1)
    std::memmove(At(1), record, static_cast<size_t>(recordSize_));
  else
    SiftDown(record, 1, n);
  return true;
}

void Heap::SiftDown(const void* record, int32_t i, int32_t n) {
  std::memmove(scratch_, record, static_cast<size_t>(recordSize_));
  ORV_WITH_ORDER(SiftDownFrom(FrontAt<decltype(size)>{base_, size}, size, scratch_, i, n, order));
}

void Heap::Heapify(int32_t n) {
  ORV_WITH_ORDER(HeapSortIn(FrontAt<decltype(size)>{base_, size}, size, scratch_, n, order));
}

void Heap::Sort(int32_t n) { ORV_WITH_ORDER(SortIn(FrontAt<decltype(size)>{base_, size}, size, scratch_, n, order)); }

void Heap::BuildSorted(int32_t n) {
  Heapify(n);
  Sort(n);
}

// TwinHeap

int32_t TwinHeap::InsertBack(const void* record, int32_t n) {
  std::memmove(scratch_, record, static_cast<size_t>(recordSize_));
  int32_t at = 0;
  ORV_WITH_ORDER(at = SiftUp(BackAt<decltype(size)>{base_, size, capacity_}, size, scratch_, n, order));
  return at;
}

bool TwinHeap::PopBack(int32_t n, void* out) {
  if (n <= 0) return false;
  if (out) std::memcpy(out, AtBack(1), static_cast<size_t>(recordSize_));
  if (n == 2)
    std::memcpy(AtBack(1), AtBack(2), static_cast<size_t>(recordSize_));
  else if (n >= 3)
    SiftDownBack(AtBack(n), 1, n - 1);
  return true;
}

bool TwinHeap::ReplaceBack(const void* record, int32_t n, void* out) {
  if (n <= 0) return false;
  if (out) std::memcpy(out, AtBack(1), static_cast<size_t>(recordSize_));
  if (n == 1)
    std::memmove(AtBack(1), record, static_cast<size_t>(recordSize_));
  else
    SiftDownBack(record, 1, n);
  return true;
}

void TwinHeap::SiftDownBack(const void* record, int32_t i, int32_t n) {
  std::memmove(scratch_, record, static_cast<size_t>(recordSize_));
  ORV_WITH_ORDER(SiftDownFrom(BackAt<decltype(size)>{base_, size, capacity_}, size, scratch_, i, n, order));
}

void TwinHeap::HeapifyBack(int32_t n) {
  ORV_WITH_ORDER(HeapSortIn(BackAt<decltype(size)>{base_, size, capacity_}, size, scratch_, n, order));
}

void TwinHeap::SortBack(int32_t n) {
  ORV_WITH_ORDER(SortIn(BackAt<decltype(size)>{base_, size, capacity_}, size, scratch_, n, order));
}

void TwinHeap::BuildSortedBack(int32_t n) {
  HeapifyBack(n);
  SortBack(n);
}

#undef ORV_WITH_ORDER
#undef ORV_WITH_SIZE

// ExternalHeapRuns

namespace {

constexpr int32_t kMinimumPages = 4;

int32_t CheckedBufferBytes(int32_t pages, int32_t pageSize) {
  int64_t bytes = static_cast<int64_t>(pages) * pageSize;
  if (pageSize <= 0 || bytes > INT32_MAX) InvalidArgumentError("(pages * pageSize < 2^31)", "ExternalHeapRuns::ExternalHeapRuns");
  return static_cast<int32_t>(bytes);
}

char* NewBuffer(int32_t bytes) {
  void* p = std::malloc(static_cast<size_t>(bytes));
  if (!p) Sysmem::ThrowMemoryExhausted();
  return static_cast<char*>(p);
}

}  // namespace

ExternalHeapRuns::ExternalHeapRuns(OSFile* file, int32_t P, int32_t pages, Comparison compare, KeyAccessor keyOf,
                                   int32_t recordSize, char* buffer, int reserveHeader)
    : BackingStore(file, P, reserveHeader != 0),
      buffer_(buffer),
      ownsBuffer_(buffer == nullptr),
      pages_(pages < kMinimumPages ? kMinimumPages : pages),
      recordSize_(recordSize),
      heap_(nullptr, recordSize > 0 ? recordSize : 1, compare, keyOf, 0),
      runStart_(P),
      reserveHeader_(reserveHeader != 0) {
  int32_t bytes = CheckedBufferBytes(pages_, P);
  if (recordSize <= 0 || recordSize > P || (static_cast<int64_t>(pages_ - 1) * P) / recordSize < 3)
    InvalidArgumentError("(0 < recordSize <= pageSize)", "ExternalHeapRuns::ExternalHeapRuns");
  if (!buffer_) buffer_ = NewBuffer(bytes);
  // The output page goes to the file whole: its slack and a last page's tail must not carry
  // whatever the memory held before.
  std::memset(buffer_, 0, static_cast<size_t>(P));
  heap_.Setup(buffer_ + P, recordSize_, static_cast<int32_t>((static_cast<int64_t>(pages_ - 1) * P) / recordSize_));
  ResetState();
}

ExternalHeapRuns::ExternalHeapRuns(OSFile* file, int32_t pages, Comparison compare, KeyAccessor keyOf,
                                   int appendMode, char* buffer)
    : BackingStore(file),
      buffer_(buffer),
      ownsBuffer_(buffer == nullptr),
      pages_(pages < kMinimumPages ? kMinimumPages : pages),
      recordSize_(0),
      heap_(nullptr, 1, compare, keyOf, 0),
      runStart_(0) {
  int32_t P = pageSize;
  int version = Version::CheckVersion(static_cast<uint32_t>(RetrieveInt()), kTag);
  if (version > kVersion) ORV_RAISE(UnhandledVersionNumber, " in ExternalHeapRuns", FileName());
  int32_t start = P, runs = 0;
  if (version >= 2) start = RetrieveInt();
  if (version >= 1) runs = RetrieveInt();
  int32_t size = RetrieveInt();
  int32_t count = RetrieveInt();
  int32_t bytes = CheckedBufferBytes(pages_, P);
  // The records must lie in the store's pages: full pages below the end, the last partial page
  // at the end.
  bool ok = size > 0 && size <= P && (static_cast<int64_t>(pages_ - 1) * P) / size >= 3 && count >= 0 && runs >= 0 &&
            start >= 0 && start % P == 0;
  if (ok) {
    int64_t fullPages = count / (P / size);
    ok = start + fullPages * P <= endOffset;
  }
  if (!ok) RaiseDamagedCache(this, "Damaged external heap runs record in file");
  runStart_ = start;
  recordSize_ = size;
  if (!buffer_) buffer_ = NewBuffer(bytes);
  std::memset(buffer_, 0, static_cast<size_t>(P));  // as in a new sort: the output page is written whole
  try {
    heap_.Setup(buffer_ + P, recordSize_, static_cast<int32_t>((static_cast<int64_t>(pages_ - 1) * P) / recordSize_));
    ResetState();
    recordCount_ = count;
    runCount_ = runs;
    if (appendMode == 0) {
      finished_ = 1;
    } else {
      // Adding goes on after the saved records, whose last partial page lies at the end.
      RetrievePage(endOffset, buffer_, kWordPage);
      position = endOffset;
      outputPosition_ = buffer_ + static_cast<int64_t>(count % (P / size)) * size;
    }
  } catch (...) {
    if (ownsBuffer_) std::free(buffer_);
    throw;
  }
}

ExternalHeapRuns::~ExternalHeapRuns() {
  if (ownsBuffer_) std::free(buffer_);
}

uint32_t ExternalHeapRuns::VersionKey() const { return Version::MakeKey(kTag, kVersion); }

void ExternalHeapRuns::ResetState() {
  recordCount_ = runCount_ = filled_ = backIsCurrent_ = finished_ = 0;
  frontSize_ = HeapLimit();
  outputPosition_ = buffer_;
  readPosition_ = inputEnd_ = nullptr;
  pagesLeft_ = recordsRead_ = 0;
}

void ExternalHeapRuns::Clear() {
  freePages.Grow(-freePages.Size());
  endOffset = reserveHeader_ ? pageSize : 0;
  runStart_ = endOffset;
  ResetState();
}

void ExternalHeapRuns::SaveIn(int restart) {
  if (!finished_) Finish();
  if (restart) Save();
  StoreInt(static_cast<int32_t>(VersionKey()));
  StoreInt(runStart_);
  StoreInt(runCount_);
  StoreInt(recordSize_);
  StoreInt(recordCount_);
}

void ExternalHeapRuns::WriteOutputPage() { StorePage(AllocatePage(), buffer_, kWordPage, false); }

char* ExternalHeapRuns::OutputSlot() {
  if (outputPosition_ + recordSize_ > buffer_ + pageSize) {
    WriteOutputPage();
    outputPosition_ = buffer_;
  }
  char* slot = outputPosition_;
  outputPosition_ += recordSize_;
  return slot;
}

void ExternalHeapRuns::NewRun() {
  EndRun(0);
  StartRun();
}

int ExternalHeapRuns::Add(const void* record) {
  if (finished_) InvalidArgumentError("(!finished)", "ExternalHeapRuns::Add");
  ++recordCount_;
  int32_t H = HeapLimit();
  if (filled_ < H) {
    if (filled_ == 0) {
      // Records saved before a reopen for appending keep their place.
      if (recordCount_ == 1) {
        runStart_ = endOffset;
        position = endOffset;
      }
      StartRun();
    }
    heap_.Insert(record, ++filled_);
    return 1;
  }
  if (!backIsCurrent_) {
    int c = heap_.CompareRecords(record, heap_.At(1));
    if (c < 0) {
      heap_.Replace(record, frontSize_, OutputSlot());
      return 0;
    }
    if (c == 0) {
      std::memcpy(OutputSlot(), record, static_cast<size_t>(recordSize_));
      return 1;
    }
    heap_.Pop(frontSize_, OutputSlot());
    --frontSize_;
    heap_.InsertBack(record, H - frontSize_);
    if (frontSize_ == 0) {
      backIsCurrent_ = 1;
      NewRun();
    }
    return 1;
  }
  int c = heap_.CompareRecords(record, heap_.AtBack(1));
  if (c < 0) {
    heap_.ReplaceBack(record, H - frontSize_, OutputSlot());
    return 0;
  }
  if (c == 0) {
    std::memcpy(OutputSlot(), record, static_cast<size_t>(recordSize_));
    return 1;
  }
  heap_.PopBack(H - frontSize_, OutputSlot());
  ++frontSize_;
  heap_.Insert(record, frontSize_);
  if (frontSize_ == H) {
    backIsCurrent_ = 0;
    NewRun();
  }
  return 1;
}

void ExternalHeapRuns::AddToCurrentRun(const void* record) {
  int32_t H = HeapLimit();
  if (filled_ < H || finished_) {
    Add(record);
    return;
  }
  ++recordCount_;
  if (backIsCurrent_)
    heap_.ReplaceBack(record, H - frontSize_, OutputSlot());
  else
    heap_.Replace(record, frontSize_, OutputSlot());
}

void ExternalHeapRuns::Finish() {
  if (finished_) return;
  finished_ = 1;
  int32_t H = HeapLimit();
  if (filled_ > 0) {
    if (backIsCurrent_) {
      for (int32_t b = H - frontSize_; b > 0; --b) heap_.PopBack(b, OutputSlot());
      if (frontSize_ > 0) NewRun();
      for (int32_t f = frontSize_; f > 0; --f) heap_.Pop(f, OutputSlot());
    } else {
      for (int32_t f = frontSize_ < filled_ ? frontSize_ : filled_; f > 0; --f) heap_.Pop(f, OutputSlot());
      int32_t back = filled_ < H ? 0 : H - frontSize_;
      if (back > 0) {
        NewRun();
        for (int32_t b = back; b > 0; --b) heap_.PopBack(b, OutputSlot());
      }
    }
    EndRun(0);
  }
  // The last partial page lies at the end, outside the pages counted by the end offset, where
  // an append reopen reads it back.
  if (outputPosition_ > buffer_) StorePage(endOffset, buffer_, kWordPage, false);
}

void ExternalHeapRuns::ReadInputPages() {
  int32_t bytes = pages_ * pageSize;
  int32_t got = RetrieveChars(buffer_, bytes, false);
  if (swapBytes) {
    for (int32_t i = 0; i + 4 <= got; i += 4) {
      uint32_t w;
      std::memcpy(&w, buffer_ + i, 4);
      w = __builtin_bswap32(w);
      std::memcpy(buffer_ + i, &w, 4);
    }
  }
  // A short read leaves zeros where records are still to come; past the pages those records
  // fill nothing is read, and a small run's buffer is not touched there.
  int32_t wanted = bytes;
  const int32_t perPage = recordSize_ > 0 ? pageSize / recordSize_ : 0;
  if (perPage > 0) {
    const int64_t pagesWanted = (static_cast<int64_t>(recordCount_ - recordsRead_) + perPage - 1) / perPage;
    wanted = static_cast<int32_t>(std::clamp<int64_t>(pagesWanted * pageSize, 0, bytes));
  }
  if (got < wanted) std::memset(buffer_ + got, 0, static_cast<size_t>(wanted - got));
}

void ExternalHeapRuns::Rewind(OSFile**) {
  Finish();
  position = runStart_;
  recordsRead_ = 0;
  ReadInputPages();
  readPosition_ = buffer_;
  inputEnd_ = buffer_ + pageSize;
  pagesLeft_ = pages_ - 1;
}

bool ExternalHeapRuns::NextPointer(char** record) {
  if (!readPosition_ || recordsRead_ >= recordCount_) return false;
  if (readPosition_ + recordSize_ > inputEnd_) {
    if (pagesLeft_ > 0) {
      readPosition_ = inputEnd_;
      inputEnd_ += pageSize;
      --pagesLeft_;
    } else {
      ReadInputPages();
      readPosition_ = buffer_;
      inputEnd_ = buffer_ + pageSize;
      pagesLeft_ = pages_ - 1;
    }
  }
  *record = readPosition_;
  readPosition_ += recordSize_;
  ++recordsRead_;
  return true;
}

bool ExternalHeapRuns::Next(void* record) {
  char* p;
  if (!NextPointer(&p)) return false;
  std::memcpy(record, p, static_cast<size_t>(recordSize_));
  return true;
}

void ExternalHeapRuns::StartRun() { ++runCount_; }

int ExternalHeapRuns::EndRun(int) { return 1; }

// Set factories

ElementRangeSet* SetSupport::OpenSet(const SetDescriptor* descriptor, int32_t lastElement, int polarity, int mayFree) {
  return new RLESet(readerStore_, descriptor, lastElement, polarity, mayFree);
}

ElementRangeSet* SetSupport::OpenEmptySet(int32_t lastElement, int polarity) {
  SetDescriptor empty{0, 0};
  return new RLESet(readerStore_, &empty, lastElement, polarity, 0);
}

ElementRangeSet* SetSupport::CreateCombinedSet(int32_t operation, ElementRangeSet* a, ElementRangeSet* b,
                                               int32_t lastElement, int finalRun) {
  BuildRLE* built = new BuildRLE(builderStore_, lastElement, 1, finalRun, 0);
  try {
    built->Minimize(operation, a, b);
  } catch (...) {
    delete built;
    throw;
  }
  return static_cast<RLESet*>(built);
}

ElementRangeSet* RLESupport::CreateSet(int32_t lastElement, int polarity) {
  return static_cast<RLESet*>(new BuildRLE(builderStore_, lastElement, 1, 1, polarity));
}

}  // namespace orvane
